/*
 * Sets the soft limit on open files and gives fontconfig a configuration that is generated at
 * start. The text is built in memory from the home folder, the cache folders and a list of font
 * files to hide. It is then written under the cache folder with FONTCONFIG_FILE pointed at it, or
 * handed to the font code directly when the write fails. The environment variable has an effect
 * only if it is set before fontconfig first loads its configuration, so the order of calls at
 * start-up matters.
 */
#include "AppStartup.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <utility>

#include "FontHandling.h"
#include "ReplacingFile.h"
#include "SpecialFolders.h"

namespace Platform {

namespace {

const char* const kApplicationIdentifier = "org.orvelstrande.Varmolt";

std::string Home() {
  const char* home = std::getenv("HOME");
  return home && *home ? home : "/";
}

// An empty folder gives an absolute path: "" and "x" make "/x". "/" and ".cache" make "/.cache",
// without a doubled slash.
std::string Join(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

void MakeFolders(const std::string& path) {
  // Starting at 1 skips the leading slash, so "/a/b" makes "/a" and then "/a/b". Results are
  // ignored: an existing folder is no error here, and a folder that could not be made shows up
  // when the file is written.
  for (std::size_t i = 1; i <= path.size(); ++i)
    if (i == path.size() || path[i] == '/') mkdir(path.substr(0, i).c_str(), 0755);
}

// To a temporary file beside the target, renamed over it once complete. Rewritten at
// every start, so nothing waits for the disk.
bool WriteReplacing(const std::string& path, const std::string& text) {
  try {
    File::ReplacingOptions options;
    options.followLinks = false;
    options.permissions = File::ReplacingOptions::Permissions::kReadableByAll;
    options.syncFile = options.syncFolder = false;
    File::ReplacingFile file(UTF8String(path), std::move(options));
    file.GetFile()->Write(text.data(), text.size());
    file.Commit();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

const char* const kSystemFontCache = "/var/cache/fontconfig";

// Escapes what element text needs. Quotes pass unchanged, so the result does not suit an attribute
// value.
std::string XMLText(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else
      out += c;
  }
  return out;
}

}  // namespace

rlim_t SoftOpenFileLimitFor(rlim_t hard) { return std::min(hard, kWantedOpenFiles); }

void RaiseOpenFileLimit() {
  rlimit limits{};
  if (getrlimit(RLIMIT_NOFILE, &limits) != 0) return;
  // A hard limit of 4096 gives 4096, one of 1048576 gives 10240. The hard limit goes back as it
  // was read, because an unprivileged process cannot raise it again once lowered.
  limits.rlim_cur = SoftOpenFileLimitFor(limits.rlim_max);
  setrlimit(RLIMIT_NOFILE, &limits);
}

std::string ApplicationCacheFolder() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  const std::string root = cache && *cache ? std::string(cache) : Join(Home(), ".cache");
  return Join(root, kApplicationIdentifier);
}

std::string WriteCacheFile(const std::string& name, const std::string& text) {
  const std::string cache = ApplicationCacheFolder();
  MakeFolders(cache);
  const std::string path = Join(cache, name);
  return WriteReplacing(path, text) ? path : std::string();
}

std::vector<std::string> FacesWithType1Twins(const std::string& type1Folder,
                                             const std::vector<std::string>& otherFolders) {
  std::vector<std::string> twins;
  DIR* folder = opendir(type1Folder.c_str());
  // A missing folder yields no twins, so no font file gets hidden.
  if (!folder) return twins;
  std::vector<std::string> bases;
  while (const dirent* entry = readdir(folder)) {
    const std::string name = entry->d_name;
    // The length test skips a file named just ".pfb", whose base name would be empty.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".pfb") == 0) bases.push_back(name.substr(0, name.size() - 4));
  }
  closedir(folder);
  // readdir promises no order; sorting keeps the generated configuration the same from one start
  // to the next.
  std::sort(bases.begin(), bases.end());
  for (const std::string& base : bases)
    for (const std::string& other : otherFolders)
      for (const char* extension : {".otf", ".t1"}) {
        const std::string path = Join(other, base + extension);
        struct stat info;
        if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) twins.push_back(path);
      }
  return twins;
}

std::string FontConfiguration(const std::string& home, const std::vector<std::string>& fontCaches,
                              const std::vector<std::string>& rejected) {
  std::string text = "<?xml version=\"1.0\"?>\n"
                     "<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                     "<fontconfig>\n"
                     "    <dir>/usr/share/fonts</dir>\n"
                     "    <dir>/usr/local/share/fonts</dir>\n"
                     "    <dir>" + XMLText(Join(home, ".local/share/fonts")) + "</dir>\n";
  for (const std::string& cache : fontCaches) text += "    <cachedir>" + XMLText(cache) + "</cachedir>\n";
  if (!rejected.empty()) {
    text += "    <selectfont>\n        <rejectfont>\n";
    for (const std::string& path : rejected) text += "            <glob>" + XMLText(path) + "</glob>\n";
    text += "        </rejectfont>\n    </selectfont>\n";
  }
  // The system's rules: without them no alias holds ("Helvetica" is Nimbus Sans).
  return text + "    <include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n"
                "</fontconfig>\n";
}

std::string WriteFontConfiguration() {
  const std::string cache = ApplicationCacheFolder();
  const std::string fontCache = Join(cache, "fontconfig");
  const std::string file = Join(cache, "fonts.conf");
  // Making the inner folder also makes its parent, where fonts.conf goes.
  MakeFolders(fontCache);
  // The Type 1 folder lies under /usr/share/fonts, which the configuration lists, so the ".pfb"
  // faces stay available when their twins are rejected.
  const std::vector<std::string> rejected = FacesWithType1Twins(kType1Folder, {kURWOpenTypeFolder, kURWType1Folder});
  if (!WriteReplacing(file, FontConfiguration(Home(), {fontCache}, rejected))) {
    // fontconfig reads it from memory: the same fonts answer, and no file is missing.
    // A cache it has to make goes to the temporary folder rather than to one it cannot
    // write, which it would say; the system's caches are read, never written.
    const std::string temporary = Join(File::PlatformTemporaryFolder().Units(), std::string(kApplicationIdentifier) +
                                                                                  "-fontconfig-" + std::to_string(getuid()));
    Fonts::SetConfiguration(FontConfiguration(Home(), {fontCache, temporary, kSystemFontCache}, rejected));
    return std::string();
  }
  // Set only once the file is complete; the last argument replaces an inherited value.
  setenv("FONTCONFIG_FILE", file.c_str(), 1);
  return file;
}

}  // namespace Platform
