// The Chamberlin trimetric projection, and the file's registration table.
#include "ChamberlinTrimetric.h"

#include <cmath>
#include <typeinfo>
#include <utility>
#include <vector>

#include "AspectList.h"
#include "GeographicRange.h"
#include "Interruption.h"
#include "NumericalInverse.h"
#include "ProjectionAnalyzer.h"
#include "ProjectionClass.h"
#include "ProjectionOutlines.h"
#include "ProjectionParameters.h"
#include "Transcendental.h"
#include "UserPathSpec.h"

namespace {

constexpr IProjectionDescriptor::Version kVersion = 768;
// A sphere of radius 1, so distances on it are angles in radians and can be compared with pi.
const Moduli kSphere(0, 1);
// Points this far beyond the outline's radius still count as inside it.
constexpr double kDomainSlack = 1e-9;
// The distance in radians from the centre to the point by which Place finds the direction of
// north.
constexpr double kProbe = 1e-4;

// The anchor of parameter i in radians.
Spherical AnchorOf(const ProjectionParameterArray& parameters, std::size_t i) {
  // A missing or null parameter raises the same exception as one of the wrong type, which the
  // reference cast below throws.
  if (i >= parameters.size() || !parameters[i]) throw std::bad_cast();
  const SphericalDegrees d = dynamic_cast<const SphericalPointParameterValue&>(*parameters[i]).Get();
  return Spherical(d.latitude * vrm::toRadians, d.longitude * vrm::toRadians, d.height);
}

// Stands in for a null parameter pointer, so that the base constructor has something to bind to;
// AnchorOf then throws std::bad_cast at the first anchor.
const ProjectionParameterArray& NoParameters() {
  static const ProjectionParameterArray none;
  return none;
}

// Never 0, even for a zero argument: Initialize multiplies a length by it, and a factor of 0 would
// put the second vertex on the first.
double SignOf(double v) { return std::signbit(v) ? -1.0 : 1.0; }

bool Finite(const Vector2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// The largest side of the anchors' triangle.
double LongestSide(const Spherical (&p)[3]) {
  return std::fmax(std::fmax(Distance(p[0], p[1], kSphere), Distance(p[1], p[2], kSphere)),
                   Distance(p[2], p[0], kSphere));
}

}  // namespace

// ===========================================================================
// Free functions

Spherical SphericalCentroid(const ProjectionParameterArray& parameters) {
  // The mean of the three direction vectors, pushed back out to the sphere. Anchors 120° apart on
  // one great circle almost cancel, and the direction left over is then mere rounding.
  Vector3 sum = Vector3(AnchorOf(parameters, 0)) + Vector3(AnchorOf(parameters, 1)) + Vector3(AnchorOf(parameters, 2));
  sum /= 3;
  sum /= sum.Length();
  return Spherical(sum);
}

// Intersects the circle of radius r1 about P with that of radius r2 about Q. The formulas divide
// by coordinate differences, hence the separate cases for centres level with or above each other.
// Which solution comes first depends on the case, so a caller that needs a side must compare them.
void SolveP3(const Vector2& P, const Vector2& Q, double r1, double r2, Vector2& first, Vector2& second) {
  const double x1 = P.x, y1 = P.y, x2 = Q.x, y2 = Q.y;
  if (x1 == x2 && y1 == y2) {
    // Circles with one centre have no definite intersection; the NaN is for the caller to test.
    first = second = Vector2(vrm::Nan, vrm::Nan);
  } else if (y1 == y2) {
    // Initialize puts its first two vertices on the x axis and so comes here. With P = (0, 0), Q =
    // (4, 0), r1 = 3 and r2 = 5 this gives x = 0 and h = 3, hence (0, 3) and (0, -3). Circles that
    // miss each other get h = 0 and two equal points.
    const double x = (x1 * x1 - x2 * x2 + r2 * r2 - r1 * r1) / (2 * (x1 - x2));
    const double h = std::sqrt(std::fmax(0.0, r1 * r1 - (x - x1) * (x - x1)));
    first = Vector2(x, y1 + h);
    second = Vector2(x, y1 - h);
  } else if (x1 == x2) {
    const double y = (y1 * y1 - y2 * y2 + r2 * r2 - r1 * r1) / (2 * (y1 - y2));
    const double h = std::sqrt(std::fmax(0.0, r1 * r1 - (y - y1) * (y - y1)));
    first = Vector2(x1 + h, y);
    second = Vector2(x1 - h, y);
  } else {
    // Subtracting the circles' equations leaves the line x - x2 = u y + e; put into the circle
    // about Q it gives a quadratic for y. The block below does the same with x and y exchanged.
    const double g = x2 - x1, u = (y1 - y2) / g, e = (r1 * r1 - r2 * r2 - y1 * y1 + y2 * y2 - g * g) / (2 * g);
    double ya, yb;
    vrm::Quadratic(u * u + 1, 2 * (u * e - y2), e * e - r2 * r2 + y2 * y2, &ya, &yb);
    const double k = y2 - y1, v = (x1 - x2) / k, w = (r1 * r1 - r2 * r2 - x1 * x1 + x2 * x2 - k * k) / (2 * k);
    double xa, xb;
    vrm::Quadratic(v * v + 1, 2 * (v * w - x2), w * w - r2 * r2 + x2 * x2, &xa, &xb);
    // The x and y roots come from separate quadratics, so nothing ties xa to ya. This squared
    // residual of the circle about P tells which x belongs to ya.
    auto miss = [&](double x) {
      const double m = (x - x1) * (x - x1) + (ya - y1) * (ya - y1) - r1 * r1;
      return m * m;
    };
    // Written as a negation so that a tie or a NaN keeps xa with ya.
    const bool a = !(miss(xb) < miss(xa));
    first = Vector2(a ? xa : xb, ya);
    second = Vector2(a ? xb : xa, yb);
  }
}

// Walks p in place towards less distortion of the given kind. Each move samples headings around
// the last one, takes the best and steps along it; the step shrinks only when the best heading
// turns back.
void SeekStart(Spherical& p, DistortionMap::Type kind, const IProjectionAnalyzer& analyzer) {
  auto measure = [&](const Spherical& x) {
    return std::fabs(kind == DistortionMap::Type::Areal ? analyzer.Area(x) : double(analyzer.Omega(x)));
  };
  const double epsilon = vrm::ScaleX(0.01, -8);
  // Negated so that a NaN measure also returns and leaves p as it was.
  if (!(measure(p) > epsilon)) return;

  Spherical q = p;
  double step = 0.01, best = 0;
  bool first = true;
  for (int moves = 0;; ++moves) {
    // The nine samples cover the full circle in steps of 45°, centred on the previous heading; the
    // first and the last are the same direction.
    double centre = best, span = vrm::twoPi;
    for (;;) {
      double bestValue = INFINITY;
      for (int k = -4; k <= 4; ++k) {
        const double a = centre + span * k / 8;
        const double value = measure(CoordinateAt(q, EllipsoidalUnits(step), vrm::Radians(a), kSphere));
        // A strict comparison against infinity passes over NaN samples. If all nine are NaN, the
        // walk keeps its previous heading.
        if (value < bestValue) {
          bestValue = value;
          best = a;
        }
      }
      // Turning back: the minimum was passed, so look again closer by.
      const bool reversal = !first && std::cos(centre - best) < 0;
      // For example, a walk heading 90° that now finds 270° best halves its step from 0.01 to
      // 0.005 and samples again from 247.5° to 292.5°, 5.625° apart. Those headings all lie within
      // 22.5° of the new centre, so the second look cannot count as another reversal.
      if (reversal) step /= 2;
      span /= 8;
      if (!reversal || step < epsilon) break;
      centre = best;
      first = false;
    }
    q = CoordinateAt(q, EllipsoidalUnits(step), vrm::Radians(best), kSphere);
    // Ends once the step is below the tolerance, or after 101 moves if the walk never settles.
    if (step < epsilon || moves > 99) break;
    first = false;
  }
  p = q;
}

// ===========================================================================
// The triangle

ChamberlinTrimetricBase::ChamberlinTrimetricBase(const ProjectionParameterArray& parameters, double e2) {
  Initialize(parameters, e2);
}

// The order of the steps matters. The triangle comes first, under a provisional identity
// placement, because the inverse and the analyzer evaluate this object while the centre is still
// being sought. Place then sets the final shift and turn. Throws std::bad_cast for anchors that
// are not spherical points, and ProjectionError for anchors that give no usable map.
void ChamberlinTrimetricBase::Initialize(const ProjectionParameterArray& parameters, double e2) {
  for (std::size_t i = 0; i < 3; ++i) fP[i] = AnchorOf(parameters, i);
  fE2 = e2;
  fRotation[0] = 1;
  fRotation[1] = 0;
  fRotation[2] = 0;
  fRotation[3] = 1;
  fWeight = 1.0 / 3;
  fT = Vector2(0, 0);
  // Only the starting point for the numerical inverse below, not the map's centre.
  const Spherical c0 = SphericalCentroid(parameters);

  const double d12 = Distance(fP[0], fP[1], kSphere), d23 = Distance(fP[1], fP[2], kSphere),
               d31 = Distance(fP[2], fP[0], kSphere);
  // Coincident anchors give no triangle.
  if (!(d12 > 0 && d23 > 0 && d31 > 0)) throw ProjectionError(ProjectionError::eIncompatibleParameters);
  for (int i = 0; i < 3; ++i) fAzimuth[i] = Azimuth(fP[i], fP[(i + 1) % 3], kSphere);
  // Edge 3 is stored as seen from anchor 3, so the direction from anchor 1 to anchor 3 needs its
  // own azimuth.
  const double az13 = Azimuth(fP[0], fP[2], kSphere);

  fV[0] = Vector2(0, 0);
  // Anchor 2 goes right of anchor 1 when its azimuth is positive, left when it is negative, at its
  // true distance.
  fV[1] = Vector2(SignOf(fAzimuth[0]) * d12, 0);
  Vector2 upper, lower;
  SolveP3(fV[0], fV[1], d31, d23, upper, lower);
  // Puts the pair into a known order whatever SolveP3 returned first; the choice of side below
  // relies on it.
  if (upper.y < lower.y) std::swap(upper, lower);
  // Azimuths grow clockwise, so a positive difference, once brought into [-pi, pi), puts anchor 3
  // left of the edge. Azimuths of 70° to anchor 2 and 150° to anchor 3 give -80°, and with V2 on
  // the right the lower point is taken.
  double delta = fAzimuth[0] - az13;
  while (delta < -vrm::pi) delta += vrm::twoPi;
  while (delta >= vrm::pi) delta -= vrm::twoPi;
  // P3 to the left of P1 -> P2 goes to the left of V1 -> V2.
  fV[2] = (fV[1].x < 0) != (delta >= 0) ? upper : lower;
  if (!Finite(fV[1]) || !Finite(fV[2])) throw ProjectionError(ProjectionError::eIncompatibleParameters);

  // Values fixed by the anchors, kept so that Triangle does not derive them again for each point.
  for (int i = 0; i < 3; ++i) {
    const Vector2 edge = fV[(i + 1) % 3] - fV[i];
    fEdgeLength[i] = edge.Length();
    fEdgeDirection[i] = edge / fEdgeLength[i];
    vrm::SinCos(fAzimuth[i], &fSinAzimuth[i], &fCosAzimuth[i]);
    double sinPhi, cosPhi, sinLambda, cosLambda;
    vrm::SinCos(fP[i].phi, &sinPhi, &cosPhi);
    vrm::SinCos(fP[i].lambda, &sinLambda, &cosLambda);
    // The anchor's direction with its east and north tangents; Triangle reads distance and bearing
    // from them by dot and cross products.
    fUnit[i] = Vector3(cosPhi * cosLambda, cosPhi * sinLambda, sinPhi);
    fEast[i] = Vector3(-sinLambda, cosLambda, 0);
    fNorth[i] = Vector3(-sinPhi * cosLambda, -sinPhi * sinLambda, cosPhi);
  }
  const Vector2 g = ((fV[0] + fV[1]) + fV[2]) * fWeight;

  // The centre: the point of the plane centroid, moved to the least areal distortion near it.
  const SphericalCycle c1 = (*NewNumericalInverse(*this, SphericalCycle(c0, 0)))(g);
  if (c1.IsNan()) throw ProjectionError(ProjectionError::eIncompatibleParameters);
  fCentre = Spherical(c1.phi, c1.lambda, 0);
  const std::shared_ptr<IProjectionAnalyzer> analyzer = NewProjectionAnalyzer(*this, e2);
  SeekStart(fCentre, DistortionMap::Type::Areal, *analyzer);
  // The second walk starts at the centre just found and heads for less angular distortion; the
  // direction from the centre to its end becomes the derived spin.
  Spherical c3 = fCentre;
  SeekStart(c3, DistortionMap::Type::Angular, *analyzer);
  const double spin = Azimuth(fCentre, c3, kSphere);
  // Comes after both walks, since it reads fCentre and changes where each point lands.
  Place();
  fDerived = ProjectionCenter(vrm::Latitude(fCentre.phi), vrm::Longitude(fCentre.lambda), vrm::Radians(spin));
  // The walks and Place can still produce NaN, so their results are tested before the object
  // counts as built.
  if (fCentre.IsNan() || !Finite(fT) || !std::isfinite(fRotation[0]) || !std::isfinite(fRotation[1]) ||
      !std::isfinite(spin))
    throw ProjectionError(ProjectionError::eIncompatibleParameters);
}

// Moves the centre's image to the origin and turns the plane so that north points up there. It
// must run while fT is zero and fRotation the identity, because it measures the map as it stands.
void ChamberlinTrimetricBase::Place() {
  const Vector2 c = (*this)(SphericalCycle(fCentre, 0));
  fT = Vector2(-c.x, -c.y);
  // North of the centre, or south of it beside the pole.
  const bool south = fCentre.phi + kProbe > vrm::piHalf;
  const SphericalCycle probe(south ? fCentre.phi - kProbe : fCentre.phi + kProbe, fCentre.lambda, 0, 0);
  // Already includes the new shift, so q is the direction from the origin to the probe.
  const Vector2 q = (*this)(probe);
  const double theta = vrm::Atan2(q.y, q.x);
  // A north probe seen at 60° gives a turn of 30° and lands at 90°. Beside the pole, a south probe
  // seen at -120° also gives 30° and lands at -90°, straight down.
  const double alpha = -(theta - vrm::piHalf + (south ? vrm::pi : 0));
  double s, co;
  vrm::SinCos(alpha, &s, &co);
  fRotation[0] = co;
  fRotation[1] = s;
  fRotation[2] = -s;
  fRotation[3] = co;
}

Vector2 ChamberlinTrimetricBase::operator()(const SphericalCycle& p) const { return Placed(Triangle(p) * fWeight); }

Vector2 ChamberlinTrimetricBase::Placed(const Vector2& triangle) const {
  // The shift must precede the turn: the centre is then at the origin, and the rotation leaves it
  // there.
  const Vector2 v = triangle + fT;
  return Vector2(v.x * fRotation[0] + v.y * fRotation[2], v.x * fRotation[1] + v.y * fRotation[3]);
}

// For each edge, the intersection of the circles about its ends on the side where the point lies of
// the edge's great circle; then the centroid of the three.
Vector2 ChamberlinTrimetricBase::Triangle(const SphericalCycle& p) const {
  double sinPhi, cosPhi, sinLambda, cosLambda;
  vrm::SinCosPair(vrm::Radians(p.phi), vrm::Radians(p.lambda), &sinPhi, &cosPhi, &sinLambda, &cosLambda);
  const Vector3 x(cosPhi * cosLambda, cosPhi * sinLambda, sinPhi);
  double r[3];
  // The arctangent of cross and dot product stays accurate for points close to an anchor or to its
  // antipode, where an arc cosine loses digits.
  for (int i = 0; i < 3; ++i) r[i] = vrm::Atan2(fUnit[i].Cross(x).Length(), fUnit[i].Dot(x));
  Vector2 sum(0, 0);
  for (int i = 0; i < 3; ++i) {
    const int j = (i + 1) % 3;
    const double d = fEdgeLength[i];
    const Vector2& e = fEdgeDirection[i];
    // The distance from vertex i along the edge to the foot of the circles' common chord. Radii 3
    // and 4 with d = 5 give a = 1.8, and below h = 2.4.
    const double a = (r[i] * r[i] - r[j] * r[j] + d * d) / (2 * d);
    // The half chord from the smaller circle, which stays exact when that circle is a point.
    const double small = r[j] < r[i] ? r[j] : r[i], foot = r[j] < r[i] ? d - a : a;
    // By the triangle inequality on the sphere the circles meet, so a negative difference is
    // rounding, for points on the edge's great circle; the clamp keeps the root from becoming NaN.
    const double h = std::sqrt(std::fmax(0.0, small * small - foot * foot));
    // The sign of the point's azimuth from anchor i less the edge's: clockwise of the edge is +.
    const double side = x.Dot(fEast[i]) * fCosAzimuth[i] - x.Dot(fNorth[i]) * fSinAzimuth[i];
    const double s = std::signbit(side) ? -h : h;
    // (e.y, -e.x) is the edge's direction turned clockwise.
    sum += Vector2(fV[i].x + a * e.x + s * e.y, fV[i].y + a * e.y - s * e.x);
  }
  // Left undivided: operator() applies fWeight. At an anchor, the three intersections fall on its
  // own vertex.
  return sum;
}

// ===========================================================================
// The projection

ChamberlinTrimetric::ChamberlinTrimetric(std::shared_ptr<const Datum> datum, const ProjectionCenter& /*aspectCenter*/,
                                         const ProjectionCenter& centerSetting,
                                         std::shared_ptr<const ProjectionParameterArray> parameters,
                                         ProjectionTraitsSet traits)
    : ChamberlinTrimetricBase(parameters ? *parameters : NoParameters(), datum ? datum->ESquared() : 0.0),
      Projection(std::move(datum), DerivedCentre(), centerSetting, std::move(parameters), traits) {
  // Called in the body, when both bases are complete: it reads the anchors and the derived centre.
  SetBoundariesImpl();
}

ChamberlinTrimetric::ChamberlinTrimetric(const ChamberlinTrimetric& source)
    : ChamberlinTrimetricBase(source), Projection(source) {
  // The copied outline curve still refers to the source projection, so the copy builds its own
  // around this object.
  SetBoundariesImpl();
}

Vector2 ChamberlinTrimetric::FImpl(const SphericalCycle& p) const {
  // The base's formula has no limit of its own, so the domain is enforced here.
  if (!InDomainImpl(p)) return Vector2(vrm::Nan, vrm::Nan);
  return ChamberlinTrimetricBase::operator()(p);
}

bool ChamberlinTrimetric::InDomainImpl(const SphericalCycle& p) const {
  if (!InStandardGeographicRange(p)) return false;
  // The haversine is compared with two precomputed bounds first; only points in the thin band
  // between them need the exact distance.
  const double h = fCentreTrig.SquareSinCHalf(p, vrm::Nan);
  if (h < fSurelyInside) return true;
  if (h > fSurelyOutside) return false;
  return fFromCentre->Distance(p) <= fRadius + kDomainSlack;
}

void ChamberlinTrimetric::SetBoundariesImpl() {
  Spherical anchors[3] = {Anchor(0), Anchor(1), Anchor(2)};
  const double m = LongestSide(anchors);
  // 0.9 of twice the longest side, with the double capped at 120° but not below the side itself.
  // Sides of 40°, 100° and 150° give radii of 72°, 108° and 135°.
  fRadius = 0.9 * std::fmax(m, std::fmin(2 * m, vrm::twoPi / 3));
  fFromCentre = NewGeodesicsFromOrigin(Centre(), kSphere);
  fCentreTrig = SphericalDistance(Centre());
  // A part in 1e9 of the haversine moves the distance far more than its rounding.
  const double limit = fRadius + kDomainSlack, s = vrm::Sin(vrm::Radians(limit / 2));
  // A haversine lies between 0 and 1, so the fallbacks -1 and 2 switch both shortcuts off and
  // leave the decision to the distance.
  fSurelyInside = limit < vrm::pi ? s * s * (1 - 1e-9) : -1;
  fSurelyOutside = limit < vrm::pi ? s * s * (1 + 1e-9) : 2;
  // The curve holds a pointer to this projection, which is why each copy must run this method for
  // itself.
  fCurve = std::make_shared<ChSmallCircle>(fFromCentre, Centre(), fRadius, this);
  SetBounds(OutlinePath({fCurve}));
}

std::shared_ptr<IProjection> ChamberlinTrimetric::CloneImpl() const {
  return std::make_shared<ChamberlinTrimetric>(*this);
}

Vector2 ChSmallCircle::FImpl(UnitParameter t) const {
  // As t runs from 0 to 1 the azimuth makes one full turn, so t = 0.25 is the point at 90°. These
  // points lie right on the domain's radius, and the slack in InDomainImpl keeps rounding from
  // turning them into NaN.
  const Spherical p = fGeodesics->CoordinateAt(EllipsoidalUnits(fRadius), vrm::Radians(vrm::twoPi * double(t)));
  return (*fProjection)(SphericalCycle(p, 0));
}

ProjectionCenter ChamberlinCenter::operator()(const ProjectionParameterArray& parameters) const {
  // Runs the whole derivation, walks included, and throws what Initialize throws for unsuitable
  // anchors.
  return ChamberlinTrimetricBase(parameters, fE2).DerivedCentre();
}

// ===========================================================================
// Descriptor

ChamberlinTrimetricDescriptor::ChamberlinTrimetricDescriptor()
    : ProjectionDescriptor(kVersion, UTF8String("Chamberlin trimetric"), UTF8String("Chamberlin trimetric"),
                           UTF8String(), NewAzimuthal(), std::make_shared<AspectList>()) {
  const struct {
    const char* title;
    double latitude, longitude;
  } anchors[] = {{"Anchor point 1", vrm::DMS(24, 25, 0), vrm::DMS(-19, 3, 0)},
                 {"Anchor point 2", vrm::DMS(24, 8, 48), vrm::DMS(59, 3, 0)},
                 {"Anchor point 3", vrm::DMS(-35, 0, 0), vrm::DMS(20, 0, 0)}};
  auto parameters = std::make_shared<ProjectionParameterArray>();
  for (const auto& a : anchors)
    parameters->push_back(std::make_shared<SphericalPointParameterValue>(UTF8String(a.title),
                                                                         SphericalDegrees(a.latitude, a.longitude)),
                          true, true);
  // Computed by the same function object type that is passed below for the parametric aspect, so
  // the stored centre agrees with the default anchors.
  const ProjectionCenter centre = ChamberlinCenter(0)(*parameters);
  AddAspect<ChamberlinTrimetric>(
      AspectsToFill(), Aspect::ProjectionAspects::Parametric, AspectDatum(DatumModels::Spherical), parameters,
      AltNames("Chamberlin trimetric"), AltNames("Chamberlin trimetric"),
      std::make_shared<SmallCircleUserPathSpec>(SphericalDegrees(0, 0), vrm::Degrees(90)), centre,
      ProjectionTraitsSet::FromBits(0), IInterruption::NewNil(), 1, vrm::Longitude(0),
      std::make_shared<ChamberlinCenter>(0));
}

// ===========================================================================
// Registration

const ProjectionDescriptorMakers& ChamberlinTrimetricMakers() {
  // Built on the first call, so the registration below can use it during static initialisation.
  static const ProjectionDescriptorMakers makers = {
      [] { return ProjectionDescriptorPtr(std::make_shared<ChamberlinTrimetricDescriptor>()); },  // "Chamberlin trimetric"
  };
  return makers;
}

namespace {
// Its initialiser is run for the side effect of registering the family.
const bool kRegistered = ProjectionDescriptors::RegisterFamily(ChamberlinTrimetricMakers());
}  // namespace
