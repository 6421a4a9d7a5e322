#pragma once
// The descriptor of a projection with one equatorial aspect on the sphere over the whole
// globe: version 768, no family name, its full and menu names also its monikers.
#include <memory>

#include "AspectList.h"
#include "Interruption.h"
#include "ProjectionClass.h"
#include "ProjectionDescriptor.h"
#include "ProjectionFactory.h"
#include "UserPathSpec.h"

template <class T>
class EquatorialDescriptor : public ProjectionDescriptor {
 public:
  EquatorialDescriptor(const char* fullName, const char* menuName,
                       std::shared_ptr<const IProjectionClass> projectionClass, ProjectionTraitsSet traits)
      : ProjectionDescriptor(768, UTF8String(fullName), UTF8String(menuName), UTF8String(),
                             std::move(projectionClass), std::make_shared<AspectList>()) {
    AddAspect<T>(AspectsToFill(), Aspect::ProjectionAspects::Equatorial, AspectDatum(DatumModels::Spherical),
                 std::make_shared<ProjectionParameterArray>(), AltNames(fullName), AltNames(menuName),
                 std::make_shared<GlobalUserPathSpec>(),
                 ProjectionCenter(vrm::Latitude(0), vrm::Longitude(0), vrm::Radians(0)), traits,
                 IInterruption::NewNil(), 0, vrm::Longitude(0), nullptr);
  }
};
