/*
 * Builds Photoshop files byte by byte and checks a reader and a writer against them. Psd lays out
 * a file from its parts and Opened puts a reader on the result; Written pairs a writer with the
 * stream it fills. The files hold big-endian samples in separate planes with colours not
 * multiplied by alpha, whereas the rows exchanged with the reader and writer are interleaved,
 * little-endian and premultiplied, so much of the expected data is the same picture in its other
 * form. Writer output is compared byte for byte, read back, or listed by psd-tools through Python.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "RasterFiles.h"
#include "ShellCommand.h"

using namespace VrmRasterFormat;

namespace {

using Bytes = std::vector<uint8_t>;

// Appends the low n bytes of v, highest first: 72 << 16 in 4 bytes gives 00 48 00 00. Bits above n
// bytes are dropped, and n = 0 appends nothing.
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
    // A run stops at 128 bytes, whose header 1 - 128 = -127 is the lowest one written. The byte
    // 0x80 (-128) is a no-op in PackBits and does not arise here.
    std::size_t run = 1;
    while (i + run < n && run < 128 && p[i + run] == p[i]) ++run;
    if (run >= 2) {
      out.push_back(static_cast<uint8_t>(1 - static_cast<int>(run)));
      out.push_back(p[i]);
      i += run;
      continue;
    }
    std::size_t literal = 1;
    // A literal stops before two equal bytes, so that the next round can code them as a run. The
    // bytes 1 2 3 3 become 01 01 02 for the literal, then FF 03 for the repeat.
    while (i + literal < n && literal < 128 && !(i + literal + 1 < n && p[i + literal] == p[i + literal + 1]))
      ++literal;
    out.push_back(static_cast<uint8_t>(literal - 1));
    out.insert(out.end(), p + i, p + i + literal);
    i += literal;
  }
  return out;
}

// Both axes get the same 16.16 fixed-point density, so 72 << 16 means 72.0. The fields fill 16
// bytes; a larger size is stated in the block and filled up with zeros. The size must not be below
// 16, as the padding is computed without a sign.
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

  // Rounds up to whole bytes: 12 pixels of 1 bit need (12 + 7) / 8 = 2.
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
    // The layer section length has 8 bytes in a PSB and 4 in a PSD. With no resources and no
    // layers, the pixels of a raw file therefore start at byte 44 or byte 40.
    Put(b, layers.size(), version == 2 ? 8 : 4);
    Append(b, layers);
    Put(b, compression, 2);
    // Any code but 1 is followed by the planes as they are. A test can thus claim ZIP, and the
    // file differs from a raw one only in that code.
    if (compression != 1) {
      for (const auto& plane : planes) Append(b, plane);
      return b;
    }
    // The byte counts of all rows stand before the first row's data, so the rows are packed first
    // and kept. They run channel by channel: row y of channel c is entry c * height + y.
    std::vector<Bytes> rows;
    for (const auto& plane : planes)
      for (uint32_t y = 0; y < height; ++y) {
        // rows.size() is the index of the row about to be packed. The default shortenRow of -1
        // matches none.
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
    // The first 12 samples of a plane are equal and the rest rise by 7. Row 0 is thus one run, row
    // 1 is a run of five and a literal of two, and the later rows are literals.
    for (unsigned i = 0; i < 35; ++i) plane[i] = static_cast<uint8_t>(i < 12 ? 40 * c : i * 7 + c);
    psd.planes.push_back(plane);
  }
  return psd;
}

// The reader works on the stream beside it, so the stream is declared first: it is then
// constructed before the reader and destroyed after it.
struct Opened {
  VectorStream stream;
  scoped_image_readerwriter_ptr<IPhotoshopReader> reader;
  explicit Opened(const Bytes& file) : stream(file), reader(PhotoshopReaderFactory(&stream)) {}
};

}  // namespace

TEST(PhotoshopReader, PSDAndPSBRawAndPackBitsGiveTheSameRows) {
  Rows expected;
  const Psd base = RGBPicture();
  // Interleaves the planes by hand: sample c of pixel (x, y) is byte y * 7 + x of plane c.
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
      // Asks for six rows of a picture of five, so the comparison also shows that the reader stops
      // at the end.
      EXPECT_EQ(ReadRows(*f.reader, 6), expected) << version << " " << compression;
      // Going back after the last row must work for packed rows too, although their lengths
      // differ.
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
    // Offsets count from the start of the built file. Byte 12 is the high byte of the channel
    // count, turning 3 into 0xFF03; byte 16 is the third of the four height bytes, turning 5 into
    // 0xFF05.
    if (row.patch >= 0) file[row.patch] = 0xFF;
    // One byte less than the 26 that the header takes.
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
  // The file's colours are not multiplied by alpha. The first pixel's 200, 100 and 50 with alpha
  // 128 become 200 * 128 / 255 = 100, then 50 and 25. The second has alpha 0, so its full colours
  // come out as 0.
  psd.planes = {{200, 255}, {100, 255}, {50, 255}, {128, 0}};
  for (uint16_t compression : {uint16_t{0}, uint16_t{1}}) {
    psd.compression = compression;
    Opened f(psd.Build());
    ASSERT_TRUE(f.reader);
    EXPECT_TRUE(f.reader->HasAlpha());
    EXPECT_EQ(f.reader->GetSamplesPerPixel(), 3u);
    f.reader->EnableAlpha();
    // A second call must change nothing: the samples per pixel stay at 4.
    f.reader->EnableAlpha();
    EXPECT_EQ(f.reader->GetSamplesPerPixel(), 4u);
    EXPECT_EQ(f.reader->GetScanLineBytes(), 8u);
    EXPECT_EQ(ReadRows(*f.reader, 1), (Rows{{100, 50, 25, 128, 0, 0, 0, 0}}));
  }
}

TEST(PhotoshopReader, SampleLayouts) {
  // The file's inks run the other way round, so a stored 10 is delivered as 255 - 10 = 245. A
  // Bitmap's bits are inverted likewise, 0xF0 to 0x0F. For the 16-bit gray, 0x8000 * 0x8000 /
  // 0xFFFF rounds to 0x4000, delivered low byte first as 00 40.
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
  // The block holds 72 per inch in both cases. Unit 2 makes the reader report it per centimetre,
  // 72 / 2.54 or about 28.35, so the unit changes the delivered number and not the stored one.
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
    // The size is stated as 3 while four bytes follow. The reader has to round it up to an even
    // number to land on the next 8BIM.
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
  // Without a resolution block the call fails and leaves x as the caller set it.
  EXPECT_FALSE(none.reader->GetResolution(x, y, units));
  EXPECT_EQ(x, -1);
}

TEST(PhotoshopReader, PackBitsRowOneByteShortFails) {
  Psd psd = RGBPicture();
  psd.compression = 1;
  psd.shortenRow = 2;  // channel 0, row 2
  Opened f(psd.Build());
  // The short row agrees with its entry in the byte count table, so the file opens; the missing
  // byte only shows when the row is unpacked.
  ASSERT_TRUE(f.reader);
  const Rows rows = ReadRows(*f.reader, 5);
  // Rows 0 and 1 arrive. Row 2 unpacks to six of its seven bytes and fails, which ends ReadRows.
  EXPECT_EQ(rows.size(), 2u);
  // The counter moved past the failed row.
  std::vector<uint8_t> row(f.reader->GetScanLineBytes());
  // This call delivers row 3, so one bad row does not block those below it.
  EXPECT_TRUE(f.reader->GetNextScanLine(row.data()));
}

namespace {

// The header our writer lays down, through the image resources length.
Bytes WriterHeader(uint16_t channels, uint32_t height, uint32_t width, uint16_t bits, uint16_t mode,
                   uint32_t resources) {
  // The version is 2 in every header built here, so the writer is expected to produce a PSB for
  // small images as well. The header and the two lengths take 26 + 4 + 4 = 34 bytes.
  Bytes b;
  PutText(b, "8BPS");
  Put(b, 2, 2);
  Put(b, 0, 6);
  Put(b, channels, 2);
  Put(b, height, 4);
  Put(b, width, 4);
  Put(b, bits, 2);
  Put(b, mode, 2);
  Put(b, 0, 4);
  Put(b, resources, 4);
  return b;
}

// The stream is declared before the writer, whose initialiser takes its address, and it outlives
// the writer.
struct Written {
  VectorStream stream;
  scoped_image_readerwriter_ptr<IPhotoshopWriter> writer{PhotoshopWriterFactory(&stream)};
};

// Writes the rows; false at the first refusal.
bool WriteRows(IPhotoshopWriter& writer, const Rows& rows) {
  for (const auto& row : rows)
    if (!writer.SetNextScanLine(row.data())) return false;
  return true;
}

}  // namespace

TEST(PhotoshopWriter, RGBWithoutAlphaIsHeaderAndThreePlanes) {
  Written w;
  EXPECT_STREQ(w.writer->GetWriterName(), "Photoshop");
  ASSERT_TRUE(w.writer->SetRequiredAttributes(kRGBSpace, 2, 2, 8, 3, false));
  EXPECT_EQ(w.writer->GetScanLineBytes(), 6u);
  ASSERT_TRUE(WriteRows(*w.writer, {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}}));
  Bytes expected = WriterHeader(3, 2, 2, 8, 3, 0);
  // An image without alpha has no layer: the 8-byte section length is 0, and the two-byte code for
  // raw data follows at once.
  Put(expected, 0, 8);
  Put(expected, 0, 2);
  // The two rows regrouped by channel: red is samples 1, 4, 7 and 10, then green and blue.
  Append(expected, {1, 4, 7, 10, 2, 5, 8, 11, 3, 6, 9, 12});
  EXPECT_EQ(w.stream.bytes, expected);
  EXPECT_FALSE(w.writer->SetNextScanLine(Bytes(6).data()));
}

TEST(PhotoshopWriter, RGBWithAlphaAndResolutionLayout) {
  Written w;
  // The resolution is given ahead of the attributes; the header below shows that it is kept.
  ASSERT_TRUE(w.writer->SetResolution(72, 36, kPixelsPerInch));
  ASSERT_TRUE(w.writer->SetRequiredAttributes(kRGBSpace, 2, 1, 8, 4, true));
  // Premultiplied (100, 50, 25) with alpha 128, and a transparent pixel.
  ASSERT_TRUE(WriteRows(*w.writer, {{100, 50, 25, 128, 0, 0, 0, 0}}));

  // The resources take 80 bytes: 28 for the resolution block (12 ahead of its data and 16 of data)
  // and 26 for each of the two blocks that go with the alpha channel.
  Bytes expected = WriterHeader(4, 1, 2, 8, 3, 80);
  PutText(expected, "8BIM");
  // Picks the field width from the value: the block size 16 and the two fixed-point densities take
  // 4 bytes, the others 2.
  for (uint64_t v : {1005, 0, 16, 72 << 16, 1, 1, 36 << 16, 1, 1}) Put(expected, v, v > 65535 || v == 16 ? 4 : 2);
  PutText(expected, "8BIM");
  Put(expected, 1006, 2);
  Put(expected, 0, 2);
  // The 13 bytes are one length byte and the 12 letters. As 13 is odd, a zero follows that the
  // size does not count.
  Put(expected, 13, 4);
  Put(expected, 12, 1);
  PutText(expected, "Transparency");
  Put(expected, 0, 1);
  PutText(expected, "8BIM");
  for (uint64_t v : {1007, 0}) Put(expected, v, 2);
  // Six fields of 2 bytes and two of 1 byte make 14, which is even and needs no padding.
  Put(expected, 14, 4);
  for (uint64_t v : {0, 65535, 0, 0, 0, 100}) Put(expected, v, 2);
  Put(expected, 1, 1);
  Put(expected, 0, 1);
  // One layer of four channels, each plane h = 2 bytes.
  const uint64_t h = 2, d = h + 2;
  // The outer length counts the inner length field (8), the layer data (4h + 96) and the closing
  // mask length (4), which makes 4h + 108. With h = 2 the two lengths are 116 and 104.
  Put(expected, 4 * h + 108, 8);
  // The 96 bytes are the layer count 2, rectangle 16, channel count 2, four channel entries of 10,
  // blend mode 8, the four bytes after it, extra data 4 + 12, and a two-byte compression code for
  // each of the four planes.
  Put(expected, 4 * h + 96, 8);
  Put(expected, 1, 2);
  // The layer's rectangle as top, left, bottom and right: it covers the whole image of 1 row and 2
  // columns.
  for (uint64_t v : {0, 0, 1, 2}) Put(expected, v, 4);
  Put(expected, 4, 2);
  // 0xFFFF is -1 in 16 bits, the channel ID of transparency. Each length is d and not h, since it
  // includes the plane's compression code.
  for (uint64_t id : {0xFFFF, 0, 1, 2}) {
    Put(expected, id, 2);
    Put(expected, d, 8);
  }
  PutText(expected, "8BIMnorm");
  Append(expected, {255, 0, 0, 0});
  // Extra data: mask and blending ranges lengths 0, the empty name padded to 4 bytes.
  for (uint64_t v : {12, 0, 0, 0}) Put(expected, v, 4);
  // Colours are divided by alpha and cut to whole numbers: 100 * 255 / 128 = 199.2 gives 199, 50
  // gives 99 and 25 gives 49. The transparent pixel has no colour to recover and is stored as 255.
  const Bytes alpha = {128, 0}, red = {199, 255}, green = {99, 255}, blue = {49, 255};
  for (const Bytes* plane : {&alpha, &red, &green, &blue}) {
    // Each layer plane carries its own compression code, while the merged image below has a single
    // one ahead of its planes.
    Put(expected, 0, 2);
    Append(expected, *plane);
  }
  Put(expected, 0, 4);
  Put(expected, 0, 2);
  // The merged image puts alpha last, where the layer puts it first.
  for (const Bytes* plane : {&red, &green, &blue, &alpha}) Append(expected, *plane);
  EXPECT_EQ(w.stream.bytes, expected);

  // Our reader takes it back to the premultiplied pixel.
  Opened f(w.stream.bytes);
  ASSERT_TRUE(f.reader);
  f.reader->EnableAlpha();
  // Reading rounds to the nearest value, which makes up for the cut in writing: 199 * 128 / 255 =
  // 99.9 gives 100, 99 gives 50 and 49 gives 25. Cutting here as well would lose one step in each
  // colour.
  EXPECT_EQ(ReadRows(*f.reader, 1), (Rows{{100, 50, 25, 128, 0, 0, 0, 0}}));
  double x = 0, y = 0;
  ResolutionUnits units = kNoUnits;
  ASSERT_TRUE(f.reader->GetResolution(x, y, units));
  EXPECT_EQ(x, 72);
  EXPECT_EQ(y, 36);
}

TEST(PhotoshopWriter, ResourcesLengthWithAlphaOnly) {
  Written w;
  ASSERT_TRUE(w.writer->SetRequiredAttributes(kGrayscaleSpace, 1, 1, 8, 2, true));
  ASSERT_TRUE(WriteRows(*w.writer, {{10, 20}}));
  // With no resolution set, only the two blocks that go with alpha remain: 26 + 26 = 52 bytes.
  const Bytes header = WriterHeader(2, 1, 1, 8, 1, 52);
  ASSERT_GE(w.stream.bytes.size(), header.size());
  EXPECT_EQ(Bytes(w.stream.bytes.begin(), w.stream.bytes.begin() + header.size()), header);
  // Gray with alpha gets a layer of two channels: section length 2h + 84.
  Bytes section;
  // A channel adds 10 bytes to the layer record and 2 for its compression code. Two channels fewer
  // than in the RGB layout therefore take 24 from its 108, leaving 84.
  Put(section, 2 * 1 + 84, 8);
  // The section length follows the 34 bytes of header and lengths and the 52 bytes of resources,
  // at byte 86.
  EXPECT_EQ(Bytes(w.stream.bytes.begin() + 86, w.stream.bytes.begin() + 94), section);
}

TEST(PhotoshopWriter, ColourAboveItsAlphaBecomesTheMaximum) {
  Written w;
  ASSERT_TRUE(w.writer->SetRequiredAttributes(kCMYKSpace, 1, 1, 8, 5, true));
  ASSERT_TRUE(WriteRows(*w.writer, {{200, 50, 0, 100, 100}}));
  // CMYK with alpha has no layer; inks are complemented after un-premultiplying.
  // C 255, M 50 * 255 / 100 = 127, Y 0, K 255, complemented.
  Bytes tail = {0, 0, 0, 128, 255, 0, 100};
  // The last seven bytes are the two-byte raw code and one byte for each of the five planes. Alpha
  // stays at 100, since only inks are complemented.
  EXPECT_EQ(Bytes(w.stream.bytes.end() - 7, w.stream.bytes.end()), tail);
}

TEST(PhotoshopWriter, Refusals) {
  {
    // The same writer goes on after these refusals: the accepted attributes further down show that
    // a refused call leaves it usable.
    Written w;
    EXPECT_FALSE(w.writer->SetRequiredAttributes(kGrayscaleSpace, 8, 1, 1, 2, true));
    EXPECT_FALSE(w.writer->SetRequiredAttributes(kYCrCbSpace, 8, 1, 16, 3, false));
    EXPECT_FALSE(w.writer->SetRequiredAttributes(kRGBSpace, 8, 1, 8, 4, false));
    EXPECT_FALSE(w.writer->SetRequiredAttributes(kRGBSpace, 0, 1, 8, 3, false));
    // Beyond the format's 300,000 rows or columns no reader takes the file.
    EXPECT_FALSE(w.writer->SetRequiredAttributes(kGrayscaleSpace, 300001, 1, 8, 1, false));
    EXPECT_FALSE(w.writer->SetRequiredAttributes(kGrayscaleSpace, 1, 300001, 8, 1, false));
    // The file stores densities per inch, so one per centimetre is held to the limit after
    // conversion: 30000 * 2.54 = 76200 is too large.
    EXPECT_FALSE(w.writer->SetResolution(72, 72, kNoUnits));
    // 16.16 fixed point holds less than 65536 per inch.
    EXPECT_FALSE(w.writer->SetResolution(30000, 72, kPixelsPerCentimeter));
    EXPECT_FALSE(w.writer->SetResolution(std::nan(""), 72, kPixelsPerInch));
    EXPECT_FALSE(w.writer->SetNextScanLine(Bytes(8).data()));
    ASSERT_TRUE(w.writer->SetRequiredAttributes(kGrayscaleSpace, 12, 1, 1, 1, false));
    // Accepted attributes are final, even though no row has been written yet.
    EXPECT_FALSE(w.writer->SetRequiredAttributes(kGrayscaleSpace, 12, 1, 1, 1, false));
    EXPECT_EQ(w.writer->GetScanLineBytes(), 2u);
    ASSERT_TRUE(WriteRows(*w.writer, {{0xF0, 0x3F}}));
    EXPECT_FALSE(w.writer->SetNextScanLine(Bytes(2).data()));
    // Mode 0, Bitmap: 1 is black in the file.
    Bytes expected = WriterHeader(1, 1, 12, 1, 0, 0);
    Put(expected, 0, 8);
    Put(expected, 0, 2);
    // The complement of F0 3F. The low four bits of the second byte lie beyond the 12 pixels.
    Append(expected, {0x0F, 0xC0});
    EXPECT_EQ(w.stream.bytes, expected);
  }
  {
    Written w;
    // The complete file would take 34 + 8 + 2 + 3 = 47 bytes, so a limit of 30 makes the stream
    // fail within the header. The only row is the last one, and its call must report that.
    w.stream.writeLimit = 30;
    ASSERT_TRUE(w.writer->SetRequiredAttributes(kRGBSpace, 1, 1, 8, 3, false));
    EXPECT_FALSE(w.writer->SetNextScanLine(Bytes(3).data()));
  }
}

TEST(PhotoshopWriter, ReadsBackThroughOurReader) {
  // Thirteen 1-bit pixels leave three unused bits in their second byte, and these are compared
  // too, as whole rows must match. A plane of 1000 x 1100 has 1,100,000 bytes, more than the
  // 1,048,576 of a cache.
  const struct {
    ColorSpace space;
    unsigned bits;
    uint32_t width;
    uint32_t height;
  } rows[] = {
      {kGrayscaleSpace, 8, 5, 3},
      {kGrayscaleSpace, 16, 5, 3},
      {kGrayscaleSpace, 1, 13, 3},
      {kRGBSpace, 16, 4, 2},
      {kCMYKSpace, 8, 3, 2},
      {kCMYKSpace, 16, 3, 2},
      {kCIELABSpace, 8, 3, 2},
      // Planes beyond the 1 MiB caches: several flushes, later planes past the end.
      {kRGBSpace, 8, 1000, 1100},
  };
  for (const auto& row : rows) {
    const unsigned channels = ColorSpaceChannels(row.space);
    Written w;
    ASSERT_TRUE(w.writer->SetRequiredAttributes(row.space, row.width, row.height, row.bits, channels, false));
    const std::size_t rowBytes = w.writer->GetScanLineBytes();
    Rows pixels;
    // The seed is the row number, so that a row delivered in the wrong place can be told from the
    // right one.
    for (uint32_t y = 0; y < row.height; ++y) pixels.push_back(PatternBytes(rowBytes, y));
    ASSERT_TRUE(WriteRows(*w.writer, pixels)) << ColorSpaceName(row.space) << " " << row.bits;
    Opened f(w.stream.bytes);
    ASSERT_TRUE(f.reader);
    EXPECT_EQ(f.reader->GetColorSpace(), row.space);
    EXPECT_EQ(ReadRows(*f.reader, row.height), pixels) << ColorSpaceName(row.space) << " " << row.bits;
  }
}

namespace {

// An image with alpha as the writer takes it (premultiplied): opaque pixels of the
// pattern, and one transparent pixel, which the file stores as full colour.
Rows PixelsWithAlpha(unsigned colours, unsigned bytesPerSample, uint32_t width, uint32_t height) {
  const unsigned pixelBytes = (colours + 1) * bytesPerSample;
  Rows rows;
  for (uint32_t y = 0; y < height; ++y) {
    Bytes row = PatternBytes(uint64_t{width} * pixelBytes, y + 7);
    for (uint32_t x = 0; x < width; ++x) {
      // Alpha is the last sample of a pixel, so this points just behind its colours.
      uint8_t* alpha = row.data() + uint64_t{x} * pixelBytes + colours * bytesPerSample;
      const bool transparent = x == 1 && y == 0;
      // A transparent pixel is cleared whole, since a premultiplied colour must not exceed its
      // alpha. In the others only alpha is set, to full, so their colours pass unchanged through
      // the division and the pattern itself is what the file should hold.
      std::memset(transparent ? alpha - colours * bytesPerSample : alpha, transparent ? 0 : 0xFF,
                  transparent ? pixelBytes : bytesPerSample);
    }
    rows.push_back(row);
  }
  return rows;
}

// Channel c of the rows as the file stores it: big-endian; colour of a transparent pixel full.
std::string StoredPlaneHex(const Rows& rows, unsigned channels, unsigned bytesPerSample, unsigned c) {
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  for (const auto& row : rows)
    for (std::size_t at = 0; at < row.size(); at += channels * bytesPerSample) {
      // One byte of alpha is enough to test, because PixelsWithAlpha makes its bytes either all 0
      // or all 0xFF.
      const bool transparent = row[at + (channels - 1) * bytesPerSample] == 0;
      // Rows are little-endian, so the bytes of a sample are taken from the last to the first.
      for (unsigned i = bytesPerSample; i-- > 0;) {
        // The condition on c keeps the alpha plane out: a transparent pixel shows 0xFF in its
        // colours but its real 0 in alpha.
        const uint8_t b = transparent && c + 1 < channels ? 0xFF : row[at + c * bytesPerSample + i];
        hex += kHex[b >> 4];
        hex += kHex[b & 15];
      }
    }
  return hex;
}

// Lists what psd-tools reads of a file: its layers with their channel IDs and data, and
// the merged image's channels, in hex.
const char kPsdToolsScript[] = R"(import sys
from psd_tools import PSDImage
for path in sys.argv[1:]:
    psd = PSDImage.open(path)
    print('layers', len(psd))
    for layer in psd:
        for info, data in zip(layer._record.channel_info, layer._channels):
            print('layer', int(info.id), data.get_data(layer.width, layer.height, psd.depth, psd.version).hex())
    for i, data in enumerate(psd._record.image_data.get_data(psd._record.header)):
        print('merged', i, data.hex())
)";

}  // namespace

// Other programs open our files with alpha: psd-tools, an independent reader of the
// published format, sees one layer whose channels hold every sample as written.
TEST(PhotoshopWriter, FilesWithAlphaOpenInPsdTools) {
  const std::string script = RasterScratchPath("psd_layers.py");
  // The temporary stream closes at the end of the statement, so the script is on disk before
  // Python starts.
  std::ofstream(script) << kPsdToolsScript;
  const struct {
    ColorSpace space;
    unsigned bits;
  } rows[] = {{kGrayscaleSpace, 8}, {kGrayscaleSpace, 16}, {kRGBSpace, 8}, {kRGBSpace, 16}};
  // One run of psd-tools reads all the files.
  std::string paths, expected;
  for (const auto& row : rows) {
    const unsigned colours = ColorSpaceChannels(row.space), channels = colours + 1, bytes = row.bits / 8;
    const uint32_t width = 3, height = 2;
    const Rows pixels = PixelsWithAlpha(colours, bytes, width, height);
    const std::string path = RasterScratchPath(std::string("alpha-") + ColorSpaceName(row.space) +
                                               std::to_string(row.bits) + ".psb");
    // Removes what an interrupted earlier run may have left under this name.
    std::remove(path.c_str());
    {
      // The writer goes before the file stream it writes to, and both are gone at the end of this
      // block, ahead of the run that reads the path.
      FileStream out(path, File::kCreateReadWrite);
      scoped_image_readerwriter_ptr<IPhotoshopWriter> writer(PhotoshopWriterFactory(&out.io));
      ASSERT_TRUE(writer->SetRequiredAttributes(row.space, width, height, row.bits, channels, true));
      ASSERT_TRUE(WriteRows(*writer, pixels));
    }
    paths += " " + path;
    expected += "layers 1\n";
    for (unsigned c = 0; c < channels; ++c) {
      // The record's order: the transparency (-1) first, then the colours.
      const unsigned plane = c == 0 ? colours : c - 1;
      expected += "layer " + std::to_string(c == 0 ? -1 : int(c) - 1) + " " +
                  StoredPlaneHex(pixels, channels, bytes, plane) + "\n";
    }
    for (unsigned c = 0; c < channels; ++c)
      expected += "merged " + std::to_string(c) + " " + StoredPlaneHex(pixels, channels, bytes, c) + "\n";
  }
  std::string output;
  // Error output is joined to the normal output, so a Python failure appears in the test's
  // message. A mere warning would also make the comparison below fail.
  EXPECT_EQ(RunCommand("/usr/bin/python3 " + script + paths + " 2>&1", &output), 0) << output;
  EXPECT_EQ(output, expected);
  RunCommand("rm -f" + paths + " " + script);
}

// Files written before the layer record had its extra data (length 0) still read.
TEST(PhotoshopReader, ReadsLayersWithoutExtraData) {
  Written w;
  ASSERT_TRUE(w.writer->SetRequiredAttributes(kRGBSpace, 2, 1, 8, 4, true));
  const Rows pixels = {{100, 50, 25, 128, 0, 0, 0, 0}};
  ASSERT_TRUE(WriteRows(*w.writer, pixels));
  // Header 26, mode data 4, resources 4 + 52: the section length at 86, the layer
  // info length at 94, the record at 104, its extra data length at 174.
  Bytes old = w.stream.bytes;
  // Reads n bytes of the copy as a big-endian number; the lambda named put below is its
  // counterpart.
  auto big = [&](std::size_t at, unsigned n) {
    uint64_t v = 0;
    for (unsigned i = 0; i < n; ++i) v = v << 8 | old[at + i];
    return v;
  };
  // Confirms that the fixed offsets still fit the writer's layout before bytes are changed at
  // them.
  ASSERT_EQ(big(174, 4), 12u);
  auto put = [&](std::size_t at, uint64_t v, unsigned n) {
    for (unsigned i = n; i-- > 0; v >>= 8) old[at + i] = static_cast<uint8_t>(v);
  };
  // The 12 bytes cut out below lie inside both the section and the layer info, so both lengths
  // shrink by 12. Otherwise the reader would look for the merged image 12 bytes too far on.
  put(86, big(86, 8) - 12, 8);
  put(94, big(94, 8) - 12, 8);
  put(174, 0, 4);
  // The extra data starts just behind its 4-byte length at 174, so it fills bytes 178 to 189.
  old.erase(old.begin() + 178, old.begin() + 190);
  Opened f(old);
  ASSERT_TRUE(f.reader);
  f.reader->EnableAlpha();
  EXPECT_EQ(ReadRows(*f.reader, 1), pixels);
}

// Headers that claim more than the file holds are refused at open, with the reason;
// complete files of the same headers open.
TEST(PhotoshopReader, ClaimsBeyondTheFileAreRefusedAtOpen) {
  // A 44-byte PSB of width 0 and 4,294,967,295 rows.
  Psd empty;
  empty.version = 2;
  empty.channels = 1;
  empty.mode = 1;
  empty.height = 0xFFFFFFFF;
  Bytes file = empty.Build();
  // Build already gives 26 + 4 + 4 + 8 + 2 = 44 bytes, as there are no planes; this only pins the
  // size.
  file.resize(44);
  std::string refusal;
  VectorStream stream(file);
  EXPECT_EQ(PhotoshopReaderFactory(&stream, &refusal), nullptr);
  EXPECT_EQ(refusal, "PSB images must be 1 to 300000 pixels wide and high, but this image claims 0 by 4294967295 "
                     "pixels");

  // An uncompressed PSD claiming 4,128,768 rows in 198 bytes.
  Psd tall = RGBPicture();
  // Raw planes are appended as they are, so the height changes nothing but its header field. The
  // 40 + 105 = 145 bytes built are then filled up with zeros to 198.
  tall.height = 4128768;
  file = tall.Build();
  file.resize(198);
  VectorStream tallStream(file);
  EXPECT_EQ(PhotoshopReaderFactory(&tallStream, &refusal), nullptr);
  EXPECT_EQ(refusal, "PSD images must be 1 to 30000 pixels wide and high, but this image claims 7 by 4128768 "
                     "pixels");

  // Within the limits, raw planes the file cannot hold.
  for (unsigned version : {1u, 2u}) {
    Psd picture = RGBPicture();
    picture.version = version;
    picture.height = 30000;
    // Three planes of 7 * 30000 = 210,000 bytes make the 630,000 in the message.
    picture.planes.assign(3, Bytes(7 * 30000, 9));
    Bytes complete = picture.Build();
    Opened opened(complete);
    EXPECT_TRUE(opened.reader) << version;
    // A single missing byte must be enough for a refusal.
    complete.resize(complete.size() - 1);
    VectorStream cut(complete);
    // Emptied so that the reason from an earlier refusal cannot satisfy the comparison.
    refusal.clear();
    EXPECT_EQ(PhotoshopReaderFactory(&cut, &refusal), nullptr) << version;
    // The file is already one byte shorter, hence the + 1. The result is 40 for a PSD and 44 for a
    // PSB.
    const uint64_t start = complete.size() + 1 - 3 * 7 * 30000;
    EXPECT_EQ(refusal, "Photoshop image data must lie inside the file, but this image claims 630000 bytes of pixels "
                       "after byte " +
                           std::to_string(start) + " of a file of " + std::to_string(complete.size()) + " bytes");
  }
  // The PSB limit: 300,000 rows open when the file holds them.
  Psd large;
  large.version = 2;
  large.channels = 1;
  large.mode = 1;
  large.width = 1;
  large.height = 300000;
  large.planes = {Bytes(300000, 3)};
  Opened opened(large.Build());
  ASSERT_TRUE(opened.reader);
  // Rows count from 0, so this is the last one; of the two rows asked for, only one can come.
  opened.reader->SeekToScanLine(299999);
  EXPECT_EQ(ReadRows(*opened.reader, 2), (Rows{{3}}));
}

TEST(PhotoshopReader, RefusalsSayWhy) {
  // The expected text also fixes which check speaks first. At 32 bits the picture claims 7 * 5 * 3
  // * 4 = 420 bytes and has only 105, yet the reason must name the depth and not the missing data.
  const struct {
    void (*change)(Psd&);
    const char* reason;
  } rows[] = {
      {[](Psd& p) { p.version = 3; },
       "Photoshop files must be of version 1 (PSD) or 2 (PSB), but this file is of version 3"},
      {[](Psd& p) { p.mode = 2; },
       "Photoshop images must be in Bitmap, Grayscale, RGB, CMYK or Lab mode, but this image is in Indexed"},
      {[](Psd& p) { p.mode = 8; },
       "Photoshop images must be in Bitmap, Grayscale, RGB, CMYK or Lab mode, but this image is in Duotone"},
      {[](Psd& p) { p.depth = 32; },
       "Photoshop images in RGB mode must have 8 or 16 bits per channel, but this image has 32"},
      {[](Psd& p) { p.compression = 2; }, "Photoshop image data must be raw or PackBits, but this image's is ZIP-compressed"},
  };
  for (const auto& row : rows) {
    // Each row starts from a fresh valid picture, so a refusal is due to that row's change alone.
    Psd psd = RGBPicture();
    row.change(psd);
    VectorStream stream(psd.Build());
    std::string refusal;
    EXPECT_EQ(PhotoshopReaderFactory(&stream, &refusal), nullptr) << row.reason;
    EXPECT_EQ(refusal, row.reason);
  }
}
