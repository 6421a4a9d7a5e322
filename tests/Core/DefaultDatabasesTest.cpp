// The default world databases that the build makes from gmt's shorelines and
// tzdata's cities into its share folder.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DatabaseAttr.h"
#include "File.h"
#include "ScopedEnv.h"
#include "SpecialFolders.h"
#include "StyleHierarchy.h"
#include "Typeset.h"
#include "VectorDatabaseReader.h"

namespace {

// One tab-separated line of the manifest, with its fields in this order.
struct Made {
  std::string file;  // below the databases folder
  unsigned count;    // segments or label records
  std::string coverage;
};

// The manifest of what the tool made, and its reasons for what it did not make;
// false with the reason when the tool has not run.
bool ReadManifest(std::vector<Made>& made, std::string& reason) {
  // The manifest lies beside the Databases folder and not in it.
  const std::string path = std::string(VARMOLT_SHARE_DIR) + "/Orvelstrande/default-databases.manifest";
  std::ifstream in(path);
  if (!in) {
    reason = "the default world databases were not made (" + path +
             " is missing): install gmt and gmt-gshhg-low (tools/install-deps.sh) and rebuild";
    return false;
  }
  std::string line;
  while (std::getline(in, line)) {
    // Such a line gives a reason why something was not made. The reasons are joined, so "# a" and
    // "# b" become "a; b; ", and they do not make the function fail.
    if (line.rfind("# ", 0) == 0) {
      reason += line.substr(2) + "; ";
      continue;
    }
    std::istringstream fields(line);
    Made m;
    std::string count;
    // The last field runs to the end of the line. A line with fewer than three fields, or with
    // nothing after the second tab, is passed over; a count that is no number throws from stoul.
    if (std::getline(fields, m.file, '\t') && std::getline(fields, count, '\t') &&
        std::getline(fields, m.coverage)) {
      m.count = static_cast<unsigned>(std::stoul(count));
      made.push_back(m);
    }
  }
  // True says only that the manifest was read. made can still be empty, so tests check for their
  // own entries.
  return true;
}

class DefaultDatabases : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string reason;
    // The skip returns from SetUp at once, leaving shareFirst null and saved unfilled, yet
    // TearDown still runs.
    if (!ReadManifest(made, reason)) GTEST_SKIP() << reason;
    notMade = "not made by tools/make-default-databases: " + reason;
    // As the test runners do: the build's share folder first.
    shareFirst = std::make_unique<ScopedEnv>(
        "XDG_DATA_DIRS", (std::string(VARMOLT_SHARE_DIR) + ":" + getenv("XDG_DATA_DIRS")).c_str());
    // Looked up only after the variable is set, so that the search meets the build's share folder
    // first.
    folder = File::GetSpecialFolder(File::kSystemDatabasesFolder);
    // A copy of definitions shared by the whole process, which a test may replace.
    saved = StyleHierarchy::CoverageDefinition::GetSystemDefinitions();
  }
  void TearDown() override {
    // shareFirst tells whether SetUp got as far as filling saved. Without the check a skipped test
    // would overwrite the system definitions with an empty set.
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
  // Relies on the manifest listing the shorelines first. The empty check has to precede front(),
  // which is undefined on an empty vector.
  if (made.empty() || !File::HasExtension(UTF8String(made.front().file), UTF8String("smsb")))
    GTEST_SKIP() << "the shorelines were " << notMade;
  StyleHierarchy::CoverageDefinition& system = StyleHierarchy::CoverageDefinition::GetSystemDefinitions();
  // system is a reference, so this clears the shared definitions; the coverages found below can
  // then come only from the folder's own files.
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
    // Reading to the end and comparing counts shows up a truncated file as well as a reader that
    // stops early.
    EXPECT_EQ(count, m.count) << m.file;

    DatabaseAttr::Class record;
    UTF8String message;
    ASSERT_TRUE(DatabaseAttr::CreateFromFile(path, record, message)) << message.Units();
    EXPECT_EQ(record.databaseType, DatabaseAttr::kVectorDatabase);
    EXPECT_EQ(record.coverageMappingKind, DatabaseAttr::kOneCoverage);
    EXPECT_EQ(record.coveragePath.Units(), m.coverage);
  }
  // The loop cannot notice a shoreline file that the manifest leaves out; this count does.
  EXPECT_EQ(checked, 4u);
}

TEST_F(DefaultDatabases, CityLabels) {
  const UTF8String path =
      File::Concat(File::Concat(folder, UTF8String("Labels")), UTF8String("World cities detail labels.txt"));
  // Stays 0 when the manifest has no such entry, which leads to a skip and not a failure.
  unsigned expected = 0;
  for (const Made& m : made)
    if (m.file == "Labels/World cities detail labels.txt") expected = m.count;
  if (expected == 0) GTEST_SKIP() << "the city labels were " << notMade;
  ASSERT_GT(expected, 100u);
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
