// Loading rectangles of raster files into tiled images, through a fake reader.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ImageTiling.h"
#include "MessageOf.h"
#include "PixelMap.h"
#include "SwappedTiledImage.h"
#include "ThreadStuff.h"
#include "TiledImageUtils.h"
#include "VrmRasterFormat.h"
#include "VrmRasterFormatLoader.h"

using TiledImageUtils::VrmRasterFormatLoader;

namespace {

// Sample k of pixel (x, y); the 16-bit form has distinct bytes.
unsigned Sample(unsigned x, unsigned y, unsigned k, unsigned bits) {
  // Pixel (1, 2), sample 1 gives 7 + 26 + 61 = 94, and in 16 bits 94 * 256 + 161 = 24225. The two
  // bytes add up to 255, which is odd, so they always differ and a swap of bytes shows up.
  const unsigned v = (x * 7 + y * 13 + k * 61) & 0xFF;
  return bits == 16 ? v * 256 + (255 - v) : v;
}

// Null turns logging off. A test points this at its own local vector and must set it back to null
// before that vector goes away. The reader and the image write to the same list, which is what
// makes the order of reads and tile locks visible.
std::vector<std::string>* gEvents = nullptr;
void Log(const std::string& event) {
  if (gEvents) gEvents->push_back(event);
}

// Rows of Sample values; colour samples then alpha once enabled.
class FakeReader : public VrmRasterFormat::IImageReader {
 public:
  FakeReader(VrmRasterFormat::ColorSpace space, unsigned bits, bool alpha, unsigned width, unsigned height)
      : fSpace(space), fBits(bits), fAlpha(alpha), fWidth(width), fHeight(height) {}
  const char* GetReaderName() override { return "fake"; }
  VrmRasterFormat::ColorSpace GetColorSpace() override { return fSpace; }
  unsigned GetBitsPerSample() override { return fBits; }
  // The count grows by one once alpha is enabled, so RGB goes from 3 to 4. Row size and pixel
  // layout both follow from it.
  unsigned GetSamplesPerPixel() override { return VrmRasterFormat::ColorSpaceChannels(fSpace) + (fEnabled ? 1 : 0); }
  bool HasAlpha() override { return fAlpha; }
  // Has no effect on a source without alpha, so the loader may call it without asking first.
  void EnableAlpha() override { fEnabled = fAlpha; }
  unsigned GetWidth() override { return fWidth; }
  unsigned GetHeight() override { return fHeight; }
  bool GetResolution(double&, double&, VrmRasterFormat::ResolutionUnits&) override { return false; }
  unsigned GetScanLineBytes() override {
    // One byte less than a row needs: 8 RGB pixels of 8 bits take 24 bytes and this reports 23.
    if (fShortLines) return fWidth * GetSamplesPerPixel() * fBits / 8 - 1;
    return unsigned(VrmRasterFormat::ScanLineBytes(fBits, fWidth, GetSamplesPerPixel()));
  }
  bool GetNextScanLine(void* row) override {
    // The row advances and is logged before the failure check, so a failed read still appears as
    // the last event.
    const unsigned y = fRow++;
    Log("read " + std::to_string(y));
    if (y == fFailAt || y >= fHeight) return false;
    const unsigned samples = GetSamplesPerPixel();
    for (unsigned x = 0; x < fWidth; ++x)
      for (unsigned k = 0; k < samples; ++k) {
        const unsigned v = Sample(x, y, k, fBits);
        if (fBits == 16)
          static_cast<uint16_t*>(row)[x * samples + k] = uint16_t(v);
        else
          static_cast<uint8_t*>(row)[x * samples + k] = uint8_t(v);
      }
    return true;
  }
  bool SupportsSeekToScanLine() override { return fSeekable; }
  void SeekToScanLine(unsigned row) override {
    Log("seek " + std::to_string(row));
    fRow = row;
  }

  // Tests set these switches after construction and before the load.
  bool fSeekable = false, fShortLines = false;
  // The largest unsigned value, a row that no test reaches, so by default reads fail only past the
  // last row.
  unsigned fFailAt = ~0u;

 private:
  VrmRasterFormat::ColorSpace fSpace;
  unsigned fBits;
  bool fAlpha, fEnabled = false;
  unsigned fWidth, fHeight;
  unsigned fRow = 0;
};

// A swapped image that logs the locking of its tiles.
class LoggingImage : public SwappedTiledImage<unsigned char, 4> {
 public:
  using SwappedTiledImage::SwappedTiledImage;
  void* LockTileImpl(unsigned index) override {
    // Logged ahead of the real lock, so the entry marks the moment the loader first asks for the
    // tile.
    Log("lock " + std::to_string(index));
    return SwappedTiledImage::LockTileImpl(index);
  }
};

struct Store {
  // Declared before file, which keeps its address; members are destroyed in reverse order, so the
  // store lets go of the file first. Tests declare the Store ahead of their images for the same
  // reason.
  TileCache cache{64 * 4096};
  std::shared_ptr<TileBackingFile> file = std::make_shared<TileBackingFile>(0, &cache);
  std::shared_ptr<ITiledImage> For(const VrmRasterFormatLoader& loader, unsigned width, unsigned height) {
    // The sample size and count come from the loader, so the image has the format that Load
    // expects.
    return SwappedTiledImageFactory(file, loader.BytesPerSample(), loader.SamplesPerPixel(), width, height);
  }
};

// Pixel (x, y) of the image as samples.
std::vector<unsigned> PixelAt(const std::shared_ptr<ITiledImage>& image, unsigned x, unsigned y) {
  // Eight bytes hold the largest pixel used here, four samples of two bytes.
  unsigned char bytes[8];
  TiledImageUtils::GetRect(image, x, y, 1, 1, bytes, 0);
  std::vector<unsigned> samples;
  for (unsigned k = 0; k < image->GetSamplesPerPixel(); ++k) {
    if (image->GetBitsPerSample() == 16) {
      uint16_t v;
      // Copying the bytes avoids reading a uint16_t through a pointer into a char array, which
      // need not be aligned for it.
      std::memcpy(&v, bytes + 2 * k, 2);
      samples.push_back(v);
    } else {
      samples.push_back(bytes[k]);
    }
  }
  return samples;
}

const char* kLarger = "VrmRasterFormatLoader cannot load a region larger than the source image";

}  // namespace

TEST(VrmRasterFormatLoader, FormatTable) {
  using namespace VrmRasterFormat;
  struct Case {
    ColorSpace space;
    unsigned bits;
    bool alpha;
    bool canLoad;
    unsigned bytes, samples;
    const char* error;
  };
  // The destination has an alpha sample whether or not the source has one, so grayscale makes 2
  // samples and RGB makes 4.
  const Case cases[] = {
      {kGrayscaleSpace, 8, true, true, 1, 2, ""},   {kGrayscaleSpace, 8, false, true, 1, 2, ""},
      {kGrayscaleSpace, 16, true, true, 2, 2, ""},  {kGrayscaleSpace, 16, false, true, 2, 2, ""},
      {kRGBSpace, 8, true, true, 1, 4, ""},         {kRGBSpace, 8, false, true, 1, 4, ""},
      {kRGBSpace, 16, true, true, 2, 4, ""},        {kRGBSpace, 16, false, true, 2, 4, ""},
      {kCMYKSpace, 8, false, false, 0, 0, "Unsupported image color space"},
      {kCIELABSpace, 8, false, false, 0, 0, "Unsupported image color space"},
      {kGrayscaleSpace, 1, false, false, 1, 2, "Unsupported image bits per sample"},
      {kRGBSpace, 32, true, false, 1, 4, "Unsupported image bits per sample"},
  };
  Store store;
  for (const Case& c : cases) {
    FakeReader reader(c.space, c.bits, c.alpha, 5, 4);
    VrmRasterFormatLoader loader(&reader);
    const std::string what = std::to_string(c.space) + "/" + std::to_string(c.bits) + (c.alpha ? "+a" : "");
    EXPECT_EQ(loader.CanLoad(), c.canLoad) << what;
    EXPECT_EQ(loader.Error().Units(), c.error) << what;
    // Formats that cannot be loaded end here, with the refusal and its text checked.
    if (!c.canLoad) continue;
    EXPECT_EQ(loader.BytesPerSample(), c.bytes) << what;
    EXPECT_EQ(loader.SamplesPerPixel(), c.samples) << what;
    // The fake counts alpha only after EnableAlpha, so a 4 for RGB shows that the loader has
    // already called it.
    EXPECT_EQ(reader.GetSamplesPerPixel(), (c.space == kRGBSpace ? 3u : 1u) + (c.alpha ? 1 : 0)) << what;
    auto image = store.For(loader, 5, 4);
    // Both corners are inclusive: 0, 0 to 4, 3 covers 5 columns and 4 rows.
    loader.Load(image, 0, 0, 4, 3, nullptr);
    const unsigned colours = c.space == kRGBSpace ? 3 : 1, full = c.bits == 16 ? 0xFFFF : 0xFF;
    for (unsigned y = 0; y < 4; ++y)
      for (unsigned x = 0; x < 5; ++x) {
        std::vector<unsigned> expected;
        for (unsigned k = 0; k < colours; ++k) expected.push_back(Sample(x, y, k, c.bits));
        // A source without alpha must come out fully opaque, 0xFF or 0xFFFF according to the
        // sample size.
        expected.push_back(c.alpha ? Sample(x, y, colours, c.bits) : full);
        ASSERT_EQ(PixelAt(image, x, y), expected) << what << " at " << x << ", " << y;
      }
  }
}

TEST(VrmRasterFormatLoader, WrappedColumnsJoinAcrossTheSeam) {
  Store store;
  const unsigned W = 50;
  FakeReader reader(VrmRasterFormat::kRGBSpace, 8, false, W, 6);
  VrmRasterFormatLoader loader(&reader);
  auto image = store.For(loader, 20, 3);
  // The left column 40 is greater than the right column 9, which means wrapping: columns 40 to 49
  // and then 0 to 9, 20 in all. Rows 2 to 4 make the height of 3.
  loader.Load(image, W - 10, 2, 9, 4, nullptr);
  for (unsigned y = 0; y < 3; ++y)
    for (unsigned x = 0; x < 20; ++x) {
      // Destination column 9 comes from source column 49, and column 10 from source column 0.
      const unsigned sx = x < 10 ? W - 10 + x : x - 10;
      EXPECT_EQ(PixelAt(image, x, y), (std::vector<unsigned>{Sample(sx, y + 2, 0, 8), Sample(sx, y + 2, 1, 8),
                                                             Sample(sx, y + 2, 2, 8), 255}))
          << x << ", " << y;
    }
}

TEST(VrmRasterFormatLoader, RowsAreReadInOrderAndWrittenInBandsOf32) {
  Store store;
  std::vector<std::string> events;
  gEvents = &events;
  FakeReader reader(VrmRasterFormat::kRGBSpace, 8, true, 10, 40);
  VrmRasterFormatLoader loader(&reader);
  // At 10 x 33 the image is one tile wide and two tall: tile 0 holds rows 0 to 31 and tile 1 holds
  // row 32 alone.
  auto image = std::make_shared<LoggingImage>(10, 33, store.file);  // 32 x 32 tiles
  std::vector<unsigned> rows;
  loader.Load(image, 0, 2, 9, 34, [&](unsigned row) { rows.push_back(row); });
  // Logging stops here, so tile locks made by the checks below stay out of the list.
  gEvents = nullptr;
  std::vector<std::string> expected = {"read 0", "read 1"};  // skipped without seeking
  // Source rows 2 to 33 fill the first band of 32 and are all read before its tile is locked once.
  // Row 34 is left as a band of one.
  for (unsigned r = 2; r < 34; ++r) expected.push_back("read " + std::to_string(r));
  expected.push_back("lock 0");
  expected.push_back("read 34");
  expected.push_back("lock 1");
  EXPECT_EQ(events, expected);
  ASSERT_EQ(rows.size(), 33u);
  // The callback counts destination rows from 0, not the source rows from 2.
  for (unsigned i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i], i);
  EXPECT_EQ(PixelAt(image, 3, 32), (std::vector<unsigned>{Sample(3, 34, 0, 8), Sample(3, 34, 1, 8),
                                                          Sample(3, 34, 2, 8), Sample(3, 34, 3, 8)}));
}

TEST(VrmRasterFormatLoader, SeekingReadersSkipNothingAndPhaseProgressAdvances) {
  Store store;
  std::vector<std::string> events;
  gEvents = &events;
  FakeReader reader(VrmRasterFormat::kGrayscaleSpace, 16, false, 4, 10);
  reader.fSeekable = true;
  VrmRasterFormatLoader loader(&reader);
  auto image = store.For(loader, 4, 2);
  volatile float phase = -1;
  set_current_thread_phase_progress_address(&phase);
  loader.Load(image, 0, 7, 3, 8, nullptr);
  // The address belongs to a local variable, so it is withdrawn before that variable goes out of
  // scope.
  set_current_thread_phase_progress_address(nullptr);
  gEvents = nullptr;
  EXPECT_EQ(events, (std::vector<std::string>{"seek 7", "read 7", "read 8"}));
  // The value left behind is 1 / 2, the second of two rows counted from zero, and not 1.
  EXPECT_EQ(phase, 0.5f);
  EXPECT_EQ(PixelAt(image, 1, 1), (std::vector<unsigned>{Sample(1, 8, 0, 16), 0xFFFF}));
}

TEST(VrmRasterFormatLoader, Errors) {
  Store store;
  struct Case {
    const char* what;
    unsigned x0, y0, x1, y1, destWidth, destHeight;
    const char* message;
  };
  const unsigned W = 20, H = 10;
  // The first five destinations have the size their corners would give, so the region itself has
  // to be refused. Rows do not wrap as columns do, hence y1 < y0 is an error. With x0 = 0xFFFFFFF0
  // the unsigned width W - x0 + x1 + 1 would come to a harmless-looking 40, so x0 must be compared
  // with W directly.
  const Case cases[] = {
      {"y1 = H", 0, 0, W - 1, H, W, H + 1, kLarger},
      {"y1 < y0", 0, 5, W - 1, 4, W, 1, kLarger},
      {"x0 = W", W, 0, 3, 0, 4, 1, kLarger},
      {"x1 = W", 0, 0, W, 0, W + 1, 1, kLarger},
      {"x0 far outside, wrapping", 0xFFFFFFF0u, 0, 3, 0, 4, 1, kLarger},
      {"one pixel too wide", 0, 0, W - 1, H - 1, W + 1, H,
       "VrmRasterFormatLoader destination image has incorrect size"},
      {"one pixel too short", 0, 0, W - 1, H - 1, W, H - 1,
       "VrmRasterFormatLoader destination image has incorrect size"},
  };
  for (const Case& c : cases) {
    FakeReader reader(VrmRasterFormat::kRGBSpace, 8, false, W, H);
    VrmRasterFormatLoader loader(&reader);
    auto image = store.For(loader, c.destWidth, c.destHeight);
    EXPECT_EQ(MessageOf([&] { loader.Load(image, c.x0, c.y0, c.x1, c.y1, nullptr); }), c.message) << c.what;
  }
  // A destination of another format is refused rather than overrun.
  FakeReader gray(VrmRasterFormat::kGrayscaleSpace, 8, false, W, H);
  VrmRasterFormatLoader grayLoader(&gray);
  // The size fits the region, but a pixel takes 8 bytes where the loader produces 2, so the
  // refusal must come from the format.
  auto rgba16 = SwappedTiledImageFactory(store.file, 2, 4, W, 1);
  EXPECT_EQ(MessageOf([&] { grayLoader.Load(rgba16, 0, 0, W - 1, 0, nullptr); }),
            "The image's attributes are not supported");
}

TEST(VrmRasterFormatLoader, ReadFailuresStopTheLoad) {
  Store store;
  std::vector<std::string> events;
  gEvents = &events;
  // Failing while skipping the rows above y0: nothing is written.
  FakeReader skipping(VrmRasterFormat::kRGBSpace, 8, false, 8, 40);
  skipping.fFailAt = 2;
  VrmRasterFormatLoader skipLoader(&skipping);
  auto image = std::make_shared<LoggingImage>(8, 30, store.file);
  EXPECT_EQ(MessageOf([&] { skipLoader.Load(image, 0, 5, 7, 34, nullptr); }), "Error while reading image data");
  // No lock entry follows the failed read, which shows that no tile was touched.
  EXPECT_EQ(events, (std::vector<std::string>{"read 0", "read 1", "read 2"}));
  // Rows too short for the format are refused before any is read.
  events.clear();
  FakeReader shortRows(VrmRasterFormat::kRGBSpace, 8, false, 8, 40);
  // Set before the loader is made, so the short length is what it sees from the start.
  shortRows.fShortLines = true;
  VrmRasterFormatLoader shortLoader(&shortRows);
  EXPECT_EQ(MessageOf([&] { shortLoader.Load(image, 0, 0, 7, 29, nullptr); }), "Error while reading image data");
  EXPECT_TRUE(events.empty());
  // Failing in the second band keeps the first.
  events.clear();
  FakeReader late(VrmRasterFormat::kRGBSpace, 8, false, 8, 40);
  // Row 33 is the second row of the second band, so row 32 has been read by then but not written.
  late.fFailAt = 33;
  VrmRasterFormatLoader lateLoader(&late);
  auto tall = std::make_shared<LoggingImage>(8, 40, store.file);
  EXPECT_EQ(MessageOf([&] { lateLoader.Load(tall, 0, 0, 7, 39, nullptr); }), "Error while reading image data");
  gEvents = nullptr;
  EXPECT_EQ(events.back(), "read 33");
  EXPECT_EQ(PixelAt(tall, 2, 31)[0], Sample(2, 31, 0, 8));
  // Row 32 would give Sample(2, 32, 0, 8) = 430 & 0xFF = 174, so the 0 shows that the unfinished
  // band was dropped.
  EXPECT_EQ(PixelAt(tall, 2, 32)[0], 0u);
}

TEST(VrmRasterFormatLoader, CancellationIsHonouredBeforeEachRow) {
  Store store;
  FakeReader reader(VrmRasterFormat::kRGBSpace, 8, false, 8, 8);
  VrmRasterFormatLoader loader(&reader);
  auto image = store.For(loader, 8, 8);
  volatile bool cancel = false;
  // Declared after cancel, so the flag is uninstalled before the variable it points to is gone.
  scoped_thread_cancel_flag install(&cancel);
  // The flag goes up while row 2 is reported, so a load that did not look again before the
  // remaining rows would finish without throwing.
  EXPECT_THROW(loader.Load(image, 0, 0, 7, 7, [&](unsigned row) {
    if (row == 2) cancel = true;
  }),
               cancel_exception);
}

// Shared with a pool, the rows land as a lone loader writes them, over several groups
// of bands and a short last band, with wrapped columns; progress still counts each row in order.
TEST(VrmRasterFormatLoader, PoolWritesWhatTheLoneLoaderWrites) {
  using namespace VrmRasterFormat;
  struct Case {
    ColorSpace space;
    unsigned bits;
    bool alpha;
    unsigned x0, y0, x1, y1;
  };
  // 600 rows make 18 bands of 32 and a last one of 24.
  const unsigned W = 7, H = 600;
  // The second case wraps from column 5 to column 1, four columns in all. The fourth wraps from 4
  // to 3 and so takes the full width in shifted order. The last has 13 rows, less than a single
  // band.
  const Case cases[] = {
      {kRGBSpace, 8, true, 0, 0, W - 1, H - 1},     {kRGBSpace, 8, false, 5, 3, 1, 560},
      {kRGBSpace, 16, true, 0, 17, W - 1, 300},     {kGrayscaleSpace, 16, false, 4, 0, 3, H - 1},
      {kGrayscaleSpace, 8, true, 0, 250, W - 1, 262},
  };
  thread_pool pool(3);
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.space) + "/" + std::to_string(c.bits) + " from row " +
                             std::to_string(c.y0);
    // With wrapping, the width is the columns from x0 to the right edge plus those from 0 to x1: 7
    // - 5 + 1 + 1 = 4 for the second case.
    const unsigned width = c.x1 >= c.x0 ? c.x1 - c.x0 + 1 : W - c.x0 + c.x1 + 1, height = c.y1 - c.y0 + 1;
    std::vector<uint64_t> pixels[2];
    for (int shared = 0; shared < 2; ++shared) {
      // The fake reader moves forward through its rows, so each pass needs a new one starting at
      // row 0.
      FakeReader reader(c.space, c.bits, c.alpha, W, H);
      VrmRasterFormatLoader loader(&reader);
      const unsigned bits = 8 * loader.BytesPerSample() * loader.SamplesPerPixel();
      // Only the map whose pixel size matches is given the full size; the other two are 1 x 1
      // placeholders.
      PixelMap<16> map16(bits == 16 ? width : 1, bits == 16 ? height : 1);
      PixelMap<32> map32(bits == 32 ? width : 1, bits == 32 ? height : 1);
      PixelMap<64> map64(bits == 64 ? width : 1, bits == 64 ? height : 1);
      void* map = bits == 16 ? static_cast<void*>(&map16) : bits == 32 ? static_cast<void*>(&map32) : &map64;
      // The wrapper works on the map through a bare pointer, so the maps are declared first and
      // outlive it.
      auto image = std::make_shared<ImageTiling::GenericWrapper>(map, static_cast<unsigned char>(bits),
                                                                 static_cast<unsigned char>(loader.SamplesPerPixel()));
      std::vector<unsigned> rows;
      // The first pass gives no pool and the second the shared one; the rows must be reported in
      // order from 0 either way.
      loader.Load(image, c.x0, c.y0, c.x1, c.y1, [&](unsigned row) { rows.push_back(row); },
                  shared ? &pool : nullptr);
      ASSERT_EQ(rows.size(), height) << what;
      for (unsigned i = 0; i < height; ++i) ASSERT_EQ(rows[i], i) << what;
      for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
          pixels[shared].push_back(bits == 16 ? map16.Get(x, y) : bits == 32 ? map32.Get(x, y) : map64.Get(x, y));
    }
    EXPECT_EQ(pixels[1], pixels[0]) << what;
    // Two blank images would be equal as well, so the lone result must also hold something other
    // than zeros.
    EXPECT_NE(pixels[0], std::vector<uint64_t>(pixels[0].size(), 0)) << what;
  }
}
