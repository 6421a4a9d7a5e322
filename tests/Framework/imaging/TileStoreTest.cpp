// The tile backing file, the tile cache and the embedded map under it.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "InplaceMap.h"
#include "Platform.h"
#include "Preferences.h"
#include "TestStuff.h"
#include "TileBackingFile.h"
#include "TileCache.h"

namespace {

// A sparse file in memory whose reads and writes fail on demand; it remembers the
// offset of every write.
class FakeFile : public File::IFileAccess {
 public:
  // While a flag is set, the matching call throws before it records anything, so fReads and
  // fWriteOffsets hold only transfers that went through.
  bool fFailReads = false, fFailWrites = false;
  std::vector<uint64_t> fWriteOffsets;
  unsigned fReads = 0;

  UTF8String GetName() const override { return "fake"; }
  // The map is ordered by offset, so its last key is the highest block written.
  uint64_t GetSize() const override { return fBlocks.empty() ? 0 : fBlocks.rbegin()->first + 4096; }
  uint64_t GetPointer() const override { return fPosition; }
  void SetSize(uint64_t) override {}
  // The mode is ignored and the offset taken as absolute.
  void Seek(File::SeekMode, int64_t offset) override { fPosition = static_cast<uint64_t>(offset); }
  void Read(void* buffer, uint64_t count) override {
    if (fFailReads) throw File::Exception("Input/output error (5)", 5);
    ++fReads;
    ASSERT_EQ(count, 4096u);
    auto it = fBlocks.find(fPosition);
    // An offset that was never written reads as zeros, like a hole in a sparse file. This is what
    // lets a test write at 16 GiB while holding only the blocks it wrote.
    if (it == fBlocks.end())
      std::memset(buffer, 0, 4096);
    else
      std::memcpy(buffer, it->second.data(), 4096);
  }
  void Write(const void* data, uint64_t count) override {
    if (fFailWrites) throw File::Exception("No space left on device (28)", 28);
    ASSERT_EQ(count, 4096u);
    fWriteOffsets.push_back(fPosition);
    fBlocks[fPosition].assign(static_cast<const char*>(data), 4096);
  }

 private:
  uint64_t fPosition = 0;
  std::map<uint64_t, std::string> fBlocks;
};

// The bytes count up and wrap at 256, so neighbouring 8-byte words differ. A ramp is therefore
// never a uniform tile and has to be stored in the file.
std::vector<unsigned char> Ramp(unsigned start) {
  std::vector<unsigned char> tile(4096);
  for (unsigned n = 0; n < 4096; ++n) tile[n] = static_cast<unsigned char>(start + n);
  return tile;
}

bool Holds(const void* buffer, const std::vector<unsigned char>& expected) {
  return std::memcmp(buffer, expected.data(), 4096) == 0;
}

bool AllBytes(const void* buffer, unsigned char value) {
  return Holds(buffer, std::vector<unsigned char>(4096, value));
}

// Taking the alerts empties the list, so a call counts the assertions since the last time they
// were taken, and drops other alerts on the way.
std::size_t AssertionAlerts() {
  std::size_t n = 0;
  for (const auto& alert : Platform::TakeShownAlerts())
    if (alert.title.Units() == "Assertion") ++n;
  return n;
}

// fake must be declared before file, because members are built in that order and file is
// constructed from it. The cache has to outlive this object. The pattern is what a tile reads as
// before its first write.
struct FakeBackedFile {
  std::shared_ptr<FakeFile> fake = std::make_shared<FakeFile>();
  TileBackingFile file;
  explicit FakeBackedFile(TileCache* cache, unsigned long long pattern = 0) : file(pattern, fake, cache) {}
};

}  // namespace

TEST(TileStore, CacheSizeFromThePreference) {
  struct Row {
    unsigned preference, entries;
  };
  // A megabyte holds 256 tiles of 4096 bytes. Preferences below 10 count as 10, giving 2560
  // entries, and those above 16384 count as 16384, giving 4194304.
  const Row rows[] = {{0, 2560},     {5, 2560},        {10, 2560},       {11, 11 * 256},
                      {200, 51200},  {16383, 16383 * 256}, {16384, 4194304}, {0xFFFFFFFF, 4194304}};
  for (const Row& r : rows) EXPECT_EQ(TileCache::ClampMegabytes(r.preference) * 256u, r.entries) << r.preference;
  EXPECT_EQ(TileCache::ClampMegabytes(VrmPrefs::GetTileCacheMegabytes()) * 256u, 51200u);
  VrmPrefs::SetTileCacheMegabytes(11);
  EXPECT_EQ(VrmPrefs::GetTileCacheMegabytes(), 11u);
  // Puts back the value that the check before the change expects, so the test can run again in the
  // same process.
  VrmPrefs::SetTileCacheMegabytes(200);
  // The cache's own sizing: bytes / 4096 entries, and no more than the clamp allows.
  EXPECT_EQ(TileCache(8192).GetEntryCount(), 2u);
  // A rest smaller than a tile is dropped: 3 * 4096 + 4095 bytes still make three entries.
  EXPECT_EQ(TileCache(4096 * 3 + 4095).GetEntryCount(), 3u);
  try {
    // One tile more than the limit. The limit is widened before the shift, since a count of
    // megabytes turned into bytes can exceed 32 bits: 16384 << 20 is 2^34.
    TileCache tooLarge((uint64_t(TileCache::kMaxMegabytes) << 20) + 4096);
    ADD_FAILURE() << "no error";
  } catch (const TileStoreError& e) {
    EXPECT_STREQ(e.what(), "TileStoreError: CacheTooLarge");
  }
  EXPECT_EQ(TileCache::InstanceIfCreated(), nullptr);  // nothing here made the big cache
}

TEST(TileStore, BackingFileStoresOnlyNonUniformTiles) {
  // Without a cache the file can still be read and written directly, which keeps the cache out of
  // the counts below.
  FakeBackedFile f(nullptr, 0x7474747474747474ull);
  const uint32_t a = f.file.AllocateTile(), b = f.file.AllocateTile();
  std::vector<unsigned char> tile(4096, 0);
  f.file.ReadTile(a, tile.data());
  EXPECT_TRUE(AllBytes(tile.data(), 0x74));

  // 512 equal words: only the pattern is kept.
  for (unsigned n = 0; n < 4096; ++n) tile[n] = static_cast<unsigned char>(n % 8);
  f.file.WriteTile(b, tile.data());
  EXPECT_TRUE(f.fake->fWriteOffsets.empty());
  EXPECT_EQ(f.file.GetPhysicalSections(), 0u);
  std::vector<unsigned char> back(4096);
  f.file.ReadTile(b, back.data());
  EXPECT_EQ(back, tile);
  // Both tiles were answered from their patterns, without a read of the file.
  EXPECT_EQ(f.fake->fReads, 0u);

  // One differing byte makes it stored.
  tile[4095] ^= 1;
  f.file.WriteTile(b, tile.data());
  EXPECT_EQ(f.file.GetPhysicalSections(), 1u);
  ASSERT_EQ(f.fake->fWriteOffsets.size(), 1u);
  // b is tile 1, and its section is the first to be stored, so it lands at 1 * 4096.
  EXPECT_EQ(f.fake->fWriteOffsets[0], 4096u);
  f.file.ReadTile(b, back.data());
  EXPECT_EQ(back, tile);

  // Uniform again: back to a pattern, the section stays.
  std::vector<unsigned char> uniform(4096, 9);
  f.file.WriteTile(b, uniform.data());
  f.file.ReadTile(b, back.data());
  EXPECT_EQ(back, uniform);
  EXPECT_EQ(f.file.GetPhysicalSections(), 1u);
  EXPECT_EQ(f.fake->fWriteOffsets.size(), 1u);
}

TEST(TileStore, BackingFileRefusesUnknownTiles) {
  Platform::TakeShownAlerts();
  FakeBackedFile f(nullptr);
  f.file.AllocateTile();
  std::vector<unsigned char> tile(4096);
  // One tile was allocated, so id 1 is the first unknown one. Each refusal raises an alert as well
  // as throwing, hence two alerts below.
  EXPECT_THROW(f.file.ReadTile(1, tile.data()), std::out_of_range);
  EXPECT_THROW(f.file.WriteTile(7, tile.data()), std::out_of_range);
  const auto alerts = Platform::TakeShownAlerts();
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_EQ(alerts[0].message.Units(), "Assert: logical_tid < fTiles");
}

TEST(TileStore, TileOffsetsBeyondFourGigabytesAreExact) {
  // Tile 0 of each of 16385 sections: the last lands in physical section 16384, at 16 GiB.
  const unsigned kSections = 16385;
  FakeBackedFile f(nullptr);
  for (unsigned i = 0; i < kSections * TileBackingFile::kTilesPerSection; ++i) f.file.AllocateTile();
  // A section gets its physical place at its first stored tile. Writing one tile in each, in
  // ascending order, gives section s the physical number s.
  for (unsigned s = 0; s < kSections; ++s) f.file.WriteTile(s * 256, Ramp(s).data());
  EXPECT_EQ(f.file.GetPhysicalSections(), kSections);
  // 16384 << 20 is 2^34, which would wrap to 0 in 32 bits and land on top of tile 0.
  EXPECT_EQ(f.fake->fWriteOffsets.back(), uint64_t(16384) << 20);
  std::vector<unsigned char> back(4096);
  f.file.ReadTile(0, back.data());
  EXPECT_TRUE(Holds(back.data(), Ramp(0)));
  f.file.ReadTile((kSections - 1) * 256, back.data());
  EXPECT_TRUE(Holds(back.data(), Ramp(kSections - 1)));
}

TEST(TileStore, EveryEntryLockedIsAnErrorThatChangesNothing) {
  TileCache cache(8192);
  FakeBackedFile f(&cache);
  for (int i = 0; i < 3; ++i) f.file.AllocateTile();
  // Neither tile is released, so both entries of the cache are locked when the third tile is asked
  // for.
  void* q0 = cache.QueryTile(&f.file, 0);
  void* q1 = cache.QueryTile(&f.file, 1);
  try {
    cache.QueryTile(&f.file, 2);
    ADD_FAILURE() << "no error";
  } catch (const TileStoreError& e) {
    EXPECT_EQ(e.GetCode(), TileStoreError::kAllEntriesLocked);
    EXPECT_STREQ(e.what(), "TileStoreError: AllEntriesLocked");
  }
  EXPECT_EQ(cache.GetUnusedCount(), 0u);
  EXPECT_EQ(cache.GetVictimCount(), 0u);
  EXPECT_EQ(cache.GetCachedCount(), 2u);
  // This hit adds a second lock to tile 0, which is why q0 is released twice below.
  EXPECT_EQ(cache.QueryTile(&f.file, 0), q0);  // still cached
  cache.ReleaseTile(q0);
  cache.ReleaseTile(q0);
  cache.ReleaseTile(q1);
  EXPECT_EQ(cache.GetVictimCount(), 2u);
  // With two victims available, the query that failed before now succeeds.
  EXPECT_NE(cache.QueryTile(&f.file, 2), nullptr);
}

// A run queried at once takes the same entries as one query per tile, whatever mix
// of cached and uncached tiles and order of ids it holds; tiles marked dirty in a
// run are written back; a run that cannot be locked whole leaves every entry as it was.
TEST(TileStore, RunsOfTilesLockAsSingleQueriesDo) {
  TileCache cache(4 * 4096);
  FakeBackedFile f(&cache);
  for (int i = 0; i < 6; ++i) f.file.AllocateTile();
  std::vector<unsigned char> ramp = Ramp(3);
  void* q1 = cache.QueryTile(&f.file, 1);
  // The ramp is so far only in the cache. The run below must return this memory and not read the
  // tile from the file again.
  std::memcpy(q1, ramp.data(), 4096);
  cache.DirtyTile(q1);
  void* q2 = cache.QueryTile(&f.file, 2);
  cache.ReleaseTile(q2);  // cached, unlocked

  // 1 locked and cached, 2 cached, 0 and 3 read; the ids neither ascend nor follow each other.
  const uint32_t ids[] = {2, 3, 1, 0};
  void* run[4];
  cache.QueryTiles(&f.file, ids, 4, run);
  EXPECT_EQ(run[0], q2);
  EXPECT_EQ(run[2], q1);
  EXPECT_TRUE(Holds(run[2], ramp));
  EXPECT_TRUE(AllBytes(run[1], 0) && AllBytes(run[3], 0));
  // Four tiles in four entries, all locked, so none is unused or a victim.
  EXPECT_EQ(cache.GetUnusedCount() + cache.GetVictimCount(), 0u);
  std::memcpy(run[0], Ramp(5).data(), 4096);
  std::memcpy(run[1], Ramp(7).data(), 4096);
  // Marks the first two of the run, which are tiles 2 and 3, not tiles 0 and 1.
  cache.DirtyTiles(run, 2);
  cache.ReleaseTiles(run, 4);
  // Tile 1 was locked by the single query and again by the run, so it needs this release too. It
  // becomes a victim after 2, 3 and 0.
  cache.ReleaseTile(q1);
  EXPECT_EQ(cache.GetVictimCount(), 4u);

  // Tiles 4 and 5 evict the two oldest victims: 2 and 3, both dirty, are written back.
  cache.ReleaseTile(cache.QueryTile(&f.file, 4));
  cache.ReleaseTile(cache.QueryTile(&f.file, 5));
  EXPECT_EQ(f.fake->fWriteOffsets.size(), 2u);
  std::vector<unsigned char> back(4096);
  f.file.ReadTile(3, back.data());
  EXPECT_TRUE(Holds(back.data(), Ramp(7)));

  // Two entries locked outside: a run of three fails at its third tile and keeps none.
  void* held[2];
  const uint32_t heldIds[] = {0, 1};
  // Tiles 0 and 1 are still cached, as the evictions took 2 and 3. Locking them leaves 4 and 5 as
  // the only victims.
  cache.QueryTiles(&f.file, heldIds, 2, held);
  // 4 and 5 are hits and take the last two victims, so 2 finds no entry.
  const uint32_t tooMany[] = {4, 5, 2};
  try {
    cache.QueryTiles(&f.file, tooMany, 3, run);
    ADD_FAILURE() << "no error";
  } catch (const TileStoreError& e) {
    EXPECT_EQ(e.GetCode(), TileStoreError::kAllEntriesLocked);
  }
  // The locks already taken on 4 and 5 were given back, and the cache still holds the same four
  // tiles.
  EXPECT_EQ(cache.GetVictimCount(), 2u);
  EXPECT_EQ(cache.GetCachedCount(), 4u);
  cache.ReleaseTiles(held, 2);
  EXPECT_EQ(cache.GetVictimCount(), 4u);
  EXPECT_EQ(AssertionAlerts(), 0u);
}

TEST(TileStore, HitsNeitherReadNorWriteAndReleaseNeverWrites) {
  TileCache cache(8192);
  FakeBackedFile f(&cache);
  const uint32_t t = f.file.AllocateTile();
  // Written straight to the file, before the tile is first queried, so the cache holds no older
  // copy.
  f.file.WriteTile(t, Ramp(3).data());
  void* q = cache.QueryTile(&f.file, t);
  EXPECT_TRUE(Holds(q, Ramp(3)));
  std::memcpy(q, Ramp(4).data(), 4096);
  cache.DirtyTile(q);
  // From here on any access to the file throws, so the calls below pass only if they work in
  // memory, even though the tile is dirty.
  f.fake->fFailReads = f.fake->fFailWrites = true;
  cache.ReleaseTile(q);  // no write here
  EXPECT_EQ(cache.GetVictimCount(), 1u);
  EXPECT_EQ(cache.QueryTile(&f.file, t), q);  // a hit leaves the victim list, reads nothing
  EXPECT_EQ(cache.GetVictimCount(), 0u);
  // The hit above holds one lock and this adds a second, so the first release leaves the tile
  // locked and the second makes it a victim.
  cache.AddRefTile(q);
  cache.ReleaseTile(q);
  EXPECT_EQ(cache.GetVictimCount(), 0u);  // another reference remains
  cache.ReleaseTile(q);
  EXPECT_EQ(cache.GetVictimCount(), 1u);
}

TEST(TileStore, FailedReadLeavesTheTileUncachedAndTheEntryFree) {
  TileCache cache(8192);
  FakeBackedFile f(&cache);
  const uint32_t t = f.file.AllocateTile();
  // A ramp has to be read from the file. A uniform tile would be answered from its pattern, and
  // the failing read would never happen.
  f.file.WriteTile(t, Ramp(1).data());
  f.fake->fFailReads = true;
  EXPECT_THROW(cache.QueryTile(&f.file, t), File::Exception);
  // The entry picked for the tile went back to the unused ones, and no half-read tile stayed
  // cached under its id.
  EXPECT_EQ(cache.GetUnusedCount(), 2u);
  EXPECT_EQ(cache.GetCachedCount(), 0u);
  f.fake->fFailReads = false;
  void* q = cache.QueryTile(&f.file, t);
  EXPECT_TRUE(Holds(q, Ramp(1)));
  cache.ReleaseTile(q);
}

TEST(TileStore, FailedWriteBackKeepsTheVictimCachedAndDirty) {
  // With a single entry, asking for the second tile has to evict the first.
  TileCache cache(4096);
  FakeBackedFile f(&cache);
  const uint32_t t0 = f.file.AllocateTile(), t1 = f.file.AllocateTile();
  void* q = cache.QueryTile(&f.file, t0);
  std::memcpy(q, Ramp(7).data(), 4096);
  // Marks by file and id instead of by address; the tile is cached at this point.
  cache.DirtyTile(&f.file, t0);
  cache.ReleaseTile(q);
  f.fake->fFailWrites = true;
  // The old tile must be written before its entry is reused. When that fails, the entry still
  // holds the sole copy of the data, so it has to stay cached and dirty for a later try.
  EXPECT_THROW(cache.QueryTile(&f.file, t1), File::Exception);
  EXPECT_EQ(cache.GetVictimCount(), 1u);
  EXPECT_EQ(cache.GetCachedCount(), 1u);
  f.fake->fFailWrites = false;
  void* q1 = cache.QueryTile(&f.file, t1);  // the write-back happens now
  EXPECT_EQ(q1, q);
  // The entry is the same memory, but the read has replaced the ramp of t0 with the zero pattern
  // of t1.
  EXPECT_TRUE(AllBytes(q1, 0));
  std::vector<unsigned char> back(4096);
  f.file.ReadTile(t0, back.data());
  EXPECT_TRUE(Holds(back.data(), Ramp(7)));
  cache.ReleaseTile(q1);
}

TEST(TileStore, UncacheAllInFileDropsOnlyThatFileAndSurvivesLockedTiles) {
  Platform::TakeShownAlerts();
  TileCache cache(4 * 4096);
  FakeBackedFile a(&cache), b(&cache);
  for (int i = 0; i < 2; ++i) {
    a.file.AllocateTile();
    b.file.AllocateTile();
  }
  void* b0 = cache.QueryTile(&b.file, 0);
  cache.ReleaseTile(b0);
  cache.UncacheAllInFile(&a.file);  // nothing of a cached
  EXPECT_EQ(cache.GetCachedCount(), 1u);
  EXPECT_EQ(AssertionAlerts(), 0u);

  // Tile 0 of a stays locked and dirty across the uncaching, while tile 1 below is released at
  // once and becomes a victim.
  void* locked = cache.QueryTile(&a.file, 0);
  std::memcpy(locked, Ramp(2).data(), 4096);
  cache.DirtyTile(locked);
  cache.ReleaseTile(cache.QueryTile(&a.file, 1));
  cache.UncacheAllInFile(&a.file);
  EXPECT_EQ(AssertionAlerts(), 1u);  // a locked tile was uncached
  EXPECT_EQ(cache.GetCachedCount(), 1u);  // b's tile
  // One entry was never used and the other held tile 1 of a. The entry still locked is counted in
  // neither list until its release.
  EXPECT_EQ(cache.GetUnusedCount(), 2u);
  EXPECT_EQ(cache.GetVictimCount(), 1u);
  cache.ReleaseTile(locked);  // becomes free, dropped without a write
  EXPECT_EQ(cache.GetUnusedCount(), 3u);
  EXPECT_TRUE(a.fake->fWriteOffsets.empty());
  // Every entry is usable again.
  std::vector<void*> all;
  for (unsigned i = 0; i < 2; ++i) all.push_back(cache.QueryTile(&a.file, i));
  all.push_back(cache.QueryTile(&b.file, 1));
  // This tile stayed cached all along, and the other three queries find three unused entries, so
  // nothing is evicted and the four addresses are distinct.
  all.push_back(cache.QueryTile(&b.file, 0));
  EXPECT_EQ(std::set<void*>(all.begin(), all.end()).size(), 4u);
  for (void* q : all) cache.ReleaseTile(q);
  EXPECT_EQ(cache.GetVictimCount(), 4u);
}

TEST(TileStore, ForeignAddressesAndExtraReleasesAreReportedAndIgnored) {
  Platform::TakeShownAlerts();
  TileCache cache(3 * 4096, 2);  // two blocks
  FakeBackedFile f(&cache);
  f.file.AllocateTile();
  void* q = cache.QueryTile(&f.file, 0);
  unsigned char outside[16];
  cache.ReleaseTile(outside);
  // The address lies inside a cached tile but is not its start, so it is refused like one from
  // outside the cache.
  cache.DirtyTile(static_cast<unsigned char*>(q) + 1);
  EXPECT_EQ(AssertionAlerts(), 2u);
  cache.ReleaseTile(q);
  // The tile is no longer locked. The extra release is reported and must not put the entry in the
  // victim list a second time.
  cache.ReleaseTile(q);
  EXPECT_EQ(AssertionAlerts(), 1u);
  EXPECT_EQ(cache.GetVictimCount(), 1u);
  EXPECT_EQ(cache.GetUnusedCount(), 2u);
}

// Eight threads share a 16-entry cache over four files; each pins at most two tiles
// at a time: one of its own, which it stamps, and one of a read-only set.
TEST(TileStore, ThreadsStampTheirTilesThroughASmallCache) {
  // Eight threads with two pinned tiles each need at most 16 entries, exactly the size of the
  // cache. One more pin per thread could fail with AllEntriesLocked.
  const unsigned kThreads = 8, kFiles = 4, kOwnTiles = 24, kSharedTiles = 8, kRounds = 1500;
  TileCache cache(16 * 4096, 5);
  std::vector<std::unique_ptr<TileBackingFile>> files;
  for (unsigned i = 0; i < kFiles; ++i) {
    // File i starts with every byte equal to i + 1, so a tile that was never stamped still shows
    // which file it came from.
    files.push_back(std::make_unique<TileBackingFile>(0x0101010101010101ull * (i + 1), &cache));
    for (unsigned t = 0; t < kOwnTiles + kSharedTiles; ++t) files[i]->AllocateTile();
  }
  // The value stands in the first 8 bytes and also determines the rest, so a tile mixed from two
  // stamps is noticed.
  auto stamp = [](uint64_t value, unsigned char* tile) {
    std::memcpy(tile, &value, 8);
    for (unsigned n = 8; n < 4096; ++n) tile[n] = static_cast<unsigned char>(value * 31 + n);
  };
  auto stamped = [](uint64_t value, const unsigned char* tile) {
    uint64_t head;
    std::memcpy(&head, tile, 8);
    if (head != value) return false;
    for (unsigned n = 8; n < 4096; ++n)
      if (tile[n] != static_cast<unsigned char>(value * 31 + n)) return false;
    return true;
  };
  // Tile k of all files: file k % kFiles, id k / kFiles; thread t owns the k with k % kThreads == t.
  std::vector<unsigned char> tile(4096);
  for (unsigned i = 0; i < kFiles; ++i)
    for (unsigned s = 0; s < kSharedTiles; ++s) {
      // The shared tiles are written to the files before a thread starts and not changed
      // afterwards. Their ids, 24 to 31, follow those of the owned tiles.
      stamp(1000 + i * kSharedTiles + s, tile.data());
      files[i]->WriteTile(kOwnTiles + s, tile.data());
    }
  // An element is touched by its owning thread alone, so no lock is needed. 0 means that the tile
  // has not been stamped yet.
  std::vector<uint64_t> last(kFiles * kOwnTiles, 0);
  std::vector<std::string> failures(kThreads);
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      std::mt19937 random(t);
      try {
        for (unsigned round = 0; round < kRounds; ++round) {
          // There are 96 owned tiles, 12 for each thread. Thread 3 drawing 5 gets k = 43, which is
          // tile 10 of file 3.
          const unsigned k = t + kThreads * static_cast<unsigned>(random() % (kFiles * kOwnTiles / kThreads));
          TileBackingFile* own = files[k % kFiles].get();
          const unsigned file = static_cast<unsigned>(random() % kFiles), shared = static_cast<unsigned>(random() % kSharedTiles);
          unsigned char* q = static_cast<unsigned char*>(cache.QueryTile(own, k / kFiles));
          const unsigned char* r =
              static_cast<const unsigned char*>(cache.QueryTile(files[file].get(), kOwnTiles + shared));
          if (!stamped(1000 + file * kSharedTiles + shared, r)) failures[t] = "shared tile changed";
          if (last[k] && !stamped(last[k], q)) failures[t] = "own tile lost its stamp";
          // The thread goes in the high half and the round in the low half, both counted from 1,
          // so a stamp is never 0 and never repeats. Thread 0 writes 0x100000001 in its first
          // round.
          last[k] = (uint64_t(t + 1) << 32) | (round + 1);
          stamp(last[k], q);
          // Alternates between marking by address and marking by file and id. The tile is still
          // locked, so both find it in the cache.
          if (round % 2)
            cache.DirtyTile(q);
          else
            cache.DirtyTile(own, k / kFiles);
          if (round % 3 == 0) {
            cache.AddRefTile(q);
            cache.ReleaseTile(q);
          }
          cache.ReleaseTile(const_cast<unsigned char*>(r));
          cache.ReleaseTile(q);
        }
      } catch (const std::exception& e) {
        // An exception leaving the thread function would end the process, so its text is kept and
        // checked after the join.
        failures[t] = e.what();
      }
    });
  // The checks below read failures and last without a lock, so the threads must be finished first.
  for (std::thread& thread : threads) thread.join();
  for (unsigned t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], "") << "thread " << t;
  EXPECT_EQ(cache.GetUnusedCount() + cache.GetVictimCount(), 16u);
  // Evicted tiles come back from their files, so they were written back.
  for (unsigned k = 0; k < last.size(); ++k) {
    const unsigned char* q = static_cast<const unsigned char*>(cache.QueryTile(files[k % kFiles].get(), k / kFiles));
    if (last[k])
      EXPECT_TRUE(stamped(last[k], q)) << k;
    else
      EXPECT_TRUE(AllBytes(q, static_cast<unsigned char>(k % kFiles + 1))) << k;
    cache.ReleaseTile(const_cast<unsigned char*>(q));
  }
  // Destroying the files uncaches their tiles, which leaves all 16 entries unused. The cache is
  // declared earlier and so is still alive.
  files.clear();
  EXPECT_EQ(cache.GetUnusedCount(), 16u);
}

// ---------------------------------------------------------------------------
// The embedded red-black map

namespace {

// The links are part of the item itself, inherited from the node. The map stores pointers to items
// and does not copy them.
struct Item : inplace_map_node<Item> {
  int key = 0;
};
struct ItemKey {
  typedef int key_type;
  static int key(const Item& i) { return i.key; }
};

// Black height of the subtree, or -1 when a property fails.
int CheckSubtree(const Item* n, const Item* parent, long low, long high) {
  // An empty subtree counts as black height 1, so a valid tree gives a positive result and -1
  // stays free for errors.
  if (!n) return 1;
  // The bounds are exclusive and narrow on the way down, so a key is compared with all its
  // ancestors and not just with its parent.
  if (n->fParent != parent || n->key <= low || n->key >= high) return -1;
  if (n->fRed && ((n->fLeft && n->fLeft->fRed) || (n->fRight && n->fRight->fRed))) return -1;
  const int l = CheckSubtree(n->fLeft, n, low, n->key), r = CheckSubtree(n->fRight, n, n->key, high);
  if (l < 0 || r < 0 || l != r) return -1;
  // Both sides have the same count by now, and a black node adds one to it.
  return l + (n->fRed ? 0 : 1);
}

}  // namespace

TEST(InplaceMap, StaysARedBlackTreeThroughRandomInsertsAndErases) {
  // The vector gets its full size here and must not grow later, since moving the items would leave
  // the map with dangling pointers.
  std::vector<Item> items(2000);
  // 7 and 2000 share no factor, so the keys are the numbers 0 to 1999 in mixed order without a
  // duplicate: item 300 gets 2100 % 2000 = 100.
  for (unsigned i = 0; i < items.size(); ++i) items[i].key = static_cast<int>(i * 7 % 2000);
  inplace_map<Item, ItemKey> map;
  std::set<int> reference;
  std::vector<bool> linked(items.size(), false);
  std::mt19937 random(5);
  for (int step = 0; step < 20000; ++step) {
    const unsigned i = random() % items.size();
    if (linked[i]) {
      map.erase(&items[i]);
      reference.erase(items[i].key);
    } else {
      ASSERT_TRUE(map.insert(&items[i]));
      reference.insert(items[i].key);
    }
    linked[i] = !linked[i];
    // The check walks the whole tree, so it runs at every 500th step and at the last nine.
    if (step % 500 == 0 || step > 19990) {
      ASSERT_GT(CheckSubtree(map.root(), nullptr, -1, 1L << 40), 0) << step;
      ASSERT_FALSE(map.root() && map.root()->fRed);
      ASSERT_EQ(map.size(), reference.size());
      std::vector<int> walked;
      // -1 lies below all keys, so the walk begins at the smallest item and must visit the keys in
      // the order of the set.
      for (Item* n = map.lower_bound(-1); n; n = map.next(n)) walked.push_back(n->key);
      ASSERT_EQ(walked, std::vector<int>(reference.begin(), reference.end()));
    }
  }
  Item duplicate;
  duplicate.key = *reference.begin();
  EXPECT_FALSE(map.insert(&duplicate));
  EXPECT_EQ(map.find(*reference.begin())->key, *reference.begin());
  // Finds the smallest key not in the map. The loop ends even if all items are linked, because
  // 2000 is never used as a key.
  const int absent = [&] {
    for (int k = 0;; ++k)
      if (!reference.count(k)) return k;
  }();
  EXPECT_EQ(map.find(absent), nullptr);
}
