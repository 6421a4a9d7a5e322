// The rows that run the program as an unprivileged user skip, saying why, where the
// system's temporary folder holds no program that user can run: a folder the user
// cannot enter, a file system mounted noexec. The test binary runs one such row with
// TMPDIR there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "ShellCommand.h"
#include "UnprivilegedRun.h"

namespace fs = std::filesystem;

namespace {

// A folder of the system's temporary folder that every user may enter, removed at its end.
struct OpenBase {
  fs::path path = SystemTemporaryFolder() / ("unprivilegedrows-" + std::to_string(getpid()));
  OpenBase() {
    fs::create_directories(path);
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  }
  ~OpenBase() {
    std::error_code error;
    fs::remove_all(path, error);
  }
};

// A small file system mounted noexec at a new folder, unmounted when this goes, whatever
// failed meanwhile; where it cannot be mounted (no right to mount here), reason says why.
struct NoexecMount {
  std::string folder, reason;
  bool mounted = false;
  explicit NoexecMount(const fs::path& at) : folder(at.string()) {
    fs::create_directories(at);
    std::string said;
    mounted = RunCommand("mount -t tmpfs -o noexec,size=256m tmpfs '" + folder + "' 2>&1", &said) == 0;
    while (!said.empty() && said.back() == '\n') said.pop_back();
    if (!mounted) reason = "mount of a noexec file system failed" + (said.empty() ? std::string() : ": " + said);
  }
  ~NoexecMount() {
    if (mounted && RunCommand("umount '" + folder + "'") != 0) ADD_FAILURE() << "cannot unmount " << folder;
  }
  NoexecMount(const NoexecMount&) = delete;
  NoexecMount& operator=(const NoexecMount&) = delete;
};

// The preferences row run with TMPDIR at place: it skips, saying that the user cannot run
// the program placed there, and leaves nothing of it there.
void ExpectTheRowSkipsAt(const std::string& place) {
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const std::string row = "RefusedValues.OnlyJobsThatSucceedStoreThePreferencesTheyChanged";
  std::string output;
  EXPECT_EQ(RunCommand("TMPDIR='" + place + "' '" + self + "' --gtest_filter=" + row + " 2>&1", &output), 0)
      << output;
  EXPECT_NE(output.find("[  SKIPPED ] " + row), std::string::npos) << output;
  EXPECT_NE(output.find("no run as an unprivileged user: uid 65534 cannot run a program placed in " + place +
                        "/varmolt-program."),
            std::string::npos)
      << output;
  for (const auto& entry : fs::directory_iterator(place))
    EXPECT_NE(entry.path().filename().string().rfind("varmolt-", 0), 0u) << entry.path();
}

}  // namespace

TEST(UnprivilegedRows, SkipWhereTheUserCannotEnterTheTemporaryFolder) {
  if (!unprivileged::CanDropPrivileges()) GTEST_SKIP() << "privileges cannot be dropped here";
  const OpenBase base;
  fs::create_directories(base.path / "closed");
  fs::permissions(base.path / "closed", fs::perms::owner_all);
  ExpectTheRowSkipsAt((base.path / "closed").string());
}

TEST(UnprivilegedRows, SkipWhereTheTemporaryFolderIsMountedNoexec) {
  if (!unprivileged::CanDropPrivileges()) GTEST_SKIP() << "privileges cannot be dropped here";
  const OpenBase base;
  const NoexecMount noexec(base.path / "noexec");
  if (!noexec.mounted) GTEST_SKIP() << "no noexec place: " << noexec.reason;
  ExpectTheRowSkipsAt(noexec.folder);
}
