// The graticule and the map boundary of the computed layer.
#include "GraticuleLayer.h"

#include <cmath>
#include <optional>

#include "BoundingPlaneCurves.h"
#include "DisplayList.h"
#include "FullProjection.h"
#include "Graticule.h"
#include "IPlanePath.h"
#include "IRangeMap.h"
#include "IRegionMap.h"
#include "LineStyles.h"
#include "MapPageItemRenderer.h"
#include "OptimizingGraphicsPortRecorder.h"
#include "RenderMetricLines.h"
#include "RenderTypeset.h"
#include "ThreadStuff.h"
#include "UserPath.h"
#include "VectorLayer.h"

namespace Render {

namespace {

using namespace StockStylePath;

// The last meridian drawn east of the antimeridian, in degrees, and the end of a
// parallel's full circle, in radians.
constexpr double kEasternmostMeridian = 180 - 720 * 0x1p-53;
// Doubles between 2 and 4 lie 4 * 2^-53 apart, so this is two steps below pi. A parallel that
// starts at -pi then ends just short of the longitude where it began instead of landing on it
// again.
constexpr double kParallelEnd = vrm::pi - 8 * 0x1p-53;

std::shared_ptr<const ParameterVectorListArray> Sample(const std::shared_ptr<const IParametricCurve>& curve) {
  auto runs = std::make_shared<ParameterVectorListArray>();
  PopulateParameterVectorList(*runs, *curve);
  return runs;
}

// The curve is wrapped in a Scaler before it is sampled, so the samples are map pixels already
// tested against the range map. P is applied only when the points are imaged.
void DrawCurve(IGraphicsPort& port, const std::shared_ptr<const IParametricCurve>& curve,
               const ScaledProjectionComponents& d, const GraphicsMatrix& P) {
  const auto scaled = std::make_shared<Scaler>(curve, d.pageMatrix, d.rangeMap);
  const auto runs = Sample(scaled);
  const auto arrays = PointArrayifyParameterVectorListArray(*runs);
  for (const auto& points : *arrays)
    if (points) ImagePointArrayBezier(port, *points, P, 0.25);
}

// The type is tested before the style, so an additional meridian with style 1 still gets the
// additional path and not the prime meridian's.
const StyleHierarchy::Path& MeridianPath(const Graticule::Meridian& m) {
  if (m.type == Graticule::kAdditional) return kGraticuleMeridianAdditional;
  if (m.style == 1) return kGraticuleMeridianPrimeMeridian;
  return kGraticuleMeridianNormal;
}

// As with the meridians, the type wins over the style. A style outside 1 to 3 falls back to the
// normal path.
const StyleHierarchy::Path& ParallelPath(const Graticule::Parallel& p) {
  if (p.type == Graticule::kAdditional) return kGraticuleParallelAdditional;
  switch (p.style) {
    case 1: return kGraticuleParallelEquator;
    case 2: return kGraticuleParallelPolarCircle;
    case 3: return kGraticuleParallelTropic;
    default: return kGraticuleParallelNormal;
  }
}

// The caller must have checked that d has a graticule, a boundary and a map projection, because
// they are dereferenced here without a test. It also sets the domain restriction under which the
// curves are evaluated.
void DrawGraticule(IGraphicsPort& port, const MapPageItemChurnDescriptor::Class& d, const LineStyles& styles,
                   const GraphicsMatrix& P) {
  const LineStyle whole = styles.StyleForPath(kGraticule);
  // Written as a negated comparison so that a NaN alpha returns too. The return comes before the
  // transparency group is begun, so no group is left open.
  if (!(whole.Alpha() > 0)) return;
  const auto region = IRegionMap::New(d.boundary);
  const Graticule::Package package = d.graticule->PackageUp();
  // A plain pointer is enough for the curves: each is sampled and imaged inside DrawCurve while d
  // still owns the projection.
  const ForwardTransformation* content = d.mapFullProjection.get();
  // The alpha of the whole graticule belongs to the group, and the lines inside are set without
  // their own. A crossing of a meridian and a parallel is therefore not blended twice.
  port.begin_transparency_group(whole.Alpha());
  if (package.meridians) {
    for (const auto& m : *package.meridians) {
      check_current_thread_cancel_flag();
      if (!styles.StyleForPath(MeridianPath(m)).ApplyColorIgnoringAlphaInGraphicsPort(port)) continue;
      // NaN is tested first because std::min would hand a NaN first argument through. A NaN
      // longitude and 180 both become the easternmost meridian, while -180 stays as it is.
      const double lambda = (std::isnan(m.longitude) ? kEasternmostMeridian
                                                      : std::min(m.longitude, kEasternmostMeridian)) *
                            (vrm::pi / 180);
      const double south = m.south * (vrm::pi / 180), north = m.north * (vrm::pi / 180);
      // Each range is a stretch of the meridian inside the boundary, and a NaN end means no limit
      // on that side. With a meridian from -80 to 80 degrees, a range from 30 to NaN draws 30 to
      // 80.
      for (const auto& [from, to] : region->Ranges(vrm::Longitude(lambda)).second) {
        const double lower = std::isnan(from.Value()) ? south : std::max(from.Value(), south);
        const double upper = std::isnan(to.Value()) ? north : std::min(to.Value(), north);
        // Clipping can leave nothing: a range from -90 to -85 degrees on a meridian that starts at
        // -80 gives lower -80 and upper -85, and is skipped.
        if (!(upper > lower)) continue;
        DrawCurve(port, BoundingPlaneCurves::NewMeridian(content, lambda, lower, upper), d, P);
      }
    }
  }
  if (package.parallels) {
    for (const auto& p : *package.parallels) {
      check_current_thread_cancel_flag();
      if (!styles.StyleForPath(ParallelPath(p)).ApplyColorIgnoringAlphaInGraphicsPort(port)) continue;
      const double phi = p.latitude * (vrm::pi / 180);
      // The same clipping as for the meridians, but against the full circle. A range with NaN at
      // both ends draws from -pi to kParallelEnd.
      for (const auto& [west, east] : region->Ranges(vrm::Latitude(phi)).second) {
        const double start = std::isnan(west.Value()) ? -vrm::pi : std::max(west.Value(), -vrm::pi);
        const double end = std::isnan(east.Value()) ? kParallelEnd : std::min(east.Value(), kParallelEnd);
        if (!(end > start)) continue;
        // The direction is East because start is less than end here.
        DrawCurve(port, BoundingPlaneCurves::NewParallel(content, phi, start, end, BoundingPlaneCurves::East), d,
                  P);
      }
    }
  }
  port.end_transparency_group();
}

}  // namespace

Scaler::Scaler(std::shared_ptr<const IParametricCurve> curve, const GraphicsMatrix& M,
               std::shared_ptr<const IRangeMap::Class> rangeMap)
    : fCurve(std::move(curve)), fMatrix(M), fRangeMap(std::move(rangeMap)) {}

// The range map answers for the pixel under p, as the vector layer's clipper asks it.
Vector2 Scaler::FImpl(UnitParameter t) const {
  const Vector2 p = fMatrix.Apply((*fCurve)(t));
  if (p.IsNan() || !fRangeMap || fRangeMap->InsideMaybe(p)) return p;
  return Vector2(vrm::Nan, vrm::Nan);
}

// The projection is evaluated at each call, so the domain restriction in force at sampling time
// decides the result. The curve has to be sampled while the wanted restriction is still in scope.
Vector2 PathToCurve::FImpl(UnitParameter t) const {
  return (*fProjection)(SphericalCycle(fArc.PointOnPath(t), 0));
}

// Only the pieces are stroked and the curve itself is ignored. A null list and null pieces draw
// nothing.
void BoundaryImager::operator()(std::shared_ptr<const IParametricCurve>, CurvePieces pieces) {
  if (!pieces) return;
  for (const auto& piece : *pieces)
    if (piece) ImagePointArrayBezier(fPort, *ParameterVectorArrayToPointArray(*piece), fMatrix, 0.25);
}

// The bounds are already curves in the projection's plane, so they need only the page matrix and
// no projection step, unlike the arcs in UserPathDrawer.
void BoundaryDrawer(const ScaledProjectionComponents& d, BoundaryDrawerCallback& callback) {
  if (!d.baseFullProjection) return;
  const PlanePathListPtr outline = d.baseFullProjection->GetBounds();
  if (!outline) return;
  for (const auto& path : *outline) {
    if (!path) continue;
    for (auto it = path->begin(); it != path->end(); ++it) {
      check_current_thread_cancel_flag();
      const auto scaled = std::make_shared<Scaler>(*it, d.pageMatrix, d.rangeMap);
      const auto runs = Sample(scaled);
      callback(scaled, ArrayifyParameterVectorListArray(*runs));
    }
  }
}

void UserPathDrawer(const ScaledProjectionComponents& d, BoundaryDrawerCallback& callback) {
  if (!d.boundary || !d.mapFullProjection) return;
  // Optional because the map may have no boundary projection. It is declared at function level so
  // that the restriction stays off until the last arc has been sampled.
  std::optional<ScopedDomainRestriction> boundaryOpen;
  if (d.baseFullProjection) boundaryOpen.emplace(*d.baseFullProjection, false);
  // Constructed second and therefore destroyed first, so the two scopes unwind in reverse order
  // even when both projections are the same object.
  const ScopedDomainRestriction contentOpen(*d.mapFullProjection, false);
  for (const auto& ring : d.boundary->GetRings()) {
    if (!ring) continue;
    for (const SmallCircle& arc : ring->Arcs()) {
      check_current_thread_cancel_flag();
      // The curve keeps its own copy of the arc and shares the projection, so it does not depend
      // on the ring.
      const auto curve = std::make_shared<PathToCurve>(d.mapFullProjection, arc);
      const auto scaled = std::make_shared<Scaler>(curve, d.pageMatrix, d.rangeMap);
      const auto runs = Sample(scaled);
      callback(scaled, ArrayifyParameterVectorListArray(*runs));
    }
  }
}

// The order of the calls is the stacking order: graticule, outline, metric lines, then type. If
// the projection, range map or line styles are missing, the result is still an anchored list,
// without these drawings.
std::shared_ptr<AnchoredDisplayList> Graticule(Warnings& warnings, unsigned long, MapPageItemChurnDescriptor::Class& d) {
  const GraphicsMatrix P = PointMatrix(d);
  auto list = std::make_shared<DisplayList>();
  {
    // The inner block ends the recorder's life before the list is wrapped and returned.
    OptimizingGraphicsPortRecorder port(list);
    check_current_thread_cancel_flag();
    if (d.mapFullProjection && d.rangeMap && d.lineStyles) {
      // Holds for all the drawing below; UserPathDrawer switches the restriction off for its own
      // arcs inside this scope.
      const ScopedDomainRestriction restricted(*d.mapFullProjection, true);
      port.setup_default_gstate();
      if (d.graticule && d.boundary) DrawGraticule(port, d, *d.lineStyles, P);
      {
        const auto scope = d.lineStyles->StyleForPath(StockStylePath::kMapBoundary).ScopedTransparencyGroupInGraphicsPort(port);
        if (scope) {
          BoundaryImager imager(P, port);
          BoundaryDrawer(d, imager);
          // A blended projection gets only the boundary projection's outline; other maps get the
          // arcs of their boundary path as well.
          if (!d.blendedProjection) UserPathDrawer(d, imager);
        }
      }
      MetricLines(warnings, d, port);
      TypesetDatabases(warnings, d, port);
    }
  }
  Vector2 first, second;
  LayerAnchor(d, first, second);
  return std::make_shared<AnchoredDisplayList>(list, first, second);
}

}  // namespace Render
