// Knuth's subtractive generator, modulus 1e9, in doubles.
#include "VrmRandom.h"

#include <cmath>
#include <cstdint>

namespace VrmRandom {

class ContextImpl : public Context {
 public:
  explicit ContextImpl(double seed);
  double Next();

 private:
  static constexpr double kModulus = 1e9;
  double fTable[55];
  uint32_t fNext;
  uint32_t fAhead;
};

ContextImpl::ContextImpl(double seed) {
  double mj = seed + 161803398;
  // Both branches bring the shifted seed into the range of the modulus, the second by adding one
  // modulus more than the truncated quotient takes off.
  if (mj >= 0)
    mj -= std::trunc(mj / kModulus) * kModulus;
  else
    mj += kModulus + std::trunc(-mj / kModulus) * kModulus;
  fTable[54] = mj;
  double mk = 1;
  for (int i = 1; i <= 54; ++i) {
    // 21 and 55 have no common factor, so i = 1 to 54 reaches slots 0 to 53 once each in scattered
    // order (20, 41, 7, ...); slot 54 already holds the seed.
    const int ii = (21 * i) % 55;
    fTable[ii - 1] = mk;
    mk = mj - mk;
    if (mk < 0) mk += kModulus;
    mj = fTable[ii - 1];
  }
  for (int k = 0; k < 4; ++k) {
    for (int j = 0; j < 55; ++j) {
      fTable[j] -= fTable[(j + 31) % 55];
      if (fTable[j] < 0) fTable[j] += kModulus;
    }
  }
  fNext = 0;
  // Starting 31 slots ahead makes fAhead read what was written 24 calls before.
  fAhead = 31;
}

double ContextImpl::Next() {
  if (fNext == 55) fNext = 0;
  if (fAhead == 55) fAhead = 0;
  double v = fTable[fNext] - fTable[fAhead];
  if (v < 0) v += kModulus;
  fTable[fNext] = v;
  ++fNext;
  ++fAhead;
  return v * 1e-9;
}

std::shared_ptr<Context> Initialize(double seed) { return std::make_shared<ContextImpl>(seed); }

double Number(Context& context) { return dynamic_cast<ContextImpl&>(context).Next(); }

}  // namespace VrmRandom
