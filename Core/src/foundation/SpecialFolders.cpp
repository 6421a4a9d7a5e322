/*
 * Finds the folders the program reads and writes from environment variables, the password database
 * and the program's own location, and makes temporary files. FindRoot supplies a base for each
 * domain, to which GetSpecialFolder and GetStandardPath add their own subfolders. GetSpecialFolder
 * throws when a user root is unknown and tries to make what is missing; GetStandardPath answers
 * with an empty path instead. Temporary names share one suffix of process id, time and ten X, the
 * form by which leftovers are recognised later.
 */
#include "SpecialFolders.h"

#include <errno.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <string>
#include <vector>

#include "ErrorMessages.h"
#include "Formatting.h"
#include "Preferences.h"

namespace {

using Path = UTFString<UTF8StringTraits>;

// Texts of the exceptions RootPlus throws. They speak of library domains although the roots come
// from the XDG variables.
const char* const kUserLibraryError = "Cannot retrieve NSUserDomainMask:NSLibraryDirectory";
const char* const kUserApplicationSupportError = "Cannot retrieve NSUserDomainMask:NSApplicationSupportDirectory";
const char* const kSystemLibraryError = "Cannot retrieve NSLocalDomainMask:NSLibraryDirectory";
const char* const kSystemApplicationSupportError = "Cannot retrieve NSLocalDomainMask:NSApplicationSupportDirectory";

std::string Environment(const char* name) {
  const char* value = getenv(name);
  // An unset variable and an empty one look the same to the callers.
  return value ? std::string(value) : std::string();
}

// The user's home folder: $HOME, else the password database; empty when neither.
std::string HomeFolder() {
  std::string home = Environment("HOME");
  if (!home.empty()) return home;
  // getpwuid returns storage that later calls reuse, so the folder is copied into a string at
  // once.
  if (const passwd* entry = getpwuid(getuid()))
    if (entry->pw_dir) return entry->pw_dir;
  return std::string();
}

// A per-user XDG root: the variable when it holds an absolute path, else home + fallback.
bool UserRoot(const char* variable, const char* fallback, std::string& root) {
  std::string value = Environment(variable);
  // A relative value is ignored, as the XDG rules ask: with XDG_CONFIG_HOME "conf" and home
  // "/home/u" the root is "/home/u/.config".
  if (!value.empty() && value[0] == '/') {
    root = value;
    return true;
  }
  const std::string home = HomeFolder();
  // On false, root keeps what it held.
  if (home.empty()) return false;
  root = home + fallback;
  return true;
}

// The absolute entries of an XDG search list, in order.
std::vector<std::string> SearchList(const char* variable) {
  const std::string value = Environment(variable);
  std::vector<std::string> entries;
  std::size_t start = 0;
  // The last entry has no colon, so its end is the end of the text and start then passes it, which
  // ends the loop. "/a::b:/c" yields "/a" and "/c"; the empty and the relative entry are dropped.
  while (start <= value.size()) {
    std::size_t end = value.find(':', start);
    if (end == std::string::npos) end = value.size();
    const std::string entry = value.substr(start, end - start);
    if (!entry.empty() && entry[0] == '/') entries.push_back(entry);
    start = end + 1;
  }
  return entries;
}

// The first absolute entry of an XDG search list, else the fallback.
std::string SystemRoot(const char* variable, const char* fallback) {
  const std::vector<std::string> entries = SearchList(variable);
  return entries.empty() ? std::string(fallback) : entries.front();
}

// stat follows links, so a link to a folder counts as a folder.
bool IsFolder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The folder of the running program, empty when it cannot be found.
std::string ProgramFolder() {
  std::string program(4096, '\0');
  const ssize_t length = readlink("/proc/self/exe", program.data(), program.size() - 1);
  if (length <= 0) return std::string();
  // readlink writes no terminator; the buffer is cut to the returned length.
  program.resize(static_cast<std::size_t>(length));
  const std::size_t slash = program.rfind('/');
  // A program lying directly in the root folder gives an empty result too, which callers treat as
  // not found.
  return slash == std::string::npos || slash == 0 ? std::string() : program.substr(0, slash);
}

// The root of the local databases: the first XDG_DATA_DIRS entry that holds "Orvelstrande/";
// else the share folder beside the program or one level up (a build's own) when it holds one;
// else the first entry, so that a program started directly finds the databases of its build.
std::string LocalDatabasesRoot() {
  for (const std::string& entry : SearchList("XDG_DATA_DIRS"))
    if (IsFolder(entry + "/Orvelstrande")) return entry;
  const std::string folder = ProgramFolder();
  if (!folder.empty()) {
    // For a program in "/opt/b/bin" the parent is "/opt/b", so "/opt/b/bin/share" is tried first
    // and "/opt/b/share" next.
    const std::string parent = folder.substr(0, folder.rfind('/'));
    for (const std::string& share : {folder + "/share", parent + "/share"})
      if (IsFolder(share + "/Orvelstrande")) return share;
  }
  // Reached when no candidate holds the databases; the answer may then name a folder that does not
  // exist.
  return SystemRoot("XDG_DATA_DIRS", "/usr/local/share");
}

enum Root { kUserLibrary, kUserApplicationSupport, kSystemLibrary, kSystemApplicationSupport };

// The platform root of a domain, or false when it cannot be determined.
bool FindRoot(Root root, std::string& out) {
  // The user roots can fail for want of a home folder; the system roots have fixed fallbacks and
  // always succeed.
  switch (root) {
    case kUserLibrary:
      return UserRoot("XDG_CONFIG_HOME", "/.config", out);
    case kUserApplicationSupport:
      return UserRoot("XDG_DATA_HOME", "/.local/share", out);
    case kSystemLibrary:
      out = SystemRoot("XDG_CONFIG_DIRS", "/etc/xdg");
      return true;
    case kSystemApplicationSupport:
      out = SystemRoot("XDG_DATA_DIRS", "/usr/local/share");
      return true;
  }
  return false;
}

// For callers that need the folder: an unknown root becomes an exception with the given text
// instead of an empty path.
Path RootPlus(Root root, const char* relative, const char* error) {
  std::string base;
  if (!FindRoot(root, base)) throw Formatting::Exception(error);
  return File::Concat(Path(base), Path(relative));
}

// Gives, for example, "-123-1700000000-XXXXXXXXXX". IsTemporaryName in ReplacingFile.cpp parses
// this layout, so the two must change together. glibc's mkstemp fills only the last six X; the
// four that stay are letters and still match.
Path ProcessAndTimeSuffix() {
  std::string suffix(1, '-');
  suffix.append(std::to_string(static_cast<long long>(getpid())));
  suffix.push_back('-');
  suffix.append(std::to_string(static_cast<long long>(time(nullptr))));
  suffix.append("-XXXXXXXXXX");
  return Path(suffix);
}

// Whether a file can be made in the folder; the probe is removed at once.
bool CanCreateFileIn(const Path& folder) {
  std::string probe = (File::Concat(folder, Path("temptry")) + ProcessAndTimeSuffix()).Units();
  // Really making a file also finds a read-only mount or a full disk, which permission bits alone
  // would not show.
  const int fd = mkstemp(probe.data());
  if (fd < 0) return false;
  close(fd);
  unlink(probe.c_str());
  return true;
}

// The folder beside the running program that holds the self-tests' data files.
Path TestFilesFolder() {
  const std::string folder = ProgramFolder();
  // Without a known program folder the path is taken from the current folder.
  return File::Concat(Path(folder.empty() ? std::string(".") : folder), Path("Testfiles"));
}

// Only works out the path; GetSpecialFolder makes the folder. An unknown value and kNoFolder both
// give an empty path, as does the home folder when there is none.
Path ComputeSpecialFolder(File::SpecialFolder folder) {
  switch (folder) {
    case File::kTemporaryFolder:
      return File::GetTempFolderHelper();
    case File::kUserPreferencesFolder:
      return RootPlus(kUserLibrary, "Preferences/Orvelstrande/Varmolt/Version 3", kUserLibraryError);
    case File::kSystemDatabasesFolder:
      // Databases and scripts use the root that was searched for existing data, while the other
      // system folders take the first XDG entry without looking.
      return File::Concat(Path(LocalDatabasesRoot()), Path("Orvelstrande/Databases"));
    case File::kUserDatabasesFolder:
      return RootPlus(kUserApplicationSupport, "Orvelstrande/Databases", kUserApplicationSupportError);
    case File::kHomeFolder:
      return Path(HomeFolder());
    case File::kSystemScriptsFolder:
      return File::Concat(Path(LocalDatabasesRoot()), Path("Orvelstrande/Scripts"));
    case File::kUserScriptsFolder:
      return RootPlus(kUserApplicationSupport, "Orvelstrande/Scripts", kUserApplicationSupportError);
    case File::kSystemProjectionInfoFolder:
      return RootPlus(kSystemApplicationSupport, "Orvelstrande/Varmolt/Version 3/ProjectionInfo",
                      kSystemApplicationSupportError);
    case File::kSystemPreferencesFolder:
      return RootPlus(kSystemLibrary, "Preferences/Orvelstrande/Varmolt/Version 3", kSystemLibraryError);
    case File::kSystemSampleDocumentsFolder:
      return RootPlus(kSystemApplicationSupport, "Orvelstrande/Varmolt/Version 3/Sample Documents",
                      kSystemApplicationSupportError);
    case File::kUserProjectionInfoFolder:
      return RootPlus(kUserApplicationSupport, "Orvelstrande/Varmolt/Version 3/ProjectionInfo",
                      kUserApplicationSupportError);
    case File::kUserSampleDocumentsFolder:
      return RootPlus(kUserApplicationSupport, "Orvelstrande/Varmolt/Version 3/Sample Documents",
                      kUserApplicationSupportError);
    case File::kTestFilesFolder:
      return TestFilesFolder();
    case File::kNoFolder:
      break;
  }
  return Path();
}

}  // namespace

namespace File {

UTFString<UTF8StringTraits> PlatformTemporaryFolder() {
  std::string folder = Environment("TMPDIR");
  if (folder.empty()) folder = "/tmp/";
  // The result always ends in a slash: a TMPDIR of "/var/tmp" becomes "/var/tmp/". Whether the
  // folder exists is not checked here.
  if (folder.back() != '/') folder += '/';
  return Path(folder);
}

// Exceptions for an unknown user root pass through to the caller; only a failure to make the
// folder is swallowed.
UTFString<UTF8StringTraits> GetSpecialFolder(SpecialFolder folder) {
  const Path path = ComputeSpecialFolder(folder);
  // An empty path means there is no such folder, so nothing may be made for it.
  if (path.empty()) return path;
  struct stat info;
  if (stat(path.c_str(), &info) != 0) {
    try {
      CreateFolder(path);
    } catch (...) {
      // A folder that cannot be made shows up at its first use.
    }
  }
  return path;
}

// A custom folder comes back without a trailing separator and the platform's folder with one, so
// callers should join names with Concat rather than by appending.
UTFString<UTF8StringTraits> GetTempFolderHelper() {
  if (!VrmPrefs::GetUseCustomTempFolder()) return PlatformTemporaryFolder();
  const Path custom = RemoveTrailingSeparator(VrmPrefs::GetCustomTempFolderPath());
  struct stat info;
  // The cheap tests come first; the probe file is made only in a path that exists.
  if (!custom.empty() && stat(custom.c_str(), &info) == 0 && CanCreateFileIn(custom)) return custom;
  ErrorMessages::Warnings::Post(
      Path("The custom temporary folder specified in the preferences does not exist or is not writable.  "
           "Varmolt will resume using the system default temporary folder."));
  // With the preference off, later calls go straight to the platform folder instead of probing and
  // warning again.
  VrmPrefs::SetUseCustomTempFolder(false);
  return PlatformTemporaryFolder();
}

UTFString<UTF8StringTraits> Create_mktmp_Template(const UTFString<UTF8StringTraits>& folder,
                                                  const UTFString<UTF8StringTraits>& prefix) {
  // An empty folder stands for the temporary folder, and asking for that may post the warning
  // above and change the preference.
  const Path base = folder.empty() ? GetSpecialFolder(kTemporaryFolder) : folder;
  return Concat(base, prefix) + ProcessAndTimeSuffix();
}

std::shared_ptr<IFileAccess> OpenNewTemporary(const UTFString<UTF8StringTraits>& folder,
                                              const UTFString<UTF8StringTraits>& prefix) {
  // mkstemp writes the chosen characters into this string, so it must be a modifiable copy; after
  // the call it holds the real name.
  std::string name = Create_mktmp_Template(folder, prefix).Units();
  const int fd = mkstemp(name.data());
  // mkstemp creates the file in the same step that claims the name, readable and writable by the
  // owner only, so two processes cannot get the same file.
  if (fd < 0) throw CreatePOSIXException(errno);
  try {
    return std::shared_ptr<IFileAccess>(new POSIXFileAccess(Path(name), fd, "w+"));
  } catch (...) {
    // No file object took over, so both the descriptor and the file on disk are given up here.
    close(fd);
    unlink(name.c_str());
    throw;
  }
}

std::shared_ptr<IFileAccess> OpenNewDeletedTemporary(const UTFString<UTF8StringTraits>& folder,
                                                     const UTFString<UTF8StringTraits>& prefix) {
  std::shared_ptr<IFileAccess> file = OpenNewTemporary(folder, prefix);
  // The open file stays usable after losing its name, and its space is freed at the last close,
  // even if the process is killed. Its GetName no longer leads to a file.
  unlink(file->GetName().c_str());
  return file;
}

}  // namespace File

// Returns a path ending in a slash, or an empty one when the folder is unknown or missing. For
// kUserPreferencesPath with home "/home/u" and no XDG_CONFIG_HOME, "/home/u/.config/Preferences"
// must exist; "Varmolt" is made in it when missing, and the result is
// "/home/u/.config/Preferences/Varmolt/".
UTFString<UTF8StringTraits> GetStandardPath(StandardPaths which) {
  std::string folder;
  const char* relative = "";
  const char* product = nullptr;  // subfolder made below the folder
  mode_t permissions = 0;
  // Used only if the switch leaves folder empty; a case that fills folder itself bypasses the root
  // and relative.
  Root root = kUserLibrary;
  switch (which) {
    case kHomePath:
      folder = HomeFolder();
      if (folder.empty()) return Path();
      if (folder.back() != '/') folder += '/';
      return Path(folder);
    case kTemporaryPath:
      return File::PlatformTemporaryFolder();
    case kLocalApplicationsPath:
      root = kSystemApplicationSupport, relative = "applications";
      break;
    case kLocalLibraryPath:
      root = kSystemLibrary;
      break;
    case kLocalDocumentsPath:
      return Path();  // there is no all-users documents folder
    case kLocalDocumentationPath:
      root = kSystemApplicationSupport, relative = "doc";
      break;
    case kLocalPreferencesPath:
      root = kSystemLibrary, relative = "Preferences", product = "Varmolt", permissions = 0755;
      break;
    case kUserApplicationsPath:
      root = kUserApplicationSupport, relative = "applications";
      break;
    case kUserLibraryPath:
      root = kUserLibrary;
      break;
    case kUserDocumentsPath:
      folder = HomeFolder();
      if (folder.empty()) return Path();
      // Leaves the switch with folder set, so the lookup of a root is skipped but the check for
      // existence still applies.
      folder = File::Concat(Path(folder), Path("Documents")).Units();
      break;
    case kUserPreferencesPath:
      root = kUserLibrary, relative = "Preferences", product = "Varmolt", permissions = 0700;
      break;
    case kLocalApplicationSupportPath:
      root = kSystemApplicationSupport, product = "Varmolt", permissions = 0755;
      break;
    case kUserApplicationSupportPath:
      root = kUserApplicationSupport, product = "Varmolt", permissions = 0700;
      break;
    default:
      return Path();
  }
  if (folder.empty()) {
    if (!FindRoot(root, folder)) return Path();
    if (*relative) folder = File::Concat(Path(folder), Path(relative)).Units();
  }
  // Base folders are not made here, so on a system without them the answer is empty.
  if (!IsFolder(folder)) return Path();
  if (product) {
    folder = File::Concat(Path(folder), Path(product)).Units();
    struct stat info;
    // A product folder that exists keeps its permissions; the values from the switch apply only to
    // one made here, less the bits the umask removes. User folders are private with 0700, shared
    // ones readable by all with 0755.
    if (stat(folder.c_str(), &info) == 0) {
      // A plain file with the product's name blocks the folder and is left as it is.
      if (!S_ISDIR(info.st_mode)) return Path();
    } else if (mkdir(folder.c_str(), permissions) != 0) {
      return Path();
    }
  }
  if (folder.back() != '/') folder += '/';
  return Path(folder);
}
