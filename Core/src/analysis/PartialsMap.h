#pragma once
// Partials maps: the Jacobian of a map's projection at every pixel of a map
// raster, estimated from the inverse-projected positions of neighbouring pixels
// (or, near the poles, taken from the projection's analyzer) and handed row by
// row to one callback per pool thread.
#include <cmath>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "Coordinates.h"
#include "GraphicsMatrix.h"
#include "IRangeMap.h"
#include "VrmBase.h"

class IFullProjection;
class UserPath;

// One row of pixels as the partials map hands them over: columns 0 ... count - 1 of the
// row, each pixel's values at its column's index.
struct PartialsRow {
  uint32_t row, count;
  const double* coverage;
  const Matrix22* jacobian;
  const SphericalCycle* point;
  const Vector2* position;
  const bool* inverse;
};

// Receives the Jacobian of one pixel; each pool thread calls its own callback.
class PartialsCallback {
 public:
  virtual ~PartialsCallback() = default;
  // The jacobian is (dlambda/dx, dlambda/dy, dphi/dx, dphi/dy) when inverse is set, else
  // (dx/dlambda, dx/dphi, dy/dlambda, dy/dphi), x and y in pixels (y upwards); all NaN
  // when no usable sample was found. point is where it was taken.
  void Callback(double coverage, uint32_t column, uint32_t row, const Matrix22& jacobian,
                const SphericalCycle& point, const Vector2& position, const SphericalCycle& point2, bool inverse) {
    CallbackImpl(coverage, column, row, jacobian, point, position, point2, inverse);
  }
  // The pixels of a row in column order, point2 (NaN, NaN, 0, 0) for all; by default one
  // Callback each.
  void Row(const PartialsRow& row) { RowImpl(row); }
  // After the last pixel of a band of rows, however the band ends.
  void EndBand() { EndBandImpl(); }

 protected:
  virtual void RowImpl(const PartialsRow& row) {
    const SphericalCycle none = IRangeMap::NoPoint();
    for (uint32_t i = 0; i < row.count; ++i)
      CallbackImpl(row.coverage[i], i, row.row, row.jacobian[i], row.point[i], row.position[i], none, row.inverse[i]);
  }
  virtual void EndBandImpl() {}
  virtual void CallbackImpl(double coverage, uint32_t column, uint32_t row, const Matrix22& jacobian,
                            const SphericalCycle& point, const Vector2& position, const SphericalCycle& point2,
                            bool inverse) = 0;
};

class PartialsCallbackGenerator {
 public:
  virtual ~PartialsCallbackGenerator() = default;
  // A new callback for a thread that works with this projection.
  std::shared_ptr<PartialsCallback> Create(std::shared_ptr<IFullProjection> projection) {
    return CreateImpl(std::move(projection));
  }

 protected:
  virtual std::shared_ptr<PartialsCallback> CreateImpl(std::shared_ptr<IFullProjection> projection) = 0;
};

// A sample position in range-map user coordinates and where it inverts to (NaN where nowhere).
struct MapPair {
  Vector2 position;
  double phi, lambda;

  bool Valid() const { return phi >= -vrm::piHalf && phi <= vrm::piHalf && lambda >= -vrm::pi && lambda <= vrm::pi; }
};

// width x height elements in tiles of 11 x 11, each tile in a 4096-byte slot; slots
// come in chunks of 256. Sizes are computed in 64 bits.
template <class T>
class TiledArray {
 public:
  static constexpr unsigned kSide = 11;
  static constexpr uint64_t kSlotBytes = 4096;
  static constexpr uint64_t kSlotsPerChunk = 256;
  static_assert(sizeof(T) * kSide * kSide <= kSlotBytes, "a tile must fit its slot");

  class TiledArrayError : public std::exception {
   public:
    enum Code : uint32_t {
      IllegalPoint = 0,
      CantAllocate = 1,
      UninitializedIterator = 2,
      IteratingBeforeStart = 3,
      IteratingOffEnd = 4,
      MismatchedIterators = 5,
      ComparingDifferentIteratorTypes = 6,
    };
    explicit TiledArrayError(uint32_t code) noexcept : fCode(code) {}
    const char* what() const noexcept override;
    uint32_t Code() const noexcept { return fCode; }

   private:
    uint32_t fCode;
  };

  TiledArray(uint32_t width, uint32_t height)
      : fWidth(width), fHeight(height), fTilesAcross((uint64_t(width) + 10) / 11),
        fTilesDown((uint64_t(height) + 10) / 11) {}
  ~TiledArray() { Dispose(); }
  TiledArray(const TiledArray&) = delete;
  TiledArray& operator=(const TiledArray&) = delete;

  // Builds the chunks and the index table (zero-filling the chunks when asked);
  // TiledArrayError CantAllocate, with nothing kept, on any failure.
  void Allocate(bool zero);
  void Dispose();

  uint32_t Width() const { return fWidth; }
  uint32_t Height() const { return fHeight; }
  // Element (i, j), i < width, j < height, of an allocated array.
  T& At(uint32_t i, uint32_t j) {
    return reinterpret_cast<T*>(fIndex[(j / kSide) * (fTilesAcross + 1) + i / kSide])[(j % kSide) * kSide + i % kSide];
  }
  const T& At(uint32_t i, uint32_t j) const { return const_cast<TiledArray*>(this)->At(i, j); }

 private:
  unsigned char** fIndex = nullptr;
  std::vector<unsigned char*> fChunks;
  uint32_t fWidth, fHeight;
  uint64_t fTilesAcross, fTilesDown;
};

class IPartialsMap {
 public:
  // Where in its pixel a sample lies: half a pixel left of and below the pixel
  // position, or at the position itself.
  enum class PositionInPixel : uint32_t { Corner = 0, Center = 1 };

  class PartialsMapError : public std::exception {
   public:
    enum Code : uint32_t { cannotAllocate = 0 };
    explicit PartialsMapError(uint32_t code) noexcept : fCode(code) {}
    const char* what() const noexcept override {
      return fCode == cannotAllocate ? "PartialsMapError: cannotAllocate" : "PartialsMapError: unknown error";
    }
    uint32_t Code() const noexcept { return fCode; }

   private:
    uint32_t fCode;
  };

  virtual ~IPartialsMap() = default;
  // Inverts every sample, then calls a callback of the generator for every pixel; returns
  // when all have run. cancel_exception when cancelled; a failing task's or callback's
  // own exception otherwise.
  void ComputePartials(std::shared_ptr<PartialsCallbackGenerator> generator) {
    ComputePartialsImpl(std::move(generator));
  }
  SphericalCycle QueryInverse(uint64_t column, uint64_t row) const { return QueryInverseImpl(column, row); }
  uint32_t Height() const { return HeightImpl(); }
  uint32_t Width() const { return WidthImpl(); }
  PositionInPixel Positioning() const { return PositioningImpl(); }

 protected:
  virtual void ComputePartialsImpl(std::shared_ptr<PartialsCallbackGenerator> generator) = 0;
  virtual SphericalCycle QueryInverseImpl(uint64_t column, uint64_t row) const = 0;
  virtual uint32_t HeightImpl() const = 0;
  virtual uint32_t WidthImpl() const = 0;
  virtual PositionInPixel PositioningImpl() const = 0;
};

typedef std::shared_ptr<IFullProjection> FullProjectionPtr;

// Measures the map and makes its range map itself (one more sample each way for Corner).
std::shared_ptr<IPartialsMap> NewPartialsMap(FullProjectionPtr boundary, FullProjectionPtr content,
                                             std::shared_ptr<const UserPath> path, const GraphicsMatrix& matrix,
                                             IPartialsMap::PositionInPixel positioning);
// Makes the range map for the given dimensions.
std::shared_ptr<IPartialsMap> NewPartialsMap(FullProjectionPtr boundary, FullProjectionPtr content,
                                             std::shared_ptr<const UserPath> path, const GraphicsMatrix& matrix,
                                             double pixelsPerDegree, const Vector2& corner0, const Vector2& corner1,
                                             uint32_t width, uint32_t height,
                                             IPartialsMap::PositionInPixel positioning);
// Over an existing range map of width columns and height rows.
std::shared_ptr<IPartialsMap> NewPartialsMap(FullProjectionPtr boundary, FullProjectionPtr content,
                                             std::shared_ptr<const UserPath> path, const GraphicsMatrix& matrix,
                                             std::shared_ptr<const IRangeMap::Class> rangeMap, double pixelsPerDegree,
                                             const Vector2& corner0, const Vector2& corner1, uint32_t width,
                                             uint32_t height, IPartialsMap::PositionInPixel positioning);

namespace PartialsWindow {

// The run of at most five consecutive valid samples first ... last around p among
// samples 0 ... n - 1, centred where it can be; p must be valid.
template <class Valid>
void Choose(uint32_t p, uint32_t n, const Valid& valid, uint32_t& first, uint32_t& last) {
  auto ok = [&](int64_t q) { return q >= 0 && q < int64_t(n) && valid(uint32_t(q)); };
  int64_t k;
  bool open = false;
  if (p >= 2 && ok(int64_t(p) - 2)) {
    k = int64_t(p) - 2;
    open = k != 0;
    if (!ok(int64_t(p) - 1)) {
      k = p;
      open = false;
    }
  } else {
    k = ok(int64_t(p) - 1) ? int64_t(p) - 1 : int64_t(p);
  }
  // One more sample on the left while it is open.
  auto extend = [&] {
    if (ok(k - 1)) {
      if (--k == 0) open = false;
    } else {
      open = false;
    }
  };
  int64_t r = k + 4;
  while (open && !ok(r)) {
    --r;
    extend();
  }
  while (r > int64_t(p) && !ok(r)) --r;
  int64_t m = r;
  for (int64_t q = r - 1; q > int64_t(p); --q) {
    if (ok(q)) continue;
    m = q - 1;
    if (open) extend();
  }
  first = uint32_t(k);
  last = uint32_t(m);
}

// d(phi)/d(abscissa) and d(lambda)/d(abscissa) at sample own of count samples: the
// own sample goes first; longitudes that spread over more than 5.5 are unwrapped.
void Derivatives(unsigned count, unsigned own, const double* abscissae, const double* phi, const double* lambda,
                 double& dphi, double& dlambda);

}  // namespace PartialsWindow
