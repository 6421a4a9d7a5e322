// The experimental equal-area projection of the conic class: the Bonne of standard
// parallel 90 degrees, traced as a pseudocylindric outline.
#include "ExperimentalEqualArea.h"

#include "AspectList.h"
#include "Interruption.h"
#include "ProjectionClass.h"
#include "ProjectionFactory.h"
#include "ProjectionManager.h"
#include "ProjectionOutlines.h"
#include "Pseudoconics.h"
#include "UserPathSpec.h"

ExperimentalEquatorial::ExperimentalEquatorial(std::shared_ptr<const Datum> datum,
                                               const ProjectionCenter& aspectCenter,
                                               const ProjectionCenter& centerSetting,
                                               std::shared_ptr<const ProjectionParameterArray> parameters,
                                               ProjectionTraitsSet traits)
    : Projection(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits) {
  Initialize();
}

ExperimentalEquatorial::ExperimentalEquatorial(const ExperimentalEquatorial& source) : Projection(source) {
  Initialize();
}

std::shared_ptr<IProjection> ExperimentalEquatorial::CloneImpl() const {
  return std::make_shared<ExperimentalEquatorial>(*this);
}

void ExperimentalEquatorial::Initialize() {
  const auto sphere = std::make_shared<const Datum>(DefaultSphericalDatum());
  auto bonneParameters = std::make_shared<ProjectionParameterArray>();
  conics::PushLatitude(*bonneParameters, "Standard parallel", 90,
                       std::make_shared<StandardParallelWithPolesFilter>());
  fBonne = GetNamedProjectionPtr(UTF8String("Bonne"), sphere, 0, bonneParameters);

  auto heartParameters = std::make_shared<ProjectionParameterArray>();
  conics::PushLatitude(*heartParameters, "Standard parallel", 85, std::make_shared<StandardParallelFilter>());
  heartParameters->push_back(std::make_shared<RealParameterValue>(UTF8String("Meridian duplication factor x >> 0"),
                                                                  1.2, std::make_shared<HeartFittingFilter>()),
                             true, true);
  fHeart = GetNamedProjectionPtr(UTF8String("heart"), sphere, 0, heartParameters);
  SetBoundariesImpl();
}

Vector2 ExperimentalEquatorial::FImpl(const SphericalCycle& p) const { return (*fBonne)(p); }

void ExperimentalEquatorial::SetBoundariesImpl() { SetBounds(GetPseudocylindricPath(this)); }

namespace {

class ExperimentalDescriptor : public ProjectionDescriptor {
 public:
  ExperimentalDescriptor()
      : ProjectionDescriptor(768, UTF8String("Experimental equal-area"), UTF8String("Experimental"), UTF8String(),
                             NewConic(), std::make_shared<AspectList>()) {
    AddAspect<ExperimentalEquatorial>(
        AspectsToFill(), Aspect::ProjectionAspects::Equatorial, AspectDatum(DatumModels::Spherical),
        std::make_shared<ProjectionParameterArray>(), AltNames("Experimental equal-area"), AltNames("Experimental"),
        std::make_shared<GlobalUserPathSpec>(), ProjectionCenter(vrm::Latitude(0), vrm::Longitude(0), vrm::Radians(0)),
        ProjectionTraitsSet(), IInterruption::NewNil(), 0, vrm::Longitude(0), nullptr);
  }
};

}  // namespace

ProjectionDescriptorPtr GetExperimental() { return std::make_shared<ExperimentalDescriptor>(); }
