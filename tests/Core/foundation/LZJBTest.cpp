/*
 * Tests the LZJB block format: four bytes of Adler-32 checksum, four bytes of uncompressed length,
 * both little-endian, then a compressed or raw payload. Compress and RoundTrips wrap the library
 * calls and place marker bytes behind the buffers to expose overruns. The remaining tests build
 * damaged or hand-written blocks and expect the decoder to refuse them with 0, where 1 means
 * success.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "LZJB.h"
#include "TestStuff.h"

namespace {

// Returns the finished block, cut to its real size. The buffer is 64 bytes longer than the stated
// bound and prefilled with 0xEE, so a write past the bound changes a marker.
std::vector<unsigned char> Compress(const std::vector<unsigned char>& data) {
  std::vector<unsigned char> block(LZJBCompressBound(static_cast<unsigned>(data.size())) + 64, 0xEE);
  const unsigned size = LZJBCompress(block.data(), data.data(), static_cast<unsigned>(data.size()));
  EXPECT_LE(size, LZJBCompressBound(static_cast<unsigned>(data.size())));
  // Nothing is written beyond the bound.
  for (size_t i = LZJBCompressBound(static_cast<unsigned>(data.size())); i < block.size(); ++i)
    EXPECT_EQ(block[i], 0xEE) << "overrun at " << i;
  block.resize(size);
  return block;
}

bool RoundTrips(const std::vector<unsigned char>& data) {
  const std::vector<unsigned char> block = Compress(data);
  if (LZJBUncompressedSize(block.data()) != data.size()) return false;
  // The extra byte detects a write past the end and also gives empty input a buffer of nonzero
  // size.
  std::vector<unsigned char> out(data.size() + 1, 0x5A);
  if (LZJBUncompress(out.data(), block.data(), static_cast<unsigned>(block.size())) != 1) return false;
  return out[data.size()] == 0x5A && std::equal(data.begin(), data.end(), out.begin());
}

}  // namespace

TEST(LZJB, EmptyBlockIsChecksumAndZeroLength) {
  const std::vector<unsigned char> block = Compress({});
  // Adler-32 over four zero length bytes ends with a low half of 1 and a high half of 4, giving
  // 0x00040001, stored low byte first.
  const std::vector<unsigned char> expected = {0x01, 0x00, 0x04, 0x00, 0, 0, 0, 0};
  EXPECT_EQ(block, expected);
  unsigned char dummy = 0;
  EXPECT_EQ(LZJBUncompress(&dummy, block.data(), 8), 1);
  // Seven bytes cannot hold the 8-byte header.
  EXPECT_EQ(LZJBUncompress(&dummy, block.data(), 7), 0);
}

TEST(LZJB, HeaderIsAdlerOfLengthAndPayload) {
  std::vector<unsigned char> data(1000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i % 7);
  const std::vector<unsigned char> block = Compress(data);
  // A raw block is exactly 8 bytes longer than its data, so a smaller size proves that the
  // compressed form is being tested.
  ASSERT_LT(block.size(), data.size() + 8);
  // The sum starts at offset 4, leaving out the checksum field itself but covering the length and
  // the payload.
  const uLong sum = adler32(adler32(0, Z_NULL, 0), block.data() + 4, static_cast<uInt>(block.size() - 4));
  EXPECT_EQ(block[0] | (block[1] << 8) | (block[2] << 16) | (uLong(block[3]) << 24), sum);
  EXPECT_EQ(LZJBUncompressedSize(block.data()), 1000u);
}

TEST(LZJB, IncompressibleDataIsStoredRaw) {
  // The fixed seed gives the same bytes on each run, so the expected sizes stay stable.
  std::mt19937 rng(7);
  for (size_t n : {1u, 2u, 17u, 200u}) {
    std::vector<unsigned char> data(n);
    for (auto& b : data) b = static_cast<unsigned char>(rng());
    const std::vector<unsigned char> block = Compress(data);
    EXPECT_EQ(block.size(), n + 8);
    EXPECT_EQ(0, std::memcmp(block.data() + 8, data.data(), n));
  }
}

TEST(LZJB, EqualBytesCompress) {
  const std::vector<unsigned char> data(100, 'q');
  const std::vector<unsigned char> block = Compress(data);
  EXPECT_LT(block.size(), 108u);
  EXPECT_TRUE(RoundTrips(data));
}

TEST(LZJB, AnyChangedByteAfterOffsetThreeIsRefused) {
  std::vector<unsigned char> data(300);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>((i * i) % 11);
  const std::vector<unsigned char> good = Compress(data);
  ASSERT_LT(good.size(), data.size() + 8);
  std::vector<unsigned char> out(data.size());
  for (size_t i = 4; i < good.size(); ++i) {
    for (unsigned char flip : {0x01, 0x80}) {
      std::vector<unsigned char> bad = good;
      bad[i] ^= flip;
      const unsigned n = LZJBUncompressedSize(bad.data());
      // With a length of 300, flipping 0x01 in byte 6 states 65836 and is still tested; flipping
      // 0x80 there states 8388908 and is skipped.
      if (n > 1 << 20) continue;  // a flipped length byte: nothing to allocate for
      std::vector<unsigned char> dst(n + 1);
      EXPECT_EQ(LZJBUncompress(dst.data(), bad.data(), static_cast<unsigned>(bad.size())), 0) << "byte " << i;
    }
  }
}

TEST(LZJB, RefusesMalformedBlocksWithValidChecksums) {
  // Recomputes the checksum over a hand-written block. Without it the checksum test would refuse
  // the block before the check under examination is reached.
  auto seal = [](std::vector<unsigned char> b) {
    const uLong sum = adler32(adler32(0, Z_NULL, 0), b.data() + 4, static_cast<uInt>(b.size() - 4));
    for (int k = 0; k < 4; ++k) b[k] = static_cast<unsigned char>(sum >> (8 * k));
    return b;
  };
  std::vector<unsigned char> out(16);
  // Payload longer than the stated length.
  EXPECT_EQ(LZJBUncompress(out.data(), seal({0, 0, 0, 0, 2, 0, 0, 0, 'a', 'b', 'c'}).data(), 11), 0);
  // A match reaching before the start of the output.
  EXPECT_EQ(LZJBUncompress(out.data(), seal({0, 0, 0, 0, 5, 0, 0, 0, 0x02, 'a', 0x00, 0x02}).data(), 12), 0);
  // A match with offset 0.
  EXPECT_EQ(LZJBUncompress(out.data(), seal({0, 0, 0, 0, 5, 0, 0, 0, 0x02, 'a', 0x00, 0x00}).data(), 12), 0);
  // Source exhausted before the output is full.
  EXPECT_EQ(LZJBUncompress(out.data(), seal({0, 0, 0, 0, 5, 0, 0, 0, 0x00, 'a', 'b'}).data(), 11), 0);
  // A valid overlapping match: 'a' then 4 copies from one back.
  ASSERT_EQ(LZJBUncompress(out.data(), seal({0, 0, 0, 0, 5, 0, 0, 0, 0x02, 'a', 0x04, 0x01}).data(), 12), 1);
  // Control byte 0x02 marks the first item as a literal and the second as a match. The match bytes
  // 04 01 form 0x0401: the upper six bits are 1, plus 3 gives length 4, and the lower ten bits
  // give offset 1. Source and target overlap, so copying must go byte by byte from the front.
  EXPECT_EQ(std::string(out.begin(), out.begin() + 5), "aaaaa");
  // Output full with source bytes left over.
  EXPECT_EQ(LZJBUncompress(out.data(), seal({0, 0, 0, 0, 3, 0, 0, 0, 0x02, 'a', 0x00, 0x01, 'x'}).data(), 13), 0);
}

TEST(LZJB, StatedLengthIsBoundedByTheBlockBeforeAllocating) {
  struct Row {
    unsigned blockSize;
    // A match takes 2 bytes and yields at most 63 + 3 = 66, and a control byte precedes each 8
    // items. So 3 payload bytes give 66, 4 give 67 with one literal, and 17 give 8 * 66 = 528. An
    // 18th byte can only be the next control byte and adds nothing.
    unsigned long long most;
  } rows[] = {
      {0, 0},       {7, 0},       {8, 0},       {9, 1},  // raw payloads of 0 and 1 byte
      {10, 2},      {8 + 3, 66},  {8 + 4, 67},  {8 + 17, 528},
      {8 + 18, 528}, {8 + 19, 529}, {8 + 20, 594}, {8 + 34, 1056},
  };
  for (const Row& r : rows) EXPECT_EQ(LZJBMaxUncompressedSize(r.blockSize), r.most) << r.blockSize;

  // A header stating 4 GiB over 10 payload bytes: refused with nothing allocated.
  std::vector<unsigned char> block = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x02, 'a', 0xFC, 0x01, 0xFC, 0x01,
                                      0xFC, 0x01, 0xFC, 0x01};
  // The checksum is made valid so that the refusal can come only from the stated length or the
  // payload.
  const uLong sum = adler32(adler32(0, Z_NULL, 0), block.data() + 4, static_cast<uInt>(block.size() - 4));
  for (int k = 0; k < 4; ++k) block[k] = static_cast<unsigned char>(sum >> (8 * k));
  std::vector<unsigned char> out;
  EXPECT_FALSE(LZJBUncompressBlock(block.data(), static_cast<unsigned>(block.size()), out));
  // out has never held anything, so a capacity of 0 shows that no memory was requested for the
  // false length.
  EXPECT_EQ(out.capacity(), 0u);
  unsigned char small[16];
  // The buffer is far smaller than the stated length, so the block must be refused before output
  // runs past 16 bytes.
  EXPECT_EQ(LZJBUncompress(small, block.data(), static_cast<unsigned>(block.size())), 0);

  // Long runs of one byte come close to the bound and still decode.
  for (size_t n : {size_t(1), size_t(67), size_t(100000)}) {
    const std::vector<unsigned char> zeros(n, 0);
    const std::vector<unsigned char> packed = Compress(zeros);
    EXPECT_LE(n, LZJBMaxUncompressedSize(static_cast<unsigned>(packed.size()))) << n;
    // out is reused across the sizes, so each call has to set its length afresh.
    ASSERT_TRUE(LZJBUncompressBlock(packed.data(), static_cast<unsigned>(packed.size()), out)) << n;
    EXPECT_EQ(out, zeros);
  }
}

TEST(LZJB, RawCompressorKeepsWithinShortDestinations) {
  // Destinations shorter than a group: the compressor gives up without writing.
  const std::vector<unsigned char> data(40, 'z');
  for (size_t dstLength = 0; dstLength < 20; ++dstLength) {
    std::vector<unsigned char> dst(dstLength + 32, 0xEE);
    const size_t r = lzjb_compress(data.data(), dst.data(), data.size(), dstLength);
    // A result equal to the source length means the compressor gave up; otherwise it is the number
    // of bytes produced and must fit the destination.
    EXPECT_TRUE(r == data.size() || r <= dstLength) << dstLength;
    for (size_t i = dstLength; i < dst.size(); ++i) ASSERT_EQ(dst[i], 0xEE) << dstLength;
  }
}

TEST(LZJB, RoundTripsEveryShortLengthAndLargeRandomBlocks) {
  std::mt19937 rng(1234);
  for (size_t n = 0; n <= 80; ++n) {
    std::vector<unsigned char> runs(n), noise(n), mixed(n);
    // Three shapes: runs of nine equal bytes, pure noise, and ten noisy bytes alternating with ten
    // equal ones, which mixes literals and matches within a group.
    for (size_t i = 0; i < n; ++i) {
      runs[i] = static_cast<unsigned char>(i / 9);
      noise[i] = static_cast<unsigned char>(rng());
      mixed[i] = (i % 20 < 10) ? static_cast<unsigned char>(rng()) : 'm';
    }
    EXPECT_TRUE(RoundTrips(runs)) << n;
    EXPECT_TRUE(RoundTrips(noise)) << n;
    EXPECT_TRUE(RoundTrips(mixed)) << n;
  }
  // 528 is the most that one full group of eight matches can produce, so its neighbours are tried
  // as well; 65537 needs a third length byte.
  for (size_t n : {527u, 528u, 529u, 4096u, 65537u, 1u << 20}) {
    std::vector<unsigned char> data(n);
    // Small alphabet: plenty of matches at every offset up to 1023.
    for (auto& b : data) b = static_cast<unsigned char>(rng() % 4);
    EXPECT_TRUE(RoundTrips(data)) << n;
    // Refills the same buffer with the full byte range, so that the poorly compressible case is
    // covered at each size too.
    for (auto& b : data) b = static_cast<unsigned char>(rng());
    EXPECT_TRUE(RoundTrips(data)) << n;
  }
}

TEST(LZJB, SelfTestPasses) {
  std::vector<std::string> failures;
  EXPECT_EQ(TestCollector::RunTestsCounting(&failures, "TestLZJB"), 0u);
  EXPECT_TRUE(TestCollector::IsRegistered("TestLZJB"));
}
