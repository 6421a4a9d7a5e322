#pragma once
// The Chamberlin trimetric projection: a point placed from its great-circle
// distances to three anchors. The anchors are laid out in the plane as a triangle
// with true sides; each pair of anchors gives a pair of circles about their
// vertices, one intersection of each pair is taken, and the point is the centroid
// of the three. The centre and spin derive from the anchors (a parametric aspect);
// the outline is the image of a small circle about the centre. Always spherical:
// a datum's eccentricity reaches only the distortion analyzer of the centre search.
// Inverted numerically. The family's registration table is in ChamberlinTrimetric.cpp.
#include <memory>

#include "Aspect.h"
#include "DistortionMap.h"
#include "Geodesics.h"
#include "ParametricCurve.h"
#include "Projection.h"
#include "ProjectionDescriptor.h"
#include "ProjectionFactory.h"

// The forward transformation of the anchors' triangle, without a domain.
class ChamberlinTrimetricBase : public ForwardTransformation {
 public:
  // The anchors are parameters 0 to 2 (SphericalPointParameterValue, else std::bad_cast);
  // e2 is the eccentricity squared of the centre search. ProjectionError 2 when the
  // anchors give no triangle or no centre.
  ChamberlinTrimetricBase(const ProjectionParameterArray& parameters, double e2);
  ChamberlinTrimetricBase(const ChamberlinTrimetricBase&) = default;

  Vector2 operator()(const SphericalCycle& p) const override;

  const Spherical& Anchor(int i) const { return fP[i]; }
  // A point of the triangle's own plane moved by the offset and the turn onto the map.
  Vector2 Placed(const Vector2& triangle) const;
  // The anchor's vertex in the triangle's own plane, before the offset and the turn.
  const Vector2& Vertex(int i) const { return fV[i]; }
  // C: the centre of the map and of its outline.
  const Spherical& Centre() const { return fCentre; }
  // C with the spin: the azimuth at C of the least angular distortion nearby.
  const ProjectionCenter& DerivedCentre() const { return fDerived; }
  double ESquared() const { return fE2; }

 protected:
  ChamberlinTrimetricBase() = default;
  void Initialize(const ProjectionParameterArray& parameters, double e2);

 private:
  // The triangle's forward without the offset and the turn.
  Vector2 Triangle(const SphericalCycle& p) const;
  // Places C at the origin with north along +y.
  void Place();

  double fWeight = 1.0 / 3;
  double fE2 = 0;
  Spherical fP[3];
  Spherical fCentre;
  Vector2 fV[3];
  Vector2 fT = Vector2(0, 0);
  // Edge i runs from anchor i to anchor i + 1 (mod 3): its azimuth at the start.
  double fAzimuth[3] = {vrm::Nan, vrm::Nan, vrm::Nan};
  ProjectionCenter fDerived;
  double fRotation[4] = {1, 0, 0, 1};

  // For the forward: each anchor's unit vector and its east and north directions.
  Vector3 fUnit[3], fEast[3], fNorth[3];
  // Each edge's unit vector in the plane, its length, and the sine and cosine of its azimuth.
  Vector2 fEdgeDirection[3];
  double fEdgeLength[3] = {vrm::Nan, vrm::Nan, vrm::Nan};
  double fSinAzimuth[3] = {vrm::Nan, vrm::Nan, vrm::Nan}, fCosAzimuth[3] = {vrm::Nan, vrm::Nan, vrm::Nan};
};

class ChSmallCircle;

class ChamberlinTrimetric : public ChamberlinTrimetricBase, public Projection {
 public:
  ChamberlinTrimetric(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                      const ProjectionCenter& centerSetting, std::shared_ptr<const ProjectionParameterArray> parameters,
                      ProjectionTraitsSet traits);
  // Copies the triangle; the outline is rebuilt on the copy.
  ChamberlinTrimetric(const ChamberlinTrimetric& source);

  using Projection::operator();
  // R, the outline's angular radius about C.
  double OutlineRadius() const { return fRadius; }

 protected:
  using Projection::FImpl;
  Vector2 FImpl(const SphericalCycle& p) const override;
  bool InDomainImpl(const SphericalCycle& p) const override;
  void SetBoundariesImpl() override;
  std::shared_ptr<IProjection> CloneImpl() const override;

 private:
  std::shared_ptr<const ChSmallCircle> fCurve;
  std::shared_ptr<IGeodesicsFromOrigin> fFromCentre;
  double fRadius = vrm::Nan;
  // The centre's trigonometry, and the haversines of distances surely inside and surely beyond
  // the domain's radius: the test needs the distance itself only between them.
  SphericalDistance fCentreTrig{0, 0, 1, 0};
  double fSurelyInside = -1, fSurelyOutside = 2;
};

// The circle of radius R about C, clockwise from north, through a projection it does not own.
class ChSmallCircle : public IParametricCurve {
 public:
  ChSmallCircle(std::shared_ptr<IGeodesicsFromOrigin> geodesics, const Spherical& centre, double radius,
                const IProjection* projection)
      : fGeodesics(std::move(geodesics)), fCentre(centre), fRadius(radius), fProjection(projection) {}

 protected:
  Vector2 FImpl(UnitParameter t) const override;

 private:
  std::shared_ptr<IGeodesicsFromOrigin> fGeodesics;
  Spherical fCentre;
  double fRadius;
  const IProjection* fProjection;
};

// The centre and spin of the anchors.
class ChamberlinCenter : public ParametricCenter {
 public:
  explicit ChamberlinCenter(double e2 = 0) : fE2(e2) {}
  ProjectionCenter operator()(const ProjectionParameterArray& parameters) const override;

 private:
  double fE2;
};

class ChamberlinTrimetricDescriptor : public ProjectionDescriptor {
 public:
  ChamberlinTrimetricDescriptor();
};

// The normalised mean of the three anchors' unit vectors.
Spherical SphericalCentroid(const ProjectionParameterArray& parameters);
// The intersections of the circle of radius r1 about P with that of radius r2 about Q.
void SolveP3(const Vector2& P, const Vector2& Q, double r1, double r2, Vector2& first, Vector2& second);
// Moves p to a local minimum of the areal or angular distortion by a pattern search of at most 101 moves.
void SeekStart(Spherical& p, DistortionMap::Type kind, const IProjectionAnalyzer& analyzer);

// The file's descriptor makers, in registration order.
const ProjectionDescriptorMakers& ChamberlinTrimetricMakers();
