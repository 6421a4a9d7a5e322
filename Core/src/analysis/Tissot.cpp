/*
 * Turns a projection's Jacobian into the semi-axes, axis angles and reflection flags of its
 * distortion ellipse, and back. Both directions start from a metric G, spherical or ellipsoidal:
 * the forward one divides it out of J and lets Axes analyse the quotient, the backward one
 * multiplies the factors together and applies G again. The singular value decomposition goes
 * through the same Axes, so its factors match those angles and flags.
 */
#include "Tissot.h"

#include <algorithm>
#include <cmath>

#include "TestStuff.h"
#include "Transcendental.h"

namespace {

Matrix22 Product(const Matrix22& l, const Matrix22& r) {
  return Matrix22(l.a * r.a + l.b * r.c, l.a * r.b + l.b * r.d, l.c * r.a + l.d * r.c, l.c * r.b + l.d * r.d);
}

Matrix22 Rotation(vrm::Radians t) {
  double s, c;
  vrm::SinCos(t, &s, &c);
  return Matrix22(c, -s, s, c);
}

// Arc lengths on the unit sphere. Callers divide by c, so it must not be zero.
Matrix22 SphericalMetric(double c) { return Matrix22(c, 0, 0, 1); }

// Radii of curvature in units of the semi-major axis; with e2 = 0, n is 1 and the spherical metric
// results.
Matrix22 EllipsoidalMetric(double c, double q, double e2) {
  const double n = 1 / std::sqrt(1 - q * e2);
  return Matrix22(c * n, 0, 0, (1 - e2) * n * n * n);
}

struct Axes {
  // A A^T = [[r, C], [C, w]] and delta = r - w; its eigenvalues are the squared semi-axes.
  double r, w, C, delta;
  vrm::Radians map, globe;
  double a, b;

  explicit Axes(const Matrix22& A) {
    r = A.a * A.a + A.b * A.b;
    w = A.c * A.c + A.d * A.d;
    // A = [[p, -q], [q, p]] + [[u, v], [v, -u]]: the conformal and the anticonformal part. The
    // differences of the row and column norms are formed from these, so that they keep their
    // precision when one part is small and a near-conformal map rebuilds.
    const double p = (A.a + A.d) / 2, q = (A.c - A.b) / 2, u = (A.a - A.d) / 2, v = (A.b + A.c) / 2;
    // The shear [[1, 1], [0, 1]] has p = 1, q = -0.5, u = 0, v = 0.5, so delta = 1 and C = 1: map
    // is about 31.7 degrees, globe 58.3, and the semi-axes are 1.618 and 0.618.
    delta = 4 * (p * u - q * v);
    C = 2 * (p * v + q * u);
    if (delta == 0 && C == 0) {
      // A A^T a multiple of the identity
      map = 0;
      // With map fixed at 0, globe carries the whole turn: a rotation by 30 degrees gives -30,
      // which Rebuild's transpose turns back into 30.
      globe = -vrm::Atan2(A.c, A.a);
    } else {
      globe = 0.5 * vrm::Atan2(4 * (p * v - q * u), 4 * (p * u + q * v));
      map = 0.5 * vrm::Atan2(2 * C, delta);
    }
    const double Q = std::sqrt(4 * C * C + delta * delta);
    a = std::sqrt((r + w + Q) / 2);
    // Rounding can take the difference just below zero for a nearly singular A, and the root would
    // be NaN.
    b = std::sqrt(std::max(0.0, (r + w - Q) / 2));
  }

  // Whether the first and second axes come out reversed.
  void Flags(const Matrix22& A, bool& flag1, bool& flag2) const {
    // A sends the globe axis (co, so) to s1 a (cm, sm) and (-so, co) to s2 b (-sm, cm). The signs
    // of the first image's x and the second's y, compared with that of cm, give s1 and s2.
    double sm, cm, so, co;
    vrm::SinCos(map, &sm, &cm);
    vrm::SinCos(globe, &so, &co);
    const bool major = a * cm < 0;
    flag1 = major != (A.a * co + A.b * so < 0);
    flag2 = (A.d * co - A.c * so < 0) != major;
  }
};

void CommonTissotFromJacobian(const Matrix22& j, const Matrix22& g, double& a, double& b, vrm::Radians& theta1,
                              vrm::Radians& theta2, bool& flag1, bool& flag2) {
  const double det = g.Determinant();
  const Matrix22 inverse(g.d / det, -g.b / det, -g.c / det, g.a / det);
  const Matrix22 A = Product(j, inverse);
  const Axes axes(A);
  a = axes.a;
  b = axes.b;
  theta1 = axes.map;
  theta2 = axes.globe;
  axes.Flags(A, flag1, flag2);
}

void Rebuild(double a, double b, vrm::Radians theta1, vrm::Radians theta2, bool flag1, bool flag2,
             const Matrix22& g, Matrix22& j) {
  const Matrix22 d(flag1 ? -a : a, 0, 0, flag2 ? -b : b);
  const Matrix22 r2 = Rotation(theta2);
  const Matrix22 r2t(r2.a, r2.c, r2.b, r2.d);
  // The order matters: G stands rightmost because A was formed as J G^-1.
  j = Product(Product(Product(Rotation(theta1), d), r2t), g);
}

void SingularValueDecomposition(const Matrix22& A, Matrix22& u, Matrix22& s, Matrix22& v) {
  const Axes axes(A);
  double sm, cm, so, co;
  vrm::SinCos(axes.map, &sm, &cm);
  vrm::SinCos(axes.globe, &so, &co);
  u = Matrix22(cm, -sm, sm, cm);
  s = Matrix22(axes.a, 0, 0, axes.b);
  bool flag1, flag2;
  axes.Flags(A, flag1, flag2);
  const double s1 = flag1 ? -1 : 1, s2 = flag2 ? -1 : 1;
  // This is the globe rotation already transposed, with the signs moved into its rows so that S
  // stays nonnegative.
  v = Matrix22(s1 * co, s1 * so, -s2 * so, s2 * co);
}

// Dividing columns equals J G^-1 only while g is diagonal, as both metrics are.
Matrix22 Scaled(const Matrix22& j, const Matrix22& g) {
  return Matrix22(j.a / g.a, j.b / g.d, j.c / g.a, j.d / g.d);
}

}  // namespace

void TissotFromJacobian(const Matrix22& j, double c, double& a, double& b, vrm::Radians& theta1,
                        vrm::Radians& theta2, bool& flag1, bool& flag2) {
  CommonTissotFromJacobian(j, SphericalMetric(c), a, b, theta1, theta2, flag1, flag2);
}

void TissotFromJacobian(const Matrix22& j, double c, double q, double e2, double& a, double& b,
                        vrm::Radians& theta1, vrm::Radians& theta2, bool& flag1, bool& flag2) {
  CommonTissotFromJacobian(j, EllipsoidalMetric(c, q, e2), a, b, theta1, theta2, flag1, flag2);
}

void JacobianFromTissot(double a, double b, vrm::Radians theta1, vrm::Radians theta2, bool flag1, bool flag2,
                        double c, Matrix22& j) {
  Rebuild(a, b, theta1, theta2, flag1, flag2, SphericalMetric(c), j);
}

void JacobianFromTissot(double a, double b, vrm::Radians theta1, vrm::Radians theta2, bool flag1, bool flag2,
                        double c, double q, double e2, Matrix22& j) {
  Rebuild(a, b, theta1, theta2, flag1, flag2, EllipsoidalMetric(c, q, e2), j);
}

void SingularValueDecompositionFromJacobian(const Matrix22& j, double c, Matrix22& u, Matrix22& s, Matrix22& v) {
  SingularValueDecomposition(Scaled(j, SphericalMetric(c)), u, s, v);
}

void SingularValueDecompositionFromJacobian(const Matrix22& j, double c, double q, double e2, Matrix22& u,
                                            Matrix22& s, Matrix22& v) {
  SingularValueDecomposition(Scaled(j, EllipsoidalMetric(c, q, e2)), u, s, v);
}

// ---------------------------------------------------------------- self-test

namespace {

void TestTissotAndJacobian() {
  const double c = vrm::Cos(0.7);
  const Matrix22 j(c, -0.3 * vrm::Sin(0.7), 0, 1);
  double a, b;
  // Starting from NaN, an angle left unset would spoil the norm and fail the comparison below.
  vrm::Radians alpha = vrm::Nan, beta = vrm::Nan;
  bool f1, f2;
  TissotFromJacobian(j, c, a, b, alpha, beta, f1, f2);
  Matrix22 back;
  JacobianFromTissot(a, b, alpha, beta, f1, f2, c, back);
  double norm = 0;
  for (std::size_t i = 0; i < 4; ++i) norm += (back[i] - j[i]) * (back[i] - j[i]);
  TEST_EXPECT(std::sqrt(norm) < 1.0e-9);
}

const TestCollector::Registrar registerTissot("TestTissotAndJacobian", &TestTissotAndJacobian);

}  // namespace
