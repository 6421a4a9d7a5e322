// The floating panels and the navigator over the headless window system.
#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <memory>

#include "DocumentController.h"
#include "HeadlessFixture.h"
#include "Framework/platform/ShownModelFixture.h"
#include "MyDocumentView.h"
#include "MyWindowController.h"
#include "NavPanel.h"
#include "NotificationManager.h"
#include "Panels.h"
#include "Preferences.h"
#include "VrmDocument.h"

namespace {

using namespace Platform;

// Each test starts as a first launch: no preferences, no panels, one screen.
class Panels : public HeadlessUI {
 protected:
  void SetUp() override {
    HeadlessUI::SetUp();
    // Panels go before the preferences are replaced, so nothing of an earlier test's windows is
    // left when the new store begins.
    ResetPanels();
    FreshPreferences();
    ResetScreens();
  }
  void TearDown() override {
    ResetPanels();
    // The tool callback registered by CountToolPosts captures this fixture, so it has to be gone
    // before the fixture is destroyed.
    NotificationManager::Global().Unregister(this);
    FreshPreferences();
    ResetScreens();
    HeadlessUI::TearDown();
  }
  static void FreshPreferences() {
    // The file is removed before the default store is made again, so no stored value can come back
    // from it. A missing file is no error here; the result of unlink is ignored.
    unlink(Preferences::DefaultFilename().Units().c_str());
    Preferences::CreateDefault();
  }
  // The panels go; the preferences stay.
  static void Relaunch() { ResetPanels(); }
  static std::shared_ptr<PreferenceStore> Store() { return Preferences::Default(); }
  // The loaded check comes first and short-circuits: asking for the window of a panel that has not
  // loaded could load it, and the question would change the answer.
  static bool Shown(PanelControllerBase& panel) { return panel.IsWindowLoaded() && panel.Window()->IsVisible(); }

  unsigned CountToolPosts() {
    // Registered with the fixture as owner, which is what TearDown unregisters. Call it after
    // StartPanels so that posts made during start-up are not counted.
    NotificationManager::Global().Register("setCurrentTool", this, [this] { ++posts; });
    return posts;
  }
  unsigned posts = 0;
};

// Adds nothing to the fixture; it gives the launch tests a suite name of their own.
class FirstLaunch : public Panels {};

TEST_F(FirstLaunch, ShowsOnlyTheToolPanelWithTheSelectionTool) {
  StartPanels();
  ToolPanelController& tools = ToolPanelController::TheController();
  ASSERT_TRUE(Shown(tools));
  EXPECT_EQ(tools.Window()->Frame().width, 34);
  EXPECT_EQ(tools.Window()->Frame().height, 131);
  EXPECT_EQ(ToolChooser().CurrentTool(), kSelectionTool);
  EXPECT_TRUE(tools.ButtonState(kSelectionTool));
  EXPECT_FALSE(tools.ButtonState(kHandTool));
  EXPECT_FALSE(Shown(NavPanelController::TheController()));
  EXPECT_FALSE(Shown(InfoPanelController::TheController()));
  // Showing a panel stores its visibility, but the panels that stayed hidden get no key at all.
  // Absent and false are therefore different states in the store.
  EXPECT_TRUE(Store()->Get<bool>("ToolPanel.visible", false));
  EXPECT_FALSE(Store()->Has<bool>("NavPanel.visible"));
  EXPECT_FALSE(Store()->Has<bool>("InfoPanel.visible"));
  // Sizing the panel at load stores no frame.
  EXPECT_FALSE(Store()->Has<Rect2>("ToolPanel.frame"));
  // A panel never takes the keyboard.
  EXPECT_FALSE(tools.Window()->CanBecomeKeyWindow());
  EXPECT_FALSE(tools.Window()->HidesOnDeactivate());
}

TEST_F(FirstLaunch, VisibilityAndFramesCarryOverToTheNextLaunch) {
  StartPanels();
  // Three histories are set up here: the navigator is left open, the info panel is opened and
  // closed, and the tool panel is closed. After the relaunch the first two follow their stored
  // state while the tool panel ignores it.
  NavPanelController::TheController().Show();
  InfoPanelController::TheController().Show();
  InfoPanelController::TheController().Window()->PerformClose();
  ToolPanelController::TheController().Window()->PerformClose();
  // The user moves the navigator: its frame is stored top-left based.
  PanelWindow& nav = *NavPanelController::TheController().Window();
  nav.SetFrame(ScreenRect{100, 500, 220, 260}, true);
  const Rect2 saved = Store()->Get<Rect2>("NavPanel.frame", Rect2());
  EXPECT_EQ(saved, TopLeftBasedScreenRect2FromNSRect(ScreenRect{100, 500, 220, 260}));

  // The references taken above belong to the panels that go here, so the checks below fetch each
  // controller anew.
  Relaunch();
  StartPanels();
  EXPECT_TRUE(Shown(ToolPanelController::TheController()));  // always, even after closing
  EXPECT_TRUE(Shown(NavPanelController::TheController()));
  EXPECT_FALSE(Shown(InfoPanelController::TheController()));
  EXPECT_EQ(NavPanelController::TheController().Window()->Frame(), (ScreenRect{100, 500, 220, 260}));
}

TEST_F(FirstLaunch, AFrameOffEveryScreenIsMovedOnAndKeptAsStored) {
  // The corners give a panel of the usual size, 5034 - 5000 = 34 wide and 231 - 100 = 131 high,
  // but far to the right of the only screen.
  const Rect2 offScreen(5000, 100, 5034, 231);
  Store()->Set<Rect2>("ToolPanel.frame", offScreen);
  StartPanels();
  const ScreenRect frame = ToolPanelController::TheController().Window()->Frame();
  EXPECT_GE(frame.x, 0);
  EXPECT_LE(frame.x + frame.width, kHeadlessMainScreen.width);
  EXPECT_EQ(frame.width, 34);
  // The correction applies to the window alone and is not written back, so the stored place
  // survives.
  EXPECT_EQ(Store()->Get<Rect2>("ToolPanel.frame", Rect2()), offScreen);
}

TEST_F(FirstLaunch, ValuesOfAnotherTypeCountAsAbsent) {
  // The store is typed: an unsigned 1 or a double 1.0 is not a bool true, so those two panels stay
  // hidden, and a bool under the frame key leaves the tool panel at its default height of 131.
  // None of this posts a message.
  Store()->Set<unsigned int>("ToolPanel.visible", 0);
  Store()->Set<bool>("ToolPanel.frame", true);
  Store()->Set<unsigned int>("NavPanel.visible", 1);
  Store()->Set<double>("InfoPanel.visible", 1.0);
  StartPanels();
  EXPECT_TRUE(Shown(ToolPanelController::TheController()));
  EXPECT_FALSE(Shown(NavPanelController::TheController()));
  EXPECT_FALSE(Shown(InfoPanelController::TheController()));
  EXPECT_EQ(ToolPanelController::TheController().Window()->Frame().height, 131);
  EXPECT_TRUE(TakePosted().empty());
}

TEST_F(Panels, CommandDoubleClickFadesThePanelWhileThePointerIsElsewhere) {
  StartPanels();
  PanelWindow& w = *ToolPanelController::TheController().Window();
  const ScreenRect f = w.Frame();
  // The panel is 34 wide, so 5 points in is over it and 500 points to the right is well clear of
  // it.
  const Vector2 inside(f.x + 5, f.y + 5), outside(f.x + 500, f.y + 5);

  w.MouseDown(2, 0);  // a plain double click
  // One click with the command key is not enough either. The fade setting changes only when the
  // click count is 2 and the command bit is set together; until then the alpha for a pointer
  // elsewhere stays 1.
  w.MouseDown(1, PanelWindow::kCommandKeyMask);
  PanelWindow::MouseMovedUpdateAll(outside);
  EXPECT_EQ(w.NotOverAlpha(), 1.0);
  EXPECT_FALSE(w.Fading());

  // The additional modifier bit must not matter: the command bit is tested, not the whole mask.
  w.MouseDown(2, PanelWindow::kCommandKeyMask | 0x20000);
  EXPECT_EQ(w.NotOverAlpha(), 0.5);
  EXPECT_EQ(w.Alpha(), 1.0);  // until the pointer moves
  PanelWindow::MouseMovedUpdateAll(outside);
  ASSERT_TRUE(w.Fading());
  // Each timer tick moves the alpha by 0.1, from 1.0 to 0.5 in five ticks. The tolerance absorbs
  // the rounding of repeated steps; the last tick must land on the target itself and end the fade.
  const double steps[] = {0.9, 0.8, 0.7, 0.6, 0.5};
  for (double expected : steps) {
    EXPECT_TRUE(w.Fading());
    w.AlphaTimerFire();
    EXPECT_NEAR(w.Alpha(), expected, 1e-12);
  }
  EXPECT_EQ(w.Alpha(), 0.5);  // the target exactly
  EXPECT_FALSE(w.Fading());

  // Back to 1 over the panel, on the run loop's timer.
  PanelWindow::MouseMovedUpdateAll(inside);
  // Here the real timer drives the fade instead of direct calls, and half a second must be enough
  // for the five steps back.
  RunMainLoopFor(0.5);
  EXPECT_EQ(w.Alpha(), 1.0);
  EXPECT_FALSE(w.Fading());

  // The same gesture switches the setting back to 1. The window is already at that alpha, so
  // moving the pointer away starts no fade.
  w.MouseDown(2, PanelWindow::kCommandKeyMask);
  EXPECT_EQ(w.NotOverAlpha(), 1.0);
  PanelWindow::MouseMovedUpdateAll(outside);
  EXPECT_FALSE(w.Fading());
}

TEST_F(Panels, PanelsFloatOnlyWhileTheApplicationIsActive) {
  StartPanels();
  // This panel loaded while the application was inactive and must change level when it becomes
  // active; the info panel below loads later and must pick up the floating level at once.
  PanelWindow& tools = *ToolPanelController::TheController().Window();
  EXPECT_EQ(tools.Level(), PanelWindow::kNormalWindowLevel);
  SetApplicationActive(true);
  PanelWindow& info = *InfoPanelController::TheController().Window();  // loaded while active
  EXPECT_EQ(tools.Level(), PanelWindow::kFloatingWindowLevel);
  EXPECT_EQ(info.Level(), PanelWindow::kFloatingWindowLevel);
  info.ConfigurePanelBehavior();  // a second call registers nothing twice
  SetApplicationActive(false);
  EXPECT_EQ(tools.Level(), PanelWindow::kNormalWindowLevel);
  EXPECT_EQ(info.Level(), PanelWindow::kNormalWindowLevel);
}

TEST_F(Panels, ChoosingToolsPostsChangesAndTheMeasureToolOpensTheInfoPanel) {
  StartPanels();
  ToolPanelController& tools = ToolPanelController::TheController();
  CountToolPosts();
  // Choosing the tool that is already current posts nothing, and its button stays pressed.
  tools.SelectionPress();
  EXPECT_EQ(posts, 0u);
  EXPECT_TRUE(tools.ButtonState(kSelectionTool));
  tools.HandPress();
  EXPECT_EQ(posts, 1u);
  EXPECT_EQ(ToolChooser().CurrentTool(), kHandTool);
  EXPECT_FALSE(tools.ButtonState(kSelectionTool));
  EXPECT_TRUE(tools.ButtonState(kHandTool));
  EXPECT_FALSE(Shown(InfoPanelController::TheController()));
  // Set through the chooser and not by a button, so the info panel must open whichever way the
  // measure tool is picked. Opening it this way also stores it as visible.
  ToolChooser().SetCurrentTool(kMeasureTool);
  EXPECT_EQ(posts, 2u);
  EXPECT_TRUE(Shown(InfoPanelController::TheController()));
  EXPECT_TRUE(Store()->Get<bool>("InfoPanel.visible", false));
}

TEST_F(Panels, TheInfoPanelCopiesExactlyTheTextShown) {
  StartPanels();
  InfoPanelController& info = InfoPanelController::TheController();
  // The free function and the controller must be one object, since the text is set through the one
  // and copied through the other.
  EXPECT_EQ(&InfoPanel(), &info);
  for (const char* text : {"Lat 45\u00b0 N\nLon 10\u00b0 E", ""}) {
    // The marker shows that the copy really writes: without it, an empty text could not be told
    // from a copy that did nothing.
    SetPasteboardString(UTF8String("before"));
    InfoPanel().SetInfoData(UTF8String(text));
    info.CopyInfoPanel();
    EXPECT_EQ(PasteboardString().Units(), text);
  }
}

// ---------------------------------------------------------------------------
// The navigator

TEST(NavigatorLayout, FitsThePageWithAMarginAndCentresIt) {
  // A margin of 2 on each side of a 200 x 200 view leaves 196 for the longer side. For 600 x 400
  // the height is 196 / 1.5 = 130.67, and centring gives (200 - 130.67) / 2 = 34.67, which is cut
  // to the whole number 34. The tall page is the same with the axes swapped.
  const struct {
    Vector2 page;
    double x, y, width, height;
  } cases[] = {
      {Vector2(600, 400), 2, 34, 196, 196 / 1.5},
      {Vector2(400, 600), 34, 2, 130.66666666666666, 196},
  };
  for (const auto& c : cases) {
    const ViewRect r = NavPageRectInView(c.page, 200, 200);
    EXPECT_EQ(r.x, c.x);
    EXPECT_EQ(r.y, c.y);
    EXPECT_NEAR(r.width, c.width, 1e-12);
    EXPECT_NEAR(r.height, c.height, 1e-12);
  }
  // A page or view without width has no aspect ratio to work with and gives an empty rectangle.
  EXPECT_TRUE(NavPageRectInView(Vector2(0, 400), 200, 200).IsEmpty());
  EXPECT_TRUE(NavPageRectInView(Vector2(600, 400), 0, 200).IsEmpty());
}

TEST(NavigatorZoom, SliderAndTextFollowTheZoom) {
  const struct {
    double zoom;
    float slider;
    const char* text;
  } cases[] = {{1, 0, "100%"}, {40, 1, "4000%"}, {0.05, -1, "5%"}, {0.5, -0.2314f, "50%"}};
  for (const auto& c : cases) {
    // The slider is logarithmic with a separate scale on either side of zoom 1. Above 1 it is
    // log10(zoom) / log10(40); below 1 it is log10(zoom) / log10(20), so zoom 0.5 gives -0.3010 /
    // 1.3010 = -0.2314. The ends at 40 and 0.05 land on 1 and -1.
    EXPECT_NEAR(NavSliderValueForZoom(c.zoom), c.slider, 1e-4) << c.zoom;
    EXPECT_EQ(NavZoomText(c.zoom).Units(), c.text);
    // The slider value is a float, so the way back is compared with a tolerance relative to the
    // zoom.
    EXPECT_NEAR(NavZoomForSliderValue(NavSliderValueForZoom(c.zoom)), c.zoom, 1e-5 * c.zoom);
  }
  EXPECT_DOUBLE_EQ(NavZoomForSliderValue(1), 40);
  EXPECT_DOUBLE_EQ(NavZoomForSliderValue(-1), 0.05);
}

// A document window on a page of that size.
struct Window {
  explicit Window(Vector2 page)
      : model(VrmDocumentUtils::MakeNewDocument(page)),
        document(model, UTF8String("Nav"), Vector2(540, 720), Vector2(540, 720), Vector2(0, 0)),
        controller(&document) {
    EXPECT_TRUE(DocumentController(model).DoDocumentSize(page));
    controller.WindowDidLoad(Vector2(415, 315));
  }
  MyDocumentView& View() { return *controller.DocumentView(); }

  // Declared in the order they depend on each other: the document is built from the model and the
  // controller from the document's address, so on destruction the controller goes first.
  std::shared_ptr<Model> model;
  WindowTestFixtures::ShownModel document;
  MyWindowController controller;
};

// The colour at a pixel of the navigator drawn whole, as 0xRRGGBB.
uint32_t PixelAt(NavPanelView& view, int x, int y) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(view.Frame().width), int(view.Frame().height));
  cairo_t* cr = cairo_create(s);
  // The whole view is drawn afresh for every pixel asked for, so a reading shows the view's
  // present state.
  view.DrawRect(cr, view.Bounds(), true);
  cairo_destroy(cr);
  // Cairo may hold back drawing; the flush is needed before the surface's memory is read directly.
  cairo_surface_flush(s);
  // Rows are stepped by the stride, which cairo may make longer than the width times four bytes.
  const auto* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
  // In this format a pixel is one native 32-bit word whose top byte is unused, so that byte is
  // masked off. The value is copied out before the surface is destroyed.
  const uint32_t pixel = reinterpret_cast<const uint32_t*>(row)[x] & 0xffffff;
  cairo_surface_destroy(s);
  return pixel;
}

constexpr uint32_t kGrey = 0x999999, kWhite = 0xffffff, kRed = 0xff0000;

TEST_F(Panels, WithoutAMasterTheNavigatorIsEmptyAndItsControlsResetTheSlider) {
  NavPanelView view;
  view.SetFrame(ViewRect{0, 0, 200, 200});
  view.SetMasterView(nullptr);
  EXPECT_EQ(view.ZoomText().Units(), "");
  // The plus sign turns each captureless lambda into a plain function pointer, giving the list
  // elements one common type. With no master every control must leave the slider at 0, even a move
  // to 0.5.
  for (const auto& press : {+[](NavPanelView& v) { v.ZoomSliderMove(0.5f); },
                            +[](NavPanelView& v) { v.ZoomInPress(); }, +[](NavPanelView& v) { v.ZoomOutPress(); },
                            +[](NavPanelView& v) { v.MouseDown(Vector2(100, 100)); }}) {
    press(view);
    EXPECT_EQ(view.SliderValue(), 0);
  }
  EXPECT_EQ(PixelAt(view, 100, 100), kGrey);
  EXPECT_EQ(PixelAt(view, 1, 1), kGrey);
}

TEST_F(Panels, SwitchingWindowsRebuildsTheMiniatureAndMovesTheOutline) {
  Window wide(Vector2(600, 400)), tall(Vector2(400, 600));
  wide.View().SetZoomFactor(2);
  NavPanelController& nav = NavPanelController::TheController();
  // The controller has to remember the master and hand it to the view when Show loads the panel.
  nav.SetMasterView(&wide.View());  // before the panel has loaded
  nav.Show();
  NavPanelView& view = *nav.View();
  ASSERT_EQ(view.MasterView(), &wide.View());
  EXPECT_EQ(view.DocRectInView().y, 34);
  EXPECT_EQ(view.ZoomText().Units(), "200%");
  // Zoom 2 lies on the upper half of the scale: 0.3010 / 1.6021 = 0.188.
  EXPECT_NEAR(view.SliderValue(), std::log10(2) / std::log10(40), 1e-6);
  const Rect2 r = wide.View().NavVisibleRect();
  EXPECT_EQ(view.MasterRect(), r);
  // The outline is red, the page white, the margin grey.
  const ViewRect outline = view.RectToView(r);
  // The middle of the outline's top edge hits the line itself and the centre hits the page inside
  // it. The point (100, 10) lies above the page, whose top is at 34.
  EXPECT_EQ(PixelAt(view, int(outline.x + outline.width / 2), int(outline.y)), kRed);
  EXPECT_EQ(PixelAt(view, int(outline.x + outline.width / 2), int(outline.y + outline.height / 2)), kWhite);
  EXPECT_EQ(PixelAt(view, 100, 10), kGrey);

  // With the panel already loaded, the new master must replace everything derived from the old
  // one: page rectangle, outline, model and zoom text.
  nav.SetMasterView(&tall.View());
  EXPECT_EQ(view.DocRectInView().x, 34);
  EXPECT_EQ(view.DocRectInView().y, 2);
  EXPECT_EQ(view.MasterRect(), tall.View().NavVisibleRect());
  EXPECT_EQ(view.Cpp().model, tall.model);
  EXPECT_EQ(view.ZoomText().Units(), NavZoomText(tall.View().ZoomFactor()).Units());
}

TEST_F(Panels, DraggingPansTheMasterAndTheSliderZoomsIt) {
  Window window(Vector2(600, 400));
  window.View().SetZoomFactor(4);
  NavPanelController& nav = NavPanelController::TheController();
  nav.Show();
  nav.SetMasterView(&window.View());
  NavPanelView& view = *nav.View();
  for (const Vector2 target : {Vector2(300, 200), Vector2(200, 150), Vector2(400, 250)}) {
    // The drag is given in view coordinates, so the page point is converted first; the master must
    // then centre on that point, within one unit. The targets lie well inside the page, where
    // centring at zoom 4 does not run into its edges.
    view.MouseDragged(view.PointToView(target));
    EXPECT_EQ(window.View().ZoomFactor(), 4);
    const Vector2 centre = window.View().DocumentCenterPoint();
    EXPECT_NEAR(centre.x, target.x, 1);
    EXPECT_NEAR(centre.y, target.y, 1);
    EXPECT_EQ(view.MasterRect(), window.View().NavVisibleRect());
  }
  // The slider's upper end sets the master's zoom to 40, and text and slider must read that back.
  view.ZoomSliderMove(1);
  EXPECT_DOUBLE_EQ(window.View().ZoomFactor(), 40);
  EXPECT_EQ(view.ZoomText().Units(), "4000%");
  EXPECT_EQ(view.SliderValue(), 1);
}

TEST_F(Panels, AMasterThatGoesAwayIsCleared) {
  NavPanelController& nav = NavPanelController::TheController();
  nav.Show();
  {
    // The window is destroyed at the end of this block while still the master, without the test
    // clearing it. Both the navigator and its view must then hold null and no model.
    Window window(Vector2(600, 400));
    Navigator().SetMasterView(&window.View());
    ASSERT_EQ(nav.View()->MasterView(), &window.View());
  }
  EXPECT_EQ(Navigator().MasterView(), nullptr);
  EXPECT_EQ(nav.View()->MasterView(), nullptr);
  EXPECT_EQ(nav.View()->Cpp().model, nullptr);
  EXPECT_EQ(nav.View()->ZoomText().Units(), "");
  Navigator().UpdateMasterPosition();  // nothing to ask
  // A control pressed after the master has gone must cope with the null pointer.
  nav.View()->ZoomInPress();
}

}  // namespace
