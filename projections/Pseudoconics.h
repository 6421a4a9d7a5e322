#pragma once
// The projection classes and parameter filters of the pseudoconic family.
#include <cmath>
#include <memory>

#include "Conics.h"

namespace pseudoconics {

// The standard parallel below which the Bonne forward takes its series in the parallel.
inline constexpr double kBonneSeriesLimit = 0.01;

// sin(a x) / x, by its series for |x| < 0.001.
inline double SinAXoverX(double a, double x) {
  if (std::fabs(x) < 0.001) {
    const double ax2 = (a * x) * (a * x);
    return a * (1 - ax2 / 6 + ax2 * ax2 / 120);
  }
  return vrm::Sin(vrm::Radians(a * x)) / x;
}

// The latitude c of the shield's Bonne half, where cot c + c = nInv, by Newton's method
// from phi1 / 2; NaN when 100 steps do not settle it.
double ShieldBonneParallel(double phi1, double nInv);

// cot phi, exactly 0 at the poles.
inline double PolyconicCot(double phi) {
  return std::fabs(phi) == conics::kHalfPi ? 0 : 1 / vrm::Tan(vrm::Radians(phi));
}

// The point at angle e on a parallel's arc of radius r whose centre lies r above y on the
// central meridian; 1 - cos e as s^2 / (1 + c) where it would cancel.
inline Vector2 ArcPoint(double r, double e, double y) {
  double s, c;
  vrm::SinCos(vrm::Radians(e), &s, &c);
  return Vector2(r * s, y + r * (c > 0 ? s * s / (1 + c) : 1 - c));
}

}  // namespace pseudoconics

// ===========================================================================
// Bottomley

class BottomleyEquatorial : public Projection {
  VRM_INITIALIZED_PROJECTION(BottomleyEquatorial)

  double S() const { return fS; }

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override;
  SphericalCycle FImpl(const Vector2& p) const override;
  void SetBoundariesImpl() override { SetBounds(GetPseudocylindricPath(this)); }

 private:
  void Initialize();

  double fS = NAN;
};

// ===========================================================================
// Shield

class ShieldEquatorial : public Projection {
  VRM_INITIALIZED_PROJECTION(ShieldEquatorial)

  double N() const { return fN; }
  // The standard parallel of the Bonne half.
  double C() const { return fC; }
  // The radius of the equator in both halves.
  double K() const { return fK; }
  // The Bonne half's formula at a point of either hemisphere.
  Vector2 BonneHalf(double phi, double lambda) const;
  Vector2 AlbersHalf(double phi, double lambda) const;

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override;
  using Projection::FImpl;
  void SetBoundariesImpl() override;

 private:
  void Initialize();

  double fN = 0, fNInv = NAN, fC = NAN, fK = NAN;
  bool fConic = false;
};

// ===========================================================================
// Rectangular and American polyconics

class RectangularPolyconicEquatorial : public Projection {
  VRM_INITIALIZED_PROJECTION(RectangularPolyconicEquatorial)

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override;
  using Projection::FImpl;
  void SetBoundariesImpl() override { SetBounds(GetPseudocylindricPath(this)); }

 private:
  void Initialize();

  double fPhi0 = NAN, fS1 = NAN, fS1Inv = NAN;
};

class PolyconicEquatorial : public Projection {
  VRM_INITIALIZED_PROJECTION(PolyconicEquatorial)

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override {
    if (p.phi == 0) return Vector2(p.lambda, -fPhi0);
    return pseudoconics::ArcPoint(pseudoconics::PolyconicCot(p.phi), p.lambda * vrm::Sin(vrm::Radians(p.phi)),
                                  p.phi - fPhi0);
  }
  using Projection::FImpl;
  void SetBoundariesImpl() override { SetBounds(GetPseudocylindricPath(this)); }

 private:
  void Initialize();

  double fPhi0 = NAN;
};

class EllipsoidalPolyconicEquatorial : public Projection {
  VRM_ELLIPSOIDAL_PROJECTION(EllipsoidalPolyconicEquatorial)

  // The radius of curvature in the prime vertical, in units of the semi-major axis.
  double calcn(vrm::Latitude phi) const {
    const double c = vrm::Cos(vrm::Radians(phi));
    return 1 / std::sqrt(fModuli.kp * fModuli.kp + fModuli.k * fModuli.k * c * c);
  }
  double M0() const { return fM0; }

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override {
    if (p.phi == 0) return Vector2(p.lambda, -fM0);
    const double n = calcn(vrm::Latitude(p.phi)) * pseudoconics::PolyconicCot(p.phi);
    return pseudoconics::ArcPoint(n, p.lambda * vrm::Sin(vrm::Radians(p.phi)),
                                  fRectifying.M(vrm::Radians(p.phi)) - fM0);
  }
  using Projection::FImpl;
  void SetBoundariesImpl() override { SetBounds(GetPseudocylindricPath(this)); }

 private:
  void Initialize(const Moduli& moduli);

  Moduli fModuli{0, 1};
  RectifyingLatitude fRectifying{Moduli{0, 1}};
  double fM0 = NAN;
};

// ===========================================================================
// Globe gores

// Warpages from 1 to 3; the fallback is 2.
class GoresKFilter : public RealFilter {
  VRM_PARAMETER_FILTER_CLASS(GoresKFilter, RealFilter)
  bool operator==(const RealFilter& other) const override;
  bool Verify(const double& value) const override;
  bool Verify(const double& value, double* corrected) const override;
};

class GlobeGoresEquatorial : public Projection {
  VRM_ELLIPSOIDAL_PROJECTION(GlobeGoresEquatorial)

  double K() const { return fK; }

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override;
  using Projection::FImpl;
  void SetBoundariesImpl() override { SetBounds(GetPseudocylindricPath(this)); }

 private:
  void Initialize(const Moduli& moduli);

  Moduli fModuli{0, 1};
  double fK = NAN, fKInv = NAN;
  RectifyingLatitude fRectifying{Moduli{0, 1}};
};

// ===========================================================================
// Heart

// Factors strictly between 2^-53 and 2^53; the fallback is 1.2.
class HeartFittingFilter : public RealFilter {
  VRM_PARAMETER_FILTER_CLASS(HeartFittingFilter, RealFilter)
  bool operator==(const RealFilter& other) const override;
  bool Verify(const double& value) const override;
  bool Verify(const double& value, double* corrected) const override;
};

class HeartEquatorial : public Projection {
  VRM_INITIALIZED_PROJECTION(HeartEquatorial)

  double Rho0() const { return fRho0; }

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override {
    if (!fConic) return Vector2(p.lambda * vrm::Cos(vrm::Radians(p.phi)), p.phi);
    const double rho = fRho0 - p.phi;
    double s, c;
    vrm::SinCos(vrm::Radians(vrm::Cos(vrm::Radians(p.phi)) * (fFInv * p.lambda) / rho), &s, &c);
    return Vector2(fF * rho * s, -rho * c);
  }
  using Projection::FImpl;
  void SetBoundariesImpl() override { SetBounds(GetPseudocylindricPath(this)); }

 private:
  void Initialize();

  double fF = NAN, fFInv = NAN, fRho0 = NAN;
  bool fConic = false;
};

// ===========================================================================
// Bonne and Werner

class BonneEquatorial : public Projection {
  VRM_INITIALIZED_PROJECTION(BonneEquatorial)

  bool IsConic() const { return fConic; }
  bool UsesSeries() const { return fConic && std::fabs(fPhi1) < pseudoconics::kBonneSeriesLimit; }
  double Rho0() const { return fRho0; }
  double Y0() const { return fY0; }

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override;
  SphericalCycle FImpl(const Vector2& p) const override;
  Version GetVersionImpl() const override { return fVersion; }
  void SetBoundariesImpl() override { SetBounds(GetPseudocylindricPath(this)); }

 private:
  void Initialize();

  double fPhi1 = NAN, fPhi1Squared = NAN, fPhi1Cubed = NAN, fPhi1Fourth = NAN;
  double fSin1 = NAN, fCos1 = NAN, fRho0 = NAN, fK = NAN, fY0 = 0;
  bool fConic = true;
  Version fVersion = Version(kBaseVersion);
};

// The maker of the preset "Werner": the Bonne with its origin and standard parallel at the North Pole.
ProjectionDescriptorPtr GetWerner();

// ===========================================================================
// Amulet

class AmuletEquatorial : public Projection {
  VRM_INITIALIZED_PROJECTION(AmuletEquatorial)

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override;
  using Projection::FImpl;
  void SetBoundariesImpl() override { SetBounds(GetInvertedConicPath(this)); }

 private:
  void Initialize();

  double fN = NAN, fC = NAN, fRho0 = NAN, fNInv = NAN, fK = NAN, fPhi1 = NAN;
  bool fConic = false;
};
