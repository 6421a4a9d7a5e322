#pragma once
// A set of bits over 32-bit words: bit i is bit i % 32 of word i / 32.
#include <cstddef>
#include <cstdint>
#include <vector>

class Flags {
 public:
  explicit Flags(std::size_t wordCount = 1) : fWords(wordCount, 0) {}
  explicit Flags(std::vector<uint32_t> words) : fWords(std::move(words)) {}

  std::size_t WordCount() const { return fWords.size(); }
  std::size_t BitCount() const { return fWords.size() * 32; }
  uint32_t Word(std::size_t i) const { return fWords[i]; }
  void SetWord(std::size_t i, uint32_t word) { fWords[i] = word; }

  bool Test(std::size_t bit) const { return (fWords[bit / 32] >> (bit % 32)) & 1u; }
  void Set(std::size_t bit) { fWords[bit / 32] |= uint32_t{1} << (bit % 32); }
  void Clear(std::size_t bit) { fWords[bit / 32] &= ~(uint32_t{1} << (bit % 32)); }

  // The number of set bits.
  std::size_t count() const;
  // Bit i moves to i + n (i - n); bits moved out of the set are lost, the
  // bits moved in are 0. The number of words never changes.
  Flags& operator<<=(std::size_t n);
  Flags& operator>>=(std::size_t n);

  bool operator==(const Flags& other) const { return fWords == other.fWords; }

 private:
  // A shift by at least every bit clears the set; true when it did.
  bool ClearedByShift(std::size_t n);

  std::vector<uint32_t> fWords;
};
