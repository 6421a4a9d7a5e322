#pragma once
// The azimuthal family. Every polar class computes on the unit sphere with the map's
// centre at the north pole of its frame: z = pi/2 - phi is the distance from the centre,
// and a radius law rho(z) gives x = rho sin lambda, y = -rho cos lambda. Shared helpers
// first, then each projection's classes and descriptor in registration order; the
// family's one registration table is in Azimuthals.cpp.
#include <cmath>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "AspectList.h"
#include "Datum.h"
#include "GeographicRange.h"
#include "Interruption.h"
#include "NumericalMethods.h"
#include "ParametricCurve.h"
#include "Projection.h"
#include "ProjectionClass.h"
#include "ProjectionDescriptor.h"
#include "ProjectionFactory.h"
#include "ProjectionParameters.h"
#include "SphericalTransform.h"
#include "Transcendental.h"
#include "UserPathSpec.h"

// ===========================================================================
// Shared helpers

namespace azimuthals {

inline constexpr IProjectionDescriptor::Version kVersion = 768;
// The radius of the circle that stands for the unbounded plane.
inline constexpr double kUnboundedRadius = 1e6;

inline Vector2 NoPoint() { return Vector2(vrm::Nan, vrm::Nan); }
inline SphericalCycle NoLocation() { return SphericalCycle(vrm::Nan, vrm::Nan, 0, 0); }

// The plane point at distance rho from the centre along the meridian of the given sine and cosine.
inline Vector2 PolarPointAt(double rho, double sinLambda, double cosLambda) {
  return Vector2(rho * sinLambda, -rho * cosLambda);
}
// The plane point at distance rho from the centre along the meridian lambda.
inline Vector2 PolarPoint(double rho, double lambda) {
  double s, c;
  vrm::SinCosInline(lambda, &s, &c);
  return PolarPointAt(rho, s, c);
}
// The meridian of a plane point.
inline double PolarLongitude(const Vector2& p) { return vrm::Atan2(p.x, -p.y); }

// One full circle about the origin from (radius, 0), counter-clockwise for sweep 2 pi,
// clockwise for -2 pi, as the one path of an outline.
PlanePathListPtr CircleOutline(double radius, double sweep);

// The descriptors of the family: version 768 and the "Azimuthal" class.
class FamilyDescriptor : public ProjectionDescriptor {
 protected:
  FamilyDescriptor(const char* fullName, const char* menuName, const char* familyName = "")
      : ProjectionDescriptor(kVersion, UTF8String(fullName), UTF8String(menuName), UTF8String(familyName),
                             NewAzimuthal(), std::make_shared<AspectList>()) {}

  // One aspect of class T, uninterrupted, on prime meridian 0, without a parametric centre;
  // answers its index.
  template <class T>
  uint64_t Add(Aspect::ProjectionAspects kind, DatumModels model,
               std::shared_ptr<const ProjectionParameterArray> parameters, ProjectionNameListPtr monikers,
               ProjectionNameListPtr menuMonikers, std::shared_ptr<const UserPathSpec> boundary,
               BoundaryPolicy policy, const ProjectionCenter& centre, unsigned traits) {
    return AddAspect<T>(AspectsToFill(), kind, AspectDatum(model), std::move(parameters), std::move(monikers),
                        std::move(menuMonikers), std::move(boundary), centre,
                        ProjectionTraitsSet::FromBits(static_cast<unsigned char>(traits)), IInterruption::NewNil(),
                        policy, vrm::Longitude(0), nullptr);
  }
  // The factory of maps stored with an older version of the aspect at index, in the same terms.
  template <class T>
  void AddVersion(uint64_t index, IProjection::Version version, Aspect::ProjectionAspects kind,
                  DatumModels model, std::shared_ptr<const ProjectionParameterArray> parameters,
                  ProjectionNameListPtr monikers, ProjectionNameListPtr menuMonikers,
                  std::shared_ptr<const UserPathSpec> boundary, BoundaryPolicy policy, const ProjectionCenter& centre,
                  unsigned traits) {
    AddVersionedAspect<T>(AspectsToFill(), index, version, kind, AspectDatum(model), std::move(parameters),
                          std::move(monikers), std::move(menuMonikers), std::move(boundary), centre,
                          ProjectionTraitsSet::FromBits(static_cast<unsigned char>(traits)), IInterruption::NewNil(),
                          policy, vrm::Longitude(0), nullptr);
  }
};

inline constexpr BoundaryPolicy kRelativeToGraticule = 0;
inline constexpr BoundaryPolicy kRelativeToCentre = 1;

// Latitude 90°, longitude 0°, spin 0°.
inline ProjectionCenter PolarCentre() {
  return ProjectionCenter(vrm::DegreesLatitude(90), vrm::DegreesLongitude(0), vrm::Degrees(0));
}
inline std::shared_ptr<const UserPathSpec> WholeGlobe() { return std::make_shared<GlobalUserPathSpec>(); }
// The cap of that radius about the map's centre, under the policy relative to the centre.
inline std::shared_ptr<const UserPathSpec> Cap(double degrees) {
  return std::make_shared<SmallCircleUserPathSpec>(SphericalDegrees(0, 0), vrm::Degrees(degrees));
}
inline std::shared_ptr<const ProjectionParameterArray> NoParameters() {
  return std::make_shared<const ProjectionParameterArray>();
}

// The correcting Verify of the family's filters: the filter's verdict, with the value itself
// when it is accepted and the fallback when not.
template <class F, class T>
bool VerifyOr(const F& filter, const T& value, T* corrected, const T& fallback) {
  const bool ok = filter.Verify(value);
  *corrected = ok ? value : fallback;
  return ok;
}

}  // namespace azimuthals

// A persisted filter of the family on Base's value type, with its own test and fallback, and
// RPOC_<Self>::Factory, which reads it back from version 3.0.0.0 only.
#define VRM_AZIMUTHAL_FILTER(Self, Base)                                           \
  class Self : public Base {                                                       \
    VRM_PARAMETER_FILTER_CLASS(Self, Base)                                         \
    bool operator==(const Base& other) const override;                             \
    bool Verify(const value_type& value) const override;                           \
    bool Verify(const value_type& value, value_type* corrected) const override;    \
  };                                                                               \
  struct RPOC_##Self {                                                             \
    static IPersistable* Factory(PersistIStream& is) { return new Self(is); }      \
  }

// ===========================================================================
// Lambert azimuthal equal-area

// rho = 2 sin(z/2); the antipode is the circle of radius 2.
class LambertAzimuthalPolar : public Projection {
  VRM_OUTLINED_PROJECTION(LambertAzimuthalPolar)

 protected:
  SphericalCycle FImpl(const Vector2& p) const override;
  // The parallel's radius.
  bool LatitudePartImpl(double phi, LatitudePart& part) const override;
  Vector2 ForwardAtLatitudeImpl(const SphericalCycle& p, const LatitudePart& part) const override;
  bool InDomainImpl(const SphericalCycle& p) const override { return InStandardGeographicRange(p); }
};

class LambertAzimuthalDescriptor : public azimuthals::FamilyDescriptor {
 public:
  LambertAzimuthalDescriptor();
};

// ===========================================================================
// Stereographic

// rho = 2 tan(z/2); the antipode has no image. Inverted numerically.
class StereographicPolar : public Projection {
  VRM_OUTLINED_PROJECTION(StereographicPolar)

  // The radius law's inverse, z = 2 atan(rho/2), where the Newton iteration starts.
  std::shared_ptr<const InverseTransformation> NewInverseStart() const override;

 protected:
  bool InDomainImpl(const SphericalCycle& p) const override {
    return InStandardGeographicRange(p) && p.phi != -vrm::piHalf;
  }
  // The parallel's radius, and 1 where it has an image (0 elsewhere).
  bool LatitudePartImpl(double phi, LatitudePart& part) const override;
  Vector2 ForwardAtLatitudeImpl(const SphericalCycle& p, const LatitudePart& part) const override;
};

class StereographicDescriptor : public azimuthals::FamilyDescriptor {
 public:
  StereographicDescriptor();
};

// ===========================================================================
// Azimuthal equidistant

// rho = z; the antipode is the circle of radius pi.
class AzimuthalEquidistantPolar : public Projection {
  VRM_OUTLINED_PROJECTION(AzimuthalEquidistantPolar)

 protected:
  SphericalCycle FImpl(const Vector2& p) const override;
  bool InDomainImpl(const SphericalCycle& p) const override { return InStandardGeographicRange(p); }
};

class AzimuthalEquidistantDescriptor : public azimuthals::FamilyDescriptor {
 public:
  AzimuthalEquidistantDescriptor();
};

// ===========================================================================
// Airy

// Accepts radii of minimum error in [0°, 179°); the fallback is 90°.
VRM_AZIMUTHAL_FILTER(AiryRadiusFilter, DegreesFilter);

// Airy's minimum-error projection for the cap of radius beta about the centre:
// rho = -2 [ln cos(z/2) / tan(z/2) + tan(z/2) ln cos(beta/2) / tan^2(beta/2)]. Inverted numerically.
class AiryPolar : public Projection {
  VRM_PROJECTION(AiryPolar)

  double K() const { return fK; }
  // The radius law solved for tan(z/2), where the Newton iteration starts.
  std::shared_ptr<const InverseTransformation> NewInverseStart() const override;

 protected:
  bool InDomainImpl(const SphericalCycle& p) const override {
    return InStandardGeographicRange(p) && p.phi != -vrm::piHalf;
  }
  // The parallel's radius.
  bool LatitudePartImpl(double phi, LatitudePart& part) const override;
  Vector2 ForwardAtLatitudeImpl(const SphericalCycle& p, const LatitudePart& part) const override;

 private:
  double RadiusAt(double h, double sine, double cosine) const;

  double fK = vrm::Nan;
};

class AiryDescriptor : public azimuthals::FamilyDescriptor {
 public:
  AiryDescriptor();
};

// ===========================================================================
// Orthographic

// rho = sin z on the near hemisphere; the equator and beyond have no image.
class OrthographicPolar : public Projection {
  VRM_OUTLINED_PROJECTION(OrthographicPolar)

 protected:
  SphericalCycle FImpl(const Vector2& p) const override;
  // The parallel's radius, and 1 where it has an image (0 elsewhere).
  bool LatitudePartImpl(double phi, LatitudePart& part) const override;
  Vector2 ForwardAtLatitudeImpl(const SphericalCycle& p, const LatitudePart& part) const override;
  bool InDomainImpl(const SphericalCycle& p) const override { return InStandardGeographicRange(p) && p.phi > 0; }
};

class OrthographicDescriptor : public azimuthals::FamilyDescriptor {
 public:
  OrthographicDescriptor();
};

// ===========================================================================
// Gnomonic

// rho = tan z on the near hemisphere; inverted by the radius law's inverse, z = atan rho.
class GnomonicPolar : public Projection {
  VRM_OUTLINED_PROJECTION(GnomonicPolar)
  VRM_EXACT_START(GnomonicPolar)
  SphericalCycle FImpl(const Vector2& p) const override;
  bool InDomainImpl(const SphericalCycle& p) const override { return InStandardGeographicRange(p) && p.phi > 0; }
  // The parallel's radius, and 1 where it has an image (0 elsewhere).
  bool LatitudePartImpl(double phi, LatitudePart& part) const override;
  Vector2 ForwardAtLatitudeImpl(const SphericalCycle& p, const LatitudePart& part) const override;
};

// From the ellipsoid's centre onto the plane that touches it at the north pole, in
// geodetic latitude and longitude; plane units are the semi-major axis.
class GnomonicEllipsoidalPolar : public Projection {
  VRM_PROJECTION_CONSTRUCTORS(GnomonicEllipsoidalPolar, Initialize(*Const().datum, Const().centerSetting),
                              Initialize(*Const().datum, Const().centerSetting))

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override;
  SphericalCycle FImpl(const Vector2& p) const override;
  bool InDomainImpl(const SphericalCycle& p) const override { return InStandardGeographicRange(p) && p.phi > 1e-5; }
  void SetBoundariesImpl() override;

 private:
  void Initialize(const Datum& datum, const ProjectionCenter& centre);

  double fE = vrm::Nan, fOneMinusE2 = vrm::Nan, fBOverA = vrm::Nan, fAOverB = vrm::Nan;
};

// From the centre of the surface (r(psi) cos psi cos lambda, r(psi) cos psi sin lambda, sin psi),
// psi the geocentric latitude, onto its tangent plane at the centre setting.
class GnomonicEllipsoidalOblique : public Projection {
  VRM_PROJECTION_CONSTRUCTORS(GnomonicEllipsoidalOblique, Initialize(*Const().datum, Const().centerSetting),
                              Initialize(*Const().datum, Const().centerSetting))

  // The plane's point of contact and its north and east tangents there.
  const Vector3& P0() const { return fP0; }
  const Vector3& North() const { return fN; }
  const Vector3& East() const { return fE; }

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override;
  SphericalCycle FImpl(const Vector2& p) const override;
  // Where the forward gives a point.
  bool InDomainImpl(const SphericalCycle& p) const override {
    const Vector2 v = FImpl(p);
    return !std::isnan(v.x) && !std::isnan(v.y);
  }
  void SetBoundariesImpl() override;

 private:
  void Initialize(const Datum& datum, const ProjectionCenter& centre);
  // The surface point of geocentric latitude psi.
  Vector3 Surface(double psi, double lambda) const;

  double fEcc = vrm::Nan, fE2 = vrm::Nan, fE4 = vrm::Nan, fOneMinusE2 = vrm::Nan, fSqrtOneMinusE2 = vrm::Nan,
         fInverseOneMinusE2 = vrm::Nan;
  Vector3 fP0, fN, fE;
  double fNLength = vrm::Nan, fELength = vrm::Nan, fInverseNLength = vrm::Nan, fInverseELength = vrm::Nan;
};

// The spherical polar, ellipsoidal polar and ellipsoidal oblique aspects.
class GnomonicDescriptor : public azimuthals::FamilyDescriptor {
 public:
  GnomonicDescriptor();
};

// ===========================================================================
// Vertical, far-side and James far-side perspectives

// The view from the point (0, 0, P) on the axis through the centre, P = b + 1 with b the
// height above the surface (negative beyond the far side): rho = b cos phi / (P - sin phi)
// for the points with sin phi >= 1/P, whose horizon is the circle of radius rhoH. The first
// parameter is a far-side distance in radii when it is the real titled
// "Distance from center in multiples of radius", a height in kilometres when it is any other
// real, and a far-side distance of 1.4 otherwise. A height <= 0 or a distance <= 1 (or one that
// is not finite) has no horizon: ProjectionFactoryError 5.
class PerspectivePolar : public Projection {
 public:
  PerspectivePolar(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                   const ProjectionCenter& centerSetting, std::shared_ptr<const ProjectionParameterArray> parameters,
                   ProjectionTraitsSet traits);
  PerspectivePolar(const PerspectivePolar& source);

  double HorizonLatitude() const { return fPhiH; }
  double P() const { return fP; }
  double B() const { return fB; }
  double HorizonRadius() const { return fRhoH; }
  // rho at the distance chi = pi/2 - phi from the centre, by the closed form or, below 1e-4,
  // its series.
  double Radius(double chi, double sinPhi, double cosPhi) const;

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override;
  SphericalCycle FImpl(const Vector2& p) const override;
  bool InDomainImpl(const SphericalCycle& p) const override {
    return InStandardGeographicRange(p) && p.phi >= fPhiH;
  }
  void SetBoundariesImpl() override;
  // A PerspectivePolar that computes as this one does, whatever the subclass.
  std::shared_ptr<IProjection> CloneImpl() const override;
  virtual void Initialize();

 private:
  double fPhiH = vrm::Nan, fP = vrm::Nan, fInverseP = vrm::Nan, fB = vrm::Nan, fInverseB = vrm::Nan, fB2 = vrm::Nan,
         fRhoH = vrm::Nan;
};

// The far-side perspective: the title of its parameter makes it a distance in radii.
class FarsidePerspectivePolar : public PerspectivePolar {
 public:
  using PerspectivePolar::PerspectivePolar;

 protected:
  std::shared_ptr<IProjection> CloneImpl() const override { return std::make_shared<FarsidePerspectivePolar>(*this); }
};

// James's far-side perspective: "Variant" choice 0 is the distance 1.5, any other choice (and
// any other array) 1.368; the projection reports that distance as its real parameter.
class JamesPerspectivePolar : public FarsidePerspectivePolar {
 public:
  JamesPerspectivePolar(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                        const ProjectionCenter& centerSetting,
                        std::shared_ptr<const ProjectionParameterArray> parameters, ProjectionTraitsSet traits);
  // The real parameter the variant stands for.
  static std::shared_ptr<const ProjectionParameterArray> Distance(const ProjectionParameterArray* variant);

 protected:
  std::shared_ptr<IProjection> CloneImpl() const override { return std::make_shared<JamesPerspectivePolar>(*this); }
};

class PerspectiveDescriptor : public azimuthals::FamilyDescriptor {
 public:
  PerspectiveDescriptor();
};

class FarsideDescriptor : public azimuthals::FamilyDescriptor {
 public:
  FarsideDescriptor();
};

class JamesDescriptor : public azimuthals::FamilyDescriptor {
 public:
  JamesDescriptor();
};

// ===========================================================================
// Tilted perspective

// The vertical perspective from height h, turned so that the azimuth gamma points up, on an
// image plane tilted by omega about the line across the azimuth:
// x = (x0 cos gamma - y0 sin gamma) cos omega / D, y = u / D, with u = x0 sin gamma + y0 cos gamma
// and D = u sin omega / h + cos omega. Points with D < 0.01 have no image; where the horizon
// reaches D = 0.05 the outline stops at the cut line of that denominator.
class TiltedPerspective : public Projection {
  VRM_PROJECTION(TiltedPerspective)

  // The vertical perspective (x0, y0), its u and the denominator D of a point; false when the
  // point lies beyond the horizon or D < 0.01 (the outputs are then not written).
  bool Parts(const SphericalCycle& p, double& D, double& u, double& x0, double& y0) const;
  double HorizonLatitude() const { return fPhiH; }
  double HorizonRadius() const { return fRhoH; }
  double H() const { return fH; }
  bool WholeHorizon() const { return fWholeHorizon; }

  static constexpr double kCut = 0.05;
  static constexpr double kLeast = 0.01;

  // The projection's three parameters with these values, visible and enabled.
  static std::shared_ptr<const ProjectionParameterArray> Parameters(double azimuthDegrees, double kms,
                                                                    double tiltDegrees);

 protected:
  SphericalCycle FImpl(const Vector2& p) const override;
  bool InDomainImpl(const SphericalCycle& p) const override;

 private:
  // The first horizon longitude where D equals `denominator`; NaN where there is none.
  double HorizonCrossing(double denominator, bool first) const;

  double fPhiH = vrm::Nan, fP = vrm::Nan, fH = vrm::Nan, fInverseP = vrm::Nan, fInverseH = vrm::Nan;
  double fSinGamma = vrm::Nan, fCosGamma = vrm::Nan, fSinOmega = vrm::Nan, fCosOmega = vrm::Nan;
  double fRhoH = vrm::Nan, fK = vrm::Nan, fDCut = kCut, fH2 = vrm::Nan;
  bool fWholeHorizon = true;
};

// The cut of the tilted perspective: on each meridian from `start` westward to `end`, the
// point nearest the centre where D = 0.05, nudged 1e-8 towards the centre. The transformation
// is the projection whose outline holds the curve.
class TiltedBoundary : public IParametricCurve {
 public:
  TiltedBoundary(double start, double end, double sinOmega, double cosOmega, double sinGamma, double cosGamma,
                 double P, const ForwardTransformation* f);
  double Start() const { return fStart; }
  double End() const { return fEnd; }
  // The cut's latitude on the meridian lambda, without the nudge.
  double Latitude(double lambda) const;

 protected:
  Vector2 FImpl(UnitParameter t) const override;

 private:
  double fStart, fEnd, fSpan, fK, fSinGamma, fCosGamma, fP;
  const ForwardTransformation* fF;
};

class TiltedPerspectiveDescriptor : public azimuthals::FamilyDescriptor {
 public:
  TiltedPerspectiveDescriptor();
};

// ===========================================================================
// Wiechel

// Equal-area, with meridians that are half circles of radius 1 from the centre to the
// antipode's circle of radius 2. Inverted numerically.
class WeichelPolar : public Projection {
  VRM_OUTLINED_PROJECTION(WeichelPolar)

 protected:
  bool InDomainImpl(const SphericalCycle& p) const override { return InStandardGeographicRange(p); }
};

class WeichelDescriptor : public azimuthals::FamilyDescriptor {
 public:
  WeichelDescriptor();
};

// ===========================================================================
// Breusing geometric and harmonic

// rho = sqrt(2 tan(z/2) 2 sin(z/2)), the geometric mean of the stereographic and Lambert
// radii; the antipode has no image. Inverted numerically.
class BreusingGeometricPolar : public Projection {
  VRM_OUTLINED_PROJECTION(BreusingGeometricPolar)

  // The radius law's inverse, cos(z/2) = 2 / (q + sqrt(q^2 + 4)) for q = rho^2/4, where the
  // Newton iteration starts.
  std::shared_ptr<const InverseTransformation> NewInverseStart() const override;

 protected:
  bool InDomainImpl(const SphericalCycle& p) const override {
    return InStandardGeographicRange(p) && p.phi != -vrm::piHalf;
  }
};

class BreusingGeometricDescriptor : public azimuthals::FamilyDescriptor {
 public:
  BreusingGeometricDescriptor();
};

// Accepts radii of minimum error in [0°, 180°); the fallback is 90°.
VRM_AZIMUTHAL_FILTER(BreusingOptimFilter, DegreesFilter);

// rho = K tan(z/4), K the factor of least squared scale error within the radius of
// minimum error (4 for radius 0). Inverted numerically.
class BreusingHarmonicPolar : public Projection {
  VRM_PROJECTION(BreusingHarmonicPolar)

  double K() const { return fK; }

 protected:
  bool InDomainImpl(const SphericalCycle& p) const override { return InStandardGeographicRange(p); }

 private:
  double fK = vrm::Nan;
};

class BreusingHarmonicDescriptor : public azimuthals::FamilyDescriptor {
 public:
  BreusingHarmonicDescriptor();
};

// ===========================================================================
// Regular star

// Accepts 3 to 24 spikes; the fallback is 6.
VRM_AZIMUTHAL_FILTER(StarFilter, WholeFilter);

// The northern hemisphere is the azimuthal equidistant disc; the southern one is cut into n
// spikes along n equally spaced meridians, whose meridians run straight from the equator's
// circle to the spike's tip at radius pi. Inverted numerically.
class RegularStarPolar : public Projection {
  VRM_PROJECTION(RegularStarPolar)

  uint32_t Spikes() const { return fN; }
  // The spike of a southern longitude: the nearest multiple of the sector, ties to even.
  long Spike(double lambda) const { return std::lrint(lambda * fInverseSector); }
  // The point (u, v) of the line through (u1, v1) of slope a b on the circle of squared
  // radius rho2 whose u lies between u1 and u2 (or the end nearest a root, where rounding
  // leaves none between them).
  void Guts(double rho2, double u1, double v1, double u2, double a, double b, double& u, double& v) const;

 protected:
  bool InDomainImpl(const SphericalCycle& p) const override { return InStandardGeographicRange(p); }

 private:
  uint32_t fN = 6;
  double fSector = vrm::Nan, fInverseSector = vrm::Nan;
};

class RegularStarDescriptor : public azimuthals::FamilyDescriptor {
 public:
  RegularStarDescriptor();
};

// ===========================================================================
// Quasiazimuthal equal-area polygon

// Accepts 3 to 999 vertices; the fallback is 5. Its identifier is "PolyonFilter".
class PolygonFilter : public WholeFilter {
 public:
  PolygonFilter() = default;
  PolygonFilter(const PolygonFilter&) = default;
  explicit PolygonFilter(PersistIStream& is) : WholeFilter(is) {}
  static const char* ClassName() { return "PolyonFilter"; }
  ClassID GetClassID() const override { return ClassName(); }
  std::shared_ptr<WholeFilter> Clone() const override { return std::make_shared<PolygonFilter>(*this); }
  bool operator==(const WholeFilter& other) const override;
  bool Verify(const uint32_t& value) const override;
  bool Verify(const uint32_t& value, uint32_t* corrected) const override;
};

struct RPOC_PolygonFilter {
  // Accepts only version 3.0.0.0.
  static IPersistable* Factory(PersistIStream& is) { return new PolygonFilter(is); }
};

// Equal-area onto a regular n-gon with vertices at radius R in the directions of the
// longitudes (2j - 1) pi / n; each parallel is the n-gon scaled by sin(pi/4 - phi/2).
// Inverted numerically.
class PolygonQuasiazimuthalPolar : public Projection {
  VRM_PROJECTION(PolygonQuasiazimuthalPolar)

  uint32_t Vertices() const { return fN; }
  double R() const { return fR; }

 protected:
  bool InDomainImpl(const SphericalCycle& p) const override { return InStandardGeographicRange(p); }

 private:
  double fR = vrm::Nan, fSin = vrm::Nan, fCos = vrm::Nan, fT = vrm::Nan;
  uint32_t fN = 5;
  double fInverseN = vrm::Nan;
  // pi / n, 2 pi T and R T, as the forward's products take them.
  double fHalfSector = vrm::Nan, fTwoPiT = vrm::Nan, fRT = vrm::Nan;
  // j pi / n for j = 0 ... 2n + 1, the half-sectors' edges.
  std::vector<double> fEdges;
};

class PolygonQuasiazimuthalDescriptor : public azimuthals::FamilyDescriptor {
 public:
  PolygonQuasiazimuthalDescriptor();
};

// ===========================================================================
// Fisheye

// Accepts magnifications of 1 and more; the fallback is 5.
VRM_AZIMUTHAL_FILTER(FisheyeMagnificationFilter, RealFilter);

// Accepts spreads from 0 to 10000; the fallback is 8.
VRM_AZIMUTHAL_FILTER(FisheyeSpreadFilter, WholeFilter);

// rho = z + 2 (beta - 1) integral from 0 to z/2 of cos^(2 mu + 1): the radial scale is the
// magnification beta at the centre and falls to 1 at the antipode, the faster the larger
// the spread mu. Inverted numerically.
class FisheyePolar : public Projection {
  VRM_PROJECTION(FisheyePolar)

  double Magnification() const { return fBeta; }
  uint32_t Spread() const { return fMu; }

 protected:
  bool InDomainImpl(const SphericalCycle& p) const override { return InStandardGeographicRange(p); }

 private:
  double fBeta = vrm::Nan;
  uint32_t fMu = 0;
  // The product of 2j / (2j + 1) for j = 1 ... mu.
  double fProduct = vrm::Nan;
  // 1 - 1/(2j) for j = 1 ... mu, the ratios of the sum's terms before the factor c.
  std::vector<double> fRatios;
};

class FisheyeDescriptor : public azimuthals::FamilyDescriptor {
 public:
  FisheyeDescriptor();
};

// ===========================================================================
// Azimuthal extruded globe

// The parallels of the northern hemisphere at the radii the parameters give (equally spaced
// from the pole to the equator, joined by a natural cubic spline, scaled so that the equator
// has radius pi/2); the southern hemisphere is their reflection in the equator's circle.
// Nine radii are the version-768 map, any other number version 769. Inverted numerically.
class ExtrudedGlobePolar : public Projection {
  VRM_PROJECTION(ExtrudedGlobePolar)

  class Error : public std::exception {
   public:
    enum : int { eNotEnoughParameters = 0, eRadiiNotIncreasing = 1 };
    explicit Error(int code) noexcept : fCode(code) {}
    int Code() const noexcept { return fCode; }
    const char* what() const noexcept override;

   private:
    int fCode;
  };

  // The spline through (0, 0) and the scaled radii; Error when there are fewer than four or
  // they do not increase, or one is not finite.
  std::shared_ptr<const Spline> InitSpline() const;

 protected:
  Version GetVersionImpl() const override { return fVersion; }
  bool InDomainImpl(const SphericalCycle& p) const override { return InStandardGeographicRange(p); }

 private:
  // The spline's nodes, checked and scaled.
  std::vector<Vector2> Nodes() const;
  // The spline's value, as Spline gives it, with the interval found from the even spacing.
  double Radius(double z) const;

  // A spline node with its second derivative, and the width of the interval it begins.
  struct Node {
    double x, y, second, h, hh;
  };
  std::vector<Node> fNodes;
  double fInverseStep = vrm::Nan;  // nodes per radian
  double fEquator = vrm::Nan;
  Version fVersion = Version(kBaseVersion);
};

class ExtrudedGlobeDescriptor : public azimuthals::FamilyDescriptor {
 public:
  ExtrudedGlobeDescriptor();
};

// ===========================================================================
// Miller oblated stereographic

// Accepts radii strictly between 0° and 90°. Its corrected value is a plain angle's; the
// east-west and north-south filters correct to their defaults. Every filter of the three
// classes equals every other; a clone keeps its class, and so what it corrects to.
VRM_AZIMUTHAL_FILTER(MillerRadiusFilter, DegreesFilter);

class MillerEastWestFilter : public MillerRadiusFilter {
  VRM_PARAMETER_FILTER_CLASS(MillerEastWestFilter, MillerRadiusFilter)
  static constexpr double kDefault = 39.95694444444;
  using MillerRadiusFilter::Verify;
  bool Verify(const vrm::Degrees& value, vrm::Degrees* corrected) const override;
};

class MillerNorthSouthFilter : public MillerRadiusFilter {
  VRM_PARAMETER_FILTER_CLASS(MillerNorthSouthFilter, MillerRadiusFilter)
  static constexpr double kDefault = 52.94166666667;
  using MillerRadiusFilter::Verify;
  bool Verify(const vrm::Degrees& value, vrm::Degrees* corrected) const override;
};

struct RPOC_MillerEastWestFilter {
  static IPersistable* Factory(PersistIStream& is) { return new MillerEastWestFilter(is); }
};
struct RPOC_MillerNorthSouthFilter {
  static IPersistable* Factory(PersistIStream& is) { return new MillerNorthSouthFilter(is); }
};

// Conformal on its custom centre 18° N, 20° E: the stereographic projection about that
// point followed by w = F (z + C z^3), whose constants give the same scale 1/F at the ends
// of the east-west and north-south radii and F at the centre. Europe and Africa are its
// domain. Inverted numerically, from the cubic's root and the stereographic inverse.
class MillerOblated : public Projection {
  VRM_PROJECTION(MillerOblated)

  double C() const { return fC; }
  double F() const { return fF; }
  VRM_EXACT_START_INVERSE(MillerOblated)

 protected:
  bool InDomainImpl(const SphericalCycle& p) const override;

 private:
  // The sphere's point of the stereographic plane's point z (NaN where it has none).
  SphericalCycle MillerPoint(const Complex& z) const;

  std::shared_ptr<const CoordinateRotation> fRotation;
  double fC = vrm::Nan, fF = vrm::Nan;
};

class MillerOblatedDescriptor : public azimuthals::FamilyDescriptor {
 public:
  MillerOblatedDescriptor();
};

// ===========================================================================
// Presets: a base of the family with some parameters fixed, made by a clone of its default
// factory. Their builders look the base up by name, so that a builder that runs before its
// base has been made fails with ProjectionManagerError 1 and the registry runs it again.

#define VRM_AZIMUTHAL_PRESET(Self)                                                                  \
  class Self : public SpecializationDescriptor {                                                     \
   public:                                                                                           \
    Self(const ProjectionDescriptorPtr& base, ProjectionFactoryPtr factory);                          \
  }

VRM_AZIMUTHAL_PRESET(LorgnaDescriptor);
VRM_AZIMUTHAL_PRESET(BerghausStarDescriptor);
VRM_AZIMUTHAL_PRESET(ClarkeTwilightDescriptor);
VRM_AZIMUTHAL_PRESET(GretschelDescriptor);
VRM_AZIMUTHAL_PRESET(AMSLunarDescriptor);
VRM_AZIMUTHAL_PRESET(LowryDescriptor);
VRM_AZIMUTHAL_PRESET(FischerPerspectiveDescriptor);

ProjectionDescriptorPtr GetLorgna();
ProjectionDescriptorPtr GetBerghausStar();
ProjectionDescriptorPtr GetClarkeTwilight();
ProjectionDescriptorPtr GetGretschel();
ProjectionDescriptorPtr GetAMSLunar();
ProjectionDescriptorPtr GetLowry();
ProjectionDescriptorPtr GetFischerPerspective();

// The family's descriptor makers, in registration order.
const ProjectionDescriptorMakers& AzimuthalMakers();
