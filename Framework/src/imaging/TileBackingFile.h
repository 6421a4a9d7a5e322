#pragma once
// Anonymous temporary files of 4096-byte tiles. A tile whose bytes are one 64-bit
// value repeated is remembered as that value and never touches the disk; other tiles
// are stored in 1 MiB sections that are handed out as their first tile is stored.
#include <boost/dynamic_bitset.hpp>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <vector>

#include "File.h"
#include "ThreadStuff.h"

class TileCache;

// Errors of the tile store: "TileStoreError: " and the code's name.
class TileStoreError : public std::exception {
 public:
  enum Code { kAllEntriesLocked = 0, kTileIdsExhausted = 1, kCacheTooLarge = 2 };
  explicit TileStoreError(int code) : fCode(code) {}
  int GetCode() const { return fCode; }
  const char* what() const noexcept override;

 private:
  int fCode;
};

class TileBackingFile {
 public:
  static constexpr unsigned kTileSize = 4096;
  static constexpr unsigned kTilesPerSection = 256;
  static constexpr uint32_t kUnmappedIndex = 0xFFFFFFFF;
  static constexpr uint32_t kMaxTiles = 0xFFFFFFFF;  // ids 0 to kMaxTiles - 1

  // A new deleted temporary file ("vrmtmp") in the temporary folder. Its tiles go
  // through cache, or through the process-wide cache when that is null.
  explicit TileBackingFile(unsigned long long fillPattern, TileCache* cache = nullptr);
  // The same over a given empty file.
  TileBackingFile(unsigned long long fillPattern, std::shared_ptr<File::IFileAccess> file,
                  TileCache* cache = nullptr);
  // Drops the file's tiles from its cache (never raises) and closes the file.
  ~TileBackingFile();
  TileBackingFile(const TileBackingFile&) = delete;
  TileBackingFile& operator=(const TileBackingFile&) = delete;

  // The next id, consecutive from 0; raises TileStoreError past kMaxTiles ids.
  uint32_t AllocateTile();
  // Fills 4096 bytes at dst.
  void ReadTile(unsigned id, void* dst);
  // Stores 4096 bytes from src.
  void WriteTile(unsigned id, const void* src);

  // The cache this file's tiles go through (creating the process-wide one if needed).
  TileCache& Cache() const;

  uint32_t GetTileCount() const;
  uint32_t GetPhysicalSections() const;
  std::vector<uint32_t> GetLogicalToPhysicalSectionIndex() const;

 private:
  uint64_t TileOffset(unsigned id) const;

  TileCache* fCache;
  mutable mutex fLock;
  uint64_t fDefaultFillPattern;
  boost::dynamic_bitset<uint32_t> fStored;
  std::deque<uint64_t> fFillPatterns;
  uint32_t fTiles = 0;
  std::shared_ptr<File::IFileAccess> fFile;
  uint32_t fPhysicalSections = 0;
  std::vector<uint32_t> fLogicalToPhysicalSectionIndex;
};
