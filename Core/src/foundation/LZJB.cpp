/*
 * Packs a byte buffer into a self-checking block and unpacks it again. LZJBCompress runs
 * lzjb_compress into the space after an 8-byte header and falls back to a raw copy when packing
 * saves too little; then it writes the length and, last, the checksum that covers it. No flag
 * records which form was used: LZJBUncompress tells them apart by size, since a packed payload is
 * shorter than the stored length and a raw one equals it. LZJBUncompressBlock adds a bound on the
 * length before it allocates.
 */
#include "LZJB.h"

#include <zlib.h>

#include <cstdint>
#include <cstring>

namespace {

constexpr int kMatchBits = 6;
constexpr long kMatchMin = 3;
constexpr long kMatchMax = (1 << kMatchBits) + (kMatchMin - 1);  // 66
constexpr long kOffsetMask = (1 << (16 - kMatchBits)) - 1;        // 1023
constexpr unsigned kLempelSize = 2048;
constexpr long kHeaderSize = 8;

void PutUInt32(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}

uint32_t GetUInt32(const unsigned char* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Feeds zlib in chunks of at most 1 GiB, because adler32 takes a uInt length that can be narrower
// than size_t.
uint32_t Checksum(const unsigned char* p, size_t n) {
  uLong sum = adler32(0L, Z_NULL, 0);  // 1
  while (n > 0) {
    const uInt chunk = n > 0x40000000u ? 0x40000000u : static_cast<uInt>(n);
    sum = adler32(sum, p, chunk);
    p += chunk;
    n -= chunk;
  }
  return static_cast<uint32_t>(sum);
}

}  // namespace

extern "C" {

size_t lzjb_compress(void const* srcStart, void* dstStart, size_t srcLength, size_t dstLength) {
  const unsigned char* const src = static_cast<const unsigned char*>(srcStart);
  unsigned char* const dst = static_cast<unsigned char*>(dstStart);
  // Signed bounds: short blocks must not wrap these limits around.
  const long long srcLen = static_cast<long long>(srcLength);
  // A group needs at most 17 bytes, a control byte and eight 2-byte copies, so checking once per
  // group covers all its writes.
  const long long groupLimit = static_cast<long long>(dstLength) - 1 - 2 * 8;
  // Past this point only literals are written, so the match loop, which looks up to 65 bytes
  // ahead, never reads beyond the source.
  const long long literalTail = srcLen - kMatchMax;

  uint16_t lempel[kLempelSize];
  std::memset(lempel, 0, sizeof lempel);

  long long s = 0, d = 0;
  unsigned char* copymap = nullptr;
  // Starts at the top bit so that the first shift reaches 256 and opens a group before any item is
  // written.
  int copymask = 1 << 7;
  while (s < srcLen) {
    if ((copymask <<= 1) == (1 << 8)) {
      if (d >= groupLimit) {
        if (dstLength == srcLength && srcLength != 0) std::memcpy(dst, src, srcLength);
        return srcLength;
      }
      copymask = 1;
      copymap = dst + d;
      dst[d++] = 0;
    }
    if (s > literalTail) {
      dst[d++] = src[s++];
      continue;
    }
    // Hashes the three bytes of a minimum match into 11 bits, the index range of the table.
    const unsigned hash = ((unsigned(src[s]) << 3) ^ unsigned(src[s + 1]) ^ ((unsigned(src[s + 2]) & 0x1F) << 6)) &
                          (kLempelSize - 1);
    uint16_t& entry = lempel[hash];
    // Entries keep only the low 16 bits of a position, which is enough because 1024 divides 65536.
    // Position 70000 is stored as 4464; at 70100 the difference 65636 masks to 100.
    const long long offset = (s - entry) & kOffsetMask;
    entry = static_cast<uint16_t>(s);
    const long long cpy = s - offset;
    // The table starts zeroed and its entries can be stale or collide, so a candidate counts only
    // after its three bytes compare equal.
    if (offset != 0 && cpy >= 0 && src[s] == src[cpy] && src[s + 1] == src[cpy + 1] && src[s + 2] == src[cpy + 2]) {
      *copymap |= static_cast<unsigned char>(copymask);
      long long mlen = kMatchMin;
      while (mlen < kMatchMax && src[s + mlen] == src[cpy + mlen]) ++mlen;
      // The length less 3 fills the upper six bits and the offset the other ten. Length 10 at
      // offset 300 gives the bytes 29 and 44.
      dst[d++] = static_cast<unsigned char>(((mlen - kMatchMin) << (8 - kMatchBits)) | (offset >> 8));
      dst[d++] = static_cast<unsigned char>(offset);
      s += mlen;
    } else {
      dst[d++] = src[s++];
    }
  }
  return static_cast<size_t>(d);
}

int lzjb_decompress(void const* srcStart, void* dstStart, size_t srcLength, size_t dstLength) {
  const unsigned char* src = static_cast<const unsigned char*>(srcStart);
  const unsigned char* const srcEnd = src + srcLength;
  unsigned char* const dstBegin = static_cast<unsigned char*>(dstStart);
  unsigned char* dst = dstBegin;
  unsigned char* const dstEnd = dstBegin + dstLength;
  unsigned copymap = 0;
  int copymask = 1 << 7;
  while (dst < dstEnd) {
    if ((copymask <<= 1) == (1 << 8)) {
      if (src >= srcEnd) return -1;
      copymask = 1;
      copymap = *src++;
    }
    if (copymap & unsigned(copymask)) {
      if (srcEnd - src < 2) return -1;
      size_t mlen = (src[0] >> (8 - kMatchBits)) + kMatchMin;
      const size_t offset = (size_t(src[0] & 3) << 8) | src[1];
      src += 2;
      // Offset 0 would copy bytes not yet written; the compressor never emits it.
      if (offset == 0 || offset > size_t(dst - dstBegin)) return -1;
      const unsigned char* cpy = dst - offset;
      // Cuts the last copy at the end of the output. The copy then runs forward byte by byte,
      // since source and target may overlap: offset 1 repeats the previous byte.
      if (mlen > size_t(dstEnd - dst)) mlen = size_t(dstEnd - dst);
      while (mlen-- > 0) *dst++ = *cpy++;
    } else {
      if (src >= srcEnd) return -1;
      *dst++ = *src++;
    }
  }
  // Input left over after the output is full is also a failure.
  return src == srcEnd ? 0 : -1;
}

unsigned int LZJBCompressBound(unsigned int n) { return n + kHeaderSize; }

unsigned int LZJBCompress(void* blockStart, void const* data, unsigned int n) {
  unsigned char* const block = static_cast<unsigned char*>(blockStart);
  unsigned int m = 0;
  if (n > 0) {
    // A capacity of n - 1 keeps a successful stream shorter than n, as the reader's size test
    // requires. The n > 0 guard keeps this subtraction from wrapping.
    const size_t packed = lzjb_compress(data, block + kHeaderSize, n, n - 1);
    if (packed >= size_t(n) - 1) {
      std::memcpy(block + kHeaderSize, data, n);
      m = n;
    } else {
      m = static_cast<unsigned int>(packed);
    }
  }
  // The length goes in first because the checksum covers it together with the payload.
  PutUInt32(block + 4, n);
  PutUInt32(block, Checksum(block + 4, 4 + size_t(m)));
  return kHeaderSize + m;
}

unsigned int LZJBUncompressedSize(void const* block) {
  return GetUInt32(static_cast<const unsigned char*>(block) + 4);
}

unsigned long long LZJBMaxUncompressedSize(unsigned int blockSize) {
  if (blockSize < kHeaderSize) return 0;
  const unsigned long long payload = blockSize - kHeaderSize;
  // A group is a control byte and 8 items; a copy item takes 2 bytes.
  constexpr unsigned long long kGroupBytes = 1 + 8 * 2, kGroupOutput = 8 * kMatchMax;
  const unsigned long long groups = payload / kGroupBytes, rest = payload % kGroupBytes;
  unsigned long long packed = groups * kGroupOutput;
  // One byte of a partial group is its control byte; the others pair into copies, an odd one being
  // a literal. A payload of 20 gives 528 + 66 = 594.
  if (rest > 0) packed += (rest - 1) / 2 * kMatchMax + (rest - 1) % 2;
  return packed > payload ? packed : payload;
}

int LZJBUncompress(void* out, void const* blockStart, unsigned int blockSize) {
  const unsigned char* const block = static_cast<const unsigned char*>(blockStart);
  if (blockSize < kHeaderSize) return 0;
  const size_t n = GetUInt32(block + 4);
  if (n > LZJBMaxUncompressedSize(blockSize)) return 0;
  if (GetUInt32(block) != Checksum(block + 4, blockSize - 4)) return 0;
  const size_t payload = blockSize - kHeaderSize;
  if (payload < n) return lzjb_decompress(block + kHeaderSize, out, payload, n) == 0 ? 1 : 0;
  if (payload == n) {
    if (n > 0) std::memcpy(out, block + kHeaderSize, n);
    return 1;
  }
  return 0;
}

}  // extern "C"

bool LZJBUncompressBlock(void const* block, unsigned int blockSize, std::vector<unsigned char>& out) {
  out.clear();
  if (blockSize < kHeaderSize) return false;
  const unsigned int n = LZJBUncompressedSize(block);
  if (n > LZJBMaxUncompressedSize(blockSize)) return false;
  // The length is still unverified here, so the bound above is what limits this allocation.
  std::vector<unsigned char> data(n);
  if (LZJBUncompress(data.data(), block, blockSize) == 0) return false;
  out.swap(data);
  return true;
}
