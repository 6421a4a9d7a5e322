// The conic family: Albers equal-area, equidistant and Lambert conformal conics
// (each on the sphere and the ellipsoid) and the presets "Herschel conformal
// conic" and "Lambert equal-area conic".
#include "Conics.h"

#include "BoundingPlaneCurves.h"
#include "IPlanePath.h"
#include "ProjectionManager.h"
#include "ThreadStuff.h"

using namespace conics;

namespace {

// A preset: a clone of the base's default factory with some parameters set and fixed.
struct PresetSetting {
  unsigned long index;
  double degrees;
};

std::shared_ptr<IProjectionFactory> PresetFactory(const ProjectionDescriptorPtr& base,
                                                  std::initializer_list<PresetSetting> settings,
                                                  std::initializer_list<unsigned long> fixed, const char* name,
                                                  const char* menuName, ProjectionTraitsSet traits,
                                                  std::shared_ptr<const UserPathSpec> boundary) {
  std::shared_ptr<IProjectionFactory> factory = base->DefaultAspect()->Clone();
  std::shared_ptr<ProjectionParameterArray> parameters = factory->GetDefaultParameters()->Clone();
  ProjectionInvariants invariants(*parameters);
  for (const PresetSetting& s : settings) {
    auto value = std::dynamic_pointer_cast<LatitudeParameterValue>((*parameters)[s.index]->Clone());
    value->Set(vrm::Degrees(s.degrees));
    (*parameters)[s.index] = value;
  }
  for (unsigned long index : fixed) invariants.ProhibitParameter(true, index);
  InitializePreset(*factory, parameters, invariants, AltNames(name), AltNames(menuName), traits, std::move(boundary));
  return factory;
}

}  // namespace

void conics::InitializePreset(IProjectionFactory& factory, std::shared_ptr<ProjectionParameterArray> parameters,
                              const ProjectionInvariants& invariants, ProjectionNameListPtr monikers,
                              ProjectionNameListPtr menuMonikers, ProjectionTraitsSet traits,
                              std::shared_ptr<const UserPathSpec> boundary) {
  const std::shared_ptr<const Aspect> aspect = factory.GetAspect();
  factory.Initialize(kVersion, aspect->GetProjectionAspect(), *aspect->GetAspectDatum(), std::move(parameters),
                     std::move(monikers), std::move(menuMonikers), invariants, std::move(boundary),
                     factory.DefaultPolicy(), factory.DefaultCenter(), traits, factory.DefaultInterruption(),
                     factory.DefaultPrimeMeridian(), nullptr);
}

PlanePathListPtr ConformalBoundary(const ForwardTransformation* f, double n, vrm::Latitude& lower,
                                   vrm::Latitude& upper) {
  using BoundingPlaneCurves::NewMeridian;
  using BoundingPlaneCurves::NewParallel;
  constexpr double eps = 3.552713678800501e-15;
  const double east = vrm::pi - eps;
  if (n < 0) {
    upper = kHalfPi - 1e-5;
    lower = n > -0.2 ? -kHalfPi + 1e-5 * (1 + 5 * n) * (1 + 5 * n) : -kHalfPi;
    return OutlinePath({NewMeridian(f, -vrm::pi, lower + eps, upper),
                        NewParallel(f, upper, -vrm::pi, east, BoundingPlaneCurves::East),
                        NewMeridian(f, east, upper, lower + eps),
                        NewParallel(f, lower + eps, east, -vrm::pi, BoundingPlaneCurves::West)});
  }
  lower = -kHalfPi + 1e-5;
  upper = n < 0.2 ? kHalfPi - 1e-5 * (1 - 5 * n) * (1 - 5 * n) : kHalfPi;
  return OutlinePath({NewMeridian(f, -vrm::pi, lower, upper - eps),
                      NewParallel(f, upper - eps, -vrm::pi, east, BoundingPlaneCurves::East),
                      NewMeridian(f, east, upper - eps, lower),
                      NewParallel(f, lower, east, -vrm::pi, BoundingPlaneCurves::West)});
}

namespace {
// Its own defaults, centred on (0, 0).
std::shared_ptr<IProjection> NewDelegate(const ProjectionFactoryPtr& factory, std::shared_ptr<const Datum> datum) {
  const std::shared_ptr<IProjectionFactory> copy = factory->Clone();
  return copy->New(std::move(datum), OriginCenter(), OriginCenter(), copy->GetDefaultParameters()->Clone());
}
}  // namespace

void LambertEquatorial::Initialize() {
  const ConicParallels p = ReadParallels(*this);
  if (p.Cylindric()) {
    const ProjectionDescriptorPtr mercator = GetProjectionByName(UTF8String("Mercator"));
    SetMercator(NewDelegate(mercator->DefaultAspect(), Const().datum), vrm::Cos(vrm::Radians(p.phi1)), p.phi0);
  } else {
    auto tanHalf = [](double phi) { return vrm::Tan(vrm::Radians(vrm::pi / 4 + phi / 2)); };
    const double n = p.Tangent() ? vrm::Sin(vrm::Radians(p.phi1))
                                 : vrm::Ln(vrm::Cos(vrm::Radians(p.phi1)) / vrm::Cos(vrm::Radians(p.phi2))) /
                                       vrm::Ln(tanHalf(p.phi2) / tanHalf(p.phi1));
    const double f = vrm::Cos(vrm::Radians(p.phi1)) * vrm::Power(tanHalf(p.phi1), n) * (1 / n);
    SetCone(n, f, f / vrm::Power(tanHalf(p.phi0), n));
  }
  SetBoundariesImpl();
}

void LambertEllipsoidalEquatorial::Initialize(const Moduli& moduli) {
  fModuli = moduli;
  const ConicParallels p = ReadParallels(*this);
  const double e = fModuli.k;
  auto m = [e](double phi) {
    const double es = e * vrm::Sin(vrm::Radians(phi));
    return vrm::Cos(vrm::Radians(phi)) / std::sqrt(1 - es * es);
  };
  if (p.Cylindric()) {
    const ProjectionDescriptorPtr mercator = GetProjectionByName(UTF8String("ellipsoidal Mercator"));
    const ProjectionFactoryPtr factory = mercator->Aspects()->MatchAspect(
        OriginCenter(), *Const().datum, AuxiliaryLatitudes::None, IProjection::Version(IProjection::kBaseVersion));
    if (!factory) throw ProjectionError(ProjectionError::eMissingDependentProjection);
    const double s1 = vrm::Sin(vrm::Radians(p.phi1));
    SetMercator(NewDelegate(factory, Const().datum),
                vrm::Cos(vrm::Radians(p.phi1)) / std::sqrt(1 - Const().datum->ESquared() * s1 * s1), p.phi0);
  } else {
    const double n = p.Tangent() ? vrm::Sin(vrm::Radians(p.phi1))
                                 : (vrm::Ln(m(p.phi1)) - vrm::Ln(m(p.phi2))) / (LnT(p.phi1) - LnT(p.phi2));
    const double f = m(p.phi1) / (n * vrm::Exp(n * LnT(p.phi1)));
    SetCone(n, f, f * vrm::Exp(n * LnT(p.phi0)));
  }
  SetBoundariesImpl();
}

SphericalCycle LambertEllipsoidalEquatorial::FImpl(const Vector2& p) const {
  if (std::isnan(p.x) || std::isnan(p.y)) return SphericalCycle(NAN, NAN);
  if (fDelegate) return MercatorInverse(p);
  double theta, r;
  ConePolar(p, &theta, &r);
  const double t = vrm::Power(r, fNInv);
  const double guess = kHalfPi - 2 * vrm::Atan(t);
  const LambertPhiIter f(fModuli.k, t);
  const double phi = fN > 0 ? Root(fLower, guess, kHalfPi, 1e-11, f, NAN, NAN)
                            : Root(-kHalfPi, guess, fUpper, 1e-11, f, NAN, NAN);
  // Off the map Root answers its best guess: it counts only with a small residual.
  if (!(std::fabs(f(phi)) <= 1e-9)) return SphericalCycle(NAN, NAN);
  return SphericalCycle(phi, theta * fNInv);
}

class LambertDescriptor : public ProjectionDescriptor {
 public:
  LambertDescriptor()
      : ProjectionDescriptor(kVersion, UTF8String("Lambert conformal conic"), UTF8String("Lambert conformal"),
                             UTF8String(), NewConic(), std::make_shared<AspectList>()) {
    const ProjectionTraitsSet traits = ProjectionTraitsSet(ProjectionTraits::HasInverse) | ProjectionTraits::IsConformal;
    AddLambertAspect<LambertEquatorial>(DatumModels::Spherical,
                                        AltNames("Lambert conformal conic", "Harding", "conical orthomorphic"),
                                        AltNames("Lambert conformal", "Harding", "conical orthomorphic"), traits);
    AddLambertAspect<LambertEllipsoidalEquatorial>(
        DatumModels::Ellipsoidal, AltNames("ellipsoidal Lambert conformal conic", "Gauss conformal conic", "Boole"),
        AltNames("ellipsoidal Lambert conformal", "Gauss", "Boole"), traits);
  }

 private:
  template <class T>
  void AddLambertAspect(DatumModels model, ProjectionNameListPtr monikers, ProjectionNameListPtr menuMonikers,
                        ProjectionTraitsSet traits) {
    AddAspect<T>(AspectsToFill(), Aspect::ProjectionAspects::Equatorial, AspectDatum(model), ConicParameters(0, 30, 60),
                 std::move(monikers), std::move(menuMonikers),
                 std::make_shared<SmallCircleUserPathSpec>(SphericalDegrees(90, 0), vrm::Degrees(120)), OriginCenter(),
                 traits, IInterruption::NewNil(), 0, vrm::Longitude(0), nullptr);
  }
};

class HerschelDescriptor : public SpecializationDescriptor {
 public:
  HerschelDescriptor(const ProjectionDescriptorPtr& parent, ProjectionFactoryPtr factory)
      : SpecializationDescriptor(kVersion, UTF8String("Herschel conformal conic"), UTF8String("Herschel"), UTF8String(),
                                 parent, std::move(factory)) {}
};

ProjectionDescriptorPtr GetHerschelConic() {
  const ProjectionDescriptorPtr base = GetProjectionByName(UTF8String("Lambert conformal conic"));
  const double v = vrm::Asin(1.0 / 3) * 57.29577951308232;
  auto factory = PresetFactory(base, {{0, v}, {1, v}, {2, v}}, {1, 2}, "Herschel conformal conic", "Herschel",
                               ProjectionTraitsSet(ProjectionTraits::IsConformal),
                               std::make_shared<SmallCircleUserPathSpec>(SphericalDegrees(90, 0), vrm::Degrees(165)));
  return std::make_shared<HerschelDescriptor>(base, std::move(factory));
}

class EquidistantConicDescriptor : public ProjectionDescriptor {
 public:
  EquidistantConicDescriptor()
      : ProjectionDescriptor(kVersion, UTF8String("equidistant conic"), UTF8String("equidistant"), UTF8String(),
                             NewConic(), std::make_shared<AspectList>()) {
    AddConicAspect<EquidistantConicEquatorial>(AspectsToFill(), DatumModels::Spherical, ConicParameters(0, 20, 60),
                                               AltNames("equidistant conic", "simple conic"),
                                               AltNames("equidistant", "simple conic"),
                                               ProjectionTraitsSet(ProjectionTraits::IsEquidistant));
    AddConicAspect<EllipsoidalEquidistantConicEquatorial>(
        AspectsToFill(), DatumModels::Ellipsoidal, ConicParameters(0, 32.5, 47.5), AltNames("equidistant conic"),
        AltNames("equidistant"), ProjectionTraitsSet(ProjectionTraits::IsEquidistant));
  }
};

class AlbersDescriptor : public ProjectionDescriptor {
 public:
  AlbersDescriptor()
      : ProjectionDescriptor(kVersion, UTF8String("Albers equal-area conic"), UTF8String("Albers"), UTF8String(),
                             NewConic(), std::make_shared<AspectList>()) {
    AddConicAspect<AlbersEquatorial>(AspectsToFill(), DatumModels::Spherical, ConicParameters(0, 29.5, 45.5),
                                     AltNames("Albers equal-area conic"), AltNames("Albers"),
                                     ProjectionTraitsSet(ProjectionTraits::HasInverse) | ProjectionTraits::IsAuthalic);
    AddConicAspect<EllipsoidalAlbersEquatorial>(AspectsToFill(), DatumModels::Ellipsoidal,
                                                ConicParameters(0, 29.5, 45.5), AltNames("Albers equal-area conic"),
                                                AltNames("Albers"), ProjectionTraitsSet(ProjectionTraits::IsAuthalic));
  }
};

class LambertEAConicDescriptor : public SpecializationDescriptor {
 public:
  LambertEAConicDescriptor(const ProjectionDescriptorPtr& parent, ProjectionFactoryPtr factory)
      : SpecializationDescriptor(kVersion, UTF8String("Lambert equal-area conic"), UTF8String("Lambert equal-area"),
                                 UTF8String(), parent, std::move(factory)) {}
};

ProjectionDescriptorPtr GetLambertEAConic() {
  const ProjectionDescriptorPtr base = GetProjectionByName(UTF8String("Albers equal-area conic"));
  auto factory = PresetFactory(base, {{0, 45}, {1, 45}, {2, 90}}, {2}, "Lambert equal-area conic",
                               "Lambert equal-area", ProjectionTraitsSet(ProjectionTraits::IsAuthalic),
                               std::make_shared<GlobalUserPathSpec>());
  return std::make_shared<LambertEAConicDescriptor>(base, std::move(factory));
}

// ===========================================================================
// Registration, in one table

namespace {
const bool kRegistered = [] {
  ProjectionDescriptors::Register(GetHerschelConic);
  ProjectionDescriptors::Register(GetLambertEAConic);
  ProjectionDescriptors::Register([] { return std::make_shared<LambertDescriptor>(); });
  ProjectionDescriptors::Register([] { return std::make_shared<EquidistantConicDescriptor>(); });
  ProjectionDescriptors::Register([] { return std::make_shared<AlbersDescriptor>(); });
  return true;
}();
}  // namespace
