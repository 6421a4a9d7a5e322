/*
 * Records the drawing calls made on a port as named operations with their numbers, so tests can
 * check geometry and styling without looking at pixels. A test builds a refreshed map with
 * ProjectedMap, lets the drawing code work on a RecordingPort, then reads the operations back by
 * name or as path points. LayerPoint turns a spherical position into layer coordinates to compare
 * with those points.
 */
#pragma once
// What the metric-line and label tests share: a port that records its operations with
// their numbers, and maps to draw on.
#include <cmath>
#include <string>
#include <vector>

#include "LoggingGraphicsPort.h"
#include "MapRenderingFixtures.h"

// The overrides append to ops without calling the base class, so call order is kept and operations
// pile up over several drawings until ops is cleared.
class RecordingPort : public LoggingGraphicsPort {
 public:
  struct Op {
    std::string name;
    std::vector<double> v;
    std::string text;
  };
  RecordingPort() : LoggingGraphicsPort([](const UTF8String&) {}) {}
  // Floats are widened to double here, so a recorded 0.1f differs from the literal 0.1; compare
  // with 0.1f or a tolerance.
  void set_source_rgba(float r, float g, float b, float a) override { ops.push_back({"rgba", {r, g, b, a}, {}}); }
  void set_line_width(float w) override { ops.push_back({"width", {w}, {}}); }
  void move_to(double x, double y) override { ops.push_back({"move_to", {x, y}, {}}); }
  void line_to(double x, double y) override { ops.push_back({"line_to", {x, y}, {}}); }
  void curve_to(double x1, double y1, double x2, double y2, double x3, double y3) override {
    ops.push_back({"curve_to", {x1, y1, x2, y2, x3, y3}, {}});
  }
  void circle(double x, double y, double r) override { ops.push_back({"circle", {x, y, r}, {}}); }
  void stroke() override { ops.push_back({"stroke", {}, {}}); }
  void fill() override { ops.push_back({"fill", {}, {}}); }
  void begin_transparency_group(float a) override { ops.push_back({"begin_group", {a}, {}}); }
  void end_transparency_group() override { ops.push_back({"end_group", {}, {}}); }
  void show_text(double x, double y, const UTF8String& t) override { ops.push_back({"show_text", {x, y}, t.Units()}); }
  void set_font_face(const UTF8String& f) override { ops.push_back({"font", {}, f.Units()}); }
  void set_font_size(float s) override { ops.push_back({"font_size", {s}, {}}); }

  std::size_t Count(const std::string& name) const {
    std::size_t n = 0;
    // Adds 1 per exact match; a misspelt name gives 0, which looks the same as an operation that
    // never happened.
    for (const auto& op : ops) n += op.name == name;
    return n;
  }
  std::vector<Op> Named(const std::string& name) const {
    std::vector<Op> out;
    for (const auto& op : ops)
      if (op.name == name) out.push_back(op);
    return out;
  }
  // The end points of the path operations, in order.
  std::vector<Vector2> PathPoints() const {
    std::vector<Vector2> points;
    // The end point is the last pair of numbers: for a curve_to with six values, indices 4 and 5,
    // leaving out the control points.
    for (const auto& op : ops)
      if (op.name == "move_to" || op.name == "line_to" || op.name == "curve_to")
        points.push_back(Vector2(op.v[op.v.size() - 2], op.v.back()));
    return points;
  }

  std::vector<Op> ops;
};

// A map of the named projection over the latitudes south to north, on the sphere
// unless a datum is given, refreshed.
inline MapPageItemChurnDescriptor::Class ProjectedMap(const char* projection, double pixelsPerDegree, double north,
                                                      double south, const Datum* datum = nullptr) {
  // Starts from the sinusoidal record, so each projection-dependent field set there has to be
  // replaced below.
  MapPageItemChurnDescriptor::Class d =
      WorldMapRecord(pixelsPerDegree, std::make_shared<CornersUserPathSpec>(north, south, -180, 180));
  const ProjectionFactoryPtr f = GetProjectionByName(UTF8String(projection))->DefaultAspect();
  d.name = UTF8String(projection);
  d.parameters = f->GetDefaultParameters();
  d.center = f->DefaultCenter();
  d.interruption = f->DefaultInterruption();
  // Copies the datum, so the caller's object need not outlive the map.
  if (datum) d.datum = std::make_shared<Datum>(*datum);
  // Refreshes last, once the projection, boundary and datum are final.
  d.Refresh();
  return d;
}

// The map pixel's point in the computed layer.
inline Vector2 LayerPoint(const MapPageItemChurnDescriptor::Class& d, const Spherical& s) {
  const Vector2 p = d.pageMatrix.Apply((*d.mapFullProjection)(SphericalCycle(s, 0)));
  // Removes the page translation, then the pixel scale: x = 250 with tx = 50 and 2 pixels per
  // point gives 100.
  return Vector2((p.x - d.pageMatrix.tx) / d.pixelsPerPoint, (p.y - d.pageMatrix.ty) / d.pixelsPerPoint);
}

inline Spherical Degrees(double latitude, double longitude) {
  return Spherical(latitude * vrm::pi / 180, longitude * vrm::pi / 180, 0);
}
