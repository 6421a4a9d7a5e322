// The closed Werner, the Lambert azimuthal equal-area map and its stretch, and the
// experimental "Test 2 Projection" built on the heart.
#include "TestProjection2.h"

#include <cmath>
#include <iostream>
#include <limits>

#include "BoundingPlaneCurves.h"
#include "Geodesics.h"
#include "IPlanePath.h"
#include "EquatorialDescriptor.h"
#include "ProjectionManager.h"
#include "ProjectionOutlines.h"
#include "Pseudoconics.h"
#include "SphericalTransform.h"
#include "Transcendental.h"

namespace {

// Closes the Werner's gap by sliding what lies above height pi/2 sideways to the centre line,
// provides a Lambert azimuthal equal-area map and a stretched variant with inverses for both, and
// maps the globe through the heart after drawing its points toward a centre at latitude -60
// degrees. ClosedWerner needs its Initialize before use, since the search bracket and the offset
// are set there; ClosedWernerProjection calls it from both constructors. Test2ProjectionEquatorial
// prepares its helpers in Initialize, prints samples along its western edge and sets its bounds
// last. Its FImpl goes through the heart.
constexpr double kPi = vrm::pi;
constexpr double kHalfPi = vrm::piHalf;
constexpr double kDeg = 0.017453292519943295;

Vector2 At(const ForwardTransformation& f, double phi, double lambda) { return f(SphericalCycle(phi, lambda, 0, 0)); }

const std::shared_ptr<const Datum>& Sphere() {
  static const auto sphere = std::make_shared<const Datum>(DefaultSphericalDatum());
  return sphere;
}

std::shared_ptr<IProjection> NamedWerner() { return GetNamedProjectionPtr(UTF8String("Werner"), Sphere(), 0, nullptr); }

// Minus the y on the meridian -pi: its minimum is the meridian's highest point.
class Top : public ScalarFunction {
 public:
  explicit Top(const ForwardTransformation& f) : fF(f) {}
  double operator()(double phi) const override { return -At(fF, phi, -kPi).y; }

 private:
  const ForwardTransformation& fF;
};

// The y on the meridian -pi minus a target height.
class Rim : public ScalarFunction {
 public:
  Rim(const ForwardTransformation& f, double target) : fF(f), fTarget(target) {}
  double operator()(double phi) const override { return At(fF, phi, -kPi).y - fTarget; }

 private:
  const ForwardTransformation& fF;
  double fTarget;
};

// Both ends of each range count as inside, and a NaN in either angle fails because comparisons
// with NaN are false.
bool OnTheGlobe(const SphericalCycle& p) {
  return p.phi >= -kHalfPi && p.phi <= kHalfPi && p.lambda >= -kPi && p.lambda <= kPi && !std::isnan(p.height);
}

}  // namespace

// ===========================================================================
// The closed Werner

ClosedWerner::ClosedWerner(std::shared_ptr<IProjection> w) : werner(std::move(w)) {}

void ClosedWerner::Initialize() {
  // This must come first: CloseAndUnitScale uses the latitude of the meridian's highest point as
  // the lower end of its root search.
  topLatitude = Minimum(0, kPi / 4, kHalfPi, 1e-14, Top(werner)).first;
  // The cap matters just for the pole's own call below; once it is infinite again, the min in
  // CloseAndUnitScale returns the point's own height.
  rimCap = At(werner, 60 * kDeg, -kPi).y;
  yOffset = 0;
  yOffset = CloseAndUnitScale(Spherical(kHalfPi, 0, 0)).y;
  rimCap = std::numeric_limits<double>::infinity();
}

// Points at or below height pi/2 are merely moved by yOffset. Higher ones are also moved sideways
// by the gap's half-width at their height; that shift depends on y alone, so it is a shear and
// keeps areas.
Vector2 ClosedWerner::CloseAndUnitScale(const Spherical& p) const {
  Vector2 v = werner(SphericalCycle(p.phi, p.lambda, p.height, 0));
  if (v.y > kHalfPi) {
    const Rim rim(werner, std::min(rimCap, v.y));
    // The gap's edge is the part of the outer meridian between its highest point and the pole, so
    // the bracket starts at topLatitude and leaves out the other latitude with the same height.
    const double phiR = Root(topLatitude, (kHalfPi + topLatitude) / 2, kHalfPi, 1e-14, rim, vrm::Nan, vrm::Nan);
    // A height the gap's edge never reaches has no closed point.
    if (!(std::fabs(rim(phiR)) <= 1e-9)) return Vector2(vrm::Nan, vrm::Nan);
    const double xR = At(werner, phiR, -kPi).x;
    // The western half moves right and the eastern half left, so the edge itself arrives at x = 0.
    // The sign bit puts a longitude of -0.0 in the western half.
    v.x += (std::signbit(p.lambda) ? 1 : -1) * std::fabs(xR);
  }
  return Vector2(v.x, v.y - yOffset);
}

ClosedWernerProjection::ClosedWernerProjection(std::shared_ptr<const Datum> datum,
                                               const ProjectionCenter& aspectCenter,
                                               const ProjectionCenter& centerSetting,
                                               std::shared_ptr<const ProjectionParameterArray> parameters,
                                               ProjectionTraitsSet traits)
    : Projection(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits),
      closed(NamedWerner()) {
  Initialize();
}

ClosedWernerProjection::ClosedWernerProjection(const ClosedWernerProjection& source)
    : Projection(source), closed(NamedWerner()) {
  // A copy gets its own closed Werner and runs the whole setup again, so its bounds are made from
  // this object and not from the source. CloneImpl pays the same cost.
  Initialize();
}

std::shared_ptr<IProjection> ClosedWernerProjection::CloneImpl() const {
  return std::make_shared<ClosedWernerProjection>(*this);
}

void ClosedWernerProjection::Initialize() {
  closed.Initialize();
  // FImpl subtracts yNorth, so it has to be known before the bounds are made; the pole then lands
  // at height pi/2.
  yNorth = closed.CloseAndUnitScale(Spherical(kHalfPi, 0, 0)).y;
  SetBoundariesImpl();
}

Vector2 ClosedWernerProjection::FImpl(const SphericalCycle& p) const {
  const Vector2 v = closed.CloseAndUnitScale(p);
  return Vector2(v.x, v.y - yNorth + kHalfPi);
}

void ClosedWernerProjection::SetBoundariesImpl() { SetBounds(GetPseudocylindricPath(this)); }

// ===========================================================================
// Lambert azimuthal equal-area and its stretch

Vector2 LamEq::operator()(const SphericalCycle& p) const {
  double sp, cp, sl, cl;
  vrm::SinCos(p.phi, &sp, &cp);
  vrm::SinCos(p.lambda, &sl, &cl);
  // At the equator and longitude pi/2 the cosines give k = sqrt(2), so the point goes to (sqrt(2),
  // 0), its chord length from the centre.
  const double k = std::sqrt(2 / (1 + cp * cl));
  return Vector2(k * cp * sl, k * sp);
}

SphericalCycle LamEq::operator()(const Vector2& p) const {
  const double x = p.x, y = p.y, r2 = x * x + y * y;
  // The centre, where the general form divides zero by zero.
  if (r2 == 0) return SphericalCycle(0, 0, 0, 0);
  // With r the chord length, the cosine of the angle from the centre is (2 - r2) / 2, and s is the
  // sine of that angle times |y| / r. For (0, 1) this gives sqrt(3/4), so latitude 60 degrees and
  // longitude 0.
  double s = std::sqrt(y * y * (1 - (2 - r2) * (2 - r2) / 4) / r2);
  if (y < 0) s = -s;
  const double phi = vrm::Asin(s);
  const double c = std::sqrt(1 - s * s);
  // On the equator s / y is its limit sqrt(1 - r2 / 4).
  const double e = y == 0 ? x * std::sqrt(1 - r2 / 4) / c : x * s / (y * c);
  const double lambda = vrm::Atan2(e, (r2 - 2) / (-2 * c));
  return SphericalCycle(phi, lambda, 0, 0);
}

Vector2 LamEqStretch::operator()(const SphericalCycle& p) const {
  const LamEq lambert;
  const double m = factor;
  const Vector2 v0 = lambert(p);
  // The latitude on the centre line at this height. An arcsine ends at 90 degrees, so past |y| =
  // sqrt(2) it folds back: y = sqrt(3) lies 120 degrees from the centre but gives 60, which the
  // first branch below turns back into 180 - 60 = 120.
  const double psi = lambert(Vector2(0, v0.y)).phi;
  double t, psiP;
  if (std::fabs(v0.y) > m) {
    t = std::sqrt(1 - vrm::Cos(psi));
    psiP = kPi - std::fabs(psi);
    if (std::signbit(p.phi)) psiP = -psiP;
  } else {
    t = std::sqrt(1 + vrm::Cos(psi));
    psiP = psi;
  }
  // With a the unfolded angle, t = sqrt(2) cos(a/2), while y = 2 sin(a/2) changes by cos(a/2) per
  // unit of a. The two factors cancel, so areas change by the constant sqrt(2) / m.
  return Vector2(v0.x * t / m, psiP);
}

SphericalCycle LamEqStretch::operator()(const Vector2& p) const {
  const LamEq lambert;
  const double m = factor, a = std::fabs(p.y);
  const bool beyond = a > kHalfPi;
  double v = p.y, lambda0 = 0;
  if (beyond) {
    // Folds the angle back below 90 degrees and reads the height on the opposite meridian instead.
    // For 120 degrees it maps latitude 60 at longitude pi, where k = 2 and the height is sqrt(3).
    v = p.y < 0 ? -(kPi - a) : kPi - a;
    lambda0 = kPi;
  }
  const double Y = lambert(SphericalCycle(v, lambda0, 0, 0)).y;
  double c = vrm::Cos(v);
  // The cosine of the folded angle has the wrong sign for the full one; negating it makes sqrt(c +
  // 1) equal the t of the forward map, which the next line divides out.
  if (beyond) c = -c;
  const double Xs = p.x * m / std::sqrt(c + 1);
  return lambert(Vector2(Xs, Y));
}

// ===========================================================================
// Test 2 Projection

void Test2ProjectionEquatorial::Initialize() {
  const ProjectionConst& k = Const();
  closedProjection =
      std::make_shared<ClosedWernerProjection>(k.datum, k.aspectCenter, k.centerSetting, k.parameters, k.traits);
  werner = NamedWerner();
  closedWerner = std::make_shared<ClosedWerner>(werner);
  closedWerner->Initialize();

  auto parameters = std::make_shared<ProjectionParameterArray>();
  conics::PushLatitude(*parameters, "Standard parallel", 85, std::make_shared<StandardParallelFilter>());
  parameters->push_back(
      std::make_shared<RealParameterValue>(UTF8String("Meridian duplication factor x >> 0"), 1.4), true, true);
  // FImpl dereferences the heart, so it has to exist before the loop and the bounds below map
  // points through this object.
  heart = GetNamedProjectionPtr(UTF8String("heart"), Sphere(), 0, parameters);

  const double lambda0 = -kPi + std::ldexp(1.0, -45);
  double phi = -89.999999 * kDeg;
  for (int i = 0; i < 180; ++i, phi += kDeg) {
    const SphericalCycle p(phi, lambda0, 0, 0);
    std::cout << p << "; " << (*this)(p) << "\n";
  }
  SetBoundariesImpl();
}

Vector2 Test2ProjectionEquatorial::FImpl(const SphericalCycle& p) const {
  if (!OnTheGlobe(p)) return Vector2(vrm::Nan, vrm::Nan);
  const Spherical A(-60 * kDeg, 0, 0);
  EllipsoidalUnits d;
  vrm::Radians az;
  DistanceAndAzimuth(A, p, d, az, Moduli(0, 1));
  // Distances from A shrink to 6/7 along an unchanged azimuth, so a point 70 degrees away comes to
  // 60. The factor 7/6 at the end undoes this scale in the plane.
  const Spherical B = CoordinateAt(A, EllipsoidalUnits(d * 180 / 210), az, Moduli(0, 1));
  // The largest shrunk distance is 180 * 6/7 = 154.29 degrees; going north from latitude -60 it
  // ends 4.29 degrees past the pole, the size of this turn.
  const CoordinateRotation turn(vrm::Longitude(0), vrm::Latitude(-4.285714285714285 * kDeg), vrm::Radians(0));
  const SphericalCycle C = turn(SphericalCycle(B, 0));
  const Vector2 v = (*heart)(C);
  return Vector2(v.x * 1.1666666666666667, v.y * 1.1666666666666667);
}

void Test2ProjectionEquatorial::SetBoundariesImpl() {
  using namespace BoundingPlaneCurves;
  // The sides stop at 60 degrees because the antipode of FImpl's centre lies there on the outer
  // meridian. Below it the shortest way from the centre to that meridian crosses the south pole,
  // above it the north pole, where both sides meet inside the map.
  const double e = std::ldexp(1.0, -45), L = -kPi + e, R = kPi - e, S = -89.999999 * kDeg, T = 60 * kDeg - e;
  const double m60 = -60 * kDeg, m30 = -30 * kDeg, p30 = 30 * kDeg;
  const std::shared_ptr<IPlanePath::IWritable> path = IPlanePath::NewWritable();
  // The curves run up the western side, east along T, down the eastern side and back west along S.
  // Each starts where the previous one ends, so their order and directions must be kept for the
  // outline to close.
  for (const CurvePtr& c :
       {NewMeridian(this, L, S, m60), NewMeridian(this, L, m60, m30), NewMeridian(this, L, m30, 0),
        NewMeridian(this, L, 0, p30), NewMeridian(this, L, p30, T), NewParallel(this, T, L, R, East),
        NewMeridian(this, R, T, p30), NewMeridian(this, R, p30, 0), NewMeridian(this, R, 0, m30),
        NewMeridian(this, R, m30, m60), NewMeridian(this, R, m60, S), NewParallel(this, S, R, L, West)})
    path->Add(c);
  path->EndPath();
  SetBounds(IPlanePath::ConvertToReadable(
      std::make_shared<const std::vector<std::shared_ptr<IPlanePath::IWritable>>>(1, path)));
}

namespace {

class Test2ProjectionDescriptor : public EquatorialDescriptor<Test2ProjectionEquatorial> {
 public:
  Test2ProjectionDescriptor() : EquatorialDescriptor("Test 2 Projection", "Test 2 Projection", NewMiscellaneous(), ProjectionTraitsSet(ProjectionTraits::IsAuthalic)) {}
};

}  // namespace

ProjectionDescriptorPtr GetTest2Projection() { return std::make_shared<Test2ProjectionDescriptor>(); }
