// The finitized, free and crop range maps.
#include "RangeMaps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "FullProjection.h"
#include "IBoundingPixels.h"
#include "PixelMap.h"
#include "ScopedDomainRestriction.h"
#include "SpecialSettings.h"
#include "ThreadStuff.h"
#include "UserPath.h"

namespace IRangeMap {

using IRegionMap::Terior;

namespace {

// The frame search and the zooms stop after this many passes.
constexpr unsigned kMaxPasses = 64;

bool Finite(const Vector2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }
bool HasNan(const Vector2& v) { return std::isnan(v.x) || std::isnan(v.y); }
double Rhe(double v) { return std::nearbyint(v); }

// A rounded margin; a negative one is no margin.
unsigned MarginFrom(double v) {
  const double r = Rhe(v);
  // The range test comes before the cast because converting an out-of-range double to unsigned is
  // undefined. NaN fails r > 0, so it gives 0 too, as does anything that rounds to 2^32 or more.
  return r > 0 && r < 4294967296.0 ? unsigned(r) : 0;
}

// A rounded size; NaN or negative gives 0.
unsigned SizeFrom(double v) {
  const double r = Rhe(v);
  return r > 0 && r < 4294967296.0 ? unsigned(r) : 0;
}

std::shared_ptr<IFullProjection> CloneFull(const std::shared_ptr<IFullProjection>& p) {
  // Clone returns a more general type, so the cast is checked at run time; a null input stays
  // null.
  return p ? std::dynamic_pointer_cast<IFullProjection>(p->Clone()) : nullptr;
}

// Step of the finitized map's frame search: a predicate on the squared half-diagonal q.
class FMRComp {
 public:
  virtual bool operator()(double q) const = 0;
  virtual ~FMRComp() = default;
};

// The edges' half-diagonal is under sqrt(5) pixels.
class FMRLittleComp : public FMRComp {
 public:
  bool operator()(double q) const override { return q < 5; }
};

// The half-diagonal is above R or below 0.9 R.
class FMRBigComp : public FMRComp {
 public:
  explicit FMRBigComp(const double* r2) : fR2(r2) {}
  // Both bounds are squared, 0.81 being 0.9 squared. The gap from 0.9 R to R lets the frame search
  // settle: the rescaling aims at 0.95 R, inside the gap, so a small shift of the extents in the
  // next pass does not trigger another rescale.
  bool operator()(double q) const override { return q > *fR2 || q < 0.81 * *fR2; }

 private:
  // A pointer, because FRMPalette writes R squared through its own pointer just before it calls
  // the comparison.
  const double* fR2;
};

// Rescales the frame so that the extents' half-diagonal becomes 0.95 R when comp holds.
class FRMPalette {
 public:
  FRMPalette(Vector2* low, Vector2* high, double* s, double* r, double* r2, const unsigned* d, Vector2* c)
      : fLow(low), fHigh(high), fS(s), fR(r), fR2(r2), fD(d), fC(c) {}
  // True means that the scale and centre were replaced. False leaves both as they were, either
  // because the scaled extents are not finite or because comp rejects q. NaN extents throw
  // instead, since no frame can be derived from them.
  bool operator()(const FMRComp& comp) const {
    if (HasNan(*fLow) || HasNan(*fHigh)) throw Error(Error::CantFindInterior);
    // The scale alone is enough here: the frame's translation would cancel in the differences
    // below.
    const Vector2 a(fLow->x * *fS, fLow->y * *fS), b(fHigh->x * *fS, fHigh->y * *fS);
    if (!Finite(a) || !Finite(b)) return false;
    *fR = double(uint32_t(*fD - 2)) * 0.25;
    *fR2 = *fR * *fR;
    // Half of the diagonal between the corners, in pixels. Corners 60 and 80 pixels apart give hx
    // = 30, hy = 40 and q = 2500, a half-diagonal of 50.
    const double hx = (a.x - b.x) / 2, hy = (a.y - b.y) / 2;
    const double q = hx * hx + hy * hy;
    if (!comp(q)) return false;
    *fC = Vector2((fLow->x + fHigh->x) / 2, (fLow->y + fHigh->y) / 2);
    *fS = *fS * 0.95 * std::sqrt(*fR2 / q);
    return true;
  }

 private:
  Vector2 *fLow, *fHigh;
  double *fS, *fR, *fR2;
  const unsigned* fD;
  Vector2* fC;
};

}  // namespace

// The comparison is negated so that a NaN sum, as from two equal infinities, also throws. The
// limit itself is already too big: with a limit of 100, corners 60 and 80 apart give 10000 <
// 10000, which is false, and the error is raised.
void CheckMapSize(const Vector2& low, const Vector2& high) {
  const double limit = SpecialSettings::GetMapMaxLinearPixels();
  const double dx = low.x - high.x, dy = low.y - high.y;
  if (HasNan(low) || HasNan(high) || !(dx * dx + dy * dy < limit * limit)) throw Error(Error::MapTooBig);
}

// ---------------------------------------------------------------- shared mapping slots

ProjectedRangeMap::ProjectedRangeMap(std::shared_ptr<IFullProjection> boundary,
                                     std::shared_ptr<IFullProjection> content, std::shared_ptr<const UserPath> path)
    : fBoundaryProjection(std::move(boundary)),
      fBoundary(fBoundaryProjection.get()),
      fContentProjection(std::move(content)),
      fContent(fContentProjection.get()) {
  // The base class has its own fBoundary, which holds the path. The projection pointer of this
  // class hides it, so the qualified name is needed here and wherever the path is meant.
  RangeMap::fBoundary = std::move(path);
}

ProjectedRangeMap::~ProjectedRangeMap() = default;

Vector2 ProjectedRangeMap::operator()(const SphericalCycle& s, bool useContent) const {
  return (*(useContent ? fContent : fBoundary))(s);
}

SphericalCycle ProjectedRangeMap::operator()(const Vector2& plane, bool useContent) const {
  return (*(useContent ? fContent : fBoundary))(plane);
}

bool ProjectedRangeMap::InDomain(const SphericalCycle& s, bool useContent) const {
  return (useContent ? fContent : fBoundary)->InDomain(s);
}

// The context overloads use the projections held by the context, where the overloads above use the
// map's own.
SphericalCycle ProjectedRangeMap::operator()(ContextImpl& ctx, const Vector2& plane, bool useContent) const {
  return (*ctx.Projection(useContent))(plane);
}

Vector2 ProjectedRangeMap::operator()(ContextImpl& ctx, const SphericalCycle& s, bool useContent) const {
  return (*ctx.Projection(useContent))(s);
}

namespace {

// Runs of the points i < count for which interior(i, plane) holds and whose plane points share
// their ordinate invert through the content projection's row, the bits of one inverse a point;
// other(i) answers every other point, all in the order of i.
template <class Interior, class Other>
void InvertRuns(IFullProjection& content, uint32_t count, SphericalCycle* where, Interior interior, Other other) {
  // Capacity of the stack buffer; a longer run is split into several row calls.
  constexpr uint32_t kRun = 256;
  double plane[kRun];
  double level = 0;
  uint32_t first = 0, n = 0;
  // A run covers consecutive indices, so its n results go to where + first onwards. Interior
  // points 0, 1 and 3 with another point at 2 give a row of two at index 0, then other(2), then a
  // row of one at index 3.
  const auto flush = [&] {
    if (n) content.InverseRow(plane, level, n, where + first);
    n = 0;
  };
  for (uint32_t i = 0; i < count; ++i) {
    Vector2 p;
    if (interior(i, p)) {
      // The ordinates are compared by their bits, not by value: 0.0 and -0.0 start separate runs,
      // while NaNs with the same bits stay in one.
      if (n == kRun || (n && std::memcmp(&p.y, &level, sizeof level) != 0)) flush();
      if (n == 0) {
        first = i;
        level = p.y;
      }
      plane[n++] = p.x;
      continue;
    }
    // The pending run must be written before the other point is answered; otherwise the order of i
    // would be lost, and the next run would no longer be contiguous with this one.
    flush();
    other(i);
  }
  // The last run has no following point to flush it.
  flush();
}

}  // namespace

// All points share the user ordinate y, but runs are formed on plane ordinates. Where UserToPlane
// undoes a radial compression, neighbours can get different ordinates and the runs become short.
void ProjectedRangeMap::InsideRowImpl(Context& context, const double* x, double y, uint32_t count,
                                      SphericalCycle* where) const {
  InvertRuns(
      *Impl(context).Projection(true), count, where,
      [&](uint32_t i, Vector2& p) {
        const Vector2 user(x[i], y);
        if (GetTeriorImpl(user) != IRegionMap::Terior::Interior) return false;
        p = UserToPlane(user);
        return true;
      },
      [&](uint32_t i) {
        where[i] = NoPoint();
        // The slot is set to NoPoint beforehand, so it has a defined value even if InsideImpl does
        // not write to it.
        InsideImpl(context, Vector2(x[i], y), &where[i]);
      });
}

void ProjectedRangeMap::InsideRowImpl(Context& context, const uint32_t* x, const uint32_t* y, uint32_t count,
                                      SphericalCycle* where, bool checkRange) const {
  InvertRuns(
      *Impl(context).Projection(true), count, where,
      [&](uint32_t i, Vector2& p) {
        if (GetTeriorImpl(x[i], y[i]) != IRegionMap::Terior::Interior) return false;
        // UnmapImpl is virtual, so each kind of map applies its own way from device to plane.
        p = UnmapImpl(Vector2(x[i], y[i]));
        return true;
      },
      [&](uint32_t i) {
        where[i] = NoPoint();
        InsideImpl(context, x[i], y[i], &where[i], checkRange);
      });
}

// Each context gets its own clones, and the row functions above invert through the context's
// content projection rather than through the map's.
std::shared_ptr<Context> ProjectedRangeMap::NewContextImpl() const {
  return std::make_shared<ContextImpl>(CloneFull(fBoundaryProjection), CloneFull(fContentProjection));
}

// The given content projection takes the place of the map's own and is cloned as well; the
// boundary still comes from the map.
std::shared_ptr<Context> ProjectedRangeMap::NewContextImpl(std::shared_ptr<IFullProjection> content) const {
  return std::make_shared<ContextImpl>(CloneFull(fBoundaryProjection), CloneFull(content));
}

double ProjectedRangeMap::LeftImpl() const { return fDeviceToUser.Apply(Vector2(0, 0)).x; }
// The width is converted before the subtraction, so a width of 0 gives -1 instead of wrapping
// around as unsigned.
double ProjectedRangeMap::RightImpl() const { return fDeviceToUser.Apply(Vector2(double(fWidth) - 1, 0)).x; }
double ProjectedRangeMap::TopImpl() const { return fDeviceToUser.Apply(Vector2(0, 0)).y; }
double ProjectedRangeMap::BottomImpl() const { return fDeviceToUser.Apply(Vector2(0, double(fHeight) - 1)).y; }

// ---------------------------------------------------------------- finitized map

FinitizedRangeMap::FinitizedRangeMap(std::shared_ptr<IFullProjection> boundary,
                                     std::shared_ptr<IFullProjection> content, std::shared_ptr<const UserPath> path,
                                     unsigned d)
    : ProjectedRangeMap(std::move(boundary), std::move(content), path), fDiameter(d) {
  // R is a quarter of d - 2, so the circle of radius 2R that stands for infinity leaves one pixel
  // on either side. With d = 258, R is 64 and the circle is 256 across. Both values must be set
  // before Build, whose curves map points through this object.
  fR = double(uint32_t(d - 2)) * 0.25;
  fR2 = fR * fR;
  Build(std::move(path));
}

// u (2R|u| - R^2) / |u|^2, computed without squaring |u| so that huge points stay finite.
Vector2 FinitizedRangeMap::Finitize(const Vector2& u) const {
  // The two branches meet at R, where the factor is 1. With R = 4, a point at radius 8 gets k = (8
  // - 16 / 8) / 8 = 0.75 and lands at 6; ever farther points approach 8.
  const double r = std::hypot(u.x, u.y);
  if (r <= fR) return u;
  const double k = (2 * fR - fR2 / r) / r;
  return Vector2(u.x * k, u.y * k);
}

Vector2 FinitizedRangeMap::Unfinitize(const Vector2& v) const {
  // The clamp keeps the denominator from turning negative beyond 2R. With R = 4, radius 6 gives k
  // = 16 / (48 - 36) = 4/3 and returns to 8. At 2R or beyond the denominator is zero and k
  // infinite, so callers must expect coordinates that are not finite.
  const double c = std::min(v.x * v.x + v.y * v.y, 4 * fR2);
  if (c <= fR2) return v;
  const double k = fR2 / (2 * fR * std::sqrt(c) - c);
  return Vector2(v.x * k, v.y * k);
}

Vector2 FinitizedRangeMap::MapImpl(const Vector2& plane) const {
  return fUserToDevice.Apply(Finitize(fUser.Apply(plane)));
}

Vector2 FinitizedRangeMap::UnmapImpl(const Vector2& device) const {
  return fUserInverse.Apply(Unfinitize(fDeviceToUser.Apply(device)));
}

// User points of this map are already compressed, so the compression is undone before the affine
// inverse is applied.
Vector2 FinitizedRangeMap::UserToPlane(const Vector2& user) const { return fUserInverse.Apply(Unfinitize(user)); }

// Each pass draws, fills and measures the map under a trial scale s and centre c; the palette then
// replaces both for the next pass if the extents fit the square badly. The raster of the last pass
// becomes the query map, and it matches the matrices that this pass set.
void FinitizedRangeMap::Build(std::shared_ptr<const UserPath> path) {
  ScopedDomainRestriction boundaryOff(fBoundary, false), contentOff(fContent, false);
  auto domainCurve = std::make_shared<RangeCurve>(this);
  auto rangeCurve = std::make_shared<RangeXYCurve>(this);
  const unsigned d = fDiameter;
  // Starts with R spanning about 2 plane units around the origin: d = 258 gives s = 32 pixels per
  // unit and R = 64.
  double s = double((d - 2) >> 3);
  Vector2 c(0, 0);
  const FRMPalette palette(&fLow, &fHigh, &s, &fR, &fR2, &fDiameter, &c);
  const FMRBigComp big(&fR2);
  std::shared_ptr<WorkMap> domain;
  for (unsigned pass = 0; pass < kMaxPasses; ++pass) {
    // A pass can be long, so cancellation is checked at the start of each.
    check_current_thread_cancel_flag();
    // User coordinates are s times the offset from c, which puts the frame's centre at the user
    // origin, where the radial compression is centred.
    const GraphicsMatrix M(s, 0, 0, s, -s * c.x, -s * c.y);
    // Half the side of the square in plane units, d / (2s). The frame's corner is the top left,
    // hence minus h in x and plus h in y.
    const double h = double(d) / (8 * s) * 4;
    SetUserMatrix(M, Vector2(c.x - h, c.y + h));
    auto range = std::make_shared<WorkMap>(d, d);
    domain = std::make_shared<WorkMap>(d, d);
    InitializeMap(*range);
    InitializeMap(*domain);
    DrawRangeBounds(range.get(), fBoundary->GetBounds(), rangeCurve, nullptr, nullptr, true, fBoundary->Reverses());
    FillBounds(*range, GlobalBoundary(), false, Rect2());
    PareSpurious(*range, GlobalBoundary(), false, true);
    CropBounds(range, *fBoundary, rangeCurve);
    // Interior pixels of the range raster are not copied: being inside the projection's range does
    // not yet tell whether a pixel lies inside the path, which is decided on the domain raster.
    TransferPixels(*range, *domain, Terior::Exterior);
    TransferPixels(*range, *domain, Terior::Edge);
    DrawDomainBounds(domain.get(), path, domainCurve, nullptr, nullptr, true, fContent);
    Vector2 domainLow, domainHigh;
    FindExtents(*domain, fLow, fHigh, domainLow, domainHigh);
    // A domain under sqrt(10) pixels across that lies inside the other edges keeps its edges.
    bool pareDomain = true;
    // The low corner holds the smallest x and the largest y, so the y comparisons run the opposite
    // way to those in x.
    if (fLow.x < domainLow.x && domainLow.x < fHigh.x && domainHigh.x < fHigh.x && domainLow.y < fLow.y &&
        fHigh.y < domainLow.y && fHigh.y < domainHigh.y) {
      // Measured with the affine matrix, before any compression. Being thin in one direction is
      // enough: 3 pixels give 9 < 10 and keep the edges, 4 give 16 and do not.
      const Vector2 a = fPlaneToDevice.Apply(domainLow), b = fPlaneToDevice.Apply(domainHigh);
      const double dx = b.x - a.x, dy = b.y - a.y;
      if (dx * dx < 10 || dy * dy < 10) pareDomain = false;
    }
    if (palette(FMRLittleComp())) break;
    FillBounds(*domain, path, true, Rect2());
    PareSpurious(*domain, path, true, pareDomain);
    // The extents are taken again after filling and paring, because paring may have removed edge
    // pixels that the earlier ones included.
    FindExtents(*domain, &fLow, &fHigh);
    // Ends the search when the half-diagonal lies between 0.9 R and R, or when the extents are not
    // finite.
    if (!palette(big)) break;
  }
  SetQueryMap(ConvertPixMapToQueryMap(*domain));
}

void FinitizedRangeMap::QueryWholeMap(std::vector<unsigned char>& out) const {
  const unsigned d = fDiameter;
  out.assign(std::size_t(d) * d, 0);
  for (unsigned y = 0; y < d; ++y)
    for (unsigned x = 0; x < d; ++x) {
      const unsigned char t = uint8_t(GetTeriorImpl(x, y)) & 3;
      const Vector2 u = fUser.Apply(TransformPtoW(x, y));
      const double r2 = u.x * u.x + u.y * u.y;
      unsigned char byte = 0;
      if (r2 < 4 * fR2) byte = (r2 > fR2 ? 4 : 0) | t;
      out[std::size_t(y) * d + x] = byte;
    }
}

namespace {
// NaN fails r >= 0 and becomes 0. With d = 100, 99.4 gives 99 while 99.6 rounds to 100 and gives
// 0, so a result of 0 can mean either the first pixel or a point off the raster.
uint32_t PixelCoordinate(double v, unsigned d) {
  const double r = Rhe(v);
  return r >= 0 && r < double(d) ? uint32_t(r) : 0;
}
}  // namespace

PixelIndex FinitizedRangeMap::TransformWtoP(const Vector2& plane) const {
  const Vector2 p = MapImpl(plane);
  return {PixelCoordinate(p.x, fDiameter), PixelCoordinate(p.y, fDiameter)};
}

// ---------------------------------------------------------------- free map

FreeRangeMap::FreeRangeMap(std::shared_ptr<IFullProjection> boundary, std::shared_ptr<IFullProjection> content,
                           std::shared_ptr<const UserPath> path, const GraphicsMatrix& M)
    : ProjectedRangeMap(boundary, content, path) {
  // The arguments are copied to the base, not moved, because MapDimensions still needs them here.
  Vector2 low, high;
  ::MapDimensions(boundary, content, path, M.GetLinear(), low, high);
  Setup(M, low, high);
}

FreeRangeMap::FreeRangeMap(std::shared_ptr<IFullProjection> boundary, std::shared_ptr<IFullProjection> content,
                           std::shared_ptr<const UserPath> path, const GraphicsMatrix& M, const Vector2& low,
                           const Vector2& high)
    : ProjectedRangeMap(std::move(boundary), std::move(content), std::move(path)) {
  Setup(M, low, high);
}

FreeRangeMap::FreeRangeMap(std::shared_ptr<IFullProjection> boundary, std::shared_ptr<IFullProjection> content,
                           std::shared_ptr<const UserPath> path, const GraphicsMatrix& M, const Vector2& lowIn,
                           const Vector2& highIn, bool fixedSize, unsigned width, unsigned height)
    : ProjectedRangeMap(std::move(boundary), std::move(content), std::move(path)) {
  CheckMapSize(lowIn, highIn);
  ScopedDomainRestriction boundaryOff(fBoundary, false), contentOff(fContent, false);
  Vector2 low = lowIn, high = highIn;
  const Matrix22 L = M.GetLinear();
  if (fixedSize) {
    fWidth = width;
    fHeight = height;
    SetUserMatrix(M, Vector2(M.tx / M.a, M.ty / M.a));
  } else {
    const GraphicsMatrix linear(L, Vector2(0, 0));
    // The user matrix keeps just the linear part; the translation is carried by the corner, taken
    // back to the plane through the inverse.
    SetUserMatrix(linear, (!linear).ApplyLinear(Vector2(M.tx, M.ty)));
    Vector2 corner;
    // low and high are both input and output. That works because both are shifted by the same
    // vector before the size is taken from their difference.
    DimensionsImpl(low, high, corner, &fWidth, &fHeight, low, high);
  }
  fLow = low;
  fHigh = high;
  Vector2 eLow, eHigh;
  const auto raster = DrawPass(RangeMap::fBoundary, eLow, eHigh);
  const Vector2 l = eLow * L, h = eHigh * L;
  // Each margin is the distance from the given corner inwards to the measured extent, y pointing
  // up. A top corner at 50 with the extent at 47.6 gives 2; an extent that reaches beyond the
  // corner gives 0.
  fTop = MarginFrom(low.y - l.y);
  fLeft = MarginFrom(l.x - low.x);
  fBottom = MarginFrom(h.y - high.y);
  fRight = MarginFrom(high.x - h.x);
  Finish(raster);
}

// Two passes: the first draws with the corners passed in, the second with the extents measured on
// that raster, so the final size follows what was really drawn.
void FreeRangeMap::Setup(const GraphicsMatrix& M, const Vector2& low, const Vector2& high) {
  fTop = fLeft = fBottom = fRight = 0;
  CheckMapSize(low, high);
  ScopedDomainRestriction boundaryOff(fBoundary, false), contentOff(fContent, false);
  // The margin is one pixel per full 360 pixels of the longer side, but at least 2: a side of 1800
  // gives 5, one of 700 still gives 2. It is not recomputed for the second pass.
  double e = 2;
  for (double q : {std::fabs(high.x - low.x) / 360, std::fabs(high.y - low.y) / 360})
    if (!std::isnan(q)) e = std::max(e, std::floor(q));
  Vector2 cLow = low, cHigh = high;
  std::shared_ptr<WorkMap> raster;
  for (int pass = 0; pass < 2; ++pass) {
    const Vector2 g0(cLow.x - e, cLow.y + e), g1(cHigh.x + e, cHigh.y - e);
    // A provisional frame, needed because DimensionsImpl reads the current matrices to find the
    // aligned corner; the frame is then set again with that corner.
    SetUserMatrix(M, (!M).Apply(g0));
    Vector2 corner;
    DimensionsImpl(cLow, cHigh, corner, &fWidth, &fHeight, g0, g1);
    SetUserMatrix(M, corner);
    fLow = cLow;
    fHigh = cHigh;
    Vector2 eLow, eHigh;
    raster = DrawPass(RangeMap::fBoundary, eLow, eHigh);
    fTop = fLeft = fBottom = fRight = unsigned(e);
    if (pass == 0) {
      cLow = M.Apply(eLow);
      cHigh = M.Apply(eHigh);
      // A fresh accumulator drops what the first pass gathered, which belongs to a raster of
      // another size and position.
      fAccumulator = IBoundingPixels::NewAccumulator();
    }
  }
  Finish(raster);
}

// The caller must have set the size and the user matrix and switched the domain restrictions off.
// Range and path share one raster here, unlike in the finitized map.
std::shared_ptr<WorkMap> FreeRangeMap::DrawPass(std::shared_ptr<const UserPath> path, Vector2& eLow,
                                                Vector2& eHigh) {
  check_current_thread_cancel_flag();
  auto raster = std::make_shared<WorkMap>(fWidth, fHeight);
  InitializeMap(*raster);
  auto domainCurve = std::make_shared<RangeCurve>(this);
  // Clips in device pixels, a little outside the raster: with a width of 100 the pixel centres run
  // from 0 to 99 and the curve is kept from -0.5 to 100.5.
  auto clipped = std::make_shared<ClippedRangeXYCurve>(this, -0.5, double(fHeight) + 0.5, double(fWidth) + 0.5, -0.5);
  DrawRangeBounds(raster.get(), fBoundary->GetBounds(), clipped, nullptr, nullptr, true, fBoundary->Reverses());
  FillBounds(*raster, GlobalBoundary(), false, Rect2());
  PareSpurious(*raster, GlobalBoundary(), false, true);
  CropBounds(raster, *fBoundary, clipped);
  // Pixels inside the range go back to unknown so that the path's fill can classify them; the
  // exterior and edge pixels found so far stay.
  ReplacePixels(*raster, Terior::Interior, Terior::Unknown);
  DrawDomainBounds(raster.get(), path, domainCurve, nullptr, nullptr, true, fContent);
  {
    // The content's restriction is on while pixels are classified, so that points outside its
    // domain are judged as such, and off again for the drawing of curves.
    ScopedDomainRestriction on(fContent, true);
    FillBounds(*raster, path, true, Rect2());
    PareSpurious(*raster, path, true, true);
  }
  FindExtents(*raster, &eLow, &eHigh);
  // The margins and the second pass are computed from these extents, so a map without finite ones
  // cannot be built.
  if (!Finite(eLow) || !Finite(eHigh)) throw Error(Error::CantFindInterior);
  return raster;
}

void FreeRangeMap::Finish(const std::shared_ptr<WorkMap>& raster) {
  SetQueryMap(ConvertPixMapToQueryMap(*raster));
  fBoundingPixels = IBoundingPixels::New(fAccumulator);
}

void FreeRangeMap::DimensionsImpl(Vector2& low, Vector2& high, Vector2& corner, unsigned* width, unsigned* height,
                                  const Vector2& from, const Vector2& to) const {
  // The shift from g to a half-integer, which is a boundary between pixels since centres are
  // integers: 10.3 gives 10 + 0.5 - 10.3 = 0.2. For 11.5, already on a boundary, rounding to 12
  // would give 1; this, like a difference within rounding noise, counts as no shift.
  auto delta = [](double g) {
    const double d = Rhe(g) + 0.5 - g;
    constexpr double kTiny = 0x1p-84;
    return d * d < kTiny || (d - 1) * (d - 1) < kTiny ? 0.0 : d;
  };
  // The translation is the device position of the plane origin, so the grid is aligned to that
  // point.
  const double dx = delta(fPlaneToDevice.tx), dy = delta(fPlaneToDevice.ty);
  const Vector2 u = fDeviceToUser.ApplyLinear(Vector2(dx, dy));
  low = from + u;
  high = to + u;
  corner = fDeviceToPlane.Apply(Vector2(-0.5 - dx, -0.5 - dy));
  // The sizes come from the corner differences, y taken from top to bottom; swapped or NaN corners
  // give 0.
  if (width) *width = SizeFrom(to.x - from.x);
  if (height) *height = SizeFrom(from.y - to.y);
}

void FreeRangeMap::Dimensions(Vector2& low, Vector2& high, Vector2& corner, unsigned* width,
                              unsigned* height) const {
  DimensionsImpl(low, high, corner, width, height, fLow, fHigh);
}

void FreeRangeMap::MarginsImpl(unsigned& top, unsigned& left, unsigned& bottom, unsigned& right) const {
  top = fTop;
  left = fLeft;
  bottom = fBottom;
  right = fRight;
}

// ---------------------------------------------------------------- crop map

FreeRangeCropMap::FreeRangeCropMap(std::shared_ptr<IFullProjection> boundary,
                                   std::shared_ptr<IFullProjection> content, std::shared_ptr<const UserPath> path,
                                   unsigned d, const GraphicsMatrix& M, const Vector2& low, const Vector2& high)
    : FreeRangeMap(std::move(boundary), std::move(content), std::move(path), M, low, high, true, d, d),
      fDiameter(d) {
  // The base must have taken the fixed size over unchanged, since the methods below index a d x d
  // raster.
  if (fWidth != d || fHeight != d) throw Error(Error::FreeMapSizeMismatch);
}

void FreeRangeCropMap::QueryWholeMap(std::vector<unsigned char>& out) const {
  const unsigned d = fDiameter;
  out.assign(std::size_t(d) * d, 0);
  // This map has no compressed zone, so the mask leaves bit 2 clear.
  for (unsigned y = 0; y < d; ++y)
    for (unsigned x = 0; x < d; ++x) out[std::size_t(y) * d + x] = uint8_t(GetTeriorImpl(x, y)) & 3;
}

PixelIndex FreeRangeCropMap::TransformWtoP(const Vector2& plane) const {
  // The affine matrix is the whole mapping here; there is no radial step as in the finitized map.
  const Vector2 p = fPlaneToDevice.Apply(plane);
  return {PixelCoordinate(p.x, fDiameter), PixelCoordinate(p.y, fDiameter)};
}

}  // namespace IRangeMap
