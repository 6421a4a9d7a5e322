// The blend dialog: the weight P of the second map, between 0 and 1.
#include "BlendControllers.h"
#include "CoreUIAlerts.h"
#include "CoreUIFields.h"
#include "DialogControllers.h"

namespace Platform {

BlendController::BlendController(const BlendDialogInput* input, BlendDialogOutput* output)
    : BlendControllerBase("Blend", input->firstMap, input->secondMap), input(input), output(output) {
  // Seeds the result, which WindowDidLoad then reads for the field and the difference lists.
  output->weight = input->weight;
}

void BlendController::BuildWindow() {
  SetTitle(UTF8String("Blend"));
  p = AddTextField("p", UTF8String("P"));
  BuildBaseWindow();
}

void BlendController::WindowDidLoad() {
  BlendControllerBase::WindowDidLoad();
  SetUIDoubleValue(p, output->weight, 4);
  UpdateDifferences(output->weight);
}

void BlendController::OkPress() {
  double weight = 0;
  // Written as a negated range so that NaN, which fails both comparisons, is refused as well; 0
  // and 1 themselves are accepted.
  if (!GetUIDoubleValue(p, weight) || !(weight >= 0 && weight <= 1)) {
    Refuse(UTF8String("Legal values for P are between 0.0 and 1.0"), p);
    // The dialog stays open and the output keeps its earlier weight.
    return;
  }
  output->weight = weight;
  StopModal(1);
}

}  // namespace Platform

void Platform::InstallBlendController() {
  CoreUI::InstallDialogController<BlendController, BlendDialogInput, BlendDialogOutput>("Blend");
}
