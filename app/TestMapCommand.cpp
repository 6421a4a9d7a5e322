// varmolt test-map DOC ACTION: the developer menu's test-map action of that selector
// ("mercatorDistortion1:") places its map in DOC.
#include "MyDocumentViewDeveloperActions.h"
#include "ScriptedDialogs.h"
#include "VrmDocumentView.h"

namespace {

using namespace CommandLine;

class TestMapCommand : public Command {
  void Define(CLI::App& app) override {
    AddDocument(app, fDocument);
    AddText(app, "ACTION", fAction, "", "the test-map action's selector (mercatorDistortion1:, ...)")->required();
  }
  int Run() override {
    // The selector is looked up before DOC is used, so an unknown name is refused without running
    // any view action.
    const Platform::DeveloperTestMap* map = Platform::FindDeveloperTestMap(fAction);
    if (!map) return Refuse("ACTION: " + fAction + " is not a test-map action");
    // The selection list is empty, as this command offers no --select. Whether the action may run
    // is asked of CanDocumentLayoutAction, and the lambda does the work on the view.
    return DocumentCommands::RunViewAction(fDocument, {}, &Loop, "", &DocumentCommands::SelectChosen,
                                           &VrmDocumentView::CanDocumentLayoutAction, [map](VrmDocumentView& view) {
                                             // The lambda holds the pointer and not a copy of the
                                             // entry, so the entry must stay valid until
                                             // RunViewAction has called it.
                                             view.NewMapAction(map->kind, UTF8String(map->projection), map->variant);
                                           });
  }
  UTF8String fDocument;
  std::string fAction;
};

// Takes no ACTION, so there is nothing to look up: Run goes straight to RunViewAction, under the
// same enabling check as test-map, and reaches the controller through the view.
class TestPageItemsCommand : public Command {
  void Define(CLI::App& app) override { AddDocument(app, fDocument); }
  int Run() override {
    return DocumentCommands::RunViewAction(fDocument, {}, &Loop, "", &DocumentCommands::SelectChosen,
                                           &VrmDocumentView::CanDocumentLayoutAction,
                                           [](VrmDocumentView& view) { view.GetController().DoPlaceTestPageItems(); });
  }
  UTF8String fDocument;
};

const Registration kTestMap{{"test-map", Group::kDeveloper, "place the test map of a developer action in DOC",
                             &Make<TestMapCommand>}};
const Registration kTestPageItems{{"test-page-items", Group::kDeveloper, "add the test squares and text items to DOC",
                                   &Make<TestPageItemsCommand>}};

}  // namespace
