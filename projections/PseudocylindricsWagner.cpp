// Pseudocylindrics of the Foucaut, Winkel and Wagner families: Foucaut equal-area
// and stereographic, Winkel I and II, Wagner VI to Wagner I.
#include "PseudocylindricsWagner.h"

#include <cmath>

#include "NumericalInverse.h"
#include "ProjectionFactory.h"

using namespace pseudocylindrics;

namespace {

// Parameter 0, a latitude in degrees, in radians. A document's value has passed no
// filter: one at or beyond a pole, or not finite, is refused.
double StandardParallel(const Projection& projection) {
  const ProjectionParameterArray* parameters = projection.Const().parameters.get();
  if (!parameters || parameters->size() < 1) throw ProjectionFactoryError(ProjectionFactoryError::eParameterCount);
  // The cast is to a reference, so a first parameter of another type throws std::bad_cast instead
  // of giving a null to test.
  const double degrees = dynamic_cast<const LatitudeParameterValue&>(*(*parameters)[0]).Get().Value();
  if (!(std::fabs(degrees) < 90)) throw ProjectionFactoryError(ProjectionFactoryError::eParameterValue);
  return degrees * vrm::toRadians;
}

// One visible, enabled "Standard parallel" in degrees under the standard-parallel filter.
std::shared_ptr<ProjectionParameterArray> StandardParallelParameters(double degrees) {
  auto parameters = NoParameters();
  parameters->push_back(std::make_shared<LatitudeParameterValue>(UTF8String("Standard parallel"),
                                                                 vrm::Degrees(degrees),
                                                                 std::make_shared<StandardParallelFilter>()),
                        true, true);
  return parameters;
}

// Winkel's default standard parallel, where cos phi1 = 2 / pi.
double WinkelDefaultParallel() { return vrm::Acos(2 / vrm::pi).Value() * vrm::toDegrees; }

}  // namespace

// ---- Foucaut equal-area ----

void FoucautEqualAreaEquatorial::Initialize() {
  const ProjectionParameterArray* parameters = Const().parameters.get();
  if (!parameters || parameters->size() < 1) throw ProjectionFactoryError(ProjectionFactoryError::eParameterCount);
  const auto& value = dynamic_cast<const RealParameterValue&>(*(*parameters)[0]);
  fWeight = value.Get();
  // The filter writes its correction straight back into fWeight and its verdict is dropped, so a
  // bad stored weight is replaced, not refused.
  value.GetFilter()->Verify(fWeight, &fWeight);
  // A stored value may carry another filter: the weight still stays in [0, 1].
  FoucautFilter().Verify(fWeight, &fWeight);
  fComplement = 1 - fWeight;
  // This comes last because the choice of boundary path reads fWeight.
  SetBoundariesImpl();
}

namespace {

// Foucaut equal-area's point from the latitude, its sine and cosine, and the longitude.
Vector2 FoucautPoint(double weight, double complement, double phi, double s, double c, double lambda) {
  // With weight 0 the quotient c / c is 1 on each parallel but 0 / 0 at a pole, so x is set to
  // lambda there. For weight 0.5 at 60 degrees, x = 0.5 lambda / (0.25 + 0.5) = 0.667 lambda and y
  // = 0.5 * 1.0472 + 0.5 * 0.8660 = 0.9566.
  const double x = c == 0 && weight == 0 ? lambda : lambda * c / (complement * c + weight);
  return Vector2(x, weight * phi + complement * s);
}

}  // namespace

Vector2 FoucautEqualAreaEquatorial::FImpl(const SphericalCycle& p) const {
  double s, c;
  vrm::SinCosLatitude(p.phi, &s, &c);
  return FoucautPoint(fWeight, fComplement, p.phi, s, c, WrappingLongitude(p));
}

// Chebyshev's steps (Newton's and its second-order term) on y = w phi + w' sin phi, concave toward
// each pole, from y + w' y^3 / 6, until a step of 1e-6 or less (its error, cubed, is below rounding);
// then lambda = x (w' cos phi + w) / cos phi. With w = 0, sin phi = y. The image from the
// forward's terms.
SphericalCycle FoucautEqualAreaEquatorial::StartWithImage(const Vector2& p, Vector2& image) const {
  constexpr double kStep = 1e-6;
  constexpr int kSteps = 16;
  // The solving is done on the northern half, where phi and its sine are not negative; the sign of
  // y is put back afterwards.
  const double ay = std::fabs(p.y);
  // The pole lies at y = w pi/2 + w', the largest height the forward gives; the slack lets
  // rounding at the pole through. NaN fails the negated test as well.
  if (!(ay <= fWeight * vrm::piHalf + fComplement + kLongitudeSlack)) return NoLocation();
  double phi, s, c;
  // Weight 0 is solved directly because the slope used below, w + w' cos phi, would vanish at the
  // pole. For a positive weight it is at least w on this range.
  if (fWeight == 0) {
    phi = vrm::AsinInline(InverseUnit(ay));
  } else {
    // This inverts the series y = phi - w' phi^3 / 6, capped at the pole. For weight 0.5 and y =
    // 0.9566 it gives 1.0296, near the true 1.0472, so few steps remain.
    phi = std::min(ay * (1 + fComplement * ay * ay / 6), vrm::piHalf);
    for (int i = 0; i < kSteps; ++i) {
      vrm::SinCosLatitude(phi, &s, &c);
      const double inverseSlope = 1 / (fWeight + fComplement * c);
      const double newton = (fWeight * phi + fComplement * s - ay) * inverseSlope;
      // The second derivative of y is -w' sin phi, which gives the correction factor its minus
      // sign. Dropping the factor leaves plain Newton, and the cubed error that justifies the
      // loose stopping step no longer holds.
      const double step = newton * (1 - 0.5 * newton * (fComplement * s) * inverseSlope);
      phi = std::min(phi - step, vrm::piHalf);
      // The limit is relative to phi. At y = 0 both sides are zero and the loop ends at once, and
      // a NaN step ends it too.
      if (!(std::fabs(step) > kStep * phi)) break;
    }
  }
  if (!(phi >= 0)) return NoLocation();
  phi = std::copysign(phi, p.y);
  // The loop's sine and cosine belong to the latitude before its last step and to the unsigned
  // angle, so both are taken again here.
  vrm::SinCosLatitude(phi, &s, &c);
  // This undoes the x of FoucautPoint, with the same exception at the pole for weight 0, where x
  // is lambda itself.
  const double lambda = InverseLongitude(c == 0 && fWeight == 0 ? p.x : p.x * (fComplement * c + fWeight) / c);
  image = FoucautPoint(fWeight, fComplement, phi, s, c, lambda);
  return Location(phi, lambda);
}

void FoucautEqualAreaEquatorial::SetBoundariesImpl() {
  // With a positive weight x shrinks to 0 at the poles, so the meridians meet in points. With
  // weight 0 the poles are lines as long as the equator, as on a cylindrical map.
  SetBounds(fWeight != 0 ? GetPseudocylindricPath(this) : GetCylindricPath(this));
}

// Equality is by type alone: one FoucautFilter equals another whatever object it is.
bool FoucautFilter::operator==(const RealFilter& other) const {
  return dynamic_cast<const FoucautFilter*>(&other) != nullptr;
}
bool FoucautFilter::Verify(const double& value) const { return value >= 0 && value <= 1; }
bool FoucautFilter::Verify(const double& value, double* corrected) const {
  const bool ok = Verify(value);
  *corrected = ok ? value : 0.5;
  return ok;
}

FoucautEqualAreaDescriptor::FoucautEqualAreaDescriptor()
    : FamilyDescriptor("Foucaut equal-area", "equal-area", "Foucaut") {
  auto parameters = NoParameters();
  // The weight has to stay the first parameter and a RealParameterValue, since Initialize fetches
  // it by index and cast.
  parameters->push_back(std::make_shared<RealParameterValue>(UTF8String("Weight of sinusoidal 0.0 ≤ ß ≤ 1.0"), 0.5,
                                                             std::make_shared<FoucautFilter>()),
                        true, true);
  AddEquatorial<FoucautEqualAreaEquatorial>(
      AspectRecipe(AltNames("Foucaut equal-area"), AltNames("equal-area"), 8).Parameters(parameters));
}

// ---- Foucaut stereographic ----

void FoucautStereographicEquatorial::Initialize() {
  fYFactor = std::sqrt(vrm::pi);
  // The two factors multiply to 2, which cancels the 1/2 from differentiating tan(phi/2) and
  // leaves an area scale of cos phi. Changing one without the other loses equal area.
  fXFactor = 2 / fYFactor;
  SetBoundariesImpl();
}

Vector2 FoucautStereographicEquatorial::FImpl(const SphericalCycle& p) const {
  const double lambda = WrappingLongitude(p), half = p.phi * 0.5;
  double sinHalf, cosHalf, sinPhi, cosPhi;
  vrm::SinCosPair(half, p.phi, &sinHalf, &cosHalf, &sinPhi, &cosPhi);
  const double c = vrm::CosOf(half, cosHalf);
  return Vector2(fXFactor * lambda * vrm::CosOf(p.phi, cosPhi) * (c * c),
                 fYFactor * vrm::TanOf(half, sinHalf, cosHalf));
}

// t = tan(phi/2) = y / b; cos phi cos^2(phi/2) = (1 - t^2) / (1 + t^2)^2.
SphericalCycle FoucautStereographicEquatorial::InverseStart(const Vector2& p) const {
  // At 60 degrees t^2 = 1/3 and u = 4/3, so (1 - t^2) / u^2 = (2/3) / (16/9) = 0.375, the same as
  // cos 60 cos^2 30 in the forward.
  const double t = p.y / fYFactor, u = 1 + t * t;
  return Location(InverseLatitude(2 * vrm::AtanInline(t)), InverseLongitude(p.x * (u * u) / (fXFactor * (1 - t * t))));
}

void FoucautStereographicEquatorial::SetBoundariesImpl() { SetBounds(GetPseudocylindricPath(this)); }

FoucautStereographicDescriptor::FoucautStereographicDescriptor()
    : FamilyDescriptor("Foucaut stereographic", "stereographic", "Foucaut") {
  AddEquatorial<FoucautStereographicEquatorial>(
      AspectRecipe(AltNames("Foucaut stereographic", "stereographic equivalent"),
                   AltNames("stereographic", "stereographic equivalent"), 8));
}

// ---- Winkel I and II ----

void WinkelIEquatorial::Initialize() {
  fCosParallel = vrm::Cos(StandardParallel(*this));
  SetBoundariesImpl();
}

Vector2 WinkelIEquatorial::FImpl(const SphericalCycle& p) const {
  const double lambda = WrappingLongitude(p);
  // The row scale is the mean of cos phi and the parallel's cosine. With the default parallel it
  // runs from (1 + 0.6366) / 2 = 0.818 at the equator to 0.318 at the poles.
  return Vector2((vrm::CosInline(p.phi) + fCosParallel) * (lambda * 0.5), p.phi);
}

SphericalCycle WinkelIEquatorial::InverseStart(const Vector2& p) const {
  const double phi = InverseLatitude(p.y);
  // The latitude has to be found first because the scale of the row depends on it. The divisor
  // stays positive up to the poles, since the parallel's cosine is above 0.
  return Location(phi, InverseLongitude(p.x / ((std::cos(phi) + fCosParallel) * 0.5)));
}

void WinkelIEquatorial::SetBoundariesImpl() { SetBounds(GetCylindricPath(this)); }

void WinkelIIEquatorial::Initialize() {
  fCosParallel = vrm::Cos(StandardParallel(*this));
  fInversePiSquared = 1 / (vrm::pi * vrm::pi);
  SetBoundariesImpl();
}

Vector2 WinkelIIEquatorial::FImpl(const SphericalCycle& p) const {
  const double lambda = WrappingLongitude(p);
  // d is 1 - (2 phi / pi)^2, so it falls from 1 at the equator to 0 at the poles; at 45 degrees it
  // is 0.75.
  double d = 1 + (fInversePiSquared * -4) * (p.phi * p.phi);
  // Rounding can carry d just below 0 at a pole, where the square root would turn into NaN.
  if (d < 0)
    d = 0;
  else if (d > 1)
    d = 1;
  return Vector2((std::sqrt(d) + fCosParallel) * (lambda * 0.5), p.phi);
}

void WinkelIIEquatorial::SetBoundariesImpl() { SetBounds(GetCylindricPath(this)); }

WinkelIDescriptor::WinkelIDescriptor() : FamilyDescriptor("Winkel I", "I", "Winkel") {
  // The default parallel is about 50.46 degrees. It is stored as parameter 0, where
  // StandardParallel looks for it.
  AddEquatorial<WinkelIEquatorial>(AspectRecipe(AltNames("Winkel I"), AltNames("I"), 0)
                                       .Parameters(StandardParallelParameters(WinkelDefaultParallel())));
}

WinkelIIDescriptor::WinkelIIDescriptor() : FamilyDescriptor("Winkel II", "II", "Winkel") {
  AddEquatorial<WinkelIIEquatorial>(AspectRecipe(AltNames("Winkel II"), AltNames("II"), 0)
                                        .Parameters(StandardParallelParameters(WinkelDefaultParallel())));
}

// ---- Wagner VI ----

void WagnerVIEquatorial::Initialize() {
  fInversePiSquared = 1 / (vrm::pi * vrm::pi);
  SetBoundariesImpl();
}

Vector2 WagnerVIEquatorial::FImpl(const SphericalCycle& p) const {
  const double lambda = WrappingLongitude(p);
  // At the poles the radicand is 1 - 3/4 = 0.25, so it needs no clamp as in Winkel II, and the
  // pole lines are half as long as the equator.
  return Vector2(lambda * std::sqrt(1 - 3 * (p.phi * p.phi * fInversePiSquared)), p.phi);
}

SphericalCycle WagnerVIEquatorial::InverseStart(const Vector2& p) const {
  const double phi = InverseLatitude(p.y);
  return Location(phi, InverseLongitude(p.x / std::sqrt(1 - 3 * (phi * phi * fInversePiSquared))));
}

void WagnerVIEquatorial::SetBoundariesImpl() { SetBounds(GetCylindricPath(this)); }

WagnerVIDescriptor::WagnerVIDescriptor() : FamilyDescriptor("Wagner VI", "VI", "Wagner") {
  AddEquatorial<WagnerVIEquatorial>(AspectRecipe(AltNames("Wagner VI"), AltNames("VI"), 0));
}

// ---- Wagner V and IV ----

// The latitude is no longer needed: the start comes from the Mollweide angle's table.
double pseudocylindrics::WagnerTheta(double, double rhs, double tolerance, int* steps) {
  // Solves 2 theta + sin 2 theta = rhs; the callback returns the Newton step, function over
  // derivative. The derivative vanishes at theta = ±90 degrees, where rhs is ±pi, but Wagner IV
  // and V stop near ±2.9604, where theta is 60 degrees and the derivative is 1. A non-null steps
  // is incremented on each call of the callback.
  return NewtonRule(MollweideStartTable()(rhs), tolerance, [rhs, steps](double theta) {
    if (steps) ++*steps;
    double s2, c2;
    vrm::SinCos(2 * theta, &s2, &c2);
    return (2 * theta + s2 - rhs) / (2 + 2 * c2);
  });
}

// Solves the same equation, but also hands back the sine and cosine of theta, which the forwards
// of Wagner V and IV use in place of the returned angle.
double pseudocylindrics::WagnerTheta(double rhs, double tolerance, double& s, double& c) {
  return NewtonRuleHalfAngle(MollweideStartTable()(rhs), tolerance, s, c, [rhs](double theta, double s2, double c2) {
    return (2 * theta + s2 - rhs) / (2 + 2 * c2);
  });
}

void WagnerVEquatorial::Initialize() {
  // Newton's rule roughly squares its error at each step, so stopping at the square root of the
  // rounding unit leaves an error near that unit.
  fTolerance = std::sqrt(vrm::granularity);
  SetBoundariesImpl();
}

Vector2 WagnerVEquatorial::FImpl(const SphericalCycle& p) const {
  const double lambda = WrappingLongitude(p);
  double s, c;
  // At a pole the sine is 0.9839 and the right-hand side 2.9604, so theta is about 60 degrees and
  // c about 0.5: a pole line half the equator.
  WagnerTheta(3.00896 * vrm::Sin(0.8855 * p.phi), fTolerance, s, c);
  return Vector2(0.90977 * lambda * c, 1.65014 * s);
}

SphericalCycle WagnerVEquatorial::InverseStart(const Vector2& p) const {
  double s, c;
  // The inverse needs no iteration: y gives sin theta, the equation then gives its right-hand side
  // directly, and an arcsine leads back to the latitude. The same call fills c, which the
  // longitude needs.
  const double rhs = MollweideRightHandSide(p.y / 1.65014, s, c);
  return Location(std::asin(InverseUnit(rhs / 3.00896)) / 0.8855, InverseLongitude(p.x / (0.90977 * c)));
}

void WagnerVEquatorial::SetBoundariesImpl() { SetBounds(GetCylindricPath(this)); }

WagnerVDescriptor::WagnerVDescriptor() : FamilyDescriptor("Wagner V", "V", "Wagner") {
  AddEquatorial<WagnerVEquatorial>(AspectRecipe(AltNames("Wagner V"), AltNames("V"), 0));
}

void WagnerIVEquatorial::Initialize() {
  // fK is about 2.96042, the value of 2 theta + sin 2 theta at theta = 60 degrees, which puts the
  // poles at half the equator's length.
  fK = (4 * vrm::pi + 5.196152422706632) / 6;
  fYFactor = 1.56548;
  // Equal area requires fXFactor * fYFactor * fK = 4, so the literal here must match fYFactor. The
  // result is about 0.8631.
  fXFactor = 4 / (fK * 1.56548);
  fTolerance = std::sqrt(vrm::granularity);
  SetBoundariesImpl();
}

// Gathers all that depends on latitude alone, including the Newton solve: a is cos theta, still
// without the x factor, and b is the finished y. ForwardAtLatitudeImpl then only multiplies in the
// longitude.
bool WagnerIVEquatorial::LatitudePartImpl(double phi, LatitudePart& part) const {
  double s, c;
  WagnerTheta(fK * vrm::SinInline(phi), fTolerance, s, c);
  part = LatitudePart{c, fYFactor * s};
  return true;
}

Vector2 WagnerIVEquatorial::ForwardAtLatitudeImpl(const SphericalCycle& p, const LatitudePart& part) const {
  return Vector2(fXFactor * WrappingLongitude(p) * part.a, part.b);
}

VRM_FORWARD_FROM_LATITUDE_PART(WagnerIVEquatorial)

ScaledRow WagnerIVEquatorial::RowAt(double y) const {
  // The counterpart for the inverse: y alone fixes the latitude and the length of x per radian of
  // longitude, so the points of one row share both. At y = 0 they are 0 and about 0.8631.
  double s, c;
  const double rhs = MollweideRightHandSide(y / fYFactor, s, c);
  return ScaledRow{std::asin(InverseUnit(rhs / fK)), fXFactor * c};
}

VRM_INVERSE_FROM_SCALED_ROWS(WagnerIVEquatorial)

void WagnerIVEquatorial::SetBoundariesImpl() { SetBounds(GetCylindricPath(this)); }

WagnerIVDescriptor::WagnerIVDescriptor() : FamilyDescriptor("Wagner IV", "IV", "Wagner") {
  AddEquatorial<WagnerIVEquatorial>(
      AspectRecipe(AltNames("Wagner IV", "Putniṇš/Putniṇš P2´", "Hufnagel/Hufnagel VI"), AltNames("IV", "P2´", "VI"),
                   8));
}

// ---- Wagner III ----

void WagnerIIIEquatorial::Initialize() {
  const double phi1 = StandardParallel(*this);
  fRatio = 0.6666666666666666;
  // Dividing by the cosine at the reduced angle makes the row scale at phi1 equal cos phi1, its
  // true length. For the default 30 degrees the factor is 0.8660 / 0.9397 = 0.9216. fRatio must
  // already be set.
  fXFactor = vrm::Cos(phi1) / vrm::Cos(phi1 * fRatio);
  SetBoundariesImpl();
}

Vector2 WagnerIIIEquatorial::FImpl(const SphericalCycle& p) const {
  const double lambda = WrappingLongitude(p);
  return Vector2(fXFactor * lambda * vrm::Cos(fRatio * p.phi), p.phi);
}

SphericalCycle WagnerIIIEquatorial::InverseStart(const Vector2& p) const {
  const double phi = InverseLatitude(p.y);
  return Location(phi, InverseLongitude(p.x / (fXFactor * std::cos(fRatio * phi))));
}

void WagnerIIIEquatorial::SetBoundariesImpl() { SetBounds(GetCylindricPath(this)); }

WagnerIIIDescriptor::WagnerIIIDescriptor() : FamilyDescriptor("Wagner III", "III", "Wagner") {
  AddEquatorial<WagnerIIIEquatorial>(
      AspectRecipe(AltNames("Wagner III"), AltNames("III"), 0).Parameters(StandardParallelParameters(30)));
}

// ---- Wagner II ----

Vector2 WagnerIIEquatorial::FImpl(const SphericalCycle& p) const {
  const double lambda = WrappingLongitude(p);
  // cos theta is the arcsine's own root.
  const double u = 0.88022 * vrm::Sin(0.8855 * p.phi), root = std::sqrt((1 - u) * (1 + u));
  // At a pole u reaches 0.88022 * 0.9839 = 0.8660, so theta ends near 60 degrees and the root near
  // 0.5, well away from the arcsine's steep end.
  const double theta = vrm::AsinInline(u, root);
  return Vector2(0.92483 * lambda * root, 1.38725 * theta);
}

SphericalCycle WagnerIIEquatorial::InverseStart(const Vector2& p) const {
  const double theta = p.y / 1.38725;
  // Past 90 degrees the sine folds back: a y giving theta = 120 degrees would pass for 60 and
  // yield a latitude for a point off the map. NaN is turned away too.
  if (!(std::fabs(theta) <= vrm::piHalf)) return NoLocation();
  return Location(std::asin(InverseUnit(std::sin(theta) / 0.88022)) / 0.8855,
                  InverseLongitude(p.x / (0.92483 * std::cos(theta))));
}

void WagnerIIEquatorial::SetBoundariesImpl() { SetBounds(GetCylindricPath(this)); }

WagnerIIDescriptor::WagnerIIDescriptor() : FamilyDescriptor("Wagner II", "II", "Wagner") {
  AddEquatorial<WagnerIIEquatorial>(AspectRecipe(AltNames("Wagner II"), AltNames("II"), 0));
}

// ---- Wagner I ----

// Literals, not computed: a neighbouring projection's x factor differs in the last bit.
void WagnerIEquatorial::Initialize() {
  // The three values belong together: their product is 1, which makes the area scale cos phi.
  // Altering one alone breaks equal area.
  fSineFactor = 0.8660254037844386;
  fXFactor = 0.8773826753016618;
  fYFactor = 1.3160740129524924;
  SetBoundariesImpl();
}

Vector2 WagnerIEquatorial::FImpl(const SphericalCycle& p) const {
  const double lambda = WrappingLongitude(p);
  const double s = fSineFactor * vrm::SinInline(p.phi);
  // s stays within ±0.8660, so the radicand is at least 0.25 and the pole lines are half the
  // equator.
  return Vector2(fXFactor * lambda * std::sqrt(1 - s * s), fYFactor * vrm::Asin(s).Value());
}

SphericalCycle WagnerIEquatorial::InverseStart(const Vector2& p) const {
  const double theta = p.y / fYFactor;
  // As in Wagner II, this must come before the sine, which would fold a larger angle back into the
  // map.
  if (!(std::fabs(theta) <= vrm::piHalf)) return NoLocation();
  const double s = std::sin(theta);
  return Location(std::asin(InverseUnit(s / fSineFactor)), InverseLongitude(p.x / (fXFactor * std::sqrt(1 - s * s))));
}

void WagnerIEquatorial::SetBoundariesImpl() { SetBounds(GetCylindricPath(this)); }

WagnerIDescriptor::WagnerIDescriptor() : FamilyDescriptor("Wagner I", "I", "Wagner") {
  AddEquatorial<WagnerIEquatorial>(
      AspectRecipe(AltNames("Wagner I", "Kavrayskiy/Kavrayskiy VI"), AltNames("I", "VI"), 8));
}
