#pragma once
// Jacobi polynomials and their derivatives, the Bessel function of the first
// kind, their zeros, and Gauss-Jacobi quadrature.
#include <utility>
#include <vector>

#include "Complex.h"

// P_n^(alpha, beta)(z)
Complex JacobiPolynomial(unsigned n, double alpha, double beta, Complex z);
// The k-th derivative of P_n^(alpha, beta) at z; std::invalid_argument when n < k.
Complex KthDerivativeJacobiPolynomial(unsigned n, double alpha, double beta, unsigned k, const Complex& z);
// J_nu(z)
Complex BesselFirstKind(double nu, const Complex& z);

namespace vrm {

// The k-th positive zero of J_nu for -1 <= nu <= 5 and k >= 1, else std::invalid_argument.
double BesselFirstKindZero(double nu, unsigned k);
// The k-th zero cos(theta_k) of P_n^(alpha, beta), as (sin theta_k, cos theta_k).
std::pair<double, double> JacobiPolynomialZero(unsigned n, double alpha, double beta, unsigned k);
// Nodes and weights (x_i, w_i) of the n-point rule for the integral over [-1, 1]
// of f(x) (1 - x)^alpha (1 + x)^beta.
std::vector<std::pair<double, double>> GaussJacobiWeights(unsigned n, double alpha, double beta);

}  // namespace vrm
