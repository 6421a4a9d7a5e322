// varmolt test [NAME]: the registered self-tests, or those registered under NAME; the
// report ends with "N passed, N failed".
#include "CommandLine.h"
#include "Platform.h"
#include "TestStuff.h"

namespace {

class TestCommand : public CommandLine::Command {
  void Define(CLI::App& app) override {
    fOnlyOption = app.add_option("NAME", fOnly, "only the tests of this name")->type_name("");
  }
  int Run() override {
    if (fOnlyOption->count() > 0 && fOnly.empty())
      return Refuse("NAME needs a self-test's name (varmolt test runs them all)");
    if (!fOnly.empty() && !TestCollector::IsRegistered(fOnly.c_str()))
      return Refuse("no self-test is named " + fOnly + " (varmolt test runs them all)");
    const int status = TestCollector::RunFromCommandLine(fOnly.empty() ? nullptr : fOnly.c_str());
    Platform::RunMainLoopFor(0);  // show what was posted, as the main thread's drain would
    return status;
  }
  std::string fOnly;
  const CLI::Option* fOnlyOption = nullptr;
};

const CommandLine::Registration kRegistration{{"test", CommandLine::Group::kApplication,
                                               "run the registered self-tests (or those named NAME)",
                                               &CommandLine::Make<TestCommand>}};

}  // namespace
