// The pixel archive file: its bytes, and what a reader makes of damaged ones.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "Formatting.h"
#include "LZJB.h"
#include "MessageOf.h"
#include "PixelArchive.h"
#include "Platform.h"
#include "SwappedTiledImage.h"
#include "TiledImageUtils.h"

using PixelArchive::Reader;
using PixelArchive::Writer;

namespace {

// A file in memory; reads past the end fail as a disk file's do.
class MemFile : public File::IFileAccess {
 public:
  // Public so that tests can compare the whole file with expected bytes or overwrite single fields
  // before a Reader opens it.
  std::string fContent;
  // Counts calls rather than bytes, including calls that throw. Tests compare it before and after
  // a request to see how often the archive was touched.
  unsigned fReads = 0;
  UTF8String GetName() const override { return "memory"; }
  uint64_t GetSize() const override { return fContent.size(); }
  uint64_t GetPointer() const override { return fPosition; }
  void SetSize(uint64_t size) override { fContent.resize(size); }
  void Seek(File::SeekMode mode, int64_t offset) override {
    const int64_t base =
        mode == File::kFromStart ? 0 : mode == File::kFromEnd ? int64_t(fContent.size()) : int64_t(fPosition);
    // No range check happens here. A position past the end, or a negative one that wraps to a huge
    // unsigned value, makes the next Read throw EIO.
    fPosition = uint64_t(base + offset);
  }
  void Read(void* buffer, uint64_t count) override {
    ++fReads;
    // The position is tested first so that the subtraction cannot wrap, and count is compared with
    // the remainder so that no sum can overflow. With 115 bytes and position 215 the first test
    // already throws, leaving buffer and position unchanged.
    if (fPosition > fContent.size() || count > fContent.size() - fPosition) throw File::CreatePOSIXException(EIO);
    std::memcpy(buffer, fContent.data() + fPosition, count);
    fPosition += count;
  }
  void Write(const void* data, uint64_t count) override {
    // Writing after a seek past the end fills the gap with zero bytes; without this, replace would
    // throw std::out_of_range.
    if (fPosition > fContent.size()) fContent.resize(fPosition);
    // Overwrites what is there and grows the string when the data runs past its end, so one call
    // serves both for patching earlier bytes and for appending.
    fContent.replace(fPosition, count, static_cast<const char*>(data), count);
    fPosition += count;
  }

 private:
  uint64_t fPosition = 0;
};

// Gives the low byte first: LE(44, 8) is 0x2C followed by seven zero bytes. bytes must not exceed
// 8, the width of value.
std::string LE(uint64_t value, unsigned bytes) {
  std::string s;
  for (unsigned i = 0; i < bytes; ++i) s.push_back(char(value >> (8 * i)));
  return s;
}

uint64_t ReadLE(const std::string& s, std::size_t at, unsigned bytes) {
  uint64_t value = 0;
  // Runs from the highest byte down, shifting earlier ones up. The uint8_t cast matters where char
  // is signed: a byte of 0x80 or more would otherwise extend its sign over the upper bits.
  for (unsigned i = bytes; i-- > 0;) value = value << 8 | uint8_t(s[at + i]);
  return value;
}

const std::string kGUID(reinterpret_cast<const char*>(PixelArchive::gArchiveFormatGUID), 16);

// A finalised 8-bit gray-and-alpha archive of 3 x 2 pixels in 2 x 2 tiles: tile 0
// holds 8 bytes of 0x11, tile 1 holds 4 bytes of 0x22.
std::shared_ptr<MemFile> SmallArchive(Writer::CompressionMode mode) {
  auto file = std::make_shared<MemFile>();
  // The arguments are bits per sample, samples per pixel, image width and height, then tile width
  // and height. A full tile takes 2 x 2 x 2 = 8 bytes; column 1 is clipped to one pixel in width,
  // so its tile takes 1 x 2 x 2 = 4.
  Writer writer(file, 8, 2, 3, 2, 2, 2);
  writer.SetCompressionMode(mode);
  writer.WriteTile(std::string(8, '\x11').data(), 8, 0, 0);
  writer.WriteTile(std::string(4, '\x22').data(), 4, 1, 0);
  // Puts the table and closing identifier in place; an archive whose writer goes away without this
  // call is not readable.
  writer.Finalize();
  return file;
}

// The header keeps the table's position as 8 bytes at offset 16. It has to be looked up for each
// archive, since compressed tiles change where the table lands. Works on finalised files only.
std::size_t TableOffset(const MemFile& file) { return std::size_t(ReadLE(file.fContent, 16, 8)); }

// Reads from row 0 only. size must be exactly the clipped tile's byte count, because ReadTile
// refuses any other.
std::string ReadTileText(Reader& reader, unsigned column, std::size_t size) {
  std::string tile(size, '\0');
  reader.ReadTile(tile.data(), size, column, 0);
  return tile;
}

}  // namespace

TEST(PixelArchive, FileLayout) {
  auto file = SmallArchive(Writer::kStoredRaw);
  // The header is 32 bytes: identifier, table offset, eight zero bytes. Tiles follow at 32 and 40,
  // so the table starts at 44. It holds a version byte and seven 4-byte fields, 29 bytes in all,
  // then one array each of 8-byte offsets, 4-byte stored sizes and 1-byte modes, with an entry per
  // tile. The other tests compute their patch positions from this layout.
  const std::string expected = kGUID + LE(44, 8) + LE(0, 8) + std::string(8, '\x11') + std::string(4, '\x22') +
                               std::string(1, '\0') + LE(8, 4) + LE(2, 4) + LE(3, 4) + LE(2, 4) + LE(2, 4) +
                               LE(2, 4) + LE(0, 4) + LE(32, 8) + LE(40, 8) + LE(8, 4) + LE(4, 4) +
                               std::string(2, '\0') + kGUID;
  EXPECT_EQ(file->fContent, expected);
  Reader reader(file);
  ASSERT_TRUE(reader.IsReadable());
  // Tile 1 is read before tile 0, so reading must not depend on the order in which tiles were
  // written.
  EXPECT_EQ(ReadTileText(reader, 1, 4), std::string(4, '\x22'));
  EXPECT_EQ(ReadTileText(reader, 0, 8), std::string(8, '\x11'));
}

TEST(PixelArchive, TilesRoundTripInEveryMode) {
  for (auto mode : {Writer::kStoredRaw, Writer::kLZJB, Writer::kZlib}) {
    auto file = SmallArchive(mode);
    Reader reader(file);
    ASSERT_TRUE(reader.IsReadable());
    EXPECT_EQ(ReadTileText(reader, 0, 8), std::string(8, '\x11')) << int(mode);
    EXPECT_EQ(ReadTileText(reader, 1, 4), std::string(4, '\x22')) << int(mode);
    const std::size_t table = TableOffset(*file);
    // The mode bytes come after two offsets and two sizes, 2 x (8 + 4) = 24 bytes into the arrays.
    // This is tile 0's entry.
    EXPECT_EQ(uint8_t(file->fContent[table + 29 + 2 * 12]), mode);
  }
}

TEST(PixelArchive, ZlibTilesArePlainZlibStreams) {
  auto file = SmallArchive(Writer::kZlib);
  const std::size_t table = TableOffset(*file);
  const std::size_t offset = std::size_t(ReadLE(file->fContent, table + 29, 8));
  // Tile 0's stored size is the first entry after the two 8-byte offsets, hence the 16.
  const std::size_t stored = std::size_t(ReadLE(file->fContent, table + 29 + 16, 4));
  unsigned char out[8];
  uLongf length = sizeof out;
  // length goes in as the capacity and comes out as the decoded size. Z_OK requires a complete
  // stream with a matching checksum that fits in 8 bytes, so a prefix or trailer within the stored
  // tile's framing would not go unnoticed.
  ASSERT_EQ(uncompress(out, &length, reinterpret_cast<const Bytef*>(file->fContent.data() + offset), stored), Z_OK);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), length), std::string(8, '\x11'));
}

// A file that cannot be recognised is reported through IsReadable, without an exception. Damage
// behind intact identifiers throws from the Reader's constructor instead, as DamagedTablesThrow
// expects.
TEST(PixelArchive, FilesThatAreNotArchivesAreNotReadable) {
  auto shortFile = std::make_shared<MemFile>();
  shortFile->fContent = kGUID + std::string(7, '\0') + kGUID;  // 39 bytes
  EXPECT_FALSE(Reader(shortFile).IsReadable());
  auto head = SmallArchive(Writer::kStoredRaw);
  head->fContent[0] ^= 1;
  EXPECT_FALSE(Reader(head).IsReadable());
  auto tail = SmallArchive(Writer::kStoredRaw);
  tail->fContent.back() ^= 1;
  EXPECT_FALSE(Reader(tail).IsReadable());
  // Tiles of width or height 0 make no grid.
  for (std::size_t field : {4u, 5u}) {
    auto empty = SmallArchive(Writer::kStoredRaw);
    // Field n lies 1 + 4n bytes into the table, after the version byte: tile width is field 4 at
    // byte 17, tile height field 5 at byte 21.
    empty->fContent.replace(TableOffset(*empty) + 1 + 4 * field, 4, LE(0, 4));
    Reader reader(empty);
    EXPECT_FALSE(reader.IsReadable()) << field;
    // The column count has to be 0 for a zero tile height too, although the width alone would
    // still give two columns.
    EXPECT_EQ(reader.TilesWide(), 0u);
  }
  // An unfinalised archive has neither table nor closing identifier.
  auto unfinished = std::make_shared<MemFile>();
  {
    Writer writer(unfinished, 8, 4, 10, 10, 4, 4);
    // A full tile here is 4 x 4 pixels of 4 samples, 64 bytes. The writer is then destroyed
    // without Finalize.
    writer.WriteTile(std::string(64, 'x').data(), 64, 0, 0);
  }
  EXPECT_FALSE(Reader(unfinished).IsReadable());
}

TEST(PixelArchive, DamagedTablesThrow) {
  auto newer = SmallArchive(Writer::kStoredRaw);
  // The table's first byte is the version, written as 0; a higher one must give its own message
  // rather than the general corruption one.
  newer->fContent[TableOffset(*newer)] = 1;
  EXPECT_EQ(MessageOf([&] { Reader r(newer); }), "This version of Varmolt is too old to read the pixel archive");

  auto beyond = SmallArchive(Writer::kStoredRaw);
  // The seek itself succeeds; the read that follows it fails, and the file's own EIO message must
  // reach the caller unchanged.
  beyond->fContent.replace(16, 8, LE(beyond->fContent.size() + 100, 8));
  EXPECT_EQ(MessageOf([&] { Reader r(beyond); }), File::CreatePOSIXException(EIO).what());
  auto inside = SmallArchive(Writer::kStoredRaw);
  // Offset 8 falls inside the 32-byte header, where bytes could be read without any file error, so
  // the reader has to reject the value itself.
  inside->fContent.replace(16, 8, LE(8, 8));
  EXPECT_EQ(MessageOf([&] { Reader r(inside); }), "Pixel archive has been corrupted.");

  // Tables too large for the bytes before the closing identifier, and tiles whose rows
  // do not fit in 32 bits, are corrupt before anything is allocated for them.
  struct Patch {
    unsigned field;
    uint32_t value;
  };
  // Width 0xFFFFFFFF asks for about two thousand million columns. Height 5 makes three rows, so
  // six tiles need 6 x 13 = 78 bytes of arrays where only 26 exist. With 0xFFFFFFFF samples a row
  // of two pixels exceeds 32 bits.
  for (const Patch& p : {Patch{2, 0xFFFFFFFF}, Patch{3, 5}, Patch{1, 0xFFFFFFFF}}) {
    auto file = SmallArchive(Writer::kStoredRaw);
    file->fContent.replace(TableOffset(*file) + 1 + 4 * p.field, 4, LE(p.value, 4));
    EXPECT_EQ(MessageOf([&] { Reader r(file); }), "Pixel archive has been corrupted.") << p.field;
  }
}

TEST(PixelArchive, DamagedTilesAreCorrupt) {
  const std::string corrupt = "Pixel archive has been corrupted.";
  auto partial = std::make_shared<MemFile>();
  {
    Writer writer(partial, 8, 2, 3, 2, 2, 2);
    writer.WriteTile(std::string(8, 'a').data(), 8, 0, 0);
    writer.Finalize();
  }
  // Opening succeeds although tile 1 has no data; the gap is reported only when that tile is
  // requested, and the failure must not spoil the reader for other tiles.
  Reader partialReader(partial);
  EXPECT_EQ(MessageOf([&] { ReadTileText(partialReader, 1, 4); }), corrupt);  // never written
  EXPECT_EQ(ReadTileText(partialReader, 0, 8), std::string(8, 'a'));        // still usable

  struct Damage {
    const char* what;
    Writer::CompressionMode mode;
    std::size_t at;  // from the tile's first byte
    char value;
    const char* message;
  };
  const Damage damages[] = {
      {"LZJB checksum", Writer::kLZJB, 0, 0x55, "Pixel archive has been corrupted."},
      {"LZJB length", Writer::kLZJB, 4, 9, "Pixel archive has been corrupted."},
      {"LZJB payload", Writer::kLZJB, 8, 0x12, "Pixel archive has been corrupted."},
      {"zlib stream", Writer::kZlib, 2, 0x7F, "Pixel archive has been corrupted."},
  };
  for (const Damage& d : damages) {
    auto file = SmallArchive(d.mode);
    // Tile data starts right after the 32-byte header, so this changes one byte of tile 0. Tile 1
    // and the table stay intact, which is why the reader still opens and tile 1 still reads below.
    file->fContent[32 + d.at] = d.value;
    Reader reader(file);
    EXPECT_EQ(MessageOf([&] { ReadTileText(reader, 0, 8); }), d.message) << d.what;
    EXPECT_EQ(ReadTileText(reader, 1, 4), std::string(4, '\x22')) << d.what;
  }
  // Stored sizes too large for the mode.
  for (auto mode : {Writer::kStoredRaw, Writer::kLZJB, Writer::kZlib}) {
    auto file = SmallArchive(mode);
    // Replaces tile 0's stored size. A raw tile must store exactly its 8 bytes; the compressed
    // modes have to refuse 200 for so small a tile as well.
    file->fContent.replace(TableOffset(*file) + 29 + 16, 4, LE(200, 4));
    Reader reader(file);
    EXPECT_EQ(MessageOf([&] { ReadTileText(reader, 0, 8); }), corrupt) << int(mode);
  }
  auto unknown = SmallArchive(Writer::kStoredRaw);
  // Mode bytes are not checked on opening: the reader is built normally and the unknown value 3 is
  // reported when tile 0 is read.
  unknown->fContent[TableOffset(*unknown) + 29 + 24] = 3;
  Reader unknownReader(unknown);
  EXPECT_EQ(MessageOf([&] { ReadTileText(unknownReader, 0, 8); }), "Unknown compression method in pixel archive");
}

TEST(PixelArchive, EmptyImagesHaveNoTileArrays) {
  auto file = std::make_shared<MemFile>();
  {
    Writer writer(file, 16, 4, 0, 100, 256, 128);
    EXPECT_EQ(writer.TilesWide(), 0u);
    // Rows and columns are counted independently: height 100 in tiles of 128 gives one row, while
    // width 0 gives no columns and so no tiles at all.
    EXPECT_EQ(writer.TilesHigh(), 1u);
    writer.Finalize();
  }
  // Header, fixed part of the table and closing identifier: 77 bytes, with nothing in the three
  // arrays.
  EXPECT_EQ(file->fContent.size(), 32u + 29u + 16u);
  Reader reader(file);
  EXPECT_TRUE(reader.IsReadable());
  EXPECT_EQ(reader.ImageHeight(), 100u);
  EXPECT_EQ(reader.TilesWide(), 0u);
}

TEST(PixelArchive, RewrittenTilesPointToTheNewestCopy) {
  auto file = std::make_shared<MemFile>();
  {
    Writer writer(file, 8, 2, 2, 2, 2, 2);
    writer.SetCompressionMode(Writer::kStoredRaw);
    writer.WriteTile("abcdefgh", 8, 0, 0);
    writer.WriteTile("ABCDEFGH", 8, 0, 0);
    writer.Finalize();
  }
  Reader reader(file);
  EXPECT_EQ(ReadTileText(reader, 0, 8), "ABCDEFGH");
  // The first copy stays at 32 to 39 and the second is appended at 40. Only the table entry moves,
  // so rewriting a tile enlarges the file.
  EXPECT_EQ(ReadLE(file->fContent, TableOffset(*file) + 29, 8), 40u);
}

TEST(PixelArchive, MisuseIsReported) {
  auto file = SmallArchive(Writer::kStoredRaw);
  Reader reader(file);
  // Discards alerts left by earlier code, so that the count below covers only the ReadTile call.
  Platform::TakeShownAlerts();
  char buffer[9];
  EXPECT_EQ(MessageOf([&] { reader.ReadTile(buffer, 9, 0, 0); }), "Pixel archive has been corrupted.");
  const auto alerts = Platform::TakeShownAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].message.Units(),
            "Assert: bufferSize == (dimensions.fY1 - dimensions.fY0) * dimensions.fRowBytes");
  // Columns 0 and 1 exist. An index outside the grid throws std::out_of_range, unlike a wrong
  // buffer size, which shows an assertion and reports corruption.
  EXPECT_THROW(reader.ReadTile(buffer, 8, 2, 0), std::out_of_range);

  auto out = std::make_shared<MemFile>();
  Writer writer(out, 8, 2, 3, 2, 2, 2);
  // The setter accepts any value; the mode is checked when a tile is written.
  writer.SetCompressionMode(static_cast<Writer::CompressionMode>(7));
  EXPECT_EQ(MessageOf([&] { writer.WriteTile(buffer, 8, 0, 0); }), "Unknown compression method in pixel archive");
  EXPECT_THROW(Writer(out, 8, 2, 3, 2, 0, 2), std::invalid_argument);
}

// ---------------------------------------------------------------------------
// Tiled images in pixel archives

namespace {

// file is built with a pointer to cache, so cache must be declared first: it is then constructed
// before file and destroyed after it. Tests likewise declare the store ahead of the images that
// use it.
struct ImageStore {
  TileCache cache{256 * 4096};
  std::shared_ptr<TileBackingFile> file = std::make_shared<TileBackingFile>(0, &cache);
};

std::vector<unsigned char> Pattern(unsigned width, unsigned height, unsigned bytesPerPixel) {
  std::vector<unsigned char> data(std::size_t(width) * height * bytesPerPixel);
  // i * 7 alone repeats every 256 bytes, so neighbouring tiles of 256 four-byte pixels would look
  // identical and a swapped column would pass. Adding i / 1000 breaks this: byte 0 is 0, byte 1024
  // is 7168 + 1, which is stored as 1.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 7 + i / 1000);
  return data;
}

}  // namespace

TEST(PixelArchiveImages, TilesHoldAQuarterMebibyte) {
  ImageStore store;
  struct Case {
    unsigned bytes, samples, tileWidth, tileHeight;
  };
  // In each case bytes x samples x width x height is 262144, and where a square does not fit, the
  // width is the larger side. The image is only 3 x 2 pixels, so tile size does not follow image
  // size.
  for (const Case& c : {Case{1, 2, 512, 256}, Case{1, 4, 256, 256}, Case{2, 2, 256, 256}, Case{2, 4, 256, 128}}) {
    auto file = std::make_shared<MemFile>();
    TiledImageUtils::WriteImageToPixelArchive(SwappedTiledImageFactory(store.file, c.bytes, c.samples, 3, 2), file,
                                              false);
    Reader reader(file);
    ASSERT_TRUE(reader.IsReadable());
    EXPECT_EQ(reader.BitsPerSample(), 8 * c.bytes);
    EXPECT_EQ(reader.SamplesPerPixel(), c.samples);
    EXPECT_EQ(reader.TileWidth(), c.tileWidth);
    EXPECT_EQ(reader.TileHeight(), c.tileHeight);
  }
}

TEST(PixelArchiveImages, WholeImagesAndRectanglesComeBack) {
  ImageStore store;
  const unsigned width = 1000, height = 300;
  auto image = SwappedTiledImageFactory(store.file, 1, 4, width, height);
  const auto data = Pattern(width, height, 4);
  TiledImageUtils::PutRect(image, 0, 0, width, height, data.data(), 0);
  auto file = std::make_shared<MemFile>();
  TiledImageUtils::WriteImageToPixelArchive(image, file, true);

  Reader reader(file);
  ASSERT_TRUE(reader.IsReadable());
  EXPECT_EQ(reader.TilesWide(), 4u);
  EXPECT_EQ(reader.TilesHigh(), 2u);
  PixelArchive::TileDimensions last;
  reader.GetTileDimensions(3, 1, last);
  // The last column keeps 1000 - 3 x 256 = 232 pixels and the last row 300 - 256 = 44.
  EXPECT_EQ(last.fX1 - last.fX0, 232u);
  EXPECT_EQ(last.fY1 - last.fY0, 44u);
  // With 4 x 2 = 8 tiles, the mode bytes start 8 x 12 = 96 bytes into the arrays.
  EXPECT_EQ(uint8_t(file->fContent[TableOffset(*file) + 29 + 8 * 12]), Writer::kLZJB);

  auto copy = SwappedTiledImageFactory(store.file, 1, 4, width, height);
  TiledImageUtils::GetRectFromPixelArchive(&reader, 0, 0, copy, 0, 0, width, height, true);
  std::vector<unsigned char> back(data.size());
  TiledImageUtils::GetRect(copy, 0, 0, width, height, back.data(), 0);
  EXPECT_EQ(back, data);

  // A rectangle across tile edges, placed elsewhere.
  auto part = SwappedTiledImageFactory(store.file, 1, 4, 70, 60);
  // Columns 240 to 289 and rows 230 to 269 both cross 256, so four archive tiles contribute. Row r
  // of the result must equal 200 bytes of source row 230 + r, starting at pixel 240.
  TiledImageUtils::GetRectFromPixelArchive(&reader, 240, 230, part, 10, 5, 50, 40, false);
  std::vector<unsigned char> got(50 * 40 * 4);
  TiledImageUtils::GetRect(part, 10, 5, 50, 40, got.data(), 0);
  for (unsigned r = 0; r < 40; ++r)
    ASSERT_EQ(std::memcmp(got.data() + r * 200, data.data() + ((230 + r) * width + 240) * 4, 200), 0) << r;

  // A rectangle inside one archive tile reads that tile alone.
  const unsigned reads = file->fReads;
  // Columns 600 to 619 lie within tile column 2, which spans 512 to 767, and rows 10 to 29 within
  // tile row 0. One Read must fetch the whole stored tile, without going back to the table.
  TiledImageUtils::GetRectFromPixelArchive(&reader, 600, 10, part, 0, 0, 20, 20, true);
  EXPECT_EQ(file->fReads, reads + 1);
}

TEST(PixelArchiveImages, MismatchedRequestsCopyNothing) {
  ImageStore store;
  auto image = SwappedTiledImageFactory(store.file, 1, 2, 40, 40);
  auto file = std::make_shared<MemFile>();
  TiledImageUtils::WriteImageToPixelArchive(image, file, false);
  Reader reader(file);
  Platform::TakeShownAlerts();
  struct Case {
    std::shared_ptr<ITiledImage> target;
    unsigned sx, sy, dx, dy, width, height;
    const char* expression;
  };
  // The archive is 40 x 40 with two 1-byte samples, and each case breaks one condition. Source
  // column 30 + 11 = 41 passes the right edge. For dy, 0xFFFFFFF0 + 0x20 wraps to 16 in 32 bits
  // and would seem to fit, so dy must be compared with the height on its own.
  const Case cases[] = {
      {SwappedTiledImageFactory(store.file, 1, 4, 40, 40), 0, 0, 0, 0, 4, 4,
       "reader->SamplesPerPixel() == image->GetSamplesPerPixel()"},
      {SwappedTiledImageFactory(store.file, 2, 2, 40, 40), 0, 0, 0, 0, 4, 4,
       "reader->BitsPerSample() == image->GetBitsPerSample()"},
      {SwappedTiledImageFactory(store.file, 1, 2, 40, 40), 30, 0, 0, 0, 11, 4, "sx + width <= reader->ImageWidth()"},
      {SwappedTiledImageFactory(store.file, 1, 2, 40, 40), 0, 0, 0, 0xFFFFFFF0u, 4, 0x20,
       "dy < image->GetPixelsHigh()"},
  };
  for (const Case& c : cases) {
    const unsigned reads = file->fReads;
    // A bad request shows exactly one alert and returns without throwing or reading the file.
    TiledImageUtils::GetRectFromPixelArchive(&reader, c.sx, c.sy, c.target, c.dx, c.dy, c.width, c.height, false);
    EXPECT_EQ(file->fReads, reads) << c.expression;
    const auto alerts = Platform::TakeShownAlerts();
    ASSERT_EQ(alerts.size(), 1u) << c.expression;
    EXPECT_EQ(alerts[0].message.Units(), std::string("Assert: ") + c.expression);
  }
}

// The LZJB self-test's input, as its construction from the test generator seeded 0 gives
// it (worked out apart from this code); another seed must not pass for it.
TEST(PixelArchiveSelfTests, LZJBInputIsTheRecordedOne) {
  const std::vector<unsigned char> prefix = {0x95, 0x76, 0x19, 0x44, 0xD2, 0xA1, 0x5A, 0xE5,
                                             0xF6, 0xBC, 0x76, 0x17, 0xA4, 0x98, 0xA0, 0xC2};
  auto matches = [&](const std::vector<unsigned char>& input) {
    // The size is compared first, so std::equal never runs past the end of a short input.
    return input.size() == 147407u && std::equal(prefix.begin(), prefix.end(), input.begin());
  };
  // Called without an argument, the generator must use seed 0.
  EXPECT_TRUE(matches(PixelArchiveTesting::MakeLZJBTestInput()));
  EXPECT_FALSE(matches(PixelArchiveTesting::MakeLZJBTestInput(1)));
}
