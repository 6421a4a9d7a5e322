// varmolt benchmark [FILE]: runs the benchmarks and writes their report, by default
// "benchmarks.txt" in the user's preferences folder.
#include <cstdio>

#include "CommandLine.h"
#include "ErrorMessages.h"
#include "ExportTarget.h"
#include "FileFailures.h"
#include "TestStuff.h"

namespace {

class BenchmarkCommand : public CommandLine::Command {
  void Define(CLI::App& app) override { fReportOption = AddPath(app, "FILE", fReport, "the report to write"); }
  int Run() override {
    if (fReportOption->count() > 0) {
      if (const int refused = TakeOutputNameOverNoDocument(*this, "FILE", fReport, nullptr)) return refused;
    }
    const std::string report =
        fReport.empty() ? BenchmarkCollector::ReportFolder() + "/benchmarks.txt" : fReport.Units();
    try {
      BenchmarkCollector::RunBenchmarksTo(report, 2000);
    } catch (const std::exception& e) {
      // The report's failed write is said in its own line; another failure as posted.
      const UTF8String text = ErrorMessages::StringFromException(e);
      const bool written = text.Units().rfind(FileFailures::CannotWrite(report, ""), 0) == 0;
      ErrorMessages::Pending::PostShownAs(text, written ? text : UTF8String());
      return CommandLine::kFailed;
    }
    std::printf("%zu benchmarks written to %s\n", BenchmarkCollector::Registered().size(), report.c_str());
    return CommandLine::kSucceeded;
  }
  UTF8String fReport;
  CLI::Option* fReportOption = nullptr;
};

const CommandLine::Registration kRegistration{{"benchmark", CommandLine::Group::kApplication,
                                               "run the benchmarks and write their report",
                                               &CommandLine::Make<BenchmarkCommand>}};

}  // namespace
