#pragma once
// Plane curves on a parameter t in [0, 1], and the four primitive curves.
#include <exception>
#include <memory>
#include <vector>

#include "Coordinates.h"
#include "GraphicsMatrix.h"
#include "IntRange.h"
#include "VrmBase.h"

typedef UnitInterval UnitParameter;

class IParametricCurve {
 public:
  class ParametricCurveError : public std::exception {
   public:
    enum { ConstructionParameterOutOfRange = 0 };
    explicit ParametricCurveError(int code) : fCode(code) {}
    int GetCode() const { return fCode; }
    const char* what() const noexcept override {
      return fCode == ConstructionParameterOutOfRange ? "ParametricCurveError: ConstructionParameterOutOfRange"
                                                      : "ParametricCurveError: unknown error";
    }

   private:
    int fCode;
  };

  virtual ~IParametricCurve() = default;
  // The point at t; a NaN coordinate where the curve is undefined.
  Vector2 F(UnitParameter t) const { return FImpl(t); }
  Vector2 operator()(UnitParameter t) const { return FImpl(t); }

 protected:
  virtual Vector2 FImpl(UnitParameter t) const = 0;
};

class IParametricCurvePlus : public IParametricCurve {
 public:
  // Every x at which the curve reaches y (unsorted, duplicates kept).
  void XgivenY(double y, std::vector<double>& xs) const { XgivenYImpl(y, xs); }
  // Every y at which the curve reaches x.
  void YgivenX(double x, std::vector<double>& ys) const { YgivenXImpl(x, ys); }

 protected:
  virtual void XgivenYImpl(double y, std::vector<double>& xs) const = 0;
  virtual void YgivenXImpl(double x, std::vector<double>& ys) const = 0;
};

typedef std::shared_ptr<const IParametricCurvePlus> ParametricCurvePlusPtr;

// A curve mapped through a matrix, which must outlive it.
class TransformedCurve : public IParametricCurve {
 public:
  TransformedCurve(std::shared_ptr<const IParametricCurve> inner, const GraphicsMatrix& matrix)
      : fInner(std::move(inner)), fMatrix(matrix) {}

 protected:
  Vector2 FImpl(UnitParameter t) const override { return fMatrix.Apply(fInner->F(t)); }

 private:
  std::shared_ptr<const IParametricCurve> fInner;
  const GraphicsMatrix& fMatrix;
};

ParametricCurvePlusPtr NewLine(Vector2 start, Vector2 end);
// An arc beginning at `start` (its point at t = 0); |sweep| at most 2 pi.
ParametricCurvePlusPtr NewCircle(Vector2 start, double radius, vrm::Radians startAngle, vrm::Radians sweep);
// An elliptic arc of semi-axes a and b, the a axis turned by `rotation`, beginning at `start`.
ParametricCurvePlusPtr NewEllipse(Vector2 start, double a, double b, vrm::Radians rotation, vrm::Radians startAngle,
                                  vrm::Radians sweep);
ParametricCurvePlusPtr NewBezier(Vector2 p0, Vector2 p1, Vector2 p2, Vector2 p3);
