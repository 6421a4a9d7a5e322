#pragma once
// The cropping preview of the boundaries dialog: a square view that owns the preview
// helper, feeds it the boundary and the mouse, polls its state number every 0.02 s
// (also while the dialog runs modally) and draws its pixels, the helper's first row
// at the top, into a picture it keeps; before a preview is ready it shows (records)
// "Working..." or "Out of bounds" over a clear picture. Main thread only.
#include <cairo.h>

#include <memory>
#include <string>

#include "PostProjectionCroppingHelper.h"

namespace Platform {

class RangeStateViewCallbacks {
 public:
  virtual ~RangeStateViewCallbacks() = default;
  // 0 no cropping, 1 an arbitrary rectangle, 2 a rectangle of a fixed ratio.
  virtual void CropModeChanged(int mode) = 0;
};

class RangeStateView {
 public:
  // The preview is the smaller side of the view, truncated, on a side.
  RangeStateView(double width, double height);
  ~RangeStateView();
  RangeStateView(const RangeStateView&) = delete;
  RangeStateView& operator=(const RangeStateView&) = delete;

  PostProjectionCroppingHelper& Helper() { return *fHelper; }
  unsigned PixelsWide() const { return fPixelsWide; }

  // Keeps the factory and the owner, gives the helper the map's cropping (may be
  // null) and starts the poll timer unless it runs already.
  void SetFactory(std::shared_ptr<IRangeStateFactory> factory, std::shared_ptr<const PostProjectionCropping> cropping,
                  RangeStateViewCallbacks* callbacks);
  // Starts a new preview of the boundary.
  void UpdateWithPath(std::shared_ptr<const UserPathSpec> spec, BoundaryPolicy policy);
  void GoodbyeTimer();
  bool TimerRunning() const { return fTimer != 0; }
  // Marks the view for display when the helper's state number moved.
  void RedrawOnNewState();
  // Each poll of the timer redraws a view marked for display.
  unsigned Polls() const { return fPolls; }

  bool NeedsDisplay() const { return fNeedsDisplay; }
  // Draws the view into its picture.
  void DrawRect();
  // What the last drawing showed: the text, or empty when it drew the preview.
  const std::string& ShownText() const { return fShownText; }
  // The view's picture, ARGB32 (cairo's), width x height; null before the first drawing.
  cairo_surface_t* Picture() const { return fPicture.get(); }

  // View coordinates from the top left; points off the preview are moved onto its edge.
  void MouseDown(double x, double y);
  void MouseDragged(double x, double y);
  void MouseUp();
  // "TEXT|preview mode M width W height H zoom Z crop X0 Y0 X1 Y1": what the last
  // drawing showed and the helper's cropping settings and rectangle.
  std::string Describe() const;

  // "press X Y", "drag X Y", "release"; "wait" serves the run loop (modal timers
  // included) until the preview is no longer computing, at most some seconds.
  bool ScriptedGesture(const std::string& gesture);

 private:
  void Poll();
  void PixelOf(double x, double y, unsigned& column, unsigned& row) const;

  double fWidth, fHeight;
  unsigned fPixelsWide;
  std::unique_ptr<PostProjectionCroppingHelper> fHelper;
  std::shared_ptr<IRangeStateFactory> fFactory;
  RangeStateViewCallbacks* fCallbacks = nullptr;
  int fTimer = 0;
  unsigned fPolls = 0;
  uint64_t fStateNumber = 0;
  bool fNeedsDisplay = true;
  std::string fShownText;
  std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> fPicture{nullptr, cairo_surface_destroy};
};

}  // namespace Platform
