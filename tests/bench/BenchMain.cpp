// Runs every benchmark, then prints one line per row: the median CPU (or real) time of
// "<row>/ours" against each other "<row>/<reference>" as the ratio ours/reference.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// Takes a copy, so sorting leaves the caller's samples in order. An even count averages the middle
// two: 3, 1, 2, 10 gives 2.5. The vector must not be empty; fTimes satisfies this, as its entries
// are created by a push_back.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // A failed run has no usable time, so it adds nothing to the ratios, but the console table
      // below still shows it.
      if (run.error_occurred) continue;
      const std::string& name = run.run_name.function_name;
      // Rows that run on several threads are measured in real time.
      const double time = run.run_name.time_type.empty() ? run.GetAdjustedCPUTime() : run.GetAdjustedRealTime();
      if (run.run_type == Run::RT_Iteration)
        fTimes[name].push_back(time);
      else if (run.aggregate_name == "median")
        fMedians[name] = time;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void PrintRatios() const {
    std::map<std::string, double> times;
    for (const auto& [name, v] : fTimes) times[name] = Median(v);
    // A median reported by the library replaces the one computed from single runs, and is the only
    // source when just aggregates are reported.
    for (const auto& [name, t] : fMedians) times[name] = t;
    std::printf("\n%-24s %-16s %12s %12s %8s\n", "row", "reference", "ours", "reference", "ratio");
    for (const auto& [name, ours] : times) {
      // "GnomonicForward/ours" splits at index 15 into the row "GnomonicForward" and "ours".
      const size_t slash = name.rfind('/');
      if (slash == std::string::npos || name.compare(slash + 1, std::string::npos, "ours") != 0) continue;
      const std::string row = name.substr(0, slash);
      for (const auto& [other, reference] : times) {
        // A partner shares the row's prefix and has no further slash, so "A/x/y" is not set
        // against "A/ours". Times are in each row's own unit, so both rows of a pair must register
        // the same one. A ratio below 1 means ours is faster.
        if (other == name || other.compare(0, slash + 1, row + "/") != 0 || other.find('/', slash + 1) != std::string::npos)
          continue;
        std::printf("%-24s %-16s %12.3f %12.3f %8.3f\n", row.c_str(), other.c_str() + slash + 1, ours, reference,
                    ours / reference);
      }
    }
  }

 private:
  std::map<std::string, std::vector<double>> fTimes;
  std::map<std::string, double> fMedians;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Must follow the run, which fills the maps.
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
