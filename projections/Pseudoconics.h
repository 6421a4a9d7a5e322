#pragma once
// The projection classes and parameter filters of the pseudoconic family.
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "Conics.h"
#include "FullProjection.h"
#include "SphericalTransform.h"

class BonneEquatorial;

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

// sin phi, cos phi and PolyconicCot(phi) of a latitude (|phi| <= pi/2) from one SinCos: the
// tangent is the kernels' quotient below 87 degrees, its own series beyond, and cos is 0 at the poles.
inline void PolyconicTrig(double phi, double& s, double& c, double& cot) {
  vrm::SinCosInline(vrm::Radians(phi), &s, &c);
  const double e = vrm::piHalf - std::fabs(phi);
  if (e == 0) {
    c = 0;
    cot = 0;
  } else {
    cot = e < 0.05 ? 1 / vrm::Tan(vrm::Radians(phi)) : 1 / (s / c);
  }
}

// The point at angle e on a parallel's arc of radius r whose centre lies r above y on the
// central meridian; 1 - cos e as s^2 / (1 + c) where it would cancel. Both forms are taken and
// one chosen without a branch: the sign of c follows the points.
inline Vector2 ArcPoint(double r, double e, double y) {
  double s, c;
  vrm::SinCosInline(vrm::Radians(e), &s, &c);
  const double f = vrm::trigkernel::Choose(vrm::trigkernel::IsLess(0.0, c), s * s / (1 + c), 1 - c);
  return Vector2(r * s, y + r * f);
}

}  // namespace pseudoconics

// ===========================================================================
// Albers-Lambert blends: equal-area chains at weight w = t^2 between the Albers
// conic of two standard parallels and the Lambert azimuthal equal-area map
// centred on their mean-sine parallel phi0. Built only by the homotopy.

namespace pseudoconics {

// Zero at x = |sin beta1| of the intermediate conic whose parallels beta1, beta2
// have the radii 1/|F| and sqrt(a).
class FindSinPhi4 : public ScalarFunction {
 public:
  FindSinPhi4(double f, double a) : fF(f), fA(a) {}
  double operator()(double x) const override;

 private:
  double fF, fA;
};

// Whether a chain's start lies toward a pole, where its conic's arcsine near 1 loses digits that
// the forward keeps: there the start stands only where its image meets the target.
inline bool TowardPole(const SphericalCycle& start) { return conics::kHalfPi - std::fabs(start.phi) < 1e-3; }

// t = sqrt(w), exactly 0 below 1e-8.
inline double BlendScale(double w) {
  const double t = std::sqrt(w);
  return t < 1e-8 ? 0 : t;
}

}  // namespace pseudoconics

// Albers conic A, scaled by t, back through the conic B, then the Lambert
// azimuthal map L centred on (phiC, 0), scaled by 1/t.
class AlbersLambert : public Projection {
  VRM_PROJECTION_CONSTRUCTORS(AlbersLambert, Initialize(Const().datum), Initialize(Const().datum))

  double T() const { return fT; }
  double Phi0() const { return fPhi0; }
  double PhiC() const { return fPhiC; }
  double Beta1() const { return fBeta1; }
  double Beta2() const { return fBeta2; }
  const std::shared_ptr<IProjection>& Start() const { return fA; }
  const std::shared_ptr<IProjection>& Intermediate() const { return fB; }
  // The chain taken back through the links' inverses (NaN where a link has no inverse): the
  // inverse wherever it gives a location away from the poles, the numerical inverse elsewhere.
  VRM_EXACT_START(AlbersLambert)
  using Projection::FImpl;
  SphericalCycle FImpl(const Vector2& p) const override {
    const SphericalCycle s = InverseStart(p);
    return pseudoconics::TowardPole(s) ? StartedInverse(s, p) : ClosedFormInverse(s, p);
  }
  Vector2 FImpl(const SphericalCycle& p) const override;
  void SetBoundariesImpl() override;

 private:
  void Initialize(const std::shared_ptr<const Datum>& datum);

  std::shared_ptr<IProjection> fA, fB;
  // A and B where both are cones, taken inline in the forward and the start.
  bool fCones = false;
  conics::AlbersCone fConeA, fConeB;
  std::shared_ptr<IFullProjection> fL;
  std::shared_ptr<const CoordinateRotation> fRotation;
  double fT = NAN, fTInv = NAN, fPhi0 = NAN, fPhiC = NAN, fBeta1 = NAN, fBeta2 = NAN, fSinC = NAN, fCosC = NAN;

  // The homotopy calls its blend's forward directly.
  friend class AlbersLambertHomotopy;
};

// The Lambert azimuthal map O centred on (phi0, 0), scaled by t, back through O,
// then the Albers conic A'' of origin phi0, scaled by 1/t; in closed form.
class LambertAlbers : public Projection {
  VRM_PROJECTION_CONSTRUCTORS(LambertAlbers, Initialize(Const().datum), Initialize(Const().datum))

  // O^-1: the plane of the oblique Lambert map back to the sphere.
  class ObliqueLambert : public InverseTransformation {
   public:
    ObliqueLambert(std::shared_ptr<const InverseCoordinateRotation> rotation, std::shared_ptr<IProjection> polar)
        : fRotation(std::move(rotation)), fPolar(std::move(polar)) {}
    SphericalCycle operator()(const Vector2& v) const override { return (*fRotation)((*fPolar)(v)); }

   private:
    std::shared_ptr<const InverseCoordinateRotation> fRotation;
    std::shared_ptr<IProjection> fPolar;
  };

  double T() const { return fT; }
  double Phi0() const { return fPhi0; }
  const std::shared_ptr<IProjection>& End() const { return fA; }
  const std::shared_ptr<const ObliqueLambert>& Oblique() const { return fOblique; }
  // The chain taken back through the links' inverses: the inverse where its image meets the target
  // to rounding, the numerical inverse from it elsewhere (beside the end conic's cut the chain
  // loses digits that the forward keeps).
  VRM_EXACT_START_INVERSE(LambertAlbers)
  using Projection::FImpl;
  Vector2 FImpl(const SphericalCycle& p) const override;
  void SetBoundariesImpl() override;

 private:
  void Initialize(const std::shared_ptr<const Datum>& datum);

  std::shared_ptr<IProjection> fA, fZ;
  std::shared_ptr<const CoordinateRotation> fRotation;
  std::shared_ptr<const InverseCoordinateRotation> fInverseRotation;
  double fT = NAN, fN = NAN, fTInv = NAN, fNInv = NAN, fRho0 = NAN, fSin0 = NAN, fCos0 = NAN, fS1 = NAN,
         fC1Squared = NAN, fPhi0 = NAN;
  std::shared_ptr<const ObliqueLambert> fOblique;

  friend class AlbersLambertHomotopy;
};

// ===========================================================================
// Albers-Lambert homotopy: one of the two blends, chosen by the initial
// projection ("Albers", "Lambert azimuthal" or a round trip), does the work.

class AlbersLambertHomotopy : public Projection {
  VRM_PROJECTION_CONSTRUCTORS(AlbersLambertHomotopy, Initialize(), Initialize())

  double Omega() const { return fOmega; }
  // The AlbersLambert or LambertAlbers that maps.
  const std::shared_ptr<IProjection>& Blend() const { return fAlbersStart ? fAlbersLambert : fLambertAlbers; }
  // The blend's start of the Newton iteration.
  std::shared_ptr<const InverseTransformation> NewInverseStart() const override;

 protected:
  using Projection::FImpl;
  // The blend's chain taken back, as the blend inverts.
  SphericalCycle FImpl(const Vector2& p) const override {
    if (!fAlbersStart) return StartedInverse(fDirectLambertAlbers->InverseStart(p), p);
    const SphericalCycle s = fDirectAlbersLambert->InverseStart(p);
    return pseudoconics::TowardPole(s) ? StartedInverse(s, p) : ClosedFormInverse(s, p);
  }
  // The blend's forward without its dispatch.
  Vector2 FImpl(const SphericalCycle& p) const override {
    return fAlbersStart ? fDirectAlbersLambert->AlbersLambert::FImpl(p) : fDirectLambertAlbers->LambertAlbers::FImpl(p);
  }
  void SetBoundariesImpl() override { SetBounds(Blend()->GetBounds()); }

 private:
  void Initialize();

  double fOmega = NAN;
  bool fAlbersStart = false, fLambertStart = false;
  std::shared_ptr<IProjection> fAlbersLambert, fLambertAlbers;
  const AlbersLambert* fDirectAlbersLambert = nullptr;
  const LambertAlbers* fDirectLambertAlbers = nullptr;
};

// ===========================================================================
// Albers-Bonne homotopy: from the Albers conic A'' through B to the Bonne B, or
// from the Bonne B through B' to the Albers conic A''.

class AlbersBonne : public Projection {
  VRM_PROJECTION_CONSTRUCTORS(AlbersBonne, Initialize(Const().datum), Initialize(Const().datum))

  double T() const { return fT; }
  double Q() const { return fQ; }
  double YB0() const { return fYB0; }
  bool AlbersStart() const { return fAlbersStart; }
  // The standard parallel and the origin of B' (radians); NaN in the Albers start.
  double Beta() const { return fBeta; }
  double IntermediateOrigin() const { return fBetaOrigin; }
  // The latitude of origin of A''.
  double AlbersOrigin() const { return fPhi0; }
  // The links: A'', B and B' (null in the Albers start).
  const std::shared_ptr<IProjection>& AlbersLink() const { return fAlbers; }
  const std::shared_ptr<IProjection>& BonneLink() const { return fBonne; }
  const std::shared_ptr<IProjection>& IntermediateLink() const { return fIntermediate; }
  // The chain taken back through the links' inverses, where the Newton iteration starts.
  VRM_EXACT_START(AlbersBonne)
  using Projection::FImpl;
  // The Bonne start's chain is the inverse wherever it gives a location away from the poles; the
  // Albers start's where its image meets the target to rounding (toward the poles its conic's
  // arcsine loses digits); the numerical inverse answers elsewhere.
  SphericalCycle FImpl(const Vector2& p) const override {
    const SphericalCycle s = InverseStart(p);
    return fAlbersStart || pseudoconics::TowardPole(s) ? StartedInverse(s, p) : ClosedFormInverse(s, p);
  }
  Vector2 FImpl(const SphericalCycle& p) const override;
  void SetBoundariesImpl() override { SetBounds(GetCylindricPath(this)); }

 private:
  void Initialize(const std::shared_ptr<const Datum>& datum);
  // B''s inverse and A'' of the Bonne start in one pass, sharing the latitude's sine and cosine;
  // as the links give it.
  Vector2 BonneChain(const Vector2& scaled) const;

  std::shared_ptr<IProjection> fAlbers, fBonne, fIntermediate;
  // The links of the Bonne start where BonneChain serves them; null otherwise.
  const BonneEquatorial* fIntermediateBonne = nullptr;
  const BonneEquatorial* fBonneLink = nullptr;
  // A'' where BonneChain serves, its forward and inverse inline.
  conics::AlbersCone fAlbersInline;
  // Where BonneChain serves and B's forward is its closed form, the start hands the forward that
  // follows it the cosine of its latitude.
  bool fStartCosine = false;
  double fT = NAN, fTInv = NAN, fQ = NAN, fQInv = NAN, fYB0 = NAN;
  double fBeta = NAN, fBetaOrigin = NAN, fPhi0 = NAN;
  bool fAlbersStart = false;
};

// ===========================================================================
// Equal-area pseudoconic: concentric arcs whose radius weighs the Albers radius
// of phi1, phi2 by 1 - w and the Bonne radius of phi3 by w. Weights 0 and 1 hand
// every point to the registered Albers conic or Bonne.

class PseudoconicEAEquatorial : public Projection {
  VRM_PROJECTION_CONSTRUCTORS(PseudoconicEAEquatorial, fPhi3 = NAN; Initialize(), fPhi3 = NAN; Initialize())

  // The formula a point takes: the cylinder (r = 0), the near-cylindrical
  // series, the near-zero phi3 series or the closed form.
  enum class Branch { Cylinder, NearCylinder, NearZeroPhi3, Closed };

  double W() const { return fW; }
  const std::shared_ptr<IProjection>& Delegate() const { return fDelegate; }
  // One branch's formula at a point, offset by that branch's value at the origin;
  // NaN where the near-cylindrical series is not accepted.
  Vector2 In(Branch branch, double phi, double lambda) const;
  // The branch the forward takes at a point.
  Branch BranchAt(double phi, double lambda) const;
  // The closed form's radii at every quarter degree from -90 up (empty unless every point takes
  // the closed form), and the first index i with Radii()[i] < r (r not NaN), as std::upper_bound
  // finds it in the falling radii.
  const std::vector<double>& Radii() const { return fRadii; }
  // How far beyond +-pi, relatively, the start's longitude at a latitude of that tangent may come
  // back and be taken as +-pi.
  static double MeridianSlack(double tangent) { return 64 * vrm::granularity * (1 + std::fabs(tangent)); }
  long RadiusIndex(double r) const;
  // The closed form's radius at phi and its derivative.
  double Radius(double phi, double& slope) const;
  // The same, with the sine and cosine of phi.
  double Radius(double phi, double& slope, double& s, double& c) const;
  // Where every point takes the closed form: its radius solved for the latitude by Newton's
  // method, then the longitude from the angle: the inverse, and the numerical inverse's start
  // (NaN elsewhere, where the numerical inverse answers).
  VRM_CLOSED_FORM_INVERSE(PseudoconicEAEquatorial)
  using Projection::FImpl;
  Vector2 FImpl(const SphericalCycle& p) const override;
  void SetBoundariesImpl() override { SetBounds(GetCylindricPath(this)); }

 private:
  void Initialize();
  // A branch's formula without the offset; with `check` the near-cylindrical
  // series answers NaN where it is not accepted.
  Vector2 Raw(Branch branch, double phi, double lambda, bool check = true) const;
  // The closed form: rho = EA + w (K - phi), theta = lambda c d / (T rho); without the offset.
  Vector2 ClosedForm(double phi, double lambda) const;

  double fW = NAN, fWInv = NAN, fS1 = NAN, fC1 = NAN, fC1Inv = NAN, fS2 = NAN, fK = NAN;
  // The offset of each branch, by Branch.
  double fYOff[4] = {0, 0, 0, 0};
  double fPhi3 = NAN, fTan3 = NAN;
  // Parameters whose every point takes the closed form, and its constants.
  bool fClosedOnly = false;
  double fR = NAN, fT = NAN, fS1S2Plus1 = NAN, fEAScale = NAN, fWK = NAN;
  bool fDelegated = false;
  std::shared_ptr<IProjection> fDelegate;
  // The closed form's radius at every quarter degree of latitude from -90 up, where the inverse's
  // start finds its first latitude; empty unless every point takes the closed form.
  std::vector<double> fRadii;
  // The reciprocals of the radius's derivative at those latitudes, for the start's Hermite
  // interpolation; empty where one is not finite.
  std::vector<double> fSlopeInverses;
  // Where the radii fall: for each of kRadiusBuckets equal steps of the radius from fRadii[0]
  // down, the first quarter degree whose radius lies below the step's top. Empty when the radii
  // do not fall.
  static constexpr int kRadiusBuckets = 1024;
  std::vector<int> fRadiusBuckets;
  double fRadiusBucketScale = NAN;
};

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
  VRM_PROJECTION(ShieldEquatorial)

  double N() const { return fN; }
  // The standard parallel of the Bonne half.
  double C() const { return fC; }
  // The radius of the equator in both halves.
  double K() const { return fK; }
  // The Bonne half's formula at a point of either hemisphere.
  Vector2 BonneHalf(double phi, double lambda) const;
  Vector2 AlbersHalf(double phi, double lambda) const;

 private:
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

namespace pseudoconics {

// First latitudes of the polyconics' Newton iteration: its roots as started from the latitude
// A itself, at the nodes of a grid of step 1/16 over |x| <= 3.3125 and |A| <= 2.75, taken
// between the nodes by bilinear interpolation (odd in A, even in x). NaN off the grid and in
// cells with a node where that iteration fails.
class PolyconicStarts {
 public:
  static constexpr int kNodesX = 54, kNodesA = 45;
  static constexpr double kScale = 16;
  // `root(x, A)`: the latitude Newton's method settles on from A, NaN where it fails.
  explicit PolyconicStarts(const std::function<double(double, double)>& root);
  double operator()(double x, double A) const {
    const double u = std::fabs(x) * kScale, v = std::fabs(A) * kScale;
    if (!(u < kNodesX - 1 && v < kNodesA - 1)) return NAN;
    const int i = int(u), j = int(v);
    const double fu = u - i, fv = v - j;
    const double* n = &fNodes[i * kNodesA + j];
    const double phi = (1 - fu) * ((1 - fv) * n[0] + fv * n[1]) + fu * ((1 - fv) * n[kNodesA] + fv * n[kNodesA + 1]);
    return A < 0 ? -phi : phi;
  }

 private:
  std::vector<double> fNodes;
};

}  // namespace pseudoconics

class PolyconicEquatorial : public Projection {
  VRM_INITIALIZED_PROJECTION(PolyconicEquatorial)

  // Newton's method in the latitude; NaN where it does not settle on the map.
  SphericalCycle NewtonInverse(const Vector2& p) const;

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override {
    if (p.phi == 0) return Vector2(p.lambda, -fPhi0);
    if (!(std::fabs(p.phi) <= conics::kHalfPi))
      return pseudoconics::ArcPoint(pseudoconics::PolyconicCot(p.phi), p.lambda * vrm::SinInline(p.phi),
                                    p.phi - fPhi0);
    double s, c, cot;
    pseudoconics::PolyconicTrig(p.phi, s, c, cot);
    return pseudoconics::ArcPoint(cot, p.lambda * s, p.phi - fPhi0);
  }
  // NewtonInverse; the numerical inverse where it has no answer.
  SphericalCycle FImpl(const Vector2& p) const override;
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
  // Newton's method in the latitude; NaN where it does not settle on the map.
  SphericalCycle NewtonInverse(const Vector2& p) const;

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override;
  // NewtonInverse; the numerical inverse where it has no answer.
  SphericalCycle FImpl(const Vector2& p) const override;
  void SetBoundariesImpl() override { SetBounds(GetPseudocylindricPath(this)); }

 private:
  void Initialize(const Moduli& moduli);

  Moduli fModuli{0, 1};
  double fK2 = NAN;   // e^2
  double fKp2 = NAN;  // 1 - e^2, as kp^2
  RectifyingLatitude fRectifying{Moduli{0, 1}};
  double fM0 = NAN;
  // The inverse's starts, made on its first call.
  struct LazyStarts {
    std::once_flag once;
    std::unique_ptr<const pseudoconics::PolyconicStarts> starts;
  };
  std::shared_ptr<LazyStarts> fStarts;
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
  // The conic constants: the standard parallel, its sine, and rho0 + phi1.
  double Phi1() const { return fPhi1; }
  double Sin1() const { return fSin1; }
  double K() const { return fK; }
  // The conic forward away from its series, from the latitude's cosine as vrm::SinCosInline gives it.
  Vector2 ConicFromCosine(double phi, double lambda, double cosPhi) const;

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

  // The Albers-Bonne chains call their Bonne links directly.
  friend class AlbersBonne;
};

// The maker of the preset "Werner": the Bonne with its origin and standard parallel at the North Pole.
ProjectionDescriptorPtr GetWerner();

// The family's twelve makers, in registration order.
const ProjectionDescriptorMakers& PseudoconicMakers();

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
