#pragma once
// Conversions between the geodetic latitude and the auxiliary latitudes of an
// ellipsoid given by its modulus pair. Angles are radians; lengths are in units
// of the semi-major axis.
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

class RectifyingLatitude : public AuxiliaryLatitude {
 public:
  explicit RectifyingLatitude(const Moduli& moduli);
  vrm::Radians To(vrm::Radians phi) const override;
  vrm::Radians From(vrm::Radians mu) const override;
  // The meridian arc from the equator, m(phi) = int_0^phi (1 - e^2) / (1 - e^2 sin^2)^(3/2);
  // the rectifying latitude is mu = m(phi) pi / (2 mp).
  virtual double M(vrm::Radians phi) const;
  // M(phi) from the latitude's sine s and cosine c, where the caller has them already.
  double M(vrm::Radians phi, double s, double c) const;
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
