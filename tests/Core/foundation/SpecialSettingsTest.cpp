/*
 * Checks the typed getters that read specialsettings.xml from the user's and the all-users
 * preferences folder. A test puts its pair of files in place through a SettingsFiles object, user
 * text first, and then calls the getters. A key is taken from the user's file if present there,
 * else from the all-users file, else from a built-in default. Unusable values quietly give the
 * default, while unusable files post a pending message, so the shared message queue is checked or
 * drained along the way.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "ErrorMessages.h"
#include "File.h"
#include "ScopedEnv.h"
#include "SettingsFiles.h"
#include "SpecialFolders.h"
#include "SpecialSettings.h"
#include "VrmAssert.h"

namespace {

void DrainPending() { TakePosted(); }

TEST(SpecialSettings, DefaultsWithoutFiles) {
  SettingsFiles files("", "");
  using namespace SpecialSettings;
  // An arbitrary start value: a getter that returns false must leave its argument as it was, so
  // callers can preset their own fallback.
  unsigned int cores = 12345;
  EXPECT_FALSE(GetNumberOfCores(cores));
  EXPECT_EQ(cores, 12345u);
  EXPECT_TRUE(GetUseSingleCoreOnDebug());
  EXPECT_FALSE(GetShowTestMenu());
  EXPECT_FALSE(GetShowScriptMenu());
  EXPECT_FALSE(GetShowPersistHistory());
  EXPECT_EQ(GetMapMaxLinearPixels(), 70000u);
  EXPECT_EQ(GetMapMaxLinearPoints(), 27648.0);
  EXPECT_EQ(GetMapWarnBelowPixelsPerPoint(), 0.5);
  // The comparison is exact, so a default rounded to fewer digits would fail here.
  EXPECT_EQ(GetMapWarnAbovePixelsPerPoint(), 8.333333333333334);
  EXPECT_EQ(GetMapWarnAbovePercentOfPhysicalMemory(), 50.0);
  EXPECT_TRUE(GetMapCleanVectorDatabases());
  EXPECT_EQ(GetDocumentMinLinearPoints(), 72.0);
  EXPECT_EQ(GetDocumentMaxLinearPoints(), 27648.0);
  EXPECT_FALSE(GetReadPDF());
  EXPECT_FALSE(ReadPDF());
  EXPECT_FALSE(GetOfferTIFFZIP());
  EXPECT_FALSE(GetDoProjectionInfoForManual());
  EXPECT_FALSE(GetDoProjectionInfoForWebAndDialog());
  EXPECT_FALSE(GetMakeImagesForProjectionInfo());
  EXPECT_FALSE(GetChangesOnlyForProjectionInfo());
  EXPECT_FALSE(GetForSiteParsingForProjectionInfo());
  EXPECT_EQ(GetHelpSiteAddress().Units(), "https://www.orvelstrande.example");
  // Having no settings is normal and must not be reported.
  EXPECT_TRUE(ErrorMessages::Pending::Empty());
}

TEST(SpecialSettings, UserFileWinsKeyByKey) {
  // The user text begins with a UTF-8 byte order mark and holds a comment, an apostrophe and
  // single-quoted attributes, all of which the parser has to take. The mark's last escape ends at
  // "<" because that is not a hexadecimal digit.
  SettingsFiles files(
      "\xEF\xBB\xBF<specialsettings>\n"
      "  <!-- the user's switches -->\n"
      "  <menu show_test_menu='yes' />\n"
      "  <map max_linear_pixels=\"-5\" clean_vector_databases=\"No\" max_linear_points=\" 100.5 \" />\n"
      "  <threading number_of_cores=\"0\" />\n"
      "</specialsettings>\n",
      "<specialsettings>\n"
      "  <menu show_test_menu=\"no\" show_script_menu=\"true\" show_persist_history=\"maybe\" />\n"
      "  <map max_linear_pixels=\"1000\" />\n"
      "  <export offer_tiff_zip=\"1\" />\n"
      "  <web help_site=\"https://mirror.example\" />\n"
      "  <a><b c=\"first\" /><b c=\"second\" /></a>\n"
      "</specialsettings>\n");
  using namespace SpecialSettings;
  EXPECT_TRUE(GetShowTestMenu());           // user's "yes" over the all-users "no"
  EXPECT_TRUE(GetShowScriptMenu());         // the user's menu element lacks it
  EXPECT_FALSE(GetShowPersistHistory());    // not a boolean
  // The bad user value hides the valid 1000 in the all-users file: the lookup settles on the
  // user's text first, and the conversion then fails to the default.
  EXPECT_EQ(GetMapMaxLinearPixels(), 70000u);  // the user's text is no unsigned number
  EXPECT_FALSE(GetMapCleanVectorDatabases());
  // Blanks around the number are ignored.
  EXPECT_EQ(GetMapMaxLinearPoints(), 100.5);
  EXPECT_TRUE(GetOfferTIFFZIP());
  EXPECT_EQ(GetHelpSiteAddress().Units(), "https://mirror.example");
  unsigned int cores = 7;
  EXPECT_FALSE(GetNumberOfCores(cores));  // 0 counts as absent
  EXPECT_EQ(cores, 7u);

  UTF8String value;
  // Parts are trimmed around the slashes; the last names an attribute, those before it elements.
  // Of the two "b" elements the first one counts.
  ASSERT_TRUE(GetValue(UTF8String(" a / b /c"), value));
  EXPECT_EQ(value.Units(), "first");
  EXPECT_FALSE(GetValue(UTF8String("a/x/c"), value));
  // Nothing but separators names no value, and is refused without an exception.
  EXPECT_FALSE(GetValue(UTF8String("//"), value));
  EXPECT_TRUE(ErrorMessages::Pending::Empty());
}

TEST(SpecialSettings, HeadlessAssertionAnswer) {
  SettingsFiles files("<specialsettings><debug assertion_answer=\"Ignore These\" /></specialsettings>",
                      "<specialsettings><debug assertion_answer=\"Abort\" /></specialsettings>");
  ScopedEnv unset("VARMOLT_ASSERTION_ANSWER", nullptr);
  // The answer is the first letter in lower case: "Ignore These" gives 'i'. The user's file is
  // again preferred over "Abort" in the other one.
  EXPECT_EQ(HeadlessAssertionAnswer(), 'i');
  ScopedEnv env("VARMOLT_ASSERTION_ANSWER", "Debug");  // the environment wins
  EXPECT_EQ(HeadlessAssertionAnswer(), 'd');
}

TEST(SpecialSettings, NumberOfCoresAndUnparsableValues) {
  SettingsFiles files("<specialsettings><threading number_of_cores=\" 6 \" use_single_core_on_debug=\"N\" />"
                      "<map warn_below_pixels_per_point=\"low\" /></specialsettings>",
                      "");
  unsigned int cores = 0;
  EXPECT_TRUE(SpecialSettings::GetNumberOfCores(cores));
  EXPECT_EQ(cores, 6u);
  // The default is true, so false shows that the single letter "N" was understood.
  EXPECT_FALSE(SpecialSettings::GetUseSingleCoreOnDebug());
  EXPECT_EQ(SpecialSettings::GetMapWarnBelowPixelsPerPoint(), 0.5);
}

TEST(SpecialSettings, BadFilesArePostedAndCountAsMissing) {
  // The first text is well-formed XML and its menu entry would be valid, but the root element has
  // the wrong name, so the whole file is rejected.
  SettingsFiles files("<settings><menu show_test_menu=\"yes\" /></settings>",
                      "<specialsettings><menu show_script_menu=\"yes\" /></specialsettings>");
  EXPECT_FALSE(SpecialSettings::GetShowTestMenu());
  EXPECT_TRUE(SpecialSettings::GetShowScriptMenu());  // the other file still counts
  UTF8String text;
  ASSERT_TRUE(ErrorMessages::Pending::GetAndRemoveNext(text));
  EXPECT_EQ(text.Units(), "Error parsing special settings file " + SettingsPath(File::kUserPreferencesFolder) +
                              ": Root XML tag in specialsettings.xml is not <specialsettings>");
  // Two getters have run since the bad file was put in place, yet it was reported once.
  EXPECT_TRUE(ErrorMessages::Pending::Empty());

  // A file that is not well-formed: the parser's message.
  SettingsFiles broken("", "<specialsettings><menu show_script_menu=\"yes\" >");
  EXPECT_FALSE(SpecialSettings::GetShowScriptMenu());
  ASSERT_TRUE(ErrorMessages::Pending::GetAndRemoveNext(text));
  // Just the beginning is compared, since what follows is the XML parser's own wording.
  EXPECT_EQ(text.Units().rfind("Error parsing special settings file " +
                                   SettingsPath(File::kSystemPreferencesFolder) + ": Error parsing XML:",
                               0),
            0u)
      << text.Units();
}

TEST(SpecialSettings, LoadOneFileReadsUTF16WithByteOrderMark) {
  const std::string path = SettingsPath(File::kUserPreferencesFolder);
  const std::string ascii = "<specialsettings><menu show_test_menu=\"yes\"/></specialsettings>";
  // These two bytes are the byte order mark of little-endian UTF-16.
  std::string utf16 = "\xFF\xFE";
  // ASCII characters become two bytes with the low one first, so '<' is written as 3C 00. The
  // braces build a string of two characters and so keep the zero byte.
  for (char c : ascii) utf16 += std::string{c, '\0'};
  File::WriteFromString(UTF8String(path), utf16);
  auto root = SpecialSettings::LoadOneFile(UTF8String(path));
  // Removed before the assertion, which leaves the test on failure and would otherwise leave the
  // file for later tests. The loaded tree no longer needs it.
  unlink(path.c_str());
  ASSERT_TRUE(root);
  UTF8String value;
  EXPECT_TRUE(SpecialSettings::GetValueOnPath(root, {UTF8String("menu"), UTF8String("show_test_menu")}, value));
  EXPECT_EQ(value.Units(), "yes");
  EXPECT_FALSE(SpecialSettings::LoadOneFile(UTF8String(path)));  // missing: null, silently

  // A file far too large for settings is not read at all.
  File::WriteFromString(UTF8String(path), ascii);
  // Growing the file to 16777217 bytes, one more than 16 MiB, keeps the valid text at its start
  // and fills the rest with zeros.
  std::filesystem::resize_file(path, (16 << 20) + 1);
  // Messages from earlier work would otherwise make the emptiness check below fail.
  DrainPending();
  EXPECT_FALSE(SpecialSettings::LoadOneFile(UTF8String(path)));
  EXPECT_TRUE(ErrorMessages::Pending::Empty());
  unlink(path.c_str());
}

}  // namespace
