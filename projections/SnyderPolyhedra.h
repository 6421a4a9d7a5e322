#pragma once
// Snyder's equal-area polyhedral projections: the sphere onto the nets of the
// tetrahedron, cube, octahedron, dodecahedron and icosahedron. A point goes to
// the face that holds it, is carried onto face 0 by that face's vertex matrix,
// mapped by Snyder's equal-area face formula onto a plane regular polygon of the
// spherical face's area (4 pi / F), and placed in the net. The net's outline is
// the projection's; the inverse is the base's numerical one.
//
// No descriptor registers these classes; code makes them with the creating
// constructor, the same five arguments a factory passes.
#include <memory>

#include "GeographicRange.h"
#include "Polyhedra.h"
#include "Projection.h"
#include "SphericalTransform.h"

namespace snyder {

// The constants of the face formula of one solid. G is the spherical angle at a
// vertex between the arc to the face centre and an edge; C the plane angle at the
// centre between the directions to a vertex and to the midpoint of a neighbouring
// edge; theta = pi/2 - C; g = pi/2 - corner latitude, the arc from the centre to a
// vertex; R' the scale of the plane face, so that R' tan g is the net scale r.
struct FaceConstants {
  double G, C, cornerLatitude;
  double sinG, cosG, theta, sinTheta, cosTheta, cotTheta, g, sing, cosg, tang, tanSqg, RPrimeSq, RPrime;
};

// What the five classes share: the net scale, the solid's face map shared by every
// object, the turn of geographic points into the solid's frame (octahedron and
// icosahedron), the net's outline and the generic domain. The five classes and their
// solids are instantiated in SnyderPolyhedra.cpp.
template <class Derived, class Map>
class Polyhedron : public Projection {
 public:
  Polyhedron(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
             const ProjectionCenter& centerSetting, std::shared_ptr<const ProjectionParameterArray> parameters,
             ProjectionTraitsSet traits);

  // The circumradius of a plane face of the net: the regular polygon of area 4 pi / F.
  double NetScale() const { return fR; }
  const Map& GetFaceMap() const { return *fFaceMap; }
  // Geographic points into the solid's own frame; null when the frames are one.
  const SphericalTransform* GetRotation() const { return fRotation.get(); }

 protected:
  // Copies recompute their members.
  Polyhedron(const Polyhedron& source);

  using Projection::FImpl;
  bool InDomainImpl(const SphericalCycle& p) const override { return InStandardGeographicRange(p); }
  void SetBoundariesImpl() override;
  std::shared_ptr<IProjection> CloneImpl() const override {
    return std::make_shared<Derived>(static_cast<const Derived&>(*this));
  }

  const double fR;
  const Map* const fFaceMap;
  std::unique_ptr<const SphericalTransform> fRotation;

 private:
  void Initialize();
};

}  // namespace snyder

class SnyderTetrahedron : public snyder::Polyhedron<SnyderTetrahedron, poly::TetraFaceMap> {
 public:
  using Polyhedron::Polyhedron;
  static const snyder::FaceConstants& Face();

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override;
};

// Faces picked with the longitude turned by pi/2.
class SnyderCube : public snyder::Polyhedron<SnyderCube, poly::CubeFaceMap> {
 public:
  using Polyhedron::Polyhedron;
  static const snyder::FaceConstants& Face();

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override;
};

// Turned so that the geographic poles are vertices.
class SnyderOctahedron : public snyder::Polyhedron<SnyderOctahedron, poly::OctaFaceMap> {
 public:
  using Polyhedron::Polyhedron;
  static const snyder::FaceConstants& Face();

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override;
};

class SnyderDodecahedron : public snyder::Polyhedron<SnyderDodecahedron, poly::DodecaFaceMap> {
 public:
  using Polyhedron::Polyhedron;
  static const snyder::FaceConstants& Face();

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override;
};

// Turned so that the geographic poles are vertices, and spun about the polar
// axis so that the north pole lands on the top corner of a cap triangle
// (height 2.5 r in the net).
class SnyderIcosahedron : public snyder::Polyhedron<SnyderIcosahedron, poly::IcosaFaceMap> {
 public:
  using Polyhedron::Polyhedron;
  static const snyder::FaceConstants& Face();
  // The spin about the polar axis (radians), found once per process by
  // minimising the north pole's distance from its height in the net.
  static double Spin();

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override;
};
