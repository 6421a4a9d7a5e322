// The equal-area Eisenlohr's scale tables: the 101 isocol tasks on the default pool against
// the same tasks run in order on one thread.
#include <benchmark/benchmark.h>

#include "EqualAreaEisenlohr.h"
#include "ProjectionAnalyzer.h"

namespace {

void Pool(benchmark::State& state) {
  for (auto _ : state) {
    eaeisenlohr::ScaleTables tables;
    tables.Ensure();
    benchmark::DoNotOptimize(tables.EAScales().data());
  }
}

void Sequential(benchmark::State& state) {
  for (auto _ : state) {
    const auto eisenlohr = eaeisenlohr::GetEisenlohr();
    double sum = 0;
    for (std::size_t i = 0; i < eaeisenlohr::kTableSize; ++i) {
      const auto analyzer = eisenlohr->GetAnalyzer()->Clone();
      sum += eaeisenlohr::MakeIsocol(*eisenlohr, *analyzer, double(i) * vrm::pi * 0.01).S;
    }
    benchmark::DoNotOptimize(sum);
  }
}

const bool sRegistered = [] {
  benchmark::RegisterBenchmark("Experimental/EqualAreaEisenlohr/Setup/ours", Pool)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("Experimental/EqualAreaEisenlohr/Setup/sequential", Sequential)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  return true;
}();

}  // namespace
