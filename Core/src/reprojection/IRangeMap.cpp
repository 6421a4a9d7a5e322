/*
 * Answers whether a pixel or a user point shows part of the map, and where on the sphere it lies.
 * The query map gives a quick class first: interior and exterior are final for most questions,
 * while an edge is settled by projecting. User points are brought to device space and rounded to a
 * pixel to find their class, and plane points go through the inverse projection to the sphere. For
 * edges, Acceptable projects the result forward again and tests it against the boundary. The
 * projections come from the caller's context, and the query map must be set before any query.
 */
#include "IRangeMap.h"

#include <cmath>
#include <typeinfo>

#include "IBoundingPixels.h"
#include "PixelMap.h"
#include "UserPath.h"

namespace IRangeMap {

using IRegionMap::Terior;

// Contexts are ContextImpl itself, which the exact-type test finds without the cast's search
// of the class hierarchy (a query of every pixel pays for it).
ContextImpl& Impl(Context& context) {
  // A class derived from ContextImpl fails this test and is found by the cast below, which throws
  // std::bad_cast for an unrelated context.
  if (typeid(context) == typeid(ContextImpl)) return static_cast<ContextImpl&>(context);
  return dynamic_cast<ContextImpl&>(context);
}

const char* Error::what() const noexcept {
  switch (fCode) {
    case UnknownTerior: return "IRangeMapError: UnknownTerior";
    case IllegalPoint: return "IRangeMapError: Illegal point encountered";
    case CantAllocate: return "IRangeMapError: Can't allocate memory for the map";
    case CantFindInterior: return "IRangeMapError: Can't find map interior";
    case MapTooBig: return "IRangeMapError: The map is too big";
    case FreeMapSizeMismatch: return "IRangeMapError: The constructed FreeRangeMap doesn't match requested size";
    case IncoherentBoundary: return "IRangeMapError: The supplied boundary is incoherent";
    default: return "IRangeMapError: unknown error";
  }
}

bool DeviceIndex(double v, int32_t& index) {
  // In the default rounding mode 2.5 gives 2 and 3.5 gives 4. The negated range test also catches
  // NaN. INT32_MIN is itself a valid index, so only the return value tells failure from success.
  const double r = std::nearbyint(v);
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) {
    index = INT32_MIN;
    return false;
  }
  index = int32_t(r);
  return true;
}

GraphicsMatrix QuantizingMap::Get(MatrixKind kind, bool inverse) const {
  switch (kind) {
    case MatrixKind::User: return inverse ? fUserInverse : fUser;
    case MatrixKind::PlaneToDevice: return inverse ? fDeviceToPlane : fPlaneToDevice;
    case MatrixKind::UserToDevice: return inverse ? fDeviceToUser : fUserToDevice;
  }
  return GraphicsMatrix();
}

RangeMap::RangeMap(const GraphicsMatrix& user, const GraphicsMatrix& userToDevice,
                   std::shared_ptr<const UserPath> boundary, std::shared_ptr<QueryMap> queryMap,
                   std::shared_ptr<const IBoundingPixels::Class> boundingPixels)
    : fBoundary(std::move(boundary)),
      fQueryMap(std::move(queryMap)),
      fBoundingPixels(std::move(boundingPixels)),
      fWidth(fQueryMap->Width()),
      fHeight(fQueryMap->Height()) {
  SetMatrices(user, userToDevice);
}

RangeMap::RangeMap() = default;

void RangeMap::SetQueryMap(std::shared_ptr<QueryMap> queryMap) {
  // The cached sizes must change together with the map, because the bounds tests use them and not
  // the map.
  fQueryMap = std::move(queryMap);
  fWidth = fQueryMap->Width();
  fHeight = fQueryMap->Height();
}

RangeMap::~RangeMap() = default;

// Finds the class of everything beyond the raster by walking from pixel (0, 0) to the far corner,
// diagonally until one side is reached and then along it; a 4 by 2 map visits (0,0), (1,1), (2,1),
// (3,1). The first interior or exterior pixel decides: its own class if no edge was met before it,
// the opposite one otherwise. With no such pixel the answer is Exterior.
Terior RangeMap::OuterTerior() const {
  bool edge = false;
  unsigned x = 0, y = 0;
  for (;;) {
    switch (Terior(fQueryMap->Get(x, y))) {
      case Terior::Edge: edge = true; break;
      case Terior::Unknown: break;
      case Terior::Interior: return edge ? Terior::Exterior : Terior::Interior;
      case Terior::Exterior: return edge ? Terior::Interior : Terior::Exterior;
    }
    if (x + 1 >= fWidth && y + 1 >= fHeight) return Terior::Exterior;
    if (x + 1 < fWidth) ++x;
    if (y + 1 < fHeight) ++y;
  }
}

Terior RangeMap::GetTeriorImpl(unsigned x, unsigned y) const {
  if (x >= fWidth || y >= fHeight) return OuterTerior();
  return Terior(fQueryMap->Get(x, y));
}

Terior RangeMap::GetTeriorImpl(const Vector2& user) const {
  if (user.IsNan()) return Terior::Exterior;
  const Vector2 d = fUserToDevice.Apply(user);
  int32_t x, y;
  // Negative indices must be sorted out here, before the conversion to unsigned; indices too large
  // are left to the pixel overload.
  if (!DeviceIndex(d.x, x) || !DeviceIndex(d.y, y) || x < 0 || y < 0) return OuterTerior();
  return GetTeriorImpl(unsigned(x), unsigned(y));
}

bool RangeMap::PixelToUserImpl(Context& ctx, unsigned x, unsigned y, Vector2& user) const {
  const Terior t = GetTeriorImpl(x, y);
  if (!MayShow(t)) return false;
  user = fDeviceToUser.Apply(Vector2(x, y));
  // For an edge pixel the centre itself must pass the test, which is stricter than the pixel form
  // of InsideImpl. The user point has been written by then, even if the answer is false.
  return t == Terior::Interior || InsideImpl(ctx, user, nullptr);
}

bool RangeMap::UserToPixelImpl(Context& ctx, const Vector2& user, unsigned& x, unsigned& y) const {
  const Terior t = GetTeriorImpl(user);
  if (!MayShow(t)) return false;
  const Vector2 d = fUserToDevice.Apply(user);
  int32_t ix, iy;
  DeviceIndex(d.x, ix);
  DeviceIndex(d.y, iy);
  x = unsigned(ix);
  y = unsigned(iy);
  return t == Terior::Interior || InsideImpl(ctx, user, nullptr);
}

double RangeMap::FractionAt(Terior t, const Vector2& device) const {
  switch (t) {
    case Terior::Interior: return 1.0;
    // Without bounding pixels an edge counts as not covered at all.
    case Terior::Edge: return fBoundingPixels ? double(fBoundingPixels->InteriorFraction(device)) : 0.0;
    default: return 0.0;
  }
}

double RangeMap::PixelFractionImpl(const Vector2& user) const {
  return FractionAt(GetTeriorImpl(user), fUserToDevice.Apply(user));
}

double RangeMap::PixelFractionImpl(unsigned x, unsigned y) const {
  return FractionAt(GetTeriorImpl(x, y), Vector2(x, y));
}

// The squared distance limit of 1e-11 is about 3.2e-6 in plane units. The round trip rejects plane
// points whose inverse yields a position that does not map back to them. A map without a boundary
// accepts nothing, and s is written even on failure, so callers must reset or replace it.
bool RangeMap::Acceptable(ContextImpl& ctx, const Vector2& p, SphericalCycle& s) const {
  s = (*this)(ctx, p, true);
  if (!ValidPoint(s)) return false;
  const Vector2 q = (*this)(ctx, s, true);
  const double dx = q.x - p.x, dy = q.y - p.y;
  return dx * dx + dy * dy < 1e-11 && fBoundary && fBoundary->Inside(s);
}

bool RangeMap::InsideImpl(Context& context, const Vector2& user, SphericalCycle* where, bool wantCoordinates) const {
  ContextImpl& ctx = Impl(context);
  SphericalCycle local;
  SphericalCycle& r = where ? *where : local;
  const Terior t = GetTeriorImpl(user);
  if (t == Terior::Interior) {
    // An interior point needs no projection for the answer itself. When coordinates are not
    // wanted, where keeps what the caller had in it.
    if (wantCoordinates) r = (*this)(ctx, UserToPlane(user), true);
    return true;
  }
  if (t == Terior::Edge && Acceptable(ctx, UserToPlane(user), r)) return true;
  // Replaces whatever a failed Acceptable left behind.
  r = NoPoint();
  return false;
}

bool RangeMap::InsideImpl(Context& context, unsigned x, unsigned y, SphericalCycle* where, bool wantCoordinates,
                          bool checkRange) const {
  ContextImpl& ctx = Impl(context);
  // Set at once, so that an exterior pixel, or an interior one without wanted coordinates, still
  // leaves a defined value.
  if (where) *where = NoPoint();
  SphericalCycle local;
  SphericalCycle& r = where ? *where : local;
  const Terior t = GetTeriorImpl(x, y);
  if (!MayShow(t)) return false;
  const Vector2 centre(x, y);
  if (t == Terior::Interior) {
    if (wantCoordinates) r = (*this)(ctx, UnmapImpl(centre), true);
    return true;
  }
  const Vector2 p = UnmapImpl(centre);
  r = (*this)(ctx, p, true);
  // Without checkRange the round trip alone decides for the centre. The boundary is not consulted
  // here, unlike in Acceptable.
  if (!checkRange || ValidPoint(r)) {
    const Vector2 q = (*this)(ctx, r, true);
    const double dx = q.x - p.x, dy = q.y - p.y;
    if (dx * dx + dy * dy <= 1e-11) return true;
  }
  // Offsets in pixels, the corners before the sides. Staying below 0.5 keeps each sample within
  // this pixel.
  static const Vector2 kOffsets[] = {{-0.49, -0.49}, {0.49, 0.49}, {0.49, -0.49}, {-0.49, 0.49},
                                     {0, 0.49},      {0, -0.49},   {0.49, 0},     {-0.49, 0}};
  const Vector2* found = nullptr;
  for (const Vector2& o : kOffsets) {
    if (Acceptable(ctx, UnmapImpl(centre + o), r)) {
      found = &o;
      break;
    }
  }
  // An edge pixel counts as inside even when no sample is accepted.
  if (!found) return true;
  const SphericalCycle sample = r;
  // Halves the way from the centre, which failed, to the accepted offset, keeping hi on an
  // accepted point and lo on a refused one. It stops when they are less than 0.1 pixel apart: from
  // a corner the distance goes 0.69, 0.35, 0.17, 0.087, so three passes suffice.
  Vector2 lo(0, 0), hi = *found;
  for (int i = 0; i < 20; ++i) {
    const Vector2 mid((lo.x + hi.x) / 2, (lo.y + hi.y) / 2);
    SphericalCycle s;
    if (Acceptable(ctx, UnmapImpl(centre + mid), s)) hi = mid;
    else lo = mid;
    const double ex = hi.x - lo.x, ey = hi.y - lo.y;
    if (ex * ex + ey * ey < 0.01) {
      r = s;
      return true;
    }
  }
  r = sample;
  return true;
}

}  // namespace IRangeMap
