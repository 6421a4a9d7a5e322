#pragma once
// The experimental equal-area projection: the Bonne of standard parallel 90 degrees
// (the Werner's shape) beside an unused heart. No descriptor registers it; only
// GetExperimental makes its descriptor.
#include <memory>

#include "Projection.h"
#include "ProjectionDescriptor.h"

class ExperimentalEquatorial : public Projection {
  VRM_PROJECTION(ExperimentalEquatorial)

 private:
  std::shared_ptr<IProjection> fBonne;
  std::shared_ptr<IProjection> fHeart;
};

// A new descriptor of "Experimental equal-area", owned by the caller.
ProjectionDescriptorPtr GetExperimental();
