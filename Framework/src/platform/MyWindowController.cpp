/*
 * Builds a headless document window, keeps its scroll view, rulers and overlay laid out together,
 * and paints it with cairo, either for an open document or for a PNG picture. WindowDidLoad
 * creates the views and must come first; later size changes pass through RepositionViews, which
 * sets the ruler inset, tiles the scroll view and updates the rulers. DrawWindow paints the scroll
 * view and then the overlay, and both place their ruler pieces from the same clip frame: the
 * overlay draws the strips and the corner, the scroll view the ends above and beside the
 * scrollers. WriteWindowPicture loads a document, lays out a window of its own and redraws it
 * until it has settled before writing.
 */
#include "MyWindowController.h"

#include <algorithm>
#include <cmath>

#include "CairoGraphicsPort.h"
#include "UIDrawing.h"
#include "ErrorMessages.h"
#include "File.h"
#include "FileFailures.h"
#include "Formatting.h"
#include "FrameworkUtils.h"
#include "MapPageItemWait.h"
#include "Model.h"
#include "NavPanel.h"
#include "PanelLinks.h"
#include "Platform.h"
#include "PostedFailures.h"
#include "RulerViews.h"
#include "ThreadStuff.h"
#include "VrmDocument.h"
#include "VrmDocumentFile.h"
#include "VrmDocumentView.h"

namespace Platform {

namespace {

constexpr double T = kRulerThickness;

void Rectangle(cairo_t* cr, const ViewRect& r) { cairo_rectangle(cr, r.x, r.y, r.width, r.height); }

// The clip intersects the one in force and is undone only by cairo_restore, so callers put this
// between a save and a restore.
void Clip(cairo_t* cr, const ViewRect& r) {
  Rectangle(cr, r);
  cairo_clip(cr);
}

// A transient 1-pixel dashed line pair: black at phase 0, then white at phase 1.
void StrokeMarker(cairo_t* cr) {
  const double dashes[] = {1, 1};
  cairo_set_line_width(cr, 1);
  cairo_set_dash(cr, dashes, 2, 0);
  cairo_set_source_rgb(cr, 0, 0, 0);
  // The path has to survive the first stroke: the white dashes follow the same path, shifted by
  // one pixel, and fill the gaps between the black ones. Width, dash and colour stay changed
  // afterwards, so the caller saves the context.
  cairo_stroke_preserve(cr);
  cairo_set_dash(cr, dashes, 2, 1);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_stroke(cr);
}

}  // namespace

// The strips start T in from the clip frame's corner and leave the T by T corner box free. A clip
// frame 1009 wide at x 0 gives a horizontal strip from T to 1009.
RulerLayout ComputeRulerLayout(const ViewRect& c) {
  return RulerLayout{ViewRect{c.x + T, c.y, c.width - T, T}, ViewRect{c.x, c.y + T, T, c.height - T},
                     ViewRect{c.x, c.y, T, T}};
}

// ---------------------------------------------------------------------------
// Scroll view

RulerAwareScrollView::RulerAwareScrollView(const ViewRect& frame) {
  HeadlessView::SetFrame(frame);
  SetBounds(ViewRect{0, 0, frame.width, frame.height});
}

// The links run both ways: the clip view scrolls the document view, which in turn reads the clip
// view's bounds to centre and zoom. The document view is not owned here and has to outlive its use
// by this scroll view.
void RulerAwareScrollView::SetDocumentView(MyDocumentView* view) {
  fDocumentView = view;
  fClip.SetDocumentView(view);
  if (view) view->SetClipView(&fClip);
}

// A 1024 by 768 frame gives a 1009 by 753 clip view, with the vertical scroller at x 1009 and the
// horizontal one at y 753. A frame smaller than a scroller gives a clip size of 0 instead of a
// negative one.
void RulerAwareScrollView::Tile() {
  const double w = Frame().width, h = Frame().height;
  const double cw = std::max(0.0, w - kScrollerWidth), ch = std::max(0.0, h - kScrollerWidth);
  fClip.SetFrame(ViewRect{0, 0, cw, ch});
  fVerticalScroller = ViewRect{cw, 0, kScrollerWidth, ch};
  fHorizontalScroller = ViewRect{0, ch, cw, kScrollerWidth};
  if (fDocumentView && fDocumentView->HasRulers()) {
    // Start and length change by the same T, so the far ends stay at the corner between the
    // scrollers. The gaps this opens are where DrawRect paints the ruler ends.
    fHorizontalScroller.x += T, fHorizontalScroller.width -= T;
    fVerticalScroller.y += T, fVerticalScroller.height -= T;
  }
}

void RulerAwareScrollView::DrawScroller(cairo_t* cr, const ViewRect& f, bool horizontal) const {
  cairo_save(cr);
  cairo_set_source_rgb(cr, 0.93, 0.93, 0.93);
  Rectangle(cr, f);
  cairo_fill(cr);
  // The knob shows the visible part of the document along the scroller.
  const ViewRect& b = fClip.Bounds();
  const ViewRect document = fDocumentView ? fDocumentView->Frame() : ViewRect();
  const double extent = horizontal ? document.width : document.height;
  const double visible = horizontal ? b.width : b.height, origin = horizontal ? b.x : b.y;
  const double length = horizontal ? f.width : f.height;
  // A document that fits gets a bare track. The test also rules out an extent of zero before the
  // divisions below.
  if (extent > visible && length > 0) {
    // With an extent of 2000, 500 visible from origin 500 and a track of 400, start and knob are
    // both 100. A negative origin, as when the view is scrolled clear of the rulers, is clamped to
    // the track's start.
    const double start = std::clamp(origin / extent, 0.0, 1.0) * length;
    // The knob is at least 10 pixels long, which could carry it past the track near the end; the
    // min with length - start below cuts it off there.
    const double knob = std::max(10.0, visible / extent * length);
    cairo_set_source_rgb(cr, 0.6, 0.6, 0.6);
    if (horizontal)
      cairo_rectangle(cr, f.x + start, f.y + 3, std::min(knob, length - start), f.height - 6);
    else
      cairo_rectangle(cr, f.x + 3, f.y + start, f.width - 6, std::min(knob, length - start));
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

// The grey goes down first over the dirty part of the clip frame, so it remains visible wherever
// the document view paints nothing.
void RulerAwareScrollView::DrawRect(cairo_t* cr, const ViewRect& dirty) {
  const ViewRect c = fClip.Frame();
  cairo_save(cr);
  Clip(cr, Intersection(c, dirty));
  cairo_set_source_rgb(cr, MyDocumentView::kUnderPageGrey, MyDocumentView::kUnderPageGrey,
                       MyDocumentView::kUnderPageGrey);
  Rectangle(cr, c);
  cairo_fill(cr);
  if (fDocumentView) {
    const ViewRect& b = fClip.Bounds();
    // Moves the origin so that the document point at the clip view's bounds origin lands on its
    // frame origin: with c.x 0 and b.x 300, document x 300 is painted at 0. The dirty rectangle is
    // taken the opposite way, so x 40 becomes 340.
    cairo_translate(cr, c.x - b.x, c.y - b.y);
    const ViewRect visible = fClip.DocumentVisibleRect();
    const ViewRect dirtyInDocument{dirty.x - c.x + b.x, dirty.y - c.y + b.y, dirty.width, dirty.height};
    const ViewRect needed = Intersection(visible, dirtyInDocument);
    if (!needed.IsEmpty()) fDocumentView->DrawRect(cr, QuantizeRect(needed), true);
  }
  // The clip and the translation are for the document only; the scrollers are drawn in the scroll
  // view's own coordinates.
  cairo_restore(cr);
  DrawScroller(cr, fHorizontalScroller, true);
  DrawScroller(cr, fVerticalScroller, false);
  // The corner between the scrollers.
  cairo_set_source_rgb(cr, 0.93, 0.93, 0.93);
  cairo_rectangle(cr, c.x + c.width, c.y + c.height, kScrollerWidth, kScrollerWidth);
  cairo_fill(cr);

  if (!fDocumentView || !fDocumentView->HasRulers()) return;
  // In ruler coordinates this is where the overlay's strips end, since they start at T. The ruler
  // ends carry on from here, so the ticks run without a break from the strip to the piece over the
  // scroller.
  const Vector2 o(c.width - T, c.height - T);
  if (IRulerView* ruler = fDocumentView->HRulerView()) {
    const ViewRect& f = fVerticalScroller;
    cairo_save(cr);
    Clip(cr, ViewRect{f.x, f.y - T, f.width, T});
    // Ruler position o.x lands on the scroller's left edge f.x, and the clip limits the drawing to
    // the gap that Tile left above the vertical scroller.
    cairo_translate(cr, f.x - o.x, f.y - T);
    ruler->Draw(cr, ViewRect{o.x, 0, f.width, T});
    cairo_restore(cr);
  }
  if (IRulerView* ruler = fDocumentView->VRulerView()) {
    const ViewRect& f = fHorizontalScroller;
    cairo_save(cr);
    Clip(cr, ViewRect{f.x - T, f.y, T, f.height});
    // The same for the other axis: ruler position o.y lands on the top of the horizontal scroller,
    // in the gap to its left.
    cairo_translate(cr, f.x - T, f.y - o.y);
    ruler->Draw(cr, ViewRect{0, o.y, T, f.height});
    cairo_restore(cr);
  }
}

// ---------------------------------------------------------------------------
// Overlay

bool RulerOverlayView::HitTest(const Vector2& point) const {
  const Vector2 p(point.x - Frame().x, point.y - Frame().y);
  return fController && fController->IsPointInRulerCorner(p);
}

// The dirty rectangle is ignored and the rulers are drawn whole. The crosshair comes last so that
// it lies over them.
void RulerOverlayView::DrawRect(cairo_t* cr, const ViewRect&) {
  if (!fController) return;
  fController->DrawRulersInOverlay(cr);
  if (fHasCornerDragPoint) fController->DrawCornerDragCrosshairInOverlay(cr, fCornerDragPoint);
}

void RulerOverlayView::InvalidateCrosshair(const Vector2& p) {
  const ViewRect& b = Bounds();
  SetNeedsDisplayInRect(ViewRect{p.x - 1, b.y, 3, b.height});
  SetNeedsDisplayInRect(ViewRect{b.x, p.y - 1, b.width, 3});
}

void RulerOverlayView::MouseDown(unsigned clickCount) {
  if (clickCount >= 2) {
    if (fController) fController->ResetRulerCenteringBias();
    // Ending the drag here keeps the release that follows a double click from committing a new
    // zero point over the reset.
    fCornerDragging = false;
    if (fHasCornerDragPoint) {
      fHasCornerDragPoint = false;
      SetNeedsDisplay(true);
    }
    return;
  }
  fCornerDragging = true;
  // Without a drag point MouseUp commits nothing, so a plain click in the corner leaves the zero
  // points alone.
  fHasCornerDragPoint = false;
}

void RulerOverlayView::MouseDragged(const Vector2& point) {
  if (!fCornerDragging) return;
  // The old position must be marked before it is overwritten, or the previous crosshair would stay
  // on screen.
  if (fHasCornerDragPoint) InvalidateCrosshair(fCornerDragPoint);
  fCornerDragPoint = point;
  fHasCornerDragPoint = true;
  InvalidateCrosshair(point);
}

void RulerOverlayView::MouseUp() {
  // The commit needs the drag point, so it comes before the state is cleared. The state is cleared
  // whether or not the point was accepted.
  if (fCornerDragging && fHasCornerDragPoint && fController) fController->CommitCornerDragAt(fCornerDragPoint);
  fCornerDragging = false;
  if (fHasCornerDragPoint) {
    fHasCornerDragPoint = false;
    SetNeedsDisplay(true);
  }
}

// ---------------------------------------------------------------------------
// Controller

namespace {

// A tick ruler as the document view and the window controller use it.
class TickRulerView : public IRulerView {
 public:
  // The length of 100 is only a start value; SetFrame replaces it with the strip's real size
  // before the overlay draws.
  explicit TickRulerView(bool horizontal) {
    if (horizontal)
      fRuler = std::make_unique<HRulerView>(Rect2(0, 0, 100, T));
    else
      fRuler = std::make_unique<VRulerView>(Rect2(0, 0, T, 100));
  }
  void SetFrame(const ViewRect& frame) override {
    fFrame = frame;
    fRuler->SetFrame(frame.ToRect2());
  }
  void Draw(cairo_t* cr, const ViewRect& rect) override { fRuler->DrawRect(cr, rect.ToRect2()); }
  void SetCenteringBiasPixels(double pixels) override { fRuler->SetCenteringBiasPixels(pixels); }
  void RemoveCenteringBias() override { fRuler->RemoveCenteringBias(); }
  void SetScale(double unitsPerPixel, double originPoints) override {
    // Pixel 0 of the ruler is tied to originPoints, and unitsPerPixel gives the step from there.
    // Note that the two arguments change order.
    fRuler->SetPixelPosition(0, originPoints, unitsPerPixel);
  }
  // Callers pass NaN for no tick; the ruler has its own marker value for that.
  void SetTickPosition(double pixel) override { fRuler->SetTick(std::isnan(pixel) ? RulerView::kNoTick : pixel); }

 private:
  std::unique_ptr<RulerView> fRuler;
};

}  // namespace

// Only the factory is settled here, so WindowDidLoad can call it without a test. The views don't
// exist until WindowDidLoad has run.
MyWindowController::MyWindowController(IShownDocument* document, RulerFactory rulers)
    : fDocument(document), fRulerFactory(std::move(rulers)) {
  if (!fRulerFactory)
    fRulerFactory = [](bool horizontal) { return std::make_shared<TickRulerView>(horizontal); };
}

std::shared_ptr<DocumentWindowController> MyWindowController::MakeFor(MyDocument& document) {
  auto controller = std::make_shared<MyWindowController>(&document);
  controller->WindowDidLoad(Vector2(kDocumentWindowWidth, kDocumentWindowHeight));
  if (MyDocumentView* view = controller->DocumentView()) view->RestorePersistedWindowPosition();
  // The view position once the window's set-up has finished, on a later pass.
  const std::weak_ptr<MyWindowController> weak = controller;
  // The timer holds a weak pointer, so a window closed before it fires is not kept alive, and lock
  // then returns null and nothing is restored.
  AddTimer(0, false, [weak] {
    if (const auto live = weak.lock()) live->RestoreViewPositionDeferred();
  });
  return controller;
}

// The overlay points back to this controller and the scroll view to the document view, so each
// goes before what it points to. The document view is cut off from the controller first, so it
// can't call into one that is being torn down.
MyWindowController::~MyWindowController() {
  fOverlay.reset();
  if (fDocumentView) fDocumentView->SetWindowController(nullptr);
  fScrollView.reset();
  fDocumentView.reset();
}

void MyWindowController::WindowDidLoad(const Vector2& contentSize) {
  fContentSize = contentSize;
  fWindowFrame = ScreenRect{0, 0, contentSize.x, contentSize.y};
  fDocumentView = std::make_unique<MyDocumentView>();
  fScrollView = std::make_unique<RulerAwareScrollView>(ViewRect{0, 0, contentSize.x, contentSize.y});
  fScrollView->SetDocumentView(fDocumentView.get());
  fHRuler = fRulerFactory(true);
  fVRuler = fRulerFactory(false);
  fHRuler->SetFrame(ViewRect{0, 0, 100, T});
  fVRuler->SetFrame(ViewRect{0, 0, T, 100});
  // The rulers and the controller are connected before the document is set, so the view already
  // has both when it takes the document in.
  fDocumentView->SetRulerViews(fHRuler, fVRuler);
  fDocumentView->SetWindowController(this);
  fDocumentView->SetDocument(fDocument);
  RepositionViews();
  fDocumentView->UpdateRulers();
  fOverlay = std::make_unique<RulerOverlayView>();
  // RepositionViews above ran while there was no overlay, so its frame is copied here. From then
  // on RepositionViewsWithin moves both together.
  fOverlay->SetFrame(fScrollView->Frame());
  fOverlay->SetBounds(ViewRect{0, 0, fScrollView->Frame().width, fScrollView->Frame().height});
  fOverlay->SetController(this);
  // Hidden at first; UpdateRulerOverlay shows it if the document view has rulers.
  fOverlay->SetHidden(true);
  UpdateRulerOverlay();
  SynchronizeWindowTitleWithDocumentName();
}

// Zero also serves as the test for no rulers in the methods below.
double MyWindowController::Inset() const { return fDocumentView && fDocumentView->HasRulers() ? T : 0; }

ViewRect MyWindowController::ClipFrame() const { return fScrollView ? fScrollView->ContentView().Frame() : ViewRect(); }

void MyWindowController::RestoreViewPositionDeferred() {
  if (!fScrollView || !fDocumentView) return;
  CenteringClipView& clip = fScrollView->ContentView();
  clip.SetRulerInset(int(Inset()));
  fDocumentView->RestorePersistedViewPosition();
  fDocumentView->UpdateRulers();
  if (fDocumentView->HasRulers()) {
    const ViewRect& b = clip.Bounds();
    // Moving the bounds origin back by T shifts the content right and down by T, out from under
    // the ruler strips. It has to follow the restore, which sets the position being shifted.
    clip.ScrollToPoint(Vector2(b.x - T, b.y - T));
  }
  UpdateRulerOverlay();
}

// Changes only the outer frames, and the overlay's must stay equal to the scroll view's because
// its coordinates are used as the scroll view's. The clip view and scrollers don't follow until
// Tile runs.
void MyWindowController::RepositionViewsWithin(const Vector2& size) {
  if (!fScrollView) return;
  const ViewRect content{0, 0, size.x, size.y};  // headless windows have no title bar
  if (!(fScrollView->Frame() == content)) {
    fScrollView->SetFrame(content);
    fScrollView->SetBounds(ViewRect{0, 0, size.x, size.y});
    if (fOverlay) {
      fOverlay->SetFrame(content);
      fOverlay->SetBounds(ViewRect{0, 0, size.x, size.y});
    }
  }
}

// The outer frame comes first because Tile reads it. The inset and Tile run even when the size is
// unchanged, since switching the rulers on or off also moves the scrollers.
void MyWindowController::RepositionViews() {
  if (!fScrollView) return;
  RepositionViewsWithin(fContentSize);
  fScrollView->ContentView().SetRulerInset(int(Inset()));
  fScrollView->Tile();
  fScrollView->SetNeedsDisplay(true);
  if (fDocumentView) fDocumentView->UpdateRulers();
}

void MyWindowController::ScrollContentDidChange() {
  if (fDocumentView) fDocumentView->UpdateRulers();
}

void MyWindowController::UpdateRulerOverlay() {
  if (!fOverlay) return;
  fOverlay->SetHidden(!(fDocumentView && fDocumentView->HasRulers()));
  fOverlay->SetNeedsDisplay(true);
}

bool MyWindowController::IsPointInRulerCorner(const Vector2& point) const {
  if (!Inset()) return false;
  const ViewRect c = ClipFrame();
  return ViewRect{c.x, c.y, T, T}.Contains(point);
}

void MyWindowController::DrawCornerDragCrosshairInOverlay(cairo_t* cr, const Vector2& p) const {
  if (!fOverlay) return;
  const ViewRect& b = fOverlay->Bounds();
  cairo_save(cr);
  // Without antialiasing the one-pixel lines stay sharp and the black and white dashes don't blend
  // into grey.
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  // Drops any path left in the context, which would otherwise be stroked with the crosshair.
  cairo_new_path(cr);
  cairo_move_to(cr, b.x, p.y);
  cairo_line_to(cr, b.x + b.width, p.y);
  cairo_move_to(cr, p.x, b.y);
  cairo_line_to(cr, p.x, b.y + b.height);
  StrokeMarker(cr);
  cairo_restore(cr);
}

void MyWindowController::ResetRulerCenteringBias() {
  if (fHRuler) fHRuler->RemoveCenteringBias();
  if (fVRuler) fVRuler->RemoveCenteringBias();
  InvalidateRulerTickStrips();
}

// A release outside the overlay is ignored, while one exactly on its edge counts. The bias is
// measured from where the strips begin: p.x 300 with the clip frame at 0 gives 300 - T.
void MyWindowController::CommitCornerDragAt(const Vector2& p) {
  if (!Inset() || !fOverlay) return;
  const ViewRect& b = fOverlay->Bounds();
  if (!(p.x >= b.x && p.y >= b.y && p.x <= b.x + b.width && p.y <= b.y + b.height)) return;
  const ViewRect c = ClipFrame();
  if (fHRuler) fHRuler->SetCenteringBiasPixels(p.x - c.x - T);
  if (fVRuler) fVRuler->SetCenteringBiasPixels(p.y - c.y - T);
  InvalidateRulerTickStrips();
}

// Marks just the ruler areas, so a moved zero point doesn't redraw the document. The two scroller
// pieces must match the rectangles in which RulerAwareScrollView::DrawRect paints the ruler ends.
void MyWindowController::InvalidateRulerTickStrips() {
  if (!Inset() || !fScrollView) return;
  const RulerLayout layout = ComputeRulerLayout(ClipFrame());
  if (fOverlay && !fOverlay->IsHidden()) {
    fOverlay->SetNeedsDisplayInRect(layout.horizontal);
    fOverlay->SetNeedsDisplayInRect(layout.vertical);
  }
  const ViewRect& v = fScrollView->VerticalScroller();
  if (!v.IsEmpty()) fScrollView->SetNeedsDisplayInRect(ViewRect{v.x, v.y - T, v.width, T});
  const ViewRect& h = fScrollView->HorizontalScroller();
  if (!h.IsEmpty()) fScrollView->SetNeedsDisplayInRect(ViewRect{h.x - T, h.y, T, h.height});
}

void MyWindowController::DrawRulersInOverlay(cairo_t* cr) {
  if (!Inset()) return;
  const ViewRect c = ClipFrame();
  const RulerLayout layout = ComputeRulerLayout(c);
  // Each ruler draws from its own origin: the strip is clipped in window coordinates, then the
  // origin moves to its corner. The frame is set on every pass so that it matches the strip's
  // current size.
  const auto strip = [&](IRulerView* ruler, const ViewRect& where) {
    if (!ruler) return;
    cairo_save(cr);
    Clip(cr, where);
    cairo_translate(cr, where.x, where.y);
    const ViewRect own{0, 0, where.width, where.height};
    ruler->SetFrame(own);
    ruler->Draw(cr, own);
    cairo_restore(cr);
  };
  strip(fHRuler.get(), layout.horizontal);
  strip(fVRuler.get(), layout.vertical);

  cairo_save(cr);
  Clip(cr, layout.corner);
  cairo_translate(cr, c.x, c.y);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_rectangle(cr, 0, 0, T, T);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_width(cr, 1);
  cairo_move_to(cr, 0, 22);
  cairo_line_to(cr, 21, 22);
  cairo_line_to(cr, 21, 0);
  cairo_stroke(cr);
  const double dashes[] = {1, 1};
  // The dashes are set only after the box's border has been stroked, so the border stays solid and
  // just the two lines crossing at (8.8, 9.8) are dashed.
  cairo_set_dash(cr, dashes, 2, 0);
  cairo_move_to(cr, 0, 9.8);
  cairo_line_to(cr, 22, 9.8);
  cairo_move_to(cr, 8.8, 0);
  cairo_line_to(cr, 8.8, 23);
  cairo_stroke(cr);
  cairo_restore(cr);
}

// The factor becomes a percentage without decimals, so a zoom of 1.5 ends the title in "@ 150%".
// Without a document view it counts as 1.
UTF8String MyWindowController::WindowTitleForDocumentDisplayName(const UTF8String& name) const {
  const double zoom = fDocumentView ? fDocumentView->ZoomFactor() : 1;
  return Formatting::StringPrintf("%s @ %.0f%%", name.c_str(), zoom * 100);
}

void MyWindowController::SynchronizeWindowTitleWithDocumentName() {
  fTitle = WindowTitleForDocumentDisplayName(fDocument ? fDocument->DisplayName() : UTF8String("Untitled"));
}

// Any size is accepted. Only the outer frames follow at this point; tiling, rulers and the stored
// position wait for WindowDidResize.
Vector2 MyWindowController::WindowWillResize(const Vector2& size) {
  RepositionViewsWithin(size);
  return size;
}

// The old height is needed to move y, so y changes before the height does: y 100 and height 768
// resized to 600 give y 268, and the top stays at 868.
void MyWindowController::WindowDidResize(const Vector2& size) {
  // The top edge stays where it was (screen coordinates run up).
  fWindowFrame.y += fWindowFrame.height - size.y;
  fWindowFrame.width = size.x;
  fWindowFrame.height = size.y;
  WindowFrameDidChange();
}

void MyWindowController::SetWindowFrame(const ScreenRect& frame) {
  fWindowFrame = frame;
  WindowFrameDidChange();
}

// The content size is set first because RepositionViews reads it. The navigator is told after the
// layout, so it sees the new clip view. WindowDidLoad assigns the frame directly, so building a
// window does not store a position through here.
void MyWindowController::WindowFrameDidChange() {
  fContentSize = Vector2(fWindowFrame.width, fWindowFrame.height);
  RepositionViews();
  Navigator().UpdateMasterPosition();
  if (fDocumentView)
    fDocumentView->PersistWindowPosition(
        ViewRect{fWindowFrame.x, fWindowFrame.y, fWindowFrame.width, fWindowFrame.height});
}

void MyWindowController::WindowDidBecomeMain() {
  if (fDocumentView) fDocumentView->WindowDidBecomeMain();
}
void MyWindowController::WindowDidResignMain() {
  if (fDocumentView) fDocumentView->WindowDidResignMain();
}
void MyWindowController::WindowDidBecomeKey() {
  if (fDocumentView) fDocumentView->WindowDidBecomeKey();
}
void MyWindowController::WindowDidResignKey() {
  if (fDocumentView) fDocumentView->WindowDidResignKey();
}

void MyWindowController::DrawWindow(cairo_t* cr) {
  if (!fScrollView) return;
  const ViewRect all{0, 0, fContentSize.x, fContentSize.y};
  // The marks are taken before drawing, so a redisplay that is requested while drawing stays
  // marked and leads to another pass in DrawControllerPicture.
  if (fDocumentView) fDocumentView->TakeDirtyRect();
  fScrollView->TakeDirtyRect();
  fScrollView->DrawRect(cr, all);
  if (fOverlay) {
    // Taken even when hidden, so old marks don't pile up until the overlay is shown.
    fOverlay->TakeDirtyRect();
    if (!fOverlay->IsHidden()) fOverlay->DrawRect(cr, all);
  }
}

bool MyWindowController::NeedsDisplay() const {
  return (fDocumentView && fDocumentView->NeedsDisplay()) || (fScrollView && fScrollView->NeedsDisplay()) ||
         (fScrollView && fScrollView->ContentView().NeedsDisplay());
}

// ---------------------------------------------------------------------------
// The window's picture

namespace {

constexpr unsigned kMaxRedrawPasses = 100;

// The largest zoom step at which the page fits beside the rulers, else the smallest.
double FitZoom(const Vector2& page, const ViewRect& clip, double inset, double scaled) {
  // The last step that fits wins, which relies on kZoomSteps being in ascending order. For an 800
  // point high page in a clip view 753 high, with no inset and a scale of 1, a step of 0.5 fits
  // (400) and one of 1 does not.
  double fit = VrmDocumentView::kZoomSteps.front();
  for (double zoom : VrmDocumentView::kZoomSteps)
    if (page.x * zoom * scaled <= clip.width - inset && page.y * zoom * scaled <= clip.height - inset) fit = zoom;
  return fit;
}

}  // namespace

int WriteWindowPicture(const UTF8String& path, const UTF8String& out, const WindowPictureOptions& options,
                       const std::function<void(double)>& runMainLoopFor) {
  // Options and path are checked before anything is opened, so a wrong argument costs no loading
  // and posts its own message.
  if (options.zoom && !VrmDocumentView::IsZoomStep(*options.zoom)) {
    ErrorMessages::Pending::Post(Formatting::Substitute(UTF8String("^1 is not one of the view's zoom steps."),
                                                        Formatting::StringPrintf("%g", *options.zoom)));
    return 1;
  }
  if (options.width < 100 || options.height < 100 || options.width > 16384 || options.height > 16384) {
    ErrorMessages::Pending::Post(UTF8String("The window size must lie between 100 and 16384 pixels."));
    return 1;
  }
  if (!File::Exist(path)) {
    ErrorMessages::Pending::Post(Formatting::Substitute(UTF8String("There is no document at ^1."), path));
    return 1;
  }
  MyDocument document;
  if (!document.ReadFromURL(DocumentURL::FileURLWithPath(path.Units()), MyDocument::kDocumentTypeName)) return 1;
  const std::shared_ptr<Model> model = document.GetModel();
  const auto waitForMaps = [&] { return MapPageItemWait::UntilMapsRender(model, runMainLoopFor); };
  // From here an error the drawing posts fails both pictures, and neither is written.
  std::vector<std::string> outputs{out.Units()};
  if (options.navigatorOut) outputs.push_back(options.navigatorOut->Units());
  const FileFailures::OutputScope output(outputs);
  if (!waitForMaps()) return 1;
  // Whatever is thrown inside, by the layout, the drawing or the writing, is turned into a posted
  // failure and a result of 1.
  const bool ok = ErrorMessages::Pending::PostFailuresOf([&] {
    const std::shared_ptr<IVrmDocument> root = QueryInterface<IVrmDocument>(model->GetRootObject());
    const Vector2 page = root ? root->GetSize() : Vector2(0, 0);
    // The comparisons are negated so that a NaN size is refused too: NaN >= 1 is false. A document
    // without a root has size 0 by 0 and also ends here.
    if (!(page.x >= 1) || !(page.y >= 1) || !(page.x <= 1e6) || !(page.y <= 1e6))
      throw Formatting::Exception("The document's page size is not usable");
    // The controller keeps a plain pointer to the document, which is declared outside this block
    // and so outlives it.
    MyWindowController controller(&document);
    LayOutWindowForPicture(controller, options);
    // Used after the layout and before both drawings, so the window and the navigator show the
    // same final zoom and centre.
    if (!options.navigatorControls.empty())
      UseNavigatorControls(*controller.DocumentView(), options.navigatorControls, options.navigatorWidth,
                           options.navigatorHeight, options.navigatorResult);
    // Both are drawn before either is written; a drawing that fails is its picture's
    // failure, said in the line that names it.
    const std::shared_ptr<cairo_surface_t> window = FileFailures::Writing(
        out.Units(), [&](const FileFailures::WriteWatch&) { return DrawControllerPicture(controller, runMainLoopFor); });
    std::shared_ptr<cairo_surface_t> navigator;
    if (options.navigatorOut)
      navigator = FileFailures::Writing(options.navigatorOut->Units(), [&](const FileFailures::WriteWatch&) {
        return DrawNavigatorPicture(*controller.DocumentView(), options.navigatorWidth, options.navigatorHeight,
                                    runMainLoopFor);
      });
    WritePNGFile(window.get(), out);
    if (navigator) WritePNGFile(navigator.get(), *options.navigatorOut);
  });
  return ok ? 0 : 1;
}

void LayOutWindowForPicture(MyWindowController& controller, const WindowPictureOptions& options) {
  controller.WindowDidLoad(Vector2(options.width, options.height));
  MyDocumentView& view = *controller.DocumentView();
  if (options.rulers) view.SetHasRulers(*options.rulers);
  if (options.pageBoundaries) view.SetDrawingPageBoundaries(*options.pageBoundaries);
  // Needed after the ruler option: the inset and the scroller positions depend on it, and the fit
  // below reads both the clip frame and the inset.
  controller.RepositionViews();
  CenteringClipView& clip = controller.ScrollView()->ContentView();

  const std::shared_ptr<IVrmDocument>& root = view.Cpp().documentRoot;
  const Vector2 page = root ? root->GetSize() : Vector2(0, 0);
  Vector2 centre(page.x / 2, page.y / 2);
  double zoom = 0, persistedZoom = 0;
  Vector2 persistedCentre;
  // An explicit zoom also leaves out the persisted centre, so the page's middle is used unless a
  // centre is given. The persisted pair is taken together, and only if its zoom is one of the
  // steps.
  if (options.zoom)
    zoom = *options.zoom;
  else if (view.Cpp2().documentView &&
           view.Cpp2().documentView->GetPersistedViewPosition(persistedCentre, persistedZoom) &&
           VrmDocumentView::IsZoomStep(persistedZoom))
    zoom = persistedZoom, centre = persistedCentre;
  else
    zoom = FitZoom(page, clip.Frame(), clip.RulerInset(), FrameworkUtils::GetWorkingScreenScaledPixelsPerPoint());
  if (options.centre) centre = *options.centre;
  // The zoom has to be set before PointToView, which would otherwise place the centre at the old
  // scale.
  view.SetZoomFactor(zoom);
  const Vector2 p = view.PointToView(centre);
  // Half the clip frame is subtracted to get from the centre to the top left corner: p.x 1200 in a
  // width of 1009 gives 695.5, rounded to 696.
  clip.ScrollToPoint(Vector2(std::round(p.x - clip.Frame().width / 2), std::round(p.y - clip.Frame().height / 2)));
  controller.ScrollContentDidChange();
}

void WriteControllerPicture(MyWindowController& controller, const UTF8String& out,
                            const std::function<void(double)>& runMainLoopFor) {
  WritePNGFile(DrawControllerPicture(controller, runMainLoopFor).get(), out);
}

std::shared_ptr<cairo_surface_t> DrawControllerPicture(MyWindowController& controller,
                                                       const std::function<void(double)>& runMainLoopFor) {
  MyDocumentView& view = *controller.DocumentView();
  const std::shared_ptr<Model>& model = view.Cpp().model;
  const Vector2 size = controller.ContentSize();
  // Draw until the items' caches are complete and nothing asks to be drawn again.
  return DrawSettledPicture(
      unsigned(size.x), unsigned(size.y), kMaxRedrawPasses, [&](cairo_t* cr) { controller.DrawWindow(cr); },
      [&] {
        if (CoreUI::HasDrawingBackend()) CoreUI::GetDrawingBackend().WaitForCacheRebuilds();
        // Lets callbacks that are already due run now. They may mark the view for redisplay, so
        // NeedsDisplay is asked last.
        runMainLoopFor(0);
        // A failed wait abandons the picture by throwing instead of returning one with unfinished
        // maps.
        if (model && !MapPageItemWait::UntilMapsRender(model, runMainLoopFor)) throw cancel_exception();
        return !view.NeedsDisplay();
      });
}

}  // namespace Platform
