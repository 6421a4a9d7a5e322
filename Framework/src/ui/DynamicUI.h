#pragma once
// Dialogs described at run time: a title and an ordered list of controls holding
// values and validation functions. RunDialog shows the description through the
// user-interface backend and writes the confirmed values back into the controls.
// Main thread only.
#include <boost/function.hpp>
#include <cstddef>
#include <memory>
#include <vector>

#include "CoreUIFields.h"
#include "UTFString.h"

namespace DynamicUI {

// A validation function gets a message to fill and answers false to refuse.
typedef boost::function<bool(UTF8String&)> ValidationFunction;

class Validated {
 public:
  virtual ~Validated() = default;
  virtual void SetValidationFunction(ValidationFunction validation) { fValidation = validation; }
  virtual ValidationFunction GetValidationFunction() const { return fValidation; }
  // True without a validation function, else the function's answer.
  virtual bool Okay(UTF8String& message);

 private:
  ValidationFunction fValidation;
};

class Control : public Validated {
 public:
  virtual void SetTitle(const UTF8String& title) { fTitle = title; }
  virtual UTF8String GetTitle() const { return fTitle; }
  virtual void SetActive(bool active) { fActive = active; }
  virtual bool GetActive() const { return fActive; }

 private:
  UTF8String fTitle;
  bool fActive = true;
};

class Dialog : public Validated {
 public:
  virtual void SetTitle(const UTF8String& title) { fTitle = title; }
  virtual UTF8String GetTitle() const { return fTitle; }
  virtual std::size_t NumberOfControls() const { return fControls.size(); }
  virtual void AddControl(std::shared_ptr<Control> control) { fControls.push_back(std::move(control)); }
  // index below NumberOfControls().
  virtual std::shared_ptr<Control> GetControl(std::size_t index) const { return fControls[index]; }

 private:
  UTF8String fTitle;
  std::vector<std::shared_ptr<Control>> fControls;  // in display order
};

// Editable text, or static text when not editable.
class TextControl : public Control {
 public:
  explicit TextControl(bool editable) : fEditable(editable) {}
  virtual UTF8String GetText() const { return fText; }
  virtual bool SetText(const UTF8String& text) {
    fText = text;
    return true;
  }
  virtual bool isEditable() const { return fEditable; }

 private:
  bool fEditable;
  UTF8String fText;
};

// Indices below NumberOfChoices().
class SingleSelectionControl : public Control {
 public:
  struct Choice {
    Choice(const UTF8String& iname, bool ienabled) : name(iname), enabled(ienabled) {}
    UTF8String name;
    bool enabled;
  };
  virtual std::size_t NumberOfChoices() const { return fChoices.size(); }
  virtual void AddChoice(const UTF8String& name) { fChoices.emplace_back(name, true); }
  virtual UTF8String GetChoiceName(std::size_t index) const { return fChoices[index].name; }
  virtual void SetChoiceEnabled(std::size_t index, bool enabled) { fChoices[index].enabled = enabled; }
  virtual bool GetChoiceEnabled(std::size_t index) const { return fChoices[index].enabled; }
  virtual void SetCurrentSelection(std::size_t index) { fSelection = index; }
  virtual std::size_t GetCurrentSelection() const { return fSelection; }

 private:
  std::size_t fSelection = 0;
  std::vector<Choice> fChoices;
};

// Shown as a pop-up menu: the one single-selection form dialogs build.
class PopUpControl : public SingleSelectionControl {};

// No dialog form exists for it.
class MultiSelectionControl : public Control {
 public:
  struct Choice {
    Choice(const UTF8String& iname, bool ienabled, bool iselected)
        : name(iname), enabled(ienabled), selected(iselected) {}
    UTF8String name;
    bool enabled;
    bool selected;
  };
  virtual std::size_t NumberOfChoices() const { return fChoices.size(); }
  virtual void AddChoice(const UTF8String& name) { fChoices.emplace_back(name, true, false); }
  virtual UTF8String GetChoiceName(std::size_t index) const { return fChoices[index].name; }
  virtual void SetChoiceEnabled(std::size_t index, bool enabled) { fChoices[index].enabled = enabled; }
  virtual bool GetChoiceEnabled(std::size_t index) const { return fChoices[index].enabled; }
  virtual void SetChoiceSelected(std::size_t index, bool selected) { fChoices[index].selected = selected; }
  virtual bool GetChoiceSelected(std::size_t index) const { return fChoices[index].selected; }

 private:
  std::vector<Choice> fChoices;
};

// A distance in points or a resolution in pixels per point, shown with a unit pop-up.
class UnitizedValueControl : public Control {
 public:
  enum Type { kDistance = 0, kResolution = 1 };
  explicit UnitizedValueControl(Type type) : fType(type) {}
  virtual Type GetType() { return fType; }
  // Refuses a negative value (false, the old value kept); NaN is stored.
  virtual bool SetValue(double value);
  virtual double GetValue() const { return fValue; }
  // Caller-owned extra units for distances; may be null.
  virtual void SetCustomUnits(const std::vector<CustomUnit>* units) { fCustomUnits = units; }
  virtual const std::vector<CustomUnit>* GetCustomUnits() { return fCustomUnits; }

 private:
  Type fType;
  double fValue = 0;
  const std::vector<CustomUnit>* fCustomUnits = nullptr;
};

// Shows the dialog modally; true when it was closed with OK, the controls then holding
// the applied values. At OK each shown value is written into its control in display
// order ("Bad value for ^1." names the first control that refuses its value; those
// before it keep what they took), then each control's Okay is asked in display order
// and then the dialog's; a refusal shows its message with CoreUI::Fail and keeps the
// dialog open. An exception at OK is posted and ends the dialog as cancelled.
bool RunDialog(std::shared_ptr<Dialog> dialog);
// A developer aid: a dialog with one control of each kind.
void TestDialog();

}  // namespace DynamicUI
