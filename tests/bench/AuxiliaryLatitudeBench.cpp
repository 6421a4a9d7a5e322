// The auxiliary latitudes of WGS 84 both ways: the series against the closed forms,
// iterations and integrals they replace, and against GeographicLib, on the same latitudes.
#include <GeographicLib/Ellipsoid.hpp>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "AuxiliaryLatitude.h"
#include "BenchSupport.h"

namespace {

// One timed iteration evaluates a function at all 65,536 of these latitudes, so the loop overhead
// is spread thin over the calls.
constexpr size_t kCount = 1 << 16;
constexpr double kInverseFlattening = 298.257223563;
// Radians in one degree: x / kDegree turns π/6 into 30, and multiplying by kDegree turns it back.
constexpr double kDegree = vrm::pi / 180;

// The pair passed is sqrt((2 - f) * f), about 0.08182, and 1 - f, about 0.99665; their squares add
// up to 1. Both are computed on the first call only, so the rows that call WGS84() for every
// latitude pay for a check of the static, not for a square root.
const Moduli& WGS84() {
  static const double f = 1 / kInverseFlattening;
  static const Moduli moduli(std::sqrt((2 - f) * f), 1 - f);
  return moduli;
}

// The fixed seed gives every row the same radians in [-π/2, π/2) on every run. They are uniform in
// latitude, not in area, so polar latitudes weigh as much as equatorial ones. The From rows read
// the same numbers as auxiliary latitudes.
const std::vector<double>& Latitudes() {
  static const std::vector<double> v = [] {
    uint64_t state = 86;
    std::vector<double> out(kCount);
    for (double& x : out) x = bench::Uniform(state, -vrm::piHalf, vrm::piHalf);
    return out;
  }();
  return v;
}

// F stays a template parameter, so each lambda can be inlined into the loop instead of being
// called through a pointer. The registered closure holds its own copy of f, which it needs because
// it runs long after Row has returned.
template <class F>
void Row(const char* name, F f) {
  benchmark::RegisterBenchmark(name, [f](benchmark::State& state) {
    const std::vector<double>& args = Latitudes();
    for (auto _ : state) {
      double sum = 0;
      for (double x : args) sum += f(x);
      // Without this use of the sum the compiler could drop the calls whose results go nowhere.
      benchmark::DoNotOptimize(sum);
    }
    // Items are single evaluations: 100 iterations count as 6,553,600.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(args.size()));
  });
}

// The initialiser runs before main, so the rows exist by the time the library is asked to run
// them. The objects are static for two reasons: lambdas without captures can name them, and they
// outlive this function. Building them here also keeps their construction out of the timings.
const bool sRegistered = [] {
  static const ConformalLatitude conformal(WGS84());
  static const AuthalicLatitude authalic(WGS84());
  static const RectifyingLatitude rectifying(WGS84());
  static const MeridianArcTable table(WGS84());
  static const GeographicLib::Ellipsoid reference(1, 1 / kInverseFlattening);
  Row("AuxiliaryLatitude/Conformal/To/series", [](double x) { return conformal.To(x); });
  Row("AuxiliaryLatitude/Conformal/To/formula", [](double x) { return ToConformalLatitude(x, WGS84()); });
  // GeographicLib works in degrees, so its rows include a division and a multiplication for each
  // latitude.
  Row("AuxiliaryLatitude/Conformal/To/geographiclib",
      [](double x) { return reference.ConformalLatitude(x / kDegree) * kDegree; });
  Row("AuxiliaryLatitude/Conformal/From/series", [](double x) { return conformal.From(x); });
  Row("AuxiliaryLatitude/Conformal/From/iteration", [](double x) { return FromConformalLatitude(x, WGS84()); });
  Row("AuxiliaryLatitude/Conformal/From/geographiclib",
      [](double x) { return reference.InverseConformalLatitude(x / kDegree) * kDegree; });
  Row("AuxiliaryLatitude/Authalic/To/series", [](double x) { return authalic.To(x); });
  Row("AuxiliaryLatitude/Authalic/To/formula", [](double x) { return ToAuthalicLatitude(x, WGS84()); });
  Row("AuxiliaryLatitude/Authalic/To/geographiclib",
      [](double x) { return reference.AuthalicLatitude(x / kDegree) * kDegree; });
  Row("AuxiliaryLatitude/Authalic/From/series", [](double x) { return authalic.From(x); });
  Row("AuxiliaryLatitude/Authalic/From/iteration", [](double x) { return FromAuthalicLatitude(x, WGS84()); });
  Row("AuxiliaryLatitude/Authalic/From/geographiclib",
      [](double x) { return reference.InverseAuthalicLatitude(x / kDegree) * kDegree; });
  Row("AuxiliaryLatitude/Rectifying/To/series", [](double x) { return rectifying.To(x); });
  Row("AuxiliaryLatitude/Rectifying/M/series", [](double x) { return rectifying.M(x); });
  Row("AuxiliaryLatitude/Rectifying/M/table", [](double x) { return table.M(x); });
  Row("AuxiliaryLatitude/Rectifying/To/integral", [](double x) { return rectifying.ToByIntegral(x); });
  Row("AuxiliaryLatitude/Rectifying/To/geographiclib",
      [](double x) { return reference.RectifyingLatitude(x / kDegree) * kDegree; });
  Row("AuxiliaryLatitude/Rectifying/From/series", [](double x) { return rectifying.From(x); });
  Row("AuxiliaryLatitude/Rectifying/From/table", [](double x) { return table.From(x); });
  Row("AuxiliaryLatitude/Rectifying/From/root", [](double x) { return rectifying.FromByRoot(x); });
  Row("AuxiliaryLatitude/Rectifying/From/geographiclib",
      [](double x) { return reference.InverseRectifyingLatitude(x / kDegree) * kDegree; });
  return true;
}();

}  // namespace
