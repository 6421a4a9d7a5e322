/*
 * Moves rectangles of pixels between tiled images and plain buffers, and builds the image stream,
 * the pixel archive transfers and the benchmarks on top of that. A call such as GetRect picks a
 * row converter by the image's sample size and sample count. TransferRect then checks the
 * rectangle, and TransferBands walks it one row of tiles at a time, locking a group of tiles,
 * converting row by row and releasing the group. The stream and archive functions loop over blocks
 * or tiles and pass each through the same rectangle calls, so they buffer one block at a time
 * rather than the whole image. A transfer that throws midway leaves the pixels it has already
 * written in the image.
 */
#include "TiledImageUtils.h"

#include <sys/time.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Formatting.h"
#include "PersistIOStream.h"
#include "PixelArchive.h"
#include "Progress.h"
#include "SwappedTiledImage.h"
#include "TestStuff.h"
#include "ThreadStuff.h"
#include "VrmAssert.h"

namespace TiledImageUtils {

using namespace PixelFormatTransform;

// Gives up any tile held before taking the new one. fImage is set only after LockTile has
// returned, so if locking throws the reference is empty and a later Unlock does nothing.
void TileReference::Lock(ITiledImage* image, unsigned index) {
  Unlock();
  fPixels = image->LockTile(index);
  fImage = image;
  fIndex = index;
}

// A non-null fImage is what says that a tile is held. Clearing it makes a second call do nothing,
// and so a tile is not unlocked twice.
void TileReference::Unlock() {
  if (fImage) fImage->UnlockTile(fPixels);
  fImage = nullptr;
  fPixels = nullptr;
}

namespace {

// At most this many tiles of one band are locked at a time, so that wide images
// do not pin more than a small cache holds.
constexpr unsigned kMaxLockedTiles = 256;

// Written at the head of each stream and demanded by ReconstituteImageFromStream, so writer and
// reader must change together.
constexpr uint32_t kImageStreamVersion = 0x03000001;
// The side of the blocks the writer cuts. It goes into the header as an unsigned short, so it must
// stay below 65536. The reader takes the block size from the stream, not from here, so another
// value would not stop it reading older streams.
constexpr unsigned kStreamBlockSize = 64;
// The largest block buffer a stream may ask for.
constexpr uint64_t kMaxBlockBytes = uint64_t(320) << 20;

// Shared by the stream writer, the stream reader and the archive writer, which throw it for
// formats or sizes they refuse.
const char* const kAttributesNotSupported = "The image's attributes are not supported";

// The caller passes its own __LINE__, so the report points at the check that failed and not at
// this helper.
void ReportUnsupportedFormat(int line) { ASSERTION_FAILED(VrmSourcePath(__FILE__), line, "Unsupported format"); }

}  // namespace

namespace {

// The bands of a checked, non-empty rectangle, each run handed to the converter.
template <class Convert>
void TransferBands(ITiledImage* image, unsigned x, unsigned y, unsigned width, unsigned height, void* buffer,
                   int32_t rowBytes, unsigned bytesPerPixel, Convert converter, bool intoImage, unsigned tileWidth,
                   unsigned tileHeight) {
  // The far edges are kept in 64 bits, because x + width may come to exactly 2^32 or just below
  // it, where 32-bit steps past the edge would wrap to zero.
  const uint64_t right = uint64_t(x) + width, bottom = uint64_t(y) + height;
  // A rowBytes of 0 means packed rows of width pixels. The stride is signed: with a negative
  // rowBytes the buffer pointer names the first row and later rows lie at lower addresses.
  const std::ptrdiff_t stride = rowBytes != 0 ? rowBytes : std::ptrdiff_t(width) * bytesPerPixel;
  // Tile memory is measured in the image's own pixel size and the outside buffer in bytesPerPixel.
  // The two differ when a converter changes the format, for example 8 bytes in a 16-bit RGBA image
  // against 4 in a BGRA8 buffer.
  const std::size_t tileRowBytes = std::size_t(tileWidth) * (image->GetBitsPerPixel() / 8);
  const unsigned imageBytesPerPixel = image->GetBitsPerPixel() / 8;
  const unsigned tilesWide = image->GetTilesWide();
  // The last column comes from the last pixel inside, right - 1. With tiles 32 wide, x = 40 and
  // width = 100, right is 140, so the columns run from 40 / 32 = 1 to 139 / 32 = 4.
  const unsigned firstColumn = x / tileWidth, lastColumn = unsigned((right - 1) / tileWidth);
  // The group and segment vectors are sized once for the largest group and reused for every band.
  const std::size_t groupSize = std::min(kMaxLockedTiles, lastColumn - firstColumn + 1);
  // A group of tiles of one band, locked together; tiles[k] is column first + k. What
  // leaves early marks the tiles it may have written dirty and unlocks the group.
  struct Group {
    ITiledImage* image;
    bool intoImage;
    std::vector<void*> tiles;
    // The field first is a tile index within the whole image, row times tilesWide plus column. The
    // field count is the number of tiles now locked, 0 when there is nothing to release, and
    // written is how many of them must be marked dirty.
    unsigned first = 0, count = 0, written = 0;
    void Release() {
      const unsigned n = count;
      // Cleared before the image is called, so that if a call below throws, the destructor does
      // not try to release the same tiles again.
      count = 0;
      if (intoImage && written == n) return image->DirtyAndUnlockTiles(first, n, tiles.data());
      if (intoImage && written > 0) image->DirtyTiles(first, written, tiles.data());
      image->UnlockTiles(tiles.data(), n);
    }
    // Runs with tiles still held only when an exception is on its way out. An error from Release
    // is swallowed, since a second exception thrown during unwinding would end the program.
    ~Group() {
      if (count > 0) {
        try {
          Release();
        } catch (...) {
        }
      }
    }
  } group{image, intoImage, std::vector<void*>(groupSize)};
  struct Segment {
    unsigned char* pixels;
    uint32_t count;
    std::ptrdiff_t bufferBytes;
  };
  std::vector<Segment> segments(groupSize);
  unsigned char* const base = static_cast<unsigned char*>(buffer);

  check_current_thread_cancel_flag();
  // One pass for each row of tiles touched. With tiles 32 high, y = 20 and height = 30, the bands
  // are rows 20 to 31 of the image, starting at row 20 of tile row 0, and rows 32 to 49, starting
  // at row 0 of tile row 1.
  for (uint64_t bandTop = y; bandTop < bottom;) {
    const unsigned tileRow = unsigned(bandTop / tileHeight);
    const uint64_t bandEnd = std::min(uint64_t(tileRow + 1) * tileHeight, bottom);
    const unsigned rows = unsigned(bandEnd - bandTop);
    const std::size_t firstOffset = std::size_t(bandTop - uint64_t(tileRow) * tileHeight) * tileRowBytes;
    // Wide bands are split so that no more than kMaxLockedTiles are held: 600 columns are handled
    // as groups of 256, 256 and 88.
    for (unsigned groupFirst = firstColumn; groupFirst <= lastColumn; groupFirst += kMaxLockedTiles) {
      const unsigned groupCount = std::min(lastColumn - groupFirst + 1, kMaxLockedTiles);
      // Cancellation is looked for between groups, when no tile is locked. Groups already finished
      // stay written.
      check_current_thread_cancel_flag();
      image->LockTiles(tileRow * tilesWide + groupFirst, groupCount, group.tiles.data());
      group.first = tileRow * tilesWide + groupFirst;
      // Set only after LockTiles has returned. If it were set earlier and locking threw, the
      // destructor would unlock tiles this group never received.
      group.count = groupCount;
      group.written = 0;
      // Row by row, each row's runs tile by tile.
      for (unsigned k = 0; k < groupCount; ++k) {
        const uint64_t tileLeft = uint64_t(groupFirst + k) * tileWidth;
        const uint64_t segmentLeft = std::max<uint64_t>(x, tileLeft);
        // The run is the part of the tile's width that lies inside the rectangle. For x = 40 and
        // width = 100 with tiles 32 wide, the four runs are 24, 32, 32 and 12 pixels, 100 in all.
        segments[k].count = uint32_t(std::min<uint64_t>(right, tileLeft + tileWidth) - segmentLeft);
        segments[k].bufferBytes = std::ptrdiff_t(segments[k].count) * bytesPerPixel;
        // Points at the run's first pixel in the band's first row. The offsets are the same for
        // every row of the band, so they are worked out once and the loop below adds only the row
        // offset.
        segments[k].pixels = static_cast<unsigned char*>(group.tiles[k]) + firstOffset +
                             std::size_t(segmentLeft - tileLeft) * imageBytesPerPixel;
      }
      // Where this group starts in the image: x itself for the first group, a tile edge for later
      // ones. Its distance from x gives the group's offset within each buffer row.
      const uint64_t groupLeft = std::max<uint64_t>(x, uint64_t(groupFirst) * tileWidth);
      unsigned char* line =
          base + stride * std::ptrdiff_t(bandTop - y) + std::ptrdiff_t(groupLeft - x) * bytesPerPixel;
      // Set before the first pixel is converted. If the converter throws midway, the whole group
      // is still marked dirty, and rows already written are not lost by an unlock without the
      // mark.
      group.written = groupCount;
      for (unsigned r = 0; r < rows; ++r, line += stride) {
        unsigned char* position = line;
        const std::size_t rowOffset = std::size_t(r) * tileRowBytes;
        for (unsigned k = 0; k < groupCount; ++k) {
          // The outside buffer is the first argument and the tile the second in both directions;
          // the converter alone decides which way the pixels go.
          converter(position, segments[k].pixels + rowOffset, segments[k].count);
          position += segments[k].bufferBytes;
        }
      }
      group.Release();
    }
    bandTop = bandEnd;
  }
}

// The bytes of a pixel of an identity transfer in the given direction, else 0.
unsigned IdentityPixelBytes(RowTransfer converter, bool intoImage) {
  // Compares function addresses, so a converter is recognised only if it is exactly one of these
  // instances and belongs to the direction asked for. The order here must match the byte counts in
  // the array below.
  const RowTransfer identities[2][4] = {
      {&IdentityPixelTransferOutOfImage<unsigned char, 2>, &IdentityPixelTransferOutOfImage<unsigned char, 4>,
       &IdentityPixelTransferOutOfImage<unsigned short, 2>, &IdentityPixelTransferOutOfImage<unsigned short, 4>},
      {&IdentityPixelTransferIntoImage<unsigned char, 2>, &IdentityPixelTransferIntoImage<unsigned char, 4>,
       &IdentityPixelTransferIntoImage<unsigned short, 2>, &IdentityPixelTransferIntoImage<unsigned short, 4>}};
  const unsigned bytes[4] = {2, 4, 4, 8};
  for (unsigned i = 0; i < 4; ++i)
    if (converter == identities[intoImage ? 1 : 0][i]) return bytes[i];
  return 0;
}

}  // namespace

// The checks run in a fixed order: pixel size, then bounds, then emptiness. So an empty rectangle
// that starts beyond the image's edge still throws, while one that starts exactly on the edge
// returns quietly.
void TransferRect(ITiledImage* image, unsigned x, unsigned y, unsigned width, unsigned height, void* buffer,
                  int32_t rowBytes, unsigned bytesPerPixel, RowTransfer converter, bool intoImage) {
  unsigned tileWidth, tileHeight;
  // Each shape fills 4096 bytes: 64 x 64 x 1, 64 x 32 x 2, 32 x 32 x 4 and 32 x 16 x 8. The
  // addressing in TransferBands relies on these sizes matching the tiles the image hands out.
  switch (image->GetBitsPerPixel()) {
    case 8:
      tileWidth = 64, tileHeight = 64;
      break;
    case 16:
      tileWidth = 64, tileHeight = 32;
      break;
    case 32:
      tileWidth = 32, tileHeight = 32;
      break;
    case 64:
      tileWidth = 32, tileHeight = 16;
      break;
    default:
      ReportUnsupportedFormat(__LINE__);
      return;
  }
  // Added in 64 bits so that a huge x plus width cannot wrap round and pass the test below: x =
  // 4294967295 with width = 2 gives 4294967297.
  const uint64_t right = uint64_t(x) + width, bottom = uint64_t(y) + height;
  if (right > image->GetPixelsWide() || bottom > image->GetPixelsHigh())
    throw Formatting::Exception(Formatting::StringPrintf(
        "Error: TransferRectImpl (x=%u, y=%u, width=%u, height=%u, cbotnr=%d, cbpp=%u, d=%s) image "
        "pixelsWide=%u pixelsHigh=%u",
        x, y, width, height, rowBytes, bytesPerPixel, intoImage ? "true" : "false", image->GetPixelsWide(),
        image->GetPixelsHigh()));
  if (width == 0 || height == 0) return;

  // Copies in the image's own layout call memcpy for each run directly.
  if (const unsigned pixelBytes = IdentityPixelBytes(converter, intoImage)) {
    // A lambda gives TransferBands a type of its own, so the copy can be inlined in the run loop,
    // where a RowTransfer would be called through a pointer for each run.
    const auto copy = [pixelBytes, intoImage](void* outside, void* pixels, uint32_t count) {
      const std::size_t bytes = std::size_t(count) * pixelBytes;
      if (intoImage)
        std::memcpy(pixels, outside, bytes);
      else
        std::memcpy(outside, pixels, bytes);
    };
    TransferBands(image, x, y, width, height, buffer, rowBytes, bytesPerPixel, copy, intoImage, tileWidth,
                  tileHeight);
    return;
  }
  // The 8-bit RGBA transfer from cairo walks its many short runs with the swap inline.
  if (converter == &TransferFromCairo<unsigned char, 4>) {
    TransferBands(
        image, x, y, width, height, buffer, rowBytes, bytesPerPixel,
        [](void* cairo, void* pixels, uint32_t count) {
          unsigned char* const to = static_cast<unsigned char*>(pixels);
          const unsigned char* const from = static_cast<const unsigned char*>(cairo);
          // Tiles of 32-bit pixels are 32 wide, so this is the usual run inside a rectangle, 128
          // bytes long. Runs cut short by the left or right edge take the counted version.
          if (count == 32) {
            // A whole tile row: two cache lines, no loop.
            const __m128i moved = _mm_set1_epi32(0x00FF00FF);
            swap_detail::SwapLine(to, from, moved);
            swap_detail::SwapLine(to + 64, from + 64, moved);
          } else {
            SwapRedAndBlueInline(to, from, count);
          }
        },
        intoImage, tileWidth, tileHeight);
    return;
  }
  TransferBands(image, x, y, width, height, buffer, rowBytes, bytesPerPixel, converter, intoImage, tileWidth,
                tileHeight);
}

// The range 8 to 23 holds the depths that give 1 or 2 when divided by 8 in whole numbers, so
// depths that are not a multiple of 8 pass too. The archive functions add a stricter test.
bool IsSupportedFormat(const ITiledImage& image) {
  const unsigned bits = image.GetBitsPerSample(), samples = image.GetSamplesPerPixel();
  return bits >= 8 && bits <= 23 && (samples == 2 || samples == 4);
}

namespace {

// A family of converters in the order 8-bit GA, 8-bit RGBA, 16-bit GA, 16-bit RGBA.
typedef RowTransfer Family[4];

// Every table is built by this one macro, so the order that TransferWith indexes by is set in a
// single place.
#define VRM_FAMILY(NAME) \
  { &NAME<unsigned char, 2>, &NAME<unsigned char, 4>, &NAME<unsigned short, 2>, &NAME<unsigned short, 4> }
const Family kIdentityInto = VRM_FAMILY(IdentityPixelTransferIntoImage);
const Family kIdentityOutOf = VRM_FAMILY(IdentityPixelTransferOutOfImage);
const Family kBGRA8OutOf = VRM_FAMILY(BGRA8PixelTransferOutOfImage);
const Family kRGBA8OutOf = VRM_FAMILY(RGBA8PixelTransferOutOfImage);
const Family kRGBA16OutOf = VRM_FAMILY(RGBA16PixelTransferOutOfImage);
const Family kFromCairo = VRM_FAMILY(TransferFromCairo);
const Family kCompositeFromCairo = VRM_FAMILY(CompositeFromCairo);
const Family kToCairo = VRM_FAMILY(TransferToCairo);
#undef VRM_FAMILY

// Means something only after IsSupportedFormat has passed: any depth below 16 is then handled as
// one byte a sample, and the rest as two.
bool IsSixteenBit(const ITiledImage& image) { return image.GetBitsPerSample() >= 16; }

unsigned BytesPerSampleOf(const ITiledImage& image) { return IsSixteenBit(image) ? 2 : 1; }

// The bytes of one pixel in the image's own layout.
unsigned OwnBytesPerPixel(const ITiledImage& image) { return BytesPerSampleOf(image) * image.GetSamplesPerPixel(); }

// bufferBytesPerPixel 0 stands for the image's own layout.
void TransferWith(const ITiledImage& image, const Family& family, unsigned bufferBytesPerPixel, bool intoImage,
                  unsigned x, unsigned y, unsigned width, unsigned height, const void* buffer, int32_t rowBytes) {
  // Must come before the table lookup, which has entries only for 2 or 4 samples. On an
  // unsupported format the buffer and the image stay untouched and nothing is returned to say so,
  // which is why the stream and archive writers test the format themselves and throw.
  if (!IsSupportedFormat(image)) {
    ReportUnsupportedFormat(__LINE__);
    return;
  }
  // The index adds 2 for 16-bit samples and 1 for four samples, so 8-bit RGBA takes entry 1 and
  // 16-bit gray and alpha takes entry 2.
  const RowTransfer converter = family[(IsSixteenBit(image) ? 2 : 0) + (image.GetSamplesPerPixel() == 4 ? 1 : 0)];
  // The tiles are written through a lock, never through the const interface.
  TransferRect(const_cast<ITiledImage*>(&image), x, y, width, height, const_cast<void*>(buffer), rowBytes,
               bufferBytesPerPixel != 0 ? bufferBytesPerPixel : OwnBytesPerPixel(image), converter, intoImage);
}

}  // namespace

void PutRect(const std::shared_ptr<ITiledImage>& image, unsigned x, unsigned y, unsigned width, unsigned height,
             const void* buffer, int32_t rowBytes) {
  // The 0 makes TransferWith use the image's own pixel size for the buffer, so the caller's layout
  // must match the image: 2 to 8 bytes a pixel.
  TransferWith(*image, kIdentityInto, 0, true, x, y, width, height, buffer, rowBytes);
}

void GetRect(const std::shared_ptr<const ITiledImage>& image, unsigned x, unsigned y, unsigned width,
             unsigned height, void* buffer, int32_t rowBytes) {
  TransferWith(*image, kIdentityOutOf, 0, false, x, y, width, height, buffer, rowBytes);
}

void GetRectBGRA8(const std::shared_ptr<const ITiledImage>& image, unsigned x, unsigned y, unsigned width,
                  unsigned height, void* buffer, int32_t rowBytes) {
  // The buffer has 4 bytes a pixel whatever the image's format, so a packed row is 4 * width bytes
  // even for a gray or 16-bit image.
  TransferWith(*image, kBGRA8OutOf, 4, false, x, y, width, height, buffer, rowBytes);
}

void GetRectRGBA8(const std::shared_ptr<const ITiledImage>& image, unsigned x, unsigned y, unsigned width,
                  unsigned height, void* buffer, int32_t rowBytes) {
  TransferWith(*image, kRGBA8OutOf, 4, false, x, y, width, height, buffer, rowBytes);
}

void GetRectRGBA16(const std::shared_ptr<const ITiledImage>& image, unsigned x, unsigned y, unsigned width,
                   unsigned height, void* buffer, int32_t rowBytes) {
  // Always 8 bytes a pixel in the buffer, also when the image has 8-bit or gray samples.
  TransferWith(*image, kRGBA16OutOf, 8, false, x, y, width, height, buffer, rowBytes);
}

void PutRectFromCairo(const std::shared_ptr<ITiledImage>& image, unsigned x, unsigned y, unsigned width,
                      unsigned height, const void* buffer, int32_t rowBytes) {
  TransferWith(*image, kFromCairo, 4, true, x, y, width, height, buffer, rowBytes);
}

void CompositeRectFromCairo(const std::shared_ptr<ITiledImage>& image, unsigned x, unsigned y, unsigned width,
                            unsigned height, const void* buffer, int32_t rowBytes) {
  TransferWith(*image, kCompositeFromCairo, 4, true, x, y, width, height, buffer, rowBytes);
}

void GetRectForCairo(const std::shared_ptr<const ITiledImage>& image, unsigned x, unsigned y, unsigned width,
                     unsigned height, void* buffer, int32_t rowBytes) {
  TransferWith(*image, kToCairo, 4, false, x, y, width, height, buffer, rowBytes);
}

// ---------------------------------------------------------------------------
// The tiled-image stream

void PersistImageToStream(const std::shared_ptr<const ITiledImage>& image, PersistOStream& os) {
  if (!IsSupportedFormat(*image)) {
    ReportUnsupportedFormat(__LINE__);
    throw Formatting::Exception(kAttributesNotSupported);
  }
  const unsigned bytesPerSample = BytesPerSampleOf(*image);
  const unsigned bytesPerPixel = OwnBytesPerPixel(*image);
  const unsigned width = image->GetPixelsWide(), height = image->GetPixelsHigh();
  // The order and the integer widths of these fields are the stream's format and must match what
  // ReconstituteImageFromStream reads. The 0 after the height is the predictor: the blocks follow
  // as plain pixels.
  os << PersistObjectVersion(kImageStreamVersion) << static_cast<unsigned char>(bytesPerSample)
     << static_cast<unsigned char>(image->GetSamplesPerPixel()) << width << height << static_cast<unsigned char>(0)
     << static_cast<unsigned short>(kStreamBlockSize) << static_cast<unsigned short>(kStreamBlockSize);
  std::vector<unsigned char> block(std::size_t(bytesPerPixel) * kStreamBlockSize * kStreamBlockSize);
  // Blocks go out row by row, and those at the right and bottom are cut, not padded. A 100 x 70
  // RGBA8 image gives blocks of 64 x 64, 36 x 64, 64 x 6 and 36 x 6, that is 16384 + 9216 + 1536 +
  // 864 = 28000 bytes, exactly 100 x 70 x 4. The reader's size check counts on this.
  for (unsigned y = 0; y < height; y += kStreamBlockSize) {
    const unsigned h = std::min(kStreamBlockSize, height - y);
    for (unsigned x = 0; x < width; x += kStreamBlockSize) {
      const unsigned w = std::min(kStreamBlockSize, width - x);
      GetRect(image, x, y, w, h, block.data(), int32_t(w * bytesPerPixel));
      os.Write(block.data(), std::size_t(w) * h * bytesPerPixel);
    }
  }
}

namespace {

// Turns a coded block back into pixels in two steps: the differences are undone within coded
// itself, which is overwritten, and then the separate sample planes are woven into block. The
// predictor is given only the total sample count, so row ends play no part; a 36 x 6 RGBA block is
// one run of 864 samples.
template <class ST>
void UndoPredictor(void* block, void* coded, unsigned samplesPerPixel, uint32_t pixels) {
  ST* planes = static_cast<ST*>(coded);
  RemoveHorizontalDifferencingPredictor<ST>(planes, samplesPerPixel * pixels);
  if (samplesPerPixel == 2)
    InterlaceSamples<ST, 2>(static_cast<ST*>(block), planes, pixels);
  else
    InterlaceSamples<ST, 4>(static_cast<ST*>(block), planes, pixels);
}

}  // namespace

std::shared_ptr<ITiledImage> ReconstituteImageFromStream(const ITiledImage::Factory& factory, PersistIStream& is) {
  ReadAndCheckVersion(is, kImageStreamVersion);
  unsigned char bytesPerSample, samplesPerPixel, predictor;
  unsigned width, height;
  unsigned short blockWidth, blockHeight;
  is >> bytesPerSample >> samplesPerPixel >> width >> height >> predictor >> blockWidth >> blockHeight;
  // A zero block side would leave the loops below stuck, since y and x advance by it.
  if (blockWidth == 0 || blockHeight == 0) throw Formatting::Exception(kAttributesNotSupported);
  // Only the formats the writer writes are made: the factory is never asked for another.
  const bool plainSamples =
      (bytesPerSample == 1 || bytesPerSample == 2) && (samplesPerPixel == 2 || samplesPerPixel == 4);
  if (!plainSamples) throw Formatting::Exception(kAttributesNotSupported);
  const unsigned bytesPerPixel = unsigned(bytesPerSample) * samplesPerPixel;
  // Blocks are cut to the image, so the largest one needed is the smaller of the two sizes. A
  // stream naming 65535 x 65535 blocks for a 100 x 70 RGBA8 image needs just 28000 bytes. The
  // product is formed in 64 bits, as full-sized blocks of that kind would exceed 32.
  const uint64_t blockBytes = uint64_t(std::min<unsigned>(blockWidth, width)) *
                              std::min<unsigned>(blockHeight, height) * bytesPerPixel;
  if (blockBytes > kMaxBlockBytes) throw Formatting::Exception(kAttributesNotSupported);
  // Every pixel is stored: refuse a size the stream cannot hold before making the image.
  is.CheckStoredCount(uint64_t(width) * height, bytesPerPixel, 0);

  std::shared_ptr<ITiledImage> image = factory(bytesPerSample, samplesPerPixel, width, height);
  // What the factory made is compared with the header, because the loops below write by the
  // header's size and lay out rows by its pixel size.
  if (!image || !IsSupportedFormat(*image) || BytesPerSampleOf(*image) != bytesPerSample ||
      image->GetSamplesPerPixel() != samplesPerPixel || image->GetPixelsWide() != width ||
      image->GetPixelsHigh() != height)
    throw Formatting::Exception(kAttributesNotSupported);
  // An empty image has no blocks to read, but the caller still gets the image the factory made.
  if (width == 0 || height == 0) return image;

  // The second buffer is needed only when a predictor has to be undone; any value but 0 is treated
  // as the same predictor.
  std::vector<unsigned char> block(blockBytes), coded(predictor != 0 ? blockBytes : 0);
  for (unsigned y = 0; y < height; y += blockHeight) {
    const unsigned h = std::min<unsigned>(blockHeight, height - y);
    for (unsigned x = 0; x < width; x += blockWidth) {
      const unsigned w = std::min<unsigned>(blockWidth, width - x);
      const unsigned rowBytes = w * bytesPerPixel;
      if (predictor == 0) {
        is.Read(block.data(), std::size_t(rowBytes) * h);
      } else {
        is.Read(coded.data(), std::size_t(rowBytes) * h);
        if (bytesPerSample == 1)
          UndoPredictor<unsigned char>(block.data(), coded.data(), samplesPerPixel, w * h);
        else
          UndoPredictor<unsigned short>(block.data(), coded.data(), samplesPerPixel, w * h);
      }
      PutRect(image, x, y, w, h, block.data(), int32_t(rowBytes));
    }
  }
  return image;
}

// ---------------------------------------------------------------------------
// Pixel archives

namespace {

// Archive tiles hold 256 KiB of pixels.
constexpr unsigned kArchiveTileBytes = 262144;
// The largest archive tile a reader is given a buffer for.
constexpr uint64_t kMaxArchiveTileBytes = uint64_t(320) << 20;

// The progress context of a tile loop, when progress is shown.
class TileProgress {
 public:
  // Without show no context is made, and Step then does nothing, so the tile loops need no test of
  // their own.
  TileProgress(bool show, uint64_t tiles) {
    if (show) fContext = std::make_unique<Progress::Context>(0.0, double(tiles), UTF8String());
  }
  // Called before a tile is handled, giving its span on a scale from 0 to the number of tiles: the
  // third tile has done = 2 and takes 2 to 3.
  void Step(uint64_t done) {
    if (fContext) fContext->Set(double(done), double(done + 1));
  }

 private:
  std::unique_ptr<Progress::Context> fContext;
};

// Formats whose archive rows are the image's own rows.
bool IsArchiveFormat(const ITiledImage& image) {
  // Of the depths that IsSupportedFormat lets through, only 8 and 16 are multiples of 8.
  return IsSupportedFormat(image) && image.GetBitsPerSample() % 8 == 0;
}

// Reports a failed condition and hands the result back, so the checks can be chained with && and
// stop at the first failure. The text is passed separately and has to be kept in step with the
// condition.
bool Precondition(bool holds, const char* expression) {
  if (!holds) ASSERTION_FAILED(VrmSourcePath(__FILE__), __LINE__, expression);
  return holds;
}

}  // namespace

void WriteImageToPixelArchive(const std::shared_ptr<const ITiledImage>& image,
                              const std::shared_ptr<File::IFileAccess>& file, bool showProgress) {
  if (!IsArchiveFormat(*image)) {
    ReportUnsupportedFormat(__LINE__);
    throw Formatting::Exception(kAttributesNotSupported);
  }
  const unsigned bitsPerSample = image->GetBitsPerSample(), samplesPerPixel = image->GetSamplesPerPixel();
  // Splits 256 KiB into a tile with power-of-two sides, the first side being the larger when the
  // count has no whole root. RGBA8 gives 65536 pixels, a half logarithm of 8 and sides of 256 and
  // 256. 8-bit gray and alpha gives 131072 pixels and 8.5, rounded up to 9, hence 512 and 256.
  // 16-bit RGBA gives 32768 pixels and 7.5, hence 256 and 128.
  const unsigned pixelsPerTile = kArchiveTileBytes / (bitsPerSample * samplesPerPixel / 8);
  const double halfLog = std::log2(std::sqrt(double(pixelsPerTile)));
  const unsigned k = unsigned(halfLog > 0 ? std::ceil(halfLog) : std::floor(halfLog));
  PixelArchive::Writer writer(file, bitsPerSample, samplesPerPixel, image->GetPixelsWide(), image->GetPixelsHigh(),
                              1u << k, pixelsPerTile >> k);
  TileProgress progress(showProgress, uint64_t(writer.TilesWide()) * writer.TilesHigh());
  std::vector<unsigned char> tile;
  uint64_t done = 0;
  for (unsigned row = 0; row < writer.TilesHigh(); ++row) {
    for (unsigned column = 0; column < writer.TilesWide(); ++column, ++done) {
      progress.Step(done);
      PixelArchive::TileDimensions d;
      writer.GetTileDimensions(column, row, d);
      // Sized anew for each tile from the dimensions the writer reports, and the same fRowBytes
      // then serves as the stride for GetRect, so the buffer matches what WriteTile is handed.
      tile.resize(std::size_t(d.fY1 - d.fY0) * d.fRowBytes);
      GetRect(image, d.fX0, d.fY0, d.fX1 - d.fX0, d.fY1 - d.fY0, tile.data(), int32_t(d.fRowBytes));
      writer.WriteTile(tile.data(), tile.size(), column, row);
    }
  }
  // Reached only when every tile has been written; an exception or cancellation in the loop skips
  // it.
  writer.Finalize();
}

// Copies a rectangle at (sx, sy) of the archive to (dx, dy) of the image by reading each archive
// tile it touches and putting the overlapping part. An empty rectangle returns before any check,
// and a failed check is reported and leaves the image unchanged; neither throws, so a caller gets
// no sign of it.
void GetRectFromPixelArchive(PixelArchive::Reader* reader, unsigned sx, unsigned sy,
                             const std::shared_ptr<ITiledImage>& image, unsigned dx, unsigned dy, unsigned width,
                             unsigned height, bool showProgress) {
  if (width == 0 || height == 0) return;
  if (!IsArchiveFormat(*image)) {
    ReportUnsupportedFormat(__LINE__);
    return;
  }
  const bool valid =
      Precondition(reader->IsReadable(), "reader->IsReadable()") &&
      Precondition(sx < reader->ImageWidth(), "sx < reader->ImageWidth()") &&
      Precondition(sy < reader->ImageHeight(), "sy < reader->ImageHeight()") &&
      Precondition(uint64_t(sx) + width <= reader->ImageWidth(), "sx + width <= reader->ImageWidth()") &&
      Precondition(uint64_t(sy) + height <= reader->ImageHeight(), "sy + height <= reader->ImageHeight()") &&
      Precondition(dx < image->GetPixelsWide(), "dx < image->GetPixelsWide()") &&
      Precondition(dy < image->GetPixelsHigh(), "dy < image->GetPixelsHigh()") &&
      Precondition(uint64_t(dx) + width <= image->GetPixelsWide(), "dx + width <= image->GetPixelsWide()") &&
      Precondition(uint64_t(dy) + height <= image->GetPixelsHigh(), "dy + height <= image->GetPixelsHigh()") &&
      Precondition(reader->BitsPerSample() == image->GetBitsPerSample(),
                   "reader->BitsPerSample() == image->GetBitsPerSample()") &&
      Precondition(reader->SamplesPerPixel() == image->GetSamplesPerPixel(),
                   "reader->SamplesPerPixel() == image->GetSamplesPerPixel()");
  if (!valid) return;
  const unsigned tileWidth = reader->TileWidth(), tileHeight = reader->TileHeight();
  // Inclusive ends, taken from the last pixel inside. With tiles 256 wide, sx = 200 and width =
  // 100, the columns are 200 / 256 = 0 to 299 / 256 = 1. With sx = 0 and width = 256 the last is
  // 255 / 256 = 0, so no extra tile is read.
  const unsigned firstColumn = sx / tileWidth, lastColumn = unsigned((uint64_t(sx) + width - 1) / tileWidth);
  const unsigned firstRow = sy / tileHeight, lastRow = unsigned((uint64_t(sy) + height - 1) / tileHeight);
  TileProgress progress(showProgress, uint64_t(lastColumn - firstColumn + 1) * (lastRow - firstRow + 1));
  const uint64_t bytesPerPixel = uint64_t(reader->BitsPerSample()) * reader->SamplesPerPixel() / 8;
  const uint64_t sx1 = uint64_t(sx) + width, sy1 = uint64_t(sy) + height;
  std::vector<unsigned char> tile;
  uint64_t done = 0;
  for (unsigned row = firstRow; row <= lastRow; ++row) {
    for (unsigned column = firstColumn; column <= lastColumn; ++column, ++done) {
      progress.Step(done);
      PixelArchive::TileDimensions d;
      reader->GetTileDimensions(column, row, d);
      const uint64_t tileBytes = uint64_t(d.fY1 - d.fY0) * d.fRowBytes;
      // The size comes from the archive's own dimensions, so it is limited before the buffer is
      // enlarged to it.
      if (tileBytes > kMaxArchiveTileBytes) PixelArchive::Reader::ThrowCorrupt();
      tile.resize(std::size_t(tileBytes));
      reader->ReadTile(tile.data(), tile.size(), column, row);
      // The overlap of tile and rectangle, in archive coordinates. For sx = 200 and width = 100
      // with tiles 256 wide, column 0 gives 200 to 256 and column 1 gives 256 to 300, 56 and 44
      // pixels.
      const uint64_t x0 = std::max<uint64_t>(d.fX0, sx), x1 = std::min<uint64_t>(d.fX1, sx1);
      const uint64_t y0 = std::max<uint64_t>(d.fY0, sy), y1 = std::min<uint64_t>(d.fY1, sy1);
      // Without an overlap the unsigned differences below would wrap to huge sizes, so such a tile
      // is reported and skipped while the others are still copied.
      if (!Precondition(x1 > x0 && y1 > y0, "x1 > x0 && y1 > y0")) continue;
      const unsigned char* start = tile.data() + std::size_t(d.fRowBytes) * (y0 - d.fY0) + bytesPerPixel * (x0 - d.fX0);
      // The offset is added before the source origin is taken away, so the unsigned sum never dips
      // below zero even when dx is smaller than sx. With sx = 200 and dx = 10, the two columns
      // land at 200 + 10 - 200 = 10 and 256 + 10 - 200 = 66, side by side. The stride is the
      // tile's whole row, although only part of it is copied.
      PutRect(image, unsigned(x0 + dx - sx), unsigned(y0 + dy - sy), unsigned(x1 - x0), unsigned(y1 - y0), start,
              int32_t(d.fRowBytes));
    }
  }
}

}  // namespace TiledImageUtils

// ---------------------------------------------------------------------------
// Benchmarks

namespace TiledImageUtilsTesting {

// Reads the system's time of day in steps of a microsecond, so a change of the system clock during
// a benchmark shows up in its result.
double WallClockSeconds() {
  timeval now;
  gettimeofday(&now, nullptr);
  return double(now.tv_sec) + double(now.tv_usec) / 1000000.0;
}

// The cost of reading the clock.
double BenchMegaPixelMemCpy() {
  const double start = WallClockSeconds();
  const double end = WallClockSeconds();
  return end - start;
}

// Twenty copies of a cached megapixel RGBA8 image into a packed buffer.
double BenchMegaPixelGetRect() {
  // 1024 x 1024 pixels of 4 bytes make 4194304, and a row is 4096. Filling the buffer and making
  // the image happen before the clock starts, so they are not timed.
  std::vector<unsigned char> buffer(4194304, 0);
  auto file = std::make_shared<TileBackingFile>(0);
  std::shared_ptr<const ITiledImage> image = FactoryForSwappedTiledImageInBackingFile(file)(1, 4, 1024, 1024);
  const double start = WallClockSeconds();
  for (int i = 0; i < 20; ++i) TiledImageUtils::GetRect(image, 0, 0, 1024, 1024, buffer.data(), 4096);
  const double end = WallClockSeconds();
  // The seconds for all twenty copies together, not for one.
  return end - start;
}

}  // namespace TiledImageUtilsTesting

// These static objects are constructed when the program starts, so the benchmarks are registered
// without any call from elsewhere.
static BenchmarkCollector::Registrar sBenchMemCpy("BenchMegaPixelMemCpy",
                                                  &TiledImageUtilsTesting::BenchMegaPixelMemCpy);
static BenchmarkCollector::Registrar sBenchGetRect("BenchMegaPixelGetRect",
                                                   &TiledImageUtilsTesting::BenchMegaPixelGetRect);
