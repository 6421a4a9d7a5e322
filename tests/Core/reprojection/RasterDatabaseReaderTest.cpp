/*
 * Writes small TIFF, JPEG and raw rasters to scratch files, opens each with a RasterDatabaseReader
 * and compares the pixels its accessors return with known values. These come from the pixel's
 * position or, for JPEG, from a separate decoding of the same bytes. An accessor covers the
 * rectangle from (x0, y0) to (x1, y1) with both corners included, and x0 greater than x1 means
 * that it runs across the right edge. The later tests cover repeated, concurrent and cancelled
 * loads from one reader.
 */
#include "RasterDatabaseReader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "rasterformats/TIFFFiles.h"
#include "File.h"
#include "Formatting.h"
#include "MessageOf.h"
#include "ThreadStuff.h"
#include "VrmRasterFormat.h"

using namespace VrmRasterFormat;

namespace {

// A scratch file removed at the end of the test.
struct ScratchFile {
  explicit ScratchFile(const std::string& name) : path(RasterScratchPath("RasterDatabaseReaderTest-" + name)) {}
  // The result of remove is ignored, so a file that was never written does no harm. Tests declare
  // the scratch file before the reader, which is thus destroyed before the file is removed.
  ~ScratchFile() { std::remove(path.c_str()); }
  void Write(const std::vector<uint8_t>& bytes) const {
    FILE* f = fopen(path.c_str(), "wb");
    // A failed assertion leaves just this function; the calling test goes on and fails later on
    // the missing file.
    ASSERT_TRUE(f);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
  }
  UTF8String Path() const { return UTF8String(path.c_str()); }
  std::string path;
};

// An 8-bit RGBA TIFF of width x height whose pixel (x, y) is R = 16x + y, G = x, B = y, A = 255.
LibtiffImage RGBAImage(uint32_t width, uint32_t height) {
  return RGBAImageOf(width, height, [](uint32_t x, uint32_t y) {
    return std::vector<uint8_t>{uint8_t(16 * x + y), uint8_t(x), uint8_t(y), 255};
  });
}

std::vector<uint8_t> PixelBytes(const RasterDatabasePixelAccessor& accessor, unsigned x, unsigned y) {
  std::vector<uint8_t> bytes(accessor.BytesPerPixel());
  accessor.GetPixel(x, y, bytes.data());
  return bytes;
}

// Has to stay in step with RGBAImage. Pixel (5, 2) is {82, 5, 2, 255}.
std::vector<uint8_t> Rgba(unsigned x, unsigned y) { return {uint8_t(16 * x + y), uint8_t(x), uint8_t(y), 255}; }

TEST(RasterDatabaseReader, PlateCarreeTIFFFactsAndSampleOrder) {
  ScratchFile file("rgba.tif");
  LibtiffImage image = RGBAImage(6, 3);
  // One pixel whose colour differs from its alpha: r, g, b, a must come back in that order.
  const uint8_t odd[4] = {0x30, 0x20, 0x10, 0x60};
  // Pixel (1, 1) of a 6-pixel row with 4 bytes per pixel starts at byte 28.
  std::memcpy(&image.pixels[(1 * 6 + 1) * 4], odd, 4);
  ASSERT_TRUE(WriteWithLibtiff(file.path, image));

  RasterDatabaseReader reader(file.Path());
  EXPECT_TRUE(reader.IsReadable());
  EXPECT_TRUE(reader.IsConformant());
  // The file carries no extent: being twice as wide as high is what makes it a plate carrée of the
  // whole world, with the limits checked below.
  EXPECT_TRUE(reader.IsPlateCarreeImage());
  EXPECT_EQ(reader.GetPixelsWide(), 6u);
  EXPECT_EQ(reader.GetPixelsHigh(), 3u);
  EXPECT_EQ(reader.GetBitsPerSample(), 8u);
  EXPECT_EQ(reader.GetSamplesPerPixel(), 4u);
  EXPECT_EQ(reader.GetColorSpace(), kRGBSpace);
  EXPECT_TRUE(reader.HasAlpha());
  EXPECT_EQ(reader.GetWest().Value(), -180.0);
  EXPECT_EQ(reader.GetNorth().Value(), 90.0);
  EXPECT_EQ(reader.GetEast().Value(), 180.0);
  EXPECT_EQ(reader.GetSouth().Value(), -90.0);
  EXPECT_EQ(reader.GetFormatName(), UTF8String("TIFF"));
  EXPECT_EQ(reader.GetGeneralReprojectionDatabase(), nullptr);
  unsigned w = 0, h = 0;
  EXPECT_FALSE(reader.HadBadAspectRatio(w, h));

  const auto accessor = reader.CreatePixelAccessor(0, 0, 5, 2, nullptr);
  EXPECT_EQ(PixelBytes(*accessor, 1, 1), std::vector<uint8_t>(odd, odd + 4));
  EXPECT_EQ(PixelBytes(*accessor, 5, 2), Rgba(5, 2));
}

TEST(RasterDatabaseReader, ImageNotTwiceAsWideAsHighIsUnreadable) {
  ScratchFile file("6x4.tif");
  ASSERT_TRUE(WriteWithLibtiff(file.path, RGBAImage(6, 4)));
  RasterDatabaseReader reader(file.Path());
  EXPECT_FALSE(reader.IsReadable());
  unsigned w = 0, h = 0;
  // The size is reported although the image was refused, so that a caller can name it in a
  // message.
  EXPECT_TRUE(reader.HadBadAspectRatio(w, h));
  EXPECT_EQ(w, 6u);
  EXPECT_EQ(h, 4u);
}

// Each layout the loader delivers gets its own pixel width; files without alpha become opaque.
TEST(RasterDatabaseReader, SampleLayoutsGiveTheirPixelWidths) {
  struct Case {
    uint16_t bits, samples, photometric;
    // A value of -1 means that there is no extra sample; otherwise the last sample is alpha.
    int extra;
    unsigned outSamples, pixelBytes;
  };
  const Case cases[] = {
      {8, 1, PHOTOMETRIC_MINISBLACK, -1, 2, 2},
      {16, 1, PHOTOMETRIC_MINISBLACK, -1, 2, 4},
      {8, 3, PHOTOMETRIC_RGB, -1, 4, 4},
      {16, 4, PHOTOMETRIC_RGB, EXTRASAMPLE_ASSOCALPHA, 4, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits, " << c.samples << " samples");
    ScratchFile file("layout.tif");
    LibtiffImage image = LayoutImage(4, 2, c.bits, c.samples, c.photometric, c.extra);
    const unsigned bytes = c.bits / 8;
    // Every sample of pixel (x, y) is 10 x + y (times 257 at 16 bits), alpha full.
    for (uint32_t y = 0; y < 2; ++y)
      for (uint32_t x = 0; x < 4; ++x)
        for (unsigned s = 0; s < c.samples; ++s) {
          const bool alpha = c.extra >= 0 && s == c.samples - 1u;
          // Multiplying by 257 repeats the byte in both halves of the 16-bit sample: 21 becomes
          // 0x1515. A swap of the two bytes would therefore go unnoticed here.
          const uint16_t v = alpha ? (bytes == 2 ? 0xFFFF : 0xFF) : uint16_t((10 * x + y) * (bytes == 2 ? 257 : 1));
          const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
          image.pixels.insert(image.pixels.end(), p, p + bytes);
        }
    ASSERT_TRUE(WriteWithLibtiff(file.path, image));

    RasterDatabaseReader reader(file.Path());
    ASSERT_TRUE(reader.IsReadable());
    EXPECT_EQ(reader.GetBitsPerSample(), c.bits);
    EXPECT_EQ(reader.GetSamplesPerPixel(), c.outSamples);
    EXPECT_EQ(reader.GetColorSpace(), c.outSamples == 4 ? kRGBSpace : kGrayscaleSpace);
    const auto accessor = reader.CreatePixelAccessor(1, 0, 3, 1, nullptr);
    ASSERT_EQ(accessor->BytesPerPixel(), c.pixelBytes);
    std::vector<uint8_t> expected;
    // The pixel read back is (2, 1), hence 10 * 2 + 1 = 21. All its colour samples are equal and
    // the last output sample is full alpha, so 8-bit grey gives {21, 255}.
    const uint16_t colour = uint16_t(21 * (bytes == 2 ? 257 : 1)), full = bytes == 2 ? 0xFFFF : 0xFF;
    for (unsigned s = 0; s < c.outSamples; ++s) {
      const uint16_t v = s + 1 == c.outSamples ? full : colour;
      const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
      expected.insert(expected.end(), p, p + bytes);
    }
    EXPECT_EQ(PixelBytes(*accessor, 2, 1), expected);
  }
}

TEST(RasterDatabaseReader, WrappedAccessorHoldsColumnsAcrossTheRightEdge) {
  ScratchFile file("wrap.tif");
  const unsigned W = 8;
  ASSERT_TRUE(WriteWithLibtiff(file.path, RGBAImage(W, 4)));
  RasterDatabaseReader reader(file.Path());
  // From column 6 to column 1 of 8: the accessor holds columns 6, 7, 0 and 1 of row 0.
  const auto accessor = reader.CreatePixelAccessor(W - 2, 0, 1, 0, nullptr);
  for (unsigned x : {W - 2, W - 1, 0u, 1u}) EXPECT_EQ(PixelBytes(*accessor, x, 0), Rgba(x, 0)) << x;
  struct Outside {
    unsigned x, y;
  };
  // The first two are the columns just past either end of the wrapped range; then come a column
  // the image does not have and a row below the rectangle.
  for (const Outside& o : {Outside{2, 0}, Outside{W - 3, 0}, Outside{W, 0}, Outside{0, 1}}) {
    EXPECT_EQ(MessageOf([&] { PixelBytes(*accessor, o.x, o.y); }),
              "RasterDatabasePixelAccessor bad pixel index")
        << o.x << ", " << o.y;
  }

  // A plain rectangle refuses columns and rows on either side of it.
  const auto plain = reader.CreatePixelAccessor(2, 1, 4, 2, nullptr);
  EXPECT_EQ(PixelBytes(*plain, 4, 2), Rgba(4, 2));
  for (const Outside& o : {Outside{1, 1}, Outside{5, 1}, Outside{2, 0}, Outside{2, 3}})
    EXPECT_EQ(MessageOf([&] { PixelBytes(*plain, o.x, o.y); }), "RasterDatabasePixelAccessor bad pixel index");
}

TEST(RasterDatabaseReader, InvalidRegionsAreRefused) {
  ScratchFile file("region.tif");
  ASSERT_TRUE(WriteWithLibtiff(file.path, RGBAImage(8, 4)));
  RasterDatabaseReader reader(file.Path());
  EXPECT_THROW(reader.CreatePixelAccessor(0, 1, 0, 0, nullptr), Formatting::Exception);
  struct Region {
    unsigned x0, y0, x1, y1;
  };
  // Rows in the wrong order, then one coordinate after another equal to the image's width or
  // height, which is one too many. Columns in the wrong order are missing from the list because
  // they mean a wrapped rectangle.
  for (const Region& r : {Region{0, 2, 3, 1}, Region{8, 0, 1, 0}, Region{0, 0, 8, 0}, Region{0, 0, 1, 4},
                          Region{0, 4, 1, 4}}) {
    EXPECT_EQ(MessageOf([&] { reader.CreatePixelAccessor(r.x0, r.y0, r.x1, r.y1, nullptr); }),
              "RasterDatabasePixelAccessor::CreatePixelAccessor invalid region")
        << r.x0 << " " << r.y0 << " " << r.x1 << " " << r.y1;
  }
}

// A 4 x 2 headerless VrmRaw raster is 24 bytes of RGB; with a header it carries its extent.
TEST(RasterDatabaseReader, VrmRawRastersWithAndWithoutHeader) {
  std::vector<uint8_t> raw(24);
  for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = uint8_t(i);
  struct Case {
    const char* name;
    bool readable;
  };
  // Without a header the name decides: the raw extension in either case, or no extension, is
  // accepted. The size follows from the length: twice as wide as high at 3 bytes per pixel, 24
  // bytes give 4 x 2.
  for (const Case& c : {Case{"bare.raw", true}, Case{"bare", true}, Case{"bare.RAW", true}, Case{"bare.dat", false}}) {
    ScratchFile file(c.name);
    file.Write(raw);
    RasterDatabaseReader reader(file.Path());
    EXPECT_EQ(reader.IsReadable(), c.readable) << c.name;
    EXPECT_FALSE(reader.IsConformant()) << c.name;
    EXPECT_FALSE(reader.IsPlateCarreeImage()) << c.name;
    if (!c.readable) continue;
    EXPECT_EQ(reader.GetFormatName(), UTF8String("VrmRaw"));
    EXPECT_EQ(reader.GetPixelsWide(), 4u);
    EXPECT_EQ(reader.GetPixelsHigh(), 2u);
    const auto accessor = reader.CreatePixelAccessor(3, 1, 0, 1, nullptr);
    // Pixel (3, 1) starts at byte 3 * (1 * 4 + 3) = 21 and pixel (0, 1) at byte 12; the opaque
    // alpha is added by the reader.
    EXPECT_EQ(PixelBytes(*accessor, 3, 1), (std::vector<uint8_t>{21, 22, 23, 255}));
    EXPECT_EQ(PixelBytes(*accessor, 0, 1), (std::vector<uint8_t>{12, 13, 14, 255}));
  }

  std::vector<uint8_t> header(128, 0);
  std::memcpy(header.data(), "VrmR", 4);
  auto putDouble = [&](std::size_t at, double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    // Stores the most significant byte first, whatever the byte order of the machine running the
    // test.
    for (int i = 0; i < 8; ++i) header[at + i] = uint8_t(bits >> (56 - 8 * i));
  };
  // West, north, east and south in degrees, in the order in which they are read back below.
  putDouble(8, -10.5);
  putDouble(16, 50);
  putDouble(24, 30);
  putDouble(32, 20.25);
  header[43] = 4;
  header[47] = 2;
  header.insert(header.end(), raw.begin(), raw.end());
  // The extension refused above for a bare raster is accepted here, since the header identifies
  // the file.
  ScratchFile file("header.dat");
  file.Write(header);
  RasterDatabaseReader reader(file.Path());
  EXPECT_TRUE(reader.IsReadable());
  EXPECT_TRUE(reader.IsConformant());
  EXPECT_EQ(reader.GetWest().Value(), -10.5);
  EXPECT_EQ(reader.GetNorth().Value(), 50.0);
  EXPECT_EQ(reader.GetEast().Value(), 30.0);
  EXPECT_EQ(reader.GetSouth().Value(), 20.25);
}

TEST(RasterDatabaseReader, UnknownAndMissingFiles) {
  ScratchFile text("notes.txt");
  text.Write(std::vector<uint8_t>(100, 'x'));
  RasterDatabaseReader reader(text.Path());
  EXPECT_FALSE(reader.IsReadable());
  unsigned w = 1, h = 1;
  EXPECT_FALSE(reader.HadBadAspectRatio(w, h));
  // An unreadable reader refuses even a single pixel, with the same message as a bad rectangle.
  EXPECT_EQ(MessageOf([&] { reader.CreatePixelAccessor(0, 0, 0, 0, nullptr); }),
            "RasterDatabasePixelAccessor::CreatePixelAccessor invalid region");

  ScratchFile missing("missing.tif");
  // A missing file throws from the constructor, while a file of unknown content gives a reader
  // that reports itself unreadable.
  EXPECT_THROW(RasterDatabaseReader{missing.Path()}, File::Exception);
}

// A 16 x 8 RGB JPEG file and its rows as our own decoder reads them.
struct JPEGFixture {
  static constexpr unsigned W = 16, H = 8;
  JPEGFixture() : file("fixture.jpg") {
    VectorStream stream;
    {
      // The inner block destroys the writer before the bytes are used, so whatever it writes at
      // its end is included.
      scoped_image_readerwriter_ptr<IJPEGWriter> writer(JPEGWriterFactory(&stream));
      EXPECT_TRUE(writer->SetRequiredAttributes(kRGBSpace, W, H, 8, 3, false));
      for (unsigned y = 0; y < H; ++y) {
        std::vector<uint8_t> row;
        for (unsigned x = 0; x < W; ++x) row.insert(row.end(), {uint8_t(16 * x), uint8_t(32 * y), uint8_t(128)});
        EXPECT_TRUE(writer->SetNextScanLine(row.data()));
      }
    }
    file.Write(stream.bytes);
    // The decoder reads the same stream, which the writer has left at its end.
    stream.position = 0;
    scoped_image_readerwriter_ptr<IJPEGReader> decoder(JPEGReaderFactory(&stream));
    // Without a decoder the rows stay empty. A constructor cannot use a fatal assertion, so the
    // tests check the number of rows before they index them. JPEG is lossy, which is why the
    // decoded rows and not the source values are the reference.
    if (decoder) rows = ReadRows(*decoder, H);
  }
  std::vector<uint8_t> Decoded(unsigned x, unsigned y) const {
    return {rows[y][3 * x], rows[y][3 * x + 1], rows[y][3 * x + 2], 255};
  }
  // Whether the accessor of (x0, y0, x1, y1) holds the decoded pixels.
  bool Holds(const RasterDatabasePixelAccessor& accessor, unsigned x0, unsigned y0, unsigned x1, unsigned y1) const {
    // The column loop tests x1 after the comparison and wraps at W: 14 to 2 visits 14, 15, 0, 1
    // and 2. A column x1 of W or more would never be reached, and the loop would not end.
    for (unsigned y = y0; y <= y1; ++y)
      for (unsigned x = x0;; x = (x + 1) % W) {
        if (PixelBytes(accessor, x, y) != Decoded(x, y)) return false;
        if (x == x1) break;
      }
    return true;
  }
  ScratchFile file;
  Rows rows;
};

// JPEG readers cannot seek: each load after the first reopens the reader over the same stream.
TEST(RasterDatabaseReader, SuccessiveAccessorsFromAJPEG) {
  const JPEGFixture jpeg;
  ASSERT_EQ(jpeg.rows.size(), jpeg.H);
  RasterDatabaseReader reader(jpeg.file.Path());
  ASSERT_TRUE(reader.IsReadable());
  EXPECT_EQ(reader.GetFormatName(), UTF8String("JPEG"));
  struct Region {
    unsigned x0, y0, x1, y1;
  };
  // The second rectangle starts at row 3 after the first has read to the last row, so the reader
  // has to go back in the file.
  for (const Region& r : {Region{0, 0, jpeg.W - 1, jpeg.H - 1}, Region{14, 3, 2, 5}, Region{1, 6, 1, 7}}) {
    const auto accessor = reader.CreatePixelAccessor(r.x0, r.y0, r.x1, r.y1, nullptr);
    EXPECT_TRUE(jpeg.Holds(*accessor, r.x0, r.y0, r.x1, r.y1)) << r.x0 << " " << r.y0 << " " << r.x1 << " " << r.y1;
  }
}

// Threads sharing one reader load one at a time.
TEST(RasterDatabaseReader, ConcurrentAccessorsShareOneReader) {
  const JPEGFixture jpeg;
  ASSERT_EQ(jpeg.rows.size(), jpeg.H);
  RasterDatabaseReader reader(jpeg.file.Path());
  std::vector<std::thread> threads;
  std::atomic<int> good{0};
  for (unsigned t = 0; t < 6; ++t)
    threads.emplace_back([&, t] {
      for (unsigned i = 0; i < 5; ++i) {
        // Threads and passes ask for different first rows, so each load needs its own starting
        // point in the shared stream.
        const unsigned y0 = (t + i) % jpeg.H;
        const auto accessor = reader.CreatePixelAccessor(t, y0, jpeg.W - 1, jpeg.H - 1, nullptr);
        // Counted here and checked once after the join: 6 threads with 5 loads each make 30.
        if (jpeg.Holds(*accessor, t, y0, jpeg.W - 1, jpeg.H - 1)) ++good;
      }
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(good.load(), 30);
}

TEST(RasterDatabaseReader, XplanetEarthOpensAsAPlateCarreeJPEG) {
  const char* path = "/usr/share/xplanet/images/earth.jpg";
  if (!File::Exist(UTF8String(path))) GTEST_SKIP() << "xplanet-images is not installed";
  RasterDatabaseReader reader{UTF8String(path)};
  EXPECT_TRUE(reader.IsReadable());
  EXPECT_TRUE(reader.IsConformant());
  EXPECT_TRUE(reader.IsPlateCarreeImage());
  EXPECT_EQ(reader.GetFormatName(), UTF8String("JPEG"));
  EXPECT_EQ(reader.GetPixelsWide(), 2048u);
  EXPECT_EQ(reader.GetPixelsHigh(), 1024u);
  EXPECT_EQ(reader.GetSamplesPerPixel(), 4u);
  // Wraps across the right edge, columns 2040 to 2047 and 0 to 7, and includes the image's last
  // row.
  const auto accessor = reader.CreatePixelAccessor(2040, 1000, 7, 1023, nullptr);
  // The picture's colours are not known here, but the alpha is: JPEG stores none, so it has to be
  // opaque.
  EXPECT_EQ(PixelBytes(*accessor, 7, 1023)[3], 255);
}

// A cancelled thread neither loads nor keeps the reader's lock.
TEST(RasterDatabaseReader, CancellationLeavesTheReaderUsable) {
  ScratchFile file("cancel.tif");
  ASSERT_TRUE(WriteWithLibtiff(file.path, RGBAImage(8, 4)));
  RasterDatabaseReader reader(file.Path());
  // The cancel flag belongs to a thread, so the cancelled load runs on its own one and the main
  // thread stays unaffected.
  std::thread worker([&] {
    volatile bool flag = true;
    scoped_thread_cancel_flag install(&flag);
    EXPECT_THROW(reader.CreatePixelAccessor(0, 0, 7, 3, nullptr), cancel_exception);
  });
  worker.join();
  // If the cancelled load had kept the lock, this call would wait for ever.
  const auto accessor = reader.CreatePixelAccessor(0, 0, 7, 3, nullptr);
  EXPECT_EQ(PixelBytes(*accessor, 7, 3), Rgba(7, 3));
}

}  // namespace
