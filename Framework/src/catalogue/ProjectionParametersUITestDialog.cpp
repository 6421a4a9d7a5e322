// The developer's test of the projection parameters dialog on a fixed projection.
#include <initializer_list>

#include "AspectList.h"
#include "Datum.h"
#include "Formatting.h"
#include "IProjection.h"
#include "ProjectionDescriptor.h"
#include "ProjectionFactory.h"
#include "ProjectionManager.h"
#include "ProjectionParametersUI.h"

namespace ProjectionParametersUI {

namespace {

// An exact, case-sensitive comparison of the whole name: "gs50" does not match "GS50".
bool IsOneOf(const UTF8String& name, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (name.Units() == n) return true;
  return false;
}

}  // namespace

void TestDialog() {
  const UTF8String name("equidistant conic");
  const ProjectionDescriptorPtr descriptor = GetProjectionByName(name);
  // Checked before the descriptor is used for its aspects below.
  if (!descriptor) throw Formatting::Exception("Unknown projection from test menu.");
  const auto sphere = std::make_shared<const Datum>(UTF8String("Sphere: GRS 1980 authalic"));
  const auto clarke = std::make_shared<const Datum>(UTF8String("Clarke 1866"));

  // These starting values, aspect 0 on the sphere with the centre at 0, 0 and no rotation, stay in
  // force for a name that no branch below matches, as is the case for "equidistant conic".
  unsigned aspect = 0;
  std::shared_ptr<const Datum> datum = sphere;
  ProjectionCenter center(vrm::DegreesLatitude(0), vrm::DegreesLongitude(0), vrm::Degrees(0));
  if (name.Units() == "Mercator") {
    aspect = 2, datum = clarke;
    center = ProjectionCenter(vrm::DegreesLatitude(0), vrm::DegreesLongitude(0), vrm::Degrees(90));
  } else if (IsOneOf(name, {"Peirce quincuncial", "van Leeuwen", "Apple"})) {
    center = ProjectionCenter(vrm::DegreesLatitude(90), vrm::DegreesLongitude(0), vrm::Degrees(0));
  } else if (IsOneOf(name, {"GS50", "Canters EU"})) {
    // Takes the centre from the factory of the chosen aspect, so the aspect has to be settled
    // first.
    center = descriptor->Aspects()->Nth(aspect)->DefaultCenter();
  }
  const ProjectionFactoryPtr factory = descriptor->Aspects()->Nth(aspect);
  const std::shared_ptr<IProjection> projection = factory->New(datum, center, center, factory->GetDefaultParameters());
  // RunDialog puts clones into the array it is given, so it receives a copy and the projection's
  // own array keeps its elements.
  RunDialog(UTF8String("Testing ProjectionParametersUI"), projection->GetParameters()->Clone());
}

}  // namespace ProjectionParametersUI
