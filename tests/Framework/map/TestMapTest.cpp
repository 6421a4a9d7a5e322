/*
 * Checks the map records that TestMap builds from a projection name and a variant number. Built
 * makes a record, and FactoryOf fetches the factory of the projection's first aspect, so that
 * defaults are compared with their source and not with copied values. The tests cover the plain
 * defaults, the set-ups of particular projections, the distortion ranges and the user's own
 * graticule. The fixture keeps default databases out of every test, and the last test changes
 * shared preferences that it has to put back.
 */
#include "TestMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "AspectList.h"
#include "BoundaryUtils.h"
#include "Datum.h"
#include "FrameworkServices.h"
#include "Graticule.h"
#include "MessageOf.h"
#include "NewMapFixtures.h"
#include "NewMapPreferences.h"
#include "ProjectionDescriptor.h"
#include "ProjectionManager.h"
#include "ProjectionParameters.h"
#include "UserPath.h"
#include "UserPathSpec.h"

namespace {

using MapPageItemChurnDescriptor::Map;

// Multiplies degrees into radians, the unit in which centres and angles are stored.
constexpr double kDegree = vrm::pi / 180;

Map Built(const char* name, uint32_t variant = 0, MapPageItemChurnDescriptor::DescriptorKind kind =
                                                      MapPageItemChurnDescriptor::kRasterReprojection) {
  Map record;
  TestMap(kind, UTF8String(name), variant, record);
  return record;
}

// Follows the first aspect listed for the name into the descriptor's aspects. The name must be a
// known one, since the result is used at once.
ProjectionFactoryPtr FactoryOf(const char* name) {
  return GetNamedProjection(UTF8String(name))->descriptor->Aspects()->Nth(
      GetNamedProjection(UTF8String(name))->aspects.front());
}

// Takes degrees for readability and compares in radians.
void ExpectCenter(const ProjectionCenter& c, double lat, double lon, double spin) {
  EXPECT_NEAR(c.Phi().Value(), lat * kDegree, 1e-12);
  EXPECT_NEAR(c.Lambda().Value(), lon * kDegree, 1e-12);
  EXPECT_NEAR(c.Spin().Value(), spin * kDegree, 1e-12);
}

class NewMapBuilder : public ::testing::Test {
 protected:
  // Being a fixture member, it is set up before each test body and undone after it, so the
  // databases installed on the machine cannot affect the records.
  ScopedEmptyDefaultDatabases fNoDatabases;
};

TEST_F(NewMapBuilder, NewMapOfTheSinusoidal) {
  const Map m = Built("sinusoidal");
  const ProjectionFactoryPtr f = FactoryOf("sinusoidal");
  EXPECT_EQ(m.kind, MapPageItemChurnDescriptor::kRasterReprojection);
  EXPECT_EQ(m.name.Units(), "sinusoidal");
  EXPECT_TRUE(*m.datum == DefaultSphericalDatum());
  EXPECT_EQ(m.center, f->DefaultCenter());
  // The boundary is a shared pointer, so this asks for the factory's very own object, not merely
  // an equal one.
  EXPECT_EQ(m.boundarySpec, f->DefaultBoundary());
  EXPECT_EQ(m.boundaryPolicy, f->DefaultPolicy());
  EXPECT_EQ(m.parameters, f->GetDefaultParameters());
  EXPECT_EQ(m.interruption, f->DefaultInterruption());
  EXPECT_EQ(m.generalizationKind, Generalization::kDouglasPeucker);
  EXPECT_EQ(m.auxiliaryLatitude, AuxiliaryLatitudes::Unspecified);
  const DistortionSpec& d = *m.distortionSpec;
  EXPECT_EQ(d.GetType(), DistortionSpec::angular);  // equal-area
  EXPECT_EQ(d.GetGradations(), 17);
  EXPECT_EQ(d.GetTransform(), DistortionSpec::infinite);
  EXPECT_EQ(d.GetMinimumAngular().Value(), 0);
  EXPECT_EQ(d.GetMaximumAngular().Value(), vrm::pi);
  EXPECT_EQ(d.GetMinimumArea(), 1);
  EXPECT_TRUE(std::isinf(d.GetMaximumArea()));
  // The sinusoidal's poles are points: both are pruned.
  unsigned count = 0;
  vrm::DegreesLatitude lat;
  // The getter returns whether pruning is set and delivers its values through count and lat, hence
  // the assertion before they are read.
  ASSERT_TRUE(m.graticule->PrimaryPruningNorth(count, lat));
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(lat.Value(), 30);
  ASSERT_TRUE(m.graticule->SecondaryPruningSouth(count, lat));
  EXPECT_EQ(lat.Value(), 15);
  EXPECT_TRUE(m.graticule->PrimaryPruningSouth(count, lat));
  EXPECT_TRUE(m.lineStyles);
  EXPECT_TRUE(m.databases.empty());  // none in the default folder
}

TEST_F(NewMapBuilder, ProjectionSpecificSetUps) {
  // The two escaped bytes are the UTF-8 form of the accented letter. The escape ends by itself, as
  // the following g is no hexadecimal digit.
  const Map gk = Built("Gauss-Kr\xC3\xBCger");
  EXPECT_TRUE(*gk.datum == Datum(UTF8String("WGS 84")));
  ExpectCenter(gk.center, 0, 0, 90);
  // Variant 1 takes the factory's centre and the datum of the aspect's model.
  const Map gk1 = Built("Gauss conformal", 1);
  EXPECT_EQ(gk1.center, FactoryOf("Gauss conformal")->DefaultCenter());
  EXPECT_TRUE(*gk1.datum == Datum(UTF8String("WGS 84")));

  const Map box = Built("ellipsoidal transverse Mercator", 2);
  EXPECT_TRUE(std::dynamic_pointer_cast<const CornersUserPathSpec>(box.boundarySpec));
  // This variant limits the area range to 1.035 but leaves the angular range at its full 180
  // degrees.
  EXPECT_EQ(box.distortionSpec->GetMaximumArea(), 1.035);
  EXPECT_EQ(box.distortionSpec->GetMaximumAngular().Value(), vrm::pi);

  const Map lobes = Built("Gauss-Kr\xC3\xBCger", 3);
  ASSERT_TRUE(std::dynamic_pointer_cast<const XMLUserPathSpec>(lobes.boundarySpec));
  // Parses the boundary text separately, to test which points it encloses without going through
  // the record.
  const auto path = BoundaryUtils::BoundingPathFromXML(TestMapTesting::FourLobeBoundaryXML());
  // The lobes part (45, -90) from the boundary's inside point (0, 0).
  EXPECT_FALSE(path->Inside(Spherical(45 * kDegree, -90 * kDegree)));
  EXPECT_FALSE(path->Inside(Spherical(-45 * kDegree, 90 * kDegree)));
  EXPECT_TRUE(path->Inside(Spherical(0, 0)));
  EXPECT_TRUE(std::isinf(lobes.distortionSpec->GetMaximumArea()));

  // Outside the transverse family a variant changes only the stored number.
  const Map v0 = Built("Mercator"), v1 = Built("Mercator", 1), big = Built("Mercator", 65537);
  EXPECT_EQ(v1.center, v0.center);
  EXPECT_EQ(v1.boundarySpec, v0.boundarySpec);
  EXPECT_EQ(v1.testMapVariant, 1);
  EXPECT_EQ(big.testMapVariant, 1);
  EXPECT_EQ(v0.distortionSpec->GetType(), DistortionSpec::areal);  // conformal
  // A cylindric's poles are lines: no pruning.
  unsigned count = 0;
  vrm::DegreesLatitude lat;
  EXPECT_FALSE(v0.graticule->PrimaryPruningNorth(count, lat));
}

TEST_F(NewMapBuilder, DistortionRanges) {
  // The values agree with 2 * asin((a - 1) / (a + 1)): for 1.2 that is 2 * asin(0.0909), or 10.43
  // degrees, and for 2 it is 2 * asin(1/3), or 38.94.
  EXPECT_NEAR(TestMapTesting::UpperAngle(1.2) / kDegree, 10.4318, 1e-4);
  EXPECT_NEAR(TestMapTesting::UpperAngle(2.0) / kDegree, 38.9424, 1e-4);
  // The limit for an unbounded ratio is 2 * asin(1), which is pi. Infinity put straight into the
  // formula would give infinity over infinity.
  EXPECT_EQ(TestMapTesting::UpperAngle(vrm::Infinity), vrm::pi);
  const Map vl = Built("van Leeuwen");
  ExpectCenter(vl.center, 90, 0, 0);
  EXPECT_EQ(vl.distortionSpec->GetGradations(), 13);
  EXPECT_EQ(vl.distortionSpec->GetTransform(), DistortionSpec::linear);
  EXPECT_NEAR(vl.distortionSpec->GetMaximumAngular().Value() / kDegree, 52, 1e-12);
  EXPECT_NEAR(vl.distortionSpec->GetMaximumArea(), 2.5610706, 1e-7);
  const Map ct = Built("Chamberlin trimetric");
  // The same angle as UpperAngle(2.0), in step with the maximum area of 2 checked next.
  EXPECT_NEAR(ct.distortionSpec->GetMaximumAngular().Value() / kDegree, 38.9424, 1e-4);
  EXPECT_EQ(ct.distortionSpec->GetMaximumArea(), 2.0);
  EXPECT_EQ(ct.distortionSpec->GetType(), DistortionSpec::mixed);
}

TEST_F(NewMapBuilder, UnknownNamesAndUserChoices) {
  Map record;
  // The whole message is compared, including the requested name in parentheses.
  EXPECT_EQ(MessageOf([&] { TestMap(MapPageItemChurnDescriptor::kRasterReprojection,
                                    UTF8String("no such projection"), 0, record); }),
            "ProjectionManagerError: No projection by that name (no such projection).");
  // A user graticule replaces the built one, pruning and all.
  NewMapPreferences& prefs = NewMapPreferences::Instance();
  const Graticule::Ptr mine = Graticule::New(vrm::DegreesLatitude(10), vrm::DegreesLongitude(20));
  prefs.SetNewMapGraticule(*mine);
  const Map m = Built("sinusoidal");
  unsigned count = 0;
  vrm::DegreesLatitude lat;
  EXPECT_FALSE(m.graticule->PrimaryPruningNorth(count, lat));
  // The map must hold its own graticule, so that it shares no object with the one given to the
  // preferences.
  EXPECT_NE(m.graticule.get(), mine.get());
  // The preferences are a single instance for the whole process; without this reset, later tests
  // would build maps with the user graticule.
  prefs.ResetNewMapGraticule();
}

}  // namespace
