// The globe view's 1024 x 1024 picture against GDAL's warper reprojecting the same
// 2048 x 1024 world picture to the same orthographic view with bilinear sampling, both
// on one thread; and the layer resizer against cairo painting the same image with its
// bilinear filter, whole and by sub-rectangles.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <cpl_conv.h>
#include <gdal.h>
#include <gdal_utils.h>

#include <string>
#include <vector>

#include "BenchSupport.h"
#include "EarthGLView.h"
#include "MetalBilinearResizer.h"
#include "WarpReference.h"

namespace {

// Two to one, so 360 by 180 degrees gives square steps of about 0.176 degrees a pixel.
constexpr unsigned kTextureWidth = 2048, kTextureHeight = 1024;
constexpr int kSide = 1024;
constexpr double kDeg = 3.14159265358979323846 / 180;

// Both globe rows read this one picture. Its rows are 2048 * 3 = 6144 bytes without padding.
Platform::GlobeBitmap& Texture() {
  static Platform::GlobeBitmap b = [] {
    Platform::GlobeBitmap t;
    t.width = kTextureWidth;
    t.height = kTextureHeight;
    t.samplesPerPixel = 3;
    t.bytesPerRow = kTextureWidth * 3;
    bench::Buffer random = bench::RandomBuffer(size_t(t.bytesPerRow) * kTextureHeight, 71);
    t.bytes.assign(random.get(), random.get() + size_t(t.bytesPerRow) * kTextureHeight);
    return t;
  }();
  return b;
}

void Globe(benchmark::State& state) {
  // Installed before the view draws for the first time. Names other than the physical texture's
  // get an empty bitmap.
  Platform::SetGlobeBitmapLoader([](const std::string& name) {
    return name == "EarthGLPhysicalTexture" ? Texture() : Platform::GlobeBitmap();
  });
  Platform::EarthGLView view(kSide, kSide);
  // The angles are in radians; 40 and 10 degrees are the lat_0 and lon_0 of the target in Gdal().
  view.SetLatitudinal(40 * kDeg, 10 * kDeg, 0);
  view.Draw();  // the tinted texture is made once, at the first picture
  bench::Repeat(state, [&] { benchmark::DoNotOptimize(view.Draw()); });
  state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}

void Gdal(benchmark::State& state) {
  const Platform::GlobeBitmap& t = Texture();
  GDALDatasetH source = bench::PlateCarreeDataset(kTextureWidth, kTextureHeight, 3, t.bytes.data(), t.bytesPerRow,
                                                  "+proj=longlat +R=1 +no_defs");
  if (!source) return state.SkipWithError("GDAL cannot fill the source");
  const std::string target = bench::Wkt("+proj=ortho +lat_0=40 +lon_0=10 +R=1 +no_defs");
  // On the unit sphere the disc has radius 1 in a window 2.5 wide, so a pixel is about 0.00244 and
  // the disc about 819 pixels across. The array points into target, which must outlive the warps.
  const char* argv[] = {"-of", "MEM", "-t_srs", target.c_str(), "-r", "bilinear", "-te", "-1.25", "-1.25", "1.25",
                        "1.25", "-ts", "1024", "1024", nullptr};
  // Paired with the pop after the timing, which restores the previous handler.
  CPLPushErrorHandler(CPLQuietErrorHandler);  // the corners lie outside the hemisphere
  bench::TimeWarps(state, source, argv);
  CPLPopErrorHandler();
  state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
  GDALClose(source);
}

// The two axes shrink by different factors, 2.56 across and 4.096 down.
constexpr uint32_t kSource = 4096, kWide = 1600, kHigh = 1000;

struct Images {
  // cairo's ARGB32 expects colours already multiplied by alpha, so the source random pixels are
  // made that way.
  bench::Buffer source = bench::RandomPremultipliedBuffer(size_t(kSource) * kSource * 4, 81);
  bench::Buffer destination = bench::RandomBuffer(size_t(kWide) * kHigh * 4, 82);
};
Images& In() {
  static Images in;
  return in;
}
// Passed as Setup for the resize rows, so the buffers are filled before a benchmark body starts.
void Prepare(const benchmark::State&) { In(); }

// Eight changed areas of the source, as a redrawn layer reports them.
const std::vector<Platform::MetalBilinearResizer::Rect>& SourceRects() {
  static const std::vector<Platform::MetalBilinearResizer::Rect> rects = [] {
    std::vector<Platform::MetalBilinearResizer::Rect> r;
    // The areas step along the diagonal without overlapping, since 400 by 360 is less than the
    // step of 500 by 480. The last one ends at (3900, 3720), inside the 4096 square; together they
    // cover about 7 percent of it.
    for (uint32_t k = 0; k < 8; ++k) r.push_back({k * 500, k * 480, k * 500 + 400, k * 480 + 360});
    return r;
  }();
  return rects;
}

Platform::MetalBilinearResizer& Resizer() {
  // Held through a pointer that is not deleted, so no destructor runs at exit. The empty sink
  // drops log messages.
  static Platform::MetalBilinearResizer* resizer = [] {
    auto* r = new Platform::MetalBilinearResizer;
    r->SetLogSink([](const std::string&) {});
    return r;
  }();
  return *resizer;
}

void ResizeWhole(benchmark::State& state) {
  Images& in = In();
  bench::Repeat(state, [&] { Resizer().Resize(in.source.get(), kSource, kSource, in.destination.get(), kWide, kHigh); });
  state.SetItemsProcessed(int64_t(state.iterations()) * kWide * kHigh);
}

void ResizeParts(benchmark::State& state) {
  Images& in = In();
  bench::Repeat(state, [&] {
    Resizer().Resize(in.source.get(), kSource, kSource, in.destination.get(), kWide, kHigh, SourceRects());
  });
}

// cairo painting the source scaled into the destination, clipped to the rectangles.
void Cairo(benchmark::State& state, bool parts) {
  Images& in = In();
  // Both surfaces wrap the buffers of In() without owning them; those are static and outlive the
  // surfaces.
  cairo_surface_t* source =
      cairo_image_surface_create_for_data(in.source.get(), CAIRO_FORMAT_ARGB32, kSource, kSource, kSource * 4);
  cairo_surface_t* destination =
      cairo_image_surface_create_for_data(in.destination.get(), CAIRO_FORMAT_ARGB32, kWide, kHigh, kWide * 4);
  cairo_t* cr = cairo_create(destination);
  // SOURCE replaces the destination pixels instead of blending over the result of the previous
  // pass.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  if (parts) {
    for (const auto& r : SourceRects()) {
      // The resizer's own mapping gives the destination areas, so cairo is clipped to the same
      // places. They are in destination pixels, which is why the clip is set before the scale.
      const auto d = Platform::MetalBilinearResizer::MapSourceRect(r, kSource, kSource, kWide, kHigh);
      cairo_rectangle(cr, d.x0, d.y0, double(d.x1) - d.x0, double(d.y1) - d.y0);
    }
    cairo_clip(cr);
  }
  cairo_scale(cr, double(kWide) / kSource, double(kHigh) / kSource);
  cairo_set_source_surface(cr, source, 0, 0);
  // The filter belongs to the pattern that cairo_set_source_surface() has just created, so it can
  // only be set after that call.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
  bench::Repeat(state, [&] {
    cairo_paint(cr);
    cairo_surface_flush(destination);
  });
  // The item count is that of a whole picture, so the clipped run reports none.
  if (!parts) state.SetItemsProcessed(int64_t(state.iterations()) * kWide * kHigh);
  // An error stays on a cairo context once it has occurred, so one check at the end covers the
  // calls made on it.
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) state.SkipWithError(cairo_status_to_string(cairo_status(cr)));
  cairo_destroy(cr);
  cairo_surface_destroy(destination);
  cairo_surface_destroy(source);
}
void CairoWhole(benchmark::State& state) { Cairo(state, false); }
void CairoParts(benchmark::State& state) { Cairo(state, true); }

const bool sRegistered = [] {
  benchmark::RegisterBenchmark("globe 1024\xC2\xB2/ours", &Globe);
  benchmark::RegisterBenchmark("globe 1024\xC2\xB2/gdalwarp", &Gdal);
  benchmark::RegisterBenchmark("resize 4096\xC2\xB2 \xE2\x86\x92 1600 \xC3\x97 1000/ours", &ResizeWhole)->Setup(&Prepare);
  benchmark::RegisterBenchmark("resize 4096\xC2\xB2 \xE2\x86\x92 1600 \xC3\x97 1000/cairo", &CairoWhole)->Setup(&Prepare);
  benchmark::RegisterBenchmark("resize 4096\xC2\xB2 \xE2\x86\x92 1600 \xC3\x97 1000 sub-rectangles/ours", &ResizeParts)
      ->Setup(&Prepare);
  benchmark::RegisterBenchmark("resize 4096\xC2\xB2 \xE2\x86\x92 1600 \xC3\x97 1000 sub-rectangles/cairo", &CairoParts)
      ->Setup(&Prepare);
  return true;
}();

}  // namespace
