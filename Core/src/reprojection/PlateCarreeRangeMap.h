#pragma once
// The range map of a raster evenly spaced in longitude and latitude: every
// answer follows from the extent rectangle, nothing is rasterised.
#include <functional>
#include <memory>

#include "IRangeMap.h"
#include "VrmBase.h"

namespace IRangeMap {

// Makes the plate carrée projection a context carries.
typedef std::function<std::shared_ptr<IFullProjection>()> PCProjectionMaker;

class PCContext : public Context {
 public:
  // Boundary and content projection are the same projection.
  explicit PCContext(std::shared_ptr<IFullProjection> projection) : fBoundary(projection), fContent(projection) {}

 protected:
  std::shared_ptr<IFullProjection> GetBoundaryProjectionImpl() const override { return fBoundary; }
  std::shared_ptr<IFullProjection> GetContentProjectionImpl() const override { return fContent; }

 private:
  std::shared_ptr<IFullProjection> fBoundary, fContent;
};

class PlateCarreeRangeMap : public Class {
 public:
  // Limits already checked and wrapped by NewPlateCarreeRangeMap.
  PlateCarreeRangeMap(double north, double west, double south, double east, const GraphicsMatrix& user,
                      PCProjectionMaker projection);

  double CentralLongitude() const { return fLambda0; }
  Vector2 NorthWest() const { return fP1; }
  Vector2 SouthEast() const { return fP2; }

 protected:
  unsigned WidthImpl() const override { return fWidth; }
  unsigned HeightImpl() const override { return fHeight; }
  bool PixelToUserImpl(Context& ctx, unsigned x, unsigned y, Vector2& user) const override;
  bool UserToPixelImpl(Context& ctx, const Vector2& user, unsigned& x, unsigned& y) const override;
  GraphicsMatrix GetMatrixImpl(MatrixKind kind, bool inverse) const override;
  IRegionMap::Terior GetTeriorImpl(const Vector2& user) const override;
  IRegionMap::Terior GetTeriorImpl(unsigned x, unsigned y) const override;
  bool InsideImpl(Context& ctx, const Vector2& user, SphericalCycle* where) const override;
  bool InsideImpl(Context& ctx, unsigned x, unsigned y, SphericalCycle* where, bool checkRange) const override;
  bool InsideMaybeImpl(const Vector2& user) const override;
  bool InsideMaybeImpl(unsigned x, unsigned y) const override { return x < fWidth && y < fHeight; }
  bool OutsideMaybeImpl(const Vector2& user) const override;
  bool OutsideMaybeImpl(unsigned x, unsigned y) const override;
  bool EdgeImpl(const Vector2& user) const override { return InsideMaybeImpl(user) && OutsideMaybeImpl(user); }
  bool EdgeImpl(unsigned x, unsigned y) const override { return OutsideMaybeImpl(x, y); }
  double PixelFractionImpl(const Vector2& user) const override;
  double PixelFractionImpl(unsigned x, unsigned y) const override;
  double LeftImpl() const override { return fX0 + 0.5; }
  double RightImpl() const override { return fX1 - 0.5; }
  double TopImpl() const override { return fY0 - 0.5; }
  double BottomImpl() const override { return fY1 + 0.5; }
  double HorizontalIncrementImpl() const override { return 1; }
  double VerticalIncrementImpl() const override { return 1; }
  void MarginsImpl(unsigned& l, unsigned& t, unsigned& r, unsigned& b) const override { l = t = r = b = 0; }
  std::shared_ptr<Context> NewContextImpl() const override;
  std::shared_ptr<Context> NewContextImpl(std::shared_ptr<IFullProjection>) const override { return NewContextImpl(); }

 private:
  bool InExtent(const Vector2& user) const;
  double Fraction(bool firstColumn, bool lastColumn, bool topRow, bool bottomRow) const;
  // The user point of pixel (x, y)'s centre.
  Vector2 PixelUser(unsigned x, unsigned y) const { return Vector2(LeftImpl() + x, TopImpl() - double(y)); }

  GraphicsMatrix fK, fKInverse, fUser, fUserInverse, fUserToDevice, fDeviceToUser;
  Vector2 fP1, fP2;
  Vector2 fInner0, fInner1;
  double fX0, fY0, fX1, fY1;
  uint32_t fWidth, fHeight;
  double fLambda0;
  PCProjectionMaker fProjection;
};

// Error IncoherentBoundary unless south < north, both within [-pi/2, pi/2],
// and west and east are numbers. Without a maker, each context gets the registered
// "plate carrée" on the GRS 1980 authalic sphere.
std::shared_ptr<Class> NewPlateCarreeRangeMap(vrm::Latitude north, vrm::Longitude west, vrm::Latitude south,
                                              vrm::Longitude east, const GraphicsMatrix& user,
                                              PCProjectionMaker projection = nullptr);

}  // namespace IRangeMap
