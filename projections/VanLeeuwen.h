#pragma once
// The van Leeuwen equal-area tetrahedron: the whole sphere on one equilateral
// triangle, the net of a regular tetrahedron whose central face is centred on the
// projection centre, with the three other faces folded out around it and the
// opposite vertex at the triangle's three corners. "Variant" picks the equal-area
// construction within a face: "small circle", "great circle" or "Snyder". The
// presets "Snyder equal-area tetrahedron", "small circle equal-area tetrahedron"
// and "great circle equal-area tetrahedron" fix it. Polar aspect on the sphere
// only; inverted numerically. The family's registration table is in VanLeeuwen.cpp.
#include <memory>

#include "Geodesics.h"
#include "Projection.h"
#include "ProjectionDescriptor.h"
#include "ProjectionFactory.h"
#include "SphericalTransform.h"

class VanLeeuwenPolar : public Projection {
 public:
  enum Variant : int { kSmallCircle = 0, kGreatCircle = 1, kSnyder = 2 };

  // ProjectionFactoryError 5 for a stored variant beyond "Snyder".
  VRM_PROJECTION(VanLeeuwenPolar)

  int GetVariant() const { return fVariant; }
  // R', the scale of the net: its corners are (0, -4 R') and (+-2 sqrt 3 R', 2 R').
  double Scale() const { return fRPrime; }

 protected:
  bool InDomainImpl(const SphericalCycle& p) const override;

 private:
  // The local point (u, v) of a point q of the triangle beside the edge V1 V2;
  // z is q's distance and az its azimuth from the face centre.
  Vector2 SmallCircle(const Spherical& q) const;
  Vector2 GreatCircle(const Spherical& q) const;
  Vector2 Snyder(double z, double az) const;

  int fVariant = kGreatCircle;
  // The latitude of the three vertices around the face frame's pole, and of the
  // midpoint M of the edge V1 V2.
  double fVertexLatitude = vrm::Nan, fMidLatitude = vrm::Nan;
  double fA = vrm::Nan, fB = vrm::Nan, fC = vrm::Nan, fTwoA = vrm::Nan, fHalfA = vrm::Nan;
  double fHalfSqrt3 = vrm::Nan;
  double fTanPi12 = vrm::Nan;    // tan((pi/2 - B)/2)
  double fSineRatio = vrm::Nan;  // sin((B + pi/2)/2) / sin((pi/2 - B)/2)
  double fE = vrm::Nan;          // half the edge length
  double fInvSqrt3 = vrm::Nan;
  double fCotHalfA = vrm::Nan;
  double fD = vrm::Nan;  // the distance from a vertex to the face centre
  double fK = vrm::Nan;  // the gnomonic face's equal-area scale
  double fRPrime = vrm::Nan;
  // Into the face frame.
  std::unique_ptr<const CoordinateRotation> fRotation;
  // Great circles on the unit sphere, whose operations keep no state, so that the
  // forward map may run on many threads at once.
  // The edges V1 V2, (vLat, -pi) V1 and V2 (vLat, pi).
  std::shared_ptr<IGeodesic> fEdge12, fEdgeWest, fEdgeEast;
  // Distances and azimuths from the face centre F, the pole Q0 of the edge V1 V2 and the vertex V1.
  std::shared_ptr<IGeodesicsFromOrigin> fFromF, fFromQ0, fFromV1;
};

class VanLeeuwenDescriptor : public ProjectionDescriptor {
 public:
  VanLeeuwenDescriptor();
};

class SnyderTetrahedronDescriptor : public SpecializationDescriptor {
 public:
  SnyderTetrahedronDescriptor(const ProjectionDescriptorPtr& parent, ProjectionFactoryPtr factory);
};
class SmallCircleTetrahedronDescriptor : public SpecializationDescriptor {
 public:
  SmallCircleTetrahedronDescriptor(const ProjectionDescriptorPtr& parent, ProjectionFactoryPtr factory);
};
class GreatCircleTetrahedronDescriptor : public SpecializationDescriptor {
 public:
  GreatCircleTetrahedronDescriptor(const ProjectionDescriptorPtr& parent, ProjectionFactoryPtr factory);
};

// Look "van Leeuwen" up: ProjectionManagerError 1 while it is not built.
ProjectionDescriptorPtr GetSnyderTetrahedron();
ProjectionDescriptorPtr GetSmallCircleTetrahedron();
ProjectionDescriptorPtr GetGreatCircleTetrahedron();

// The file's descriptor makers, in registration order.
const ProjectionDescriptorMakers& VanLeeuwenMakers();
