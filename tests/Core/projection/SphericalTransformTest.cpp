/*
 * Checks rotations, datum shifts, compositions and latitude transforms against references that do
 * not share their code path: turns of unit vectors, tabulated coordinates and the
 * auxiliary-latitude converters. Rotations are run forwards, compared with the vector turns, then
 * undone by the inverse built from the same arguments. Angles are in radians and heights are
 * fractions of a semimajor axis, so the tests convert degrees and metres at their edges. Height
 * and cycle ride along with a point, and several tests check that a transform hands them on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "Datum.h"
#include "SphericalTransform.h"
#include "Transcendental.h"

namespace {

constexpr double kDeg = vrm::toRadians;

// The standard frame: x towards (0, 0), y towards 90 E, z north.
Vector3 Unit(double phi, double lambda) {
  // Height plays no part here, and a longitude off by a full turn gives the same vector, so
  // callers may pass lambda + lambda0 without wrapping it.
  return Vector3(std::cos(phi) * std::cos(lambda), std::cos(phi) * std::sin(lambda), std::sin(phi));
}

// Rodrigues' turn of v by angle about the unit axis k (right-handed).
Vector3 Turn(const Vector3& v, const Vector3& k, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  // The last term restores the part of v along k, which the turn must not change; the first two
  // turn the rest. This holds for a unit k, as both axes in ThreeTurns are.
  return v * c + k.Cross(v) * s + k * (k.Dot(v) * (1 - c));
}

// The rotation as described geometrically: add lambda0 to the longitude; turn
// about the equatorial axis through +-90 so that meridian 0 moves north by phi0;
// turn by gamma about the axis through (0, 0), a point east of it moving north.
Vector3 ThreeTurns(double lambda0, double phi0, double gamma, double phi, double lambda) {
  // Adding to the longitude is already the turn about the polar axis, so the first of the three
  // needs no call to Turn.
  Vector3 v = Unit(phi, lambda + lambda0);
  // The axis is -y because a right-handed turn about it carries x towards +z: (0, 0) moves to
  // latitude +phi0. With +y it would move south.
  v = Turn(v, Vector3(0, -1, 0), phi0);
  return Turn(v, Vector3(1, 0, 0), gamma);
}

// Comparing unit vectors avoids false failures where coordinates are ambiguous: at a pole with two
// different longitudes, or at +pi against -pi. Height and cycle are not compared.
void ExpectSamePoint(const Spherical& p, const Vector3& expected, double tolerance) {
  const Vector3 v = Unit(p.phi, p.lambda);
  EXPECT_NEAR(v.x, expected.x, tolerance);
  EXPECT_NEAR(v.y, expected.y, tolerance);
  EXPECT_NEAR(v.z, expected.z, tolerance);
}

// Latitude comes first here, while CoordinateRotation takes lambda0 first and phi0 second.
// Swapping them still compiles, since both are doubles.
ProjectionCenter Centre(double phi, double lambda, double spin) {
  return ProjectionCenter(vrm::Latitude(phi), vrm::Longitude(lambda), vrm::Radians(spin));
}

TEST(SphericalTransform, RotationExamples) {
  // With gamma alone the result can be worked by hand. The point at longitude 10 has y = 0.173648;
  // the turn by 30 degrees gives z = 0.173648 * 0.5 = 0.086824, whose arcsine is 4.9809 degrees.
  const CoordinateRotation r(0.0, 0.0, 30 * kDeg);
  EXPECT_FALSE(r.IsNull());
  const SphericalCycle p = r(SphericalCycle(0, 10 * kDeg, 0.25, 3));
  EXPECT_NEAR(p.phi / kDeg, 4.980925, 5e-7);
  EXPECT_NEAR(p.lambda / kDeg, 8.682204, 5e-7);
  EXPECT_EQ(p.height, 0.25);
  EXPECT_EQ(p.cycle, 3);
  // The pole (0, 0, 1) turns to (0, -0.5, 0.866), which is latitude 60 at longitude -90.
  const SphericalCycle pole = r(SphericalCycle(vrm::piHalf, 0));
  EXPECT_NEAR(pole.phi, 60 * kDeg, 1e-15);
  EXPECT_NEAR(pole.lambda, -90 * kDeg, 1e-15);

  // The point (-phi0, -lambda0) arrives at (0, 0).
  const double sets[][3] = {{0.3, 0.2, 0.1}, {-2.5, -1.1, 2.0}, {3.0, 1.4, -0.7}, {1.0, 0.0, 0.5}, {0.5, 0.7, 0}};
  for (const auto& s : sets) {
    // Each set is lambda0, phi0, gamma, so the point takes -s[1] as its latitude. Gamma cannot
    // spoil the result, because (0, 0) lies on the axis of the last turn.
    const SphericalCycle q = CoordinateRotation(s[0], s[1], s[2])(SphericalCycle(-s[1], -s[0]));
    EXPECT_NEAR(q.phi, 0, 1e-15) << s[0] << " " << s[1] << " " << s[2];
    EXPECT_NEAR(q.lambda, 0, 1e-15) << s[0] << " " << s[1] << " " << s[2];
  }
}

TEST(SphericalTransform, IdentityAndLongitudeOnlyShortcuts) {
  const CoordinateRotation identity(0.0, 0.0, 0.0);
  EXPECT_TRUE(identity.IsNull());
  const SphericalCycle p(0.4, -2.9, 0.125, -2);
  // Exact equality is wanted: a null rotation must return the point unchanged, not after a trip
  // through sines and arcsines that would round it.
  EXPECT_EQ(identity(p), p);
  EXPECT_TRUE(InverseCoordinateRotation(0.0, 0.0, 0.0).IsNull());

  const CoordinateRotation shift(0.5, 0.0, 0.0);
  EXPECT_FALSE(shift.IsNull());
  const SphericalCycle q = shift(SphericalCycle(0.4, 3.0, 0.125, 7));
  // 3.0 + 0.5 = 3.5 exceeds pi, so one full turn is taken off, leaving about -2.783. The cycle
  // stays 7: wrapping the longitude does not count as a change of cycle.
  EXPECT_EQ(q.lambda, 3.5 - vrm::twoPi);
  EXPECT_EQ(q.phi, 0.4);
  EXPECT_EQ(q.height, 0.125);
  EXPECT_EQ(q.cycle, 7);
  EXPECT_EQ(shift(SphericalCycle(0, 1.0)).lambda, 1.5);
  // Exactly +-pi stays.
  EXPECT_EQ(CoordinateRotation(vrm::piHalf, 0.0, 0.0)(SphericalCycle(0, vrm::piHalf)).lambda, vrm::pi);
  // The sign survives as well, so the two sides of the antimeridian are not merged by the shift.
  EXPECT_EQ(CoordinateRotation(-vrm::piHalf, 0.0, 0.0)(SphericalCycle(0, -vrm::piHalf)).lambda, -vrm::pi);
  EXPECT_EQ(InverseCoordinateRotation(0.5, 0.0, 0.0)(SphericalCycle(0, 1.0)).lambda, 0.5);
}

TEST(SphericalTransform, RotationEqualsThreeAxisTurnsAndInverseUndoesIt) {
  // Besides general angles the sets hold a centre at the pole, a turn by gamma alone and a shift
  // of longitude alone, so the special cases face the same reference as the general one.
  const double sets[][3] = {{0.3, 0.2, 0.1},  {-2.5, -1.1, 2.0}, {3.0, 1.4, -0.7}, {0.0, vrm::piHalf, 0.4},
                            {1.2, -0.9, 0.0}, {0.0, 0.0, -2.2}, {2.0, 0.0, 0.0}};
  for (const auto& s : sets) {
    const CoordinateRotation r(s[0], s[1], s[2]);
    const InverseCoordinateRotation inverse(s[0], s[1], s[2]);
    // The grid stops at 85 degrees of latitude and 175 of longitude. At a pole or on the
    // antimeridian the inverse could return another longitude for the same point, and the plain
    // comparison of angles below would fail.
    for (double phi = -85; phi <= 85; phi += 17)
      for (double lambda = -175; lambda <= 175; lambda += 25) {
        const SphericalCycle p(phi * kDeg, lambda * kDeg);
        const SphericalCycle q = r(p);
        ExpectSamePoint(q, ThreeTurns(s[0], s[1], s[2], p.phi, p.lambda), 1e-12);
        const SphericalCycle back = inverse(q);
        EXPECT_NEAR(back.phi, p.phi, 1e-12);
        EXPECT_NEAR(back.lambda, p.lambda, 1e-12);
      }
  }
}

TEST(SphericalTransform, CentreBackFromRotation) {
  // The first three fields go in and the last three are expected back. At a pole longitude and
  // spin are turns about one axis, so they merge and the spin comes back as 0: 1.0 - 0.25 = 0.75
  // in the north, 1.0 + 0.25 = 1.25 in the south.
  struct Case {
    double lambda0, phi0, gamma;
    double phi, lambda, spin;
  } cases[] = {
      {0.3, 0.2, 0.1, 0.2, 0.3, 0.1},
      {-2.5, -1.1, 2.0, -1.1, -2.5, 2.0},
      {vrm::pi, 1.4, 3.0, 1.4, vrm::pi, 3.0},
      {0.7, 0.0, 0.0, 0.0, 0.7, 0.0},
      {0.0, 0.0, 0.0, 0.0, 0.0, 0.0},
      {1.0, vrm::piHalf, 0.25, vrm::piHalf, 0.75, 0.0},
      {1.0, -vrm::piHalf, 0.25, -vrm::piHalf, 1.25, 0.0},
  };
  for (const Case& c : cases) {
    // The inverse rotation is built from the same three angles and must report the same centre,
    // not the centre of its own reversed motion.
    for (int inverse = 0; inverse < 2; ++inverse) {
      const ProjectionCenter centre =
          inverse ? ProjectionCenter(InverseCoordinateRotation(c.lambda0, c.phi0, c.gamma))
                  : ProjectionCenter(CoordinateRotation(c.lambda0, c.phi0, c.gamma));
      EXPECT_NEAR(centre.Phi(), c.phi, 1e-14) << c.lambda0 << " " << c.phi0 << " " << c.gamma << " " << inverse;
      EXPECT_NEAR(centre.Lambda(), c.lambda, 1e-14) << c.lambda0 << " " << c.phi0 << " " << c.gamma;
      EXPECT_NEAR(centre.Spin(), c.spin, 1e-14) << c.lambda0 << " " << c.phi0 << " " << c.gamma;
    }
  }
}

TEST(SphericalTransform, TwoCentreRotations) {
  const ProjectionCenter centres[] = {Centre(0.5, 1.0, 0.2),  Centre(-0.3, -2.0, 0),    Centre(0, 0, 0),
                                      Centre(0.5, -1.0, 0.2), Centre(1.2, 3.0, -1.0),  Centre(vrm::piHalf, 0.4, 0)};
  for (const ProjectionCenter& first : centres)
    for (const ProjectionCenter& second : centres) {
      const CoordinateRotation r(first, second);
      const InverseCoordinateRotation inverse(first, second);
      const SphericalCycle moved = r(SphericalCycle(second.Phi(), second.Lambda()));
      // The rotation carries the second centre onto the first. One centre is a pole, where the
      // longitude means nothing, so the points are compared as vectors.
      ExpectSamePoint(moved, Unit(first.Phi(), first.Lambda()), 1e-14);
      for (double phi = -80; phi <= 80; phi += 40)
        for (double lambda = -170; lambda <= 170; lambda += 85) {
          const SphericalCycle p(phi * kDeg, lambda * kDeg, 0, 1);
          const SphericalCycle back = inverse(r(p));
          EXPECT_NEAR(back.phi, p.phi, 1e-12);
          EXPECT_NEAR(back.lambda, p.lambda, 1e-12);
          EXPECT_EQ(back.cycle, 1);
        }
    }
  // Equal centres must give a null rotation, not one that merely rounds close to it;
  // NewComposedSphericalTransform leaves out transforms that are null.
  for (const ProjectionCenter& c : centres) EXPECT_TRUE(CoordinateRotation(c, c).IsNull());

  // At one pole with different spins: a turn about the polar axis.
  const CoordinateRotation polar(Centre(vrm::piHalf, 0, 0.3), Centre(vrm::piHalf, 0, -0.4));
  EXPECT_FALSE(polar.IsNull());
  // The tolerance is loose because an arcsine near 1 loses half the digits: an error of 1e-16 in
  // the sine becomes roughly 1e-8 in the angle.
  EXPECT_NEAR(polar(SphericalCycle(vrm::piHalf, 0)).phi, vrm::piHalf, 1e-7);
  const SphericalCycle turned = polar(SphericalCycle(0.2, 0.1));
  EXPECT_NEAR(turned.phi, 0.2, 1e-14);
  // The spins differ by 0.3 - (-0.4) = 0.7. The absolute value leaves open which way the turn
  // goes.
  EXPECT_NEAR(std::fabs(turned.lambda - 0.1), 0.7, 1e-14);
}

// A product of rotations can leave the latitude entry just beyond 1 by rounding,
// with the centre too far from the pole for the pole rule.
TEST(SphericalTransform, CentreOfMatrixBeyondOneIsNotNaN) {
  const double d = 1e-9;
  // This is the next double above 1. Its arcsine is NaN, so the latitude entry has to be limited
  // to 1 before the angle is taken.
  const double above = 1 + 0x1p-52;
  const Matrix33 m(1, d, 0, 0, d, -1, -d, above, d);
  const ProjectionCenter c = RotationTransform::CenterOf(m);
  EXPECT_EQ(c.Phi(), vrm::piHalf);
  // The small entries still carry a direction: they are equal in size, so longitude and spin both
  // come out at 45 degrees.
  EXPECT_NEAR(c.Lambda(), vrm::piFourth, 1e-15);
  EXPECT_NEAR(c.Spin(), vrm::piFourth, 1e-15);
  // Negating the matrix puts the entry just below -1, which tests the limit at the other end.
  EXPECT_EQ(RotationTransform::CenterOf(-m).Phi(), -vrm::piHalf);
}

// Values from PROJ 9.1.1, input and output as longitude, latitude (degrees), height (m):
//   A: cct -d 12 +proj=pipeline +step +proj=cart +ellps=intl
//        +step +proj=helmert +x=-87 +y=-98 +z=-121 +convention=position_vector
//        +step +inv +proj=cart +ellps=WGS84
//   B: cct -d 12 +proj=pipeline +step +proj=cart +a=6377397.155 +b=6356078.966
//        +step +proj=helmert +x=100 +y=-50 +z=200 +rx=1 +ry=-2 +rz=3 +s=5 +convention=position_vector
//        +step +inv +proj=cart +ellps=WGS84
//   C: B's first two steps, then +step +inv +proj=helmert +x=-87 +y=-98 +z=-121
//        +convention=position_vector +step +inv +proj=cart +ellps=intl
TEST(SphericalTransform, DatumShiftAgreesWithProj) {
  const Datum ed50(GeodeticTransform(UTF8String("European Datum 1950"), UTF8String("Mean Molodensky")));
  const Datum wgs84 = DefaultEllipsoidalDatum();
  // The command for B gives its rotations in arc-seconds, while the transform takes radians.
  // Likewise its scale of 5 parts per million is passed as the factor 1.000005.
  const double arcSecond = kDeg / 3600;
  const Datum custom(GeodeticTransform(UTF8String("custom"), GeodeticDatum(Ellipsoid(UTF8String("Bessel 1841"))),
                                       100, -50, 200, arcSecond, -2 * arcSecond, 3 * arcSecond, 1.000005, 0));
  // Rows keep the longitude-first order of the quoted commands; the call below swaps the two, as
  // SphericalCycle takes latitude first.
  struct Row {
    char path;
    double lon, lat, h;        // input
    double lonOut, latOut, hOut;  // expected
  } rows[] = {
      {'A', 10, 50, 0, 9.998864620045, 49.999198591562, 38.755475541577},
      {'A', -5, 40, 0, -5.001232015474, 39.998807594216, 75.698809951544},
      {'A', 30, 60, 0, 29.999258601645, 59.999712109080, 15.570459146053},
      {'A', 2.5, 45.5, 1000, 2.498796098051, 45.499000294298, 1054.376324061304},
      {'B', 10, 50, 0, 9.999694594848, 50.001720209562, -457.900461604819},
      {'B', -5, 40, 0, -4.999918958483, 40.001896336580, -472.174159601331},
      {'B', 30, 60, 0, 29.999225098223, 60.001553616688, -453.997679464519},
      {'B', 2.5, 45.5, 1000, 2.499882413208, 45.501798397657, 537.126486930996},
      {'C', 10, 50, 0, 10.000830101684, 50.002521596857, -496.651256165467},
      {'C', -5, 40, 0, -4.998686802774, 40.003088779319, -547.863985047676},
      {'C', 30, 60, 0, 29.999966593536, 60.001841454455, -469.567119922489},
      {'C', 2.5, 45.5, 1000, 2.501086450131, 45.502798105475, 482.756840473041},
  };
  // Shift c has WGS84 on neither side, so it must apply the source's transform and undo the
  // target's within one step.
  const DatumShift a(ed50, wgs84), b(custom, wgs84), c(custom, ed50);
  for (const Row& r : rows) {
    const DatumShift& shift = r.path == 'A' ? a : r.path == 'B' ? b : c;
    const Datum& source = r.path == 'A' ? ed50 : custom;
    const Datum& target = r.path == 'C' ? ed50 : wgs84;
    // Source and target need their own axes, since each height is a fraction of its own ellipsoid:
    // 1000 m on the custom datum goes in as 1000 / 6377397.155, about 1.568e-4.
    const double aSource = source.SemimajorAxis().Canonize(), aTarget = target.SemimajorAxis().Canonize();
    const SphericalCycle out = shift(SphericalCycle(r.lat * kDeg, r.lon * kDeg, r.h / aSource, 4));
    // On the ground 1e-10 radians is about 0.6 mm, in keeping with the 1 mm allowed for the
    // height.
    EXPECT_NEAR(out.phi, r.latOut * kDeg, 1e-10) << r.path << " " << r.lon;
    EXPECT_NEAR(out.lambda, r.lonOut * kDeg, 1e-10) << r.path << " " << r.lon;
    EXPECT_NEAR(out.height * aTarget, r.hOut, 1e-3) << r.path << " " << r.lon;
    EXPECT_EQ(out.cycle, 4);
  }
}

TEST(SphericalTransform, DatumShiftShortcuts) {
  const Datum ed50(GeodeticTransform(UTF8String("European Datum 1950"), UTF8String("Mean Molodensky")));
  const SphericalCycle p(0.7, 0.3, 1e-5, 2);
  EXPECT_EQ(DatumShift(ed50, Datum(ed50))(p), p);

  // Both transforms null: only the ellipsoid changes.
  const Datum intl{Ellipsoid(UTF8String("International 1924"))};
  const Datum wgs84 = DefaultEllipsoidalDatum();
  const SphericalCycle q = NewDatumShift(intl, wgs84)->operator()(p);
  // Both ellipsoids share centre and axis, so the longitude must come through exactly, while
  // latitude and height have to change.
  EXPECT_EQ(q.lambda, p.lambda);
  EXPECT_NE(q.phi, p.phi);
  EXPECT_NE(q.height, p.height);
  EXPECT_EQ(q.cycle, 2);
  const SphericalCycle back = DatumShift(wgs84, intl)(q);
  EXPECT_NEAR(back.phi, p.phi, 1e-14);
  EXPECT_NEAR(back.height, p.height, 1e-14);

  // The refusal comes while the shift is being constructed, before it is given a point.
  EXPECT_THROW(DatumShift(Datum(), wgs84), DatumError);
}

TEST(SphericalTransform, CompositionLeavesOutNullRotations) {
  const SphericalTransformPtr t = std::make_shared<CoordinateRotation>(0.3, 0.2, 0.1);
  const SphericalTransformPtr null = std::make_shared<CoordinateRotation>(0.0, 0.0, 0.0);
  // These compare pointers: leaving out a null rotation returns the other argument's own object,
  // not a wrapper or a copy.
  EXPECT_EQ(NewComposedSphericalTransform(t, null), t);
  EXPECT_EQ(NewComposedSphericalTransform(null, t), t);

  const SphericalTransformPtr nothing = std::make_shared<NullSphericalTransform>();
  // Despite its name this transform does not report itself as null, so the composition keeps it
  // and both parts can be examined.
  EXPECT_FALSE(nothing->IsNull());
  const SphericalTransformPtr composed = NewComposedSphericalTransform(t, nothing);
  const auto* c = dynamic_cast<const ComposedSphericalTransform*>(composed.get());
  ASSERT_TRUE(c);
  EXPECT_EQ(c->Front(), t);
  EXPECT_EQ(c->Back(), nothing);

  // front(back(p)): the shift applies first, then the turn.
  const SphericalTransformPtr shift = std::make_shared<CoordinateRotation>(0.5, 0.0, 0.0);
  const SphericalCycle p(0.4, 0.1);
  // Turning and shifting do not commute, so equal results prove the order of application as well
  // as the parts.
  EXPECT_EQ((*NewComposedSphericalTransform(t, shift))(p), (*t)((*shift)(p)));
}

TEST(SphericalTransform, LatitudeTransformsChangeOnlyTheLatitude) {
  const Moduli m = Datum(DefaultEllipsoidalDatum()).Eccentricity();
  const ConformalLatitude conformal(m);
  const AuthalicLatitude authalic(m);
  const RectifyingLatitude rectifying(m);
  const ParametricLatitude parametric(m);
  const GeocentricLatitude geocentric(m);
  struct Pair {
    std::shared_ptr<const SphericalTransform> to, from;
    // The pairs refer to the converters declared above, which must outlive the array.
    const AuxiliaryLatitude& converter;
  } pairs[] = {
      {std::make_shared<ConformalLatitudeTransform>(m), std::make_shared<InverseConformalLatitudeTransform>(m),
       conformal},
      {std::make_shared<AuthalicLatitudeTransform>(m), std::make_shared<InverseAuthalicLatitudeTransform>(m),
       authalic},
      {std::make_shared<RectifyingLatitudeTransform>(m), std::make_shared<InverseRectifyingLatitudeTransform>(m),
       rectifying},
      {std::make_shared<ParametricLatitudeTransform>(m), std::make_shared<InverseParametricLatitudeTransform>(m),
       parametric},
      {std::make_shared<GeocentricLatitudeTransform>(m), std::make_shared<InverseGeocentricLatitudeTransform>(m),
       geocentric},
  };
  // The latitude must lie away from the equator and the poles. There the auxiliary latitudes agree
  // with the geodetic one, and the check that phi changes would fail.
  const SphericalCycle p(0.6, -2.0, 0.01, 5);
  for (const Pair& pair : pairs) {
    const SphericalCycle q = (*pair.to)(p);
    EXPECT_EQ(q.phi, double(pair.converter.To(p.phi)));
    EXPECT_NE(q.phi, p.phi);
    EXPECT_EQ(q.lambda, p.lambda);
    EXPECT_EQ(q.height, p.height);
    EXPECT_EQ(q.cycle, p.cycle);
    // The inverse is fed the converted latitude, so one result serves two checks: exact agreement
    // with the converter and the return to p.
    const SphericalCycle r = (*pair.from)(q);
    EXPECT_EQ(r.phi, double(pair.converter.From(q.phi)));
    EXPECT_NEAR(r.phi, p.phi, 1e-14);
    EXPECT_FALSE(pair.to->IsNull());
  }
}

}  // namespace
