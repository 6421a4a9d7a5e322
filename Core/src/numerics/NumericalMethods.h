#pragma once
// One-dimensional solvers (roots, brackets, minima), polynomial interpolation,
// cubic splines and Romberg integration.
#include <cstdint>
#include <exception>
#include <utility>
#include <vector>

#include "Complex.h"
#include "Coordinates.h"

// A real function of one real variable; callers derive small classes that hold
// their parameters.
class ScalarFunction {
 public:
  virtual double operator()(double x) const = 0;
  virtual ~ScalarFunction() = default;
};

// A complex function of one real variable (complex integrands).
class ComplexFunction {
 public:
  virtual Complex operator()(double t) const = 0;
  virtual ~ComplexFunction() = default;
};

class NumericalError : public std::exception {
 public:
  enum : int32_t { kUnknownFormat = 0, kSizeMismatch = 1, kEmptyArray = 2, kIllFormed = 3 };
  explicit NumericalError(int32_t code) : fCode(code) {}
  int32_t Code() const { return fCode; }
  const char* what() const noexcept override;

 private:
  int32_t fCode;
};

// ---- roots and minima ----

// An x in [lo, hi] with f(x) = 0. fLo and fHi are f(lo) and f(hi) when known, NaN
// otherwise. Falls back to the minimum of |f| when no sign change can be bracketed.
double Root(double lo, double guess, double hi, double tolerance, const ScalarFunction& f,
            double fLo, double fHi);
// On entry a and c are the search limits and b the start; on success [a, c] brackets
// a sign change and one end equals the start.
bool BracketRoot(double& a, double& b, double& c, double step, const ScalarFunction& f);
// On entry a and c are the limits and b the start; on success a <= b <= c with
// f(b) <= f(a) and f(b) <= f(c).
bool BracketMinimum(double& a, double& b, double& c, double step, const ScalarFunction& f);
// Brent's minimiser on the bracket (a, c) holding b: the abscissa and the value there.
std::pair<double, double> Minimum(double a, double b, double c, double tolerance, const ScalarFunction& f);
double SecantRoot(double x1, double x2, double tolerance, const ScalarFunction& f);

// ---- interpolation ----

// Neville's scheme through at most the first 10 points. False for an empty table or
// coincident abscissas (the value is still written).
bool InterExtrapolate(const double* xa, const double* ya, unsigned long n, double x, double* y, double* dy);
bool InterExtrapolate(const Complex* xa, const Complex* ya, unsigned long n, Complex x, Complex* y, Complex* dy);
// Degree-m interpolation in a table sorted by increasing xa; lo and hi receive the
// table interval holding x.
bool PolynomialInterpolation(const double* xa, const double* ya, unsigned long n, unsigned long m, double x,
                             double* y, double* dy, unsigned long* lo, unsigned long* hi);
// Interpolation in an m-by-n table stored by rows (ya[j * n + k] at x1a[j], x2a[k]);
// fewer than 20 rows and columns.
bool TwoDPolynomialInterpolation(const double* x1a, const double* x2a, const double* ya, unsigned int m,
                                 unsigned int n, double x1, double x2, double* y, double* dy);
// Coefficients of the polynomial through the points, highest power first.
// Throws NumericalError.
void PolynomialCoefficients(const std::vector<double>& x, std::vector<double> y, std::vector<double>& coefficients);

// A cubic spline through points with strictly increasing x; a NaN end slope makes
// that end natural. Throws NumericalError for fewer than two points or x that does
// not increase.
class Spline {
 public:
  Spline(const std::vector<Vector2>& points, double slopeStart, double slopeEnd);
  double operator()(double x) const;
  double Derivative(double x) const;
  void Seek(double x, int& lo, int& hi) const;
  // The second derivatives at the nodes.
  const std::vector<double>& SecondDerivatives() const { return fSecond; }

 private:
  std::vector<Vector2> fPoints;
  std::vector<double> fSecond;
  std::vector<double> fWork;
};

// ---- integration ----

// Romberg integration with the trapezoid rule (Integrate) or the midpoint rule, which
// never evaluates the ends (ImIntegrate); tolerance is relative.
double Integrate(double a, double b, double tolerance, const ScalarFunction& f);
double ImIntegrate(double a, double b, double tolerance, const ScalarFunction& f);
Complex Integrate(double a, double b, double tolerance, const ComplexFunction& f);
Complex ImIntegrate(double a, double b, double tolerance, const ComplexFunction& f);
// Reserved; NaN in both parts.
Complex Gauss_Jacobi(double a, double b, double tolerance, const ComplexFunction& f, double alpha, double beta);
