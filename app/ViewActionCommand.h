#pragma once
// A menu action of the document view on the chosen items: refused, with its menu item's
// reason ("Align needs at least two selected items."), where the item would be
// disabled. The window is one of the main screen's size showing the page from its
// top-left corner at zoom 1.
#include <functional>

#include "ScriptedDialogs.h"
#include "VrmDocumentView.h"

class ViewActionCommand : public CommandLine::ItemsCommand {
 public:
  typedef bool (VrmDocumentView::*Enabled)() const;
  typedef std::function<void(VrmDocumentView&)> Action;
  ViewActionCommand(const char* refusal, Enabled enabled, Action action = Action())
      : fRefusal(refusal), fEnabled(enabled), fAction(std::move(action)) {}
  void Define(CLI::App& app) override { AddDocumentAndSelection(app); }
  int Run() override { return RunAction(fAction); }

 protected:
  int RunAction(const Action& action) {
    return DocumentCommands::RunViewAction(fDocument, fSelect, &CommandLine::Loop, fRefusal,
                                           &DocumentCommands::SelectChosen, fEnabled, action);
  }

 private:
  const char* fRefusal;
  Enabled fEnabled;
  Action fAction;
};

// Center Within and Scale Maps Within: the rectangle they get is the page, or the part
// of it the window shows (--in window|document).
class WithinCommand : public ViewActionCommand {
 public:
  typedef void (VrmDocumentView::*Within)(const Rect2&);
  WithinCommand(const char* refusal, Enabled enabled, Within within)
      : ViewActionCommand(refusal, enabled), fWithin(within) {}
  void Define(CLI::App& app) override;
  int Run() override;

 private:
  Within fWithin;
  unsigned fPlace = 0;
};
