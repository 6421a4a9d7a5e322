/*
 * Checks the coordinate types: the range-checked numbers they build on, spherical positions in
 * radians and degrees, conversion to and from vectors, text output and reading, and rectangles.
 * Conversions are compared with long double formulas and then reversed. Text is compared letter by
 * letter, and the readers are also checked for how far they advance in the input. Tables of cases
 * drive most tests, with the failing case named in the message.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "Coordinates.h"
#include "IntRange.h"
#include "ParserString.h"
#include "TestStuff.h"

namespace {

const double kDeg = vrm::toRadians;

TEST(IntRange, ChecksBoundsWithTheirTexts) {
  EXPECT_EQ(double(UnitInterval(0.0)), 0.0);
  EXPECT_EQ(double(UnitInterval(1.0)), 1.0);
  // Written with try and catch because the text of the exception is checked, not just its type.
  // FAIL reports the case where nothing is thrown.
  try {
    UnitInterval t(-1e-300);
    FAIL() << "accepted " << double(t);
  } catch (const RangeError& e) {
    EXPECT_STREQ(e.what(), "RangeError: rangeUnderflow");
  }
  try {
    // The next double above 1, so there is no slack at the upper bound.
    UnitInterval t(1.0000000000000002);
    FAIL() << "accepted " << double(t);
  } catch (const RangeError& e) {
    EXPECT_STREQ(e.what(), "RangeError: rangeOverflow");
  }
  EXPECT_STREQ(RangeError(RangeError::rangeMismatch).what(), "RangeError: rangeMismatch");
  // A code that has no text of its own still gives a usable message.
  EXPECT_STREQ(RangeError(17).what(), "RangeError: unknown error");
  typedef IntRange<double, 0, Exclusive, 1, Exclusive> Open;
  EXPECT_THROW(Open(0.0), RangeError);
  EXPECT_THROW(Open(1.0), RangeError);
  EXPECT_EQ(double(Open(0.5)), 0.5);
  EXPECT_EQ(double(UnitInterval::Unchecked(2.0)), 2.0);
  UnitInterval t(0.5);
  // The check comes before the store, so a rejected assignment leaves 0.5 in place.
  EXPECT_THROW(t = 3.0, RangeError);
  EXPECT_EQ(double(t), 0.5);
}

TEST(Spherical, NormalizeAndRollaround) {
  // 3 pi/2 lies beyond pi, so one full turn is taken off, giving -pi/2.
  Spherical s(0.5, 3 * vrm::piHalf, 2);
  s.Normalize();
  EXPECT_DOUBLE_EQ(s.lambda, -vrm::piHalf);
  EXPECT_EQ(s.height, 2);
  Spherical edge(2.0, vrm::pi);
  edge.Normalize();
  // A longitude of exactly pi stays and does not become -pi. The latitude 2.0 is cut to pi/2.
  EXPECT_EQ(edge.lambda, vrm::pi);
  EXPECT_EQ(edge.phi, vrm::piHalf);
  Spherical n(vrm::Nan, -vrm::pi - 1);
  n.Normalize();
  // Clamping must not turn an unknown latitude into a pole.
  EXPECT_TRUE(std::isnan(n.phi));
  EXPECT_DOUBLE_EQ(n.lambda, vrm::pi - 1);

  // The free function differs from the member: it wraps the longitude, leaves the latitude alone
  // and sets the height to 0.
  const Spherical w = Normalize(Spherical(2.0, 3 * vrm::piHalf, 7));
  EXPECT_EQ(w.phi, 2.0);  // not clamped
  EXPECT_DOUBLE_EQ(w.lambda, -vrm::piHalf);
  EXPECT_EQ(w.height, 0);

  // Going 10 degrees past the pole comes down the other side: latitude 180 - 100 = 80, longitude
  // 10 - 180 = -170.
  const Spherical r = Rollaround(100 * kDeg, 10 * kDeg);
  EXPECT_NEAR(r.phi, 80 * kDeg, 1e-15);
  EXPECT_NEAR(r.lambda, -170 * kDeg, 1e-15);
  EXPECT_EQ(r.height, 0);
  const Spherical south = Rollaround(-100 * kDeg, -10 * kDeg);
  EXPECT_NEAR(south.phi, -80 * kDeg, 1e-15);
  EXPECT_NEAR(south.lambda, 170 * kDeg, 1e-15);
  const Spherical plain = Rollaround(10 * kDeg, 200 * kDeg);
  // Without a pole crossing the latitude must come back bit for bit.
  EXPECT_EQ(plain.phi, 10 * kDeg);
  EXPECT_NEAR(plain.lambda, -160 * kDeg, 1e-15);
}

TEST(Spherical, IsBetweenLongitude) {
  struct Case {
    double end1, lambda, end2;
    bool between;
  } cases[] = {
      {170, -175, -170, true},  {-170, 0, 170, false}, {-10, 5, 10, true},    {10, 5, -10, true},
      {170, 175, -170, true},   {170, 160, -170, false}, {-10, -10, 10, true}, {-10, 10.0001, 10, false},
      {530, -175, -170, true},  {0, 0, 0, true},         {20, 100, 30, false},
  };
  // The shorter arc between the ends counts: 170 to -170 spans 20 degrees across the date line and
  // does not contain 0. The ends belong to it, their order does not matter, and 530 is the same as
  // 170.
  for (const Case& c : cases)
    EXPECT_EQ(IsBetweenLongitude(c.end1 * kDeg, c.lambda * kDeg, c.end2 * kDeg), c.between)
        << c.end1 << " " << c.lambda << " " << c.end2;
}

TEST(Spherical, EqualityWrapsLongitudesAndIgnoresThemAtPoles) {
  EXPECT_EQ(Spherical(0.1, vrm::pi), Spherical(0.1, -vrm::pi));
  EXPECT_EQ(Spherical(0.1, 0.5), Spherical(0.1, 0.5 + vrm::twoPi));
  EXPECT_EQ(Spherical(vrm::piHalf, 0.5), Spherical(vrm::piHalf, 2.0));
  // At a pole any two longitudes are equal, but NaN still differs from a number.
  EXPECT_NE(Spherical(vrm::piHalf, 0.5), Spherical(vrm::piHalf, vrm::Nan));
  // Heights are compared exactly; there is no tolerance that would hide 1e-9.
  EXPECT_NE(Spherical(0.1, 0.5), Spherical(0.1, 0.5, 1e-9));
  EXPECT_NE(Spherical(), Spherical());  // NaN latitudes
  EXPECT_EQ(SphericalDegrees(10, 180), SphericalDegrees(10, -180));
  EXPECT_EQ(SphericalDegrees(10, 190), SphericalDegrees(10, -170));
  EXPECT_EQ(SphericalDegrees(-90, 3), SphericalDegrees(-90, 4));
  EXPECT_NE(SphericalDegrees(10, 3), SphericalDegrees(10, 4));
  // Two positions that differ only in their cycle are not equal.
  EXPECT_NE(SphericalCycle(0, 0, 0, 1), SphericalCycle(0, 0, 0, 0));
  SphericalDegrees d(95, 200, 3);
  d.Normalize();
  EXPECT_EQ(d.latitude, 90);
  EXPECT_EQ(d.longitude, -160);
  EXPECT_EQ(d.height, 3);
  SphericalDegrees e(10, 180);
  e.Normalize();
  EXPECT_EQ(e.longitude, 180);
}

TEST(Spherical, DefaultsAreNotANumber) {
  EXPECT_TRUE(std::isnan(Vector2().x) && std::isnan(Vector2().y));
  EXPECT_TRUE(Vector3().IsNan());
  const Rect2 r;
  EXPECT_TRUE(std::isnan(r.x0) && std::isnan(r.y0) && std::isnan(r.x1) && std::isnan(r.y1));
  const SphericalCycle c;
  EXPECT_TRUE(std::isnan(c.phi) && std::isnan(c.lambda));
  // Height and cycle start at 0 although the angles start as NaN, so a position made from two
  // angles lies on the surface.
  EXPECT_EQ(c.height, 0);
  EXPECT_EQ(c.cycle, 0);
}

TEST(Spherical, FromAndToUnitSphere) {
  const Spherical a(Vector3(2, 0, 0));
  EXPECT_EQ(a.phi, 0);
  EXPECT_EQ(a.lambda, 0);
  // Height is the length of the vector minus the radius 1, here 2 - 1.
  EXPECT_EQ(a.height, 1);
  // The length is 1 + 5e-25, which rounds to 1, so the height is exactly 0.
  EXPECT_EQ(Spherical(Vector3(1, 0, 1e-12)).height, 0);
  const Spherical n(Vector3(1, vrm::Nan, 0));
  EXPECT_TRUE(std::isnan(n.phi) && std::isnan(n.lambda));
  // Only the angles carry the NaN; the height falls back to 0.
  EXPECT_EQ(n.height, 0);

  const Spherical north(Vector3(0, 0, 3));
  EXPECT_EQ(north.phi, vrm::piHalf);
  EXPECT_EQ(north.height, 2);

  // Against long double, and back again.
  for (int lat = -90; lat <= 90; lat += 15)
    for (int lon = -180; lon <= 180; lon += 40) {
      for (double h : {0.0, 0.25}) {
        const Spherical s(lat * kDeg, lon * kDeg, h);
        const Vector3 v(s);
        // The angle is formed with pi in long double, so the reference does not share the rounding
        // of kDeg.
        const long double L = lat * 3.14159265358979323846L / 180, G = lon * 3.14159265358979323846L / 180;
        EXPECT_NEAR(v.x, (1 + h) * std::cos(L) * std::cos(G), 1e-15);
        EXPECT_NEAR(v.y, (1 + h) * std::cos(L) * std::sin(G), 1e-15);
        EXPECT_NEAR(v.z, (1 + h) * std::sin(L), 1e-15);
        if (h == 0) {
          EXPECT_NEAR(v.Length(), 1.0, 4e-16);
        }
        const Spherical back(v);
        EXPECT_NEAR(back.phi, s.phi, 1e-15);
        // At the poles the vector has no usable longitude, so there is nothing to compare.
        if (std::abs(lat) != 90) {
          // -180 may come back as 180. Taking the remainder by a full turn makes the two equal.
          EXPECT_NEAR(std::remainder(back.lambda - s.lambda, vrm::twoPi), 0, 1e-15);
        }
        EXPECT_NEAR(back.height, h, 1e-15);
      }
    }
}

// The geocentric point of a geodetic position on the ellipsoid with a = 1, in long double.
void ReferenceGeocentric(long double lat, long double lon, long double h, long double e, long double out[3]) {
  const long double e2 = e * e, s = std::sin(lat);
  // The radius of curvature across the meridian, 1 at the equator and growing towards the poles.
  // The z coordinate needs it multiplied by 1 - e2, because the ellipsoid is flattened along the
  // axis.
  const long double N = 1 / std::sqrt(1 - e2 * s * s);
  out[0] = (N + h) * std::cos(lat) * std::cos(lon);
  out[1] = (N + h) * std::cos(lat) * std::sin(lon);
  out[2] = (N * (1 - e2) + h) * s;
}

TEST(Spherical, FromAndToEllipsoid) {
  const double e = 0.0818191908426215;  // WGS 84
  // Runs from -89 to 87 and so keeps off the poles, where the longitude could not be recovered.
  for (int lat = -89; lat <= 89; lat += 8)
    for (double h : {0.0, 1e-6, 0.001, 0.1}) {
      const long double L = lat * 3.14159265358979323846L / 180, G = 0.7L;
      long double ref[3];
      ReferenceGeocentric(L, G, h, e, ref);
      const Vector3 v(Spherical(lat * kDeg, 0.7, h), e);
      EXPECT_NEAR(v.x, double(ref[0]), 4e-16);
      EXPECT_NEAR(v.y, double(ref[1]), 4e-16);
      EXPECT_NEAR(v.z, double(ref[2]), 4e-16);
      // One step of Bowring's method from the exact geocentric point: its error grows
      // with the square of the height.
      const Spherical back(Vector3{double(ref[0]), double(ref[1]), double(ref[2])}, e);
      // For h = 0 only the rounding part 2e-15 is left; for h = 0.1 the limit is 1e-9.
      const double tolerance = 2e-15 + 1e-7 * h * h;
      EXPECT_NEAR(back.phi, double(L), tolerance) << lat << " " << h;
      EXPECT_NEAR(back.lambda, 0.7, 1e-15);
      EXPECT_NEAR(back.height, h, tolerance) << lat << " " << h;
    }
  // A point exactly on the surface of the generating ellipse gets height 0.
  EXPECT_EQ(Spherical(Vector3(1, 0, 0), e).height, 0);
  EXPECT_EQ(Spherical(Vector3(1, 0, 0), 0.0).phi, 0);
  EXPECT_EQ(Spherical(Vector3(1, 0, 0), 0.0).height, 0);
  // An eccentricity that escaped its check.
  try {
    // Unchecked skips the test in the argument type, so the conversion must check the eccentricity
    // itself. Otherwise 1 - e2 * s * s could become negative under the root.
    Vector3 bad(Spherical(0.1, 0.2), UnitInterval::Unchecked(1.5));
    FAIL() << bad.x;
  } catch (const RangeError& err) {
    EXPECT_STREQ(err.what(), "RangeError: rangeOverflow");
  }
}

TEST(Spherical, DMS) {
  struct Case {
    double d, m, s, result;
  } cases[] = {
      {0, -30, 0, -0.5}, {-12, 30, 0, -12.5}, {12, 30, 0, 12.5}, {-0.0, 30, 0, 0.5}, {0, 0, -36, -0.01},
      {12, 30, 36, 12.51}, {0, 0, 0, 0},
  };
  // One negative part makes the whole angle negative: -12 and 30 give -12.5, not -11.5. -0.0 does
  // not count as negative, so it gives +0.5 with 30 minutes.
  for (const Case& c : cases) EXPECT_NEAR(vrm::DMS(c.d, c.m, c.s), c.result, 1e-14) << c.d << " " << c.m;
  // A zero angle comes out as plain 0, so no stray minus sign reaches the text.
  EXPECT_FALSE(std::signbit(vrm::DMS(-0.0, 0, -0.0)));
  EXPECT_TRUE(std::isnan(vrm::DMS(vrm::Nan, -1, 0)));
  // The parts are multiplied by the double nearest 1/60.
  EXPECT_EQ(vrm::DMS(0, 0, 1), (1 * 0.016666666666666666 + 0) * 0.016666666666666666);
}

TEST(Spherical, HemisphereText) {
  // The letter replaces the sign, so the digits are those of the absolute value. Without an
  // argument Store uses 15 here, but 12 for each angle of a pair.
  EXPECT_EQ(vrm::DegreesLatitude(-12.5).Store().Units(), vrm::Degrees(12.5).Store(15).Units() + "S");
  EXPECT_EQ(vrm::DegreesLatitude(12.5).Store(3).Units(), vrm::Degrees(12.5).Store(3).Units() + "N");
  EXPECT_EQ(vrm::DegreesLatitude(-0.0).Store().Units(), vrm::Degrees(0.0).Store(15).Units() + "N");
  // A hemisphere letter that no digit shows would turn -1e-13 into -0 and then 0.
  EXPECT_EQ(vrm::DegreesLatitude(-1e-13).Store(8).Units(), "0\u00b0N");
  EXPECT_EQ(vrm::DegreesLongitude(-1e-13).Store(8).Units(), "0\u00b0E");
  EXPECT_EQ(vrm::DegreesLongitude(-7.25).Store().Units(), vrm::Degrees(7.25).Store(15).Units() + "W");
  EXPECT_EQ(vrm::DegreesLongitude(7.25).Store().Units(), vrm::Degrees(7.25).Store(15).Units() + "E");
  EXPECT_EQ(SphericalDegrees(-12.5, 7.25).Store().Units(),
            "(" + vrm::Degrees(12.5).Store(12).Units() + "S, " + vrm::Degrees(7.25).Store(12).Units() + "E)");
  EXPECT_EQ(SphericalDegrees(-12.5, 7.25).Store().Units(), "(12°30´S, 7°15´E)");
  // Rounded to 1/(360 * 10^precision) before the text is made.
  EXPECT_EQ(SphericalDegrees(1.0000001, -2.4999999).Store(2).Units(), "(1°N, 2°30´W)");
  // Precision 2 rounds to steps of 1/36000 degree. 1.001 is 36036 of them and is kept: 0.001 *
  // 3600 = 3.6 seconds. The 1e-7 in the case before is far less than a step and vanishes.
  EXPECT_EQ(SphericalDegrees(1.001, 0).Store(2).Units(), "(1°0´3.6˝N, 0°E)");
  std::ostringstream os;
  os << SphericalDegrees(-12.5, 7.25);
  // Streaming uses the shorter precision 4.
  EXPECT_EQ(os.str(), SphericalDegrees(-12.5, 7.25).Store(4).Units());
}

TEST(Spherical, HemisphereReaders) {
  struct Case {
    const char* text;
    bool latitude, ok;
    double value;
    // The number of characters used. A letter that does not fit is left unread: in 12.5x and in
    // 12.5E read as a latitude, the mark stays at 4.
    int64_t mark;
  } cases[] = {
      {"12.5S", true, true, -12.5, 5},   {"12.5s", true, true, -12.5, 5},  {"12.5N", true, true, 12.5, 5},
      {"-12.5S", true, false, -12.5, 5}, {"-12.5", true, true, -12.5, 5},  {"12.5x", true, true, 12.5, 4},
      {"12.5E", true, true, 12.5, 4},    {"7.25w", false, true, -7.25, 5}, {"7.25e", false, true, 7.25, 5},
      {"-7W", false, false, -7, 2},      {"7S", false, true, 7, 1},
  };
  for (const Case& c : cases) {
    ParserString text{UTF8String(c.text)};
    bool ok;
    double value;
    if (c.latitude) {
      // Starts at a value that occurs in no case, so a reader that stores nothing is noticed.
      vrm::DegreesLatitude v(99);
      ok = v.Retrieve(text);
      value = v.Value();
    } else {
      vrm::DegreesLongitude v(99);
      ok = v.Retrieve(text);
      value = v.Value();
    }
    // A minus sign together with S or W is contradictory and fails. The number has been stored by
    // then, and the letter is not consumed.
    EXPECT_EQ(ok, c.ok) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_EQ(text.GetMark(), c.mark) << c.text;
  }
  ParserString bad{UTF8String("S12")};
  vrm::DegreesLatitude v(99);
  EXPECT_FALSE(v.Retrieve(bad));
  // Without a leading number nothing is consumed, so the caller can try another reader from the
  // same place.
  EXPECT_EQ(bad.GetMark(), 0);
}

TEST(Spherical, SphericalDegreesReader) {
  struct Case {
    const char* text;
    bool ok;
    double lat, lon;
    int64_t mark;
  } cases[] = {
      {"(12.5S, 7.25E)", true, -12.5, 7.25, 14},
      {"  ( 12°30´N , 7°15´W ) rest", true, 12.5, -7.25, 22},
      {"(1 2)", true, 1, 2, 5},
      {"(12.5S, 7.25E", false, 0, 0, 0},
      {"12.5S, 7.25E)", false, 0, 0, 0},
      {"(-12.5S, 7.25E)", false, 0, 0, 0},
      {"(12.5S, x)", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Marks count characters and not bytes: the degree and minute signs take two bytes each in
    // UTF-8, yet the second case ends at 22.
    ParserString text{UTF8String(c.text)};
    SphericalDegrees p(0, 0, 5);
    // Reading is all or nothing. On failure both angles keep the 0 they started with and the mark
    // goes back to 0. The comma may be left out, the brackets may not.
    EXPECT_EQ(p.Retrieve(text), c.ok) << c.text;
    EXPECT_EQ(p.latitude, c.lat) << c.text;
    EXPECT_EQ(p.longitude, c.lon) << c.text;
    // The text has no height, so the reader must leave the old one alone.
    EXPECT_EQ(p.height, 5) << c.text;
    EXPECT_EQ(text.GetMark(), c.mark) << c.text;
  }
  // What Store writes reads back.
  for (const SphericalDegrees& p : {SphericalDegrees(-12.5, 7.25), SphericalDegrees(45.123456, -179.75),
                                    SphericalDegrees(-0.0, 180)}) {
    ParserString text(p.Store());
    SphericalDegrees q;
    ASSERT_TRUE(q.Retrieve(text)) << p.Store().Units();
    EXPECT_NEAR(q.latitude, p.latitude, 1e-12);
    // Compared without wrapping, so 180 must come back as 180 and not as -180.
    EXPECT_NEAR(q.longitude, p.longitude, 1e-12);
    EXPECT_TRUE(text.EndOfMark());
  }
}

TEST(Spherical, OutputHumanReal) {
  struct Case {
    double v;
    const char* text;
  } cases[] = {
      {1234567.5, "+1,234,567.5"}, {1000005, "+1,000,005"}, {1000000, "+1,000,000"}, {-42, "-42"},
      {1001, "+1,001"},            {12345.5, "+12,345.5"},  {0, "+0"},              {-1002003, "-1,002,003"},
      {999999999, "+999,999,999"}, {5e9, "5e+09"},          {-5e9, "-5e+09"},
  };
  // Groups after the first are filled with zeros, so 1000005 ends in 005. At 5e9 the output
  // changes to the stream's own form, without a plus sign for positive numbers.
  for (const Case& c : cases) {
    std::ostringstream os;
    OutputHumanReal(os, c.v);
    EXPECT_EQ(os.str(), c.text) << c.v;
  }
  std::ostringstream nan;
  OutputHumanReal(nan, vrm::Nan);
  std::ostringstream plain;
  // How NaN is spelled depends on the library, so the stream itself provides the expected text.
  plain << vrm::Nan;
  EXPECT_EQ(nan.str(), plain.str());
}

TEST(Spherical, StreamOutput) {
  std::ostringstream os;
  // A single vector gets signs and thousands separators from 1000 upwards, while points in a list
  // are written plainly. The cycle 3 does not appear in the output.
  os << Vector2(1500, -2.5) << ' ' << SphericalCycle(0.5, -1.25, 0, 3) << '\n'
     << std::vector<Vector2>{Vector2(1, 2), Vector2(-3000, 0.5)};
  EXPECT_EQ(os.str(),
            "[+1,500, -2.5] (0.5, -1.25, 0)\n"
            "  <PointArray>\n    [1, 2]\n    [-3000, 0.5]\n  </PointArray>\n");
}

TEST(Rect2, GrowToInclude) {
  struct Case {
    Rect2 start;
    Vector2 p;
    Rect2 result;
  } cases[] = {
      {{0, 0, 10, 10}, {-5, 20}, {-5, 0, 10, 20}},
      {{10, 10, 0, 0}, {-5, 20}, {10, 20, -5, 0}},
      {{0, 10, 10, 0}, {5, 5}, {0, 10, 10, 0}},
      {{0, 0, 10, 10}, {vrm::Nan, 20}, {0, 0, 10, 20}},
  };
  // Corners may be stored in either order, and growing keeps it: where x0 = 10 and x1 = 0, the
  // point (-5, 20) lowers x1 and raises y0. A NaN coordinate is ignored while the other one still
  // counts.
  for (const Case& c : cases) {
    Rect2 r = c.start;
    r.GrowToInclude(c.p);
    EXPECT_EQ(r, c.result) << c.start.x0 << " " << c.p.x;
  }
  // An empty rectangle starts with NaN corners, which are never replaced.
  Rect2 empty;
  empty.GrowToInclude(Vector2(1, 2));
  EXPECT_TRUE(std::isnan(empty.x0) && std::isnan(empty.x1));
  Rect2 r(0, 0, 1, 1);
  // The added rectangle runs from 5 down to 3 in x, so both of its corners must be taken into
  // account.
  r.GrowToInclude(Rect2(5, -2, 3, 4));
  EXPECT_EQ(r, Rect2(0, -2, 5, 4));
}

TEST(Rect2, IntersectWithAndIntersects) {
  struct Case {
    Rect2 a, b, result;
    bool intersects;
  } cases[] = {
      {{0, 0, 10, 10}, {2, 3, 8, 20}, {2, 3, 8, 10}, true},
      {{10, 10, 0, 0}, {2, 3, 8, 20}, {8, 10, 2, 3}, true},
      {{0, 0, 1, 1}, {5, 5, 6, 6}, {1, 1, 1, 1}, false},
      {{0, 0, 1, 1}, {-6, -6, -5, -5}, {0, 0, 0, 0}, false},
      {{0, 0, 10, 10}, {10, 0, 20, 10}, {10, 0, 10, 10}, true},   // shared edge
      {{0, 0, 10, 10}, {20, 12, 10, 10}, {10, 10, 10, 10}, true},  // shared corner, descending
      {{10, 10, 0, 0}, {12, 12, -2, -2}, {10, 10, 0, 0}, true},   // contained
  };
  for (const Case& c : cases) {
    // Tested in both directions because the answer must not depend on which rectangle asks. A
    // shared edge or corner counts as intersecting.
    EXPECT_EQ(c.a.Intersects(c.b), c.intersects) << c.b.x0;
    EXPECT_EQ(c.b.Intersects(c.a), c.intersects) << c.b.x0;
    Rect2 r = c.a;
    // The result keeps the corner order of a. Without overlap it shrinks to the point of a nearest
    // to b, such as (1, 1), so Intersects is needed to tell this from a real contact.
    r.IntersectWith(c.b);
    EXPECT_EQ(r, c.result) << c.b.x0;
  }
  // A rectangle with NaN corners meets nothing.
  EXPECT_FALSE(Rect2(0, 0, 1, 1).Intersects(Rect2()));
}

TEST(Spherical, ConversionSelfTestPrintsEachPointAndItsRoundTrip) {
  // Six significant digits; on the axis the vector has no longitude and comes back with 0.
  testing::internal::CaptureStdout();
  // Must run between the start of the capture and the fetch below, which also ends it. The test is
  // looked up by its name, so the string has to match the registered one exactly.
  EXPECT_EQ(TestCollector::RunTestsCounting(nullptr, "SphericalCartesianConversionTest"), 0u);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "(1.5708, 1, 0.01), (1.5708, 0, 0.01)\n"
            "(-1.5708, 1, -0.1), (-1.5708, 0, -0.1)\n"
            "(0.6, 1, 1e-07), (0.6, 1, 1e-07)\n"
            "(-0.3, -2, -0.01), (-0.3, -2, -0.01)\n");
  EXPECT_TRUE(TestCollector::IsRegistered("SphericalCartesianConversionTest"));
}

}  // namespace
