// The run-time dialog builder: lays a described dialog's controls out in the dynamic
// view of the "DynamicUIDialog" window and binds each to its views.
#include "DynamicUIDialogController.h"

#include <algorithm>

#include "CoreUIAlerts.h"
#include "CoreUIFields.h"
#include "ErrorMessages.h"
#include "Formatting.h"
#include "Platform.h"
#include "ThreadStuff.h"
#include "VrmAssert.h"

namespace Platform {

double FittedTextWidth(const UTF8String& text) {
  std::size_t characters = 0;
  // A byte of the form 10xxxxxx continues a UTF-8 character and is not counted, so a letter stored
  // in two bytes counts once. The width is thus an estimate from the character count, not a
  // measurement.
  for (unsigned char c : text.Units()) characters += (c & 0xC0) != 0x80;
  return static_cast<double>(characters) * kTextCharacterWidth + kTextInset;
}

}  // namespace Platform

namespace DynamicUI {

namespace {

using CoreUI::ControlFrame;
using CoreUI::WindowControlKind;

// The nib: the dynamic view inside the window, OK and Cancel below it.
const ControlFrame kWindowFrame{0, 0, 500, 280};
// Only a starting size: WindowDidLoad fits the height of this view and of the window to the rows.
const ControlFrame kDynamicViewFrame{20, 60, 460, 200};

void Unsupported(const char* what) { ASSERTION_FAILED(VrmSourcePath(__FILE__), __LINE__, what); }

// A row with one text field. The base constructor has already placed the label from the same
// position, so position.top may be lowered only after this row's own views are placed.
class TextBinding : public BindingBase {
 public:
  TextBinding(DynamicUIDialogController& owner, std::shared_ptr<TextControl> text, PositionInfo& position)
      : BindingBase(owner, text, position), fText(text) {
    const UTF8String title = text->GetTitle();
    double rowHeight;
    if (text->isEditable()) {
      // y grows upwards in the dynamic view, so a control that hangs from position.top has its
      // height subtracted.
      const double h = Platform::kTextFieldHeight;
      fField = owner.AddView(WindowControlKind::kTextField, title, title,
                             {position.splitX + position.columnGap, position.top - h, position.controlWidth, h});
      rowHeight = std::max(h, fLabelHeight);
    } else {
      // Read-only: borderless, across the view from its left edge.
      const double h = Platform::kLabelHeight;
      fField = owner.AddView(WindowControlKind::kStaticText, title, title, {0, position.top - h, 430, h});
      rowHeight = h;
    }
    SetUIStringValue(fField, text->GetText());
    // The position is shared by all rows; leaving it lowered is what puts the next control
    // underneath.
    position.top -= static_cast<float>(position.rowGap + rowHeight);
  }
  // The control judges the text: false makes OkPress report a bad value and keep the dialog open.
  bool Apply() override { return fText->SetText(GetUIStringValue(fField)); }
  CoreUI::DialogRow Row() const override { return {fControl->GetTitle(), fField, nullptr, fControl->GetActive()}; }

 private:
  std::shared_ptr<TextControl> fText;
  void* fField;
};

class PopUpBinding : public BindingBase {
 public:
  PopUpBinding(DynamicUIDialogController& owner, std::shared_ptr<PopUpControl> popUp, PositionInfo& position)
      : BindingBase(owner, popUp, position), fPopUp(popUp) {
    const double h = Platform::kPopUpHeight;
    fButton = owner.AddView(WindowControlKind::kPopUp, popUp->GetTitle(), popUp->GetTitle(),
                            {position.splitX + position.columnGap, position.top - h, position.controlWidth, h});
    for (std::size_t i = 0; i < popUp->NumberOfChoices(); ++i) AddUIPopUpItem(fButton, popUp->GetChoiceName(i));
    const std::size_t selection = popUp->GetCurrentSelection();
    // A selection beyond the last choice is shown as no selection, -1.
    SetUIPopUpIndexOfSelectedItem(fButton, selection < popUp->NumberOfChoices() ? static_cast<int>(selection) : -1);
    position.top -= static_cast<float>(position.rowGap + std::max(h, fLabelHeight));
  }
  bool Apply() override {
    const int index = GetUIPopUpIndexOfSelectedItem(fButton);
    // With nothing selected the control keeps the selection it had, and the row still counts as
    // applied.
    if (index >= 0) fPopUp->SetCurrentSelection(static_cast<std::size_t>(index));
    return true;
  }
  CoreUI::DialogRow Row() const override { return {fControl->GetTitle(), fButton, nullptr, fControl->GetActive()}; }

 private:
  std::shared_ptr<PopUpControl> fPopUp;
  void* fButton;
};

// A number with a unit pop-up. The number lives in fValue, apart from the text shown: typing
// parses the field into it, a change of unit rewrites the field from it, and OK hands it to the
// control without reading the text again.
class UnitizedValueBinding : public BindingBase {
 public:
  UnitizedValueBinding(DynamicUIDialogController& owner, std::shared_ptr<UnitizedValueControl> control,
                       PositionInfo& position)
      : BindingBase(owner, control, position), fValueControl(control), fValue(control->GetValue()) {
    const UTF8String title = control->GetTitle();
    const double hf = Platform::kTextFieldHeight, hp = Platform::kPopUpHeight;
    const double fieldX = position.splitX + position.columnGap;
    // The field and the unit pop-up share the control width. With a width of 214 and a gap of 4
    // each is 103 wide: the field covers 0 to 103 from fieldX, the pop-up 111 to 214, ending where
    // a single control would.
    const double fieldWidth = position.controlWidth * 0.5 - position.columnGap;
    fField =
        owner.AddView(WindowControlKind::kTextField, title, title, {fieldX, position.top - hf - 1, fieldWidth, hf});
    // The empty action serves as a flag: AddView sees that there is one and installs its own call
    // to PopUpChanged.
    fUnits = owner.AddView(WindowControlKind::kPopUp, title + " unit", title,
                           {fieldX + fieldWidth + 2 * position.columnGap, position.top - hp, fieldWidth, hp},
                           [] {});
    // The units are filled in before Show, which needs the pop-up's unit to write the value.
    switch (control->GetType()) {
      case UnitizedValueControl::kDistance:
        InitializeUIDistanceUnits(fUnits, control->GetCustomUnits());
        break;
      case UnitizedValueControl::kResolution:
        InitializeUIResolutionUnits(fUnits);
        break;
      default:
        Unsupported("Using a UnitizedValueControl type that has no platform implementation");
        // ControlTextDidChange has no case for such a type, so the row stays invalid and OK is
        // refused there.
        fValid = false;
    }
    Show();
    position.top -= static_cast<float>(position.rowGap + std::max({hp, hf, fLabelHeight}));
  }
  // While the text does not parse, the control is left alone and the row is refused, even though
  // fValue still holds an earlier number.
  bool Apply() override { return fValid && fValueControl->SetValue(fValue); }
  void ControlTextDidChange(void* sender) override {
    // The controller passes each change to every binding, so a binding has to pick out its own
    // field.
    if (sender != fField) return;
    switch (fValueControl->GetType()) {
      case UnitizedValueControl::kDistance:
        fValid = GetUIDistanceValue(fField, fUnits, fValue, fValueControl->GetCustomUnits());
        break;
      case UnitizedValueControl::kResolution:
        fValid = GetUIResolutionValue(fField, fUnits, fValue);
        break;
    }
  }
  void PopUpChanged(void* sender) override {
    if (sender == fUnits) Show();  // the last good value in the new unit; validity unchanged
  }
  CoreUI::DialogRow Row() const override { return {fControl->GetTitle(), fField, fUnits, fControl->GetActive()}; }
  void* Units() const { return fUnits; }

 private:
  void Show() {
    switch (fValueControl->GetType()) {
      case UnitizedValueControl::kDistance:
        SetUIDistanceValue(fField, fUnits, fValue, 4, fValueControl->GetCustomUnits());
        break;
      case UnitizedValueControl::kResolution:
        SetUIResolutionValue(fField, fUnits, fValue, 6);
        break;
    }
  }

  std::shared_ptr<UnitizedValueControl> fValueControl;
  void *fField, *fUnits;
  double fValue;  // the last value that parsed: points or pixels per point
  bool fValid = true;
};

}  // namespace

BindingBase::BindingBase(DynamicUIDialogController& owner, std::shared_ptr<Control> control, PositionInfo& position)
    : fOwner(owner), fControl(std::move(control)) {
  const UTF8String text = fControl->GetTitle() + ":";
  const double width = Platform::FittedTextWidth(text);
  fLabelHeight = Platform::kLabelHeight;
  // The label's right edge is at splitX - columnGap whatever its width, so labels of different
  // lengths line up against the controls. The derived constructors read fLabelHeight for their row
  // height, which is why it is set here.
  fLabel = owner.AddView(WindowControlKind::kStaticText, UTF8String(), UTF8String(),
                         {position.splitX - position.columnGap - width, position.top - fLabelHeight - 2, width,
                          fLabelHeight});
  SetUIStringValue(fLabel, text);
}

DynamicUIDialogController::DynamicUIDialogController(std::shared_ptr<Dialog> dialog)
    : DialogController(UTF8String("DynamicUIDialog")), fDialog(std::move(dialog)) {}

DynamicUIDialogController::~DynamicUIDialogController() = default;

CoreUI::DialogDescription DynamicUIDialogController::Description() const {
  CoreUI::DialogDescription description;
  description.title = fDialog->GetTitle();
  // Rows follow the order of the dialog's controls; until WindowDidLoad has made the bindings
  // there are none.
  for (const auto& binding : fBindings) description.rows.push_back(binding->Row());
  return description;
}

void* DynamicUIDialogController::AddView(WindowControlKind kind, const UTF8String& outlet, const UTF8String& label,
                                         const ControlFrame& frame, std::function<void()> action) {
  CoreUI::WindowControl control{outlet, kind, label};
  control.frame = frame;
  void* handle = Add(std::move(control), true);
  // The action passed in is only tested, not kept. Its replacement needs the handle, which exists
  // only once the control has been added.
  if (CoreUI::WindowControl* added = ByHandle(handle))
    if (action) added->action = [this, handle] { PopUpChanged(handle); };
  // Remembered so that WindowDidLoad can move the controls together when it fits the view.
  fSubviews.push_back(handle);
  return handle;
}

void DynamicUIDialogController::SetFrame(void* handle, const ControlFrame& frame) {
  if (CoreUI::WindowControl* control = ByHandle(handle)) control->frame = frame;
}

void DynamicUIDialogController::BuildWindow() {
  SetWindowFrame(kWindowFrame);
  // WindowDidLoad looks this view up by name for its size, so it has to be added before the rows
  // are laid out.
  CoreUI::WindowControl view{UTF8String("dynamicView"), WindowControlKind::kView, UTF8String()};
  view.frame = kDynamicViewFrame;
  Add(std::move(view), false);
  AddOkayCancel();
  // OK works through the portable code on its own terms: an exception ends the dialog.
  Mutable("okButton")->guarded = false;
}

void DynamicUIDialogController::WindowDidLoad() {
  // Copied, since the layout needs the size from before the fitting below. At 460 by 200 the split
  // falls at 230 and a control may be 214 wide, with rows starting from 200.
  const ControlFrame viewFrame = Mutable("dynamicView")->frame;
  PositionInfo position{static_cast<float>(viewFrame.height), 8, static_cast<float>(viewFrame.width * 0.5), 4,
                        static_cast<float>(viewFrame.width * 0.5 - 16)};
  for (std::size_t i = 0; i < fDialog->NumberOfControls(); ++i) {
    const std::shared_ptr<Control> control = fDialog->GetControl(i);
    std::shared_ptr<BindingBase> binding;
    // Each constructor lowers the shared position, so controls must be bound in the dialog's
    // order. One that matches none of the casts leaves binding null and gets no row.
    if (auto text = std::dynamic_pointer_cast<TextControl>(control))
      binding = std::make_shared<TextBinding>(*this, text, position);
    else if (auto popUp = std::dynamic_pointer_cast<PopUpControl>(control))
      binding = std::make_shared<PopUpBinding>(*this, popUp, position);
    else if (auto value = std::dynamic_pointer_cast<UnitizedValueControl>(control))
      binding = std::make_shared<UnitizedValueBinding>(*this, value, position);
    else
      Unsupported("Using a Dynamic UI Control that has no platform implementation");
    if (binding) fBindings.push_back(binding);
  }
  for (const auto& binding : fBindings) {
    const CoreUI::DialogRow row = binding->Row();
    // A row without a unit pop-up has null for units; a handle that finds no control is passed
    // over.
    for (void* handle : {row.control, row.units})
      if (CoreUI::WindowControl* c = ByHandle(handle)) c->enabled = row.enabled;
  }

  // What is left at the bottom goes; rows that did not fit grow the view and the window.
  const double r = position.top;
  // If the rows end at 150, the view shrinks from 200 to 50 and the window from 280 to 130, and
  // the controls move down by 150 to stay inside. If they end at -30, the view grows to 230 and
  // the window to 310, and the controls move up by 30.
  CoreUI::WindowControl* view = Mutable("dynamicView");
  view->frame.height -= r;
  // Only what came through AddView moves; the dynamic view itself keeps its origin.
  for (void* subview : fSubviews)
    if (CoreUI::WindowControl* c = ByHandle(subview)) c->frame.y -= r;
  ControlFrame window = WindowFrame();
  window.height -= r;
  SetWindowFrame(window);
  SetTitle(fDialog->GetTitle());
}

void DynamicUIDialogController::ControlTextDidChange(void* control) {
  for (const auto& binding : fBindings) binding->ControlTextDidChange(control);
}

void DynamicUIDialogController::PopUpChanged(void* popUp) {
  Guarded([this, popUp] {
    // The sender goes to every binding; a value row redraws only for its own unit pop-up.
    for (const auto& binding : fBindings) binding->PopUpChanged(popUp);
  });
}

// Works in three passes: values go into their controls, then each binding is asked, then the
// dialog as a whole. The first refusal returns without StopModal, so the dialog stays up for
// another try, and values applied before it stay in their controls.
void DynamicUIDialogController::OkPress() {
  try {
    for (const auto& binding : fBindings)
      if (!binding->Apply()) {
        // The title is used twice, in the message and as the name of the row the failure belongs
        // to.
        const UTF8String title = binding->GetControl()->GetTitle();
        CoreUI::Fail(Formatting::Substitute(UTF8String("Bad value for ^1."), title), title);
        return;
      }
    // A separate loop, so that no binding is asked until every control has its new value.
    for (const auto& binding : fBindings) {
      UTF8String message;
      if (!binding->Okay(message)) {
        CoreUI::Fail(message, binding->GetControl()->GetTitle());
        return;
      }
    }
    UTF8String message;
    if (!fDialog->Okay(message)) {
      // The dialog's own check of its one control is about that control.
      const UTF8String field = fBindings.size() == 1 ? fBindings.front()->GetControl()->GetTitle() : UTF8String();
      if (!message.empty()) CoreUI::Fail(message, field);  // a question answered No says nothing more
      return;
    }
    // Reached only when all three passes agreed.
    StopModal(1);
    return;
  } catch (const cancel_exception&) {
  } catch (const std::exception& e) {
    ErrorMessages::Pending::PostException(e);
  } catch (...) {
    ErrorMessages::Pending::PostUnknownException();
  }
  // Only the catch clauses lead here: a cancellation ends the dialog without a message, and other
  // exceptions are posted first.
  StopModal(0);
}

}  // namespace DynamicUI
