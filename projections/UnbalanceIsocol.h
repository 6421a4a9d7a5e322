#pragma once
// The unbalance isocol: an unregistered map of North America that bends GS50's
// plane through a complex sine and the quartic p4 z^4 + p3 z^3 + p2 z^2 + p1 z,
// with z = (10/3) p0 sin(0.3 (x + 0.3) + 0.3 i y), divided by p0.
#include <memory>

#include "Projection.h"

class UnbalanceIsocol : public Projection {
  VRM_INITIALIZED_PROJECTION(UnbalanceIsocol)

  const std::shared_ptr<IProjection>& GS50() const { return fGS50; }

 protected:
  using Projection::FImpl;
  bool InDomainImpl(const SphericalCycle& p) const override;
  Vector2 FImpl(const SphericalCycle& p) const override;
  void SetBoundariesImpl() override;

 private:
  // Factory error 3 without five real parameters, 5 for a p0 that is 0 or not finite.
  void Initialize();

  std::shared_ptr<IProjection> fGS50;
  double fP0 = vrm::Nan, fInverseP0 = vrm::Nan, fP1 = vrm::Nan, fP2 = vrm::Nan, fP3 = vrm::Nan, fP4 = vrm::Nan;
};
