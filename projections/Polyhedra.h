#pragma once
// The geometry of the five regular polyhedra inscribed in the unit sphere, shared
// by the polyhedral projections: exact angles with their sines and cosines, plane
// rotations by them, the solids in one standard orientation (face 0 centred on the
// north pole) with their face tables, the rotations that carry any face onto face
// 0 and face 0 in the north polar gnomonic plane; then face picking, the placement
// of faces in unfolded nets and the outlines of those nets.
//
// Conventions: radians; a sphere point as a Vector3 is (cos phi cos lambda,
// cos phi sin lambda, sin phi); matrices act on row vectors (v * M); a Matrix22
// {a, b, c, d} maps (x, y) to (a x + c y, b x + d y); plane y points up, and CWt
// (CCWt) turns a plane point clockwise (counter-clockwise) by t degrees.
//
// Every table is a function-local static built on first use and read-only
// afterwards, so any thread may call any function.
#include <array>
#include <cstddef>
#include <memory>

#include "Coordinates.h"
#include "GraphicsMatrix.h"
#include "IProjection.h"
#include "Matrix33.h"

namespace poly {

// ===========================================================================
// Numbers, angles and latitudes

double Sqrt2();
double Sqrt3();
double Sqrt5();
double Phi();  // the golden ratio (1 + sqrt 5) / 2

double Eighteen();
double Thirty();
double ThirtySix();
double FortyFive();
double FiftyFour();
double Sixty();
double SeventyTwo();
double OneOhEight();
double OneTwenty();
double OneThirtyFive();
double OneFortyFour();

// The latitude of the vertices of face 0 of each solid.
double TetraCornerLatitude();
double CubeCornerLatitude();
double OctaCornerLatitude();
double DodecaCornerLatitude();
double IcosaCornerLatitude();
// The latitude of the midpoints of the edges of icosahedron face 0.
double IcosaMidEdgeLatitude();

double Sin18();
double Cos18();
double Sin36();
double Cos36();
double Sin45();
double Cos45();
double Sin54();
double Cos54();
double Sin60();
double Cos60();
double Sin72();
double Cos72();
double Sin108();
double Cos108();
double Sin120();
double Cos120();
double Sin135();
double Cos135();
double Sin144();
double Cos144();

// ===========================================================================
// Plane rotations: CWt = {cos t, -sin t, sin t, cos t}, CCWt = {cos t, sin t, -sin t, cos t}.

const Matrix22& CW18();
const Matrix22& CCW18();
const Matrix22& CW30();
const Matrix22& CCW30();
const Matrix22& CW36();
const Matrix22& CCW36();
const Matrix22& CW45();
const Matrix22& CCW45();
const Matrix22& CW54();
const Matrix22& CCW54();
const Matrix22& CW60();
const Matrix22& CCW60();
const Matrix22& CW72();
const Matrix22& CCW72();
const Matrix22& CW90();   // exactly {0, -1, 1, 0}
const Matrix22& CCW90();  // exactly {0, 1, -1, 0}
const Matrix22& CW108();
const Matrix22& CCW108();
const Matrix22& CW120();
const Matrix22& CCW120();
const Matrix22& CW135();
const Matrix22& CCW135();
const Matrix22& CW144();
const Matrix22& CCW144();
const Matrix22& CW150();
const Matrix22& CCW150();
const Matrix22& CCW180();  // exactly {-1, 0, 0, -1}
const Matrix22& Identity();

// ===========================================================================
// Snapping of rotation entries: within 1e-12 of 0 or +-0.5 to that value, beyond
// +-1 to +-1, else unchanged.

double CleanEntry(double e);
void CleanMatrix33(Matrix33& m);

// ===========================================================================
// The solids. Seen from outside, the vertices of every face run clockwise, but
// counter-clockwise for the icosahedron.

using Triangle = std::array<Vector3, 3>;
using Square = std::array<Vector3, 4>;
using Pentagon = std::array<Vector3, 5>;  // default-constructed: all NaN

using TetraFaces = std::array<Triangle, 4>;
using CubeFaces = std::array<Square, 6>;
using OctaFaces = std::array<Triangle, 8>;
using DodecaFaces = std::array<Pentagon, 12>;
using IcosaFaces = std::array<Triangle, 20>;

const TetraFaces& GetTetraFaces();
const CubeFaces& GetCubeFaces();
const OctaFaces& GetOctaFaces();
const DodecaFaces& GetDodecaFaces();
const IcosaFaces& GetIcosaFaces();

// The rotation (determinant 1) that carries face k onto face 0 vertex by vertex:
// vertex i of face k times the matrix is vertex i of face 0. The face must be
// below the solid's face count.
Matrix33 GetTetraVertexMatrix(unsigned face);
Matrix33 GetCubeVertexMatrix(unsigned face);
Matrix33 GetOctaVertexMatrix(unsigned face);
Matrix33 GetDodecaVertexMatrix(unsigned face);
Matrix33 GetIcosaVertexMatrix(unsigned face);

// Face 0 in the north polar gnomonic plane as a closed polygon (the last entry
// repeats the first): the vertex at longitude lambda is (rho sin lambda,
// -rho cos lambda) with rho = tan(pi/2 - corner latitude). The triangles and the
// square run clockwise, the pentagon counter-clockwise.
const std::array<Vector2, 4>& GetGnomonicTetraFace();
const std::array<Vector2, 5>& GetGnomonicCubeFace();
const std::array<Vector2, 4>& GetGnomonicOctaFace();
const std::array<Vector2, 6>& GetGnomonicDodecaFace();
const std::array<Vector2, 4>& GetGnomonicIcosaFace();

// ===========================================================================
// Face picking: the number of the face that holds a point of the sphere (height
// 0), always below the face count. A point on an edge gets one of the edge's
// faces, a vertex one of the faces that meet there, a NaN point face 0.

unsigned PickTetraFace(const Spherical& p);
unsigned PickCubeFace(const Spherical& p);
unsigned PickOctaFace(const Spherical& p);
unsigned PickDodecaFace(const Spherical& p);
unsigned PickIcosaFace(const Spherical& p);

// The even-odd crossing rule on a closed polygon of five or six entries (the
// last repeating the first), unrolled; the triangle of four entries is the
// core's PointInPolygon.
bool PointInPolygon(const std::array<Vector2, 5>& polygon, const Vector2& p);
bool PointInPolygon(const std::array<Vector2, 6>& polygon, const Vector2& p);

// ===========================================================================
// Face maps: the placement of every face in the plane of the solid's net. A
// placement is a Matrix33 applied to (x, y, 1), with rows (a, b, 0), (c, d, 0),
// (tx, ty, 1): a rotation from above and the position of the face centre. In its
// own frame a face is centred on the origin, has circumradius s and the
// orientation of face 0's gnomonic polygon.

template <std::size_t N>
class FaceMap {
 public:
  static constexpr std::size_t kFaces = N;
  using Placements = std::array<Matrix33, N>;

  explicit FaceMap(const Placements& placements) : fPlacements(placements) {}

  const Matrix33& operator[](std::size_t face) const { return fPlacements[face]; }
  const Placements& GetPlacements() const { return fPlacements; }
  static constexpr std::size_t size() { return N; }

  // The net point of the face-local point p of that face.
  Vector2 Place(std::size_t face, const Vector2& p) const { return PlacePoint(fPlacements[face], p); }
  static Vector2 PlacePoint(const Matrix33& m, const Vector2& p) {
    return Vector2(p.x * m.m0 + p.y * m.m3 + m.m6, p.x * m.m1 + p.y * m.m4 + m.m7);
  }

 private:
  Placements fPlacements;
};

// The solid's unit net (s = 1) with every translation multiplied by s.
FaceMap<4>::Placements MakeTetraFaceMap(double s);
FaceMap<6>::Placements MakeCubeFaceMap(double s);
FaceMap<8>::Placements MakeOctaFaceMap(double s);
FaceMap<12>::Placements MakeDodecaFaceMap(double s);
FaceMap<20>::Placements MakeIcosaFaceMap(double s);

// The face map of one solid for a scale, made by its Make function.
template <std::size_t N, typename FaceMap<N>::Placements (*Make)(double)>
class SolidFaceMap : public FaceMap<N> {
 public:
  explicit SolidFaceMap(double s) : FaceMap<N>(Make(s)) {}
};

using TetraFaceMap = SolidFaceMap<4, MakeTetraFaceMap>;
using CubeFaceMap = SolidFaceMap<6, MakeCubeFaceMap>;
using OctaFaceMap = SolidFaceMap<8, MakeOctaFaceMap>;
using DodecaFaceMap = SolidFaceMap<12, MakeDodecaFaceMap>;
using IcosaFaceMap = SolidFaceMap<20, MakeIcosaFaceMap>;

// ===========================================================================
// Nets: the outline of the whole net for the scale s, as one closed clockwise
// path of straight segments (3, 12, 8, 38 and 22 of them).

PlanePathListPtr GetTetraBoundaries(double s);
PlanePathListPtr GetCubeBoundaries(double s);
PlanePathListPtr GetOctaBoundaries(double s);
PlanePathListPtr GetDodecaBoundaries(double s);
PlanePathListPtr GetIcosaBoundaries(double s);

}  // namespace poly
