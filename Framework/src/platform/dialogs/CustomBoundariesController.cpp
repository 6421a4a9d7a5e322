/*
 * Runs a modal dialog with one text field over a string the caller owns. The string fills the
 * field when the window loads, and OK parses the typed text before it is copied back.
 */
#include "CustomBoundariesController.h"

#include <exception>

#include "CoreUIAlerts.h"
#include "CoreUIFields.h"
#include "DialogFrame.h"
#include "UserPath.h"
#include "UserPathSpec.h"

namespace {

class CustomBoundariesController : public CoreUI::DialogController {
 public:
  explicit CustomBoundariesController(UTF8String* xml) : DialogController(UTF8String("CustomBoundaries")), xml(xml) {}

 protected:
  void BuildWindow() override {
    SetTitle(UTF8String("Custom Boundaries"));
    // A plain text view: no automatic quote substitution, the text kept as typed.
    text = AddTextField("text", UTF8String("Boundary XML"));
    AddOkayCancel();
  }

  void WindowDidLoad() override { SetUIStringValue(text, *xml); }

  void OkPress() override {
    const UTF8String typed = GetUIStringValue(text);
    try {
      // The path is built only to test the text and is then dropped. An exception skips the
      // assignment below, so the caller's string keeps its old value.
      XMLUserPathSpec(typed).GetUserPath();
      *xml = typed;
    } catch (const std::exception& e) {
      Refuse(UTF8String(e.what()), text);
      return;
    }
    StopModal(1);
  }

 private:
  UTF8String* xml;
  void* text = nullptr;
};

}  // namespace

bool Platform::RunCustomBoundariesDialog(UTF8String* xml) {
  CustomBoundariesController controller(xml);
  return CoreUI::RunModal(controller) != 0;
}
