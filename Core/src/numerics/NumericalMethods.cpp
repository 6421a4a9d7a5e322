/*
 * Finds roots and minima, interpolates tables, fits polynomials and cubic splines, and integrates
 * numerically. Root first secures a sign change, searching outwards from the guess with
 * BracketRoot if need be, then closes in by Brent's method; without a sign change it minimises |f|
 * through BracketMinimum and Minimum. Neville's scheme serves both table interpolation and Romberg
 * integration, which extrapolates ever finer sums to step zero. Bracketing and interpolation
 * report failure by returning false, Root returns NaN when its iterations run out, and the
 * polynomial fit and the spline constructor throw NumericalError.
 */
#include "NumericalMethods.h"

#include <algorithm>
#include <cmath>

#include "TestStuff.h"
#include "ThreadStuff.h"
#include "Transcendental.h"
#include "VrmAssert.h"
#include "VrmBase.h"

namespace {

// Called between function evaluations, so that the cancel flag is looked at during a long
// iteration and not just at its end.
inline void Poll() { check_current_thread_cancel_flag(); }

// |f(x)|: Root minimises it when f has no sign change.
class MinForNoRoot : public ScalarFunction {
 public:
  explicit MinForNoRoot(const ScalarFunction& f) : fF(f) {}
  double operator()(double x) const override { return std::fabs(fF(x)); }

 private:
  // Held by reference: the wrapped function must outlive this object.
  const ScalarFunction& fF;
};

// max/min that turn a NaN result into the limit.
inline double StepDown(double a, double step, double lo) {
  // std::max returns its first argument when that is NaN, because the comparison is false, so a
  // NaN from a - step needs its own test.
  const double r = std::max(a - step, lo);
  return std::isnan(r) ? lo : r;
}
inline double StepUp(double c, double step, double hi) {
  const double r = std::min(c + step, hi);
  return std::isnan(r) ? hi : r;
}

}  // namespace

const char* NumericalError::what() const noexcept {
  switch (fCode) {
    case 0:
      return "NumericalError: unknown format";
    case 1:
      return "NumericalError: array sizes don't match";
    case 2:
      return "NumericalError: array must have elements";
    case 3:
      return "NumericalError: array is ill-formed";
    default:
      return "NumericalError: unknown error";
  }
}

// ---------------------------------------------------------------------------
// Roots and minima

bool BracketRoot(double& a, double& b, double& c, double step, const ScalarFunction& f) {
  // On entry a and c are the limits and b is the starting point. The search collapses both ends
  // onto b and then moves them outwards in turn, one step at a time, clamped to the limits. On
  // success a and c enclose a sign change or a zero, with b as one of the two ends; on failure
  // they stay wherever the search stopped, so a caller that goes on must restore them.
  const double lo = a;
  const double hi = c;
  // A negative step would walk away from the limits for ever.
  if (step < 0) return false;
  Poll();
  const double fb = f(b);
  a = c = b;
  for (;;) {
    a = StepDown(a, step, lo);
    const double fa = f(a);
    if (std::isnan(fa)) return false;
    // The test is against f(b), not the previous probe, so the bracket runs from a all the way to
    // b. A zero at either end counts as a sign change.
    if (fb * fa <= 0) {
      c = b;
      return true;
    }
    c = StepUp(c, step, hi);
    const double fc = f(c);
    if (std::isnan(fc)) return false;
    if (fb * fc <= 0) {
      a = b;
      return true;
    }
    // Equal values on both sides end the search even if the limits have not been reached, as
    // happens at once for a non-zero constant.
    if (fa == fc) return false;
    Poll();
    // Checked after both ends were evaluated, so the limits themselves have been tried.
    if (c == hi && a == lo) return false;
  }
}

// Slides three neighbouring points downhill until the middle one is no higher than the outer two.
// On entry a and c are the limits and b the start. A minimum at a limit gives a bracket with two
// equal points: f(x) = x with limits 0 and 10, b = 2 and step 1 goes through (1, 2, 3) and (0, 1,
// 2) to (0, 0, 1).
bool BracketMinimum(double& a, double& b, double& c, double step, const ScalarFunction& f) {
  if (std::isnan(a + b + c)) return false;
  if (step < 0) return false;
  Poll();
  const double lo = a;
  const double hi = c;
  a = StepDown(b, step, lo);
  c = StepUp(b, step, hi);
  double fa = f(a);
  double fc = f(c);
  double fb = f(b);
  auto bracketed = [&] { return fb <= fa && fb <= fc; };
  if (std::isnan(b) || std::isnan(fb)) return bracketed();
  if (bracketed()) return true;
  for (;;) {
    if (c >= hi && a <= lo) return bracketed();
    bool down;
    // The triple is not bracketed here, so at least one neighbour lies below the middle. If both
    // do, the walk takes the side with more room before its limit.
    if (fc >= fb)
      down = true;
    else if (fa >= fb)
      down = false;
    else
      down = (a - lo) >= (hi - c);
    // The shift reuses two known values, so each step costs one new evaluation. The order matters:
    // c must take over b before b takes over a.
    if (down) {
      c = b;
      fc = fb;
      b = a;
      fb = fa;
      a = StepDown(a, step, lo);
      fa = f(a);
    } else {
      a = b;
      fa = fb;
      b = c;
      fb = fc;
      c = StepUp(c, step, hi);
      fc = f(c);
    }
    Poll();
    if (std::isnan(b) || std::isnan(fb)) return bracketed();
    if (bracketed()) return true;
  }
}

// Brent's minimisation: a parabola through the three best points proposes each step, and a
// golden-section step replaces it when the proposal is poor. x is the best point so far, w the
// second best and v an earlier w; lo and hi enclose the minimum. Returns x with its value, also
// when the 100 iterations run out.
std::pair<double, double> Minimum(double a, double b, double c, double tolerance, const ScalarFunction& f) {
  const double kGolden = 0.38196601125010515;
  Poll();
  double lo = std::min(a, c);
  double hi = std::max(a, c);
  double x = b, w = b, v = b;
  double fx = f(b);
  double fw = fx, fv = fx;
  double d = 0, e = 0;
  for (int iter = 0; iter < 100; ++iter) {
    const double xm = (lo + hi) / 2;
    // The small constant keeps the tolerance above zero when x is 0.
    const double tol1 = tolerance * std::fabs(x) + 1e-18;
    const double tol2 = 2 * tol1;
    if (std::fabs(x - xm) <= tol2 - (hi - lo) / 2 || std::isnan(fx)) break;
    bool golden = true;
    // e holds the step before last. It starts at 0, so the first step is a golden-section one; a
    // parabola needs three distinct points to be of use.
    if (std::fabs(e) > tol1) {
      const double r = (x - w) * (fx - fv);
      double q = (x - v) * (fx - fw);
      double p = (x - v) * q - (x - w) * r;
      q = 2 * (q - r);
      if (q > 0) p = -p;
      q = std::fabs(q);
      const double etemp = e;
      e = d;
      // The vertex lies at x + p / q. It is taken only if it falls inside (lo, hi) and the move is
      // less than half the step before last, which forces the steps to shrink. With q = 0 the
      // first test holds and the golden section takes over, so p / q is not reached.
      if (!(std::fabs(p) >= std::fabs(q * etemp / 2) || p <= q * (lo - x) || p >= q * (hi - x))) {
        d = p / q;
        const double u = x + d;
        if (u - lo < tol2 || hi - u < tol2) d = (xm - x >= 0) ? tol1 : -tol1;
        golden = false;
      }
    }
    if (golden) {
      // Steps into the larger part of the interval: with lo = 0, hi = 1 and x = 0.5, e is -0.5 and
      // the new point is about 0.309.
      e = (xm > x) ? hi - x : lo - x;
      d = kGolden * e;
    }
    // Keeps the new point at least tol1 away from x, since closer values of f could not be told
    // apart reliably.
    const double u = std::fabs(d) >= tol1 ? x + d : (d >= 0 ? x + tol1 : x - tol1);
    const double fu = f(u);
    // The better of u and x stays inside the interval and the other becomes its new end, so the
    // minimum remains enclosed.
    if (fu < fx) {
      if (u >= x)
        lo = x;
      else
        hi = x;
      v = w;
      fv = fw;
      w = x;
      fw = fx;
      x = u;
      fx = fu;
    } else {
      if (u < x)
        lo = u;
      else
        hi = u;
      if (fu <= fw || w == x) {
        v = w;
        fv = fw;
        w = u;
        fw = fu;
      } else if (fu <= fv || v == x || v == w) {
        v = u;
        fv = fu;
      }
    }
    Poll();
  }
  return {x, fx};
}

// Returns a root of f between lo and hi, starting from guess. fLo and fHi are the values at the
// ends if the caller has them; a NaN in either makes both be computed here. A guess outside the
// interval is not used to split a bracket that already changes sign.
double Root(double lo, double guess, double hi, double tolerance, const ScalarFunction& f, double fLo,
            double fHi) {
  double A = lo, B = hi, fA = fLo, fB = fHi;
  double G = guess;
  const bool guessOutside = !(lo <= guess && guess <= hi);
  double C, fC;
  Poll();
  for (;;) {
    if (std::isnan(fA + fB)) {
      fA = f(A);
      fB = f(B);
    }
    if (fA * fB < 0) {
      if (guessOutside) {
        C = B;
        fC = fB;
      } else {
        fC = f(guess);
        C = guess;
        // The guess splits the bracket. If f changes sign between the guess and B, A takes over B;
        // otherwise the change lies between A and the guess. Either way the root is between A and
        // C.
        if (fC * fB <= 0) {
          A = B;
          fA = fB;
        }
      }
      Poll();
      break;
    }
    if (fA == 0) return A;
    // Without a sign change, an end is accepted as the root when |f| is small relative to its
    // abscissa. With A = 2, f(A) = 1e-12 and tolerance 1e-10, the ratio 5e-13 passes. Zero
    // abscissas skip the test to avoid dividing by them.
    if (A != 0 && std::fabs(fA / A) < tolerance) return A;
    if (fB == 0) return B;
    if (B != 0 && std::fabs(fB / B) < tolerance) return B;
    if (!BracketRoot(A, G, B, (hi - lo) / 16, f)) {
      // No sign change: the smallest |f| stands for the root.
      MinForNoRoot absF(f);
      // The failed BracketRoot has moved A and B, so the original interval is put back before the
      // search for a minimum. If that search finds no bracket either, the result is 0.
      A = lo;
      G = guess;
      B = hi;
      if (BracketMinimum(A, G, B, (hi - lo) / 16, absF)) return Minimum(A, G, B, 1.1102230246251565e-14, absF).first;
      return 0;
    }
    // The next pass finds either a sign change or a zero at one of the new ends.
    fA = f(A);
    fB = f(B);
    Poll();
  }

  // Brent's method on the bracket (A, C).
  double a = A, fa = fA;
  double b = C, fb = fC;
  double c = B, fc = fb;
  // d is not read before it is set: with e = 0 the first step either goes through the reset below
  // or falls to bisection.
  double d = vrm::Nan, e = 0;
  for (int evaluations = 0;;) {
    // b and c must lie on opposite sides of the root. When they share a sign, the previous point a
    // is on the other side and replaces c.
    if (fb * fc > 0) {
      c = a;
      fc = fa;
      d = e = b - a;
    }
    // Makes b the end with the smaller |f|, because b is the estimate that gets returned.
    if (std::fabs(fc) < std::fabs(fb)) {
      a = b;
      b = c;
      c = a;
      fa = fb;
      fb = fc;
      fc = fa;
    }
    const double tol1 = 2e-19 * std::fabs(b) + tolerance / 2;
    const double xm = (c - b) / 2;
    if (std::fabs(xm) <= tol1 || fb == 0) {
      Poll();
      return b;
    }
    if (std::fabs(e) >= tol1 && std::fabs(fa) > std::fabs(fb)) {
      const double s = fb / fa;
      double p, q;
      // With just two distinct points the step is a secant step; with three it is inverse
      // quadratic interpolation. Both give it as the fraction p / q.
      if (a == c) {
        p = 2 * xm * s;
        q = 1 - s;
      } else {
        const double qq = fa / fc;
        const double r = fb / fc;
        p = s * (2 * xm * qq * (qq - r) - (b - a) * (r - 1));
        q = (qq - 1) * (r - 1) * (s - 1);
      }
      // Moves the sign into q so that p is non-negative and a single comparison can check both
      // direction and size.
      if (p > 0) q = -q;
      p = std::fabs(p);
      // The step is accepted if it stays within about three quarters of the way from b to c and is
      // less than half the step before last; otherwise the bracket is bisected.
      if (2 * p < std::min(3 * xm * q - std::fabs(tol1 * q), std::fabs(e * q))) {
        e = d;
        d = p / q;
      } else {
        d = e = xm;
      }
    } else {
      d = e = xm;
    }
    if (fa * fb < 0 || std::fabs(fa) > std::fabs(fb)) {
      a = b;
      fa = fb;
    }
    if (std::fabs(d / (b + c)) > tol1)
      b += d;
    else
      b += (xm >= 0 ? tol1 : -tol1);
    fb = f(b);
    ++evaluations;
    if (fb == fa) {
      Poll();
      return (a + b) / 2;
    }
    // After 100 evaluations without convergence the result is NaN, so callers have to test for it.
    if (evaluations == 100) {
      Poll();
      return vrm::Nan;
    }
    Poll();
  }
}

// The start with the smaller |f| becomes the current estimate. For f(x) = x * x - 2 from 1 and 2,
// the values are -1 and 2, so it starts at 1 and the first step is (2 - 1) * -1 / (-1 - 2) = 1/3.
// The root is not kept bracketed, and after 30 steps the last estimate is returned whether or not
// the tolerance was met.
double SecantRoot(double x1, double x2, double tolerance, const ScalarFunction& f) {
  Poll();
  const double f1 = f(x1);
  const double f2 = f(x2);
  double rts, xl, frts, fl;
  if (std::fabs(f1) < std::fabs(f2)) {
    rts = x1;
    xl = x2;
    frts = f1;
    fl = f2;
  } else {
    rts = x2;
    xl = x1;
    frts = f2;
    fl = f1;
  }
  for (int j = 0; j < 30; ++j) {
    const double dx = (xl - rts) * frts / (frts - fl);
    xl = rts;
    fl = frts;
    rts += dx;
    frts = f(rts);
    if (std::fabs(dx) < tolerance || frts == 0) return rts;
    Poll();
  }
  return rts;
}

// ---------------------------------------------------------------------------
// Interpolation

namespace {

// Size of the work arrays in Neville; a longer table contributes just its first 10 points.
const unsigned long kNevillePoints = 10;

// Neville's scheme over real or complex values; Distance gives the nearness used to
// pick the starting point, IsZero tells a vanishing denominator.
template <class X, class Y, class Distance, class IsZero, class Tiny>
bool Neville(const X* xa, const Y* ya, unsigned long n, const X& x, Y* y, Y* dy, const Y& zero, Distance dist,
             IsZero isZero, Tiny tiny) {
  // Starts from the value nearest to x and adds one correction per column of the tableau, each
  // raising the degree by one. For (0, 0), (1, 1), (2, 4) at x = 1.5 the start is 1, and the
  // corrections 0.5 and 0.75 give 2.25. The last correction goes to dy, which may be null, as an
  // error estimate.
  if (n == 0) return false;
  const unsigned long nn = std::min(n, kNevillePoints);
  Y c[kNevillePoints], d[kNevillePoints];
  unsigned long ns = 0;
  double dif = dist(x - xa[0]);
  for (unsigned long i = 0; i < nn; ++i) {
    const double dift = dist(x - xa[i]);
    if (dift < dif) {
      ns = i;
      dif = dift;
    }
    c[i] = d[i] = ya[i];
  }
  Y value = ya[ns];
  *y = value;
  long k = static_cast<long>(ns);
  if (nn == 1) {
    if (dy) *dy = zero;
    return true;
  }
  bool ok = true;
  Y correction = value;
  for (unsigned long m = 1; m < nn; ++m) {
    for (unsigned long i = 0; i < nn - m; ++i) {
      const X ho = xa[i] - x;
      const X hp = xa[i + m] - x;
      const Y w = c[i + 1] - d[i];
      X den = ho - hp;
      if (isZero(den)) {
        den = tiny();
        ok = false;
      }
      const Y q = w / den;
      d[i] = hp * q;
      c[i] = ho * q;
    }
    // Picks the branch of the tableau that keeps the path centred on x. The else branch implies 2
    // * k >= nn - m >= 1, so k - 1 is a valid index.
    if (2 * k < static_cast<long>(nn - m)) {
      correction = c[k];
    } else {
      correction = d[k - 1];
      --k;
    }
    value = value + correction;
    *y = value;
  }
  if (dy) *dy = correction;
  return ok;
}

// The table interval holding x: xa[lo] <= x < xa[hi], hi = n at the last abscissa.
void Bisect(const double* xa, unsigned long n, double x, unsigned long& lo, unsigned long& hi) {
  lo = 0;
  hi = n;
  while (hi - lo > 1) {
    const unsigned long mid = (lo + hi) / 2;
    if (xa[mid] > x)
      hi = mid;
    else
      lo = mid;
  }
}

// The window of degree m around the interval starting at lo.
void Window(unsigned long n, unsigned long m, unsigned long lo, unsigned long& start, unsigned long& count) {
  // Needs n >= 1, as n - 1 would wrap around otherwise; the callers check this. With n = 10, m = 3
  // and lo = 4 the window starts at 3 and holds the 4 points 3 to 6. The count is trimmed so that
  // the window does not run past the table.
  m = std::min(m, n - 1);
  long s = static_cast<long>(lo) - static_cast<long>(m / 2);
  if (s < 0) s = 0;
  if (s > static_cast<long>(n - m)) s = static_cast<long>(n - m);
  start = static_cast<unsigned long>(s);
  count = std::min(m + 1, n - start);
}

}  // namespace

bool InterExtrapolate(const double* xa, const double* ya, unsigned long n, double x, double* y, double* dy) {
  return Neville(
      xa, ya, n, x, y, dy, 0.0, [](double v) { return std::fabs(v); }, [](double v) { return v == 0; },
      [] { return 1e-19; });
}

bool InterExtrapolate(const Complex* xa, const Complex* ya, unsigned long n, Complex x, Complex* y,
                      Complex* dy) {
  return Neville(
      xa, ya, n, x, y, dy, Complex(0, 0), [](const Complex& v) { return std::sqrt(AbsSq(v)); },
      [](const Complex& v) { return AbsSq(v) == 0; }, [] { return Complex(1e-19, 0); });
}

bool PolynomialInterpolation(const double* xa, const double* ya, unsigned long n, unsigned long m, double x,
                             double* y, double* dy, unsigned long* lo, unsigned long* hi) {
  // The empty table must be ruled out first, since the range tests read its first and last
  // entries. Points outside the table are refused, not extrapolated.
  if (n == 0 || x < xa[0] || x > xa[n - 1]) return false;
  unsigned long l, h;
  Bisect(xa, n, x, l, h);
  if (lo) *lo = l;
  if (hi) *hi = h;
  unsigned long start, count;
  Window(n, m, l, start, count);
  return InterExtrapolate(xa + start, ya + start, count, x, y, dy);
}

// ya holds m rows of n values; row j belongs to x1a[j] and runs along x2a. Each row is
// interpolated at x2, and the resulting column is then interpolated at x1. The error estimates of
// the rows are overwritten, so on success dy describes the last pass alone.
bool TwoDPolynomialInterpolation(const double* x1a, const double* x2a, const double* ya, unsigned int m,
                                 unsigned int n, double x1, double x2, double* y, double* dy) {
  const unsigned int kMax = 20;
  VRM_ASSERT(n < 20 && m < 20);
  if (m >= kMax || n >= kMax) return false;  // the work arrays hold 20 entries
  if (m == 0 || n == 0) return false;
  double rowValues[kMax];
  double dummy;
  double* err = dy ? dy : &dummy;
  for (unsigned int j = 0; j < m; ++j) {
    const double* row = ya + static_cast<std::size_t>(j) * n;
    if (x2 < x2a[0] || x2 > x2a[n - 1]) return false;
    unsigned long lo, hi, start, count;
    Bisect(x2a, n, x2, lo, hi);
    Window(n, n - 1, lo, start, count);
    if (!InterExtrapolate(x2a + start, row + start, count, x2, &rowValues[j], err)) return false;
  }
  if (x1 < x1a[0] || x1 > x1a[m - 1]) return false;
  unsigned long lo, hi, start, count;
  Bisect(x1a, m, x1, lo, hi);
  Window(m, m - 1, lo, start, count);
  return InterExtrapolate(x1a + start, rowValues + start, count, x1, y, err);
}

// Solves for the polynomial through the points, highest power first: coefficients[0] belongs to
// x^(n-1) and the last entry is the constant. y is a copy because the elimination uses it as the
// right-hand side.
void PolynomialCoefficients(const std::vector<double>& x, std::vector<double> y, std::vector<double>& coefficients) {
  if (x.empty()) throw NumericalError(NumericalError::kEmptyArray);
  if (x.size() != y.size()) throw NumericalError(NumericalError::kSizeMismatch);
  const std::size_t n = x.size();
  // Vandermonde matrix by rows, the powers built from 1 in the last column.
  std::vector<double> A(n * n);
  auto at = [&](std::size_t r, std::size_t col) -> double& { return A[r * n + col]; };
  for (std::size_t i = 0; i < n; ++i) {
    at(i, n - 1) = 1;
    for (std::size_t j = n - 1; j-- > 0;) at(i, j) = at(i, j + 1) * x[i];
  }
  // Gauss-Jordan elimination; a row with a zero in the current column waits at the
  // end of the queue for a later column.
  std::vector<std::size_t> queue(n);
  for (std::size_t i = 0; i < n; ++i) queue[i] = i;
  std::vector<std::size_t> pivots;
  pivots.reserve(n);
  std::size_t k = 0;
  std::size_t zeroRun = 0;  // consecutive rows without a pivot in column k
  // The size is read again on each pass because deferred rows are appended. For x = 0, 0.5, 1 the
  // first row is (0, 0, 1), so it waits, and the pivot order becomes 1, 2, 0.
  for (std::size_t j = 0; j < queue.size(); ++j) {
    const std::size_t r = queue[j];
    if (at(r, k) != 0) {
      const double e = 1 / at(r, k);
      // Clears the column in all other rows, including those already used as pivots, so no back
      // substitution is needed.
      for (std::size_t l = 0; l < n; ++l) {
        if (l == r) continue;
        const double g = -at(l, k) * e;
        for (std::size_t mm = k; mm < n; ++mm) at(l, mm) += g * at(r, mm);
        y[l] += g * y[r];
      }
      for (std::size_t mm = k; mm < n; ++mm) at(r, mm) *= e;
      y[r] *= e;
      pivots.push_back(r);
      ++k;
      zeroRun = 0;
    } else {
      // Every row still waiting has a zero here: the system is singular.
      if (j + 1 == queue.size() || ++zeroRun >= n - k) throw NumericalError(NumericalError::kIllFormed);
      queue.push_back(r);
    }
  }
  coefficients.resize(n);
  // pivots[i] is the row solved for column i, which can differ from row i after deferrals.
  for (std::size_t i = 0; i < n; ++i) coefficients[i] = y[pivots[i]];
}

// ---------------------------------------------------------------------------
// Spline

Spline::Spline(const std::vector<Vector2>& points, double slopeStart, double slopeEnd)
    : fPoints(points), fSecond(points.size()), fWork(points.size()) {
  // Solves the tridiagonal system for the second derivatives at the points: a forward sweep, then
  // back substitution. A NaN slope asks for a natural end with zero second derivative; another
  // value fixes the slope there. At least two points with strictly increasing x are required, and
  // the negated comparison also rejects NaN abscissas.
  const std::size_t n = fPoints.size();
  if (n == 0) throw NumericalError(NumericalError::kEmptyArray);
  if (n < 2) throw NumericalError(NumericalError::kIllFormed);
  for (std::size_t i = 1; i < n; ++i)
    if (!(fPoints[i].x > fPoints[i - 1].x)) throw NumericalError(NumericalError::kIllFormed);
  auto X = [&](std::size_t i) { return fPoints[i].x; };
  auto Y = [&](std::size_t i) { return fPoints[i].y; };
  std::vector<double>& y2 = fSecond;
  std::vector<double>& u = fWork;
  if (std::isnan(slopeStart)) {
    y2[0] = u[0] = 0;
  } else {
    y2[0] = -0.5;
    u[0] = (3 / (X(1) - X(0))) * ((Y(1) - Y(0)) / (X(1) - X(0)) - slopeStart);
  }
  for (std::size_t i = 1; i + 1 < n; ++i) {
    const double sig = (X(i) - X(i - 1)) / (X(i + 1) - X(i - 1));
    const double p = sig * y2[i - 1] + 2;
    // During the forward sweep y2 holds the elimination factors; they become second derivatives
    // only in the backward loop, which must therefore run from the end.
    y2[i] = (sig - 1) / p;
    u[i] = (Y(i + 1) - Y(i)) / (X(i + 1) - X(i)) - (Y(i) - Y(i - 1)) / (X(i) - X(i - 1));
    u[i] = (6 * u[i] / (X(i + 1) - X(i - 1)) - sig * u[i - 1]) / p;
  }
  double qn, un;
  if (std::isnan(slopeEnd)) {
    qn = un = 0;
  } else {
    qn = 0.5;
    un = (3 / (X(n - 1) - X(n - 2))) * (slopeEnd - (Y(n - 1) - Y(n - 2)) / (X(n - 1) - X(n - 2)));
  }
  y2[n - 1] = (un - qn * u[n - 2]) / (qn * y2[n - 2] + 1);
  for (std::size_t k = n - 1; k-- > 0;) y2[k] = y2[k] * y2[k + 1] + u[k];
}

// Finds neighbouring indices with hi = lo + 1. An x beyond the table ends in the first or last
// interval, so evaluation there extends that interval's cubic.
void Spline::Seek(double x, int& lo, int& hi) const {
  lo = 0;
  hi = static_cast<int>(fPoints.size()) - 1;
  while (hi - lo > 1) {
    const int mid = (lo + hi) / 2;
    if (x < fPoints[mid].x)
      hi = mid;
    else
      lo = mid;
  }
}

namespace {

// The table interval of x with the weights of its two ends.
struct SplineInterval {
  int lo, hi;
  double h, A, B;
};

SplineInterval Locate(const Spline& spline, const std::vector<Vector2>& points, double x) {
  SplineInterval i;
  spline.Seek(x, i.lo, i.hi);
  i.h = points[i.hi].x - points[i.lo].x;
  // A and B sum to 1 up to rounding, and h is positive because the constructor insists on
  // increasing x.
  i.A = (points[i.hi].x - x) / i.h;
  i.B = (x - points[i.lo].x) / i.h;
  return i;
}

}  // namespace

double Spline::operator()(double x) const {
  const SplineInterval i = Locate(*this, fPoints, x);
  const double A = i.A, B = i.B, h = i.h;
  // Linear interpolation plus a cubic correction. A * A * A - A and its counterpart in B vanish
  // where a weight is 0 or 1, so the curve passes through the points.
  return A * fPoints[i.lo].y + B * fPoints[i.hi].y +
         ((A * A * A - A) * fSecond[i.lo] + (B * B * B - B) * fSecond[i.hi]) * (h * h) / 6;
}

double Spline::Derivative(double x) const {
  const SplineInterval i = Locate(*this, fPoints, x);
  const double A = i.A, B = i.B, h = i.h;
  return (fPoints[i.hi].y - fPoints[i.lo].y) / h +
         ((3 * B * B - 1) * fSecond[i.hi] - (3 * A * A - 1) * fSecond[i.lo]) * h / 6;
}

// ---------------------------------------------------------------------------
// Romberg integration

namespace {

inline double Magnitude(double v) { return std::fabs(v); }
inline double Magnitude(const Complex& v) { return std::sqrt(AbsSq(v)); }
inline bool IsNan(double v) { return std::isnan(v); }
inline Complex Zero(const Complex*) { return Complex(0, 0); }
inline double Zero(const double*) { return 0; }
inline double DivBy(double v, double d) { return v / d; }
inline Complex DivBy(const Complex& v, double d) { return Complex(v.re / d, v.im / d); }

// Extrapolation of (h, s) pairs to h = 0.
inline bool Extrapolate(const double* h, const double* s, double* ss, double* dss) {
  return InterExtrapolate(h, s, 5, 0.0, ss, dss);
}
inline bool Extrapolate(const double* h, const Complex* s, Complex* ss, Complex* dss) {
  Complex hc[5];
  for (int i = 0; i < 5; ++i) hc[i] = Complex(h[i], 0);
  return InterExtrapolate(hc, s, 5, Complex(0, 0), ss, dss);
}

// Folds the sum of a stage's t new points into the estimate of a rule that
// multiplies its points by `factor` at each stage.
template <class T>
void FinishStage(double a, double b, const T& sum, unsigned long t, unsigned long factor, T& s,
                 unsigned long& points) {
  Poll();
  // sum * (b - a) / t is the estimate from the new points alone, and the old estimate fills the
  // remaining share. For x * x on [0, 1] the trapezoid goes from 0.5 to (0.5 + 0.25) / 2 = 0.375.
  s = DivBy(s + DivBy(sum * (b - a), static_cast<double>(t)), static_cast<double>(factor));
  points = factor * t;
}

// Trapezoid rule refined in place, one stage per call.
template <class T, class F>
void Trapezoid(double a, double b, const F& f, int stage, T& s, unsigned long& points) {
  // Stage 1 sets s and points, and later stages build on them, so stages must run in order with
  // the same variables. Each one adds just the midpoints of the existing intervals.
  if (stage == 1) {
    s = DivBy((f(a) + f(b)) * (b - a), 2);
    points = 1;
    return;
  }
  const unsigned long t = points;
  const double del = (b - a) / static_cast<double>(t);
  double x = a + del / 2;
  T sum = Zero(&s);
  for (unsigned long j = 0; j < t; ++j, x += del) {
    Poll();
    sum = sum + f(x);
  }
  FinishStage(a, b, sum, t, 2, s, points);
}

// Midpoint rule refined in place (tripling the points), never evaluating the ends.
template <class T, class F>
void Midpoint(double a, double b, const F& f, int stage, T& s, unsigned long& points) {
  if (stage == 1) {
    s = f((a + b) / 2) * (b - a);
    points = 1;
    return;
  }
  const unsigned long t = points;
  const double del = (b - a) / (3 * static_cast<double>(t));
  // The old centres are kept, so the new points fall on either side of them, spaced alternately by
  // 2 * del and del. On [0, 1] the second stage adds 1/6 and 5/6 to 1/2.
  const double ddel = del + del;
  double x = a + del / 2;
  T sum = Zero(&s);
  for (unsigned long j = 0; j < t; ++j) {
    Poll();
    sum = sum + f(x);
    x += ddel;
    sum = sum + f(x);
    x += del;
  }
  FinishStage(a, b, sum, t, 3, s, points);
}

// Refines the trapezoid or midpoint sum stage by stage and, from the fifth stage on, extrapolates
// the latest five sums to step zero. If no stopping test applies, the last extrapolation is
// returned. The open variant avoids evaluating f at a and b.
template <class T, class F>
T Romberg(double a, double b, double tolerance, const F& f, bool open, bool realIntegrand) {
  if (a == b) return Zero(static_cast<const T*>(nullptr));
  // The open rule triples its points and so gets fewer stages: 3^13 points at its last one against
  // 2^19 intervals for the closed rule.
  const int kMaxStages = open ? 14 : 20;
  const int kOrder = 5;
  double h[kMaxStages + 1];
  T s[kMaxStages + 1];
  T current = Zero(static_cast<const T*>(nullptr));
  T ss = current, dss = current;
  unsigned long points = 0;
  double previousError = vrm::Nan;
  h[0] = 1;
  for (int j = 0; j < kMaxStages; ++j) {
    if (open)
      Midpoint(a, b, f, j + 1, current, points);
    else
      Trapezoid(a, b, f, j + 1, current, points);
    s[j] = current;
    if (j + 1 >= kOrder) {
      const bool ok = Extrapolate(&h[j + 1 - kOrder], &s[j + 1 - kOrder], &ss, &dss);
      if (!ok) return ss;
      const double err = Magnitude(dss);
      if (tolerance * Magnitude(ss) > err) return ss;
      // Stops once the error estimate no longer shrinks, as further stages would mostly add
      // rounding error. A NaN estimate stops here too.
      if (points >= 6 && !std::isnan(previousError) && !(err < previousError)) return ss;
      // Caps the work for real integrands: the closed rule ends by stage 16 with 32768 intervals,
      // the open one by stage 11 with 59049 points.
      if (realIntegrand && points > 32000) return ss;
      if (IsNan(ss)) return ss;
      previousError = err;
    }
    // h stands for the square of the step, since the error of both rules is a series in even
    // powers: halving the step gives 1/4 and a third of it gives 1/9.
    h[j + 1] = h[j] * (open ? 0.1111111111111111 : 0.25);
  }
  return ss;
}

}  // namespace

double Integrate(double a, double b, double tolerance, const ScalarFunction& f) {
  return Romberg<double>(a, b, tolerance, f, false, true);
}

double ImIntegrate(double a, double b, double tolerance, const ScalarFunction& f) {
  return Romberg<double>(a, b, tolerance, f, true, true);
}

Complex Integrate(double a, double b, double tolerance, const ComplexFunction& f) {
  return Romberg<Complex>(a, b, tolerance, f, false, false);
}

Complex ImIntegrate(double a, double b, double tolerance, const ComplexFunction& f) {
  return Romberg<Complex>(a, b, tolerance, f, true, false);
}

Complex Gauss_Jacobi(double, double, double, const ComplexFunction&, double, double) {
  return Complex(vrm::Nan, vrm::Nan);
}

// ---------------------------------------------------------------------------
// Self-test

namespace NumericalMethodsTesting {

void PolynomialCoefficientsTest() {
  // The abscissa 0 makes the first row start with zeros, so the test also exercises the deferral
  // of rows.
  const std::vector<double> x{0, 0.5, 1};
  const std::vector<double> y{0, vrm::Asin(0.5), vrm::pi / 2};
  std::vector<double> c;
  PolynomialCoefficients(x, y, c);
  for (std::size_t i = 0; i < 3; ++i) {
    const double r = x[i] * x[i] * c[0] + x[i] * c[1] + c[2] - y[i];
    // The residual is squared, so the bound allows an error of 1e-12 in the fitted value.
    TEST_EXPECT(r * r < 1.0e-24);
  }
}

}  // namespace NumericalMethodsTesting

static TestCollector::Registrar sRegPolynomialCoefficients("PolynomialCoefficientsTest",
                                                           &NumericalMethodsTesting::PolynomialCoefficientsTest);
