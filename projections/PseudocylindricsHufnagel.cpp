// Pseudocylindrics with pole lines and auxiliary angles: McBryde-Thomas I and II
// and the flat-pole sinusoidal, parabolic and quartic; Urmayev I and II with their
// filters; hyperelliptical; Hufnagel and its nine presets.
#include "PseudocylindricsHufnagel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <typeinfo>

#include "Hypergeometric.h"
#include "NumericalInverse.h"
#include "ProjectionFactory.h"
#include "ProjectionManager.h"

using namespace pseudocylindrics;

namespace {

constexpr double kInversePi = 0.3183098861837907;

const RealParameterValue& RealAt(const ProjectionParameterArray& parameters, unsigned long index) {
  return dynamic_cast<const RealParameterValue&>(*parameters[index]);
}

// The value of a real parameter as its own filter corrects it.
double CorrectedRealAt(const ProjectionParameterArray& parameters, unsigned long index) {
  const RealParameterValue& value = RealAt(parameters, index);
  double corrected = vrm::Nan;
  value.GetFilter()->Verify(value.Get(), &corrected);
  return corrected;
}

std::shared_ptr<const ProjectionParameterArray> Parameters(std::initializer_list<ProjectionParameterValuePtr> values) {
  auto parameters = std::make_shared<ProjectionParameterArray>();
  for (const ProjectionParameterValuePtr& v : values) parameters->push_back(v, true, true);
  return parameters;
}

ProjectionParameterValuePtr Real(const char* title, double value, std::shared_ptr<RealFilter> filter = nullptr) {
  return std::make_shared<RealParameterValue>(UTF8String(title), value, std::move(filter));
}

[[noreturn]] void Incompatible() { throw ProjectionError(ProjectionError::eIncompatibleParameters); }

// Below this a step turns the sine and cosine of the angle before it instead of evaluating
// them again: the second-order turn is then exact to rounding.
constexpr double kTurnBound = 1e-8;

}  // namespace

// ===========================================================================
// McBryde-Thomas I

void McBrydeThomasIEquatorial::Initialize() {
  fP = 1.48875;
  fInverseQ = 0.732552432440352;
  fXFactor = 0.9169370277078085;
  fInverseP = 1 / fP;
  fQ = 1 / fInverseQ;
  SetBoundariesImpl();
}

Vector2 McBrydeThomasIEquatorial::FImpl(const SphericalCycle& p) const {
  const double lambda = WrappingLongitude(p);
  double s, c, sinPhi, cosPhi;
  vrm::SinCosPair(fInverseQ * p.phi, p.phi, &s, &c, &sinPhi, &cosPhi);
  return Vector2(((fXFactor * lambda) * vrm::CosOf(p.phi, cosPhi)) / c, fP * s);
}

// sin(phi/q) = y / p, then lambda = x cos(phi/q) / ((q/p) cos phi); the image from the forward's terms.
SphericalCycle McBrydeThomasIEquatorial::StartWithImage(const Vector2& p, Vector2& image) const {
  const double phi = InverseLatitude(vrm::AsinInline(InverseUnit(p.y * fInverseP)) * fQ);
  if (std::isnan(phi)) return NoLocation();
  double s, c, sinPhi, cosPhi;
  vrm::SinCosPair(fInverseQ * phi, phi, &s, &c, &sinPhi, &cosPhi);
  const double parallel = vrm::CosOf(phi, cosPhi);
  const double lambda = InverseLongitude(p.x * c / (fXFactor * parallel));
  image = Vector2(((fXFactor * lambda) * parallel) / c, fP * s);
  return Location(phi, lambda);
}

void McBrydeThomasIEquatorial::SetBoundariesImpl() { SetBounds(GetPseudocylindricPath(this)); }

McBrydeThomasIDescriptor::McBrydeThomasIDescriptor() : FamilyDescriptor("McBryde-Thomas I", "I", "McBryde-Thomas") {
  AddEquatorial<McBrydeThomasIEquatorial>(AspectRecipe(AltNames("McBryde-Thomas I"), AltNames("I"), 8));
}

// ===========================================================================
// McBryde-Thomas II

void McBrydeThomasIIEquatorial::Initialize() {
  fC2 = 1.36509;
  fCy = 1.444946;
  fCx = 0.22248;
  fC3 = 1.41546;
  fInverseC2 = 0.732552432440352;
  fInverseC3 = 0.7064841111723398;
  fC1 = 0.45503;
  fTolerance = kTolerance;
  SetBoundariesImpl();
}

Vector2 McBrydeThomasIIEquatorial::FImpl(const SphericalCycle& p) const {
  const double lambda = WrappingLongitude(p);
  const double r = fC3 * vrm::SinInline(p.phi);
  static const NewtonStartTable start(
      [](double t) { return 0.45503 * std::sin(0.732552432440352 * t) + std::sin(t); }, vrm::piHalf, 1);
  // The sines and cosines of theta and theta/C2 at the angle `at`; a small step turns them.
  double s = 0, c = 1, sp = 0, cp = 1, at = vrm::Nan;
  const auto moveTo = [&](double t) {
    const double d = t - at;
    if (std::fabs(d) < kTurnBound) {
      TurnSinCos(d, s, c);
      TurnSinCos(fInverseC2 * d, sp, cp);
    } else {
      vrm::SinCosPair(vrm::Radians(t), vrm::Radians(fInverseC2 * t), &s, &c, &sp, &cp);
    }
    at = t;
  };
  const double theta = NewtonRule(start(r), fTolerance, [&](double t) {
    moveTo(t);
    return (fC1 * sp + s - r) / (fC1 * fInverseC2 * cp + c);
  });
  moveTo(theta);
  return Vector2((fCx * lambda) * (3 * c / cp + 1), fCy * sp);
}

// A longitude on the edge of the world, -pi or pi, is in the world's own cycle. The arcsines and
// theta's sine and cosine inline.
[[gnu::flatten]] SphericalCycle McBrydeThomasIIEquatorial::FImpl(const Vector2& p) const {
  const double t = p.y / fCy;
  if (!(std::fabs(t) <= 1)) return NoLocation();
  // theta/C2 has the sine t and the cosine sqrt(1 - t^2), the root of t's arcsine.
  const double cp = std::sqrt((1 - t) * (1 + t));
  const double theta = vrm::AsinInline(t, cp) * fC2;
  double s, c;
  vrm::SinCosInline(theta, &s, &c);
  // The forward's pole rows come back within rounding of the unit.
  const double v = (fC1 * t + s) * fInverseC3;
  if (!(std::fabs(v) <= 1 + 4 * vrm::granularity)) return NoLocation();
  const double w = std::clamp(v, -1.0, 1.0);
  const double phi = vrm::AsinInline(w);
  double lambda = SnappedWithin(p.x / ((3 * c / cp + 1) * fCx), vrm::pi, kLongitudeSlack);
  uint32_t n = 0;
  if (!(std::fabs(lambda) <= vrm::pi)) {
    const double q = std::fabs(lambda) / vrm::pi;
    int32_t whole = std::numeric_limits<int32_t>::min();
    if (q < 2147483648.0) whole = int32_t(std::floor(q));
    if (whole != std::numeric_limits<int32_t>::min() && q == std::floor(q) && lambda <= -vrm::pi) --whole;
    n = uint32_t(whole);
    lambda = CycleLongitude(lambda, 0);
  }
  if (n > uint32_t(CycleCount())) return NoLocation();
  if (!(phi >= -vrm::piHalf && phi <= vrm::piHalf) || !(lambda >= -vrm::pi && lambda <= vrm::pi))
    return NoLocation();
  return SphericalCycle(phi, lambda, 0, int32_t(n));
}

void McBrydeThomasIIEquatorial::SetBoundariesImpl() { SetBounds(GetCylindricPath(this)); }

McBrydeThomasIIDescriptor::McBrydeThomasIIDescriptor()
    : FamilyDescriptor("McBryde-Thomas II", "II", "McBryde-Thomas") {
  AddEquatorial<McBrydeThomasIIEquatorial>(AspectRecipe(AltNames("McBryde-Thomas II"), AltNames("II"), 9));
}

// ===========================================================================
// Urmayev filters

template <class Self>
UrmayevConvertingFilter<Self>::UrmayevConvertingFilter(PersistIStream& is) {
  PersistObjectVersion version;
  is >> version;
  if (version.Value() == kOldForm) fOldForm = true;
  else if (version.Value() != kWritten) version.ThrowUnexpected();
}

template <class Self>
void UrmayevConvertingFilter<Self>::Update(double& value) const {
  if (!fOldForm) return;
  value = std::sqrt(1 - value * value);
  this->Verify(value, &value);
}

template class UrmayevConvertingFilter<UrmayevIFilter>;
template class UrmayevConvertingFilter<UrmayevIIFilter>;

// ===========================================================================
// Urmayev I

void UrmayevIEquatorial::Initialize() {
  fBeta = CorrectedRealAt(*Const().parameters, 0);
  fC = kC;
  fYFactor = 1 / (fBeta * fC);
  SetBoundariesImpl();
}

Vector2 UrmayevIEquatorial::FImpl(const SphericalCycle& p) const {
  const double lambda = WrappingLongitude(p);
  if (fBeta == 0) return Vector2(fC * lambda, vrm::SinInline(p.phi) / fC);
  const double psi = vrm::Asin(fBeta * vrm::SinInline(p.phi));
  return Vector2((fC * lambda) * vrm::Cos(psi), psi * fYFactor);
}

void UrmayevIEquatorial::SetBoundariesImpl() { SetBounds(GetCylindricPath(this)); }

UrmayevIDescriptor::UrmayevIDescriptor() : FamilyDescriptor("Urmayev I", "I", "Urmayev") {
  AddEquatorial<UrmayevIEquatorial>(
      AspectRecipe(AltNames("Urmayev I", "Урмаева I"), AltNames("I", "Урмаева I"), 8)
          .Parameters(Parameters({Real("Pole-line stretch 0.0 ≤ β ≤ 1.0", 0.5, std::make_shared<UrmayevIFilter>())})));
}

// ===========================================================================
// Urmayev II

void UrmayevIIEquatorial::Initialize() {
  const ProjectionParameterArray& parameters = *Const().parameters;
  fBeta = CorrectedRealAt(parameters, 0);
  const double s = CorrectedRealAt(parameters, 1);
  fC = UrmayevIEquatorial::kC;
  fQ = s * 0.3333333333333333;
  fYFactor = 1 / (fBeta * fC);
  SetBoundariesImpl();
}

Vector2 UrmayevIIEquatorial::FImpl(const SphericalCycle& p) const {
  const double lambda = WrappingLongitude(p);
  if (fBeta == 0) return Vector2(fC * lambda, vrm::SinInline(p.phi) / fC);
  const double psi = vrm::Asin(fBeta * vrm::SinInline(p.phi));
  return Vector2((fC * vrm::Cos(psi)) * lambda, (1 + fQ * psi * psi) * (fYFactor * psi));
}

void UrmayevIIEquatorial::SetBoundariesImpl() { SetBounds(GetCylindricPath(this)); }

UrmayevIIDescriptor::UrmayevIIDescriptor() : FamilyDescriptor("Urmayev II", "II", "Urmayev") {
  AddEquatorial<UrmayevIIEquatorial>(
      AspectRecipe(AltNames("Urmayev II", "Урмаева II"), AltNames("II", "Урмаева II"), 0)
          .Parameters(Parameters({Real("Pole-line stretch 0.0 ≤ β ≤ 1.0", 0.8, std::make_shared<UrmayevIIPoleFilter>()),
                                  Real("Area scale 0.0 ≤ s ≤ 1.0", 0.41421356237309515,
                                       std::make_shared<UrmayevIIFilter>())})));
}

// ===========================================================================
// McBryde-Thomas flat-pole sinusoidal

void McBrydeThomasFPSEquatorial::Initialize() {
  fScale = std::sqrt(6 / (vrm::pi + 4));
  fXRatio = 0.6666666666666666;
  fTolerance = kTolerance;
  SetBoundariesImpl();
}

Vector2 McBrydeThomasFPSEquatorial::FImpl(const SphericalCycle& p) const {
  const double lambda = WrappingLongitude(p);
  const double r = 2 * ((vrm::pi / 4 + 1) * vrm::SinInline(p.phi));
  static const NewtonStartTable start([](double t) { return t + 2 * std::sin(t); }, vrm::piHalf, 1);
  double s, c;
  const double theta = NewtonRuleSinCos(start(r), fTolerance, s, c, [r](double t, double s, double c) {
    return (t + 2 * s - r) / (1 + 2 * c);
  });
  return Vector2(((c + 0.5) * (fScale * lambda)) * fXRatio, fScale * theta);
}

// theta = y / scale, then 2 (pi/4 + 1) sin phi = theta + 2 sin theta.
SphericalCycle McBrydeThomasFPSEquatorial::InverseStart(const Vector2& p) const {
  const double theta = InverseLatitude(p.y / fScale);
  return Location(std::asin(InverseUnit((theta + 2 * std::sin(theta)) / (2 * (vrm::pi / 4 + 1)))),
                  InverseLongitude(p.x / (((std::cos(theta) + 0.5) * fScale) * fXRatio)));
}

void McBrydeThomasFPSEquatorial::SetBoundariesImpl() { SetBounds(GetCylindricPath(this)); }

McBrydeThomasFPSDescriptor::McBrydeThomasFPSDescriptor()
    : FamilyDescriptor("McBryde-Thomas flat-pole sinusoidal", "flat-pole sinusoidal", "McBryde-Thomas") {
  AddEquatorial<McBrydeThomasFPSEquatorial>(AspectRecipe(AltNames("McBryde-Thomas flat-pole sinusoidal", "III"),
                                                         AltNames("flat-pole sinusoidal", "III"), 8));
}

// ===========================================================================
// McBryde-Thomas flat-pole parabolic

void McBrydeThomasFPPEquatorial::Initialize() {
  fSineFactor = 0.9525793444156805;
  fXFactor = 0.9258200997725514;
  fYFactor = 3.401680257083045;
  fThird = 0.3333333333333333;
  fTwoThirds = 0.6666666666666666;
  SetBoundariesImpl();
}

Vector2 McBrydeThomasFPPEquatorial::FImpl(const SphericalCycle& p) const {
  const double lambda = WrappingLongitude(p);
  const double u = fSineFactor * vrm::SinInline(p.phi);
  const double s = vrm::Sin(vrm::AsinInline(u, std::sqrt((1 - u) * (1 + u))) * fThird);
  // 2 cos(2 theta / 3) - 1 = 1 - 4 sin^2(theta / 3), factored against its cancellation at the poles.
  return Vector2((fXFactor * lambda) * ((1 - 2 * s) * (1 + 2 * s)), fYFactor * s);
}

SphericalCycle McBrydeThomasFPPEquatorial::InverseStart(const Vector2& p) const {
  const double theta = 3 * std::asin(InverseUnit(p.y / fYFactor));
  if (!(std::fabs(theta) <= vrm::piHalf)) return NoLocation();
  return Location(std::asin(InverseUnit(std::sin(theta) / fSineFactor)),
                  InverseLongitude(p.x / (fXFactor * (2 * std::cos(fTwoThirds * theta) - 1))));
}

void McBrydeThomasFPPEquatorial::SetBoundariesImpl() { SetBounds(GetCylindricPath(this)); }

McBrydeThomasFPPDescriptor::McBrydeThomasFPPDescriptor()
    : FamilyDescriptor("McBryde-Thomas flat-pole parabolic", "flat-pole parabolic", "McBryde-Thomas") {
  AddEquatorial<McBrydeThomasFPPEquatorial>(AspectRecipe(AltNames("McBryde-Thomas flat-pole parabolic", "V"),
                                                         AltNames("flat-pole parabolic", "V"), 8));
}

// ===========================================================================
// McBryde-Thomas flat-pole quartic

void McBrydeThomasFPQEquatorial::Initialize() {
  fSqrt2 = 1.4142135623730951;
  fXFactor = 0.3124597141037825;
  fYFactor = 1.8747582846226951;
  fTolerance = kTolerance;
  SetBoundariesImpl();
}

namespace {
// sin theta + sin(theta / 2) on [0, pi/2], whose inverse starts the auxiliary angle.
const NewtonStartTable& FlatPoleQuarticStartTable() {
  static const NewtonStartTable table([](double t) { return std::sin(t) + std::sin(0.5 * t); }, vrm::piHalf, 1);
  return table;
}
}  // namespace

Vector2 McBrydeThomasFPQEquatorial::FImpl(const SphericalCycle& p) const {
  const double lambda = WrappingLongitude(p);
  const double r = (fSqrt2 * 0.5 + 1) * vrm::SinInline(p.phi);
  // The rule on the half angle h = theta / 2 takes theta's steps halved, exactly; from the
  // table's start it ends in two, whose sines and cosines are turned from the first's. A
  // latitude beyond the poles starts from itself.
  const double start = std::fabs(p.phi) <= vrm::piHalf ? FlatPoleQuarticStartTable()(r) : p.phi;
  double sh, ch;
  NewtonRuleTurning(0.5 * start, fTolerance, sh, ch, [r](double, double sh, double ch) {
    return (2 * sh * ch + sh - r) / (2 * ((ch - sh) * (ch + sh)) + ch);
  });
  return Vector2((fXFactor * lambda) * (1 + 2 * ((ch - sh) * (ch + sh)) / ch), fYFactor * sh);
}

// sin(theta/2) = y / Cy, then (1 + sqrt 2 / 2) sin phi = sin theta + sin(theta/2).
SphericalCycle McBrydeThomasFPQEquatorial::InverseStart(const Vector2& p) const {
  const double sh = InverseUnit(p.y / fYFactor), ch = std::sqrt((1 - sh) * (1 + sh));
  const double sinTheta = 2 * sh * ch, cosTheta = (ch - sh) * (ch + sh);
  return Location(std::asin(InverseUnit((sinTheta + sh) / (fSqrt2 * 0.5 + 1))),
                  InverseLongitude(p.x / (fXFactor * (1 + 2 * cosTheta / ch))));
}

void McBrydeThomasFPQEquatorial::SetBoundariesImpl() { SetBounds(GetCylindricPath(this)); }

McBrydeThomasFPQDescriptor::McBrydeThomasFPQDescriptor()
    : FamilyDescriptor("McBryde-Thomas flat-pole quartic", "flat-pole quartic", "McBryde-Thomas") {
  AddEquatorial<McBrydeThomasFPQEquatorial>(AspectRecipe(AltNames("McBryde-Thomas flat-pole quartic", "IV"),
                                                         AltNames("flat-pole quartic", "IV"), 8));
}

// ===========================================================================
// Hyperelliptical

namespace {
constexpr int kHyperBisectionCap = 200;
constexpr int kHyperNewtonCap = 100;
// Above this (Y/gamma)^k the area is the whole profile less its tail.
constexpr double kHyperTopZ = 0.5;
constexpr int kHyperStartNodes = 1024;
constexpr int kHyperStartBuckets = 2048;
// Terms kept of each series; a sum that needs more is left to the general function.
constexpr int kHyperSeriesTerms = 400;

// The coefficients c_n of sum c_n u^n = 2F1(a, b; c; u), by the general series' own recurrence.
std::vector<double> SeriesTerms(double a, double b, double c) {
  std::vector<double> terms(kHyperSeriesTerms);
  double k = 1.0;
  terms[0] = k;
  for (int n = 1; n < kHyperSeriesTerms; ++n) {
    k = k * (a + n - 1) * (b + n - 1) / (n * (c + n - 1));
    terms[n] = k;
  }
  return terms;
}

// The general series at a real u in [0, 0.5] with its coefficients given: the same operations
// in the same order, so the same sum, accepted on the same condition; NaN where the terms run
// out or the condition fails, for the general function to settle.
[[gnu::always_inline]] inline double RealSeries(const std::vector<double>& terms, double u, bool positive) {
  double sum = 1.0, power = 1.0, moduli = 1.0;
  // With no negative coefficient and u >= 0 the moduli's sum is the sum itself.
  if (positive && u >= 0) {
    for (std::size_t n = 1; n < terms.size(); ++n) {
      power *= u;
      const double t = terms[n] * power;
      const double tSq = t * t;
      sum += t;
      if (tSq <= 1e-32) {
        const double size = std::fabs(sum);
        return size > 0 && size / size * 2.220446049250313e-16 <= 1e-13 ? sum : vrm::Nan;
      }
      if (tSq != tSq) return vrm::Nan;
    }
    return vrm::Nan;
  }
  for (std::size_t n = 1; n < terms.size(); ++n) {
    power *= u;
    const double t = terms[n] * power;
    const double tSq = t * t;
    sum += t;
    moduli += std::fabs(t);
    if (tSq <= 1e-32) {
      const double size = std::fabs(sum);
      return size > 0 && moduli / size * 2.220446049250313e-16 <= 1e-13 ? sum : vrm::Nan;
    }
    if (tSq != tSq) return vrm::Nan;
  }
  return vrm::Nan;
}
}  // namespace

void HyperellipticalEquatorial::Initialize() {
  fAlpha = 0;
  fGamma = 1.183136;
  fK = 2.5;
  fStretch = std::sqrt(2.366272 / vrm::pi);
  fInverseStretch = 1 / fStretch;
  fNoPoleLine = false;
  const ProjectionParameterArray& parameters = *Const().parameters;
  if (parameters.size() >= 3) {
    fAlpha = RealAt(parameters, 0).Get();
    fGamma = RealAt(parameters, 1).Get();
    fK = RealAt(parameters, 2).Get();
  }
  if (parameters.size() >= 4) {
    fStretch = RealAt(parameters, 3).Get();
    fInverseStretch = 1 / fStretch;
  }
  if (parameters.size() >= 5) fNoPoleLine = dynamic_cast<const BooleanParameterValue&>(*parameters[4]).Get();
  fInverseK = 1 / fK;
  // The superellipse's area over gamma^2: sqrt(pi) 2^(-2/k) Gamma(1 + 1/k)/Gamma(1/2 + 1/k).
  fFullProfile = std::sqrt(vrm::pi) * vrm::TwoToX(-2 / fK) * std::tgamma(1 + fInverseK) / std::tgamma(0.5 + fInverseK);
  if (fGamma == 2 && fK == 1) {
    fTestValue = 1;
  } else {
    const double t = (fGamma * fGamma * std::sqrt(vrm::pi)) * vrm::TwoToX(-2 / fK) * std::tgamma(1 + fInverseK) /
                     std::tgamma(0.5 + fInverseK);
    fTestValue = fAlpha * fGamma - (fAlpha - 1) * t / fGamma;
  }
  if (fNoPoleLine) {
    fTestValue = 1;
    fAlpha = 0;
    fGamma = std::tgamma(fInverseK + 0.5) / (std::tgamma(fInverseK + 1) * (std::sqrt(vrm::pi) * vrm::TwoToX(-2 / fK))) *
             1.00000000001;
  }
  // Comparisons with NaN are false: only finite, positive shapes pass.
  if (!std::isfinite(fAlpha) || !std::isfinite(fGamma) || !std::isfinite(fK) || !std::isfinite(fStretch) ||
      !(fGamma > 0) || !(fK > 0) || !(fStretch > 0) || !(fTestValue >= 1) || !std::isfinite(fFullProfile))
    Incompatible();
  fGammaToK = vrm::Exp(fK * vrm::Ln(fGamma));
  fAreaTerms = SeriesTerms(1, (2 + fK) * fInverseK, (fK + 1) * fInverseK);
  fTailTerms = SeriesTerms(1 + fInverseK, 1 - fInverseK, (1 + fInverseK) + 1);
  const auto positive = [](const std::vector<double>& terms) {
    return std::all_of(terms.begin(), terms.end(), [](double t) { return t >= 0; });
  };
  fAreaTermsPositive = positive(fAreaTerms);
  fTailTermsPositive = positive(fTailTerms);
  fInverseGamma = 1 / fGamma;
  fProfileFactor = (1 - fAlpha) * fInverseGamma;
  double lo = 0, hi = fGamma;
  fYLeft = vrm::Nan;
  for (int i = 0; i < kHyperBisectionCap; ++i) {
    const double mid = (hi + lo) * 0.5;
    double integral = 0, halfWidth = 0;
    const double z = HyperYleft(mid, integral, halfWidth);
    if (z > 1) {
      hi = mid;
    } else if (z > 0.99999999999) {
      fYLeft = hi;
      break;
    } else if (hi - lo < 1e-11) {
      fYLeft = lo;
      break;
    } else {
      lo = mid;
    }
  }
  if (std::isnan(fYLeft)) fYLeft = lo;
  if (!fStartTable && fK != 1) {
    auto table = std::make_shared<StartTable>();
    std::vector<StartNode>& nodes = table->nodes;
    nodes.reserve(kHyperStartNodes + 1);
    for (int i = 0; i <= kHyperStartNodes; ++i) {
      const double Y = fYLeft * i / kHyperStartNodes;
      double integral = 0, halfWidth = 0;
      const double z = HyperYleft(Y, integral, halfWidth);
      const double rise = fAlpha + fProfileFactor * halfWidth;
      if (!(z > (nodes.empty() ? -1.0 : nodes.back().z)) || !(rise > 0)) {
        nodes.clear();
        break;
      }
      nodes.push_back(StartNode{z, Y, 1 / rise, 0});
    }
    for (std::size_t i = 0; i + 1 < nodes.size(); ++i) nodes[i].gap = nodes[i + 1].z - nodes[i].z;
    if (!nodes.empty()) {
      const double width = nodes.back().z / kHyperStartBuckets;
      table->inverseWidth = 1 / width;
      for (int j = 0; j <= kHyperStartBuckets; ++j) {
        const double lower = j * width;
        table->first.push_back(uint32_t(
            std::upper_bound(nodes.begin(), nodes.end(), lower, [](double s, const StartNode& n) { return s < n.z; }) -
            nodes.begin()));
      }
    }
    fStartTable = std::move(table);
  }
  SetBoundariesImpl();
}

double HyperellipticalEquatorial::StartOrdinate(double S) const { return Start(S); }

// Inline in the forward, as Area is.
[[gnu::always_inline]] inline double HyperellipticalEquatorial::Start(double S) const {
  const double plain = std::min(0.999 * fYLeft, 0.9 * fGamma * S);
  const StartTable& table = *fStartTable;
  const std::vector<StartNode>& t = table.nodes;
  // The pole's interval keeps the plain start, where the iteration ends on the pole line.
  if (t.size() < 3 || !(S >= 0) || !(S < t[t.size() - 2].z)) return plain;
  // The last node not above S: from the last one not above S's bucket's lower bound, a step
  // back where the bucket's index rounded up, then forward over the bucket's few nodes (the
  // first step without a branch).
  const std::size_t j = std::min(std::size_t(S * table.inverseWidth), std::size_t(kHyperStartBuckets - 1));
  std::size_t i = table.first[j] - 1;
  while (i > 0 && t[i].z > S) --i;
  i += t[i + 1].z <= S;
  while (t[i + 1].z <= S) ++i;
  // The cubic through the two nodes about S with their slopes.
  const StartNode &a = t[i], &b = t[i + 1];
  const double h = a.gap, u = (S - a.z) / h, u1 = 1 - u;
  const double y = u1 * u1 * (1 + 2 * u) * a.y + u * u * (3 - 2 * u) * b.y +
                   h * u * u1 * (u1 * a.slope - u * b.slope);
  return std::isfinite(y) && y >= 0 ? std::min(y, fYLeft) : plain;
}

double HyperellipticalEquatorial::HyperYleft(double Y, double& integral, double& halfWidth) const {
  return Area(Y, integral, halfWidth);
}

// Inline in the forward: its outputs stay in registers.
[[gnu::always_inline]] inline double HyperellipticalEquatorial::Area(double Y, double& integral,
                                                                     double& halfWidth) const {
  const double yk = Y == 0 ? 0 : vrm::Exp(fK * vrm::Ln(Y));
  const double z = yk / fGammaToK;
  const double d = fGamma - Y;
  halfWidth = 0;
  double u;
  if (d < 1e-4) {
    const double e = d * fInverseGamma;
    u = fK * e - 0.5 * fK * (fK - 1) * e * e + fK * (fK - 1) * (fK - 2) * e * e * e / 6;
  } else {
    u = 1 - z;
  }
  if (Y != fGamma) halfWidth = vrm::Exp(fInverseK * vrm::Ln(fGammaToK - yk));
  if (z < kHyperTopZ) {
    double f = RealSeries(fAreaTerms, z, fAreaTermsPositive);
    if (std::isnan(f)) f = Hypergeometric2F1(1, (2 + fK) * fInverseK, (fK + 1) * fInverseK, Complex(z), Complex(u)).re;
    integral = (fGammaToK - yk) * halfWidth * Y * f / fGammaToK;
  } else {
    // The whole profile less the tail from Y to gamma, which in u = 1 - (t/gamma)^k is
    // gamma (1/k) u^(1+1/k)/(1+1/k) 2F1(1 + 1/k, 1 - 1/k; 2 + 1/k; u): the form of z
    // loses digits as z nears 1.
    const double a = 1 + fInverseK;
    double f = u >= 0 && u <= kHyperTopZ ? RealSeries(fTailTerms, u, fTailTermsPositive) : vrm::Nan;
    if (std::isnan(f)) f = Hypergeometric2F1(a, 1 - fInverseK, a + 1, Complex(u), Complex(1 - u)).re;
    const double tail = u == 0 ? 0 : fGamma * fInverseK * vrm::Exp(a * vrm::Ln(u)) / a * f;
    integral = fGamma * (fGamma * fFullProfile - tail);
  }
  return fAlpha * Y - (fAlpha - 1) * fInverseGamma * integral;
}

Vector2 HyperellipticalEquatorial::FImpl(const SphericalCycle& p) const {
  if (!pseudocylindrics::InDomain(p)) return NoPoint();
  // The sine inline: Sin's bits.
  double sine, cosine;
  vrm::SinCosInline<false>(p.phi, &sine, &cosine);
  const double S = std::fabs(sine);
  double x, y;
  if (fK == 1) {
    // The triangular profile; a rectangle when alpha is 1.
    const double Y = fAlpha == 1 ? S
                                 : (std::sqrt(fGamma * fGamma + 2 * fAlpha * fGamma * S - 2 * fGamma * S) - fGamma) /
                                       (fAlpha - 1);
    y = sine < 0 ? -Y : Y;
    x = ((fGamma - Y) * (1 - fAlpha) * fInverseGamma + fAlpha) * p.lambda;
  } else if (p.phi == 0) {
    x = ((1 - fAlpha) * fInverseGamma * fGamma + fAlpha) * p.lambda;
    y = 0;
  } else {
    double Y = Start(S), next = Y, halfWidth = 0;
    for (int i = 0; i < kHyperNewtonCap; ++i) {
      double integral = 0;
      const double z = Area(Y, integral, halfWidth);
      double delta =
          (fGamma * (fAlpha * Y - S) + (1 - fAlpha) * integral) / (fAlpha * fGamma + (1 - fAlpha) * halfWidth);
      if (std::isnan(delta)) {
        delta = 0;
        next = Y;
      } else {
        next = Y - delta;
        for (int j = 0; j < kHyperNewtonCap && next > fYLeft; ++j) {
          delta *= 0.5;
          next = Y - delta;
        }
      }
      if (std::fabs(S - z) <= 1e-11 || std::fabs(delta) <= 1e-15) break;
      Y = next;
    }
    // The half-width at the ordinate returned, not at the one before the last step: x and y
    // are then one point, which the inverse takes back to its longitude.
    if (next != fGamma) halfWidth = vrm::Exp(fInverseK * vrm::Ln(fGammaToK - vrm::Exp(fK * vrm::Ln(next))));
    y = sine < 0 ? -next : next;
    x = ((1 - fAlpha) * fInverseGamma * halfWidth + fAlpha) * p.lambda;
  }
  return Vector2(x * fStretch, y * fInverseStretch);
}

SphericalCycle HyperellipticalEquatorial::FImpl(const Vector2& p) const {
  if (std::isnan(p.x) || std::isnan(p.y)) return NoLocation();
  const double Y = p.y / fInverseStretch;
  const double X = p.x / fStretch;
  if (Y == 0) return Location(0, InverseLongitude(X));
  const double a = std::fabs(Y);
  const double ak = vrm::Exp(fK * vrm::Ln(a));
  if (ak > fGammaToK + 1e-11) return NoLocation();
  if (std::fabs(ak - fGammaToK) < 1e-11) return Location(Y < 0 ? -vrm::piHalf : vrm::piHalf, 0);
  double integral = 0, halfWidth = 0;
  const double z = HyperYleft(a, integral, halfWidth);
  const double lambda = InverseLongitude(X / (fProfileFactor * halfWidth + fAlpha));
  if (std::isnan(lambda)) return NoLocation();
  // Between the pole line and the top of the superellipse the area exceeds 1: no latitude.
  const double phi = vrm::Asin(z);
  return Location(Y < 0 ? -phi : phi, lambda);
}

void HyperellipticalEquatorial::SetBoundariesImpl() { SetBounds(GetCylindricPath(this)); }

std::shared_ptr<IProjection> HyperellipticalEquatorial::CloneImpl() const {
  return std::make_shared<HyperellipticalEquatorial>(*this);
}

HyperellipticalDescriptor::HyperellipticalDescriptor() : FamilyDescriptor("hyperelliptical", "hyperelliptical") {
  auto parameters = std::make_shared<ProjectionParameterArray>();
  parameters->push_back(Real("𝛼", 0.0), true, true);
  parameters->push_back(Real("𝛾 > 1", 1.183136), true, true);
  parameters->push_back(Real("𝑘 >> 0", 2.5), true, true);
  parameters->push_back(Real("horizontal stretch", 0.86787543518635), true, true);
  parameters->push_back(std::make_shared<BooleanParameterValue>(UTF8String("no pole line? (ignores 𝛼, 𝛾)"), false),
                        true, true);
  AddEquatorial<HyperellipticalEquatorial>(
      AspectRecipe(AltNames("hyperelliptical"), AltNames("hyperelliptical"), 9).Parameters(parameters));
}

// ===========================================================================
// Hufnagel

namespace {
constexpr int kHufnagelNewtonCap = 25;
constexpr unsigned long kHufnagelSamples = 101;
// The latitude below which the inverse turns the nodes' sines and cosines; beyond it the closing
// arcsine amplifies their last bits.
constexpr double kNodeLatitude = 75 * vrm::toRadians;
const char* const kPsiMaxTitle = "0° << Ψ[max] ≤ 90°";

}  // namespace

inline HufnagelEquatorial::Harmonics::Harmonics(double psi) {
  vrm::SinCos(2 * psi, &s2, &c2);
  Multiples();
}

[[gnu::always_inline]] inline HufnagelEquatorial::Harmonics::Harmonics(double s, double c)
    : s2(2 * s * c), c2((c - s) * (c + s)) {
  Multiples();
}

[[gnu::always_inline]] inline void HufnagelEquatorial::Harmonics::Multiples() {
  s4 = 2 * s2 * c2;
  c4 = c2 * c2 - s2 * s2;
  s6 = s2 * (3 - 4 * s2 * s2);
  c6 = c2 * (4 * c2 * c2 - 3);
}

inline double HufnagelEquatorial::RSquared(const Harmonics& h) const { return 1 + fA * h.c2 + fB * h.c4; }

inline double HufnagelEquatorial::G(double psi, const Harmonics& h) const {
  return 2 * psi + (1 + fA - fB / 2) * h.s2 + ((fA + fB) / 2) * h.s4 + (fB / 2) * h.s6;
}

inline double HufnagelEquatorial::GPrime(const Harmonics& h) const {
  return 2 + 2 * (1 + fA - fB / 2) * h.c2 + 2 * (fA + fB) * h.c4 + 3 * fB * h.c6;
}

void HufnagelEquatorial::Initialize() {
  fCylindric = false;
  fInversePi = kInversePi;
  fPsiMax = 90 * vrm::toRadians;
  fA = 1.0 / 18;
  fB = -1.0 / 18;
  fRatio = 0.5;
  const ProjectionParameterArray& parameters = *Const().parameters;
  if (parameters.size() >= 4) {
    fPsiMax = dynamic_cast<const LatitudeParameterValue&>(*parameters[0]).Get().Value() * vrm::toRadians;
    fA = RealAt(parameters, 1).Get();
    fB = RealAt(parameters, 2).Get();
    fRatio = RealAt(parameters, 3).Get();
  }
  // Comparisons with NaN are false: every value is checked for being a number.
  if (!std::isfinite(fPsiMax) || !std::isfinite(fA) || !std::isfinite(fB) || !std::isfinite(fRatio) ||
      !(fRatio > 0))
    Incompatible();
  if (fPsiMax == 0) {
    fCylindric = true;
    fInverseK = std::sqrt(vrm::pi * fRatio);
    fK = 1 / fInverseK;
    SetBoundariesImpl();
    return;
  }
  const Harmonics top(fPsiMax);
  fK = std::sqrt((vrm::pi * 4) / G(fPsiMax, top));
  fInverseK = 1 / fK;
  fM = std::sqrt(vrm::Sin(fPsiMax) * std::sqrt(RSquared(top) / (fA + 1 + fB)) / fRatio);
  fInverseM = 1 / fM;
  if (!std::isfinite(fK) || !std::isfinite(fM)) Incompatible();
  fPsi.reserve(kHufnagelSamples);
  fPhi.reserve(kHufnagelSamples);
  fQ.reserve(kHufnagelSamples);
  for (unsigned long i = 0; i < kHufnagelSamples; ++i) {
    const double psi = (double(i) * 0.01) * fPsiMax;
    const Harmonics h(psi);
    const double K = std::clamp(G(psi, h) * (((fInversePi * 0.25) * fK) * fK), -1.0, 1.0);
    const double phi = i == 0 ? 0 : i == kHufnagelSamples - 1 ? vrm::piHalf : double(vrm::Asin(K));
    const double q = vrm::Sin(psi) * std::sqrt(RSquared(h));
    if (!std::isfinite(phi) || !std::isfinite(q)) Incompatible();
    if (i > 0 && (q <= fQ.back() || phi < fPhi.back() || (phi == fPhi.back() && phi != vrm::piHalf)))
      Incompatible();
    fPhi.push_back(phi);
    fQ.push_back(q);
    fPsi.push_back(psi);
  }
  // The orders of the top's roots of G(top) - G and q(top) - q: 1 where the slope is positive
  // there, 2 where it vanishes (psiMax 90 degrees, some harmonics), 3 where the bend does too.
  const auto q = [this](double psi) { return vrm::Sin(psi) * std::sqrt(RSquared(Harmonics(psi))); };
  const double h = 1e-4, slope = GPrime(top) / 2, qSlope = (q(fPsiMax + h) - q(fPsiMax - h)) / (2 * h);
  const double bend = (GPrime(Harmonics(fPsiMax - h)) - GPrime(Harmonics(fPsiMax + h))) / (4 * h);
  const int order = slope > 1e-7 ? 1 : bend > 1e-3 ? 2 : 3;
  const double qBend = (2 * q(fPsiMax) - q(fPsiMax - h) - q(fPsiMax + h)) / (2 * h * h);
  const int qOrder = qSlope > 1e-7 ? 1 : qBend > 1e-3 ? 2 : 3;
  if (!fPhiStart) {
    const double scale = fK * 0.25 * fK;
    fPhiStart = std::make_shared<const NewtonStartTable>(
        [this, scale](double psi) { return G(psi, Harmonics(psi)) * scale; }, fPsiMax, order);
  }
  if (!fYStart) fYStart = std::make_shared<const NewtonStartTable>(q, fPsiMax, qOrder);
  fNodeStep = fPsiMax / kNodes;
  fInverseNodeStep = kNodes / fPsiMax;
  fNodeBound = (*fPhiStart)(vrm::pi * vrm::Sin(kNodeLatitude));
  if (!fNodeTrig) {
    auto trig = std::make_shared<std::vector<double>>(4 * (kNodes + 1));
    for (int j = 0; j <= kNodes; ++j) {
      const long double node = j * fNodeStep, s = std::sin(node), c = std::cos(node);
      double* at = trig->data() + 4 * j;
      at[0] = double(s), at[1] = double(s - at[0]), at[2] = double(c), at[3] = double(c - at[2]);
    }
    fNodeTrig = std::move(trig);
  }
  SetBoundariesImpl();
}

// Within half a node step, below 1.6e-3 (psiMax at most 90 degrees), the omitted terms d^6/720
// and d^7/5040 of the turn lie below 3e-20 of the node's sine and cosine; the node's rests make
// the sum round once.
[[gnu::always_inline]] inline bool HufnagelEquatorial::NodeSinCos(double psi, double& s, double& c) const {
  if (!(psi >= 0 && psi < fNodeBound)) return false;
  const int j = std::min(int(psi * fInverseNodeStep + 0.5), kNodes);
  const double d = psi - j * fNodeStep, d2 = d * d;
  const double sd = d * (1 - d2 * (1.0 / 6 - d2 * (1.0 / 120))), versine = d2 * (0.5 - d2 * (1.0 / 24));
  const double* at = fNodeTrig->data() + 4 * j;
  s = at[0] + (at[1] + (at[2] * sd - at[0] * versine));
  c = at[2] + (at[3] - (at[0] * sd + at[2] * versine));
  return true;
}

namespace {
// The table's start is some 1e-10 from the root: Newton's steps from it until one is this
// small leave the iteration a start whose residual is the rounding's.
constexpr double kHufnagelStartStep = 1e-9;
constexpr int kHufnagelStartSteps = 4;
}  // namespace

namespace {
// x - sin x: its series below 1, where the difference cancels.
double ChordGap(double x) {
  if (x >= 1) return x - std::sin(x);
  const double x2 = x * x;
  double term = x * x2 / 6, sum = 0;
  if (term == 0) return 0;
  for (int n = 4; std::fabs(term) > 1e-18 * sum; n += 2) {
    sum += term;
    term *= -x2 / (n * (n + 1));
    if (term == 0) break;
  }
  return sum;
}
// Above this latitude a psiMax of 90 degrees is solved in its distance from the top: there G's
// linear and (for III, IV and XI) cubic terms vanish, so a residual in G told nothing of psi.
constexpr double kTopLatitude = 80 * vrm::toRadians;
// Nearer the pole than this the gap is kept as it was found from G.
constexpr double kTopColatitude = 1e-8;
// Within this of the pole the inverse too takes the gap.
constexpr double kTopInverseColatitude = 5e-4;
}  // namespace

// G(90) - G(90 - d) = c1 (2d - sin 2d) - c2 (4d - sin 4d) + c3 (6d - sin 6d); the linear terms
// cancel for every A and B.
double HufnagelEquatorial::TopGap(double d) const {
  return (1 + fA - fB / 2) * ChordGap(2 * d) - ((fA + fB) / 2) * ChordGap(4 * d) + (fB / 2) * ChordGap(6 * d);
}

double HufnagelEquatorial::TopGapSlope(double d) const {
  const double s1 = std::sin(d), s2 = std::sin(2 * d), s3 = std::sin(3 * d);
  return 4 * (1 + fA - fB / 2) * (s1 * s1) - 4 * (fA + fB) * (s2 * s2) + 6 * fB * (s3 * s3);
}

// scale TopGap(d) = pi (1 - sin phi) = 2 pi sin^2(colatitude / 2): Newton's rule kept within a
// bracket of the increasing gap, bisecting where a step leaves it.
double HufnagelEquatorial::GapFromColatitude(double colatitude, double& s, double& c) const {
  const double half = std::sin(colatitude / 2);
  const double target = (2 * vrm::pi) * (half * half) / (fK * 0.25 * fK);
  double lo = 0, hi = vrm::piHalf;
  double d = vrm::piHalf - std::clamp((*fPhiStart)(vrm::pi * std::cos(colatitude)), 0.0, vrm::piHalf);
  if (!(d > lo && d < hi)) d = colatitude;
  for (int i = 0; i < 200 && target > 0; ++i) {
    const double f = TopGap(d) - target;
    if (f == 0) break;
    (f < 0 ? lo : hi) = d;
    const double slope = TopGapSlope(d);
    double next = d - f / slope;
    if (!(next > lo && next < hi)) next = lo + (hi - lo) / 2;
    const double delta = std::fabs(next - d);
    d = next;
    if (delta <= 1e-16 * d || hi - lo <= 1e-16 * d) break;
  }
  if (!(target > 0)) d = 0;
  vrm::SinCos(d, &c, &s);
  return d;
}

double HufnagelEquatorial::PsiFromPhi(vrm::Latitude phi) const {
  double s, c;
  return PsiFromPhi(phi.Value(), s, c);
}

double HufnagelEquatorial::PsiFromPhi(double phi, double& s, double& c) const {
  s = 0;
  c = 1;
  // The cylindric limit has psiMax 0 and no tables.
  if (fCylindric) return 0;
  const double a = std::clamp(std::fabs(phi), 0.0, vrm::piHalf);
  const double scale = fK * 0.25 * fK;
  const double target = vrm::pi * vrm::SinInline(a);
  // The pole is the table's top, where the residual is the rounding's.
  if (fPsiMax == vrm::piHalf && a > kTopLatitude && a < vrm::piHalf - kTopColatitude) {
    const double psi = vrm::piHalf - GapFromColatitude(vrm::piHalf - a, s, c);
    if (std::signbit(phi)) {
      s = -s;
      return -psi;
    }
    return psi;
  }
  double psi = a == vrm::piHalf ? fPsiMax : std::clamp((*fPhiStart)(target), 0.0, fPsiMax);
  vrm::SinCosInline(vrm::Radians(psi), &s, &c);
  // s and c follow psi by delta: turned when small, else evaluated.
  const auto step = [&](double delta) {
    psi -= delta;
    if (std::fabs(delta) < kTurnBound) TurnSinCos(-delta, s, c);
    else vrm::SinCosInline(vrm::Radians(psi), &s, &c);
  };
  for (int i = 0; a != vrm::piHalf && i < kHufnagelStartSteps; ++i) {
    const Harmonics h(s, c);
    const double delta = (G(psi, h) * scale - target) / (scale * GPrime(h));
    // A step this large means the table is off here: the rule below takes it.
    if (!(std::fabs(delta) < 1e-6)) break;
    step(delta);
    if (std::fabs(delta) <= kHufnagelStartStep) break;
  }
  double last = HUGE_VAL;
  for (int i = 0; i < kHufnagelNewtonCap; ++i) {
    const Harmonics h(s, c);
    const double f = G(psi, h) * scale - target;
    if (std::fabs(f) <= 1e-9) break;
    double delta = f / (scale * GPrime(h));
    if (std::fabs(delta) < last) {
      last = std::fabs(delta);
    } else {
      if (std::fabs(delta) < 1e-9) break;
      delta = (delta < 0 ? -1 : 1) * last / 2;
      last /= 2;
    }
    step(delta);
  }
  if (!(psi <= fPsiMax)) {
    psi = fPsiMax;
    vrm::SinCos(psi, &s, &c);
  }
  if (std::signbit(phi)) {
    s = -s;
    return -psi;
  }
  return psi;
}

double HufnagelEquatorial::PsiFromY(double Y) const {
  double s, c;
  return PsiFromY(Y, s, c);
}

[[gnu::always_inline]] inline double HufnagelEquatorial::PsiFromY(double Y, double& s, double& c) const {
  s = 0;
  c = 1;
  if (Y == 0 || fCylindric) return 0;
  const double sign = Y < 0 ? -1 : 1;
  const double a = std::fabs(Y);
  double psi = (*fYStart)(a);
  if (!NodeSinCos(psi, s, c)) vrm::SinCos(psi, &s, &c);
  double last = HUGE_VAL;
  // The table's top is the top of the map, where q' may vanish: no step from there.
  for (int i = 0; psi < fPsiMax && i < kHufnagelNewtonCap; ++i) {
    const Harmonics h(s, c);
    const double sin2 = s * s;
    const double r2 = RSquared(h);
    const double f = sin2 * r2 - a * a;
    // A residual within the rounding of a^2 holds no step's worth of information.
    if (std::fabs(f) <= 2 * std::numeric_limits<double>::epsilon() * (a * a)) break;
    double delta = f / (r2 * h.s2 - sin2 * (2 * fA * h.s2 + 4 * fB * h.s4));
    // Beside a top where q' vanishes a step may overshoot it: it ends on the top.
    if (psi - delta > fPsiMax) delta = psi - fPsiMax;
    if (!(std::fabs(delta) < last)) break;
    psi -= delta;
    if (std::fabs(delta) < kTurnBound) TurnSinCos(-delta, s, c);
    else vrm::SinCos(psi, &s, &c);
    last = std::fabs(delta);
    // Quadratic convergence: the next step would lie below the rounding of psi.
    if (last <= 1e-9 * psi) break;
  }
  s *= sign;
  return sign * psi;
}

Vector2 HufnagelEquatorial::FImpl(const SphericalCycle& p) const {
  if (!pseudocylindrics::InDomain(p)) return NoPoint();
  if (fCylindric) return Vector2(p.lambda * fK, vrm::SinInline(p.phi) * fInverseK);
  double s, c;
  PsiFromPhi(p.phi, s, c);
  const double r = std::sqrt(RSquared(Harmonics(s, c)));
  return Vector2(p.lambda * (c * (((fM * fK) * r) * fInversePi)), s * (r * (fK * fInverseM)));
}

SphericalCycle HufnagelEquatorial::FImpl(const Vector2& p) const {
  if (std::isnan(p.x) || std::isnan(p.y)) return NoLocation();
  if (fCylindric) {
    if (std::fabs(p.x) > vrm::pi * fK || std::fabs(p.y) > fInverseK) return NoLocation();
    return Location(vrm::Asin(fK * p.y), p.x * fInverseK);
  }
  const double X = p.x * fInverseK * fInverseM;
  double Y = p.y * fInverseK * fM;
  // Above the top or below the bottom of the map the table offers no start; the forward's pole
  // line, scaled there and back, may round a few units beyond the table's top.
  if (std::fabs(Y) > fQ.back()) {
    if (!(std::fabs(Y) <= fQ.back() * (1 + 8 * std::numeric_limits<double>::epsilon()))) return NoLocation();
    Y = std::copysign(fQ.back(), Y);
  }
  double s, c;
  const double psi = PsiFromY(Y, s, c);
  if (std::isnan(psi) || std::fabs(psi) > fPsiMax) return NoLocation();
  const Harmonics h(s, c);
  const double K = InverseUnit(G(psi, h) * (fInversePi * 0.25 * fK * fK));
  if (std::isnan(K)) return NoLocation();
  double phi = vrm::AsinInline(K);
  // Beside a top of 90 degrees 1 - K comes from the gap, without cancellation: the pole line's
  // K rounded a unit below 1 put it 1.5e-8 short of the pole.
  if (fPsiMax == vrm::piHalf && std::fabs(phi) > vrm::piHalf - kTopInverseColatitude) {
    const double half = std::sqrt(TopGap(vrm::piHalf - std::fabs(psi)) * (fK * 0.25 * fK) / (2 * vrm::pi));
    phi = std::copysign(vrm::piHalf - 2 * std::asin(std::min(half, 1.0)), psi);
  }
  // A pointed pole is one point: longitude 0.
  if (c == 0) return Location(phi, 0);
  const double r2 = RSquared(h);
  const double unclamped = (X * vrm::pi) / (std::sqrt(r2) * c);
  if (std::fabs(unclamped) <= vrm::pi) return Location(phi, unclamped);
  // Toward a top where q' vanishes psi carries Y's rounding (a few units) over q', and the
  // parallel's length c magnifies that in the bounding meridian's longitude.
  // (q' is the residual's slope over 2Y; the slack stays within 1e-9 of the edge in x.)
  const double slope = std::fabs(r2 * h.s2 - s * s * (2 * fA * h.s2 + 4 * fB * h.s4));
  const double spread = Y == 0 ? 0 : 16 * vrm::pi * vrm::granularity * (Y * Y) / (slope * std::fabs(c));
  const double cap = 1e-9 / std::fabs(c);
  const double slack = kLongitudeSlack + (std::isnan(spread) ? cap : std::min(spread, cap));
  const double lambda = ClampedWithin(unclamped, vrm::pi, slack);
  if (std::isnan(lambda)) return NoLocation();
  return Location(phi, lambda);
}

void HufnagelEquatorial::SetBoundariesImpl() { SetBounds(GetCylindricPath(this)); }

std::shared_ptr<IProjection> HufnagelEquatorial::CloneImpl() const {
  return std::make_shared<HufnagelEquatorial>(*this);
}

namespace {
std::shared_ptr<ProjectionParameterArray> HufnagelParameters(double psiMax, double a, double b, double ratio) {
  auto parameters = std::make_shared<ProjectionParameterArray>();
  parameters->push_back(std::make_shared<LatitudeParameterValue>(UTF8String(kPsiMaxTitle), vrm::Degrees(psiMax)), true,
                        true);
  parameters->push_back(Real("A", a), true, true);
  parameters->push_back(Real("B", b), true, true);
  parameters->push_back(Real("aspect ratio", ratio), true, true);
  return parameters;
}

// The factory of "Hufnagel" cloned and fixed to the preset's values; only the
// central meridian may change.
template <class Preset>
ProjectionDescriptorPtr HufnagelPreset(const char* fullName, double psiMax, double a, double b, double ratio) {
  const ProjectionDescriptorPtr base = GetProjectionByName(UTF8String("Hufnagel"));
  const ProjectionCenter centre = DegreesCentre(0, 0, 0);
  const std::shared_ptr<IProjectionFactory> factory = base->DefaultAspect()->Clone();
  const auto parameters = HufnagelParameters(psiMax, a, b, ratio);
  const std::shared_ptr<const Aspect> aspect = factory->GetAspect();
  const Aspect::ProjectionAspects kind = aspect->GetProjectionAspect();
  const AspectDatum datum = *aspect->GetAspectDatum();
  const ProjectionInvariants invariants(false, *parameters);
  factory->Initialize(kVersion, kind, datum, parameters, AltNames(fullName), AltNames(fullName), invariants,
                      factory->DefaultBoundary(), factory->DefaultPolicy(), centre,
                      ProjectionTraitsSet::FromBits(8), factory->DefaultInterruption(),
                      factory->DefaultPrimeMeridian(), nullptr);
  return std::make_shared<Preset>(base, factory);
}
}  // namespace

HufnagelDescriptor::HufnagelDescriptor() : FamilyDescriptor("Hufnagel", "Hufnagel", "Hufnagel") {
  AddEquatorial<HufnagelEquatorial>(AspectRecipe(AltNames("Hufnagel"), AltNames("Hufnagel"), 9)
                                        .Parameters(HufnagelParameters(90, 0.05555555555555555,
                                                                       -0.05555555555555555, 0.5)));
}

#define VRM_HUFNAGEL_PRESET(Class_, Builder_, FullName_, MenuName_, PsiMax_, A_, B_, Ratio_)               \
  Class_::Class_(const ProjectionDescriptorPtr& parent, ProjectionFactoryPtr factory)                      \
      : SpecializationDescriptor(kVersion, UTF8String(FullName_), UTF8String(MenuName_), UTF8String("Hufnagel"), \
                                 parent, std::move(factory)) {}                                            \
  ProjectionDescriptorPtr Builder_() { return HufnagelPreset<Class_>(FullName_, PsiMax_, A_, B_, Ratio_); }

VRM_HUFNAGEL_PRESET(HufnagelIIDescriptor, GetHufnagelII, "Hufnagel II", "II", 90, 0.05555555555555555,
                    -0.05555555555555555, 0.5)
VRM_HUFNAGEL_PRESET(HufnagelIII, GetHufnagelIII, "Hufnagel III", "III", 90, 0.5, 0.05555555555555555, 0.5)
VRM_HUFNAGEL_PRESET(HufnagelIV, GetHufnagelIV, "Hufnagel IV", "IV", 90, 0.08333333333333333, -0.08333333333333333,
                    0.5)
VRM_HUFNAGEL_PRESET(HufnagelV, GetHufnagelV, "Hufnagel V", "V", 60, -0.09523809523809523, 0.09523809523809523, 0.5)
VRM_HUFNAGEL_PRESET(HufnagelVII, GetHufnagelVII, "Hufnagel VII", "VII", 60, 0.08333333333333333,
                    -0.08333333333333333, 0.5)
VRM_HUFNAGEL_PRESET(HufnagelIX, GetHufnagelIX, "Hufnagel IX", "IX", 45, 0.6666666666666666, 0.3333333333333333, 0.5)
VRM_HUFNAGEL_PRESET(HufnagelX, GetHufnagelX, "Hufnagel X", "X", 30, -0.6666666666666666, 0.6666666666666666, 0.5)
VRM_HUFNAGEL_PRESET(HufnagelXI, GetHufnagelXI, "Hufnagel XI", "XI", 90, 0, -0.1111111111111111, 0.5)
VRM_HUFNAGEL_PRESET(HufnagelXII, GetHufnagelXII, "Hufnagel XII", "XII", 40, 0, -0.1111111111111111,
                    0.4098360655737705)
#undef VRM_HUFNAGEL_PRESET
