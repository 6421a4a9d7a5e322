#pragma once
// The meridian arc and the rectifying latitude from tables of the series, for the projections
// that take one arc a point.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "AuxiliaryLatitude.h"

// The rectifying latitude and the meridian arc where the series serves, from tables of short
// Taylor polynomials of the series' sine sums about every pi/64 of latitude: no sine or cosine
// a point. Within 1 ulp of RectifyingLatitude's answers; elsewhere its answers.
class MeridianArcTable {
 public:
  explicit MeridianArcTable(const Moduli& moduli);
  double M(vrm::Radians phi) const {
    if (!(fSeries && std::fabs(phi) <= kHalfPi)) return fRectifying.M(phi);
    const double mu = phi + Sum(fTo, phi), m = mu * fTwoEOverPi;
    // Where the scale moves m below mu's binade, a unit of mu would be two of m.
    if (SameBinade(mu, m)) return m;
    return fRectifying.M(phi);
  }
  vrm::Radians From(vrm::Radians mu) const {
    if (!(fSeries && std::fabs(mu) <= kHalfPi)) return fRectifying.From(mu);
    return std::clamp(mu + Sum(fFrom, mu), -kHalfPi, kHalfPi);
  }
  vrm::Radians MInv(double m) const { return From(m * fPiOverTwoE); }
  double Mp() const { return fRectifying.Mp(); }
  const RectifyingLatitude& Rectifying() const { return fRectifying; }

  static constexpr int kRows = 33;   // centres 0, pi/64, ... pi/2
  static constexpr int kTerms = 9;   // degree 8 in the distance from the centre

 private:
  static constexpr double kHalfPi = 1.5707963267948966;
  static constexpr double kRowsPerRadian = 64 / 3.141592653589793;
  // Each row: its centre, then the Taylor coefficients of sum_k c_k sin 2kx there.
  typedef double Table[kRows][kTerms + 1];

  static bool SameBinade(double a, double b) {
    uint64_t ua, ub;
    std::memcpy(&ua, &a, sizeof ua);
    std::memcpy(&ub, &b, sizeof ub);
    return ((ua ^ ub) >> 52) == 0;
  }
  // The sum at x in [-pi/2, pi/2]; it is odd in x.
  static double Sum(const Table& table, double x) {
    const double a = std::fabs(x);
    const double* r = table[std::min(int(a * kRowsPerRadian + 0.5), kRows - 1)];
    const double t = a - r[0], t2 = t * t, t4 = t2 * t2;
    const double f = (((r[1] + r[2] * t) + t2 * (r[3] + r[4] * t)) + t4 * ((r[5] + r[6] * t) + t2 * (r[7] + r[8] * t))) +
                     (t4 * t4) * r[9];
    // At zero the former sums' sign: zero times the slope.
    return x < 0 ? -f : x > 0 ? f : x * table[0][2];
  }

  RectifyingLatitude fRectifying;
  bool fSeries;
  double fTwoEOverPi;  // as RectifyingLatitude's: 2 mp / pi
  double fPiOverTwoE;  // pi / (2 mp)
  Table fTo;           // mu - phi at phi
  Table fFrom;         // phi - mu at mu
};
