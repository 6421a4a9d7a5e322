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

// What the five classes share: the net scale, the solid's face map and the
// generic domain.
template <class Derived, class Map>
class Polyhedron : public Projection {
 public:
  // The circumradius of a plane face of the net: the regular polygon of area 4 pi / F.
  double NetScale() const { return fR; }
  const Map& GetFaceMap() const { return *fFaceMap; }

 protected:
  Polyhedron(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
             const ProjectionCenter& centerSetting, std::shared_ptr<const ProjectionParameterArray> parameters,
             ProjectionTraitsSet traits, double r, const Map& faceMap)
      : Projection(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits),
        fR(r),
        fFaceMap(&faceMap) {}
  Polyhedron(const Polyhedron& source, double r, const Map& faceMap) : Projection(source), fR(r), fFaceMap(&faceMap) {}

  using Projection::FImpl;
  bool InDomainImpl(const SphericalCycle& p) const override { return InStandardGeographicRange(p); }
  std::shared_ptr<IProjection> CloneImpl() const override {
    return std::make_shared<Derived>(static_cast<const Derived&>(*this));
  }

  const double fR;
  const Map* const fFaceMap;
};

}  // namespace snyder

class SnyderTetrahedron : public snyder::Polyhedron<SnyderTetrahedron, poly::TetraFaceMap> {
 public:
  SnyderTetrahedron(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                    const ProjectionCenter& centerSetting, std::shared_ptr<const ProjectionParameterArray> parameters,
                    ProjectionTraitsSet traits);
  SnyderTetrahedron(const SnyderTetrahedron& source);

  static const snyder::FaceConstants& Face();

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override;
  void SetBoundariesImpl() override;

 private:
  void Initialize();
};

// Faces picked with the longitude turned by pi/2.
class SnyderCube : public snyder::Polyhedron<SnyderCube, poly::CubeFaceMap> {
 public:
  SnyderCube(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
             const ProjectionCenter& centerSetting, std::shared_ptr<const ProjectionParameterArray> parameters,
             ProjectionTraitsSet traits);
  SnyderCube(const SnyderCube& source);

  static const snyder::FaceConstants& Face();

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override;
  void SetBoundariesImpl() override;

 private:
  void Initialize();
};

// Turned so that the geographic poles are vertices.
class SnyderOctahedron : public snyder::Polyhedron<SnyderOctahedron, poly::OctaFaceMap> {
 public:
  SnyderOctahedron(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                   const ProjectionCenter& centerSetting, std::shared_ptr<const ProjectionParameterArray> parameters,
                   ProjectionTraitsSet traits);
  SnyderOctahedron(const SnyderOctahedron& source);

  static const snyder::FaceConstants& Face();
  // Geographic points into the solid's own frame.
  const SphericalTransform& GetRotation() const { return *fRotation; }

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override;
  void SetBoundariesImpl() override;

 private:
  void Initialize();

  std::unique_ptr<const SphericalTransform> fRotation;
};

class SnyderDodecahedron : public snyder::Polyhedron<SnyderDodecahedron, poly::DodecaFaceMap> {
 public:
  SnyderDodecahedron(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                     const ProjectionCenter& centerSetting, std::shared_ptr<const ProjectionParameterArray> parameters,
                     ProjectionTraitsSet traits);
  SnyderDodecahedron(const SnyderDodecahedron& source);

  static const snyder::FaceConstants& Face();

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override;
  void SetBoundariesImpl() override;

 private:
  void Initialize();
};

// Turned so that the geographic poles are vertices, and spun about the polar
// axis so that the north pole lands on the top corner of a cap triangle
// (height 2.5 r in the net).
class SnyderIcosahedron : public snyder::Polyhedron<SnyderIcosahedron, poly::IcosaFaceMap> {
 public:
  SnyderIcosahedron(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                    const ProjectionCenter& centerSetting, std::shared_ptr<const ProjectionParameterArray> parameters,
                    ProjectionTraitsSet traits);
  SnyderIcosahedron(const SnyderIcosahedron& source);

  static const snyder::FaceConstants& Face();
  // The spin about the polar axis (radians), found once per process by
  // minimising the north pole's distance from its height in the net.
  static double Spin();
  const SphericalTransform& GetRotation() const { return *fRotation; }

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override;
  void SetBoundariesImpl() override;

 private:
  void Initialize();

  std::unique_ptr<const SphericalTransform> fRotation;
};
