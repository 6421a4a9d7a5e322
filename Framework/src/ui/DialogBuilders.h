#pragma once
// Small builders of described dialogs: a titled dialog, a titled pop-up of choices, a
// number field and the dialog's OK test.
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "DynamicUI.h"
#include "Formatting.h"

namespace DynamicUI {

inline std::shared_ptr<Dialog> NewDialog(const char* title) {
  auto dialog = std::make_shared<Dialog>();
  dialog->SetTitle(UTF8String(title));
  return dialog;
}

// Appended to the dialog, with the choice at selection selected.
inline std::shared_ptr<PopUpControl> AddPopUp(Dialog& dialog, const char* title,
                                              const std::vector<const char*>& choices, std::size_t selection) {
  auto popUp = std::make_shared<PopUpControl>();
  popUp->SetTitle(UTF8String(title));
  for (const char* choice : choices) popUp->AddChoice(UTF8String(choice));
  popUp->SetCurrentSelection(selection);
  dialog.AddControl(popUp);
  return popUp;
}

// A number as a field shows it: empty for NaN.
inline UTF8String NumberText(double value) {
  return std::isnan(value) ? UTF8String() : Formatting::StringPrintf("%.15g", value);
}

// The whole text, blanks after it allowed, as a finite number.
inline bool ParseNumber(const UTF8String& text, double& value) {
  const char* start = text.c_str();
  char* end = nullptr;
  const double v = std::strtod(start, &end);
  if (end == start) return false;
  while (*end == ' ') ++end;
  if (*end != 0 || !std::isfinite(v)) return false;
  value = v;
  return true;
}

// A number shown as text; left as shown it keeps its exact value.
class NumberField {
 public:
  NumberField(Dialog& dialog, const char* title, double value) : fValue(value), fShown(NumberText(value)) {
    fControl = std::make_shared<TextControl>(true);
    fControl->SetTitle(UTF8String(title));
    fControl->SetText(fShown);
    dialog.AddControl(fControl);
  }
  bool Changed() const { return fControl->GetText() != fShown; }
  bool IsEmpty() const { return fControl->GetText().Units().find_first_not_of(' ') == std::string::npos; }
  // False when the text is not a number.
  bool Get(double& value) const {
    if (!Changed()) {
      value = fValue;
      return true;
    }
    return ParseNumber(fControl->GetText(), value);
  }

 private:
  double fValue;
  UTF8String fShown;
  std::shared_ptr<TextControl> fControl;
};

// The dialog's OK test: check answers an empty message when all is well.
template <class Check>
void SetCheck(Dialog& dialog, Check check) {
  dialog.SetValidationFunction([check](UTF8String& message) {
    message = check();
    return message.Units().empty();
  });
}

}  // namespace DynamicUI
