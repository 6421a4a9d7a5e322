/*
 * Builds a dialog from the input's projection name and five flags and writes the answers back
 * after OK; a separate validator checks a generalization level. The name is looked up each time
 * the dialog validates, so an unknown one is refused with a message.
 */
#include "ProjectionActionDialogs.h"

#include <memory>

#include "Formatting.h"
#include "Parsing.h"
#include "ProjectionManager.h"

namespace {

using DynamicUI::PopUpControl;
using DynamicUI::TextControl;

const char* const kLevelMessage = "The generalization level must be greater than 0.01 and less than 100.0.";

std::shared_ptr<PopUpControl> AddOnOff(DynamicUI::Dialog& dialog, const char* title, bool on) {
  auto popUp = std::make_shared<PopUpControl>();
  popUp->SetTitle(UTF8String(title));
  popUp->AddChoice(UTF8String("On"));
  popUp->AddChoice(UTF8String("Off"));
  popUp->SetCurrentSelection(on ? 0 : 1);
  dialog.AddControl(popUp);
  return popUp;
}

// A lookup that throws counts as unknown, just like one that returns null, so validation shows its
// message instead of passing the exception on.
bool IsRegistered(const UTF8String& name) {
  try {
    return GetProjectionByName(name) != nullptr;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

bool RunChangeProjectionDialog(const ChangeProjectionDialogInput* input, ChangeProjectionDialogOutput* output) {
  *output = *input;
  auto dialog = std::make_shared<DynamicUI::Dialog>();
  dialog->SetTitle(UTF8String("Change Projection"));
  auto projection = std::make_shared<TextControl>(true);
  projection->SetTitle(UTF8String("Projection"));
  projection->SetText(input->projectionName);
  dialog->AddControl(projection);
  // Pairs each title with the member it edits, so that one table serves both to fill the pop-ups
  // and to read them back.
  struct Flag {
    const char* title;
    bool ChangeProjectionDialogOutput::*field;
    std::shared_ptr<PopUpControl> control;
  } flags[] = {
      {"Retain boundaries", &ChangeProjectionDialogOutput::retainBoundaries, nullptr},
      {"Retain datum", &ChangeProjectionDialogOutput::retainDatum, nullptr},
      {"Retain interruptions", &ChangeProjectionDialogOutput::retainInterruptions, nullptr},
      {"Retain projection center", &ChangeProjectionDialogOutput::retainProjectionCenter, nullptr},
      {"Retain parameters", &ChangeProjectionDialogOutput::retainParameters, nullptr},
  };
  for (Flag& flag : flags) flag.control = AddOnOff(*dialog, flag.title, input->*flag.field);
  TextControl* field = projection.get();  // the dialog owns the function
  dialog->SetValidationFunction([field](UTF8String& message) {
    const UTF8String name = Parsing::RemoveWhitespace(field->GetText());
    if (IsRegistered(name)) return true;
    message = Formatting::Substitute(UTF8String("There is no projection named ^1."), name);
    return false;
  });
  if (!DynamicUI::RunDialog(dialog)) return false;
  // Whitespace is removed as in the validation function, so the stored name is the one that was
  // looked up.
  output->projectionName = Parsing::RemoveWhitespace(projection->GetText());
  // Choice 0 is "On", because AddOnOff adds it first.
  for (const Flag& flag : flags) output->*flag.field = flag.control->GetCurrentSelection() == 0;
  return true;
}

bool GeneralizationValidator::Validate(UTF8String& message) const {
  double v = 0;
  // 0.01 and 100 themselves are refused, and so is NaN, which fails both comparisons.
  if (Parsing::Double(fControl.GetText(), v) && v > 0.01 && v < 100) return true;
  message = UTF8String(kLevelMessage);
  return false;
}
