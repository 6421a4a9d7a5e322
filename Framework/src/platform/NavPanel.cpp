/*
 * Draws a small copy of the master view's page and turns presses, buttons and slider moves into
 * scroll and zoom calls on that master. SetMasterView copies the master's model record and builds
 * a separate NavView on it; SetupCoordinateSystem then fits the page into the frame and gives that
 * NavView the matrices which drawing and panning rely on. Scroll and zoom belong to the master:
 * the view holds copies, read back by UpdateMasterPosition and UpdateZoomStuff. The two functions
 * at the end drive a temporary view without a window.
 */
#include "NavPanel.h"

#include <cmath>

#include "CairoGraphicsPort.h"
#include "UIDrawing.h"
#include "DrawContext.h"
#include "Formatting.h"
#include "MyDocumentView.h"
#include "PageItemDrawOrder.h"
#include "PostedFailures.h"
#include "VrmDocument.h"
#include "VrmPageItem.h"
#include "VrmViewBase.h"

namespace Platform {

namespace {

constexpr unsigned kMaxNavigatorPasses = 50;

NavPanelController* gNavController = nullptr;

// NaN stands for no visible area, since a zero rectangle could be taken for a real one at the
// origin.
Rect2 NaNRect() {
  const double nan = std::nan("");
  return Rect2(nan, nan, nan, nan);
}

}  // namespace

ViewRect NavPageRectInView(const Vector2& page, double W, double H) {
  const double w = page.x, h = page.y;
  // The tests are written as !(x > 0) so that NaN fails them too. Infinite page sizes are turned
  // away because the ratio below would become zero, infinite or NaN.
  if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h) || !(W > 0) || !(H > 0)) return ViewRect();
  const double a = w / h;
  ViewRect r;
  // A page relatively wider than the view takes its scale from the width. In a 200 x 200 view an
  // 800 x 600 page gets x 2, width 196, height 147 and y 26.
  if (a >= W / H) {
    r.x = 2;
    r.width = std::floor(W - 4);
    r.height = r.width / a;
    r.y = std::floor((H - r.height) * 0.5);
  } else {
    r.y = 2;
    r.height = std::floor(H - 4);
    r.width = a * r.height;
    r.x = std::floor((W - r.width) * 0.5);
  }
  return r.IsEmpty() ? ViewRect() : r;
}

float NavSliderValueForZoom(double z) {
  // Each side has its own base so that the ends meet the slider's limits: 40 gives 1, 1 gives 0
  // and 0.05 gives -1.
  return float(z >= 1 ? std::log10(z) / std::log10(40.0) : std::log10(z) / std::log10(20.0));
}

double NavZoomForSliderValue(double v) { return v >= 0 ? std::pow(40.0, v) : std::pow(0.05, -v); }

UTF8String NavZoomText(double zoom) { return Formatting::StringPrintf("%.0f%%", zoom * 100); }

// ---------------------------------------------------------------------------
// The view

NavPanelView::NavPanelView(const PanelWindow* window) : fWindow(window), fMasterRect(NaNRect()) {}

NavPanelView::~NavPanelView() { ReleaseRecord(); }

bool NavPanelView::WindowVisible() const { return !fWindow || fWindow->IsVisible(); }

void NavPanelView::SetFrame(const ViewRect& frame) {
  // The page rectangle and the matrices depend on the frame's size, so they are worked out again
  // after every change of frame.
  CocoaViewBase::SetFrame(frame);
  SetupCoordinateSystem();
}

// A null master and a failed takeover end in the same branch below, so the view never keeps a
// half-copied record. Callers can compare MasterView() with what they passed to learn whether it
// worked.
void NavPanelView::SetMasterView(MyDocumentView* master) {
  fMaster = master;
  const bool taken = master && ErrorMessages::Pending::PostFailuresOf([&] {
                       CocoaViewBaseCPP& cpp = Cpp();
                       const CocoaViewBaseCPP& from = master->Cpp();
                       cpp.model = from.model;
                       cpp.documentRoot = from.documentRoot;
                       cpp.enclosingGroupItem = from.enclosingGroupItem;
                       cpp.enclosingGroup = from.enclosingGroup;
                       // The view is not copied from the master with the rest, because
                       // SetupCoordinateSystem sets the miniature's own matrices on it. Without a
                       // model it stays null, and drawing and panning test for that.
                       cpp.view.reset();
                       if (cpp.model) cpp.view = std::make_shared<NavView>(cpp.model, static_cast<IPlatformView*>(this));
                       fMasterRect = master->NavVisibleRect();
                       fDocument = master->Document();
                       UpdateZoomStuff();
                     });
  if (!taken) {
    ReleaseRecord();
    fDocument = nullptr;
    fMaster = nullptr;
    fMasterRect = NaNRect();
    UpdateZoomStuff();
  }
  SetupCoordinateSystem();
}

void NavPanelView::SetupCoordinateSystem() {
  const double W = Frame().width, H = Frame().height;
  SetBounds(ViewRect{0, 0, W, H});
  const CocoaViewBaseCPP& cpp = Cpp();
  fDocRectInView = ViewRect();
  if (cpp.documentRoot) {
    const Vector2 page = cpp.documentRoot->GetSize();
    fDocRectInView = NavPageRectInView(page, W, H);
    // An empty page rectangle gets no matrices, as a mapping onto no area has no way back to the
    // document.
    if (cpp.view && !fDocRectInView.IsEmpty()) {
      const GraphicsMatrix toView(Rect2(0, 0, page.x, page.y), fDocRectInView.ToRect2());
      cpp.view->SetCoordinateMatrices(toView, !toView);
    }
  }
  MakeRedraw();
  UpdateZoomStuff();
}

void NavPanelView::MakeRedraw() {
  if (WindowVisible()) SetNeedsDisplay(true);
}

void NavPanelView::MakeRedrawMasterRect() {
  if (!fMaster || !Cpp().view) return;
  const ViewRect r = RectToView(fMasterRect);
  // The outline is stroked 2 points wide and centred on its edge, so it reaches 1 point outside
  // the rectangle. Growing by 3 on each side covers that and leaves some slack.
  const ViewRect grown{r.x - 3, r.y - 3, r.width + 6, r.height + 6};
  if (WindowVisible()) HeadlessView::SetNeedsDisplayInRect(grown);
}

void NavPanelView::UpdateMasterPosition() {
  // The old outline is marked before the new position is read, and the new one after it. Without
  // the first call the previous red frame would stay on the picture.
  MakeRedrawMasterRect();
  if (fMaster) fMasterRect = fMaster->NavVisibleRect();
  MakeRedrawMasterRect();
  UpdateZoomStuff();
}

void NavPanelView::UpdateZoomStuff() {
  if (fMaster) {
    const double z = fMaster->ZoomFactor();
    fZoomText = NavZoomText(z);
    fSliderValue = NavSliderValueForZoom(z);
  } else {
    fZoomText = UTF8String();
    fSliderValue = 0;
  }
}

// Only the master is told here. The stored rectangle behind the red outline changes later, in
// UpdateMasterPosition.
void NavPanelView::PanTo(const Vector2& viewPoint) {
  if (!fMaster || !Cpp().view) return;
  ErrorMessages::Pending::PostFailuresOf([&] { fMaster->NavPan(PointToDocument(viewPoint)); });
}

void NavPanelView::ZoomInPress() {
  if (fMaster) ErrorMessages::Pending::PostFailuresOf([&] { fMaster->NavZoomIn(); });
  // Read back even when the call failed, so that text and slider show the zoom the master really
  // has.
  UpdateZoomStuff();
}

void NavPanelView::ZoomOutPress() {
  if (fMaster) ErrorMessages::Pending::PostFailuresOf([&] { fMaster->NavZoomOut(); });
  UpdateZoomStuff();
}

void NavPanelView::ZoomSliderMove(float value) {
  fSliderValue = value;
  if (fMaster) ErrorMessages::Pending::PostFailuresOf([&] { fMaster->NavZoom(NavZoomForSliderValue(value)); });
  // Replaces the value stored above by the one for the master's actual zoom. Without a master the
  // slider goes back to 0.
  UpdateZoomStuff();
}

void NavPanelView::DrawRect(cairo_t* cr, const ViewRect& R, bool toScreen) {
  cairo_save(cr);
  ErrorMessages::Pending::PostFailuresOf([&] {
    // Grey goes under everything first, so the early return below leaves an empty grey panel.
    cairo_set_source_rgb(cr, kUnderPageGrey, kUnderPageGrey, kUnderPageGrey);
    cairo_rectangle(cr, R.x, R.y, R.width, R.height);
    cairo_fill(cr);
    const CocoaViewBaseCPP& cpp = Cpp();
    if (!fMaster || !cpp.view || !cpp.documentRoot) return;
    const ViewRect page = Intersection(R, fDocRectInView);
    const Vector2 size = cpp.documentRoot->GetSize();

    cairo_save(cr);
    // The clip keeps the white paper and the page items from spilling onto the grey around the
    // page.
    cairo_rectangle(cr, page.x, page.y, page.width, page.height);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_rectangle(cr, R.x, R.y, R.width, R.height);
    cairo_fill(cr);

    const Rect2 documentSpace(0, 0, size.x, size.y);
    const Rect2 viewSpace = fDocRectInView.ToRect2();
    const Rect2 dirtyInDocument = RectToDocument(R);
    DrawContextBuilder builder;
    builder.WithDocumentSpace(documentSpace)
        .WithViewSpace(viewSpace)
        .WithViewRectNeedingDrawnDocumentSpace(dirtyInDocument)
        .WithViewRectNeedingDrawnViewSpace(R.ToRect2())
        .WithDocumentToViewMatrix(cpp.view->GetDocumentToViewMatrix());
    // Only a pass for the screen states a visible area; here it equals the dirty rectangle.
    if (toScreen) builder.WithViewVisibleViewSpace(R.ToRect2()).WithViewVisibleDocumentSpace(dirtyInDocument);
    const DrawContext context = builder.Build();
    if (toScreen && fMaster->DrawingPageBoundaries()) DrawPageBoundaries(cr, size, context);

    {
      CairoGraphicsPort port(cr, true);
      CoreUI::CurrentGraphicsPortScope current(&port, cr);
      PageItemDrawOrder order(cpp.model);
      while (const std::shared_ptr<ModelObject> object = order.NextObject()) {
        const auto item = QueryInterface<IVrmPageItem>(object);
        if (!item) continue;
        // Items that do not touch the dirty rectangle are passed over, which keeps small redraws
        // cheap.
        if (Intersection(QuantizeRect(RectToView(item->GetDrawRect())), R).IsEmpty()) continue;
        cairo_save(cr);
        // Each item has its own failure guard inside its own save and restore, so one that fails
        // does not stop the items after it.
        ErrorMessages::Pending::PostFailuresOf([&] {
          std::shared_ptr<void> cache = cpp.view->GetObjectDrawCache(object);
          const std::shared_ptr<void> before = cache;
          item->Draw(context, cache);
          // Draw may put another cache into the variable; only a changed pointer is stored for the
          // next pass.
          if (cache != before) cpp.view->SetObjectDrawCache(object, cache);
        });
        cairo_restore(cr);
      }
    }
    cairo_restore(cr);

    // The master's visible area.
    const ViewRect outline = RectToView(fMasterRect);
    cairo_save(cr);
    cairo_rectangle(cr, R.x, R.y, R.width, R.height);
    cairo_clip(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_set_line_width(cr, kOutlineWidth);
    cairo_rectangle(cr, outline.x, outline.y, outline.width, outline.height);
    cairo_stroke(cr);
    cairo_restore(cr);
  });
  cairo_restore(cr);
}

// ---------------------------------------------------------------------------
// The controller

NavPanelController::NavPanelController() { SetNavigator(this); }

NavPanelController::~NavPanelController() {
  // Another navigator may have been installed since, and that one must stay.
  if (&Navigator() == this) SetNavigator(nullptr);
  // The view holds a plain pointer to the window, which the base destructor deletes, so the view
  // has to go first.
  fView.reset();
}

NavPanelController& NavPanelController::TheController() {
  if (!gNavController) gNavController = new NavPanelController;
  return *gNavController;
}

void NavPanelController::WindowDidLoad() {
  // The base has already stored the window when it calls this, so Window() returns it and does not
  // load again.
  fView = std::make_unique<NavPanelView>(Window());
  fView->SetFrame(ViewRect{10, 50, kViewWidth, kViewHeight});
}

void NavPanelController::Show() {
  // The base call creates the window, and with it fView, on first use. Only then is there a view
  // to take the master.
  PanelControllerBase::Show();
  if (fView) fView->SetMasterView(fCurrentMaster);
}

void NavPanelController::SetMasterView(MyDocumentView* view) {
  // Remembered even before the window has loaded; Show passes it on later.
  fCurrentMaster = view;
  if (fView) fView->SetMasterView(view);
}

void NavPanelController::UpdateMasterPosition() {
  if (fView) fView->UpdateMasterPosition();
}

void NavPanelController::Invalidate() {
  if (fView) fView->SetNeedsDisplay(true);
}

void ResetNavPanel() {
  delete gNavController;
  gNavController = nullptr;
}

// ---------------------------------------------------------------------------

void UseNavigatorControls(MyDocumentView& master, const std::vector<NavigatorControl>& controls, unsigned width,
                          unsigned height, const std::function<void(double zoom, const Vector2& centre)>& after) {
  NavPanelView view;
  view.SetFrame(ViewRect{0, 0, double(width), double(height)});
  view.SetMasterView(&master);
  // SetMasterView clears the master when the takeover fails, which is what this detects.
  if (view.MasterView() != &master) throw Formatting::Exception("The navigator could not show the document");
  for (const NavigatorControl& control : controls) {
    switch (control.kind) {
      case NavigatorControl::kZoomIn:
        view.ZoomInPress();
        break;
      case NavigatorControl::kZoomOut:
        view.ZoomOutPress();
        break;
      case NavigatorControl::kSlider:
        view.ZoomSliderMove(float(control.value));
        break;
      case NavigatorControl::kDrag:
        // A drag scrolls twice, first to the pressed point and then to the end point, so the end
        // point decides the final position.
        view.MouseDown(control.from);
        view.MouseDragged(control.to);
        break;
    }
    // The controls refresh only the zoom values, so the outline is brought up to date here before
    // the callback runs.
    view.UpdateMasterPosition();
    if (after) after(master.ZoomFactor(), master.DocumentCenterPoint());
  }
}

std::shared_ptr<cairo_surface_t> DrawNavigatorPicture(MyDocumentView& master, unsigned width, unsigned height,
                                                      const std::function<void(double)>& runMainLoopFor) {
  NavPanelView view;
  view.SetFrame(ViewRect{0, 0, double(width), double(height)});
  view.SetMasterView(&master);
  if (view.MasterView() != &master) throw Formatting::Exception("The navigator could not show the document");
  return DrawSettledPicture(
      width, height, kMaxNavigatorPasses,
      [&](cairo_t* cr) {
        // The dirty area is emptied before drawing, so what items request while they draw counts
        // towards another pass.
        view.TakeDirtyRect();
        view.DrawRect(cr, view.Bounds(), true);
      },
      [&] {
        if (CoreUI::HasDrawingBackend()) CoreUI::GetDrawingBackend().WaitForCacheRebuilds();
        if (runMainLoopFor) runMainLoopFor(0);
        // The picture is settled once neither the finished cache rebuilds nor the main loop have
        // asked for a redraw.
        return !view.NeedsDisplay();
      });
}

}  // namespace Platform
