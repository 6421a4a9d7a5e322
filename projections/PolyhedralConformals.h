#pragma once
// The polyhedral conformal family: Adams world in a hexagon, Cox world in a
// triangle, the Cahill butterfly, the polyhedron conformal face, the chaise lounge,
// the dymaxion-like net and the Cahill-Concialdi bat, built on the
// Schwarz-Christoffel face maps of SchwarzConformals.h. Shared helpers first, then each projection's classes,
// filter and descriptor in registration order; the family's one registration table
// is in PolyhedralConformals.cpp. All are conformal on the sphere and have no
// closed-form inverse: the projection base inverts them numerically.
#include <cstdint>
#include <memory>
#include <vector>

#include "Complex.h"
#include "GeographicRange.h"
#include "IPlanePath.h"
#include "Matrix33.h"
#include "Projection.h"
#include "ProjectionDescriptor.h"
#include "ProjectionFactory.h"
#include "ProjectionParameters.h"
#include "SchwarzConformals.h"

// ===========================================================================
// Shared helpers

namespace polyconformals {

inline constexpr IProjectionDescriptor::Version kVersion = 768;

// The base of the family's descriptors: version 768 and the "Miscellaneous" class;
// each derived constructor adds its one aspect on the spherical datum model, with the
// whole globe, the IsConformal trait only, no interruption, policy 0, prime meridian 0
// and nothing invariant.
class FamilyDescriptor : public ProjectionDescriptor {
 protected:
  FamilyDescriptor(const char* fullName, const char* menuName, const char* familyName = "");

  template <class T>
  void AddConformalAspect(Aspect::ProjectionAspects kind, std::shared_ptr<const ProjectionParameterArray> parameters,
                          const char* moniker, const char* menuMoniker, const ProjectionCenter& centre) {
    AddAspect<T>(AspectsToFill(), kind, AspectDatum(DatumModels::Spherical), std::move(parameters),
                 AltNames(moniker), AltNames(menuMoniker), GlobalBoundary(), centre, ConformalTraits(),
                 NilInterruption(), 0, vrm::Longitude(0), nullptr);
  }

  static std::shared_ptr<const ProjectionParameterArray> NoParameters();

 private:
  static IProjectionFactory::BoundaryPtr GlobalBoundary();
  static IProjectionFactory::InterruptionPtr NilInterruption();
  static ProjectionTraitsSet ConformalTraits();
};

// The outline of one closed path of the curves, in order.
PlanePathListPtr ClosedPath(const std::vector<IPlanePath::CurvePtr>& curves);

}  // namespace polyconformals

// The family's descriptor makers, in registration order.
const ProjectionDescriptorMakers& PolyhedralConformalMakers();

// The constructor from a factory's arguments and the copy constructor, both ending in
// Initialize(), which derives every constant and the outline; CloneImpl copies.
#define VRM_POLYHEDRAL_CONFORMAL(Self)                                                                   \
 public:                                                                                                 \
  Self(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,                         \
       const ProjectionCenter& centerSetting, std::shared_ptr<const ProjectionParameterArray> parameters, \
       ProjectionTraitsSet traits)                                                                       \
      : Projection(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits) {       \
    Initialize();                                                                                        \
  }                                                                                                      \
  Self(const Self& source) : Projection(source) { Initialize(); }                                        \
                                                                                                         \
 protected:                                                                                              \
  std::shared_ptr<IProjection> CloneImpl() const override { return std::make_shared<Self>(*this); }      \
                                                                                                         \
 public:

// The nets of whole octants or faces: the constructors above, the net's scale, the
// forward mapping, the generic domain and the outline.
#define VRM_POLYHEDRAL_NET(Self)                                                                            \
  VRM_POLYHEDRAL_CONFORMAL(Self)                                                                            \
  double Scale() const { return fScale; }                                                                   \
                                                                                                            \
 protected:                                                                                                 \
  using Projection::FImpl;                                                                                  \
  Vector2 FImpl(const SphericalCycle& p) const override;                                                    \
  bool InDomainImpl(const SphericalCycle& p) const override { return InStandardGeographicRange(p); }        \
  void SetBoundariesImpl() override;                                                                        \
                                                                                                            \
 private:                                                                                                   \
  void Initialize();                                                                                        \
  double fScale = vrm::Nan;                                                                                 \
                                                                                                            \
 public:

// ===========================================================================
// Adams world in a hexagon: the north pole at the centre of a regular hexagon of
// circumradius -2 sW3, the northern hemisphere in the triangle of the corners at 0,
// -120 and 120 degrees (the equator at longitudes 90, -30 and -150), the south pole
// at the other three corners.

// The hexagon's slice map of z and its complement w = 1 - z.
Complex HexW(const Complex& z, const Complex& w);

class AdamsHexagon : public Projection {
  VRM_POLYHEDRAL_CONFORMAL(AdamsHexagon)

 protected:
  using Projection::FImpl;
  Vector2 FImpl(const SphericalCycle& p) const override;
  // Numerical, but for the inner triangle's corners.
  SphericalCycle FImpl(const Vector2& p) const override;
  bool InDomainImpl(const SphericalCycle& p) const override { return InStandardGeographicRange(p); }
  void SetBoundariesImpl() override;

 private:
  void Initialize();
  // The corners of the northern triangle, the images of the equator at longitudes 90, -30 and -150.
  Vector2 fCorners[3];
};

class AdamsHexagonDescriptor : public polyconformals::FamilyDescriptor {
 public:
  AdamsHexagonDescriptor();
};

// ===========================================================================
// Cox world in a triangle: the north pole at the top corner T of an equilateral
// triangle, the south pole at the middle of the bottom side; the meridian of 180
// degrees runs down the side from T to the lower right corner R, reached at
// latitude pi/2 - 2 atan 3, and on along the bottom side, and its mirror on the left.

// w0 = 2^(2/3) Re F(1/2, 2/3; 3/2; -1) and w1 = 2^(-1/3) sqrt(pi) Gamma(1/6) / Gamma(2/3) - w0.
double GetCoxW0();
double GetCoxW1();

class CoxTriangle : public Projection {
  VRM_POLYHEDRAL_CONFORMAL(CoxTriangle)

  double W0() const { return fW0; }
  double W1() const { return fW1; }
  double Scale() const { return fScale; }

 protected:
  using Projection::FImpl;
  Vector2 FImpl(const SphericalCycle& p) const override;
  bool InDomainImpl(const SphericalCycle& p) const override { return InStandardGeographicRange(p); }
  void SetBoundariesImpl() override;

 private:
  void Initialize();

  double fW0 = vrm::Nan;
  double fW1 = vrm::Nan;
  double fScale = vrm::Nan;
  double fSixthRootOfTwo = vrm::Nan;
};

class CoxTriangleDescriptor : public polyconformals::FamilyDescriptor {
 public:
  CoxTriangleDescriptor();
};

// ===========================================================================
// Cahill conformal butterfly: the octahedron with its vertices at the poles and on
// the equator at longitudes 0, 90, 180 and -90 degrees. Each northern octant and the
// southern one below it form a rhombus; the four rhombi fan out from the north pole
// at the origin, one every 60 degrees, leaving a 120 degree gap opening upward. The
// south pole lies at the far tip of each rhombus; the meridian of 180 degrees is a
// cut from pole to pole and the meridians -90, 0 and 90 are cuts south of the equator.

class CahillButterfly : public Projection {
  VRM_POLYHEDRAL_NET(CahillButterfly)

 private:
};

class CahillButterflyDescriptor : public polyconformals::FamilyDescriptor {
 public:
  CahillButterflyDescriptor();
};

// ===========================================================================
// The polyhedron conformal face: one face of a regular polyhedron ("Platonic solid")
// on its plane polygon, scaled so that the scale at the face centre is 1; the rest
// of the sphere is off the map. The face is carried onto face 0 by its vertex matrix.

// Face numbers below 20; the fallback is 0. The solid's own face count is checked
// when the projection is made.
class PolyhedronFaceFilter : public WholeFilter {
  VRM_PARAMETER_FILTER_CLASS(PolyhedronFaceFilter, WholeFilter)
  bool operator==(const WholeFilter& other) const override;
  bool Verify(const uint32_t& value) const override { return value < 20; }
  bool Verify(const uint32_t& value, uint32_t* corrected) const override;
};

struct RPOC_PolyhedronFaceFilter {
  // Accepts only version 3.0.0.0.
  static IPersistable* Factory(PersistIStream& is) { return new PolyhedronFaceFilter(is); }
};

// Face 0 of a solid (0 tetrahedron ... 4 icosahedron, any other the tetrahedron) in the
// north polar gnomonic plane, closed by a copy of its first vertex.
const std::vector<Vector2>& GetGnomonicPolyhedronFacePolygon(uint16_t solid);

// A face number at or beyond the solid's face count (4, 6, 8, 12, 20), or a solid
// beyond the icosahedron, gives ProjectionError 2; fewer than two parameters
// ProjectionError 0.
class PolyhedronConformalFace : public Projection {
 public:
  PolyhedronConformalFace(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                          const ProjectionCenter& centerSetting,
                          std::shared_ptr<const ProjectionParameterArray> parameters, ProjectionTraitsSet traits);
  PolyhedronConformalFace(const PolyhedronConformalFace& source);

  uint16_t GetSolid() const { return fSolid; }
  uint32_t GetFace() const { return fFace; }
  // The reciprocal of the normalized face map's scale at the face centre.
  double Normaliser() const { return fNormaliser; }
  double Z1() const { return fZ1; }
  const Matrix33& FaceMatrix() const { return fFaceMatrix; }

 protected:
  using Projection::FImpl;
  Vector2 FImpl(const SphericalCycle& p) const override;
  bool InDomainImpl(const SphericalCycle& p) const override { return InDomainAndRotate(p).inside; }
  void SetBoundariesImpl() override;
  std::shared_ptr<IProjection> CloneImpl() const override;

 private:
  struct Rotated {
    bool inside;
    Vector3 v;  // the point in the frame of face 0
  };
  Rotated InDomainAndRotate(const Spherical& p) const;
  void Initialize();

  double fNormaliser = vrm::Nan;
  double fZ1 = vrm::Nan;
  double fCornerLatitude = vrm::Nan;
  double fSinCornerLatitude = vrm::Nan;
  uint16_t fSolid;
  uint32_t fFace = 0;
  const std::vector<Vector2>& fFacePolygon;
  Matrix33 fFaceMatrix;
};

class PolyhedronConformalFaceDescriptor : public polyconformals::FamilyDescriptor {
 public:
  PolyhedronConformalFaceDescriptor();
};

// ===========================================================================
// Chaise lounge conformal: the 20 faces of the icosahedron, each mapped by the
// icosahedral face map, laid edge to edge on a triangular lattice in one net.

// The net point of the normalized face point w of a face (0 to 19).
Vector2 PlaceChaisePlanarFace(unsigned face, const Vector2& w);

class ChaiseLoungeConformal : public Projection {
  VRM_POLYHEDRAL_NET(ChaiseLoungeConformal)

 private:
  double fEdge = vrm::Nan;  // the face edge sqrt 3 sIcosaZ1
};

class ChaiseLoungeConformalDescriptor : public polyconformals::FamilyDescriptor {
 public:
  ChaiseLoungeConformalDescriptor();
};

// ===========================================================================
// Dymaxion-like conformal: the 20 faces in another net in which face 13 is cut into
// a third (piece 20) and two thirds, and face 19 into two halves (piece 21), 22
// pieces in all.

// The net point of the normalized face point w of a piece (0 to 21).
Vector2 PlaceDymaxionPlanarFace(unsigned piece, const Vector2& w);

class DymaxionConformal : public Projection {
  VRM_POLYHEDRAL_NET(DymaxionConformal)

  // The normalized face point of p carried onto face 0 from the given face.
  static Complex ProjectToFace(const Spherical& p, unsigned face);
  // The face and the piece of the net that hold a point of the sphere.
  struct Location {
    unsigned face;
    unsigned piece;
    Vector2 w;  // the normalized face point
  };
  static Location Locate(const Spherical& p);
  // The piece of the normalized face point w of a face; the borders of the cut
  // triangles belong to the cut pieces.
  static unsigned PieceOf(unsigned face, const Vector2& w);

 private:
  double fEdge = vrm::Nan;
};

class DymaxionConformalDescriptor : public polyconformals::FamilyDescriptor {
 public:
  DymaxionConformalDescriptor();
};

// ===========================================================================
// Cahill-Concialdi bat: the octants taken on the longitude increased by 25 degrees.
// The northern octants surround the north pole at the origin, the southern ones
// hang from their equator edges; three octants are cut into pieces placed elsewhere
// (12 pieces in all) and the whole net is turned 5 degrees counterclockwise.

// The point p1 + t (p2 - p1) where the line through p1 and p2 meets the line through
// p3 and p4. Parallel lines give non-finite coordinates.
Vector2 IntersectionOf(const Vector2& p1, const Vector2& p2, const Vector2& p3, const Vector2& p4);
// u.x v.y - v.x u.y.
double Cross(const Vector2& u, const Vector2& v);
// The net point, before the final turn, of the normalized face point w of a piece (0 to 11).
Vector2 PlaceConcialdiPlanarFace(unsigned piece, const Vector2& w);

class CahillConcialdi : public Projection {
  VRM_POLYHEDRAL_NET(CahillConcialdi)

  // The piece of the net and the normalized face point of a point in the domain.
  struct Location {
    unsigned piece;
    Vector2 w;
  };
  static Location Locate(const Spherical& p);

  // Beside the north pole (colatitude under 1 degree) the inverse of the octants' face map
  // there; elsewhere none, and the numerical inverse answers.
  VRM_CLOSED_FORM_INVERSE(CahillConcialdi)

 private:
  // A northern piece's placement: the net point of its face point (x, y) is origin + x ex + y ey.
  struct NorthPiece {
    unsigned piece;
    double centre;  // the octant's central longitude, 25 degrees east of the map's
    Vector2 origin, ex, ey;
  };
  NorthPiece fNorth[5];
  double fVertexRadius = vrm::Nan;  // the image radius of colatitude 1 degree
  double fVertexScale = vrm::Nan;   // the pole's local map: D^(3/2) = scale zeta (1 + O(zeta^4))
  double fVertexTurn = vrm::Nan;    // +-1: the sense of the longitude in the face
};

class CahillConcialdiDescriptor : public polyconformals::FamilyDescriptor {
 public:
  CahillConcialdiDescriptor();
};
