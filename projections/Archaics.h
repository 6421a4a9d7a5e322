#pragma once
// The archaic family: the hemispheric globulars (Apian I and II, Bacon, Fournier I,
// Al-Bīrūnī or Nicolosi), the Ortelius oval, and Ptolemy's first and second
// projections of the known world. Shared helpers first, then each projection's
// class and descriptor in registration order; the family's one registration table
// is in Archaics.cpp.
#include <memory>
#include <vector>

#include "AspectList.h"
#include "IPlanePath.h"
#include "Interruption.h"
#include "Projection.h"
#include "ProjectionDescriptor.h"
#include "ProjectionFactory.h"
#include "UserPathSpec.h"

// ===========================================================================
// Shared helpers

namespace archaics {

inline constexpr IProjectionDescriptor::Version kVersion = 768;
// The latitude of Syene, 23°50', on which Ptolemy II fits its meridians.
inline constexpr double kSyene = (23 + 50.0 / 60) * vrm::toRadians;

// The base of the family's descriptors: version 768 and one equatorial aspect on
// the spherical datum model, with no parameters and the whole globe as boundary.
class FamilyDescriptor : public ProjectionDescriptor {
 protected:
  FamilyDescriptor(const char* fullName, const char* menuName, const char* familyName,
                   std::shared_ptr<const IProjectionClass> projectionClass);

  // Traits bits: 1 HasInverse. The centre and prime meridian are in radians.
  template <class T>
  void AddEquatorial(ProjectionNameListPtr monikers, ProjectionNameListPtr menuMonikers, unsigned traits,
                     const ProjectionCenter& centre, double primeMeridian = 0) {
    AddAspect<T>(AspectsToFill(), Aspect::ProjectionAspects::Equatorial, AspectDatum(DatumModels::Spherical),
                 std::make_shared<ProjectionParameterArray>(), std::move(monikers), std::move(menuMonikers),
                 std::make_shared<GlobalUserPathSpec>(), centre,
                 ProjectionTraitsSet::FromBits(static_cast<unsigned char>(traits)), IInterruption::NewNil(), 0,
                 vrm::Longitude(primeMeridian), nullptr);
  }
};

// The hemispheric globulars: the hemisphere within 90° of the central meridian in
// the circle of radius pi/2, the meridians -90° and 90° its outline, the equator
// divided evenly (x = lambda) and the central meridian straight. Beyond 90° after
// wrapping, (NaN, NaN).
class Globular : public Projection {
 public:
  using Projection::Projection;

 protected:
  Globular(const Globular& source) : Projection(source) {}
  using Projection::FImpl;
  // The generic domain within 90° of the central meridian.
  bool InDomainImpl(const SphericalCycle& p) const override;
  void SetBoundariesImpl() override;
};

}  // namespace archaics

// A globular drawn by its forward alone (inverted numerically), with its descriptor.
#define VRM_ARCHAIC_GLOBULAR(Name) VRM_ARCHAIC_GLOBULAR_WITH(Name, )
// The same with more members (a start for the numerical inverse).
#define VRM_ARCHAIC_GLOBULAR_WITH(Name, members)                                                            \
  class Name##Equatorial : public archaics::Globular {                                                     \
   public:                                                                                                  \
    Name##Equatorial(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,             \
                     const ProjectionCenter& centerSetting,                                                \
                     std::shared_ptr<const ProjectionParameterArray> parameters, ProjectionTraitsSet traits) \
        : Globular(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits) {         \
      SetBoundariesImpl();                                                                                 \
    }                                                                                                      \
    Name##Equatorial(const Name##Equatorial& source) : Globular(source) { SetBoundariesImpl(); }           \
                                                                                                           \
   protected:                                                                                               \
    Vector2 FImpl(const SphericalCycle& p) const override;                                                 \
    std::shared_ptr<IProjection> CloneImpl() const override;                                               \
    members                                                                                                \
  };                                                                                                       \
                                                                                                           \
  class Name##Descriptor : public archaics::FamilyDescriptor {                                             \
   public:                                                                                                  \
    Name##Descriptor();                                                                                    \
  }

// The family's descriptor makers, in registration order.
const ProjectionDescriptorMakers& ArchaicMakers();

// ===========================================================================
// Apian globular I: straight, evenly spaced parallels y = phi; meridians circular
// arcs through the poles and (lambda, 0). Inverted numerically from the arc through the point.

VRM_ARCHAIC_GLOBULAR_WITH(ApianGlobularI, VRM_EXACT_START_INVERSE(ApianGlobularIEquatorial));

// ===========================================================================
// Apian globular II: straight, evenly spaced parallels; meridians semi-ellipses
// x = lambda sqrt(1 - (2 phi / pi)^2). Inverted numerically.

VRM_ARCHAIC_GLOBULAR(ApianGlobularII);

// ===========================================================================
// Bacon globular: straight parallels through the bounding circle at angle phi,
// y = (pi/2) sin phi; meridians circular arcs through the poles and (lambda, 0).
// Closed-form inverse.

class BaconGlobularIEquatorial : public archaics::Globular {
 public:
  BaconGlobularIEquatorial(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                           const ProjectionCenter& centerSetting,
                           std::shared_ptr<const ProjectionParameterArray> parameters, ProjectionTraitsSet traits)
      : Globular(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits) {
    SetBoundariesImpl();
  }
  BaconGlobularIEquatorial(const BaconGlobularIEquatorial& source) : Globular(source) { SetBoundariesImpl(); }

 protected:
  // NaN outside the bounding circle and at the poles.
  SphericalCycle FImpl(const Vector2& p) const override;
  Vector2 FImpl(const SphericalCycle& p) const override;
  std::shared_ptr<IProjection> CloneImpl() const override;
};

class BaconGlobularIDescriptor : public archaics::FamilyDescriptor {
 public:
  BaconGlobularIDescriptor();
};

// ===========================================================================
// Fournier globular I: parallels circular arcs through (0, phi) and the bounding
// circle at angle phi; meridians semi-ellipses through the poles and (lambda, 0).
// Inverted numerically from the meridian through the point and its parallel's height.

VRM_ARCHAIC_GLOBULAR_WITH(FournierGlobularI, VRM_EXACT_START_INVERSE(FournierGlobularIEquatorial));

// ===========================================================================
// Al-Bīrūnī (Nicolosi globular): parallels circular arcs as Fournier's, meridians
// circular arcs as Apian's. Inverted numerically.

VRM_ARCHAIC_GLOBULAR(NicolosiGlobular);

// ===========================================================================
// Ortelius oval: Apian globular I within 90° of the central meridian, beyond it
// semicircles of radius pi/2 shifted outward evenly along the equator; the poles
// are lines from x = -pi/2 to pi/2. The cycle count repeats the map beyond the
// antimeridian. Inverted numerically.

class OrteliusOval : public Projection {
 public:
  bool BoundedByTheOuterMeridians() const override { return true; }
  OrteliusOval(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
               const ProjectionCenter& centerSetting, std::shared_ptr<const ProjectionParameterArray> parameters,
               ProjectionTraitsSet traits)
      : Projection(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits) {
    SetBoundariesImpl();
  }
  OrteliusOval(const OrteliusOval& source) : Projection(source) { SetBoundariesImpl(); }

 protected:
  using Projection::FImpl;
  // The generic domain: the map itself repeats beyond the antimeridian.
  bool InDomainImpl(const SphericalCycle& p) const override;
  Vector2 FImpl(const SphericalCycle& p) const override;
  void SetBoundariesImpl() override;
  std::shared_ptr<IProjection> CloneImpl() const override;
};

class OrteliusOvalDescriptor : public archaics::FamilyDescriptor {
 public:
  OrteliusOvalDescriptor();
};

// ===========================================================================
// Ptolemy I: from 16°25'S to 63°N and 90° either side of the central meridian.
// North of the equator the equidistant conic with standard parallels 0 and
// 63.1167542709°N, scaled so that the parallel of Rhodes (36°N) has its true
// length; south of it each meridian bends and runs straight to the parallel
// 16°25'S, drawn as long as 16°25'N. The origin is 36°N on the central meridian.
// Inverted numerically.

class PtolemyI : public Projection {
  VRM_PROJECTION(PtolemyI)

  // The outline: the edge meridians split at the equator, where they bend.
  std::shared_ptr<std::vector<std::shared_ptr<IPlanePath::IWritable>>> BoundingPath() const;

 protected:
  // From 16°25'S to 63°N within 90° of the central meridian, after wrapping.
  bool InDomainImpl(const SphericalCycle& p) const override;

 private:
  double fN = vrm::Nan;      // the cone constant
  double fRho0 = vrm::Nan;   // the radius of the equator
  double fRhoR = vrm::Nan;   // the radius of the parallel of Rhodes
  double fQ = vrm::Nan;      // the angle ratio of the southern limit
  double fK = vrm::Nan;      // the plane scale
  double fSouth = vrm::Nan;  // 16°25', the southern limit
  double fNorth = vrm::Nan;  // 63°, the northern limit
};

class PtolemyIDescriptor : public archaics::FamilyDescriptor {
 public:
  PtolemyIDescriptor();
};

// ===========================================================================
// Ptolemy II (homeotheric): concentric circular parallels evenly spaced along the
// straight central meridian, about (0, pi); meridians circular arcs through their
// true-distance points on 16°25'S, 23°50'N and 63°N. Inverted numerically.

class PtolemyII : public Projection {
  VRM_PROJECTION(PtolemyII)

  std::shared_ptr<std::vector<std::shared_ptr<IPlanePath::IWritable>>> BoundingPath() const;

 protected:
  bool InDomainImpl(const SphericalCycle& p) const override;

 private:
  double fE = vrm::Nan;      // the radius offset pi/2
  double fY0 = vrm::Nan;     // the vertical offset pi
  double fSouth = vrm::Nan;  // 16°25'
  double fNorth = vrm::Nan;  // 63°
  // Of the three fitted parallels -fSouth, Syene's and fNorth: radius, its square, cosine.
  double fRho[3] = {}, fRho2[3] = {}, fCos[3] = {};
};

class PtolemyIIDescriptor : public archaics::FamilyDescriptor {
 public:
  PtolemyIIDescriptor();
};
