/*
 * Tests the region made of closed rings and one inside point, which together decide whether a
 * query point is inside. Boxes are built by TrapezoidalBoundary, optionally turned by
 * TransformBoundary, and their answers are compared with plain tests of latitude and longitude on
 * the unturned point. Further tests cover regions without rings, equality by shared ring objects,
 * and records, including ones that must be refused.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "MessageOf.h"
#include "PersistIOStream.h"
#include "SphericalTransform.h"
#include "UserPath.h"

namespace {

constexpr double kDeg = vrm::toRadians;
Spherical D(double lat, double lon) { return Spherical(lat * kDeg, lon * kDeg, 0); }

// Whether lambda lies east of west and west of east (box running east from west).
bool InLongitudes(double lambda, double west, double east) {
  // Both differences are brought into 0 to 2 pi, so a box may cross the antimeridian. From 170 to
  // -170, e is 20 degrees: longitude -175 gives l = 15 and is inside, 160 gives 350 and is not. A
  // width of zero stands for the full circle.
  double e = east - west, l = lambda - west;
  e -= vrm::twoPi * std::floor(e / vrm::twoPi);
  l -= vrm::twoPi * std::floor(l / vrm::twoPi);
  if (e < 1e-9) return true;
  return l <= e;
}

double EdgeDistance(double lambda, double edge) {
  // The difference of two wrapped longitudes can still be close to a full turn, hence the outer
  // wrap: 179 and -179 differ by 358, which wraps to -2, a distance of 2 degrees.
  return std::fabs(WrapLongitude(WrapLongitude(lambda) - WrapLongitude(edge)));
}

}  // namespace

TEST(UserPath, GlobalNullAndValidity) {
  const auto global = GlobalBoundary();
  const auto none = NullBoundary();
  for (const Spherical& q : {D(0, 0), D(90, 0), D(-90, 180), Spherical(vrm::Nan, vrm::Nan)}) {
    EXPECT_TRUE(global->Inside(q));
    EXPECT_FALSE(none->Inside(q));
  }
  // Without rings the inside point alone decides: a valid one makes everything inside, while a
  // latitude just past the pole or a NaN height makes nothing inside.
  EXPECT_TRUE(UserPath(Spherical(0, vrm::pi, 0), {}).Inside(D(10, 10)));
  EXPECT_FALSE(UserPath(Spherical(vrm::piHalf + 1e-12, 0, 0), {}).Inside(D(10, 10)));
  EXPECT_FALSE(UserPath(Spherical(0, 0, vrm::Nan), {}).Inside(D(10, 10)));
}

TEST(UserPath, TrapezoidShapes) {
  // Sides that shrink to nothing are left out. A box has four arcs, one touching a pole has three,
  // and one from pole to pole has just its two meridians. All longitudes from pole to pole leave
  // no ring at all.
  struct Row {
    double south, west, north, east;
    std::size_t rings, arcsOfFirst;
    double insideLat, insideLon;
  } rows[] = {
      {-90, 30, 90, 30, 0, 0, 0, 0},
      {-90, -180, 90, 180, 0, 0, 0, 0},
      {10, -180, 50, 180, 2, 2, 30, 0},
      {-30, 170, 40, -170, 1, 4, 5, 180},
      {10, 0, 90, 40, 1, 3, 50, 20},
      {-90, 0, 90, 40, 1, 2, 0, 20},
  };
  for (const Row& r : rows) {
    const auto path = TrapezoidalBoundary(r.south * kDeg, r.west * kDeg, r.north * kDeg, r.east * kDeg);
    ASSERT_EQ(path->GetRings().size(), r.rings) << r.south << " " << r.west;
    if (r.rings > 0) {
      EXPECT_EQ(path->GetRings()[0]->Arcs().size(), r.arcsOfFirst);
    }
    // The inside point is the middle of the box, with longitude taken eastwards: 170 to -170 gives
    // 180.
    EXPECT_NEAR(path->InsidePoint().phi, r.insideLat * kDeg, 1e-15);
    EXPECT_NEAR(path->InsidePoint().lambda, r.insideLon * kDeg, 1e-15);
    for (const auto& ring : path->GetRings()) EXPECT_TRUE(ring->IsClosed());
  }
  const auto band = TrapezoidalBoundary(10 * kDeg, -vrm::pi, 50 * kDeg, vrm::pi);
  EXPECT_FALSE(band->Inside(D(60, 0)));
  EXPECT_TRUE(band->Inside(D(30, -170)));
  EXPECT_FALSE(band->Inside(D(0, 100)));
  const auto across = TrapezoidalBoundary(-30 * kDeg, 170 * kDeg, 40 * kDeg, -170 * kDeg);
  EXPECT_EQ(across->InsidePoint().lambda, vrm::pi);
  EXPECT_TRUE(across->Inside(D(0, -175)));
  EXPECT_FALSE(across->Inside(D(0, 0)));
  EXPECT_FALSE(across->Inside(D(0, 160)));
}

TEST(UserPath, BoxesBandsAndCapsAnswerLikeLatitudeLongitudeTests) {
  // The fixed seed makes a failure repeat on the next run.
  std::mt19937 random(21);
  std::uniform_real_distribution<double> unit(0, 1);
  struct Box {
    double south, west, north, east;
  } boxes[] = {{10, -180, 50, 180}, {-90, -180, 30, 180}, {20, 0, 90, 0}, {-30, 170, 40, -170},
               {-60, -20, 10, 100}, {5, 30, 90, 80},      {-90, -50, -10, 60}};
  for (const Box& b : boxes) {
    const double s = b.south * kDeg, n = b.north * kDeg, w = b.west * kDeg, e = b.east * kDeg;
    const auto box = TrapezoidalBoundary(s, w, n, e);
    // West equal to east and a span of -180 to 180 both mean all longitudes. The second comparison
    // catches the full turn without relying on how it wraps.
    const bool all = std::fabs(WrapLongitude(e - w)) < 1e-9 || std::fabs(std::fabs(e - w) - vrm::twoPi) < 1e-9;
    for (int turn = 0; turn < 4; ++turn) {
      // The identity first, then random rotations.
      const double l0 = turn == 0 ? 0 : (unit(random) * 2 - 1) * vrm::pi;
      const double p0 = turn == 0 ? 0 : (unit(random) - 0.5) * vrm::pi;
      const double g0 = turn == 0 ? 0 : (unit(random) * 2 - 1) * vrm::pi;
      const CoordinateRotation rotation(l0, p0, g0);
      const auto turned = turn == 0 ? box : TransformBoundary(*box, rotation);
      for (const auto& ring : turned->GetRings()) EXPECT_TRUE(ring->IsClosed());
      int checked = 0;
      for (int k = 0; k < 400; ++k) {
        // The arcsine of a uniform value spreads the points evenly over the sphere's area; uniform
        // latitudes would crowd them at the poles.
        const Spherical q(std::asin(unit(random) * 2 - 1), (unit(random) * 2 - 1) * vrm::pi);
        bool nearEdge = std::fabs(q.phi - s) < 1e-6 || std::fabs(q.phi - n) < 1e-6;
        // Points almost on an edge are skipped, as rounding could decide them either way. The
        // cosine turns a difference of longitude into a distance along the parallel. Boxes of all
        // longitudes have no meridian edges to avoid.
        if (!all) nearEdge = nearEdge || EdgeDistance(q.lambda, w) * std::cos(q.phi) < 1e-6 ||
                             EdgeDistance(q.lambda, e) * std::cos(q.phi) < 1e-6;
        if (nearEdge) continue;
        const bool expected = q.phi >= s && q.phi <= n && (all || InLongitudes(q.lambda, w, e));
        // The expected answer comes from the unturned point, and the question is put at its turned
        // position, so the turned region must agree with simple arithmetic.
        const Spherical asked = turn == 0 ? q : Spherical(rotation(SphericalCycle(q)));
        EXPECT_EQ(turned->Inside(asked), expected) << b.south << " " << b.west << " " << b.north << " " << b.east
                                                   << " turn " << turn << " at " << q.phi / kDeg << ", "
                                                   << q.lambda / kDeg;
        ++checked;
      }
      // Guards the test itself: if the edge filter dropped too many of the 400 points, the loop
      // would pass without proving much.
      EXPECT_GT(checked, 300);
    }
  }
}

TEST(UserPath, EqualityFollowsRingIdentity) {
  const auto box = TrapezoidalBoundary(0, 0, 0.5, 0.5);
  // The new path holds the same ring objects as the box, which is what equality looks at; equal
  // arcs in separate rings are not enough.
  const UserPath same(box->InsidePoint(), box->GetRings());
  EXPECT_TRUE(same == *box);
  EXPECT_TRUE(*box->Clone() == *box);
  const auto other = TrapezoidalBoundary(0, 0, 0.5, 0.5);
  EXPECT_FALSE(*other == *box);  // equal arcs, other ring objects
  // Inside points are compared as places: +pi and -pi are one meridian, the longitude at a pole is
  // ignored, and 3 pi wraps to pi.
  EXPECT_TRUE(UserPath(Spherical(0, vrm::pi), {}) == UserPath(Spherical(0, -vrm::pi), {}));
  EXPECT_TRUE(UserPath(Spherical(vrm::piHalf, 0.3), {}) == UserPath(Spherical(vrm::piHalf, -2), {}));
  // Two empty boundaries are not equal, so comparing with NullBoundary cannot tell whether a
  // region is empty.
  EXPECT_FALSE(*NullBoundary() == *NullBoundary());
  EXPECT_TRUE(UserPath(Spherical(0.1, 3 * vrm::pi), {}) == UserPath(Spherical(0.1, vrm::pi), {}));
}

TEST(UserPath, RecordRoundTripAndSimpleBoundary) {
  // The first corner is repeated at the end to close the ring. The inside point is given
  // separately and decides which side of the ring is the region.
  const auto triangle = SimpleBoundary({D(0, 0), D(30, 10), D(0, 20), D(0, 0)}, D(10, 10));
  EXPECT_TRUE(triangle->Inside(D(5, 10)));
  EXPECT_FALSE(triangle->Inside(D(-5, 10)));
  PersistMemIOBuffer buffer;
  {
    PersistMemOStream out(buffer);
    triangle->PersistTo(out);
  }
  PersistMemIStream in(buffer);
  std::unique_ptr<IPersistable> object(IPersistable::InitializeFrom(in));
  auto* back = dynamic_cast<UserPath*>(object.get());
  ASSERT_NE(back, nullptr);
  EXPECT_FALSE(*back == *triangle);  // new ring objects
  for (const Spherical& q : {D(5, 10), D(-5, 10), D(20, 5), D(29, 10), D(31, 10)})
    EXPECT_EQ(back->Inside(q), triangle->Inside(q));
  // Another class where a ring should be.
  PersistMemIOBuffer wrong;
  {
    PersistMemOStream out(wrong);
    // The header is valid and promises one ring, but the class ID that follows is for another
    // class. The reader must reject it by its ID, before reading any ring data.
    out << ClassID("UserPath") << PersistObjectVersion(0x03000000) << D(0, 0) << 1u << ClassID("Datum");
  }
  PersistMemIStream wrongIn(wrong);
  EXPECT_EQ(MessageOf([&] { delete IPersistable::InitializeFrom(wrongIn); }),
            "Error reading object stream.  Found ClassID(Datum) but expected ClassID(SmallCirclesPath).");
  // A ring count far beyond the record is refused before anything is reserved.
  PersistMemIOBuffer huge;
  {
    PersistMemOStream out(huge);
    // No class ID is written here, because the stream goes straight to the UserPath constructor,
    // which starts at the version.
    out << PersistObjectVersion(0x03000000) << D(0, 0) << 0xFFFFFFFFu;
  }
  PersistMemIStream hugeIn(huge);
  EXPECT_NE(MessageOf([&] { UserPath p(hugeIn); }), "(no exception)");
}
