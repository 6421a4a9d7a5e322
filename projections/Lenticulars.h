#pragma once
// The lenticular family: world maps with elliptical or lens-shaped outlines.
// Generalized Wagner with its presets Wagner VIII and VII, Winkel tripel,
// tri-optimal, Hammer with the preset Eckert-Greifendorff, Briesemeister,
// Aitoff-Wagner and Aitoff. Shared helpers first, then each projection's classes,
// filters and descriptor; the family's one registration table is in Lenticulars.cpp.
#include <memory>
#include <optional>
#include <typeinfo>
#include <vector>

#include "IPersistable.h"
#include "ProjectionFactory.h"
#include "ProjectionParameters.h"
#include "Pseudocylindrics.h"

// ===========================================================================
// Shared helpers

namespace lenticulars {

inline constexpr IProjectionDescriptor::Version kVersion = 768;
// The longitude step of the unregistered experiments: 2 pi / 1000.
inline constexpr double longInc = vrm::twoPi * 0.001;

using pseudocylindrics::AspectRecipe;

// The Aitoff construction on the latitude phi and the reduced longitude a:
// D = acos(cos phi cos a) and s = sin phi / sin D give (D sqrt(1 - s^2), D s),
// (0, 0) where D is 0. The root is taken as |cos phi sin a| / sin D, which keeps
// its digits beside the central meridian where 1 - s^2 loses them.
Vector2 AitoffHalf(double phi, double a);
// The Aitoff projection: x = 2 sign(lambda) D sqrt(1 - s^2), y = D s on a = lambda/2.
Vector2 AitoffPoint(double phi, double lambda);

// The base of the family's descriptors: version 768, one equatorial aspect on
// the spherical datum model, filed under "Lenticular" unless told otherwise.
class FamilyDescriptor : public ProjectionDescriptor {
 protected:
  FamilyDescriptor(const char* fullName, const char* menuName, const char* familyName = "",
                   std::shared_ptr<const IProjectionClass> projectionClass = NewLenticular());

  template <class T>
  void AddEquatorial(const AspectRecipe& r) {
    const uint64_t count = r.parameters ? r.parameters->size() : 0;
    const ProjectionInvariants invariants = r.invariants.value_or(
        ProjectionInvariants(false, false, false, ProjectionParameterArray(), std::vector<bool>(count, false)));
    AddAspect<T>(AspectsToFill(), Aspect::ProjectionAspects::Equatorial, AspectDatum(DatumModels::Spherical),
                 r.parameters, r.monikers, r.menuMonikers, invariants, r.boundary, r.centre,
                 ProjectionTraitsSet::FromBits(static_cast<unsigned char>(r.traits)), r.interruption, 0,
                 vrm::Longitude(0), nullptr);
  }
};

// The base's default factory cloned and re-initialised as a preset's: the base's
// aspect, boundary, policy, interruption and prime meridian, with these
// parameters, names, invariants (none prohibit anything when absent), centre
// and traits bits.
std::shared_ptr<IProjectionFactory> PresetFactory(const IProjectionDescriptor& base,
                                                  std::shared_ptr<const ProjectionParameterArray> parameters,
                                                  ProjectionNameListPtr monikers,
                                                  const std::optional<ProjectionInvariants>& invariants,
                                                  const ProjectionCenter& centre, unsigned traits);

}  // namespace lenticulars

// The family's descriptor makers, in registration order (rows not yet built left out).
const ProjectionDescriptorMakers& LenticularMakers();

// ===========================================================================
// Generalized Wagner: sin psi = m sin(m2 phi), gamma = n lambda, cos alpha =
// cos psi cos gamma; x = a cos psi sin gamma / cos(alpha/2), y = b sin psi /
// cos(alpha/2). Equal-area when m2 = 1 and a b m n = 1. Inverted numerically.

class GeneralizedWagnerEquatorial : public Projection {
 public:
  // ProjectionFactoryError 5 for an a or b that is not a finite positive number.
  GeneralizedWagnerEquatorial(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                              const ProjectionCenter& centerSetting,
                              std::shared_ptr<const ProjectionParameterArray> parameters, ProjectionTraitsSet traits)
      : Projection(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits) {
    Initialize();
  }
  GeneralizedWagnerEquatorial(const GeneralizedWagnerEquatorial& source) : Projection(source) { Initialize(); }

  double A() const { return fA; }
  double B() const { return fB; }
  double M() const { return fM; }
  double M2() const { return fM2; }
  double N() const { return fN; }

 protected:
  using Projection::FImpl;
  Vector2 FImpl(const SphericalCycle& p) const override;
  void SetBoundariesImpl() override;
  std::shared_ptr<IProjection> CloneImpl() const override;

 private:
  void Initialize();

  double fA = vrm::Nan, fB = vrm::Nan, fM = vrm::Nan, fM2 = vrm::Nan, fN = vrm::Nan;
};

class GeneralizedWagnerDescriptor : public lenticulars::FamilyDescriptor {
 public:
  GeneralizedWagnerDescriptor();
};

// The presets' seven parameters: the five numbers and their note hidden, the
// "Variant" choice visible.
std::shared_ptr<ProjectionParameterArray> DefaultWagnerVIIIParameters();
std::shared_ptr<ProjectionParameterArray> DefaultWagnerVIIParameters();

// Turn a preset's Variant into the five numbers; a stored array not of the
// defaults' shape gives the defaults.
class WagnerVIIIParameterInjections : public ParameterInjections {
 public:
  std::shared_ptr<const ProjectionParameterArray> operator()(
      std::shared_ptr<const ProjectionParameterArray> parameters) const override;
};
class WagnerVIIParameterInjections : public ParameterInjections {
 public:
  std::shared_ptr<const ProjectionParameterArray> operator()(
      std::shared_ptr<const ProjectionParameterArray> parameters) const override;
};

class WagnerVIIIDescriptor : public SpecializationDescriptor {
 public:
  WagnerVIIIDescriptor(const ProjectionDescriptorPtr& parent, ProjectionFactoryPtr factory);
};
class WagnerVIIDescriptor : public SpecializationDescriptor {
 public:
  WagnerVIIDescriptor(const ProjectionDescriptorPtr& parent, ProjectionFactoryPtr factory);
};

// Look "generalized Wagner" up: ProjectionManagerError 1 while it is not built.
ProjectionDescriptorPtr GetWagnerVIII();
ProjectionDescriptorPtr GetWagnerVII();

// ===========================================================================
// Winkel tripel: the mean of the equirectangular projection with standard
// parallel phi1 and the Aitoff projection; "Usage" picks cos phi1 = 2/pi
// ("Winkel") or phi1 = 40 degrees ("Bartholomew"). Inverted numerically.

class WinkelTripelEquatorial : public Projection {
 public:
  WinkelTripelEquatorial(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                         const ProjectionCenter& centerSetting,
                         std::shared_ptr<const ProjectionParameterArray> parameters, ProjectionTraitsSet traits)
      : Projection(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits) {
    Initialize();
  }
  WinkelTripelEquatorial(const WinkelTripelEquatorial& source) : Projection(source) { Initialize(); }

  double CosParallel() const { return fCosPhi1; }

 protected:
  using Projection::FImpl;
  Vector2 FImpl(const SphericalCycle& p) const override;
  void SetBoundariesImpl() override;
  std::shared_ptr<IProjection> CloneImpl() const override;

 private:
  void Initialize();

  double fCosPhi1 = vrm::Nan;
};

class WinkelTripelDescriptor : public lenticulars::FamilyDescriptor {
 public:
  WinkelTripelDescriptor();
};

// ===========================================================================
// Tri-optimal: x = lambda (c0 + c1 phi^2 + c2 lambda^2 phi^2 + c3 phi^4),
// y = phi (c4 + c5 lambda^2 + c6 phi^2 + c7 lambda^4 + c8 lambda^2 phi^2 + c9 phi^4).
// Filed under "Miscellaneous". Inverted numerically.

class TriOptimalEquatorial : public Projection {
 public:
  TriOptimalEquatorial(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                       const ProjectionCenter& centerSetting,
                       std::shared_ptr<const ProjectionParameterArray> parameters, ProjectionTraitsSet traits)
      : Projection(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits) {
    Initialize();
  }
  TriOptimalEquatorial(const TriOptimalEquatorial& source) : Projection(source) { Initialize(); }

 protected:
  using Projection::FImpl;
  Vector2 FImpl(const SphericalCycle& p) const override;
  void SetBoundariesImpl() override;
  std::shared_ptr<IProjection> CloneImpl() const override;

 private:
  void Initialize();

  double fC[10] = {};
};

class TriOptimalDescriptor : public lenticulars::FamilyDescriptor {
 public:
  TriOptimalDescriptor();
};

// ===========================================================================
// Hammer, generalised by the parallel curvature W: the Lambert azimuthal
// equal-area projection of (phi, W lambda) stretched by 1/W in x. W = 1/2 is
// Hammer's projection, W = 1 the whole-sphere azimuthal one, W = 0 the limit
// x = lambda b cos phi, y = b sin phi with b = sqrt(2 / (1 + cos phi)).
// Equal-area for every W. Eckert-Greifendorff is its preset with W = 1/4;
// Briesemeister is its W = 1/2 stretched by sqrt(7/8) in x and sqrt(8/7) in y.

class HammerEquatorial : public Projection {
 public:
  // ProjectionFactoryError 5 for a curvature that is not a finite number.
  HammerEquatorial(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                   const ProjectionCenter& centerSetting, std::shared_ptr<const ProjectionParameterArray> parameters,
                   ProjectionTraitsSet traits)
      : Projection(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits) {
    Initialize();
  }
  HammerEquatorial(const HammerEquatorial& source) : Projection(source) { Initialize(); }

  double W() const { return fW; }

 protected:
  // NaN beyond u^2 + v^2 = 1; for W < 1 a point beyond the outline may give a
  // longitude beyond +-pi (up to pi/W).
  SphericalCycle FImpl(const Vector2& p) const override;
  Vector2 FImpl(const SphericalCycle& p) const override;
  // The circle of radius 2 above W = 0.999999, else the traced meridians.
  void SetBoundariesImpl() override;
  std::shared_ptr<IProjection> CloneImpl() const override;
  // Reads W (0.5 unless parameter 0 is a real) and builds the outline. The
  // constructors call it as the Hammer's own, also under a Briesemeister.
  virtual void Initialize();

 private:
  double fW = vrm::Nan;
  double fInvW = vrm::Nan;
};

class BriesemeisterEquatorial : public HammerEquatorial {
 public:
  static constexpr double kXScale = 0.9354143466934853;  // sqrt(7/8)
  static constexpr double kYScale = 1.0690449676496976;  // sqrt(8/7)

  BriesemeisterEquatorial(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                          const ProjectionCenter& centerSetting,
                          std::shared_ptr<const ProjectionParameterArray> parameters, ProjectionTraitsSet traits)
      : HammerEquatorial(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits) {}
  BriesemeisterEquatorial(const BriesemeisterEquatorial& source) : HammerEquatorial(source) {}

 protected:
  SphericalCycle FImpl(const Vector2& p) const override;
  Vector2 FImpl(const SphericalCycle& p) const override;
  std::shared_ptr<IProjection> CloneImpl() const override;
};

// A curvature filter: accepts [0, Self::kMaximum]; the fallback is 0.25. Equal
// only to a filter of its own class.
template <class Self>
class CurvatureFilter : public RealFilter {
 public:
  bool operator==(const RealFilter& other) const override { return typeid(other) == typeid(Self); }
  bool Verify(const double& value) const override { return value >= 0 && value <= Self::kMaximum; }
  bool Verify(const double& value, double* corrected) const override {
    const bool ok = Verify(value);
    *corrected = ok ? value : 0.25;
    return ok;
  }

 protected:
  CurvatureFilter() = default;
  CurvatureFilter(const CurvatureFilter&) = default;
  explicit CurvatureFilter(PersistIStream& is) : RealFilter(is) {}
};

// The curvature of "Hammer".
class HammerFittingFilter : public CurvatureFilter<HammerFittingFilter> {
  VRM_PARAMETER_FILTER_CLASS(HammerFittingFilter, CurvatureFilter)
  static constexpr double kMaximum = 1;
};

// The curvature of "Eckert-Greifendorff" and "Briesemeister".
class EckertFittingFilter : public CurvatureFilter<EckertFittingFilter> {
  VRM_PARAMETER_FILTER_CLASS(EckertFittingFilter, CurvatureFilter)
  static constexpr double kMaximum = 0.5;
};

// Read a stored filter; only version 3.0.0.0.
struct RPOC_HammerFittingFilter {
  static IPersistable* Factory(PersistIStream& is) { return new HammerFittingFilter(is); }
};
struct RPOC_EckertFittingFilter {
  static IPersistable* Factory(PersistIStream& is) { return new EckertFittingFilter(is); }
};

class HammerDescriptor : public lenticulars::FamilyDescriptor {
 public:
  HammerDescriptor();
};

class EckertGreifendorffDescriptor : public SpecializationDescriptor {
 public:
  EckertGreifendorffDescriptor(const ProjectionDescriptorPtr& parent, ProjectionFactoryPtr factory);
};

// Look "Hammer" up: ProjectionManagerError 1 while it is not built.
ProjectionDescriptorPtr GetEckertGreifendorff();

class BriesemeisterDescriptor : public lenticulars::FamilyDescriptor {
 public:
  BriesemeisterDescriptor();
};

// ===========================================================================
// Aitoff-Wagner (Wagner IX): the Aitoff construction on 7/9 phi and 5/18 lambda,
// stretched by 1.28571 in y and 3.6 in x. Inverted numerically.

class AitoffWagnerEquatorial : public Projection {
 public:
  AitoffWagnerEquatorial(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                         const ProjectionCenter& centerSetting,
                         std::shared_ptr<const ProjectionParameterArray> parameters, ProjectionTraitsSet traits)
      : Projection(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits) {
    Initialize();
  }
  AitoffWagnerEquatorial(const AitoffWagnerEquatorial& source) : Projection(source) { Initialize(); }

 protected:
  using Projection::FImpl;
  Vector2 FImpl(const SphericalCycle& p) const override;
  void SetBoundariesImpl() override;
  std::shared_ptr<IProjection> CloneImpl() const override;

 private:
  void Initialize();

  double fYScale = vrm::Nan, fXScale = vrm::Nan, fLambdaFactor = vrm::Nan, fPhiFactor = vrm::Nan;
};

class AitoffWagnerDescriptor : public lenticulars::FamilyDescriptor {
 public:
  AitoffWagnerDescriptor();
};

// ===========================================================================
// Aitoff: the azimuthal equidistant projection of (phi, lambda/2) doubled in x:
// D = acos(cos phi cos(lambda/2)), s = sin phi / sin D, x = 2 D sqrt(1 - s^2),
// y = D s. Inverted numerically.

class AitoffEquatorial : public Projection {
 public:
  AitoffEquatorial(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                   const ProjectionCenter& centerSetting, std::shared_ptr<const ProjectionParameterArray> parameters,
                   ProjectionTraitsSet traits)
      : Projection(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits) {
    Initialize();
  }
  AitoffEquatorial(const AitoffEquatorial& source) : Projection(source) { Initialize(); }

 protected:
  using Projection::FImpl;
  Vector2 FImpl(const SphericalCycle& p) const override;
  void SetBoundariesImpl() override;
  std::shared_ptr<IProjection> CloneImpl() const override;

 private:
  void Initialize() { SetBoundariesImpl(); }
};

class AitoffDescriptor : public lenticulars::FamilyDescriptor {
 public:
  AitoffDescriptor();
};
