#pragma once
// Canters EU: a regional equal-area map of Europe. The oblique Lambert azimuthal
// equal-area projection about (49 or 50 N, 7 E), then two area-keeping polynomial
// shears (along x, then along y) and a final turn of the plane. "Polynomial order"
// picks the shears' degree, and with it the coefficients, the centre's latitude and
// the spin. Defined on the box 20 N to 80 N, 40 W to 90 E only; inverted
// numerically. The family's registration table is in Canters.cpp.
#include <cstdint>
#include <memory>

#include "GraphicsMatrix.h"
#include "Projection.h"
#include "ProjectionDescriptor.h"
#include "ProjectionFactory.h"
#include "SphericalTransform.h"

class CantersOblique : public Projection {
 public:
  enum Order : uint16_t { kFirst = 0, kSecond = 1, kThird = 2, kFifth = 3 };

  // A copy rebuilds the rotation, the matrix and the outline rather than copying them.
  VRM_PROJECTION(CantersOblique)

  // The coefficients per shear; 0 (every point NaN) when the two tables differ in length.
  uint64_t CoefficientCount() const { return fCount; }
  // The centre of the azimuthal step, and the turn of the plane (radians).
  ProjectionCenter Centre() const { return fCentre; }
  double Spin() const { return fSpin; }

 protected:
  bool InDomainImpl(const SphericalCycle& p) const override;

 private:
  uint64_t fCount = 0;
  const double* fX = nullptr;
  const double* fY = nullptr;
  std::shared_ptr<const SphericalTransform> fRotation;
  GraphicsMatrix fOutput;
  ProjectionCenter fCentre;
  double fSpin = vrm::Nan;
};

class CantersDescriptor : public ProjectionDescriptor {
 public:
  CantersDescriptor();
};

// The file's descriptor makers, in registration order.
const ProjectionDescriptorMakers& CantersMakers();
