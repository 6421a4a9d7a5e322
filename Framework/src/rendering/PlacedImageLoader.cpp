// Opening placed image files and loading one on its own thread.
#include "PlacedImageLoader.h"

#include <sys/stat.h>

#include <cerrno>

#include "File.h"
#include "FileFailures.h"
#include "Formatting.h"
#include "Link.h"
#include "PDFImageReader.h"
#include "ThreadRenderedObjectManager.h"
#include "TiledMipMappedImage.h"
#include "VrmRasterFormatLoader.h"

namespace {

const char* const kNotRecognized = "The file is not a recognized image format";

}  // namespace

// Load passes width - 1 and height - 1 as unsigned bounds; for 0 they would wrap to 4294967295.
void CheckImageHasPixels(unsigned width, unsigned height) {
  if (width == 0 || height == 0) throw Formatting::Exception("The image has no pixels: its width or height is 0");
}

void OpenRasterImageFile(const UTF8String& path, OpenedImageFile& out) {
  struct stat st;
  // stat follows symbolic links, so a link to a regular file is accepted.
  if (::stat(path.Units().c_str(), &st) != 0) throw File::CreatePOSIXException(errno);
  if (!S_ISREG(st.st_mode)) throw Formatting::Exception(kNotRecognized);
  // The old reader works on the old stream through a plain pointer, so it goes before the stream
  // is replaced.
  out.reader.reset();
  out.stream = std::make_shared<VrmRasterFormatIOAdapter>(File::Open(path, File::kReadOnly));
  VrmRasterFormat::IImageReader* reader = VrmRasterFormat::TIFFReaderFactory(out.stream.get());
  if (!reader) reader = VrmRasterFormat::JPEGReaderFactory(out.stream.get());
  if (!reader) reader = VrmRasterFormat::PhotoshopReaderFactory(out.stream.get());
  if (!reader) throw Formatting::Exception(kNotRecognized);
  // Owned by out from here on, so the size check below can throw without leaking the reader.
  out.reader.reset(reader);
  CheckImageHasPixels(reader->GetWidth(), reader->GetHeight());
}

void OpenPlacedImageFile(const UTF8String& path, OpenedImageFile& out) {
  if (!PDFParser::IsPDF(path)) return OpenRasterImageFile(path, out);
  PDFParser::ImageInfo info = PDFParser::GetLargestImage(path);
  CheckImageHasPixels(info.width, info.height);
  const VrmRasterFormat::ColorSpace space = PDFParser::PDFColorSpaceToVrmRasterFormatColorSpace(info.colorSpace);
  const unsigned samples = space == VrmRasterFormat::kGrayscaleSpace ? 1 : 3;
  // The samples are moved into the reader, which needs no open file.
  out.stream.reset();
  out.reader.reset(new PDFImageReader(std::move(info.data), info.spareWord, space, info.width, info.height, samples,
                                      info.bitsPerComponent / 8 * 8));
}

PlacedImageLoader::PlacedImageLoader(unsigned layerIndex, const UTF8String& layerName, const UTF8String& file,
                                     float volatile& progress)
    : fResultLayer(layerName), fLayerIndex(layerIndex), fFile(file), fProgress(&progress) {}

// The thread uses this object's members, so it must have ended before they are destroyed.
PlacedImageLoader::~PlacedImageLoader() { wait_until_ended(); }

PageItemLayer PlacedImageLoader::GetResultLayer() const {
  // The main thread polls this while the loader thread may be setting the raster part.
  scoped_acquire<mutex> lock(fResultLock);
  return fResultLayer;
}

void PlacedImageLoader::run() {
  // Taken before the file is opened and held until run ends, so a waiting loader holds neither
  // file nor pixels.
  ThreadRenderedImageItemRenderGate gate;
  scoped_thread_phase_progress progress(fProgress);
  // A file that cannot be read: the line of the failed job names it.
  FileFailures::Naming(UTF8String(File::Link::GetDisplayName(fFile)).Units(), [this] { Load(); });
}

void PlacedImageLoader::Load() {
  OpenedImageFile file;
  OpenPlacedImageFile(fFile, file);
  VrmRasterFormat::IImageReader* reader = file.reader.get();
  TiledImageUtils::VrmRasterFormatLoader loader(reader);
  // Checked again although placing the file checked it: the file may have changed since, and
  // editions read from a stream come here without that check.
  if (!loader.CanLoad()) throw Formatting::Exception(loader.Error());
  const unsigned width = reader->GetWidth(), height = reader->GetHeight();
  std::shared_ptr<ITiledMipMappedImage> image =
      TiledMipMappedImageFactory(loader.BytesPerSample(), loader.SamplesPerPixel(), width, height);
  if (!image) throw Formatting::Exception("The image's attributes are not supported");
  {
    // Covers only the handover. Holding the lock while rows load would block the main thread's
    // polls for the whole load.
    scoped_acquire<mutex> lock(fResultLock);
    fImage = image;
    fResultLayer.SetRasterPart(std::make_shared<PageItemLayerRasterPart>(image));
  }
  TiledMipMappedImageUtils::MakeChangesVisibleContext publishing(image);
  // The bounds are the last column and row, so 640 x 480 is passed as 639 and 479.
  loader.Load(image->GetMutablePart0(), 0, 0, width - 1, height - 1, nullptr);
  // Reached only when every row has loaded; an exception from Load skips it.
  publishing.Commit();
}
