#include "PrintingView.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <array>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "UIDrawing.h"
#include "DocumentFileHandler.h"
#include "HeadlessFixture.h"
#include "Framework/DocumentFileFixtures.h"
#include "GraphicsPortRecorder.h"
#include "MyDocument.h"
#include "ShellCommand.h"
#include "TiledImageUtils.h"
#include "VrmDocument.h"

using Platform::MyDocument;
using Platform::PrintRect;

namespace {

typedef std::array<int, 3> RGB;

// A page item that outputs one part: its rectangle with the image and artwork given.
class PartItem : public TestItem {
 public:
  void Output(DocumentOutput::IReceiver* receiver) const override { receiver->OutputPart(fRect, fImage, fVector); }
  std::shared_ptr<const ITiledImage> fImage;
  std::shared_ptr<const AnchoredDisplayList> fVector;
};

// An opaque 8-bit RGBA image whose pixel (x, y) is (x, y, 77).
std::shared_ptr<ITiledImage> Gradient(unsigned width, unsigned height, unsigned samples = 4) {
  auto image = std::make_shared<TiledImageFixtures::MemoryImage>(8, samples, width, height);
  std::vector<uint32_t> pixels(std::size_t(width) * height);
  for (unsigned y = 0; y < height; ++y)
    for (unsigned x = 0; x < width; ++x) pixels[y * width + x] = 0xFF000000u | (x & 255) << 16 | (y & 255) << 8 | 77;
  TiledImageUtils::PutRectFromCairo(image, 0, 0, width, height, pixels.data(), int32_t(width * 4));
  return image;
}

// Artwork filling its anchor {0, 0, 10, 10} in the colour given.
std::shared_ptr<const AnchoredDisplayList> Artwork(float r, float g, float b) {
  auto list = std::make_shared<DisplayList>();
  {
    GraphicsPortRecorder recorder(list);
    recorder.set_source_rgba(r, g, b, 1);
    recorder.move_to(0, 0);
    recorder.line_to(10, 0);
    recorder.line_to(10, 10);
    recorder.line_to(0, 10);
    recorder.fill();
  }
  return std::make_shared<AnchoredDisplayList>(list, Vector2(0, 0), Vector2(10, 10));
}

class PrintingViewTest : public HeadlessUI {
 protected:
  // A document of that page size whose items output these parts, back to front.
  std::shared_ptr<MyDocument> Document(Vector2 size, const std::vector<std::shared_ptr<PartItem>>& items = {}) {
    const auto model = VrmDocumentUtils::MakeNewDocument(size);
    InTransaction(model, [&] {
      std::dynamic_pointer_cast<IVrmDocument>(model->GetRootObject())->SetSize(size);
      const auto group = VrmDocumentUtils::GetEnclosingGroupOf(model);
      for (const auto& item : items) {
        auto object = MakeObject<PartItem>(model);
        object->fRect = item->fRect;
        object->fImage = item->fImage;
        object->fVector = item->fVector;
        object->MoveObjectInto(group, 0);  // the first item ends at the back
      }
    });
    auto document = std::make_shared<MyDocument>([model] {
      return std::make_shared<DocumentFileHandler>(model, DocumentFileHandler::kDocument, UTF8String(), false);
    });
    fDocuments.push_back(document);
    return document;
  }
  static std::shared_ptr<PartItem> Part(Rect2 rect, std::shared_ptr<const ITiledImage> image,
                                        std::shared_ptr<const AnchoredDisplayList> vector = nullptr) {
    auto item = std::make_shared<PartItem>();
    item->fRect = rect;
    item->fImage = std::move(image);
    item->fVector = std::move(vector);
    return item;
  }
  // The pages of a PDF rendered at 72 dpi, each as rows of RGB.
  struct Page {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    RGB At(int x, int y) const {
      const unsigned char* p = &rgb[(std::size_t(y) * width + x) * 3];
      return {p[0], p[1], p[2]};
    }
  };
  std::vector<Page> Render(const std::string& pdf) {
    const std::string prefix = fFolder.Path("page");
    EXPECT_EQ(RunCommand("pdftoppm -r 72 '" + pdf + "' '" + prefix + "'"), 0);
    std::vector<Page> pages;
    for (const std::string& name : fFolder.Names()) {
      if (name.rfind("page", 0) != 0) continue;
      std::ifstream in(fFolder.Path(name), std::ios::binary);
      std::string magic;
      int max = 0;
      Page page;
      in >> magic >> page.width >> page.height >> max;
      in.get();
      page.rgb.resize(std::size_t(page.width) * page.height * 3);
      in.read(reinterpret_cast<char*>(page.rgb.data()), std::streamsize(page.rgb.size()));
      pages.push_back(page);
    }
    return pages;
  }
  void TearDown() override {
    for (const auto& document : fDocuments) document->Close();
    HeadlessUI::TearDown();
  }

  ScratchFolder fFolder;
  std::vector<std::shared_ptr<MyDocument>> fDocuments;
};

// A white ARGB canvas that is the current native context, in view coordinates.
class Canvas {
 public:
  Canvas(int w, int h)
      : fSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)), fContext(cairo_create(fSurface)) {
    cairo_set_source_rgb(fContext, 1, 1, 1);
    cairo_paint(fContext);
    fScope = std::make_unique<CoreUI::CurrentGraphicsPortScope>(nullptr, fContext);
  }
  ~Canvas() {
    fScope.reset();
    cairo_destroy(fContext);
    cairo_surface_destroy(fSurface);
  }
  RGB At(int x, int y) {
    cairo_surface_flush(fSurface);
    uint32_t p;
    std::memcpy(&p, cairo_image_surface_get_data(fSurface) + y * cairo_image_surface_get_stride(fSurface) + x * 4, 4);
    return {int(p >> 16 & 255), int(p >> 8 & 255), int(p & 255)};
  }

 private:
  cairo_surface_t* fSurface;
  cairo_t* fContext;
  std::unique_ptr<CoreUI::CurrentGraphicsPortScope> fScope;
};

}  // namespace

TEST_F(PrintingViewTest, EmptyDocumentPrintsBlankSheets) {
  const auto document = Document(Vector2(1000, 1000));
  Platform::PrintSettings letter(612, 792);
  document->SetPrintInfo(letter);
  Platform::PrintingView view(PrintRect{0, 0, 72, 72});
  ASSERT_TRUE(view.SetDocument(document.get()));
  EXPECT_TRUE(view.Parts().empty());
  EXPECT_DOUBLE_EQ(view.Bounds().width, 1000 - 0.0001);
  // 576 x 756 points a sheet: two columns and two rows, row by row.
  const std::vector<PrintRect> sheets = Platform::PrintOperation(view, letter).Sheets();
  ASSERT_EQ(sheets.size(), 4u);
  EXPECT_EQ(sheets[1], (PrintRect{576, 0, 1000 - 0.0001 - 576, 756}));
  EXPECT_EQ(sheets[2].y, 756);

  const std::string pdf = fFolder.Path("blank.pdf");
  ASSERT_TRUE(document->PrintDocument(pdf));
  std::string info;
  EXPECT_EQ(RunCommand("qpdf --check '" + pdf + "' 2>&1", &info), 0) << info;
  ASSERT_EQ(RunCommand("pdfinfo '" + pdf + "'", &info), 0);
  EXPECT_NE(info.find("Pages:           4\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Page size:       612 x 792 pts (letter)"), std::string::npos) << info;
  const auto pages = Render(pdf);
  ASSERT_EQ(pages.size(), 4u);
  for (const Page& page : pages)
    for (unsigned char c : page.rgb) ASSERT_EQ(c, 255);
}

TEST_F(PrintingViewTest, RasterPartSplitsAcrossSheetsWithoutGapOrOverlap) {
  // Sheets of 600 x 400 points on a 636 x 436 paper; the image (one pixel a point)
  // spans x 500 to 700, across the edge between the two columns.
  const auto image = Gradient(200, 100);
  const auto document = Document(Vector2(1000, 400), {Part(Rect2(500, 100, 700, 200), image)});
  document->SetPrintInfo(Platform::PrintSettings(636, 436));
  const std::string pdf = fFolder.Path("split.pdf");
  ASSERT_TRUE(document->PrintDocument(pdf));
  const auto pages = Render(pdf);
  ASSERT_EQ(pages.size(), 2u);
  // Each image pixel appears exactly once, on the sheet that holds it.
  int wrong = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) {
      const RGB expected{x, y, 77};
      const RGB got = x < 100 ? pages[0].At(518 + x, 118 + y) : pages[1].At(18 + x - 100, 118 + y);
      for (int c = 0; c < 3; ++c) wrong += std::abs(got[c] - expected[c]) > 2;
    }
  EXPECT_EQ(wrong, 0);
  // Nothing beside the pieces (poppler may antialias one pixel past an image's right edge).
  EXPECT_EQ(pages[0].At(517, 150), (RGB{255, 255, 255}));
  EXPECT_EQ(pages[1].At(119, 150), (RGB{255, 255, 255}));
  EXPECT_EQ(pages[1].At(60, 117), (RGB{255, 255, 255}));
  EXPECT_EQ(pages[0].At(620, 150), (RGB{255, 255, 255}));  // the right margin
}

TEST_F(PrintingViewTest, PartsDrawnOnASheet) {
  auto grey = std::make_shared<TiledImageFixtures::MemoryImage>(8, 2, 10, 10);
  {
    std::vector<uint32_t> pixels(100, 0xFF404040u);
    TiledImageUtils::PutRectFromCairo(grey, 0, 0, 10, 10, pixels.data(), 40);
  }
  const auto document = Document(
      Vector2(100, 100),
      {
          Part(Rect2(0, 0, 10, 10), Gradient(10, 10), Artwork(0, 0, 1)),  // both: only the artwork
          Part(Rect2(20, 0, 30, 10), nullptr, Artwork(0, 1, 0)),
          Part(Rect2(40, 10, 50, 0), nullptr, Artwork(1, 0, 0)),  // y0 > y1
          Part(Rect2(60, 0, 70, 10), grey),                        // grey with alpha
          Part(Rect2(80, 0, 90, 10), nullptr, nullptr),            // nothing
      });
  Platform::PrintingView view(PrintRect{0, 0, 72, 72});
  ASSERT_TRUE(view.SetDocument(document.get()));
  ASSERT_EQ(view.Parts().size(), 5u);
  Canvas canvas(100, 100);
  view.DrawRect(PrintRect{0, 0, 100, 100});
  EXPECT_EQ(view.LastReplayFlips(), (std::vector<bool>{true, true, false}));
  EXPECT_EQ(canvas.At(5, 5), (RGB{0, 0, 255}));
  EXPECT_EQ(canvas.At(25, 5), (RGB{0, 255, 0}));
  EXPECT_EQ(canvas.At(45, 5), (RGB{255, 0, 0}));
  EXPECT_EQ(canvas.At(65, 5), (RGB{64, 64, 64}));
  EXPECT_EQ(canvas.At(85, 5), (RGB{255, 255, 255}));

  // A sheet that meets only the second part replays only that one.
  view.DrawRect(PrintRect{20, 0, 15, 15});
  EXPECT_EQ(view.LastReplayFlips(), (std::vector<bool>{true}));
  EXPECT_TRUE(TakePosted().empty());
}

TEST_F(PrintingViewTest, TextPrintsUprightWhicheverWayTheListRuns) {
  // A "T" at (5, 50): in a list whose y runs down with its anchor (0, 0) to (100, 100),
  // or runs up with the anchor from (0, 100) to (100, 0), as maps anchor theirs.
  auto list = std::make_shared<DisplayList>();
  {
    GraphicsPortRecorder recorder(list);
    recorder.setup_default_gstate();
    recorder.set_source_rgba(0, 0, 0, 1);
    recorder.set_font_face(UTF8String("Helvetica"));
    recorder.set_font_size(40);
    recorder.show_text(5, 50, UTF8String("T"));
  }
  const auto down = std::make_shared<AnchoredDisplayList>(list, Vector2(0, 0), Vector2(100, 100));
  const auto up = std::make_shared<AnchoredDisplayList>(list, Vector2(0, 100), Vector2(100, 0));
  struct Case {
    Rect2 rect;
    std::shared_ptr<const AnchoredDisplayList> list;
    bool flipFlag;
  };
  for (const Case& c : {Case{Rect2(0, 0, 100, 100), down, true}, Case{Rect2(0, 0, 100, 100), up, false},
                        Case{Rect2(0, 100, 100, 0), down, false}}) {
    const auto document = Document(Vector2(100, 100), {Part(c.rect, nullptr, c.list)});
    Platform::PrintingView view(PrintRect{0, 0, 72, 72});
    ASSERT_TRUE(view.SetDocument(document.get()));
    Canvas canvas(100, 100);
    view.DrawRect(PrintRect{0, 0, 100, 100});
    EXPECT_EQ(view.LastReplayFlips(), std::vector<bool>{c.flipFlag});
    // The bar of an upright T is its widest row, at the top of the ink.
    int top = -1, bottom = -1, widestRow = -1, widest = 0;
    for (int y = 0; y < 100; ++y) {
      int ink = 0;
      for (int x = 0; x < 100; ++x) ink += canvas.At(x, y)[0] < 128;
      if (ink == 0) continue;
      if (top < 0) top = y;
      bottom = y;
      if (ink > widest) widest = ink, widestRow = y;
    }
    ASSERT_GE(top, 0);
    EXPECT_LT(widestRow - top, (bottom - top) / 3) << "rows " << top << " to " << bottom;
  }
}
