#pragma once
// The dialogs of the document view's projection actions: the projection chooser and
// the check of the Generalization Level field. Main thread only.
#include "ChangeProjectionDialogOutput.h"
#include "DynamicUI.h"
#include "UTFString.h"

// What the chooser starts from: the same fields as its answer.
typedef ChangeProjectionDialogOutput ChangeProjectionDialogInput;

// "ChangeProjection": the projection chosen in the catalogue outline and the five
// parts of the map to keep. The output starts as a copy of the input and its name
// follows the row chosen; true only for the response 1 (OK), which needs a projection
// the catalogue knows ("Please select a projection").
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
