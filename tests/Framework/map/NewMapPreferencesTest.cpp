/*
 * Checks how a new map's default databases are found in a folder and how the chosen defaults are
 * kept between runs. The fixture gives each test an empty folder under the temporary directory,
 * fills it with marker files or a small shapefile, and compares what the scan returns with paths
 * relative to that folder. The preferences object is a shared instance, so it is reset around each
 * test and again inside a test to force a reload from the stored record. The launch warning is
 * observed through the alerts that the headless base fixture collects.
 */
#include "NewMapPreferences.h"

#include <gtest/gtest.h>
#include <shapefil.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "HeadlessFixture.h"
#include "File.h"
#include "PersistBuffers.h"
#include "ScopedEnv.h"
#include "SpecialFolders.h"

namespace {

namespace fs = std::filesystem;

class NewMapDefaults : public HeadlessUI {
 protected:
  void SetUp() override {
    HeadlessUI::SetUp();
    // The process id keeps test programs running at the same time out of each other's folder. Ids
    // get reused, so whatever an earlier process left under the same name is removed first.
    fRoot = fs::temp_directory_path() / ("newmapdefaults-" + std::to_string(::getpid()));
    fs::remove_all(fRoot);
    fs::create_directories(fRoot);
    NewMapPreferencesTesting::ResetInstance();
  }
  void TearDown() override {
    fs::remove_all(fRoot);
    NewMapPreferencesTesting::ResetInstance();
    // Tests may write to the default preferences, so a fresh set is put in place before the next
    // one starts.
    Preferences::CreateDefault();
    HeadlessUI::TearDown();
  }
  void Touch(const fs::path& relative) {
    fs::create_directories((fRoot / relative).parent_path());
    std::ofstream(fRoot / relative) << "";
  }
  // One arc in x.shp, x.shx and x.dbf, with x.prj beside them.
  void Shapefile(const fs::path& relative) {
    fs::create_directories((fRoot / relative).parent_path());
    const std::string base = (fRoot / relative).string();
    SHPHandle shp = SHPCreate(base.c_str(), SHPT_ARC);
    // A failed ASSERT in this void helper returns from the helper alone; the calling test carries
    // on and then fails on its own expectations.
    ASSERT_TRUE(shp);
    double x[] = {0, 10}, y[] = {0, 10};
    SHPObject* arc = SHPCreateSimpleObject(SHPT_ARC, 2, x, y, nullptr);
    // Shape number -1 appends a new record, which becomes record 0, the row the attribute below is
    // written to.
    EXPECT_GE(SHPWriteObject(shp, -1, arc), 0);
    SHPDestroyObject(arc);
    SHPClose(shp);
    DBFHandle dbf = DBFCreate(base.c_str());
    ASSERT_TRUE(dbf);
    DBFAddField(dbf, "NAME", FTString, 8, 0);
    DBFWriteStringAttribute(dbf, 0, 0, "arc");
    DBFClose(dbf);
    std::ofstream(base + ".prj") << "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,"
                                    "298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]";
  }
  // The scanned file names, below the root.
  std::vector<std::string> Scan(const fs::path& folder) {
    std::vector<std::string> names;
    // The paths are made relative to the scanned folder, so expectations don't depend on the
    // temporary directory or process id.
    for (const DatabaseAttr::Class& d : NewMapPreferencesTesting::ScanDatabases(UTF8String(folder.string())))
      names.push_back(fs::relative(fs::path(d.fileLink.GetAbsolutePath().Units()), folder).string());
    return names;
  }

  fs::path fRoot;
};

TEST_F(NewMapDefaults, TheFolderScanGoesLevelByLevel) {
  for (const char* f : {"b.mcam", "a.mcam", "notes.bin", ".hidden.mcam", "s/c.mcam", "s/deep/d.mcam", "t/e.mcam"})
    Touch(f);
  Shapefile("shape/x");
  // Order matters here: b.mcam is created first yet sorts after a.mcam, and s/deep/d.mcam comes
  // last because the whole second level precedes the third. The shapefile counts once, by its
  // .shp, while the hidden file and notes.bin are left out.
  EXPECT_EQ(Scan(fRoot),
            (std::vector<std::string>{"a.mcam", "b.mcam", "s/c.mcam", "shape/x.shp", "t/e.mcam", "s/deep/d.mcam"}));
}

TEST_F(NewMapDefaults, TheFolderScanNeitherFollowsLinksNorGoesTooDeep) {
  Touch("a.mcam");
  // The link points back at the scanned root, so following it would list a.mcam again as
  // loop/a.mcam.
  fs::create_directory_symlink(fRoot, fRoot / "loop");
  fs::path deep = fRoot;
  // One database ends up 40 folders down and another just one down; the test fixes only that the
  // first is missed and the second found, not where the limit lies.
  for (int i = 0; i < 40; ++i) deep /= "d";
  fs::create_directories(deep);
  std::ofstream(deep / "z.mcam") << "";
  std::ofstream(fRoot / "d" / "y.mcam") << "";
  EXPECT_EQ(Scan(fRoot), (std::vector<std::string>{"a.mcam", "d/y.mcam"}));
}

TEST_F(NewMapDefaults, MissingDatabasesWarnAtLaunch) {
  const ScopedEnv user("XDG_DATA_HOME", (fRoot / "user").c_str());
  const std::string expected = (fRoot / "user/Orvelstrande/Databases/Default").string();
  fs::create_directories(expected);
  EXPECT_EQ(NewMapPreferences::GetDefaultDBDirectory().Units(), expected);
  WarnIfMissingDefaultDatabases();
  // Reading the alerts must also clear them, since the check further down expects an empty list
  // after this one was raised.
  auto alerts = Alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_TRUE(alerts[0].warning);
  EXPECT_EQ(alerts[0].message.Units(), "Missing Default Varmolt Databases");
  EXPECT_EQ(alerts[0].information.Units(),
            "Make sure you have run the Varmolt Databases installer.  There are no usable databases in:\n" + expected);

  // A database there silences the check; without the Default folder the local one is used.
  Touch("user/Orvelstrande/Databases/Default/a.mcam");
  EXPECT_EQ(NewMapPreferences::GetDefaultDatabases().size(), 1u);
  WarnIfMissingDefaultDatabases();
  EXPECT_TRUE(Alerts().empty());
  fs::remove_all(expected);
  EXPECT_EQ(NewMapPreferences::GetDefaultDBDirectory().Units(),
            File::Concat(File::GetSpecialFolder(File::kSystemDatabasesFolder), UTF8String("Default")).Units());
}

TEST_F(NewMapDefaults, ChoicesSurviveInThePreferences) {
  Preferences::CreateDefault();
  Touch("a.mcam");
  NewMapPreferences& prefs = NewMapPreferences::Instance();
  EXPECT_FALSE(prefs.GetNewMapDatabases());
  prefs.SetNewMapDatabases(NewMapPreferencesTesting::ScanDatabases(UTF8String(fRoot.string())));
  prefs.SetNewMapGraticule(*Graticule::New(vrm::DegreesLatitude(10), vrm::DegreesLongitude(20)));
  const Graticule::Ptr one = prefs.GetNewMapGraticule(), two = prefs.GetNewMapGraticule();
  EXPECT_NE(one.get(), two.get());
  // Changing one returned graticule must leave the stored one alone, so the untouched second
  // object serves as the reference here and after the reload.
  one->SetTropics(false);
  EXPECT_TRUE(*prefs.GetNewMapGraticule() == *two);

  // Dropping the instance makes the next access build its values from the preferences, not from
  // memory.
  NewMapPreferencesTesting::ResetInstance();
  NewMapPreferences& loaded = NewMapPreferences::Instance();
  ASSERT_TRUE(loaded.GetNewMapDatabases());
  EXPECT_EQ(loaded.GetNewMapDatabases()->size(), 1u);
  EXPECT_TRUE(loaded.HasNewMapGraticule());
  EXPECT_TRUE(*loaded.GetNewMapGraticule() == *two);
  EXPECT_TRUE(loaded.GetNewMapLineStyles());

  // A record of another version reads as all unset.
  PersistMemIOBuffer record;
  {
    PersistMemOStream os(record);
    os << PersistObjectVersion(0x03000000) << PersistTypeID(NewMapPreferences::kPersistTypeID)
       << PersistObjectVersion(0x03000001) << true;
  }
  // This replaces a record that held one database and a graticule, so the unset results below
  // can't be leftovers.
  Preferences::Default()->SetInternal(UTF8String("newMapPreferences"), record);
  NewMapPreferencesTesting::ResetInstance();
  EXPECT_FALSE(NewMapPreferences::Instance().GetNewMapDatabases());
  EXPECT_FALSE(NewMapPreferences::Instance().HasNewMapGraticule());
}

// The build's default databases, as the test runners see them: the build's share
// folder first and an empty user folder.
TEST_F(NewMapDefaults, TheBuildsDefaultDatabases) {
  std::ifstream manifest(std::string(VARMOLT_SHARE_DIR) + "/Orvelstrande/default-databases.manifest");
  if (!manifest) GTEST_SKIP() << "the default world databases were not made";
  unsigned inDefault = 0;
  bool imageMissing = false, complete = true;
  for (std::string line; std::getline(manifest, line);) {
    // Lines starting with "# " mark something absent. One naming xplanet is tolerated and lowers
    // the expected count from 6 to 5; any other clears the complete flag and the test is skipped.
    if (line.rfind("# ", 0) == 0) {
      const bool image = line.find("xplanet") != std::string::npos;
      imageMissing |= image;
      complete &= image;
    } else if (line.rfind("Default/", 0) == 0) {
      ++inDefault;
    }
  }
  if (!complete) GTEST_SKIP() << "the default world databases are incomplete";
  const ScopedEnv user("XDG_DATA_HOME", (fRoot / "user").c_str());
  const ScopedEnv local("XDG_DATA_DIRS", (std::string(VARMOLT_SHARE_DIR) + ":/usr/share").c_str());
  // Checks the manifest against itself before its count is used to judge the scan.
  EXPECT_EQ(inDefault, imageMissing ? 5u : 6u);
  const std::vector<DatabaseAttr::Class> found = NewMapPreferences::GetDefaultDatabases();
  EXPECT_EQ(found.size(), inDefault);
  WarnIfMissingDefaultDatabases();
  EXPECT_TRUE(Alerts().empty());
}

}  // namespace
