#pragma once
// The two-point projections of the azimuthal family: two-point equidistant and two-point
// azimuthal. Their aspect is computed from the two anchor points, their parameters: the
// centre is the midpoint of the anchors' great-circle arc, and the forward transformations
// work on geographic latitude and longitude. Each implementation class has its forward
// transformation, which holds every value derived from the anchors, as its first base.
#include <memory>

#include "Azimuthals.h"
#include "Geodesics.h"

// The midpoint of the great-circle arc from anchor 1 to anchor 2 (parameters 0 and 1,
// spherical points), at height 0; std::bad_cast when they are not both spherical points.
Spherical GreatCircleMidPoint(const ProjectionParameterArray& parameters);

// ===========================================================================
// Two-point equidistant

// Both distances true: a point's image lies at its distances z1, z2 from the anchors'
// images (-d/2, 0) and (d/2, 0); points left of the great circle from anchor 1 to anchor 2
// above the x axis.
class TwoPointEquidistantBase : public ForwardTransformation {
 public:
  // Derives every field, the centre included. False for anchors that determine no map
  // (not finite, coincident or antipodal within 1e-9 radian): then the centre is the first
  // anchor with spin 0. std::bad_cast when parameters 0 and 1 are not spherical points.
  bool Initialize(const ProjectionParameterArray& parameters);
  Vector2 operator()(const SphericalCycle& p) const override;
  // The point at the distances z1, z2 from the anchors that the plane point's distances from
  // their images give, on its side of their great circle; NaN beyond the outline and near it,
  // where the map folds.
  SphericalCycle Inverse(const Vector2& p) const;

  double D() const { return fD; }
  const ProjectionCenter& Centre() const { return fCentre; }

 private:
  double fD = vrm::Nan, fK = vrm::Nan;
  double fSinPhi1 = vrm::Nan, fSinPhi2 = vrm::Nan, fCosPhi1 = vrm::Nan, fCosPhi2 = vrm::Nan;
  double fSinDelta = vrm::Nan, fCosDelta = vrm::Nan;
  double fLambda1 = vrm::Nan, fLambda2 = vrm::Nan;
  ProjectionCenter fCentre;
  // In the frame whose x axis is anchor 1's meridian: anchor 2 (its x and y), the anchors' cross
  // product, and cos d.
  double fAnchor2X = vrm::Nan, fAnchor2Y = vrm::Nan;
  double fNormal[3] = {vrm::Nan, vrm::Nan, vrm::Nan};
  double fCosD = vrm::Nan;
};

// The parametric aspect's centre: the derived centre of the anchors.
class TwoPointEquidistantCenter : public ParametricCenter {
 public:
  ProjectionCenter operator()(const ProjectionParameterArray& parameters) const override;
};

// The ellipse of the antipodes of the anchors' arc is the outline.
class TwoPointEquidistant : public TwoPointEquidistantBase, public Projection {
 public:
  // ProjectionFactoryError 5 for anchors that determine no map. The aspect centre given is
  // not read: the derived centre is.
  TwoPointEquidistant(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                      const ProjectionCenter& centerSetting, std::shared_ptr<const ProjectionParameterArray> parameters,
                      ProjectionTraitsSet traits);
  TwoPointEquidistant(const TwoPointEquidistant& source);

  using Projection::operator();
  Vector2 operator()(const SphericalCycle& p) const override { return TwoPointEquidistantBase::operator()(p); }
  // The outline's semi-axes: pi - d/2 along x and pi sqrt(1 - d/pi) along y.
  double A() const { return vrm::pi - D() / 2; }
  double B() const { return vrm::pi * std::sqrt(1 - D() / vrm::pi); }

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override { return TwoPointEquidistantBase::operator()(p); }
  using Projection::FImpl;
  void SetBoundariesImpl() override;
  std::shared_ptr<IProjection> CloneImpl() const override { return std::make_shared<TwoPointEquidistant>(*this); }
  VRM_EXACT_START_INVERSE(TwoPointEquidistant)
};

class TwoPointEquidistantDescriptor : public azimuthals::FamilyDescriptor {
 public:
  TwoPointEquidistantDescriptor();
};

// ===========================================================================
// Two-point azimuthal

// The gnomonic projection about the anchors' midpoint M, its axis along their great circle
// shrunk by c = cos(d/2): every great circle of the hemisphere about M is a straight line,
// and the anchors lie at (+-sin(d/2), 0).
class TwoPointAzimuthalBase : public ForwardTransformation {
 public:
  // As TwoPointEquidistantBase::Initialize.
  bool Initialize(const ProjectionParameterArray& parameters);
  Vector2 operator()(const SphericalCycle& p) const override;

  double LambdaM() const { return fLambdaM; }
  double SinPhiM() const { return fSinPhiM; }
  double CosPhiM() const { return fCosPhiM; }
  double C() const { return fC; }
  // The direction of the anchors' great circle at M, modulo 180°.
  double SinBeta() const { return fSinBeta; }
  double CosBeta() const { return fCosBeta; }
  const ProjectionCenter& Centre() const { return fCentre; }

 private:
  double fLambdaM = vrm::Nan, fSinPhiM = vrm::Nan, fCosPhiM = vrm::Nan, fC = vrm::Nan;
  double fSinBeta = vrm::Nan, fCosBeta = vrm::Nan;
  ProjectionCenter fCentre;
};

class TwoPointAzimuthalCenter : public ParametricCenter {
 public:
  ProjectionCenter operator()(const ProjectionParameterArray& parameters) const override;
};

// The open hemisphere about M; a wide circle stands for the unbounded plane. Inverted through
// the gnomonic's closed form.
class TwoPointAzimuthal : public TwoPointAzimuthalBase, public Projection {
 public:
  // As TwoPointEquidistant.
  TwoPointAzimuthal(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                    const ProjectionCenter& centerSetting, std::shared_ptr<const ProjectionParameterArray> parameters,
                    ProjectionTraitsSet traits);
  TwoPointAzimuthal(const TwoPointAzimuthal& source);

  using Projection::operator();
  Vector2 operator()(const SphericalCycle& p) const override { return TwoPointAzimuthalBase::operator()(p); }

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override { return TwoPointAzimuthalBase::operator()(p); }
  using Projection::FImpl;
  // Within 90° of M, not on the rim.
  bool InDomainImpl(const SphericalCycle& p) const override;
  void SetBoundariesImpl() override;
  std::shared_ptr<IProjection> CloneImpl() const override { return std::make_shared<TwoPointAzimuthal>(*this); }

  VRM_EXACT_START_INVERSE(TwoPointAzimuthal)

 private:
  void Initialize();

  std::shared_ptr<IGeodesicsFromOrigin> fGeodesics;
};

class TwoPointAzimuthalDescriptor : public azimuthals::FamilyDescriptor {
 public:
  TwoPointAzimuthalDescriptor();
};
