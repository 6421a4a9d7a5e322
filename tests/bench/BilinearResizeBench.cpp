// The bilinear resize of 1500 x 1500 to 1000 x 1000 against the scalar resize and
// against cairo scaling the same pixels with its bilinear filter.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include "BenchSupport.h"
#include "SpecialDecimation.h"

namespace {

constexpr uint32_t kSource = 1500, kDestination = 1000;
// The buffers come to 9,000,000 and 4,000,000 bytes, both multiples of 64 to suit
// std::aligned_alloc and of 8, the step in which RandomBuffer fills them.
constexpr int64_t kSourceRowBytes = 4 * kSource, kDestinationRowBytes = 4 * kDestination;

struct Images {
  // Premultiplied, because that is how cairo reads ARGB32 pixels.
  bench::Buffer source = bench::RandomPremultipliedBuffer(kSourceRowBytes * kSource, 37);
  // Filling the destination touches its pages before any row is timed.
  bench::Buffer destination = bench::RandomBuffer(kDestinationRowBytes * kDestination, 38);
};

// All three rows share one set of images, built on the first call. They overwrite the destination
// and only read the source.
Images& In() {
  static Images in;
  return in;
}
// Runs as each row's Setup, so building the images is never timed.
void Prepare(const benchmark::State&) { In(); }

template <class F>
void Pass(benchmark::State& state, F f) {
  bench::Repeat(state, f);
  // Counts destination pixels, 1,000,000 an iteration, whatever the source size.
  state.SetItemsProcessed(int64_t(state.iterations()) * kDestination * kDestination);
}

void Ours(benchmark::State& state) {
  Images& in = In();
  Pass(state, [&] {
    SpecialDecimation::Bilinear8888Resize(in.destination.get(), kDestinationRowBytes, kDestination, kDestination,
                                          in.source.get(), kSourceRowBytes, kSource, kSource);
  });
}

void Scalar(benchmark::State& state) {
  Images& in = In();
  const SpecialDecimation::SubRects whole{{0, 0, int32_t(kDestination), int32_t(kDestination)}};
  Pass(state, [&] {
    SpecialDecimation::ScalarBilinear8888Resize(in.destination.get(), kDestinationRowBytes, kDestination,
                                                kDestination, in.source.get(), kSourceRowBytes, kSource, kSource,
                                                whole);
  });
}

void Cairo(benchmark::State& state) {
  Images& in = In();
  // The surfaces wrap the buffers without copying them, so the buffers must outlive them; the
  // static Images do.
  cairo_surface_t* source = cairo_image_surface_create_for_data(in.source.get(), CAIRO_FORMAT_ARGB32, kSource,
                                                                kSource, int(kSourceRowBytes));
  cairo_surface_t* destination = cairo_image_surface_create_for_data(
      in.destination.get(), CAIRO_FORMAT_ARGB32, kDestination, kDestination, int(kDestinationRowBytes));
  cairo_t* cr = cairo_create(destination);
  // Replaces the destination pixels. The default operator, OVER, would blend with what the
  // previous iteration left there, which is more work and a different result.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  // The scale of 2/3 must be set before the source, because cairo fixes a pattern to the
  // transformation in force when it is set.
  cairo_scale(cr, double(kDestination) / kSource, double(kDestination) / kSource);
  cairo_set_source_surface(cr, source, 0, 0);
  // The filter belongs to the pattern that the line above installs, so it has to be set after it.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
  Pass(state, [&] {
    cairo_paint(cr);
    cairo_surface_flush(destination);
  });
  // A cairo context keeps its first error, so one check after the loop covers every paint. It must
  // come before the context is destroyed.
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) state.SkipWithError(cairo_status_to_string(cairo_status(cr)));
  cairo_destroy(cr);
  cairo_surface_destroy(destination);
  cairo_surface_destroy(source);
}

const bool sRegistered = [] {
  benchmark::RegisterBenchmark("Bilinear8888Resize/ours", &Ours)->Setup(&Prepare);
  benchmark::RegisterBenchmark("Bilinear8888Resize/scalar", &Scalar)->Setup(&Prepare);
  benchmark::RegisterBenchmark("Bilinear8888Resize/cairo", &Cairo)->Setup(&Prepare);
  return true;
}();

}  // namespace
