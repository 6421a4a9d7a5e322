/*
 * Builds 1-bit BMP files in memory, sends them through a temporary file to ReadBitmapBMP and
 * compares the resulting pixel map with the pattern they were drawn from. BMPFields holds the
 * header values, MakeBMP turns them into bytes, and Read writes, opens and parses the file.
 * Damaged headers must give a null map without a block being allocated. The last test reduces
 * bilevel maps to gray with Decimator and compares their energy before and after.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "BMPBitmapReader.h"
#include "Platform.h"

namespace {

// The defaults describe a file that the reader accepts, so a case sets just the fields it is
// about.
struct BMPFields {
  int32_t width = 100, height = 60;
  uint32_t headerSize = 40;
  uint16_t planes = 1, bitCount = 1;
  uint32_t compression = 0;
  char magic1 = 'M';
  std::size_t cut = 0;  // bytes dropped from the end
  bool noRows = false;  // headers only
};

// Each row moves the pattern by two columns: row 0 has ink at x = 0, 7, 14 and row 1 at x = 5, 12,
// 19. A picture that is shifted, mirrored or upside down therefore fails to match.
bool Ink(unsigned x, unsigned y) { return (x + 2 * y) % 7 == 0; }

// A bottom-up 1-bit file with a two-colour palette and the Ink pattern; picture row 0 is the top.
std::vector<unsigned char> MakeBMP(const BMPFields& f) {
  std::vector<unsigned char> b;
  // BMP numbers are little-endian, so the lowest byte goes first.
  auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back((unsigned char)(v >> (8 * i))); };
  auto put16 = [&](uint16_t v) { b.push_back((unsigned char)v), b.push_back((unsigned char)(v >> 8)); };
  // Rows are padded to whole 4-byte units: 100 pixels give (100 + 31) / 32 = 4 units, or 16 bytes.
  const uint32_t rowBytes = 4 * ((uint32_t(f.width < 0 ? 0 : f.width) + 31) / 32);
  const uint32_t rows = uint32_t(f.height < 0 ? -f.height : f.height);
  // File header, info header and two palette entries make 62 bytes. This stays the same when
  // headerSize claims another length, because the bytes written do not change.
  const uint32_t offset = 14 + 40 + 8;
  b.push_back('B');
  b.push_back((unsigned char)f.magic1);
  put32(offset + rowBytes * rows);
  put32(0);
  put32(offset);
  put32(f.headerSize);
  put32(uint32_t(f.width));
  put32(uint32_t(f.height));
  put16(f.planes);
  put16(f.bitCount);
  put32(f.compression);
  for (int i = 0; i < 5; ++i) put32(0);
  put32(0);
  put32(0xFFFFFF);  // palette
  for (uint32_t r = 0; r < rows && f.width > 0 && !f.noRows; ++r) {
    std::vector<unsigned char> row(rowBytes, 0);
    // The file stores the bottom row first, so r = 0 holds picture row 59 of 60. Within a byte,
    // the highest bit is the leftmost pixel.
    const unsigned y = rows - 1 - r;
    for (unsigned x = 0; x < unsigned(f.width); ++x)
      if (Ink(x, y)) row[x / 8] |= (unsigned char)(0x80 >> (x % 8));
    b.insert(b.end(), row.begin(), row.end());
  }
  b.resize(b.size() - f.cut);
  return b;
}

std::shared_ptr<PixelMap<1>> Read(const std::vector<unsigned char>& bytes, unsigned margin = 16, unsigned block = 50) {
  const std::string path = (std::filesystem::temp_directory_path() / "bilevel.bmp").string();
  FILE* file = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  StdioRandomAccessStream stream;
  stream.Open(path.c_str(), "rb");
  auto map = ReadBitmapBMP(&stream, margin, block);
  std::remove(path.c_str());
  return map;
}

std::size_t SetPixels(const PixelMap<1>& map) {
  std::size_t n = 0;
  for (unsigned y = 0; y < map.Height(); ++y)
    for (unsigned x = 0; x < map.Width(); ++x) n += map.Get(x, y);
  return n;
}

}  // namespace

TEST(BMPReader, PictureCentredAcrossFromTheTop) {
  auto map = Read(MakeBMP(BMPFields()));
  ASSERT_NE(map, nullptr);
  // With block 50 and margin 16, the width is 100 + 16 = 116. The height 60 goes up to the next
  // multiple of 50, and 100 + 16 = 116 again.
  EXPECT_EQ(map->Width(), 116u);
  EXPECT_EQ(map->Height(), 116u);
  std::size_t ink = 0;
  for (unsigned y = 0; y < 60; ++y)
    for (unsigned x = 0; x < 100; ++x) {
      // Half of the 16-pixel margin lies to the left, hence 8 + x, while the rows start at 0.
      ASSERT_EQ(map->Get(8 + x, y), Ink(x, y) ? 1 : 0) << x << " " << y;
      ink += Ink(x, y);
    }
  EXPECT_EQ(SetPixels(*map), ink);  // margins clear
  EXPECT_EQ(map->GetAndClearDirtyState()->count(), 1u);
  EXPECT_EQ(ReadBitmapBMP(nullptr, 0, 1), nullptr);
}

TEST(BMPReader, RefusedFiles) {
  struct Case {
    const char* name;
    BMPFields fields;
    unsigned margin;
  };
  auto with = [](auto change) {
    BMPFields f;
    change(f);
    return f;
  };
  const Case cases[] = {
      {"8 bits", with([](BMPFields& f) { f.bitCount = 8; }), 16},
      {"2 planes", with([](BMPFields& f) { f.planes = 2; }), 16},
      {"108-byte header", with([](BMPFields& f) { f.headerSize = 108; }), 16},
      {"run lengths", with([](BMPFields& f) { f.compression = 1; }), 16},
      {"top-down", with([](BMPFields& f) { f.height = -60; }), 16},
      {"not BM", with([](BMPFields& f) { f.magic1 = 'A'; }), 16},
      {"short", with([](BMPFields& f) { f.cut = 1; }), 16},
      // Sizes from the file are checked against the file and 32-bit sides before allocating.
      {"large", with([](BMPFields& f) { f.width = f.height = 30000, f.noRows = true; }), 16},
      {"huge", with([](BMPFields& f) { f.width = f.height = 0x7FFFFFFF, f.noRows = true; }), 16},
      {"beyond 32 bits", with([](BMPFields& f) { f.width = 0x7FFFFFFF, f.noRows = true; }), 0xFFFFFFFFu},
  };
  // Nothing is allocated for a refused file.
  std::size_t blocks = 0;
  PixelMapMemory::SetBlockAllocator([&](std::size_t bytes) { return ++blocks, ::operator new(bytes); });
  for (const Case& c : cases) EXPECT_EQ(Read(MakeBMP(c.fields), c.margin), nullptr) << c.name;
  // The counting allocator holds a reference to the local blocks, so it must be replaced before
  // this test returns.
  PixelMapMemory::SetBlockAllocator(nullptr);
  EXPECT_EQ(blocks, 0u);
  // A height of zero is not refused: 0 rounds to 0 and just the margin of 16 clear rows remains.
  BMPFields empty;
  empty.height = 0;
  auto map = Read(MakeBMP(empty));
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->Width(), 116u);
  EXPECT_EQ(map->Height(), 16u);
  EXPECT_EQ(SetPixels(*map), 0u);
}

TEST(Decimator, BaseKernelByTwo) {
  SignalFilter base;
  Decimator decimator(2, base);
  EXPECT_EQ(decimator.KernelWidth(), 2u);
  EXPECT_EQ(decimator.PatternLength(), 2u);
  EXPECT_EQ(decimator.PatternCount(), 4u);
  // F is 1 throughout: every pixel of the 3 x 3 window weighs 1/9.
  for (uint64_t i = 0; i < 2; ++i) {
    // The second argument is a bit pattern and the entry is the summed weight of its set bits: 3
    // has two bits set and gives 2/9.
    EXPECT_FLOAT_EQ(decimator.Natural(i, 3), 2.0f / 9);
    EXPECT_FLOAT_EQ(decimator.Natural(i, 1), 1.0f / 9);
    EXPECT_FLOAT_EQ(decimator.Mirrored(i, 2), 1.0f / 9);
    EXPECT_FLOAT_EQ(decimator.Mirrored(i, 0), 0);
  }

  PixelMap<1> clear(10, 10), set(10, 10);
  for (unsigned y = 0; y < 10; ++y)
    for (unsigned x = 0; x < 10; ++x) set.Set(x, y, 1);
  auto white = decimator.Decimate(clear), black = decimator.Decimate(set);
  // Windows are 3 wide and step by 2, so on 10 pixels they start at 0, 2, 4 and 6.
  ASSERT_EQ(white->Width(), 4u);
  ASSERT_EQ(white->Height(), 4u);
  for (unsigned y = 0; y < 4; ++y)
    for (unsigned x = 0; x < 4; ++x) {
      EXPECT_EQ(white->Get(x, y), 255);
      EXPECT_EQ(black->Get(x, y), 0);
    }
  EXPECT_EQ(black->GetAndClearDirtyState()->count(), 1u);

  // One ink pixel counts once, with 1/9, in each window that holds it: left, centre and right of a centre.
  struct Case {
    unsigned x, y;
    uint8_t first, second;  // output pixels (0, 0) and (1, 0)
  } cases[] = {{0, 0, 227, 255}, {1, 1, 227, 255}, {2, 2, 227, 227}, {3, 1, 255, 227}, {1, 3, 255, 255}};
  // Output (0, 0) covers columns 0 to 2 and (1, 0) covers 2 to 4, so a pixel in column 2 darkens
  // both. One ink pixel leaves 255 * 8/9 = 226.7, which is expected as 227.
  for (const Case& c : cases) {
    PixelMap<1> one(10, 10);
    one.Set(c.x, c.y, 1);
    auto gray = decimator.Decimate(one);
    EXPECT_EQ(gray->Get(0, 0), c.first) << c.x << " " << c.y;
    EXPECT_EQ(gray->Get(1, 0), c.second) << c.x << " " << c.y;
  }

  EXPECT_TRUE(CompareEnergy(set, *black, 2));
  // Empties the list of alerts, so that the count below is about the mismatch alone.
  Platform::TakeShownAlerts();
  EXPECT_FALSE(CompareEnergy(clear, *black, 2));
  auto alerts = Platform::TakeShownAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].message.Units(), "Assert: Pre/Post energy mismatch");
  EXPECT_THROW(Decimator(0, base), std::invalid_argument);
}
