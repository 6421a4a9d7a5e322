// The regular-polyhedron geometry: the constant record, the five solids with
// their face tables, vertex matrices and gnomonic faces, face picking, face maps
// and net outlines.
#include "Polyhedra.h"

#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

#include "IPlanePath.h"
#include "ParametricCurve.h"
#include "PlanePolygon.h"
#include "Transcendental.h"
#include "VrmBase.h"

namespace poly {

namespace {

// ===========================================================================
// The constant record

// The rotations in their stored order.
// clang-format off
enum Turn : unsigned {
  // Each angle up to 150 degrees takes two slots, CW then CCW, in the order of the sinCos table in
  // the Constants constructor. That loop fills turns by running index, so a new angle must go into
  // both places at the same position. kTurns comes last because it sizes the array.
  kCW18, kCCW18, kCW30, kCCW30, kCW36, kCCW36, kCW45, kCCW45, kCW54, kCCW54, kCW60, kCCW60, kCW72, kCCW72,
  kCW90, kCCW90, kCW108, kCCW108, kCW120, kCCW120, kCW135, kCCW135, kCW144, kCCW144, kCW150, kCCW150,
  kCCW180, kIdentity, kTurns
};
// clang-format on

struct Constants {
  // These initializers run before the constructor body, which relies on them: sqrt2, sqrt3 and
  // sqrt5 already hold their values when the corner latitudes, sines and cosines are computed.
  double sqrt2 = 1.4142135623730951, sqrt3 = 1.7320508075688772, sqrt5 = 2.23606797749979, phi = 1.618033988749895;

  // Angles in radians, named by their degrees.
  double eighteen, thirty, thirtySix, fortyFive, fiftyFour, sixty, seventyTwo, oneOhEight, oneTwenty, oneThirtyFive,
      oneFortyFour, oneFifty;

  // Latitudes in radians, measured with a face centred on the north pole, so a larger value means
  // corners closer to the face centre.
  double tetraCorner, octaCorner, cubeCorner, dodecaCorner, icosaMidEdge, icosaCorner;

  double sin18, cos18, sin30, cos30, sin36, cos36, sin45, cos45, sin54, cos54, sin60, cos60, sin72, cos72, sin108,
      cos108, sin120, cos120, sin135, cos135, sin144, cos144, sin150, cos150;

  Matrix22 turns[kTurns];

  // The steps build on each other: angles first, then sines and cosines taken from them or from
  // the stored roots, then rotations made from those pairs. Moving a block up would read members
  // that are not set yet.
  Constants() {
    const double pi = vrm::pi;
    eighteen = 18 * pi / 180;
    thirty = pi / 6;
    thirtySix = pi / 5;
    fortyFive = 0.25 * pi;
    fiftyFour = 0.3 * pi;
    sixty = pi / 3;
    seventyTwo = (pi + pi) / 5;
    oneOhEight = 108 * vrm::toRadians;
    oneTwenty = (pi + pi) / 3;
    oneThirtyFive = 0.75 * pi;
    oneFortyFour = 4 * pi / 5;
    oneFifty = 5 * pi / 6;

    // The arcsine of 1/3 is about 19.47 degrees, the lowest corner latitude of the five.
    // Octahedron and cube both come to about 35.26 degrees, and dodecahedron and icosahedron both
    // to about 52.62 degrees, as expected of dual pairs.
    tetraCorner = vrm::Asin(0.3333333333333333);
    octaCorner = vrm::Atan(sqrt2 * 0.5);
    cubeCorner = vrm::Acos(0.816496580927726);
    dodecaCorner = vrm::Acos(1.632993161855452 / std::sqrt(sqrt5 + 5));
    icosaMidEdge = vrm::Asin(0.9341723589627158);
    icosaCorner = vrm::Acos(4 / sqrt3 / std::sqrt(2 * sqrt5 + 10));

    sin18 = vrm::Sin(eighteen);
    cos18 = vrm::Cos(eighteen);
    sin30 = vrm::Sin(thirty);
    cos30 = vrm::Cos(thirty);
    sin36 = vrm::Sin(thirtySix);
    cos36 = vrm::Cos(thirtySix);
    sin45 = sqrt2 * 0.5;
    cos45 = sqrt2 * 0.5;
    // Closed forms in sqrt5 replace library calls here: (2.23607 + 1) / 4 gives 0.80902 for the
    // sine of 54 degrees.
    sin54 = (sqrt5 + 1) * 0.25;
    cos54 = std::sqrt((5 - sqrt5) * 0.125);
    sin60 = vrm::Sin(sixty);
    cos60 = 0.5;
    sin72 = std::sqrt((sqrt5 + 5) * 0.125);
    cos72 = (sqrt5 - 1) * 0.25;
    sin108 = vrm::Sin(oneOhEight);
    cos108 = vrm::Cos(oneOhEight);
    sin120 = vrm::Sin(oneTwenty);
    cos120 = -0.5;
    sin135 = sqrt2 * 0.5;
    cos135 = sqrt2 * -0.5;
    sin144 = std::sqrt((5 - sqrt5) * 0.125);
    cos144 = (sqrt5 + 1) * -0.25;
    sin150 = 0.5;
    cos150 = sqrt3 * -0.5;

    // The pairs follow the order of the Turn enumerators. The literal {1, 0} is the 90 degree
    // entry, written out so that its cosine is exactly zero.
    const std::pair<double, double> sinCos[] = {{sin18, cos18},   {sin30, cos30},   {sin36, cos36},   {sin45, cos45},
                                                {sin54, cos54},   {sin60, cos60},   {sin72, cos72},   {1, 0},
                                                {sin108, cos108}, {sin120, cos120}, {sin135, cos135}, {sin144, cos144},
                                                {sin150, cos150}};
    // Pair number n fills slots 2n and 2n + 1. The fourth pair, 45 degrees, has n = 3 and lands in
    // slots 6 and 7, which are kCW45 and kCCW45.
    unsigned i = 0;
    for (const auto& [s, c] : sinCos) {
      // Vectors multiply from the left as rows, so (1, 0) times this matrix is (c, -s), a
      // clockwise turn. The next line flips the sign of s for the counter-clockwise one.
      turns[i++] = Matrix22(c, -s, s, c);
      turns[i++] = Matrix22(c, s, -s, c);
    }
    // Written with exact entries, so half-turned and unturned faces pick up no rounding from a
    // computed sine.
    turns[kCCW180] = Matrix22(-1, 0, 0, -1);
    turns[kIdentity] = Matrix22(1, 0, 0, 1);
  }
};

// The record is built on the first call and then shared, so the accessors also work while other
// static objects are still being initialized.
const Constants& CC() {
  static const Constants constants;
  return constants;
}

// ===========================================================================
// Orientation matrices

Matrix33 Rows(const Vector3& a, const Vector3& b, const Vector3& c) {
  return Matrix33(a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z);
}

Vector3 UnitAt(double phi, double lambda) { return Vector3(Spherical(phi, lambda, 0)); }

// One vertex in the solid's own coordinates, with the latitude phi and longitude lambda in radians
// that it must reach on the sphere.
struct Target {
  Vector3 canonical;
  double phi, lambda;
};

// M with P M = S: the rows of P are the canonical vertices, those of S the points they reach.
Matrix33 Orientation(const Target (&t)[3], bool clean) {
  // The three canonical vertices must be linearly independent, or P has no inverse. They need not
  // be unit vectors: the tetrahedron's have length sqrt(3) and their targets length 1, so M
  // carries the factor 1/sqrt(3) as well as the orientation.
  const Matrix33 P = Rows(t[0].canonical, t[1].canonical, t[2].canonical);
  const Matrix33 S = Rows(UnitAt(t[0].phi, t[0].lambda), UnitAt(t[1].phi, t[1].lambda), UnitAt(t[2].phi, t[2].lambda));
  // Applying ! to the Determinant result yields the inverse of P, so this is P^-1 S. Vertices are
  // therefore multiplied from the left, as BuildFaces does.
  Matrix33 m = (!Matrix33::Determinant(P)) * S;
  if (clean) CleanMatrix33(m);
  return m;
}

// All three targets share the corner latitude, which centres face 0 on the north pole. Their
// longitudes 180, 60 and -60 degrees are the ones GetGnomonicTetraFace uses; change one set and
// the picking polygon no longer covers the face.
const Matrix33& GetTetraRotationMatrix() {
  static const Matrix33 tetraRotationMatrix = [] {
    const double c = CC().tetraCorner, s = CC().sixty;
    return Orientation({{Vector3(1, 1, 1), c, vrm::pi}, {Vector3(1, -1, -1), c, s}, {Vector3(-1, 1, -1), c, -s}},
                       false);
  }();
  return tetraRotationMatrix;
}

// The longitudes are 135, 45 and -135 degrees. The fourth corner of face 0 needs no target,
// because three independent vertices fix the linear map and it then lands at -45 degrees.
const Matrix33& GetCubeRotationMatrix() {
  static const Matrix33 cubeRotationMatrix = [] {
    const double c = CC().cubeCorner;
    return Orientation({{Vector3(1, 1, 1), c, 2.356194490192345},
                        {Vector3(1, -1, 1), c, 0.7853981633974483},
                        {Vector3(-1, 1, 1), c, -2.356194490192345}},
                       false);
  }();
  return cubeRotationMatrix;
}

// Same target longitudes as the tetrahedron, at the octahedron's corner latitude. The canonical
// vertices lie on the axes, so P is a signed permutation matrix.
const Matrix33& GetOctaRotationMatrix() {
  static const Matrix33 octaRotationMatrix = [] {
    const double c = CC().octaCorner, s = CC().sixty;
    return Orientation({{Vector3(0, -1, 0), c, s}, {Vector3(-1, 0, 0), c, -s}, {Vector3(0, 0, 1), c, vrm::pi}}, true);
  }();
  return octaRotationMatrix;
}

// The targets 108, 36 and -36 degrees are three of five longitudes spaced 72 degrees apart. They
// agree with GetGnomonicDodecaFace, which starts at 90 degrees and turns the polygon by a further
// 18.
const Matrix33& GetDodecaRotationMatrix() {
  static const Matrix33 dodecaRotationMatrix = [] {
    const double c = CC().dodecaCorner, p = CC().phi, q = 1 / CC().phi;
    return Orientation({{Vector3(q, 0, p), c, CC().oneOhEight},
                        {Vector3(1, -1, 1), c, CC().thirtySix},
                        {Vector3(0, -p, q), c, -CC().thirtySix}},
                       true);
  }();
  return dodecaRotationMatrix;
}

// The three targets are the corners C, B and A of face 0 in GetIcosaFaces, at 180, 60 and -60
// degrees.
const Matrix33& GetIcosaRotationMatrix() {
  static const Matrix33 icosaRotationMatrix = [] {
    const double c = CC().icosaCorner, p = CC().phi, s = CC().sixty;
    return Orientation({{Vector3(0, 1, p), c, vrm::pi}, {Vector3(1, p, 0), c, s}, {Vector3(p, 0, 1), c, -s}}, true);
  }();
  return icosaRotationMatrix;
}

// The faces of canonical vertices (letters as indices into the vertex list) carried by M.
template <class Faces>
Faces BuildFaces(const std::vector<Vector3>& vertices, std::initializer_list<const char*> faces, const Matrix33& m) {
  // The list must give exactly one string per face, each with at least as many letters as the face
  // has corners; nothing checks this. Letter A is index 0, so "BAC" takes vertices 1, 0 and 2 in
  // that order.
  Faces result;
  std::size_t k = 0;
  for (const char* face : faces) {
    for (std::size_t i = 0; i < result[k].size(); ++i) result[k][i] = vertices[face[i] - 'A'] * m;
    ++k;
  }
  return result;
}

// ===========================================================================
// Vertex matrices

// F_k^-1 F_0, the rows of F_j being the vertices a, b, c of face j.
template <class Faces>
Matrix33 VertexMatrix(const Faces& faces, unsigned k, std::size_t a, std::size_t b, std::size_t c) {
  // A point written as a combination of the corners of face k becomes the same combination of the
  // corners of face 0. The result thus carries face k onto face 0 at the pole, corner a to a, b to
  // b and c to c, so the letter order in the face tables decides how each face is turned. For k =
  // 0 it is the identity up to rounding.
  const Matrix33 f0 = Rows(faces[0][a], faces[0][b], faces[0][c]);
  const Matrix33 fk = Rows(faces[k][a], faces[k][b], faces[k][c]);
  return (!Matrix33::Determinant(fk)) * f0;
}

template <class Faces>
std::array<Matrix33, std::tuple_size<Faces>::value> VertexMatrices(const Faces& faces, std::size_t a, std::size_t b,
                                                                   std::size_t c) {
  std::array<Matrix33, std::tuple_size<Faces>::value> m;
  for (unsigned k = 0; k < m.size(); ++k) m[k] = VertexMatrix(faces, k, a, b, c);
  return m;
}

// The vertex matrices of every face of a solid, once; vertices a, b, c of each face make its F.
template <const auto& (*Faces)(), std::size_t A, std::size_t B, std::size_t C>
const auto& FaceMats() {
  // Each solid's getter gives its own instantiation, and with it its own static array. The first
  // call pulls in the face table, which pulls in the rotation matrix and then the constants; the
  // chain has no cycle, so nested static initialization is well defined.
  static const auto faceMats = VertexMatrices(Faces(), A, B, C);
  return faceMats;
}

const std::array<Matrix33, 4>& TetraVertexMatrices() { return FaceMats<GetTetraFaces, 0, 1, 2>(); }
// Three corners are enough for a square or a pentagon, since the remaining ones lie in the same
// plane and follow by linearity.
const std::array<Matrix33, 6>& CubeVertexMatrices() { return FaceMats<GetCubeFaces, 0, 2, 3>(); }
const std::array<Matrix33, 8>& OctaVertexMatrices() { return FaceMats<GetOctaFaces, 0, 1, 2>(); }
const std::array<Matrix33, 12>& DodecaVertexMatrices() { return FaceMats<GetDodecaFaces, 0, 2, 4>(); }
const std::array<Matrix33, 20>& IcosaVertexMatrices() { return FaceMats<GetIcosaFaces, 0, 1, 2>(); }

// ===========================================================================
// Gnomonic faces

// The polygon of these longitudes at the corner latitude, each vertex turned by
// `turn`, closed by a copy of the first.
template <std::size_t M>
std::array<Vector2, M> GnomonicFace(double cornerLatitude, const std::array<double, M - 1>& longitudes,
                                    const Matrix22& turn) {
  std::array<Vector2, M> polygon;
  for (std::size_t i = 0; i + 1 < M; ++i) {
    // The radius is the cotangent of the corner latitude. For the tetrahedron tan(70.53 degrees)
    // is about 2.828, and the corner at longitude 180 degrees falls at (0, 2.828), the top of the
    // triangle.
    const double rho = vrm::Tan(vrm::piHalf - cornerLatitude);
    polygon[i] = Vector2(rho * vrm::Sin(longitudes[i]), -rho * vrm::Cos(longitudes[i])) * turn;
  }
  // With the first corner repeated at the end, the edge loop in PickFace can read k and k + 1
  // without wrapping round.
  polygon[M - 1] = polygon[0];
  return polygon;
}

// ===========================================================================
// Face picking

inline bool InFace(const std::array<Vector2, 4>& polygon, const Vector2& p) { return ::PointInPolygon(polygon, p); }
// Chosen for squares and pentagons, whose closed polygons have five and six points. Triangles have
// four and match the non-template overload above.
template <std::size_t M>
inline bool InFace(const std::array<Vector2, M>& polygon, const Vector2& p) {
  return poly::PointInPolygon(polygon, p);
}

// The first face, in face order, whose gnomonic polygon holds the point once the
// face's vertex matrix carries it to the pole; else the face whose edge line
// passes nearest, within a squared gnomonic distance of 1e-12; else 0. `threshold`
// is the sine of the corner latitude less 1e-12, so that a vertex that rounding
// puts just below the corner latitude still meets its faces.
template <std::size_t N, std::size_t M>
unsigned PickFace(const std::array<Vector2, M>& polygon, const std::array<Matrix33, N>& faceMats, double threshold,
                  const Spherical& p) {
  const Vector3 v(p);
  // A point that is not a number would fail the comparisons below in unhelpful ways, so it gets
  // face 0 at once.
  if (v.IsNan()) return 0;
  double best = HUGE_VAL;
  unsigned bestFace = 0;
  bool near = false;
  for (unsigned i = 0; i < N; ++i) {
    const Vector3 w = v * faceMats[i];
    // A corner is the part of a face farthest from its centre, so a point below the corner
    // latitude cannot lie in this face. The test also keeps the division by w.z sound, because the
    // thresholds are positive, the smallest being just under 1/3.
    if (threshold > w.z) continue;
    // The north polar gnomonic point (rho sin lambda, -rho cos lambda) of w.
    const Vector2 g(w.y / w.z, -w.x / w.z);
    // Returning at once settles shared edges: when two polygons both accept a point, the lower
    // face number wins.
    if (InFace(polygon, g)) return i;
    double d = HUGE_VAL;
    for (std::size_t k = 0; k + 1 < M; ++k) {
      const Vector2& a = polygon[k];
      const Vector2& b = polygon[k + 1];
      // n is twice the area of the triangle g, a, b, so n * n over the squared edge length is the
      // squared distance from g to the edge line. With a = (0, 0), b = (2, 0) and g = (1, 3), n is
      // 6 and dk is 36 / 4 = 9.
      const double n = g.x * (a.y - b.y) - g.y * (a.x - b.x) + a.x * b.y - a.y * b.x;
      const double dk = n * n / ((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
      if (dk < d) d = dk;
    }
    // Both sides are squared distances, so 1e-12 accepts points within 1e-6 of an edge line. The
    // strict d < best keeps the earlier face on a tie.
    if (d < best && d < 1e-12) {
      best = d;
      bestFace = i;
      near = true;
    }
  }
  return near ? bestFace : 0;
}

double PickThreshold(double cornerLatitude) { return vrm::Sin(cornerLatitude) - 1e-12; }

// Counts the edges crossed by a ray running from p towards larger x; an odd count means inside.
// The arrays may repeat their first point at the end: that adds an edge of zero length, which the
// height test skips.
template <std::size_t M>
bool CrossingRule(const std::array<Vector2, M>& v, const Vector2& p) {
  bool inside = false;
  for (std::size_t k = 0; k < M; ++k) {
    const Vector2& a = v[k == 0 ? M - 1 : k - 1];
    const Vector2& b = v[k];
    const double x1 = a.x, y1 = a.y, x2 = b.x, y2 = b.y;
    // The height range excludes its lower end and includes its upper one, so a vertex shared by a
    // rising pair of edges counts once. Horizontal edges never count. The negated form also skips
    // the edge when p.y is not a number.
    if (!(std::fmin(y1, y2) < p.y && p.y <= std::fmax(y1, y2))) continue;
    const double dy = y1 - y2;
    // Asks whether p.x is at or left of the edge at height p.y, multiplied through by dy to avoid
    // a division; a negative dy therefore reverses the comparison. For the edge (4, 4) to (0, 0)
    // and p = (1, 2), lhs is 4 and rhs is 8, so the edge counts.
    const double lhs = (p.x - x2) * dy, rhs = (p.y - y2) * (x1 - x2);
    if (dy >= 0 ? lhs <= rhs : lhs >= rhs) inside = !inside;
  }
  return inside;
}

// ===========================================================================
// Face maps

struct UnitPlacement {
  Turn turn;
  double tx, ty;
};

// Builds one affine matrix per face for row vectors (x, y, 1): m0, m1, m3 and m4 hold the
// rotation, m6 and m7 the shift. Each face is turned about its own centre first and then moved to
// its place in the net.
template <std::size_t N>
std::array<Matrix33, N> UnitFaceMap(const UnitPlacement (&table)[N]) {
  std::array<Matrix33, N> m;
  for (std::size_t k = 0; k < N; ++k) {
    const Matrix22& r = CC().turns[table[k].turn];
    Matrix33 p;
    const double entries[4] = {r.a, r.b, r.c, r.d};
    double* targets[4] = {&p.m0, &p.m1, &p.m3, &p.m4};
    // Entries smaller than 1e-15 in size become a plain zero, which also removes a negative zero
    // left by negating a zero sine or cosine.
    for (int i = 0; i < 4; ++i) *targets[i] = entries[i] * entries[i] < 1e-30 ? 0 : entries[i];
    p.m6 = table[k].tx;
    p.m7 = table[k].ty;
    m[k] = p;
  }
  return m;
}

// The offsets are for faces of circumradius 1. Face 0 stands upright at the origin and the other
// three are half-turned with centres at distance 1, twice the inradius of 0.5, so each shares an
// edge with it.
const std::array<Matrix33, 4>& GetUnitTetraFaceMap() {
  static const std::array<Matrix33, 4> faces = [] {
    const double h = Sqrt3() / 2;
    const UnitPlacement table[4] = {{kIdentity, 0, 0}, {kCCW180, 0, -1}, {kCCW180, -h, 0.5}, {kCCW180, h, 0.5}};
    return UnitFaceMap(table);
  }();
  return faces;
}

// h is half the side of a square of circumradius 1, so neighbouring centres are 2h apart. Faces 3,
// 2, 1 and 4 form a row from left to right, with face 0 above face 2 and face 5 below face 1.
const std::array<Matrix33, 6>& GetUnitCubeFaceMap() {
  static const std::array<Matrix33, 6> faces = [] {
    const double h = Sqrt2() * 0.5;
    const UnitPlacement table[6] = {{kIdentity, -h, 2 * h}, {kIdentity, h, 0},     {kIdentity, -h, 0},
                                    {kIdentity, -3 * h, 0}, {kIdentity, 3 * h, 0}, {kIdentity, h, -2 * h}};
    return UnitFaceMap(table);
  }();
  return faces;
}

// Two strips of four triangles, 2-1-5-4 below and 0-3-7-6 above, meet along the edge at y = 0
// between faces 4 and 0.
const std::array<Matrix33, 8>& GetUnitOctaFaceMap() {
  static const std::array<Matrix33, 8> faces = [] {
    const double r = Sqrt3();
    const UnitPlacement table[8] = {{kIdentity, 0, 0.5},     {kCCW180, -r, -0.5}, {kIdentity, -3 * r / 2, -1},
                                    {kCCW180, r / 2, 1},     {kCCW180, 0, -0.5},  {kIdentity, -r / 2, -1},
                                    {kCCW180, 3 * r / 2, 1}, {kIdentity, r, 0.5}};
    return UnitFaceMap(table);
  }();
  return faces;
}

const std::array<Matrix33, 12>& GetUnitDodecaFaceMap() {
  static const std::array<Matrix33, 12> faces = [] {
    // w is the width of a pentagon of circumradius 1 and p is twice its inradius, the distance
    // between centres of faces that share an edge. Face 0 sits above a row of five at -p, a second
    // row of five lies at y2, and face 11 hangs below face 10 at y3 = y2 - p.
    const double w = 2 * Cos18(), p = 2 * Sin54(), y2 = -(3 * p + 1) / 2, y3 = -(5 * p + 1) / 2;
    const UnitPlacement table[12] = {{kIdentity, 0, 0},       {kCCW180, 0, -p},         {kCCW180, -w, -p},
                                     {kCCW180, -2 * w, -p},   {kCCW180, 2 * w, -p},     {kCW36, w, -p},
                                     {kCCW144, -w / 2, y2},   {kCW144, -3 * w / 2, y2}, {kCW144, 5 * w / 2, y2},
                                     {kCW144, 3 * w / 2, y2}, {kCCW144, w / 2, y2},     {kCCW36, w / 2, y3}};
    return UnitFaceMap(table);
  }();
  return faces;
}

const std::array<Matrix33, 20>& GetUnitIcosaFaceMap() {
  static const std::array<Matrix33, 20> faces = [] {
    // r is the side of a triangle of circumradius 1. The faces lie in four bands of five: upright
    // at y = 1.5, half-turned at 0.5, upright at 0 and half-turned at -1, with centres r apart
    // within a band.
    const double r = Sqrt3();
    const UnitPlacement table[20] = {
        {kIdentity, 0, 0},         {kCCW180, -r / 2, 0.5},     {kCCW180, 0, -1},
        {kIdentity, -r, 0},        {kCCW180, -r, -1},          {kCCW180, r / 2, 0.5},
        {kIdentity, -r / 2, 1.5},  {kIdentity, r / 2, 1.5},    {kCCW180, r, -1},
        {kIdentity, r, 0},         {kCCW180, -3 * r / 2, 0.5}, {kIdentity, -3 * r / 2, 1.5},
        {kCCW180, -2 * r, -1},     {kCCW180, 2 * r, -1},       {kIdentity, 3 * r / 2, 1.5},
        {kCCW180, 3 * r / 2, 0.5}, {kIdentity, -2 * r, 0},     {kIdentity, -5 * r / 2, 1.5},
        {kIdentity, 2 * r, 0},     {kCCW180, -5 * r / 2, 0.5}};
    return UnitFaceMap(table);
  }();
  return faces;
}

// Only the shifts grow with s. The rotation part must stay unscaled, because the corner functions
// already return face-local points at circumradius s. The array arrives by value, so the shared
// unit map is left untouched.
template <std::size_t N>
std::array<Matrix33, N> Scaled(std::array<Matrix33, N> faces, double s) {
  for (Matrix33& m : faces) {
    m.m6 *= s;
    m.m7 *= s;
  }
  return faces;
}

// ===========================================================================
// Nets

// The face-local vertices of a face of circumradius s.
enum Corner : unsigned { T0, T1, T2, LL = 0, UL, UR, LR, P0 = 0, P1, P2, P3, P4 };

// Corners run clockwise from the top. With s = 2 they are (0, 2), (1.732, -1) and (-1.732, -1).
// The index is not checked and must be below 3.
Vector2 TriangleCorner(unsigned c, double s) {
  const double h = s * Sqrt3() / 2;
  const Vector2 t[3] = {Vector2(0, s), Vector2(h, -s / 2), Vector2(-h, -s / 2)};
  return t[c];
}

// Corners run clockwise from the lower left, matching LL, UL, UR and LR.
Vector2 SquareCorner(unsigned c, double s) {
  const double h = s * Sqrt2() / 2;
  const Vector2 q[4] = {Vector2(-h, -h), Vector2(-h, h), Vector2(h, h), Vector2(h, -h)};
  return q[c];
}

// Corners run clockwise from the top, so P1 is upper right and P4 upper left before the face is
// turned.
Vector2 PentagonCorner(unsigned c, double s) {
  const Vector2 p[5] = {Vector2(0, s), Vector2(s * Cos18(), s * Sin18()), Vector2(s * Cos54(), -s * Sin54()),
                        Vector2(-s * Cos54(), -s * Sin54()), Vector2(-s * Cos18(), s * Sin18())};
  return p[c];
}

// The corner number means something only together with the corner function passed to NetOutline,
// since the triangle, square and pentagon names share the same values. It names the corner before
// the face's rotation.
struct OutlinePoint {
  unsigned face;
  unsigned corner;
};

// The closed path through the placed corners, in order.
template <std::size_t N, std::size_t K>
PlanePathListPtr NetOutline(const std::array<Matrix33, N>& faces, const OutlinePoint (&points)[K],
                            Vector2 (*corner)(unsigned, double), double s) {
  std::vector<Vector2> placed;
  placed.reserve(K);
  for (const OutlinePoint& o : points) placed.push_back(FaceMap<N>::PlacePoint(faces[o.face], corner(o.corner, s)));
  const std::shared_ptr<IPlanePath::IWritable> path = IPlanePath::NewWritable();
  // The modulo joins the last point back to the first, so a table must not repeat its starting
  // corner; doing so would add a line of zero length.
  for (std::size_t i = 0; i < K; ++i) path->Add(NewLine(placed[i], placed[(i + 1) % K]));
  path->EndPath();
  return IPlanePath::ConvertToReadable(
      std::make_shared<const std::vector<std::shared_ptr<IPlanePath::IWritable>>>(1, path));
}

}  // namespace

// ===========================================================================
// Snapping

double CleanEntry(double e) {
  // The tolerances compare squares, so 1e-24 means within 1e-12: 0.5000000000001 becomes 0.5.
  // Values just below 1 stay as they are, while anything above 1 is cut to 1 however large, so
  // this suits only entries meant to lie in [-1, 1]. A value that is not a number passes through
  // unchanged.
  if (e * e < 1e-24) return 0;
  if (e > 1) return 1;
  if (e < -1) return -1;
  if ((e - 0.5) * (e - 0.5) < 1e-24) return 0.5;
  if ((e + 0.5) * (e + 0.5) < 1e-24) return -0.5;
  return e;
}

void CleanMatrix33(Matrix33& m) {
  for (int i = 0; i < 9; ++i) m[i] = CleanEntry(m[i]);
}

// ===========================================================================
// Accessors

double Sqrt2() { return CC().sqrt2; }
double Sqrt3() { return CC().sqrt3; }
double Sqrt5() { return CC().sqrt5; }
double Phi() { return CC().phi; }

// The angle accessors, like the corner latitudes below, return radians.
double Eighteen() { return CC().eighteen; }
double Thirty() { return CC().thirty; }
double ThirtySix() { return CC().thirtySix; }
double FortyFive() { return CC().fortyFive; }
double FiftyFour() { return CC().fiftyFour; }
double Sixty() { return CC().sixty; }
double SeventyTwo() { return CC().seventyTwo; }
double OneOhEight() { return CC().oneOhEight; }
double OneTwenty() { return CC().oneTwenty; }
double OneThirtyFive() { return CC().oneThirtyFive; }
double OneFortyFour() { return CC().oneFortyFour; }

double TetraCornerLatitude() { return CC().tetraCorner; }
double CubeCornerLatitude() { return CC().cubeCorner; }
double OctaCornerLatitude() { return CC().octaCorner; }
double DodecaCornerLatitude() { return CC().dodecaCorner; }
double IcosaCornerLatitude() { return CC().icosaCorner; }
double IcosaMidEdgeLatitude() { return CC().icosaMidEdge; }

double Sin18() { return CC().sin18; }
double Cos18() { return CC().cos18; }
double Sin36() { return CC().sin36; }
double Cos36() { return CC().cos36; }
double Sin45() { return CC().sin45; }
double Cos45() { return CC().cos45; }
double Sin54() { return CC().sin54; }
double Cos54() { return CC().cos54; }
double Sin60() { return CC().sin60; }
double Cos60() { return CC().cos60; }
double Sin72() { return CC().sin72; }
double Cos72() { return CC().cos72; }
double Sin108() { return CC().sin108; }
double Cos108() { return CC().cos108; }
double Sin120() { return CC().sin120; }
double Cos120() { return CC().cos120; }
double Sin135() { return CC().sin135; }
double Cos135() { return CC().cos135; }
double Sin144() { return CC().sin144; }
double Cos144() { return CC().cos144; }

// The rotations are returned by reference into the shared record, so they stay valid for the rest
// of the program. They expect the vector on the left.
const Matrix22& CW18() { return CC().turns[kCW18]; }
const Matrix22& CCW18() { return CC().turns[kCCW18]; }
const Matrix22& CW30() { return CC().turns[kCW30]; }
const Matrix22& CCW30() { return CC().turns[kCCW30]; }
const Matrix22& CW36() { return CC().turns[kCW36]; }
const Matrix22& CCW36() { return CC().turns[kCCW36]; }
const Matrix22& CW45() { return CC().turns[kCW45]; }
const Matrix22& CCW45() { return CC().turns[kCCW45]; }
const Matrix22& CW54() { return CC().turns[kCW54]; }
const Matrix22& CCW54() { return CC().turns[kCCW54]; }
const Matrix22& CW60() { return CC().turns[kCW60]; }
const Matrix22& CCW60() { return CC().turns[kCCW60]; }
const Matrix22& CW72() { return CC().turns[kCW72]; }
const Matrix22& CCW72() { return CC().turns[kCCW72]; }
const Matrix22& CW90() { return CC().turns[kCW90]; }
const Matrix22& CCW90() { return CC().turns[kCCW90]; }
const Matrix22& CW108() { return CC().turns[kCW108]; }
const Matrix22& CCW108() { return CC().turns[kCCW108]; }
const Matrix22& CW120() { return CC().turns[kCW120]; }
const Matrix22& CCW120() { return CC().turns[kCCW120]; }
const Matrix22& CW135() { return CC().turns[kCW135]; }
const Matrix22& CCW135() { return CC().turns[kCCW135]; }
const Matrix22& CW144() { return CC().turns[kCW144]; }
const Matrix22& CCW144() { return CC().turns[kCCW144]; }
const Matrix22& CW150() { return CC().turns[kCW150]; }
const Matrix22& CCW150() { return CC().turns[kCCW150]; }
const Matrix22& CCW180() { return CC().turns[kCCW180]; }
const Matrix22& Identity() { return CC().turns[kIdentity]; }

// ===========================================================================
// Face tables

const TetraFaces& GetTetraFaces() {
  // The letters index the vertex list: "BAC" begins with B = (1, -1, -1), which the rotation
  // matrix sends to longitude 60 degrees. Reordering letters within a string changes how that face
  // is turned onto face 0, and so its place in the net.
  static const TetraFaces tetraFaces =
      BuildFaces<TetraFaces>({Vector3(-1, 1, -1), Vector3(1, -1, -1), Vector3(1, 1, 1), Vector3(-1, -1, 1)},
                             {"BAC", "ABD", "DCA", "CDB"}, GetTetraRotationMatrix());
  return tetraFaces;
}

const CubeFaces& GetCubeFaces() {
  static const CubeFaces cubeFaces =
      BuildFaces<CubeFaces>({Vector3(-1, 1, 1), Vector3(-1, -1, 1), Vector3(1, -1, 1), Vector3(1, 1, 1),
                             Vector3(-1, 1, -1), Vector3(-1, -1, -1), Vector3(1, -1, -1), Vector3(1, 1, -1)},
                            {"CBAD", "HGCD", "GFBC", "FEAB", "EHDA", "EFGH"}, GetCubeRotationMatrix());
  return cubeFaces;
}

const OctaFaces& GetOctaFaces() {
  static const OctaFaces octaFaces = BuildFaces<OctaFaces>(
      {Vector3(-1, 0, 0), Vector3(0, -1, 0), Vector3(0, 0, 1), Vector3(0, 1, 0), Vector3(0, 0, -1), Vector3(1, 0, 0)},
      {"BAC", "CAD", "DFC", "CFB", "ABE", "EDA", "FDE", "EBF"}, GetOctaRotationMatrix());
  return octaFaces;
}

const DodecaFaces& GetDodecaFaces() {
  static const DodecaFaces dodecaFaces = [] {
    // Vertices with p and q have length sqrt(p * p + q * q) = sqrt(3), the same as those made of
    // ones, so all twenty lie on one sphere.
    const double p = Phi(), q = 1 / Phi();
    return BuildFaces<DodecaFaces>(
        {Vector3(-1, -1, 1), Vector3(0, -p, q),   Vector3(1, -1, 1),  Vector3(q, 0, p),  Vector3(-q, 0, p),
         Vector3(-p, -q, 0), Vector3(0, -p, -q),  Vector3(p, -q, 0),  Vector3(1, 1, 1),  Vector3(-1, 1, 1),
         Vector3(-p, q, 0),  Vector3(-1, -1, -1), Vector3(1, -1, -1), Vector3(p, q, 0),  Vector3(0, p, q),
         Vector3(-1, 1, -1), Vector3(-q, 0, -p),  Vector3(q, 0, -p),  Vector3(1, 1, -1), Vector3(0, p, -q)},
        {"CBAED", "BCHMG", "ABGLF", "EAFKJ", "DEJOI", "NHCDI", "GMRQL", "KFLQP", "OJKPT", "NIOTS", "HNSRM", "TPQRS"},
        GetDodecaRotationMatrix());
  }();
  return dodecaFaces;
}

const IcosaFaces& GetIcosaFaces() {
  static const IcosaFaces icosaFaces = [] {
    // The twelve vertices combine 0, 1 and the golden ratio in cyclic order, which puts them all
    // at the same distance from the centre.
    const double p = Phi();
    return BuildFaces<IcosaFaces>({Vector3(p, 0, 1), Vector3(1, p, 0), Vector3(0, 1, p), Vector3(0, -1, p),
                                   Vector3(p, 0, -1), Vector3(-1, p, 0), Vector3(1, -p, 0), Vector3(0, 1, -p),
                                   Vector3(-p, 0, 1), Vector3(-1, -p, 0), Vector3(0, -1, -p), Vector3(-p, 0, -1)},
                                  {"ABC", "CDA", "BAE", "GAD", "AGE", "FCB", "DCI", "CFI", "HBE", "BHF",
                                   "DJG", "JDI", "GKE", "KHE", "FLI", "LFH", "KGJ", "LJI", "HKL", "JLK"},
                                  GetIcosaRotationMatrix());
  }();
  return icosaFaces;
}

// These getters hand out a copy of the cached matrix. The face number is not checked and must be
// below the solid's number of faces.
Matrix33 GetTetraVertexMatrix(unsigned face) { return TetraVertexMatrices()[face]; }
Matrix33 GetCubeVertexMatrix(unsigned face) { return CubeVertexMatrices()[face]; }
Matrix33 GetOctaVertexMatrix(unsigned face) { return OctaVertexMatrices()[face]; }
Matrix33 GetDodecaVertexMatrix(unsigned face) { return DodecaVertexMatrices()[face]; }
Matrix33 GetIcosaVertexMatrix(unsigned face) { return IcosaVertexMatrices()[face]; }

// Corners go clockwise from the top, then lower right and lower left, the same order as
// TriangleCorner.
const std::array<Vector2, 4>& GetGnomonicTetraFace() {
  static const auto polygon = GnomonicFace<4>(TetraCornerLatitude(), {vrm::pi, Sixty(), -Sixty()}, Identity());
  return polygon;
}

// The radius comes to sqrt(2), so the corners are (1, 1), (1, -1), (-1, -1) and (-1, 1) up to
// rounding, followed by the repeated first one.
const std::array<Vector2, 5>& GetGnomonicCubeFace() {
  static const auto polygon =
      GnomonicFace<5>(CubeCornerLatitude(),
                      {2.356194490192345, 0.7853981633974483, -0.7853981633974483, -2.356194490192345}, Identity());
  return polygon;
}

const std::array<Vector2, 4>& GetGnomonicOctaFace() {
  static const auto polygon = GnomonicFace<4>(OctaCornerLatitude(), {vrm::pi, Sixty(), -Sixty()}, Identity());
  return polygon;
}

const std::array<Vector2, 6>& GetGnomonicDodecaFace() {
  static const auto polygon = [] {
    std::array<double, 5> longitudes;
    // The first longitude, 90 degrees, gives a point on the positive x axis. CCW18 then lifts it
    // to the upper right corner of a pentagon standing with one corner at the top.
    for (int k = 0; k < 5; ++k) longitudes[k] = vrm::piHalf + vrm::twoPi * k / 5;
    return GnomonicFace<6>(DodecaCornerLatitude(), longitudes, CCW18());
  }();
  return polygon;
}

const std::array<Vector2, 4>& GetGnomonicIcosaFace() {
  static const auto polygon = GnomonicFace<4>(IcosaCornerLatitude(), {vrm::pi, Sixty(), -Sixty()}, Identity());
  return polygon;
}

// ===========================================================================
// Face picking

unsigned PickTetraFace(const Spherical& p) {
  // Computed once per solid and slightly below the true sine: here 1/3 less 1e-12.
  static const double sinCornerLatitude = PickThreshold(TetraCornerLatitude());
  return PickFace(GetGnomonicTetraFace(), TetraVertexMatrices(), sinCornerLatitude, p);
}

unsigned PickCubeFace(const Spherical& p) {
  static const double sinCornerLatitude = PickThreshold(CubeCornerLatitude());
  return PickFace(GetGnomonicCubeFace(), CubeVertexMatrices(), sinCornerLatitude, p);
}

unsigned PickOctaFace(const Spherical& p) {
  static const double sinCornerLatitude = PickThreshold(OctaCornerLatitude());
  return PickFace(GetGnomonicOctaFace(), OctaVertexMatrices(), sinCornerLatitude, p);
}

unsigned PickDodecaFace(const Spherical& p) {
  static const double sinCornerLatitude = PickThreshold(DodecaCornerLatitude());
  return PickFace(GetGnomonicDodecaFace(), DodecaVertexMatrices(), sinCornerLatitude, p);
}

unsigned PickIcosaFace(const Spherical& p) {
  static const double sinCornerLatitude = PickThreshold(IcosaCornerLatitude());
  return PickFace(GetGnomonicIcosaFace(), IcosaVertexMatrices(), sinCornerLatitude, p);
}

// Five points are a closed square and six a closed pentagon, the two shapes CrossingRule serves.
bool PointInPolygon(const std::array<Vector2, 5>& polygon, const Vector2& p) { return CrossingRule(polygon, p); }
bool PointInPolygon(const std::array<Vector2, 6>& polygon, const Vector2& p) { return CrossingRule(polygon, p); }

// ===========================================================================
// Face maps

FaceMap<4>::Placements MakeTetraFaceMap(double s) { return Scaled(GetUnitTetraFaceMap(), s); }
// Each call returns a fresh array scaled to circumradius s, while the unit map behind it is built
// only once.
FaceMap<6>::Placements MakeCubeFaceMap(double s) { return Scaled(GetUnitCubeFaceMap(), s); }
FaceMap<8>::Placements MakeOctaFaceMap(double s) { return Scaled(GetUnitOctaFaceMap(), s); }
FaceMap<12>::Placements MakeDodecaFaceMap(double s) { return Scaled(GetUnitDodecaFaceMap(), s); }
FaceMap<20>::Placements MakeIcosaFaceMap(double s) { return Scaled(GetUnitIcosaFaceMap(), s); }

// ===========================================================================
// Nets

PlanePathListPtr GetTetraBoundaries(double s) {
  // The net is one large triangle, so three corners outline it. For s = 1 they are (0, -2),
  // (-1.732, 1) and (1.732, 1), and the corners of face 0 are the midpoints of its sides.
  static const OutlinePoint points[] = {{1, T0}, {2, T1}, {3, T2}};
  return NetOutline(MakeTetraFaceMap(s), points, TriangleCorner, s);
}

PlanePathListPtr GetCubeBoundaries(double s) {
  // Runs clockwise from the lower left of face 0. Straight stretches list only their ends: the
  // step from {1, UL} to {4, UR} covers the top sides of both faces 1 and 4.
  static const OutlinePoint points[] = {{0, LL}, {0, UL}, {0, UR}, {1, UL}, {4, UR}, {4, LR},
                                        {5, UR}, {5, LR}, {5, LL}, {2, LR}, {3, LL}, {3, UL}};
  return NetOutline(MakeCubeFaceMap(s), points, SquareCorner, s);
}

PlanePathListPtr GetOctaBoundaries(double s) {
  // Eight points for ten outer sides, because the long sides of the upper and lower strips each
  // span two triangles.
  static const OutlinePoint points[] = {{0, T2}, {0, T0}, {6, T2}, {6, T0}, {4, T2}, {4, T0}, {2, T2}, {2, T0}};
  return NetOutline(MakeOctaFaceMap(s), points, TriangleCorner, s);
}

PlanePathListPtr GetDodecaBoundaries(double s) {
  // Twelve pentagons have 60 sides and the net joins them along 11 shared edges, leaving 60 - 22 =
  // 38 outer sides. None continue in a straight line, so the table has 38 points; moving a face in
  // the unit map means retracing it.
  static const OutlinePoint points[] = {{0, P4}, {0, P0},  {0, P1},  {0, P2},  {5, P3},  {5, P4},  {5, P0},  {4, P1},
                                        {4, P2}, {4, P3},  {8, P3},  {8, P4},  {8, P0},  {8, P1},  {9, P4},  {9, P0},
                                        {9, P1}, {10, P3}, {10, P4}, {11, P2}, {11, P3}, {11, P4}, {10, P0}, {6, P3},
                                        {6, P4}, {6, P0},  {7, P4},  {7, P0},  {7, P1},  {3, P0},  {3, P1},  {3, P2},
                                        {3, P3}, {2, P1},  {2, P2},  {2, P3},  {1, P1},  {1, P2}};
  return NetOutline(MakeDodecaFaceMap(s), points, PentagonCorner, s);
}

PlanePathListPtr GetIcosaBoundaries(double s) {
  // Starts at the top left tooth, follows the five upper teeth to the right, drops down the
  // slanted right side, returns along the five lower teeth and closes up the left side. Twenty
  // triangles joined along 19 edges leave 60 - 38 = 22 outer sides, one for each point.
  static const OutlinePoint points[] = {{17, T0}, {17, T1}, {11, T0}, {11, T1}, {6, T0},  {6, T1}, {7, T0}, {7, T1},
                                        {14, T0}, {14, T1}, {18, T1}, {13, T0}, {13, T1}, {8, T0}, {8, T1}, {2, T0},
                                        {2, T1},  {4, T0},  {4, T1},  {12, T0}, {12, T1}, {19, T1}};
  return NetOutline(MakeIcosaFaceMap(s), points, TriangleCorner, s);
}

}  // namespace poly
