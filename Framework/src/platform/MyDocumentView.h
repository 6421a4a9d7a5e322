#pragma once
// The document window's view: it binds a document, lays itself out from the page size
// and the zoom, draws the page and its page items with the decorations of those still
// rendering (outline, spinner, remaining time), the selection highlight and frames, and
// animates the spinners from the application's spin timer. Main thread only.
#include <cairo.h>

#include <functional>
#include <map>
#include <memory>

#include "CocoaViewBase.h"
#include "GraphicsMatrix.h"
#include "HeadlessUI.h"
#include "MyDocument.h"

class DocumentController;
class IThreadRenderedObject;
class ThreadRenderedObjectDecoratorsMac;
class VrmDocumentView;

namespace Platform {

class CenteringClipView;
class MDVTool;
class MyWindowController;

// The rulers' thickness: also the clip view's inset, the side of the corner box and the
// length by which the scrollers are shortened.
inline constexpr double kRulerThickness = 22;

// What the window controller and the document view ask of a ruler strip.
class IRulerView {
 public:
  virtual ~IRulerView() = default;
  virtual void SetFrame(const ViewRect& frame) = 0;
  const ViewRect& Frame() const { return fFrame; }
  // Draws the part rect of the strip, in its own coordinates, into the context.
  virtual void Draw(cairo_t* cr, const ViewRect& rect) = 0;
  // The ruler reads zero at this pixel of its strip, until the bias is removed.
  virtual void SetCenteringBiasPixels(double pixels) = 0;
  virtual void RemoveCenteringBias() = 0;
  // Document points per ruler pixel, and the document coordinate at ruler pixel 0.
  virtual void SetScale(double unitsPerPixel, double originPoints) = 0;
  // The pointer's marker at a ruler pixel; NaN hides it.
  virtual void SetTickPosition(double pixel) = 0;

 protected:
  ViewRect fFrame;
};

// The layout of a page of pageSize points at zoom, with p working screen pixels per
// point and s of them scaled: the view's extent covers the page rounded up to whole
// device pixels; the matrix scales by s x zoom.
struct DocumentViewLayout {
  double width, height;
  double rulerPerPixel;
  GraphicsMatrix documentToView;
};
DocumentViewLayout ComputeDocumentViewLayout(const Vector2& pageSize, double zoom, double p, double s);

struct MyDocumentViewCPP {
  typedef std::map<std::shared_ptr<IThreadRenderedObject>, std::shared_ptr<ThreadRenderedObjectDecoratorsMac>>
      Decorators;
  std::shared_ptr<VrmDocumentView> documentView;
  std::shared_ptr<DocumentController> documentController;
  Decorators decorators;
};

class MyDocumentView : public CocoaViewBase {
 public:
  // The background beside the page.
  static constexpr double kUnderPageGrey = 0.6;

  MyDocumentView();
  ~MyDocumentView() override;

  MyDocumentViewCPP& Cpp2() { return fCpp2; }
  DocumentController* GetDocumentController() const { return fDocumentController; }

  // Binds the document (not owned; it outlives the view). Each step is guarded: a
  // failure is posted and ends the binding, the earlier steps kept.
  void SetDocument(IShownDocument* document);
  void SetupCoordinateSystem() override;
  // The clip view re-centres the view when its frame changes.
  void SetFrame(const ViewRect& frame) override;
  bool IsDocumentWindowView() const override { return true; }
  // Invalidates the spinner and text area of an object that shows decorations.
  void PlatformSpecificInvalidateObject(const std::shared_ptr<ModelObject>& object) override;

  // One drawing pass over the dirty rectangle into the context (view units); only a
  // pass to the screen draws page boundaries, decorations, highlights, selection frames
  // and the tool, and keeps the new decorations.
  void DrawRect(cairo_t* cr, const ViewRect& dirty, bool toScreen);

  // The spin timer's tick: the next spinner frame for every decorated item; with none
  // left the view leaves the timer.
  void SpinTimerFire();
  void UnregisterForSpinTimer();
  void InvalidateThreadRenderedObjectDecorators(const std::shared_ptr<IThreadRenderedObject>& object,
                                                const std::shared_ptr<ThreadRenderedObjectDecoratorsMac>& decorators);
  // hide: hides the selection highlight until a later call with false brings it back.
  void InvalidateSelectedObjects(bool hide);
  void ScreenResolutionChanged();

  double ZoomFactor() const { return fZoomFactor; }
  // Lays the view out again at the zoom.
  void SetZoomFactor(double zoom);
  double RulerPerPixel() const { return fRulerPerPixel; }
  bool HasRulers() const { return fHasRulers; }
  void SetHasRulers(bool has) { fHasRulers = has; }
  bool DrawingPageBoundaries() const { return fDrawingPageBoundaries; }
  void SetDrawingPageBoundaries(bool drawing) { fDrawingPageBoundaries = drawing; }
  bool ForceUnhighlighted() const { return fForceUnhighlighted; }
  unsigned SpinState() const { return fSpinState; }
  bool RegisteredForSpinTimer() const { return fRegisteredForSpinTimer; }

  // The window's pieces: the rulers (shared with the controller), the clip view whose
  // visible rectangle the screen passes draw, the controller told of ruler changes.
  void SetRulerViews(std::shared_ptr<IRulerView> horizontal, std::shared_ptr<IRulerView> vertical);
  IRulerView* HRulerView() const { return fHRuler.get(); }
  IRulerView* VRulerView() const { return fVRuler.get(); }
  void SetClipView(CenteringClipView* clip) { fClipView = clip; }
  void SetWindowController(MyWindowController* controller) { fController = controller; }
  // The part of the view the clip view shows; the whole bounds without one.
  ViewRect VisibleRect() const;
  // The rulers' scale and zero: ruler pixel 0 is the document point at the visible
  // origin plus the ruler thickness.
  void UpdateRulers();
  // UpdateRulers when the zoom or the visible origin changed since it last ran.
  void LazyUpdateRulersOnDraw();

  // Navigation. The zoom changes only in ZoomWithFactor (no clamping or snapping);
  // points and rects are in view coordinates unless named document.
  bool CanZoomIn() const;
  bool CanZoomOut() const;
  void ZoomWithFactor(double zoom, const Vector2& documentCenter);
  void ZoomInPoint(const Vector2& viewPoint);
  void ZoomOutPoint(const Vector2& viewPoint);
  void ZoomInRect(const ViewRect& viewRect);
  void NavZoomIn();
  void NavZoomOut();
  void NavZoom(double zoom);
  void NavPan(const Vector2& documentCenter);
  void CenterViewPoint(const Vector2& viewPoint);
  // The part of the page the window shows, in document coordinates, and its middle.
  Rect2 NavVisibleRect() const;
  Vector2 DocumentCenterPoint() const;
  // Menu commands.
  void ZoomIn();
  void ZoomOut();
  void FitInWindow();
  void ActualSize();
  void ActualPixelsOfSelectedObject();
  void ToggleRulers();
  void TogglePageBoundaries();
  // Forwarded by the window controller.
  void WindowDidBecomeMain();
  void WindowDidResignMain();
  void WindowDidBecomeKey();
  void WindowDidResignKey();
  void PersistViewPosition();
  void RestorePersistedViewPosition();
  void RestorePersistedWindowPosition();
  void PersistWindowPosition(const ViewRect& screenFrame);

  // The current tool's drawing over the page (rubber bands), on screen passes only.
  std::function<void(cairo_t*, const ViewRect&)> fToolDrawRect;

  // Input. Events carry window points (HeadlessUI.h); the tool of the tool panel's
  // number takes the mouse, the space bar lends a hand tool.
  MyWindowController* WindowController() const { return fController; }
  CenteringClipView* ClipView() const { return fClipView; }
  Vector2 ConvertFromWindow(const Vector2& windowPoint) const;
  unsigned CurrentTool() const { return fCurrentTool; }
  MDVTool* CurrentToolHandler() const { return fCurrentToolHandler.get(); }
  bool TempHandToolActive() const { return fTempHandToolHandler != nullptr; }
  bool IsMouseDown() const { return fMouseDown; }
  bool HasAutoscrollTimer() const { return fAutoscrollTimer != 0; }
  void LoadCurrentToolHandler();
  void ObserveSetCurrentTool();
  void StartTempHandTool();
  void StopTempHandTool();
  // The tool's cursor, else "arrowCursor".
  UTF8String EffectiveToolCursor() const;
  void CursorUpdate();
  // Shows the tool's cursor at once when the pointer is over the visible part.
  void InvalidateToolCursor();
  void MouseDown(const InputEvent& event);
  void MouseDragged(const InputEvent& event);
  void MouseUp(const InputEvent& event);
  void MouseMoved(const InputEvent& event);
  void AutoscrollTimerFire();
  // The rulers' pointer ticks and the info panel's text of the item under the pointer.
  void MousePositionTrack(const InputEvent& event);
  void KeyDown(const InputEvent& event);
  void KeyUp(const InputEvent& event);
  void FlagsChanged(const InputEvent& event);
  // Drops of dragged URLs: the image files among them (PDF only with the feature flag),
  // in order, each once.
  static std::vector<UTF8String> CollectImageURLs(const std::vector<DocumentURL>& urls);
  bool PrepareForDragOperation(const std::vector<DocumentURL>& urls) const;
  // Places each image at the front, one transaction each; whether there was one. A file
  // that cannot be placed is posted, its line on standard error naming it ("Cannot open
  // "a.tif": ..."), by its path, or as named says.
  bool PerformDragOperation(const std::vector<DocumentURL>& urls,
                            const std::function<UTF8String(const UTF8String&)>& named = nullptr);

 private:
  void StopAutoscrollTimer();

  class SpinClient;

  MyDocumentViewCPP fCpp2;
  DocumentController* fDocumentController = nullptr;
  double fZoomFactor = 1;
  double fRulerPerPixel = 1;
  bool fHasRulers = true;
  Vector2 fLastDrawRulerOrigin = Vector2(0, 0);
  double fLastDrawRulerZoom = 0;
  std::shared_ptr<IRulerView> fHRuler, fVRuler;
  unsigned fSpinState = 0;
  bool fRegisteredForSpinTimer = false;
  bool fDrawingPageBoundaries = false;
  bool fForceUnhighlighted = false;
  std::shared_ptr<SpinClient> fSpinClient;
  CenteringClipView* fClipView = nullptr;
  MyWindowController* fController = nullptr;
  unsigned fCurrentTool = 0;
  std::shared_ptr<MDVTool> fCurrentToolHandler, fBeforeTempHandToolHandler, fTempHandToolHandler;
  bool fMouseDown = false;
  int fAutoscrollTimer = 0;
};

}  // namespace Platform
