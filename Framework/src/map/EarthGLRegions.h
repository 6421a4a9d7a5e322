#pragma once
// Regions on the sphere asked point by point, as the globe tints its texture: nothing,
// everything, a boundary path, a latitude-longitude box, a small circle, and a memo
// of another region's answers on a 1024 x 2048 grid. Regions are made and asked on
// the main thread; the memo and the sine table have no lock.
#include <cstdint>
#include <memory>
#include <vector>

#include "Coordinates.h"
#include "ProjectionFactory.h"
#include "VrmBase.h"

class UserPath;
class UserPathSpec;
class SphericalTransform;
namespace IRegionMap {
class Map;
}

namespace EarthGLCore {

class IInRegion {
 public:
  virtual ~IInRegion() = default;
  // Latitude and longitude in radians; the height is ignored.
  virtual bool Contains(const Spherical& p) = 0;
};

class InNothing : public IInRegion {
 public:
  bool Contains(const Spherical&) override { return false; }
};

class InEverything : public IInRegion {
 public:
  bool Contains(const Spherical&) override { return true; }
};

class InUserPath : public IInRegion {
 public:
  explicit InUserPath(std::shared_ptr<const UserPath> path);
  bool Contains(const Spherical& p) override;

 private:
  std::shared_ptr<const UserPath> fPath;
  std::shared_ptr<const IRegionMap::Map> fMap;
};

// The band between the corners' latitudes (inclusive), running east from the first
// corner's longitude to the second's; equal longitudes mean all longitudes.
class InSphericalTrapezoid : public IInRegion {
 public:
  InSphericalTrapezoid(const Spherical& corner1, const Spherical& corner2) : fCorner1(corner1), fCorner2(corner2) {}
  bool Contains(const Spherical& p) override;

 private:
  Spherical fCorner1, fCorner2;
};

// Points strictly nearer the centre than the radius, with unit vectors from a
// 4096-entry sine table (nearest entry, no interpolation).
class InSmallCircle : public IInRegion {
 public:
  // The radius is the distance from the centre to the point, at table precision.
  InSmallCircle(const Spherical& centre, const Spherical& pointOnCircle);
  // The radius's cosine is exact.
  InSmallCircle(const Spherical& centre, vrm::Degrees radius);
  bool Contains(const Spherical& p) override;

  static constexpr unsigned kTableSize = 4096;
  static double gSinLUT[kTableSize];
  static bool gSinLUTInitialized;
  static void EnsureFastSinCosInitialized();
  static void FastSinCos(double angle, double& sine, double& cosine);
  // (cos λ cos φ, sin λ cos φ, −sin φ) at table precision.
  static Vector3 FastSphericalToCartesian(const Spherical& p);

 private:
  Vector3 fCentre;
  double fThreshold;
};

// Caches the inner region's answers in cells of 0.17578125 degrees: 1024 rows by 2048
// columns, rows by latitude / 180° × 1024 and columns by longitude / 360° × 2048,
// both rounded, so the rows of both poles share cells, as do longitudes ±180°. Points
// off the sphere's range (NaN, |latitude| > 90°, |longitude| > 180°) go to the inner
// region unmemoized.
class InMemoizedRegion : public IInRegion {
 public:
  explicit InMemoizedRegion(std::shared_ptr<IInRegion> inner);
  bool Contains(const Spherical& p) override;

  static constexpr unsigned kWords = 32768;

 private:
  std::shared_ptr<IInRegion> fInner;
  std::vector<uint64_t> fKnown, fInside;  // kWords each
};

// The region of a boundary specification: null means everything; a box or a circle
// under policy 0 is fixed to the graticule, under any other policy it is carried
// through the transform. Errors of boundary XML pass to the caller.
std::shared_ptr<IInRegion> ConstructUserBoundaryRegion(std::shared_ptr<const UserPathSpec> spec,
                                                       const SphericalTransform& transform, BoundaryPolicy policy);

}  // namespace EarthGLCore
