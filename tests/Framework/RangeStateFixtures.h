#pragma once
// What the range-state and cropping-preview tests preview: the registered plate carrée
// on the sphere, and a box of 60° by 120° about the origin.
#include <memory>

#include "AspectList.h"
#include "Datum.h"
#include "FullProjection.h"
#include "ProjectionManager.h"
#include "UserPathSpec.h"

inline std::shared_ptr<IFullProjection> RegisteredPlateCarree() {
  static const std::shared_ptr<const Datum> sphere = std::make_shared<Datum>(DefaultSphericalDatum());
  const ProjectionFactoryPtr factory = GetProjectionByName(UTF8String("plate carrée"))->Aspects()->Nth(0);
  const ProjectionCenter centre = factory->DefaultCenter();
  return NewFullProjection(factory->New(sphere, centre, centre, factory->GetDefaultParameters()), sphere);
}

// 30°S to 30°N, 60°W to 60°E: in the plane, x within ±1.047 and y within ±0.524.
inline std::shared_ptr<const UserPathSpec> PreviewBox() {
  return std::make_shared<CornersUserPathSpec>(30, -30, -60, 60);
}
