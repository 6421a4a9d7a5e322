/*
 * Checks preference values at three levels: a typed record in memory, a store written to a file of
 * its own, and the default file that Preferences shares with VrmPrefs. Expected results are often
 * raw bytes, so a change of the stored format fails here even if writing and reading still agree
 * with each other. Tests on separate files work in scratch folders, while those on the default
 * file use its real path and one store that outlives each test. These therefore drain pending
 * messages first and change a setting relative to its current value. The damaged files come from
 * patching the bytes of a good one at a known offset.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

#include "ErrorMessages.h"
#include "File.h"
#include "Formatting.h"
#include "HexBytes.h"
#include "MessageOf.h"
#include "Preferences.h"
#include "SpecialFolders.h"

namespace {

// Builds the string from the iterator range, so zero bytes inside the record are kept and its full
// length can be compared.
std::string Bytes(const PersistMemIOBuffer& buffer) { return std::string(buffer.fBuffer.begin(), buffer.fBuffer.end()); }

std::string FileBytes(const UTF8String& path) {
  std::string text;
  File::ReadToString(path, text);
  return text;
}

// Discards messages that earlier tests left in the shared queue. Without this, a later check that
// the queue is empty, or that its next message is the expected one, could fail for an unrelated
// reason.
void DrainPending() {
  UTF8String text;
  while (ErrorMessages::Pending::GetAndRemoveNext(text)) {
  }
}

// Deletes what an earlier run left under the same name before creating the folder, because several
// tests count or list the entries in it. The folder itself stays behind after the test, so each
// caller needs a name of its own.
std::string ScratchFolder(const char* name) {
  const std::string folder = File::Concat(File::GetSpecialFolder(File::kTemporaryFolder), UTF8String(name)).Units();
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

TEST(PreferenceStore, TypedValuesAndTheDirtyFlag) {
  PreferenceStore store;
  EXPECT_FALSE(store.IsDirty());
  EXPECT_TRUE(store.Get<bool>("flag", true));
  EXPECT_FALSE(store.Has<bool>("flag"));
  store.Set<bool>("flag", true);
  EXPECT_TRUE(store.IsDirty());
  EXPECT_TRUE(store.Get<bool>("flag", false));

  PersistMemIOBuffer record;
  ASSERT_TRUE(store.GetInternal("flag", record));
  // The length 15 is passed because the literal contains zero bytes, at the first of which a plain
  // conversion would stop. The record has the version in bytes 0 to 5, the tagged type id in bytes
  // 6 to 11 and the tagged value in bytes 12 to 14, numbers being stored low byte first.
  EXPECT_EQ(Bytes(record), std::string("\x11\x00\x00\x00\x00\x03\x12\x00\x0F\x00\x00\x00\x0F\x00\x01", 15));

  PersistMemIOBuffer out;
  {
    PersistMemOStream stream(out);
    store.PersistTo(stream);
  }
  // Writing the store out is what clears the flag, even when the target is only a buffer in
  // memory.
  EXPECT_FALSE(store.IsDirty());
  store.Set<bool>("flag", true);  // the same value still dirties
  EXPECT_TRUE(store.IsDirty());

  // A value read under another type gives the default.
  store.Set<double>("number", 2.5);
  // The stored double is neither converted nor removed by the mismatched read: the next line still
  // finds 2.5.
  EXPECT_EQ(store.Get<unsigned int>("number", 9u), 9u);
  EXPECT_EQ(store.Get<double>("number", 0.0), 2.5);
  EXPECT_TRUE(store.Has<double>("number"));
  EXPECT_FALSE(store.Has<unsigned int>("number"));

  // A record with another version, or one that is cut short, gives the default and stays.
  PersistMemIOBuffer odd(record);
  odd.fBuffer[2] = 1;  // version 0x03000001
  odd.UpdateBufferVariables();
  store.SetInternal("odd", odd);
  PersistMemIOBuffer cut(record);
  // Of the 15 bytes, 13 remain: version and type id are whole, but the cut falls inside the
  // two-byte tag before the value. The type therefore matches and only reading the value fails.
  cut.fBuffer.resize(13);
  cut.UpdateBufferVariables();
  store.SetInternal("cut", cut);
  EXPECT_TRUE(store.Get<bool>("odd", true));
  // The record was made from true, so getting false shows that the default was used and not the
  // stored value.
  EXPECT_FALSE(store.Get<bool>("cut", false));
  EXPECT_FALSE(store.Has<bool>("odd"));
  PersistMemIOBuffer back;
  ASSERT_TRUE(store.GetInternal("odd", back));
  EXPECT_EQ(back, odd);

  // Strings and containers of strings.
  store.Set<UTF8String>("text", UTF8String("abc"));
  EXPECT_EQ(store.Get<UTF8String>("text", UTF8String()).Units(), "abc");
  std::vector<UTF8String> list{UTF8String("x"), UTF8String("y")};
  store.Set("list", list);
  EXPECT_EQ(store.Get("list", std::vector<UTF8String>()), list);
  EXPECT_TRUE(store.Has<std::vector<unsigned int>>("list"));  // containers share the id 0
  // Has compares only the id in the record, so it accepts a vector with other elements. Get goes
  // on to read the elements, finds strings where numbers are wanted and falls back to the whole
  // default, not to a partly filled vector.
  EXPECT_TRUE(store.Get("list", std::vector<unsigned int>{5}) == std::vector<unsigned int>{5});
  EXPECT_EQ(store.Get<unsigned long long>("big", 5ull), 5ull);
  // 2^40 needs more than 32 bits, so a value narrowed on its way through the record would come
  // back as 0.
  store.Set<unsigned long long>("big", 1ull << 40);
  EXPECT_EQ(store.Get<unsigned long long>("big", 5ull), 1ull << 40);
  PersistMemIOBuffer big;
  ASSERT_TRUE(store.GetInternal("big", big));
  EXPECT_EQ(Bytes(big).substr(8, 4), std::string("\x0C\x00\x00\x00", 4));  // type id 12

  // Plane values carry the ids 20 and 19.
  store.Set<Rect2>("window", Rect2(1, 2, 3, 4));
  store.Set<Vector2>("origin", Vector2(5, 6));
  const Rect2 r = store.Get<Rect2>("window", Rect2());
  EXPECT_TRUE(r.x0 == 1 && r.y0 == 2 && r.x1 == 3 && r.y1 == 4);
  EXPECT_EQ(store.Get<Vector2>("origin", Vector2()).y, 6.0);
  // A rectangle is not readable as a vector although both consist of doubles, since the ids 20 and
  // 19 differ.
  EXPECT_FALSE(store.Has<Vector2>("window"));
  PersistMemIOBuffer plane;
  ASSERT_TRUE(store.GetInternal("window", plane));
  EXPECT_EQ(Bytes(plane).substr(8, 4), std::string("\x14\x00\x00\x00", 4));
  ASSERT_TRUE(store.GetInternal("origin", plane));
  EXPECT_EQ(Bytes(plane).substr(8, 4), std::string("\x13\x00\x00\x00", 4));
}

// What a missing file reads as: every value the default it was first read with while
// absent. A value set without being read, or set to another value, or of another type,
// is a change.
TEST(PreferenceStore, HoldsOnlyTheDefaultsItsValuesWereReadWith) {
  PreferenceStore store;
  EXPECT_TRUE(store.HoldsOnlyDefaultsRead());  // empty
  // Reading the absent key returns 20 and also notes it as the default for "steps". The later Set
  // calls are compared with this note.
  EXPECT_EQ(store.Get<unsigned int>("steps", 20), 20u);
  EXPECT_TRUE(store.Get<bool>("visible", true));
  store.Set<unsigned int>("steps", 20);
  store.Set<bool>("visible", true);
  EXPECT_TRUE(store.IsDirty());
  EXPECT_TRUE(store.HoldsOnlyDefaultsRead());
  EXPECT_EQ(store.Get<unsigned int>("steps", 7), 20u);  // present: its default is not noted
  store.Set<unsigned int>("steps", 21);
  // One value that differs from its noted default is enough, although "visible" still matches.
  // Setting 20 again makes the answer true once more, so it follows from the present values and
  // not from the history of changes.
  EXPECT_FALSE(store.HoldsOnlyDefaultsRead());
  store.Set<unsigned int>("steps", 20);
  EXPECT_TRUE(store.HoldsOnlyDefaultsRead());
  store.Set<int>("steps", 20);  // another type
  EXPECT_FALSE(store.HoldsOnlyDefaultsRead());
  // Puts "steps" back to a matching value and type, so that the next failure can come only from
  // "unread". That key has no noted default because nothing has read it.
  store.Set<unsigned int>("steps", 20);
  store.Set<bool>("unread", false);
  EXPECT_FALSE(store.HoldsOnlyDefaultsRead());
}

TEST(PreferenceStore, FileOfOneBoolIs116BytesAndReadsBackEqual) {
  const std::string folder = ScratchFolder("prefs-file");
  const UTF8String path(folder + "/Varmolt Preferences");
  auto store = std::make_shared<PreferenceStore>();
  store->Set<bool>("useCustomTempFolder", true);
  Preferences::WriteToFile(store, path);
  EXPECT_FALSE(store->IsDirty());
  const std::string bytes = FileBytes(path);
  ASSERT_EQ(bytes.size(), 116u);
  // The parts add up to 6 + 6 + 21 + 22 + 19 + 8 + 19 + 15 = 116 bytes. The lengths inside agree
  // with them: 0x13 is 19, the number of letters in the key, and 0x0F is 15, the size of the
  // record. Changing any part means that existing preference files no longer match this layout.
  const std::vector<uint8_t> expected = Hex(
      "11 00 00 00 00 03"                                               // file version
      "11 00 01 00 00 03"                                               // store version
      "04 00 11 00 00 00 00 03 15 00 18 00 01 00 00 00 00 00 00 00 01"  // map head, one entry
      "15 00 11 00 00 00 00 03 0A 00 00 00 00 00 13 00 00 00 00 00 00 00"
      "75 73 65 43 75 73 74 6F 6D 54 65 6D 70 46 6F 6C 64 65 72"        // "useCustomTempFolder"
      "18 00 11 00 00 00 00 03"                                         // buffer
      "01 00 11 00 00 00 00 03 05 00 0F 00 00 00 00 00 00 00 00"        // its bytes, 15 of them
      "11 00 00 00 00 03 12 00 0F 00 00 00 0F 00 01");                  // the record of true
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), expected);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);  // no temporary left

  auto back = Preferences::ReadFromFile(path);
  EXPECT_FALSE(back->IsDirty());
  EXPECT_TRUE(back->Get<bool>("useCustomTempFolder", false));
  PersistMemIOBuffer a, b;
  ASSERT_TRUE(store->GetInternal("useCustomTempFolder", a));
  ASSERT_TRUE(back->GetInternal("useCustomTempFolder", b));
  EXPECT_EQ(a, b);
  // A store that came from a file must be writable again without losing the keys it was read with,
  // so the old flag is checked beside the new number.
  back->Set<double>("customResolution", 2.0);
  Preferences::WriteToFile(back, path);
  auto again = Preferences::ReadFromFile(path);
  EXPECT_EQ(again->Get<double>("customResolution", 1.0), 2.0);
  EXPECT_TRUE(again->Get<bool>("useCustomTempFolder", false));
}

// A store whose writing breaks off half-way.
class FailingStore : public PreferenceStore {
 public:
  // Puts a version into the stream before throwing, so output has already begun when the write
  // fails. It doesn't call the base method, which would clear the dirty flag.
  void PersistTo(PersistOStream& stream) override {
    stream << PersistObjectVersion(0x03000001);
    throw std::runtime_error("disk full");
  }
};

TEST(PreferenceStore, FailedWriteKeepsTheOldFile) {
  const std::string folder = ScratchFolder("prefs-fail");
  const UTF8String path(folder + "/Varmolt Preferences");
  auto good = std::make_shared<PreferenceStore>();
  good->Set<unsigned int>("lastExportFormatIndex", 3);
  Preferences::WriteToFile(good, path);
  const std::string before = FileBytes(path);

  auto failing = std::make_shared<FailingStore>();
  failing->Set<bool>("x", true);
  EXPECT_THROW(Preferences::WriteToFile(failing, path), std::runtime_error);
  EXPECT_TRUE(failing->IsDirty());
  // The old content survives because the new one goes to a temporary file first and replaces the
  // target by a rename only when complete. The entry count of 1 below shows that the temporary is
  // removed after a failure too.
  EXPECT_EQ(FileBytes(path), before);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);

  // A folder that does not exist: the store stays dirty for the next try.
  good->Set<unsigned int>("lastExportFormatIndex", 4);
  EXPECT_THROW(Preferences::WriteToFile(good, UTF8String(folder + "/missing/Varmolt Preferences")), File::Exception);
  EXPECT_TRUE(good->IsDirty());
}

TEST(PreferenceStore, InsideGuardRefusesTheSameThreadAndHoldsOthers) {
  PreferenceStore store;
  std::atomic<bool> done{false};
  // Declared outside the block because it must be joined after the guard is gone. The thread's Set
  // waits for the guard, so a join inside the block would never return.
  std::thread other;
  {
    // The second argument tells a reader (false) from a writer (true). Set needs writing access,
    // which the thread that already holds a reading guard is refused with an exception, as waiting
    // for itself would never end.
    PreferenceStore::InsideGuard guard(store, false);
    try {
      store.Set<bool>("a", true);
      FAIL() << "expected an exception";
    } catch (const Formatting::Exception& e) {
      EXPECT_STREQ(e.what(), "Can't modify PreferenceStore while in use.");
    }
    EXPECT_THROW(PreferenceStore::InsideGuard(store, true), Formatting::Exception);
    // Prepares the valid bytes of an empty store, so that the exception from InitializeFrom can
    // only be the guard's refusal and not a complaint about the data.
    PersistMemIOBuffer empty;
    {
      PersistMemOStream stream(empty);
      PreferenceStore().PersistTo(stream);
    }
    PersistMemIStream in(empty);
    EXPECT_THROW(store.InitializeFrom(in), Formatting::Exception);
    EXPECT_FALSE(store.Has<bool>("a"));
    EXPECT_FALSE(store.IsDirty());
    {
      const PreferenceStore& constant = store;
      PreferenceStore::InsideGuard nested(constant);  // readers may nest
      EXPECT_TRUE(store.Get<bool>("a", true));
    }
    other = std::thread([&] {
      store.Set<bool>("a", true);
      done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Another thread gets no exception but waits, so its Set must still be unfinished while the
    // guard lives. It completes after the block ends, which the checks behind the join confirm.
    EXPECT_FALSE(done.load());
  }
  other.join();
  EXPECT_TRUE(done.load());
  EXPECT_TRUE(store.Get<bool>("a", false));
  PreferenceStore::InsideGuard afterwards(store, true);  // the count is back to 0
}

TEST(Preferences, UnreadableDefaultFileIsKeptAndSetAside) {
  Preferences::Default();
  DrainPending();
  const UTF8String path = Preferences::DefaultFilename();
  EXPECT_EQ(path.Units(), File::GetSpecialFolder(File::kUserPreferencesFolder).Units() + "/Varmolt Preferences");
  // The first six bytes hold file version 0x03000001, one above the 0x03000000 that WriteToFile
  // puts there. The message below prints it as 3.0.0.1.
  const std::string newer("\x11\x00\x01\x00\x00\x03\x11\x00\x01\x00\x00\x03", 12);
  File::WriteFromString(path, newer);
  try {
    Preferences::ReadDefault();
    FAIL() << "expected an exception";
  } catch (const Formatting::Exception& e) {
    EXPECT_STREQ(e.what(),
                 "Error reading default preferences file:  Found unexpected object version 3.0.0.1.  "
                 "You may need a newer version of Varmolt to read this data.");
  }
  EXPECT_EQ(FileBytes(path), newer);  // left in place

  auto store = Preferences::Default();
  const unsigned int old = VrmPrefs::GetLastExportFormatIndex();
  // The store has to be changed, or WriteDefaultIfDirty would write nothing and the unreadable
  // file would stay where it is. Only this save moves it aside and puts a readable file in its
  // place.
  VrmPrefs::SetLastExportFormatIndex(old + 7);
  Preferences::WriteDefaultIfDirty();
  EXPECT_TRUE(ErrorMessages::Pending::Empty());
  EXPECT_FALSE(store->IsDirty());
  EXPECT_EQ(FileBytes(Preferences::UnreadableFilename()), newer);
  EXPECT_EQ(Preferences::ReadFromFile(path)->Get<unsigned int>("lastExportFormatIndex", 0), old + 7);
  Preferences::WriteDefaultIfDirty();  // clean: nothing happens

  // Restores the setting for the tests that follow and at the same time causes a second save,
  // which must leave the copy set aside as it was.
  VrmPrefs::SetLastExportFormatIndex(old);
  Preferences::WriteDefaultIfDirty();
  EXPECT_EQ(FileBytes(Preferences::UnreadableFilename()), newer);  // set aside once only
  unlink(Preferences::UnreadableFilename().c_str());
}

// A store of two keys as its file holds it, and the same file damaged: the entry count
// one smaller than the entries, or a byte after the store.
struct DamagedFiles {
  std::string good, shortCount, trailing;
};
// Writes a store with two keys, takes its bytes and deletes the file again, so callers find only
// their own files in the folder.
DamagedFiles MakeDamagedFiles(const std::string& folder) {
  const UTF8String path(folder + "/two keys");
  auto store = std::make_shared<PreferenceStore>();
  store->Set<unsigned int>("a", 1);
  store->Set<unsigned int>("b", 2);
  Preferences::WriteToFile(store, path);
  DamagedFiles files;
  files.good = FileBytes(path);
  unlink(path.c_str());
  // Two versions of 6 bytes and 12 bytes of map head come before the count, which is 8 bytes long
  // with the low byte first. The check below stops a changed layout from going unnoticed, as the
  // patch would then hit some other byte.
  const std::size_t countAt = 24;  // after both versions and the map's head
  EXPECT_EQ(files.good.substr(countAt, 9), std::string("\x02\0\0\0\0\0\0\0\x01", 9));
  files.shortCount = files.good;
  // With a count of 1 the reader stops after the first entry and the second one is left over. Both
  // kinds of damage thus end as unread bytes, and accepting the short count would lose a key
  // silently at the next save.
  files.shortCount[countAt] = 1;
  files.trailing = files.good + std::string(1, '\0');
  return files;
}

TEST(PreferenceStore, FileIsReadToItsExactEnd) {
  const std::string folder = ScratchFolder("prefs-exact-end");
  const DamagedFiles files = MakeDamagedFiles(folder);
  const UTF8String path(folder + "/Varmolt Preferences");
  File::WriteFromString(path, files.good);
  auto back = Preferences::ReadFromFile(path);
  EXPECT_EQ(back->Get<unsigned int>("b", 0), 2u);
  for (const std::string* damaged : {&files.shortCount, &files.trailing}) {
    File::WriteFromString(path, *damaged);
    EXPECT_EQ(MessageOf([&] { Preferences::ReadFromFile(path); }), "Unexpected data after the stored preferences.");
    // Reading must not alter the file, even when it is rejected.
    EXPECT_EQ(FileBytes(path), *damaged);
  }
}

TEST(Preferences, EachUnreadableDefaultFileIsSetAsideUnderItsOwnName) {
  Preferences::Default();
  DrainPending();
  const std::string folder = ScratchFolder("prefs-aside");
  const DamagedFiles files = MakeDamagedFiles(folder);
  const UTF8String path = Preferences::DefaultFilename();
  // Frees the numbered names that an earlier run may have left, as the test expects numbering to
  // start at 1 and number 3 to remain unused.
  for (unsigned int n = 1; n <= 3; ++n) unlink(Preferences::UnreadableFilename(n).c_str());
  EXPECT_EQ(Preferences::UnreadableFilename(2).Units(), path.Units() + " (unreadable) 2");

  const std::string* damaged[] = {&files.shortCount, &files.trailing};
  for (unsigned int n = 1; n <= 2; ++n) {
    // In the second round this overwrites the good file that the first round saved, so the default
    // file is unreadable again and needs the next free name.
    File::WriteFromString(path, *damaged[n - 1]);
    EXPECT_THROW(Preferences::ReadDefault(), Formatting::Exception);
    EXPECT_EQ(FileBytes(path), *damaged[n - 1]);  // kept until the next save
    VrmPrefs::SetLastExportFormatIndex(VrmPrefs::GetLastExportFormatIndex() + 1);
    Preferences::WriteDefaultIfDirty();
    EXPECT_TRUE(ErrorMessages::Pending::Empty());
    EXPECT_EQ(FileBytes(Preferences::UnreadableFilename(n)), *damaged[n - 1]) << n;
    EXPECT_NO_THROW(Preferences::ReadFromFile(path));  // the new file
  }
  EXPECT_EQ(FileBytes(Preferences::UnreadableFilename(1)), files.shortCount);  // not replaced
  EXPECT_FALSE(File::Exist(Preferences::UnreadableFilename(3)));

  // Every key of the originals is still in the copies set aside.
  std::string repaired = FileBytes(Preferences::UnreadableFilename(2));
  // The second copy is the good file plus one zero byte. Dropping that byte gives back the
  // original, which shows that setting the file aside kept its content whole.
  repaired.pop_back();
  File::WriteFromString(UTF8String(folder + "/repaired"), repaired);
  auto keys = Preferences::ReadFromFile(UTF8String(folder + "/repaired"));
  EXPECT_EQ(keys->Get<unsigned int>("a", 0), 1u);
  EXPECT_EQ(keys->Get<unsigned int>("b", 0), 2u);
  for (unsigned int n = 1; n <= 2; ++n) unlink(Preferences::UnreadableFilename(n).c_str());
}

TEST(PreferenceStore, WriteRemovesTemporariesLeftByInterruptedWrites) {
  const std::string folder = ScratchFolder("prefs-leftovers");
  const UTF8String path(folder + "/Varmolt Preferences");
  // Above the kernel's limit of 2^22 processes: its writer is gone.
  const std::string stale[] = {"Varmolt Preferences-99999999-1700000000-XXXXa1B2c3"};
  // An earlier write of this process, stopped before its rename.
  File::OpenNewTemporary(UTF8String(folder), UTF8String("Varmolt Preferences"))->Write("partial", 7);
  // Mostly near misses of a temporary's name, which is the target's name, a process id, a number
  // and a suffix of fixed length. They must survive, as deleting by the prefix alone would also
  // take the user's own files, the copy set aside and another running program's unfinished write.
  const std::string kept[] = {
      "unrelated.txt",
      "Varmolt Preferences (unreadable)",
      "Varmolt Preferences-notes",
      "Varmolt Preferences-99999999-1700000000-XXXXa1B2c",     // one letter short
      "Varmolt Preferences-99999999-1700000000-XXXXa1B2c.bak",
      "Other Preferences-99999999-1700000000-XXXXa1B2c3",
      "Varmolt Preferences-" + std::to_string(getppid()) + "-1700000000-XXXXa1B2c3",  // its writer still runs
  };
  for (const std::string& name : stale) File::WriteFromString(UTF8String(folder + "/" + name), "partial");
  for (const std::string& name : kept) File::WriteFromString(UTF8String(folder + "/" + name), "keep");

  auto store = std::make_shared<PreferenceStore>();
  store->Set<bool>("x", true);
  Preferences::WriteToFile(store, path);
  // Sets are compared because the order of a directory listing is not specified. A file that
  // should have gone shows up here as well as one that is missing.
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  std::set<std::string> expected(std::begin(kept), std::end(kept));
  expected.insert("Varmolt Preferences");
  EXPECT_EQ(names, expected);
  EXPECT_TRUE(Preferences::ReadFromFile(path)->Get<bool>("x", false));
}

TEST(Preferences, WriteFailureIsPostedAndStaysDirty) {
  Preferences::Default();
  DrainPending();
  const UTF8String path = Preferences::DefaultFilename();
  unlink(path.c_str());
  // A folder that is not empty can't be replaced by renaming a file onto it, so the save fails at
  // its target.
  std::filesystem::create_directories(path.Units() + "/blocker");  // a folder where the file belongs
  VrmPrefs::SetLastExportFormatIndex(VrmPrefs::GetLastExportFormatIndex() + 1);
  Preferences::WriteDefaultIfDirty();
  UTF8String text;
  ASSERT_TRUE(ErrorMessages::Pending::GetAndRemoveNext(text));
  // Searching backwards from position 0 can match only at the start, so this tests the prefix and
  // leaves the system's reason after it open.
  EXPECT_EQ(text.Units().rfind("Error writing default preferences file:  ", 0), 0u) << text.Units();
  EXPECT_TRUE(Preferences::Default()->IsDirty());
  // The next heartbeats fail the same way, said already; a job that stores its change
  // is told.
  Preferences::WriteDefaultIfDirty();
  EXPECT_TRUE(ErrorMessages::Pending::Empty());
  testing::internal::CaptureStderr();
  // StoreDefault reports each failure through its result and the error stream, even one already
  // posted, and adds nothing to the pending messages.
  EXPECT_FALSE(Preferences::StoreDefault());
  EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("Cannot write \"" + path.Units() + "\": ", 0), 0u);
  EXPECT_TRUE(ErrorMessages::Pending::Empty());
  std::filesystem::remove_all(path.Units());
  // No new Set is needed: the change that failed to be saved is still in the store, which stayed
  // dirty, and is written as soon as the path is free.
  Preferences::WriteDefaultIfDirty();
  EXPECT_TRUE(ErrorMessages::Pending::Empty());
  EXPECT_FALSE(Preferences::Default()->IsDirty());
  EXPECT_TRUE(Preferences::StoreDefault());  // nothing left to write
}

TEST(VrmPrefs, DefaultsAndUnitTexts) {
  auto prefs = Preferences::Default();
  EXPECT_FALSE(prefs->Has<bool>("useCustomResolution"));
  EXPECT_TRUE(VrmPrefs::GetUseCustomResolution());
  EXPECT_EQ(VrmPrefs::GetCustomResolution(), 1.0);
  EXPECT_EQ(VrmPrefs::GetDefaultUnitOfMeasure(), 0u);
  EXPECT_EQ(VrmPrefs::GetCustomTempFolderPath().Units(), "");

  EXPECT_EQ(VrmPrefs::PointsPerUnitOfMeasure(0), 2.834645669291339);
  EXPECT_EQ(VrmPrefs::PointsPerUnitOfMeasure(1), 28.346456692913385);
  EXPECT_EQ(VrmPrefs::PointsPerUnitOfMeasure(2), 72.0);
  EXPECT_EQ(VrmPrefs::PointsPerUnitOfMeasure(3), 1.0);
  // A unit outside 0 to 3 counts as unit 0, millimetres. The factors follow from 72 points per
  // inch: 72 / 25.4 is 2.8346 for a millimetre, and ten times that for a centimetre.
  EXPECT_EQ(VrmPrefs::PointsPerUnitOfMeasure(7), 2.834645669291339);

  // The distance is points divided by the points per unit, and the resolution is pixels per point
  // times the same factor: 2 * 28.3465 gives 56.6929 pixels/cm. Names are singular only for
  // exactly 1, so 0.5 and 0 take the plural, while mm and cm don't change.
  struct Row {
    unsigned int unit;
    double points;
    const char* distance;
    double pixelsPerPoint;
    const char* resolution;
  } rows[] = {
      {2, 72.0, "1 inch", 1.0, "72 pixels/inch"},
      {2, 144.0, "2 inches", 1.0 / 72.0, "1 pixel/inch"},
      {1, 28.346456692913385, "1 cm", 2.0, "56.6929 pixels/cm"},
      {3, 1.0, "1 point", 1.0, "1 pixel/point"},
      {3, 0.5, "0.5 points", 3.0, "3 pixels/point"},
      {0, 28.34645669291339, "10 mm", 1.0, "2.83465 pixels/mm"},
      {9, 2.834645669291339, "1 mm", 0.0, "0 pixels/mm"},
  };
  for (const Row& row : rows) {
    prefs->Set<unsigned int>("defaultUnitOfMeasure", row.unit);
    EXPECT_EQ(VrmPrefs::UserDistanceString(row.points).Units(), row.distance) << row.unit;
    EXPECT_EQ(VrmPrefs::UserResolutionString(row.pixelsPerPoint).Units(), row.resolution) << row.unit;
  }
  // The default store is shared with other tests, so the unit goes back to 0, the value it reads
  // as when unset.
  prefs->Set<unsigned int>("defaultUnitOfMeasure", 0);
}

}  // namespace
