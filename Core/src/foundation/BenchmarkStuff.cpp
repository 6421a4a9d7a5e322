/*
 * Collects benchmark functions in a shared list and writes their timings to a text report.
 * Registration appends to the list and marks it unordered; Registered() sorts it on demand, and
 * RunBenchmarksTo then runs the entries in that order. A failure to open, flush or close the
 * report is thrown as a runtime_error.
 */
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "File.h"
#include "FileFailures.h"
#include "SpecialFolders.h"
#include "TestStuff.h"
#include "ThreadStuff.h"

namespace BenchmarkCollector {
namespace {

// Created on the first registration, so registering from another file's static initializer doesn't
// depend on initialization order.
std::vector<Entry>* gBenchmarkFunctions = nullptr;

class BenchmarkDestroyer {
 public:
  ~BenchmarkDestroyer() {
    delete gBenchmarkFunctions;
    // Resetting to null lets Registered() fall back to its empty list after destruction.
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
  // The stable sort keeps entries that compare equal by file in their order of registration.
  if (!gInRegisteredOrder)
    std::stable_sort(gBenchmarkFunctions->begin(), gBenchmarkFunctions->end(),
                     [](const Entry& a, const Entry& b) { return RegisteredBefore(a.file, b.file); });
  gInRegisteredOrder = true;
  return *gBenchmarkFunctions;
}

std::string ReportFolder() { return File::GetSpecialFolder(File::kUserPreferencesFolder).Units(); }

void RunBenchmarksTo(const std::string& path, unsigned int pauseMs) {
  // The line of a failed write, with the system's reason.
  const auto failed = [&path](int error) {
    return std::runtime_error(FileFailures::CannotWrite(path, File::CreatePOSIXException(error).what()));
  };
  FILE* report = std::fopen(path.c_str(), "w");
  if (!report) throw failed(errno);
  // Closes the report if a benchmark or a write throws.
  struct Closer {
    FILE* f;
    ~Closer() {
      if (f) std::fclose(f);
    }
  } closer{report};
  sleep_milliseconds(pauseMs);
  for (const Entry& entry : Registered()) {
    const double seconds = entry.benchmark();
    // Seconds become whole microseconds: 0.0015 is written as 1500.
    std::fprintf(report, "%.0f\t%s\n", seconds * 1000000.0, entry.name);
    // Flushing after each line hands finished results to the system before the next benchmark
    // starts.
    if (std::fflush(report) != 0) throw failed(errno);
  }
  // Ownership is dropped before closing, or a failed fclose would lead to a second one on the same
  // stream during unwinding.
  closer.f = nullptr;
  if (std::fclose(report) != 0) throw failed(errno);
}

void RunBenchmarks() { RunBenchmarksTo(ReportFolder() + "/benchmarks.txt", 2000); }

}  // namespace BenchmarkCollector
