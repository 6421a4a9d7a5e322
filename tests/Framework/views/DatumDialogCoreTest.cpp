#include "DatumDialogCore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DatabaseAttr.h"
#include "Datum.h"
#include "DistanceUnits.h"
#include "PersistBuffers.h"
#include "Preferences.h"

namespace {

namespace fs = std::filesystem;

std::size_t IndexOf(const std::vector<UTF8String>& list, const char* item) {
  return std::size_t(std::find(list.begin(), list.end(), UTF8String(item)) - list.begin());
}

DatumControllerCPP Filled() {
  DatumControllerCPP record;
  record.FillFromTable();
  return record;
}

std::vector<std::string> Texts(const std::vector<UTF8String>& list) {
  std::vector<std::string> out;
  for (const auto& s : list) out.push_back(s.Units());
  return out;
}

struct DatumSelection {
  std::size_t datum, code, transform;
};

DatumSelection SelectDatum(const Datum& datum, DatumControllerCPP& record, bool fromCode = false,
                           std::size_t datumIndex = 0, std::size_t codeIndex = 0) {
  DatumSelection s{};
  SetDatumSelectionCore(datum, fromCode, datumIndex, codeIndex, s.datum, s.code, s.transform, record);
  return s;
}

}  // namespace

TEST(DatumDialogCore, EllipsoidSelection) {
  DatumControllerCPP record = Filled();
  const std::size_t names = record.ellipsoidNames.size(), codes = record.ellipsoidCodes.size();
  const struct {
    Datum datum;
    bool fromCode;
    const char *name, *code;  // null: "Other"
    bool spherical;
  } rows[] = {
      {Datum(Ellipsoid(UTF8String("Clarke 1866"))), false, "Clarke 1866", "7008", false},
      {Datum(Ellipsoid(UTF8String("Clarke 1866"))), true, "Clarke 1866", "7008", false},
      // A close match under another name selects the built-in ellipsoid.
      {Datum(Ellipsoid(UTF8String("My GRS"), Meters(6378137.0), UnitInterval(1 / 298.257222101), kNoEPSGCode)),
       false, "GRS 1980", "7019", false},
      // No match: "Other" in both pop-ups.
      {Datum(Ellipsoid(UTF8String("Egg"), Meters(6400000.0), UnitInterval(1 / 250.0), kNoEPSGCode)), false,
       nullptr, nullptr, false},
      {Datum(Ellipsoid(UTF8String("Ball"), Meters(6400000.0), Meters(6400000.0), kNoEPSGCode)), false,
       nullptr, nullptr, true},
      {DefaultSphericalDatum(), false, "Sphere: GRS 1980 authalic", "7048", true},
  };
  for (const auto& r : rows) {
    bool spherical = !r.spherical;
    std::size_t name = 9999, code = 9999;
    SetEllipsoidSelectionCore(r.datum, r.fromCode, spherical, name, code, record);
    const std::string what = r.datum.Get().Name().Units();
    EXPECT_EQ(name, r.name ? IndexOf(record.ellipsoidNames, r.name) : names) << what;
    EXPECT_LT(name, names + 1) << what;
    EXPECT_EQ(code, r.code ? IndexOf(record.ellipsoidCodes, r.code) : codes) << what;
    EXPECT_EQ(spherical, r.spherical) << what;
  }
  // An ellipsoid without a code cannot be found by its code.
  bool spherical;
  std::size_t name, code;
  const Datum egg(Ellipsoid(UTF8String("Egg"), Meters(6400000.0), UnitInterval(1 / 250.0), kNoEPSGCode));
  EXPECT_THROW(SetEllipsoidSelectionCore(egg, true, spherical, name, code, record), DatumError);
}

TEST(DatumDialogCore, BuiltInDatumsSelectTheirTransformation) {
  DatumControllerCPP record = Filled();
  const Datum nad27(GeodeticTransform(UTF8String("North American Datum 1927"), UTF8String("USA Mean Molodensky")));
  const DatumSelection s = SelectDatum(nad27, record);
  EXPECT_EQ(s.datum, IndexOf(record.datumNames, "North American Datum 1927"));
  EXPECT_EQ(s.code, IndexOf(record.datumCodes, "4267"));
  ASSERT_LT(s.transform, record.transformNames.size());
  EXPECT_EQ(record.transformNames[s.transform].Units(), "USA Mean Molodensky");
  EXPECT_TRUE(std::is_sorted(record.transformNames.begin(), record.transformNames.end()));
  ASSERT_EQ(record.transformTitles.size(), record.transformNames.size());

  // The codes name the transformations as PROJ 9.1.1 does: `projinfo -k operation
  // EPSG:<code>` gives 1173 "NAD27 to WGS 84 (4)" (CONUS), 1174 "(5)" (CONUS east of
  // the Mississippi), 1175 "(6)" (CONUS west of it), 1176 "(7)" (Alaska mainland).
  const std::vector<std::string> titles = Texts(record.transformTitles);
  for (const char* title : {"1173: USA Mean Molodensky", "1174: USA East Molodensky", "1175: USA West Molodensky",
                            "1176: Alaska Molodensky"})
    EXPECT_NE(std::find(titles.begin(), titles.end(), title), titles.end()) << title;

  // A transformation without a code is titled by its name alone.
  const Datum potsdam(GeodeticTransform(UTF8String("Potsdam Datum/83"), UTF8String("Molodensky")));
  const DatumSelection p = SelectDatum(potsdam, record);
  EXPECT_EQ(Texts(record.transformTitles), std::vector<std::string>{"Molodensky"});
  EXPECT_EQ(p.transform, 0u);
  EXPECT_EQ(p.code, IndexOf(record.datumCodes, "4746"));
  // `projinfo -k operation EPSG:1156` gives "Kalianpur 1975 to WGS 84 (1)" (India).
  SelectDatum(Datum(GeodeticTransform(UTF8String("Kalianpur 1975"), UTF8String("Molodensky"))), record);
  EXPECT_EQ(Texts(record.transformTitles), std::vector<std::string>{"1156: Molodensky"});
}

TEST(DatumDialogCore, UserDatumsSelectOtherAndNoTransformation) {
  DatumControllerCPP record = Filled();
  const std::size_t names = record.datumNames.size(), codes = record.datumCodes.size();
  const GeodeticDatum own(UTF8String("My datum"),
                          Ellipsoid(UTF8String("Egg"), Meters(6400000.0), UnitInterval(1 / 250.0), kNoEPSGCode),
                          vrm::Longitude(0), kNoEPSGCode);
  const Datum user(GeodeticTransform(UTF8String("My shift"), own, 1, 2, 3, vrm::Radians(0), vrm::Radians(0),
                                     vrm::Radians(0), 0, kNoEPSGCode));
  const struct {
    bool fromCode;
    std::size_t datumIndex, codeIndex;
  } rows[] = {{false, names, codes}, {true, names, codes}, {false, names + 5, 0}, {true, 0, codes + 5}};
  for (const auto& r : rows) {
    const DatumSelection s = SelectDatum(user, record, r.fromCode, r.datumIndex, r.codeIndex);
    EXPECT_EQ(s.datum, names);  // "Other"
    EXPECT_EQ(s.code, codes);   // "Unknown" is in no list
    EXPECT_TRUE(record.transformNames.empty());
    EXPECT_EQ(s.transform, record.transformNames.size());
  }

  // A code entry chooses the built-in datum of that code, without a transformation.
  const std::size_t nad27Code = IndexOf(record.datumCodes, "4267");
  const DatumSelection byCode = SelectDatum(user, record, true, 0, nad27Code);
  EXPECT_EQ(byCode.datum, IndexOf(record.datumNames, "North American Datum 1927"));
  EXPECT_EQ(byCode.code, nad27Code);
  EXPECT_FALSE(record.transformNames.empty());
  EXPECT_EQ(byCode.transform, record.transformNames.size());

  // A name entry counts only when the datum then matches that built-in one.
  const Datum clarke(GeodeticTransform(
      UTF8String("My shift"), GeodeticDatum(UTF8String("Mine"), Ellipsoid(UTF8String("Clarke 1866")), 0, kNoEPSGCode),
      1, 2, 3, vrm::Radians(0), vrm::Radians(0), vrm::Radians(0), 0, kNoEPSGCode));
  const DatumSelection byName =
      SelectDatum(clarke, record, false, IndexOf(record.datumNames, "North American Datum 1927"), 0);
  EXPECT_EQ(byName.datum, IndexOf(record.datumNames, "North American Datum 1927"));
  EXPECT_EQ(byName.code, nad27Code);
  const DatumSelection mismatch = SelectDatum(clarke, record, false, IndexOf(record.datumNames, "WGS 84"), 0);
  EXPECT_EQ(mismatch.datum, names);
}

TEST(DatabasesDialogCore, DatabaseLines) {
  const fs::path here = fs::temp_directory_path() / "database-lines.tif";
  std::ofstream(here) << "x";
  const struct {
    const char* path;
    bool active;
    int32_t type;
    bool filtering, datum;
    const char* line;
  } rows[] = {
      {"/nowhere/World.tif", true, 3, false, true,
       "+ World.tif (missing) (not filtered) (assigned datum)"},
      {"/nowhere/World.tif", true, 3, true, true, "+ World.tif (missing) (filtered) (assigned datum)"},
      {here.c_str(), false, 1, true, false, "- database-lines.tif"},
      {here.c_str(), true, 3, true, false, "+ database-lines.tif (filtered)"},
  };
  for (const auto& r : rows) {
    DatabaseAttr::Class attr;
    attr.fileLink = File::Link(UTF8String(r.path));
    attr.active = r.active;
    attr.databaseType = r.type;
    attr.filtering = r.filtering;
    if (r.datum) attr.assignedDatum = std::make_shared<Datum>(DefaultEllipsoidalDatum());
    EXPECT_EQ(TextForDatabase(attr).Units(), r.line);
  }
  fs::remove(here);
}

TEST(DatabasesDialogCore, RecentDatabases) {
  Preferences::CreateDefault();
  const fs::path folder = fs::temp_directory_path() / "recent-databases";
  fs::create_directories(folder);
  std::vector<UTF8String> saved;
  for (const char* name : {"c.shp", "a.shp", "b.shp"}) {
    std::ofstream(folder / name) << "x";
    saved.push_back(UTF8String((folder / name).string()));
  }
  SaveRecentDatabases(saved);
  fs::remove(folder / "a.shp");
  std::vector<UTF8String> loaded{UTF8String("stale")};
  LoadRecentDatabases(loaded);
  EXPECT_EQ(Texts(loaded), (std::vector<std::string>{saved[0].Units(), saved[2].Units()}));
  // The preference keeps the missing file.
  EXPECT_EQ(Preferences::Default()->Get(UTF8String("recentDatabases"), std::vector<UTF8String>()).size(), 3u);

  // A damaged value reads as no list, and the files it named stay.
  PersistMemIOBuffer good;
  ASSERT_TRUE(Preferences::Default()->GetInternal(UTF8String("recentDatabases"), good));
  const std::vector<uint8_t> bytes = BytesOf(good);
  // The list's count: 3 as eight bytes, least significant first.
  const uint8_t three[] = {3, 0, 0, 0, 0, 0, 0, 0};
  const auto count = std::search(bytes.begin(), bytes.end(), std::begin(three), std::end(three)) - bytes.begin();
  ASSERT_LT(std::size_t(count), bytes.size());
  std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 3), version = bytes, huge = bytes;
  version[5] = 0x04;  // the record's version 0x03000000 ends the first field
  std::fill(huge.begin() + count, huge.begin() + count + 8, 0xff);
  huge[count + 7] = 0x7f;
  for (const auto& damaged : {cut, version, huge}) {
    Preferences::Default()->SetInternal(UTF8String("recentDatabases"), BufferOf(damaged));
    LoadRecentDatabases(loaded);
    EXPECT_TRUE(loaded.empty());
  }
  Preferences::Default()->SetInternal(UTF8String("recentDatabases"), BufferOf(bytes));
  LoadRecentDatabases(loaded);
  EXPECT_EQ(loaded.size(), 2u);
  EXPECT_TRUE(fs::exists(folder / "c.shp") && fs::exists(folder / "b.shp"));
  fs::remove_all(folder);
  Preferences::CreateDefault();
}
