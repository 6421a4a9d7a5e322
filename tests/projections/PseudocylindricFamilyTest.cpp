// The whole pseudocylindric registration table: every row a descriptor of the family
// with one equatorial aspect whose projections map and clone.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "Datum.h"
#include "ProjectionChecks.h"
#include "ProjectionManager.h"
#include "Pseudocylindrics.h"

// Builds a registry from PseudocylindricMakers and walks the descriptors it lists, so a new row is
// tested with no edit here but to the count of 78. The first test follows a descriptor from its
// name through its factory to a projection, maps one point and maps it again through a clone. The
// second takes the descriptors whose default aspect has an inverse and sends points of the seam
// and the poles forward and back. Each test builds its own registry, so their order does not
// matter.
TEST(PseudocylindricFamily, EveryRowIsOneEquatorialAspectThatMapsAndClones) {
  ProjectionRegistry registry(PseudocylindricMakers());
  std::vector<ProjectionDescriptorPtr> descriptors;
  registry.GetAllProjectionDescriptors(descriptors);
  ASSERT_EQ(descriptors.size(), 78u);
  std::set<UTF8String> names;
  const auto datum = std::make_shared<Datum>(DefaultSphericalDatum());
  const SphericalCycle point(0.5, 1.0);
  for (const ProjectionDescriptorPtr& d : descriptors) {
    const std::string name = d->FullName().c_str();
    names.insert(d->FullName());
    // Pointers are compared: the lookup has to return the very descriptor that was listed, not an
    // equal one.
    EXPECT_EQ(registry.GetProjectionByName(d->FullName()), d) << name;
    EXPECT_EQ(d->GetVersion(), 768) << name;
    EXPECT_EQ(d->ProjectionClass()->Name(), NewPseudocylindric()->Name()) << name;
    ASSERT_EQ(d->Aspects()->Count(), 1u) << name;
    const ProjectionFactoryPtr factory = d->DefaultAspect();
    EXPECT_EQ(factory->GetAspect()->GetProjectionAspect(), Aspect::ProjectionAspects::Equatorial) << name;
    const ProjectionCenter centre = factory->DefaultCenter();
    const auto projection = factory->New(datum, centre, centre, factory->GetDefaultParameters());
    const Vector2 v = (*projection)(point);
    EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y)) << name;
    const Vector2 w = (*projection->Clone())(point);
    // Exact equality, because a clone with the same constants repeats the same arithmetic to the
    // last bit.
    EXPECT_EQ(v.x, w.x) << name;
    EXPECT_EQ(v.y, w.y) << name;
  }
  EXPECT_EQ(names.size(), 78u);
  EXPECT_EQ(registry.GetProjectionByName(UTF8String("Hufnagel II"))->ParentName(), UTF8String("Hufnagel"));
}

// Every closed-form inverse of the family takes the bounding meridians back to +-180 degrees
// and its poles back to the poles.
TEST(PseudocylindricFamily, ClosedFormInversesTakeTheSeamAndThePolesBack) {
  ProjectionRegistry registry(PseudocylindricMakers());
  std::vector<ProjectionDescriptorPtr> descriptors;
  registry.GetAllProjectionDescriptors(descriptors);
  for (const ProjectionDescriptorPtr& d : descriptors) {
    if (!d->DefaultAspect()->HasInverse()) continue;
    const std::string name = d->FullName().c_str();
    const auto p = projection_checks::OnSphere(*d, nullptr, pseudocylindrics::OriginCentre());
    projection_checks::ExpectSeamInverts(*p, name);
    for (double pole : {90.0, -90.0})
      for (double lambda : {-180.0, -30.0, 0.0, 120.0, 180.0}) {
        // Only the latitude is compared: where a pole is drawn as a point, the five longitudes
        // share one plane point and cannot be told apart.
        const SphericalCycle back = (*p)(projection_checks::At(*p, pole, lambda));
        EXPECT_NEAR(back.phi, pole * vrm::toRadians, 1e-8) << name << " at " << pole << ", " << lambda;
      }
  }
}
