/*
 * Fills a temporary beside a target and renames it over the target, so a reader of the target
 * finds the old bytes or the complete new ones. The constructor picks the target and opens the
 * temporary, without a name where the file system allows; the caller writes through GetFile and
 * lets go of it; Commit then closes, checks, syncs, links and renames in that order. Writers of
 * this process share one locked set of temporary names, which keeps the cleanup after each commit
 * away from files still being filled. A failure before the rename has finished ends in Discard.
 */
#include "ReplacingFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fstream>
#include <limits>
#include <mutex>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "FileFailures.h"
#include "SpecialFolders.h"

namespace File {

namespace {

// The umask of the process, read without changing it.
mode_t CurrentUmask() {
  // umask() can be read only by setting it, which would disturb files that other threads make at
  // that moment.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // stoul skips the blank after the colon and reads octal: "Umask:" followed by 0022 gives 022.
    if (line.compare(0, 6, "Umask:") == 0) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
  }
  // Used when the status file is missing or has no such line.
  return 022;
}

// A short, hidden name for the temporaries of a target: not longer than a file name may be.
UTF8String TemporaryPrefix(const UTF8String& target) {
  std::string name = NameWithoutPath(target).Units();
  // name[keep] is the first byte dropped. While it is a UTF-8 continuation byte the cut moves
  // back, so no character is split: with a three-byte character at bytes 127 to 129, keep goes
  // from 128 to 127 and the whole character is left out.
  std::size_t keep = std::min<std::size_t>(name.size(), 128);
  while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  return UTF8String("." + name.substr(0, keep));
}

// Whether name is "<prefix>-<pid>-<seconds>-<10 letters or digits>", the name of a
// temporary made for prefix; gives the pid.
bool IsTemporaryName(const std::string& name, const std::string& prefix, long long& pid) {
  if (name.size() <= prefix.size() + 1 || name.compare(0, prefix.size(), prefix) != 0 || name[prefix.size()] != '-')
    return false;
  std::size_t i = prefix.size() + 1;
  // Reads one run of digits and the dash after it, moving i past both. At most 18 digits are
  // taken, so v cannot overflow; a longer run fails because the next character is no dash.
  auto number = [&](long long* value) {
    const std::size_t start = i;
    long long v = 0;
    while (i < name.size() && name[i] >= '0' && name[i] <= '9' && i - start < 18) v = v * 10 + (name[i++] - '0');
    if (value) *value = v;
    return i > start && i < name.size() && name[i++] == '-';
  };
  // With prefix ".a.txt", the name ".a.txt-123-1700000000-AbCdEfGhIj" gives pid 123, and i stands
  // at 22 of 32 characters, leaving the ten that are checked below.
  if (!number(&pid) || !number(nullptr)) return false;
  if (name.size() - i != 10) return false;
  for (; i < name.size(); ++i) {
    const char c = name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  }
  return true;
}

// The temporaries that writers of this process are filling now.
struct InFlight {
  std::mutex lock;
  std::set<std::string> names;
};
InFlight& Writing() {
  // Not deleted, so writers destroyed during process exit still find the lock and the set.
  static InFlight* writing = new InFlight;  // lives to the process's end
  return *writing;
}

// Works for a file or a folder, depending on flags. errno is saved before close, which may
// overwrite it.
void SyncPath(const UTF8String& path, int flags) {
  const int fd = open(path.c_str(), flags);
  if (fd < 0) throw CreatePOSIXException(errno);
  const int result = fsync(fd);
  const int error = errno;
  close(fd);
  if (result != 0) throw CreatePOSIXException(error);
}

// Read by Commit without a lock, so it is to be set while no commit runs.
void (*gCommitHook)(CommitPoint, const UTF8String&, const UTF8String&) = nullptr;

// The template with its ten X replaced by letters and digits.
std::string FilledTemplate(const std::string& pattern) {
  // The pattern must end in the ten X of Create_mktmp_Template. The generator is per thread and
  // needs no lock, and sizeof less one leaves out the terminating zero, so 62 characters are drawn
  // from.
  static const char kLetters[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  thread_local std::mt19937_64 random(std::random_device{}());
  std::string name = pattern;
  for (std::size_t i = name.size() - 10; i < name.size(); ++i) name[i] = kLetters[random() % (sizeof kLetters - 1)];
  return name;
}

// A new file without a name in folder, open for reading and writing (owner only); -1
// where the file system cannot make one.
int OpenUnnamed(const UTF8String& folder) {
  // O_EXCL is left out on purpose: with O_TMPFILE it would forbid linking the file into the folder
  // later.
  const int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  // EOPNOTSUPP comes from a file system without unnamed files, EISDIR from a kernel that does not
  // know the flag. Both lead to a named temporary; other errors, such as a missing folder, are
  // real failures.
  if (errno == EOPNOTSUPP || errno == EISDIR) return -1;
  throw CreatePOSIXException(errno);
}

}  // namespace

// Follows links by hand because the final file need not exist: a link to a missing file resolves
// to the name the write will create. The tag is copied at the end since the path is rebuilt from
// plain text.
UTF8String ResolveWriteTarget(const UTF8String& path) {
  std::string current = path.Units();
  for (int links = 0;; ++links) {
    struct stat info;
    if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
    // Forty links are followed; a forty-first link raises the error, which also ends a cycle.
    if (links == 40) throw CreatePOSIXException(ELOOP);
    std::string text(PATH_MAX, '\0');
    const ssize_t n = readlink(current.c_str(), text.data(), text.size());
    if (n < 0) throw CreatePOSIXException(errno);
    // readlink adds no terminator, so the text is cut to the length it returned.
    text.resize(static_cast<std::size_t>(n));
    current = text.empty() || text[0] == '/' ? text : Concat(FolderOf(UTF8String(current)), UTF8String(text)).Units();
  }
  UTF8String resolved(current);
  resolved.SetTag(path.Tag());
  return resolved;
}

// The lock covers both making and registering the file; otherwise a cleanup in another thread
// could see it in the folder before it is in the set and delete it.
InFlightTemporary::InFlightTemporary(const UTF8String& folder, const UTF8String& prefix) {
  InFlight& writing = Writing();
  const std::lock_guard<std::mutex> lock(writing.lock);
  fFile = OpenNewTemporary(folder, prefix);
  fName = fFile->GetName();
  writing.names.insert(fName.Units());
}

InFlightTemporary::InFlightTemporary(const UTF8String& folder, const UTF8String& prefix, int descriptor) {
  InFlight& writing = Writing();
  const std::lock_guard<std::mutex> lock(writing.lock);
  // A path through /proc follows to the file with the permissions of anyone, where
  // AT_EMPTY_PATH would need a capability.
  const std::string from = "/proc/self/fd/" + std::to_string(descriptor);
  const std::string pattern = Create_mktmp_Template(folder, prefix).Units();
  for (int attempt = 0;; ++attempt) {
    const std::string name = FilledTemplate(pattern);
    // linkat never replaces an existing file, so a name already taken shows as EEXIST and a new
    // one is drawn, up to 101 tries in all.
    if (linkat(AT_FDCWD, from.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      fName = UTF8String(name);
      break;
    }
    if (errno != EEXIST || attempt == 100) throw CreatePOSIXException(errno);
  }
  writing.names.insert(fName.Units());
}

// Only the registration ends here; if the file still exists, a later cleanup may now take it as
// stale.
InFlightTemporary::~InFlightTemporary() {
  InFlight& writing = Writing();
  const std::lock_guard<std::mutex> lock(writing.lock);
  writing.names.erase(fName.Units());
}

void RemoveStaleTemporaries(const UTF8String& folder, const UTF8String& prefix) {
  InFlight& writing = Writing();
  const std::lock_guard<std::mutex> lock(writing.lock);  // no temporary of this process is made meanwhile
  // A folder that cannot be read is passed over silently, as cleaning is only a best effort.
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  std::vector<std::string> stale;
  while (const dirent* entry = readdir(dir)) {
    long long pid = 0;
    if (!IsTemporaryName(entry->d_name, prefix.Units(), pid)) continue;
    // A pid of 0 or beyond pid_t's range names no single process and must not reach kill, where 0
    // means the whole process group. The own pid is decided by the set instead, since an earlier
    // process may have had the same number.
    const bool otherProcess = pid != getpid() && pid > 0 && pid <= std::numeric_limits<pid_t>::max();
    // Signal 0 only asks whether the process exists; EPERM means it does but belongs to another
    // user.
    if (otherProcess && (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM)) continue;
    // Registered names are compared as full path text, so they match when folder is spelled as the
    // writer spelled it.
    const std::string name = Concat(folder, UTF8String(entry->d_name)).Units();
    if (writing.names.count(name) == 0) stale.push_back(name);
  }
  closedir(dir);
  // Removal waits until the folder has been read, so the listing is not changed under readdir.
  // lstat keeps links and folders with a matching name from being removed.
  for (const std::string& name : stale) {
    struct stat info;
    if (lstat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode)) unlink(name.c_str());
  }
}

// The initialisers depend on the order of declaration in the class: fTarget reads fOptions, and
// fPrefix reads both.
ReplacingFile::ReplacingFile(const UTF8String& path, ReplacingOptions options)
    : fOptions(std::move(options)),
      fTarget(fOptions.followLinks ? ResolveWriteTarget(path) : path),
      fPrefix(fOptions.prefix.empty() ? TemporaryPrefix(fTarget) : fOptions.prefix) {
  const UTF8String folder = FolderOf(fTarget);
  if (fOptions.unnamedTemporary) fUnnamed = OpenUnnamed(folder);
  if (fUnnamed >= 0) {
    fTemporary = Create_mktmp_Template(folder, fPrefix);
    // The stream gets its own descriptor, so Commit can close it and still check, sync and link
    // the file through fUnnamed. Without one open descriptor an unnamed file would vanish.
    const int stream = dup(fUnnamed);
    if (stream < 0) {
      const int error = errno;
      close(fUnnamed);
      throw CreatePOSIXException(error);
    }
    try {
      fFile = std::make_shared<POSIXFileAccess>(fTemporary, stream, "w+");
    } catch (...) {
      close(stream);
      close(fUnnamed);
      throw;
    }
  } else {
    fInFlight = std::make_unique<InFlightTemporary>(folder, fPrefix);
    fFile = fInFlight->fFile;
    // Drops the second reference, as Commit demands that fFile is the only one.
    fInFlight->fFile.reset();
    fTemporary = fInFlight->fName;
  }
  typedef ReplacingOptions::Permissions Permissions;
  if (fOptions.permissions == Permissions::kTemporary) return;
  struct stat info;
  // The mask 07777 strips the file type from the target's mode. A new file under umask 022 gets
  // 0666 & ~022 = 0644.
  const mode_t mode = fOptions.permissions == Permissions::kReadableByAll ? 0644
                      : stat(fTarget.c_str(), &info) == 0            ? (info.st_mode & 07777)
                                                                      : (0666 & ~CurrentUmask());
  if ((fUnnamed >= 0 ? fchmod(fUnnamed, mode) : chmod(fTemporary.c_str(), mode)) != 0) {
    const int error = errno;
    // A constructor that throws gets no destructor call, so the temporary is cleaned up here.
    fFile.reset();
    Discard();
    throw CreatePOSIXException(error);
  }
}

ReplacingFile::~ReplacingFile() {
  if (fCommitted) return;
  fFile.reset();
  Discard();
}

// Callers reset fFile first. Closing the last descriptor frees an unnamed file; one that has a
// name must be unlinked.
void ReplacingFile::Discard() {
  if (fUnnamed >= 0) close(fUnnamed);
  fUnnamed = -1;
  if (fInFlight) unlink(fInFlight->fName.c_str());
}

void ReplacingFile::Commit() {
  if (fCommitted) return;
  // Thrown before the try block, so the temporary survives and Commit can be called again once the
  // other holder has let go. After a failed commit fFile is empty and this error comes too.
  if (!fFile || fFile.use_count() != 1) throw std::logic_error("ReplacingFile::Commit: the file is still in use");
  try {
    // Positioning writes out what the C library holds, so the size is what was written.
    const uint64_t size = fFile->GetSize();
    fFile.reset();
    struct stat info;
    if ((fUnnamed >= 0 ? fstat(fUnnamed, &info) : stat(fTemporary.c_str(), &info)) != 0)
      throw CreatePOSIXException(errno);
    // A file shorter than what was written, as on a full disk, fails here while the old target is
    // still in place.
    if (static_cast<uint64_t>(info.st_size) != size) throw CreatePOSIXException(EIO);
    // The data must be on disk before the rename; otherwise a power cut could leave the target's
    // name on an incomplete file.
    if (fOptions.syncFile) {
      if (fUnnamed < 0)
        SyncPath(fTemporary, O_RDONLY);
      else if (fsync(fUnnamed) != 0)
        throw CreatePOSIXException(errno);
    }
    if (fUnnamed >= 0) {
      if (gCommitHook) gCommitHook(CommitPoint::kComplete, fTarget, UTF8String());
      // The name appears only now that the content is complete. From here Discard has a file to
      // unlink, while a failed link leaves fInFlight empty and the descriptor open for Discard to
      // close.
      fInFlight = std::make_unique<InFlightTemporary>(FolderOf(fTarget), fPrefix, fUnnamed);
      close(fUnnamed);
      fUnnamed = -1;
      fTemporary = fInFlight->fName;
    }
    if (gCommitHook) gCommitHook(CommitPoint::kLinked, fTarget, fTemporary);
    if (fOptions.beforeRename) fOptions.beforeRename(fTarget);
    FileFailures::OutputScope::CheckCommit(fTarget.Units());
    Rename(fTemporary, fTarget);
  } catch (...) {
    fFile.reset();
    Discard();
    throw;
  }
  // Set before the steps below, so that the destructor leaves the replaced target alone whatever
  // happens there.
  fCommitted = true;
  // The rename itself reaches the disk with the folder; the file is in place either way.
  try {
    if (fOptions.syncFolder) SyncPath(FolderOf(fTarget), O_RDONLY | O_DIRECTORY);
  } catch (const Exception&) {
  }
  try {
    RemoveStaleTemporaries(FolderOf(fTarget), fPrefix);
  } catch (const std::exception&) {
    // The target is written; leftovers wait for the next write.
  }
}

void SetCommitHook(void (*hook)(CommitPoint point, const UTF8String& target, const UTF8String& temporary)) {
  gCommitHook = hook;
}

}  // namespace File
