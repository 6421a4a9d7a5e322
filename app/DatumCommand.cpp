// varmolt datum DOC [--select I,J] [options]: the Datum dialog on the chosen maps; an
// ellipsoid, geodetic datum and transformation by name or EPSG code, or typed axes and
// a seven-parameter shift, and for a map the auxiliary latitude.
#include "DialogWindowCommand.h"

namespace {

using namespace DialogWindows;

class DatumCommand : public DialogWindowCommand {
 public:
  DatumCommand()
      : DialogWindowCommand(
            Runs::kMapSetting,
            Outlets(Outlet::kChoose, {"ellipsoid", "ellipsoidCodes", "datum", "datumCodes", "transform"}) +
                Outlets(Outlet::kPress, {"semimajorButton", "semiminorButton", "flatteningButton", "noAuxiliary",
                                         "authalicAuxiliary", "conformalAuxiliary", "geocentricAuxiliary",
                                         "parametricAuxiliary", "rectifyingAuxiliary"}) +
                Outlets(Outlet::kText, {"semimajor", "semiminor", "flattening", "deltaX", "deltaY", "deltaZ",
                                        "rotateX", "rotateY", "rotateZ", "scale"})) {}

 private:
  // The dialog holds one of its axis fields, the semimajor axis at first and again
  // after each pop-up choice, and the held one takes no typing: as a user would,
  // typing into it first holds another (the semiminor axis, else the semimajor axis).
  bool AddSteps(const Outlet& o, const std::vector<std::string>& values, std::vector<DialogStep>& steps) override {
    const std::string& outlet = o.outlet;
    if (o.kind == Outlet::kChoose && outlet != "transform") {
      fHeld = "semimajor";
    } else if (o.kind == Outlet::kPress && outlet.size() > 6 && outlet.compare(outlet.size() - 6, 6, "Button") == 0) {
      fHeld = outlet.substr(0, outlet.size() - 6);
    } else if (o.kind == Outlet::kText && outlet == fHeld) {
      fHeld = outlet == "semimajor" ? "semiminor" : "semimajor";
      steps.push_back(DialogStep::Press(UTF8String(fHeld + "Button")));
    }
    return DialogWindowCommand::AddSteps(o, values, steps);
  }

  std::string fHeld = "semimajor";
};

const CommandLine::Registration kRegistration{{"datum", CommandLine::Group::kMapDialogs,
                                               "set the chosen maps' datum and auxiliary latitude",
                                               &CommandLine::Make<DatumCommand>}};

}  // namespace
