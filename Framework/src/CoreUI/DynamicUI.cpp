/*
 * Shows a described dialog through the installed backend and moves values between its controls and
 * the backend's. Bind creates the backend controls from the model values. On OK, every value is
 * converted, then written to the model controls, and then the validation functions of the controls
 * and the dialog run. A refusal at any stage puts the earlier values back and keeps the dialog
 * open, so the model holds the new values only after an accepted OK.
 */
#include "DynamicUI.h"

#include <cmath>

#include "CoreUIAlerts.h"
#include "ErrorMessages.h"
#include "Formatting.h"
#include "ThreadStuff.h"
#include "UIBackend.h"
#include "VrmAssert.h"

namespace DynamicUI {

// A control or dialog without a validation function accepts everything.
bool Validated::Okay(UTF8String& message) {
  const ValidationFunction validation = fValidation;  // a copy: the function may replace itself
  return validation.empty() ? true : validation(message);
}

// A negative value is refused and the old one kept; zero is allowed.
bool UnitizedValueControl::SetValue(double value) {
  if (value < 0) return false;
  fValue = value;
  return true;
}

namespace {

using CoreUI::ControlKind;
using CoreUI::OwnedControl;

// One control of the description with the backend controls that show it.
struct Binding {
  std::shared_ptr<Control> control;
  std::shared_ptr<TextControl> text;
  std::shared_ptr<PopUpControl> popUp;
  std::shared_ptr<UnitizedValueControl> value;
  std::unique_ptr<OwnedControl> field, units;

  // The control's value before OK wrote the shown one, for a refused OK.
  UTF8String oldText;
  std::size_t oldSelection = 0;
  double oldValue = 0;
  // The shown value, converted.
  double shownValue = 0;
};

void Unsupported(const char* what) { ASSERTION_FAILED(VrmSourcePath(__FILE__), __LINE__, what); }

// The first matching cast decides the kind of control, and only that typed pointer stays set;
// Convert, Write and Restore branch on it. An unknown kind gives null, which RunDialog skips.
std::unique_ptr<Binding> Bind(const std::shared_ptr<Control>& control) {
  auto b = std::make_unique<Binding>();
  b->control = control;
  if ((b->text = std::dynamic_pointer_cast<TextControl>(control))) {
    b->field = std::make_unique<OwnedControl>(b->text->isEditable() ? ControlKind::kTextField : ControlKind::kStaticText);
    SetUIStringValue(*b->field, b->text->GetText());
  } else if ((b->popUp = std::dynamic_pointer_cast<PopUpControl>(control))) {
    b->field = std::make_unique<OwnedControl>(ControlKind::kPopUp);
    for (std::size_t i = 0; i < b->popUp->NumberOfChoices(); ++i) AddUIPopUpItem(*b->field, b->popUp->GetChoiceName(i));
    const std::size_t selection = b->popUp->GetCurrentSelection();
    // A selection beyond the choices, such as index 3 of 3, is shown as nothing selected.
    SetUIPopUpIndexOfSelectedItem(*b->field, selection < b->popUp->NumberOfChoices() ? static_cast<int>(selection) : -1);
  } else if ((b->value = std::dynamic_pointer_cast<UnitizedValueControl>(control))) {
    b->field = std::make_unique<OwnedControl>(ControlKind::kTextField);
    b->units = std::make_unique<OwnedControl>(ControlKind::kPopUp);
    switch (b->value->GetType()) {
      case UnitizedValueControl::kDistance:
        InitializeUIDistanceUnits(*b->units, b->value->GetCustomUnits());
        SetUIDistanceValue(*b->field, *b->units, b->value->GetValue(), 4, b->value->GetCustomUnits());
        break;
      case UnitizedValueControl::kResolution:
        InitializeUIResolutionUnits(*b->units);
        SetUIResolutionValue(*b->field, *b->units, b->value->GetValue(), 6);
        break;
      default:
        Unsupported("Using a UnitizedValueControl type that has no platform implementation");
    }
  } else {
    Unsupported("Using a Dynamic UI Control that has no platform implementation");
    return nullptr;
  }
  return b;
}

// Whether the shown value converts for its control.
bool Convert(Binding& b) {
  if (!b.value) return true;
  double v = b.value->GetValue();
  bool ok = false;
  switch (b.value->GetType()) {
    case UnitizedValueControl::kDistance:
      ok = GetUIDistanceValue(*b.field, *b.units, v, b.value->GetCustomUnits());
      break;
    case UnitizedValueControl::kResolution:
      ok = GetUIResolutionValue(*b.field, *b.units, v);
      break;
  }
  // Negative values are stopped here because SetValue would refuse them without a message.
  if (!ok || v < 0) return false;
  b.shownValue = v;
  return true;
}

// False when a text control refuses the shown text; the control then keeps its value.
bool Write(Binding& b) {
  if (b.text) {
    b.oldText = b.text->GetText();
    return b.text->SetText(GetUIStringValue(*b.field));
  } else if (b.popUp) {
    b.oldSelection = b.popUp->GetCurrentSelection();
    const int index = GetUIPopUpIndexOfSelectedItem(*b.field);
    // With nothing selected the index is negative, and the control keeps its selection.
    if (index >= 0) b.popUp->SetCurrentSelection(static_cast<std::size_t>(index));
  } else if (b.value) {
    b.oldValue = b.value->GetValue();
    b.value->SetValue(b.shownValue);
  }
  return true;
}

void Restore(Binding& b) {
  if (b.text)
    b.text->SetText(b.oldText);
  else if (b.popUp)
    b.popUp->SetCurrentSelection(b.oldSelection);
  else if (b.value)
    b.value->SetValue(b.oldValue);
}

}  // namespace

bool RunDialog(std::shared_ptr<Dialog> dialog) {
  VRM_ASSERT(CoreUI::OnMainThread());
  std::vector<std::unique_ptr<Binding>> bindings;
  CoreUI::DialogDescription description;
  description.title = dialog->GetTitle();
  for (std::size_t i = 0; i < dialog->NumberOfControls(); ++i) {
    const std::shared_ptr<Control> control = dialog->GetControl(i);
    std::unique_ptr<Binding> b = Bind(control);
    if (!b) continue;
    CoreUI::DialogRow row;
    row.label = control->GetTitle();
    row.control = b->field->get();
    row.units = b->units ? b->units->get() : nullptr;
    row.enabled = control->GetActive();
    description.rows.push_back(row);
    bindings.push_back(std::move(b));
  }

  // The backend's dialog closes only when okay returns true, so an exception must also return
  // true; this flag then turns the result into false.
  bool failed = false;  // OK raised: the dialog ends as cancelled
  auto okay = [&]() -> bool {
    // Counts the controls already written. If the third of three refuses its text, written is 2
    // and restore undoes the second, then the first; the third never changed.
    std::size_t written = 0;
    auto restore = [&] {
      while (written > 0) Restore(*bindings[--written]);
    };
    try {
      // All conversions come before the first write, so one bad value leaves every control as it
      // was.
      for (auto& b : bindings)
        if (!Convert(*b)) {
          CoreUI::Fail(Formatting::Substitute("Bad value for ^1.", b->control->GetTitle()));
          return false;
        }
      for (auto& b : bindings) {
        if (!Write(*b)) {
          restore();
          CoreUI::Fail(Formatting::Substitute("Bad value for ^1.", b->control->GetTitle()));
          return false;
        }
        ++written;
      }
      // The validation functions see the shown values; a refusal takes them back.
      for (auto& b : bindings) {
        UTF8String message;
        if (!b->control->Okay(message)) {
          restore();
          CoreUI::Fail(message);
          return false;
        }
      }
      UTF8String message;
      if (!dialog->Okay(message)) {
        restore();
        if (!message.empty()) CoreUI::Fail(message);  // a question answered No says nothing more
        return false;
      }
      // The written values stay in the controls, where the caller reads them after RunDialog
      // returns.
      return true;
    } catch (const cancel_exception&) {
    } catch (const std::exception& e) {
      ErrorMessages::Pending::PostException(e);
    } catch (...) {
      ErrorMessages::Pending::PostUnknownException();
    }
    restore();
    failed = true;
    return true;
  };
  const bool confirmed = CoreUI::GetBackend().RunDialog(description, okay);
  return confirmed && !failed;
}

}  // namespace DynamicUI
