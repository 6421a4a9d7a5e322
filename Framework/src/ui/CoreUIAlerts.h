#pragma once
// Modal alerts and questions, and the desktop services of the toolkit: opening a web
// address or a text file, and the modifier keys held down.
#include "Formatting.h"
#include "UTFString.h"

namespace CoreUI {

// Always false: nothing suppresses the alerts. Each alert asks it first.
bool IsSupressed();

// Critical, warning and informational alerts with the one default button.
void ErrorAlert(const UTF8String& message, const UTF8String& information = Formatting::kEmptyString);
void WarningAlert(const UTF8String& message, const UTF8String& information = Formatting::kEmptyString);
void InfoAlert(const UTF8String& message, const UTF8String& information = Formatting::kEmptyString);
// "OK" and "Cancel"; true for "OK".
bool OkayCancelDialog(const UTF8String& message, const UTF8String& information);
// "Yes" and "No", the default answer's button first; true for "Yes".
bool YesNoDialog(const UTF8String& message, const UTF8String& information, bool defaultAnswer);
// The message of the last question answered with its default No since the last call
// (what a No cancelled); empty when there was none.
UTF8String TakeDeclinedQuestion();

// A validation failure: a critical alert "Error" with the message as its informative text.
void Fail(const UTF8String& message);
// The same for the value of one field: the backend is told the field (its outlet, or a
// described dialog's row title), then the alert shows the message alone. A value
// computed from another field names the field it was typed into.
void Fail(const UTF8String& message, const UTF8String& field);
// A dialog's value that was refused after the dialog closed (the command it was for
// could not use it): the backend is told the field it came from.
void FieldRefused(const UTF8String& field);

void OpenURLInBrowser(const UTF8String& url);
// In the user's text editor; nothing happens when there is none.
void OpenTextFileForEdit(const UTF8String& path);

enum ModifierKeyBits : unsigned { kShiftKey = 1, kControlKey = 2, kOptionKey = 4, kCommandKey = 8 };
// The modifier keys of the event being handled, as ModifierKeyBits.
unsigned ModifierKeysDown();

}  // namespace CoreUI
