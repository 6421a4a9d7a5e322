#pragma once
// Switches the process to a locale with a decimal comma, building it in the
// scratch folder when the system has none; false when that is impossible.
#include <stdlib.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

inline bool UseDecimalCommaLocale() {
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"})
    if (std::setlocale(LC_ALL, name)) return true;
  const std::string folder = std::filesystem::temp_directory_path().string() + "/locales";
  std::filesystem::create_directories(folder);
  const std::string command = "localedef -i de_DE -f UTF-8 " + folder + "/de_DE.UTF-8 >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return false;
  setenv("LOCPATH", folder.c_str(), 1);
  return std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
}

// Puts the C locale back at the end of a scope.
struct RestoreCLocale {
  ~RestoreCLocale() { std::setlocale(LC_ALL, "C"); }
};
