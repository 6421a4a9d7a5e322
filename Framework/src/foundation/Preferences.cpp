#include "Preferences.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "ErrorMessages.h"
#include "File.h"
#include "FileFailures.h"
#include "Formatting.h"
#include "ReplacingFile.h"
#include "SpecialFolders.h"

namespace {

const uint32_t kRecordVersion = 0x03000000;
const uint32_t kFileVersion = 0x03000000;
const uint32_t kStoreVersion = 0x03000001;
const std::size_t kFileBufferSize = 65536;

const char* const kInUse = "Can't modify PreferenceStore while in use.";

}  // namespace

void PreferenceValueTraits<std::vector<UTF8String>>::Write(PersistOStream& s, const std::vector<UTF8String>& value) {
  PersistTypeID kind(1);
  PersistIOHelpers::SaveStandardContainer(s, value, kind);
}
void PreferenceValueTraits<std::vector<UTF8String>>::Read(PersistIStream& s, std::vector<UTF8String>& value) {
  PersistTypeID kind(1);
  PersistIOHelpers::LoadStandardRandomAccessContainer(s, value, kind);
}
void PreferenceValueTraits<std::deque<UTF8String>>::Write(PersistOStream& s, const std::deque<UTF8String>& value) {
  PersistTypeID kind(2);
  PersistIOHelpers::SaveStandardContainer(s, value, kind);
}
void PreferenceValueTraits<std::deque<UTF8String>>::Read(PersistIStream& s, std::deque<UTF8String>& value) {
  PersistTypeID kind(2);
  PersistIOHelpers::LoadStandardRandomAccessContainer(s, value, kind);
}
void PreferenceValueTraits<std::vector<unsigned int>>::Write(PersistOStream& s,
                                                             const std::vector<unsigned int>& value) {
  PersistTypeID kind(1);
  PersistIOHelpers::SaveStandardContainer(s, value, kind);
}
void PreferenceValueTraits<std::vector<unsigned int>>::Read(PersistIStream& s, std::vector<unsigned int>& value) {
  PersistTypeID kind(1);
  PersistIOHelpers::LoadStandardRandomAccessContainer(s, value, kind);
}

PreferenceStore::PreferenceStore() = default;
PreferenceStore::~PreferenceStore() = default;

void PreferenceStore::ThrowIfInUse() const {
  if (fInsideCount != 0) throw Formatting::Exception(kInUse);
}

void PreferenceStore::PersistTo(PersistOStream& stream) {
  recursive_mutex::scoped_lock lock(fMutex);
  stream << PersistObjectVersion(kStoreVersion);
  PersistTypeID kind(4);
  PersistIOHelpers::SaveStandardAssociativeContainer(stream, fValues, kind);
  fDirty = false;
}

void PreferenceStore::InitializeFrom(PersistIStream& stream) {
  recursive_mutex::scoped_lock lock(fMutex);
  ThrowIfInUse();
  PersistObjectVersion version;
  stream >> version;
  if (version != PersistObjectVersion(kStoreVersion)) version.ThrowUnexpected();
  std::map<UTF8String, PersistMemIOBuffer> values;
  PersistTypeID kind(4);
  PersistIOHelpers::LoadStandardAssociativeContainer(stream, values, kind);
  fValues.swap(values);
}

void PreferenceStore::SetInternal(const UTF8String& key, const PersistMemIOBuffer& record) {
  recursive_mutex::scoped_lock lock(fMutex);
  ThrowIfInUse();
  fValues[key] = record;
  fDirty = true;
}

bool PreferenceStore::GetInternal(const UTF8String& key, PersistMemIOBuffer& record) const {
  recursive_mutex::scoped_lock lock(fMutex);
  auto found = fValues.find(key);
  if (found == fValues.end()) return false;
  record = found->second;
  return true;
}

bool PreferenceStore::IsDirty() const {
  recursive_mutex::scoped_lock lock(fMutex);
  return fDirty;
}

bool PreferenceStore::HoldsOnlyDefaultsRead() const {
  recursive_mutex::scoped_lock lock(fMutex);
  for (const auto& [key, record] : fValues) {
    const auto read = fDefaultsRead.find(key);
    if (read == fDefaultsRead.end() || read->second.fBuffer != record.fBuffer) return false;
  }
  return true;
}

void PreferenceStore::NoteDefaultRead(const UTF8String& key, const PersistMemIOBuffer& record) const {
  recursive_mutex::scoped_lock lock(fMutex);
  fDefaultsRead.emplace(key, record);
}

void MarkPreferenceStoreDirty(PreferenceStore& store) {
  recursive_mutex::scoped_lock lock(store.fMutex);
  store.fDirty = true;
}

PreferenceStore::InsideGuard::InsideGuard(const PreferenceStore& store, bool) : fStore(store) {
  fStore.fMutex.acquire();
  ++fStore.fInsideCount;
}

PreferenceStore::InsideGuard::InsideGuard(PreferenceStore& store, bool modify) : fStore(store) {
  fStore.fMutex.acquire();
  if (modify && fStore.fInsideCount != 0) {
    fStore.fMutex.release();
    throw Formatting::Exception(kInUse);
  }
  ++fStore.fInsideCount;
}

PreferenceStore::InsideGuard::~InsideGuard() {
  --fStore.fInsideCount;
  fStore.fMutex.release();
}

namespace Preferences {
namespace {

struct DefaultState {
  recursive_mutex lock;  // guards store
  std::shared_ptr<PreferenceStore> store;
  // The file at DefaultFilename could not be read; it is kept aside when replaced.
  std::atomic<bool> fileUnreadable{false};
  // The file at DefaultFilename could not be opened: it is not replaced while it cannot.
  std::atomic<bool> fileUnopenable{false};
  // A failed write was said: later ones are not, until a write succeeds.
  std::atomic<bool> failureSaid{false};
  std::atomic<bool> held{false};  // HoldWrites
  // The store as the file holds it (as read, or as last written); unknown before either.
  bool storedKnown = false;
  std::string stored;
};

DefaultState& State() {
  static DefaultState* state = new DefaultState;  // lives to the process's end
  return *state;
}

// Renames path to the first of its unreadable names that is free; never replaces a file.
void SetAside(const UTF8String& path) {
  for (unsigned int number = 1; number < 10000; ++number) {
    const UTF8String aside = UnreadableName(path, number);
    if (renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return;
    if (errno == EEXIST) continue;
    if (errno != EINVAL && errno != ENOSYS) throw File::CreatePOSIXException(errno);
    // A file system without the flag: check, then rename.
    if (File::Exist(aside)) continue;
    File::Rename(path, aside);
    return;
  }
  throw File::CreatePOSIXException(EEXIST);
}

// Throws when a file at path cannot be opened: it is kept, not replaced.
void RefuseUnopenable(const UTF8String& path) {
  try {
    if (File::Exist(path)) File::Open(path, File::kReadOnly);
  } catch (const std::exception& e) {
    throw Formatting::Exception(UTF8String("it cannot be read, and is kept: ^1"),
                                ErrorMessages::StringFromException(e));
  }
}

// The store as it persists (its version word and records); clears its dirty flag.
std::string StoreBytes(PreferenceStore& store) {
  PersistMemIOBuffer buffer;
  {
    PersistMemOStream stream(buffer);
    store.PersistTo(stream);
  }
  return std::string(buffer.fBuffer.begin(), buffer.fBuffer.end());
}

// Writes the store to a new file in path's folder and renames it over path, so that
// a failure at any point leaves the old file as it was and the store dirty. With
// setAside, an existing file at path is renamed to a free unreadable name once the
// new one is on disk. A link at path is replaced, not followed; the file is the
// user's own (owner only). written: the store's bytes as the file now holds them.
void WriteReplacing(const std::shared_ptr<PreferenceStore>& store, const UTF8String& path, bool setAside,
                    bool keepUnopenable = false, std::string* written = nullptr) {
  File::ReplacingOptions options;
  options.followLinks = false;
  options.prefix = File::NameWithoutPath(path);
  options.permissions = File::ReplacingOptions::Permissions::kTemporary;
  options.syncFolder = false;
  if (setAside)
    options.beforeRename = [](const UTF8String& target) {
      if (File::Exist(target)) SetAside(target);
    };
  if (keepUnopenable) {
    RefuseUnopenable(path);  // before a temporary is made
    options.beforeRename = &RefuseUnopenable;
  }
  File::ReplacingFile file(path, std::move(options));
  try {
    const std::string bytes = StoreBytes(*store);
    {
      PersistFileOStream stream(file.GetFile(), true, kFileBufferSize);
      stream << PersistObjectVersion(kFileVersion);
      stream.Write(bytes.data(), bytes.size());
      stream.Flush();
    }
    file.Commit();
    if (written) *written = bytes;
  } catch (...) {
    MarkPreferenceStoreDirty(*store);
    throw;
  }
}

}  // namespace

std::shared_ptr<PreferenceStore> Default() {
  DefaultState& state = State();
  recursive_mutex::scoped_lock lock(state.lock);
  if (!state.store) CreateDefault();
  return state.store;
}

void CreateDefault() {
  DefaultState& state = State();
  recursive_mutex::scoped_lock lock(state.lock);
  state.store = std::make_shared<PreferenceStore>();
  try {
    ReadDefault();
  } catch (const cancel_exception&) {
  } catch (const std::exception& e) {
    // Said once, naming the file; the program goes on with the empty store.
    const UTF8String text = ErrorMessages::StringFromException(e);
    ErrorMessages::Pending::PostShownAs(
        text, UTF8String(FileFailures::CannotOpen(DefaultFilename().Units(), text.Units()) +
                         " (the default preferences are used)"));
  } catch (...) {
    ErrorMessages::Pending::PostUnknownException();
  }
}

void ReadDefault() {
  const UTF8String path = DefaultFilename();
  if (!File::Exist(path)) return;
  std::shared_ptr<PreferenceStore> store;
  try {
    store = ReadFromFile(path);
  } catch (const cancel_exception&) {
    throw;
  } catch (const std::exception& e) {
    // The file stays where it is: a newer version's or a damaged file is not ours to delete.
    // One that cannot even be opened is not set aside either: what it holds is unknown.
    bool opens = true;
    try {
      File::Open(path, File::kReadOnly);
    } catch (const std::exception&) {
      opens = false;
    }
    (opens ? State().fileUnreadable : State().fileUnopenable).store(true);
    throw Formatting::Exception(UTF8String("Error reading default preferences file:  ^1"),
                                ErrorMessages::StringFromException(e));
  }
  DefaultState& state = State();
  recursive_mutex::scoped_lock lock(state.lock);
  state.fileUnreadable.store(false);
  state.fileUnopenable.store(false);
  state.stored = StoreBytes(*store);
  state.storedKnown = true;
  state.store = store;
}

namespace {

// Writes the default store when it has changed; throws what stopped the write, the
// store left dirty.
void WriteDefaultStore() {
  std::shared_ptr<PreferenceStore> store = Default();
  if (!store->IsDirty()) return;
  DefaultState& state = State();
  recursive_mutex::scoped_lock lock(state.lock);
  // Values set again as they were change nothing the file holds: nothing to write.
  if (state.storedKnown && StoreBytes(*store) == state.stored) return;
  MarkPreferenceStoreDirty(*store);  // until it is written
  const bool keepAside = state.fileUnreadable.load();
  const UTF8String path = DefaultFilename();
  // A job's defaults are what no file reads as: nothing to write while there is none.
  if (state.held.load() && !state.storedKnown && store->HoldsOnlyDefaultsRead() && !File::Exist(path)) return;
  // A file the user may read but not write (read-only, another's) is kept as it is, not
  // replaced; one that cannot be opened says so where it is written.
  if (!state.fileUnopenable.load() && File::Exist(path) && access(path.c_str(), W_OK) != 0)
    throw File::CreatePOSIXException(errno);
  // The folder is made at its first use; what stops that is the cause.
  UTF8String folder;
  if (File::GetParentOf(path, folder) && !File::Exist(folder)) {
    try {
      File::CreateFolder(folder);
    } catch (const std::exception& e) {
      throw Formatting::Exception(UTF8String("its folder \"^1\" cannot be made: ^2"), folder,
                                  ErrorMessages::StringFromException(e));
    }
  }
  WriteReplacing(store, path, keepAside, state.fileUnopenable.load(), &state.stored);
  state.storedKnown = true;
  if (keepAside) state.fileUnreadable.store(false);
  state.fileUnopenable.store(false);
  state.failureSaid.store(false);
}

}  // namespace

void HoldWrites(bool hold) { State().held.store(hold); }

void WriteDefaultIfDirty() {
  try {
    DefaultState& state = State();
    if (state.held.load()) return;
    try {
      WriteDefaultStore();
    } catch (const cancel_exception&) {
      throw;
    } catch (const std::exception& e) {
      // A file that cannot be opened is kept: nothing was written, and the start said
      // that the defaults are used. Another failure is said once.
      if (state.fileUnopenable.load() || state.failureSaid.exchange(true)) return;
      throw Formatting::Exception(UTF8String("Error writing default preferences file:  ^1"),
                                  ErrorMessages::StringFromException(e));
    }
  } catch (const cancel_exception&) {
  } catch (const std::exception& e) {
    ErrorMessages::Pending::PostException(e);
  } catch (...) {
    ErrorMessages::Pending::PostUnknownException();
  }
}

bool StoreDefault() {
  try {
    WriteDefaultStore();
    return true;
  } catch (const cancel_exception&) {
  } catch (...) {
    State().failureSaid.store(true);
    FileFailures::Print(
        FileFailures::CannotWrite(DefaultFilename().Units(), FileFailures::CauseOf(std::current_exception())));
  }
  return false;
}

void StoreJobChanges() {
  try {
    WriteDefaultStore();
  } catch (const cancel_exception&) {
  } catch (...) {
    DefaultState& state = State();
    if (state.fileUnopenable.load() || state.failureSaid.exchange(true)) return;
    FileFailures::Print(
        FileFailures::CannotWrite(DefaultFilename().Units(), FileFailures::CauseOf(std::current_exception())) +
        " (the job is done; the preferences it changed are not kept)");
  }
}

std::shared_ptr<PreferenceStore> ReadFromFile(const UTF8String& path) {
  std::shared_ptr<File::IFileAccess> file = File::Open(path, File::kReadOnly);
  PersistFileIStream stream(file, false, kFileBufferSize);
  PersistObjectVersion version;
  stream >> version;
  if (version != PersistObjectVersion(kFileVersion)) version.ThrowUnexpected();
  std::shared_ptr<PreferenceStore> store = std::make_shared<PreferenceStore>();
  store->InitializeFrom(stream);
  // A damaged count can end the store early: the file is read to its exact end.
  if (!stream.AtEnd()) throw Formatting::Exception("Unexpected data after the stored preferences.");
  return store;
}

void WriteToFile(const std::shared_ptr<PreferenceStore>& store, const UTF8String& path) {
  WriteReplacing(store, path, false);
}

UTF8String DefaultFilename() {
  return File::Concat(File::GetSpecialFolder(File::kUserPreferencesFolder), UTF8String("Varmolt Preferences"));
}

UTF8String UnreadableName(const UTF8String& path, unsigned int number) {
  UTF8String name = path + " (unreadable)";
  if (number > 1) name += UTF8String(" ") + AsUTF8String(number);
  return name;
}

UTF8String UnreadableFilename(unsigned int number) { return UnreadableName(DefaultFilename(), number); }

}  // namespace Preferences

namespace VrmPrefs {

bool GetUseCustomTempFolder() { return Preferences::Default()->Get<bool>("useCustomTempFolder", false); }
void SetUseCustomTempFolder(bool use) { Preferences::Default()->Set<bool>("useCustomTempFolder", use); }
UTF8String GetCustomTempFolderPath() {
  return Preferences::Default()->Get<UTF8String>("customTempFolderPath", UTF8String());
}
bool GetUseCustomResolution() { return Preferences::Default()->Get<bool>("useCustomResolution", true); }
double GetCustomResolution() { return Preferences::Default()->Get<double>("customResolution", 1.0); }
unsigned int GetDefaultUnitOfMeasure() {
  return Preferences::Default()->Get<unsigned int>("defaultUnitOfMeasure", kMillimeters);
}
unsigned int GetLastExportFormatIndex() {
  return Preferences::Default()->Get<unsigned int>("lastExportFormatIndex", 0);
}
void SetLastExportFormatIndex(unsigned int index) {
  Preferences::Default()->Set<unsigned int>("lastExportFormatIndex", index);
}
unsigned int GetTileCacheMegabytes() {
  return Preferences::Default()->Get<unsigned int>("tileCacheMegabytes", 200);
}
void SetTileCacheMegabytes(unsigned int megabytes) {
  Preferences::Default()->Set<unsigned int>("tileCacheMegabytes", megabytes);
}
unsigned int GetUndoSteps() { return Preferences::Default()->Get<unsigned int>("undoHistorySteps", 20); }

bool GetShowDrawingFrequently() { return Preferences::Default()->Get<bool>("showDrawingFrequently", true); }

double RenderUpdatePeriod() { return GetShowDrawingFrequently() ? 0.05 : 1.0; }

void SetUndoSteps(unsigned int steps) { Preferences::Default()->Set<unsigned int>("undoHistorySteps", steps); }
void SetSaveEmbedsImages(bool embeds) { Preferences::Default()->Set<bool>("saveEmbedsImages", embeds); }
void SetSaveCompressedFast(bool fast) { Preferences::Default()->Set<bool>("saveCompressedFast", fast); }
void SetDefaultUnitOfMeasure(UnitOfMeasure unit) {
  Preferences::Default()->Set<unsigned int>("defaultUnitOfMeasure", unsigned(unit));
}
void SetShowDrawingFrequently(bool frequently) {
  Preferences::Default()->Set<bool>("showDrawingFrequently", frequently);
}
void SetUseCustomResolution(bool use) { Preferences::Default()->Set<bool>("useCustomResolution", use); }
void SetCustomResolution(double pixelsPerPoint) {
  Preferences::Default()->Set<double>("customResolution", pixelsPerPoint);
}
void SetCustomTempFolderPath(const UTF8String& path) {
  Preferences::Default()->Set<UTF8String>("customTempFolderPath", path);
}

double PointsPerUnitOfMeasure(unsigned int unit) {
  switch (unit) {
    case kCentimeters:
      return 28.346456692913385;
    case kInches:
      return 72.0;
    case kPoints:
      return 1.0;
    default:
      return 2.834645669291339;
  }
}

namespace {

UTF8String NumberAndName(double value, const char* singular, const char* plural) {
  const UTF8String number = AsUTF8String(value);
  return number + " " + (number.Units() == "1" ? singular : plural);
}

}  // namespace

UTF8String UserDistanceString(double points) {
  const unsigned int unit = GetDefaultUnitOfMeasure();
  const double value = points / PointsPerUnitOfMeasure(unit);
  switch (unit) {
    case kCentimeters:
      return NumberAndName(value, "cm", "cm");
    case kInches:
      return NumberAndName(value, "inch", "inches");
    case kPoints:
      return NumberAndName(value, "point", "points");
    default:
      return NumberAndName(value, "mm", "mm");
  }
}

UTF8String UserResolutionString(double pixelsPerPoint) {
  const unsigned int unit = GetDefaultUnitOfMeasure();
  const double value = pixelsPerPoint * PointsPerUnitOfMeasure(unit);
  switch (unit) {
    case kCentimeters:
      return NumberAndName(value, "pixel/cm", "pixels/cm");
    case kInches:
      return NumberAndName(value, "pixel/inch", "pixels/inch");
    case kPoints:
      return NumberAndName(value, "pixel/point", "pixels/point");
    default:
      return NumberAndName(value, "pixel/mm", "pixels/mm");
  }
}

}  // namespace VrmPrefs
