#pragma once
// The computed layer of a map: its graticule and its boundary outline, with the curve
// adapters the line drawers share.
#include <memory>
#include <vector>

#include "CurveSampling.h"
#include "GraphicsMatrix.h"
#include "IGraphicsPort.h"
#include "ParametricCurve.h"
#include "SmallCircle.h"

namespace IRangeMap {
class Class;
}
class IFullProjection;
class ScaledProjectionComponents;

namespace Render {

// A curve carried into map pixels by M; what the range map cannot show is NaN.
class Scaler : public IParametricCurve {
 public:
  Scaler(std::shared_ptr<const IParametricCurve> curve, const GraphicsMatrix& M,
         std::shared_ptr<const IRangeMap::Class> rangeMap);

 protected:
  Vector2 FImpl(UnitParameter t) const override;

 private:
  std::shared_ptr<const IParametricCurve> fCurve;
  GraphicsMatrix fMatrix;
  std::shared_ptr<const IRangeMap::Class> fRangeMap;
};

// One arc of a boundary ring through a projection, cycle 0.
class PathToCurve : public IParametricCurve {
 public:
  PathToCurve(std::shared_ptr<const IFullProjection> projection, const SmallCircle& arc)
      : fProjection(std::move(projection)), fArc(arc) {}

 protected:
  Vector2 FImpl(UnitParameter t) const override;

 private:
  std::shared_ptr<const IFullProjection> fProjection;
  SmallCircle fArc;
};

typedef std::shared_ptr<std::vector<std::shared_ptr<const ParameterVectorArray>>> CurvePieces;

// Receives the sampled pieces of one outline curve.
class BoundaryDrawerCallback {
 public:
  virtual ~BoundaryDrawerCallback() = default;
  virtual void operator()(std::shared_ptr<const IParametricCurve> curve, CurvePieces pieces) = 0;
};

// Strokes each piece as a fitted Bézier chain through its matrix.
class BoundaryImager : public BoundaryDrawerCallback {
 public:
  BoundaryImager(const GraphicsMatrix& matrix, IGraphicsPort& port) : fMatrix(matrix), fPort(port) {}
  void operator()(std::shared_ptr<const IParametricCurve> curve, CurvePieces pieces) override;

 private:
  GraphicsMatrix fMatrix;
  IGraphicsPort& fPort;
};

// The boundary projection's outline, curve by curve.
void BoundaryDrawer(const ScaledProjectionComponents& map, BoundaryDrawerCallback& callback);
// The map's boundary path, arc by arc, through the content projection with the
// domain restriction of both projections off for the while.
void UserPathDrawer(const ScaledProjectionComponents& map, BoundaryDrawerCallback& callback);

}  // namespace Render
