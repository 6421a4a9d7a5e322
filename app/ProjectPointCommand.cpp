// varmolt project-point DOC [--select I] [--latitude D --longitude D]...: the Project
// Point dialog on the chosen map, a calculator: each point is projected as soon as both
// of its fields are typed, and printed on a line of its own after the point as the
// fields show it. Nothing is written.
#include <cstdio>

#include "DialogWindowCommand.h"

namespace {

using namespace DialogWindows;

class ProjectPointCommand : public DialogWindowCommand {
 public:
  ProjectPointCommand()
      : DialogWindowCommand(Runs::kMapSetting,
                            Outlets(Outlet::kText, {"latitude=latitudeField", "longitude=longitudeField"})) {}

 private:
  bool AddSteps(const Outlet& o, const std::vector<std::string>& values, std::vector<DialogStep>& steps) override {
    DialogWindowCommand::AddSteps(o, values, steps);
    (o.outlet == "latitudeField" ? fLatitude : fLongitude) = true;
    if (fLatitude && fLongitude) {
      steps.push_back(DialogStep::Okay());
      fLatitude = fLongitude = false;
    }
    return true;
  }
  void Finish(std::vector<DialogStep>& steps) override {
    if (steps.empty() || steps.back().kind != DialogStep::kOkay) steps.push_back(DialogStep::Okay());
  }
  // OK keeps the calculator open: a point it refused shows its error.
  bool Refused(const Platform::ShownWindow&) const override { return CommandLine::ErrorAlertShown(); }
  int Report(const std::vector<Platform::ShownWindow>& windows, int status) override {
    if (windows.empty()) return status;
    for (const auto& shown : windows.back().afterOkPresses)
      std::printf("latitude %s, longitude %s: x %s, y %s\n", Platform::ShownText(shown, "latitudeField").c_str(),
                  Platform::ShownText(shown, "longitudeField").c_str(), Platform::ShownText(shown, "xField").c_str(),
                  Platform::ShownText(shown, "yField").c_str());
    return status;
  }

  bool fLatitude = false, fLongitude = false;  // typed for the point not yet projected
};

const CommandLine::Registration kRegistration{
    {"project-point", CommandLine::Group::kAnalysis,
     "print the chosen map's projected x and y of each point (degrees, N/S and E/W): the projection's plane "
     "coordinates on a sphere of radius 1, or an ellipsoid of semi-major axis 1, before the map's scale",
     &CommandLine::Make<ProjectPointCommand>}};

}  // namespace
