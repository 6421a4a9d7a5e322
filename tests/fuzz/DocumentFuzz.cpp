// libFuzzer entry: a document body, read as the document file reads it, and drawn when
// it opens: its items render to their end, the window's picture is drawn, the document
// is exported as a PDF and as a raster (which replay the items' stored lists through
// the PDF and cairo ports), and only when no item renders any more is the document let
// go. The program runs headless in scratch folders, as the unit tests do. Every
// assertion ends the run, so that the fuzzer reports it, but for the reports of what
// the stored-list check keeps on purpose, told by their whole text and cause: NaN
// points (and the segment after a point a NaN took), and a list ending inside a path or
// a save. Seeds: tests/fuzz/seeds/DocumentFuzz.
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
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
#include "ScratchHome.h"
#include "ServiceSlots.h"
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

// Each in turn, whatever the one before threw.
void Export(const std::shared_ptr<Model>& model, double side) {
  try {
    ExportDocument::PDFOptions pdf;
    pdf.model = model;
    pdf.path = UTF8String((std::filesystem::temp_directory_path() / "varmolt-fuzz.pdf").string());
    ExportDocument::ExportAsPDF(pdf);
  } catch (const std::exception&) {
  }
  try {
    DiscardingWriter writer;
    ExportDocument::RasterOptions raster;
    raster.model = model;
    raster.writer = &writer;
    // At most half a pixel per point: FreeType refuses some sizes only there.
    raster.pixelsPerPoint = std::min(0.5, kPictureSide / side);
    ExportDocument::ExportAsRaster(raster);
  } catch (const std::exception&) {
  }
}

void Draw(const std::shared_ptr<Model>& model) {
  UntilDrawingEnds(model);
  const std::shared_ptr<IVrmDocument> document = QueryInterface<IVrmDocument>(model->GetRootObject());
  if (!document) return;
  const Vector2 size = document->GetSize();
  if (!(size.x >= 1) || !(size.y >= 1) || !(size.x <= 1e5) || !(size.y <= 1e5)) return;
  const double side = std::max(size.x, size.y);
  {
    OffscreenDocumentView view(model, unsigned(std::ceil(size.x)), unsigned(std::ceil(size.y)),
                               std::min(1.0, kPictureSide / side));
    view.Draw(false);
  }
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
