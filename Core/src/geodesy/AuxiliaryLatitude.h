#pragma once
// Conversions between the geodetic latitude and the auxiliary latitudes of an
// ellipsoid given by its modulus pair. Angles are radians; lengths are in units
// of the semi-major axis.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Moduli.h"
#include "VrmBase.h"

class AuxiliaryLatitude {
 public:
  virtual ~AuxiliaryLatitude() = default;
  virtual vrm::Radians To(vrm::Radians phi) const = 0;  // geodetic to auxiliary
  virtual vrm::Radians From(vrm::Radians x) const = 0;  // auxiliary to geodetic
};

// The order of the Fourier series in the third flattening n that serve where |n| <= 0.01.
inline constexpr int kLatitudeSeriesOrder = 8;

class ConformalLatitude : public AuxiliaryLatitude {
 public:
  explicit ConformalLatitude(const Moduli& moduli);
  vrm::Radians To(vrm::Radians phi) const override;
  vrm::Radians From(vrm::Radians chi) const override;
  // Whether the Fourier series in the third flattening serves the ellipsoid.
  bool UsesSeries() const { return fSeries; }

 private:
  Moduli fModuli;
  bool fSeries = false;
  // chi = phi + sin 2phi P(cos 2phi) and back: the polynomials' coefficients in powers of cos 2x.
  double fToSeries[kLatitudeSeriesOrder];
  double fFromSeries[kLatitudeSeriesOrder];
};

class AuthalicLatitude : public AuxiliaryLatitude {
 public:
  explicit AuthalicLatitude(const Moduli& moduli);
  vrm::Radians To(vrm::Radians phi) const override;
  vrm::Radians From(vrm::Radians beta) const override;
  // From(beta) from beta's sine s and cosine c, where the caller has them; inline where the
  // series serves.
  vrm::Radians From(vrm::Radians beta, double s, double c) const;
  // q(phi) = (1 - e^2) (sin phi / (1 - e^2 sin^2 phi) + ln((1 + e sin phi) / (1 - e sin phi)) / (2e)),
  // Snyder's "Map Projections: A Working Manual" (1987), eq. 3-12; sin beta = q(phi) / qp.
  virtual double Q(vrm::Radians phi) const;
  // qp = q(pi/2) = 1 + (1 - e^2) ln((1 + e) / (1 - e)) / (2e).
  virtual double Qp() const { return fQp; }
  // Rq = sqrt(qp / 2): the radius of the sphere of the ellipsoid's area (Snyder eq. 3-13).
  virtual double Rq() const;
  // Whether the Fourier series in the third flattening serves the ellipsoid.
  bool UsesSeries() const { return fSeries; }

 private:
  bool fSeries = false;
  double fToSeries[kLatitudeSeriesOrder];    // beta = phi + sin 2phi P(cos 2phi)
  double fFromSeries[kLatitudeSeriesOrder];  // phi = beta + sin 2beta P(cos 2beta)
  double fQp;    // qp
  double fRQp;   // 1 / qp
  double fK;     // e, the first eccentricity (the modulus k)
  double fK2;    // e^2
  double fKp2;   // 1 - e^2 (the complementary modulus k' squared)
  double fR2K;   // 1 / (2e)
  double fRKp2;  // 1 / (1 - e^2)
  double fRK;    // 1 / e
};

// x + sin 2x P(cos 2x) from x's sine s and cosine co, for the coefficients a of P in powers of
// cos 2x, by Estrin's scheme: a short chain of dependent operations.
inline double LatitudePowerSeries(double x, double s, double co, const double (&a)[kLatitudeSeriesOrder]) {
  const double z = (co - s) * (co + s), z2 = z * z, z4 = z2 * z2;
  const double p = ((a[0] + a[1] * z) + z2 * (a[2] + a[3] * z)) + z4 * ((a[4] + a[5] * z) + z2 * (a[6] + a[7] * z));
  return x + p * (2 * s * co);
}

inline vrm::Radians AuthalicLatitude::From(vrm::Radians beta, double s, double c) const {
  constexpr double kHalfPi = 1.5707963267948966;
  if (fSeries && std::fabs(beta) <= kHalfPi)
    return std::clamp(LatitudePowerSeries(beta, s, c, fFromSeries), -kHalfPi, kHalfPi);
  return From(beta);
}

class RectifyingLatitude : public AuxiliaryLatitude {
 public:
  explicit RectifyingLatitude(const Moduli& moduli);
  vrm::Radians To(vrm::Radians phi) const override;
  vrm::Radians From(vrm::Radians mu) const override;
  // The meridian arc from the equator, m(phi) = int_0^phi (1 - e^2) / (1 - e^2 sin^2)^(3/2);
  // the rectifying latitude is mu = m(phi) pi / (2 mp).
  virtual double M(vrm::Radians phi) const;
  // M(phi) from the latitude's sine s and cosine c, where the caller has them already; inline,
  // where the series serves, for forwards that take it once a point.
  double M(vrm::Radians phi, double s, double c) const {
    if (fSeries && std::fabs(phi) <= kHalfPi) return LatitudePowerSeries(phi, s, c, fToSeries) * fTwoEOverPi;
    return M(phi);
  }
  virtual vrm::Radians MInv(vrm::Radians m) const;
  // mp = m(pi/2) = E(e), the complete elliptic integral of the second kind: a quarter meridian.
  virtual double Mp() const { return fE; }
  // Whether the Fourier series in the third flattening serves the ellipsoid.
  bool UsesSeries() const { return fSeries; }
  // The elliptic-integral and root-finding path, whatever the flattening.
  vrm::Radians ToByIntegral(vrm::Radians phi) const;
  vrm::Radians FromByRoot(vrm::Radians mu) const;

  static constexpr int kSeriesOrder = kLatitudeSeriesOrder;

 private:
  static constexpr double kHalfPi = 1.5707963267948966;

  bool fSeries = false;
  double fToSeries[kSeriesOrder];    // mu = phi + sin 2phi P(cos 2phi), P's coefficients in powers
  double fFromSeries[kSeriesOrder];  // phi = mu + sin 2mu P(cos 2mu)
  double fK;           // e, the first eccentricity (the modulus k)
  double fK2;          // e^2
  double fKp;          // sqrt(1 - e^2) (the complementary modulus k')
  double fTwoEOverPi;  // 2 mp / pi
  double fPiOverTwoE;  // pi / (2 mp)
  double fE;           // mp = E(e)
};

// The sum of c_j sin(2(j + 1)a), j = 0 ... N - 1, by Clenshaw's recurrence from sin 2a and cos 2a.
template <std::size_t N>
inline double ClenshawSineSum(double s2, double c2, const double (&c)[N]) {
  const double w = 2 * c2;
  double b1 = 0, b2 = 0;
  for (std::size_t j = N; j-- > 0;) {
    const double b0 = c[j] + w * b1 - b2;
    b2 = b1;
    b1 = b0;
  }
  return b1 * s2;
}

// Short Taylor polynomials of an odd function of latitude about every pi/64 of [0, pi/2]: one
// lookup and one 9-term polynomial a point, no sine or cosine.
class OddTaylorTable {
 public:
  static constexpr int kRows = 33;   // centres 0, pi/64, ... pi/2
  static constexpr int kTerms = 9;   // degree 8 in the distance from the centre

  // Row i: its centre, then the function's Taylor coefficients there, constant term first.
  void SetRow(int i, double centre, const double (&taylor)[kTerms]) {
    fRows[i][0] = centre;
    for (int m = 0; m < kTerms; ++m) fRows[i][m + 1] = taylor[m];
  }
  // The function at x in [-pi/2, pi/2].
  double operator()(double x) const {
    const double a = std::fabs(x);
    const double* r = fRows[std::min(int(a * kRowsPerRadian + 0.5), kRows - 1)];
    const double t = a - r[0], t2 = t * t, t4 = t2 * t2;
    const double f = (((r[1] + r[2] * t) + t2 * (r[3] + r[4] * t)) + t4 * ((r[5] + r[6] * t) + t2 * (r[7] + r[8] * t))) +
                     (t4 * t4) * r[9];
    // At zero the sign of zero times the slope.
    return x < 0 ? -f : x > 0 ? f : x * fRows[0][2];
  }

 private:
  static constexpr double kRowsPerRadian = 64 / 3.141592653589793;
  double fRows[kRows][kTerms + 1] = {};
};

// The rectifying latitude and the meridian arc where the series serves, from tables of the
// series' sine sums: within 1 ulp of RectifyingLatitude's answers; elsewhere its answers.
class MeridianArcTable {
 public:
  explicit MeridianArcTable(const Moduli& moduli);
  double M(vrm::Radians phi) const {
    if (!(fSeries && std::fabs(phi) <= kHalfPi)) return fRectifying.M(phi);
    const double mu = phi + fTo(phi), m = mu * fTwoEOverPi;
    // Where the scale moves m below mu's binade, a unit of mu would be two of m.
    if (SameBinade(mu, m)) return m;
    return fRectifying.M(phi);
  }
  vrm::Radians From(vrm::Radians mu) const {
    if (!(fSeries && std::fabs(mu) <= kHalfPi)) return fRectifying.From(mu);
    return std::clamp(mu + fFrom(mu), -kHalfPi, kHalfPi);
  }
  vrm::Radians MInv(double m) const { return From(m * fPiOverTwoE); }
  double Mp() const { return fRectifying.Mp(); }
  const RectifyingLatitude& Rectifying() const { return fRectifying; }

  static constexpr int kRows = OddTaylorTable::kRows;
  static constexpr int kTerms = OddTaylorTable::kTerms;

 private:
  static constexpr double kHalfPi = 1.5707963267948966;

  static bool SameBinade(double a, double b) {
    uint64_t ua, ub;
    std::memcpy(&ua, &a, sizeof ua);
    std::memcpy(&ub, &b, sizeof ub);
    return ((ua ^ ub) >> 52) == 0;
  }

  RectifyingLatitude fRectifying;
  bool fSeries;
  double fTwoEOverPi;  // as RectifyingLatitude's: 2 mp / pi
  double fPiOverTwoE;  // pi / (2 mp)
  OddTaylorTable fTo;    // mu - phi at phi
  OddTaylorTable fFrom;  // phi - mu at mu
};

// The isometric latitude psi = asinh(tan phi) - e atanh(e sin phi), ln tan(pi/4 + chi/2) of the
// conformal latitude chi without rounding chi first: near the poles that loses every digit. The
// poles themselves, where tan of the rounded pi/2 is finite, are at infinity. Where the series
// serves the conformal latitude, the ellipsoid's term e atanh(e sin phi) comes from a table.
class IsometricLatitude {
 public:
  explicit IsometricLatitude(const Moduli& moduli);
  double Psi(vrm::Radians phi) const {
    if (fTabled && std::fabs(phi) < kHalfPi) return std::asinh(std::tan(phi)) - fTerm(phi);
    return ByFormula(phi);
  }
  // The same by the closed form throughout.
  double ByFormula(vrm::Radians phi) const {
    if (std::fabs(phi) == kHalfPi) return std::copysign(vrm::Infinity, phi);
    return std::asinh(std::tan(phi)) - fE * std::atanh(fE * std::sin(phi));
  }
  bool Tabled() const { return fTabled; }

 private:
  static constexpr double kHalfPi = 1.5707963267948966;
  double fE;  // the first eccentricity
  bool fTabled;
  OddTaylorTable fTerm;  // e atanh(e sin phi)
};

class ParametricLatitude : public AuxiliaryLatitude {
 public:
  explicit ParametricLatitude(const Moduli& moduli);
  vrm::Radians To(vrm::Radians phi) const override;
  vrm::Radians From(vrm::Radians x) const override;

 private:
  double fKp;   // sqrt(1 - e^2): tan x = sqrt(1 - e^2) tan phi
  double fRKp;  // 1 / sqrt(1 - e^2)
};

class GeocentricLatitude : public AuxiliaryLatitude {
 public:
  explicit GeocentricLatitude(const Moduli& moduli);
  vrm::Radians To(vrm::Radians phi) const override;
  vrm::Radians From(vrm::Radians psi) const override;

 private:
  double fKp2;   // 1 - e^2: tan psi = (1 - e^2) tan phi
  double fRKp2;  // 1 / (1 - e^2)
};

// The series x' = x + sum_k c_k sin 2kx (k = 1 ... 8) between the geodetic latitude and an
// auxiliary one: c_k at the third flattening n, each the Horner sum of its row in n.
enum class LatitudeSeries { ConformalOfGeodetic, GeodeticOfConformal, AuthalicOfGeodetic, GeodeticOfAuthalic,
                            RectifyingOfGeodetic, GeodeticOfRectifying };
void LatitudeSeriesCoefficients(LatitudeSeries series, double n, double (&c)[kLatitudeSeriesOrder]);

vrm::Radians ToConformalLatitude(vrm::Radians phi, const Moduli& moduli);
vrm::Radians FromConformalLatitude(vrm::Radians chi, const Moduli& moduli);
vrm::Radians ToAuthalicLatitude(vrm::Radians phi, const Moduli& moduli);
vrm::Radians FromAuthalicLatitude(vrm::Radians beta, const Moduli& moduli);
vrm::Radians ToRectifyingLatitude(vrm::Radians phi, const Moduli& moduli);
vrm::Radians FromRectifyingLatitude(vrm::Radians mu, const Moduli& moduli);
vrm::Radians ToParametricLatitude(vrm::Radians phi, const Moduli& moduli);
vrm::Radians FromParametricLatitude(vrm::Radians x, const Moduli& moduli);
vrm::Radians ToGeocentricLatitude(vrm::Radians phi, const Moduli& moduli);
vrm::Radians FromGeocentricLatitude(vrm::Radians psi, const Moduli& moduli);
