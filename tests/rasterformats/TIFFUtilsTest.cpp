/*
 * Checks two TIFF writers by producing small scratch files and reading them back in two ways: byte
 * by byte through the Little helpers and Directory, and as pixels through libtiff. Bitmap and
 * Colormap act as image and palette sources and keep their data open, so RowsOf can give the rows
 * that LibtiffRows should return. A write goes Start, NextScanLine for each row, then Finish, or
 * through a single WriteFromAccessors call. Where a file is read back, an inner scope first
 * destroys the writer and then its stream.
 */
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstring>
#include <string>
#include <vector>

#include "MessageOf.h"
#include "RasterFiles.h"
#include "TIFFUtils.h"

using namespace TIFFUtils;

namespace {

// The refusals tested here share this text, so a match proves that a call was refused but not for
// which reason.
const char* const kTIFFError = "TIFFError - isn't this class going away?";

// Joins four bytes, lowest first. at() throws past the end, so a file cut short fails the test
// instead of yielding stray values. The top byte is widened before its shift, since a byte
// promoted to int could be shifted into the sign bit.
uint32_t Little32(const std::vector<uint8_t>& b, uint64_t at) {
  return b.at(at) | b.at(at + 1) << 8 | b.at(at + 2) << 16 | uint32_t{b.at(at + 3)} << 24;
}
uint16_t Little16(const std::vector<uint8_t>& b, uint64_t at) {
  return static_cast<uint16_t>(b.at(at) | b.at(at + 1) << 8);
}

// Gives an empty vector when the file cannot be opened, so callers check the size or go through
// at() before they index.
std::vector<uint8_t> FileBytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (FILE* f = fopen(path.c_str(), "rb")) {
    // An int keeps EOF apart from the byte 0xFF.
    int c;
    while ((c = fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
    fclose(f);
  }
  return bytes;
}

// One 12-byte directory entry. The last four bytes are kept raw in value: the datum itself if it
// fits, otherwise a file offset.
struct Entry {
  uint16_t tag, type;
  uint32_t count, value;
};

std::vector<Entry> Directory(const std::vector<uint8_t>& b) {
  const uint32_t d = Little32(b, 4);
  std::vector<Entry> entries;
  // A 16-bit entry count comes before the entries. With d = 18 the first entry starts at 20 and
  // the second at 32.
  for (unsigned i = 0; i < Little16(b, d); ++i) {
    const uint64_t e = d + 2 + 12 * i;
    entries.push_back({Little16(b, e), Little16(b, e + 2), Little32(b, e + 4), Little32(b, e + 8)});
  }
  return entries;
}

std::vector<uint16_t> Tags(const std::vector<Entry>& entries) {
  std::vector<uint16_t> tags;
  for (const auto& e : entries) tags.push_back(e.tag);
  return tags;
}

// The three ramps differ, so swapped channels show: index 3 gives red 3, green 252 and blue 21.
// Blue wraps modulo 256, so index 37 gives 259 - 256 = 3.
struct Palette {
  uint8_t red[256], green[256], blue[256];
  Palette() {
    for (unsigned i = 0; i < 256; ++i) {
      red[i] = static_cast<uint8_t>(i);
      green[i] = static_cast<uint8_t>(255 - i);
      blue[i] = static_cast<uint8_t>(i * 7);
    }
  }
};

class Bitmap : public ITIFFBitmapAccessor {
 public:
  // The width doubles as the second argument of the pattern. Rows lie back to back, and height is
  // widened first so that the product cannot overflow 32 bits.
  Bitmap(uint32_t width, uint32_t height, uint32_t bits, uint32_t bytesPerRow)
      : fWidth(width), fHeight(height), fBits(bits), fBytesPerRow(bytesPerRow),
        pixels(PatternBytes(uint64_t{height} * bytesPerRow, width)) {}
  uint32_t GetWidth() override { return fWidth; }
  uint32_t GetHeight() override { return fHeight; }
  double GetXResolution() override { return 72; }
  double GetYResolution() override { return 300; }
  uint32_t GetBitsPerPixel() override { return fBits; }
  uint32_t GetBytesPerRow() override { return fBytesPerRow; }
  // Copies fBytesPerRow bytes, so buffer must hold that many and row must be below fHeight.
  void GetScanLine(uint32_t row, void* buffer) override {
    std::memcpy(buffer, pixels.data() + uint64_t{row} * fBytesPerRow, fBytesPerRow);
  }

  uint32_t fWidth, fHeight, fBits, fBytesPerRow;
  std::vector<uint8_t> pixels;
};

class Colormap : public ITIFFColormapAccessor {
 public:
  // The count is merely what GetColorCount reports. The palette has 256 entries regardless, so a
  // map claiming two colors can still be indexed up to 255.
  explicit Colormap(uint32_t count) : fCount(count) {}
  uint32_t GetColorCount() override { return fCount; }
  // The comma operator counts the call before the lookup, which lets a test see whether a writer
  // began to read colors. Green and blue are not counted.
  uint8_t GetRed(uint32_t i) override { return static_cast<uint8_t>(++reads, palette.red[i]); }
  uint8_t GetGreen(uint32_t i) override { return palette.green[i]; }
  uint8_t GetBlue(uint32_t i) override { return palette.blue[i]; }
  uint32_t fCount;
  unsigned reads = 0;
  Palette palette;
};

// The rows libtiff reads from the file.
Rows LibtiffRows(const std::string& path) {
  Rows rows;
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  EXPECT_TRUE(tif);
  // EXPECT_TRUE records a failure but does not return, so a null handle has to be turned away
  // here.
  if (!tif) return rows;
  uint32_t height = 0;
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  for (uint32_t y = 0; y < height; ++y) {
    std::vector<uint8_t> row(TIFFScanlineSize(tif));
    // Stopping at a failed row leaves fewer rows than expected, which makes the caller's
    // comparison fail.
    if (TIFFReadScanline(tif, row.data(), y) != 1) break;
    rows.push_back(row);
  }
  TIFFClose(tif);
  return rows;
}

Rows RowsOf(const Bitmap& bitmap) {
  Rows rows;
  for (uint32_t y = 0; y < bitmap.fHeight; ++y)
    rows.emplace_back(bitmap.pixels.begin() + uint64_t{y} * bitmap.fBytesPerRow,
                      bitmap.pixels.begin() + uint64_t{y + 1} * bitmap.fBytesPerRow);
  return rows;
}

}  // namespace

// An accepted row length is the bit count rounded up to whole bytes: 5 pixels of 4 bits are 20
// bits, so 3 bytes pass and 2 do not. The color count has to be 16 for 4 bits and 256 for 8. One
// bit per pixel is refused although its row length and color count fit.
TEST(IndexedColorTIFFWriter, GeometryChecks) {
  const Palette p;
  const struct {
    uint32_t width, bits, bytesPerRow, colors;
    bool accepted;
  } rows[] = {
      {5, 4, 3, 16, true},   {5, 4, 2, 16, false}, {5, 4, 3, 256, false}, {6, 4, 3, 16, true},
      {5, 8, 5, 256, true},  {5, 8, 6, 256, false}, {5, 8, 5, 16, false}, {5, 1, 1, 2, false},
  };
  const std::string path = RasterScratchPath("legacy-geometry.tif");
  for (const auto& row : rows) {
    StdioRandomAccessStream stream;
    // Mode w+b truncates, so each case starts from an empty file.
    stream.Open(path.c_str(), "w+b");
    IndexedColorTIFFWriter writer(&stream);
    const std::string message = MessageOf(
        [&] { writer.Start(row.width, 2, 72, 72, row.bits, row.bytesPerRow, row.colors, p.red, p.green, p.blue); });
    EXPECT_EQ(message, row.accepted ? "(no exception)" : kTIFFError) << row.width << " " << row.bits;
  }
  StdioRandomAccessStream stream;
  stream.Open(path.c_str(), "w+b");
  RGBTIFFWriter rgb(&stream);
  // Ten 48-bit pixels need 60 bytes, so 30 is refused. In the next call 40 bytes do match 32 bits,
  // and it is the depth that is refused.
  EXPECT_EQ(MessageOf([&] { rgb.Start(10, 1, 72, 72, 48, 30); }), kTIFFError);
  EXPECT_EQ(MessageOf([&] { rgb.Start(10, 1, 72, 72, 32, 40); }), kTIFFError);
  EXPECT_EQ(MessageOf([&] { rgb.Start(10, 1, 72, 72, 24, 30); }), "(no exception)");
}

TEST(IndexedColorTIFFWriter, FourBitFileAsLibtiffReadsIt) {
  Palette p;
  // With the top bit set, a widening that extends the sign or appends a zero byte would not give
  // the 0x8080 expected below.
  p.red[3] = 0x80;
  const std::string path = RasterScratchPath("legacy-4bit.tif");
  // 3 rows of 3 bytes: the pixels end at the odd offset 17.
  const Rows lines = {{0x01, 0x23, 0x40}, {0x56, 0x78, 0x90}, {0xAB, 0xCD, 0xE0}};
  {
    StdioRandomAccessStream stream;
    stream.Open(path.c_str(), "w+b");
    IndexedColorTIFFWriter writer(&stream);
    writer.Start(5, 3, 72, 72, 4, 3, 16, p.red, p.green, p.blue);
    for (const auto& line : lines) writer.NextScanLine(line.data());
    writer.Finish();
  }
  const std::vector<uint8_t> b = FileBytes(path);
  // Unchecked accesses below, such as b[17], rely on this size.
  ASSERT_GT(b.size(), 20u);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 2), "II");
  EXPECT_EQ(Little16(b, 2), 42);
  // The directory starts on a word boundary after one pad byte.
  const uint32_t d = Little32(b, 4);
  EXPECT_EQ(d, 18u);
  EXPECT_EQ(b[17], 0);
  const std::vector<Entry> entries = Directory(b);
  // TIFF wants tags in ascending order. The last one, 320, is the color map; 3 channels of 16
  // entries make its count 48.
  EXPECT_EQ(Tags(entries), (std::vector<uint16_t>{256, 257, 258, 259, 262, 273, 278, 279, 282, 283, 296, 320}));
  EXPECT_EQ(entries.at(11).count, 48u);
  // The entry count takes 2 bytes, twelve entries 144 and the link to the next directory 4. That
  // puts the two 8-byte resolutions at d + 150 and the color map at d + 166.
  EXPECT_EQ(entries.at(11).value, d + 166);
  EXPECT_EQ(Little32(b, d + 146), 0u);
  // 72 per inch is stored as 72 * 65536 over 65536.
  EXPECT_EQ(Little32(b, d + 150), 4718592u);
  EXPECT_EQ(Little32(b, d + 154), 65536u);
  // Reds come first at two bytes each, so index 3 lies 6 bytes in.
  EXPECT_EQ(Little16(b, d + 166 + 2 * 3), 0x8080);
  EXPECT_EQ(b.size(), d + 166 + 96u);

  EXPECT_EQ(LibtiffRows(path), lines);
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  ASSERT_TRUE(tif);
  uint16_t bits = 0, photometric = 0, unit = 0;
  float x = 0;
  // libtiff owns the arrays it returns here, so they are compared before TIFFClose.
  uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
  EXPECT_TRUE(TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits));
  EXPECT_TRUE(TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric));
  EXPECT_TRUE(TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &unit));
  EXPECT_TRUE(TIFFGetField(tif, TIFFTAG_XRESOLUTION, &x));
  ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue));
  EXPECT_EQ(bits, 4);
  EXPECT_EQ(photometric, PHOTOMETRIC_PALETTE);
  EXPECT_EQ(unit, RESUNIT_INCH);
  EXPECT_EQ(x, 72);
  for (unsigned i = 0; i < 16; ++i) {
    // Multiplying by 257 repeats the byte in both halves, so 255 becomes 65535, the full 16-bit
    // scale.
    EXPECT_EQ(red[i], p.red[i] * 257);
    EXPECT_EQ(green[i], p.green[i] * 257);
    EXPECT_EQ(blue[i], p.blue[i] * 257);
  }
  TIFFClose(tif);
}

TEST(IndexedColorTIFFWriter, LineCountAndHeightZero) {
  const Palette p;
  const std::string path = RasterScratchPath("legacy-lines.tif");
  StdioRandomAccessStream stream;
  stream.Open(path.c_str(), "w+b");
  IndexedColorTIFFWriter writer(&stream);
  writer.Start(4, 1, 72, 72, 8, 4, 256, p.red, p.green, p.blue);
  const uint8_t line[4] = {1, 2, 3, 4};
  // Finish refuses while the announced row is missing, yet the writer still takes that row
  // afterwards.
  EXPECT_EQ(MessageOf([&] { writer.Finish(); }), kTIFFError);
  writer.NextScanLine(line);
  EXPECT_EQ(MessageOf([&] { writer.NextScanLine(line); }), kTIFFError);
  // The one announced row was taken, but the refused extra row still makes Finish fail.
  EXPECT_EQ(MessageOf([&] { writer.Finish(); }), kTIFFError);

  const std::string empty = RasterScratchPath("legacy-empty.tif");
  {
    StdioRandomAccessStream out;
    out.Open(empty.c_str(), "w+b");
    IndexedColorTIFFWriter w(&out);
    w.Start(4, 0, 72, 72, 8, 4, 256, p.red, p.green, p.blue);
    w.Finish();
  }
  const std::vector<uint8_t> b = FileBytes(empty);
  // Without pixel rows the directory directly follows the 8-byte header.
  EXPECT_EQ(Little32(b, 4), 8u);
  const std::vector<Entry> entries = Directory(b);
  // Guards the unchecked indexing. Entries 6 and 7 are tags 278 and 279, rows per strip and strip
  // byte count, both zero without rows.
  ASSERT_EQ(entries.size(), 12u);
  EXPECT_EQ(entries[6].value, 0u);
  EXPECT_EQ(entries[7].value, 0u);
}

TEST(IndexedColorTIFFWriter, FromAccessors) {
  Colormap two(2);
  Bitmap bitmap(7, 3, 8, 7);
  const std::string path = RasterScratchPath("legacy-accessors.tif");
  {
    StdioRandomAccessStream stream;
    stream.Open(path.c_str(), "w+b");
    IndexedColorTIFFWriter writer(&stream);
    // Two colors do not suit 8 bits per pixel. The refusal comes before any red is read, and the
    // same writer and stream then accept a full palette.
    EXPECT_EQ(MessageOf([&] { writer.WriteFromAccessors(&two, &bitmap); }), kTIFFError);
    EXPECT_EQ(two.reads, 0u);
    Colormap colors(256);
    writer.WriteFromAccessors(&colors, &bitmap);
  }
  EXPECT_EQ(LibtiffRows(path), RowsOf(bitmap));
}

TEST(RGBTIFFWriter, FilesAsLibtiffReadsThem) {
  // The resolution is ppi * 65536 over 65536, so 150.5 gives 9863168. For 70000 that numerator
  // would be 4587520000, too large for 32 bits.
  const struct {
    uint32_t width, height, bits;
    double ppi;
    uint32_t numerator, denominator;
  } rows[] = {
      {10, 3, 48, 72, 4718592, 65536},
      {5, 3, 24, 150.5, 9863168, 65536},
      // From 65536 per inch on the fraction is over 1.
      {3, 2, 24, 70000, 70000, 1},
  };
  for (const auto& row : rows) {
    // Rows carry no padding: 5 pixels of 24 bits take 15 bytes. Three such rows end at offset 53,
    // so that case also needs a pad byte to reach an even directory offset.
    Bitmap bitmap(row.width, row.height, row.bits, row.width * row.bits / 8);
    const std::string path = RasterScratchPath("legacy-rgb.tif");
    {
      StdioRandomAccessStream stream;
      stream.Open(path.c_str(), "w+b");
      RGBTIFFWriter writer(&stream);
      writer.Start(row.width, row.height, row.ppi, row.ppi, row.bits, bitmap.fBytesPerRow);
      for (uint32_t y = 0; y < row.height; ++y)
        writer.NextScanLine(bitmap.pixels.data() + uint64_t{y} * bitmap.fBytesPerRow);
      writer.Finish();
    }
    const std::vector<uint8_t> b = FileBytes(path);
    const uint32_t d = Little32(b, 4);
    EXPECT_EQ(d % 2, 0u);
    const std::vector<Entry> entries = Directory(b);
    EXPECT_EQ(Tags(entries), (std::vector<uint16_t>{256, 257, 258, 259, 262, 273, 277, 278, 279, 282, 283, 296}));
    EXPECT_EQ(entries.at(2).count, 3u);
    // Three 16-bit depths take 6 bytes, too many for an entry's value field, so they sit after the
    // two resolutions. There are twelve entries here too, hence the same offset of 166.
    for (unsigned i = 0; i < 3; ++i) EXPECT_EQ(Little16(b, d + 166 + 2 * i), row.bits / 3);
    EXPECT_EQ(Little32(b, d + 150), row.numerator);
    EXPECT_EQ(Little32(b, d + 154), row.denominator);
    EXPECT_EQ(LibtiffRows(path), RowsOf(bitmap)) << row.bits;
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    ASSERT_TRUE(tif);
    uint16_t bits = 0, samples = 0;
    float x = 0;
    EXPECT_TRUE(TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits));
    EXPECT_TRUE(TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &samples));
    EXPECT_TRUE(TIFFGetField(tif, TIFFTAG_XRESOLUTION, &x));
    EXPECT_EQ(bits, row.bits / 3);
    EXPECT_EQ(samples, 3);
    EXPECT_FLOAT_EQ(x, static_cast<float>(row.numerator) / row.denominator);
    TIFFClose(tif);
  }
}

TEST(RGBTIFFWriter, FromAccessorsAndStreamErrors) {
  Bitmap bitmap(4, 2, 24, 12);
  const std::string path = RasterScratchPath("legacy-rgb-accessors.tif");
  {
    StdioRandomAccessStream stream;
    stream.Open(path.c_str(), "w+b");
    RGBTIFFWriter(&stream).WriteFromAccessors(&bitmap);
  }
  EXPECT_EQ(LibtiffRows(path), RowsOf(bitmap));
  // A read-only file: the stream's own error passes through.
  StdioRandomAccessStream readOnly;
  readOnly.Open(path.c_str(), "rb");
  RGBTIFFWriter writer(&readOnly);
  // The geometry is valid, 4 pixels of 24 bits in 12 bytes, so the error comes from the stream and
  // shows that Start already writes.
  EXPECT_EQ(MessageOf([&] { writer.Start(4, 2, 72, 72, 24, 12); }), "IOError - this class should be gotten rid of");
}
