// The map databases dialog: the ordered list of databases a map draws, edited in the
// caller's output record as the working copy. Databases are shown or hidden, ordered,
// added (from the installed or the user's databases, any file, or the recently added
// ones), removed and relinked; plate carrée images filtered or not; a datum assigned
// through the datum dialog, and a coverage path through the assign-coverage dialog.
#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "AssignCoverageController.h"
#include "CoreUIAlerts.h"
#include "CoreUIFields.h"
#include "DatumDialogCore.h"
#include "DialogFrame.h"
#include "UIBackend.h"
#include "Datum.h"
#include "DialogControllers.h"
#include "File.h"
#include "Formatting.h"
#include "LineStyles.h"
#include "MapDialogs.h"
#include "MapSettingDialogs.h"
#include "PostedFailures.h"
#include "SpecialFolders.h"
#include "VectorDatabaseReader.h"

namespace {

using DatabaseAttr::Class;

// The list is cut to this length before a new path goes in, so it can hold 11 afterwards: 11 paths
// become 10, then the new one is added.
constexpr std::size_t kMaxRecentBeforeAdding = 10;

// Datums assigned to databases take no auxiliary latitude.
class DummyAuxHandler : public AskIfHandlesDatum {
 public:
  AuxiliaryLatitudes operator()(const Datum&) const override { return AuxiliaryLatitudes::Disabled; }
};

struct DatabasesControllerCPP {
  std::vector<UTF8String> recentPaths;  // most recent first
  // The path behind each item of the current recent menu, keyed by the item's handle. It is
  // rebuilt with every menu, because the handles mean nothing once their menu is released.
  std::map<void*, UTF8String> recentMenuMap;
};

class DatabasesController : public CoreUI::DialogController {
 public:
  DatabasesController(const DatabasesDialogInput* input, DatabasesDialogOutput* output)
      : DialogController(UTF8String("Databases")), input(input), output(output) {
    // A failed load is posted rather than thrown, so the dialog still opens. The list is cleared
    // because it may have been filled in part.
    if (!ErrorMessages::Pending::PostFailuresOf([this] { LoadRecentDatabases(cpp.recentPaths); }))
      cpp.recentPaths.clear();
  }
  ~DatabasesController() override {
    if (recentMenu) CoreUI::GetBackend().Release(recentMenu);
  }

 protected:
  void BuildWindow() override {
    SetTitle(UTF8String("Databases"));
    mapDatabases = AddTable("mapDatabases", UTF8String("Databases"));
    information = AddStaticText("information", UTF8String());
    const struct {
      const char* outlet;
      const char* title;
      // Member pointers let one loop create all the buttons, whose actions all take no argument.
      void (DatabasesController::*action)();
    } buttons[] = {
        {"activate", "Activate", &DatabasesController::ActivatePress},
        {"deactivate", "Deactivate", &DatabasesController::DeactivatePress},
        {"remove", "Remove", &DatabasesController::RemovePress},
        {"relink", "Relink…", &DatabasesController::RelinkPress},
        {"addInstalled", "Add Installed…", &DatabasesController::AddInstalledPress},
        {"addUser", "Add User…", &DatabasesController::AddUserPress},
        {"addAny", "Add Any…", &DatabasesController::AddAnyPress},
        {"addRecent", "Add Recent", &DatabasesController::AddRecentPress},
        {"up", "Up", &DatabasesController::UpPress},
        {"down", "Down", &DatabasesController::DownPress},
        {"enableFiltering", "Enable Filtering", &DatabasesController::EnableFilteringPress},
        {"disableFiltering", "Disable Filtering", &DatabasesController::DisableFilteringPress},
        {"assignDatum", "Assign Datum…", &DatabasesController::AssignDatumPress},
        {"removeAssignedDatum", "Remove Assigned Datum", &DatabasesController::RemoveAssignedDatumPress},
        {"assignCoverage", "Assign Coverage…", &DatabasesController::AssignCoveragePress},
        {"revertCoverage", "Revert Coverage", &DatabasesController::RevertCoveragePress},
    };
    // The action is captured by value, since the table is a local that is gone by the time a
    // button is pressed.
    for (const auto& b : buttons)
      AddButton(b.outlet, UTF8String(b.title), [this, action = b.action] { (this->*action)(); });
    AddOkayCancel();
  }

  void WindowDidLoad() override {
    // Must come first: the table, the buttons and the recent state are all worked out from this
    // list.
    output->databases = input->databases;
    ReloadData();
    UpdateControlStatesBasedOnSelection();
    UpdateRecentState();
  }

  void ListSelectionDidChange(void* list) override {
    if (list == mapDatabases) UpdateControlStatesBasedOnSelection();
  }

  // Nothing to copy, as every edit was already made in the output's list.
  void OkPress() override { StopModal(1); }

 private:
  std::vector<Class>& List() { return output->databases; }

  // The selected rows within the working list, ascending.
  std::vector<int> Selection() {
    std::vector<int> rows;
    // The table can be longer than the list for a moment. When RemovePress has erased two of five
    // databases, ReloadData asks for the selection while the table still has rows 0 to 4, and rows
    // 3 and 4 must be dropped.
    for (int row : CoreUI::GetBackend().ListSelectedRows(mapDatabases))
      if (row >= 0 && static_cast<std::size_t>(row) < List().size()) rows.push_back(row);
    return rows;
  }

  // Gives each row a distinct address to serve as its item; the char itself is not used. The
  // addresses stay the same as the vector grows, because it moves only the pointers to them.
  void* RowItem(std::size_t row) {
    while (rowItems.size() <= row) rowItems.push_back(std::make_unique<char>());
    return rowItems[row].get();
  }

  // The row's text; empty when it cannot be made (the failure is posted).
  static UTF8String RowText(const Class& database) {
    UTF8String text;
    ErrorMessages::Pending::PostFailuresOf([&] { text = TextForDatabase(database); });
    return text;
  }

  // The table shows the working list again; selected rows stay selected while they
  // exist.
  void ReloadData() {
    CoreUI::Backend& backend = CoreUI::GetBackend();
    // Read before the table is cleared, as clearing it would lose the selection.
    std::vector<int> selected = Selection();
    backend.ListClear(mapDatabases);
    for (std::size_t row = 0; row < List().size(); ++row)
      backend.ListAppend(mapDatabases, nullptr, RowItem(row), RowText(List()[row]));
    selected.erase(std::remove_if(selected.begin(), selected.end(),
                                  [this](int row) { return static_cast<std::size_t>(row) >= List().size(); }),
                   selected.end());
    backend.ListSelectRows(mapDatabases, selected, false);
  }

  // The rows are positions in the list as it is now, after any move or insertion. They replace the
  // selection that ReloadData kept, and the buttons are updated last, from the final selection.
  void ReloadAndReselect(const std::vector<int>& rows) {
    ReloadData();
    SelectRows(mapDatabases, rows, false);
    UpdateControlStatesBasedOnSelection();
  }

  // The rows are not checked against the list here, so they must come from Selection with the list
  // unchanged since. With no rows the answer is false, which disables the button concerned.
  template <class Test>
  bool Any(const std::vector<int>& rows, const Test& test) {
    return std::any_of(rows.begin(), rows.end(), [&](int row) { return test(List()[static_cast<std::size_t>(row)]); });
  }
  template <class Change>
  void ForEach(const std::vector<int>& rows, const Change& change) {
    for (int row : rows) change(List()[static_cast<std::size_t>(row)]);
  }

  static bool RevertsCoverage(const Class& d) {
    // The kind is tested first, so the default is looked up only for databases with a single
    // coverage. The two are compared as paths, not as texts.
    return d.coverageMappingKind == DatabaseAttr::kOneCoverage &&
           StyleHierarchy::Path(d.coveragePath) !=
               DatabaseAttr::GetDefaultCoverageMappingForFilename(d.fileLink.GetAbsolutePath());
  }

  void UpdateControlStatesBasedOnSelection() {
    const std::vector<int> s = Selection();
    const int n = static_cast<int>(s.size());
    const int count = static_cast<int>(List().size());
    // The rows ascend without repeats, so a first row of 0 and a last of n - 1 mean exactly the
    // top n rows. Rows 0, 1 and 2 are at the top and Up has nothing to move; rows 0 and 2 are not,
    // as 2 is not n - 1 = 1.
    const bool atTop = n > 0 && s.front() == 0 && s.back() == n - 1;
    // The same test from the other end: with five databases and rows 3 and 4 selected, the first
    // is 5 - 2 = 3 and the last 4, so Down is disabled.
    const bool atBottom = n > 0 && s.front() == count - n && s.back() == count - 1;
    const auto image = [](const Class& d) { return d.databaseType == DatabaseAttr::kPlateCarreeImage; };
    // One fitting row is enough, so a mixed selection enables both Activate and Deactivate; the
    // filtering buttons work alike.
    SetEnabled("activate", Any(s, [](const Class& d) { return !d.active; }));
    SetEnabled("deactivate", Any(s, [](const Class& d) { return d.active; }));
    SetEnabled("remove", n > 0);
    SetEnabled("assignDatum", n > 0);
    SetEnabled("relink", n == 1);
    SetEnabled("up", n > 0 && !atTop);
    SetEnabled("down", n > 0 && !atBottom);
    SetEnabled("enableFiltering", Any(s, [&](const Class& d) { return image(d) && !d.filtering; }));
    SetEnabled("disableFiltering", Any(s, [&](const Class& d) { return image(d) && d.filtering; }));
    SetEnabled("removeAssignedDatum", Any(s, [](const Class& d) { return d.assignedDatum != nullptr; }));
    SetEnabled("assignCoverage",
               Any(s, [](const Class& d) { return d.coverageMappingKind == DatabaseAttr::kOneCoverage; }));
    SetEnabled("revertCoverage", Any(s, &RevertsCoverage));
    // One database's details after another, separated by line breaks. With nothing selected the
    // text is empty and clears the field.
    std::string text;
    for (int row : s) {
      if (!text.empty()) text += '\n';
      text += DatabaseAttr::GetDisplayInfo(List()[static_cast<std::size_t>(row)]).Units();
    }
    SetUIStringValue(information, UTF8String(text));
  }

  void UpdateRecentState() {
    // Enabled while at least one recent path is missing from the list, so it has to be worked out
    // again when databases are added, removed or relinked.
    SetEnabled("addRecent", std::any_of(cpp.recentPaths.begin(), cpp.recentPaths.end(),
                                        [this](const UTF8String& path) { return !AlreadyHasFile(path); }));
  }

  bool AlreadyHasFile(const UTF8String& path) {
    for (const Class& d : List()) {
      UTF8String found;
      // A link that does not resolve matches no path. The texts must be equal exactly, so a
      // difference in letter case counts as another file.
      if (d.fileLink.Resolve(&found) && found.Units() == path.Units()) return true;
    }
    return false;
  }

  // A new database goes in at row 0, and both callers select rows on that basis. On failure the
  // message is shown and the list stays as it was.
  bool TryAdd(const UTF8String& path) {
    Class record;
    UTF8String message;
    if (!DatabaseAttr::CreateFromFile(path, record, message)) {
      CoreUI::Fail(Formatting::Substitute(UTF8String("^1 could not be added.  ^2."), path, message));
      return false;
    }
    List().insert(List().begin(), record);
    return true;
  }

  void AddToRecent(const UTF8String& path) {
    std::vector<UTF8String>& recent = cpp.recentPaths;
    const auto at = std::find_if(recent.begin(), recent.end(),
                                 [&](const UTF8String& each) { return each.Units() == path.Units(); });
    // A path already listed is brought to the front instead of being entered twice.
    if (at != recent.end()) {
      std::iter_swap(recent.begin(), at);
    } else {
      while (recent.size() > kMaxRecentBeforeAdding) recent.pop_back();
      recent.insert(recent.begin(), path);
    }
    // Saved at once, so the recent list keeps the path even when the dialog is cancelled.
    SaveRecentDatabases(recent);
    UpdateRecentState();
  }

  void AddDatabasesStartingFrom(const UTF8String* folder) {
    CoreUI::OpenPanelRequest request;
    request.title = UTF8String("Add database");
    request.message = UTF8String("Select database to add:");
    request.allowsMultipleSelection = true;
    // With a null folder the request names no starting folder.
    if (folder) request.folder = *folder;
    std::vector<UTF8String> chosen;
    if (!CoreUI::GetBackend().RunOpenPanel(request, chosen)) return;
    int added = 0;
    // Runs backwards because each database is inserted at the top: A, B and C go in as C, B, A and
    // so end up in the order A, B, C.
    for (auto it = chosen.rbegin(); it != chosen.rend(); ++it) {
      // Brought to its canonical form before the comparison, so that the list check, the new
      // record and the recent list all use the same name.
      const UTF8String path = VectorDatabaseReader::CanonizeName(*it);
      if (AlreadyHasFile(path)) continue;
      // The first file that cannot be added ends the run. Those added before it stay and are
      // selected below.
      if (!TryAdd(path)) break;
      AddToRecent(path);
      ++added;
    }
    std::vector<int> rows;
    // The new databases fill rows 0 to added - 1. When none was added, the selection ends up
    // empty.
    for (int row = 0; row < added; ++row) rows.push_back(row);
    ReloadAndReselect(rows);
  }

  void ActivatePress() { SetActive(true); }
  void DeactivatePress() { SetActive(false); }
  void SetActive(bool active) {
    const std::vector<int> s = Selection();
    ForEach(s, [active](Class& d) { d.active = active; });
    ReloadAndReselect(s);
  }

  void RemovePress() {
    const std::vector<int> s = Selection();
    // Erases from the highest row down, so the rows still to come keep their numbers: with 1 and 3
    // selected, 3 goes first and 1 is still right.
    for (auto it = s.rbegin(); it != s.rend(); ++it) List().erase(List().begin() + *it);
    // Keeps the selected row numbers that still exist, so the databases that moved up into them
    // are now selected.
    ReloadData();
    UpdateControlStatesBasedOnSelection();
    // A removed database may be on the recent list and can now be added again.
    UpdateRecentState();
  }

  void RelinkPress() {
    const std::vector<int> s = Selection();
    if (s.size() != 1) return;
    CoreUI::OpenPanelRequest request;
    request.title = UTF8String("Relink");
    request.message = UTF8String("Find the database's new location:");
    std::vector<UTF8String> chosen;
    if (!CoreUI::GetBackend().RunOpenPanel(request, chosen) || chosen.empty()) return;
    UTF8String message;
    // On failure only the message is shown; the recent list and the table are left alone.
    if (!List()[static_cast<std::size_t>(s.front())].Relink(chosen.front(), message)) {
      CoreUI::Fail(message);
      return;
    }
    AddToRecent(chosen.front());
    ReloadAndReselect(s);
  }

  void AddInstalledPress() {
    const UTF8String folder = File::GetSpecialFolder(File::kSystemDatabasesFolder);
    AddDatabasesStartingFrom(&folder);
  }
  void AddUserPress() {
    const UTF8String folder = File::GetSpecialFolder(File::kUserDatabasesFolder);
    AddDatabasesStartingFrom(&folder);
  }
  void AddAnyPress() { AddDatabasesStartingFrom(nullptr); }

  void AddRecentPress() {
    CoreUI::Backend& backend = CoreUI::GetBackend();
    // The last menu is kept until here rather than released after its use; the map of its items is
    // emptied with it.
    if (recentMenu) backend.Release(recentMenu);
    recentMenu = backend.NewMenu(UTF8String("RecentDatabasesMenu"));
    cpp.recentMenuMap.clear();
    for (const UTF8String& path : cpp.recentPaths) {
      // Databases already in the list are not offered, which agrees with the test that enables the
      // button.
      if (AlreadyHasFile(path)) continue;
      void* item = backend.NewMenuItem(File::Link::GetDisplayName(path), false);
      backend.AppendMenuItem(recentMenu, item);
      backend.Release(item);  // the menu holds it
      cpp.recentMenuMap[item] = path;
    }
    // Adding can fail or the menu can be dismissed, so the growth of the list tells whether there
    // is a new row 0 to select.
    const std::size_t before = List().size();
    if (void* chosen = backend.PopUpContextMenu(recentMenu)) SelectAddRecent(chosen);
    if (List().size() > before) ReloadAndReselect({0});
  }

  void SelectAddRecent(void* item) {
    // An item that is not in the map, or that has no path, is ignored.
    const auto it = cpp.recentMenuMap.find(item);
    if (it == cpp.recentMenuMap.end() || it->second.empty()) return;
    const UTF8String path = it->second;
    if (TryAdd(path)) AddToRecent(path);
  }

  void UpPress() {
    const std::vector<int> s = Selection();
    std::vector<int> selected;
    // With rows 0, 1 and 3 selected, 0 and 1 match block and stay, and 3 changes places with 2,
    // leaving 0, 1 and 2 selected. Row 0 can only match block, so row - 1 is not negative. Going
    // upwards through the rows keeps neighbouring ones together.
    int block = 0;  // the selected rows at the top stay
    for (int row : s) {
      if (row == block) {
        selected.push_back(row);
        ++block;
        continue;
      }
      std::swap(List()[static_cast<std::size_t>(row)], List()[static_cast<std::size_t>(row - 1)]);
      selected.push_back(row - 1);
    }
    ReloadAndReselect(selected);
  }

  void DownPress() {
    const std::vector<int> s = Selection();
    std::vector<int> selected;
    // Mirrors UpPress from the last row: of five databases with 1 and 4 selected, 4 stays and 1
    // changes places with 2. The last row can only match block, so row + 1 stays within the list.
    int block = static_cast<int>(List().size()) - 1;  // the selected rows at the bottom stay
    for (auto it = s.rbegin(); it != s.rend(); ++it) {
      const int row = *it;
      if (row == block) {
        selected.push_back(row);
        --block;
        continue;
      }
      std::swap(List()[static_cast<std::size_t>(row)], List()[static_cast<std::size_t>(row + 1)]);
      selected.push_back(row + 1);
    }
    // The rows were collected from the bottom up.
    std::sort(selected.begin(), selected.end());
    ReloadAndReselect(selected);
  }

  void EnableFilteringPress() { SetFiltering(true); }
  void DisableFilteringPress() { SetFiltering(false); }
  void SetFiltering(bool filtering) {
    const std::vector<int> s = Selection();
    ForEach(s, [filtering](Class& d) {
      // The selection may mix kinds; databases that are not such images keep their setting.
      if (d.databaseType == DatabaseAttr::kPlateCarreeImage) d.filtering = filtering;
    });
    ReloadAndReselect(s);
  }

  void AssignDatumPress() {
    const std::vector<int> s = Selection();
    DatumDialogInput datumInput;
    // The datum dialog starts from the map's datum unless a selected database has one assigned;
    // the first such one then takes its place.
    datumInput.datum = input->datum;
    for (int row : s)
      if (const auto& assigned = List()[static_cast<std::size_t>(row)].assignedDatum) {
        datumInput.datum = assigned;
        break;
      }
    datumInput.auxiliaryLatitudes = AuxiliaryLatitudes::Disabled;
    datumInput.asker = std::make_shared<DummyAuxHandler>();
    DatumDialogOutput datumOutput;
    // Cancelling, or a result without a datum, leaves the databases unchanged.
    if (!RunDatumDialog(&datumInput, &datumOutput) || !datumOutput.datum) return;
    // Each database gets its own clone, so none shares the object with another or with the
    // dialog's output.
    ForEach(s, [&](Class& d) { d.assignedDatum = std::shared_ptr<const Datum>(datumOutput.datum->Clone()); });
    ReloadAndReselect(s);
  }

  void RemoveAssignedDatumPress() {
    const std::vector<int> s = Selection();
    ForEach(s, [](Class& d) { d.assignedDatum.reset(); });
    ReloadAndReselect(s);
  }

  static bool OneCoverage(const Class& d) { return d.coverageMappingKind == DatabaseAttr::kOneCoverage; }

  void AssignCoveragePress() {
    const std::vector<int> s = Selection();
    // Compared as interned texts: paths that differ in letter case differ here.
    std::set<StyleHierarchy::PathStringManager::Token> paths;
    // A set, so that its size tells whether all selected single-coverage databases share one path.
    // If they do, the dialog opens on that path, otherwise on the stock coverage path.
    ForEach(s, [&](Class& d) {
      if (OneCoverage(d)) paths.insert(StyleHierarchy::PathStringManager::StringToToken(d.coveragePath));
    });
    StyleHierarchy::Path chosen =
        paths.size() == 1 ? StyleHierarchy::Path(**paths.begin()) : StockStylePath::kCoverage;
    if (!Platform::RunAssignCoverageDialog(&chosen)) return;
    // Overwrites differing paths with the one chosen; databases of another mapping kind are passed
    // over.
    ForEach(s, [&](Class& d) {
      if (OneCoverage(d)) d.coveragePath = chosen.GetString();
    });
    ReloadAndReselect(s);
  }

  void RevertCoveragePress() {
    const std::vector<int> s = Selection();
    // Takes the path that RevertsCoverage compares against, so the button is disabled again
    // afterwards.
    ForEach(s, [](Class& d) {
      if (OneCoverage(d))
        d.coveragePath = DatabaseAttr::GetDefaultCoverageMappingForFilename(d.fileLink.GetAbsolutePath()).GetString();
    });
    ReloadAndReselect(s);
  }

  const DatabasesDialogInput* input;
  DatabasesDialogOutput* output;
  void* mapDatabases = nullptr;
  void* information = nullptr;
  void* recentMenu = nullptr;  // the last recent-databases menu, until the next
  // Grows to the largest number of rows shown and does not shrink, so the addresses given to the
  // table last as long as the dialog.
  std::vector<std::unique_ptr<char>> rowItems;
  DatabasesControllerCPP cpp;
};

}  // namespace

void Platform::InstallDatabasesController() {
  CoreUI::InstallDialogController<DatabasesController, DatabasesDialogInput, DatabasesDialogOutput>("Databases");
}
