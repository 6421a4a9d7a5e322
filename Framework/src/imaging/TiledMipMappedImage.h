#pragma once
// Multi-resolution tiled images: level 0 is written by renderers, each further level
// halves both sizes and shows the state of the last MakeChangesVisible. Views take
// the tiles published since they last looked from the needs-painting sets.
#include <boost/dynamic_bitset.hpp>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "ITiledImage.h"
#include "ThreadStuff.h"
#include "TileBackingFile.h"

class PersistOStream;
class PersistIStream;

class ITiledMipMappedImage {
 public:
  typedef boost::dynamic_bitset<uint32_t> NeedsPaintingSet;
  typedef std::vector<std::shared_ptr<NeedsPaintingSet>> NeedsPaintingSets;
  struct NeedsPaintingRect {
    uint32_t x, y, width, height;
    bool operator==(const NeedsPaintingRect&) const = default;
  };

  virtual ~ITiledMipMappedImage() = default;
  // Rectangles in the image's own layout, into level 0.
  virtual void PutRect(unsigned x, unsigned y, unsigned width, unsigned height, void* data, int rowBytes) = 0;
  virtual unsigned GetSamplesPerPixel() const = 0;
  virtual unsigned GetBytesPerSample() const = 0;
  virtual unsigned GetBytesPerPixel() const = 0;
  virtual unsigned GetPixelsWidePerTile() const = 0;
  virtual unsigned GetPixelsHighPerTile() const = 0;
  virtual unsigned GetParts() const = 0;
  virtual std::shared_ptr<ITiledImage> GetMutablePart0() = 0;
  // Levels at or above GetParts throw std::out_of_range.
  virtual std::shared_ptr<const ITiledImage> GetPart(unsigned level) const = 0;
  virtual unsigned GetWidth(unsigned level) const = 0;
  virtual unsigned GetHeight(unsigned level) const = 0;
  virtual void GetRect(unsigned level, unsigned x, unsigned y, unsigned width, unsigned height, void* data,
                       int rowBytes) const = 0;
  virtual void GetRectBGRA8(unsigned level, unsigned x, unsigned y, unsigned width, unsigned height, void* data,
                            int rowBytes) const = 0;
  virtual void GetRectRGBA8(unsigned level, unsigned x, unsigned y, unsigned width, unsigned height, void* data,
                            int rowBytes) const = 0;
  virtual void GetRectRGBA16(unsigned level, unsigned x, unsigned y, unsigned width, unsigned height, void* data,
                             int rowBytes) const = 0;
  // Everything published since the last call, one set per level; the image's sets are cleared.
  virtual NeedsPaintingSets GetAndClearNeedsPaintingSet() = 0;
  // The set tiles of sets[level] that meet the rectangle, merged into horizontal runs.
  virtual std::shared_ptr<std::vector<NeedsPaintingRect>> GetNeedsPaintingRectsWithin(
      unsigned level, const NeedsPaintingSets& sets, unsigned x, unsigned y, unsigned width,
      unsigned height) const = 0;
  // Decimates the dirty tiles of each level into the next and records them as needing painting.
  virtual void MakeChangesVisible() = 0;
  // Moves a level 0 that is not a swapped image into swapped tiles.
  virtual void MakePart0Swapped() = 0;
};

template <class T, unsigned N>
class TiledMipMappedImage : public ITiledMipMappedImage {
 public:
  // The backing files of the image's own levels go through cache, or through the
  // process-wide cache when that is null.
  TiledMipMappedImage(std::shared_ptr<ITiledImage> level0, unsigned threshold, TileCache* cache = nullptr);
  TiledMipMappedImage(unsigned width, unsigned height, unsigned threshold, TileCache* cache = nullptr);
  TiledMipMappedImage(const TiledMipMappedImage&) = delete;
  TiledMipMappedImage& operator=(const TiledMipMappedImage&) = delete;

  void PutRect(unsigned x, unsigned y, unsigned width, unsigned height, void* data, int rowBytes) override;
  unsigned GetSamplesPerPixel() const override { return N; }
  unsigned GetBytesPerSample() const override { return sizeof(T); }
  unsigned GetBytesPerPixel() const override { return N * sizeof(T); }
  unsigned GetPixelsWidePerTile() const override;
  unsigned GetPixelsHighPerTile() const override;
  unsigned GetParts() const override;
  std::shared_ptr<ITiledImage> GetMutablePart0() override;
  std::shared_ptr<const ITiledImage> GetPart(unsigned level) const override;
  unsigned GetWidth(unsigned level) const override;
  unsigned GetHeight(unsigned level) const override;
  void GetRect(unsigned level, unsigned x, unsigned y, unsigned width, unsigned height, void* data,
               int rowBytes) const override;
  void GetRectBGRA8(unsigned level, unsigned x, unsigned y, unsigned width, unsigned height, void* data,
                    int rowBytes) const override;
  void GetRectRGBA8(unsigned level, unsigned x, unsigned y, unsigned width, unsigned height, void* data,
                    int rowBytes) const override;
  void GetRectRGBA16(unsigned level, unsigned x, unsigned y, unsigned width, unsigned height, void* data,
                     int rowBytes) const override;
  NeedsPaintingSets GetAndClearNeedsPaintingSet() override;
  std::shared_ptr<std::vector<NeedsPaintingRect>> GetNeedsPaintingRectsWithin(unsigned level,
                                                                              const NeedsPaintingSets& sets,
                                                                              unsigned x, unsigned y,
                                                                              unsigned width,
                                                                              unsigned height) const override;
  void MakeChangesVisible() override;
  void MakePart0Swapped() override;

 private:
  void Construct(unsigned threshold);
  const std::shared_ptr<TileBackingFile>& BackingFile();
  std::shared_ptr<ITiledImage> Level(unsigned level) const;
  void CreateEmptyNeedsPaintingSet(NeedsPaintingSets& sets) const;
  void DecimateDirtyTiles(ITiledImage& source, ITiledImage& destination, const ITiledImage::DirtySet& dirty);

  TileCache* fCache;
  std::shared_ptr<TileBackingFile> fBackingFile;
  std::vector<std::shared_ptr<ITiledImage>> fParts;
  NeedsPaintingSets fNeedsPainting;
  mutable mutex fNeedsPaintingLock;
  mutable mutex fPartsLock;
};

// The level-size threshold of both factories, in bytes.
constexpr unsigned kMipMapLevelThreshold = 65536;

// A mip-mapped image over level0 (1- or 2-byte samples, 2 or 4 a pixel); other sample
// counts report "Unsupported format" and give none, other sample sizes give none.
std::shared_ptr<ITiledMipMappedImage> TiledMipMappedImageFactory(const std::shared_ptr<ITiledImage>& level0,
                                                                 TileCache* cache = nullptr);
// The same with a new swapped level 0 of the given size.
std::shared_ptr<ITiledMipMappedImage> TiledMipMappedImageFactory(unsigned bytesPerSample, unsigned samplesPerPixel,
                                                                 unsigned width, unsigned height,
                                                                 TileCache* cache = nullptr);

// Whether rectangles (x, y, w, h) meet; touching edges and corners count.
bool RectsIntersect(uint32_t x1, uint32_t y1, uint32_t w1, uint32_t h1, uint32_t x2, uint32_t y2, uint32_t w2,
                    uint32_t h2);

namespace TiledMipMappedImageUtils {

// Two version words of 3.0.0.1, then level 0 as a tiled-image stream.
void PersistImageToStream(const std::shared_ptr<ITiledMipMappedImage>& image, PersistOStream& stream);
// Level 0 into swapped tiles, the further levels rebuilt from it.
std::shared_ptr<ITiledMipMappedImage> ReconstituteImageFromStream(PersistIStream& stream,
                                                                  TileCache* cache = nullptr);

// Publishes an image's changes once per view-update period until stopped.
class MakeChangesVisibleThread : public thread_base {
 public:
  explicit MakeChangesVisibleThread(std::shared_ptr<ITiledMipMappedImage> image) : fImage(std::move(image)) {}
  ~MakeChangesVisibleThread() override { wait_until_ended(); }
  void Stop() { fStop.store(true); }
  void DoTheWork();

 protected:
  // Never lets an error escape: cancellation ends it quietly, other errors are posted.
  void run() override;

 private:
  std::shared_ptr<ITiledMipMappedImage> fImage;
  std::atomic<bool> fStop{false};
};

class MakeChangesVisibleContextImpl;

// Held by a renderer while it draws into an image; copies share one publisher.
// Commit stops publishing and publishes the rest; the last copy destroyed without a
// Commit cancels the publisher without a last publication.
class MakeChangesVisibleContext {
 public:
  explicit MakeChangesVisibleContext(std::shared_ptr<ITiledMipMappedImage> image);
  void Commit();

 private:
  std::shared_ptr<MakeChangesVisibleContextImpl> fImpl;
};

}  // namespace TiledMipMappedImageUtils
