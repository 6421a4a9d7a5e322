// varmolt benchmark [FILE]: runs the benchmarks and writes their report, by default
// "benchmarks.txt" in the user's preferences folder.
#include <cstdio>

#include "CommandLine.h"
#include "ExportTarget.h"
#include "TestStuff.h"

namespace {

class BenchmarkCommand : public CommandLine::Command {
  void Define(CLI::App& app) override { fReportOption = AddPath(app, "FILE", fReport, "the report to write"); }
  int Run() override {
    if (fReportOption->count() > 0) {
      if (const int refused = TakeOutputNameOverNoDocument(*this, "FILE", fReport, nullptr)) return refused;
    }
    if (!fReport.empty())
      BenchmarkCollector::RunBenchmarksTo(fReport.Units(), 2000);
    else
      BenchmarkCollector::RunBenchmarks();
    std::printf("%zu benchmarks written to %s\n", BenchmarkCollector::Registered().size(),
                fReport.empty() ? (BenchmarkCollector::ReportFolder() + "/benchmarks.txt").c_str() : fReport.c_str());
    return CommandLine::kSucceeded;
  }
  UTF8String fReport;
  CLI::Option* fReportOption = nullptr;
};

const CommandLine::Registration kRegistration{{"benchmark", CommandLine::Group::kApplication,
                                               "run the benchmarks and write their report",
                                               &CommandLine::Make<BenchmarkCommand>}};

}  // namespace
