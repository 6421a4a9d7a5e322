/*
 * Hashes byte strings with lookup3, scrambles single integers, generates pseudo-random words from
 * a four-word state, and computes MD5 digests piece by piece. Both string hashes seed three words
 * from the key length and the caller's seed, then let Run absorb the key in 12-byte blocks; they
 * differ in how many words they take in and hand back. The generator has to be seeded with raninit
 * before ranval is called. MD5 needs md5_init, then md5_append as often as there is data, then
 * md5_finish; between calls its bit count also tells how full the block buffer is.
 */
#include "Hash.h"

#include <cstring>
#include <string>

#include "TestStuff.h"

namespace Jenkins {
namespace {

// k must stay between 1 and 31, because a shift by the full 32 bits is undefined; the callers pass
// constants from 4 to 27.
inline uint32_t rot(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

// Every step here can be undone, so mixing one block into the state loses nothing of the blocks
// before it.
inline void mix(uint32_t& a, uint32_t& b, uint32_t& c) {
  a -= c; a ^= rot(c, 4);  c += b;
  b -= a; b ^= rot(a, 6);  a += c;
  c -= b; c ^= rot(b, 8);  b += a;
  a -= c; a ^= rot(c, 16); c += b;
  b -= a; b ^= rot(a, 19); a += c;
  c -= b; c ^= rot(b, 4);  b += a;
}

inline void final(uint32_t& a, uint32_t& b, uint32_t& c) {
  c ^= b; c -= rot(b, 14);
  a ^= c; a -= rot(c, 11);
  b ^= a; b -= rot(a, 25);
  c ^= b; c -= rot(b, 16);
  a ^= c; a -= rot(c, 4);
  b ^= a; b -= rot(a, 14);
  c ^= b; c -= rot(b, 24);
}

// The casts come before the shifts because a byte promotes to signed int, where a high byte
// shifted by 24 could overflow. Bytes 01 02 03 04 give 0x04030201.
inline uint32_t word(const uint8_t* k) {
  return uint32_t(k[0]) | uint32_t(k[1]) << 8 | uint32_t(k[2]) << 16 | uint32_t(k[3]) << 24;
}

// The state after all bytes are added; returns false when length was 0 (no final mix).
// Words are assembled in little-endian order, which gives the published little-endian
// results at every alignment without reading past the end of the key.
bool Run(const uint8_t* k, unsigned long length, uint32_t& a, uint32_t& b, uint32_t& c) {
  // The test is "more than 12", so the last 1 to 12 bytes are left for the switch and the stronger
  // final mix. A 24-byte key takes one pass here and then enters at case 12.
  while (length > 12) {
    a += word(k);
    b += word(k + 4);
    c += word(k + 8);
    mix(a, b, c);
    length -= 12;
    k += 12;
  }
  // Entering at the tail length and falling through adds just the bytes that exist. A tail of 6
  // adds k[5] and k[4] to b, then k[3] down to k[0] to a.
  switch (length) {
    case 12: c += uint32_t(k[11]) << 24; [[fallthrough]];
    case 11: c += uint32_t(k[10]) << 16; [[fallthrough]];
    case 10: c += uint32_t(k[9]) << 8; [[fallthrough]];
    case 9: c += k[8]; [[fallthrough]];
    case 8: b += uint32_t(k[7]) << 24; [[fallthrough]];
    case 7: b += uint32_t(k[6]) << 16; [[fallthrough]];
    case 6: b += uint32_t(k[5]) << 8; [[fallthrough]];
    case 5: b += k[4]; [[fallthrough]];
    case 4: a += uint32_t(k[3]) << 24; [[fallthrough]];
    case 3: a += uint32_t(k[2]) << 16; [[fallthrough]];
    case 2: a += uint32_t(k[1]) << 8; [[fallthrough]];
    case 1: a += k[0]; break;
    // Reached only for an empty key, since the loop leaves at least one byte; the three words stay
    // as the caller seeded them.
    case 0: return false;
  }
  final(a, b, c);
  return true;
}

}  // namespace

void FinalMix(uint32_t& a, uint32_t& b, uint32_t& c) { final(a, b, c); }

// Each line is a reversible step modulo 2^32 (the first multiplies by 4097 and adds a constant),
// so different inputs give different hashes.
uint32_t IntHash(uint32_t a) {
  a = (a + 0x7ed55d16) + (a << 12);
  a = (a ^ 0xc761c23c) ^ (a >> 19);
  a = (a + 0x165667b1) + (a << 5);
  a = (a + 0xd3a2646c) ^ (a << 9);
  a = (a + 0xfd7046c5) + (a << 3);
  a = (a ^ 0xb55a4f09) ^ (a >> 16);
  return a;
}

uint32_t hashlittle(const void* key, unsigned long length, uint32_t seed) {
  uint32_t a, b, c;
  // Including the length separates keys that differ only in trailing zero bytes, which add nothing
  // to the words.
  a = b = c = 0xdeadbeef + static_cast<uint32_t>(length) + seed;
  Run(static_cast<const uint8_t*>(key), length, a, b, c);
  return c;
}

void hashlittle2(const void* key, unsigned long length, uint32_t* primary, uint32_t* secondary) {
  uint32_t a, b, c;
  a = b = c = 0xdeadbeef + static_cast<uint32_t>(length) + *primary;
  // The second seed enters c alone, so with *secondary at 0 the primary result equals hashlittle
  // seeded with *primary.
  c += *secondary;
  Run(static_cast<const uint8_t*>(key), length, a, b, c);
  *primary = c;
  *secondary = b;
}

// The order matters: e saves what is needed of the old a, and each field is read for the last time
// before it is overwritten.
uint32_t ranval(ranctx* x) {
  const uint32_t e = x->a - rot(x->b, 27);
  x->a = x->b ^ rot(x->c, 17);
  x->b = x->c + x->d;
  x->c = x->d + e;
  x->d = e + x->a;
  return x->d;
}

void raninit(ranctx* x, uint32_t seed) {
  // A nonzero start for a matters when the seed is 0: four zero words would make ranval return 0
  // forever.
  x->a = 0xf1ea5eed;
  x->b = x->c = x->d = seed;
  // The first 20 outputs are thrown away so that the seed spreads through all four words before a
  // caller sees a value.
  for (int i = 0; i < 20; ++i) (void)ranval(x);
}

}  // namespace Jenkins

// MD5 (RFC 1321).
namespace {

const uint32_t kMD5Sines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
// Four rotations per round, used in turn. Step 21 is in round 1 and takes entry 1 * 4 + 1 = 5, a
// rotation by 9.
const int kMD5Shifts[16] = {7, 12, 17, 22, 5, 9, 14, 20, 4, 11, 16, 23, 6, 10, 15, 21};

// Folds one block into abcd. It reads exactly 64 bytes at any alignment, so callers must have a
// full block ready.
void md5_process(md5_state_s* pms, const uint8_t* data) {
  uint32_t x[16];
  for (int i = 0; i < 16; ++i) x[i] = uint32_t(data[4 * i]) | uint32_t(data[4 * i + 1]) << 8 | uint32_t(data[4 * i + 2]) << 16 |
           uint32_t(data[4 * i + 3]) << 24;
  uint32_t a = pms->abcd[0], b = pms->abcd[1], c = pms->abcd[2], d = pms->abcd[3];
  for (int i = 0; i < 64; ++i) {
    uint32_t f;
    int g;
    const int round = i / 16;
    // Each round uses all 16 words once, in its own order, because the multipliers 5, 3 and 7 are
    // odd. Step 17 reads word (5 * 17 + 1) % 16 = 6.
    if (round == 0) { f = (b & c) | (~b & d); g = i; }
    else if (round == 1) { f = (b & d) | (c & ~d); g = (5 * i + 1) % 16; }
    else if (round == 2) { f = b ^ c ^ d; g = (3 * i + 5) % 16; }
    else { f = c ^ (b | ~d); g = (7 * i) % 16; }
    const uint32_t t = a + f + kMD5Sines[i] + x[g];
    const int s = kMD5Shifts[round * 4 + i % 4];
    a = d; d = c; c = b;
    b = b + ((t << s) | (t >> (32 - s)));
  }
  // The block's result is added to the running state rather than replacing it, which chains each
  // block to those before.
  pms->abcd[0] += a; pms->abcd[1] += b; pms->abcd[2] += c; pms->abcd[3] += d;
}

}  // namespace

void md5_init(md5_state_s* pms) {
  pms->count[0] = pms->count[1] = 0;
  pms->abcd[0] = 0x67452301;
  pms->abcd[1] = 0xefcdab89;
  pms->abcd[2] = 0x98badcfe;
  pms->abcd[3] = 0x10325476;
}

void md5_append(md5_state_s* pms, const uint8_t* data, int nbytes) {
  if (nbytes <= 0) return;
  const uint8_t* p = data;
  int left = nbytes;
  // The bytes waiting in buf are the byte count modulo 64, so this must be read before count is
  // advanced.
  int offset = (pms->count[0] >> 3) & 63;
  const uint32_t nbits = uint32_t(nbytes) << 3;
  // Turning bytes into bits shifts the top three bits out of nbits; they belong in the high word.
  // For 2^29 bytes nbits is 0 and the high word gains 1.
  pms->count[1] += uint32_t(nbytes) >> 29;
  pms->count[0] += nbits;
  // An unsigned sum smaller than what was added has wrapped, so a carry goes into the high word.
  if (pms->count[0] < nbits) pms->count[1]++;
  if (offset) {
    // Tops up a partly filled block first. With 60 bytes waiting and 10 new ones, 4 complete the
    // block and the other 6 end up at the start of buf.
    const int copy = offset + nbytes > 64 ? 64 - offset : nbytes;
    std::memcpy(pms->buf + offset, p, copy);
    if (offset + copy < 64) return;
    p += copy;
    left -= copy;
    md5_process(pms, pms->buf);
  }
  // Whole blocks are processed straight from the caller's memory; only a remainder under 64 bytes
  // is copied for the next call.
  for (; left >= 64; p += 64, left -= 64) md5_process(pms, p);
  if (left) std::memcpy(pms->buf, p, left);
}

void md5_finish(md5_state_s* pms, uint8_t digest[16]) {
  static const uint8_t pad[64] = {0x80};
  uint8_t data[8];
  // The length is saved before padding, because md5_append counts the padding too. Bytes go out
  // lowest first, so data[5] is bits 8 to 15 of the high word.
  for (int i = 0; i < 8; ++i) data[i] = uint8_t(pms->count[i >> 2] >> ((i & 3) << 3));
  // Pads with 1 to 64 bytes until 8 are free in the block. After 3 bytes it adds 53, reaching 56;
  // after 56 it adds 64, reaching 120.
  md5_append(pms, pad, int((55 - (pms->count[0] >> 3)) & 63) + 1);
  // These 8 bytes complete the block, so nothing is left in buf when the digest is read. The state
  // now includes the padding and needs md5_init before another message.
  md5_append(pms, data, 8);
  for (int i = 0; i < 16; ++i) digest[i] = uint8_t(pms->abcd[i >> 2] >> ((i & 3) << 3));
}

namespace {

void TestSmallPRNG() {
  struct Row {
    uint32_t seed, first, second;
  };
  // The row for seed 0 appears twice to show that reseeding a used context restarts the same
  // sequence.
  const Row rows[] = {{0, 0x1A9B6C07, 0x9A550895}, {0, 0x1A9B6C07, 0x9A550895}, {1, 0xA25132F4, 0x1EFA0761}};
  Jenkins::ranctx ctx;
  for (const Row& r : rows) {
    Jenkins::raninit(&ctx, r.seed);
    TEST_EXPECT(Jenkins::ranval(&ctx) == r.first);
    TEST_EXPECT(Jenkins::ranval(&ctx) == r.second);
  }
}

void TestHash() {
  const std::string s1 = "SomeBytesOfData";
  const std::string s2(s1.c_str());
  TEST_EXPECT(Jenkins::hashlittle(s1.data(), s1.size(), 0) == 0x1C3D1B6D);
  TEST_EXPECT(Jenkins::hashlittle(s2.data(), s2.size(), 0) == 0x1C3D1B6D);
  std::string buffer(1024, '\0');
  // Twelve successive offsets put the key at every alignment of a 32-bit word; the hash must not
  // depend on the address.
  for (std::size_t offset = 0; offset < 12; ++offset) {
    std::memcpy(&buffer[offset], s1.c_str(), s1.size() + 1);
    const char* start = buffer.data() + offset;
    TEST_EXPECT(Jenkins::hashlittle(start, std::strlen(start), 0) == 0x1C3D1B6D);
  }
}

TestCollector::Registrar sTestSmallPRNG("TestSmallPRNG", &TestSmallPRNG);
TestCollector::Registrar sTestHash("TestHash", &TestHash);

}  // namespace
