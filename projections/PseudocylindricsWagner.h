#pragma once
// Pseudocylindrics of the Foucaut, Winkel and Wagner families: Foucaut equal-area
// (with its weight filter) and stereographic, Winkel I and II, Wagner VI down to
// Wagner I, in registration order.
#include <memory>

#include "Pseudocylindrics.h"

// ===========================================================================
// Foucaut equal-area: x = lambda cos phi / (w' cos phi + w), y = w phi + w' sin phi,
// a blend of the sinusoidal (w = 1) and the cylindric equal-area (w = 0).

class FoucautEqualAreaEquatorial : public Projection {
  VRM_PROJECTION(FoucautEqualAreaEquatorial)

 public:
  bool RowsNarrowTowardThePoles() const override { return true; }

  double Weight() const { return fWeight; }
  double Complement() const { return fComplement; }

 protected:
  VRM_IMAGED_START_INVERSE(FoucautEqualAreaEquatorial)

 private:
  double fWeight = vrm::Nan;
  double fComplement = vrm::Nan;
};

// The weight of the sinusoidal: accepts [0, 1]; the fallback is 0.5.
class FoucautFilter : public RealFilter {
  VRM_PARAMETER_FILTER_CLASS(FoucautFilter, RealFilter)
  bool operator==(const RealFilter& other) const override;
  bool Verify(const double& value) const override;
  bool Verify(const double& value, double* corrected) const override;
};

// Reads a stored FoucautFilter; only version 3.0.0.0.
class RPOC_FoucautFilter {
 public:
  static IPersistable* Factory(PersistIStream& is) { return new FoucautFilter(is); }
};

class FoucautEqualAreaDescriptor : public pseudocylindrics::FamilyDescriptor {
 public:
  FoucautEqualAreaDescriptor();
};

// ===========================================================================
// Foucaut stereographic: x = (2/sqrt pi) lambda cos phi cos^2(phi/2),
// y = sqrt pi tan(phi/2).

class FoucautStereographicEquatorial : public Projection {
  VRM_PROJECTION(FoucautStereographicEquatorial)

 public:
  bool RowsNarrowTowardThePoles() const override { return true; }

 protected:
  VRM_EXACT_START_INVERSE(FoucautStereographicEquatorial)

 private:
  double fXFactor = vrm::Nan;
  double fYFactor = vrm::Nan;
};

class FoucautStereographicDescriptor : public pseudocylindrics::FamilyDescriptor {
 public:
  FoucautStereographicDescriptor();
};

// ===========================================================================
// Winkel I: x = (cos phi + cos phi1) lambda / 2, y = phi.
// Winkel II: x = (sqrt(1 - 4 phi^2 / pi^2) + cos phi1) lambda / 2, y = phi.
// A standard parallel at or beyond a pole, or not finite, is ProjectionFactoryError 5.

class WinkelIEquatorial : public Projection {
  VRM_PROJECTION(WinkelIEquatorial)
  bool RowsNarrowTowardThePoles() const override { return true; }

  double CosParallel() const { return fCosParallel; }

 protected:
  VRM_CLOSED_FORM_INVERSE(WinkelIEquatorial)

 private:
  double fCosParallel = vrm::Nan;
};

class WinkelIIEquatorial : public Projection {
  VRM_PROJECTION(WinkelIIEquatorial)
  bool BoundedByTheOuterMeridians() const override { return true; }

  double CosParallel() const { return fCosParallel; }

 private:
  double fCosParallel = vrm::Nan;
  double fInversePiSquared = vrm::Nan;
};

class WinkelIDescriptor : public pseudocylindrics::FamilyDescriptor {
 public:
  WinkelIDescriptor();
};
class WinkelIIDescriptor : public pseudocylindrics::FamilyDescriptor {
 public:
  WinkelIIDescriptor();
};

// ===========================================================================
// Wagner VI: x = lambda sqrt(1 - 3 phi^2 / pi^2), y = phi.

class WagnerVIEquatorial : public Projection {
  VRM_PROJECTION(WagnerVIEquatorial)

 public:
  bool RowsNarrowTowardThePoles() const override { return true; }

 protected:
  VRM_CLOSED_FORM_INVERSE(WagnerVIEquatorial)

 private:
  double fInversePiSquared = vrm::Nan;
};

// ===========================================================================
// Wagner V and IV: x = Cx lambda cos theta, y = Cy sin theta, where
// 2 theta + sin 2 theta = R(phi), solved by Newton's rule from the Mollweide angle's table.

namespace pseudocylindrics {
// The auxiliary angle for the right-hand side rhs; steps, when given, counts the Newton steps.
double WagnerTheta(double phi, double rhs, double tolerance, int* steps = nullptr);
// The same angle with its sine and cosine, from the rule's last double angle.
double WagnerTheta(double rhs, double tolerance, double& s, double& c);
}  // namespace pseudocylindrics

class WagnerVEquatorial : public Projection {
  VRM_PROJECTION(WagnerVEquatorial)
  bool RowsNarrowTowardThePoles() const override { return true; }

  double Tolerance() const { return fTolerance; }

 protected:
  VRM_CLOSED_FORM_INVERSE(WagnerVEquatorial)

 private:
  double fTolerance = vrm::Nan;
};

class WagnerIVEquatorial : public Projection {
  VRM_PROJECTION(WagnerIVEquatorial)

 public:
  bool RowsNarrowTowardThePoles() const override { return true; }

  double K() const { return fK; }
  double XFactor() const { return fXFactor; }
  double YFactor() const { return fYFactor; }
  double Tolerance() const { return fTolerance; }

 protected:
  // cos theta and y.
  bool LatitudePartImpl(double phi, LatitudePart& part) const override;
  Vector2 ForwardAtLatitudeImpl(const SphericalCycle& p, const LatitudePart& part) const override;
  // A row shares theta and its latitude.
  void InverseRowImpl(const double* x, double y, uint32_t count, SphericalCycle* out) const override;

  VRM_CLOSED_FORM_INVERSE(WagnerIVEquatorial)

 private:
  pseudocylindrics::ScaledRow RowAt(double y) const;

  double fK = vrm::Nan;
  double fXFactor = vrm::Nan;
  double fYFactor = vrm::Nan;
  double fTolerance = vrm::Nan;
};

// ===========================================================================
// Wagner III: x = c lambda cos(2 phi / 3), y = phi, c = cos phi1 / cos(2 phi1 / 3).
// A standard parallel at or beyond a pole, or not finite, is ProjectionFactoryError 5.

class WagnerIIIEquatorial : public Projection {
  VRM_PROJECTION(WagnerIIIEquatorial)
  bool RowsNarrowTowardThePoles() const override { return true; }

  double XFactor() const { return fXFactor; }
  double Ratio() const { return fRatio; }

 protected:
  VRM_CLOSED_FORM_INVERSE(WagnerIIIEquatorial)

 private:
  double fXFactor = vrm::Nan;
  double fRatio = vrm::Nan;
};

// ===========================================================================
// Wagner II: theta = asin(0.88022 sin(0.8855 phi)), x = 0.92483 lambda cos theta,
// y = 1.38725 theta.

class WagnerIIEquatorial : public Projection {
 public:
  bool RowsNarrowTowardThePoles() const override { return true; }
  VRM_OUTLINED_PROJECTION(WagnerIIEquatorial)

 protected:
  VRM_CLOSED_FORM_INVERSE(WagnerIIEquatorial)
};

// ===========================================================================
// Wagner I (also Kavrayskiy VI): sin theta = (sqrt 3 / 2) sin phi,
// x = Cx lambda cos theta, y = Cy theta.

class WagnerIEquatorial : public Projection {
  VRM_PROJECTION(WagnerIEquatorial)
  bool BoundedByTheOuterMeridians() const override { return true; }

  double XFactor() const { return fXFactor; }

 protected:
  VRM_CLOSED_FORM_INVERSE(WagnerIEquatorial)

 private:
  double fSineFactor = vrm::Nan;
  double fXFactor = vrm::Nan;
  double fYFactor = vrm::Nan;
};

class WagnerVIDescriptor : public pseudocylindrics::FamilyDescriptor {
 public:
  WagnerVIDescriptor();
};
class WagnerVDescriptor : public pseudocylindrics::FamilyDescriptor {
 public:
  WagnerVDescriptor();
};
class WagnerIVDescriptor : public pseudocylindrics::FamilyDescriptor {
 public:
  WagnerIVDescriptor();
};
class WagnerIIIDescriptor : public pseudocylindrics::FamilyDescriptor {
 public:
  WagnerIIIDescriptor();
};
class WagnerIIDescriptor : public pseudocylindrics::FamilyDescriptor {
 public:
  WagnerIIDescriptor();
};
class WagnerIDescriptor : public pseudocylindrics::FamilyDescriptor {
 public:
  WagnerIDescriptor();
};
