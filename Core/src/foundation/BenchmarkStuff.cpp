#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "SpecialFolders.h"
#include "TestStuff.h"
#include "ThreadStuff.h"

namespace BenchmarkCollector {
namespace {

std::vector<Entry>* gBenchmarkFunctions = nullptr;

class BenchmarkDestroyer {
 public:
  ~BenchmarkDestroyer() {
    delete gBenchmarkFunctions;
    gBenchmarkFunctions = nullptr;
  }
};
BenchmarkDestroyer benchmarkDestroyer;

bool gInRegisteredOrder = true;  // false after a registration, until Registered() orders them

}  // namespace

void RegisterBenchmarkFunction(const char* name, BenchmarkFunction benchmark, const char* file) {
  if (!gBenchmarkFunctions) gBenchmarkFunctions = new std::vector<Entry>;
  gBenchmarkFunctions->push_back(Entry{name, benchmark, VrmSourcePath(file)});
  gInRegisteredOrder = false;
}

const std::vector<Entry>& Registered() {
  static const std::vector<Entry> none;
  if (!gBenchmarkFunctions) return none;
  if (!gInRegisteredOrder)
    std::stable_sort(gBenchmarkFunctions->begin(), gBenchmarkFunctions->end(),
                     [](const Entry& a, const Entry& b) { return RegisteredBefore(a.file, b.file); });
  gInRegisteredOrder = true;
  return *gBenchmarkFunctions;
}

std::string ReportFolder() { return File::GetSpecialFolder(File::kUserPreferencesFolder).Units(); }

void RunBenchmarksTo(const std::string& path, unsigned int pauseMs) {
  FILE* report = std::fopen(path.c_str(), "w");
  if (!report) throw std::runtime_error("Cannot create the benchmark report " + path);
  struct Closer {
    FILE* f;
    ~Closer() { std::fclose(f); }
  } closer{report};
  sleep_milliseconds(pauseMs);
  for (const Entry& entry : Registered()) {
    const double seconds = entry.benchmark();
    std::fprintf(report, "%.0f\t%s\n", seconds * 1000000.0, entry.name);
    std::fflush(report);
  }
}

void RunBenchmarks() { RunBenchmarksTo(ReportFolder() + "/benchmarks.txt", 2000); }

}  // namespace BenchmarkCollector
