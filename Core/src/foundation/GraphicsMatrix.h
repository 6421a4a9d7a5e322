#pragma once
// The 2x3 affine matrix relating device, page and map coordinates, with its
// decompositions into scale, rotation and shear.
#include <cstddef>

#include "Coordinates.h"
#include "VrmBase.h"

// A linear map {a, b, c, d}: (x, y) becomes (a x + c y, b x + d y).
struct Matrix22 {
  double a, b, c, d;

  Matrix22() : a(1), b(0), c(0), d(1) {}
  Matrix22(double ia, double ib, double ic, double id) : a(ia), b(ib), c(ic), d(id) {}

  static Matrix22 Identity() { return Matrix22(); }
  double& operator[](std::size_t i) { return this->*kElements[i]; }
  double operator[](std::size_t i) const { return this->*kElements[i]; }
  double Determinant() const { return a * d - b * c; }

  bool operator==(const Matrix22& m) const { return a == m.a && b == m.b && c == m.c && d == m.d; }
  bool operator!=(const Matrix22& m) const { return !(*this == m); }

 private:
  static constexpr double Matrix22::*kElements[4] = {&Matrix22::a, &Matrix22::b, &Matrix22::c, &Matrix22::d};
};
inline Vector2 operator*(const Vector2& v, const Matrix22& m) {
  return Vector2(m.a * v.x + m.c * v.y, m.b * v.x + m.d * v.y);
}

// Six doubles a, b, c, d, tx, ty: (x, y) becomes (a x + c y + tx, b x + d y + ty).
class GraphicsMatrix {
 public:
  double a, b, c, d, tx, ty;

  GraphicsMatrix() : a(1), b(0), c(0), d(1), tx(0), ty(0) {}
  GraphicsMatrix(double ia, double ib, double ic, double id, double itx, double ity)
      : a(ia), b(ib), c(ic), d(id), tx(itx), ty(ity) {}
  GraphicsMatrix(const Matrix22& linear, const Vector2& translation)
      : a(linear.a), b(linear.b), c(linear.c), d(linear.d), tx(translation.x), ty(translation.y) {}
  // The affine matrix that maps pi to qi.
  GraphicsMatrix(const Vector2& p0, const Vector2& p1, const Vector2& p2, const Vector2& q0, const Vector2& q1,
                 const Vector2& q2);
  // Maps the source's corners to the target's, axis by axis.
  GraphicsMatrix(const Rect2& source, const Rect2& target);

  GraphicsMatrix& SetThreePointMapping(const Vector2& p0, const Vector2& p1, const Vector2& p2, const Vector2& q0,
                                       const Vector2& q1, const Vector2& q2);
  GraphicsMatrix& SetRectMapping(const Rect2& source, const Rect2& target);

  Matrix22 GetLinear() const { return Matrix22(a, b, c, d); }
  Vector2 Apply(const Vector2& p) const { return Vector2(a * p.x + c * p.y + tx, b * p.x + d * p.y + ty); }
  Vector2 ApplyLinear(const Vector2& p) const { return Vector2(a * p.x + c * p.y, b * p.x + d * p.y); }

  // Current decomposition: L = H R(theta) S(sx, sy), H a shear along y (kY) or x (kX).
  void GetComponents(double* sx, double* sy, double* sine, double* cosine, double* kY, double* kX) const;
  GraphicsMatrix& SetComponents(double sx, double sy, double sine, double cosine, double kY, double kX);
  // Old decomposition: L = S(sx, sy) Hy(g) R(theta).
  void GetComponentsOld(double* sx, double* sy, double* sine, double* cosine, double* g) const;
  GraphicsMatrix& SetComponentsOld(double sx, double sy, double sine, double cosine, double g);

  // Whether the images of the unit vectors are perpendicular within rounding.
  bool NoShear() const;

  double GetScaleX() const;
  double GetScaleY() const;
  Vector2 GetScale() const;
  void GetScaleXY(double* sx, double* sy) const;
  double GetRotation() const;  // radians
  void GetRotation(double* sine, double* cosine) const;
  void GetRotationOld(double* sine, double* cosine) const;
  double GetTanShearY() const;
  double GetShearY() const;  // radians

  GraphicsMatrix& SetScaleX(double s);
  GraphicsMatrix& SetScaleY(double s);
  GraphicsMatrix& SetScale(double s);
  GraphicsMatrix& SetScale(double sx, double sy);
  GraphicsMatrix& SetScaleOld(double s);
  GraphicsMatrix& SetScaleOld(double sx, double sy);
  GraphicsMatrix& SetRotation(vrm::Radians angle);
  GraphicsMatrix& SetRotation(double sine, double cosine);
  GraphicsMatrix& SetRotationOld(vrm::Radians angle);
  GraphicsMatrix& SetRotationOld(double sine, double cosine);
  GraphicsMatrix& SetShearX(vrm::Radians angle);
  GraphicsMatrix& SetShearX(double k);
  GraphicsMatrix& SetShearY(vrm::Radians angle);
  GraphicsMatrix& SetShearY(double k);
  GraphicsMatrix& SetShearXOld(vrm::Radians angle);
  GraphicsMatrix& SetShearXOld(double k);
  GraphicsMatrix& SetShearYOld(vrm::Radians angle);
  GraphicsMatrix& SetShearYOld(double k);

  // These act after the current matrix, on the linear part only.
  GraphicsMatrix& ScaleX(double s);
  GraphicsMatrix& ScaleY(double s);
  GraphicsMatrix& Scale(double s);
  GraphicsMatrix& Rotate(vrm::Radians angle);
  GraphicsMatrix& Rotate(double sine, double cosine);
  GraphicsMatrix& ShearX(vrm::Radians angle);
  GraphicsMatrix& ShearX(double k);
  GraphicsMatrix& ShearY(vrm::Radians angle);
  GraphicsMatrix& ShearY(double k);

  GraphicsMatrix& TranslateX(double dx) {
    tx += dx;
    return *this;
  }
  GraphicsMatrix& TranslateY(double dy) {
    ty += dy;
    return *this;
  }
  GraphicsMatrix& Translate(double dx, double dy) {
    tx += dx;
    ty += dy;
    return *this;
  }
  GraphicsMatrix& Translate(const Vector2& v) { return Translate(v.x, v.y); }
  GraphicsMatrix& SetTranslationX(double x) {
    tx = x;
    return *this;
  }
  GraphicsMatrix& SetTranslationY(double y) {
    ty = y;
    return *this;
  }
  GraphicsMatrix& SetTranslation(double x, double y) {
    tx = x;
    ty = y;
    return *this;
  }
  GraphicsMatrix& SetTranslation(const Vector2& v) { return SetTranslation(v.x, v.y); }
  double GetTranslationX() const { return tx; }
  double GetTranslationY() const { return ty; }
  Vector2 GetTranslation() const { return Vector2(tx, ty); }
  void GetTranslation(double* x, double* y) const {
    if (x) *x = tx;
    if (y) *y = ty;
  }

  GraphicsMatrix operator+(const GraphicsMatrix& m) const {
    return GraphicsMatrix(a + m.a, b + m.b, c + m.c, d + m.d, tx + m.tx, ty + m.ty);
  }
  GraphicsMatrix& operator+=(const GraphicsMatrix& m) { return *this = *this + m; }
  GraphicsMatrix operator-(const GraphicsMatrix& m) const {
    return GraphicsMatrix(a - m.a, b - m.b, c - m.c, d - m.d, tx - m.tx, ty - m.ty);
  }
  GraphicsMatrix& operator-=(const GraphicsMatrix& m) { return *this = *this - m; }
  GraphicsMatrix operator+(const Vector2& v) const { return GraphicsMatrix(a, b, c, d, tx + v.x, ty + v.y); }
  GraphicsMatrix& operator+=(const Vector2& v) { return Translate(v); }
  GraphicsMatrix operator-(const Vector2& v) const { return GraphicsMatrix(a, b, c, d, tx - v.x, ty - v.y); }
  GraphicsMatrix& operator-=(const Vector2& v) { return Translate(-v.x, -v.y); }
  // This matrix first, then m.
  GraphicsMatrix operator*(const GraphicsMatrix& m) const;
  GraphicsMatrix& operator*=(const GraphicsMatrix& m) { return *this = *this * m; }
  // This matrix first, then the inverse of m.
  GraphicsMatrix operator/(const GraphicsMatrix& m) const;
  GraphicsMatrix& operator/=(const GraphicsMatrix& m) { return *this = *this / m; }
  GraphicsMatrix operator-() const { return GraphicsMatrix(-a, -b, -c, -d, -tx, -ty); }
  // The inverse.
  GraphicsMatrix operator!() const;
  GraphicsMatrix operator*(double k) const { return GraphicsMatrix(a * k, b * k, c * k, d * k, tx * k, ty * k); }
  GraphicsMatrix& operator*=(double k) { return *this = *this * k; }
  GraphicsMatrix operator/(double k) const { return *this * (1 / k); }
  GraphicsMatrix& operator/=(double k) { return *this = *this / k; }

  bool operator==(const GraphicsMatrix& m) const {
    return a == m.a && b == m.b && c == m.c && d == m.d && tx == m.tx && ty == m.ty;
  }
  bool operator!=(const GraphicsMatrix& m) const { return !(*this == m); }
};

inline GraphicsMatrix operator*(double k, const GraphicsMatrix& m) { return m * k; }
inline Vector2 operator*(const Vector2& p, const GraphicsMatrix& m) { return m.Apply(p); }
inline Vector2& operator*=(Vector2& p, const GraphicsMatrix& m) { return p = m.Apply(p); }

// The circle through three points; false (with non-finite outputs) when they are collinear.
bool CircleGiven3Points(const Vector2& p0, const Vector2& p1, const Vector2& p2, double* radiusSquared,
                        Vector2* centre);
