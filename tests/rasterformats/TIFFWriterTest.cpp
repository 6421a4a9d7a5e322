/*
 * Exercises the ITIFFWriter interface by writing pattern pixels to scratch files and reading them
 * back, with libtiff for single tags and with the matching reader for whole images. Layout
 * describes an image, WriteOurs turns it into a file and TagOf fetches one tag. A writer moves
 * through stages: compression can be set until the first row, attributes are accepted once, and
 * the last announced row completes the file without a closing call. Refusals come back as false.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "TIFFFiles.h"
#include "ThreadStuff.h"

using namespace VrmRasterFormat;

namespace {

// One image to write. The sample count and row size are derived, so a table row cannot state them
// inconsistently: RGB with alpha gives 4 samples, and at 8 bits and width 6 a row of 24 bytes.
struct Layout {
  ColorSpace space;
  unsigned bits;
  bool alpha;
  ITIFFWriter::Compression compression;
  unsigned width;
  unsigned height;

  unsigned Samples() const { return ColorSpaceChannels(space) + (alpha ? 1 : 0); }
  uint64_t RowBytes() const { return ScanLineBytes(bits, width, Samples()); }
  // Labels a failed assertion inside a loop, where the line alone would not tell which layout was
  // at fault.
  std::string Name() const {
    return std::string(ColorSpaceName(space)) + " " + std::to_string(bits) + (alpha ? " alpha" : "") +
           " compression " + std::to_string(compression) + " width " + std::to_string(width);
  }
};

// Writes the pixels with our writer; false at the first refusal.
bool WriteOurs(const std::string& path, const Layout& l, const std::vector<uint8_t>& pixels) {
  // Declared before the writer, which is given the address of its io member, so that it is
  // destroyed after the writer.
  FileStream stream(path, File::kCreateReadWrite);
  scoped_image_readerwriter_ptr<ITIFFWriter> writer(TIFFWriterFactory(&stream.io));
  if (!writer->SetCompression(l.compression) ||
      !writer->SetRequiredAttributes(l.space, l.width, l.height, l.bits, l.Samples(), l.alpha))
    return false;
  // The row size the writer reports must agree with Layout, because the loop below steps through
  // pixels by Layout's figure. The caller has to supply height * RowBytes() bytes.
  if (writer->GetScanLineBytes() != l.RowBytes()) return false;
  for (unsigned y = 0; y < l.height; ++y)
    if (!writer->SetNextScanLine(pixels.data() + y * l.RowBytes())) return false;
  return true;
}

// A tag of a file our writer made, read back with libtiff; 0 when absent. Strips
// are read as stored ("c": libtiff would otherwise cut a large one up).
template <class T>
T TagOf(const std::string& path, uint32_t tag) {
  // T must be the type libtiff uses for the tag, such as uint32_t for rows per strip and uint16_t
  // for compression. TIFFGetField is variadic and writes through the pointer, so the compiler
  // cannot catch a mismatch.
  TIFF* tif = TIFFOpen(path.c_str(), "rc");
  EXPECT_TRUE(tif) << path;
  T value = 0;
  if (tif && !TIFFGetField(tif, tag, &value)) value = 0;
  if (tif) TIFFClose(tif);
  return value;
}

}  // namespace

// The expected counts equal 262144 divided by the row size, rounded down and held between 1 and
// 65535. RGB at width 1000 has rows of 3000 bytes, giving 87; 5 bytes give 52428; 262145 bytes
// would give 0 and get 1. The images are two rows high, so the tag does not depend on the height.
TEST(TIFFWriter, RowsPerStripFromTheRowSize) {
  const struct {
    Layout layout;
    uint32_t rowsPerStrip;
  } rows[] = {
      {{kRGBSpace, 8, false, ITIFFWriter::kNoCompression, 1000, 2}, 87},
      // Rows of 4 bytes and less get the most a strip may hold, not rows modulo 65536.
      {{kGrayscaleSpace, 8, false, ITIFFWriter::kNoCompression, 4, 2}, 65535},
      {{kGrayscaleSpace, 1, false, ITIFFWriter::kNoCompression, 8, 2}, 65535},
      {{kGrayscaleSpace, 8, false, ITIFFWriter::kNoCompression, 5, 2}, 52428},
      {{kGrayscaleSpace, 8, false, ITIFFWriter::kNoCompression, 3, 2}, 65535},
      {{kGrayscaleSpace, 8, false, ITIFFWriter::kNoCompression, 262145, 2}, 1},
  };
  for (const auto& row : rows) {
    const std::string path = RasterScratchPath("rows-per-strip.tif");
    ASSERT_TRUE(WriteOurs(path, row.layout, PatternBytes(row.layout.RowBytes() * 2, 1))) << row.layout.Name();
    EXPECT_EQ(TagOf<uint32_t>(path, TIFFTAG_ROWSPERSTRIP), row.rowsPerStrip) << row.layout.Name();
  }
}

// The compression codes are 1 for none, 5 for LZW and 32946 for deflate. Predictor 2, horizontal
// differencing, is expected for compressed grayscale of 8 or 16 bits without alpha. The other rows
// expect 0, which is how TagOf reports an absent tag.
TEST(TIFFWriter, CompressionAndPredictorTags) {
  const struct {
    Layout layout;
    uint16_t compression, predictor;
  } rows[] = {
      {{kGrayscaleSpace, 8, false, ITIFFWriter::kLZWCompression, 40, 3}, 5, 2},
      {{kRGBSpace, 8, false, ITIFFWriter::kLZWCompression, 40, 3}, 5, 0},
      {{kGrayscaleSpace, 16, false, ITIFFWriter::kDeflateCompression, 40, 3}, 32946, 2},
      {{kGrayscaleSpace, 1, false, ITIFFWriter::kLZWCompression, 40, 3}, 5, 0},
      {{kGrayscaleSpace, 8, true, ITIFFWriter::kLZWCompression, 40, 3}, 5, 0},
      {{kGrayscaleSpace, 8, false, ITIFFWriter::kNoCompression, 40, 3}, 1, 0},
  };
  for (const auto& row : rows) {
    const std::string path = RasterScratchPath("compression.tif");
    ASSERT_TRUE(WriteOurs(path, row.layout, PatternBytes(row.layout.RowBytes() * 3, 2))) << row.layout.Name();
    EXPECT_EQ(TagOf<uint16_t>(path, TIFFTAG_COMPRESSION), row.compression) << row.layout.Name();
    EXPECT_EQ(TagOf<uint16_t>(path, TIFFTAG_PREDICTOR), row.predictor) << row.layout.Name();
  }
}

TEST(TIFFWriter, AlphaIsOneAssociatedExtraSample) {
  const std::string path = RasterScratchPath("alpha.tif");
  const Layout layout{kRGBSpace, 8, true, ITIFFWriter::kNoCompression, 6, 3};
  ASSERT_TRUE(WriteOurs(path, layout, PatternBytes(layout.RowBytes() * 3, 3)));
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  ASSERT_TRUE(tif);
  uint16_t count = 0, samples = 0, planar = 0;
  // Will point into memory that libtiff owns, so it is read before TIFFClose.
  uint16_t* kinds = nullptr;
  EXPECT_TRUE(TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &count, &kinds));
  // Stops the test before kinds[0] is read if there is no extra sample.
  ASSERT_EQ(count, 1);
  EXPECT_EQ(kinds[0], EXTRASAMPLE_ASSOCALPHA);
  EXPECT_TRUE(TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &samples));
  // Three color channels and the alpha sample, interleaved in one plane as the next check shows.
  EXPECT_EQ(samples, 4);
  EXPECT_TRUE(TIFFGetField(tif, TIFFTAG_PLANARCONFIG, &planar));
  EXPECT_EQ(planar, PLANARCONFIG_CONTIG);
  TIFFClose(tif);
}

// Walks one writer through its stages. The refused calls at the start must leave no trace, since
// the same writer later accepts valid attributes and its file carries the one resolution that was
// accepted.
TEST(TIFFWriter, StagesAdmitOnlyTheirCalls) {
  const std::string path = RasterScratchPath("stages.tif");
  FileStream stream(path, File::kCreateReadWrite);
  scoped_image_readerwriter_ptr<ITIFFWriter> writer(TIFFWriterFactory(&stream.io));
  ASSERT_TRUE(writer);
  EXPECT_STREQ(writer->GetWriterName(), "TIFF");
  const uint8_t row[12] = {};
  EXPECT_FALSE(writer->SetNextScanLine(row));  // no attributes yet
  // Each call up to the YCrCb one breaks a single rule: 1-bit RGB, YCCK, a value outside the color
  // spaces, 4 samples without alpha, 12 bits, zero width, zero height, 1 bit with alpha, and YCrCb
  // with alpha.
  EXPECT_FALSE(writer->SetRequiredAttributes(kRGBSpace, 4, 3, 1, 3, false));
  EXPECT_FALSE(writer->SetRequiredAttributes(kYCCKSpace, 4, 3, 8, 4, false));
  EXPECT_FALSE(writer->SetRequiredAttributes(static_cast<ColorSpace>(8), 4, 3, 8, 1, false));
  EXPECT_FALSE(writer->SetRequiredAttributes(kRGBSpace, 4, 3, 8, 4, false));
  EXPECT_FALSE(writer->SetRequiredAttributes(kRGBSpace, 4, 3, 12, 3, false));
  EXPECT_FALSE(writer->SetRequiredAttributes(kRGBSpace, 0, 3, 8, 3, false));
  EXPECT_FALSE(writer->SetRequiredAttributes(kRGBSpace, 4, 0, 8, 3, false));
  EXPECT_FALSE(writer->SetRequiredAttributes(kGrayscaleSpace, 4, 3, 1, 2, true));
  EXPECT_FALSE(writer->SetRequiredAttributes(kYCrCbSpace, 4, 3, 8, 4, true));
  EXPECT_FALSE(writer->SetCompression(static_cast<ITIFFWriter::Compression>(3)));
  EXPECT_FALSE(writer->SetResolution(72, 72, static_cast<ResolutionUnits>(3)));
  // NaN compares false with everything, so a plain range test written as a rejection would let it
  // through. 1e300 is finite but far beyond what a TIFF resolution can hold.
  EXPECT_FALSE(writer->SetResolution(std::numeric_limits<double>::quiet_NaN(), 72, kPixelsPerInch));
  EXPECT_FALSE(writer->SetResolution(-1, 72, kPixelsPerInch));
  EXPECT_FALSE(writer->SetResolution(72, 1e300, kPixelsPerInch));
  EXPECT_TRUE(writer->SetResolution(300, 72.5, kPixelsPerInch));

  EXPECT_TRUE(writer->SetRequiredAttributes(kRGBSpace, 4, 3, 8, 3, false));
  EXPECT_EQ(writer->GetScanLineBytes(), 12u);
  // Attributes are taken once; even identical ones are refused the second time.
  EXPECT_FALSE(writer->SetRequiredAttributes(kRGBSpace, 4, 3, 8, 3, false));
  // Compression is still open after the attributes. The first row closes it, as the refusals after
  // that row show.
  EXPECT_TRUE(writer->SetCompression(ITIFFWriter::kLZWCompression));
  EXPECT_TRUE(writer->SetNextScanLine(row));
  EXPECT_FALSE(writer->SetCompression(ITIFFWriter::kNoCompression));
  EXPECT_FALSE(writer->SetResolution(72, 72, kPixelsPerInch));
  EXPECT_TRUE(writer->SetNextScanLine(row));
  EXPECT_TRUE(writer->SetNextScanLine(row));  // row height - 1 completes the file
  EXPECT_FALSE(writer->SetNextScanLine(row));
  EXPECT_EQ(writer->GetScanLineBytes(), 12u);

  // The file is complete before the writer is released.
  scoped_image_readerwriter_ptr<ITIFFReader> reader(TIFFReaderFactory(&stream.io));
  ASSERT_TRUE(reader);
  // Four rows are requested and three come back, so there is no surplus row. The reader uses the
  // same stream while the writer is still alive.
  EXPECT_EQ(ReadRows(*reader, 4).size(), 3u);
  double x = 0, y = 0;
  ResolutionUnits units = kNoUnits;
  ASSERT_TRUE(reader->GetResolution(x, y, units));
  EXPECT_EQ(x, 300);
  // 72.5 is exact in binary, so the round trip can be compared without a tolerance.
  EXPECT_EQ(y, 72.5);
  EXPECT_EQ(units, kPixelsPerInch);
}

// The factory still returns an object when the stream takes no bytes, but then even valid calls
// are refused. The memory adapter accepts no writes, and the file adapter writes nothing while the
// cancel flag is set.
TEST(TIFFWriter, AStreamThatTakesNoTIFFLeavesTheWriterUnopened) {
  const uint8_t memory[16] = {};
  VrmRasterFormatIOMemAdapter readOnly(memory, sizeof memory);
  const std::string path = RasterScratchPath("cancelled.tif");
  FileStream file(path, File::kCreateReadWrite);
  volatile bool cancelled = true;
  // Stays installed until the test ends, so it covers both the creation of each writer and the
  // calls on it. The flag is declared first and therefore outlives it.
  scoped_thread_cancel_flag install(&cancelled);
  for (IVirtualIO* io : {static_cast<IVirtualIO*>(&readOnly), static_cast<IVirtualIO*>(&file.io)}) {
    scoped_image_readerwriter_ptr<ITIFFWriter> writer(TIFFWriterFactory(io));
    ASSERT_TRUE(writer);
    const uint8_t row[3] = {};
    EXPECT_FALSE(writer->SetCompression(ITIFFWriter::kNoCompression));
    EXPECT_FALSE(writer->SetResolution(72, 72, kPixelsPerInch));
    EXPECT_FALSE(writer->SetRequiredAttributes(kRGBSpace, 1, 1, 8, 3, false));
    EXPECT_FALSE(writer->SetNextScanLine(row));
  }
  // Not even a file header reached the cancelled stream.
  EXPECT_EQ(file.file->GetSize(), 0u);
}

// Covers 83 layouts: 7 spaces, 2 depths, alpha on or off and 3 compressions make 84, less 6 for
// YCrCb with alpha, which the writer refuses, plus 3 one-bit and 2 large ones. At width 37 a
// one-bit row ends partway through a byte.
TEST(TIFFWriter, EveryAcceptedLayoutReadsBackUnchanged) {
  std::vector<Layout> layouts;
  const ITIFFWriter::Compression compressions[] = {ITIFFWriter::kNoCompression, ITIFFWriter::kLZWCompression,
                                                   ITIFFWriter::kDeflateCompression};
  for (ColorSpace space : {kGrayscaleSpace, kRGBSpace, kCMYKSpace, kYCrCbSpace, kCIELABSpace, kICCLABSpace,
                           kITULABSpace})
    for (unsigned bits : {8u, 16u})
      for (bool alpha : {false, true})
        for (auto compression : compressions)
          if (space != kYCrCbSpace || !alpha) layouts.push_back({space, bits, alpha, compression, 37, 29});
  for (auto compression : compressions) layouts.push_back({kGrayscaleSpace, 1, false, compression, 37, 29});
  // Several strips each.
  layouts.push_back({kRGBSpace, 16, true, ITIFFWriter::kLZWCompression, 4099, 23});
  // Rows of 70000 bytes go 3 to a strip, so 10 rows need 4 strips. The layout before it has rows
  // of 32792 bytes, 7 to a strip, and 23 rows also need 4.
  layouts.push_back({kGrayscaleSpace, 8, false, ITIFFWriter::kDeflateCompression, 70000, 10});

  uint32_t seed = 10;
  for (const Layout& l : layouts) {
    const std::string path = RasterScratchPath("round-trip.tif");
    // A new seed for each layout keeps a file left from the previous round from passing, since all
    // rounds share one path.
    const std::vector<uint8_t> pixels = PatternBytes(l.RowBytes() * l.height, ++seed);
    ASSERT_TRUE(WriteOurs(path, l, pixels)) << l.Name();
    OpenedTIFF tiff(path);
    ASSERT_TRUE(tiff.reader) << l.Name();
    EXPECT_EQ(tiff.reader->HasAlpha(), l.alpha) << l.Name();
    // Called before the sample count and rows are compared, because the expected values include
    // the alpha sample.
    tiff.reader->EnableAlpha();
    EXPECT_EQ(tiff.reader->GetColorSpace(), l.space) << l.Name();
    EXPECT_EQ(tiff.reader->GetBitsPerSample(), l.bits) << l.Name();
    EXPECT_EQ(tiff.reader->GetSamplesPerPixel(), l.Samples()) << l.Name();
    // Asking for one row more than the height would expose a reader that runs past the end.
    EXPECT_EQ(ReadRows(*tiff.reader, l.height + 1), RowsOf(pixels, l.RowBytes())) << l.Name();
  }
}
