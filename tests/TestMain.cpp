// Unit tests run with HOME, the XDG folders and TMPDIR in a scratch folder, so
// nothing touches the real home.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "Platform.h"
#include "PlatformHooks.h"
#include "ScratchHome.h"

int main(int argc, char** argv) {
  const std::string scratch = MakeScratchHome("varmolt-test");
  // The local databases are the scratch ones, not those of the build beside the program.
  if (!scratch.empty()) std::filesystem::create_directories(scratch + "/share/Orvelstrande");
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
  if (!scratch.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);
  }
  return rc;
}
