#pragma once
// The cache of 4096-byte tile buffers shared by all tile backing files. A client
// pins a tile with QueryTile (and AddRefTile), marks it dirty when it changed the
// bytes, and unpins it with ReleaseTile; a dirty tile is written back to its file
// only when its buffer is reused for another tile.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "InplaceMap.h"
#include "ThreadStuff.h"
#include "TileBackingFile.h"

class TileCache {
 public:
  static constexpr unsigned kTileSize = 4096;
  static constexpr unsigned kPageAlignment = 4096;
  // Buffers are allocated in blocks of at most this many tiles (320 MiB).
  static constexpr uint32_t kMaxTilesPerBlock = 81920;
  static constexpr unsigned kMinMegabytes = 10;
  static constexpr unsigned kMaxMegabytes = 16384;

  // The process-wide cache, sized from the preference "tileCacheMegabytes" on first use.
  static TileCache& Instance();
  // The process-wide cache when it has been created, else null.
  static TileCache* InstanceIfCreated();
  // The preference clamped to kMinMegabytes..kMaxMegabytes.
  static unsigned ClampMegabytes(unsigned megabytes);

  // bytes / 4096 entries, at most those of kMaxMegabytes (else TileStoreError); raises
  // std::bad_alloc when the buffers cannot be allocated.
  explicit TileCache(uint64_t bytes, uint32_t tilesPerBlock = kMaxTilesPerBlock);
  ~TileCache();
  TileCache(const TileCache&) = delete;
  TileCache& operator=(const TileCache&) = delete;

  // The tile's buffer, locked once more. Raises TileStoreError when every entry is
  // locked, and the file's errors of a failed read or write-back.
  void* QueryTile(TileBackingFile* file, unsigned id);
  void AddRefTile(void* buffer);
  void ReleaseTile(void* buffer);
  void DirtyTile(void* buffer);
  // Marks the tile dirty when it is cached.
  void DirtyTile(TileBackingFile* file, unsigned id);
  // QueryTile for each of count ids under one lock; when one fails, the tiles of the
  // run already locked are released and its error raised.
  void QueryTiles(TileBackingFile* file, const uint32_t* ids, unsigned count, void** buffers);
  void DirtyTiles(void* const* buffers, unsigned count);
  void ReleaseTiles(void* const* buffers, unsigned count);
  // DirtyTiles and ReleaseTiles under one lock.
  void DirtyAndReleaseTiles(void* const* buffers, unsigned count);
  // Forgets every cached tile of the file without writing it.
  void UncacheAllInFile(TileBackingFile* file);

  uint32_t GetEntryCount() const { return fEntryCount; }
  std::size_t GetUnusedCount() const;
  std::size_t GetVictimCount() const;
  std::size_t GetCachedCount() const;

 private:
  enum ListID : uint8_t { kNoList = 0, kUnused = 1, kVictim = 2 };
  static constexpr uint32_t kDirtyBit = 0x80000000u;
  static constexpr uint32_t kLockMask = 0x7FFFFFFFu;

  struct Entry : inplace_map_node<Entry> {
    ListID fList = kNoList;
    TileBackingFile* fFile = nullptr;
    uint32_t fTileID = 0;
    uint32_t fLockCountAndDirty = 0;
    Entry* fPrev = nullptr;
    Entry* fNext = nullptr;
  };
  struct EntryKey {
    typedef std::pair<std::uintptr_t, uint32_t> key_type;
    static key_type key(const Entry& e) { return key_type(reinterpret_cast<std::uintptr_t>(e.fFile), e.fTileID); }
  };
  class EntryList {
   public:
    explicit EntryList(ListID id) : fID(id) {}
    std::size_t size() const { return fCount; }
    bool empty() const { return fCount == 0; }
    void push_back(Entry* e);
    void push_front(Entry* e);
    Entry* pop_front();
    // Unlinks e when it is in this list; reports it through the assertion handler otherwise.
    void unlink(Entry* e);

   private:
    ListID fID;
    Entry* fHead = nullptr;
    Entry* fTail = nullptr;
    std::size_t fCount = 0;
  };
  struct Block {
    unsigned char* fBase;
    uint32_t fFirstEntry;
    uint32_t fEntries;
  };

  unsigned char* BufferOf(const Entry* e) const;
  Entry* EntryOf(void* buffer);
  Entry* GetFreeEntry();
  // The parts of QueryTile and ReleaseTile under the lock; hint is an entry that may
  // precede the tile's in the map.
  Entry* QueryLocked(TileBackingFile* file, uint32_t id, Entry* hint);
  void ReleaseLocked(Entry* e);

  EntryList fUnusedList{kUnused};
  EntryList fVictimList{kVictim};
  inplace_map<Entry, EntryKey> fTileMap;
  uint32_t fEntryCount;
  uint32_t fTilesPerBlock;
  std::vector<std::shared_ptr<unsigned char>> fBufferBlocks;
  std::vector<Block> fBlocksByAddress;
  std::vector<Entry> fEntries;
  mutable mutex fLock;
};
