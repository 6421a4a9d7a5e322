// The Mercator family: Gauss-Schreiber, the ellipsoidal transverse Mercator (series and
// exact), the Hotine oblique Mercator and the normal Mercator of sphere and ellipsoid.
#include "Mercator.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <string>

#include "AspectList.h"
#include "BoundingPlaneCurves.h"
#include "EllipticIntegrals.h"
#include "GeographicRange.h"
#include "Transcendental.h"
#include "IPlanePath.h"
#include "Interruption.h"
#include "ParametricCurve.h"
#include "ProjectionClass.h"
#include "ProjectionFactory.h"
#include "ProjectionManager.h"
#include "UserPathSpec.h"

namespace {

// Converts between latitude/longitude and plane points for the Mercator family, and hands the
// projections' descriptors to a registry during static initialization. A projection sets its
// constants before its outline, because most outlines are traced through its own forward
// transform. The transverse forms fold a point into the quarter with latitude 0 to 90° and
// longitude 0 to 90°, compute there, then restore the signs and the back half; in their plane
// north is negative x and east is positive y. The exact ellipsoidal forms share the stereographic
// step and the amplitude solver. UTM holds a transverse Mercator looked up by name, and shifts,
// turns and bounds its result.
constexpr double kPi = M_PI;

ProjectionNameListPtr NameList(std::initializer_list<const char*> names) {
  auto list = std::make_shared<ProjectionNameList>();
  for (const char* name : names) list->push_back(UTF8String(name));
  return list;
}

ProjectionCenter CentreDegrees(double phi, double lambda, double spin) {
  return ProjectionCenter(vrm::DegreesLatitude(phi), vrm::DegreesLongitude(lambda), vrm::Degrees(spin));
}

// Keeps an asin argument inside [-1, 1], where rounding could push it out by an ulp and turn the
// angle into NaN. A NaN argument comes out as 1, because both comparisons with it are false.
double Clamp1(double x) { return std::max(-1.0, std::min(1.0, x)); }

// The isometric-latitude factor tan(π/4 − φ/2) / ((1 − e·sin φ)/(1 + e·sin φ))^(e/2).
double HotineT(double phi, double e) {
  // At φ = 0 both factors are 1, so the result is 1. At φ = π/2 the tangent's argument is exactly
  // 0, so the result is 0 and its logarithm is minus infinity; callers that take the logarithm
  // have to deal with the pole.
  const double es = e * std::sin(phi);
  return std::tan(kPi / 4 - phi / 2) / std::exp(std::log((1 - es) / (1 + es)) * e / 2);
}

// One closed path of the curves, in order, as a one-path outline.
PlanePathListPtr OnePathOutline(std::initializer_list<IPlanePath::CurvePtr> curves) {
  // The curves are added as given and nothing is joined here, so each one has to begin where the
  // one before it ended, and the last has to end where the first began.
  auto path = IPlanePath::NewWritable();
  for (const auto& curve : curves) path->Add(curve);
  path->EndPath();
  auto paths = std::make_shared<std::vector<std::shared_ptr<IPlanePath::IWritable>>>();
  paths->push_back(path);
  return IPlanePath::ConvertToReadable(paths);
}

// A closed rectangle |x| <= xLimit, |y| <= yLimit as a one-path outline.
PlanePathListPtr RectangleOutline(double xLimit, double yLimit) {
  return OnePathOutline({NewLine(Vector2(-xLimit, -yLimit), Vector2(-xLimit, yLimit)),
                         NewLine(Vector2(-xLimit, yLimit), Vector2(xLimit, yLimit)),
                         NewLine(Vector2(xLimit, yLimit), Vector2(xLimit, -yLimit)),
                         NewLine(Vector2(xLimit, -yLimit), Vector2(-xLimit, -yLimit))});
}

// λ wrapped, then moved by whole turns for the cycle: cycle 0 in place, odd cycles toward
// the centre's side, even cycles to the far side, alternating.
double CycleAbscissa(double lambda, int32_t cycle) {
  // Worked for λ = 1: cycle 0 has m = 0 and stays at 1; cycle 1 has m = 1 and s = -1, giving 1 -
  // 2π; cycle 2 has m = 1 and s = 1, giving 1 + 2π; cycle 3 has m = 2 and gives 1 - 4π. For λ = -1
  // the signs are mirrored.
  lambda = WrapLongitude(lambda);
  const uint32_t n = static_cast<uint32_t>(cycle);
  const double m = static_cast<double>((n + 1) / 2);
  const double s = ((n % 2 == 1) != (lambda > 0)) ? 1 : -1;
  return lambda + s * m * 2 * kPi;
}

// The spherical ordinate ln tan(π/4 + φ/2), which is 0 at the equator and grows without bound
// toward a pole, so callers limit the latitude. MercatorLatitude below is its exact inverse.
double MercatorOrdinate(double phi) { return std::log(std::tan(phi / 2 + kPi / 4)); }
double MercatorLatitude(double y) { return 2 * (std::atan(std::exp(y)) - kPi / 4); }

// The rectangle between the meridians ±π and the parallels ±top, traced by f.
PlanePathListPtr MercatorOutline(const ForwardTransformation* f, double top) {
  using namespace BoundingPlaneCurves;
  // The four sides run up the western meridian, east along the top, down the eastern meridian and
  // back west along the bottom. The end of each is the start of the next, as OnePathOutline needs.
  // The parallel ±top must be short of the poles or the ordinate is not finite.
  return OnePathOutline({NewMeridian(f, vrm::Longitude(-kPi), vrm::Latitude(-top), vrm::Latitude(top)),
                         NewParallel(f, vrm::Latitude(top), vrm::Longitude(-kPi), vrm::Longitude(kPi), East),
                         NewMeridian(f, vrm::Longitude(kPi), vrm::Latitude(top), vrm::Latitude(-top)),
                         NewParallel(f, vrm::Latitude(-top), vrm::Longitude(kPi), vrm::Longitude(-kPi), West)});
}

bool IsBandLetter(char c) {
  const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u >= 'C' && u <= 'X' && u != 'I' && u != 'O';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// ---------------------------------------------------------------- filters

bool MercatorZoneFilter::operator==(const StringFilter& other) const {
  return dynamic_cast<const MercatorZoneFilter*>(&other) != nullptr;
}

// A zone text is one or two digits and a band letter. The length is tested before any character is
// read. A single digit must be 1 to 9, while two digits may have a leading zero, so "1C" and "01C"
// both pass and "00C" does not.
bool MercatorZoneFilter::Verify(const UTF8String& value) const {
  const std::string text(value.c_str());
  if (text.size() == 2) return text[0] >= '1' && text[0] <= '9' && IsBandLetter(text[1]);
  if (text.size() != 3 || !IsDigit(text[0]) || !IsDigit(text[1]) || !IsBandLetter(text[2])) return false;
  const int zone = (text[0] - '0') * 10 + (text[1] - '0');
  if (zone < 1 || zone > 60) return false;
  // In band X the zones 32, 34 and 36 do not exist, since their neighbours are widened to cover
  // them; UTM::Initialize holds the matching limits. The zone numbers here count from 1, whereas
  // fZone there counts from 0.
  const bool polarX = std::toupper(static_cast<unsigned char>(text[2])) == 'X';
  return !(polarX && (zone == 32 || zone == 34 || zone == 36));
}

bool MercatorZoneFilter::Verify(const UTF8String& value, UTF8String* corrected) const {
  // The verdict is taken before anything is written, so value and corrected may be the same
  // object, which is how ReadZone calls it. A refused text is replaced by "10T", and corrected may
  // be null when only the verdict is wanted.
  const bool valid = Verify(value);
  if (corrected) *corrected = valid ? value : UTF8String("10T");
  return valid;
}

bool MercatorNominalScale::operator==(const RealFilter& other) const {
  return dynamic_cast<const MercatorNominalScale*>(&other) != nullptr;
}

// The comparison is false for NaN as well as for zero and negative numbers, so the overload below
// replaces all of these with 1.
bool MercatorNominalScale::Verify(const double& value) const { return value > 0; }

bool MercatorNominalScale::Verify(const double& value, double* corrected) const {
  const bool valid = Verify(value);
  if (corrected) *corrected = valid ? value : 1.0;
  return valid;
}

// ---------------------------------------------------------------- Gauss-Schreiber

std::pair<double, double> GaussSchreiberGuts(const SphericalCycle& p, const Moduli& moduli) {
  // The pole is answered directly because tan of the double nearest π/2 is a large finite number,
  // not infinity. The caller is expected to pass a latitude and a longitude that are both folded
  // into 0 to π/2.
  if (p.phi == kPi / 2) return {kPi / 2, 0};
  const double tau = std::tan(p.phi);
  const double root = std::sqrt(1 + tau * tau);
  // τ/√(1 + τ²) is sin φ, so σ is sinh(e·atanh(e·sin φ)) with the eccentricity e in moduli.k, and
  // τ' is the tangent of the conformal latitude. On a sphere e = 0 makes σ = 0 and τ' = τ.
  const double sigma = std::sinh(moduli.k * std::atanh(moduli.k * tau / root));
  const double taup = tau * std::sqrt(1 + sigma * sigma) - sigma * root;
  // The equator's point 90° from the centre is the singular point, at infinity (cos(π/2)
  // rounds to 6e-17, which would give it a finite ordinate).
  if (taup == 0 && p.lambda == kPi / 2) return {0, std::numeric_limits<double>::infinity()};
  // A longitude a rounding error past 90° would give a small negative cosine and throw atan2 into
  // the wrong quadrant, so it counts as 0. For φ = 0 and λ = 45° the results are ξ = 0 and η =
  // asinh(1) = 0.881.
  double c = std::cos(p.lambda);
  if (std::isnan(c) || c < 0) c = 0;
  return {std::atan2(taup, c), std::asinh(std::sin(p.lambda) / std::sqrt(taup * taup + c * c))};
}

void GaussSchreiber::Initialize() {
  fModuli = Const().datum->Eccentricity();
  fInverseConformal = std::make_shared<InverseConformalLatitudeTransform>(fModuli);
  fTolerance = 1e-13;
  fXLimit = kPi;
  // The ordinate of 85°, ln tan 87.5° = 3.13, bounds the map sideways, since the true extent is
  // infinite. Both limits have to be set before SetBoundariesImpl, which draws the rectangle from
  // them.
  fYLimit = std::log(std::tan(42.5 * kPi / 180 + kPi / 4));
  SetBoundariesImpl();
}

Vector2 GaussSchreiber::FImpl(const SphericalCycle& p) const {
  const double lambda = WrapLongitude(p.lambda);
  // Behind the 90° meridians the longitude is mirrored, and ξ is then taken from the far side of
  // the pole. For λ = 150° the folded longitude is 30° and ξ becomes π - ξ; with φ = 0 and λ =
  // 180° the result is x = -π, y = 0.
  const bool back = std::fabs(lambda) > kPi / 2;
  const double Lambda = back ? kPi - std::fabs(lambda) : std::fabs(lambda);
  auto [xi, eta] = GaussSchreiberGuts(SphericalCycle(std::fabs(p.phi), Lambda), fModuli);
  if (back) xi = xi >= 0 ? kPi - xi : -kPi - xi;
  if (lambda < 0) eta = -eta;
  return p.phi >= 0 ? Vector2(-xi, eta) : Vector2(xi, eta);
}

SphericalCycle GaussSchreiber::FImpl(const Vector2& p) const {
  SphericalCycle r(vrm::Nan, vrm::Nan, 0, 0);
  if (std::isnan(p.x) || std::isnan(p.y) || std::fabs(p.x) > fXLimit + fTolerance ||
      std::fabs(p.y) > fYLimit + fTolerance)
    return r;
  // The spherical transverse Mercator inverted in closed form, giving the conformal latitude,
  // which fInverseConformal then turns into the geodetic one. No unfolding is needed: cos x turns
  // negative beyond the pole, and atan2 then yields a longitude past 90° by itself.
  const double phic = std::asin(std::sin(-p.x) / std::cosh(p.y));
  const double lambda = std::atan2(std::sinh(p.y), std::cos(p.x));
  return (*fInverseConformal)(SphericalCycle(phic, lambda, 0, 0));
}

void GaussSchreiber::SetBoundariesImpl() { SetBounds(RectangleOutline(fXLimit, fYLimit)); }

GaussSchreiberDescriptor::GaussSchreiberDescriptor()
    : ProjectionDescriptor(768, UTF8String("Gauss-Schreiber"), UTF8String("Gauss-Schreiber"), UTF8String("Mercator"),
                           NewCylindric(), std::make_shared<AspectList>()) {
  const auto names = NameList({"Gauss-Schreiber"});
  AddAspect<GaussSchreiber>(AspectsToFill(), Aspect::ProjectionAspects::Transverse,
                            AspectDatum(DatumModels::Ellipsoidal), std::make_shared<ProjectionParameterArray>(), names,
                            names, std::make_shared<GlobalUserPathSpec>(), CentreDegrees(0, 0, 90),
                            ProjectionTraitsSet(ProjectionTraits::HasInverse) | ProjectionTraits::IsConformal,
                            IInterruption::NewNil(), 0, vrm::Longitude(0), nullptr);
}

// ---------------------------------------------------------------- transverse Mercator

namespace {

constexpr double kEpsilon = std::numeric_limits<double>::epsilon() / 2;  // 2^-53

// These overload pairs give a double and a Complex the same spelling, so that the one solver
// template below serves real and complex arguments. For a double the imaginary part is 0.
double AbsSqOf(double x) { return x * x; }
double AbsSqOf(const Complex& z) { return AbsSq(z); }
double RealOf(double x) { return x; }
double RealOf(const Complex& z) { return z.re; }
double ImagOf(double) { return 0; }
double ImagOf(const Complex& z) { return z.im; }
double SqrtOf(double x) { return std::sqrt(x); }
Complex SqrtOf(const Complex& z) { return Sqrt(z); }
double ExpOf(double x) { return std::exp(x); }
Complex ExpOf(const Complex& z) { return Exp(z); }
double LnOf(double x) { return std::log(x); }
Complex LnOf(const Complex& z) { return Ln(z); }
double Ln1P1MOf(double x) { return vrm::Ln1PlusX1MinusX(x); }
Complex Ln1P1MOf(const Complex& z) { return Ln1PlusX1MinusX(z); }
// Packs the signs of the sine and cosine parts into one number, so that the solver can tell by a
// single comparison whether an iterate has crossed an axis since the last pass.
int SignCode(double s, double c) { return 2 * (s < 0) + (c < 0); }
int SignCode(const Complex& s, const Complex& c) {
  return 8 * (s.re < 0) + 4 * (s.im < 0) + 2 * (c.re < 0) + (c.im < 0);
}

// Zero shares a sign with nothing, so a vanishing real part leaves the decision in RootBeside to
// the imaginary part.
bool SameSign(double a, double b) { return a != 0 && b != 0 && (a < 0) == (b < 0); }

// The principal root of `square`, with the sign that keeps it beside `previous`.
template <class T>
T RootBeside(const T& square, const T& previous) {
  const T n = SqrtOf(square);
  if (SameSign(RealOf(n), RealOf(previous))) return n;
  if (SameSign(ImagOf(n), ImagOf(previous))) return n;
  return T(0) - n;
}

// Finds S = sin ψ and C = cos ψ with S = z·G(C)/k' by a Newton iteration on the angle ψ, and
// returns them with the squared size of the last residual step. S and C are carried as a pair and
// are pulled back onto S² + C² = 1 when they drift.
template <class T>
std::tuple<T, T, double> SolveSinCosPsi(const SinCosPsiFunc& f, const T& z) {
  T S, C;
  if (AbsSqOf(z) > 0.5) {
    // This pair does not satisfy S² + C² = 1. The first pass keeps C and recomputes S as √(1 -
    // C²), about 4.5e-8, so for a large z the iteration really sets out from an angle close to 0.
    S = C = T(0.999999999999999);
  } else {
    S = z;
    C = SqrtOf(T(1) - z * z);
  }
  double prev = std::numeric_limits<double>::infinity();
  double err = prev;
  bool mark = false;
  bool recomputedS = false;
  int code = SignCode(S, C);
  for (int i = 0;; ++i) {
    // A NaN never satisfies the stopping tests below, so without this exit a bad argument would
    // keep the loop running.
    if (std::isnan(AbsSqOf(S))) return {T(vrm::Nan), T(vrm::Nan), vrm::Nan};
    // The larger member of the pair is rebuilt from the smaller one, because 1 - S² loses few
    // digits when S is small. RootBeside keeps the branch of the square root next to the previous
    // value, so that the iterate does not jump to the opposite sign.
    if (std::fabs(AbsSqOf(S * S + C * C) - 1) > 4 * kEpsilon) {
      if (AbsSqOf(S) < 0.5) {
        C = RootBeside(T(1) - S * S, C);
        recomputedS = false;
      } else {
        S = RootBeside(T(1) - C * C, S);
        recomputedS = true;
      }
    }
    const T delta = SqrtOf(C * C * f.k2 + T(f.kp * f.kp));
    const T kc = C * f.k;
    // Both forms are the same quantity. As δ² = k²C² + k'², the product (δ - kC)(δ + kC) is k'²,
    // so ln((δ - kC)/(δ + kC)) equals 2(ln k' - ln(δ + kC)). The first avoids the logarithm of a
    // small sum.
    const T L = AbsSqOf(delta + kc) < 0.1 ? T(0) - Ln1P1MOf(kc / delta) : (T(f.lnKp) - LnOf(delta + kc)) * 2.0;
    const T G = (delta + C) * ExpOf(L * (f.k / 2));
    const T F = S - z * G * f.invKp;
    // J is the correction of the angle ψ. To first order, going from ψ to ψ - J changes the sine
    // by -C·J and the cosine by +S·J, which is what subtracting dS and dC does.
    const T J = F / delta;
    err = AbsSqOf(J);
    T dS = C * J, dC = T(0) - S * J;
    // Converged: the last correction is still worth applying. After 16 passes a looser bound is
    // accepted, since some arguments never reach 1e-31.
    if (err < prev && (err < 1e-31 || (i >= 16 && err < 1e-22))) {
      S = S - dS;
      C = C - dC;
      break;
    }
    // The residual has stopped shrinking. Below 1e-22 that is only rounding noise and the present
    // values stand; otherwise the loop goes on, with a looser bound from pass 51 and an
    // unconditional stop at the next such pass after 100.
    if (err >= prev) {
      if (prev < 1e-22) mark = true;
      if (mark || i > 100 || (i >= 51 && prev < 1e-19)) break;
      mark = false;
    }
    // A change of sign since the last pass means that the step crossed an axis, so this step is
    // halved to damp swinging back and forth across it.
    const int now = SignCode(S, C);
    if (now != code) {
      dS = dS * 0.5;
      dC = dC * 0.5;
    }
    code = now;
    // prev³ > err² says that the residual fell faster than its power 1.5, as it does close to a
    // root. From then on the first pass without progress ends the loop.
    if (!mark && i >= 4 && err < 1e-11 && prev * prev * prev > err * err) mark = true;
    S = S - dS;
    C = C - dC;
    prev = err;
    if constexpr (std::is_same_v<T, Complex>) {
      // Folded points have a non-negative imaginary part, so an iterate that slips below the real
      // axis while still far from converged is lifted back above it, and C is recomputed to match.
      // A value below -1e-11 is set to 1e-11, a smaller slip is mirrored.
      if (err > 1e-16 && !recomputedS && S.im < 0) {
        S.im = S.im < -1e-11 ? 1e-11 : -S.im;
        C = RootBeside(T(1) - S * S, C);
      }
    }
  }
  return {S, C, err};
}

}  // namespace

// The reciprocal and the logarithm of k' are stored because the solver uses them in each pass.
// They require kp to be above 0.
SinCosPsiFunc::SinCosPsiFunc(const Moduli& moduli)
    : k(moduli.k), kp(moduli.kp), invKp(1 / moduli.kp), k2(moduli.k * moduli.k), lnKp(std::log(moduli.kp)) {}

std::tuple<double, double, double> SinCosPsiFunc::operator()(double z) const { return SolveSinCosPsi(*this, z); }

std::tuple<Complex, Complex, double> SinCosPsiFunc::operator()(const Complex& z) const {
  return SolveSinCosPsi(*this, z);
}

Complex Stereo::operator()(const SphericalCycle& p) const {
  const double s = std::sin(p.phi), c = std::cos(p.phi), d = fModuli.k * s;
  // Both branches give ln((1 + d)/(1 - d)). Since k²cos²φ + k'² equals 1 - d², the first gets the
  // small difference near |d| = 1 without subtracting nearly equal numbers.
  const double g = std::fabs(std::fabs(d) - 1) < 0.1
                       ? std::log((1 + d) * (1 + d) / (AbsSqOf(fModuli.k * c) + fModuli.kp * fModuli.kp))
                       : vrm::Ln1PlusX1MinusX(d);
  // t is the radius of the point in the stereographic plane of the conformal sphere: 1 on the
  // equator, where c = 1 and g = 0, and 0 at the north pole. The absolute cosine in the result
  // holds the real part non-negative, so longitudes behind 90° must be folded by the caller.
  const double t = c / (1 + s) * std::exp(fModuli.k / 2 * g);
  return Complex(t * std::fabs(std::cos(p.lambda)), t * std::sin(p.lambda));
}

SphericalCycle Stereo::operator()(const Complex& z) const {
  double r = Abs(z);
  // The unit circle is the equator, and points of the northern hemisphere lie inside it. A radius
  // up to 1e-6 too large is taken as rounding and set to 1; anything further out has no image and
  // gives NaN.
  if (r > 1) {
    if (std::fabs(r - 1) < 1e-6)
      r = 1;
    else
      return SphericalCycle(vrm::Nan, vrm::Nan, 0, 0);
  }
  const double lambda = std::atan2(z.im, z.re);
  const auto [S, C, err] = fSolver(r);
  (void)err;
  // At r = 0 the solver returns S = 0 and C = 1; the quotient is then infinite and the arctangent
  // gives π/2, the pole, without a special case.
  return SphericalCycle(std::atan(C / (fModuli.kp * S)), lambda, 0, 0);
}

Complex InvEllTMCommon(const Complex& w, const Moduli& moduli) {
  // The amplitude π/2 is the equator's point on the central meridian.
  if (std::isinf(w.re) || std::isinf(w.im)) return Complex(1, 0);
  const Complex q = w * moduli.kp;
  const Complex R = Sqrt(1.0 + q * q);
  Complex X;
  // X is (√(1 + q²) - 1)/q. For small q the subtraction would cancel: at q = 0.002 the difference
  // is about 2e-6 and keeps only some ten digits. The series in t = q/2 takes over below |q| =
  // 0.0063.
  if (AbsSq(q) < 4e-5) {
    const Complex t = q * 0.5, t2 = t * t;
    X = t * (1.0 - t2 + 2.0 * t2 * t2 - 5.0 * t2 * t2 * t2);
  } else {
    X = (R - 1.0) / q;
  }
  // At q = ±i the root R is 0. A signed infinity is supplied instead of dividing, since a complex
  // division by zero would fill the result with NaN.
  const Complex invR = R == Complex(0, 0)
                           ? Complex(std::copysign(std::numeric_limits<double>::infinity(), R.re), 0)
                           : 1.0 / R;
  const Complex P = Exp(Ln1PlusX1MinusX(invR * moduli.k) * (moduli.k / 2));
  return X * P;
}

void MercatorTransverseEllipsoidal::Initialize() {
  fK0 = fInvK0 = 1;
  fModuli = Const().datum->Eccentricity();
  // The longitude at which the cut along the equator starts. For k = 0.08 it is 0.92 · 90° =
  // 82.8°. The equator itself is in the domain only up to here, on either side of the central
  // meridian.
  fL1 = (1 - fModuli.k) * kPi / 2;
  const double a = Const().datum->SemimajorAxis(), b = Const().datum->SemiminorAxis();
  fESquared = Const().datum->ESquared();
  // n is the third flattening. The arrays below are polynomials in n without a constant term, so
  // on a sphere n = 0 makes every correction vanish. fAlpha and fBeta serve the forward and
  // reverse series, fChi and fPhi lead to and from the conformal latitude.
  const double n = (a - b) / (a + b), n2 = n * n, n3 = n2 * n, n4 = n3 * n, n5 = n4 * n, n6 = n5 * n;
  fAlpha[0] = n / 2 - 2 * n2 / 3 + 5 * n3 / 16 + 41 * n4 / 180 - 127 * n5 / 288 + 7891 * n6 / 37800;
  fAlpha[1] = 13 * n2 / 48 - 3 * n3 / 5 + 557 * n4 / 1440 + 281 * n5 / 630 - 1983433 * n6 / 1935360;
  fAlpha[2] = 61 * n3 / 240 - 103 * n4 / 140 + 15061 * n5 / 26880 + 167603 * n6 / 181440;
  fAlpha[3] = 49561 * n4 / 161280 - 179 * n5 / 168 + 6601661 * n6 / 7257600;
  fAlpha[4] = 34729 * n5 / 80640 - 3418889 * n6 / 1995840;
  fAlpha[5] = 212378941 * n6 / 319334400;
  fBeta[0] = n / 2 - 2 * n2 / 3 + 37 * n3 / 96 - n4 / 360 - 81 * n5 / 512 + 96199 * n6 / 604800;
  fBeta[1] = n2 / 48 + n3 / 15 - 437 * n4 / 1440 + 46 * n5 / 105 - 1118711 * n6 / 3870720;
  fBeta[2] = 17 * n3 / 480 - 37 * n4 / 840 - 209 * n5 / 4480 + 5569 * n6 / 90720;
  fBeta[3] = 4397 * n4 / 161280 - 11 * n5 / 504 - 830251 * n6 / 7257600;
  fBeta[4] = 4583 * n5 / 161280 - 108847 * n6 / 3991680;
  fBeta[5] = 20648693 * n6 / 638668800;
  // The conformal latitude and its inverse as sine series in n (to n⁶).
  fChi[0] = -2 * n + 2 * n2 / 3 + 4 * n3 / 3 - 82 * n4 / 45 + 32 * n5 / 45 + 4642 * n6 / 4725;
  fChi[1] = 5 * n2 / 3 - 16 * n3 / 15 - 13 * n4 / 9 + 904 * n5 / 315 - 1522 * n6 / 945;
  fChi[2] = -26 * n3 / 15 + 34 * n4 / 21 + 8 * n5 / 5 - 12686 * n6 / 2835;
  fChi[3] = 1237 * n4 / 630 - 12 * n5 / 5 - 24832 * n6 / 14175;
  fChi[4] = -734 * n5 / 315 + 109598 * n6 / 31185;
  fChi[5] = 444337 * n6 / 155925;
  fPhi[0] = 2 * n - 2 * n2 / 3 - 2 * n3 + 116 * n4 / 45 + 26 * n5 / 45 - 2854 * n6 / 675;
  fPhi[1] = 7 * n2 / 3 - 8 * n3 / 5 - 227 * n4 / 45 + 2704 * n5 / 315 + 2323 * n6 / 945;
  fPhi[2] = 56 * n3 / 15 - 136 * n4 / 35 - 1262 * n5 / 105 + 73814 * n6 / 2835;
  fPhi[3] = 4279 * n4 / 630 - 332 * n5 / 35 - 399572 * n6 / 14175;
  fPhi[4] = 4174 * n5 / 315 - 144838 * n6 / 6237;
  fPhi[5] = 601676 * n6 / 22275;
  fSolver = SinCosPsiFunc(fModuli);
  fStereo = Stereo(fModuli);
  // The quarter meridian in units of the semi-major axis. Its double, f2E, is the x of the far
  // side of the map, and π/(2E) scales the plane to the angle ξ used by the series; on a sphere
  // that factor is 1.
  fE = LegendreEllipticE(fModuli, vrm::Radians(kPi / 2));
  fInvA = kPi / (2 * fE);
  f2E = 2 * fE;
  fTolerance = 0.1 * std::sqrt(kEpsilon);
  fKarneyThreshold = 4 * kPi / 180;
  // The scale factor must be parameter 0: a value of another type makes this cast throw
  // std::bad_cast. The filter then replaces a scale that is zero, negative or NaN with 1 before
  // the reciprocal is formed.
  const auto& scale = dynamic_cast<const RealParameterValue&>(*(*Const().parameters)[0]);
  double k0 = scale.Get();
  MercatorNominalScale().Verify(k0, &k0);
  fK0 = k0;
  fInvK0 = 1 / k0;
  // Has to come last, because the outline is traced with the forward projection, which reads the
  // constants, the scale and the solver set above.
  SetBoundariesImpl();
}

namespace {

// ζ' + Σ c_j sin(2jζ') by Clenshaw summation, with ζ' = xi + i·eta, given the sine and cosine
// of 2·xi and the hyperbolic sine and cosine of 2·eta.
Complex ClenshawSine(double xi, double eta, double s2, double c2, double sh, double ch, const double (&c)[6],
                     double sign) {
  // w is 2·cos(2ζ'), the multiplier of the Clenshaw recurrence, and the last line multiplies the
  // accumulated sum by sin(2ζ'). A sign of -1 subtracts the series, as the reverse direction
  // needs.
  const Complex w(2 * c2 * ch, -2 * s2 * sh);
  Complex y1(0, 0), y2(0, 0);
  for (int j = 5; j >= 0; --j) {
    const Complex y0 = w * y1 - y2 + sign * c[j];
    y2 = y1;
    y1 = y0;
  }
  return Complex(xi, eta) + Complex(s2 * ch, c2 * sh) * y1;
}

Complex ClenshawSine(double xi, double eta, const double (&c)[6], double sign) {
  double s2, c2;
  ::sincos(2 * xi, &s2, &c2);
  // For small η the difference e - 1/e would cancel, so the library sinh is used below 1e-3. The
  // sum for cosh has no such loss and always comes from the one exponential.
  const double e = std::exp(2 * eta), sh = std::fabs(eta) < 1e-3 ? std::sinh(2 * eta) : (e - 1 / e) / 2,
               ch = (e + 1 / e) / 2;
  return ClenshawSine(xi, eta, s2, c2, sh, ch, c, sign);
}

// Σ c_j sin(2ja) by Clenshaw summation, given sin 2a and cos 2a.
double SineSum(double s2, double c2, const double (&c)[6]) { return ClenshawSineSum(s2, c2, c); }

// The sine and cosine of a + d from those of a, for a small d (|d| < 0.01).
void AddSmallAngle(double& s, double& c, double d) {
  // Truncated Taylor series save a second sincos call. The cosine drops terms from d⁶/720 on,
  // which is 1.4e-15 at the limit d = 0.01, so larger angles must not be passed.
  const double d2 = d * d;
  const double cosD = 1 - d2 / 2 * (1 - d2 / 12), sinD = d * (1 - d2 / 6 * (1 - d2 / 20));
  // The new sine is held aside because the cosine on the next line still needs the old one.
  const double sum = s * cosD + c * sinD;
  c = c * cosD - s * sinD;
  s = sum;
}

}  // namespace

Vector2 MercatorTransverseEllipsoidal::KarneySeries(const SphericalCycle& p) const {
  // The spherical transverse Mercator ξ + iη of the conformal latitude χ, and the trigonometry of
  // 2ξ and 2η, from one sine and cosine each of φ and λ.
  double sChi, cChi, sLambda, cLambda;
  ::sincos(p.phi, &sChi, &cChi);
  ::sincos(p.lambda, &sLambda, &cLambda);
  // At λ = π/2 rounding may leave the cosine slightly negative, which would put ξ past the pole;
  // it is held at 0.
  if (std::isnan(cLambda) || cLambda < 0) cLambda = 0;
  if (p.phi == kPi / 2) {
    sChi = 1;
    cChi = 0;
  } else {
    // The conformal latitude differs from φ by a small sine series in 2φ. sin 2φ and cos 2φ come
    // from the sine and cosine already at hand, and the difference is applied by rotating them, so
    // no further trigonometric call is made.
    AddSmallAngle(sChi, cChi, SineSum(2 * sChi * cChi, (cChi - sChi) * (cChi + sChi), fChi));
  }
  const double X = cChi * cLambda, Y = sChi, h2 = X * X + Y * Y;
  const double u = cChi * sLambda, u2 = u * u;
  const double xi = std::atan2(Y, X), eta = std::atanh(u);
  // With u = tanh η the double-angle values need no more transcendental calls: sinh 2η = 2u/(1 -
  // u²) and cosh 2η = (1 + u²)/(1 - u²). Likewise X and Y, divided by h, are the cosine and sine
  // of ξ. The point 90° away on the equator has u = 1 and must not come here.
  const Complex zeta = ClenshawSine(xi, eta, 2 * X * Y / h2, (X - Y) * (X + Y) / h2, 2 * u / (1 - u2),
                                    (1 + u2) / (1 - u2), fAlpha, 1);
  const double A = 1 / fInvA;
  // The result is (east, north), both non-negative for a folded point. It is not yet in the
  // plane's own axes; FImpl turns it.
  return Vector2(A * zeta.im, A * zeta.re);
}

SphericalCycle MercatorTransverseEllipsoidal::KarneySeriesReverse(const Vector2& p) const {
  double eta = p.x * fInvA, xi = p.y * fInvA;
  const double etaSign = eta < 0 ? -1 : 1, xiSign = xi < 0 ? -1 : 1;
  eta = std::fabs(eta);
  xi = std::fabs(xi);
  // A ξ above π/2 lies beyond the pole. It is mirrored into the front quarter, and the longitude
  // is mirrored back to π - λ at the end.
  const bool folded = xi > kPi / 2;
  if (folded) xi = kPi - xi;
  const Complex zp = ClenshawSine(xi, eta, fBeta, -1);
  // sinh and cosh of η' both come from one expm1. With e^η' = 1 + em they are em(em + 2)/(2(em +
  // 1)) and 1 + em²/(2(em + 1)), forms that lose no digits close to the central meridian, where η'
  // tends to 0.
  const double em = std::expm1(zp.im), s = em * (em + 2) / (2 * (em + 1)), h = 1 + em * em / (2 * (em + 1));
  double sine, c;
  ::sincos(zp.re, &sine, &c);
  if (std::isnan(c) || c < 0) c = 0;
  const double r = std::sqrt(s * s + c * c);
  double phi = kPi / 2, lambda = 0;
  // r = 0 is the pole, where the longitude is undetermined; the preset φ = π/2 and λ = 0 then
  // stand.
  if (r != 0) {
    lambda = std::atan2(s, c);
    // The conformal latitude has sine sin ξ' / cosh η' and cosine r / cosh η'.
    const double h2 = h * h;
    phi = std::atan2(sine, r) + SineSum(2 * sine * r / h2, (r - sine) * (r + sine) / h2, fPhi);
  }
  if (folded) lambda = kPi - lambda;
  return SphericalCycle(xiSign * phi, etaSign * lambda, 0, 0);
}

// The exact route for a folded point: stereographic position, then the amplitude ψ, then the
// complex elliptic integral E(ψ). At the pole ψ = 0 gives x = -E, and on the equator at the centre
// ψ = π/2 gives x = 0. The clamps take off rounding that would leave the quarter.
Vector2 MercatorTransverseEllipsoidal::FImpl(const SphericalCycle& p, double& err) const {
  const Complex z = fStereo(p);
  const auto [S, C, e] = fSolver(z);
  err = e;
  const Complex zeta = LegendreEllipticE(S, C, fModuli);
  return Vector2(std::min(zeta.re - fE, 0.0), std::max(zeta.im, 0.0));
}

// The series is valid for small eccentricity and away from the singular part of the equator. At φ
// = 60° and 90° from the centre, 0.5 · 0.707 = 0.354 is below 0.55 and the series is used; at φ =
// 0 and 80° the value is 0.643 and the exact route takes over. The pole goes to the exact route
// too.
bool MercatorTransverseEllipsoidal::UsesSeries(const SphericalCycle& p) const {
  const double phi = std::fabs(p.phi), lambda = std::fabs(WrapLongitude(p.lambda));
  const double folded = lambda > kPi / 2 ? kPi - lambda : lambda;
  if (!(fModuli.k < 0.1 && phi < kPi / 2)) return false;
  // sin(folded / 2) < 0.55 whatever the latitude below 2·asin(0.55) = 1.1648...
  return folded < 1.164 || std::cos(phi) * std::sin(folded / 2) < 0.55;
}

Vector2 MercatorTransverseEllipsoidal::FImpl(const SphericalCycle& p) const {
  if (!InDomainImpl(p)) return Vector2(vrm::Nan, vrm::Nan);
  const double lambda = WrapLongitude(p.lambda);
  const bool south = p.phi < 0, west = lambda < 0, back = std::fabs(lambda) > kPi / 2;
  const SphericalCycle folded(std::fabs(p.phi), back ? kPi - std::fabs(lambda) : std::fabs(lambda));
  Vector2 r;
  if (UsesSeries(folded)) {
    const Vector2 series = KarneySeries(folded);
    // KarneySeries returns (east, north); here north becomes negative x and east positive y, the
    // same axes as the exact route.
    r = Vector2(-series.y, series.x);
  } else {
    double err;
    r = FImpl(folded, err);
  }
  if (west) r.y = -r.y;
  // Mirrors x at the pole's image ±E, so a point just north of the equator at longitude 180° has a
  // folded x near 0 and ends near -2E. The scale k0 is applied last, because E and 2E are lengths
  // at scale 1.
  if (back) r.x = (r.x < 0 ? -1 : 1) * f2E - r.x;
  if (south) r.x = -r.x;
  return Vector2(fK0 * r.x, fK0 * r.y);
}

SphericalCycle MercatorTransverseEllipsoidal::FImpl(const Vector2& p) const {
  const double X = p.x * fInvK0, Y = p.y * fInvK0;
  SphericalCycle r(vrm::Nan, vrm::Nan, 0, 0);
  if (std::isnan(X) || std::isnan(Y) || std::fabs(X) > f2E) return r;
  const bool south = X > 0, west = Y < 0;
  double Xp = std::fabs(X);
  const bool back = Xp > fE;
  if (back) Xp = f2E - Xp;
  const double Yp = std::fabs(Y);
  // Here the threshold is 20 times 4°, or 1.396 in units of the semi-major axis. Closer to the
  // central meridian the reverse series is used, with its arguments in the order (east, north).
  if (fModuli.k < 0.1 && Yp < 20 * fKarneyThreshold) {
    r = KarneySeriesReverse(Vector2(Yp, Xp));
  } else {
    // The exact route backwards: fE - Xp undoes the offset of the forward map, and the inverse
    // integral gives an amplitude function from which the stereographic position follows. Negative
    // parts are rounding, and would select another quarter.
    Complex w = InverseLegendreE(Complex(fE - Xp, Yp), fModuli);
    w.re = std::max(w.re, 0.0);
    w.im = std::max(w.im, 0.0);
    r = fStereo(InvEllTMCommon(w, fModuli));
  }
  if (back) r.lambda = std::copysign(kPi, r.lambda) - r.lambda;
  if (south) r.phi = -r.phi;
  if (west) r.lambda = -r.lambda;
  // Tested before Normalize, so that a failure in either coordinate comes back as a point with
  // both of them NaN.
  if (r.IsNan()) return SphericalCycle(vrm::Nan, vrm::Nan, 0, 0);
  return SphericalCycle(Normalize(r), 0);
}

// Off the equator any longitude is allowed. On the equator the map is cut beyond fL1, where the
// northern and the southern side have different images.
bool MercatorTransverseEllipsoidal::InDomainImpl(const SphericalCycle& p) const {
  if (!InStandardGeographicRange(p)) return false;
  return p.phi != 0 || std::fabs(WrapLongitude(p.lambda)) <= fL1;
}

void MercatorTransverseEllipsoidal::SetBoundariesImpl() {
  // The outline follows both banks of the cut at latitudes ±g, just off the equator, where the
  // forward transform is defined. L1 and L2 are the cut's start and its mirror image behind 90°;
  // for k = 0.08 they are 82.8° and 97.2°.
  const double g = std::ldexp(1.0, -46), L1 = fL1, L2 = (1 + fModuli.k) * kPi / 2;
  const ForwardTransformation* f = this;
  using BoundingPlaneCurves::NewParallel;
  const BoundingPlaneCurves::CurvePtr curves[4] = {
      NewParallel(f, vrm::Latitude(g), vrm::Longitude(g - L1), vrm::Longitude(g - L2), BoundingPlaneCurves::West),
      NewParallel(f, vrm::Latitude(g), vrm::Longitude(L2 - g), vrm::Longitude(L1 - g), BoundingPlaneCurves::West),
      NewParallel(f, vrm::Latitude(-g), vrm::Longitude(L1 - g), vrm::Longitude(L2 - g), BoundingPlaneCurves::East),
      NewParallel(f, vrm::Latitude(-g), vrm::Longitude(g - L2), vrm::Longitude(g - L1), BoundingPlaneCurves::East)};
  auto path = IPlanePath::NewWritable();
  for (int i = 0; i < 4; ++i) {
    // Each joint runs between the curves' own computed end points, so the path closes without gaps
    // even where the forward transform bends sharply close to L1 and L2.
    if (i > 0) path->Add(NewLine(curves[i - 1]->F(UnitParameter(1)), curves[i]->F(UnitParameter(0))));
    path->Add(curves[i]);
  }
  path->Add(NewLine(curves[3]->F(UnitParameter(1)), curves[0]->F(UnitParameter(0))));
  path->EndPath();
  auto paths = std::make_shared<std::vector<std::shared_ptr<IPlanePath::IWritable>>>();
  paths->push_back(path);
  SetBounds(IPlanePath::ConvertToReadable(paths));
}

namespace {

// The closed-form first partials of the transverse Mercator (the moduli, scale and
// stereographic component copied); higher derivatives come numerically from the projection.
class MercatorTransverseEllipsoidalAnalyzer : public ClosedFormPartials {
 public:
  MercatorTransverseEllipsoidalAnalyzer(const ForwardTransformation& f, const Moduli& moduli, double k0,
                                        double eSquared)
      : ClosedFormPartials(f, eSquared), fModuli(moduli), fK0(k0), fStereo(moduli), fSolver(moduli) {}
  std::shared_ptr<IProjectionAnalyzer> Clone() const override {
    return std::make_shared<MercatorTransverseEllipsoidalAnalyzer>(*this);
  }

 protected:
  void FirstPartials(const Spherical& p, double partials[4]) const override {
    const double lambda = WrapLongitude(p.lambda);
    const bool back = std::fabs(lambda) > kPi / 2;
    const SphericalCycle folded(std::fabs(p.phi), back ? kPi - std::fabs(lambda) : std::fabs(lambda));
    const Complex S = std::get<0>(fSolver(fStereo(folded)));
    const double k = fModuli.k, kp = fModuli.kp, cosPhi = std::cos(p.phi);
    // The map is conformal, so the latitude partials follow from the longitude partials. rho is
    // the derivative of the isometric latitude: k²cos²φ + k'² equals 1 - k²sin²φ, which gives (1 -
    // e²)/((1 - e²sin²φ)·cos φ).
    const double rho = kp * kp / ((k * k * cosPhi * cosPhi + kp * kp) * cosPhi);
    const double t = back ? -1 : 1;
    const double s = (p.phi < 0 ? -1 : 1) * (lambda < 0 ? -1 : 1);
    const double yLambda = fK0 * t * S.re, xLambda = -fK0 * s * S.im;
    // The order is x by φ, x by λ, y by φ, y by λ. At the centre S = 1, so y by λ is k0 and x by φ
    // is -(1 - e²)·k0: x falls toward the north.
    partials[0] = -rho * yLambda;
    partials[1] = xLambda;
    partials[2] = rho * xLambda;
    partials[3] = yLambda;
  }

 private:
  Moduli fModuli;
  double fK0;
  Stereo fStereo;
  SinCosPsiFunc fSolver;
};

}  // namespace

std::shared_ptr<const IProjectionAnalyzer> MercatorTransverseEllipsoidal::MakeAnalyzerImpl() const {
  return std::make_shared<MercatorTransverseEllipsoidalAnalyzer>(*this, fModuli, fK0, fESquared);
}

// ---------------------------------------------------------------- Hotine oblique Mercator

void MercatorHotine::Initialize() {
  const auto& parameters = Const().parameters;
  const auto* scale = parameters && parameters->size() > 0
                          ? dynamic_cast<const RealParameterValue*>((*parameters)[0].get())
                          : nullptr;
  // A missing parameter or one of another type counts as scale 1. The negated comparison on the
  // next statement catches NaN as well.
  fK0 = scale ? scale->Get() : 1;
  // A stored scale that is not above 0 would collapse or mirror the map.
  if (!(fK0 > 0)) fK0 = 1;
  const Datum& datum = *Const().datum;
  fE = datum.Eccentricity().k;
  fESquared = datum.ESquared();
  const double phic = Const().aspectCenter.Phi(), lambdac = Const().aspectCenter.Lambda();
  // The azimuth of the central line is the spin turned by 90°: a spin of 45° gives α = 135°, and
  // the wrap keeps it within half a turn.
  const double alpha = WrapLongitude(Const().aspectCenter.Spin() + kPi / 2);
  const double sinPhic = std::sin(phic), cosPhic = std::cos(phic);
  const double bOverA = static_cast<double>(datum.SemiminorAxis()) / static_cast<double>(datum.SemimajorAxis());
  const double c2 = cosPhic * cosPhic;
  // Lengths are in units of the semi-major axis, which therefore does not appear. A centre on the
  // equator gives D = 1, F = 1, G = 0 and E = 1, the simplest case for checking the constants.
  fB = std::sqrt(1 + fESquared * c2 * c2 / (1 - fESquared));
  const double w2 = 1 - fESquared * sinPhic * sinPhic;
  fAOverB = fK0 * bOverA / w2;
  fA = fAOverB * fB;
  fT0 = HotineT(phic, fE);
  fD = fB * bOverA / (cosPhic * std::sqrt(w2));
  // Mathematically |D| is at least 1. Rounding at a centre near the equator may leave it just
  // under, and the square root below would then be NaN.
  if (fD * fD < 1) fD = fD < 0 ? -1 : 1;
  const double root = std::sqrt(fD * fD - 1);
  fF = fD + std::copysign(root, phic);
  fEE = fF * std::pow(fT0, fB);
  fG = (fF - 1 / fF) / 2;
  fSinGamma0 = std::sin(alpha) / fD;
  fGamma0 = std::asin(Clamp1(fSinGamma0));
  // asin returns only angles within ±90°. A central line of azimuth beyond that needs the
  // supplement, which makes cos γ0 negative; FImpl tests that sign at the poles.
  if (std::fabs(alpha) > kPi / 2) fGamma0 = WrapLongitude(kPi - fGamma0);
  fCosGamma0 = std::cos(fGamma0);
  fLambda0 = WrapLongitude(lambdac - std::asin(Clamp1(fG * fSinGamma0 / fCosGamma0)) / fB);
  // The distance along the central line from its natural origin to the chosen centre. FImpl
  // subtracts it and InverseStart adds it, so the centre maps to x = 0.
  fUc = std::copysign(fAOverB, phic) * std::atan(root / std::cos(alpha));
  fHalfWidth = kPi * fAOverB;
  fVLimit = std::log(std::tan(87.5 * kPi / 180));
  fLogE = std::log(fEE);
  fConformal = ConformalLatitude(datum.Eccentricity());
  SetBoundariesImpl();
}

Vector2 MercatorHotine::FImpl(const SphericalCycle& p) const {
  const double phi = p.phi;
  // At the north pole t is 0, so Q is infinite and U below is NaN. Both comparisons of U with ±1
  // are then false and the pole branch supplies the limit, which is why the pole test needs no
  // place ahead of them.
  const double t = HotineT(phi, fE);
  const double Q = fEE * std::exp(-fB * std::log(t));
  const double S = (Q - 1 / Q) / 2;
  const double invT = 2 * Q / (Q * Q + 1);
  const double dLambda = WrapLongitude(p.lambda - fLambda0);
  const double V = std::sin(fB * dLambda), W = std::cos(fB * dLambda);
  const double U = (S * fSinGamma0 - V * fCosGamma0) * invT;
  const bool pole = std::fabs(phi) == kPi / 2;
  double v;
  if (U == 1)
    v = -std::numeric_limits<double>::infinity();
  else if (U == -1)
    v = std::numeric_limits<double>::infinity();
  else if (pole) {  // U tends to ±sin γ0 (ln tan(π/4 ∓ γ0/2) fails for central lines beyond ±90°)
    const double limit = phi < 0 ? -fSinGamma0 : fSinGamma0;
    v = fAOverB / 2 * std::log((1 - limit) / (1 + limit));
  }
  else
    v = fAOverB / 2 * std::log((1 - U) / (1 + U));
  double u;
  if (W == 0)
    u = fA * fB * dLambda;
  else if (pole)  // atan2 tends to ±π/2 with the sign of S·cos γ0, negative beyond ±90°
    u = fAOverB * (fCosGamma0 < 0 ? -phi : phi);
  else
    u = fAOverB * std::atan2(S * fCosGamma0 + V * fSinGamma0, W);
  u -= fUc;
  // Once the centre is moved to 0, u may leave the strip ±fHalfWidth. The strip is one full turn
  // of the aposphere long, so adding or subtracting its length brings the point back onto the map.
  if (u > fHalfWidth)
    u -= 2 * fHalfWidth;
  else if (u < -fHalfWidth)
    u += 2 * fHalfWidth;
  // Written as a negation so that an infinite or NaN v is refused along with one beyond the limit.
  if (!(std::fabs(v) <= fVLimit)) return Vector2(vrm::Nan, vrm::Nan);
  return Vector2(u, -v);
}

// The point of the aposphere turned back from the oblique frame of (u, v), (S, V, W) / T with
// T = cosh(-v / (A/B)): its longitude from lambda0, and its latitude chi' by
// exp(asinh tan chi') = (|S'| + T) / cos chi' (S' its sine part); then the isometric latitude of
// the conformal sphere, (asinh tan chi' - ln E) / B, its conformal latitude and the geodetic one.
SphericalCycle MercatorHotine::InverseStart(const Vector2& p) const {
  // Outside the rectangle the result is a default-constructed SphericalCycle. y is -v here,
  // because the forward transform returns (u, -v).
  if (!(std::fabs(p.y) <= fVLimit && std::fabs(p.x) <= fHalfWidth)) return SphericalCycle();
  const double omega = (p.x + fUc) / fAOverB, Q = std::exp(p.y / fAOverB), inverseQ = 1 / Q;
  const double S = (Q - inverseQ) / 2, T = (Q + inverseQ) / 2;
  double V, W;
  sincos(omega, &V, &W);
  const double north = S * fSinGamma0 + V * fCosGamma0, east = S * fCosGamma0 - V * fSinGamma0;
  const double across = std::sqrt(east * east + W * W);
  const double lambda = WrapLongitude(fLambda0 - std::atan2(east, W) / fB);
  // The point is a pole of the aposphere; the quotient below would divide by zero, so the pole is
  // returned with the hemisphere taken from the sign of north.
  if (across == 0) return SphericalCycle(std::copysign(kPi / 2, north), lambda, 0, 0);
  // The logarithm is taken of |north| and its sign put back afterwards. For a negative north the
  // sum north + T would cancel, while the function is odd and gives the same value this way.
  const double w = std::exp((std::copysign(std::log((std::fabs(north) + T) / across), north) - fLogE) / fB);
  return SphericalCycle(fConformal.From(std::atan((w - 1 / w) / 2)), lambda, 0, 0);
}

void MercatorHotine::SetBoundariesImpl() { SetBounds(RectangleOutline(fHalfWidth, fVLimit)); }

// ---------------------------------------------------------------- Thompson transverse Mercator

namespace {

constexpr double kFine = 1024 * vrm::granularity;

// A point folded into the front quarter: (|φ|, Λ), with Λ = π − |λ| on the back half.
struct Folded {
  double lambda;  // wrapped
  bool back;
  SphericalCycle point;  // (|φ|, Λ)
};

// Example: latitude -20° and longitude 150° give back = true and the point (20°, 30°). The sign of
// the latitude is not kept here, so callers read it from the original point.
Folded Fold(const SphericalCycle& p) {
  const double lambda = WrapLongitude(p.lambda);
  const bool back = std::fabs(lambda) > kPi / 2;
  return {lambda, back, SphericalCycle(std::fabs(p.phi), back ? kPi - std::fabs(lambda) : std::fabs(lambda), 0, 0)};
}

// The longitude of the inverse from the stereographic angle θ: −θ on the front half, θ ∓ π behind.
double UnfoldedLongitude(double theta, bool back) { return back ? theta + std::copysign(kPi, -theta) : -theta; }

// InvEllTMCommon of a point of the lower right quarter, through its mirror image in the upper
// one: on the imaginary axis a zero's sign would otherwise pick the square root's wrong branch.
Complex LowerInvEllTMCommon(const Complex& v, const Moduli& moduli) {
  return Conj(InvEllTMCommon(Complex(std::fabs(v.re), std::fabs(v.im)), moduli));
}

// A plane point with an infinite coordinate (the point at infinity of a sphere's cut end) is NaN.
Vector2 FiniteOrNan(double x, double y) {
  return std::isfinite(x) && std::isfinite(y) ? Vector2(x, y) : Vector2(vrm::Nan, vrm::Nan);
}

// How far the outline's banks stop short of the cut's end. On a sphere the end is the point
// at infinity and its neighbourhood is out of reach of the amplitude solver.
double CutMargin(const Moduli& m) { return m.k > 1e-6 ? kFine : 1e-6; }

// The two banks of an equatorial cut joined at its ends by straight lines between the banks'
// own end points. On a sphere the cut ends at the point at infinity, where a recomputed end
// (or a meridian across the cut) would not meet the bank.
PlanePathListPtr BanksOutline(const BoundingPlaneCurves::CurvePtr& north, const BoundingPlaneCurves::CurvePtr& south) {
  return OnePathOutline({north, NewLine(north->F(UnitParameter(1)), south->F(UnitParameter(0))), south,
                         NewLine(south->F(UnitParameter(1)), north->F(UnitParameter(0)))});
}

ProjectionInvariants TransverseInvariants() {
  return ProjectionInvariants(false, true, false, ProjectionParameterArray(), {});
}

// The one transverse aspect of a whole-ellipsoid conformal transverse Mercator.
template <class T>
void AddWholeEllipsoidAspect(const std::shared_ptr<AspectList>& aspects, ProjectionNameListPtr monikers,
                             ProjectionNameListPtr menuMonikers) {
  AddAspect<T>(aspects, Aspect::ProjectionAspects::Transverse, AspectDatum(DatumModels::Ellipsoidal),
               std::make_shared<ProjectionParameterArray>(), std::move(monikers), std::move(menuMonikers),
               TransverseInvariants(), std::make_shared<GlobalUserPathSpec>(), CentreDegrees(0, 0, 90),
               ProjectionTraitsSet(ProjectionTraits::HasInverse) | ProjectionTraits::IsConformal,
               IInterruption::NewNil(), 0, vrm::Longitude(0), nullptr);
}

}  // namespace

void ThompsonTransverseMercator::Initialize() {
  fModuli = Const().datum->Eccentricity();
  // Exchanging k and k' gives the complementary modulus, so fKp is the quarter period in the other
  // direction. The map reaches 2K either way in x and stays below K' in y; K' grows without bound
  // as k tends to 0.
  Moduli swapped(fModuli.kp, fModuli.k);
  swapped.Rectify();
  fK = LegendreEllipticF(fModuli, vrm::Radians(kPi / 2));
  fKp = LegendreEllipticF(swapped, vrm::Radians(kPi / 2));
  fL = (1 - fModuli.k) * kPi / 2;
  fPsi = SinCosPsiFunc(fModuli);
  fStereo = Stereo(fModuli);
  SetBoundariesImpl();
}

Vector2 ThompsonTransverseMercator::FImpl(const SphericalCycle& p) const {
  if (!InDomainImpl(p)) return Vector2(vrm::Nan, vrm::Nan);
  const Folded f = Fold(p);
  const auto [P, Q, err] = fPsi(fStereo(f.point));
  (void)err;
  const Complex Pp = P * fModuli.kp;
  // Divides both parts by their common length, so they are the sine and cosine of one amplitude
  // whose tangent is Q/(k'P). That amplitude is 0 at the centre and π/2 at the pole, where the
  // integral is K.
  const Complex invR = 1.0 / Sqrt(Q * Q + Pp * Pp);
  const Complex E = LegendreEllipticF(Q * invR, Pp * invR, fModuli);
  // The folded quarter fills one quadrant of the plane; on the equator itself E leaves it
  // by its sign alone. y is positive east, x negative north.
  const double across = std::fabs(E.im), along = std::fabs(E.re);
  const double y = f.lambda >= 0 ? across : -across;
  // The two halves meet at the pole: there along is K, and both K - 2K and -K give the same x.
  double x = f.back ? along - 2 * fK : -along;
  if (p.phi < 0) x = -x;
  return FiniteOrNan(x, y);
}

SphericalCycle ThompsonTransverseMercator::FImpl(const Vector2& p) const {
  const SphericalCycle nan(vrm::Nan, vrm::Nan, 0, 0);
  // The ends |x| = 2K are the images of the equator's back half, and invert to it.
  if (std::isnan(p.x) || std::isnan(p.y) || std::fabs(p.x) > 2 * fK || std::fabs(p.y) >= fKp) return nan;
  double X = std::fabs(p.x);
  const bool back = X > fK;
  // Mirrors the part beyond the pole's image at K onto the front quarter; UnfoldedLongitude puts
  // the longitude behind 90° again.
  if (back) X = 2 * fK - X;
  const Complex w = InverseLegendreF(Complex(X, std::fabs(p.y)), fModuli) * fModuli.kp;
  const SphericalCycle s = fStereo(LowerInvEllTMCommon(1.0 / w, fModuli));
  if (s.IsNan()) return nan;
  SphericalCycle r(p.x > 0 ? -s.phi : s.phi, UnfoldedLongitude(s.lambda, back), 0, 0);
  if (p.y < 0) r.lambda = -r.lambda;
  return SphericalCycle(Normalize(r), 0);
}

bool ThompsonTransverseMercator::InDomainImpl(const SphericalCycle& p) const { return InStandardGeographicRange(p); }

void ThompsonTransverseMercator::SetBoundariesImpl() {
  using namespace BoundingPlaneCurves;
  const ForwardTransformation* f = this;
  // The banks are drawn just off the equator and end short of the cut's end by CutMargin, as the g
  // added here is taken off again in the longitudes below. The northern bank runs west round the
  // back of the globe and the southern one returns east.
  const double g = kFine, L = fL - CutMargin(fModuli) + g;
  SetBounds(BanksOutline(NewParallel(f, vrm::Latitude(g), vrm::Longitude(g - L), vrm::Longitude(L - g), West),
                         NewParallel(f, vrm::Latitude(-g), vrm::Longitude(L - g), vrm::Longitude(g - L), East)));
}

ThompsonDescriptor::ThompsonDescriptor()
    : ProjectionDescriptor(768, UTF8String("Thompson transverse Mercator"), UTF8String("Thompson transverse Mercator"),
                           UTF8String("Mercator"), NewCylindric(), std::make_shared<AspectList>()) {
  AddWholeEllipsoidAspect<ThompsonTransverseMercator>(AspectsToFill(), NameList({"Thompson transverse Mercator"}),
                                                      NameList({"Thompson"}));
}

// ---------------------------------------------------------------- web maps Mercator

namespace {
const double kWebLimit = vrm::DMS(85, 0, 0) * kPi / 180;
}  // namespace

WebmapsMercator::WebmapsMercator(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                                 const ProjectionCenter& centerSetting,
                                 std::shared_ptr<const ProjectionParameterArray> parameters, ProjectionTraitsSet traits)
    : Projection(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits) {
  SetBoundariesImpl();
}

// The outline is traced through this object, so a copy builds its own instead of relying on the
// curves of its source.
WebmapsMercator::WebmapsMercator(const WebmapsMercator& source) : Projection(source) { SetBoundariesImpl(); }

// The spherical formula is applied to the latitude as it stands, although the descriptor pairs the
// projection with the WGS 84 ellipsoid. The result is therefore not strictly conformal, and its
// traits do not claim it.
Vector2 WebmapsMercator::FImpl(const SphericalCycle& p) const {
  return Vector2(CycleAbscissa(p.lambda, p.cycle), MercatorOrdinate(p.phi));
}

SphericalCycle WebmapsMercator::FImpl(const Vector2& p) const {
  return SphericalCycle(MercatorLatitude(p.y), p.x, 0, 0);
}

bool WebmapsMercator::InDomainImpl(const SphericalCycle& p) const {
  return InStandardGeographicRange(p) && p.phi >= -kWebLimit && p.phi <= kWebLimit;
}

void WebmapsMercator::SetBoundariesImpl() { SetBounds(MercatorOutline(this, kWebLimit)); }

std::shared_ptr<IProjection> WebmapsMercator::CloneImpl() const { return std::make_shared<WebmapsMercator>(*this); }

WebmapsMercatorDescriptor::WebmapsMercatorDescriptor()
    : ProjectionDescriptor(768, UTF8String("Web maps Mercator"), UTF8String("Web maps Mercator"),
                           UTF8String("Mercator"), NewCylindric(), std::make_shared<AspectList>()) {
  const auto names = NameList({"Web maps Mercator"});
  AddAspect<WebmapsMercator>(AspectsToFill(), Aspect::ProjectionAspects::Equatorial,
                             CustomAspectDatum(std::make_shared<Datum>(UTF8String("WGS 84"))),
                             std::make_shared<ProjectionParameterArray>(), names, names,
                             ProjectionInvariants(true, true, true, ProjectionParameterArray(), {}),
                             std::make_shared<GlobalUserPathSpec>(), CentreDegrees(0, 0, 0),
                             ProjectionTraitsSet(ProjectionTraits::HasInverse), IInterruption::NewNil(), 0,
                             vrm::Longitude(0), nullptr);
}

// ---------------------------------------------------------------- Wallis transverse Mercators

namespace {

constexpr double kDiscMargin = 64 * vrm::granularity;

// The ends of Wallis 1's cut and its singular points: B = (1 − k)·π/2, A = (1 + k)·π/2.
double CutEnd(const Moduli& m) { return (1 - m.k) * kPi / 2; }
double FarEnd(const Moduli& m) { return (1 + m.k) * kPi / 2; }

// The four points lie on the equator at ±B and ±A. For k = 0.08 that is ±82.8° and ±97.2°; as k
// tends to 0 each pair runs together at ±90°.
std::vector<SphericalDistance> SingularPoints(const Moduli& m) {
  const double B = CutEnd(m), A = FarEnd(m);
  return {SphericalDistance(Spherical(0, B)), SphericalDistance(Spherical(0, A)), SphericalDistance(Spherical(0, -B)),
          SphericalDistance(Spherical(0, -A))};
}

}  // namespace

// The singular points are read from the datum through Const(), which works because the Projection
// base is built before the members. Initialize draws the outline with the forward transform, whose
// domain test uses them.
Wallis1TransverseMercator::Wallis1TransverseMercator(std::shared_ptr<const Datum> datum,
                                                     const ProjectionCenter& aspectCenter,
                                                     const ProjectionCenter& centerSetting,
                                                     std::shared_ptr<const ProjectionParameterArray> parameters,
                                                     ProjectionTraitsSet traits)
    : Projection(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits),
      fSingular(SingularPoints(Const().datum->Eccentricity())) {
  Initialize();
}

Wallis1TransverseMercator::Wallis1TransverseMercator(const Wallis1TransverseMercator& source)
    : Projection(source), fSingular(source.fSingular) {
  Initialize();
}

void Wallis1TransverseMercator::Initialize() {
  // Compared with the squared sine of half the distance to a singular point. 3e-7 corresponds to a
  // radius of about 0.0011 radians, or 0.063°.
  fDiscTolerance = 3e-7;
  fModuli = Const().datum->Eccentricity();
  fAngle = fModuli.k * kPi / 2;
  fPsi = SinCosPsiFunc(fModuli);
  fStereo = Stereo(fModuli);
  SetBoundariesImpl();
}

Vector2 Wallis1TransverseMercator::FImpl(const SphericalCycle& p) const {
  if (!InDomainImpl(p)) return Vector2(vrm::Nan, vrm::Nan);
  const Folded f = Fold(p);
  const auto [P, Q, err] = fPsi(fStereo(f.point));
  (void)err;
  const Complex Pp = P * fModuli.kp;
  // The complex angle with tangent Q/(k'P). Whichever quotient has modulus at most 1 is formed, so
  // the centre, where Q = 0, gives 0 and the pole, where P = 0, gives π/2, with no division by
  // zero.
  const Complex tau = AbsSq(Pp) > AbsSq(Q) ? Atan(Q / Pp) : Complex(kPi / 2, 0) - Atan(Pp / Q);
  // The folded point's tau.re is never negative: a negative one is rounding within some 1e-14 of
  // the equator behind, whose image is the near edge x = -pi, not the far one.
  double x = f.back ? std::max(tau.re, 0.0) - kPi : -tau.re;
  if (p.phi < 0) x = -x;
  return FiniteOrNan(x, f.lambda >= 0 ? -tau.im : tau.im);
}

SphericalCycle Wallis1TransverseMercator::FImpl(const Vector2& p) const {
  const SphericalCycle nan(vrm::Nan, vrm::Nan, 0, 0);
  if (std::isnan(p.x) || std::isnan(p.y) || std::fabs(p.x) > kPi) return nan;
  double X = std::fabs(p.x);
  // The poles' images on the axis, where the tangent is infinite.
  if (X == kPi / 2 && p.y == 0) return SphericalCycle(p.x > 0 ? -kPi / 2 : kPi / 2, 0, 0, 0);
  const bool back = X > kPi / 2;
  if (back) X = kPi - X;
  // The tangent undoes the forward angle and yields Q/(k'P); after the factor k' its reciprocal is
  // P/Q, the argument that InvEllTMCommon expects.
  const Complex v = 1.0 / (Tan(Complex(X, std::fabs(p.y))) * fModuli.kp);
  const SphericalCycle s = fStereo(LowerInvEllTMCommon(v, fModuli));
  if (s.IsNan()) return nan;
  SphericalCycle r(p.x >= 0 ? -s.phi : s.phi, UnfoldedLongitude(s.lambda, back), 0, 0);
  if (p.y < 0) r.lambda = -r.lambda;
  return SphericalCycle(Normalize(r), 0);
}

bool Wallis1TransverseMercator::InDomainImpl(const SphericalCycle& p) const {
  if (!InStandardGeographicRange(p)) return false;
  if (p.phi == 0 && std::fabs(p.lambda) > CutEnd(fModuli)) return false;
  const double cosPhi = std::cos(p.phi);
  // The discs tested are smaller by kDiscMargin than those drawn, so points computed for the
  // outline at the full radius are still in the domain despite rounding.
  for (const SphericalDistance& singular : fSingular)
    if (singular.SquareSinCHalf(p, cosPhi) < fDiscTolerance - kDiscMargin) return false;
  return true;
}

void Wallis1TransverseMercator::SetBoundariesImpl() {
  using namespace BoundingPlaneCurves;
  const ForwardTransformation* f = this;
  const double g = kDiscMargin, r = 2 * std::asin(std::sqrt(fDiscTolerance));
  const double B = CutEnd(fModuli), A = FarEnd(fModuli);
  auto arc = [f](double phi0, double lambda0, double phi1, double lambda1, double phi2, double lambda2) {
    return NewSmallCirclePath(f, SphericalCycle(phi0, lambda0), SphericalCycle(phi1, lambda1),
                              SphericalCycle(phi2, lambda2));
  };
  auto parallel = [f](double phi, double from, double to, Directions direction) {
    return NewParallel(f, vrm::Latitude(phi), vrm::Longitude(from), vrm::Longitude(to), direction);
  };
  // A - B is kπ, so the discs overlap when k is below about 7e-4.
  if (A - B <= 2 * r) {
    // A near-sphere: the discs about B and A overlap, and one arc goes round both.
    SetBounds(OnePathOutline({parallel(g, -A - r, A + r, West), arc(g, A + r, 0, B - r, -g, A + r),
                              parallel(-g, A + r, -A - r, East), arc(-g, -A - r, 0, -B + r, g, -A - r)}));
    return;
  }
  // Round each far point A the path takes half the disc on either side of the equator, as the cut
  // runs on past it. Round B it passes the tip of the cut on the near side and changes from the
  // northern to the southern bank. Reordering the pieces would break the path, since each starts
  // where the last ended.
  SetBounds(OnePathOutline({parallel(g, -A - r, A + r, West), arc(g, A + r, r, A, g, A - r),
                            parallel(g, A - r, B + r, West), arc(g, B + r, 0, B - r, -g, B + r),
                            parallel(-g, B + r, A - r, East), arc(-g, A - r, -r, A, -g, A + r),
                            parallel(-g, A + r, -A - r, East), arc(-g, -A - r, -r, -A, -g, -A + r),
                            parallel(-g, -A + r, -B - r, East), arc(-g, -B - r, 0, -B + r, g, -B - r),
                            parallel(g, -B - r, -A + r, West), arc(g, -A + r, r, -A, g, -A - r)}));
}

std::shared_ptr<IProjection> Wallis1TransverseMercator::CloneImpl() const {
  return std::make_shared<Wallis1TransverseMercator>(*this);
}

void Wallis2TransverseMercator::Initialize() {
  fModuli = Const().datum->Eccentricity();
  fL = CutEnd(fModuli);
  fPsi = SinCosPsiFunc(fModuli);
  fStereo = Stereo(fModuli);
  SetBoundariesImpl();
  fXLimit = kPi;
  // Taken from the forward map of a point 1e-11 radians north of the equator at 90° from the
  // centre. It needs the solver and the stereographic part, so it cannot move above them; the
  // inverse refuses any |y| beyond it.
  fYLimit = FImpl(SphericalCycle(1e-11, kPi / 2, 0, 0)).y;
}

Vector2 Wallis2TransverseMercator::FImpl(const SphericalCycle& p) const {
  if (!InDomainImpl(p)) return Vector2(vrm::Nan, vrm::Nan);
  const Folded f = Fold(p);
  const auto [P, Q, err] = fPsi(fStereo(f.point));
  (void)err;
  // The reciprocal tangent of Wallis 1 without k': tan τ is P/Q, 0 at the pole and infinite at the
  // centre. Subtracting π/2 then places the centre at x = 0 and the pole at -π/2, and the smaller
  // quotient is again the one formed.
  const Complex tau = AbsSq(P) > AbsSq(Q) ? Complex(kPi / 2, 0) - Atan(Q / P) : Atan(P / Q);
  const double x0 = tau.re - kPi / 2;
  double x = f.back ? (x0 >= 0 ? kPi - x0 : -kPi - x0) : x0;
  if (p.phi < 0) x = -x;
  return FiniteOrNan(x, f.lambda >= 0 ? tau.im : -tau.im);
}

SphericalCycle Wallis2TransverseMercator::FImpl(const Vector2& p) const {
  const SphericalCycle nan(vrm::Nan, vrm::Nan, 0, 0);
  if (std::isnan(p.x) || std::isnan(p.y) || std::fabs(p.x) > fXLimit || std::fabs(p.y) > fYLimit) return nan;
  double X = std::fabs(p.x);
  const bool back = X > kPi / 2;
  if (back) X = kPi - X;
  // π/2 - X undoes that shift, so the tangent is P/Q directly and no reciprocal or conjugate is
  // needed; the longitude comes out positive here.
  const Complex t = Tan(Complex(kPi / 2 - X, std::fabs(p.y)));
  const SphericalCycle s = fStereo(InvEllTMCommon(t, fModuli));
  if (s.IsNan()) return nan;
  SphericalCycle r(p.x <= 0 ? s.phi : -s.phi, back ? std::copysign(kPi, s.lambda) - s.lambda : s.lambda, 0, 0);
  if (p.y < 0) r.lambda = -r.lambda;
  return SphericalCycle(Normalize(r), 0);
}

bool Wallis2TransverseMercator::InDomainImpl(const SphericalCycle& p) const {
  // The two ends ±fL of the open equator belong to the domain, while the equator beyond them is
  // the cut.
  return InStandardGeographicRange(p) && (p.phi != 0 || std::fabs(p.lambda) <= fL);
}

void Wallis2TransverseMercator::SetBoundariesImpl() {
  using namespace BoundingPlaneCurves;
  const ForwardTransformation* f = this;
  const double g = kFine, L = fL - CutMargin(fModuli) + kFine;
  SetBounds(BanksOutline(NewParallel(f, vrm::Latitude(g), vrm::Longitude(-L), vrm::Longitude(L), West),
                         NewParallel(f, vrm::Latitude(-g), vrm::Longitude(L), vrm::Longitude(-L), East)));
}

Wallis1Descriptor::Wallis1Descriptor()
    : ProjectionDescriptor(768, UTF8String("complex latitude plane"), UTF8String("complex latitude plane"),
                           UTF8String("Mercator"), NewCylindric(), std::make_shared<AspectList>()) {
  AddWholeEllipsoidAspect<Wallis1TransverseMercator>(
      AspectsToFill(), NameList({"complex latitude plane", "Wallis 1 transverse Mercator"}),
      NameList({"complex latitude plane", "Wallis 1"}));
}

Wallis2Descriptor::Wallis2Descriptor()
    : ProjectionDescriptor(768, UTF8String("Wallis 2 transverse Mercator"), UTF8String("Wallis 2 transverse Mercator"),
                           UTF8String("Mercator"), NewCylindric(), std::make_shared<AspectList>()) {
  AddWholeEllipsoidAspect<Wallis2TransverseMercator>(AspectsToFill(), NameList({"Wallis 2 transverse Mercator"}),
                                                     NameList({"Wallis 2"}));
}

// ---------------------------------------------------------------- UTM

namespace {

constexpr double kDegree = kPi / 180;
constexpr uint32_t kFirstNorthernBand = 10;
constexpr double kFalseEasting = 500000, kFalseNorthing = 10000000;

// Zones are counted from 0 inside this code: index 0 gives -177° and index 9, written as zone 10,
// gives -123°.
double ZoneMeridian(uint32_t zone) { return (6.0 * zone - 177) * kDegree; }

ProjectionCenter ZoneCentre(uint32_t zone) { return CentreDegrees(0, 6.0 * zone - 177, 90); }

// C 0 ... X 19, without I and O; either case.
uint32_t BandIndex(char letter) {
  int count = 0;
  if (letter >= 'c' && letter <= 'x')
    count = letter - 'c';
  else if (letter >= 'C' && letter <= 'X')
    count = letter - 'C';
  // The first step closes the gap left by I, the second the one left by O, tested on the count
  // already reduced. J: 7 becomes 6. N: 11 becomes 10, the first northern band. P: 13 becomes 12,
  // then 11.
  if (count >= 6) --count;
  if (count >= 11) --count;
  return static_cast<uint32_t>(count);
}

// The zone and band indices of parameter 0, through its own filter. A text the zone rule
// refuses (a document may store a plain text filter) is a bad parameter value.
std::pair<uint32_t, uint32_t> ReadZone(const std::shared_ptr<const ProjectionParameterArray>& parameters) {
  if (!parameters || parameters->size() == 0) throw ProjectionFactoryError(ProjectionFactoryError::eParameterCount);
  const auto& value = dynamic_cast<const StringParameterValue&>(*(*parameters)[0]);
  UTF8String text = value.Get();
  // The value's own filter may correct the text in place. The zone rule is then applied in any
  // case, because the parsing below indexes the characters without further checks.
  value.GetFilter()->Verify(text, &text);
  if (!MercatorZoneFilter().Verify(text)) throw ProjectionFactoryError(ProjectionFactoryError::eParameterValue);
  const std::string zone(text.c_str());
  uint32_t number = static_cast<uint32_t>(zone[0] - '0');
  char letter = zone[1];
  if (IsDigit(zone[1])) {
    number = 10 * number + static_cast<uint32_t>(zone[1] - '0');
    letter = zone[2];
  }
  // "10T" yields zone index 9 and band index 15, "1C" yields 0 and 0.
  return {number - 1, BandIndex(letter)};
}

}  // namespace

std::shared_ptr<IProjection> GetGauss(std::shared_ptr<const Datum> datum, std::pair<uint32_t, uint32_t> zoneAndBand) {
  // The name must stay among those that MercatorDescriptor gives its transverse aspect, and the
  // descriptors must be registered before a UTM is built. The lookup takes the first aspect listed
  // under the name.
  const NamedProjectionPtr named = GetNamedProjection(UTF8String("Gauss-Krüger"));
  const ProjectionFactoryPtr factory = named->descriptor->Aspects()->Nth(named->aspects.at(0));
  auto parameters = std::make_shared<ProjectionParameterArray>();
  // A null filter gives the value a plain real filter; the projection applies its own.
  parameters->push_back(
      std::make_shared<RealParameterValue>(UTF8String("Scale factor along central meridian"), 0.9996, nullptr), true,
      true);
  const ProjectionCenter centre = ZoneCentre(zoneAndBand.first);
  return factory->New(std::move(datum), centre, centre, parameters);
}

// The two centres passed in are ignored: the centre follows from the zone text alone. The
// parameters are handed on without a move, because ReadZone reads them among the same arguments,
// whose order of evaluation is unspecified.
UTM::UTM(std::shared_ptr<const Datum> datum, const ProjectionCenter&, const ProjectionCenter&,
         std::shared_ptr<const ProjectionParameterArray> parameters, ProjectionTraitsSet traits)
    : UTM(ReadZone(parameters), std::move(datum), parameters, traits) {}

// The datum is copied into the base and not moved, since the inner projection takes it again after
// the base has been built.
UTM::UTM(std::pair<uint32_t, uint32_t> zoneAndBand, std::shared_ptr<const Datum> datum,
         std::shared_ptr<const ProjectionParameterArray> parameters, ProjectionTraitsSet traits)
    : Projection(datum, ZoneCentre(zoneAndBand.first), ZoneCentre(zoneAndBand.first), std::move(parameters), traits),
      fZone(zoneAndBand.first),
      fBand(zoneAndBand.second),
      fInner(GetGauss(datum, zoneAndBand)) {
  Initialize();
}

// Builds an inner projection of its own from the stored zone and band, without reading the zone
// text again.
UTM::UTM(const UTM& source)
    : Projection(source),
      fZone(source.fZone),
      fBand(source.fBand),
      fInner(GetGauss(source.GetDatum(), {source.fZone, source.fBand})) {
  Initialize();
}

void UTM::Initialize() {
  // Plane units are semi-major axes, so this factor brings the false easting and northing to the
  // same unit.
  fInvA = 1 / Const().datum->SemimajorAxis().Canonize();
  fCentralMeridian = ZoneMeridian(fZone);
  // Half a zone is 3°, with half a degree of overlap added on each side. For zone index 0 the
  // western limit is -180.5°, which wraps to 179.5° and lies numerically above the eastern one;
  // InDomainImpl allows for that.
  fWest = WrapLongitude(fCentralMeridian - 3.5 * kDegree);
  fEast = WrapLongitude(fCentralMeridian + 3.5 * kDegree);
  // Bands are 8° high and get half a degree of overlap as well. Band index 10 spans -0.5° to 8.5°,
  // and index 15, the letter T, spans 39.5° to 48.5°.
  fSouth = (8.0 * fBand - 80 - 0.5) * kDegree;
  fNorth = fSouth + 9 * kDegree;
  const double shift = 3 * kDegree;
  if (fBand == 17) {  // V: south-western Norway
    // Index 31 is zone 32, widened by 3° to the west at the expense of zone 31. The shift comes
    // after the wrap, which is harmless because the zones changed here lie far from 180°.
    if (fZone == 31) fWest -= shift;
    if (fZone == 30) fEast -= shift;
  } else if (fBand == 19) {  // X: Svalbard
    // Band X is 12° high, so with the overlap it reaches 84.5°. The indices 30, 32, 34 and 36 are
    // zones 31, 33, 35 and 37, which share the room of the three zones that MercatorZoneFilter
    // refuses.
    fNorth += 4 * kDegree;
    if (fZone == 30) fEast += shift;
    if (fZone == 32 || fZone == 34) {
      fWest -= shift;
      fEast += shift;
    }
    if (fZone == 36) fWest -= shift;
  }
  SetBoundariesImpl();
}

Vector2 UTM::FImpl(const SphericalCycle& p) const {
  // The zones next to 180° reach across it: the inner projection takes the wrapped difference.
  const Vector2 v = (*fInner)(SphericalCycle(p.phi, WrapLongitude(p.lambda - fCentralMeridian), 0, 0));
  // The inner map has north along negative x; here x becomes the easting and y the northing. On
  // the central meridian at the equator the easting is 500000 and the northing 0, or 10000000 for
  // the southern bands, both times fInvA.
  const double northing = fBand >= kFirstNorthernBand ? -v.x : kFalseNorthing * fInvA - v.x;
  return Vector2(v.y + kFalseEasting * fInvA, northing);
}

SphericalCycle UTM::FImpl(const Vector2& p) const {
  // Takes off the same offsets in the reverse order of the forward map. The hemisphere comes from
  // the band and not from the point, so coordinates just across the equator in the overlap are
  // still read correctly.
  const double northing = fBand < kFirstNorthernBand ? p.y - kFalseNorthing * fInvA : p.y;
  SphericalCycle r = (*fInner)(Vector2(-northing, p.x - kFalseEasting * fInvA));
  r.lambda = WrapLongitude(r.lambda + fCentralMeridian);
  return r;
}

bool UTM::InDomainImpl(const SphericalCycle& p) const {
  if (!InStandardGeographicRange(p) || p.phi < fSouth || p.phi > fNorth) return false;
  // When the limits straddle 180°, west is numerically greater than east, and a longitude is
  // inside if it satisfies either one.
  return fWest <= fEast ? p.lambda >= fWest && p.lambda <= fEast : p.lambda >= fWest || p.lambda <= fEast;
}

void UTM::SetBoundariesImpl() {
  using namespace BoundingPlaneCurves;
  const ForwardTransformation* f = this;
  const vrm::Latitude south(fSouth), north(fNorth);
  const vrm::Longitude west(fWest), east(fEast);
  SetBounds(OnePathOutline({NewMeridian(f, west, south, north), NewParallel(f, north, west, east, East),
                            NewMeridian(f, east, north, south), NewParallel(f, south, east, west, West)}));
}

std::shared_ptr<IProjectionAnalyzer> UTMAnalyzer::Clone() const { return std::make_shared<UTMAnalyzer>(*this); }

std::shared_ptr<const IProjectionAnalyzer> UTM::MakeAnalyzerImpl() const {
  return std::make_shared<UTMAnalyzer>(*this, Const().datum->ESquared());
}

std::shared_ptr<IProjection> UTM::CloneImpl() const { return std::make_shared<UTM>(*this); }

UTMDescriptor::UTMDescriptor()
    : ProjectionDescriptor(768, UTF8String("UTM"), UTF8String("UTM"), UTF8String("Mercator"), NewCylindric(),
                           std::make_shared<AspectList>()) {
  auto parameters = std::make_shared<ProjectionParameterArray>();
  parameters->push_back(std::make_shared<StringParameterValue>(UTF8String("UTM Zone"), UTF8String("10T"),
                                                               std::make_shared<MercatorZoneFilter>()),
                        true, true);
  const auto names = NameList({"UTM", "Universal Transverse Mercator"});
  // The default centre of -123° is the central meridian of the default zone text "10T"; changing
  // one calls for changing the other.
  AddAspect<UTM>(AspectsToFill(), Aspect::ProjectionAspects::ObliqueWithSpin, AspectDatum(DatumModels::Ellipsoidal),
                 parameters, names, names, ProjectionInvariants(false, true, false, *parameters, {false}),
                 std::make_shared<GlobalUserPathSpec>(),
                 ProjectionCenter(vrm::Latitude(0), vrm::Longitude(-123 * kDegree), vrm::Radians(kPi / 2)),
                 ProjectionTraitsSet(ProjectionTraits::HasInverse) | ProjectionTraits::IsConformal,
                 IInterruption::NewNil(), 0, vrm::Longitude(0), nullptr);
}

// ---------------------------------------------------------------- Mercator

namespace {

// The closed-form first partials of the spherical Mercator: h = k = sec φ.
class MercatorEquatorialAnalyzer : public ClosedFormPartials {
 public:
  explicit MercatorEquatorialAnalyzer(const ForwardTransformation& f) : ClosedFormPartials(f, 0) {}
  std::shared_ptr<IProjectionAnalyzer> Clone() const override {
    return std::make_shared<MercatorEquatorialAnalyzer>(*this);
  }

 protected:
  void FirstPartials(const Spherical& p, double partials[4]) const override {
    partials[0] = 0;
    partials[1] = 1;
    partials[2] = 1 / std::cos(p.phi);
    partials[3] = 0;
  }
};

// Keeps the ordinate finite: a latitude 1e-6 radians short of the pole has an ordinate of about
// 14.5.
constexpr double kPoleMargin = 1e-6;

}  // namespace

MercatorEquatorial::MercatorEquatorial(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                                       const ProjectionCenter& centerSetting,
                                       std::shared_ptr<const ProjectionParameterArray> parameters,
                                       ProjectionTraitsSet traits)
    : Projection(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits),
      fEpsilon(kPoleMargin) {
  SetBoundariesImpl();
}

MercatorEquatorial::MercatorEquatorial(const MercatorEquatorial& source)
    : Projection(source), fEpsilon(kPoleMargin) {
  SetBoundariesImpl();
}

Vector2 MercatorEquatorial::FImpl(const SphericalCycle& p) const {
  return Vector2(CycleAbscissa(p.lambda, p.cycle), MercatorOrdinate(p.phi));
}

SphericalCycle MercatorEquatorial::FImpl(const Vector2& p) const {
  return SphericalCycle(MercatorLatitude(p.y), p.x, 0, 0);
}

bool MercatorEquatorial::InDomainImpl(const SphericalCycle& p) const {
  return InStandardGeographicRange(p) && p.phi >= fEpsilon - kPi / 2 && p.phi <= kPi / 2 - fEpsilon;
}

// The outline lies 2^-49 inside the domain's limit, so rounding in its latitudes does not put its
// points outside InDomainImpl, which would turn them into NaN. fEpsilon has to be set before this
// runs in the constructor.
void MercatorEquatorial::SetBoundariesImpl() { SetBounds(MercatorOutline(this, kPi / 2 - (fEpsilon + std::ldexp(1.0, -49)))); }

std::shared_ptr<const IProjectionAnalyzer> MercatorEquatorial::MakeAnalyzerImpl() const {
  return std::make_shared<MercatorEquatorialAnalyzer>(*this);
}

std::shared_ptr<IProjection> MercatorEquatorial::CloneImpl() const {
  return std::make_shared<MercatorEquatorial>(*this);
}

MercatorEllipsoidal::MercatorEllipsoidal(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                                         const ProjectionCenter& centerSetting,
                                         std::shared_ptr<const ProjectionParameterArray> parameters,
                                         ProjectionTraitsSet traits)
    : Projection(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits),
      fEpsilon(kPoleMargin),
      fConformal(Const().datum->Eccentricity()),
      fOrdinate(Const().datum->Eccentricity()) {
  SetBoundariesImpl();
}

MercatorEllipsoidal::MercatorEllipsoidal(const MercatorEllipsoidal& source)
    : Projection(source),
      fEpsilon(kPoleMargin),
      fConformal(Const().datum->Eccentricity()),
      fOrdinate(source.fOrdinate) {
  SetBoundariesImpl();
}

Vector2 MercatorEllipsoidal::FImpl(const SphericalCycle& p) const {
  return Vector2(CycleAbscissa(p.lambda, p.cycle), fOrdinate.Psi(p.phi));
}

SphericalCycle MercatorEllipsoidal::FImpl(const Vector2& p) const {
  // Reading y by the spherical formula gives the conformal latitude, and From converts that to the
  // geodetic one. This mirrors the forward ordinate, which is the isometric latitude of the
  // ellipsoid.
  return SphericalCycle(fConformal.From(MercatorLatitude(p.y)), p.x, 0, 0);
}

// fEpsilon plays no part in this test: it limits the outline alone, and a latitude beyond the
// outline is still accepted here.
bool MercatorEllipsoidal::InDomainImpl(const SphericalCycle& p) const { return InStandardGeographicRange(p); }

void MercatorEllipsoidal::SetBoundariesImpl() { SetBounds(MercatorOutline(this, kPi / 2 - (fEpsilon + std::ldexp(1.0, -49)))); }

std::shared_ptr<IProjection> MercatorEllipsoidal::CloneImpl() const {
  return std::make_shared<MercatorEllipsoidal>(*this);
}

namespace {

std::shared_ptr<ProjectionParameterArray> NominalScaleParameters() {
  auto parameters = std::make_shared<ProjectionParameterArray>();
  parameters->push_back(std::make_shared<RealParameterValue>(UTF8String("Scale factor along central meridian"), 1.0,
                                                             std::make_shared<MercatorNominalScale>()),
                        true, true);
  return parameters;
}

}  // namespace

MercatorDescriptor::MercatorDescriptor()
    : ProjectionDescriptor(768, UTF8String("Mercator"), UTF8String("Mercator"), UTF8String("Mercator"),
                           NewCylindric(), std::make_shared<AspectList>()) {
  using Traits = ProjectionTraits;
  // The latitude whose ordinate is π, about 85.05°. With longitudes of ±180° it makes the default
  // map exactly square.
  const double limit = (2 * std::atan(std::exp(kPi)) - kPi / 2) * 180 / kPi;
  const auto wright = NameList({"Mercator", "Wright"});
  AddAspect<MercatorEquatorial>(
      AspectsToFill(), Aspect::ProjectionAspects::Equatorial, AspectDatum(DatumModels::Spherical),
      std::make_shared<ProjectionParameterArray>(), wright, wright,
      std::make_shared<CornersUserPathSpec>(vrm::DegreesLatitude(limit), vrm::DegreesLatitude(-limit),
                                            vrm::DegreesLongitude(-180), vrm::DegreesLongitude(180)),
      CentreDegrees(0, 0, 0), ProjectionTraitsSet(Traits::HasInverse) | Traits::HasPartials | Traits::IsConformal,
      IInterruption::NewNil(), 1, vrm::Longitude(0), nullptr);
  const auto ellipsoidal = NameList({"ellipsoidal Mercator"});
  AddAspect<MercatorEllipsoidal>(
      AspectsToFill(), Aspect::ProjectionAspects::Equatorial, AspectDatum(DatumModels::Ellipsoidal),
      std::make_shared<ProjectionParameterArray>(), ellipsoidal, ellipsoidal,
      std::make_shared<CornersUserPathSpec>(vrm::DegreesLatitude(88), vrm::DegreesLatitude(-88),
                                            vrm::DegreesLongitude(-180), vrm::DegreesLongitude(180)),
      CentreDegrees(0, 0, 0), ProjectionTraitsSet(Traits::HasInverse) | Traits::IsConformal, IInterruption::NewNil(),
      0, vrm::Longitude(0), nullptr);
  // Unlike its neighbours this aspect does not claim HasInverse; InverseStart supplies a
  // closed-form starting point for inverting it.
  AddAspect<MercatorHotine>(
      AspectsToFill(), Aspect::ProjectionAspects::ObliqueWithSpin, AspectDatum(DatumModels::Ellipsoidal),
      NominalScaleParameters(),
      NameList({"Hotine", "ellipsoidal oblique Mercator", "rectified skew orthomorphic",
                "oblique cylindric orthomorphic"}),
      NameList({"Hotine", "ellipsoidal oblique Mercator", "rectified skew orthomorphic", "oblique orthomorphic"}),
      std::make_shared<GlobalUserPathSpec>(), CentreDegrees(45, 0, 45), ProjectionTraitsSet(Traits::IsConformal),
      IInterruption::NewNil(), 1, vrm::Longitude(0), nullptr);
  // UTM finds this aspect through the name "Gauss-Krüger", so that entry must not be renamed or
  // removed. Its only parameter is the scale factor, which Initialize reads at index 0.
  AddAspect<MercatorTransverseEllipsoidal>(
      AspectsToFill(), Aspect::ProjectionAspects::Transverse, AspectDatum(DatumModels::Ellipsoidal),
      NominalScaleParameters(),
      NameList({"ellipsoidal transverse Mercator", "Gauss-Krüger", "Gauss conformal", "Gauss Hannover",
                "transverse cylindric orthomorphic"}),
      NameList({"ellipsoidal transverse Mercator", "Gauss-Krüger", "Gauss conformal", "Gauss Hannover",
                "transverse orthomorphic"}),
      std::make_shared<GlobalUserPathSpec>(), CentreDegrees(0, 0, 90),
      ProjectionTraitsSet(Traits::HasInverse) | Traits::HasPartials | Traits::IsConformal, IInterruption::NewNil(), 0,
      vrm::Longitude(0), nullptr);
}

// ---------------------------------------------------------------- registration

VRM_REGISTER_PERSISTABLE_CLASS(MercatorNominalScale, "MercatorNominalScale");
VRM_REGISTER_PERSISTABLE_CLASS(MercatorZoneFilter, "MercatorZoneFilter");

namespace {
// The constant exists for the side effect of its initializer, which runs once before main or when
// the library is loaded. Makers are handed over rather than finished descriptors, so building one
// is left to the registry.
const bool kRegistered = [] {
  for (const ProjectionDescriptorMaker& maker : ProjectionDescriptorMakers{
           [] { return ProjectionDescriptorPtr(std::make_shared<GaussSchreiberDescriptor>()); },
           [] { return ProjectionDescriptorPtr(std::make_shared<ThompsonDescriptor>()); },
           [] { return ProjectionDescriptorPtr(std::make_shared<WebmapsMercatorDescriptor>()); },
           [] { return ProjectionDescriptorPtr(std::make_shared<Wallis1Descriptor>()); },
           [] { return ProjectionDescriptorPtr(std::make_shared<Wallis2Descriptor>()); },
           [] { return ProjectionDescriptorPtr(std::make_shared<UTMDescriptor>()); },
           [] { return ProjectionDescriptorPtr(std::make_shared<MercatorDescriptor>()); },
       })
    ProjectionDescriptors::Register(maker);
  return true;
}();
}  // namespace
