/*
 * Hands out tile ids and keeps each tile either as a repeated 64-bit pattern in memory or as 4096
 * bytes on disk. WriteTile decides between the two on every call, and ReadTile follows the flag it
 * left. Disk space is mapped through a table from logical to physical sections, filled as sections
 * are first needed. One lock guards the tables and the file position; the tile cache calls in
 * while holding its own lock, so the order is cache lock first, then this one.
 */
#include "TileBackingFile.h"

#include <cstring>
#include <stdexcept>

#include "SpecialFolders.h"
#include "TestStuff.h"
#include "TileCache.h"
#include "VrmAssert.h"

const char* TileStoreError::what() const noexcept {
  switch (fCode) {
    case kAllEntriesLocked:
      return "TileStoreError: AllEntriesLocked";
    case kTileIdsExhausted:
      return "TileStoreError: TileIdsExhausted";
    case kCacheTooLarge:
      return "TileStoreError: CacheTooLarge";
    default:
      return "TileStoreError: unknown error";
  }
}

TileBackingFile::TileBackingFile(unsigned long long fillPattern, TileCache* cache)
    : TileBackingFile(fillPattern, File::OpenNewDeletedTemporary(UTF8String(), "vrmtmp"), cache) {}

TileBackingFile::TileBackingFile(unsigned long long fillPattern, std::shared_ptr<File::IFileAccess> file,
                                 TileCache* cache)
    : fCache(cache), fDefaultFillPattern(fillPattern), fFile(std::move(file)) {}

TileBackingFile::~TileBackingFile() {
  try {
    // With no cache of its own, the file looks up the shared one without creating it, since a
    // cache that was never made holds none of its tiles. Changed tiles are dropped unwritten.
    if (TileCache* cache = fCache ? fCache : TileCache::InstanceIfCreated()) cache->UncacheAllInFile(this);
  } catch (...) {
  }
}

TileCache& TileBackingFile::Cache() const { return fCache ? *fCache : TileCache::Instance(); }

uint32_t TileBackingFile::AllocateTile() {
  mutex::scoped_lock lock(fLock);
  if (fTiles == kMaxTiles) throw TileStoreError(TileStoreError::kTileIdsExhausted);
  // Ids 0, 256, 512 and so on open a new table slot, so every allocated id has one, though no disk
  // space yet.
  if (fTiles % kTilesPerSection == 0) fLogicalToPhysicalSectionIndex.push_back(kUnmappedIndex);
  fFillPatterns.push_back(fDefaultFillPattern);
  fStored.push_back(false);
  return fTiles++;
}

uint64_t TileBackingFile::TileOffset(unsigned id) const {
  // The caller holds fLock. Tile 600 is tile 88 of logical section 2; if that maps to physical
  // section 1, the offset is (256 + 88) x 4096 = 1409024.
  const uint32_t physical_section = fLogicalToPhysicalSectionIndex[id / kTilesPerSection];
  if (physical_section == kUnmappedIndex) {
    VRM_ASSERT(physical_section != kUnmappedIndex);
    throw std::logic_error("TileBackingFile: stored tile without a section");
  }
  return ((uint64_t(physical_section) << 8) | (id & 0xFF)) * kTileSize;
}

namespace {
void CheckTileId(uint32_t logical_tid, uint32_t fTiles) {
  if (logical_tid < fTiles) return;
  VRM_ASSERT(logical_tid < fTiles);
  throw std::out_of_range("TileBackingFile: no such tile");
}
}  // namespace

void TileBackingFile::ReadTile(unsigned id, void* dst) {
  mutex::scoped_lock lock(fLock);
  CheckTileId(id, fTiles);
  if (fStored[id]) {
    fFile->Seek(File::kFromStart, static_cast<int64_t>(TileOffset(id)));
    fFile->Read(dst, kTileSize);
    return;
  }
  // A tile never written still has the default pattern that AllocateTile gave it.
  const uint64_t pattern = fFillPatterns[id];
  unsigned char* out = static_cast<unsigned char*>(dst);
  for (unsigned i = 0; i < kTileSize / 8; ++i) std::memcpy(out + 8 * i, &pattern, 8);
}

void TileBackingFile::WriteTile(unsigned id, const void* src) {
  mutex::scoped_lock lock(fLock);
  CheckTileId(id, fTiles);
  const unsigned char* in = static_cast<const unsigned char*>(src);
  uint64_t first;
  // Words are copied out with memcpy, so src needs no 8-byte alignment. The loop reaches 512 only
  // if every word equals the first.
  std::memcpy(&first, in, 8);
  unsigned i = 1;
  for (; i < kTileSize / 8; ++i) {
    uint64_t word;
    std::memcpy(&word, in + 8 * i, 8);
    if (word != first) break;
  }
  if (i == kTileSize / 8) {
    // A section already mapped stays mapped; the old bytes on disk are just no longer read, and a
    // later stored write reuses the same place.
    fFillPatterns[id] = first;
    fStored[id] = false;
    return;
  }
  uint32_t& section = fLogicalToPhysicalSectionIndex[id / kTilesPerSection];
  // Physical sections are numbered in order of first use, so the file stays compact even when the
  // first stored tile has a very high id.
  if (section == kUnmappedIndex) section = fPhysicalSections++;
  fFile->Seek(File::kFromStart, static_cast<int64_t>(TileOffset(id)));
  fFile->Write(src, kTileSize);
  // Set only after the write succeeds: if it raises, a tile held as a pattern until then still
  // reads back as that pattern.
  fStored[id] = true;
}

uint32_t TileBackingFile::GetTileCount() const {
  mutex::scoped_lock lock(fLock);
  return fTiles;
}

uint32_t TileBackingFile::GetPhysicalSections() const {
  mutex::scoped_lock lock(fLock);
  return fPhysicalSections;
}

std::vector<uint32_t> TileBackingFile::GetLogicalToPhysicalSectionIndex() const {
  mutex::scoped_lock lock(fLock);
  return fLogicalToPhysicalSectionIndex;
}

namespace TileBackingFileTesting {

// Byte n of the tile is (start + n * step) mod 256.
void FillWith(unsigned char* tile, unsigned start, unsigned step) {
  for (unsigned n = 0; n < 4096; ++n) tile[n] = static_cast<unsigned char>(start + n * step);
}

bool FilledWith(const unsigned char* tile, unsigned start, unsigned step) {
  for (unsigned n = 0; n < 4096; ++n)
    if (tile[n] != static_cast<unsigned char>(start + n * step)) return false;
  return true;
}

void TestTileBackingFile() {
  // This is 8 GiB of tiles in 8192 sections, affordable because uniform tiles take no disk space.
  const unsigned kTiles = 2097152;
  TileBackingFile file(0);
  std::vector<uint32_t> ids(kTiles);
  for (unsigned i = 0; i < kTiles; ++i) {
    ids[i] = file.AllocateTile();
    if (i > 0) TEST_EXPECT(ids[i] == ids[i - 1] + 1);
  }
  TEST_EXPECT(file.GetPhysicalSections() == 0);
  TEST_EXPECT(file.GetLogicalToPhysicalSectionIndex().size() == kTiles / TileBackingFile::kTilesPerSection);

  // Filled with ones so that the zeros expected next must come from ReadTile.
  std::vector<unsigned char> tile(4096, 1);
  const uint32_t first = ids.front(), last = ids.back();
  file.ReadTile(first, tile.data());
  TEST_EXPECT(FilledWith(tile.data(), 0, 0));

  FillWith(tile.data(), 'a', 0);
  file.WriteTile(first, tile.data());
  TEST_EXPECT(file.GetPhysicalSections() == 0);
  file.ReadTile(last, tile.data());
  TEST_EXPECT(FilledWith(tile.data(), 0, 0));

  FillWith(tile.data(), 'b', 0);
  file.WriteTile(last, tile.data());
  TEST_EXPECT(file.GetPhysicalSections() == 0);
  file.ReadTile(first, tile.data());
  TEST_EXPECT(FilledWith(tile.data(), 'a', 0));
  file.ReadTile(last, tile.data());
  TEST_EXPECT(FilledWith(tile.data(), 'b', 0));

  // Step 0 writes uniform tiles, which must use no section; step 1 writes tiles whose words
  // differ, which must be stored.
  for (unsigned step = 0; step < 2; ++step) {
    if (step == 1) {
      FillWith(tile.data(), 'a', 1);
      file.WriteTile(first, tile.data());
      TEST_EXPECT(file.GetPhysicalSections() == 1);
      FillWith(tile.data(), 'b', 1);
      file.WriteTile(last, tile.data());
      TEST_EXPECT(file.GetPhysicalSections() == 2);
      file.ReadTile(first, tile.data());
      TEST_EXPECT(FilledWith(tile.data(), 'a', 1));
      file.ReadTile(last, tile.data());
      TEST_EXPECT(FilledWith(tile.data(), 'b', 1));
    }
    for (unsigned i = 1; i < 640; ++i) {
      FillWith(tile.data(), (i + i / 3) % 256, step);
      file.WriteTile(ids[i], tile.data());
    }
    for (unsigned i = 1; i < 640; ++i) {
      file.ReadTile(ids[i], tile.data());
      TEST_EXPECT(FilledWith(tile.data(), (i + i / 3) % 256, step));
    }
    if (step == 0) TEST_EXPECT(file.GetPhysicalSections() == 0);
  }
  // Ids 0 to 639 span logical sections 0 to 2, and the last tile adds section 8191.
  TEST_EXPECT(file.GetPhysicalSections() == 4);
}

namespace {
TestCollector::Registrar sTestTileBackingFile("TestTileBackingFile", &TestTileBackingFile);
}  // namespace

}  // namespace TileBackingFileTesting
