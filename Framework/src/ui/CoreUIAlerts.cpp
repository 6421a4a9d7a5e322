/*
 * Sends alerts and questions to the backend through one helper, Run, and turns the index of the
 * pressed button into an answer. The alerts and questions ask IsSupressed first; if it were true,
 * the alerts would return silently and the questions would take a fixed answer, OK or the first
 * button. YesNoDialog also leaves a trace in gDeclinedQuestion, which stays until
 * TakeDeclinedQuestion collects it. The remaining functions pass desktop requests straight to the
 * backend.
 */
#include "CoreUIAlerts.h"

#include <utility>
#include <vector>

#include "UIBackend.h"

namespace CoreUI {

namespace {

int Run(AlertStyle style, const UTF8String& message, const UTF8String& information,
        const std::vector<UTF8String>& buttons) {
  return GetBackend().RunAlert(style, message, information, buttons);
}

}  // namespace

bool IsSupressed() { return false; }

void ErrorAlert(const UTF8String& message, const UTF8String& information) {
  if (!IsSupressed()) Run(AlertStyle::kCritical, message, information, {});
}

void WarningAlert(const UTF8String& message, const UTF8String& information) {
  if (!IsSupressed()) Run(AlertStyle::kWarning, message, information, {});
}

void InfoAlert(const UTF8String& message, const UTF8String& information) {
  if (!IsSupressed()) Run(AlertStyle::kInformational, message, information, {});
}

bool OkayCancelDialog(const UTF8String& message, const UTF8String& information) {
  if (IsSupressed()) return true;
  return Run(AlertStyle::kInformational, message, information, {"OK", "Cancel"}) == 0;
}

namespace {
// Holds one message: a later declined question replaces an uncollected one.
UTF8String gDeclinedQuestion;
}  // namespace

bool YesNoDialog(const UTF8String& message, const UTF8String& information, bool defaultAnswer) {
  const std::vector<UTF8String> buttons =
      defaultAnswer ? std::vector<UTF8String>{"Yes", "No"} : std::vector<UTF8String>{"No", "Yes"};
  const int pressed = IsSupressed() ? 0 : Run(AlertStyle::kInformational, message, information, buttons);
  // Judged by title because the order varies: with a default of No the buttons are No, Yes, so
  // index 1 means Yes and 0 means No. An index outside the list counts as No.
  const bool yes = pressed >= 0 && pressed < 2 && buttons[pressed].Units() == "Yes";
  // A No given against a default of Yes is not recorded.
  if (!yes && !defaultAnswer) gDeclinedQuestion = message;
  return yes;
}

UTF8String TakeDeclinedQuestion() { return std::exchange(gDeclinedQuestion, UTF8String()); }

void Fail(const UTF8String& message) { ErrorAlert("Error", message); }

void Fail(const UTF8String& message, const UTF8String& field) {
  FieldRefused(field);
  Fail(message);
}

void FieldRefused(const UTF8String& field) {
  if (!field.empty()) GetBackend().FieldRefused(field);
}

void OpenURLInBrowser(const UTF8String& url) { GetBackend().OpenURL(url); }

void OpenTextFileForEdit(const UTF8String& path) { GetBackend().OpenTextFile(path); }

unsigned ModifierKeysDown() {
  const ModifierKeys keys = GetBackend().CurrentModifierKeys();
  return (keys.shift ? kShiftKey : 0u) | (keys.control ? kControlKey : 0u) | (keys.option ? kOptionKey : 0u) |
         (keys.command ? kCommandKey : 0u);
}

}  // namespace CoreUI
