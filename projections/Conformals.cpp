// The conformal family: Peirce quincuncial, Guyou, the Adams squares, Lagrange and the
// oblated Lagrange, the conformal world in an ellipse, and the family's registration table.
#include "Conformals.h"

#include <cmath>
#include <iterator>
#include <vector>

#include "EllipticIntegrals.h"
#include "IPersistable.h"
#include "IPlanePath.h"
#include "Interruption.h"
#include "ParametricCurve.h"
#include "ProjectionClass.h"
#include "ProjectionFactory.h"
#include "ProjectionManager.h"
#include "ProjectionOutlines.h"
#include "Transcendental.h"
#include "UserPathSpec.h"

using namespace conformals;

// ===========================================================================
// Shared helpers

namespace conformals {

CornerPair CornerPairStep(double a, double b, double sa, double sb) {
  return CornerPair{std::sqrt(Clamp(a * b + 1 - sa * sb, 0, 1)), std::sqrt(Clamp((1 - a * b) - sa * sb, 0, 1))};
}

namespace {
// sin 0.01: closer to pi/2 the integral is taken from there, as LegendreEllipticF does.
constexpr double kNearQuarterTurn = 0.009999833334166664;
}  // namespace

SquareModulus::SquareModulus() : moduli(kHalfSqrt2, kHalfSqrt2) {
  moduli.Rectify();
  K = LegendreEllipticF(moduli, vrm::Radians(vrm::piHalf));
}

double SquareModulus::FOfSine(double sine) const {
  if (!(sine < 1)) return sine == 1 ? K : vrm::Nan;
  const double kc = moduli.kp, cosine = std::sqrt((1 - sine) * (1 + sine));
  if (cosine < kNearQuarterTurn) return K - BulirschElliptic(cosine / (kc * sine), kc, 1, 1);
  return BulirschElliptic(sine / cosine, kc, 1, 1);
}

PlanePathListPtr FourSegmentOutline(const Vector2 (&corners)[4]) {
  const std::shared_ptr<IPlanePath::ITestable> path = IPlanePath::NewTestable();
  for (int i = 0; i < 4; ++i) path->Add(NewLine(corners[i], corners[(i + 1) % 4]));
  path->EndPath();
  return IPlanePath::ConvertToReadable(
      std::make_shared<const std::vector<std::shared_ptr<IPlanePath::ITestable>>>(1, path));
}

FamilyDescriptor::FamilyDescriptor(const char* fullName, const char* menuName, const char* familyName)
    : ProjectionDescriptor(kVersion, UTF8String(fullName), UTF8String(menuName), UTF8String(familyName),
                           NewMiscellaneous(), std::make_shared<AspectList>()) {}

IProjectionFactory::BoundaryPtr FamilyDescriptor::GlobalBoundary() { return std::make_shared<GlobalUserPathSpec>(); }
IProjectionFactory::InterruptionPtr FamilyDescriptor::NilInterruption() { return IInterruption::NewNil(); }
ProjectionTraitsSet FamilyDescriptor::ConformalTraits() { return ProjectionTraitsSet::FromBits(4); }

// Constant from the start, so they hold their values before anything runs.
const Complex sphereTab[10] = {{0.984299, 0.0},           {0.0211642, 0.0037608},   {-0.1036018, -0.0575102},
                               {-0.0329095, -0.0320119},  {0.0499471, 0.1223335},   {0.026046, 0.0899805},
                               {0.0007388, -0.1435792},   {0.0075848, -0.1334108},  {-0.0216473, 0.0776645},
                               {-0.0225161, 0.0853673}};
const Complex clarke1866tab[10] = {{0.9827497, 0.0},          {0.0210669, 0.0053804},  {-0.1031415, -0.0571664},
                                   {-0.0323337, -0.0322847},  {0.0502303, 0.1211983},  {0.0251805, 0.0895678},
                                   {-0.0012315, -0.1416121},  {0.0072202, -0.1317091}, {-0.0194029, 0.0759677},
                                   {-0.0210072, 0.0834037}};
const Complex grs80tab[10] = {{0.9827669300852031, 0.0},
                              {0.021063993142462, 0.0053827307683637},
                              {-0.103151905030827, -0.057159493324841},
                              {-0.0323278122713461, -0.0322931464201015},
                              {0.0502465990291597, 0.1211858816563949},
                              {0.0251748428655798, 0.0895681289539603},
                              {-0.0012419966015897, -0.1416068732149881},
                              {0.0072296265967113, -0.1317056853680969},
                              {-0.0194046246337975, 0.0759768748394546},
                              {-0.0210186467297283, 0.0834122452667951}};

}  // namespace conformals

namespace {

constexpr double kDegree = 0.017453292519943295;

// The parameters of a projection, refusing fewer than `count`.
const ProjectionParameterArray& Parameters(const Projection& projection, unsigned long count) {
  const auto& parameters = projection.Const().parameters;
  if (!parameters || parameters->size() < count) throw ProjectionError(ProjectionError::eBadParameterCount);
  return *parameters;
}

template <class Value>
double DegreesAt(const ProjectionParameterArray& parameters, unsigned long index) {
  return dynamic_cast<const Value&>(*parameters[index]).Get().Value();
}

double RealAt(const ProjectionParameterArray& parameters, unsigned long index) {
  return dynamic_cast<const RealParameterValue&>(*parameters[index]).Get();
}

// A value a stored document may hold that makes no map.
void RequireUsable(bool usable) {
  if (!usable) throw ProjectionFactoryError(ProjectionFactoryError::eParameterValue);
}

std::shared_ptr<ProjectionParameterArray> NoParameters() { return std::make_shared<ProjectionParameterArray>(); }

}  // namespace

// ===========================================================================
// Peirce quincuncial

Vector2 PeircePolar::FImpl(const SphericalCycle& p) const {
  const double phi = p.phi, lambda = p.lambda, c = kHalfSqrt2, K = fSquare.K;
  const double cphi = vrm::Cos(phi);
  double s, t;
  vrm::SinCos(lambda + vrm::piFourth, &s, &t);
  const double g = Clamp((s + t) * cphi * c, -1, 1);  // cos phi cos lambda
  const double e = Clamp(c * (cphi * (s - t)), -1, 1);  // cos phi sin lambda
  const CornerPair ab = CornerPairStep(g, e, std::sqrt(Clamp(1 - g * g, 0, 1)), std::sqrt(Clamp(1 - e * e, 0, 1)));
  double X = fSquare.FOfSine(ab.A), Y = fSquare.FOfSine(ab.B);
  if (s < 0) X = -X;
  if (t > 0) Y = -Y;
  if (phi < 0) {
    // The southern hemisphere folds out over the diamond's side that its meridian crosses.
    double sp, cp;
    vrm::SinCos(lambda + vrm::piHalf, &sp, &cp);
    double& reflected = (cp < 0) == (sp >= 0) ? X : Y;
    reflected = cp < 0 ? 2 * K - reflected : -2 * K - reflected;
  }
  return Vector2((Y + X) * c, (Y - X) * c);
}

void PeircePolar::SetBoundariesImpl() {
  const double H = 2 * kHalfSqrt2 * fSquare.K;
  SetBounds(FourSegmentOutline({Vector2(-H, -H), Vector2(-H, H), Vector2(H, H), Vector2(H, -H)}));
}

PeirceDescriptor::PeirceDescriptor() : FamilyDescriptor("Peirce quincuncial", "Peirce quincuncial") {
  AddSphericalAspect<PeircePolar>(
      Aspect::ProjectionAspects::Polar, NoParameters(), AltNames("Peirce quincuncial", "quincuncial"),
      AltNames("Peirce quincuncial", "quincuncial"),
      ProjectionCenter(vrm::DegreesLatitude(90), vrm::DegreesLongitude(0), vrm::Degrees(0)));
}

// ===========================================================================
// Guyou

void GuyouEquatorial::Initialize() {
  fK = SquareModulus().K;
  fKc = kHalfSqrt2;
  SetBoundariesImpl();
}

Vector2 GuyouEquatorial::FImpl(const SphericalCycle& p) const {
  const double lambda = WrappedLongitude(p.lambda), phi = p.phi, K = fK;
  Vector2 v;
  if (std::fabs(phi) == vrm::piHalf) {
    v = Vector2(-K, std::copysign(K, phi));
  } else {
    // The longitude from the hemisphere's central meridian.
    const double epsilon = lambda >= 0 ? lambda - vrm::piHalf : lambda + vrm::piHalf;
    double sphi, cphi, seps, ceps;
    vrm::SinCos(phi, &sphi, &cphi);
    vrm::SinCos(epsilon, &seps, &ceps);
    const double c2 = cphi * cphi, s2 = sphi * sphi, se2 = seps * seps;
    const double m = Clamp((c2 * se2 - s2) * 0.5, -1, 1);
    const double w1 = c2 * (ceps * ceps) + 1;
    const double r = std::sqrt(Clamp(w1 * w1 * 0.25 - c2 * se2 * s2, 0, 1));
    const double t = NotNegative(m + r), u = NotNegative(r - m);
    const double V = NotNegative((1 - t) / t), W = NotNegative((1 - u) / u);
    const double X = BulirschElliptic(std::sqrt(W), fKc, 1, 1), Y = BulirschElliptic(std::sqrt(V), fKc, 1, 1);
    v = Vector2(X * SignOf(epsilon) - K, Y * SignOf(phi));
  }
  if (lambda >= 0) v.x += 2 * K;
  return v;
}

bool GuyouEquatorial::InRangeImpl(const Vector2& p) const {
  return p.x >= -2 * fK && p.x <= 2 * fK && p.y >= -fK && p.y <= fK;
}

void GuyouEquatorial::SetBoundariesImpl() {
  const double K = fK;
  SetBounds(FourSegmentOutline({Vector2(-2 * K, -K), Vector2(-2 * K, K), Vector2(2 * K, K), Vector2(2 * K, -K)}));
}

GuyouDescriptor::GuyouDescriptor() : FamilyDescriptor("Guyou", "Guyou") {
  AddSphericalAspect<GuyouEquatorial>(Aspect::ProjectionAspects::Equatorial, NoParameters(), AltNames("Guyou"),
                                      AltNames("Guyou"), OriginCentre());
}

// ===========================================================================
// Adams hemisphere in a square

namespace {

// The hemisphere step shared by the hemisphere and world II maps: direction a, pole value
// P and their companions give the diamond's coordinates, before the factor c.
Vector2 AdamsDiamond(const SquareModulus& square, double a, double P, double sa, double sb) {
  const CornerPair ab = CornerPairStep(a, P, sa, sb);
  double T = square.FOfSine(ab.A), U = square.FOfSine(ab.B);
  if (P + a < 0) T = -T;
  if (P < a) U = -U;
  return Vector2(T - U, T + U);
}

}  // namespace

Vector2 AdamsHemisphere::FImpl(const SphericalCycle& p) const {
  const double lambda = WrappedLongitude(p.lambda);
  if (std::fabs(lambda) > vrm::piHalf) return Vector2(vrm::Nan, vrm::Nan);
  double Q, P;  // cos phi, sin phi
  vrm::SinCos(vrm::piHalf - p.phi, &Q, &P);
  const double a = Clamp(vrm::Sin(lambda) * Q, -1, 1);
  const Vector2 d = AdamsDiamond(fSquare, a, P, std::sqrt(Clamp(1 - a * a, 0, 1)), Q);
  return Vector2(d.x * kHalfSqrt2, d.y * kHalfSqrt2);
}

bool AdamsHemisphere::InDomainImpl(const SphericalCycle& p) const {
  return std::fabs(WrappedLongitude(p.lambda)) <= vrm::piHalf;
}

void AdamsHemisphere::SetBoundariesImpl() {
  const double H = 2 * kHalfSqrt2 * fSquare.K;
  SetBounds(FourSegmentOutline({Vector2(-H, 0), Vector2(0, H), Vector2(H, 0), Vector2(0, -H)}));
}

AdamsHemisphereDescriptor::AdamsHemisphereDescriptor()
    : FamilyDescriptor("Adams hemisphere in a square", "hemisphere in a square", "Adams") {
  AddSphericalAspect<AdamsHemisphere>(Aspect::ProjectionAspects::Equatorial, NoParameters(),
                                      AltNames("Adams hemisphere in a square"), AltNames("hemisphere in a square"),
                                      OriginCentre());
}

// ===========================================================================
// Adams world in a square I and II

Vector2 AdamsWorldI::FImpl(const SphericalCycle& p) const {
  const double lambda = WrappedLongitude(p.lambda), phi = p.phi, c = kHalfSqrt2;
  if (std::fabs(phi) == vrm::piHalf) return Vector2(0, 2 * std::copysign(fSquare.K, phi));
  const double h = vrm::Tan(phi / 2);
  const double l = std::sqrt(1 - h * h) * vrm::Sin(lambda / 2);
  const double a = Clamp((l - h) * c, -1, 1), b = Clamp(c * (l + h), -1, 1);
  const CornerPair ab = CornerPairStep(a, b, std::sqrt(Clamp(1 - a * a, 0, 1)), std::sqrt(Clamp(1 - b * b, 0, 1)));
  return Vector2(2 * (fSquare.FOfSine(ab.A) * SignOf(lambda)), 2 * (fSquare.FOfSine(ab.B) * SignOf(phi)));
}

void AdamsWorldI::SetBoundariesImpl() {
  const double H = 2 * fSquare.K;
  SetBounds(FourSegmentOutline({Vector2(-H, -H), Vector2(-H, H), Vector2(H, H), Vector2(H, -H)}));
}

Vector2 AdamsWorldII::FImpl(const SphericalCycle& p) const {
  const double lambda = WrappedLongitude(p.lambda);
  const double P = Clamp(vrm::Tan(p.phi / 2), -1, 1);
  const double sb = std::sqrt(Clamp(1 - P * P, 0, 1));
  const double a = Clamp(vrm::Sin(lambda / 2) * std::sqrt(1 - P * P), -1, 1);
  const Vector2 d = AdamsDiamond(fSquare, a, P, std::sqrt(Clamp(1 - a * a, 0, 1)), sb);
  return Vector2(2 * d.x * kHalfSqrt2, 2 * d.y * kHalfSqrt2);
}

void AdamsWorldII::SetBoundariesImpl() {
  const double H = 4 * fSquare.K * kHalfSqrt2;
  SetBounds(FourSegmentOutline({Vector2(-H, 0), Vector2(0, H), Vector2(H, 0), Vector2(0, -H)}));
}

AdamsWorldIIDescriptor::AdamsWorldIIDescriptor()
    : FamilyDescriptor("Adams world in a square II", "world in a square II", "Adams") {
  AddSphericalAspect<AdamsWorldII>(Aspect::ProjectionAspects::Equatorial, NoParameters(),
                                   AltNames("Adams world in a square II"), AltNames("world in a square II"),
                                   OriginCentre());
}

AdamsWorldIDescriptor::AdamsWorldIDescriptor()
    : FamilyDescriptor("Adams world in a square I", "world in a square I", "Adams") {
  AddSphericalAspect<AdamsWorldI>(Aspect::ProjectionAspects::Equatorial, NoParameters(),
                                  AltNames("Adams world in a square I"), AltNames("world in a square I"),
                                  OriginCentre());
}

// ===========================================================================
// Lagrange and the oblated Lagrange

void LagrangeEquatorial::Initialize() {
  const ProjectionParameterArray& parameters = Parameters(*this, 2);
  const double phi1 = DegreesAt<LatitudeParameterValue>(parameters, 0);
  const double twoL = 2 * DegreesAt<LongitudeParameterValue>(parameters, 1);
  fScale = twoL / 180;
  fW = 180 / twoL;
  const double s1 = vrm::Sin(phi1 * kDegree);
  fK = vrm::Exp(vrm::Ln((1 - s1) / (1 + s1)) * (fW * 0.5));
  RequireUsable(std::isfinite(fScale) && std::isfinite(fW) && std::isfinite(fK) && fK > 0);
  SetBoundariesImpl();
}

Vector2 LagrangeEquatorial::FImpl(const SphericalCycle& p) const {
  const double lambda = WrappedLongitude(p.lambda), phi = p.phi;
  if (std::fabs(phi) == vrm::piHalf) return Vector2(0 * fScale, std::copysign(2.0, phi) * fScale);
  const double s = vrm::Sin(phi);
  const double v = vrm::Exp(vrm::Ln((1 + s) / (1 - s)) * (fW * 0.5)) * fK;
  const double inverse = 1 / v;
  double sine, cosine;
  vrm::SinCos(fW * lambda, &sine, &cosine);
  const double m = 1 / ((v + inverse) * 0.5 + cosine);
  return Vector2(sine * (2 * m) * fScale, (v - inverse) * m * fScale);
}

void LagrangeEquatorial::SetBoundariesImpl() { SetBounds(GetPseudocylindricPath(this)); }

void OblatedLagrangeEquatorial::Initialize() {
  const ProjectionParameterArray& parameters = Parameters(*this, 7);
  fS = RealAt(parameters, 2);
  fInverseS = 1 / fS;
  fA = RealAt(parameters, 3);
  fB = RealAt(parameters, 4);
  fC = RealAt(parameters, 5);
  fD = RealAt(parameters, 6);
  RequireUsable(fS != 0 && std::isfinite(fS) && std::isfinite(fA) && std::isfinite(fB) && std::isfinite(fC) &&
                std::isfinite(fD));
  const ProjectionFactoryPtr factory = GetProjectionByName(UTF8String("Lagrange"))->Aspects()->Nth(0);
  auto inner = std::make_shared<ProjectionParameterArray>();
  inner->push_back(parameters[0], true, true);
  inner->push_back(parameters[1], true, true);
  fInner.reset();
  fInner = factory->New(Const().datum, OriginCentre(), OriginCentre(), inner);
  SetBoundariesImpl();
}

Vector2 OblatedLagrangeEquatorial::FImpl(const SphericalCycle& p) const {
  const Vector2 l = (*fInner)(p);
  const Complex z(fS * l.x, fS * l.y);
  const Complex w((z.re * z.re - z.im * z.im), 2 * z.re * z.im);
  Complex P = fC + w * fD;
  P = fB + w * P;
  P = fA + w * P;
  const Complex F = (z * P) * fInverseS;
  return Vector2(F.re, F.im);
}

void OblatedLagrangeEquatorial::SetBoundariesImpl() { SetBounds(GetPseudocylindricPath(this)); }

namespace {

void PushLagrangeParameters(ProjectionParameterArray& parameters, double phi1, double L) {
  parameters.push_back(std::make_shared<LatitudeParameterValue>(UTF8String("Parallel shown straight"),
                                                                vrm::Degrees(phi1),
                                                                std::make_shared<StandardParallelFilter>()),
                       true, true);
  parameters.push_back(std::make_shared<LongitudeParameterValue>(UTF8String("Circular longitude pair"),
                                                                 vrm::Degrees(L),
                                                                 std::make_shared<LagrangeMeridianFilter>()),
                       true, true);
}

}  // namespace

OblatedLagrangeDescriptor::OblatedLagrangeDescriptor() : FamilyDescriptor("oblated Lagrange", "oblated Lagrange") {
  auto parameters = std::make_shared<ProjectionParameterArray>();
  PushLagrangeParameters(*parameters, 0, 180);
  const struct {
    const char* title;
    double value;
  } reals[] = {{"Scaling", 0.86}, {"a", 1.0}, {"b", 0.01}, {"c", 0.0}, {"d", 0.0}};
  for (const auto& r : reals)
    parameters->push_back(std::make_shared<RealParameterValue>(UTF8String(r.title), r.value), true, true);
  // The menu moniker's spelling is a stored text.
  AddSphericalAspect<OblatedLagrangeEquatorial>(Aspect::ProjectionAspects::Equatorial, parameters,
                                                AltNames("oblated Lagrange"), AltNames("obated Lagrange"),
                                                OriginCentre());
}

LagrangeDescriptor::LagrangeDescriptor() : FamilyDescriptor("Lagrange", "Lagrange") {
  auto parameters = std::make_shared<ProjectionParameterArray>();
  PushLagrangeParameters(*parameters, 30, 120);
  AddSphericalAspect<LagrangeEquatorial>(Aspect::ProjectionAspects::Equatorial, parameters, AltNames("Lagrange"),
                                         AltNames("Lagrange"), OriginCentre());
}

// ===========================================================================
// The conformal world in an ellipse

void EllipticConformalEquatorial::Initialize() {
  const auto& value = dynamic_cast<const LatitudeParameterValue&>(*Parameters(*this, 1)[0]);
  vrm::Degrees alpha = value.Get(), filtered;
  value.GetFilter()->Verify(alpha, &filtered);
  // A stored value whose filter is not the modular one still takes the modular fallback.
  EllipticModularFilter().Verify(filtered, &alpha);
  vrm::SinCos(alpha.Value() * kDegree, &fSinAlpha, &fCosAlpha);
  Moduli moduli(fCosAlpha, fSinAlpha);
  moduli.Rectify();
  fKPrime = LegendreEllipticF(moduli, vrm::Radians(vrm::piHalf));
  fQ = vrm::pi / (fKPrime * 4);
  // The east-west scale at the centre, extrapolated from two differences, made 1.
  fF = 1;
  const double x1 = EllipticConformalEquatorial::FImpl(SphericalCycle(0, 0.001)).x;
  const double x2 = EllipticConformalEquatorial::FImpl(SphericalCycle(0, 0.00001)).x;
  const double d1 = x1 / 0.001, d2 = (x2 - x1) / -0.00099;
  fF = 1 / (d1 + ((d2 - d1) / 0.00001) * -0.001);
  SetBoundariesImpl();
}

Vector2 EllipticConformalEquatorial::FImpl(const SphericalCycle& p) const {
  const double lambda = WrappedLongitude(p.lambda), phi = p.phi, S = fSinAlpha, C = fCosAlpha;
  const double cphi = vrm::Cos(phi), clambda = vrm::Cos(lambda), g0 = clambda * cphi;
  const double h = 2 * (1 - C) * cphi, g = (1 + g0) * (1 + C), l = h - g, G = g + h;
  const double E = (1 - g0) * (S * S);
  const double m = NotNegative(E * E - 4 * C * l * G);
  const double Ep = E - std::sqrt(m);
  const double o = NotNegative((2 * G * C) * (2 * G * C) - Ep * Ep);
  const double ratio = Ep / (2 * l);
  const double r = NotNegative(1 - ratio * ratio);
  const double t = NotNegative(S * S - r);
  const double u1 = BulirschElliptic(std::sqrt(r / t), C, 1, 1);
  const double u2 = BulirschElliptic(-Ep / std::sqrt(o), S, 1, 1);
  const double v = vrm::Exp(u1 * fQ), theta = (fKPrime - u2) * fQ;
  return Vector2(fF * SignOf(lambda) * vrm::Sin(theta) * (v + 1 / v), fF * SignOf(phi) * vrm::Cos(theta) * (v - 1 / v));
}

void EllipticConformalEquatorial::SetBoundariesImpl() { SetBounds(GetPseudocylindricPath(this)); }

EllipticConformalDescriptor::EllipticConformalDescriptor()
    : FamilyDescriptor("conformal world in an ellipse", "elliptic conformal") {
  auto parameters = std::make_shared<ProjectionParameterArray>();
  parameters->push_back(
      std::make_shared<LatitudeParameterValue>(UTF8String("Modular angle 0\u00b0 << \u00df << 90\u00b0"),
                                               vrm::Degrees(EllipticModularFilter::kFallback),
                                               std::make_shared<EllipticModularFilter>()),
      true, true);
  AddSphericalAspect<EllipticConformalEquatorial>(Aspect::ProjectionAspects::Equatorial, parameters,
                                                  AltNames("conformal world in an ellipse"),
                                                  AltNames("elliptic conformal"), OriginCentre());
}

// ===========================================================================
// Registration: the family's one table, in registration order. The rows still to
// come are comments; fill them in place.

const ProjectionDescriptorMakers& ConformalMakers() {
  static const ProjectionDescriptorMakers makers = [] {
    // clang-format off
    const ProjectionDescriptorMaker table[] = {
        Maker<OblatedLagrangeDescriptor>(),  // 1 "oblated Lagrange"
        // 2 "masque" (MasqueDescriptor): to come
        // 3 "GS50" (GS50Descriptor): to come
        Maker<PeirceDescriptor>(),  // 4 "Peirce quincuncial"
        Maker<LagrangeDescriptor>(),  // 5 "Lagrange"
        Maker<GuyouDescriptor>(),  // 6 "Guyou"
        Maker<EllipticConformalDescriptor>(),  // 7 "conformal world in an ellipse"
        // 8 "Eisenlohr" (EisenlohrDescriptor): to come
        // 9 "August epicycloidal" (AugustDescriptor): to come
        Maker<AdamsWorldIIDescriptor>(),  // 10 "Adams world in a square II"
        Maker<AdamsWorldIDescriptor>(),  // 11 "Adams world in a square I"
        Maker<AdamsHemisphereDescriptor>(),  // 12 "Adams hemisphere in a square"
    };
    // clang-format on
    return ProjectionDescriptorMakers(std::begin(table), std::end(table));
  }();
  return makers;
}

namespace {

// The persistable filters, registered after the makers in this order.
const struct {
  const char* id;
  IPersistable::Factory reader;
} kFilters[] = {
    {"EllipticModularFilter", RPOC_EllipticModularFilter::Factory},
    {"LagrangeMeridianFilter", RPOC_LagrangeMeridianFilter::Factory},
};

const bool kRegistered = [] {
  for (const ProjectionDescriptorMaker& maker : ConformalMakers()) ProjectionDescriptors::Register(maker);
  for (const auto& filter : kFilters) IPersistable::RegisterPersistableObjectClass(ClassID(filter.id), filter.reader);
  return true;
}();

}  // namespace
