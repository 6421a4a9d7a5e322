#pragma once
// What the polyhedral tests share: the five solids as plain tables, spherical
// arcs and the nets' plane geometry.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "IPlanePath.h"
#include "Polyhedra.h"

namespace polyhedron_checks {

using FaceList = std::vector<std::vector<Vector3>>;

template <class Faces>
FaceList ListOf(const Faces& faces) {
  FaceList list;
  for (const auto& face : faces) list.emplace_back(face.begin(), face.end());
  return list;
}

template <std::size_t N>
std::vector<Matrix33> PlacementsOf(const std::array<Matrix33, N>& placements) {
  return std::vector<Matrix33>(placements.begin(), placements.end());
}

// One solid of the library, in its own frame.
struct Solid {
  const char* name;
  FaceList faces;
  std::function<Matrix33(unsigned)> vertexMatrix;
  std::function<unsigned(const Spherical&)> pick;
  double cornerLatitude;
  // The net's placements for a scale.
  std::function<std::vector<Matrix33>(double)> faceMap;
  std::function<PlanePathListPtr(double)> boundaries;
};

inline const std::vector<Solid>& Solids() {
  static const std::vector<Solid> solids = {
      {"tetrahedron", ListOf(poly::GetTetraFaces()), poly::GetTetraVertexMatrix, poly::PickTetraFace,
       poly::TetraCornerLatitude(), [](double s) { return PlacementsOf(poly::MakeTetraFaceMap(s)); },
       poly::GetTetraBoundaries},
      {"cube", ListOf(poly::GetCubeFaces()), poly::GetCubeVertexMatrix, poly::PickCubeFace, poly::CubeCornerLatitude(),
       [](double s) { return PlacementsOf(poly::MakeCubeFaceMap(s)); }, poly::GetCubeBoundaries},
      {"octahedron", ListOf(poly::GetOctaFaces()), poly::GetOctaVertexMatrix, poly::PickOctaFace,
       poly::OctaCornerLatitude(), [](double s) { return PlacementsOf(poly::MakeOctaFaceMap(s)); },
       poly::GetOctaBoundaries},
      {"dodecahedron", ListOf(poly::GetDodecaFaces()), poly::GetDodecaVertexMatrix, poly::PickDodecaFace,
       poly::DodecaCornerLatitude(), [](double s) { return PlacementsOf(poly::MakeDodecaFaceMap(s)); },
       poly::GetDodecaBoundaries},
      {"icosahedron", ListOf(poly::GetIcosaFaces()), poly::GetIcosaVertexMatrix, poly::PickIcosaFace,
       poly::IcosaCornerLatitude(), [](double s) { return PlacementsOf(poly::MakeIcosaFaceMap(s)); },
       poly::GetIcosaBoundaries},
  };
  return solids;
}

inline Vector3 Unit(const Vector3& v) { return v / v.Length(); }
inline double Angle(const Vector3& a, const Vector3& b) { return std::atan2(a.Cross(b).Length(), a.Dot(b)); }

inline Vector3 Centre(const std::vector<Vector3>& face) {
  Vector3 sum(0, 0, 0);
  for (const Vector3& v : face) sum += v;
  return Unit(sum);
}

// The point at the fraction t of the great-circle arc from a to b.
inline Vector3 Slerp(const Vector3& a, const Vector3& b, double t) {
  const double w = Angle(a, b);
  return Unit(a * std::sin((1 - t) * w) + b * std::sin(t * w));
}

// The angular distance from p to the arc from a to b (all unit vectors).
inline double DistanceToArc(const Vector3& p, const Vector3& a, const Vector3& b) {
  const Vector3 n = Unit(a.Cross(b));
  const Vector3 foot = p - n * p.Dot(n);
  // Inside the arc's wedge: the distance to its great circle; else to the nearer end.
  if (foot.Length() > 0 && a.Cross(foot).Dot(n) >= 0 && foot.Cross(b).Dot(n) >= 0)
    return std::asin(std::fabs(p.Dot(n)));
  return std::min(Angle(p, a), Angle(p, b));
}

// The angular distance from p to the nearest edge of the faces or line within a
// face from its centre to a vertex or an edge midpoint: the joins of an
// equal-area face map's pieces, continuous but not smooth.
inline double DistanceToFolds(const FaceList& faces, const Vector3& p) {
  double nearest = HUGE_VAL;
  for (const auto& face : faces) {
    Vector3 c(0, 0, 0);
    for (const Vector3& v : face) c += v;
    c = Unit(c);
    for (std::size_t i = 0; i < face.size(); ++i) {
      const Vector3& a = face[i];
      const Vector3& b = face[(i + 1) % face.size()];
      nearest = std::min({nearest, DistanceToArc(p, a, b), DistanceToArc(p, c, a), DistanceToArc(p, c, Unit(a + b))});
    }
  }
  return nearest;
}

// The distinct vertices of a face list and the index of each face corner among them.
struct Vertices {
  std::vector<Vector3> list;
  std::vector<std::vector<unsigned>> ofFace;
};

inline Vertices DistinctVertices(const FaceList& faces) {
  Vertices v;
  for (const auto& face : faces) {
    std::vector<unsigned> indices;
    for (const Vector3& corner : face) {
      unsigned i = 0;
      while (i < v.list.size() && (v.list[i] - corner).Length() > 1e-9) ++i;
      if (i == v.list.size()) v.list.push_back(corner);
      indices.push_back(i);
    }
    v.ofFace.push_back(indices);
  }
  return v;
}

// An edge between two vertices (lower index first) and the faces that share it.
struct Edge {
  unsigned a, b;
  std::vector<unsigned> faces;
};

inline std::vector<Edge> EdgesOf(const Vertices& v) {
  std::vector<Edge> edges;
  for (unsigned f = 0; f < v.ofFace.size(); ++f) {
    const auto& face = v.ofFace[f];
    for (std::size_t i = 0; i < face.size(); ++i) {
      const unsigned a = std::min(face[i], face[(i + 1) % face.size()]);
      const unsigned b = std::max(face[i], face[(i + 1) % face.size()]);
      auto e = std::find_if(edges.begin(), edges.end(), [&](const Edge& x) { return x.a == a && x.b == b; });
      if (e == edges.end()) {
        edges.push_back(Edge{a, b, {}});
        e = edges.end() - 1;
      }
      e->faces.push_back(f);
    }
  }
  return edges;
}

// The net point of corner i of face k, for the scale s: carried onto face 0, drawn
// in face 0's gnomonic frame scaled to circumradius s and placed.
inline Vector2 NetCorner(const Solid& solid, const std::vector<Matrix33>& placements, unsigned k, unsigned i,
                         double s) {
  const Vector3 w = solid.faces[k][i] * solid.vertexMatrix(k);
  const double scale = s / std::tan(M_PI / 2 - solid.cornerLatitude);
  const Vector2 local(scale * w.y / w.z, -scale * w.x / w.z);
  return poly::FaceMap<1>::PlacePoint(placements[k], local);
}

// The start points of the curves of an outline's one path.
inline std::vector<Vector2> OutlinePoints(const PlanePathListPtr& bounds) {
  std::vector<Vector2> points;
  if (!bounds || bounds->size() != 1) {
    ADD_FAILURE() << "not one path";
    return points;
  }
  for (const auto& curve : *(*bounds)[0]) points.push_back(curve->F(UnitInterval(0)));
  return points;
}

// The signed area of a polygon: negative when it runs clockwise.
inline double ShoelaceArea(const std::vector<Vector2>& p) {
  double sum = 0;
  for (std::size_t i = 0; i < p.size(); ++i) sum += p[i].Cross(p[(i + 1) % p.size()]);
  return sum / 2;
}

}  // namespace polyhedron_checks
