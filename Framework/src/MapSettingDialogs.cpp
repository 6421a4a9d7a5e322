/*
 * Runs the boundaries dialog, by its installed name, and the datum dialog, which is built here.
 * Controls remembers what each control showed at first, so the datum dialog can tell a real edit
 * from a bare OK. The check computes the result while the dialog runs, and the output is written
 * only after the dialog is accepted.
 */
#include "MapSettingDialogs.h"

#include <array>

#include "CoreUI/DialogFrame.h"
#include "CoreUI/DynamicUI.h"
#include "Formatting.h"

namespace {

using DynamicUI::Dialog;
using DynamicUI::PopUpControl;
using DynamicUI::TextControl;

// The dialog's controls with what they showed at first, to tell an edit from OK alone.
class Controls {
 public:
  explicit Controls(const char* title) : fDialog(std::make_shared<Dialog>()) { fDialog->SetTitle(UTF8String(title)); }

  // The text is stored beside the control as the baseline for Edited; a control added to the
  // dialog by another way would not be noticed there.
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
  // Compares values, not events: a text changed and then typed back counts as unedited.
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
    // The check is copied into the dialog, but what it captured by reference must outlive Run. An
    // empty message is what lets OK through.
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

}  // namespace

bool RunBoundariesDialog(const BoundariesDialogInput* input, BoundariesDialogOutput* output) {
  return CoreUI::RunInstalledDialog(UTF8String("Boundaries"), input, output);
}

namespace {

// The pop-up's items after "Recommended", by code.
constexpr std::array<AuxiliaryLatitudes, 6> kLatitudeChoices = {
    AuxiliaryLatitudes::None,       AuxiliaryLatitudes::Conformal,  AuxiliaryLatitudes::Authalic,
    AuxiliaryLatitudes::Rectifying, AuxiliaryLatitudes::Parametric, AuxiliaryLatitudes::Geocentric};

// The name the datum's constructor takes back.
UTF8String DatumText(const Datum& datum) {
  // Prefers a known datum name, with "::" and the transform's name when there is one, then a known
  // ellipsoid's name, and last the name the datum itself carries.
  const auto [datumName, transformName] = FindGeodeticTransform(datum);
  if (!datumName.Units().empty())
    return transformName.Units().empty() ? datumName : datumName + "::" + transformName;
  const UTF8String ellipsoid = FindEllipsoid(datum.Get());
  return ellipsoid.Units().empty() ? datum.Get().Name() : ellipsoid;
}

}  // namespace

bool RunDatumDialog(const DatumDialogInput* input, DatumDialogOutput* output) {
  Controls controls("Datum");
  const UTF8String shown = input->datum ? DatumText(*input->datum) : UTF8String();
  auto name = controls.Text("Datum", shown);
  // Position 0 is "Recommended", so a code sits one place after its index in kLatitudeChoices:
  // Authalic, index 2, is selected as 3. A code not in the table stays at 0.
  std::size_t selection = 0;
  for (std::size_t i = 0; i < kLatitudeChoices.size(); ++i)
    if (kLatitudeChoices[i] == input->auxiliaryLatitudes) selection = i + 1;
  auto latitudes = controls.PopUp(
      "Auxiliary latitudes",
      {"Recommended", "None", "Conformal", "Authalic", "Rectifying", "Parametric", "Geocentric"}, selection);
  DatumDialogOutput result{input->datum, input->auxiliaryLatitudes};
  const bool accepted = controls.Run([&]() -> UTF8String {
    // OK alone returns the input's own datum and code, without rebuilding the datum from its name
    // or replacing a code that shows as "Recommended".
    if (!controls.Edited()) {
      result = {input->datum, input->auxiliaryLatitudes};
      return UTF8String();
    }
    std::shared_ptr<const Datum> datum = input->datum;
    const bool newDatum = name->GetText() != shown;
    if (newDatum) {
      try {
        // The constructor throws for a name it can't use; that becomes the message, and result
        // keeps its earlier value.
        datum = std::make_shared<Datum>(name->GetText());
      } catch (const std::exception&) {
        return Formatting::Substitute(UTF8String("There is no datum or ellipsoid named ^1."), name->GetText());
      }
    }
    const std::size_t chosen = latitudes->GetCurrentSelection();
    AuxiliaryLatitudes code = input->auxiliaryLatitudes;
    // A new datum with the latitudes left alone asks again, since the code shown belonged to the
    // old datum. If Conformal was shown at 2, a new datum with 2 still selected goes to the asker,
    // while picking 3 takes kLatitudeChoices[2], Authalic. Without an asker or a datum the code is
    // Unspecified.
    if (chosen == 0 || (newDatum && chosen == selection))
      code = input->asker && datum ? (*input->asker)(*datum) : AuxiliaryLatitudes::Unspecified;
    else if (chosen <= kLatitudeChoices.size())
      code = kLatitudeChoices[chosen - 1];
    result = {datum, code};
    return UTF8String();
  });
  if (!accepted) return false;
  *output = result;
  return true;
}
