#pragma once
// Schwarz-Christoffel conformal maps of one face of a regular polyhedron onto its
// plane polygon, and the constants that they and the polyhedral conformal
// projections share.
//
// A normalized face map takes a point in the face frame (the face centred on the
// north pole, Polyhedra.h) and returns the plane point with the face centre at the
// origin: a point at longitude lambda on a symmetry ray of the face goes onto the
// plane ray at lambda - 90 degrees, so longitude 0 points down. The point is
// projected stereographically from the antipode of the face centre, folded into one
// fundamental slice of the face, sent to the half-plane by a rational invariant of
// the solid's rotation group and carried onto the plane slice by a Gauss
// hypergeometric function; the slice is then turned and unfolded back. The maps are
// defined on the face and a neighbourhood of it only: callers pick the face first.
//
// Every table is a function-local static built once on first use, so any thread
// may call any function.
#include "Complex.h"
#include "Coordinates.h"
#include "GraphicsMatrix.h"
#include "SphericalTransform.h"

namespace schwarz {

// The solids in the order of the polyhedron conformal face's "Platonic solid".
enum Solid : unsigned { kTetra = 0, kCube = 1, kOcta = 2, kDodeca = 3, kIcosa = 4, kSolids = 5 };

// The constants of the polyhedral conformal family, computed once on first use.
struct Constants {
  Constants();

  // Angles in radians: k pi / 180 for the degrees in the name.
  double five, twenty, twentyFive, sixtyFive, oneTwentySix, oneFifty, oneFiftyFive, oneSixtyTwo, minus40,
      minusOneSeventy;
  double sin5, cos5, sin126, cos126, cos150, sin162, cos162;

  // Z1: the distance from the face centre to a vertex of the plane face.
  double sTetraZ1, sCubeZ1, sOctaZ1, sDodecaZ1, sIcosaZ1;
  // The linear scale at the face centre, per radian of arc, of the unscaled slice map.
  double sTetraScale, sCubeScale, sDodecaScale, sOctaScale, sIcosaScale;
  // The offsets of the slice integrals; only their moduli count for the cube and the
  // dodecahedron.
  Complex tetra0, cube0, octa0, dodeca0, icosa0;
  // The hexagon's slice value at its centre, -4 pi^2 / (9 Gamma(2/3)^3).
  Complex sW3;

  // CWt = {cos t, -sin t, sin t, cos t}, CCWt = {cos t, sin t, -sin t, cos t}.
  Matrix22 ccw5, cw126, ccw126, cw150, ccw150, ccw162;
  Matrix22 flipY;  // y -> -y
};

const Constants& CC();

// The constants of one solid: Z1, the offset, Scale, and the slice scale Z1 / |offset|.
double Z1(Solid solid);
const Complex& Offset(Solid solid);
double Scale(Solid solid);
double SliceScale(Solid solid);

// The normalized face map of a solid; any solid beyond the icosahedron is the
// tetrahedron.
Vector2 ProjectNormalizedFace(Solid solid, const Spherical& p);

}  // namespace schwarz

// The normalized face maps: the face centre at the origin, the vertices at distance
// Z1 in the plane directions 90, 210, 330 (triangles), 45, 135, 225, 315 (square) and
// 18, 90, 162, 234, 306 degrees (pentagon). The height is ignored.
Vector2 ProjectTetraNormalizedFace(const Spherical& p);
Vector2 ProjectCubeNormalizedFace(const Spherical& p);
Vector2 ProjectOctaNormalizedFace(const Spherical& p);
Vector2 ProjectDodecaNormalizedFace(const Spherical& p);
Vector2 ProjectIcosaNormalizedFace(const Spherical& p);

// The octahedral map of a point of any octant: the octahedron with its vertices at
// the poles and on the equator at longitudes 0, 90, 180 and -90 degrees.
struct RawOctaFace {
  // The northern octant's image: the octant centre at the origin, the pole at
  // (0, sOctaZ1), the equator's ends at (-+sOctaZ1 sqrt 3 / 2, -sOctaZ1 / 2). A
  // southern point has the image of its northern mirror.
  Vector2 point;
  // +1 north (latitude 0 and -0 included), -1 south.
  int hemisphere;
  // 1 for longitudes [0, 90] degrees, 2 for (90, 180], -1 for [-90, 0), -2 for [-180, -90).
  int quadrant;
};

RawOctaFace ProjectRawOctaFace(const Spherical& p);

// The rotation that carries the centre of the octant about longitude 0 onto the
// north pole, in the frame of the octahedral face map.
const CoordinateRotation& GetCoordinateRotationOcto();
