#pragma once
// Factories that make the projections of one aspect of a registered projection.
#include <memory>

#include "Aspect.h"
#include "IProjection.h"

class ProjectionParameterArray;

class IProjectionFactory {
 public:
  virtual ~IProjectionFactory() = default;
  // The aspect the factory was initialised with.
  virtual std::shared_ptr<const Aspect> GetAspect() const = 0;
  virtual std::shared_ptr<const ProjectionParameterArray> GetDefaultParameters() const = 0;
  // 0 for the current version of the aspect.
  virtual IProjection::Version GetVersion() const = 0;
};
typedef std::shared_ptr<const IProjectionFactory> ProjectionFactoryPtr;
