#pragma once
// Experiments of the polyhedral conformal family that no descriptor registers: the
// classical (Fuller) dymaxion map of icosahedron face 0, its piecewise-affine
// approximation of the conformal face map over a triangular grid, the grid itself
// with its vector fields (namespace Minecraft), and one kite of the cuboctahedron
// in the north polar stereographic projection. Made by code only.
#include <array>
#include <cstddef>
#include <memory>
#include <vector>

#include "Matrix33.h"
#include "PolyhedralConformals.h"
#include "Projection.h"

namespace Minecraft {

// The grid's sizes and the conformal face triangle of edge `edgeLength`, centroid at
// the origin, base horizontal at y = -baseToCentroid, apex (0, centroidToApex).
struct Constants {
  Constants();
  double sqrt3h, edgeLength, indexEdgeLength, height, indexHeight, baseToCentroid, centroidToApex,
      classicalEdgeLength, toConformalScaling, toClassicalScaling;
};
const Constants& GetConstants();

// 256 intervals on each edge: row i (0 at the base) holds 257 - i vertices and starts
// at index (515 - i) i / 2; 0 is the lower left corner, 256 the lower right, 33152 the apex.
inline constexpr std::size_t kRows = 257;
inline constexpr std::size_t kVertexCount = kRows * (kRows + 1) / 2;

// The x of the first vertex of row i.
double LeftEdgeOfRow(unsigned long i);
// The grid vertices, built on first use.
const std::vector<Vector2>& GetIndexVertices();
// The three vertices of the grid triangle that holds the point; the first two lie on
// one row. Points below the base search row 0, points at or above the apex height get
// the top triangle, and points beyond a row's ends its first or last triangle.
std::array<std::size_t, 3> GetEnclosingTriangleIxes(const Vector2& p);

// For each grid vertex, its image in the conformal map (from the classical map's
// inverse of the vertex) and its image in the classical map scaled to conformal size
// (from the conformal map's inverse). A vertex whose inverse fails has NaN.
std::vector<Vector2> MakeVectorFieldClassicToConformal(const IProjection& classical, const IProjection& conformal);
std::vector<Vector2> MakeVectorFieldConformalToClassic(const IProjection& conformal, const IProjection& classical);
// The fields above, built once per process from the projections passed on the first
// call: a later call with other projections gets the field of the first.
const std::vector<Vector2>& GetVectorFieldClassicToConformal(const IProjection& classical,
                                                             const IProjection& conformal);
const std::vector<Vector2>& GetVectorFieldConformalToClassic(const IProjection& conformal,
                                                             const IProjection& classical);

// The affine interpolation of the field over the grid triangle that holds p: the image
// of p under the map that carries the triangle's vertices onto their field values.
Vector2 InterpolateField(const std::vector<Vector2>& field, const Vector2& p);

}  // namespace Minecraft

// The classical dymaxion map of icosahedron face 0 onto the triangle of edge
// 2 asin(0.5257...) (the arc of an edge), centroid at the origin, apex up; the rest of
// the sphere is off the map.
class FullerDymaxionFace : public Projection {
 public:
  FullerDymaxionFace(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                     const ProjectionCenter& centerSetting, std::shared_ptr<const ProjectionParameterArray> parameters,
                     ProjectionTraitsSet traits);
  FullerDymaxionFace(const FullerDymaxionFace& source);

 protected:
  using Projection::FImpl;
  Vector2 FImpl(const SphericalCycle& p) const override;
  bool InDomainImpl(const SphericalCycle& p) const override;
  void SetBoundariesImpl() override;
  std::shared_ptr<IProjection> CloneImpl() const override;

 private:
  void Initialize();

  double fCornerLatitude = vrm::Nan;
  double fSinCornerLatitude = vrm::Nan;
  const std::vector<Vector2>* fFacePolygon;
  Matrix33 fFaceRotation;
};

// The conformal map of icosahedron face 0 (as the polyhedron conformal face draws it)
// approximated through the classical map and the classical-to-conformal field.
class IcosaApproxFace : public Projection {
 public:
  IcosaApproxFace(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                  const ProjectionCenter& centerSetting, std::shared_ptr<const ProjectionParameterArray> parameters,
                  ProjectionTraitsSet traits);
  IcosaApproxFace(const IcosaApproxFace& source);

  const std::shared_ptr<PolyhedronConformalFace>& GetConformal() const { return fConformal; }
  const std::shared_ptr<FullerDymaxionFace>& GetClassical() const { return fClassical; }
  // Makes both maps again.
  void Initialize();

 protected:
  using Projection::FImpl;
  Vector2 FImpl(const SphericalCycle& p) const override;
  bool InDomainImpl(const SphericalCycle& p) const override;
  void SetBoundariesImpl() override;
  std::shared_ptr<IProjection> CloneImpl() const override;

 private:
  double fNetScale = vrm::Nan;
  double fZ1 = vrm::Nan;
  double fCornerLatitude = vrm::Nan;
  double fSinCornerLatitude = vrm::Nan;
  const std::vector<Vector2>* fFacePolygon;
  Matrix33 fFaceRotation;
  std::shared_ptr<PolyhedronConformalFace> fConformal;
  std::shared_ptr<FullerDymaxionFace> fClassical;
};

// The north polar stereographic projection (radius 2 at the equator) with one kite of
// the cuboctahedron as its outline: the centre of the square face at the pole, two of
// its vertices at latitude 45 and the centre of the triangle between them. Its domain
// is 0 <= lambda <= pi at latitudes of at least asin(1 / sqrt 3).
class CubOcta : public Projection {
 public:
  CubOcta(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
          const ProjectionCenter& centerSetting, std::shared_ptr<const ProjectionParameterArray> parameters,
          ProjectionTraitsSet traits);
  CubOcta(const CubOcta& source);

 protected:
  using Projection::FImpl;
  Vector2 FImpl(const SphericalCycle& p) const override;
  bool InDomainImpl(const SphericalCycle& p) const override;
  void SetBoundariesImpl() override;
  std::shared_ptr<IProjection> CloneImpl() const override;

 private:
  void Initialize() { SetBoundariesImpl(); }
};
