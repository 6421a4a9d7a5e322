// The raster layer of reprojected raster databases and of distortion maps.
#include "MapRasterLayers.h"

#include "ColorSpace.h"
#include "Datum.h"
#include "DistanceUnits.h"
#include "DistortionMap.h"
#include "File.h"
#include "Formatting.h"
#include "FullProjection.h"
#include "GeneralReprojectionDatabase.h"
#include "IRangeMap.h"
#include "ImageModel.h"
#include "MapPageItemRenderer.h"
#include "RasterDatabaseReader.h"
#include "Reprojection.h"
#include "SpecialSettings.h"
#include "SphericalTransform.h"
#include "TiledImageFilters.h"

namespace Render {

namespace {

const char* const kDatabaseNotAvailable = "Database not available: ^1";
const char* const kDatabaseFailed = "The raster database ^1 could not be drawn";

// Refuses a map image the rendering pipeline's limits do not allow, before anything is
// allocated for it.
void CheckMapImageSize(const MapPageItemChurnDescriptor::Class& d, uint64_t bytesPerPixel) {
  const uint64_t limit = SpecialSettings::GetMapMaxLinearPixels();
  const uint64_t w = d.rangeWidth, h = d.rangeHeight;
  // Both sides within the limit keep the product far from overflowing 64 bits.
  if (w > limit || h > limit || w * h * bytesPerPixel / bytesPerPixel != w * h)
    throw DistortionMap::Error(DistortionMap::Error::cannotAllocate);
}

// The target projection for a database on datum source: the content projection itself,
// or, on another datum than the map's, the content projection with the shift to the
// map's datum in front and the shift back behind its inverse.
std::shared_ptr<IFullProjection> TargetProjection(const MapPageItemChurnDescriptor::Class& d,
                                                  const std::shared_ptr<const Datum>& source) {
  const std::shared_ptr<IFullProjection>& content = d.mapFullProjection;
  const std::shared_ptr<const Datum> mapDatum = d.GetProjectionDatum();
  if (!source || !mapDatum || !(*source != *mapDatum)) return content;
  std::shared_ptr<IFullProjection> shifted = NewFullProjection(content, content->GetDatum());
  shifted->SetForwardFrontTransform(NewDatumShift(*source, *mapDatum));
  shifted->SetInverseBackTransform(NewDatumShift(*mapDatum, *source));
  return shifted;
}

// Draws one database into the model; false when it takes no part.
bool DrawDatabase(const UTF8String& path, const DatabaseAttr::Class& database,
                  const MapPageItemChurnDescriptor::Class& d, const std::shared_ptr<IImageModel>& model) {
  std::unique_ptr<RasterDatabaseReader> reader;
  try {
    reader = std::make_unique<RasterDatabaseReader>(path);
  } catch (const File::Exception&) {
    return false;  // cannot be opened: skipped without a message
  }
  if (!reader->IsReadable()) return false;
  if (GeneralReprojectionDatabase* general = reader->GetGeneralReprojectionDatabase()) {
    // A document without its map and image ends the layer; one that has them is not
    // drawn through its reference map yet.
    general->LazyModelLoad();
    return false;
  }
  const std::shared_ptr<IFullProjection> target = TargetProjection(d, database.assignedDatum);
  const std::shared_ptr<Reprojection::Context> context = Reprojection::New(
      *reader, nullptr, model, d.rangeMap, d.baseFullProjection, target, d.boundary, d.quality);
  context->Image();
  return true;
}

}  // namespace

bool SharpeningKernel(uint16_t quality, std::array<double, 9>& kernel) {
  if (quality == 0) return false;
  const double corner = quality == 1 ? -0.004 : -0.015, edge = quality == 1 ? -0.03 : -0.103;
  kernel = {corner, edge, corner, edge, 1.0, edge, corner, edge, corner};
  return true;
}

void Reprojection(Warnings& warnings, uint32_t index, MapPageItemChurnDescriptor::Class& d,
                  const SetRasterImageFunctor& setter) {
  check_current_thread_cancel_flag();
  VrmRasterFormat::ColorSpace space = VrmRasterFormat::kRGBSpace;
  unsigned bits = 8;
  d.GetCommonRasterDatabasesFormat(space, bits);
  const unsigned samples = space == VrmRasterFormat::kRGBSpace ? 4 : 2;
  CheckMapImageSize(d, uint64_t(samples) * ((bits + 7) / 8));

  const std::shared_ptr<const Datum> datum = d.GetProjectionDatum();
  const DistanceUnits units =
      datum ? NaturalDistanceUnits(*datum, EllipsoidalUnits(1.0)) : NaturalDistanceUnits(EllipsoidalUnits(1.0));
  const ColorSpacePtr colorSpace =
      GetDefaultColorSpace(ColorSpaceKind(ColorSpaces(Reprojection::GRColorSpaceToColorSpace(space))));
  const std::shared_ptr<IImageModel> model =
      NewImageModelRaster(d.rangeWidth, d.rangeHeight, colorSpace, bits, Vector2(1, 1), units, true);
  model->Precatenate(d.pageMatrix);
  model->SetOrigin(d.extentOrigin);
  const std::shared_ptr<ITiledImage> image = model->GetTiledImage();
  setter(index, image);

  const std::vector<DatabaseAttr::Class> databases = d.databases;
  for (const DatabaseAttr::Class& database : databases) {
    if (!database.active || (database.databaseType != DatabaseAttr::kRasterDatabase &&
                             database.databaseType != DatabaseAttr::kPlateCarreeImage))
      continue;
    check_current_thread_cancel_flag();
    UTF8String path;
    if (!database.fileLink.Resolve(&path))
      throw Formatting::Exception(UTF8String(kDatabaseNotAvailable), database.fileLink.GetDisplayName());
    try {
      DrawDatabase(path, database, d, model);
    } catch (const cancel_exception&) {
      throw;
    } catch (const InvalidGeneralReprojectionDatabase&) {
      throw;
    } catch (const std::exception& e) {
      // A database that fails while it is read leaves the others to draw.
      warnings.emplace_back(Formatting::Substitute(UTF8String(kDatabaseFailed), database.fileLink.GetDisplayName()),
                            UTF8String(e.what()));
    }
  }

  std::array<double, 9> kernel;
  if (SharpeningKernel(d.quality, kernel)) {
    const TiledImageUtils::Kernel3x3Filter filter(kernel.data());
    TiledImageUtils::ApplyImageFilter(image, image, filter);
  }
}

void Distortion(Warnings&, uint32_t index, MapPageItemChurnDescriptor::Class& d, const SetRasterImageFunctor& setter) {
  check_current_thread_cancel_flag();
  if (!d.rangeMap || !d.distortionSpec) return;
  CheckMapImageSize(d, 4);
  const std::shared_ptr<const Datum> datum = d.GetProjectionDatum();
  const DistanceUnits units =
      datum ? NaturalDistanceUnits(*datum, EllipsoidalUnits(1.0)) : NaturalDistanceUnits(EllipsoidalUnits(1.0));
  const auto model = std::make_shared<ImageModelRaster<32, true>>(d.rangeWidth, d.rangeHeight, GetDefaultRGBSpace(),
                                                                  8, Vector2(1, 1), units);
  model->Precatenate(d.pageMatrix);
  model->SetOrigin(d.extentOrigin);
  const std::shared_ptr<DistortionMap::IContext> context = DistortionMap::NewContext(
      d.baseFullProjection, d.mapFullProjection, d.boundary, d.pageMatrix, model, d.rangeMap, d.extentCorner1,
      d.extentCorner2, d.effectivePixelsPerDegree, d.distortionSpec->GetColorScheme());
  const DistortionMap::ExpressionList expressions = DistortionMap::NewExpressions(*d.distortionSpec, d.pixelsPerDegree);
  if (!context || expressions.empty()) return;
  setter(index, model->GetTiledImage());
  context->Image(expressions);
}

}  // namespace Render
