#pragma once
// Typed values under string keys, each held as a small persisted record so that a
// store keeps values it does not understand; the default store lives in the
// preferences file of the user's preferences folder.
#include <cstdint>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <vector>

#include "PersistIOStream.h"
#include "ThreadStuff.h"
#include "UTFString.h"

// How a value type is stored in a preference record: its type id (the type's own tag,
// as for Rect2 20 and Vector2 19) and its stream form.
template <class T>
struct PreferenceValueTraits {
  static_assert(PersistElement<T>::kTag != PersistTypes::kNone,
                "a preference type needs its tag in PersistElement or its own PreferenceValueTraits");
  static constexpr uint16_t kTypeID = PersistElement<T>::kTag;
  static void Write(PersistOStream& s, const T& value) { s << value; }
  static void Read(PersistIStream& s, T& value) { s >> value; }
};

// Containers carry their own kind tag; their type id is 0.
template <>
struct PreferenceValueTraits<std::vector<UTF8String>> {
  static constexpr uint16_t kTypeID = 0;
  static void Write(PersistOStream& s, const std::vector<UTF8String>& value);
  static void Read(PersistIStream& s, std::vector<UTF8String>& value);
};
template <>
struct PreferenceValueTraits<std::deque<UTF8String>> {
  static constexpr uint16_t kTypeID = 0;
  static void Write(PersistOStream& s, const std::deque<UTF8String>& value);
  static void Read(PersistIStream& s, std::deque<UTF8String>& value);
};
template <>
struct PreferenceValueTraits<std::vector<unsigned int>> {
  static constexpr uint16_t kTypeID = 0;
  static void Write(PersistOStream& s, const std::vector<unsigned int>& value);
  static void Read(PersistIStream& s, std::vector<unsigned int>& value);
};

class PreferenceStore {
 public:
  PreferenceStore();
  virtual ~PreferenceStore();
  PreferenceStore(const PreferenceStore&) = delete;
  PreferenceStore& operator=(const PreferenceStore&) = delete;

  // Writes the version word and the map of records; clears the dirty flag.
  virtual void PersistTo(PersistOStream& stream);
  // Replaces the values with those read; the store is unchanged when reading fails.
  virtual void InitializeFrom(PersistIStream& stream);
  virtual void SetInternal(const UTF8String& key, const PersistMemIOBuffer& record);
  virtual bool GetInternal(const UTF8String& key, PersistMemIOBuffer& record) const;

  bool IsDirty() const;
  // Whether every value held is the default a Get was given while it was absent: what
  // a missing file reads as.
  bool HoldsOnlyDefaultsRead() const;

  // The stored value, or the default when it is absent, of another type or unreadable.
  template <class T>
  T Get(const UTF8String& key, const T& defaultValue) const;
  template <class T>
  void Set(const UTF8String& key, const T& value);
  // A record is present and carries T's type id (all containers share the id 0).
  template <class T>
  bool Has(const UTF8String& key) const;

  // Holds the store for its lifetime; a modifying guard, SetInternal or InitializeFrom
  // made by the holding thread inside it throws "Can't modify PreferenceStore while in use.".
  class InsideGuard {
   public:
    InsideGuard(const PreferenceStore& store, bool ignored = false);
    InsideGuard(PreferenceStore& store, bool modify);
    ~InsideGuard();
    InsideGuard(const InsideGuard&) = delete;
    InsideGuard& operator=(const InsideGuard&) = delete;

   private:
    const PreferenceStore& fStore;
  };

 private:
  friend class InsideGuard;
  friend void MarkPreferenceStoreDirty(PreferenceStore& store);
  void ThrowIfInUse() const;
  template <class T>
  static bool Decode(const PersistMemIOBuffer& record, T& value);
  template <class T>
  static PersistMemIOBuffer Encode(const T& value);
  void NoteDefaultRead(const UTF8String& key, const PersistMemIOBuffer& record) const;

  mutable recursive_mutex fMutex;
  mutable int32_t fInsideCount = 0;
  std::map<UTF8String, PersistMemIOBuffer> fValues;
  mutable std::map<UTF8String, PersistMemIOBuffer> fDefaultsRead;  // the first default of each key read absent
  bool fDirty = false;
};

template <class T>
bool PreferenceStore::Decode(const PersistMemIOBuffer& record, T& value) {
  try {
    PersistMemIStream stream(record);
    ReadAndCheckVersion(stream, 0x03000000);
    PersistTypeID type;
    stream >> type;
    if (type != PersistTypeID(PreferenceValueTraits<T>::kTypeID)) return false;
    T read{};
    PreferenceValueTraits<T>::Read(stream, read);
    value = std::move(read);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

template <class T>
PersistMemIOBuffer PreferenceStore::Encode(const T& value) {
  PersistMemIOBuffer record;
  {
    PersistMemOStream stream(record);
    stream << PersistObjectVersion(0x03000000);
    stream << PersistTypeID(PreferenceValueTraits<T>::kTypeID);
    PreferenceValueTraits<T>::Write(stream, value);
  }
  return record;
}

template <class T>
T PreferenceStore::Get(const UTF8String& key, const T& defaultValue) const {
  PersistMemIOBuffer record;
  if (!GetInternal(key, record)) {
    NoteDefaultRead(key, Encode(defaultValue));
    return defaultValue;
  }
  T value{};
  return Decode(record, value) ? value : defaultValue;
}

template <class T>
bool PreferenceStore::Has(const UTF8String& key) const {
  PersistMemIOBuffer record;
  if (!GetInternal(key, record)) return false;
  try {
    PersistMemIStream stream(record);
    ReadAndCheckVersion(stream, 0x03000000);
    PersistTypeID type;
    stream >> type;
    return type == PersistTypeID(PreferenceValueTraits<T>::kTypeID);
  } catch (const std::exception&) {
    return false;
  }
}

template <class T>
void PreferenceStore::Set(const UTF8String& key, const T& value) {
  SetInternal(key, Encode(value));
}

namespace Preferences {
// The application's store, read from the preferences file on the first call.
std::shared_ptr<PreferenceStore> Default();
void CreateDefault();
void ReadDefault();
// Writes the default store when it has changed; posts a failure (once, until a write
// succeeds), never throws. A file that could not be opened is kept, quietly.
void WriteDefaultIfDirty();
// While writes are held, WriteDefaultIfDirty writes nothing; StoreDefault and
// StoreJobChanges still do. A job of the command line holds them while it runs, so that
// a job refused or failed after a dialog changed a preference stores nothing. While they
// are held, a store without a file that holds only the defaults its values were read
// with (those a launch sets by itself among them) has no change to write.
void HoldWrites(bool hold);
// For a job asked to store a change: writes the default store now when it has changed
// and answers whether it is stored. A failure, the kept file's included, is said in the
// one line of a failed write on standard error, and not posted.
bool StoreDefault();
// For a job that succeeded: writes the default store when it has changed. A failure is
// said in the one line of a failed write on standard error, adding that the job is done
// and its changes are not kept, and not posted; a file that could not be opened is kept
// quietly (the start said it).
void StoreJobChanges();
// Reads the whole file; a file with bytes after the store is unreadable too.
std::shared_ptr<PreferenceStore> ReadFromFile(const UTF8String& path);
// Writes a new file beside path and renames it over path, then removes the
// temporaries that interrupted writes of path left in its folder.
void WriteToFile(const std::shared_ptr<PreferenceStore>& store, const UTF8String& path);
UTF8String DefaultFilename();
// Where an unreadable file at path is kept when a new one replaces it: the first is
// "<path> (unreadable)", later ones "<path> (unreadable) 2", 3 ...; none replaces another.
UTF8String UnreadableName(const UTF8String& path, unsigned int number);
UTF8String UnreadableFilename(unsigned int number = 1);
}  // namespace Preferences

namespace VrmPrefs {

enum UnitOfMeasure { kMillimeters = 0, kCentimeters = 1, kInches = 2, kPoints = 3 };

bool GetUseCustomTempFolder();
void SetUseCustomTempFolder(bool use);
UTF8String GetCustomTempFolderPath();
bool GetUseCustomResolution();
double GetCustomResolution();
unsigned int GetDefaultUnitOfMeasure();
unsigned int GetLastExportFormatIndex();
void SetLastExportFormatIndex(unsigned int index);
// Size of the tile cache made at launch, before it is clamped ("tileCacheMegabytes", default 200).
unsigned int GetTileCacheMegabytes();
void SetTileCacheMegabytes(unsigned int megabytes);
// How many transactions a document can undo ("undoHistorySteps", default 20).
unsigned int GetUndoSteps();
// The preference "showDrawingFrequently" of the default store; true when absent.
bool GetShowDrawingFrequently();
// Seconds between the ticks of the rendering timer, and between the publications of tiled
// images' changes: 0.05 while "showDrawingFrequently" is on, else 1.0.
double RenderUpdatePeriod();

double PointsPerUnitOfMeasure(unsigned int unit);
// "1 inch", "2 inches", "25.4 mm": the length in the user's unit.
UTF8String UserDistanceString(double points);
// "72 pixels/inch": the resolution in pixels per the user's unit.
UTF8String UserResolutionString(double pixelsPerPoint);

// The setters of the preferences window, each on the default store.
void SetUndoSteps(unsigned int steps);
void SetSaveEmbedsImages(bool embeds);
void SetSaveCompressedFast(bool fast);
void SetDefaultUnitOfMeasure(UnitOfMeasure unit);
void SetShowDrawingFrequently(bool frequently);
void SetUseCustomResolution(bool use);
void SetCustomResolution(double pixelsPerPoint);
void SetCustomTempFolderPath(const UTF8String& path);

}  // namespace VrmPrefs
