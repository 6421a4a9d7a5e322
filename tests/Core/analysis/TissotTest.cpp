/*
 * Splits 2 by 2 Jacobians into two semi-axes, two angles and two flags, rebuilds them and compares
 * the result with the input. Cases with known answers come first, then random matrices, then
 * nearly conformal ones where the axes almost coincide. The spherical and ellipsoidal overloads
 * and the singular value decomposition are run on the same matrices so that they check each other.
 */
#include "Tissot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "Transcendental.h"

namespace {

struct Decomposed {
  double a, b;
  vrm::Radians t1, t2;
  bool f1, f2;
};

// The matrix really factored is j with its first column divided by c, so passing 1 decomposes j as
// it stands.
Decomposed Decompose(const Matrix22& j, double c) {
  Decomposed d;
  TissotFromJacobian(j, c, d.a, d.b, d.t1, d.t2, d.f1, d.f2);
  return d;
}

double Distance(const Matrix22& l, const Matrix22& r) {
  double s = 0;
  for (std::size_t i = 0; i < 4; ++i) s += (l[i] - r[i]) * (l[i] - r[i]);
  return std::sqrt(s);
}

Matrix22 Times(const Matrix22& l, const Matrix22& r) {
  return Matrix22(l.a * r.a + l.b * r.c, l.a * r.b + l.b * r.d, l.c * r.a + l.d * r.c, l.c * r.b + l.d * r.d);
}

}  // namespace

TEST(TissotTest, RotationsReflectionsAndZero) {
  // Equal axes leave their direction undetermined. The expected convention is t1 = 0, with the
  // whole rotation in t2.
  for (double theta : {0.0, 0.4, -1.3, 2.9}) {
    const Decomposed d = Decompose(Matrix22(std::cos(theta), -std::sin(theta), std::sin(theta), std::cos(theta)), 1);
    EXPECT_NEAR(d.a, 1, 1e-15);
    EXPECT_NEAR(d.b, 1, 1e-15);
    EXPECT_EQ(double(d.t1), 0);
    EXPECT_NEAR(d.t2, -theta, 1e-15);
    EXPECT_FALSE(d.f1);
    EXPECT_FALSE(d.f2);
  }
  const Decomposed r = Decompose(Matrix22(1, 0, 0, -1), 1);
  EXPECT_EQ(r.a, 1);
  EXPECT_EQ(r.b, 1);
  EXPECT_EQ(double(r.t1), 0);
  EXPECT_EQ(double(r.t2), 0);
  EXPECT_FALSE(r.f1);
  EXPECT_TRUE(r.f2);
  const Decomposed z = Decompose(Matrix22(0, 0, 0, 0), 1);
  EXPECT_EQ(z.a, 0);
  EXPECT_EQ(z.b, 0);
  EXPECT_EQ(double(z.t1), 0);
  EXPECT_EQ(double(z.t2), -double(vrm::Atan2(0, 0)));
}

TEST(TissotTest, SmallJacobiansDecomposeLikeTheirUnitScaleOriginal) {
  // The conformal test is relative: a scaled-down map keeps its shape.
  const Matrix22 j(2, 1, 0, 1);
  const Decomposed big = Decompose(j, 1);
  // Both matrices have the same shape. For j the squared entries sum to 6 and the determinant is
  // 2, so the axes are about 2.288 and 0.874; here they must be 1e-4 times that, with unchanged
  // angles.
  const Decomposed small = Decompose(Matrix22(2e-4, 1e-4, 0, 1e-4), 1);
  EXPECT_NEAR(small.a, big.a * 1e-4, 1e-19);
  EXPECT_NEAR(small.b, big.b * 1e-4, 1e-19);
  EXPECT_NEAR(small.t1, big.t1, 1e-12);
  EXPECT_NEAR(small.t2, big.t2, 1e-12);
  Matrix22 back;
  JacobianFromTissot(small.a, small.b, small.t1, small.t2, small.f1, small.f2, 1, back);
  EXPECT_LT(Distance(back, Matrix22(2e-4, 1e-4, 0, 1e-4)), 1e-16);
}

TEST(TissotTest, RandomJacobiansRoundTripAndFactor) {
  std::mt19937_64 random(31);
  // Latitudes up to 1.4 radians keep the cosine above 0.16, so dividing by it does not swamp the
  // 1e-9 tolerance.
  std::uniform_real_distribution<double> entry(-2, 2), latitude(-1.4, 1.4);
  const double e2 = 0.0066943799901413165;
  for (int n = 0; n < 200; ++n) {
    const Matrix22 j(entry(random), entry(random), entry(random), entry(random));
    const double phi = latitude(random), c = std::cos(phi), q = std::sin(phi) * std::sin(phi);

    const Decomposed d = Decompose(j, c);
    Matrix22 back;
    JacobianFromTissot(d.a, d.b, d.t1, d.t2, d.f1, d.f2, c, back);
    EXPECT_LT(Distance(back, j), 1e-9) << n;
    EXPECT_GE(d.a, d.b);

    Decomposed e;
    // With q and e2 both 0 the ellipsoidal overload must agree with the spherical one exactly,
    // hence the comparisons without tolerance.
    TissotFromJacobian(j, c, 0, 0, e.a, e.b, e.t1, e.t2, e.f1, e.f2);
    EXPECT_EQ(e.a, d.a);
    EXPECT_EQ(e.b, d.b);
    EXPECT_EQ(double(e.t1), double(d.t1));
    EXPECT_EQ(double(e.t2), double(d.t2));
    EXPECT_EQ(e.f1, d.f1);
    EXPECT_EQ(e.f2, d.f2);

    TissotFromJacobian(j, c, q, e2, e.a, e.b, e.t1, e.t2, e.f1, e.f2);
    JacobianFromTissot(e.a, e.b, e.t1, e.t2, e.f1, e.f2, c, q, e2, back);
    EXPECT_LT(Distance(back, j), 1e-9) << n;

    // U S V = A, S the singular values of A = J G^-1 found from A^T A.
    const double n1 = 1 / std::sqrt(1 - q * e2), gl = c * n1, gp = (1 - e2) * n1 * n1 * n1;
    const Matrix22 A(j.a / gl, j.b / gp, j.c / gl, j.d / gp);
    Matrix22 u, s, v;
    SingularValueDecompositionFromJacobian(j, c, q, e2, u, s, v);
    EXPECT_LT(Distance(Times(Times(u, s), v), A), 1e-9) << n;
    const double tr = A.a * A.a + A.b * A.b + A.c * A.c + A.d * A.d, det = A.Determinant();
    // The squared singular values have sum tr and product det * det, so they are the roots (tr ±
    // root) / 2.
    const double root = std::sqrt(tr * tr - 4 * det * det);
    EXPECT_NEAR(s.a, std::sqrt((tr + root) / 2), 1e-9);
    EXPECT_NEAR(s.d, std::fabs(det) / std::sqrt((tr + root) / 2), 1e-9);  // the product is |det A|
    EXPECT_EQ(s.b, 0);
    EXPECT_EQ(s.c, 0);

    SingularValueDecompositionFromJacobian(j, c, u, s, v);
    EXPECT_LT(Distance(Times(Times(u, s), v), Matrix22(j.a / c, j.b, j.c / c, j.d)), 1e-9) << n;
  }
}

// A = R(0.3) diag(1 + eps, 1): the angles of a nearly conformal map stay exact enough that it
// rebuilds, however small eps is.
TEST(TissotTest, NearlyConformalJacobiansRebuild) {
  const double c = std::cos(0.6), q = std::sin(0.6) * std::sin(0.6), e2 = 0.0066943799901413165;
  // For eps = 1e-9, tr * tr - 4 * det * det is about 4e-18, while tr * tr is near 4 and doubles
  // there are some 1e-15 apart. The formula of the previous test would return noise, so the known
  // axes serve as the reference instead.
  for (double eps : {1e-3, 1e-5, 4e-7, 1e-7, 1e-9, 1e-10, 1e-12}) {
    SCOPED_TRACE(eps);
    const Matrix22 A = Times(Matrix22(std::cos(0.3), -std::sin(0.3), std::sin(0.3), std::cos(0.3)),
                             Matrix22(1 + eps, 0, 0, 1));
    // Scaling the first column by c cancels the division inside the decomposition, leaving A with
    // axes 1 + eps and 1.
    const Matrix22 j(A.a * c, A.b, A.c * c, A.d);
    const Decomposed d = Decompose(j, c);
    // The tolerance is below the smallest eps, so treating the two axes as equal would fail even
    // at 1e-12.
    EXPECT_NEAR(d.a, 1 + eps, 1e-15);
    EXPECT_NEAR(d.b, 1, 1e-15);
    Matrix22 back;
    JacobianFromTissot(d.a, d.b, d.t1, d.t2, d.f1, d.f2, c, back);
    EXPECT_LT(Distance(back, j), 1e-9);

    const double n = 1 / std::sqrt(1 - q * e2), gl = c * n, gp = (1 - e2) * n * n * n;
    const Matrix22 je(A.a * gl, A.b * gp, A.c * gl, A.d * gp);
    Decomposed e;
    TissotFromJacobian(je, c, q, e2, e.a, e.b, e.t1, e.t2, e.f1, e.f2);
    JacobianFromTissot(e.a, e.b, e.t1, e.t2, e.f1, e.f2, c, q, e2, back);
    EXPECT_LT(Distance(back, je), 1e-9);
    Matrix22 u, s, v;
    SingularValueDecompositionFromJacobian(je, c, q, e2, u, s, v);
    EXPECT_LT(Distance(Times(Times(u, s), v), A), 1e-9);
  }
}
