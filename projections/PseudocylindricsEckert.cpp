// Pseudocylindric family, fifth group: Kavrayskiy, Eckert, HEALPix, Cabot, the
// equal-area polynomial, sinucyli, Tobler-Mercator, the simple equal-area homotopy,
// Equal Earth, Hölzel and Gall-Bomford.
#include "PseudocylindricsEckert.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "BoundingPlaneCurves.h"
#include "Conics.h"
#include "IPlanePath.h"
#include "ProjectionFactory.h"

using namespace pseudocylindrics;
using BoundingPlaneCurves::NewMeridian;
using BoundingPlaneCurves::NewParallel;

namespace {

// -1 for a negative latitude, +1 otherwise (also for -0).
double Sgn(double phi) { return phi < 0 ? -1.0 : 1.0; }

// The sine and cosine of the Eckert IV auxiliary angle, theta + sin theta cos theta +
// 2 sin theta = K sin phi, the pole itself within the pole band.
void EckertIVSinCos(double phi, double k, double poleBand, double tolerance, double& s, double& c) {
  // Toward the pole cos theta goes to 0, and with it the divisor 2c(1 + c) of the Newton step
  // below. Latitudes within the band therefore take theta = pi/2 directly, with the sign of phi,
  // and do not iterate.
  if (vrm::piHalf - std::fabs(phi) < poleBand) {
    vrm::SinCos(Sgn(phi) * vrm::piHalf, &s, &c);
    return;
  }
  // Built on the first call and shared by later ones. The curve holds no K, because k enters
  // through the target, so every caller can use the same table.
  static const NewtonStartTable start([](double t) { return t + std::sin(t) * std::cos(t) + 2 * std::sin(t); },
                                      vrm::piHalf, 2);
  const double target = k * vrm::SinInline(phi);
  // The divisor is the derivative of the left side: 1 + cos 2t + 2 cos t = 2 cos t (1 + cos t).
  NewtonRuleTurning(start(target), tolerance, s, c, [target](double theta, double s, double c) {
    return (theta + s * c + 2 * s - target) / (2 * c * (1 + c));
  });
}

// Callers pass the length of their descriptor's parameter list, such as 6 for the polynomial,
// where the note counts as one.
const ProjectionParameterArray& ParametersOf(const Projection& p, unsigned long count) {
  return conics::Parameters(p, count);
}
double RealAt(const ProjectionParameterArray& parameters, unsigned long index) {
  return conics::ParameterReal(parameters, index);
}
// The cast is to a reference, so a parameter of another kind throws std::bad_cast instead of
// yielding a value.
uint16_t ChoiceAt(const ProjectionParameterArray& parameters, unsigned long index) {
  return dynamic_cast<const EnumerationParameterValue&>(*parameters[index]).Get();
}
// A latitude parameter in radians; a non-finite one is refused.
double LatitudeAt(const ProjectionParameterArray& parameters, unsigned long index) {
  return conics::FiniteDegrees(parameters, index) * vrm::toRadians;
}
// A weight read back from a document carries a plain real filter: one outside
// [0, 1] cannot be used.
double WeightAt(const ProjectionParameterArray& parameters, unsigned long index) {
  const double w = RealAt(parameters, index);
  // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
  if (!(w >= 0 && w <= 1)) throw ProjectionFactoryError(ProjectionFactoryError::eParameterValue);
  return w;
}

// The order of the values is a contract: the Initialize methods read them back by index, so a
// reordered list needs the same change there.
std::shared_ptr<ProjectionParameterArray> Parameters(std::initializer_list<ProjectionParameterValuePtr> values) {
  auto parameters = NoParameters();
  for (const ProjectionParameterValuePtr& v : values) parameters->push_back(v, true, true);
  return parameters;
}

// The order of the names matters, since the projections compare the picked index with 0 or 1 and
// not with the text.
std::shared_ptr<EnumerationParameterValue> Choices(const char* title, std::initializer_list<const char*> names,
                                                   uint16_t pick) {
  auto value = std::make_shared<EnumerationParameterValue>(UTF8String(title));
  for (const char* name : names) *value += UTF8String(name);
  value->Pick(pick);
  return value;
}

std::shared_ptr<RealParameterValue> Real(const char* title, double value, std::shared_ptr<RealFilter> filter) {
  return std::make_shared<RealParameterValue>(UTF8String(title), value, std::move(filter));
}

std::shared_ptr<LatitudeParameterValue> Latitude(const char* title, double degrees,
                                                 std::shared_ptr<DegreesFilter> filter) {
  return std::make_shared<LatitudeParameterValue>(UTF8String(title), vrm::Degrees(degrees), std::move(filter));
}

}  // namespace

// ---- Kavrayskiy V and VII ----

void KavrayskiyVEquatorial::Initialize() {
  // Chosen so that cos(C * 35 degrees) = 0.9, which gives C = 0.4510 / 0.6109 = 0.7383 and K =
  // 1.5049. As C * K * 0.9 = 1, the x scale at 35 degrees is exactly cos 35 degrees, the true
  // length of that parallel.
  fC = (vrm::Acos(0.9) * 180) / (vrm::pi * 35);
  fK = 1 / (fC * 0.9);
  SetBoundariesImpl();
}

Vector2 KavrayskiyVEquatorial::FImpl(const SphericalCycle& p) const {
  const double lambda = WrappingLongitude(p);
  double s, c, sinPhi, cosPhi;
  vrm::SinCosPair(fC * p.phi, p.phi, &s, &c, &sinPhi, &cosPhi);
  // The x scale is cos phi divided by dy/dphi = K C cos(C phi), which keeps areas. The divisor
  // does not vanish: at the pole C phi is about 66.5 degrees and its cosine about 0.40.
  return Vector2((vrm::CosOf(p.phi, cosPhi) * lambda) / ((c * fC) * fK), fK * s);
}

SphericalCycle KavrayskiyVEquatorial::InverseStart(const Vector2& p) const {
  const double s = InverseUnit(p.y / fK), phi = std::asin(s) / fC;
  // The square root is cos(C phi) recovered from its sine s, so the factor on x is the reciprocal
  // of the forward x scale.
  return Location(phi, InverseLongitude(p.x * (std::sqrt((1 - s) * (1 + s)) * fC * fK) / std::cos(phi)));
}

// The factor cos phi shrinks the poles to points, hence the pseudocylindric outline; the
// projections below whose poles are lines take the cylindric one.
void KavrayskiyVEquatorial::SetBoundariesImpl() { SetBounds(GetPseudocylindricPath(this)); }

void KavrayskiyVIIEquatorial::Initialize() {
  fInversePi = 1 / vrm::pi;
  // At a pole phi * phi is pi^2 / 4, still below pi^2 / 3, so the root in the forward and inverse
  // formulas stays real and above 0. The x scale falls from 0.866 on the equator to 0.433 at the
  // pole, a line half as long.
  fPiSquaredThird = vrm::pi * vrm::pi / 3;
  SetBoundariesImpl();
}

Vector2 KavrayskiyVIIEquatorial::FImpl(const SphericalCycle& p) const {
  const double lambda = WrappingLongitude(p);
  return Vector2(std::sqrt(fPiSquaredThird - p.phi * p.phi) * (lambda * 1.5 * fInversePi), p.phi);
}

SphericalCycle KavrayskiyVIIEquatorial::InverseStart(const Vector2& p) const {
  const double phi = InverseLatitude(p.y);
  return Location(phi, InverseLongitude(p.x / (std::sqrt(fPiSquaredThird - phi * phi) * (1.5 * fInversePi))));
}

void KavrayskiyVIIEquatorial::SetBoundariesImpl() { SetBounds(GetCylindricPath(this)); }

KavrayskiyVDescriptor::KavrayskiyVDescriptor() : FamilyDescriptor("Kavrayskiy V", "V", "Kavrayskiy") {
  AddEquatorial<KavrayskiyVEquatorial>(AspectRecipe(AltNames("Kavrayskiy V"), AltNames("V"), 8));
}

KavrayskiyVIIDescriptor::KavrayskiyVIIDescriptor() : FamilyDescriptor("Kavrayskiy VII", "VII", "Kavrayskiy") {
  AddEquatorial<KavrayskiyVIIEquatorial>(AspectRecipe(AltNames("Kavrayskiy VII"), AltNames("VII"), 0));
}

// ---- Eckert ----

namespace {

// The Eckert I and II outline: the cylindric frame with each bounding meridian in
// two curves that meet at the equator, where these meridians bend.
PlanePathListPtr EckertIandIIBoundaries(const ForwardTransformation* f) {
  // The eastern meridian and both parallels share this value, so each curve of the loop starts
  // where the one before it ends: up the west side, along the north, down the east side and back
  // along the south.
  constexpr double east = vrm::pi - kOutlineEdge;
  return OutlinePath({NewMeridian(f, -vrm::pi, -vrm::piHalf, 0), NewMeridian(f, -vrm::pi, 0, vrm::piHalf),
                      NewParallel(f, vrm::piHalf, -vrm::pi, east, BoundingPlaneCurves::East),
                      NewMeridian(f, east, vrm::piHalf, 0), NewMeridian(f, east, 0, -vrm::piHalf),
                      NewParallel(f, -vrm::piHalf, east, -vrm::pi, BoundingPlaneCurves::West)});
}

}  // namespace

void EckertVIEquatorial::Initialize() {
  fC = 1 / std::sqrt(vrm::pi + 2);
  fC2 = 2 * fC;
  // The value of theta + sin theta at theta = pi/2, so that phi = pi/2 gives exactly the pole
  // line.
  fK = 1 + vrm::pi / 2;
  fTolerance = kTolerance;
  SetBoundariesImpl();
}

// Solves theta + sin theta = K sin phi and stores what depends on latitude alone: the width factor
// 1 + cos theta in a and the ordinate in b. Points on one parallel can then share a single Newton
// solution.
bool EckertVIEquatorial::LatitudePartImpl(double phi, LatitudePart& part) const {
  const double target = fK * vrm::SinInline(phi);
  double s, c;
  // The divisor 1 + cos t is at least 1 for theta between -pi/2 and pi/2, so no pole band is
  // needed here, unlike Eckert IV.
  const double theta = NewtonRuleSinCos(SineSumStartTable()(target), fTolerance, s, c,
                                        [target](double t, double s, double c) { return (t + s - target) / (1 + c); });
  part = LatitudePart{1 + c, fC2 * theta};
  return true;
}

// The part must come from LatitudePartImpl for the latitude of p; a part from another parallel
// would give a wrong point without any error.
Vector2 EckertVIEquatorial::ForwardAtLatitudeImpl(const SphericalCycle& p, const LatitudePart& part) const {
  return Vector2(fC * WrappingLongitude(p) * part.a, part.b);
}

VRM_FORWARD_FROM_LATITUDE_PART(EckertVIEquatorial)

// theta = y / 2C, then sin phi = (theta + sin theta) / K.
ScaledRow EckertVIEquatorial::RowAt(double y) const {
  const double theta = InverseLatitude(y / fC2);
  // No iteration is needed in this direction. At the pole line theta = pi/2, the quotient is (pi/2
  // + 1) / K = 1 and phi = pi/2, while the x scale is C, half the 2C of the equator.
  return ScaledRow{std::asin(InverseUnit((theta + std::sin(theta)) / fK)), fC * (1 + std::cos(theta))};
}

VRM_INVERSE_FROM_SCALED_ROWS(EckertVIEquatorial)

void EckertVIEquatorial::SetBoundariesImpl() { SetBounds(GetCylindricPath(this)); }

void EckertVEquatorial::Initialize() {
  fC = 1 / std::sqrt(vrm::pi + 2);
  fC2 = 2 * fC;
  SetBoundariesImpl();
}

Vector2 EckertVEquatorial::FImpl(const SphericalCycle& p) const {
  const double lambda = WrappingLongitude(p);
  // The factor 1 + cos phi is the mean of an evenly spaced cylindric width and a sinusoidal one,
  // doubled. It runs from 2 on the equator to 1 at the poles, so the inverse can divide by it
  // everywhere.
  return Vector2(fC * lambda * (1 + vrm::CosInline(p.phi)), fC2 * p.phi);
}

SphericalCycle EckertVEquatorial::InverseStart(const Vector2& p) const {
  const double phi = InverseLatitude(p.y / fC2);
  return Location(phi, InverseLongitude(p.x / (fC * (1 + std::cos(phi)))));
}

void EckertVEquatorial::SetBoundariesImpl() { SetBounds(GetCylindricPath(this)); }

void EckertIVEquatorial::Initialize() {
  fCx = 2 / std::sqrt(vrm::pi * (vrm::pi + 4));
  fCy = 2 * std::sqrt(vrm::pi / (vrm::pi + 4));
  // The left side of the auxiliary equation at theta = pi/2 is pi/2 + 0 + 2 = (pi + 4) / 2, which
  // sends phi = pi/2 to the pole line.
  fK = (vrm::pi + 4) / 2;
  fPoleBand = 4 * kTolerance;
  fTolerance = kTolerance;
  // The reciprocals of fCy and fK, used by RowAt; a change to either constant must be made here as
  // well.
  fInverseY = std::sqrt((vrm::pi + 4) / vrm::pi) / 2;
  fInverseK = 2 / (vrm::pi + 4);
  SetBoundariesImpl();
}

bool EckertIVEquatorial::LatitudePartImpl(double phi, LatitudePart& part) const {
  double s, c;
  // The shared solver returns the sine and cosine of theta and not theta itself, since the
  // formulas need just these two.
  EckertIVSinCos(phi, fK, fPoleBand, fTolerance, s, c);
  part = LatitudePart{1 + c, fCy * s};
  return true;
}

Vector2 EckertIVEquatorial::ForwardAtLatitudeImpl(const SphericalCycle& p, const LatitudePart& part) const {
  return Vector2(fCx * WrappingLongitude(p) * part.a, part.b);
}

VRM_FORWARD_FROM_LATITUDE_PART(EckertIVEquatorial)

ScaledRow EckertIVEquatorial::RowAt(double y) const {
  // The pole lines within rounding.
  const double s = InverseUnit(y * fInverseY);
  // A NaN here means that y belongs to no latitude. Both fields carry it, so x / xScale is NaN as
  // well and the whole row has no location.
  if (std::isnan(s)) return ScaledRow{s, s};
  // cos theta = sqrt((1 - s)(1 + s)), which keeps its digits toward the poles.
  const double theta = vrm::Asin(s), c = std::sqrt((1 - s) * (1 + s));
  // For y = fCy, s = 1 and c = 0, so the sum is pi/2 + 2, times fInverseK is 1, and phi = pi/2.
  // The x scale there is fCx, half that of the equator.
  return ScaledRow{vrm::Asin(InverseUnit((theta + s * c + 2 * s) * fInverseK)), fCx * (1 + c)};
}

SphericalCycle EckertIVEquatorial::InverseInRow(double x, const ScaledRow& row) {
  return Location(row.phi, InverseLongitude(x / row.xScale));
}

SphericalCycle EckertIVEquatorial::FImpl(const Vector2& p) const { return InverseInRow(p.x, RowAt(p.y)); }

// All points of a row share y, so the latitude is worked out once and each x costs one division.
// The helpers are those of the single-point inverse, so both paths must be changed together
// through them. The arrays x and out need room for count entries.
void EckertIVEquatorial::InverseRowImpl(const double* x, double y, uint32_t count, SphericalCycle* out) const {
  const ScaledRow row = RowAt(y);
  for (uint32_t i = 0; i < count; ++i) out[i] = WithinRange(InverseInRow(x[i], row));
}

void EckertIVEquatorial::SetBoundariesImpl() { SetBounds(GetCylindricPath(this)); }

void EckertIIIpIVEquatorial::Initialize() {
  fC3 = 2 / std::sqrt(vrm::pi * (4 + vrm::pi));
  // The Eckert III and Eckert IV halves have the same x constant; they differ in the width factors
  // and in y.
  fC4 = fC3;
  fC3y = 2 * fC3;
  fCy = 2 * std::sqrt(vrm::pi / (4 + vrm::pi));
  fK = (4 + vrm::pi) / 2;
  fPoleBand = 4 * kTolerance;
  fTolerance = kTolerance;
  SetBoundariesImpl();
}

Vector2 EckertIIIpIVEquatorial::FImpl(const SphericalCycle& p) const {
  const double lambda = WrappingLongitude(p), phi = p.phi;
  double s, c;
  EckertIVSinCos(phi, fK, fPoleBand, fTolerance, s, c);
  const double q = (phi + phi) / vrm::pi;
  // The mean of the Eckert III point and the Eckert IV point of the same location. Both width
  // factors are 2 on the equator and 1 at the poles, so the mean also has pole lines half as long
  // as the equator.
  return Vector2(0.5 * (fC3 * lambda * (1 + std::sqrt(1 - q * q)) + fC4 * lambda * (1 + c)),
                 0.5 * (fC3y * phi + fCy * s));
}

void EckertIIIpIVEquatorial::SetBoundariesImpl() { SetBounds(GetCylindricPath(this)); }

void EckertIIIEquatorial::Initialize() {
  fC = 2 / std::sqrt((4 + vrm::pi) * vrm::pi);
  fD = 2 / vrm::pi;
  SetBoundariesImpl();
}

Vector2 EckertIIIEquatorial::FImpl(const SphericalCycle& p) const {
  const double lambda = WrappingLongitude(p);
  // d runs from -1 to 1 between the poles. Its square is capped because rounding just above 1
  // would make the root below NaN. At 45 degrees d = 0.5, q = 0.25 and the width factor is 1.866.
  const double d = fD * p.phi, q = std::fmin(1.0, d * d);
  return Vector2(fC * lambda * (1 + std::sqrt(1 - q)), 2 * fC * p.phi);
}

SphericalCycle EckertIIIEquatorial::InverseStart(const Vector2& p) const {
  const double phi = InverseLatitude(p.y / (2 * fC)), d = fD * phi, q = std::fmin(1.0, d * d);
  // The divisor does not fall below C, because the root adds to 1, so the pole lines invert like
  // any other parallel.
  return Location(phi, InverseLongitude(p.x / (fC * (1 + std::sqrt(1 - q)))));
}

void EckertIIIEquatorial::SetBoundariesImpl() { SetBounds(GetCylindricPath(this)); }

void EckertIIEquatorial::Initialize() {
  fA = 2 / std::sqrt(6 * vrm::pi);
  fB = std::sqrt(2 * vrm::pi / 3);
  SetBoundariesImpl();
}

Vector2 EckertIIEquatorial::FImpl(const SphericalCycle& p) const {
  const double lambda = WrappingLongitude(p);
  // t falls from 2 on the equator to 1 at the poles and serves both as width factor and, through 2
  // - t, as ordinate. At 30 degrees t = sqrt(2.5) = 1.581 and |y| = 0.419 B.
  const double t = std::sqrt(4 - 3 * vrm::Sin(std::fabs(p.phi)));
  return Vector2(fA * lambda * t, fB * (2 - t) * Sgn(p.phi));
}

// t = 2 - |y| / B, then sin |phi| = (4 - t^2) / 3.
SphericalCycle EckertIIEquatorial::InverseStart(const Vector2& p) const {
  // Worked on |y|, with the sign put back by copysign: y = 0 gives t = 2 and sin phi = 0, and |y|
  // = B gives t = 1 and |sin phi| = 1.
  const double t = 2 - std::fabs(p.y) / fB;
  return Location(std::copysign(std::asin(InverseUnit((4 - t * t) / 3)), p.y), InverseLongitude(p.x / (fA * t)));
}

void EckertIIEquatorial::SetBoundariesImpl() { SetBounds(EckertIandIIBoundaries(this)); }

void EckertIEquatorial::Initialize() {
  fC = 2 * std::sqrt(2 / (3 * vrm::pi));
  SetBoundariesImpl();
}

Vector2 EckertIEquatorial::FImpl(const SphericalCycle& p) const {
  const double lambda = WrappingLongitude(p);
  // Both coordinates are linear in phi on each side of the equator, so the meridians are straight
  // there. The width factor is 1 on the equator and 1/2 at the poles.
  return Vector2(fC * lambda * (1 - std::fabs(p.phi) / vrm::pi), fC * p.phi);
}

SphericalCycle EckertIEquatorial::InverseStart(const Vector2& p) const {
  const double phi = InverseLatitude(p.y / fC);
  return Location(phi, InverseLongitude(p.x / (fC * (1 - std::fabs(phi) / vrm::pi))));
}

void EckertIEquatorial::SetBoundariesImpl() { SetBounds(EckertIandIIBoundaries(this)); }

EckertVIDescriptor::EckertVIDescriptor() : FamilyDescriptor("Eckert VI", "VI", "Eckert") {
  AddEquatorial<EckertVIEquatorial>(AspectRecipe(AltNames("Eckert VI"), AltNames("VI"), 8));
}
EckertVDescriptor::EckertVDescriptor() : FamilyDescriptor("Eckert V", "V", "Eckert") {
  AddEquatorial<EckertVEquatorial>(AspectRecipe(AltNames("Eckert V"), AltNames("V"), 0));
}
EckertIVDescriptor::EckertIVDescriptor() : FamilyDescriptor("Eckert IV", "IV", "Eckert") {
  AddEquatorial<EckertIVEquatorial>(
      AspectRecipe(AltNames("Eckert IV", "Hufnagel/Hufnagel VIII"), AltNames("IV", "VIII"), 9));
}
EckertIIIpIVDescriptor::EckertIIIpIVDescriptor() : FamilyDescriptor("Eckert III+IV", "III+IV", "Eckert") {
  AddEquatorial<EckertIIIpIVEquatorial>(AspectRecipe(AltNames("Eckert III+IV"), AltNames("III+IV"), 0));
}
EckertIIIDescriptor::EckertIIIDescriptor() : FamilyDescriptor("Eckert III", "III", "Eckert") {
  AddEquatorial<EckertIIIEquatorial>(AspectRecipe(AltNames("Eckert III"), AltNames("III"), 0));
}
EckertIIDescriptor::EckertIIDescriptor() : FamilyDescriptor("Eckert II", "II", "Eckert") {
  AddEquatorial<EckertIIEquatorial>(AspectRecipe(AltNames("Eckert II"), AltNames("II"), 8));
}
EckertIDescriptor::EckertIDescriptor() : FamilyDescriptor("Eckert I", "I", "Eckert") {
  AddEquatorial<EckertIEquatorial>(AspectRecipe(AltNames("Eckert I"), AltNames("I"), 0));
}

// ---- HEALPix ----

bool HEALPixFilter::operator==(const WholeFilter& other) const {
  // Equality goes by type alone, so two filters of this type compare equal.
  return dynamic_cast<const HEALPixFilter*>(&other) != nullptr;
}
// One unsigned comparison covers both ends of 1 to 12: 0 - 1 wraps to 4294967295 and fails, 12 - 1
// = 11 passes and 13 - 1 = 12 fails.
bool HEALPixFilter::Verify(const uint32_t& value) const { return value - 1u < 12u; }
// The corrected value is written in both cases, with 4 standing in for a count out of range, so
// callers may use it without looking at the result.
bool HEALPixFilter::Verify(const uint32_t& value, uint32_t* corrected) const {
  const bool ok = Verify(value);
  *corrected = ok ? value : 4u;
  return ok;
}

void HEALPixEquatorial::Initialize() {
  const auto& peaks = dynamic_cast<const WholeParameterValue&>(*ParametersOf(*this, 1)[0]);
  // Stays in force if the parameter's own filter leaves h unwritten.
  uint32_t h = 4;
  peaks.GetFilter()->Verify(peaks.Get(), &h);
  // A document may carry another filter: the count itself must allow the divisions.
  HEALPixFilter().Verify(h, &fH);
  // Everything from here on derives from fH, which must therefore be settled first. For H = 4, A =
  // 3 pi / 8 = 1.178, B = 0.637 and S = sqrt(1 / A) = 0.921.
  fInverseH = 1.0 / fH;
  // The latitude of about 41.8 degrees where the zones meet. With sin phi = 2/3, sigma is sqrt(3 *
  // 1/3) = 1 and both formulas give y = S pi / H, so the map has no step there.
  fPhiP = vrm::Asin(0.6666666666666666);
  fA = fInverseH * 1.5 * vrm::pi;
  fB = fH / vrm::twoPi;
  fS = std::sqrt(1 / fA);
  SetBoundariesImpl();
}

Vector2 HEALPixEquatorial::FImpl(const SphericalCycle& p) const {
  if (!pseudocylindrics::InDomain(p)) return NoPoint();
  const double phi = p.phi, lambda = p.lambda, s = vrm::SinInline(phi);
  if (std::fabs(phi) <= fPhiP) return Vector2(lambda * fS, fA * s * fS);
  const double sigma = std::sqrt(3 * (1 - std::fabs(s)));
  // The index of the peak that holds lambda. At lambda = pi the product is H itself, one past the
  // last peak, hence the min. Lambda must not be below -pi, as converting a negative double to
  // unsigned is undefined.
  const uint32_t k = std::min(uint32_t(std::floor((vrm::pi + lambda) * fB)), fH - 1);
  const double piOverH = fInverseH * vrm::pi;
  // The central meridian of peak k. For H = 4 and lambda = 0, k = 2 and the centre is 5 pi / 4 -
  // pi = pi / 4.
  const double centre = (2.0 * k + 1) * piOverH - vrm::pi;
  // Longitudes are drawn toward the centre by sigma, which falls to 0 at the pole, so each peak
  // ends in a tip at height 2 S pi / H.
  return Vector2(((lambda - centre) * sigma + centre) * fS, (2 - sigma) * (s < 0 ? -piOverH : piOverH) * fS);
}

// In the equatorial zone lambda = x / S and sin phi = y / (A S); in a cap the peak is the one under x,
// sigma = 2 - |y| / (S pi / H) and lambda = centre + (x / S - centre) / sigma, which must lie in the
// peak; its tip (sigma 0) is the pole at the peak's central meridian.
SphericalCycle HEALPixEquatorial::InverseStart(const Vector2& p) const {
  // The common factor S is taken out first, so the rest works in the unscaled plane.
  const double x = p.x / fS, y = p.y / fS, piOverH = fInverseH * vrm::pi;
  if (std::fabs(y) <= fA * 0.6666666666666666)
    return Location(vrm::AsinInline(InverseUnit(y / fA)), InverseLongitude(x));
  // Rounding leaves a tip's sigma a few units either side of 0.
  constexpr double kTip = 1e-15;
  const double sigma = 2 - std::fabs(y) / piOverH;
  // Not yet the answer: this is x read as a longitude, used to find which peak lies above or below
  // it.
  const double lambda = InverseLongitude(x);
  // The first test is negated so that a NaN sigma is refused too. All bad input must leave here,
  // before the conversion to an unsigned index.
  if (!(sigma >= -kTip && sigma <= 1) || std::isnan(lambda)) return NoLocation();
  const uint32_t k = std::min(uint32_t(std::floor((vrm::pi + lambda) * fB)), fH - 1);
  const double centre = (2.0 * k + 1) * piOverH - vrm::pi;
  // Must come before the division by sigma below.
  if (sigma <= kTip) return Location(std::copysign(vrm::piHalf, y), centre);
  // Spreads the offset from the centre back out. For H = 4, x / S = 0.9 and sigma = 0.5, the
  // centre is 0.785 and l = 0.785 + 0.115 / 0.5 = 1.015, inside the peak's edge at pi / 2.
  const double l = centre + (x - centre) / sigma;
  // A larger offset means the point lies in the notch beside the peak, where there is no map. The
  // slack admits points that rounding puts just past the slanted edge.
  if (!(std::fabs(l - centre) <= piOverH * (1 + kUnitSlack))) return NoLocation();
  // The forward relation sigma^2 = 3(1 - |sin phi|) solved for the sine.
  const double s = 1 - sigma * sigma / 3;
  return Location(std::copysign(vrm::AsinInline(InverseUnit(s)), y), InverseLongitude(l));
}

// The two edges, and in each cap the tips of the peaks with the notches between them
// down to the polar latitude, each short of the seams by tiny gaps.
void HEALPixEquatorial::SetBoundariesImpl() {
  // On a seam the forward formula assigns the longitude to one peak only. Keeping gl to each side
  // puts the two flanks of a notch in their own peaks.
  constexpr double gl = 16 * vrm::granularity, gp = 64 * vrm::granularity;
  const double pi = vrm::pi, top = vrm::piHalf - gp, bottom = gp - vrm::piHalf, pp = fPhiP;
  // The meridian between peaks i - 1 and i. For H = 4, seams 1 to 3 lie at -pi/2, 0 and pi/2.
  auto seam = [this](uint32_t i) { return i * fInverseH * vrm::twoPi - vrm::pi; };
  std::vector<BoundingPlaneCurves::CurvePtr> c;
  const double west = -pi + gl, east = pi - gl;
  c.push_back(NewMeridian(this, west, bottom, -pp));
  c.push_back(NewMeridian(this, west, -pp, pp));
  c.push_back(NewMeridian(this, west, pp, top));
  double l = -pi;
  // For each seam: along the tip of a peak, down its eastern flank, across the seam at the polar
  // latitude and up the next peak's western flank. The last peak is closed after the loop; for H =
  // 1 the loop does not run and that is the only peak.
  for (uint32_t i = 1; i < fH; ++i) {
    const double m = seam(i);
    c.push_back(NewParallel(this, top, l + gl, m - gl, BoundingPlaneCurves::East));
    c.push_back(NewMeridian(this, m - gl, top, pp));
    c.push_back(NewParallel(this, pp, m - gl, m + gl, BoundingPlaneCurves::East));
    c.push_back(NewMeridian(this, m + gl, pp, top));
    l = m;
  }
  c.push_back(NewParallel(this, top, l + gl, east, BoundingPlaneCurves::East));
  c.push_back(NewMeridian(this, east, top, pp));
  c.push_back(NewMeridian(this, east, pp, -pp));
  c.push_back(NewMeridian(this, east, -pp, bottom));
  l = pi;
  // The southern caps, from east to west, so that the outline closes at its start. The index is
  // unsigned, and stopping at 1 keeps it from wrapping below 0.
  for (uint32_t i = fH - 1; i >= 1; --i) {
    const double m = seam(i);
    c.push_back(NewParallel(this, bottom, l - gl, m + gl, BoundingPlaneCurves::West));
    c.push_back(NewMeridian(this, m + gl, bottom, -pp));
    c.push_back(NewParallel(this, -pp, m + gl, m - gl, BoundingPlaneCurves::West));
    c.push_back(NewMeridian(this, m - gl, -pp, bottom));
    l = m;
  }
  c.push_back(NewParallel(this, bottom, l - gl, west, BoundingPlaneCurves::West));
  SetBounds(OutlinePath(c));
}

HEALPixDescriptor::HEALPixDescriptor() : FamilyDescriptor("HEALPix", "HEALPix") {
  auto peaks = std::make_shared<WholeParameterValue>(UTF8String("Peaks: 1 \u2264 H \u2264 12"), 4u,
                                                     std::make_shared<HEALPixFilter>());
  AddEquatorial<HEALPixEquatorial>(
      AspectRecipe(AltNames("HEALPix"), AltNames("HEALPix"), 8).Parameters(Parameters({peaks})));
}

// ---- Cabot ----

void CabotEquatorial::Initialize() {
  fXStretch = 1;
  fYStretch = 1;
  // The stretches stay 1 if there are no parameters or the first one is not a choice, so this
  // projection does not insist on its parameter.
  const ProjectionParameterArray* parameters = Const().parameters.get();
  if (parameters && parameters->size() > 0)
    if (const auto* choice = dynamic_cast<const EnumerationParameterValue*>((*parameters)[0].get());
        choice && choice->Get() == 1) {
      // The two stretches are reciprocal to within rounding, so the second variant changes the
      // shape of the map but not its area.
      fXStretch = 0.9922899074193516;
      fYStretch = 1.00777;
    }
  fInversePi = 1 / vrm::pi;
  // Makes the whole map as large as the unit sphere: the area is K^2 (pi + 4/3), which equals 4 pi
  // for K = 1.676.
  fK = std::sqrt(4 * vrm::pi / (vrm::pi + 4.0 / 3));
  SetBoundariesImpl();
}

Vector2 CabotEquatorial::FImpl(const SphericalCycle& p) const {
  if (!pseudocylindrics::InDomain(p)) return NoPoint();
  // q runs from -1 to 1 between the poles. Without the stretches the half width at the equator is
  // 4K/3 and the half height is K, the proportion 3:4.
  const double q = 2 * p.phi * fInversePi;
  // At the poles q * q may round a little above 1.
  return Vector2(fK * p.lambda * fInversePi * fXStretch * (std::sqrt(std::fmax(0.0, 1 - q * q)) + 0.3333333333333333),
                 fK * p.phi * fInversePi * 2 * fYStretch);
}

void CabotEquatorial::SetBoundariesImpl() { SetBounds(GetCylindricPath(this)); }

CabotDescriptor::CabotDescriptor() : FamilyDescriptor("Cabot", "Cabot") {
  AddEquatorial<CabotEquatorial>(
      AspectRecipe(AltNames("Cabot"), AltNames("Cabot"), 0)
          .Parameters(Parameters({Choices("Cabot 1544 Map:", {"As inferred (3:4)", "As appears in Pellow"}, 0)})));
}

// ---- equal-area polynomial ----

namespace {

// Needs coefficients a[0] to a[degree], lowest power first. For {1, 2, 3} at t = 2 it goes 3, 3 *
// 2 + 2 = 8, 8 * 2 + 1 = 17.
double Horner(const double* a, int degree, double t) {
  double v = a[degree];
  for (int i = degree - 1; i >= 0; --i) v = v * t + a[i];
  return v;
}

// The real roots of a0 + a1 t + ... + an t^n strictly inside (lo, hi), in order: the
// critical points split the interval into monotone pieces, each bisected where its
// ends differ in sign.
void RootsInside(const double* a, int degree, double lo, double hi, std::vector<double>& roots) {
  while (degree > 0 && a[degree] == 0) --degree;
  // A constant adds no roots, not even the zero polynomial, which vanishes everywhere.
  if (degree == 0) return;
  if (degree == 1) {
    const double r = -a[0] / a[1];
    if (r > lo && r < hi) roots.push_back(r);
    return;
  }
  // Room for the derivative of a quartic, so degree must not exceed 4.
  double d[4];
  for (int i = 1; i <= degree; ++i) d[i - 1] = i * a[i];
  std::vector<double> cuts{lo};
  // Appends the critical points after lo in ascending order. The pieces between neighbouring cuts
  // are then monotone and hold at most one crossing each.
  RootsInside(d, degree - 1, lo, hi, cuts);
  cuts.push_back(hi);
  for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
    double l = cuts[i], r = cuts[i + 1];
    const double fl = Horner(a, degree, l), fr = Horner(a, degree, r);
    // A root that falls on a critical point, as for t^2 at 0, shows no sign change on either side.
    // It is taken once, as the left end of the following piece; i > 0 keeps lo itself out.
    if (fl == 0 && i > 0) roots.push_back(l);
    if (!((fl < 0 && fr > 0) || (fl > 0 && fr < 0))) continue;
    // Each step keeps at l the sign the piece starts with, so the crossing stays between l and r.
    // The loop normally ends when no double is left between them and the midpoint equals an end.
    for (int step = 0; step < 200; ++step) {
      const double m = 0.5 * (l + r);
      if (m <= l || m >= r) break;
      ((Horner(a, degree, m) < 0) == (fl < 0) ? l : r) = m;
    }
    roots.push_back(0.5 * (l + r));
  }
}

}  // namespace

// Takes the coefficients of a quartic, lowest power first. Its least value lies at a critical
// point or at an end of the interval, so testing those points decides the matter: {1, 0, 0, 0, 0}
// passes, while 1 - t^2 fails with -1.47 at the poles.
bool pseudocylindrics::PositiveBetweenPoles(const double (&a)[5]) {
  double scale = 0, power = 1;
  for (double c : a) {
    if (!std::isfinite(c)) return false;
    // Sums the largest size each term can reach up to the poles, so the margin grows with the
    // coefficients and suits large and small ones alike.
    scale += std::fabs(c) * power;
    power *= vrm::piHalf;
  }
  // Rounding leaves a value this small where the exact one is 0.
  const double margin = 64 * vrm::granularity * scale;
  std::vector<double> points;
  const double slope[4] = {a[1], 2 * a[2], 3 * a[3], 4 * a[4]};
  RootsInside(slope, 3, -vrm::piHalf, vrm::piHalf, points);
  // Whole degrees are tested as well, which also covers the neighbourhood of a critical point that
  // rounding might drop from the root search.
  for (int degree = -89; degree <= 89; ++degree) points.push_back(degree * vrm::toRadians);
  // At a pole a zero slope leaves x at 0/0.
  points.push_back(-vrm::piHalf);
  points.push_back(vrm::piHalf);
  for (double t : points)
    if (!(Horner(a, 4, t) > margin)) return false;
  return true;
}

void PolynomialEquatorial::Initialize() {
  const ProjectionParameterArray& parameters = ParametersOf(*this, 6);
  // Index 0 is the explanatory note, so the coefficients start at 1.
  fA = RealAt(parameters, 1);
  fB = RealAt(parameters, 2);
  fC = RealAt(parameters, 3);
  fD = RealAt(parameters, 4);
  fE = RealAt(parameters, 5);
  // y' > 0 between the poles: the parallels are in order and x stays finite.
  if (!PositiveBetweenPoles({fA, 2 * fB, 3 * fC, 4 * fD, 5 * fE}))
    throw ProjectionError(ProjectionError::eIncompatibleParameters);
  SetBoundariesImpl();
}

Vector2 PolynomialEquatorial::FImpl(const SphericalCycle& p) const {
  if (!pseudocylindrics::InDomain(p)) return NoPoint();
  const double phi = p.phi;
  // The divisor is y'(phi), the quartic tested in Initialize, and dividing lambda cos phi by it
  // keeps areas. With a = 1 and the rest 0 this is the sinusoidal: x = lambda cos phi, y = phi.
  return Vector2((p.lambda * vrm::Cos(phi)) / (fA + phi * (2 * fB + phi * (3 * fC + phi * (4 * fD + phi * 5 * fE)))),
                 phi * (fA + phi * (fB + phi * (fC + phi * (fD + phi * fE)))));
}

void PolynomialEquatorial::SetBoundariesImpl() { SetBounds(GetCylindricPath(this)); }

PolynomialDescriptor::PolynomialDescriptor() : FamilyDescriptor("equal-area polynomial", "equal-area polynomial") {
  auto note = std::make_shared<StaticTextParameterValue>(
      UTF8String("Note"), UTF8String("y = a\u03c6 + b\u03c6\u00b2 + c\u03c6\u00b3 + d\u03c6\u2074 + e\u03c6\u2075"));
  const auto coefficient = [](const char* title, double value) {
    return Real(title, value, std::make_shared<RealFilter>());
  };
  AddEquatorial<PolynomialEquatorial>(
      AspectRecipe(AltNames("equal-area polynomial"), AltNames("equal-area polynomial"), 8)
          .Parameters(Parameters({note, coefficient("Coefficient a", 1.0), coefficient("Coefficient b", 0.0),
                                  coefficient("Coefficient c", 0.0), coefficient("Coefficient d", 0.0),
                                  coefficient("Coefficient e", 0.0)})));
}

// ---- sinucyli ----

void SinuCyliEquatorial::Initialize() {
  const ProjectionParameterArray& parameters = ParametersOf(*this, 4);
  fW = WeightAt(parameters, 0);
  fHorizontal = ChoiceAt(parameters, 1) == 0;
  const double phi1 = LatitudeAt(parameters, 2);
  double v = RealAt(parameters, 3);
  if (v == 0 || !std::isfinite(v)) throw ProjectionFactoryError(ProjectionFactoryError::eParameterValue);
  fCylindric = fW == 0;
  fSinusoidal = fW == 1;
  fCosPhi1 = vrm::Cos(phi1);
  // The cylindric part has no width at a pole.
  if (!fSinusoidal && fCosPhi1 == 0) throw ProjectionError(ProjectionError::eIncompatibleParameters);
  // With the widths averaged, a vertical stretch v of the sinusoidal acts as a width factor 1 / v:
  // v = 2 halves its width. The pure sinusoidal keeps v, because its branch applies the inverse
  // itself.
  if (fHorizontal && !fSinusoidal) v = 1 / v;
  fStretch = v;
  // Infinite if a pure sinusoidal has its parallel at a pole. That does no harm, as the sinusoidal
  // branch of FImpl returns without reading it.
  fInverseCosPhi1 = 1 / fCosPhi1;
  fInverseStretch = 1 / fStretch;
  SetBoundariesImpl();
}

Vector2 SinuCyliEquatorial::FImpl(const SphericalCycle& p) const {
  if (!pseudocylindrics::InDomain(p)) return NoPoint();
  const double phi = p.phi, lambda = p.lambda, w = fW;
  // The pure cases must return first: for w = 0 the horizontal formulas below would divide by a =
  // 0.
  if (fSinusoidal) return Vector2(lambda * vrm::Cos(phi) * fInverseStretch, phi * fStretch);
  if (fCylindric) return Vector2(lambda * fCosPhi1, vrm::SinInline(phi) * fInverseCosPhi1);
  // Averages the ordinates: y is the weighted sum of both, and x is lambda cos phi over its
  // derivative, multiplied through by cos phi1 terms as needed to keep areas.
  if (!fHorizontal) {
    double s, c;
    vrm::SinCos(phi, &s, &c);
    return Vector2(lambda * c / (w * fStretch + (1 - w) * c * fInverseCosPhi1),
                   w * fStretch * phi + (1 - w) * s * fInverseCosPhi1);
  }
  // The widths averaged; y = the integral of cos / (a cos + b).
  const double a = w * fStretch, b = (1 - w) * fCosPhi1;
  const double t = vrm::Tan(0.5 * phi);
  // This is b^2 - a^2, factored so that nearly equal a and b lose fewer digits. Its sign picks the
  // closed form: arctangent when the cylindric part is wider, inverse hyperbolic tangent when the
  // sinusoidal is. Weight 0.5, v = 1 and 29.5 degrees give a = 0.5, b = 0.435 and D = -0.061, the
  // second form.
  const double D = (a - b) * (-(a + b));
  // For a = b the general form would be 0/0; the integral then reduces to (phi - tan(phi/2)) / a.
  if (D == 0) return Vector2(lambda * (a * vrm::Cos(phi) + b), (phi - t) / a);
  const double E = std::sqrt(std::fabs(D)), u = t * (a - b) / E;
  const double F = D >= 0 ? double(vrm::Atan(u)) : -vrm::Atanh(u);
  return Vector2(lambda * (a * vrm::Cos(phi) + b), phi / a + 2 * b * F / (E * a));
}

void SinuCyliEquatorial::SetBoundariesImpl() {
  // The cylindric and the width-averaged forms keep a width of b at the poles, so these are lines.
  // In the other forms x carries the factor cos phi and the poles are points.
  SetBounds(fCylindric || (fHorizontal && !fSinusoidal) ? GetCylindricPath(this) : GetPseudocylindricPath(this));
}

SinuCyliDescriptor::SinuCyliDescriptor() : FamilyDescriptor("sinucyli", "sinucyli") {
  // The stretch is given no filter, which is why Initialize itself refuses zero and non-finite
  // values.
  AddEquatorial<SinuCyliEquatorial>(
      AspectRecipe(AltNames("sinucyli"), AltNames("sinucyli"), 0)
          .Parameters(Parameters({Real("Weight of sinusoidal", 0.5, std::make_shared<ParametricFilter>()),
                                  Choices("Weighted axis", {"Horizontal", "Vertical"}, 1),
                                  Latitude("\u03c6\u2081", 29.5, std::make_shared<StandardParallelWithPolesFilter>()),
                                  Real("Vertical stretch of sinusoidal", 1.0, nullptr)})));
}

// ---- Tobler-Mercator ----

Vector2 ToblerMercatorEquatorial::FImpl(const SphericalCycle& p) const {
  double lambda;
  if (!DomainCheckedLongitude(p, lambda)) return NoPoint();
  // The x scale cos^2 phi times the ordinate's growth 1 / cos phi gives cos phi, the same as on
  // the sphere, so areas are kept.
  double s, c;
  vrm::SinCosLatitude(p.phi, &s, &c);
  c = vrm::CosOf(p.phi, c);
  // The Mercator ordinate ln tan(pi/4 + phi/2), exact on the equator.
  return Vector2((c * c) * lambda, vrm::Asinh(vrm::TanOf(p.phi, s, c)));
}

SphericalCycle ToblerMercatorEquatorial::FImpl(const Vector2& p) const {
  if (std::isnan(p.x) || std::isnan(p.y)) return NoLocation();
  // y = 0 gives atan 1 = pi/4 and so phi = 0, and y = pi gives about 85.05 degrees.
  const double phi = 2 * (vrm::Atan(vrm::Exp(p.y)) - vrm::pi / 4);
  const double c = vrm::CosInline(phi);
  // The poles, at infinity, have no length: any longitude, 0.
  if (c == 0) return Location(phi, 0);
  return Location(phi, InverseLongitude(p.x / (c * c)));
}

void ToblerMercatorEquatorial::SetBoundariesImpl() {
  // The ordinate grows without limit toward the poles, so the outline stops a little short of them
  // to stay finite.
  constexpr double e = 128 * vrm::granularity;
  const double top = vrm::piHalf - e, bottom = e - vrm::piHalf;
  SetBounds(OutlinePath({NewMeridian(this, -vrm::pi, bottom, top),
                         NewParallel(this, top, -vrm::pi, vrm::pi, BoundingPlaneCurves::East),
                         NewMeridian(this, vrm::pi, top, bottom),
                         NewParallel(this, bottom, vrm::pi, -vrm::pi, BoundingPlaneCurves::West)}));
}

std::shared_ptr<IProjection> ToblerMercatorEquatorial::CloneImpl() const {
  return std::make_shared<ToblerMercatorEquatorial>(*this);
}

ToblerMercatorDescriptor::ToblerMercatorDescriptor() : FamilyDescriptor("Tobler-Mercator", "Tobler-Mercator") {
  // The latitude whose Mercator ordinate is pi: the box is as high as it is wide.
  const double phiM = (2 * vrm::Atan(vrm::Exp(vrm::pi)) - vrm::piHalf) * vrm::toDegrees;
  AddEquatorial<ToblerMercatorEquatorial>(
      AspectRecipe(AltNames("Tobler-Mercator"), AltNames("Tobler-Mercator"), 9)
          .Boundary(std::make_shared<CornersUserPathSpec>(vrm::DegreesLatitude(phiM), vrm::DegreesLatitude(-phiM),
                                                          vrm::DegreesLongitude(-180), vrm::DegreesLongitude(180))));
}

// ---- simple equal-area homotopy ----

void CylindricSinusoidal::Initialize(const std::shared_ptr<const Datum>&) {
  const ProjectionParameterArray& parameters = ParametersOf(*this, 3);
  fCylindricStart = ChoiceAt(parameters, 0) == 0;
  fS = std::sqrt(WeightAt(parameters, 1));
  // Infinite for weight 0, but FImpl returns for s = 0 before this value is used.
  fInverseS = 1 / fS;
  fCosPhi1 = vrm::Cos(LatitudeAt(parameters, 2));
  if (fCosPhi1 == 0) throw ProjectionError(ProjectionError::eIncompatibleParameters);
  fInverseCosPhi1 = 1 / fCosPhi1;
  const double c = fCosPhi1, s = fS;
  // Carries the proportions from one end to the other: Q = cos phi1 at s = 0 and 1 at s = 1. The
  // defaults, s = 0.707 and 30 degrees, give 0.959.
  fQ = std::sqrt((c * (1 - s) + s) / ((1 - s) / c + s));
  fInverseQ = 1 / fQ;
  SetBoundariesImpl();
}

Vector2 CylindricSinusoidal::FImpl(const SphericalCycle& p) const {
  if (!pseudocylindrics::InDomain(p)) return NoPoint();
  const double phi = p.phi, lambda = p.lambda, s = fS, c = fCosPhi1;
  // True for a cylindric start at s = 0 and for a sinusoidal start at s = 1; it has a meaning only
  // at these two ends.
  const bool cylindricEnd = (s == 0) == fCylindricStart;
  if (s == 0 || s == 1) {
    if (cylindricEnd) return Vector2(lambda * c, vrm::SinInline(phi) * fInverseCosPhi1);
    return Vector2(vrm::Cos(phi) * lambda, phi);
  }
  // From the cylindric side dy/dphi is cos phi over the root in x, so the product of the two
  // scales is cos phi and areas are kept. At the poles the width is sqrt(1 - s^2) Q, which narrows
  // to a point as s nears 1.
  if (fCylindricStart) {
    const double sp = vrm::SinInline(phi);
    return Vector2(lambda * std::sqrt(1 - s * s * sp * sp) * fQ, vrm::Asin(s * sp) * fInverseQ * fInverseS);
  }
  double ss, cs;
  vrm::SinCos(s * phi, &ss, &cs);
  // The mirror of the branch above, again with scales whose product is cos phi. As s is below 1
  // here, s * phi stays short of pi/2 and cs above 0.
  return Vector2(lambda * vrm::Cos(phi) * c * fInverseQ / cs, ss * fInverseCosPhi1 * fQ * fInverseS);
}

void CylindricSinusoidal::SetBoundariesImpl() { SetBounds(GetCylindricPath(this)); }

std::shared_ptr<IProjection> CylindricSinusoidal::CloneImpl() const {
  return std::make_shared<CylindricSinusoidal>(*this);
}

CylindricSinusoidalDescriptor::CylindricSinusoidalDescriptor()
    : FamilyDescriptor("simple equal-area homotopy", "simple equal-area homotopy") {
  AddEquatorial<CylindricSinusoidal>(
      AspectRecipe(AltNames("simple equal-area homotopy"), AltNames("simple equal-area homotopy"), 8)
          .Parameters(Parameters({Choices("Initial projection", {"cylindric equal-area", "sinusoidal"}, 0),
                                  Real("Weight of terminal projection", 0.5, std::make_shared<ParametricFilter>()),
                                  Latitude("Standard parallel", 30.0, std::make_shared<StandardParallelFilter>())})));
}

// ---- Equal Earth ----

void EqualEarthEquatorial::Initialize() {
  fM = 0.8660254037844386;
  fInverseM = 1.1547005383792517;
  fA1 = 1.340264;
  fA2 = -0.081106;
  fA3 = 0.000893;
  fA4 = 0.003796;
  // Calls the forward formula, so the constants above must be set before this line.
  fYMax = FImpl(SphericalCycle(vrm::piHalf, 0, 0, 0)).y;
  fThetaMax = vrm::Asin(fM);
  SetBoundariesImpl();
}

double EqualEarthEquatorial::P(double theta) const {
  const double t2 = theta * theta, t6 = t2 * t2 * t2;
  return theta * (fA1 + fA2 * t2 + t6 * (fA3 + fA4 * t2));
}

// The derivative of P, used by the forward x, the Newton step and the inverse x. Any change to the
// terms of P must be repeated here, or areas are no longer kept and the inverse drifts from the
// forward.
double EqualEarthEquatorial::PPrime(double theta) const {
  const double t2 = theta * theta, t6 = t2 * t2 * t2;
  return fA1 + 3 * fA2 * t2 + t6 * (7 * fA3 + 9 * fA4 * t2);
}

Vector2 EqualEarthEquatorial::FImpl(const SphericalCycle& p) const {
  if (!pseudocylindrics::InDomain(p)) return NoPoint();
  // c is cos theta. |s| is at most fM, so c does not fall below 0.5; the poles become lines and
  // the inverse can divide by the cosine.
  const double s = fM * vrm::SinInline(p.phi), c = std::sqrt(1 - s * s), theta = vrm::Asin(s);
  return Vector2((c * fInverseM * p.lambda) / PPrime(theta), P(theta));
}

SphericalCycle EqualEarthEquatorial::FImpl(const Vector2& p) const {
  // fYMax comes from the forward formula itself, so the pole line is still accepted.
  if (std::isnan(p.x) || std::isnan(p.y) || std::fabs(p.y) > fYMax) return NoLocation();
  // Starts from a straight line through the two known ends, theta = 0 at y = 0 and fThetaMax at
  // fYMax. The infinite previous step lets the first correction pass.
  double theta = (p.y / fYMax) * fThetaMax, previous = HUGE_VAL;
  // Newton steps while they shrink.
  for (int i = 0; i < kNewtonStepCap; ++i) {
    const double delta = (P(theta) - p.y) / PPrime(theta);
    // Stops once rounding keeps the steps from shrinking; after an exact hit, 0 < 0 is false. A
    // NaN step ends the loop too.
    if (!(delta * delta < previous * previous)) break;
    theta -= delta;
    previous = delta;
  }
  double sine, cosine;
  vrm::SinCosInline(theta, &sine, &cosine);
  const double s = std::clamp(sine, -1.0, 1.0);
  return Location(vrm::AsinInline(s * fInverseM),
                  InverseLongitude(((PPrime(theta) * p.x) * fM) / vrm::CosOf(theta, cosine)));
}

void EqualEarthEquatorial::SetBoundariesImpl() { SetBounds(GetCylindricPath(this)); }

EqualEarthDescriptor::EqualEarthDescriptor() : FamilyDescriptor("Equal Earth", "Equal Earth") {
  AddEquatorial<EqualEarthEquatorial>(AspectRecipe(AltNames("Equal Earth"), AltNames("Equal Earth"), 9));
}

// ---- Hölzel ----

Vector2 HoelzelEquatorial::FImpl(const SphericalCycle& p) const {
  double lambda;
  if (!DomainCheckedLongitude(p, lambda)) return NoPoint();
  const double phi = p.phi, a = std::fabs(phi);
  // The two width formulas meet at this latitude, about 80 degrees, where both give 0.5176. A
  // change to one constant would open a step in the meridians.
  if (a < 1.39634) return Vector2(((vrm::Cos(phi) + 1) * 0.441013) * lambda, phi);
  const double d = a - 0.40928;
  // At the pole d = 1.1615 and the value under the root is about 0.0000012, just above 0. Slightly
  // larger constants would turn x into NaN there.
  return Vector2(lambda * (0.369722 * std::sqrt(1 - 0.74122295 * d * d) + 0.322673), phi);
}

void HoelzelEquatorial::SetBoundariesImpl() { SetBounds(GetCylindricPath(this)); }

std::shared_ptr<IProjection> HoelzelEquatorial::CloneImpl() const { return std::make_shared<HoelzelEquatorial>(*this); }

HoelzelDescriptor::HoelzelDescriptor() : FamilyDescriptor("H\u00f6lzel", "H\u00f6lzel") {
  AddEquatorial<HoelzelEquatorial>(
      AspectRecipe(AltNames("H\u00f6lzel", "H\u00f6lzel"), AltNames("H\u00f6lzel", "H\u00f6lzel"), 0));
}

// ---- Gall-Bomford ----

namespace {

double GallBomfordTaper(double phi) {
  const double p2 = phi * phi;
  // Even in phi and falling from 1 on the equator to about 0.771 at the poles, so the inverse can
  // divide by it at every latitude.
  return (p2 * p2) * (-0.030077) + (p2 * (-0.01857755) + 1);
}

}  // namespace

void GallBomfordEquatorial::Initialize() {
  fA = 1.4142135623730951;
  fB = 0.7071067811865476;
  // The reciprocal of 1 + fB, as fA is that of fB; the inverse multiplies by them, so the pairs
  // must be changed together.
  fC = 0.585786437626905;
  // Both limits come from the forward formula and need fB. The equator, where the taper is 1,
  // gives the greatest x.
  fYMax = FImpl(SphericalCycle(vrm::piHalf, 0, 0, 0)).y;
  fXMax = FImpl(SphericalCycle(0, vrm::pi, 0, 0)).x;
  SetBoundariesImpl();
}

Vector2 GallBomfordEquatorial::FImpl(const SphericalCycle& p) const {
  double lambda;
  if (!DomainCheckedLongitude(p, lambda)) return NoPoint();
  return Vector2(GallBomfordTaper(p.phi) * (fB * lambda), (1 + fB) * vrm::Tan(p.phi / 2));
}

SphericalCycle GallBomfordEquatorial::FImpl(const Vector2& p) const {
  // Tests the enclosing box only. Away from the equator the tapered edge lies inside it, and a
  // point between the two is left to InverseLongitude.
  if (p.x < -fXMax || p.x > fXMax || p.y > fYMax || p.y < -fYMax) return NoLocation();
  const double phi = 2 * vrm::Atan(p.y * fC);
  // b a is 1 + 2^-52, so the edge comes back a few ulps beyond pi.
  return Location(phi, InverseLongitude(p.x * fA / GallBomfordTaper(phi)));
}

void GallBomfordEquatorial::SetBoundariesImpl() { SetBounds(GetCylindricPath(this)); }

GallBomfordDescriptor::GallBomfordDescriptor() : FamilyDescriptor("Gall-Bomford", "Gall-Bomford") {
  AddEquatorial<GallBomfordEquatorial>(
      AspectRecipe(AltNames("Gall-Bomford", "Bomford modified Gall"), AltNames("Gall-Bomford", "modified Gall"), 1));
}
