/*
 * Covers the utility functions for web-safe names, HTML escaping, build and platform identifiers,
 * screen resolution, help links and the lookup of documentation files. Tests that need the
 * application's surroundings replace hooks in the shared services object and read back what was
 * called. The file lookups work on real folders, partly chosen by environment variables, so those
 * tests create their files and delete them again.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>

#include "File.h"
#include "FrameworkServices.h"
#include "FrameworkUtils.h"
#include "Preferences.h"
#include "ScopedEnv.h"
#include "SpecialFolders.h"
#include "MessageOf.h"

using namespace FrameworkUtils;

namespace {

class WithServices : public ::testing::Test {
 protected:
  FrameworkServices::Services& S() { return FrameworkServices::Get(); }
  // The hooks are global and several capture a test's locals by reference, so they must be gone
  // before another test runs.
  void TearDown() override { FrameworkServices::Reset(); }
};

std::string Scratch() {
  const char* dir = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. The loop below turns "/tmp//" into "/tmp" but leaves a lone
  // "/" alone.
  std::string s(dir && *dir ? dir : "/tmp");
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

}  // namespace

TEST(FrameworkUtils, WebSafeNames) {
  const struct {
    const char* plain;
    const char* safe;
  } cases[] = {
      {" /Ab1", "_$2FAb1"},
      {"_", "$5F"},
      {"$", "$24"},
      {"\xC3\xA9", "$C3$A9"},
      {"Lambert's (conic), +-.!", "Lambert's_(conic),_+-.!"},
      {"", ""},
  };
  for (const auto& c : cases) {
    // A space becomes an underscore, so a real underscore has to be escaped as $5F or decoding
    // could not tell them apart. Escapes work on bytes: é gives $C3$A9.
    EXPECT_EQ(CreateWebSafeName(c.plain).Units(), c.safe);
    EXPECT_EQ(DecodeWebSafeName(c.safe).Units(), c.plain);
  }
  std::string every;
  // The counter is an int because an unsigned char could never reach 256 and the loop would not
  // end.
  for (int b = 1; b < 256; ++b) every += static_cast<char>(b);
  EXPECT_EQ(DecodeWebSafeName(CreateWebSafeName(every)).Units(), every);
}

TEST(FrameworkUtils, MalformedWebSafeNames) {
  // Covers lowercase hex digits, an escape cut short after none or one digit, and a character that
  // is not hex.
  for (const char* bad : {"a$2f", "$", "x$4", "$G0"})
    EXPECT_EQ(MessageOf([&] { DecodeWebSafeName(bad); }), "Bad hex escape in encoded WebSafeName") << bad;
  for (const char* bad : {"a#b", "a b", "a/b"})
    EXPECT_EQ(MessageOf([&] { DecodeWebSafeName(bad); }), "Bad character in encoded WebSafeName") << bad;
}

TEST(FrameworkUtils, HTMLEscaping) {
  // The backslash leaves no trace in the output, and é comes out as its code point 233 and not as
  // two bytes.
  EXPECT_EQ(UTF8ToHTML("<\\\xC3\xA9").Units(), "&#60;&#233;");
  EXPECT_EQ(UTF8ToHTML("a&b>\"c'~\x7F").Units(), "a&#38;b&#62;\"c'~&#127;");
  EXPECT_EQ(UTF8ToHTML("\xE2\x82\xAC\xF0\x9F\x98\x80").Units(), "&#8364;&#128512;");
}

TEST(FrameworkUtils, Identifiers) {
  EXPECT_EQ(GetBuildID().Units(), "3.3.12");
  const std::string config = GetConfigurationID().Units();
  EXPECT_EQ(config.substr(config.size() - 3), ".64");
  EXPECT_EQ(GetBuildInfoForSplash().Units(), "Version 3.3.12 " + config);
  EXPECT_EQ(GetPlatformID().Units().rfind("linux.", 0), 0u);
  EXPECT_GE(GetOSMajorVersion(), 2u);
  // 1u << 26 is 64 MiB, a low bar that shows a plausible amount was read.
  EXPECT_GT(GetPhysicalMemorySizeInBytes(), 1u << 26);
}

TEST_F(WithServices, ScreenResolution) {
  S().primaryMonitorPixelsPerPoint = [] { return 2.0; };
  S().primaryMonitorDPIScaling = [] { return 2.0; };
  Preferences::CreateDefault();
  EXPECT_EQ(GetWorkingScreenPixelsPerPoint(), 1.0);  // the custom resolution is on by default
  auto prefs = Preferences::Default();
  prefs->Set<bool>("useCustomResolution", false);
  EXPECT_EQ(GetWorkingScreenPixelsPerPoint(), 2.0);
  // The scaled value is the pixels per point divided by the monitor's DPI scaling: 2.0 / 2.0 here,
  // and 3.0 / 2.0 = 1.5 with the custom resolution below.
  EXPECT_EQ(GetWorkingScreenScaledPixelsPerPoint(), 1.0);
  prefs->Set<bool>("useCustomResolution", true);
  prefs->Set<double>("customResolution", 3.0);
  EXPECT_EQ(GetWorkingScreenPixelsPerPoint(), 3.0);
  EXPECT_EQ(GetWorkingScreenScaledPixelsPerPoint(), 1.5);
  Preferences::CreateDefault();  // later tests see the stored preferences again
}

TEST_F(WithServices, StartUpAllocationsInOrder) {
  std::string order;
  S().tileCacheInstance = [&] { order += "t"; };
  S().cairoMemoryManager = [&] { order += "c"; };
  S().initializeCoverageDefinitions = [&] { order += "d"; };
  AllocateLargeContiguousStuffEarlyDuringLaunch();
  // Each hook adds its own letter, so the string records the order and also that none ran twice.
  EXPECT_EQ(order, "tcd");
}

TEST_F(WithServices, HelpLinksCarryTheQuery) {
  std::vector<std::string> opened;
  S().openURLInBrowser = [&](const UTF8String& url) { opened.push_back(url.Units()); };
  const std::string query = "?build=3.3.12&config=" + GetConfigurationID().Units() + "&platform=" + GetPlatformID().Units();
  EXPECT_EQ(HelpLinks::QueryParameters().Units(), query);
  HelpLinks::ReleaseNotes();
  HelpLinks::CheckForUpdates();
  HelpLinks::VarmoltForums();
  HelpLinks::ReportABug();
  const std::string base = "https://www.orvelstrande.example";  // no special setting
  ASSERT_EQ(opened.size(), 4u);
  EXPECT_EQ(opened[0], base + "/varmolt3weblinks/relnotes/3.3.12.html" + query);
  EXPECT_EQ(opened[1], base + "/varmolt3weblinks/updates/3.3.12.html" + query);
  EXPECT_EQ(opened[2], base + "/varmolt3weblinks/varmoltforums.html" + query);
  EXPECT_EQ(opened[3], base + "/varmolt3weblinks/reportabug.html" + query);
}

TEST_F(WithServices, ProjectionInfoPages) {
  const std::string user = File::GetSpecialFolder(File::kUserProjectionInfoFolder).Units();
  const std::string system = File::GetSpecialFolder(File::kSystemProjectionInfoFolder).Units();
  // The page's file name comes from the first synonym with its space turned into an underscore. A
  // name without synonyms leaves the list empty, and the path is then not touched.
  S().projectionSynonyms = [](const UTF8String& name, std::vector<UTF8String>& out) {
    out.clear();
    if (name.Units() == "sinusoidal") out = {"Sinusoidal Equatorial", "sinusoidal"};
  };
  UTF8String path("unchanged");
  EXPECT_FALSE(GetProjectionInfoFilename("nothing", path));
  EXPECT_EQ(path.Units(), "unchanged");
  // Neither page exists: the all-users path is the one tried last.
  EXPECT_FALSE(GetProjectionInfoFilename("sinusoidal", path));
  // The path is overwritten even though the result is false, so callers must go by the result.
  EXPECT_EQ(path.Units(), system + "/Sinusoidal_Equatorial.html");
  // The temporary stream closes at the end of the statement, so the page is complete before the
  // lookup.
  std::ofstream(system + "/Sinusoidal_Equatorial.html") << "s";
  EXPECT_TRUE(GetProjectionInfoFilename("sinusoidal", path));
  EXPECT_EQ(path.Units(), system + "/Sinusoidal_Equatorial.html");
  std::ofstream(user + "/Sinusoidal_Equatorial.html") << "u";
  EXPECT_TRUE(GetProjectionInfoFilename("sinusoidal", path));
  // With both pages present the user's own wins.
  EXPECT_EQ(path.Units(), user + "/Sinusoidal_Equatorial.html");
  // A page left behind would make the check for missing pages fail on the next run.
  File::Delete(system + "/Sinusoidal_Equatorial.html");
  File::Delete(user + "/Sinusoidal_Equatorial.html");
}

TEST(FrameworkUtils, UsersManual) {
  // The user's sample documents folder is made when missing; its manual is taken when
  // there is one, else the all-users manual.
  const std::string data = std::getenv("XDG_DATA_HOME"), dirs = std::getenv("XDG_DATA_DIRS");
  // Takes the first folder of the colon-separated list; without a colon, find returns npos and
  // substr keeps the whole string.
  const std::string share = dirs.substr(0, dirs.find(':'));
  UTF8String path;
  EXPECT_TRUE(GetUsersManualPath(path));
  EXPECT_EQ(path.Units(), share + "/Orvelstrande/Varmolt/Version 3/Varmolt Manual.pdf");
  const std::string userManual = data + "/Orvelstrande/Varmolt/Version 3/Varmolt Manual.pdf";
  // Relies on the first GetUsersManualPath call having made the user's folder.
  File::WriteFromString(userManual, "%PDF");
  EXPECT_TRUE(GetUsersManualPath(path));
  EXPECT_EQ(path.Units(), userManual);
  File::Delete(userManual);
  // A user folder that cannot be made: the all-users manual.
  const std::string blocker = Scratch() + "/plain-file";
  File::WriteFromString(blocker, "x");
  {
    // Points the data folder at a plain file, under which no folder can be made. The variable is
    // restored at the end of the block, before the file is deleted.
    ScopedEnv noUserFolder("XDG_DATA_HOME", blocker.c_str());
    EXPECT_TRUE(GetUsersManualPath(path));
    EXPECT_EQ(path.Units(), share + "/Orvelstrande/Varmolt/Version 3/Varmolt Manual.pdf");
  }
  File::Delete(blocker);
}
