#pragma once
// Equal-area maps of the sphere onto the unfolded net of the rhombic triacontahedron
// whose 30 golden-rhombus faces have the area of the unit sphere: RTDGGS (each half
// face mapped from its degree-5 apex, with a closed inverse) and the Snyder rhombic
// triacontahedron (each face mapped from its centre, inverted numerically). Both copy
// one unit grid, built once: vertices, faces, half-face slices with their plane tests,
// face rotations and the net. No descriptor is registered: code calls the makers.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "Coordinates.h"
#include "Projection.h"
#include "ProjectionDescriptor.h"
#include "ProjectionFactory.h"
#include "SphericalTransform.h"

namespace rt {

struct RtRhface {
  int16_t faceNumber = -1;
  // V0, V3 the degree-5 ends of the long diagonal, V1, V2 the degree-3 ends of the short one.
  std::array<int32_t, 4> vertices{-1, -1, -1, -1};
  std::array<Spherical, 4> points;
  Spherical centre;
  double sinCentreLatitude = vrm::Nan, cosCentreLatitude = vrm::Nan;
  // At V1 towards the centre.
  double azimuth = vrm::Nan;
  // Carries the centre to (0, 0) with V0 at (0, -g) and V3 at (0, +g); shared by copies.
  std::shared_ptr<const CoordinateRotation> rotation;
  std::array<Vector3, 4> vectors;
  // Across V1-V3, V0-V1, V0-V2, V2-V3.
  std::array<int32_t, 4> neighbours{-1, -1, -1, -1};
};

// Slice 2f is (V0, V1, V2) of face f, slice 2f + 1 is (V3, V2, V1); the apex is first.
struct RtSlice {
  int16_t sliceNumber = -1;
  std::array<int32_t, 3> vertices{-1, -1, -1};
  std::array<Spherical, 3> points;
  std::array<Vector3, 3> vectors;
};

// N1 = A x B, N2 = A x C, N3 = B x C and the sides S1 = N1.C, S2 = N2.B, S3 = N3.A.
struct RtSlicePlanes {
  Vector3 n1, n2, n3;
  double s1 = vrm::Nan, s2 = vrm::Nan, s3 = vrm::Nan;
};

// The faces, slices and the plane net (corners per face: V0, V2, V3, V1).
struct Rtriacontahedron {
  std::array<RtRhface, 30> faces;
  std::array<RtSlice, 60> slices;
  std::array<Vector2, 30> netCentres;
  std::array<std::array<Vector2, 4>, 30> netCorners;

  // Fills the net centres and corners.
  void SetUnfoldface();
  // Slice coordinates (apex at (D/2, 0), second vertex (0, -d/2), third (0, d/2)) to the net.
  Vector2 transform(int slice, const Vector2& xy) const;
  // A net point to the slice coordinates of the slice.
  Vector2 transformBack(int slice, const Vector2& net) const;
  // Face coordinates (u from V0 to V3, w from V1 to V2) to the net.
  Vector2 PlaceFace(int face, double u, double w) const;
};

struct RtSphHexDGGS : Rtriacontahedron {
  double edge = vrm::Nan, longDiagonal = vrm::Nan, shortDiagonal = vrm::Nan;
  std::array<double, 2> scale{1, 1};
  std::array<Spherical, 32> vertexPoints;
  std::array<Vector3, 32> vertexVectors;
  std::array<RtSlicePlanes, 60> planes;
};

struct RTDGGSConstants {
  double tolerance, sqrt3, phi, invSqrt3, sqrt3Half, invTwoSqrt3;
  double a, D, d, a2, d2;
  const std::array<Spherical, 4>& face;
  double E, cosE, sinE, Ds, sinDs, cosDs;
};

// The unit grid, built once under a thread-safe first use; copies share the rotations.
const RtSphHexDGGS& GetUnitRtSphHexDGGS();
const RTDGGSConstants& CC();
// Half the long diagonal D / 2.
double GetScaleDown();
// The face centred at (0, 0): (0, -g), (-g3, 0), (+g3, 0), (0, +g).
const std::array<Spherical, 4>& GetNormalizedGeoFace();
// The first slice holding the point (latitude, shifted longitude); -1 for none.
int RTForwISlice(const RtSphHexDGGS& grid, const Spherical& p);
// The angle between two vectors of one length; invalid_argument for unequal lengths.
double GreatCircleDistance(const Vector3& S, const Vector3& E);

// The net's clockwise outline, 64 corner visits, from a (face, corner) lookup.
PlanePathListPtr RhombicTriacontrahedronBoundary(const std::function<Vector2(int, int)>& corner);

}  // namespace rt

// A copy takes the unit grid again and rebuilds the outline.
class RTDGGS : public Projection {
  VRM_PROJECTION_CONSTRUCTORS(RTDGGS, SetBoundariesImpl(), SetBoundariesImpl())

  const rt::RtSphHexDGGS& Grid() const { return fGrid; }
  void Initialize() { SetBoundariesImpl(); }

 protected:
  SphericalCycle FImpl(const Vector2& p) const override;
  Vector2 FImpl(const SphericalCycle& p) const override;
  void SetBoundariesImpl() override;

 private:
  rt::RtSphHexDGGS fGrid = rt::GetUnitRtSphHexDGGS();
};

// A copy shares the outline of its source.
class SnyderRhombicTriacontahedron : public Projection {
  VRM_PROJECTION_CONSTRUCTORS(SnyderRhombicTriacontahedron, SetBoundariesImpl(), )

  const rt::RtSphHexDGGS& Grid() const { return fGrid; }
  void Initialize() { SetBoundariesImpl(); }

  // The face-centre forward with the short-diagonal series forced on or off (for checks).
  enum class Series { Auto, Always, Never };
  Vector2 Forward(const SphericalCycle& p, Series series) const;

 protected:
  using Projection::FImpl;
  Vector2 FImpl(const SphericalCycle& p) const override { return Forward(p, Series::Auto); }
  void SetBoundariesImpl() override;

 private:
  rt::RtSphHexDGGS fGrid = rt::GetUnitRtSphHexDGGS();
};

class RTDGGSDescriptor : public ProjectionDescriptor {
 public:
  RTDGGSDescriptor();
};

class SnyderRhombicTriacontahedronDescriptor : public ProjectionDescriptor {
 public:
  SnyderRhombicTriacontahedronDescriptor();
};

// New descriptors; nothing registers them.
std::shared_ptr<RTDGGSDescriptor> GetRTDGGS();
std::shared_ptr<SnyderRhombicTriacontahedronDescriptor> GetSnyderRhombicTriacontahedron();
