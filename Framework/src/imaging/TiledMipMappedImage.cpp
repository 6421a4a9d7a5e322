#include "TiledMipMappedImage.h"

#include <cstring>
#include <stdexcept>

#include "ErrorMessages.h"
#include "PersistIOStream.h"
#include "Preferences.h"
#include "SwappedTiledImage.h"
#include "TileDecimation.h"
#include "TiledImageUtils.h"
#include "VrmAssert.h"

namespace {
constexpr uint32_t kMipMapStreamVersion = 0x03000001;
constexpr unsigned kPublishingSliceMs = 100;
}  // namespace

template <class T, unsigned N>
TiledMipMappedImage<T, N>::TiledMipMappedImage(std::shared_ptr<ITiledImage> level0, unsigned threshold,
                                               TileCache* cache)
    : fCache(cache) {
  fParts.push_back(std::move(level0));
  Construct(threshold);
}

template <class T, unsigned N>
TiledMipMappedImage<T, N>::TiledMipMappedImage(unsigned width, unsigned height, unsigned threshold,
                                               TileCache* cache)
    : fCache(cache) {
  fParts.push_back(SwappedTiledImageFactory(BackingFile(), sizeof(T), N, width, height));
  Construct(threshold);
}

template <class T, unsigned N>
void TiledMipMappedImage<T, N>::Construct(unsigned threshold) {
  uint64_t w = fParts[0]->GetPixelsWide(), h = fParts[0]->GetPixelsHigh();
  for (;;) {
    const ITiledImage& last = *fParts.back();
    if (last.GetTilesWide() < 2 || last.GetTilesHigh() < 2) break;
    w /= 2;
    h /= 2;
    if (w * h * GetBytesPerPixel() < threshold) break;
    fParts.push_back(SwappedTiledImageFactory(BackingFile(), sizeof(T), N, unsigned(w), unsigned(h)));
  }
  CreateEmptyNeedsPaintingSet(fNeedsPainting);
}

template <class T, unsigned N>
const std::shared_ptr<TileBackingFile>& TiledMipMappedImage<T, N>::BackingFile() {
  if (!fBackingFile) fBackingFile = std::make_shared<TileBackingFile>(0, fCache);
  return fBackingFile;
}

template <class T, unsigned N>
std::shared_ptr<ITiledImage> TiledMipMappedImage<T, N>::Level(unsigned level) const {
  mutex::scoped_lock lock(fPartsLock);
  if (level >= fParts.size()) throw std::out_of_range("TiledMipMappedImage: no such level");
  return fParts[level];
}

template <class T, unsigned N>
void TiledMipMappedImage<T, N>::PutRect(unsigned x, unsigned y, unsigned width, unsigned height, void* data,
                                        int rowBytes) {
  TiledImageUtils::PutRect(Level(0), x, y, width, height, data, rowBytes);
}

template <class T, unsigned N>
unsigned TiledMipMappedImage<T, N>::GetPixelsWidePerTile() const {
  return SwappedTiledImage<T, N>::kTileWidth;
}

template <class T, unsigned N>
unsigned TiledMipMappedImage<T, N>::GetPixelsHighPerTile() const {
  return SwappedTiledImage<T, N>::kTileHeight;
}

template <class T, unsigned N>
unsigned TiledMipMappedImage<T, N>::GetParts() const {
  mutex::scoped_lock lock(fPartsLock);
  return unsigned(fParts.size());
}

template <class T, unsigned N>
std::shared_ptr<ITiledImage> TiledMipMappedImage<T, N>::GetMutablePart0() {
  return Level(0);
}

template <class T, unsigned N>
std::shared_ptr<const ITiledImage> TiledMipMappedImage<T, N>::GetPart(unsigned level) const {
  return Level(level);
}

template <class T, unsigned N>
unsigned TiledMipMappedImage<T, N>::GetWidth(unsigned level) const {
  return Level(level)->GetPixelsWideImpl();
}

template <class T, unsigned N>
unsigned TiledMipMappedImage<T, N>::GetHeight(unsigned level) const {
  return Level(level)->GetPixelsHighImpl();
}

template <class T, unsigned N>
void TiledMipMappedImage<T, N>::GetRect(unsigned level, unsigned x, unsigned y, unsigned width, unsigned height,
                                        void* data, int rowBytes) const {
  TiledImageUtils::GetRect(GetPart(level), x, y, width, height, data, rowBytes);
}

template <class T, unsigned N>
void TiledMipMappedImage<T, N>::GetRectBGRA8(unsigned level, unsigned x, unsigned y, unsigned width,
                                             unsigned height, void* data, int rowBytes) const {
  TiledImageUtils::GetRectBGRA8(GetPart(level), x, y, width, height, data, rowBytes);
}

template <class T, unsigned N>
void TiledMipMappedImage<T, N>::GetRectRGBA8(unsigned level, unsigned x, unsigned y, unsigned width,
                                             unsigned height, void* data, int rowBytes) const {
  TiledImageUtils::GetRectRGBA8(GetPart(level), x, y, width, height, data, rowBytes);
}

template <class T, unsigned N>
void TiledMipMappedImage<T, N>::GetRectRGBA16(unsigned level, unsigned x, unsigned y, unsigned width,
                                              unsigned height, void* data, int rowBytes) const {
  TiledImageUtils::GetRectRGBA16(GetPart(level), x, y, width, height, data, rowBytes);
}

template <class T, unsigned N>
void TiledMipMappedImage<T, N>::CreateEmptyNeedsPaintingSet(NeedsPaintingSets& sets) const {
  sets.clear();
  const unsigned parts = GetParts();
  for (unsigned i = 0; i < parts; ++i) {
    const auto level = GetPart(i);
    sets.push_back(
        std::make_shared<NeedsPaintingSet>(std::size_t(level->GetTilesWide()) * level->GetTilesHigh()));
  }
}

template <class T, unsigned N>
ITiledMipMappedImage::NeedsPaintingSets TiledMipMappedImage<T, N>::GetAndClearNeedsPaintingSet() {
  NeedsPaintingSets sets;
  CreateEmptyNeedsPaintingSet(sets);
  mutex::scoped_lock lock(fNeedsPaintingLock);
  for (std::size_t i = 0; i < sets.size() && i < fNeedsPainting.size(); ++i) sets[i]->swap(*fNeedsPainting[i]);
  return sets;
}

bool RectsIntersect(uint32_t x1, uint32_t y1, uint32_t w1, uint32_t h1, uint32_t x2, uint32_t y2, uint32_t w2,
                    uint32_t h2) {
  struct Interval {
    uint32_t lo, hi;
    Interval(uint32_t start, uint32_t size) {
      const uint32_t end = start + size;
      lo = end < start ? end : start;
      hi = end < start ? start : end;
    }
    bool Holds(uint32_t v) const { return lo <= v && v <= hi; }
    bool Meets(const Interval& o) const { return Holds(o.lo) || Holds(o.hi) || o.Holds(lo) || o.Holds(hi); }
  };
  return Interval(x1, w1).Meets(Interval(x2, w2)) && Interval(y1, h1).Meets(Interval(y2, h2));
}

template <class T, unsigned N>
std::shared_ptr<std::vector<ITiledMipMappedImage::NeedsPaintingRect>>
TiledMipMappedImage<T, N>::GetNeedsPaintingRectsWithin(unsigned level, const NeedsPaintingSets& sets, unsigned x,
                                                       unsigned y, unsigned width, unsigned height) const {
  const auto part = GetPart(level);
  const unsigned tw = part->GetTilePixelWidth(), th = part->GetTilePixelHeight(), tilesWide = part->GetTilesWide();
  auto rects = std::make_shared<std::vector<NeedsPaintingRect>>();
  if (level >= sets.size() || !sets[level] || tilesWide == 0) return rects;
  const NeedsPaintingSet& set = *sets[level];
  for (auto t = set.find_first(); t != NeedsPaintingSet::npos; t = set.find_next(t)) {
    const uint32_t x0 = uint32_t(t % tilesWide) * tw, y0 = uint32_t(t / tilesWide) * th;
    if (!RectsIntersect(x, y, width, height, x0, y0, tw, th)) continue;
    if (!rects->empty() && rects->back().y == y0 && rects->back().x + rects->back().width == x0)
      rects->back().width += tw;
    else
      rects->push_back(NeedsPaintingRect{x0, y0, tw, th});
  }
  return rects;
}

template <class T, unsigned N>
void TiledMipMappedImage<T, N>::DecimateDirtyTiles(ITiledImage& source, ITiledImage& destination,
                                                   const ITiledImage::DirtySet& dirty) {
  const unsigned tilesWide = source.GetTilesWide(), tw = source.GetTilePixelWidth(),
                 bits = source.GetBitsPerPixel(), th = source.GetTilePixelHeight();
  const unsigned destTilesWide = destination.GetTilesWide(), destTilesHigh = destination.GetTilesHigh();
  const unsigned rowBytes = tw * bits / 8, halfRow = tw * bits / 16, halfTile = th * rowBytes / 2;
  check_current_thread_cancel_flag();
  if (tilesWide == 0) return;
  TiledImageUtils::TileReference sourceTile, destTile;
  for (auto t = dirty.find_first(); t != ITiledImage::DirtySet::npos; t = dirty.find_next(t)) {
    check_current_thread_cancel_flag();
    const unsigned row = unsigned(t / tilesWide), column = unsigned(t % tilesWide);
    if (column / 2 >= destTilesWide || row / 2 >= destTilesHigh) continue;
    sourceTile.Lock(&source, unsigned(t));
    const unsigned u = (row / 2) * destTilesWide + column / 2;
    destTile.Lock(&destination, u);
    const unsigned offset = (column % 2 ? halfRow : 0) + (row % 2 ? halfTile : 0);
    TileDecimation::DecimateSSE2<T, N>(destTile.Pixels() + offset, rowBytes, sourceTile.Pixels(), rowBytes,
                                       rowBytes, th);
    destination.DirtyTile(u);
    destTile.Unlock();
    sourceTile.Unlock();
  }
}

template <class T, unsigned N>
void TiledMipMappedImage<T, N>::MakeChangesVisible() {
  const unsigned n = GetParts();
  check_current_thread_cancel_flag();
  for (unsigned i = 0; i < n; ++i) {
    check_current_thread_cancel_flag();
    const std::shared_ptr<ITiledImage> level = Level(i);
    const std::shared_ptr<ITiledImage::DirtySet> dirty = level->GetAndClearDirtyStateImpl();
    {
      mutex::scoped_lock lock(fNeedsPaintingLock);
      NeedsPaintingSet& set = *fNeedsPainting[i];
      if (set.size() == dirty->size()) set |= *dirty;
    }
    if (i + 1 < n && dirty->any()) DecimateDirtyTiles(*level, *Level(i + 1), *dirty);
  }
}

template <class T, unsigned N>
void TiledMipMappedImage<T, N>::MakePart0Swapped() {
  const std::shared_ptr<ITiledImage> old = GetMutablePart0();
  if (dynamic_cast<SwappedTiledImage<T, N>*>(old.get())) return;
  const std::shared_ptr<ITiledImage> swapped =
      SwappedTiledImageFactory(BackingFile(), sizeof(T), N, old->GetPixelsWide(), old->GetPixelsHigh());
  check_current_thread_cancel_flag();
  const unsigned count = old->GetTilesWide() * old->GetTilesHigh();
  volatile float* progress = get_current_thread_phase_progress_address();
  TiledImageUtils::TileReference from, to;
  for (unsigned i = 0; i < count; ++i) {
    check_current_thread_cancel_flag();
    if (progress) store_phase_progress(progress, float(i) / float(count));
    from.Lock(old.get(), i);
    to.Lock(swapped.get(), i);
    swapped->DirtyTile(i);
    std::memcpy(to.Pixels(), from.Pixels(), TileCache::kTileSize);
    to.Unlock();
    from.Unlock();
  }
  mutex::scoped_lock lock(fPartsLock);
  fParts[0] = swapped;
}

template class TiledMipMappedImage<unsigned char, 2>;
template class TiledMipMappedImage<unsigned char, 4>;
template class TiledMipMappedImage<unsigned short, 2>;
template class TiledMipMappedImage<unsigned short, 4>;

namespace {

template <class T>
std::shared_ptr<ITiledMipMappedImage> MakeOfSamples(unsigned samplesPerPixel,
                                                    const std::shared_ptr<ITiledImage>& level0, unsigned width,
                                                    unsigned height, TileCache* cache) {
  switch (samplesPerPixel) {
    case 2:
      return level0 ? std::make_shared<TiledMipMappedImage<T, 2>>(level0, kMipMapLevelThreshold, cache)
                    : std::make_shared<TiledMipMappedImage<T, 2>>(width, height, kMipMapLevelThreshold, cache);
    case 4:
      return level0 ? std::make_shared<TiledMipMappedImage<T, 4>>(level0, kMipMapLevelThreshold, cache)
                    : std::make_shared<TiledMipMappedImage<T, 4>>(width, height, kMipMapLevelThreshold, cache);
    default:
      ASSERTION_FAILED(VrmSourcePath(__FILE__), __LINE__, "Unsupported format");
      return nullptr;
  }
}

std::shared_ptr<ITiledMipMappedImage> Make(unsigned bytesPerSample, unsigned samplesPerPixel,
                                           const std::shared_ptr<ITiledImage>& level0, unsigned width,
                                           unsigned height, TileCache* cache) {
  switch (bytesPerSample) {
    case 1:
      return MakeOfSamples<unsigned char>(samplesPerPixel, level0, width, height, cache);
    case 2:
      return MakeOfSamples<unsigned short>(samplesPerPixel, level0, width, height, cache);
    default:
      return nullptr;
  }
}

}  // namespace

std::shared_ptr<ITiledMipMappedImage> TiledMipMappedImageFactory(const std::shared_ptr<ITiledImage>& level0,
                                                                 TileCache* cache) {
  if (!level0) return nullptr;
  return Make(level0->GetBitsPerSample() / 8, level0->GetSamplesPerPixel(), level0, 0, 0, cache);
}

std::shared_ptr<ITiledMipMappedImage> TiledMipMappedImageFactory(unsigned bytesPerSample, unsigned samplesPerPixel,
                                                                 unsigned width, unsigned height,
                                                                 TileCache* cache) {
  return Make(bytesPerSample, samplesPerPixel, nullptr, width, height, cache);
}

namespace TiledMipMappedImageUtils {

void PersistImageToStream(const std::shared_ptr<ITiledMipMappedImage>& image, PersistOStream& stream) {
  stream << PersistObjectVersion(kMipMapStreamVersion);
  TiledImageUtils::PersistImageToStream(image->GetPart(0), stream);
}

std::shared_ptr<ITiledMipMappedImage> ReconstituteImageFromStream(PersistIStream& stream, TileCache* cache) {
  PersistObjectVersion version;
  stream >> version;
  if (version != PersistObjectVersion(kMipMapStreamVersion)) version.ThrowUnexpected();
  const auto file = std::make_shared<TileBackingFile>(0, cache);
  const std::shared_ptr<ITiledImage> level0 =
      TiledImageUtils::ReconstituteImageFromStream(FactoryForSwappedTiledImageInBackingFile(file), stream);
  const auto image = TiledMipMappedImageFactory(level0, cache);
  if (!image) throw std::runtime_error("TiledMipMappedImage: unsupported level 0");
  image->MakeChangesVisible();
  return image;
}

void MakeChangesVisibleThread::DoTheWork() {
  check_current_thread_cancel_flag();
  if (fStop.load()) return;
  for (;;) {
    fImage->MakeChangesVisible();
    unsigned period = unsigned(VrmPrefs::RenderUpdatePeriod() * 1000);
    while (!fStop.load() && period > kPublishingSliceMs) {
      check_current_thread_cancel_flag();
      sleep_milliseconds(kPublishingSliceMs);
      period -= kPublishingSliceMs;
    }
    check_current_thread_cancel_flag();
    sleep_milliseconds(period);
    if (fStop.load()) return;
  }
}

void MakeChangesVisibleThread::run() {
  try {
    DoTheWork();
  } catch (const cancel_exception&) {
  } catch (const std::exception& e) {
    ErrorMessages::Pending::PostException(e);
  } catch (...) {
    ErrorMessages::Pending::PostUnknownException();
  }
}

class MakeChangesVisibleContextImpl {
 public:
  explicit MakeChangesVisibleContextImpl(std::shared_ptr<ITiledMipMappedImage> image)
      : fImage(std::move(image)), fThread(fImage) {
    fThread.release();
  }
  ~MakeChangesVisibleContextImpl() {
    if (!fCommitted) {
      fThread.cancel();
      fThread.acquire();
    }
  }
  MakeChangesVisibleContextImpl(const MakeChangesVisibleContextImpl&) = delete;
  MakeChangesVisibleContextImpl& operator=(const MakeChangesVisibleContextImpl&) = delete;

  void Commit() {
    if (fCommitted) return;
    fCommitted = true;
    fThread.Stop();
    fThread.acquire();
    fImage->MakeChangesVisible();
  }

 private:
  bool fCommitted = false;
  std::shared_ptr<ITiledMipMappedImage> fImage;
  MakeChangesVisibleThread fThread;
};

MakeChangesVisibleContext::MakeChangesVisibleContext(std::shared_ptr<ITiledMipMappedImage> image)
    : fImpl(std::make_shared<MakeChangesVisibleContextImpl>(std::move(image))) {}

void MakeChangesVisibleContext::Commit() { fImpl->Commit(); }

}  // namespace TiledMipMappedImageUtils
