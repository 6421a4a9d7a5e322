#pragma once
// What the user chose as the databases, the graticule and the line styles of new maps.
// Each is optional: while unset, new maps get a computed default (every usable
// database under the default database folder, a 15 degree graticule with tropics and
// polar circles, the stock line styles). The choices live in the application's
// preference store under "newMapPreferences". Main thread only.
#include <memory>
#include <vector>

#include "DatabaseAttr.h"
#include "Graticule.h"
#include "LineStyles.h"
#include "Preferences.h"

class NewMapPreferences {
 public:
  static constexpr uint16_t kPersistTypeID = 35;
  static constexpr uint32_t kVersion = 0x03000000;

  NewMapPreferences() = default;
  // Copies share the three choices.
  NewMapPreferences(const NewMapPreferences&) = default;
  NewMapPreferences& operator=(const NewMapPreferences&) = default;

  // The process-wide instance, loaded on first use; a value that cannot be read gives
  // an empty one.
  static NewMapPreferences& Instance();

  void Load();
  void Save() const;

  // Clones, never the stored objects.
  Graticule::Ptr GetNewMapGraticule() const;
  std::shared_ptr<LineStyles> GetNewMapLineStyles() const;
  bool HasNewMapGraticule() const { return bool(fGraticule); }
  bool HasNewMapLineStyles() const { return bool(fLineStyles); }
  // Null while the user has chosen none.
  std::shared_ptr<const std::vector<DatabaseAttr::Class>> GetNewMapDatabases() const { return fDatabases; }

  void SetNewMapDatabases(const std::vector<DatabaseAttr::Class>& databases);
  void SetNewMapGraticule(const Graticule::Class& graticule);
  void SetNewMapLineStyles(const LineStyles& styles);
  void ResetNewMapDatabases();
  void ResetNewMapGraticule();
  void ResetNewMapLineStyles();

  // Every usable database under the default database folder: the top folder's files
  // first (sorted by bytes), then each subfolder level by level. Not cached.
  static std::vector<DatabaseAttr::Class> GetDefaultDatabases();
  static Graticule::Ptr GetDefaultGraticule();
  static std::shared_ptr<LineStyles> GetDefaultLineStyles();
  // "Orvelstrande/Databases/Default" of the user databases folder when it exists, else
  // of the local one.
  static UTF8String GetDefaultDBDirectory();

  void operator<<(PersistOStream& os) const;
  // Another version raises the stream's error; objects of another class read as unset.
  void operator>>(PersistIStream& is);

 private:
  std::shared_ptr<const std::vector<DatabaseAttr::Class>> fDatabases;
  std::shared_ptr<const Graticule::Class> fGraticule;
  std::shared_ptr<const LineStyles> fLineStyles;
};

template <>
struct PreferenceValueTraits<NewMapPreferences> {
  static constexpr uint16_t kTypeID = NewMapPreferences::kPersistTypeID;
  static void Write(PersistOStream& s, const NewMapPreferences& value) { value << s; }
  static void Read(PersistIStream& s, NewMapPreferences& value) { value >> s; }
};

// The launch check: a warning when the default database folder holds nothing usable.
void WarnIfMissingDefaultDatabases();

namespace NewMapPreferencesTesting {
// The folder scan of GetDefaultDatabases over any folder.
std::vector<DatabaseAttr::Class> ScanDatabases(const UTF8String& folder);
// Drops the process-wide instance, so the next Instance() loads again.
void ResetInstance();
}  // namespace NewMapPreferencesTesting
