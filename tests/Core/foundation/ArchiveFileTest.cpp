/*
 * Checks the archive format from both ends: a Writer lays sub-files into a file, the raw bytes are
 * compared with fixed offsets, and a Reader then opens the same file again. Later tests damage a
 * good archive's bytes on disk and look at how the Reader answers, either by reporting itself
 * unreadable or by throwing a certain message. The layout they rely on is a 48-byte head, the
 * sub-file contents, a table of contents and a 16-byte trailer that repeats the leading
 * identifier. Each test writes its own scratch file, so none depends on another's output.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ArchiveFile.h"
#include "MessageOf.h"
#include "TestStuff.h"

using namespace ArchiveFile;

namespace {

const unsigned char kKind[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// An unset TMPDIR and an empty one both fall back to /tmp; without the test for an empty value the
// path would land in the root directory.
std::string ScratchPath(const char* name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir && *dir ? dir : "/tmp") + "/" + name;
}

std::string Bytes(const std::string& path) {
  std::string out;
  File::ReadToString(path, out);
  return out;
}

// Reads n bytes as a little-endian number, starting from the highest byte: {0x02, 0x01} gives
// 0x01, then 0x0102 = 258. The cast to unsigned char keeps bytes from 0x80 up from being
// sign-extended into the upper bits. The caller must make sure that at + n stays within the
// string, and n is at most 8.
uint64_t LE(const std::string& bytes, size_t at, int n) {
  uint64_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

// Writes an archive with the given sub-files (name, content) and returns its bytes.
std::string WriteArchive(const std::string& path, const std::vector<std::pair<std::string, std::string>>& subs) {
  {
    // The inner scope destroys the writer before the bytes are read back, so the returned string
    // is taken after the writer has let go of the file.
    Writer writer(File::Open(path, File::kCreateReadWrite), kKind);
    for (const auto& s : subs) {
      auto w = writer.BeginSubFile(s.first);
      if (!s.second.empty()) w->Write(s.second.data(), s.second.size());
      writer.EndSubFile(w);
    }
    writer.Finalize();
  }
  return Bytes(path);
}

}  // namespace

TEST(ArchiveFile, EmptyArchiveLayout) {
  const std::string path = ScratchPath("empty.archive");
  const std::string bytes = WriteArchive(path, {});
  // 48 bytes of head, 1 of table format, 4 of count and 16 of trailer make 69. This is an ASSERT
  // because the checks below index up to the last of these bytes.
  ASSERT_EQ(bytes.size(), 69u);
  const unsigned char kFormat[16] = {0xBC, 0x47, 0x96, 0x28, 0x4E, 0xE1, 0x41, 0x66,
                                     0x80, 0xE1, 0x43, 0x2C, 0xBB, 0xCD, 0xBE, 0x52};
  EXPECT_EQ(0, std::memcmp(gArchiveFormatGUID, kFormat, 16));
  EXPECT_EQ(0, std::memcmp(bytes.data(), kFormat, 16));
  EXPECT_EQ(0, std::memcmp(bytes.data() + 16, kKind, 16));
  // The head holds the table's offset at byte 32. With no sub-files the table follows the head
  // directly, at 48.
  EXPECT_EQ(LE(bytes, 32, 8), 48u);
  EXPECT_EQ(LE(bytes, 40, 8), 0u);
  EXPECT_EQ(bytes[48], 0);
  EXPECT_EQ(LE(bytes, 49, 4), 0u);
  EXPECT_EQ(0, std::memcmp(bytes.data() + 53, kFormat, 16));
  Reader reader(File::Open(path, File::kReadOnly), kKind);
  ASSERT_TRUE(reader.IsReadable());
  EXPECT_EQ(reader.NumSubFiles(), 0u);
}

TEST(ArchiveFile, SubFilesFollowTheHeadInOrder) {
  const std::string path = ScratchPath("two.archive");
  const std::string bytes = WriteArchive(path, {{"abc", "xyz"}, {"e", ""}});
  EXPECT_EQ(bytes.substr(48, 3), "xyz");
  EXPECT_EQ(LE(bytes, 32, 8), 51u);
  // Table: format 0, count 2, then "abc" at 48 size 3 and "e" at 51 size 0.
  EXPECT_EQ(bytes[51], 0);
  EXPECT_EQ(LE(bytes, 52, 4), 2u);
  // An entry is a 2-byte name length, the name, an 8-byte offset and an 8-byte size. "abc" takes 2
  // + 3 + 8 + 8 = 21 bytes, from 56 to 77, and "e" takes 19, up to 96, where the trailer starts.
  EXPECT_EQ(LE(bytes, 56, 2), 3u);
  EXPECT_EQ(bytes.substr(58, 3), "abc");
  EXPECT_EQ(LE(bytes, 61, 8), 48u);
  EXPECT_EQ(LE(bytes, 69, 8), 3u);
  EXPECT_EQ(LE(bytes, 77, 2), 1u);
  EXPECT_EQ(LE(bytes, 80, 8), 51u);
  EXPECT_EQ(LE(bytes, 88, 8), 0u);
  EXPECT_EQ(bytes.size(), 96u + 16u);

  Reader reader(File::Open(path, File::kReadOnly), kKind);
  ASSERT_TRUE(reader.IsReadable());
  EXPECT_EQ(reader.SubFileSize(1), 0u);
  auto sub = reader.AccessSubFile(0u);
  char two[2];
  sub->Seek(File::kFromStart, 2);
  // One byte is left at position 2, so asking for two throws. The one-byte read that follows still
  // gets 'z', which shows that the failed read did not move the position.
  EXPECT_EQ(MessageOf([&] { sub->Read(two, 2); }), "Read past end of archive subfile");
  sub->Read(two, 1);
  EXPECT_EQ(two[0], 'z');
  sub->Seek(File::kFromEnd, -1);
  sub->Read(two, 1);
  EXPECT_EQ(two[0], 'z');
  sub->Read(two, 0);  // nothing at the end is fine
  EXPECT_EQ(MessageOf([&] { sub->Write("q", 1); }), "Archive subfile is read only");
  EXPECT_EQ(MessageOf([&] { sub->SetSize(1); }), "Archive subfile is read only");
  // Indexes run from 0 to 1 here, so 2 is the first one out of range.
  EXPECT_EQ(MessageOf([&] { reader.SubFileName(2); }), "Archive subfile not found");
  EXPECT_EQ(MessageOf([&] { reader.AccessSubFile(std::string("x")); }), "Archive subfile \"x\" not found");
}

TEST(ArchiveFile, WriterErrors) {
  const std::string path = ScratchPath("writer.archive");
  Writer writer(File::Open(path, File::kCreateReadWrite), kKind);
  EXPECT_EQ(MessageOf([&] { writer.BeginSubFile(""); }), "Cannot add unnamed subfile to archive");
  auto a = writer.BeginSubFile("a");
  // "a" is still open at this point. The refused call must not end it, because the write to it
  // below has to succeed.
  EXPECT_EQ(MessageOf([&] { writer.BeginSubFile("a"); }), "Cannot add duplicate subfile names to archive");
  EXPECT_EQ(MessageOf([&] { a->Seek(File::kFromStart, -1); }), "Invalid archive subfile seek");
  EXPECT_EQ(MessageOf([&] { a->Seek(File::kFromCurrent, -1); }), "Invalid archive subfile seek");
  a->Write("12", 2);
  writer.EndSubFile(a);
  for (auto op : std::vector<std::function<void()>>{[&] { a->Write("3", 1); }, [&] { a->GetSize(); },
                                                      [&] { a->Seek(File::kFromStart, 0); }})
    EXPECT_EQ(MessageOf(op), "Stale archve subfile access");
  // The table stores a name's length in two bytes, so 65535 is the longest that fits and 65536 is
  // one too many. The lambda runs all three calls, so the test does not fix which of them throws.
  EXPECT_EQ(MessageOf([&] { writer.BeginSubFile(std::string(65536, 'n'))->Write("x", 1); writer.Finalize(); }),
            "Archive subfile name too long");
}

TEST(ArchiveFile, FinalizeRecordsTheSizeOfAnOpenSubFile) {
  const std::string path = ScratchPath("open.archive");
  {
    Writer writer(File::Open(path, File::kCreateReadWrite), kKind);
    auto first = writer.BeginSubFile("first");
    first->Write("12345", 5);
    auto second = writer.BeginSubFile("second");  // ends "first"
    EXPECT_EQ(MessageOf([&] { first->Write("6", 1); }), "Stale archve subfile access");
    second->Write("abcd", 4);
    // Finalize ends "second" without an EndSubFile call, so its size of 4 reaches the table and
    // its handle goes stale.
    writer.Finalize();
    EXPECT_EQ(MessageOf([&] { second->Write("e", 1); }), "Stale archve subfile access");
  }
  Reader reader(File::Open(path, File::kReadOnly), kKind);
  ASSERT_TRUE(reader.IsReadable());
  EXPECT_EQ(reader.SubFileSize(0), 5u);
  EXPECT_EQ(reader.SubFileSize(1), 4u);
  std::string got(4, '\0');
  reader.AccessSubFile(std::string("second"))->Read(got.data(), 4);
  EXPECT_EQ(got, "abcd");
}

TEST(ArchiveFile, ReaderRefusesOtherFiles) {
  const std::string path = ScratchPath("refuse.archive");
  const std::string good = WriteArchive(path, {});
  unsigned char otherKind[16];
  std::memcpy(otherKind, kKind, 16);
  // Just the last byte differs from kKind, so a comparison that stopped short of 16 bytes would
  // let this kind through.
  otherKind[15] = 15;
  const std::vector<std::pair<std::string, const unsigned char*>> cases = {
      {good, otherKind},
      {good.substr(0, 31), kKind},                                           // shorter than the head
      {std::string(1, char(good[0] ^ 1)) + good.substr(1), kKind},           // no leading identifier
  };
  for (const auto& c : cases) {
    File::WriteFromString(path, c.first);
    Reader reader(File::Open(path, File::kReadOnly), c.second);
    EXPECT_FALSE(reader.IsReadable());
    // Queries on an unreadable reader throw instead of reaching for a missing table.
    EXPECT_THROW(reader.NumSubFiles(), std::exception);
    EXPECT_THROW(reader.FindSubFile("a", nullptr), std::exception);
    EXPECT_THROW(reader.AccessSubFile(0u), std::exception);
  }
}

// An archive of the kind that does not end with its trailer was cut short, and says so.
TEST(ArchiveFile, ReaderOfACutArchiveSaysItEndsEarly) {
  const std::string path = ScratchPath("cut.archive");
  const std::string good = WriteArchive(path, {});
  // Three ways to lose the trailer: its last byte is gone, nothing is left but the two
  // identifiers, or the length is right at 69 but the last 16 bytes are wrong. 32 bytes are enough
  // to recognise the kind, whereas 31 in the test above merely give an unreadable reader.
  for (const std::string& bytes : {good.substr(0, 68), good.substr(0, 32), good.substr(0, 53) + std::string(16, 'x')}) {
    File::WriteFromString(path, bytes);
    EXPECT_EQ(MessageOf([&] { Reader(File::Open(path, File::kReadOnly), kKind); }),
              "The file ends early and may have been damaged.")
        << bytes.size();
  }
}

TEST(ArchiveFile, ReaderChecksTheTableOfContents) {
  const std::string path = ScratchPath("toc.archive");
  const std::string good = WriteArchive(path, {{"abc", "xyz"}});
  // Returns a copy of the good archive with some bytes overwritten, so every case has a single
  // damaged field. The length and the trailer stay intact, which lets the reader get past the
  // check for a cut file and reach the table.
  auto patched = [&](size_t at, std::vector<unsigned char> bytes) {
    std::string b = good;
    for (size_t i = 0; i < bytes.size(); ++i) b[at + i] = static_cast<char>(bytes[i]);
    return b;
  };
  // The head's 48 bytes plus the 3 of "xyz". From here the format is at +0, the count at +1, the
  // name length at +5, the name at +7, the sub-file's offset at +10 and its size at +18.
  const size_t table = 51;
  const struct {
    std::string bytes;
    const char* message;
  } cases[] = {
      {patched(table, {1}), "This version of Varmolt is too old to read the archive file"},
      {patched(table + 1, {0xFF, 0xFF, 0xFF, 0xFF}), "Archive file is damaged"},          // count
      {patched(32, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}), "Archive file is damaged"},  // offset
      {patched(32, {0x10, 0, 0, 0, 0, 0, 0, 0}), "Archive file is damaged"},            // inside the head
      {patched(table + 5, {0xFF, 0xFF}), "Archive file is damaged"},                     // name length
      {patched(table + 10, {0xF0, 0xFF, 0xFF, 0xFF}), "Archive file is damaged"},       // sub-file offset
      {patched(table + 18, {0xFF, 0xFF, 0xFF, 0xFF}), "Archive file is damaged"},       // sub-file size
  };
  for (const auto& c : cases) {
    File::WriteFromString(path, c.bytes);
    EXPECT_EQ(MessageOf([&] { Reader reader(File::Open(path, File::kReadOnly), kKind); }), c.message);
  }
}

TEST(ArchiveFile, SelfTestPasses) {
  std::vector<std::string> failures;
  EXPECT_EQ(TestCollector::RunTestsCounting(&failures, "TestArchiveFile"), 0u);
  // The streamed operand is evaluated only when the check fails, so failures[0] is not touched
  // while the list is empty.
  EXPECT_TRUE(failures.empty()) << failures[0];
}
