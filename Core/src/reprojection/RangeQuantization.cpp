// Drawing outlines into the working raster of a range map and classifying its pixels.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "CurveSampling.h"
#include "FullProjection.h"
#include "IBoundingPixels.h"
#include "IRangeMap.h"
#include "PixelMap.h"
#include "ScopedDomainRestriction.h"
#include "ThreadStuff.h"
#include "Transcendental.h"
#include "UserPath.h"

namespace IRangeMap {

using IRegionMap::Terior;

namespace {

constexpr double kInf = vrm::Infinity;

double Squared(const Vector2& a, const Vector2& b) {
  const double dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy;
}

bool Inside(const WorkMap& map, int64_t x, int64_t y) {
  return x >= 0 && y >= 0 && x < int64_t(map.Width()) && y < int64_t(map.Height());
}

// Grows a (min x, max y) / (max x, min y) pair; NaN never replaces a value.
void Grow(Vector2& low, Vector2& high, const Vector2& p) {
  if (p.x < low.x) low.x = p.x;
  if (p.y > low.y) low.y = p.y;
  if (p.x > high.x) high.x = p.x;
  if (p.y < high.y) high.y = p.y;
}

// The empty pair: low starts at (+inf, -inf) because it holds the least x but the greatest y, and
// high is its mirror. The first number grown replaces the infinities, and a pair that nothing grew
// stays inverted, low.x above high.x. A null pointer is passed over.
void ResetExtents(Vector2* low, Vector2* high) {
  if (low) *low = Vector2(kInf, -kInf);
  if (high) *high = Vector2(-kInf, kInf);
}

// Grows a pair by another pair; the earlier value stays on a tie, so pairs grown over
// consecutive parts of a sequence and then merged in order match one pass over it.
void Merge(Vector2& low, Vector2& high, const Vector2& otherLow, const Vector2& otherHigh) {
  if (otherLow.x < low.x) low.x = otherLow.x;
  if (otherLow.y > low.y) low.y = otherLow.y;
  if (otherHigh.x > high.x) high.x = otherHigh.x;
  if (otherHigh.y < high.y) high.y = otherHigh.y;
}

// A band is as tall as a row of tiles, so two bands never write the same tile of a WorkMap, and
// InitializeMap can use the band index as a tile row.
constexpr unsigned kBandRows = WorkMap::kTileHeight;

// Rounds up: if tiles had 64 rows, 130 rows would give (130 + 63) / 64 = 3 bands, the last of 2
// rows. A height of 0 gives no band.
std::size_t BandCount(unsigned height) { return (std::size_t(height) + kBandRows - 1) / kBandRows; }

// rows(band, y0, y1) for the bands of a map's rows, each once, on the calling thread and the
// default pool's free workers; the bands touch distinct rows, and tiles are marked atomically.
template <class F>
void ForEachBand(unsigned height, F&& rows) {
  // The callbacks may run at the same time and in no set order, so what they write has to be
  // separate for each band or atomic.
  run_shared(get_default_thread_pool(), BandCount(height), [&](std::size_t band) {
    const unsigned y0 = unsigned(band * kBandRows);
    rows(band, y0, std::min(height, y0 + kBandRows));
  });
}

// word(x, valid) for the storage words of row y, x the first of the word's pixels and valid
// the bits of its pixels inside the width; a tile of marked for which one of them returns
// true is marked.
template <class F>
void ForEachWord(const WorkMap& map, unsigned y, WorkMap* marked, F&& word) {
  // Held in 64 bits so that adding a tile's width to x0 cannot wrap. The inner loop joins results
  // with |= and not ||, because word does the writing and has to run for the later words of a tile
  // too.
  const uint64_t width = map.Width();
  for (uint64_t x0 = 0; x0 < width; x0 += WorkMap::kTileWidth) {
    const uint64_t x1 = std::min<uint64_t>(width, x0 + WorkMap::kTileWidth);
    bool any = false;
    // A word that reaches the width gets the row-end mask. At width 20 the words at 0 and 8 are
    // full and the word at 16 keeps 4 pixels.
    for (uint64_t x = x0; x < x1; x += WorkMap::kPixelsPerWord)
      any |= word(unsigned(x), x + WorkMap::kPixelsPerWord >= width ? map.RowEndMask() : map.FullWordMask());
    if (any && marked) marked->MarkTile(x0 / WorkMap::kTileWidth, y / WorkMap::kTileHeight);
  }
}

// False when none of the storage word's eight pixels at (x, y), x a multiple of eight,
// has value under mask, so that a scan for such pixels may pass the word by.
bool WordMayHold(const WorkMap& map, unsigned x, unsigned y, uint32_t mask, uint32_t value) {
  // The mask is applied before the comparison, so a scan for 3 under mask 3 also stops at a pixel
  // of 7. A nonzero result tells that some pixel matches, not which one.
  return WorkMap::PixelsEqual(*map.WordAt(x, y) & WorkMap::Repeated(uint8_t(mask)), uint8_t(value)) != 0;
}

// The first x from x on in row y, up to the width, that a scan for pixels of value under
// mask has to look at; whole words without such a pixel are passed by.
unsigned NextCandidate(const WorkMap& map, unsigned x, unsigned y, uint32_t mask, uint32_t value) {
  // Skipping starts at a word boundary and stops before a partial last word. With width 20 and no
  // match in the second word, x = 8 gives 16, while x = 9 gives 9. The result need not match, so
  // callers test the pixel again; an x at the width comes back unchanged and ends their loops.
  constexpr unsigned kWordPixels = WorkMap::kPixelsPerWord;
  const unsigned width = map.Width();
  while (x % kWordPixels == 0 && x + kWordPixels <= width && !WordMayHold(map, x, y, mask, value)) x += kWordPixels;
  return x;
}

// Sets to `value` the pixels of `to` (marking their tiles) where the pixels of `from`, of the
// same size and perhaps the same map, equal `code`; a word at a time.
void SetWhere(const WorkMap& from, unsigned code, WorkMap& to, unsigned value) {
  const WorkMap::Word set = WorkMap::Repeated(uint8_t(value & ((1u << WorkMap::kBits) - 1)));
  ForEachBand(from.Height(), [&](std::size_t, unsigned y0, unsigned y1) {
    for (unsigned y = y0; y < y1; ++y)
      ForEachWord(from, y, &to, [&](unsigned x, WorkMap::Word valid) {
        // The matches are taken before w is written, so ReplacePixels can pass one map as both
        // source and target.
        const WorkMap::Word m = WorkMap::PixelsEqual(*from.WordAt(x, y), uint8_t(code)) & valid;
        WorkMap::Word& w = *to.WordAt(x, y);
        w = (w & ~m) | (set & m);
        return m != 0;
      });
  });
}

}  // namespace

DiscreteCoord Discretize(const Vector2& device) {
  // The NaN result is negative in both coordinates, so Inside turns it away and no pixel is drawn
  // or filled for it.
  if (device.IsNan()) return {INT32_MIN, INT32_MIN};
  DiscreteCoord c;
  DeviceIndex(device.x, c.x);
  DeviceIndex(device.y, c.y);
  return c;
}

QuantizingMap::QuantizingMap() : fAccumulator(IBoundingPixels::NewAccumulator()) {}
QuantizingMap::~QuantizingMap() = default;

// The product applies user first and userToDevice second, and ! is the inverse. The six matrices
// describe one mapping, so they are set together; changing one alone would break the round trips
// that the classification relies on.
void QuantizingMap::SetMatrices(const GraphicsMatrix& user, const GraphicsMatrix& userToDevice) {
  fUser = user;
  fUserToDevice = userToDevice;
  fPlaneToDevice = user * userToDevice;
  fDeviceToPlane = !fPlaneToDevice;
  fUserInverse = !user;
  fDeviceToUser = !userToDevice;
}

void QuantizingMap::SetUserMatrix(const GraphicsMatrix& user, const Vector2& corner) {
  const Vector2 o = user.Apply(corner);
  // Puts the transformed corner at device (-0.5, -0.5) and turns y downward, so that pixel centres
  // fall on whole numbers. With o = (100, 50), the point (100.5, 49.5) goes to x = 100.5 - 100 -
  // 0.5 = 0 and y = -49.5 + 50 - 0.5 = 0, the centre of the first pixel.
  SetMatrices(user, GraphicsMatrix(1, 0, 0, -1, -o.x - 0.5, o.y - 0.5));
}

// Each step between neighbouring samples gives the pixel at its midpoint, so n samples give n - 1
// coordinates and the outline is as dense as the sampling. Repeated pixels are kept. The two
// extents are unnamed because this body does not grow them.
void QuantizingMap::Quantize(const ParameterVectorListArray& runs, std::vector<DiscreteCoord>* out, Vector2*,
                             Vector2*) {
  for (const auto& run : runs) {
    if (!run || run->size() < 2) continue;
    auto p = run->begin();
    for (auto q = std::next(p); q != run->end(); p = q++)
      out->push_back(Discretize(Vector2((p->point.x + q->point.x) * 0.5, (p->point.y + q->point.y) * 0.5)));
  }
}

void QuantizingMap::Pixelize(WorkMap* map, const std::vector<DiscreteCoord>& coords, unsigned char code,
                             bool overwrite) {
  for (const DiscreteCoord& c : coords) {
    // This test has to precede the casts, which would turn a negative coordinate into a huge
    // unsigned one.
    if (!Inside(*map, c.x, c.y)) continue;
    // Without overwrite a pixel holding 1, the exterior code, is kept; other codes, the range edge
    // 3 among them, are replaced.
    if (!overwrite && map->Get(unsigned(c.x), unsigned(c.y)) == 1) continue;
    map->SetAndMark(unsigned(c.x), unsigned(c.y), code & 15);
  }
}

void QuantizingMap::DrawRangeBounds(WorkMap* map,
                                    std::shared_ptr<const std::vector<std::shared_ptr<IPlanePath::IReadable>>> bounds,
                                    std::shared_ptr<RangeXYCurve> curve, Vector2* low, Vector2* high,
                                    bool accumulate, bool reverses) {
  ResetExtents(low, high);
  // Missing or empty bounds give NaN extents, which a caller can tell from the inverted infinities
  // of a pair that was reset but never grown.
  if (!bounds || bounds->empty()) {
    if (low) *low = Vector2(vrm::Nan, vrm::Nan);
    if (high) *high = Vector2(vrm::Nan, vrm::Nan);
    return;
  }
  for (const auto& path : *bounds) {
    for (auto it = path->begin(); it != path->end(); ++it) {
      // The caller's one curve object is pointed at a segment and sampled before it moves to the
      // next. A null map still lets the outlines be sampled and accumulated.
      curve->Initialize(*it);
      ParameterVectorListArray runs;
      PopulateParameterVectorList(runs, *curve);
      std::vector<DiscreteCoord> coords;
      Quantize(runs, &coords, low, high);
      if (accumulate) {
        const auto arrays = PointArrayifyParameterVectorListArray(runs);
        fAccumulator->Accumulate(arrays->cbegin(), arrays->cend(), !reverses, 0);
      }
      if (map) Pixelize(map, coords, 3, true);
    }
  }
}

void QuantizingMap::DrawDomainBounds(WorkMap* map, std::shared_ptr<const UserPath> boundary,
                                     std::shared_ptr<RangeCurve> curve, Vector2* low, Vector2* high, bool fill,
                                     IProjectionBase* projection) {
  ResetExtents(low, high);
  // A boundary without rings has no outline to draw. With a valid inside point it takes in the
  // whole sphere, reported as NaN extents; otherwise the extents stay inverted.
  if (boundary->GetRings().empty()) {
    if (ValidPoint(boundary->InsidePoint())) {
      if (low) *low = Vector2(vrm::Nan, vrm::Nan);
      if (high) *high = Vector2(vrm::Nan, vrm::Nan);
    }
    return;
  }
  std::vector<DiscreteCoord> seeds;
  for (const auto& ring : boundary->GetRings()) {
    for (const SmallCircle& arc : ring->Arcs()) {
      curve->SetArc(arc);
      ParameterVectorListArray runs;
      PopulateParameterVectorList(runs, *curve);
      std::vector<DiscreteCoord> coords;
      Quantize(runs, &coords, low, high);
      if (map && projection) {
        // The guard lasts to the end of this block, so it is in force while AppendInteriorPoints
        // evaluates the projection. The cast gives null for a projection that is not an
        // IFullProjection.
        ScopedDomainRestriction guard(dynamic_cast<IFullProjection*>(projection), true);
        const bool orientation = AppendInteriorPoints(*projection, boundary, runs, seeds);
        const auto arrays = PointArrayifyParameterVectorListArray(runs);
        fAccumulator->Accumulate(arrays->cbegin(), arrays->cend(), orientation, 1);
      }
      // 7 is the edge code 3 with a further bit for the domain, so code that looks at the low two
      // bits sees an edge. Overwriting is off so that the outline does not reopen pixels already
      // marked exterior.
      if (map) Pixelize(map, coords, 7, false);
    }
  }
  // Filling waits until the arcs of all rings are drawn, since a fill started earlier could run
  // through a gap not yet closed. Only a seed still at 0 starts a fill, so several seeds in one
  // region cost a single fill.
  if (fill && map)
    for (const DiscreteCoord& s : seeds)
      if (Inside(*map, s.x, s.y) && map->Get(unsigned(s.x), unsigned(s.y)) == 0)
        map->FillFromSeed(2, unsigned(s.x), unsigned(s.y));
}

// Finds, for each run it can, a point one unit beside the curve that lies inside the boundary, and
// appends its pixel as a fill seed. The return value tells whether the mapping keeps the turning
// sense of a small triangle there, judged at the first point found; it is true when no run yields
// one.
bool QuantizingMap::AppendInteriorPoints(const IProjectionBase& projection, std::shared_ptr<const UserPath> boundary,
                                         const ParameterVectorListArray& runs,
                                         std::vector<DiscreteCoord>& seeds) const {
  // ApplyLinear leaves out the translation both ways, so back undoes F and the offsets below are
  // taken in user axes.
  const GraphicsMatrix toUp = fDeviceToUser, toDevice = fUserToDevice;
  auto F = [&](const Vector2& p) { return toUp.ApplyLinear(p); };
  auto back = [&](const Vector2& p) { return toDevice.ApplyLinear(p); };
  auto sphere = [&](const Vector2& up, SphericalCycle& s, Vector2& plane) {
    plane = UnmapImpl(back(up));
    s = projection(plane);
    return ValidPoint(s) && boundary->Inside(s);
  };
  auto passes = [&](const Vector2& up, SphericalCycle& s, Vector2& plane) {
    // Besides being inside, the point has to project back to less than one pixel from where it
    // started, which rejects places where the projection and its inverse disagree.
    return sphere(up, s, plane) && Squared(MapImpl(projection(s)), back(up)) < 1;
  };
  bool found = false, orientation = true;
  for (const auto& run : runs) {
    const std::size_t n = run ? run->size() : 0;
    if (n < 2) continue;
    // Starts about a third of the way in, away from the run's end, and moves forward from there.
    // With 16 samples the first step tried is 5 to 6; with 2 samples it is 0 to 1.
    auto a = std::next(run->begin(), std::ptrdiff_t(5 * n / 16));
    for (auto b = std::next(a); b != run->end(); a = b++) {
      const Vector2 fa = F(a->point), d = F(b->point) - fa;
      const double len = std::hypot(d.x, d.y);
      // u points along the step and nrm to its right: u = (1, 0) gives nrm = (0, -1).
      Vector2 u(d.x / len, d.y / len), nrm(u.y, -u.x);
      SphericalCycle s0, s1, s2;
      Vector2 w0, w1, w2;
      Vector2 p = fa + nrm;
      if (!passes(p, s0, w0)) {
        // The right side failed, so the left is tried. Reversing u along with nrm keeps the
        // handedness of the pair: (-1, 0) and (0, 1) have the cross product -1, as (1, 0) and (0,
        // -1) do, so the orientation test below reads the same for either side.
        nrm = Vector2(-u.y, u.x);
        u = Vector2(-u.x, -u.y);
        p = fa + nrm;
        if (!passes(p, s0, w0)) continue;
      }
      // The neighbours along u and nrm complete a triangle with p. They need to be inside but are
      // not checked for the round trip.
      if (!sphere(p + u, s1, w1) || !sphere(p + nrm, s2, w2)) continue;
      if (!found) {
        // Flattens the triangle with a stereographic map centred on the pole of the hemisphere of
        // s0. The radius is 0.577 for a latitude of 30 and, with k = -1, for -30 as well. The
        // factor -k in Y keeps east to the right and north up in both cases. One k serves the
        // three points, as mixed charts could not be compared.
        const double k = s0.phi >= 0 ? 1 : -1;
        double X[3], Y[3];
        const SphericalCycle* ss[3] = {&s0, &s1, &s2};
        for (int i = 0; i < 3; ++i) {
          double sp, cp, sl, cl;
          vrm::SinCos(vrm::Radians(ss[i]->phi), &sp, &cp);
          vrm::SinCos(vrm::Radians(ss[i]->lambda), &sl, &cl);
          const double r = (1 - k * sp) / cp;
          X[i] = r * sl;
          Y[i] = -k * r * cl;
        }
        const double cSphere = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
        const double cPlane = (w1.x - w0.x) * (w2.y - w0.y) - (w1.y - w0.y) * (w2.x - w0.x);
        // True when the two cross products have the same sign, zero counting as positive and a NaN
        // in the plane as negative.
        orientation = (cSphere >= 0) != (cPlane < 0 || std::isnan(cPlane));
        found = true;
      }
      // One seed is enough for a run, so the search stops here; later runs add seeds but leave the
      // orientation alone.
      seeds.push_back(Discretize(back(p)));
      break;
    }
  }
  return orientation;
}

// Maps of different size are left untouched. The whole pixel is compared, so transferring 3 does
// not carry over a 7.
void QuantizingMap::TransferPixels(const WorkMap& from, WorkMap& to, Terior code) {
  if (from.Width() != to.Width() || from.Height() != to.Height()) return;
  SetWhere(from, uint8_t(code), to, uint8_t(code));
}

void QuantizingMap::ReplacePixels(WorkMap& map, Terior from, Terior to) {
  SetWhere(map, uint8_t(from), map, uint8_t(to));
}

void QuantizingMap::NeighborsInterior(const WorkMap& map, unsigned x, unsigned y, unsigned* edge, unsigned* interior,
                                      unsigned* exterior, unsigned* unknown) {
  // Indexed by a pixel's low two bits: 0 unknown, 1 exterior, 2 interior, 3 edge, with 7 counted
  // as an edge.
  unsigned counts[4] = {0, 0, 0, 0};
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      const int64_t nx = int64_t(x) + dx, ny = int64_t(y) + dy;
      if ((dx || dy) && Inside(map, nx, ny)) ++counts[map.Get(unsigned(nx), unsigned(ny)) & 3];
    }
  *unknown = counts[0];
  *interior = counts[2];
  *edge = counts[3];
  *exterior = 8 - counts[2] - counts[3] - counts[0];
}

// UnmapImpl is called from several threads at once here, so an override must not change shared
// state without protection.
void QuantizingMap::FindExtents(const WorkMap& map, Vector2& low, Vector2& high, Vector2& domainLow,
                                Vector2& domainHigh) const {
  // Each band grows its own extents; they are merged in the bands' order.
  struct Extents {
    Vector2 low, high, domainLow, domainHigh;
  };
  std::vector<Extents> bands(BandCount(map.Height()));
  for (Extents& e : bands) {
    ResetExtents(&e.low, &e.high);
    ResetExtents(&e.domainLow, &e.domainHigh);
  }
  ForEachBand(map.Height(), [&](std::size_t band, unsigned y0, unsigned y1) {
    Extents& e = bands[band];
    for (unsigned y = y0; y < y1; ++y)
      for (unsigned x = NextCandidate(map, 0, y, 3, 3); x < map.Width(); x = NextCandidate(map, x + 1, y, 3, 3)) {
        const unsigned code = map.Get(x, y);
        // NextCandidate can return a pixel that does not match, so the code is tested again.
        if ((code & 3) != 3) continue;
        // The corners of a square three pixels wide, which takes in one pixel more on each side.
        // The edge pixel (10, 4) contributes x from 8.5 to 11.5 and y from 2.5 to 5.5.
        const double offsets[4][2] = {{-1.5, -1.5}, {1.5, -1.5}, {1.5, 1.5}, {-1.5, 1.5}};
        for (const auto& o : offsets) {
          const Vector2 p = UnmapImpl(Vector2(x + o[0], y + o[1]));
          Grow(e.low, e.high, p);
          if (code == 7) Grow(e.domainLow, e.domainHigh, p);
        }
      }
  });
  ResetExtents(&low, &high);
  ResetExtents(&domainLow, &domainHigh);
  for (const Extents& e : bands) {
    Merge(low, high, e.low, e.high);
    Merge(domainLow, domainHigh, e.domainLow, e.domainHigh);
  }
}

void QuantizingMap::FindExtents(const WorkMap& map, Vector2* low, Vector2* high) const {
  Vector2 l, h, dl, dh;
  FindExtents(map, l, h, dl, dh);
  if (low) *low = l;
  if (high) *high = h;
}

std::shared_ptr<PixelMap<2>> QuantizingMap::ConvertPixMapToQueryMap(const WorkMap& map) const {
  typedef PixelMap<2> QueryMap;
  auto q = std::make_shared<QueryMap>(map.Width(), map.Height());
  // Two pixels of a byte of the map, each pixel's low two bits, as four bits of the query map.
  static const auto kPairs = [] {
    // Byte 0x72 holds the pixels 7 and 2. Its entry is 3 << 2 | 2 = 14, so the domain bit is
    // dropped and 7 becomes a plain edge.
    std::array<uint8_t, 256> pairs{};
    for (unsigned b = 0; b < 256; ++b) pairs[b] = uint8_t((b >> 4 & 3) << 2 | (b & 3));
    return pairs;
  }();
  const unsigned width = map.Width();
  ForEachBand(map.Height(), [&](std::size_t, unsigned y0, unsigned y1) {
    for (unsigned y = y0; y < y1; ++y) {
      // Four pixels a byte of the query map, the first in its top bits; two a byte of the map.
      for (unsigned x = 0; x < width; x += 4) {
        const uint8_t* in = map.ByteAt(x, y);
        uint8_t* out = q->ByteAt(x, y);
        // At width 6 the byte for x = 4 has 2 pixels inside and keep is 0xF0. The lower bits of
        // the output stay as they were, and in[1], which lies past the row's pixels, is not read.
        const unsigned inside = std::min(4u, width - x);
        const uint8_t keep = uint8_t(0xFF << (8 - 2 * inside));
        *out = uint8_t((*out & ~keep) | ((kPairs[in[0]] << 4 | (inside > 2 ? kPairs[in[1]] : 0)) & keep));
      }
      // Bands follow the tile height of WorkMap, which need not be that of the query map, so a
      // band that starts inside a query tile marks that tile row as well.
      if (y % QueryMap::kTileHeight == 0 || y == y0)
        for (uint64_t tx = 0; tx < q->TilesWide(); ++tx) q->MarkTile(tx, y / QueryMap::kTileHeight);
    }
  });
  return q;
}

// The pixel itself is among those compared, so a pixel that does not hold code gives true. Places
// outside the map are ignored, and a border pixel can still give false.
bool OnEdge(WorkMap& map, unsigned char code, unsigned x, unsigned y) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      const int64_t nx = int64_t(x) + dx, ny = int64_t(y) + dy;
      if (Inside(map, nx, ny) && map.Get(unsigned(nx), unsigned(ny)) != code) return true;
    }
  return false;
}

// Takes the arc's point at height 0 through the projection to the plane, then to device pixels.
// RangeXYCurve starts in the plane and needs the last step alone.
Vector2 RangeCurve::FImpl(UnitParameter t) const {
  return fMap->MapImpl((*fMap)(SphericalCycle(fArc->PointOnPath(UnitInterval(double(t))), 0), true));
}

Vector2 RangeXYCurve::FImpl(UnitParameter t) const { return fMap->MapImpl(fCurve->F(t)); }

Vector2 ClippedRangeXYCurve::FImpl(UnitParameter t) const {
  const Vector2 p = RangeXYCurve::FImpl(t);
  // The limits are inclusive. The test asks for what is inside, so a NaN coordinate fails it and
  // gives the NaN point too.
  if (fMinX <= p.x && p.x <= fMaxX && fMinY <= p.y && p.y <= fMaxY) return p;
  return Vector2(vrm::Nan, vrm::Nan);
}

// Sets the pixels to 0, the code counted as unknown. Bits past the width are kept, and every tile
// is marked although the row callback reports no change.
void RangeMap::InitializeMap(WorkMap& map) const {
  ForEachBand(map.Height(), [&](std::size_t band, unsigned y0, unsigned y1) {
    for (unsigned y = y0; y < y1; ++y)
      ForEachWord(map, y, nullptr, [&](unsigned x, WorkMap::Word valid) {
        *map.WordAt(x, y) &= ~valid;
        return false;
      });
    // A band is one row of tiles.
    for (uint64_t tx = 0; tx < map.TilesWide(); ++tx) map.MarkTile(tx, band);
  });
}

// Classifies one pixel and gives its code to the region connected to it. False means that the
// pixel was too doubtful to decide and nothing was written.
bool RangeMap::HandledUnknownPixel(WorkMap& map, const Rect2& crop, bool useContent,
                                   std::shared_ptr<const UserPath> boundary, unsigned x, unsigned y) const {
  const Vector2 w = UnmapImpl(Vector2(x, y));
  unsigned char code;
  // A crop rectangle without NaN decides alone, with no projection call. Its corners may come in
  // either order.
  if (!std::isnan(crop.x0) && !std::isnan(crop.y0) && !std::isnan(crop.x1) && !std::isnan(crop.y1)) {
    const bool in = w.x >= std::min(crop.x0, crop.x1) && w.x <= std::max(crop.x0, crop.x1) &&
                    w.y >= std::min(crop.y0, crop.y1) && w.y <= std::max(crop.y0, crop.y1);
    code = in ? fCodes[2] : fCodes[3];
  } else {
    const SphericalCycle s = (*this)(w, useContent);
    if (!ValidPoint(s)) {
      code = fCodes[3];
    } else {
      const double e = Squared(Vector2(x, y), MapImpl((*this)(s, useContent)));
      // e is the squared distance in pixels after going to the sphere and back. Up to half a pixel
      // counts as a match, up to one and a half stays undecided, and more is exterior: a shift of
      // (0.3, 0.3) gives 0.18, (1, 0) gives 1, and (2, 0) gives 4. A NaN fails both tests and ends
      // as exterior.
      if (e > 0.25 && e <= 2.25) return false;
      if (e <= 0.25 && InDomain(s, useContent))
        code = !boundary || boundary->Inside(s) ? fCodes[2] : fCodes[3];
      else
        code = fCodes[3];
    }
  }
  map.FillFromSeed(code, x, y);
  return true;
}

// Expects the outlines to be drawn already, since they stop the fills. Pixels away from other
// codes go first because their region's code is less likely to be decided by rounding at an
// outline.
void RangeMap::FillBounds(WorkMap& map, std::shared_ptr<const UserPath> boundary, bool useContent,
                          const Rect2& crop) {
  const unsigned char unknown = fCodes[0];
  const unsigned cx = map.Width() / 2, cy = map.Height() / 2;
  if (cx < map.Width() && cy < map.Height() && map.Get(cx, cy) == unknown && !OnEdge(map, unknown, cx, cy))
    HandledUnknownPixel(map, crop, useContent, boundary, cx, cy);
  // A fill changes pixels ahead of the scan: each word is looked at when the scan reaches it.
  const auto next = [&](unsigned x, unsigned y) { return NextCandidate(map, x, y, 15, unknown); };
  for (unsigned y = 0; y < map.Height(); ++y)
    for (unsigned x = next(0, y); x < map.Width(); x = next(x + 1, y))
      if (map.Get(x, y) == unknown && !OnEdge(map, unknown, x, y))
        HandledUnknownPixel(map, crop, useContent, boundary, x, y);
  // Takes what is left, such as gaps too narrow to hold a pixel surrounded by unknown ones, and
  // pixels undecided before. Those that remain undecided stay unknown.
  for (unsigned y = 0; y < map.Height(); ++y)
    for (unsigned x = next(0, y); x < map.Width(); x = next(x + 1, y))
      if (map.Get(x, y) == unknown) HandledUnknownPixel(map, crop, useContent, boundary, x, y);
}

void RangeMap::PareSpurious(WorkMap& map, std::shared_ptr<const UserPath> boundary, bool useContent,
                            bool pareDomainEdges) const {
  // The corner check has a use only if the boundary leaves something out: it has rings, or it has
  // none and no valid inside point.
  const bool checkCorners =
      useContent && boundary && (!boundary->GetRings().empty() || !ValidPoint(boundary->InsidePoint()));
  const unsigned w = map.Width(), h = map.Height();
  // Rewriting a pixel changes the counts of its neighbours, so passes repeat until one changes
  // nothing. Edges turn into other codes and never back, so the loop ends.
  for (bool changed = true; changed;) {
    changed = false;
    for (unsigned y = 0; y < h; ++y)
      for (unsigned x = NextCandidate(map, 0, y, 3, fCodes[1]); x < w; x = NextCandidate(map, x + 1, y, 3, fCodes[1])) {
        const unsigned code = map.Get(x, y);
        if ((code & 3) != fCodes[1] || (code == 7 && !pareDomainEdges)) continue;
        unsigned edge, interior, exterior, unknown;
        NeighborsInterior(map, x, y, &edge, &interior, &exterior, &unknown);
        // A thin line with exterior on both sides goes here, as its pixels have no interior
        // neighbour and two edge neighbours.
        const bool pare = interior == 0 && edge < 3;
        auto write = [&](unsigned char c) {
          map.SetAndMark(x, y, c);
          changed = true;
        };
        // A thicker clump without interior stays if at least one pixel corner unmaps to a point
        // inside the boundary, as a very small region would.
        if (checkCorners && code == 3 && interior == 0 && !pare) {
          const double corners[4][2] = {{-0.5, -0.5}, {0.5, -0.5}, {-0.5, 0.5}, {0.5, 0.5}};
          bool any = false;
          for (const auto& c : corners) {
            const Vector2 p = UnmapImpl(Vector2(x + c[0], y + c[1]));
            if (p.IsNan()) continue;
            const SphericalCycle s = (*this)(p, useContent);
            if (ValidPoint(s) && boundary->Inside(s)) {
              any = true;
              break;
            }
          }
          if (!any) {
            write(fCodes[3]);
            continue;
          }
        } else if (pare) {
          write(fCodes[3]);
          continue;
        }
        // An edge with neither exterior nor unknown neighbours separates nothing and becomes
        // interior, such as the middle of a 3 by 3 block of edges.
        if (x != 0 && y != 0 && x != w - 1 && y != h - 1 && unknown == 0 && exterior == 0) write(fCodes[2]);
      }
  }
}

// Returns whether b's interior and edge pixels fall on interior or edge pixels of a; codes 2 and 3
// share the bit tested. b and out must be at least as large as a.
bool RangeMap::IntersectMaps(const WorkMap& a, const WorkMap& b, WorkMap* out) const {
  bool result = true;
  for (unsigned y = 0; y < a.Height(); ++y)
    for (unsigned x = 0; x < a.Width(); ++x) {
      const unsigned v = a.Get(x, y) & 3, w = b.Get(x, y) & 3;
      unsigned r;
      // Equal pixels are copied whole, so 7 with 7 stays 7, while 7 with 3 becomes 3. Interior
      // against edge or unknown gives edge.
      if (a.Get(x, y) == b.Get(x, y)) r = a.Get(x, y);
      else if (v == 0 && w == 0) r = 0;
      else if (v == 1 || w == 1) r = 1;
      else if (v == 2 && w == 2) r = 2;
      else r = 3;
      if ((w & 2) && !(v & 2)) result = false;
      out->SetAndMark(x, y, r);
    }
  return result;
}

// Draws and fills the crop rectangle in a map of its own, then intersects. The result is a new map
// put into the caller's pointer, so other holders of the old map keep it unchanged. A NaN in the
// rectangle means no cropping.
void RangeMap::CropBounds(std::shared_ptr<WorkMap>& map, IFullProjection& projection,
                          std::shared_ptr<RangeXYCurve> curve) {
  const Rect2 crop = projection.CropRect();
  if (std::isnan(crop.x0) || std::isnan(crop.y0) || std::isnan(crop.x1) || std::isnan(crop.y1)) return;
  auto path = IPlanePath::NewWritable();
  const Vector2 corners[5] = {{crop.x0, crop.y0}, {crop.x1, crop.y0}, {crop.x1, crop.y1}, {crop.x0, crop.y1},
                             {crop.x0, crop.y0}};
  for (int i = 0; i < 4; ++i) path->Add(NewLine(corners[i], corners[i + 1]));
  path->EndPath();
  auto paths = IPlanePath::ConvertToReadable(
      std::make_shared<const std::vector<std::shared_ptr<IPlanePath::IWritable>>>(1, path));
  auto t = std::make_shared<WorkMap>(map->Width(), map->Height());
  InitializeMap(*t);
  // Accumulation is on, so the crop outline joins the accumulated outlines as well.
  DrawRangeBounds(t.get(), paths, curve, nullptr, nullptr, true, projection.Reverses());
  FillBounds(*t, GlobalBoundary(), false, crop);
  auto r = std::make_shared<WorkMap>(map->Width(), map->Height());
  IntersectMaps(*map, *t, r.get());
  map = r;
}

}  // namespace IRangeMap
