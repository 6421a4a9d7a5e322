// The azimuthal family: Lambert azimuthal equal-area, stereographic, azimuthal
// equidistant, Airy, orthographic and gnomonic (on the sphere, and on the ellipsoid
// at the pole and anywhere else), the vertical, far-side, James far-side and tilted
// perspectives, Wiechel, Breusing geometric and harmonic, regular star, quasiazimuthal
// equal-area polygon, fisheye, azimuthal extruded globe and Miller oblated stereographic,
// the named presets on them (Lorgna, Berghaus star, Clarke twilight, Gretschel, AMS lunar,
// Lowry, Fischer), the family's registration table and the tilted perspective's self-test.
#include "Azimuthals.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <emmintrin.h>
#include <initializer_list>
#include <iostream>
#include <iterator>
#include <optional>
#include <typeinfo>
#include <vector>

#include "AzimuthalsTwoPoint.h"
#include "BoundingPlaneCurves.h"
#include "Complex.h"
#include "Ellipsoid.h"
#include "FullProjection.h"
#include "IPersistable.h"
#include "Matrix33.h"
#include "NumericalInverse.h"
#include "ParametricCurve.h"
#include "ProjectionManager.h"
#include "ProjectionOutlines.h"
#include "ProjectionSetup.h"
#include "TestStuff.h"

using namespace azimuthals;

PlanePathListPtr azimuthals::CircleOutline(double radius, double sweep) {
  return OutlinePath({NewCircle(Vector2(radius, 0), radius, vrm::Radians(0), vrm::Radians(sweep))});
}

namespace {

// Branch-free choices for conditions that follow the point and mispredict as branches.
using vrm::trigkernel::Choose;
using vrm::trigkernel::IsLess;

// Parameter `index` as a value of type V: ProjectionError when there is none, std::bad_cast
// when it is of another type.
template <class V>
const V& ParameterAt(const Projection& p, uint64_t index) {
  const ProjectionParameterArray* parameters = p.Const().parameters.get();
  if (!parameters || parameters->size() <= index) throw ProjectionError(ProjectionError::eBadParameterCount);
  return dynamic_cast<const V&>(*(*parameters)[index]);
}

// The value as its own filter corrects it, then as the projection's filter does: a document
// may carry the value with another filter.
template <class V, class F>
typename V::value_type Corrected(const V& value, const F& own) {
  typename V::value_type v = value.Get();
  value.GetFilter()->Verify(value.Get(), &v);
  own.Verify(v, &v);
  return v;
}

// The values in order, each visible and enabled.
std::shared_ptr<const ProjectionParameterArray> Parameters(std::initializer_list<ProjectionParameterValuePtr> values) {
  auto parameters = std::make_shared<ProjectionParameterArray>();
  for (const auto& v : values) parameters->push_back(v, true, true);
  return parameters;
}

// The point of a radius law's inverse z(rho) about the centre, where the numerical inverse
// of that law starts; no point where z leaves [0, zMax]. Z is the law's own type, so that
// its call inlines.
template <class Z>
class RadialStart : public InverseTransformation {
 public:
  RadialStart(Z z, double zMax) : fZ(z), fZMax(zMax) {}
  SphericalCycle operator()(const Vector2& v) const override {
    const double z = fZ(std::sqrt(v.x * v.x + v.y * v.y));
    if (!(z >= 0 && z <= fZMax)) return NoLocation();
    return SphericalCycle(vrm::piHalf - z, PolarLongitude(v), 0, 0);
  }

 private:
  Z fZ;
  double fZMax;
};

template <class Z>
std::shared_ptr<const InverseTransformation> NewRadialStart(Z z, double zMax) {
  return std::make_shared<RadialStart<Z>>(z, zMax);
}

// The plane point at rho = k tan a along the meridian lambda. The tangent is the quotient of
// the sine and cosine from the pass that gives lambda's, as vrm::Tan takes them from the same
// kernels; within 0.05 of pi/2, and for NaN, it is Tan's own.
inline Vector2 TangentPolarPoint(double k, double a, double lambda) {
  double sa, ca, s, c;
  vrm::SinCosPair(a, lambda, &sa, &ca, &s, &c);
  return PolarPointAt(k * vrm::TanOf(a, sa, ca), s, c);
}

// The point of a register's low and high lanes, kept apart: paired again as the compiler pairs
// them, they would leave through memory, not by a shuffle.
inline Vector2 LanePoint(__m128d xy) {
  return Unpaired(Vector2(_mm_cvtsd_f64(xy), _mm_cvtsd_f64(_mm_unpackhi_pd(xy, xy))));
}

// The angle SinCosInline<true> reduces a to, |a| < 2.75 pi: there the whole turns of its u are
// 0 or +-1 and come from a comparison (a reduced angle of -+pi takes SinCos, which gives the
// kernel's answer for it).
inline double WithinTurns(double a) {
  const double turn = std::copysign(vrm::pi, a), u = (a + turn) * vrm::rTwoPi;
  const double turns = Choose(IsLess(std::fabs(u), 1.0), 0.0, std::copysign(1.0, u));
  return Choose(IsLess(std::fabs(a), vrm::pi), a, (u - turns) * vrm::twoPi - turn);
}

// SinCosInline's operations below pi with the angle in both lanes: the sine's steps in the
// low lane and the cosine's in the high one, so that the swap and the signs beyond pi/4 are a
// shuffle and one selection rather than scalar selections. Beyond pi, and for NaN,
// SinCosInline.
inline void SinCosBothLanes(double a, double* sine, double* cosine) {
  using vrm::trigkernel::Select;
  if (!(std::fabs(a) < vrm::pi)) return vrm::SinCosInline(vrm::Radians(a), sine, cosine);
  const vrm::trigkernel::PairConstants* k2 = &vrm::trigkernel::kPairConstants;
  const vrm::trigkernel::TaylorPair* pairs = vrm::trigkernel::kTaylorPairs;
  asm("" : "+r"(k2), "+r"(pairs));
  const __m128d signBit = _mm_load_pd(k2->signBit), one = _mm_load_pd(k2->one);
  const __m128d halfPi = _mm_load_pd(k2->halfPi), fourthPi = _mm_load_pd(k2->fourthPi);
  const __m128d x = _mm_set1_pd(a);
  const __m128d folded = _mm_or_pd(_mm_cmplt_pd(halfPi, x), _mm_cmple_pd(x, _mm_load_pd(k2->minusHalfPi)));
  const __m128d r = Select(folded, _mm_sub_pd(_mm_or_pd(_mm_load_pd(k2->pi), _mm_and_pd(x, signBit)), x), x);
  const __m128d high = _mm_cmplt_pd(fourthPi, _mm_andnot_pd(signBit, r));
  const __m128d t = Select(high, _mm_sub_pd(r, _mm_or_pd(halfPi, _mm_and_pd(r, signBit))), r);
  const __m128d t2 = _mm_mul_pd(t, t);
  __m128d p = _mm_load_pd(&pairs[8].sine);
  for (int k = 7; k >= 0; --k) p = _mm_add_pd(_mm_mul_pd(p, t2), _mm_load_pd(&pairs[k].sine));
  // Unclamped, as in SinCosHalfTurn.
  p = _mm_mul_pd(p, _mm_move_sd(one, t));
  // Beyond pi/4 the sine is the cosine's polynomial, negated below -pi/4, and the cosine the
  // sine's, negated above pi/4 (-r < -pi/4 in the high lane).
  const __m128d highSign = _mm_unpacklo_pd(_mm_setzero_pd(), signBit);
  const __m128d negate =
      _mm_and_pd(_mm_cmplt_pd(_mm_xor_pd(r, highSign), _mm_load_pd(k2->minusFourthPi)), signBit);
  const __m128d swapped = _mm_xor_pd(_mm_shuffle_pd(p, p, 1), negate);
  const __m128d both = _mm_xor_pd(Select(high, swapped, p), _mm_and_pd(folded, highSign));
  *sine = _mm_cvtsd_f64(both);
  *cosine = _mm_cvtsd_f64(_mm_unpackhi_pd(both, both));
}

// The arctangent's series beside the sine's or the cosine's, the arctangent in the low lane.
struct alignas(16) AtanTaylorPair {
  double atan, taylor;
};
constexpr std::array<std::array<AtanTaylorPair, 9>, 2> PairAtanWithTaylor() {
  std::array<std::array<AtanTaylorPair, 9>, 2> pairs{};
  for (int j = 0; j < 2; ++j)
    for (int k = 0; k < 9; ++k) pairs[j][k] = {vrm::trigkernel::kAtan[k], vrm::trigkernel::kTaylor[j][k]};
  return pairs;
}
alignas(16) constexpr std::array<std::array<AtanTaylorPair, 9>, 2> kAtanTaylor = PairAtanWithTaylor();

// vrm::Atan2(y, x) and vrm::Sin(a), 0 <= a <= pi/2, with the calls' bits: Atan2Inline's
// arctangent and the sine's polynomial (the cosine's beyond pi/4) share one pass, lane by
// lane in the operations of the kernels. Where Atan2Inline takes the call, or a is outside
// [0, pi/2] or NaN, the calls.
inline void Atan2AndSine(double y, double x, double a, double* atan2, double* sine) {
  const double ax = std::fabs(x), ay = std::fabs(y);
  if (!(vrm::trigkernel::PairsArctangents(ax, ay, 0) && a >= 0 && a <= vrm::piHalf)) {
    *atan2 = vrm::Atan2(y, x);
    *sine = vrm::Sin(a);
    return;
  }
  const bool wide = ax > ay;
  const double u = wide ? ay / ax : ax / ay;
  const __m128i whole = _mm_cvttpd_epi32(_mm_set_sd(10.0 * u));
  const double h = _mm_cvtsd_f64(_mm_cvtepi32_pd(whole)) * 0.1, uh = u - h;
  const double ta = uh / ((h + uh) * h + 1.0);
  const __m128d high = IsLess(vrm::piFourth, a);
  const double ts = Choose(high, a - vrm::piHalf, a);
  const __m128d t = _mm_set_pd(ts, ta), t2 = _mm_mul_pd(t, t);
  const AtanTaylorPair* c = kAtanTaylor[_mm_movemask_pd(high) & 1].data();
  __m128d p = _mm_load_pd(&c[8].atan);
  for (int k = 7; k >= 0; --k) p = _mm_add_pd(_mm_mul_pd(p, t2), _mm_load_pd(&c[k].atan));
  const __m128d m = _mm_mul_pd(p, _mm_set_pd(Choose(high, 1.0, ts), ta));
  const unsigned k0 = unsigned(_mm_cvtsi128_si32(whole));
  const double r = vrm::atanTab[k0 < 10u ? k0 : 10u] + _mm_cvtsd_f64(m);
  *sine = _mm_cvtsd_f64(_mm_unpackhi_pd(m, m));
  *atan2 = vrm::trigkernel::Atan2FromFolded(r, wide, y, x);
}

}  // namespace

// ===========================================================================
// Lambert azimuthal equal-area

bool LambertAzimuthalPolar::LatitudePartImpl(double phi, LatitudePart& part) const {
  part.a = 2 * vrm::Sin((vrm::piHalf - phi) / 2);
  return true;
}

Vector2 LambertAzimuthalPolar::ForwardAtLatitudeImpl(const SphericalCycle& p, const LatitudePart& part) const {
  return PolarPoint(part.a, p.lambda);
}

VRM_FORWARD_FROM_LATITUDE_PART(LambertAzimuthalPolar)

SphericalCycle LambertAzimuthalPolar::FImpl(const Vector2& p) const {
  const double rho = std::sqrt(p.x * p.x + p.y * p.y);
  if (!(rho <= 2)) return NoLocation();
  return SphericalCycle(vrm::piHalf - 2 * vrm::Asin(rho / 2), PolarLongitude(p), 0, 0);
}

void LambertAzimuthalPolar::SetBoundariesImpl() { SetBounds(GetAzimuthalPath(this)); }

LambertAzimuthalDescriptor::LambertAzimuthalDescriptor()
    : FamilyDescriptor("Lambert azimuthal equal-area", "Lambert equal-area") {
  Add<LambertAzimuthalPolar>(Aspect::ProjectionAspects::Polar, DatumModels::Spherical, NoParameters(),
                             AltNames("Lambert azimuthal equal-area", "zenithal equal-area", "zenithal equivalent"),
                             AltNames("Lambert equal-area", "zenithal equal-area", "zenithal equivalent"), WholeGlobe(),
                             kRelativeToGraticule, PolarCentre(), 9);
}

// ===========================================================================
// Stereographic

Vector2 StereographicPolar::FImpl(const SphericalCycle& p) const {
  if (p.phi == -vrm::piHalf) return NoPoint();
  return TangentPolarPoint(2, vrm::pi / 4 - p.phi / 2, p.lambda);
}

// The radius from SinCos's bits of the half colatitude, which are the pointwise pass's.
bool StereographicPolar::LatitudePartImpl(double phi, LatitudePart& part) const {
  const double a = vrm::pi / 4 - phi / 2;
  double sa, ca;
  vrm::SinCosInline(a, &sa, &ca);
  const bool shown = phi != -vrm::piHalf;
  part = LatitudePart{shown ? 2 * vrm::TanOf(a, sa, ca) : 0.0, shown ? 1.0 : 0.0};
  return true;
}

Vector2 StereographicPolar::ForwardAtLatitudeImpl(const SphericalCycle& p, const LatitudePart& part) const {
  if (part.b == 0) return NoPoint();
  return PolarPoint(part.a, p.lambda);
}

void StereographicPolar::SetBoundariesImpl() { SetBounds(CircleOutline(kUnboundedRadius, vrm::twoPi)); }

std::shared_ptr<const InverseTransformation> StereographicPolar::NewInverseStart() const {
  return NewRadialStart([](double rho) { return 2 * vrm::AtanInline(rho / 2); }, vrm::pi);
}

StereographicDescriptor::StereographicDescriptor() : FamilyDescriptor("stereographic", "stereographic", "perspective") {
  Add<StereographicPolar>(Aspect::ProjectionAspects::Polar, DatumModels::Spherical, NoParameters(),
                          AltNames("stereographic", "planisphærium"), AltNames("stereographic", "planisphærium"),
                          Cap(120), kRelativeToCentre,
                          ProjectionCenter(vrm::Latitude(vrm::piHalf), vrm::Longitude(0), vrm::Radians(0)), 4);
}

// ===========================================================================
// Azimuthal equidistant

Vector2 AzimuthalEquidistantPolar::FImpl(const SphericalCycle& p) const {
  return PolarPoint(vrm::piHalf - p.phi, p.lambda);
}

// Beyond the antipode's circle there is nothing: a latitude below the south pole
// would turn into a real place once the map's centre is rotated back.
SphericalCycle AzimuthalEquidistantPolar::FImpl(const Vector2& p) const {
  // The antipode's circle within rounding of radius pi.
  const double rho = SnappedWithin(std::sqrt(p.x * p.x + p.y * p.y), vrm::pi, kLongitudeSlack);
  if (!(rho <= vrm::pi)) return NoLocation();
  return SphericalCycle(vrm::piHalf - rho, PolarLongitude(p), 0, 0);
}

void AzimuthalEquidistantPolar::SetBoundariesImpl() { SetBounds(GetAzimuthalPath(this)); }

AzimuthalEquidistantDescriptor::AzimuthalEquidistantDescriptor()
    : FamilyDescriptor("azimuthal equidistant", "equidistant") {
  Add<AzimuthalEquidistantPolar>(Aspect::ProjectionAspects::Polar, DatumModels::Spherical, NoParameters(),
                                 AltNames("azimuthal equidistant", "Postel", "zenithal equidistant"),
                                 AltNames("equidistant", "Postel", "zenithal equidistant"), WholeGlobe(),
                                 kRelativeToGraticule, PolarCentre(), 17);
}

// ===========================================================================
// Airy

bool AiryRadiusFilter::operator==(const DegreesFilter& other) const {
  return dynamic_cast<const AiryRadiusFilter*>(&other) != nullptr;
}
bool AiryRadiusFilter::Verify(const vrm::Degrees& value) const { return value.Value() >= 0 && value.Value() < 179; }
bool AiryRadiusFilter::Verify(const vrm::Degrees& value, vrm::Degrees* corrected) const {
  return VerifyOr(*this, value, corrected, vrm::Degrees(90));
}

void AiryPolar::Initialize() {
  const vrm::Degrees beta = Corrected(ParameterAt<DegreesParameterValue>(*this, 0), AiryRadiusFilter());
  const double b = beta.Value() * vrm::toRadians / 2;
  if (b < 0.001) {
    const double s = b * b;
    fK = 0.5 - s / 4 + s * s * s / 360;
  } else {
    const double t = vrm::Tan(b);
    fK = -vrm::Ln(vrm::Cos(b)) / (t * t);
  }
  SetBoundariesImpl();
}

// The radius at half-distance h from tan h and cos h, from one sine and cosine of h.
double AiryPolar::RadiusAt(double h, double sine, double cosine) const {
  const double t = sine / cosine;
  double c;
  if (h < 0.001) {
    const double h2 = h * h;
    c = h * (0.5 - h2 * (1.0 / 12 + h2 * (1.0 / 60 + h2 / 280)));
  } else {
    c = -vrm::Ln(cosine) / t;
  }
  return 2 * (fK * t + c);
}

Vector2 AiryPolar::FImpl(const SphericalCycle& p) const {
  const double h = (vrm::piHalf - p.phi) / 2;
  // The half-distance's and the meridian's sines and cosines from one pass.
  double sine, cosine, sinL, cosL;
  vrm::SinCosPair(h, p.lambda, &sine, &cosine, &sinL, &cosL);
  return PolarPointAt(RadiusAt(h, sine, cosine), sinL, cosL);
}

bool AiryPolar::LatitudePartImpl(double phi, LatitudePart& part) const {
  const double h = (vrm::piHalf - phi) / 2;
  double sine, cosine;
  vrm::SinCosInline(h, &sine, &cosine);
  part.a = RadiusAt(h, sine, cosine);
  return true;
}

Vector2 AiryPolar::ForwardAtLatitudeImpl(const SphericalCycle& p, const LatitudePart& part) const {
  return PolarPoint(part.a, p.lambda);
}

void AiryPolar::SetBoundariesImpl() { SetBounds(CircleOutline(kUnboundedRadius, vrm::twoPi)); }

// rho/2 = K t + ln(1 + t^2)/(2t) for t = tan(z/2) rises with t (its slope is K + 1/(1 + t^2) -
// ln(1 + t^2)/(2t^2) > K): Newton's steps from below, halved where one would leave t >= 0.
std::shared_ptr<const InverseTransformation> AiryPolar::NewInverseStart() const {
  const double K = fK;
  return NewRadialStart(
      [K](double rho) {
        const double target = rho / 2;
        double t = target / (K + 0.5);
        for (int i = 0; i < 100; ++i) {
          const double t2 = t * t, l = std::log1p(t2);
          const double f = t < 1e-4 ? K * t + t * (0.5 - t2 / 4) - target : K * t + l / (2 * t) - target;
          const double d = t < 1e-4 ? K + 0.5 - 0.75 * t2 : K + 1 / (1 + t2) - l / (2 * t2);
          double next = t - f / d;
          if (!(next >= 0)) next = t / 2;
          if (std::fabs(next - t) <= 1e-15 * t) return 2 * vrm::AtanInline(next);
          t = next;
        }
        return 2 * vrm::AtanInline(t);
      },
      vrm::pi);
}

AiryDescriptor::AiryDescriptor() : FamilyDescriptor("Airy", "Airy") {
  auto parameters = std::make_shared<ProjectionParameterArray>();
  parameters->push_back(
      std::make_shared<DegreesParameterValue>(UTF8String("Radius of minimum error 0 \u2264 \u03b2 << 180\u00b0"),
                                              vrm::Degrees(90), std::make_shared<AiryRadiusFilter>()),
      true, true);
  Add<AiryPolar>(Aspect::ProjectionAspects::Polar, DatumModels::Spherical, std::move(parameters), AltNames("Airy"),
                 AltNames("Airy"), Cap(120), kRelativeToCentre, PolarCentre(), 0);
}

// ===========================================================================
// Orthographic

bool OrthographicPolar::LatitudePartImpl(double phi, LatitudePart& part) const {
  const bool shown = phi > 0;
  part = LatitudePart{shown ? vrm::Sin(vrm::piHalf - phi) : 0.0, shown ? 1.0 : 0.0};
  return true;
}

Vector2 OrthographicPolar::ForwardAtLatitudeImpl(const SphericalCycle& p, const LatitudePart& part) const {
  if (part.b == 0) return NoPoint();
  return PolarPoint(part.a, p.lambda);
}

VRM_FORWARD_FROM_LATITUDE_PART(OrthographicPolar)

SphericalCycle OrthographicPolar::FImpl(const Vector2& p) const {
  const double r2 = p.x * p.x + p.y * p.y;
  if (!(r2 <= 1)) return NoLocation();
  return SphericalCycle(vrm::piHalf - vrm::Asin(std::sqrt(r2)), PolarLongitude(p), 0, 0);
}

void OrthographicPolar::SetBoundariesImpl() { SetBounds(CircleOutline(1, -vrm::twoPi)); }

OrthographicDescriptor::OrthographicDescriptor() : FamilyDescriptor("orthographic", "orthographic", "perspective") {
  Add<OrthographicPolar>(Aspect::ProjectionAspects::Polar, DatumModels::Spherical, NoParameters(),
                         AltNames("orthographic", "analemma"), AltNames("orthographic", "analemma"), WholeGlobe(),
                         kRelativeToGraticule, PolarCentre(), 1);
}

// ===========================================================================
// Gnomonic

Vector2 GnomonicPolar::FImpl(const SphericalCycle& p) const {
  if (!(p.phi > 0)) return NoPoint();
  return TangentPolarPoint(1, vrm::piHalf - p.phi, p.lambda);
}

bool GnomonicPolar::LatitudePartImpl(double phi, LatitudePart& part) const {
  const double z = vrm::piHalf - phi;
  double sz, cz;
  vrm::SinCosInline(z, &sz, &cz);
  const bool shown = phi > 0;
  part = LatitudePart{shown ? vrm::TanOf(z, sz, cz) : 0.0, shown ? 1.0 : 0.0};
  return true;
}

Vector2 GnomonicPolar::ForwardAtLatitudeImpl(const SphericalCycle& p, const LatitudePart& part) const {
  if (part.b == 0) return NoPoint();
  return PolarPoint(part.a, p.lambda);
}

void GnomonicPolar::SetBoundariesImpl() { SetBounds(CircleOutline(kUnboundedRadius, vrm::twoPi)); }

SphericalCycle GnomonicPolar::InverseStart(const Vector2& p) const {
  const double z = vrm::AtanInline(std::sqrt(p.x * p.x + p.y * p.y));
  if (!(z >= 0 && z <= vrm::piHalf)) return NoLocation();
  return SphericalCycle(vrm::piHalf - z, PolarLongitude(p), 0, 0);
}

SphericalCycle GnomonicPolar::FImpl(const Vector2& p) const {
  const SphericalCycle start = InverseStart(p);
  // Where atan rounds to pi/2 the start is the equator, off the map: the numerical inverse answers.
  return ClosedFormInverse(start.phi > 0 ? start : NoLocation(), p);
}

void GnomonicEllipsoidalPolar::Initialize(const Datum& datum, const ProjectionCenter&) {
  fE = datum.Eccentricity().k;
  fOneMinusE2 = 1 - fE * fE;
  fBOverA = datum.SemiminorAxis() / datum.SemimajorAxis();
  fAOverB = datum.SemimajorAxis() / datum.SemiminorAxis();
  SetBoundariesImpl();
}

Vector2 GnomonicEllipsoidalPolar::FImpl(const SphericalCycle& p) const {
  if (!InDomainImpl(p)) return NoPoint();
  if (vrm::piHalf - p.phi < 1e-11) return Vector2(0, 0);
  return PolarPoint(fBOverA / (fOneMinusE2 * vrm::Tan(p.phi)), p.lambda);
}

SphericalCycle GnomonicEllipsoidalPolar::FImpl(const Vector2& p) const {
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return NoLocation();
  const Vector2 q(fAOverB * p.x, fAOverB * p.y);
  const double r = std::sqrt(q.x * q.x + q.y * q.y);
  const double phi = r == 0 ? vrm::piHalf : double(vrm::Atan(1 / (r * fOneMinusE2)));
  return SphericalCycle(phi, PolarLongitude(q), 0, 0);
}

void GnomonicEllipsoidalPolar::SetBoundariesImpl() { SetBounds(CircleOutline(kUnboundedRadius, vrm::twoPi)); }

Vector3 GnomonicEllipsoidalOblique::Surface(double psi, double lambda) const {
  double sp, cp, sl, cl;
  vrm::SinCos(psi, &sp, &cp);
  vrm::SinCos(lambda, &sl, &cl);
  const double r = std::sqrt(fOneMinusE2 / (1 - fE2 * cp * cp));
  return Vector3(r * cp * cl, r * cp * sl, sp);
}

void GnomonicEllipsoidalOblique::Initialize(const Datum& datum, const ProjectionCenter& centre) {
  fEcc = datum.Eccentricity().k;
  fE2 = fEcc * fEcc;
  fE4 = fE2 * fE2;
  fOneMinusE2 = 1 - fE2;
  fSqrtOneMinusE2 = std::sqrt(fOneMinusE2);
  fInverseOneMinusE2 = 1 / fOneMinusE2;
  const double phi0 = centre.Phi(), lambda0 = centre.Lambda();
  const double psi0 = vrm::Atan(fOneMinusE2 * vrm::Tan(phi0));
  double sp, cp, sl, cl;
  vrm::SinCos(psi0, &sp, &cp);
  vrm::SinCos(lambda0, &sl, &cl);
  const double w = 1 - fE2 * cp * cp, r0 = std::sqrt(fOneMinusE2 / w), k0 = 1 / w;
  fP0 = Surface(psi0, lambda0);
  fN = Vector3(-k0 * r0 * sp * cl, -k0 * r0 * sp * sl, cp);
  fE = Vector3(-r0 * cp * sl, r0 * cp * cl, 0);
  fNLength = std::sqrt(fN.x * fN.x + fN.y * fN.y + cp * cp);
  fELength = std::sqrt(fE.x * fE.x + fE.y * fE.y);
  // At a pole the east tangent vanishes; the plane keeps its limiting direction, at unit
  // length (x is the distance along it whatever its length).
  if (fELength == 0) {
    fE = Vector3(-sl, cl, 0);
    fELength = 1;
  }
  fInverseNLength = 1 / fNLength;
  fInverseELength = 1 / fELength;
  SetBoundariesImpl();
}

// w0 Q - w1 N - w2 E = P0: the ray through the surface point Q meets the plane at
// P0 + w1 N + w2 E. A ray parallel to the plane (a singular system) meets it nowhere.
Vector2 GnomonicEllipsoidalOblique::FImpl(const SphericalCycle& p) const {
  if (!InStandardGeographicRange(p)) return NoPoint();
  const Vector3 q = Surface(vrm::Atan(fOneMinusE2 * vrm::Tan(p.phi)), p.lambda);
  const Matrix33 m(q.x, q.y, q.z, -fN.x, -fN.y, -fN.z, -fE.x, -fE.y, -fE.z);
  const Matrix33andDet system = Matrix33::Determinant(m);
  if (system.determinant == 0) return NoPoint();
  const Vector3 w = fP0 * !system;
  if (!(w.x >= 0 && w.x < vrm::Infinity)) return NoPoint();
  return Vector2(w.z * fELength, w.y * fNLength);
}

// The surface point on the ray from the centre through the plane point: with m = Z / rho,
// T = tan^2 psi is the positive root of T^2 + (1 - e^2)(1 - m^2) T - m^2 (1 - e^2) = 0,
// taken in whichever of its two forms has no cancellation, and tan phi = tan psi / (1 - e^2).
SphericalCycle GnomonicEllipsoidalOblique::FImpl(const Vector2& p) const {
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return NoLocation();
  const double s = p.y * fInverseNLength, t = p.x * fInverseELength;
  const Vector3 ray = fP0 + t * fE + s * fN;
  const double rho2 = ray.x * ray.x + ray.y * ray.y, z2 = ray.z * ray.z;
  const double c = fOneMinusE2, d = c * (rho2 - z2);
  const double root = std::sqrt(d * d + 4 * c * rho2 * z2);
  const double sign = ray.z < 0 ? -1 : 1;
  double u, v;  // tan psi = u / v
  if (d >= 0) {
    u = sign * std::sqrt(2 * c * z2);
    v = std::sqrt(d + root);
  } else {
    u = sign * std::sqrt(root - d);
    v = std::sqrt(2 * rho2);
  }
  const double phi = vrm::Atan2(u, c * v), lambda = vrm::Atan2(ray.y, ray.x);
  if (std::isnan(phi) || std::isnan(lambda)) return NoLocation();
  return SphericalCycle(phi, lambda, 0, 0);
}

void GnomonicEllipsoidalOblique::SetBoundariesImpl() { SetBounds(CircleOutline(kUnboundedRadius, vrm::twoPi)); }

GnomonicDescriptor::GnomonicDescriptor() : FamilyDescriptor("gnomonic", "gnomonic", "perspective") {
  Add<GnomonicPolar>(Aspect::ProjectionAspects::Polar, DatumModels::Spherical, NoParameters(),
                     AltNames("gnomonic", "gnomic", "horologium", "central"),
                     AltNames("gnomonic", "gnomic", "horologium", "central"), Cap(60), kRelativeToCentre, PolarCentre(),
                     0);
  // The ellipsoidal aspects' caps are about the map's centre too, like every other cap of the family.
  Add<GnomonicEllipsoidalPolar>(Aspect::ProjectionAspects::Polar, DatumModels::Ellipsoidal, NoParameters(),
                                AltNames("gnomonic"), AltNames("gnomonic"), Cap(60), kRelativeToCentre, PolarCentre(),
                                1);
  Add<GnomonicEllipsoidalOblique>(
      Aspect::ProjectionAspects::Oblique, DatumModels::Ellipsoidal, NoParameters(), AltNames("gnomonic"),
      AltNames("gnomonic"), Cap(60), kRelativeToCentre,
      ProjectionCenter(vrm::DegreesLatitude(51.4786935), vrm::DegreesLongitude(0), vrm::Degrees(0)), 1);
}

// ===========================================================================
// Vertical, far-side and James far-side perspectives

namespace {

constexpr const char* kFarsideTitle = "Distance from center in multiples of radius";

// The datum's semi-major axis in metres.
double RadiusInMetres(const Projection& p) { return p.Const().datum->SemimajorAxis().Canonize(); }

// The smallest latitude with sin phi >= 1/P, one step further onto the projected side, so
// that every point of a parallel there projects.
double NudgedHorizon(double inverseP) {
  double phi = vrm::Asin(inverseP);
  while (vrm::Sin(phi) < inverseP) phi = vrm::Succ(phi);
  return vrm::Succ(phi);
}

// rho for the distance chi from the centre: the closed form b cos phi / (P - sin phi), or
// below chi = 1e-4 its series to fifth order.
double PerspectiveRadius(double chi, double sinPhi, double cosPhi, double b, double inverseB, double P) {
  if (chi < 1e-4) {
    const double c2 = chi * chi;
    return chi * (1 + inverseB * c2 * (c2 * ((3 + b) * inverseB / 12 + b / 120 + 1.0 / 24) - (b / 6 + 0.5)));
  }
  return b * cosPhi / (P - sinPhi);
}

// sin phi of the intersection of the ray to the plane point at squared radius r2 with the
// sphere, on the projected side of the horizon; NaN where there is none.
double PerspectiveSine(double r2, double b2, double P, double inverseP) {
  double s1, s2;
  vrm::Quadratic(r2 + b2, -2 * r2 * P, r2 * P * P - b2, &s1, &s2);
  return s1 >= inverseP ? s1 : s2;
}

// The three westward arcs of the parallel phi that make a whole horizon.
PlanePathListPtr HorizonOutline(const ForwardTransformation* f, double phi) {
  using BoundingPlaneCurves::NewParallel;
  auto lon = [](double degrees) { return vrm::Longitude(degrees * vrm::toRadians); };
  const vrm::Latitude latitude(phi);
  return OutlinePath({NewParallel(f, latitude, lon(-120), lon(120), BoundingPlaneCurves::West),
                      NewParallel(f, latitude, lon(120), lon(0), BoundingPlaneCurves::West),
                      NewParallel(f, latitude, lon(0), lon(-120), BoundingPlaneCurves::West)});
}

}  // namespace

PerspectivePolar::PerspectivePolar(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                                   const ProjectionCenter& centerSetting,
                                   std::shared_ptr<const ProjectionParameterArray> parameters,
                                   ProjectionTraitsSet traits)
    : Projection(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits) {
  PerspectivePolar::Initialize();
}

PerspectivePolar::PerspectivePolar(const PerspectivePolar& source) : Projection(source) {
  PerspectivePolar::Initialize();
}

std::shared_ptr<IProjection> PerspectivePolar::CloneImpl() const {
  return std::make_shared<PerspectivePolar>(*this);
}

void PerspectivePolar::Initialize() {
  fPhiH = vrm::Nan;
  const ProjectionParameterArray* parameters = Const().parameters.get();
  const ProjectionParameterValue* first = parameters && parameters->size() > 0 ? (*parameters)[0].get() : nullptr;
  if (!first || first->GetType() != ProjectionParameterTypes::Real) {
    fB = -2.4;
  } else {
    const double v = dynamic_cast<const RealParameterValue&>(*first).Get();
    if (first->GetTitle() == UTF8String(kFarsideTitle)) {
      if (!(v > 1 && v < vrm::Infinity)) throw ProjectionFactoryError(ProjectionFactoryError::eParameterValue);
      fB = -1 - v;
    } else {
      if (!(v > 0 && v < vrm::Infinity)) throw ProjectionFactoryError(ProjectionFactoryError::eParameterValue);
      fB = v * 1000 / RadiusInMetres(*this);
      if (!(fB > 0 && fB < vrm::Infinity)) throw ProjectionFactoryError(ProjectionFactoryError::eParameterValue);
    }
  }
  fP = fB + 1;
  fInverseP = 1 / fP;
  fInverseB = 1 / fB;
  fB2 = fB * fB;
  fRhoH = std::sqrt(1 - fInverseP * fInverseP) * fB / (fP - fInverseP);
  fPhiH = NudgedHorizon(fInverseP);
  SetBoundariesImpl();
}

double PerspectivePolar::Radius(double chi, double sinPhi, double cosPhi) const {
  return PerspectiveRadius(chi, sinPhi, cosPhi, fB, fInverseB, fP);
}

Vector2 PerspectivePolar::FImpl(const SphericalCycle& p) const {
  double sinPhi, cosPhi;
  vrm::SinCosInline(p.phi, &sinPhi, &cosPhi);
  if (!(sinPhi >= fInverseP)) return NoPoint();
  return PolarPoint(Radius(vrm::piHalf - p.phi, sinPhi, cosPhi), p.lambda);
}

SphericalCycle PerspectivePolar::FImpl(const Vector2& p) const {
  const double r2 = p.x * p.x + p.y * p.y;
  if (!(fRhoH * fRhoH >= r2)) return NoLocation();
  const double lambda = PolarLongitude(p);
  if (!(std::fabs(lambda) <= vrm::pi)) return NoLocation();
  const double phi = vrm::Asin(PerspectiveSine(r2, fB2, fP, fInverseP));
  if (std::isnan(phi)) return NoLocation();
  return SphericalCycle(phi, lambda, 0, 0);
}

void PerspectivePolar::SetBoundariesImpl() { SetBounds(HorizonOutline(this, fPhiH)); }

std::shared_ptr<const ProjectionParameterArray> JamesPerspectivePolar::Distance(
    const ProjectionParameterArray* variant) {
  double d = 1.368;
  if (variant && variant->size() == 1 && (*variant)[0]->GetType() == ProjectionParameterTypes::Enumeration)
    d = dynamic_cast<const EnumerationParameterValue&>(*(*variant)[0]).Get() == 0 ? 1.5 : 1.368;
  auto parameters = std::make_shared<ProjectionParameterArray>();
  parameters->push_back(std::make_shared<RealParameterValue>(UTF8String(kFarsideTitle), d), true, true);
  return parameters;
}

JamesPerspectivePolar::JamesPerspectivePolar(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                                             const ProjectionCenter& centerSetting,
                                             std::shared_ptr<const ProjectionParameterArray> parameters,
                                             ProjectionTraitsSet traits)
    : FarsidePerspectivePolar(std::move(datum), aspectCenter, centerSetting, Distance(parameters.get()), traits) {}

PerspectiveDescriptor::PerspectiveDescriptor()
    : FamilyDescriptor("vertical perspective", "vertical perspective", "perspective") {
  Add<PerspectivePolar>(
      Aspect::ProjectionAspects::Polar, DatumModels::Spherical,
      Parameters({std::make_shared<RealParameterValue>(UTF8String("Distance from surface in kms"), 15000.0)}),
      AltNames("vertical perspective"), AltNames("vertical perspective"), WholeGlobe(), kRelativeToCentre,
      PolarCentre(), 1);
}

FarsideDescriptor::FarsideDescriptor()
    : FamilyDescriptor("far-side perspective", "far-side perspective", "perspective") {
  Add<FarsidePerspectivePolar>(Aspect::ProjectionAspects::Polar, DatumModels::Spherical,
                               Parameters({std::make_shared<RealParameterValue>(UTF8String(kFarsideTitle), 1.4)}),
                               AltNames("far-side perspective"), AltNames("far-side perspective"), WholeGlobe(),
                               kRelativeToCentre, PolarCentre(), 1);
}

JamesDescriptor::JamesDescriptor() : FamilyDescriptor("James far-side perspective", "James", "perspective") {
  auto variant = std::make_shared<EnumerationParameterValue>(UTF8String("Variant"));
  *variant += UTF8String("Original James, 1.5 \u00d7 r");
  *variant += UTF8String("Clarke revision, 1.368 \u00d7 r");
  variant->Pick(1);
  Add<JamesPerspectivePolar>(
      Aspect::ProjectionAspects::Polar, DatumModels::Spherical, Parameters({variant}),
      AltNames("James far-side perspective"), AltNames("James"), Cap(113.5), kRelativeToCentre,
      ProjectionCenter(vrm::DegreesLatitude(23.5), vrm::DegreesLongitude(15), vrm::Degrees(0)), 1);
}

// ===========================================================================
// Tilted perspective

void TiltedPerspective::Initialize() {
  fPhiH = vrm::Nan;
  const double a = RadiusInMetres(*this);
  const double gamma = ParameterAt<DegreesParameterValue>(*this, 0).Get().Value();
  const double height = ParameterAt<RealParameterValue>(*this, 1).Get();
  const double omega = ParameterAt<DegreesParameterValue>(*this, 2).Get().Value();
  fH = height * 1000 / a;
  if (!(height > 0 && fH > 0 && fH < vrm::Infinity))
    throw ProjectionFactoryError(ProjectionFactoryError::eParameterValue);
  fP = fH + 1;
  fInverseP = 1 / fP;
  fInverseH = 1 / fH;
  const double root = std::sqrt(1 - fInverseP * fInverseP);
  fRhoH = fH * root / (fP - fInverseP);
  fDCut = kCut;
  fH2 = fH * fH;
  fPhiH = NudgedHorizon(fInverseP);
  vrm::SinCos(gamma * vrm::toRadians, &fSinGamma, &fCosGamma);
  vrm::SinCos(omega * vrm::toRadians, &fSinOmega, &fCosOmega);
  fK = (fP - fInverseP) / (root * fSinOmega);
  SetBoundariesImpl();
}

bool TiltedPerspective::Parts(const SphericalCycle& p, double& D, double& u, double& x0, double& y0) const {
  double sinPhi, cosPhi, sinLambda, cosLambda;
  vrm::SinCosPair(vrm::Radians(p.phi), vrm::Radians(p.lambda), &sinPhi, &cosPhi, &sinLambda, &cosLambda);
  if (!(sinPhi >= fInverseP)) return false;
  const double rho = PerspectiveRadius(vrm::piHalf - p.phi, sinPhi, cosPhi, fH, fInverseH, fP);
  x0 = rho * sinLambda;
  y0 = -rho * cosLambda;
  u = x0 * fSinGamma + y0 * fCosGamma;
  D = u * fSinOmega * fInverseH + fCosOmega;
  return D >= kLeast;
}

Vector2 TiltedPerspective::FImpl(const SphericalCycle& p) const {
  double D, u, x0, y0;
  if (!Parts(p, D, u, x0, y0)) return NoPoint();
  return Vector2((x0 * fCosGamma - y0 * fSinGamma) * fCosOmega / D, u / D);
}

SphericalCycle TiltedPerspective::FImpl(const Vector2& p) const {
  const double q = 1 / (fH - p.y * fSinOmega);
  const double v = p.x * fH * q, u = fH * p.y * fCosOmega * q;
  const double x0 = v * fCosGamma + u * fSinGamma, y0 = u * fCosGamma - v * fSinGamma;
  const double r2 = x0 * x0 + y0 * y0;
  if (!(fRhoH * fRhoH >= r2)) return NoLocation();
  const double lambda = vrm::Atan2(x0, -y0);
  if (!(std::fabs(lambda) <= vrm::pi)) return NoLocation();
  const double phi = vrm::Asin(PerspectiveSine(r2, fH2, fP, fInverseP));
  if (std::isnan(phi)) return NoLocation();
  return SphericalCycle(phi, lambda, 0, 0);
}

bool TiltedPerspective::InDomainImpl(const SphericalCycle& p) const {
  if (!InStandardGeographicRange(p) || !(p.phi >= fPhiH)) return false;
  if (fWholeHorizon) return true;
  double D, u, x0, y0;
  return Parts(p, D, u, x0, y0);
}

// On the horizon u = -rhoH cos(lambda + gamma), so D = d there is
// sin gamma sin lambda - cos gamma cos lambda = (d - cos omega) k.
double TiltedPerspective::HorizonCrossing(double denominator, bool first) const {
  double c1, s1, c2, s2;
  vrm::TrigQuadratic(-fCosGamma, fSinGamma, (fCosOmega - denominator) * fK, &c1, &s1, &c2, &s2);
  if (std::isnan(c1) || std::isnan(s1)) return vrm::Nan;
  return first ? vrm::Atan2(s1, c1) : vrm::Atan2(s2, c2);
}

void TiltedPerspective::SetBoundariesImpl() {
  const double lambda1 = HorizonCrossing(fDCut, true);
  if (std::isnan(lambda1)) {
    fWholeHorizon = true;
    SetBounds(HorizonOutline(this, fPhiH));
    return;
  }
  fWholeHorizon = false;
  const double lambda2 = HorizonCrossing(fDCut, false);
  // The cut runs westward from start to end over the horizon whose denominator is below the
  // cut's: a probe on the horizon beyond the cut tells which side that is, or, where the
  // horizon never falls that far, the side whose middle has the smaller denominator.
  const double probe = HorizonCrossing(fDCut / 10, true);
  bool fromFirst;
  if (!std::isnan(probe)) {
    fromFirst = BoundingPlaneCurves::FindDirection(vrm::Longitude(lambda1), vrm::Longitude(probe),
                                                   vrm::Longitude(lambda2)) != BoundingPlaneCurves::East;
  } else {
    const double west = BoundingPlaneCurves::UnwrapLongitude(lambda1, lambda2, BoundingPlaneCurves::West);
    // u along the horizon is -rhoH cos(lambda + gamma); sin omega / h > 0 turns a smaller u
    // into a smaller denominator, a negative one into a larger.
    auto along = [&](double lambda) { return -std::cos(lambda) * fCosGamma + std::sin(lambda) * fSinGamma; };
    const double d1 = along(lambda1 + (west - lambda1) / 2) * fSinOmega;
    const double d2 = along(lambda1 + (west - lambda1) / 2 + vrm::pi) * fSinOmega;
    fromFirst = d1 <= d2;
  }
  const double start = fromFirst ? lambda1 : lambda2, end = fromFirst ? lambda2 : lambda1;
  auto cut = std::make_shared<TiltedBoundary>(start, end, fSinOmega, fCosOmega, fSinGamma, fCosGamma, fP, this);
  const double phiS = cut->Latitude(start);
  SetBounds(OutlinePath({BoundingPlaneCurves::NewParallel(this, vrm::Latitude(phiS + 1e-8), vrm::Longitude(cut->End()),
                                                          vrm::Longitude(start), BoundingPlaneCurves::West),
                         BoundingPlaneCurves::CurvePtr(cut)}));
}

TiltedBoundary::TiltedBoundary(double start, double end, double sinOmega, double cosOmega, double sinGamma,
                               double cosGamma, double P, const ForwardTransformation* f)
    : fStart(start),
      fEnd(end),
      fK(sinOmega / (TiltedPerspective::kCut - cosOmega)),
      fSinGamma(sinGamma),
      fCosGamma(cosGamma),
      fP(P),
      fF(f) {
  while (fEnd > fStart) fEnd -= vrm::twoPi;
  fSpan = fEnd - fStart;
}

// The points of the meridian where D = 0.05 satisfy m cos phi + sin phi = P; of its two
// solutions the one nearer the centre. At the horizon the two meet, and rounding may leave the
// discriminant a little below zero.
double TiltedBoundary::Latitude(double lambda) const {
  double sinLambda, cosLambda;
  vrm::SinCos(lambda, &sinLambda, &cosLambda);
  const double m = (sinLambda * fSinGamma - cosLambda * fCosGamma) * fK;
  double d = m * m - fP * fP + 1;
  if (d < 0) d = 0;
  const double disc = std::sqrt(d), e = 1 / (m * m + 1);
  const double z1 = (fP * m + disc) * e, z2 = (fP * m - disc) * e;
  const double a1 = vrm::Atan2(fP - m * z1, z1), a2 = vrm::Atan2(fP - m * z2, z2);
  return a2 < a1 && a1 <= vrm::piHalf ? a1 : a2;
}

Vector2 TiltedBoundary::FImpl(UnitParameter t) const {
  const double lambda = fStart + double(t) * fSpan;
  return (*fF)(SphericalCycle(Latitude(lambda) + 1e-8, lambda, 0, 0));
}

std::shared_ptr<const ProjectionParameterArray> TiltedPerspective::Parameters(double azimuthDegrees, double kms,
                                                                               double tiltDegrees) {
  return ::Parameters({std::make_shared<DegreesParameterValue>(UTF8String("Azimuth intersecting top in degrees"),
                                                               vrm::Degrees(azimuthDegrees)),
                       std::make_shared<RealParameterValue>(UTF8String("Height above surface in kms"), kms),
                       std::make_shared<DegreesParameterValue>(UTF8String("Tilt from vertical in degrees"),
                                                               vrm::Degrees(tiltDegrees))});
}

TiltedPerspectiveDescriptor::TiltedPerspectiveDescriptor()
    : FamilyDescriptor("tilted perspective", "tilted perspective", "perspective") {
  Add<TiltedPerspective>(Aspect::ProjectionAspects::Polar, DatumModels::Spherical,
                         TiltedPerspective::Parameters(30, 15000, 50), AltNames("tilted perspective"),
                         AltNames("tilted perspective"), WholeGlobe(), kRelativeToGraticule, PolarCentre(), 1);
}

// ===========================================================================
// Wiechel

Vector2 WeichelPolar::FImpl(const SphericalCycle& p) const {
  double sinPhi, cosPhi, sinLambda, cosLambda;
  vrm::SinCosPair(p.phi, p.lambda, &sinPhi, &cosPhi, &sinLambda, &cosLambda);
  return Vector2(sinLambda * cosPhi - (1 - sinPhi) * cosLambda, -(cosLambda * cosPhi + (1 - sinPhi) * sinLambda));
}

void WeichelPolar::SetBoundariesImpl() { SetBounds(GetAzimuthalPath(this)); }

WeichelDescriptor::WeichelDescriptor() : FamilyDescriptor("Wiechel", "Wiechel") {
  Add<WeichelPolar>(Aspect::ProjectionAspects::Polar, DatumModels::Spherical, NoParameters(), AltNames("Wiechel"),
                    AltNames("Wiechel"), WholeGlobe(), kRelativeToGraticule, PolarCentre(), 8);
}

// ===========================================================================
// Breusing geometric and harmonic

Vector2 BreusingGeometricPolar::FImpl(const SphericalCycle& p) const {
  if (p.phi == -vrm::piHalf) return NoPoint();
  double sine, cosine;
  vrm::SinCos((vrm::piHalf - p.phi) / 2, &sine, &cosine);
  return PolarPoint(2 * sine / std::sqrt(cosine), p.lambda);
}

void BreusingGeometricPolar::SetBoundariesImpl() { SetBounds(CircleOutline(kUnboundedRadius, vrm::twoPi)); }

std::shared_ptr<const InverseTransformation> BreusingGeometricPolar::NewInverseStart() const {
  return NewRadialStart(
      [](double rho) {
        const double q = rho * rho / 4, c = 2 / (q + std::sqrt(q * q + 4));
        // sin(z/2) = rho sqrt(c) / 2.
        return 2 * vrm::Atan2(rho * std::sqrt(c) / 2, c);
      },
      vrm::pi);
}

BreusingGeometricDescriptor::BreusingGeometricDescriptor()
    : FamilyDescriptor("Breusing geometric", "geometric", "Breusing") {
  Add<BreusingGeometricPolar>(Aspect::ProjectionAspects::Polar, DatumModels::Spherical, NoParameters(),
                              AltNames("Breusing geometric"), AltNames("geometric"), Cap(120), kRelativeToCentre,
                              PolarCentre(), 0);
}

bool BreusingOptimFilter::operator==(const DegreesFilter& other) const {
  return dynamic_cast<const BreusingOptimFilter*>(&other) != nullptr;
}
bool BreusingOptimFilter::Verify(const vrm::Degrees& value) const { return value.Value() >= 0 && value.Value() < 180; }
bool BreusingOptimFilter::Verify(const vrm::Degrees& value, vrm::Degrees* corrected) const {
  return VerifyOr(*this, value, corrected, vrm::Degrees(90));
}

// K = integral of (h1 + k1) sin z / integral of (h1^2 + k1^2) sin z from 0 to the radius,
// h1 and k1 the scales of tan(z/4); a series where the closed form cancels.
void BreusingHarmonicPolar::Initialize() {
  const vrm::Degrees radius = Corrected(ParameterAt<DegreesParameterValue>(*this, 0), BreusingOptimFilter());
  const double beta = radius.Value() * vrm::toRadians, b = beta / 2;
  if (b < 0.001) {
    const double beta2 = beta * beta;
    fK = 4 - beta2 / 4 - beta2 * beta2 / 192;
  } else {
    const double s = vrm::Sin(b / 2), t = vrm::Tan(b / 2);
    fK = 4 * s * s / (-vrm::Ln(vrm::Cos(b)) - t * t);
  }
  SetBoundariesImpl();
}

Vector2 BreusingHarmonicPolar::FImpl(const SphericalCycle& p) const {
  return PolarPoint(fK * vrm::Tan((vrm::piHalf - p.phi) / 4), p.lambda);
}

void BreusingHarmonicPolar::SetBoundariesImpl() { SetBounds(GetAzimuthalPath(this)); }

BreusingHarmonicDescriptor::BreusingHarmonicDescriptor()
    : FamilyDescriptor("Breusing harmonic", "harmonic", "Breusing") {
  Add<BreusingHarmonicPolar>(
      Aspect::ProjectionAspects::Polar, DatumModels::Spherical,
      Parameters({std::make_shared<DegreesParameterValue>(UTF8String("Radius of minimum error 0 \u2264 R < 180\u00b0"),
                                                          vrm::Degrees(90), std::make_shared<BreusingOptimFilter>())}),
      AltNames("Breusing harmonic"), AltNames("harmonic"), WholeGlobe(), kRelativeToGraticule, PolarCentre(), 0);
}

// ===========================================================================
// Regular star

bool StarFilter::operator==(const WholeFilter& other) const {
  return typeid(other) == typeid(StarFilter);
}
bool StarFilter::Verify(const uint32_t& value) const { return value >= 3 && value <= 24; }
bool StarFilter::Verify(const uint32_t& value, uint32_t* corrected) const {
  return VerifyOr(*this, value, corrected, 6u);
}

void RegularStarPolar::Initialize() {
  fSector = vrm::Nan;
  fN = Corrected(ParameterAt<WholeParameterValue>(*this, 0), StarFilter());
  fSector = (360.0 / fN) * vrm::toRadians;
  fInverseSector = 1 / fSector;
  SetBoundariesImpl();
}

void RegularStarPolar::Guts(double rho2, double u1, double v1, double u2, double a, double b, double& u,
                            double& v) const {
  const double m = a * b, c = v1 - m * u1;
  double r1, r2;
  vrm::Quadratic(m * m + 1, 2 * m * c, c * c - rho2, &r1, &r2);
  const double lo = std::min(u1, u2), hi = std::max(u1, u2);
  if (r1 >= lo && r1 <= hi) {
    u = r1;
  } else if (r2 >= lo && r2 <= hi) {
    u = r2;
  } else {
    // Rounding left no root between the ends: the end nearest a root.
    double best;
    if (std::fabs(u2 - r1) < std::fabs(u1 - r1)) {
      u = u2;
      best = std::fabs(u2 - r1);
    } else {
      u = u1;
      best = std::fabs(u1 - r1);
    }
    if (std::fabs(u1 - r2) < best) {
      u = u1;
      best = std::fabs(u1 - r2);
    }
    if (std::fabs(u2 - r2) < best) u = u2;
  }
  v = m * u + c;
}

// Southern points lie at distance rho on the segment from their meridian's point on the
// equator's circle to the tip of their spike.
Vector2 RegularStarPolar::FImpl(const SphericalCycle& p) const {
  if (!InStandardGeographicRange(p)) return NoPoint();
  const double rho = vrm::piHalf - p.phi;
  if (p.phi >= 0) return PolarPoint(rho, p.lambda);
  const double theta = double(Spike(p.lambda)) * fSector - vrm::piHalf;
  double s, c;
  vrm::SinCos(theta, &s, &c);
  const Vector2 tip(vrm::pi * c, vrm::pi * s);
  vrm::SinCos(p.lambda - vrm::piHalf, &s, &c);
  const Vector2 q(vrm::piHalf * c, vrm::piHalf * s);
  const double dx = tip.x - q.x, dy = tip.y - q.y;
  Vector2 r;
  if (std::fabs(dx) > std::fabs(dy))
    Guts(rho * rho, q.x, q.y, tip.x, dy, 1 / dx, r.x, r.y);
  else
    Guts(rho * rho, q.y, q.x, tip.y, dx, 1 / dy, r.y, r.x);
  return r;
}

// Spike by spike: out from a notch to the tip west of it, back in along the spike's other
// edge, and across the next notch; the offsets keep each edge on its own spike's side.
void RegularStarPolar::SetBoundariesImpl() {
  constexpr double epsilon = 16 * vrm::granularity;
  const double w = 360.0 / fN;
  using BoundingPlaneCurves::NewMeridian;
  using BoundingPlaneCurves::NewParallel;
  auto meridian = [](double lambda) { return vrm::Longitude(WrapLongitude(lambda)); };
  std::vector<BoundingPlaneCurves::CurvePtr> curves;
  double b = -w / 2;
  for (uint32_t i = 0; i < fN; ++i) {
    curves.push_back(NewMeridian(this, meridian(b * vrm::toRadians - epsilon), vrm::Latitude(0),
                                 vrm::Latitude(-vrm::piHalf)));
    double next = b - w;
    if (next < -180) next += 360;
    const double edge = next * vrm::toRadians;
    curves.push_back(NewMeridian(this, meridian(edge + epsilon), vrm::Latitude(-vrm::piHalf), vrm::Latitude(0)));
    curves.push_back(NewParallel(this, vrm::Latitude(0), meridian(edge + epsilon), meridian(edge - epsilon),
                                 BoundingPlaneCurves::West));
    b = next;
  }
  SetBounds(OutlinePath(curves));
}

RegularStarDescriptor::RegularStarDescriptor() : FamilyDescriptor("regular star", "regular star") {
  Add<RegularStarPolar>(
      Aspect::ProjectionAspects::Polar, DatumModels::Spherical,
      Parameters({std::make_shared<WholeParameterValue>(UTF8String("Spike count (integer) 3 \u2264 n \u2264 24"), 6u,
                                                        std::make_shared<StarFilter>())}),
      AltNames("regular star"), AltNames("regular star"), WholeGlobe(), kRelativeToGraticule, PolarCentre(), 0);
}

// ===========================================================================
// Quasiazimuthal equal-area polygon

bool PolygonFilter::operator==(const WholeFilter& other) const {
  return typeid(other) == typeid(PolygonFilter);
}
bool PolygonFilter::Verify(const uint32_t& value) const { return value >= 3 && value <= 999; }
bool PolygonFilter::Verify(const uint32_t& value, uint32_t* corrected) const {
  return VerifyOr(*this, value, corrected, 5u);
}

// R makes the n triangles of area R^2 sin(2 pi / n) / 2 the sphere's 4 pi.
void PolygonQuasiazimuthalPolar::Initialize() {
  fN = 5;
  const ProjectionParameterArray* parameters = Const().parameters.get();
  if (parameters && parameters->size() > 0) fN = Corrected(ParameterAt<WholeParameterValue>(*this, 0), PolygonFilter());
  fInverseN = 1.0 / fN;
  vrm::SinCos(fInverseN * vrm::twoPi, &fSin, &fCos);
  fT = fSin / (fCos - 1);
  fR = 2 * std::sqrt(vrm::twoPi * fInverseN / fSin);
  fHalfSector = vrm::pi * fInverseN;
  fTwoPiT = vrm::twoPi * fT;
  fRT = fR * fT;
  fEdges.resize(2 * fN + 2);
  for (uint32_t j = 0; j < fEdges.size(); ++j) fEdges[j] = double(j) * vrm::pi * fInverseN;
  SetBoundariesImpl();
}

// alpha is the longitude's angle from a vertex direction, beta its angle from the nearer
// vertex direction of its half-sector; psi is the direction in which the triangle under
// the edge has the area of the sphere's lune up to the meridian (minus pi, the radius
// negative with it). The half-sector's side and parity are chosen without branches.
Vector2 PolygonQuasiazimuthalPolar::FImpl(const SphericalCycle& p) const {
  double alpha = p.lambda + fHalfSector;
  // Up to 2 pi the floor below is 0 or 1: a selection, as the points come in no order.
  if (alpha >= -vrm::pi && alpha <= vrm::twoPi)
    alpha = Choose(IsLess(vrm::pi, alpha), alpha - vrm::twoPi, alpha);
  else if (alpha < -vrm::pi || alpha > vrm::pi)
    alpha -= vrm::twoPi * std::floor((alpha + vrm::pi) / vrm::twoPi);
  alpha = Choose(IsLess(alpha, 0), alpha + vrm::twoPi, alpha);
  // Half-sector k, and the sector's edges k pi / n and (k + 1) pi / n as both forms of the sums
  // take them. From 0 to 2n, where truncation is the floor, they are the table's. NaN (odd, as
  // fmod makes it) and what an angle far out of range leaves take the floor; cvttsd2si is
  // defined for NaN too.
  const double q = alpha * fN * (1 / vrm::pi);
  int64_t whole = _mm_cvttsd_si64(_mm_set_sd(q));
  __m128d even;
  double low, high;
  if (q >= 0 && uint64_t(whole) < fEdges.size() - 1) {
    even = _mm_castsi128_pd(_mm_cvtsi64_si128((whole & 1) - 1));
    low = fEdges[whole];
    high = fEdges[whole + 1];
  } else {
    const double k = std::floor(q);
    whole = _mm_cvttsd_si64(_mm_set_sd(k));
    even = _mm_and_pd(_mm_cmpeq_sd(_mm_set_sd(k), _mm_set_sd(k)), _mm_castsi128_pd(_mm_cvtsi64_si128((whole & 1) - 1)));
    low = k * vrm::pi * fInverseN;
    high = (k + 1) * vrm::pi * fInverseN;
  }
  const double beta = Choose(even, alpha - low, high - alpha);
  const double v = beta * fN;
  // The parallel's scale depends on nothing of the sector: its sine shares the arctangent's pass.
  double psi, scale;
  Atan2AndSine(v * fT * fSin, v * fSin + fTwoPiT, vrm::pi / 4 - p.phi / 2, &psi, &scale);
  const double gamma = Choose(even, low, high) + Choose(even, psi, -psi);
  const double theta = gamma - vrm::piHalf - fHalfSector;
  // Both angles' sines and cosines in one pass (SinCos's bits; theta reduced as
  // SinCosInline<true> reduces it). Beyond 2.75 pi, and for NaN, SinCosInline<true> itself.
  double sinPsi, cosPsi, s, c;
  if (std::fabs(theta) < 2.75 * vrm::pi) {
    vrm::SinCosPair(vrm::Radians(psi), vrm::Radians(WithinTurns(theta)), &sinPsi, &cosPsi, &s, &c);
  } else {
    vrm::SinCosInline(vrm::Radians(psi), &sinPsi, &cosPsi);
    vrm::SinCosInline<true>(vrm::Radians(theta), &s, &c);
  }
  const double rho = fRT / (fT * cosPsi - sinPsi) * scale;
  return LanePoint(_mm_mul_pd(_mm_set1_pd(rho), _mm_set_pd(s, c)));
}

void PolygonQuasiazimuthalPolar::SetBoundariesImpl() { SetBounds(GetAzimuthalPath(this)); }

PolygonQuasiazimuthalDescriptor::PolygonQuasiazimuthalDescriptor()
    : FamilyDescriptor("quasiazimuthal equal-area polygon", "equal-area polygon") {
  Add<PolygonQuasiazimuthalPolar>(
      Aspect::ProjectionAspects::Polar, DatumModels::Spherical,
      Parameters({std::make_shared<WholeParameterValue>(UTF8String("Polygon vertex count n \u2265 3"), 5u,
                                                        std::make_shared<PolygonFilter>())}),
      AltNames("quasiazimuthal equal-area polygon"), AltNames("equal-area polygon"), WholeGlobe(),
      kRelativeToGraticule, PolarCentre(), 8);
}

// ===========================================================================
// Fisheye

bool FisheyeMagnificationFilter::operator==(const RealFilter& other) const {
  return typeid(other) == typeid(FisheyeMagnificationFilter);
}
bool FisheyeMagnificationFilter::Verify(const double& value) const { return value >= 1; }
bool FisheyeMagnificationFilter::Verify(const double& value, double* corrected) const {
  return VerifyOr(*this, value, corrected, 5.0);
}

bool FisheyeSpreadFilter::operator==(const WholeFilter& other) const {
  return typeid(other) == typeid(FisheyeSpreadFilter);
}
// The forward sums up to mu terms per point: a spread from a document stays bounded.
bool FisheyeSpreadFilter::Verify(const uint32_t& value) const { return value <= 10000; }
bool FisheyeSpreadFilter::Verify(const uint32_t& value, uint32_t* corrected) const {
  return VerifyOr(*this, value, corrected, 8u);
}

void FisheyePolar::Initialize() {
  const auto& beta = ParameterAt<RealParameterValue>(*this, 0);
  const auto& mu = ParameterAt<WholeParameterValue>(*this, 1);
  fBeta = Corrected(beta, FisheyeMagnificationFilter());
  fMu = Corrected(mu, FisheyeSpreadFilter());
  double e = 1;
  fRatios.clear();
  for (uint32_t j = 1; j <= fMu; ++j) {
    const double m = 1 / double(j + j);
    e = e / (m + 1);
    fRatios.push_back(1 - m);
  }
  fProduct = e;
  SetBoundariesImpl();
}

// The integral of cos^(2 mu + 1) from 0 to z/2 is e sin(z/2) g, with g the sum for j = 0 ... mu
// of c^j (2j - 1)!! / (2j)!!, c = cos^2(z/2). Its terms fall at least by the factor c, so the
// sum may stop once the bound T / (1 - c) on what remains no longer changes g. Once it does
// not, no later term (none larger than T / (1 - c)) changes g either: the test runs only after
// the first term and every eighth one after it, and g is the same as if it ran after each.
Vector2 FisheyePolar::FImpl(const SphericalCycle& p) const {
  // Both angles' sines and cosines in one pass. One SinCos gives vrm::Sin and vrm::Cos but
  // for the sign of the cosine's zero.
  const double z = vrm::piHalf - p.phi;
  double s, c, sl, cl;
  vrm::SinCosPair(vrm::Radians(z / 2), vrm::Radians(p.lambda), &s, &c, &sl, &cl);
  const double c2 = c * c, rest = s * s;
  double g = 1, t = 1;
  const double* ratio = fRatios.data();
  const double* const end = ratio + fRatios.size();
  // The first term's product with t = 1 is the term itself: one product fewer on the chain.
  if (ratio != end) {
    t = *ratio++ * c2;
    g = g + t;
  }
  while (ratio != end) {
    if (end - ratio >= 8) {
      // A whole block, unrolled: the same terms in the same order.
      for (int j = 0; j < 8; ++j) {
        t = ratio[j] * c2 * t;
        g = g + t;
      }
      ratio += 8;
    } else {
      // The last terms, fewer than eight, unrolled as well: from end - m on, in order.
      const auto term = [&](int j) {
        t = end[-j] * c2 * t;
        g = g + t;
      };
      switch (end - ratio) {
        case 7: term(7); [[fallthrough]];
        case 6: term(6); [[fallthrough]];
        case 5: term(5); [[fallthrough]];
        case 4: term(4); [[fallthrough]];
        case 3: term(3); [[fallthrough]];
        case 2: term(2); [[fallthrough]];
        case 1: term(1);
      }
      ratio = end;
    }
    if (ratio != end && g + t / rest == g) break;
  }
  const double rho = 2 * (fBeta - 1) * s * fProduct * g + z;
  if (cl == 0) cl = vrm::Cos(p.lambda);
  return LanePoint(_mm_mul_pd(_mm_set_pd(-cl, sl), _mm_set1_pd(rho)));
}

void FisheyePolar::SetBoundariesImpl() { SetBounds(GetAzimuthalPath(this)); }

FisheyeDescriptor::FisheyeDescriptor() : FamilyDescriptor("fisheye", "fisheye") {
  Add<FisheyePolar>(
      Aspect::ProjectionAspects::Polar, DatumModels::Spherical,
      Parameters({std::make_shared<RealParameterValue>(UTF8String("Central magnification 1 \u2264 \u00df << \u221e"),
                                                       5.0, std::make_shared<FisheyeMagnificationFilter>()),
                  std::make_shared<WholeParameterValue>(UTF8String("Spread (integer) 0 \u2264 \u00b5 << \u221e"), 8u,
                                                        std::make_shared<FisheyeSpreadFilter>())}),
      AltNames("fisheye"), AltNames("fisheye"), WholeGlobe(), kRelativeToGraticule, PolarCentre(), 0);
}

// ===========================================================================
// Azimuthal extruded globe

const char* ExtrudedGlobePolar::Error::what() const noexcept {
  switch (fCode) {
    case eNotEnoughParameters:
      return "ExtrudedGlobePolar::Error: Not enough parameters.";
    case eRadiiNotIncreasing:
      return "ExtrudedGlobePolar::Error: Each successive parallel must have a greater radius than the last";
    default:
      return "ExtrudedGlobePolar::Error: Unknown error.";
  }
}

// Node i at distance i (pi/2) / N from the pole; a radius that is not a number fails like
// one that does not grow.
std::vector<Vector2> ExtrudedGlobePolar::Nodes() const {
  const ProjectionParameterArray* parameters = Const().parameters.get();
  const uint64_t n = parameters ? parameters->size() : 0;
  if (n <= 3) throw Error(Error::eNotEnoughParameters);
  std::vector<Vector2> nodes(n + 1, Vector2(vrm::Nan, vrm::Nan));
  const double step = vrm::piHalf / double(n);
  nodes[0] = Vector2(0, 0);
  for (uint64_t i = 1; i <= n; ++i) {
    const double r = dynamic_cast<const RealParameterValue&>(*(*parameters)[i - 1]).Get();
    nodes[i] = Vector2(double(i) * step, r);
    if (!std::isfinite(r) || nodes[i - 1].y >= r) throw Error(Error::eRadiiNotIncreasing);
  }
  const double q = vrm::piHalf / nodes[n].y;
  for (Vector2& node : nodes) node.y *= q;
  return nodes;
}

std::shared_ptr<const Spline> ExtrudedGlobePolar::InitSpline() const {
  return std::make_shared<const Spline>(Nodes(), vrm::Nan, vrm::Nan);
}

// The nodes with Spline's second derivatives for natural ends.
void ExtrudedGlobePolar::Initialize() {
  const std::vector<Vector2> nodes = Nodes();
  const std::size_t n = nodes.size();
  const std::vector<double> y2 = Spline(nodes, vrm::Nan, vrm::Nan).SecondDerivatives();
  auto X = [&](std::size_t i) { return nodes[i].x; };
  auto Y = [&](std::size_t i) { return nodes[i].y; };
  fNodes.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double h = i + 1 < n ? X(i + 1) - X(i) : vrm::Nan;
    fNodes[i] = Node{X(i), Y(i), y2[i], h, h * h};
  }
  fInverseStep = double(n - 1) / vrm::piHalf;
  fEquator = Radius(vrm::piHalf);
  fVersion = Const().parameters->size() == 9 ? Version(kBaseVersion) : Version(kBaseVersion) + 1;
  SetBoundariesImpl();
}

// Spline's search gives the last node at or below z (the first interval below the table, the
// last beyond it and for NaN); the even spacing gives it but for rounding at the nodes.
double ExtrudedGlobePolar::Radius(double z) const {
  const int last = static_cast<int>(fNodes.size()) - 2;
  const double g = z * fInverseStep;
  int lo = last;
  // Below 1 (and below 0) the truncation's 0 or less gives 0, without a branch: the caps near
  // the poles come in no order. The search runs only where the guess misses.
  if (g < last) lo = std::max(_mm_cvttsd_si32(_mm_set_sd(g)), 0);
  if (z >= fNodes[lo + 1].x || z < fNodes[lo].x) {
    while (lo < last && z >= fNodes[lo + 1].x) ++lo;
    while (lo > 0 && z < fNodes[lo].x) --lo;
  }
  const Node& a = fNodes[lo];
  const Node& b = fNodes[lo + 1];
  // A and B side by side in one register, each lane in the scalar operations.
  const __m128d AB = _mm_div_pd(_mm_set_pd(z - a.x, b.x - z), _mm_set1_pd(a.h));
  const __m128d values = _mm_mul_pd(AB, _mm_set_pd(b.y, a.y));
  const __m128d cubes = _mm_mul_pd(_mm_sub_pd(_mm_mul_pd(_mm_mul_pd(AB, AB), AB), AB), _mm_set_pd(b.second, a.second));
  const double yA = _mm_cvtsd_f64(values), yB = _mm_cvtsd_f64(_mm_unpackhi_pd(values, values));
  const double cA = _mm_cvtsd_f64(cubes), cB = _mm_cvtsd_f64(_mm_unpackhi_pd(cubes, cubes));
  return yA + yB + (cA + cB) * a.hh / 6;
}

Vector2 ExtrudedGlobePolar::FImpl(const SphericalCycle& p) const {
  const double z = vrm::piHalf - p.phi;
  // Selections rather than branches: the hemispheres come in no order.
  const __m128d south = IsLess(vrm::piHalf, z);
  const double r = Radius(Choose(south, vrm::pi - z, z));
  const double rho = Choose(south, 2 * fEquator - r, r);
  double s, c;
  SinCosBothLanes(p.lambda, &s, &c);
  return LanePoint(_mm_mul_pd(_mm_set_pd(-c, s), _mm_set1_pd(rho)));
}

void ExtrudedGlobePolar::SetBoundariesImpl() { SetBounds(GetAzimuthalPath(this)); }

namespace {

struct Radius {
  const char* label;
  double value;
};

std::shared_ptr<const ProjectionParameterArray> Radii(std::initializer_list<Radius> radii) {
  auto parameters = std::make_shared<ProjectionParameterArray>();
  for (const Radius& r : radii)
    parameters->push_back(std::make_shared<RealParameterValue>(UTF8String(r.label), r.value), true, true);
  return parameters;
}

}  // namespace

ExtrudedGlobeDescriptor::ExtrudedGlobeDescriptor() : FamilyDescriptor("azimuthal extruded globe", "extruded globe") {
  const ProjectionCenter centre(vrm::Latitude(vrm::piHalf), vrm::Longitude(0), vrm::Radians(0));
  // clang-format off
  const auto current = Radii({
      {"Radius of 85\u00b0 parallel (any scale, any units)", 10.5},
      {"Radius of 80\u00b0 parallel (scale & units of 85\u00b0)", 21.5},
      {"Radius of 75\u00b0 parallel (scale & units of 85\u00b0)", 32.5},
      {"Radius of 70\u00b0 parallel (scale & units of 85\u00b0)", 41.0},
      {"Radius of 65\u00b0 parallel (scale & units of 85\u00b0)", 50.5},
      {"Radius of 60\u00b0 parallel (scale & units of 85\u00b0)", 60.0},
      {"Radius of 55\u00b0 parallel (scale & units of 85\u00b0)", 69.5},
      {"Radius of 50\u00b0 parallel (scale & units of 85\u00b0)", 79.5},
      {"Radius of 45\u00b0 parallel (scale & units of 85\u00b0)", 90.0},
      {"Radius of 40\u00b0 parallel (scale & units of 85\u00b0)", 100.5},
      {"Radius of 35\u00b0 parallel (scale & units of 85\u00b0)", 111.5},
      {"Radius of 30\u00b0 parallel (scale & units of 85\u00b0)", 122.5},
      {"Radius of 25\u00b0 parallel (scale & units of 85\u00b0)", 134.0},
      {"Radius of 20\u00b0 parallel (scale & units of 85\u00b0)", 145.5},
      {"Radius of 15\u00b0 parallel (scale & units of 85\u00b0)", 157.0},
      {"Radius of 10\u00b0 parallel (scale & units of 85\u00b0)", 171.0},
      {"Radius of  5\u00b0 parallel (scale & units of 85\u00b0)", 181.5},
      {"Radius of  0\u00b0 parallel (scale & units of 85\u00b0)", 193.0}});
  const auto version768 = Radii({
      {"Radius of 80\u00b0 parallel (any scale, any units)", 1.98},
      {"Radius of 70\u00b0 parallel (same scale & units)", 4.05},
      {"Radius of 60\u00b0 parallel (same scale & units)", 5.94},
      {"Radius of 50\u00b0 parallel (same scale & units)", 7.62},
      {"Radius of 40\u00b0 parallel (same scale & units)", 9.1},
      {"Radius of 30\u00b0 parallel (same scale & units)", 10.42},
      {"Radius of 20\u00b0 parallel (same scale & units)", 11.72},
      {"Radius of 10\u00b0 parallel (same scale & units)", 12.91},
      {"Radius of  0\u00b0 parallel (same scale & units)", 13.89}});
  // clang-format on
  const uint64_t index =
      Add<ExtrudedGlobePolar>(Aspect::ProjectionAspects::Polar, DatumModels::Spherical, current,
                              AltNames("azimuthal extruded globe"), AltNames("extruded globe"), WholeGlobe(),
                              kRelativeToGraticule, centre, 0);
  AddVersion<ExtrudedGlobePolar>(index, IProjection::Version(IProjection::kBaseVersion),
                                 Aspect::ProjectionAspects::Polar, DatumModels::Spherical, version768,
                                 AltNames("azimuthal extruded globe"), AltNames("extruded globe"), WholeGlobe(),
                                 kRelativeToGraticule, centre, 0);
}

// ===========================================================================
// Miller oblated stereographic

bool MillerRadiusFilter::operator==(const DegreesFilter& other) const {
  return dynamic_cast<const MillerRadiusFilter*>(&other) != nullptr;
}
bool MillerRadiusFilter::Verify(const vrm::Degrees& value) const { return value.Value() > 0 && value.Value() < 90; }
bool MillerRadiusFilter::Verify(const vrm::Degrees& value, vrm::Degrees* corrected) const {
  return DegreesFilter().Verify(value, corrected);
}

bool MillerEastWestFilter::Verify(const vrm::Degrees& value, vrm::Degrees* corrected) const {
  return VerifyOr(*this, value, corrected, vrm::Degrees(kDefault));
}

bool MillerNorthSouthFilter::Verify(const vrm::Degrees& value, vrm::Degrees* corrected) const {
  return VerifyOr(*this, value, corrected, vrm::Degrees(kDefault));
}

// A and B are the squared tangents of half the east-west and north-south radii.
void MillerOblated::Initialize() {
  fRotation.reset();
  const vrm::Degrees a = Corrected(ParameterAt<DegreesParameterValue>(*this, 0), MillerEastWestFilter());
  const vrm::Degrees b = Corrected(ParameterAt<DegreesParameterValue>(*this, 1), MillerNorthSouthFilter());
  const double cosA = vrm::Cos(a.Value() * vrm::toRadians), cosB = vrm::Cos(b.Value() * vrm::toRadians);
  const double A = (1 - cosA) / (1 + cosA), B = (1 - cosB) / (1 + cosB);
  const double c = (B - A) / (B * B + ((A * A + A) + B));
  fC = c / 12;
  fF = 1 / std::sqrt((c * A + 1) * (A + 1));
  fRotation = std::make_shared<const CoordinateRotation>(
      ProjectionCenter(vrm::Latitude(0), vrm::Longitude(0), vrm::Radians(0)),
      ProjectionCenter(vrm::Latitude(18 * vrm::toRadians), vrm::Longitude(20 * vrm::toRadians), vrm::Radians(0)));
  SetBoundariesImpl();
}

// North of 15° N from 135° W to 178° E, south of it from 105° W to 150° E.
namespace {

// The domain's corners in degrees: longitudes west to east of the northern part (from the
// southern edge at latitude kMillerSouth), and of the southern part below it.
constexpr double kMillerWest = -135, kMillerEast = 178, kMillerSouthWest = -105, kMillerSouthEast = 150;
constexpr double kMillerSouth = 15;

}  // namespace

bool MillerOblated::InDomainImpl(const SphericalCycle& p) const {
  if (!InStandardGeographicRange(p)) return false;
  const double lambda = WrapLongitude(p.lambda);
  if (!(lambda <= kMillerEast * vrm::toRadians && lambda >= kMillerWest * vrm::toRadians)) return false;
  if (p.phi >= kMillerSouth * vrm::toRadians) return true;
  return lambda >= kMillerSouthWest * vrm::toRadians && lambda <= kMillerSouthEast * vrm::toRadians;
}

// The rotated point (cos phi' sin lambda', -cos phi' cos lambda', sin phi') comes from the
// rotation's matrix, so that no angle of it is needed.
Vector2 MillerOblated::FImpl(const SphericalCycle& p) const {
  if (!InDomainImpl(p)) return NoPoint();
  double sinPhi, cosPhi, sinLambda, cosLambda;
  vrm::SinCosPair(vrm::Radians(p.phi), vrm::Radians(p.lambda), &sinPhi, &cosPhi, &sinLambda, &cosLambda);
  const Vector3 r = Vector3(cosPhi * sinLambda, -cosPhi * cosLambda, sinPhi) * fRotation->Matrix();
  const double k = 2 / (1 - r.y);
  const double xs = k * r.x, ys = k * r.z;
  return Vector2(fF * xs * (1 - fC * (3 * ys * ys - xs * xs)), fF * ys * (1 + fC * (3 * xs * xs - ys * ys)));
}

// Newton on z + C z^3 = w / F from z = w / F, then the stereographic plane and the rotation undone.
SphericalCycle MillerOblated::InverseStart(const Vector2& p) const {
  const Complex t(p.x / fF, p.y / fF);
  if (!std::isfinite(t.re) || !std::isfinite(t.im)) return SphericalCycle();
  Complex z = t;
  for (int step = 0; step < 50; ++step) {
    // f = z + C z^3 - t and f' = 1 + 3 C z^2.
    const Complex z2 = z * z, derivative = 1 + 3 * fC * z2;
    if (!(AbsSq(derivative) > 0)) return SphericalCycle();
    const Complex s = (z + fC * (z2 * z) - t) / derivative;
    z -= s;
    if (AbsSq(s) <= 1e-32 * (1 + AbsSq(z))) break;
  }
  if (!std::isfinite(z.re) || !std::isfinite(z.im)) return SphericalCycle();
  const SphericalCycle s = MillerPoint(z);
  if (fC == 0 || InDomainImpl(s)) return s;
  // Beyond the cubic's critical points (the far east) Newton can reach a root outside the domain;
  // the other two solve z'^2 + z z' + z^2 + 1 / C = 0, polished by Newton.
  const Complex r = Sqrt(-3.0 * (z * z) - 4 / fC);
  for (Complex o : {(r - z) / 2, (-z - r) / 2}) {
    for (int step = 0; step < 3; ++step) {
      const Complex o2 = o * o;
      o -= (o + fC * (o2 * o) - t) / (1 + 3 * fC * o2);
    }
    const SphericalCycle q = MillerPoint(o);
    if (InDomainImpl(q)) return q;
  }
  return s;
}

// The stereographic point's unit vector, k = 2 / (1 - r.y), back through the rotation.
SphericalCycle MillerOblated::MillerPoint(const Complex& z) const {
  const double q = AbsSq(z) / 4, a = 1 / (1 + q);
  const Vector3 r(z.re * a, (q - 1) * a, z.im * a);
  const Matrix33& m = fRotation->Matrix();
  const double vx = r.x * m.m0 + r.y * m.m1 + r.z * m.m2, vy = r.x * m.m3 + r.y * m.m4 + r.z * m.m5,
               vz = r.x * m.m6 + r.y * m.m7 + r.z * m.m8;
  if (!std::isfinite(vx) || !std::isfinite(vy) || !std::isfinite(vz)) return SphericalCycle();
  double phi = std::atan2(vz, std::hypot(vx, vy)), lambda = std::atan2(vx, -vy);
  // A point of the domain's border comes back within rounding of it, on either side: onto it.
  const auto snap = [](double& a, std::initializer_list<double> edges) {
    for (double e : edges)
      if (std::fabs(a - e * vrm::toRadians) <= 1e-12) a = e * vrm::toRadians;
  };
  snap(phi, {kMillerSouth});
  snap(lambda, {kMillerWest, kMillerSouthWest, kMillerSouthEast, kMillerEast});
  return SphericalCycle(phi, lambda, 0, 0);
}

// The domain's border, 2^-44 degrees inside it.
void MillerOblated::SetBoundariesImpl() {
  constexpr double e = 512 * vrm::granularity;
  auto lat = [](double degrees) { return vrm::Latitude(degrees * vrm::toRadians); };
  auto lon = [](double degrees) { return vrm::Longitude(degrees * vrm::toRadians); };
  using BoundingPlaneCurves::NewMeridian;
  using BoundingPlaneCurves::NewParallel;
  const double south = kMillerSouth + e;
  SetBounds(OutlinePath(
      {NewMeridian(this, lon(kMillerSouthWest + e), lat(-90 + e), lat(south)),
       NewParallel(this, lat(south), lon(kMillerSouthWest + e), lon(kMillerWest + e), BoundingPlaneCurves::West),
       NewMeridian(this, lon(kMillerWest + e), lat(south), lat(90 - e)),
       NewParallel(this, lat(90 - e), lon(kMillerWest + e), lon(kMillerEast - e), BoundingPlaneCurves::East),
       NewMeridian(this, lon(kMillerEast - e), lat(90 - e), lat(south)),
       NewParallel(this, lat(south), lon(kMillerEast - e), lon(kMillerSouthEast - e), BoundingPlaneCurves::West),
       NewMeridian(this, lon(kMillerSouthEast - e), lat(south), lat(-90 + e))}));
}

MillerOblatedDescriptor::MillerOblatedDescriptor()
    : FamilyDescriptor("Miller oblated stereographic", "oblated stereographic") {
  Add<MillerOblated>(
      Aspect::ProjectionAspects::Custom, DatumModels::Spherical,
      Parameters({std::make_shared<DegreesParameterValue>(UTF8String("East/west elliptical radius in degrees"),
                                                          vrm::Degrees(MillerEastWestFilter::kDefault),
                                                          std::make_shared<MillerEastWestFilter>()),
                  std::make_shared<DegreesParameterValue>(UTF8String("North/south elliptical radius in degrees"),
                                                          vrm::Degrees(MillerNorthSouthFilter::kDefault),
                                                          std::make_shared<MillerNorthSouthFilter>())}),
      AltNames("Miller oblated stereographic"), AltNames("oblated stereographic"),
      std::make_shared<CornersUserPathSpec>(vrm::DegreesLatitude(80), vrm::DegreesLatitude(-40),
                                            vrm::DegreesLongitude(-30), vrm::DegreesLongitude(70)),
      kRelativeToGraticule,
      ProjectionCenter(vrm::DegreesLatitude(18), vrm::DegreesLongitude(20), vrm::Degrees(0)), 4);
}

// ===========================================================================
// Presets

namespace {

// What a preset sets in its clone of the base's default factory; a default centre or boundary
// left empty is the base's.
struct Preset {
  const char* base;
  const char* moniker;
  const char* menuMoniker;
  std::optional<ProjectionCenter> centre;
  std::shared_ptr<const UserPathSpec> boundary;
};

// The base's default factory, cloned and re-initialised with the preset's parameters, names,
// invariants, centre and boundary, and no traits.
ProjectionFactoryPtr PresetFactory(const ProjectionDescriptorPtr& base, const Preset& preset,
                                   std::shared_ptr<const ProjectionParameterArray> parameters,
                                   const ProjectionInvariants& invariants) {
  const std::shared_ptr<IProjectionFactory> factory = base->DefaultAspect()->Clone();
  const std::shared_ptr<const Aspect> aspect = factory->GetAspect();
  factory->Initialize(kVersion, aspect->GetProjectionAspect(), *aspect->GetAspectDatum(), std::move(parameters),
                      AltNames(preset.moniker), AltNames(preset.menuMoniker), invariants,
                      preset.boundary ? preset.boundary : factory->DefaultBoundary(), factory->DefaultPolicy(),
                      preset.centre.value_or(factory->DefaultCenter()), ProjectionTraitsSet(),
                      factory->DefaultInterruption(), factory->DefaultPrimeMeridian(), nullptr);
  return factory;
}

// The base's default parameters with entry 0 set to the value, keeping its label and filter.
template <class V>
std::shared_ptr<ProjectionParameterArray> FirstSetTo(const ProjectionDescriptorPtr& base,
                                                     const typename V::value_type& value) {
  std::shared_ptr<ProjectionParameterArray> parameters = base->DefaultAspect()->GetDefaultParameters()->Clone();
  std::shared_ptr<ProjectionParameterValue> first = (*parameters)[0]->Clone();
  dynamic_cast<V&>(*first).Set(value);
  (*parameters)[0] = first;
  return parameters;
}

template <class D>
ProjectionDescriptorPtr FarsidePreset(const Preset& preset, double distance) {
  const ProjectionDescriptorPtr base = GetProjectionByName(UTF8String(preset.base));
  auto parameters = FirstSetTo<RealParameterValue>(base, distance);
  const ProjectionInvariants invariants(false, false, false, *parameters, {true});
  return std::make_shared<D>(base, PresetFactory(base, preset, parameters, invariants));
}

ProjectionCenter CentreDegrees(double latitude) {
  return ProjectionCenter(vrm::DegreesLatitude(latitude), vrm::DegreesLongitude(0), vrm::Degrees(0));
}

constexpr const char* kFarside = "far-side perspective";

}  // namespace

#define VRM_AZIMUTHAL_PRESET_CONSTRUCTOR(Self, full, menu, family)                                 \
  Self::Self(const ProjectionDescriptorPtr& base, ProjectionFactoryPtr factory)                      \
      : SpecializationDescriptor(kVersion, UTF8String(full), UTF8String(menu), UTF8String(family), base, \
                                 std::move(factory)) {}

VRM_AZIMUTHAL_PRESET_CONSTRUCTOR(LorgnaDescriptor, "Lorgna", "Lorgna", "")
VRM_AZIMUTHAL_PRESET_CONSTRUCTOR(BerghausStarDescriptor, "Berghaus star", "Berghaus star", "")
VRM_AZIMUTHAL_PRESET_CONSTRUCTOR(ClarkeTwilightDescriptor, "Clarke twilight", "Clarke twilight", "perspective")
VRM_AZIMUTHAL_PRESET_CONSTRUCTOR(GretschelDescriptor, "Gretschel", "Gretschel", "perspective")
VRM_AZIMUTHAL_PRESET_CONSTRUCTOR(AMSLunarDescriptor, "AMS lunar", "AMS lunar", "perspective")
VRM_AZIMUTHAL_PRESET_CONSTRUCTOR(LowryDescriptor, "Lowry", "Lowry", "perspective")
VRM_AZIMUTHAL_PRESET_CONSTRUCTOR(FischerPerspectiveDescriptor, "Fischer far-side perspective", "Fischer",
                                 "perspective")

ProjectionDescriptorPtr GetLorgna() {
  const Preset preset{"Lambert azimuthal equal-area", "Lorgna", "Lorgna", CentreDegrees(90), nullptr};
  const ProjectionDescriptorPtr base = GetProjectionByName(UTF8String(preset.base));
  auto parameters = base->DefaultAspect()->GetDefaultParameters()->Clone();
  const ProjectionInvariants invariants(true, true, false, *parameters, {});
  return std::make_shared<LorgnaDescriptor>(base, PresetFactory(base, preset, parameters, invariants));
}

// The star's spike count, 5 in place of the base's 6.
ProjectionDescriptorPtr GetBerghausStar() {
  const Preset preset{"regular star", "Berghaus star", "Berghaus star", std::nullopt, nullptr};
  const ProjectionDescriptorPtr base = GetProjectionByName(UTF8String(preset.base));
  auto parameters = FirstSetTo<WholeParameterValue>(base, 5u);
  const ProjectionInvariants invariants(false, *parameters);
  return std::make_shared<BerghausStarDescriptor>(base, PresetFactory(base, preset, parameters, invariants));
}

ProjectionDescriptorPtr GetClarkeTwilight() {
  return FarsidePreset<ClarkeTwilightDescriptor>(
      {kFarside, "Clarke twilight", "Clarke twilight",
       ProjectionCenter(vrm::Latitude(23.5 * vrm::toRadians), vrm::Longitude(0), vrm::Radians(0)),
       std::make_shared<SmallCircleUserPathSpec>(SphericalDegrees(0, 0), vrm::Degrees(108))},
      1.4);
}

// The golden ratio.
ProjectionDescriptorPtr GetGretschel() {
  return FarsidePreset<GretschelDescriptor>({kFarside, "Gretschel", "Gretschel", std::nullopt, nullptr},
                                            (1 + std::sqrt(5.0)) / 2);
}

ProjectionDescriptorPtr GetAMSLunar() {
  return FarsidePreset<AMSLunarDescriptor>({kFarside, "AMS lunar", "AMS lunar", CentreDegrees(0), nullptr}, 1.53748);
}

ProjectionDescriptorPtr GetLowry() {
  return FarsidePreset<LowryDescriptor>({kFarside, "Lowry", "Lowry", std::nullopt, nullptr}, 1.6858);
}

ProjectionDescriptorPtr GetFischerPerspective() {
  return FarsidePreset<FischerPerspectiveDescriptor>(
      {kFarside, "Fischer far-side perspective", "Fischer", std::nullopt, nullptr}, 1 / (vrm::piHalf - 1));
}

// ===========================================================================
// The tilted perspective's self-test

namespace {

// A map's persisted choice of the tilted perspective over Washington, and New York there and
// back; it prints the point it gets back.
void TiltTest() {
  const auto datum = std::make_shared<const Datum>(
      Ellipsoid(UTF8String(), Meters(6371000), Meters(6371000), kNoEPSGCode));
  ProjectionComponents choice;
  choice.name = UTF8String("tilted perspective");
  choice.parameters = TiltedPerspective::Parameters(50, 500, 30);
  choice.datum = datum;
  choice.auxiliaryLatitude = AuxiliaryLatitudes::Geocentric;
  choice.center = ProjectionCenter(vrm::DegreesLatitude(39), vrm::DegreesLongitude(-77), vrm::Degrees(0));
  choice.matrix = Matrix22::Identity();
  choice.version = IProjection::Version(IProjection::kBaseVersion);
  choice.interruption = IInterruption::NewNil();
  choice.Setup();
  const IFullProjection& projection = *choice.mapFullProjection;
  const SphericalCycle point(41 * vrm::toRadians, -74 * vrm::toRadians, 0, 0);
  const SphericalCycle back = projection(projection(point));
  std::cout << "(" << back.phi << ", " << back.lambda << ", " << back.height << ")\n";
  TEST_EXPECT(std::fabs(back.phi - point.phi) <= 1e-9);
  TEST_EXPECT(std::fabs(back.lambda - point.lambda) <= 1e-9);
  TEST_EXPECT(back.height == 0);
}

}  // namespace

// ===========================================================================
// Registration: the family's one table, in registration order.

namespace {
template <class D>
ProjectionDescriptorPtr Make() {
  return std::make_shared<D>();
}
}  // namespace

const ProjectionDescriptorMakers& AzimuthalMakers() {
  static const ProjectionDescriptorMakers makers = [] {
    // clang-format off
    const ProjectionDescriptorMaker table[] = {
        Make<PolygonQuasiazimuthalDescriptor>,  // 1 "quasiazimuthal equal-area polygon"
        GetAMSLunar,  // 2 "AMS lunar", preset of "far-side perspective"
        Make<JamesDescriptor>,  // 3 "James far-side perspective"
        GetFischerPerspective,  // 4 "Fischer far-side perspective", preset of "far-side perspective"
        GetLowry,  // 5 "Lowry", preset of "far-side perspective"
        GetGretschel,  // 6 "Gretschel", preset of "far-side perspective"
        GetClarkeTwilight,  // 7 "Clarke twilight", preset of "far-side perspective"
        Make<FarsideDescriptor>,  // 8 "far-side perspective"
        Make<RegularStarDescriptor>,  // 9 "regular star"
        Make<LambertAzimuthalDescriptor>,  // 10 "Lambert azimuthal equal-area"
        Make<WeichelDescriptor>,  // 11 "Wiechel"
        Make<StereographicDescriptor>,  // 12 "stereographic"
        GetLorgna,  // 13 "Lorgna", preset of "Lambert azimuthal equal-area"
        Make<FisheyeDescriptor>,  // 14 "fisheye"
        Make<BreusingHarmonicDescriptor>,  // 15 "Breusing harmonic"
        Make<BreusingGeometricDescriptor>,  // 16 "Breusing geometric"
        GetBerghausStar,  // 17 "Berghaus star", preset of "regular star"
        Make<AzimuthalEquidistantDescriptor>,  // 18 "azimuthal equidistant"
        Make<AiryDescriptor>,  // 19 "Airy"
        Make<OrthographicDescriptor>,  // 20 "orthographic"
        Make<GnomonicDescriptor>,  // 21 "gnomonic"
        Make<TwoPointEquidistantDescriptor>,  // 22 "two-point equidistant"
        Make<TwoPointAzimuthalDescriptor>,  // 23 "two-point azimuthal"
        Make<ExtrudedGlobeDescriptor>,  // 24 "azimuthal extruded globe"
        Make<PerspectiveDescriptor>,  // 25 "vertical perspective"
        Make<MillerOblatedDescriptor>,  // 26 "Miller oblated stereographic"
        Make<TiltedPerspectiveDescriptor>,  // 27 "tilted perspective"
    };
    // clang-format on
    return ProjectionDescriptorMakers(std::begin(table), std::end(table));
  }();
  return makers;
}

namespace {

// The persistable filters, registered after the makers in this order.
// clang-format off
const ProjectionDescriptors::PersistableClass kFilters[] = {
    {"AiryRadiusFilter", RPOC_AiryRadiusFilter::Factory},
    {"BreusingOptimFilter", RPOC_BreusingOptimFilter::Factory},
    {"FisheyeMagnificationFilter", RPOC_FisheyeMagnificationFilter::Factory},
    {"FisheyeSpreadFilter", RPOC_FisheyeSpreadFilter::Factory},
    {"MillerRadiusFilter", RPOC_MillerRadiusFilter::Factory},
    {"MillerEastWestFilter", RPOC_MillerEastWestFilter::Factory},
    {"MillerNorthSouthFilter", RPOC_MillerNorthSouthFilter::Factory},
    {"StarFilter", RPOC_StarFilter::Factory},
    // (sic: the identifier documents hold for the polygon filter)
    {"PolyonFilter", RPOC_PolygonFilter::Factory},
};
// clang-format on

const bool kRegistered = [] {
  ProjectionDescriptors::RegisterFamily(AzimuthalMakers(), kFilters);
  TestCollector::RegisterTestFunction("TiltTest", &TiltTest);
  return true;
}();

}  // namespace
