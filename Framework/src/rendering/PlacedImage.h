#pragma once
// The placed image: a page item that shows raster files (TIFF, JPEG, Photoshop) and the
// largest image of PDF files, one layer a file, over a rectangle of the page in points.
// The layers load on loader threads of the item's edition; everything here runs on the
// main thread, the changes inside an open transaction of the item's model.
#include <memory>

#include "Coordinates.h"
#include "GraphicsMatrix.h"
#include "PlacedImageChurn.h"
#include "ThreadRenderedImageItem.h"
#include "VrmRasterFormat.h"

namespace PixelArchive {
class Reader;
}

// Class "PImage". Stored as version 0x03000000, the origin, the width, the height, a
// char that is 1 when an edition follows, and the edition.
class PlacedImage : public ThreadRenderedImageItem {
 public:
  PlacedImage();

  // Adds the file as the new top layer; the first file sets the size. Throws "The file
  // is already a layer in the image", "Non-raster image file not supported" or the
  // errors of the file check, before anything changes.
  void AddLayer(const UTF8String& path);
  // Pixels per point of a single-layer image.
  void GetResolution(double& x, double& y) const;
  // Resizes a single-layer image to the given pixels per point.
  void SetResolution(double x, double y);
  // Loads every layer again from its file in a new edition; nothing without an edition.
  void Redraw() override;

  Rect2 GetDrawRect() const override;
  Rect2 GetSelectionRect() const override;
  void Translate(Vector2 delta) override;
  // Moves the origin to its image under m; the size stays.
  void Transform(const GraphicsMatrix& m);

  // The current edition when it is a placed image's, else null.
  std::shared_ptr<PlacedImageChurn> Churn() const;
  Vector2 GetOrigin() const { return fOrigin; }
  Vector2 GetSize() const { return fSize; }

  void PersistTo(PersistOStream& os) const override;
  void InitializeFrom(PersistIStream& is) override;
  std::shared_ptr<IModelObjectContentSnapshot> GetContentSnapshot() const override;
  void RestoreContentSnapshot(std::shared_ptr<IModelObjectContentSnapshot> snapshot) override;

  // Whether a file can be placed, and its size and resolution in pixels per point. A
  // PDF's colour space and bits per sample come with it.
  void ValidateImageForPlaceAndGetAttributes(const UTF8String& path, bool& usable, unsigned& width,
                                             unsigned& height, unsigned& colorSpace, unsigned& bitsPerSample,
                                             double& xResolution, double& yResolution,
                                             VrmRasterFormat::ResolutionUnits& units) const;
  // False when the file is not taken as a PDF; otherwise whether it has a usable image.
  bool ValidatePDFForPlaceAndGetAttributes(const UTF8String& path, bool& isPDFImage, bool& hasImage,
                                           unsigned& width, unsigned& height, unsigned& colorSpace,
                                           unsigned& bitsPerSample, double& xResolution, double& yResolution,
                                           VrmRasterFormat::ResolutionUnits& units) const;

  // The full-resolution image of a loaded single layer, else null.
  std::shared_ptr<const ITiledImage> GetGeneralReprojectionDatabaseImage() const;
  // Gives the single layer the pixels of a pixel archive.
  void SetGeneralReprojectionDatabaseImage(PixelArchive::Reader* archive);

 private:
  // The item's progress fraction as the loaders write it.
  float volatile& ProgressFraction();
  // The level-0 image of a single-layer item, else null.
  std::shared_ptr<ITiledMipMappedImage> SingleLayerImage() const;

  Vector2 fOrigin{10, 10};
  Vector2 fSize{60, 60};
};

class PlacedImageSnapshot : public IModelObjectContentSnapshot {
 public:
  PlacedImageSnapshot(std::shared_ptr<PlacedImageChurn> churn, Vector2 origin, Vector2 size)
      : fChurn(std::move(churn)), fOrigin(origin), fSize(size) {}
  bool IsSameAs(const std::shared_ptr<IModelObjectContentSnapshot>&) const override { return false; }

  std::shared_ptr<PlacedImageChurn> fChurn;
  Vector2 fOrigin;
  Vector2 fSize;
};

inline constexpr uint32_t kPlacedImageVersion = 0x03000000;
