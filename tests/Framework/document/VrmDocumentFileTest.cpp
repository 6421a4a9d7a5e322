/*
 * Checks what a saved document file holds byte by byte, how the reader takes sound and damaged
 * files, and what a save leaves in the folder when it succeeds, fails, is cancelled or is killed.
 * The helpers build a header, a body and a compressed container by hand, and the tests compare
 * those bytes with a real save or hand them to the reader. Saved and Read pass the data through
 * one scratch folder and drain the posted error messages, so the errors of one step don't reach
 * the next. The write hook on HookedItem is static and stays in force for later saves until it is
 * cleared.
 */
#include "VrmDocumentFile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "CompressedStream.h"
#include "DocumentFileFixtures.h"
#include "FrameworkUtils.h"
#include "HeadlessUI.h"
#include "HexBytes.h"
#include "LZJB.h"
#include "MessageOf.h"
#include "PendingMessages.h"
#include "PersistBuffers.h"
#include "Platform.h"
#include "Preferences.h"
#include "SpecialSettings.h"
#include "VrmDocument.h"
#include "VrmDocumentPersist.h"

using namespace VrmDocumentUtils;

namespace {

// The sixteen bytes that open a file. The two constants after it are typed versions, a two-byte
// tag and then the number with its low byte first: 11 00 02 00 00 03 holds 0x03000002, which
// messages print as 3.0.0.2.
const std::string kGUID = "bd e1 0d 7e 9d c5 4d bf a9 08 5d 0b f3 27 b6 76";
const std::string kBodyStart = "11 00 02 00 00 03";
const std::string kHistoryStart = "11 00 00 00 00 03";

std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Copies without a bounds check, so the caller must make sure that from + n does not pass the end
// of the vector.
std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, std::size_t from, std::size_t n) {
  return std::vector<uint8_t>(bytes.begin() + from, bytes.begin() + from + n);
}

// Copies the bytes because the position need not be aligned for a uint32_t. Four bytes must be
// present from there, and they are taken in the machine's own byte order.
uint32_t UInt32At(const std::vector<uint8_t>& bytes, std::size_t at) {
  uint32_t v;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

// The save switches for a test, put back to their defaults after it.
class Switches {
 public:
  Switches(bool compressed, bool fast, bool embed = true) {
    Set(compressed, fast, embed);
  }
  // Sets fixed defaults, not the values found at construction, so two of these must not be nested:
  // the end of the inner one would also end the outer one's settings.
  ~Switches() { Set(true, true, true); }

 private:
  static void Set(bool compressed, bool fast, bool embed) {
    const auto prefs = Preferences::Default();
    prefs->Set<bool>("saveCompressed2", compressed);
    prefs->Set<bool>("saveCompressedFast", fast);
    prefs->Set<bool>("saveEmbedsImages", embed);
  }
};

class DocumentFile : public ::testing::Test {
 protected:
  void SetUp() override {
    Platform::ResetHeadlessUI();
    // Drops messages left by earlier code, so that the first TakePosted in a test answers only
    // what the test itself caused.
    TakePosted();
  }
  void TearDown() override {
    // Hooks capture locals of the test body by reference, and a failed ASSERT can leave the test
    // with its hook still set. It is cleared before the main loop runs, so nothing started there
    // can call into a finished test.
    HookedItem::sWriteHook = nullptr;
    Platform::RunMainLoopFor(0);
    Platform::ResetHeadlessUI();
    TakePosted();
  }

  // Saves and answers the bytes of the file.
  std::vector<uint8_t> Saved(const std::shared_ptr<Model>& model) {
    const std::string path = fFolder.Path("saved.vrm3");
    EXPECT_TRUE(PersistDocumentToFile(model, UTF8String(path)));
    EXPECT_EQ(TakePosted(), std::vector<std::string>());
    return FileBytes(path);
  }
  // Reads the bytes as a file; posted errors go to fPosted.
  std::shared_ptr<Model> Read(const std::vector<uint8_t>& bytes) {
    // Each call overwrites the same read.vrm3, so a test that lists the folder after a read must
    // expect that name as well.
    const std::string path = fFolder.Path("read.vrm3");
    WriteFileBytes(path, bytes);
    std::shared_ptr<Model> model = ReconstituteDocumentFromFile(UTF8String(path));
    fPosted = TakePosted();
    return model;
  }

  ScratchFolder fFolder;
  std::vector<std::string> fPosted;
};

// The header up to the compression flag: identifier, file version, banner.
std::vector<uint8_t> Header(const std::string& banner, bool withBanner = true) {
  std::vector<uint8_t> bytes = Hex(kGUID + (withBanner ? "11 00 01 00 00 03" : "11 00 00 00 00 03"));
  if (!withBanner) return bytes;
  bytes = Concat(bytes, Hex("15 00 11 00 00 00 00 03 0a 00 00 00 00 00"));
  for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<uint8_t>(uint64_t(banner.size()) >> (8 * i)));
  return Concat(bytes, std::vector<uint8_t>(banner.begin(), banner.end()));
}

// A body made of parts: its version, the history block when given, the word, the tree.
std::vector<uint8_t> Body(const std::shared_ptr<Model>& model, uint32_t version, bool history, uint32_t word) {
  // The reader takes the pieces in this order and nothing marks where one ends, so the version
  // must agree with the history flag: a body with the current version but no history block would
  // have its word read as history.
  std::vector<uint8_t> body = BytesOf(Written([&](PersistOStream& os) { os << PersistObjectVersion(version); }));
  if (history) body = Concat(body, BytesOf(Written([&](PersistOStream& os) { WritePersistHistoryToStream(model, os); })));
  body = Concat(body, BytesOf(Written([&](PersistOStream& os) { os << word; })));
  return Concat(body, BytesOf(Written([&](PersistOStream& os) { DeepPersistObject(os, model->GetRootObject()); })));
}

// The container is destroyed when the lambda returns, before the buffer becomes bytes, so whatever
// it writes at its end is part of the result.
std::vector<uint8_t> Contained(const std::vector<uint8_t>& body) {
  return BytesOf(Written([&](PersistOStream& os) {
    CompressedOStream container(os, CompressedOStream::kLZJB, 100);
    container.Write(body.data(), body.size());
  }));
}

// Built from the running program's own build, configuration and help address, so the expected
// bytes follow when those change.
std::string ExpectedBanner() {
  return "\r\n\r\nThis is a binary Varmolt document.\r\nGo to " + SpecialSettings::GetHelpSiteAddress().Units() +
         " for more information about Varmolt.\r\n\r\nLast saved from Build:" + FrameworkUtils::GetBuildID().Units() +
         " Config:" + FrameworkUtils::GetConfigurationID().Units() + "\r\n\r\n";
}

}  // namespace

TEST_F(DocumentFile, CompressedFileBytes) {
  const auto model = MakeTestDocument({1, 2, 3});
  AppendPersistHistory(model, "New", nullptr, 0);
  const std::vector<uint8_t> bytes = Saved(model);
  // The flag 05 00 01 says that a container follows. The container has its own tag and version,
  // and its last byte names the compression: 1 here, 2 when the fast switch is off.
  const std::vector<uint8_t> header = Concat(Header(ExpectedBanner()), Hex("05 00 01 19 00 11 00 01 00 00 03 06 00 01"));
  // Must hold before the slice below, which would otherwise run past the end of a short file.
  ASSERT_GT(bytes.size(), header.size());
  EXPECT_EQ(Slice(bytes, 0, header.size()), header);

  // Blocks of a typed raw length, a typed packed length and the packed bytes, up to the
  // typed end marker at the very end.
  std::vector<uint8_t> body;
  std::size_t at = header.size();
  for (;;) {
    ASSERT_EQ(Slice(bytes, at, 2), Hex("0a 00"));
    const uint32_t raw = UInt32At(bytes, at + 2);
    at += 6;
    // The end marker is a raw length of zero with no packed length after it, so the loop has to
    // stop before it reads a second number.
    if (raw == 0) break;
    ASSERT_EQ(Slice(bytes, at, 2), Hex("0a 00"));
    const uint32_t packed = UInt32At(bytes, at + 2);
    at += 6;
    // Keeps the decompressor inside the file when a length is wrong.
    ASSERT_LE(at + packed, bytes.size());
    std::vector<unsigned char> block;
    ASSERT_TRUE(LZJBUncompressBlock(bytes.data() + at, packed, block));
    ASSERT_EQ(block.size(), raw);
    body = Concat(body, block);
    at += packed;
  }
  EXPECT_EQ(at, bytes.size());
  EXPECT_EQ(Slice(body, 0, 12), Hex(kBodyStart + kHistoryStart));
  // Comparing with a body written piece by piece also fixes the word between history and tree at 0
  // for a normal save.
  EXPECT_EQ(body, Body(model, kDocumentBodyVersion, true, 0));
}

TEST_F(DocumentFile, SaveSwitches) {
  const auto model = MakeTestDocument({5});
  const std::size_t flagAt = Header(ExpectedBanner()).size();
  // The fast switch matters only for compressed files: with compression off both rows expect the
  // same bytes, where the body starts right after the flag.
  const struct Row {
    bool compressed, fast;
    std::string afterHeader;
  } rows[] = {
      {true, true, "05 00 01 19 00 11 00 01 00 00 03 06 00 01"},
      {true, false, "05 00 01 19 00 11 00 01 00 00 03 06 00 02"},
      {false, true, "05 00 00 " + kBodyStart + " " + kHistoryStart},
      {false, false, "05 00 00 " + kBodyStart + " " + kHistoryStart},
  };
  for (const Row& row : rows) {
    // Lives until the end of the pass, so the defaults are back before the next row sets its own
    // values.
    const Switches switches(row.compressed, row.fast);
    const std::vector<uint8_t> bytes = Saved(model);
    const std::vector<uint8_t> expected = Hex(row.afterHeader);
    EXPECT_EQ(Slice(bytes, flagAt, expected.size()), expected) << row.compressed << row.fast;
    const auto back = Read(bytes);
    ASSERT_TRUE(back) << row.compressed << row.fast;
    EXPECT_EQ(ValuesOf(back), std::vector<int>{5});
  }
}

TEST_F(DocumentFile, ReadModelHasHistoryAndNothingToUndo) {
  const auto model = MakeTestDocument({7, 8});
  AppendPersistHistory(model, "New", nullptr, 1000);
  AppendPersistHistory(model, "Save", "Document", 2000);
  const auto back = Read(Saved(model));
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->IsOnOwningThread());
  EXPECT_EQ(ValuesOf(back), (std::vector<int>{7, 8}));
  EXPECT_EQ(back->GetPersistHistory(), model->GetPersistHistory());
  EXPECT_EQ(back->GetRootObject()->GetClassID(), ClassID("Document"));
  // Rebuilding a tree moves objects inside a transaction, which would normally leave something to
  // undo. A model read from a file must come out without it, or the user's first undo would take
  // the document apart.
  EXPECT_FALSE(back->GetTransactionManager()->CanUndo());
  EXPECT_FALSE(back->GetTransactionManager()->CanRedo());
  EXPECT_EQ(back->GetTransactionManager()->GetTransactionDepth(), 0u);
  // A short save opens no progress window.
  EXPECT_TRUE(Platform::TakeShownProgressWindows().empty());
}

TEST_F(DocumentFile, ReadingVariants) {
  const auto model = MakeTestDocument({4});
  AppendPersistHistory(model, "New", nullptr, 1000);
  const std::vector<uint8_t> body = Body(model, kDocumentBodyVersion, true, 0);
  const std::string banner = ExpectedBanner();
  const struct Row {
    const char* what;
    std::vector<uint8_t> bytes;
    std::string error;  // "" when the document reads
    bool history;
  } rows[] = {
      {"a plain body", Concat(Header(banner), Concat(Hex("05 00 00"), body)), "", true},
      {"no banner in version 3.0.0.0", Concat(Header(banner, false), Concat(Hex("05 00 00"), body)), "", true},
      {"an empty banner", Concat(Header(""), Concat(Hex("05 00 00"), body)), "", true},
      {"any non-zero flag selects the container", Concat(Header(banner), Concat(Hex("05 00 7f"), Contained(body))), "", true},
      {"no history in body version 3.0.0.1",
       Concat(Header(banner), Concat(Hex("05 00 00"), Body(model, kDocumentBodyVersionWithoutHistory, false, 0))), "",
       false},
      {"any word", Concat(Header(banner), Concat(Hex("05 00 00"), Body(model, kDocumentBodyVersion, true, 0xdeadbeef))),
       "", true},
      {"another identifier", Concat(Hex("bd e1 0d 7e 9d c5 4d bf a9 08 5d 0b f3 27 b6 77"), Slice(body, 0, 40)),
       "Not a valid Varmolt document file", false},
      {"fewer bytes than an identifier", Hex("bd e1 0d 7e"), "Not a valid Varmolt document file", false},
      {"a body cut short", Concat(Header(banner), Concat(Hex("05 00 00"), Slice(body, 0, body.size() - 3))),
       "The file ends early and may have been damaged.", false},
      {"a container cut short",
       Slice(Concat(Header(banner), Concat(Hex("05 00 01"), Contained(body))), 0, Header(banner).size() + 40),
       "The file ends early and may have been damaged.", false},
      {"an unknown file version",
       Concat(Hex(kGUID + "11 00 02 00 00 03 05 00 00"), body),
       "Found unexpected object version 3.0.0.2.  You may need a newer version of Varmolt to read this data.", false},
      {"an unknown body version",
       Concat(Header(banner), Concat(Hex("05 00 00"), Body(model, 0x03000003, true, 0))),
       "Found unexpected object version 3.0.0.3.  You may need a newer version of Varmolt to read this data.", false},
  };
  for (const Row& row : rows) {
    const auto back = Read(row.bytes);
    if (row.error.empty()) {
      ASSERT_TRUE(back) << row.what;
      EXPECT_EQ(fPosted, std::vector<std::string>()) << row.what;
      EXPECT_EQ(ValuesOf(back), std::vector<int>{4}) << row.what;
      EXPECT_EQ(back->GetPersistHistory().size(), row.history ? 1u : 0u) << row.what;
      EXPECT_FALSE(back->GetTransactionManager()->CanUndo()) << row.what;
    } else {
      EXPECT_FALSE(back) << row.what;
      EXPECT_EQ(fPosted, std::vector<std::string>{row.error}) << row.what;
    }
  }
}

TEST_F(DocumentFile, EmbedImagesSwitch) {
  const auto model = MakeTestDocument({}, 40, 30);
  // Without embedding, the item itself must still be read back and only its image is absent, so
  // the cast to EditionItem is checked in both passes.
  for (bool embed : {true, false}) {
    const Switches switches(true, true, embed);
    const auto back = Read(Saved(model));
    ASSERT_TRUE(back);
    const auto item = std::dynamic_pointer_cast<EditionItem>(VrmDocumentUtils::GetEnclosingGroupOf(back)->GetChild(0));
    ASSERT_TRUE(item);
    ASSERT_EQ(static_cast<bool>(item->GetImage()), embed);
    if (embed) {
      EXPECT_EQ(item->GetImage()->GetWidth(0), 40u);
    }
  }
}

// Saving writes a new file beside the target and renames it over the target once it
// is complete; a failed, cancelled or impossible save leaves the target as it was.
TEST_F(DocumentFile, SavingReplacesTheTargetOnlyWhenComplete) {
  const std::string target = fFolder.Path("map.vrm3");
  const std::vector<uint8_t> old = {'o', 'l', 'd'};
  WriteFileBytes(target, old);
  // The rename puts a new file in the target's place, so the old permissions survive only if the
  // save carries them over. The mode 0640 is set here to be checked after the save.
  chmod(target.c_str(), 0640);

  // While the body is written, the target is untouched and nothing lies beside it: the
  // temporary has no name until it is complete.
  const auto model = MakeTestDocument({1});
  std::vector<std::string> during;
  std::vector<uint8_t> targetDuring;
  HookedItem::sWriteHook = [&] {
    during = fFolder.Names();
    targetDuring = FileBytes(target);
  };
  ASSERT_TRUE(PersistDocumentToFile(model, UTF8String(target)));
  HookedItem::sWriteHook = nullptr;
  EXPECT_EQ(targetDuring, old);
  EXPECT_EQ(during, std::vector<std::string>{"map.vrm3"});
  EXPECT_EQ(fFolder.Names(), std::vector<std::string>{"map.vrm3"});
  struct stat info;
  ASSERT_EQ(stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  const std::vector<uint8_t> saved = FileBytes(target);
  ASSERT_TRUE(Read(saved));

  // A writer that fails: its error is posted, the file is as it was.
  const auto failing = MakeTestDocument({2});
  // Makes the item's writer throw in the middle of the body, after the save has begun its output.
  std::static_pointer_cast<TestItem>(VrmDocumentUtils::GetEnclosingGroupOf(failing)->GetChild(0))->fFailSnapshots = true;
  EXPECT_FALSE(PersistDocumentToFile(failing, UTF8String(target)));
  EXPECT_EQ(TakePosted(), std::vector<std::string>{"snapshot failed"});
  EXPECT_EQ(FileBytes(target), saved);
  const std::vector<std::string> kept = {"map.vrm3", "read.vrm3"};  // the target and the copy read above
  EXPECT_EQ(fFolder.Names(), kept);

  // A file that cannot be made: the error is posted and false comes back.
  EXPECT_FALSE(PersistDocumentToFile(MakeTestDocument({3}), UTF8String(fFolder.Path("missing/map.vrm3"))));
  EXPECT_EQ(TakePosted(), std::vector<std::string>{"No such file or directory (2)"});
  EXPECT_EQ(fFolder.Names(), kept);
}

// A save killed while it writes leaves nothing of its temporary; the next complete save
// leaves the temporaries of running writers and of other targets alone.
TEST_F(DocumentFile, AKilledSaveLeavesNoTemporary) {
  const std::string target = fFolder.Path("map.vrm3");
  ASSERT_TRUE(PersistDocumentToFile(MakeTestDocument({1}), UTF8String(target)));
  // The first name carries the id of this test's parent process, which is alive, and so looks like
  // the temporary of a running writer of the same target. The second belongs to another target,
  // atlas.vrm3.
  const std::string running = ".map.vrm3-" + std::to_string(getppid()) + "-1700000000-XXXXa1B2c3";
  const std::string other = ".atlas.vrm3-99999999-1700000000-XXXXa1B2c3";
  for (const std::string& name : {running, other}) WriteFileBytes(fFolder.Path(name), {'x'});

  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Writes part of the body, says so and waits for its end.
    const auto model = MakeTestDocument({2, 3});
    // Set after the fork, so only the child's copy of the static changes and the parent's later
    // save runs without a hook.
    HookedItem::sWriteHook = [&] {
      const char byte = 1;
      if (write(ready[1], &byte, 1) != 1) _exit(2);
      // A signal handler can make pause return, hence the loop: the child must stay inside the
      // save until it is killed.
      for (;;) pause();
    };
    PersistDocumentToFile(model, UTF8String(target));
    // Ends the child at once, so it neither runs the remaining tests nor destroys the fixture
    // whose folder the parent still uses.
    _exit(3);
  }
  // The parent has to close its own write end first. If the child ends without a byte, read then
  // answers 0 and the test fails instead of waiting forever.
  close(ready[1]);
  char byte = 0;
  const bool writing = read(ready[0], &byte, 1) == 1;
  close(ready[0]);
  // The child is killed and reaped before the result of the read is asserted, so a failure there
  // leaves no process behind.
  kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(writing);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  // The killed save's temporary had no name: nothing of it is left.
  EXPECT_EQ(fFolder.Names(), (std::vector<std::string>{other, running, "map.vrm3"}));

  ASSERT_TRUE(PersistDocumentToFile(MakeTestDocument({4}), UTF8String(target)));
  EXPECT_EQ(fFolder.Names(), (std::vector<std::string>{other, running, "map.vrm3"}));
  const auto back = Read(FileBytes(target));
  ASSERT_TRUE(back);
  EXPECT_EQ(ValuesOf(back), std::vector<int>{4});
}

TEST_F(DocumentFile, CancelledSave) {
  const std::string target = fFolder.Path("map.vrm3");
  WriteFileBytes(target, {'o', 'l', 'd'});
  const auto model = MakeTestDocument({1});
  // The writer outlasts the progress window's delay; the window's first update presses Cancel.
  HookedItem::sWriteHook = [] {
    // Waits at most about ten seconds, 1000 times 10 ms, so a cancel that never arrives fails the
    // test instead of hanging it.
    for (int i = 0; i < 1000; ++i) {
      check_current_thread_cancel_flag();
      sleep_milliseconds(10);
    }
  };
  Platform::QueueProgressCancel(0);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(PersistDocumentToFile(model, UTF8String(target)));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Saving document\n");
  // A cancel is the user's wish and not an error: the save answers false but posts no message.
  EXPECT_EQ(TakePosted(), std::vector<std::string>());
  EXPECT_EQ(FileBytes(target), (std::vector<uint8_t>{'o', 'l', 'd'}));
  EXPECT_EQ(fFolder.Names(), std::vector<std::string>{"map.vrm3"});
  const auto shown = Platform::TakeShownProgressWindows();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(shown[0].cancelled);
  EXPECT_EQ(shown[0].steps.at(0).label.Units(), "Saving document");
  EXPECT_EQ(shown[0].steps.at(0).percent, -1);
}

TEST_F(DocumentFile, BodyWithoutProgressRaisesToTheCaller) {
  const auto model = MakeTestDocument({1});
  std::static_pointer_cast<TestItem>(VrmDocumentUtils::GetEnclosingGroupOf(model)->GetChild(0))->fFailSnapshots = true;
  PersistMemIOBuffer buffer;
  PersistMemOStream os(buffer);
  // With the last argument false there is no progress window and nobody posts the error, so the
  // exception has to reach the caller unchanged.
  EXPECT_THROW(PersistDocumentToStream(model, os, false), std::runtime_error);
  PersistMemIOBuffer empty;
  PersistMemIStream is(empty);
  EXPECT_THROW(ReconstituteDocumentFromStream(is, false), std::exception);
  EXPECT_EQ(TakePosted(), std::vector<std::string>());
  EXPECT_EQ(MessageOf([] { ThrowBadVersion(); }), "Document requires a newer version of Varmolt to read");
}
