#pragma once
// Plane curves tracing meridians, parallels, great-circle and small-circle arcs
// through a forward transformation: the pieces of outlines and drawn lines.
#include <memory>

#include "Geodesics.h"
#include "IProjection.h"
#include "ParametricCurve.h"
#include "SmallCircle.h"
#include "SphericalTransform.h"

namespace BoundingPlaneCurves {

// The direction of a parallel: 1 eastward (longitude increasing), 0 westward.
enum Directions : int { West = 0, East = 1 };

// The end longitude unwrapped from `from` in the direction: east gives (0, 2pi] of span,
// west [-2pi, 0), reduced in one step; NaN for a non-finite longitude.
double UnwrapLongitude(double from, double to, Directions direction);

// The transformation must outlive every curve made from it.
class Meridian : public IParametricCurve {
 public:
  Meridian(const ForwardTransformation* f, double lambda, double from, double to)
      : fF(f), fLambda(lambda), fFrom(from), fTo(to), fSpan(to - from) {}
  SphericalCycle ParameterToPoint(UnitParameter t) const {
    return SphericalCycle(double(t) == 1 ? fTo : fFrom + double(t) * fSpan, fLambda, 0, 0);
  }

 protected:
  Vector2 FImpl(UnitParameter t) const override { return (*fF)(ParameterToPoint(t)); }

  const ForwardTransformation* fF;
  double fLambda, fFrom, fTo, fSpan;
};

class TransformedMeridian : public Meridian {
 public:
  TransformedMeridian(const ForwardTransformation* f, double lambda, double from, double to, SphericalTransformPtr s)
      : Meridian(f, lambda, from, to), fTransform(std::move(s)) {}

 protected:
  Vector2 FImpl(UnitParameter t) const override { return (*fF)((*fTransform)(ParameterToPoint(t))); }

 private:
  SphericalTransformPtr fTransform;
};

class Parallel : public IParametricCurve {
 public:
  Parallel(const ForwardTransformation* f, double phi, double from, double to, Directions direction);
  SphericalCycle ParameterToPoint(UnitParameter t) const;
  double Span() const { return fSpan; }

 protected:
  Vector2 FImpl(UnitParameter t) const override { return (*fF)(ParameterToPoint(t)); }

 private:
  const ForwardTransformation* fF;
  double fPhi, fFrom, fTo, fSpan;
};

class TransformedParallel : public IParametricCurve {
 public:
  TransformedParallel(const ForwardTransformation* f, double phi, double from, double to, Directions direction,
                      SphericalTransformPtr s);
  SphericalCycle ParameterToPoint(UnitParameter t) const;
  double Span() const { return fSpan; }

 protected:
  Vector2 FImpl(UnitParameter t) const override { return (*fF)((*fTransform)(ParameterToPoint(t))); }

 private:
  const ForwardTransformation* fF;
  double fPhi, fFrom, fSpan;
  SphericalTransformPtr fTransform;
};

class Geodesic : public IParametricCurve {
 public:
  Geodesic(const ForwardTransformation* f, const SphericalCycle& a, const SphericalCycle& b);

 protected:
  Vector2 FImpl(UnitParameter t) const override;

 private:
  const ForwardTransformation* fF;
  std::shared_ptr<IGeodesic> fGeodesic;
};

class SmallCircleCurve : public IParametricCurve {
 public:
  SmallCircleCurve(const ForwardTransformation* f, const SphericalCycle& start, const SphericalCycle& middle,
                   const SphericalCycle& end)
      : fF(f), fCircle(start, middle, end) {}

 protected:
  Vector2 FImpl(UnitParameter t) const override { return (*fF)(SphericalCycle(fCircle.PointOnPath(t), 0)); }

 private:
  const ForwardTransformation* fF;
  ::SmallCircle fCircle;
};

typedef std::shared_ptr<const IParametricCurve> CurvePtr;

CurvePtr NewMeridian(const ForwardTransformation* f, vrm::Longitude lambda, vrm::Latitude from, vrm::Latitude to);
CurvePtr NewParallel(const ForwardTransformation* f, vrm::Latitude phi, vrm::Longitude from, vrm::Longitude to,
                     Directions direction);
CurvePtr NewTransformedMeridian(const ForwardTransformation* f, vrm::Longitude lambda, vrm::Latitude from,
                                vrm::Latitude to, SphericalTransformPtr s);
CurvePtr NewTransformedParallel(const ForwardTransformation* f, vrm::Latitude phi, vrm::Longitude from,
                                vrm::Longitude to, Directions direction, SphericalTransformPtr s);
CurvePtr NewGreatCirclePath(const ForwardTransformation* f, const SphericalCycle& a, const SphericalCycle& b);
CurvePtr NewSmallCirclePath(const ForwardTransformation* f, const SphericalCycle& start, const SphericalCycle& middle,
                            const SphericalCycle& end);

// The direction in which a parallel traced from `from` to `to` passes `via`;
// westward for equal values and for non-finite longitudes.
Directions FindDirection(vrm::Longitude from, vrm::Longitude via, vrm::Longitude to);

}  // namespace BoundingPlaneCurves
