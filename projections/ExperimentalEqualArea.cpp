// The experimental equal-area projection of the conic class: the Bonne of standard
// parallel 90 degrees, traced as a pseudocylindric outline.
#include "ExperimentalEqualArea.h"

#include "EquatorialDescriptor.h"
#include "ProjectionManager.h"
#include "ProjectionOutlines.h"
#include "Pseudoconics.h"

void ExperimentalEquatorial::Initialize() {
  const auto sphere = std::make_shared<const Datum>(DefaultSphericalDatum());
  // The Bonne takes its latitude of origin too: the equator, as for a standard parallel alone.
  auto bonneParameters = std::make_shared<ProjectionParameterArray>();
  conics::PushLatitude(*bonneParameters, "Latitude of origin", 0, std::make_shared<StandardParallelWithPolesFilter>());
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

class ExperimentalDescriptor : public EquatorialDescriptor<ExperimentalEquatorial> {
 public:
  ExperimentalDescriptor() : EquatorialDescriptor("Experimental equal-area", "Experimental", NewConic(), ProjectionTraitsSet()) {}
};

}  // namespace

ProjectionDescriptorPtr GetExperimental() { return std::make_shared<ExperimentalDescriptor>(); }
