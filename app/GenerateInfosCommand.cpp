// varmolt generate-infos --source DIR --results DIR: the document view's Generate Infos
// command: the two options answer the source and the results folder choosers, in that
// order; the special settings choose what the run makes, and its report goes to
// standard output.
#include "CommandLine.h"
#include "GenerateProjectionInfo.h"
#include "HeadlessUI.h"
#include "ThreadStuff.h"

namespace {

using namespace CommandLine;

class GenerateInfosCommand : public Command {
  void Define(CLI::App& app) override {
    fSourceGiven = AddPath(app, "--source", fSource, "the folder of the pages' texts");
    fResultsGiven = AddPath(app, "--results", fResults, "the folder the pages are written to");
  }
  int Run() override {
    // The choosers offer existing folders only.
    for (const auto& [option, folder] : {std::pair{fSourceGiven, &fSource}, std::pair{fResultsGiven, &fResults}})
      if (option->count() > 0 && !IsFolderGiven(option->get_name().c_str(), *folder)) return kRefused;
    Platform::QueueFolderPanelAnswer(fSource);
    Platform::QueueFolderPanelAnswer(fResults);
    try {
      GenerateProjectionInfo::RunGenerateInfos(&Loop);
    } catch (const cancel_exception&) {
    }
    return kSucceeded;
  }
  UTF8String fSource, fResults;
  const CLI::Option* fSourceGiven = nullptr;
  const CLI::Option* fResultsGiven = nullptr;
};

const Registration kRegistration{{"generate-infos", Group::kDeveloper,
                                  "write the projection information pages (special settings \"projection_info/...\" "
                                  "choose what) from the source folder's texts",
                                  &Make<GenerateInfosCommand>}};

}  // namespace
