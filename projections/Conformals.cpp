// The conformal family: Peirce quincuncial, Guyou, the Adams squares, Lagrange and the
// oblated Lagrange, the conformal world in an ellipse, and the family's registration table.
#include "Conformals.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

#include "AuxiliaryLatitude.h"
#include "BoundingPlaneCurves.h"
#include "Datum.h"
#include "EllipticIntegrals.h"
#include "IPersistable.h"
#include "IPlanePath.h"
#include "LagrangeTables.h"
#include "Interruption.h"
#include "NumericalInverse.h"
#include "ParametricCurve.h"
#include "ProjectionClass.h"
#include "ProjectionFactory.h"
#include "ProjectionManager.h"
#include "ProjectionOutlines.h"
#include "ScalarDerivative.h"
#include "Transcendental.h"
#include "TwoPart.h"
#include "UserPathSpec.h"

using namespace conformals;

namespace {
// Rounding leaves the images of the bounding meridians within this (relative) of the bounds the
// inverses test them against.
constexpr double kEdgeSlack = 1e-12;
}  // namespace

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

namespace {
Moduli RectifiedSquareModuli() {
  Moduli moduli(kHalfSqrt2, kHalfSqrt2);
  moduli.Rectify();
  return moduli;
}
}  // namespace

SquareModulus::SquareModulus()
    : moduli(RectifiedSquareModuli()), K(LegendreEllipticF(moduli, vrm::Radians(vrm::piHalf))), first(moduli.kp) {}

void SquareModulus::TwoF(const CornerPair& ab, double* fA, double* fB) const {
  const bool nearA = ab.cosA < kNearQuarterTurn, nearB = ab.cosB < kNearQuarterTurn;
  const double kc = moduli.kp;
  first.Two(nearA ? ab.cosA / (kc * ab.sinA) : ab.sinA / ab.cosA, nearB ? ab.cosB / (kc * ab.sinB) : ab.sinB / ab.cosB,
            fA, fB);
  if (nearA) *fA = K - *fA;
  if (nearB) *fB = K - *fB;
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
  vrm::SinCosPair(phi, lambda, &sphi, &cphi, &slambda, &clambda);
  const double g = Clamp(cphi * clambda, -1, 1), e = Clamp(cphi * slambda, -1, 1);
  // 1 - g^2 - e^2 = sin^2 phi.
  const CornerPair ab = CornerPairStep(g, e, sphi * sphi);
  double X, Y;
  fSquare.TwoF(ab, &X, &Y);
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
  SetBoundariesImpl();
}

[[gnu::flatten]] Vector2 GuyouEquatorial::FImpl(const SphericalCycle& p) const {
  const double lambda = WrappedLongitude(p.lambda), phi = p.phi, K = fK;
  Vector2 v;
  if (std::fabs(phi) == vrm::piHalf) {
    v = Vector2(-K, std::copysign(K, phi));
  } else {
    // The longitude from the hemisphere's central meridian.
    const double epsilon = lambda >= 0 ? lambda - vrm::piHalf : lambda + vrm::piHalf;
    double sphi, cphi, seps, ceps;
    vrm::SinCosPair(phi, epsilon, &sphi, &cphi, &seps, &ceps);
    const double c2 = cphi * cphi, s2 = sphi * sphi, se2 = seps * seps, X2 = c2 * (ceps * ceps);
    const double m = Clamp((c2 * se2 - s2) * 0.5, -1, 1);
    // (X2 + 1)^2/4 - c2 se2 s2 = m^2 + X2, and t u = X2, 1 - t = 2 s2/(1 - m + r),
    // 1 - u = 2 c2 se2/(1 + m + r): each without cancellation.
    const double r = std::sqrt(Clamp(m * m + X2, 0, 1));
    const double t = NotNegative(m >= 0 ? m + r : X2 / (r - m)), u = NotNegative(m <= 0 ? r - m : X2 / (m + r));
    // W = 2 c2 se2/(1 + m + r)/u and V = 2 s2/(1 - m + r)/t side by side, each raised to 0
    // (maxpd with 0 first keeps a NaN), then their roots.
    const __m128d WV = _mm_max_pd(_mm_setzero_pd(), _mm_div_pd(_mm_div_pd(_mm_set_pd(2 * s2, 2 * c2 * se2),
                                                                          _mm_set_pd(1 - m + r, 1 + m + r)),
                                                               _mm_set_pd(t, u)));
    double roots[2], X, Y;
    _mm_storeu_pd(roots, _mm_sqrt_pd(WV));
    fFirst.Two(roots[0], roots[1], &X, &Y);
    v = Vector2(X * SignOf(epsilon) - K, Y * SignOf(phi));
  }
  if (lambda >= 0) v.x += 2 * K;
  return v;
}

// The squares' shared corners (0, +-K) are the images of (+-45°, 0), where the map halves the
// angles about the point and the numerical inverse finds no step. The forward meets a corner
// only within the square root of its rounding (some 2e-8), and a plane distance d from it is a
// distance of order d^2 on the sphere: within 1e-7 the corner's point is the answer to 1e-14.
SphericalCycle GuyouEquatorial::FImpl(const Vector2& p) const {
  constexpr double slack = 1e-7;
  if (std::fabs(p.x) <= slack && std::fabs(std::fabs(p.y) - fK) <= slack)
    return SphericalCycle(std::copysign(vrm::pi / 4, p.y), 0, 0, 0);
  return Projection::FImpl(p);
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
  double T, U;
  square.TwoF(ab, &T, &U);
  if (P + a < 0) T = -T;
  if (P < a) U = -U;
  return Vector2(T - U, T + U);
}

}  // namespace

Vector2 AdamsHemisphere::FImpl(const SphericalCycle& p) const {
  const double lambda = WrappedLongitude(p.lambda);
  if (std::fabs(lambda) > vrm::piHalf) return Vector2(vrm::Nan, vrm::Nan);
  double Q, P, slambda, clambda;  // cos phi, sin phi
  vrm::SinCosPair(vrm::piHalf - p.phi, lambda, &Q, &P, &slambda, &clambda);
  const double a = Clamp(slambda * Q, -1, 1), qc = Q * clambda;
  const Vector2 d = AdamsDiamond(fSquare, a, P, qc * qc);
  return Vector2(d.x * kHalfSqrt2, d.y * kHalfSqrt2);
}

// The corners (+-H, 0) and (0, +-H) are the images of (0, +-90°) and the poles, where the map
// halves the angles about the point and the numerical inverse finds no step; within 1e-7 of a
// corner in the plane the point lies within some 1e-14 of the corner's point on the sphere.
SphericalCycle AdamsHemisphere::FImpl(const Vector2& p) const {
  constexpr double slack = 1e-7;
  const double H = 2 * kHalfSqrt2 * fSquare.K;
  if (std::fabs(p.y) <= slack && std::fabs(std::fabs(p.x) - H) <= slack)
    return SphericalCycle(0, std::copysign(vrm::piHalf, p.x), 0, 0);
  if (std::fabs(p.x) <= slack && std::fabs(std::fabs(p.y) - H) <= slack)
    return SphericalCycle(std::copysign(vrm::piHalf, p.y), 0, 0, 0);
  return Projection::FImpl(p);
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
  double sh, ch, s, cl;
  vrm::SinCosPair(phi / 2, lambda / 2, &sh, &ch, &s, &cl);
  const double h = vrm::TanOf(phi / 2, sh, ch), w = (1 - h) * (1 + h);
  const double l = std::sqrt(w) * s;
  const double a = Clamp((l - h) * c, -1, 1), b = Clamp(c * (l + h), -1, 1);
  // 1 - a^2 - b^2 = 1 - l^2 - h^2.
  const CornerPair ab = CornerPairStep(a, b, w * cl * cl);
  double FA, FB;
  fSquare.TwoF(ab, &FA, &FB);
  return Vector2(2 * (FA * SignOf(lambda)), 2 * (FB * SignOf(phi)));
}

void AdamsWorldI::SetBoundariesImpl() {
  const double H = 2 * fSquare.K;
  SetBounds(FourSegmentOutline({Vector2(-H, -H), Vector2(-H, H), Vector2(H, H), Vector2(H, -H)}));
}

Vector2 AdamsWorldII::Forward(const SphericalCycle& p, double& P, double& w, double& s, double& cl) const {
  const double lambda = WrappedLongitude(p.lambda);
  double sh, ch;
  vrm::SinCosPair(p.phi / 2, lambda / 2, &sh, &ch, &s, &cl);
  // At a pole tan(phi/2) is +-1, which its rounding misses: the pole is the square's corner, one point.
  P = std::fabs(p.phi) == vrm::piHalf ? std::copysign(1.0, p.phi) : Clamp(vrm::TanOf(p.phi / 2, sh, ch), -1, 1);
  w = (1 - P) * (1 + P);
  const double a = Clamp(s * std::sqrt(w), -1, 1);
  const Vector2 d = AdamsDiamond(fSquare, a, P, w * cl * cl);
  return Vector2(2 * d.x * kHalfSqrt2, 2 * d.y * kHalfSqrt2);
}

Vector2 AdamsWorldII::FImpl(const SphericalCycle& p) const {
  double P, w, s, cl;
  return Forward(p, P, w, s, cl);
}

namespace {

// The map is twice the hemisphere's of the halved isometric coordinates zeta = lambda + i psi,
// whose complex derivative is cos(zeta)^(-1/2); so its own is D = cos(zeta/2)^(-1/2), with
// cos(zeta/2) = (cos(lambda/2) - i sin(lambda/2) P) / sqrt w, as tanh(psi/2) = tan(phi/2) = P.
// x + i y moves by D per unit of lambda and by i D sec phi per unit of phi. Not finite at the
// poles and the corners.
class AdamsWorldIIPartials : public ClosedFormPartials {
 public:
  explicit AdamsWorldIIPartials(const AdamsWorldII& f) : ClosedFormPartials(f, 0), fA(f) {}
  std::shared_ptr<IProjectionAnalyzer> Clone() const override { return std::make_shared<AdamsWorldIIPartials>(*this); }

  bool ImageAndPartials(const SphericalCycle& p, Vector2& image, double d[4]) const override {
    double P, w, s, cl;
    image = fA.Forward(p, P, w, s, cl);
    FromTerms(P, w, s, cl, d);
    return std::isfinite(d[0]) && std::isfinite(d[1]) && std::isfinite(d[2]) && std::isfinite(d[3]);
  }

 protected:
  void FirstPartials(const Spherical& p, double d[4]) const override {
    double P, w, s, cl;
    fA.Forward(SphericalCycle(p, 0), P, w, s, cl);
    FromTerms(P, w, s, cl, d);
  }

 private:
  // 1/sqrt(cl - i sP) = (alpha + i sP / (2 alpha)) / r, r = |cl - i sP|, alpha = sqrt((r + cl)/2).
  static void FromTerms(double P, double w, double s, double cl, double d[4]) {
    const double sP = s * P, r = std::sqrt(cl * cl + sP * sP), alpha = std::sqrt((r + cl) * 0.5);
    const double q = std::sqrt(std::sqrt(w)) / r, re = q * alpha, im = q * sP / (2 * alpha);
    const double sec = (1 + P * P) / w;
    d[0] = -im * sec;
    d[1] = re;
    d[2] = re * sec;
    d[3] = im;
  }

  const AdamsWorldII& fA;
};

}  // namespace

std::shared_ptr<const IProjectionAnalyzer> AdamsWorldII::NewInversePartials() const {
  return std::make_shared<AdamsWorldIIPartials>(*this);
}

void AdamsWorldII::SetupInverse() const {
  SetInverse(NewNumericalInverse(*this, NewDTFactory(), NewInversePartials(), NewInverseStart()));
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

Vector2 LagrangeEquatorial::FImpl(const SphericalCycle& p) const {
  const double lambda = WrappedLongitude(p.lambda), phi = p.phi;
  if (std::fabs(phi) == vrm::piHalf) return Vector2(0 * fScale, std::copysign(2.0, phi) * fScale);
  // sin phi beside the sine and cosine of w lambda; the sine lane has Sin's bits.
  double s, c, sine, cosine;
  vrm::SinCosPair(phi, fW * lambda, &s, &c, &sine, &cosine);
  const double v = vrm::Exp(vrm::Ln((1 + s) / (1 - s)) * (fW * 0.5)) * fK;
  const double inverse = 1 / v;
  const double m = 1 / ((v + inverse) * 0.5 + cosine);
  return Vector2(sine * (2 * m) * fScale, (v - inverse) * m * fScale);
}

void LagrangeEquatorial::SetBoundariesImpl() { SetBounds(GetPseudocylindricPath(this)); }

namespace {

// The arctangent's odd series beyond t: (atan t - t) / t^3 through t^10, for |t| < 0.055.
constexpr double kLagrangeAtanSeries[6] = {-1.0 / 3, 1.0 / 5, -1.0 / 7, 1.0 / 9, -1.0 / 11, 1.0 / 13};
constexpr double kPiHalfLow = 6.123233995736766e-17, kPiLow = 1.2246467991473532e-16;

using vrm::ProductError;
using vrm::Split;
using vrm::SumError;

// a - q b exactly, for q = a / b rounded.
inline double QuotientRemainder(double a, double b, double q) {
  const double p = q * b;
  return (a - p) - ProductError(q, b, p);
}
inline double Low(__m128d a) { return _mm_cvtsd_f64(a); }
inline double High(__m128d a) { return _mm_cvtsd_f64(_mm_unpackhi_pd(a, a)); }

// ln 2 with 32 bits in its first part, so that k ln2Hi is exact.
constexpr double kLn2Hi = 6.93147180369123816490e-01, kLn2Lo = 1.90821492927058770002e-10;

// ln(xh + xl) on both lanes as hi + lo, xh positive and normal, |xl / xh| below 1e-8: xh =
// 2^k f with f in [1, 2), f = c (1 + r) with c the centre of f's 1/256 (its first 8 bits and a
// ninth), and ln(1 + r) = r + r^2 Q(r) through r^7.
inline void LagrangeLogLanes(__m128d xh, __m128d xl, __m128d* hi, __m128d* lo) {
  const __m128d rho = _mm_div_pd(xl, xh);
  const __m128i bits = _mm_castpd_si128(xh);
  const __m128i fraction = _mm_and_si128(bits, _mm_set1_epi64x(0xFFFFFFFFFFFFFll));
  const __m128d f = _mm_castsi128_pd(_mm_or_si128(fraction, _mm_set1_epi64x(0x3FF0000000000000ll)));
  const __m128d c = _mm_castsi128_pd(_mm_or_si128(_mm_and_si128(fraction, _mm_set1_epi64x(0xFF00000000000ll)),
                                                  _mm_set1_epi64x(0x3FF0080000000000ll)));
  // The exponent field as a double: 2^52 + e, less 2^52 + 1023.
  const __m128d k = _mm_sub_pd(_mm_castsi128_pd(_mm_or_si128(_mm_srli_epi64(bits, 52), _mm_set1_epi64x(0x4330000000000000ll))),
                               _mm_set1_pd(4503599627371519.0));
  const __m128i j = _mm_srli_epi64(fraction, 44);
  const int j0 = _mm_cvtsi128_si32(j), j1 = _mm_cvtsi128_si32(_mm_shuffle_epi32(j, 2));
  const __m128d d = _mm_sub_pd(f, c);  // exact
  const __m128d inverse = _mm_set_pd(kLagrangeLogInverse[j1], kLagrangeLogInverse[j0]);
  const __m128d r = _mm_mul_pd(d, inverse);
  // r's rounding: c has 9 bits, so r c splits exactly over r's halves.
  __m128d rh, rl;
  Split(r, &rh, &rl);
  const __m128d p = _mm_mul_pd(r, c);
  const __m128d pe = _mm_add_pd(_mm_sub_pd(_mm_mul_pd(rh, c), p), _mm_mul_pd(rl, c));
  const __m128d rLow = _mm_mul_pd(_mm_sub_pd(_mm_sub_pd(d, p), pe), inverse);
  const __m128d r2 = _mm_mul_pd(r, r);
  const __m128d q01 = _mm_add_pd(_mm_set1_pd(-0.5), _mm_mul_pd(r, _mm_set1_pd(1.0 / 3)));
  const __m128d q23 = _mm_add_pd(_mm_set1_pd(-0.25), _mm_mul_pd(r, _mm_set1_pd(0.2)));
  const __m128d q45 = _mm_add_pd(_mm_set1_pd(-1.0 / 6), _mm_mul_pd(r, _mm_set1_pd(1.0 / 7)));
  const __m128d Q = _mm_add_pd(q01, _mm_mul_pd(r2, _mm_add_pd(q23, _mm_mul_pd(r2, q45))));
  const __m128d kh = _mm_mul_pd(k, _mm_set1_pd(kLn2Hi));
  const __m128d tableHi = _mm_set_pd(kLagrangeLogHi[j1], kLagrangeLogHi[j0]);
  const __m128d s1 = _mm_add_pd(kh, tableHi), s2 = _mm_add_pd(s1, r);
  const __m128d small =
      _mm_add_pd(_mm_add_pd(_mm_mul_pd(k, _mm_set1_pd(kLn2Lo)), _mm_set_pd(kLagrangeLogLo[j1], kLagrangeLogLo[j0])),
                 _mm_add_pd(_mm_mul_pd(r2, Q), _mm_add_pd(_mm_mul_pd(rLow, _mm_sub_pd(_mm_set1_pd(1.0), r)),
                                                          _mm_mul_pd(rho, _mm_sub_pd(_mm_set1_pd(1.0), _mm_mul_pd(rho, _mm_set1_pd(0.5)))))));
  *hi = s2;
  *lo = _mm_add_pd(_mm_add_pd(SumError(kh, tableHi, s1), SumError(s1, r, s2)), small);
}

// e^-(t + tl) for t in [0, 18] as hi + lo: 2^(-n/64) from the table and the exponent, e^r
// of the rest r = n ln2/64 - t through r^6.
inline void LagrangeExpNegative(double t, double tl, double* hi, double* lo) {
  // n = the nearest integer to 64 t / ln 2, rounded by the addition of 1.5 2^52.
  const double shifted = t * (64 / 0.6931471805599453) + 6755399441055744.0, nd = shifted - 6755399441055744.0;
  int64_t bitsN;
  std::memcpy(&bitsN, &shifted, sizeof bitsN);
  const int n = int(bitsN & 0xFFFFF);
  const int k = (-n) >> 6, j = (-n) & 63;
  const double rh = nd * (kLn2Hi / 64) - t;  // exact
  const double rest = nd * (kLn2Lo / 64) - tl, r = rh + rest, rLow = SumError(rh, rest, r);
  const double r2 = r * r;
  const double P = (0.5 + r * (1.0 / 6)) + r2 * ((1.0 / 24 + r * (1.0 / 120)) + r2 * (1.0 / 720));
  const double c = r2 * P, rc = r + c, rcLow = SumError(r, c, rc) + rLow;
  double scale;
  const uint64_t scaleBits = uint64_t(1023 + k) << 52;
  std::memcpy(&scale, &scaleBits, sizeof scale);
  const double F = kLagrangeExpHi[j] * scale, FLow = kLagrangeExpLo[j] * scale;
  const double s = F * rc, h = F + s;
  *hi = h;
  *lo = (s - (h - F)) + (FLow + F * rcLow);
}

// atan(q + lo) on both lanes, q in [0, 1] and lo a rounding of it, as hi + restHi + restLo: the
// table's angle at the nearest k / 64 (none below 1/16, where the series alone takes q) and the
// series of the remaining angle's tangent t = (q - h + lo) / (1 + q h), q - h exact.
inline void LagrangeAtanLanes(__m128d q, __m128d lo, __m128d* hi, __m128d* restHi, __m128d* restLo) {
  const __m128i k64 = _mm_cvtpd_epi32(_mm_mul_pd(q, _mm_set1_pd(64.0)));
  // A NaN lane's index (INT_MIN) takes the series; its answer is NaN all the same.
  const __m128i k = _mm_and_si128(k64, _mm_and_si128(_mm_cmpgt_epi32(k64, _mm_set1_epi32(3)),
                                                     _mm_cmplt_epi32(k64, _mm_set1_epi32(65))));
  const int k0 = _mm_cvtsi128_si32(k), k1 = _mm_cvtsi128_si32(_mm_shuffle_epi32(k, 1));
  const __m128d h = _mm_mul_pd(_mm_cvtepi32_pd(k), _mm_set1_pd(1.0 / 64));
  const __m128d d = _mm_sub_pd(q, h);
  const __m128d n = _mm_add_pd(d, lo), nLow = SumError(d, lo, n);
  const __m128d den = _mm_add_pd(_mm_set1_pd(1.0), _mm_mul_pd(q, h));
  // t's rounding is below 2^-60 of the angle where the table takes part; below it t = n exactly.
  const __m128d t = _mm_div_pd(n, den), tLow = _mm_div_pd(nLow, den);
  const __m128d t2 = _mm_mul_pd(t, t), t4 = _mm_mul_pd(t2, t2);
  const auto pair = [&](int i) {
    return _mm_add_pd(_mm_set1_pd(kLagrangeAtanSeries[i]), _mm_mul_pd(t2, _mm_set1_pd(kLagrangeAtanSeries[i + 1])));
  };
  const __m128d s = _mm_add_pd(pair(0), _mm_mul_pd(t4, _mm_add_pd(pair(2), _mm_mul_pd(t4, pair(4)))));
  *hi = _mm_set_pd(kLagrangeAtanHi[k1], kLagrangeAtanHi[k0]);
  const __m128d small = _mm_add_pd(_mm_add_pd(_mm_set_pd(kLagrangeAtanLo[k1], kLagrangeAtanLo[k0]), tLow),
                                   _mm_mul_pd(_mm_mul_pd(t, t2), s));
  *restHi = _mm_add_pd(t, small);
  *restLo = _mm_sub_pd(small, _mm_sub_pd(*restHi, t));
}

// 1/(2 scale) in two parts (the first also as its two halves), 1/w and ln k in two parts.
struct LagrangeStartConstants {
  double c, cHead, cTail, cLow, inverseW, inverseWLow, lnK, lnKLow;
};

// The start in two-part arithmetic throughout, within an ulp of the exact inverse of the given
// target: u + i v = (x + i y) / (2 scale) in two parts; a = (ln n - ln m) / 2 with n, m = u^2 +
// (1 -+ v)^2; the latitude is pi/2 - 2 atan e^-|t|, t = (a - ln k) / w (below 1/64 the
// Gudermannian's series), and the longitude atan2(2u, 1 - u^2 - v^2) / w, both arctangents on
// one pass. False where it takes no answer: NaN or huge targets, beyond the map's bounding
// meridians, near the poles (within 3e-8, or where n or m falls below 1e-15).
inline bool LagrangeExactStartAt(double X, double Y, const LagrangeStartConstants& k, SphericalCycle* out) {
  const __m128d xy = _mm_set_pd(Y, X);
  const __m128d H = _mm_mul_pd(xy, _mm_set1_pd(k.c));
  const __m128d L = _mm_add_pd(ProductError(xy, _mm_set1_pd(k.cHead), _mm_set1_pd(k.cTail), H),
                               _mm_mul_pd(xy, _mm_set1_pd(k.cLow)));
  const double uh = Low(H), ul = Low(L), vh = High(H), vl = High(L);
  if (!(std::fabs(uh) + std::fabs(vh) <= 1e100)) return false;
  // (1 + v, 1 - v), their squares, plus u^2: (n, m).
  const __m128d vv = _mm_set_pd(-vh, vh), vvl = _mm_set_pd(-vl, vl);
  const __m128d wh = _mm_add_pd(_mm_set1_pd(1.0), vv), wl = _mm_add_pd(SumError(_mm_set1_pd(1.0), vv, wh), vvl);
  const __m128d w2 = _mm_mul_pd(wh, wh);
  const __m128d w2l = _mm_add_pd(ProductError(wh, wh, w2), _mm_mul_pd(wl, _mm_add_pd(_mm_add_pd(wh, wh), wl)));
  const double u2 = uh * uh, u2l = ProductError(uh, uh, u2) + ul * (2 * uh + ul);
  // Not renormalized: from m = 1e-15 on, |nml| / nm is below 1e-8.
  const __m128d nm = _mm_add_pd(w2, _mm_set1_pd(u2));
  const __m128d nml = _mm_add_pd(SumError(w2, _mm_set1_pd(u2), nm), _mm_add_pd(w2l, _mm_set1_pd(u2l)));
  if (_mm_movemask_pd(_mm_and_pd(_mm_cmpge_pd(nm, _mm_set1_pd(1e-15)), _mm_cmple_pd(nm, _mm_set1_pd(1e300)))) != 3)
    return false;
  // x = (1 + v)(1 - v) - u^2, y = 2u.
  const double w0 = Low(wh), w1 = High(wh);
  const double pw = w0 * w1, pwl = ProductError(w0, w1, pw) + (w0 * High(wl) + w1 * Low(wl));
  const double x0 = pw - u2, xl0 = SumError(pw, -u2, x0) + (pwl - u2l);
  const double xh = x0 + xl0, xl = SumError(x0, xl0, xh);
  const double yh = 2 * uh, yl = 2 * ul;
  __m128d lh, ll;
  LagrangeLogLanes(nm, nml, &lh, &ll);
  const double lnN = Low(lh), lnM = High(lh), ah = 0.5 * (lnN - lnM);
  const double al = 0.5 * (SumError(lnN, -lnM, lnN - lnM) + (Low(ll) - High(ll)));
  const double dh = ah - k.lnK, dl = SumError(ah, -k.lnK, dh) + (al - k.lnKLow);
  // t = th + tl, not renormalized (the logarithms' second parts hold their series).
  const double th = dh * k.inverseW, tl = ProductError(dh, k.inverseW, th) + (dl * k.inverseW + dh * k.inverseWLow);
  // Within 3e-8 of the poles, where sin phi rounds to +-1 and the forward has no image, none.
  const double T = std::fabs(th), TLow = th < 0 ? -tl : tl;
  if (!(T <= 18)) return false;
  double eh, el;
  LagrangeExpNegative(T, TLow, &eh, &el);
  // The longitude's folded quotient in two parts.
  const double ax = std::fabs(xh), ay = std::fabs(yh);
  const double axl = xh < 0 ? -xl : xl, ayl = yh < 0 ? -yl : yl;
  const bool wide = ax > ay;
  const double num = wide ? ay : ax, numLow = wide ? ayl : axl, den = wide ? ax : ay, denLow = wide ? axl : ayl;
  const double q = num / den, qp = q * den;
  const double qLow = (((num - qp) - ProductError(q, den, qp)) + (numLow - q * denLow)) / den;
  __m128d hi, restHi, restLo;
  LagrangeAtanLanes(_mm_set_pd(q, eh), _mm_set_pd(qLow, el), &hi, &restHi, &restLo);
  double phi;
  if (T < 1.0 / 64) {
    const double t = T + TLow, t2 = t * t;
    const double g = (-1.0 / 6 + t2 * (1.0 / 24)) + t2 * t2 * (-61.0 / 5040 + t2 * (277.0 / 72576));
    phi = t + (SumError(T, TLow, t) + t * t2 * g);
  } else {
    const double h2 = 2 * Low(hi), s = vrm::piHalf - h2, r2 = 2 * Low(restHi), s2 = s - r2;
    phi = s2 + ((SumError(vrm::piHalf, -h2, s) + SumError(s, -r2, s2)) + (kPiHalfLow - 2 * Low(restLo)));
  }
  // atan2 as c + sigma atan(q) with c 0, pi/2 or pi, in two parts.
  const double hiL = High(hi), restHiL = High(restHi), restLoL = High(restLo);
  double gh, gl;
  if (wide && !(xh < 0)) {
    gh = hiL + restHiL;
    gl = SumError(hiL, restHiL, gh) + restLoL;
  } else {
    const double sigma = wide == (xh < 0) ? -1.0 : 1.0;
    const double c = wide ? vrm::pi : vrm::piHalf, cLow = wide ? kPiLow : kPiHalfLow;
    const double s = c + sigma * hiL, s2 = s + sigma * restHiL;
    gh = s2;
    gl = (SumError(c, sigma * hiL, s) + SumError(s, sigma * restHiL, s2)) + (cLow + sigma * restLoL);
  }
  const double lp = gh * k.inverseW, lpl = ProductError(gh, k.inverseW, lp);
  const double lambda = std::copysign(lp + (lpl + (gl * k.inverseW + gh * k.inverseWLow)), yh);
  // The bounding meridians may come out a rounding beyond +-pi; NaN fails here.
  if (!(std::fabs(lambda) <= vrm::pi + 1e-14)) return false;
  *out = SphericalCycle(std::copysign(phi, th + tl), std::clamp(lambda, -vrm::pi, vrm::pi), 0, 0);
  return true;
}

// The same start in the C library's arctangents and sinh, for the inverter and where the forward
// checks it.
inline SphericalCycle LagrangeStartAt(double u, double v, double inverseW, double lnK) {
  const double u2 = u * u;
  const double lambda = std::atan2(2 * u, 1 - u2 - v * v) * inverseW;
  const double a = 0.5 * std::log((u2 + (1 + v) * (1 + v)) / (u2 + (1 - v) * (1 - v)));
  if (!(std::fabs(lambda) <= vrm::pi + 1e-14) || std::isnan(a)) return SphericalCycle();
  return SphericalCycle(std::atan(std::sinh((a - lnK) * inverseW)), std::clamp(lambda, -vrm::pi, vrm::pi), 0, 0);
}

class LagrangeStart : public InverseTransformation {
 public:
  LagrangeStart(double inverseScale, double inverseW, double lnK)
      : fInverseScale(inverseScale), fInverseW(inverseW), fLnK(lnK) {}
  SphericalCycle operator()(const Vector2& p) const override {
    return LagrangeStartAt(0.5 * p.x * fInverseScale, 0.5 * p.y * fInverseScale, fInverseW, fLnK);
  }

 private:
  double fInverseScale, fInverseW, fLnK;
};

}  // namespace

void LagrangeEquatorial::Initialize() {
  const ProjectionParameterArray& parameters = Parameters(*this, 2);
  const double phi1 = DegreesAt<LatitudeParameterValue>(parameters, 0);
  const double twoL = 2 * DegreesAt<LongitudeParameterValue>(parameters, 1);
  fScale = twoL / 180;
  fW = 180 / twoL;
  const double s1 = vrm::Sin(phi1 * kDegree);
  fK = vrm::Exp(vrm::Ln((1 - s1) / (1 + s1)) * (fW * 0.5));
  RequireUsable(std::isfinite(fScale) && std::isfinite(fW) && std::isfinite(fK) && fK > 0);
  fInverseScale = 1 / fScale;
  fInverseW = 1 / fW;
  fLnK = vrm::Ln(fK);
  // The second parts of 1/(2 scale) and 1/w from their remainders, of ln k from the two-part
  // logarithm.
  fHalfInverseScale = 0.5 * fInverseScale;
  Split(fHalfInverseScale, &fHalfInverseScaleHead, &fHalfInverseScaleTail);
  fHalfInverseScaleLow = QuotientRemainder(0.5, fScale, fHalfInverseScale) / fScale;
  fInverseWLow = QuotientRemainder(1, fW, fInverseW) / fW;
  __m128d lnK, lnKLow;
  LagrangeLogLanes(_mm_set1_pd(fK), _mm_setzero_pd(), &lnK, &lnKLow);
  fLnKLow = (_mm_cvtsd_f64(lnK) - fLnK) + _mm_cvtsd_f64(lnKLow);
  SetBoundariesImpl();
}

std::shared_ptr<const InverseTransformation> LagrangeEquatorial::NewInverseStart() const {
  return std::make_shared<LagrangeStart>(fInverseScale, fInverseW, fLnK);
}

SphericalCycle LagrangeEquatorial::FImpl(const Vector2& p) const {
  SphericalCycle s;
  const LagrangeStartConstants k{fHalfInverseScale, fHalfInverseScaleHead, fHalfInverseScaleTail, fHalfInverseScaleLow,
                                 fInverseW,         fInverseWLow,          fLnK,                  fLnKLow};
  if (LagrangeExactStartAt(p.x, p.y, k, &s) && InStandardGeographicRange(s)) return s;
  // Elsewhere the former start where its image meets the target to rounding, as the inverter takes it.
  s = LagrangeStartAt(0.5 * p.x * fInverseScale, 0.5 * p.y * fInverseScale, fInverseW, fLnK);
  if (InStandardGeographicRange(s) && ExactImage(FImpl(s), p)) return s;
  return Projection::FImpl(p);
}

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
  fFirstS = FirstKindOfOneComplement(fSinAlpha);
  fFirstC = FirstKindOfOneComplement(fCosAlpha);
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
  vrm::SinCosPair(phi, lambda, &sphi, &cphi, &slambda, &clambda);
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
  // u1's amplitude.
  const double sLess = e3 >= 0 ? e3 + root : 8 * C * S2 * lessC * G / (root - e3);
  const double e4 = 2 * G - E;
  const double gLess = e4 <= 0 ? e4 - root : 8 * cphi * S2 * moreL * G / (e4 + root);
  double u2, u1;
  FirstKindOfOneComplement::Pair(fFirstS, cosine / (2 * std::fabs(l) * S), fFirstC,
                                 RootOf(sLess * (W + 2 * C * G)) / (C * RootOf(gLess * (2 * G + W))), &u2, &u1);
  const double beta = u2 * fQ;
  double st, ct;
  if (l > 0) vrm::SinCos(beta, &ct, &st);
  else
    vrm::SinCos(beta, &st, &ct);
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
// Complex steps shared by GS50 to the unregistered constructions

namespace {

// 1/z as conj(z)/|z|^2; +-infinity by the sign of Re z, imaginary part 0, when z is 0.
Complex Reciprocal(const Complex& z) {
  const double n = AbsSq(z);
  if (n == 0) return Complex(std::copysign(HUGE_VAL, z.re), 0);
  return Complex(z.re / n, -z.im / n);
}

// a/b; a zero b gives infinite parts with the signs of a's parts, an imaginary part of 0 staying 0.
Complex Quotient(const Complex& a, const Complex& b) {
  const double n = AbsSq(b);
  if (n == 0) return Complex(std::copysign(HUGE_VAL, a.re), a.im == 0 ? 0.0 : std::copysign(HUGE_VAL, a.im));
  return Complex((a.re * b.re + a.im * b.im) / n, (a.im * b.re - a.re * b.im) / n);
}

SphericalCycle NoLocation() { return SphericalCycle(vrm::Nan, vrm::Nan, 0, 0); }
const Vector2 kNoPoint(vrm::Nan, vrm::Nan);

// Closed paths, each of its curves in order, as one outline.
PlanePathListPtr OutlinePaths(std::initializer_list<std::vector<BoundingPlaneCurves::CurvePtr>> paths) {
  auto list = std::make_shared<std::vector<std::shared_ptr<IPlanePath::IWritable>>>();
  for (const auto& curves : paths) {
    const std::shared_ptr<IPlanePath::IWritable> path = IPlanePath::NewWritable();
    for (const auto& c : curves) path->Add(c);
    path->EndPath();
    list->push_back(path);
  }
  return IPlanePath::ConvertToReadable(std::shared_ptr<const std::vector<std::shared_ptr<IPlanePath::IWritable>>>(list));
}

}  // namespace

// ===========================================================================
// GS50

GS50Oblique::GS50Oblique(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                         const ProjectionCenter& centerSetting,
                         std::shared_ptr<const ProjectionParameterArray> parameters, ProjectionTraitsSet traits)
    : Projection(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits) {
  SetFixed();
}

GS50Oblique::GS50Oblique(const GS50Oblique& source) : Projection(source) { SetFixed(); }

void GS50Oblique::SetFixed() {
  for (Complex& c : fCoefficients) c = Complex(vrm::Nan, vrm::Nan);
  fModuli = Const().datum->Eccentricity();
  fLambda0 = -120 * kDegree;
}

void GS50Oblique::Setup(const Complex (&table)[10], bool ellipsoidal) {
  const double chi0 = ellipsoidal ? double(ToConformalLatitude(vrm::Radians(45 * kDegree), fModuli)) : 45 * kDegree;
  vrm::SinCos(chi0, &fSinChi0, &fCosChi0);
  std::copy(std::begin(table), std::end(table), fCoefficients);
  SetBoundariesImpl();
}

namespace {
// A parallel traced eastward across the antimeridian ends some units in the last place beside
// the meridian it was aimed at: the window's longitude edges allow that much.
constexpr double kWindowSlack = 1e-12;
}  // namespace

bool GS50Oblique::InDomainImpl(const SphericalCycle& p) const {
  return InStandardGeographicRange(p) && p.phi >= 17 * kDegree && p.phi <= 76 * kDegree &&
         (p.lambda >= 179 * kDegree - kWindowSlack || p.lambda <= -64 * kDegree + kWindowSlack);
}

Vector2 GS50Oblique::FImplBase(const SphericalCycle& p) const {
  if (!InDomainImpl(p)) return kNoPoint;
  const double chi = fModuli.k == 0 ? p.phi : double(ToConformalLatitude(vrm::Radians(p.phi), fModuli));
  double schi, cchi, sd, cd;
  vrm::SinCosPair(chi, p.lambda - fLambda0, &schi, &cchi, &sd, &cd);
  const double k = 2 / (1 + fSinChi0 * schi + fCosChi0 * cchi * cd);
  const double x = k * cchi * sd, y = k * (fCosChi0 * schi - fSinChi0 * cchi * cd);
  // The powers of z = x + i y one by one, each times its coefficient, summed upward.
  double re = x, im = y, sumX = 0, sumY = 0;
  for (const Complex& a : fCoefficients) {
    sumX += a.re * re - a.im * im;
    sumY += a.re * im + a.im * re;
    const double next = re * x - im * y;
    im = re * y + im * x;
    re = next;
  }
  return Vector2(sumX, sumY);
}

PlanePathListPtr GS50Oblique::BoundingPath() const {
  using namespace BoundingPlaneCurves;
  const double west = 179 * kDegree, east = -64 * kDegree, south = 17 * kDegree, north = 76 * kDegree;
  return OutlinePath({NewMeridian(this, west, south, north), NewParallel(this, north, west, east, East),
                      NewMeridian(this, east, north, south), NewParallel(this, south, east, west, West)});
}

void GS50Oblique::SetBoundariesImpl() { SetBounds(BoundingPath()); }

GS50Descriptor::GS50Descriptor() : FamilyDescriptor("GS50", "GS50") {
  const ProjectionCenter centre(vrm::DegreesLatitude(45), vrm::DegreesLongitude(-120), vrm::Degrees(0));
  const auto custom = [](const char* name) { return CustomAspectDatum(std::make_shared<Datum>(UTF8String(name))); };
  const auto names = [] { return AltNames("GS50"); };
  const auto kind = Aspect::ProjectionAspects::Custom;
  AddSphericalAspect<GS50ObliqueSpherical>(kind, NoParameters(), names(), names(), centre);
  AddFamilyAspect<GS50ObliqueClarke1866>(kind, custom("Clarke 1866"), NoParameters(), names(), names(), centre);
  AddFamilyAspect<GS50ObliqueGRS80>(kind, custom("GRS 1980"), NoParameters(), names(), names(), centre);
  AddFamilyAspect<GS50ObliqueGRS80>(kind, custom("WGS 84"), NoParameters(), names(), names(), centre);
}

// ===========================================================================
// August epicycloidal and the masque

void AugustEquatorial::Initialize() {
  fRootShift = Complex(0, 0.8660254037844386);
  SetBoundariesImpl();
}

Vector2 AugustEquatorial::FImpl(const SphericalCycle& p) const {
  double sh, ch, s, c;
  vrm::SinCosPair(p.phi / 2, p.lambda / 2, &sh, &ch, &s, &c);
  const double tau = Clamp(vrm::TanOf(p.phi / 2, sh, ch), -1, 1);
  const double q = std::sqrt(1 - tau * tau);
  const double d = 1 / (1 + q * c);
  const double x1 = d * q * s, y1 = d * tau;
  constexpr double kFourThirds = 1.3333333333333333;
  return Vector2(kFourThirds * x1 * (3 + x1 * x1 - 3 * y1 * y1), kFourThirds * y1 * (3 + 3 * x1 * x1 - y1 * y1));
}

// Cardano's formula for (4/3) w^3 + 4w = x + i y with z = -(3/4)(x + i y): w = r/2 - 2/r
// for r the cube root of 4 (sqrt(z^2 + 4) - z); the other two roots come from r e^(+-2 pi i/3).
SphericalCycle AugustEquatorial::FImpl(const Vector2& p) const {
  const Complex z = Complex(p.x, p.y) * -0.75;
  const Complex s = Exp(Ln(z * z + 4) * 0.5);
  const Complex r = Exp(Ln((s - z) * 4) * (1.0 / 3));
  const Complex reciprocal = Reciprocal(r);
  // The root in the unit disc, whose edge, the bounding meridians, rounding may leave just beyond 1.
  constexpr double kDisc = 1 + kEdgeSlack;
  Complex w = r * 0.5 - reciprocal * 2;
  if (!(AbsSq(w) <= kDisc)) {
    const Complex a = reciprocal - r * 0.25, b = fRootShift * (r * 0.5 + reciprocal * 2);
    w = a + b;
    if (!(AbsSq(w) <= kDisc)) w = a - b;
    if (!(AbsSq(w) <= kDisc)) return NoLocation();
  }
  const double u = w.re, v = w.im;
  return SphericalCycle(2 * vrm::Atan2(2 * v, 1 + u * u + v * v), 2 * vrm::Atan2(2 * u, 1 - u * u - v * v), 0, 0);
}

void AugustEquatorial::SetBoundariesImpl() { SetBounds(GetPseudocylindricPath(this)); }

std::shared_ptr<const IProjectionAnalyzer> AugustEquatorial::MakeAnalyzerImpl() const {
  return std::make_shared<AugustAnalyzer>(*this, Const().datum->ESquared());
}

AugustAnalyzer::AugustPartials::AugustPartials(const AugustAnalyzer& analyzer, const Spherical& p)
    : k(analyzer.fRoot2) {
  vrm::SinCos(p.lambda / 2, &s, &c);
  c2 = c * c;
  c3 = c2 * c;
  S = vrm::SinInline(p.phi);
  C = analyzer.CosinePhi(p);
  C2 = C * C;
  t = std::sqrt(C / (1 + C));
}

// x_phi's numerator t c C^2 + k C^2 - k C - t c is (C - 1)(t c (1 + C) + k C), and y_lambda's
// k t C + c C - k t - c is (C - 1)(k t + c); with C - 1 = -S^2/(1 + C) the factor S cancels: no
// 0/0 on the equator and no cancellation next to it.
double AugustAnalyzer::AugustPartials::XPhi() const {
  const double D1 =
      C2 * (4 * t * c2 * c2 + 8 * k * c3 + 12 * t * c2 + 4 * k * c + t) + C * (12 * t * c2 + 4 * k * c + 2 * t) + t;
  return -16 * s * S * (t * c * (1 + C) + k * C) / ((1 + C) * D1);
}

namespace {
double AugustD2(const AugustAnalyzer::AugustPartials& a) {
  const double k = a.k, t = a.t, c = a.c, c2 = a.c2, c3 = a.c3, C = a.C, C2 = a.C2;
  return 1 + 4 * k * t * c + 2 * C + 8 * k * t * C * c3 + 8 * k * t * C * c + 12 * C * c2 + 8 * k * t * C2 * c3 +
         4 * C2 * c2 * c2 + 4 * k * t * C2 * c + 12 * C2 * c2 + C2;
}
}  // namespace

double AugustAnalyzer::AugustPartials::XLambda() const {
  return 8 * C * (2 * c2 + 2 * k * t * c + 2 * k * t * c * C + 3 * C - 1) / AugustD2(*this);
}

double AugustAnalyzer::AugustPartials::YPhi() const {
  return 8 * (2 * t * c2 + 3 * t * C + 2 * k * c * C - t) /
         (t + 2 * t * C + 4 * k * c * C + 12 * t * c2 * C + t * C2 + 4 * k * c * C2 + 12 * t * c2 * C2 +
          8 * k * c3 * C2 + 4 * t * c2 * c2 * C2);
}

double AugustAnalyzer::AugustPartials::YLambda() const {
  return 16 * s * C * S * (k * t + c) / AugustD2(*this);
}

namespace {
// x_phi, x_lambda, y_phi, y_lambda of one point's record.
template <class Record>
void WritePartials(const Record& r, double partials[4]) {
  partials[0] = r.XPhi();
  partials[1] = r.XLambda();
  partials[2] = r.YPhi();
  partials[3] = r.YLambda();
}
}  // namespace

void AugustAnalyzer::FirstPartials(const Spherical& p, double partials[4]) const {
  WritePartials(AugustPartials(*this, p), partials);
}

double AugustAnalyzer::HSquareImpl(const Spherical& p) const {
  const AugustPartials a(*this, p);
  const double k = a.k, t = a.t, c = a.c, c2 = a.c2, c3 = a.c3, C = a.C, C2 = a.C2;
  const double c4 = c2 * c2, c5 = c4 * c, c6 = c4 * c2, c7 = c6 * c, c8 = c4 * c4, C3 = C2 * C, C4 = C2 * C2;
  const double N = t * (1 + 2 * C + C2 + 12 * C * c2 + 12 * C2 * c2 + 4 * C2 * c4) + 4 * k * (C * c + C2 * c + 2 * C2 * c3);
  const double P1 = 1 + 4 * C + 6 * C2 + 4 * C3 + C4 + 56 * C * c2 + 168 * C2 * c2 + 168 * C3 * c2 + 56 * C4 * c2 +
                    280 * C2 * c4 + 560 * C3 * c4 + 280 * C4 * c4 + 224 * C3 * c6 + 224 * C4 * c6 + 16 * C4 * c8;
  const double P2 = C * c + 3 * C2 * c + 3 * C3 * c + C4 * c + 14 * C2 * c3 + 28 * C3 * c3 + 14 * C4 * c3 +
                    28 * C3 * c5 + 28 * C4 * c5 + 8 * C4 * c7;
  return 64 * N / (t * P1 + 8 * k * P2);
}

// With z the point of the unit disc, A = 4 q^2 d^2 |1 + z^2|^2 / C^2 = 8 d^2 |1 + z^2|^2 / (C (1 + C)),
// dz/dlambda = (q d^2/2)((q + c) + i tau s) and dz/dphi = i (dz/dlambda)/C (the map is conformal).
vrm::Radians AugustAnalyzer::ArealIsocolAzimuthImpl(const Spherical& p, double& north, double& east) const {
  double S, C, s, c;
  vrm::SinCosPair(p.phi, p.lambda / 2, &S, &C, &s, &c);
  const double tau = vrm::Tan(p.phi / 2), q = std::sqrt((1 - tau) * (1 + tau)), d = 1 / (1 + q * c);
  const Complex z(d * q * s, d * tau), zLambda = Complex(q + c, tau * s) * (q * d * d / 2);
  const Complex G = Quotient(z * zLambda * 2, 1 + z * z);
  // dq/dphi = -tau (1 + tau^2) / (2 q).
  const double qPhi = -tau * (1 + tau * tau) / (2 * q);
  const double lnPhi = S / C + S / (1 + C) - 2 * c * d * qPhi - 2 * G.im / C;
  const double lnLambda = q * s * d + 2 * G.re;
  const double A = HSquare(p);
  north = A * lnPhi;
  east = A * lnLambda;
  return -vrm::Atan2(north, east / C);
}

AugustDescriptor::AugustDescriptor() : FamilyDescriptor("August epicycloidal", "August epicycloidal") {
  AddSphericalAspect<AugustEquatorial>(Aspect::ProjectionAspects::Equatorial, NoParameters(),
                                       AltNames("August epicycloidal", "August"),
                                       AltNames("August epicycloidal", "August"), OriginCentre(), kClosedForms);
}

void MasqueEquatorial::Initialize() {
  fRotation = std::make_shared<CoordinateRotation>(
      ProjectionCenter(vrm::Latitude(vrm::piHalf), vrm::Longitude(0), vrm::Radians(0)), OriginCentre());
  fBaseProjection.reset();
  fBaseProjection = GetBaseProjection(Const().datum);
  SetBoundariesImpl();
}

std::shared_ptr<IProjection> MasqueEquatorial::GetBaseProjection(const std::shared_ptr<const Datum>& datum) const {
  const ProjectionCenter centre = OriginCentre();
  const ProjectionFactoryPtr factory = GetProjectionByName(UTF8String("August epicycloidal"))->Aspects()->Nth(0);
  return factory->New(datum, centre, centre, NoParameters());
}

// The Mercator plane point (lambda, a) read as a north-polar stereographic point of a unit
// sphere whose meridian 0 points to -a, turned and drawn by August's map.
Vector2 MasqueEquatorial::FImpl(const SphericalCycle& p) const {
  const double a = vrm::Ln(vrm::Tan(p.phi / 2 + vrm::piFourth));
  const double rho = std::sqrt(p.lambda * p.lambda + a * a);
  const SphericalCycle q(vrm::piHalf - 2 * vrm::Atan(rho / 2), vrm::Atan2(p.lambda, -a), 0, 0);
  return (*fBaseProjection)((*fRotation)(q));
}

// The turn carries the unturned point (x, y, z) to (x, z, -y), so the auxiliary sphere's
// stereographic point (lambda, a) = 2 (x, y) / (1 + z) is 2 (w_x, -w_z) / (1 + w_y) of the turned
// point w; 1 + w_y = 1 - cos phi cos lambda is taken in half angles, which keeps it exact beside the
// origin, where both poles' neighbours lie.
SphericalCycle MasqueEquatorial::InverseStart(const Vector2& p) const {
  const SphericalCycle q = (*fBaseProjection)(p);
  if (std::isnan(q.phi) || std::isnan(q.lambda)) return SphericalCycle();
  double sp, cp, sl, cl, s, c, S, C;
  vrm::SinCos(q.phi / 2, &sp, &cp);
  vrm::SinCos(q.lambda / 2, &sl, &cl);
  vrm::SinCos(q.phi, &S, &C);
  vrm::SinCos(q.lambda, &s, &c);
  const double d = 2 * (sp * sp * cl * cl + sl * sl * cp * cp);
  if (!(d > 0)) return SphericalCycle();
  const double lambda = 2 * C * s / d, a = -2 * S / d;
  // Rounding beside the poles leaves some 1e-14 of lambda beyond an edge meridian.
  if (!(std::fabs(lambda) <= vrm::pi + 1e-9)) return SphericalCycle();
  return SphericalCycle(vrm::Atan(std::sinh(a)), std::clamp(lambda, -vrm::pi, vrm::pi), 0, 0);
}

void MasqueEquatorial::SetBoundariesImpl() {
  using namespace BoundingPlaneCurves;
  const double e = 0x1p-43, L = 1.3018362409257593, pi = vrm::pi, n = vrm::piHalf - e, s = -vrm::piHalf + e;
  SetBounds(OutlinePaths({{NewMeridian(this, -pi + e, s, n), NewParallel(this, n, -pi + e, pi - e, East),
                           NewMeridian(this, pi - e, n, s), NewParallel(this, s, pi - e, -pi + e, West)},
                          {NewMeridian(this, e, -L, L), NewParallel(this, L, e, -e, West), NewMeridian(this, -e, L, -L),
                           NewParallel(this, -L, -e, e, East)}}));
}

MasqueDescriptor::MasqueDescriptor() : FamilyDescriptor("masque", "masque") {
  AddSphericalAspect<MasqueEquatorial>(Aspect::ProjectionAspects::Equatorial, NoParameters(), AltNames("masque"),
                                       AltNames("masque"),
                                       ProjectionCenter(vrm::DegreesLatitude(0), vrm::DegreesLongitude(0), vrm::Degrees(0)),
                                       kConformal, 1);
}

// ===========================================================================
// Eisenlohr

void EisenlohrEquatorial::Initialize() {
  fRootTwo = 1.4142135623730951;
  fScaleFactor = kEisenlohrK;
  fInverseScaleFactor = 1 / kEisenlohrK;
  SetBoundariesImpl();
}

[[gnu::flatten]] Vector2 EisenlohrEquatorial::FImpl(const SphericalCycle& p) const {
  // cos phi first and inline: its root heads the longest chain. At the poles it may be -0,
  // which the sums below take as 0.
  double sinPhi, C;
  vrm::SinCosInline<false>(p.phi, &sinPhi, &C);
  double s1, c1, s2, c2;
  vrm::SinCosPair(p.lambda / 2, p.phi / 2, &s1, &c1, &s2, &c2);
  const double e = std::sqrt(0.5 * C);
  // sqrt(2 C) = 2 e exactly: 0.5 C is exact (C is 0 or above 1e-17), and a root of four times
  // a value is twice its root. The two quotients, then the two roots, side by side.
  double q[2], roots[2];
  _mm_storeu_pd(q, _mm_div_pd(_mm_set_pd((c1 + s1) * e + c2, s2), _mm_set_pd(c2 + (c1 - s1) * e, 2 * e * c1 + c2)));
  const double T = q[0];
  _mm_storeu_pd(roots, _mm_sqrt_pd(_mm_set_pd(2 / (1 + T * T), q[1])));
  const double V = roots[0], W = roots[1];
  const double K = fScaleFactor;
  // |T| <= 1 but where rounding at the poles passes 1: there the call, which folds.
  const double atanT =
      std::fabs(T) <= 1 ? _mm_cvtsd_f64(vrm::AtanLanesInline<false>(_mm_set_sd(T))) : vrm::Atan(T).Value();
  return Vector2(K * (W * (V - 1 / V) - 2 * vrm::Ln(V)), K * (W * T * (V + 1 / V) - 2 * atanT));
}

SphericalCycle EisenlohrEquatorial::FImpl(const Vector2& p) const {
  if (std::isnan(p.x) || std::isnan(p.y)) return NoLocation();
  if (p.x == 0 && p.y == 0) return SphericalCycle(0, 0, 0, 0);
  // -i (x + i y) / (2K).
  const Complex w = Complex(p.y, -p.x) * (fInverseScaleFactor / 2);
  Complex z(0, 0), S, Co;
  bool settled = false;
  for (int step = 0; step < kNewtonSteps && !settled; ++step) {
    SinCos(z, &S, &Co);
    const Complex delta = Quotient(S * fRootTwo - z - w, Co * fRootTwo - 1);
    if (IsNan(delta)) return NoLocation();
    z -= delta;
    settled = !(AbsSq(delta) > 1e-26);
  }
  // Within the bounding meridians, |z.im| <= asinh(sqrt(cos 2 z.re)), tested as sinh^2 z.im <= cos 2 z.re,
  // which keeps its digits toward the poles, with rounding's slack.
  if (!settled || !(std::fabs(z.re) <= vrm::piFourth + kEdgeSlack)) return NoLocation();
  const double sinhY = std::sinh(z.im);
  if (!(vrm::Cos(2 * z.re) - sinhY * sinhY >= -kEdgeSlack)) return NoLocation();
  // S and Co of the iterate before the last correction.
  const Complex one = S * fRootTwo + 1;
  const Complex R = Quotient(1 - S * Co * 2, one * one);
  // The map is odd in the longitude: a bounding meridian's longitude takes x's side.
  return SphericalCycle(2 * (vrm::piFourth - vrm::Atan(Abs(R))), std::copysign(vrm::Atan2(R.im, R.re), p.x), 0, 0);
}

void EisenlohrEquatorial::SetBoundariesImpl() {
  SetBounds(OutlinePath({std::make_shared<EisenlohrBoundary>(true), std::make_shared<EisenlohrBoundary>(false)}));
}

std::shared_ptr<const IProjectionAnalyzer> EisenlohrEquatorial::MakeAnalyzerImpl() const {
  return std::make_shared<EisenlohrAnalyzer>(*this, Const().datum->ESquared());
}

Vector2 EisenlohrBoundary::FImpl(UnitParameter t) const {
  const double theta = fWestern ? vrm::pi * t - vrm::piHalf : vrm::piHalf - vrm::pi * t;
  double s, c;
  vrm::SinCos(theta, &s, &c);
  const double b = 2 * std::sqrt(c * c + c), L = vrm::Ln(2 * c + 1 + b);
  return Vector2(fK * (fWestern ? L - b : b - L), fK * (2 * s - theta));
}

EisenlohrAnalyzer::EisenlohrPartials::EisenlohrPartials(const EisenlohrAnalyzer& analyzer, const Spherical& p)
    : cosPhi(analyzer.CosinePhi(p)),
      sigma(std::copysign(1.0, p.phi)),
      rho(vrm::Tan((vrm::piHalf - std::fabs(p.phi)) / 2)),
      sinLambda(vrm::Nan),
      cosLambda(vrm::Nan) {
  if (!InStandardGeographicRange(p)) return;
  vrm::SinCos(p.lambda, &sinLambda, &cosLambda);
  zeta = Complex(rho * cosLambda, rho * sinLambda);
  if (IsNan(zeta)) return;
  m = 1 + zeta + Sqrt(zeta) * analyzer.fRootTwo;
  D = Complex(cosLambda, sinLambda) * (-(analyzer.fDoubleScaleFactor / 2) * (1 + rho * rho)) * Reciprocal(m * m);
}

void EisenlohrAnalyzer::FirstPartials(const Spherical& p, double partials[4]) const {
  WritePartials(EisenlohrPartials(*this, p), partials);
}

double EisenlohrAnalyzer::HSquareImpl(const Spherical& p) const {
  if (std::fabs(p.phi) == vrm::piHalf || std::fabs(p.lambda) == vrm::pi)
    return 0.25 * fDoubleScaleFactor * fDoubleScaleFactor;
  return EisenlohrPartials(*this, p).HSquare();
}

// A = K^2 (1 + rho^2)^2 / |m|^4 with m = 1 + zeta + sqrt 2 sqrt zeta, zeta = rho e^(i lambda):
// zeta dm/dzeta = zeta + sqrt(zeta)/sqrt 2, d zeta/d lambda = i zeta, rho d zeta/d rho = zeta and
// d rho/d phi = -sigma (1 + rho^2)/2.
vrm::Radians EisenlohrAnalyzer::ArealIsocolAzimuthImpl(const Spherical& p, double& north, double& east) const {
  const EisenlohrPartials e(*this, p);
  if (IsNan(e.D)) {
    north = east = vrm::Nan;
    return vrm::Nan;
  }
  const Complex mz = Quotient(e.zeta + Sqrt(e.zeta) * (1 / fRootTwo), e.m);
  const double rho2 = e.rho * e.rho, A = e.HSquare();
  const double lnLambda = 4 * mz.im;
  const double lnRho = 4 * rho2 / (1 + rho2) - 4 * mz.re;  // rho d(ln A)/d rho
  const double lnPhi = lnRho * (-e.sigma * (1 + rho2) / (2 * e.rho));
  north = A * lnPhi;
  east = -A * lnLambda;
  double azimuth = vrm::Atan2(north, east / e.cosPhi);
  if (azimuth < 0) azimuth += vrm::pi;
  if (azimuth >= vrm::pi) azimuth -= vrm::pi;
  return azimuth;
}

namespace {
constexpr double kWalkStep = 0.003;
}  // namespace

double conformals::IsocolDeviation::operator()(double azimuth) const {
  return fAnalyzer.Area(fGeodesics.CoordinateAt(EllipsoidalUnits(fStep), vrm::Radians(azimuth))) - fTarget;
}

double conformals::WalkedCurvatureRadius(const Spherical& p0, double theta,
                                         const std::function<Spherical(const Spherical&, double)>& step) {
  double tau[6];
  Vector3 r[6];
  tau[0] = 0;
  r[0] = Vector3(p0);
  int kept = 1;
  Spherical origin = p0;
  for (int k = 1; k <= 5; ++k) {
    const bool forward = k <= 2;
    if (k == 3) origin = p0;
    const Spherical next = step(origin, forward ? theta : theta + vrm::pi);
    if (!InStandardGeographicRange(next)) continue;
    tau[kept] = forward ? kWalkStep * k : -kWalkStep * (k - 2);
    r[kept] = Vector3(next);
    ++kept;
    origin = next;
  }
  if (kept < 2) return vrm::Nan;
  double coordinates[3][6], first[3], second[3];
  for (int i = 0; i < kept; ++i) {
    coordinates[0][i] = r[i].x;
    coordinates[1][i] = r[i].y;
    coordinates[2][i] = r[i].z;
  }
  for (int j = 0; j < 3; ++j) {
    first[j] = NewtonPolynomialDerivative<double>(kept - 1, tau, coordinates[j], true);
    second[j] = NewtonPolynomialDerivative<double>(kept - 1, tau, coordinates[j], false);
  }
  const Vector3 d1(first[0], first[1], first[2]), d2(second[0], second[1], second[2]);
  const double l2 = d1.LengthSquared();
  return std::sqrt(l2 * l2 * l2 / d1.Cross(d2).LengthSquared());
}

double EisenlohrAnalyzer::IsocolCurvatureImpl(const Spherical& p) const {
  if (!InStandardGeographicRange(p)) return vrm::Nan;
  const double target = HSquareImpl(p);
  double north, east;
  const double theta = ArealIsocolAzimuthImpl(p, north, east);
  return WalkedCurvatureRadius(p, theta, [&](const Spherical& origin, double aim) {
    const std::shared_ptr<IGeodesicsFromOrigin> g = NewGeodesicsFromOrigin(origin, Moduli(0, 1));
    const IsocolDeviation f(*g, *this, target, kWalkStep);
    double alpha = Root(aim - 0.1, aim, aim + 0.1, 1e-14, f, vrm::Nan, vrm::Nan);
    if (std::isnan(alpha) || alpha == aim - 0.1 || alpha == aim + 0.1)
      alpha = Root(aim - 1, aim, aim + 1, 1e-14, f, vrm::Nan, vrm::Nan);
    // A root counts only with a small residual (Root answers the least |f| when it finds none).
    if (!(std::fabs(f(alpha)) <= 1e-10 * std::max(1.0, target))) return Spherical(vrm::Nan, vrm::Nan, 0);
    return g->CoordinateAt(EllipsoidalUnits(kWalkStep), vrm::Radians(alpha));
  });
}

EisenlohrDescriptor::EisenlohrDescriptor() : FamilyDescriptor("Eisenlohr", "Eisenlohr") {
  AddSphericalAspect<EisenlohrEquatorial>(Aspect::ProjectionAspects::Equatorial, NoParameters(),
                                          AltNames("Eisenlohr"), AltNames("Eisenlohr"), OriginCentre(),
                                          kClosedForms);
}

// ===========================================================================
// The unregistered constructions

void QuickieOblique::Initialize() {
  const ProjectionCenter& centre = Const().aspectCenter;
  double s, c, sl, cl;
  vrm::SinCos(centre.Phi(), &s, &c);
  vrm::SinCos(centre.Lambda(), &sl, &cl);
  const double rho0 = (1 - s) / c;
  fZ0 = Complex(rho0 * cl, rho0 * sl);
  const Complex onePlus = 1 + fZ0 * fZ0;
  fA1 = Reciprocal(onePlus) * 2;
  fA2 = -fA1 * fZ0 * Reciprocal(onePlus);
  SetBoundariesImpl();
}

bool QuickieOblique::InDomainImpl(const SphericalCycle& p) const {
  return InStandardGeographicRange(p) && double(fCap->Distance(p)) <= 1 + 1e-9;
}

Vector2 QuickieOblique::FImpl(const SphericalCycle& p) const {
  if (!(double(fCap->Distance(p)) <= 1 + 1e-9)) return kNoPoint;
  double s, c, sl, cl;
  vrm::SinCosPair(p.phi, p.lambda, &s, &c, &sl, &cl);
  const double rho = (1 - s) / c;
  const Complex delta(rho * cl - fZ0.re, rho * sl - fZ0.im);
  const Complex W = fZ0 + fA1 * delta + fA2 * (delta * delta);
  return Vector2(W.im, -W.re);
}

void QuickieOblique::SetBoundariesImpl() {
  const ProjectionCenter& centre = Const().aspectCenter;
  fCap = NewGeodesicsFromOrigin(Spherical(centre.Phi(), centre.Lambda(), 0), Moduli(0, 1));
  SetBounds(OutlinePath({std::make_shared<QSmallCircle>(fCap, 1.0, this)}));
}

Vector2 QSmallCircle::FImpl(UnitParameter t) const {
  return (*fF)(SphericalCycle(fGeodesics->CoordinateAt(EllipsoidalUnits(fRadius), vrm::Radians(vrm::twoPi * t)), 0));
}

DoubleHemisphericStereographic::DoubleHemisphericStereographic(std::shared_ptr<const Datum> datum)
    : Projection(std::move(datum), OriginCentre(), OriginCentre(), NoParameters(), ProjectionTraitsSet::FromBits(4)) {}

Vector2 DoubleHemisphericStereographic::FImpl(const SphericalCycle& p) const {
  const bool western = WrappedLongitude(p.lambda) < 0;
  const double mu = western ? p.lambda + vrm::piHalf : p.lambda - vrm::piHalf;
  double sphi, cphi, smu, cmu;
  vrm::SinCosPair(p.phi, mu, &sphi, &cphi, &smu, &cmu);
  const double k = 2 / (cphi * cmu + 1);
  return Vector2(k * cphi * smu + (western ? -2 : 2), k * sphi);
}

// The longitude from the hemisphere's centre is atan2(4X, 4 - X^2 - y^2), the angle whose sine is
// (X/y) tan phi (4X/(X^2 + 4) on the equator), without the arcsine's loss next to the rim. A
// point outside both discs (beyond rounding) is on no hemisphere.
SphericalCycle DoubleHemisphericStereographic::FImpl(const Vector2& p) const {
  const bool western = p.x < 0;
  const double X = western ? p.x + 2 : p.x - 2, y = p.y, X2 = X * X, y2 = y * y, r2 = X2 + y2;
  if (!(r2 <= 4 * (1 + 0x1p-40))) return NoLocation();
  const double phi = vrm::Atan2(4 * y, std::sqrt(r2 * r2 + 8 * (X2 - y2) + 16));
  const double mu = vrm::Atan2(4 * X, NotNegative(4 - r2));
  return SphericalCycle(phi, western ? mu - vrm::piHalf : mu + vrm::piHalf, 0, 0);
}

void conformals::Homotopy::Initialize() {
  const double w = RealAt(Parameters(*this, 1), 0);
  fS = std::sqrt(w);
  if (fS < 1e-8) fS = 0;
  fInverseS = 1 / fS;
  fStereographic.reset();
  fEisenlohr.reset();
  fStereographic = std::make_shared<DoubleHemisphericStereographic>(Const().datum);
  const ProjectionFactoryPtr factory = GetNamedProjection(UTF8String("Eisenlohr"))->descriptor->Aspects()->Nth(0);
  fEisenlohr = factory->New(Const().datum, OriginCentre(), OriginCentre(), NoParameters());
  SetBoundariesImpl();
}

Vector2 conformals::Homotopy::Blend(const SphericalCycle& p, const IProjection& from, const IProjection& to) const {
  if (!InStandardGeographicRange(p)) return kNoPoint;
  if (fS == 0) return from(p);
  if (fS == 1) return to(p);
  const Vector2 a = from(p);
  const Vector2 b = to(from(Vector2(fS * a.x, fS * a.y)));
  return Vector2(fInverseS * b.x, fInverseS * b.y);
}

void conformals::Homotopy::SetOutline(bool plainEisenlohr) {
  using namespace BoundingPlaneCurves;
  if (plainEisenlohr) {
    SetBounds(GetCylindricPath(this));
    return;
  }
  const double pi = vrm::pi, n = vrm::piHalf, s = -vrm::piHalf;
  SetBounds(OutlinePaths({{NewMeridian(this, -pi, s, n), NewMeridian(this, -1e-9, n, s)},
                          {NewMeridian(this, 1e-9, s, n), NewMeridian(this, pi, n, s)}}));
}

Vector2 StereographicEisenlohr::FImpl(const SphericalCycle& p) const { return Blend(p, *fStereographic, *fEisenlohr); }

Vector2 EisenlohrStereographic::FImpl(const SphericalCycle& p) const { return Blend(p, *fEisenlohr, *fStereographic); }

void OptimalHomotopy::Initialize() {
  const ProjectionParameterArray& parameters = Parameters(*this, 2);
  const uint16_t mode = dynamic_cast<const EnumerationParameterValue&>(*parameters[0]).Get();
  fC = RealAt(parameters, 1);
  fW = fC;
  fMode1 = mode == 1;
  fMode0 = mode == 0;
  if (mode == 2) fW = fC <= 0.5 ? 2 * fC : 2 * (fC - 0.5);
  UnitInterval checked(fW);
  auto weight = std::make_shared<ProjectionParameterArray>();
  weight->push_back(std::make_shared<RealParameterValue>(UTF8String("Weight of stereographic"), double(checked),
                                                         std::make_shared<ParametricFilter>()),
                    true, true);
  const ProjectionConst& c = Const();
  fEisenlohrStereographic.reset();
  fStereographicEisenlohr.reset();
  fEisenlohrStereographic =
      std::make_shared<EisenlohrStereographic>(c.datum, c.aspectCenter, c.centerSetting, weight, c.traits);
  fStereographicEisenlohr =
      std::make_shared<StereographicEisenlohr>(c.datum, c.aspectCenter, c.centerSetting, weight, c.traits);
  SetBoundariesImpl();
}

Vector2 OptimalHomotopy::FImpl(const SphericalCycle& p) const {
  if (fMode0) return (*fEisenlohrStereographic)(p);
  if (fMode1) return (*fStereographicEisenlohr)(p);
  const Vector2 a = (*fEisenlohrStereographic)(p), b = (*fStereographicEisenlohr)(p);
  return Vector2((1 - fC) * a.x + fC * b.x, (1 - fC) * a.y + fC * b.y);
}

void OptimalHomotopy::SetBoundariesImpl() {
  SetBounds((fMode1 ? fStereographicEisenlohr : fEisenlohrStereographic)->GetBounds());
}

void BetaEquatorial::Initialize() {
  fBeta = 1.4142135623730951;
  SetBoundariesImpl();
}

Vector2 BetaEquatorial::FImpl(const SphericalCycle& p) const {
  const double tau = vrm::Tan(vrm::piFourth - p.phi / 2);
  double sl, cl;
  vrm::SinCos(p.lambda, &sl, &cl);
  const Complex Z(tau * cl, tau * sl);
  const Complex zeta = vrm::piHalf - Atan(Z) * 2, half = zeta * 0.5;
  const Complex Q = Sqrt(Cos(zeta)), c = Cos(half), s = Sin(half);
  const Complex a1 = Atan(Quotient(s, c + Q * fBeta)), a2 = Atan(Quotient(s, c - Q * fBeta));
  const Complex& a = AbsSq(a2) < AbsSq(a1) ? a2 : a1;
  return Vector2(a.re, a.im);
}

void BetaEquatorial::SetBoundariesImpl() {
  using namespace BoundingPlaneCurves;
  SetBounds(OutlinePath({NewMeridian(this, -vrm::pi, -vrm::piHalf, vrm::piHalf),
                         NewMeridian(this, vrm::pi - 8e-9, vrm::piHalf, -vrm::piHalf)}));
}

// ===========================================================================
// Registration: the family's one table, in registration order.

const ProjectionDescriptorMakers& ConformalMakers() {
  static const ProjectionDescriptorMakers makers = [] {
    // clang-format off
    const ProjectionDescriptorMaker table[] = {
        Maker<OblatedLagrangeDescriptor>(),  // 1 "oblated Lagrange"
        Maker<MasqueDescriptor>(),  // 2 "masque"
        Maker<GS50Descriptor>(),  // 3 "GS50"
        Maker<PeirceDescriptor>(),  // 4 "Peirce quincuncial"
        Maker<LagrangeDescriptor>(),  // 5 "Lagrange"
        Maker<GuyouDescriptor>(),  // 6 "Guyou"
        Maker<EllipticConformalDescriptor>(),  // 7 "conformal world in an ellipse"
        Maker<EisenlohrDescriptor>(),  // 8 "Eisenlohr"
        Maker<AugustDescriptor>(),  // 9 "August epicycloidal"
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
const ProjectionDescriptors::PersistableClass kFilters[] = {
    {"EllipticModularFilter", RPOC_EllipticModularFilter::Factory},
    {"LagrangeMeridianFilter", RPOC_LagrangeMeridianFilter::Factory},
};

const bool kRegistered = ProjectionDescriptors::RegisterFamily(ConformalMakers(), kFilters);

}  // namespace
