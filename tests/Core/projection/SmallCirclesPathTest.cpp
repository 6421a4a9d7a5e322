#include <gtest/gtest.h>

#include <cmath>

#include "MessageOf.h"
#include "PersistIOStream.h"
#include "SmallCirclesPath.h"

namespace {

constexpr double kDeg = vrm::toRadians;
Spherical D(double lat, double lon) { return Spherical(lat * kDeg, lon * kDeg, 0); }

// The square-like ring with corners (+-20, +-20), sides along great circles.
SmallCirclesPath Square() {
  SmallCirclesPath ring;
  const Spherical c[] = {D(-20, -20), D(20, -20), D(20, 20), D(-20, 20)};
  for (int i = 0; i < 4; ++i) ring.push_back(SmallCircle::GreatCircle(c[i], c[(i + 1) % 4]));
  return ring;
}

}  // namespace

TEST(SmallCirclesPath, FullCircleCrossings) {
  const auto cap = FullCircle(D(90, 0), vrm::pi / 4);
  EXPECT_EQ(cap->Arcs().size(), 2u);
  EXPECT_TRUE(cap->IsClosed());
  EXPECT_EQ(cap->Crossings(D(90, 0), D(0, 30)), 1);
  EXPECT_EQ(cap->Crossings(D(30, -20), D(30, 160)), 2);  // through the cap
  EXPECT_EQ(cap->Crossings(D(30, -20), D(35, 20)), 0);
  // From the centre through a vertex (azimuth 0 of the circle) to beyond it.
  const auto circle = FullCircle(D(0, 0), 20 * kDeg);
  EXPECT_EQ(circle->Crossings(D(0, 0), D(40, 0)), 1);
  EXPECT_EQ(circle->Crossings(D(0, 0), D(-40, 0)), 1);
  // Tangent at the vertex (20, 0), heading due east: touches only.
  EXPECT_EQ(circle->Crossings(D(20, -10), CoordinateAt(D(20, 0), EllipsoidalUnits(0.2), vrm::piHalf, Moduli(0, 1))), 0);
}

// Circles whose points lie too close together to fix them are refused, not traced as
// some other circle; wide circles and a negative radius are taken.
TEST(SmallCirclesPath, FullCircleOfPointsTooClose) {
  for (const double degrees : {1e-3, 1.0, 30.0, 90.0, 100.0, 170.0, -15.0})
    EXPECT_EQ(FullCircle(D(40, 10), degrees * kDeg)->Arcs().size(), 2u) << degrees;
  EXPECT_EQ(FullCircle(D(40, 10), 1e-3 * kDeg)->Crossings(D(40, 10), D(41, 10)), 1);
  for (const double degrees : {1e-4, 1e-10, 1e-12, 1e-13, 1e-300})
    EXPECT_EQ(MessageOf([&] { FullCircle(D(40, 10), degrees * kDeg); }), "SmallCircle::Error: coincident points")
        << degrees;
}

TEST(SmallCirclesPath, ErrorsAndTexts) {
  SmallCirclesPath open;
  open.push_back(SmallCircle(D(0, 0), D(5, 5), D(10, 0)));
  EXPECT_EQ(MessageOf([&] { open.push_back(SmallCircle(Spherical(10 * kDeg + 1e-15, 0), D(5, -5), D(0, 0))); }),
            "SmallCirclePath::Error: segments are not contiguous");
  EXPECT_EQ(open.Arcs().size(), 1u);
  EXPECT_EQ(MessageOf([&] { open.Crossings(D(0, 0), D(5, 0)); }),
            "SmallCirclePath::Error: cannot close because the path is incomplete");
  const auto closed = FullCircle(D(0, 0), 0.1);
  EXPECT_EQ(MessageOf([&] { closed->push_back(SmallCircle(D(0, 0), D(5, 5), D(10, 0))); }),
            "SmallCirclePath::Error: trying to append to a closed path");
  EXPECT_STREQ(SmallCirclesPath::Error(9).what(), "SmallCirclePath::Error: unknown error");
  EXPECT_STREQ(SmallCirclesPath::Error(0).what(), "SmallCirclePath::Error: segments change direction");
  EXPECT_EQ(SmallCirclesPath().Crossings(D(0, 0), D(5, 0)), 0);
}

TEST(SmallCirclesPath, CornersOfASquare) {
  const SmallCirclesPath square = Square();
  ASSERT_TRUE(square.IsClosed());
  // North-west to south-east through the corner (20, 20): both halves outside.
  EXPECT_EQ(square.Crossings(D(30, 10), D(10, 30)), 0);
  // From the centre through the corner to beyond it.
  const Spherical beyond = CoordinateAt(D(0, 0), EllipsoidalUnits(Distance(D(0, 0), D(20, 20), Moduli(0, 1)) + 0.1),
                                        Azimuth(D(0, 0), D(20, 20), Moduli(0, 1)), Moduli(0, 1));
  EXPECT_EQ(square.Crossings(D(0, 0), beyond), 1);
  EXPECT_EQ(square.Crossings(D(0, 0), D(0, 40)), 1);
  EXPECT_EQ(square.Crossings(D(0, -40), D(0, 40)), 2);
}

TEST(SmallCirclesPath, AntipodalEndsLeaveDueNorth) {
  // A cap around (45, 0): the meridian of p passes through it, the equator does not.
  const auto cap = FullCircle(D(45, 0), 10 * kDeg);
  EXPECT_EQ(cap->Crossings(D(0, 0), D(0, 180)), 2);
  const auto side = FullCircle(D(0, 90), 10 * kDeg);
  EXPECT_EQ(side->Crossings(D(0, 0), D(0, 180)), 0);
}

TEST(SmallCirclesPath, LongRingsCountBeyondTheFixedScratch) {
  // A ring of 150 great-circle arcs around a 20-degree circle.
  SmallCirclesPath ring;
  std::vector<Spherical> v;
  for (int i = 0; i < 150; ++i)
    v.push_back(CoordinateAt(D(0, 0), EllipsoidalUnits(20 * kDeg), vrm::twoPi * i / 150, Moduli(0, 1)));
  for (int i = 0; i < 150; ++i) ring.push_back(SmallCircle::GreatCircle(v[i], v[(i + 1) % 150]));
  ASSERT_TRUE(ring.IsClosed());
  EXPECT_EQ(ring.Crossings(D(0, 0), D(40, 3)), 1);
  EXPECT_EQ(ring.Crossings(D(-40, 1), D(40, 3)), 2);
  EXPECT_EQ(ring.Crossings(D(0, 0), D(5, 3)), 0);
}

TEST(SmallCirclesPath, RecordRoundTripAndRefusals) {
  const SmallCirclesPath square = Square();
  PersistMemIOBuffer buffer;
  {
    PersistMemOStream out(buffer);
    square.PersistTo(out);
  }
  {
    PersistMemIStream in(buffer);
    std::unique_ptr<IPersistable> object(IPersistable::InitializeFrom(in));
    auto* back = dynamic_cast<SmallCirclesPath*>(object.get());
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(*back == square);
    EXPECT_EQ(back->Crossings(D(0, 0), D(0, 40)), 1);
  }
  SmallCirclesPath open = Square();
  SmallCirclesPath partial;
  for (std::size_t i = 0; i < 3; ++i) partial.push_back(square.Arcs()[i]);
  EXPECT_FALSE(partial == open);
  // A record whose stored flag says closed but whose arcs do not close.
  PersistMemIOBuffer bad;
  {
    PersistMemOStream out(bad);
    out << PersistObjectVersion(0x3000000) << true << 3u;
    for (std::size_t i = 0; i < 3; ++i) WriteSmallCircle(out, square.Arcs()[i]);
  }
  PersistMemIStream badIn(bad);
  EXPECT_EQ(MessageOf([&] { SmallCirclesPath p(badIn); }),
            "SmallCirclePath::Error: cannot close because the path is incomplete");
  // Arcs that do not chain.
  PersistMemIOBuffer gap;
  {
    PersistMemOStream out(gap);
    out << PersistObjectVersion(0x3000000) << true << 2u;
    WriteSmallCircle(out, square.Arcs()[0]);
    WriteSmallCircle(out, square.Arcs()[2]);
  }
  PersistMemIStream gapIn(gap);
  EXPECT_EQ(MessageOf([&] { SmallCirclesPath p(gapIn); }), "SmallCirclePath::Error: segments are not contiguous");
  // A count far beyond the record is refused before anything is reserved.
  PersistMemIOBuffer huge;
  {
    PersistMemOStream out(huge);
    out << PersistObjectVersion(0x3000000) << true << 0xFFFFFFFFu;
  }
  PersistMemIStream hugeIn(huge);
  EXPECT_NE(MessageOf([&] { SmallCirclesPath p(hugeIn); }), "(no exception)");
}
