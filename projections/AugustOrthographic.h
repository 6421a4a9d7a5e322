#pragma once
// The August orthographic: an unregistered blend of the August epicycloidal map
// and an orthographic globe. The sphere is turned, placed on the August map,
// shrunk toward the centre by k, taken back through August's inverse and drawn
// orthographically, enlarged by 1/k; k = 0 is the August map, k = 1 a hemisphere.
#include <memory>

#include "Projection.h"
#include "SphericalTransform.h"

class AugustOrthographic : public Projection {
 public:
  VRM_PROJECTION_CONSTRUCTORS(AugustOrthographic, Initialize(Const().datum), Initialize(Const().datum))

  double K() const { return fKShrink; }
  double MapScale() const { return fMapScale; }
  const std::shared_ptr<IProjection>& AugustComponent() const { return fAugustComponent; }

 protected:
  using Projection::FImpl;
  bool InDomainImpl(const SphericalCycle& p) const override;
  Vector2 FImpl(const SphericalCycle& p) const override;
  void SetBoundariesImpl() override;

 private:
  // The parameter (0.5 without a real first one) must lie in [0, 1]: factory error 5 otherwise.
  void Initialize(const std::shared_ptr<const Datum>& datum);

  std::shared_ptr<IProjection> fAugustComponent;
  double fKShrink = vrm::Nan;
  double fKInverse = vrm::Nan;
  double fMapScale = vrm::Nan;
  double fBaseLatitude = vrm::Nan, fBaseLongitude = vrm::Nan, fBaseSpin = vrm::Nan;
  SphericalTransformPtr fAugustRotation;
};
