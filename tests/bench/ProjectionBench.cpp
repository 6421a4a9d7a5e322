// The full projection of a rotated, scaled plate carree against PROJ's
// ob_tran of eqc, forward and inverse, on the same points.
#include <benchmark/benchmark.h>
#include <proj.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "FullProjection.h"
#include "GeographicRange.h"
#include "Projection.h"
#include "ProjectionOutlines.h"

namespace {

// Times a million transforms per iteration in each of four benchmarks, through our FullProjection
// and through PROJ. Both sides read one shared set of inputs, built on first use: sphere points
// going forward, image positions coming back. Our side puts a rotation before a minimal plate
// carree and a scale after it, and sums one coordinate of each result. PROJ's side transforms a
// whole array in one call.
constexpr size_t kCount = 1000000;
constexpr double kScale = 2.5;

// splitmix64 to [0, 1)
class Generator {
 public:
  double Uniform() {
    uint64_t z = (fState += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    // Dropping 11 bits leaves a 53-bit integer, which a double holds exactly, so the largest
    // result is 1 - 2^-53 and never 1.
    return double((z ^ (z >> 31)) >> 11) * 0x1p-53;
  }

 private:
  uint64_t fState = 20261219;
};

// The plate carree's closed-form first partials, as its own projection class has them.
class PlateCarreePartials : public ClosedFormPartials {
 public:
  using ClosedFormPartials::ClosedFormPartials;
  std::shared_ptr<IProjectionAnalyzer> Clone() const override { return std::make_shared<PlateCarreePartials>(*this); }

 protected:
  void FirstPartials(const Spherical&, double d[4]) const override {
    // x depends on longitude alone and y on latitude alone, both with slope 1, hence the two
    // zeros.
    d[0] = 0;
    d[1] = 1;
    d[2] = 1;
    d[3] = 0;
  }
};

// Plate carree of the unit sphere without a closed-form inverse, with its closed-form partials.
class BenchPlateCarree : public Projection {
 public:
  BenchPlateCarree()
      : Projection(nullptr, ProjectionCenter(vrm::Latitude(0), vrm::Longitude(0), vrm::Radians(0)),
                   ProjectionCenter(vrm::Latitude(0), vrm::Longitude(0), vrm::Radians(0)), nullptr,
                   ProjectionTraitsSet()) {
    // Called here because a virtual call made in the base constructor would not reach this class's
    // override.
    SetBoundariesImpl();
  }

 protected:
  using Projection::FImpl;
  Vector2 FImpl(const SphericalCycle& p) const override {
    return InStandardGeographicRange(p) ? Vector2(p.lambda, p.phi) : Vector2();
  }
  void SetBoundariesImpl() override { SetBounds(GetCylindricPath(this)); }
  std::shared_ptr<IProjection> CloneImpl() const override { return std::make_shared<BenchPlateCarree>(*this); }
  std::shared_ptr<const IProjectionAnalyzer> MakeAnalyzerImpl() const override {
    return std::make_shared<PlateCarreePartials>(*this, 0.0);
  }
};

struct Inputs {
  std::vector<SphericalCycle> points;  // uniform on the sphere
  std::vector<Vector2> targets;        // scan lines over the image
  Inputs() {
    Generator g;
    points.reserve(kCount);
    for (size_t i = 0; i < kCount; ++i) {
      // The sine of latitude is drawn evenly, since equal steps of it cover equal areas; even
      // latitudes would crowd the poles. Latitude takes the first draw and longitude the second,
      // so the sequence is reproducible.
      const double phi = std::asin(2 * g.Uniform() - 1), lambda = vrm::pi * (2 * g.Uniform() - 1);
      points.emplace_back(phi, lambda);
    }
    // side * side must equal kCount, because ProjInverse reads kCount targets. Targets are cell
    // centres, which keeps them off the map's edge: column 0 gives x = 2.5 * pi * -0.999, about
    // -7.846, against an edge at -7.854.
    const size_t side = 1000;
    targets.reserve(side * side);
    for (size_t r = 0; r < side; ++r)
      for (size_t c = 0; c < side; ++c)
        targets.emplace_back(kScale * vrm::pi * ((c + 0.5) / side * 2 - 1),
                             kScale * vrm::piHalf * ((r + 0.5) / side * 2 - 1));
  }
};

const Inputs& In() {
  static const Inputs inputs;
  return inputs;
}

std::shared_ptr<FullProjection> Ours() {
  const auto full = NewFullProjection(std::make_shared<BenchPlateCarree>(), nullptr);
  full->SetForwardFrontTransform(
      std::make_shared<CoordinateRotation>(vrm::Longitude(0.35), vrm::Latitude(0.7), vrm::Radians(0.4)));
  full->SetForwardBackTransform(std::make_shared<ScaleTransform>(kScale));
  return full;
}

// PROJ's operation, made once per benchmark run.
struct Proj {
  PJ_CONTEXT* context = proj_context_create();
  // +R repeats kScale, so change both together; otherwise the inverse targets no longer span
  // PROJ's image. The angles are in degrees here and in radians in Ours().
  PJ* op = proj_create(context, "+proj=ob_tran +o_proj=eqc +o_lat_p=50 +o_lon_p=20 +lon_0=23 +R=2.5");
  ~Proj() {
    // The operation was created in the context, so it goes first.
    proj_destroy(op);
    proj_context_destroy(context);
  }
};

void OursForward(benchmark::State& state) {
  const auto full = Ours();
  for (auto _ : state) {
    double sum = 0;
    for (const SphericalCycle& p : In().points) sum += (*full)(p).x;
    benchmark::DoNotOptimize(sum);
  }
}

// PROJ on a copy of the inputs (the copying is not timed).
template <class Input>
void ProjPass(benchmark::State& state, PJ_DIRECTION direction, Input input) {
  Proj proj;
  std::vector<PJ_COORD> coords(kCount);
  for (auto _ : state) {
    state.PauseTiming();
    // proj_trans_array overwrites its input, so without this refill the second iteration would
    // transform the first one's results.
    for (size_t i = 0; i < kCount; ++i) coords[i] = input(i);
    state.ResumeTiming();
    proj_trans_array(proj.op, direction, coords.size(), coords.data());
    benchmark::DoNotOptimize(coords.data());
  }
}

void ProjForward(benchmark::State& state) {
  // PROJ takes longitude first, in radians.
  ProjPass(state, PJ_FWD, [](size_t i) { return proj_coord(In().points[i].lambda, In().points[i].phi, 0, 0); });
}

void OursInverse(benchmark::State& state) {
  const auto full = Ours();
  (*full)(Vector2(0, 0));  // builds the density tree outside the timing
  for (auto _ : state) {
    double sum = 0;
    for (const Vector2& v : In().targets) sum += (*full)(v).phi;
    benchmark::DoNotOptimize(sum);
  }
}

void ProjInverse(benchmark::State& state) {
  ProjPass(state, PJ_INV, [](size_t i) { return proj_coord(In().targets[i].x, In().targets[i].y, 0, 0); });
}

// With a million points per iteration, a row's milliseconds read directly as nanoseconds per
// point.
BENCHMARK(OursForward)->Name("FullPlateCarreeForward/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(ProjForward)->Name("FullPlateCarreeForward/proj")->Unit(benchmark::kMillisecond);
BENCHMARK(OursInverse)->Name("FullPlateCarreeInverse/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(ProjInverse)->Name("FullPlateCarreeInverse/proj")->Unit(benchmark::kMillisecond);

}  // namespace
