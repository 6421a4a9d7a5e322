/*
 * Answers the framework's small questions from system calls, preferences and special folders, and
 * reaches other subsystems through the slots of FrameworkServices::Get. CreateWebSafeName and
 * DecodeWebSafeName are inverses, and the projection lookup uses the first to name its files.
 * GetPlatformID feeds both the OS version numbers and the help links. Each help link passes
 * through OpenURLWithQueryParameters, which adds the build, configuration and platform.
 */
#include "FrameworkUtils.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "File.h"
#include "Formatting.h"
#include "Parsing.h"
#include "Preferences.h"
#include "SpecialFolders.h"
#include "SpecialSettings.h"

namespace FrameworkUtils {

namespace {

// "_" and "$" must stay out of this list: they stand for a space and for the start of an escape in
// encoded names.
const char* const kWebSafeCopied = "!'()+,-.";

bool IsCopied(unsigned char c) {
  // strchr also finds the terminating zero, so a zero byte has to be excluded first.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         (c != 0 && std::strchr(kWebSafeCopied, c) != nullptr);
}

// Knows capital digits only, as "%02X" writes them; a lower-case digit gives -1 and makes the
// decoder throw.
int HexValue(char c) {
  const char* digits = "0123456789ABCDEF";
  const char* p = c ? std::strchr(digits, c) : nullptr;
  return p ? static_cast<int>(p - digits) : -1;
}

unsigned VersionPiece(std::size_t index) {
  std::vector<UTF8String> pieces;
  Parsing::Split(GetPlatformID(), pieces, ".");
  if (index >= pieces.size()) return 0;
  // stoul stops at the first character that is not a digit, so a piece like "8-rc1" gives 8.
  return static_cast<unsigned>(std::stoul(pieces[index].Units(), nullptr, 10));
}

}  // namespace

double GetWorkingScreenPixelsPerPoint() {
  return VrmPrefs::GetUseCustomResolution() ? VrmPrefs::GetCustomResolution()
                                            : FrameworkServices::Get().primaryMonitorPixelsPerPoint();
}

double GetWorkingScreenScaledPixelsPerPoint() {
  // The scaling also divides a custom resolution: 3 pixels per point at a scaling of 2 gives 1.5.
  return GetWorkingScreenPixelsPerPoint() / FrameworkServices::Get().primaryMonitorDPIScaling();
}

uint64_t GetPhysicalMemorySizeInBytes() {
  // sysconf can return -1 without setting errno when a value is indeterminate, so an older error
  // must not show up in the message.
  errno = 0;
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) {
    std::printf("sysconf _SC_PHYS_PAGES fails, errno=%d\n", errno);
    return 1073741824ull;
  }
  // Widened before multiplying, so that the product is not limited to the range of long.
  return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}

void AllocateLargeContiguousStuffEarlyDuringLaunch() {
  const FrameworkServices::Services& s = FrameworkServices::Get();
  s.tileCacheInstance();
  s.cairoMemoryManager();
  s.initializeCoverageDefinitions();
}

// Encodes byte by byte, so a two-byte UTF-8 character becomes two escapes. "a_b c" gives
// "a$5Fb_c": the original underscore is escaped and cannot be mistaken for a space.
UTF8String CreateWebSafeName(const UTF8String& name) {
  std::string out;
  for (const char ch : name.Units()) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == ' ')
      out += '_';
    else if (IsCopied(c))
      out += ch;
    else
      out += Formatting::StringPrintf("$%02X", c).Units();
  }
  return UTF8String(out);
}

UTF8String DecodeWebSafeName(const UTF8String& encoded) {
  const std::string& in = encoded.Units();
  std::string out;
  for (std::size_t i = 0; i < in.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(in[i]);
    if (c == '_') {
      out += ' ';
    } else if (IsCopied(c)) {
      out += in[i];
    } else if (c == '$') {
      // A digit beyond the end counts as invalid, so a cut-off escape such as "$4" throws instead
      // of reading past the text.
      const int high = i + 1 < in.size() ? HexValue(in[i + 1]) : -1;
      const int low = i + 2 < in.size() ? HexValue(in[i + 2]) : -1;
      if (high < 0 || low < 0) throw Formatting::Exception("Bad hex escape in encoded WebSafeName");
      out += static_cast<char>((high << 4) | low);
      // Skips the two digits; the loop steps over the "$".
      i += 2;
    } else {
      throw Formatting::Exception("Bad character in encoded WebSafeName");
    }
  }
  return UTF8String(out);
}

bool GetProjectionInfoFilename(const UTF8String& projection, UTF8String& path) {
  const FrameworkServices::Services& s = FrameworkServices::Get();
  std::vector<UTF8String> synonyms;
  s.projectionSynonyms(projection, synonyms);
  if (synonyms.empty()) return false;
  // All names of a projection share one file, named after the first synonym.
  const UTF8String fileName = CreateWebSafeName(synonyms.front()) + ".html";
  // The user's folder comes first, so a file there hides the system's. From here on path is
  // overwritten even when the result is false; with no synonyms it is left alone.
  path = File::Concat(File::GetSpecialFolder(File::kUserProjectionInfoFolder), fileName);
  if (File::Exist(path)) return true;
  path = File::Concat(File::GetSpecialFolder(File::kSystemProjectionInfoFolder), fileName);
  return File::Exist(path);
}

UTF8String UTF8ToHTML(const UTF8String& text) {
  UTF32String chars;
  std::u32string units;
  if (chars.ConvertFrom(text) == conversionOK) {
    units = chars.Units();
  } else {
    // Not well-formed UTF-8: every byte stands for itself.
    for (const char c : text.Units()) units += static_cast<char32_t>(static_cast<unsigned char>(c));
  }
  std::string out;
  // Characters above 126 become decimal references, which keeps the output plain ASCII: U+00E9
  // gives "&#233;". Backslashes are dropped.
  for (const char32_t c : units) {
    if (c == U'\\') continue;
    if (c == U'&' || c == U'<' || c == U'>' || c > 126)
      out += Formatting::StringPrintf("&#%u;", static_cast<unsigned>(c)).Units();
    else
      out += static_cast<char>(c);
  }
  return UTF8String(out);
}

UTF8String GetBuildID() { return UTF8String("3.3.12"); }

UTF8String GetConfigurationID() {
  struct utsname u;
  const bool known = uname(&u) == 0;
  return Formatting::StringPrintf("%s.%s.%u", known ? u.sysname : "Linux", known ? u.machine : "x86_64",
                                  static_cast<unsigned>(sizeof(void*) * 8));
}

UTF8String GetPlatformID() {
  struct utsname u;
  if (uname(&u) != 0) return UTF8String("linux.unknown");
  return Formatting::StringPrintf("linux.%s", u.release);
}

// Piece 0 of the platform ID is the word "linux", so the release number starts at piece 1. A
// missing piece counts as 0.
unsigned GetOSMajorVersion() { return VersionPiece(1); }

unsigned GetOSMinorVersion() { return VersionPiece(2); }

UTF8String GetBuildInfoForSplash() { return UTF8String("Version ") + GetBuildID() + " " + GetConfigurationID(); }

bool GetUsersManualPath(UTF8String& path) {
  try {
    UTF8String parent;
    // The user's folder is made when missing: its manual is taken only when there is
    // one, else the all-users manual the build installs.
    const UTF8String user = File::GetSpecialFolder(File::kUserSampleDocumentsFolder);
    const bool userFolder = File::Exist(user) && File::GetParentOf(user, parent);
    const UTF8String userManual = userFolder ? File::Concat(parent, "Varmolt Manual.pdf") : UTF8String();
    if (userFolder && File::Exist(userManual)) {
      path = userManual;
      return true;
    }
    const UTF8String system = File::GetSpecialFolder(File::kSystemSampleDocumentsFolder);
    // This path is returned without checking that the file exists. The user's path is the last
    // resort, for when the system folder has no parent.
    if (File::GetParentOf(system, parent)) {
      path = File::Concat(parent, "Varmolt Manual.pdf");
      return true;
    }
    if (!userFolder) return false;
    path = userManual;
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace FrameworkUtils

namespace HelpLinks {

UTF8String QueryParameters() {
  // Starts with "?", so the URL it is added to must not have a query of its own.
  return Formatting::Substitute("?build=^1&config=^2&platform=^3", FrameworkUtils::GetBuildID(),
                                FrameworkUtils::GetConfigurationID(), FrameworkUtils::GetPlatformID());
}

void OpenURLWithQueryParameters(const UTF8String& url) {
  FrameworkServices::Get().openURLInBrowser(url + QueryParameters());
}

void ReleaseNotes() {
  OpenURLWithQueryParameters(
      SpecialSettings::GetHelpSiteAddress() + Formatting::Substitute("/varmolt3weblinks/relnotes/^1.html", FrameworkUtils::GetBuildID()));
}

void CheckForUpdates() {
  OpenURLWithQueryParameters(
      SpecialSettings::GetHelpSiteAddress() + Formatting::Substitute("/varmolt3weblinks/updates/^1.html", FrameworkUtils::GetBuildID()));
}

void VarmoltForums() { OpenURLWithQueryParameters(SpecialSettings::GetHelpSiteAddress() + "/varmolt3weblinks/varmoltforums.html"); }

void ReportABug() { OpenURLWithQueryParameters(SpecialSettings::GetHelpSiteAddress() + "/varmolt3weblinks/reportabug.html"); }

}  // namespace HelpLinks
