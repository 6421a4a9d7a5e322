#pragma once
// Pseudocylindrics of the early registration rows and the Putniṇš family:
// trapezoidal, The Times, Fournier II, Collignon, Nell-Hammer, Nell, Apian II,
// loximuthal, Hatano asymmetric, McBryde S3, quartic authalic, the ten Putniṇš
// projections and Craster parabolic.
#include "NumericalMethods.h"
#include "Pseudocylindrics.h"

// ===========================================================================
// Trapezoidal: straight meridians, x = m(phi) lambda, y = phi, with the parallel
// scale m linear in latitude and true on the two standard parallels.

class TrapezoidalEquatorial : public Projection {
 public:
  bool RowsNarrowTowardThePoles() const override { return true; }
  // ProjectionFactoryError 5 for a non-finite standard parallel.
  VRM_PROJECTION(TrapezoidalEquatorial)

  double StandardParallel1() const { return fPhi1; }
  double StandardParallel2() const { return fPhi2; }
  // The scale along the parallel phi.
  double ParallelScale(double phi) const;

 protected:
  VRM_CLOSED_FORM_INVERSE(TrapezoidalEquatorial)

 private:
  double fPhi1 = vrm::Nan, fPhi2 = vrm::Nan;
  double fK1 = vrm::Nan, fK2 = vrm::Nan;
  double fSign = vrm::Nan;
  bool fSameSign = false, fEqual = false;
};

class TrapezoidalDescriptor : public pseudocylindrics::FamilyDescriptor {
 public:
  TrapezoidalDescriptor();
};

// ===========================================================================
// The Times: x = lambda (0.74482 - 0.34588 sin^2(pi/4 tan(phi/2))), y = (1 + sqrt 2 / 2) tan(phi/2).

class TheTimesEquatorial : public Projection {
  VRM_PROJECTION(TheTimesEquatorial)
  bool RowsNarrowTowardThePoles() const override { return true; }

 protected:
  VRM_CLOSED_FORM_INVERSE(TheTimesEquatorial)

 private:
  double fHalfSqrt2 = vrm::Nan;
};

class TheTimesDescriptor : public pseudocylindrics::FamilyDescriptor {
 public:
  TheTimesDescriptor();
};

// ===========================================================================
// Fournier II: x = lambda cos phi, y = (pi/2) sin phi.

class FournierIIEquatorial : public Projection {
 public:
  bool BoundedByTheOuterMeridians() const override { return true; }
  VRM_OUTLINED_PROJECTION(FournierIIEquatorial)

 protected:
  VRM_CLOSED_FORM_INVERSE(FournierIIEquatorial)
};

class FournierIIDescriptor : public pseudocylindrics::FamilyDescriptor {
 public:
  FournierIIDescriptor();
};

// ===========================================================================
// Collignon: the equal-area triangle, x = (2/sqrt pi) lambda sqrt(1 - sin phi),
// y = sqrt pi (1 - sqrt(1 - sin phi)).

class CollignonEquatorial : public Projection {
  VRM_PROJECTION(CollignonEquatorial)

 protected:
  VRM_CLOSED_FORM_INVERSE(CollignonEquatorial)

 private:
  double fXFactor = vrm::Nan;
  double fYFactor = vrm::Nan;
};

class CollignonDescriptor : public pseudocylindrics::FamilyDescriptor {
 public:
  CollignonDescriptor();
};

// ===========================================================================
// Nell-Hammer: x = lambda (1 + cos phi) / 2, y = 2 (phi - tan(phi/2)).

class NellHammerEquatorial : public Projection {
 public:
  VRM_OUTLINED_PROJECTION(NellHammerEquatorial)

 public:
  bool RowsNarrowTowardThePoles() const override { return true; }

 protected:
  VRM_IMAGED_START_INVERSE(NellHammerEquatorial)
};

class NellHammerDescriptor : public pseudocylindrics::FamilyDescriptor {
 public:
  NellHammerDescriptor();
};

// ===========================================================================
// Nell: x = lambda (1 + cos theta) / 2, y = theta, with theta + sin theta = 2 sin phi.

class NellEquatorial : public Projection {
  VRM_PROJECTION(NellEquatorial)
  bool RowsNarrowTowardThePoles() const override { return true; }

 protected:
  VRM_CLOSED_FORM_INVERSE(NellEquatorial)

 private:
  double fTolerance = vrm::Nan;
};

class NellDescriptor : public pseudocylindrics::FamilyDescriptor {
 public:
  NellDescriptor();
};

// ===========================================================================
// Apian II: x = lambda sqrt(1 - (2 phi / pi)^2), y = phi.

class ApianusIIEquatorial : public Projection {
 public:
  bool RowsNarrowTowardThePoles() const override { return true; }
  VRM_OUTLINED_PROJECTION(ApianusIIEquatorial)

 protected:
  VRM_CLOSED_FORM_INVERSE(ApianusIIEquatorial)
};

class ApianusIIDescriptor : public pseudocylindrics::FamilyDescriptor {
 public:
  ApianusIIDescriptor();
};

// ===========================================================================
// Loximuthal: straight lines from the central point on the latitude of origin are
// rhumb lines of true length. x = lambda X(phi), y = phi.

class LoximuthalEquatorial : public Projection {
  VRM_PROJECTION(LoximuthalEquatorial)

  double LatitudeOfOrigin() const { return fPhi1; }
  // The factor of lambda in x at latitude phi.
  double XFactor(double phi) const;

 protected:
  VRM_CLOSED_FORM_INVERSE(LoximuthalEquatorial)

 private:
  double fPhi1 = vrm::Nan;
  double fLn2 = vrm::Nan;
  double fT = vrm::Nan;
  double fT2 = vrm::Nan;
  double fP = vrm::Nan;
  double fA1 = vrm::Nan;
  double fA2 = vrm::Nan;
  double fInverseT = vrm::Nan;
  double fLnT = vrm::Nan;
  double fCosPhi1 = vrm::Nan;
};

class LoximuthalDescriptor : public pseudocylindrics::FamilyDescriptor {
 public:
  LoximuthalDescriptor();
};

// ===========================================================================
// Hatano asymmetric: Mollweide-like, x = 0.85 lambda cos theta, y = c sin theta
// with 2 theta + sin 2 theta = C sin phi; C and c differ by hemisphere.

class HatanoEquatorial : public Projection {
  VRM_PROJECTION(HatanoEquatorial)
  bool RowsNarrowTowardThePoles() const override { return true; }

 protected:
  VRM_CLOSED_FORM_INVERSE(HatanoEquatorial)

 private:
  double fTolerance = vrm::Nan;
};

class HatanoDescriptor : public pseudocylindrics::FamilyDescriptor {
 public:
  HatanoDescriptor();
};

// ===========================================================================
// McBryde S3: the sinusoidal within 55.85 degrees of the equator, the McBryde-Thomas
// flat-pole sinusoidal (shifted to meet it) beyond.

class McBrydeS3Equatorial : public Projection {
  VRM_PROJECTION(McBrydeS3Equatorial)

  double JointLatitude() const { return fJoint; }

 private:
  double fC = vrm::Nan;
  double fTwoThirds = vrm::Nan;
  double fJoint = vrm::Nan;
  double fTolerance = vrm::Nan;
};

class McBrydeS3Descriptor : public pseudocylindrics::FamilyDescriptor {
 public:
  McBrydeS3Descriptor();
};

// ===========================================================================
// Quartic authalic: x = lambda cos phi / cos(phi/2), y = 2 sin(phi/2).

class QuarticAuthalicEquatorial : public Projection {
 public:
  bool RowsNarrowTowardThePoles() const override { return true; }
  VRM_OUTLINED_PROJECTION(QuarticAuthalicEquatorial)

 protected:
  VRM_CLOSED_FORM_INVERSE(QuarticAuthalicEquatorial)
};

class QuarticAuthalicDescriptor : public pseudocylindrics::FamilyDescriptor {
 public:
  QuarticAuthalicDescriptor();
};

// ===========================================================================
// The Putniṇš projections. P1, P3 and P5 have pointed poles and their primed forms
// pole lines half the equator; P2, P6 and P6´ solve for an auxiliary value by Newton's
// rule.

class PutninsP1Equatorial : public Projection {
  VRM_PROJECTION(PutninsP1Equatorial)
  bool RowsNarrowTowardThePoles() const override { return true; }

 protected:
  VRM_CLOSED_FORM_INVERSE(PutninsP1Equatorial)

 private:
  double fInversePi2 = vrm::Nan;
};

class PutninsP1PEquatorial : public Projection {
  VRM_PROJECTION(PutninsP1PEquatorial)
  bool RowsNarrowTowardThePoles() const override { return true; }

 protected:
  VRM_CLOSED_FORM_INVERSE(PutninsP1PEquatorial)

 private:
  double fInversePi2 = vrm::Nan;
  double fScale = vrm::Nan;
};

class PutninsP2Equatorial : public Projection {
  VRM_PROJECTION(PutninsP2Equatorial)
  bool BoundedByTheOuterMeridians() const override { return true; }

  double ThetaFactor() const { return fThetaFactor; }
  double Tolerance() const { return fTolerance; }

 protected:
  VRM_CLOSED_FORM_INVERSE(PutninsP2Equatorial)

 private:
  double fThetaFactor = vrm::Nan;
  double fTolerance = vrm::Nan;
};

class PutninsP3Equatorial : public Projection {
  VRM_PROJECTION(PutninsP3Equatorial)
  bool RowsNarrowTowardThePoles() const override { return true; }

 protected:
  VRM_CLOSED_FORM_INVERSE(PutninsP3Equatorial)

 private:
  double fInversePi2 = vrm::Nan;
  double fScale = vrm::Nan;
};

class PutninsP3PEquatorial : public Projection {
  VRM_PROJECTION(PutninsP3PEquatorial)
  bool RowsNarrowTowardThePoles() const override { return true; }

 protected:
  VRM_CLOSED_FORM_INVERSE(PutninsP3PEquatorial)

 private:
  double fScale = vrm::Nan;
  double fInversePi2 = vrm::Nan;
};

class PutninsP4PEquatorial : public Projection {
  VRM_PROJECTION(PutninsP4PEquatorial)
  bool RowsNarrowTowardThePoles() const override { return true; }

 protected:
  VRM_CLOSED_FORM_INVERSE(PutninsP4PEquatorial)

 private:
  double fSineFactor = vrm::Nan;
  double fXScale = vrm::Nan;
  double fYScale = vrm::Nan;
};

class PutninsP5Equatorial : public Projection {
  VRM_PROJECTION(PutninsP5Equatorial)
  bool RowsNarrowTowardThePoles() const override { return true; }

 protected:
  VRM_CLOSED_FORM_INVERSE(PutninsP5Equatorial)

 private:
  double fTwelveOverPi2 = vrm::Nan;
  double fScale = vrm::Nan;
};

class PutninsP5PEquatorial : public Projection {
  VRM_PROJECTION(PutninsP5PEquatorial)
  bool RowsNarrowTowardThePoles() const override { return true; }

 protected:
  VRM_CLOSED_FORM_INVERSE(PutninsP5PEquatorial)

 private:
  double fScale = vrm::Nan;
  double fTwelveOverPi2 = vrm::Nan;
};

// f(p) = (a - sqrt(1 + p^2)) p - asinh p - k, increasing on [0, sqrt 3]: a = 4 for
// P6, 6 for P6´.
class P6Func : public ScalarFunction {
 public:
  explicit P6Func(double k) : fK(k) {}
  double operator()(double p) const override;

 private:
  double fK;
};

class P6PFunc : public ScalarFunction {
 public:
  explicit P6PFunc(double k) : fK(k) {}
  double operator()(double p) const override;

 private:
  double fK;
};

class PutninsP6Equatorial : public Projection {
  VRM_INITIALIZED_PROJECTION(PutninsP6Equatorial)
  bool BoundedByTheOuterMeridians() const override { return true; }

  double Tolerance() const { return fTolerance; }
  double PoleValue() const { return fPoleValue; }
  double GuessFactor() const { return fGuessFactor; }

 protected:
  using Projection::FImpl;
  // Passes on the cancel_exception of the thread's cancel flag.
  Vector2 FImpl(const SphericalCycle& p) const override;
  // The numerical inverse, and the poles' points, which it cannot reach.
  SphericalCycle FImpl(const Vector2& p) const override;
  void SetBoundariesImpl() override;

  VRM_EXACT_START(PutninsP6Equatorial)

 private:
  void Initialize();

  double fTolerance = vrm::Nan;
  double fPoleValue = vrm::Nan;
  double fGuessFactor = vrm::Nan;
};

class PutninsP6PEquatorial : public Projection {
  VRM_INITIALIZED_PROJECTION(PutninsP6PEquatorial)
  bool BoundedByTheOuterMeridians() const override { return true; }

  double Tolerance() const { return fTolerance; }
  double PoleValue() const { return fPoleValue; }
  double GuessFactor() const { return fGuessFactor; }

 protected:
  using Projection::FImpl;
  // Passes on the cancel_exception of the thread's cancel flag.
  Vector2 FImpl(const SphericalCycle& p) const override;
  void SetBoundariesImpl() override;

  VRM_CLOSED_FORM_INVERSE(PutninsP6PEquatorial)

 private:
  void Initialize();

  double fTolerance = vrm::Nan;
  double fPoleValue = vrm::Nan;
  double fGuessFactor = vrm::Nan;
};

class PutninsP1Descriptor : public pseudocylindrics::FamilyDescriptor {
 public:
  PutninsP1Descriptor();
};
class PutninsP3Descriptor : public pseudocylindrics::FamilyDescriptor {
 public:
  PutninsP3Descriptor();
};
class PutninsP5Descriptor : public pseudocylindrics::FamilyDescriptor {
 public:
  PutninsP5Descriptor();
};
class PutninsP3PDescriptor : public pseudocylindrics::FamilyDescriptor {
 public:
  PutninsP3PDescriptor();
};
class PutninsP5PDescriptor : public pseudocylindrics::FamilyDescriptor {
 public:
  PutninsP5PDescriptor();
};
class PutninsP2Descriptor : public pseudocylindrics::FamilyDescriptor {
 public:
  PutninsP2Descriptor();
};
class PutninsP4PDescriptor : public pseudocylindrics::FamilyDescriptor {
 public:
  PutninsP4PDescriptor();
};
class PutninsP6PDescriptor : public pseudocylindrics::FamilyDescriptor {
 public:
  PutninsP6PDescriptor();
};
class PutninsP6Descriptor : public pseudocylindrics::FamilyDescriptor {
 public:
  PutninsP6Descriptor();
};
class PutninsP1PDescriptor : public pseudocylindrics::FamilyDescriptor {
 public:
  PutninsP1PDescriptor();
};

// ===========================================================================
// Craster parabolic (also Putniṇš P4): x = sqrt(3/pi) lambda (2 cos(2 phi / 3) - 1),
// y = sqrt(3 pi) sin(phi / 3).

class CrasterParabolicEquatorial : public Projection {
  VRM_PROJECTION(CrasterParabolicEquatorial)

 public:
  bool RowsNarrowTowardThePoles() const override { return true; }

 protected:
  VRM_IMAGED_START_INVERSE(CrasterParabolicEquatorial)

 private:
  double fXScale = vrm::Nan;
  double fYScale = vrm::Nan, fInverseYScale = vrm::Nan;
};

class CrasterParabolicDescriptor : public pseudocylindrics::FamilyDescriptor {
 public:
  CrasterParabolicDescriptor();
};
