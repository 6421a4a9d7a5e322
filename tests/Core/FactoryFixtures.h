#pragma once
// Small factories, parameters and descriptors for the factory and registry tests.
#include <memory>

#include "Interruption.h"
#include "Projection.h"
#include "ProjectionDescriptor.h"
#include "UserPathSpec.h"

// Plate carrée of the unit sphere, built as factories build projections.
class FixtureProjection : public Projection {
 public:
  FixtureProjection(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                    const ProjectionCenter& centerSetting, std::shared_ptr<const ProjectionParameterArray> parameters,
                    ProjectionTraitsSet traits)
      : Projection(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits) {}

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override { return Vector2(p.lambda, p.phi); }
  using Projection::FImpl;
  void SetBoundariesImpl() override {}
  std::shared_ptr<IProjection> CloneImpl() const override { return std::make_shared<FixtureProjection>(*this); }
};

inline ProjectionCenter CentreDeg(double phi, double lambda, double spin) {
  return ProjectionCenter(vrm::DegreesLatitude(phi), vrm::DegreesLongitude(lambda), vrm::Degrees(spin));
}

// A real "Scale" and a boolean "Flag".
inline std::shared_ptr<ProjectionParameterArray> FixtureParameters(double scale = 1, bool flag = true) {
  auto parameters = std::make_shared<ProjectionParameterArray>();
  parameters->push_back(std::make_shared<RealParameterValue>(UTF8String("Scale"), scale), true, true);
  parameters->push_back(std::make_shared<BooleanParameterValue>(UTF8String("Flag"), flag), true, true);
  return parameters;
}

// The centre at latitude "Scale" degrees, longitude 20.
class ScaleCentre : public ParametricCenter {
 public:
  ProjectionCenter operator()(const ProjectionParameterArray& parameters) const override {
    return CentreDeg(dynamic_cast<const RealParameterValue&>(*parameters[0]).Get(), 20, 0);
  }
};

// A parametric aspect of FixtureProjection centred by ScaleCentre.
inline uint64_t AddParametricAspect(const std::shared_ptr<AspectList>& aspects, ProjectionNameListPtr monikers) {
  return AddAspect<FixtureProjection>(aspects, Aspect::ProjectionAspects::Parametric,
                                      AspectDatum(DatumModels::Spherical), FixtureParameters(30), monikers, monikers,
                                      std::make_shared<GlobalUserPathSpec>(), CentreDeg(0, 10, 0),
                                      ProjectionTraitsSet(), IInterruption::NewNil(), 0, vrm::Longitude(0),
                                      std::make_shared<ScaleCentre>());
}

// One spherical equatorial aspect of FixtureProjection centred at (0, 10, 0).
inline uint64_t AddFixtureAspect(const std::shared_ptr<AspectList>& aspects, ProjectionNameListPtr monikers,
                                 ProjectionNameListPtr menuMonikers,
                                 std::shared_ptr<const ProjectionParameterArray> parameters = FixtureParameters()) {
  return AddAspect<FixtureProjection>(aspects, Aspect::ProjectionAspects::Equatorial,
                                      AspectDatum(DatumModels::Spherical), std::move(parameters), std::move(monikers),
                                      std::move(menuMonikers), std::make_shared<GlobalUserPathSpec>(),
                                      CentreDeg(0, 10, 0), ProjectionTraitsSet(ProjectionTraits::HasInverse),
                                      IInterruption::NewNil(), 0, vrm::Longitude(0), nullptr);
}

// A descriptor whose aspect i has the monikers of names[i] (menu monikers the same).
class FixtureDescriptor : public ProjectionDescriptor {
 public:
  FixtureDescriptor(const char* fullName, std::vector<ProjectionNameListPtr> names, const char* family = "fixtures")
      : ProjectionDescriptor(768, UTF8String(fullName), UTF8String(fullName), UTF8String(family), NewMiscellaneous(),
                             std::make_shared<AspectList>()) {
    for (const ProjectionNameListPtr& monikers : names) AddFixtureAspect(AspectsToFill(), monikers, monikers);
  }
  // For fixtures that add older versions of an aspect.
  using ProjectionDescriptor::AspectsToFill;
};
