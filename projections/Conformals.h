#pragma once
// The conformal family: Peirce quincuncial, Guyou, the Adams hemisphere and the two
// Adams world squares (elliptic integrals of modulus 1/sqrt 2), Lagrange and the
// oblated Lagrange, and the conformal world in an ellipse. Shared helpers first, then
// each projection's classes, filters and descriptor in registration order; the
// family's one registration table is in Conformals.cpp. None has a closed-form
// inverse: the projection base inverts them numerically.
#include <cmath>
#include <memory>

#include "AspectList.h"
#include "Complex.h"
#include "Coordinates.h"
#include "GeographicRange.h"
#include "Moduli.h"
#include "Projection.h"
#include "ProjectionDescriptor.h"
#include "ProjectionParameters.h"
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
  // F of the amplitude in [0, pi/2] of that sine and cosine, without forming the amplitude.
  double F(double sine, double cosine) const;

  Moduli moduli;
  double K;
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
                          const ProjectionCenter& centre) {
    AddAspect<T>(AspectsToFill(), kind, AspectDatum(DatumModels::Spherical), std::move(parameters),
                 std::move(monikers), std::move(menuMonikers), GlobalBoundary(), centre, ConformalTraits(),
                 NilInterruption(), 0, vrm::Longitude(0), nullptr);
  }

 private:
  static IProjectionFactory::BoundaryPtr GlobalBoundary();
  static IProjectionFactory::InterruptionPtr NilInterruption();
  static ProjectionTraitsSet ConformalTraits();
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
  void SetBoundariesImpl() override;

 private:
  void Initialize();

  double fK = vrm::Nan;
  // The complement passed to Bulirsch's integral.
  double fKc = conformals::kHalfSqrt2;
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

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override;
  void SetBoundariesImpl() override;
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

 protected:
  using Projection::FImpl;
  Vector2 FImpl(const SphericalCycle& p) const override;
  bool InDomainImpl(const SphericalCycle& p) const override { return InStandardGeographicRange(p); }
  void SetBoundariesImpl() override;

 private:
  void Initialize();

  double fScale = vrm::Nan;
  double fW = vrm::Nan;
  double fK = vrm::Nan;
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
};

class EllipticConformalDescriptor : public conformals::FamilyDescriptor {
 public:
  EllipticConformalDescriptor();
};
