// The raster layer of a map: the 8192 x 4096 plate carree world image drawn as the map's
// one raster database into the sinusoidal map 8192 pixels wide, in draft and final
// quality, against GDALWarp (-r near, -r lanczos) of the same image to the same
// projection and width, and against a plain reprojection context into the same map's
// range map and image, made once and only run in the timed loop (ratio ours/plain: what
// the layer costs beyond the pixel loop); and the build of the map's range map, which the
// layer is given. Writing the image is not timed. Our rows' label is an FNV-1a digest of
// the last image's pixels, row by row, to compare outputs across builds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "BenchSupport.h"
#include "ColorSpace.h"
#include "Datum.h"
#include "DistanceUnits.h"
#include "Fnv1a.h"
#include "ITiledImage.h"
#include "ImageModel.h"
#include "MapPageItemRenderer.h"
#include "RangeMaps.h"
#include "Reprojection.h"
#include "TestMap.h"
#include "WarpReference.h"

namespace {

// The new-map sinusoidal with the world image as its only database, scaled to the width.
MapPageItemChurnDescriptor::Class SinusoidalMap(uint16_t quality) {
  MapPageItemChurnDescriptor::Map record;
  TestMap(MapPageItemChurnDescriptor::kRasterReprojection, UTF8String("sinusoidal"), 0, record);
  record.pixelsPerPoint = 1;
  DatabaseAttr::Class world;
  world.fileLink = File::Link(UTF8String(bench::WorldImage().path.c_str()));
  world.active = true;
  world.databaseType = DatabaseAttr::kPlateCarreeImage;
  record.databases = {world};
  record.quality = quality;
  MapPageItemChurnDescriptor::Class map(record);
  if (map.innerWidth == 0) throw std::runtime_error("the map has no width");
  record.pixelsPerDegree *= double(bench::kWidth) / map.innerWidth;
  return MapPageItemChurnDescriptor::Class(record);
}

std::string Digest(ITiledImage& image) {
  const unsigned tw = image.GetTilePixelWidth(), th = image.GetTilePixelHeight();
  const unsigned bytes = image.GetBitsPerPixel() / 8;
  Fnv1a digest;
  for (unsigned y = 0; y < image.GetPixelsHigh(); ++y)
    for (unsigned tx = 0; tx < image.GetTilesWide(); ++tx) {
      const unsigned index = (y / th) * image.GetTilesWide() + tx;
      auto* tile = static_cast<uint8_t*>(image.LockTile(index));
      const unsigned n = std::min(tw, image.GetPixelsWide() - tx * tw) * bytes;
      const uint8_t* p = tile + std::size_t(y % th) * tw * bytes;
      for (unsigned i = 0; i < n; ++i) digest.Add(p[i]);
      image.UnlockTile(tile);
    }
  return digest.Hex();
}

void Ours(benchmark::State& state, uint16_t quality) {
  if (!bench::WorldImage().reader->IsReadable()) return state.SkipWithError("the world image is unreadable");
  MapPageItemChurnDescriptor::Class map = SinusoidalMap(quality);
  struct Keep : Render::SetRasterImageFunctor {
    void operator()(unsigned, std::shared_ptr<ITiledImage> image) const override { kept = std::move(image); }
    mutable std::shared_ptr<ITiledImage> kept;
  } keep;
  Render::Warnings warnings;
  std::shared_ptr<ITiledImage> last;
  bench::Repeat(state, [&] {
    last.reset();
    Render::Reprojection(warnings, 0, map, keep);
    last = std::move(keep.kept);
  });
  if (!warnings.empty()) return state.SkipWithError(warnings.front().second.Units().c_str());
  if (last) state.SetLabel(Digest(*last));
  state.SetItemsProcessed(int64_t(state.iterations()) * map.rangeWidth * map.rangeHeight);
}

// The layer's pixel loop alone: its image model and context as the layer makes them,
// built before the timed loop.
void Plain(benchmark::State& state, uint16_t quality) {
  bench::Source& in = bench::WorldImage();
  if (!in.reader->IsReadable()) return state.SkipWithError("the world image is unreadable");
  MapPageItemChurnDescriptor::Class d = SinusoidalMap(quality);
  const std::shared_ptr<const Datum> datum = d.GetProjectionDatum();
  const DistanceUnits units =
      datum ? NaturalDistanceUnits(*datum, EllipsoidalUnits(1.0)) : NaturalDistanceUnits(EllipsoidalUnits(1.0));
  const auto model = NewImageModelRaster(d.rangeWidth, d.rangeHeight, GetDefaultRGBSpace(), 8, Vector2(1, 1), units,
                                         true);
  model->Precatenate(d.pageMatrix);
  model->SetOrigin(d.extentOrigin);
  const auto context = Reprojection::New(*in.reader, nullptr, model, d.rangeMap, d.baseFullProjection,
                                         d.mapFullProjection, d.boundary, d.quality);
  bench::Repeat(state, [&] { context->Image(); });
  state.SetItemsProcessed(int64_t(state.iterations()) * d.rangeWidth * d.rangeHeight);
}

// The map's free range map, built as the map builds it; the label is a digest of its classes.
void RangeMapRow(benchmark::State& state) {
  const MapPageItemChurnDescriptor::Class d = SinusoidalMap(0);
  std::shared_ptr<const IRangeMap::FreeRangeMap> map;
  bench::Repeat(state, [&] {
    map.reset();
    Vector2 low, high;
    map = MapDimensionsAndRangeMap(d.baseFullProjection, d.mapFullProjection, d.boundary, d.pageMatrix.GetLinear(),
                                   nullptr, low, high, nullptr, nullptr, nullptr);
  });
  Fnv1a digest;
  for (unsigned y = 0; y < map->Height(); ++y)
    for (unsigned x = 0; x < map->Width(); ++x) digest.Add(uint8_t(map->GetTerior(x, y)));
  state.SetLabel(std::to_string(map->Width()) + "x" + std::to_string(map->Height()) + " " + digest.Hex());
}

const bool sRegistered = [] {
  benchmark::RegisterBenchmark("MapRender/RasterLayer/rangemap", RangeMapRow)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  // The final quality takes minutes an iteration on the full image: one each.
  auto rows = [](const char* name, uint16_t quality, const char* resampling, bool once) {
    for (auto* row : {benchmark::RegisterBenchmark((std::string("MapRender/RasterLayer/") + name + "/ours").c_str(),
                                                   [quality](benchmark::State& s) { Ours(s, quality); }),
                      benchmark::RegisterBenchmark((std::string("MapRender/RasterLayer/") + name + "/plain").c_str(),
                                                   [quality](benchmark::State& s) { Plain(s, quality); }),
                      benchmark::RegisterBenchmark(
                          (std::string("MapRender/RasterLayer/") + name + "/gdalwarp").c_str(),
                          [resampling](benchmark::State& s) {
                            bench::GdalWarp(s, resampling, "+proj=sinu", bench::kWidth);
                          })}) {
      row->Unit(benchmark::kMillisecond)->UseRealTime();
      if (once) row->Iterations(1);
    }
  };
  rows("draft", 0, "near", false);
  rows("final", 2, "lanczos", true);
  return true;
}();

}  // namespace
