#pragma once
// A seeded subtractive random-number generator whose sequence depends only on
// its seed.
#include <memory>

namespace VrmRandom {

class Context {
 public:
  virtual ~Context() = default;
};

std::shared_ptr<Context> Initialize(double seed);
// The next number of the sequence, in [0, 1). A context that Initialize did
// not make raises std::bad_cast.
double Number(Context& context);

}  // namespace VrmRandom
