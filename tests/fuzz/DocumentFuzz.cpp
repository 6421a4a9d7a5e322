// libFuzzer entry: a document body, read as the document file reads it, and drawn when
// it opens: its items render to their end, then every consumer draws it: the window's
// picture, the window at zoom 4 over its parts (a bounded surface), the print (the
// printing port into a PDF surface), and the PDF and raster exports (which replay the
// items' stored lists through the PDF and cairo ports); only when no item renders any
// more is the document let go. The program runs headless in scratch folders, as the
// unit tests do. A consumer that throws, or posts an error while it draws, is a finding,
// and so is every assertion (a port leaving a cairo status set reports one), but for
// the reports of what the stored-list check keeps on purpose, told by their whole text
// and cause: NaN points (and the segment after a point a NaN took), and a list ending
// inside a path or a save. Seeds: tests/fuzz/seeds/DocumentFuzz: label pages and a
// placed artwork's vector item, whose port is flipped.
#include <cairo-pdf.h>
#include <cairo.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "ErrorMessages.h"
#include "ExportDocument.h"
#include "FrameworkUtils.h"
#include "MapPageItemWait.h"
#include "OptimizingGraphicsPort.h"
#include "OffscreenDocumentView.h"
#include "PersistIOStream.h"
#include "Platform.h"
#include "PlatformHooks.h"
#include "PrintSettings.h"
#include "PrintingView.h"
#include "ScratchHome.h"
#include "ServiceSlots.h"
#include "ThreadStuff.h"
#include "VrmDocument.h"
#include "VrmDocumentFile.h"
#include "VrmRasterFormat.h"

namespace {

// Long enough for any map a fuzzed document can describe on this machine.
constexpr double kRenderSeconds = 60;
// The picture is drawn at most this many pixels a side.
constexpr double kPictureSide = 256;

bool SetUp() {
  MakeScratchHome("varmolt-fuzz");
  setenv("CI", "true", 1);
  Platform::SetMainThreadToCurrent();
  Platform::InstallHooks();
  PlatformHooks::Hooks hooks = PlatformHooks::Get();
  hooks.postToMainThread = &Platform::PostToMainThread;
  // Skipped, not ignored: a kept report never silences a later one from the same line.
  hooks.assertionAnswer = [](const UTF8String& message, const UTF8String&) -> char {
    const std::string& text = message.Units();
    for (const char* kept : {"Assert: move_to with Nan argument", "Assert: line_to with Nan argument",
                             "Assert: show_text with Nan argument",
                             "Assert: Destroying a graphics port with an active path",
                             "Assert: GStateTracker: more save()s than restore()s"})
      if (text == kept) return 's';
    if ((text == "Assert: line_to from undefined initial point" ||
         text == "Assert: curve_to from undefined initial point") &&
        ReportingSegmentAfterNanPoint())
      return 's';
    std::abort();
  };
  PlatformHooks::Install(hooks);
  Platform::InstallServiceSlots();
  FrameworkUtils::AllocateLargeContiguousStuffEarlyDuringLaunch();
  return true;
}

void RunMainLoopFor(double seconds) { Platform::RunMainLoopFor(seconds); }

void UntilDrawingEnds(const std::shared_ptr<Model>& model) {
  static FILE* const progress = std::fopen("/dev/null", "w");  // the progress lines are not kept
  while (!MapPageItemWait::UntilNoItemRenders(model, &RunMainLoopFor, kRenderSeconds, progress)) {
  }
}

// Takes every row and keeps none.
class DiscardingWriter : public VrmRasterFormat::IImageWriter {
 public:
  const char* GetWriterName() override { return "discarding"; }
  bool SetRequiredAttributes(VrmRasterFormat::ColorSpace, unsigned width, unsigned, unsigned bitsPerSample,
                             unsigned samplesPerPixel, bool) override {
    fRowBytes = width * samplesPerPixel * (bitsPerSample / 8);
    return true;
  }
  bool SetResolution(double, double, VrmRasterFormat::ResolutionUnits) override { return true; }
  bool SetNextScanLine(const void*) override { return true; }
  unsigned GetScanLineBytes() override { return fRowBytes; }

 private:
  unsigned fRowBytes = 0;
};

// A consumer that fails a document which opened: what it threw, or the first error
// posted while it drew, ends the run so that the fuzzer reports it.
[[noreturn]] void Finding(const char* consumer, const std::string& what) {
  std::fprintf(stderr, "DocumentFuzz: %s failed: %s\n", consumer, what.c_str());
  std::abort();
}

// Runs one consumer. The PDF port's refusal of a face fontconfig cannot give it is the
// one failure a document may meet there.
template <class Draw>
void Consumer(const char* name, Draw&& draw) {
  const unsigned long posted = ErrorMessages::Pending::PostCount();
  try {
    draw();
  } catch (const cancel_exception&) {
  } catch (const std::exception& e) {
    if (std::string(e.what()).rfind("Cannot find font named", 0) != 0) Finding(name, e.what());
  }
  if (ErrorMessages::Pending::PostCount() != posted)
    Finding(name, ErrorMessages::Pending::FirstPostedAfter(posted).Units());
}

void ThrowOnCairoStatus(cairo_status_t status) {
  if (status != CAIRO_STATUS_SUCCESS) throw std::runtime_error(cairo_status_to_string(status));
}

cairo_status_t Discard(void*, const unsigned char*, unsigned int) { return CAIRO_STATUS_SUCCESS; }

// Printed as the print command prints, into a PDF surface whose bytes are dropped, at
// the scale that puts the whole page on one sheet.
void Print(const std::shared_ptr<Model>& model, const Vector2& size) {
  Platform::PrintingView view(Platform::PrintRect{0, 0, 72, 72});
  if (!view.SetModel(model)) return;  // what failed is posted
  Platform::PrintSettings settings;
  const double across = settings.paperSize.x - settings.leftMargin - settings.rightMargin;
  const double down = settings.paperSize.y - settings.topMargin - settings.bottomMargin;
  settings.scalingFactor = std::min(across / size.x, down / size.y);
  const Platform::PrintOperation operation(view, settings);
  const std::shared_ptr<cairo_surface_t> surface(
      cairo_pdf_surface_create_for_stream(&Discard, nullptr, settings.paperSize.x, settings.paperSize.y),
      &cairo_surface_destroy);
  for (const Platform::PrintRect& sheet : operation.Sheets()) {
    cairo_t* context = cairo_create(surface.get());
    operation.DrawSheet(context, sheet);
    cairo_show_page(context);
    const cairo_status_t status = cairo_status(context);
    cairo_destroy(context);
    ThrowOnCairoStatus(status);
  }
  cairo_surface_finish(surface.get());
  ThrowOnCairoStatus(cairo_surface_status(surface.get()));
}

// The window at zoom 4 over the middle of each of the first parts, kPictureSide pixels
// a side, drawn again once what the zoom made render has rendered.
void WindowAtZoom4(const std::shared_ptr<Model>& model) {
  constexpr double kZoom = 4, kSide = kPictureSide / kZoom;
  const ExportDocument::RecordedOutput output = ExportDocument::RecordOutput(model, {});
  for (std::size_t i = 0; i < std::min<std::size_t>(output.parts.size(), 4); ++i) {
    const Rect2& r = output.parts[i].rectangle;
    const double cx = (r.x0 + r.x1) / 2, cy = (r.y0 + r.y1) / 2;
    if (!std::isfinite(cx) || !std::isfinite(cy) || std::fabs(cx) > 1e6 || std::fabs(cy) > 1e6) continue;
    OffscreenDocumentView view(model, unsigned(kSide), unsigned(kSide), kZoom);
    view.SetDocumentToViewMatrix(GraphicsMatrix(1, 0, 0, 1, kSide / 2 - cx, kSide / 2 - cy));
    view.Draw(true);
    UntilDrawingEnds(model);
    view.Draw(true);
  }
}

void Export(const std::shared_ptr<Model>& model, double side) {
  Consumer("the PDF export", [&] {
    ExportDocument::PDFOptions pdf;
    pdf.model = model;
    pdf.path = UTF8String((std::filesystem::temp_directory_path() / "varmolt-fuzz.pdf").string());
    ExportDocument::ExportAsPDF(pdf);
  });
  Consumer("the raster export", [&] {
    DiscardingWriter writer;
    ExportDocument::RasterOptions raster;
    raster.model = model;
    raster.writer = &writer;
    // At most half a pixel per point: FreeType refuses some sizes only there.
    raster.pixelsPerPoint = std::min(0.5, kPictureSide / side);
    ExportDocument::ExportAsRaster(raster);
  });
}

// What opened, and whatever its items posted while they first rendered, drawn by every
// consumer.
void Draw(const std::shared_ptr<Model>& model) {
  UntilDrawingEnds(model);
  const std::shared_ptr<IVrmDocument> document = QueryInterface<IVrmDocument>(model->GetRootObject());
  if (!document) return;
  const Vector2 size = document->GetSize();
  if (!(size.x >= 1) || !(size.y >= 1) || !(size.x <= 1e5) || !(size.y <= 1e5)) return;
  const double side = std::max(size.x, size.y);
  Consumer("the window", [&] {
    OffscreenDocumentView view(model, unsigned(std::ceil(size.x)), unsigned(std::ceil(size.y)),
                               std::min(1.0, kPictureSide / side));
    view.Draw(false);
  });
  Consumer("the window at zoom 4", [&] { WindowAtZoom4(model); });
  Consumer("the print", [&] { Print(model, size); });
  Export(model, side);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const bool ready = SetUp();
  (void)ready;
  PersistMemIOBuffer bytes;
  bytes.fBuffer.assign(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size);
  bytes.UpdateBufferVariables();
  std::shared_ptr<Model> model;
  try {
    PersistMemIStream in(bytes);
    model = VrmDocumentUtils::ReconstituteDocumentFromStream(in, false);
  } catch (const std::exception&) {
  }
  if (model) {
    try {
      Draw(model);
    } catch (const std::exception&) {
    }
    UntilDrawingEnds(model);
    model.reset();
  }
  Platform::RunMainLoopFor(0);
  UTF8String text;
  while (ErrorMessages::Pending::GetAndRemoveNext(text)) {
  }
  return 0;
}
