/*
 * Implements the arithmetic of a row-major 3x3 matrix, with inversion split in two:
 * Matrix33::Determinant records the determinant, its reciprocal and a reference to the matrix, and
 * operator! turns that record into the inverse. Both halves share a reversed sign, so they must
 * change together. The binary operators return new matrices, while the compound ones change their
 * left operand and return it.
 */
#include "Matrix33.h"

const char* Matrix33::Error::what() const noexcept {
  return fCode == kSingular ? "Matrix33: The matrix is singular and cannot be inverted" : "Matrix33: unknown error";
}

bool Matrix33::operator==(const Matrix33& m) const {
  for (int i = 0; i < 9; ++i)
    if ((*this)[i] != m[i]) return false;
  return true;
}

double Determinant(const Matrix33& m) {
  return m.m0 * m.m5 * m.m7 + m.m1 * m.m3 * m.m8 + m.m2 * m.m4 * m.m6 - m.m0 * m.m4 * m.m8 - m.m1 * m.m5 * m.m6 -
         m.m2 * m.m3 * m.m7;
}

// The record keeps a reference to m, so the matrix must outlive it. A zero determinant is stored
// with an infinite reciprocal; the check waits until operator!.
Matrix33andDet Matrix33::Determinant(const Matrix33& m) {
  const double det = ::Determinant(m);
  return Matrix33andDet{det, 1 / det, m};
}

// Each entry is a cofactor with its sign flipped, which cancels the flipped sign of the
// determinant. For the identity, the first entry is (0 - 1) * (1 / -1) = 1.
Matrix33 operator!(const Matrix33andDet& md) {
  if (md.determinant == 0) throw Matrix33::Error(Matrix33::Error::kSingular);
  const Matrix33& m = md.matrix;
  const double r = md.reciprocal;
  return Matrix33((m.m5 * m.m7 - m.m4 * m.m8) * r, (m.m1 * m.m8 - m.m2 * m.m7) * r, (m.m2 * m.m4 - m.m1 * m.m5) * r,
                  (m.m3 * m.m8 - m.m5 * m.m6) * r, (m.m2 * m.m6 - m.m0 * m.m8) * r, (m.m0 * m.m5 - m.m2 * m.m3) * r,
                  (m.m4 * m.m6 - m.m3 * m.m7) * r, (m.m0 * m.m7 - m.m1 * m.m6) * r, (m.m1 * m.m3 - m.m0 * m.m4) * r);
}

Matrix33 operator*(const Matrix33& a, const Matrix33& b) {
  Matrix33 c;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) c[3 * i + j] = a[3 * i] * b[j] + a[3 * i + 1] * b[3 + j] + a[3 * i + 2] * b[6 + j];
  return c;
}

// The left factor of a product acts first: v * (a * b) equals (v * a) * b up to rounding.
Vector3 operator*(const Vector3& v, const Matrix33& m) {
  return Vector3(v.x * m.m0 + v.y * m.m3 + v.z * m.m6, v.x * m.m1 + v.y * m.m4 + v.z * m.m7,
                 v.x * m.m2 + v.y * m.m5 + v.z * m.m8);
}

Matrix33 operator-(const Matrix33& m) {
  Matrix33 r;
  for (int i = 0; i < 9; ++i) r[i] = -m[i];
  return r;
}

Matrix33 operator+(const Matrix33& a, Matrix33 b) {
  for (int i = 0; i < 9; ++i) b[i] = a[i] + b[i];
  return b;
}

// b is taken by value and doubles as the storage of the result.
Matrix33 operator-(const Matrix33& a, Matrix33 b) {
  for (int i = 0; i < 9; ++i) b[i] = a[i] - b[i];
  return b;
}

Matrix33 operator*(const Matrix33& m, double k) {
  Matrix33 r;
  for (int i = 0; i < 9; ++i) r[i] = m[i] * k;
  return r;
}

Matrix33 operator*(double k, const Matrix33& m) {
  Matrix33 r;
  for (int i = 0; i < 9; ++i) r[i] = k * m[i];
  return r;
}

Matrix33 operator/(const Matrix33& m, double k) { return m * (1 / k); }

Matrix33& operator+=(Matrix33& a, const Matrix33& b) {
  for (int i = 0; i < 9; ++i) a[i] += b[i];
  return a;
}

Matrix33& operator-=(Matrix33& a, const Matrix33& b) {
  for (int i = 0; i < 9; ++i) a[i] -= b[i];
  return a;
}

Matrix33& operator*=(Matrix33& a, double k) {
  for (int i = 0; i < 9; ++i) a[i] *= k;
  return a;
}
