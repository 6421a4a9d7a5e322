/*
 * Pins the hash functions, the small random generator and MD5 to fixed outputs, so that a change
 * in any result bit is noticed. Seeds and contexts are passed in by the caller, and the tests
 * share no state. The self-tests registered with TestCollector are run at the end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Hash.h"
#include "TestStuff.h"

// lookup3 may read its key in words or in bytes depending on the address, so the same 15 bytes
// must hash alike at 16 successive offsets.
TEST(Hash, LookupThreeAtEveryAlignment) {
  const char text[] = "SomeBytesOfData";
  std::vector<char> buffer(64);
  for (std::size_t offset = 0; offset < 16; ++offset) {
    std::memcpy(buffer.data() + offset, text, 15);
    EXPECT_EQ(Jenkins::hashlittle(buffer.data() + offset, 15, 0), 0x1C3D1B6Du) << offset;
  }
  EXPECT_EQ(Jenkins::hashlittle("", 0, 0), 0xDEADBEEFu);
}

TEST(Hash, HashLittle2AgreesWithHashLittle) {
  const std::string s = "The quick brown fox jumps over the lazy dog";
  for (uint32_t seed : {0u, 1u, 0x9e3779b9u}) {
    // Both words are seeds on entry and results on return. With a zero secondary seed, the primary
    // result equals hashlittle's.
    uint32_t primary = seed, secondary = 0;
    Jenkins::hashlittle2(s.data(), s.size(), &primary, &secondary);
    EXPECT_EQ(primary, Jenkins::hashlittle(s.data(), s.size(), seed));
  }
  // Published lookup3 values for the empty key: hashlittle2 with seeds (0,0) and (0,0xdeadbeef).
  uint32_t c = 0, b = 0;
  Jenkins::hashlittle2("", 0, &c, &b);
  EXPECT_EQ(c, 0xdeadbeefu);
  EXPECT_EQ(b, 0xdeadbeefu);
  // An empty key skips the mixing, so the seeds are merely added: 0xdeadbeef + 0xdeadbeef =
  // 0x1bd5b7dde, cut to 32 bits gives 0xbd5b7dde.
  c = 0, b = 0xdeadbeef;
  Jenkins::hashlittle2("", 0, &c, &b);
  EXPECT_EQ(c, 0xbd5b7ddeu);
  EXPECT_EQ(b, 0xdeadbeefu);
  // "Four score and seven years ago" with seed 0 and 1 (lookup3's driver).
  const char* four = "Four score and seven years ago";
  EXPECT_EQ(Jenkins::hashlittle(four, 30, 0), 0x17770551u);
  EXPECT_EQ(Jenkins::hashlittle(four, 30, 1), 0xcd628161u);
}

TEST(Hash, SmallGenerator) {
  Jenkins::ranctx ctx;
  Jenkins::raninit(&ctx, 1);
  // Each call advances ctx, so the order of these two values matters.
  EXPECT_EQ(Jenkins::ranval(&ctx), 0xA25132F4u);
  EXPECT_EQ(Jenkins::ranval(&ctx), 0x1EFA0761u);
}

TEST(Hash, MD5OfKnownTexts) {
  struct Row {
    const char* text;
    const char* hex;
  } rows[] = {{"", "d41d8cd98f00b204e9800998ecf8427e"},
              {"abc", "900150983cd24fb0d6963f7d28e17f72"},
              {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
               "57edf4a22be3c955ac49da2e2107b67a"}};
  for (const Row& r : rows) {
    md5_state_s st;
    md5_init(&st);
    // In two pieces, to cross the 64-byte buffer.
    const int n = static_cast<int>(std::strlen(r.text));
    // For the 80-byte text this appends 26 bytes, then 54: the second call completes a 64-byte
    // block and leaves 16 over. For the empty text both lengths are 0.
    md5_append(&st, reinterpret_cast<const uint8_t*>(r.text), n / 3);
    md5_append(&st, reinterpret_cast<const uint8_t*>(r.text) + n / 3, n - n / 3);
    uint8_t digest[16];
    md5_finish(&st, digest);
    char hex[33];
    // Each call writes two digits and a NUL that the next one overwrites; the last NUL lands in
    // hex[32].
    for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    EXPECT_STREQ(hex, r.hex) << r.text;
  }
}

TEST(Hash, RegisteredSelfTests) {
  std::vector<std::string> failures;
  EXPECT_EQ(TestCollector::RunTestsCounting(&failures, "TestSmallPRNG"), 0u);
  EXPECT_EQ(TestCollector::RunTestsCounting(&failures, "TestHash"), 0u);
  // An unregistered name would also yield zero failures, so registration is checked separately.
  EXPECT_TRUE(TestCollector::IsRegistered("TestSmallPRNG"));
  EXPECT_TRUE(TestCollector::IsRegistered("TestHash"));
  EXPECT_TRUE(failures.empty());
}
