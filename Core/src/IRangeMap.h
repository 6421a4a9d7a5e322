/*
 * Defines how callers ask a rasterised map what lies at a pixel or user point, and how the answer
 * is reached. A caller takes a Context from NewContext and passes it to the coordinate conversions
 * and the Inside tests, which may need projections; the queries on a pixel's class take none.
 * Class forwards its public calls to protected virtual methods. RangeMap implements many of them
 * on top of the matrices of MapMatrices and a shared query map, and leaves the projection itself
 * to derived classes through two call operators, which receive a ContextImpl.
 */
#pragma once
// Range maps: the pixel raster of a map classified against what the map shows,
// with conversions between pixel, user, plane and spherical coordinates.
#include <cstdint>
#include <exception>
#include <memory>

#include "Coordinates.h"
#include "GraphicsMatrix.h"
#include "IRegionMap.h"

class IFullProjection;
class UserPath;
template <unsigned bits>
class PixelMap;
namespace IBoundingPixels {
class Class;
}

namespace IRangeMap {

enum class MatrixKind : int { User = 0, PlaneToDevice = 1, UserToDevice = 2 };

// The code is stored as a plain number, so an Error can also carry a value that the enum does not
// list.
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
  // Inside the class this method hides the enum of the same name, so the type has to be written as
  // "enum Code" while the enumerators stay usable directly.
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

// Projection returns a raw pointer that holds only as long as something keeps the projection
// alive, as this context does; the getters of the base class return a share in the ownership,
// which may outlast the context.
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
  // Must stay declared before the two shared pointers. Members are initialised in declaration
  // order, and this array reads the raw pointers out of the constructor's parameters before those
  // are moved from; placed last, it would hold two nulls.
  IFullProjection* fProjections[2];
  std::shared_ptr<IFullProjection> fContent;
  std::shared_ptr<IFullProjection> fBoundary;
};

// The failure value of a spherical result.
inline SphericalCycle NoPoint() { return SphericalCycle(vrm::Nan, vrm::Nan, 0, 0); }
// Latitude and longitude in range and a height that is not NaN.
inline bool ValidPoint(const Spherical& s) {
  // A NaN angle fails its comparisons and is rejected by them; the height needs the comparison
  // with itself, which is false just for NaN. An infinite height passes.
  return s.phi >= -vrm::piHalf && s.phi <= vrm::piHalf && s.lambda >= -vrm::pi && s.lambda <= vrm::pi &&
         s.height == s.height;
}
// A device coordinate rounded to the nearest index, ties to even; false (and
// the undefined index) beyond the 32-bit range, infinities and NaN included.
bool DeviceIndex(double v, int32_t& index);

// Callers use the non-virtual methods and implementations override the protected Impl methods, so
// the two sets of names can change apart. Many queries come in two forms: a Vector2 is a point in
// user coordinates, while a pair of unsigned values is a pixel index.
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
  // RangeMap accepts a null where and then asks for the test alone, without coordinates.
  bool Inside(Context& ctx, const Vector2& user, SphericalCycle* where) const { return InsideImpl(ctx, user, where); }
  bool Inside(Context& ctx, unsigned x, unsigned y, SphericalCycle* where, bool checkRange) const {
    return InsideImpl(ctx, x, y, where, checkRange);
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
  void Margins(unsigned& left, unsigned& top, unsigned& right, unsigned& bottom) const {
    MarginsImpl(left, top, right, bottom);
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
  // A derived class that declares one overload of an Impl name hides the other for calls made
  // through that class, so both forms are best overridden together.
  virtual IRegionMap::Terior GetTeriorImpl(const Vector2& user) const = 0;
  virtual IRegionMap::Terior GetTeriorImpl(unsigned x, unsigned y) const = 0;
  virtual bool InsideImpl(Context& ctx, const Vector2& user, SphericalCycle* where) const = 0;
  virtual bool InsideImpl(Context& ctx, unsigned x, unsigned y, SphericalCycle* where, bool checkRange) const = 0;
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
  virtual void MarginsImpl(unsigned& left, unsigned& top, unsigned& right, unsigned& bottom) const = 0;
  virtual std::shared_ptr<Context> NewContextImpl() const = 0;
  virtual std::shared_ptr<Context> NewContextImpl(std::shared_ptr<IFullProjection> content) const = 0;
};

// The six matrices of a rasterised map: M (plane to user), U (user to
// device), their composite and the three inverses.
class MapMatrices {
 public:
  MapMatrices() = default;
  MapMatrices(const GraphicsMatrix& user, const GraphicsMatrix& userToDevice);
  // A copy of the matrix a kind names, or of its inverse; the identity for any other kind.
  GraphicsMatrix Get(MatrixKind kind, bool inverse) const;

 protected:
  // The composite and the inverses follow from the user and user-to-device matrices. Changing one
  // of the six alone would make conversions there and back disagree.
  GraphicsMatrix fUser, fUserInverse;
  GraphicsMatrix fPlaneToDevice, fDeviceToPlane;
  GraphicsMatrix fUserToDevice, fDeviceToUser;
};

// A range map answered from a 2-bit query map of the raster.
class RangeMap : public MapMatrices, public virtual Class {
 public:
  // Two bits per pixel are just enough for the four Terior values, 0 to 3.
  typedef PixelMap<2> QueryMap;

 protected:
  // Reachable only from derived classes, which have to supply both projection operators before an
  // object can exist.
  RangeMap(const GraphicsMatrix& user, const GraphicsMatrix& userToDevice, std::shared_ptr<const UserPath> boundary,
           std::shared_ptr<QueryMap> queryMap, std::shared_ptr<const IBoundingPixels::Class> boundingPixels);
  ~RangeMap() override;

  unsigned WidthImpl() const override { return fWidth; }
  unsigned HeightImpl() const override { return fHeight; }
  bool PixelToUserImpl(Context& ctx, unsigned x, unsigned y, Vector2& user) const override;
  bool UserToPixelImpl(Context& ctx, const Vector2& user, unsigned& x, unsigned& y) const override;
  GraphicsMatrix GetMatrixImpl(MatrixKind kind, bool inverse) const override { return Get(kind, inverse); }
  IRegionMap::Terior GetTeriorImpl(const Vector2& user) const override;
  IRegionMap::Terior GetTeriorImpl(unsigned x, unsigned y) const override;
  // The InsideImpl overloads differ by argument count: three or four for a user point, five or six
  // for a pixel. In the longest form wantCoordinates comes before checkRange; both are bool, so a
  // swapped pair would still compile.
  virtual bool InsideImpl(Context& ctx, const Vector2& user, SphericalCycle* where, bool wantCoordinates) const;
  // Turns the public form into the longer one: a null where becomes wantCoordinates = false, so an
  // override of the longer form sees both kinds of call.
  bool InsideImpl(Context& ctx, const Vector2& user, SphericalCycle* where) const override {
    return InsideImpl(ctx, user, where, where != nullptr);
  }
  virtual bool InsideImpl(Context& ctx, unsigned x, unsigned y, SphericalCycle* where, bool wantCoordinates,
                          bool checkRange) const;
  bool InsideImpl(Context& ctx, unsigned x, unsigned y, SphericalCycle* where, bool checkRange) const override {
    return InsideImpl(ctx, x, y, where, where != nullptr, checkRange);
  }
  // The Maybe and Edge answers rest on the Terior alone and never project, so they are coarser
  // than InsideImpl: an Edge pixel counts as maybe inside and maybe outside at once.
  bool InsideMaybeImpl(const Vector2& user) const override { return MayShow(GetTeriorImpl(user)); }
  bool InsideMaybeImpl(unsigned x, unsigned y) const override { return MayShow(GetTeriorImpl(x, y)); }
  bool OutsideMaybeImpl(const Vector2& user) const override { return MayHide(GetTeriorImpl(user)); }
  bool OutsideMaybeImpl(unsigned x, unsigned y) const override { return MayHide(GetTeriorImpl(x, y)); }
  bool EdgeImpl(const Vector2& user) const override { return GetTeriorImpl(user) == IRegionMap::Terior::Edge; }
  bool EdgeImpl(unsigned x, unsigned y) const override { return GetTeriorImpl(x, y) == IRegionMap::Terior::Edge; }
  double PixelFractionImpl(const Vector2& user) const override;
  double PixelFractionImpl(unsigned x, unsigned y) const override;

  // Inverse projection of a plane point through the boundary projection, or the content projection.
  virtual SphericalCycle operator()(ContextImpl& ctx, const Vector2& plane, bool useContent) const = 0;
  // Forward projection.
  virtual Vector2 operator()(ContextImpl& ctx, const SphericalCycle& s, bool useContent) const = 0;

  // Tests bit 1 of the class: Interior (2) and Edge (3) have it, Unknown (0) and Exterior (1) do
  // not. Renumbering Terior would break this test.
  static bool MayShow(IRegionMap::Terior t) { return (uint8_t(t) & 2) != 0; }
  // Not the opposite of MayShow: Edge satisfies both and Unknown satisfies neither. A false
  // InsideMaybe therefore does not prove that a pixel is outside.
  static bool MayHide(IRegionMap::Terior t) {
    return t == IRegionMap::Terior::Exterior || t == IRegionMap::Terior::Edge;
  }

  std::shared_ptr<const UserPath> fBoundary;
  // Shared through a non-const pointer, unlike the boundary and the bounding pixels, so a change
  // made by another holder shows up in this map.
  std::shared_ptr<QueryMap> fQueryMap;
  std::shared_ptr<const IBoundingPixels::Class> fBoundingPixels;
  uint32_t fWidth, fHeight;

 private:
  IRegionMap::Terior OuterTerior() const;
  double FractionAt(IRegionMap::Terior t, const Vector2& device) const;
  // The content inverse of plane point p, accepted when valid, round-tripping and inside the boundary.
  bool Acceptable(ContextImpl& ctx, const Vector2& p, SphericalCycle& s) const;
};

}  // namespace IRangeMap
