/*
 * Turns the selectors of the developer menu into calls on a document view. Two tables hold the
 * work: a list of test maps that differ only in the values passed to NewMapAction, and a map from
 * selector to function for the rest. PerformDeveloperAction looks in the list, then in the map,
 * and posts whatever failure the chosen work raises. The same tables supply the menu rows
 * registered during static initialization, and those rows call back into PerformDeveloperAction,
 * so a menu item and a direct call take one path.
 */
#include "MyDocumentViewDeveloperActions.h"

#include <cstring>
#include <map>
#include <utility>

#include "AutoTest.h"
#include "DocumentController.h"
#include "FrameworkUtils.h"
#include "MyDocumentView.h"
#include "MyDocumentViewActions.h"
#include "OpenPanel.h"
#include "Platform.h"
#include "PostedFailures.h"
#include "SpecialFolders.h"
#include "VrmDocumentView.h"

namespace Platform {

namespace {

// The same eighteen projection settings, once as distortion maps and once as
// reprojections.
const std::vector<DeveloperTestMap> kTestMaps = {
    {"sinusoidalDistortion:", 2, "sinusoidal", 0},
    {"peirceDistortion:", 2, "Peirce quincuncial", 0},
    {"mercatorDistortion:", 2, "Gauss conformal", 0},
    {"eisenlohrDistortion:", 2, "Eisenlohr", 0},
    {"augustDistortion:", 2, "August epicycloidal", 0},
    {"cantersDistortion:", 2, "Canters EU", 0},
    {"dietrichDistortion:", 2, "Dietrich-Kitada", 0},
    {"lambertDistortion:", 2, "Lambert conformal conic", 0},
    {"mercatorDistortion1:", 2, "Mercator", 1},
    {"plateDistortion:", 2, "plate carrée", 0},
    {"stereographicDistortion:", 2, "stereographic", 0},
    {"gs50Distortion:", 2, "GS50", 0},
    {"vanLeeuwenDistortion:", 2, "van Leeuwen", 0},
    {"hammerRetroDistortion:", 2, "Hammer retroazimuthal back hemisphere", 0},
    {"mercatorDistortion2:", 2, "Gauss conformal", 2},
    {"mercatorDistortion3:", 2, "Gauss conformal", 3},
    {"appleDistortion:", 2, "quasiazimuthal equal-area apple", 0},
    {"hammerRetroDistortion1:", 2, "Hammer retroazimuthal front hemisphere", 1},
    {"sinusoidalReprojection:", 1, "sinusoidal", 0},
    {"peirceReprojection:", 1, "Peirce quincuncial", 0},
    {"mercatorReprojection:", 1, "Gauss conformal", 0},
    {"eisenlohrReprojection:", 1, "Eisenlohr", 0},
    {"augustReprojection:", 1, "August epicycloidal", 0},
    {"cantersReprojection:", 1, "Canters EU", 0},
    {"dietrichReprojection:", 1, "Dietrich-Kitada", 0},
    {"lambertReprojection:", 1, "Lambert conformal conic", 0},
    {"mercatorReprojection1:", 1, "Mercator", 1},
    {"plateReprojection:", 1, "plate carrée", 0},
    {"stereographicReprojection:", 1, "stereographic", 0},
    {"gs50Reprojection:", 1, "GS50", 0},
    {"vanLeeuwenReprojection:", 1, "van Leeuwen", 0},
    {"hammerRetroReprojection:", 1, "Hammer retroazimuthal back hemisphere", 0},
    {"mercatorReprojection2:", 1, "Gauss conformal", 2},
    {"mercatorReprojection3:", 1, "Gauss conformal", 3},
    {"appleReprojection:", 1, "quasiazimuthal equal-area apple", 0},
    {"hammerRetroReprojection1:", 1, "Hammer retroazimuthal front hemisphere", 1},
};

// The chosen file: the given path, else the panel's answer; false at Cancel.
bool ChooseFile(const CoreUI::OpenPanelRequest& request, const UTF8String& given, UTF8String& path) {
  // A given path is taken as it stands, without a check against the extensions in the request.
  if (!given.empty()) {
    path = given;
    return true;
  }
  return RunOpenPanel(request, path);
}

// Callers build the request as an argument of ChooseFile, so the home folder is looked up even
// when a given path keeps the panel from being shown.
CoreUI::OpenPanelRequest Request(const char* title, const char* message, std::vector<UTF8String> extensions) {
  CoreUI::OpenPanelRequest request;
  request.title = title;
  request.message = message;
  request.folder = File::GetSpecialFolder(File::kHomeFolder);
  request.allowedTypes = std::move(extensions);
  return request;
}

// Throws instead of returning null so that the actions can chain calls on the result.
// PerformDeveloperAction posts the exception, and ValidateDeveloperAction turns it into a disabled
// item.
VrmDocumentView& PortableView(MyDocumentView& view) {
  if (!view.Cpp2().documentView) throw std::logic_error("The view shows no document");
  return *view.Cpp2().documentView;
}

// The same rule for the document controller, which the two placing actions use.
DocumentController& Controller(MyDocumentView& view) {
  if (!view.GetDocumentController()) throw std::logic_error("The view shows no document");
  return *view.GetDocumentController();
}

// A plain function pointer, so the lambdas in the table cannot capture: all they work on comes in
// through view and path. The path is empty when a menu item sent the action.
typedef void (*Action)(MyDocumentView& view, const UTF8String& path);

// mode is a set of bits: addAllMaps: joins both kinds with | to run them in one sweep.
void AddAll(MyDocumentView& view, unsigned mode) { AutoTest::Start(view.Cpp().model, mode); }

const std::map<std::string, Action>& Actions() {
  // Built on the first call, so it is ready even when MenuRows asks for it during static
  // initialization. It lives until the program ends, which keeps the c_str() pointers of its keys
  // valid for the menu rows.
  static const std::map<std::string, Action> actions = {
      {"addAllReprojections:", [](MyDocumentView& v, const UTF8String&) { AddAll(v, AutoTest::kReprojectionMaps); }},
      {"addAllDistortions:", [](MyDocumentView& v, const UTF8String&) { AddAll(v, AutoTest::kDistortionMaps); }},
      {"addAllMaps:",
       [](MyDocumentView& v, const UTF8String&) {
         AddAll(v, AutoTest::kReprojectionMaps | AutoTest::kDistortionMaps);
       }},
      {"addTestPageItems:", [](MyDocumentView& v, const UTF8String&) { Controller(v).DoPlaceTestPageItems(); }},
      {"placeTestVectorItem:",
       [](MyDocumentView& v, const UTF8String& given) {
         UTF8String path;
         if (ChooseFile(Request("Place TestVectorItem", "Select an AI out of Varmolt 2 to place into the document:",
                                {UTF8String("ai"), UTF8String("ps")}),
                        given, path))
           Controller(v).DoNewPlacedVectorTest(path);
       }},
      {"importDatabaseForEdit:",
       [](MyDocumentView& v, const UTF8String& given) {
         UTF8String path;
         // Cancel makes ChooseFile false, and then nothing is placed.
         if (ChooseFile(Request("Import Database For Edit", "Select a vector database support by Varmolt:", {}), given,
                        path))
           PortableView(v).ImportDatabaseForEdit(path);
         // Stands outside the if, so the page is fitted after Cancel too; an import that throws
         // skips it.
         v.FitInWindow();
       }},
      {"toggleClosedPathVisibility:",
       [](MyDocumentView& v, const UTF8String&) {
         PortableView(v).ToggleClosedPathVisibility();
         v.SetNeedsDisplay(true);
       }},
      {"exportModifiedDatabase:", [](MyDocumentView& v, const UTF8String&) { PortableView(v).ExportModifiedDatabase(); }},
      {"joinSelectedPaths:", [](MyDocumentView& v, const UTF8String&) { PortableView(v).JoinSelectedPathsAction(); }},
      {"generateInfos:",
       [](MyDocumentView& v, const UTF8String&) { PortableView(v).GenerateInfosAction(&RunMainLoopFor); }},
      {"persistHistory:",
       [](MyDocumentView& v, const UTF8String&) { FrameworkUtils::ShowPersistHistory(v.Cpp().model); }},
  };
  return actions;
}

}  // namespace

const std::vector<DeveloperTestMap>& DeveloperTestMaps() { return kTestMaps; }

// The comparison is exact, digit and colon included: "mercatorDistortion:" and
// "mercatorDistortion1:" are different rows. The result points into kTestMaps, so callers must not
// delete it.
const DeveloperTestMap* FindDeveloperTestMap(const std::string& selector) {
  for (const DeveloperTestMap& map : kTestMaps)
    if (selector == map.selector) return &map;
  return nullptr;
}

namespace {

// The developer rows of the document view's menu table; the view's own rows validate
// joinSelectedPaths: and generateInfos:.
DocumentViewActionTable MenuRows() {
  DocumentViewActionTable rows;
  const auto add = [&](const char* selector) {
    // The lambda keeps the pointer, not a copy of the text, so add may only be given strings that
    // outlive the rows: literals from kTestMaps or keys of the static action map. The empty last
    // member leaves the row without an enabled query.
    rows.push_back({selector, [selector](MyDocumentView& view, void*) { PerformDeveloperAction(view, selector); }, {}});
  };
  for (const DeveloperTestMap& map : kTestMaps) add(map.selector);
  for (const auto& action : Actions()) add(action.first.c_str());
  return rows;
}

// Must stay below kTestMaps: objects at namespace scope in one source file are initialized in the
// order of their definitions, and MenuRows reads that list.
const DocumentViewActionsRegistration kMenuRows(MenuRows());

}  // namespace

bool IsDeveloperAction(const std::string& selector) {
  return FindDeveloperTestMap(selector) || Actions().count(selector) != 0;
}

bool ValidateDeveloperAction(MyDocumentView& view, const std::string& selector, bool& enabled) {
  // enabled is left untouched for a foreign selector, so the caller must look at the result first.
  if (!IsDeveloperAction(selector)) return false;
  enabled = true;
  try {
    if (selector == "joinSelectedPaths:") enabled = PortableView(view).CanJoinSelectedPathsAction();
    if (selector == "generateInfos:") enabled = PortableView(view).CanGenerateInfosAction();
  } catch (...) {
    // The failure is not posted here, it only disables the item. The function still returns true
    // because the selector is known.
    enabled = false;
  }
  return true;
}

// The result tells only whether the selector is known: it is true as well when the action failed
// or the user cancelled. For example "mercatorDistortion3:" calls NewMapAction(2, "Gauss
// conformal", 3), and path plays no part in a test map.
bool PerformDeveloperAction(MyDocumentView& view, const std::string& selector, const UTF8String& path) {
  if (const DeveloperTestMap* map = FindDeveloperTestMap(selector)) {
    // PortableView is called inside the guard, so a view without a document ends as a posted
    // failure and not as an exception in the caller.
    ErrorMessages::Pending::PostFailuresOf(
        [&] { PortableView(view).NewMapAction(map->kind, UTF8String(map->projection), map->variant); });
    return true;
  }
  const auto action = Actions().find(selector);
  if (action == Actions().end()) return false;
  ErrorMessages::Pending::PostFailuresOf([&] { action->second(view, path); });
  return true;
}

}  // namespace Platform
