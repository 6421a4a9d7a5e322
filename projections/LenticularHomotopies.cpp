// The lenticular family's blends and shears: Dietrich-Kitada, the
// Dietrich-Hammer homotopy, hamusoidal and kiss, each with its descriptor, then
// the unregistered experiments. Registered from the table in Lenticulars.cpp.
#include "LenticularHomotopies.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include "NumericalMethods.h"
#include "ProjectionManager.h"
#include "ProjectionOutlines.h"

using namespace lenticulars;
using pseudocylindrics::AspectRecipe;
using pseudocylindrics::NoParameters;
using pseudocylindrics::NoPoint;
using pseudocylindrics::OriginCentre;

namespace {

// Newton's rule on z: z <- z - step(z), one more step after the first whose
// previous step was within tolerance |z|; a NaN ends it. False when `cap` steps
// pass before the tolerance is met.
template <class Step>
bool Newton(double& z, double tolerance, int cap, Step&& step) {
  // The infinite first value makes a finite z take at least two steps. With tolerance 1e-8 and z
  // near 1, a step of 1e-9 lets one further step through and then gives true; if that small step
  // was the last under the cap, the result is false. A NaN step also ends in true with z left NaN,
  // so true does not promise a number.
  double previous = HUGE_VAL;
  for (int i = 0; i < cap; ++i) {
    const bool more = std::fabs(previous) > tolerance * std::fabs(z);
    previous = step(z);
    z -= previous;
    if (!more) return true;
  }
  return false;
}

// Aspect 0 of the registered `name`, centred at the origin, with these parameters.
std::shared_ptr<IProjection> FirstAspect(const char* name, std::shared_ptr<const Datum> datum,
                                         std::shared_ptr<const ProjectionParameterArray> parameters) {
  // The name has to be a registered one, since the lookup's result is used without a test. Callers
  // read the result back as a plain map of the sphere centred at the origin.
  const NamedProjectionPtr named = GetNamedProjection(UTF8String(name));
  return named->descriptor->Aspects()->Nth(0)->New(std::move(datum), OriginCentre(), OriginCentre(),
                                                   std::move(parameters));
}

// The picked choice of parameter i, when it is an enumeration.
std::optional<uint16_t> ChoiceAt(const ProjectionParameterArray* parameters, uint64_t i) {
  // An absent array, a short one, an empty slot and a value of another type all give no choice,
  // and the callers then keep their defaults.
  if (!parameters || parameters->size() <= i || !(*parameters)[i]) return std::nullopt;
  if ((*parameters)[i]->GetType() != ProjectionParameterTypes::Enumeration) return std::nullopt;
  const auto* value = dynamic_cast<const EnumerationParameterValue*>((*parameters)[i].get());
  return value ? std::optional<uint16_t>(value->Get()) : std::nullopt;
}

std::shared_ptr<ProjectionParameterArray> OneParameter(const ProjectionParameterValuePtr& value) {
  auto parameters = NoParameters();
  parameters->push_back(value, true, true);
  return parameters;
}

// Shared because the homotopy hands its own third parameter straight on to the Hammer end, so both
// carry one title.
constexpr const char* kHammerCurvatureTitle = "Parallel curvature 0 << W ≤ 1.0";

// "Hammer" of the curvature `w`.
ProjectionParameterValuePtr HammerCurvature(double w) {
  return Real(kHammerCurvatureTitle, w, std::make_shared<HammerFittingFilter>());
}

}  // namespace

// ---- Dietrich-Kitada ----

void DietrichKitada::Initialize() {
  // u is 2^-53. log2(u) / 6 = -8.83, which the cast cuts to -8, so the series threshold is 2^-8 =
  // 0.00390625 rad and the Newton tolerance about 1.05e-8.
  constexpr double u = 1.1102230246251565e-16;
  fThreshold = vrm::ScaleX(1, int(vrm::Log2(u) / 6));
  fThird = 1.0 / 3;
  fTolerance = std::sqrt(u);
  // Odd-power series of (h - sin h cos h) / sin^2 h and, in fDF, its derivative: each fDF entry is
  // the fF entry times its power, as 4/45 * 3 = 4/15. Change the two together, or Newton's steps
  // no longer match the function.
  fF[0] = 2.0 / 3, fF[1] = 4.0 / 45, fF[2] = 4.0 / 315, fF[3] = 8.0 / 4725;
  fDF[0] = 2.0 / 3, fDF[1] = 4.0 / 15, fDF[2] = 4.0 / 63, fDF[3] = 8.0 / 675;
  fSqrt2 = std::sqrt(2.0);
  fSixth = 1.0 / 6, fThirtieth = 1.0 / 30, fTwentyFourth = 1.0 / 24, fHundredTwentieth = 1.0 / 120;
  fNinePi = 9 * vrm::pi;
  SetBoundariesImpl();
}

// The point of radius r, h and u = h - v: x = r (cos v - cos h) = 2 r sin(h - u/2) sin(u/2), which
// keeps its digits beside the central meridian and puts every pole (u = 0) on x = 0.
Vector2 DietrichKitada::Point(double phi, double lambda, double r, double h, double u) {
  const double x = 2 * r * vrm::SinInline(h - u / 2) * vrm::SinInline(u / 2);
  // Forward works on |phi| and |lambda|, and the signs return here, so the quadrants mirror each
  // other. At a pole u = 0 and r sin h = sqrt 2, whatever the meridian.
  return Vector2(SignOf(lambda) * x, SignOf(phi) * r * vrm::SinInline(h - u));
}

// Two searches in one unknown each: the longitude fixes h and with it the radius of the meridian's
// arc, then the latitude fixes the place v along that arc. `series` swaps the trigonometric forms
// for short polynomials, which hold only for small longitudes; the caller decides.
Vector2 DietrichKitada::Forward(double phi, double lambda, bool series) const {
  const double a = std::fabs(phi), g = std::fabs(lambda);
  // True for 0 and -0 alone. There h = 0 and r = sqrt 2 / sin h would be infinite, so the straight
  // meridian has a closed form: cos((9 pi + 2a) / 6) is sin(a / 3), which gives y = 0 at the
  // equator and 2 sqrt 2 * 0.5 = sqrt 2 at the pole, in step with the other meridians.
  if (lambda == -lambda) return Vector2(0, SignOf(phi) * 2 * fSqrt2 * vrm::Cos((fNinePi + a + a) * fSixth));
  // h: (h - sin h cos h) / sin^2 h = g.
  double h;
  bool met = true;
  if (series) {
    // The root of the leading term alone, 2/3 h = g.
    h = 1.5 * g;
    met = Newton(h, fTolerance, kStepCap, [&](double z) {
      const double z2 = z * z;
      const double f = z * (fF[0] + z2 * (fF[1] + z2 * (fF[2] + z2 * fF[3]))) - g;
      return f / (fDF[0] + z2 * (fDF[1] + z2 * (fDF[2] + z2 * fDF[3])));
    });
  } else if (g == vrm::piHalf) {
    // The exact root, needing no search: sin h cos h vanishes and (pi/2 - 0) / 1 = pi/2.
    h = vrm::piHalf;
  } else {
    // Puts the start between 1 and 2 (longitude pi gives 2), away from h = 0 and h = pi, where sin
    // h in the divisors vanishes. The step divides by the derivative 2 (sin h - h cos h) / sin^3
    // h.
    h = g * (1 / vrm::pi) + 1;
    met = Newton(h, fTolerance, kStepCap, [&](double z) {
      double s, c;
      vrm::SinCosInline(z, &s, &c);
      return ((z - s * c) / (s * s) - g) / (2 * (s - z * c) / (s * s * s));
    });
  }
  // Stops a search that ran out of steps. A NaN longitude counts as met and travels on to a NaN
  // point instead.
  if (!met) return NoPoint();
  double s, c;
  vrm::SinCosInline(h, &s, &c);
  const double r = fSqrt2 / s, sinA = vrm::SinInline(a);
  if (sinA > 0.5) {
    // Toward the poles the root v = h becomes double: u = h - v solves
    // 2 sin h sin^2(u/2) - cos h (u - sin u) = (sin h - h cos h)(1 - sin a), convex and
    // rising in u, with 1 - sin a = 2 sin^2((pi/2 - a)/2) kept to its last digits.
    const double half = vrm::SinInline((vrm::piHalf - a) / 2);
    // For small h, sin h and h cos h agree in their leading digits: at h = 0.01 they differ by
    // only about 3.3e-7. The series h^3/3 - h^5/30 + h^7/840 avoids that subtraction.
    const double h2 = h * h, S = h < 0.01 ? h * h2 * (fThird - h2 * (fThirtieth - h2 / 840)) : s - h * c;
    const double D = S * (2 * half * half);
    // Start from the leading term, s u^2 / 2 = D, held to h because u = h is already the equator
    // (v = 0).
    double u = std::min(h, std::sqrt(2 * D / s));
    // At the pole D is 0 and so is u; a Newton step from there would be 0 / 0.
    if (D > 0)
      Newton(u, fTolerance, kLatitudeStepCap, [&](double z) {
        double sz, cz;
        vrm::SinCosInline(z, &sz, &cz);
        const double z2 = z * z, sinHalf = vrm::SinInline(z / 2);
        // z - sin z loses digits for small z just as S does, hence its own series z^3/6 - z^5/120
        // + z^7/5040.
        const double excess = z < 0.01 ? z * z2 * (fSixth - z2 * (fHundredTwentieth - z2 / 5040)) : z - sz;
        return (2 * s * sinHalf * sinHalf - c * excess - D) / (s * sz - 2 * c * sinHalf * sinHalf);
      });
    else
      u = 0;
    return Point(phi, lambda, r, h, u);
  }
  // v: sin v - v cos h = (sin h - h cos h) sin a.
  double v;
  if (series) {
    const double h2 = h * h;
    // Q stands for 1 - cos h and P for -(sin h - h cos h) sin a. With sin v expanded, the terms
    // linear in v cancel on paper and leave Q v - v^3/6 + v^5/120 + P = 0, so no nearly equal
    // numbers are subtracted here.
    const double Q = h2 * (0.5 - h2 * fTwentyFourth), P = -sinA * h2 * h * (fThird - h2 * fThirtieth);
    // Since r = sqrt 2 / sin h, this start is (2a / pi) sin h: 0 on the equator and close to h
    // toward the pole.
    v = a * fSqrt2 / (vrm::piHalf * r);
    met = Newton(v, fTolerance, kStepCap, [&](double z) {
      const double z2 = z * z;
      return (z2 * z2 * z * fHundredTwentieth - z2 * z * fSixth + Q * z + P) /
             (z2 * z2 * fTwentyFourth - z2 * 0.5 + Q);
    });
    if (!met) return NoPoint();
  } else {
    const double target = (s - h * c) * sinA;
    // The function is rising and concave between 0 and h, so steps from 0 approach the root from
    // below and do not overshoot past h, where the derivative cos v - cos h changes sign. The
    // search's result is not tested: if the cap is reached, the last iterate is used.
    v = 0;
    Newton(v, fTolerance, kLatitudeStepCap, [&](double z) {
      double sv, cv;
      vrm::SinCosInline(z, &sv, &cv);
      return (sv - z * c - target) / (cv - c);
    });
  }
  return Point(phi, lambda, r, h, h - v);
}

Vector2 DietrichKitada::FImpl(const SphericalCycle& p) const {
  // Below 2^-8 rad, about 0.22°, the series is taken; from there on the trigonometric forms.
  return Forward(p.phi, p.lambda, std::fabs(p.lambda) < fThreshold);
}

void DietrichKitada::SetBoundariesImpl() { SetBounds(GetCylindricPath(this)); }

DietrichKitadaDescriptor::DietrichKitadaDescriptor() : FamilyDescriptor("Dietrich-Kitada", "Dietrich-Kitada") {
  AddEquatorial<DietrichKitada>(AspectRecipe(AltNames("Dietrich-Kitada"), AltNames("Dietrich-Kitada"), 8));
}

// ---- the Dietrich-Hammer homotopy ----

void DietrichHammer::Initialize(const std::shared_ptr<const Datum>& datum) {
  // Parameters are read by position: initial projection, weight, Hammer curvature. A missing
  // weight or curvature becomes 0.5, which for the curvature differs from the 0.8 the descriptor
  // offers.
  const ProjectionParameterArray* parameters = Const().parameters.get();
  fInitialIsDK = true;
  fW = 0.5;
  if (const std::optional<uint16_t> choice = ChoiceAt(parameters, 0)) fInitialIsDK = *choice == 0;
  if (const RealParameterValue* w = RealAt(parameters, 1)) fW = w->Get();
  // A document may hold any weight; only [0, 1] blends the ends.
  if (!(fW >= 0 && fW <= 1)) throw ProjectionFactoryError(ProjectionFactoryError::eParameterValue);
  const ProjectionParameterValuePtr curvature = RealAt(parameters, 2) ? (*parameters)[2] : HammerCurvature(0.5);
  // Infinite for a weight of 0; FImpl returns before using it then.
  fInvW = 1 / fW;
  const std::shared_ptr<IProjection> hammer = FirstAspect("Hammer", datum, OneParameter(curvature));
  const std::shared_ptr<IProjection> dk = FirstAspect("Dietrich-Kitada", datum, NoParameters());
  fInitial = fInitialIsDK ? dk : hammer;
  fTerminal = fInitialIsDK ? hammer : dk;

  // Without a correction the homotopy has the terminal map's Jacobian at the centre whatever the
  // weight, because the scaling by fW and by 1/fW cancel there. The code below builds a constant
  // matrix that moves the centre's Jacobian from the initial map's to the terminal's as the weight
  // grows.
  const Spherical centre(0, 0, 0);
  double pxPhi, pxLambda, pyPhi, pyLambda;
  fInitial->GetAnalyzer()->Partials(centre, pxPhi, pxLambda, pyPhi, pyLambda);
  const double V = 1 - fW;
  // The matrix fW I + V J, with J the initial map's Jacobian, rows x and y, columns lambda and
  // phi. Dividing by the root of its determinant makes the determinant 1.
  const double A = fW + V * pxLambda, B = V * pxPhi, C = V * pyLambda, D = fW + V * pyPhi;
  const double m = std::sqrt(A * D - B * C);
  const double t1 = A / m, t2 = B / m, t3 = C / m, t4 = D / m;
  double qxPhi, qxLambda, qyPhi, qyLambda;
  fTerminal->GetAnalyzer()->Partials(centre, qxPhi, qxLambda, qyPhi, qyLambda);
  // k inverts the determinant of the terminal map's Jacobian; E to H are fW I + V times the
  // inverse of that Jacobian, again brought to determinant 1.
  const double k = 1 / (qxLambda * qyPhi - qyLambda * qxPhi);
  double E = fW + V * k * qyPhi, F = -V * k * qxPhi, G = -V * k * qyLambda, H = fW + V * k * qxLambda;
  const double n = std::sqrt(E * H - F * G);
  E /= n, F /= n, G /= n, H /= n;
  // The product of the two matrices, stored column by column: x' = fT[0] x + fT[2] y, y' = fT[1] x
  // + fT[3] y. Both factors have determinant 1, so areas are kept. At weight 1, V = 0 and the
  // product is the identity; toward weight 0 it becomes the initial Jacobian times the inverse
  // terminal one.
  fT = {E * t1 + G * t2, E * t3 + G * t4, F * t1 + H * t2, F * t3 + H * t4};
  SetBoundariesImpl();
}

Vector2 DietrichHammer::FImpl(const SphericalCycle& p) const {
  if (!pseudocylindrics::InDomain(p)) return NoPoint();
  // The ends are returned directly; at weight 0 the general path would collapse every point to the
  // origin and then multiply by an infinite fInvW.
  if (fW == 0) return (*fInitial)(p);
  if (fW == 1) return (*fTerminal)(p);
  // Both ends take a pole to one point; the central meridian's is the exact one (Dietrich-Kitada's
  // capped search leaves the others a little off it, where its inverse finds nothing).
  // Both ends are symmetric about the central meridian: the eastern half is computed and mirrored,
  // so that the central meridian lies on x = 0 (the inner inverse leaves it near 1e-9 off).
  const bool west = std::signbit(p.lambda);
  const SphericalCycle q = std::fabs(p.phi) == vrm::piHalf ? SphericalCycle(p.phi, 0, p.height, p.cycle)
                                                           : SphericalCycle(p.phi, std::fabs(p.lambda), p.height, p.cycle);
  const Vector2 first = (*fInitial)(q);
  // The initial map is shrunk by fW and read back as a place on the sphere, which the terminal map
  // then projects. Areas shrink by fW^2 here and regain it through the two factors fInvW below.
  SphericalCycle back = (*fInitial)(Vector2(fW * first.x, fW * first.y));
  if (first.x == 0) back.lambda = 0;
  const Vector2 second = (*fTerminal)(back);
  const double x = second.x * fInvW, y = second.y * fInvW;
  const double X = first.x == 0 ? 0 : fT[0] * x + fT[2] * y;
  return Vector2(west ? -X : X, fT[1] * x + fT[3] * y);
}

void DietrichHammer::SetBoundariesImpl() { SetBounds(GetCylindricPath(this)); }

DietrichHammerDescriptor::DietrichHammerDescriptor()
    : FamilyDescriptor("Dietrich-Hammer homotopy", "Dietrich-Hammer homotopy") {
  // The order has to match the positions that DietrichHammer::Initialize reads, and
  // "Dietrich-Kitada" has to stay choice 0, which is the value tested there.
  auto parameters = NoParameters();
  parameters->push_back(Choices("Initial projection", {"Dietrich-Kitada", "Hammer"}), true, true);
  parameters->push_back(Real("Weight of terminal projection", 0.5, std::make_shared<ParametricFilter>()), true, true);
  parameters->push_back(Real(kHammerCurvatureTitle, 0.8, std::make_shared<HammerFittingFilter>()), true, true);
  AddEquatorial<DietrichHammer>(
      AspectRecipe(AltNames("Dietrich-Hammer homotopy"), AltNames("Dietrich-Hammer homotopy"), 8)
          .Parameters(parameters));
}

// ---- hamusoidal ----

void HamusoidalEquatorial::Initialize() {
  const ProjectionParameterArray* parameters = Const().parameters.get();
  // Choices 0 to 3 are horizontal, vertical, both with horizontal first, both with vertical first.
  // Without a choice only the horizontal step runs.
  if (const std::optional<uint16_t> choice = ChoiceAt(parameters, 0)) {
    const uint16_t k = *choice;
    fHorizontal = k == 0 || k == 2 || k == 3;
    fVertical = k == 1 || k == 2 || k == 3;
    fVerticalFirst = k == 3;
  } else {
    fHorizontal = true;
    fVertical = fVerticalFirst = false;
  }
  const RealParameterValue* w = RealAt(parameters, 1);
  fW = w ? w->Get() : 0.25;
  fW2 = fW * fW;
  // Infinite for W = 0, but used only from W = 0.0001 up; below that the series forms do not
  // divide by W.
  fInvW = 1 / fW;
  SetBoundariesImpl();
}

// 2 asin(u/2) rather than acos(1 - u^2/2): the same angle without the
// cancellation beside u = 0.
[[gnu::always_inline]] inline Vector2 HamusoidalEquatorial::HorizontalStep(const Vector2& p) const {
  // x is stretched by 1 / sqrt(1 - W^2 x^2 / 4) and y shrunk by the same root, so areas are kept.
  // On the equator x arrives as 2 sin(W lambda / 2) / W and leaves as lambda, true to scale. W |x|
  // must not exceed 2, or the root and the arcsine give NaN.
  const double x2W2 = p.x * p.x * fW2;
  const double x = fW < 0.0001 ? p.x * (1 + x2W2 * (0.0046875 * x2W2 + 1.0 / 24))
                               : (p.x < 0 ? -1 : 1) * 2 * vrm::AsinInline(std::fabs(fW * p.x) / 2) * fInvW;
  return Vector2(x, p.y * std::sqrt(4 - x2W2) * 0.5);
}

Vector2 HamusoidalEquatorial::FImpl(const SphericalCycle& p) const { return Forward(p); }

// Kept apart from FImpl so that KissEquatorial can call it on the concrete type.
Vector2 HamusoidalEquatorial::Forward(const SphericalCycle& p) const {
  if (!pseudocylindrics::InDomain(p)) return NoPoint();
  double sinPhi, cosPhi;
  Vector2 q;
  if (fW < 0.0001) {
    vrm::SinCosLatitude(p.phi, &sinPhi, &cosPhi);
    // The general formula expanded in z = (W lambda)^2 to second order. With W below 0.0001, z
    // stays under about 1e-7, so the dropped z^3 terms are far below double precision. W = 0 works
    // here, whereas the general branch would divide by it.
    const double r = 1 / (1 + cosPhi), root = std::sqrt(2 * r), z = fW2 * p.lambda * p.lambda, rc = r * cosPhi;
    const double z2 = 0.09375 * rc * rc - rc / 48;
    q.x = root * cosPhi * p.lambda * (1 + z * (rc / 4 - 1.0 / 6 + z * (z2 - rc / 24 + 1.0 / 120)));
    q.y = root * sinPhi * (1 + z * (rc / 4 + z * z2));
  } else {
    double sinWL, cosWL;
    vrm::SinCosPair(p.phi, fW * p.lambda, &sinPhi, &cosPhi, &sinWL, &cosWL);
    // A Hammer-type map: the Lambert azimuthal one taken at W lambda, with x stretched back by 1 /
    // W.
    const double b = std::sqrt(2 / (1 + cosPhi * cosWL));
    q = Vector2(fInvW * b * cosPhi * sinWL, b * sinPhi);
  }
  if (fHorizontal && !fVerticalFirst) q = HorizontalStep(q);
  // The horizontal step with the axes exchanged and W = 1. On the central meridian y = 2 sin(phi /
  // 2) turns into phi. Each step leaves its own axis line in place but moves points off it, so the
  // order of the two matters away from the axes.
  if (fVertical)
    q = Vector2(q.x * std::sqrt(4 - q.y * q.y) * 0.5, (q.y < 0 ? -1 : 1) * 2 * vrm::AsinInline(std::fabs(q.y) / 2));
  if (fHorizontal && fVerticalFirst) q = HorizontalStep(q);
  return q;
}

void HamusoidalEquatorial::SetBoundariesImpl() {
  SetBounds(fW > 0.999999 ? CircleOfRadiusTwo() : GetPseudocylindricPath(this));
}

HamusoidalDescriptor::HamusoidalDescriptor() : FamilyDescriptor("hamusoidal", "hamusoidal") {
  auto parameters = NoParameters();
  // HamusoidalEquatorial::Initialize decodes these by index, so their order is part of the
  // meaning; index 2 is the preset.
  auto axis = Choices("Undistorted axis", {"Horizontal", "Vertical", "Both, horizontal first", "Both, vertical first"});
  axis->Pick(2);
  parameters->push_back(axis, true, true);
  parameters->push_back(Real("Parallel curvature 0 ≤ W < 1.0", 0.5, std::make_shared<HammerFittingFilter>()), true,
                        true);
  AddEquatorial<HamusoidalEquatorial>(
      AspectRecipe(AltNames("hamusoidal"), AltNames("hamusoidal"), 8).Parameters(parameters));
}

std::shared_ptr<IProjection> GrabHamusoidal(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                                            const ProjectionCenter& centerSetting, bool fixed, double w) {
  const ProjectionDescriptorPtr descriptor = GetProjectionByName(UTF8String("hamusoidal"));
  const std::shared_ptr<IProjectionFactory> factory = descriptor->DefaultAspect()->Clone();
  // Titles differ from those in the descriptor without effect, since HamusoidalEquatorial reads
  // its parameters by position. With `fixed` set, w is ignored and 0.85 is used.
  auto parameters = NoParameters();
  parameters->push_back(Choices("Undistorted axis", {"Horizontal", "Vertical", "Both"}), true, true);
  parameters->push_back(Real("Parallel curvature W", fixed ? 0.85 : w, std::make_shared<HammerFittingFilter>()), true,
                        true);
  return factory->New(std::move(datum), aspectCenter, centerSetting, parameters);
}

// ---- kiss ----

namespace {

// The grabbed projection as a hamusoidal, to be called without dispatch; null when it is not one.
const HamusoidalEquatorial* PlainHamusoidal(const std::shared_ptr<IProjection>& projection) {
  return dynamic_cast<const HamusoidalEquatorial*>(projection.get());
}

}  // namespace

void KissEquatorial::Initialize() {
  const RealParameterValue* w = RealAt(Const().parameters.get(), 0);
  fW = w ? w->Get() : 0.65;
  fNorth = GrabHamusoidal(Const().datum, Const().aspectCenter, Const().centerSetting, true, fW);
  fSouth = GrabHamusoidal(Const().datum, Const().aspectCenter, Const().centerSetting, false, fW);
  // Borrowed pointers into the objects that fNorth and fSouth own; they have to be set again
  // whenever those two change.
  fPlainNorth = PlainHamusoidal(fNorth);
  fPlainSouth = PlainHamusoidal(fSouth);
  SetBoundariesImpl();
}

Vector2 KissEquatorial::FImpl(const SphericalCycle& p) const {
  // The half picked without a branch: the hemispheres come in no order.
  if (fPlainNorth && fPlainSouth) return (p.phi > 0 ? fPlainNorth : fPlainSouth)->Forward(p);
  // Taken when either half is not a HamusoidalEquatorial. The equator itself belongs to the
  // southern half.
  return p.phi > 0 ? (*fNorth)(p) : (*fSouth)(p);
}

void KissEquatorial::SetBoundariesImpl() { SetBounds(GetPseudocylindricPath(this)); }

KissDescriptor::KissDescriptor() : FamilyDescriptor("kiss", "kiss") {
  AddEquatorial<KissEquatorial>(AspectRecipe(AltNames("kiss"), AltNames("kiss"), 8)
                                    .Parameters(OneParameter(Real("Southern lip cusp 0 << W ≤ 1.0", 0.65,
                                                                  std::make_shared<HammerFittingFilter>()))));
}

// ---- unregistered experiments ----

std::shared_ptr<ProjectionParameterArray> MakeHamusoidalParameters(uint16_t choice) {
  auto parameters = NoParameters();
  // The indexes mean the same as in HamusoidalDescriptor: `choice` 1 is vertical only, 2 both with
  // horizontal first.
  auto axis = Choices("Undistorted axis", {"Horizonal", "Vertical", "Both, horizonal first", "Both, vertical first"});
  axis->Pick(choice);
  parameters->push_back(axis, true, true);
  parameters->push_back(Real("Parallel curvature 0 ≤ W < 1", 0.5, std::make_shared<ParametricFilter>()), true, true);
  return parameters;
}

namespace {

// The mean homotopy's ordinate: y is the integral, along the line
// of constant mean x, of cos phi' over the mean x's longitude partial.
namespace AlbersBonne {

// The mean x at latitude phi less the target.
class GetX : public ScalarFunction {
 public:
  GetX(std::function<double(double, double)> meanX, double phi, double x)
      : fMeanX(std::move(meanX)), fPhi(phi), fX(x) {}
  double operator()(double lambda) const override { return fMeanX(fPhi, lambda) - fX; }

 private:
  std::function<double(double, double)> fMeanX;
  double fPhi, fX;
};

// cos phi' / m(phi'); a failed longitude search marks `failed` and adds nothing.
class Integrand : public ScalarFunction {
 public:
  Integrand(std::function<double(double)> slope, bool& failed) : fSlope(std::move(slope)), fFailed(failed) {}
  double operator()(double phi) const override {
    const double m = fSlope(phi);
    if (std::isnan(m)) {
      // The 0 returned keeps the integrator running on finite numbers; the flag is what tells
      // FImpl to discard the sum.
      fFailed = true;
      return 0;
    }
    return vrm::Cos(phi) / m;
  }

 private:
  std::function<double(double)> fSlope;
  // A reference, so that the const call operator can report back. The flag has to outlive the
  // integrand.
  bool& fFailed;
};

}  // namespace AlbersBonne

constexpr int kLast = ExperimentHomotopy::kTableSize - 1;

// Rows run from the south pole to the north pole, columns from -pi eastward. The fmin holds the
// last entry at the exact limit when rounding would carry it past.
double TableLatitude(int row) { return std::fmin(-vrm::piHalf + row * (vrm::pi / kLast), vrm::piHalf); }
double TableLongitude(int column) { return std::fmin(-vrm::pi + column * longInc, vrm::pi); }

}  // namespace

ExperimentHomotopy::ExperimentHomotopy(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                                       const ProjectionCenter& centerSetting,
                                       std::shared_ptr<const ProjectionParameterArray> parameters,
                                       ProjectionTraitsSet traits)
    : Projection(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits) {
  Initialize(Const().datum);
}

// Copies share the finished, unchanging table, so Initialize skips the kTableSize^2 evaluations
// for them.
ExperimentHomotopy::ExperimentHomotopy(const ExperimentHomotopy& source) : Projection(source), fTable(source.fTable) {
  Initialize(Const().datum);
}

std::shared_ptr<IProjection> ExperimentHomotopy::CloneImpl() const {
  return std::make_shared<ExperimentHomotopy>(*this);
}

void ExperimentHomotopy::Initialize(const std::shared_ptr<const Datum>& datum) {
  const NamedProjectionPtr named = GetNamedProjection(UTF8String("hamusoidal"));
  const ProjectionFactoryPtr factory =
      named->descriptor->Aspects()->Nth(named->aspects.empty() ? 0 : named->aspects.front());
  // Both ends have W = 0.5 and ignore this object's own parameters. They have to exist before the
  // table is filled, since MeanX calls them, and the table before the boundary, since FImpl
  // searches it.
  fA = factory->New(datum, OriginCentre(), OriginCentre(), MakeHamusoidalParameters(2));
  fB = factory->New(datum, OriginCentre(), OriginCentre(), MakeHamusoidalParameters(1));
  fAnalyzerA = fA->GetAnalyzer();
  fAnalyzerB = fB->GetAnalyzer();
  if (!fTable) {
    auto table = std::make_shared<Table>(std::size_t(kTableSize) * kTableSize);
    for (int r = 0; r < kTableSize; ++r)
      for (int c = 0; c < kTableSize; ++c)
        (*table)[std::size_t(r) * kTableSize + c] = MeanX(TableLatitude(r), TableLongitude(c));
    fTable = std::move(table);
  }
  SetBoundariesImpl();
}

const std::array<Spherical, 5>& ExperimentHomotopy::TestPoints() {
  static const std::array<Spherical, 5> points{{{0.3, 0.3},
                                                {-0.3, 0.3},
                                                {0.47571176005286686, -2.5765957798361265},
                                                {-1.56981, -vrm::pi},
                                                {-1.55509, -vrm::pi}}};
  return points;
}

// Tests the plain average of the two maps, not FImpl: its Jacobian determinant is compared with
// cos phi, the value an equal-area map of the unit sphere has. A defect of 0 means the average
// keeps area at that point.
std::array<double, 5> ExperimentHomotopy::AreaDefects() const {
  std::array<double, 5> defects{};
  for (std::size_t i = 0; i < defects.size(); ++i) {
    const Spherical& p = TestPoints()[i];
    double a[4], b[4];
    fAnalyzerA->Partials(p, a[0], a[1], a[2], a[3]);
    fAnalyzerB->Partials(p, b[0], b[1], b[2], b[3]);
    // Mean partials x by phi, x by lambda, y by phi, y by lambda.
    const double xPhi = (a[0] + b[0]) / 2, xLambda = (a[1] + b[1]) / 2, yPhi = (a[2] + b[2]) / 2,
                 yLambda = (a[3] + b[3]) / 2;
    const double d = -yLambda * xPhi + yPhi * xLambda - vrm::Cos(p.phi);
    defects[i] = d * d;
  }
  return defects;
}

double ExperimentHomotopy::MeanX(double phi, double lambda) const {
  const SphericalCycle p(phi, lambda);
  return ((*fA)(p).x + (*fB)(p).x) / 2;
}

// Inverts MeanX in longitude at a fixed latitude: the table supplies starting columns, then a root
// search refines them. NaN means a latitude out of range, a NaN x, or no column leading to a root.
double ExperimentHomotopy::LongitudeAt(double phi, double x) const {
  if (!(phi >= -vrm::piHalf && phi <= vrm::piHalf) || std::isnan(x)) return vrm::Nan;
  int row = int(std::floor((phi + vrm::piHalf) / vrm::pi * kLast));
  // Makes `row` the equator side of phi and `neighbour` the pole side. A position of 12.3 south of
  // the equator gives rows 13 and 12; 80.3 north of it gives 80 and 81. At the poles both clamp to
  // the same row.
  if (phi < 0 && phi != -vrm::piHalf) ++row;
  row = std::min(std::max(row, 0), kLast);
  const int neighbour = std::min(std::max(row + (phi < 0 ? -1 : 1), 0), kLast);
  // The four columns of each row nearest x, in column order.
  std::vector<int> candidates;
  for (int r : {row, neighbour}) {
    const double* entries = fTable->data() + std::size_t(r) * kTableSize;
    std::vector<int> nearest;
    for (int c = 0; c < kTableSize; ++c) {
      const double d = (entries[c] - x) * (entries[c] - x);
      auto at = nearest.begin();
      while (at != nearest.end() && (entries[*at] - x) * (entries[*at] - x) <= d) ++at;
      // `nearest` stays sorted by distance and holds at most four; on a tie the earlier column
      // comes first.
      if (at - nearest.begin() < 4) nearest.insert(at, c);
      if (nearest.size() > 4) nearest.pop_back();
    }
    std::sort(nearest.begin(), nearest.end());
    for (int c : nearest)
      if (std::find(candidates.begin(), candidates.end(), c) == candidates.end()) candidates.push_back(c);
  }
  const AlbersBonne::GetX residual([this](double p, double l) { return MeanX(p, l); }, phi, x);
  const auto solve = [&](double lo, double guess, double hi) {
    const double lambda = Root(lo, guess, hi, 1e-13, residual, residual(lo), residual(hi));
    const double r = residual(lambda);
    // The bracket need not contain a root, so the residual is checked again: |r| up to 1e-5 is
    // accepted, anything else, NaN included, is refused.
    return r * r <= 1e-10 ? lambda : vrm::Nan;
  };
  for (int c : candidates) {
    // One column either side of the candidate. The first accepted root wins, so the order of the
    // candidates decides when several would do.
    const double lambda = solve(TableLongitude(std::max(c - 1, 0)), TableLongitude(c),
                                TableLongitude(std::min(c + 1, kLast)));
    if (!std::isnan(lambda)) return lambda;
  }
  if (candidates.empty()) return vrm::Nan;
  // Last resort: a bracket of four column steps each way around the first candidate, kept inside
  // [-pi, pi].
  const double guess = TableLongitude(candidates.front());
  return solve(std::fmax(guess - 4 * longInc, -vrm::pi), guess, std::fmin(guess + 4 * longInc, vrm::pi));
}

Vector2 ExperimentHomotopy::FImpl(const SphericalCycle& p) const {
  if (!pseudocylindrics::InDomain(p)) return NoPoint();
  const double x = MeanX(p.phi, p.lambda);
  const SphericalCycle equator(0, p.lambda);
  const double y0 = ((*fA)(equator).y + (*fB)(equator).y) / 2;
  bool failed = false;
  // The abscissa stays the plain mean and the ordinate is built to restore areas: along a line of
  // constant x, dy/dphi = cos phi / (dx/dlambda) makes the Jacobian determinant equal cos phi.
  // Each sample runs a full longitude search, which makes this forward map costly.
  const AlbersBonne::Integrand integrand(
      [this, x](double phi) {
        const double lambda = LongitudeAt(phi, x);
        if (std::isnan(lambda)) return vrm::Nan;
        double xa, ya, xb, yb;
        fAnalyzerA->LambdaPartials(Spherical(phi, lambda), xa, ya);
        fAnalyzerB->LambdaPartials(Spherical(phi, lambda), xb, yb);
        return (xa + xb) / 2;
      },
      failed);
  // The midpoint rule never evaluates the pole, where the integrand is 0 / 0.
  const double y = y0 + ImIntegrate(0, p.phi, 1e-8, integrand);
  // The flag is known only once the integral has run; one failed sample is enough to reject the
  // point.
  if (failed || std::isnan(y)) return NoPoint();
  return Vector2(x, y);
}

void ExperimentHomotopy::SetBoundariesImpl() { SetBounds(GetCylindricPath(this)); }

void SmythHammer::Initialize(const std::shared_ptr<const Datum>& datum) {
  const RealParameterValue* s = RealAt(Const().parameters.get(), 0);
  fS = s ? s->Get() : 0;
  // Written in the negative so that NaN and negative values also become 0. The next test then
  // stops values of 1 and above, where 1 / (1 - fS) would be infinite or negative.
  if (!(fS >= 1e-8)) fS = 0;
  if (!(fS < 1)) throw ProjectionFactoryError(ProjectionFactoryError::eParameterValue);
  fInverse = 1 / (1 - fS);
  fCylindric = FirstAspect("cylindric equal-area", datum,
                           OneParameter(std::make_shared<LatitudeParameterValue>(UTF8String("no matter"),
                                                                                 vrm::Degrees(37.071435))));
  fHammer = FirstAspect("Hammer", datum, OneParameter(HammerCurvature(0.5)));
  SetBoundariesImpl();
}

Vector2 SmythHammer::FImpl(const SphericalCycle& p) const {
  if (!pseudocylindrics::InDomain(p)) return NoPoint();
  const Vector2 c = (*fCylindric)(p);
  // The factors t / g and g t multiply to t^2, and fInverse = 1 / t applied to both coordinates
  // restores the area. For fS = 0.5, t = 0.5 and g = 1.12666, so x shrinks by 0.4438 and y by
  // 0.5633, together 0.25, and the final doubling gives 4. For fS = 0 both factors are 1 and the
  // result is the Hammer map.
  const double t = 1 - fS, g = fS * 1.2533141369677383 + t;
  // Neither factor exceeds 1 for fS in [0, 1), so the shrunken point stays inside the cylindric
  // rectangle and its inverse has a place to return.
  const Vector2 h = (*fHammer)((*fCylindric)(Vector2(t * c.x / g, g * t * c.y)));
  return Vector2(h.x * fInverse, h.y * fInverse);
}

void SmythHammer::SetBoundariesImpl() { SetBounds(GetCylindricPath(this)); }
