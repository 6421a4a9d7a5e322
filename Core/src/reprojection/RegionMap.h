#pragma once
// The simple range map: a region map on a 361 x 181 raster of the plate carrée in
// radians (x = longitude, y = latitude), zoomed in on small regions.
#include <memory>

#include "IProjection.h"
#include "IRangeMap.h"
#include "IRegionMap.h"

namespace IRangeMap {

// The plate carrée in radians, without checks: the projection of the boundary drawing.
class SimplePlateCarree : public IProjectionBase {
 public:
  Vector2 operator()(const SphericalCycle& s) const override { return Vector2(s.lambda, s.phi); }
  SphericalCycle operator()(const Vector2& p) const override { return SphericalCycle(p.y, p.x, 0, 0); }
};

// The plate carrée inverse of a plane point: longitude pi is taken as -pi; outside
// [-pi, pi) x [-pi/2, pi/2] the failure value.
SphericalCycle PlateCarreeInverse(const Vector2& p);

class SimpleRangeMap final : public RangeMap, public IRegionMap::Map {
 public:
  explicit SimpleRangeMap(std::shared_ptr<const UserPath> boundary);
  ~SimpleRangeMap() override;

  const PixelMap<2>* GetQueryMap() const override { return fQueryMap.get(); }
  SphericalCycle Lookup(unsigned x, unsigned y) const override;
  IRegionMap::Terior PointTerior(unsigned x, unsigned y) const override;
  using IRegionMap::Map::PointTerior;
  using RangeMap::GetMatrixImpl;

 protected:
  Vector2 operator()(const SphericalCycle& s, bool) const override { return Vector2(s.lambda, s.phi); }
  SphericalCycle operator()(const Vector2& plane, bool) const override { return PlateCarreeInverse(plane); }
  bool InDomain(const SphericalCycle& s, bool) const override { return ValidPoint(s); }
  SphericalCycle operator()(ContextImpl&, const Vector2& plane, bool) const override {
    return PlateCarreeInverse(plane);
  }
  Vector2 operator()(ContextImpl&, const SphericalCycle& s, bool) const override { return Vector2(s.lambda, s.phi); }
  std::shared_ptr<Context> NewContextImpl() const override;
  std::shared_ptr<Context> NewContextImpl(std::shared_ptr<IFullProjection>) const override { return NewContextImpl(); }

  IRegionMap::Terior PointTeriorImpl(const Spherical& s) const override;
  bool InsideImpl(const Spherical& s) const override;
  using RangeMap::InsideImpl;

  double LeftImpl() const override { return fDeviceToUser.Apply(Vector2(0, 0)).x; }
  double RightImpl() const override { return fDeviceToUser.Apply(Vector2(double(fWidth) - 1, 0)).x; }
  double TopImpl() const override { return fDeviceToUser.Apply(Vector2(0, 0)).y; }
  double BottomImpl() const override { return fDeviceToUser.Apply(Vector2(0, double(fHeight) - 1)).y; }
  double HorizontalIncrementImpl() const override { return fDeviceToUser.a; }
  double VerticalIncrementImpl() const override { return fDeviceToUser.d; }
  void MarginsImpl(unsigned& top, unsigned& left, unsigned& bottom, unsigned& right) const override {
    top = left = bottom = right = 0;
  }

 private:
  void Build();
  // GetTeriorImpl of the point's user coordinates, without dispatch.
  IRegionMap::Terior TeriorOf(const Spherical& s) const;

  // The grid: pixel (i, j) is centred on the plane point (c.x + (i - 180) / s, c.y + (90 - j) / s).
  Vector2 fCentre{0, 0};
  double fScale = 0;
  // The terior of the pixels beyond the raster, found once the raster is built.
  IRegionMap::Terior fOuter = IRegionMap::Terior::Unknown;
  bool fBuilt = false;
};

}  // namespace IRangeMap
