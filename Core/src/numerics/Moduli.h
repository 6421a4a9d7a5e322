#pragma once
// The elliptic modulus pair of an ellipsoid: the modulus k (its first eccentricity)
// and the complement k' = sqrt(1 - k^2) (its b/a). k = 0 is the sphere.
#include <cmath>
#include <cstdint>
#include <exception>

#include "VrmBase.h"

struct Moduli {
  double k = 0;
  double kp = 1;

  Moduli() = default;
  Moduli(double modulus, double complement) : k(modulus), kp(complement) {}

  class Error : public std::exception {
   public:
    enum : int32_t { eOutOfRange = 0, eIncoherent = 1 };
    explicit Error(int32_t code) : fCode(code) {}
    int32_t Code() const { return fCode; }
    const char* what() const noexcept override {
      switch (fCode) {
        case eOutOfRange:
          return "Moduli: The modulus or its complement is not between 0 and 1";
        case eIncoherent:
          return "Moduli: Incoherent modulus and complement";
        default:
          return "Moduli: unknown error";
      }
    }

   private:
    int32_t fCode;
  };

  // The complement sqrt(1 - k^2) of a modulus below 1.
  explicit Moduli(double modulus) : k(modulus), kp(std::sqrt(1.0 - modulus * modulus)) {
    if (modulus >= 1.0) throw Error(Error::eOutOfRange);
  }

  // Moves the pair by units in the last place, k' first, until k^2 + k'^2 <= 1 in
  // double arithmetic; a pair off by more than 2^-50 is refused and left unchanged.
  // Works on the magnitudes, so a negative member cannot walk away from 1.
  void Rectify() {
    const Moduli original = *this;
    k = std::fabs(k);
    kp = std::fabs(kp);
    double s = k * k + kp * kp;
    if (std::fabs(s - 1.0) > 8.0 * vrm::granularity) {
      *this = original;
      throw Error(Error::eIncoherent);
    }
    if (s == 1.0) return;
    // A coherent pair needs a few dozen steps at most.
    constexpr int kMaxSteps = 256;
    int steps = 0;
    bool complementNext = true;
    auto step = [&](bool up) {
      double& x = complementNext ? kp : k;
      x = up ? vrm::Succ(x) : vrm::Pred(x);
      complementNext = !complementNext;
      s = k * k + kp * kp;
      return ++steps <= kMaxSteps;
    };
    bool bounded = true;
    while (bounded && s < 1.0) bounded = step(true);
    while (bounded && s > 1.0) bounded = step(false);
    if (!bounded) {
      *this = original;
      throw Error(Error::eIncoherent);
    }
  }
};
