/*
 * Exercises a document view's zooming, panning, rulers, navigator link and window placement
 * through real controllers on headless screens. A local struct builds model, document and
 * controller together, and the tests then drive the view directly and read back its factor, the
 * clip's bounds and the window's frame. View and window positions are stored so that a second
 * window on the same model finds them, which is why several tests open windows one after another.
 * The navigator, the ruler preference, the screens and the cascade counter are shared beyond one
 * window, so fixtures and small scope objects set them up and put them back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "DocumentController.h"
#include "HeadlessFixture.h"
#include "Framework/ModelFixtures.h"
#include "Framework/platform/ShownModelFixture.h"
#include "FrameworkUtils.h"
#include "MyDocument.h"
#include "MyDocumentView.h"
#include "MyWindowController.h"
#include "PanelLinks.h"
#include "Platform.h"
#include "ScreenGeometry.h"
#include "VrmDocument.h"
#include "VrmDocumentView.h"

namespace {

using namespace Platform;

using WindowTestFixtures::NewDocument;

// A navigator that counts what the document views ask of it.
class RecordingNavigator : public INavigatorPanel {
 public:
  // Registers itself for its own lifetime. The destructor clears the navigator whoever is
  // registered by then, so keep one instance alive at a time.
  RecordingNavigator() { SetNavigator(this); }
  ~RecordingNavigator() override { SetNavigator(nullptr); }
  void SetMasterView(MyDocumentView* view) override { fMaster = view; }
  MyDocumentView* MasterView() const override { return fMaster; }
  void UpdateMasterPosition() override { ++fUpdates; }
  void Invalidate() override { ++fInvalidations; }

  MyDocumentView* fMaster = nullptr;
  int fUpdates = 0, fInvalidations = 0;
};

// A document window of 800 by 600 (a clip view of 785 by 585) on a model.
struct Window {
  explicit Window(std::shared_ptr<Model> m, Vector2 content = Vector2(800, 600))
      : model(std::move(m)), document(model, UTF8String("Chart")), controller(&document) {
    controller.WindowDidLoad(content);
  }
  // Delegates with the default content size, so the clip figures used in the tests (785 by 585)
  // hold for windows made this way.
  explicit Window(Vector2 page) : Window(NewDocument(page)) {}
  MyDocumentView& View() { return *controller.DocumentView(); }
  CenteringClipView& Clip() { return controller.ScrollView()->ContentView(); }
  // Takes the middle of the visible area in view units and converts it to document points, so that
  // values taken at different zoom factors can be compared.
  Vector2 VisibleCentre() {
    const ViewRect v = View().VisibleRect();
    return View().PointToDocument(Vector2(v.x + v.width / 2, v.y + v.height / 2));
  }
  // The order of these members matters: the document is built from the model and the controller
  // from the document's address. Destruction runs backwards, so the controller goes while its
  // document still exists.
  std::shared_ptr<Model> model;
  WindowTestFixtures::ShownModel document;
  MyWindowController controller;
};

const Vector2 kA4(595, 842);

// View units per document point at factor 1. One view unit at factor z is therefore 1 / (z *
// Scale()) points, which is the tolerance used for centres below.
double Scale() { return FrameworkUtils::GetWorkingScreenScaledPixelsPerPoint(); }

class DocumentViewNavigation : public HeadlessUI {};

TEST_F(DocumentViewNavigation, StepsLimitsRectanglesFitAndPan) {
  Window w(kA4);
  MyDocumentView& view = w.View();

  // Zoom in and out from a factor: the steps above and below, held at the ends.
  const struct {
    double from, in, out;
    bool canIn, canOut;
  } steps[] = {
      {1.0, 1.25, 0.75, true, true},
      {0.9, 1.0, 0.75, true, true},  // between steps, as fit in window leaves it
      {40, 40, 32, false, true},
      {0.05, 0.12, 0.05, true, false},
  };
  for (const auto& s : steps) {
    // An explicit factor is taken as given, even between steps. It is set again before ZoomOut
    // because ZoomIn has moved it: from 1.0 to 1.25 in the first row.
    view.ZoomWithFactor(s.from, Vector2(300, 400));
    EXPECT_EQ(view.CanZoomIn(), s.canIn) << s.from;
    EXPECT_EQ(view.CanZoomOut(), s.canOut) << s.from;
    view.ZoomIn();
    EXPECT_EQ(view.ZoomFactor(), s.in) << s.from;
    view.ZoomWithFactor(s.from, Vector2(300, 400));
    view.ZoomOut();
    EXPECT_EQ(view.ZoomFactor(), s.out) << s.from;
  }
  // Relies on the row order: the last row ends with a ZoomOut from 0.05, which is held there, so
  // the title reads 5%.
  EXPECT_EQ(w.controller.Title().Units(), "Chart @ 5%");

  // Zooming out keeps the middle of the visible area, wherever the point is.
  std::optional<Vector2> kept;
  for (const Vector2 p : {Vector2(0, 0), Vector2(5000, -300), Vector2(700, 900)}) {
    // Each pass starts from the same factor and point, so the passes differ only in p, which may
    // lie far off the page.
    view.ZoomWithFactor(4, Vector2(200, 500));
    const Vector2 before = w.VisibleCentre();
    view.ZoomOutPoint(p);
    EXPECT_EQ(view.ZoomFactor(), 3);
    EXPECT_NEAR(w.VisibleCentre().x, before.x, 1 / (3 * Scale()));
    EXPECT_NEAR(w.VisibleCentre().y, before.y, 1 / (3 * Scale()));
    // Empty on the first pass. Later passes must match it exactly rather than within a tolerance,
    // which shows that p has no influence at all.
    if (kept) {
      EXPECT_EQ(w.VisibleCentre(), *kept);
    }
    kept = w.VisibleCentre();
  }

  // A zoom rectangle fills the clip along its tighter axis, unsnapped, limited to the
  // largest step; an empty one, or one that gives the current factor, does nothing.
  view.ZoomWithFactor(1, Vector2(300, 400));
  const ViewRect b = w.Clip().Bounds();
  const Vector2 target = w.VisibleCentre();
  // The 300 by 300 rectangle would allow 785 / 300 = 2.62 across but only 585 / 300 = 1.95 down.
  // The smaller factor wins, so the whole rectangle stays visible.
  view.ZoomInRect(ViewRect{b.x + b.width / 2 - 150, b.y + b.height / 2 - 150, 300, 300});
  EXPECT_DOUBLE_EQ(view.ZoomFactor(), 585.0 / 300);
  EXPECT_NEAR(w.VisibleCentre().x, target.x, 1 / view.ZoomFactor());
  EXPECT_NEAR(w.VisibleCentre().y, target.y, 1 / view.ZoomFactor());
  // From 1.95 this tiny rectangle asks for about 1.95 * 585 / 2 = 570, far above the largest step,
  // so the factor is held at 40.
  view.ZoomInRect(ViewRect{10, 10, 1, 2});
  EXPECT_EQ(view.ZoomFactor(), 40);
  view.ZoomWithFactor(2, Vector2(300, 400));
  const ViewRect same = w.Clip().Bounds();
  // The scroll count is compared as well as the factor, because a needless scroll to the same
  // place would not show in the factor.
  const unsigned scrolls = w.Clip().Scrolls();
  view.ZoomInRect(same);
  EXPECT_EQ(view.ZoomFactor(), 2);
  EXPECT_EQ(w.Clip().Scrolls(), scrolls);
  // A rectangle a hundred times the clip asks for 2 / 100 = 0.02, which is below the smallest
  // step.
  view.ZoomInRect(ViewRect{same.x, same.y, same.width * 100, same.height * 100});
  EXPECT_EQ(view.ZoomFactor(), 0.05);  // zooming out stops at the smallest step

  // Fit in window leaves the steps; the next zoom returns to them.
  view.FitInWindow();
  // The page measures 595 by 842 points times Scale() at factor 1. As 585 / 842 is less than 785 /
  // 595, the height decides at any scale.
  const double fit = std::min(785 / (595 * Scale()), 585 / (842 * Scale()));
  EXPECT_DOUBLE_EQ(view.ZoomFactor(), fit);
  view.ZoomIn();
  EXPECT_FALSE(VrmDocumentView::IsZoomStep(fit));
  EXPECT_EQ(view.ZoomFactor(), view.Cpp2().documentView->NextZoomFactor(fit));
  view.FitInWindow();
  view.ZoomOut();
  EXPECT_EQ(view.ZoomFactor(), view.Cpp2().documentView->PreviousZoomFactor(fit));

  // Actual size keeps the centre; panning keeps the factor.
  view.ZoomWithFactor(3, Vector2(150, 400));
  const Vector2 centre = view.DocumentCenterPoint();
  view.ActualSize();
  EXPECT_EQ(view.ZoomFactor(), 1);
  EXPECT_NEAR(view.DocumentCenterPoint().y, centre.y, 1 / Scale());  // across, the page is centred
  // Zoom first, then pan: the centre is checked with the tolerance of factor 2, and the pan must
  // leave that factor alone.
  view.NavZoom(2);
  view.NavPan(Vector2(300, 300));
  EXPECT_EQ(view.ZoomFactor(), 2);
  EXPECT_NEAR(view.DocumentCenterPoint().x, 300, 1 / (2 * Scale()));
  EXPECT_NEAR(view.DocumentCenterPoint().y, 300, 1 / (2 * Scale()));
  EXPECT_EQ(w.controller.Title().Units(), "Chart @ 200%");
  EXPECT_TRUE(TakePosted().empty());
}

TEST_F(DocumentViewNavigation, ActualPixelsOfTheSelectionNeedsOneResolution) {
  Window w(kA4);
  MyDocumentView& view = w.View();
  const auto group = VrmDocumentUtils::GetEnclosingGroupOf(w.model);
  std::vector<std::shared_ptr<TestItem>> items;
  for (const Rect2& r : {Rect2(100, 100, 200, 300), Rect2(300, 400, 500, 500)}) {
    auto item = MakeObject<TestItem>(w.model);
    // The rectangle gives corners, not a size: the first item spans 100 to 200 across and 100 to
    // 300 down, so its centre is (150, 200), as checked at the end.
    item->fRect = r;
    InTransaction(w.model, [&] { item->MoveObjectInto(group, ModelObject::kAppend); });
    items.push_back(item);
  }
  const double ppp = FrameworkUtils::GetWorkingScreenPixelsPerPoint();
  auto& portable = *view.Cpp2().documentView;

  // The factor that shows an item's own pixels one to one is its resolution over the screen's: 4
  // for this item, 2 for the other. With both selected there is no single answer.
  items[0]->fResolution = 4 * ppp;
  items[1]->fResolution = 2 * ppp;
  portable.Select(items[0]);
  portable.Select(items[1]);
  view.ActualPixelsOfSelectedObject();  // two resolutions: nothing
  EXPECT_EQ(view.ZoomFactor(), 1);
  portable.Deselect(items[1]);
  view.ActualPixelsOfSelectedObject();
  EXPECT_DOUBLE_EQ(view.ZoomFactor(), 4);
  EXPECT_NEAR(w.VisibleCentre().x, 150, 1 / (4 * Scale()));
  EXPECT_NEAR(w.VisibleCentre().y, 200, 1 / (4 * Scale()));
}

// A clip, page or rectangle without extent leaves the zoom as it was.
TEST_F(DocumentViewNavigation, ExtentsOfZeroOrNaNChangeNothing) {
  // NaN compares false with every number, so a guard written as width <= 0 would let it through.
  // Both axes are tried because either one alone could spoil the factor.
  const double nan = std::nan("");
  {
    Window w(kA4);
    w.View().ZoomWithFactor(2, Vector2(300, 400));
    for (const ViewRect& r : {ViewRect{10, 10, 0, 50}, ViewRect{10, 10, 50, 0}, ViewRect{10, 10, nan, 50},
                              ViewRect{10, 10, 50, nan}, ViewRect{nan, nan, nan, nan}}) {
      w.View().ZoomInRect(r);
      EXPECT_EQ(w.View().ZoomFactor(), 2) << r.width << " " << r.height;
    }
  }
  {
    // Ten units are less than the 15 a scroller takes, so the clip's width ends at 0 and a fit
    // computed from it would be a factor of zero.
    Window w(NewDocument(kA4), Vector2(10, 10));  // the scrollers leave no clip area
    ASSERT_EQ(w.Clip().Bounds().width, 0);
    w.View().FitInWindow();
    EXPECT_EQ(w.View().ZoomFactor(), 1);
    w.View().ZoomInRect(ViewRect{0, 0, 20, 20});
    EXPECT_EQ(w.View().ZoomFactor(), 1);
  }
  {
    Window w(kA4);
    // With a page of no size the fit would divide by zero, so the factor has to stay at its
    // initial 1.
    InTransaction(w.model, [&] { w.View().Cpp().documentRoot->SetSize(Vector2(0, 0)); });
    w.View().FitInWindow();
    EXPECT_EQ(w.View().ZoomFactor(), 1);
  }
  EXPECT_TRUE(TakePosted().empty());
}

TEST_F(DocumentViewNavigation, RulersToggleScrollsClearOfTheBandAndIsStored) {
  Window w(kA4);
  MyDocumentView& view = w.View();
  // The toggles are also the application's choice for new views: put it back after.
  struct Restore {
    MyDocumentView& view;
    bool rulers, boundaries;
    // Runs when the test ends, also when an ASSERT leaves it early. Being declared after the
    // window, this object is destroyed first, while the view it refers to still exists. It toggles
    // only what differs, since a toggle has no target value.
    ~Restore() {
      if (view.HasRulers() != rulers) view.ToggleRulers();
      if (view.DrawingPageBoundaries() != boundaries) view.TogglePageBoundaries();
    }
  } restore{view, view.HasRulers(), view.DrawingPageBoundaries()};
  if (view.HasRulers()) view.ToggleRulers();
  ASSERT_FALSE(view.HasRulers());
  view.ZoomWithFactor(2, Vector2(300, 400));
  const ViewRect before = w.Clip().Bounds();
  const Vector2 corner = view.PointToDocument(Vector2(before.x, before.y));

  // Shown: the point that was at the clip's corner is now at the rulers' inner edge.
  view.ToggleRulers();
  EXPECT_TRUE(view.HasRulers());
  // The origin moves back by the rulers' 22 units: a clip that began at 100 begins at 78, and 78 +
  // 22 is again the old corner.
  EXPECT_EQ(w.Clip().Bounds().x, before.x - 22);
  EXPECT_EQ(w.Clip().Bounds().y, before.y - 22);
  EXPECT_EQ(view.PointToDocument(Vector2(w.Clip().Bounds().x + 22, w.Clip().Bounds().y + 22)), corner);
  EXPECT_TRUE(view.Cpp2().documentView->GetHasRulersPref());
  EXPECT_FALSE(w.controller.Overlay()->IsHidden());
  view.ToggleRulers();
  EXPECT_EQ(w.Clip().Bounds(), before);
  EXPECT_FALSE(view.Cpp2().documentView->GetHasRulersPref());

  // At the page's top-left edge too the page moves clear of the rulers.
  w.Clip().ScrollToPoint(Vector2(0, 0));
  view.ToggleRulers();
  EXPECT_EQ(w.Clip().Bounds().x, -22);
  EXPECT_EQ(w.Clip().Bounds().y, -22);

  // Page boundaries: stored and the navigator redrawn.
  RecordingNavigator navigator;
  const bool drawing = view.DrawingPageBoundaries();
  view.TogglePageBoundaries();
  EXPECT_EQ(view.DrawingPageBoundaries(), !drawing);
  EXPECT_EQ(view.Cpp2().documentView->GetDrawingPageBoundariesPref(), !drawing);
  EXPECT_EQ(navigator.fInvalidations, 1);
  EXPECT_TRUE(view.NeedsDisplay());
}

TEST_F(DocumentViewNavigation, FocusMakesTheNavigatorsMaster) {
  // Declared before the window so that it is destroyed after it; the window is on the heap so that
  // the test can close it midway.
  RecordingNavigator navigator;
  auto w = std::make_unique<Window>(kA4);
  MyDocumentView* view = &w->View();
  w->controller.WindowDidBecomeMain();
  EXPECT_EQ(navigator.fMaster, view);
  w->controller.WindowDidResignMain();
  EXPECT_EQ(navigator.fMaster, nullptr);
  w->controller.WindowDidBecomeKey();
  EXPECT_EQ(navigator.fMaster, view);
  w->controller.WindowDidResignKey();
  EXPECT_EQ(navigator.fMaster, nullptr);

  // Without a document only the key window's view becomes master.
  MyDocumentView bare;
  bare.WindowDidBecomeMain();
  EXPECT_EQ(navigator.fMaster, nullptr);
  bare.WindowDidBecomeKey();
  EXPECT_EQ(navigator.fMaster, &bare);

  // Scrolls update the navigator's outline; a closed window stops being master.
  const int updates = navigator.fUpdates;
  view->NavPan(Vector2(100, 100));
  EXPECT_GT(navigator.fUpdates, updates);
  // The bare view took over as master above. The window must take it back first, or closing it
  // would not show that a closing view gives the role up.
  w->controller.WindowDidBecomeKey();
  w.reset();
  EXPECT_EQ(navigator.fMaster, nullptr);
}

TEST_F(DocumentViewNavigation, ViewPositionFollowsDrawingAndIsRestored) {
  // Shared by both windows, so the position stored through the first one is there for the second
  // after the first is gone.
  const auto model = NewDocument(kA4);
  {
    Window w(model);
    w.View().ZoomWithFactor(0.9, Vector2(250, 420));  // off the steps, as fit leaves it
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 800, 600);
    cairo_t* cr = cairo_create(surface);
    // Drawing is the step that stores the position, so it must come after the zoom and before the
    // read.
    w.controller.DrawWindow(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    Vector2 centre;
    double zoom = 0;
    ASSERT_TRUE(w.View().Cpp2().documentView->GetPersistedViewPosition(centre, zoom));
    EXPECT_EQ(zoom, 0.9);
    EXPECT_EQ(centre, w.View().DocumentCenterPoint());
  }
  {
    Window w(model);
    Vector2 stored;
    double zoom = 0;
    ASSERT_TRUE(w.View().Cpp2().documentView->GetPersistedViewPosition(stored, zoom));
    w.View().RestorePersistedViewPosition();
    EXPECT_EQ(w.View().ZoomFactor(), 0.9);
    EXPECT_NEAR(w.View().DocumentCenterPoint().x, stored.x, 1);
    EXPECT_NEAR(w.View().DocumentCenterPoint().y, stored.y, 1);
    // A stored factor that nothing could have set is passed over.
    w.View().Cpp2().documentView->SetPersistedViewPosition(Vector2(10, 10), 1e300);
    w.View().RestorePersistedViewPosition();
    EXPECT_EQ(w.View().ZoomFactor(), 0.9);
  }
}

// Restarts the cascade before each test, since its position carries over from window to window,
// and puts the screens back afterwards so that no later test sees these.
class DocumentWindowPositions : public DocumentViewNavigation {
 protected:
  void SetUp() override {
    DocumentViewNavigation::SetUp();
    ResetWindowCascade();
  }
  void TearDown() override {
    ResetScreens();
    DocumentViewNavigation::TearDown();
  }
};

TEST_F(DocumentWindowPositions, NewWindowsCascadeFiveDeep) {
  const struct {
    ScreenRect screen;
    Vector2 page;
    double w, h;
  } sizes[] = {
      {{0, 0, 1440, 900}, {180, 280}, 434, 675},   // tall page: three quarters of the height
      {{0, 0, 1920, 1080}, {180, 280}, 521, 810},
      {{0, 0, 1000, 1000}, {2000, 500}, 750, 188},  // wide page: three quarters of the width
  };
  for (const auto& c : sizes) {
    SetScreens({c.screen});
    ResetWindowCascade();
    std::vector<ScreenRect> frames;
    // Each window is gone before the next is made, yet the cascade still moves on. The sixth shows
    // the wrap: 5 % 5 = 0 puts it where the first was.
    for (int i = 0; i < 6; ++i) {
      Window w(NewDocument(c.page));
      w.View().RestorePersistedWindowPosition();
      frames.push_back(w.controller.WindowFrame());
    }
    for (int k = 0; k < 6; ++k) {
      // Window frames measure y upwards from the bottom of the screen; the conversion gives the
      // distance from the top, in which the cascade steps down.
      const Rect2 topLeft = TopLeftBasedScreenRect2FromNSRect(frames[k]);
      const double step = 24.0 * (k % 5);
      EXPECT_EQ(topLeft.x0, 38 + step) << k;
      EXPECT_EQ(topLeft.y0, 4 + step) << k;
      EXPECT_EQ(frames[k].width, c.w) << c.screen.width;
      EXPECT_EQ(frames[k].height, c.h) << c.screen.width;
    }
  }
}

// Measured from the primary screen's visible frame (a dock on the left moves it); a
// page without extent takes the maximised rectangle's aspect instead of none.
TEST_F(DocumentWindowPositions, CascadeStartsAtTheVisibleFrameAndNeedsNoPage) {
  const ScreenRect visible{70, 0, 1360, 900};
  SetScreens({visible});
  // Index 1 gives x = 70 + 38 + 24 = 132 and y = 4 + 24 = 28. The size is the one a 900 high
  // screen gives without a dock.
  EXPECT_EQ(CascadedWindowRect2(visible, Vector2(180, 280), 1), Rect2(132, 28, 132 + 434, 28 + 675));
  for (const Vector2 page : {Vector2(0, 0), Vector2(100, 0), Vector2(std::nan(""), 5)})
    EXPECT_EQ(CascadedWindowRect2(visible, page, 0), Rect2(108, 4, 108 + 1020, 4 + 675)) << page.x << " " << page.y;
}

TEST_F(DocumentWindowPositions, StoredFramesReturnOnAScreenThatIsThere) {
  const ScreenRect main{0, 0, 1920, 1080}, second{1920, 0, 1280, 1024};
  SetScreens({main, second});
  const auto model = NewDocument(kA4);
  {
    Window w(model);
    // Lies wholly on the second screen, which spans 1920 to 3200 across. Setting the frame also
    // stores it for the next window on this model.
    w.controller.SetWindowFrame(ScreenRect{2100, 200, 600, 500});
    EXPECT_EQ(w.controller.ScrollView()->Frame().width, 600);
  }
  {
    Window w(model);
    w.View().RestorePersistedWindowPosition();
    EXPECT_EQ(w.controller.WindowFrame(), (ScreenRect{2100, 200, 600, 500}));
    // The stored frame's screen is now gone. The restore must move the window wholly onto the
    // remaining one but keep its size.
    SetScreens({main});
    w.View().RestorePersistedWindowPosition();
    const ScreenRect f = w.controller.WindowFrame();
    EXPECT_EQ(IntersectionRect(f, main), f);
    EXPECT_EQ(f.width, 600);
    EXPECT_EQ(f.height, 500);

    // A maximised frame reopens maximised, whatever rectangle is stored with it.
    w.controller.SetWindowFrame(GetMaximizedWindowRect());
    Rect2 stored;
    bool maximized = false;
    ASSERT_TRUE(w.View().Cpp2().documentView->GetPersistedWindowPosition(stored, maximized));
    EXPECT_TRUE(maximized);
    // Stores a flag that the resize on the next line has to replace: the third window below reads
    // it back as false.
    w.View().Cpp2().documentView->SetPersistedWindowPosition(Rect2(40, 40, 300, 300), true);
    w.controller.WindowDidResize(Vector2(300, 200));
    // With y measured upwards, a top edge at 1080 and a height of 200 put the bottom at 880.
    EXPECT_EQ(w.controller.WindowFrame().y, 880);  // the top edge stays
  }
  Window w(model);
  Rect2 stored;
  // Starts as true so that the false expected below can only come from the stored value.
  bool maximized = true;
  ASSERT_TRUE(w.View().Cpp2().documentView->GetPersistedWindowPosition(stored, maximized));
  EXPECT_FALSE(maximized);
  // The rectangle and the flag disagree on purpose: the flag must win over the small rectangle.
  w.View().Cpp2().documentView->SetPersistedWindowPosition(Rect2(40, 40, 300, 300), true);
  w.View().RestorePersistedWindowPosition();
  EXPECT_EQ(w.controller.WindowFrame(), GetMaximizedWindowRect());
}

TEST_F(DocumentWindowPositions, TheProgramsWindowsCascadeAndRestoreTheViewLater) {
  auto first = std::make_shared<MyDocument>(), second = std::make_shared<MyDocument>();
  auto a = std::dynamic_pointer_cast<MyWindowController>(MyWindowController::MakeFor(*first));
  const auto b = std::dynamic_pointer_cast<MyWindowController>(MyWindowController::MakeFor(*second));
  ASSERT_TRUE(a && b);
  const Rect2 ra = TopLeftBasedScreenRect2FromNSRect(a->WindowFrame());
  const Rect2 rb = TopLeftBasedScreenRect2FromNSRect(b->WindowFrame());
  EXPECT_EQ(rb.x0 - ra.x0, 24);
  EXPECT_EQ(rb.y0 - ra.y0, 24);
  EXPECT_EQ(a->ScrollView()->Frame().width, a->WindowFrame().width);

  // Stored through the first window just before it closes; the document outlives it, so a later
  // window for the same document can pick the position up.
  a->DocumentView()->Cpp2().documentView->SetPersistedViewPosition(Vector2(100, 100), 3);
  a.reset();
  std::weak_ptr<MyWindowController> closed;
  {
    // Made and dropped before the main loop runs, so its postponed restore comes due when the
    // controller no longer exists.
    auto c = std::dynamic_pointer_cast<MyWindowController>(MyWindowController::MakeFor(*second));
    closed = c;
  }
  const auto again = std::dynamic_pointer_cast<MyWindowController>(MyWindowController::MakeFor(*first));
  // Still 1, because the stored view position is applied on a later turn of the main loop and not
  // while the window is being made.
  EXPECT_EQ(again->DocumentView()->ZoomFactor(), 1);
  RunMainLoopFor(0);  // a window closed before its turn is passed over
  EXPECT_TRUE(closed.expired());
  EXPECT_EQ(again->DocumentView()->ZoomFactor(), 3);
  first->Close();
  second->Close();
}

}  // namespace
