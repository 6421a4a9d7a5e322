/*
 * Dumps one-bit pixel maps to 4-bit palette TIFFs on disk and decodes them again with libtiff.
 * ReadTIFF turns a file into plain values, so the tests compare sizes, packed rows and palette
 * entries without handling libtiff themselves. One test dumps a map set by hand; the other goes
 * the whole way from a hand-built BMP through fustytest to a TIFF. The paths carry the process id,
 * so test processes running at the same time do not overwrite each other's files.
 */
#include "BitmapDump.h"

#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "RasterFiles.h"

namespace {

struct TIFFContent {
  uint32_t width = 0, height = 0;
  uint16_t bits = 0;
  Rows rows;
  std::vector<uint16_t> red, green, blue;
};

TIFFContent ReadTIFF(const std::string& path) {
  TIFFContent content;
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  EXPECT_TRUE(tif) << path;
  if (!tif) return content;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &content.width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &content.height);
  TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &content.bits);
  uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
  // libtiff lends pointers into the open handle, so the entries are copied before TIFFClose. A
  // 4-bit image has 2^4 = 16 entries per colour; without a colour map the vectors stay empty.
  if (TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b)) {
    content.red.assign(r, r + 16), content.green.assign(g, g + 16), content.blue.assign(b, b + 16);
  }
  for (uint32_t y = 0; y < content.height; ++y) {
    std::vector<uint8_t> row(TIFFScanlineSize(tif));
    // A row that does not decode ends the loop, so the caller sees fewer rows than the height.
    if (TIFFReadScanline(tif, row.data(), y) != 1) break;
    content.rows.push_back(row);
  }
  TIFFClose(tif);
  return content;
}

TEST(DumpBitmap4, TwoPixelsAByteHighNibbleFirstOnAWhiteAndBlackPalette) {
  PixelMap<1> map(3, 2);
  map.Set(0, 0, 1), map.Set(2, 0, 1);
  map.Set(1, 1, 1), map.Set(2, 1, 1);
  const std::string path = RasterScratchPath("dump-bitmap4-" + std::to_string(getpid()) + ".tif");
  DumpBitmap4(&map, path.c_str());
  const TIFFContent tiff = ReadTIFF(path);
  std::remove(path.c_str());
  EXPECT_EQ(tiff.width, 3u);
  EXPECT_EQ(tiff.height, 2u);
  EXPECT_EQ(tiff.bits, 4);
  // Row 0 holds pixels 1, 0, 1: the first two pack to 0x10, and the third takes the high nibble of
  // a byte whose low nibble is padding. Row 1 holds 0, 1, 1, giving 0x01 and 0x10.
  EXPECT_EQ(tiff.rows, (Rows{{0x10, 0x10}, {0x01, 0x10}}));
  ASSERT_EQ(tiff.red.size(), 16u);
  EXPECT_EQ(tiff.red[0], 0xFFFF);  // white
  EXPECT_EQ(tiff.green[0], 0xFFFF);
  EXPECT_EQ(tiff.blue[0], 0xFFFF);
  EXPECT_EQ(tiff.red[1] | tiff.green[1] | tiff.blue[1], 0);  // black
  EXPECT_EQ(tiff.green[2], 0xFFFF);
  EXPECT_EQ(tiff.red[3], 0xFFFF);
}

// A bottom-up 1-bit BMP of 2 x 2 pixels with only its top-left pixel set.
std::string OneBitBMP() {
  std::string b;
  // Appends the value in little-endian order, as BMP fields are stored.
  auto put = [&](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) b += char((value >> (8 * i)) & 0xFF);
  };
  b += "BM";
  // The file size is 14 + 40 + 8 + 8 = 70 bytes, and the pixels start at 62, after the two headers
  // and a palette of two entries.
  put(14 + 40 + 8 + 8, 4), put(0, 4), put(14 + 40 + 8, 4);
  put(40, 4), put(2, 4), put(2, 4), put(1, 2), put(1, 2), put(0, 4), put(8, 4), put(2835, 4), put(2835, 4),
      put(2, 4), put(0, 4);
  put(0x00FFFFFF, 4), put(0, 4);        // palette
  put(0, 4), put(0x80, 4);              // the bottom row, then the top row
  return b;
}

TEST(DumpBitmap4, HarnessDumpsABMPCentredInItsMargins) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("fustytest-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string bmp = (folder / "in.bmp").string(), tif = (folder / "out.tif").string();
  std::ofstream(bmp, std::ios::binary) << OneBitBMP();
  EXPECT_TRUE(fustytest(UTF8String(bmp), UTF8String(tif)));
  const TIFFContent tiff = ReadTIFF(tif);
  EXPECT_EQ(tiff.width, 66u);  // 2 rounded up to 50, plus 16
  EXPECT_EQ(tiff.height, 66u);
  // A nibble is a palette index of 0 or 1 here, so the sum of the nibbles counts the set pixels.
  unsigned set = 0;
  for (const auto& row : tiff.rows)
    for (uint8_t byte : row) set += (byte >> 4) + (byte & 15);
  EXPECT_EQ(set, 1u);

  // Not a BMP: no output; no input: the stream's error.
  std::filesystem::remove(tif);
  std::ofstream(bmp, std::ios::binary) << "not a bitmap";
  EXPECT_FALSE(fustytest(UTF8String(bmp), UTF8String(tif)));
  // The first dump was deleted above, so a file found here could only come from the refused call.
  EXPECT_FALSE(std::filesystem::exists(tif));
  EXPECT_ANY_THROW(fustytest(UTF8String((folder / "missing.bmp").string()), UTF8String(tif)));
  std::filesystem::remove_all(folder);
}

}  // namespace
