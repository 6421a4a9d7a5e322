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

extern template double OneSidedDerivative<double>(const ScalarDerivativeObject<double>&, double, double);
extern template double Derivative<double>(const ScalarDerivativeObject<double>&, double);
