#pragma once
// The dialogs of the document view's projection actions: the projection chooser and
// the check of the Generalization Level field. Main thread only.
#include "ChangeProjectionDialogOutput.h"
#include "CoreUI/DynamicUI.h"
#include "UTFString.h"

// What the chooser starts from: the same fields as its answer.
typedef ChangeProjectionDialogOutput ChangeProjectionDialogInput;

// "Change Projection": the projection by its registered name and the five parts of the
// map to keep, each "On" or "Off". The output starts as a copy of the input; true at
// OK with the choice in it. A name the registry does not know is refused with
// "There is no projection named ^1.".
bool RunChangeProjectionDialog(const ChangeProjectionDialogInput* input, ChangeProjectionDialogOutput* output);

// The Generalization Level field's check: its whole text a number strictly between
// 0.01 and 100.
class GeneralizationValidator {
 public:
  explicit GeneralizationValidator(const DynamicUI::TextControl& control) : fControl(control) {}
  bool Validate(UTF8String& message) const;
  bool operator()(UTF8String& message) const { return Validate(message); }

 private:
  const DynamicUI::TextControl& fControl;
};
