#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "AppController.h"
#include "CenteringClipView.h"
#include "CocoaViewBase.h"
#include "DocumentController.h"
#include "DrawContext.h"
#include "DocumentViewCommands.h"
#include "HeadlessFixture.h"
#include "ScratchFolderFixture.h"
#include "Framework/ModelFixtures.h"
#include "Framework/NewMapFixtures.h"
#include "Framework/ThreadRenderedFixtures.h"
#include "Framework/platform/ShownModelFixture.h"
#include "MyDocumentView.h"
#include "MyWindowController.h"
#include "ThreadRenderedObjectDecoratorsMac.h"
#include "VrmDocument.h"
#include "VrmDocumentFile.h"
#include "VrmDocumentView.h"
#include "VrmViewBase.h"

namespace {

using namespace Platform;

// A model on A4 paper (595 by 842 points) with 18-point margins.
typedef WindowTestFixtures::ShownModel ModelShownDocument;


// A ruler that only records its zero point.
class RecordingRulerView : public IRulerView {
 public:
  void SetFrame(const ViewRect& frame) override { fFrame = frame; }
  void Draw(cairo_t*, const ViewRect&) override {}
  void SetCenteringBiasPixels(double pixels) override { fBias = pixels, fHasBias = true; }
  void RemoveCenteringBias() override { fBias = 0, fHasBias = false; }
  void SetScale(double, double) override {}
  void SetTickPosition(double) override {}

  bool HasBias() const { return fHasBias; }
  double Bias() const { return fBias; }

 private:
  bool fHasBias = false;
  double fBias = 0;
};


// A test item whose Draw counts its calls, or throws.
class CountingItem : public TestItem {
 public:
  void Draw(const DrawContext&, std::shared_ptr<void>&) const override {
    if (fThrows) throw std::runtime_error("the item cannot draw");
    ++fDraws;
  }
  bool fThrows = false;
  mutable int fDraws = 0;
};

std::shared_ptr<CountingItem> AddItem(const std::shared_ptr<Model>& model, const std::shared_ptr<ModelObject>& group,
                                      const Rect2& rect) {
  auto item = MakeObject<CountingItem>(model);
  item->fRect = rect;
  InTransaction(model, [&] { item->MoveObjectInto(group, ModelObject::kAppend); });
  return item;
}

// A cairo surface that frees itself, with straight pixel reads.
struct Surface {
  Surface(int w, int h) : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)) {}
  explicit Surface(const char* png) : surface(cairo_image_surface_create_from_png(png)) {}
  ~Surface() { cairo_surface_destroy(surface); }
  uint32_t At(int x, int y) const {
    cairo_surface_flush(surface);
    uint32_t p;
    std::memcpy(&p, cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface) + 4 * x, 4);
    return p & 0xffffff;
  }
  int Width() const { return cairo_image_surface_get_width(surface); }
  int Height() const { return cairo_image_surface_get_height(surface); }
  cairo_surface_t* surface;
};

using WindowTestFixtures::NewDocument;

// A document view bound to a new document of the page size.
struct BoundView {
  explicit BoundView(Vector2 page)
      : model(NewDocument(page)), document(model, UTF8String("Test")) {
    view.SetDocument(&document);
  }
  std::shared_ptr<ModelObject> Group() const { return VrmDocumentUtils::GetEnclosingGroupOf(model); }
  void Draw(Surface& s, bool toScreen, ViewRect dirty = ViewRect{0, 0, 100, 100}) {
    cairo_t* cr = cairo_create(s.surface);
    view.DrawRect(cr, dirty, toScreen);
    cairo_destroy(cr);
  }
  std::shared_ptr<Model> model;
  ModelShownDocument document;
  MyDocumentView view;
};

constexpr uint32_t kWhite = 0xffffff, kBlue = 0x0000ff;

TEST(DocumentWindowViewBase, RoundsInvalidatesAndOutlinesPages) {
  const struct {
    ViewRect in, out;
  } quantized[] = {
      {{0.5, 0.5, 1, 1}, {0, 0, 2, 2}},
      {{2, 3, 4, 5}, {2, 3, 4, 5}},
      {{-1.5, 2.25, 1, 0.5}, {-1, 2, 2, 1}},  // truncation toward zero at both edges
  };
  for (const auto& c : quantized) EXPECT_EQ(QuantizeRect(c.in), c.out) << c.in.x;

  // An empty document rectangle at view point (10, 10) marks 3 units around it.
  const auto model = VrmDocumentUtils::MakeNewDocument(Vector2(100, 100));
  CocoaViewBase base;
  base.Cpp().view = std::make_shared<NavView>(model, &base);
  const GraphicsMatrix scale(2, 0, 0, 2, 0, 0);
  base.Cpp().view->SetCoordinateMatrices(scale, !scale);
  base.InvalDocumentRect(Rect2(5, 5, 5, 5));
  EXPECT_EQ(base.TakeDirtyRect(), (ViewRect{7, 7, 6, 6}));
  EXPECT_EQ(base.RectToView(Rect2(1, 2, 3, 4)), (ViewRect{2, 4, 4, 4}));
  EXPECT_EQ(base.PointToDocument(Vector2(8, 6)), Vector2(4, 3));

  // US Letter sheets with a half-inch margin, at half scale.
  const Vector2 paper(612, 792), area(576, 756), origin(18, 18);
  const struct {
    Vector2 page;
    Rect2 needed;
    std::vector<ViewRect> outlines;
  } pages[] = {
      {{300, 400}, {0, 0, 300, 400}, {{9, 9, 288, 378}}},
      {{1224, 792}, {0, 0, 1224, 792}, {{9, 9, 288, 378}, {315, 9, 288, 378}}},
      {{1224, 792}, {2000, 0, 2100, 100}, {}},
      {{1224, 1584}, {700, 800, 800, 900}, {{315, 405, 288, 378}}},
  };
  const GraphicsMatrix half(0.5, 0, 0, 0.5, 0, 0);
  for (const auto& c : pages) {
    const DrawContext context(Rect2(0, 0, c.page.x, c.page.y), Rect2(0, 0, c.page.x / 2, c.page.y / 2), c.needed,
                              Rect2(0, 0, 1, 1), half);
    EXPECT_EQ(PageBoundaryRects(c.page, paper, area, origin, context), c.outlines) << c.page.x << " " << c.needed.x0;
  }
}

TEST(DocumentWindowLayout, CoversThePageInWholeDevicePixels) {
  const struct {
    double zoom, p, s, width, height, rulerPerPixel;
  } cases[] = {
      {1, 1, 1, 180, 280, 1},
      {0.333, 2, 1, 60, 93.5, 1 / 0.333},  // 119.88 device pixels become 120
      {2, 1, 1, 360, 560, 0.5},
      {1, 2, 2, 360, 560, 0.5},
  };
  for (const auto& c : cases) {
    const DocumentViewLayout layout = ComputeDocumentViewLayout(Vector2(180, 280), c.zoom, c.p, c.s);
    EXPECT_DOUBLE_EQ(layout.width, c.width) << c.zoom;
    EXPECT_DOUBLE_EQ(layout.height, c.height) << c.zoom;
    EXPECT_DOUBLE_EQ(layout.rulerPerPixel, c.rulerPerPixel) << c.zoom;
    EXPECT_DOUBLE_EQ(layout.documentToView.a, c.s * c.zoom);
  }

  // Bound to a document, the view takes the page's layout and its matrices.
  BoundView bound(Vector2(180, 280));
  bound.view.SetZoomFactor(2);
  EXPECT_EQ(bound.view.Frame(), (ViewRect{0, 0, 360, 560}));
  EXPECT_EQ(bound.view.PointToView(Vector2(10, 20)), Vector2(20, 40));
  EXPECT_DOUBLE_EQ(bound.view.RulerPerPixel(), 0.5);
}

class DocumentWindowDrawing : public HeadlessUI {};

TEST_F(DocumentWindowDrawing, DecoratesRenderingItemsOnScreenPassesOnly) {
  RecordingDrawingBackend drawing;
  AppController app;
  BoundView bound(Vector2(200, 200));
  auto item = MakeFixtureItem(bound.model, Rect2(150, 150, 190, 190));
  auto churn = std::make_shared<FixtureChurn>();
  churn->fRendering = true;
  item->SetCurrentChurn(churn);
  InTransaction(bound.model, [&] { item->MoveObjectInto(bound.Group(), 0); });
  Surface s(200, 200);

  // Outside the dirty rectangle, a rendering item is still decorated.
  bound.Draw(s, true, ViewRect{0, 0, 100, 100});
  ASSERT_EQ(bound.view.Cpp2().decorators.size(), 1u);
  EXPECT_TRUE(drawing.fStroked.empty());  // its outline is drawn only where it shows
  // The view animates its spinner from the application's timer.
  EXPECT_TRUE(bound.view.RegisteredForSpinTimer());
  EXPECT_EQ(app.SpinClients(), 1u);
  bound.view.TakeDirtyRect();
  bound.view.SpinTimerFire();
  const Vector2 spinner = ThreadRenderedObjectDecoratorsMac::ImageSize();
  EXPECT_EQ(bound.view.TakeDirtyRect(), (ViewRect{150, 150, spinner.x + 100, spinner.y}));
  EXPECT_EQ(bound.view.SpinState(), 1u);

  // A pass that does not go to the screen keeps the decorations it does not draw.
  churn->CancelRendering();
  ThreadRenderedObjectManager::Instance()->UnregisterObject(item);
  item->SetCurrentChurn(std::make_shared<FixtureChurn>(churn));
  drawing.Clear();
  bound.Draw(s, false, ViewRect{0, 0, 200, 200});
  EXPECT_EQ(bound.view.Cpp2().decorators.size(), 1u);
  EXPECT_TRUE(drawing.fStroked.empty());
  // The next screen pass drops the decorations of an item that finished.
  bound.Draw(s, true, ViewRect{0, 0, 200, 200});
  EXPECT_TRUE(bound.view.Cpp2().decorators.empty());
  // With nothing left to animate the next tick leaves the timer; an object that shows
  // no decorations invalidates nothing of its own.
  bound.view.SpinTimerFire();
  EXPECT_FALSE(bound.view.RegisteredForSpinTimer());
  EXPECT_EQ(app.SpinClients(), 0u);
  bound.view.TakeDirtyRect();
  bound.view.PlatformSpecificInvalidateObject(item);
  EXPECT_FALSE(bound.view.NeedsDisplay());
  item->SetCurrentChurn(nullptr);
}

TEST_F(DocumentWindowDrawing, HighlightsMembersAndFramesTopLevelSelections) {
  BoundView bound(Vector2(100, 100));
  auto group = MakeObject<VrmPageItemGroup>(bound.model, "Group");
  auto left = AddItem(bound.model, group, Rect2(10, 10, 30, 30));
  auto right = AddItem(bound.model, group, Rect2(50, 10, 70, 30));
  InTransaction(bound.model, [&] { group->MoveObjectInto(bound.Group(), ModelObject::kAppend); });
  VrmDocumentView& view = *bound.view.Cpp2().documentView;
  const auto bluePixels = [](const Surface& s) {
    int n = 0;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 100; ++x) n += s.At(x, y) == kBlue;
    return n;
  };

  // A selected group: each member filled, the gap between them not; one blue frame.
  view.Select(group);
  Surface screen(100, 100);
  bound.Draw(screen, true);
  EXPECT_NE(screen.At(20, 20), kWhite);
  EXPECT_NE(screen.At(60, 20), kWhite);
  EXPECT_EQ(screen.At(40, 20), kWhite);
  EXPECT_EQ(screen.At(40, 60), kWhite);
  EXPECT_GT(bluePixels(screen), 100);
  EXPECT_EQ(left->fDraws, 1);

  // Not a screen pass: neither fill nor frame.
  Surface printed(100, 100);
  bound.Draw(printed, false);
  EXPECT_EQ(printed.At(20, 20), kWhite);
  EXPECT_EQ(bluePixels(printed), 0);

  // A member selected inside an unselected group: its fill, no frame.
  view.DeselectAll();
  view.Select(right);
  Surface member(100, 100);
  bound.Draw(member, true);
  EXPECT_EQ(member.At(20, 20), kWhite);
  EXPECT_NE(member.At(60, 20), kWhite);
  EXPECT_EQ(bluePixels(member), 0);

  // Hiding the highlight needs something selected; showing it again undoes it.
  bound.view.InvalidateSelectedObjects(true);
  EXPECT_TRUE(bound.view.ForceUnhighlighted());
  Surface hidden(100, 100);
  bound.Draw(hidden, true);
  EXPECT_EQ(hidden.At(60, 20), kWhite);
  bound.view.InvalidateSelectedObjects(false);
  EXPECT_FALSE(bound.view.ForceUnhighlighted());
  view.DeselectAll();
  bound.view.InvalidateSelectedObjects(true);
  EXPECT_FALSE(bound.view.ForceUnhighlighted());
}

TEST_F(DocumentWindowDrawing, AnItemThatFailsToDrawIsPostedAndTheNextDrawn) {
  BoundView bound(Vector2(80, 80));
  auto failing = AddItem(bound.model, bound.Group(), Rect2(10, 10, 30, 30));
  failing->fThrows = true;
  auto next = AddItem(bound.model, bound.Group(), Rect2(40, 10, 60, 30));
  Surface s(100, 100);
  bound.Draw(s, true);
  EXPECT_EQ(next->fDraws, 1);
  const auto posted = TakePosted();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_NE(posted[0].find("cannot draw"), std::string::npos);
  // The page is white and the area beside it under-page grey.
  EXPECT_EQ(s.At(5, 5), kWhite);
  EXPECT_EQ(s.At(90, 90), 0x999999u);
}

TEST(DocumentWindowClipView, CentresSmallDocumentsAndClampsLargeOnes) {
  const struct {
    Vector2 clip, document;
    int inset;
    Vector2 proposed, expected;
  } cases[] = {
      {{800, 600}, {500, 1000}, 22, {0, -100}, {-150, -22}},
      {{800, 600}, {500, 1000}, 22, {300, 200}, {-150, 200}},
      {{800, 600}, {500, 1000}, 22, {-500, 900}, {-150, 400}},
      {{800, 600}, {501, 1000}, 22, {0, 0}, {-150, 0}},  // -149.5 rounds away from zero
      {{800, 600}, {800, 1000}, 22, {-50, 0}, {-22, 0}},  // as wide as the clip: clamped, not centred
      {{800, 600}, {800, 1000}, 22, {10, 0}, {0, 0}},
      {{800, 600}, {900, 1000}, 0, {-10, -10}, {0, 0}},  // no rulers: the edge stops at the clip's edge
  };
  for (const auto& c : cases) {
    const ViewRect r = ConstrainBoundsRect(ViewRect{c.proposed.x, c.proposed.y, c.clip.x, c.clip.y}, c.clip,
                                           c.document, c.inset);
    EXPECT_EQ(Vector2(r.x, r.y), c.expected) << c.document.x << " " << c.proposed.x << "," << c.proposed.y;
    // The proposed far corner stays.
    EXPECT_EQ(r.x + r.width, c.proposed.x + c.clip.x);
  }

  // Growing the clip past the document re-centres at once; nothing to change, no scroll.
  HeadlessView document;
  document.SetFrame(ViewRect{0, 0, 500, 1000});
  CenteringClipView clip;
  clip.SetDocumentView(&document);
  clip.SetRulerInset(22);
  clip.SetFrame(ViewRect{0, 0, 400, 600});
  EXPECT_EQ(clip.Scrolls(), 0u);
  clip.SetFrame(ViewRect{0, 0, 800, 600});
  EXPECT_EQ(clip.Bounds().x, -150);
  const unsigned scrolls = clip.Scrolls();
  clip.AdjustIfNecessary();
  EXPECT_EQ(clip.Scrolls(), scrolls);
  EXPECT_EQ(clip.DocumentVisibleRect(), (ViewRect{0, 0, 500, 600}));
}

TEST(DocumentWindowController, LaysOutRulersAndMovesTheirZeroPoint) {
  ModelShownDocument document(NewDocument(Vector2(500, 1000)), UTF8String("Atlas"));
  MyWindowController controller(&document, [](bool) { return std::make_shared<RecordingRulerView>(); });
  controller.WindowDidLoad(Vector2(815, 615));  // a clip view of 800 x 600 beside the scrollers
  MyDocumentView& view = *controller.DocumentView();
  RulerAwareScrollView& scroll = *controller.ScrollView();
  RulerOverlayView& overlay = *controller.Overlay();
  auto& h = dynamic_cast<RecordingRulerView&>(*controller.HRulerView());
  auto& v = dynamic_cast<RecordingRulerView&>(*controller.VRulerView());

  ASSERT_EQ(scroll.ContentView().Frame(), (ViewRect{0, 0, 800, 600}));
  const RulerLayout layout = ComputeRulerLayout(scroll.ContentView().Frame());
  EXPECT_EQ(layout.horizontal, (ViewRect{22, 0, 778, 22}));
  EXPECT_EQ(layout.vertical, (ViewRect{0, 22, 22, 578}));
  EXPECT_EQ(layout.corner, (ViewRect{0, 0, 22, 22}));
  EXPECT_EQ(scroll.HorizontalScroller(), (ViewRect{22, 600, 778, 15}));
  EXPECT_EQ(scroll.VerticalScroller(), (ViewRect{800, 22, 15, 578}));
  EXPECT_EQ(scroll.ContentView().RulerInset(), 22);
  EXPECT_EQ(scroll.ContentView().Bounds().x, -150);
  EXPECT_FALSE(overlay.IsHidden());

  // Only the corner box takes presses; a drag released at (122, 72) moves the zeros.
  EXPECT_TRUE(overlay.HitTest(Vector2(10, 10)));
  EXPECT_FALSE(overlay.HitTest(Vector2(30, 10)));
  overlay.MouseDown(1);
  overlay.MouseUp();  // a click without a drag changes nothing
  EXPECT_FALSE(h.HasBias());
  overlay.MouseDown(1);
  overlay.MouseDragged(Vector2(300, 300));
  overlay.MouseDragged(Vector2(122, 72));
  overlay.MouseUp();
  EXPECT_TRUE(h.HasBias());
  EXPECT_EQ(h.Bias(), 100);
  EXPECT_EQ(v.Bias(), 50);
  EXPECT_FALSE(overlay.HasCornerDragPoint());
  // Released outside the overlay: no change; a double click resets both.
  overlay.MouseDown(1);
  overlay.MouseDragged(Vector2(900, 10));
  overlay.MouseUp();
  EXPECT_EQ(h.Bias(), 100);
  overlay.MouseDown(2);
  EXPECT_FALSE(h.HasBias());
  EXPECT_FALSE(v.HasBias());

  // The title shows the zoom as a whole percentage.
  view.SetZoomFactor(0.05);
  EXPECT_EQ(controller.Title().Units(), "Atlas @ 5%");
  view.SetZoomFactor(40);
  EXPECT_EQ(controller.Title().Units(), "Atlas @ 4000%");
  view.SetZoomFactor(1);
  EXPECT_EQ(controller.WindowWillResize(Vector2(900, 700)), Vector2(900, 700));
  controller.WindowDidResize(Vector2(815, 615));

  // Rulers off: overlay hidden, no inset, full scrollers, no corner and no commit.
  view.SetHasRulers(false);
  controller.RepositionViews();
  EXPECT_TRUE(overlay.IsHidden());
  EXPECT_EQ(scroll.ContentView().RulerInset(), 0);
  EXPECT_EQ(scroll.HorizontalScroller(), (ViewRect{0, 600, 800, 15}));
  EXPECT_FALSE(overlay.HitTest(Vector2(10, 10)));
  controller.CommitCornerDragAt(Vector2(122, 72));
  EXPECT_FALSE(h.HasBias());
  scroll.TakeDirtyRect();
  controller.InvalidateRulerTickStrips();
  EXPECT_FALSE(scroll.NeedsDisplay());
}

}  // namespace

namespace {

namespace fs = std::filesystem;

class DocumentWindowPicture : public ScratchFolderUI {
 protected:
  DocumentWindowPicture() : ScratchFolderUI("windowpicture") {}
  UTF8String Path(const char* name) const { return UTF8String((fFolder / name).string()); }
};

int Channel(uint32_t p, int shift) { return int((p >> shift) & 255); }

TEST_F(DocumentWindowPicture, ShowsThePageAsTheViewDrawsItBesideTheRulers) {
  ScopedEmptyDefaultDatabases noDatabases;
  const UTF8String doc = Path("map.vrm3");
  ASSERT_EQ(DocumentCommands::NewMap(doc, UTF8String("sinusoidal"), &Platform::RunMainLoopFor), 0);
  const auto saved = fs::last_write_time(doc.Units());
  WindowPictureOptions options;
  options.width = 800, options.height = 600;
  options.zoom = 1;
  options.centre = Vector2(300, 200);  // near the top-left corner: the clip stops 22 before it
  options.rulers = true;
  ASSERT_EQ(WriteWindowPicture(doc, Path("window.png"), options, &Platform::RunMainLoopFor), 0) << TakePosted()[0];
  ASSERT_EQ(DocumentCommands::View(doc, Path("view.png"), 1, &Platform::RunMainLoopFor), 0);
  EXPECT_EQ(fs::last_write_time(doc.Units()), saved);

  Surface window(Path("window.png").c_str()), view(Path("view.png").c_str());
  ASSERT_EQ(window.Width(), 800);
  ASSERT_EQ(window.Height(), 600);
  ASSERT_GT(view.Width(), 800);
  // The page's top-left corner lies at (22, 22), right beside the rulers; the clip view
  // is 785 by 585 beside the scrollers.
  int worst = 0, nonWhite = 0;
  for (int y = 22; y < 585; ++y)
    for (int x = 22; x < 785; ++x) {
      const uint32_t a = view.At(x - 22, y - 22), b = window.At(x, y);
      nonWhite += a != kWhite;
      for (int shift : {0, 8, 16}) worst = std::max(worst, std::abs(Channel(a, shift) - Channel(b, shift)));
    }
  EXPECT_LE(worst, 1);
  EXPECT_GT(nonWhite, 1000);  // the map shows
  // Corner box, ruler strips with their inner edges, the scrollers.
  EXPECT_EQ(window.At(3, 3), kWhite);
  EXPECT_EQ(window.At(400, 5), kWhite);
  EXPECT_EQ(window.At(400, 21), 0u);
  EXPECT_EQ(window.At(5, 300), kWhite);
  EXPECT_TRUE(window.At(20, 300) == 0u || window.At(21, 300) == 0u);  // the baseline at x = 21, unsmoothed
  EXPECT_EQ(window.At(792, 5), kWhite);  // the horizontal ruler runs on over the scroller
  EXPECT_NE(window.At(792, 300), kWhite);

  // A page smaller than the clip is centred on the under-page background.
  options.zoom = 0.25;
  options.centre.reset();
  ASSERT_EQ(WriteWindowPicture(doc, Path("small.png"), options, &Platform::RunMainLoopFor), 0);
  Surface small(Path("small.png").c_str());
  const int w = int(std::ceil(view.Width() * 0.25)), h = int(std::ceil(view.Height() * 0.25));
  const int ox = -int(CenteredOrigin(785, w)), oy = -int(CenteredOrigin(585, h));
  EXPECT_EQ(small.At(ox + w - 2, oy + h - 2), kWhite);  // the last column may be partly page
  EXPECT_EQ(small.At(ox - 1, oy + 1), 0x999999u);
  EXPECT_EQ(small.At(ox + 1, oy - 1), 0x999999u);
  EXPECT_EQ(small.At(ox + w, oy + h - 1), 0x999999u);
  EXPECT_EQ(small.At(ox + w - 1, oy + h), 0x999999u);

  // Without rulers no strip covers the window's top-left corner.
  options.rulers = false;
  ASSERT_EQ(WriteWindowPicture(doc, Path("bare.png"), options, &Platform::RunMainLoopFor), 0);
  Surface bare(Path("bare.png").c_str());
  EXPECT_EQ(bare.At(3, 3), 0x999999u);

  // Failures leave the picture alone.
  EXPECT_EQ(WriteWindowPicture(Path("missing.vrm3"), Path("missing.png"), options, &Platform::RunMainLoopFor), 1);
  options.zoom = 0.3;
  options.rulers = true;
  EXPECT_EQ(WriteWindowPicture(doc, Path("bare.png"), options, &Platform::RunMainLoopFor), 1);
  EXPECT_EQ(TakePosted().size(), 2u);
  EXPECT_FALSE(fs::exists(fFolder / "missing.png"));
}

}  // namespace
