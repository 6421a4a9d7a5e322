#pragma once
// Resampling raster databases into maps, and its helpers.
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <emmintrin.h>
#include <exception>
#include <limits>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "Coordinates.h"
#include "GraphicsMatrix.h"
#include "GridLocaleMap.h"
#include "Projection.h"
#include "ThreadStuff.h"

// A direct-mapped cache in front of a one-argument function: each argument has one
// slot, hash(x) masked to the cache size (a power of two); a new argument evicts
// the slot's old one. A size that is not a power of two is refused.
template <class Result, class Argument, class Function, class Hash>
class MemoizedUnaryFunction {
 public:
  MemoizedUnaryFunction(const Function& function, uint32_t cacheSize)
      : fFunction(function),
        fCacheSize(cacheSize),
        fFilled((uint64_t(cacheSize) + 31) / 32, 0),
        fKeys(cacheSize, Argument()),
        fResults(cacheSize, Result()) {
    if (cacheSize == 0 || (cacheSize & (cacheSize - 1)) != 0)
      throw std::invalid_argument("MemoizedUnaryFunction cache size must be a power of two");
  }

  Result operator()(const Argument& x) {
    ++fCalls;
    const uint32_t slot = uint32_t(Hash()(x)) & (fCacheSize - 1);
    uint32_t& word = fFilled[slot / 32];
    const uint32_t bit = uint32_t(1) << (slot % 32);
    if ((word & bit) && fKeys[slot] == x) {
      ++fHits;
      return fResults[slot];
    }
    word |= bit;
    fKeys[slot] = x;
    fResults[slot] = fFunction(x);
    return fResults[slot];
  }

  uint64_t Calls() const { return fCalls; }
  uint64_t Hits() const { return fHits; }

 private:
  Function fFunction;
  uint32_t fCacheSize;
  std::vector<uint32_t> fFilled;
  std::vector<Argument> fKeys;
  std::vector<Result> fResults;
  uint64_t fCalls = 0;
  uint64_t fHits = 0;
};

// ---------------------------------------------------------------------------
// Reprojection of raster databases into maps.

class IFullProjection;
class FullProjection;
class RotationTransform;
class IImageModel;
class IColor;
class IColorConverter;
class RasterDatabaseReader;
class RasterDatabasePixelAccessor;
class UserPath;
struct ColorBase;
namespace TiledImageUtils {
class IImageFilter;
}
namespace IRangeMap {
class Class;
class Context;
}

namespace Reprojection {

class Error : public std::exception {
 public:
  enum Code : uint32_t { cannotAllocate = 0, negativeRadius = 1, incoherentChannelCount = 2, badChannelBits = 3 };
  explicit Error(uint32_t code) noexcept : fCode(code) {}
  const char* what() const noexcept override;
  uint32_t Code() const noexcept { return fCode; }

 private:
  uint32_t fCode;
};

// A coordinate as a pixel or cell index: nearest, ties to even; NaN and values beyond
// the 32-bit range give INT32_MIN.
int32_t CellIndex(double v);

// The colour-space kind (a ColorSpaces value) of a raster format colour space; 0 for none.
uint32_t GRColorSpaceToColorSpace(uint32_t space);

// Source plane to output plane: the source projection's inverse, then the content
// projection's forward image; NaN where the sphere point is not valid.
struct V2toV2Function {
  IFullProjection* sourceProjection = nullptr;
  IFullProjection* contentProjection = nullptr;
  // The content projection when it is a FullProjection itself, whose forward is then
  // called without dispatch (the same value); null for any other class.
  const FullProjection* contentDirect = nullptr;
  // The source's analytic inverse, called without the full projection around it where nothing
  // but that inverse is configured, and through the Projection's own table without the virtual
  // base's thunk (the same value); else null.
  const Projection* sourceInverse = nullptr;
  // A turn of the longitudes behind that inverse (a raster whose west edge is not -180 degrees),
  // made as the full projection makes it, without dispatch; else null.
  const RotationTransform* sourceTurn = nullptr;
  // contentDirect's forward splits by latitude: the parts of recent latitudes are kept, by
  // their bits (a source row's points share theirs), in a table of each copy's own, large
  // enough for the few hundred rows a final pixel block asks.
  bool splits = false;
  struct LatitudeSlot {
    double phi = std::numeric_limits<double>::quiet_NaN();
    LatitudePart part;
  };
  static constexpr unsigned kLatitudeBits = 9, kLatitudeSlots = 1u << kLatitudeBits;
  mutable LatitudeSlot latitudes[kLatitudeSlots] = {};
  // The source's inverse and the content's forward both separate, so the value's x follows from
  // the point's x alone and its y from its y alone: the coordinates of recent values are kept by
  // their arguments' bits (a source column's points share their x, a row's their y), and a point
  // whose two coordinates are both kept is answered from them. Only values with no NaN are kept.
  bool separates = false;
  // A NaN's bits mark an empty slot: a NaN argument is never kept, its value having no point.
  static constexpr uint64_t kEmptyAxisKey = 0x7FF0000000000001ull;
  struct AxisSlot {
    uint64_t key = kEmptyAxisKey;
    double value = 0;
  };
  static constexpr unsigned kAxisBits = 9, kAxisSlots = 1u << kAxisBits;
  mutable AxisSlot xs[kAxisSlots] = {}, ys[kAxisSlots] = {};
  Vector2 operator()(const Vector2& p) const;
  // The value without the kept coordinates.
  Vector2 Evaluate(const Vector2& p) const;
  // Calls of Evaluate (each a source inverse and a content forward) and latitude parts solved.
  mutable uint64_t evaluations = 0, latitudeParts = 0;
  // The function over the two projections, with contentDirect found.
  static V2toV2Function Of(IFullProjection* source, IFullProjection* content);
};

// A direct-mapped cache of 65536 slots in front of a plane-to-plane function; a
// slot is key x, key y, value x, value y, on a 32-byte boundary. The 2 MiB table is
// made on first use, so that a cache nobody consults costs nothing.
template <class Function>
class MemoizedV2V2Function {
 public:
  static constexpr uint32_t kSlots = 65536;
  explicit MemoizedV2V2Function(const Function& function) : fFunction(function) {}
  MemoizedV2V2Function(const MemoizedV2V2Function&) = delete;
  MemoizedV2V2Function& operator=(const MemoizedV2V2Function&) = delete;

  Vector2 operator()(const Vector2& p) {
    ++fCalls;
    double* slot = Table() + size_t(Slot(p)) * 4;
    if (std::memcmp(slot, &p.x, sizeof(double)) == 0 && std::memcmp(slot + 1, &p.y, sizeof(double)) == 0) {
      ++fHits;
      return Vector2(slot[2], slot[3]);
    }
    const Vector2 value = fFunction(p);
    slot[0] = p.x;
    slot[1] = p.y;
    slot[2] = value.x;
    slot[3] = value.y;
    return value;
  }

  // The function's value without the cache: for points that are asked once (they would
  // only evict the points that come back).
  Vector2 Uncached(const Vector2& p) const { return fFunction(p); }
  const Function& GetFunction() const { return fFunction; }

  // The slot of a point: lookup3's final mix of x's two words and y's low word,
  // xor an integer hash of y's high word.
  static uint32_t Slot(const Vector2& p);
  uint64_t Calls() const { return fCalls; }
  uint64_t Hits() const { return fHits; }
  const double* Slots() const { return Table(); }

 private:
  double* Table() const {
    if (fTable.empty()) {
      fTable.assign(size_t(kSlots) * 4 + 3, std::numeric_limits<double>::quiet_NaN());
      const uintptr_t address = reinterpret_cast<uintptr_t>(fTable.data());
      fOffset = uint32_t(((32 - address % 32) % 32) / sizeof(double));
    }
    return fTable.data() + fOffset;
  }

  Function fFunction;
  mutable std::vector<double> fTable;
  mutable uint32_t fOffset = 0;
  uint64_t fCalls = 0;
  uint64_t fHits = 0;
};

// The slot of cell (X, Y) in a direct-mapped table of 2^kColumnBits columns by 2^kRowBits
// rows, from the cell's low coordinate bits so that its neighbours lie close by. Each band of
// columns starts its rows 17 slots further on, so that a wide run of cells (a few rows, many
// columns, as beside the sinusoid's poles) finds as many slots as a tall one (a hundred rows
// and a few columns, as beside the cylindric's).
template <unsigned kColumnBits, unsigned kRowBits>
inline uint32_t CellSlot(int32_t X, int32_t Y) {
  constexpr uint32_t kColumnMask = (1u << kColumnBits) - 1, kRowMask = (1u << kRowBits) - 1;
  const uint32_t row = uint32_t(Y) + 17 * (uint32_t(X) >> kColumnBits);
  return (row & kRowMask) << kColumnBits | (uint32_t(X) & kColumnMask);
}

// The output plane points of a source cell's own sample points (the cell itself and
// its 20 sub-cell positions), in CellSlot's slots; a value is what the function gives,
// cached or not.
class CellPointCache {
 public:
  static constexpr unsigned kColumnBits = 4, kRowBits = 9, kSamples = 21;
  CellPointCache() = default;
  // Sample k (0 to 19 a sub-cell position, 20 the cell itself) of cell (X, Y); the
  // function takes the source pixel point.
  template <class Function>
  Vector2 operator()(int32_t X, int32_t Y, unsigned k, const Vector2& pixel, Function&& function) {
    if (k == kSamples - 1) return Own(X, Y, pixel, function);
    const uint32_t i = Head(X, Y);
    Slot& s = fSlots[i];
    const uint32_t bit = uint32_t(1) << k;
    Vector2& value = fValues[size_t(i) * (kSamples - 1) + k];
    if (!(s.known & bit)) {
      value = Unpaired(function(pixel));
      s.known |= bit;
    }
    return value;
  }

  // The bounds of the user points of the cell's 20 sub-cell samples that have one
  // (sample k's source pixel point pixel(k), its user point user(value, u), false unmapped).
  struct Bounds {
    double x0, x1, y0, y1;
    bool any;
  };
  template <class Pixel, class Function, class User>
  const Bounds& SubCellBounds(int32_t X, int32_t Y, Pixel&& pixel, Function&& function, User&& user) {
    Slot& s = fSlots[Head(X, Y)];
    if (s.boundsKnown) return s.bounds;
    Bounds b{0, 0, 0, 0, false};
    for (unsigned k = 0; k < 20; ++k) {
      Vector2 u;
      if (!user((*this)(X, Y, k, pixel(k), function), u)) continue;
      if (!b.any) {
        b = Bounds{u.x, u.x, u.y, u.y, true};
        continue;
      }
      b.x0 = std::min(b.x0, u.x);
      b.x1 = std::max(b.x1, u.x);
      b.y0 = std::min(b.y0, u.y);
      b.y1 = std::max(b.y1, u.y);
    }
    s.bounds = b;
    s.boundsKnown = true;
    return s.bounds;
  }
  // The output plane points of the cell's 20 sub-cell samples: all found once SubCellBounds
  // has made the cell's bounds, while no other cell has taken its slot.
  const Vector2* SubCellValues(int32_t X, int32_t Y) const { return &fValues[size_t(Index(X, Y)) * (kSamples - 1)]; }

 private:
  static uint32_t Index(int32_t X, int32_t Y) { return CellSlot<kColumnBits, kRowBits>(X, Y); }
  // The slot of cell (X, Y), emptied when it held another cell.
  uint32_t Head(int32_t X, int32_t Y) {
    if (fSlots.empty()) Fill();
    const uint32_t i = Index(X, Y);
    Slot& s = fSlots[i];
    if (s.X != X || s.Y != Y) {
      s.X = X;
      s.Y = Y;
      s.known = 0;
      s.boundsKnown = false;
    }
    return i;
  }
  // The cell's own point, asked far more often than the sub-cell samples, in a table of its
  // own with two slots to a cache line.
  template <class Function>
  Vector2 Own(int32_t X, int32_t Y, const Vector2& pixel, Function&& function) {
    if (fOwn.empty()) fOwn.assign(size_t(1) << (kColumnBits + kRowBits), OwnSlot{INT32_MIN, INT32_MIN, false, {}});
    OwnSlot& s = fOwn[Index(X, Y)];
    if (s.X != X || s.Y != Y || !s.known) s = OwnSlot{X, Y, true, Unpaired(function(pixel))};
    return s.value;
  }
  // What is known of a cell, one cache line a slot; the sub-cell values lie apart, read
  // only when their bounds are made or the samples are tried.
  struct alignas(64) Slot {
    int32_t X, Y;
    uint32_t known;
    bool boundsKnown;
    Bounds bounds;
  };
  struct alignas(32) OwnSlot {
    int32_t X, Y;
    bool known;
    Vector2 value;
  };
  // The slots are made on first use: a draft run never asks.
  void Fill();
  std::vector<Slot> fSlots;
  std::vector<Vector2> fValues;
  std::vector<OwnSlot> fOwn;
};

// The local shape of the plane function about source cells in the output user space, made from
// the own points of a cell and its neighbours (which every pixel's walk shares): the cell's own
// user point, the user steps of one cell across and one up (central differences), and a margin
// that bounds what that first-order image of the cell misses anywhere within half a cell (four
// times the second differences' bound, and an eighth of the steps). In CellSlot's slots, each
// made once for the plane-to-user matrix in use.
class CellShapeCache {
 public:
  static constexpr unsigned kColumnBits = 4, kRowBits = 8;
  // One cache line. A shape with an own point unmapped or a number not finite has infinite
  // margins: it never puts a point beyond the radius.
  struct alignas(64) Shape {
    int32_t X = INT32_MIN, Y = INT32_MIN;
    // The margin, and how far from the own point the first-order image of the cell reaches
    // with it, rounded up.
    float margin = std::numeric_limits<float>::infinity(), cellReach = std::numeric_limits<float>::infinity();
    double ax = 0, ay = 0, acrossX = 0, acrossY = 0, upX = 0, upY = 0;
  };
  static_assert(sizeof(Shape) == 64);
  // Shapes for user points under the matrix: those of another matrix are dropped.
  void For(const GraphicsMatrix& m) {
    if (m == fMatrix) return;
    fMatrix = m;
    fSlots.clear();
  }
  // The shape of cell (X, Y); make(X, Y) gives it when the slot holds another cell.
  template <class Make>
  const Shape& At(int32_t X, int32_t Y, Make&& make) {
    if (fSlots.empty()) fSlots.assign(size_t(1) << (kColumnBits + kRowBits), Shape());
    Shape& s = fSlots[CellSlot<kColumnBits, kRowBits>(X, Y)];
    if (s.X != X || s.Y != Y) {
      s = make(X, Y);
      s.X = X;
      s.Y = Y;
    }
    return s;
  }
  // Starts loading the slot of a cell that is asked soon.
  void Prefetch(int32_t X, int32_t Y) const {
    if (fSlots.empty()) return;
    const char* slot = reinterpret_cast<const char*>(&fSlots[CellSlot<kColumnBits, kRowBits>(X, Y)]);
    asm volatile("prefetcht0 %0" : : "m"(*slot));
  }

 private:
  GraphicsMatrix fMatrix{std::numeric_limits<double>::quiet_NaN(), 0, 0, 0, 0, 0};
  std::vector<Shape> fSlots;
};

// The plane function's values at recent source pixel points, direct-mapped by the points'
// whole parts: a pixel's offset points are its source point moved by whole cells, so a
// neighbour whose source point lies a whole number of cells away asks many of the same
// points again. A hit needs the point's bits; a value is what the function gives. Its
// 256 squares of one cache line each (16 KB) stay near the first-level cache.
class RecentPoints {
 public:
  static constexpr unsigned kBits = 4, kWays = 2;
  template <class Function>
  Vector2 operator()(const Vector2& p, Function&& function) {
    if (fPassing > 0) {
      --fPassing;
      return function(p);
    }
    if (!(std::fabs(p.x) < 2147483648.0 && std::fabs(p.y) < 2147483648.0)) return function(p);
    if (fSquares.empty()) {
      fSquares.assign(size_t(1) << (2 * kBits), Square());
      fNext.assign(size_t(1) << (2 * kBits), 0);
    }
    // Where fewer than half the points come back (neighbours' source points seldom lie whole
    // cells apart), looking them up costs more than it saves: the next points pass by the
    // cache for a while.
    if (++fAsked == kProbe) {
      if (fFound < kProbe / 2) fPassing = 16 * kProbe;
      fAsked = fFound = 0;
    }
    Square& square = fSquares[SquareOf(p)];
    // A key is stored only when no way holds it, so at most one way matches: all ways are
    // compared to the bit without a branch, and one branch tells hit from miss.
    const __m128i key = _mm_castpd_si128(_mm_set_pd(p.y, p.x));
    unsigned way = kWays;
    for (unsigned w = 0; w < kWays; ++w) {
      const __m128i keyed = _mm_castpd_si128(_mm_loadu_pd(&square.ways[w].x));
      way = _mm_movemask_epi8(_mm_cmpeq_epi32(keyed, key)) == 0xFFFF ? w : way;
    }
    if (way < kWays) {
      ++fFound;
      return Vector2(square.ways[way].vx, square.ways[way].vy);
    }
    const Vector2 v = Unpaired(function(p));
    uint8_t& next = fNext[SquareOf(p)];
    square.ways[next] = Slot{p.x, p.y, v.x, v.y};
    next = uint8_t((next + 1) % kWays);
    return v;
  }

  // Starts loading the square of a point that is asked soon: the load of a square seldom
  // finds it in the first-level cache, and the answer is wanted at once.
  void Prefetch(const Vector2& p) const {
    if (fPassing > 0 || fSquares.empty() || !(std::fabs(p.x) < 2147483648.0 && std::fabs(p.y) < 2147483648.0))
      return;
    // As asm: GCC finds a function that only prefetches pure and drops its calls.
    const char* square = reinterpret_cast<const char*>(&fSquares[SquareOf(p)]);
    asm volatile("prefetcht0 %0" : : "m"(*square));
  }

 private:
  static constexpr uint32_t kMask = (1u << kBits) - 1, kProbe = 4096;
  static uint32_t SquareOf(const Vector2& p) {
    return (uint32_t(int64_t(p.y)) & kMask) << kBits | (uint32_t(int64_t(p.x)) & kMask);
  }
  // Points kept are finite, so an empty slot never matches.
  static constexpr double kNoKey = std::numeric_limits<double>::quiet_NaN();
  struct Slot {
    double x = kNoKey, y = kNoKey, vx = 0, vy = 0;
  };
  // The last few points asked in one square of whole parts, replaced in turn (the way to
  // replace next kept apart, so that a square fills one whole cache line).
  struct alignas(64) Square {
    Slot ways[kWays];
  };
  static_assert(sizeof(Square) == 64);
  std::vector<Square> fSquares;
  std::vector<uint8_t> fNext;
  uint32_t fAsked = 0, fFound = 0, fPassing = 0;
};

// What the walk and the kernel ask of a source cell, in CellSlot's slots; each answer is found
// once, when first asked.
class SourceCellCache {
 public:
  static constexpr unsigned kColumnBits = 5, kRowBits = 8;
  enum Known : uint8_t { kShows = 1, kRasterShows = 2 };
  struct Slot {
    int32_t X, Y;
    uint8_t known;
    // The source fraction through the cell's user point is not 0; then the pixel's bytes.
    bool shows;
    unsigned char bytes[8];
    // The range map's fraction of the cell's pixel is not 0.
    bool rasterShows;
  };
  // The slot of cell (X, Y), emptied when it held another cell.
  __attribute__((always_inline)) Slot& At(int32_t X, int32_t Y) {
    if (fSlots.empty()) Fill();
    Slot& s = fSlots[Index(X, Y)];
    if (s.X != X || s.Y != Y) s = Slot{X, Y, 0, false, {}, false};
    return s;
  }

 private:
  static uint32_t Index(int32_t X, int32_t Y) { return CellSlot<kColumnBits, kRowBits>(X, Y); }
  __attribute__((noinline)) void Fill() {
    fSlots.assign(size_t(1) << (kColumnBits + kRowBits), Slot{INT32_MIN, INT32_MIN, 0, false, {}, false});
  }
  std::vector<Slot> fSlots;
};

// The cells one flood walk has visited: stamps in a window about the seed, kept from walk
// to walk (each walk takes a new stamp, so nothing is cleared), and a hash set beyond it.
class WalkMarks {
 public:
  static constexpr uint32_t kHalf = 64;
  WalkMarks() = default;
  WalkMarks(const WalkMarks&) = delete;
  WalkMarks& operator=(const WalkMarks&) = delete;
  // A new walk about the seed, with nothing visited.
  void Start(const GridLocale::Cell& seed);
  // Whether the cell was visited before; it is visited from now on.
  bool TestAndSet(const GridLocale::Cell& cell) {
    const uint32_t dx = uint32_t(cell.first) - uint32_t(fOrigin.first) + kHalf;
    const uint32_t dy = uint32_t(cell.second) - uint32_t(fOrigin.second) + kHalf;
    if ((dx | dy) >= 2 * kHalf) return TestAndSetBeyond(cell);
    uint8_t& stamp = fStamps[dy * (2 * kHalf) + dx];
    const bool was = stamp == fStamp;
    stamp = fStamp;
    return was;
  }

 private:
  bool TestAndSetBeyond(const GridLocale::Cell& cell);

  GridLocale::Cell fOrigin{0, 0};
  // Byte stamps: the window is cleared once in 255 walks.
  uint8_t fStamp = 0;
  std::vector<uint8_t> fStamps;
  std::unique_ptr<GridLocale::HashType> fBeyond;
  bool fBeyondUsed = false;
  // The two cells the hash set reserves for itself.
  bool fEmptyKey = false, fDeletedKey = false;
};

// GridLocale::Floodwalk over the marks: the same cells, in the same order, to the same filter.
template <class Filter>
void Floodwalk(const GridLocale::Cell& seed, const Filter& filter, std::vector<GridLocale::Cell>& stack,
               WalkMarks& visited) {
  visited.Start(seed);
  GridLocale::FloodwalkWith(seed, filter, stack,
                            [&visited](const GridLocale::Cell& cell) { return visited.TestAndSet(cell); });
}

uint32_t MemoSlot(const Vector2& p);
template <class Function>
uint32_t MemoizedV2V2Function<Function>::Slot(const Vector2& p) {
  return MemoSlot(p);
}

// The kernel: 43 nodes from -0.025 to 1.025, and sub-cell sample positions.
extern const double radii[43];
extern const double distribution[43];
extern const float fractionals[21][2];

// The kernel value at squared distance d with inverse radius k; 0 once d k >= 1.
double SombreroHeight(double d, double k);
// SombreroHeight of d[0] to d[n - 1] into heights, two at a time in SSE2 lanes (the same bits).
void SombreroHeights(const double* d, unsigned n, double k, double* heights);

// When set, antialiased pixels show how many source pixels contributed.
extern std::atomic<bool> gDebugVisualizeContibutions;
// The colour for a count of contributions, set on the RGB colour object.
IColor& GetVisualizeContributionsColor(IColor& color, unsigned count);
// n channel values in [0, 1] into a record: 1 gray, 2 gray with transparency, 3 RGB,
// 4 RGB with transparency; Error incoherentChannelCount for any other n.
void ConvertPixelToColorBase(unsigned n, const double* values, ColorBase& record);

struct GridInfo {
  double weight;
  Vector2 offset;
  // The sub-cell position the offset is (an index of fractionals), or kOwnOffset.
  uint8_t sample = kOwnOffset;
  static constexpr uint8_t kOwnOffset = 255;
};
typedef std::pair<GridLocale::Cell, GridInfo> Contribution;
typedef std::vector<Contribution> ContributionList;

// What one thread needs to compute pixels; lent to one work unit at a time.
struct Resources {
  Resources(const V2toV2Function& function, std::shared_ptr<const IRangeMap::Class> sourceMap,
            std::shared_ptr<const IRangeMap::Class> outputMap);
  ~Resources();
  Resources(const Resources&) = delete;
  Resources& operator=(const Resources&) = delete;
  // Resources alive in the process, for tests.
  static int LiveCount();

  V2toV2Function planeFunction;
  MemoizedV2V2Function<V2toV2Function> memo;
  CellPointCache cellPoints;
  CellShapeCache cellShapes;
  RecentPoints recentPoints;
  SourceCellCache sourceCells;
  std::shared_ptr<const IRangeMap::Class> sourceRangeMap, outputRangeMap;
  std::vector<GridLocale::Cell> cells;
  WalkMarks visited;
  std::shared_ptr<const RasterDatabasePixelAccessor> pixelAccessor;
  std::shared_ptr<IImageModel> imageModel;
  GraphicsMatrix sourcePlaneToPixel, sourcePixelToPlane, outputPlaneToUser;
  std::shared_ptr<const IColorConverter> colorConverter;
  uint32_t pixelsWide = 0, pixelsHigh = 0;
  double radius = 1.44, inverseRadius = 1 / 1.44;
  uint32_t bitsPerSample = 8, samplesPerPixel = 4;
  uint32_t mode = 0;
  bool hasAlpha = true;
  // The walk judges cells that lie surely too far by their shapes, without their offset points.
  bool judgeFarCells = true;
  // Output pixels whose source cells were walked.
  uint64_t walks = 0;
  std::shared_ptr<IFullProjection> sourceProjection, contentProjection;
  std::shared_ptr<IRangeMap::Context> sourceContext, outputContext;
  std::shared_ptr<IColor> sourceColor, outputColor;
  // A 3 x 3 kernel, row by row as BuildPixel takes it, and the places of its weights that
  // are not 0, in that order.
  struct Kernel {
    double weights[9];
    unsigned count;
    uint8_t taps[9];
  };
  // The kernel about sub-cell position k (0 to 19, see fractionals) at the inverse radius;
  // made on first use.
  const Kernel& SubCell(unsigned k);
  // The kernel about the offset (ox, oy) at the inverse radius; the last few are kept, since
  // neighbouring output pixels often share their offsets.
  const Kernel& Offset(double ox, double oy);

 private:
  static constexpr unsigned kOffsetKernels = 4;
  std::vector<Kernel> fSubCellKernels;
  double fKernelInverseRadius = 0;
  struct OffsetKernelSlot {
    double ox = std::numeric_limits<double>::quiet_NaN(), oy = ox, inverseRadius = 0;
    Kernel kernel;
  };
  OffsetKernelSlot fOffsetKernels[kOffsetKernels];
  unsigned fOffsetKernelNext = 0;
};
typedef std::shared_ptr<Resources> ResourcesPtr;
typedef resource_pool<ResourcesPtr> ResourcePool;

// The squared-distance limit of a render quality: 0.5 in proof mode, else 1.44.
double Radius(uint32_t mode);

// The flood-walk filter over source cells of one output pixel.
class ReprojectHitFilter final : public GridLocale::HitFilter {
 public:
  ReprojectHitFilter(Resources& resources, ContributionList& contributions, const Vector2& offset,
                     const Vector2& centre, double compressed, bool anisotropic);
  // Source pixel points whose output plane points the caller has already: a cell whose
  // offset point is one of them to the bit takes its value.
  void SetKnownPoints(const Vector2 (&pixels)[2], const Vector2 (&values)[2]);
  // 0 accepted and recorded, 1 mapped but too far, 2 unusable.
  int operator()(const GridLocale::Cell& cell) const override;
  // 0 with the cell as far beyond near as far lies before it, 2 without.
  int CrossGap(const GridLocale::Cell& far, const GridLocale::Cell& near, GridLocale::Cell& result) const override;
  // As operator(), but an accepted cell's weight is left as its squared distance for Weigh.
  int Classify(const GridLocale::Cell& cell) const;
  // The kernel heights of contributions whose weights are squared distances, two at a time
  // (each one Sombrero's to the bit).
  static void Weigh(Contribution* first, Contribution* last, double inverseRadius);
  // The offset points' distances of the cells the next calls ask, in that order, found
  // together so that their evaluations overlap; a cell asked out of turn finds its own.
  void Prepare(const GridLocale::Cell* cells, unsigned n) const;
  // The filter a walk takes: Classify's statuses, the heights left for Weigh.
  struct Deferred {
    const ReprojectHitFilter& filter;
    void Prepare(const GridLocale::Cell* cells, unsigned n) const { filter.Prepare(cells, n); }
    int operator()(const GridLocale::Cell& cell) const { return filter.Classify(cell); }
    int CrossGap(const GridLocale::Cell& far, const GridLocale::Cell& near, GridLocale::Cell& result) const {
      return filter.CrossGap(far, near, result);
    }
  };

 private:
  // The squared output-user distance of a source pixel point from the centre; false unmapped.
  // Points at the pixel's own offset come from the known points or the recent points;
  // a cell's own sample k (see CellPointCache) comes from the cell cache.
  bool Distance(const Vector2& pixel, double& d) const;
  // The plane function at a source pixel point, past the memo (each point is asked once or is
  // kept by the caller's own cache).
  Vector2 PlanePoint(const Vector2& pixel) const { return memo->Uncached(sourcePixelToPlane->Apply(pixel)); }
  // Sample k of cell (X, Y), at source pixel point `pixel`, through the cell point cache.
  Vector2 CellPoint(int32_t X, int32_t Y, unsigned k, const Vector2& pixel) const {
    return (*cellPoints)(X, Y, k, pixel, [this](const Vector2& p) { return PlanePoint(p); });
  }
  bool CellDistance(const GridLocale::Cell& cell, unsigned k, const Vector2& pixel, double& d) const;
  bool UserDistance(const Vector2& out, double& d) const;
  // Whether the cell surely lies beyond the radius, by its shape: 2 when the first-order image of
  // the whole cell lies farther than the radius and the shape's margin, 1 when that of its offset
  // point does, 0 whenever the shape cannot tell (a cell on the database's edge, an own point
  // unmapped). Then the point is mapped too: the own points about it are.
  unsigned SurelyFar(const GridLocale::Cell& cell) const;
  CellShapeCache::Shape MakeShape(int32_t X, int32_t Y) const;
  // The cell's shape; null on the database's edge.
  const CellShapeCache::Shape* ShapeOf(const GridLocale::Cell& cell) const;
  bool SurelyBeyond(const CellShapeCache::Shape& shape, double a, double b) const;
  // The sub-cell search over the samples the cell's shape does not put surely too far, in
  // order: the first inside becomes best. False, having tried none, when the cell has no shape.
  bool ShapedSubCellSearch(const GridLocale::Cell& cell, double& best, Vector2& bestOffset, uint8_t& sample) const;
  // Whether some sub-cell sample of the cell may lie nearer the centre than the radius:
  // false only when none can (the bounds' distance is a lower bound to the bit).
  bool SubCellMayHit(const GridLocale::Cell& cell, bool& mapped) const;

  MemoizedV2V2Function<V2toV2Function>* memo;
  CellPointCache* cellPoints;
  // Null when cells are not judged by their shapes.
  CellShapeCache* cellShapes;
  RecentPoints* recentPoints;
  SourceCellCache* sourceCells;
  IFullProjection* sourceProjection;
  const IRangeMap::Class* sourceRangeMap;
  const GraphicsMatrix *sourcePlaneToPixel, *sourcePixelToPlane, *outputPlaneToUser;
  ContributionList* contributions;
  Vector2 knownPixels[2], knownValues[2];
  unsigned knownCount = 0;
  struct Prepared {
    GridLocale::Cell cell;
    bool mapped;
    uint8_t far;
    double d;
  };
  mutable Prepared prepared[8];
  mutable unsigned preparedCount = 0, preparedNext = 0;
  Vector2 offset;
  Vector2 centre;
  double radius, rootRadius, inverseRadius;
  double compressed;
  uint32_t mode;
  uint32_t pixelsWide, pixelsHigh;
  bool anisotropic;
};

// The cell as far beyond b as a lies before it, through the sphere; false when a
// point has no valid sphere image.
bool CellBeyond(const Resources& r, const Vector2& a, const Vector2& b, GridLocale::Cell& result);

// The first error of a job, kept by the unit that raised it.
struct JobFailure {
  mutex lock;
  std::exception_ptr first;
  void Keep(std::exception_ptr e);
};

// A work unit: a rectangle of output pixels.
class ReprojectionParts : public task_base {
 public:
  struct Rect {
    double y0, yStep, x0, xStep;
    uint32_t row0, column0, rows, columns;
  };
  // failure keeps the first error of the job (not a cancellation).
  ReprojectionParts(ResourcePool* pool, const Rect& rect, std::shared_ptr<JobFailure> failure)
      : fPool(pool), fRect(rect), fFailure(std::move(failure)) {}
  const Rect& GetRect() const { return fRect; }

 protected:
  void run() override;
  virtual void Compute(Resources& r) = 0;

  ResourcePool* fPool;
  ResourcesPtr fResources;
  Rect fRect;
  std::shared_ptr<JobFailure> fFailure;
};

class AliasedParts : public ReprojectionParts {
 public:
  using ReprojectionParts::ReprojectionParts;

 protected:
  void Compute(Resources& r) override;
};

class AntialiasedParts : public ReprojectionParts {
 public:
  using ReprojectionParts::ReprojectionParts;
  // Fills the list with the source cells near the output user point centre.
  static void FindPixels(Resources& r, ContributionList& list, const GridLocale::Cell& start, const Vector2& q,
                         const Vector2& centre);
  // The weighted colour of the contributions into the resources' output colour.
  static void BuildPixel(Resources& r, const ContributionList& list, double invSum, double fraction);
  template <class Sample, unsigned N>
  static void BuildPixel(Resources& r, double* accumulator, const Contribution* first, const Contribution* last,
                         double invSum);

 protected:
  void Compute(Resources& r) override;
};

// The plan of work units over an output of outWidth x outHeight with square tiles
// of t pixels: at most 256 units per core.
struct UnitPlan {
  unsigned tilesWide, tilesHigh, tileWidth, tileHeight;
};
UnitPlan PlanWorkUnits(unsigned outWidth, unsigned outHeight, unsigned t, unsigned cores);
// The units from the bottom row up, each row left to right.
std::vector<ReprojectionParts::Rect> CutWorkUnits(const UnitPlan& plan, unsigned outWidth, unsigned outHeight,
                                                  double left, double bottom, double xStep, double yStep,
                                                  uint32_t rowsLeft);
// Weights of the units near one pole (pole +1 north, -1 south); a weight once set stays.
void ComputeArcticTiles(std::map<unsigned, double>& weights, unsigned tilesWide, unsigned tilesHigh,
                        unsigned tileWidth, unsigned tileHeight, const IFullProjection& projection,
                        const GraphicsMatrix& matrix, int pole);
// Unit indices in queue order: the polar units by increasing weight, then the others in order.
std::vector<unsigned> QueueOrder(unsigned count, const std::map<unsigned, double>& polar);
// An aliased unit in mode 0, else an antialiased one.
std::shared_ptr<ReprojectionParts> NewWorkUnit(uint32_t mode, ResourcePool* pool, const ReprojectionParts::Rect& rect,
                                               std::shared_ptr<JobFailure> failure);

class Context {
 public:
  virtual ~Context() = default;
  std::shared_ptr<IImageModel> GetImageModel() const { return GetImageModelImpl(); }
  // Composes every output pixel; throws on failure and cancel_exception when cancelled.
  void Image() { ImageImpl(); }
  // The pool whose threads compose the pixels; null (the default) is the default pool.
  // The units and their pixels are the same whatever the pool.
  void SetThreadPool(thread_pool* threads) { fThreads = threads; }
  // Whether the antialiased walk judges cells that lie surely too far by the shapes of their
  // neighbourhoods instead of mapping their offset points (on by default; the same pixels).
  void SetJudgeFarCells(bool on) { fJudgeFarCells = on; }
  // What the last Image did: the output pixels whose source cells were walked, the plane
  // function's evaluations (a source inverse and a content forward each) and the latitude
  // parts of the content forward it solved.
  struct Counts {
    uint64_t walks = 0, evaluations = 0, latitudeParts = 0;
  };
  Counts LastCounts() const { return fCounts; }

 protected:
  thread_pool& Threads() const { return fThreads ? *fThreads : get_default_thread_pool(); }
  virtual std::shared_ptr<IImageModel> GetImageModelImpl() const = 0;
  virtual void ImageImpl() = 0;
  bool JudgesFarCells() const { return fJudgeFarCells; }
  Counts fCounts;

 private:
  thread_pool* fThreads = nullptr;
  bool fJudgeFarCells = true;
};

class ContextImpl : public Context {
 public:
  ContextImpl(const RasterDatabaseReader& reader, std::shared_ptr<IImageModel> imageModel,
              std::shared_ptr<const IRangeMap::Class> outputRangeMap,
              std::shared_ptr<IFullProjection> boundaryProjection, std::shared_ptr<IFullProjection> contentProjection,
              uint32_t mode);

  // The rest of construction, shared by both sources.
  void Setup(const RasterDatabaseReader& reader, const TiledImageUtils::IImageFilter* filter,
             std::shared_ptr<const UserPath> boundary);

  std::shared_ptr<IFullProjection> sourceProjection;
  std::shared_ptr<const IRangeMap::Class> sourceRangeMap, outputRangeMap;
  GraphicsMatrix sourcePlaneToPixel, sourcePixelToPlane, outputPlaneToUser;
  std::shared_ptr<IFullProjection> boundaryProjection, contentProjection;
  std::shared_ptr<IColorConverter> colorConverter;
  std::shared_ptr<IColor> sourceColor, outputColor;
  std::shared_ptr<const RasterDatabasePixelAccessor> pixelAccessor;
  uint32_t mode;

 protected:
  std::shared_ptr<IImageModel> GetImageModelImpl() const override { return fImageModel; }
  void ImageImpl() override;

 private:
  std::shared_ptr<IImageModel> fImageModel;
  // What the run needs of the reader, copied: the caller's reader may go first.
  uint32_t fPixelsWide, fPixelsHigh, fBitsPerSample, fSamplesPerPixel;
  uint32_t fColorSpace;
  bool fHasAlpha;
};

// The centre longitude of an ordinary database: west + 180 degrees, in [-pi, pi].
double SourceCentralLongitude(double westDegrees);
// The plate carrée of the authalic sphere centred on lambdaC (through rotations
// before and after it when lambdaC is not 0).
std::shared_ptr<IFullProjection> NewPlateCarreeSourceProjection(double lambdaC);
// Pixels per radian of a database of W x H pixels over the extent in degrees; an east
// below west lies beyond the antimeridian, an east equal to west spans 360 degrees.
GraphicsMatrix SourcePixelsPerRadian(unsigned W, unsigned H, double north, double west, double south, double east,
                                     double& eastUnwrapped);

// An ordinary database (VrmRaw or a plate carrée image) as the plate carrée of the
// authalic sphere over its extent. A null output range map is made from the boundary.
std::shared_ptr<Context> New(const RasterDatabaseReader& reader, const TiledImageUtils::IImageFilter* filter,
                             std::shared_ptr<IImageModel> imageModel,
                             std::shared_ptr<const IRangeMap::Class> outputRangeMap,
                             std::shared_ptr<IFullProjection> boundaryProjection,
                             std::shared_ptr<IFullProjection> contentProjection,
                             std::shared_ptr<const UserPath> boundary, uint32_t mode);
// A database in a map's own projections, placed by the matrix.
std::shared_ptr<Context> New(const RasterDatabaseReader& reader, const TiledImageUtils::IImageFilter* filter,
                             std::shared_ptr<const IRangeMap::Class> sourceRangeMap,
                             std::shared_ptr<IFullProjection> sourceBoundaryProjection,
                             std::shared_ptr<IFullProjection> sourceContentProjection,
                             std::shared_ptr<const UserPath> sourceBoundary, const GraphicsMatrix& placement,
                             std::shared_ptr<IImageModel> imageModel,
                             std::shared_ptr<const IRangeMap::Class> outputRangeMap,
                             std::shared_ptr<IFullProjection> boundaryProjection,
                             std::shared_ptr<IFullProjection> contentProjection,
                             std::shared_ptr<const UserPath> boundary, uint32_t mode);

}  // namespace Reprojection

namespace ReprojectionTesting {
void TestMemoizedUnaryFunction();
}
