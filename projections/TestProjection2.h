#pragma once
// The closed Werner (the Werner with the notch above its north pole closed) and the
// experimental "Test 2 Projection": the heart of meridian duplication factor 1.4 applied
// after every point is pulled toward (-60, 0) and turned. No descriptor registers it;
// only GetTest2Projection makes its descriptor.
#include <memory>

#include "Projection.h"
#include "ProjectionDescriptor.h"
#include "TestProjection.h"

// The Werner with every point above the height pi/2 moved toward the central meridian by
// the half-width of the gap at its height. Its north pole is at y = 0.
class ClosedWerner : public ForwardTransformation {
 public:
  explicit ClosedWerner(std::shared_ptr<IProjection> werner);
  // Must run before use.
  void Initialize();
  Vector2 CloseAndUnitScale(const Spherical& p) const;
  Vector2 operator()(const SphericalCycle& p) const override { return CloseAndUnitScale(p); }
  double TopLatitude() const { return topLatitude; }
  double YOffset() const { return yOffset; }
  // The Werner in the frame of these computations (north pole at (0, pi/2)).
  const RaisedWerner& Werner() const { return werner; }

 private:
  RaisedWerner werner;
  double yOffset = 0;
  double topLatitude = vrm::Nan;
  double rimCap = vrm::Nan;
};

class ClosedWernerProjection : public Projection {
 public:
  ClosedWernerProjection(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                         const ProjectionCenter& centerSetting,
                         std::shared_ptr<const ProjectionParameterArray> parameters, ProjectionTraitsSet traits);
  ClosedWernerProjection(const ClosedWernerProjection& source);

  const ClosedWerner& Closed() const { return closed; }
  double YNorth() const { return yNorth; }

 protected:
  using Projection::FImpl;
  Vector2 FImpl(const SphericalCycle& p) const override;
  void SetBoundariesImpl() override;
  std::shared_ptr<IProjection> CloneImpl() const override;

 private:
  void Initialize();

  ClosedWerner closed;
  double yNorth = vrm::Nan;
};

// The Lambert azimuthal equal-area map of the unit sphere centred at (0, 0).
class LamEq : public ForwardTransformation, public InverseTransformation {
 public:
  Vector2 operator()(const SphericalCycle& p) const override;
  SphericalCycle operator()(const Vector2& p) const override;
};

// The Lambert map with x scaled along each parallel of the map and y replaced by the
// latitude of the central meridian at that height, continued beyond the poles.
class LamEqStretch : public ForwardTransformation, public InverseTransformation {
 public:
  explicit LamEqStretch(double m) : factor(m) {}
  Vector2 operator()(const SphericalCycle& p) const override;
  SphericalCycle operator()(const Vector2& p) const override;

 private:
  double factor;
};

class Test2ProjectionEquatorial : public Projection {
  VRM_PROJECTION(Test2ProjectionEquatorial)

  const LamEq& Lambert() const { return lambert; }
  const LamEqStretch& Stretch() const { return stretch; }
  const std::shared_ptr<ClosedWernerProjection>& ClosedProjection() const { return closedProjection; }

 private:
  std::shared_ptr<IProjection> werner;
  std::shared_ptr<ClosedWernerProjection> closedProjection;
  std::shared_ptr<IProjection> heart;
  LamEqStretch stretch{1.4142135623730951};
  LamEq lambert;
  std::shared_ptr<ClosedWerner> closedWerner;
};

// A new descriptor of "Test 2 Projection", owned by the caller.
ProjectionDescriptorPtr GetTest2Projection();
