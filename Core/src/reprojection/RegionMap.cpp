// Region maps and the simple range map that implements them.
#include "RegionMap.h"

#include <algorithm>
#include <cmath>

#include "IPlanePath.h"
#include "ParametricCurve.h"
#include "PixelMap.h"
#include "SphericalTransform.h"
#include "ThreadStuff.h"
#include "UserPath.h"
#include "VrmAssert.h"

namespace IRegionMap {

const char* Error::what() const noexcept {
  switch (fCode) {
    case IllegalPoint: return "IRegionMap::Error: IllegalPoint";
    case CantAllocate: return "IRegionMap::Error: CantAllocate";
    case UnknownTerior: return "IRegionMap::Error: UnknownTerior";
    case CantFindInterior: return "IRegionMap::Error: CantFindInterior";
    case QueryOutOfBounds: return "IRegionMap::Error: QueryOutOfBounds";
    default: return "IRegionMap::Error: unknown error";
  }
}

// ---------------------------------------------------------------- iterator

const_iterator::const_iterator(const Map* map, BeginEnd which)
    : fMap(map), fWidth(map->GetQueryMap()->Width()), fHeight(map->GetQueryMap()->Height()), fX(0), fY(0) {
  // The end position is (width, height), the same pair seek_good leaves when it finds nothing
  // more, so a scan that runs out lands exactly on it.
  if (which != Begin) {
    fX = fWidth;
    fY = fHeight;
  } else {
    seek_good();
  }
}

SphericalCycle const_iterator::operator*() const { return fMap->Lookup(fX, fY); }

// Scans row by row from the current pixel and stops on it if it is Interior already; Edge pixels
// are passed over. The column goes back to 0 only when the row advances, so the first row resumes
// where the iterator stands.
void const_iterator::seek_good() {
  for (; fY < fHeight; ++fY, fX = 0)
    for (; fX < fWidth; ++fX)
      if (fMap->PointTerior(fX, fY) == Terior::Interior) return;
  fX = fWidth;
  fY = fHeight;
}

void const_iterator::increment() {
  // Only the end position has its column at the width, so stepping past the end throws. A step off
  // a row's last pixel is fine: column 361 of a 361-wide map makes seek_good go on at column 0 of
  // the next row.
  if (fX >= fWidth) throw Error(Error::QueryOutOfBounds);
  ++fX;
  seek_good();
}

// ---------------------------------------------------------------- map

Map::Map()
    : fForward(std::make_shared<NullSphericalTransform>()), fInverse(std::make_shared<NullSphericalTransform>()) {}

Map::~Map() = default;

const_iterator Map::beginImpl() const { return const_iterator(this, const_iterator::Begin); }
const_iterator Map::endImpl() const { return const_iterator(this, const_iterator::End); }

namespace {

// Both ends of each range count as valid. A NaN angle fails the comparisons, and comparing the
// height with itself rejects a NaN height.
bool Valid(const SphericalCycle& s) {
  return s.phi >= -vrm::piHalf && s.phi <= vrm::piHalf && s.lambda >= -vrm::pi && s.lambda <= vrm::pi &&
         s.height == s.height;
}

// Tests the bit of value 2 in the terior's number, so it depends on the numeric values of the
// enumeration.
bool Shows(Terior t) { return (uint8_t(t) & 2) != 0; }

bool Between(double v, double a, double b) { return (a <= v && v <= b) || (b <= v && v <= a); }

// The first index i from 1 on whose valid point's coordinate (plus offset) and the previous
// valid point's coordinate straddle v; n when there is none. Invalid points are skipped.
template <class PointAt, class Coordinate>
unsigned Straddling(unsigned n, double prev, double v, double offset, PointAt point, Coordinate coordinate) {
  // The offset widens the current point's side alone. With coordinates 0, 1, 2, a first prev of
  // -0.5 and offset 0.5, the value 1.7 misses -0.5 to 1.5 at index 1 and is found in 1 to 2.5 at
  // index 2.
  for (unsigned i = 1; i < n; ++i) {
    const SphericalCycle p = point(i);
    if (!Valid(p)) continue;
    if (Between(v, prev, coordinate(p) + offset)) return i;
    prev = coordinate(p);
  }
  return n;
}

}  // namespace

// Finds the first valid pixel in row order and the coordinate steps to its right and lower
// neighbours. Rows run southward, so pspan comes out negative on a north-up raster.
void Map::Start(unsigned& left, unsigned& upper, double& pspan, double& lspan) const {
  const unsigned w = GetQueryMap()->Width(), h = GetQueryMap()->Height();
  // The raster's size stands for "not found"; the outer loop ends as soon as a row is recorded,
  // and the assertion below fires when no pixel was valid.
  left = w;
  upper = h;
  for (unsigned y = 0; y < h && upper == h; ++y)
    for (unsigned x = 0; x < w; ++x)
      if (Valid(Lookup(x, y))) {
        left = x;
        upper = y;
        break;
      }
  if (!(left < w && upper < h)) ASSERTION_FAILED(VrmSourcePath(__FILE__), __LINE__, "left < h && upper < v");
  const SphericalCycle p = Lookup(left, upper);
  pspan = Lookup(left, upper + 1).phi - p.phi;
  lspan = Lookup(left + 1, upper).lambda - p.lambda;
}

// Finds the row pair that encloses the latitude, then joins neighbouring columns that show into
// one interval. The result has no intervals when the latitude lies off the raster.
std::pair<vrm::Latitude, LongitudeIntervals> Map::RangesImpl(vrm::Latitude phiIn) const {
  const double phi = phiIn;
  std::pair<vrm::Latitude, LongitudeIntervals> result(vrm::Latitude(phi), {});
  unsigned left, upper;
  double pspan, lspan;
  Start(left, upper, pspan, lspan);
  const unsigned w = GetQueryMap()->Width(), h = GetQueryMap()->Height();
  if (h == 1) return result;
  // Slightly more than half a row is added above the first point so that rounding can't lose the
  // raster's top edge: with one-degree rows from 89.5 the search starts just above 90. The index
  // found is at least 1, so r - 1 below is a row.
  const unsigned r = Straddling(h, Lookup(left, upper).phi - 0.5000000001 * pspan, phi, 0,
                                [&](unsigned i) { return Lookup(left, i); }, [](const Spherical& p) { return p.phi; });
  if (r >= h) return result;
  // The limit lies two double steps below pi, which keeps an interval's east end from reaching pi
  // itself.
  const double half = lspan / 2, eps = 8 * 0x1p-53, eastLimit = vrm::pi - eps;
  auto clamp = [&](double v) { return std::clamp(v, -vrm::pi, eastLimit); };
  // The pixel's east edge, drawn out to the limit when less than another half step remains. With
  // one-degree columns, the pixel at 179 would end at 179.5, so it takes the last half degree too.
  auto east = [&](double lambda) {
    const double e = clamp(lambda + half);
    return e + half >= vrm::pi ? eastLimit : e;
  };
  LongitudeIntervals& out = result.second;
  bool open = false;
  for (unsigned c = 0; c < w; ++c) {
    const SphericalCycle q = Lookup(c, r);
    // An invalid column is skipped without closing the run, so the interval continues if the next
    // valid column shows.
    if (!Valid(q)) continue;
    if (Shows(PointTerior(c, r - 1)) || Shows(PointTerior(c, r))) {
      if (!open) {
        double west = clamp(q.lambda - half);
        if (west - half < -vrm::pi) west = -vrm::pi;
        out.emplace_back(vrm::Longitude(west), vrm::Longitude(east(q.lambda)));
        open = true;
      } else {
        // A column that wrapped to the west end never pulls the east end back.
        out.back().second = vrm::Longitude(std::max(double(out.back().second), east(q.lambda)));
      }
    } else {
      open = false;
    }
  }
  return result;
}

// The same search turned round: the column pair enclosing the longitude is found along the first
// valid row, then its rows are joined into latitude intervals.
std::pair<vrm::Longitude, LatitudeIntervals> Map::RangesImpl(vrm::Longitude lambdaIn) const {
  const double lambda = lambdaIn;
  std::pair<vrm::Longitude, LatitudeIntervals> result(vrm::Longitude(lambda), {});
  unsigned left, upper;
  double pspan, lspan;
  Start(left, upper, pspan, lspan);
  const unsigned w = GetQueryMap()->Width(), h = GetQueryMap()->Height();
  double prev = Lookup(left, upper).lambda - 0.5000000001 * lspan;
  if (!(pspan < 0.0)) ASSERTION_FAILED(VrmSourcePath(__FILE__), __LINE__, "pspan < 0.0");
  if (w == 1) return result;
  const double half = lspan / 2;
  const unsigned i = Straddling(w, prev, lambda, half, [&](unsigned k) { return Lookup(k, upper); },
                                [](const Spherical& p) { return p.lambda; });
  if (i >= w) return result;
  const double halfRow = std::fabs(pspan) / 2;
  LatitudeIntervals& out = result.second;
  bool open = false;
  // Rows are taken from the bottom up, so the intervals come out from south to north and an open
  // one grows by moving its north end.
  for (unsigned row = h; row-- > 0;) {
    const SphericalCycle q = Lookup(i, row);
    if (!Valid(q)) continue;
    if (Shows(PointTerior(i - 1, row)) || Shows(PointTerior(i, row))) {
      if (!open) {
        out.emplace_back(vrm::Latitude(q.phi - halfRow), vrm::Latitude(q.phi + halfRow));
        open = true;
      } else {
        out.back().second = vrm::Latitude(q.phi + halfRow);
      }
    } else {
      open = false;
    }
  }
  return result;
}

std::shared_ptr<const Map> New(std::shared_ptr<const UserPath> boundary) {
  return std::make_shared<IRangeMap::SimpleRangeMap>(std::move(boundary));
}

}  // namespace IRegionMap

namespace IRangeMap {

using IRegionMap::Terior;

namespace {

// Odd sizes give the raster a middle pixel, (180, 90), on which Build puts its centre. At one
// pixel a degree the columns then run from -180 to 180 and the rows from 90 to -90.
constexpr unsigned kWidth = 361, kHeight = 181;
// The zooms stop after this many passes.
constexpr unsigned kMaxPasses = 64;

// Zooms in on extents under a x b pixels: the centre moves to their middle and the scale grows.
class SRMPalette {
 public:
  // Holds pointers to the caller's variables: a zoom changes the centre and scale that Build uses
  // in its next pass.
  SRMPalette(Vector2* centre, Vector2* low, Vector2* high, double* scale)
      : fC(centre), fLow(low), fHigh(high), fS(scale) {}
  bool operator()(double a, double b) const {
    // Extents that are not finite describe no region to zoom in on.
    if (!std::isfinite(fLow->x) || !std::isfinite(fLow->y) || !std::isfinite(fHigh->x) || !std::isfinite(fHigh->y))
      throw Error(Error::CantFindInterior);
    const double s = *fS;
    // The height is low minus high: low.y is the northern edge here, though low.x is the western
    // one.
    const double width = fHigh->x * s - fLow->x * s, height = fLow->y * s - fHigh->y * s;
    if (!(width < a && height < b)) return false;
    *fC = Vector2((fLow->x + fHigh->x) / 2, (fLow->y + fHigh->y) / 2);
    // The wider of the width and twice the height is brought to 324 pixels. An extent of 4 x 3
    // pixels has twice the height 6, so the scale grows 54 times and the extent becomes 216 x 162,
    // inside the 361 x 181 raster.
    const double twice = 2 * height;
    *fS = s * 324 / (std::isnan(twice) || width >= twice ? width : twice);
    return true;
  }

 private:
  Vector2 *fC, *fLow, *fHigh;
  double* fS;
};

// The closed outline of the plate carrée plane.
std::shared_ptr<const std::vector<std::shared_ptr<IPlanePath::IReadable>>> PlateCarreeOutline() {
  auto path = IPlanePath::NewWritable();
  const Vector2 corners[5] = {
      {-vrm::pi, -vrm::piHalf}, {-vrm::pi, vrm::piHalf}, {vrm::pi, vrm::piHalf}, {vrm::pi, -vrm::piHalf},
      {-vrm::pi, -vrm::piHalf}};
  for (int i = 0; i < 4; ++i) path->Add(NewLine(corners[i], corners[i + 1]));
  path->EndPath();
  return IPlanePath::ConvertToReadable(
      std::make_shared<const std::vector<std::shared_ptr<IPlanePath::IWritable>>>(1, path));
}

}  // namespace

SphericalCycle PlateCarreeInverse(const Vector2& p) {
  // The range is half open in longitude, so the antimeridian has one value, -pi. NaN coordinates
  // fail the tests below and give the failure value.
  const double lambda = p.x == vrm::pi ? -vrm::pi : p.x;
  if (lambda >= -vrm::pi && lambda < vrm::pi && p.y >= -vrm::piHalf && p.y <= vrm::piHalf)
    return SphericalCycle(p.y, lambda, 0, 0);
  return NoPoint();
}

// The boundary must be in place before Build reads it. The outer terior is taken from the finished
// raster, and fBuilt goes up last because it switches TeriorOf to these results.
SimpleRangeMap::SimpleRangeMap(std::shared_ptr<const UserPath> boundary) {
  fBoundary = std::move(boundary);
  Build();
  fOuter = RangeMap::GetTeriorImpl(fWidth, fHeight);
  fBuilt = true;
}

SimpleRangeMap::~SimpleRangeMap() = default;

// Draws the boundary at one pixel a degree, then redraws it around its own extents until it is
// large enough on the raster. Each pass works on fresh maps, since the scale may have changed.
void SimpleRangeMap::Build() {
  const double perDegree = 180 / vrm::pi;
  SetUserMatrix(GraphicsMatrix(perDegree, 0, 0, perDegree, 0, 0), Vector2(-vrm::pi, vrm::piHalf));
  fScale = perDegree;
  // A boundary without rings but with a valid inside point is the whole sphere, so the raster is
  // filled with Interior and no zooming is needed.
  if (fBoundary->GetRings().empty() && ValidPoint(fBoundary->InsidePoint())) {
    // Pixel (i, j) shows longitude -179.5 + i degrees, latitude 89.5 - j degrees.
    fCentre = Vector2(0.5 / perDegree, -0.5 / perDegree);
    auto q = std::make_shared<QueryMap>(kWidth, kHeight);
    q->FillFromSeed(uint8_t(Terior::Interior), 0, 0);
    SetQueryMap(q);
    return;
  }
  const auto outline = PlateCarreeOutline();
  SimplePlateCarree plateCarree;
  // Clipped to the raster: deep zooms would otherwise sample the whole outline pixel by pixel.
  auto rangeCurve = std::make_shared<ClippedRangeXYCurve>(this, -0.5, kHeight + 0.5, kWidth + 0.5, -0.5);
  auto domainCurve = std::make_shared<RangeCurve>(this);
  Vector2 c(0, 0), low, high;
  double s = perDegree;
  unsigned zooms = 0;
  bool insideRange = false;
  const SRMPalette palette(&c, &low, &high, &s);
  for (unsigned pass = 0; pass < kMaxPasses; ++pass) {
    check_current_thread_cancel_flag();
    // The second argument is the raster's corner, half of 361 x 181 pixels left of and above c,
    // which puts c in the middle of pixel (180, 90).
    SetUserMatrix(GraphicsMatrix(s, 0, 0, s, 0, 0), Vector2(c.x - 180.5 / s, c.y + 90.5 / s));
    auto a = std::make_shared<WorkMap>(kWidth, kHeight);
    auto b = std::make_shared<WorkMap>(kWidth, kHeight);
    InitializeMap(*a);
    InitializeMap(*b);
    if (!insideRange) {
      DrawRangeBounds(a.get(), outline, rangeCurve, nullptr, nullptr, true, false);
      FillBounds(*a, GlobalBoundary(), false, Rect2());
      if (zooms > 0) {
        TransferPixels(*a, *b, Terior::Exterior);
        TransferPixels(*a, *b, Terior::Edge);
      }
    }
    DrawDomainBounds(b.get(), fBoundary, domainCurve, nullptr, nullptr, true, &plateCarree);
    FindExtents(*b, &low, &high);
    // The outline alone is measured first, and an extent under 5 x 5 pixels is enlarged before
    // filling. This zoom isn't counted, so the first pass that fills still intersects the region
    // with the range.
    if (palette(5, 5)) continue;
    FillBounds(*b, fBoundary, true, Rect2());
    PareSpurious(*b, fBoundary, true, true);
    if (zooms == 0) {
      auto both = std::make_shared<WorkMap>(kWidth, kHeight);
      insideRange = IntersectMaps(*a, *b, both.get());
      b = both;
    }
    FindExtents(*b, &low, &high);
    // A filled region under 180 x 45 pixels is enlarged once more: at 100 x 30 the scale grows
    // 3.24 times. Counting the zoom makes later passes skip the intersection.
    if (palette(180, 45)) {
      ++zooms;
      continue;
    }
    SetQueryMap(ConvertPixMapToQueryMap(*b));
    // Lookup works from these two values, so they must be the centre and scale the kept raster was
    // drawn with.
    fCentre = c;
    fScale = s;
    return;
  }
  throw Error(Error::CantFindInterior);
}

// The pixel centre from the grid itself, so that the antimeridian column lies exactly on pi.
SphericalCycle SimpleRangeMap::Lookup(unsigned x, unsigned y) const {
  // No bounds are checked: an index beyond the raster continues the grid, which Start uses when it
  // asks for the neighbour of a pixel on the last row or column.
  return PlateCarreeInverse(
      Vector2(fCentre.x + (double(x) - 180) / fScale, fCentre.y + (90 - double(y)) / fScale));
}

Terior SimpleRangeMap::PointTerior(unsigned x, unsigned y) const {
  if (x >= fWidth || y >= fHeight) throw IRegionMap::Error(IRegionMap::Error::QueryOutOfBounds);
  return Terior(fQueryMap->Get(x, y));
}

Terior SimpleRangeMap::TeriorOf(const Spherical& s) const {
  const Vector2 user = fUser.Apply(Vector2(s.lambda, s.phi));
  if (!fBuilt) return GetTeriorImpl(user);
  if (user.IsNan()) return Terior::Exterior;
  // DeviceIndex's rounding; an index off the raster takes the outer terior.
  const Vector2 d = fUserToDevice.Apply(user);
  const double x = std::nearbyint(d.x), y = std::nearbyint(d.y);
  // The range is tested on doubles, before the conversion to unsigned, which would be undefined
  // for negative or huge values; NaN fails the test as well.
  if (!(x >= 0 && y >= 0 && x < double(fWidth) && y < double(fHeight))) return fOuter;
  return Terior(fQueryMap->Get(unsigned(x), unsigned(y)));
}

Terior SimpleRangeMap::PointTeriorImpl(const Spherical& s) const { return TeriorOf(s); }

bool SimpleRangeMap::InsideImpl(const Spherical& s) const {
  switch (TeriorOf(s)) {
    case Terior::Interior: return true;
    // The raster can't tell on which side of the boundary a point in an edge pixel lies, so only
    // there the boundary itself is asked.
    case Terior::Edge: return fBoundary->Inside(s);
    default: return false;
  }
}

std::shared_ptr<Context> SimpleRangeMap::NewContextImpl() const {
  return std::make_shared<ContextImpl>(nullptr, nullptr);
}

}  // namespace IRangeMap
