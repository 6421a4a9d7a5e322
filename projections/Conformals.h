#pragma once
// The conformal family: Peirce quincuncial, Guyou, the Adams hemisphere and the two
// Adams world squares (elliptic integrals of modulus 1/sqrt 2), Lagrange and the
// oblated Lagrange, the conformal world in an ellipse, GS50 (a complex polynomial of the
// stereographic projection), August's epicycloidal map and the masque built on it,
// Eisenlohr's map, and the unregistered conformal constructions around Eisenlohr and the
// stereographic projection. Shared helpers first, then each projection's classes, filters
// and descriptor; the family's one registration table is in Conformals.cpp. August and
// Eisenlohr have closed-form inverses and analyzers; the projection base inverts the others
// numerically.
#include <cmath>
#include <functional>
#include <memory>

#include "AspectList.h"
#include "Complex.h"
#include "Coordinates.h"
#include "EllipticIntegrals.h"
#include "GeographicRange.h"
#include "Geodesics.h"
#include "Moduli.h"
#include "NumericalMethods.h"
#include "ParametricCurve.h"
#include "Projection.h"
#include "ProjectionAnalyzer.h"
#include "ProjectionDescriptor.h"
#include "ProjectionParameters.h"
#include "SphericalTransform.h"
#include "VrmBase.h"

// ===========================================================================
// Shared helpers

namespace conformals {

inline constexpr IProjectionDescriptor::Version kVersion = 768;
// The double nearest 1/sqrt 2: the modulus of the square maps and its complement.
inline constexpr double kHalfSqrt2 = 0.7071067811865476;

// A longitude below -pi or above pi moved by whole turns into [-pi, pi); +-pi and NaN stay.
inline double WrappedLongitude(double lambda) {
  if (lambda < -vrm::pi || lambda > vrm::pi) lambda -= std::floor((lambda + vrm::pi) * vrm::rTwoPi) * vrm::twoPi;
  return lambda;
}

// lo below lo, hi above hi, else v: a NaN passes through.
inline double Clamp(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }
// A negative value raised to 0; a NaN stays.
inline double NotNegative(double v) { return v < 0 ? 0 : v; }
// The square root of a value raised to +0 when it is negative or -0; a NaN stays.
inline double RootOf(double v) { return std::sqrt(v > 0 || v != v ? v : 0.0); }
// +1 or -1 by the sign bit, so -0 gives -1.
inline double SignOf(double v) { return std::copysign(1.0, v); }

// The sines and cosines of the two amplitudes (in [0, pi/2]) of the square maps, from
// direction values a, b and d = 1 - a^2 - b^2, which the caller forms without cancellation:
// each comes without a difference of nearly equal terms, so an amplitude near 0 or pi/2
// keeps its full precision.
struct CornerPair {
  double sinA, cosA, sinB, cosB;
};
CornerPair CornerPairStep(double a, double b, double d);

// The elliptic modulus 1/sqrt 2 made exact, and its complete integral K.
struct SquareModulus {
  SquareModulus();
  // F of the amplitudes in [0, pi/2] of two sines and cosines, without forming the amplitudes.
  void TwoF(const CornerPair& ab, double* fA, double* fB) const;

  Moduli moduli;
  double K;
  FirstKindOfOneComplement first;
};

// The outline of four straight segments through the corners, in order, closed.
PlanePathListPtr FourSegmentOutline(const Vector2 (&corners)[4]);

inline ProjectionCenter OriginCentre() {
  return ProjectionCenter(vrm::Latitude(0), vrm::Longitude(0), vrm::Radians(0));
}

// The base of the family's descriptors: version 768 and the "Miscellaneous" class;
// each derived constructor adds its one aspect on the spherical datum model, with the
// whole globe, no interruption, policy 0, prime meridian 0 and nothing invariant.
class FamilyDescriptor : public ProjectionDescriptor {
 protected:
  FamilyDescriptor(const char* fullName, const char* menuName, const char* familyName = "");

  template <class T>
  void AddSphericalAspect(Aspect::ProjectionAspects kind, std::shared_ptr<const ProjectionParameterArray> parameters,
                          ProjectionNameListPtr monikers, ProjectionNameListPtr menuMonikers,
                          const ProjectionCenter& centre, unsigned traits = kConformal, BoundaryPolicy policy = 0) {
    AddFamilyAspect<T>(kind, AspectDatum(DatumModels::Spherical), std::move(parameters), std::move(monikers),
                       std::move(menuMonikers), centre, traits, policy);
  }
  template <class T>
  void AddFamilyAspect(Aspect::ProjectionAspects kind, const AspectDatum& datum,
                       std::shared_ptr<const ProjectionParameterArray> parameters, ProjectionNameListPtr monikers,
                       ProjectionNameListPtr menuMonikers, const ProjectionCenter& centre,
                       unsigned traits = kConformal, BoundaryPolicy policy = 0) {
    AddAspect<T>(AspectsToFill(), kind, datum, std::move(parameters), std::move(monikers), std::move(menuMonikers),
                 GlobalBoundary(), centre, ProjectionTraitsSet::FromBits(traits), NilInterruption(), policy,
                 vrm::Longitude(0), nullptr);
  }

  // IsConformal; with HasInverse and HasPartials.
  static constexpr unsigned kConformal = 4, kClosedForms = 7;

 private:
  static IProjectionFactory::BoundaryPtr GlobalBoundary();
  static IProjectionFactory::InterruptionPtr NilInterruption();
};

// A degrees filter that accepts what Self's one-argument Verify accepts and corrects
// everything else to Self::kFallback; equal to filters of class Self only.
template <class Self>
class FallbackDegreesFilter : public DegreesFilter {
 public:
  bool operator==(const DegreesFilter& other) const override { return dynamic_cast<const Self*>(&other) != nullptr; }
  using DegreesFilter::Verify;
  bool Verify(const vrm::Degrees& value, vrm::Degrees* corrected) const override {
    const bool ok = Verify(value);
    *corrected = ok ? value : vrm::Degrees(Self::kFallback);
    return ok;
  }

 protected:
  FallbackDegreesFilter() = default;
  FallbackDegreesFilter(const FallbackDegreesFilter&) = default;
  // Reads the version word and accepts only 3.0.0.0.
  explicit FallbackDegreesFilter(PersistIStream& is) : DegreesFilter(is) {}
};

template <class D>
ProjectionDescriptorMaker Maker() {
  return [] { return ProjectionDescriptorPtr(std::make_shared<D>()); };
}

// The GS50 coefficients Aj + i Bj, j = 1 to 10, for the sphere, Clarke 1866 and GRS 1980.
extern const Complex sphereTab[10];
extern const Complex clarke1866tab[10];
extern const Complex grs80tab[10];

}  // namespace conformals

// The family's descriptor makers, in registration order.
const ProjectionDescriptorMakers& ConformalMakers();

// The constructor from a factory's arguments and the copy constructor of a class on Base,
// both ending in Initialize(), which derives every constant and the outline; CloneImpl copies.
#define VRM_CONFORMAL_PROJECTION(Self, Base)                                                             \
 public:                                                                                                 \
  Self(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,                         \
       const ProjectionCenter& centerSetting, std::shared_ptr<const ProjectionParameterArray> parameters, \
       ProjectionTraitsSet traits)                                                                       \
      : Base(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits) {             \
    Initialize();                                                                                        \
  }                                                                                                      \
  Self(const Self& source) : Base(source) { Initialize(); }                                              \
                                                                                                         \
 protected:                                                                                              \
  std::shared_ptr<IProjection> CloneImpl() const override { return std::make_shared<Self>(*this); }      \
                                                                                                         \
 public:

namespace conformals {

// What the four maps built on the corner-pair step share: the modulus and K, the generic
// domain test, and an Initialize that only builds the outline.
class SquareMap : public Projection {
 public:
  double K() const { return fSquare.K; }

 protected:
  SquareMap(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
            const ProjectionCenter& centerSetting, std::shared_ptr<const ProjectionParameterArray> parameters,
            ProjectionTraitsSet traits)
      : Projection(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits) {}
  SquareMap(const SquareMap& source) : Projection(source) {}

  using Projection::FImpl;
  bool InDomainImpl(const SphericalCycle& p) const override { return InStandardGeographicRange(p); }
  void Initialize() { SetBoundariesImpl(); }

  SquareModulus fSquare;
};

}  // namespace conformals

// ===========================================================================
// Peirce quincuncial: the northern hemisphere in a diamond of half-diagonal sqrt 2 K
// about the north pole, the southern folded out into the corners of the square.

class PeircePolar : public conformals::SquareMap {
  VRM_CONFORMAL_PROJECTION(PeircePolar, SquareMap)

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override;
  void SetBoundariesImpl() override;
};

class PeirceDescriptor : public conformals::FamilyDescriptor {
 public:
  PeirceDescriptor();
};

// ===========================================================================
// Guyou: the western and eastern hemispheres in two squares of side 2K, side by side.

class GuyouEquatorial : public Projection {
  VRM_CONFORMAL_PROJECTION(GuyouEquatorial, Projection)

  double K() const { return fK; }

 protected:
  using Projection::FImpl;
  Vector2 FImpl(const SphericalCycle& p) const override;
  bool InDomainImpl(const SphericalCycle& p) const override { return InStandardGeographicRange(p); }
  // The rectangle |x| <= 2K, |y| <= K, edges included.
  bool InRangeImpl(const Vector2& p) const override;
  // Numerical, but for the squares' shared corners.
  SphericalCycle FImpl(const Vector2& p) const override;
  void SetBoundariesImpl() override;

 private:
  void Initialize();

  double fK = vrm::Nan;
  // Bulirsch's integral of the complement 1/sqrt 2.
  FirstKindOfOneComplement fFirst{conformals::kHalfSqrt2};
};

class GuyouDescriptor : public conformals::FamilyDescriptor {
 public:
  GuyouDescriptor();
};

// ===========================================================================
// Adams hemisphere in a square: the hemisphere |lambda| <= 90 degrees in a diamond of
// half-diagonal sqrt 2 K; the other hemisphere is not on the map.

class AdamsHemisphere : public conformals::SquareMap {
  VRM_CONFORMAL_PROJECTION(AdamsHemisphere, SquareMap)

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override;
  // Numerical, but for the square's corners.
  SphericalCycle FImpl(const Vector2& p) const override;
  // |lambda| <= pi/2 after the wrap; the latitude is not tested.
  bool InDomainImpl(const SphericalCycle& p) const override;
  void SetBoundariesImpl() override;
};

class AdamsHemisphereDescriptor : public conformals::FamilyDescriptor {
 public:
  AdamsHemisphereDescriptor();
};

// ===========================================================================
// Adams world in a square I (the square of half-side 2K, poles at the middles of the
// top and bottom) and II (the diamond of half-diagonal 2 sqrt 2 K, poles at its top and
// bottom vertices): the hemisphere map of the half-angles, doubled.

class AdamsWorldI : public conformals::SquareMap {
  VRM_CONFORMAL_PROJECTION(AdamsWorldI, SquareMap)

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override;
  void SetBoundariesImpl() override;
};

class AdamsWorldII : public conformals::SquareMap {
  VRM_CONFORMAL_PROJECTION(AdamsWorldII, SquareMap)

  // The forward with the terms of the half-angles beside it: P = tan(phi/2) clamped,
  // w = 1 - P^2 and the sine and cosine of lambda/2.
  Vector2 Forward(const SphericalCycle& p, double& P, double& w, double& s, double& cl) const;
  // The forward's closed-form first partials, for the numerical inverse's steps.
  std::shared_ptr<const IProjectionAnalyzer> NewInversePartials() const;

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override;
  void SetBoundariesImpl() override;
  // The numerical inverse, its steps on closed-form partials; the analyzer stays numerical.
  void SetupInverse() const override;
};

class AdamsWorldIIDescriptor : public conformals::FamilyDescriptor {
 public:
  AdamsWorldIIDescriptor();
};

class AdamsWorldIDescriptor : public conformals::FamilyDescriptor {
 public:
  AdamsWorldIDescriptor();
};

// ===========================================================================
// Lagrange: the parallel phi1 drawn straight, the meridians +-L on the circle of radius
// 2 scale about the origin. The oblated Lagrange follows the registered "Lagrange" with
// the odd polynomial (a z + b z^3 + c z^5 + d z^7) / s of z = s (x + i y).

// Circular longitude pairs in (0, 180] degrees; the fallback is 180.
class LagrangeMeridianFilter : public conformals::FallbackDegreesFilter<LagrangeMeridianFilter> {
  VRM_PARAMETER_FILTER_CLASS(LagrangeMeridianFilter, FallbackDegreesFilter)
  static constexpr double kFallback = 180;
  using FallbackDegreesFilter::Verify;
  bool Verify(const vrm::Degrees& value) const override { return value > 0 && value <= 180; }
};

struct RPOC_LagrangeMeridianFilter {
  static IPersistable* Factory(PersistIStream& is) { return new LagrangeMeridianFilter(is); }
};

// A stored parallel or longitude pair that makes no map (not finite, a pole, a pair of
// 0) gives ProjectionFactoryError 5.
class LagrangeEquatorial : public Projection {
  VRM_CONFORMAL_PROJECTION(LagrangeEquatorial, Projection)

  double Scale() const { return fScale; }
  double W() const { return fW; }
  double K() const { return fK; }
  // The closed-form inverse of x + i y = 2 tan((w lambda + i a) / 2), a the scaled isometric
  // latitude, where the Newton iteration starts; NaN beyond the longitudes of the map.
  std::shared_ptr<const InverseTransformation> NewInverseStart() const override;

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override;
  // The start in two-part arithmetic, within an ulp of the exact inverse, unchecked; where it takes
  // no answer, the former start where its image meets the target; else the numerical inverse.
  SphericalCycle FImpl(const Vector2& p) const override;
  bool InDomainImpl(const SphericalCycle& p) const override { return InStandardGeographicRange(p); }
  void SetBoundariesImpl() override;

 private:
  void Initialize();

  double fScale = vrm::Nan;
  double fW = vrm::Nan;
  double fK = vrm::Nan;
  // The start's constants; the two-part start's 1/(2 scale) (also split in halves of 26 bits) and
  // the second parts it adds to 1/(2 scale), 1/w and ln k.
  double fInverseScale = vrm::Nan, fInverseW = vrm::Nan, fLnK = vrm::Nan;
  double fHalfInverseScale = vrm::Nan, fHalfInverseScaleHead = vrm::Nan, fHalfInverseScaleTail = vrm::Nan;
  double fHalfInverseScaleLow = vrm::Nan, fInverseWLow = vrm::Nan, fLnKLow = vrm::Nan;
};

// The inner Lagrange is made by name from the current registry: ProjectionManagerError 1
// without one. A scaling of 0 or a scaling or coefficient that is not finite gives
// ProjectionFactoryError 5.
class OblatedLagrangeEquatorial : public Projection {
  VRM_CONFORMAL_PROJECTION(OblatedLagrangeEquatorial, Projection)

  const std::shared_ptr<IProjection>& Inner() const { return fInner; }

 protected:
  using Projection::FImpl;
  Vector2 FImpl(const SphericalCycle& p) const override;
  bool InDomainImpl(const SphericalCycle& p) const override { return InStandardGeographicRange(p); }
  void SetBoundariesImpl() override;

 private:
  void Initialize();

  std::shared_ptr<IProjection> fInner;
  double fS = vrm::Nan;
  double fInverseS = vrm::Nan;
  double fA = vrm::Nan, fB = vrm::Nan, fC = vrm::Nan, fD = vrm::Nan;
};

class OblatedLagrangeDescriptor : public conformals::FamilyDescriptor {
 public:
  OblatedLagrangeDescriptor();
};

class LagrangeDescriptor : public conformals::FamilyDescriptor {
 public:
  LagrangeDescriptor();
};

// ===========================================================================
// The conformal world in an ellipse: two elliptic integrals carry the point into a
// rectangle, a complex sine the rectangle onto the ellipse whose boundary is the
// meridian 180 degrees. The modular angle alpha sets its shape.

// Modular angles in [0.5, 89.8] degrees; the fallback is 23 degrees 53' 45'' (vrm::DMS), which
// makes the axes 2:1.
class EllipticModularFilter : public conformals::FallbackDegreesFilter<EllipticModularFilter> {
  VRM_PARAMETER_FILTER_CLASS(EllipticModularFilter, FallbackDegreesFilter)
  static constexpr double kFallback = 23.895833333333332;
  using FallbackDegreesFilter::Verify;
  bool Verify(const vrm::Degrees& value) const override { return value >= 0.5 && value <= 89.8; }
};

struct RPOC_EllipticModularFilter {
  static IPersistable* Factory(PersistIStream& is) { return new EllipticModularFilter(is); }
};

class EllipticConformalEquatorial : public Projection {
  VRM_CONFORMAL_PROJECTION(EllipticConformalEquatorial, Projection)

  double SinAlpha() const { return fSinAlpha; }
  double CosAlpha() const { return fCosAlpha; }
  // The complete integral of modulus cos alpha.
  double KPrime() const { return fKPrime; }
  // The overall scale, which makes the east-west scale at the centre 1.
  double F() const { return fF; }

 protected:
  using Projection::FImpl;
  Vector2 FImpl(const SphericalCycle& p) const override;
  bool InDomainImpl(const SphericalCycle& p) const override { return InStandardGeographicRange(p); }
  void SetBoundariesImpl() override;

 private:
  void Initialize();

  double fSinAlpha = vrm::Nan;
  double fCosAlpha = vrm::Nan;
  double fKPrime = vrm::Nan;
  double fQ = vrm::Nan;
  double fF = vrm::Nan;
  // 1 - cos alpha, from the sine.
  double fLessC = vrm::Nan;
  // Bulirsch's integrals of the complements sin alpha and cos alpha.
  FirstKindOfOneComplement fFirstS, fFirstC;
};

class EllipticConformalDescriptor : public conformals::FamilyDescriptor {
 public:
  EllipticConformalDescriptor();
};

// ===========================================================================
// GS50: the fifty states by an oblique stereographic projection about 45N 120W followed by
// a complex polynomial of degree 10, on the sphere or through the conformal latitude of
// Clarke 1866 or GRS 1980 (which also serves WGS 84). Only the window of latitudes 17 to 76
// degrees and longitudes from 179 degrees east across the antimeridian to 64 west is on the map.

class GS50Oblique : public Projection {
 protected:
  GS50Oblique(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
              const ProjectionCenter& centerSetting, std::shared_ptr<const ProjectionParameterArray> parameters,
              ProjectionTraitsSet traits);
  GS50Oblique(const GS50Oblique& source);

  using Projection::FImpl;
  bool InDomainImpl(const SphericalCycle& p) const override;
  Vector2 FImpl(const SphericalCycle& p) const override { return FImplBase(p); }
  void SetBoundariesImpl() override;
  // The concrete classes' set-up: the centre's latitude (conformal on the ellipsoid), the
  // coefficients, the outline.
  void Setup(const Complex (&table)[10], bool ellipsoidal);

 private:
  void SetFixed();
  Vector2 FImplBase(const SphericalCycle& p) const;
  PlanePathListPtr BoundingPath() const;

  Complex fCoefficients[10];
  Moduli fModuli;
  double fSinChi0 = vrm::Nan, fCosChi0 = vrm::Nan;
  double fLambda0 = vrm::Nan;
};

class GS50ObliqueSpherical : public GS50Oblique {
  VRM_CONFORMAL_PROJECTION(GS50ObliqueSpherical, GS50Oblique)
 private:
  void Initialize() { Setup(conformals::sphereTab, false); }
};

class GS50ObliqueClarke1866 : public GS50Oblique {
  VRM_CONFORMAL_PROJECTION(GS50ObliqueClarke1866, GS50Oblique)
 private:
  void Initialize() { Setup(conformals::clarke1866tab, true); }
};

// GRS 1980 and WGS 84: one table, each datum's own eccentricity.
class GS50ObliqueGRS80 : public GS50Oblique {
  VRM_CONFORMAL_PROJECTION(GS50ObliqueGRS80, GS50Oblique)
 private:
  void Initialize() { Setup(conformals::grs80tab, true); }
};

// Its three ellipsoids are looked up by name when the registry builds it: a name missing
// from the built datum table throws DatumError out of the maker.
class GS50Descriptor : public conformals::FamilyDescriptor {
 public:
  GS50Descriptor();
};

// ===========================================================================
// August's epicycloidal map: the sphere onto the unit disc, then 4z + (4/3)z^3 onto the
// region bounded by a two-cusped epicycloid; Cardano's formula inverts it. The masque wraps
// the Mercator strip onto a second sphere, turns it a quarter turn about the axis through
// longitudes +-90 degrees and draws it with the registered August projection.

class AugustEquatorial : public Projection {
  VRM_CONFORMAL_PROJECTION(AugustEquatorial, Projection)

 protected:
  using Projection::FImpl;
  // The cube root in the unit disc; none for a point outside the epicycloid.
  SphericalCycle FImpl(const Vector2& p) const override;
  Vector2 FImpl(const SphericalCycle& p) const override;
  bool InDomainImpl(const SphericalCycle& p) const override { return InStandardGeographicRange(p); }
  void SetBoundariesImpl() override;
  std::shared_ptr<const IProjectionAnalyzer> MakeAnalyzerImpl() const override;

 private:
  void Initialize();

  // i sqrt(3)/2: turns one cube root into the other two.
  Complex fRootShift;
};

// The closed-form partials, h^2 (which is also k^2 and the areal scale) and the areal
// isocol; the rest is numerical.
class AugustAnalyzer : public ClosedFormPartials {
 public:
  AugustAnalyzer(const ForwardTransformation& f, double eSquared) : ClosedFormPartials(f, eSquared) {}
  AugustAnalyzer(const AugustAnalyzer& other) : ClosedFormPartials(other), fRoot2(other.fRoot2) {}
  std::shared_ptr<IProjectionAnalyzer> Clone() const override { return std::make_shared<AugustAnalyzer>(*this); }

  // The terms of one point that the partials share.
  struct AugustPartials {
    AugustPartials(const AugustAnalyzer& analyzer, const Spherical& p);
    double XPhi() const;
    double XLambda() const;
    double YPhi() const;
    double YLambda() const;

    double k, s, c, c2, c3, S, C, C2, t;
  };

 protected:
  void FirstPartials(const Spherical& p, double partials[4]) const override;
  double XPartialPhiImpl(const Spherical& p) const override { return AugustPartials(*this, p).XPhi(); }
  double XPartialLambdaImpl(const Spherical& p) const override { return AugustPartials(*this, p).XLambda(); }
  double YPartialPhiImpl(const Spherical& p) const override { return AugustPartials(*this, p).YPhi(); }
  double YPartialLambdaImpl(const Spherical& p) const override { return AugustPartials(*this, p).YLambda(); }
  double HSquareImpl(const Spherical& p) const override;
  double KSquareImpl(const Spherical& p) const override { return HSquare(p); }
  double AreaImpl(const Spherical& p) const override { return HSquare(p); }
  // -atan2(dA/dphi, (dA/dlambda)/cos phi) in (-pi, pi], unfolded; north and east receive
  // dA/dphi and dA/dlambda.
  vrm::Radians ArealIsocolAzimuthImpl(const Spherical& p, double& north, double& east) const override;

 private:
  double fRoot2 = 1.4142135623730951;
};

class AugustDescriptor : public conformals::FamilyDescriptor {
 public:
  AugustDescriptor();
};

// The August base is made by name from the current registry (ProjectionManagerError 1
// without one) on the masque's own datum.
class MasqueEquatorial : public Projection {
  VRM_CONFORMAL_PROJECTION(MasqueEquatorial, Projection)

  const std::shared_ptr<IProjection>& BaseProjection() const { return fBaseProjection; }

  // The base's inverse, the turn undone and the auxiliary sphere's stereographic point read back
  // as the Mercator point; none at the origin (both poles) or beyond the edge meridians.
  VRM_EXACT_START_INVERSE(MasqueEquatorial)
  using Projection::FImpl;
  Vector2 FImpl(const SphericalCycle& p) const override;
  bool InDomainImpl(const SphericalCycle& p) const override { return InStandardGeographicRange(p); }
  // The globe drawn 2^-43 inside its edges, and the sliver along the central meridian
  // between 74 35' 23'' south and north where the image is cut.
  void SetBoundariesImpl() override;
  virtual std::shared_ptr<IProjection> GetBaseProjection(const std::shared_ptr<const Datum>& datum) const;

 private:
  void Initialize();

  std::shared_ptr<const SphericalTransform> fRotation;
  std::shared_ptr<IProjection> fBaseProjection;
};

class MasqueDescriptor : public conformals::FamilyDescriptor {
 public:
  MasqueDescriptor();
};

// ===========================================================================
// Eisenlohr's map: constant scale along its bounding meridian, whose image is a closed-form
// curve. A complex Newton iteration inverts it; the analyzer takes the partials, h^2 and the
// areal isocol from one complex closed form and measures the isocol's curvature by walking
// along it.

class EisenlohrEquatorial : public Projection {
  VRM_CONFORMAL_PROJECTION(EisenlohrEquatorial, Projection)

  // 3 + 2 sqrt 2.
  double ScaleFactor() const { return fScaleFactor; }

 protected:
  using Projection::FImpl;
  // Newton's iteration on sqrt 2 sin z - z = w, capped at kNewtonSteps: an iterate that has not
  // settled by then gives no location.
  SphericalCycle FImpl(const Vector2& p) const override;
  Vector2 FImpl(const SphericalCycle& p) const override;
  bool InDomainImpl(const SphericalCycle& p) const override { return InStandardGeographicRange(p); }
  void SetBoundariesImpl() override;
  std::shared_ptr<const IProjectionAnalyzer> MakeAnalyzerImpl() const override;

 private:
  void Initialize();

  double fScaleFactor = vrm::Nan;
  double fInverseScaleFactor = vrm::Nan;
  double fRootTwo = vrm::Nan;
};

namespace conformals {
inline constexpr int kNewtonSteps = 50;
// 3 + 2 sqrt 2 and its reciprocal (the quotient, not 3 - 2 sqrt 2).
inline constexpr double kEisenlohrK = 5.82842712474619;
}  // namespace conformals

// The image of the meridian -pi (western) or +pi (eastern), from pole to pole: the western
// one runs north, the eastern one south.
class EisenlohrBoundary : public IParametricCurve {
 public:
  explicit EisenlohrBoundary(bool western) : fWestern(western) {}

 protected:
  Vector2 FImpl(UnitParameter t) const override;

 private:
  bool fWestern;
  double fK = conformals::kEisenlohrK;
};

class EisenlohrAnalyzer : public ClosedFormPartials {
 public:
  EisenlohrAnalyzer(const ForwardTransformation& f, double eSquared) : ClosedFormPartials(f, eSquared) {}
  EisenlohrAnalyzer(const EisenlohrAnalyzer& other)
      : ClosedFormPartials(other), fRootTwo(other.fRootTwo), fDoubleScaleFactor(other.fDoubleScaleFactor) {}
  std::shared_ptr<IProjectionAnalyzer> Clone() const override { return std::make_shared<EisenlohrAnalyzer>(*this); }

  // The complex derivative D of one point and what it gives; NaN off the globe.
  struct EisenlohrPartials {
    EisenlohrPartials(const EisenlohrAnalyzer& analyzer, const Spherical& p);
    double XPhi() const { return sigma * D.im; }
    double XLambda() const { return -D.re * cosPhi; }
    double YPhi() const { return -D.re; }
    double YLambda() const { return -sigma * D.im * cosPhi; }
    double HSquare() const { return AbsSq(D); }

    double cosPhi, sigma, rho, sinLambda, cosLambda;
    Complex zeta, m, D;
  };

 protected:
  void FirstPartials(const Spherical& p, double partials[4]) const override;
  double XPartialPhiImpl(const Spherical& p) const override { return EisenlohrPartials(*this, p).XPhi(); }
  double XPartialLambdaImpl(const Spherical& p) const override { return EisenlohrPartials(*this, p).XLambda(); }
  double YPartialPhiImpl(const Spherical& p) const override { return EisenlohrPartials(*this, p).YPhi(); }
  double YPartialLambdaImpl(const Spherical& p) const override { return EisenlohrPartials(*this, p).YLambda(); }
  // K^2 exactly at the poles and on the bounding meridian.
  double HSquareImpl(const Spherical& p) const override;
  double KSquareImpl(const Spherical& p) const override { return HSquare(p); }
  double HImpl(const Spherical& p) const override { return std::sqrt(HSquareImpl(p)); }
  double AreaImpl(const Spherical& p) const override { return HSquare(p); }
  // atan2(dA/dphi, -(dA/dlambda)/cos phi) folded into [0, pi); north and east receive
  // dA/dphi and -dA/dlambda.
  vrm::Radians ArealIsocolAzimuthImpl(const Spherical& p, double& north, double& east) const override;
  vrm::Radians IsocolAzimuthImpl(const Spherical& p) const override { return ArealIsocolAzimuth(p); }
  // The radius of curvature of the areal isocol, from five steps of 0.003 along it.
  double IsocolCurvatureImpl(const Spherical& p) const override;

 private:
  double fRootTwo = 1.4142135623730951;
  double fDoubleScaleFactor = 2 * conformals::kEisenlohrK;
};

namespace conformals {

// The deviation of the areal scale from a target at one step from a walk's origin, by azimuth.
class IsocolDeviation : public ScalarFunction {
 public:
  // The geodesics and the analyzer must outlive it.
  IsocolDeviation(const IGeodesicsFromOrigin& geodesics, const IProjectionAnalyzer& analyzer, double target,
                  double step)
      : fGeodesics(geodesics), fAnalyzer(analyzer), fTarget(target), fStep(step) {}
  double operator()(double azimuth) const override;

 private:
  const IGeodesicsFromOrigin& fGeodesics;
  const IProjectionAnalyzer& fAnalyzer;
  double fTarget;
  double fStep;
};

// The walk along a curve of the sphere through p0: two steps of 0.003 at azimuth theta, then
// from p0 again three at theta + pi. `step`(origin, aim) answers the point one step on, or a
// point off the globe for a step it drops; each kept point keeps its step's abscissa, so a
// dropped step leaves a gap. The radius of curvature in space at p0 of the polynomial through
// the kept points: NaN with fewer than two, +infinity with two (a chord).
double WalkedCurvatureRadius(const Spherical& p0, double theta,
                             const std::function<Spherical(const Spherical& origin, double aim)>& step);

}  // namespace conformals

class EisenlohrDescriptor : public conformals::FamilyDescriptor {
 public:
  EisenlohrDescriptor();
};

// ===========================================================================
// Conformal constructions that no descriptor registers; each has the family's constructor
// so that it can be built directly.

// The centre's polar-stereographic coordinate Z0 plus the second-order Taylor increment of
// 2 atan Z about it, on the cap of radius 1 about the aspect centre.
class QuickieOblique : public Projection {
  VRM_CONFORMAL_PROJECTION(QuickieOblique, Projection)

 protected:
  using Projection::FImpl;
  // The generic test and at most 1 + 1e-9 from the aspect centre.
  bool InDomainImpl(const SphericalCycle& p) const override;
  Vector2 FImpl(const SphericalCycle& p) const override;
  void SetBoundariesImpl() override;

 private:
  void Initialize();

  Complex fZ0, fA1, fA2;
  std::shared_ptr<const IGeodesicsFromOrigin> fCap;
};

// The cap's rim, through the projection's forward.
class QSmallCircle : public IParametricCurve {
 public:
  // The projection must outlive the curve.
  QSmallCircle(std::shared_ptr<const IGeodesicsFromOrigin> geodesics, double radius, const ForwardTransformation* f)
      : fGeodesics(std::move(geodesics)), fRadius(radius), fF(f) {}

 protected:
  Vector2 FImpl(UnitParameter t) const override;

 private:
  std::shared_ptr<const IGeodesicsFromOrigin> fGeodesics;
  double fRadius;
  const ForwardTransformation* fF;
};

// The hemispheres west and east of the prime meridian in equatorial stereographic projection,
// each a disc of radius 2 about (-2, 0) or (2, 0). It has no outline.
class DoubleHemisphericStereographic : public Projection {
 public:
  explicit DoubleHemisphericStereographic(std::shared_ptr<const Datum> datum);
  DoubleHemisphericStereographic(const DoubleHemisphericStereographic& source) : Projection(source) {}

 protected:
  using Projection::FImpl;
  SphericalCycle FImpl(const Vector2& p) const override;
  Vector2 FImpl(const SphericalCycle& p) const override;
  bool InDomainImpl(const SphericalCycle& p) const override { return InStandardGeographicRange(p); }
  void SetBoundariesImpl() override {}
  std::shared_ptr<IProjection> CloneImpl() const override {
    return std::make_shared<DoubleHemisphericStereographic>(*this);
  }
};

namespace conformals {

// What the two one-parameter families between the double stereographic S and Eisenlohr E
// share: parameter 0 is the weight w, the step s = sqrt w (0 below 1e-8). The registered
// "Eisenlohr" is made by name (ProjectionManagerError 1 without it).
class Homotopy : public Projection {
 public:
  const std::shared_ptr<IProjection>& Stereographic() const { return fStereographic; }
  const std::shared_ptr<IProjection>& Eisenlohr() const { return fEisenlohr; }
  double Step() const { return fS; }

 protected:
  Homotopy(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
           const ProjectionCenter& centerSetting, std::shared_ptr<const ProjectionParameterArray> parameters,
           ProjectionTraitsSet traits)
      : Projection(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits) {}
  Homotopy(const Homotopy& source) : Projection(source) {}

  using Projection::FImpl;
  bool InDomainImpl(const SphericalCycle& p) const override { return InStandardGeographicRange(p); }
  void Initialize();
  // (1/s) to(from^-1(s from(p))); from(p) at s = 0 and to(p) at s = 1; none off the globe.
  Vector2 Blend(const SphericalCycle& p, const IProjection& from, const IProjection& to) const;
  // The two hemispheres' paths, or the cylindric outline where the map is plain Eisenlohr.
  void SetOutline(bool plainEisenlohr);

  std::shared_ptr<IProjection> fStereographic, fEisenlohr;
  double fS = vrm::Nan, fInverseS = vrm::Nan;
};

}  // namespace conformals

// From the double stereographic (weight 0) to Eisenlohr (weight 1): (1/s) E(S^-1(s S(p))).
class StereographicEisenlohr : public conformals::Homotopy {
  VRM_CONFORMAL_PROJECTION(StereographicEisenlohr, Homotopy)

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override;
  void SetBoundariesImpl() override { SetOutline(fS == 1); }
};

// From Eisenlohr (weight 0) to the double stereographic (weight 1): (1/s) S(E^-1(s E(p))).
class EisenlohrStereographic : public conformals::Homotopy {
  VRM_CONFORMAL_PROJECTION(EisenlohrStereographic, Homotopy)

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override;
  void SetBoundariesImpl() override { SetOutline(fS == 0); }
};

// Parameter 0 the mode (an enumeration: 0 EisenlohrStereographic, 1 StereographicEisenlohr,
// 2 a blend of both), parameter 1 the weight c; mode 2 gives both families the weight 2c
// (c <= 0.5) or 2(c - 0.5) and blends them (1 - c) : c. A weight outside [0, 1] throws
// RangeError (underflow below 0, overflow above 1).
class OptimalHomotopy : public Projection {
  VRM_CONFORMAL_PROJECTION(OptimalHomotopy, Projection)

  double Weight() const { return fW; }
  double Blend() const { return fC; }

 protected:
  using Projection::FImpl;
  Vector2 FImpl(const SphericalCycle& p) const override;
  bool InDomainImpl(const SphericalCycle& p) const override { return InStandardGeographicRange(p); }
  void SetBoundariesImpl() override;

 private:
  void Initialize();

  double fW = vrm::Nan, fC = vrm::Nan;
  bool fMode1 = false, fMode0 = false;
  std::shared_ptr<IProjection> fEisenlohrStereographic, fStereographicEisenlohr;
};

// A conformal world map through complex arctangents with the constant sqrt 2.
class BetaEquatorial : public Projection {
  VRM_CONFORMAL_PROJECTION(BetaEquatorial, Projection)

 protected:
  using Projection::FImpl;
  Vector2 FImpl(const SphericalCycle& p) const override;
  bool InDomainImpl(const SphericalCycle& p) const override { return InStandardGeographicRange(p); }
  void SetBoundariesImpl() override;

 private:
  void Initialize();

  double fBeta = vrm::Nan;
};
