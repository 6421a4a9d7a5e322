#pragma once
// New maps without databases: an empty Default folder in the user's databases folder
// (the scratch XDG_DATA_HOME) and no remembered choices, for as long as it lives.
#include <filesystem>

#include "File.h"
#include "NewMapPreferences.h"
#include "SpecialFolders.h"

class ScopedEmptyDefaultDatabases {
 public:
  ScopedEmptyDefaultDatabases()
      : fFolder(std::filesystem::path(File::GetSpecialFolder(File::kUserDatabasesFolder).Units()) / "Default") {
    std::filesystem::create_directories(fFolder);
    NewMapPreferencesTesting::ResetInstance();
  }
  ~ScopedEmptyDefaultDatabases() {
    std::error_code ignored;
    std::filesystem::remove_all(fFolder, ignored);
    NewMapPreferencesTesting::ResetInstance();
  }
  ScopedEmptyDefaultDatabases(const ScopedEmptyDefaultDatabases&) = delete;
  ScopedEmptyDefaultDatabases& operator=(const ScopedEmptyDefaultDatabases&) = delete;

 private:
  std::filesystem::path fFolder;
};
