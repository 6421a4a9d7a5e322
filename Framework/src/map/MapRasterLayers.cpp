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
#include "MapPageItem.h"
#include "MapPageItemRenderer.h"
#include "MapSettings.h"
#include "PlacedImage.h"
#include "ProjectionSetup.h"
#include "RangeMaps.h"
#include "RasterDatabaseReader.h"
#include "Reprojection.h"
#include "SpecialSettings.h"
#include "SphericalTransform.h"
#include "TiledImageFilters.h"
#include "UserPathSpec.h"

#include <algorithm>
#include <boost/any.hpp>
#include <tuple>

namespace Render {

namespace {

// In both messages ^1 takes the database's display name, not its path. This one is raised as an
// exception and ends the whole layer, while kDatabaseFailed becomes a warning and the drawing goes
// on.
const char* const kDatabaseNotAvailable = "Database not available: ^1";
const char* const kDatabaseFailed = "The raster database ^1 could not be drawn";

// Refuses a map image the rendering pipeline's limits do not allow, before anything is
// allocated for it.
void CheckMapImageSize(const MapPageItemChurnDescriptor::Class& d, uint64_t bytesPerPixel) {
  // The limit holds for each side alone, not for the area: with a limit of 30000, an image of
  // 30000 by 30000 passes and one of 30001 by 1 is refused.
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
  // Without a source datum, without a map datum, or with two equal ones there is nothing to shift,
  // and the content projection is returned shared, not copied. Otherwise the shifts go onto a new
  // projection, so the map's own stays as it is for the other databases.
  if (!source || !mapDatum || !(*source != *mapDatum)) return content;
  std::shared_ptr<IFullProjection> shifted = NewFullProjection(content, content->GetDatum());
  shifted->SetForwardFrontTransform(NewDatumShift(*source, *mapDatum));
  shifted->SetInverseBackTransform(NewDatumShift(*mapDatum, *source));
  return shifted;
}

// A reference-map setting, which must have exactly its key's type (boost::bad_any_cast).
template <class T>
T SettingOf(const MapPageItem& map, MapSettings::Key key) {
  // Returned by value because Get hands back a temporary boost::any; a reference into it would
  // dangle.
  return boost::any_cast<T>(map.Get(key));
}

Rect2 Scaled(const Rect2& r, double k) {
  Rect2 s(r.x0 * k, r.y0 * k, r.x1 * k, r.y1 * k);
  ThreadRenderedImageItem::QuantizeRect(s);
  return s;
}

// Draws a general reprojection database: its archive's pixels lie in its reference
// map's projection and page placement, which are rebuilt from the map's settings.
void DrawGeneralDatabase(const RasterDatabaseReader& reader, GeneralReprojectionDatabase& general,
                         const DatabaseAttr::Class& database, const MapPageItemChurnDescriptor::Class& d,
                         const std::shared_ptr<IImageModel>& model) {
  // Has to run before the map and the image are fetched, since both are dereferenced at once.
  general.LazyModelLoad();
  const MapPageItem& map = *general.GetMap();
  const PlacedImage& image = *general.GetImage();
  namespace K = MapSettings;
  const double scale = SettingOf<double>(map, K::NominalScale);
  const double scaleToRadius = SettingOf<double>(map, K::ScaleToRadius);
  const double pixelsPerPoint = SettingOf<double>(map, K::PixelsPerPoint);
  const ::BoundaryPolicy policy = SettingOf<::BoundaryPolicy>(map, K::BoundaryPolicy);
  ProjectionComponents source;
  source.auxiliaryLatitude = SettingOf<AuxiliaryLatitudes>(map, K::AuxiliaryLatitude);
  source.center = SettingOf<::ProjectionCenter>(map, K::ProjectionCenter);
  const auto [a, b, c, dd] = SettingOf<std::tuple<double, double, double, double>>(map, K::AffineTransformation);
  source.matrix = Matrix22(a, b, c, dd);
  source.name = SettingOf<UTF8String>(map, K::Projection);
  source.datum = SettingOf<std::shared_ptr<const ::Datum>>(map, K::Datum);
  const auto spec = SettingOf<std::shared_ptr<const UserPathSpec>>(map, K::BoundarySpec);
  source.parameters = SettingOf<std::shared_ptr<const ProjectionParameterArray>>(map, K::ProjectionParameters);
  source.interruption = SettingOf<std::shared_ptr<const IInterruption::Base>>(map, K::Interruptions);
  source.cropping = SettingOf<std::shared_ptr<const PostProjectionCropping>>(map, K::Cropping);
  const auto [corner1, corner2] = SettingOf<std::pair<Vector2, Vector2>>(map, K::ExtentCorners);
  const Vector2 origin = SettingOf<Vector2>(map, K::ExtentOrigin);
  source.version = SettingOf<IProjection::Version>(map, K::ProjectionVersion);
  if (!spec) throw Formatting::Exception("The map has no boundary.");

  const double W = reader.GetPixelsWide(), H = reader.GetPixelsHigh();
  const Rect2 imageRect = image.GetDrawRect(), mapRect = map.GetDrawRect();
  // Archive pixels per pixel of the reference map. An archive 3000 pixels wide, placed 500 points
  // wide on a map of 2 pixels per point, gives 3000 / (2 * 500) = 3.
  const double fx = W / (pixelsPerPoint * imageRect.Width());
  GraphicsMatrix M;
  // The factor 180 / pi turns pixels per degree into pixels per radian, and fx brings that to the
  // archive's resolution. Only the scale is set here; the translation follows once the placement
  // in pixels is known.
  M.SetScale(ComputePixelsPerDegree(scale, scaleToRadius, pixelsPerPoint) * (180 / vrm::pi) * fx);

  // Comes after all the settings are filled in and before the first use of
  // source.mapFullProjection, which this function does not assign itself.
  source.Setup();
  const std::shared_ptr<const UserPath> specifiedBoundary = spec->GetUserPath();
  std::shared_ptr<const UserPath> sourceBoundary = specifiedBoundary;
  // Policy 1 takes the boundary through the rotation between the projection's centre and the
  // centre at latitude 0, longitude 0, rotation 0. Both forms are kept: the domain restriction and
  // the range map use sourceBoundary, while the reprojection context is given the boundary as
  // specified.
  if (policy == 1)
    sourceBoundary = TransformBoundary(
        *specifiedBoundary,
        CoordinateRotation(source.mapFullProjection->GetCenterSetting(),
                           ::ProjectionCenter(vrm::Latitude(0), vrm::Longitude(0), vrm::Radians(0))));
  // A datum assigned to the database wins over the one stored in its reference map.
  const std::shared_ptr<IFullProjection> target =
      TargetProjection(d, database.assignedDatum ? database.assignedDatum : source.datum);
  source.mapFullProjection->SetDomainRestrictionPath(sourceBoundary);

  // The reference map and the image, at the archive's resolution, in whole pixels.
  const Vector2 c1 = corner1 * fx, c2 = corner2 * fx;
  // Archive pixels per point, measured on the map's extent. With fx = 3, corners 1000 map pixels
  // apart and a map 500 points wide, k is 3000 / 500 = 6. The map and the image are scaled by the
  // same k, so their offset from each other is in archive pixels.
  const double k = (c2.x - c1.x) / mapRect.Width();
  const Rect2 mapPixels = Scaled(mapRect, k), imagePixels = Scaled(imageRect, k);
  // Taken while M still has no translation, so the origin is only scaled. Setting the translation
  // first would count the offset twice.
  const Vector2 placedOrigin = M.Apply(origin);
  // The vertical terms have the opposite sign because page y grows downwards and y on the plane
  // grows upwards. With a zero origin, an image starting at (540, 240) on a map starting at (600,
  // 300) gives the translation (-60, 60): 60 pixels left of the map's corner and 60 above it.
  M.SetTranslation(imagePixels.x0 - mapPixels.x0 + placedOrigin.x, mapPixels.y0 + placedOrigin.y - imagePixels.y0);

  // The range covers the larger of the map's extent and the archive on each axis, so no archive
  // pixel falls outside it. An extent of 2940 pixels and an archive of 3000 give dx = 3000. The
  // first corner is the upper one, hence c1.y - c2.y here and M.ty - dy below.
  const double dx = std::max(c2.x - c1.x, W), dy = std::max(c1.y - c2.y, H);
  const std::shared_ptr<const IRangeMap::Class> sourceRangeMap =
      IRangeMap::New(source.baseFullProjection, source.mapFullProjection, sourceBoundary, M, Vector2(M.tx, M.ty),
                     Vector2(M.tx + dx, M.ty - dy));
  // M's translation puts the archive's outer top-left corner on the plane; the context
  // places the centre of its first pixel, half a pixel further in.
  const GraphicsMatrix U = sourceRangeMap->GetMatrix(IRangeMap::MatrixKind::UserToDevice, false);
  // The translation is zeroed before inverting because half a pixel is an offset, not a position.
  // If U only flips y, with a = 1 and d = -1, half becomes (0.5, -0.5): right and down on the
  // plane.
  const Vector2 half = (!GraphicsMatrix(U.a, U.b, U.c, U.d, 0, 0)).Apply(Vector2(0.5, 0.5));
  GraphicsMatrix placement = M;
  placement.SetTranslation(M.tx + half.x, M.ty + half.y);
  const std::shared_ptr<Reprojection::Context> context =
      Reprojection::New(reader, nullptr, sourceRangeMap, source.baseFullProjection, source.mapFullProjection,
                        specifiedBoundary, placement, model, d.rangeMap, d.baseFullProjection, target, d.boundary, d.quality);
  context->Image();
}

// Draws one database into the model; false when it takes no part.
bool DrawDatabase(const UTF8String& path, const DatabaseAttr::Class& database,
                  const MapPageItemChurnDescriptor::Class& d, const std::shared_ptr<IImageModel>& model) {
  // Owned by this function, so the reader outlives the context's Image call in both branches
  // below.
  std::unique_ptr<RasterDatabaseReader> reader;
  try {
    reader = std::make_unique<RasterDatabaseReader>(path);
  } catch (const File::Exception&) {
    return false;  // cannot be opened: skipped without a message
  }
  if (!reader->IsReadable()) return false;
  // A null pointer means an ordinary raster database, handled further down. A general one brings
  // its own projection and placement, and is skipped without a message when it is not readable.
  if (GeneralReprojectionDatabase* general = reader->GetGeneralReprojectionDatabase()) {
    if (!general->IsReadable()) return false;
    DrawGeneralDatabase(*reader, *general, database, d, model);
    return true;
  }
  // Only an assigned datum counts here. Without one the target is the plain content projection, so
  // the raster is drawn as if it were on the map's datum.
  const std::shared_ptr<IFullProjection> target = TargetProjection(d, database.assignedDatum);
  const std::shared_ptr<Reprojection::Context> context = Reprojection::New(
      *reader, nullptr, model, d.rangeMap, d.baseFullProjection, target, d.boundary, d.quality);
  context->Image();
  return true;
}

}  // namespace

bool SharpeningKernel(uint16_t quality, std::array<double, 9>& kernel) {
  if (quality == 0) return false;
  // Every quality above 1 gets the stronger weights. The kernel is not normalised: its weights add
  // up to 1 - 4 * 0.004 - 4 * 0.03 = 0.864 for quality 1 and to 0.528 above that.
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
  // Colour or grey samples plus alpha. Bits are rounded up to whole bytes, so RGB at 16 bits
  // counts 4 * 2 = 8 bytes per pixel.
  const unsigned samples = space == VrmRasterFormat::kRGBSpace ? 4 : 2;
  CheckMapImageSize(d, uint64_t(samples) * ((bits + 7) / 8));

  const std::shared_ptr<const Datum> datum = d.GetProjectionDatum();
  const DistanceUnits units =
      datum ? NaturalDistanceUnits(*datum, EllipsoidalUnits(1.0)) : NaturalDistanceUnits(EllipsoidalUnits(1.0));
  // Inside this function Reprojection:: still finds the scope of that name, because a name before
  // :: is looked up without regard to functions.
  const ColorSpacePtr colorSpace =
      GetDefaultColorSpace(ColorSpaceKind(ColorSpaces(Reprojection::GRColorSpaceToColorSpace(space))));
  const std::shared_ptr<IImageModel> model =
      NewImageModelRaster(d.rangeWidth, d.rangeHeight, colorSpace, bits, Vector2(1, 1), units, true);
  model->Precatenate(d.pageMatrix);
  model->SetOrigin(d.extentOrigin);
  const std::shared_ptr<ITiledImage> image = model->GetTiledImage();
  // The image is handed over before anything is drawn. Databases and sharpening then write into
  // that same image, so the receiver must expect its pixels to change, and it keeps the image even
  // if a later step throws.
  setter(index, image);

  const std::vector<DatabaseAttr::Class> databases = d.databases;
  for (const DatabaseAttr::Class& database : databases) {
    if (!database.active || (database.databaseType != DatabaseAttr::kRasterDatabase &&
                             database.databaseType != DatabaseAttr::kPlateCarreeImage))
      continue;
    check_current_thread_cancel_flag();
    UTF8String path;
    // Stands outside the try block: a link that cannot be resolved ends the layer with an
    // exception, unlike a database that is found but fails while drawing.
    if (!database.fileLink.Resolve(&path))
      throw Formatting::Exception(UTF8String(kDatabaseNotAvailable), database.fileLink.GetDisplayName());
    try {
      DrawDatabase(path, database, d, model);
    } catch (const cancel_exception&) {
      throw;
    } catch (const InvalidGeneralReprojectionDatabase&) {
      throw;
    } catch (const boost::bad_any_cast&) {
      throw;  // a reference map whose settings are not what they must be
    } catch (const std::exception& e) {
      // A database that fails while it is read leaves the others to draw.
      warnings.emplace_back(Formatting::Substitute(UTF8String(kDatabaseFailed), database.fileLink.GetDisplayName()),
                            UTF8String(e.what()));
    }
  }

  std::array<double, 9> kernel;
  // Runs once, after the last database. Inside the loop it would sharpen the earlier databases
  // again with each later one. The kernel is uninitialised until SharpeningKernel answers true.
  if (SharpeningKernel(d.quality, kernel)) {
    const TiledImageUtils::Kernel3x3Filter filter(kernel.data());
    TiledImageUtils::ApplyImageFilter(image, image, filter);
  }
}

void Distortion(Warnings&, uint32_t index, MapPageItemChurnDescriptor::Class& d, const SetRasterImageFunctor& setter) {
  check_current_thread_cancel_flag();
  // Returning before the setter is called means the map gets no distortion image at all, rather
  // than an empty one. The same holds for the check on the context and the expressions below.
  if (!d.rangeMap || !d.distortionSpec) return;
  CheckMapImageSize(d, 4);
  const std::shared_ptr<const Datum> datum = d.GetProjectionDatum();
  const DistanceUnits units =
      datum ? NaturalDistanceUnits(*datum, EllipsoidalUnits(1.0)) : NaturalDistanceUnits(EllipsoidalUnits(1.0));
  // Four samples of 8 bits make the 32 bits of this model, which are the 4 bytes per pixel passed
  // to the size check.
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
