/*
 * Keeps tiles of many backing files in a fixed set of memory buffers. Between calls an entry is on
 * the unused list, on the victim list (cached but unlocked), or locked and on neither. A query
 * finds the tile in an ordered map or reads it into a free entry, and locks it; the last release
 * moves it to the victim list, from whose front entries are reused after changed bytes are written
 * back. One mutex guards all this and is held during disk reads and writes too.
 */
#include "TileCache.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Preferences.h"
#include "TestStuff.h"
#include "VrmAssert.h"

namespace {

execute_once gCreateTileCacheOnce;
std::shared_ptr<TileCache> gTileCachePtr;
// Lets readers skip the once-only step; gTileCachePtr is the owner.
std::atomic<TileCache*> gTileCache{nullptr};

// Backing files destroyed during exit find no cache rather than a destroyed one.
struct TileCacheForgetter {
  // Declared after gTileCachePtr and so destroyed before it: the raw pointer is null by the time
  // the owner lets go of the cache.
  ~TileCacheForgetter() { gTileCache.store(nullptr, std::memory_order_release); }
} gTileCacheForgetter;

}  // namespace

// ---------------------------------------------------------------------------
// Entry lists

void TileCache::EntryList::push_back(Entry* e) {
  // The entry must be on no list here, as its old links are overwritten. The recorded list id is
  // what unlink checks later.
  e->fList = fID;
  e->fNext = nullptr;
  e->fPrev = fTail;
  (fTail ? fTail->fNext : fHead) = e;
  fTail = e;
  ++fCount;
}

void TileCache::EntryList::push_front(Entry* e) {
  e->fList = fID;
  e->fPrev = nullptr;
  e->fNext = fHead;
  (fHead ? fHead->fPrev : fTail) = e;
  fHead = e;
  ++fCount;
}

TileCache::Entry* TileCache::EntryList::pop_front() {
  Entry* e = fHead;
  if (e) unlink(e);
  return e;
}

void TileCache::EntryList::unlink(Entry* e) {
  // Unlinking through the wrong list would corrupt that list's ends and count, so a mismatch
  // changes nothing.
  const bool entry_in_this_list = e->fList == fID;
  if (!entry_in_this_list) {
    VRM_ASSERT(entry_in_this_list);
    return;
  }
  (e->fPrev ? e->fPrev->fNext : fHead) = e->fNext;
  (e->fNext ? e->fNext->fPrev : fTail) = e->fPrev;
  e->fPrev = e->fNext = nullptr;
  e->fList = kNoList;
  --fCount;
}

// ---------------------------------------------------------------------------
// The process-wide cache

unsigned TileCache::ClampMegabytes(unsigned megabytes) {
  if (megabytes >= kMaxMegabytes) return kMaxMegabytes;
  if (megabytes <= kMinMegabytes) return kMinMegabytes;
  return megabytes;
}

TileCache& TileCache::Instance() {
  // The acquire load pairs with the release store below, so a thread that sees the pointer also
  // sees a fully built cache.
  if (TileCache* cache = gTileCache.load(std::memory_order_acquire)) return *cache;
  gCreateTileCacheOnce.execute([] {
    const unsigned megabytes = ClampMegabytes(VrmPrefs::GetTileCacheMegabytes());
    // Widened before the shift, because 4096 << 20 would already wrap to 0 in 32 bits.
    gTileCachePtr = std::make_shared<TileCache>(uint64_t(megabytes) << 20);
    gTileCache.store(gTileCachePtr.get(), std::memory_order_release);
  });
  return *gTileCache.load(std::memory_order_acquire);
}

TileCache* TileCache::InstanceIfCreated() { return gTileCache.load(std::memory_order_acquire); }

// ---------------------------------------------------------------------------
// Construction

TileCache::TileCache(uint64_t bytes, uint32_t tilesPerBlock)
    : fTilesPerBlock(std::max<uint32_t>(1, std::min(tilesPerBlock, kMaxTilesPerBlock))) {
  const uint64_t entries = bytes / kTileSize;
  // A megabyte holds 256 tiles, hence the shift by 8.
  if (entries > uint64_t(kMaxMegabytes) << 8) throw TileStoreError(TileStoreError::kCacheTooLarge);
  fEntryCount = static_cast<uint32_t>(entries);
  // Sized once and for all: the lists and the map hold pointers into this vector, which a later
  // resize would break.
  fEntries.resize(fEntryCount);
  for (uint32_t first = 0; first < fEntryCount; first += fTilesPerBlock) {
    // The last block may be short: 600 entries at 256 per block give blocks of 256, 256 and 88.
    const uint32_t count = std::min(fTilesPerBlock, fEntryCount - first);
    void* block = std::aligned_alloc(kPageAlignment, std::size_t(count) * kTileSize);
    if (!block) throw std::bad_alloc();
    fBufferBlocks.emplace_back(static_cast<unsigned char*>(block), std::free);
    fBlocksByAddress.push_back(Block{static_cast<unsigned char*>(block), first, count});
  }
  // Only this copy is sorted, for the search in EntryOf. fBufferBlocks must stay in entry order,
  // because BufferOf finds a block by division.
  std::sort(fBlocksByAddress.begin(), fBlocksByAddress.end(),
            [](const Block& a, const Block& b) { return std::less<const unsigned char*>()(a.fBase, b.fBase); });
  for (Entry& e : fEntries) fUnusedList.push_back(&e);
}

TileCache::~TileCache() = default;

unsigned char* TileCache::BufferOf(const Entry* e) const {
  // With 256 tiles per block, entry 600 is tile 88 of block 2.
  const uint32_t i = static_cast<uint32_t>(e - fEntries.data());
  return fBufferBlocks[i / fTilesPerBlock].get() + std::size_t(i % fTilesPerBlock) * kTileSize;
}

TileCache::Entry* TileCache::EntryOf(void* buffer) {
  const std::uintptr_t b = reinterpret_cast<std::uintptr_t>(buffer);
  // Finds the first block that starts above the address, so the one before it is the only block
  // that can contain it.
  auto it = std::upper_bound(fBlocksByAddress.begin(), fBlocksByAddress.end(), b,
                             [](std::uintptr_t a, const Block& block) {
                               return a < reinterpret_cast<std::uintptr_t>(block.fBase);
                             });
  bool buffer_of_this_cache = it != fBlocksByAddress.begin();
  if (buffer_of_this_cache) {
    const Block& block = *--it;
    const std::uintptr_t offset = b - reinterpret_cast<std::uintptr_t>(block.fBase);
    // Rejects addresses inside a tile and those past the block's end, such as one in a gap between
    // blocks.
    buffer_of_this_cache = offset % kTileSize == 0 && offset / kTileSize < block.fEntries;
    if (buffer_of_this_cache) return &fEntries[block.fFirstEntry + offset / kTileSize];
  }
  VRM_ASSERT(buffer_of_this_cache);
  return nullptr;
}

// ---------------------------------------------------------------------------
// Pinning tiles

TileCache::Entry* TileCache::GetFreeEntry() {
  // Unused entries go first, as taking one costs no cached tile. After that the tile released
  // longest ago is evicted.
  if (!fUnusedList.empty()) return fUnusedList.pop_front();
  if (fVictimList.empty()) throw TileStoreError(TileStoreError::kAllEntriesLocked);
  Entry* victim = fVictimList.pop_front();
  if (victim->fLockCountAndDirty & kDirtyBit) {
    try {
      victim->fFile->WriteTile(victim->fTileID, BufferOf(victim));
    } catch (...) {
      // The victim is still mapped and still dirty, so after a failed write its bytes stay
      // available and the next eviction tries it again.
      fVictimList.push_front(victim);
      throw;
    }
  }
  // The map's key is made of the entry's own file and tile id, so the entry must leave the map
  // before those fields change.
  fTileMap.erase(victim);
  victim->fFile = nullptr;
  victim->fLockCountAndDirty = 0;
  return victim;
}

TileCache::Entry* TileCache::QueryLocked(TileBackingFile* file, uint32_t id, Entry* hint) {
  const EntryKey::key_type key(reinterpret_cast<std::uintptr_t>(file), id);
  // The caller holds fLock. In a run, the hint is the entry of the previous tile: after tile 7,
  // tile 8 is usually its successor in the map, which saves a full search. Any mismatch falls back
  // to find.
  Entry* e = hint ? fTileMap.next(hint) : nullptr;
  if (!e || EntryKey::key(*e) != key) e = fTileMap.find(key);
  if (e) {
    // A count of zero means the entry is on the victim list; it has to come off before it is
    // locked, or it could be evicted while in use.
    if ((e->fLockCountAndDirty & kLockMask) == 0) fVictimList.unlink(e);
    ++e->fLockCountAndDirty;
    return e;
  }
  e = GetFreeEntry();
  try {
    file->ReadTile(id, BufferOf(e));
  } catch (...) {
    // The entry was not yet mapped, so a failed read leaves no trace of the tile and the buffer is
    // free again.
    fUnusedList.push_front(e);
    throw;
  }
  e->fFile = file;
  e->fTileID = id;
  // One lock, dirty bit clear.
  e->fLockCountAndDirty = 1;
  fTileMap.insert(e);
  return e;
}

void* TileCache::QueryTile(TileBackingFile* file, unsigned id) {
  mutex::scoped_lock lock(fLock);
  return BufferOf(QueryLocked(file, id, nullptr));
}

// All or nothing: if tile k raises, the k tiles already locked are released again before the error
// goes on. With two entries, a run of three different tiles locks two, raises on the third and
// releases both.
void TileCache::QueryTiles(TileBackingFile* file, const uint32_t* ids, unsigned count, void** buffers) {
  mutex::scoped_lock lock(fLock);
  Entry* last = nullptr;
  unsigned k = 0;
  try {
    for (; k < count; ++k) {
      last = QueryLocked(file, ids[k], last);
      buffers[k] = BufferOf(last);
    }
  } catch (...) {
    while (k > 0) ReleaseLocked(EntryOf(buffers[--k]));
    throw;
  }
}

void TileCache::AddRefTile(void* buffer) {
  mutex::scoped_lock lock(fLock);
  Entry* e = EntryOf(buffer);
  if (!e) return;
  // Only a locked tile may gain a lock this way. An unlocked one sits on a list, and raising its
  // count there would leave it open to reuse.
  const bool tile_is_locked = (e->fLockCountAndDirty & kLockMask) != 0;
  VRM_ASSERT(tile_is_locked);
  if (tile_is_locked) ++e->fLockCountAndDirty;
}

void TileCache::ReleaseLocked(Entry* e) {
  if (!e) return;
  const bool tile_is_locked = (e->fLockCountAndDirty & kLockMask) != 0;
  if (!tile_is_locked) {
    VRM_ASSERT(tile_is_locked);
    return;
  }
  // The mask ignores the dirty bit, which outlives the last release so that eviction knows to
  // write the tile.
  if ((--e->fLockCountAndDirty & kLockMask) != 0) return;
  if (e->fFile) {
    fVictimList.push_back(e);
  } else {  // its file was uncached while the tile was locked
    e->fLockCountAndDirty = 0;
    fUnusedList.push_back(e);
  }
}

void TileCache::ReleaseTile(void* buffer) {
  mutex::scoped_lock lock(fLock);
  ReleaseLocked(EntryOf(buffer));
}

void TileCache::ReleaseTiles(void* const* buffers, unsigned count) {
  mutex::scoped_lock lock(fLock);
  for (unsigned k = 0; k < count; ++k) ReleaseLocked(EntryOf(buffers[k]));
}

void TileCache::DirtyTiles(void* const* buffers, unsigned count) {
  mutex::scoped_lock lock(fLock);
  for (unsigned k = 0; k < count; ++k)
    if (Entry* e = EntryOf(buffers[k])) e->fLockCountAndDirty |= kDirtyBit;
}

void TileCache::DirtyAndReleaseTiles(void* const* buffers, unsigned count) {
  mutex::scoped_lock lock(fLock);
  for (unsigned k = 0; k < count; ++k)
    if (Entry* e = EntryOf(buffers[k])) {
      // The mark and the release share one hold of the mutex, so no other thread can evict the
      // tile between them.
      e->fLockCountAndDirty |= kDirtyBit;
      ReleaseLocked(e);
    }
}

void TileCache::DirtyTile(void* buffer) {
  mutex::scoped_lock lock(fLock);
  if (Entry* e = EntryOf(buffer)) e->fLockCountAndDirty |= kDirtyBit;
}

void TileCache::DirtyTile(TileBackingFile* file, unsigned id) {
  mutex::scoped_lock lock(fLock);
  // A tile that is no longer cached is skipped silently, so mark it while it is still locked.
  if (Entry* e = fTileMap.find(EntryKey::key_type(reinterpret_cast<std::uintptr_t>(file), id)))
    e->fLockCountAndDirty |= kDirtyBit;
}

void TileCache::UncacheAllInFile(TileBackingFile* file) {
  mutex::scoped_lock lock(fLock);
  const std::uintptr_t key = reinterpret_cast<std::uintptr_t>(file);
  // Keys sort by file and then by id, so a file's tiles lie together, starting at the first key
  // not below (file, 0).
  Entry* e = fTileMap.lower_bound(EntryKey::key_type(key, 0));
  while (e && e->fFile == file) {
    // Fetched before the erase, which takes e out of the map.
    Entry* next = fTileMap.next(e);
    fTileMap.erase(e);
    e->fFile = nullptr;
    const bool uncached_tile_is_unlocked = (e->fLockCountAndDirty & kLockMask) == 0;
    if (uncached_tile_is_unlocked) {
      fVictimList.unlink(e);
      e->fLockCountAndDirty = 0;
      fUnusedList.push_back(e);
    } else {
      // Still pinned by a client: it becomes free at its last release.
      VRM_ASSERT(uncached_tile_is_unlocked);
      // Drops the dirty bit but keeps the lock count. With fFile null, the last ReleaseLocked
      // sends the entry to the unused list.
      e->fLockCountAndDirty &= kLockMask;
    }
    e = next;
  }
}

std::size_t TileCache::GetUnusedCount() const {
  mutex::scoped_lock lock(fLock);
  return fUnusedList.size();
}

std::size_t TileCache::GetVictimCount() const {
  mutex::scoped_lock lock(fLock);
  return fVictimList.size();
}

std::size_t TileCache::GetCachedCount() const {
  mutex::scoped_lock lock(fLock);
  return fTileMap.size();
}

// ---------------------------------------------------------------------------

namespace TileCacheTesting {

bool FilledWith(const void* tile, unsigned char value) {
  const unsigned char* p = static_cast<const unsigned char*>(tile);
  for (unsigned i = 0; i < 4096; ++i)
    if (p[i] != value) return false;
  return true;
}

void TestTileCache() {
  // Room for two tiles, so a third can only come in by eviction.
  TileCache cache(8192);
  // Declared after the cache and so destroyed first, while the cache its destructor uses still
  // exists.
  TileBackingFile file(0x7474747474747474ull, &cache);
  const uint32_t t0 = file.AllocateTile(), t1 = file.AllocateTile(), t2 = file.AllocateTile();
  file.AllocateTile();
  auto lists = [&](std::size_t free, std::size_t victims) {
    return cache.GetUnusedCount() == free && cache.GetVictimCount() == victims;
  };
  TEST_EXPECT(lists(2, 0));

  void* q0 = cache.QueryTile(&file, t0);
  TEST_EXPECT(reinterpret_cast<std::uintptr_t>(q0) % TileCache::kPageAlignment == 0);
  TEST_EXPECT(FilledWith(q0, 't'));
  TEST_EXPECT(lists(1, 0));

  void* q1 = cache.QueryTile(&file, t1);
  TEST_EXPECT(FilledWith(q1, 't'));
  TEST_EXPECT(q1 != q0);
  TEST_EXPECT(lists(0, 0));

  std::memset(q1, 'a', 4096);
  cache.DirtyTile(q1);
  // Now locked twice, so the first release must leave it off the victim list.
  cache.AddRefTile(q1);
  cache.ReleaseTile(q1);
  TEST_EXPECT(lists(0, 0));
  cache.ReleaseTile(q1);
  TEST_EXPECT(lists(0, 1));

  void* q2 = cache.QueryTile(&file, t2);
  TEST_EXPECT(FilledWith(q2, 't'));
  // The first tile is still locked, which leaves the second as the only victim, and its buffer is
  // reused.
  TEST_EXPECT(q2 == q1);
  TEST_EXPECT(lists(0, 0));

  // Reading past the cache shows that the eviction wrote the changed bytes to the file.
  std::vector<unsigned char> separate(4096);
  file.ReadTile(t1, separate.data());
  TEST_EXPECT(FilledWith(separate.data(), 'a'));

  std::memset(q2, 'b', 4096);
  cache.DirtyTile(&file, t2);
  void* q2again = cache.QueryTile(&file, t2);
  TEST_EXPECT(q2again == q2);
  cache.ReleaseTile(q2);
  TEST_EXPECT(lists(0, 0));
  cache.ReleaseTile(q2);
  TEST_EXPECT(lists(0, 1));

  // Evicts the third tile in turn, so its 'b' bytes must reach the file and the 'a' bytes must
  // come back.
  void* q1again = cache.QueryTile(&file, t1);
  TEST_EXPECT(FilledWith(q1again, 'a'));
  cache.ReleaseTile(q1again);
  file.ReadTile(t2, separate.data());
  TEST_EXPECT(FilledWith(separate.data(), 'b'));

  cache.ReleaseTile(q0);
  TEST_EXPECT(lists(0, 2));
  cache.UncacheAllInFile(&file);
  TEST_EXPECT(lists(2, 0));
}

namespace {
TestCollector::Registrar sTestTileCache("TestTileCache", &TestTileCache);
}  // namespace

}  // namespace TileCacheTesting
