/*
 * Tests style paths, the patterns that assign database files to coverage paths, the files that
 * define those patterns, and the outline tree built from paths. Paths keep their spelling but
 * compare without regard to ASCII case, and much of what follows rests on that: sets, conflicts
 * and tree nodes all treat "Water" and "WATER" as one. Definitions are tried in memory first, then
 * from text, then from scratch folders. Loading reports problems as posted messages, which the
 * tests collect and compare with the definitions that remain.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ErrorMessages.h"
#include "PendingMessages.h"
#include "MessageOf.h"
#include "PersistIOStream.h"
#include "StyleHierarchy.h"
#include "TestStuff.h"

using namespace StyleHierarchy;

namespace {

// The set is ordered by Path's own comparison, so expected lists have to be given in that order
// and not in order of insertion.
std::vector<std::string> Texts(const std::set<Path>& paths) {
  std::vector<std::string> out;
  for (const Path& p : paths) out.push_back(p.GetString().Units());
  return out;
}

// A scratch folder of coverage files, removed at the end of the test.
class CoverageFolder {
 public:
  CoverageFolder() {
    std::string base = std::filesystem::temp_directory_path().string() + "/coverages.XXXXXX";
    fPath = mkdtemp(base.data());
  }
  ~CoverageFolder() { std::filesystem::remove_all(fPath); }
  // Binary mode matters here: the tests write bare CR line ends and zero bytes, which must reach
  // the file unchanged.
  std::string Write(const std::string& name, const std::string& bytes) const {
    const std::string full = fPath + "/" + name;
    std::ofstream(full, std::ios::binary) << bytes;
    return full;
  }
  // Within this class the name Path means this method and hides the type of the same name.
  UTF8String Path() const { return UTF8String(fPath); }

 private:
  std::string fPath;
};

}  // namespace

TEST(StyleHierarchy, SelfTestsPass) {
  for (const char* name : {"TestPathStringManager", "TestPath", "TestCoverageDefinitionSimple",
                           "TestNameMatchesPattern", "TestRewriteBadWildcardSequences"}) {
    // The list starts empty for each name, so a failure is tied to the self-test that caused it.
    std::vector<std::string> failures;
    EXPECT_EQ(TestCollector::RunTestsCounting(&failures, name), 0u) << name;
    EXPECT_TRUE(failures.empty()) << name;
  }
}

TEST(StyleHierarchy, InterningAndComparison) {
  // A token stands for the exact spelling, while comparing paths ignores case. "Foo" and "foo" are
  // therefore equal paths with different tokens.
  EXPECT_EQ(Path("foo").GetToken(), Path("foo").GetToken());
  EXPECT_NE(Path("Foo").GetToken(), Path("foo").GetToken());
  EXPECT_EQ(Path("Foo"), Path("foo"));
  UTF8String tagged("foo");
  tagged.SetTag(7);
  EXPECT_NE(Path(tagged).GetToken(), Path("foo").GetToken());  // the tag word is part of the entry
  // Plain byte order would put "DEF" first, since capitals come before small letters.
  EXPECT_TRUE(Path("abc") < Path("DEF"));
  EXPECT_FALSE(Path("DEF") < Path("abc"));
  // Only ASCII letters fold: "É" and "é" stay apart.
  EXPECT_NE(Path("\xC3\x89"), Path("\xC3\xA9"));
  EXPECT_EQ(Path().GetString().Units(), "");
}

TEST(StyleHierarchy, ParentsPrefixesAndRootToLeaf) {
  // The output is written only when there is a parent, so a recognisable start value shows whether
  // it was touched.
  Path parent("unchanged");
  EXPECT_TRUE(Path("Foo/Bar/Zoo").GetParent(parent));
  EXPECT_EQ(parent.GetString().Units(), "Foo/Bar");
  parent = Path("unchanged");
  EXPECT_FALSE(Path("Foo").GetParent(parent));
  EXPECT_EQ(parent.GetString().Units(), "unchanged");
  // A leading slash does give a parent, the empty path. That differs from "Foo", which has no
  // slash and so no parent.
  EXPECT_TRUE(Path("/Foo").GetParent(parent));
  EXPECT_EQ(parent.GetString().Units(), "");

  // A prefix has to end where a slash follows or the path ends. "Foobar" therefore fails for
  // "Foo", and the empty prefix fits "/Foo" but not "Foo".
  struct Case {
    const char *path, *prefix;
    bool starts;
  } cases[] = {
      {"Foo/Bar", "foo", true}, {"Foo", "Foo", true},  {"Foobar", "Foo", false},
      {"Foo", "Foo/Bar", false}, {"Foo", "", false},   {"/Foo", "", true},
  };
  for (const Case& c : cases) EXPECT_EQ(Path(c.path).StartsWith(Path(c.prefix)), c.starts) << c.path << " " << c.prefix;

  std::vector<Path> paths{Path("left over")};
  // The vector is replaced, not added to. The path is cut at each slash, so the double one yields
  // "Foo/" as a step of its own.
  Path("Foo//Zoo").GetRootToLeafPaths(paths);
  ASSERT_EQ(paths.size(), 3u);
  EXPECT_EQ(paths[0].GetString().Units(), "Foo");
  EXPECT_EQ(paths[1].GetString().Units(), "Foo/");
  EXPECT_EQ(paths[2].GetString().Units(), "Foo//Zoo");
  Path("Zoo").GetRootToLeafPaths(paths);
  ASSERT_EQ(paths.size(), 1u);
}

TEST(StyleHierarchy, PersistedPath) {
  PersistMemIOBuffer buffer;
  {
    // The inner block ends the stream's life before the buffer is compared or read.
    PersistMemOStream os(buffer);
    os << Path("Coverage/Drainage/River");
  }
  PersistMemIOBuffer expected;
  {
    PersistMemOStream os(expected);
    // The stored form is a version followed by the text. Writing the two parts separately pins
    // that order without spelling out bytes.
    os << PersistObjectVersion(0x03000000) << UTF8String("Coverage/Drainage/River");
  }
  EXPECT_EQ(buffer, expected);
  PersistMemIStream is(buffer);
  Path read;
  is >> read;
  // Compares tokens because equality of paths would not notice a change of case on the way.
  EXPECT_EQ(read.GetToken(), Path("Coverage/Drainage/River").GetToken());

  PersistMemIOBuffer other;
  {
    PersistMemOStream os(other);
    os << PersistObjectVersion(0x02000000) << UTF8String("X");
  }
  PersistMemIStream bad(other);
  EXPECT_EQ(MessageOf([&] { bad >> read; }),
            "Found unexpected object version 2.0.0.0.  You may need a newer version of Varmolt to read this data.");
}

TEST(StyleHierarchy, ThreadsInterningTheSameTextsGetTheSameTokens) {
  constexpr int kThreads = 8, kTexts = 200;
  // The outer vector has its full size before the threads start and each thread appends to its own
  // entry, so the test needs no lock and the interning is the only thing shared.
  std::vector<std::vector<PathStringManager::Token>> tokens(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&tokens, t] {
      for (int i = 0; i < kTexts; ++i)
        tokens[t].push_back(PathStringManager::StringToToken(UTF8String("Threads/" + std::to_string(i))));
    });
  // The results may be read only once all threads are done.
  for (auto& th : threads) th.join();
  for (int t = 1; t < kThreads; ++t) EXPECT_EQ(tokens[t], tokens[0]);
}

TEST(StyleHierarchy, MatcherBudget) {
  // Eleven "..." against a name with no "x": every candidate is tried and the budget runs out.
  const std::string name(60, 'a');
  std::string pattern;
  for (int i = 0; i < 11; ++i) pattern += "...a";
  pattern += "x";
  // Running out of budget is not an exception: the matcher prints a message and answers false.
  // Capturing has to start before the call to catch the text.
  testing::internal::CaptureStdout();
  EXPECT_FALSE(Pattern::NameMatchesPattern(name.c_str(), pattern.c_str()));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Exceeded match limit: NameMatchesPattern(\"" + name + "\", \"" + pattern + "\")");
}

TEST(StyleHierarchy, PatternsAndTheLongestMatch) {
  CoverageDefinition d;
  // On a conflict these two receive the pattern and path that were there first.
  Pattern p;
  Path q;
  ASSERT_TRUE(d.AddMapping(Pattern(UTF8String(".../Water/...")), Path("Coverage/Water"), p, q));
  ASSERT_TRUE(d.AddMapping(Pattern(UTF8String(".../Water/River*/...")), Path("Coverage/Water/River"), p, q));
  // A coverage path may stand in the set without a pattern. AddMapping() puts its own paths there
  // as well, as the list further down shows.
  d.coveragePaths.insert(Path("Coverage/Unrelated"));
  // Matching ignores case and takes backslashes for slashes. "/dbs/water/rivers/x" fits both
  // patterns and goes to the longer one, and "River*" also fits plain "River", since the star may
  // stand for nothing.
  struct Lookup {
    const char *file, *coverage;
  } lookups[] = {
      {"C:\\dbs\\water\\flood.db", "Coverage/Water"},
      {"/DBS/WATER/FLOOD.DB", "Coverage/Water"},
      {"/dbs/water/rivers/x", "Coverage/Water/River"},
      {"/dbs/Water/River/x", "Coverage/Water/River"},
      {"/dbs/Mountains/big.db", nullptr},
  };
  for (const Lookup& l : lookups) {
    // Without a match the output keeps its value, so "none" is expected back for the mountains
    // file.
    Path found("none");
    EXPECT_EQ(d.MapFilenameToCoverage(UTF8String(l.file), found), l.coverage != nullptr) << l.file;
    EXPECT_EQ(found.GetString().Units(), l.coverage ? l.coverage : "none") << l.file;
  }
  EXPECT_EQ(Texts(d.coveragePaths),
            (std::vector<std::string>{"Coverage/Unrelated", "Coverage/Water", "Coverage/Water/River"}));

  // The same pattern in capitals and with backslashes is the same key.
  EXPECT_FALSE(d.AddMapping(Pattern(UTF8String("...\\WATER\\...")), Path("Coverage/Drowning"), p, q));
  EXPECT_EQ(p.GetString().Units(), ".../Water/...");
  EXPECT_EQ(q.GetString().Units(), "Coverage/Water");
  // Assigning the same coverage path again in other letter case is no conflict. The call succeeds,
  // no entry is added, and the first spelling stays.
  EXPECT_TRUE(d.AddMapping(Pattern(UTF8String(".../Water/...")), Path("COVERAGE/WATER"), p, q));
  EXPECT_EQ(d.patternMappings.size(), 2u);
  EXPECT_EQ(d.patternMappings.at(Pattern(UTF8String(".../Water/..."))).GetString().Units(), "Coverage/Water");
}

TEST(StyleHierarchy, DefinitionFileLines) {
  CoverageDefinition d;
  // CRLF, CR and LF each end a line. One quoted text names a path, two with a comma map a pattern
  // to it, and text before the first quote is ignored, as with the "x". The river is named twice
  // but counts once.
  ParseCoverageDefinitionFromFileContents(
      UTF8String(": a comment\r\n\"Coverage/Drainage/River\"\r  \"Coverage/Drainage/River\" , \".../Rivers/...\"\n"
                 "x \"Coverage/City\",\"*.cities\"\n\n"),
      d);
  EXPECT_EQ(Texts(d.coveragePaths), (std::vector<std::string>{"Coverage/City", "Coverage/Drainage/River"}));
  EXPECT_EQ(d.patternMappings.size(), 2u);

  // Messages quote the line without its outer blanks. In the last row "*.x" and "*.X" are the same
  // key with different paths, so it is a conflict and not a syntax error.
  struct Bad {
    const char *text, *message;
  } bad[] = {
      {"\"Coverage/City\" word\n", "Syntax error: \"Coverage/City\" word"},
      {"  \"A\" ; \"*.b\"  \n", "Syntax error: \"A\" ; \"*.b\""},
      {"no quotes\n", "Syntax error: no quotes"},
      {"\"A\",\"b\",\"c\"\n", "Syntax error: \"A\",\"b\",\"c\""},
      {"\"A\",\"*.x\"\n\"B\",\"*.X\"\n", "Pattern conflict: \"*.x\" defined to be \"A\", and then \"*.X\" defined to be \"B\""},
  };
  for (const Bad& b : bad) {
    // A fresh definition for each row, since several rows use "A" and must not meet entries from
    // an earlier one.
    CoverageDefinition e;
    EXPECT_EQ(MessageOf([&] { ParseCoverageDefinitionFromFileContents(UTF8String(b.text), e); }), b.message);
  }
}

TEST(StyleHierarchy, LoadingFiles) {
  // Takes away messages left from earlier tests, so that the lists compared below hold only what
  // this test caused.
  TakePosted();
  CoverageFolder folder;
  // UTF-16 little-endian with a mark, and CR line ends.
  const std::string text = "\"Coverage/Water\",\".../Water/...\"\r\"Coverage/Unrelated\"\r";
  std::string utf16 = "\xFF\xFE";
  // The text is plain ASCII, so each character becomes its own byte followed by a zero byte, the
  // low half first.
  for (const char c : text) utf16 += std::string{c, '\0'};
  folder.Write("a.coverages.txt", utf16);
  // The first line is wrong, so the whole file is dropped: "Coverage/Never" must not appear
  // although its own line is well formed.
  folder.Write("b.coverages.txt", "\"Coverage/City\" word\n\"Coverage/Never\"\n");
  // The name lacks the ".coverages.txt" ending, so the file is passed over without a message.
  folder.Write("ignored.txt", "\"Coverage/Ignored\"\n");
  CoverageDefinition d;
  LoadCoverageFiles(folder.Path(), d);
  EXPECT_EQ(Texts(d.coveragePaths), (std::vector<std::string>{"Coverage/Unrelated", "Coverage/Water"}));
  EXPECT_EQ(TakePosted(),
            (std::vector<std::string>{"Cannot read b.coverages.txt: Syntax error: \"Coverage/City\" word"}));

  // Two files clashing on one pattern: one message, and neither contributes; a
  // third whose clash is only with a rejected file is used.
  CoverageFolder clash;
  clash.Write("1.coverages.txt", "\"Coverage/One\"\n\"Coverage/A\",\"*.db\"\n");
  clash.Write("2.coverages.txt", "\"Coverage/Two\"\n\"Coverage/B\",\"*.DB\"\n");
  clash.Write("3.coverages.txt", "\"Coverage/C\",\"*.db\"\n");
  CoverageDefinition e;
  LoadCoverageFiles(clash.Path(), e);
  EXPECT_EQ(TakePosted(), (std::vector<std::string>{
                              "Cannot read both 2.coverages.txt and 1.coverages.txt: \"*.DB\" defined to be "
                              "\"Coverage/B\" in the first file, and \"*.db\" is defined to be \"Coverage/A\" in "
                              "the second"}));
  // "Coverage/One" and "Coverage/Two" are gone too, although neither was part of the clash: a
  // rejected file loses all its lines.
  EXPECT_EQ(Texts(e.coveragePaths), (std::vector<std::string>{"Coverage/C"}));

  CoverageDefinition none;
  // A folder that does not exist counts as one without files: no entries and no message.
  LoadCoverageFiles(UTF8String(folder.Path().Units() + "/no such folder"), none);
  EXPECT_TRUE(none.coveragePaths.empty());
  EXPECT_TRUE(TakePosted().empty());
}

TEST(StyleHierarchy, InitializeFromTheDatabaseFolders) {
  // The scratch XDG folders of the test run stand for the system and user databases.
  const std::string system = std::string(std::getenv("XDG_DATA_DIRS")) + "/Orvelstrande/Databases/Coverages";
  std::filesystem::create_directories(system);
  std::ofstream(system + "/s.coverages.txt") << "\"Coverage/System\"\n";
  InitializeCoverageDefinitions();
  EXPECT_EQ(Texts(CoverageDefinition::GetSystemDefinitions().coveragePaths),
            (std::vector<std::string>{"Coverage/System"}));
  // System and user definitions are kept apart, so the file in the system folder must not show up
  // here.
  EXPECT_TRUE(CoverageDefinition::GetUserDefinitions().coveragePaths.empty());
  std::filesystem::remove_all(system);
}

TEST(StyleHierarchy, Outline) {
  UITreeNode root;
  root.AddChildrenForPath(Path("A/B"));
  // "a" finds the node made for "A", so there is one top node and it keeps the first spelling. The
  // new child still carries its full path as given, "a/c".
  root.AddChildrenForPath(Path("a/c"));
  // Stops the test before the next line would index an empty list.
  ASSERT_EQ(root.childNodes.size(), 1u);
  const UITreeNode& a = *root.childNodes[0];
  EXPECT_EQ(a.GetDisplayName().Units(), "A");
  ASSERT_EQ(a.childNodes.size(), 2u);
  EXPECT_EQ(a.childNodes[0]->nodePath.GetString().Units(), "A/B");
  EXPECT_EQ(a.childNodes[1]->nodePath.GetString().Units(), "a/c");
  EXPECT_EQ(a.childNodes[1]->GetDisplayName().Units(), "c");
  EXPECT_EQ(root.GetDisplayName().Units(), "");

  UITreeNode top;
  for (const char* p : {"Coverage", "Graticule", "Map", "Metric line"}) top.AddChildrenForPath(Path(p));
  // A path that is not among the children changes nothing. Moving Graticule gives Graticule,
  // Coverage, Map, Metric line; moving Map then puts it in front, and the others keep their
  // relative order.
  top.MakeFirstChild(Path("Nowhere"));
  top.MakeFirstChild(Path("Graticule"));
  top.MakeFirstChild(Path("Map"));
  std::vector<std::string> order;
  for (const auto& child : top.childNodes) order.push_back(child->nodePath.GetString().Units());
  EXPECT_EQ(order, (std::vector<std::string>{"Map", "Graticule", "Coverage", "Metric line"}));
}
