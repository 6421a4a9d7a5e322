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
  virtual double Q(vrm::Radians phi) const;
  virtual double Qp() const { return fQp; }
  virtual double Rq() const;

 private:
  double fQp, fRQp, fK, fK2, fKp2, fR2K, fRKp2, fRK;
};

class RectifyingLatitude : public AuxiliaryLatitude {
 public:
  explicit RectifyingLatitude(const Moduli& moduli);
  vrm::Radians To(vrm::Radians phi) const override;
  vrm::Radians From(vrm::Radians mu) const override;
  virtual double M(vrm::Radians phi) const;
  virtual vrm::Radians MInv(vrm::Radians m) const;
  virtual double Mp() const { return fE; }

 private:
  double fK, fK2, fKp, fTwoEOverPi, fPiOverTwoE, fE;
};

class ParametricLatitude : public AuxiliaryLatitude {
 public:
  explicit ParametricLatitude(const Moduli& moduli);
  vrm::Radians To(vrm::Radians phi) const override;
  vrm::Radians From(vrm::Radians x) const override;

 private:
  double fKp, fRKp;
};

class GeocentricLatitude : public AuxiliaryLatitude {
 public:
  explicit GeocentricLatitude(const Moduli& moduli);
  vrm::Radians To(vrm::Radians phi) const override;
  vrm::Radians From(vrm::Radians psi) const override;

 private:
  double fKp2, fRKp2;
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
