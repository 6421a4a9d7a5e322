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

// With sa = sqrt(1 - a^2), sb = sqrt(1 - b^2), P = sa sb and Q = a b the amplitudes have
// sin^2 A = 1 - P + Q, sin^2 B = 1 - P - Q, cos^2 A = P - Q and cos^2 B = P + Q; the
// products sin A sin B = |sa - sb| and cos^2 A cos^2 B = P^2 - Q^2 = d give the smaller of
// each pair from the larger.
CornerPair CornerPairStep(double a, double b, double d) {
  d = Clamp(d, 0, 1);
  const double a2 = a * a, b2 = b * b;
  const double sa = std::sqrt(d + b2), sb = std::sqrt(d + a2);
  const double P = sa * sb, Q = a * b;
  // 1 - P = (1 - P^2)/(1 + P) with 1 - P^2 = a^2 + b^2 sa^2.
  const double lessP = (a2 + b2 * (d + b2)) / (1 + P);
  const double sum = sa + sb;
  const double sines = sum > 0 ? std::fabs((b - a) * (b + a)) / sum : 0;
  double sinA, sinB, cos2A, cos2B;
  if (Q >= 0) {
    sinA = std::sqrt(Clamp(lessP + Q, 0, 1));
    sinB = sinA > 0 ? sines / sinA : 0;
    cos2B = P + Q;
    cos2A = cos2B > 0 ? d / cos2B : 0;
  } else {
    sinB = std::sqrt(Clamp(lessP - Q, 0, 1));
    sinA = sinB > 0 ? sines / sinB : 0;
    cos2A = P - Q;
    cos2B = cos2A > 0 ? d / cos2A : 0;
  }
  return CornerPair{Clamp(sinA, 0, 1), std::sqrt(Clamp(cos2A, 0, 1)), Clamp(sinB, 0, 1),
                    std::sqrt(Clamp(cos2B, 0, 1))};
}

namespace {
// sin 0.01: closer to pi/2 the integral is taken from there, as LegendreEllipticF does.
constexpr double kNearQuarterTurn = 0.009999833334166664;
}  // namespace

SquareModulus::SquareModulus() : moduli(kHalfSqrt2, kHalfSqrt2) {
  moduli.Rectify();
  K = LegendreEllipticF(moduli, vrm::Radians(vrm::piHalf));
}

double SquareModulus::F(double sine, double cosine) const {
  const double kc = moduli.kp;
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
  double sphi, cphi, slambda, clambda;
  vrm::SinCos(phi, &sphi, &cphi);
  vrm::SinCos(lambda, &slambda, &clambda);
  const double g = Clamp(cphi * clambda, -1, 1), e = Clamp(cphi * slambda, -1, 1);
  // 1 - g^2 - e^2 = sin^2 phi.
  const CornerPair ab = CornerPairStep(g, e, sphi * sphi);
  double X = fSquare.F(ab.sinA, ab.cosA), Y = fSquare.F(ab.sinB, ab.cosB);
  // The signs of sin(lambda + pi/4) and cos(lambda + pi/4), from lambda itself: the sum
  // would lose lambda's last digits, which count at the diamond's vertices.
  if (slambda + clambda < 0) X = -X;
  if (clambda - slambda > 0) Y = -Y;
  if (phi < 0) {
    // The southern hemisphere folds out over the diamond's side that its meridian crosses:
    // sin(lambda + pi/2) = cos lambda, cos(lambda + pi/2) = -sin lambda.
    const bool east = slambda > 0;
    double& reflected = east == (clambda >= 0) ? X : Y;
    reflected = east ? 2 * K - reflected : -2 * K - reflected;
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
    const double c2 = cphi * cphi, s2 = sphi * sphi, se2 = seps * seps, X2 = c2 * (ceps * ceps);
    const double m = Clamp((c2 * se2 - s2) * 0.5, -1, 1);
    // (X2 + 1)^2/4 - c2 se2 s2 = m^2 + X2, and t u = X2, 1 - t = 2 s2/(1 - m + r),
    // 1 - u = 2 c2 se2/(1 + m + r): each without cancellation.
    const double r = std::sqrt(Clamp(m * m + X2, 0, 1));
    const double t = NotNegative(m >= 0 ? m + r : X2 / (r - m)), u = NotNegative(m <= 0 ? r - m : X2 / (m + r));
    const double V = NotNegative(2 * s2 / (1 - m + r) / t), W = NotNegative(2 * c2 * se2 / (1 + m + r) / u);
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
// P and d = 1 - a^2 - P^2 give the diamond's coordinates, before the factor c.
Vector2 AdamsDiamond(const SquareModulus& square, double a, double P, double d) {
  const CornerPair ab = CornerPairStep(a, P, d);
  double T = square.F(ab.sinA, ab.cosA), U = square.F(ab.sinB, ab.cosB);
  if (P + a < 0) T = -T;
  if (P < a) U = -U;
  return Vector2(T - U, T + U);
}

}  // namespace

Vector2 AdamsHemisphere::FImpl(const SphericalCycle& p) const {
  const double lambda = WrappedLongitude(p.lambda);
  if (std::fabs(lambda) > vrm::piHalf) return Vector2(vrm::Nan, vrm::Nan);
  double Q, P, slambda, clambda;  // cos phi, sin phi
  vrm::SinCos(vrm::piHalf - p.phi, &Q, &P);
  vrm::SinCos(lambda, &slambda, &clambda);
  const double a = Clamp(slambda * Q, -1, 1), qc = Q * clambda;
  const Vector2 d = AdamsDiamond(fSquare, a, P, qc * qc);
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
  const double h = vrm::Tan(phi / 2), w = (1 - h) * (1 + h);
  double s, cl;
  vrm::SinCos(lambda / 2, &s, &cl);
  const double l = std::sqrt(w) * s;
  const double a = Clamp((l - h) * c, -1, 1), b = Clamp(c * (l + h), -1, 1);
  // 1 - a^2 - b^2 = 1 - l^2 - h^2.
  const CornerPair ab = CornerPairStep(a, b, w * cl * cl);
  return Vector2(2 * (fSquare.F(ab.sinA, ab.cosA) * SignOf(lambda)), 2 * (fSquare.F(ab.sinB, ab.cosB) * SignOf(phi)));
}

void AdamsWorldI::SetBoundariesImpl() {
  const double H = 2 * fSquare.K;
  SetBounds(FourSegmentOutline({Vector2(-H, -H), Vector2(-H, H), Vector2(H, H), Vector2(H, -H)}));
}

Vector2 AdamsWorldII::FImpl(const SphericalCycle& p) const {
  const double lambda = WrappedLongitude(p.lambda);
  const double P = Clamp(vrm::Tan(p.phi / 2), -1, 1), w = (1 - P) * (1 + P);
  double s, cl;
  vrm::SinCos(lambda / 2, &s, &cl);
  const double a = Clamp(s * std::sqrt(w), -1, 1);
  const Vector2 d = AdamsDiamond(fSquare, a, P, w * cl * cl);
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
  fLessC = fSinAlpha * fSinAlpha / (1 + fCosAlpha);
  // The east-west scale at the centre, extrapolated from two differences, made 1.
  fF = 1;
  const double x1 = EllipticConformalEquatorial::FImpl(SphericalCycle(0, 0.001)).x;
  const double x2 = EllipticConformalEquatorial::FImpl(SphericalCycle(0, 0.00001)).x;
  const double d1 = x1 / 0.001, d2 = (x2 - x1) / -0.00099;
  fF = 1 / (d1 + ((d2 - d1) / 0.00001) * -0.001);
  SetBoundariesImpl();
}

// The steps in cos phi and cos lambda, each difference of nearly equal terms replaced by its
// factored form: with W = E + sqrt m, sin a2 = -2l/W and cos a2 = sqrt((W - 2l)(W + 2l))/W
// are the sine and cosine of u2's amplitude, and tan a1 = sqrt((W - 2CG)(W + 2CG)) /
// (C sqrt((2G - W)(2G + W))) is u1's tangent, where m - (E - 2CG)^2 = 8 C S^2 (1 - cos phi) G,
// m - (E - 2l)^2 = 8 S^2 (1 - cos phi) l, m - (E + 2l)^2 = -8 cos phi S^2 (1 - cos lambda) l and
// (2G - E)^2 - m = 8 cos phi S^2 (1 + cos lambda) G.
Vector2 EllipticConformalEquatorial::FImpl(const SphericalCycle& p) const {
  const double lambda = WrappedLongitude(p.lambda), phi = p.phi, S = fSinAlpha, C = fCosAlpha, S2 = S * S;
  double sphi, cphi, slambda, clambda;
  vrm::SinCos(phi, &sphi, &cphi);
  vrm::SinCos(lambda, &slambda, &clambda);
  // cos phi is not negative on the globe (the sine and cosine of pi/2 may give -0).
  cphi = std::fabs(cphi);
  // 1 - cos phi, 1 - cos lambda and 1 + cos lambda.
  const double lessC = sphi * sphi / (1 + cphi);
  const double lessL = clambda <= 0 ? 1 - clambda : slambda * slambda / (1 + clambda);
  const double moreL = clambda >= 0 ? 1 + clambda : slambda * slambda / (1 - clambda);
  // 1 - g0 and 1 + g0 for g0 = cos phi cos lambda.
  const double lessG0 = lessC + cphi * lessL, moreG0 = lessC + cphi * moreL;
  const double h = 2 * fLessC * cphi, g = moreG0 * (1 + C), l = h - g, G = g + h;
  const double E = lessG0 * S2;
  const double e3 = E - 2 * G * C;
  const double root = std::sqrt(NotNegative(e3 * e3 + 8 * C * S2 * lessC * G)), W = E + root;
  // u2's amplitude: the angle theta of the rectangle is q (K' - u2), or pi/2 less q (K' - |u2|).
  const double e1 = E - 2 * l, e2 = E + 2 * l;
  const double wLess = e1 >= 0 ? e1 + root : 8 * S2 * lessC * l / (root - e1);
  const double wMore = e2 >= 0 ? e2 + root : -8 * cphi * S2 * lessL * l / (root - e2);
  const double cosine = RootOf(wLess * wMore);
  const double beta = BulirschElliptic(cosine / (2 * std::fabs(l) * S), S, 1, 1) * fQ;
  double st, ct;
  if (l > 0) vrm::SinCos(beta, &ct, &st);
  else
    vrm::SinCos(beta, &st, &ct);
  // u1's amplitude.
  const double sLess = e3 >= 0 ? e3 + root : 8 * C * S2 * lessC * G / (root - e3);
  const double e4 = 2 * G - E;
  const double gLess = e4 <= 0 ? e4 - root : 8 * cphi * S2 * moreL * G / (e4 + root);
  const double u1 = BulirschElliptic(RootOf(sLess * (W + 2 * C * G)) / (C * RootOf(gLess * (2 * G + W))), C, 1, 1);
  double sh, ch;
  vrm::SinhCosh(u1 * fQ, &sh, &ch);
  return Vector2(fF * SignOf(lambda) * st * (2 * ch), fF * SignOf(phi) * ct * (2 * sh));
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
