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

class ConformalLatitude : public AuxiliaryLatitude {
 public:
  explicit ConformalLatitude(const Moduli& moduli);
  vrm::Radians To(vrm::Radians phi) const override;
  vrm::Radians From(vrm::Radians chi) const override;

 private:
  Moduli fModuli;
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

 private:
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
  virtual vrm::Radians MInv(vrm::Radians m) const;
  // mp = m(pi/2) = E(e), the complete elliptic integral of the second kind: a quarter meridian.
  virtual double Mp() const { return fE; }
  // Whether the Fourier series in the third flattening serves the ellipsoid.
  bool UsesSeries() const { return fSeries; }
  // The elliptic-integral and root-finding path, whatever the flattening.
  vrm::Radians ToByIntegral(vrm::Radians phi) const;
  vrm::Radians FromByRoot(vrm::Radians mu) const;

  static constexpr int kSeriesOrder = 8;

 private:
  bool fSeries = false;
  double fToSeries[kSeriesOrder];    // mu = phi + sum fToSeries[k-1] sin 2k phi
  double fFromSeries[kSeriesOrder];  // phi = mu + sum fFromSeries[k-1] sin 2k mu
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
