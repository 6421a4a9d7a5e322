#pragma once
// Resampling raster databases into maps, and its helpers.
#include <cstdint>
#include <stdexcept>
#include <vector>

// A direct-mapped cache in front of a one-argument function: each argument has one
// slot, hash(x) masked to the cache size (a power of two); a new argument evicts
// the slot's old one. A size that is not a power of two is refused.
template <class Result, class Argument, class Function, class Hash>
class MemoizedUnaryFunction {
 public:
  MemoizedUnaryFunction(const Function& function, uint32_t cacheSize)
      : fFunction(function),
        fCacheSize(cacheSize),
        fFilled((uint64_t(cacheSize) + 31) / 32, 0),
        fKeys(cacheSize, Argument()),
        fResults(cacheSize, Result()) {
    if (cacheSize == 0 || (cacheSize & (cacheSize - 1)) != 0)
      throw std::invalid_argument("MemoizedUnaryFunction cache size must be a power of two");
  }

  Result operator()(const Argument& x) {
    ++fCalls;
    const uint32_t slot = uint32_t(Hash()(x)) & (fCacheSize - 1);
    uint32_t& word = fFilled[slot / 32];
    const uint32_t bit = uint32_t(1) << (slot % 32);
    if ((word & bit) && fKeys[slot] == x) {
      ++fHits;
      return fResults[slot];
    }
    word |= bit;
    fKeys[slot] = x;
    fResults[slot] = fFunction(x);
    return fResults[slot];
  }

  uint64_t Calls() const { return fCalls; }
  uint64_t Hits() const { return fHits; }

 private:
  Function fFunction;
  uint32_t fCacheSize;
  std::vector<uint32_t> fFilled;
  std::vector<Argument> fKeys;
  std::vector<Result> fResults;
  uint64_t fCalls = 0;
  uint64_t fHits = 0;
};

namespace ReprojectionTesting {
void TestMemoizedUnaryFunction();
}
