// Unit tests run with HOME, the XDG folders and TMPDIR in a scratch folder, so
// nothing touches the real home.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "Platform.h"
#include "PlatformHooks.h"

int main(int argc, char** argv) {
  std::string base = std::filesystem::temp_directory_path().string() + "/varmolt-test.XXXXXX";
  char* scratch = mkdtemp(base.data());
  if (scratch) {
    const std::string root = scratch;
    const char* names[][2] = {{"HOME", "/home"},           {"XDG_CONFIG_HOME", "/config"},
                              {"XDG_DATA_HOME", "/data"},  {"XDG_CONFIG_DIRS", "/etc-xdg"},
                              {"XDG_DATA_DIRS", "/share"}, {"TMPDIR", "/tmp"}};
    for (auto& n : names) {
      std::filesystem::create_directories(root + n[1]);
      setenv(n[0], (root + n[1] + (std::string(n[0]) == "TMPDIR" ? "/" : "")).c_str(), 1);
    }
    // The local databases are the scratch ones, not those of the build beside the program.
    std::filesystem::create_directories(root + "/share/Orvelstrande");
  }
  setenv("CI", "true", 0);  // alerts and assertions never wait for a person
  Platform::SetMainThreadToCurrent();
  Platform::InstallHooks();
  {
    PlatformHooks::Hooks hooks = PlatformHooks::Get();
    hooks.postToMainThread = &Platform::PostToMainThread;  // off-thread notifications reach the main loop
    PlatformHooks::Install(hooks);
  }
  ::testing::InitGoogleTest(&argc, argv);
  const int rc = RUN_ALL_TESTS();
  if (scratch) {
    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);
  }
  return rc;
}
