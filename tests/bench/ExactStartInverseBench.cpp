// The inverses that start from a closed form and accept it in one forward evaluation, and
// Robinson's table inverse, against PROJ's inverse (+R=1) over the images of the same points;
// some of their forwards, and the forwards of the Tissot conic, Foucaut stereographic,
// McBryde-Thomas I and Nell-Hammer; the ellipsoidal equidistant cylindric's against our
// numerical inverse.
#include <memory>
#include <vector>

#include "Cylindrics.h"
#include "NumericalInverse.h"
#include "ProjectionManager.h"
#include "ProjectionPasses.h"
#include "Pseudocylindrics.h"
#include "PseudocylindricsEckert.h"
#include "PseudocylindricsHufnagel.h"
#include "PseudocylindricsPutnins.h"
#include "PseudocylindricsWagner.h"

namespace {

// The million points are made on the first call and kept, so later callers share one vector by
// reference instead of drawing a new sample.
const std::vector<SphericalCycle>& Global() {
  static const auto points = bench::UniformOnSphere(1000000);
  return points;
}

// The Tissot conic at its defaults.
std::shared_ptr<IProjection> TissotConic() {
  // The centre and the parameters come from the same default-aspect factory that builds the
  // projection. Register() spells out the two standard parallels for PROJ, so the pair compares
  // one map only as long as these defaults are those parallels.
  const ProjectionFactoryPtr f = GetProjectionByName(UTF8String("Tissot conic"))->DefaultAspect();
  return f->New(std::make_shared<const Datum>(DefaultSphericalDatum()), f->DefaultCenter(), f->DefaultCenter(),
                f->GetDefaultParameters());
}

// Within the central cylindric's band.
const std::vector<SphericalCycle>& Band() {
  // The first range is the latitude, which stops 10 degrees short of each pole; the second is the
  // full circle of longitude.
  static const auto points = bench::Points(1000000, -80, 80, -180, 180);
  return points;
}

void Register() {
  using bench::OnSphere;
  // Where a projection takes a further parameter, the PROJ string names it: +lat_ts=30 for Wagner
  // III, +lat_1=30 for the loximuthal. It has to agree with what the descriptor builds by default,
  // since another parallel would time two different maps against each other.
  bench::RegisterPairs(
      {
      {"McBrydeThomasFlatPolarQuartic", OnSphere<McBrydeThomasFPQDescriptor>, "+proj=mbtfpq +R=1"},
      {"McBrydeThomasFlatPolarParabolic", OnSphere<McBrydeThomasFPPDescriptor>, "+proj=mbtfpp +R=1"},
      {"McBrydeThomasFlatPolarSinusoidal", OnSphere<McBrydeThomasFPSDescriptor>, "+proj=mbt_fps +R=1"},
      {"PutninsP1", OnSphere<PutninsP1Descriptor>, "+proj=putp1 +R=1"},
      {"PutninsP2", OnSphere<PutninsP2Descriptor>, "+proj=putp2 +R=1"},
      {"PutninsP3", OnSphere<PutninsP3Descriptor>, "+proj=putp3 +R=1"},
      {"PutninsP3Prime", OnSphere<PutninsP3PDescriptor>, "+proj=putp3p +R=1"},
      {"PutninsP4Prime", OnSphere<PutninsP4PDescriptor>, "+proj=putp4p +R=1"},
      {"PutninsP5", OnSphere<PutninsP5Descriptor>, "+proj=putp5 +R=1"},
      {"PutninsP5Prime", OnSphere<PutninsP5PDescriptor>, "+proj=putp5p +R=1"},
      {"PutninsP6", OnSphere<PutninsP6Descriptor>, "+proj=putp6 +R=1"},
      {"PutninsP6Prime", OnSphere<PutninsP6PDescriptor>, "+proj=putp6p +R=1"},
      {"WagnerI", OnSphere<WagnerIDescriptor>, "+proj=wag1 +R=1"},
      {"WagnerII", OnSphere<WagnerIIDescriptor>, "+proj=wag2 +R=1"},
      {"WagnerIII", OnSphere<WagnerIIIDescriptor>, "+proj=wag3 +R=1 +lat_ts=30"},
      {"WagnerIV", OnSphere<WagnerIVDescriptor>, "+proj=wag4 +R=1"},
      {"WagnerV", OnSphere<WagnerVDescriptor>, "+proj=wag5 +R=1"},
      {"WagnerVI", OnSphere<WagnerVIDescriptor>, "+proj=wag6 +R=1"},
      {"WinkelI", OnSphere<WinkelIDescriptor>, "+proj=wink1 +R=1 +lat_ts=50.459776252189805"},
      {"EckertI", OnSphere<EckertIDescriptor>, "+proj=eck1 +R=1"},
      {"EckertII", OnSphere<EckertIIDescriptor>, "+proj=eck2 +R=1"},
      {"EckertIII", OnSphere<EckertIIIDescriptor>, "+proj=eck3 +R=1"},
      {"EckertV", OnSphere<EckertVDescriptor>, "+proj=eck5 +R=1"},
      {"KavrayskiyV", OnSphere<KavrayskiyVDescriptor>, "+proj=kav5 +R=1"},
      {"Nell", OnSphere<NellDescriptor>, "+proj=nell +R=1"},
      {"Hatano", OnSphere<HatanoDescriptor>, "+proj=hatano +R=1"},
      {"TheTimes", OnSphere<TheTimesDescriptor>, "+proj=times +R=1"},
      {"Loximuthal", OnSphere<LoximuthalDescriptor>, "+proj=loxim +R=1 +lat_1=30"},
      {"Collignon", OnSphere<CollignonDescriptor>, "+proj=collg +R=1"},
      },
      "StartedInverse", Global, PJ_INV);
  // The forwards of four of them, each an iteration of its own or a root.
  bench::RegisterPairs(
      {
      {"McBrydeThomasFlatPolarQuartic", OnSphere<McBrydeThomasFPQDescriptor>, "+proj=mbtfpq +R=1"},
      {"McBrydeThomasFlatPolarParabolic", OnSphere<McBrydeThomasFPPDescriptor>, "+proj=mbtfpp +R=1"},
      {"PutninsP4Prime", OnSphere<PutninsP4PDescriptor>, "+proj=putp4p +R=1"},
      {"WagnerII", OnSphere<WagnerIIDescriptor>, "+proj=wag2 +R=1"},
      },
      "Forward", Global, PJ_FWD);
  bench::RegisterPair("RobinsonInverse", OnSphere<RobinsonDescriptor>, "+proj=robin +R=1", Global, PJ_INV);
  // The one pair fed by Band(). The ordinate grows as the tangent of the latitude, 5.67 radii at
  // 80 degrees and 57.3 at 89, so a sample of the whole sphere would bring in images far out
  // toward the poles.
  bench::RegisterPair("CentralCylindricStartedInverse", OnSphere<CentralCylindricDescriptor>, "+proj=cc +R=1", Band,
                      PJ_INV);
  // Starts taken after a check forward, for projections without other rows; forward and inverse.
  for (PJ_DIRECTION direction : {PJ_FWD, PJ_INV})
    bench::RegisterPairs(
        {
        {"TissotConic", TissotConic, "+proj=tissot +R=1 +lat_1=24.566666666666666 +lat_2=49.416666666666664"},
        {"FoucautStereographic", OnSphere<FoucautStereographicDescriptor>, "+proj=fouc +R=1"},
        {"McBrydeThomasI", OnSphere<McBrydeThomasIDescriptor>, "+proj=mbt_s +R=1"},
        {"NellHammer", OnSphere<NellHammerDescriptor>, "+proj=nell_h +R=1"},
        },
        direction == PJ_FWD ? "Forward" : "StartedInverse", Global, direction);
}

// Register() returns nothing, so the comma supplies the 0 that initialises the constant; the
// initialisation is what runs the registration, before main.
const int kRegistered = (Register(), 0);

// The ellipsoidal equidistant cylindric (WGS 84), which PROJ lacks: its started inverse against the
// numerical inverse without the start, over the images of the same points.
struct ProjectionsTree : DensityTreeFactory {
  // Must be set before operator() runs, which goes through it at once. The shared pointer keeps
  // the projection alive as long as the factory.
  std::shared_ptr<const Projection> p;
  std::shared_ptr<const DensityTree> operator()() const override {
    return p->GetProjectionShared()->GetDensityTree(p.get());
  }
};

// Both rows below use this one instance, so they time the same projection.
std::shared_ptr<const Projection> EllipsoidalEquidistant() {
  static const auto p = [] {
    // The aspect is picked by its position in the list, so a change in the order of the aspects
    // changes what is measured here.
    const auto f = GetProjectionByName(UTF8String("equidistant cylindric"))->Aspects()->Nth(1);
    // The cast gives null for a transformation that is no Projection, and both users dereference
    // the result directly, so the chosen aspect has to build one.
    return std::dynamic_pointer_cast<const Projection>(f->New(std::make_shared<const Datum>(DefaultEllipsoidalDatum()),
                                                              f->DefaultCenter(), f->DefaultCenter(),
                                                              f->GetDefaultParameters()));
  }();
  return p;
}

const std::vector<SphericalCycle>& Fewer() {
  static const auto points = bench::UniformOnSphere(200000);
  return points;
}

// The projection and the points are made inside the benchmark bodies, not here: this function runs
// during static initialisation, when objects of other files may not be ready.
void RegisterEllipsoidalEquidistant() {
  benchmark::RegisterBenchmark("EllipsoidalEquidistantCylindricStartedInverse/ours", [](benchmark::State& s) {
    bench::OursInverse(s, *EllipsoidalEquidistant(), Fewer());
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("EllipsoidalEquidistantCylindricStartedInverse/numerical", [](benchmark::State& s) {
    const auto p = EllipsoidalEquidistant();
    auto tree = std::make_shared<ProjectionsTree>();
    // The factory gets its projection before the inverter receives the factory.
    tree->p = p;
    const TransformationInverter numerical(*p, tree, ClosedFormPartialsOf(p->GetAnalyzer()));
    std::vector<Vector2> images;
    // The images are computed ahead of the timed loop, which then holds inverses alone.
    for (const SphericalCycle& q : Fewer()) images.push_back((*p)(q));
    // One inverse before the loop keeps whatever the inverter prepares on its first call out of
    // the timing.
    benchmark::DoNotOptimize(numerical(images.front()).phi);
    for (auto _ : s) {
      double sum = 0;
      // Adding up the latitudes uses each result, so the compiler cannot drop the calls. One
      // iteration inverts 200,000 images: 20 ms means 100 ns a point.
      for (const Vector2& v : images) sum += numerical(v).phi;
      benchmark::DoNotOptimize(sum);
    }
  })->Unit(benchmark::kMillisecond);
}

// Initialisers within a file run in the order of their definitions, so these rows are registered
// after those of Register().
const int kRegisteredEquidistant = (RegisterEllipsoidalEquidistant(), 0);

}  // namespace
