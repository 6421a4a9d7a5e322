#pragma once
// The azimuthal family. Every polar class computes on the unit sphere with the map's
// centre at the north pole of its frame: z = pi/2 - phi is the distance from the centre,
// and a radius law rho(z) gives x = rho sin lambda, y = -rho cos lambda. Shared helpers
// first, then each projection's classes and descriptor in registration order; the
// family's one registration table is in Azimuthals.cpp.
#include <cmath>
#include <memory>

#include "AspectList.h"
#include "Datum.h"
#include "GeographicRange.h"
#include "Interruption.h"
#include "Projection.h"
#include "ProjectionClass.h"
#include "ProjectionDescriptor.h"
#include "ProjectionFactory.h"
#include "ProjectionParameters.h"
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

// The plane point at distance rho from the centre along the meridian lambda.
inline Vector2 PolarPoint(double rho, double lambda) {
  double s, c;
  vrm::SinCos(lambda, &s, &c);
  return Vector2(rho * s, -rho * c);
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

  // One aspect of class T, uninterrupted, on prime meridian 0, without a parametric centre.
  template <class T>
  void Add(Aspect::ProjectionAspects kind, DatumModels model,
           std::shared_ptr<const ProjectionParameterArray> parameters, ProjectionNameListPtr monikers,
           ProjectionNameListPtr menuMonikers, std::shared_ptr<const UserPathSpec> boundary, BoundaryPolicy policy,
           const ProjectionCenter& centre, unsigned traits) {
    AddAspect<T>(AspectsToFill(), kind, AspectDatum(model), std::move(parameters), std::move(monikers),
                 std::move(menuMonikers), std::move(boundary), centre,
                 ProjectionTraitsSet::FromBits(static_cast<unsigned char>(traits)), IInterruption::NewNil(), policy,
                 vrm::Longitude(0), nullptr);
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

}  // namespace azimuthals

// ===========================================================================
// Lambert azimuthal equal-area

// rho = 2 sin(z/2); the antipode is the circle of radius 2.
class LambertAzimuthalPolar : public Projection {
  VRM_INITIALIZED_PROJECTION(LambertAzimuthalPolar)

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override;
  SphericalCycle FImpl(const Vector2& p) const override;
  bool InDomainImpl(const SphericalCycle& p) const override { return InStandardGeographicRange(p); }
  void SetBoundariesImpl() override;

 private:
  void Initialize() { SetBoundariesImpl(); }
};

class LambertAzimuthalDescriptor : public azimuthals::FamilyDescriptor {
 public:
  LambertAzimuthalDescriptor();
};

// ===========================================================================
// Stereographic

// rho = 2 tan(z/2); the antipode has no image. Inverted numerically.
class StereographicPolar : public Projection {
  VRM_INITIALIZED_PROJECTION(StereographicPolar)

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override;
  using Projection::FImpl;
  bool InDomainImpl(const SphericalCycle& p) const override {
    return InStandardGeographicRange(p) && p.phi != -vrm::piHalf;
  }
  void SetBoundariesImpl() override;

 private:
  void Initialize() { SetBoundariesImpl(); }
};

class StereographicDescriptor : public azimuthals::FamilyDescriptor {
 public:
  StereographicDescriptor();
};

// ===========================================================================
// Azimuthal equidistant

// rho = z; the antipode is the circle of radius pi.
class AzimuthalEquidistantPolar : public Projection {
  VRM_INITIALIZED_PROJECTION(AzimuthalEquidistantPolar)

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override;
  SphericalCycle FImpl(const Vector2& p) const override;
  bool InDomainImpl(const SphericalCycle& p) const override { return InStandardGeographicRange(p); }
  void SetBoundariesImpl() override;

 private:
  void Initialize() { SetBoundariesImpl(); }
};

class AzimuthalEquidistantDescriptor : public azimuthals::FamilyDescriptor {
 public:
  AzimuthalEquidistantDescriptor();
};

// ===========================================================================
// Airy

// Accepts radii of minimum error in [0°, 179°); the fallback is 90°.
class AiryRadiusFilter : public DegreesFilter {
  VRM_PARAMETER_FILTER_CLASS(AiryRadiusFilter, DegreesFilter)
  bool operator==(const DegreesFilter& other) const override;
  bool Verify(const vrm::Degrees& value) const override;
  bool Verify(const vrm::Degrees& value, vrm::Degrees* corrected) const override;
};

struct RPOC_AiryRadiusFilter {
  // Accepts only version 3.0.0.0.
  static IPersistable* Factory(PersistIStream& is) { return new AiryRadiusFilter(is); }
};

// Airy's minimum-error projection for the cap of radius beta about the centre:
// rho = -2 [ln cos(z/2) / tan(z/2) + tan(z/2) ln cos(beta/2) / tan^2(beta/2)]. Inverted numerically.
class AiryPolar : public Projection {
  VRM_INITIALIZED_PROJECTION(AiryPolar)

  double K() const { return fK; }

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override;
  using Projection::FImpl;
  bool InDomainImpl(const SphericalCycle& p) const override {
    return InStandardGeographicRange(p) && p.phi != -vrm::piHalf;
  }
  void SetBoundariesImpl() override;

 private:
  void Initialize();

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
  VRM_INITIALIZED_PROJECTION(OrthographicPolar)

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override;
  SphericalCycle FImpl(const Vector2& p) const override;
  bool InDomainImpl(const SphericalCycle& p) const override { return InStandardGeographicRange(p) && p.phi > 0; }
  void SetBoundariesImpl() override;

 private:
  void Initialize() { SetBoundariesImpl(); }
};

class OrthographicDescriptor : public azimuthals::FamilyDescriptor {
 public:
  OrthographicDescriptor();
};

// ===========================================================================
// Gnomonic

// rho = tan z on the near hemisphere. Inverted numerically.
class GnomonicPolar : public Projection {
  VRM_INITIALIZED_PROJECTION(GnomonicPolar)

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override;
  using Projection::FImpl;
  bool InDomainImpl(const SphericalCycle& p) const override { return InStandardGeographicRange(p) && p.phi > 0; }
  void SetBoundariesImpl() override;

 private:
  void Initialize() { SetBoundariesImpl(); }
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

// The family's descriptor makers, in registration order.
const ProjectionDescriptorMakers& AzimuthalMakers();
