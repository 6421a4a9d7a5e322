#pragma once
// The experimental equal-area projection: the Bonne of standard parallel 90 degrees
// (the Werner's shape) beside an unused heart. No descriptor registers it; only
// GetExperimental makes its descriptor.
#include <memory>

#include "Projection.h"
#include "ProjectionDescriptor.h"

class ExperimentalEquatorial : public Projection {
 public:
  ExperimentalEquatorial(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                         const ProjectionCenter& centerSetting,
                         std::shared_ptr<const ProjectionParameterArray> parameters, ProjectionTraitsSet traits);
  ExperimentalEquatorial(const ExperimentalEquatorial& source);

 protected:
  using Projection::FImpl;
  Vector2 FImpl(const SphericalCycle& p) const override;
  void SetBoundariesImpl() override;
  std::shared_ptr<IProjection> CloneImpl() const override;

 private:
  void Initialize();

  std::shared_ptr<IProjection> fBonne;
  std::shared_ptr<IProjection> fHeart;
};

// A new descriptor of "Experimental equal-area", owned by the caller.
ProjectionDescriptorPtr GetExperimental();
