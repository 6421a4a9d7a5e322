/*
 * Computes a square preview of a map on a worker thread and lets the user choose a cropping
 * rectangle on it with the mouse. Update and SetZoomToCropRect cancel a running worker and start
 * another; the worker fills one code and one projected point per pixel. While fWorker is set those
 * results belong to the worker, so the readers first call Reap and then give up if it is still
 * set. fStateNumber goes up with changes of state and when a worker is joined, so a caller can
 * poll it to know when to redraw.
 */
#include "PostProjectionCroppingHelper.h"

#include <cmath>
#include <cstring>
#include <exception>

#include "IRangeMap.h"
#include "ThreadStuff.h"
#include "UserPathSpec.h"

namespace {

// Rectangles here run left, top, right, bottom with y growing upwards, hence the signs. Every
// finite point lies inside this one.
Rect2 NoCrop() { return Rect2(-vrm::Infinity, vrm::Infinity, vrm::Infinity, -vrm::Infinity); }

bool AnyInfinite(const Rect2& r) {
  return std::isinf(r.x0) || std::isinf(r.y0) || std::isinf(r.x1) || std::isinf(r.y1);
}

// Indexed by a pixel's code, plus 128 when its point lies inside the crop. Entries without a row
// stay opaque black.
struct PaletteTable {
  uint32_t entries[256];
  PaletteTable() {
    for (uint32_t& e : entries) e = 0xff000000u;
    const struct {
      unsigned index;
      uint32_t value;
    } rows[] = {{0, 0x00000000u},   {1, 0xff4c4c4cu},   {2, 0xff24371bu},   {3, 0xff24371bu},
                {5, 0xff44444au},   {6, 0xff1e311fu},   {7, 0xff1e311fu},   {128, 0x00000000u},
                {129, 0xffffffffu}, {130, 0xff79b95du}, {131, 0xff79b95du}, {133, 0xffe4e4f8u},
                {134, 0xff67a569u}, {135, 0xff67a569u}};
    for (const auto& r : rows) entries[r.index] = r.value;
  }
};

}  // namespace

uint32_t PostProjectionCroppingHelper::PaletteEntry(unsigned index) {
  static const PaletteTable table;
  return index < 256 ? table.entries[index] : 0xff000000u;
}

// Accepts corners in either order and counts the edges as inside. The NaN tests are needed because
// fmin and fmax ignore a NaN operand, which would otherwise shrink the rectangle to its other
// corner.
bool PostProjectionCroppingHelper::InsideRect(const Rect2& r, const Vector2& p) {
  return p.x >= std::fmin(r.x0, r.x1) && p.x <= std::fmax(r.x0, r.x1) && p.y >= std::fmin(r.y0, r.y1) &&
         p.y <= std::fmax(r.y0, r.y1) && !std::isnan(r.x0) && !std::isnan(r.x1) && !std::isnan(r.y0) &&
         !std::isnan(r.y1);
}

PostProjectionCroppingHelper::PostProjectionCroppingHelper() : fCrop(NoCrop()) {}

// The worker's function captures this, so it must be joined before the members go away.
PostProjectionCroppingHelper::~PostProjectionCroppingHelper() { CancelThreadIfRunning(); }

// The one place where a worker is given up and its results become readable. It is const because
// the polling getters reach it through Reap.
void PostProjectionCroppingHelper::JoinWorker() const {
  fWorker->acquire();
  ++fStateNumber;
  // A worker that did not finish may leave codes without their points, so nothing of it is kept.
  if (fWorker->get_state() != thread_base::kFinished) DropResults();
  fWorker = nullptr;
}

void PostProjectionCroppingHelper::CancelThreadIfRunning() {
  if (!fWorker) return;
  fWorker->cancel();
  JoinWorker();
}

// Never waits for a running worker: it joins only when the attempt to acquire succeeds at once.
void PostProjectionCroppingHelper::Reap() const {
  if (fWorker && fWorker->try_acquire()) JoinWorker();
}

// Starts no worker, as it sets fZoom directly; the preview comes with the next Update, which then
// zooms to this crop.
void PostProjectionCroppingHelper::SetInitialCropping(std::shared_ptr<const PostProjectionCropping> cropping) {
  if (!cropping) return;
  fCrop = cropping->crop;
  fZoom = true;
  if (cropping->constrained) {
    const double width = std::fabs(fCrop.x0 - fCrop.x1), height = std::fabs(fCrop.y0 - fCrop.y1);
    fMode = kConstrained;
    // The scale turns projected lengths into the constrained size: a crop 4 wide and 2 high at
    // scale 50 gives 200 by 100. GetCropping goes back the same way, 200 / 4 = 50.
    fConstrainedWidth = cropping->constrainedScale * width;
    fConstrainedHeight = cropping->constrainedScale * width * height / width;
  } else {
    fMode = kArbitrary;
  }
}

void PostProjectionCroppingHelper::Update(std::shared_ptr<IRangeStateFactory> factory, unsigned pixels,
                                          std::shared_ptr<const UserPathSpec> spec, BoundaryPolicy policy) {
  CancelThreadIfRunning();
  ++fStateNumber;
  fFactory = std::move(factory);
  fPixels = pixels;
  fSpec = spec ? spec->Clone() : nullptr;
  fPolicy = policy;
  StartThreadIfValidState();
}

void PostProjectionCroppingHelper::SetZoomToCropRect(bool zoom) {
  if (zoom == fZoom) return;
  CancelThreadIfRunning();
  ++fStateNumber;
  fZoom = zoom;
  StartThreadIfValidState();
}

void PostProjectionCroppingHelper::StartThreadIfValidState() {
  CancelThreadIfRunning();
  if (!fSpec || !fFactory) {
    ClearResults();
    return;
  }
  // The worker gets its own copy of the inputs and so never reads the fields the main thread may
  // change.
  Inputs in{fFactory, fPixels, fSpec, fPolicy, Rect2()};
  Rect2 zoomed;
  // Without a finite crop, or with zoom off, the default rectangle is passed on.
  if (fZoom && GetZoomInRect(zoomed)) in.rect = zoomed;
  auto worker = thread_from_function([this, in] { BackgroundFunction(in); });
  worker->release();
  fWorker = std::move(worker);
}

void PostProjectionCroppingHelper::DropResults() const {
  fRangeState = nullptr;
  fCodes.clear();
  fPoints.clear();
}

void PostProjectionCroppingHelper::ClearResults() {
  CancelThreadIfRunning();
  DropResults();
}

// Runs on the worker and writes the result fields without a lock; that works only because the main
// thread leaves them alone until the join.
void PostProjectionCroppingHelper::BackgroundFunction(const Inputs& in) {
  try {
    fRangeState = in.factory->NewRangeState(in.pixels, in.spec, in.policy, in.rect);
    fRangeState->GetPixels(fCodes);
    const unsigned n = in.pixels;
    fPoints.clear();
    fPoints.reserve(std::size_t(n) * n);
    for (unsigned y = 0; y < n; ++y) {
      // Cancellation is checked once a row, which bounds how long CancelThreadIfRunning waits in
      // this loop.
      check_current_thread_cancel_flag();
      for (unsigned x = 0; x < n; ++x) fPoints.push_back(fRangeState->PtoW(x, y));
    }
  } catch (const IRangeMap::Error& e) {
    DropResults();
    // This error ends the worker normally with empty results, so HasPixels is false; other errors
    // go on to the thread.
    if (e.Code() != IRangeMap::Error::CantFindInterior) throw;
  } catch (...) {
    DropResults();
    throw;
  }
}

uint64_t PostProjectionCroppingHelper::GetStateNumber() const {
  Reap();
  return fStateNumber;
}

bool PostProjectionCroppingHelper::Busy() const {
  Reap();
  return fWorker != nullptr;
}

bool PostProjectionCroppingHelper::HasPixels() const {
  Reap();
  return !fWorker && !fCodes.empty();
}

// Does not call Reap itself: callers must have done so and seen no worker. The zero test keeps an
// empty preview from counting as full.
bool PostProjectionCroppingHelper::FullPreview() const {
  const std::size_t count = std::size_t(fPixels) * fPixels;
  return count != 0 && fCodes.size() == count && fPoints.size() == count;
}

void PostProjectionCroppingHelper::GetPlatformPixels(void* base, long rowStride) const {
  Reap();
  // The caller's buffer is left untouched when there is nothing complete to show.
  if (fWorker || fCodes.empty() || fCodes.size() != std::size_t(fPixels) * fPixels) return;
  const unsigned n = fPixels;
  const bool havePoints = fPoints.size() == fCodes.size();
  for (unsigned i = 0; i < n; ++i) {
    unsigned char* row = static_cast<unsigned char*>(base) + long(i) * rowStride;
    for (unsigned j = 0; j < n; ++j) {
      const std::size_t k = std::size_t(i) * n + j;
      // The bit 128 selects the palette half for points inside the crop: code 3 becomes index 131
      // inside and stays 3 outside. Without points, all pixels count as outside.
      const unsigned inside = havePoints && InsideRect(fCrop, fPoints[k]) ? 128 : 0;
      const uint32_t pixel = PaletteEntry(inside | fCodes[k]);
      std::memcpy(row + 4 * std::size_t(j), &pixel, 4);
    }
  }
}

// Tests by sampling: a crop is valid once one sampled point lies both in it and inside the map.
bool PostProjectionCroppingHelper::IsCroppingValid() const {
  Reap();
  if (fWorker || fCodes.empty()) return false;
  if (fMode == kNone) return true;
  if (!FullPreview()) return false;
  unsigned outside = 0;
  for (std::size_t k = 0; k < fCodes.size(); ++k) {
    if (!InsideRect(fCrop, fPoints[k])) continue;
    if (CodeInsideMap(fCodes[k])) return true;
    ++outside;
  }
  // With more than 16 samples in the crop and none on the map, the answer is final. With fewer,
  // say 9, the grid may be too coarse, so a state zoomed to the crop is sampled, on the calling
  // thread.
  if (outside > 16) return false;
  Rect2 zoomed;
  if (!fZoom && GetZoomInRect(zoomed)) {
    try {
      const auto state = fFactory->NewRangeState(fPixels, fSpec, fPolicy, zoomed);
      std::vector<unsigned char> codes;
      state->GetPixels(codes);
      const unsigned n = fPixels;
      if (codes.size() != std::size_t(n) * n) return false;
      for (unsigned y = 0; y < n; ++y)
        for (unsigned x = 0; x < n; ++x)
          if (CodeInsideMap(codes[std::size_t(y) * n + x]) && InsideRect(fCrop, state->PtoW(x, y))) return true;
    } catch (...) {
      return false;
    }
  }
  return false;
}

std::shared_ptr<PostProjectionCropping> PostProjectionCroppingHelper::GetCropping() const {
  if (fMode == kNone) return nullptr;
  auto cropping = std::make_shared<PostProjectionCropping>();
  cropping->crop = fCrop;
  cropping->constrained = fMode == kConstrained;
  cropping->constrainedScale = fConstrainedWidth / std::fabs(fCrop.x0 - fCrop.x1);
  return cropping;
}

bool PostProjectionCroppingHelper::GetZoomInRect(Rect2& r) const {
  if (AnyInfinite(fCrop)) return false;
  // The result is a square around the crop's centre with a side 1.2 times the crop's longer one: a
  // crop of 10 by 4 gives half = 6 and a square of 12 by 12.
  const double half = 0.6 * std::fmax(std::fabs(fCrop.x0 - fCrop.x1), std::fabs(fCrop.y0 - fCrop.y1));
  const double cx = (fCrop.x0 + fCrop.x1) / 2, cy = (fCrop.y0 + fCrop.y1) / 2;
  r = Rect2(cx - half, cy + half, cx + half, cy - half);
  return true;
}

void PostProjectionCroppingHelper::SetCroppingMode(CroppingMode m) {
  if (m == fMode) return;
  ++fStateNumber;
  const CroppingMode from = fMode;
  fMode = m;
  if (m == kNone) {
    fCrop = NoCrop();
  } else if (m == kArbitrary) {
    // A constrained crop is also a good arbitrary one and is kept.
    if (from != kConstrained) fCrop = Rect2();
  } else {
    bool keep = false;
    if (from == kArbitrary) {
      // An arbitrary crop survives the switch only if its proportions already match: 4 by 2 fits
      // 200 by 100, as both ratios are 2. The tolerance is relative above 1, and a NaN ratio fails
      // the comparison, so the crop is dropped.
      const double r1 = std::fabs(fCrop.x0 - fCrop.x1) / std::fabs(fCrop.y0 - fCrop.y1);
      const double r2 = fConstrainedWidth / fConstrainedHeight;
      const double larger = std::fmax(std::fabs(r1), std::fabs(r2));
      const double tolerance = larger < 1 || std::isnan(larger) ? 1e-7 : larger * 1e-7;
      keep = std::fabs(r1 - r2) < tolerance;
    }
    if (!keep) fCrop = Rect2();
  }
}

// The size is a reference to the width or height field. A change voids the crop only in
// constrained mode, where its proportions no longer fit; in other modes the number just waits for
// later use.
void PostProjectionCroppingHelper::SetConstrainedSize(double& size, double value) {
  if (value == size) return;
  size = value;
  if (fMode == kConstrained) {
    fCrop = Rect2();
    ++fStateNumber;
  }
}

void PostProjectionCroppingHelper::SetConstrainedWidth(double w) { SetConstrainedSize(fConstrainedWidth, w); }

void PostProjectionCroppingHelper::SetConstrainedHeight(double h) { SetConstrainedSize(fConstrainedHeight, h); }

void PostProjectionCroppingHelper::MouseDown(unsigned column, unsigned row) {
  const unsigned n = fPixels;
  if (column >= n || row >= n) return;
  fAnchorColumn = column;
  fAnchorRow = row;
  Reap();
  if (fWorker) return;
  // A drag cannot start on a pixel with code 0, and MouseMove ignores such pixels too.
  if (fCodes.size() != std::size_t(n) * n || fCodes[std::size_t(row) * n + column] == 0) return;
  if (fMode == kNone) fMode = kArbitrary;
  if (fMode == kConstrained && !(fConstrainedWidth > 0 && fConstrainedHeight > 0)) return;
  fTracking = true;
  fCrop = Rect2();
  ++fStateNumber;
}

void PostProjectionCroppingHelper::MouseMove(unsigned column, unsigned row) {
  const unsigned n = fPixels;
  if (column >= n || row >= n || !fTracking) return;
  Reap();
  if (fWorker) return;
  if (fMode == kNone || !FullPreview() || fCodes[std::size_t(row) * n + column] == 0) return;
  if (fMode == kConstrained && !(fConstrainedWidth > 0 && fConstrainedHeight > 0)) return;
  ++fStateNumber;
  const Vector2 a = fPoints[std::size_t(fAnchorRow) * n + fAnchorColumn];
  Vector2 p = fPoints[std::size_t(row) * n + column];
  // A drag without width or height encloses nothing; leaving here also keeps dy from being zero in
  // the division below.
  if (a.x == p.x || a.y == p.y) {
    fCrop = Rect2();
    return;
  }
  if (fMode == kConstrained) {
    // One side is lengthened to reach the ratio, so the crop still covers the drag. For 200 by
    // 100, a drag of 6 by 2 is too flat and becomes 6 by 3, while 2 by 2 becomes 4 by 2. The
    // copysign keeps the direction of the drag.
    const double dx = p.x - a.x, dy = p.y - a.y;
    const double w = fConstrainedWidth, h = fConstrainedHeight;
    if (std::fabs(dx / dy) > w / h)
      p.y = a.y + std::copysign(std::fabs(h * dx / w), dy);
    else
      p.x = a.x + std::copysign(std::fabs(w * dy / h), dx);
  }
  fCrop = Rect2(std::fmin(p.x, a.x), std::fmax(p.y, a.y), std::fmax(p.x, a.x), std::fmin(p.y, a.y));
}
