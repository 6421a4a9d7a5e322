// The nominal scale dialog: the scale as a ratio, km per cm, m per mm, miles per inch
// or the radius of the printed globe, and whether the resolution or the map stays.
#include <cmath>

#include "CoreUIAlerts.h"
#include "CoreUIFields.h"
#include "DialogFrame.h"
#include "ModalDialogs.h"
#include "DialogControllers.h"
#include "Formatting.h"
#include "Preferences.h"

namespace {

// Shows one scale in five equivalent forms and keeps them in step while the user types. The common
// value is output->scale: ControlTextDidChange converts the edited field into it, and the other
// fields are then recomputed from it. The output resolution follows each time, either kept as it
// was or adjusted to the new scale, depending on the radio buttons. OkPress refuses unusable
// numbers, stores the radio choice under this key for the next opening, and closes.
const char kPreservesMap[] = "globalMapScaleDialogPreservesMap";

class GlobalMapScaleController : public CoreUI::DialogController {
 public:
  GlobalMapScaleController(const GlobalMapScaleDialogInput* input, GlobalMapScaleDialogOutput* output)
      : DialogController(UTF8String("GlobalMapScale")), input(input), output(output) {}

 protected:
  void BuildWindow() override {
    SetTitle(UTF8String("Nominal Scale"));
    scaleRatioDenominator = AddTextField("scaleRatioDenominator", UTF8String("Scale 1 :"));
    scaleKMperCM = AddTextField("scaleKMperCM", UTF8String("Kilometres per centimetre"));
    scaleMperMM = AddTextField("scaleMperMM", UTF8String("Metres per millimetre"));
    scaleMIperIN = AddTextField("scaleMIperIN", UTF8String("Miles per inch"));
    radius = AddTextField("radius", UTF8String("Globe radius (metres)"));
    AddRadioButton("preserveResolution", UTF8String("Preserve resolution"), 1,
                   [this] { PopulateResolutionStuffPreserving(true); });
    AddRadioButton("preserveMap", UTF8String("Preserve map"), 1, [this] { PopulateResolutionStuffPreserving(false); });
    currentMapResolution = AddStaticText("currentMapResolution", UTF8String("Current map resolution: ^1"));
    resolutionWillChangeTo = AddStaticText("resolutionWillChangeTo", UTF8String("Resolution will change to: ^1"));
    AddOkayCancel();
  }

  void WindowDidLoad() override {
    // The labels are also the templates. They must be read before the first substitution, which
    // overwrites the ^1 in the labels themselves.
    currentMapResolutionTemplate = GetUIStringValue(currentMapResolution);
    resolutionWillChangeToTemplate = GetUIStringValue(resolutionWillChangeTo);
    output->scale = input->scale;
    // Null matches no control, so all five scale fields are filled.
    PopulateAllFieldsExcept(nullptr);
    const bool preservesMap = Preferences::Default()->Get<bool>(kPreservesMap, false);
    SetState("preserveResolution", !preservesMap);
    SetState("preserveMap", preservesMap);
    // Runs last because it needs the templates, the scale and the radio state set above.
    PopulateResolutionStuffPreserving(State("preserveResolution"));
  }

  // The edited field is left alone while the others change, so the text under the cursor is not
  // reformatted during typing.
  void ControlTextDidChange(void* control) override {
    double v = 0;
    const bool scaleField = control == scaleRatioDenominator || control == scaleKMperCM || control == scaleMperMM ||
                            control == scaleMIperIN || control == radius;
    if (scaleField) {
      if (GetUIDoubleValue(control, v)) {
        // Each branch inverts the matching formula in PopulateAllFieldsExcept, so the two must
        // change together. Typing 0.5 kilometres per centimetre gives 1 / (0.5 * 100000), a scale
        // of 1:50000. A ratio denominator of 0 gives scale 0, which blanks the other fields.
        if (control == scaleRatioDenominator)
          output->scale = v == 0 ? 0 : 1 / v;
        else if (control == scaleKMperCM)
          output->scale = 1 / (v * 100000);
        else if (control == scaleMperMM)
          output->scale = 1 / (v * 1000);
        else if (control == scaleMIperIN)
          output->scale = 1 / (v * 63360);
        else
          output->scale = v / input->scaleToRadius;
        scaleFrom = control;
        PopulateAllFieldsExcept(control);
      } else {
        // Text that is no number has no equivalent, so the other fields are blanked rather than
        // left showing an older scale.
        ClearAllFieldsExcept(control);
      }
    }
    PopulateResolutionStuffPreserving(State("preserveResolution"));
  }

  void OkPress() override {
    // An infinite scale or resolution is as unusable as a zero one.
    if (!(output->scale > 0) || !(output->resolution > 0) || !std::isfinite(output->scale) ||
        !std::isfinite(output->resolution)) {
      Refuse(UTF8String("Invalid scale."), scaleFrom);  // the resolution follows the scale
      return;
    }
    // The choice is remembered only when the dialog is accepted.
    Preferences::Default()->Set<bool>(kPreservesMap, State("preserveMap"));
    StopModal(1);
  }

 private:
  std::vector<void*> ScaleFields() const {
    return {scaleRatioDenominator, scaleKMperCM, scaleMperMM, scaleMIperIN, radius};
  }

  // Writes the current scale into each scale field but the given one. For 1:50000 that is 50000,
  // 0.5 kilometres per centimetre, 50 metres per millimetre and about 0.789141 miles per inch.
  void PopulateAllFieldsExcept(void* field) {
    const double s = output->scale;
    // Written as a negation so that NaN, like zero and negative scales, clears the fields instead
    // of being divided by.
    if (!(s > 0)) {
      ClearAllFieldsExcept(field);
      return;
    }
    const struct {
      void* control;
      double value;
      unsigned decimals;
    } shown[] = {{scaleRatioDenominator, 1 / s, 4},
                 {scaleKMperCM, 1 / s / 100000, 6},
                 {scaleMperMM, 1 / s / 1000, 6},
                 {scaleMIperIN, 1 / s / 63360, 6},
                 {radius, s * input->scaleToRadius, 9}};
    for (const auto& f : shown)
      if (f.control != field) SetUIDoubleValue(f.control, f.value, f.decimals);
  }

  void ClearAllFieldsExcept(void* field) {
    for (void* control : ScaleFields())
      if (control != field) ClearUIField(control);
  }

  // Sets output->resolution and the two labels. It must run after each change of scale, since the
  // second branch depends on it.
  void PopulateResolutionStuffPreserving(bool preserving) {
    SetUIStringValue(currentMapResolution, Formatting::Substitute(currentMapResolutionTemplate,
                                                                  VrmPrefs::UserResolutionString(input->resolution)));
    if (preserving) {
      output->resolution = input->resolution;
      ClearUIField(resolutionWillChangeTo);
    } else {
      // Keeps resolution times scale constant, so the map keeps its size in pixels. Going from
      // 1:100000 to 1:50000 doubles the scale, and a resolution of 300 becomes 150.
      output->resolution = input->resolution * input->scale / output->scale;
      SetUIStringValue(resolutionWillChangeTo,
                       Formatting::Substitute(resolutionWillChangeToTemplate,
                                              VrmPrefs::UserResolutionString(output->resolution)));
    }
  }

  const GlobalMapScaleDialogInput* input;
  GlobalMapScaleDialogOutput* output;
  void *scaleRatioDenominator = nullptr, *scaleKMperCM = nullptr, *scaleMperMM = nullptr, *scaleMIperIN = nullptr,
       *radius = nullptr, *currentMapResolution = nullptr, *resolutionWillChangeTo = nullptr;
  UTF8String currentMapResolutionTemplate, resolutionWillChangeToTemplate;
  void* scaleFrom = nullptr;  // the field the scale was last typed into; null: as it opened
};

}  // namespace

void Platform::InstallGlobalMapScaleController() {
  CoreUI::InstallDialogController<GlobalMapScaleController, GlobalMapScaleDialogInput,
                                  GlobalMapScaleDialogOutput>("GlobalMapScale");
}
