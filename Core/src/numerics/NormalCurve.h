#pragma once
// A sampled run shifted sideways along its normal by a signed distance (positive
// to the left of the direction of increasing t).
#include <map>

#include "ParameterVector.h"
#include "ParametricCurve.h"

class NormalCurve : public IParametricCurve {
 public:
  NormalCurve(const ParameterVectorList& run, double distance);

 protected:
  // NaN outside the run's parameter range.
  Vector2 FImpl(UnitParameter t) const override;

 private:
  double fDistance;
  std::map<double, Vector2> fOffsets;
  double fTMin = vrm::Nan;
  double fTMax = vrm::Nan;
};
