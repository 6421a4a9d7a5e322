#include "MapSettingDialogs.h"

#include "CoreUI/BoundariesDialogCore.h"
#include "CoreUI/DialogFrame.h"
#include "CoreUI/DynamicUI.h"
#include "SphericalTransform.h"

namespace {

using DynamicUI::Dialog;
using DynamicUI::PopUpControl;
using DynamicUI::TextControl;

// The dialog's controls with what they showed at first, to tell an edit from OK alone.
class Controls {
 public:
  explicit Controls(const char* title) : fDialog(std::make_shared<Dialog>()) { fDialog->SetTitle(UTF8String(title)); }

  std::shared_ptr<TextControl> Text(const char* title, const UTF8String& text) {
    auto control = std::make_shared<TextControl>(true);
    control->SetTitle(UTF8String(title));
    control->SetText(text);
    fDialog->AddControl(control);
    fTexts.push_back({control, text});
    return control;
  }
  std::shared_ptr<PopUpControl> PopUp(const char* title, std::initializer_list<const char*> choices,
                                      std::size_t selection) {
    auto control = std::make_shared<PopUpControl>();
    control->SetTitle(UTF8String(title));
    for (const char* choice : choices) control->AddChoice(UTF8String(choice));
    control->SetCurrentSelection(selection);
    fDialog->AddControl(control);
    fPopUps.push_back({control, selection});
    return control;
  }
  bool Edited() const {
    for (const auto& [control, shown] : fTexts)
      if (control->GetText() != shown) return true;
    for (const auto& [control, shown] : fPopUps)
      if (control->GetCurrentSelection() != shown) return true;
    return false;
  }
  // check answers an empty message when the values are acceptable.
  template <class Check>
  bool Run(Check check) {
    fDialog->SetValidationFunction([check](UTF8String& message) {
      message = check();
      return message.Units().empty();
    });
    return DynamicUI::RunDialog(fDialog);
  }

 private:
  std::shared_ptr<Dialog> fDialog;
  std::vector<std::pair<std::shared_ptr<TextControl>, UTF8String>> fTexts;
  std::vector<std::pair<std::shared_ptr<PopUpControl>, std::size_t>> fPopUps;
};

const ProjectionCenter kOrigin(vrm::Latitude(0), vrm::Longitude(0), vrm::Radians(0));

}  // namespace

bool RunBoundariesDialog(const BoundariesDialogInput* input, BoundariesDialogOutput* output) {
  typedef CoreBoundariesDialogHelper Helper;
  Helper helper(input->naturalBoundary, input->userPath,
                std::make_shared<CoordinateRotation>(kOrigin, input->center),
                std::make_shared<CoordinateRotation>(input->center, kOrigin), input->policy);
  Controls controls("Boundaries");
  auto kind = controls.PopUp("Boundary", {"Unconstrained", "Corners", "Circle", "Custom"},
                             helper.mode > Helper::kNoMode ? std::size_t(helper.mode - 1) : 0);
  auto north = controls.Text("North", helper.northCornerText), south = controls.Text("South", helper.southCornerText),
       west = controls.Text("West", helper.westCornerText), east = controls.Text("East", helper.eastCornerText);
  auto latitude = controls.Text("Latitude", helper.smallCircleLatitudeText),
       longitude = controls.Text("Longitude", helper.smallCircleLongitudeText),
       radius = controls.Text("Radius", helper.smallCircleRadiusText);
  auto custom = controls.Text("Custom boundary", helper.customBoundaryText);
  auto policy = controls.PopUp("Interpretation", {"Relative to the graticule", "Moves with the projection center"},
                               input->policy == 1 ? 1 : 0);
  std::shared_ptr<PopUpControl> cropping;
  if (input->cropping) cropping = controls.PopUp("Cropping", {"Keep", "Off"}, 0);
  BoundariesDialogOutput result{input->userPath, input->policy, input->cropping};
  const bool accepted = controls.Run([&]() -> UTF8String {
    if (!controls.Edited()) {
      result = {input->userPath, input->policy, input->cropping};
      return UTF8String();
    }
    helper.northCornerText = north->GetText();
    helper.southCornerText = south->GetText();
    helper.westCornerText = west->GetText();
    helper.eastCornerText = east->GetText();
    helper.smallCircleLatitudeText = latitude->GetText();
    helper.smallCircleLongitudeText = longitude->GetText();
    helper.smallCircleRadiusText = radius->GetText();
    helper.customBoundaryText = custom->GetText();
    helper.SetUserPathInterpretation(static_cast<BoundaryPolicy>(policy->GetCurrentSelection()));
    helper.mode = static_cast<Helper::Mode>(kind->GetCurrentSelection() + 1);
    switch (helper.mode) {
      case Helper::kCorners: helper.CornersChange(); break;
      case Helper::kCircle: helper.CircleChange(); break;
      case Helper::kCustom: helper.CustomChange(); break;
      default: helper.UnconstrainedChange(); break;
    }
    if (!helper.refusal.Units().empty()) return helper.refusal;
    if (!helper.userPathSpec) return UTF8String("The boundary is not valid.");
    result = {helper.userPathSpec, helper.policy,
              cropping && cropping->GetCurrentSelection() == 0 ? input->cropping : nullptr};
    return UTF8String();
  });
  if (!accepted) return false;
  *output = result;
  return true;
}

bool RunDatumDialog(const DatumDialogInput* input, DatumDialogOutput* output) {
  return CoreUI::RunInstalledDialog(UTF8String("Datum"), input, output);
}
