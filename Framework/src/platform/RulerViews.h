#pragma once
// The document window's two rulers, 22 pixels thick: the horizontal one along the top
// of the visible area and the vertical one along its left side. They are kept outside
// the view tree; the window controller sets their frames and has them draw into its
// cairo context, in each ruler's own flipped coordinates (origin top left, y down).
// Marks for redisplay are recorded for the controller to read. Main thread only.
#include <cairo.h>

#include <vector>

#include "Coordinates.h"
#include "RulerTicks.h"

namespace Platform {

class RulerBaseView {
 public:
  explicit RulerBaseView(const Rect2& frame);
  virtual ~RulerBaseView() = default;

  bool AcceptsFirstResponder() const { return false; }
  bool IsFlipped() const { return true; }
  int PixelsTall() const { return CoreUI::kRulerThickness; }

  void SetFrame(const Rect2& frame);
  const Rect2& Frame() const { return fFrame; }
  Rect2 Bounds() const { return Rect2(0, 0, fFrame.x1 - fFrame.x0, fFrame.y1 - fFrame.y0); }

  // The document coordinate `position` (points) shows at ruler pixel `pixel`, one pixel
  // spanning `perPixel` points, in the preferred unit of measure read now (or `unit`).
  // Never throws: failures are posted.
  void SetPixelPosition(double pixel, double position, double perPixel);
  void SetPixelPosition(double pixel, double position, double perPixel, unsigned unit);
  double RulerToPixel(double value) const { return fScale.RulerToPixel(value); }
  double PixelToRuler(double pixel) const { return fScale.PixelToRuler(pixel); }
  void SetCenteringBiasPixels(double pixel);
  void RemoveCenteringBias();
  const CoreUI::RulerScale& Scale() const { return fScale; }

  // The orientation: a point of the ruler's coordinates for (along, across), and a label
  // drawn for a major tick whose label point is `at`. The base has neither.
  virtual Vector2 PointFromMajorMinor(double, double) const { return Vector2(0, 0); }
  virtual void DrawLabel(cairo_t*, const char*, const Vector2&) const {}

  // Fills rect white and draws the ticks, labels and baseline of the pixels from..to.
  // Never throws: failures are posted, what was drawn stays.
  void DrawBaseRect(cairo_t* cr, const Rect2& rect, double from, double to) const;

  bool NeedsDisplay() const { return fNeedsDisplay; }
  const std::vector<Rect2>& InvalidRects() const { return fInvalidRects; }
  void ClearNeedsDisplay();

 protected:
  void SetNeedsDisplay() { fNeedsDisplay = true; }
  void SetNeedsDisplayInRect(const Rect2& r) { fInvalidRects.push_back(r); }
  // Selects the labels' face and size.
  static void SelectLabelFont(cairo_t* cr);

 private:
  Rect2 fFrame;
  CoreUI::RulerScale fScale;
  bool fNeedsDisplay = false;
  std::vector<Rect2> fInvalidRects;
};

// The pointer marker and drawing shared by both rulers; `horizontal` picks the axis.
class RulerView : public RulerBaseView {
 public:
  static constexpr double kNoTick = -1000;  // off the ruler

  void DrawRect(cairo_t* cr, const Rect2& rect) const;
  // The pointer's position along the ruler, in its own pixels.
  void SetTick(double position);
  double TickPosition() const { return fTickPosition; }
  void DrawTick(cairo_t* cr, double position) const;

 protected:
  RulerView(const Rect2& frame, bool horizontal) : RulerBaseView(frame), fHorizontal(horizontal) {}

 private:
  bool fHorizontal;
  double fTickPosition = kNoTick;
};

class HRulerView : public RulerView {
 public:
  explicit HRulerView(const Rect2& frame) : RulerView(frame, true) {}
  Vector2 PointFromMajorMinor(double major, double minor) const override { return Vector2(major, minor + 1); }
  void DrawLabel(cairo_t* cr, const char* text, const Vector2& at) const override;
};

class VRulerView : public RulerView {
 public:
  explicit VRulerView(const Rect2& frame) : RulerView(frame, false) {}
  Vector2 PointFromMajorMinor(double major, double minor) const override { return Vector2(minor, major); }
  void DrawLabel(cairo_t* cr, const char* text, const Vector2& at) const override;
};

}  // namespace Platform
