/*
 * Converts positions between angles and Cartesian vectors, on the unit sphere or on an ellipsoid
 * of semi-major axis 1, and reads, writes and compares them. Longitude handling rests on the two
 * wrapping functions, which equality, normalisation and the arc test share. Text in degrees passes
 * through one pair of hemisphere helpers for both latitude and longitude. Rectangle operations
 * work on one axis at a time and keep the direction in which that axis runs.
 */
#include "Coordinates.h"

#include <cmath>
#include <iostream>
#include <ostream>

#include "ParserString.h"
#include "TestStuff.h"
#include "Transcendental.h"

namespace {

// Floor as truncation, minus 1 for negative non-integers.
double FloorOf(double v) {
  // Truncation goes towards zero: -1.5 gives -1 and needs the extra step to -2, while -2.0 is
  // already its own floor.
  const double t = std::trunc(v);
  return (v < 0 && v != t) ? t - 1 : t;
}

// Relative to a radius of 1; smaller heights count as rounding residue and become exactly 0.
constexpr double kHeightEpsilon = 1e-11;

double CleanHeight(double h) { return std::fabs(h) < kHeightEpsilon ? 0.0 : h; }

}  // namespace

double WrapLongitude(double lambda) {
  // Both -pi and pi are left as they are, so callers that compare longitudes must treat the two as
  // one meridian. A longitude of 4 gives floor(1.137) = 1 and becomes 4 - 2pi, about -2.283. NaN
  // fails both tests and passes through.
  if (lambda < -vrm::pi || lambda > vrm::pi) lambda -= vrm::twoPi * FloorOf((lambda + vrm::pi) * vrm::rTwoPi);
  return lambda;
}

double WrapLongitudeDegrees(double lambda) {
  // 190 gives floor(370 / 360) = 1 and becomes -170; -190 gives floor(-10 / 360) = -1 and becomes
  // 170.
  if (std::fabs(lambda) > 180) lambda -= 360 * FloorOf((lambda + 180) / 360);
  return lambda;
}

// ---- Vector3 and Spherical conversions

Vector3::Vector3(const Spherical& s) {
  const double r = 1 + s.height;
  double sinL, cosL, sinP, cosP;
  vrm::SinCosPair(vrm::Radians(s.lambda), vrm::Radians(s.phi), &sinL, &cosL, &sinP, &cosP);
  x = r * cosP * cosL;
  y = r * cosP * sinL;
  z = r * sinP;
  // A point on the surface should have length 1, so it is rescaled when rounding leaves the
  // squared length more than a few units in the last place away from 1. Points with a real height
  // skip this, as their length is meant to differ.
  if (r == 1) {
    const double n = x * x + y * y + z * z;
    const double tol = 3 * 0x1p-52;
    if (!(n == 1 || (n > 1 - tol && n < 1 + tol))) {
      const double k = 1 / std::sqrt(n);
      x *= k;
      y *= k;
      z *= k;
    }
  }
}

Vector3::Vector3(const Spherical& s, UnitInterval eccentricity) {
  const double e = eccentricity;
  const double e2 = e * e;
  // Checked before the square root below, whose argument could otherwise be negative.
  if (e2 > 1) throw RangeError(RangeError::rangeOverflow);
  double sinL, cosL, sinP, cosP;
  vrm::SinCosPair(vrm::Radians(s.lambda), vrm::Radians(s.phi), &sinL, &cosL, &sinP, &cosP);
  const double es = e * sinP;
  // N is the distance along the surface normal from the surface to the polar axis. For z it
  // shrinks by 1 - e2: at the pole with e = 0.01 and height 0, z is 0.9999 / sqrt(0.9999), about
  // 0.99995, the semi-minor axis.
  const double N = 1 / std::sqrt(1 - es * es);
  x = (N + s.height) * cosP * cosL;
  y = (N + s.height) * cosP * sinL;
  z = ((1 - e2) * N + s.height) * sinP;
}

Spherical::Spherical(const Vector3& v) {
  // A NaN in one component makes both angles NaN, with the height 0 as in a default-constructed
  // point.
  if (std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z)) {
    phi = vrm::Nan;
    lambda = vrm::Nan;
    height = 0;
    return;
  }
  const double p2 = v.x * v.x + v.y * v.y;
  lambda = vrm::Atan2(v.y, v.x);
  // The two-argument arctangent needs no division by the distance from the axis, which is 0 at the
  // poles.
  phi = vrm::Atan2(v.z, std::sqrt(p2));
  height = CleanHeight(std::sqrt(p2 + v.z * v.z) - 1);
}

Spherical::Spherical(const Vector3& v, UnitInterval eccentricity) {
  // One step of Bowring's method.
  const double e = eccentricity;
  const double e2 = e * e;
  // E is the inverse square of the semi-minor axis and s the inverse of that axis, so the
  // eccentricity must be below 1 here.
  const double E = 1 / (1 - e2);
  const double s = std::sqrt(E);
  const double p2 = v.x * v.x + v.y * v.y;
  const double p = std::sqrt(p2);
  const double zs = s * v.z;
  const double h = 1 / std::sqrt(zs * zs + p2);
  // These are the sine and cosine of the reduced latitude, the starting estimate; N / D below is
  // then the tangent of the geodetic latitude.
  const double zh = zs * h, ph = p * h;
  const double N = v.z + e2 * s * (zh * zh * zh);
  const double D = p - e2 * (ph * ph * ph);
  lambda = vrm::Atan2(v.y, v.x);
  phi = vrm::Atan(N / D);
  // Points that satisfy the ellipsoid equation exactly get height 0 without the rounding of the
  // general formula.
  if (p2 + v.z * v.z * E == 1) {
    height = 0;
  } else {
    const double R = std::sqrt(N * N + D * D);
    // q is e times the sine of the latitude, so 1 / W is the normal's length N of the forward
    // conversion.
    const double q = e * N / R;
    const double W = std::sqrt(1 - q * q);
    // The height is p / cos(phi) - 1 / W. As D = p * (1 - T), p cancels out and the formula holds
    // at the poles too: there T is 0 and the height reduces to R - 1 / W.
    const double T = e2 * p2 * (h * h * h);
    height = (R * W - 1 + T) / ((1 - T) * W);
  }
  height = CleanHeight(height);
}

// ---- Normalisation and longitude tests

void Spherical::Normalize() {
  if (!std::isnan(phi)) {
    if (phi < -vrm::piHalf) phi = -vrm::piHalf;
    if (phi > vrm::piHalf) phi = vrm::piHalf;
  }
  lambda = WrapLongitude(lambda);
}

bool Spherical::operator==(const Spherical& s) const {
  if (!(height == s.height && phi == s.phi)) return false;
  const double l1 = WrapLongitude(lambda), l2 = WrapLongitude(s.lambda);
  if (l1 == l2) return true;
  // Wrapping keeps -pi and pi apart, though they name the same meridian.
  if (std::fabs(l1) == vrm::pi && std::fabs(l2) == vrm::pi) return true;
  // At a pole the longitude has no effect on the position, so two different ones still match, but
  // a NaN doesn't.
  return std::fabs(phi) == vrm::piHalf && !std::isnan(l1) && !std::isnan(l2);
}

void SphericalDegrees::Normalize() {
  if (!std::isnan(latitude)) {
    if (latitude < -90) latitude = -90;
    if (latitude > 90) latitude = 90;
  }
  longitude = WrapLongitudeDegrees(longitude);
}

bool SphericalDegrees::operator==(const SphericalDegrees& s) const {
  if (!(height == s.height && latitude == s.latitude)) return false;
  const double l1 = WrapLongitudeDegrees(longitude), l2 = WrapLongitudeDegrees(s.longitude);
  if (l1 == l2) return true;
  if (std::fabs(l1) == 180 && std::fabs(l2) == 180) return true;
  return std::fabs(latitude) == 90 && !std::isnan(l1) && !std::isnan(l2);
}

// Unlike the member function, this doesn't clamp the latitude.
Spherical Normalize(const Spherical& s) { return Spherical(s.phi, WrapLongitude(s.lambda), 0); }

Spherical Rollaround(vrm::Latitude latitude, vrm::Longitude longitude) {
  double phi = static_cast<double>(latitude);
  double lambda = static_cast<double>(longitude);
  // A latitude of 2 becomes pi - 2, about 1.142, on the opposite meridian. Only one fold is made,
  // enough for magnitudes up to 3pi/2.
  if (phi > vrm::piHalf) {
    phi = vrm::pi - phi;
    lambda += vrm::pi;
  } else if (phi < -vrm::piHalf) {
    phi = -vrm::pi - phi;
    lambda += vrm::pi;
  }
  return Spherical(phi, WrapLongitude(lambda), 0);
}

bool IsBetweenLongitude(vrm::Longitude end1, vrm::Longitude longitude, vrm::Longitude end2) {
  double a = WrapLongitude(static_cast<double>(end1));
  double l = WrapLongitude(static_cast<double>(longitude));
  double b = WrapLongitude(static_cast<double>(end2));
  // Only ends of opposite sign can have their shorter arc cross the antimeridian. In degrees, ends
  // 170 and -170 are 340 apart, so 170 moves to -190; a longitude of 175 moves to -185 and lies
  // between them, while 0 stays put and falls outside. Ends of opposite sign exactly half a turn
  // apart also take the arc across the antimeridian.
  if ((a < 0) != (b < 0)) {
    double& hi = a > b ? a : b;
    const double lo = a > b ? b : a;
    if (hi >= lo + vrm::pi) {
      hi -= vrm::twoPi;
      if (l >= lo + vrm::pi) l -= vrm::twoPi;
    }
  }
  const double mn = a < b ? a : b, mx = a < b ? b : a;
  return mn <= l && l <= mx;
}

// ---- Degrees, minutes and seconds

double vrm::DMS(double degrees, double minutes, double seconds) {
  const double k = 0.016666666666666666;
  bool negative = false;
  // The parts are summed by magnitude and the sign is applied last, so (-1, 30, 0) is -1.5 and (0,
  // -30, 0) is -0.5.
  if (degrees != 0)
    negative = degrees < 0;
  else if (minutes != 0)
    negative = minutes < 0;
  else if (seconds != 0)
    negative = seconds < 0;
  const double magnitude = (std::fabs(seconds) * k + std::fabs(minutes)) * k + std::fabs(degrees);
  return negative ? -magnitude : magnitude;
}

// ---- Text of coordinates

namespace {

// Writes the magnitude and leaves the sign to the letter, so no minus appears in front of the
// number.
UTF8String WithHemisphere(double v, unsigned char precision, const char* positive, const char* negative) {
  UTF8String text = vrm::Degrees(std::fabs(v)).Store(precision);
  // The negative letter only where a digit shows: -1e-13 is 0°N, as 0°S would read back -0.
  const bool shows = text.Units().find_first_of("123456789") != std::string::npos;
  text += UTF8String(v < 0 && shows ? negative : positive);
  return text;
}

}  // namespace

UTF8String vrm::DegreesLatitude::Store(unsigned char precision) const {
  return WithHemisphere(fValue, precision, "N", "S");
}

UTF8String vrm::DegreesLongitude::Store(unsigned char precision) const {
  return WithHemisphere(fValue, precision, "E", "W");
}

namespace {

// The degrees at the mark, then an optional hemisphere letter; the negative letter
// negates, and a negative number with a letter is refused with the mark before it.
bool RetrieveWithHemisphere(vrm::Degrees& value, ParserString& text, unsigned positive, unsigned negative) {
  // The qualified call selects the plain degree reading rather than the derived Retrieve, which
  // itself calls this function.
  if (!value.vrm::Degrees::Retrieve(text)) return false;
  if (text.EndOfMark()) return true;
  const unsigned c = text.TopChar();
  // Adding 'a' - 'A' to the capital gives its lower-case form, so both cases are accepted.
  const bool isNegative = c == negative || c == negative + ('a' - 'A');
  const bool isLetter = isNegative || c == positive || c == positive + ('a' - 'A');
  // Some other character isn't an error: it stays unread for the caller, such as a separator or a
  // closing parenthesis.
  if (!isLetter) return true;
  if (value.Value() < 0) return false;
  text.IncrementMark();
  if (isNegative) value = vrm::Degrees(-value.Value());
  return true;
}

}  // namespace

bool vrm::DegreesLatitude::Retrieve(ParserString& text) { return RetrieveWithHemisphere(*this, text, 'N', 'S'); }

bool vrm::DegreesLongitude::Retrieve(ParserString& text) { return RetrieveWithHemisphere(*this, text, 'E', 'W'); }

bool SphericalDegrees::Retrieve(ParserString& text) {
  HoldParserMark hold(&text);
  // Parsed into locals, so the members change only after the closing parenthesis has been found.
  // The height is not part of the text and keeps its value.
  vrm::DegreesLatitude lat;
  vrm::DegreesLongitude lon;
  text.StripWhitespace();
  bool ok = IsLeftParenthesis(text.TopChar());
  if (ok) {
    text.IncrementMark();
    ok = lat.Retrieve(text);
  }
  if (ok) {
    text.StripWhitespace();
    // The separator may be missing, since the longitude is read either way.
    if (IsLatLongSeparator(text.TopChar())) text.IncrementMark();
    ok = lon.Retrieve(text);
  }
  if (ok) {
    text.StripWhitespace();
    ok = IsRightParenthesis(text.TopChar());
  }
  if (!ok) {
    // Puts the mark back to where it stood before the leading whitespace was skipped.
    hold.Backup();
    return false;
  }
  text.IncrementMark();
  latitude = lat.Value();
  longitude = lon.Value();
  return true;
}

UTF8String SphericalDegrees::Store(unsigned char precision) const {
  // Dividing (rather than multiplying by 1/b) keeps values on the grid exact, so 7.25
  // is not shown as 7°14´59.999999999997˝.
  const double b = vrm::TenToX(precision) * 360;
  // Rounds to multiples of 1/b degree: at precision 4, b is 3,600,000, a step of 0.001 arc second,
  // and 7.25 scales to 26,100,000 and back exactly.
  const double lat = vrm::RoundHalfEven(latitude * b) / b;
  const double lon = vrm::RoundHalfEven(longitude * b) / b;
  UTF8String text("(");
  text += vrm::DegreesLatitude(lat).Store(precision);
  text += UTF8String(", ");
  text += vrm::DegreesLongitude(lon).Store(precision);
  text += UTF8String(")");
  return text;
}

// ---- Rectangles

namespace {

// Whether v lies within [e0, e1] taken in that interval's direction.
bool Within(double v, double e0, double e1) { return e1 >= e0 ? (e0 <= v && v <= e1) : (e1 <= v && v <= e0); }

// Both directions are tested because one interval may contain the other: for [0, 10] and [3, 4]
// only the ends of the second lie inside the first. Touching ends count as overlap, and a NaN end
// in either interval can't satisfy a test that uses it.
bool Overlap(double a0, double a1, double b0, double b1) {
  return Within(b0, a0, a1) || Within(b1, a0, a1) || Within(a0, b0, b1) || Within(a1, b0, b1);
}

// The end that lies on the side of v moves, and the direction stays: an axis from 10 to 0 grown to
// 12 runs from 12 to 0. A NaN v is ignored, but an axis that is NaN itself stays so, hence growth
// has to start from real corners.
void GrowAxis(double& first, double& second, double v) {
  if (std::isnan(v)) return;
  const double f = first, s = second;
  if (s >= f) {
    if (v < f) first = v;
    if (v > s) second = v;
  } else {
    if (v > f) first = v;
    if (v < s) second = v;
  }
}

// The other interval may run either way, so it is ordered first; this axis keeps its own
// direction. From 10 to 0 cut by [4, 6] gives 6 to 4. Without overlap the axis collapses to its
// end nearest the other interval: 0 to 10 cut by [20, 30] gives 10 to 10. A zero extent therefore
// doesn't prove that the two met; Intersects tells that.
void IntersectAxis(double& first, double& second, double r0, double r1) {
  const double rmin = r0 < r1 ? r0 : r1, rmax = r0 < r1 ? r1 : r0;
  const double f = first, s = second;
  if (s >= f) {
    double nf = std::min(std::max(f, rmin), s);
    double ns = std::min(s, rmax);
    if (ns <= nf) ns = nf;
    first = nf;
    second = ns;
  } else {
    double nf = std::max(std::min(f, rmax), s);
    double ns = std::max(s, rmin);
    if (ns >= nf) ns = nf;
    first = nf;
    second = ns;
  }
}

}  // namespace

bool Rect2::Intersects(const Rect2& r) const {
  return Overlap(x0, x1, r.x0, r.x1) && Overlap(y0, y1, r.y0, r.y1);
}

void Rect2::GrowToInclude(const Vector2& p) {
  GrowAxis(x0, x1, p.x);
  GrowAxis(y0, y1, p.y);
}

void Rect2::GrowToInclude(const Rect2& r) {
  // The axes are independent, so two opposite corners are enough to cover the whole rectangle.
  GrowToInclude(Vector2(r.x0, r.y0));
  GrowToInclude(Vector2(r.x1, r.y1));
}

void Rect2::IntersectWith(const Rect2& r) {
  IntersectAxis(x0, x1, r.x0, r.x1);
  IntersectAxis(y0, y1, r.y0, r.y1);
}

// ---- Stream output

void OutputHumanReal(std::ostream& os, double v) {
  // Within this limit the millions group has at most three digits, so two separators suffice.
  // Larger values, infinities and NaN go to the stream ungrouped.
  if (v < -999999999 || v > 999999999 || std::isnan(v)) {
    os << v;
    return;
  }
  if (v < 0) {
    os << '-';
    v = -v;
  } else {
    os << '+';
  }
  bool grouped = false;
  if (v >= 1000000) {
    const double m = std::trunc(v / 1000000);
    os << static_cast<unsigned>(m) << ',';
    v -= m * 1000000;
    // The thousands block below is skipped for a remainder under 1000, so its zeros are written
    // here: 1,000,005 would otherwise lose a group.
    if (v < 1000) os << "000,";
    grouped = true;
  }
  if (v >= 1000) {
    // Groups after the first are padded to three digits: 2003004.5 is written as 2, then 003, then
    // 004.5.
    if (grouped) {
      if (v < 100000) os << '0';
      if (v < 10000) os << '0';
    }
    const double t = std::trunc(v / 1000);
    os << static_cast<unsigned>(t) << ',';
    v -= t * 1000;
    grouped = true;
  }
  if (grouped) {
    if (v < 100) os << '0';
    if (v < 10) os << '0';
  }
  os << v;
}

std::ostream& operator<<(std::ostream& os, const Vector2& v) {
  os << '[';
  OutputHumanReal(os, v.x);
  os << ", ";
  OutputHumanReal(os, v.y);
  os << ']';
  return os;
}

// Angles are printed in radians, and the cycle count is left out.
std::ostream& operator<<(std::ostream& os, const SphericalCycle& s) {
  return os << '(' << s.phi << ", " << s.lambda << ", " << s.height << ')';
}

std::ostream& operator<<(std::ostream& os, const SphericalDegrees& s) { return os << s.Store(4).Units(); }

std::ostream& operator<<(std::ostream& os, const std::vector<Vector2>& points) {
  os << "  <PointArray>\n";
  for (const Vector2& p : points) os << "    [" << p.x << ", " << p.y << "]\n";
  os << "  </PointArray>\n";
  return os;
}

// ---- Self-test

namespace CoordinatesTesting {

// Converts four points, both poles among them, to Cartesian vectors of the ellipsoid
// of eccentricity 0.01 and back, and prints each point with its converted-back twin.
void SphericalCartesianConversionTest() {
  const UnitInterval e(0.01);
  const Spherical points[] = {Spherical(vrm::piHalf, 1.0, 0.01), Spherical(-vrm::piHalf, 1.0, -0.1),
                              Spherical(0.6, 1.0, 1e-7), Spherical(-0.3, -2.0, -0.01)};
  Spherical back[4];
  // Both directions get the same eccentricity, as the round trip needs. The results are only
  // printed, not checked, so a deviation shows up only to someone reading the output.
  for (int i = 0; i < 4; ++i) back[i] = Spherical(Vector3(points[i], e), e);
  for (int i = 0; i < 4; ++i)
    std::cout << "(" << points[i].phi << ", " << points[i].lambda << ", " << points[i].height << "), (" << back[i].phi
              << ", " << back[i].lambda << ", " << back[i].height << ")\n";
}

// Constructing this static object registers the test, so no explicit call is needed here.
static TestCollector::Registrar sReg1("SphericalCartesianConversionTest", &SphericalCartesianConversionTest);

}  // namespace CoordinatesTesting
