/*
 * Checks the text of the database coverage report against complete expected strings. Each fixture
 * test works in its own scratch folder and swaps five known patterns into the process-wide system
 * definitions, so the result does not depend on the machine's own coverage files. A test creates
 * files below "tree", then Report() runs the report and reads back what was written. The output
 * file lies beside "tree", not in it, so it cannot turn up among the scanned files.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "MessageOf.h"
#include "StyleHierarchy.h"

using namespace StyleHierarchy;

namespace {

// A scratch tree and a set of system coverage definitions, both undone at the end.
class CoverageReport : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so the template has to be a writable string
    // and not a literal.
    std::string base = std::filesystem::temp_directory_path().string() + "/report.XXXXXX";
    root = mkdtemp(base.data());
    // The copy has to be taken before the next lines clear the definitions: "saved" is a value,
    // while "system" refers to the shared object itself.
    saved = CoverageDefinition::GetSystemDefinitions();
    CoverageDefinition& system = CoverageDefinition::GetSystemDefinitions();
    system = CoverageDefinition();
    const std::pair<const char*, const char*> patterns[] = {
        {".../Water/...", "Coverage/Water"}, {".../Water/River*/...", "Coverage/Water/River"},
        {".../Hills/...", "Coverage/Hills"}, {".../Xb/...", "Coverage/X"},
        {".../Ya/...", "Coverage/Y"},
    };
    // AddMapping needs somewhere to put a clashing entry. The five patterns differ, so neither
    // variable is read.
    Pattern conflictPattern;
    Path conflictPath;
    for (const auto& [pattern, path] : patterns)
      system.AddMapping(Pattern(UTF8String(pattern)), Path(path), conflictPattern, conflictPath);
  }
  void TearDown() override {
    // The definitions outlive the fixture, so they are put back for the tests that run later in
    // the same process.
    CoverageDefinition::GetSystemDefinitions() = saved;
    std::filesystem::remove_all(root);
  }

  // The content is the same single byte for each file, so whether a file is reported depends on
  // its name and place.
  void Touch(const std::string& name) {
    std::filesystem::create_directories(std::filesystem::path(root + "/" + name).parent_path());
    std::ofstream(root + "/" + name) << "x";
  }

  std::string Report() {
    const std::string output = root + "/report.out";
    StyleHierarchyTesting::CreateDatabaseCoverageReport(UTF8String(root + "/tree"), UTF8String(output));
    // Binary mode keeps line ends as they were written, since the tests compare the whole text.
    std::ifstream in(output, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::string root;
  CoverageDefinition saved;
};

const char kHeading1[] = "Files that matched no pattern:\n\n";
const char kHeading2[] = "\n\n\n\nPatterns by usage frequency:\n\n";
const char kHeading3[] = "\n\n\n\nFile match results:\n\n";

}  // namespace

TEST_F(CoverageReport, TreeWithoutVectorDatabases) {
  // Images, notes and files the vector reader takes for no database are skipped.
  for (const char* name : {"tree/Water/world.jpg", "tree/Water/notes.rtf", "tree/Hills/a.coverage.txt",
                           "tree/Hills/b.metric.txt", "tree/.hidden.smsb"})
    Touch(name);
  // Patterns without a match are still listed. Behind the shared ".../" the reversed keys go on
  // with "*revir", "ay", "bx", "retaw" and "sllih", which gives the order River, Y, X, Water,
  // Hills.
  EXPECT_EQ(Report(), std::string(kHeading1) + kHeading2 +
                          // Ties in the order of the reversed, lower-cased patterns.
                          "0 matches: \"Coverage/Water/River\", \".../Water/River*/...\"\n"
                          "0 matches: \"Coverage/Y\", \".../Ya/...\"\n"
                          "0 matches: \"Coverage/X\", \".../Xb/...\"\n"
                          "0 matches: \"Coverage/Water\", \".../Water/...\"\n"
                          "0 matches: \"Coverage/Hills\", \".../Hills/...\"\n" +
                          kHeading3);
}

TEST_F(CoverageReport, CountsOrdersAndResults) {
  // The two files in River1 and Rivers fit the Water pattern too but count for the longer one
  // only, which leaves Water with a.smsb, b.mcam and c.smsb. Other/o.smsb fits none.
  for (const char* name : {"tree/Water/a.smsb", "tree/Water/b.mcam", "tree/Water/c.smsb", "tree/Water/River1/r.smsb",
                           "tree/Water/Rivers/s.smsb", "tree/Hills/h.smsb", "tree/Other/o.smsb", "tree/Water/pic.jpg"})
    Touch(name);
  // A link back up the tree is not followed.
  std::filesystem::create_directory_symlink(root + "/tree", root + "/tree/Water/loop");
  const std::string t = root + "/tree";
  // The usage list goes up by count, and the results go by path with capitals first, so "River1"
  // comes before "a.smsb".
  EXPECT_EQ(Report(), std::string(kHeading1) + t + "/Other/o.smsb\n" + kHeading2 +
                          "0 matches: \"Coverage/Y\", \".../Ya/...\"\n"
                          "0 matches: \"Coverage/X\", \".../Xb/...\"\n"
                          "1 matches: \"Coverage/Hills\", \".../Hills/...\"\n"
                          "2 matches: \"Coverage/Water/River\", \".../Water/River*/...\"\n"
                          "3 matches: \"Coverage/Water\", \".../Water/...\"\n" +
                          kHeading3 + t + "/Hills/h.smsb -----> Coverage/Hills\n" + t +
                          "/Water/River1/r.smsb -----> Coverage/Water/River\n" + t +
                          "/Water/Rivers/s.smsb -----> Coverage/Water/River\n" + t +
                          "/Water/a.smsb -----> Coverage/Water\n" + t + "/Water/b.mcam -----> Coverage/Water\n" +
                          t + "/Water/c.smsb -----> Coverage/Water\n");
}

TEST_F(CoverageReport, OutputThatCannotBeOpened) {
  EXPECT_EQ(MessageOf([&] {
              StyleHierarchyTesting::CreateDatabaseCoverageReport(UTF8String(root + "/tree"),
                                                                  UTF8String(root + "/no/such/folder/r.txt"));
            }),
            "Can't write result file?");
  // The failed call must not create the missing folders on its way.
  EXPECT_FALSE(std::filesystem::exists(root + "/no"));
}

TEST(CoverageReportDefaults, DialogDefaults) {
  // HOME has to be set for this test, because a std::string cannot be built from a null pointer.
  EXPECT_EQ(StyleHierarchyTesting::DefaultCoverageReportOutput().Units(),
            std::string(getenv("HOME")) + "/Desktop/CoveragesReport.txt");
  EXPECT_NE(StyleHierarchyTesting::DefaultCoverageReportBase().Units().find("Orvelstrande/Databases"),
            std::string::npos);
}
