// The experimental equal-area projection against PROJ's Bonne, its descriptor, and the
// experimental projections' absence from the registry.
#include "ExperimentalEqualArea.h"

#include <gtest/gtest.h>

#include "MessageOf.h"
#include "ProjectionChecks.h"
#include "ProjectionClass.h"
#include "ProjectionManager.h"

using namespace projection_checks;

TEST(ExperimentalEqualArea, IsTheBonneOfThePole) {
  const auto p = OnSphere(*GetExperimental());
  // PROJ's Bonne puts the pole at its origin; ours, with the equator as origin, half a turn higher.
  ExpectProjGrid(*p, "+proj=bonne +lat_1=90 +R=1", 1e-12, ProjGrid{90, 7.5, 180, 15}, 1, M_PI / 2);
  EXPECT_TRUE(NoPointAt((*p)(SphericalCycle(1.6, 0))));
  EXPECT_TRUE(NoPointAt((*p)(SphericalCycle(0, 3.2))));
  // A clone looks both projections up again and maps alike.
  const auto clone = p->Clone();
  EXPECT_EQ(At(*clone, 40, 100).x, At(*p, 40, 100).x);
  EXPECT_EQ(ClosedOutlineCurves(*p) > 0, true);
}

TEST(ExperimentalEqualArea, DescriptorIsAConicWithoutTraits) {
  const auto d = GetExperimental();
  const auto f = ExpectCatalogueEntry(*d, "Experimental equal-area", "Experimental", "", 0, 0);
  EXPECT_TRUE(*d->ProjectionClass() == *NewConic());
  const auto p = OnSphere(*d);
  EXPECT_FALSE(p->IsAuthalic() || p->IsConformal() || p->IsEquidistant() || p->HasInverse() || p->HasPartials());
}

TEST(ExperimentalEqualArea, ExperimentsAreNotRegistered) {
  for (const char* name : {"Test Projection", "Test 2 Projection", "Experimental equal-area"})
    EXPECT_EQ(CodeOf<ProjectionManagerError>([&] { GetProjectionByName(UTF8String(name)); }), 1) << name;
}
