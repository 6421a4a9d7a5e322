// varmolt change-projection DOC [--select I,J] [--projection NAME] [options]: the Change
// Projection dialog on the chosen maps, the catalogue row of NAME selected. Without
// --projection it prints the catalogue's outline as the dialog shows it, a class,
// family or projection a line, each projection by the full name --projection takes.
#include <cstdio>

#include "DialogWindowCommand.h"
#include "ProjectionHierarchy.h"

namespace {

using namespace DialogWindows;

class ChangeProjectionCommand : public DialogWindowCommand {
 public:
  ChangeProjectionCommand()
      : DialogWindowCommand(Runs::kChangeProjection,
                            Outlets(Outlet::kProjection, {"projection"}) +
                                Outlets(Outlet::kOnOff, {"retainBoundaries", "retainDatum", "retainInterruptions",
                                                         "retainProjectionCenter", "retainParameters"}) +
                                Outlets(Outlet::kPress, {"all=allButton", "none=noneButton"})) {}

 private:
  int Report(const std::vector<Platform::ShownWindow>&, int status) override {
    for (const CommandLine::Occurrence& given : Given())
      if (given.tag == 0) return status;  // a projection was chosen
    const auto catalogue = ProjectionHierarchy::ConstructCurrent();
    for (const auto& cls : catalogue->fChildren) {
      std::printf("%s\n", cls->GetLocalizedName().c_str());
      for (const auto& child : cls->fChildren) {
        const auto family = child->Family();
        std::printf("  %s\n", (family ? child->GetLocalizedName() : child->GetCanonicalName()).c_str());
        if (family)
          for (const auto& projection : family->fChildren)
            std::printf("    %s\n", projection->GetCanonicalName().c_str());
      }
    }
    return status;
  }
};

const CommandLine::Registration kRegistration{
    {"change-projection", CommandLine::Group::kMapDialogs,
     "give the chosen maps another projection of the catalogue, keeping the parts asked for; without --projection "
     "print the catalogue's names",
     &CommandLine::Make<ChangeProjectionCommand>}};

}  // namespace
