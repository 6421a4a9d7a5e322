#pragma once
// The Mercator family: Gauss-Schreiber, the ellipsoidal transverse Mercator.
#include <memory>
#include <utility>

#include "Moduli.h"
#include "Projection.h"
#include "ProjectionDescriptor.h"
#include "SphericalTransform.h"

// The core of the Gauss-Schreiber forward, for latitude and longitude in [0, π/2]: (ξ, η).
std::pair<double, double> GaussSchreiberGuts(const SphericalCycle& p, const Moduli& moduli);

// The transverse Mercator of the conformal sphere; plane units are the semi-major axis,
// x along the central meridian (positive south), y across it (positive east).
class GaussSchreiber : public Projection {
 public:
  GaussSchreiber(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                 const ProjectionCenter& centerSetting, std::shared_ptr<const ProjectionParameterArray> parameters,
                 ProjectionTraitsSet traits);
  GaussSchreiber(const GaussSchreiber& source);

 protected:
  using Projection::FImpl;
  Vector2 FImpl(const SphericalCycle& p) const override;
  SphericalCycle FImpl(const Vector2& p) const override;
  void SetBoundariesImpl() override;
  std::shared_ptr<IProjection> CloneImpl() const override;

 private:
  void Initialize();

  double fXLimit = 0;
  double fYLimit = 0;
  double fTolerance = 0;
  Moduli fModuli;
  std::shared_ptr<const SphericalTransform> fInverseConformal;
};

class GaussSchreiberDescriptor : public ProjectionDescriptor {
 public:
  GaussSchreiberDescriptor();
};
