/*
 * Turns boundary XML into a UserPath and tests that reading, together with the inside test it
 * feeds. The reader works downwards from the root element to its paths, their segments and the
 * latitude,longitude texts in their attributes, and leaves by an exception at the first thing it
 * refuses. The geometry tests go the other way: they build points as unit vectors around latitude
 * 0, longitude 0, rotate them, convert them to latitude and longitude, write them as XML and pass
 * that to the same reader. A second group checks boundary specifications by clone, by a round trip
 * through a memory stream and by points with known answers. A static object at the end registers
 * the tests, and a few global flags set how much the geometry tests cover.
 */
#include "BoundaryUtils.h"

#include <charconv>
#include <set>
#include <vector>

#include "Formatting.h"
#include "Geodesics.h"
#include "Parsing.h"

namespace BoundaryUtils {

namespace {

[[noreturn]] void Raise(const char* text) { throw Formatting::Exception(text); }

}  // namespace

// The order of checks matters for the message: a wrong root is reported before its attributes or
// children are looked at. A root without children passes and gives a path with no rings.
std::shared_ptr<UserPath> BoundingPathFromXML(const UTF8String& xml) {
  const std::shared_ptr<KVTree::Node> root = KVTree::FromXML(xml.Units());
  if (root->tag != "boundary") Raise("Boundary XML Error: must begin with boundary element");
  // This refuses only surplus attributes. A missing one is found by GetProperty when GetSpherical
  // asks for it, so both calls are needed for a full check.
  ValidateAttributes(root, "inside");
  Spherical inside;
  GetSpherical(root, "inside", inside);
  UserPath::Rings rings;
  for (const auto& child : root->children) {
    // The loop relies on UnexpectedTag never returning; otherwise the foreign element would go on
    // to be read as a path.
    if (child->tag != "path") UnexpectedTag(child->tag, "path");
    rings.push_back(PathFromNode(child));
  }
  return std::make_shared<UserPath>(inside, std::move(rings));
}

std::shared_ptr<SmallCirclesPath> PathFromNode(const std::shared_ptr<KVTree::Node>& node) {
  ValidateAttributes(node, "");
  // A single segment could close the ring only if its start and end coincided, so two is the least
  // that can go around.
  if (node->children.size() < 2) Raise("Boundary XML Error: path must contain at least two segments");
  auto ring = std::make_shared<SmallCirclesPath>();
  for (const auto& child : node->children) ring->push_back(SmallCircleFromNode(child));
  // A ring that does not close would fail every later inside test.
  if (!ring->IsClosed()) throw SmallCirclesPath::Error(SmallCirclesPath::Error::eIncomplete);
  return ring;
}

// Start and end alone leave open which arc joins them; the middle point fixes both the circle and
// the side of it that is used. The names are joined by slashes because ValidateAttributes splits
// them there.
SmallCircle SmallCircleFromNode(const std::shared_ptr<KVTree::Node>& node) {
  ValidateAttributes(node, "start/middle/end");
  Spherical start, middle, end;
  GetSpherical(node, "start", start);
  GetSpherical(node, "middle", middle);
  GetSpherical(node, "end", end);
  return SmallCircle(start, middle, end);
}

// Reads "latitude,longitude" in degrees and stores radians, latitude first: "10,90" becomes about
// 0.1745 and 1.5708. On a refused value it throws before the assignment, so result keeps what it
// held.
void GetSpherical(const std::shared_ptr<KVTree::Node>& node, const std::string& property, Spherical& result) {
  std::string value;
  GetProperty(node, property, value);
  std::vector<UTF8String> pieces;
  Parsing::Split(UTF8String(value), pieces, UTF8String(","));
  double latitude = 0, longitude = 0;
  // The count has to be tested first: the later conditions index pieces[0] and pieces[1], and
  // short-circuiting keeps them from running when there are not exactly two pieces.
  if (pieces.size() != 2 || !Parsing::DMSLatitude(pieces[0], latitude) || !Parsing::DMSLongitude(pieces[1], longitude)) {
    throw Formatting::Exception(
        UTF8String("Boundary XML Error: Invalid latitude,longitude value ^1 for property ^2 in tag ^3"),
        UTF8String(value), UTF8String(property), UTF8String(node->tag));
  }
  result = Spherical(latitude * vrm::toRadians, longitude * vrm::toRadians, 0);
}

// The element and property names go into the message, since callers pass many nodes through here
// and the text alone must tell which one was incomplete.
void GetProperty(const std::shared_ptr<KVTree::Node>& node, const std::string& property, std::string& value) {
  if (!node->Get(property, value)) {
    throw Formatting::Exception(UTF8String("Boundary XML Error: node ^1 missing required property ^2"),
                                UTF8String(node->tag), UTF8String(property));
  }
}

// Takes the allowed names as one slash-separated string, with the empty string meaning that no
// attribute may be present. It does not ask whether the allowed ones are there. The same string
// serves as the list of expected names in the message.
void ValidateAttributes(const std::shared_ptr<KVTree::Node>& node, const std::string& allowed) {
  std::set<std::string> names;
  for (std::size_t start = 0; start <= allowed.size();) {
    // The min turns "no slash found" into the end of the string, so the last name needs no special
    // case. For "start/middle/end", 16 characters long, slash is 5, 12 and 16 and start moves 0,
    // 6, 13, 17, which ends the loop. An empty string gives slash 0, inserts nothing and stops at
    // start 1.
    const std::size_t slash = std::min(allowed.find('/', start), allowed.size());
    if (slash > start) names.insert(allowed.substr(start, slash - start));
    start = slash + 1;
  }
  for (const auto& [name, value] : node->properties) {
    if (names.count(name) == 0) {
      throw Formatting::Exception(UTF8String("Boundary XML Error: Unexpected attribute ^1 in element ^2; expected ^3"),
                                  UTF8String(name), UTF8String(node->tag),
                                  UTF8String(allowed.empty() ? "no attributes" : allowed));
    }
  }
}

// Always throws, so a caller may treat what follows the call as reached only with the right tag.
void UnexpectedTag(const std::string& found, const std::string& expected) {
  throw Formatting::Exception(UTF8String("Boundary XML Error: Unexpected element ^1; expected ^2"), UTF8String(found),
                              UTF8String(expected));
}

// Takes the point at half the geodesic's length. The mean of the two coordinate pairs would
// generally lie off the geodesic, and a segment drawn through it would no longer be the geodesic
// from a to b.
Spherical InBetween(Spherical a, Spherical b) {
  const auto geodesic = NewGeodesic(a, b, Moduli(0, 1));
  return geodesic->CoordinateAt(geodesic->Distance(UnitInterval(0.5)));
}

// Uses to_chars because it ignores the locale: a decimal comma would collide with the comma that
// separates latitude from longitude. The buffer fits any finite double, the largest needing 309
// digits, a sign, a point and 15 decimals, 326 characters in all.
std::string FixedDegrees(double degrees) {
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), degrees, std::chars_format::fixed, 15);
  return std::string(buffer, result.ptr);
}

// Must stay in the form that GetSpherical splits and parses: latitude, one comma, longitude, both
// in degrees.
std::string PointText(double latitude, double longitude) {
  return FixedDegrees(latitude) + "," + FixedDegrees(longitude);
}

}  // namespace BoundaryUtils

// ---- Self-tests of boundary geometry: boundaries built in Cartesian space,
// written as boundary XML, read back and asked about points on both sides.

#include <boost/numeric/ublas/matrix.hpp>
#include <boost/numeric/ublas/vector.hpp>
#include <cmath>
#include <cstdio>
#include <iostream>

#include "SpecialFolders.h"
#include "TestStuff.h"
#include "UserPathSpec.h"

namespace BoundaryUtilsTesting {

namespace ublas = boost::numeric::ublas;
// Fixed-size forms: the allocating ones do not build as C++20 with this Boost.
typedef ublas::c_vector<double, 3> Vector;
typedef ublas::c_matrix<double, 3, 3> Matrix;
typedef std::vector<Vector> CartesianPoints;
typedef std::vector<Spherical> SphericalPoints;

// A boundary under test as unit vectors, with points known to lie on either side of it. The ring
// closes implicitly from the last point to the first, so the first is not repeated at the end.
struct CartesianBoundaryGeometry {
  CartesianPoints boundaryPoints;
  CartesianPoints interiorPoints;
  CartesianPoints exteriorPoints;
  // Decides how boundaryPoints is read. When true, each point is a vertex and the middles are
  // computed; when false, the list alternates vertex, middle, vertex, middle and needs an even
  // length.
  bool geodesicSegments = true;
};

// The same data as latitude and longitude in radians, the form from which the XML is written.
struct SphericalBoundaryGeometry {
  SphericalPoints boundaryPoints;
  SphericalPoints interiorPoints;
  SphericalPoints exteriorPoints;
  bool geodesicSegments = true;
};

// While true, only the first two interior points take a turn as the inside point of the XML; the
// remaining ones are still tested against those boundaries. This flag affects each geometry test,
// the four below it only the regular ones.
bool gLimitInteriorTests = true;
// While true, the cluster around the centre has one generated neighbour instead of eight.
bool gLimitClusterSize = true;
// While true, this flag and the next one place test points near the first vertex only, instead of
// near each of the n vertices.
bool gLimitInteriorPoints = true;
bool gLimitExteriorPoints = true;
// While true, only geodesic segments are tried, and the boundaries with explicit middle points are
// skipped.
bool gLimitSegmentTypes = true;

constexpr double kToRadians = 0.017453292519943295;
constexpr double kToDegrees = 57.29577951308232;

Vector MakeVector(double x, double y, double z) {
  Vector v(3);
  v(0) = x;
  v(1) = y;
  v(2) = z;
  return v;
}

// Fills the matrix row by row and needs nine values; the iterator is not compared with the end of
// the list.
Matrix MakeMatrix(std::initializer_list<double> rows) {
  Matrix m(3, 3);
  auto it = rows.begin();
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m(i, j) = *it++;
  return m;
}

// Positive angles turn y towards z. The axis passes through latitude 0, longitude 0, so this spins
// a figure centred there without moving it away.
Matrix RotateAroundX(vrm::Degrees a) {
  const double c = std::cos(a * kToRadians), s = std::sin(a * kToRadians);
  return MakeMatrix({1, 0, 0, 0, c, -s, 0, s, c});
}

// Positive angles turn z towards x, and hence x towards -z: the point at latitude 0, longitude 0
// moves south, to latitude -30 for an angle of 30.
Matrix RotateAroundY(vrm::Degrees a) {
  const double c = std::cos(a * kToRadians), s = std::sin(a * kToRadians);
  return MakeMatrix({c, 0, s, 0, 1, 0, -s, 0, c});
}

// Positive angles turn x towards y, which adds the angle to the longitude and leaves the latitude
// alone.
Matrix RotateAroundZ(vrm::Degrees a) {
  const double c = std::cos(a * kToRadians), s = std::sin(a * kToRadians);
  return MakeMatrix({c, -s, 0, s, c, 0, 0, 0, 1});
}

// t is the angle from the north pole, so z is cos(t), the sine of the latitude. The result has
// unit length, as ToSpherical expects.
Vector ToCartesian(const Spherical& s) {
  const double t = vrm::piHalf - s.phi;
  return MakeVector(std::sin(t) * std::cos(s.lambda), std::sin(t) * std::sin(s.lambda), std::cos(t));
}

// Needs a unit vector, because the latitude is taken from z alone. On the axis, where the
// longitude is undefined, it is set to 0.
Spherical ToSpherical(const Vector& v) {
  const double rho2 = v(0) * v(0) + v(1) * v(1);
  double lambda = 0;
  if (rho2 > 0) {
    const double s = std::asin(v(1) / std::sqrt(rho2));
    // asin covers only -90 to 90 degrees, so points with negative x are mirrored. For x and y both
    // about -0.707, s is -45 degrees and the result 225, which the next step brings to -135.
    lambda = v(0) >= 0 ? s : vrm::pi - s;
  }
  // The strict comparisons leave exactly pi as it is, so the vector (-1, 0, 0) gives 180 degrees
  // and not -180, as the conversion test expects.
  if (lambda < -vrm::pi || lambda > vrm::pi) lambda -= vrm::twoPi * std::floor((lambda + vrm::pi) / vrm::twoPi);
  return Spherical(vrm::piHalf - std::acos(v(2)), lambda, 0);
}

// Compares longitudes as plain numbers: 180 and -180 degrees count as different, and so do two
// longitudes at the same pole. Expected values must use the form ToSpherical returns.
bool ApproxEquals(const Spherical& a, const Spherical& b) {
  return std::fabs(a.phi - b.phi) < 1e-9 && std::fabs(a.lambda - b.lambda) < 1e-9;
}

// The negated comparison makes a NaN component count as unequal; testing for a difference of 1e-9
// or more would let it through.
bool ApproxEquals(const Vector& a, const Vector& b) {
  for (int i = 0; i < 3; ++i)
    if (!(std::fabs(a(i) - b(i)) < 1e-9)) return false;
  return true;
}

// An index outside 0 to 2 gives the zero vector.
Vector UnitVector(int i) {
  Vector v = MakeVector(0, 0, 0);
  if (i >= 0 && i < 3) v(i) = 1;
  return v;
}

// Appends points on the circle of the given radius around latitude 0, longitude 0. q lies due
// north of that centre and is turned about the x axis in negative steps, which leads from north to
// east. A positive offset shifts the start the other way, towards west. The points are appended,
// so a list can be built up from several calls.
void GenerateClockwisePointsAroundSphericalOrigin(int count, vrm::Degrees radius, vrm::Degrees offset,
                                                  CartesianPoints& points) {
  const double r = radius * kToRadians;
  const Vector q = MakeVector(std::cos(r), 0, std::sin(r));
  for (int i = 0; i < count; ++i) {
    const double angle = ((i * (-360.0)) / count + offset) * kToRadians;
    const double c = std::cos(angle), s = std::sin(angle);
    points.push_back(MakeVector(q(0), q(1) * c - q(2) * s, q(1) * s + q(2) * c));
  }
}

// The rightmost factor acts first: a turns about y, then b about z. With a = 30 and b = 60 the
// centre at latitude 0, longitude 0 moves to latitude -30, longitude 60.
void SpinCartesianPoints(vrm::Degrees a, vrm::Degrees b, CartesianPoints& points) {
  const Matrix m = ublas::prod(RotateAroundZ(b), RotateAroundY(a));
  // Plain ublas assignment evaluates the product into a temporary first, which is what lets p be
  // both operand and target. Writing it with noalias would overwrite components still to be read.
  for (Vector& p : points) p = ublas::prod(m, p);
}

// Turns about x by a first, while the figure is still centred on that axis, and only then moves it
// by b and c. Rotations do not commute, so another order would give other positions.
void SpinCartesianPoints(vrm::Degrees a, vrm::Degrees b, vrm::Degrees c, CartesianPoints& points) {
  const Matrix x = RotateAroundX(a);
  for (Vector& p : points) p = ublas::prod(x, p);
  SpinCartesianPoints(b, c, points);
}

// The three lists must take the same rotation, or the test points would no longer lie on their
// known sides of the boundary.
void SpinCartesianBoundaryGeometry(vrm::Degrees a, vrm::Degrees b, CartesianBoundaryGeometry& g) {
  for (CartesianPoints* list : {&g.boundaryPoints, &g.interiorPoints, &g.exteriorPoints}) SpinCartesianPoints(a, b, *list);
}

void SpinCartesianBoundaryGeometry(vrm::Degrees a, vrm::Degrees b, vrm::Degrees c, CartesianBoundaryGeometry& g) {
  for (CartesianPoints* list : {&g.boundaryPoints, &g.interiorPoints, &g.exteriorPoints})
    SpinCartesianPoints(a, b, c, *list);
}

void CartesianToSphericalPoints(const CartesianPoints& in, SphericalPoints& out) {
  for (const Vector& v : in) out.push_back(ToSpherical(v));
}

// The lists are appended to, so out should start empty. The segment flag has to travel along,
// since without it a list with middles would be read as one of vertices only.
void CartesianToSphericalBoundaryGeometry(const CartesianBoundaryGeometry& in, SphericalBoundaryGeometry& out) {
  CartesianToSphericalPoints(in.boundaryPoints, out.boundaryPoints);
  CartesianToSphericalPoints(in.interiorPoints, out.interiorPoints);
  CartesianToSphericalPoints(in.exteriorPoints, out.exteriorPoints);
  out.geodesicSegments = in.geodesicSegments;
}

std::string DegreesText(const Spherical& s) {
  return BoundaryUtils::PointText(s.phi * kToDegrees, s.lambda * kToDegrees);
}

// The attribute names must match those SmallCircleFromNode accepts; another name would be refused
// on reading.
std::string SegmentLine(const Spherical& start, const Spherical& middle, const Spherical& end) {
  return "    <segment start='" + DegreesText(start) + "' middle='" + DegreesText(middle) + "' end='" +
         DegreesText(end) + "' />\n";
}

// Writes one path. Each vertex appears twice, as the end of one segment and the start of the next,
// both formatted from the same Spherical, so the two texts are identical and the ring closes again
// when read back.
UTF8String XMLFromBoundaryGeometryAndInteriorPoint(const SphericalBoundaryGeometry& g, const Spherical& inside) {
  std::string xml = "<boundary inside='" + DegreesText(inside) + "'>\n  <path>\n";
  const SphericalPoints& p = g.boundaryPoints;
  const std::size_t n = p.size();
  if (g.geodesicSegments) {
    for (std::size_t i = 0; i < n; ++i) {
      // The modulo joins the last point to the first: three points give the segments 0-1, 1-2 and
      // 2-0.
      const Spherical& end = p[(i + 1) % n];
      xml += SegmentLine(p[i], BoundaryUtils::InBetween(p[i], end), end);
    }
  } else {
    // Vertices sit at even indices and middles at odd ones. Eight points give the segments 0-1-2,
    // 2-3-4, 4-5-6 and 6-7-0.
    if (n % 2 != 0) ASSERTION_FAILED(VrmSourcePath(__FILE__), __LINE__, "n % 2 == 0");
    // An odd last point is left out.
    for (std::size_t i = 0; i + 1 < n; i += 2) xml += SegmentLine(p[i], p[i + 1], p[(i + 2) % (n - n % 2)]);
  }
  return UTF8String(xml + "  </path>\n</boundary>\n");
}

// On a mismatch it prints and throws the point together with the whole XML, so that the failing
// case can be rebuilt from the message. The exception also ends the running test.
void ExpectInsideBoundary(const UTF8String& xml, const std::shared_ptr<const UserPath>& path, const Spherical& point,
                          bool expected) {
  if (path->Inside(point) == expected) return;
  std::string coordinates(1, '(');
  coordinates += BoundaryUtils::FixedDegrees(point.phi * kToDegrees);
  coordinates += ',';
  coordinates += BoundaryUtils::FixedDegrees(point.lambda * kToDegrees);
  coordinates += ')';
  const UTF8String where(coordinates);
  const UTF8String text = Formatting::Substitute(
      UTF8String(expected ? "Point ^1 was expected but not found inside the following boundary:\n^2\n"
                          : "Point ^1 was not expected but was found inside the following boundary:\n^2\n"),
      where, xml);
  std::cout << text.Units() << "\n";
  throw Formatting::Exception(text);
}

// A convenience that must not affect the tests: without a folder or a writable file it returns
// silently. The file is overwritten on each call.
void WritePathFile(const UTF8String& xml) {
  const UTF8String folder = GetStandardPath(kUserApplicationSupportPath);
  if (folder.Units().empty()) return;
  std::FILE* file = std::fopen((folder.Units() + "path.xml").c_str(), "w");
  if (!file) return;
  std::fputs(xml.Units().c_str(), file);
  std::fputs("\n", file);
  std::fclose(file);
}

// Which interior point names the inside must not matter, so several take that role in turn and the
// full lists of points are asked each time. With no interior points nothing is tested.
void TestBoundaryGeometry(const SphericalBoundaryGeometry& g) {
  const std::size_t limit = gLimitInteriorTests ? 2 : (std::size_t(1) << 30);
  for (std::size_t r = 0; r < g.interiorPoints.size() && r < limit; ++r) {
    const UTF8String xml = XMLFromBoundaryGeometryAndInteriorPoint(g, g.interiorPoints[r]);
    // Written before the XML is read, so if reading or a point check throws, the file holds the
    // boundary that caused it.
    WritePathFile(xml);
    const std::shared_ptr<const UserPath> path = BoundaryUtils::BoundingPathFromXML(xml);
    for (const Spherical& p : g.interiorPoints) ExpectInsideBoundary(xml, path, p, true);
    for (const Spherical& p : g.exteriorPoints) ExpectInsideBoundary(xml, path, p, false);
  }
}

// The conversion appends, hence the fresh geometry for each call.
void TestBoundaryGeometry(const CartesianBoundaryGeometry& g) {
  SphericalBoundaryGeometry s;
  CartesianToSphericalBoundaryGeometry(g, s);
  TestBoundaryGeometry(s);
}

// The second pass asks for the other side: after the swap the XML's inside point comes from the
// former exterior list, so the expected answers turn around along with the order of the points. g
// is left reversed and swapped; callers must not reuse it as if unchanged.
void TestBoundaryGeometryForwardAndBackward(CartesianBoundaryGeometry& g) {
  TestBoundaryGeometry(g);
  std::reverse(g.boundaryPoints.begin(), g.boundaryPoints.end());
  std::swap(g.interiorPoints, g.exteriorPoints);
  TestBoundaryGeometry(g);
}

// Takes pairs of latitude and longitude in degrees. With middles set, each vertex is followed by
// the mean of its coordinates and those of the next vertex, giving the alternating list that
// geodesicSegments = false calls for. Between (20, 20) and (20, 0) the middle is (20, 10), so the
// segment follows the parallel, not a geodesic. The mean suits only neighbours that do not
// straddle the 180th meridian.
void AddSphericalBoundaryTestCoordinatesToCartesianVector(CartesianPoints& points, const double (*pairs)[2],
                                                          std::size_t n, bool middles) {
  for (std::size_t k = 0; k < n; ++k) {
    points.push_back(ToCartesian(Spherical(pairs[k][0] * kToRadians, pairs[k][1] * kToRadians, 0)));
    if (middles) {
      const double* a = pairs[k];
      const double* b = pairs[(k + 1) % n];
      points.push_back(ToCartesian(Spherical((a[0] + b[0]) / 2 * kToRadians, (a[1] + b[1]) / 2 * kToRadians, 0)));
    }
  }
}

// Turns each pair into nine points, itself and eight neighbours 0.001 degrees away in latitude,
// longitude or both. An answer that holds only when a point is exactly level with a vertex, or
// only when it is not, shows up here.
void AddPerturbedSphericalTestCoordinatesToCartesianVector(CartesianPoints& points, const double (*pairs)[2],
                                                           std::size_t n) {
  const double d = 0.001 * kToRadians;
  const double offsets[9][2] = {{0, 0}, {-d, -d}, {0, -d}, {d, -d}, {-d, 0}, {d, 0}, {-d, d}, {0, d}, {d, d}};
  for (std::size_t k = 0; k < n; ++k) {
    const double lat = pairs[k][0] * kToRadians, lon = pairs[k][1] * kToRadians;
    for (const auto& o : offsets) points.push_back(ToCartesian(Spherical(lat + o[0], lon + o[1], 0)));
  }
}

// Checks the helpers on the coordinate axes, where results are known exactly. The geometry tests
// build on these directions, so a failure here makes theirs hard to interpret.
void TestRotationsAndCartesianSphericalConversions() {
  const Vector i = UnitVector(0), j = UnitVector(1), k = UnitVector(2);
  Vector v = ublas::prod(RotateAroundZ(90), i);
  TEST_EXPECT(ApproxEquals(v, j));
  v = ublas::prod(RotateAroundZ(90), v);
  TEST_EXPECT(ApproxEquals(v, Vector(-i)));
  v = ublas::prod(RotateAroundY(90), k);
  TEST_EXPECT(ApproxEquals(v, i));
  v = ublas::prod(RotateAroundY(90), v);
  TEST_EXPECT(ApproxEquals(v, Vector(-k)));
  v = ublas::prod(RotateAroundX(90), j);
  TEST_EXPECT(ApproxEquals(v, k));
  v = ublas::prod(RotateAroundX(90), v);
  TEST_EXPECT(ApproxEquals(v, Vector(-j)));
  const struct {
    double lat, lon;
    Vector v;
  } pairs[] = {{0, 0, i}, {0, 180, -i}, {90, 0, k}, {-90, 0, -k}, {0, 90, j}, {0, -90, -j}};
  for (const auto& p : pairs) {
    const Spherical s(p.lat * kToRadians, p.lon * kToRadians, 0);
    TEST_EXPECT(ApproxEquals(s, ToSpherical(p.v)));
    TEST_EXPECT(ApproxEquals(ToCartesian(s), p.v));
  }
}

// Steps of -90 degrees from north must reach east, south and west in that order, which pins down
// the direction of travel.
void TestGenerateClockwisePointsAroundSphericalOrigin() {
  CartesianPoints points;
  GenerateClockwisePointsAroundSphericalOrigin(4, 30, 0, points);
  TEST_EXPECT(ApproxEquals(ToSpherical(points[0]), Spherical(30 * kToRadians, 0, 0)));
  TEST_EXPECT(ApproxEquals(ToSpherical(points[1]), Spherical(0, 30 * kToRadians, 0)));
  TEST_EXPECT(ApproxEquals(ToSpherical(points[2]), Spherical(-30 * kToRadians, 0, 0)));
  TEST_EXPECT(ApproxEquals(ToSpherical(points[3]), Spherical(0, -30 * kToRadians, 0)));
}

// One fixed ring of eight segments with a single point that must be outside. The coordinates are
// given as text so that exactly these digits reach the parser. Each end repeats the next start
// digit for digit, and the last end the first start, which keeps the ring closed.
void TestExplicitBoundaryForDebugging() {
  const char* segments[8][3] = {
      {"60.000000000000007,119.999999999999972", "53.139953123516570,159.639272237756131",
       "37.761243907035038,-176.565051177078004"},
      {"37.761243907035038,-176.565051177078004", "19.354596151650448,-161.700919508153788",
       "0.000000000000000,-150.000000000000028"},
      {"0.000000000000000,-150.000000000000028", "-19.354596151650448,-138.299080491846240",
       "-37.761243907035031,-123.434948822922038"},
      {"-37.761243907035031,-123.434948822922038", "-53.139953123516570,-99.639272237756160",
       "-60.000000000000007,-60.000000000000036"},
      {"-60.000000000000007,-60.000000000000036", "-53.139953123516570,-20.360727762243879",
       "-37.761243907035059,3.434948822921994"},
      {"-37.761243907035059,3.434948822921994", "-19.354596151650462,18.299080491846208",
       "-0.000000000000013,29.999999999999986"},
      {"-0.000000000000013,29.999999999999986", "19.354596151650441,41.700919508153767",
       "37.761243907035031,56.565051177077962"},
      {"37.761243907035031,56.565051177077962", "53.139953123516570,80.360727762243840",
       "60.000000000000007,119.999999999999972"}};
  std::string xml = "<boundary inside='-40.815097102584474,8.552682338174419'>  <path>";
  for (const auto& s : segments)
    xml += std::string("    <segment start='") + s[0] + "' middle='" + s[1] + "' end='" + s[2] + "' />";
  xml += "  </path></boundary>";
  const std::shared_ptr<UserPath> path = BoundaryUtils::BoundingPathFromXML(UTF8String(xml));
  const Spherical point(-34.50403698232441 * kToRadians, -118.73591519325274 * kToRadians, 0);
  TEST_EXPECT(!path->Inside(point));
}

// Runs through radius, orientation, offset and number of vertices: 3 * 12 * 7 * 2 * 6 = 3024 cases
// while gLimitSegmentTypes is set. Each figure is built around latitude 0, longitude 0, where
// inside and outside are easy to tell, and rotated into place last.
void TestRegularBoundaryGeometries() {
  int caseNumber = 0;
  const int types = gLimitSegmentTypes ? 1 : 3;
  for (double R : {30.0, 60.0, 90.0}) {
    for (int A = 0; A < 360; A += 30) {
      for (int B = 0; B <= 180; B += 30) {
        for (double C : {0.0, 1.0}) {
          for (int T = 0; T < types; ++T) {
            for (int n = 3; n <= 8; ++n) {
              // Printed before the case runs, so after an exception the last number shown is that
              // of the failing case.
              std::printf("Case %d\n", ++caseNumber);
              CartesianBoundaryGeometry g;
              g.geodesicSegments = T == 0;
              if (T == 0) {
                GenerateClockwisePointsAroundSphericalOrigin(n, R, C, g.boundaryPoints);
              } else {
                CartesianPoints P, M;
                GenerateClockwisePointsAroundSphericalOrigin(n, R, C, P);
                // Places each middle half a step past its vertex and 5 degrees further, so it is
                // not the midpoint. For n = 4 and C = 0 it lies at -50, between vertices at 0 and
                // -90; for n = 8 at -27.5, still short of the next vertex at -45. Vertices and
                // middles share the radius, so the segments follow one circle.
                GenerateClockwisePointsAroundSphericalOrigin(n, R, (-360.0 / n) * 0.5 + C - 5, M);
                for (int k = 0; k < n; ++k) {
                  g.boundaryPoints.push_back(P[k]);
                  g.boundaryPoints.push_back(M[k]);
                }
              }
              CartesianPoints cluster = {MakeVector(1, 0, 0)};
              GenerateClockwisePointsAroundSphericalOrigin(gLimitClusterSize ? 1 : 8, 4, 0, cluster);
              g.interiorPoints = cluster;
              // The antipodes of a cluster within 4 degrees of the centre are at least 176 degrees
              // from it, well outside even for a radius of 90.
              for (const Vector& p : cluster) g.exteriorPoints.push_back(-p);
              const int inner = gLimitInteriorPoints ? 1 : n, outer = gLimitExteriorPoints ? 1 : n;
              // Stays 5 degrees within the radius and close to the bearing of a vertex, because
              // between vertices a geodesic edge cuts in towards the centre and a point at R - 5
              // could fall outside.
              for (double dC : {0.0, -1.0, 1.0}) GenerateClockwisePointsAroundSphericalOrigin(inner, R - 5, C + dC, g.interiorPoints);
              for (double dC : {0.0, -1.0, 1.0}) GenerateClockwisePointsAroundSphericalOrigin(outer, R + 5, C + dC, g.exteriorPoints);
              // Turning the cluster by 90 degrees puts it 86 to 94 degrees from the centre. That
              // is outside for radii 30 and 60, but would straddle the boundary at 90.
              if (R <= 79) {
                const double spins[4][2] = {{90, 0}, {-90, 0}, {0, 90}, {0, -90}};
                for (const auto& s : spins) {
                  CartesianPoints copy = cluster;
                  SpinCartesianPoints(s[0], s[1], copy);
                  g.exteriorPoints.insert(g.exteriorPoints.end(), copy.begin(), copy.end());
                }
              }
              // Must come after the last point is added: the generators know only the unrotated
              // position.
              SpinCartesianBoundaryGeometry(A, B, g);
              TestBoundaryGeometryForwardAndBackward(g);
            }
          }
        }
      }
    }
  }
}

// Every orientation of a base configuration, tested forward and backward.
void TestInAllOrientations(const CartesianBoundaryGeometry& base) {
  // Covers 12 * 7 * 4 = 336 orientations. S spins the figure about its own centre before P and Q
  // move it, which is why it is passed first.
  for (int P = 0; P < 360; P += 30) {
    for (int Q = 0; Q <= 180; Q += 30) {
      for (int S = 0; S < 360; S += 90) {
        // Works on a copy, since both the rotation and the forward and backward test change the
        // geometry; without it, each round would start from the last one's result.
        CartesianBoundaryGeometry g = base;
        SpinCartesianBoundaryGeometry(S, P, Q, g);
        TestBoundaryGeometryForwardAndBackward(g);
      }
    }
  }
}

// A figure with notches and with edges along parallels, meridians and diagonals. Several test
// points share a latitude or longitude with a vertex, as (0, 10) and (0, -10) do with (0, 0), and
// (5, 0) lies in a notch, outside though surrounded on several sides.
void TestIrregularBoundaryGeometries() {
  const double vertices[][2] = {{-20, 20}, {20, 20}, {20, 0},    {10, 0},   {10, 10},
                                {0, 0},    {-10, 10}, {-10, -10}, {-20, -10}};
  const double outside[][2] = {{-25, 0}, {-30, -30}, {25, 25}, {25, 0}, {5, 0}, {0, -10}, {-5, 0}};
  const double inside[][2] = {{-15, 0}, {-15, 15}, {0, 10}, {15, 10}};
  CartesianBoundaryGeometry base;
  base.geodesicSegments = false;
  // The counts 9, 7 and 4 are the lengths of the tables above and have to be changed along with
  // them.
  AddSphericalBoundaryTestCoordinatesToCartesianVector(base.boundaryPoints, vertices, 9, true);
  AddPerturbedSphericalTestCoordinatesToCartesianVector(base.exteriorPoints, outside, 7);
  AddPerturbedSphericalTestCoordinatesToCartesianVector(base.interiorPoints, inside, 4);
  TestInAllOrientations(base);
}

// The circle of 20 degrees around (0, 20) passes through (0, 0) and touches the zero meridian
// there. The outside points lie on or very near that meridian, at latitudes 25 and -25, so a line
// along it through them touches, barely cuts or barely misses the boundary.
void TestTouchingBoundaryGeometries() {
  const double circle[][2] = {{-20, 20}, {0, 0}, {20, 20}, {0, 40}};
  // Gives 3 + 10 + 10 = 23 longitudes, from a whole degree down to 1e-15 on both sides of the
  // tangent meridian.
  std::vector<double> longitudes = {1, -1, 0};
  for (int e = 6; e <= 15; ++e) longitudes.push_back(std::pow(10.0, -e));
  for (int e = 6; e <= 15; ++e) longitudes.push_back(-std::pow(10.0, -e));
  std::vector<std::array<double, 2>> outside;
  for (double latitude : {-25.0, 25.0})
    for (double longitude : longitudes) outside.push_back({latitude, longitude});
  const double centre[][2] = {{0, 20}};
  CartesianBoundaryGeometry base;
  base.geodesicSegments = false;
  // No middles are added because the four points already alternate: (0, 0) and (0, 40) are the
  // middles of the two half circles, which also makes the two segments a path needs.
  AddSphericalBoundaryTestCoordinatesToCartesianVector(base.boundaryPoints, circle, 4, false);
  AddPerturbedSphericalTestCoordinatesToCartesianVector(
      base.exteriorPoints, reinterpret_cast<const double(*)[2]>(outside.data()), outside.size());
  AddPerturbedSphericalTestCoordinatesToCartesianVector(base.interiorPoints, centre, 1);
  TestInAllOrientations(base);
}

}  // namespace BoundaryUtilsTesting

// ---- Self-test of the boundary specifications

namespace UserPathSpecTesting {

void TestPoint(const std::shared_ptr<UserPathSpec>& spec, vrm::DegreesLatitude latitude,
               vrm::DegreesLongitude longitude, bool expected) {
  const std::shared_ptr<UserPath> path = spec->GetUserPath();
  const Spherical point(latitude * 0.017453292519943295, longitude * 0.017453292519943295, 0);
  TEST_EXPECT(path->Inside(point) == expected);
}

// Sorts the pair by concrete type and compares the members one by one, so a failure names the
// value that differs, before checking that == and != agree. A new kind of specification needs its
// own branch here; until then it is reported as a failure. Both pointers must be non-null, as they
// are dereferenced at the end.
void ExpectEqual(const UserPathSpec* s1, const UserPathSpec* s2) {
  const auto* g1 = dynamic_cast<const GlobalUserPathSpec*>(s1);
  const auto* g2 = dynamic_cast<const GlobalUserPathSpec*>(s2);
  const auto* n1 = dynamic_cast<const NullUserPathSpec*>(s1);
  const auto* n2 = dynamic_cast<const NullUserPathSpec*>(s2);
  const auto* c1 = dynamic_cast<const CornersUserPathSpec*>(s1);
  const auto* c2 = dynamic_cast<const CornersUserPathSpec*>(s2);
  const auto* a1 = dynamic_cast<const SmallCircleUserPathSpec*>(s1);
  const auto* a2 = dynamic_cast<const SmallCircleUserPathSpec*>(s2);
  const auto* x1 = dynamic_cast<const XMLUserPathSpec*>(s1);
  const auto* x2 = dynamic_cast<const XMLUserPathSpec*>(s2);
  // Deliberately empty: for these two kinds a matching type is all that is compared before the
  // operators.
  if ((g1 && g2) || (n1 && n2)) {
  } else if (c1 && c2) {
    TEST_EXPECT(c1->North() == c2->North());
    TEST_EXPECT(c1->South() == c2->South());
    TEST_EXPECT(c1->West() == c2->West());
    TEST_EXPECT(c1->East() == c2->East());
  } else if (a1 && a2) {
    TEST_EXPECT(a1->Center() == a2->Center());
    TEST_EXPECT(a1->Radius() == a2->Radius());
  } else if (x1 && x2) {
    TEST_EXPECT(x1->XML() == x2->XML());
  } else {
    const char* text = "Objects are not the same type, or are of some new type this function is not savvy to";
    ASSERTION_FAILED(VrmSourcePath(__FILE__), __LINE__, text);
    TestCollector::Fail(text);
  }
  TEST_EXPECT(*s1 == *s2);
  TEST_EXPECT(!(*s1 != *s2));
}

// Both copies, the clone and the object read back, are held against the original by ExpectEqual,
// which also confirms that their concrete type survived.
void TestPersistAndClone(const std::shared_ptr<UserPathSpec>& spec) {
  const std::shared_ptr<UserPathSpec> clone = spec->Clone();
  ExpectEqual(spec.get(), clone.get());
  PersistMemIOBuffer buffer;
  {
    PersistMemOStream out(buffer);
    // The class ID has to precede the data: InitializeFrom is given nothing but the stream, so the
    // type to create must come from there.
    out << spec->GetClassID();
    spec->PersistToImpl(out);
  }
  PersistMemIStream in(buffer);
  std::unique_ptr<IPersistable> object(IPersistable::InitializeFrom(in));
  const auto* back = dynamic_cast<const UserPathSpec*>(object.get());
  TEST_EXPECT(back != nullptr);
  ExpectEqual(spec.get(), back);
}

void TestUserPathSpecs() {
  struct Check {
    double latitude, longitude;
    bool inside;
  };
  // The parallel at 10 degrees north in two halves, with the pole inside. The second middle, at
  // longitude -10, is far from halfway but still lies between 180 and 0 going east, which is all a
  // segment needs.
  const char* xml =
      "<boundary inside='90,0'>  <path>    <segment start='10,0' middle='10,90' end='10,180' />    <segment "
      "start='10,180' middle='10,-10' end='10,0' />  </path></boundary>";
  // The arguments are north, south, west and east in degrees. In the cases below equal west and
  // east stand for the full circle of longitudes, and west 86 with east 84 for the range that
  // crosses the 180th meridian, leaving out 84.5 but holding 86.5.
  auto corners = [](double n, double s, double w, double e) -> std::shared_ptr<UserPathSpec> {
    return std::make_shared<CornersUserPathSpec>(n, s, w, e);
  };
  // The cap north of 10 degrees appears three times, as a circle of radius 80 around the pole, as
  // XML and as corners (90, 10, 0, 0), with the same five expected answers; a difference between
  // them points to one kind of specification. The narrow ranges with north or south at 80 or 90
  // check that a pole region belongs only where the limit reaches it.
  const std::vector<std::pair<std::shared_ptr<UserPathSpec>, std::vector<Check>>> cases = {
      {std::make_shared<GlobalUserPathSpec>(), {{0, 0, true}, {90, 0, true}, {-90, 180, true}, {45, 45, true}}},
      {std::make_shared<NullUserPathSpec>(), {{0, 0, false}, {90, 0, false}, {-90, 180, false}, {45, 45, false}}},
      {std::make_shared<SmallCircleUserPathSpec>(SphericalDegrees(90, 0, 0), 80),
       {{0, 0, false}, {90, 180, true}, {20, 0, true}, {-90, 180, false}, {-20, 0, false}}},
      {std::make_shared<SmallCircleUserPathSpec>(SphericalDegrees(-90, 0, 0), 80),
       {{0, 0, false}, {90, 180, false}, {20, 0, false}, {-90, 180, true}, {-20, 0, true}}},
      {std::make_shared<XMLUserPathSpec>(UTF8String(xml)),
       {{0, 0, false}, {90, 180, true}, {20, 0, true}, {-90, 180, false}, {-20, 0, false}}},
      {corners(90, -90, 27, 27), {{0, 0, true}, {90, 0, true}, {-90, 180, true}, {45, 45, true}}},
      {corners(86, 84, 84, 86),
       {{84.5, 84.5, true}, {86.5, 84.5, false}, {0, 0, false}, {90, 0, false}, {-90, 180, false}, {45, 45, false}}},
      {corners(86, 84, 86, 84),
       {{84.5, 84.5, false}, {84.5, 86.5, true}, {0, 0, false}, {90, 0, false}, {-90, 180, false}, {45, 45, false}}},
      {corners(89, -89, 84, 86),
       {{84.5, 84.5, true}, {84.5, 86.5, false}, {0, 0, false}, {90, 0, false}, {-90, 180, false}, {45, 45, false}}},
      {corners(89, -89, 86, 84),
       {{84.5, 84.5, false}, {84.5, 86.5, true}, {0, 0, true}, {90, 0, false}, {-90, 180, false}, {45, 45, true}}},
      {corners(90, 10, 0, 0), {{0, 0, false}, {90, 180, true}, {20, 0, true}, {-90, 180, false}, {-20, 0, false}}},
      {corners(-10, -90, 180, 180),
       {{0, 0, false}, {90, 180, false}, {20, 0, false}, {-90, 180, true}, {-20, 0, true}}},
      {corners(2, -2, 0, 0),
       {{0, 0, true}, {1, 0, true}, {-1, 180, true}, {3, 0, false}, {-3, 180, false}, {90, 0, false}, {-90, 180, false}}},
      {corners(90, -90, -2, 2), {{0, 0, true}, {89, 1, true}, {-89, -1, true}, {89, 3, false}, {-89, -3, false}}},
      {corners(80, -90, -2, 2),
       {{0, 0, true}, {90, 180, false}, {89, 1, false}, {-89, -1, true}, {89, 3, false}, {-89, -3, false}}},
      {corners(90, -80, -2, 2),
       {{0, 0, true}, {-90, 90, false}, {89, 1, true}, {-89, -1, false}, {89, 3, false}, {-89, -3, false}}},
  };
  for (const auto& [spec, checks] : cases) {
    TestPersistAndClone(spec);
    for (const Check& c : checks) TestPoint(spec, c.latitude, c.longitude, c.inside);
  }
}

}  // namespace UserPathSpecTesting

namespace {

// The constructor of the static object below runs during static initialization and enters the
// tests by name. A test function added to this code is not run by the collector until it has a
// line here.
struct RegisterBoundaryTests {
  RegisterBoundaryTests() {
    using TestCollector::RegisterTestFunction;
    const char* file = VrmSourcePath(__FILE__);
    RegisterTestFunction("TestRotationsAndCartesianSphericalConversions",
                         &BoundaryUtilsTesting::TestRotationsAndCartesianSphericalConversions, file);
    RegisterTestFunction("TestGenerateClockwisePointsAroundSphericalOrigin",
                         &BoundaryUtilsTesting::TestGenerateClockwisePointsAroundSphericalOrigin, file);
    RegisterTestFunction("TestExplicitBoundaryForDebugging", &BoundaryUtilsTesting::TestExplicitBoundaryForDebugging,
                         file);
    RegisterTestFunction("TestRegularBoundaryGeometries", &BoundaryUtilsTesting::TestRegularBoundaryGeometries, file);
    RegisterTestFunction("TestIrregularBoundaryGeometries", &BoundaryUtilsTesting::TestIrregularBoundaryGeometries,
                         file);
    RegisterTestFunction("TestTouchingBoundaryGeometries", &BoundaryUtilsTesting::TestTouchingBoundaryGeometries, file);
    RegisterTestFunction("TestUserPathSpecs", &UserPathSpecTesting::TestUserPathSpecs, file);
  }
} sRegisterBoundaryTests;

}  // namespace
