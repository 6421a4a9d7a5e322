/*
 * Tests export from single rows of pixels up to the complete dialog. RecordingWriter takes the
 * place of a file format and keeps the rows in memory, while PartItem puts a chosen image or
 * display list on a page made by Document. The first tests drive RGBA16Compositor and
 * ExportAsRaster with these; the PDF test writes a real file and reads it back. The ExportCommand
 * tests queue the answers to the panels first, then run the dialog and inspect the files in a
 * folder of their own.
 */
#include "ExportDocument.h"

#include <gtest/gtest.h>
#include <podofo/podofo.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdio>
// libjpeg needs FILE declared first.
#include <jpeglib.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "HeadlessFixture.h"
#include "File.h"
#include "MessageOf.h"
#include "ModelFixtures.h"
#include "OptimizingGraphicsPortRecorder.h"
#include "PendingMessages.h"
#include "Preferences.h"
#include "SettingsFiles.h"
#include "ShellCommand.h"
#include "ThreadStuff.h"
#include "TiledImageFixtures.h"
#include "TiledImageUtils.h"
#include "VrmDocument.h"

using namespace ExportDocument;
namespace fs = std::filesystem;

namespace {

// Keeps every row it is given; refuses the resolution, or rows from a given one on.
class RecordingWriter : public VrmRasterFormat::IImageWriter {
 public:
  const char* GetWriterName() override { return "recording"; }
  bool SetRequiredAttributes(VrmRasterFormat::ColorSpace, unsigned width, unsigned, unsigned bits, unsigned samples,
                             bool) override {
    // Three pixels of four 16-bit samples give 3 * 4 * 16 / 8 = 24 bytes. SetNextScanLine copies
    // this many, so the attributes must be set before the first row; tests that use the compositor
    // directly do so themselves.
    fRowBytes = std::size_t(width) * samples * bits / 8;
    return true;
  }
  bool SetResolution(double x, double, VrmRasterFormat::ResolutionUnits) override {
    fResolution = x;
    // Returning false makes ExportAsRaster fail with the kPassed message.
    return fAcceptResolution;
  }
  bool SetNextScanLine(const void* row) override {
    // The number of rows kept is also the index of the row being offered, so a limit of 2 accepts
    // rows 0 and 1 and refuses row 2.
    if (fRows.size() >= fRefuseFromRow) {
      // This raises the flag of whichever thread is writing, before the refusal is returned, so
      // that the caller finds a cancellation behind the failed write.
      if (fCancelAtRefusal) write_cancel_flag(get_current_thread_cancel_flag_address(), true);
      return false;
    }
    // The row is copied because the pointer belongs to the caller, who may reuse the buffer for
    // the next row.
    fRows.emplace_back(static_cast<const unsigned char*>(row), static_cast<const unsigned char*>(row) + fRowBytes);
    return true;
  }
  unsigned GetScanLineBytes() override { return unsigned(fRowBytes); }

  bool fAcceptResolution = true;
  // The largest size_t, a row count that is not reached, so by default no row is refused.
  std::size_t fRefuseFromRow = ~std::size_t(0);
  bool fCancelAtRefusal = false;
  double fResolution = 0;
  std::size_t fRowBytes = 0;
  std::vector<std::vector<unsigned char>> fRows;
};

// A page item that outputs one part.
class PartItem : public TestItem {
 public:
  // Either pointer may be null. The receiver has to decide between the image, the vectors or
  // nothing.
  void Output(DocumentOutput::IReceiver* receiver) const override { receiver->OutputPart(fRect, fImage, fVector); }
  std::shared_ptr<const ITiledImage> fImage;
  std::shared_ptr<const AnchoredDisplayList> fVector;
};

// Makes a document of the given page size. Each entry of items points to the caller's own pointer,
// which is filled with the new object, so a test can set the rectangle and image afterwards. Items
// are appended in list order.
std::shared_ptr<Model> Document(Vector2 page, const std::vector<std::shared_ptr<PartItem>*>& items = {}) {
  auto model = VrmDocumentUtils::MakeNewDocument(page);
  InTransaction(model, [&] {
    QueryInterface<IVrmDocument>(model->GetRootObject())->SetSize(page);
    for (auto* item : items) {
      *item = MakeObject<PartItem>(model);
      (*item)->MoveObjectInto(VrmDocumentUtils::GetEnclosingGroupOf(model), ModelObject::kAppend);
    }
  });
  return model;
}

// A 16-bit RGBA image of the given pixels (premultiplied), row by row.
std::shared_ptr<ITiledImage> Image16(TiledImageFixtures::Store& store, unsigned width, unsigned height,
                                     const std::vector<uint16_t>& rgba) {
  // Two bytes per sample and four samples per pixel.
  auto image = store.Make(2, 4, width, height);
  TiledImageUtils::PutRect(image, 0, 0, width, height, rgba.data(), 0);
  return image;
}

std::vector<uint16_t> Samples16(const std::vector<unsigned char>& row) {
  std::vector<uint16_t> out(row.size() / 2);
  // Copying the bytes avoids reading 16-bit values through a byte pointer that may not be aligned
  // for them. The samples are in the machine's own byte order, and the row must hold an even
  // number of bytes.
  std::memcpy(out.data(), row.data(), row.size());
  return out;
}

const char kWide[] =
    "The result image would be 30001 pixels wide, which exceeds the TIFF/JPEG supported maximum of 30,000 pixels.  "
    "Try Photoshop PSB export, which does not have this limit.";
const char kHigh[] =
    "The result image would be 30001 pixels high, which exceeds the TIFF/JPEG supported maximum of 30,000 pixels.  "
    "Try Photoshop PSB export, which does not have this limit.";
// 30,000 x 17,807 x 4 is 2,136,840,000 bytes, or 1.9901 x 2^30. The message gives 2.00, so the
// size is rounded up; to the nearest hundredth it would read 1.99 and seem to equal the limit.
const char kBig[] =
    "The result image would be 2.00 gigabytes, which exceeds the currently supported TIFF maximum of 1.99 "
    "gigabytes.  Try Photoshop PSB export, which does not have this limit.";
// A writer that refuses the resolution shows that the limits passed.
const char kPassed[] = "The image writer does not support the selected resolution";

}  // namespace

TEST(ExportDocument, LimitsOfTheFormats) {
  // 30,000 x 17,806 x 4 bytes is the largest whole-row count of 30,000 RGBA pixels
  // within 1.99 x 2^30 bytes; one row more is over it.
  struct Case {
    // Sizes are in points, at one pixel per point. Fractions round up before the check: 29999.5
    // becomes 30000 and passes, 30000.01 becomes 30001 and fails. The byte limit holds for TIFF
    // only, as the 30,000 x 30,000 JPEG shows.
    FileType type;
    double width, height;
    const char* message;
  } cases[] = {
      {kTIFF, 30000, 1, kPassed},     {kJPEG, 30000, 1, kPassed}, {kTIFF, 30001, 1, kWide},
      {kJPEG, 30001, 1, kWide},       {kPSB, 30001, 1, kPassed},  {kTIFF, 1, 30001, kHigh},
      {kPSB, 1, 30001, kPassed},      {kTIFF, 30000, 17806, kPassed}, {kTIFF, 30000, 17807, kBig},
      {kJPEG, 30000, 30000, kPassed}, {kTIFF, 29999.5, 1, kPassed},  {kTIFF, 30000.01, 1, kWide},
  };
  for (const Case& c : cases) {
    RecordingWriter writer;
    writer.fAcceptResolution = false;
    RasterOptions options;
    options.model = Document(Vector2(c.width, c.height));
    options.fileType = c.type;
    options.writer = &writer;
    options.samplesPerPixel = 4;
    options.alpha = true;
    std::pair<unsigned, unsigned> size;
    EXPECT_EQ(MessageOf([&] { ExportAsRaster(options, &size); }), c.message) << c.width << " x " << c.height;
    // Every case ends in an exception, so the size has to be stored before the limits are checked.
    EXPECT_EQ(size.first, unsigned(std::ceil(c.width)));
  }
}

TEST(ExportDocument, RowConversion) {
  TiledImageFixtures::Store store;
  // Eight-bit output keeps the high byte of a sample, so 0x3456 becomes 0x34. Grey weighs red by
  // 77/256: (77 * 65535) >> 8 = 19711 in 16 bits, and (77 * 255) >> 8 = 76 in 8 bits. Two samples
  // are grey and alpha.
  struct Case {
    uint32_t bits, samples;
    std::vector<uint16_t> pixel;    // one premultiplied pixel
    std::vector<uint16_t> written;  // as 16-bit values, or bytes for 8 bits
  } cases[] = {
      {8, 3, {0x12FF, 0x3456, 0xABCD, 0xFFFF}, {0x12, 0x34, 0xAB}},
      {8, 4, {0x12FF, 0x3456, 0xABCD, 0xFFFF}, {0x12, 0x34, 0xAB, 0xFF}},
      {16, 1, {65535, 0, 0, 65535}, {19711}},
      {16, 2, {65535, 0, 0, 65535}, {19711, 65535}},
      {8, 1, {65535, 0, 0, 65535}, {(77 * 255) >> 8}},
      {16, 4, {0x8000, 0x4000, 0, 0x8000}, {0x8000, 0x4000, 0, 0x8000}},  // stays premultiplied
  };
  for (const Case& c : cases) {
    RecordingWriter writer;
    writer.SetRequiredAttributes(VrmRasterFormat::kRGBSpace, 1, 1, c.bits, c.samples, false);
    RGBA16Compositor compositor(1, 1, c.bits, c.samples, &writer, 0, 0, 0, 0);
    compositor.AddNextImageInDrawOrder(0, 0, Image16(store, 1, 1, c.pixel));
    compositor.Composite(false);
    ASSERT_EQ(writer.fRows.size(), 1u);
    const std::vector<unsigned char>& row = writer.fRows[0];
    // Bytes are widened to 16 bits so that both depths compare against the same kind of list.
    std::vector<uint16_t> got = c.bits == 16 ? Samples16(row) : std::vector<uint16_t>(row.begin(), row.end());
    EXPECT_EQ(got, c.written) << c.bits << " bits, " << c.samples << " samples";
  }

  RecordingWriter writer;
  // The constructor accepts 12 bits; the error comes from Composite.
  RGBA16Compositor bad(1, 1, 12, 3, &writer, 0, 0, 0, 0);
  EXPECT_EQ(MessageOf([&] { bad.Composite(false); }), "Unsupported image attributes");
}

TEST(ExportDocument, CompositingClipsAndPlacesOverTheBackground) {
  TiledImageFixtures::Store store;
  // 2 x 2 pixels: A B / C D, opaque; half-transparent E at the far corner.
  const uint16_t F = 65535;
  auto image = Image16(store, 2, 2, {1000, 0, 0, F, 2000, 0, 0, F, 3000, 0, 0, F, 4000, 0, 0, F});
  // Premultiplied, so this is full green at half cover. Over A, red becomes 32767 * 1000 / 65535 =
  // 499 with the fraction dropped, green is 32768, and alpha is 32767 + 32768 = 65535, opaque
  // again.
  auto half = Image16(store, 1, 1, {0, 0x8000, 0, 0x8000});
  RecordingWriter writer;
  writer.SetRequiredAttributes(VrmRasterFormat::kRGBSpace, 3, 3, 16, 4, true);
  RGBA16Compositor compositor(3, 3, 16, 4, &writer, F, F, F, F);
  compositor.AddNextImageInDrawOrder(-1, -1, image);  // only D shows, at (0, 0)
  compositor.AddNextImageInDrawOrder(2, 2, image);    // only A shows, at (2, 2)
  compositor.AddNextImageInDrawOrder(2, 2, half);     // over A
  // A layer beyond the right edge must be accepted and ignored.
  compositor.AddNextImageInDrawOrder(5, 0, image);    // entirely outside
  compositor.Composite(false);
  ASSERT_EQ(writer.fRows.size(), 3u);
  const auto top = Samples16(writer.fRows[0]), bottom = Samples16(writer.fRows[2]);
  // Eight samples are the first two pixels: D, then plain background.
  EXPECT_EQ(std::vector<uint16_t>(top.begin(), top.begin() + 8), (std::vector<uint16_t>{4000, 0, 0, F, F, F, F, F}));
  // Source over: (65535 - A) x r / 65535 + R, in integers.
  EXPECT_EQ(std::vector<uint16_t>(bottom.begin() + 8, bottom.end()),
            (std::vector<uint16_t>{uint16_t(0x7FFF * 1000 / F), uint16_t(0x8000), 0, F}));
  // No layer touches the middle row within the page, so its 3 x 4 samples are all background.
  EXPECT_EQ(Samples16(writer.fRows[1]), std::vector<uint16_t>(12, F));
}

// A tall output is made in bands on the pool while earlier ones are written: every row
// reaches the writer once, in order, each from its own rows of the layers; a refused row
// in a later band stops the writing there.
TEST(ExportDocument, TallOutputsAreWrittenRowByRowInOrder) {
  TiledImageFixtures::Store store;
  const uint16_t F = 65535;
  // The layer covers rows 70 to 4919, which leaves 70 rows of background above it and 80 below.
  constexpr unsigned kHeight = 5000, kTop = 70, kLayerHeight = 4850;
  std::vector<uint16_t> pixels;  // red = row, green = column
  for (unsigned y = 0; y < kLayerHeight; ++y)
    for (unsigned x = 0; x < 2; ++x) pixels.insert(pixels.end(), {uint16_t(y), uint16_t(x), 0, F});
  const auto layer = Image16(store, 2, kLayerHeight, pixels);
  // The first value lies beyond the 5000 rows, so nothing is refused; the second refuses a row
  // halfway down.
  for (std::size_t refuseFrom : {std::size_t(~0u), std::size_t(2500)}) {
    RecordingWriter writer;
    writer.SetRequiredAttributes(VrmRasterFormat::kRGBSpace, 3, kHeight, 16, 4, true);
    writer.fRefuseFromRow = refuseFrom;
    RGBA16Compositor compositor(3, kHeight, 16, 4, &writer, 7, 7, 7, F);
    compositor.AddNextImageInDrawOrder(1, kTop, layer);
    if (refuseFrom < kHeight) {
      EXPECT_EQ(MessageOf([&] { compositor.Composite(false); }), "Error writing image");
      // No row may follow the refused one, even if later bands are already finished.
      EXPECT_EQ(writer.fRows.size(), refuseFrom);
      continue;
    }
    compositor.Composite(false);
    ASSERT_EQ(writer.fRows.size(), kHeight);
    for (unsigned y = 0; y < kHeight; ++y) {
      const bool inside = y >= kTop && y < kTop + kLayerHeight;
      // The layer starts at column 1, so the first pixel stays background. Row 100 of the output
      // shows layer row 30: red 30, and green 0 then 1.
      const std::vector<uint16_t> expected =
          inside ? std::vector<uint16_t>{7, 7, 7, F, uint16_t(y - kTop), 0, 0, F, uint16_t(y - kTop), 1, 0, F}
                 : std::vector<uint16_t>{7, 7, 7, F, 7, 7, 7, F, 7, 7, 7, F};
      // Stops at the first wrong row instead of reporting thousands of them.
      ASSERT_EQ(Samples16(writer.fRows[y]), expected) << "row " << y;
    }
  }
}

TEST(ExportDocument, FailedRowWritesReportErrorOrCancellation) {
  for (bool cancelled : {false, true}) {
    RecordingWriter writer;
    writer.SetRequiredAttributes(VrmRasterFormat::kRGBSpace, 1, 3, 8, 3, false);
    writer.fRefuseFromRow = 2;  // the last row, which completes the file
    writer.fCancelAtRefusal = cancelled;
    volatile bool flag = false;
    // The flag must be installed before Composite runs. RecordingWriter raises the flag of the
    // thread that calls it, so the cancelled case needs the rows to be written on this thread.
    scoped_thread_cancel_flag install(&flag);
    RGBA16Compositor compositor(1, 3, 8, 3, &writer, 0, 0, 0, 0);
    if (cancelled)
      EXPECT_THROW(compositor.Composite(false), cancel_exception);
    else
      EXPECT_EQ(MessageOf([&] { compositor.Composite(false); }), "Error writing image");
    EXPECT_EQ(writer.fRows.size(), 2u);
    // After a cancellation the flag is down again, so it does not stop the next piece of work on
    // this thread.
    EXPECT_FALSE(flag);
  }
}

TEST(ExportDocument, PartsAreUsedResampledOrRasterized) {
  TiledImageFixtures::Store store;
  const uint16_t F = 65535;
  // Opaque columns of 0, 20000, 40000 and 60000 red.
  std::vector<uint16_t> exact, narrow;
  for (unsigned x = 0; x < 4; ++x) exact.insert(exact.end(), {uint16_t(20000 * x), 0, 0, F});
  for (unsigned x = 0; x < 3; ++x) narrow.insert(narrow.end(), {uint16_t(30000 * x), 0, 0, F});
  std::shared_ptr<PartItem> a, b, c, d;
  auto model = Document(Vector2(4, 4), {&a, &b, &c, &d});
  // Four pixels for a rectangle four points wide is an exact fit at one pixel per point, so the
  // samples must come through unchanged.
  a->fRect = Rect2(0, 0, 4, 1), a->fImage = Image16(store, 4, 1, exact);
  // Three pixels have to be stretched over four, which forces resampling.
  b->fRect = Rect2(0, 1, 4, 2), b->fImage = Image16(store, 3, 1, narrow);
  // A wrong-sized image with vectors: drawn from the vectors (opaque blue).
  auto list = std::make_shared<DisplayList>();
  {
    OptimizingGraphicsPortRecorder recorder(list);
    recorder.setup_default_gstate();
    recorder.set_source_rgba(0, 0, 1, 1);
    recorder.move_to(0, 0), recorder.line_to(10, 0), recorder.line_to(10, 10), recorder.line_to(0, 10);
    recorder.fill();
  }
  // The image is red and the vectors are blue, so the colour of the row tells which of the two was
  // used.
  c->fRect = Rect2(0, 2, 4, 3), c->fImage = Image16(store, 1, 1, {F, 0, 0, F});
  // The anchors span the 10 x 10 square that was drawn, so it fills the whole 4 x 1 rectangle.
  c->fVector = std::make_shared<AnchoredDisplayList>(list, Vector2(0, 0), Vector2(10, 10));
  d->fRect = Rect2(0, 3, 4, 4);  // neither: nothing

  RecordingWriter writer;
  RasterOptions options;
  options.model = model;
  options.writer = &writer;
  options.bitsPerSample = 16;
  options.samplesPerPixel = 4;
  options.alpha = true;
  ExportAsRaster(options);
  // The default is one pixel per point, handed to the writer as 72 / 2.54 = 28.35 pixels per
  // centimetre.
  EXPECT_NEAR(writer.fResolution, 72 / 2.54, 1e-12);
  ASSERT_EQ(writer.fRows.size(), 4u);
  const auto used = Samples16(writer.fRows[0]), resampled = Samples16(writer.fRows[1]);
  EXPECT_EQ(used, exact);
  for (unsigned x = 0; x < 4; ++x) EXPECT_EQ(resampled[4 * x + 3], F) << x;  // covers the whole row
  EXPECT_NE(resampled, exact);
  // Interpolation may change the inner columns, but the left edge keeps its red of 0.
  EXPECT_EQ(resampled[0], 0);
  const auto drawn = Samples16(writer.fRows[2]);
  for (unsigned x = 0; x < 4; ++x)
    EXPECT_EQ(std::vector<uint16_t>(drawn.begin() + 4 * x, drawn.begin() + 4 * x + 4),
              (std::vector<uint16_t>{0, 0, F, F}));
  // With alpha exported, a part without image or vectors leaves transparent black: four pixels of
  // four zero samples.
  EXPECT_EQ(Samples16(writer.fRows[3]), std::vector<uint16_t>(16, 0));

  // A selection exports the union of its parts.
  RecordingWriter selected;
  options.writer = &selected;
  // Item b alone is 4 x 1 points, so the result has that size and not the 4 x 4 of the page.
  options.objects = {b};
  options.alpha = false;
  options.samplesPerPixel = 3;
  std::pair<unsigned, unsigned> size;
  ExportAsRaster(options, &size);
  EXPECT_EQ(size, std::make_pair(4u, 1u));
}

TEST(ExportDocument, PdfRasterPartsCarryAlphaInASoftMask) {
  TiledImageFixtures::Store store;
  std::shared_ptr<PartItem> item;
  auto model = Document(Vector2(30, 20), {&item});
  item->fRect = Rect2(10, 5, 20, 10);
  // Transparent, opaque (60000, 0, 30000), half-covered grey.
  item->fImage = Image16(store, 3, 1, {0, 0, 0, 0, 60000, 0, 30000, 65535, 16384, 16384, 16384, 32768});
  // The process id keeps test programs that run side by side from sharing a file.
  const std::string path = ::testing::TempDir() + "export-raster-" + std::to_string(getpid()) + ".pdf";
  // An empty object list exports the whole page.
  ExportAsPDF(PDFOptions{model, {}, UTF8String(path), false, UTF8String()});

  std::string info;
  ASSERT_EQ(RunCommand("pdfinfo " + path, &info), 0);
  EXPECT_NE(info.find("Page size:       30 x 20 pts"), std::string::npos) << info;
  EXPECT_NE(info.find("Creator:         Varmolt 3 Version 3.3.12 "), std::string::npos) << info;
  EXPECT_NE(info.find("Producer:        Varmolt 3 Version 3.3.12 "), std::string::npos) << info;
  EXPECT_EQ(RunCommand("qpdf --check " + path + " > /dev/null"), 0);

  PoDoFo::PdfMemDocument document(path.c_str());
  std::string colour, mask;
  for (PoDoFo::PdfObject* object : document.GetObjects()) {
    if (!object->IsDictionary() || !object->HasStream()) continue;
    const PoDoFo::PdfObject* subtype = object->GetDictionary().GetKey("Subtype");
    // Images are the only streams of interest; page contents and other streams are skipped.
    if (!subtype || !subtype->IsName() || subtype->GetName().GetName() != "Image") continue;
    char* data = nullptr;
    PoDoFo::pdf_long length = 0;
    // Returns the decoded bytes in a buffer that the caller must release with podofo_free. An
    // image with an SMask entry is the colour, the one without is the mask itself.
    object->GetStream()->GetFilteredCopy(&data, &length);
    (object->GetDictionary().HasKey("SMask") ? colour : mask).assign(data, std::size_t(length));
    PoDoFo::podofo_free(data);
  }
  // Colour is divided by alpha, because the mask is applied to it later: grey 16384 at alpha 32768
  // becomes 0x7F. 60000 is 0xEA60 and gives 0xEA. The fully transparent pixel is written as white.
  // The length is passed because the data contains a zero byte.
  EXPECT_EQ(colour, std::string("\xFF\xFF\xFF\xEA\x00\x75\x7F\x7F\x7F", 9));
  EXPECT_EQ(mask, std::string("\x00\xFF\x80", 3));
  std::remove(path.c_str());
}

TEST(ExportDocument, PdfRasterBands) {
  struct Case {
    unsigned width, height;
    uint64_t maxBytes;
    unsigned rows;
  } cases[] = {
      {1000, 10, 12000, 4}, {1000, 10, 1 << 20, 10}, {1000, 10, 100, 1}, {30000, 30000, kMaxPDFImageBytes, 3728},
  };
  // A row takes three bytes per pixel: 1000 pixels need 3000 bytes, so 12000 hold four rows. The
  // result is capped at the image height and is at least 1, even when a single row exceeds the
  // limit. At 30,000 pixels a row is 90,000 bytes, and kMaxPDFImageBytes holds 3728 of them.
  for (const Case& c : cases) EXPECT_EQ(PDFRasterBandRows(c.width, c.height, c.maxBytes), c.rows) << c.width;
}

TEST(ExportDocument, FileNames) {
  struct Case {
    const char* path;
    FileType type;
    const char* named;
  } cases[] = {
      {"a/World.TIFF", kTIFF, "a/World.TIFF"}, {"World.png", kJPEG, "World.png.jpg"},
      {"World.tif", kTIFF, "World.tif"},       {"World.JPEG", kJPEG, "World.JPEG"},
      {"World.tif", kPSB, "World.tif.psb"},    {"World", kPDF, "World.pdf"},
  };
  // An extension that fits the type is kept as typed, whatever its case. Another one is not
  // replaced but followed by the right one, so World.png becomes World.png.jpg.
  for (const Case& c : cases) EXPECT_EQ(PathWithExtension(UTF8String(c.path), c.type).Units(), c.named);
  FileType type;
  EXPECT_TRUE(FileTypeOfPath(UTF8String("x.Psb"), type));
  EXPECT_EQ(type, kPSB);
  EXPECT_FALSE(FileTypeOfPath(UTF8String("x.png"), type));
  // The value 4 matches none of the export types.
  EXPECT_EQ(MessageOf([] { PathWithExtension(UTF8String("x"), FileType(4)); }), "Unsupported export type");
}

namespace {

// Runs the complete export command on a one-item document without a user, in a folder made for the
// test.
class ExportCommand : public HeadlessUI {
 protected:
  void SetUp() override {
    HeadlessUI::SetUp();
    fFolder = fs::temp_directory_path() / ("exportcommand-" + std::to_string(getpid()));
    fs::create_directories(fFolder);
    // Messages left by earlier tests are dropped, so a later count covers this test only.
    TakePosted();
    fModel = Document(Vector2(8, 4), {&fItem});
    fItem->fRect = Rect2(0, 0, 8, 4);
    // One byte per sample and four samples, matching the 8 x 4 page pixel for pixel.
    fItem->fImage = fStore.Make(1, 4, 8, 4);
  }
  void TearDown() override {
    fs::remove_all(fFolder);
    TakePosted();
    HeadlessUI::TearDown();
  }
  // The answers must be queued before the dialog runs, since the call returns only when the export
  // has ended. The result is false after a cancellation or a failure.
  bool Export(const std::string& name, const std::vector<Platform::DialogStep>& steps) {
    Platform::QueueSavePanelAnswer(UTF8String((fFolder / name).string()));
    Platform::QueueDialogSteps(steps);
    return RunExportDialog(fModel, {}, UTF8String("Untitled"));
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(fFolder)) names.push_back(entry.path().filename().string());
    // A directory is listed in no particular order, so the names are sorted to make them
    // comparable.
    std::sort(names.begin(), names.end());
    return names;
  }
  // The TIFF's compression code and samples per pixel.
  std::pair<int, int> TiffFields(const std::string& name) const {
    // If the file cannot be opened, the pair of -1 fails the comparison in the test.
    TIFF* tiff = TIFFOpen((fFolder / name).c_str(), "r");
    if (!tiff) return {-1, -1};
    // TIFFGetField takes untyped pointers. Both tags are stored as 16-bit values, so variables of
    // another width would be filled wrongly.
    uint16_t compression = 0, samples = 0;
    TIFFGetField(tiff, TIFFTAG_COMPRESSION, &compression);
    TIFFGetField(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFClose(tiff);
    return {compression, samples};
  }

  // Read with libjpeg itself.
  int FirstLuminanceQuantizer(const std::string& name) const {
    FILE* file = std::fopen((fFolder / name).c_str(), "rb");
    if (!file) return -1;
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    // The error handler has to be in place before jpeg_create_decompress, which may already report
    // through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    // Reading the header loads the quantizer tables, so no pixels need decoding. Table 0 serves
    // luminance by convention, and its first entry is the one for the block average.
    const int value = info.quant_tbl_ptrs[0] ? info.quant_tbl_ptrs[0]->quantval[0] : -1;
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return value;
  }

  fs::path fFolder;
  TiledImageFixtures::Store fStore;
  std::shared_ptr<PartItem> fItem;
  std::shared_ptr<Model> fModel;
};

using Step = Platform::DialogStep;

// An image whose tiles are handed out once the reading thread is cancelled, or after ten seconds.
class ImageHeldUntilCancelled : public TiledImageFixtures::MemoryImage {
 public:
  using MemoryImage::MemoryImage;
  using MemoryImage::LockTileImpl;
  void* LockTileImpl(unsigned index) override {
    // The deadline keeps a test from hanging if the cancellation does not arrive; the tile is then
    // handed out as usual.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!read_cancel_flag(get_current_thread_cancel_flag_address()) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return MemoryImage::LockTileImpl(index);
  }
};

}  // namespace

TEST_F(ExportCommand, OptionsChooseWriterAndLayout) {
  struct Case {
    std::vector<Step> steps;
    int compression, samples;
  } cases[] = {
      {{Step::Okay()}, COMPRESSION_NONE, 4},
      {{Step::Choose(UTF8String("Compression"), UTF8String("LZW")), Step::Okay()}, COMPRESSION_LZW, 4},
      {{Step::Choose(UTF8String("Color space"), UTF8String("Grayscale")), Step::Okay()}, COMPRESSION_NONE, 2},
      {{Step::Choose(UTF8String("Export alpha channel"), UTF8String("No")), Step::Okay()}, COMPRESSION_NONE, 3},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Export("out.tif", c.steps));
    EXPECT_EQ(TiffFields("out.tif"), std::make_pair(c.compression, c.samples));
  }
  // One dialog for each of the four exports. Taking them empties the list, so the next one shown
  // is again at index 0.
  auto dialogs = Platform::TakeShownDialogs();
  ASSERT_EQ(dialogs.size(), 4u);
  EXPECT_EQ(dialogs[0].title.Units(), "TIFF Export Options");
  EXPECT_EQ(dialogs[0].rows.back().label.Units(), "Compression");
  EXPECT_EQ(dialogs[0].rows.back().items.size(), 2u);
  EXPECT_EQ(dialogs[0].rows[1].text.Units(), "8");
  EXPECT_EQ(VrmPrefs::GetLastExportFormatIndex(), 0u);

  // The setting adds ZIP as a third compression while this object lives.
  SettingsFiles zip("<specialsettings><export offer_tiff_zip=\"true\"/></specialsettings>", "");
  ASSERT_TRUE(Export("zip", {Step::Choose(UTF8String("Compression"), UTF8String("ZIP")), Step::Okay()}));
  // The name was given without an extension, and the export added .tif.
  EXPECT_EQ(TiffFields("zip.tif"), std::make_pair(int(COMPRESSION_DEFLATE), 4));
  EXPECT_EQ(Platform::TakeShownDialogs().at(0).rows.back().items.size(), 3u);

  // JPEG: 8-bit RGB without alpha whatever the answers; the format is remembered. The
  // quality shows in the first luminance quantizer: the standard table's 16 scaled by
  // 0, 40 and 80 per cent for qualities 100, 80 and 60.
  const std::pair<const char*, int> qualities[] = {{"Best", 1}, {"Better", 6}, {"Good", 13}};
  // Each step rounds to a whole quantizer of at least 1: 16 at 0 per cent gives 1, 6.4 gives 6 and
  // 12.8 gives 13.
  for (const auto& [choice, quantizer] : qualities) {
    ASSERT_TRUE(Export("out.jpeg", {Step::Choose(UTF8String("Quality"), UTF8String(choice)), Step::Okay()}));
    EXPECT_EQ(FirstLuminanceQuantizer("out.jpeg"), quantizer) << choice;
  }
  EXPECT_EQ(VrmPrefs::GetLastExportFormatIndex(), 1u);
  std::string header;
  // djpeg writes P6 for colour and P5 for grey, so two bytes show that the file decodes and is in
  // colour.
  ASSERT_EQ(RunCommand("djpeg -pnm " + (fFolder / "out.jpeg").string() + " | head -c 2", &header), 0);
  EXPECT_EQ(header, "P6");
  // The list is exact, so a temporary file left behind by an export would show up here.
  EXPECT_EQ(Files(), (std::vector<std::string>{"out.jpeg", "out.tif", "zip.tif"}));
}

TEST_F(ExportCommand, CancelOrFailureLeavesTheTargetAlone) {
  const fs::path target = fFolder / "out.tif";
  // The old text reveals whether an unsuccessful export has touched the target.
  File::WriteFromString(UTF8String(target.string()), "old");
  // Cancel in the options dialog.
  EXPECT_FALSE(Export("out.tif", {Step::Cancel()}));
  // Cancel in the progress window: the part's image holds the export until it is cancelled, so
  // the window opens however fast the machine.
  fItem->fImage = std::make_shared<ImageHeldUntilCancelled>(8, 4, 8, 4);
  // Only the page grows; the item keeps its 8 x 4 rectangle. At four bytes per pixel the page
  // takes 256,000,000 bytes, within the TIFF limits, so this export can only end by the
  // cancellation.
  InTransaction(fModel, [&] { QueryInterface<IVrmDocument>(fModel->GetRootObject())->SetSize(Vector2(8000, 8000)); });
  Platform::QueueProgressCancel(1);
  EXPECT_FALSE(Export("out.tif", {Step::Choose(UTF8String("Compression"), UTF8String("LZW")), Step::Okay()}));
  // Without this the next export could wait on the held image.
  fItem->fImage = nullptr;
  // A failing export: over the TIFF limit.
  EXPECT_FALSE(Export("out.tif", {Step::Choose(UTF8String("Resolution"), UTF8String("pixels/point")),
                                  Step::Type(UTF8String("Resolution"), UTF8String("11")), Step::Okay()}));
  // At 11 pixels per point the page is 88,000 pixels wide, over the limit of 30,000. That failure
  // posts the one message; the two cancellations post none.
  EXPECT_EQ(TakePosted().size(), 1u);
  std::string text;
  File::ReadToString(UTF8String(target.string()), text, 100);
  EXPECT_EQ(text, "old");
  // Neither cancelling nor failing leaves a partial file beside the target.
  EXPECT_EQ(Files(), std::vector<std::string>{"out.tif"});
}
