#pragma once
// A raster stored as independently compressed tiles in one random-access file:
// the identifier, the offset of the table of contents and a reserved word; the
// tiles in the order they were written; the table; the identifier again. Integers
// are little-endian. The bytes of a tile are opaque to the archive.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "File.h"

namespace PixelArchive {

extern const unsigned char gArchiveFormatGUID[16];

// The pixel rectangle [fX0, fX1) x [fY0, fY1) of one tile and the bytes of its rows;
// the tile's decoded size is (fY1 - fY0) x fRowBytes.
struct TileDimensions {
  uint32_t fX0, fY0, fX1, fY1, fRowBytes;
};

class TableOfContents {
 public:
  TableOfContents() = default;
  // All tiles unwritten: offset 0, stored size 0, mode 0.
  TableOfContents(uint32_t bitsPerSample, uint32_t samplesPerPixel, uint32_t width, uint32_t height,
                  uint32_t tileWidth, uint32_t tileHeight);

  // Reads the table at the file's position; it must end by `end`. False (the arrays
  // unread) when the tile width or height is 0. Throws the "too old" error for a
  // version other than 0 and the corruption error for a table that cannot be used.
  bool Read(File::IFileAccess& file, uint64_t end);
  void Write(File::IFileAccess& file) const;

  uint32_t TilesWide() const;
  uint32_t TilesHigh() const;
  uint64_t TileCount() const { return uint64_t(TilesWide()) * TilesHigh(); }
  // Whether a full tile's row bytes and decoded size fit in 32 bits.
  bool HasUsableGeometry() const;

  uint32_t fBitsPerSample = 0, fSamplesPerPixel = 0;
  uint32_t fImageWidth = 0, fImageHeight = 0;
  uint32_t fTileWidth = 0, fTileHeight = 0;
  uint32_t fReserved = 0;
  std::vector<uint64_t> fTileOffsets;
  std::vector<uint32_t> fStoredSizes;
  std::vector<uint8_t> fModes;
};

// What readers and writers tell of their archive.
class TileGrid {
 public:
  // The values of the table (0 while there is none) and the tile counts.
  uint32_t BitsPerSample() const;
  uint32_t SamplesPerPixel() const;
  uint32_t ImageWidth() const;
  uint32_t ImageHeight() const;
  uint32_t TileWidth() const;
  uint32_t TileHeight() const;
  uint32_t TilesWide() const { return fTilesWide; }
  uint32_t TilesHigh() const { return fTilesHigh; }
  // Throws std::out_of_range for a tile outside the grid.
  void GetTileDimensions(unsigned column, unsigned row, TileDimensions& dimensions) const;

 protected:
  TileGrid() = default;
  ~TileGrid() = default;
  void SetTable(std::unique_ptr<TableOfContents> toc);
  // The tile's index in the table, after reporting a buffer size other than its decoded size.
  std::size_t CheckedIndex(unsigned column, unsigned row, std::size_t bufferSize) const;

  std::unique_ptr<TableOfContents> fTOC;
  uint32_t fTilesWide = 0, fTilesHigh = 0;
};

class Reader : public TileGrid {
 public:
  // A file that is not an archive gives a reader that is not readable; a newer
  // table throws "This version of Varmolt is too old to read the pixel archive",
  // a damaged one "Pixel archive has been corrupted.".
  explicit Reader(std::shared_ptr<File::IFileAccess> file);

  bool IsReadable() const { return fTOC != nullptr; }
  // Decodes one tile into a buffer of exactly its decoded size.
  void ReadTile(void* buffer, std::size_t bufferSize, unsigned column, unsigned row);
  [[noreturn]] static void ThrowCorrupt();

 private:
  std::shared_ptr<File::IFileAccess> fFile;
  std::vector<unsigned char> fScratch;
};

class Writer : public TileGrid {
 public:
  enum CompressionMode : uint8_t { kStoredRaw = 0, kLZJB = 1, kZlib = 2 };

  // Empties the file and writes the head. Tiles whose decoded size does not fit in
  // 32 bits, or a tile width or height of 0, throw std::invalid_argument.
  Writer(std::shared_ptr<File::IFileAccess> file, uint32_t bitsPerSample, uint32_t samplesPerPixel, uint32_t width,
         uint32_t height, uint32_t tileWidth, uint32_t tileHeight);
  // Does not finalise.
  ~Writer() = default;

  // For the tiles written from now on; LZJB at first.
  void SetCompressionMode(CompressionMode mode) { fMode = mode; }
  // Appends one tile; writing a tile again leaves the old bytes as dead space.
  void WriteTile(const void* data, std::size_t size, unsigned column, unsigned row);
  // Appends the table and the closing identifier and records the table's offset.
  void Finalize();

 private:
  std::shared_ptr<File::IFileAccess> fFile;
  CompressionMode fMode = kLZJB;
  std::vector<unsigned char> fScratch;
};

}  // namespace PixelArchive

namespace PixelArchiveTesting {
// The input of the LZJB self-test: literal stretches of 1 to 128 bytes drawn from the
// test generator seeded with seed, each followed by a run of every length from 1 to
// 256, three times over. The self-test uses seed 0.
std::vector<unsigned char> MakeLZJBTestInput(uint32_t seed = 0);
}  // namespace PixelArchiveTesting
