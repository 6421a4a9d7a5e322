/*
 * Keeps the databases, graticule and line styles chosen for new maps in one process-wide object,
 * loaded from the preference store on first use. Each setter and reset writes the whole object
 * back at once. A null member means nothing was chosen; for the graticule and the line styles the
 * built-in defaults then step in. The default databases are found by scanning a folder tree.
 */
#include "NewMapPreferences.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <set>
#include <system_error>
#include <utility>

#include "CoreUIAlerts.h"
#include "File.h"
#include "Formatting.h"
#include "SpecialFolders.h"
#include "VectorDatabaseReader.h"

namespace {

const char* const kPreferenceKey = "newMapPreferences";
// Folders deeper than this below the default folder are not entered.
constexpr unsigned kMaxScanDepth = 32;

// The pointer is null until Instance fills it and again after ResetInstance, so the next Instance
// call loads afresh.
std::unique_ptr<NewMapPreferences>& TheInstance() {
  static std::unique_ptr<NewMapPreferences> instance;
  return instance;
}

bool IsLink(const UTF8String& path) {
  std::error_code error;
  // With an error code the call does not throw; a path that cannot be examined counts as no link.
  return std::filesystem::is_symlink(std::filesystem::path(path.Units()), error);
}

std::vector<UTF8String> SortedEntries(const UTF8String& folder, File::FindMode mode) {
  std::vector<UTF8String> entries;
  try {
    File::FindMatchingFiles(entries, folder, UTF8String("*"), mode);
  } catch (const std::exception&) {
    entries.clear();  // an unreadable folder holds nothing usable
  }
  // Sorting makes the scan's result independent of the file system's own order. The comparison is
  // by code units, so "Zebra" comes before "apple".
  std::sort(entries.begin(), entries.end(),
            [](const UTF8String& a, const UTF8String& b) { return a.Units() < b.Units(); });
  return entries;
}

}  // namespace

NewMapPreferences& NewMapPreferences::Instance() {
  std::unique_ptr<NewMapPreferences>& instance = TheInstance();
  if (!instance) {
    instance = std::make_unique<NewMapPreferences>();
    try {
      instance->Load();
    } catch (...) {
      // Preferences that cannot be read give the defaults instead of an error. Nothing is saved
      // here, so the stored data stays until a setter or reset runs.
      instance = std::make_unique<NewMapPreferences>();
    }
  }
  return *instance;
}

void NewMapPreferences::Load() {
  const std::shared_ptr<PreferenceStore> store = Preferences::Default();
  if (!store) return;
  *this = store->Get<NewMapPreferences>(UTF8String(kPreferenceKey), NewMapPreferences());
}

void NewMapPreferences::Save() const {
  const std::shared_ptr<PreferenceStore> store = Preferences::Default();
  if (store) store->Set<NewMapPreferences>(UTF8String(kPreferenceKey), *this);
}

Graticule::Ptr NewMapPreferences::GetNewMapGraticule() const {
  // The caller gets its own copy, and editing it leaves the preference alone.
  return fGraticule ? fGraticule->Clone() : GetDefaultGraticule();
}

std::shared_ptr<LineStyles> NewMapPreferences::GetNewMapLineStyles() const {
  return fLineStyles ? fLineStyles->Clone() : GetDefaultLineStyles();
}

void NewMapPreferences::SetNewMapDatabases(const std::vector<DatabaseAttr::Class>& databases) {
  // An empty list is still a choice: the pointer is set and saved as present, unlike after
  // ResetNewMapDatabases.
  fDatabases = std::make_shared<const std::vector<DatabaseAttr::Class>>(databases);
  Save();
}

void NewMapPreferences::SetNewMapGraticule(const Graticule::Class& graticule) {
  fGraticule = graticule.Clone();
  Save();
}

void NewMapPreferences::SetNewMapLineStyles(const LineStyles& styles) {
  fLineStyles = styles.Clone();
  Save();
}

void NewMapPreferences::ResetNewMapDatabases() {
  fDatabases.reset();
  Save();
}

void NewMapPreferences::ResetNewMapGraticule() {
  fGraticule.reset();
  Save();
}

void NewMapPreferences::ResetNewMapLineStyles() {
  fLineStyles.reset();
  Save();
}

Graticule::Ptr NewMapPreferences::GetDefaultGraticule() {
  Graticule::Ptr graticule = Graticule::New(vrm::DegreesLatitude(15), vrm::DegreesLongitude(15));
  graticule->SetTropics(true);
  graticule->SetPolarCircles(true);
  return graticule;
}

std::shared_ptr<LineStyles> NewMapPreferences::GetDefaultLineStyles() { return std::make_shared<LineStyles>(); }

UTF8String NewMapPreferences::GetDefaultDBDirectory() {
  const UTF8String user = File::Concat(File::GetSpecialFolder(File::kUserDatabasesFolder), UTF8String("Default"));
  // The user's folder replaces the system one as soon as it exists, even if it is empty; the two
  // are not merged.
  if (File::Exist(user)) return user;
  return File::Concat(File::GetSpecialFolder(File::kSystemDatabasesFolder), UTF8String("Default"));
}

std::vector<DatabaseAttr::Class> NewMapPreferencesTesting::ScanDatabases(const UTF8String& top) {
  std::vector<DatabaseAttr::Class> result;
  std::set<std::string> tried;
  std::deque<std::pair<UTF8String, unsigned>> queue{{top, 0}};
  while (!queue.empty()) {
    // Copies the pair, which has to happen before pop_front destroys the queue's element.
    const auto [folder, depth] = queue.front();
    queue.pop_front();
    for (const UTF8String& file : SortedEntries(folder, File::kFindFiles)) {
      const UTF8String canonical = VectorDatabaseReader::CanonizeName(file);
      // Files whose names canonize alike are tried once. A failed name stays in the set too, so it
      // is not opened again from a sibling file.
      if (!tried.insert(canonical.Units()).second) continue;
      try {
        DatabaseAttr::Class record;
        UTF8String message;
        if (DatabaseAttr::CreateFromFile(canonical, record, message)) result.push_back(record);
      } catch (...) {
        // not a usable database
      }
    }
    // The top folder has depth 0. At depth 32 the files are still tried, but the subfolders are
    // left out. The queue makes the scan go level by level, so databases nearer the top come
    // first.
    if (depth + 1 > kMaxScanDepth) continue;
    // Links to folders are not followed: they may lead back up the tree.
    for (const UTF8String& sub : SortedEntries(folder, File::kFindFolders))
      if (!IsLink(sub)) queue.emplace_back(sub, depth + 1);
  }
  return result;
}

std::vector<DatabaseAttr::Class> NewMapPreferences::GetDefaultDatabases() {
  return NewMapPreferencesTesting::ScanDatabases(GetDefaultDBDirectory());
}

void NewMapPreferencesTesting::ResetInstance() { TheInstance().reset(); }

void NewMapPreferences::operator<<(PersistOStream& os) const {
  // The version comes first, then for each member a flag and, if it is set, the value. Reading
  // must keep this order.
  os << PersistObjectVersion(kVersion);
  os << bool(fDatabases);
  if (fDatabases) PersistIOHelpers::SaveStandardContainer(os, *fDatabases, PersistTypeID(PersistTypes::kVector));
  os << bool(fGraticule);
  if (fGraticule) fGraticule->PersistTo(os);
  os << bool(fLineStyles);
  if (fLineStyles) fLineStyles->PersistTo(os);
}

void NewMapPreferences::operator>>(PersistIStream& is) {
  ReadAndCheckVersion(is, kVersion);
  // Everything is read into a local object and assigned at the end, so an exception halfway leaves
  // this object unchanged.
  NewMapPreferences read;
  bool present = false;
  is >> present;
  if (present) {
    auto databases = std::make_shared<std::vector<DatabaseAttr::Class>>();
    PersistIOHelpers::LoadStandardRandomAccessContainer(is, *databases, PersistTypeID(PersistTypes::kVector));
    read.fDatabases = std::move(databases);
  }
  is >> present;
  if (present) read.fGraticule = IPersistable::InitializeAs<Graticule::Class>(is);
  is >> present;
  if (present) read.fLineStyles = IPersistable::InitializeAs<LineStyles>(is);
  *this = read;
}

void WarnIfMissingDefaultDatabases() {
  NewMapPreferences::Instance();
  // Looks at the default folder, not at the user's chosen databases, so a saved choice does not
  // suppress the alert. The folder is scanned anew on each call.
  if (!NewMapPreferences::GetDefaultDatabases().empty()) return;
  CoreUI::WarningAlert(UTF8String("Missing Default Varmolt Databases"),
                       Formatting::Substitute(UTF8String("Make sure you have run the Varmolt Databases installer.  "
                                                         "There are no usable databases in:\n^1"),
                                              NewMapPreferences::GetDefaultDBDirectory()));
}
