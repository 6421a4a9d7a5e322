// The conic family: Albers equal-area and equidistant conics (each on the
// sphere and the ellipsoid) and the preset "Lambert equal-area conic".
#include "Conics.h"

#include "ProjectionManager.h"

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
                                                  const char* menuName, ProjectionTraitsSet traits) {
  std::shared_ptr<IProjectionFactory> factory = base->DefaultAspect()->Clone();
  std::shared_ptr<ProjectionParameterArray> parameters = factory->GetDefaultParameters()->Clone();
  ProjectionInvariants invariants(*parameters);
  for (const PresetSetting& s : settings) {
    auto value = std::dynamic_pointer_cast<LatitudeParameterValue>((*parameters)[s.index]->Clone());
    value->Set(vrm::Degrees(s.degrees));
    (*parameters)[s.index] = value;
  }
  for (unsigned long index : fixed) invariants.ProhibitParameter(true, index);
  const std::shared_ptr<const Aspect> aspect = factory->GetAspect();
  factory->Initialize(kVersion, aspect->GetProjectionAspect(), *aspect->GetAspectDatum(), parameters, AltNames(name),
                      AltNames(menuName), invariants, std::make_shared<GlobalUserPathSpec>(), factory->DefaultPolicy(),
                      factory->DefaultCenter(), traits, factory->DefaultInterruption(), factory->DefaultPrimeMeridian(),
                      nullptr);
  return factory;
}

}  // namespace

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
                               "Lambert equal-area", ProjectionTraitsSet(ProjectionTraits::IsAuthalic));
  return std::make_shared<LambertEAConicDescriptor>(base, std::move(factory));
}

// ===========================================================================
// Registration, in one table

namespace {
const bool kRegistered = [] {
  ProjectionDescriptors::Register(GetLambertEAConic);
  ProjectionDescriptors::Register([] { return std::make_shared<EquidistantConicDescriptor>(); });
  ProjectionDescriptors::Register([] { return std::make_shared<AlbersDescriptor>(); });
  return true;
}();
}  // namespace
