#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "RasterFiles.h"

using namespace VrmRasterFormat;

namespace {

using Bytes = std::vector<uint8_t>;

void Put(Bytes& b, uint64_t v, unsigned n) {
  for (unsigned i = n; i-- > 0;) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutText(Bytes& b, const char* s) { b.insert(b.end(), s, s + std::strlen(s)); }

void Append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

// PackBits with runs of two or more as repeats.
Bytes PackBits(const uint8_t* p, std::size_t n) {
  Bytes out;
  std::size_t i = 0;
  while (i < n) {
    std::size_t run = 1;
    while (i + run < n && run < 128 && p[i + run] == p[i]) ++run;
    if (run >= 2) {
      out.push_back(static_cast<uint8_t>(1 - static_cast<int>(run)));
      out.push_back(p[i]);
      i += run;
      continue;
    }
    std::size_t literal = 1;
    while (i + literal < n && literal < 128 && !(i + literal + 1 < n && p[i + literal] == p[i + literal + 1]))
      ++literal;
    out.push_back(static_cast<uint8_t>(literal - 1));
    out.insert(out.end(), p + i, p + i + literal);
    i += literal;
  }
  return out;
}

Bytes ResolutionBlock(uint32_t fixedX, uint16_t unit, uint32_t size = 16) {
  Bytes b;
  PutText(b, "8BIM");
  Put(b, 1005, 2);
  Put(b, 0, 2);
  Put(b, size, 4);
  Put(b, fixedX, 4);
  Put(b, unit, 2);
  Put(b, unit, 2);
  Put(b, fixedX, 4);
  Put(b, unit, 2);
  Put(b, unit, 2);
  b.resize(b.size() + (size - 16));
  return b;
}

// A Photoshop file laid out from its parts; planes are whole channels, big-endian.
struct Psd {
  unsigned version = 1;
  uint16_t channels = 3;
  uint32_t height = 0;
  uint32_t width = 0;
  uint16_t depth = 8;
  uint16_t mode = 3;
  Bytes resources;
  Bytes layers;
  uint16_t compression = 0;
  std::vector<Bytes> planes;
  int shortenRow = -1;  // a PackBits channel row encoded one byte short

  uint64_t RowBytes() const { return (uint64_t{depth} * width + 7) / 8; }

  Bytes Build() const {
    Bytes b;
    PutText(b, "8BPS");
    Put(b, version, 2);
    Put(b, 0, 6);
    Put(b, channels, 2);
    Put(b, height, 4);
    Put(b, width, 4);
    Put(b, depth, 2);
    Put(b, mode, 2);
    Put(b, 0, 4);
    Put(b, resources.size(), 4);
    Append(b, resources);
    Put(b, layers.size(), version == 2 ? 8 : 4);
    Append(b, layers);
    Put(b, compression, 2);
    if (compression != 1) {
      for (const auto& plane : planes) Append(b, plane);
      return b;
    }
    std::vector<Bytes> rows;
    for (const auto& plane : planes)
      for (uint32_t y = 0; y < height; ++y) {
        const uint64_t n = RowBytes() - (int(rows.size()) == shortenRow ? 1 : 0);
        rows.push_back(PackBits(plane.data() + y * RowBytes(), n));
      }
    for (const auto& row : rows) Put(b, row.size(), version == 2 ? 4 : 2);
    for (const auto& row : rows) Append(b, row);
    return b;
  }
};

// An RGB picture of 7 x 5 with runs and literals.
Psd RGBPicture() {
  Psd psd;
  psd.width = 7;
  psd.height = 5;
  for (unsigned c = 0; c < 3; ++c) {
    Bytes plane(35);
    for (unsigned i = 0; i < 35; ++i) plane[i] = static_cast<uint8_t>(i < 12 ? 40 * c : i * 7 + c);
    psd.planes.push_back(plane);
  }
  return psd;
}

struct Opened {
  VectorStream stream;
  scoped_image_readerwriter_ptr<IPhotoshopReader> reader;
  explicit Opened(const Bytes& file) : stream(file), reader(PhotoshopReaderFactory(&stream)) {}
};

}  // namespace

TEST(PhotoshopReader, PSDAndPSBRawAndPackBitsGiveTheSameRows) {
  Rows expected;
  const Psd base = RGBPicture();
  for (uint32_t y = 0; y < 5; ++y) {
    std::vector<uint8_t> row;
    for (uint32_t x = 0; x < 7; ++x)
      for (unsigned c = 0; c < 3; ++c) row.push_back(base.planes[c][y * 7 + x]);
    expected.push_back(row);
  }
  for (unsigned version : {1u, 2u})
    for (uint16_t compression : {uint16_t{0}, uint16_t{1}}) {
      Psd psd = base;
      psd.version = version;
      psd.compression = compression;
      Opened f(psd.Build());
      ASSERT_TRUE(f.reader) << version << " " << compression;
      EXPECT_STREQ(f.reader->GetReaderName(), "Photoshop");
      EXPECT_EQ(f.reader->GetColorSpace(), kRGBSpace);
      EXPECT_EQ(f.reader->GetSamplesPerPixel(), 3u);
      EXPECT_FALSE(f.reader->HasAlpha());
      EXPECT_EQ(ReadRows(*f.reader, 6), expected) << version << " " << compression;
      f.reader->SeekToScanLine(3);
      EXPECT_EQ(ReadRows(*f.reader, 1).at(0), expected[3]);
    }
}

TEST(PhotoshopReader, RefusedFiles) {
  const struct {
    const char* what;
    void (*change)(Psd&);
    int patch = -1;  // a byte of the file set to 0xFF; -2 cuts the file inside its header
  } rows[] = {
      {"version 3", [](Psd& p) { p.version = 3; }},
      {"Indexed", [](Psd& p) { p.mode = 2; }},
      {"Duotone", [](Psd& p) { p.mode = 8; }},
      {"ZIP", [](Psd& p) { p.compression = 2; }},
      {"8-bit Bitmap", [](Psd& p) { p.mode = 0; }},
      {"fewer channels than colours", [](Psd& p) { p.channels = 2; }},
      // 0xFF03 channels, beyond the format's 56; the table would claim that many x height entries.
      {"65283 channels", [](Psd& p) { p.compression = 1; }, 12},
      {"ResolutionInfo of size 20", [](Psd& p) { p.resources = ResolutionBlock(72 << 16, 1, 20); }},
      {"resource without 8BIM", [](Psd& p) { p.resources = ResolutionBlock(72 << 16, 1); p.resources[0] = 'x'; }},
      // Height 0xFF05: the table would need 3 x that many entries.
      {"byte counts beyond the stream", [](Psd& p) { p.compression = 1; }, 16},
      // The PSB's 8-byte layer section length, just after the empty resources.
      {"layer section beyond the stream", [](Psd& p) { p.version = 2; }, 34},
      {"cut inside the header", [](Psd&) {}, -2},
  };
  for (const auto& row : rows) {
    Psd psd = RGBPicture();
    row.change(psd);
    Bytes file = psd.Build();
    if (row.patch >= 0) file[row.patch] = 0xFF;
    if (row.patch == -2) file.resize(25);
    Opened f(file);
    EXPECT_FALSE(f.reader) << row.what;
  }
}

TEST(PhotoshopReader, AlphaIsDeliveredPremultiplied) {
  Psd psd;
  psd.channels = 4;
  psd.width = 2;
  psd.height = 1;
  psd.planes = {{200, 255}, {100, 255}, {50, 255}, {128, 0}};
  for (uint16_t compression : {uint16_t{0}, uint16_t{1}}) {
    psd.compression = compression;
    Opened f(psd.Build());
    ASSERT_TRUE(f.reader);
    EXPECT_TRUE(f.reader->HasAlpha());
    EXPECT_EQ(f.reader->GetSamplesPerPixel(), 3u);
    f.reader->EnableAlpha();
    f.reader->EnableAlpha();
    EXPECT_EQ(f.reader->GetSamplesPerPixel(), 4u);
    EXPECT_EQ(f.reader->GetScanLineBytes(), 8u);
    EXPECT_EQ(ReadRows(*f.reader, 1), (Rows{{100, 50, 25, 128, 0, 0, 0, 0}}));
  }
}

TEST(PhotoshopReader, SampleLayouts) {
  const struct {
    const char* what;
    uint16_t mode;
    uint16_t depth;
    uint16_t channels;
    uint32_t width;
    std::vector<Bytes> planes;
    bool alpha;
    ColorSpace space;
    std::vector<uint8_t> row;  // as delivered, 16-bit samples little-endian
  } rows[] = {
      {"CMYK inks complemented", 4, 8, 4, 2, {{0, 255}, {255, 0}, {10, 20}, {0, 0}}, false, kCMYKSpace,
       {255, 0, 245, 255, 0, 255, 235, 255}},
      {"Bitmap complemented", 0, 1, 1, 12, {{0xF0, 0x30}}, false, kGrayscaleSpace, {0x0F, 0xCF}},
      {"16-bit gray with alpha", 1, 16, 2, 1, {{0x80, 0x00}, {0x80, 0x00}}, true, kGrayscaleSpace,
       {0x00, 0x40, 0x00, 0x80}},
      {"Lab with alpha premultiplied too", 9, 8, 4, 1, {{200}, {100}, {50}, {128}}, true, kCIELABSpace,
       {100, 50, 25, 128}},
  };
  for (const auto& row : rows) {
    Psd psd;
    psd.mode = row.mode;
    psd.depth = row.depth;
    psd.channels = row.channels;
    psd.width = row.width;
    psd.height = 1;
    psd.planes = row.planes;
    for (uint16_t compression : {uint16_t{0}, uint16_t{1}}) {
      psd.compression = compression;
      Opened f(psd.Build());
      ASSERT_TRUE(f.reader) << row.what;
      EXPECT_EQ(f.reader->GetColorSpace(), row.space) << row.what;
      EXPECT_EQ(f.reader->GetBitsPerSample(), row.depth) << row.what;
      if (row.alpha) f.reader->EnableAlpha();
      EXPECT_EQ(ReadRows(*f.reader, 1), Rows{row.row}) << row.what;
    }
  }
}

TEST(PhotoshopReader, ResolutionInfo) {
  const struct {
    uint16_t unit;
    double x;
    ResolutionUnits units;
  } rows[] = {{2, 72 / 2.54, kPixelsPerCentimeter}, {1, 72, kPixelsPerInch}};
  for (const auto& row : rows) {
    Psd psd = RGBPicture();
    // An odd-named resource before it: the name pads to an even length.
    Bytes other;
    PutText(other, "8BIM");
    Put(other, 1000, 2);
    Put(other, 2, 1);
    PutText(other, "ab");
    Put(other, 0, 1);
    Put(other, 3, 4);
    Put(other, 0, 4);
    psd.resources = other;
    Append(psd.resources, ResolutionBlock(72 << 16, row.unit));
    Opened f(psd.Build());
    ASSERT_TRUE(f.reader);
    double x = 0, y = 0;
    ResolutionUnits units = kNoUnits;
    ASSERT_TRUE(f.reader->GetResolution(x, y, units));
    EXPECT_DOUBLE_EQ(x, row.x);
    EXPECT_DOUBLE_EQ(y, row.x);
    EXPECT_EQ(units, row.units);
  }
  Opened none(RGBPicture().Build());
  double x = -1, y = -1;
  ResolutionUnits units = kNoUnits;
  EXPECT_FALSE(none.reader->GetResolution(x, y, units));
  EXPECT_EQ(x, -1);
}

TEST(PhotoshopReader, PackBitsRowOneByteShortFails) {
  Psd psd = RGBPicture();
  psd.compression = 1;
  psd.shortenRow = 2;  // channel 0, row 2
  Opened f(psd.Build());
  ASSERT_TRUE(f.reader);
  const Rows rows = ReadRows(*f.reader, 5);
  EXPECT_EQ(rows.size(), 2u);
  // The counter moved past the failed row.
  std::vector<uint8_t> row(f.reader->GetScanLineBytes());
  EXPECT_TRUE(f.reader->GetNextScanLine(row.data()));
}
