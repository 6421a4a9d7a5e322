#pragma once
// The run-time dialog builder: the window of a described dialog (DynamicUI::Dialog),
// laid out row by row in its dynamic view, one binding per control that writes the
// shown value back into its control at OK. Implemented by the platform layer, whose
// described-dialog entry (Backend::RunDialog) runs it on the modal dialog frame.
// Unlike the other dialogs, an exception at OK ends the dialog with response 0.
#include <memory>
#include <vector>

#include "DialogFrame.h"
#include "DynamicUI.h"
#include "UIBackend.h"

namespace DynamicUI {

// The layout cursor: the top of the next row (from the dynamic view's height down,
// the y axis up), the gap between rows, the x of the split between labels and
// controls, the gap beside it and the width of a control.
struct PositionInfo {
  float top, rowGap, splitX, columnGap, controlWidth;
};

class DynamicUIDialogController;

// Links one control of the description to its views, placed at the cursor.
class BindingBase {
 public:
  BindingBase(DynamicUIDialogController& owner, std::shared_ptr<Control> control, PositionInfo& position);
  virtual ~BindingBase() = default;
  // The control's own validation.
  virtual bool Okay(UTF8String& message) { return fControl->Okay(message); }
  // Writes the shown value into the control; false when it is refused.
  virtual bool Apply() = 0;
  virtual void ControlTextDidChange(void* sender) { (void)sender; }
  virtual void PopUpChanged(void* sender) { (void)sender; }

  const std::shared_ptr<Control>& GetControl() const { return fControl; }
  // The row as the backend records described dialogs.
  virtual CoreUI::DialogRow Row() const = 0;

 protected:
  DynamicUIDialogController& fOwner;
  std::shared_ptr<Control> fControl;
  void* fLabel;
  double fLabelHeight;
};

class DynamicUIDialogController : public CoreUI::DialogController {
 public:
  explicit DynamicUIDialogController(std::shared_ptr<Dialog> dialog);
  ~DynamicUIDialogController() override;

  const std::shared_ptr<Dialog>& GetDialog() const { return fDialog; }
  // The bound controls' rows, in the dialog's order.
  CoreUI::DialogDescription Description() const;

  // For the bindings: views of the dynamic view, framed in its coordinates.
  void* AddView(CoreUI::WindowControlKind kind, const UTF8String& outlet, const UTF8String& label,
                const CoreUI::ControlFrame& frame, std::function<void()> action = nullptr);
  void SetFrame(void* handle, const CoreUI::ControlFrame& frame);

 protected:
  void BuildWindow() override;
  void WindowDidLoad() override;
  void ControlTextDidChange(void* control) override;
  void OkPress() override;
  void PopUpChanged(void* popUp);

 private:
  std::shared_ptr<Dialog> fDialog;
  std::vector<std::shared_ptr<BindingBase>> fBindings;
  std::vector<void*> fSubviews;  // of the dynamic view
};

}  // namespace DynamicUI
