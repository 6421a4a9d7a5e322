/*
 * Draws the pixels of a raster database into an image model under another projection. New sets up
 * a ContextImpl with the source and output range maps, projections and colours; ImageImpl then
 * cuts the output into rectangular units, queues the polar ones first and runs them on the thread
 * pool. A unit borrows one Resources, with its own projection clones, caches and counters, and
 * takes each output point to the sphere and on to a source pixel. Aliased units copy that pixel;
 * antialiased ones flood from it over the source cells, weigh them by their distance in output
 * user space and blend them.
 */
#include "Reprojection.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <typeinfo>

#include "Color.h"
#include "ColorSpace.h"
#include "Datum.h"
#include "FullProjection.h"
#include "Geodesics.h"
#include "Hash.h"
#include "ImageModel.h"
#include "ImageTiling.h"
#include "IRangeMap.h"
#include "NumericalMethods.h"
#include "PixelToColor.h"
#include "PlateCarreeRangeMap.h"
#include "Projection.h"
#include "ProjectionManager.h"
#include "RangeMaps.h"
#include "RasterDatabaseReader.h"
#include "ScopedDomainRestriction.h"
#include "SphericalTransform.h"
#include "TestStuff.h"
#include "TileTraversal.h"
#include "UserPath.h"
#include "VrmRasterFormat.h"

namespace Reprojection {

int32_t CellIndex(double v) {
  const double r = std::nearbyint(v);
  // Written as a negated range test so that NaN takes this way out too; converting such a value to
  // int32_t would be undefined.
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) return INT32_MIN;
  return int32_t(r);
}

namespace {

// Marks a plane point that has no image; HasNan is the test for it.
const Vector2 kNoPoint(vrm::Nan, vrm::Nan);

bool HasNan(const Vector2& v) { return std::isnan(v.x) || std::isnan(v.y); }

GridLocale::Cell RoundCell(const Vector2& v) { return GridLocale::Cell(CellIndex(v.x), CellIndex(v.y)); }

// Rejects the INT32_MIN that RoundCell makes of a point with no image, so callers need no separate
// NaN test after rounding.
bool InDatabase(const GridLocale::Cell& c, uint32_t wide, uint32_t high) {
  return c.first >= 0 && c.second >= 0 && uint32_t(c.first) < wide && uint32_t(c.second) < high;
}

// The cell moved by a pixel's offset, made by one packed add and stored whole: Distance loads
// the point as one vector, which two stored halves could not forward.
inline Vector2 OffsetPoint(const GridLocale::Cell& cell, const Vector2& offset) {
  Vector2 point;
  // _mm_set_pd takes the high lane first, hence second before first: x goes to the low lane, as
  // Vector2 stores it.
  _mm_storeu_pd(&point.x, _mm_add_pd(_mm_set_pd(cell.second, cell.first), _mm_loadu_pd(&offset.x)));
  return point;
}

// The slot of a double's bits among 2^kBits: Fibonacci hashing, the product's top bits.
template <unsigned kBits>
inline uint32_t BitsSlot(uint64_t bits) {
  return uint32_t((bits * 0x9E3779B97F4A7C15ull) >> (64 - kBits));
}

}  // namespace

const char* Error::what() const noexcept {
  switch (fCode) {
    case cannotAllocate: return "Reprojection::Error: cannotAllocate";
    case negativeRadius: return "Reprojection::Error: negative radius";
    case incoherentChannelCount: return "Reprojection::Error: Color channel count is incoherent";
    case badChannelBits: return "Reprojection::Error: Color channel bit count is neither 8 nor 16";
    default: return "Reprojection::Error: unknown error";
  }
}

uint32_t GRColorSpaceToColorSpace(uint32_t space) {
  switch (space) {
    case VrmRasterFormat::kGrayscaleSpace: return uint32_t(ColorSpaces::Gray);
    case VrmRasterFormat::kRGBSpace: return uint32_t(ColorSpaces::RGB);
    case VrmRasterFormat::kCMYKSpace: return uint32_t(ColorSpaces::CMYK);
    case VrmRasterFormat::kCIELABSpace: return uint32_t(ColorSpaces::CIELab);
    default: return uint32_t(ColorSpaces::none);
  }
}

// When the mapping separates, the result's x depends on p.x alone and its y on p.y alone, so the
// two are cached apart. A grid of 100 x 100 points then needs about 200 cached values instead of
// 10000.
Vector2 V2toV2Function::operator()(const Vector2& p) const {
  if (!separates) return Evaluate(p);
  const uint64_t bx = std::bit_cast<uint64_t>(p.x), by = std::bit_cast<uint64_t>(p.y);
  AxisSlot &sx = xs[BitsSlot<kAxisBits>(bx)], &sy = ys[BitsSlot<kAxisBits>(by)];
  // Both axes must hit, since Evaluate makes the two values together. An argument whose bits equal
  // the empty key would match an unused slot, so it is evaluated anew each time.
  if (sx.key == bx && sy.key == by && bx != kEmptyAxisKey && by != kEmptyAxisKey) return Vector2(sx.value, sy.value);
  const Vector2 v = Evaluate(p);
  // A failed point isn't stored: one bad coordinate makes both results NaN, and storing them would
  // spoil the good coordinate for other points.
  if (!HasNan(v)) {
    sx = AxisSlot{bx, v.x};
    sy = AxisSlot{by, v.y};
  }
  return v;
}

// Takes a source plane point to the sphere and on to the content projection's plane, by the most
// direct route Of found. A point without a valid sphere position gives kNoPoint.
Vector2 V2toV2Function::Evaluate(const Vector2& p) const {
  ++evaluations;
  // The qualified call to RotationTransform's operator avoids virtual dispatch; sourceTurn is null
  // when nothing has to be turned after the inverse.
  const SphericalCycle s = !sourceInverse ? (*sourceProjection)(p)
                           : sourceTurn   ? sourceTurn->RotationTransform::operator()((*sourceInverse)(p))
                                          : (*sourceInverse)(p);
  if (!IRangeMap::ValidPoint(s)) return kNoPoint;
  if (splits) {
    const uint64_t bits = std::bit_cast<uint64_t>(s.phi);
    LatitudeSlot& slot = latitudes[BitsSlot<kLatitudeBits>(bits)];
    // The latitude's terms are kept under the exact bits of phi, so points along one parallel
    // share them. A latitude for which no such part can be made goes through the whole forward.
    if (std::bit_cast<uint64_t>(slot.phi) != bits) {
      ++latitudeParts;
      if (!contentDirect->ForwardLatitudePart(s.phi, slot.part)) return contentDirect->ForwardDirect(s);
      slot.phi = s.phi;
    }
    return contentDirect->ForwardDirectAtLatitude(s, slot.part);
  }
  return contentDirect ? contentDirect->ForwardDirect(s) : (*contentProjection)(s);
}

namespace {

// The projection as a FullProjection when it is of that class itself (a subclass may
// override the forward), else null.
const FullProjection* ExactlyFull(const IFullProjection* p) {
  return p && typeid(*p) == typeid(FullProjection) ? static_cast<const FullProjection*>(p) : nullptr;
}

}  // namespace

// Chooses the shortcuts Evaluate may take. The function holds pointers to both projections, so
// they must outlive it; ImageImpl puts them into the same Resources.
V2toV2Function V2toV2Function::Of(IFullProjection* source, IFullProjection* content) {
  V2toV2Function f{source, content};
  f.contentDirect = ExactlyFull(content);
  if (ExactlyFull(source) && source->HasInverse() && !source->InverseFrontTransform() &&
      !source->InverseComputation()) {
    // Nothing behind the inverse, or a turn that keeps the latitude and turns the longitude alone,
    // which keeps a separating inverse separating.
    const SphericalTransformPtr back = source->InverseBackTransform();
    const RotationTransform* turn = LongitudeTurn(back.get());
    if (!back || turn) {
      // The cast may give null, and then the turn stays null as well and Evaluate calls the source
      // projection as a whole.
      f.sourceInverse = dynamic_cast<const Projection*>(source->Get().get());
      f.sourceTurn = f.sourceInverse ? turn : nullptr;
    }
  }
  LatitudePart part;
  // A trial at latitude 0 tells whether the content projection can split off a latitude part at
  // all.
  f.splits = f.contentDirect && f.contentDirect->ForwardLatitudePart(0, part);
  // Separation must hold at both stages: the source inverse and the content forward each have to
  // keep the axes apart.
  f.separates = f.contentDirect && f.sourceInverse && f.sourceInverse->InverseSeparates() &&
                f.contentDirect->ForwardSeparates();
  return f;
}

// Hashes the bits of both coordinates to one of 65536 slots. Since it goes by bits, 0 and -0 can
// fall into different slots.
uint32_t MemoSlot(const Vector2& p) {
  uint64_t bx, by;
  std::memcpy(&bx, &p.x, 8);
  std::memcpy(&by, &p.y, 8);
  uint32_t a = uint32_t(bx), b = uint32_t(bx >> 32), c = uint32_t(by);
  Jenkins::FinalMix(a, b, c);
  // The integer hash's last constant differs from the published one in the top bit
  // only, which the slot does not use.
  return (c ^ Jenkins::IntHash(uint32_t(by >> 32))) & 65535;
}

// The square roots of the normalised squared distance, 0.025 apart. The entry at index i is (i -
// 1) / 40; one node lies before 0 and one beyond 1, so a window of three nodes fits around each
// root from 0 on.
const double radii[43] = {-0.025, 0.0,   0.025, 0.05,  0.075, 0.1,   0.125, 0.15,  0.175, 0.2,   0.225,
                          0.25,   0.275, 0.3,   0.325, 0.35,  0.375, 0.4,   0.425, 0.45,  0.475, 0.5,
                          0.525,  0.55,  0.575, 0.6,   0.625, 0.65,  0.675, 0.7,   0.725, 0.75,  0.775,
                          0.8,    0.825, 0.85,  0.875, 0.9,   0.925, 0.95,  0.975, 1.0,   1.025};
// The weight at each node of radii: it falls from 0.98408 at 0 to 0 at 1, the edge of the radius.
// Both tables must keep the same length and order, since they are read with one index.
const double distribution[43] = {
    1.0,     0.98408, 0.9748,  0.94708, 0.93409, 0.91498, 0.8957,  0.87605, 0.85232, 0.83052, 0.80723,
    0.78173, 0.75696, 0.73128, 0.70686, 0.68296, 0.65948, 0.63234, 0.60675, 0.57303, 0.54482, 0.51341,
    0.48111, 0.44843, 0.41493, 0.38189, 0.34996, 0.31849, 0.2876,  0.25793, 0.22992, 0.20212, 0.17534,
    0.15028, 0.12665, 0.10394, 0.08269, 0.0639,  0.04723, 0.03279, 0.02462, 0.0,     -0.02462};
// Positions within a cell, ordered from the nearest to its middle outward. The order matters,
// because the searches take the first one inside the radius. Entry 20 is the cell's own point and
// is left out of the loops over the first 20.
const float fractionals[21][2] = {{0.15f, 0.15f},   {0.15f, -0.15f}, {-0.15f, -0.15f}, {-0.15f, 0.15f}, {0, 0.3f},
                                  {0.3f, 0},        {0, -0.3f},      {-0.3f, 0},       {0.3f, 0.3f},    {0.3f, -0.3f},
                                  {-0.3f, -0.3f},   {-0.3f, 0.3f},   {0, 0.45f},       {0.45f, 0},      {0, -0.45f},
                                  {-0.45f, 0},      {0.45f, 0.45f},  {0.45f, -0.45f},  {-0.45f, -0.45f}, {-0.45f, 0.45f},
                                  {0, 0}};

namespace {

// Neville's scheme through three nodes, step for step as InterExtrapolate takes it, so
// that the value is the same to the bit: the two first-order corrections of each pair of
// nodes, then the second-order one, each path from the nearest node written out.
inline double NevilleQuotient(double w, double den) { return w / (den == 0 ? 1e-19 : den); }

inline double ThreeNodeNeville(const double* xa, const double* ya, double x) {
  const double h0 = xa[0] - x, h1 = xa[1] - x, h2 = xa[2] - x;
  // The first nearest node, as |x - xa[i]| compares them (the same magnitudes).
  const double a0 = std::fabs(h0), a1 = std::fabs(h1), a2 = std::fabs(h2);
  // The comparisons are strict, so on a tie the earlier node is taken. SombreroPair makes the same
  // choice, and both must change together for their results to stay equal.
  unsigned ns = a1 < a0 ? 1 : 0;
  if (a2 < (ns ? a1 : a0)) ns = 2;
  // The two first-order quotients in one SSE2 division: each lane is its scalar operation.
  const __m128d w = _mm_sub_pd(_mm_loadu_pd(ya + 1), _mm_loadu_pd(ya));
  const __m128d den = _mm_sub_pd(_mm_set_pd(h1, h0), _mm_set_pd(h2, h1));
  // A zero denominator is replaced by 1e-19, as in NevilleQuotient, which avoids a division by
  // zero.
  const __m128d zero = _mm_cmpeq_pd(den, _mm_setzero_pd());
  const __m128d q = _mm_div_pd(w, _mm_or_pd(_mm_and_pd(zero, _mm_set1_pd(1e-19)), _mm_andnot_pd(zero, den)));
  const double q01 = _mm_cvtsd_f64(q), q12 = _mm_cvtsd_f64(_mm_unpackhi_pd(q, q));
  const double d0 = h1 * q01, c0 = h0 * q01, d1 = h2 * q12, c1 = h1 * q12;
  const double q02 = NevilleQuotient(c1 - d0, h0 - h2);
  switch (ns) {
    case 0: return (ya[0] + c0) + h0 * q02;
    case 1: return (ya[1] + d0) + h0 * q02;
    default: return (ya[2] + d1) + h2 * q02;
  }
}

// SombreroHeight inline, so that a kernel's nine heights overlap: c is 0 or more, so the root
// needs no error path and 40 r (below 41) truncates to its floor.
__attribute__((always_inline)) inline double Sombrero(double d, double k) {
  // A NaN distance contributes nothing.
  if (std::isnan(d * k)) return 0;
  const double c = std::max(0.0, d * k);
  // The product is the squared distance over the squared radius, so 1 or more lies outside and
  // weighs nothing.
  if (c >= 1) return 0;
  const double r = _mm_cvtsd_f64(_mm_sqrt_sd(_mm_setzero_pd(), _mm_set_sd(c)));
  // The window starts at the node before r's interval: r = 0.5 gives i = 20 and nodes 0.475, 0.5
  // and 0.525, and the height is the middle one's 0.51341. The limit of 39 keeps the last window
  // at 0.95, 0.975 and 1 if 40 r rounds up to 40.
  const int i = std::min(39, int(40 * r));
  return ThreeNodeNeville(radii + i, distribution + i, r);
}

// Two Sombrero heights, one a lane: each lane takes the scalar form's operations on its
// operands in its order (both nearest nodes' sums are made and the nearer one is chosen),
// so that each height is Sombrero's to the bit. A lane whose product is 1 or more, or NaN,
// is 0 and works on c = 0.
inline __m128d SombreroPair(__m128d d, double k) {
  const __m128d t = _mm_mul_pd(d, _mm_set1_pd(k));
  // The comparison is false for NaN, so a NaN lane is dead from here on, like one outside the
  // radius.
  const __m128d live = _mm_cmplt_pd(t, _mm_set1_pd(1.0));
  const int lanes = _mm_movemask_pd(live);
  if (lanes == 0) return _mm_setzero_pd();
  // The mask turns a dead lane into 0, so the root and the table index below stay in range for it;
  // its result is cleared at the end.
  const __m128d c = _mm_and_pd(live, _mm_max_pd(t, _mm_setzero_pd()));
  const __m128d r = _mm_sqrt_pd(c);
  const __m128i floors = _mm_cvttpd_epi32(_mm_mul_pd(_mm_set1_pd(40.0), r));
  const int i0 = std::min(39, _mm_cvtsi128_si32(floors));
  // The two truncated integers sit in the low half of the vector, and the shuffle brings the
  // second one down to be read.
  const int i1 = std::min(39, _mm_cvtsi128_si32(_mm_shuffle_epi32(floors, 1)));
  const __m128d x0 = _mm_set_pd(radii[i1], radii[i0]), x1 = _mm_set_pd(radii[i1 + 1], radii[i0 + 1]),
                x2 = _mm_set_pd(radii[i1 + 2], radii[i0 + 2]);
  const __m128d y0 = _mm_set_pd(distribution[i1], distribution[i0]),
                y1 = _mm_set_pd(distribution[i1 + 1], distribution[i0 + 1]),
                y2 = _mm_set_pd(distribution[i1 + 2], distribution[i0 + 2]);
  const __m128d h0 = _mm_sub_pd(x0, r), h1 = _mm_sub_pd(x1, r), h2 = _mm_sub_pd(x2, r);
  const __m128d sign = _mm_set1_pd(-0.0);
  const __m128d a0 = _mm_andnot_pd(sign, h0), a1 = _mm_andnot_pd(sign, h1), a2 = _mm_andnot_pd(sign, h2);
  // ns is 1 where a1 < a0, then 2 where a2 lies below the chosen one.
  const __m128d first = _mm_cmplt_pd(a1, a0);
  // Picks the smaller of the first two magnitudes in each lane, so that the third node is compared
  // with the one already chosen, as the scalar form does.
  const __m128d nearer = _mm_or_pd(_mm_and_pd(first, a1), _mm_andnot_pd(first, a0));
  const __m128d second = _mm_cmplt_pd(a2, nearer);
  auto quotient = [](__m128d w, __m128d den) {
    const __m128d zero = _mm_cmpeq_pd(den, _mm_setzero_pd());
    return _mm_div_pd(w, _mm_or_pd(_mm_and_pd(zero, _mm_set1_pd(1e-19)), _mm_andnot_pd(zero, den)));
  };
  const __m128d q01 = quotient(_mm_sub_pd(y1, y0), _mm_sub_pd(h0, h1));
  const __m128d q12 = quotient(_mm_sub_pd(y2, y1), _mm_sub_pd(h1, h2));
  const __m128d d0 = _mm_mul_pd(h1, q01), c0 = _mm_mul_pd(h0, q01), d1 = _mm_mul_pd(h2, q12),
                c1 = _mm_mul_pd(h1, q12);
  const __m128d q02 = quotient(_mm_sub_pd(c1, d0), _mm_sub_pd(h0, h2));
  const __m128d v0 = _mm_add_pd(_mm_add_pd(y0, c0), _mm_mul_pd(h0, q02));
  const __m128d v1 = _mm_add_pd(_mm_add_pd(y1, d0), _mm_mul_pd(h0, q02));
  const __m128d v2 = _mm_add_pd(_mm_add_pd(y2, d1), _mm_mul_pd(h2, q02));
  // Chooses in two steps: first between the sums for nodes 0 and 1, then node 2's sum where that
  // node is nearer than either.
  const __m128d v01 = _mm_or_pd(_mm_and_pd(first, v1), _mm_andnot_pd(first, v0));
  const __m128d v = _mm_or_pd(_mm_and_pd(second, v2), _mm_andnot_pd(second, v01));
  return _mm_and_pd(live, v);
}

}  // namespace

double SombreroHeight(double d, double k) { return Sombrero(d, k); }

// Works in pairs and puts an odd last value into both lanes, reading one. Each pair is loaded
// before it is stored, so heights may be the same array as d.
void SombreroHeights(const double* d, unsigned n, double k, double* heights) {
  unsigned i = 0;
  for (; i + 2 <= n; i += 2) _mm_storeu_pd(heights + i, SombreroPair(_mm_loadu_pd(d + i), k));
  if (i < n) heights[i] = _mm_cvtsd_f64(SombreroPair(_mm_set1_pd(d[i]), k));
}

std::atomic<bool> gDebugVisualizeContibutions(false);

// Paints a pixel by its number of contributions: a colour of its own for 1 to 18, then greys that
// lighten with the count. The given colour object is changed and returned.
IColor& GetVisualizeContributionsColor(IColor& color, unsigned count) {
  static const uint16_t kTable[18][3] = {
      {32767, 0, 0},         {65535, 0, 0},     {65535, 32767, 32767}, {0, 32767, 0},     {0, 65535, 0},
      {32767, 65535, 32767}, {0, 0, 32767},     {0, 0, 65535},         {32767, 32767, 65535}, {32767, 32767, 0},
      {65535, 65535, 0},     {65535, 65535, 32767}, {32767, 0, 32767}, {65535, 0, 65535}, {65535, 32767, 65535},
      {0, 32767, 32767},     {0, 65535, 65535}, {32767, 65535, 65535}};
  ColorRGB rgb;
  if (count >= 1 && count <= 18) {
    rgb = ColorRGB(kTable[count - 1][0], kTable[count - 1][1], kTable[count - 1][2], 65535);
  } else {
    // The greys start at 3000 for a count of 19 and rise by 500 each: 20 gives 3500, and from 139
    // on it stays at 63000, which count 0 takes as well. The 64-bit product can't overflow for a
    // huge count.
    const uint16_t grey =
        count == 0 ? 63000 : uint16_t(std::min<uint64_t>(500 * uint64_t(count) - 9500, 60000) + 3000);
    rgb = ColorRGB(grey, grey, grey, 65535);
  }
  color.ChangeColor(rgb);
  return color;
}

// Turns one to four channel values, with 1 as full scale, into 16-bit samples and writes them into
// the record. Other counts throw before anything is written.
void ConvertPixelToColorBase(unsigned n, const double* values, ColorBase& record) {
  if (n < 1 || n > 4) throw Error(Error::incoherentChannelCount);
  uint64_t samples[4] = {0, 0, 0, 0};
  for (unsigned i = 0; i < n; ++i) samples[i] = TruncatedChannel(values[i] * 65536);
  switch (n) {
    case 1: PixelToColorBase<16>(record, samples[0], true); break;
    // Two channels are written straight into the record, which must therefore be a ColorGray; the
    // cast doesn't check it.
    case 2: static_cast<ColorGray&>(record) = ColorGray(uint16_t(samples[0]), uint16_t(samples[1])); break;
    // Channel 0 goes into the lowest 16 bits and each later one 16 bits higher.
    case 3: PixelToColorBase<48>(record, samples[0] | samples[1] << 16 | samples[2] << 32, false); break;
    default:
      PixelToColorBase<64>(record, samples[0] | samples[1] << 16 | samples[2] << 32 | samples[3] << 48, true);
      break;
  }
}

// Begins a new walk without clearing the marks of the last one: a cell counts as marked only if it
// carries the current stamp, so raising the stamp drops the old marks at once.
void WalkMarks::Start(const GridLocale::Cell& seed) {
  if (fStamps.empty()) fStamps.assign(size_t(4) * kHalf * kHalf, 0);
  // When the stamp wraps to 0 the array is really cleared, because marks from long ago could
  // otherwise equal a reused stamp; 0 itself stays the value of an unmarked cell.
  if (++fStamp == 0) {
    std::fill(fStamps.begin(), fStamps.end(), 0);
    fStamp = 1;
  }
  fOrigin = seed;
  // The set for far cells is cleared only if the last walk used it, so a walk that stays near its
  // seed costs nothing here.
  if (fBeyondUsed) {
    fBeyond->clear();
    fBeyondUsed = false;
  }
  fEmptyKey = fDeletedKey = false;
}

// Marks a cell outside the stamped square and tells whether it was marked before. The hash set
// uses two cell values for its own bookkeeping and can't store them, so each of those has a flag.
bool WalkMarks::TestAndSetBeyond(const GridLocale::Cell& cell) {
  if (cell == GridLocale::kEmptyKey || cell == GridLocale::kDeletedKey) {
    bool& flag = cell == GridLocale::kEmptyKey ? fEmptyKey : fDeletedKey;
    const bool was = flag;
    flag = true;
    return was;
  }
  // The set is made on first need.
  if (!fBeyond) fBeyond.reset(GridLocale::Set::HashTypeFactory());
  fBeyondUsed = true;
  return !fBeyond->insert(cell).second;
}

void CellPointCache::Fill() {
  // Each slot starts with INT32_MIN as its cell, a coordinate that lies in no database, so a
  // lookup of a real cell can't match an unfilled slot.
  fSlots.assign(size_t(1) << (kColumnBits + kRowBits), Slot{INT32_MIN, INT32_MIN, 0, false, Bounds{0, 0, 0, 0, false}});
  fValues.assign((size_t(1) << (kColumnBits + kRowBits)) * (kSamples - 1), Vector2(0, 0));
}

namespace {
std::atomic<int> sLiveResources(0);
}

Resources::Resources(const V2toV2Function& function, std::shared_ptr<const IRangeMap::Class> sourceMap,
                     std::shared_ptr<const IRangeMap::Class> outputMap)
    : planeFunction(function),
      memo(function),
      sourceRangeMap(std::move(sourceMap)),
      outputRangeMap(std::move(outputMap)) {
  // Room is made once for large walks, so the set isn't rebuilt while a walk grows.
  cells.reserve(10000);
  ++sLiveResources;
}

Resources::~Resources() { --sLiveResources; }

int Resources::LiveCount() { return sLiveResources.load(); }

namespace {

// The kernel about an offset, as BuildPixel weighs a cell's 3 x 3 neighbours: the squared
// distances of the neighbours that may weigh (product below 1) are gathered and their
// heights made two at a time; the others are 0, as Sombrero gives them.
void KernelAbout(double ox, double oy, double inverseRadius, Resources::Kernel& out) {
  double* kernel = out.weights;
  double d[9];
  // Index m stands for the x step m / 3 - 1 and the y step m % 3 - 1, so the outer j runs along x.
  // BuildPixel unpacks its taps the same way, and the two must agree.
  for (int j = -1; j <= 1; ++j)
    for (int i = -1; i <= 1; ++i) d[(j + 1) * 3 + i + 1] = (j - ox) * (j - ox) + (i - oy) * (i - oy);
  unsigned live[9], n = 0;
  double gathered[9], heights[9];
  for (unsigned m = 0; m < 9; ++m) {
    kernel[m] = 0;
    // The entry is written first and kept only if n advances, which avoids a branch. A NaN product
    // is not below 1, so that neighbour keeps weight 0.
    live[n] = m;
    gathered[n] = d[m];
    n += d[m] * inverseRadius < 1 ? 1 : 0;
  }
  SombreroHeights(gathered, n, inverseRadius, heights);
  for (unsigned m = 0; m < n; ++m) kernel[live[m]] = heights[m];
  // The taps list the neighbours with a weight other than 0, in index order, so BuildPixel never
  // looks up a source cell that couldn't contribute.
  out.count = 0;
  for (unsigned m = 0; m < 9; ++m) {
    out.taps[out.count] = uint8_t(m);
    out.count += kernel[m] != 0 ? 1 : 0;
  }
}

}  // namespace

// Gives the kernel of one of the 20 sub-cell positions; k must be below 20. The 20 are made
// together on first use and again when the radius changes, so no more than one set is held.
const Resources::Kernel& Resources::SubCell(unsigned k) {
  if (fSubCellKernels.empty() || fKernelInverseRadius != inverseRadius) {
    fSubCellKernels.resize(20);
    for (unsigned n = 0; n < 20; ++n) KernelAbout(fractionals[n][0], fractionals[n][1], inverseRadius, fSubCellKernels[n]);
    fKernelInverseRadius = inverseRadius;
  }
  return fSubCellKernels[k];
}

// Finds or makes the kernel of a free offset. The slots are replaced in turn, so the reference
// holds only until later calls reuse its slot; BuildPixel is done with one kernel before it asks
// for the next.
const Resources::Kernel& Resources::Offset(double ox, double oy) {
  // Equal offsets (0 and -0 alike) give equal kernels.
  for (OffsetKernelSlot& k : fOffsetKernels)
    if (ox == k.ox && oy == k.oy && inverseRadius == k.inverseRadius) return k.kernel;
  OffsetKernelSlot& k = fOffsetKernels[fOffsetKernelNext];
  fOffsetKernelNext = (fOffsetKernelNext + 1) % kOffsetKernels;
  KernelAbout(ox, oy, inverseRadius, k.kernel);
  k.ox = ox;
  k.oy = oy;
  k.inverseRadius = inverseRadius;
  return k.kernel;
}

// The radius is compared with squared distances: 1.44 means a reach of 1.2 output units, and the
// 0.5 of mode 1 one of about 0.71.
double Radius(uint32_t mode) { return mode == 1 ? 0.5 : 1.44; }

// ---------------------------------------------------------------------------
// The hit filter

ReprojectHitFilter::ReprojectHitFilter(Resources& r, ContributionList& list, const Vector2& sampleOffset,
                                       const Vector2& outputCentre, double isCompressed, bool isAnisotropic)
    : memo(&r.memo),
      cellPoints(&r.cellPoints),
      cellShapes(r.judgeFarCells ? &r.cellShapes : nullptr),
      recentPoints(&r.recentPoints),
      sourceCells(&r.sourceCells),
      sourceProjection(r.sourceProjection.get()),
      sourceRangeMap(r.sourceRangeMap.get()),
      sourcePlaneToPixel(&r.sourcePlaneToPixel),
      sourcePixelToPlane(&r.sourcePixelToPlane),
      outputPlaneToUser(&r.outputPlaneToUser),
      contributions(&list),
      offset(sampleOffset),
      centre(outputCentre),
      radius(r.radius),
      rootRadius(std::sqrt(r.radius)),
      inverseRadius(r.inverseRadius),
      compressed(isCompressed),
      mode(r.mode),
      pixelsWide(r.pixelsWide),
      pixelsHigh(r.pixelsHigh),
      anisotropic(isAnisotropic) {
  // The cached shapes are in output user units, so the cache is told the matrix before any shape
  // is read from it.
  if (cellShapes) cellShapes->For(*outputPlaneToUser);
}

// Hands over two points that FindPixels has already mapped, so Distance can answer for them
// without another lookup.
void ReprojectHitFilter::SetKnownPoints(const Vector2 (&pixels)[2], const Vector2 (&values)[2]) {
  for (unsigned i = 0; i < 2; ++i) {
    knownPixels[i] = pixels[i];
    knownValues[i] = values[i];
  }
  knownCount = 2;
}

// Gives the squared distance from the pixel's centre, with no root taken; the limits it is
// compared with are squared as well. False when the point has no image.
inline bool ReprojectHitFilter::UserDistance(const Vector2& out, double& d) const {
  if (HasNan(out)) return false;
  const Vector2 user = outputPlaneToUser->Apply(out);
  d = (user.x - centre.x) * (user.x - centre.x) + (user.y - centre.y) * (user.y - centre.y);
  return !std::isnan(d);
}

// Looks among the known points first, then in the cache of recent ones, which calls PlanePoint for
// a new point. The known points match on exact bits, so a reused value is the one that would have
// been computed.
bool ReprojectHitFilter::Distance(const Vector2& pixel, double& d) const {
  for (unsigned i = 0; i < knownCount; ++i)
    if (std::memcmp(&knownPixels[i].x, &pixel.x, sizeof(double)) == 0 &&
        std::memcmp(&knownPixels[i].y, &pixel.y, sizeof(double)) == 0)
      return UserDistance(knownValues[i], d);
  return UserDistance((*recentPoints)(pixel, [this](const Vector2& p) { return PlanePoint(p); }), d);
}

// The distance for a fixed position in the cell: k from 0 to 19 is a sub-cell sample, 20 the
// cell's own point. These positions don't depend on the output pixel, so their plane points can be
// kept by cell.
bool ReprojectHitFilter::CellDistance(const GridLocale::Cell& cell, unsigned k, const Vector2& pixel,
                                      double& d) const {
  return UserDistance(CellPoint(cell.first, cell.second, k, pixel), d);
}

// Describes how the cell maps to output user space: its own point, the vectors for one step across
// and one up, and a bound on the error of that linear picture. If one of the six points has no
// image, the default shape is returned.
CellShapeCache::Shape ReprojectHitFilter::MakeShape(int32_t X, int32_t Y) const {
  CellShapeCache::Shape shape;
  // The user points of the own points of the cell and of its neighbours across, up and both.
  Vector2 u[6];
  static constexpr int kSteps[6][2] = {{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}};
  for (unsigned i = 0; i < 6; ++i) {
    const int32_t x = X + kSteps[i][0], y = Y + kSteps[i][1];
    const Vector2 out = CellPoint(x, y, CellPointCache::kSamples - 1, Vector2(x, y));
    if (HasNan(out)) return shape;
    u[i] = outputPlaneToUser->Apply(out);
  }
  // The sum of the absolute parts is never shorter than the vector's length, so the bound errs on
  // the large side.
  auto size = [](double x, double y) { return std::fabs(x) + std::fabs(y); };
  shape.ax = u[0].x;
  shape.ay = u[0].y;
  // Half the difference of the two neighbours' points is the step at the cell itself. Neighbours
  // at x = 3 and 7 give a step of 2.
  shape.acrossX = 0.5 * (u[1].x - u[2].x);
  shape.acrossY = 0.5 * (u[1].y - u[2].y);
  shape.upX = 0.5 * (u[3].x - u[4].x);
  shape.upY = 0.5 * (u[3].y - u[4].y);
  // Within half a cell the first-order image misses at most an eighth of the two second
  // differences along the axes and a quarter of the mixed one.
  const double second = size(u[1].x - 2 * u[0].x + u[2].x, u[1].y - 2 * u[0].y + u[2].y) +
                        size(u[3].x - 2 * u[0].x + u[4].x, u[3].y - 2 * u[0].y + u[4].y) +
                        size(u[5].x - u[1].x - u[3].x + u[0].x, u[5].y - u[1].y - u[3].y + u[0].y);
  // The second differences are taken whole rather than by an eighth or a quarter, and an eighth of
  // the steps is added; this slack covers rounding and higher terms.
  const double margin = second + 0.125 * (size(shape.acrossX, shape.acrossY) + size(shape.upX, shape.upY));
  // The farthest any position in the cell can lie from its own point: the error bound plus half of
  // each step's length.
  const double reach = margin + 0.5 * (std::sqrt(shape.acrossX * shape.acrossX + shape.acrossY * shape.acrossY) +
                                       std::sqrt(shape.upX * shape.upX + shape.upY * shape.upY));
  if (!std::isfinite(reach) || !std::isfinite(shape.ax) || !std::isfinite(shape.ay)) return CellShapeCache::Shape();
  constexpr float kUp = std::numeric_limits<float>::infinity();
  // Narrowing to float may round down, so the next float up is stored and the bound never falls
  // below the computed one.
  shape.margin = std::nextafter(float(margin), kUp);
  shape.cellReach = std::nextafter(float(reach), kUp);
  return shape;
}

inline const CellShapeCache::Shape* ReprojectHitFilter::ShapeOf(const GridLocale::Cell& cell) const {
  if (!cellShapes) return nullptr;
  const int32_t X = cell.first, Y = cell.second;
  // MakeShape needs the neighbours on each side, so cells on the database's border have no shape.
  // In an image 100 pixels wide, X runs from 1 to 98.
  if (X < 1 || Y < 1 || uint32_t(X) + 1 >= pixelsWide || uint32_t(Y) + 1 >= pixelsHigh) return nullptr;
  return &cellShapes->At(X, Y, [this](int32_t x, int32_t y) { return MakeShape(x, y); });
}

// Whether the first-order image of the cell's point (X + a, Y + b) lies farther from the
// centre than the radius and the margin (compared squared: the margin dwarfs their rounding).
inline bool ReprojectHitFilter::SurelyBeyond(const CellShapeCache::Shape& s, double a, double b) const {
  const double ex = (s.ax - centre.x) + s.acrossX * a + s.upX * b;
  const double ey = (s.ay - centre.y) + s.acrossY * a + s.upY * b;
  const double limit = rootRadius + double(s.margin);
  // The comparison is false for NaN, which leaves such a cell to the exact tests instead of
  // discarding it.
  return ex * ex + ey * ey > limit * limit;
}

// Returns 2 when no position in the cell can be within the radius, 1 when that is sure only of the
// pixel's offset point, and 0 when the exact distance must be found.
inline unsigned ReprojectHitFilter::SurelyFar(const GridLocale::Cell& cell) const {
  const CellShapeCache::Shape* s = ShapeOf(cell);
  if (!s) return 0;
  // The whole cell: its first-order image lies within half of each step of its own point.
  const double ax = s->ax - centre.x, ay = s->ay - centre.y, limit = rootRadius + double(s->cellReach);
  if (ax * ax + ay * ay > limit * limit) return 2;
  return SurelyBeyond(*s, offset.x, offset.y) ? 1 : 0;
}

// Tries the sub-cell positions that the shape can't rule out, in table order, and takes the first
// one inside. The result tells whether the shape could be used, not whether a sample was found:
// after true the caller needs no further search, after false it goes on to SubCellMayHit.
bool ReprojectHitFilter::ShapedSubCellSearch(const GridLocale::Cell& cell, double& best, Vector2& bestOffset,
                                             uint8_t& sample) const {
  const CellShapeCache::Shape* s = ShapeOf(cell);
  if (!s || std::isinf(s->margin)) return false;
  for (unsigned k = 0; k < 20; ++k) {
    const double a = fractionals[k][0], b = fractionals[k][1];
    if (SurelyBeyond(*s, a, b)) continue;
    // The distance takes the paired search's operations, one lane's.
    double dd;
    if (CellDistance(cell, k, Vector2(cell.first + a, cell.second + b), dd) && dd < radius) {
      best = dd;
      bestOffset = Vector2(a, b);
      sample = uint8_t(k);
      break;
    }
  }
  return true;
}

// Checks the box around the samples' user points before any single sample is measured. Sets mapped
// when at least one sample has an image, even if the box is too far away.
bool ReprojectHitFilter::SubCellMayHit(const GridLocale::Cell& cell, bool& mapped) const {
  const double X = cell.first, Y = cell.second;
  const CellPointCache::Bounds& b = cellPoints->SubCellBounds(
      cell.first, cell.second,
      [X, Y](unsigned k) { return Vector2(X + fractionals[k][0], Y + fractionals[k][1]); },
      [this](const Vector2& p) { return PlanePoint(p); },
      [this](const Vector2& out, Vector2& user) {
        if (HasNan(out)) return false;
        user = outputPlaneToUser->Apply(out);
        return !HasNan(user);
      });
  if (!b.any) return false;
  mapped = true;
  // Each difference, square and sum is monotone in its arguments, so no sample's
  // distance as UserDistance computes it lies below this one.
  const double ex = centre.x < b.x0 ? b.x0 - centre.x : centre.x > b.x1 ? b.x1 - centre.x : 0.0;
  const double ey = centre.y < b.y0 ? b.y0 - centre.y : centre.y > b.y1 ? b.y1 - centre.y : 0.0;
  return ex * ex + ey * ey < radius;
}

// Judges a cell and weighs it at once if it was added. FindPixels uses the deferred form instead,
// which leaves the weighing until the whole walk is done.
int ReprojectHitFilter::operator()(const GridLocale::Cell& cell) const {
  const size_t n = contributions->size();
  const int status = Classify(cell);
  if (contributions->size() > n) Weigh(contributions->data() + n, contributions->data() + n + 1, inverseRadius);
  return status;
}

// A contribution's weight field holds its squared distance until this turns it into a height, in
// place. It must therefore run exactly once on each contribution.
void ReprojectHitFilter::Weigh(Contribution* first, Contribution* last, double inverseRadius) {
  for (; last - first >= 2; first += 2) {
    const __m128d h = SombreroPair(_mm_set_pd(first[1].second.weight, first[0].second.weight), inverseRadius);
    first[0].second.weight = _mm_cvtsd_f64(h);
    first[1].second.weight = _mm_cvtsd_f64(_mm_unpackhi_pd(h, h));
  }
  if (first != last) first->second.weight = Sombrero(first->second.weight, inverseRadius);
}

// Computes the offset-point distances of a batch of cells ahead of Classify, which takes them from
// the front in the same order. The prefetches go out for the whole batch first, so that the memory
// reads overlap.
void ReprojectHitFilter::Prepare(const GridLocale::Cell* cells, unsigned n) const {
  preparedNext = 0;
  // A compressed pixel tries each cell's own point first, and seldom needs the offset point.
  preparedCount = compressed == 1.0 ? 0 : n;
  if (cellShapes)
    for (unsigned i = 0; i < preparedCount; ++i) cellShapes->Prefetch(cells[i].first, cells[i].second);
  for (unsigned i = 0; i < preparedCount; ++i) {
    Prepared& p = prepared[i];
    p.cell = cells[i];
    p.d = 0;
    p.far = 0;
    if (!InDatabase(p.cell, pixelsWide, pixelsHigh)) {
      p.mapped = false;
      continue;
    }
    p.far = uint8_t(SurelyFar(p.cell));
    // A cell that is surely too far counts as mapped at an infinite distance, so the walk stops at
    // it instead of treating it as a gap.
    if (p.far) {
      p.mapped = true;
      p.d = std::numeric_limits<double>::infinity();
      continue;
    }
    p.mapped = Distance(OffsetPoint(p.cell, offset), p.d);
  }
}

// Decides whether a source cell contributes to the output pixel. It tries the cell's own point for
// a compressed pixel, then the point at the pixel's offset, then the 20 sub-cell samples. The
// answer is kInside with a contribution added, kStop for a cell that maps but lies too far, or
// kGap for one with no image or nothing to show.
int ReprojectHitFilter::Classify(const GridLocale::Cell& cell) const {
  const Prepared* ready = nullptr;
  // The prepared entry is used up before the bounds test, so that cells off the database don't
  // leave the queue one behind.
  if (preparedNext < preparedCount && prepared[preparedNext].cell == cell) ready = &prepared[preparedNext++];
  if (!InDatabase(cell, pixelsWide, pixelsHigh)) return GridLocale::kGap;
  // An unprepared cell's offset point: its square is fetched now, its distance found below.
  const Vector2 point = ready ? Vector2() : OffsetPoint(cell, offset);
  if (!ready) recentPoints->Prefetch(point);
  SourceCellCache::Slot& slot = sourceCells->At(cell.first, cell.second);
  // Whether the raster shows the cell is asked once and kept in the slot under its own bit, apart
  // from the kShows bit that ShownCell uses.
  if (!(slot.known & SourceCellCache::kRasterShows)) {
    slot.rasterShows = sourceRangeMap->PixelFraction(unsigned(cell.first), unsigned(cell.second)) != 0;
    slot.known |= SourceCellCache::kRasterShows;
  }
  if (!slot.rasterShows) return GridLocale::kGap;
  const double X = cell.first, Y = cell.second;
  double best = std::numeric_limits<double>::infinity();
  Vector2 bestOffset(0, 0);
  bool mapped = false;
  double d;
  if (compressed == 1.0 && CellDistance(cell, 20, Vector2(X, Y), d)) {
    mapped = true;
    if (d < radius) {
      // A zero offset makes BuildPixel read this one cell directly instead of a 3 x 3 kernel.
      contributions->push_back(Contribution(cell, GridInfo{d, Vector2(0, 0)}));
      return GridLocale::kInside;
    }
    if (d == radius) return 2 - int(mapped);
    best = d;
  }
  // A cell surely too far is mapped, and its offset point is never the best within the radius;
  // nor are its sub-cell samples when the whole cell is too far.
  unsigned far = ready ? ready->far : 0;
  bool found;
  if (ready) {
    d = ready->d;
    found = ready->mapped;
  } else if ((far = SurelyFar(cell)) != 0) {
    d = std::numeric_limits<double>::infinity();
    found = true;
  } else {
    found = Distance(point, d);
  }
  if (found) {
    mapped = true;
    if (d < best) {
      best = d;
      bestOffset = offset;
    }
  }
  // A sub-cell hit replaces this with its table index, by which BuildPixel finds the ready-made
  // kernel; indices from 20 up send it to the kernel of a free offset.
  uint8_t sample = GridInfo::kOwnOffset;
  // A mapped cell's samples that its shape leaves open are tried in turn, the first inside
  // winning as below: a sample surely too far is never inside.
  if (mode >= 2 && anisotropic && best > radius && far < 2 &&
      !(mapped && ShapedSubCellSearch(cell, best, bestOffset, sample)) && SubCellMayHit(cell, mapped)) {
    // The bounds found every sample: their points are read in place, two at a time, each
    // lane taking UserDistance's operations (a NaN point or distance is never inside). The
    // mapped cell's best lies beyond the radius, so the first sample inside wins.
    const Vector2* values = cellPoints->SubCellValues(cell.first, cell.second);
    const GraphicsMatrix& m = *outputPlaneToUser;
    const __m128d ma = _mm_set1_pd(m.a), mb = _mm_set1_pd(m.b), mc = _mm_set1_pd(m.c), md = _mm_set1_pd(m.d);
    const __m128d tx = _mm_set1_pd(m.tx), ty = _mm_set1_pd(m.ty);
    const __m128d cx = _mm_set1_pd(centre.x), cy = _mm_set1_pd(centre.y), limit = _mm_set1_pd(radius);
    // Twenty samples make ten full pairs, so no odd one is left over.
    for (unsigned k = 0; k < 20; k += 2) {
      const __m128d p0 = _mm_loadu_pd(&values[k].x), p1 = _mm_loadu_pd(&values[k + 1].x);
      const __m128d px = _mm_unpacklo_pd(p0, p1), py = _mm_unpackhi_pd(p0, p1);
      const __m128d ux = _mm_add_pd(_mm_add_pd(_mm_mul_pd(ma, px), _mm_mul_pd(mc, py)), tx);
      const __m128d uy = _mm_add_pd(_mm_add_pd(_mm_mul_pd(mb, px), _mm_mul_pd(md, py)), ty);
      const __m128d ex = _mm_sub_pd(ux, cx), ey = _mm_sub_pd(uy, cy);
      const __m128d dd = _mm_add_pd(_mm_mul_pd(ex, ex), _mm_mul_pd(ey, ey));
      const int inside = _mm_movemask_pd(_mm_cmplt_pd(dd, limit));
      if (inside == 0) continue;
      // When both lanes are inside, the lower one wins, which keeps the table order of the
      // one-by-one search.
      const unsigned j = k + ((inside & 1) ? 0 : 1);
      best = (inside & 1) ? _mm_cvtsd_f64(dd) : _mm_cvtsd_f64(_mm_unpackhi_pd(dd, dd));
      bestOffset = Vector2(fractionals[j][0], fractionals[j][1]);
      sample = uint8_t(j);
      break;
    }
  }
  if (best < radius) {
    contributions->push_back(Contribution(cell, GridInfo{best, bestOffset, sample}));
    return GridLocale::kInside;
  }
  // A mapped cell outside the radius ends the walk in that direction, while an unmapped one is a
  // gap that the walk may cross by way of CrossGap.
  return mapped ? GridLocale::kStop : GridLocale::kGap;
}

namespace {

// The point as far beyond b as a lies before it on the unit sphere; false when a
// point is not valid.
bool PointBeyond(const IFullProjection& source, const GraphicsMatrix& pixelToPlane, const Vector2& a,
                 const Vector2& b, Spherical& c) {
  const SphericalCycle sa = source(pixelToPlane.Apply(a));
  const SphericalCycle sb = source(pixelToPlane.Apply(b));
  if (!IRangeMap::ValidPoint(sa) || !IRangeMap::ValidPoint(sb)) return false;
  EllipsoidalUnits distance;
  vrm::Radians azimuth(0);
  DistanceAndAzimuth(sb, sa, distance, azimuth, Moduli(0, 1));
  // The azimuth found leads from b back to a; adding pi points it away from a. The next line
  // brings it back to at most pi: 2 + pi is about 5.14 and becomes -1.14.
  double turned = azimuth + vrm::pi;
  if (turned > vrm::pi) turned -= vrm::twoPi;
  c = CoordinateAt(sb, distance, vrm::Radians(turned), Moduli(0, 1));
  return IRangeMap::ValidPoint(c);
}

// Finds the source cell that follows b when one comes from a, going over the sphere, so that it
// works across a pole or the raster's seam. True may still come with a cell off the database,
// which callers must test for.
bool CellBeyondPoint(const IFullProjection& source, const GraphicsMatrix& pixelToPlane,
                     const GraphicsMatrix& planeToPixel, const Vector2& a, const Vector2& b, GridLocale::Cell& result) {
  Spherical c;
  if (!PointBeyond(source, pixelToPlane, a, b, c)) return false;
  result = RoundCell(planeToPixel.Apply(source(SphericalCycle(c))));
  return true;
}

}  // namespace

bool CellBeyond(const Resources& r, const Vector2& a, const Vector2& b, GridLocale::Cell& result) {
  return CellBeyondPoint(*r.sourceProjection, r.sourcePixelToPlane, r.sourcePlaneToPixel, a, b, result);
}

int ReprojectHitFilter::CrossGap(const GridLocale::Cell& far, const GridLocale::Cell& near,
                                 GridLocale::Cell& result) const {
  return CellBeyondPoint(*sourceProjection, *sourcePixelToPlane, *sourcePlaneToPixel,
                         Vector2(far.first, far.second), Vector2(near.first, near.second), result)
             ? 0
             : GridLocale::kGap;
}

// ---------------------------------------------------------------------------
// Work units

void JobFailure::Keep(std::exception_ptr e) {
  // Several units may fail at once; the lock lets the first one in, and later failures are
  // dropped.
  mutex::scoped_lock hold(lock);
  if (!first) first = e;
}

// Borrows a Resources for the length of one unit and computes with it. The shared pointer is
// dropped on each way out, before the borrowed set goes back to the pool.
void ReprojectionParts::run() {
  check_current_thread_cancel_flag();
  ResourcePool::checked_out_resource lent(*fPool);
  fResources = lent.get();
  try {
    Compute(*fResources);
  } catch (const cancel_exception&) {
    fResources.reset();
    throw;
  } catch (...) {
    // Kept for the waiting thread; the job stops as cancelled.
    if (fFailure) fFailure->Keep(std::current_exception());
    fResources.reset();
    throw cancel_exception();
  }
  fResources.reset();
}

namespace {

// Steps 1 to 3 shared by both methods for the output user point (x, y): off the output
// range map, on it but showing nothing, or showing sphere point s with fraction f.
enum class Shown { offMap, nothing, point };

// A unit's writes to the output: each tile is marked changed once the unit leaves it, and the
// last one when the unit ends, however it ends.
class UnitWriter {
 public:
  explicit UnitWriter(IImageModel& model) : fModel(model) {}
  // Flushing in the destructor marks the last tile even when the unit is left by an exception.
  ~UnitWriter() { fModel.FlushMark(fPending); }
  UnitWriter(const UnitWriter&) = delete;
  UnitWriter& operator=(const UnitWriter&) = delete;
  void Compose(const IColor& color, unsigned x, unsigned y) {
    fModel.ComposePixelToRawCoordinate(color, x, y, fPending);
  }

 private:
  IImageModel& fModel;
  IImageModel::PendingMark fPending;
};

// A projection's forward, without dispatch when it is a FullProjection itself.
class DirectForward {
 public:
  // The exact type is looked up once here instead of at each point.
  explicit DirectForward(const IFullProjection& p) : fProjection(p), fDirect(ExactlyFull(&p)) {}
  Vector2 operator()(const SphericalCycle& s) const { return fDirect ? fDirect->ForwardDirect(s) : fProjection(s); }

 private:
  const IFullProjection& fProjection;
  const FullProjection* fDirect;
};

// Steps 1 to 3 for runs of output user points (x0 + xStep j, y) of one row: a point off the
// map, or on a pixel with no fraction, shows nothing; the other pixels go to the range map's
// pixel row, in order.
class OutputRows {
 public:
  // The fraction is set unless the point is off the map, and the sphere position only for points
  // that reached InsideRow, so shown must be read first.
  struct Sample {
    Shown shown;
    double f;
    SphericalCycle s;
  };
  OutputRows(Resources& r, const GraphicsMatrix& U, bool checkRange)
      : fResources(r), fUserToDevice(U), fCheckRange(checkRange) {}

  // Samples of the points j0 to j0 + n - 1 (n at most kRun) into out[0] to out[n - 1].
  void Row(double x0, double xStep, unsigned j0, unsigned n, double y, Sample* out) {
    // First sorts out the points that can't show, then passes the others to the range map in one
    // call and spreads the results back.
    const IRangeMap::Class& map = *fResources.outputRangeMap;
    unsigned count = 0;
    for (unsigned i = 0; i < n; ++i) {
      Sample& o = out[i];
      // Each x comes from its index rather than by repeated adding, so no rounding error builds up
      // along the row.
      const Vector2 d = fUserToDevice.Apply(Vector2(x0 + xStep * (j0 + i), y));
      const int32_t px = CellIndex(d.x), py = CellIndex(d.y);
      if (px < 0 || py < 0 || uint32_t(px) >= map.Width() || uint32_t(py) >= map.Height()) {
        o.shown = Shown::offMap;
        continue;
      }
      o.f = map.PixelFraction(unsigned(px), unsigned(py));
      if (o.f == 0) {
        o.shown = Shown::nothing;
        continue;
      }
      fX[count] = uint32_t(px);
      fY[count] = uint32_t(py);
      // Remembers which sample this packed entry belongs to, since points left out shift the later
      // ones forward.
      fIndex[count++] = i;
    }
    map.InsideRow(*fResources.outputContext, fX, fY, count, fWhere, fCheckRange);
    for (unsigned k = 0; k < count; ++k) {
      Sample& o = out[fIndex[k]];
      o.s = fWhere[k];
      o.shown = IRangeMap::ValidPoint(o.s) ? Shown::point : Shown::nothing;
    }
  }

  // The buffers hold this many points, so callers must cut longer rows into runs.
  static constexpr unsigned kRun = 64;

 private:
  Resources& fResources;
  const GraphicsMatrix& fUserToDevice;
  bool fCheckRange;
  uint32_t fX[kRun], fY[kRun];
  unsigned fIndex[kRun];
  SphericalCycle fWhere[kRun];
};

}  // namespace

void AliasedParts::Compute(Resources& r) {
  const GraphicsMatrix U = r.outputRangeMap->GetMatrix(IRangeMap::MatrixKind::UserToDevice, false);
  const DirectForward source(*r.sourceProjection);
  // Eight bytes hold the largest pixel that GetPixel copies.
  unsigned char pixel[8] = {0};
  UnitWriter writer(*r.imageModel);
  const unsigned nColumns = unsigned(std::nearbyint(fRect.columns / fRect.xStep));
  const unsigned nRows = unsigned(std::nearbyint(fRect.rows / fRect.yStep));
  OutputRows rows(r, U, r.mode >= 2);
  OutputRows::Sample samples[OutputRows::kRun];
  for (unsigned i = 0; i < nRows; ++i) {
    const double y = fRect.y0 + fRect.yStep * i;
    // Unit rows run upward from the bottom while image rows are counted from the top, so the row
    // number falls as y grows.
    const uint32_t row = fRect.row0 - i;
    for (unsigned j = 0; j < nColumns; ++j) {
      const unsigned k = j % OutputRows::kRun;
      // A new run of up to 64 samples is fetched whenever the last one is used up; the final run
      // is cut to the columns left.
      if (k == 0) rows.Row(fRect.x0, fRect.xStep, j, std::min(OutputRows::kRun, nColumns - j), y, samples);
      const uint32_t column = fRect.column0 + j;
      const Shown shown = samples[k].shown;
      if (shown == Shown::offMap) continue;
      check_current_thread_cancel_flag();
      if (shown == Shown::nothing) continue;
      const double f = samples[k].f;
      const SphericalCycle& s = samples[k].s;
      // The nearest source pixel is used alone. A point with no image rounds to INT32_MIN and
      // fails the bounds test below.
      const GridLocale::Cell c = RoundCell(r.sourcePlaneToPixel.Apply(source(s)));
      if (!InDatabase(c, r.pixelsWide, r.pixelsHigh)) continue;
      r.pixelAccessor->GetPixel(unsigned(c.first), unsigned(c.second), pixel);
      BufferToColor(pixel, *r.sourceColor, r.bitsPerSample, r.samplesPerPixel, r.hasAlpha);
      // A pixel partly covered by the map is scaled by its fraction before the colour conversion.
      if (f < 1) *r.sourceColor *= UnitInterval(f);
      r.colorConverter->Convert(r.sourceColor->Base(), r.outputColor->Base());
      writer.Compose(*r.outputColor, column, row);
    }
  }
}

// Collects the source cells that contribute to one output pixel: it measures how one source pixel
// maps around q, floods outward from the start cell, and weighs what was found.
void AntialiasedParts::FindPixels(Resources& r, ContributionList& list, const GridLocale::Cell& start,
                                  const Vector2& q, const Vector2& centre) {
  // Where q lies relative to the start cell's middle, within half a pixel each way. The walk tries
  // the same offset in each cell it visits.
  const Vector2 offset(q.x - start.first, q.y - start.second);
  // Usually the offset points of the cells above and beside the start, to the bit.
  const Vector2 pixels[2] = {Vector2(q.x, q.y + 1), Vector2(q.x + 1, q.y)};
  auto function = [&r](const Vector2& p) { return r.memo.Uncached(r.sourcePixelToPlane.Apply(p)); };
  const Vector2 values[2] = {r.recentPoints(pixels[0], function), r.recentPoints(pixels[1], function)};
  const Vector2 &q1 = values[0], &q2 = values[1];
  // These values stand when a neighbour of q has no image: the sub-cell samples are then allowed,
  // and the pixel isn't treated as compressed.
  bool anisotropic = true;
  double compressed = 0.0;
  if (!HasNan(q1) && !HasNan(q2)) {
    const Vector2 a = r.outputPlaneToUser.Apply(q1), b = r.outputPlaneToUser.Apply(q2);
    const Vector2 u(a.x - centre.x, a.y - centre.y), v(b.x - centre.x, b.y - centre.y);
    // u and v are the images of one source pixel step up and one to the right. A1 and A2 are their
    // squared lengths, and K is the signed area they span.
    const double A1 = u.x * u.x + u.y * u.y, A2 = v.x * v.x + v.y * v.y;
    const double K = u.x * v.y - u.y * v.x;
    // Compares the longest and shortest stretch of the mapping without finding them. Perpendicular
    // steps of 4 and 1 give 9 > 12.5, which is false; steps of 6 and 1 give 25 > 24.5, so the
    // limit lies near a ratio of 5.8.
    anisotropic = A1 + A2 - 2 * std::fabs(K) > 0.5 * (A1 + A2 + 2 * std::fabs(K));
    // For two equal perpendicular steps of length s the product is s to the sixth power, so it
    // falls under 0.01 below about 0.46 output units: 0.4 gives 0.0041, 0.5 gives 0.0156. Many
    // source pixels then crowd into one output pixel.
    compressed = std::fabs(A1 * A2 * K) < 0.01 ? 1.0 : 0.0;
  }
  ++r.walks;
  ReprojectHitFilter filter(r, list, offset, centre, compressed, anisotropic);
  filter.SetKnownPoints(pixels, values);
  r.cells.clear();
  const size_t first = list.size();
  Floodwalk(start, ReprojectHitFilter::Deferred{filter}, r.cells, r.visited);
  // The walk has left squared distances in the new entries; they are turned into weights here in
  // one pass, two at a time.
  ReprojectHitFilter::Weigh(list.data() + first, list.data() + list.size(), r.inverseRadius);
}

namespace {

// The source fraction of a cell, through its user point; 0 off the database.
double SourceFraction(Resources& r, int X, int Y) {
  if (!InDatabase(GridLocale::Cell(X, Y), r.pixelsWide, r.pixelsHigh)) return 0;
  Vector2 user;
  if (!r.sourceRangeMap->PixelToUser(*r.sourceContext, unsigned(X), unsigned(Y), user)) return 0;
  return r.sourceRangeMap->PixelFraction(user);
}

// Finds out whether a cell shows and, if it does, reads its pixel into the slot. It is kept out of
// line because ShownCell needs it just once for each cell a slot holds.
__attribute__((noinline)) void LearnShown(Resources& r, SourceCellCache::Slot& slot, int X, int Y) {
  slot.shows = SourceFraction(r, X, Y) != 0;
  if (slot.shows) r.pixelAccessor->GetPixel(unsigned(X), unsigned(Y), slot.bytes);
  slot.known |= SourceCellCache::kShows;
}

// The cache slot of a source cell that shows; null for one that does not or lies off the database.
inline const SourceCellCache::Slot* ShownCell(Resources& r, int X, int Y) {
  // Neighbour steps from BuildPixel and cells across a seam may lie off the database, so the
  // bounds come before the cache. The pointer returned holds only until another cell takes the
  // slot.
  if (!InDatabase(GridLocale::Cell(X, Y), r.pixelsWide, r.pixelsHigh)) return nullptr;
  SourceCellCache::Slot& slot = r.sourceCells.At(X, Y);
  if (!(slot.known & SourceCellCache::kShows)) LearnShown(r, slot, X, Y);
  return slot.shows ? &slot : nullptr;
}

// Each byte's sample value, as ReadSamples computes it.
struct ByteSamples {
  double values[256];
  ByteSamples() {
    for (unsigned b = 0; b < 256; ++b) values[b] = (unsigned char)(b) * (1.0 / 255);
  }
};
const ByteSamples sByteSamples;

// A pixel's N samples and a 1 after them, two to a lane pair (a last odd lane 0): the
// kernel's and the pixel's sums then take the scalar form's operations on each value, and
// stay in registers.
template <unsigned N>
struct SampleLanes {
  // Counts the lanes for N samples and the extra 1, rounded up to pairs: three samples fill two
  // pairs exactly, while four need three pairs with one lane left at 0.
  static constexpr unsigned kPairs = (N + 2) / 2;
  __m128d pairs[kPairs];
};

// Converts one pixel's bytes to values from 0 to 1. The wider samples are copied out first,
// because the byte buffer need not be aligned for them.
template <class Sample, unsigned N>
inline SampleLanes<N> ReadSamples(const unsigned char* bytes) {
  double values[2 * SampleLanes<N>::kPairs];
  if constexpr (sizeof(Sample) == 1) {
    for (unsigned i = 0; i < N; ++i) values[i] = sByteSamples.values[bytes[i]];
  } else {
    Sample samples[N];
    std::memcpy(samples, bytes, sizeof(samples));
    for (unsigned i = 0; i < N; ++i) values[i] = samples[i] * (1.0 / 65535);
  }
  // This 1 is multiplied and summed along with the samples, so its lane ends up holding the sum of
  // the weights.
  values[N] = 1;
  if constexpr (N + 1 < 2 * SampleLanes<N>::kPairs) values[N + 1] = 0;
  SampleLanes<N> lanes;
  for (unsigned i = 0; i < SampleLanes<N>::kPairs; ++i) lanes.pairs[i] = _mm_loadu_pd(values + 2 * i);
  return lanes;
}

}  // namespace

// Blends the contributions into one value per channel. Each one yields a source value, read from a
// single cell or resampled by a 3 x 3 kernel at its offset, and adds it by its share of the total
// weight.
template <class Sample, unsigned N>
void AntialiasedParts::BuildPixel(Resources& r, double* accumulator, const Contribution* first,
                                  const Contribution* last, double invSum) {
  constexpr unsigned kPairs = SampleLanes<N>::kPairs;
  // A source without alpha gets one more channel, the sum of the weights applied, which serves as
  // the pixel's coverage.
  const unsigned channels = N + (r.hasAlpha ? 0 : 1);
  // Lane N of each sum is the implicit alpha's (the kernel weights' sum), read only when
  // there is one.
  __m128d sums[kPairs];
  for (__m128d& v : sums) v = _mm_setzero_pd();
  for (const Contribution* c = first; c != last; ++c) {
    const int X = c->first.first, Y = c->first.second;
    const double ox = c->second.offset.x, oy = c->second.offset.y;
    double n = 0;
    SampleLanes<N> values;
    if (ox == 0 && oy == 0) {
      const SourceCellCache::Slot* cell = ShownCell(r, X, Y);
      // A contribution whose cell shows nothing is left out here, but its weight is still part of
      // invSum, so the sums stay below full and the pixel fades.
      if (!cell) continue;
      values = ReadSamples<Sample, N>(cell->bytes);
      n = 1;
    } else {
      for (__m128d& v : values.pairs) v = _mm_setzero_pd();
      // Most contributions share their pixel's offset; sub-cell positions have theirs made once.
      const Resources::Kernel& kernel = c->second.sample < 20 ? r.SubCell(c->second.sample) : r.Offset(ox, oy);
      // The taps' pixels first, where finding one may call out; then their sums, which without
      // calls among them stay in registers. The pixels are copied: finding a later tap's cell
      // may take the slot of an earlier one (across a pole or the seam).
      unsigned char pixels[9][sizeof(SourceCellCache::Slot::bytes)];
      double weights[9];
      unsigned found = 0;
      for (unsigned t = 0; t < kernel.count; ++t) {
        const unsigned m = kernel.taps[t];
        // Unpacks the kernel index as KernelAbout laid it out: 5 gives j = 0 and i = 1, the cell
        // with the next higher Y.
        const int j = int(m / 3) - 1, i = int(m % 3) - 1;
        const SourceCellCache::Slot* cell = ShownCell(r, X + j, Y + i);
        if (!cell) {
          GridLocale::Cell across;
          // A neighbour that isn't there is sought on the sphere: from the opposite neighbour
          // through the contribution's point and as far again beyond it. Over a pole this reaches
          // the cell on the other side.
          if (!CellBeyond(r, Vector2(X - j + ox, Y - i + oy), Vector2(X + ox, Y + oy), across)) continue;
          cell = ShownCell(r, across.first, across.second);
          if (!cell) continue;
        }
        std::memcpy(pixels[found], cell->bytes, sizeof(cell->bytes));
        weights[found++] = kernel.weights[m];
      }
      for (unsigned t = 0; t < found; ++t) {
        // Lane N adds k times 1: the kernel's sum.
        const __m128d k = _mm_set1_pd(weights[t]);
        const SampleLanes<N> sample = ReadSamples<Sample, N>(pixels[t]);
        for (unsigned p = 0; p < kPairs; ++p) values.pairs[p] = _mm_add_pd(values.pairs[p], _mm_mul_pd(k, sample.pairs[p]));
      }
      // Lane N holds the sum of the weights used: the low half of its pair when N is even, the
      // high half when it is odd.
      const double kernelSum = (N % 2 == 0) ? _mm_cvtsd_f64(values.pairs[N / 2])
                                            : _mm_cvtsd_f64(_mm_unpackhi_pd(values.pairs[N / 2], values.pairs[N / 2]));
      // Dividing by the weights actually found keeps missing neighbours from darkening the value;
      // with none found the contribution drops out.
      n = kernelSum != 0 ? 1 / kernelSum : 0;
    }
    if (n != 0) {
      const __m128d scale = _mm_set1_pd(n * c->second.weight * invSum);
      for (unsigned p = 0; p < kPairs; ++p) sums[p] = _mm_add_pd(sums[p], _mm_mul_pd(scale, values.pairs[p]));
    }
  }
  double out[2 * kPairs];
  for (unsigned p = 0; p < kPairs; ++p) _mm_storeu_pd(out + 2 * p, sums[p]);
  // Copies the channels alone; the weight lane is left behind when the source has its own alpha,
  // and so is a padding lane.
  std::copy(out, out + channels, accumulator);
}

// Picks the instance for the sample size and count, then turns the blended channels into the
// output colour. 8-bit pixels may have one to five samples and 16-bit ones up to four; other
// layouts throw.
void AntialiasedParts::BuildPixel(Resources& r, const ContributionList& list, double invSum, double fraction) {
  double channels[6];
  const Contribution* first = list.data();
  const Contribution* last = first + list.size();
  if (r.bitsPerSample == 8) {
    switch (r.samplesPerPixel) {
      case 1: BuildPixel<unsigned char, 1>(r, channels, first, last, invSum); break;
      case 2: BuildPixel<unsigned char, 2>(r, channels, first, last, invSum); break;
      case 3: BuildPixel<unsigned char, 3>(r, channels, first, last, invSum); break;
      case 4: BuildPixel<unsigned char, 4>(r, channels, first, last, invSum); break;
      case 5: BuildPixel<unsigned char, 5>(r, channels, first, last, invSum); break;
      default: throw Error(Error::incoherentChannelCount);
    }
  } else if (r.bitsPerSample == 16) {
    switch (r.samplesPerPixel) {
      case 1: BuildPixel<unsigned short, 1>(r, channels, first, last, invSum); break;
      case 2: BuildPixel<unsigned short, 2>(r, channels, first, last, invSum); break;
      case 3: BuildPixel<unsigned short, 3>(r, channels, first, last, invSum); break;
      case 4: BuildPixel<unsigned short, 4>(r, channels, first, last, invSum); break;
      default: throw Error(Error::incoherentChannelCount);
    }
  } else {
    throw Error(Error::badChannelBits);
  }
  // Five samples and an added alpha would make six channels, which fits the array above but is
  // refused by ConvertPixelToColorBase.
  const unsigned count = r.samplesPerPixel + (r.hasAlpha ? 0 : 1);
  // Five channels at 16 bits don't fit into 64, so they are packed at 8 bits each, the first in
  // the lowest byte. A value of 0.5 becomes 128, and 1 is held at 255.
  if (count == 5) {
    uint64_t pixel = 0;
    for (unsigned i = 0; i < 5; ++i)
      pixel |= uint64_t(std::clamp(channels[i] * 256, 0.0, 255.0)) << (8 * i);
    PixelToColorBase<40>(r.sourceColor->Base(), pixel, true);
  } else {
    ConvertPixelToColorBase(count, channels, r.sourceColor->Base());
  }
  if (fraction < 1) *r.sourceColor *= UnitInterval(fraction);
  r.colorConverter->Convert(r.sourceColor->Base(), r.outputColor->Base());
}

void AntialiasedParts::Compute(Resources& r) {
  const GraphicsMatrix U = r.outputRangeMap->GetMatrix(IRangeMap::MatrixKind::UserToDevice, false);
  const DirectForward source(*r.sourceProjection);
  const unsigned nColumns = unsigned(std::nearbyint(fRect.columns / fRect.xStep));
  const unsigned nRows = unsigned(std::nearbyint(fRect.rows / fRect.yStep));
  // One list serves the whole unit, so its memory is reused from pixel to pixel.
  ContributionList list;
  list.reserve(256);
  std::shared_ptr<IColor> visual = NewRGB(0, 0, 0, 65535);
  UnitWriter writer(*r.imageModel);
  TileTraversal::Optimal walk(nColumns, nRows);
  // The output points a block at a time: the walk takes whole rows, or whole aligned
  // 16 x 16 squares where it follows a Hilbert curve (square units a power of two wide).
  OutputRows rows(r, U, true);
  const bool squares = nColumns > 1 && nColumns == nRows && (nColumns & (nColumns - 1)) == 0;
  // At least 1, since the walk's coordinates are divided by it even in a unit without columns.
  const unsigned blockWidth = squares ? std::min(nColumns, 16u) : std::max(nColumns, 1u);
  const unsigned blockHeight = squares ? blockWidth : 1;
  std::vector<OutputRows::Sample> block(size_t(blockWidth) * blockHeight);
  // No block has this number, so the first point always loads one.
  unsigned blockColumn = UINT32_MAX, blockRow = UINT32_MAX;
  unsigned C, D;
  while (walk.Next(C, D)) {
    check_current_thread_cancel_flag();
    if (C / blockWidth != blockColumn || D / blockHeight != blockRow) {
      blockColumn = C / blockWidth;
      blockRow = D / blockHeight;
      const unsigned c0 = blockColumn * blockWidth, d0 = blockRow * blockHeight;
      // Loads the block's rows, cut off where the unit ends, in runs of no more than OutputRows
      // can take.
      for (unsigned d = d0; d < std::min(d0 + blockHeight, nRows); ++d)
        for (unsigned c = c0; c < std::min(c0 + blockWidth, nColumns); c += OutputRows::kRun)
          rows.Row(fRect.x0, fRect.xStep, c, std::min({OutputRows::kRun, nColumns - c, c0 + blockWidth - c}),
                   fRect.y0 + fRect.yStep * d, &block[size_t(d - d0) * blockWidth + (c - c0)]);
    }
    // The place inside the block, row by row: with 16 x 16 blocks, C = 21 and D = 35 lie in block
    // (1, 2) at index 3 * 16 + 5 = 53.
    const OutputRows::Sample& sample = block[size_t(D - blockRow * blockHeight) * blockWidth + (C - blockColumn * blockWidth)];
    if (sample.shown != Shown::point) continue;
    const double x = fRect.x0 + fRect.xStep * C, y = fRect.y0 + fRect.yStep * D;
    const double f = sample.f;
    const SphericalCycle& s = sample.s;
    // The unrounded source position is kept beside the rounded cell, because FindPixels needs the
    // offset between them.
    const Vector2 q = r.sourcePlaneToPixel.Apply(source(s));
    const GridLocale::Cell start = RoundCell(q);
    if (!InDatabase(start, r.pixelsWide, r.pixelsHigh)) continue;
    list.clear();
    FindPixels(r, list, start, q, Vector2(x, y));
    // Without contributions there is no weight to divide by, and the output pixel is left as it
    // was.
    if (list.empty()) continue;
    double sum = 0;
    for (const Contribution& c : list) sum += c.second.weight;
    // The inverse of the weights' sum makes them add up to 1, so brightness doesn't depend on how
    // many cells were found.
    BuildPixel(r, list, 1 / sum, f);
    const IColor& color = gDebugVisualizeContibutions.load(std::memory_order_relaxed)
                              ? GetVisualizeContributionsColor(*visual, unsigned(list.size()))
                              : *r.outputColor;
    // Image rows are counted from the top, so the walk's upward row is subtracted.
    writer.Compose(color, fRect.column0 + C, fRect.row0 - D);
  }
}

// ---------------------------------------------------------------------------
// Cutting into units

UnitPlan PlanWorkUnits(unsigned outWidth, unsigned outHeight, unsigned t, unsigned cores) {
  // Starts from the image's own tile size, at least 1, and doubles it until there are at most 256
  // units for each core. On 4 cores, 10000 x 10000 pixels in tiles of 256 make 40 x 40 units, over
  // the limit of 1024, so the plan becomes 20 x 20 units of 512.
  t = std::max(t, 1u);
  UnitPlan plan{(outWidth + t - 1) / t, (outHeight + t - 1) / t, t, t};
  const uint64_t limit = 256 * uint64_t(std::max(cores, 1u));
  while (uint64_t(plan.tilesWide) * plan.tilesHigh > limit) {
    if (plan.tilesHigh >= 2) {
      // An odd count is rounded down, so the units no longer cover the image at their nominal
      // size; CutWorkUnits gives the rest to one edge unit. A width of 1200 goes from 5 tiles of
      // 256 to 2 of 512, and the last unit is 688 wide.
      plan.tilesHigh /= 2;
      plan.tileHeight *= 2;
    }
    if (plan.tilesWide >= 2) {
      plan.tilesWide /= 2;
      plan.tileWidth *= 2;
    }
  }
  return plan;
}

// Lays out the units from the bottom left, row by row, so a unit's index is row * tilesWide +
// column. ComputeArcticTiles numbers them the same way, and the two must agree.
std::vector<ReprojectionParts::Rect> CutWorkUnits(const UnitPlan& plan, unsigned outWidth, unsigned outHeight,
                                                  double left, double bottom, double xStep, double yStep,
                                                  uint32_t rowsLeft) {
  std::vector<ReprojectionParts::Rect> units;
  if (plan.tilesHigh == 0 || plan.tilesWide == 0) return units;
  units.reserve(size_t(plan.tilesWide) * plan.tilesHigh);
  double y = bottom;
  for (unsigned row = 0; row < plan.tilesHigh; ++row) {
    // The bottom row takes the odd height, which keeps the rows above it aligned to the top of the
    // image. With 600 rows and a height of 256 the units are 88, 256 and 256 high, and their
    // lowest image rows are 599, 511 and 255.
    const unsigned height = row == 0 ? outHeight - (plan.tilesHigh - 1) * plan.tileHeight : plan.tileHeight;
    double x = left;
    uint32_t column0 = 0;
    for (unsigned col = 0; col < plan.tilesWide; ++col) {
      const unsigned width =
          col + 1 == plan.tilesWide ? outWidth - (plan.tilesWide - 1) * plan.tileWidth : plan.tileWidth;
      units.push_back(ReprojectionParts::Rect{y, yStep, x, xStep, rowsLeft, column0, height, width});
      x += width;
      column0 += width;
    }
    y += height;
    rowsLeft -= height;
  }
  return units;
}

// Marks the units near a pole with a weight that is smaller the nearer they lie to it; QueueOrder
// starts those first. It follows meridians from the pole to latitude 88 degrees and marks the
// units between the two ends.
void ComputeArcticTiles(std::map<unsigned, double>& weights, unsigned tilesWide, unsigned tilesHigh,
                        unsigned tileWidth, unsigned tileHeight, const IFullProjection& projection,
                        const GraphicsMatrix& matrix, int pole) {
  if (tilesWide == 0 || tilesHigh == 0) return;
  const unsigned n = tilesWide < 25 ? 24 : tilesWide;
  // The two degrees from the pole to latitude 88, in radians: the largest weight given here.
  const double limitWeight = vrm::piHalf - 88 * vrm::pi / 180;
  // The unit of a sphere point, false where it has no image.
  auto unitOf = [&](double phi, double lambda, int& c, int& r) {
    const Vector2 p = matrix.Apply(projection(SphericalCycle(phi, lambda)));
    if (HasNan(p)) return false;
    // A point off the image is counted to the nearest edge unit. Device y grows downward while
    // unit rows start at the bottom, so the row is flipped as well.
    c = int(std::min<double>(std::floor(std::max(p.x, 0.0) * (1.0 / tileWidth)), tilesWide - 1));
    r = int(std::max<double>(double(tilesHigh - 1) - std::floor(std::max(p.y, 0.0) * (1.0 / tileHeight)), 0));
    return true;
  };
  // emplace keeps an existing entry, so the first weight a unit receives stays, whichever meridian
  // gave it.
  auto give = [&](int c, int r, double w) { weights.emplace(unsigned(r) * tilesWide + unsigned(c), w); };
  for (unsigned k = 0; k < n; ++k) {
    // The meridians lie in the middle of equal sectors: with 24 of them they are 15 degrees apart
    // and start at -172.5.
    const double lambda = -vrm::pi + (k + 0.5) * vrm::twoPi / n;
    // A hair short of the pole, so that the longitude still tells one meridian from another.
    const double phi = (vrm::piHalf - 1e-11) * pole;
    int c, r, c1, r1;
    if (!unitOf(phi, lambda, c, r)) continue;
    give(c, r, vrm::piHalf - std::fabs(phi));
    if (!unitOf(88 * vrm::pi / 180 * pole, lambda, c1, r1) || (c1 == c && r1 == r)) continue;
    give(c1, r1, limitWeight);
    const double total = std::hypot(c1 - c, r1 - r);
    int x = c1, y = r1;
    // Steps from the unit at 88 degrees back to the polar one, one row or column at a time along
    // the longer remaining side. Halfway there a unit gets half of the limit's weight.
    while (x != c || y != r) {
      if (std::abs(c - x) > std::abs(r - y))
        x += c > x ? 1 : -1;
      else
        y += r > y ? 1 : -1;
      give(x, y, std::hypot(x - c, y - r) / total * limitWeight);
    }
  }
}

// Puts the marked units first, lightest weight first, and the others after them in index order.
// With five units and weights 0 for unit 3 and 0.02 for unit 1, the order is 3, 1, 0, 2, 4; an
// index beyond the count is ignored.
std::vector<unsigned> QueueOrder(unsigned count, const std::map<unsigned, double>& polar) {
  std::vector<std::pair<double, unsigned>> first;
  for (const auto& [index, weight] : polar)
    if (index < count) first.emplace_back(weight, index);
  std::stable_sort(first.begin(), first.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<unsigned> order;
  order.reserve(count);
  for (const auto& p : first) order.push_back(p.second);
  for (unsigned i = 0; i < count; ++i)
    if (!polar.count(i)) order.push_back(i);
  return order;
}

// Mode 0 reads single pixels and the other modes blend. The unit keeps the plain pool pointer, so
// the pool must outlive the job.
std::shared_ptr<ReprojectionParts> NewWorkUnit(uint32_t mode, ResourcePool* pool, const ReprojectionParts::Rect& rect,
                                               std::shared_ptr<JobFailure> failure) {
  if (mode == 0) return std::make_shared<AliasedParts>(pool, rect, std::move(failure));
  return std::make_shared<AntialiasedParts>(pool, rect, std::move(failure));
}

// ---------------------------------------------------------------------------
// The context

ContextImpl::ContextImpl(const RasterDatabaseReader& reader, std::shared_ptr<IImageModel> imageModel,
                         std::shared_ptr<const IRangeMap::Class> outputMap, std::shared_ptr<IFullProjection> boundary,
                         std::shared_ptr<IFullProjection> content, uint32_t renderMode)
    : outputRangeMap(std::move(outputMap)),
      boundaryProjection(std::move(boundary)),
      contentProjection(std::move(content)),
      mode(renderMode),
      fImageModel(std::move(imageModel)),
      fPixelsWide(reader.GetPixelsWide()),
      fPixelsHigh(reader.GetPixelsHigh()),
      fBitsPerSample(reader.GetBitsPerSample()),
      fSamplesPerPixel(reader.GetSamplesPerPixel()),
      fColorSpace(uint32_t(reader.GetColorSpace())),
      fHasAlpha(reader.HasAlpha()) {}

namespace {

// Makes an empty colour of the output's kind with the space's own converter, cast to the type that
// kind needs. An unknown kind gives null, which Setup turns into an error.
ColorPtr NewOutputColor(const IColorSpace& space) {
  const auto converter = space.GetCIEXYZConverter();
  switch (space.GetColorSpace()) {
    case ColorSpaces::RGB: return NewRGB(0, 0, 0, 0, std::dynamic_pointer_cast<const CIEXYZToRGB>(converter));
    case ColorSpaces::CMYK:
      return NewCMYK(0, 0, 0, 0, 0, std::dynamic_pointer_cast<const CIEXYZToCMYK>(converter));
    case ColorSpaces::Gray: return NewGray(0, 0, std::dynamic_pointer_cast<const CIEXYZToGray>(converter));
    case ColorSpaces::CIELab:
      return NewCIELab(0, 0, 0, 0, std::dynamic_pointer_cast<const CIEXYZToCIELab>(converter));
    case ColorSpaces::CIEXYZ: return NewCIEXYZ(0, 0, 0, 0);
    default: return nullptr;
  }
}

// An increment truncated to a whole step. Units walk up and right from the map's
// bottom left pixel whatever the increment's sign (a finitized map's vertical
// increment is negative), and a step that truncates to 0 (or NaN) would never advance.
double Step(double increment) { return std::max(1.0, std::fabs(std::trunc(increment))); }

GraphicsMatrix WithoutTranslation(GraphicsMatrix m) {
  m.tx = m.ty = 0;
  return m;
}

}  // namespace

// Prepares what the two kinds of source share: colours, the loaded pixels and, if none was given,
// the output range map. sourceRangeMap must be set before the call, or the last check throws.
void ContextImpl::Setup(const RasterDatabaseReader& reader, const TiledImageUtils::IImageFilter* filter,
                        std::shared_ptr<const UserPath> boundary) {
  const ColorSpaceKind sourceKind = ColorSpaces(GRColorSpaceToColorSpace(fColorSpace));
  const ColorSpacePtr sourceSpace = GetDefaultColorSpace(sourceKind);
  const ColorSpacePtr outputSpace = fImageModel->GetColorSpace();
  if (!sourceSpace || !outputSpace) throw Error(Error::cannotAllocate);
  // When both spaces are of the same kind, the source's values are taken as being in the output's
  // own space, so they aren't converted by way of the default space.
  colorConverter = sourceSpace->GetColorSpace() == outputSpace->GetColorSpace()
                       ? NewColorConverter(outputSpace, outputSpace)
                       : NewColorConverter(sourceSpace, outputSpace);
  outputPlaneToUser = WithoutTranslation(fImageModel->Matrix());
  outputColor = NewOutputColor(*outputSpace);
  if (!outputColor) throw Error(Error::cannotAllocate);
  ColorBasePtr record = NewColorBase(sourceKind);
  sourceColor = NewColor(*record, sourceSpace->GetCIEXYZConverter());
  // The whole database is loaded at once; the corners are inclusive, hence the - 1.
  pixelAccessor = reader.CreatePixelAccessor(0, 0, fPixelsWide - 1, fPixelsHigh - 1, filter);
  if (!outputRangeMap) {
    Vector2 low, high;
    const GraphicsMatrix& m = outputPlaneToUser;
    outputRangeMap = MapDimensionsAndRangeMap(boundaryProjection, contentProjection, boundary,
                                              Matrix22(m.a, m.b, m.c, m.d), nullptr, low, high, nullptr, nullptr,
                                              nullptr);
  }
  if (!outputRangeMap || !sourceRangeMap) throw Error(Error::cannotAllocate);
}

namespace {

std::shared_ptr<IFullProjection> CloneFull(const IFullProjection& p) {
  auto clone = std::dynamic_pointer_cast<IFullProjection>(p.Clone());
  if (!clone) throw Error(Error::cannotAllocate);
  return clone;
}

}  // namespace

// Renders the image: gives each thread its own Resources, cuts and orders the units, runs them as
// one job and adds up their counters. It returns early for an empty image and throws the first
// unit's failure, or a cancel if the job didn't finish.
void ContextImpl::ImageImpl() {
  fCounts = Counts();
  const auto tiling = ImageTiling::New(fImageModel);
  const unsigned outWidth = tiling->GetPixelsWide(), outHeight = tiling->GetPixelsHigh();
  if (outWidth == 0 || outHeight == 0) return;
  // The image row of the lowest pixels, where the cutting begins.
  const uint32_t rowsLeft = uint32_t(fImageModel->Rows() - 1);
  const IRangeMap::Class& out = *outputRangeMap;
  const double xStep = Step(out.HorizontalIncrement()), yStep = Step(out.VerticalIncrement());

  // Both restrictions are set before the projections are cloned below and last until the function
  // returns.
  ScopedDomainRestriction contentDomain(*contentProjection, true);
  ScopedDomainRestriction boundaryDomain(*boundaryProjection, true);

  thread_pool& threads = Threads();
  // Declared before the job, so that the pool is still there while units run. The second list
  // keeps the sets reachable for the counters at the end.
  ResourcePool pool;
  std::vector<ResourcesPtr> lent;
  const double radius = Radius(mode);
  for (unsigned i = 0; i < std::max(threads.number_of_threads(), 1u); ++i) {
    auto source = CloneFull(*sourceProjection);
    auto content = CloneFull(*contentProjection);
    // The function is built from plain pointers to the clones, which move into the same Resources
    // further down, so pointers and projections live equally long.
    auto r = std::make_shared<Resources>(V2toV2Function::Of(source.get(), content.get()), sourceRangeMap,
                                          outputRangeMap);
    r->pixelAccessor = pixelAccessor;
    r->imageModel = fImageModel;
    r->sourcePlaneToPixel = sourcePlaneToPixel;
    r->sourcePixelToPlane = sourcePixelToPlane;
    r->outputPlaneToUser = outputPlaneToUser;
    r->colorConverter = colorConverter;
    r->pixelsWide = fPixelsWide;
    r->pixelsHigh = fPixelsHigh;
    r->radius = radius;
    // The weights take the squared distance times this value, which reaches 1 at the edge: for a
    // radius of 1.44 it is about 0.694.
    r->inverseRadius = 1 / radius;
    r->bitsPerSample = fBitsPerSample;
    r->samplesPerPixel = fSamplesPerPixel;
    r->mode = mode;
    r->hasAlpha = fHasAlpha;
    r->judgeFarCells = JudgesFarCells();
    r->sourceContext = sourceRangeMap->NewContext();
    r->outputContext = outputRangeMap->NewContext(content);
    r->sourceProjection = std::move(source);
    r->contentProjection = std::move(content);
    // Units overwrite these colours for each pixel, so each Resources needs its own copies.
    r->sourceColor = sourceColor->Clone();
    r->outputColor = outputColor->Clone();
    lent.push_back(r);
    pool.add(r);
  }

  const UnitPlan plan = PlanWorkUnits(outWidth, outHeight, tiling->GetTilePixelWidth(), get_number_of_cores());
  std::map<unsigned, double> polar;
  const GraphicsMatrix planeToDevice = out.GetMatrix(IRangeMap::MatrixKind::PlaneToDevice, false);
  // Both poles go into one map; a unit near both keeps the weight from the first.
  for (int pole : {1, -1})
    ComputeArcticTiles(polar, plan.tilesWide, plan.tilesHigh, plan.tileWidth, plan.tileHeight, *contentProjection,
                       planeToDevice, pole);
  const auto rects = CutWorkUnits(plan, outWidth, outHeight, out.Left(), out.Bottom(), xStep, yStep, rowsLeft);
  const auto failure = std::make_shared<JobFailure>();
  {
    parallel_job job(threads);
    for (unsigned index : QueueOrder(unsigned(rects.size()), polar))
      job.add(NewWorkUnit(mode, &pool, rects[index], failure));
    job.release();
    job.acquire();
    // This must come before the state test: a unit that failed ended as cancelled, and its real
    // error would otherwise be hidden behind a cancel.
    if (failure->first) std::rethrow_exception(failure->first);
    if (job.get_state() != thread_base::kFinished) throw cancel_exception();
  }
  for (const ResourcesPtr& r : lent) {
    fCounts.walks += r->walks;
    fCounts.evaluations += r->memo.GetFunction().evaluations;
    fCounts.latitudeParts += r->memo.GetFunction().latitudeParts;
  }
}

// ---------------------------------------------------------------------------
// Construction

double SourceCentralLongitude(double westDegrees) {
  // The middle of an image that starts at the given west edge, brought into -pi to pi. West -180
  // gives 0, west 0 gives pi, and west 90 gives 270 degrees, which becomes -90.
  double lambdaC = (westDegrees + 180) * vrm::pi / 180;
  if (lambdaC < -vrm::pi || lambdaC > vrm::pi) lambdaC -= std::floor((lambdaC + vrm::pi) / vrm::twoPi) * vrm::twoPi;
  return lambdaC;
}

// Builds a plate carrée whose middle lies on the given longitude. The turns before the forward and
// after the inverse undo each other; for longitude 0 they are left out, so points go through no
// rotation at all.
std::shared_ptr<IFullProjection> NewPlateCarreeSourceProjection(double lambdaC) {
  const ProjectionFactoryPtr factory = GetProjectionByName(UTF8String("plate carrée"))->Aspects()->Nth(0);
  const auto datum = std::make_shared<const Datum>(DefaultSphericalDatum());
  const ProjectionCenter origin(vrm::Latitude(0), vrm::Longitude(0), vrm::Radians(0));
  auto source = NewFullProjection(factory->New(datum, origin, origin, factory->GetDefaultParameters()), datum);
  if (lambdaC != 0) {
    source->SetForwardFrontTransform(
        std::make_shared<CoordinateRotation>(vrm::Longitude(-lambdaC), vrm::Latitude(0), vrm::Radians(0)));
    source->SetInverseBackTransform(
        std::make_shared<CoordinateRotation>(vrm::Longitude(lambdaC), vrm::Latitude(0), vrm::Radians(0)));
  }
  return source;
}

GraphicsMatrix SourcePixelsPerRadian(unsigned W, unsigned H, double north, double west, double south, double east,
                                     double& eastUnwrapped) {
  // An image across the antimeridian has its east edge unwrapped: west 170 and east -170 give 190
  // and a span of 20 degrees. Equal edges mean the full circle.
  eastUnwrapped = east < west ? east + 360 : east;
  const double span = eastUnwrapped == west ? 360 : eastUnwrapped - west;
  // Pixels per degree turned into pixels per radian: 3600 pixels over 360 degrees are 10 a degree,
  // or about 573 a radian.
  return GraphicsMatrix(W * (180 / vrm::pi) / span, 0, 0, H * (180 / vrm::pi) / (north - south), 0, 0);
}

// Sets up a context for a plate carrée source from the reader's edges alone. The source map and
// matrices come before Setup, which fails without them.
std::shared_ptr<Context> New(const RasterDatabaseReader& reader, const TiledImageUtils::IImageFilter* filter,
                             std::shared_ptr<IImageModel> imageModel,
                             std::shared_ptr<const IRangeMap::Class> outputRangeMap,
                             std::shared_ptr<IFullProjection> boundaryProjection,
                             std::shared_ptr<IFullProjection> contentProjection,
                             std::shared_ptr<const UserPath> boundary, uint32_t mode) {
  auto context = std::make_shared<ContextImpl>(reader, std::move(imageModel), std::move(outputRangeMap),
                                               std::move(boundaryProjection), std::move(contentProjection), mode);
  const double deg = vrm::pi / 180;
  const double lambdaC = SourceCentralLongitude(reader.GetWest().Value());
  const std::shared_ptr<IFullProjection> source = NewPlateCarreeSourceProjection(lambdaC);
  context->sourceProjection = source;
  const double west = reader.GetWest().Value(), north = reader.GetNorth().Value(), south = reader.GetSouth().Value();
  double east;
  const GraphicsMatrix S = SourcePixelsPerRadian(reader.GetPixelsWide(), reader.GetPixelsHigh(), north, west, south,
                                                 reader.GetEast().Value(), east);
  context->sourceRangeMap = IRangeMap::NewPlateCarreeRangeMap(
      vrm::Latitude(north * deg), vrm::Longitude(west * deg), vrm::Latitude(south * deg), vrm::Longitude(east * deg),
      S, [source] { return CloneFull(*source); });
  context->sourcePlaneToPixel = context->sourceRangeMap->GetMatrix(IRangeMap::MatrixKind::PlaneToDevice, false);
  context->sourcePixelToPlane = context->sourceRangeMap->GetMatrix(IRangeMap::MatrixKind::PlaneToDevice, true);
  context->Setup(reader, filter, std::move(boundary));
  return context;
}

// The form for a source in any projection, where the caller gives the source's range map or the
// parts to build one from.
std::shared_ptr<Context> New(const RasterDatabaseReader& reader, const TiledImageUtils::IImageFilter* filter,
                             std::shared_ptr<const IRangeMap::Class> sourceRangeMap,
                             std::shared_ptr<IFullProjection> sourceBoundaryProjection,
                             std::shared_ptr<IFullProjection> sourceContentProjection,
                             std::shared_ptr<const UserPath> sourceBoundary, const GraphicsMatrix& placement,
                             std::shared_ptr<IImageModel> imageModel,
                             std::shared_ptr<const IRangeMap::Class> outputRangeMap,
                             std::shared_ptr<IFullProjection> boundaryProjection,
                             std::shared_ptr<IFullProjection> contentProjection,
                             std::shared_ptr<const UserPath> boundary, uint32_t mode) {
  auto context = std::make_shared<ContextImpl>(reader, std::move(imageModel), std::move(outputRangeMap),
                                               std::move(boundaryProjection), std::move(contentProjection), mode);
  context->sourceProjection = sourceContentProjection;
  if (!sourceRangeMap)
    sourceRangeMap = IRangeMap::New(sourceBoundaryProjection, sourceContentProjection, sourceBoundary, placement);
  if (!sourceRangeMap) throw Error(Error::cannotAllocate);
  context->sourceRangeMap = sourceRangeMap;
  GraphicsMatrix K = sourceRangeMap->GetMatrix(IRangeMap::MatrixKind::PlaneToDevice, false);
  const GraphicsMatrix U = sourceRangeMap->GetMatrix(IRangeMap::MatrixKind::UserToDevice, false);
  // The map's linear part is kept, but its offset is replaced so that the placement's translation
  // falls on device point (0, 0). With a scale of 2 and a placement at (10, 5) the offset is (-20,
  // -10).
  K.tx = -(U.a * placement.tx + U.c * placement.ty);
  K.ty = -(U.b * placement.tx + U.d * placement.ty);
  context->sourcePlaneToPixel = K;
  // The inverse is made from the changed matrix, so the two directions stay consistent.
  context->sourcePixelToPlane = !K;
  context->Setup(reader, filter, std::move(boundary));
  return context;
}

}  // namespace Reprojection


namespace ReprojectionTesting {

namespace {
// The argument is its own hash, which makes it easy to foresee which arguments share a slot.
struct TestHashInt {
  uint32_t operator()(int x) const { return uint32_t(x); }
};
}  // namespace

void TestMemoizedUnaryFunction() {
  typedef MemoizedUnaryFunction<int, int, std::function<int(int)>, TestHashInt> Memo;
  const std::function<int(int)> square = [](int x) { return x * x; };
  struct Step {
    int argument, result;
  };

  // With one slot, 2 and 3 push each other out, so neither of the first two calls can hit.
  Memo one(square, 1);
  for (const Step& s : {Step{2, 4}, Step{3, 9}}) TEST_EXPECT(one(s.argument) == s.result);
  TEST_EXPECT(one.Calls() == 2);
  TEST_EXPECT(one.Hits() == 0);
  // Only the second 3 in a row finds its value still there: the slot held 3 when 2 came, and 2
  // when the first 3 came.
  for (const Step& s : {Step{2, 4}, Step{3, 9}, Step{3, 9}}) TEST_EXPECT(one(s.argument) == s.result);
  TEST_EXPECT(one.Calls() == 5);
  TEST_EXPECT(one.Hits() == 1);

  // With 1024 slots the four arguments don't collide, so the whole second round hits.
  Memo many(square, 1024);
  for (int round = 0; round < 2; ++round)
    for (const Step& s : {Step{1, 1}, Step{2, 4}, Step{3, 9}, Step{4, 16}}) TEST_EXPECT(many(s.argument) == s.result);
  TEST_EXPECT(many.Calls() == 8);
  TEST_EXPECT(many.Hits() == 4);
}

}  // namespace ReprojectionTesting

namespace {
// Constructed at program start, which puts the test on the collector's list.
TestCollector::Registrar sTestMemoizedUnaryFunction("TestMemoizedUnaryFunction",
                                                    &ReprojectionTesting::TestMemoizedUnaryFunction);
}
