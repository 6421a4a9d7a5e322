// Rectangle transfers between tiled images and buffers, and the tiled-image stream.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Formatting.h"
#include "MessageOf.h"
#include "PersistIOStream.h"
#include "Platform.h"
#include "SwappedTiledImage.h"
#include "ThreadStuff.h"
#include "TiledImageFixtures.h"
#include "TiledImageUtils.h"

using namespace TiledImageUtils;
using namespace TiledImageFixtures;

namespace {

std::size_t Alerts(const char* expression) {
  std::size_t n = 0;
  // Taking the alerts also empties the list, including those that do not match, so each count
  // covers the time since the previous call.
  for (const auto& alert : Platform::TakeShownAlerts())
    if (alert.message.Units() == std::string("Assert: ") + expression) ++n;
  return n;
}

// A byte per sample that tells pixel (x, y) and sample k apart.
unsigned char Pattern(unsigned x, unsigned y, unsigned k) {
  // The sum wraps at 256: pixel (40, 0), sample 0 gives 280 - 256 = 24. As 7 is odd, values along
  // a row repeat only after 256 pixels, so a shift by a tile width of 32 or 64 is noticed.
  return static_cast<unsigned char>(x * 7 + y * 13 + k * 61);
}

// Rows are packed, and the values follow image coordinates. A rectangle read from (x0, y0) can
// therefore be compared with this directly, without cutting it out of the data written. With one
// byte per sample, bpp is also the sample count.
std::vector<unsigned char> PatternRect(unsigned x0, unsigned y0, unsigned width, unsigned height, unsigned bpp) {
  std::vector<unsigned char> data(std::size_t(width) * height * bpp);
  for (unsigned y = 0; y < height; ++y)
    for (unsigned x = 0; x < width; ++x)
      for (unsigned k = 0; k < bpp; ++k) data[(std::size_t(y) * width + x) * bpp + k] = Pattern(x0 + x, y0 + y, k);
  return data;
}

// The converter is a plain function without a context argument, so the run lengths have to go into
// a global. Tests clear it before a transfer.
std::vector<unsigned> gRuns;
void RecordRun(void*, void*, uint32_t pixels) { gRuns.push_back(pixels); }

}  // namespace

TEST(TiledImageUtils, RectanglesMustLieInsideTheImage) {
  Store store;
  auto image = store.Make(1, 4, 50, 40);
  std::vector<unsigned char> buffer(50 * 40 * 4);
  PutRect(image, 0, 0, 50, 40, buffer.data(), 200);
  // 10 + 40 = 50 and 30 + 10 = 40 touch the right and bottom edges exactly, which is still inside.
  GetRect(image, 10, 30, 40, 10, buffer.data(), 160);
  // 10 + 41 = 51 is one column too many. In the message, d is true for writing into the image and
  // false for reading from it.
  EXPECT_EQ(MessageOf([&] { PutRect(image, 10, 0, 41, 40, buffer.data(), 164); }),
            "Error: TransferRectImpl (x=10, y=0, width=41, height=40, cbotnr=164, cbpp=4, d=true) image "
            "pixelsWide=50 pixelsHigh=40");
  // 1 + 40 = 41 is one row too many. The base is the start of the buffer with a negative stride,
  // so the refusal has to come before any row is stored.
  EXPECT_EQ(MessageOf([&] { GetRect(image, 0, 1, 50, 40, buffer.data(), -200); }),
            "Error: TransferRectImpl (x=0, y=1, width=50, height=40, cbotnr=-200, cbpp=4, d=false) image "
            "pixelsWide=50 pixelsHigh=40");
  // Sums past 32 bits are outside too.
  EXPECT_THROW(GetRect(image, 0xFFFFFFF0u, 0, 0x20, 1, buffer.data(), 0), Formatting::Exception);
  EXPECT_THROW(GetRect(image, 0, 0xFFFFFFFFu, 1, 2, buffer.data(), 0), Formatting::Exception);
  // Empty rectangles lock nothing.
  MemoryImage memory(8, 4, 50, 40);
  // The corner (50, 40) lies just past the last pixel and is accepted because the rectangle is
  // empty.
  TransferRect(&memory, 50, 40, 0, 0, buffer.data(), 0, 4, &RecordRun, false);
  EXPECT_EQ(memory.fLocks, 0);
}

TEST(TiledImageUtils, OneConverterCallPerTileOfEachRow) {
  MemoryImage image(8, 4, 100, 70);  // 32 x 32 tiles
  std::vector<unsigned char> buffer(60 * 3 * 4);
  gRuns.clear();
  TransferRect(&image, 20, 30, 60, 3, buffer.data(), 240, 4, &RecordRun, false);
  // Columns 20 to 79 are cut at 32 and 64 into 12 + 32 + 16 = 60 pixels. Rows 30, 31 and 32 lie in
  // two tile rows, yet each gives the same three runs.
  EXPECT_EQ(gRuns, (std::vector<unsigned>{12, 32, 16, 12, 32, 16, 12, 32, 16}));
  // Tiles were converted this time, so 0 means that no lock is left held.
  EXPECT_EQ(image.fLocks, 0);
}

TEST(TiledImageUtils, StridesPlaceRowsAsGiven) {
  Store store;
  auto image = store.Make(1, 2, 70, 40);  // 64 x 32 tiles
  const auto whole = PatternRect(0, 0, 70, 40, 2);
  PutRect(image, 0, 0, 70, 40, whole.data(), 0);  // 0: packed rows
  // Bottom-up: the base is the buffer's last row.
  const unsigned w = 30, h = 20;
  std::vector<unsigned char> flipped(w * h * 2);
  // Row 0 goes to byte 19 x 60 = 1140 and each next row 60 bytes lower, ending at 0. The width is
  // converted to a signed type before it is negated. Columns 35 to 64 also cross the tile border
  // at 64.
  GetRect(image, 35, 10, w, h, flipped.data() + (h - 1) * w * 2, -int32_t(w * 2));
  const auto expected = PatternRect(35, 10, w, h, 2);
  for (unsigned r = 0; r < h; ++r)
    EXPECT_EQ(std::memcmp(flipped.data() + (h - 1 - r) * w * 2, expected.data() + r * w * 2, w * 2), 0) << r;
  // A wide stride leaves the gaps alone.
  std::vector<unsigned char> padded(h * 100, 0xAB);
  GetRect(image, 35, 10, w, h, padded.data(), 100);
  for (unsigned r = 0; r < h; ++r) {
    EXPECT_EQ(std::memcmp(padded.data() + r * 100, expected.data() + r * w * 2, w * 2), 0);
    // A row fills 60 of its 100 bytes, so byte 60 is the first of the gap and must keep the
    // filler.
    EXPECT_EQ(padded[r * 100 + w * 2], 0xAB);
  }
}

TEST(TiledImageUtils, PutMarksExactlyTheTouchedTilesDirty) {
  Store store;
  auto image = store.Make(2, 4, 100, 50);  // 32 x 16 tiles: 4 x 4
  // Discards whatever state making the image has left. Each later call also clears what it
  // returns, so every check sees just the transfers since the one before.
  image->GetAndClearDirtyState();
  std::vector<unsigned char> buffer(40 * 20 * 8);
  GetRect(image, 0, 0, 40, 20, buffer.data(), 0);
  // Reading must not mark tiles.
  EXPECT_TRUE(image->GetAndClearDirtyState()->none());
  PutRect(image, 31, 15, 2, 2, buffer.data(), 0);  // tiles (0,0), (1,0), (0,1), (1,1)
  auto dirty = image->GetAndClearDirtyState();
  EXPECT_EQ(dirty->count(), 4u);
  // Tiles are numbered row by row, 4 to a row: (0, 1) is 1 x 4 + 0 = 4 and (1, 1) is 5.
  for (unsigned index : {0u, 1u, 4u, 5u}) EXPECT_TRUE(dirty->test(index)) << index;
  PutRectFromCairo(image, 96, 48, 4, 2, buffer.data(), 0);
  dirty = image->GetAndClearDirtyState();
  EXPECT_EQ(dirty->count(), 1u);
  // Columns 96 to 99 and rows 48 to 49 lie in tile (3, 3), so the index is 3 x 4 + 3 = 15.
  EXPECT_TRUE(dirty->test(15));
}

TEST(TiledImageUtils, WideBandsAreLockedInGroupsTheCacheHolds) {
  // 300 tile columns in one band; the cache has room for 260 tiles.
  Store store(260);
  // Three rows stay within one tile row, so a transfer that locked the whole band at once would
  // need 300 tiles where 260 fit.
  const unsigned width = 300 * 64, height = 3;
  auto image = store.Make(1, 2, width, height);
  const auto data = PatternRect(0, 0, width, height, 2);
  PutRect(image, 0, 0, width, height, data.data(), 0);
  std::vector<unsigned char> back(data.size());
  GetRect(image, 0, 0, width, height, back.data(), 0);
  EXPECT_EQ(back, data);
  std::vector<unsigned char> part(1000 * 2 * 2);
  // 16000 / 64 = 250, so this reads tiles 250 to 265 from the second row on: a start far into the
  // band must still find its own tiles.
  GetRect(image, 16000, 1, 1000, 2, part.data(), 0);
  EXPECT_EQ(part, PatternRect(16000, 1, 1000, 2, 2));
}

TEST(TiledImageUtils, CairoAndExportLayouts) {
  Store store;
  auto image = store.Make(1, 4, 40, 3);
  // Cairo bytes B, G, R, A of premultiplied pixels.
  std::vector<unsigned char> cairo(40 * 3 * 4);
  for (std::size_t i = 0; i < cairo.size(); i += 4) {
    cairo[i] = 10, cairo[i + 1] = 20, cairo[i + 2] = 30, cairo[i + 3] = 200;
  }
  PutRectFromCairo(image, 0, 0, 40, 3, cairo.data(), 0);
  std::vector<unsigned char> rgba(40 * 3 * 4), bgra(rgba.size()), out(rgba.size());
  GetRectRGBA8(image, 0, 0, 40, 3, rgba.data(), 0);
  // Red and blue change places, and the colours stay premultiplied: 30 is not scaled up by 255 /
  // 200.
  EXPECT_EQ(std::vector<unsigned char>(rgba.begin(), rgba.begin() + 4), (std::vector<unsigned char>{30, 20, 10, 200}));
  GetRectBGRA8(image, 0, 0, 40, 3, bgra.data(), 0);
  GetRectForCairo(image, 0, 0, 40, 3, out.data(), 0);
  EXPECT_EQ(bgra, cairo);
  EXPECT_EQ(out, cairo);
  std::vector<unsigned short> rgba16(40 * 3 * 4);
  GetRectRGBA16(image, 0, 0, 40, 3, rgba16.data(), 0);
  // Multiplying by 257 maps the 8-bit range onto the full 16-bit one, as 255 x 257 = 65535; alpha
  // 200 becomes 51400.
  EXPECT_EQ(std::vector<unsigned short>(rgba16.begin(), rgba16.begin() + 4),
            (std::vector<unsigned short>{30 * 257, 20 * 257, 10 * 257, 200 * 257}));
  // Half-transparent gray composited over it.
  std::vector<unsigned char> over(4 * 4);
  // Four equal samples are premultiplied white at alpha 128, which looks gray.
  for (std::size_t i = 0; i < over.size(); i += 4) over[i] = over[i + 1] = over[i + 2] = over[i + 3] = 128;
  CompositeRectFromCairo(image, 5, 1, 4, 1, over.data(), 0);
  GetRectRGBA8(image, 5, 1, 1, 1, rgba.data(), 0);
  // The old colour is weighed by 255 - 128 = 127 and cut to an integer before the new one is
  // added: red is 3810 / 255 = 14, plus 128 = 142. Alpha is 128 + 200 - 100 = 228.
  EXPECT_EQ(std::vector<unsigned char>(rgba.begin(), rgba.begin() + 4),
            (std::vector<unsigned char>{30 * 127 / 255 + 128, 20 * 127 / 255 + 128, 10 * 127 / 255 + 128,
                                        128 + 200 - 128 * 200 / 255}));
}

// Cairo rows into an RGBA8 image in runs of 27, 32 and 31 pixels (a tile row is 32), the
// buffer walked bottom up: red and blue change places, nothing outside the rectangle
// changes.
TEST(TiledImageUtils, CairoRowsSwapInEveryRunOfABand) {
  Store store;
  auto image = store.Make(1, 4, 100, 40);
  const auto before = PatternRect(0, 0, 100, 40, 4);
  PutRect(image, 0, 0, 100, 40, before.data(), 0);
  const unsigned x = 5, y = 3, width = 90, height = 35;
  // Starting the pattern at x = 200 gives the buffer other bytes than the image has, so a pixel
  // left unwritten does not pass as copied.
  const auto cairo = PatternRect(200, 0, width, height, 4);
  // Row 0 of the rectangle is the buffer's last row.
  PutRectFromCairo(image, x, y, width, height, cairo.data() + std::size_t(height - 1) * width * 4,
                   -int32_t(width * 4));
  std::vector<unsigned char> after(before.size());
  GetRect(image, 0, 0, 100, 40, after.data(), 0);
  for (unsigned py = 0; py < 40; ++py)
    for (unsigned px = 0; px < 100; ++px) {
      const unsigned char* got = after.data() + (std::size_t(py) * 100 + px) * 4;
      const unsigned char* old = before.data() + (std::size_t(py) * 100 + px) * 4;
      // The rectangle ends at column 94 and row 37, inside tiles, so pixels of partly written
      // tiles are checked here as well.
      if (px < x || px >= x + width || py < y || py >= y + height) {
        ASSERT_EQ(std::memcmp(got, old, 4), 0) << px << " " << py;
        continue;
      }
      // The buffer runs bottom up: image row 3 comes from buffer row 34, and image row 37 from
      // buffer row 0.
      const unsigned char* in = cairo.data() + (std::size_t(height - 1 - (py - y)) * width + (px - x)) * 4;
      ASSERT_TRUE(got[0] == in[2] && got[1] == in[1] && got[2] == in[0] && got[3] == in[3]) << px << " " << py;
    }
}

TEST(TiledImageUtils, UnsupportedFormatsTransferNothing) {
  // Empties the list of alerts, so that the counts below start from nothing.
  Platform::TakeShownAlerts();
  MemoryImage odd(8, 3, 10, 10);  // 24 bits a pixel
  std::vector<unsigned char> buffer(10 * 10 * 8, 0x5A);
  gRuns.clear();
  TransferRect(&odd, 0, 0, 10, 10, buffer.data(), 0, 3, &RecordRun, false);
  EXPECT_TRUE(gRuns.empty());
  // The failed assertion shows an alert and the call returns without an exception, so the empty
  // run list is what shows that no pixels moved.
  EXPECT_EQ(Alerts("Unsupported format"), 1u);
  // 64 bits a pixel is also the size of four 16-bit samples, so the pixel size alone does not
  // decide; the sample width must be looked at too.
  auto wide = std::make_shared<MemoryImage>(32, 2, 10, 10);  // 64 bits a pixel, 32-bit samples
  GetRect(wide, 0, 0, 10, 10, buffer.data(), 0);
  EXPECT_EQ(Alerts("Unsupported format"), 1u);
  EXPECT_EQ(buffer[0], 0x5A);
}

TEST(TiledImageUtils, CancellationStopsTheTransfer) {
  Store store;
  auto image = store.Make(1, 4, 64, 64);
  std::vector<unsigned char> buffer(64 * 64 * 4);
  volatile bool cancel = true;
  scoped_thread_cancel_flag install(&cancel);
  EXPECT_THROW(GetRect(image, 0, 0, 64, 64, buffer.data(), 0), cancel_exception);
  // Cancelling uses up the request: the flag is cleared, so the same transfer below completes
  // although the flag is still installed.
  EXPECT_FALSE(cancel);
  GetRect(image, 0, 0, 64, 64, buffer.data(), 0);
}

// ---------------------------------------------------------------------------
// The tiled-image stream

namespace {

// Bytes of the typed header: version, two bytes, two words, the flag, two shorts.
constexpr std::size_t kHeaderBytes = 6 + 3 + 3 + 6 + 6 + 3 + 4 + 4;

// The stream operator picks the record by the argument's type, so changing a parameter's type
// changes the bytes written. Each value takes two bytes more than its own size, for example 4 + 2
// for a word and 2 + 2 for a short, which makes 35 bytes in total.
void WriteHeader(PersistOStream& os, uint32_t version, unsigned char bytesPerSample, unsigned char samples,
                 unsigned width, unsigned height, unsigned char predictor, unsigned short blockWidth,
                 unsigned short blockHeight) {
  os << PersistObjectVersion(version) << bytesPerSample << samples << width << height << predictor << blockWidth
     << blockHeight;
}

// Counts the images asked for, so that a test can tell a stream refused from its header alone from
// one refused after an image was made.
struct CountingFactory {
  Store* store;
  unsigned calls = 0;
  ITiledImage::Factory Get() {
    // The function keeps a pointer to this object, which therefore has to outlive it.
    return [this](unsigned b, unsigned s, unsigned w, unsigned h) {
      ++calls;
      return store->Make(b, s, w, h);
    };
  }
};

}  // namespace

TEST(TiledImageStream, BlocksGoRowByRowAndReadBack) {
  Store store;
  auto image = store.Make(1, 4, 100, 70);
  const auto data = PatternRect(0, 0, 100, 70, 4);
  PutRect(image, 0, 0, 100, 70, data.data(), 0);
  PersistMemIOBuffer buffer;
  {
    // The inner scope ends the output stream before the buffer is measured and read.
    PersistMemOStream os(buffer);
    PersistImageToStream(image, os);
  }
  // 35 header bytes and 100 x 70 x 4 = 28000 pixel bytes: nothing is padded, not even the cut-off
  // blocks at the right and bottom.
  ASSERT_EQ(buffer.GetByteCount(), kHeaderBytes + data.size());
  // Blocks of 64 x 64, 36 x 64, 64 x 6, 36 x 6, each packed.
  const unsigned char* p = reinterpret_cast<const unsigned char*>(buffer.GetBytes()) + kHeaderBytes;
  struct Block {
    unsigned x, y, w, h;
  };
  for (const Block& b : {Block{0, 0, 64, 64}, Block{64, 0, 36, 64}, Block{0, 64, 64, 6}, Block{64, 64, 36, 6}}) {
    const auto expected = PatternRect(b.x, b.y, b.w, b.h, 4);
    EXPECT_EQ(std::memcmp(p, expected.data(), expected.size()), 0) << b.x << ", " << b.y;
    // The four blocks take 16384, 9216, 1536 and 864 bytes, together the 28000 checked above.
    p += expected.size();
  }
  PersistMemIStream is(buffer);
  CountingFactory factory{&store};
  auto back = ReconstituteImageFromStream(factory.Get(), is);
  // Reading must use up the stream exactly, as an object written after the image would start here.
  EXPECT_TRUE(is.AtEnd());
  ASSERT_EQ(back->GetPixelsWide(), 100u);
  std::vector<unsigned char> read(data.size());
  GetRect(back, 0, 0, 100, 70, read.data(), 0);
  EXPECT_EQ(read, data);
}

TEST(TiledImageStream, PredictedPlanarBlocksGiveTheSameImage) {
  Store store;
  const unsigned width = 70, height = 5, blockWidth = 64, blockHeight = 4;
  const auto data = PatternRect(0, 0, width, height, 2);
  PersistMemIOBuffer buffer;
  {
    PersistMemOStream os(buffer);
    // The writer produces packed blocks, so a stream with the predictor flag set to 1 is put
    // together by hand.
    WriteHeader(os, 0x03000001, 1, 2, width, height, 1, blockWidth, blockHeight);
    for (unsigned y = 0; y < height; y += blockHeight)
      for (unsigned x = 0; x < width; x += blockWidth) {
        // 70 x 5 pixels in blocks of 64 x 4 gives 64 x 4, 6 x 4, 64 x 1 and 6 x 1; the planes have
        // the size of the cut-off block.
        const unsigned w = std::min(blockWidth, width - x), h = std::min(blockHeight, height - y);
        std::vector<unsigned char> planes(w * h * 2);
        // All first samples of the block come before all second ones: sample k of pixel (c, r) is
        // at k x w x h + r x w + c.
        for (unsigned r = 0; r < h; ++r)
          for (unsigned c = 0; c < w; ++c)
            for (unsigned k = 0; k < 2; ++k) planes[k * w * h + r * w + c] = Pattern(x + c, y + r, k);
        // Going from the end keeps planes[i - 1] unchanged until it has been subtracted: 5, 12, 19
        // becomes 5, 7, 7. Byte 0 stays as it is, and the differences run on across rows and from
        // one plane into the next. They wrap at 256, which adding them up again undoes.
        for (std::size_t i = planes.size(); i-- > 1;) planes[i] = static_cast<unsigned char>(planes[i] - planes[i - 1]);
        os.Write(planes.data(), planes.size());
      }
  }
  PersistMemIStream is(buffer);
  CountingFactory factory{&store};
  auto image = ReconstituteImageFromStream(factory.Get(), is);
  EXPECT_TRUE(is.AtEnd());
  std::vector<unsigned char> read(data.size());
  GetRect(image, 0, 0, width, height, read.data(), 0);
  EXPECT_EQ(read, data);
}

TEST(TiledImageStream, EmptyImagesHaveTheHeaderOnly) {
  Store store;
  PersistMemIOBuffer buffer;
  {
    PersistMemOStream os(buffer);
    // With a width of 0 there are no blocks, yet the height and the format must survive the round
    // trip.
    PersistImageToStream(store.Make(2, 2, 0, 30), os);
  }
  EXPECT_EQ(buffer.GetByteCount(), kHeaderBytes);
  PersistMemIStream is(buffer);
  CountingFactory factory{&store};
  auto image = ReconstituteImageFromStream(factory.Get(), is);
  EXPECT_EQ(image->GetPixelsWide(), 0u);
  EXPECT_EQ(image->GetPixelsHigh(), 30u);
  EXPECT_EQ(image->GetBitsPerSample(), 16u);
}

TEST(TiledImageStream, BadStreamsAreRefused) {
  Store store;
  struct Case {
    const char* what;
    uint32_t version;
    unsigned char bytes, samples;
    unsigned width, height;
    unsigned char predictor;
    unsigned short blockWidth, blockHeight;
    // The number of pixel bytes after the header. Apart from the case that runs past the end, it
    // is the full amount for the size and format given, so a refusal comes from the header and not
    // from missing data.
    std::size_t blockBytes;
    const char* message;
    unsigned factoryCalls;
  };
  const char* kNotSupported = "The image's attributes are not supported";
  // A version has one byte per part, so 0x03000002 reads as 3.0.0.2. The image of 100000 x 100000
  // would need 40000000000 bytes, more than 32 bits can count, and must be refused before an image
  // of that size is asked for.
  const Case cases[] = {
      {"newer version", 0x03000002, 1, 2, 1, 1, 0, 64, 64, 2,
       "Found unexpected object version 3.0.0.2.  You may need a newer version of Varmolt to read this data.", 0},
      {"block width 0", 0x03000001, 1, 2, 4, 4, 0, 0, 64, 32, kNotSupported, 0},
      {"block height 0", 0x03000001, 1, 2, 4, 4, 0, 64, 0, 32, kNotSupported, 0},
      {"predictor of 3-byte samples", 0x03000001, 3, 2, 1, 1, 1, 64, 64, 6, kNotSupported, 0},
      {"predictor of 3 samples", 0x03000001, 1, 3, 1, 1, 1, 64, 64, 3, kNotSupported, 0},
      {"pixels beyond the stream", 0x03000001, 1, 4, 100000, 100000, 0, 64, 64, 16,
       "Read past end of memory stream", 0},
      // Formats the writer never writes reach no factory (the swapped image's asserts).
      {"4-byte samples", 0x03000001, 4, 2, 2, 2, 0, 64, 64, 32, kNotSupported, 0},
      {"0 samples per pixel", 0x03000001, 1, 0, 2, 2, 0, 64, 64, 0, kNotSupported, 0},
      {"3 samples per pixel", 0x03000001, 2, 3, 2, 2, 0, 64, 64, 24, kNotSupported, 0},
  };
  for (const Case& c : cases) {
    PersistMemIOBuffer buffer;
    {
      PersistMemOStream os(buffer);
      WriteHeader(os, c.version, c.bytes, c.samples, c.width, c.height, c.predictor, c.blockWidth, c.blockHeight);
      std::vector<unsigned char> bytes(c.blockBytes);
      os.Write(bytes.data(), bytes.size());
    }
    PersistMemIStream is(buffer);
    // A new counter for each case, starting at 0.
    CountingFactory factory{&store};
    EXPECT_EQ(MessageOf([&] { ReconstituteImageFromStream(factory.Get(), is); }), c.message) << c.what;
    EXPECT_EQ(factory.calls, c.factoryCalls) << c.what;
  }
  PersistMemIOBuffer buffer;
  {
    PersistMemOStream os(buffer);
    // A header in order and its full 2 x 2 x 2 = 8 bytes of pixels, so the missing image from the
    // factory is the one reason left to refuse.
    WriteHeader(os, 0x03000001, 1, 2, 2, 2, 0, 64, 64);
    os.Write(std::vector<unsigned char>(8).data(), 8);
  }
  PersistMemIStream is(buffer);
  auto none = [](unsigned, unsigned, unsigned, unsigned) { return std::shared_ptr<ITiledImage>(); };
  EXPECT_EQ(MessageOf([&] { ReconstituteImageFromStream(none, is); }), kNotSupported);
}

TEST(TiledImageStream, ImagesTheRectangleFunctionsCannotFillAreRefused) {
  Platform::TakeShownAlerts();
  PersistMemIOBuffer buffer;
  {
    PersistMemOStream os(buffer);
    WriteHeader(os, 0x03000001, 1, 2, 2, 2, 0, 64, 64);
    std::vector<unsigned char> bytes(8);
    os.Write(bytes.data(), bytes.size());
  }
  PersistMemIStream is(buffer);
  // A factory that answers with another format than the one asked for.
  auto factory = [](unsigned, unsigned, unsigned w, unsigned h) { return std::make_shared<MemoryImage>(32, 2, w, h); };
  // The image has the size asked for but 32-bit samples. Unless its format is checked, the
  // transfer would move nothing and a blank image would be returned as read.
  EXPECT_EQ(MessageOf([&] { ReconstituteImageFromStream(factory, is); }), "The image's attributes are not supported");
  // And such an image is not written as a stream of blank blocks either.
  PersistMemIOBuffer out;
  PersistMemOStream os(out);
  // GetRect on such an image shows an alert and leaves the buffer as it was, so the writer has to
  // throw by itself.
  EXPECT_THROW(PersistImageToStream(std::make_shared<MemoryImage>(32, 2, 2, 2), os), Formatting::Exception);
  // One alert for the reading and the writing together.
  EXPECT_EQ(Alerts("Unsupported format"), 1u);
}
