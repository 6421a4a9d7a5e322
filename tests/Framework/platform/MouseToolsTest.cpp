// The mouse tools' gestures in a key document window: selection clicks, moves and
// rubber bands, zoom clicks and rectangles, the hand's scroll and autoscrolling.

#include "DocumentController.h"
#include "MouseTools.h"
#include "NotificationManager.h"
#include "PendingMessages.h"
#include "Platform.h"
#include "WindowInputFixture.h"

namespace {

using namespace WindowInputFixtures;

// Runs the table below. A case is a name and a function that gets the fixture itself, and
// GoogleTest builds a new fixture for each case, so items and selections made on it do not carry
// over.
class MouseTools : public WindowInput, public ::testing::WithParamInterface<WindowCase> {};

const WindowCase kToolCases[] = {
    {"AClickOnNothingDeselectsUnlessShiftOrCommandAddsTheBand",
     [](WindowInput& t) {
       auto other = t.AddItem(Rect2(300, 100, 350, 150));
       t.Portable().Select(t.fItem);
       // The band spans x 250 to 320 and y 120 to 300. It covers part of the second item, which is
       // enough to select it, and misses fItem, which ends at x 200. Shift keeps what was selected
       // before.
       WindowInput::Drag({t.At(250, 300), t.At(320, 120)}, kShiftKeyMask);
       EXPECT_TRUE(t.Portable().IsSelected(t.fItem));
       EXPECT_TRUE(t.Portable().IsSelected(other));
       // The band meets an item that is already selected, and it stays selected: command adds here
       // and does not toggle.
       WindowInput::Drag({t.At(250, 300), t.At(320, 120)}, kCommandKeyMask);
       EXPECT_EQ(t.Portable().NumberOfSelectedObjects(), 2u);
       WindowInput::Click(t.At(250, 300));
       EXPECT_EQ(t.Portable().NumberOfSelectedObjects(), 0u);
       // A band without modifiers selects only what it meets.
       WindowInput::Drag({t.At(250, 300), t.At(320, 120)});
       EXPECT_FALSE(t.Portable().IsSelected(t.fItem));
       EXPECT_TRUE(t.Portable().IsSelected(other));
     }},
    {"ShiftClickDeselectsOnlyThatAndShiftDragMovesNothing",
     [](WindowInput& t) {
       auto other = t.AddItem(Rect2(300, 100, 350, 150));
       t.Portable().Select(t.fItem);
       t.Portable().Select(other);
       // The press is on a selected item, so shift takes that item out of the selection. The drag
       // that follows must neither move it nor leave a step to undo.
       WindowInput::Drag({t.At(150, 150), t.At(180, 190)}, kShiftKeyMask);
       EXPECT_FALSE(t.Portable().IsSelected(t.fItem));
       EXPECT_TRUE(t.Portable().IsSelected(other));
       EXPECT_EQ(t.fItem->fRect, Rect2(100, 100, 200, 200));
       EXPECT_FALSE(t.fModel->GetTransactionManager()->CanUndo());
     }},
    {"AnUnselectedItemMovesAloneASelectedOneMovesTheSelection",
     [](WindowInput& t) {
       auto other = t.AddItem(Rect2(300, 100, 350, 150));
       t.Portable().Select(other);
       // Pressing an unselected item makes it the whole selection before the move begins, so the
       // item selected earlier stays where it is.
       WindowInput::Drag({t.At(150, 150), t.At(160, 150)});
       EXPECT_TRUE(t.Portable().IsSelected(t.fItem));
       EXPECT_FALSE(t.Portable().IsSelected(other));
       EXPECT_EQ(t.fItem->fRect, Rect2(110, 100, 210, 200));
       EXPECT_EQ(other->fRect, Rect2(300, 100, 350, 150));
       // Select adds to the selection, so fItem is still in it and both items move down by 20.
       t.Portable().Select(other);
       WindowInput::Drag({t.At(320, 120), t.At(320, 140)});
       EXPECT_EQ(t.fItem->fRect, Rect2(110, 120, 210, 220));
       EXPECT_EQ(other->fRect, Rect2(300, 120, 350, 170));
     }},
    {"ADragIsOneUndoStepAndOneLeavingThePageIsUndone",
     [](WindowInput& t) {
       int notices = 0;
       // The address of the counter is the key of this registration. The callback refers to the
       // local counter, so it has to be unregistered before the case returns.
       NotificationManager::Global().Register("manageChangeCounts", &notices, [&] { ++notices; });
       std::vector<Vector2> path;
       // Nine points, the last one 40 to the right and 16 down from the press, which takes the
       // item from (100, 100) to (140, 116).
       for (int i = 0; i <= 8; ++i) path.push_back(t.At(150 + 5 * i, 150 + 2 * i));
       WindowInput::Drag(path);
       EXPECT_EQ(t.fItem->fRect, Rect2(140, 116, 240, 216));
       EXPECT_EQ(notices, 1);
       const auto transactions = t.fModel->GetTransactionManager();
       // A single undo goes back over all the drag's moves and leaves nothing more to undo.
       transactions->Undo();
       EXPECT_EQ(t.fItem->fRect, Rect2(100, 100, 200, 200));
       EXPECT_FALSE(transactions->CanUndo());

       // Empties the list of posted messages, so that the comparison below sees just those of the
       // next drag.
       TakePosted();
       // The second point is still on the page and the last is far off it. The whole drag is taken
       // back, not just its last move, and it cannot be redone either.
       WindowInput::Drag({t.At(150, 150), t.At(160, 150), t.At(-2000, 150)});
       EXPECT_EQ(TakePosted(),
                 std::vector<std::string>{DocumentController::GetObjectsOutsideDocumentBoundaryErrorString().Units()});
       EXPECT_EQ(t.fItem->fRect, Rect2(100, 100, 200, 200));
       EXPECT_FALSE(transactions->CanUndo());
       EXPECT_FALSE(transactions->CanRedo());
       NotificationManager::Global().Unregister(&notices);
     }},
    {"ZoomClicksRectanglesAndOptionDrags",
     [](WindowInput& t) {
       ToolChooser().SetCurrentTool(kZoomTool);
       MyDocumentView& view = t.View();
       // 3 by 3 is a click: one step in about the press.
       WindowInput::Drag({t.At(300, 200), t.At(303, 203)});
       EXPECT_EQ(view.ZoomFactor(), 1.25);
       EXPECT_FALSE(dynamic_cast<MDVZoomTool*>(view.CurrentToolHandler())->ZoomDragRectVisible());
       // 4 by 1 zooms into the rectangle: the clip's width over 4 view units, at most 40.
       WindowInput::Drag({t.At(300, 200), t.At(300 + 4 / 1.25, 200 + 1 / 1.25)});
       EXPECT_EQ(view.ZoomFactor(), 40);
       // Option-drags draw nothing and step out once.
       view.SetZoomFactor(2);
       WindowInput::Mouse(InputEvent::kMouseDown, t.At(300, 200), kOptionKeyMask);
       WindowInput::Mouse(InputEvent::kMouseDragged, t.At(350, 250), kOptionKeyMask);
       // Checked in the middle of the drag, before the release. The 50 by 50 rectangle then plays
       // no part in the zoom, which goes one step down from 2 to 1.5.
       EXPECT_FALSE(dynamic_cast<MDVZoomTool*>(view.CurrentToolHandler())->ZoomDragRectVisible());
       WindowInput::Mouse(InputEvent::kMouseUp, t.At(350, 250), kOptionKeyMask);
       EXPECT_EQ(view.ZoomFactor(), 1.5);
     }},
    {"AtTheLargestStepTheCursorCannotZoomInButOut",
     [](WindowInput& t) {
       ToolChooser().SetCurrentTool(kZoomTool);
       t.View().SetZoomFactor(40);
       WindowInput::Mouse(InputEvent::kMouseMoved, Vector2(400, 300));
       // A change of modifiers makes the tool choose its cursor again, so such an event comes
       // before each reading of the cursor here.
       WindowInput::Key(InputEvent::kFlagsChanged, 0, "", 0);
       EXPECT_EQ(CurrentCursor().Units(), MDVZoomTool::kZoomCannotCursor);
       WindowInput::Key(InputEvent::kFlagsChanged, 0, "", kOptionKeyMask);
       EXPECT_EQ(CurrentCursor().Units(), MDVZoomTool::kZoomOutCursor);
       t.View().SetZoomFactor(1);
       WindowInput::Key(InputEvent::kFlagsChanged, 0, "", 0);
       EXPECT_EQ(CurrentCursor().Units(), MDVZoomTool::kZoomInCursor);
     }},
    {"OptionDuringTheZoomPressChangesNothingUntilRelease",
     [](WindowInput& t) {
       ToolChooser().SetCurrentTool(kZoomTool);
       WindowInput::Mouse(InputEvent::kMouseDown, t.At(300, 200));
       WindowInput::Key(InputEvent::kFlagsChanged, 0, "", kOptionKeyMask);
       EXPECT_EQ(CurrentCursor().Units(), MDVZoomTool::kZoomInCursor);
       // The modifiers held at the press decide the direction, so this still steps in, from 1 to
       // 1.25, though option is down at the release.
       WindowInput::Mouse(InputEvent::kMouseUp, t.At(300, 200), kOptionKeyMask);
       EXPECT_EQ(t.View().ZoomFactor(), 1.25);
       // Taken at the release: the next click zooms out.
       EXPECT_EQ(CurrentCursor().Units(), MDVZoomTool::kZoomOutCursor);
     }},
    {"TheHandScrollsWithinTheClipConstraint",
     [](WindowInput& t) {
       ToolChooser().SetCurrentTool(kHandTool);
       t.View().SetZoomFactor(4);  // 2400 by 1600 in an 785 by 585 clip
       CenteringClipView& clip = t.Clip();
       // Starts away from the page's edges, so the first drag is not cut short by the constraint.
       clip.ScrollToPoint(Vector2(1000, 600));
       const Vector2 press(400, 300);
       WindowInput::Mouse(InputEvent::kMouseDown, press);
       EXPECT_EQ(CurrentCursor().Units(), "closedHandCursor");
       // The page follows the hand, so the clip's origin moves the opposite way: the pointer goes
       // by (-100, -50) and the origin from (1000, 600) to (1100, 650).
       WindowInput::Mouse(InputEvent::kMouseDragged, Vector2(300, 250));
       EXPECT_EQ(clip.Bounds().x, 1100);
       EXPECT_EQ(clip.Bounds().y, 650);
       // Far past the top left: held at the inset before the page's edge.
       WindowInput::Mouse(InputEvent::kMouseDragged, Vector2(5000, 5000));
       // The clip is asked for its own limit with an origin far outside, so the size of the inset
       // is not spelled out here.
       const ViewRect limit = clip.ConstrainBoundsRect(ViewRect{-1e6, -1e6, clip.Bounds().width, clip.Bounds().height});
       EXPECT_EQ(clip.Bounds().x, limit.x);
       EXPECT_EQ(clip.Bounds().y, limit.y);
       WindowInput::Mouse(InputEvent::kMouseUp, Vector2(5000, 5000));
       WindowInput::Mouse(InputEvent::kMouseMoved, press);
       EXPECT_EQ(CurrentCursor().Units(), "openHandCursor");
     }},
    {"ABandHeldOutsideKeepsScrollingEveryTenthOfASecond",
     [](WindowInput& t) {
       t.View().SetZoomFactor(4);
       CenteringClipView& clip = t.Clip();
       clip.ScrollToPoint(Vector2(0, 0));
       WindowInput::Mouse(InputEvent::kMouseDown, Vector2(400, 300));
       // The timer runs from the press on, not just once the pointer has left the clip.
       EXPECT_TRUE(t.View().HasAutoscrollTimer());
       WindowInput::Mouse(InputEvent::kMouseDragged, Vector2(810, 300));  // past the right edge
       const auto* tool = dynamic_cast<MDVSelectionTool*>(t.View().CurrentToolHandler());
       // Read after the drag event, so that only the scrolling done while the pointer rests is
       // measured.
       const double x0 = clip.Bounds().x, width0 = tool->SelectionDragRect().width;
       RunMainLoopFor(0.45);
       const double scrolled = clip.Bounds().x - x0;
       // Four ticks of 25 fit in 0.45 seconds and give 100. The bounds of 75 and 150 leave room
       // for a timer that runs a little early or late.
       EXPECT_GE(scrolled, 3 * 25.0);
       EXPECT_LE(scrolled, 6 * 25.0);
       // The pointer stands still in the window while the page moves under it, so the band widens
       // by exactly the distance scrolled.
       EXPECT_EQ(tool->SelectionDragRect().width, width0 + scrolled);
       WindowInput::Mouse(InputEvent::kMouseUp, Vector2(810, 300));
       EXPECT_FALSE(t.View().HasAutoscrollTimer());
       const double stopped = clip.Bounds().x;
       // Longer than one tick, so a timer that was still running would show as movement.
       RunMainLoopFor(0.15);
       EXPECT_EQ(clip.Bounds().x, stopped);
     }},
};

TEST_P(MouseTools, Case) { GetParam().run(*this); }

INSTANTIATE_TEST_SUITE_P(Table, MouseTools, ::testing::ValuesIn(kToolCases), CaseName);

}  // namespace
