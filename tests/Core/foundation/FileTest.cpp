/*
 * Checks File from the outside: error texts and exceptions, stream reads and writes, a read-only
 * file over a memory block, path helpers, folder search and whole-file transfer. Tests that touch
 * the disk build their paths with Scratch, each under its own name so that they do not collide.
 * Failures are observed by catching File::Exception where the error number matters too, or through
 * MessageOf where the text is enough. Numbers in the expected messages, such as 2 and 17, are
 * errno values.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "File.h"
#include "TestStuff.h"
#include "MessageOf.h"

namespace {

// Builds a path in the directory named by TMPDIR, or in /tmp/ when the variable is unset or empty.
// It creates nothing, and since the names are fixed, two simultaneous runs in one directory share
// their paths.
UTF8String Scratch(const char* name) {
  const char* dir = getenv("TMPDIR");
  return File::Concat(UTF8String(dir && *dir ? dir : "/tmp/"), name);
}

}  // namespace

TEST(File, RegisteredSelfTestsPass) {
  EXPECT_EQ(TestCollector::RunTestsCounting(nullptr, "TestFile"), 0u);
  EXPECT_EQ(TestCollector::RunTestsCounting(nullptr, "TestReadOnlyMemFile"), 0u);
}

TEST(File, ErrorTextsByMeaning) {
  EXPECT_EQ(File::POSIXErrorToString(ENOENT).Units(), "No such file or directory");
  EXPECT_EQ(File::POSIXErrorToString(0).Units(), "No error");
  // Numbers that differ between platforms are looked up by meaning.
  EXPECT_EQ(File::POSIXErrorToString(EAGAIN).Units(), "Resource temporarily unavailable");
  EXPECT_EQ(File::POSIXErrorToString(EDEADLK).Units(), "Resource deadlock avoided");
  EXPECT_EQ(File::POSIXErrorToString(ENOTEMPTY).Units(), "Directory not empty");
  EXPECT_EQ(File::POSIXErrorToString(EPROTO).Units(), "Protocol error");
  // Negative, unassigned and very large numbers all get the same text, and none of them may throw.
  for (int n : {-1, -22, 200, 100000}) EXPECT_EQ(File::POSIXErrorToString(n).Units(), "Unknown error") << n;
  File::Exception e = File::CreatePOSIXException(EEXIST);
  EXPECT_STREQ(e.what(), "File exists (17)");
  EXPECT_EQ(e.GetErrorNumber(), EEXIST);
}

TEST(File, MissingFileRaisesNoSuchFile) {
  const UTF8String path = Scratch("missing-file");
  // Neither mode creates a file, so both must report ENOENT.
  for (File::OpenMode mode : {File::kReadOnly, File::kReadWrite}) {
    try {
      File::Open(path, mode);
      // FAIL returns from the test function, so a missing exception also skips the remaining
      // checks.
      FAIL() << "no exception";
    } catch (const File::Exception& e) {
      EXPECT_STREQ(e.what(), "No such file or directory (2)");
      EXPECT_EQ(e.GetErrorNumber(), 2);
    }
  }
  EXPECT_EQ(MessageOf([&] { File::Delete(path); }), "No such file or directory (2)");
  // The file is still missing, yet the error is 22 and not 2: an unknown mode is refused ahead of
  // the lookup.
  EXPECT_EQ(MessageOf([&] { File::Open(path, static_cast<File::OpenMode>(3)); }), "Invalid argument (22)");
}

TEST(File, ShortReadWithoutErrorNumberIsInputOutputError) {
  const UTF8String path = Scratch("short-read");
  File::WriteFromString(path, "abc");
  auto f = File::Open(path, File::kReadOnly);
  char bytes[4];
  // Three bytes are stored and four requested. Reaching the end of a file sets no errno, so File
  // has to supply EIO itself; clearing errno first rules out a leftover value.
  errno = 0;
  try {
    f->Read(bytes, 4);
    FAIL() << "no exception";
  } catch (const File::Exception& e) {
    EXPECT_EQ(e.GetErrorNumber(), EIO);
    EXPECT_STREQ(e.what(), "Input/output error (5)");
  }
  // A stale error number from an earlier call does not leak into the message either.
  f->Seek(File::kFromStart, 0);
  errno = ENOENT;
  EXPECT_EQ(MessageOf([&] { f->Read(bytes, 4); }), "Input/output error (5)");
  EXPECT_EQ(MessageOf([&] { f->Seek(static_cast<File::SeekMode>(3), 0); }), "Invalid argument (22)");
  File::Delete(path);
}

TEST(File, ReadAfterWriteOnOneStream) {
  const UTF8String path = Scratch("read-after-write");
  auto f = File::Open(path, File::kCreateReadWrite);
  f->Write("abcdef", 6);
  f->Seek(File::kFromStart, 2);
  char two[2];
  f->Read(two, 2);
  EXPECT_EQ(std::string(two, 2), "cd");
  // Reading cd left the position at 4, so XY replaces ef. No Seek comes between the two calls,
  // which leaves the change of direction to File.
  f->Write("XY", 2);  // straight after a read
  // Grows the file from 6 bytes to 7; the added byte must read back as zero.
  f->SetSize(7);
  f->Seek(File::kFromStart, 0);
  char all[7];
  f->Read(all, 7);
  // The explicit length keeps the trailing NUL, which construction from a plain C string would
  // drop.
  EXPECT_EQ(std::string(all, 7), std::string("abcdXY\0", 7));
  f.reset();
  File::Delete(path);
}

TEST(File, ReadOnlyMemFile) {
  static const char kBlock[] = "01234567";
  // The end pointer is exclusive: kBlock + 8 leaves out the literal's terminator, so the size is
  // 8.
  File::ReadOnlyMemFile f(kBlock, kBlock + 8, "foo");
  char got[3];
  f.Seek(File::kFromEnd, -3);
  f.Read(got, 3);
  EXPECT_EQ(std::string(got, 3), "567");
  EXPECT_EQ(MessageOf([&] { f.Read(got, 1); }), "Read past end of file");
  EXPECT_EQ(f.GetPointer(), 8u);  // unchanged by the failed read

  // From 6, three bytes would end at 9, past the size of 8. The two bytes that do exist are not
  // consumed either.
  f.Seek(File::kFromStart, 6);
  EXPECT_EQ(MessageOf([&] { f.Read(got, 3); }), "Read past end of file");
  EXPECT_EQ(f.GetPointer(), 6u);
  f.Seek(File::kFromStart, -1);  // outside the block, refused only when reading
  EXPECT_EQ(MessageOf([&] { f.Read(got, 1); }), "Read past end of file");
  f.Seek(File::kFromStart, 0);
  f.Read(got, 0);
  EXPECT_EQ(f.GetPointer(), 0u);
  // With the largest 64-bit length, start address plus length wraps round to just below the start,
  // so a check on that sum alone would accept the read.
  EXPECT_EQ(MessageOf([&] { f.Read(got, ~0ull); }), "Read past end of file");
  EXPECT_EQ(MessageOf([&] { f.Write("x", 1); }), "Operation not supported on ReadOnlyMemFile");
  EXPECT_EQ(MessageOf([&] { f.SetSize(1); }), "Operation not supported on ReadOnlyMemFile");
  EXPECT_EQ(MessageOf([&] { f.Seek(static_cast<File::SeekMode>(5), 0); }),
            "Operation not supported on ReadOnlyMemFile");
}

TEST(File, PathHelpers) {
  // Concat inserts a separator unless the first part is empty, and does not merge it with one that
  // begins the second part.
  EXPECT_EQ(File::Concat("", "b").Units(), "b");
  EXPECT_EQ(File::Concat("a", "/b").Units(), "a//b");
  // The dot is required, and letter case is ignored.
  EXPECT_FALSE(File::HasExtension("tiff", "tiff"));
  EXPECT_TRUE(File::HasExtension(".tiff", "TIFF"));
  // A dot counts even inside a folder name, so everything from .b onwards is cut.
  EXPECT_EQ(File::RemoveExtension("a.b/c").Units(), "a");
  // One call removes one separator, not the whole run.
  EXPECT_EQ(File::RemoveTrailingSeparator("a//").Units(), "a/");
  EXPECT_EQ(File::RemoveTrailingSeparator("a").Units(), "a");

  UTF8String rest("kept");
  // On failure the output argument keeps its former value; GetParentOf below follows the same
  // rule.
  EXPECT_FALSE(File::IsRelativeTo("a/b/c/d", "a/c", &rest));
  EXPECT_EQ(rest.Units(), "kept");
  EXPECT_FALSE(File::IsRelativeTo("a", "a/b", &rest));
  EXPECT_TRUE(File::IsRelativeTo("a/bc", "a/b", &rest));  // a byte prefix, not a component
  EXPECT_EQ(rest.Units(), "c");

  UTF8String parent("kept");
  // GetParentOf refuses a path whose parent would be the root or the current folder, while
  // FolderOf answers "/" and "." for the same inputs.
  EXPECT_FALSE(File::GetParentOf("/a", parent));
  EXPECT_FALSE(File::GetParentOf("a", parent));
  EXPECT_EQ(parent.Units(), "kept");
  EXPECT_TRUE(File::GetParentOf("a/b/c/d", parent));
  EXPECT_EQ(parent.Units(), "a/b/c");
  EXPECT_EQ(File::FolderOf("/a").Units(), "/");
  EXPECT_EQ(File::FolderOf("a").Units(), ".");
  EXPECT_EQ(File::FolderOf("a/b").Units(), "a");

  // Results carry the tag word of the first path.
  UTF8String tagged("x/y.z");
  tagged.SetTag(7);
  EXPECT_EQ(File::Concat(tagged, UTF8String("w")).Tag(), 7u);
  EXPECT_EQ(File::NameWithoutPath(tagged).Tag(), 7u);
  EXPECT_EQ(File::RemoveExtension(tagged).Tag(), 7u);
  EXPECT_TRUE(File::IsRelativeTo(tagged, "x", &rest));
  EXPECT_EQ(rest.Tag(), 7u);
}

TEST(File, FoldersRenameAndSearch) {
  const UTF8String root = Scratch("file-test-folders");
  const UTF8String deep = File::Concat(root, "one/two");
  // Intermediate levels are created as well; nothing here makes the folder one separately.
  File::CreateFolder(deep);
  EXPECT_TRUE(File::Exist(deep));
  EXPECT_EQ(MessageOf([&] { File::CreateFolder(deep); }), "File exists (17)");
  File::CreateFolder(File::Concat(root, "three"));
  File::WriteFromString(File::Concat(root, "f.txt"), "x");
  File::Rename(File::Concat(root, "f.txt"), File::Concat(root, "g.txt"));
  EXPECT_FALSE(File::Exist(File::Concat(root, "f.txt")));
  EXPECT_FALSE(File::IsType(File::Concat(root, "g.txt"), "TEXT"));

  // The seeded entry shows that matches are appended to the vector. Sorting starts behind it,
  // because the listing order is not relied on.
  std::vector<UTF8String> found{UTF8String("earlier")};
  // Only direct children are reported: one/two is absent from the expected names.
  File::FindMatchingFiles(found, root, "*", File::kFindFolders);
  std::vector<std::string> names;
  for (const UTF8String& s : found) names.push_back(s.Units());
  std::sort(names.begin() + 1, names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"earlier", root.Units() + "/one", root.Units() + "/three"}));

  found.clear();
  File::FindMatchingFiles(found, root, ".*", File::kFindFolders);  // "." and ".." are never listed
  EXPECT_TRUE(found.empty());
  File::FindMatchingFiles(found, root, "*", File::kFindFiles);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].Units(), root.Units() + "/g.txt");
  // Finding nothing is not an error, and the entry from the previous search stays.
  File::FindMatchingFiles(found, root, "nothing*", File::kFindFiles);
  EXPECT_EQ(found.size(), 1u);
}

TEST(File, WholeFileRoundTrip) {
  const UTF8String path = Scratch("whole-file");
  std::string data(200000, '\0');
  // The low byte of i * 7 repeats every 256 positions; adding i >> 9 shifts the pattern every 512,
  // so byte 0 is 0 but byte 512 is 1. Neighbouring 512-byte blocks therefore differ, and a
  // misplaced one shows up.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + (i >> 9));
  File::WriteFromString(path, data);
  std::string back = "old";
  File::ReadToString(path, back);
  EXPECT_EQ(back, data);
  File::WriteFromString(path, "");
  // back still holds 200000 bytes here, so reading an empty file has to clear it.
  File::ReadToString(path, back);
  EXPECT_TRUE(back.empty());

  // A size limit: the whole file up to it, "File too large" beyond, before any reading.
  File::WriteFromString(path, "0123456789");
  // The limit is inclusive: 10 bytes pass with a limit of 10 and are refused with 9.
  File::ReadToString(path, back, 10);
  EXPECT_EQ(back, "0123456789");
  back = "old";
  EXPECT_EQ(MessageOf([&] { File::ReadToString(path, back, 9); }), "File too large (27)");
  EXPECT_EQ(back, "old");
  File::Delete(path);
}
