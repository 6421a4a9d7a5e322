/*
 * Answers position, extent and coverage questions for a longitude-latitude raster by arithmetic on
 * its rectangle. NewPlateCarreeRangeMap checks and wraps the limits, then the constructor derives
 * the exact corners fP1 and fP2, the pixel grid rounded outwards around them (fX0, fY0, fX1, fY1)
 * and the matrices. The exact corners decide what lies in the extent and the grid decides what
 * lies in the raster, so an outer pixel can belong to the raster while its centre is outside the
 * extent. User y grows upwards, pixel rows count downwards.
 */
#include "PlateCarreeRangeMap.h"

#include <algorithm>
#include <cmath>

#include "AspectList.h"
#include "Datum.h"
#include "FullProjection.h"
#include "ProjectionManager.h"

namespace IRangeMap {

using IRegionMap::Terior;

namespace {

// v wrapped into [-pi, pi) when it lies outside [-pi, pi].
double Wrap(double v) {
  // Both ends are kept, so a full globe's east limit of pi is not folded onto -pi. 3pi/2 is
  // outside and becomes -pi/2.
  if (v >= -vrm::pi && v <= vrm::pi) return v;
  return v - std::floor((v + vrm::pi) / vrm::twoPi) * vrm::twoPi;
}

// Rounds to 1/65536 so that noise beside an integer does not cost a whole pixel: 10.000001 becomes
// 10, and its ceil is 10, not 11.
double Snap(double v) { return std::nearbyint(65536 * v) / 65536; }

// The registered plate carrée of the first aspect on the GRS 1980 authalic sphere, with
// its default parameters, as a full projection.
std::shared_ptr<IFullProjection> PlateCarreeOnAuthalicSphere() {
  const ProjectionFactoryPtr factory = GetProjectionByName(UTF8String("plate carrée"))->Aspects()->Nth(0);
  const auto datum = std::make_shared<const Datum>(DefaultSphericalDatum());
  const ProjectionCenter centre(vrm::Latitude(0), vrm::Longitude(0), vrm::Radians(0));
  return NewFullProjection(factory->New(datum, centre, centre, factory->GetDefaultParameters()), datum);
}

}  // namespace

PlateCarreeRangeMap::PlateCarreeRangeMap(double north, double west, double south, double east,
                                         const GraphicsMatrix& user, PCProjectionMaker projection)
    : fUser(user), fProjection(projection ? std::move(projection) : PCProjectionMaker(PlateCarreeOnAuthalicSphere)) {
  // The west limit is placed at plane x = -pi, which keeps a raster across the antimeridian in one
  // piece. West 170 and east -170 degrees give an unwrapped east of 190, fLambda0 = -10 and xe =
  // -160, a span of 20 degrees.
  const double eastUnwrapped = east < west ? east + vrm::twoPi : east;
  fLambda0 = Wrap(west + vrm::pi);
  const double xe = Wrap(eastUnwrapped - fLambda0);
  fP1 = user.Apply(Vector2(-vrm::pi, north));
  fP2 = user.Apply(Vector2(xe, south));
  fX0 = std::floor(Snap(fP1.x));
  fY0 = std::ceil(Snap(fP1.y));
  fX1 = std::ceil(Snap(fP2.x));
  fY1 = std::floor(Snap(fP2.y));
  fInner0 = Vector2(fX0 + 1, fY0 - 1);
  fInner1 = Vector2(fX1 - 1, fY1 + 1);
  const double w = fX1 - fX0, h = fY0 - fY1;
  // The range test comes before the cast because converting an out-of-range double is undefined;
  // NaN fails it too and gives 0.
  fWidth = w > 0 && w < 4294967296.0 ? uint32_t(w) : 0;
  fHeight = h > 0 && h < 4294967296.0 ? uint32_t(h) : 0;
  fUserToDevice = GraphicsMatrix(1, 0, 0, -1, -0.5 - fP1.x, fP1.y - 0.5);
  fDeviceToUser = GraphicsMatrix(1, 0, 0, -1, 0.5 + fP1.x, fP1.y - 0.5);
  fUserInverse = !user;
  fK = GraphicsMatrix(user.a, -user.b, user.c, -user.d, fUserToDevice.tx, fUserToDevice.ty);
  fKInverse = !fK;
}

GraphicsMatrix PlateCarreeRangeMap::GetMatrixImpl(MatrixKind kind, bool inverse) const {
  switch (kind) {
    case MatrixKind::User: return inverse ? fUserInverse : fUser;
    case MatrixKind::PlaneToDevice: return inverse ? fKInverse : fK;
    case MatrixKind::UserToDevice: return inverse ? fDeviceToUser : fUserToDevice;
  }
  return GraphicsMatrix();
}

bool PlateCarreeRangeMap::PixelToUserImpl(Context&, unsigned x, unsigned y, Vector2& user) const {
  // The point is written even for a pixel beyond the raster; only the result tells them apart.
  user = PixelUser(x, y);
  return x < fWidth && y < fHeight;
}

bool PlateCarreeRangeMap::UserToPixelImpl(Context&, const Vector2& user, unsigned& x, unsigned& y) const {
  int32_t ix, iy;
  // Measured from the centre of pixel (0, 0). The single & runs both calls even when the first
  // fails, whereas && would skip the one for iy, which is read below.
  const bool defined = DeviceIndex(user.x - LeftImpl(), ix) & DeviceIndex(TopImpl() - user.y, iy);
  x = unsigned(ix);
  y = unsigned(iy);
  return defined && ix >= 0 && iy >= 0 && x < fWidth && y < fHeight;
}

bool PlateCarreeRangeMap::InExtent(const Vector2& u) const {
  return fP1.x <= u.x && u.x <= fP2.x && fP2.y <= u.y && u.y <= fP1.y;
}

Terior PlateCarreeRangeMap::GetTeriorImpl(const Vector2& user) const {
  return InExtent(user) ? Terior::Interior : Terior::Exterior;
}

// Classified by the pixel's own user point, so pixel and user forms agree at any scale and offset.
Terior PlateCarreeRangeMap::GetTeriorImpl(unsigned x, unsigned y) const {
  if (x >= fWidth || y >= fHeight) return Terior::Exterior;
  // With fP1.x = 0.7 the first column's centre, 0.5, is outside the extent, so the pixel is Edge;
  // with 0.3 it can be Interior.
  return InExtent(PixelUser(x, y)) ? Terior::Interior : Terior::Edge;
}

bool PlateCarreeRangeMap::InsideImpl(Context&, const Vector2& user, SphericalCycle* where) const {
  if (!InExtent(user)) return false;
  if (where) {
    const Vector2 p = fUserInverse.Apply(user);
    where->phi = p.y;
    where->lambda = Wrap(p.x + fLambda0);
  }
  return true;
}

bool PlateCarreeRangeMap::InsideImpl(Context&, unsigned x, unsigned y, SphericalCycle* where, bool) const {
  if (x >= fWidth || y >= fHeight) return false;
  if (where) {
    // Pixels of the raster are accepted even when their centre is outside the extent, so the
    // centre can fall past a pole or the map's side. Clamping brings it back to a valid latitude
    // and within one turn.
    const Vector2 p = fUserInverse.Apply(PixelUser(x, y));
    where->phi = std::clamp(p.y, -vrm::piHalf, vrm::piHalf);
    where->lambda = Wrap(std::clamp(p.x, -vrm::pi, vrm::pi) + fLambda0);
  }
  return true;
}

bool PlateCarreeRangeMap::InsideMaybeImpl(const Vector2& u) const {
  return fX0 <= u.x && u.x <= fX1 && fY1 <= u.y && u.y <= fY0;
}

bool PlateCarreeRangeMap::OutsideMaybeImpl(const Vector2& u) const {
  return u.y <= fY1 + 1 || u.y >= fY0 - 1 || u.x <= fX0 + 1 || u.x >= fX1 - 1;
}

bool PlateCarreeRangeMap::OutsideMaybeImpl(unsigned x, unsigned y) const {
  return x == 0 || y == 0 || x + 1 == fWidth || y + 1 == fHeight;
}

double PlateCarreeRangeMap::Fraction(bool firstColumn, bool lastColumn, bool topRow, bool bottomRow) const {
  double f = 1;
  if (firstColumn) f = (fX0 + 1) - fP1.x;
  else if (lastColumn) f = fP2.x - (fX1 - 1);
  if (bottomRow) f *= (fY1 + 1) - fP2.y;
  else if (topRow) f *= fP1.y - (fY0 - 1);
  return std::clamp(f, 0.0, 1.0);
}

double PlateCarreeRangeMap::PixelFractionImpl(const Vector2& u) const {
  if (!(fX0 < u.x && u.x < fX1 && fY1 < u.y && u.y < fY0)) return 0;
  if (fX0 + 1 <= u.x && u.x <= fX1 - 1 && fY1 + 1 <= u.y && u.y <= fY0 - 1) return 1;
  return Fraction(u.x <= fX0 + 1, u.x >= fX1 - 1, u.y >= fY0 - 1, u.y <= fY1 + 1);
}

double PlateCarreeRangeMap::PixelFractionImpl(unsigned x, unsigned y) const {
  if (x >= fWidth || y >= fHeight) return 0;
  return Fraction(x == 0, x + 1 == fWidth, y == 0, y + 1 == fHeight);
}

std::shared_ptr<Context> PlateCarreeRangeMap::NewContextImpl() const {
  return std::make_shared<PCContext>(fProjection ? fProjection() : nullptr);
}

std::shared_ptr<Class> NewPlateCarreeRangeMap(vrm::Latitude north, vrm::Longitude west, vrm::Latitude south,
                                              vrm::Longitude east, const GraphicsMatrix& user,
                                              PCProjectionMaker projection) {
  const double n = north, s = south;
  double w = west, e = east;
  // Latitudes beyond the poles are refused too.
  if (!(s < n) || !(n >= -vrm::piHalf && n <= vrm::piHalf) || !(s >= -vrm::piHalf && s <= vrm::piHalf) ||
      std::isnan(w) || std::isnan(e))
    throw Error(Error::IncoherentBoundary);
  if (w < -vrm::pi || w > vrm::pi) w = Wrap(w);
  if (e < -vrm::pi || e > vrm::pi) e = Wrap(e);
  // Both limits at -pi mean the full circle here; left alone, they would give an extent of zero
  // width.
  if (w == -vrm::pi && e == -vrm::pi) e = vrm::pi;
  return std::make_shared<PlateCarreeRangeMap>(n, w, s, e, user, std::move(projection));
}

}  // namespace IRangeMap
