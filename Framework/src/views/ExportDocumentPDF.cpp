// The one-page PDF export: vector parts replayed through the PDF graphics port, raster
// parts as RGB images with a soft mask of their alpha.
#include <podofo/podofo.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "ExportDocument.h"
#include "ExportProgress.h"
#include "FontHandling.h"
#include "Formatting.h"
#include "FrameworkUtils.h"
#include "GraphicsMatrix.h"
#include "OptimizingGraphicsPortRecorder.h"
#include "PDFGraphicsPort.h"
#include "PixelFormatTransform.h"
#include "ReplacingFile.h"
#include "TiledImageUtils.h"

using namespace PoDoFo;

namespace ExportDocument {

namespace {

// A PoDoFo input stream over a block the caller owns.
class PdfMemoryInputStream : public PdfInputStream {
 public:
  PdfMemoryInputStream(const unsigned char* data, std::size_t size) : fData(data), fSize(size) {}
  pdf_long Read(char* buffer, pdf_long length, pdf_long* totalLeft) override {
    const std::size_t n = std::min<std::size_t>(length < 0 ? 0 : std::size_t(length), fSize - fPosition);
    std::memcpy(buffer, fData + fPosition, n);
    fPosition += n;
    if (totalLeft) *totalLeft = pdf_long(fSize - fPosition);
    return pdf_long(n);
  }

 private:
  const unsigned char* fData;
  std::size_t fSize;
  std::size_t fPosition = 0;
};

// A PoDoFo output device over an open file. Every write goes to the file, so a full
// disk stops the export: the file's error is kept and raised as a PdfError, which
// PoDoFo's writer unwinds through as it is made to; nothing is kept aside, and the
// length is what was written.
class FileAccessOutputDevice : public PdfOutputDevice {
 public:
  explicit FileAccessOutputDevice(File::IFileAccess& file) : fFile(file) {}
  // The text of the file's error that stopped the writing; empty when none did.
  const std::string& Failure() const { return fFailure; }

  size_t GetLength() const override { return fLength; }
  size_t Tell() const override { return fPosition; }
  void Print(const char* format, ...) override {
    va_list args;
    va_start(args, format);
    Printed(format, args);
    va_end(args);
  }
  void PrintV(const char* format, long, va_list args) override { Printed(format, args); }
  void Write(const char* buffer, size_t length) override {
    Checked([&] { fFile.Write(buffer, length); });
    fPosition += length;
    fLength = std::max(fLength, fPosition);
  }
  size_t Read(char* buffer, size_t length) override {
    const size_t n = std::min(length, fLength - fPosition);
    Checked([&] { fFile.Read(buffer, n); });
    fPosition += n;
    return n;
  }
  void Seek(size_t offset) override {
    if (offset > fLength) PODOFO_RAISE_ERROR(ePdfError_ValueOutOfRange);
    Checked([&] { fFile.Seek(File::kFromStart, int64_t(offset)); });
    fPosition = offset;
  }
  void Flush() override {}

 private:
  template <class F>
  void Checked(const F& f) {
    try {
      f();
    } catch (const File::Exception& e) {
      fFailure = e.what();
      PODOFO_RAISE_ERROR_INFO(ePdfError_InvalidDeviceOperation, fFailure.c_str());
    }
  }

  void Printed(const char* format, va_list args) {
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, again);
    va_end(again);
    if (n < 0) PODOFO_RAISE_ERROR(ePdfError_InvalidDataType);
    std::vector<char> text(std::size_t(n) + 1);
    std::vsnprintf(text.data(), text.size(), format, args);
    Write(text.data(), std::size_t(n));
  }

  File::IFileAccess& fFile;
  size_t fPosition = 0, fLength = 0;
  std::string fFailure;
};

void PDFOutputVector(PdfDocument& document, std::shared_ptr<PdfPainter>& painter, PdfFont* defaultFont,
                     PDFCache& cache, const std::shared_ptr<const AnchoredDisplayList>& list, const Rect2& part,
                     const GraphicsMatrix& documentToPage) {
  const Vector2 anchorSize = list->GetOpposite() - list->GetOrigin();
  const GraphicsMatrix local(Rect2(0, 0, anchorSize.x, anchorSize.y), part);
  const auto port = std::make_shared<PDFGraphicsPort>(document, painter, defaultFont, cache, local.d > 0);
  // The placement is kept in a painter state the port does not count, so that a list
  // nests saves and groups as deep as it may when it is read.
  painter->Save();
  port->transform(local * documentToPage);
  OptimizingGraphicsPortRecorder::SafeReplayWithTranslation(list->GetList(), port, -list->GetOrigin());
  // Saves a list leaves open are closed, so that the page's saves and restores pair up.
  while (port->Tracker().OpenSaves() > 0) port->restore();
  painter->Restore();
}

// One image (and its mask) for rows [row0, row1) of the part's image, covering the
// matching band of the part's rectangle.
void PDFOutputRasterBand(PdfDocument& document, PdfPainter& painter, const std::shared_ptr<const ITiledImage>& image,
                         const Rect2& part, const GraphicsMatrix& documentToPage, unsigned row0, unsigned row1) {
  const unsigned w = image->GetPixelsWide(), h = image->GetPixelsHigh(), rows = row1 - row0;
  const std::size_t pixels = std::size_t(w) * rows;
  std::vector<unsigned char> row(std::size_t(w) * 4), colour(pixels * 3), mask(pixels);
  for (unsigned y = row0; y < row1; ++y) {
    TiledImageUtils::GetRectRGBA8(image, 0, y, w, 1, row.data(), 0);
    const std::size_t at = std::size_t(y - row0) * w;
    PixelFormatTransform::SeparatePremultipliedRGBA8IntoRGBAndMask(row.data(), colour.data() + 3 * at,
                                                                   mask.data() + at, w);
  }
  PdfImage maskImage(&document);
  maskImage.SetImageColorSpace(ePdfColorSpace_DeviceGray);
  PdfMemoryInputStream maskStream(mask.data(), mask.size());
  maskImage.SetImageData(w, rows, 8, &maskStream);
  PdfImage colourImage(&document);
  colourImage.SetImageColorSpace(ePdfColorSpace_DeviceRGB);
  PdfMemoryInputStream colourStream(colour.data(), colour.size());
  colourImage.SetImageData(w, rows, 8, &colourStream);
  colourImage.SetImageSoftmask(&maskImage);

  const double top = part.y0 + part.Height() * row0 / h, bottom = part.y0 + part.Height() * row1 / h;
  const Vector2 first = documentToPage.Apply(Vector2(part.x0, top));
  const Vector2 second = documentToPage.Apply(Vector2(part.x1, bottom));
  painter.DrawImage(first.x, second.y, &colourImage, (second.x - first.x) / w, (first.y - second.y) / rows);
}

void PDFOutputRaster(PdfDocument& document, PdfPainter& painter, const std::shared_ptr<const ITiledImage>& image,
                     const Rect2& part, const GraphicsMatrix& documentToPage) {
  const unsigned w = image->GetPixelsWide(), h = image->GetPixelsHigh();
  if (w == 0 || h == 0) return;
  const unsigned band = PDFRasterBandRows(w, h);
  for (unsigned row0 = 0; row0 < h; row0 += std::min(band, h - row0))
    PDFOutputRasterBand(document, painter, image, part, documentToPage, row0, row0 + std::min(band, h - row0));
}

class PDFExporter {
 public:
  explicit PDFExporter(const PDFOptions& options) : fOptions(options) {}
  void run();

 private:
  PDFOptions fOptions;
};

void PDFExporter::run() {
  const RecordedOutput output = RecordOutput(fOptions.model, fOptions.objects);
  const double width = output.size.x, height = output.size.y;
  const GraphicsMatrix documentToPage(Rect2(output.origin, output.origin + output.size), Rect2(0, height, width, 0));
  PdfMemDocument document;
  auto cache = std::make_unique<PDFCache>();
  const UTF8String creator = UTF8String("Varmolt 3 ") + FrameworkUtils::GetBuildInfoForSplash();
  document.GetInfo()->SetCreator(PdfString(reinterpret_cast<const pdf_utf8*>(creator.c_str())));
  document.GetInfo()->SetProducer(PdfString(reinterpret_cast<const pdf_utf8*>(creator.c_str())));
  auto painter = std::make_shared<PdfPainter>();
  PdfFont* font = DefaultPdfFont(*cache, document, Fonts::GetDefaultDisplayFont());
  PdfPage* page = document.CreatePage(PdfRect(0, 0, width, height));
  painter->SetPage(page);
  const std::size_t n = output.parts.size();
  OptionalContext exporting(true, 0, double(n), ExportingLabel(fOptions.progressName));
  try {
    for (std::size_t i = 0; i < n; ++i) {
      const DocumentOutput::RecordedPart& part = output.parts[i];
      if (part.vector)
        PDFOutputVector(document, painter, font, *cache, part.vector, part.rectangle, documentToPage);
      else if (part.image)
        PDFOutputRaster(document, *painter, part.image, part.rectangle, documentToPage);
      exporting.Set(double(i), double(n));
    }
    OptionalContext writing(fOptions.showProgress, 0, 1, UTF8String("Writing PDF file"));
    painter->FinishPage();
    cache.reset();
    // Into a temporary beside the target, which replaces it only once all of it is on disk.
    // The reason alone: the writer's caller names the file.
    const auto cannotWrite = [](const std::string& reason) { return Formatting::Exception(reason); };
    try {
      File::ReplacingFile out(fOptions.path);
      {
        FileAccessOutputDevice device(*out.GetFile());
        try {
          document.Write(&device);
        } catch (const PdfError&) {
          if (!device.Failure().empty()) throw cannotWrite(device.Failure());
          throw;
        }
      }
      out.Commit();
    } catch (const File::Exception& e) {
      throw cannotWrite(e.what());
    }
  } catch (...) {
    try {
      painter->FinishPage();
    } catch (...) {
    }
    throw;
  }
}

}  // namespace

unsigned PDFRasterBandRows(unsigned width, unsigned height, uint64_t maxBytes) {
  const uint64_t rowBytes = uint64_t(width) * 3;
  const uint64_t rows = rowBytes == 0 ? height : maxBytes / rowBytes;
  return unsigned(std::clamp<uint64_t>(rows, 1, std::max(height, 1u)));
}

void ExportAsPDF(const PDFOptions& options) {
  // What goes wrong reaches the user as the export's error, never as PoDoFo's own lines.
  PdfError::EnableDebug(false);
  PdfError::EnableLogging(false);
  try {
    PDFExporter(options).run();
  } catch (const PdfError& e) {
    const TDequeErrorInfo& stack = e.GetCallstack();
    const UTF8String info = stack.empty() || stack.front().GetInformation().empty()
                                ? UTF8String(std::to_string(int(e.GetError())))
                                : UTF8String(stack.front().GetInformation());
    throw Formatting::Exception(UTF8String("PDF error: ^1"), info);
  }
}

}  // namespace ExportDocument
