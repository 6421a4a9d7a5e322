#pragma once
// The rasterised range maps of real maps: the finitized map that shows a whole
// projection pair in a square, the free map of a map's own size and frame, the
// square crop map; the measurement map; and the factories that choose among them.
#include <cstdint>
#include <memory>
#include <vector>

#include "IRangeMap.h"

class IFullProjection;
class UserPath;

namespace IRangeMap {

// A pixel index pair, x first.
struct PixelIndex {
  uint32_t x, y;
  bool operator==(const PixelIndex& o) const { return x == o.x && y == o.y; }
};

// A square map of a given diameter that also answers for the whole raster at once.
class IFinitized : public virtual Class {
 public:
  // d x d bytes, row by row: the pixel's class in bits 0-1, bit 2 for the compressed zone.
  virtual void QueryWholeMap(std::vector<unsigned char>& out) const = 0;
  // The plane point of a pixel centre.
  virtual Vector2 TransformPtoW(unsigned x, unsigned y) const = 0;
  // The pixel a plane point falls in; a coordinate off the raster (or NaN) becomes 0.
  virtual PixelIndex TransformWtoP(const Vector2& plane) const = 0;
  virtual unsigned MapDiameter() const = 0;
};

// What the three rasterised maps share: a boundary and a content projection, and the
// mapping slots that choose between them (false = boundary, true = content).
class ProjectedRangeMap : public RangeMap {
 public:
  ~ProjectedRangeMap() override;
  const std::shared_ptr<IFullProjection>& BoundaryProjection() const { return fBoundaryProjection; }
  const std::shared_ptr<IFullProjection>& ContentProjection() const { return fContentProjection; }

 protected:
  ProjectedRangeMap(std::shared_ptr<IFullProjection> boundary, std::shared_ptr<IFullProjection> content,
                    std::shared_ptr<const UserPath> path);

  using RangeMap::operator();
  Vector2 operator()(const SphericalCycle& s, bool useContent) const override;
  SphericalCycle operator()(const Vector2& plane, bool useContent) const override;
  bool InDomain(const SphericalCycle& s, bool useContent) const override;
  SphericalCycle operator()(ContextImpl& ctx, const Vector2& plane, bool useContent) const override;
  Vector2 operator()(ContextImpl& ctx, const SphericalCycle& s, bool useContent) const override;
  // Runs of interior points whose plane points share their ordinate invert through the
  // content projection's row; the other points as Inside answers them, in the same order.
  void InsideRowImpl(Context& ctx, const double* x, double y, uint32_t count, SphericalCycle* where) const override;
  void InsideRowImpl(Context& ctx, const uint32_t* x, const uint32_t* y, uint32_t count, SphericalCycle* where,
                     bool checkRange) const override;
  // Clones of both projections; a clone that is no full projection is null.
  std::shared_ptr<Context> NewContextImpl() const override;
  std::shared_ptr<Context> NewContextImpl(std::shared_ptr<IFullProjection> content) const override;
  // The user coordinates of the outermost pixel centres.
  double LeftImpl() const override;
  double RightImpl() const override;
  double TopImpl() const override;
  double BottomImpl() const override;

  std::shared_ptr<IFullProjection> fBoundaryProjection;
  IFullProjection* fBoundary = nullptr;
  std::shared_ptr<IFullProjection> fContentProjection;
  IFullProjection* fContent = nullptr;
};

// Shows the whole content of a projection pair in a d x d square: the frame is found
// by iteration, and everything beyond radius R is compressed so that infinity lands
// on radius 2R.
class FinitizedRangeMap : public ProjectedRangeMap, public virtual IFinitized {
 public:
  FinitizedRangeMap(std::shared_ptr<IFullProjection> boundary, std::shared_ptr<IFullProjection> content,
                    std::shared_ptr<const UserPath> path, unsigned d);

  // The radial compression of user points and its inverse.
  Vector2 Finitize(const Vector2& user) const;
  Vector2 Unfinitize(const Vector2& user) const;
  // The plane extents of the edge pixels found at the end of construction.
  void Dimensions(Vector2& low, Vector2& high) const {
    low = fLow;
    high = fHigh;
  }
  double Radius() const { return fR; }

  void QueryWholeMap(std::vector<unsigned char>& out) const override;
  Vector2 TransformPtoW(unsigned x, unsigned y) const override { return UnmapImpl(Vector2(x, y)); }
  PixelIndex TransformWtoP(const Vector2& plane) const override;
  unsigned MapDiameter() const override { return fDiameter; }

 protected:
  Vector2 MapImpl(const Vector2& plane) const override;
  Vector2 UnmapImpl(const Vector2& device) const override;
  Vector2 UserToPlane(const Vector2& user) const override;
  double HorizontalIncrementImpl() const override { return fDeviceToUser.a; }
  double VerticalIncrementImpl() const override { return fDeviceToUser.d; }
  void MarginsImpl(unsigned& top, unsigned& left, unsigned& bottom, unsigned& right) const override {
    top = left = bottom = right = 1;
  }

 private:
  void Build(std::shared_ptr<const UserPath> path);

  Vector2 fLow, fHigh;
  unsigned fDiameter;
  double fR, fR2;
};

// The range map of a real map: the map's own size under its own user matrix, with
// margins, aligned to the plane origin, with interior fractions for edge pixels.
class FreeRangeMap : public ProjectedRangeMap {
 public:
  // The corners come from MapDimensions at M's linear part.
  FreeRangeMap(std::shared_ptr<IFullProjection> boundary, std::shared_ptr<IFullProjection> content,
               std::shared_ptr<const UserPath> path, const GraphicsMatrix& M);
  // low and high are user-space corners (minimum x, maximum y) and (maximum x, minimum y).
  FreeRangeMap(std::shared_ptr<IFullProjection> boundary, std::shared_ptr<IFullProjection> content,
               std::shared_ptr<const UserPath> path, const GraphicsMatrix& M, const Vector2& low, const Vector2& high);
  // One pass over the given corners; with fixedSize the raster is width x height.
  FreeRangeMap(std::shared_ptr<IFullProjection> boundary, std::shared_ptr<IFullProjection> content,
               std::shared_ptr<const UserPath> path, const GraphicsMatrix& M, const Vector2& low, const Vector2& high,
               bool fixedSize, unsigned width, unsigned height);

  // The stored corners aligned to the pixel grid, the grid's corner, the size.
  virtual void Dimensions(Vector2& low, Vector2& high, Vector2& corner, unsigned* width, unsigned* height) const;
  Vector2 Low() const { return fLow; }
  Vector2 High() const { return fHigh; }

 protected:
  virtual void Setup(const GraphicsMatrix& M, const Vector2& low, const Vector2& high);
  void DimensionsImpl(Vector2& low, Vector2& high, Vector2& corner, unsigned* width, unsigned* height,
                      const Vector2& from, const Vector2& to) const;
  double HorizontalIncrementImpl() const override { return 1.0; }
  double VerticalIncrementImpl() const override { return 1.0; }
  void MarginsImpl(unsigned& top, unsigned& left, unsigned& bottom, unsigned& right) const override;

  Vector2 fLow, fHigh;
  unsigned fTop = 0, fLeft = 0, fBottom = 0, fRight = 0;

 private:
  // Draws, classifies and measures one pass into a new raster of the current size.
  std::shared_ptr<WorkMap> DrawPass(std::shared_ptr<const UserPath> path, Vector2& eLow, Vector2& eHigh);
  void Finish(const std::shared_ptr<WorkMap>& raster);
};

// A free range map of a fixed square size that also offers the finitized interface.
class FreeRangeCropMap : public FreeRangeMap, public virtual IFinitized {
 public:
  FreeRangeCropMap(std::shared_ptr<IFullProjection> boundary, std::shared_ptr<IFullProjection> content,
                   std::shared_ptr<const UserPath> path, unsigned d, const GraphicsMatrix& M, const Vector2& low,
                   const Vector2& high);

  void QueryWholeMap(std::vector<unsigned char>& out) const override;
  Vector2 TransformPtoW(unsigned x, unsigned y) const override { return fDeviceToPlane.Apply(Vector2(x, y)); }
  PixelIndex TransformWtoP(const Vector2& plane) const override;
  unsigned MapDiameter() const override { return fDiameter; }

 private:
  unsigned fDiameter;
};

// Measures the device-pixel size of a map at a linear scale without a raster.
class MeasurementMap : public QuantizingMap {
 public:
  // topLeft and bottomRight, when given, receive the measured user-space extent.
  MeasurementMap(std::shared_ptr<IFullProjection> boundary, std::shared_ptr<IFullProjection> content,
                 std::shared_ptr<const UserPath> path, const Matrix22& linear, Vector2* topLeft,
                 Vector2* bottomRight);
  ~MeasurementMap() override;
  unsigned Width() const { return fWidth; }
  unsigned Height() const { return fHeight; }

 protected:
  Vector2 operator()(const SphericalCycle& s, bool useContent) const override;
  SphericalCycle operator()(const Vector2& plane, bool useContent) const override;
  bool InDomain(const SphericalCycle& s, bool useContent) const override;

 private:
  std::shared_ptr<IFullProjection> fBoundaryProjection;
  IFullProjection* fBoundary;
  std::shared_ptr<IFullProjection> fContentProjection;
  IFullProjection* fContent;
  unsigned fWidth = 0, fHeight = 0;
};

// Error MapTooBig when a corner has a NaN coordinate or the diagonal is not below
// the setting "map/max_linear_pixels".
void CheckMapSize(const Vector2& low, const Vector2& high);

// A finitized map of size x size when a coordinate of crop is NaN, else a crop map of
// size x size over the crop rectangle (corner (x0, y0) top left, y up). Errors pass.
std::shared_ptr<const Class> New(std::shared_ptr<IFullProjection> boundary, std::shared_ptr<IFullProjection> content,
                                 std::shared_ptr<const UserPath> path, unsigned size, const Rect2& crop);
// A free range map under the user matrix, or null when it cannot be built; a
// cancellation passes through.
std::shared_ptr<const Class> New(std::shared_ptr<IFullProjection> boundary, std::shared_ptr<IFullProjection> content,
                                 std::shared_ptr<const UserPath> path, const GraphicsMatrix& user);
// A free range map over the user-space corners, in one pass. Errors pass.
std::shared_ptr<const Class> New(std::shared_ptr<IFullProjection> boundary, std::shared_ptr<IFullProjection> content,
                                 std::shared_ptr<const UserPath> path, const GraphicsMatrix& user, const Vector2& low,
                                 const Vector2& high);

}  // namespace IRangeMap

// Measures the map at the linear scale (error MapTooBig when it is too large or
// unmeasurable), builds its free range map and fills the outputs; the four pointer
// outputs may be null.
std::shared_ptr<const IRangeMap::FreeRangeMap> MapDimensionsAndRangeMap(
    std::shared_ptr<IFullProjection> boundary, std::shared_ptr<IFullProjection> content,
    std::shared_ptr<const UserPath> path, const Matrix22& linear, double* pixelsPerDegree, Vector2& low,
    Vector2& high, unsigned* width, unsigned* height, Vector2* corner);
void MapDimensions(std::shared_ptr<IFullProjection> boundary, std::shared_ptr<IFullProjection> content,
                   std::shared_ptr<const UserPath> path, const Matrix22& linear, Vector2& low, Vector2& high);
void MapDimensions(std::shared_ptr<IFullProjection> boundary, std::shared_ptr<IFullProjection> content,
                   std::shared_ptr<const UserPath> path, const Matrix22& linear, double* pixelsPerDegree,
                   Vector2& low, Vector2& high, unsigned* width, unsigned* height, Vector2* corner);
