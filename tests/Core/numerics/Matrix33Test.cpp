/*
 * Checks determinants, inversion, products and elementwise operators of 3x3 matrices. Inversion
 * takes two steps: a record gathers the determinant, its reciprocal and the matrix, and operator !
 * on that record yields the inverse. Vectors are rows and multiply from the left, and elements are
 * listed row by row.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Matrix33.h"
#include "Transcendental.h"

namespace {

// Fills the record by hand from the free Determinant, whereas the static Matrix33::Determinant
// returns it ready made. A zero determinant gives an infinite reciprocal here without throwing.
Matrix33andDet Record(const Matrix33& m) { return Matrix33andDet{Determinant(m), 1 / Determinant(m), m}; }

void ExpectNear(const Matrix33& a, const Matrix33& b, double tolerance) {
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(a[i], b[i], tolerance) << "element " << i;
}

TEST(Matrix33, DeterminantHasTheOppositeSign) {
  EXPECT_EQ(Determinant(Matrix33()), -1);
  // The ordinary determinant is 1 * 2 * 3 = 6, and this function returns its negative.
  EXPECT_EQ(Determinant(Matrix33(1, 0, 0, 0, 2, 0, 0, 0, 3)), -6);
  const Matrix33andDet r = Matrix33::Determinant(Matrix33(1, 0, 0, 0, 2, 0, 0, 0, 3));
  EXPECT_EQ(r.determinant, -6);
  EXPECT_EQ(r.reciprocal, 1 / -6.0);
  EXPECT_EQ(!Record(Matrix33()), Matrix33());
}

TEST(Matrix33, InverseOfRotationsAndGeneralMatrices) {
  double s, c;
  vrm::SinCos(vrm::Radians(30 * vrm::toRadians), &s, &c);
  const Matrix33 rz(c, s, 0, -s, c, 0, 0, 0, 1);
  const Matrix33 inverse = !Record(rz);
  // The inverse of a rotation is its transpose, so only the two sine terms change sign.
  ExpectNear(inverse, Matrix33(c, -s, 0, s, c, 0, 0, 0, 1), 1e-16);

  const Matrix33 m(2, -1, 0.5, 0.3, 4, -2, 1, 1, 3);
  const Matrix33 mi = !Matrix33::Determinant(m);
  ExpectNear(m * mi, Matrix33(), 1e-15);
  ExpectNear(mi * m, Matrix33(), 1e-15);
  const Vector3 v(0.3, -1.2, 2.5);
  const Vector3 back = (v * m) * mi;
  EXPECT_NEAR(back.x, v.x, 1e-15);
  EXPECT_NEAR(back.y, v.y, 1e-15);
  EXPECT_NEAR(back.z, v.z, 1e-15);
  // The reciprocal is taken from the record.
  const Matrix33 twice = !Matrix33andDet{Determinant(m), 2 / Determinant(m), m};
  ExpectNear(twice, mi * 2.0, 1e-15);
}

TEST(Matrix33, SingularMatrixThrows) {
  // The first two rows are equal, and with small integers the determinant comes out as exactly
  // zero.
  const Matrix33 m(1, 2, 3, 1, 2, 3, 0, 1, 5);
  try {
    Matrix33 r = !Record(m);
    FAIL() << r.m0;
  } catch (const Matrix33::Error& e) {
    EXPECT_STREQ(e.what(), "Matrix33: The matrix is singular and cannot be inverted");
  }
  EXPECT_STREQ(Matrix33::Error(3).what(), "Matrix33: unknown error");
  // Nearly singular matrices are inverted without complaint.
  EXPECT_NO_THROW(!Record(Matrix33(1, 2, 3, 1, 2, 3 + 1e-12, 0, 1, 5)));
}

TEST(Matrix33, ProductsAndElementwiseOperators) {
  const Matrix33 m(1, 2, 3, 4, 5, 6, 7, 8, 10);
  const Vector3 row = Vector3(1, 0, 0) * m;
  EXPECT_EQ(row, Vector3(1, 2, 3));
  EXPECT_EQ(Vector3(1, 1, 1) * m, Vector3(12, 15, 19));
  const Matrix33 n(0, 1, 0, 0, 0, 1, 1, 0, 0);  // a permutation
  // On the right the permutation moves columns, so row (1, 2, 3) becomes (3, 1, 2); on the left it
  // moves whole rows.
  EXPECT_EQ(m * n, Matrix33(3, 1, 2, 6, 4, 5, 10, 7, 8));
  EXPECT_EQ(n * m, Matrix33(4, 5, 6, 7, 8, 10, 1, 2, 3));
  // (v m) n = v (m n)
  const Vector3 v(0.5, -2, 3);
  // Exact comparison works because these small integers and halves are multiplied and added
  // without rounding.
  EXPECT_EQ((v * m) * n, v * (m * n));

  EXPECT_EQ(m + m, m * 2.0);
  EXPECT_EQ(2.0 * m, m * 2.0);
  EXPECT_EQ(m - m, Matrix33(0, 0, 0, 0, 0, 0, 0, 0, 0));
  EXPECT_EQ(-m, m * -1.0);
  EXPECT_EQ(m / 4.0, m * 0.25);
  Matrix33 k = m;
  k += m;
  k -= n;
  k *= 0.5;
  EXPECT_EQ(k, (m + m - n) * 0.5);
}

}  // namespace
