// The placed image page item: placing files, the file check, resolution, undo,
// persistence, and damaged PDFs.
#include "PlacedImage.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstring>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <thread>
#include <vector>

#include "Formatting.h"
#include "MessageOf.h"
#include "ModelFixtures.h"
#include "ModelTransaction.h"
#include "PendingMessages.h"
#include "PersistBuffers.h"
#include "PlacedImageFixtures.h"
#include "ShellCommand.h"
#include "TiledImageUtils.h"
#include "VrmDocument.h"

namespace {

using namespace PlacedImageFixtures;

// A placed image in a new document's group.
struct Placed {
  // Declared before the item, whose initializer needs the model. Members are destroyed in reverse
  // order, so the item also goes first.
  std::shared_ptr<Model> model = VrmDocumentUtils::MakeNewDocument(Vector2(1275, 1275));
  std::shared_ptr<PlacedImage> item =
      std::dynamic_pointer_cast<PlacedImage>(ModelObject::CreateObject(model, ClassID("PImage")));

  Placed() {
    InTransaction(model, [&] { item->MoveObjectInto(VrmDocumentUtils::GetEnclosingGroupOf(model), 0); });
  }
  // Takes the edition off the item while the model is still whole, so a test may end with a load
  // under way.
  ~Placed() { item->SetCurrentChurn(nullptr); }

  // Runs fn in a committed transaction; its exception passes after the transaction ended.
  template <class Fn>
  void Change(Fn&& fn) {
    // If fn throws, Commit is not reached and the transaction ends uncommitted, which has to undo
    // whatever fn changed. The tests of refused files and resolutions depend on this.
    ExceptionSafeModelTransaction t(model);
    fn();
    t.Commit();
  }
  void Add(const std::string& path) {
    Change([&] { item->AddLayer(UTF8String(path.c_str())); });
  }
  // Needs an edition, so call it only after a file was added: the pointer is dereferenced
  // unchecked.
  bool Loaded() { return WaitForLoaders(*item->Churn()); }
  // Serves as a change mark: the same number before and after means that nothing was committed.
  uint64_t Sequence() const { return model->GetTransactionManager()->GetSequenceNumber(); }
};

TEST(PlacedImage, NewItemsAndRegistration) {
  Placed p;
  EXPECT_EQ(p.item->GetClassID(), ClassID("PImage"));
  EXPECT_EQ(p.item->GetDrawRect(), Rect2(10, 10, 70, 70));
  EXPECT_EQ(p.item->GetSelectionRect(), Rect2(10, 10, 70, 70));
  EXPECT_FALSE(p.item->Churn());
  const uint64_t before = p.Sequence();
  p.Change([&] { p.item->Redraw(); });  // nothing without an edition
  EXPECT_FALSE(p.item->Churn());
  p.Change([&] { p.item->Translate(Vector2(5, -5)); });
  EXPECT_EQ(p.item->GetOrigin(), Vector2(15, 5));
  // With the origin at (15, 5), x becomes 2 * 15 + 1 * 5 + 3 = 38 and y becomes 5 + 4 = 9. Only
  // the origin is transformed; the size stays 60 by 60 in spite of the scale of 2.
  p.Change([&] { p.item->Transform(GraphicsMatrix(2, 0, 1, 1, 3, 4)); });
  EXPECT_EQ(p.item->GetOrigin(), Vector2(2 * 15 + 5 + 3, 5 + 4));
  EXPECT_EQ(p.item->GetSize(), Vector2(60, 60));
  EXPECT_NE(p.Sequence(), before);
}

TEST(PlacedImage, TheFirstFileSetsTheSize) {
  // Sizes are in points, 72 to the inch. 720 pixels at 144 per inch are 5 inches or 360 points,
  // and 254 pixels at 100 per centimetre are 2.54 cm or 72 points. Without a unit, or with a
  // resolution of 0, a pixel counts as one point. The upper-case ending shows that .PDF is
  // accepted like .pdf.
  const struct {
    std::string path;
    Vector2 size;
  } rows[] = {
      {GrayTIFF("inch.tif", 720, 360, RESUNIT_INCH, 144, 144), Vector2(360, 180)},
      {GrayTIFF("none.tif", 720, 360), Vector2(720, 360)},
      {GrayTIFF("cm.tif", 254, 10, RESUNIT_CENTIMETER, 100, 100), Vector2(72, 720.0 / 254)},
      {GrayTIFF("zero.tif", 30, 20, RESUNIT_INCH, 0, 0), Vector2(30, 20)},
      {ImagePDF("painted.PDF", 200, 100, 8, "/DeviceRGB", PDFFixtures::Pixels(60000)), Vector2(200, 100)},
  };
  for (const auto& row : rows) {
    Placed p;
    p.Add(row.path);
    // Compared with a tolerance because converting centimetres to points need not be exact in
    // floating point.
    EXPECT_NEAR(p.item->GetSize().x, row.size.x, 1e-9) << row.path;
    EXPECT_NEAR(p.item->GetSize().y, row.size.y, 1e-9) << row.path;
    EXPECT_EQ(p.item->GetOrigin(), Vector2(10, 10));
    // A loader could still post an error after the file was accepted, so the messages are looked
    // at once loading has ended.
    ASSERT_TRUE(p.Loaded());
    EXPECT_TRUE(TakePosted().empty()) << row.path;
  }
  // The page's placement of a PDF image gives its size.
  const std::string paints = "q 400 0 0 200 0 0 cm /Im1 Do Q";
  Placed pdf;
  // The image has 200 by 100 pixels, but the page's matrix paints it 400 wide and 200 high, and
  // the matrix wins. The row painted.PDF above falls back on the pixel size.
  pdf.Add(PDFFixtures::WriteTemp(
      "paints.pdf", PDFFixtures::OnePage({{"Im1", PDFFixtures::ImageDict(200, 100), PDFFixtures::Pixels(60000)}},
                                         &paints)));
  EXPECT_EQ(pdf.item->GetSize(), Vector2(400, 200));
}

TEST(PlacedImage, RefusedFilesChangeNothing) {
  const std::string fifo = (std::filesystem::temp_directory_path() / "place.fifo").string();
  ::unlink(fifo.c_str());
  // The check runs on the calling thread, so a blocking open of this FIFO would hang the test
  // itself.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A sound PDF with one image. It is refused below only because of the spelling of its ending, so
  // the name and not the content picks the reader.
  const std::string pdfBytes =
      PDFFixtures::OnePage({{"Im1", PDFFixtures::ImageDict(2, 2), PDFFixtures::Pixels(12)}}, nullptr);
  const struct {
    std::string path;
    std::string message;
  } rows[] = {
      {PDFFixtures::WriteTemp("noimage.pdf", PDFFixtures::OnePage({}, nullptr)),
       "Non-raster image file not supported"},
      // Mixed case is no PDF: the raster readers do not know it.
      {PDFFixtures::WriteTemp("mixed.Pdf", pdfBytes), "The file is not a recognized image format"},
      {fifo, "The file is not a recognized image format"},
      {std::filesystem::temp_directory_path().string(), "The file is not a recognized image format"},
      {ImagePDF("cmyk.pdf", 2, 2, 8, "/DeviceCMYK", std::string(16, 'c')), "Unsupported image color space"},
      {ImagePDF("lab.pdf", 2, 2, 8, "/Lab", std::string(12, 'c')), "Unsupported image color space"},
      {ImagePDF("one.pdf", 8, 2, 1, "/DeviceGray", std::string(2, 'c')), "Unsupported image bits per sample"},
      {ImagePDF("zero.pdf", 0, 2, 8, "/DeviceGray", ""), "The image has no pixels: its width or height is 0"},
      {GrayTIFF("zerowide.tif", 0, 4), "The file is not a recognized image format"},
      {(std::filesystem::temp_directory_path() / "absent.tif").string(), "No such file or directory (2)"},
  };
  // A fresh document for each row, so the default size of 60 by 60 and the absence of an edition
  // can be checked after every refusal.
  for (const auto& row : rows) {
    Placed p;
    const uint64_t before = p.Sequence();
    EXPECT_EQ(MessageOf([&] { p.Add(row.path); }), row.message) << row.path;
    EXPECT_FALSE(p.item->Churn());
    EXPECT_EQ(p.item->GetSize(), Vector2(60, 60));
    // An unchanged number shows that the refused file left no step in the undo history.
    EXPECT_EQ(p.Sequence(), before);
  }
  ::unlink(fifo.c_str());

  Placed p;
  const std::string a = GrayTIFF("twice.tif", 8, 8);
  p.Add(a);
  // Keeps the edition itself to compare pointers: after the refusal the item must hold this very
  // object and not an equal one.
  const auto edition = p.item->Churn();
  const uint64_t before = p.Sequence();
  EXPECT_EQ(MessageOf([&] { p.Add(a); }), "The file is already a layer in the image");
  EXPECT_EQ(p.item->Churn(), edition);
  EXPECT_EQ(p.Sequence(), before);
  // The refusal must not use up the step that placed the first file.
  EXPECT_TRUE(p.model->GetTransactionManager()->CanUndo());
}

TEST(PlacedImage, Resolution) {
  Placed p;
  // No file has been placed yet, so zero layers are refused just like several.
  EXPECT_EQ(MessageOf([&] { double x, y; p.item->GetResolution(x, y); }),
            "Can only get resolution for a single-layer placed image");
  EXPECT_EQ(MessageOf([&] { p.Change([&] { p.item->SetResolution(1, 1); }); }),
            "Can only set resolution for a single-layer placed image");
  // The file names no unit, so its 100 by 100 pixels start out as 100 by 100 points.
  p.Add(GrayTIFF("hundred.tif", 100, 100));
  ASSERT_TRUE(p.Loaded());
  // Resolution is in pixels per point, so 2 and 4 turn 100 pixels into 50 and 25 points. A side
  // may shrink to exactly 1 point, as at 100, but not to 100 / 101. At 0.001 the width would be
  // 100000 points, which is too large. The size is worked out from the pixels and not from the
  // current size, which is why the last row gives 1 by 1 after 50 by 25.
  const struct {
    double x, y;
    std::string message;
    Vector2 size;
  } rows[] = {
      {0, 1, "Illegal resolution", {}},
      {1, -1, "Illegal resolution", {}},
      {200, 1, "This operation would make the image uselessly small", {}},
      {1, 101, "This operation would make the image uselessly small", {}},
      {0.001, 1, "This operation would make the image too large to fit in the largest possible Varmolt document", {}},
      {2, 4, "(no exception)", {50, 25}},
      {100, 100, "(no exception)", {1, 1}},
  };
  for (const auto& row : rows) {
    const Vector2 before = p.item->GetSize();
    EXPECT_EQ(MessageOf([&] { p.Change([&] { p.item->SetResolution(row.x, row.y); }); }), row.message);
    // A refused row must keep the size that the row before it left behind.
    EXPECT_EQ(p.item->GetSize(), row.message == "(no exception)" ? row.size : before);
  }

  Placed q;
  q.Add(GrayTIFF("wide.tif", 100, 50));
  ASSERT_TRUE(q.Loaded());
  // 100 by 50 pixels at 2 per point give 50 by 25 points, and the getter has to lead back to 2.
  q.Change([&] { q.item->SetResolution(2, 2); });
  double x = 0, y = 0;
  q.item->GetResolution(x, y);
  EXPECT_EQ(x, 2);
  EXPECT_EQ(y, 2);
  q.Add(GrayTIFF("other.tif", 30, 30));
  EXPECT_EQ(q.item->GetSize(), Vector2(50, 25));  // later layers are stretched over it
  // With a second layer there is no single pixel size to divide by, so the getter throws again.
  EXPECT_THROW(q.item->GetResolution(x, y), Formatting::Exception);
}

TEST(PlacedImage, UndoAndRedoLoadNothing) {
  Placed p;
  const std::string a = GrayTIFF("undo-a.tif", 40, 20), b = GrayTIFF("undo-b.tif", 10, 10);
  p.Add(a);
  ASSERT_TRUE(p.Loaded());
  // Holding both editions lets the test tell a restored edition from a rebuilt one by its pointer.
  const auto first = p.item->Churn();
  p.Add(b);
  const auto second = p.item->Churn();
  // The first file's image is taken over; only the new file loads (its loader may have ended already).
  EXPECT_LE(second->LoaderCount(), 1u);
  // A newly added file goes on top, so the first file moves down to index 1.
  EXPECT_EQ(second->GetLayers()[0].GetName(), UTF8String(b.c_str()));
  EXPECT_EQ(second->GetLayers()[1].GetImage(), first->GetLayers()[0].GetImage());
  ASSERT_TRUE(p.Loaded());

  // Undo puts the earlier edition object back with its images still in it, so there is nothing to
  // load. The size returns together with it.
  p.model->GetTransactionManager()->Undo();
  EXPECT_EQ(p.item->Churn(), first);
  EXPECT_EQ(first->LoaderCount(), 0u);
  EXPECT_TRUE(first->GetLayers()[0].GetImage());
  EXPECT_EQ(p.item->GetSize(), Vector2(40, 20));
  // The second undo takes back the first file, which leaves the item without an edition and with
  // its default size.
  p.model->GetTransactionManager()->Undo();
  EXPECT_FALSE(p.item->Churn());
  EXPECT_EQ(p.item->GetSize(), Vector2(60, 60));
  // Two steps were undone, so two are needed to reach the second edition again.
  p.model->GetTransactionManager()->Redo();
  p.model->GetTransactionManager()->Redo();
  EXPECT_EQ(p.item->Churn(), second);
  EXPECT_EQ(second->LoaderCount(), 0u);
  EXPECT_TRUE(second->GetLayers()[0].GetImage() && second->GetLayers()[1].GetImage());

  // Redraw loads every file again in a fresh edition.
  p.Change([&] { p.item->Redraw(); });
  const auto third = p.item->Churn();
  EXPECT_NE(third, second);
  ASSERT_TRUE(p.Loaded());
  // Both images must be new objects. If Redraw took over loaded layers as adding a file does, the
  // pointers would be equal and changed files would not be read again.
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_TRUE(third->GetLayers()[i].GetImage());
    EXPECT_NE(third->GetLayers()[i].GetImage(), second->GetLayers()[i].GetImage()) << i;
  }
  EXPECT_TRUE(TakePosted().empty());
}

TEST(PlacedImage, StoredItems) {
  Placed p;
  const std::string a = GrayTIFF("stored-item.tif", 16, 8);
  p.Add(a);
  ASSERT_TRUE(p.Loaded());
  // Moves the origin from (10, 10) to (11, 12), so that reading it back cannot succeed by default
  // values alone.
  p.Change([&] { p.item->Translate(Vector2(1, 2)); });
  const PersistMemIOBuffer buffer = Written([&](PersistOStream& os) { p.item->PersistTo(os); });

  PersistMemIOBuffer copy = buffer;
  PersistMemIStream is(copy);
  // Has to be set before the item is read. It keeps the restored edition from starting a loader,
  // so the missing image below is certain and not a matter of timing.
  is.SetPolicy("inhibitPlacedImageReloading", "true");
  // This item is made outside the Placed helper, whose destructor therefore does not clear its
  // edition; the last line of the test does.
  auto read = std::dynamic_pointer_cast<PlacedImage>(ModelObject::CreateObject(p.model, ClassID("PImage")));
  read->InitializeFrom(is);
  EXPECT_EQ(read->GetOrigin(), Vector2(11, 12));
  EXPECT_EQ(read->GetSize(), Vector2(16, 8));
  ASSERT_TRUE(read->Churn());
  EXPECT_EQ(read->Churn()->GetFiles(), std::vector<UTF8String>{UTF8String(a.c_str())});
  EXPECT_TRUE(read->Churn()->ReloadingInhibited());
  EXPECT_FALSE(read->GetGeneralReprojectionDatabaseImage());  // stored without its pixels

  // Without an edition the flag is 0 and nothing follows.
  Placed empty;
  PersistMemIOBuffer bare = Written([&](PersistOStream& os) { empty.item->PersistTo(os); });
  PersistMemIStream bareIs(bare);
  // Reads into the same item a second time, so the size must go from 16 by 8 back to 60 by 60 and
  // nothing of the first reading may shine through.
  read->InitializeFrom(bareIs);
  EXPECT_EQ(read->GetSize(), Vector2(60, 60));

  std::vector<uint8_t> bytes = BytesOf(buffer);
  const std::vector<uint8_t> version =
      BytesOf(Written([](PersistOStream& os) { os << PersistObjectVersion(kPlacedImageVersion); }));
  // The item's version comes first in the stored bytes, so its last byte lies at the version's
  // length minus 1. One flipped bit there makes it a different version.
  bytes[version.size() - 1] ^= 0x01;
  PersistMemIOBuffer bad = BufferOf(bytes);
  PersistMemIStream badIs(bad);
  EXPECT_NE(MessageOf([&] { read->InitializeFrom(badIs); }).find("unexpected object version"), std::string::npos);
  read->SetCurrentChurn(nullptr);
}

TEST(PlacedImage, GeneralReprojectionDatabaseImage) {
  Placed p;
  EXPECT_FALSE(p.item->GetGeneralReprojectionDatabaseImage());
  // Without an edition there is no layer to take the pixels, so the setter throws where the getter
  // above only returns null.
  EXPECT_THROW(p.item->SetGeneralReprojectionDatabaseImage(nullptr), Formatting::Exception);
  p.Add(GrayTIFF("grd.tif", 12, 6));
  ASSERT_TRUE(p.Loaded());
  const auto image = p.item->GetGeneralReprojectionDatabaseImage();
  ASSERT_TRUE(image);
  EXPECT_EQ(image->GetPixelsWide(), 12u);
  // The getter serves single-layer items only; a second layer makes it return null although the
  // first image is loaded.
  p.Add(GrayTIFF("grd2.tif", 12, 6));
  EXPECT_FALSE(p.item->GetGeneralReprojectionDatabaseImage());
  EXPECT_EQ(MessageOf([&] { p.item->SetGeneralReprojectionDatabaseImage(nullptr); }),
            "Cannot reload general reprojection database");
}

TEST(PlacedImage, ThePDFCheckRunsBesideALoader) {
  // Two PDFs at once: one checked on this thread while the other loads on its loader.
  Placed p;
  // 1000 x 1000 pixels of three bytes are the 3000000 bytes given. The size is meant to keep the
  // loader busy while the small file is checked below.
  const std::string big = ImagePDF("beside-big.pdf", 1000, 1000, 8, "/DeviceRGB", PDFFixtures::Pixels(3000000));
  const std::string small = ImagePDF("beside-small.pdf", 4, 4, 8, "/DeviceGray", PDFFixtures::Pixels(16));
  p.Add(big);
  // Repeated to give the check and the running loader many chances to overlap. State shared
  // between the two PDF parsers would show up as a wrong answer or a posted error.
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(PDFParser::HasImage(UTF8String(small.c_str())));
  p.Add(small);
  ASSERT_TRUE(p.Loaded());
  EXPECT_FALSE(p.item->CancelledOrErrored());
  EXPECT_TRUE(TakePosted().empty());
}

// The first image of the PDF's listing that is not inline, as pdfimages -png writes it.
cairo_surface_t* PdfimagesXObject(const std::string& path, const std::string& prefix) {
  // Returns null when a command fails or no image fits. Otherwise the caller owns the surface and
  // has to destroy it.
  std::string listing;
  if (RunCommand("pdfimages -list '" + path + "' 2>/dev/null", &listing) != 0) return nullptr;
  std::istringstream lines(listing);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    unsigned page = 0, num = 0;
    // The listing's heading lines do not start with two numbers, so the extraction fails and they
    // are skipped along with inline images.
    if (!(fields >> page >> num) || line.find("[inline]") != std::string::npos) continue;
    // This writes out all images of the PDF, inline ones included, so the number from the listing
    // is needed to pick the right file.
    if (RunCommand("pdfimages -png '" + path + "' '" + prefix + "' 2>/dev/null") != 0) return nullptr;
    char suffix[16];
    // The number is padded to three digits, so image 1 with the prefix marked0 is marked0-001.png.
    std::snprintf(suffix, sizeof suffix, "-%03u.png", num);
    return cairo_image_surface_create_from_png((prefix + suffix).c_str());
  }
  return nullptr;
}

// Pages that paint an inline image before the image XObject, or that mark their content
// with a boolean property: the XObject is placed with the pixels pdfimages gives.
TEST(PlacedImage, PDFsWithInlineImagesAndMarkedContent) {
  // Four RGB pixels, 12 bytes. They contain the characters of the end mark EI after a space, so a
  // reader that stops at the first such match would cut the image short and lose its place. The
  // length is given because the data holds a zero byte.
  const std::string inlineData("\xff\x80\x00 EI\x80\xff\x01\x02\x03\x04", 12);
  const std::string contents[] = {
      "q 2 0 0 2 0 0 cm BI /W 2 /H 2 /CS /RGB /BPC 8 ID " + inlineData + " EI Q q 30 0 0 20 0 0 cm /Im1 Do Q",
      "/OC << /Hidden true /Z null >> BDC q 30 0 0 20 0 0 cm /Im1 Do Q EMC",
  };
  for (std::size_t i = 0; i < std::size(contents); ++i) {
    const std::string name = "marked" + std::to_string(i);
    const std::string path = PDFFixtures::WriteTemp(
        name + ".pdf", PDFFixtures::OnePage({{"Im1", PDFFixtures::ImageDict(3, 2), PDFFixtures::Pixels(18)}},
                                            &contents[i]));
    Placed p;
    p.Add(path);
    ASSERT_TRUE(p.Loaded());
    EXPECT_TRUE(TakePosted().empty()) << name;
    // The size comes from the matrix in front of Im1, 30 by 20, and not from the 2 by 2 of the
    // inline image or the 3 by 2 pixels.
    EXPECT_EQ(p.item->GetSize(), Vector2(30, 20)) << name;
    const std::shared_ptr<const ITiledImage> image = p.item->GetGeneralReprojectionDatabaseImage();
    ASSERT_TRUE(image) << name;
    cairo_surface_t* reference =
        PdfimagesXObject(path, (std::filesystem::temp_directory_path() / name).string());
    // When a PNG cannot be read, cairo returns a surface in an error state and not null, so both
    // are checked before its size is used.
    ASSERT_TRUE(reference && cairo_surface_status(reference) == CAIRO_STATUS_SUCCESS) << name;
    const int width = cairo_image_surface_get_width(reference), height = cairo_image_surface_get_height(reference);
    ASSERT_EQ(image->GetPixelsWide(), unsigned(width));
    ASSERT_EQ(image->GetPixelsHigh(), unsigned(height));
    std::vector<uint8_t> rgba(std::size_t(width) * height * 4);
    TiledImageUtils::GetRectRGBA8(image, 0, 0, width, height, rgba.data(), width * 4);
    // cairo asks for a flush before the pixel memory is read directly.
    cairo_surface_flush(reference);
    const unsigned char* rows = cairo_image_surface_get_data(reference);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        uint32_t argb;
        // cairo keeps a pixel as a 32-bit integer in native byte order with red in bits 16 to 23,
        // so it is read as a number and shifted. Its rows are found by the stride, which may be
        // larger than width * 4.
        std::memcpy(&argb, rows + y * cairo_image_surface_get_stride(reference) + 4 * x, 4);
        // Our buffer is packed without padding, as bytes in the order red, green, blue, alpha.
        // Alpha is not compared.
        const uint8_t* ours = &rgba[(std::size_t(y) * width + x) * 4];
        EXPECT_EQ(ours[0], (argb >> 16) & 0xFF) << name << " " << x << "," << y;
        EXPECT_EQ(ours[1], (argb >> 8) & 0xFF) << name << " " << x << "," << y;
        EXPECT_EQ(ours[2], argb & 0xFF) << name << " " << x << "," << y;
      }
    cairo_surface_destroy(reference);
  }
}

// splitmix64
uint64_t Next(uint64_t& state) {
  // The state is advanced in place, so each call gives the next number of a fixed sequence.
  // Overflow is intended and well defined for unsigned integers.
  uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

TEST(PlacedImage, DamagedPDFsGiveAnImageOrOneReadableError) {
  const std::string paints = "q 8 0 0 4 0 0 cm /Im1 Do Q";
  const std::vector<std::string> seeds = {
      PDFFixtures::OnePage({{"Im1", PDFFixtures::ImageDict(8, 4), PDFFixtures::Pixels(96)}}, &paints),
      PDFFixtures::OnePage({{"Im2", PDFFixtures::ImageDict(4, 4, 8, "/DeviceGray"), PDFFixtures::Pixels(16)},
                            {"Im1", PDFFixtures::ImageDict(2, 2, 16, "/DeviceGray"), PDFFixtures::Pixels(8)}},
                           nullptr),
  };
  // A fixed start gives the same damaged files on every run, so the case number in a failure
  // message can be traced back to its file.
  uint64_t state = 20261219;
  std::vector<std::string> cases;
  for (const std::string& seed : seeds) {
    // Cuts the file at 0, 19, 38 bytes and so on; the first case is an empty file.
    for (std::size_t n = 0; n < seed.size(); n += 19) cases.push_back(seed.substr(0, n));
    // Byte flips in the cross-reference table, the dictionaries and the streams.
    const std::size_t xref = seed.find("xref\n");
    // The three regions run from the cross-reference table to the end, from the start to the first
    // stream, and between the two. Drawing from each separately gives the small table as many hits
    // as the large data. The seeds must contain both marks, or the lengths would be meaningless.
    const std::vector<std::pair<std::size_t, std::size_t>> regions = {
        {xref, seed.size() - xref}, {0, seed.find("stream\n")}, {seed.find("stream\n"), xref - seed.find("stream\n")}};
    for (const auto& [start, length] : regions)
      for (int i = 0; i < 25; ++i) {
        std::string s = seed;
        // Replaces one byte by a random one. It can happen to equal the old byte, so a case may
        // also be undamaged, and the checks below allow for that.
        s[start + Next(state) % length] = char(Next(state));
        cases.push_back(s);
      }
  }
  // Both outcomes are counted, because a loop that met only one of them would leave half of the
  // checks below unused.
  int images = 0, errors = 0;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string path = PDFFixtures::WriteTemp("mutant.pdf", cases[i]);
    Placed p;
    const uint64_t before = p.Sequence();
    std::string message = "(no exception)";
    // Only exceptions derived from std::exception count as a readable refusal; anything else ends
    // the test as a failure.
    try {
      p.Add(path);
    } catch (const std::exception& e) {
      message = e.what();
    }
    if (message != "(no exception)") {
      ++errors;
      // A refused file must give a message that is not empty and leave the item, its size and the
      // undo history as they were.
      EXPECT_FALSE(message.empty()) << i;
      EXPECT_FALSE(p.item->Churn()) << i;
      EXPECT_EQ(p.item->GetSize(), Vector2(60, 60)) << i;
      EXPECT_EQ(p.Sequence(), before) << i;
      continue;
    }
    ++images;
    ASSERT_TRUE(p.Loaded()) << i;
    const std::vector<std::string> posted = TakePosted();
    EXPECT_LE(posted.size(), 1u) << i;
    // An accepted file can still fail in its loader. Then exactly one message is posted and the
    // edition is marked; otherwise neither happens.
    EXPECT_EQ(p.item->CancelledOrErrored(), posted.size() == 1) << i;
  }
  EXPECT_GT(images, 0);
  EXPECT_GT(errors, 0);
}

}  // namespace
