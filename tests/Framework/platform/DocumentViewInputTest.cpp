// The document view's keys, tool changes, pointer tracking, Shift highlight and drops,
// as events delivered to the key window.
#include <filesystem>

#include "Framework/PlacedImageFixtures.h"
#include "MouseTools.h"
#include "PendingMessages.h"
#include "Platform.h"
#include "SettingsFiles.h"
#include "WindowInputFixture.h"

namespace {

using namespace WindowInputFixtures;

// Runs a table of named cases, each as its own parameterised test on a window fixture. A case
// sends key, mouse and flag events through the fixture's static helpers or calls the view's drop
// methods directly, then checks the view, the tool chooser, the placed item, the rulers or the
// info panel. The cases count on the fixture starting with the selection tool and one unselected
// item at (100, 100, 200, 200). Steps within a case build on each other, so their order matters.
class ViewInput : public WindowInput, public ::testing::WithParamInterface<WindowCase> {};

// A null tool gives false too, since dynamic_cast of a null pointer yields null.
bool IsHandTool(MDVTool* tool) { return dynamic_cast<MDVHandTool*>(tool) != nullptr; }

const WindowCase kInputCases[] = {
    {"SpaceWithTheHandToolOrAButtonDownDoesNothing",
     [](WindowInput& t) {
       // Space released with no lent tool changes nothing; space lends one and gives it back.
       WindowInput::Key(InputEvent::kKeyUp, kKeySpace, " ");
       MDVTool* selection = t.View().CurrentToolHandler();
       WindowInput::Key(InputEvent::kKeyDown, kKeySpace, " ");
       ASSERT_TRUE(t.View().TempHandToolActive());
       MDVTool* lent = t.View().CurrentToolHandler();
       EXPECT_TRUE(IsHandTool(lent));
       // The repeat must leave the same handler object in place, and the chosen tool stays the
       // selection tool while the hand is only lent.
       WindowInput::Key(InputEvent::kKeyDown, kKeySpace, " ");  // auto-repeat
       EXPECT_EQ(t.View().CurrentToolHandler(), lent);
       EXPECT_EQ(t.View().CurrentTool(), unsigned(kSelectionTool));
       WindowInput::Key(InputEvent::kKeyUp, kKeySpace, " ");
       EXPECT_FALSE(t.View().TempHandToolActive());
       // Comparing pointers shows that the very handler from before the key press is back, not
       // just one of the same kind.
       EXPECT_EQ(t.View().CurrentToolHandler(), selection);

       ToolChooser().SetCurrentTool(kHandTool);
       MDVTool* hand = t.View().CurrentToolHandler();
       WindowInput::Key(InputEvent::kKeyDown, kKeySpace, " ");
       EXPECT_FALSE(t.View().TempHandToolActive());
       EXPECT_EQ(t.View().CurrentToolHandler(), hand);
     }},
    {"PickingAToolWhileSpaceIsHeldEndsTheLentHand",
     [](WindowInput& t) {
       WindowInput::Key(InputEvent::kKeyDown, kKeySpace, " ");
       ASSERT_TRUE(t.View().TempHandToolActive());
       ToolChooser().SetCurrentTool(kZoomTool);
       EXPECT_FALSE(t.View().TempHandToolActive());
       EXPECT_NE(dynamic_cast<MDVZoomTool*>(t.View().CurrentToolHandler()), nullptr);
       // Releasing space after the pick must not bring back the tool that was current when space
       // went down.
       WindowInput::Key(InputEvent::kKeyUp, kKeySpace, " ");
       EXPECT_NE(dynamic_cast<MDVZoomTool*>(t.View().CurrentToolHandler()), nullptr);
     }},
    {"KeysDuringADragAreIgnored",
     [](WindowInput& t) {
       // The press lands outside the item, whose rectangle ends at 200, so the drag does not start
       // on it.
       WindowInput::Mouse(InputEvent::kMouseDown, t.At(500, 300));
       WindowInput::Key(InputEvent::kKeyDown, kKeySpace, " ");
       WindowInput::Press(0, "h");
       // Selected in mid-drag so that the arrow and Delete have something to act on; with nothing
       // selected the unchanged rectangle would prove little.
       t.Portable().Select(t.fItem);
       WindowInput::Press(kKeyRightArrow);
       WindowInput::Press(kKeyDelete);
       WindowInput::Mouse(InputEvent::kMouseUp, t.At(500, 300));
       EXPECT_FALSE(t.View().TempHandToolActive());
       EXPECT_EQ(ToolChooser().CurrentTool(), kSelectionTool);
       EXPECT_EQ(t.fItem->fRect, Rect2(100, 100, 200, 200));
       // Also catches a key that left an undo step behind without a visible change.
       EXPECT_FALSE(t.fModel->GetTransactionManager()->CanUndo());
     }},
    {"ShiftRightArrowIsTenViewUnitsFivePointsAtZoomTwo",
     [](WindowInput& t) {
       t.View().SetZoomFactor(2);
       t.Portable().Select(t.fItem);
       // Ten view units at zoom 2 are 10 / 2 = 5 points, so x goes from 100 to 105.
       WindowInput::Press(kKeyRightArrow, "", kShiftKeyMask);
       EXPECT_EQ(t.fItem->fRect, Rect2(105, 100, 205, 200));
       // Without Shift the step is one view unit, 1 / 2 = 0.5 points. Up lowers y, from 100 to
       // 99.5.
       WindowInput::Press(kKeyUpArrow);
       EXPECT_EQ(t.fItem->fRect, Rect2(105, 99.5, 205, 199.5));
       WindowInput::Press(kKeyForwardDelete);
       EXPECT_EQ(VrmDocumentUtils::GetEnclosingGroupOf(t.fModel)->Children(), 0u);
     }},
    {"ToolLettersOfOneCharacterOnly",
     [](WindowInput&) {
       const struct {
         const char* typed;
         // Each row starts with the tool the row before left, so the order matters: "Q" expects
         // zoom because "z" chose it, and the empty string keeps the hand from "h". Both cases of
         // letter occur among those that choose a tool.
         int tool;
       } letters[] = {{"z", kZoomTool}, {"zz", kZoomTool}, {"Q", kZoomTool}, {"M", kMeasureTool},
                      {"h", kHandTool}, {"", kHandTool},   {"S", kSelectionTool}};
       for (const auto& l : letters) {
         // The key code is 0 for every row, so only the typed text can tell them apart.
         WindowInput::Press(0, l.typed);
         EXPECT_EQ(ToolChooser().CurrentTool(), l.tool) << l.typed;
       }
     }},
    {"OnlyLeftShiftAloneHidesTheHighlight",
     [](WindowInput& t) {
       t.Portable().Select(t.fItem);
       // The Shift mask is set here as well, so the key code has to decide between the two Shift
       // keys.
       WindowInput::Key(InputEvent::kFlagsChanged, kKeyRightShift, "", kShiftKeyMask);
       EXPECT_FALSE(t.View().ForceUnhighlighted());
       WindowInput::Key(InputEvent::kFlagsChanged, kKeyLeftShift, "", kShiftKeyMask | kControlKeyMask);
       EXPECT_FALSE(t.View().ForceUnhighlighted());
       WindowInput::Key(InputEvent::kFlagsChanged, kKeyLeftShift, "", kShiftKeyMask);
       EXPECT_TRUE(t.View().ForceUnhighlighted());
       // A flags event has no up or down of its own; the same key with an empty mask is the
       // release.
       WindowInput::Key(InputEvent::kFlagsChanged, kKeyLeftShift, "", 0);
       EXPECT_FALSE(t.View().ForceUnhighlighted());
       // The zoom tool takes modifier changes itself.
       ToolChooser().SetCurrentTool(kZoomTool);
       // The same event hid the highlight under the selection tool above.
       WindowInput::Key(InputEvent::kFlagsChanged, kKeyLeftShift, "", kShiftKeyMask);
       EXPECT_FALSE(t.View().ForceUnhighlighted());
     }},
    {"ImageFilesByExtensionAnyCase",
     [](WindowInput& t) {
       const auto file = [](const char* path) { return DocumentURL::FileURLWithPath(path); };
       // Five URLs give two paths: the text file fails on its extension, the https one on its
       // scheme despite ending in .jpg, and the second b.JPG is a duplicate. Order and letter case
       // are kept.
       EXPECT_EQ(MyDocumentView::CollectImageURLs({file("/a/b.JPG"), file("/a/notes.txt"),
                                                   DocumentURL{"https", "/c.jpg"}, file("/a/b.JPG"),
                                                   file("/a/c.tif")}),
                 (std::vector<UTF8String>{UTF8String("/a/b.JPG"), UTF8String("/a/c.tif")}));
       EXPECT_FALSE(t.View().PrepareForDragOperation({file("/a/notes.txt")}));
       EXPECT_FALSE(t.View().PrepareForDragOperation({file("/a/map.pdf")}));
       EXPECT_FALSE(t.View().PerformDragOperation({file("/a/notes.txt")}));
       SettingsFiles on("<specialsettings><feature_flag read_pdf='yes' /></specialsettings>", "");
       EXPECT_TRUE(SpecialSettings::ReadPDF());
       // The same path was refused before the setting was turned on.
       EXPECT_TRUE(t.View().PrepareForDragOperation({file("/a/map.pdf")}));
     }},
    {"TwoImagesPlaceTwoItemsAtTheFrontInTwoSteps",
     [](WindowInput& t) {
       const std::string a = PlacedImageFixtures::GrayTIFF("input-drop-a.tif", 8, 8);
       const std::string b = PlacedImageFixtures::GrayTIFF("input-drop-b.TIFF", 8, 8);
       EXPECT_TRUE(t.View().PerformDragOperation({DocumentURL::FileURLWithPath(a), DocumentURL::FileURLWithPath(b)}));
       const auto group = VrmDocumentUtils::GetEnclosingGroupOf(t.fModel);
       // The fixture's item plus the two images. The assertion stops the case before the child
       // lookups below if the count is off.
       ASSERT_EQ(group->Children(), 3u);
       // Index 0 is the front, so the new images sit ahead of the item that was there.
       EXPECT_EQ(group->GetChild(0)->GetClassID(), ClassID("PImage"));
       EXPECT_EQ(group->GetChild(1)->GetClassID(), ClassID("PImage"));
       const auto transactions = t.fModel->GetTransactionManager();
       // Each image has its own undo step, so the count falls from 3 to 2 and then to 1.
       transactions->Undo();
       EXPECT_EQ(group->Children(), 2u);
       transactions->Undo();
       EXPECT_EQ(group->Children(), 1u);
       std::filesystem::remove(a);
       std::filesystem::remove(b);
     }},
    {"WithoutAToolTheMouseOnlyTracks",
     [](WindowInput& t) {
       // The chooser takes this value, but the view has no handler for it.
       ToolChooser().SetCurrentTool(5);
       EXPECT_EQ(t.View().CurrentToolHandler(), nullptr);
       EXPECT_EQ(t.View().EffectiveToolCursor().Units(), "arrowCursor");
       // Cleared so that the count below covers the drag alone.
       t.fHRuler->ticks.clear();
       t.fVRuler->ticks.clear();
       // A point inside the item, where a working tool could have selected or moved it.
       const Vector2 at = t.At(150, 150);
       WindowInput::Drag({at, t.At(300, 300)});
       EXPECT_EQ(t.fItem->fRect, Rect2(100, 100, 200, 200));
       EXPECT_EQ(t.Portable().NumberOfSelectedObjects(), 0u);
       ASSERT_EQ(t.fHRuler->ticks.size(), 3u);
       // Ticks are in the ruler's own coordinates, which start one ruler thickness in from the
       // window's.
       EXPECT_EQ(t.fHRuler->ticks[0], at.x - kRulerThickness);
       EXPECT_EQ(t.fVRuler->ticks[0], at.y - kRulerThickness);
       EXPECT_EQ(CurrentCursor().Units(), "arrowCursor");
       // The info panel names the item under the pointer, keeps its text while a
       // modifier is held and empties over nothing.
       WindowInput::Mouse(InputEvent::kMouseMoved, at);
       EXPECT_EQ(InfoPanel().InfoData().Units(), "item");
       // The same empty point is used with and without Option, so only the modifier can account
       // for the kept text.
       WindowInput::Mouse(InputEvent::kMouseMoved, t.At(400, 300), kOptionKeyMask);
       EXPECT_EQ(InfoPanel().InfoData().Units(), "item");
       WindowInput::Mouse(InputEvent::kMouseMoved, t.At(400, 300));
       EXPECT_EQ(InfoPanel().InfoData().Units(), "");
     }},
};

TEST_P(ViewInput, Case) { GetParam().run(*this); }

// GoogleTest needs the generated names to be unique and made of letters, digits and underscores,
// so keep new row titles to that.
INSTANTIATE_TEST_SUITE_P(Table, ViewInput, ::testing::ValuesIn(kInputCases), CaseName);

}  // namespace
