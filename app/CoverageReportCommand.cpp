// varmolt coverage-report [BASE [OUTPUT]]: stands in for the Test menu's dialog, the
// operands replacing its two fields.
#include "CommandLine.h"
#include "ErrorMessages.h"
#include "ExportTarget.h"
#include "FileFailures.h"
#include "StyleHierarchy.h"

namespace {

// Takes two operands that may be left out, settles where to read and where to write, then has
// StyleHierarchyTesting produce the report. Both checks come before the writing starts, so a
// refusal leaves without a report begun. An exception thrown while writing is posted and turned
// into status 1.
class CoverageReportCommand : public CommandLine::Command {
  void Define(CLI::App& app) override {
    fBaseGiven = AddPath(app, "BASE", fBase, "the folder of vector databases to classify");
    fOutputOption = AddPath(app, "OUTPUT", fOutput, "the report to write");
  }
  int Run() override {
    // The count, not the text, tells whether BASE was given, so an empty BASE still goes through
    // the folder check instead of silently meaning the default folder.
    if (fBaseGiven->count() > 0 && !IsFolderGiven("BASE", fBase)) return CommandLine::kRefused;
    if (fOutputOption->count() > 0) {
      if (const int refused = TakeOutputNameOverNoDocument(*this, "OUTPUT", fOutput, nullptr)) return refused;
    }
    const UTF8String output = fOutput.empty() ? StyleHierarchyTesting::DefaultCoverageReportOutput() : fOutput;
    try {
      // Writing gets the same path as the report call inside it.
      FileFailures::Writing(output.Units(), [&](FileFailures::WriteWatch&) {
        StyleHierarchyTesting::CreateDatabaseCoverageReport(
            fBase.empty() ? StyleHierarchyTesting::DefaultCoverageReportBase() : fBase, output);
      });
    } catch (const std::exception& e) {
      ErrorMessages::Pending::PostException(e);  // as the menu action posts it
      return CommandLine::kFailed;
    }
    return CommandLine::kSucceeded;
  }
  UTF8String fBase, fOutput;
  const CLI::Option* fBaseGiven = nullptr;
  CLI::Option* fOutputOption = nullptr;
};

const CommandLine::Registration kRegistration{
    {"coverage-report", CommandLine::Group::kDeveloper,
     "report how the coverage definitions classify the vector databases under BASE",
     &CommandLine::Make<CoverageReportCommand>}};

}  // namespace
