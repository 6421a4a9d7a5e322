// The metric-line drawer, the metric-line paths other than the isocols, and the
// computed layer's metric lines.
#include "RenderMetricLines.h"

#include <cmath>

#include "BoundingPlaneCurves.h"
#include "CurveSampling.h"
#include "DatabaseAttr.h"
#include "Datum.h"
#include "File.h"
#include "Formatting.h"
#include "FullProjection.h"
#include "Geodesics.h"
#include "Graticule.h"
#include "GraticuleLayer.h"
#include "IRangeMap.h"
#include "ProjectionAnalyzer.h"
#include "Rhumbs.h"
#include "ThreadStuff.h"
#include "VectorLayer.h"
#include "VrmAssert.h"

using namespace StockStylePath;

namespace {

constexpr double kDegrees = vrm::pi / 180;
// Millimetres in one point.
constexpr double kMillimetersPerPoint = 25.4 / 72;

// The order has to match GeometryType, whose values index the styles built from this table:
// kTissot is 5 and selects the sixth entry.
const StyleHierarchy::Path* const kGeometryPaths[MetricLineDrawer::kNumGeometryTypes] = {
    &kMetricLineSmallCircle,    &kMetricLineGreatCircle,        &kMetricLineGeodesic,
    &kMetricLineRhumb,          &kMetricLinePointLocation,      &kMetricLineTissotEllipse,
    &kMetricLineFlationIsocol,  &kMetricLineDeformationIsocol,  &kMetricLineScalarIsocol};

enum GeometryType { kSmallCircle, kGreatCircle, kGeodesic, kRhumb, kPoint, kTissot, kAreal, kAngular, kScale };

// A curve through the projection of the points on the globe that at(t) gives; it
// keeps the projection alive.
template <class At>
class GlobeCurve : public IParametricCurve {
 public:
  GlobeCurve(std::shared_ptr<const ForwardTransformation> projection, At at)
      : fProjection(std::move(projection)), fAt(std::move(at)) {}

 protected:
  Vector2 FImpl(UnitParameter t) const override {
    const Spherical s = fAt(double(t));
    return (*fProjection)(SphericalCycle(s, 0));
  }

 private:
  std::shared_ptr<const ForwardTransformation> fProjection;
  // The callables below capture numbers by value and geodesics by shared pointer, so a curve kept
  // in fLastCurve stays usable after the drawing call returns.
  At fAt;
};

// Deduces the type of the lambda, which callers cannot spell out.
template <class At>
std::shared_ptr<const IParametricCurve> NewGlobeCurve(std::shared_ptr<const ForwardTransformation> projection, At at) {
  return std::make_shared<GlobeCurve<At>>(std::move(projection), std::move(at));
}

// The ellipse M (r cos 2 pi t, r sin 2 pi t) in the projection plane.
class TissotEllipser : public IParametricCurve {
 public:
  // Computes everything at once, so the finished curve keeps no reference to the projection. The
  // unit circle is stretched to the semi-axes, turned, and moved to the projected centre.
  TissotEllipser(const ForwardTransformation& projection, const Moduli& moduli, const Spherical& center,
                 vrm::Radians radius)
      : fRadius(radius) {
    const auto analyzer = NewProjectionAnalyzer(projection, moduli.k * moduli.k);
    const double xphi = analyzer->XPartialPhi(center), yphi = analyzer->YPartialPhi(center);
    const double alpha = analyzer->TissotAzimuth(center);
    double a = vrm::Nan, b = vrm::Nan;
    analyzer->TissotAB(center, a, b);
    fMatrix.SetScale(a, b);
    // Turns the ellipse so that its image of north falls on the projected meridian. With a = 2, b
    // = 1 and alpha = 45 degrees, north lies 26.6 degrees from the major axis; a meridian pointing
    // at 90 degrees then needs a turn of 63.4.
    fMatrix.Rotate(std::atan2(yphi, xphi) - std::atan2(b * std::sin(alpha), a * std::cos(alpha)));
    fMatrix.Translate(projection(SphericalCycle(center, 0)));
  }

 protected:
  // The radius is an angle on the globe in radians. The ellipse is the linear approximation at the
  // centre, not the projected image of a circle of that size.
  Vector2 FImpl(UnitParameter t) const override {
    const double angle = 2 * vrm::pi * double(t);
    return fMatrix.Apply(Vector2(fRadius * std::cos(angle), fRadius * std::sin(angle)));
  }

 private:
  GraphicsMatrix fMatrix;
  double fRadius;
};

// Values already within the range, both ends included, stay as they are, and NaN passes through.
// 1.5 pi becomes -0.5 pi.
double IntoPlusMinusPi(double lambda) {
  if (lambda < -vrm::pi || lambda > vrm::pi) lambda -= std::floor((lambda + vrm::pi) / (2 * vrm::pi)) * 2 * vrm::pi;
  return lambda;
}

Moduli DatumModuli(const MapPageItemChurnDescriptor::Class& d) { return d.datum ? d.datum->Eccentricity() : Moduli(); }

// Dividing metres by this gives lengths in units of the semimajor axis, which the geodesic code
// expects. Without a datum it is NaN, so lengths in metres become NaN instead of taking an assumed
// size.
double SemimajorMeters(const MapPageItemChurnDescriptor::Class& d) {
  return d.datum ? d.datum->SemimajorAxis().Canonize() : vrm::Nan;
}

}  // namespace

// ---------------------------------------------------------------------------
// The drawer

MetricLineDrawer::StyleState::StyleState(const LineStyles& styles) {
  // Filled in table order, which makes a GeometryType a valid index into fStyle.
  for (const auto* path : kGeometryPaths) fStyle.push_back(styles.StyleForPath(*path));
  VRM_ASSERT(fStyle.size() == kNumGeometryTypes);
}

MetricLineDrawer::MetricLineDrawer(IMetricLinePathDrawer* pathDrawer, const LineStyles& styles, IGraphicsPort* port)
    : fStyles(styles), fPathDrawer(pathDrawer), fPort(port) {
  // The bottom entry is the map's own styles. It is never popped, so back() is valid at any time.
  fStyleStack.emplace_back(styles);
}

// Does more than ask: it applies the current style to the port, so it has to run before the path
// is drawn.
bool MetricLineDrawer::ShouldPath(int geometryType) {
  return fStyleStack.back().fStyle[geometryType].ApplyColorWithAlphaInGraphicsPort(*fPort);
}

// A path drawer that found nothing to draw returns false, and no stroke is issued.
void MetricLineDrawer::DoPath(int, bool drawn) {
  if (drawn) fPort->stroke();
}

// For points the style's width gives the size of the dot, not the thickness of a line.
double MetricLineDrawer::GetPointLocationDiameter() const { return fStyleStack.back().fStyle[kPoint].Width(); }

// Every geometry below passes through here. The style is applied first, and when it is not to be
// drawn the path is never computed, which matters most for isocols with their costly traces.
template <class Call>
void MetricLineDrawer::Draw(int geometryType, Call&& call) {
  if (!ShouldPath(geometryType)) return;
  DoPath(geometryType, call());
}

void MetricLineDrawer::SmallCircleDegrees(const Spherical& c, vrm::Degrees r) {
  Draw(kSmallCircle, [&] { return fPathDrawer->SmallCircleDegrees(c, r); });
}
void MetricLineDrawer::SmallCircleDegrees(const Spherical& c, vrm::Degrees r, vrm::Degrees az, vrm::Degrees sweep) {
  Draw(kSmallCircle, [&] { return fPathDrawer->SmallCircleDegrees(c, r, az, sweep); });
}
void MetricLineDrawer::SmallCircleMeters(const Spherical& c, double m) {
  Draw(kSmallCircle, [&] { return fPathDrawer->SmallCircleMeters(c, m); });
}
void MetricLineDrawer::SmallCircleMeters(const Spherical& c, double m, vrm::Degrees az, vrm::Degrees sweep) {
  Draw(kSmallCircle, [&] { return fPathDrawer->SmallCircleMeters(c, m, az, sweep); });
}
void MetricLineDrawer::SmallCircle(const Spherical& s, const Spherical& m, const Spherical& e) {
  Draw(kSmallCircle, [&] { return fPathDrawer->SmallCircle(s, m, e); });
}
void MetricLineDrawer::GreatCircle(const Spherical& c) {
  Draw(kGreatCircle, [&] { return fPathDrawer->GreatCircle(c); });
}
// The middle point is optional and may be null.
void MetricLineDrawer::GreatCircle(const Spherical& s, const Spherical* m, const Spherical& e) {
  Draw(kGreatCircle, [&] { return fPathDrawer->GreatCircle(s, m, e); });
}
void MetricLineDrawer::GreatCircle(const Spherical& c, vrm::Degrees az, vrm::Degrees sweep) {
  Draw(kGreatCircle, [&] { return fPathDrawer->GreatCircle(c, az, sweep); });
}
void MetricLineDrawer::Geodesic(const Spherical& s, const Spherical& e) {
  Draw(kGeodesic, [&] { return fPathDrawer->Geodesic(s, e); });
}
void MetricLineDrawer::GeodesicDistance(const Spherical& s, vrm::Degrees az, double m) {
  Draw(kGeodesic, [&] { return fPathDrawer->GeodesicDistance(s, az, m); });
}
void MetricLineDrawer::GeodesicCycles(const Spherical& s, vrm::Degrees az, double cycles) {
  Draw(kGeodesic, [&] { return fPathDrawer->GeodesicCycles(s, az, cycles); });
}
void MetricLineDrawer::Rhumb(const Spherical& s, const Spherical& e) {
  Draw(kRhumb, [&] { return fPathDrawer->Rhumb(s, e); });
}
void MetricLineDrawer::RhumbDistance(const Spherical& s, vrm::Degrees bearing, double m) {
  Draw(kRhumb, [&] { return fPathDrawer->RhumbDistance(s, bearing, m); });
}
void MetricLineDrawer::RhumbCycles(const Spherical& s, vrm::Degrees bearing, double cycles) {
  Draw(kRhumb, [&] { return fPathDrawer->RhumbCycles(s, bearing, cycles); });
}
void MetricLineDrawer::PointLocation(const Spherical& p) {
  // The size comes from the same top of the style stack that Draw has just applied.
  Draw(kPoint, [&] { return fPathDrawer->PointLocation(p, GetPointLocationDiameter()); });
}
void MetricLineDrawer::TissotEllipseDegrees(const Spherical& c, vrm::Degrees r) {
  Draw(kTissot, [&] { return fPathDrawer->TissotEllipseDegrees(c, r); });
}
void MetricLineDrawer::TissotEllipseMM(const Spherical& c, double mm) {
  Draw(kTissot, [&] { return fPathDrawer->TissotEllipseMM(c, mm); });
}
// The path drawer builds its mesh at the first isocol that is really drawn, and the later ones of
// any type reuse it.
void MetricLineDrawer::FlationIsocol(double area) {
  Draw(kAreal, [&] { return fPathDrawer->FlationIsocol(area); });
}
void MetricLineDrawer::DeformationIsocol(vrm::Degrees deformation) {
  Draw(kAngular, [&] { return fPathDrawer->DeformationIsocol(deformation); });
}
void MetricLineDrawer::ScaleIsocol(double scale) {
  Draw(kScale, [&] { return fPathDrawer->ScaleIsocol(scale); });
}

// Colour and alpha run from 0 to 255 and are scaled to 0 to 1, so 51 becomes 0.2. The style stays
// in force until the matching EndStyle.
void MetricLineDrawer::BeginStyle(int red, int green, int blue, int alpha, double width,
                                  const std::vector<float>& dashes) {
  LineStyle style;
  style.SetColor(float(red / 255.0), float(green / 255.0), float(blue / 255.0))
      .SetAlpha(float(alpha / 255.0))
      .SetWidth(float(width))
      .SetDash(dashes)
      .SetDraw(true);
  fStyleStack.emplace_back(style);
}

// Looks the path up in the map's styles and not in the current top of the stack, so nested styles
// do not inherit from each other.
void MetricLineDrawer::BeginStyle(const std::string& coverage) {
  fStyleStack.emplace_back(fStyles.StyleForPath(StyleHierarchy::Path(UTF8String(coverage))));
}

// An EndStyle without a BeginStyle leaves the bottom entry in place even where the assertion does
// not stop the program.
void MetricLineDrawer::EndStyle() {
  VRM_ASSERT(fStyleStack.size() > 1);
  if (fStyleStack.size() > 1) fStyleStack.pop_back();
}

// Layers live on the port, apart from the style stack; each needs its own EndLayer.
void MetricLineDrawer::BeginLayer(float alpha) { fPort->begin_transparency_group(alpha); }

void MetricLineDrawer::EndLayer() { fPort->end_transparency_group(); }

// ---------------------------------------------------------------------------
// The paths

MetricLinePathDrawerImpl::MetricLinePathDrawerImpl(IGraphicsPort* port, MapPageItemChurnDescriptor::Class& descriptor)
    : fPort(port), fDescriptor(descriptor) {}

MetricLinePathDrawerImpl::~MetricLinePathDrawerImpl() = default;

const ForwardTransformation* MetricLinePathDrawerImpl::Projection() const {
  return fDescriptor.mapFullProjection.get();
}

// Millimetres become points, then pixels, then degrees at the map's effective scale. 5 mm is about
// 14.17 points; at 2 pixels per point and 10 pixels per degree that gives about 2.83 degrees.
double MetricLinePathDrawerImpl::MillimetersToDegrees(const MapPageItemChurnDescriptor::Class& d,
                                                       double millimeters) {
  return millimeters * d.pixelsPerPoint / (d.effectivePixelsPerDegree * kMillimetersPerPoint);
}

// The common end of every path that is a parametric curve. The curve is scaled to the map's pixels
// and sampled into separate runs, which are then fitted with Beziers in the port's points. True
// means that a path is waiting to be stroked.
bool MetricLinePathDrawerImpl::CommonDrawer(std::shared_ptr<const IParametricCurve> curve) {
  fLastCurve = curve;
  const auto& d = fDescriptor;
  const Render::Scaler scaled(curve, d.pageMatrix, d.rangeMap);
  ParameterVectorListArray runs;
  PopulateParameterVectorList(runs, scaled);
  const auto arrays = PointArrayifyParameterVectorListArray(runs);
  Render::PlaneLines lines;
  for (const auto& points : *arrays)
    if (points && points->size() >= 2) lines.push_back(points);
  Render::ImagePointArrayVectorBezier(*fPort, lines, Render::PointMatrix(d), 0.25, false);
  return !lines.empty();
}

bool MetricLinePathDrawerImpl::SmallCircleDegrees(const Spherical& c, vrm::Degrees r) {
  return SmallCircleDegrees(c, r, 0, 360);
}

// The centre stays fixed while the azimuth goes from start to start + span: azimuth 90 with sweep
// 180 is at 180 degrees halfway. The radius in radians is used as a distance in semimajor axes
// along the datum's geodesics.
bool MetricLinePathDrawerImpl::SmallCircleDegrees(const Spherical& c, vrm::Degrees r, vrm::Degrees azimuth,
                                                  vrm::Degrees sweep) {
  if (!Projection()) return false;
  const double start = azimuth * kDegrees, span = sweep * kDegrees, radius = r * kDegrees;
  const std::shared_ptr<const IGeodesicsFromOrigin> from = NewGeodesicsFromOrigin(c, DatumModuli(fDescriptor));
  return CommonDrawer(NewGlobeCurve(fDescriptor.mapFullProjection, [from, start, span, radius](double t) {
    return from->CoordinateAt(EllipsoidalUnits(radius), start + t * span);
  }));
}

bool MetricLinePathDrawerImpl::SmallCircleMeters(const Spherical& c, double meters) {
  return SmallCircleMeters(c, meters, 0, 360);
}

bool MetricLinePathDrawerImpl::SmallCircleMeters(const Spherical& c, double meters, vrm::Degrees azimuth,
                                                 vrm::Degrees sweep) {
  // The degrees are multiplied back to radians in the callee, so the distance comes out as metres
  // over the semimajor axis. With an axis of 6378137 m, 111319.5 m is one degree.
  return SmallCircleDegrees(c, meters / SemimajorMeters(fDescriptor) / kDegrees, azimuth, sweep);
}

bool MetricLinePathDrawerImpl::SmallCircle(const Spherical& start, const Spherical& middle, const Spherical& end) {
  if (!Projection()) return false;
  return CommonDrawer(BoundingPlaneCurves::NewSmallCirclePath(Projection(), SphericalCycle(start, 0),
                                                             SphericalCycle(middle, 0), SphericalCycle(end, 0)));
}

// The point is the pole of the circle, which consists of the points a quarter turn away from it.
// The sphere is used here whatever the datum, and the azimuth runs from -pi through 0 at the
// midpoint to pi.
bool MetricLinePathDrawerImpl::GreatCircle(const Spherical& c) {
  if (!Projection()) return false;
  const std::shared_ptr<const IGeodesicsFromOrigin> from = NewGeodesicsFromOrigin(c, Moduli(0, 1));
  return CommonDrawer(NewGlobeCurve(fDescriptor.mapFullProjection, [from](double t) {
    return from->CoordinateAt(EllipsoidalUnits(vrm::piHalf), 2 * vrm::pi * t - vrm::pi);
  }));
}

// As above, c is the pole; azimuth and sweep select an arc as seen from it.
bool MetricLinePathDrawerImpl::GreatCircle(const Spherical& c, vrm::Degrees azimuth, vrm::Degrees sweep) {
  if (!Projection()) return false;
  const double start = azimuth * kDegrees, span = sweep * kDegrees;
  const std::shared_ptr<const IGeodesicsFromOrigin> from = NewGeodesicsFromOrigin(c, Moduli(0, 1));
  return CommonDrawer(NewGlobeCurve(fDescriptor.mapFullProjection, [from, start, span](double t) {
    return from->CoordinateAt(EllipsoidalUnits(vrm::piHalf), start + t * span);
  }));
}

bool MetricLinePathDrawerImpl::GreatCircle(const Spherical& start, const Spherical* middle, const Spherical& end) {
  if (!Projection()) return false;
  Spherical to = end;
  if (middle) {
    // The ends are antipodal when their latitudes cancel and their longitudes lie half a turn
    // apart. For 30 N 90 E and 30 S 90 W both values come out as -pi/2.
    const double ls = IntoPlusMinusPi(start.lambda + vrm::pi), le = IntoPlusMinusPi(end.lambda);
    if (std::fabs(start.phi + end.phi) < 1e-14 && std::fabs(ls - le) < 1e-14) to = *middle;
  }
  // Unlike the circles around a pole, this line follows the datum's ellipsoid, and Geodesic relies
  // on that.
  const std::shared_ptr<const IGeodesic> line = NewGeodesic(start, to, DatumModuli(fDescriptor));
  return CommonDrawer(NewGlobeCurve(fDescriptor.mapFullProjection, [line](double t) {
    return line->CoordinateAt(line->Distance(UnitInterval(t)));
  }));
}

bool MetricLinePathDrawerImpl::Geodesic(const Spherical& start, const Spherical& end) {
  return GreatCircle(start, nullptr, end);
}

bool MetricLinePathDrawerImpl::GeodesicDistance(const Spherical& start, vrm::Degrees azimuth, double meters) {
  if (!Projection()) return false;
  // In units of the semimajor axis, as EllipsoidalUnits expects; a length equal to the axis
  // becomes 1.
  const double length = meters / SemimajorMeters(fDescriptor);
  const std::shared_ptr<const IGeodesic> line = NewGeodesic(start, azimuth * kDegrees, 1, DatumModuli(fDescriptor));
  return CommonDrawer(NewGlobeCurve(fDescriptor.mapFullProjection, [line, length](double t) {
    return line->CoordinateAt(EllipsoidalUnits(t * length));
  }));
}

bool MetricLinePathDrawerImpl::GeodesicCycles(const Spherical& start, vrm::Degrees azimuth, double cycles) {
  if (!Projection()) return false;
  const std::shared_ptr<const IGeodesic> line = NewGeodesic(start, azimuth * kDegrees, 1, DatumModuli(fDescriptor));
  return CommonDrawer(NewGlobeCurve(fDescriptor.mapFullProjection, [line, cycles](double t) {
    // The plain double picks another overload than EllipsoidalUnits does: the argument counts
    // cycles, not length, so no semimajor axis is needed.
    return line->CoordinateAt(double(t * cycles));
  }));
}

bool MetricLinePathDrawerImpl::Rhumb(const Spherical& start, const Spherical& end) {
  if (!Projection()) return false;
  const std::shared_ptr<const IRhumb> line = NewRhumb(start, end, DatumModuli(fDescriptor));
  return CommonDrawer(NewGlobeCurve(fDescriptor.mapFullProjection,
                                    [line](double t) { return line->CoordinateAt(UnitInterval(t)); }));
}

bool MetricLinePathDrawerImpl::RhumbDistance(const Spherical& start, vrm::Degrees bearing, double meters) {
  if (!Projection()) return false;
  // The same conversion as for geodesics, so this too depends on the datum.
  const double length = meters / SemimajorMeters(fDescriptor);
  const std::shared_ptr<const IRhumb> line = NewRhumb(start, bearing * kDegrees, DatumModuli(fDescriptor));
  return CommonDrawer(NewGlobeCurve(fDescriptor.mapFullProjection, [line, length](double t) {
    return line->CoordinateAt(EllipsoidalUnits(t * length));
  }));
}

// The line is followed by longitude, each cycle sweeping a full 2 pi from its origin.
bool MetricLinePathDrawerImpl::RhumbCycles(const Spherical& start, vrm::Degrees bearing, double cycles) {
  if (!Projection()) return false;
  const std::shared_ptr<const IRhumb> line = NewRhumb(start, bearing * kDegrees, DatumModuli(fDescriptor));
  const double origin = line->Origin().lambda;
  return CommonDrawer(NewGlobeCurve(fDescriptor.mapFullProjection, [line, cycles, origin](double t) {
    const double span = t * cycles * 2 * vrm::pi;
    // The latitude needs the whole span, turns included, while the longitude is wrapped for the
    // projection. With 2 cycles from longitude 0, t = 0.625 gives a span of 2.5 pi and a longitude
    // of 0.5 pi.
    return Spherical(line->LatitudeGivenLongitudinalSpan(span), IntoPlusMinusPi(origin + span), 0);
  }));
}

// Goes through the same two matrices as CommonDrawer but fills the dot itself. A point without an
// image on the map gives NaN, and nothing is put on the port.
bool MetricLinePathDrawerImpl::PointLocation(const Spherical& point, double size) {
  if (!Projection()) return false;
  const Vector2 pixel = fDescriptor.pageMatrix.Apply((*Projection())(SphericalCycle(point, 0)));
  const Vector2 q = Render::PointMatrix(fDescriptor).Apply(pixel);
  if (std::isnan(q.x) || std::isnan(q.y)) return false;
  fPort->circle(q.x, q.y, size);
  fPort->fill();
  return true;
}

bool MetricLinePathDrawerImpl::TissotEllipseDegrees(const Spherical& c, vrm::Degrees radius) {
  if (!Projection()) return false;
  return CommonDrawer(std::make_shared<TissotEllipser>(*Projection(), DatumModuli(fDescriptor), c, radius * kDegrees));
}

// The millimetres are converted at the map's effective scale; the local distortion at c then
// stretches the ellipse.
bool MetricLinePathDrawerImpl::TissotEllipseMM(const Spherical& c, double millimeters) {
  return TissotEllipseDegrees(c, MillimetersToDegrees(fDescriptor, millimeters));
}

// The target is the product of the semi-axes, so 1 asks for the line of true area.
bool MetricLinePathDrawerImpl::FlationIsocol(double areaScale) { return Isocol(DistortionMap::Type::Areal, areaScale); }

bool MetricLinePathDrawerImpl::DeformationIsocol(vrm::Degrees d) {
  // The angular measure is in radians, so the target has to be too.
  return Isocol(DistortionMap::Type::Angular, d * kDegrees);
}

bool MetricLinePathDrawerImpl::ScaleIsocol(double scale) { return Isocol(DistortionMap::Type::Scalar, scale); }

// ---------------------------------------------------------------------------
// The layer

namespace Render {

// The latitude comes first in coord.
void AddIntersection(std::string& document, vrm::Degrees radius, vrm::DegreesLatitude latitude,
                     vrm::DegreesLongitude longitude) {
  document += "   <tissot_ellipse coord='" + Formatting::Double(latitude, 6).Units() + "," +
              Formatting::Double(longitude, 6).Units() + "' radius='" + Formatting::Double(radius, 6).Units() +
              "' />\n";
}

// Writes the indicatrices as a metric-line document, so they are drawn by the same processor as
// the user's databases. An empty string means that there is nothing to draw.
std::string IndicatrixDocument(const MapPageItemChurnDescriptor::Class& d) {
  if (!d.graticule) return std::string();
  const Graticule::Class& g = *d.graticule;
  const double ps = g.ParallelSpacing(), ms = g.MeridianSpacing();
  // The meridian origin is counted from the prime meridian, so their sum is the longitude to start
  // from.
  const double po = g.ParallelOrigin(), mo = double(g.PrimeMeridian()) + double(g.MeridianOrigin());
  // A spacing that is not a positive number would never end the sweeps.
  if (!(ps > 0 && ms > 0 && std::isfinite(ps) && std::isfinite(ms) && std::isfinite(po) && std::isfinite(mo)))
    return std::string();
  double radius = MetricLinePathDrawerImpl::MillimetersToDegrees(d, 5);
  const double quarter = 0.25 * std::min(ps, ms);
  // At most a quarter of the smaller spacing, so that neighbours stay apart: with 15 degree
  // spacings the limit is 3.75, and a 5 mm radius of 2.83 degrees is kept. An undefined map scale
  // leaves the quarter.
  radius = std::isnan(radius) ? quarter : std::min(quarter, radius);

  std::string document = "<metric_lines>\n";
  auto row = [&](double phi) {
    check_current_thread_cancel_flag();
    // Two sweeps run outwards from the origin, the second starting one spacing away so the origin
    // is not written twice. From 0 with a spacing of 50 they give 0, 50, 100, 150, then -50, -100,
    // -150.
    for (double lambda = mo; lambda <= 180; lambda += ms) AddIntersection(document, radius, phi, lambda);
    for (double lambda = mo - ms; lambda >= -180; lambda -= ms) AddIntersection(document, radius, phi, lambda);
  };
  // The same scheme in latitude. The poles are included when the spacing hits them, as 15 degrees
  // from the equator does.
  for (double phi = po; phi <= 90; phi += ps) row(phi);
  for (double phi = po - ps; phi >= -90; phi -= ps) row(phi);
  return document + "</metric_lines>";
}

// Draws the indicatrices first and the user's databases after them, so the databases come out on
// top. Without styles, projection or range map there is nothing to draw with.
void MetricLines(Warnings&, MapPageItemChurnDescriptor::Class& d, IGraphicsPort& port) {
  if (!d.lineStyles || !d.mapFullProjection || !d.rangeMap) return;
  const std::shared_ptr<const LineStyles> styles = d.lineStyles;
  if (d.tissotIndicatrices) {
    const std::string document = IndicatrixDocument(d);
    if (!document.empty()) {
      // Declared before the drawer and therefore destroyed after it, so the group encloses all the
      // ellipses and ends with this block.
      const auto group = styles->StyleForPath(kMetricLineTissotEllipse).ScopedTransparencyGroupInGraphicsPort(port);
      MetricLinePathDrawerImpl paths(&port, d);
      MetricLineDrawer drawer(&paths, *styles, &port);
      MetricLineXMLProcessor(&drawer).Process(document);
    }
  }
  // A copy, so the loop does not depend on the descriptor's list staying unchanged during drawing.
  const std::vector<DatabaseAttr::Class> databases = d.databases;
  for (const auto& database : databases) {
    check_current_thread_cancel_flag();
    if (!database.active || database.databaseType != DatabaseAttr::kMetricLineDatabase) continue;
    UTF8String path;
    if (!database.fileLink.Resolve(&path)) continue;
    std::unique_ptr<MetricLineDatabaseReader> reader;
    try {
      reader = std::make_unique<MetricLineDatabaseReader>(path);
    } catch (const File::Exception&) {
      // Only file errors are absorbed here; other exceptions leave the function and end the
      // drawing.
      continue;  // unreadable: skipped
    }
    if (!reader->isMetricLineDatabase) continue;
    // New for each database: styles left open in one document do not carry over to the next, and
    // each path drawer builds its own mesh if isocols are drawn.
    MetricLinePathDrawerImpl paths(&port, d);
    MetricLineDrawer drawer(&paths, *styles, &port);
    MetricLineXMLProcessor(&drawer).Process(reader->fileText);
  }
}

}  // namespace Render
