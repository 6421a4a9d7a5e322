#pragma once
// The square raster of a map under a candidate boundary that the cropping preview
// shows: the region code of every pixel and the point of the projected plane it
// stands for. A factory made from the map's two projections and the rotation of its
// projection centre makes one range state per preview computation, each on its own
// clones of the projections.
#include <memory>
#include <vector>

#include "Coordinates.h"
#include "ProjectionFactory.h"
#include "RangeMaps.h"

class IFullProjection;
class SphericalTransform;
class UserPath;
class UserPathSpec;

class IRangeState {
 public:
  virtual ~IRangeState() = default;
  // pixels x pixels codes, row by row: 0 none, 1 outside the projected world, 2 inside,
  // 3 edge, with 4 added in the compressed zone around a whole-world raster.
  virtual void GetPixels(std::vector<unsigned char>& v) const = 0;
  // The pixel of a plane point, rounded to the nearest one; a coordinate off the
  // raster (or NaN) becomes 0.
  virtual IRangeMap::PixelIndex WtoP(const Vector2& point) const = 0;
  // The plane point of a pixel.
  virtual Vector2 PtoW(unsigned x, unsigned y) const = 0;
  virtual unsigned PixelsWide() const = 0;
};

class IRangeStateFactory {
 public:
  virtual ~IRangeStateFactory() = default;
  // A rectangle of NaN values means no cropping: the raster fits the whole projected
  // boundary. Range-map and boundary errors pass to the caller. Safe to call from
  // several threads at once.
  virtual std::shared_ptr<IRangeState> NewRangeState(unsigned pixels, std::shared_ptr<const UserPathSpec> spec,
                                                     BoundaryPolicy policy, const Rect2& rect) const = 0;
};

class RangeState : public IRangeState {
 public:
  // Builds the range map over the boundary projection's crop rectangle.
  RangeState(std::shared_ptr<IFullProjection> boundary, std::shared_ptr<IFullProjection> content,
             std::shared_ptr<const UserPath> path, unsigned pixels);

  void GetPixels(std::vector<unsigned char>& v) const override;
  IRangeMap::PixelIndex WtoP(const Vector2& point) const override;
  Vector2 PtoW(unsigned x, unsigned y) const override;
  unsigned PixelsWide() const override;

 private:
  std::shared_ptr<const IRangeMap::Class> fMap;
  const IRangeMap::IFinitized* fSquare;  // fMap's square interface
};

class RangeStateFactory : public IRangeStateFactory {
 public:
  // Keeps private clones of the projections; a clone that is no full projection is null.
  RangeStateFactory(std::shared_ptr<IFullProjection> boundary, std::shared_ptr<IFullProjection> content,
                    std::shared_ptr<const SphericalTransform> transform);

  // Policy 0 keeps the boundary fixed to the graticule; any other carries it through
  // the transform.
  std::shared_ptr<IRangeState> NewRangeState(unsigned pixels, std::shared_ptr<const UserPathSpec> spec,
                                             BoundaryPolicy policy, const Rect2& rect) const override;

 private:
  std::shared_ptr<IFullProjection> fBoundary;
  std::shared_ptr<IFullProjection> fContent;
  std::shared_ptr<const SphericalTransform> fTransform;
};

std::shared_ptr<IRangeStateFactory> NewRangeStateFactory(std::shared_ptr<IFullProjection> boundary,
                                                         std::shared_ptr<IFullProjection> content,
                                                         std::shared_ptr<const SphericalTransform> transform);
