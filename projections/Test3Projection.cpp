// The Test 3 Projection experiment: 100-digit arithmetic, root finding and table
// derivatives, the Eisenlohr scale and isocol bending, the axis tables, the companion
// scale integration and the projection itself.
#include "Test3Projection.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <stdexcept>

#include "EquatorialDescriptor.h"
#include "Matrix33.h"
#include "NumericalMethods.h"
#include "ProjectionAnalyzer.h"
#include "ProjectionManager.h"
#include "ProjectionOutlines.h"

namespace test3 {

// In this order: each one builds on the ones before.
const ExReal quiet_NaN = std::numeric_limits<ExReal>::quiet_NaN();
const ExReal zeroR100(0);
const ExReal one(1);
const ExReal two(2);
const ExReal piR100 = boost::multiprecision::default_ops::get_constant_pi<ExReal::backend_type>();
const ExReal piHalfR100 = asin(one);
const ExReal sqrt2R100 = sqrt(two);
// Half of this, 3 + 2 sqrt 2 or about 5.828, is the value EisenlohrA returns at the pole and on
// the bounding meridian.
const ExReal fScale = ((two * sqrt2R100) + ExReal(3)) * two;

// ===========================================================================
// Signs, complex numbers, vectors and matrices

int signum(const ExReal& x) {
  if (x > 0) return 1;
  if (x < 0) return -1;
  return 0;
}

// Signs compare as -1, 0 or 1, so zero counts as a sign of its own: with y zero, a nonzero x comes
// back negated. NaN passes through.
ExReal CopySign(const ExReal& x, const ExReal& y) {
  if (isnan(x)) return x;
  return signum(x) == signum(y) ? x : ExReal(-x);
}

// NaN equals nothing, itself included; EisenlohrA relies on this when it tests z against itself.
bool EComplex::operator==(const EComplex& w) const {
  if (isnan(re) || isnan(w.re)) return false;
  return re == w.re && im == w.im;
}

EComplex EComplex::operator*(const EComplex& w) const {
  return EComplex(re * w.re - im * w.im, re * w.im + im * w.re);
}

// A zero divisor gives infinities instead of throwing, each signed by the matching part of the
// numerator; a zero part counts as positive, so even 0/0 is infinite in both parts.
EComplex EComplex::operator/(const EComplex& w) const {
  const ExReal d = w.re * w.re + w.im * w.im;
  if (d == 0) {
    const ExReal inf = std::numeric_limits<ExReal>::infinity();
    return EComplex(re < 0 ? ExReal(-inf) : inf, im < 0 ? ExReal(-inf) : inf);
  }
  const ExReal r = one / d;
  return EComplex((re * w.re + im * w.im) * r, (im * w.re - re * w.im) * r);
}

EComplex operator+(const ExReal& x, const EComplex& z) { return EComplex(x + z.re, z.im); }
EComplex operator*(const ExReal& x, const EComplex& z) { return EComplex(x * z.re, x * z.im); }
EComplex operator/(const EComplex& z, const ExReal& x) { return EComplex(z.re / x, z.im / x); }

ExReal abs(const EComplex& z) { return sqrt(z.re * z.re + z.im * z.im); }

// Half-angle form of the root with a real part that is not negative. For 3 + 4i, r = 5, the parts
// are sqrt(8/2) = 2 and sqrt(2/2) = 1, and the sign of z.im makes it 2 + i.
EComplex sqrt(const EComplex& z) {
  const ExReal r = abs(z);
  return EComplex(sqrt((r + z.re) / 2), CopySign(sqrt((r - z.re) / 2), z.im));
}

namespace {

// Rounding in the last digit must not carry a coordinate past 1 or -1. NaN fails both comparisons
// and is returned as it is.
ExReal Clamped(const ExReal& v) { return v > one ? one : v < -one ? ExReal(-one) : v; }

}  // namespace

ExVector::ExVector(const ExReal& latitude, const ExReal& longitude) {
  z = Clamped(sin(latitude));
  const ExReal c = cos(latitude);
  x = Clamped(cos(longitude) * c);
  y = Clamped(sin(longitude) * c);
}

ExReal ExVector::abs() const { return sqrt(x * x + y * y + z * z); }

// The vectors become rows, stored row by row, so multiplying by v gives the dot product of each
// vector with v. Curvature depends on this.
ExMatrix::ExMatrix(const ExVector& r0, const ExVector& r1, const ExVector& r2)
    : a{r0.x, r0.y, r0.z, r1.x, r1.y, r1.z, r2.x, r2.y, r2.z} {}

ExMatrix::ExMatrix(ExReal a00, ExReal a01, ExReal a02, ExReal a10, ExReal a11, ExReal a12, ExReal a20,
                   ExReal a21, ExReal a22)
    : a{std::move(a00), std::move(a01), std::move(a02), std::move(a10), std::move(a11),
        std::move(a12), std::move(a20), std::move(a21), std::move(a22)} {}

// The sign is the reverse of the textbook determinant: the identity gives -1. The inverse below
// uses cofactors reversed in the same way, so the two cancel; change both or neither.
ExReal ExMatrix::Det() const {
  const ExReal &a00 = a[0], &a01 = a[1], &a02 = a[2], &a10 = a[3], &a11 = a[4], &a12 = a[5], &a20 = a[6],
               &a21 = a[7], &a22 = a[8];
  return a00 * a12 * a21 - a00 * a11 * a22 + a10 * a01 * a22 - a10 * a02 * a21 + a20 * a02 * a11 -
         a20 * a01 * a12;
}

ExMatrix ExMatrix::operator!() const {
  const ExReal D = Det();
  // Only an exact zero counts as singular. Curvature inverts matrices whose determinant is tiny
  // but meaningful, so a threshold here would reject them.
  if (D == 0) throw Matrix33::Error(Matrix33::Error::kSingular);
  const ExReal q = one / D;
  const ExReal &a00 = a[0], &a01 = a[1], &a02 = a[2], &a10 = a[3], &a11 = a[4], &a12 = a[5], &a20 = a[6],
               &a21 = a[7], &a22 = a[8];
  return ExMatrix((a12 * a21 - a11 * a22) * q, (a01 * a22 - a02 * a21) * q, (a02 * a11 - a01 * a12) * q,
                  (a10 * a22 - a12 * a20) * q, (a02 * a20 - a00 * a22) * q, (a00 * a12 - a02 * a10) * q,
                  (a11 * a20 - a10 * a21) * q, (a00 * a21 - a01 * a20) * q, (a01 * a10 - a00 * a11) * q);
}

ExVector ExMatrix::operator*(const ExVector& v) const {
  return ExVector(a[0] * v.x + a[1] * v.y + a[2] * v.z, a[3] * v.x + a[4] * v.y + a[5] * v.z,
                  a[6] * v.x + a[7] * v.y + a[8] * v.z);
}

// ===========================================================================
// Root finding and derivatives of tables

ExReal Root(const ExReal& x1, const ExReal& x2, const ExReal& x3, const ExReal& tol, const ExFunction& f) {
  // Brent's method: x1 and x3 bracket the root and x2 is a first guess inside. Bisection
  // guarantees progress while interpolation speeds it up. An exact zero at x1 returns at once.
  const ExReal EPS(1e-119);
  ExReal fa = f(x1);
  if (fa == 0) return x1;
  ExReal fb = f(x3);
  // Written as a negation so that NaN values land here too. Without a sign change, an end is still
  // accepted if its value is zero or tiny relative to its position.
  if (!(fa * fb < 0)) {
    if (x1 != 0 && abs(fa / x1) < tol) return x1;
    if (fb == 0) return x3;
    if (x3 != 0 && abs(fb / x3) < tol) return x3;
    // No bracket.
    return quiet_NaN;
  }
  ExReal a, b;
  // With the three points in order, the guess shortens the bracket: a becomes whichever end has
  // the opposite sign to f(x2). Otherwise the guess is ignored and the whole interval is used.
  if (x1 <= x2 && x2 <= x3) {
    const ExReal f3 = fb, f1 = fa;
    b = x2;
    fb = f(x2);
    if (!(fb * f3 <= 0)) {
      a = x1;
      fa = f1;
    } else {
      a = x3;
      fa = f3;
    }
  } else {
    a = x1;
    b = x3;
  }
  // Setting fc to fb makes the first pass enter the branch that moves c to a and gives d and e
  // their first values. If fb is zero, the pass returns b before d or e is read.
  ExReal c = x3, fc = fb, d, e;
  for (int iter = 0; iter < 100; ++iter) {
    // Keeps the root between b and c: when both have the same sign, c falls back to the previous
    // point a, which lies on the other side.
    if (fb * fc > 0) {
      c = a;
      fc = fa;
      d = e = b - a;
    }
    // Keeps b the best estimate, the one with the smaller function value, by swapping it with c.
    if (abs(fc) < abs(fb)) {
      a = b;
      b = c;
      c = a;
      fa = fb;
      fb = fc;
      fc = fa;
    }
    const ExReal tol1 = 2 * EPS * abs(b) + ExReal(0.5) * tol;
    const ExReal xm = ExReal(0.5) * (c - b);
    if (abs(xm) <= tol1 || fb == 0) return b;
    // Interpolation is tried only if the step before last was still large enough and the last one
    // reduced the function value; otherwise the interval is halved.
    if (abs(e) >= tol1 && abs(fa) > abs(fb)) {
      const ExReal s = fb / fa;
      ExReal p, q;
      // With only two distinct points this is a secant step; with three it is inverse quadratic
      // interpolation. Either way the step is p / q.
      if (a == c) {
        p = 2 * xm * s;
        q = one - s;
      } else {
        q = fa / fc;
        const ExReal r = fb / fc;
        p = s * (2 * xm * q * (q - r) - (b - a) * (r - one));
        q = (q - one) * (r - one) * (s - one);
      }
      // Moves the sign of the step into q, so p is not negative and the test below can compare
      // sizes.
      if (p > 0) q = -q;
      p = abs(p);
      const ExReal min1 = 3 * xm * q - abs(tol1 * q), min2 = abs(e * q);
      // The interpolated step is taken only if it stays within three quarters of the way to c and
      // is less than half the step before last. Failing that, bisect.
      if (2 * p < (min1 < min2 ? min1 : min2)) {
        e = d;
        d = p / q;
      } else {
        d = xm;
        e = d;
      }
    } else {
      d = xm;
      e = d;
    }
    a = b;
    fa = fb;
    // Moves by at least tol1 towards c, so that steps too small to matter cannot stall the search.
    if (abs(d) > tol1)
      b = b + d;
    else
      b = b + signum(xm) * tol1;
    fb = f(b);
    if (fb == fa) return (a + b) / 2;
  }
  return (a + b) / 2;
}

template <class T>
T Derivative(const std::vector<T>& xs, std::size_t i, const std::vector<T>& ys) {
  // Differentiates the degree 6 polynomial through seven neighbouring entries. The size check must
  // come first, since n - 7 is unsigned and would wrap for a shorter table.
  const std::size_t n = xs.size();
  if (n < 7 || ys.size() < n || i >= n) return T(std::numeric_limits<double>::quiet_NaN());
  // The window is centred on i and slides inwards at the ends. With n = 10 and i = 8 it starts at
  // min(5, 3) = 3 and covers entries 3 to 9.
  const std::size_t s = std::min(i < 3 ? 0 : i - 3, n - 7);
  T x[7], c[7];
  // Entry i goes first and the loop skips it, because a repeated node would make a divided
  // difference divide by zero.
  x[0] = xs[i];
  c[0] = ys[i];
  int k = 1;
  for (std::size_t j = s; j < s + 7; ++j)
    if (j != i) {
      x[k] = xs[j];
      c[k] = ys[j];
      ++k;
    }
  MakeNewtonPolynomial<6>(x, c, c);
  return EvalNewtonPolynomial1st<6>(x, c);
}

// The template is defined in this source file, so other sources can link only against these two
// instantiations.
template double Derivative<double>(const std::vector<double>&, std::size_t, const std::vector<double>&);
template ExReal Derivative<ExReal>(const std::vector<ExReal>&, std::size_t, const std::vector<ExReal>&);

// The output is cleared before the inputs are read, so it must not be the same vector as either.
// Tables shorter than seven entries yield NaN throughout.
void Derivatives(const std::vector<ExReal>& xs, const std::vector<ExReal>& ys, std::vector<ExReal>& out) {
  out.clear();
  out.reserve(xs.size());
  for (std::size_t i = 0; i < xs.size(); ++i) out.push_back(Derivative<ExReal>(xs, i, ys));
}

// ===========================================================================
// The Eisenlohr scale and the bending of its isocols

ExReal EisenlohrA(const ExReal& latitude, const ExReal& longitude) {
  if (isnan(latitude) || isnan(longitude)) return quiet_NaN;
  // The equality tests that follow are exact, so callers must pass piHalfR100 or piR100
  // themselves. A pole that slipped through would have T = 0 and a zero denominator.
  const ExReal aphi = abs(latitude);
  // The pole and the bounding meridian.
  if (aphi == piHalfR100 || abs(longitude) == piR100) return two + one + sqrt(two) * two;
  // T is 1 on the equator and 0 at the pole. Using the absolute latitude makes the scale the same
  // in both hemispheres.
  const ExReal T = tan(-(aphi - piHalfR100) * ExReal(0.5));
  const EComplex unit(cos(longitude), sin(longitude));
  const EComplex z = T * unit;
  if (z != z) return quiet_NaN;
  const ExReal c1(1), c4(4), c6(6), c9(9), c10(10), c16(16), c22(22), c50(50), c58(58);
  const EComplex s = sqrt(z);
  const EComplex C = one + (((c4 * z + (two * sqrt2R100) * (s + z * s)) + z * z));
  const EComplex Q = sqrt(C);
  const EComplex N1 = z * (z * (c10 * z + c58 - c6 * Q) + c58 - c16 * Q) + c10 - c6 * Q;
  const EComplex N2 = z * (z * (z * (z + c22 - Q) + c50 - c9 * Q) + c22 - c9 * Q) + c1 - Q;
  const EComplex NUM = N1 * s + sqrt2R100 * N2;
  const EComplex den = ((two * C) * C) * Q * s;
  // At latitude and longitude 0, z = s = 1, C = 6 + 4 sqrt 2 and Q = 2 + sqrt 2; NUM is about
  // 79.598, den 927.86 and w -927.86. The modulus is then 1, the value Ks stores for its first
  // entry.
  const EComplex w = ((-fScale * ExReal(0.5)) * (one + T * T)) * (unit * NUM);
  return abs(w / den);
}

// Keeps the products that do not depend on azimuth, since Root evaluates many azimuths around one
// point at one distance.
PointAt::PointAt(const ExReal& latitude, const ExReal& longitude, const ExReal& distance) {
  const ExReal sp = sin(latitude), cp = cos(latitude), sd = sin(distance), cd = cos(distance);
  sinD = sd;
  lambda0 = longitude;
  sinPhi0CosD = sp * cd;
  cosPhi0SinD = cp * sd;
  cosPhi0CosD = cp * cd;
  sinPhi0SinD = sp * sd;
}

std::pair<ExReal, ExReal> PointAt::operator()(const ExReal& azimuth) const {
  const ExReal ca = cos(azimuth), sa = sin(azimuth);
  const ExReal phi = asin(cosPhi0SinD * ca + sinPhi0CosD);
  // The cosine of the starting latitude is cancelled from both arguments, so a start at the pole
  // still gets a defined longitude. From the origin at azimuth pi/2 this gives dl equal to the
  // distance.
  const ExReal dl = atan2(sinD * sa, cosPhi0CosD - sinPhi0SinD * ca);
  return {phi, normalize(dl + lambda0)};
}

// Reduces to the half-open range from -pi up to but excluding pi, so pi becomes -pi. Turns are
// removed one at a time, which suits the sum of two longitudes within a half turn.
ExReal normalize(ExReal x) {
  static const ExReal pi = piR100;
  static const ExReal twoPi = pi + pi;
  if (isnan(x)) return x;
  while (x >= pi) x -= twoPi;
  while (x < -pi) x += twoPi;
  return x;
}

ExReal FindSameA::operator()(const ExReal& azimuth) const {
  const auto [phi, lambda] = fAt(azimuth);
  return EisenlohrA(phi, lambda) - fTarget;
}

// Finds two more points of the isocol through the given point, at distance d on one side and 2d on
// the other, and fits a plane through all three. The result is one minus that plane's distance
// from the sphere's centre: near 1 for a great circle, near 0 for a tiny circle.
ExReal Curvature(const ExReal& phi, const ExReal& lambda, const ExReal& d, double az) {
  const ExReal a0 = EisenlohrA(phi, lambda);
  const PointAt near(phi, lambda, d), far(phi, lambda, 2 * d);
  // The azimuth is only a double precision guess; Root refines it within a quarter turn either
  // way. The double value of pi used for the opposite side is harmless for the same reason.
  const ExReal tol(1e-70), az1(az);
  const ExReal t1 = Root(az1 - piHalfR100, az1, az1 + piHalfR100, tol, FindSameA(near, a0));
  const ExReal az2(az + vrm::pi);
  const ExReal t2 = Root(az2 - piHalfR100, az2, az2 + piHalfR100, tol, FindSameA(far, a0));
  // Three unit vectors this close together have a determinant that shrinks with the cube of d,
  // around 1e-54 for d = 1e-18. Double precision would lose it entirely, hence the 100 digits.
  const ExMatrix M(ExVector(phi, lambda), ExVector(near(t1)), ExVector(far(t2)));
  // The solution n satisfies n.v = 1 for all three points, so it is the plane's normal and the
  // plane lies 1 / |n| from the centre.
  const ExVector n = (!M) * ExVector(one, one, one);
  return one - one / n.abs();
}

// ===========================================================================
// Axis tables

std::vector<double> latxs, latas, latdas, latks, latdks, lonxs, lonas, londas, lonks, londks, ealatas, ealonas;
// Guards the single filling of the tables above, which all objects of the projection share.
execute_once g_once;

// Tabulates scale and bending along the equator or the central meridian, at equal steps from 0 to
// the end. With 1001 entries the step is pi/1000 in longitude and pi/2000 in latitude. At least
// two entries are needed, because entries - 1 is a divisor.
void Ks(const IProjectionAnalyzer& analyzer, std::vector<ExReal>& xs, std::vector<ExReal>& as,
        std::vector<ExReal>& ks, bool longitude, std::size_t entries) {
  xs.clear();
  as.clear();
  ks.clear();
  xs.reserve(entries);
  as.reserve(entries);
  ks.reserve(entries);
  // The origin is written in directly: the scale there is 1, and 0 is the bending of a circle
  // shrunk to a point.
  xs.push_back(zeroR100);
  ks.push_back(zeroR100);
  as.push_back(one);
  ExReal step = piR100 / ExReal(entries - 1);
  if (!longitude) step = step * ExReal(0.5);
  const char* label = longitude ? "λ" : "φ";
  for (std::size_t j = 1; j + 1 < entries; ++j) {
    const ExReal x = step * ExReal(j);
    const ExReal phi = longitude ? zeroR100 : x, lambda = longitude ? x : zeroR100;
    xs.push_back(x);
    const ExReal a = EisenlohrA(phi, lambda);
    as.push_back(a);
    const double az = analyzer.IsocolAzimuth(Spherical(double(phi), double(lambda), 0));
    ExReal c1 = Curvature(phi, lambda, ExReal(1e-18), az), c2 = Curvature(phi, lambda, ExReal(1e-19), az);
    // Refines by dividing d by ten until two successive results differ by less than 1e-34. If the
    // difference stops falling or turns NaN, rounding has taken over and the last good result is
    // kept.
    ExReal result = c1, prev = std::numeric_limits<ExReal>::infinity(), d(1e-19);
    for (;;) {
      const ExReal diff = abs(c1 - c2);
      if (isnan(diff) || !(diff < prev)) break;
      prev = diff;
      result = c2;
      if (diff < ExReal(1e-34)) break;
      c1 = c2;
      d = d / 10;
      c2 = Curvature(phi, lambda, d, az);
    }
    std::cout << "Curvature " << label << " = " << double(x) << ": " << result << "; a = " << double(a) << "\n";
    ks.push_back(result);
  }
  // The end uses the exact constants, not a multiple of step, so that EisenlohrA recognises the
  // boundary. The bounding meridian is a great circle, hence 1; the pole gets 0.
  const ExReal x = longitude ? piR100 : piHalfR100, k = longitude ? one : zeroR100;
  const ExReal a = longitude ? EisenlohrA(zeroR100, piR100) : EisenlohrA(piHalfR100, zeroR100);
  xs.push_back(x);
  ks.push_back(k);
  as.push_back(a);
  std::cout << "Curvature " << label << " = " << double(x) << ": " << double(k) << "; a = " << double(a) << "\n";
}

// ===========================================================================
// Companion scale integration

namespace {

// Turns a failed interpolation into an exception, so no integration stage goes on with an unset y.
double Interpolated(const Table& xs, const Table& ys, unsigned long order, double x) {
  double y, dy;
  unsigned long lo, hi;
  if (!PolynomialInterpolation(xs.data(), ys.data(), xs.size(), order, x, &y, &dy, &lo, &hi))
    throw std::range_error("Interpolation outside the table");
  return y;
}

}  // namespace

// With the tables EAas receives, A is the scale a, B its derivative, C the bending k and D its
// derivative, so this is k a'/a + k'.
double Fc(double x, const Table& xs, const Table& A, const Table& B, const Table& C, const Table& D) {
  return Interpolated(xs, C, 6, x) * Interpolated(xs, B, 6, x) / Interpolated(xs, A, 6, x) +
         Interpolated(xs, D, 6, x);
}

// Slope y' solved from y (y k' + y' k) = k a'/a + k', the equation whose residual SetUpTables
// prints. A quotient of 0/0, possible where k is 0 and y is 1, is given the value 1.
double Fty(double x, double y, const Table& xs, const Table& A, const Table& B, const Table& C, const Table& D) {
  const double num = Fc(x, xs, A, B, C, D) - y * y * Interpolated(xs, D, 7, x);
  const double den = y * Interpolated(xs, C, 7, x);
  if (num == 0 && den == 0) return 1;
  return num / den;
}

// Euler's step. RK1 to RK5 differ only in their coefficients: a weighs earlier stages, b the final
// sum, c places each stage within the step. Each row of a must sum to its entry in c, and b must
// sum to 1.
double RK1(double h, double x, double y, const Table& xs, const Table& A, const Table& B, const Table& C,
           const Table& D) {
  static const double a[1][1] = {{0}}, b[1] = {1}, c[1] = {0};
  return RK<1>(a, b, c, h, x, y, xs, A, B, C, D);
}

double RK2(double h, double x, double y, const Table& xs, const Table& A, const Table& B, const Table& C,
           const Table& D) {
  // Second order needs the sum of b times c to be 1/2: here 3/4 times 2/3.
  static const double a[2][2] = {{0, 0}, {2.0 / 3, 0}}, b[2] = {1.0 / 4, 3.0 / 4}, c[2] = {0, 2.0 / 3};
  return RK<2>(a, b, c, h, x, y, xs, A, B, C, D);
}

double RK3(double h, double x, double y, const Table& xs, const Table& A, const Table& B, const Table& C,
           const Table& D) {
  static const double a[3][3] = {{0, 0, 0}, {0.5, 0, 0}, {-1, 2, 0}}, b[3] = {1.0 / 6, 2.0 / 3, 1.0 / 6},
                      c[3] = {0, 0.5, 1};
  return RK<3>(a, b, c, h, x, y, xs, A, B, C, D);
}

double RK4(double h, double x, double y, const Table& xs, const Table& A, const Table& B, const Table& C,
           const Table& D) {
  static const double a[4][4] = {{0, 0, 0, 0}, {0.5, 0, 0, 0}, {0, 0.5, 0, 0}, {0, 0, 1, 0}},
                      b[4] = {1.0 / 6, 1.0 / 3, 1.0 / 3, 1.0 / 6}, c[4] = {0, 0.5, 0.5, 1};
  return RK<4>(a, b, c, h, x, y, xs, A, B, C, D);
}

double RK5(double h, double x, double y, const Table& xs, const Table& A, const Table& B, const Table& C,
           const Table& D) {
  // Six stages are needed for fifth order. The fifth row, for example, sums to (-3 + 6 + 9)/16 =
  // 3/4, its entry in c. The last stage sits at the end of the step, so the final step reads the
  // tables at their last entry.
  static const double a[6][6] = {{0, 0, 0, 0, 0, 0},
                                 {1.0 / 2, 0, 0, 0, 0, 0},
                                 {3.0 / 16, 1.0 / 16, 0, 0, 0, 0},
                                 {0, 0, 1.0 / 2, 0, 0, 0},
                                 {0, -3.0 / 16, 3.0 / 8, 9.0 / 16, 0, 0},
                                 {1.0 / 7, 4.0 / 7, 6.0 / 7, -12.0 / 7, 8.0 / 7, 0}};
  static const double b[6] = {7.0 / 90, 0, 32.0 / 90, 12.0 / 90, 32.0 / 90, 7.0 / 90},
                      c[6] = {0, 1.0 / 2, 1.0 / 4, 1.0 / 2, 3.0 / 4, 1};
  return RK<6>(a, b, c, h, x, y, xs, A, B, C, D);
}

// Integrates the companion scale from 1 at the first entry, raising the order from 1 to 4 over the
// first four steps and staying at 5 after that. The output must not be one of the input tables,
// which are read throughout.
double EAas(const Table& xs, const Table& A, const Table& B, const Table& C, const Table& D, Table& out) {
  const std::size_t n = xs.size();
  // Five entries is the minimum because the starting steps write out[0] to out[4] without further
  // checks.
  if (n < 5 || A.size() < n || B.size() < n || C.size() < n || D.size() < n)
    throw std::invalid_argument("The companion scale needs tables of five entries or more");
  // One step width serves the whole table, so xs must be evenly spaced, as Ks makes it.
  const double h = xs[1] - xs[0];
  out.resize(A.size());
  out[0] = 1;
  out[1] = RK1(h, xs[0], out[0], xs, A, B, C, D);
  out[2] = RK2(h, xs[1], out[1], xs, A, B, C, D);
  out[3] = RK3(h, xs[2], out[2], xs, A, B, C, D);
  out[4] = RK4(h, xs[3], out[3], xs, A, B, C, D);
  for (std::size_t i = 5; i < n; ++i) out[i] = RK5(h, xs[i - 1], out[i - 1], xs, A, B, C, D);
  return out[n - 1];
}

}  // namespace test3

// ===========================================================================
// The projection

using namespace test3;

namespace {

void ToDoubles(const std::vector<ExReal>& from, std::vector<double>& to) {
  to.resize(from.size());
  for (std::size_t i = 0; i < from.size(); ++i) to[i] = from[i].convert_to<double>();
}

}  // namespace

// Order matters: the tables are computed and differentiated in 100 digits, so that differences of
// close entries keep their precision, and only then rounded to double for EAas.
void Test3ProjectionEquatorial::SetUpTables(std::size_t entries) {
  const auto datum = std::make_shared<const Datum>(DefaultSphericalDatum());
  const std::shared_ptr<IProjection> eisenlohr = GetNamedProjectionPtr(UTF8String("Eisenlohr"), datum, 0, nullptr);
  const std::shared_ptr<const IProjectionAnalyzer> analyzer = eisenlohr->GetAnalyzer();

  std::vector<ExReal> latX, latA, latK, lonX, lonA, lonK, latDK, latDA, lonDK, lonDA;
  Ks(*analyzer, latX, latA, latK, false, entries);
  Ks(*analyzer, lonX, lonA, lonK, true, entries);
  Derivatives(latX, latK, latDK);
  Derivatives(latX, latA, latDA);
  Derivatives(lonX, lonK, lonDK);
  Derivatives(lonX, lonA, lonDA);

  ToDoubles(latX, latxs);
  ToDoubles(latK, latks);
  ToDoubles(latDK, latdks);
  ToDoubles(latA, latas);
  ToDoubles(latDA, latdas);
  ToDoubles(lonX, lonxs);
  ToDoubles(lonK, lonks);
  ToDoubles(lonDK, londks);
  ToDoubles(lonA, lonas);
  ToDoubles(lonDA, londas);

  EAas(latxs, latas, latdas, latks, latdks, ealatas);
  EAas(lonxs, lonas, londas, lonks, londks, ealonas);

  for (std::size_t i = 0; i < latxs.size(); ++i)
    std::cout << "EA φ = " << latxs[i] << ": " << ealatas[i] << "; λ = " << lonxs[i] << ": " << ealonas[i]
              << ": \n";
  for (std::size_t j = 0; j < latxs.size(); ++j) {
    // Checks the latitude result by differentiating it numerically and putting it back into the
    // equation Fty solves; values near zero mean the integration holds. The residual is only
    // printed and stops nothing.
    const double ea = ealatas[j], dea = Derivative<double>(latxs, j, ealatas);
    const double k = latks[j], dk = latdks[j], a = latas[j], da = latdas[j];
    std::cout << "Error in cone factors: " << (ea * dk + dea * k) * ea - (da * k / a + dk) << "\n";
  }
}

void Test3ProjectionEquatorial::Initialize() {
  // The first object pays for the tables; later ones skip straight to their boundaries.
  g_once.execute([] { SetUpTables(1001); });
  SetBoundariesImpl();
}

// Both ends of each range are accepted. NaN angles fail the comparisons and a NaN height is tested
// separately; any of these gives a NaN point rather than an exception.
Vector2 Test3ProjectionEquatorial::FImpl(const SphericalCycle& p) const {
  if (p.phi >= -vrm::piHalf && p.phi <= vrm::piHalf && p.lambda >= -vrm::pi && p.lambda <= vrm::pi &&
      !std::isnan(p.height))
    return Vector2(p.lambda, p.phi);
  return Vector2(vrm::Nan, vrm::Nan);
}

void Test3ProjectionEquatorial::SetBoundariesImpl() { SetBounds(GetCylindricPath(this)); }

namespace {

class Test3ProjectionDescriptor : public EquatorialDescriptor<Test3ProjectionEquatorial> {
 public:
  Test3ProjectionDescriptor()
      : EquatorialDescriptor("Test 3 Projection", "Test 3 Projection", NewMiscellaneous(),
                             ProjectionTraitsSet(ProjectionTraits::IsAuthalic)) {}
};

}  // namespace

ProjectionDescriptorPtr GetTest3Projection() { return std::make_shared<Test3ProjectionDescriptor>(); }
