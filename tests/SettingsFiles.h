#pragma once
// Writes the user's and the all-users' special-settings files for one test (empty
// text: no file) and reloads them; removes both and reloads again afterwards.
#include <unistd.h>

#include <string>

#include "File.h"
#include "PendingMessages.h"
#include "SpecialFolders.h"
#include "SpecialSettings.h"

inline std::string SettingsPath(File::SpecialFolder folder) {
  return File::Concat(File::GetSpecialFolder(folder), UTF8String("specialsettings.xml")).Units();
}

class SettingsFiles {
 public:
  SettingsFiles(const std::string& user, const std::string& system) {
    TakePosted();
    Write(SettingsPath(File::kUserPreferencesFolder), user);
    Write(SettingsPath(File::kSystemPreferencesFolder), system);
    SpecialSettings::ReloadForTesting();
  }
  ~SettingsFiles() {
    unlink(SettingsPath(File::kUserPreferencesFolder).c_str());
    unlink(SettingsPath(File::kSystemPreferencesFolder).c_str());
    SpecialSettings::ReloadForTesting();
    TakePosted();
  }
  SettingsFiles(const SettingsFiles&) = delete;
  SettingsFiles& operator=(const SettingsFiles&) = delete;

 private:
  static void Write(const std::string& path, const std::string& text) {
    unlink(path.c_str());
    if (!text.empty()) File::WriteFromString(UTF8String(path), text);
  }
};
