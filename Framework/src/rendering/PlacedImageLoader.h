#pragma once
// Opening the files of placed images, and the loader thread that reads one file into a
// tiled mip-mapped image of a layer while the image shows as it fills.
#include <memory>

#include "PDFParserImages.h"
#include "PageItemLayers.h"
#include "ThreadStuff.h"
#include "UTFString.h"
#include "VrmRasterFormat.h"

// An open image file: its reader and what keeps the reader's stream open.
struct OpenedImageFile {
  std::shared_ptr<VrmRasterFormatIOAdapter> stream;
  VrmRasterFormat::scoped_image_readerwriter_ptr<VrmRasterFormat::IImageReader> reader;
};

// A raster file through the TIFF, JPEG and Photoshop readers, in that order. Only
// regular files are opened (a FIFO or a device would block); anything else, and a
// file that no reader takes, is "The file is not a recognized image format". An
// image without pixels is refused.
void OpenRasterImageFile(const UTF8String& path, OpenedImageFile& out);
// A PDF's largest image (IsPDF) with its samples, else the raster file.
void OpenPlacedImageFile(const UTF8String& path, OpenedImageFile& out);
// Refuses an image of no width or no height.
void CheckImageHasPixels(unsigned width, unsigned height);

class PlacedImageLoader : public thread_base {
 public:
  // An unstarted loader of the file into a layer named layerName; it writes the fraction
  // of rows loaded to progress.
  PlacedImageLoader(unsigned layerIndex, const UTF8String& layerName, const UTF8String& file,
                    float volatile& progress);
  ~PlacedImageLoader() override;

  // A copy of the result layer (its parts shared).
  PageItemLayer GetResultLayer() const;
  unsigned GetLayerIndex() const { return fLayerIndex; }

 protected:
  // Under the render gate: opens the file, hands the new image to the result layer
  // before any row is read, and loads every row, publishing as it goes.
  void run() override;

 private:
  // Opens the file and loads its image into the result layer.
  void Load();
  mutable mutex fResultLock;
  PageItemLayer fResultLayer;
  uint32_t fLayerIndex;
  std::shared_ptr<ITiledMipMappedImage> fImage;
  UTF8String fFile;
  float volatile* fProgress;
};
