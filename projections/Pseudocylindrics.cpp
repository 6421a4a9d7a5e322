// The pseudocylindric family: sinusoidal, Mollweide and the projections built on
// them, Robinson, Snyder's minimum-error projections, and the other members of the
// family, with the family's registration table.
#include "Pseudocylindrics.h"
#include "PseudocylindricsEckert.h"
#include "PseudocylindricsHufnagel.h"
#include "PseudocylindricsPutnins.h"
#include "PseudocylindricsWagner.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "BoundingPlaneCurves.h"
#include "IPersistable.h"
#include "IPlanePath.h"
#include "NumericalInverse.h"
#include "NumericalMethods.h"
#include "ProjectionAnalyzer.h"
#include "ProjectionFactory.h"
#include "SinusoidalMollweide.h"

using namespace pseudocylindrics;

// ---- sinusoidal ----

Vector2 SinusoidalEquatorial::FImpl(const SphericalCycle& p) const {
  return Vector2(WrappingLongitude(p) * vrm::CosInline(p.phi), p.phi);
}

SphericalCycle SinusoidalEquatorial::FImpl(const Vector2& p) const {
  if (p.y < -vrm::piHalf || p.y > vrm::piHalf) return NoLocation();
  const double c = vrm::Cos(p.y);
  // The pole's longitude is undetermined: it inverts to longitude 0.
  if (c == 0 && p.x == 0) return Location(p.y, 0);
  return Location(p.y, InverseLongitude(p.x / c));
}

void SinusoidalEquatorial::InverseRowImpl(const double* x, double y, uint32_t count, SphericalCycle* out) const {
  if (y < -vrm::piHalf || y > vrm::piHalf) {
    std::fill(out, out + count, NoLocation());
    return;
  }
  const double c = vrm::Cos(y);
  for (uint32_t i = 0; i < count; ++i)
    out[i] = c == 0 && x[i] == 0 ? Location(y, 0) : Location(y, InverseLongitude(x[i] / c));
}

bool SinusoidalEquatorial::LatitudePartImpl(double phi, LatitudePart& part) const {
  part.a = vrm::Cos(phi);
  return true;
}

Vector2 SinusoidalEquatorial::ForwardAtLatitudeImpl(const SphericalCycle& p, const LatitudePart& part) const {
  return Vector2(WrappingLongitude(p) * part.a, p.phi);
}

void SinusoidalEquatorial::SetBoundariesImpl() { SetBounds(GetPseudocylindricPath(this)); }

std::shared_ptr<const IProjectionAnalyzer> SinusoidalEquatorial::MakeAnalyzerImpl() const {
  return std::make_shared<SinusoidalAnalyzer>(*this, Const().datum->ESquared());
}

double SinusoidalAnalyzer::XPartialPhiImpl(const Spherical& p) const { return -p.lambda * vrm::Sin(p.phi); }
double SinusoidalAnalyzer::XPartialLambdaImpl(const Spherical& p) const { return vrm::Cos(p.phi); }

void SinusoidalAnalyzer::PhiPartialsImpl(const Spherical& p, double& xphi, double& yphi) const {
  xphi = XPartialPhiImpl(p);
  yphi = YPartialPhiImpl(p);
}

void SinusoidalAnalyzer::LambdaPartialsImpl(const Spherical& p, double& xlambda, double& ylambda) const {
  xlambda = XPartialLambdaImpl(p);
  ylambda = YPartialLambdaImpl(p);
}

void SinusoidalAnalyzer::PartialsImpl(const Spherical& p, double& xphi, double& xlambda, double& yphi,
                                      double& ylambda) const {
  PhiPartialsImpl(p, xphi, yphi);
  LambdaPartialsImpl(p, xlambda, ylambda);
}

void SinusoidalAnalyzer::TissotABImpl(const Spherical& p, double& a, double& b) const {
  // The longitude wrapped without a cycle shift.
  const double m = std::fabs(CycleLongitude(p.lambda, 0) * vrm::Sin(p.phi));
  const double r = std::sqrt(m * m + 4);
  a = (r + m) / 2;
  b = (r - m) / 2;
}

double SinusoidalAnalyzer::TissotAImpl(const Spherical& p) const {
  double a, b;
  TissotABImpl(p, a, b);
  return a;
}

double SinusoidalAnalyzer::TissotBImpl(const Spherical& p) const {
  double a, b;
  TissotABImpl(p, a, b);
  return b;
}

vrm::Radians SinusoidalAnalyzer::ArealIsocolAzimuthImpl(const Spherical& p, double& north, double& east) const {
  north = 0;
  east = 0;
  return -vrm::Atan2(p.lambda * vrm::Cos(p.phi), vrm::Sin(p.phi));
}

SinusoidalDescriptor::SinusoidalDescriptor() : FamilyDescriptor("sinusoidal", "sinusoidal") {
  AddEquatorial<SinusoidalEquatorial>(AspectRecipe(AltNames("sinusoidal", "Sanson-Flamsteed", "Mercator equal-area"),
                                                   AltNames("sinusoidal", "Sanson-Flamsteed", "Mercator equal-area"),
                                                   0x0B));
}

// ---- Newton start tables ----

pseudocylindrics::NewtonStartTable::NewtonStartTable(const std::function<double(double)>& f, double top, int order)
    : fTop(top), fFTop(f(top)), fOrder(order) {
  fInverseStep = kNodes / OrderRoot(fFTop - f(0), order);
  constexpr double h = 1e-6;
  fInverseSlope = h / (f(h) - f(0));
  fLinearBound = 1e-4 * fFTop;
  for (int i = 0; i <= kNodes + 1; ++i) {
    // f(top) - f(top - b) = w^order, increasing in b, by bisection.
    const double w = i / fInverseStep, gap = order == 1 ? w : order == 2 ? w * w : w * w * w;
    double lo = 0, hi = 2 * top;
    for (int k = 0; k < 64; ++k) {
      const double mid = (lo + hi) / 2;
      (fFTop - f(top - mid) < gap ? lo : hi) = mid;
    }
    fB[i] = (lo + hi) / 2;
  }
}

// ---- Mollweide, Bromley and Atlantis ----

const NewtonStartTable& pseudocylindrics::MollweideStartTable() {
  static const NewtonStartTable table([](double t) { return 2 * t + std::sin(2 * t); }, vrm::piHalf, 3);
  return table;
}

const NewtonStartTable& pseudocylindrics::SineSumStartTable() {
  static const NewtonStartTable table([](double t) { return t + std::sin(t); }, vrm::piHalf, 1);
  return table;
}

void MollweideEquatorial::Initialize() {
  fYFactor = kSqrt2;
  fInverseYFactor = kHalfSqrt2;
  fInversePi = 1 / vrm::pi;
  fXFactor = fInversePi * 2.8284271247461903;
  fTolerance = kTolerance;
  SetBoundariesImpl();
}

LatitudePart MollweideEquatorial::MollweidePart(double phi) const {
  double s, c;
  MollweideSinCos(phi, fTolerance, s, c);
  return LatitudePart{c, fYFactor * s};
}

Vector2 MollweideEquatorial::MollweideAtLatitude(const SphericalCycle& p, const LatitudePart& part) const {
  return Vector2(WrappingLongitude(p) * fXFactor * part.a, part.b);
}

Vector2 MollweideEquatorial::FImpl(const SphericalCycle& p) const {
  return MollweideAtLatitude(p, MollweidePart(p.phi));
}

bool MollweideEquatorial::LatitudePartImpl(double phi, LatitudePart& part) const {
  part = MollweidePart(phi);
  return true;
}

Vector2 MollweideEquatorial::ForwardAtLatitudeImpl(const SphericalCycle& p, const LatitudePart& part) const {
  return MollweideAtLatitude(p, part);
}

MollweideEquatorial::Row MollweideEquatorial::RowAt(double y) const {
  const double s = InverseUnit(y * fInverseYFactor);
  if (std::isnan(s)) return Row{s, s, s};
  const double theta = vrm::Asin(s), c = std::sqrt(1 - s * s);
  return Row{s, c, vrm::Asin((s * c + theta) * 2 * fInversePi)};
}

SphericalCycle MollweideEquatorial::InverseInRow(double x, const Row& row) const {
  const double s = row.s, c = row.c;
  if (std::isnan(s)) return NoLocation();
  // A pole is one point, which the forward leaves within rounding of the axis.
  if (c == 0) return std::fabs(x) <= 1e-15 ? Location(std::copysign(vrm::piHalf, s), 0) : NoLocation();
  // x / (x factor c) rather than (pi/2) x (1/sqrt 2) / c: the equator's end at 2 sqrt 2 comes back at pi.
  // Toward the poles c, from 1 - s^2, carries s's rounding (a few units) divided by c^2: so does the
  // bounding meridian's longitude, by up to pi times that.
  const double lambda =
      ClampedWithin(x / (fXFactor * c), vrm::pi, kLongitudeSlack + 8 * vrm::pi * vrm::granularity / (c * c));
  if (std::isnan(lambda)) return NoLocation();
  return Location(row.phi, lambda);
}

SphericalCycle MollweideEquatorial::FImpl(const Vector2& p) const { return InverseInRow(p.x, RowAt(p.y)); }

void MollweideEquatorial::InverseRowImpl(const double* x, double y, uint32_t count, SphericalCycle* out) const {
  const Row row = RowAt(y);
  for (uint32_t i = 0; i < count; ++i) out[i] = WithinRange(InverseInRow(x[i], row));
}

void MollweideEquatorial::SetBoundariesImpl() { SetBounds(GetCylindricPath(this)); }

// The outline the Mollweide part set traces this object, so it follows these scales.
void BromleyEquatorial::Initialize() {
  fXScale = vrm::piHalf / kSqrt2;
  fYScale = kSqrt2 / vrm::piHalf;
}

Vector2 BromleyEquatorial::FImpl(const SphericalCycle& p) const {
  return BromleyEquatorial::ForwardAtLatitudeImpl(p, MollweidePart(p.phi));
}

Vector2 BromleyEquatorial::ForwardAtLatitudeImpl(const SphericalCycle& p, const LatitudePart& part) const {
  const Vector2 m = MollweideAtLatitude(p, part);
  return Vector2(m.x * fXScale, m.y * fYScale);
}

SphericalCycle BromleyEquatorial::FImpl(const Vector2& p) const {
  return MollweideEquatorial::FImpl(Vector2(p.x * fYScale, p.y * fXScale));
}

std::shared_ptr<IProjection> BromleyEquatorial::CloneImpl() const { return std::make_shared<BromleyEquatorial>(*this); }

Vector2 AtlantisEquatorial::FImpl(const SphericalCycle& p) const {
  return AtlantisEquatorial::ForwardAtLatitudeImpl(p, MollweidePart(p.phi));
}

Vector2 AtlantisEquatorial::ForwardAtLatitudeImpl(const SphericalCycle& p, const LatitudePart& part) const {
  const Vector2 m = MollweideAtLatitude(p, part);
  return Vector2(m.y, -m.x);
}

SphericalCycle AtlantisEquatorial::FImpl(const Vector2& p) const {
  return MollweideEquatorial::FImpl(Vector2(-p.y, p.x));
}

void AtlantisEquatorial::SetBoundariesImpl() { SetBounds(GetCylindricPath(this)); }

std::shared_ptr<IProjection> AtlantisEquatorial::CloneImpl() const {
  return std::make_shared<AtlantisEquatorial>(*this);
}

MollweideDescriptor::MollweideDescriptor() : FamilyDescriptor("Mollweide", "Mollweide") {
  AddEquatorial<MollweideEquatorial>(AspectRecipe(
      AltNames("Mollweide", "homolographic", "homalographic", "Babinet", "elliptical", "Hufnagel/Hufnagel I"),
      AltNames("Mollweide", "homolographic", "homalographic", "Babinet", "elliptical", "I"), 9));
}

BromleyDescriptor::BromleyDescriptor() : FamilyDescriptor("Bromley", "Bromley") {
  AddEquatorial<BromleyEquatorial>(
      AspectRecipe(AltNames("Bromley"), AltNames("Bromley"), 9)
          .Centre(DegreesCentre(0, 0, 0))
          .Invariants(ProjectionInvariants(false, true, false, ProjectionParameterArray(), {})));
}

AtlantisDescriptor::AtlantisDescriptor() : FamilyDescriptor("Atlantis", "Atlantis") {
  AddEquatorial<AtlantisEquatorial>(
      AspectRecipe(AltNames("Atlantis"), AltNames("Atlantis"), 9)
          .Centre(DegreesCentre(45, -30, 90))
          .Invariants(ProjectionInvariants(false, true, true, ProjectionParameterArray(), {})));
}

// ---- Goode, Philbrick and Boggs ----

namespace {

// +1 for a clear sign bit, -1 for a set one.
double SignOf(double phi) { return std::signbit(phi) ? -1.0 : 1.0; }

// The outline through the meridians -pi and pi - 2^-51, each split at the latitudes
// given from south to north, and the two pole lines.
PlanePathListPtr SplitMeridiansOutline(const ForwardTransformation* f, std::initializer_list<double> splits) {
  using BoundingPlaneCurves::NewMeridian;
  using BoundingPlaneCurves::NewParallel;
  constexpr double east = vrm::pi - kInvertedConicEdge;
  std::vector<double> cuts{-vrm::piHalf};
  cuts.insert(cuts.end(), splits.begin(), splits.end());
  cuts.push_back(vrm::piHalf);
  const std::shared_ptr<IPlanePath::IWritable> path = IPlanePath::NewWritable();
  for (std::size_t i = 0; i + 1 < cuts.size(); ++i) path->Add(NewMeridian(f, -vrm::pi, cuts[i], cuts[i + 1]));
  path->Add(NewParallel(f, vrm::piHalf, -vrm::pi, east, BoundingPlaneCurves::East));
  for (std::size_t i = cuts.size() - 1; i > 0; --i) path->Add(NewMeridian(f, east, cuts[i], cuts[i - 1]));
  path->Add(NewParallel(f, -vrm::piHalf, east, -vrm::pi, BoundingPlaneCurves::West));
  path->EndPath();
  return IPlanePath::ConvertToReadable(
      std::make_shared<const std::vector<std::shared_ptr<IPlanePath::IWritable>>>(1, path));
}

}  // namespace

JointConstants pseudocylindrics::ComputeJointConstants(bool southern) {
  const auto [phi, y] = SinusoidalMollweideJoint();
  return JointConstants{southern ? -phi : phi, kSqrt2, 2.8284271247461903 / vrm::pi, y - phi, kTolerance};
}

// Up to this sine of the Mollweide angle the arcsines of the piece's inverse lie as near the
// root as the forward's Newton angle lets a check tell; beyond it 1 - s^2 and the latitude's
// arcsine lose digits, and the forward checks the start.
constexpr double kUncheckedSine = 0.84;

void GoodeEquatorial::Initialize() {
  fConstants = ComputeJointConstants(false);
  fUncheckedY = kUncheckedSine * fConstants.sqrt2 - fConstants.offset;
  SetBoundariesImpl();
}

namespace {

// Cos's bits inline for |phi| < pi/4, where the sinusoid band lies: SinCos's cosine there.
inline double BandCosine(double phi) {
  double s, c;
  vrm::SinCosInline(vrm::Radians(phi), &s, &c);
  return c;
}

// Asin's bits inline for |x| <= 1: the arctangent of x / sqrt((1 - x)(1 + x)), which stays
// below 1 for |x| < 0.7.
inline double InlineAsin(double x) {
  const __m128d q = _mm_set_sd(x / std::sqrt((1.0 - x) * (1.0 + x)));
  return _mm_cvtsd_f64(std::fabs(x) < 0.7 ? vrm::AtanLanesInline<false>(q) : vrm::AtanLanesInline<true>(q));
}

// Goode's Mollweide piece beyond the joints, with the sine and cosine of its angle.
Vector2 GoodeMollweidePiece(const JointConstants& k, const SphericalCycle& p, double& s, double& c) {
  vrm::SinCosInline(vrm::Radians(CompositeMollweideTheta(p.phi, k.tolerance)), &s, &c);
  return Vector2(c * (k.xFactor * WrappingLongitude(p)), k.sqrt2 * s - SignOf(p.phi) * k.offset);
}

}  // namespace

Vector2 GoodeEquatorial::FImpl(const SphericalCycle& p) const {
  double s, c;
  if (std::fabs(p.phi) > fConstants.joint) return GoodeMollweidePiece(fConstants, p, s, c);
  return Vector2(BandCosine(p.phi) * WrappingLongitude(p), p.phi);
}

namespace {

// The Mollweide angle's derivative in latitude, pi cos phi / (4 cos^2 theta); NaN at a pole.
double MollweideThetaSlope(double phi, double cosTheta) {
  const double f = 4 * cosTheta * cosTheta;
  return f > 0 ? vrm::pi * vrm::Cos(phi) / f : vrm::Nan;
}

// Partials of the sinusoid between the joints and of the shifted Mollweide beyond them;
// at a pole, where the Mollweide angle's derivative has no finite value, the numerical ones.
class GoodeAnalyzer : public ClosedFormPartials {
 public:
  GoodeAnalyzer(const ForwardTransformation& f, double eSquared, const JointConstants& constants)
      : ClosedFormPartials(f, eSquared), fC(constants) {}
  GoodeAnalyzer(const GoodeAnalyzer& other) = default;
  std::shared_ptr<IProjectionAnalyzer> Clone() const override { return std::make_shared<GoodeAnalyzer>(*this); }

  // Beyond the joints the image and the partials share one Mollweide angle, each as the forward
  // and FirstPartials give it.
  bool ImageAndPartials(const SphericalCycle& p, Vector2& image, double d[4]) const override {
    if (!(std::fabs(p.phi) > fC.joint)) return ClosedFormPartials::ImageAndPartials(p, image, d);
    double s, c;
    image = GoodeMollweidePiece(fC, p, s, c);
    MollweidePartials(p, s, c, d);
    return std::isfinite(d[0]) && std::isfinite(d[1]) && std::isfinite(d[2]) && std::isfinite(d[3]);
  }

 protected:
  void FirstPartials(const Spherical& p, double d[4]) const override {
    if (std::fabs(p.phi) <= fC.joint) {
      double s, c;
      vrm::SinCosInline(vrm::Radians(p.phi), &s, &c);
      d[0] = -s * p.lambda;
      d[1] = c;
      d[2] = 1;
      d[3] = 0;
      return;
    }
    double s, c;
    vrm::SinCosInline(vrm::Radians(CompositeMollweideTheta(p.phi, fC.tolerance)), &s, &c);
    MollweidePartials(p, s, c, d);
  }

 private:
  // The Mollweide piece's partials from the sine and cosine of its angle.
  void MollweidePartials(const Spherical& p, double s, double c, double d[4]) const {
    const double slope = MollweideThetaSlope(p.phi, c);
    if (!std::isfinite(slope)) {
      ProjectionAnalyzer::PartialsImpl(p, d[0], d[1], d[2], d[3]);
      return;
    }
    d[0] = -fC.xFactor * p.lambda * s * slope;
    d[1] = fC.xFactor * c;
    d[2] = fC.sqrt2 * c * slope;
    d[3] = 0;
  }

  JointConstants fC;
};

// The closed-form inverses of Goode's two pieces, where the point lies on the map; NaN elsewhere.
class GoodeStart : public InverseTransformation {
 public:
  explicit GoodeStart(const JointConstants& constants) : fC(constants) {}
  SphericalCycle operator()(const Vector2& v) const override {
    double phi, lambda;
    if (std::fabs(v.y) <= fC.joint) {
      phi = v.y;
      lambda = v.x / BandCosine(phi);
    } else {
      const double s = std::copysign((std::fabs(v.y) + fC.offset) / fC.sqrt2, v.y);
      if (!(std::fabs(s) <= 1)) return SphericalCycle();
      const double theta = InlineAsin(s), c = std::sqrt(1 - s * s);
      phi = InlineAsin(std::clamp((2 * theta + 2 * s * c) / vrm::pi, -1.0, 1.0));
      lambda = c == 0 ? 0 : v.x / (fC.xFactor * c);
    }
    if (!(std::fabs(lambda) <= vrm::pi)) return SphericalCycle();
    return SphericalCycle(phi, lambda, 0, 0);
  }

 private:
  JointConstants fC;
};

// (x - sin x) / x^3 in powers of x^2 through x^18: below x = 1.2 the terms beyond lie under 2^-60.
constexpr double kSineRemainderSeries[10] = {1.0 / 6,
                                       -1.0 / 120,
                                       1.0 / 5040,
                                       -1.0 / 362880,
                                       1.0 / 39916800,
                                       -1.0 / 6227020800,
                                       1.0 / 1307674368000,
                                       -1.0 / 355687428096000,
                                       1.0 / 121645100408832000,
                                       -1.0 / 51090942171709440000.0};
constexpr double kPiHalfLow = 6.123233995736766e-17, kPiLow = 1.2246467991473532e-16;
constexpr double kPolarCheckedWithin = 1e-3;

// The Mollweide piece's inverse toward a pole, every quantity from its distance to the pole:
// 1 - s = (sqrt2 - |y| - offset) / sqrt2, where sqrt2 - |y| is exact; the angle's complement
// delta = 2 atan sqrt((1 - s) / (1 + s)); 1 - sin phi = (2 delta - sin 2 delta) / pi by its
// series, less pi's rounding as the forward's pi sin phi takes it; the latitude's complement the
// same half-angle arctangent of that. NaN off the map, where the longitude rounds beyond pi, and
// within kPolarCheckedWithin of the pole, where the forward's Newton angle stops short of its
// root by more than the inverse bound and the forward checks the start.
SphericalCycle GoodePolarInverse(const JointConstants& k, const Vector2& v) {
  const double d = (k.sqrt2 - std::fabs(v.y)) - k.offset;
  if (!(d >= 0)) return SphericalCycle();
  const double u = d / k.sqrt2, c = std::sqrt(u * (2 - u));
  const double delta = 2 * _mm_cvtsd_f64(vrm::AtanLanesInline<false>(_mm_set_sd(std::sqrt(u / (2 - u)))));
  const double x = 2 * delta, x2 = x * x;
  double series = kSineRemainderSeries[9];
  for (int j = 8; j >= 0; --j) series = series * x2 + kSineRemainderSeries[j];
  const double m = (x * x2 * series - kPiLow) / vrm::pi;
  const double epsilon = 2 * _mm_cvtsd_f64(vrm::AtanLanesInline<false>(_mm_set_sd(std::sqrt(m / (2 - m)))));
  if (!(epsilon >= kPolarCheckedWithin)) return SphericalCycle();
  const double lambda = v.x / (k.xFactor * c);
  if (!(std::fabs(lambda) <= vrm::pi)) return SphericalCycle();
  return SphericalCycle(std::copysign(vrm::piHalf + (kPiHalfLow - epsilon), v.y), lambda, 0, 0);
}

}  // namespace

std::shared_ptr<const IProjectionAnalyzer> GoodeEquatorial::MakeAnalyzerImpl() const {
  return std::make_shared<GoodeAnalyzer>(*this, Const().datum ? Const().datum->ESquared() : 0.0, fConstants);
}

std::shared_ptr<const InverseTransformation> GoodeEquatorial::NewInverseStart() const {
  return std::make_shared<GoodeStart>(fConstants);
}

SphericalCycle GoodeEquatorial::FImpl(const Vector2& p) const {
  if (std::fabs(p.y) <= fConstants.joint) {
    // The sinusoid's start, checked by its forward image from the same cosine: ExactImage, where
    // only x can miss and the bound's scale max(1, |p|) needs its root only beyond 1.
    const double c = BandCosine(p.y), lambda = p.x / c;
    if (std::fabs(lambda) <= vrm::pi) {
      const double l2 = p.x * p.x + p.y * p.y, bound = kExactImageBound * (l2 <= 1 ? 1.0 : std::sqrt(l2)),
                   dx = c * lambda - p.x;
      if (dx * dx <= bound * bound) return SphericalCycle(p.y, lambda, 0, 0);
    }
    return Projection::FImpl(p);
  }
  if (std::fabs(p.y) > fUncheckedY) {
    const SphericalCycle s = GoodePolarInverse(fConstants, p);
    if (InStandardGeographicRange(s)) return s;
  }
  // Off the map, or at its edge: the start where the forward takes it back, else the inverter.
  const SphericalCycle s = GoodeStart(fConstants)(p);
  if (InStandardGeographicRange(s) && (std::fabs(p.y) <= fUncheckedY || ExactImage(FImpl(s), p))) return s;
  return Projection::FImpl(p);
}

void GoodeEquatorial::SetBoundariesImpl() {
  SetBounds(SplitMeridiansOutline(this, {-fConstants.joint, fConstants.joint}));
}

void PhilbrickEquatorial::Initialize() {
  fConstants = ComputeJointConstants(true);
  SetBoundariesImpl();
}

Vector2 PhilbrickEquatorial::FImpl(const SphericalCycle& p) const {
  const double lambda = WrappingLongitude(p);
  if (p.phi > fConstants.joint) {
    double s, c;
    vrm::SinCos(CompositeMollweideTheta(p.phi, fConstants.tolerance), &s, &c);
    return Vector2(c * (fConstants.xFactor * lambda), fConstants.sqrt2 * s);
  }
  return Vector2(vrm::CosInline(p.phi) * lambda, p.phi + SignOf(p.phi) * fConstants.offset);
}

SphericalCycle PhilbrickEquatorial::InverseStart(const Vector2& v) const {
  const JointConstants& k = fConstants;
  double phi, lambda;
  if (v.y > kUncheckedSine * k.sqrt2) {
    // Toward the pole the angle from its distance to the pole, the northern piece unshifted.
    JointConstants north = k;
    north.offset = 0;
    SphericalCycle s = GoodePolarInverse(north, v);
    if (InStandardGeographicRange(s)) {
      // The abscissa is the longitude's multiple along the parallel: one step takes the
      // longitude to the forward's own angle there.
      const double x = FImpl(s).x;
      if (x != 0 && std::isfinite(x)) {
        const double lambda = s.lambda * (v.x / x);
        if (std::fabs(lambda) <= vrm::pi) s.lambda = lambda;
      }
      return s;
    }
  }
  if (v.y > k.joint - k.offset) {
    const double s = v.y / k.sqrt2;
    if (!(std::fabs(s) <= 1)) return SphericalCycle();
    const double theta = InlineAsin(s), c = std::sqrt((1 - s) * (1 + s));
    phi = InlineAsin(std::clamp((2 * theta + 2 * s * c) / vrm::pi, -1.0, 1.0));
    lambda = c == 0 ? 0 : v.x / (k.xFactor * c);
  } else {
    phi = v.y + k.offset;
    if (!(phi >= -vrm::piHalf)) return SphericalCycle();
    const double c = std::cos(phi);
    lambda = c == 0 ? 0 : v.x / c;
  }
  if (!(std::fabs(lambda) <= vrm::pi)) return SphericalCycle();
  return SphericalCycle(phi, lambda, 0, 0);
}

void PhilbrickEquatorial::SetBoundariesImpl() { SetBounds(SplitMeridiansOutline(this, {fConstants.joint})); }

void BoggsEquatorial::Initialize() {
  fSqrt2 = kSqrt2;
  fSecantWeight = vrm::pi / 2.8284271247461903;
  fXFactor = 2.00276;
  fYFactor = 0.4993109508877749;
  fTolerance = kTolerance;
  SetBoundariesImpl();
}

bool BoggsEquatorial::LatitudePartImpl(double phi, LatitudePart& part) const {
  if (std::fabs(phi) == vrm::piHalf) {
    part = LatitudePart{vrm::Nan, (phi + SignOf(phi) * fSqrt2) * fYFactor};
    return true;
  }
  double sinPhi, cosPhi, s, c;
  vrm::SinCosLatitude(phi, &sinPhi, &cosPhi);
  CompositeMollweideSinCos(phi, sinPhi, fTolerance, s, c);
  part = LatitudePart{fSecantWeight / c + 1 / vrm::CosOf(phi, cosPhi), (fSqrt2 * s + phi) * fYFactor};
  return true;
}

Vector2 BoggsEquatorial::ForwardAtLatitudeImpl(const SphericalCycle& p, const LatitudePart& part) const {
  if (std::fabs(p.phi) == vrm::piHalf) return Vector2(0, part.b);
  return Vector2(fXFactor * WrappingLongitude(p) / part.a, part.b);
}

VRM_FORWARD_FROM_LATITUDE_PART(BoggsEquatorial)

void BoggsEquatorial::SetBoundariesImpl() { SetBounds(GetPseudocylindricPath(this)); }

GoodeDescriptor::GoodeDescriptor() : FamilyDescriptor("Goode homolosine", "Goode homolosine") {
  AddEquatorial<GoodeEquatorial>(
      AspectRecipe(AltNames("Goode homolosine", "homolosine"), AltNames("Goode homolosine", "homolosine"), 8)
          .Interruption(IInterruption::NewGoodeContinental()));
}

PhilbrickDescriptor::PhilbrickDescriptor() : FamilyDescriptor("Philbrick Sinu-Mollweide", "Sinu-Mollweide") {
  AddEquatorial<PhilbrickEquatorial>(AspectRecipe(AltNames("Philbrick Sinu-Mollweide"), AltNames("Sinu-Mollweide"), 8)
                                         .Interruption(IInterruption::NewPhilbrick())
                                         .Centre(DegreesCentre(55, 20, 0)));
}

BoggsDescriptor::BoggsDescriptor() : FamilyDescriptor("Boggs eumorphic", "Boggs eumorphic") {
  AddEquatorial<BoggsEquatorial>(AspectRecipe(AltNames("Boggs eumorphic"), AltNames("Boggs eumorphic"), 8)
                                     .Interruption(IInterruption::NewBoggs()));
}

// ---- Robinson ----

namespace robinson {

constexpr int kNodes = 21;
// -5, 0, 5, ..., 95 degrees.
constexpr double kLatitudes[kNodes] = {
    -5 * vrm::toRadians, 0 * vrm::toRadians,  5 * vrm::toRadians,  10 * vrm::toRadians, 15 * vrm::toRadians,
    20 * vrm::toRadians, 25 * vrm::toRadians, 30 * vrm::toRadians, 35 * vrm::toRadians, 40 * vrm::toRadians,
    45 * vrm::toRadians, 50 * vrm::toRadians, 55 * vrm::toRadians, 60 * vrm::toRadians, 65 * vrm::toRadians,
    70 * vrm::toRadians, 75 * vrm::toRadians, 80 * vrm::toRadians, 85 * vrm::toRadians, 90 * vrm::toRadians,
    95 * vrm::toRadians};
constexpr double kX[kNodes] = {1.0007, 1.0,   0.9986, 0.9954, 0.99,   0.9822, 0.973,  0.96,   0.9427, 0.9216, 0.8962,
                               0.8679, 0.835, 0.7986, 0.7597, 0.7186, 0.6732, 0.6213, 0.5722, 0.5322, 0.5013};
constexpr double kY[kNodes] = {-0.062, 0.0,    0.062,  0.124,  0.186,  0.248,  0.31,   0.372,  0.434, 0.4958, 0.5571,
                               0.6176, 0.6769, 0.7346, 0.7903, 0.8435, 0.8936, 0.9394, 0.9761, 1.0,   1.0111};
// Spline second derivatives at 0, 5, ..., 95 degrees, per square degree.
constexpr double kX2[20] = {0.0,          -8.8138e-05,  -7.9446e-05,  -0.000122075, -8.253e-06,
                            -0.000180911, -0.000180099, -0.000130691, -0.000209136, -6.4763e-05,
                            -0.00022781,  -0.000127996, -0.000100205, -7.118e-05,   -0.000143071,
                            -0.000388534, 0.0001372092, 0.0005116977, 0.0005116977, 0.0005116977};
constexpr double kY2[20] = {0.0,          -2e-09,       1.01e-08,     -3.8e-08,     1.42e-07,
                            -5.3e-07,     1.978e-06,    -7.382e-06,   -2.0449e-05,  -3.082e-05,
                            -4.8267e-05,  -6.4107e-05,  -7.93e-05,    -9.8689e-05,  -0.000125939,
                            -0.000141551, -0.000339852, -0.000683036, -0.000683036, -0.000683036};
// Highest power first: X in cos|phi|, Y in |phi|.
constexpr double kXPolynomial[7] = {2.89479499, -9.64032533, 12.28109008, -7.55104003,
                                    2.17021966, 0.31282821,  0.53229485};
constexpr double kYPolynomial[7] = {-0.11644816, 0.47079191, -0.75459766, 0.54880353,
                                    -0.17518679, 0.73004682, -0.00023656};
constexpr double kXScale = 0.8487, kYScale = 1.3523, kInverseYScale = 0.7394808844191377;

double Horner(const double (&c)[7], double t) {
  double v = c[0];
  for (int i = 1; i < 7; ++i) v = v * t + c[i];
  return v;
}

// The first node of the four-node window for a latitude in radians; the latitude is
// held to [0, 90] degrees so that the window stays inside the table.
int WindowStart(double phi) {
  // The floor clamped to [0, 18], without the library's fmin, fmax and floor: above 0 the
  // truncation is the floor, and NaN falls to 0.
  const double f = phi * vrm::toDegrees * 0.2;
  const int u = f >= 18 ? 18 : f > 0 ? int(f) : 0;
  return u < 11 ? u : u - 1;
}

// The spline value of a table at m degrees in [0, 90].
double SplineValue(const double* table, const double* second, double m) {
  int u;
  double v, w;
  if (m >= 90) {
    u = 17;
    v = m - 5;
    w = 90;
  } else {
    u = int(std::floor(m / 5));
    v = 5.0 * u;
    w = v + 5;
  }
  const double A = (w - m) / 5, B = (m - v) / 5;
  return (A * table[u + 1] + B * table[u + 2]) +
         ((A * A * A - A) * second[u] + (B * B * B - B) * second[u + 1]) * 25 / 6;
}

// The cubic of each window through its four nodes, in t = phi less the window's second node,
// for both tables: the power coefficients from the divided differences in long double.
struct WindowCubics {
  double x[18][4], y[18][4];
  WindowCubics() {
    for (int j = 0; j < 18; ++j) {
      Expand(kX + j, j, x[j]);
      Expand(kY + j, j, y[j]);
    }
  }
  static void Expand(const double* values, int j, double (&c)[4]) {
    long double d[4], v[4];
    for (int i = 0; i < 4; ++i) {
      d[i] = (long double)kLatitudes[j + i] - kLatitudes[j + 1];
      v[i] = values[i];
    }
    for (int m = 1; m < 4; ++m)
      for (int i = 3; i >= m; --i) v[i] = (v[i] - v[i - 1]) / (d[i] - d[i - m]);
    // v0 + v1 (t - d0) + v2 (t - d0) t + v3 (t - d0) t (t - d2), as d1 = 0.
    const long double c3 = v[3], c2 = v[2] - v[3] * (d[0] + d[2]), c1 = v[1] - v[2] * d[0] + v[3] * d[0] * d[2];
    c[0] = values[1];
    c[1] = double(c1);
    c[2] = double(c2);
    c[3] = double(c3);
  }
};

const WindowCubics& Cubics() {
  static const WindowCubics cubics;
  return cubics;
}

// A window's cubic at t from the window's origin.
double Cubic(const double (&c)[4], double t) { return ((c[3] * t + c[2]) * t + c[1]) * t + c[0]; }

}  // namespace robinson

double RobinsonEquatorial::Window(const double* table, int j, double phi) {
  double v, dy;
  InterExtrapolate(robinson::kLatitudes + j, table + j, 4, phi, &v, &dy);
  return v;
}

// Neville's scheme on the four nodes from j, as InterExtrapolate runs it, for both tables at once:
// the differences of the abscissae are shared.
Vector2 RobinsonEquatorial::InterpolatedXY(double a) {
  using namespace robinson;
  const int j = WindowStart(a);
  const double* xa = kLatitudes + j;
  const double* xs = kX + j;
  const double* ys = kY + j;
  int ns = 0;
  double dif = std::fabs(a - xa[0]);
  double cx[4], dx[4], cy[4], dy[4];
  for (int i = 0; i < 4; ++i) {
    const double dift = std::fabs(a - xa[i]);
    if (dift < dif) {
      ns = i;
      dif = dift;
    }
    cx[i] = dx[i] = xs[i];
    cy[i] = dy[i] = ys[i];
  }
  double x = xs[ns], y = ys[ns];
  int k = ns;
  for (int m = 1; m < 4; ++m) {
    for (int i = 0; i < 4 - m; ++i) {
      const double ho = xa[i] - a, hp = xa[i + m] - a, den = ho - hp;
      const double qx = (cx[i + 1] - dx[i]) / den, qy = (cy[i + 1] - dy[i]) / den;
      dx[i] = hp * qx;
      cx[i] = ho * qx;
      dy[i] = hp * qy;
      cy[i] = ho * qy;
    }
    if (2 * k < 4 - m) {
      x = x + cx[k];
      y = y + cy[k];
    } else {
      x = x + dx[k - 1];
      y = y + dy[k - 1];
      --k;
    }
  }
  return Vector2(x, y);
}

Vector2 RobinsonEquatorial::WindowCubicXY(double a) {
  using namespace robinson;
  const int j = WindowStart(a);
  const WindowCubics& w = Cubics();
  const double t = a - kLatitudes[j + 1];
  return Vector2(Cubic(w.x[j], t), Cubic(w.y[j], t));
}

Vector2 RobinsonEquatorial::InterpolatedXYByTables(double a) {
  const int j = robinson::WindowStart(a);
  return Vector2(Window(robinson::kX, j, a), Window(robinson::kY, j, a));
}

void RobinsonEquatorial::Initialize() {
  fStyle = kInterpolation;
  const ProjectionParameterArray* parameters = Const().parameters.get();
  if (parameters && parameters->size() > 0) {
    if (const auto* style = dynamic_cast<const EnumerationParameterValue*>((*parameters)[0].get())) {
      // An enumeration with more choices passes the factory's type check.
      if (style->Get() > kPolynomial) throw ProjectionFactoryError(ProjectionFactoryError::eParameterValue);
      fStyle = style->Get();
    }
  }
  SetBoundariesImpl();
}

bool RobinsonEquatorial::LatitudePartImpl(double phi, LatitudePart& part) const {
  using namespace robinson;
  if (!(std::fabs(phi) <= vrm::piHalf)) return false;
  const double a = std::fabs(phi);
  double X, Y;
  switch (fStyle) {
    case kSpline:
      X = SplineValue(kX, kX2, a * vrm::toDegrees);
      Y = SplineValue(kY, kY2, a * vrm::toDegrees);
      break;
    case kPolynomial: {
      X = Horner(kXPolynomial, vrm::Cos(a));
      // Only Y(|phi|) - c0 is mirrored, so y rises through the equator.
      const double c0 = kYPolynomial[6];
      part = LatitudePart{X * kXScale, (c0 + (phi < 0 ? -1 : 1) * (Horner(kYPolynomial, a) - c0)) * kYScale};
      return true;
    }
    default: {
      const Vector2 v = WindowCubicXY(a);
      X = v.x;
      Y = v.y;
    }
  }
  const double y = Y * kYScale;
  part = LatitudePart{X * kXScale, phi < 0 ? -y : y};
  return true;
}

Vector2 RobinsonEquatorial::ForwardAtLatitudeImpl(const SphericalCycle& p, const LatitudePart& part) const {
  double lambda;
  if (!DomainCheckedLongitude(p, lambda)) return NoPoint();
  return Vector2(lambda * part.a, part.b);
}

VRM_FORWARD_FROM_LATITUDE_PART(RobinsonEquatorial)

SphericalCycle RobinsonEquatorial::FImpl(const Vector2& p) const {
  if (fStyle != kInterpolation) {
    const SphericalCycle s = Projection::FImpl(p);
    return Location(s.phi, s.lambda);
  }
  return InverseInRow(p.x, p.y, RowAt(p.y));
}

void RobinsonEquatorial::InverseRowImpl(const double* x, double y, uint32_t count, SphericalCycle* out) const {
  if (fStyle != kInterpolation) return Projection::InverseRowImpl(x, y, count, out);
  const Row row = RowAt(y);
  for (uint32_t i = 0; i < count; ++i) out[i] = WithinRange(InverseInRow(x[i], y, row));
}

SphericalCycle RobinsonEquatorial::InverseInRow(double x, double y, const Row& row) {
  if (std::isnan(x) || std::isnan(row.phi)) return NoLocation();
  return Location(y < 0 ? -row.phi : row.phi, InverseLongitude(x / row.xScale));
}

RobinsonEquatorial::Row RobinsonEquatorial::RowAt(double y) const {
  using namespace robinson;
  if (std::isnan(y)) return Row{vrm::Nan, vrm::Nan};
  const double target = std::fabs(y) * kInverseYScale;
  if (target > 1) return Row{vrm::Nan, vrm::Nan};
  // The 5-degree band of the table whose nodes bracket the target, and the forward's cubic
  // there: Newton's steps on that cubic and its derivative from the chord's latitude, while they
  // bring the value closer, then again in the window the answer's latitude falls in.
  int u = 0;
  while (u < 17 && kY[u + 2] <= target) ++u;
  const WindowCubics& w = Cubics();
  const double band = kLatitudes[u + 2] - kLatitudes[u + 1];
  double phi = kLatitudes[u + 1] + band * ((target - kY[u + 1]) / (kY[u + 2] - kY[u + 1]));
  for (int pass = 0; pass < 2; ++pass) {
    const int j = WindowStart(phi);
    const double(&c)[4] = w.y[j];
    const double origin = kLatitudes[j + 1];
    const auto residual = [&](double a, double& slope) {
      const double t = a - origin;
      slope = (3 * c[3] * t + 2 * c[2]) * t + c[1];
      return Cubic(c, t) - target;
    };
    double slope, r = residual(phi, slope);
    for (int i = 0; i < kNewtonStepCap && r != 0; ++i) {
      if (!(slope > 0)) break;
      double nextSlope;
      const double next = std::fmin(std::fmax(phi - r / slope, 0.0), vrm::piHalf),
                   rNext = residual(next, nextSlope);
      if (!(std::fabs(rNext) < std::fabs(r))) break;
      phi = next;
      r = rNext;
      slope = nextSlope;
    }
    if (WindowStart(phi) == j) break;
  }
  return Row{phi, WindowCubicXY(phi).x * kXScale};
}

void RobinsonEquatorial::SetBoundariesImpl() { SetBounds(GetCylindricPath(this)); }

RobinsonDescriptor::RobinsonDescriptor() : FamilyDescriptor("Robinson", "Robinson") {
  auto style = std::make_shared<EnumerationParameterValue>(UTF8String("Computational style"));
  *style += UTF8String("Interpolation");
  *style += UTF8String("Spline");
  *style += UTF8String("Polynomial");
  style->Pick(0);
  auto parameters = NoParameters();
  parameters->push_back(style, true, true);
  AddEquatorial<RobinsonEquatorial>(
      AspectRecipe(AltNames("Robinson", "orthophanic"), AltNames("Robinson", "orthophanic"), 1).Parameters(parameters));
}

// ---- Snyder minimum-error ----

void SnyderFlatPole::Initialize() {
  fA0 = 1.24126;
  fA2 = 0.3197;
  fA4 = -0.00768;
  SetBoundariesImpl();
}

Vector2 SnyderFlatPole::FImpl(const SphericalCycle& p) const {
  const double lambda = WrappingLongitude(p), phi = p.phi, phi2 = phi * phi;
  double s, c;
  vrm::SinCos(phi, &s, &c);
  const double J = phi2 * s + 2 * phi * c - 2 * s;
  return Vector2(lambda / ((fA4 * phi2 + fA2) * phi2 + fA0),
                 (fA0 * s + fA2 * J) + fA4 * ((phi * s + 4 * c) * phi2 * phi - 12 * J));
}

void SnyderFlatPole::SetBoundariesImpl() { SetBounds(GetCylindricPath(this)); }

void SnyderPointedPole::Initialize() {
  fA0 = 1.27326;
  fA2 = -0.04222;
  fA4 = -0.0293;
  SetBoundariesImpl();
}

Vector2 SnyderPointedPole::FImpl(const SphericalCycle& p) const {
  const double lambda = WrappingLongitude(p), phi = p.phi, phi2 = phi * phi;
  return Vector2(vrm::Cos(phi) * lambda / ((5 * fA4 * phi2 + 3 * fA2) * phi2 + fA0),
                 phi * ((fA4 * phi2 + fA2) * phi2 + fA0));
}

void SnyderPointedPole::SetBoundariesImpl() { SetBounds(GetPseudocylindricPath(this)); }

SnyderFlatDescriptor::SnyderFlatDescriptor()
    : FamilyDescriptor("Snyder minimum-error flat-pole", "flat-pole", "Snyder minimum-error") {
  AddEquatorial<SnyderFlatPole>(AspectRecipe(AltNames("Snyder minimum-error flat-pole"), AltNames("flat-pole"), 8));
}

SnyderPointedDescriptor::SnyderPointedDescriptor()
    : FamilyDescriptor("Snyder minimum-error pointed-pole", "pointed-pole", "Snyder minimum-error") {
  AddEquatorial<SnyderPointedPole>(
      AspectRecipe(AltNames("Snyder minimum-error pointed-pole"), AltNames("pointed-pole"), 8));
}

// ===========================================================================
// Registration: the family's one table, in registration order.

const ProjectionDescriptorMakers& PseudocylindricMakers() {
  static const ProjectionDescriptorMakers makers = [] {
    // clang-format off
    const ProjectionDescriptorMaker table[] = {
        Maker<TrapezoidalDescriptor>(),  // 0 "trapezoidal"
        Maker<TheTimesDescriptor>(),  // 1 "The Times"
        Maker<FournierIIDescriptor>(),  // 2 "Fournier II"
        Maker<CollignonDescriptor>(),  // 3 "Collignon"
        Maker<NellHammerDescriptor>(),  // 4 "Nell-Hammer"
        Maker<NellDescriptor>(),  // 5 "Nell"
        Maker<ApianusIIDescriptor>(),  // 6 "Apian II"
        Maker<LoximuthalDescriptor>(),  // 7 "loximuthal"
        Maker<HatanoDescriptor>(),  // 8 "Hatano asymmetric"
        Maker<McBrydeS3Descriptor>(),  // 9 "McBryde S3"
        Maker<QuarticAuthalicDescriptor>(),  // 10 "quartic authalic"
        Maker<FoucautEqualAreaDescriptor>(),  // 11 "Foucaut equal-area"
        Maker<FoucautStereographicDescriptor>(),  // 12 "Foucaut stereographic"
        Maker<WinkelIDescriptor>(),  // 13 "Winkel I"
        Maker<WinkelIIDescriptor>(),  // 14 "Winkel II"
        Maker<WagnerVIDescriptor>(),  // 15 "Wagner VI"
        Maker<WagnerVDescriptor>(),  // 16 "Wagner V"
        Maker<WagnerIVDescriptor>(),  // 17 "Wagner IV"
        Maker<WagnerIIIDescriptor>(),  // 18 "Wagner III"
        Maker<WagnerIIDescriptor>(),  // 19 "Wagner II"
        Maker<WagnerIDescriptor>(),  // 20 "Wagner I"
        Maker<McBrydeThomasIDescriptor>(),  // 21 "McBryde-Thomas I"
        Maker<McBrydeThomasIIDescriptor>(),  // 22 "McBryde-Thomas II"
        Maker<UrmayevIDescriptor>(),  // 23 "Urmayev I"
        Maker<UrmayevIIDescriptor>(),  // 24 "Urmayev II"
        Maker<McBrydeThomasFPSDescriptor>(),  // 25 "McBryde-Thomas flat-pole sinusoidal"
        Maker<McBrydeThomasFPPDescriptor>(),  // 26 "McBryde-Thomas flat-pole parabolic"
        Maker<McBrydeThomasFPQDescriptor>(),  // 27 "McBryde-Thomas flat-pole quartic"
        Maker<PutninsP1Descriptor>(),  // 28 "Putniṇš P1"
        Maker<PutninsP3Descriptor>(),  // 29 "Putniṇš P3"
        Maker<PutninsP5Descriptor>(),  // 30 "Putniṇš P5"
        Maker<PutninsP3PDescriptor>(),  // 31 "Putniṇš P3´"
        Maker<PutninsP5PDescriptor>(),  // 32 "Putniṇš P5´"
        Maker<PutninsP2Descriptor>(),  // 33 "Putniṇš P2"
        Maker<PutninsP4PDescriptor>(),  // 34 "Putniṇš P4´"
        Maker<PutninsP6PDescriptor>(),  // 35 "Putniṇš P6´"
        Maker<PutninsP6Descriptor>(),  // 36 "Putniṇš P6"
        Maker<HyperellipticalDescriptor>(),  // 37 "hyperelliptical"
        Maker<CrasterParabolicDescriptor>(),  // 38 "Craster parabolic"
        Maker<PutninsP1PDescriptor>(),  // 39 "Putniṇš P1´"
        Maker<BoggsDescriptor>(),  // 40 "Boggs eumorphic"
        Maker<GoodeDescriptor>(),  // 41 "Goode homolosine"
        Maker<RobinsonDescriptor>(),  // 42 "Robinson"
        Maker<SinusoidalDescriptor>(),  // 43 "sinusoidal"
        Maker<SnyderFlatDescriptor>(),  // 44 "Snyder minimum-error flat-pole"
        Maker<SnyderPointedDescriptor>(),  // 45 "Snyder minimum-error pointed-pole"
        Maker<MollweideDescriptor>(),  // 46 "Mollweide"
        Maker<KavrayskiyVDescriptor>(),  // 47 "Kavrayskiy V"
        Maker<KavrayskiyVIIDescriptor>(),  // 48 "Kavrayskiy VII"
        Maker<EckertVIDescriptor>(),  // 49 "Eckert VI"
        Maker<EckertVDescriptor>(),  // 50 "Eckert V"
        Maker<EckertIVDescriptor>(),  // 51 "Eckert IV"
        Maker<EckertIIIpIVDescriptor>(),  // 52 "Eckert III+IV"
        Maker<EckertIIIDescriptor>(),  // 53 "Eckert III"
        Maker<EckertIIDescriptor>(),  // 54 "Eckert II"
        Maker<EckertIDescriptor>(),  // 55 "Eckert I"
        Maker<PhilbrickDescriptor>(),  // 56 "Philbrick Sinu-Mollweide"
        Maker<HEALPixDescriptor>(),  // 57 "HEALPix"
        Maker<AtlantisDescriptor>(),  // 58 "Atlantis"
        Maker<CabotDescriptor>(),  // 59 "Cabot"
        Maker<BromleyDescriptor>(),  // 60 "Bromley"
        Maker<PolynomialDescriptor>(),  // 61 "equal-area polynomial"
        Maker<HufnagelDescriptor>(),  // 62 "Hufnagel"
        GetHufnagelII,  // 63 "Hufnagel II"
        GetHufnagelIII,  // 64 "Hufnagel III"
        GetHufnagelIV,  // 65 "Hufnagel IV"
        GetHufnagelVII,  // 66 "Hufnagel VII"
        GetHufnagelIX,  // 67 "Hufnagel IX"
        GetHufnagelX,  // 68 "Hufnagel X"
        GetHufnagelXI,  // 69 "Hufnagel XI"
        GetHufnagelXII,  // 70 "Hufnagel XII"
        Maker<SinuCyliDescriptor>(),  // 71 "sinucyli"
        Maker<ToblerMercatorDescriptor>(),  // 72 "Tobler-Mercator"
        Maker<CylindricSinusoidalDescriptor>(),  // 73 "simple equal-area homotopy"
        Maker<EqualEarthDescriptor>(),  // 74 "Equal Earth"
        Maker<HoelzelDescriptor>(),  // 75 "Hölzel"
        Maker<GallBomfordDescriptor>(),  // 76 "Gall-Bomford"
        GetHufnagelV,  // 77 "Hufnagel V"
    };
    // clang-format on
    static_assert(std::size(table) == 78, "one row per registration");
    return ProjectionDescriptorMakers(std::begin(table), std::end(table));
  }();
  return makers;
}

namespace {

// The persistable filters, registered after the makers in this order.
// clang-format off
const ProjectionDescriptors::PersistableClass kFilters[] = {
    {"FoucautFilter", RPOC_FoucautFilter::Factory},
    {"UrmayevIFilter", RPOC_UrmayevIFilter::Factory},
    {"UrmayevIIPoleFilter", RPOC_UrmayevIIPoleFilter::Factory},
    {"UrmayevIIFilter", RPOC_UrmayevIIFilter::Factory},
    {"HEALPixFilter", RPOC_HEALPixFilter::Factory},
};
// clang-format on

const bool kRegistered = ProjectionDescriptors::RegisterFamily(PseudocylindricMakers(), kFilters);
}  // namespace
