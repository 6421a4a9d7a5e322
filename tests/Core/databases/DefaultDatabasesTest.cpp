// The default world databases that the build makes from gmt's shorelines and the
// world's cities into its share folder, and the tool that makes them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "DatabaseAttr.h"
#include "File.h"
#include "ScopedEnv.h"
#include "ShellCommand.h"
#include "SpecialFolders.h"
#include "StyleHierarchy.h"
#include "Typeset.h"
#include "VectorDatabaseReader.h"

namespace {

struct Made {
  std::string file;  // below the databases folder
  unsigned count;    // segments or label records
  std::string coverage;
};

// The manifest of what the tool made, and its reasons for what it did not make;
// false with the reason when the tool has not run.
bool ReadManifest(std::vector<Made>& made, std::string& reason,
                  const std::string& share = std::string(VARMOLT_SHARE_DIR)) {
  const std::string path = share + "/Orvelstrande/default-databases.manifest";
  std::ifstream in(path);
  if (!in) {
    reason = "the default world databases were not made (" + path +
             " is missing): install gmt and gmt-gshhg-low (tools/install-deps.sh) and rebuild";
    return false;
  }
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("# ", 0) == 0) {
      reason += line.substr(2) + "; ";
      continue;
    }
    std::istringstream fields(line);
    Made m;
    std::string count;
    if (std::getline(fields, m.file, '\t') && std::getline(fields, count, '\t') &&
        std::getline(fields, m.coverage)) {
      m.count = static_cast<unsigned>(std::stoul(count));
      made.push_back(m);
    }
  }
  return true;
}

class DefaultDatabases : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string reason;
    if (!ReadManifest(made, reason)) GTEST_SKIP() << reason;
    notMade = "not made by tools/make-default-databases: " + reason;
    // As the test runners do: the build's share folder first.
    shareFirst = std::make_unique<ScopedEnv>(
        "XDG_DATA_DIRS", (std::string(VARMOLT_SHARE_DIR) + ":" + getenv("XDG_DATA_DIRS")).c_str());
    folder = File::GetSpecialFolder(File::kSystemDatabasesFolder);
    saved = StyleHierarchy::CoverageDefinition::GetSystemDefinitions();
  }
  void TearDown() override {
    if (shareFirst) StyleHierarchy::CoverageDefinition::GetSystemDefinitions() = saved;
  }

  std::vector<Made> made;
  std::string notMade;
  std::unique_ptr<ScopedEnv> shareFirst;
  UTF8String folder;
  StyleHierarchy::CoverageDefinition saved;
};

}  // namespace

TEST_F(DefaultDatabases, TheLocalDatabasesFolderHoldsThem) {
  EXPECT_EQ(folder.Units(), std::string(VARMOLT_SHARE_DIR) + "/Orvelstrande/Databases");
  for (const Made& m : made) EXPECT_TRUE(File::Exist(File::Concat(folder, UTF8String(m.file)))) << m.file;
}

TEST_F(DefaultDatabases, VectorDatabasesReadAndAttachWithTheirCoverages) {
  if (made.empty() || !File::HasExtension(UTF8String(made.front().file), UTF8String("smsb")))
    GTEST_SKIP() << "the shorelines were " << notMade;
  StyleHierarchy::CoverageDefinition& system = StyleHierarchy::CoverageDefinition::GetSystemDefinitions();
  system = StyleHierarchy::CoverageDefinition();
  StyleHierarchy::LoadCoverageFiles(File::Concat(folder, UTF8String("Coverages")), system);
  unsigned checked = 0;
  for (const Made& m : made) {
    if (!File::HasExtension(UTF8String(m.file), UTF8String("smsb"))) continue;
    ++checked;
    const UTF8String path = File::Concat(folder, UTF8String(m.file));
    VectorDatabaseReader reader(path);
    ASSERT_EQ(reader.GetDatabaseType(), VectorDatabaseReader::kSMSB);
    NextSegment* segments = reader.Segment(UTF8String(m.coverage));
    ASSERT_TRUE(segments);
    std::vector<DBSegment> segment;
    StyleHierarchy::Path coverage;
    unsigned count = 0, n = 0;
    while (segments->Next(segment, &n, coverage) != NextSegment::kStatusNoMore) {
      ++count;
      ASSERT_FALSE(segment.empty());
      ASSERT_FALSE(segment.front().point.IsSignal()) << m.file;  // every vertex on the sphere
    }
    EXPECT_EQ(count, m.count) << m.file;

    DatabaseAttr::Class record;
    UTF8String message;
    ASSERT_TRUE(DatabaseAttr::CreateFromFile(path, record, message)) << message.Units();
    EXPECT_EQ(record.databaseType, DatabaseAttr::kVectorDatabase);
    EXPECT_EQ(record.coverageMappingKind, DatabaseAttr::kOneCoverage);
    EXPECT_EQ(record.coveragePath.Units(), m.coverage);
  }
  EXPECT_EQ(checked, 4u);
}

TEST_F(DefaultDatabases, CityLabels) {
  const UTF8String path =
      File::Concat(File::Concat(folder, UTF8String("Labels")), UTF8String("World cities detail labels.txt"));
  unsigned expected = 0;
  for (const Made& m : made)
    if (m.file == "Labels/World cities detail labels.txt") expected = m.count;
  if (expected == 0) GTEST_SKIP() << "the city labels were " << notMade;
  ASSERT_GT(expected, 50u);
  Typeset::Class labels(path);
  Typeset::Record record;
  unsigned count = 0;
  while (labels.GetRecords().Next(record)) ++count;
  EXPECT_EQ(count, expected);

  DatabaseAttr::Class attachment;
  UTF8String message;
  ASSERT_TRUE(DatabaseAttr::CreateFromFile(path, attachment, message)) << message.Units();
  EXPECT_EQ(attachment.databaseType, DatabaseAttr::kLabelDatabase);
}

// Segments of the permanent major rivers (gmt's levels 1 and 2) as gmt writes them now.
TEST_F(DefaultDatabases, RiversAreThePermanentMajorOnes) {
  unsigned rivers = 0;
  for (const Made& m : made)
    if (m.file == "Default/Rivers.smsb") rivers = m.count;
  if (rivers == 0) GTEST_SKIP() << "the rivers were " << notMade;
  const auto scratch = std::filesystem::temp_directory_path() / ("gmt-rivers-" + std::to_string(getpid()));
  std::filesystem::create_directories(scratch);
  std::string text;
  ASSERT_EQ(RunCommand("cd '" + scratch.string() + "' && gmt coast -Rd -Dl -I1 -I2 -M", &text), 0);
  std::filesystem::remove_all(scratch);
  unsigned segments = 0;
  bool open = false;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(">", 0) == 0) {
      open = true;
    } else if (open && line.find_first_not_of(" \t") != std::string::npos) {
      ++segments;  // a segment with a vertex
      open = false;
    }
  }
  EXPECT_EQ(rivers, segments);
  EXPECT_LT(rivers, 10000u);  // not the 27,244 of every river and wadi
}

namespace {

// The tool run on its own into a scratch share folder, making only the labels from
// the sources given (a path that does not exist stands for a missing package).
class CityLabelSources : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(fShare); }
  void TearDown() override { std::filesystem::remove_all(fShare); }

  // The manifest's reasons, after the tool's exit status was checked.
  std::string Run(const std::string& options) {
    std::string output;
    EXPECT_EQ(RunCommand("python3 '" + std::string(VARMOLT_SOURCE_DIR) + "/tools/make-default-databases' '" +
                             fShare.string() + "' --only labels " + options + " 2>&1",
                         &output),
              0)
        << output;
    made.clear();
    std::string reason;
    EXPECT_TRUE(ReadManifest(made, reason, fShare.string()));
    return reason;
  }
  // The label records the tool wrote for new maps.
  std::vector<Typeset::Record> Labels() const {
    std::vector<Typeset::Record> records;
    Typeset::Class labels(UTF8String((fShare / "Orvelstrande/Databases/Default/World cities detail labels.txt").string()));
    for (Typeset::Record r; labels.GetRecords().Next(r);) records.push_back(r);
    return records;
  }

  const std::filesystem::path fShare =
      std::filesystem::temp_directory_path() / ("city-labels-" + std::to_string(getpid()));
  std::vector<Made> made;
};

const std::string kNoCapitals = "--locations /nonexistent/Locations.xml";
const std::string kNoCities = "--geonames /nonexistent/libgeonames.so.0";

}  // namespace

// Without the capitals and the largest cities the labels are tzdata's zones, and the
// manifest says so; without tzdata as well there are none, for its reason. The tool
// succeeds each time.
TEST_F(CityLabelSources, FallBackToTzdataAndSaySo) {
  if (!std::filesystem::exists("/usr/share/zoneinfo/zone1970.tab")) GTEST_SKIP() << "tzdata is not installed";
  std::string reason = Run(kNoCapitals + " " + kNoCities);
  EXPECT_NE(reason.find("the capitals of /nonexistent/Locations.xml are not available"), std::string::npos) << reason;
  EXPECT_NE(reason.find("the largest cities of /nonexistent/libgeonames.so.0 are not available"), std::string::npos);
  EXPECT_NE(reason.find("the city labels are tzdata's zones"), std::string::npos) << reason;
  ASSERT_EQ(made.size(), 2u);
  const auto zones = Labels();
  EXPECT_EQ(zones.size(), made[0].count);
  EXPECT_GT(zones.size(), 50u);
  for (const auto& r : zones) EXPECT_TRUE(r.placement >= 1 && r.placement <= 9) << r.toponym.Units();

  reason = Run(kNoCapitals + " " + kNoCities + " --zone-tab /nonexistent/zone1970.tab");
  EXPECT_NE(reason.find("/nonexistent/zone1970.tab not found (package tzdata)"), std::string::npos) << reason;
  EXPECT_TRUE(made.empty());
  EXPECT_FALSE(std::filesystem::exists(fShare / "Orvelstrande/Databases/Default/World cities detail labels.txt"));
}

// The capitals and the largest cities; with one of them missing, the other, and the
// manifest names the missing one.
TEST_F(CityLabelSources, CapitalsAndLargestCities) {
  const bool capitals = std::filesystem::exists("/usr/share/libgweather-4/Locations.xml");
  const bool largest = RunCommand("python3 -c 'import ctypes; ctypes.CDLL(\"libgeonames.so.0\")' 2>/dev/null") == 0;
  if (!capitals || !largest) GTEST_SKIP() << "libgweather-4-common and libgeonames0 are not both installed";
  const auto names = [&] {
    std::set<std::string> set;
    for (const auto& r : Labels()) set.insert(r.toponym.Units());
    return set;
  };
  EXPECT_EQ(Run(""), "");
  auto both = names();
  EXPECT_GE(both.size(), 60u);
  EXPECT_LE(both.size(), 200u);
  for (const char* city : {"Beijing", "New Delhi", "Mumbai", "Mexico City", "São Paulo", "Washington D.C.", "Cairo",
                           "Moscow", "Tokyo", "London", "Paris"})
    EXPECT_EQ(both.count(city), 1u) << city;
  for (const char* zone : {"Vevay", "Winamac", "Tell City", "Knox", "Kamchatka", "Canary", "Azores", "Chagos"})
    EXPECT_EQ(both.count(zone), 0u) << zone;
  for (const auto& name : both) EXPECT_EQ(name.find('%'), std::string::npos) << name;

  std::string reason = Run(kNoCapitals);
  EXPECT_NE(reason.find("the capitals of /nonexistent/Locations.xml are not available"), std::string::npos) << reason;
  EXPECT_EQ(reason.find("tzdata"), std::string::npos) << reason;
  EXPECT_EQ(names().count("Mumbai"), 1u);
  reason = Run(kNoCities);
  EXPECT_NE(reason.find("the largest cities of /nonexistent/libgeonames.so.0 are not available"), std::string::npos);
  EXPECT_EQ(names().count("Ottawa"), 1u);
}
