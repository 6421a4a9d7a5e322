#pragma once
// Points HOME, the XDG folders and TMPDIR at a new scratch folder in the system's
// temporary folder, so that nothing touches the real home.
#include <stdlib.h>

#include <filesystem>
#include <string>

// The system's temporary folder as the process found it (TMPDIR, else /tmp), before
// MakeScratchHome points TMPDIR into the scratch folder, which is the owner's alone.
inline std::filesystem::path& SystemTemporaryFolder() {
  static std::filesystem::path folder = std::filesystem::temp_directory_path();
  return folder;
}

// The scratch folder, or empty when none could be made (the environment is then as it was).
inline std::string MakeScratchHome(const char* prefix) {
  std::string base = SystemTemporaryFolder().string() + "/" + prefix + ".XXXXXX";
  const char* scratch = mkdtemp(base.data());
  if (!scratch) return std::string();
  const std::string root = scratch;
  const char* names[][2] = {{"HOME", "/home"},           {"XDG_CONFIG_HOME", "/config"},
                            {"XDG_DATA_HOME", "/data"},  {"XDG_CONFIG_DIRS", "/etc-xdg"},
                            {"XDG_DATA_DIRS", "/share"}, {"TMPDIR", "/tmp"}};
  for (auto& n : names) {
    std::filesystem::create_directories(root + n[1]);
    setenv(n[0], (root + n[1] + (std::string(n[0]) == "TMPDIR" ? "/" : "")).c_str(), 1);
  }
  return root;
}
