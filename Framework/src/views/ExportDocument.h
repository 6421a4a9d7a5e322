#pragma once
// Export of a whole document, or of selected page items, as one raster image (TIFF,
// JPEG, Photoshop PSB) written row by row through an image writer, or as a one-page
// PDF; and the export command that asks for the file, the format and its options and
// runs the export on a worker thread under the progress window.
#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "Coordinates.h"
#include "DocumentOutput.h"
#include "ITiledImage.h"
#include "Model.h"
#include "ThreadStuff.h"
#include "UTFString.h"
#include "VrmRasterFormat.h"

namespace ExportDocument {

enum FileType : int32_t { kTIFF = 0, kJPEG = 1, kPSB = 2, kPDF = 3 };

// The largest width and height of a TIFF or JPEG export, in pixels.
constexpr unsigned kMaxTIFFJPEGPixels = 30000;
// The largest TIFF export, in gigabytes (2^30 bytes).
constexpr double kMaxTIFFGigabytes = 1.99;

struct RasterOptions {
  std::shared_ptr<Model> model;
  std::vector<std::shared_ptr<ModelObject>> objects;  // empty: the whole document
  FileType fileType = kTIFF;
  VrmRasterFormat::IImageWriter* writer = nullptr;  // bound and configured; not owned
  double pixelsPerPoint = 1.0;
  uint32_t bitsPerSample = 8;    // 8 or 16
  uint32_t samplesPerPixel = 3;  // 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA
  bool alpha = false;
  bool showProgress = false;
  bool opaqueBackground = false;  // with alpha: start from opaque white
  UTF8String progressName;        // shown after "Exporting" in the progress window
};

// Runs on the calling thread; *size, when given, receives the pixel width and height
// as soon as they are known. Formatting::Exception on failure; the writer stays the
// caller's.
void ExportAsRaster(const RasterOptions& options, std::pair<unsigned, unsigned>* size = nullptr);

// The recorded parts of the document (or of the objects), in drawing order, and the
// rectangle the export covers: the page, or the union of the parts.
struct RecordedOutput {
  std::vector<DocumentOutput::RecordedPart> parts;
  DocumentOutput::Statistics statistics;
  Vector2 origin, size;
};
RecordedOutput RecordOutput(const std::shared_ptr<Model>& model,
                            const std::vector<std::shared_ptr<ModelObject>>& objects);

// One row of 16-bit premultiplied RGBA in the output layout: 8 bits keep each sample's
// high byte; 1 sample is grey (77 R + 151 G + 28 B) >> 8, 2 grey and alpha, 3 RGB, 4
// RGBA; colour stays premultiplied. "Unsupported image attributes" for other layouts.
void ConvertRGBA16Row(const uint16_t* rgba, unsigned width, uint32_t bitsPerSample, uint32_t samplesPerPixel,
                      void* row);

// Composites images in drawing order onto a background into 16-bit RGBA rows, converts
// each row to the output layout and hands it to the writer. Bands of rows are made on
// the default thread pool while the calling thread writes the bands before them, in order.
class RGBA16Compositor {
 public:
  RGBA16Compositor(unsigned width, unsigned height, uint32_t bitsPerSample, uint32_t samplesPerPixel,
                   VrmRasterFormat::IImageWriter* writer, uint16_t red, uint16_t green, uint16_t blue,
                   uint16_t alpha);
  // (x, y): the image's top-left pixel in the output; either may be negative.
  void AddNextImageInDrawOrder(int x, int y, std::shared_ptr<const ITiledImage> image);
  void Composite(bool showProgress);
  // "Error writing image" when the writer refuses the row (a cancellation when the
  // thread was cancelled meanwhile).
  void Write(const void* row);

 private:
  struct Layer {
    int x, y;
    std::shared_ptr<const ITiledImage> image;
  };
  struct Wave;
  // Rows [first, first + count) in the output layout, rowBytes apart.
  void MakeRows(unsigned first, unsigned count, std::size_t rowBytes, unsigned char* out) const;

  unsigned fWidth, fHeight;
  uint32_t fBitsPerSample, fSamplesPerPixel;
  VrmRasterFormat::IImageWriter* fWriter;
  std::vector<uint16_t> fBackground;
  std::vector<Layer> fLayers;
};

struct PDFOptions {
  std::shared_ptr<Model> model;
  std::vector<std::shared_ptr<ModelObject>> objects;  // empty: the whole document
  UTF8String path;
  bool showProgress = false;
  UTF8String progressName;  // shown after "Exporting" in the progress window
};

// Writes the file at the path only at the end, through a temporary beside it that
// replaces it once complete; after a failure the file at the path is as it was.
// Formatting::Exception ("PDF error: ...") for PoDoFo's errors, the file layer's reason
// for the file's, other exceptions unchanged.
void ExportAsPDF(const PDFOptions& options);

// The most bytes one PDF image of a raster part holds; a larger part is written in
// horizontal bands, one image each.
constexpr uint64_t kMaxPDFImageBytes = uint64_t(320) << 20;
// Rows in each band of a raster part of the given width.
unsigned PDFRasterBandRows(unsigned width, unsigned height, uint64_t maxBytes = kMaxPDFImageBytes);

// An export on its own thread: sets show progress and exports; done() only once the
// export has returned. The thread layer posts a failure and swallows a cancellation.
template <class Options, void (*Export)(const Options&)>
class ExportThread : public thread_base {
 public:
  explicit ExportThread(const Options& options) : fOptions(options) {}
  ~ExportThread() override { wait_until_ended(); }
  bool done() const { return fDone; }

 protected:
  void run() override {
    fOptions.showProgress = true;
    Export(fOptions);
    fDone = true;
  }

 private:
  Options fOptions;
  std::atomic<bool> fDone{false};
};

inline void ExportAsRasterWithoutSize(const RasterOptions& options) { ExportAsRaster(options); }
typedef ExportThread<RasterOptions, &ExportAsRasterWithoutSize> ExportAsRasterThread;
typedef ExportThread<PDFOptions, &ExportAsPDF> ExportAsPDFThread;

// File naming: the extension a format adds, and the path with it appended unless the
// path already ends with one the format accepts (compared without regard to case).
UTF8String FileTypeExtension(FileType type);
UTF8String PathWithExtension(const UTF8String& path, FileType type);
// The format whose accepted extensions the path ends with; false for none.
bool FileTypeOfPath(const UTF8String& path, FileType& type);
// The stored last format, clamped to the last format.
FileType LastExportFormat();
// The titles of the controls of the format's options dialog, in order; none for PDF,
// which asks for no options.
std::vector<UTF8String> OptionTitles(FileType type);

// The save panel: the chosen path and its format (by extension; TIFF otherwise), the
// format's extension appended when missing. False at Cancel.
bool GetExportFilename(UTF8String& path, FileType& type, const UTF8String& defaultBaseName);

// The whole command: the file, the format's options dialog and the export under the
// progress window. The file is written under a temporary name in the chosen folder and
// replaces the chosen path only when the export succeeded; after a failure or Cancel
// nothing at the path has changed. True when a file was written; errors of the file
// and the writer raise, export failures are posted by the worker.
bool RunExportDialog(const std::shared_ptr<Model>& model, const std::vector<std::shared_ptr<ModelObject>>& objects,
                     const UTF8String& defaultBaseName);

}  // namespace ExportDocument
