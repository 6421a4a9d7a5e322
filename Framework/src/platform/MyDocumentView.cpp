/*
 * Lays out and paints a document page in a scrolled, zoomable view, and animates progress marks on
 * objects that render in the background. SetDocument builds the model-side view and controller,
 * and SetupCoordinateSystem turns page size, zoom and screen resolution into the frame, matrices
 * and ruler scale; zoom and resolution changes run it again. DrawRect paints the items and
 * rebuilds the set of decorators, which in turn decides whether the spin timer is needed. The
 * timer merely invalidates the decorated areas, and the next DrawRect shows the new spin state.
 * Rulers are compared with the scroll origin and zoom after each draw and refreshed when they lag
 * behind.
 */
#include "MyDocumentView.h"

#include <cmath>

#include "AppController.h"
#include "CairoGraphicsPort.h"
#include "CenteringClipView.h"
#include "DocumentController.h"
#include "DrawContext.h"
#include "FrameworkUtils.h"
#include "MyWindowController.h"
#include "NotificationManager.h"
#include "PageItemDrawOrder.h"
#include "PanelLinks.h"
#include "PostedFailures.h"
#include "ThreadRenderedObjectDecoratorsMac.h"
#include "VrmDocument.h"
#include "VrmDocumentView.h"
#include "VrmPageItem.h"

namespace Platform {

// p is used as device pixels per point and s as view units per point. An extent is rounded up to
// whole device pixels, then converted to view units: with p 2, s 1, zoom 1.5 and 100.5 points, n
// is 301.5, becomes 302 and gives 151. A whole n is kept as it is. The matrix keeps the unrounded
// scale, here 1.5. p, s and zoom must not be zero, as they are divided by, and n must fit an
// int32_t.
DocumentViewLayout ComputeDocumentViewLayout(const Vector2& pageSize, double zoom, double p, double s) {
  const auto extent = [&](double points) {
    double n = p * zoom * points;
    if (n != std::trunc(n)) n = double(int32_t(n)) + 1;
    return n * s / p;
  };
  const double scale = s * zoom;
  return DocumentViewLayout{extent(pageSize.x), extent(pageSize.y), 1 / scale,
                            GraphicsMatrix(scale, 0, 0, scale, 0, 0)};
}

// Forwards the application's spin timer to the view that owns it.
class MyDocumentView::SpinClient : public SpinTimerClient {
 public:
  explicit SpinClient(MyDocumentView* view) : fView(view) {}
  void SpinTimerFire() override { fView->SpinTimerFire(); }

 private:
  // Not owned. The view unregisters the client in its destructor, so the timer does not call into
  // a dead view.
  MyDocumentView* fView;
};

MyDocumentView::MyDocumentView() : fSpinClient(std::make_shared<SpinClient>(this)) {
  ErrorMessages::Pending::PostFailuresOf([this] {
    NotificationManager::Global().Register("redrawAllRulers", this, [this] { UpdateRulers(); });
    NotificationManager::Global().Register("screenResolutionChanged", this, [this] { ScreenResolutionChanged(); });
  });
}

// Notifications and the timer are cut off first, because their callbacks use the members released
// below. The base record goes last; its view pointer is a second share of the document view.
MyDocumentView::~MyDocumentView() {
  NavigatorForgetView(this);
  NotificationManager::Global().Unregister(this);
  UnregisterForSpinTimer();
  fHRuler.reset();
  fVRuler.reset();
  fCpp2.decorators.clear();
  fCpp2.documentController.reset();
  fCpp2.documentView.reset();
  ReleaseRecord();
}

// Each step builds on the one before, so a failure returns and leaves the later members as they
// were. The document is kept as a bare pointer and must outlive its use here. An empty document
// gives an empty model, root and group.
void MyDocumentView::SetDocument(IShownDocument* document) {
  fDocument = document;
  CocoaViewBaseCPP& cpp = Cpp();
  if (!ErrorMessages::Pending::PostFailuresOf([&] { cpp.model = document ? document->GetModel() : nullptr; })) return;
  if (!ErrorMessages::Pending::PostFailuresOf([&] {
        // Both shares of the old view are dropped, so this view no longer holds it when its
        // successor is made.
        fCpp2.documentView.reset();
        cpp.view.reset();
        auto view = std::make_shared<VrmDocumentView>(cpp.model, this, fZoomFactor);
        cpp.view = view;
        fCpp2.documentView = view;
      }))
    return;
  if (!ErrorMessages::Pending::PostFailuresOf([&] {
        cpp.documentRoot = cpp.model ? QueryInterface<IVrmDocument>(cpp.model->GetRootObject()) : nullptr;
      }))
    return;
  if (!ErrorMessages::Pending::PostFailuresOf([&] {
        cpp.enclosingGroup = cpp.model ? VrmDocumentUtils::GetEnclosingGroupOf(cpp.model) : nullptr;
        cpp.enclosingGroupItem = QueryInterface<IVrmPageItem>(cpp.enclosingGroup);
      }))
    return;
  if (!ErrorMessages::Pending::PostFailuresOf([&] {
        fCpp2.documentController = std::make_shared<DocumentController>(cpp.model);
        // A plain copy of the pointer for quick access, valid while fCpp2.documentController holds
        // the object.
        fDocumentController = fCpp2.documentController.get();
      }))
    return;
  ErrorMessages::Pending::PostFailuresOf([&] {
    // The preferences are read before the layout, because UpdateRulers, at its end, uses
    // fHasRulers for the inset.
    fHasRulers = fCpp2.documentView->GetHasRulersPref();
    fDrawingPageBoundaries = fCpp2.documentView->GetDrawingPageBoundariesPref();
    SetupCoordinateSystem();
  });
}

// Without a document root the page is 0 by 0 and the view shrinks to nothing. Bounds equal the
// frame, so drawing units are frame units. The rulers come last, since they need the new
// fRulerPerPixel.
void MyDocumentView::SetupCoordinateSystem() {
  const CocoaViewBaseCPP& cpp = Cpp();
  const Vector2 page = cpp.documentRoot ? cpp.documentRoot->GetSize() : Vector2(0, 0);
  const DocumentViewLayout layout =
      ComputeDocumentViewLayout(page, fZoomFactor, FrameworkUtils::GetWorkingScreenPixelsPerPoint(),
                                FrameworkUtils::GetWorkingScreenScaledPixelsPerPoint());
  fRulerPerPixel = layout.rulerPerPixel;
  const ViewRect rect{0, 0, layout.width, layout.height};
  SetFrame(rect);
  SetBounds(rect);
  if (cpp.view) cpp.view->SetCoordinateMatrices(layout.documentToView, !layout.documentToView);
  SetNeedsDisplay(true);
  UpdateRulers();
}

void MyDocumentView::SetFrame(const ViewRect& frame) {
  CocoaViewBase::SetFrame(frame);
  // The clip view has to hear of each new size, for instance after a zoom, to place the page
  // again.
  if (fClipView) fClipView->ViewFrameChanged();
}

void MyDocumentView::SetZoomFactor(double zoom) {
  fZoomFactor = zoom;
  SetupCoordinateSystem();
  if (fController) fController->SynchronizeWindowTitleWithDocumentName();
}

ViewRect MyDocumentView::VisibleRect() const {
  return fClipView ? fClipView->DocumentVisibleRect() : Bounds();
}

void MyDocumentView::SetRulerViews(std::shared_ptr<IRulerView> horizontal, std::shared_ptr<IRulerView> vertical) {
  fHRuler = std::move(horizontal);
  fVRuler = std::move(vertical);
}

// The rulers cover a strip of kRulerThickness, so their zero is the document point just inside it:
// with the visible origin at (100, 50), the view point (100 + thickness, 50 + thickness). The
// origin and zoom are saved for LazyUpdateRulersOnDraw.
void MyDocumentView::UpdateRulers() {
  const ViewRect visible = fClipView ? fClipView->Bounds() : Bounds();
  const double inset = fHasRulers ? kRulerThickness : 0;
  const Vector2 zero = PointToDocument(Vector2(visible.x + inset, visible.y + inset));
  if (fHRuler) fHRuler->SetScale(fRulerPerPixel, zero.x);
  if (fVRuler) fVRuler->SetScale(fRulerPerPixel, zero.y);
  fLastDrawRulerOrigin = Vector2(visible.x, visible.y);
  fLastDrawRulerZoom = fZoomFactor;
  if (fController) fController->UpdateRulerOverlay();
}

// Exact comparison works because the saved values are plain copies. Both methods must take the
// same rectangle, or the rulers would be updated at each draw.
void MyDocumentView::LazyUpdateRulersOnDraw() {
  const ViewRect visible = fClipView ? fClipView->Bounds() : Bounds();
  if (fLastDrawRulerZoom != fZoomFactor || fLastDrawRulerOrigin.x != visible.x ||
      fLastDrawRulerOrigin.y != visible.y)
    UpdateRulers();
}

void MyDocumentView::DrawRect(cairo_t* cr, const ViewRect& R, bool toScreen) {
  // N gathers the decorators wanted by this pass and replaces the stored set at the end, so
  // objects that have finished rendering drop out. complete stays false when drawing fails, and
  // then the old set is kept.
  MyDocumentViewCPP::Decorators N;
  bool complete = false;
  cairo_save(cr);
  ErrorMessages::Pending::PostFailuresOf([&] {
    const CocoaViewBaseCPP& cpp = Cpp();
    const Vector2 size = cpp.documentRoot ? cpp.documentRoot->GetSize() : Vector2(0, 0);
    const ViewRect P = cpp.documentRoot ? RectToView(cpp.documentRoot->GetRect()) : ViewRect();

    // Grey goes over the whole dirty area, then white over the part inside the page. Without a
    // root P is empty and the grey remains.
    cairo_set_source_rgb(cr, kUnderPageGrey, kUnderPageGrey, kUnderPageGrey);
    cairo_rectangle(cr, R.x, R.y, R.width, R.height);
    cairo_fill(cr);
    const ViewRect page = Intersection(R, P);
    if (!page.IsEmpty()) {
      cairo_save(cr);
      cairo_rectangle(cr, page.x, page.y, page.width, page.height);
      cairo_clip(cr);
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_rectangle(cr, page.x, page.y, page.width, page.height);
      cairo_fill(cr);
      cairo_restore(cr);
    }
    if (!cpp.view) {
      complete = true;
      return;
    }

    const Rect2 documentSpace(0, 0, size.x, size.y);
    const ViewRect bounds = Bounds();
    const Rect2 viewSpace = bounds.ToRect2();
    DrawContextBuilder builder;
    builder.WithDocumentSpace(documentSpace)
        .WithViewSpace(viewSpace)
        .WithViewRectNeedingDrawnDocumentSpace(RectToDocument(R))
        .WithViewRectNeedingDrawnViewSpace(R.ToRect2())
        .WithDocumentToViewMatrix(GraphicsMatrix(documentSpace, viewSpace));
    // On screen the context also gets the visible area, joined with R so that it contains the
    // dirty area even where that reaches beyond the visible part.
    if (toScreen) {
      const ViewRect V = Union(R, VisibleRect());
      builder.WithViewVisibleViewSpace(V.ToRect2()).WithViewVisibleDocumentSpace(RectToDocument(V));
    }
    const DrawContext context = builder.Build();

    if (toScreen && fDrawingPageBoundaries) DrawPageBoundaries(cr, size, context);

    CairoGraphicsPort port(cr, true);
    // Makes the port current for drawing code that is not handed one. Declared after port, so it
    // ends before the port is destroyed.
    CoreUI::CurrentGraphicsPortScope current(&port, cr);
    PageItemDrawOrder order(cpp.model);
    while (const std::shared_ptr<ModelObject> object = order.NextObject()) {
      const auto item = QueryInterface<IVrmPageItem>(object);
      if (!item) continue;
      const ViewRect Q = QuantizeRect(RectToView(item->GetDrawRect()));
      const ViewRect visible = Intersection(Q, R);
      std::shared_ptr<ThreadRenderedObjectDecoratorsMac> decorators;
      bool failed = false;
      // Done before the visibility test: an object outside R still has to enter N, or a partial
      // redraw would drop its decorators and stop its animation.
      const auto rendered = QueryInterface<IThreadRenderedObject>(object);
      if (toScreen && rendered)
        ErrorMessages::Pending::PostFailuresOf([&] {
          bool decorate;
          // A registered object gets decorators that spin. One no longer registered gets them if
          // it was cancelled or failed, with the spin state held at 0; one that finished gets
          // none.
          if (ThreadRenderedObjectManager::Instance()->IsObjectRegistered(rendered)) {
            decorate = true;
            failed = false;
          } else {
            failed = rendered->CancelledOrErrored();
            decorate = failed;
          }
          if (!decorate) return;
          // Decorators from the last pass are reused, so what they hold carries over between
          // draws.
          const auto found = fCpp2.decorators.find(rendered);
          decorators = found != fCpp2.decorators.end() ? found->second
                                                       : std::make_shared<ThreadRenderedObjectDecoratorsMac>(rendered);
          N[rendered] = decorators;
          decorators->UpdateProgressInfo(failed);
        });
      if (!visible.IsEmpty()) {
        // Each item draws within its own save and failure scope, so one that throws is posted and
        // the rest still appear with a clean cairo state.
        cairo_save(cr);
        ErrorMessages::Pending::PostFailuresOf([&] {
          if (decorators) decorators->DrawObjectOutline(Q.ToRect2());
          std::shared_ptr<void> cache = cpp.view->GetObjectDrawCache(object);
          // The extra share keeps the old cache alive during Draw. Otherwise a new cache could
          // land at the freed address, compare equal and never be stored.
          const std::shared_ptr<void> before = cache;
          item->Draw(context, cache);
          if (cache != before) cpp.view->SetObjectDrawCache(object, cache);
        });
        cairo_restore(cr);
      }
      if (decorators) decorators->DrawSpinRectAndEstimationText(Q.ToRect2(), failed ? 0 : fSpinState);
      if (toScreen && !fForceUnhighlighted && cpp.view->IsObjectOrAnyAncestorSelected(object)) {
        // Cut to R because the tint is translucent: pixels outside R were not repainted, and a
        // second layer there would deepen it.
        const ViewRect S = Intersection(QuantizeRect(RectToView(item->GetSelectionRect())), R);
        if (!S.IsEmpty()) {
          item->DrawExtrasWhenSelected(context);
          cairo_set_source_rgba(cr, 1.0, 180.0 / 255, 225.0 / 255, 0.15);
          cairo_rectangle(cr, S.x, S.y, S.width, S.height);
          cairo_fill(cr);
        }
      }
    }

    if (toScreen && cpp.enclosingGroup) {
      cairo_save(cr);
      cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
      cairo_set_source_rgb(cr, 0, 0, 1);
      cairo_set_line_width(cr, 1);
      // A separate pass after the items, so the blue outlines of directly selected children lie on
      // top.
      for (uint32_t i = 0; i < cpp.enclosingGroup->Children(); ++i) {
        const std::shared_ptr<ModelObject> child = cpp.enclosingGroup->GetChild(i);
        const auto item = QueryInterface<IVrmPageItem>(child);
        if (!item || !cpp.view->IsSelected(child)) continue;
        const ViewRect S = QuantizeRect(RectToView(item->GetSelectionRect()));
        // R decides whether to draw, but the full S is stroked; stroking the cut rectangle would
        // add false edges along the border of R.
        if (Intersection(S, R).IsEmpty()) continue;
        cairo_rectangle(cr, S.x, S.y, S.width, S.height);
        cairo_stroke(cr);
      }
      cairo_restore(cr);
    }
    // The tool draws last, so its rubber band lies over the page and the selection.
    if (toScreen && fToolDrawRect) fToolDrawRect(cr, R);
    complete = true;
  });
  if (complete && toScreen) {
    // Registers when the set goes from empty to not empty. With {A} stored and {A, B} wanted the
    // timer already runs, and fSpinState is kept so the animation does not jump.
    if (!N.empty() && fCpp2.decorators.empty()) {
      if (AppController* app = AppController::TheController()) {
        app->RegisterForSpinTimer(fSpinClient);
        fRegisteredForSpinTimer = true;
      }
      fSpinState = 0;
    }
    fCpp2.decorators.swap(N);
  }
  cairo_restore(cr);
  ErrorMessages::Pending::PostFailuresOf([this] { LazyUpdateRulersOnDraw(); });
}

// Works on a copy, so a change to the stored set during invalidation cannot break the loop. An
// empty set, left by a finished DrawRect, stops the timer here.
void MyDocumentView::SpinTimerFire() {
  ++fSpinState;
  ErrorMessages::Pending::PostFailuresOf([this] {
    const MyDocumentViewCPP::Decorators decorators = fCpp2.decorators;
    for (const auto& [object, decorator] : decorators) InvalidateThreadRenderedObjectDecorators(object, decorator);
  });
  if (fCpp2.decorators.empty()) UnregisterForSpinTimer();
}

// The flag makes a second call harmless; both the timer and the destructor come here.
void MyDocumentView::UnregisterForSpinTimer() {
  if (!fRegisteredForSpinTimer) return;
  if (AppController* app = AppController::TheController()) app->UnregisterForSpinTimer(fSpinClient);
  fRegisteredForSpinTimer = false;
}

void MyDocumentView::InvalidateThreadRenderedObjectDecorators(
    const std::shared_ptr<IThreadRenderedObject>& object,
    const std::shared_ptr<ThreadRenderedObjectDecoratorsMac>& decorators) {
  ErrorMessages::Pending::PostFailuresOf([&] {
    const auto item = std::dynamic_pointer_cast<IVrmPageItem>(object);
    if (!item || !decorators) return;
    // Must be computed as Q is in DrawRect, or the invalidated area would miss the spinner as
    // drawn.
    const ViewRect r = QuantizeRect(RectToView(item->GetDrawRect()));
    decorators->InvalidateSpinRectAndEstimationText(this, r.ToRect2());
  });
}

// Acts on objects decorated in the last completed screen draw; others are ignored.
void MyDocumentView::PlatformSpecificInvalidateObject(const std::shared_ptr<ModelObject>& object) {
  const auto rendered = QueryInterface<IThreadRenderedObject>(object);
  if (!rendered) return;
  const auto found = fCpp2.decorators.find(rendered);
  if (found != fCpp2.decorators.end()) InvalidateThreadRenderedObjectDecorators(found->first, found->second);
}

// Hiding with two objects selected invalidates both and sets the flag; the later call with false
// invalidates them again and clears it, so the highlights return. With nothing selected the flag
// stays false, and that later call returns early.
void MyDocumentView::InvalidateSelectedObjects(bool hide) {
  const CocoaViewBaseCPP& cpp = Cpp();
  if (!cpp.documentRoot || !cpp.view) return;
  if (!fForceUnhighlighted && !hide) return;
  bool any = false;
  PageItemDrawOrder order(cpp.model);
  while (const std::shared_ptr<ModelObject> object = order.NextObject())
    if (cpp.view->IsObjectOrAnyAncestorSelected(object)) {
      cpp.view->InvalidateObject(object);
      any = true;
    }
  fForceUnhighlighted = hide && any;
}

// The pixel ratios feed the layout, so it is recomputed although the zoom is unchanged.
void MyDocumentView::ScreenResolutionChanged() {
  SetupCoordinateSystem();
  if (fController) fController->SynchronizeWindowTitleWithDocumentName();
}

}  // namespace Platform
