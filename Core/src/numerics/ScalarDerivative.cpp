/*
 * Estimates derivatives of a function by refining central differences, or by differentiating an
 * interpolating polynomial in Newton form. Derivative halves its step until successive estimates
 * agree, and turns to OneSidedDerivative when f is NaN on one side of x. The functions on
 * tabulated points first form divided differences and then evaluate at x[0], so the first sample
 * must be the point where the derivative is wanted.
 */
#include "ScalarDerivative.h"

#include <cmath>

template <typename T>
T OneSidedDerivative(const ScalarDerivativeObject<T>& f, T x, T s) {
  T xs[9], fs[9], c[9];
  xs[0] = x;
  T d = 0;
  for (int i = 1; i < 9; ++i) {
    d += s;
    xs[i] = d + x;
  }
  for (int i = 0; i < 9; ++i) fs[i] = f(xs[i]);
  MakeNewtonPolynomial<8, T>(xs, fs, c);
  T result = c[1], product = 1;
  // At x[0] every term with the factor (t - x[0]) keeps only the product of its other factors, so
  // c[3] is weighted by (x0 - x1)(x0 - x2).
  for (int i = 2; i < 9; ++i) {
    product *= xs[0] - xs[i - 1];
    result += c[i] * product;
  }
  return result;
}

template <typename T>
T Derivative(const ScalarDerivativeObject<T>& f, T x) {
  const T eps = f.accuracy;
  T h = f.step;
  const T fp = f(x + h);
  const T fm = f(x - h);
  // The sign of s leads away from the NaN side: here the samples run from x down to x - 0.0008.
  if (std::isnan(fp)) return OneSidedDerivative(f, x, T(-0.0001));
  if (std::isnan(fm)) return OneSidedDerivative(f, x, T(0.0001));
  const T d0 = (fp - fm) * T(0.5) / h;
  if (!(1 > eps && 1 > 0.01 * eps)) return 0;

  T table[6][6];
  table[0][0] = d0;
  h *= T(0.5);
  table[1][0] = (f(x + h) - f(x - h)) * T(0.5) / h;
  // Halving h quarters the leading error, which this combination cancels. For x cubed at 0 with h
  // = 1, d0 is 1 and the halved step gives 0.25, so the result is 0.25 - 0.75 / 3 = 0, the exact
  // derivative.
  table[1][1] = table[1][0] + (table[1][0] - d0) / 3;
  T delta = std::fabs(table[1][1] - d0);
  T err = 2 * delta / (d0 * d0 + table[1][1] * table[1][1] + eps);
  T best = err < INFINITY ? table[1][1] : T(0);
  if (err <= eps || std::isnan(err)) return best;
  T bestErr = err, previous = table[1][1];
  for (int r = 2; r < 6 && delta > 0.01 * eps; ++r) {
    h *= T(0.5);
    table[r][0] = (f(x + h) - f(x - h)) * T(0.5) / h;
    T divisor = 1;
    for (int j = 1; j <= r; ++j) {
      divisor *= 4;
      table[r][j] = table[r][j - 1] + (table[r][j - 1] - table[r - 1][j - 1]) / (divisor - 1);
    }
    const T estimate = table[r][r];
    delta = std::fabs(estimate - previous);
    err = 2 * delta / (estimate * estimate + previous * previous + eps);
    // This test must precede the update of bestErr, which would make it false. A later, worse row
    // leaves best alone.
    if (err < bestErr) best = estimate;
    if (err < bestErr) bestErr = err;
    previous = estimate;
    if (err <= eps || std::isnan(err)) break;
  }
  return best;
}

template double OneSidedDerivative<double>(const ScalarDerivativeObject<double>&, double, double);
template double Derivative<double>(const ScalarDerivativeObject<double>&, double);

namespace {

// The divided differences of the n + 1 points, n at most 6.
template <typename T>
void DividedDifferences(unsigned n, const T* x, const T* y, T* c) {
  for (unsigned i = 0; i <= n; ++i) c[i] = y[i];
  // Going down in i keeps c[i - 1] at the previous order until it is used. For x = 0, 1, 2 and y =
  // 0, 1, 4, c ends as 0, 1, 1.
  for (unsigned j = 1; j <= n; ++j)
    for (unsigned i = n; i >= j; --i) c[i] = (c[i] - c[i - 1]) / (x[i] - x[i - j]);
}

// Derivatives at x[0] of the Newton form: the k-th basis product is (t - x0) u(t) with
// u = (t - x1) ... (t - x(k-1)), whose first derivative there is u(x0) and second 2 u'(x0).
template <typename T>
T NewtonDerivativeAtStart(unsigned n, const T* x, const T* c, bool first) {
  T result = 0, u = 1, du = 0;
  for (unsigned k = 1; k <= n; ++k) {
    if (k >= 2) {
      const T d = x[0] - x[k - 1];
      // Product rule: du needs the old u, so it is updated before u.
      du = du * d + u;
      u *= d;
    }
    result += c[k] * (first ? u : 2 * du);
  }
  return result;
}

}  // namespace

template <typename T>
T NewtonPolynomialDerivative(unsigned n, const T* x, const T* y, bool first) {
  // Both limits are tested before c is filled, since c holds 7 coefficients.
  if (n == 0 || (n == 1 && !first)) return 0;
  if (n > 6) return T(NAN);
  T c[7];
  DividedDifferences(n, x, y, c);
  return NewtonDerivativeAtStart(n, x, c, first);
}

double NewtonPolynomial1st(const double x[7], const double y[7]) {
  double c[7];
  DividedDifferences(6, x, y, c);
  return NewtonDerivativeAtStart(6, x, c, true);
}

double NewtonPolynomial2nd(const double x[7], const double y[7]) {
  double c[7];
  DividedDifferences(6, x, y, c);
  return EvalNewtonPolynomial2nd(x, c);
}

double EvalNewtonPolynomial2nd(const double x[7], const double c[7]) { return NewtonDerivativeAtStart(6, x, c, false); }

template double NewtonPolynomialDerivative<double>(unsigned, const double*, const double*, bool);
