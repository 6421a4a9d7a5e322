#pragma once
// Maps of the projection plane onto itself, each telling whether it warps
// shapes and whether it mirrors the plane. NewMatrixTransform picks the
// cheapest form that maps points as its matrix does.
#include <memory>

#include "Coordinates.h"
#include "GraphicsMatrix.h"

class Vector2Transform {
 public:
  virtual ~Vector2Transform() = default;
  virtual Vector2 operator()(const Vector2& p) const = 0;
  // Not a similarity: shapes change.
  virtual bool Warps() const = 0;
  // Changes the orientation of the plane.
  virtual bool Reverses() const = 0;
  virtual bool IsNull() const { return false; }
};
typedef std::shared_ptr<const Vector2Transform> Vector2TransformPtr;

class ScaleTransform : public Vector2Transform {
 public:
  explicit ScaleTransform(double k) : fK(k) {}
  Vector2 operator()(const Vector2& p) const override { return Vector2(fK * p.x, fK * p.y); }
  bool Warps() const override { return false; }
  bool Reverses() const override { return false; }
  double Factor() const { return fK; }

 private:
  double fK;
};

// Scales one axis (0 for x, 1 for y) by k.
template <int kAxis>
class AxisScaleTransform : public Vector2Transform {
 public:
  explicit AxisScaleTransform(double k) : fK(k) {}
  Vector2 operator()(const Vector2& p) const override {
    return kAxis == 0 ? Vector2(fK * p.x, p.y) : Vector2(p.x, fK * p.y);
  }
  bool Warps() const override { return !(fK == 1); }
  bool Reverses() const override { return fK < 0; }
  double Factor() const { return fK; }

 private:
  double fK;
};

class ScaleXTransform : public AxisScaleTransform<0> {
 public:
  using AxisScaleTransform::AxisScaleTransform;
};

class ScaleYTransform : public AxisScaleTransform<1> {
 public:
  using AxisScaleTransform::AxisScaleTransform;
};

class RotateTransform : public Vector2Transform {
 public:
  RotateTransform(double cosine, double sine, double angle) : fCos(cosine), fSin(sine), fAngle(angle) {}
  Vector2 operator()(const Vector2& p) const override {
    return Vector2(fCos * p.x - fSin * p.y, fSin * p.x + fCos * p.y);
  }
  bool Warps() const override { return false; }
  bool Reverses() const override { return false; }
  double Cosine() const { return fCos; }
  double Sine() const { return fSin; }
  double Angle() const { return fAngle; }

 private:
  double fCos, fSin, fAngle;
};

class AffineTransform : public Vector2Transform {
 public:
  explicit AffineTransform(const GraphicsMatrix& m);
  Vector2 operator()(const Vector2& p) const override { return fMatrix.Apply(p); }
  bool Warps() const override { return fWarps; }
  bool Reverses() const override { return fReverses; }
  const GraphicsMatrix& Matrix() const { return fMatrix; }

 private:
  GraphicsMatrix fMatrix;
  bool fWarps, fReverses;
};

// Passes the points of the rectangle with upper-left corner0 and lower-right
// corner1 (y upward), bounds included; every other point becomes (NaN, NaN).
class FrameTransform : public Vector2Transform {
 public:
  FrameTransform(const Vector2& corner0, const Vector2& corner1) : fCorner0(corner0), fCorner1(corner1) {}
  Vector2 operator()(const Vector2& p) const override;
  bool Warps() const override { return false; }
  bool Reverses() const override { return false; }

 private:
  Vector2 fCorner0, fCorner1;
};

// front(back(p)).
class ComposedVector2Transform : public Vector2Transform {
 public:
  ComposedVector2Transform(Vector2TransformPtr front, Vector2TransformPtr back);
  Vector2 operator()(const Vector2& p) const override { return (*fFront)((*fBack)(p)); }
  bool Warps() const override { return fWarps; }
  bool Reverses() const override { return fReverses; }
  virtual Vector2TransformPtr Front() const { return fFront; }
  virtual Vector2TransformPtr Back() const { return fBack; }

 private:
  Vector2TransformPtr fFront, fBack;
  bool fWarps, fReverses;
};

Vector2TransformPtr NewMatrixTransform(const GraphicsMatrix& m);
// Applies back first, then front; a null side is left out. Both must be non-empty.
Vector2TransformPtr NewComposedVector2Transform(Vector2TransformPtr front, Vector2TransformPtr back);
Vector2TransformPtr NewFrameTransform(const Vector2& corner0, const Vector2& corner1);
