/*
 * Encodes synthetic pictures in memory with the JPEG writer and decodes them again, checking
 * attributes, pixel closeness and the behaviour on cut, damaged or size-limited streams. WriteJPEG
 * and ReadAll are the two halves that the reader tests share: the first gives an empty vector on a
 * refusal, the second the rows delivered before the first failure. JPEG is lossy, so pixels are
 * compared within a tolerance and not for equality. Streams are declared before the reader or
 * writer that uses them, so the codec object is destroyed first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "RasterFiles.h"

using namespace VrmRasterFormat;

namespace {

struct Image {
  ColorSpace space;
  unsigned width;
  unsigned height;
};

// A smooth picture, so that a cut file still decodes close to it.
std::vector<uint8_t> Picture(const Image& image) {
  const unsigned samples = ColorSpaceChannels(image.space);
  // Widened to 64 bits before multiplying, so that large sizes cannot wrap. Sample s at (x, y) is
  // 3x + 2y + 40s modulo 256. In the 37 x 21 RGB picture the largest is 36 * 3 + 20 * 2 + 2 * 40 =
  // 228, so that picture has no jump from 255 to 0, an edge that lossy coding would blur.
  std::vector<uint8_t> pixels(uint64_t{image.width} * image.height * samples);
  for (unsigned y = 0; y < image.height; ++y)
    for (unsigned x = 0; x < image.width; ++x)
      for (unsigned s = 0; s < samples; ++s)
        pixels[(uint64_t{y} * image.width + x) * samples + s] = static_cast<uint8_t>((x * 3 + y * 2 + s * 40) % 256);
  return pixels;
}

// The picture written by our writer; empty when any call fails.
std::vector<uint8_t> WriteJPEG(const Image& image, int quality = -1) {
  VectorStream stream;
  scoped_image_readerwriter_ptr<IJPEGWriter> writer(JPEGWriterFactory(&stream));
  const unsigned samples = ColorSpaceChannels(image.space);
  if (!writer->SetRequiredAttributes(image.space, image.width, image.height, 8, samples, false)) return {};
  // The default of -1 leaves the writer at its own quality.
  if (quality >= 0 && !writer->SetQuality(static_cast<unsigned>(quality))) return {};
  const std::vector<uint8_t> pixels = Picture(image);
  const unsigned rowBytes = writer->GetScanLineBytes();
  for (unsigned y = 0; y < image.height; ++y)
    if (!writer->SetNextScanLine(pixels.data() + uint64_t{y} * rowBytes)) return {};
  // The bytes are copied while the writer is still alive, so the file has to be complete as soon
  // as the last row is accepted; there is no separate call to finish it.
  return stream.bytes;
}

// Every row the reader delivers; stops at the first false.
Rows ReadAll(const std::vector<uint8_t>& file, bool* opened = nullptr) {
  VectorStream stream(file);
  scoped_image_readerwriter_ptr<IJPEGReader> reader(JPEGReaderFactory(&stream));
  // Set before the early return, so that a caller can tell a refused file from an opened one that
  // delivers no rows.
  if (opened) *opened = bool(reader);
  if (!reader) return {};
  return ReadRows(*reader, reader->GetHeight());
}

// One index runs through the picture while the rows are walked, so the rows must not hold more
// samples than the picture. Missing rows go unnoticed here; the caller checks the row count first.
int MaxDifference(const Rows& rows, const std::vector<uint8_t>& pixels) {
  int worst = 0;
  std::size_t i = 0;
  for (const auto& row : rows)
    for (uint8_t v : row) worst = std::max(worst, std::abs(int(v) - int(pixels[i++])));
  return worst;
}

}  // namespace

TEST(JPEGReader, WrittenFilesBeginWithJFIFAndReadBack) {
  const struct {
    ColorSpace space;
    ColorSpace reported;
    unsigned samples;
  } rows[] = {
      {kGrayscaleSpace, kGrayscaleSpace, 1},
      {kRGBSpace, kRGBSpace, 3},
      // Stored as YCbCr, delivered as RGB.
      {kYCrCbSpace, kRGBSpace, 3},
  };
  for (const auto& row : rows) {
    // Neither 37 nor 21 is a multiple of 8, so the right and bottom blocks are only partly covered
    // by the image.
    const Image image{row.space, 37, 21};
    const std::vector<uint8_t> file = WriteJPEG(image, 100);
    ASSERT_GT(file.size(), 20u) << ColorSpaceName(row.space);
    const uint8_t start[] = {0xFF, 0xD8, 0xFF, 0xE0};
    EXPECT_EQ(std::memcmp(file.data(), start, 4), 0);
    // The four marker bytes are followed by a two-byte segment length, which puts the identifier
    // at offset 6.
    EXPECT_EQ(std::memcmp(file.data() + 6, "JFIF", 4), 0);

    VectorStream stream(file);
    scoped_image_readerwriter_ptr<IJPEGReader> reader(JPEGReaderFactory(&stream));
    ASSERT_TRUE(reader) << ColorSpaceName(row.space);
    EXPECT_STREQ(reader->GetReaderName(), "JPEG");
    EXPECT_EQ(reader->GetColorSpace(), row.reported);
    EXPECT_EQ(reader->GetSamplesPerPixel(), row.samples);
    EXPECT_EQ(reader->GetBitsPerSample(), 8u);
    EXPECT_EQ(reader->GetScanLineBytes(), 37 * row.samples);
    EXPECT_FALSE(reader->HasAlpha());
    EXPECT_FALSE(reader->SupportsSeekToScanLine());
    EXPECT_EQ(reader->GetWidth(), 37u);
    EXPECT_EQ(reader->GetHeight(), 21u);
    // The default JFIF density: no unit, 1 by 1.
    double x = -1, y = -1;
    ResolutionUnits units = kPixelsPerInch;
    ASSERT_TRUE(reader->GetResolution(x, y, units));
    EXPECT_EQ(units, kNoUnits);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 1);
    const Rows read = ReadRows(*reader, 21);
    ASSERT_EQ(read.size(), 21u);
    // The YCbCr samples come back converted to RGB, so they cannot be compared with what was
    // written.
    if (row.space != kYCrCbSpace) {
      EXPECT_LE(MaxDifference(read, Picture(image)), 8);
    }
    std::vector<uint8_t> extra(reader->GetScanLineBytes());
    EXPECT_FALSE(reader->GetNextScanLine(extra.data()));
  }
}

TEST(JPEGReader, OnlyJFIFFirstIsAccepted) {
  std::vector<uint8_t> file = WriteJPEG({kRGBSpace, 16, 16});
  ASSERT_FALSE(file.empty());
  bool opened = false;
  ReadAll(file, &opened);
  EXPECT_TRUE(opened);
  // The same image with its APP0 turned into an Exif APP1 of the same length.
  std::vector<uint8_t> exif = file;
  // Byte 3 is the second half of the APP0 marker. The length in bytes 4 and 5 stays as it was, so
  // the segments behind it are still found where they were.
  exif[3] = 0xE1;
  std::memcpy(exif.data() + 6, "Exif\0\0", 6);
  ReadAll(exif, &opened);
  EXPECT_FALSE(opened);
  // Shorter than the 10 bytes looked at.
  ReadAll(std::vector<uint8_t>(file.begin(), file.begin() + 9), &opened);
  EXPECT_FALSE(opened);
}

TEST(JPEGReader, CutInsideTheScanDeliversEveryRow) {
  const Image image{kRGBSpace, 64, 64};
  std::vector<uint8_t> file = WriteJPEG(image, 90);
  ASSERT_GT(file.size(), 1000u);
  // Two thirds of the file keeps the headers and ends within the compressed data. Only the number
  // of rows is checked, as the lower ones have no data to be decoded from.
  file.resize(file.size() * 2 / 3);
  bool opened = false;
  const Rows rows = ReadAll(file, &opened);
  EXPECT_TRUE(opened);
  EXPECT_EQ(rows.size(), 64u);
}

TEST(JPEGReader, ReleasedBeforeTheLastRow) {
  // Larger than one 256 KiB block of the source manager.
  const Image image{kRGBSpace, 1024, 512};
  const std::vector<uint8_t> file = WriteJPEG(image, 100);
  // Guards the test itself: a file that fits in one block could be read whole at open, and the
  // check on the position below would then fail for the wrong reason.
  ASSERT_GT(file.size(), 262144u);
  VectorStream stream(file);
  unsigned readsBeforeRelease = 0;
  {
    // The inner scope destroys the reader while the stream lives on, so its read counter can be
    // compared before and after the release.
    scoped_image_readerwriter_ptr<IJPEGReader> reader(JPEGReaderFactory(&stream));
    ASSERT_TRUE(reader);
    EXPECT_EQ(ReadRows(*reader, 3).size(), 3u);
    readsBeforeRelease = stream.reads;
  }
  // Aborting reads nothing further (finishing would read on to the end-of-image marker).
  EXPECT_EQ(stream.reads, readsBeforeRelease);
  EXPECT_LT(stream.position, static_cast<int64_t>(file.size()));
}

TEST(JPEGReader, DamagedBytesFailQuietly) {
  const Image image{kRGBSpace, 24, 16};
  const std::vector<uint8_t> file = WriteJPEG(image, 80);
  ASSERT_FALSE(file.empty());
  unsigned refused = 0, opened = 0;
  // Starts behind the two bytes of the start-of-image marker. Each byte is damaged up to offset
  // 700, then every seventh, which keeps the number of decodes down.
  for (std::size_t i = 2; i < file.size(); i += (i < 700 ? 1 : 7)) {
    // 0xFF inverts the whole byte, while 0x5A flips four of its eight bits.
    for (uint8_t flip : {uint8_t{0xFF}, uint8_t{0x5A}}) {
      std::vector<uint8_t> damaged = file;
      damaged[i] ^= flip;
      bool open = false;
      ReadAll(damaged, &open);
      // Whether a damaged file opens is only counted, and its rows are not judged; what matters is
      // that each attempt returns.
      ++(open ? opened : refused);
    }
  }
  // Fatal errors were met and survived; damage inside the scan is mostly a warning.
  EXPECT_GT(refused, 0u);
  EXPECT_GT(opened, 0u);
}

TEST(JPEGWriter, Attributes) {
  // The JPEG frame header stores the width in 16 bits, so 65536 is the first width it cannot hold.
  // The other refused rows have a bit depth, alpha channel, colour space or sample count that the
  // writer does not take.
  const struct {
    ColorSpace space;
    unsigned width;
    unsigned bits;
    unsigned samples;
    bool alpha;
    bool accepted;
  } rows[] = {
      {kRGBSpace, 100, 8, 3, false, true},
      {kGrayscaleSpace, 100, 8, 1, false, true},
      {kYCrCbSpace, 100, 8, 3, false, true},
      {kRGBSpace, 65536, 8, 3, false, false},
      {kRGBSpace, 100, 16, 3, false, false},
      {kRGBSpace, 100, 8, 4, true, false},
      {kCMYKSpace, 100, 8, 4, false, false},
      {kRGBSpace, 100, 8, 1, false, false},
      {kGrayscaleSpace, 100, 8, 3, false, false},
  };
  for (const auto& row : rows) {
    VectorStream stream;
    scoped_image_readerwriter_ptr<IJPEGWriter> writer(JPEGWriterFactory(&stream));
    ASSERT_TRUE(writer);
    EXPECT_STREQ(writer->GetWriterName(), "JPEG");
    EXPECT_EQ(writer->SetRequiredAttributes(row.space, row.width, 10, row.bits, row.samples, row.alpha), row.accepted)
        << ColorSpaceName(row.space) << " " << row.width << " " << row.bits << " " << row.samples;
    if (row.accepted) {
      EXPECT_EQ(writer->GetScanLineBytes(), row.width * row.samples);
    }
  }
}

TEST(JPEGWriter, QualityResolutionAndRowCount) {
  VectorStream stream;
  scoped_image_readerwriter_ptr<IJPEGWriter> writer(JPEGWriterFactory(&stream));
  EXPECT_FALSE(writer->SetQuality(101));
  // Quality and resolution are set before the attributes here, while WriteJPEG sets the quality
  // after them, so both orders have to work.
  EXPECT_TRUE(writer->SetQuality(100));
  // Densities are rounded to the nearest whole number: 299.6 and 150.2 are read back below as 300
  // and 150. Cutting off the fraction would give 299.
  EXPECT_TRUE(writer->SetResolution(299.6, 150.2, kPixelsPerInch));
  EXPECT_FALSE(writer->SetResolution(72, 72, static_cast<ResolutionUnits>(3)));
  // JFIF densities are 16 bits: larger ones and NaN would wrap.
  EXPECT_FALSE(writer->SetResolution(65535.5, 72, kPixelsPerInch));
  EXPECT_FALSE(writer->SetResolution(72, std::nan(""), kPixelsPerInch));
  EXPECT_FALSE(writer->SetResolution(-3, 72, kPixelsPerInch));
  ASSERT_TRUE(writer->SetRequiredAttributes(kGrayscaleSpace, 8, 2, 8, 1, false));
  const uint8_t row[8] = {};
  EXPECT_TRUE(writer->SetNextScanLine(row));
  // Settings close with the first row.
  EXPECT_FALSE(writer->SetQuality(50));
  EXPECT_FALSE(writer->SetRequiredAttributes(kGrayscaleSpace, 8, 2, 8, 1, false));
  EXPECT_TRUE(writer->SetNextScanLine(row));
  // The image has two rows, so a third is refused.
  EXPECT_FALSE(writer->SetNextScanLine(row));

  VectorStream in(stream.bytes);
  scoped_image_readerwriter_ptr<IJPEGReader> reader(JPEGReaderFactory(&in));
  ASSERT_TRUE(reader);
  double x = 0, y = 0;
  ResolutionUnits units = kNoUnits;
  ASSERT_TRUE(reader->GetResolution(x, y, units));
  EXPECT_EQ(units, kPixelsPerInch);
  EXPECT_EQ(x, 300);
  EXPECT_EQ(y, 150);
}

TEST(JPEGWriter, FailedStreamWriteFailsTheRow) {
  VectorStream stream;
  stream.writeLimit = 100;
  scoped_image_readerwriter_ptr<IJPEGWriter> writer(JPEGWriterFactory(&stream));
  // With a height of 1 the first row is also the last, so the call that delivers it also completes
  // the file and has to report the stream's failure.
  ASSERT_TRUE(writer->SetRequiredAttributes(kGrayscaleSpace, 16, 1, 8, 1, false));
  const std::vector<uint8_t> row = PatternBytes(16, 3);
  // The headers alone exceed the limit: the final flush raises a write error.
  EXPECT_FALSE(writer->SetNextScanLine(row.data()));
  EXPECT_FALSE(writer->SetNextScanLine(row.data()));
}
