#pragma once
// The program run as an unprivileged user (uid and gid 65534), as a user who is not
// root runs it: in a folder of its own with a HOME, XDG folders and TMPDIR of that
// user's, the program and its share folder placed where the user can reach and run
// them. Where that cannot be, the reason is given and the caller skips.
#include <sys/types.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ScratchHome.h"
#include "ShellCommand.h"
#include "SpecialFolders.h"

namespace unprivileged {

namespace fs = std::filesystem;

inline constexpr uid_t kUser = 65534;
inline const char* const kAsUser = "setpriv --reuid=65534 --regid=65534 --clear-groups";

inline std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Whether privileges can be dropped to the user here.
inline bool CanDropPrivileges() {
  static const bool can = RunCommand(std::string(kAsUser) + " true 2>/dev/null") == 0;
  return can;
}

// A new folder "prefix.PID.XXXXXX" in the system's temporary folder that every user
// may enter; empty, with the reason, where none can be made. Folders of that prefix
// that a process no longer alive left (a run that crashed or timed out) go first.
inline std::string NewOpenFolder(const std::string& prefix, std::string& reason) {
  const fs::path base = SystemTemporaryFolder();
  std::error_code error;
  for (auto entry = fs::directory_iterator(base, error); !error && entry != fs::directory_iterator();
       entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (name.rfind(prefix + ".", 0) != 0) continue;
    const long pid = std::strtol(name.c_str() + prefix.size() + 1, nullptr, 10);
    if (pid > 0 && kill(pid_t(pid), 0) != 0 && errno == ESRCH) {
      std::error_code ignored;
      fs::remove_all(entry->path(), ignored);
    }
  }
  std::string name = (base / (prefix + "." + std::to_string(getpid()) + ".XXXXXX")).string();
  if (!mkdtemp(name.data())) {
    reason = "no folder in " + base.string() + ": " + std::strerror(errno);
    return std::string();
  }
  fs::permissions(name,
                  fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                      fs::perms::others_exec,
                  error);
  if (error) {
    reason = "no folder for the user in " + base.string() + ": " + error.message();
    fs::remove_all(name, error);
    return std::string();
  }
  return name;
}

// The program with its share folder and its self-tests' files, where the user can reach
// and run them whatever the modes of the folders above the build: in a folder of the
// system's temporary folder, as hard links where the file is already theirs to read
// (and run), else as copies. Made once for the test process, on the first run that
// needs it, shared by its runs and removed at its end; empty, with the reason, where it
// cannot be made or the user cannot run what it holds (a folder the user cannot enter,
// a file system mounted noexec).
class ReachableProgram {
 public:
  static const ReachableProgram& Get() {
    static const ReachableProgram place;
    return place;
  }
  std::string Program() const { return folder.empty() ? std::string() : folder + "/varmolt"; }
  std::string Share() const { return folder.empty() ? std::string() : folder + "/share"; }

  std::string folder;
  std::string reason;

 private:
  static constexpr fs::perms kOpen = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec;
  static constexpr fs::perms kReadable = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                         fs::perms::others_read;

  ReachableProgram() {
    folder = NewOpenFolder("varmolt-program", reason);
    if (folder.empty()) return;
    // A small program first: where the user cannot run it, nothing large is placed.
    std::error_code error;
    fs::copy_file("/bin/true", folder + "/probe", error);
    if (!error) fs::permissions(folder + "/probe", kOpen, error);
    if (error || !Runs(folder + "/probe")) {
      Fail(error ? "cannot place a program in " + folder + ": " + error.message()
                 : "uid 65534 cannot run a program placed in " + folder);
      return;
    }
    fs::remove(folder + "/probe", error);
    const fs::path build = fs::read_symlink("/proc/self/exe").parent_path();
    Place(build / "varmolt", folder + "/varmolt", true, error);
    if (!error) PlaceTree(VARMOLT_SHARE_DIR, folder + "/share", error);
    if (!error && fs::is_directory(build / "Testfiles")) PlaceTree(build / "Testfiles", folder + "/Testfiles", error);
    if (error)
      Fail("the program cannot be placed in " + folder + ": " + error.message());
    else if (!Runs("'" + Program() + "' --help"))
      Fail("uid 65534 cannot run the program placed in " + folder);
  }
  ~ReachableProgram() {
    std::error_code error;
    if (!folder.empty()) fs::remove_all(folder, error);
  }
  void Fail(const std::string& why) {
    reason = why;
    std::error_code error;
    fs::remove_all(folder, error);
    folder.clear();
  }
  // Started by env as the user, as the runs start it (setpriv itself may start a
  // program the user could not reach).
  static bool Runs(const std::string& command) {
    return RunCommand("cd / && " + std::string(kAsUser) + " env " + command + " > /dev/null 2>&1") == 0;
  }
  static void Place(const fs::path& source, const fs::path& target, bool program, std::error_code& error) {
    const fs::perms need = program ? fs::perms::others_read | fs::perms::others_exec : fs::perms::others_read;
    if ((fs::status(source, error).permissions() & need) == need) {
      fs::create_hard_link(source, target, error);
      if (!error) return;
    }
    error.clear();
    fs::copy_file(source, target, error);
    if (!error) fs::permissions(target, program ? kOpen : kReadable, error);
  }
  static void PlaceTree(const fs::path& source, const fs::path& target, std::error_code& error) {
    fs::create_directory(target, error);
    if (!error) fs::permissions(target, kOpen, error);
    for (auto entry = fs::recursive_directory_iterator(source, error); !error && entry != fs::end(entry);
         entry.increment(error)) {
      const fs::path to = target / fs::relative(entry->path(), source);
      if (entry->is_symlink(error))
        fs::copy_symlink(entry->path(), to, error);
      else if (entry->is_directory(error)) {
        fs::create_directory(to, error);
        if (!error) fs::permissions(to, kOpen, error);
      } else if (!error)
        Place(entry->path(), to, false, error);
    }
  }
};

// A folder that the user can enter, with a HOME, XDG folders and TMPDIR of that user's
// own below home/, and the program run there as that user; unavailable says why not
// where it cannot be (nothing is made then).
struct UnprivilegedRun {
  static constexpr uid_t kUser = unprivileged::kUser;
  std::string folder;
  std::string unavailable;

  UnprivilegedRun() {
    if (!CanDropPrivileges()) {
      unavailable = "privileges cannot be dropped here";
      return;
    }
    const ReachableProgram& program = ReachableProgram::Get();
    if (program.folder.empty()) {
      unavailable = program.reason;
      return;
    }
    folder = NewOpenFolder("varmolt-unprivileged", unavailable);
    if (folder.empty()) return;
    for (const char* sub : {"/home", "/home/config", "/home/data", "/home/tmp"}) {
      fs::create_directories(folder + sub);
      if (chown((folder + sub).c_str(), kUser, kUser) != 0) {
        unavailable = "no folder for an unprivileged user";
        return;
      }
    }
  }
  ~UnprivilegedRun() {
    std::error_code error;
    if (!folder.empty()) std::filesystem::remove_all(folder, error);
  }
  UnprivilegedRun(const UnprivilegedRun&) = delete;
  UnprivilegedRun& operator=(const UnprivilegedRun&) = delete;

  // The user's preferences folder, made and handed to the user.
  std::string PreferencesFolder() const {
    const std::string mine = File::GetSpecialFolder(File::kUserPreferencesFolder).Units();
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::string relative = config && mine.rfind(config, 0) == 0 ? mine.substr(std::strlen(config)) : "";
    const std::string path = folder + "/home/config" + relative;
    fs::create_directories(path);
    for (fs::path p = path; p.string().size() > (folder + "/home/config").size(); p = p.parent_path())
      if (chown(p.c_str(), kUser, kUser) != 0) return std::string();
    return path;
  }
  // The program run in folder as the user (env: assignments of its own after the
  // user's); -1 where it cannot be (unavailable says why).
  int Run(const std::string& arguments, std::string& output, std::string& errors, const std::string& env = "") const {
    if (!unavailable.empty()) return -1;
    const ReachableProgram& program = ReachableProgram::Get();
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    const std::string home = folder + "/home";
    const std::string command =
        "cd '" + folder + "' && " + kAsUser + " env HOME='" + home + "' XDG_CONFIG_HOME='" + home +
        "/config' XDG_DATA_HOME='" + home + "/data' TMPDIR='" + home + "/tmp/' XDG_DATA_DIRS='" + program.Share() +
        (dirs ? std::string(":") + dirs : std::string()) + "' CI=1 " + env + " '" + program.Program() + "' " +
        arguments + " > '" + home + "/tmp/out' 2> '" + home + "/tmp/err'";
    const int status = RunCommand(command);
    output = Bytes(home + "/tmp/out");
    errors = Bytes(home + "/tmp/err");
    return status;
  }
};

}  // namespace unprivileged

using unprivileged::ReachableProgram;
using unprivileged::UnprivilegedRun;
