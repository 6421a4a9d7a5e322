/*
 * Builds raster files in memory, hands them to VrmRawReaderFactory through a memory adapter and
 * checks what the resulting reader reports and delivers. The helpers write a 128-byte header,
 * either big-endian fields or zeros, in front of patterned pixel bytes. One test runs a table of
 * accepted and rejected layouts through the getters, and the other two compare delivered rows with
 * slices of the source bytes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "RasterFiles.h"
#include "VrmRasterFormat.h"

using namespace VrmRasterFormat;

namespace {

// Stores the lowest byte at the highest index and shifts v down, so the host's byte order plays no
// part: a width of 4 with n = 4 becomes 00 00 00 04. The vector must already reach at + n, as
// nothing is resized here.
void PutBigEndian(std::vector<uint8_t>& bytes, std::size_t at, uint64_t v, int n) {
  for (int i = n - 1; i >= 0; --i, v >>= 8) bytes[at + i] = static_cast<uint8_t>(v);
}

void PutDouble(std::vector<uint8_t>& bytes, std::size_t at, double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  PutBigEndian(bytes, at, bits, 8);
}

// An extent header followed by `pixelBytes` bytes of pixels.
std::vector<uint8_t> ExtentFile(double west, double north, double east, double south, uint32_t width, uint32_t height,
                                std::size_t pixelBytes) {
  // The pattern goes in first and the fields overwrite it, so bytes 4 to 7 and 48 to 127 keep
  // pattern values.
  std::vector<uint8_t> bytes = PatternBytes(128 + pixelBytes, 3);
  std::memcpy(bytes.data(), "VrmR", 4);
  PutDouble(bytes, 8, west);
  PutDouble(bytes, 16, north);
  PutDouble(bytes, 24, east);
  PutDouble(bytes, 32, south);
  PutBigEndian(bytes, 40, width, 4);
  PutBigEndian(bytes, 44, height, 4);
  return bytes;
}

std::vector<uint8_t> ZeroHeaderFile(std::size_t pixelBytes) {
  std::vector<uint8_t> bytes = PatternBytes(128 + pixelBytes, 4);
  std::memset(bytes.data(), 0, 128);
  return bytes;
}

// An entry with opens false leaves the remaining fields at their defaults, which are not compared.
struct Layout {
  const char* what;
  std::vector<uint8_t> bytes;
  uint64_t claimedSize;  // 0: the size of the bytes
  bool opens;
  unsigned width = 0, height = 0;
  bool header = false;
  double west = 0, north = 0, east = 0, south = 0;
};

}  // namespace

TEST(VrmRawReader, RecognisesLayoutsBySize) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A bare image is 2b by b pixels of 3 bytes, so its size must be 6 b²: 2160000 gives b = 600,
  // while 12 gives no whole b. For bare rows the limit lies between b = 715827882, whose row takes
  // 4294967292 bytes, and 715827883, whose row takes 4294967298 and exceeds 32 bits.
  const Layout layouts[] = {
      {"bare 6 bytes", PatternBytes(6, 1), 0, true, 2, 1, false, -180, 90, 180, -90},
      {"bare 1200 x 600", PatternBytes(2160000, 2), 0, true, 1200, 600, false, -180, 90, 180, -90},
      {"bare, not 6 b^2", PatternBytes(12, 1), 0, false},
      {"empty", {}, 0, false},
      {"128 zeros", std::vector<uint8_t>(128, 0), 0, false},
      {"zero header, 2 x 1", ZeroHeaderFile(6), 0, true, 2, 1, true, -180, 90, 180, -90},
      {"zero header, wrong size", ZeroHeaderFile(12), 0, false},
      {"extent 4 x 2", ExtentFile(-10, 50, 30, 20, 4, 2, 24), 0, true, 4, 2, true, -10, 50, 30, 20},
      {"extent 4 x 2, one byte more", ExtentFile(-10, 50, 30, 20, 4, 2, 25), 0, false},
      {"north below south", ExtentFile(0, 10, 20, 20, 4, 2, 24), 0, false},
      {"west beyond east", ExtentFile(170, 10, -170, -10, 4, 2, 24), 0, true, 4, 2, true, 170, 10, -170, -10},
      {"east beyond 180", ExtentFile(0, 10, 180.5, -10, 4, 2, 24), 0, false},
      {"south beyond -90", ExtentFile(0, 10, 20, -90.5, 4, 2, 24), 0, false},
      {"NaN west", ExtentFile(nan, 10, 20, -10, 4, 2, 24), 0, false},
      {"wrong magic", [] {
         auto b = ExtentFile(-10, 50, 30, 20, 4, 2, 24);
         b[3] = 'r';
         return b;
       }(),
       0, false},
      // Rows whose byte count does not fit 32 bits, in a stream that only claims the size.
      {"extent row too long", ExtentFile(0, 10, 20, -10, 0x80000000u, 1, 0), 128 + 3 * uint64_t{0x80000000u}, false},
      {"bare row too long", PatternBytes(6, 1), 6 * uint64_t{715827883} * 715827883, false},
      {"bare row just fits", PatternBytes(6, 1), 6 * uint64_t{715827882} * 715827882, true, 1431655764, 715827882,
       false, -180, 90, 180, -90},
  };
  for (const Layout& l : layouts) {
    // No rows are read in this loop, since some entries claim far more bytes than their vector
    // holds.
    VrmRasterFormatIOMemAdapter io(l.bytes.data(), l.claimedSize ? l.claimedSize : l.bytes.size());
    scoped_image_readerwriter_ptr<IVrmRawReader> reader(VrmRawReaderFactory(&io));
    ASSERT_EQ(bool(reader), l.opens) << l.what;
    // Reached without a reader only when rejection was expected, because the assertion above ends
    // the test on a mismatch.
    if (!reader) continue;
    EXPECT_EQ(reader->GetWidth(), l.width) << l.what;
    EXPECT_EQ(reader->GetHeight(), l.height) << l.what;
    EXPECT_EQ(reader->GetScanLineBytes(), 3 * l.width) << l.what;
    EXPECT_EQ(reader->HasHeader(), l.header) << l.what;
    EXPECT_EQ(reader->GetWest(), l.west) << l.what;
    EXPECT_EQ(reader->GetNorth(), l.north) << l.what;
    EXPECT_EQ(reader->GetEast(), l.east) << l.what;
    EXPECT_EQ(reader->GetSouth(), l.south) << l.what;
  }
}

TEST(VrmRawReader, DeliversRowsAndSeeks) {
  // A bare 12 x 6 image.
  const std::vector<uint8_t> bytes = PatternBytes(6 * 36, 9);
  VrmRasterFormatIOMemAdapter io(bytes.data(), bytes.size());
  scoped_image_readerwriter_ptr<IVrmRawReader> reader(VrmRawReaderFactory(&io));
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->GetColorSpace(), kRGBSpace);
  EXPECT_EQ(reader->GetBitsPerSample(), 8u);
  EXPECT_EQ(reader->GetSamplesPerPixel(), 3u);
  EXPECT_FALSE(reader->HasAlpha());
  reader->EnableAlpha();
  EXPECT_EQ(reader->GetSamplesPerPixel(), 3u);
  // The -1 is a marker: x must still hold it after GetResolution returns false.
  double x = -1, y = -1;
  ResolutionUnits units = kPixelsPerCentimeter;
  EXPECT_FALSE(reader->GetResolution(x, y, units));
  EXPECT_EQ(x, -1);
  EXPECT_TRUE(reader->SupportsSeekToScanLine());

  // Rows count from zero, so row 5 starts at byte 180 and only one of the two requested rows
  // exists.
  reader->SeekToScanLine(5);
  const Rows rows = ReadRows(*reader, 2);
  ASSERT_EQ(rows.size(), 1u);  // the sixth row is the last
  EXPECT_EQ(rows[0], std::vector<uint8_t>(bytes.begin() + 5 * 36, bytes.end()));
  // Seeking back must work even after the previous read ran into the end of the image.
  reader->SeekToScanLine(0);
  EXPECT_EQ(ReadRows(*reader, 6).size(), 6u);
}

TEST(VrmRawReader, HeaderRowsFromAStreamLeftMidFile) {
  const std::vector<uint8_t> bytes = ExtentFile(-10, 50, 30, 20, 4, 2, 24);
  VrmRasterFormatIOMemAdapter io(bytes.data(), bytes.size());
  // Position 77 lies inside the header, so the rows come out right only if the reader positions
  // the stream itself.
  io.Seek(77, 0);
  scoped_image_readerwriter_ptr<IVrmRawReader> reader(VrmRawReaderFactory(&io));
  ASSERT_TRUE(reader);
  const Rows rows = ReadRows(*reader, 3);
  ASSERT_EQ(rows.size(), 2u);
  // Four pixels of 3 bytes make a 12-byte row, so the first covers bytes 128 to 139.
  EXPECT_EQ(rows[0], std::vector<uint8_t>(bytes.begin() + 128, bytes.begin() + 140));
  EXPECT_EQ(rows[1], std::vector<uint8_t>(bytes.begin() + 140, bytes.end()));
}
