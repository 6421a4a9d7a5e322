/*
 * Pins down which directories the numbered special folders and the standard paths resolve to, and
 * how temporary files are named, opened and protected. Expected paths are put together from the
 * XDG variables, HOME and TMPDIR at run time, so these must be set beforehand, with TMPDIR ending
 * in a slash because names are appended to it directly. Asking for a folder can create it on disk,
 * so some steps remove what an earlier request left behind. Environment, preferences and message
 * queues are shared by the whole process, which is why tests scope, restore or drain them.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <string>

#include "ErrorMessages.h"
#include "File.h"
#include "PendingMessages.h"
#include "Preferences.h"
#include "ScopedEnv.h"
#include "SpecialFolders.h"

namespace {

// An unset variable becomes an empty string, since building a std::string from a null pointer is
// undefined.
std::string Env(const char* name) {
  const char* value = getenv(name);
  return value ? value : "";
}

// GetAndRemoveNext returns false once the queue is empty, which ends the loop. The texts are
// thrown away, so a later Empty() check speaks only for messages posted after this call.
void DrainPending() {
  UTF8String text;
  while (ErrorMessages::Pending::GetAndRemoveNext(text)) {
  }
}

// XDG_CONFIG_DIRS and XDG_DATA_DIRS are lists by definition, but their values are used here as one
// path, so each must hold a single entry for this test. With XDG_DATA_HOME set to /d, row 4
// expects /d/Orvelstrande/Databases.
TEST(SpecialFolders, PathsByNumberUnderTheRoots) {
  const std::string config = Env("XDG_CONFIG_HOME"), data = Env("XDG_DATA_HOME");
  const std::string etc = Env("XDG_CONFIG_DIRS"), share = Env("XDG_DATA_DIRS");
  struct Row {
    int id;
    std::string path;
  } rows[] = {
      {2, config + "/Preferences/Orvelstrande/Varmolt/Version 3"},
      {3, share + "/Orvelstrande/Databases"},
      {4, data + "/Orvelstrande/Databases"},
      {5, Env("HOME")},
      {6, share + "/Orvelstrande/Scripts"},
      {7, data + "/Orvelstrande/Scripts"},
      {8, share + "/Orvelstrande/Varmolt/Version 3/ProjectionInfo"},
      {9, etc + "/Preferences/Orvelstrande/Varmolt/Version 3"},
      {10, share + "/Orvelstrande/Varmolt/Version 3/Sample Documents"},
      {11, data + "/Orvelstrande/Varmolt/Version 3/ProjectionInfo"},
      {12, data + "/Orvelstrande/Varmolt/Version 3/Sample Documents"},
  };
  for (const Row& row : rows) {
    const UTF8String path = File::GetSpecialFolder(static_cast<File::SpecialFolder>(row.id));
    EXPECT_EQ(path.Units(), row.path) << row.id;
    EXPECT_TRUE(std::filesystem::is_directory(row.path)) << row.id;  // created when missing
  }
  EXPECT_EQ(File::GetSpecialFolder(File::kNoFolder).Units(), "");
  // A number past the last table row takes the same way out as kNoFolder: no path and no
  // exception.
  EXPECT_EQ(File::GetSpecialFolder(static_cast<File::SpecialFolder>(13)).Units(), "");
  EXPECT_EQ(File::GetSpecialFolder(File::kTemporaryFolder).Units(), Env("TMPDIR"));
  const std::string testFiles = File::GetSpecialFolder(File::kTestFilesFolder).Units();
  // The filename() of a path ending in a slash is empty, so this also shows that the folder comes
  // back without one.
  EXPECT_EQ(std::filesystem::path(testFiles).filename(), "Testfiles");
}

// The local databases: the first search entry that holds "Orvelstrande/", else the build's
// share folder beside the program, else the first entry.
TEST(SpecialFolders, LocalDatabasesFolderFindsTheDatabasesOfTheBuild) {
  const std::string scratch = Env("TMPDIR") + "local-databases";
  const std::string bare = scratch + "/bare", holding = scratch + "/holding";
  std::filesystem::create_directories(bare);
  std::filesystem::create_directories(holding + "/Orvelstrande");
  {
    // Three entries, three outcomes: the relative one is passed over, the bare one is the first
    // usable entry, and the last one is the first that already holds the product folder.
    const ScopedEnv dirs("XDG_DATA_DIRS", ("relative:" + bare + ":" + holding).c_str());
    EXPECT_EQ(File::GetSpecialFolder(File::kSystemDatabasesFolder).Units(), holding + "/Orvelstrande/Databases");
    // The installation's scripts sit beside its databases; the other folders take the first entry.
    EXPECT_EQ(File::GetSpecialFolder(File::kSystemScriptsFolder).Units(), holding + "/Orvelstrande/Scripts");
    // This request also creates the folder under the bare entry, so from here on that entry holds
    // "Orvelstrande" too.
    EXPECT_EQ(File::GetSpecialFolder(File::kSystemProjectionInfoFolder).Units(),
              bare + "/Orvelstrande/Varmolt/Version 3/ProjectionInfo");
  }
  // Without this removal the bare entry would now match the search itself, and the fallback to the
  // build's share folder would never be reached.
  std::filesystem::remove_all(bare + "/Orvelstrande");
  const ScopedEnv dirs("XDG_DATA_DIRS", bare.c_str());
  // weakly_canonical resolves links and dot segments yet accepts parts that do not exist, so two
  // spellings of the same folder compare equal.
  const std::string build = std::filesystem::weakly_canonical(VARMOLT_SHARE_DIR).string();
  const std::string expected =
      std::filesystem::is_directory(build + "/Orvelstrande") ? build : bare;  // the build made its databases
  EXPECT_EQ(std::filesystem::weakly_canonical(File::GetSpecialFolder(File::kSystemDatabasesFolder).Units()).string(),
            expected + "/Orvelstrande/Databases");
  std::filesystem::remove_all(scratch);
}

TEST(SpecialFolders, RootsFallBackToTheHomeAndSystemDefaults) {
  const std::string home = Env("HOME");
  // A relative XDG_DATA_HOME is treated like a missing one, so the data folder below comes out
  // under the home default and not under "relative/ignored".
  ScopedEnv a("XDG_CONFIG_HOME", nullptr), b("XDG_DATA_HOME", "relative/ignored"), c("TMPDIR", nullptr);
  EXPECT_EQ(File::GetSpecialFolder(File::kUserPreferencesFolder).Units(),
            home + "/.config/Preferences/Orvelstrande/Varmolt/Version 3");
  EXPECT_EQ(File::GetSpecialFolder(File::kUserDatabasesFolder).Units(), home + "/.local/share/Orvelstrande/Databases");
  EXPECT_EQ(File::GetSpecialFolder(File::kTemporaryFolder).Units(), "/tmp/");
}

TEST(SpecialFolders, NewTemporaryFile) {
  // With no folder given, the file goes to the system's temporary folder, as the name check below
  // shows.
  std::shared_ptr<File::IFileAccess> file = File::OpenNewTemporary(UTF8String(), UTF8String("vrmtmp"));
  const std::string name = file->GetName().Units();
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. The
  // process number in the name keeps running processes apart.
  EXPECT_EQ(name.rfind(Env("TMPDIR") + "vrmtmp-" + std::to_string(getpid()) + "-", 0), 0u) << name;
  EXPECT_NE(name.substr(name.size() - 10), "XXXXXXXXXX");
  EXPECT_EQ(file->GetSize(), 0u);
  EXPECT_EQ(file->GetPointer(), 0u);
  file->Write("hello", 5);
  EXPECT_EQ(file->GetSize(), 5u);
  EXPECT_EQ(file->GetPointer(), 5u);
  struct stat info;
  ASSERT_EQ(stat(name.c_str(), &info), 0);
  // The mask drops the file type bits, leaving the permissions: read and write for the owner,
  // nothing for others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // The name was copied out earlier, so the file can still be unlinked after the file object is
  // let go.
  file.reset();
  unlink(name.c_str());

  // The file has lost its name but stays open. On POSIX systems its data remains reachable through
  // the open descriptor until that is closed.
  std::shared_ptr<File::IFileAccess> deleted = File::OpenNewDeletedTemporary(UTF8String(), UTF8String("vrmclipboard"));
  EXPECT_FALSE(File::Exist(deleted->GetName()));
  deleted->Write("hello", 5);
  // Writing left the pointer at 5, behind the text, so reading has to start with a seek back.
  deleted->Seek(File::kFromStart, 0);
  char back[5];
  deleted->Read(back, 5);
  EXPECT_EQ(std::string(back, 5), "hello");
}

TEST(SpecialFolders, TemplateAndMissingFolder) {
  // Taken ahead of the call, so the time inside the template can be equal or later, never earlier.
  const std::string before = std::to_string(time(nullptr));
  const std::string made = File::Create_mktmp_Template(UTF8String("/some/where/"), UTF8String("pre")).Units();
  const std::string head = "/some/where/pre-" + std::to_string(getpid()) + "-";
  ASSERT_EQ(made.rfind(head, 0), 0u);
  EXPECT_EQ(made.substr(made.size() - 11), "-XXXXXXXXXX");
  // The last 11 characters are the dash and ten X's, so what remains between them and the head is
  // the time. Comparing as text works because both numbers have the same count of digits.
  EXPECT_GE(made.substr(head.size(), made.size() - 11 - head.size()), before);

  const std::string missing = Env("TMPDIR") + "no-such-folder";
  try {
    File::OpenNewTemporary(UTF8String(missing), UTF8String("x"));
    FAIL() << "expected an exception";
  } catch (const File::Exception& e) {
    EXPECT_EQ(e.GetErrorNumber(), ENOENT);
    EXPECT_STREQ(e.what(), "No such file or directory (2)");
  }
  // Failing to open must not create the folder as a side effect.
  EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST(SpecialFolders, CustomTemporaryFolder) {
  DrainPending();
  const std::string custom = Env("TMPDIR") + "custom-temp";
  std::filesystem::create_directories(custom);
  std::shared_ptr<PreferenceStore> prefs = Preferences::Default();
  prefs->Set<UTF8String>("customTempFolderPath", UTF8String(custom + "/"));
  VrmPrefs::SetUseCustomTempFolder(true);
  EXPECT_EQ(File::GetSpecialFolder(File::kTemporaryFolder).Units(), custom);  // one "/" removed
  EXPECT_TRUE(VrmPrefs::GetUseCustomTempFolder());
  EXPECT_TRUE(ErrorMessages::Pending::Empty());
  EXPECT_TRUE(std::filesystem::is_empty(custom));  // the probe is gone

  // With its folder gone, the next request has to fall back, warn once and switch the preference
  // off.
  std::filesystem::remove_all(custom);
  EXPECT_EQ(File::GetSpecialFolder(File::kTemporaryFolder).Units(), Env("TMPDIR"));
  EXPECT_FALSE(VrmPrefs::GetUseCustomTempFolder());
  // The fallback is a warning, no error.
  EXPECT_TRUE(ErrorMessages::Pending::Empty());
  EXPECT_EQ(TakeWarnings(), std::vector<std::string>{
                                "The custom temporary folder specified in the preferences does not exist or is not "
                                "writable.  Varmolt will resume using the system default temporary folder."});
  EXPECT_EQ(File::GetSpecialFolder(File::kTemporaryFolder).Units(), Env("TMPDIR"));
  EXPECT_TRUE(TakeWarnings().empty());  // later requests are silent

  // The fallback above cleared the switch, so it has to be set again before the empty path can be
  // tried.
  VrmPrefs::SetUseCustomTempFolder(true);  // empty path
  prefs->Set<UTF8String>("customTempFolderPath", UTF8String());
  EXPECT_EQ(File::GetSpecialFolder(File::kTemporaryFolder).Units(), Env("TMPDIR"));
  EXPECT_EQ(TakeWarnings().size(), 1u);
  EXPECT_TRUE(ErrorMessages::Pending::Empty());
}

TEST(SpecialFolders, StandardPathSubfolderPermissions) {
  std::filesystem::create_directories(Env("XDG_CONFIG_DIRS") + "/Preferences");
  // A cleared umask makes the modes below exactly those requested at creation. Under the common
  // 022, a request for 0777 would also end up as 0755 and pass unnoticed. The umask belongs to the
  // whole process, so it is put back before anything is checked.
  const mode_t old = umask(0);
  const UTF8String local = GetStandardPath(kLocalApplicationSupportPath);
  const UTF8String user = GetStandardPath(kUserApplicationSupportPath);
  const UTF8String localPrefs = GetStandardPath(kLocalPreferencesPath);
  umask(old);
  EXPECT_EQ(local.Units(), Env("XDG_DATA_DIRS") + "/Varmolt/");
  EXPECT_EQ(user.Units(), Env("XDG_DATA_HOME") + "/Varmolt/");
  struct stat info;
  ASSERT_EQ(stat(local.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0755u);  // never world-writable
  ASSERT_EQ(stat(user.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(localPrefs.Units(), Env("XDG_CONFIG_DIRS") + "/Preferences/Varmolt/");
  ASSERT_EQ(stat(localPrefs.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0755u);
  EXPECT_EQ(GetStandardPath(kLocalDocumentationPath).Units(), "");  // the folder does not exist

  // Standard paths end in a slash, unlike most special folders, so callers can append a name
  // directly.
  EXPECT_EQ(GetStandardPath(kHomePath).Units(), Env("HOME") + "/");
  EXPECT_EQ(GetStandardPath(kTemporaryPath).Units(), Env("TMPDIR"));
  EXPECT_EQ(GetStandardPath(static_cast<StandardPaths>(10)).Units(), "");
  EXPECT_EQ(GetStandardPath(static_cast<StandardPaths>(11)).Units(), "");

  // A file where the product folder belongs gives no path.
  const std::string prefs = Env("XDG_CONFIG_HOME") + "/Preferences";
  std::filesystem::create_directories(prefs);
  File::WriteFromString(UTF8String(prefs + "/Varmolt"), "not a folder");
  EXPECT_EQ(GetStandardPath(kUserPreferencesPath).Units(), "");
  std::filesystem::remove(prefs + "/Varmolt");
  // The same request succeeds once the obstacle is gone, so the earlier failure was not
  // remembered.
  EXPECT_EQ(GetStandardPath(kUserPreferencesPath).Units(), prefs + "/Varmolt/");
}

}  // namespace
