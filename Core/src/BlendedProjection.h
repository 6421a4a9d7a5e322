#pragma once
// Blended projections: the projection between two maps' projections at a fraction.
// Here the interface that a map holding one asks of it, and the maker that builds one
// from the two maps.
#include <memory>

#include "IntRange.h"
#include "ProjectionClass.h"

class IProjection;
class ScaledProjectionComponents;

namespace BlendedProjection {

// Implemented by the blended projection beside its projection interface; a map finds
// it by casting the projection it holds.
class Class {
 public:
  virtual ~Class() = default;

  // The centre the map gives it.
  void SetCenter(const ProjectionCenter& center) { SetCenterImpl(center); }
  // Whether it works on the sphere, so that an ellipsoidal datum takes auxiliary latitudes.
  bool ImplementsSphericalDatum() const { return ImplementsSphericalDatumImpl(); }
  // The centre it reports for the map's set-up.
  ProjectionCenter ImplementsCenter() const { return ImplementsCenterImpl(); }
  // The two blended maps' components.
  void GetComponents(ScaledProjectionComponents& first, ScaledProjectionComponents& second) const {
    GetComponentsImpl(first, second);
  }

 protected:
  virtual void SetCenterImpl(const ProjectionCenter& center) = 0;
  virtual bool ImplementsSphericalDatumImpl() const = 0;
  virtual ProjectionCenter ImplementsCenterImpl() const = 0;
  virtual void GetComponentsImpl(ScaledProjectionComponents& first, ScaledProjectionComponents& second) const = 0;
};

// The blended projection of two maps at the fraction (0 the first, 1 the second).
std::shared_ptr<IProjection> Make(const ScaledProjectionComponents& first, const ScaledProjectionComponents& second,
                                  const ProjectionCenter& center, UnitInterval fraction);

}  // namespace BlendedProjection
