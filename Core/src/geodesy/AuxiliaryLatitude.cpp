// Auxiliary latitudes: conformal, authalic, rectifying, parametric and geocentric.
#include "AuxiliaryLatitude.h"

#include <algorithm>
#include <cmath>

#include "EllipticIntegrals.h"
#include "NumericalMethods.h"
#include "Transcendental.h"

namespace {

constexpr double kPiHalf = 1.5707963267948966;
constexpr double g = vrm::granularity;
// The iterations converge in a few steps; this bound only stops a runaway.
constexpr int kMaxSteps = 1000;

inline double K(const Moduli& m) { return m.k; }
inline double Kp(const Moduli& m) { return m.kp; }

// ln((1 + x) / (1 - x)), that is 2 atanh x. The conformal and authalic formulas both need it at x
// = k sin phi.
inline double L(double x) { return vrm::Ln1PlusX1MinusX(x); }

// Below this third flattening the series to order 8 are exact in double precision
// (the first term left out is of order n^9 < 1e-18).
constexpr double kSeriesFlattening = 0.01;
constexpr int kSeriesOrder = RectifyingLatitude::kSeriesOrder;

// Coefficients of n^8 ... n^0 for each sine term, from tools/auxiliary-series.py.
constexpr double kChiOfPhi[kSeriesOrder][9] = {
    {1514.0 / 1323.0, -8384.0 / 4725.0, 4642.0 / 4725.0, 32.0 / 45.0, -82.0 / 45.0, 4.0 / 3.0, 2.0 / 3.0, -2.0, 0},
    {142607.0 / 42525.0, -2288.0 / 1575.0, -1522.0 / 945.0, 904.0 / 315.0, -13.0 / 9.0, -16.0 / 15.0, 5.0 / 3.0, 0, 0},
    {120202.0 / 51975.0, 44644.0 / 14175.0, -12686.0 / 2835.0, 8.0 / 5.0, 34.0 / 21.0, -26.0 / 15.0, 0, 0, 0},
    {-1097407.0 / 187110.0, 1077964.0 / 155925.0, -24832.0 / 14175.0, -12.0 / 5.0, 1237.0 / 630.0, 0, 0, 0, 0},
    {-12870194.0 / 1216215.0, 1040.0 / 567.0, 109598.0 / 31185.0, -734.0 / 315.0, 0, 0, 0, 0, 0},
    {-126463.0 / 72765.0, -941912.0 / 184275.0, 444337.0 / 155925.0, 0, 0, 0, 0, 0, 0},
    {3463678.0 / 467775.0, -2405834.0 / 675675.0, 0, 0, 0, 0, 0, 0, 0},
    {256663081.0 / 56756700.0, 0, 0, 0, 0, 0, 0, 0, 0},
};
constexpr double kPhiOfChi[kSeriesOrder][9] = {
    {189416.0 / 99225.0, 16822.0 / 4725.0, -2854.0 / 675.0, 26.0 / 45.0, 116.0 / 45.0, -2.0, -2.0 / 3.0, 2.0, 0},
    {141514.0 / 8505.0, -31256.0 / 1575.0, 2323.0 / 945.0, 2704.0 / 315.0, -227.0 / 45.0, -8.0 / 5.0, 7.0 / 3.0, 0, 0},
    {-2363828.0 / 31185.0, 98738.0 / 14175.0, 73814.0 / 2835.0, -1262.0 / 105.0, -136.0 / 35.0, 56.0 / 15.0, 0, 0, 0},
    {14416399.0 / 935550.0, 11763988.0 / 155925.0, -399572.0 / 14175.0, -332.0 / 35.0, 4279.0 / 630.0, 0, 0, 0, 0},
    {258316372.0 / 1216215.0, -2046082.0 / 31185.0, -144838.0 / 6237.0, 4174.0 / 315.0, 0, 0, 0, 0, 0},
    {-2155215124.0 / 14189175.0, -115444544.0 / 2027025.0, 601676.0 / 22275.0, 0, 0, 0, 0, 0, 0},
    {-170079376.0 / 1216215.0, 38341552.0 / 675675.0, 0, 0, 0, 0, 0, 0, 0},
    {1383243703.0 / 11351340.0, 0, 0, 0, 0, 0, 0, 0, 0},
};
constexpr double kBetaOfPhi[kSeriesOrder][9] = {
    {-88002076.0 / 13956067125.0, -86728.0 / 16372125.0, -44732.0 / 2837835.0, 20824.0 / 467775.0, 538.0 / 4725.0, 88.0 / 315.0, -4.0 / 45.0, -4.0 / 3.0, 0},
    {-2641983469.0 / 488462349375.0, -895712.0 / 147349125.0, -12467764.0 / 212837625.0, -37192.0 / 467775.0, -2482.0 / 14175.0, 8.0 / 105.0, 34.0 / 45.0, 0, 0},
    {8457703444.0 / 488462349375.0, 240616.0 / 4209975.0, 100320856.0 / 1915538625.0, 54968.0 / 467775.0, -898.0 / 14175.0, -1532.0 / 2835.0, 0, 0, 0},
    {-4910552477.0 / 97692469875.0, -4832848.0 / 147349125.0, -5884124.0 / 70945875.0, 24496.0 / 467775.0, 6007.0 / 14175.0, 0, 0, 0, 0},
    {9393713176.0 / 488462349375.0, 816824.0 / 13395375.0, -839792.0 / 19348875.0, -23356.0 / 66825.0, 0, 0, 0, 0, 0},
    {-4532926649.0 / 97692469875.0, 1980656.0 / 54729675.0, 570284222.0 / 1915538625.0, 0, 0, 0, 0, 0, 0},
    {-14848113968.0 / 488462349375.0, -496894276.0 / 1915538625.0, 0, 0, 0, 0, 0, 0, 0},
    {224557742191.0 / 976924698750.0, 0, 0, 0, 0, 0, 0, 0, 0},
};
constexpr double kPhiOfBeta[kSeriesOrder][9] = {
    {-1683291094.0 / 37574026875.0, 22947844.0 / 1915538625.0, 28112932.0 / 212837625.0, 60136.0 / 467775.0, -2582.0 / 14175.0, -16.0 / 35.0, 4.0 / 45.0, 4.0 / 3.0, 0},
    {-14351220203.0 / 488462349375.0, 1228352.0 / 3007125.0, 251310128.0 / 638512875.0, -21016.0 / 51975.0, -11966.0 / 14175.0, 152.0 / 945.0, 46.0 / 45.0, 0, 0},
    {505559334506.0 / 488462349375.0, 138128272.0 / 147349125.0, -8797648.0 / 10945935.0, -94388.0 / 66825.0, 3802.0 / 14175.0, 3044.0 / 2835.0, 0, 0, 0},
    {973080708361.0 / 488462349375.0, -45079184.0 / 29469825.0, -1472637812.0 / 638512875.0, 41072.0 / 93555.0, 6059.0 / 4725.0, 0, 0, 0, 0},
    {-1385645336626.0 / 488462349375.0, -550000184.0 / 147349125.0, 455935736.0 / 638512875.0, 768272.0 / 467775.0, 0, 0, 0, 0, 0},
    {-2939205114427.0 / 488462349375.0, 443810768.0 / 383107725.0, 4210684958.0 / 1915538625.0, 0, 0, 0, 0, 0, 0},
    {101885255158.0 / 54273594375.0, 387227992.0 / 127702575.0, 0, 0, 0, 0, 0, 0, 0},
    {1392441148867.0 / 325641566250.0, 0, 0, 0, 0, 0, 0, 0, 0},
};

// The coefficients c_k(n) of the table's rows at n, each by its Horner sum from n^k.
void SeriesAt(const double (&table)[kSeriesOrder][9], double n, double (&c)[kSeriesOrder]) {
  // Row k (from 0) starts at n^(k+1), so its last k + 1 entries are zeros. The first inner loop
  // runs over the other entries, and the second multiplies by n once for each zero it skips. For k
  // = 1 that is seven coefficients and then two factors of n.
  for (int k = kSeriesOrder - 1; k >= 0; --k) {
    double v = 0;
    for (int j = 0; j < kSeriesOrder - k; ++j) v = v * n + table[k][j];
    for (int j = kSeriesOrder - k; j < 9; ++j) v *= n;
    c[k] = v;
  }
}

// sum c_k sin 2kx = sin 2x sum c_k U_{k-1}(cos 2x): the polynomial's coefficients in powers of
// cos 2x, summed in long double. Each c_k is of order n^k, so nothing cancels.
void ToPowers(const double (&c)[kSeriesOrder], double (&a)[kSeriesOrder]) {
  // u[k][j] is the coefficient of y^j in U_k(y), built from U_k = 2y U_{k-1} - U_{k-2}. For k = 2
  // this gives 4y^2 - 1, so u[2][2] = 4 and u[2][0] = -1.
  long double u[kSeriesOrder][kSeriesOrder] = {};
  u[0][0] = 1;
  u[1][1] = 2;
  for (int k = 2; k < kSeriesOrder; ++k)
    for (int j = 0; j < kSeriesOrder; ++j) u[k][j] = (j > 0 ? 2 * u[k - 1][j - 1] : 0) - u[k - 2][j];
  for (int j = 0; j < kSeriesOrder; ++j) {
    long double sum = 0;
    // The sum runs from the highest k down, so that the smallest terms are added first.
    for (int k = kSeriesOrder - 1; k >= 0; --k) sum += c[k] * u[k][j];
    a[j] = double(sum);
  }
}

inline double PowerSeries(double x, double s, double co, const double (&a)[kSeriesOrder]) {
  // s and co must be the sine and cosine of x itself, not of 2x.
  return LatitudePowerSeries(x, s, co, a);
}

// x is a latitude.
inline double PowerSeries(double x, const double (&a)[kSeriesOrder]) {
  double s, co;
  vrm::SinCosLatitude(x, &s, &co);
  return PowerSeries(x, s, co, a);
}

// The series of a table at n as power coefficients.
void LatitudeSeriesPowers(const double (&table)[kSeriesOrder][9], double n, double (&a)[kSeriesOrder]) {
  double c[kSeriesOrder];
  SeriesAt(table, n, c);
  ToPowers(c, a);
}

inline double ClampedSeries(const double (&a)[kSeriesOrder], double x) {
  // Rounding near a pole could carry the sum just past pi/2. The converters choose the series by
  // |x| <= pi/2, so such a result fed back into one would leave the series branch; the clamp
  // prevents that. A NaN passes through unchanged.
  return std::clamp(PowerSeries(x, a), -kPiHalf, kPiHalf);
}

// The third flattening from the complementary modulus.
inline double ThirdFlattening(double kp) { return (1.0 - kp) / (1.0 + kp); }

// The ratio q/qp can round one unit past 1 at the poles.
inline double ClampUnit(double x) {
  // A NaN fails both comparisons and is returned as it came.
  if (x > 1.0) return 1.0;
  if (x < -1.0) return -1.0;
  return x;
}

// x + c1 sin 2x + c2 sin 4x + c3 sin 6x + c4 sin 8x by Clenshaw's recurrence.
double FourSines(double x, double c1, double c2, double c3, double c4) {
  double s, co;
  vrm::SinCosInline(x, &s, &co);
  // y is 2 cos 2x, with cos 2x taken as the product (co - s)(co + s). With c2 alone, b2 = c2 and
  // b1 = y c2, and the last line gives x + 2 c2 cos 2x sin 2x = x + c2 sin 4x.
  const double y = 2 * (co - s) * (co + s);
  const double b4 = c4, b3 = c3 + y * b4, b2 = c2 + y * b3 - b4, b1 = c1 + y * b2 - b3;
  return x + b1 * 2 * s * co;
}

// The geodetic latitude of a conformal one by the series in e^2 to e^8 (Snyder 1987,
// eq. 3-5): within about e^10 of the answer, so that the iteration ends in a few steps.
double ConformalStart(double chi, double k) {
  const double e2 = k * k, e4 = e2 * e2, e6 = e4 * e2, e8 = e4 * e4;
  return FourSines(chi, e2 / 2 + 5 * e4 / 24 + e6 / 12 + 13 * e8 / 360, 7 * e4 / 48 + 29 * e6 / 240 + 811 * e8 / 11520,
                   7 * e6 / 120 + 81 * e8 / 1120, 4279 * e8 / 161280);
}

// The same for an authalic latitude (eq. 3-18), to e^6; away from the poles, where the
// iteration's step divides by cos phi.
double AuthalicStart(double beta, double k) {
  const double e2 = k * k, e4 = e2 * e2, e6 = e4 * e2;
  return FourSines(beta, e2 / 3 + 31 * e4 / 180 + 517 * e6 / 5040, 23 * e4 / 360 + 251 * e6 / 3780, 761 * e6 / 45360,
                   0);
}
// In radians, about 86 degrees. Beyond it the iteration starts from asin(beta / 2), which for beta
// between 1.5 and pi/2 lies between about 0.85 and 0.90, where the cosine is well away from zero.
constexpr double kAuthalicStartBound = 1.5;

// Solves the conformal formula for phi by fixed-point steps. The tangent of the conformal side
// stays constant as t, and only the factor that depends on k sin phi is recomputed from the last
// estimate.
double ConformalIteration(double chi, double k) {
  if (std::isnan(chi)) return chi;
  const double t = vrm::Tan(0.5 * chi + vrm::pi * 0.25);
  // The start series is meant for latitudes; an angle beyond a pole starts from itself.
  double phi = std::fabs(chi) <= kPiHalf ? ConformalStart(chi, k) : chi;
  for (int i = 0; i < kMaxSteps; ++i) {
    const double next = 2.0 * vrm::Atan(vrm::Exp(0.5 * k * L(k * vrm::Sin(phi))) * t) - kPiHalf;
    // Leaves at once on NaN, which would fail the convergence test at every one of the kMaxSteps
    // rounds.
    if (std::isnan(next)) return vrm::Nan;
    // 10 g is about 1.1e-15 radians, a few units in the last place of an angle near 1.
    if (std::fabs(phi - next) <= 10.0 * g) return next;
    phi = next;
  }
  return vrm::Nan;
}

// Newton's method on s / w + L(k s) / (2k) = q, where s = sin phi and w = 1 - k^2 s^2. The callers
// pass qp, the value of the authalic function at the pole, and the reciprocals 1/kp^2 and 1/k.
// Dividing by kp^2 once in q keeps that factor out of the loop.
double AuthalicIteration(double beta, double qp, double k, double rkp2, double rk) {
  if (std::isnan(beta)) return vrm::Nan;
  const double q = vrm::Sin(beta) * qp * rkp2;
  double phi = std::fabs(beta) <= kAuthalicStartBound ? AuthalicStart(beta, k) : double(vrm::Asin(beta / 2.0));
  double previous = vrm::Infinity;
  for (int i = 0; i < kMaxSteps; ++i) {
    double s, c;
    vrm::SinCosInline(phi, &s, &c);
    const double x = k * s;
    const double w = 1.0 - x * x;
    // The left side has the derivative 2 cos phi / w^2, so the residual is multiplied by w^2 /
    // (2c). This is the division that makes a start near a pole unsuitable.
    const double delta = (w * w / (2.0 * c)) * (q - s / w - rk * 0.5 * L(x));
    phi = phi + delta;
    // Stops when the squared step no longer shrinks, which means rounding has taken over, so no
    // tolerance is needed. The test is written negated so that a NaN step also ends the loop and
    // the NaN is returned. The first round compares with infinity.
    if (!(previous > delta * delta)) return phi;
    previous = delta * delta;
  }
  return vrm::Nan;
}

}  // namespace

// ---- conformal

ConformalLatitude::ConformalLatitude(const Moduli& moduli) : fModuli(moduli) {
  const double n = ThirdFlattening(Kp(fModuli));
  // The limit falls at kp = 0.99 / 1.01, about 0.9802: kp = 0.99 gives n = 0.005 and uses the
  // series, kp = 0.98 gives 0.0101 and does not. The coefficient arrays are filled only when
  // fSeries is true and must not be read otherwise.
  fSeries = std::fabs(n) <= kSeriesFlattening;
  if (fSeries) {
    LatitudeSeriesPowers(kChiOfPhi, n, fToSeries);
    LatitudeSeriesPowers(kPhiOfChi, n, fFromSeries);
  }
}

// Within the latitudes of an ellipsoid of small flattening (a sphere included) by the series;
// elsewhere by the closed form and the iteration, as the free functions answer.
vrm::Radians ConformalLatitude::To(vrm::Radians phi) const {
  // A NaN fails the range test and goes on to the closed form.
  if (fSeries && std::fabs(phi) <= kPiHalf) return ClampedSeries(fToSeries, phi);
  return ToConformalLatitude(phi, fModuli);
}

vrm::Radians ConformalLatitude::From(vrm::Radians chi) const {
  if (fSeries && std::fabs(chi) <= kPiHalf) return ClampedSeries(fFromSeries, chi);
  return ConformalIteration(chi, K(fModuli));
}

vrm::Radians ToConformalLatitude(vrm::Radians phi, const Moduli& moduli) {
  // At the north pole 1 - s below would be zero, so both poles are answered before the formula.
  if (std::fabs(phi) == kPiHalf) return phi;
  const double k = K(moduli);
  const double s = vrm::Sin(phi);
  // (1 + s) / (1 - s) is the square of tan(pi/4 + phi/2). The root over the whole product
  // therefore also halves the exponent, which gives the usual factor ((1 - k s) / (1 + k
  // s))^(k/2).
  return 2.0 * vrm::Atan(std::sqrt((1.0 + s) / (1.0 - s) * vrm::Exp(-k * L(k * s)))) - kPiHalf;
}

// Iterates whatever the flattening, while ConformalLatitude::From prefers its series, so the two
// can differ in the last digits.
vrm::Radians FromConformalLatitude(vrm::Radians chi, const Moduli& moduli) {
  if (std::fabs(chi) == kPiHalf) return chi;
  return ConformalIteration(chi, K(moduli));
}

// ---- authalic

AuthalicLatitude::AuthalicLatitude(const Moduli& moduli) {
  fK = K(moduli);
  fK2 = fK * fK;
  fKp2 = Kp(moduli) * Kp(moduli);
  fR2K = 1.0 / (2.0 * fK);
  fRKp2 = 1.0 / fKp2;
  fRK = 1.0 / fK;
  // Q at the pole: with s = 1 the second term of Q is kp^2 / (1 - k^2) = 1, which is the 1 added
  // here. It relies on kp^2 = 1 - k^2, as Q does.
  fQp = L(fK) * fKp2 * fR2K + 1.0;
  fRQp = 1.0 / fQp;
  const double n = ThirdFlattening(std::sqrt(fKp2));
  fSeries = std::fabs(n) <= kSeriesFlattening;
  if (fSeries) {
    LatitudeSeriesPowers(kBetaOfPhi, n, fToSeries);
    LatitudeSeriesPowers(kPhiOfBeta, n, fFromSeries);
  }
}

// The authalic function q. Its ratio to fQp is the sine of the authalic latitude, which To and the
// free function turn into an angle.
double AuthalicLatitude::Q(vrm::Radians phi) const {
  const double s = vrm::Sin(phi);
  return (L(s * fK) * fR2K + s / (1.0 - fK2 * s * s)) * fKp2;
}

// The radius of the sphere with the ellipsoid's surface area, in units of the semi-major axis.
double AuthalicLatitude::Rq() const { return std::sqrt(fQp / 2.0); }

// As the conformal latitude: the series where they serve, else the closed form and the iteration.
vrm::Radians AuthalicLatitude::To(vrm::Radians phi) const {
  if (fSeries && std::fabs(phi) <= kPiHalf) return ClampedSeries(fToSeries, phi);
  return vrm::Asin(ClampUnit(Q(phi) * fRQp));
}

vrm::Radians AuthalicLatitude::From(vrm::Radians beta) const {
  if (fSeries && std::fabs(beta) <= kPiHalf) return ClampedSeries(fFromSeries, beta);
  return AuthalicIteration(beta, fQp, fK, fRKp2, fRK);
}

// Calls Q directly instead of To, so the closed form answers even where the series would serve.
// Each call builds a whole converter; for many latitudes on one ellipsoid, keep an
// AuthalicLatitude.
vrm::Radians ToAuthalicLatitude(vrm::Radians phi, const Moduli& moduli) {
  const AuthalicLatitude authalic(moduli);
  return vrm::Asin(ClampUnit(authalic.Q(phi) / authalic.Qp()));
}

vrm::Radians FromAuthalicLatitude(vrm::Radians beta, const Moduli& moduli) {
  const double k = K(moduli);
  const double kp2 = Kp(moduli) * Kp(moduli);
  const double qp = 1.0 + (1.0 / (2.0 * k)) * (L(k) * kp2);
  return AuthalicIteration(beta, qp, k, 1.0 / kp2, 1.0 / k);
}

// ---- rectifying

namespace {

// The function whose zero is the geodetic latitude for a given rectifying one. It evaluates the
// integral rather than To, so the root does not depend on the series. The converter is borrowed
// and must outlive the object; FromByRoot keeps both within one call.
class MRootFunction : public ScalarFunction {
 public:
  MRootFunction(double mu, const RectifyingLatitude* converter) : fMu(mu), fConverter(converter) {}
  double operator()(double phi) const override { return fMu - fConverter->ToByIntegral(phi); }

 private:
  double fMu;
  const RectifyingLatitude* fConverter;
};

// The length of the meridian from the equator to phi, in units of the semi-major axis: E(phi) less
// a correction that vanishes at the equator and at the poles. The correction's root is sqrt(1 -
// k^2 s^2), written as a sum of squares so that nothing cancels.
double MeridianArc(const Moduli& moduli, double phi) {
  // Rectify works on a copy, so the caller's moduli and the factors read from them below stay as
  // given.
  Moduli local(K(moduli), Kp(moduli));
  local.Rectify();
  const double k2 = K(moduli) * K(moduli);
  const double kp = Kp(moduli);
  double s, c;
  vrm::SinCos(phi, &s, &c);
  return LegendreEllipticE(local, phi) - k2 * s * c / std::sqrt(kp * kp + k2 * c * c);
}

// Coefficients of n^8 ... n^0 for each sine term, from tools/rectifying-series.py.
constexpr double kMuOfPhi[RectifyingLatitude::kSeriesOrder][9] = {
    {0, 57.0 / 2048.0, 0, -3.0 / 32.0, 0, 9.0 / 16.0, 0, -3.0 / 2.0, 0},
    {-105.0 / 4096.0, 0, 135.0 / 2048.0, 0, -15.0 / 32.0, 0, 15.0 / 16.0, 0, 0},
    {0, -105.0 / 2048.0, 0, 105.0 / 256.0, 0, -35.0 / 48.0, 0, 0, 0},
    {693.0 / 16384.0, 0, -189.0 / 512.0, 0, 315.0 / 512.0, 0, 0, 0, 0},
    {0, 693.0 / 2048.0, 0, -693.0 / 1280.0, 0, 0, 0, 0, 0},
    {-1287.0 / 4096.0, 0, 1001.0 / 2048.0, 0, 0, 0, 0, 0, 0},
    {0, -6435.0 / 14336.0, 0, 0, 0, 0, 0, 0, 0},
    {109395.0 / 262144.0, 0, 0, 0, 0, 0, 0, 0, 0},
};
constexpr double kPhiOfMu[RectifyingLatitude::kSeriesOrder][9] = {
    {0, -6607.0 / 24576.0, 0, 269.0 / 512.0, 0, -27.0 / 32.0, 0, 3.0 / 2.0, 0},
    {-155113.0 / 122880.0, 0, 6759.0 / 4096.0, 0, -55.0 / 32.0, 0, 21.0 / 16.0, 0, 0},
    {0, 87963.0 / 20480.0, 0, -417.0 / 128.0, 0, 151.0 / 96.0, 0, 0, 0},
    {2514467.0 / 245760.0, 0, -15543.0 / 2560.0, 0, 1097.0 / 512.0, 0, 0, 0, 0},
    {0, -69119.0 / 6144.0, 0, 8011.0 / 2560.0, 0, 0, 0, 0, 0},
    {-5962461.0 / 286720.0, 0, 293393.0 / 61440.0, 0, 0, 0, 0, 0, 0},
    {0, 6459601.0 / 860160.0, 0, 0, 0, 0, 0, 0, 0},
    {332287993.0 / 27525120.0, 0, 0, 0, 0, 0, 0, 0, 0},
};

// The coefficients at n of the rectifying rows, as power coefficients.
void EvaluateSeries(const double (&table)[RectifyingLatitude::kSeriesOrder][9], double n,
                    double (&out)[RectifyingLatitude::kSeriesOrder]) {
  double c[RectifyingLatitude::kSeriesOrder];
  SeriesAt(table, n, c);
  ToPowers(c, out);
}

}  // namespace

// Gives the coefficients of sin 2x, sin 4x and so on, not the powers of cos 2x that the converters
// store. n is not checked against kSeriesFlattening, so the truncation error for a larger n is the
// caller's concern.
void LatitudeSeriesCoefficients(LatitudeSeries series, double n, double (&c)[kLatitudeSeriesOrder]) {
  switch (series) {
    case LatitudeSeries::ConformalOfGeodetic: return SeriesAt(kChiOfPhi, n, c);
    case LatitudeSeries::GeodeticOfConformal: return SeriesAt(kPhiOfChi, n, c);
    case LatitudeSeries::AuthalicOfGeodetic: return SeriesAt(kBetaOfPhi, n, c);
    case LatitudeSeries::GeodeticOfAuthalic: return SeriesAt(kPhiOfBeta, n, c);
    case LatitudeSeries::RectifyingOfGeodetic: return SeriesAt(kMuOfPhi, n, c);
    case LatitudeSeries::GeodeticOfRectifying: return SeriesAt(kPhiOfMu, n, c);
  }
}

RectifyingLatitude::RectifyingLatitude(const Moduli& moduli) : fE(vrm::Nan) {
  fK = K(moduli);
  fK2 = fK * fK;
  fKp = Kp(moduli);
  // The complete integral is the quarter meridian, since the correction in MeridianArc is zero at
  // pi/2. Scaling the arc by pi / (2E) therefore maps the pole to pi/2, and the inverse factor
  // turns a rectifying latitude back into an arc.
  fE = LegendreEllipticE(moduli, kPiHalf);
  fTwoEOverPi = 2.0 * fE / vrm::pi;
  fPiOverTwoE = vrm::pi / (2.0 * fE);
  const double n = (1.0 - fKp) / (1.0 + fKp);
  fSeries = std::fabs(n) <= kSeriesFlattening;
  if (fSeries) {
    EvaluateSeries(kMuOfPhi, n, fToSeries);
    EvaluateSeries(kPhiOfMu, n, fFromSeries);
  }
}

// The series yields the rectifying latitude, so it is scaled by 2E / pi to give the arc; the
// integral gives the arc directly.
double RectifyingLatitude::M(vrm::Radians phi) const {
  if (fSeries && std::fabs(phi) <= kPiHalf) return PowerSeries(phi, fToSeries) * fTwoEOverPi;
  return MeridianArc(Moduli(fK, fKp), phi);
}

vrm::Radians RectifyingLatitude::To(vrm::Radians phi) const {
  if (fSeries && std::fabs(phi) <= kPiHalf) return PowerSeries(phi, fToSeries);
  return ToByIntegral(phi);
}

// Kept apart from To because MRootFunction needs the integral whatever fSeries says.
vrm::Radians RectifyingLatitude::ToByIntegral(vrm::Radians phi) const {
  return MeridianArc(Moduli(fK, fKp), phi) * fPiOverTwoE;
}

vrm::Radians RectifyingLatitude::From(vrm::Radians mu) const {
  if (fSeries && std::fabs(mu) <= kPiHalf) return std::clamp(PowerSeries(mu, fFromSeries), -kPiHalf, kPiHalf);
  return FromByRoot(mu);
}

// Inverts the integral numerically, for larger flattenings and for arguments outside the series'
// range. A truncated series supplies the starting guess, and the root finder refines it between
// the poles.
vrm::Radians RectifyingLatitude::FromByRoot(vrm::Radians mu) const {
  if (std::isnan(mu)) return vrm::Nan;
  // The third flattening again, from k^2 this time: (1 - kp) / (1 + kp) with kp = sqrt(1 - k^2).
  // The helper forms 1 - kp without losing digits when k is small.
  const double n = vrm::OneMinusSqrt1MinusX(fK2) / (std::sqrt(1.0 - fK2) + 1.0);
  const double n2 = n * n, n3 = n2 * n, n4 = n3 * n;
  // The terms of kPhiOfMu up to n^4.
  double guess = mu + (1.5 * n - 27.0 / 32.0 * n3) * vrm::Sin(2.0 * mu) +
                 (21.0 / 16.0 * n2 - 55.0 / 32.0 * n4) * vrm::Sin(4.0 * mu) +
                 (151.0 / 96.0 * n3) * vrm::Sin(6.0 * mu) + (1097.0 / 512.0 * n4) * vrm::Sin(8.0 * mu);
  // The guess must lie inside the bracket passed to Root, and the truncated series can overshoot
  // it for a large n.
  if (guess > kPiHalf) guess = kPiHalf;
  if (guess < -kPiHalf) guess = -kPiHalf;
  const MRootFunction f(mu, this);
  return Root(-kPiHalf, guess, kPiHalf, 100.0 * g, f, vrm::Nan, vrm::Nan);
}

// m is in units of the semi-major axis, as M returns it; divide a length by that axis first.
vrm::Radians RectifyingLatitude::MInv(vrm::Radians m) const { return From(m * fPiOverTwoE); }

vrm::Radians ToRectifyingLatitude(vrm::Radians phi, const Moduli& moduli) {
  const double e = LegendreEllipticE(moduli, kPiHalf);
  return MeridianArc(moduli, phi) * (vrm::pi / (2.0 * e));
}

// Goes through the converter, so a small flattening is answered by the series here, unlike in the
// conformal and authalic free functions.
vrm::Radians FromRectifyingLatitude(vrm::Radians mu, const Moduli& moduli) {
  const RectifyingLatitude rectifying(moduli);
  return rectifying.From(mu);
}

// ---- the tabled meridian arc

namespace {

// Row i about x_i = i pi/64: the m-th derivative of sum_k c_k sin 2kx is
// sum_k c_k (2k)^m sin(2kx + m pi/2), divided by m!, in long double.
void FillTaylorRows(const double (&c)[kSeriesOrder], OddTaylorTable& table) {
  // The rows hold the sine sum alone, without the leading x of the latitude series. Whoever
  // evaluates the table must add x.
  for (int i = 0; i < OddTaylorTable::kRows; ++i) {
    const double centre = i * (vrm::pi / 64);
    long double s[kSeriesOrder], co[kSeriesOrder];
    for (int k = 0; k < kSeriesOrder; ++k) {
      const long double angle = 2.0L * (k + 1) * centre;
      s[k] = std::sin(angle);
      co[k] = std::cos(angle);
    }
    double taylor[OddTaylorTable::kTerms];
    long double factorial = 1;
    for (int m = 0; m < OddTaylorTable::kTerms; ++m) {
      if (m > 0) factorial *= m;
      long double sum = 0;
      for (int k = kSeriesOrder - 1; k >= 0; --k) {
        long double power = 1;
        for (int j = 0; j < m; ++j) power *= 2.0L * (k + 1);
        // The shift by m pi/2 is done by choosing among s, co, -s and -co, so no rounded multiple
        // of pi/2 enters the angle. For m = 1 the term is 2k cos 2kx, the first derivative.
        const long double phase = m % 4 == 0 ? s[k] : m % 4 == 1 ? co[k] : m % 4 == 2 ? -s[k] : -co[k];
        sum += c[k] * power * phase;
      }
      taylor[m] = double(sum / factorial);
    }
    table.SetRow(i, centre, taylor);
  }
}

// Row i about x_i = i pi/64 of e atanh(e sin x), by truncated power series in t = x - x_i in
// long double: u = e sin(x_i + t), then atanh(u)' = u' / (1 - u^2), integrated term by term.
void FillIsometricTermRows(double e, OddTaylorTable& table) {
  // Each row takes four steps: the Taylor coefficients u of e sin x, then v = 1 - u^2, then the
  // quotient q = u' / v, then its integral. At the equator u = (0, e, ...), so v[0] = 1, q[0] = e
  // and taylor[1] = e^2, the slope of e atanh(e sin x) there.
  constexpr int kTerms = OddTaylorTable::kTerms;
  for (int i = 0; i < OddTaylorTable::kRows; ++i) {
    const double centre = i * (vrm::pi / 64);
    const long double s = std::sin((long double)centre), c = std::cos((long double)centre);
    long double u[kTerms], factorial = 1;
    for (int m = 0; m < kTerms; ++m) {
      if (m > 0) factorial *= m;
      const long double phase = m % 4 == 0 ? s : m % 4 == 1 ? c : m % 4 == 2 ? -s : -c;
      u[m] = e * phase / factorial;
    }
    // One term shorter than u, because the derivative loses one; the last round below reads
    // u[kTerms - 1].
    long double v[kTerms - 1], q[kTerms - 1];
    for (int m = 0; m < kTerms - 1; ++m) {
      long double square = 0;
      for (int j = 0; j <= m; ++j) square += u[j] * u[m - j];
      v[m] = (m == 0 ? 1.0L : 0.0L) - square;
    }
    for (int m = 0; m < kTerms - 1; ++m) {
      long double r = (m + 1) * u[m + 1];
      // Long division of power series: the terms already found are taken off before dividing by
      // v[0], so q must be filled in rising order. v[0] is 1 - e^2 sin^2 of the centre, which
      // stays positive for e < 1.
      for (int j = 1; j <= m; ++j) r -= v[j] * q[m - j];
      q[m] = r / v[0];
    }
    double taylor[kTerms];
    // Integration leaves the constant term open, so it comes from the function's value at the
    // centre.
    taylor[0] = double(e * std::atanh(u[0]));
    for (int m = 1; m < kTerms; ++m) taylor[m] = double(e * q[m - 1] / m);
    table.SetRow(i, centre, taylor);
  }
}

}  // namespace

MeridianArcTable::MeridianArcTable(const Moduli& moduli)
    : fRectifying(moduli), fSeries(fRectifying.UsesSeries()), fTwoEOverPi(2.0 * fRectifying.Mp() / vrm::pi),
      fPiOverTwoE(vrm::pi / (2.0 * fRectifying.Mp())), fTo(), fFrom() {
  // Beyond the series' range both tables stay as their initialisers left them and hold no arc
  // data.
  if (!fSeries) return;
  const double n = (1.0 - Kp(moduli)) / (1.0 + Kp(moduli));
  double c[kSeriesOrder];
  // The sine coefficients are computed afresh because fRectifying keeps them only as powers of cos
  // 2x, while the Taylor rows need the sines.
  SeriesAt(kMuOfPhi, n, c);
  FillTaylorRows(c, fTo);
  SeriesAt(kPhiOfMu, n, c);
  FillTaylorRows(c, fFrom);
}

// Uses the same flattening limit as the series; fTerm is filled only when fTabled is true.
IsometricLatitude::IsometricLatitude(const Moduli& moduli)
    : fE(moduli.k), fTabled(std::fabs(ThirdFlattening(Kp(moduli))) <= kSeriesFlattening) {
  if (fTabled) FillIsometricTermRows(fE, fTerm);
}

// ---- parametric and geocentric

ParametricLatitude::ParametricLatitude(const Moduli& moduli) : fKp(Kp(moduli)), fRKp(1.0 / Kp(moduli)) {}
// The arctangent answers between -pi/2 and pi/2, so an angle beyond a pole is folded back: with kp
// near 1, phi = 3 gives about -0.14.
vrm::Radians ParametricLatitude::To(vrm::Radians phi) const { return vrm::Atan(fKp * vrm::Tan(phi)); }
vrm::Radians ParametricLatitude::From(vrm::Radians x) const { return vrm::Atan(vrm::Tan(x) * fRKp); }

vrm::Radians ToParametricLatitude(vrm::Radians phi, const Moduli& moduli) {
  return vrm::Atan(Kp(moduli) * vrm::Tan(phi));
}
vrm::Radians FromParametricLatitude(vrm::Radians x, const Moduli& moduli) {
  return vrm::Atan(vrm::Tan(x) / Kp(moduli));
}

// The same construction as the parametric latitude, with kp squared. For kp^2 = 0.99, a geodetic
// latitude of 45 degrees becomes atan 0.99, about 44.71 degrees.
GeocentricLatitude::GeocentricLatitude(const Moduli& moduli)
    : fKp2(Kp(moduli) * Kp(moduli)), fRKp2(1.0 / (Kp(moduli) * Kp(moduli))) {}
vrm::Radians GeocentricLatitude::To(vrm::Radians phi) const { return vrm::Atan(fKp2 * vrm::Tan(phi)); }
vrm::Radians GeocentricLatitude::From(vrm::Radians psi) const { return vrm::Atan(vrm::Tan(psi) * fRKp2); }

vrm::Radians ToGeocentricLatitude(vrm::Radians phi, const Moduli& moduli) {
  const double kp2 = Kp(moduli) * Kp(moduli);
  return vrm::Atan(kp2 * vrm::Tan(phi));
}
// Divides by kp^2, where the class multiplies by a stored reciprocal, so the last digit may
// differ.
vrm::Radians FromGeocentricLatitude(vrm::Radians psi, const Moduli& moduli) {
  const double kp2 = Kp(moduli) * Kp(moduli);
  return vrm::Atan(vrm::Tan(psi) / kp2);
}
