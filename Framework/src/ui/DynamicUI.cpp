/*
 * The out-of-line part of the described dialogs: asking a validation function, storing a value
 * with a unit, and handing a finished description to the installed backend, which shows it.
 */
#include "DynamicUI.h"

#include "UIBackend.h"
#include "VrmAssert.h"

namespace DynamicUI {

bool Validated::Okay(UTF8String& message) {
  const ValidationFunction validation = fValidation;  // a copy: the function may replace itself
  // Calling an empty boost::function throws, so an unset validation is tested for first and counts
  // as consent, with message left untouched.
  return validation.empty() ? true : validation(message);
}

bool UnitizedValueControl::SetValue(double value) {
  // For -1 the old value stays and the caller gets false. NaN compares false here, which is how it
  // gets through.
  if (value < 0) return false;
  fValue = value;
  return true;
}

bool RunDialog(std::shared_ptr<Dialog> dialog) {
  VRM_ASSERT(CoreUI::OnMainThread());
  return CoreUI::GetBackend().RunDialog(std::move(dialog));
}

void TestDialog() {
  auto dialog = std::make_shared<Dialog>();
  dialog->SetTitle(UTF8String("Test Dialog"));
  auto text = std::make_shared<TextControl>(true);
  text->SetTitle(UTF8String("Text Control"));
  text->SetText(UTF8String("Initial Contents"));
  dialog->AddControl(text);
  auto popUp = std::make_shared<PopUpControl>();
  popUp->SetTitle(UTF8String("PopUp Control"));
  for (const char* choice : {"choice 1 of 3", "choice 2 of 3", "choice 3 of 3"}) popUp->AddChoice(UTF8String(choice));
  dialog->AddControl(popUp);
  auto distance = std::make_shared<UnitizedValueControl>(UnitizedValueControl::kDistance);
  distance->SetTitle(UTF8String("Distance Control"));
  distance->SetValue(72);
  dialog->AddControl(distance);
  auto resolution = std::make_shared<UnitizedValueControl>(UnitizedValueControl::kResolution);
  resolution->SetTitle(UTF8String("Resolution Control"));
  resolution->SetValue(1);
  dialog->AddControl(resolution);
  // The answer is dropped, and the description with any edited values goes when the last shared
  // pointer to it does.
  RunDialog(dialog);
}

}  // namespace DynamicUI
