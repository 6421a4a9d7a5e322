/*
 * Exercises File::Link, which holds a path both in absolute form and relative to a special folder,
 * so that a link can still be followed when the absolute path no longer leads to the file. The
 * tests take a link from its making through comparison, storing and reading back to Resolve, which
 * turns it into an existing path again. Resolve takes an optional predicate that says which paths
 * exist; most cases give it one over a set of names, and the last test lets it look at the real
 * disk. StoredLink writes the stored fields by hand, so links can be read that the constructor
 * would not make.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "File.h"
#include "HexBytes.h"
#include "Link.h"
#include "PersistIOStream.h"
#include "SpecialFolders.h"
#include "TestStuff.h"

namespace {

using Path = UTFString<UTF8StringTraits>;

Path In(File::SpecialFolder folder, const char* rest) { return File::Concat(File::GetSpecialFolder(folder), rest); }

TEST(Link, RegisteredSelfTestPasses) { EXPECT_EQ(TestCollector::RunTestsCounting(nullptr, "TestLink"), 0u); }

// The absolute path is kept exactly as given while the relative one is normalised: for the row
// with "//x" both slashes stay in the absolute path and the relative path is "x". The databases
// folder itself gives an empty relative path, but still names the folder.
TEST(Link, RelinkRecordsTheDatabasesFolder) {
  const Path user = File::GetSpecialFolder(File::kUserDatabasesFolder);
  struct Row {
    Path path;
    File::SpecialFolder folder;
    std::string relative;
  } rows[] = {
      {In(File::kUserDatabasesFolder, "World/coast.db"), File::kUserDatabasesFolder, "World/coast.db"},
      {In(File::kSystemDatabasesFolder, "x"), File::kSystemDatabasesFolder, "x"},
      {In(File::kTemporaryFolder, "x"), File::kNoFolder, ""},
      {user + "2/x", File::kNoFolder, ""},  // a sibling folder that shares the name's start
      {user + "//x", File::kUserDatabasesFolder, "x"},
      {user, File::kUserDatabasesFolder, ""},
  };
  for (const Row& row : rows) {
    const File::Link link(row.path);
    EXPECT_EQ(link.GetRelativeTo(), row.folder) << row.path.Units();
    EXPECT_EQ(link.GetRelativePath().Units(), row.relative) << row.path.Units();
    EXPECT_EQ(link.GetAbsolutePath(), row.path);
    EXPECT_EQ(link.GetKind(), 'M');
  }
}

TEST(Link, EqualityCopyAndDisplayName) {
  const Path path = In(File::kUserDatabasesFolder, "a/b.db");
  File::Link a(path), b(path);
  EXPECT_EQ(a, b);
  Path tagged = path;
  // The tag takes part in equality and is carried over to the relative path, so two links with the
  // same characters can differ.
  tagged.SetTag(1);
  File::Link c(tagged);
  EXPECT_NE(a, c);
  EXPECT_EQ(c.GetRelativePath().Tag(), 1u);
  File::Link d;
  d = c;
  EXPECT_EQ(d, c);
  // After the swap d holds the untagged path and a the tagged one, which is why each is compared
  // with the other's old partner.
  d.swap(a);
  EXPECT_EQ(d, b);
  EXPECT_EQ(a, c);
  EXPECT_EQ(File::Link(), File::Link());

  // The name starts after the last separator of either kind, whatever mixture the path has; a path
  // that ends in a separator has an empty name.
  const char* names[][2] = {{"/x/y/file.db", "file.db"}, {"C:\\x\\file.db", "file.db"}, {"/x\\y/z", "z"},
                            {"x/y\\z", "z"},             {"plain", "plain"},          {"/x/", ""}};
  for (auto& row : names) EXPECT_EQ(File::Link::GetDisplayName(Path(row[0])).Units(), row[1]) << row[0];
  EXPECT_EQ(b.GetDisplayName().Units(), "b.db");
}

// The stored form of a link with the given fields.
PersistMemIOBuffer StoredLink(uint32_t version, char kind, const Path& absolute, char relativeTo,
                              const Path& relative) {
  PersistMemIOBuffer buffer;
  PersistMemOStream stream(buffer);
  // The order of these fields is the stored format: version, kind, absolute path, folder, relative
  // path.
  stream << PersistObjectVersion(version) << kind << absolute << relativeTo << relative;
  return buffer;
}

TEST(Link, PersistedForm) {
  const File::Link link(In(File::kSystemDatabasesFolder, "a/b"));
  PersistMemIOBuffer buffer;
  {
    PersistMemOStream stream(buffer);
    stream << link;
  }
  EXPECT_EQ(buffer, StoredLink(0x03000002, 'M', link.GetAbsolutePath(), 3, Path("a/b")));
  // The version is stored with its low byte first, so 0x03000002 ends this prefix as 02 00 00 03.
  // The length 6 is needed because the text holds zero bytes, at which a plain C string would end.
  EXPECT_EQ(std::string(buffer.GetBytes(), 6), std::string("\x11\x00\x02\x00\x00\x03", 6));
  File::Link back;
  PersistMemIStream in(buffer);
  in >> back;
  EXPECT_EQ(back, link);
  EXPECT_TRUE(in.AtEnd());

  PersistMemIOBuffer empty;
  {
    PersistMemOStream stream(empty);
    stream << File::Link();
  }
  const char* const emptyString = "15 00 11 00 00 00 00 03 0A 00 00 00 00 00 00 00 00 00 00 00 00 00";
  EXPECT_EQ(std::vector<uint8_t>(empty.fBuffer.begin(), empty.fBuffer.end()),
            Hex(std::string("11 00 02 00 00 03 05 00 4D ") + emptyString + " 05 00 00 " + emptyString));
  // Starts from a link with a path, so the comparison fails unless reading overwrites the old
  // fields.
  File::Link readDefault(Path("/somewhere"));
  PersistMemIStream emptyIn(empty);
  emptyIn >> readDefault;
  EXPECT_EQ(readDefault, File::Link());

  // Another version is refused before any field is read; a cut-off link changes nothing.
  const PersistMemIOBuffer other = StoredLink(0x03000001, 'M', Path("/x"), 0, Path());
  File::Link kept(Path("/kept"));
  PersistMemIStream otherIn(other);
  try {
    otherIn >> kept;
    FAIL() << "expected an exception";
  } catch (const std::exception& e) {
    // The message prints the version byte by byte from the top: 0x03000001 becomes 3.0.0.1.
    EXPECT_STREQ(e.what(),
                 "Found unexpected object version 3.0.0.1.  You may need a newer version of Varmolt to read this data.");
  }
  // The cut falls in the relative path, the last field, so the earlier fields are already read
  // when the error comes. The final comparison thus shows that a read must not alter its target
  // until it has succeeded; it covers the refused version too.
  PersistMemIOBuffer cut = buffer;
  cut.fBuffer.resize(cut.fBuffer.size() - 3);
  cut.UpdateBufferVariables();
  PersistMemIStream cutIn(cut);
  EXPECT_ANY_THROW(cutIn >> kept);
  EXPECT_EQ(kept, File::Link(Path("/kept")));
}

// Paths are added from the least preferred to the most preferred, so each step shows that the new
// one beats those before it. The predicate holds the set by reference and sees every later change.
TEST(Link, ResolveOrder) {
  std::set<std::string> existing;
  auto exists = [&existing](const Path& p) { return existing.count(p.Units()) > 0; };
  const Path userFile = In(File::kUserDatabasesFolder, "World/Coast/c.db");
  const Path sampleFile = In(File::kSystemSampleDocumentsFolder, "c.db");

  // A link stored on another machine, its relative path written with backslashes.
  const PersistMemIOBuffer stored =
      StoredLink(0x03000002, 'M', Path("/Other/Databases/World/Coast/c.db"), 4, Path("World\\Coast\\c.db"));
  File::Link moved;
  PersistMemIStream in(stored);
  in >> moved;

  Path out("untouched");
  // On failure the output path must keep its old value.
  EXPECT_FALSE(moved.Resolve(&out, exists));
  EXPECT_EQ(out.Units(), "untouched");
  existing.insert(sampleFile.Units());  // found by the bare name in the third folder
  EXPECT_TRUE(moved.Resolve(&out, exists));
  EXPECT_EQ(out, sampleFile);
  existing.insert(In(File::kSystemDatabasesFolder, "Coast/c.db").Units());  // a longer tail loses
  // Tails are tried shortest first, each in all the folders before the next: "c.db" in the sample
  // folder beats "Coast/c.db" in a databases folder.
  EXPECT_TRUE(moved.Resolve(&out, exists));
  EXPECT_EQ(out, sampleFile);
  existing.insert(userFile.Units());  // the recorded folder wins over every tail
  EXPECT_TRUE(moved.Resolve(&out, exists));
  EXPECT_EQ(out, userFile);
  existing.insert("/Other/Databases/World/Coast/c.db");  // the absolute path wins over all
  // A null output is allowed when only the answer matters.
  EXPECT_TRUE(moved.Resolve(nullptr, exists));
  EXPECT_TRUE(moved.Resolve(&out, exists));
  EXPECT_EQ(out.Units(), "/Other/Databases/World/Coast/c.db");

  // Another kind never uses the absolute path directly.
  const PersistMemIOBuffer foreign = StoredLink(0x03000002, 'X', Path("/Other/Databases/World/Coast/c.db"), 0, Path());
  File::Link other;
  PersistMemIStream foreignIn(foreign);
  foreignIn >> other;
  // The absolute path is still in the set here, yet the search by tails decides, since no folder
  // was recorded either.
  EXPECT_TRUE(other.Resolve(&out, exists));
  EXPECT_EQ(out, sampleFile);
  // For one tail the user's databases folder comes first, then the all-users' one.
  const Path userName = In(File::kUserDatabasesFolder, "c.db"), systemName = In(File::kSystemDatabasesFolder, "c.db");
  existing = {sampleFile.Units(), systemName.Units(), userName.Units()};
  EXPECT_TRUE(other.Resolve(&out, exists));
  EXPECT_EQ(out, userName);
  existing.erase(userName.Units());
  EXPECT_TRUE(other.Resolve(&out, exists));
  EXPECT_EQ(out, systemName);

  // The first component never forms a tail; an empty path fails at once.
  existing = {In(File::kUserDatabasesFolder, "top").Units(), In(File::kUserDatabasesFolder, "one").Units()};
  // Only "x" is tried for "top/x", and nothing at all for "one", though a file of that name is in
  // the user's folder.
  EXPECT_FALSE(File::Link(Path("top/x")).Resolve(&out, exists));
  EXPECT_FALSE(File::Link(Path("one")).Resolve(&out, exists));
  // The predicate accepts everything, so the refusal must come from the empty path itself.
  EXPECT_FALSE(File::Link().Resolve(&out, [](const Path&) { return true; }));
}

TEST(Link, ResolveOnDisk) {
  const Path folder = In(File::kUserDatabasesFolder, "disk");
  std::filesystem::create_directories(folder.Units());
  const Path file = File::Concat(folder, "d.db");
  File::WriteFromString(file, "x");
  Path out;
  EXPECT_TRUE(File::Link(file).Resolve(&out));
  EXPECT_EQ(out, file);
  // The tail "d.db" is not found directly in the folders, then "disk/d.db" matches the file made
  // above.
  EXPECT_TRUE(File::Link(Path("/gone/disk/d.db")).Resolve(&out));
  EXPECT_EQ(out, file);
  std::filesystem::remove_all(folder.Units());
  EXPECT_FALSE(File::Link(file).Resolve(&out));
}

}  // namespace
