// Self-tests of the tile compression used by pixel archives.
#include <cstring>
#include <vector>

#include "LZJB.h"
#include "TestStuff.h"

namespace PixelArchiveTesting {

// Literal stretches of 1 to 128 random bytes, each followed by a run of every
// length from 1 to 256, three times over.
std::vector<unsigned char> MakeLZJBTestInput() {
  RandomTestData random(0);
  std::vector<unsigned char> input;
  for (int pass = 0; pass < 3; ++pass) {
    for (unsigned i = 1; i <= 256; ++i) {
      const unsigned literals = (random.RandomUint32() & 0x7F) + 1;
      for (unsigned k = 0; k < literals; ++k) input.push_back(static_cast<unsigned char>(random.RandomUint32()));
      const unsigned char runByte = static_cast<unsigned char>(random.RandomUint32());
      input.insert(input.end(), i, runByte);
    }
  }
  return input;
}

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

static TestCollector::Registrar sRegTestLZJB("TestLZJB", &PixelArchiveTesting::TestLZJB);
