/*
 * Works out how latitude and longitude change across each pixel of a projected map and hands the
 * results to a callback row by row; the storage of a tiled array is also implemented here. The
 * map's work runs on the thread pool in two passes over horizontal bands. The first inverts each
 * pixel position to a point on the globe and stores it, and the second differentiates those stored
 * points over windows of up to five samples along the row and the column. The first pass must be
 * complete before the second starts, because a window reaches into rows of neighbouring bands.
 * Threads share the sample array, each band writing its own rows, while projections and callbacks
 * come from a pool of per-thread states.
 */
#include "PartialsMap.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "FullProjection.h"
#include "ProjectionAnalyzer.h"
#include "RangeMaps.h"
#include "ScalarDerivative.h"
#include "ScopedDomainRestriction.h"
#include "ThreadStuff.h"
#include "UserPath.h"

// ---------------------------------------------------------------------------
// Tiled array

template <class T>
const char* TiledArray<T>::TiledArrayError::what() const noexcept {
  switch (fCode) {
    case IllegalPoint:
      return "TiledArrayError: IllegalPoint";
    case CantAllocate:
      return "TiledArrayError: CantAllocate";
    case UninitializedIterator:
      return "TiledArrayError: UninitializedIterator";
    case IteratingBeforeStart:
      return "TiledArrayError: IteratingBeforeStart";
    case IteratingOffEnd:
      return "TiledArrayError: IteratingOffEnd";
    case MismatchedIterators:
      return "TiledArrayError: MismatchedIterators";
    case ComparingDifferentIteratorTypes:
      return "TiledArrayError: ComparingDifferentIteratorTypes";
    default:
      return "TiledArrayError: unknown error";
  }
}

namespace {
// No single block is larger than the chunk buffer.
constexpr uint64_t kLargestBlock = uint64_t(320) << 20;
}  // namespace

// Builds the index and the chunks behind it. Any earlier storage is released first, so the old
// contents are gone even when the new size is refused. Tile memory is left uninitialised unless
// zero is set. Every failure leaves as CantAllocate, with nothing left allocated.
template <class T>
void TiledArray<T>::Allocate(bool zero) {
  Dispose();
  const uint64_t tiles = fTilesAcross * fTilesDown;
  // The index has one column and one row more than there are tiles. Those extra entries stay null,
  // as the index is value-initialised and the filling loop below stops short of them.
  const uint64_t entries = (fTilesAcross + 1) * (fTilesDown + 1);
  // The index may not exceed the largest block: with 8-byte pointers, 320 MiB allows 41,943,040
  // entries. The second test keeps the byte size of all slots within 64 bits.
  if (entries > kLargestBlock / sizeof(unsigned char*) || tiles > UINT64_MAX / kSlotBytes)
    throw TiledArrayError(TiledArrayError::CantAllocate);
  try {
    fIndex = new (std::nothrow) unsigned char*[entries]();
    if (!fIndex) throw TiledArrayError(TiledArrayError::CantAllocate);
    const uint64_t chunks = (tiles + kSlotsPerChunk - 1) / kSlotsPerChunk;
    // Reserving first means that push_back cannot throw between allocating a chunk and recording
    // it, which would leak the chunk.
    fChunks.reserve(chunks);
    for (uint64_t c = 0; c < chunks; ++c) {
      // The last chunk holds just the tiles that remain, so it may be shorter than the others.
      const uint64_t slots = std::min(kSlotsPerChunk, tiles - c * kSlotsPerChunk);
      unsigned char* chunk = new (std::nothrow) unsigned char[slots * kSlotBytes];
      if (!chunk) throw TiledArrayError(TiledArrayError::CantAllocate);
      fChunks.push_back(chunk);
      if (zero) std::memset(chunk, 0, slots * kSlotBytes);
    }
    for (uint64_t r = 0; r < fTilesDown; ++r)
      for (uint64_t c = 0; c < fTilesAcross; ++c) {
        const uint64_t t = r * fTilesAcross + c;
        // Slots are numbered without the extra column, index entries with it. With three tiles
        // across, the tile at row 1, column 2 is slot 1 * 3 + 2 = 5 but index entry 1 * 4 + 2 = 6.
        fIndex[r * (fTilesAcross + 1) + c] = fChunks[t / kSlotsPerChunk] + (t % kSlotsPerChunk) * kSlotBytes;
      }
  } catch (...) {
    // Frees the chunks recorded so far, and turns a bad_alloc from reserve into the same error as
    // the other failures.
    Dispose();
    throw TiledArrayError(TiledArrayError::CantAllocate);
  }
}

template <class T>
void TiledArray<T>::Dispose() {
  // The index points into the chunks and owns none of them, so each is deleted once, through the
  // chunk list. Clearing both members makes a second call harmless.
  for (unsigned char* chunk : fChunks) delete[] chunk;
  fChunks.clear();
  delete[] fIndex;
  fIndex = nullptr;
}

// The member definitions live in this source file, so an element type used elsewhere needs its
// instantiation here to link.
template class TiledArray<MapPair>;

// ---------------------------------------------------------------------------
// Sample windows

namespace {

// Derivatives for a window of count samples, count known where it is compiled.
template <unsigned count>
inline void WindowDerivatives(unsigned own, const double* abscissae, const double* phi, const double* lambda,
                              double& dphi, double& dlambda) {
  double x[count], p[count], l[count];
  // The sample whose derivative is wanted goes first and the others follow in index order, because
  // the Newton form below is simplest to differentiate at its first node. The abscissae must
  // differ from each other, as their differences are divisors.
  x[0] = abscissae[own], p[0] = phi[own], l[0] = lambda[own];
  for (unsigned i = 0, k = 1; i < count; ++i)
    if (i != own) x[k] = abscissae[i], p[k] = phi[i], l[k] = lambda[i], ++k;
  // Longitudes that spread over more than 5.5 radians are taken to straddle the antimeridian, and
  // the negative ones move up a turn. For 3.1 and -3.1 the spread is 6.2, so -3.1 becomes about
  // 3.183 and the difference shrinks to about 0.083. Without this the derivative would show a jump
  // of nearly a full turn.
  double low = l[0], high = l[0];
  for (unsigned i = 1; i < count; ++i) {
    if (l[i] < low) low = l[i];
    if (!(l[i] < high)) high = l[i];
  }
  if (high - low > 5.5)
    for (unsigned i = 0; i < count; ++i)
      if (l[i] < 0) l[i] += 2 * vrm::pi;
  // The first derivatives at x[0] of both Newton forms, which share their spans and products.
  constexpr unsigned n = count - 1;
  // Divided differences are built in place. The inner loop runs downwards so that entry i - 1
  // still holds the previous order when entry i needs it; afterwards entry k holds the difference
  // over nodes 0 to k.
  for (unsigned j = 1; j <= n; ++j)
    for (unsigned i = n; i >= j; --i) {
      const double r = 1 / (x[i] - x[i - j]);
      p[i] = (p[i] - p[i - 1]) * r;
      l[i] = (l[i] - l[i - 1]) * r;
    }
  dphi = dlambda = 0;
  // At the first node, the term of order k contributes its divided difference times the product of
  // x[0] - x[m] for m from 1 to k - 1. For values 0, 1, 4 at 0, 1, 2 with the middle one wanted,
  // the nodes become 1, 0, 2, the differences are 1 and 1, and the sum is 1 * 1 + 1 * (1 - 0) = 2,
  // the slope of x squared at 1.
  double u = 1;
  for (unsigned k = 1; k <= n; ++k) {
    if (k >= 2) u *= x[0] - x[k - 1];
    dphi += p[k] * u;
    dlambda += l[k] * u;
  }
}

}  // namespace

namespace PartialsWindow {

// Picks the version compiled for the window's size, so that its loops have constant bounds. The
// three arrays are in index order and own is a position within the window.
void Derivatives(unsigned count, unsigned own, const double* abscissae, const double* phi, const double* lambda,
                 double& dphi, double& dlambda) {
  switch (count) {
    // A single sample has nothing to be differenced with, so both derivatives come out as zero.
    case 1:
      return WindowDerivatives<1>(own, abscissae, phi, lambda, dphi, dlambda);
    case 2:
      return WindowDerivatives<2>(own, abscissae, phi, lambda, dphi, dlambda);
    case 3:
      return WindowDerivatives<3>(own, abscissae, phi, lambda, dphi, dlambda);
    case 4:
      return WindowDerivatives<4>(own, abscissae, phi, lambda, dphi, dlambda);
    // Any count not listed above is treated as five, so the arrays must then hold five samples.
    default:
      return WindowDerivatives<5>(own, abscissae, phi, lambda, dphi, dlambda);
  }
}

}  // namespace PartialsWindow

// ---------------------------------------------------------------------------
// The partials map

namespace {

// Where a sample inverted to (NaN where nowhere); its position follows from its column and row.
struct Sample {
  double phi, lambda;

  // A NaN fails each comparison, so a position that inverted to nowhere is not valid.
  bool Valid() const { return phi >= -vrm::piHalf && phi <= vrm::piHalf && lambda >= -vrm::pi && lambda <= vrm::pi; }
};

// What the derivatives of a centred five-sample window take from its abscissae alone: the
// reciprocal spans of the divided differences and the Newton products, in the order used.
struct CentredSpans {
  // The orders 1 to 4 need 4 + 3 + 2 + 1 = 10 reciprocals. Computing them once per column and once
  // per row spares the divisions for each pixel.
  double r[10], u[4];
};

// From the window's abscissae in index order.
CentredSpans SpansOf(const double* a) {
  // The centre comes first, then the others in index order; CentredDerivatives must load its
  // samples in this same order. For abscissae -2 to 2 in unit steps the nodes are 0, -2, -1, 1, 2
  // and the products in u are 1, 2, 2, -2.
  const double x[5] = {a[2], a[0], a[1], a[3], a[4]};
  CentredSpans s;
  unsigned m = 0;
  for (unsigned j = 1; j <= 4; ++j)
    for (unsigned i = 4; i >= j; --i) s.r[m++] = 1 / (x[i] - x[i - j]);
  double u = 1;
  for (unsigned k = 1; k <= 4; ++k) {
    if (k >= 2) u *= x[0] - x[k - 1];
    s.u[k - 1] = u;
  }
  return s;
}

// A sample's latitude and longitude as two lanes, worked on together.
static_assert(sizeof(Sample) == sizeof(__m128d), "a sample is its two lanes");

// WindowDerivatives<5> with own = 2 over the samples first, first + stride, ... in index order.
// The lanes stay in registers: each sample is loaded whole, and its longitude again on its own.
__attribute__((always_inline)) inline void CentredDerivatives(const CentredSpans& s, const Sample* first,
                                                              uint64_t stride, double& dphi, double& dlambda) {
  // The stride is 1 for a window along a row and the map's width for one along a column. All five
  // samples must exist and be valid, since nothing is tested here.
  const Sample* const at[5] = {first + 2 * stride, first, first + stride, first + 3 * stride, first + 4 * stride};
  __m128d q[5];
  // The latitude lands in the low lane and the longitude in the high one, which relies on phi
  // being declared before lambda.
  for (unsigned i = 0; i < 5; ++i) q[i] = _mm_loadu_pd(&at[i]->phi);
  double low = at[0]->lambda, high = low;
  for (unsigned i = 1; i < 5; ++i) {
    const double l = at[i]->lambda;
    if (l < low) low = l;
    if (!(l < high)) high = l;
  }
  if (high - low > 5.5) {
    // Negative longitudes, and only they, move by a turn.
    const __m128d turn = _mm_set_pd(2 * vrm::pi, 0), lambdaLane = _mm_castsi128_pd(_mm_set_epi64x(-1, 0));
    for (unsigned i = 0; i < 5; ++i) {
      const __m128d negative = _mm_and_pd(_mm_cmplt_pd(q[i], _mm_setzero_pd()), lambdaLane);
      q[i] = _mm_or_pd(_mm_and_pd(negative, _mm_add_pd(q[i], turn)), _mm_andnot_pd(negative, q[i]));
    }
  }
  // The reciprocals are consumed in one running sequence, so these loops must keep the nesting and
  // direction of those in SpansOf.
  unsigned m = 0;
  for (unsigned j = 1; j <= 4; ++j)
    for (unsigned i = 4; i >= j; --i) {
      const __m128d r = _mm_set1_pd(s.r[m]);
      ++m;
      q[i] = _mm_mul_pd(_mm_sub_pd(q[i], q[i - 1]), r);
    }
  __m128d d = _mm_setzero_pd();
  for (unsigned k = 1; k <= 4; ++k) d = _mm_add_pd(d, _mm_mul_pd(q[k], _mm_set1_pd(s.u[k - 1])));
  dphi = _mm_cvtsd_f64(d);
  dlambda = _mm_cvtsd_f64(_mm_unpackhi_pd(d, d));
}

// The samples row by row, uninitialised until the inversion writes every one.
class SampleArray {
 public:
  SampleArray(uint32_t width, uint32_t height) : fWidth(width) {
    const uint64_t count = uint64_t(width) * height;
    // Dividing the limit, instead of multiplying the count, avoids overflow. At 16 bytes a sample
    // this allows 2^36 samples; a larger request allocates nothing and ends in the same error as a
    // failed allocation.
    if (count <= kLargestArray / sizeof(Sample)) {
      fSamples.reset(new (std::nothrow) Sample[size_t(count)]);
      fValid.reset(new (std::nothrow) uint8_t[size_t(count)]);
    }
    if (!fSamples || !fValid) throw IPartialsMap::PartialsMapError(IPartialsMap::PartialsMapError::cannotAllocate);
  }

  Sample* Row(uint32_t j) { return fSamples.get() + uint64_t(j) * fWidth; }
  const Sample* Row(uint32_t j) const { return fSamples.get() + uint64_t(j) * fWidth; }
  // Each sample's Valid() as 1 or 0, written with the row.
  uint8_t* ValidRow(uint32_t j) { return fValid.get() + uint64_t(j) * fWidth; }
  const uint8_t* ValidRow(uint32_t j) const { return fValid.get() + uint64_t(j) * fWidth; }
  // The stride between rows.
  uint64_t Stride() const { return fWidth; }

 private:
  // Far above any map the pixel limit lets through.
  static constexpr uint64_t kLargestArray = uint64_t(1) << 40;

  std::unique_ptr<Sample[]> fSamples;
  std::unique_ptr<uint8_t[]> fValid;
  uint64_t fWidth;
};

// What one pool thread works with: a range-map context, the callback made for its
// content projection, and a clone of the partials map's content projection whose
// analyzer answers near the poles.
struct PartialsState {
  std::shared_ptr<IRangeMap::Context> context;
  std::shared_ptr<PartialsCallback> callback;
  std::shared_ptr<IFullProjection> analysis;
};
typedef resource_pool<PartialsState> StatePool;

// The first failure of a job's tasks, kept for the caller.
class FirstFailure {
 public:
  // Tasks on several threads may fail at once; the lock lets the first to arrive win, and later
  // exceptions are dropped.
  void Keep(std::exception_ptr e) {
    mutex::scoped_lock lock(fMutex);
    if (!fFirst) fFirst = std::move(e);
  }
  std::exception_ptr Get() {
    mutex::scoped_lock lock(fMutex);
    return fFirst;
  }

 private:
  mutex fMutex;
  std::exception_ptr fFirst;
};

// A task whose failure stops the job as a cancellation would, its exception kept.
class PartialsTask : public task_base {
 public:
  // The failure record is held by reference, so it must outlive the task.
  explicit PartialsTask(FirstFailure& failure) : fFailure(failure) {}

 protected:
  void run() final {
    try {
      Work();
    } catch (const cancel_exception&) {
      throw;
    } catch (...) {
      fFailure.Keep(std::current_exception());
      throw cancel_exception();
    }
  }
  virtual void Work() = 0;

 private:
  FirstFailure& fFailure;
};

// The running thread's cancel flag, read without a lookup per sample.
class CancelPoll {
 public:
  // The flag belongs to the thread that constructs the object, so a poll must be made and used on
  // the same thread. Construction already checks once, before any work.
  CancelPoll() : fFlag(get_current_thread_cancel_flag_address()) { (*this)(); }
  void operator()() const {
    // Clears the flag as it throws, so one request stops one piece of work.
    if (read_cancel_flag(fFlag)) clear_current_thread_cancel_flag_and_throw_cancel_exception();
  }

 private:
  const volatile bool* fFlag;
};

// The constructor allocates the samples, and the sampling and differentiation happen in
// ComputePartialsImpl. In the Jacobian work, i counts columns from the left and j counts rows from
// the top, y falling as j grows.
class PartialsMap final : public IPartialsMap {
 public:
  PartialsMap(FullProjectionPtr boundary, FullProjectionPtr content, std::shared_ptr<const UserPath> path,
              const GraphicsMatrix& matrix, double pixelsPerDegree, const Vector2& corner0, const Vector2& corner1,
              uint32_t width, uint32_t height, std::shared_ptr<const IRangeMap::Class> rangeMap,
              PositionInPixel positioning)
      : fBoundary(std::move(boundary)),
        fContent(std::move(content)),
        fPath(std::move(path)),
        fMatrix(matrix),
        fPixelsPerDegree(pixelsPerDegree),
        fCorner0(corner0),
        fCorner1(corner1),
        fWidth(width),
        fHeight(height),
        fRangeMap(std::move(rangeMap)),
        fSamples(Samples(fRangeMap, width, height)),
        fPositioning(positioning) {}

  // The Jacobian at sample (i, j), which is valid, into d: (dx/dphi, dx/dlambda, dy/dphi,
  // dy/dlambda) in plane units with forward set, else (dphi/dx, dlambda/dx, dphi/dy, dlambda/dy).
  void PartialsGuts(const PartialsState& state, const Sample& sample, double d[4], bool& forward, bool& inverse,
                    uint32_t i, uint32_t j) const;
  // Rows firstRow ... firstRow + rows - 1, from the bottom one up.
  void Invert(uint32_t firstRow, uint32_t rows, StatePool& pool);
  void Partials(uint32_t firstRow, uint32_t rows, StatePool& pool) const;

 protected:
  void ComputePartialsImpl(std::shared_ptr<PartialsCallbackGenerator> generator) override;
  SphericalCycle QueryInverseImpl(uint64_t, uint64_t) const override { return IRangeMap::NoPoint(); }
  uint32_t HeightImpl() const override { return fHeight; }
  uint32_t WidthImpl() const override { return fWidth; }
  PositionInPixel PositioningImpl() const override { return fPositioning; }

 private:
  static SampleArray Samples(const std::shared_ptr<const IRangeMap::Class>& rangeMap, uint32_t width,
                             uint32_t height) {
    // Reads the member and not the constructor's argument, which has been moved from by then. This
    // requires fRangeMap to be declared before fSamples, as members are initialised in declaration
    // order.
    if (!rangeMap) throw PartialsMapError(PartialsMapError::cannotAllocate);
    return SampleArray(width, height);
  }
  // Runs the tasks, rethrowing the first task failure, else cancellation unless all completed.
  static void RunJob(const std::vector<std::shared_ptr<task_base>>& tasks, FirstFailure& failure);

  FullProjectionPtr fBoundary, fContent;
  std::shared_ptr<const UserPath> fPath;
  GraphicsMatrix fMatrix;
  double fPixelsPerDegree;
  Vector2 fCorner0, fCorner1;
  uint32_t fWidth, fHeight;
  std::shared_ptr<const IRangeMap::Class> fRangeMap;
  SampleArray fSamples;
  // The sample positions: x by column, y by row; the centred windows' spans by column and by row.
  std::vector<double> fX, fY;
  // The names follow the direction of the window, not the index: fRowSpans is indexed by column
  // and fColumnSpans by row. Just the entries at least two places from either end are filled, so
  // others must not be used.
  std::vector<CentredSpans> fRowSpans, fColumnSpans;
  PositionInPixel fPositioning;
  std::shared_ptr<PartialsCallbackGenerator> fGenerator;
  StatePool fPool;
};

class InvertParts final : public PartialsTask {
 public:
  InvertParts(PartialsMap& map, uint32_t firstRow, uint32_t rows, StatePool& pool, FirstFailure& failure)
      : PartialsTask(failure), fMap(map), fFirstRow(firstRow), fRows(rows), fPool(pool) {}

 protected:
  void Work() override { fMap.Invert(fFirstRow, fRows, fPool); }

 private:
  PartialsMap& fMap;
  uint32_t fFirstRow, fRows;
  StatePool& fPool;
};

class ComputePartialsParts final : public PartialsTask {
 public:
  ComputePartialsParts(const PartialsMap& map, uint32_t firstRow, uint32_t rows, StatePool& pool,
                       FirstFailure& failure)
      : PartialsTask(failure), fMap(map), fFirstRow(firstRow), fRows(rows), fPool(pool) {}

 protected:
  void Work() override { fMap.Partials(fFirstRow, fRows, fPool); }

 private:
  const PartialsMap& fMap;
  uint32_t fFirstRow, fRows;
  StatePool& fPool;
};

// Tasks must hold no reference that dies before this returns. Outcomes are ranked: a kept task
// failure is rethrown first, even when waiting raised a cancellation, because a failing task
// itself stops the job by throwing one.
void PartialsMap::RunJob(const std::vector<std::shared_ptr<task_base>>& tasks, FirstFailure& failure) {
  check_current_thread_cancel_flag();
  parallel_job job(get_default_thread_pool());
  for (const auto& task : tasks) job.add(task);
  job.release();
  try {
    job.acquire();
  } catch (const cancel_exception&) {
    if (std::exception_ptr e = failure.Get()) std::rethrow_exception(e);
    throw;
  }
  if (std::exception_ptr e = failure.Get()) std::rethrow_exception(e);
  // Covers a job that ended early without an exception reaching the waiting thread; its samples or
  // rows would be incomplete.
  if (job.get_state() != thread_base::kFinished) throw cancel_exception();
  // A cancellation that came as the last task finished.
  check_current_thread_cancel_flag();
}

void PartialsMap::ComputePartialsImpl(std::shared_ptr<PartialsCallbackGenerator> generator) {
  fGenerator = std::move(generator);
  const unsigned threads = get_default_thread_pool().number_of_threads();
  // One state is made for each pool thread, and a band's task holds one while it runs, so
  // projections, contexts and callbacks are not used by two bands at once.
  for (unsigned t = 0; t < threads; ++t) {
    PartialsState state;
    state.context = fRangeMap->NewContext();
    state.callback = fGenerator->Create(state.context->GetContentProjection());
    state.analysis = std::dynamic_pointer_cast<IFullProjection>(fContent->Clone());
    fPool.add(state);
  }

  // Row k from the bottom lies at y = bottom + k.
  const bool corner = fPositioning == PositionInPixel::Corner;
  const double left = fRangeMap->Left(), increment = fRangeMap->HorizontalIncrement(), bottom = fRangeMap->Bottom();
  fX.resize(fWidth);
  fY.resize(fHeight);
  for (uint32_t i = 0; i < fWidth; ++i) {
    const double x = left + i * increment;
    // Corner sampling shifts the position half a pixel towards lower coordinates.
    fX[i] = corner ? x - 0.5 : x;
  }
  for (uint32_t k = 0; k < fHeight; ++k) {
    const double y = bottom + k;
    // Rows are stored from the top, so the lowest y goes to the last row. With bottom 0 and height
    // 3 the centres are 2, 1, 0 for rows 0, 1, 2, and the corners 1.5, 0.5, -0.5.
    fY[fHeight - 1 - k] = corner ? y - 0.5 : y;
  }
  fRowSpans.resize(fWidth);
  fColumnSpans.resize(fHeight);
  // Written as i + 2 < fWidth because fWidth - 2 would wrap round for a map narrower than two
  // columns.
  for (uint32_t i = 2; i + 2 < fWidth; ++i) fRowSpans[i] = SpansOf(&fX[i - 2]);
  for (uint32_t j = 2; j + 2 < fHeight; ++j) fColumnSpans[j] = SpansOf(&fY[j - 2]);

  // Both phases work in bands of at most 40 rows, from the bottom row up; at least eight
  // per thread where the map is tall enough, so that the threads finish together.
  const uint32_t band = uint32_t(std::clamp<uint64_t>((uint64_t(fHeight) + 8 * threads - 1) / (8 * threads), 1, 40));
  FirstFailure failure;
  std::vector<std::shared_ptr<task_base>> tasks;
  // For a height of 100 and bands of 40 the tasks start at rows 60, 20 and 0, the last with 20
  // rows.
  for (uint32_t remaining = fHeight; remaining > 0;) {
    const uint32_t rows = std::min(remaining, band);
    tasks.push_back(std::make_shared<InvertParts>(*this, remaining - rows, rows, fPool, failure));
    remaining -= rows;
  }
  // Waits for the whole inversion. The second pass reads samples without locks and up to two rows
  // outside its own band, so it may not overlap this one.
  RunJob(tasks, failure);

  tasks.clear();
  for (uint32_t remaining = fHeight; remaining > 0;) {
    const uint32_t rows = std::min(remaining, band);
    tasks.push_back(std::make_shared<ComputePartialsParts>(*this, remaining - rows, rows, fPool, failure));
    remaining -= rows;
  }
  RunJob(tasks, failure);
}

void PartialsMap::Invert(uint32_t firstRow, uint32_t rows, StatePool& pool) {
  const CancelPoll poll;
  StatePool::checked_out_resource state(pool);
  IRangeMap::Context& context = *state.get().context;
  const ScopedDomainRestriction restricted(context.GetContentProjection().get(), true);
  std::vector<SphericalCycle> points(fWidth);
  // The decrement inside the test lets the loop end at row 0 without the unsigned counter being
  // compared after wrapping.
  for (uint32_t row = firstRow + rows; row-- > firstRow;) {
    Sample* samples = fSamples.Row(row);
    uint8_t* valid = fSamples.ValidRow(row);
    fRangeMap->InsideRow(context, fX.data(), fY[row], fWidth, points.data());
    for (uint32_t i = 0; i < fWidth; ++i) {
      samples[i] = Sample{points[i].phi, points[i].lambda};
      // Keeping validity as bytes lets the second pass test a whole window without reading the
      // samples again.
      valid[i] = samples[i].Valid();
    }
    poll();
  }
}

void PartialsMap::Partials(uint32_t firstRow, uint32_t rows, StatePool& pool) const {
  const CancelPoll poll;
  StatePool::checked_out_resource checkedOut(pool);
  const PartialsState& state = checkedOut.get();
  const ScopedDomainRestriction restricted(state.context->GetContentProjection().get(), true);
  // Ends the callback's band on every way out, including a cancellation or an exception. It is
  // declared after the checked-out state and the domain restriction, so it runs before either is
  // given up. EndBand must not throw, since an exception leaving a destructor ends the program.
  struct BandEnd {
    PartialsCallback& callback;
    ~BandEnd() { callback.EndBand(); }
  } bandEnd{*state.callback};
  PartialsCallback& callback = *state.callback;
  const GraphicsMatrix& m = fMatrix;
  // One row's deliveries, handed over together.
  std::vector<double> coverage(fWidth);
  std::vector<Matrix22> jacobians(fWidth);
  std::vector<SphericalCycle> points(fWidth);
  std::vector<Vector2> positions(fWidth);
  // A plain array, because vector<bool> packs its elements and cannot give a pointer to bool.
  std::unique_ptr<bool[]> inverses(new bool[fWidth]);
  const uint64_t stride = fSamples.Stride();
  for (uint32_t j = firstRow + rows; j-- > firstRow;) {
    const Sample* row = fSamples.Row(j);
    const double y = fY[j];
    // Where the rows two above and two below exist, a pixel whose centred windows are
    // whole and which lies off the poles takes both windows' derivatives here.
    const bool inner = j >= 2 && j + 2 < fHeight;
    const uint8_t* valid = fSamples.ValidRow(j);
    // Near the top and bottom edges these fall back to the row itself so that no address outside
    // the array is formed; the conditions below do not read them there.
    const uint8_t* validAbove2 = inner ? fSamples.ValidRow(j - 2) : valid;
    const uint8_t* validAbove = inner ? fSamples.ValidRow(j - 1) : valid;
    const uint8_t* validBelow = inner ? fSamples.ValidRow(j + 1) : valid;
    const uint8_t* validBelow2 = inner ? fSamples.ValidRow(j + 2) : valid;
    const CentredSpans& columnSpans = fColumnSpans[j];
    // Setting the first column to the width switches the fast path off for the whole row. Maps
    // under five columns wide also get an empty range.
    const uint32_t innerFirst = inner ? 2 : fWidth, innerEnd = fWidth >= 2 ? fWidth - 2 : 0;
    for (uint32_t i = 0; i < fWidth; ++i) {
      const Sample& sample = row[i];
      const Vector2 position(fX[i], y);
      coverage[i] = fRangeMap->PixelFraction(position);
      // The flags are 0 or 1, so the bitwise product tests all nine samples with one branch. The
      // pole test must match the one in PartialsGuts, or pixels near the limit would be
      // differentiated by the wrong method.
      if (i >= innerFirst && i < innerEnd &&
          (valid[i - 2] & valid[i - 1] & valid[i] & valid[i + 1] & valid[i + 2] & validAbove2[i] & validAbove[i] &
           validBelow[i] & validBelow2[i]) &&
          !((vrm::piHalf - std::fabs(sample.phi)) * fPixelsPerDegree * 180 / vrm::pi < 3)) {
        double d[4];
        CentredDerivatives(fRowSpans[i], row + i - 2, 1, d[0], d[1]);
        CentredDerivatives(columnSpans, row + i - 2 * stride, stride, d[2], d[3]);
        // The matrix is filled with dlambda/dx, dlambda/dy, dphi/dx, dphi/dy, and the inverse flag
        // tells the callback that it maps pixels to angles.
        jacobians[i] = Matrix22(d[1], d[3], d[0], d[2]);
        points[i] = SphericalCycle(sample.phi, sample.lambda, 0, 0);
        positions[i] = position;
        inverses[i] = true;
        poll();
        continue;
      }
      // A shortcut with the same result as the general path below. It is confined to pixels whose
      // four neighbours all exist, so the one below is certain to be the last one that path would
      // ask.
      if (inner && i >= 1 && i + 1 < fWidth &&
          !(valid[i - 1] | valid[i] | valid[i + 1] | validAbove[i] | validBelow[i])) {
        // Off the map with no neighbour on it: no Jacobian, and the point of the last
        // neighbour asked, the one below.
        const Sample& below = row[i + stride];
        jacobians[i] = Matrix22(vrm::Nan, vrm::Nan, vrm::Nan, vrm::Nan);
        points[i] = SphericalCycle(below.phi, below.lambda, 0, 0);
        positions[i] = position;
        inverses[i] = true;
        poll();
        continue;
      }
      SphericalCycle point(sample.phi, sample.lambda, 0, 0);
      double d[4] = {vrm::Nan, vrm::Nan, vrm::Nan, vrm::Nan};
      bool forward = false, inverse = true;
      if (sample.Valid()) {
        PartialsGuts(state, sample, d, forward, inverse, i, j);
      } else {
        // The first valid neighbour lends its Jacobian and point.
        const int64_t neighbours[4][2] = {{i + 1, j}, {int64_t(i) - 1, j}, {i, int64_t(j) - 1}, {i, j + 1}};
        for (const auto& n : neighbours) {
          if (n[0] < 0 || n[1] < 0 || n[0] >= fWidth || n[1] >= fHeight) continue;
          const Sample& other = fSamples.Row(uint32_t(n[1]))[n[0]];
          // Assigned before the validity test on purpose: when no neighbour is valid, the point
          // delivered is that of the last one within bounds. Coverage and position remain the
          // pixel's own.
          point = SphericalCycle(other.phi, other.lambda, 0, 0);
          if (!other.Valid()) continue;
          PartialsGuts(state, other, d, forward, inverse, uint32_t(n[0]), uint32_t(n[1]));
          break;
        }
      }
      if (forward) {
        // The analyzer's partials are in plane units, so the linear part of the map matrix is
        // applied to both columns; its translation does not affect derivatives. The window
        // derivatives need no such step, being taken over pixel positions already.
        const double xphi = m.a * d[0] + m.c * d[2], yphi = m.b * d[0] + m.d * d[2];
        const double xlambda = m.a * d[1] + m.c * d[3], ylambda = m.b * d[1] + m.d * d[3];
        jacobians[i] = Matrix22(xlambda, xphi, ylambda, yphi);
      } else {
        jacobians[i] = Matrix22(d[1], d[3], d[0], d[2]);
      }
      points[i] = point;
      positions[i] = position;
      inverses[i] = inverse;
      poll();
    }
    // The row points into buffers that the next row overwrites, so a callback must copy whatever
    // it wants to keep.
    callback.Row(PartialsRow{j, fWidth, coverage.data(), jacobians.data(), points.data(), positions.data(),
                             inverses.get()});
    poll();
  }
}

// Needs the sample at (i, j) to be valid and does not check it. The sample may belong to a
// neighbour of the pixel being delivered, in which case i and j are the neighbour's.
void PartialsMap::PartialsGuts(const PartialsState& state, const Sample& sample, double d[4], bool& forward,
                               bool& inverse, uint32_t i, uint32_t j) const {
  // The distance to the nearer pole in pixels. At 10 pixels per degree a latitude of 89.8 degrees
  // lies 2 pixels away, so the analyzer is asked. Longitude is undefined at a pole and turns
  // quickly around it, which makes differences of it unreliable there.
  const double toPole = (vrm::piHalf - std::fabs(sample.phi)) * fPixelsPerDegree * 180 / vrm::pi;
  if (toPole < 3) {
    state.analysis->GetAnalyzer()->Partials(SphericalCycle(sample.phi, sample.lambda, 0, 0), d[0], d[1], d[2], d[3]);
    forward = true;
    inverse = false;
    return;
  }
  double x[5], phi[5], lambda[5];
  uint32_t first, last;
  // Along the row.
  const Sample* row = fSamples.Row(j);
  if (i >= 2 && i + 2 < fWidth && row[i - 2].Valid() && row[i - 1].Valid() && row[i + 1].Valid() &&
      row[i + 2].Valid()) {
    CentredDerivatives(fRowSpans[i], row + i - 2, 1, d[0], d[1]);
  } else {
    // Used where the centred window is cut by the map's edge or by invalid samples. The chosen
    // range must contain i and span at most five samples, the size of the local arrays.
    PartialsWindow::Choose(i, fWidth, [&](uint32_t q) { return row[q].Valid(); }, first, last);
    for (uint32_t q = first; q <= last; ++q)
      x[q - first] = fX[q], phi[q - first] = row[q].phi, lambda[q - first] = row[q].lambda;
    PartialsWindow::Derivatives(last - first + 1, i - first, x, phi, lambda, d[0], d[1]);
  }
  // Along the column.
  const Sample* column = fSamples.Row(0) + i;
  const uint64_t stride = fSamples.Stride();
  if (j >= 2 && j + 2 < fHeight && column[(j - 2) * stride].Valid() && column[(j - 1) * stride].Valid() &&
      column[(j + 1) * stride].Valid() && column[(j + 2) * stride].Valid()) {
    CentredDerivatives(fColumnSpans[j], column + (j - 2) * stride, stride, d[2], d[3]);
  } else {
    // The row and column windows are chosen independently, so one may be centred while the other
    // is one-sided.
    PartialsWindow::Choose(j, fHeight, [&](uint32_t q) { return column[q * stride].Valid(); }, first, last);
    for (uint32_t q = first; q <= last; ++q) {
      const Sample& s = column[q * stride];
      x[q - first] = fY[q], phi[q - first] = s.phi, lambda[q - first] = s.lambda;
    }
    PartialsWindow::Derivatives(last - first + 1, j - first, x, phi, lambda, d[2], d[3]);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Factories

std::shared_ptr<IPartialsMap> NewPartialsMap(FullProjectionPtr boundary, FullProjectionPtr content,
                                             std::shared_ptr<const UserPath> path, const GraphicsMatrix& matrix,
                                             std::shared_ptr<const IRangeMap::Class> rangeMap, double pixelsPerDegree,
                                             const Vector2& corner0, const Vector2& corner1, uint32_t width,
                                             uint32_t height, IPartialsMap::PositionInPixel positioning) {
  // Throws the cannotAllocate error when the range map is null or the samples do not fit in
  // memory. No position is inverted yet.
  return std::make_shared<PartialsMap>(std::move(boundary), std::move(content), std::move(path), matrix,
                                       pixelsPerDegree, corner0, corner1, width, height, std::move(rangeMap),
                                       positioning);
}

std::shared_ptr<IPartialsMap> NewPartialsMap(FullProjectionPtr boundary, FullProjectionPtr content,
                                             std::shared_ptr<const UserPath> path, const GraphicsMatrix& matrix,
                                             double pixelsPerDegree, const Vector2& corner0, const Vector2& corner1,
                                             uint32_t width, uint32_t height,
                                             IPartialsMap::PositionInPixel positioning) {
  // The range map is made while the pointers still hold their objects; the call below then moves
  // them away.
  std::shared_ptr<const IRangeMap::Class> rangeMap = IRangeMap::New(boundary, content, path, matrix);
  return NewPartialsMap(std::move(boundary), std::move(content), std::move(path), matrix, std::move(rangeMap),
                        pixelsPerDegree, corner0, corner1, width, height, positioning);
}

std::shared_ptr<IPartialsMap> NewPartialsMap(FullProjectionPtr boundary, FullProjectionPtr content,
                                             std::shared_ptr<const UserPath> path, const GraphicsMatrix& matrix,
                                             IPartialsMap::PositionInPixel positioning) {
  double pixelsPerDegree = vrm::Nan;
  Vector2 corner0, corner1;
  unsigned width = 0, height = 0;
  MapDimensionsAndRangeMap(boundary, content, path, matrix.GetLinear(), &pixelsPerDegree, corner0,
                                              corner1, &width, &height, nullptr);
  // Sampling at corners takes one more column and row than there are pixels: a map of 300 by 200
  // pixels has 301 by 201 corners.
  if (positioning == IPartialsMap::PositionInPixel::Corner) ++width, ++height;
  return NewPartialsMap(std::move(boundary), std::move(content), std::move(path), matrix, pixelsPerDegree, corner0,
                        corner1, width, height, positioning);
}
