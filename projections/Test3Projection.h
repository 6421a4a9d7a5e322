#pragma once
// The experimental "Test 3 Projection": 100-digit tables of the Eisenlohr scale and the
// bending of its isocols along both axes, a companion scale integrated from them, and a
// projection that maps longitude and latitude unchanged. No descriptor registers it;
// only GetTest3Projection makes its descriptor.
#include <boost/multiprecision/cpp_bin_float.hpp>

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "Projection.h"
#include "ProjectionDescriptor.h"
#include "ThreadStuff.h"

class IProjectionAnalyzer;

namespace test3 {

// ===========================================================================
// 100-digit arithmetic

using ExReal = boost::multiprecision::number<boost::multiprecision::cpp_bin_float<100>,
                                             boost::multiprecision::et_off>;

extern const ExReal quiet_NaN, zeroR100, one, two, piR100, piHalfR100, sqrt2R100, fScale;

// +1, -1, or 0 for zeros of either sign and NaN.
int signum(const ExReal& x);
// x when its signum equals y's, otherwise -x; a NaN x unchanged.
ExReal CopySign(const ExReal& x, const ExReal& y);

struct EComplex {
  ExReal re, im;

  EComplex(ExReal r = ExReal(0), ExReal i = ExReal(0)) : re(std::move(r)), im(std::move(i)) {}

  bool operator==(const EComplex& w) const;
  bool operator!=(const EComplex& w) const { return !(*this == w); }
  EComplex operator+(const EComplex& w) const { return EComplex(re + w.re, im + w.im); }
  EComplex operator-(const EComplex& w) const { return EComplex(re - w.re, im - w.im); }
  EComplex operator*(const EComplex& w) const;
  // By zero: an infinity in each part, negative only for a negative part.
  EComplex operator/(const EComplex& w) const;
};

EComplex operator+(const ExReal& x, const EComplex& z);
EComplex operator*(const ExReal& x, const EComplex& z);
EComplex operator/(const EComplex& z, const ExReal& x);
ExReal abs(const EComplex& z);
EComplex sqrt(const EComplex& z);

struct ExVector {
  ExReal x, y, z;

  ExVector(ExReal ix, ExReal iy, ExReal iz) : x(std::move(ix)), y(std::move(iy)), z(std::move(iz)) {}
  // The unit vector of a point of the sphere, each component clamped to [-1, 1].
  ExVector(const ExReal& latitude, const ExReal& longitude);
  explicit ExVector(const std::pair<ExReal, ExReal>& latLon) : ExVector(latLon.first, latLon.second) {}

  ExReal abs() const;
};

class ExMatrix {
 public:
  // The vectors are the rows.
  ExMatrix(const ExVector& r0, const ExVector& r1, const ExVector& r2);
  ExMatrix(ExReal a00, ExReal a01, ExReal a02, ExReal a10, ExReal a11, ExReal a12, ExReal a20, ExReal a21,
           ExReal a22);

  // Minus the determinant; operator! divides its cofactors by it.
  ExReal Det() const;
  // The inverse; throws Matrix33::Error when Det is exactly 0.
  ExMatrix operator!() const;
  ExVector operator*(const ExVector& v) const;
  const ExReal& operator()(int row, int column) const { return a[row * 3 + column]; }

 private:
  ExReal a[9];
};

// ===========================================================================
// Root finding and derivatives of tables

class ExFunction {
 public:
  virtual ~ExFunction() = default;
  virtual ExReal operator()(const ExReal& x) const = 0;
};

// Brent's method near the guess x2 in [x1, x3]; tol is absolute on x. NaN when neither
// end brackets a root nor passes the end test.
ExReal Root(const ExReal& x1, const ExReal& x2, const ExReal& x3, const ExReal& tol, const ExFunction& f);

// Newton divided differences of the degree-N polynomial through x[0..N]; c may be y.
template <int N, class T>
void MakeNewtonPolynomial(const T* x, const T* y, T* c) {
  if (c != y)
    for (int j = 0; j <= N; ++j) c[j] = y[j];
  for (int k = 1; k <= N; ++k)
    for (int j = N; j >= k; --j) c[j] = (c[j] - c[j - 1]) / (x[j] - x[j - k]);
}

// The first derivative at x[0] of the Newton polynomial.
template <int N, class T>
T EvalNewtonPolynomial1st(const T* x, const T* c) {
  T result = c[1], product = T(1);
  for (int k = 1; k < N; ++k) {
    product = product * (x[0] - x[k]);
    result = result + product * c[k + 1];
  }
  return result;
}

// The derivative at xs[i] of the degree-6 polynomial through the seven table entries
// around i (fewer near the ends of the table); NaN for a table of fewer than seven.
template <class T>
T Derivative(const std::vector<T>& xs, std::size_t i, const std::vector<T>& ys);
extern template double Derivative<double>(const std::vector<double>&, std::size_t, const std::vector<double>&);
extern template ExReal Derivative<ExReal>(const std::vector<ExReal>&, std::size_t, const std::vector<ExReal>&);

void Derivatives(const std::vector<ExReal>& xs, const std::vector<ExReal>& ys, std::vector<ExReal>& out);

// ===========================================================================
// The Eisenlohr scale and the bending of its isocols

// The Eisenlohr projection's linear scale, 1 at the centre.
ExReal EisenlohrA(const ExReal& latitude, const ExReal& longitude);

// The destination at a fixed distance from an origin, by azimuth from north toward east.
class PointAt {
 public:
  PointAt(const ExReal& latitude, const ExReal& longitude, const ExReal& distance);
  // (latitude, longitude).
  std::pair<ExReal, ExReal> operator()(const ExReal& azimuth) const;

 private:
  ExReal sinD, lambda0, sinPhi0CosD, cosPhi0SinD, cosPhi0CosD, sinPhi0SinD;
};

// Into [-pi, pi).
ExReal normalize(ExReal angle);

// The Eisenlohr scale at an azimuth of a PointAt minus a target scale.
class FindSameA : public ExFunction {
 public:
  FindSameA(PointAt at, ExReal target) : fAt(std::move(at)), fTarget(std::move(target)) {}
  ExReal operator()(const ExReal& azimuth) const override;

 private:
  PointAt fAt;
  ExReal fTarget;
};

// 1 - cos r of the small circle through the point and two points of its scale, at
// distance d toward the azimuth and 2d the other way.
ExReal Curvature(const ExReal& latitude, const ExReal& longitude, const ExReal& distance, double azimuth);

// ===========================================================================
// Axis tables

// The process-wide tables of the latitude axis (0 .. pi/2) and the longitude axis (0 .. pi).
extern std::vector<double> latxs, latas, latdas, latks, latdks, lonxs, lonas, londas, lonks, londks, ealatas,
    ealonas;
extern execute_once g_once;

// Fills the positions, scales and bendings of one axis of `entries` entries and prints a
// line for each but the first.
void Ks(const IProjectionAnalyzer& analyzer, std::vector<ExReal>& xs, std::vector<ExReal>& as,
        std::vector<ExReal>& ks, bool longitude, std::size_t entries);

// ===========================================================================
// Companion scale integration

using Table = std::vector<double>;

// C B / A + D, each interpolated at x.
double Fc(double x, const Table& xs, const Table& A, const Table& B, const Table& C, const Table& D);
// y' = (Fc - y^2 D(x)) / (y C(x)); 1 for 0/0.
double Fty(double x, double y, const Table& xs, const Table& A, const Table& B, const Table& C, const Table& D);

double RK1(double h, double x, double y, const Table& xs, const Table& A, const Table& B, const Table& C,
           const Table& D);
double RK2(double h, double x, double y, const Table& xs, const Table& A, const Table& B, const Table& C,
           const Table& D);
double RK3(double h, double x, double y, const Table& xs, const Table& A, const Table& B, const Table& C,
           const Table& D);
double RK4(double h, double x, double y, const Table& xs, const Table& A, const Table& B, const Table& C,
           const Table& D);
double RK5(double h, double x, double y, const Table& xs, const Table& A, const Table& B, const Table& C,
           const Table& D);

// One explicit Runge-Kutta step of N stages with the coefficients a (row i for stage i),
// weights b and nodes c.
template <int N>
double RK(const double (&a)[N][N], const double (&b)[N], const double (&c)[N], double h, double x, double y,
          const Table& xs, const Table& A, const Table& B, const Table& C, const Table& D) {
  double k[N];
  for (int i = 0; i < N; ++i) {
    double s = 0;
    for (int j = 0; j < i; ++j) s += a[i][j] * k[j];
    k[i] = Fty(x + c[i] * h, y + h * s, xs, A, B, C, D);
  }
  double s = 0;
  for (int i = 0; i < N; ++i) s += b[i] * k[i];
  return y + h * s;
}

// The companion scale over the grid into out (1 at the first entry); its last value.
double EAas(const Table& xs, const Table& A, const Table& B, const Table& C, const Table& D, Table& out);

}  // namespace test3

// ===========================================================================
// The projection

class Test3ProjectionEquatorial : public Projection {
  VRM_PROJECTION(Test3ProjectionEquatorial)

  // Builds every table with axes of `entries` entries and prints the report.
  static void SetUpTables(std::size_t entries);
};

// A new descriptor of "Test 3 Projection", owned by the caller.
ProjectionDescriptorPtr GetTest3Projection();
