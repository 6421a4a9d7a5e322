#pragma once
// The printing port: a composite of a graphics-state tracker and a drawing part that
// draws into the current platform context (CoreUI::CurrentNativeContext, a cairo_t*)
// with the rules of the platform's own path, colour and text drawing. The context is
// taken in the platform's convention, y up; a port whose transformation turns y down
// is made with the flip flag so that its text stays upright. Font, tracking and dash
// are read from the tracker when text is drawn or a path is stroked. Main thread only.
#include <cairo.h>

#include <vector>

#include "CairoGraphicsPort.h"
#include "CompositeGraphicsPort.h"
#include "GStateTracker.h"

class CocoaGraphicsPortImpl : public IGraphicsPort {
 public:
  static constexpr float kMiterLimit = 1.2f;

  CocoaGraphicsPortImpl(const GStateTracker& tracker, bool flipped);

  VRM_GRAPHICS_PORT_OPERATIONS(override)

  // How often a stroke gave the path a new dash.
  unsigned DashChanges() const { return fDashChanges; }
  float LineWidth() const { return fLineWidth; }

 private:
  // The path keeps its points as given; they are placed with the transformation that
  // is current when it is stroked or filled, as the platform's paths are.
  struct Segment {
    int points;  // 0 move, 1 line, 3 curve
    double v[6];
  };
  cairo_t* Context() const;
  void AddPath(cairo_t* cr) const;

  bool fFlipped;
  const GStateTracker* fTracker;
  std::vector<Segment> fPath;
  float fLineWidth = 1;
  std::vector<float> fDashCache;
  float fDashOffsetCache = 0;
  unsigned fDashChanges = 0;
  std::vector<float> fGroupAlphas;
  CairoTransformLevels fLevels;
};

class CocoaGraphicsPort : public CompositeGraphicsPort {
 public:
  explicit CocoaGraphicsPort(bool flipped);
  ~CocoaGraphicsPort() override = default;

  const GStateTracker& Tracker() const { return fTracker; }
  const CocoaGraphicsPortImpl& Impl() const { return fImpl; }

 private:
  GStateTracker fTracker;
  CocoaGraphicsPortImpl fImpl;
};
