/*
 * Tests the descriptions of map regions, which hold plain values in degrees or XML text and build
 * a region of rings when GetUserPath is called, through a transform if one is given. Descriptions
 * are compared, cloned and sent through records, and the regions built from them are probed with
 * points on both sides of an edge. RotatedCornersSpec chooses the kind of description for a box, a
 * cap or XML, and its result is then read back as a region.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "BoundaryUtils.h"
#include "MessageOf.h"
#include "PersistIOStream.h"
#include "SphericalTransform.h"
#include "UserPathSpec.h"

namespace {

constexpr double kDeg = vrm::toRadians;
Spherical D(double lat, double lon) { return Spherical(lat * kDeg, lon * kDeg, 0); }

// Writes the full record, class ID included, so that InitializeFrom can pick the class. The object
// returned belongs to the caller: it is deleted here if it is no UserPathSpec, and the null result
// lets the tests stop at their assertion.
std::unique_ptr<UserPathSpec> RoundTrip(const UserPathSpec& spec) {
  PersistMemIOBuffer buffer;
  {
    PersistMemOStream out(buffer);
    spec.PersistTo(out);
  }
  PersistMemIStream in(buffer);
  IPersistable* object = IPersistable::InitializeFrom(in);
  auto* back = dynamic_cast<UserPathSpec*>(object);
  if (!back) delete object;
  return std::unique_ptr<UserPathSpec>(back);
}

// Under the identity the corners in the generated text and regions are still those of the box, so
// they can be checked directly.
const CoordinateRotation kIdentity(0, 0, 0);

}  // namespace

TEST(UserPathSpec, BoxesStoreAndCompare) {
  const CornersUserPathSpec band(75, -75, -180, 180);
  EXPECT_EQ(band.South(), -75);
  EXPECT_EQ(band.West(), -180);
  EXPECT_EQ(band.North(), 75);
  EXPECT_EQ(band.East(), 180);
  const auto path = band.GetUserPath();
  // A band right round the globe has no meridian sides, just its two parallels, each a ring of its
  // own.
  ASSERT_EQ(path->GetRings().size(), 2u);
  EXPECT_TRUE(band == CornersUserPathSpec(75, -75, 180, -180));
  EXPECT_FALSE(band == CornersUserPathSpec(75, -74, -180, 180));
  const GlobalUserPathSpec global;
  EXPECT_FALSE(band == static_cast<const UserPathSpec&>(global));

  const CornersUserPathSpec box(80, -40, -30, 70);
  PersistMemIOBuffer buffer;
  {
    PersistMemOStream out(buffer);
    // PersistToImpl leaves out the class ID, so the bytes start at the version.
    box.PersistToImpl(out);
  }
  std::vector<unsigned char> expected = {17, 0, 0x01, 0x00, 0x00, 0x03};
  // Values are stored south, west, north, east, unlike the constructor's order of north, south,
  // west, east. Each is a two-byte tag, low byte first, and an eight-byte double, so the record
  // has 6 + 4 * 10 = 46 bytes.
  const std::pair<uint16_t, double> values[] = {{32, -40}, {33, -30}, {32, 80}, {33, 70}};
  for (const auto& [tag, value] : values) {
    expected.push_back(tag);
    expected.push_back(0);
    unsigned char bytes[8];
    std::memcpy(bytes, &value, 8);
    expected.insert(expected.end(), bytes, bytes + 8);
  }
  EXPECT_EQ(std::vector<unsigned char>(buffer.fBuffer.begin(), buffer.fBuffer.end()), expected);
}

TEST(UserPathSpec, CapsCompareLongitudesWrapped) {
  EXPECT_TRUE(SmallCircleUserPathSpec(SphericalDegrees(90, 17), 10) == SmallCircleUserPathSpec(SphericalDegrees(90, -163), 10));
  EXPECT_TRUE(SmallCircleUserPathSpec(SphericalDegrees(10, 190), 10) == SmallCircleUserPathSpec(SphericalDegrees(10, -170), 10));
  EXPECT_FALSE(SmallCircleUserPathSpec(SphericalDegrees(10, 20), 10) == SmallCircleUserPathSpec(SphericalDegrees(10, 20), 11));
}

TEST(UserPathSpec, RegionsThroughTransforms) {
  const CoordinateRotation rotation(0.4, -0.3, 0.2);
  EXPECT_TRUE(GlobalUserPathSpec().GetUserPath(rotation)->GetRings().empty());
  EXPECT_TRUE(GlobalUserPathSpec().GetUserPath(rotation)->Inside(D(-90, 0)));
  EXPECT_FALSE(NullUserPathSpec().GetUserPath(rotation)->Inside(D(0, 0)));
  const SmallCircleUserPathSpec cap(SphericalDegrees(30, 40), 20);
  const auto turned = cap.GetUserPath(rotation);
  const Spherical centre = rotation(SphericalCycle(D(30, 40)));
  EXPECT_TRUE(turned->InsidePoint() == centre);
  const auto geodesics = NewGeodesicsFromOrigin(centre, Moduli(0, 1));
  for (double azimuth : {0.0, 1.0, 2.5, -2.0}) {
    // A rotation keeps distances, so the turned cap still has a radius of 20 degrees about the
    // turned centre. Probes at 19.9 and 20.1 bracket its edge in four directions.
    EXPECT_TRUE(turned->Inside(geodesics->CoordinateAt(EllipsoidalUnits(19.9 * kDeg), azimuth)));
    EXPECT_FALSE(turned->Inside(geodesics->CoordinateAt(EllipsoidalUnits(20.1 * kDeg), azimuth)));
  }
}

TEST(UserPathSpec, MalformedXMLFailsOnlyWhenItsRegionIsAsked) {
  // The constructor keeps the text without parsing it, so a bad boundary can be cloned, compared
  // and saved; the error appears when the region is built.
  const XMLUserPathSpec bad(UTF8String("<boundary inside='0,0'><ring/></boundary>"));
  EXPECT_EQ(bad.ClassName(), UTF8String("XMLUserPathSpec"));
  const auto clone = bad.Clone();
  EXPECT_TRUE(*clone == bad);
  const auto back = RoundTrip(bad);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(*back == bad);
  EXPECT_EQ(MessageOf([&] { bad.GetUserPath(); }), "Boundary XML Error: Unexpected element ring; expected path");
  // The specs are made with new and belong to this loop, which deletes each one at the end of its
  // turn.
  for (const UserPathSpec* spec : std::initializer_list<const UserPathSpec*>{
           new GlobalUserPathSpec, new NullUserPathSpec, new CornersUserPathSpec(1, 2, 3, 4),
           new SmallCircleUserPathSpec(SphericalDegrees(1, 2), 3)}) {
    const auto copy = RoundTrip(*spec);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(*copy == *spec);
    EXPECT_EQ(copy->ClassName(), spec->ClassName());
    EXPECT_EQ(spec->GetClassID().Units(), spec->ClassName().Units());
    delete spec;
  }
}

TEST(UserPathSpec, LongitudeAverage) {
  EXPECT_EQ(LongitudeAverage(10, 50), 30);
  // The average is taken going east from the first longitude to the second: 170 to -170 counts as
  // 170 to 190, with its middle at 180. The reverse order goes the long way round, through 0.
  EXPECT_EQ(LongitudeAverage(170, -170), 180);
  EXPECT_EQ(LongitudeAverage(-170, 170), 0);
  EXPECT_TRUE(std::isnan(LongitudeAverage(vrm::Nan, 10)));
}

TEST(UserPathSpec, RotatedCorners) {
  // A full circle of longitudes, here west equal to east, that reaches a pole is a cap. Asking for
  // the outside gives the complement about the other pole: a radius of 30 becomes 180 - 30 = 150.
  struct CapRow {
    double north, south;
    bool outside;
    double centreLatitude, radius;
  } caps[] = {{90, 60, false, 90, 30}, {90, 60, true, -90, 150}, {-60, -90, false, -90, 30}, {-60, -90, true, 90, 150}};
  for (const CapRow& r : caps) {
    const auto spec = RotatedCornersSpec(r.north, r.south, 0, 0, kIdentity, r.outside);
    const auto* cap = dynamic_cast<const SmallCircleUserPathSpec*>(spec.get());
    ASSERT_NE(cap, nullptr);
    EXPECT_TRUE(cap->Center() == SphericalDegrees(r.centreLatitude, 0)) << r.north << " " << r.outside;
    EXPECT_EQ(double(cap->Radius()), r.radius);
  }
  // Reaching the south pole: three segments, the last along the parallel 40.
  const auto southern = RotatedCornersSpec(40, -90, 10, 50, kIdentity, false);
  const auto* xml = dynamic_cast<const XMLUserPathSpec*>(southern.get());
  ASSERT_NE(xml, nullptr);
  const std::string& text = xml->XML().Units();
  // Searching backwards from position 0 tests for a prefix. The inside point has the middle
  // latitude, (40 - 90) / 2 = -25.
  EXPECT_EQ(text.rfind("<boundary inside='-25.000000000000000,", 0), 0u) << text;
  EXPECT_NE(text.find("'>\n\t<path>\n    <segment start='40.000000000000000,50.000000000000000' "), std::string::npos) << text;
  EXPECT_TRUE(text.ends_with("' />\n  </path>\n</boundary>\n")) << text;
  const auto region = xml->GetUserPath();
  ASSERT_EQ(region->GetRings().size(), 1u);
  EXPECT_EQ(region->GetRings()[0]->Arcs().size(), 3u);
  const SmallCircle& last = region->GetRings()[0]->Arcs()[2];
  const Moduli sphere(0, 1);
  EXPECT_LT(Distance(last.Start(), D(40, 10), sphere), 1e-14);
  // The midpoint shows that the edge follows the parallel. A great circle between the same corners
  // would reach about 41.8 degrees at longitude 30, and the point (41, 30) below would wrongly be
  // inside.
  EXPECT_LT(Distance(last.PointOnPath(0.5), D(40, 30), sphere), 1e-12);
  EXPECT_LT(Distance(last.End(), D(40, 50), sphere), 1e-14);
  EXPECT_TRUE(region->Inside(D(-89, 30)));
  EXPECT_TRUE(region->Inside(D(39, 12)));
  EXPECT_FALSE(region->Inside(D(41, 30)));
  EXPECT_FALSE(region->Inside(D(0, 60)));
  // Across the antimeridian: the parallel edges pass 180.
  const auto across = RotatedCornersSpec(20, -20, 170, -170, kIdentity, false);
  // Casting to a reference throws if the spec is of another class. The text belongs to the spec,
  // so the reference is good while across lives.
  const std::string& acrossText = dynamic_cast<const XMLUserPathSpec&>(*across).XML().Units();
  EXPECT_NE(acrossText.find("middle='20.000000000000000,180.000000000000000'"), std::string::npos) << acrossText;
  EXPECT_TRUE(across->GetUserPath()->Inside(D(0, -175)));
  EXPECT_FALSE(across->GetUserPath()->Inside(D(0, 160)));
  EXPECT_FALSE(RotatedCornersSpec(20, -20, 170, -170, kIdentity, true)->GetUserPath()->Inside(D(0, -175)));
}

TEST(UserPathSpec, RotatedCornersRegionsUnderARotation) {
  // Every kind of box, turned, read back into closed rings that hold the turned points.
  const CoordinateRotation rotation(0.7, 0.5, -0.4);
  // Each row gives a box, a point inside it and a point outside, all before turning. West equal to
  // east means all longitudes, so 123 is inside; 100 to -100 crosses the antimeridian, so 180 is
  // inside and 0 is not.
  struct Row {
    double north, south, west, east, inLat, inLon, outLat, outLon;
  } rows[] = {{90, 30, 10, 60, 60, 30, 20, 30},    {90, -90, 10, 60, 0, 30, 0, 80},
              {-30, -90, 10, 60, -60, 30, -20, 30}, {40, -20, 0, 0, 10, 123, 50, 0},
              {40, -20, 100, -100, 10, 180, 10, 0}};
  for (const Row& r : rows) {
    for (bool outside : {false, true}) {
      const auto spec = RotatedCornersSpec(r.north, r.south, r.west, r.east, rotation, outside);
      const auto region = spec->GetUserPath();
      for (const auto& ring : region->GetRings()) EXPECT_TRUE(ring->IsClosed());
      // The probes go through the same rotation as the box, so the answers known for the unturned
      // box still apply. The outside flag swaps both.
      const Spherical in = rotation(SphericalCycle(D(r.inLat, r.inLon))), out = rotation(SphericalCycle(D(r.outLat, r.outLon)));
      EXPECT_EQ(region->Inside(in), !outside) << r.north << " " << r.south << " " << r.west << " " << outside;
      EXPECT_EQ(region->Inside(out), outside) << r.north << " " << r.south << " " << r.west << " " << outside;
    }
  }
}
