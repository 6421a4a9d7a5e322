#pragma once
// Derivatives of functions of one real variable: Richardson-extrapolated central
// differences, with a one-sided polynomial fallback where one side has no value.
#include <cstdint>

template <typename T>
class ScalarDerivativeObject {
 public:
  virtual ~ScalarDerivativeObject() = default;
  virtual T operator()(T x) const = 0;

  T accuracy = 0;  // the relative agreement at which refinement stops
  T step = 0;      // the initial step
};

// Fills c with the divided differences (Newton coefficients) of the samples f at x.
template <uint8_t N, typename T>
void MakeNewtonPolynomial(const T x[N + 1], const T f[N + 1], T c[N + 1]) {
  for (unsigned i = 0; i <= N; ++i) c[i] = f[i];
  for (unsigned j = 1; j <= N; ++j)
    for (unsigned i = N; i >= j; --i) c[i] = (c[i] - c[i - 1]) / (x[i] - x[i - j]);
}

// The derivative at x of the degree-8 polynomial through f at x, x + s, ..., x + 8s.
template <typename T>
T OneSidedDerivative(const ScalarDerivativeObject<T>& f, T x, T s);

template <typename T>
T Derivative(const ScalarDerivativeObject<T>& f, T x);

// At x[0], the first (first set) or second derivative of the degree-n polynomial
// through (x[k], y[k]), k = 0 ... n: 0 for n = 0 (and a second derivative for n = 1),
// NaN for n > 6. No checks: coincident abscissae give infinities or NaN.
template <typename T>
T NewtonPolynomialDerivative(unsigned n, const T* x, const T* y, bool first);
// The seven-point forms.
double NewtonPolynomial1st(const double x[7], const double y[7]);
double NewtonPolynomial2nd(const double x[7], const double y[7]);
// The second derivative at x[0] of c0 + c1 (t - x0) + c2 (t - x0)(t - x1) + ... + c6 (t - x0)...(t - x5).
double EvalNewtonPolynomial2nd(const double x[7], const double c[7]);

extern template double OneSidedDerivative<double>(const ScalarDerivativeObject<double>&, double, double);
extern template double Derivative<double>(const ScalarDerivativeObject<double>&, double);
extern template double NewtonPolynomialDerivative<double>(unsigned, const double*, const double*, bool);
