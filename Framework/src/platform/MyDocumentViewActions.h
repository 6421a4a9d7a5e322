#pragma once
// The menu side of the document window's view: the actions it answers, each forwarded
// to the view's portable document view or its document controller, the validation of
// the items that send them, the updates of the state menus' check marks and the
// dispatch of the portable menus' items. Actions arrive through the responder chain,
// whose first responder is the key window's document view. Main thread only.
//
// The actions come from tables: the view's own table is consulted first, then the
// tables added with AddDocumentViewActions in the order added. The first row that
// names an action with a run decides what it does, the first with an enabled query
// whether its items are enabled: a row without a run only validates an action that a
// later table runs (the view's table so validates the developer commands).
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CoreUIMenus.h"
#include "UIBackend.h"

namespace Platform {

class AppController;
class MyDocument;
class MyDocumentView;

// sender: the menu item that sent the action (a backend handle), or null.
typedef std::function<void(MyDocumentView& view, void* sender)> DocumentViewActionRun;
// Whether an item with the action is enabled; it may set the item's check mark.
typedef std::function<bool(MyDocumentView& view, void* item)> DocumentViewActionEnabled;

struct DocumentViewAction {
  const char* action;                 // the selector, "tissot:"
  DocumentViewActionRun run;          // empty: validation only
  DocumentViewActionEnabled enabled;  // empty: always enabled (unless an earlier row says)
};
typedef std::vector<DocumentViewAction> DocumentViewActionTable;

// Adds a table consulted after the tables already there.
void AddDocumentViewActions(DocumentViewActionTable table);
// For a static registration in the file that holds the table.
struct DocumentViewActionsRegistration {
  explicit DocumentViewActionsRegistration(DocumentViewActionTable table) { AddDocumentViewActions(std::move(table)); }
};
// The row that runs the action; null when no table does (the view does not answer it).
const DocumentViewAction* FindDocumentViewAction(const std::string& action);
// The view's own rows, in menu order.
const DocumentViewActionTable& DocumentViewOwnActions();

// Runs the action under the entry guard (cancellation dropped, other failures
// posted); false when no table names it.
bool PerformDocumentViewAction(MyDocumentView& view, const std::string& action, void* sender = nullptr);
// validateMenuItem: an action without a query is enabled; a query that raises is
// posted and disables the item.
bool ValidateDocumentViewMenuItem(MyDocumentView& view, const std::string& action, void* item = nullptr);

// The platform state of a portable check state (CoreUI::MenuItem::CheckState); any
// other value, and a code the map lacks, is off.
CoreUI::MenuItemState PlatformMenuState(unsigned checkState);
CoreUI::MenuItemState PlatformMenuState(const std::map<unsigned, unsigned>& states, unsigned code);

// The key window's document view: the newest window of the document opened last that
// is still open; null without one.
MyDocumentView* KeyDocumentView();
// Sends the action to the key window's document view: false when there is none or it
// does not answer the action.
bool SendActionToKeyDocumentView(const std::string& action, void* sender = nullptr);
// The document of the key window's view; null without one.
std::shared_ptr<MyDocument> KeyDocument();
// The key window's responders in turn: its document view, then its document (Page
// Setup, Export Database, Revert, New View). False when neither answers the action.
bool SendActionToKeyWindow(const std::string& action, void* sender = nullptr);
// Makes the key window's document view, then its document, the first responders of the
// controller's actions and menu validation.
void InstallDocumentViewResponder(AppController& controller);

}  // namespace Platform
