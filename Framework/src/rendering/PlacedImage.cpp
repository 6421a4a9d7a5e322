// The placed image page item: adding files as layers, the file checks, resolution,
// persistence and undo.
#include "PlacedImage.h"

#include <atomic>
#include <cmath>
#include <type_traits>

#include "File.h"
#include "Formatting.h"
#include "PDFParserImages.h"
#include "SpecialSettings.h"
#include "VrmRasterFormatLoader.h"

VRM_REGISTER_MODEL_OBJECT_CLASS(PlacedImage, "PImage");

namespace {

const char* const kNotSingleLayerGet = "Can only get resolution for a single-layer placed image";
const char* const kNotSingleLayerSet = "Can only set resolution for a single-layer placed image";

}  // namespace

PlacedImage::PlacedImage() = default;

float volatile& PlacedImage::ProgressFraction() {
  // The loaders write the fraction through the thread's progress address, a float.
  static_assert(std::is_standard_layout_v<std::atomic<float>> && sizeof(std::atomic<float>) == sizeof(float) &&
                std::atomic<float>::is_always_lock_free);
  // The edition keeps this reference and its loaders write through the address, so it must refer
  // to the item's own field, not to a copy.
  return *reinterpret_cast<float volatile*>(&fProgressFraction);
}

// Null both without a current edition and when the edition is of another type, so callers test one
// result for both cases.
std::shared_ptr<PlacedImageChurn> PlacedImage::Churn() const {
  return std::dynamic_pointer_cast<PlacedImageChurn>(GetCurrentChurn());
}

void PlacedImage::AddLayer(const UTF8String& path) {
  // The current edition serves three times: for the duplicate check, for the file list and as the
  // source of the layers already loaded.
  const std::shared_ptr<PlacedImageChurn> current = Churn();
  if (current && current->GetLayers().GetLayer(path))
    throw Formatting::Exception("The file is already a layer in the image");
  bool usable = false;
  unsigned width = 0, height = 0, colorSpace = 0, bits = 0;
  double x = 0, y = 0;
  VrmRasterFormat::ResolutionUnits units = VrmRasterFormat::kPixelsPerInch;
  // Opens and checks the file while the item is still untouched; a throw here or at the next line
  // leaves size and edition as they were.
  ValidateImageForPlaceAndGetAttributes(path, usable, width, height, colorSpace, bits, x, y, units);
  if (!usable) throw Formatting::Exception("Non-raster image file not supported");

  PreDirty();
  PlacedImageChurnDescriptor descriptor;
  if (current) {
    descriptor.files = current->GetFiles();
  } else {
    // x and y are pixels per point, so 3000 pixels at 300 per inch (300 / 72 = 4.17 per point)
    // become 720 points. Later files keep this size and share the rectangle.
    fSize = Vector2(width / x, height / y);
  }
  // Layer 0 is the top one, so the new file goes in front and the older files move down by one.
  descriptor.files.insert(descriptor.files.begin(), path);
  // With current as the previous edition, its completely loaded layers are taken over and only the
  // remaining files are read.
  SetCurrentChurn(std::make_shared<PlacedImageChurn>(ProgressFraction(), descriptor, current));
}

void PlacedImage::ValidateImageForPlaceAndGetAttributes(const UTF8String& path, bool& usable, unsigned& width,
                                                        unsigned& height, unsigned& colorSpace,
                                                        unsigned& bitsPerSample, double& xResolution,
                                                        double& yResolution,
                                                        VrmRasterFormat::ResolutionUnits& units) const {
  usable = true;
  bool isPDFImage = false, hasImage = false;
  // True means that the file was taken as a PDF, even one without an image; the raster readers are
  // then not tried. Errors about an unsupported PDF image pass through to the caller.
  if (ValidatePDFForPlaceAndGetAttributes(path, isPDFImage, hasImage, width, height, colorSpace, bitsPerSample,
                                          xResolution, yResolution, units)) {
    usable = isPDFImage && hasImage;
    return;
  }
  OpenedImageFile file;
  // The loader thread opens raster files through the same function, so a file it would refuse as
  // unrecognized or empty is refused here first. The colour space and bits per sample are left as
  // the caller set them on this path.
  OpenRasterImageFile(path, file);
  VrmRasterFormat::IImageReader* reader = file.reader.get();
  TiledImageUtils::VrmRasterFormatLoader loader(reader);
  if (!loader.CanLoad()) throw Formatting::Exception(loader.Error());
  width = reader->GetWidth();
  height = reader->GetHeight();
  double x = 0, y = 0;
  VrmRasterFormat::ResolutionUnits u = VrmRasterFormat::kNoUnits;
  // A stored resolution that is not a positive number would give an endless image.
  if (!reader->GetResolution(x, y, u) || !(x > 0) || !(y > 0) || !std::isfinite(x) || !std::isfinite(y)) {
    // The fallback is one pixel per point: an image 600 pixels wide is placed 600 points wide.
    u = VrmRasterFormat::kPixelsPerInch;
    x = y = 72;
  } else if (u == VrmRasterFormat::kPixelsPerCentimeter) {
    // Pixels per centimetre to pixels per inch: 100 becomes 254, which the division below turns
    // into about 3.53 pixels per point.
    x *= 2.54;
    y *= 2.54;
  } else {
    // A resolution stored without a unit is read as pixels per inch too.
    u = VrmRasterFormat::kPixelsPerInch;
  }
  xResolution = x / 72;
  yResolution = y / 72;
  units = u;
}

bool PlacedImage::ValidatePDFForPlaceAndGetAttributes(const UTF8String& path, bool& isPDFImage, bool& hasImage,
                                                      unsigned& width, unsigned& height, unsigned& colorSpace,
                                                      unsigned& bitsPerSample, double& xResolution,
                                                      double& yResolution,
                                                      VrmRasterFormat::ResolutionUnits& units) const {
  // Cleared first, because the early returns below leave them as the answer.
  isPDFImage = hasImage = false;
  PDFParser::ImageInfo info;
  try {
    info = PDFParser::FindLargestImage(path);
  } catch (const PDFParser::NotAPDF&) {
    // Sends the caller on to the raster readers.
    return false;
  } catch (const PDFParser::NoImage&) {
    // Ends the check with hasImage still false, which the caller reports as not usable.
    return true;
  }
  // Only what the loader can take is placed: grey or RGB of 8 or 16 bits, with pixels.
  CheckImageHasPixels(info.width, info.height);
  const VrmRasterFormat::ColorSpace space = PDFParser::PDFColorSpaceToVrmRasterFormatColorSpace(info.colorSpace);
  if (space != VrmRasterFormat::kGrayscaleSpace && space != VrmRasterFormat::kRGBSpace)
    throw Formatting::Exception("Unsupported image color space");
  if (info.bitsPerComponent != 8 && info.bitsPerComponent != 16)
    throw Formatting::Exception("Unsupported image bits per sample");
  // Set only once the size, colour space and depth have passed, so true flags come with every
  // attribute filled in.
  isPDFImage = hasImage = true;
  width = info.width;
  height = info.height;
  colorSpace = unsigned(space);
  bitsPerSample = info.bitsPerComponent;
  // Pixels over the placed size: 1200 pixels drawn 288 points wide give 4.17 per point. A placed
  // size of 0 would divide by zero, so it counts as one pixel per point.
  xResolution = info.placedWidth != 0 ? width / info.placedWidth : 1;
  yResolution = info.placedHeight != 0 ? height / info.placedHeight : 1;
  units = VrmRasterFormat::kPixelsPerInch;
  return true;
}

std::shared_ptr<ITiledMipMappedImage> PlacedImage::SingleLayerImage() const {
  const std::shared_ptr<PlacedImageChurn> churn = Churn();
  // Any other number of layers has no single resolution to speak of. The callers also handle a
  // null image.
  if (!churn || churn->GetLayers().size() != 1) return nullptr;
  return churn->GetLayers()[0].GetImage();
}

void PlacedImage::GetResolution(double& x, double& y) const {
  const std::shared_ptr<ITiledMipMappedImage> image = SingleLayerImage();
  if (!image) throw Formatting::Exception(kNotSingleLayerGet);
  // Level 0 has the file's full pixel count, so the result depends only on that and the box: 3000
  // pixels over 720 points are 4.17 per point.
  x = image->GetWidth(0) / fSize.x;
  y = image->GetHeight(0) / fSize.y;
}

void PlacedImage::SetResolution(double x, double y) {
  // Written as a negation so that NaN, for which every comparison is false, is refused as well.
  if (!(x > 0) || !(y > 0)) throw Formatting::Exception("Illegal resolution");
  const std::shared_ptr<ITiledMipMappedImage> image = SingleLayerImage();
  if (!image) throw Formatting::Exception(kNotSingleLayerSet);
  // The inverse of GetResolution: 3000 pixels at 2 per point make a box 1500 points wide. The
  // pixels themselves stay as they are.
  const double width = image->GetWidth(0) / x, height = image->GetHeight(0) / y;
  // Also catches an infinite resolution, which gives a width or height of 0.
  if (width < 1 || height < 1) throw Formatting::Exception("This operation would make the image uselessly small");
  const double most = SpecialSettings::GetDocumentMaxLinearPoints();
  if (width > most || height > most)
    throw Formatting::Exception(
        "This operation would make the image too large to fit in the largest possible Varmolt document");
  // All checks are done by now, so a refused resolution changes nothing.
  PreDirty();
  fSize = Vector2(width, height);
}

void PlacedImage::Redraw() {
  const std::shared_ptr<PlacedImageChurn> current = Churn();
  if (!current) return;
  PreDirty();
  // The null previous edition is what forces the reload; passing current would carry its finished
  // layers over and read nothing for them.
  SetCurrentChurn(std::make_shared<PlacedImageChurn>(ProgressFraction(),
                                                     PlacedImageChurnDescriptor{current->GetFiles()}, nullptr));
}

Rect2 PlacedImage::GetDrawRect() const {
  return Rect2(fOrigin, Vector2(fOrigin.x + fSize.x, fOrigin.y + fSize.y));
}

Rect2 PlacedImage::GetSelectionRect() const { return GetDrawRect(); }

void PlacedImage::Translate(Vector2 delta) {
  PreDirty();
  fOrigin += delta;
}

void PlacedImage::Transform(const GraphicsMatrix& m) {
  PreDirty();
  // Both coordinates are computed from the old origin before it is assigned. With a = d = 2, b = c
  // = 0 and tx = ty = 5, (10, 10) moves to (25, 25).
  fOrigin = Vector2(m.a * fOrigin.x + m.c * fOrigin.y + m.tx, m.b * fOrigin.x + m.d * fOrigin.y + m.ty);
}

// InitializeFrom reads these values in the same order; a change to one needs the same change in
// the other, and a new version.
void PlacedImage::PersistTo(PersistOStream& os) const {
  os << PersistObjectVersion(kPlacedImageVersion);
  os << fOrigin;
  os << fSize.x << fSize.y;
  const std::shared_ptr<PlacedImageChurn> churn = Churn();
  os << char(churn ? 1 : 0);
  if (churn) churn->PersistTo(os);
}

void PlacedImage::InitializeFrom(PersistIStream& is) {
  PersistObjectVersion version;
  is >> version;
  if (version.Value() != kPlacedImageVersion) version.ThrowUnexpected();
  // The stored values go into locals and are checked before any field is assigned, so a stream
  // that fails half way leaves origin, size and edition alone.
  Vector2 origin;
  double width = 0, height = 0;
  char present = 0;
  is >> origin >> width >> height >> present;
  std::shared_ptr<PlacedImageChurn> churn;
  if (present) churn = std::make_shared<PlacedImageChurn>(ProgressFraction(), is);
  CheckStoredLayers(churn.get(), origin, width, height);
  fOrigin = origin;
  fSize = Vector2(width, height);
  if (churn) SetCurrentChurn(churn);
}

std::shared_ptr<IModelObjectContentSnapshot> PlacedImage::GetContentSnapshot() const {
  // Shares the edition rather than copying it, so a restored snapshot brings its loaded layers
  // back without reading files.
  return std::make_shared<PlacedImageSnapshot>(Churn(), fOrigin, fSize);
}

void PlacedImage::RestoreContentSnapshot(std::shared_ptr<IModelObjectContentSnapshot> snapshot) {
  // A null snapshot and one of another item type both end as null here and throw before a field
  // changes.
  const auto* s = dynamic_cast<const PlacedImageSnapshot*>(snapshot.get());
  if (!s) throw std::invalid_argument("A placed image restores only its own snapshots");
  fOrigin = s->fOrigin;
  fSize = s->fSize;
  SetCurrentChurn(s->fChurn);
}

std::shared_ptr<const ITiledImage> PlacedImage::GetGeneralReprojectionDatabaseImage() const {
  const std::shared_ptr<PlacedImageChurn> churn = Churn();
  // IsStillRendering polls, so loaders that have just finished are collected before the question
  // is answered. Null can therefore mean only that the image is not complete yet.
  if (!churn || churn->IsStillRendering() || churn->GetLayers().size() != 1) return nullptr;
  const std::shared_ptr<ITiledMipMappedImage> image = churn->GetLayers()[0].GetImage();
  return image ? image->GetPart(0) : nullptr;
}

void PlacedImage::SetGeneralReprojectionDatabaseImage(PixelArchive::Reader* archive) {
  const std::shared_ptr<PlacedImageChurn> churn = Churn();
  if (!churn) throw Formatting::Exception("The placed image has no layer to give the pixels to");
  // Changes the current edition in place instead of making a new one; it throws unless the edition
  // has exactly one layer.
  churn->SneakInLayerForGeneralReprojectionDatabase(archive);
}
