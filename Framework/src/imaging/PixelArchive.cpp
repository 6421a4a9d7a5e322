// The pixel archive file, and the self-tests of it and of the LZJB tile compression.
#include "PixelArchive.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

#include "ArchiveFile.h"
#include "Formatting.h"
#include "LZJB.h"
#include "SpecialFolders.h"
#include "TestStuff.h"
#include "VrmAssert.h"

namespace PixelArchive {

// Opens and closes every finished archive. Reader compares both copies before it looks at anything
// else, so a file that lacks either one is taken for a foreign file, not for a damaged archive.
const unsigned char gArchiveFormatGUID[16] = {0x4F, 0xCE, 0xC3, 0x15, 0x3A, 0xFD, 0x49, 0xD1,
                                              0x9C, 0x35, 0x10, 0x36, 0x10, 0xEE, 0x8A, 0x5D};

namespace {

// An offset, a stored size and a mode for each tile.
constexpr uint64_t kTableBytesPerTile = 8 + 4 + 1;
// Shorter files are not archives.
constexpr uint64_t kMinFileBytes = 40;

const char* const kUnknownCompression = "Unknown compression method in pixel archive";
const char* const kCompressionFailed = "Error while compressing pixel archive";

// Rounds up, so a partly filled last tile counts: 200 pixels in tiles of 128 give (200 + 127) /
// 128 = 2. The sum is formed in 64 bits because it could pass 32 bits for a wide image. A tile
// size of 0 gives 0 tiles instead of a division by zero, which a default-constructed table relies
// on.
uint32_t TileCountAlong(uint32_t pixels, uint32_t tilePixels) {
  return tilePixels == 0 ? 0 : uint32_t((uint64_t(pixels) + tilePixels - 1) / tilePixels);
}

// The bytes of w pixels, or more than 32 bits can hold.
uint64_t RowBytes(uint64_t w, uint32_t bitsPerSample, uint32_t samplesPerPixel) {
  const uint64_t bitsPerPixel = uint64_t(bitsPerSample) * samplesPerPixel;
  // UINT32_MAX * 8 + 7 is the largest bit count whose whole bytes still fit in 32 bits. Dividing
  // it by w tests the product without forming it, since w * bitsPerPixel could overflow even 64
  // bits. The value returned is one past the 32-bit range, which HasUsableGeometry turns down.
  if (w != 0 && bitsPerPixel > (uint64_t(UINT32_MAX) * 8 + 7) / w) return uint64_t(UINT32_MAX) + 1;
  return w * bitsPerPixel / 8;
}

}  // namespace

// ---------------------------------------------------------------------------
// The table of contents

TableOfContents::TableOfContents(uint32_t bitsPerSample, uint32_t samplesPerPixel, uint32_t width, uint32_t height,
                                 uint32_t tileWidth, uint32_t tileHeight)
    : fBitsPerSample(bitsPerSample),
      fSamplesPerPixel(samplesPerPixel),
      fImageWidth(width),
      fImageHeight(height),
      fTileWidth(tileWidth),
      fTileHeight(tileHeight) {
  // The geometry members are already set here, so TileCount can be used. The three arrays share
  // one length and one index, that of CheckedIndex.
  const std::size_t n = std::size_t(TileCount());
  fTileOffsets.assign(n, 0);
  fStoredSizes.assign(n, 0);
  fModes.assign(n, 0);
}

uint32_t TableOfContents::TilesWide() const { return TileCountAlong(fImageWidth, fTileWidth); }
uint32_t TableOfContents::TilesHigh() const { return TileCountAlong(fImageHeight, fTileHeight); }

// Clamps the tile to the image first, so a 256 x 256 tile over a 1 x 1 image is judged as a single
// pixel. No tile of the grid is larger than this one, which is why GetTileDimensions may narrow
// its results to 32 bits without checking again.
bool TableOfContents::HasUsableGeometry() const {
  const uint64_t w = fTileWidth < fImageWidth ? fTileWidth : fImageWidth;
  const uint64_t h = fTileHeight < fImageHeight ? fTileHeight : fImageHeight;
  const uint64_t rowBytes = RowBytes(w, fBitsPerSample, fSamplesPerPixel);
  return rowBytes <= UINT32_MAX && rowBytes * h <= UINT32_MAX;
}

// The format version comes first, then seven 32-bit fields, then the three arrays one after
// another. The order has to match Write exactly, as nothing in the file labels the fields.
bool TableOfContents::Read(File::IFileAccess& file, uint64_t end) {
  if (ArchiveFile::ReadUInt8(file) != 0)
    throw Formatting::Exception("This version of Varmolt is too old to read the pixel archive");
  uint32_t* const values[] = {&fBitsPerSample, &fSamplesPerPixel, &fImageWidth, &fImageHeight,
                              &fTileWidth,     &fTileHeight,      &fReserved};
  for (uint32_t* value : values) *value = ArchiveFile::ReadUInt32(file);
  // Without a tile size there is no grid to check the arrays against. Reader drops the table on
  // false and stays unreadable.
  if (fTileWidth == 0 || fTileHeight == 0) return false;
  const uint64_t position = file.GetPointer();
  const uint64_t n = TileCount();
  // Testing position first keeps end - position from wrapping. The tile count is compared by
  // division because n * 13 could overflow for damaged dimensions. All of this comes before the
  // resizes, so a bad count cannot ask for more memory than the rest of the file could fill.
  if (position > end || n > (end - position) / kTableBytesPerTile || !HasUsableGeometry()) Reader::ThrowCorrupt();
  fTileOffsets.resize(std::size_t(n));
  fStoredSizes.resize(std::size_t(n));
  fModes.resize(std::size_t(n));
  if (n > 0) {
    // The arrays are copied byte for byte, without the per-integer helpers, so they match the
    // file's little-endian layout only on a little-endian machine.
    file.Read(fTileOffsets.data(), n * sizeof(uint64_t));
    file.Read(fStoredSizes.data(), n * sizeof(uint32_t));
    file.Read(fModes.data(), n);
  }
  return true;
}

void TableOfContents::Write(File::IFileAccess& file) const {
  // Version 0 is the only one Read accepts; a change to the layout below needs another number, so
  // that existing readers refuse the file.
  ArchiveFile::WriteUInt8(file, 0);
  for (uint32_t value : {fBitsPerSample, fSamplesPerPixel, fImageWidth, fImageHeight, fTileWidth, fTileHeight,
                         fReserved})
    ArchiveFile::WriteUInt32(file, value);
  if (!fModes.empty()) {
    file.Write(fTileOffsets.data(), fTileOffsets.size() * sizeof(uint64_t));
    file.Write(fStoredSizes.data(), fStoredSizes.size() * sizeof(uint32_t));
    file.Write(fModes.data(), fModes.size());
  }
}

// ---------------------------------------------------------------------------
// The grid

uint32_t TileGrid::BitsPerSample() const { return fTOC ? fTOC->fBitsPerSample : 0; }
uint32_t TileGrid::SamplesPerPixel() const { return fTOC ? fTOC->fSamplesPerPixel : 0; }
uint32_t TileGrid::ImageWidth() const { return fTOC ? fTOC->fImageWidth : 0; }
uint32_t TileGrid::ImageHeight() const { return fTOC ? fTOC->fImageHeight : 0; }
uint32_t TileGrid::TileWidth() const { return fTOC ? fTOC->fTileWidth : 0; }
uint32_t TileGrid::TileHeight() const { return fTOC ? fTOC->fTileHeight : 0; }

// Takes over the table and caches its tile counts, so the geometry must be final by now and toc
// must not be null. Both counts stay 0 until this has run.
void TileGrid::SetTable(std::unique_ptr<TableOfContents> toc) {
  fTOC = std::move(toc);
  fTilesWide = fTOC->TilesWide();
  fTilesHigh = fTOC->TilesHigh();
}

void TileGrid::GetTileDimensions(unsigned column, unsigned row, TileDimensions& d) const {
  // Also protects the null table: without one both counts are 0, so every tile is refused before
  // fTOC is dereferenced.
  if (column >= fTilesWide || row >= fTilesHigh) throw std::out_of_range("PixelArchive: tile outside the grid");
  const uint64_t x0 = uint64_t(column) * fTOC->fTileWidth, y0 = uint64_t(row) * fTOC->fTileHeight;
  // Tiles on the right and bottom edges are cut off at the image. In an image 200 pixels wide with
  // tiles of 128, column 1 runs from 128 to min(200, 256) = 200, so it is 72 pixels wide and its
  // rows are shorter than those of column 0.
  const uint64_t x1 = std::min<uint64_t>(fTOC->fImageWidth, x0 + fTOC->fTileWidth);
  const uint64_t y1 = std::min<uint64_t>(fTOC->fImageHeight, y0 + fTOC->fTileHeight);
  d.fX0 = uint32_t(x0);
  d.fY0 = uint32_t(y0);
  d.fX1 = uint32_t(x1);
  d.fY1 = uint32_t(y1);
  d.fRowBytes = uint32_t(RowBytes(x1 - x0, fTOC->fBitsPerSample, fTOC->fSamplesPerPixel));
}

// The range check is the one in GetTileDimensions, so the index returned is valid for all three
// arrays of the table. ReadTile and WriteTile both come through here before they touch the table.
std::size_t TileGrid::CheckedIndex(unsigned column, unsigned row, std::size_t bufferSize) const {
  TileDimensions dimensions;
  GetTileDimensions(column, row, dimensions);
  if (!(bufferSize == std::size_t(dimensions.fY1 - dimensions.fY0) * dimensions.fRowBytes))
    ASSERTION_FAILED(VrmSourcePath(__FILE__), __LINE__,
                     "bufferSize == (dimensions.fY1 - dimensions.fY0) * dimensions.fRowBytes");
  // Tiles are numbered row by row: in a grid 4 wide, column 1 of row 2 is 1 + 2 * 4 = 9.
  return column + std::size_t(row) * fTilesWide;
}

// ---------------------------------------------------------------------------
// Reading

void Reader::ThrowCorrupt() { throw Formatting::Exception("Pixel archive has been corrupted."); }

// Returning early leaves fTOC null, which is what IsReadable reports; exceptions are kept for
// files that carry both identifiers but cannot be used.
Reader::Reader(std::shared_ptr<File::IFileAccess> file) : fFile(std::move(file)) {
  const uint64_t size = fFile->GetSize();
  // Guarantees that the head can be read, that the seek to 16 bytes before the end is valid and
  // that size - 16 below cannot wrap.
  if (size < kMinFileBytes) return;
  unsigned char identifier[16];
  fFile->Seek(File::kFromStart, 0);
  fFile->Read(identifier, 16);
  if (std::memcmp(identifier, gArchiveFormatGUID, 16) != 0) return;
  // Finalize writes this copy after the table, so a file whose writing stopped earlier fails here.
  fFile->Seek(File::kFromEnd, -16);
  fFile->Read(identifier, 16);
  if (std::memcmp(identifier, gArchiveFormatGUID, 16) != 0) return;
  fFile->Seek(File::kFromStart, 16);
  const uint64_t tableOffset = ArchiveFile::ReadUInt64(*fFile);
  // The reserved word is read and ignored; the seek to the table sets the position anew.
  ArchiveFile::ReadUInt64(*fFile);
  // A table inside the head is damage; one beyond the end fails as the file fails.
  if (tableOffset < 32 || tableOffset > uint64_t(INT64_MAX)) ThrowCorrupt();
  fFile->Seek(File::kFromStart, int64_t(tableOffset));
  auto toc = std::make_unique<TableOfContents>();
  // The closing identifier is not part of the table, hence the limit 16 bytes before the end.
  if (toc->Read(*fFile, size - 16)) SetTable(std::move(toc));
}

// Seeks for itself, so tiles can be read in any order. The stored size is checked against the
// mode's own limits before it is used as a length to allocate or read. After an exception the
// buffer may be partly overwritten.
void Reader::ReadTile(void* buffer, std::size_t bufferSize, unsigned column, unsigned row) {
  if (!fTOC) throw std::logic_error("PixelArchive::Reader: the file is not readable");
  const std::size_t index = CheckedIndex(column, row, bufferSize);
  const uint64_t offset = fTOC->fTileOffsets[index];
  const uint32_t stored = fTOC->fStoredSizes[index];
  if (offset > uint64_t(INT64_MAX)) ThrowCorrupt();
  fFile->Seek(File::kFromStart, int64_t(offset));
  switch (fTOC->fModes[index]) {
    case Writer::kZlib: {
      // WriteTile's zlib output never exceeds compressBound, so a larger size means damage and is
      // refused before the scratch buffer grows to it.
      if (stored > compressBound(uLong(bufferSize))) ThrowCorrupt();
      if (fScratch.size() < stored) fScratch.resize(stored);
      fFile->Read(fScratch.data(), stored);
      // Goes in as the capacity of the buffer and comes back as the number of bytes produced. A
      // stream that is too long fails in uncompress; one that is too short is caught by comparing
      // length afterwards.
      uLongf length = uLongf(bufferSize);
      const int result = uncompress(static_cast<Bytef*>(buffer), &length, fScratch.data(), stored);
      // Running out of memory says nothing about the file, so it is kept apart from the corruption
      // error.
      if (result == Z_MEM_ERROR) throw std::bad_alloc();
      if (result != Z_OK || length != bufferSize) ThrowCorrupt();
      break;
    }
    case Writer::kLZJB:
      if (stored > uint64_t(bufferSize) + 8 || stored < 8) ThrowCorrupt();
      if (fScratch.size() < stored) fScratch.resize(stored);
      fFile->Read(fScratch.data(), stored);
      // The block's length must be the tile's before anything is decoded into the buffer.
      if (LZJBUncompressedSize(fScratch.data()) != bufferSize || LZJBUncompress(buffer, fScratch.data(), stored) == 0)
        ThrowCorrupt();
      break;
    // Reads straight into the caller's buffer, so the size must match exactly. A tile that was
    // never written also lands here, since its mode is 0 and its stored size 0; it is reported as
    // corrupt unless its decoded size is 0 too.
    case Writer::kStoredRaw:
      if (stored != bufferSize) ThrowCorrupt();
      fFile->Read(buffer, stored);
      break;
    // Modes are not checked when the table is loaded, so an unknown one shows up only when its
    // tile is read.
    default:
      throw Formatting::Exception(kUnknownCompression);
  }
}

// ---------------------------------------------------------------------------
// Writing

Writer::Writer(std::shared_ptr<File::IFileAccess> file, uint32_t bitsPerSample, uint32_t samplesPerPixel,
               uint32_t width, uint32_t height, uint32_t tileWidth, uint32_t tileHeight)
    : fFile(std::move(file)) {
  // Both argument checks come before SetSize(0), so bad arguments throw while the file still has
  // its old contents.
  if (tileWidth == 0 || tileHeight == 0) throw std::invalid_argument("PixelArchive::Writer: empty tiles");
  auto toc = std::make_unique<TableOfContents>(bitsPerSample, samplesPerPixel, width, height, tileWidth, tileHeight);
  if (!toc->HasUsableGeometry()) throw std::invalid_argument("PixelArchive::Writer: tiles too large");
  SetTable(std::move(toc));
  fFile->SetSize(0);
  fFile->Seek(File::kFromStart, 0);
  fFile->Write(gArchiveFormatGUID, sizeof gArchiveFormatGUID);
  // Holds the place of the table's offset, which Finalize fills in; the second word is the
  // reserved one.
  ArchiveFile::WriteUInt64(*fFile, 0);
  ArchiveFile::WriteUInt64(*fFile, 0);
}

// Appends at the end of the file and points the tile's table entry there. The table lives only in
// memory until Finalize, so nothing written here can be found in the file before then.
void Writer::WriteTile(const void* data, std::size_t size, unsigned column, unsigned row) {
  const std::size_t index = CheckedIndex(column, row, size);
  fTOC->fModes[index] = fMode;
  // The size before the write is the offset at which the appended bytes will start.
  fTOC->fTileOffsets[index] = fFile->GetSize();
  fFile->Seek(File::kFromEnd, 0);
  uint64_t written = 0;
  switch (fMode) {
    case kZlib: {
      // The worst case for this input, so compress2 has room even for data that does not shrink;
      // it then sets length to the bytes really used.
      uLongf length = compressBound(uLong(size));
      if (fScratch.size() < length) fScratch.resize(length);
      // Level 9 is zlib's strongest and slowest setting.
      const int result = compress2(fScratch.data(), &length, static_cast<const Bytef*>(data), uLong(size), 9);
      if (result == Z_MEM_ERROR) throw std::bad_alloc();
      if (result != Z_OK || length > UINT32_MAX) throw Formatting::Exception(kCompressionFailed);
      fFile->Write(fScratch.data(), length);
      written = length;
      break;
    }
    case kLZJB: {
      // Leaves room for 8 bytes beyond the tile within 32 bits, the same allowance ReadTile makes
      // for an LZJB block.
      if (size > UINT32_MAX - 8) throw Formatting::Exception(kCompressionFailed);
      const unsigned bound = LZJBCompressBound(unsigned(size));
      if (fScratch.size() < bound) fScratch.resize(bound);
      written = LZJBCompress(fScratch.data(), data, unsigned(size));
      fFile->Write(fScratch.data(), written);
      break;
    }
    case kStoredRaw:
      if (size > UINT32_MAX) throw Formatting::Exception(kCompressionFailed);
      fFile->Write(data, size);
      written = size;
      break;
    default:
      throw Formatting::Exception(kUnknownCompression);
  }
  fTOC->fStoredSizes[index] = uint32_t(written);
}

// The offset is patched in after the table and closing identifier are in place. Calling this again
// after writing more tiles appends a new table and identifier and repoints the head, leaving the
// old ones as dead space.
void Writer::Finalize() {
  const uint64_t tableOffset = fFile->GetSize();
  fFile->Seek(File::kFromStart, int64_t(tableOffset));
  fTOC->Write(*fFile);
  fFile->Write(gArchiveFormatGUID, sizeof gArchiveFormatGUID);
  // Byte 16 is just behind the opening identifier, where the constructor left a 0.
  fFile->Seek(File::kFromStart, 16);
  ArchiveFile::WriteUInt64(*fFile, tableOffset);
  fFile->Seek(File::kFromEnd, 0);
}

}  // namespace PixelArchive

// ---------------------------------------------------------------------------
// Self-tests

namespace PixelArchiveTesting {

struct TestCase {
  uint32_t fBitsPerSample, fSamplesPerPixel, fImageWidth, fImageHeight, fTileWidth, fTileHeight;
  uint32_t fExpectedTilesWide, fExpectedTilesHigh;
  uint32_t fExpectedTile00Width, fExpectedTile00Height, fExpectedTile00RowBytes;
};

// The rows cover a tile larger than the image, a split across, a split down and a split both ways.
// In the last, 1000 pixels in tiles of 256 x 128 give 4 columns and 8 rows, and 256 pixels of 4
// bytes give rows of 1024 bytes.
const TestCase kTestCases[] = {
    {8, 2, 1, 1, 256, 256, 1, 1, 1, 1, 2},
    {8, 4, 20, 10, 256, 256, 1, 1, 20, 10, 80},
    {8, 2, 200, 10, 128, 128, 2, 1, 128, 10, 256},
    {16, 4, 20, 200, 128, 128, 1, 2, 20, 128, 160},
    {8, 4, 1000, 1000, 256, 128, 4, 8, 256, 128, 1024},
};

// Run on the Writer and then on the Reader of the same file, so it shows that the geometry
// survives the round trip.
template <class Archive>
void ExpectGeometry(const Archive& archive, const TestCase& c) {
  TEST_EXPECT(archive.BitsPerSample() == c.fBitsPerSample);
  TEST_EXPECT(archive.SamplesPerPixel() == c.fSamplesPerPixel);
  TEST_EXPECT(archive.ImageWidth() == c.fImageWidth);
  TEST_EXPECT(archive.ImageHeight() == c.fImageHeight);
  TEST_EXPECT(archive.TileWidth() == c.fTileWidth);
  TEST_EXPECT(archive.TileHeight() == c.fTileHeight);
  TEST_EXPECT(archive.TilesWide() == c.fExpectedTilesWide);
  TEST_EXPECT(archive.TilesHigh() == c.fExpectedTilesHigh);
  PixelArchive::TileDimensions d;
  archive.GetTileDimensions(0, 0, d);
  TEST_EXPECT(d.fX1 - d.fX0 == c.fExpectedTile00Width);
  TEST_EXPECT(d.fY1 - d.fY0 == c.fExpectedTile00Height);
  TEST_EXPECT(d.fRowBytes == c.fExpectedTile00RowBytes);
}

template <class Archive>
std::size_t TileBytes(const Archive& archive, unsigned x, unsigned y) {
  PixelArchive::TileDimensions d;
  archive.GetTileDimensions(x, y, d);
  return std::size_t(d.fY1 - d.fY0) * d.fRowBytes;
}

// Differs for every tile while x stays below 16. The largest grid tested is 4 x 8, whose highest
// value is 7 * 16 + 3 = 115, so no tile is filled with the guard value 0xFF.
unsigned char FillValue(unsigned x, unsigned y) { return static_cast<unsigned char>(y * 16 + x); }

void TestPixelArchive() {
  const UTF8String path = File::Concat(File::GetSpecialFolder(File::kTemporaryFolder), "TestFileImpl.tmp");
  // A failed check leaves by an exception: the scratch file goes with it.
  struct RemoveScratch {
    const UTF8String& path;
    ~RemoveScratch() {
      // The destructor may run while a failed check is unwinding, when an escaping exception would
      // end the program.
      try {
        if (File::Exist(path)) File::Delete(path);
      } catch (...) {
      }
    }
  } removeScratch{path};
  for (auto mode : {PixelArchive::Writer::kStoredRaw, PixelArchive::Writer::kLZJB}) {
    for (const TestCase& c : kTestCases) {
      if (File::Exist(path)) File::Delete(path);
      TEST_EXPECT(!File::Exist(path));
      {
        PixelArchive::Writer writer(File::Open(path, File::kCreateReadWrite), c.fBitsPerSample, c.fSamplesPerPixel,
                                    c.fImageWidth, c.fImageHeight, c.fTileWidth, c.fTileHeight);
        writer.SetCompressionMode(mode);
        ExpectGeometry(writer, c);
        for (unsigned y = 0; y < writer.TilesHigh(); ++y)
          for (unsigned x = 0; x < writer.TilesWide(); ++x) {
            const std::vector<unsigned char> tile(TileBytes(writer, x, y), FillValue(x, y));
            writer.WriteTile(tile.data(), tile.size(), x, y);
          }
        // The destructor does not finalise, so without this call the reader would not recognise
        // the file. The block then ends, releasing the writer's hold on the file before the path
        // is opened again.
        writer.Finalize();
      }
      PixelArchive::Reader reader(File::Open(path, File::kReadOnly));
      TEST_EXPECT(reader.IsReadable());
      ExpectGeometry(reader, c);
      for (unsigned y = 0; y < reader.TilesHigh(); ++y)
        for (unsigned x = 0; x < reader.TilesWide(); ++x) {
          const std::size_t size = TileBytes(reader, x, y);
          // One byte more than the tile, all 0xFF: the last one must still be 0xFF after ReadTile,
          // which shows that decoding stopped at the tile's end.
          std::vector<unsigned char> tile(size + 1, 0xFF);
          reader.ReadTile(tile.data(), size, x, y);
          TEST_EXPECT(tile[0] == FillValue(x, y));
          TEST_EXPECT(tile[size - 1] == FillValue(x, y));
          TEST_EXPECT(tile[size] == 0xFF);
        }
    }
  }
}


std::vector<unsigned char> MakeLZJBTestInput(uint32_t seed) {
  RandomTestData random(seed);
  std::vector<unsigned char> input;
  for (int pass = 0; pass < 3; ++pass) {
    for (unsigned i = 1; i <= 256; ++i) {
      // The mask gives 0 to 127, so there is always at least one literal. The order of the draws
      // (count, literals, run byte) is part of the result: changing it changes the data for a
      // given seed.
      const unsigned literals = (random.RandomUint32() & 0x7F) + 1;
      for (unsigned k = 0; k < literals; ++k) input.push_back(static_cast<unsigned char>(random.RandomUint32()));
      const unsigned char runByte = static_cast<unsigned char>(random.RandomUint32());
      input.insert(input.end(), i, runByte);
    }
  }
  return input;
}

// Compresses into a buffer of the size LZJBCompressBound asks for, decodes only the blockSize
// bytes produced, and expects the input back.
void TestLZJB() {
  const std::vector<unsigned char> input = MakeLZJBTestInput();
  const unsigned n = static_cast<unsigned>(input.size());
  std::vector<unsigned char> block(LZJBCompressBound(n), 0);
  const unsigned blockSize = LZJBCompress(block.data(), input.data(), n);
  std::vector<unsigned char> output(n, 0);
  const bool success = LZJBUncompress(output.data(), block.data(), blockSize) != 0;
  TEST_EXPECT(success);
  TEST_EXPECT(std::memcmp(output.data(), input.data(), n) == 0);
}

}  // namespace PixelArchiveTesting

// These objects hand the tests to the collector by name during static initialisation, so nothing
// in this code calls them directly.
static TestCollector::Registrar sRegTestPixelArchive("TestPixelArchive", &PixelArchiveTesting::TestPixelArchive);
static TestCollector::Registrar sRegTestLZJB("TestLZJB", &PixelArchiveTesting::TestLZJB);
