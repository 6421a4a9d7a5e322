#pragma once
// The document window: a ruler-aware scroll view filling the content area, whose clip
// view centres the document view; two rulers kept outside the view tree; and a
// transparent overlay that draws the rulers along the top and left edges of the
// visible area with the corner box where they meet, and owns the corner gesture that
// moves the rulers' zero point. The geometry is arithmetic on the clip view's and the
// scrollers' frames, in the scroll view's flipped coordinates. Main thread only.
#include <cairo.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "CenteringClipView.h"
#include "MyDocument.h"
#include "MyDocumentView.h"
#include "NavPanel.h"
#include "ScreenGeometry.h"
#include "UTFString.h"

namespace Platform {

class MyWindowController;

inline constexpr double kScrollerWidth = 15;

// Where the rulers go for a clip view frame c.
struct RulerLayout {
  ViewRect horizontal, vertical, corner;
};
RulerLayout ComputeRulerLayout(const ViewRect& clipFrame);

class RulerAwareScrollView : public HeadlessView {
 public:
  explicit RulerAwareScrollView(const ViewRect& frame);

  CenteringClipView& ContentView() { return fClip; }
  const CenteringClipView& ContentView() const { return fClip; }
  void SetDocumentView(MyDocumentView* view);
  MyDocumentView* DocumentView() const { return fDocumentView; }
  const ViewRect& HorizontalScroller() const { return fHorizontalScroller; }
  const ViewRect& VerticalScroller() const { return fVerticalScroller; }

  // Legacy scrollers beside the clip view; with rulers both are shortened by the ruler
  // thickness at their start, so the rulers run on over their ends.
  void Tile();
  // The clip view's background and document, the scrollers and the ruler ends.
  void DrawRect(cairo_t* cr, const ViewRect& dirty);

 private:
  void DrawScroller(cairo_t* cr, const ViewRect& frame, bool horizontal) const;

  CenteringClipView fClip;
  MyDocumentView* fDocumentView = nullptr;
  ViewRect fHorizontalScroller, fVerticalScroller;
};

class RulerOverlayView : public HeadlessView {
 public:
  void SetController(MyWindowController* controller) { fController = controller; }
  // Takes a press only in the corner box (the point in the superview's coordinates,
  // which are the overlay's: it lies over the whole scroll view).
  bool HitTest(const Vector2& point) const;
  void DrawRect(cairo_t* cr, const ViewRect& dirty);
  void InvalidateCrosshair(const Vector2& p);

  // The corner gesture: a double click resets the zero points; a drag shows a
  // crosshair and its release moves the zero points there.
  void MouseDown(unsigned clickCount);
  void MouseDragged(const Vector2& point);
  void MouseUp();
  bool CornerDragging() const { return fCornerDragging; }
  bool HasCornerDragPoint() const { return fHasCornerDragPoint; }

 private:
  MyWindowController* fController = nullptr;
  bool fCornerDragging = false;
  bool fHasCornerDragPoint = false;
  Vector2 fCornerDragPoint = Vector2(0, 0);
};

class MyWindowController : public DocumentWindowController {
 public:
  typedef std::function<std::shared_ptr<IRulerView>(bool horizontal)> RulerFactory;

  // The document (not owned) outlives the controller; the factory makes the rulers
  // (the tick rulers without one).
  explicit MyWindowController(IShownDocument* document, RulerFactory rulers = nullptr);
  ~MyWindowController() override;
  // The document's window, built, with a content area of the default size.
  static std::shared_ptr<DocumentWindowController> MakeFor(MyDocument& document);

  // DocumentWindowController: the unsaved-changes mark.
  void SetDocumentEdited(bool edited) override { fDocumentEdited = edited; }
  bool DocumentEdited() const { return fDocumentEdited; }
  MyWindowController(const MyWindowController&) = delete;
  MyWindowController& operator=(const MyWindowController&) = delete;

  // Builds the view tree in a window whose content area has this size.
  void WindowDidLoad(const Vector2& contentSize);
  // On the run loop's next pass after the load: the persisted zoom and centre, moved
  // clear of the rulers.
  void RestoreViewPositionDeferred();

  void RepositionViewsWithin(const Vector2& size);
  void RepositionViews();
  void ScrollContentDidChange();
  void UpdateRulerOverlay();
  bool IsPointInRulerCorner(const Vector2& point) const;
  void DrawCornerDragCrosshairInOverlay(cairo_t* cr, const Vector2& p) const;
  void ResetRulerCenteringBias();
  void CommitCornerDragAt(const Vector2& p);
  void InvalidateRulerTickStrips();
  void DrawRulersInOverlay(cairo_t* cr);

  // The display name, then " @ " and the zoom as a whole percentage.
  UTF8String WindowTitleForDocumentDisplayName(const UTF8String& name) const;
  void SynchronizeWindowTitleWithDocumentName();
  const UTF8String& Title() const { return fTitle; }

  // The window's frame in screen coordinates. Headless windows have no title bar: the
  // content area is the frame's size. A new frame lays the views out again and is
  // stored in the document, as a resize is.
  const ScreenRect& WindowFrame() const { return fWindowFrame; }
  void SetWindowFrame(const ScreenRect& frame);

  Vector2 WindowWillResize(const Vector2& size);
  void WindowDidResize(const Vector2& size);
  void WindowDidBecomeMain();
  void WindowDidResignMain();
  void WindowDidBecomeKey();
  void WindowDidResignKey();

  MyDocumentView* DocumentView() { return fDocumentView.get(); }
  const Vector2& ContentSize() const { return fContentSize; }
  RulerAwareScrollView* ScrollView() { return fScrollView.get(); }
  RulerOverlayView* Overlay() { return fOverlay.get(); }
  IRulerView* HRulerView() const { return fHRuler.get(); }
  IRulerView* VRulerView() const { return fVRuler.get(); }

  // One screen pass of the whole window into a context of the content area's size.
  void DrawWindow(cairo_t* cr);
  // Whether something of the window is marked for redisplay.
  bool NeedsDisplay() const;

 private:
  ViewRect ClipFrame() const;
  double Inset() const;
  void WindowFrameDidChange();

  IShownDocument* fDocument;
  RulerFactory fRulerFactory;
  std::shared_ptr<IRulerView> fHRuler, fVRuler;
  std::unique_ptr<MyDocumentView> fDocumentView;
  std::unique_ptr<RulerAwareScrollView> fScrollView;
  std::unique_ptr<RulerOverlayView> fOverlay;
  Vector2 fContentSize = Vector2(0, 0);
  ScreenRect fWindowFrame;
  UTF8String fTitle;
  bool fDocumentEdited = false;
};

// The picture of the document window: varmolt window DOC OUT.png.
// The content area of a document window that the program opens.
inline constexpr double kDocumentWindowWidth = 1024, kDocumentWindowHeight = 768;

struct WindowPictureOptions {
  unsigned width = unsigned(kDocumentWindowWidth), height = unsigned(kDocumentWindowHeight);
  std::optional<double> zoom;
  std::optional<Vector2> centre;
  std::optional<bool> rulers, pageBoundaries;
  // The navigator's miniature of the window, written too when a path is given.
  std::optional<UTF8String> navigatorOut;
  unsigned navigatorWidth = 200, navigatorHeight = 200;
  // The navigator's controls used on the window before it is drawn (a navigator of
  // the navigator's size), and what is told the window's zoom and visible centre
  // (document points) after each.
  std::vector<NavigatorControl> navigatorControls;
  std::function<void(double zoom, const Vector2& centre)> navigatorResult;
};
// Opens the document (never written), waits for its maps, lays the window out, draws
// until nothing is left to redraw and writes the PNG. 0 on success, 1 on failure
// (posted); out is then untouched.
int WriteWindowPicture(const UTF8String& path, const UTF8String& out, const WindowPictureOptions& options,
                       const std::function<void(double)>& runMainLoopFor);
// The steps of the picture: the window built at the options' size, rulers, page
// boundaries, zoom (else the persisted one, else the largest step that fits) and
// centre (else the persisted one, else the page's middle); then drawn until nothing
// is left to redraw and written as a PNG (raises on failure).
void LayOutWindowForPicture(MyWindowController& controller, const WindowPictureOptions& options);
void WriteControllerPicture(MyWindowController& controller, const UTF8String& out,
                            const std::function<void(double)>& runMainLoopFor);
// The same picture, not written.
std::shared_ptr<cairo_surface_t> DrawControllerPicture(MyWindowController& controller,
                                                       const std::function<void(double)>& runMainLoopFor);

}  // namespace Platform
