#pragma once
// The normal Mercator's ordinate on the ellipsoid, the isometric latitude
// psi = asinh(tan phi) - e atanh(e sin phi), from Taylor rows of psi itself every pi/256 of
// latitude up to kRowLimit: one lookup and one degree-12 polynomial a point, with its first
// two terms carried in two parts, in place of tan, asinh and the eccentricity's term. Beyond
// kRowLimit, for NaN and for ellipsoids the rows do not serve, IsometricLatitude's answer.
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>

#include "AuxiliaryLatitude.h"
#include "Moduli.h"
#include "TwoPart.h"

class EllipsoidalMercatorOrdinate {
 public:
  static constexpr int kDegree = 12;
  static constexpr int kRows = 120;           // centres 0, pi/256, ... 119 pi/256
  static constexpr double kRowLimit = 1.455;  // in the last row, far enough from the pole
  static constexpr double kRowsPerRadian = 256 / 3.141592653589793;

  explicit EllipsoidalMercatorOrdinate(const Moduli& moduli);

  double Psi(double phi) const {
    const double a = std::fabs(phi);
    if (!(fRows && a <= kRowLimit)) return fIsometric.Psi(phi);
    // The sign by a mask, not a branch; zeros give +0 as the closed form does.
    const uint64_t sign = uint64_t(phi < 0) << 63;
    return std::bit_cast<double>(std::bit_cast<uint64_t>(FromRows(a)) ^ sign);
  }
  bool Rowed() const { return fRows != nullptr; }

  // One row: its centre; psi there in two parts; the slope rounded, its halves that multiply
  // exactly and its remainder; then the coefficients of degree 2 to kDegree.
  struct Row {
    double centre, f0, f0Low, f1, f1High, f1Mid, f1Low;
    double f[kDegree - 1];
  };

 private:
  double FromRows(double a) const {
    const Row& r = fRows[int(a * kRowsPerRadian + 0.5)];
    const double t = a - r.centre;  // exact
    const double t2 = t * t, t4 = t2 * t2, t8 = t4 * t4;
    const double* f = r.f;
    const double q = (((f[0] + f[1] * t) + t2 * (f[2] + f[3] * t)) +
                      t4 * ((f[4] + f[5] * t) + t2 * (f[6] + f[7] * t))) +
                     t8 * ((f[8] + f[9] * t) + t2 * f[10]);
    // f1 t exactly, as the rounded product and its error (f1 = f1High + f1Mid).
    double tHigh, tLow;
    vrm::Split(t, &tHigh, &tLow);
    const double p = r.f1 * t;
    const double pError = (((r.f1High * tHigh - p) + r.f1High * tLow) + r.f1Mid * tHigh) + r.f1Mid * tLow;
    // |p| <= |f0| except on the first row, where f0 is zero.
    const double s = r.f0 + p, sError = (r.f0 - s) + p;
    return s + (t2 * q + (r.f1Low * t + (r.f0Low + (pError + sError))));
  }

  std::shared_ptr<const Row[]> fRows;
  IsometricLatitude fIsometric;
};
