// The bit set.
#include "Flags.h"

std::size_t Flags::count() const {
  static const unsigned char kNibbleBits[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
  // Adds up four bits at a time and leaves a word once its remainder is 0: 0xF1 takes two lookups,
  // 1 + 4 = 5.
  std::size_t total = 0;
  for (uint32_t w : fWords)
    for (; w != 0; w >>= 4) total += kNibbleBits[w & 0xF];
  return total;
}

// After false, n / 32 is a valid word index. An empty set returns true even for n = 0, before a
// shift can touch word 0.
bool Flags::ClearedByShift(std::size_t n) {
  if (n < BitCount()) return false;
  fWords.assign(fWords.size(), 0);
  return true;
}

Flags& Flags::operator<<=(std::size_t n) {
  if (ClearedByShift(n)) return *this;
  const std::size_t count = fWords.size();
  const std::size_t words = n / 32, bits = n % 32;
  if (words > 0) {
    // Runs from the top so that each source word is read before it is overwritten.
    for (std::size_t i = count; i-- > words;) fWords[i] = fWords[i - words];
    for (std::size_t i = 0; i < words; ++i) fWords[i] = 0;
  }
  // Skipped for 0 bits, where 32 - bits would be a full-width shift, which is undefined.
  if (bits > 0) {
    for (std::size_t i = count; i-- > 1;) fWords[i] = (fWords[i] << bits) | (fWords[i - 1] >> (32 - bits));
    fWords[0] <<= bits;
  }
  return *this;
}

Flags& Flags::operator>>=(std::size_t n) {
  if (ClearedByShift(n)) return *this;
  const std::size_t count = fWords.size();
  const std::size_t words = n / 32, bits = n % 32;
  if (words > 0) {
    for (std::size_t i = 0; i + words < count; ++i) fWords[i] = fWords[i + words];
    for (std::size_t i = count - words; i < count; ++i) fWords[i] = 0;
  }
  if (bits > 0) {
    for (std::size_t i = 0; i + 1 < count; ++i) fWords[i] = (fWords[i] >> bits) | (fWords[i + 1] << (32 - bits));
    fWords[count - 1] >>= bits;
  }
  return *this;
}
