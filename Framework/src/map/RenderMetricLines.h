#pragma once
// Metric lines on a map: the drawer that replays a metric-line document with its
// style stack, the path drawer that lays each kind of line down on the map (curves
// sampled in map pixels, cut at the map's edge, fitted with Bézier chains; isocols
// traced from the projection's distortion), and the computed layer's metric lines:
// the Tissot indicatrices at the graticule's intersections, then the map's
// metric-line databases.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <sparsehash/sparse_hash_map>

#include "Coordinates.h"
#include "DistortionMap.h"
#include "GraphicsMatrix.h"
#include "IGraphicsPort.h"
#include "LineStyles.h"
#include "MapPageItemChurnDescriptor.h"
#include "MapPageItemRenderer.h"
#include "MetricLineDatabase.h"
#include "ParametricCurve.h"

class IProjectionAnalyzer;
class ForwardTransformation;
namespace IRangeMap {
class Class;
}

// Lays the path of each kind of metric line on the port's current path; true when
// something was added (for a point location: when the dot was filled). A point
// location's size is the radius of its dot in points.
class IMetricLinePathDrawer : public IMetricLineKinds<bool, double> {};

// Replays a metric-line document onto a port: each line in the innermost open style
// (the stock style of its kind when none is open), laid down by the path drawer and
// stroked. Layers are transparency groups.
class MetricLineDrawer : public IMetricLineCallbacks {
 public:
  // Small circle, great circle, geodesic, rhumb, point location, Tissot ellipse,
  // areal, angular and scale isocol.
  static constexpr int kNumGeometryTypes = 9;

  // One style per geometry type.
  struct StyleState {
    // The stock style of each geometry type.
    explicit StyleState(const LineStyles& styles);
    // The same style for every type.
    explicit StyleState(const LineStyle& style) : fStyle(kNumGeometryTypes, style) {}
    std::vector<LineStyle> fStyle;
  };

  // None of the three is owned; all must outlive the drawer.
  MetricLineDrawer(IMetricLinePathDrawer* pathDrawer, const LineStyles& styles, IGraphicsPort* port);

  void SmallCircleDegrees(const Spherical& center, vrm::Degrees radius) override;
  void SmallCircleDegrees(const Spherical& center, vrm::Degrees radius, vrm::Degrees azimuth,
                          vrm::Degrees sweep) override;
  void SmallCircleMeters(const Spherical& center, double meters) override;
  void SmallCircleMeters(const Spherical& center, double meters, vrm::Degrees azimuth, vrm::Degrees sweep) override;
  void SmallCircle(const Spherical& start, const Spherical& middle, const Spherical& end) override;
  void GreatCircle(const Spherical& center) override;
  void GreatCircle(const Spherical& start, const Spherical* middle, const Spherical& end) override;
  void GreatCircle(const Spherical& center, vrm::Degrees azimuth, vrm::Degrees sweep) override;
  void Geodesic(const Spherical& start, const Spherical& end) override;
  void GeodesicDistance(const Spherical& start, vrm::Degrees azimuth, double meters) override;
  void GeodesicCycles(const Spherical& start, vrm::Degrees azimuth, double cycles) override;
  void Rhumb(const Spherical& start, const Spherical& end) override;
  void RhumbDistance(const Spherical& start, vrm::Degrees bearing, double meters) override;
  void RhumbCycles(const Spherical& start, vrm::Degrees bearing, double cycles) override;
  void PointLocation(const Spherical& location) override;
  void TissotEllipseDegrees(const Spherical& location, vrm::Degrees radius) override;
  void TissotEllipseMM(const Spherical& location, double millimeters) override;
  void FlationIsocol(double area) override;
  void DeformationIsocol(vrm::Degrees maxDeformation) override;
  void ScaleIsocol(double scale) override;
  // Components 0 to 255.
  void BeginStyle(int red, int green, int blue, int alpha, double width, const std::vector<float>& dashes) override;
  void BeginStyle(const std::string& coverage) override;
  // The base state is never removed: an unmatched end is an assertion.
  void EndStyle() override;
  void BeginLayer(float alpha) override;
  void EndLayer() override;

  // Applies the current style of the type to the port; whether it draws.
  bool ShouldPath(int geometryType);
  // Strokes when drawn.
  void DoPath(int geometryType, bool drawn);
  // The width of the current point-location style: the dot's radius.
  double GetPointLocationDiameter() const;
  std::size_t StyleDepth() const { return fStyleStack.size(); }

 private:
  template <class Call>
  void Draw(int geometryType, Call&& call);

  const LineStyles& fStyles;
  IMetricLinePathDrawer* fPathDrawer;
  std::vector<StyleState> fStyleStack;
  IGraphicsPort* fPort;
};

namespace Render {

// A pixel cell of the map.
typedef std::pair<uint32_t, uint32_t> PixelCell;

struct PixelHashObj {
  std::size_t operator()(const PixelCell& c) const;
};

// The pixels a tracer has visited.
class PointCollector {
 public:
  virtual ~PointCollector() = default;
  // A visited position within 0.51 pixels in x and y of the pixel.
  virtual bool has(const Vector2& pixel) const = 0;
  virtual void set(const SphericalCycle& point, const Vector2& pixel) = 0;
};

// One position per pixel cell of a width x height map; positions outside are dropped.
class PointCollectorImpl : public PointCollector {
 public:
  PointCollectorImpl(unsigned width, unsigned height) : fWidth(width), fHeight(height) {}
  bool has(const Vector2& pixel) const override;
  void set(const SphericalCycle& point, const Vector2& pixel) override;

 private:
  bool Cell(const Vector2& pixel, int64_t& x, int64_t& y) const;

  unsigned fWidth, fHeight;
  google::sparse_hash_map<PixelCell, Vector2, PixelHashObj> fCells;
};

// The squared difference of a distortion measure from its target at a step along
// an azimuth.
class MinDistFunc;

}  // namespace Render

// The metric-line paths of one map, drawn in the computed layer's points (the page
// matrix's translation removed, divided by the pixels per point).
class MetricLinePathDrawerImpl : public IMetricLinePathDrawer {
 public:
  // Neither is owned; the descriptor is read at each call.
  MetricLinePathDrawerImpl(IGraphicsPort* port, MapPageItemChurnDescriptor::Class& descriptor);
  ~MetricLinePathDrawerImpl() override;

  bool SmallCircleDegrees(const Spherical& center, vrm::Degrees radius) override;
  bool SmallCircleDegrees(const Spherical& center, vrm::Degrees radius, vrm::Degrees azimuth,
                          vrm::Degrees sweep) override;
  bool SmallCircleMeters(const Spherical& center, double meters) override;
  bool SmallCircleMeters(const Spherical& center, double meters, vrm::Degrees azimuth, vrm::Degrees sweep) override;
  bool SmallCircle(const Spherical& start, const Spherical& middle, const Spherical& end) override;
  bool GreatCircle(const Spherical& center) override;
  bool GreatCircle(const Spherical& start, const Spherical* middle, const Spherical& end) override;
  bool GreatCircle(const Spherical& center, vrm::Degrees azimuth, vrm::Degrees sweep) override;
  bool Geodesic(const Spherical& start, const Spherical& end) override;
  bool GeodesicDistance(const Spherical& start, vrm::Degrees azimuth, double meters) override;
  bool GeodesicCycles(const Spherical& start, vrm::Degrees azimuth, double cycles) override;
  bool Rhumb(const Spherical& start, const Spherical& end) override;
  bool RhumbDistance(const Spherical& start, vrm::Degrees bearing, double meters) override;
  bool RhumbCycles(const Spherical& start, vrm::Degrees bearing, double cycles) override;
  bool PointLocation(const Spherical& point, double size) override;
  bool TissotEllipseDegrees(const Spherical& center, vrm::Degrees radius) override;
  bool TissotEllipseMM(const Spherical& center, double millimeters) override;
  bool FlationIsocol(double areaScale) override;
  bool DeformationIsocol(vrm::Degrees maximumDeformation) override;
  bool ScaleIsocol(double scale) override;

  // Traces every isocol of the value on the map in range-map pixels and adds them to
  // the port's path; true when at least one polyline was traced. Polls the thread's
  // cancel flag.
  bool Isocol(DistortionMap::Type type, double target);

  // The degrees of arc that millimeters measure on the map at its mean scale.
  static double MillimetersToDegrees(const MapPageItemChurnDescriptor::Class& d, double millimeters);

  // The curve the operations sample, in the projection plane (for tests).
  std::shared_ptr<const IParametricCurve> LastCurve() const { return fLastCurve; }
  // The polylines the last isocol traced, in range-map pixels (for tests).
  const std::vector<std::shared_ptr<const std::vector<Vector2>>>& LastIsocols() const { return fLastIsocols; }

  // Follows the isocol from start in one direction, appending range-map pixels to
  // polyline. On its first step it writes back the reverse of its direction into
  // azimuth and its step into step (NaN before it takes one).
  static bool Isogram(Spherical start, double& step, vrm::Radians& azimuth, double target, DistortionMap::Type type,
                      const ForwardTransformation& projection, const IProjectionAnalyzer& analyzer,
                      Render::PointCollector& collector, std::vector<Vector2>& polyline,
                      const GraphicsMatrix& toPixels, std::size_t maxSteps);
  // The azimuth whose point one step away comes closest to the target; the error there
  // goes to *error. guess may be NaN.
  static vrm::Radians FindDirection(const Spherical& center, vrm::Radians guess, double target, double step,
                                    DistortionMap::Type type, const IProjectionAnalyzer& analyzer, double* error);

 private:
  struct MeshSample {
    SphericalCycle point;
    double a = 0, b = 0;
  };
  typedef google::sparse_hash_map<Render::PixelCell, MeshSample, Render::PixelHashObj> Mesh;

  bool CommonDrawer(std::shared_ptr<const IParametricCurve> curve);
  void SetupMesh();
  const ForwardTransformation* Projection() const;

  std::atomic<int> fMeshReady{0};
  std::mutex fMeshMutex;
  IGraphicsPort* fPort;
  MapPageItemChurnDescriptor::Class& fDescriptor;
  std::shared_ptr<const IRangeMap::Class> fRangeMap;
  Mesh fMesh;
  // The mesh's cells; a walk takes at most four times as many steps.
  std::size_t fMeshCells = 0;
  std::shared_ptr<const IParametricCurve> fLastCurve;
  std::vector<std::shared_ptr<const std::vector<Vector2>>> fLastIsocols;
};

namespace Render {

// Draws the map's Tissot indicatrices, when shown, then its active metric-line
// databases in order. Unreadable databases are skipped; errors of a document (and
// cancellation) pass.
void MetricLines(Warnings& warnings, MapPageItemChurnDescriptor::Class& descriptor, IGraphicsPort& port);

// Appends one indicatrix element, in degrees, to a metric-lines document.
void AddIntersection(std::string& document, vrm::Degrees radius, vrm::DegreesLatitude latitude,
                     vrm::DegreesLongitude longitude);

// The indicatrix document of a map: one ellipse at each intersection of the
// graticule's parallels and meridians; an empty text when the spacings are not finite
// and positive.
std::string IndicatrixDocument(const MapPageItemChurnDescriptor::Class& descriptor);

}  // namespace Render
