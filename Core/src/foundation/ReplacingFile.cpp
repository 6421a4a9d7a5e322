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
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "SpecialFolders.h"

namespace File {

namespace {

// The umask of the process, read without changing it.
mode_t CurrentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, 6, "Umask:") == 0) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
  }
  return 022;
}

// A short, hidden name for the temporaries of a target: not longer than a file name may be.
UTF8String TemporaryPrefix(const UTF8String& target) {
  std::string name = NameWithoutPath(target).Units();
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
  auto number = [&](long long* value) {
    const std::size_t start = i;
    long long v = 0;
    while (i < name.size() && name[i] >= '0' && name[i] <= '9' && i - start < 18) v = v * 10 + (name[i++] - '0');
    if (value) *value = v;
    return i > start && i < name.size() && name[i++] == '-';
  };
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
  static InFlight* writing = new InFlight;  // lives to the process's end
  return *writing;
}

void SyncPath(const UTF8String& path, int flags) {
  const int fd = open(path.c_str(), flags);
  if (fd < 0) throw CreatePOSIXException(errno);
  const int result = fsync(fd);
  const int error = errno;
  close(fd);
  if (result != 0) throw CreatePOSIXException(error);
}

}  // namespace

UTF8String ResolveWriteTarget(const UTF8String& path) {
  std::string current = path.Units();
  for (int links = 0;; ++links) {
    struct stat info;
    if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
    if (links == 40) throw CreatePOSIXException(ELOOP);
    std::string text(PATH_MAX, '\0');
    const ssize_t n = readlink(current.c_str(), text.data(), text.size());
    if (n < 0) throw CreatePOSIXException(errno);
    text.resize(static_cast<std::size_t>(n));
    current = text.empty() || text[0] == '/' ? text : Concat(FolderOf(UTF8String(current)), UTF8String(text)).Units();
  }
  UTF8String resolved(current);
  resolved.SetTag(path.Tag());
  return resolved;
}

InFlightTemporary::InFlightTemporary(const UTF8String& folder, const UTF8String& prefix) {
  InFlight& writing = Writing();
  const std::lock_guard<std::mutex> lock(writing.lock);
  fFile = OpenNewTemporary(folder, prefix);
  fName = fFile->GetName();
  writing.names.insert(fName.Units());
}

InFlightTemporary::~InFlightTemporary() {
  InFlight& writing = Writing();
  const std::lock_guard<std::mutex> lock(writing.lock);
  writing.names.erase(fName.Units());
}

void RemoveStaleTemporaries(const UTF8String& folder, const UTF8String& prefix) {
  InFlight& writing = Writing();
  const std::lock_guard<std::mutex> lock(writing.lock);  // no temporary of this process is made meanwhile
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  std::vector<std::string> stale;
  while (const dirent* entry = readdir(dir)) {
    long long pid = 0;
    if (!IsTemporaryName(entry->d_name, prefix.Units(), pid)) continue;
    const bool otherProcess = pid != getpid() && pid > 0 && pid <= std::numeric_limits<pid_t>::max();
    if (otherProcess && (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM)) continue;
    const std::string name = Concat(folder, UTF8String(entry->d_name)).Units();
    if (writing.names.count(name) == 0) stale.push_back(name);
  }
  closedir(dir);
  for (const std::string& name : stale) {
    struct stat info;
    if (lstat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode)) unlink(name.c_str());
  }
}

ReplacingFile::ReplacingFile(const UTF8String& path, ReplacingOptions options)
    : fOptions(std::move(options)),
      fTarget(fOptions.followLinks ? ResolveWriteTarget(path) : path),
      fPrefix(fOptions.prefix.empty() ? TemporaryPrefix(fTarget) : fOptions.prefix),
      fInFlight(FolderOf(fTarget), fPrefix) {
  fFile = fInFlight.fFile;
  fInFlight.fFile.reset();
  fTemporary = fInFlight.fName;
  typedef ReplacingOptions::Permissions Permissions;
  if (fOptions.permissions == Permissions::kTemporary) return;
  struct stat info;
  const mode_t mode = fOptions.permissions == Permissions::kReadableByAll ? 0644
                      : stat(fTarget.c_str(), &info) == 0            ? (info.st_mode & 07777)
                                                                      : (0666 & ~CurrentUmask());
  if (chmod(fTemporary.c_str(), mode) != 0) {
    const int error = errno;
    fFile.reset();
    unlink(fTemporary.c_str());
    throw CreatePOSIXException(error);
  }
}

ReplacingFile::~ReplacingFile() {
  if (fCommitted) return;
  fFile.reset();
  unlink(fTemporary.c_str());
}

void ReplacingFile::Commit() {
  if (fCommitted) return;
  if (!fFile || fFile.use_count() != 1) throw std::logic_error("ReplacingFile::Commit: the file is still in use");
  try {
    // Positioning writes out what the C library holds, so the size is what was written.
    const uint64_t size = fFile->GetSize();
    fFile.reset();
    struct stat info;
    if (stat(fTemporary.c_str(), &info) != 0) throw CreatePOSIXException(errno);
    if (static_cast<uint64_t>(info.st_size) != size) throw CreatePOSIXException(EIO);
    if (fOptions.syncFile) SyncPath(fTemporary, O_RDONLY);
    if (fOptions.beforeRename) fOptions.beforeRename(fTarget);
    Rename(fTemporary, fTarget);
  } catch (...) {
    fFile.reset();
    unlink(fTemporary.c_str());
    throw;
  }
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

}  // namespace File
