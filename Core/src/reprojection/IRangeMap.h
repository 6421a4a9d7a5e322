#pragma once
// Range maps: the pixel raster of a map classified against what the map shows,
// with conversions between pixel, user, plane and spherical coordinates.
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "Coordinates.h"
#include "GeographicRange.h"
#include "GraphicsMatrix.h"
#include "IPlanePath.h"
#include "IRegionMap.h"
#include "ParameterVector.h"
#include "ParametricCurve.h"
#include "SmallCircle.h"

class IFullProjection;
class UserPath;
template <unsigned bits>
class PixelMap;
class IProjectionBase;
namespace IBoundingPixels {
class Class;
class Accumulator;
}

namespace IRangeMap {

enum class MatrixKind : int { User = 0, PlaneToDevice = 1, UserToDevice = 2 };

class Error : public std::exception {
 public:
  enum Code : uint32_t {
    UnknownTerior = 0,
    IllegalPoint = 1,
    CantAllocate = 2,
    CantFindInterior = 3,
    MapTooBig = 4,
    FreeMapSizeMismatch = 5,
    IncoherentBoundary = 6,
  };
  explicit Error(uint32_t code) noexcept : fCode(code) {}
  const char* what() const noexcept override;
  uint32_t Code() const noexcept { return fCode; }

 private:
  uint32_t fCode;
};

// The per-thread projections a thread uses with one range map.
class Context {
 public:
  virtual ~Context() = default;
  std::shared_ptr<IFullProjection> GetBoundaryProjection() const { return GetBoundaryProjectionImpl(); }
  std::shared_ptr<IFullProjection> GetContentProjection() const { return GetContentProjectionImpl(); }

 protected:
  virtual std::shared_ptr<IFullProjection> GetBoundaryProjectionImpl() const = 0;
  virtual std::shared_ptr<IFullProjection> GetContentProjectionImpl() const = 0;
};

class ContextImpl : public Context {
 public:
  // Owns both projections; null projections suit maps that never project.
  ContextImpl(std::shared_ptr<IFullProjection> boundary, std::shared_ptr<IFullProjection> content)
      : fProjections{boundary.get(), content.get()}, fContent(std::move(content)), fBoundary(std::move(boundary)) {}
  // [false] the boundary projection, [true] the content projection.
  IFullProjection* Projection(bool content) const { return fProjections[content]; }

 protected:
  std::shared_ptr<IFullProjection> GetBoundaryProjectionImpl() const override { return fBoundary; }
  std::shared_ptr<IFullProjection> GetContentProjectionImpl() const override { return fContent; }

 private:
  IFullProjection* fProjections[2];
  std::shared_ptr<IFullProjection> fContent;
  std::shared_ptr<IFullProjection> fBoundary;
};

// The context as the maps use it.
ContextImpl& Impl(Context& context);

// The failure value of a spherical result.
inline SphericalCycle NoPoint() { return SphericalCycle(vrm::Nan, vrm::Nan, 0, 0); }
// Latitude and longitude in range and a height that is not NaN.
inline bool ValidPoint(const Spherical& s) { return InStandardGeographicRange(s); }
// A device coordinate rounded to the nearest index, ties to even; false (and
// the undefined index) beyond the 32-bit range, infinities and NaN included.
bool DeviceIndex(double v, int32_t& index);

class Class {
 public:
  virtual ~Class() = default;

  unsigned Width() const { return WidthImpl(); }
  unsigned Height() const { return HeightImpl(); }
  bool PixelToUser(Context& ctx, unsigned x, unsigned y, Vector2& user) const {
    return PixelToUserImpl(ctx, x, y, user);
  }
  bool UserToPixel(Context& ctx, const Vector2& user, unsigned& x, unsigned& y) const {
    return UserToPixelImpl(ctx, user, x, y);
  }
  GraphicsMatrix GetMatrix(MatrixKind kind, bool inverse) const { return GetMatrixImpl(kind, inverse); }
  IRegionMap::Terior GetTerior(const Vector2& user) const { return GetTeriorImpl(user); }
  IRegionMap::Terior GetTerior(unsigned x, unsigned y) const { return GetTeriorImpl(x, y); }
  bool Inside(Context& ctx, const Vector2& user, SphericalCycle* where) const { return InsideImpl(ctx, user, where); }
  bool Inside(Context& ctx, unsigned x, unsigned y, SphericalCycle* where, bool checkRange) const {
    return InsideImpl(ctx, x, y, where, checkRange);
  }
  // Inside for the user points (x[i], y), i < count: where[i] is what Inside leaves in a
  // point that starts as NoPoint().
  void InsideRow(Context& ctx, const double* x, double y, uint32_t count, SphericalCycle* where) const {
    InsideRowImpl(ctx, x, y, count, where);
  }
  // The same for the pixels (x[i], y[i]), i < count, as the pixel Inside answers them.
  void InsideRow(Context& ctx, const uint32_t* x, const uint32_t* y, uint32_t count, SphericalCycle* where,
                 bool checkRange) const {
    InsideRowImpl(ctx, x, y, count, where, checkRange);
  }
  bool InsideMaybe(const Vector2& user) const { return InsideMaybeImpl(user); }
  bool InsideMaybe(unsigned x, unsigned y) const { return InsideMaybeImpl(x, y); }
  bool OutsideMaybe(const Vector2& user) const { return OutsideMaybeImpl(user); }
  bool OutsideMaybe(unsigned x, unsigned y) const { return OutsideMaybeImpl(x, y); }
  bool Edge(const Vector2& user) const { return EdgeImpl(user); }
  bool Edge(unsigned x, unsigned y) const { return EdgeImpl(x, y); }
  double PixelFraction(const Vector2& user) const { return PixelFractionImpl(user); }
  double PixelFraction(unsigned x, unsigned y) const { return PixelFractionImpl(x, y); }
  double Left() const { return LeftImpl(); }
  double Right() const { return RightImpl(); }
  double Top() const { return TopImpl(); }
  double Bottom() const { return BottomImpl(); }
  double HorizontalIncrement() const { return HorizontalIncrementImpl(); }
  double VerticalIncrement() const { return VerticalIncrementImpl(); }
  void Margins(unsigned& top, unsigned& left, unsigned& bottom, unsigned& right) const {
    MarginsImpl(top, left, bottom, right);
  }
  std::shared_ptr<Context> NewContext() const { return NewContextImpl(); }
  std::shared_ptr<Context> NewContext(std::shared_ptr<IFullProjection> content) const {
    return NewContextImpl(std::move(content));
  }

 protected:
  virtual unsigned WidthImpl() const = 0;
  virtual unsigned HeightImpl() const = 0;
  virtual bool PixelToUserImpl(Context& ctx, unsigned x, unsigned y, Vector2& user) const = 0;
  virtual bool UserToPixelImpl(Context& ctx, const Vector2& user, unsigned& x, unsigned& y) const = 0;
  virtual GraphicsMatrix GetMatrixImpl(MatrixKind kind, bool inverse) const = 0;
  virtual IRegionMap::Terior GetTeriorImpl(const Vector2& user) const = 0;
  virtual IRegionMap::Terior GetTeriorImpl(unsigned x, unsigned y) const = 0;
  virtual bool InsideImpl(Context& ctx, const Vector2& user, SphericalCycle* where) const = 0;
  virtual bool InsideImpl(Context& ctx, unsigned x, unsigned y, SphericalCycle* where, bool checkRange) const = 0;
  // One Inside a point.
  virtual void InsideRowImpl(Context& ctx, const double* x, double y, uint32_t count, SphericalCycle* where) const {
    for (uint32_t i = 0; i < count; ++i) {
      where[i] = NoPoint();
      InsideImpl(ctx, Vector2(x[i], y), &where[i]);
    }
  }
  virtual void InsideRowImpl(Context& ctx, const uint32_t* x, const uint32_t* y, uint32_t count,
                             SphericalCycle* where, bool checkRange) const {
    for (uint32_t i = 0; i < count; ++i) {
      where[i] = NoPoint();
      InsideImpl(ctx, x[i], y[i], &where[i], checkRange);
    }
  }
  virtual bool InsideMaybeImpl(const Vector2& user) const = 0;
  virtual bool InsideMaybeImpl(unsigned x, unsigned y) const = 0;
  virtual bool OutsideMaybeImpl(const Vector2& user) const = 0;
  virtual bool OutsideMaybeImpl(unsigned x, unsigned y) const = 0;
  virtual bool EdgeImpl(const Vector2& user) const = 0;
  virtual bool EdgeImpl(unsigned x, unsigned y) const = 0;
  virtual double PixelFractionImpl(const Vector2& user) const = 0;
  virtual double PixelFractionImpl(unsigned x, unsigned y) const = 0;
  virtual double LeftImpl() const = 0;
  virtual double RightImpl() const = 0;
  virtual double TopImpl() const = 0;
  virtual double BottomImpl() const = 0;
  virtual double HorizontalIncrementImpl() const = 0;
  virtual double VerticalIncrementImpl() const = 0;
  virtual void MarginsImpl(unsigned& top, unsigned& left, unsigned& bottom, unsigned& right) const = 0;
  virtual std::shared_ptr<Context> NewContextImpl() const = 0;
  virtual std::shared_ptr<Context> NewContextImpl(std::shared_ptr<IFullProjection> content) const = 0;
};

class RangeCurve;
class RangeXYCurve;

// A pixel index pair; (INT32_MIN, INT32_MIN) is the undefined point.
struct DiscreteCoord {
  int32_t x, y;
  bool operator==(const DiscreteCoord& o) const { return x == o.x && y == o.y; }
};
// Device point to pixel indices, ties to even; the undefined point for NaN.
DiscreteCoord Discretize(const Vector2& device);

// The mapping of everything that quantizes.
class VMap {
 public:
  virtual ~VMap() = default;
  Vector2 Map(const Vector2& plane) const { return MapImpl(plane); }
  Vector2 Unmap(const Vector2& device) const { return UnmapImpl(device); }

 protected:
  friend class RangeCurve;
  friend class RangeXYCurve;
  virtual Vector2 MapImpl(const Vector2& plane) const = 0;
  virtual Vector2 UnmapImpl(const Vector2& device) const = 0;
  // Forward through the boundary projection, or the content projection.
  virtual Vector2 operator()(const SphericalCycle& s, bool useContent) const = 0;
  virtual SphericalCycle operator()(const Vector2& plane, bool useContent) const = 0;
  virtual bool InDomain(const SphericalCycle& s, bool useContent) const = 0;
};

typedef PixelMap<4> WorkMap;

// The affine frame and outline drawing shared by the rasterised maps.
class QuantizingMap : public VMap {
 public:
  QuantizingMap();
  ~QuantizingMap() override;

  // M, with the plane point corner landing on device (-0.5, -0.5).
  void SetUserMatrix(const GraphicsMatrix& user, const Vector2& corner);
  const GraphicsMatrix& GetUserMatrix() const { return fUser; }
  const GraphicsMatrix& GetUserToDeviceMatrix() const { return fUserToDevice; }
  const GraphicsMatrix& GetInvUserMatrix() const { return fUserInverse; }
  const GraphicsMatrix& GetDeviceToUserMatrix() const { return fDeviceToUser; }
  // A copy of the matrix a kind names, or of its inverse; the identity for any other kind.
  GraphicsMatrix Get(MatrixKind kind, bool inverse) const;
  const std::shared_ptr<IBoundingPixels::Accumulator>& Accumulator() const { return fAccumulator; }

  static unsigned char FromTerior(IRegionMap::Terior t) { return uint8_t(t); }
  // Appends the rounded midpoints of consecutive samples of every run.
  static void Quantize(const ParameterVectorListArray& runs, std::vector<DiscreteCoord>* out, Vector2* low,
                       Vector2* high);
  // Writes code at every coordinate inside the map; without overwrite exterior pixels stay.
  static void Pixelize(WorkMap* map, const std::vector<DiscreteCoord>& coords, unsigned char code, bool overwrite);
  void DrawRangeBounds(WorkMap* map, std::shared_ptr<const std::vector<std::shared_ptr<IPlanePath::IReadable>>> bounds,
                       std::shared_ptr<RangeXYCurve> curve, Vector2* low, Vector2* high, bool accumulate,
                       bool reverses);
  void DrawDomainBounds(WorkMap* map, std::shared_ptr<const UserPath> boundary, std::shared_ptr<RangeCurve> curve,
                        Vector2* low, Vector2* high, bool fill, IProjectionBase* projection);
  bool AppendInteriorPoints(const IProjectionBase& projection, std::shared_ptr<const UserPath> boundary,
                            const ParameterVectorListArray& runs, std::vector<DiscreteCoord>& seeds) const;
  static void TransferPixels(const WorkMap& from, WorkMap& to, IRegionMap::Terior code);
  static void ReplacePixels(WorkMap& map, IRegionMap::Terior from, IRegionMap::Terior to);
  static void NeighborsInterior(const WorkMap& map, unsigned x, unsigned y, unsigned* edge, unsigned* interior,
                                unsigned* exterior, unsigned* unknown);
  void FindExtents(const WorkMap& map, Vector2& low, Vector2& high, Vector2& domainLow, Vector2& domainHigh) const;
  void FindExtents(const WorkMap& map, Vector2* low, Vector2* high) const;
  std::shared_ptr<PixelMap<2>> ConvertPixMapToQueryMap(const WorkMap& map) const;

 protected:
  Vector2 MapImpl(const Vector2& plane) const override { return fPlaneToDevice.Apply(plane); }
  Vector2 UnmapImpl(const Vector2& device) const override { return fDeviceToPlane.Apply(device); }
  // Sets M and U directly and derives the other four.
  void SetMatrices(const GraphicsMatrix& user, const GraphicsMatrix& userToDevice);

  GraphicsMatrix fPlaneToDevice, fUser, fUserToDevice, fDeviceToPlane, fUserInverse, fDeviceToUser;
  std::shared_ptr<IBoundingPixels::Accumulator> fAccumulator;
};

// True when a pixel of the 3 x 3 block around (x, y) inside the map holds another code.
bool OnEdge(WorkMap& map, unsigned char code, unsigned x, unsigned y);

// The device image of one small-circle arc through the content projection.
class RangeCurve : public IParametricCurve {
 public:
  explicit RangeCurve(const VMap* map) : fMap(map) {}
  void SetArc(const SmallCircle& arc) { fArc = arc; }

 protected:
  Vector2 FImpl(UnitParameter t) const override;

 private:
  const VMap* fMap;
  std::optional<SmallCircle> fArc;
};

// The device image of one plane curve.
class RangeXYCurve : public IParametricCurve {
 public:
  explicit RangeXYCurve(const VMap* map) : fMap(map) {}
  void Initialize(std::shared_ptr<const IParametricCurve> curve) { fCurve = std::move(curve); }

 protected:
  Vector2 FImpl(UnitParameter t) const override;
  const VMap* fMap;
  std::shared_ptr<const IParametricCurve> fCurve;
};

// Undefined outside a device clip box.
class ClippedRangeXYCurve : public RangeXYCurve {
 public:
  ClippedRangeXYCurve(const VMap* map, double minX, double maxY, double maxX, double minY)
      : RangeXYCurve(map), fMinX(minX), fMaxY(maxY), fMaxX(maxX), fMinY(minY) {}

 protected:
  Vector2 FImpl(UnitParameter t) const override;

 private:
  double fMinX, fMaxY, fMaxX, fMinY;
};

// A range map answered from a 2-bit query map of the raster.
class RangeMap : public QuantizingMap, public virtual Class {
 public:
  typedef PixelMap<2> QueryMap;

 protected:
  RangeMap();
  RangeMap(const GraphicsMatrix& user, const GraphicsMatrix& userToDevice, std::shared_ptr<const UserPath> boundary,
           std::shared_ptr<QueryMap> queryMap, std::shared_ptr<const IBoundingPixels::Class> boundingPixels);
  ~RangeMap() override;

  // Construction.
  virtual void InitializeMap(WorkMap& map) const;
  virtual void CropBounds(std::shared_ptr<WorkMap>& map, IFullProjection& projection,
                          std::shared_ptr<RangeXYCurve> curve);
  virtual void FillBounds(WorkMap& map, std::shared_ptr<const UserPath> boundary, bool useContent, const Rect2& crop);
  virtual bool IntersectMaps(const WorkMap& a, const WorkMap& b, WorkMap* out) const;
  bool HandledUnknownPixel(WorkMap& map, const Rect2& crop, bool useContent, std::shared_ptr<const UserPath> boundary,
                           unsigned x, unsigned y) const;
  void PareSpurious(WorkMap& map, std::shared_ptr<const UserPath> boundary, bool useContent,
                    bool pareDomainEdges) const;
  // Makes the query map of a finished working raster.
  void SetQueryMap(std::shared_ptr<QueryMap> queryMap);

  unsigned WidthImpl() const override { return fWidth; }
  unsigned HeightImpl() const override { return fHeight; }
  bool PixelToUserImpl(Context& ctx, unsigned x, unsigned y, Vector2& user) const override;
  bool UserToPixelImpl(Context& ctx, const Vector2& user, unsigned& x, unsigned& y) const override;
  GraphicsMatrix GetMatrixImpl(MatrixKind kind, bool inverse) const override { return Get(kind, inverse); }
  IRegionMap::Terior GetTeriorImpl(const Vector2& user) const override;
  IRegionMap::Terior GetTeriorImpl(unsigned x, unsigned y) const override;
  virtual bool InsideImpl(Context& ctx, const Vector2& user, SphericalCycle* where, bool wantCoordinates) const;
  bool InsideImpl(Context& ctx, const Vector2& user, SphericalCycle* where) const override {
    return InsideImpl(ctx, user, where, where != nullptr);
  }
  virtual bool InsideImpl(Context& ctx, unsigned x, unsigned y, SphericalCycle* where, bool wantCoordinates,
                          bool checkRange) const;
  bool InsideImpl(Context& ctx, unsigned x, unsigned y, SphericalCycle* where, bool checkRange) const override {
    return InsideImpl(ctx, x, y, where, where != nullptr, checkRange);
  }
  bool InsideMaybeImpl(const Vector2& user) const override { return MayShow(GetTeriorImpl(user)); }
  bool InsideMaybeImpl(unsigned x, unsigned y) const override { return MayShow(GetTeriorImpl(x, y)); }
  bool OutsideMaybeImpl(const Vector2& user) const override { return MayHide(GetTeriorImpl(user)); }
  bool OutsideMaybeImpl(unsigned x, unsigned y) const override { return MayHide(GetTeriorImpl(x, y)); }
  bool EdgeImpl(const Vector2& user) const override { return GetTeriorImpl(user) == IRegionMap::Terior::Edge; }
  bool EdgeImpl(unsigned x, unsigned y) const override { return GetTeriorImpl(x, y) == IRegionMap::Terior::Edge; }
  double PixelFractionImpl(const Vector2& user) const override;
  double PixelFractionImpl(unsigned x, unsigned y) const override;

  using VMap::operator();
  // Inverse projection of a plane point through the boundary projection, or the content projection.
  virtual SphericalCycle operator()(ContextImpl& ctx, const Vector2& plane, bool useContent) const = 0;
  // Forward projection.
  virtual Vector2 operator()(ContextImpl& ctx, const SphericalCycle& s, bool useContent) const = 0;

  // The plane point of a user point (M^-1; a compressed user space undoes its compression).
  virtual Vector2 UserToPlane(const Vector2& user) const { return fUserInverse.Apply(user); }

  static bool MayShow(IRegionMap::Terior t) { return (uint8_t(t) & 2) != 0; }
  static bool MayHide(IRegionMap::Terior t) {
    return t == IRegionMap::Terior::Exterior || t == IRegionMap::Terior::Edge;
  }

  std::shared_ptr<const UserPath> fBoundary;
  std::shared_ptr<QueryMap> fQueryMap;
  std::shared_ptr<const IBoundingPixels::Class> fBoundingPixels;
  // Codes of unknown, edge, interior fill and exterior fill.
  unsigned char fCodes[4] = {0, 3, 2, 1};
  uint32_t fWidth = 0, fHeight = 0;

 private:
  IRegionMap::Terior OuterTerior() const;
  double FractionAt(IRegionMap::Terior t, const Vector2& device) const;
  // The content inverse of plane point p, accepted when valid, round-tripping and inside the boundary.
  bool Acceptable(ContextImpl& ctx, const Vector2& p, SphericalCycle& s) const;
};

}  // namespace IRangeMap
