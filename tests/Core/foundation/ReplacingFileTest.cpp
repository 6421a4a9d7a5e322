#include "ReplacingFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "FileFailures.h"
#include "PendingMessages.h"
#include "SpecialFolders.h"

namespace {

class ReplacingFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = File::GetSpecialFolder(File::kTemporaryFolder).Units() + "/replacing.XXXXXX";
    ASSERT_TRUE(mkdtemp(name.data()));
    fFolder = name;
  }
  void TearDown() override { std::filesystem::remove_all(fFolder); }

  std::string Path(const std::string& name) const { return fFolder + "/" + name; }
  std::size_t Entries() const {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(fFolder), {}));
  }
  static std::string Text(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void Put(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
  static void Write(File::ReplacingFile& file, const std::string& text) {
    file.GetFile()->Write(text.data(), text.size());
  }

  std::string fFolder;
};

}  // namespace

TEST_F(ReplacingFileTest, ReplacesOnlyOnCommit) {
  Put(Path("a.txt"), "old");
  chmod(Path("a.txt").c_str(), 0604);
  {
    File::ReplacingFile file(UTF8String(Path("a.txt")));
    Write(file, "new text");
    EXPECT_EQ(Entries(), file.IsUnnamed() ? 1u : 2u);
    EXPECT_EQ(Text(Path("a.txt")), "old");
  }
  EXPECT_EQ(Text(Path("a.txt")), "old");  // never committed
  EXPECT_EQ(Entries(), 1u);

  File::ReplacingFile file(UTF8String(Path("a.txt")));
  Write(file, "new text");
  const auto held = file.GetFile();
  EXPECT_THROW(file.Commit(), std::logic_error);
  EXPECT_EQ(Text(Path("a.txt")), "old");
}

TEST_F(ReplacingFileTest, KeepsPermissionsAndGivesNewFilesTheUmasks) {
  Put(Path("a.txt"), "old");
  chmod(Path("a.txt").c_str(), 0604);
  for (const char* name : {"a.txt", "b.txt"}) {
    File::ReplacingFile file(UTF8String(Path(name)));
    Write(file, "new");
    file.Commit();
  }
  struct stat a, b;
  ASSERT_EQ(stat(Path("a.txt").c_str(), &a), 0);
  ASSERT_EQ(stat(Path("b.txt").c_str(), &b), 0);
  EXPECT_EQ(a.st_mode & 07777, 0604u);
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(b.st_mode & 07777, 0666u & ~mask);
  EXPECT_EQ(Text(Path("a.txt")), "new");
  EXPECT_EQ(Entries(), 2u);
}

TEST_F(ReplacingFileTest, SymbolicLinksStayAndTheirTargetsAreReplaced) {
  std::filesystem::create_directory(Path("real"));
  Put(Path("real/doc.vrm3"), "old");
  // A relative link to a link in another folder.
  std::filesystem::create_symlink("real/doc.vrm3", Path("inner"));
  std::filesystem::create_symlink("inner", Path("outer"));
  EXPECT_EQ(File::ResolveWriteTarget(UTF8String(Path("outer"))).Units(), Path("real/doc.vrm3"));
  File::ReplacingFile file(UTF8String(Path("outer")));
  EXPECT_EQ(file.GetTemporaryName().Units().rfind(Path("real/"), 0), 0u);  // beside the real file
  Write(file, "new");
  file.Commit();
  EXPECT_TRUE(std::filesystem::is_symlink(Path("outer")));
  EXPECT_TRUE(std::filesystem::is_symlink(Path("inner")));
  EXPECT_EQ(Text(Path("real/doc.vrm3")), "new");

  // A dangling link gets its target made; a loop is refused.
  std::filesystem::create_symlink("made.txt", Path("dangling"));
  File::ReplacingFile made(UTF8String(Path("dangling")));
  made.Commit();
  EXPECT_TRUE(std::filesystem::is_regular_file(Path("made.txt")));
  std::filesystem::create_symlink("loop2", Path("loop1"));
  std::filesystem::create_symlink("loop1", Path("loop2"));
  EXPECT_THROW(File::ReplacingFile(UTF8String(Path("loop1"))), File::Exception);
}

// Not following links: the link is replaced by the file and what it named stays; the
// temporary's own bits (owner only) or 0644, whatever the target's were.
TEST_F(ReplacingFileTest, OptionsReplaceTheLinkAndChooseThePermissions) {
  typedef File::ReplacingOptions::Permissions P;
  const std::pair<P, mode_t> cases[] = {{P::kTemporary, 0600}, {P::kReadableByAll, 0644}};
  for (const auto& [permissions, mode] : cases) {
    Put(Path("named.txt"), "old");
    chmod(Path("named.txt").c_str(), 0640);
    std::filesystem::remove(Path("link"));
    std::filesystem::create_symlink("named.txt", Path("link"));
    File::ReplacingOptions options;
    options.followLinks = false;
    options.permissions = permissions;
    File::ReplacingFile file(UTF8String(Path("link")), options);
    EXPECT_EQ(file.GetTarget().Units(), Path("link"));
    Write(file, "new");
    file.Commit();
    EXPECT_FALSE(std::filesystem::is_symlink(Path("link")));
    EXPECT_EQ(Text(Path("link")), "new");
    EXPECT_EQ(Text(Path("named.txt")), "old");
    struct stat info;
    ASSERT_EQ(stat(Path("link").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, mode) << int(permissions);
  }
}

// A commit removes what killed writes of its target left; what writes still running
// (in this process or another) fill, and the temporaries of other targets, stay.
TEST_F(ReplacingFileTest, ACommitRemovesTheTemporariesOfGoneWriters) {
  Put(Path("a.txt"), "old");
  const std::string gone = ".a.txt-99999999-1700000000-XXXXa1B2c3";  // above the kernel's pid limit
  const std::string running = ".a.txt-" + std::to_string(getppid()) + "-1700000000-XXXXa1B2c3";
  const std::string kept[] = {running, ".b.txt-99999999-1700000000-XXXXa1B2c3",
                              ".a.txt-99999999-1700000000-XXXXa1B2c",  // one letter short
                              "a.txt-99999999-1700000000-XXXXa1B2c3"};
  Put(Path(gone), "partial");
  for (const std::string& name : kept) Put(Path(name), "keep");
  std::filesystem::create_directory(Path(".a.txt-99999998-1700000000-XXXXa1B2c3"));  // not a file
  // An earlier write of this process that was stopped before its rename.
  const std::string mine =
      File::OpenNewTemporary(UTF8String(fFolder), UTF8String(".a.txt"))->GetName().Units();

  File::ReplacingOptions named;
  named.unnamedTemporary = false;
  File::ReplacingFile concurrent(UTF8String(Path("a.txt")), named);
  File::ReplacingFile file(UTF8String(Path("a.txt")));
  Write(file, "new");
  file.Commit();
  EXPECT_EQ(Text(Path("a.txt")), "new");
  EXPECT_FALSE(std::filesystem::exists(Path(gone)));
  EXPECT_FALSE(std::filesystem::exists(mine));
  for (const std::string& name : kept) EXPECT_TRUE(std::filesystem::exists(Path(name))) << name;
  EXPECT_TRUE(std::filesystem::exists(concurrent.GetTemporaryName().Units()));
  EXPECT_TRUE(std::filesystem::is_directory(Path(".a.txt-99999998-1700000000-XXXXa1B2c3")));
}

namespace {

struct SeenAtCommit {
  File::CommitPoint point;
  std::string temporary;
  std::size_t entries;
  std::string text;
};
std::vector<SeenAtCommit> gSeen;
std::string gFolder;

}  // namespace

// The temporary has no name until it is complete and on disk; it is then linked under
// a temporary's name beside the target (which RemoveStaleTemporaries knows) and renamed
// over it. Without an unnamed temporary it is named from the start.
TEST_F(ReplacingFileTest, TheTemporaryIsNamedOnlyOnceComplete) {
  Put(Path("a.txt"), "old");
  gSeen.clear();
  gFolder = fFolder;
  File::SetCommitHook([](File::CommitPoint point, const UTF8String&, const UTF8String& temporary) {
    const std::size_t entries =
        static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(gFolder), {}));
    gSeen.push_back({point, temporary.Units(), entries, temporary.empty() ? "" : Text(temporary.Units())});
  });
  {
    File::ReplacingFile file(UTF8String(Path("a.txt")));
    if (!file.IsUnnamed()) {
      File::SetCommitHook(nullptr);
      GTEST_SKIP() << "no unnamed temporaries in " << fFolder;
    }
    Write(file, "new text");
    EXPECT_EQ(Entries(), 1u);
    file.Commit();
  }
  File::ReplacingOptions named;
  named.unnamedTemporary = false;
  File::ReplacingFile file(UTF8String(Path("a.txt")), named);
  EXPECT_FALSE(file.IsUnnamed());
  EXPECT_EQ(Entries(), 2u);
  Write(file, "newer");
  file.Commit();
  File::SetCommitHook(nullptr);

  ASSERT_EQ(gSeen.size(), 3u);
  EXPECT_EQ(gSeen[0].point, File::CommitPoint::kComplete);
  EXPECT_EQ(gSeen[0].temporary, "");
  EXPECT_EQ(gSeen[0].entries, 1u);
  EXPECT_EQ(gSeen[1].point, File::CommitPoint::kLinked);
  EXPECT_EQ(gSeen[1].entries, 2u);
  EXPECT_EQ(gSeen[1].text, "new text");
  const std::string pid = std::to_string(getpid());
  EXPECT_EQ(gSeen[1].temporary.rfind(Path(".a.txt-" + pid + "-"), 0), 0u) << gSeen[1].temporary;
  EXPECT_EQ(gSeen[1].temporary.size() - gSeen[1].temporary.rfind('-'), 11u);  // ten letters after the "-"
  EXPECT_EQ(gSeen[2].point, File::CommitPoint::kLinked);
  EXPECT_EQ(gSeen[2].text, "newer");
  EXPECT_EQ(Text(Path("a.txt")), "newer");
  EXPECT_EQ(Entries(), 1u);
}

// The output a command draws: once an error is posted, from any thread, a file of the
// scope keeps what it held, with the error as the failure and the line that names the
// file in the error's place; other files, and the same file after the scope, commit.
TEST_F(ReplacingFileTest, AnOutputWhoseDrawingPostedAnErrorKeepsItsFile) {
  TakePosted();
  std::filesystem::create_directory(Path("frames"));
  for (const char* name : {"a.png", "b.txt", "frames/f.tif"}) Put(Path(name), "old");
  const auto commit = [&](const char* name) {
    File::ReplacingFile file(UTF8String(Path(name)));
    Write(file, "new");
    file.Commit();
  };
  {
    const FileFailures::OutputScope scope({Path("a.png"), Path("frames/")});
    EXPECT_TRUE(FileFailures::OutputScope::Live());
    commit("a.png");  // nothing posted yet
    EXPECT_EQ(Text(Path("a.png")), "new");
    std::thread([] { ErrorMessages::Pending::Post(UTF8String("Cairo error 5: invalid matrix")); }).join();
    for (const char* name : {"a.png", "frames/f.tif"}) {
      SCOPED_TRACE(name);
      Put(Path(name), "old");
      try {
        FileFailures::Writing(Path(name), [&](const FileFailures::WriteWatch&) { commit(name); });
        ADD_FAILURE() << "committed";
      } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Cairo error 5: invalid matrix");
      }
      EXPECT_EQ(Text(Path(name)), "old");
    }
    commit("b.txt");
    EXPECT_EQ(Text(Path("b.txt")), "new");
    EXPECT_EQ(Entries(), 3u);
  }
  EXPECT_FALSE(FileFailures::OutputScope::Live());
  commit("a.png");
  EXPECT_EQ(Text(Path("a.png")), "new");
  // The post is shown as the first failed write's line, once.
  UTF8String text, line;
  ASSERT_TRUE(ErrorMessages::Pending::GetAndRemoveNext(text, line));
  EXPECT_EQ(text.Units(), "Cairo error 5: invalid matrix");
  EXPECT_EQ(line.Units(), "Cannot write \"" + Path("a.png") + "\": Cairo error 5: invalid matrix");
  TakePosted();
}
