/*
 * Collects named benchmark functions, runs them in registration order and writes one line per
 * benchmark to a report in the user's configuration folder. Registration has to come before the
 * run, which walks the list as it stands.
 */
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "TestStuff.h"
#include "ThreadStuff.h"

namespace BenchmarkCollector {
namespace {

// Null before any dynamic initialisation, so static initialisers in other source files can
// register in whatever order they run.
std::vector<Entry>* gBenchmarkFunctions = nullptr;

class BenchmarkDestroyer {
 public:
  ~BenchmarkDestroyer() {
    delete gBenchmarkFunctions;
    gBenchmarkFunctions = nullptr;
  }
};
BenchmarkDestroyer benchmarkDestroyer;

// Creates each level in turn: "/a/b" makes "/a", then "/a/b". The result of mkdir is ignored, so
// existing folders do no harm.
void MakeFolders(const std::string& path) {
  for (std::size_t i = 1; i <= path.size(); ++i)
    if (i == path.size() || path[i] == '/') mkdir(path.substr(0, i).c_str(), 0755);
}

}  // namespace

void RegisterBenchmarkFunction(const char* name, BenchmarkFunction benchmark) {
  if (!gBenchmarkFunctions) gBenchmarkFunctions = new std::vector<Entry>;
  gBenchmarkFunctions->push_back(Entry{name, benchmark});
}

const std::vector<Entry>& Registered() {
  static const std::vector<Entry> none;
  return gBenchmarkFunctions ? *gBenchmarkFunctions : none;
}

std::string ReportFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string root;
  // An empty variable counts as unset.
  if (config && *config) {
    root = config;
  } else {
    const char* home = std::getenv("HOME");
    root = std::string(home ? home : "") + "/.config";
  }
  const std::string folder = root + "/Preferences/Orvelstrande/Varmolt/Version 3";
  MakeFolders(folder);
  return folder;
}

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
    // Seconds become whole microseconds: 0.0025 is written as 2500.
    std::fprintf(report, "%.0f\t%s\n", seconds * 1000000.0, entry.name);
    // Flushed per line, so finished results survive a crash in a later benchmark.
    std::fflush(report);
  }
}

void RunBenchmarks() { RunBenchmarksTo(ReportFolder() + "/benchmarks.txt", 2000); }

}  // namespace BenchmarkCollector
