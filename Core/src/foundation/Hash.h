#pragma once
// Jenkins lookup3 hashing, the small fast random generator, and MD5.
#include <cstdint>

namespace Jenkins {

uint32_t hashlittle(const void* key, unsigned long length, uint32_t seed);
// Both words are seeds on entry and the two hash words on return.
void hashlittle2(const void* key, unsigned long length, uint32_t* primary, uint32_t* secondary);

// lookup3's final mixing of three words; the result is c.
void FinalMix(uint32_t& a, uint32_t& b, uint32_t& c);
// Robert Jenkins' 32-bit integer hash.
uint32_t IntHash(uint32_t a);

struct ranctx {
  uint32_t a, b, c, d;
};
void raninit(ranctx* x, uint32_t seed);
uint32_t ranval(ranctx* x);

}  // namespace Jenkins

struct md5_state_s {
  uint32_t count[2];  // bit count, low word first
  uint32_t abcd[4];
  uint8_t buf[64];
};
void md5_init(md5_state_s* pms);
void md5_append(md5_state_s* pms, const uint8_t* data, int nbytes);
void md5_finish(md5_state_s* pms, uint8_t digest[16]);
