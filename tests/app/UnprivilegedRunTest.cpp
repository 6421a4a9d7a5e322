// The rows that run the program as an unprivileged user skip, saying why, where the
// system's temporary folder holds no program that user can run: a folder the user
// cannot enter, a file system mounted noexec. The test binary runs one such row with
// TMPDIR there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ShellCommand.h"
#include "UnprivilegedRun.h"

namespace fs = std::filesystem;

TEST(UnprivilegedRows, SkipWhereTheUserCannotRunThePlacedProgram) {
  if (!unprivileged::CanDropPrivileges()) GTEST_SKIP() << "privileges cannot be dropped here";
  const fs::path base = SystemTemporaryFolder() / ("unprivilegedrows-" + std::to_string(getpid()));
  fs::create_directories(base / "closed");
  fs::permissions(base, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(base / "closed", fs::perms::owner_all);
  std::vector<std::string> places{(base / "closed").string()};
  const std::string noexec = (base / "noexec").string();
  fs::create_directories(noexec);
  // Where a file system can be mounted (as root): a small noexec one.
  const bool mounted = RunCommand("mount -t tmpfs -o noexec,size=256m tmpfs '" + noexec + "' 2>/dev/null") == 0;
  if (mounted) places.push_back(noexec);
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const std::string row = "RefusedValues.OnlyJobsThatSucceedStoreThePreferencesTheyChanged";
  for (const std::string& place : places) {
    SCOPED_TRACE(place);
    std::string output;
    EXPECT_EQ(RunCommand("TMPDIR='" + place + "' '" + self + "' --gtest_filter=" + row + " 2>&1", &output), 0)
        << output;
    EXPECT_NE(output.find("[  SKIPPED ] " + row), std::string::npos) << output;
    EXPECT_NE(output.find("no run as an unprivileged user: uid 65534 cannot run a program placed in " + place +
                          "/varmolt-program."),
              std::string::npos)
        << output;
    // Nothing of the program was left there.
    for (const auto& entry : fs::directory_iterator(place))
      EXPECT_NE(entry.path().filename().string().rfind("varmolt-", 0), 0u) << entry.path();
  }
  if (mounted) EXPECT_EQ(RunCommand("umount '" + noexec + "'"), 0);
  fs::remove_all(base);
}
