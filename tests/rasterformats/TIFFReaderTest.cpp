/*
 * Checks the TIFF reader end to end: a test builds a TIFF with known pixels, opens it through
 * TIFFReaderFactory and compares the delivered rows, or the refusal text, with values worked out
 * independently. Ordinary images are written by libtiff from a LibtiffImage, while odd or broken
 * headers are assembled byte by byte from a list of entries. Both routes put a scratch file on
 * disk under a fixed name, except for one test that reads from memory to count stream reads.
 * Expected rows come from the same chunky pixel buffer that was stored, so a change of strips,
 * planes, compression or byte order must leave them unchanged.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "TIFFFiles.h"

using namespace VrmRasterFormat;

namespace {

// A little-endian TIFF put together by hand, for layouts libtiff would not write.
struct Entry {
  uint16_t tag;
  uint16_t type;  // 3 SHORT, 4 LONG, 5 RATIONAL (values in numerator, denominator pairs)
  // Held as 32 bits whatever the type; for a SHORT just the low two bytes reach the file.
  std::vector<uint32_t> values;
};

// Lays the file out as an 8-byte header, the data from offset 8, the directory, then the values
// too long for their entries. Entries are written in the order given, and TIFF wants them sorted
// by tag, so callers list and append them in ascending order. Nothing is checked against the data,
// which lets a test claim sizes the file doesn't have.
std::vector<uint8_t> HandMadeTIFF(const std::vector<Entry>& entries, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out = {0x49, 0x49, 0x2A, 0x00, 0, 0, 0, 0};
  // Stores the low n bytes of v, least significant first, over bytes that already exist, so out
  // must be resized before a put. It works by index and not by pointer, so it stays valid when out
  // grows.
  auto put = [&out](uint64_t v, int n, std::size_t at) {
    for (int i = 0; i < n; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  out.insert(out.end(), data.begin(), data.end());
  // TIFF directories start on an even offset: 15 bytes of data end at 23, so the directory goes to
  // 24.
  if (out.size() % 2) out.push_back(0);
  const std::size_t ifd = out.size();
  put(ifd, 4, 4);
  // A 2-byte entry count, 12 bytes per entry and a 4-byte link to the next directory. The zero
  // fill leaves that link at 0, which ends the chain, and pads short inline values.
  out.resize(ifd + 2 + 12 * entries.size() + 4, 0);
  put(entries.size(), 2, ifd);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    const int size = e.type == 3 ? 2 : 4;
    // A RATIONAL counts as one value but takes two numbers, so {300, 1} is written with count 1
    // and 8 bytes of data.
    const std::size_t count = e.type == 5 ? e.values.size() / 2 : e.values.size();
    const std::size_t at = ifd + 2 + 12 * i;
    put(e.tag, 2, at);
    put(e.type, 2, at + 2);
    put(count, 4, at + 4);
    std::size_t valueAt = at + 8;
    // An entry has room for 4 bytes of values. Longer ones go to the end of the file and the entry
    // holds their offset: three SHORTs take 6 bytes and move out, while a single LONG stays
    // inline.
    if (size * e.values.size() > 4) {
      valueAt = out.size();
      put(valueAt, 4, at + 8);
      out.resize(out.size() + size * e.values.size());
    }
    for (std::size_t k = 0; k < e.values.size(); ++k) put(e.values[k], size, valueAt + size * k);
  }
  return out;
}

// A gray 8-bit image in one uncompressed strip at offset 8, without RowsPerStrip.
std::vector<Entry> OneStripGray(uint32_t width, uint32_t height, uint32_t byteCount, uint32_t compression = 1) {
  // Tags ascend, as HandMadeTIFF needs, and the strip byte count comes last so that a test can
  // drop it with pop_back. The offset 8 matches where HandMadeTIFF puts its data.
  return {{256, 4, {width}}, {257, 4, {height}}, {258, 3, {8}},   {259, 3, {compression}},
          {262, 3, {1}},     {273, 4, {8}},      {277, 3, {1}},   {279, 4, {byteCount}}};
}

std::string Save(const char* name, const std::vector<uint8_t>& bytes) {
  const std::string path = RasterScratchPath(name);
  File::WriteFromString(UTF8String(path.c_str()), std::string(bytes.begin(), bytes.end()));
  return path;
}

// Returns the path even when writing failed, since gtest's fatal assertions can't be used in a
// function that returns a value; the failure is still recorded under the file's name.
std::string SaveWithLibtiff(const char* name, const LibtiffImage& image) {
  const std::string path = RasterScratchPath(name);
  EXPECT_TRUE(WriteWithLibtiff(path, image)) << name;
  return path;
}

// Fills the pixels from the seed, so equal layouts with equal seeds get equal bytes. Tests that
// need particular values overwrite the pixels afterwards and must keep their size.
LibtiffImage Image(uint32_t width, uint32_t height, uint16_t bits, uint16_t samples, uint16_t photometric,
                   uint32_t seed = 1) {
  LibtiffImage image = LayoutImage(width, height, bits, samples, photometric);
  image.pixels = PatternBytes(image.RowBytes() * height, seed);
  return image;
}

// Makes one table of red, then green, then blue entries. The values wrap at 16 bits, but for 256
// entries all 768 differ, so a mixed-up channel or index shows.
std::vector<uint16_t> Ramp(std::size_t entries) {
  std::vector<uint16_t> map(3 * entries);
  for (std::size_t i = 0; i < map.size(); ++i) map[i] = static_cast<uint16_t>(i * 977 + 13);
  return map;
}

}  // namespace

TEST(TIFFReader, RefusesWhatItCannotDeliver) {
  struct Case {
    const char* name;
    std::string path;
    const char* reason;  // empty where the file says nothing clear
  };
  LibtiffImage big = Image(8, 4, 8, 1, PHOTOMETRIC_MINISBLACK);
  big.mode = "w8";
  // Only the layout matters here: for tiled images WriteWithLibtiff stores zeroed 16 by 16 tiles
  // and ignores the pixels.
  LibtiffImage tiled = Image(32, 32, 8, 1, PHOTOMETRIC_MINISBLACK);
  tiled.tiled = true;
  // libtiff reads 2^bits entries per channel from the colour map, hence 65536 entries for 16-bit
  // indices and 16 for 4-bit ones.
  LibtiffImage palette16 = Image(4, 2, 16, 1, PHOTOMETRIC_PALETTE);
  palette16.colorMap = Ramp(65536);
  LibtiffImage palette4 = Image(4, 2, 4, 1, PHOTOMETRIC_PALETTE);
  palette4.colorMap = Ramp(16);
  // 48 bytes cover 4 by 4 pixels of three 8-bit samples. The count also enters an expected
  // message: 8 + 48 + 2 + 8 * 12 + 4 gives the 158-byte file of the strip case.
  const std::vector<uint8_t> pixels(48, 7);
  // Replaces the values of an entry that is already there, working on a copy, so gray can be
  // reused and calls can be nested. A tag that is missing is not added.
  auto with = [](std::vector<Entry> entries, uint16_t tag, std::vector<uint32_t> values) {
    for (Entry& e : entries)
      if (e.tag == tag) e.values = values;
    return entries;
  };
  const auto gray = OneStripGray(4, 4, 16);
  const char* const bits4 = "TIFF images must have 1, 8 or 16 bits per sample, but this image has 4-bit unsigned "
                           "integer samples";
  // The files are written while this table is built. BigTIFF must stay first, because its file is
  // read again through cases[0] at the end. In the long row case 0x80000000 pixels of 2 bytes make
  // exactly 2^32 bytes, one more than 32 bits can hold; in the strip case offset 8 plus 1000 bytes
  // gives the end at 1008.
  const Case cases[] = {
      {"BigTIFF", SaveWithLibtiff("refuse-bigtiff.tif", big), "TIFF files must be classic TIFF, but this file is a BigTIFF"},
      {"tiled", SaveWithLibtiff("refuse-tiled.tif", tiled),
       "TIFF images must be organised in strips, but this image is tiled"},
      {"16-bit palette indices", SaveWithLibtiff("refuse-palette16.tif", palette16),
       "TIFF palette images must have 8-bit indices, but this image has 16-bit indices"},
      {"4-bit palette indices", SaveWithLibtiff("refuse-palette4.tif", palette4), bits4},
      {"1-bit RGB", SaveWithLibtiff("refuse-rgb1.tif", Image(16, 2, 1, 3, PHOTOMETRIC_RGB)),
       "TIFF images with 1 bit per sample must have one gray sample, but this image has 3 RGB samples"},
      {"4-bit gray", SaveWithLibtiff("refuse-gray4.tif", Image(8, 2, 4, 1, PHOTOMETRIC_MINISBLACK)), bits4},
      {"not a TIFF", Save("refuse-text.tif", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}), ""},
      {"mask photometric", Save("refuse-mask.tif", HandMadeTIFF(with(gray, 262, {4}), pixels)),
       "TIFF images must be gray, RGB, palette, CMYK, YCbCr or Lab, but this image has photometric interpretation 4"},
      {"RGB with one sample", Save("refuse-rgb-1.tif", HandMadeTIFF(with(gray, 262, {2}), pixels)),
       "TIFF images in RGB must have at least 3 samples per pixel, but this image has 1"},
      {"YCbCr subsampled by default",
       Save("refuse-ycbcr.tif",
            HandMadeTIFF(with(with(with(gray, 262, {6}), 277, {3}), 258, {8, 8, 8}), std::vector<uint8_t>(48, 1))),
       "TIFF images in YCbCr must not be subsampled, but this image's colour is subsampled 2 by 2"},
      // Rows of 4 GiB and more do not fit the interface's unsigned row size.
      {"row too long", Save("refuse-row.tif", HandMadeTIFF(with(OneStripGray(0x80000000u, 1, 16), 258, {16}), pixels)),
       ""},
      {"compressed strip beyond the file",
       Save("refuse-strip.tif", HandMadeTIFF(OneStripGray(4, 4, 1000, COMPRESSION_LZW), pixels)),
       "TIFF strips must lie inside the file, but strip 0 of this image ends at byte 1008 of 158"},
  };
  for (const Case& c : cases) {
    FileStream stream(c.path, File::kReadOnly);
    // Starts empty for each case, so a case with an empty reason also checks that no text is
    // given.
    std::string refusal;
    scoped_image_readerwriter_ptr<ITIFFReader> reader(TIFFReaderFactory(&stream.io, &refusal));
    EXPECT_FALSE(reader) << c.name;
    EXPECT_EQ(refusal, c.reason) << c.name;
  }
  // The BigTIFF file does start with 49 49 2B 00.
  std::string bytes;
  File::ReadToString(UTF8String(cases[0].path.c_str()), bytes);
  // The explicit length keeps the final zero byte, at which a plain C string would end.
  EXPECT_EQ(bytes.substr(0, 4), std::string("\x49\x49\x2B\x00", 4));
}

TEST(TIFFReader, OneStripWithoutRowsPerStrip) {
  const std::vector<uint8_t> pixels = PatternBytes(15, 5);
  OpenedTIFF tiff(Save("no-rowsperstrip.tif", HandMadeTIFF(OneStripGray(5, 3, 15), pixels)));
  ASSERT_TRUE(tiff.reader);
  EXPECT_STREQ(tiff.reader->GetReaderName(), "TIFF");
  EXPECT_EQ(tiff.reader->GetColorSpace(), kGrayscaleSpace);
  EXPECT_EQ(tiff.reader->GetWidth(), 5u);
  EXPECT_EQ(tiff.reader->GetHeight(), 3u);
  // Asks for one row more than the image has, so the read past the last row must fail too.
  EXPECT_EQ(ReadRows(*tiff.reader, 4), RowsOf(pixels, 5));
}

TEST(TIFFReader, StripsClaimingMoreThanTheFileHoldsFailTheirRows) {
  struct Case {
    const char* name;
    std::vector<Entry> entries;
  };
  // The 16 stored bytes lie inside the file in each case; what is too large, or undecodable, is
  // the pixel data the header promises. The last case claims just 1 MiB, so its size alone is no
  // reason to fail.
  const Case cases[] = {
      // 2 TiB uncompressed in 16 stored bytes (libtiff cuts it into strips of 512 MiB).
      {"uncompressed, beyond the stream", OneStripGray(1u << 20, 1u << 21, 16)},
      {"uncompressed, beyond its byte count", OneStripGray(64, 64, 16)},
      // Decoding to 2 GiB, beyond what a compressed strip may claim.
      {"LZW, beyond 1 GiB", OneStripGray(1u << 16, 1u << 15, 16, COMPRESSION_LZW)},
      // 2 TiB: more than an allocator will hand out at once.
      {"LZW, beyond any allocation", OneStripGray(1u << 31, 1u << 10, 16, COMPRESSION_LZW)},
      {"LZW, garbage", OneStripGray(1024, 1024, 16, COMPRESSION_LZW)},
  };
  for (const Case& c : cases) {
    OpenedTIFF tiff(Save("claims.tif", HandMadeTIFF(c.entries, PatternBytes(16, 8))));
    if (!tiff.reader) continue;  // refusing the file outright is as good
    // Not zeroed: a row of the widest file is 2 GiB.
    std::unique_ptr<uint8_t[]> row(new uint8_t[tiff.reader->GetScanLineBytes()]);
    EXPECT_FALSE(tiff.reader->GetNextScanLine(row.get())) << c.name;
  }
}

// A header that claims more rows than the file holds is refused at open, rather than
// failing each of millions of rows; the complete file of the same header opens.
TEST(TIFFReader, ClaimsBeyondTheFileAreRefusedAtOpen) {
  // 130 bytes without StripByteCounts, claiming 16,908,288 rows of one byte.
  std::vector<Entry> entries = OneStripGray(1, 16908288, 0);
  // Drops the strip byte count, the last entry of OneStripGray, which makes the 0 passed for it
  // irrelevant.
  entries.pop_back();
  const std::vector<uint8_t> cut = HandMadeTIFF(entries, std::vector<uint8_t>(32, 5));
  // 8 header bytes, 32 of data and 2 + 7 * 12 + 4 of directory; the refusal text below quotes this
  // size.
  ASSERT_EQ(cut.size(), 130u);
  FileStream stream(Save("claims-rows.tif", cut), File::kReadOnly);
  std::string refusal;
  EXPECT_FALSE(TIFFReaderFactory(&stream.io, &refusal));
  EXPECT_EQ(refusal, "TIFF image data must lie inside the file, but this image claims 16908288 bytes of pixels in "
                     "a file of 130 bytes");

  const std::vector<uint8_t> complete = HandMadeTIFF(entries, std::vector<uint8_t>(16908288, 5));
  OpenedTIFF tiff(Save("claims-rows-complete.tif", complete));
  ASSERT_TRUE(tiff.reader);
  // Goes straight to the last row instead of reading some 17 million; of the two rows then asked
  // for, only one exists.
  tiff.reader->SeekToScanLine(16908287);
  EXPECT_EQ(ReadRows(*tiff.reader, 2), (Rows{{5}}));
}

// A strip that fails to decode fails its other rows at once, without decoding again.
TEST(TIFFReader, AFailedStripIsNotDecodedAgain) {
  VectorStream stream(HandMadeTIFF(OneStripGray(1024, 1024, 16, COMPRESSION_LZW), PatternBytes(16, 8)));
  scoped_image_readerwriter_ptr<ITIFFReader> reader(TIFFReaderFactory(&stream));
  ASSERT_TRUE(reader);
  EXPECT_EQ(ReadRows(*reader, 1).size(), 0u);
  // Taken after the first failure, so it includes the reads of the one decoding attempt. The 100
  // calls that follow stay well within the 1024 rows, so they can't fail merely by running off the
  // image.
  const unsigned reads = stream.reads;
  std::vector<uint8_t> row(reader->GetScanLineBytes());
  for (int i = 0; i < 100; ++i) EXPECT_FALSE(reader->GetNextScanLine(row.data()));
  EXPECT_EQ(stream.reads, reads);
}

TEST(TIFFReader, MinIsWhiteArrivesComplemented) {
  LibtiffImage gray8 = Image(6, 2, 8, 1, PHOTOMETRIC_MINISWHITE);
  gray8.pixels = {0, 1, 128, 254, 255, 7, 9, 9, 9, 9, 9, 9};
  LibtiffImage gray16 = Image(2, 1, 16, 1, PHOTOMETRIC_MINISWHITE);
  const uint16_t samples16[2] = {0, 1000};
  std::memcpy(gray16.pixels.data(), samples16, 4);
  LibtiffImage bits = Image(10, 3, 1, 1, PHOTOMETRIC_MINISWHITE);
  LibtiffImage bitsBlack = bits;
  bitsBlack.photometric = PHOTOMETRIC_MINISBLACK;

  OpenedTIFF t8(SaveWithLibtiff("white8.tif", gray8));
  ASSERT_TRUE(t8.reader);
  // Each 8-bit sample v arrives as 255 - v: 7 becomes 248 and 9 becomes 246.
  EXPECT_EQ(ReadRows(*t8.reader, 2), (Rows{{255, 254, 127, 1, 0, 248}, {246, 246, 246, 246, 246, 246}}));

  OpenedTIFF t16(SaveWithLibtiff("white16.tif", gray16));
  ASSERT_TRUE(t16.reader);
  EXPECT_EQ(t16.reader->GetBitsPerSample(), 16u);
  const Rows rows16 = ReadRows(*t16.reader, 1);
  ASSERT_EQ(rows16.size(), 1u);
  uint16_t delivered[2];
  // Samples are delivered in host order, so copying the bytes into uint16_t gives their values: 0
  // becomes 65535 and 1000 becomes 64535.
  std::memcpy(delivered, rows16[0].data(), 4);
  EXPECT_EQ(delivered[0], 65535);
  EXPECT_EQ(delivered[1], 64535);

  OpenedTIFF t1(SaveWithLibtiff("white1.tif", bits));
  ASSERT_TRUE(t1.reader);
  EXPECT_EQ(t1.reader->GetBitsPerSample(), 1u);
  EXPECT_EQ(t1.reader->GetScanLineBytes(), 2u);
  // Ten 1-bit pixels take two bytes, and whole bytes are compared, so the 6 padding bits are
  // expected complemented as well.
  Rows complemented = RowsOf(bits.pixels, 2);
  for (auto& row : complemented)
    for (auto& b : row) b = static_cast<uint8_t>(~b);
  EXPECT_EQ(ReadRows(*t1.reader, 3), complemented);

  // The same bits stored as min-is-black must come through unchanged, which ties the complement to
  // the photometric value.
  OpenedTIFF black(SaveWithLibtiff("black1.tif", bitsBlack));
  ASSERT_TRUE(black.reader);
  EXPECT_EQ(ReadRows(*black.reader, 3), RowsOf(bits.pixels, 2));
}

TEST(TIFFReader, PaletteArrivesAsSixteenBitRGB) {
  LibtiffImage image = Image(5, 2, 8, 1, PHOTOMETRIC_PALETTE);
  image.pixels = {0, 1, 255, 128, 1, 7, 7, 0, 200, 3};
  image.colorMap = Ramp(256);
  OpenedTIFF tiff(SaveWithLibtiff("palette.tif", image));
  ASSERT_TRUE(tiff.reader);
  EXPECT_EQ(tiff.reader->GetColorSpace(), kRGBSpace);
  EXPECT_EQ(tiff.reader->GetBitsPerSample(), 16u);
  EXPECT_EQ(tiff.reader->GetSamplesPerPixel(), 3u);
  EXPECT_EQ(tiff.reader->GetScanLineBytes(), 30u);
  const Rows rows = ReadRows(*tiff.reader, 2);
  ASSERT_EQ(rows.size(), 2u);
  for (uint32_t y = 0; y < 2; ++y) {
    for (uint32_t x = 0; x < 5; ++x) {
      const uint8_t index = image.pixels[y * 5 + x];
      uint16_t rgb[3];
      std::memcpy(rgb, rows[y].data() + 6 * x, 6);
      // Map entries are expected unscaled. Pixel (1, 0) has index 1 and so takes entries 1, 257
      // and 513, which Ramp sets to 990, 54494 and 42462.
      EXPECT_EQ(rgb[0], image.colorMap[index]) << x << "," << y;
      EXPECT_EQ(rgb[1], image.colorMap[256 + index]) << x << "," << y;
      EXPECT_EQ(rgb[2], image.colorMap[512 + index]) << x << "," << y;
    }
  }
}

TEST(TIFFReader, AssociatedAlphaOnlyIsDelivered) {
  LibtiffImage image = Image(7, 3, 8, 4, PHOTOMETRIC_RGB);
  Rows withAlpha = RowsOf(image.pixels, 28);
  Rows withoutAlpha;
  for (const auto& row : withAlpha) {
    std::vector<uint8_t> rgb;
    for (std::size_t i = 0; i < row.size(); ++i)
      if (i % 4 != 3) rgb.push_back(row[i]);
    withoutAlpha.push_back(rgb);
  }
  // Only the storage differs between the two passes: image.pixels stays chunky, so the same
  // expected rows serve both.
  for (uint16_t planar : {PLANARCONFIG_CONTIG, PLANARCONFIG_SEPARATE}) {
    image.planar = planar;
    image.extraSample = EXTRASAMPLE_ASSOCALPHA;
    OpenedTIFF associated(SaveWithLibtiff("alpha-associated.tif", image));
    ASSERT_TRUE(associated.reader);
    EXPECT_TRUE(associated.reader->HasAlpha());
    EXPECT_EQ(associated.reader->GetSamplesPerPixel(), 3u);
    associated.reader->EnableAlpha();
    // The second call checks that enabling alpha again changes nothing: 4 samples and 7 * 4 = 28
    // bytes per row.
    associated.reader->EnableAlpha();
    EXPECT_EQ(associated.reader->GetSamplesPerPixel(), 4u);
    EXPECT_EQ(associated.reader->GetScanLineBytes(), 28u);
    EXPECT_EQ(ReadRows(*associated.reader, 3), withAlpha) << planar;

    image.extraSample = EXTRASAMPLE_UNASSALPHA;
    OpenedTIFF unassociated(SaveWithLibtiff("alpha-unassociated.tif", image));
    ASSERT_TRUE(unassociated.reader);
    EXPECT_FALSE(unassociated.reader->HasAlpha());
    // Has no effect for unassociated alpha, so rows stay at 7 * 3 = 21 bytes with every fourth
    // stored byte left out.
    unassociated.reader->EnableAlpha();
    EXPECT_EQ(unassociated.reader->GetSamplesPerPixel(), 3u);
    EXPECT_EQ(unassociated.reader->GetScanLineBytes(), 21u);
    EXPECT_EQ(ReadRows(*unassociated.reader, 3), withoutAlpha) << planar;
  }
}

TEST(TIFFReader, EveryStorageOfOneImageGivesTheSameRows) {
  struct Source {
    const char* name;
    uint16_t bits, samples, photometric;
    ColorSpace space;
  };
  const Source sources[] = {{"RGB 8", 8, 3, PHOTOMETRIC_RGB, kRGBSpace},
                            {"RGB 16", 16, 3, PHOTOMETRIC_RGB, kRGBSpace},
                            {"CMYK 8", 8, 4, PHOTOMETRIC_SEPARATED, kCMYKSpace},
                            {"gray 16", 16, 1, PHOTOMETRIC_MINISBLACK, kGrayscaleSpace},
                            {"Lab 8", 8, 3, PHOTOMETRIC_CIELAB, kCIELABSpace}};
  const uint16_t compressions[] = {COMPRESSION_NONE, COMPRESSION_LZW, COMPRESSION_DEFLATE, COMPRESSION_ADOBE_DEFLATE,
                                   COMPRESSION_PACKBITS};
  for (const Source& source : sources) {
    LibtiffImage image = Image(13, 10, source.bits, source.samples, source.photometric, source.bits + source.samples);
    // Ten rows make strips of 3, 3, 3 and 1, so a short last strip is covered too.
    image.rowsPerStrip = 3;
    // Computed once per source, because the loops below change how the pixels are stored and not
    // the pixels.
    const Rows expected = RowsOf(image.pixels, image.RowBytes());
    for (uint16_t planar : {PLANARCONFIG_CONTIG, PLANARCONFIG_SEPARATE}) {
      for (uint16_t compression : compressions) {
        for (const char* mode : {"wl", "wb"}) {
          image.planar = planar;
          image.compression = compression;
          image.mode = mode;
          const std::string where = std::string(source.name) + " planar " + std::to_string(planar) + " compression " +
                                    std::to_string(compression) + " " + mode;
          // The file name is reused; the previous reader and stream are gone by then, as they live
          // for one pass of the loop.
          OpenedTIFF tiff(SaveWithLibtiff("storage.tif", image));
          ASSERT_TRUE(tiff.reader) << where;
          EXPECT_EQ(tiff.reader->GetColorSpace(), source.space) << where;
          EXPECT_EQ(tiff.reader->GetBitsPerSample(), source.bits) << where;
          EXPECT_EQ(tiff.reader->GetSamplesPerPixel(), source.samples) << where;
          EXPECT_EQ(ReadRows(*tiff.reader, 11), expected) << where;
        }
      }
    }
  }
}

TEST(TIFFReader, SeeksBackIntoAnEarlierStrip) {
  LibtiffImage image = Image(9, 10, 8, 3, PHOTOMETRIC_RGB);
  image.rowsPerStrip = 3;
  image.compression = COMPRESSION_LZW;
  const Rows expected = RowsOf(image.pixels, 27);
  OpenedTIFF tiff(SaveWithLibtiff("seek.tif", image));
  ASSERT_TRUE(tiff.reader);
  ASSERT_TRUE(tiff.reader->SupportsSeekToScanLine());
  // Row 8 ends the third strip, rows 6 to 8. The seek to row 1 then returns to the first strip,
  // already passed, and lands inside it, so the row before it must be skipped.
  tiff.reader->SeekToScanLine(8);
  EXPECT_EQ(ReadRows(*tiff.reader, 1), Rows{expected[8]});
  tiff.reader->SeekToScanLine(1);
  EXPECT_EQ(ReadRows(*tiff.reader, 2), (Rows{expected[1], expected[2]}));
  // Seeking to the height itself, one past the last row, is accepted and leaves nothing to read.
  tiff.reader->SeekToScanLine(10);
  EXPECT_TRUE(ReadRows(*tiff.reader, 1).empty());
}

TEST(TIFFReader, ResolutionNeedsItsUnit) {
  const std::vector<uint8_t> pixels(4, 0);
  auto entries = OneStripGray(2, 2, 4);
  // These tags follow 279 in ascending order, and the unit tag 296 is appended after them for the
  // same reason. The pairs stand for 300 / 1 = 300 and 150 / 2 = 75.
  entries.push_back({282, 5, {300, 1}});
  entries.push_back({283, 5, {150, 2}});
  OpenedTIFF without(Save("resolution-no-unit.tif", HandMadeTIFF(entries, pixels)));
  ASSERT_TRUE(without.reader);
  // Start values that the file can't produce, to show that a failed GetResolution leaves its
  // arguments alone.
  double x = -1, y = -1;
  ResolutionUnits units = kPixelsPerCentimeter;
  EXPECT_FALSE(without.reader->GetResolution(x, y, units));
  EXPECT_EQ(x, -1);
  EXPECT_EQ(units, kPixelsPerCentimeter);

  // Each expected unit differs from what units holds before the call, starting from centimetres,
  // so a call that left it unset would be noticed.
  const struct {
    uint32_t unit;
    ResolutionUnits expected;
  } rows[] = {{1, kNoUnits}, {2, kPixelsPerInch}, {3, kPixelsPerCentimeter}};
  for (const auto& row : rows) {
    auto withUnit = entries;
    withUnit.push_back({296, 3, {row.unit}});
    OpenedTIFF tiff(Save("resolution.tif", HandMadeTIFF(withUnit, pixels)));
    ASSERT_TRUE(tiff.reader);
    ASSERT_TRUE(tiff.reader->GetResolution(x, y, units)) << row.unit;
    EXPECT_EQ(x, 300);
    EXPECT_EQ(y, 75);
    EXPECT_EQ(units, row.expected);
  }
}

TEST(TIFFReader, FindsTheFileFromAStreamLeftMidFile) {
  LibtiffImage image = Image(4, 4, 8, 3, PHOTOMETRIC_RGB);
  const std::string path = SaveWithLibtiff("midfile.tif", image);
  FileStream stream(path, File::kReadOnly);
  // Offset 30 is past the header, so the reader must go back to the start of the stream by itself.
  ASSERT_EQ(stream.io.Seek(30, 0), 30);
  scoped_image_readerwriter_ptr<ITIFFReader> reader(TIFFReaderFactory(&stream.io));
  ASSERT_TRUE(reader);
  EXPECT_EQ(ReadRows(*reader, 4), RowsOf(image.pixels, 12));
}
