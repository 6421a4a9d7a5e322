// varmolt export-frames DOC --output-folder DIR [--select I,J] [options] [--yes]: the
// Export Animation Frames dialog on the two chosen maps, into an existing folder; --yes
// continues in one that holds files. It prints what differs between the maps, as the
// dialog lists it, before the frames. The drawn frames stay for a later run to resume
// from.
#include <filesystem>

#include "AnalysisActionCommand.h"
#include "AnalysisDialogs.h"

namespace {

using Control = AnalysisActionCommand::Control;

class ExportFramesCommand : public AnalysisActionCommand {
 public:
  ExportFramesCommand()
      : AnalysisActionCommand(
            "Export Animation Frames needs exactly two selected maps.", &VrmDocumentView::CanExportAnimationFramesAction,
            [](VrmDocumentView& view) {
              PrintBlendDifferences(view, ExportAnimationFramesDialogInput().startFactor);
              view.ExportAnimationFramesAction();
              return true;
            },
            {{"--start-p", "startP", Control::kType, "the first frame's blend (0), typed"},
             {"--end-p", "endP", Control::kType, "the last frame's blend (1), typed"},
             {"--number-of-frames", "numberOfFrames", Control::kType, "how many frames (10), typed"},
             {"--resolution", "resolution", Control::kType, "the frames' resolution (1), typed"},
             {"--resolution-unit-of-measure", "resolutionUnitOfMeasure", Control::kChoose, "the resolution's unit"},
             {"--output-folder", "outputFolder", Control::kType, "the existing folder the frames go to"},
             {"--center-maps", "centerMaps", Control::kPress, "centre the maps"},
             {"--align-coordinate", "alignCoordinate", Control::kPress, "align a coordinate"},
             {"--align-latitude", "alignLatitude", Control::kType, "the aligned coordinate's latitude, typed"},
             {"--align-longitude", "alignLongitude", Control::kType, "the aligned coordinate's longitude, typed"}},
            {"Output folder not empty"}) {}

 private:
  void Define(CLI::App& app) override {
    AnalysisActionCommand::Define(app);
    // The dialog takes a file for a folder that does not exist: the command says what it is.
    app.get_option("--output-folder")->check([](const std::string& path) {
      std::error_code error;
      return std::filesystem::exists(path, error) && !std::filesystem::is_directory(path, error)
                 ? "\"" + path + "\" is a file, not a folder"
                 : std::string();
    });
  }
  int Run() override {
    // The alignment chosen last: a coordinate needs both its fields, which the dialog
    // opens empty.
    std::string chose;
    bool latitude = false, longitude = false;
    for (const CommandLine::Occurrence& given : Given()) {
      const std::string option = ControlOf(given).option;
      if (option == "--center-maps") chose.clear();
      if (option == "--align-coordinate" || option == "--align-latitude" || option == "--align-longitude")
        chose = option;
      latitude = latitude || option == "--align-latitude";
      longitude = longitude || option == "--align-longitude";
    }
    if (!chose.empty() && !(latitude && longitude))
      return Refuse(chose + " needs " +
                    (!latitude && !longitude ? "--align-latitude and --align-longitude"
                     : latitude              ? "--align-longitude"
                                             : "--align-latitude"));
    return AnalysisActionCommand::Run();
  }
  bool Prepare() override {
    AnalysisActionCommand::Prepare();
    for (const CommandLine::DialogStep& step : fSteps)
      if (step.kind == CommandLine::DialogStep::kType && step.label.Units() == "outputFolder")
        fFolder = step.value.Units();
    return true;
  }
  std::vector<std::string> Outputs() const override { return {fFolder + "/"}; }
  int Finish(int status) override {
    if (status == CommandLine::kSucceeded)
      Say(status, "the temporary frames (Animation-tempframe-*.tif) stay in " + fFolder);
    return status;
  }
  std::string fFolder;
};

const CommandLine::Registration kRegistration{{"export-frames", CommandLine::Group::kAnalysis,
                                               "export the animation frames blending the two chosen maps",
                                               &CommandLine::Make<ExportFramesCommand>}};

}  // namespace
