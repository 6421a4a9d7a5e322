// Snyder's equal-area polyhedra: the face formula, the folds of each solid into
// one sub-triangle of its face, the icosahedron's spin, and the five classes.
#include "SnyderPolyhedra.h"

#include <cmath>

#include "NumericalMethods.h"
#include "Transcendental.h"
#include "VrmBase.h"

using snyder::FaceConstants;

namespace {

// ===========================================================================
// The face formula

FaceConstants MakeFaceConstants(double G, double C, double cornerLatitude) {
  FaceConstants k;
  k.G = G;
  k.C = C;
  k.cornerLatitude = cornerLatitude;
  vrm::SinCos(G, &k.sinG, &k.cosG);
  k.theta = vrm::piHalf - C;
  vrm::SinCos(k.theta, &k.sinTheta, &k.cosTheta);
  k.cotTheta = 1 / vrm::Tan(k.theta);
  k.g = vrm::piHalf - cornerLatitude;
  vrm::SinCos(k.g, &k.sing, &k.cosg);
  k.tang = vrm::Tan(k.g);
  k.tanSqg = k.tang * k.tang;
  k.RPrimeSq = (G - k.theta) / (k.tanSqg * 0.5 * k.sinTheta * k.cosTheta);
  k.RPrime = std::sqrt(k.RPrimeSq);
  return k;
}

// One set per face count, computed on first use.
template <unsigned N>
const FaceConstants& ConstantsOf(vrm::Radians G, vrm::Radians C, vrm::Radians cornerLatitude) {
  static const FaceConstants constants = MakeFaceConstants(G, C, cornerLatitude);
  return constants;
}

// Snyder's equal-area map of a point of the face centred on the north pole, at
// latitude phi and at the signed longitude lambdaF in [-C, C] from the nearest
// edge-midpoint direction. The plane face is centred on the origin, the midpoint
// direction of longitude 0 along -y and a vertex at distance R' tan g.
template <unsigned N>
Vector2 ProjectSnyderEANormalFace(vrm::Radians G, vrm::Radians C, vrm::Radians cornerLatitude, vrm::Latitude phi,
                                  vrm::Longitude lambdaF) {
  const FaceConstants& k = ConstantsOf<N>(G, C, cornerLatitude);
  // The angle at the centre between the point's direction and the nearest vertex.
  const double Az = C - std::fabs(lambdaF);
  double sinAz, cosAz;
  vrm::SinCosInline(Az, &sinAz, &cosAz);
  const double H = vrm::Acos(sinAz * k.sinG * k.cosg - k.cosG * cosAz);
  // The area of the spherical triangle centre, vertex, edge point on the azimuth;
  // rounding near the vertex direction can make it negative or NaN.
  const double AG = H + (Az + G) - vrm::pi;
  const double t = AG < 0 || std::isnan(AG) ? 0 : 2 * AG;
  const double AzPrime = vrm::Atan(t / (k.RPrimeSq * k.tanSqg - k.cotTheta * t));
  double sinAzP, cosAzP, sinBeta, cosBeta;
  vrm::SinCosPair(AzPrime, C - AzPrime, &sinAzP, &cosAzP, &sinBeta, &cosBeta);
  // The arc from the centre to the edge along Az, and from the centre to the point.
  const double q = vrm::Atan(k.tang / (sinAz * k.cotTheta + cosAz));
  const double z = vrm::piHalf - phi;
  // Both half-arcs' sines from one pass: Sin's bits.
  double sinZ, cosZ, sinQ, cosQ;
  vrm::SinCosPair(z / 2, q / 2, &sinZ, &cosZ, &sinQ, &cosQ);
  const double rho = k.RPrime * k.tang / (sinAzP * k.cotTheta + cosAzP) * sinZ / sinQ;
  Vector2 P(rho * sinBeta, -rho * cosBeta);
  if (lambdaF < 0) P.x = -P.x;
  return P;
}

// ===========================================================================
// The solids' face formulas and folds

struct Tetra {
  static constexpr unsigned kFaces = 4;
  static double G() { return vrm::pi / 3.0; }
  static double C() { return poly::Sixty(); }
  static double Corner() { return poly::TetraCornerLatitude(); }
};
struct Cube {
  static constexpr unsigned kFaces = 6;
  static double G() { return vrm::pi / 3.0; }
  static double C() { return poly::FortyFive(); }
  static double Corner() { return poly::CubeCornerLatitude(); }
};
struct Octa {
  static constexpr unsigned kFaces = 8;
  static double G() { return vrm::pi / 4; }
  static double C() { return poly::Sixty(); }
  static double Corner() { return poly::OctaCornerLatitude(); }
};
struct Dodeca {
  static constexpr unsigned kFaces = 12;
  static double G() { return vrm::pi / 3.0; }
  static double C() { return poly::ThirtySix(); }
  static double Corner() { return poly::DodecaCornerLatitude(); }
};
struct Icosa {
  static constexpr unsigned kFaces = 20;
  static double G() { return vrm::pi * 0.2; }
  static double C() { return poly::Sixty(); }
  static double Corner() { return poly::IcosaCornerLatitude(); }
};

template <class Solid>
const FaceConstants& ConstantsOf() {
  return ConstantsOf<Solid::kFaces>(Solid::G(), Solid::C(), Solid::Corner());
}

template <class Solid>
Vector2 NormalFace(double phi, double lambdaF) {
  return ProjectSnyderEANormalFace<Solid::kFaces>(Solid::G(), Solid::C(), Solid::Corner(), phi, lambdaF);
}

// A longitude outside [-pi, pi] moved by whole turns.
double WrapFaceLongitude(double lambda) {
  if (lambda < -vrm::pi || lambda > vrm::pi) lambda -= vrm::twoPi * std::floor((lambda + vrm::pi) / vrm::twoPi);
  return lambda;
}

// Each fold takes the face-frame longitude lambda to the sub-triangle beside the
// edge midpoint of longitude 0, applies the face formula and turns the result back.

// Triangles with their vertices at +-60 and 180 degrees (tetrahedron, octahedron).
template <class Solid>
Vector2 TriangleFold(double phi, double lambda) {
  const double a = std::fabs(lambda);
  const bool turned = a >= poly::Sixty();
  Vector2 P = NormalFace<Solid>(phi, turned ? a - poly::OneTwenty() : a);
  if (turned) P = P * poly::CCW120();
  if (lambda < 0) P.x = -P.x;
  return P;
}

Vector2 CubeFold(double phi, double lambda) {
  const double a = std::fabs(lambda);
  const bool half = a >= poly::OneThirtyFive();
  const double a1 = half ? a - vrm::pi : a;
  const bool quarter = a1 >= poly::FortyFive();
  Vector2 P = NormalFace<Cube>(phi, quarter ? a1 - vrm::piHalf : a1);
  if (quarter) P = P * poly::CCW90();
  if (half) P = P * poly::CCW180();
  if (lambda < 0) P.x = -P.x;
  return P;
}

Vector2 DodecaFold(double phi, double lambda) {
  const double a = std::fabs(lambda);
  const bool half = a >= poly::OneOhEight();
  const double a1 = half ? a - poly::OneFortyFour() : a;
  const bool quarter = a1 >= poly::ThirtySix();
  Vector2 P = NormalFace<Dodeca>(phi, quarter ? a1 - poly::SeventyTwo() : a1);
  if (quarter) P = P * poly::CCW72();
  if (half) P = P * poly::CCW144();
  if (lambda < 0) P.x = -P.x;
  return P;
}

// The icosahedron's fold, face formula and unfold of a point in the face frame.
Vector2 ProjectSnyderEAIcosahedronNormalFace(const Spherical& s) {
  const double lambda = WrapFaceLongitude(s.lambda);
  const double a = std::fabs(lambda);
  const bool far = a >= poly::OneTwenty();
  const double a1 = far ? a - poly::OneTwenty() : a;
  const bool back = a1 >= poly::Sixty();
  Vector2 P = NormalFace<Icosa>(s.phi, back ? poly::OneTwenty() - a1 : a1);
  if (back) {
    P = P * poly::CW120();
    P.x = -P.x;
  }
  if (far) P = P * poly::CCW120();
  if (lambda < 0) P.x = -P.x;
  return P;
}

// The face of q and q in that face's frame.
struct FacePoint {
  unsigned face;
  Spherical local;
};

template <unsigned (*Pick)(const Spherical&), Matrix33 (*VertexMatrix)(unsigned)>
FacePoint InFaceFrame(const Spherical& q) {
  const unsigned face = Pick(q);
  return FacePoint{face, Spherical(Vector3(q) * VertexMatrix(face))};
}

Vector2 NoPoint() { return Vector2(vrm::Nan, vrm::Nan); }

// The input shift that moves points off the seams of the face picking.
constexpr double kNudge = 1.75e-14;

// ===========================================================================
// The icosahedron's spin

// The rotation of the geographic sphere into the icosahedron's frame for a spin.
std::unique_ptr<const SphericalTransform> IcosaRotation(double spin) {
  return std::make_unique<CoordinateRotation>(
      ProjectionCenter(vrm::Latitude(poly::IcosaMidEdgeLatitude()), vrm::Longitude(vrm::toRadians * -120),
                       vrm::Radians(spin)),
      ProjectionCenter(vrm::Latitude(0.0), vrm::Longitude(0.0), vrm::Radians(0.0)));
}

// The distance of the north pole's image from the target height, for a spin.
class RotationRooter : public ScalarFunction {
 public:
  RotationRooter(double target, const poly::IcosaFaceMap* faceMap) : fTarget(target), fFaceMap(faceMap) {}

  double operator()(double spin) const override {
    const SphericalCycle q = (*IcosaRotation(spin))(SphericalCycle(vrm::piHalf, 0, 0, 0));
    const FacePoint f = InFaceFrame<poly::PickIcosaFace, poly::GetIcosaVertexMatrix>(q);
    const Vector2 P = ProjectSnyderEAIcosahedronNormalFace(f.local);
    return std::fabs(fFaceMap->Place(f.face, P).y - fTarget);
  }

 private:
  double fTarget;
  const poly::IcosaFaceMap* fFaceMap;
};

double IcosaScale() { return std::sqrt(poly::Sqrt3() * (4 * vrm::pi / 20)) * 0.6666666666666666; }

const poly::IcosaFaceMap& GetIcosaFaceMap() {
  static const poly::IcosaFaceMap faceMap(IcosaScale());
  return faceMap;
}

// Once per process, quietly; a failure leaves it to the next caller.
double ComputeRotation() {
  static const double rotation = [] {
    const double r = IcosaScale();
    const RotationRooter rooter(1.5 * r + r, &GetIcosaFaceMap());
    return Minimum(vrm::toRadians * -122.95, vrm::toRadians * -121.95, vrm::toRadians * -120.95, 1e-11, rooter).first;
  }();
  return rotation;
}

// ===========================================================================
// The solids: net scale r, the shared face map, the net's outline and the turn into
// the solid's frame

template <class Derived>
struct SolidOf;

template <>
struct SolidOf<SnyderTetrahedron> {
  static double Scale() { return std::sqrt((4 * vrm::pi / 24) * 8 / poly::Sqrt3()); }
  static const poly::TetraFaceMap& FaceMap() {
    static const poly::TetraFaceMap faceMap(Scale());
    return faceMap;
  }
  static PlanePathListPtr Boundaries(double r) { return poly::GetTetraBoundaries(r); }
  static std::unique_ptr<const SphericalTransform> Rotation() { return nullptr; }
};

template <>
struct SolidOf<SnyderCube> {
  static double Scale() { return 2 * std::sqrt(4 * vrm::pi / 48); }
  static const poly::CubeFaceMap& FaceMap() {
    static const poly::CubeFaceMap faceMap(Scale());
    return faceMap;
  }
  static PlanePathListPtr Boundaries(double r) { return poly::GetCubeBoundaries(r); }
  static std::unique_ptr<const SphericalTransform> Rotation() { return nullptr; }
};

template <>
struct SolidOf<SnyderOctahedron> {
  static double Scale() { return std::sqrt((4 * vrm::pi / 48) * 8 / poly::Sqrt3()); }
  static const poly::OctaFaceMap& FaceMap() {
    static const poly::OctaFaceMap faceMap(Scale());
    return faceMap;
  }
  static PlanePathListPtr Boundaries(double r) { return poly::GetOctaBoundaries(r); }
  // Carries the corner latitude on meridian 0 to the pole: a vertex at each geographic pole.
  static std::unique_ptr<const SphericalTransform> Rotation() {
    return std::make_unique<CoordinateRotation>(
        ProjectionCenter(vrm::Latitude(vrm::piHalf), vrm::Longitude(0.0), vrm::Radians(0.0)),
        ProjectionCenter(vrm::Latitude(poly::OctaCornerLatitude()), vrm::Longitude(0.0), vrm::Radians(0.0)));
  }
};

template <>
struct SolidOf<SnyderDodecahedron> {
  static double Scale() { return 2 * std::sqrt((4 * vrm::pi / 120) / poly::Sin108()); }
  static const poly::DodecaFaceMap& FaceMap() {
    static const poly::DodecaFaceMap faceMap(Scale());
    return faceMap;
  }
  static PlanePathListPtr Boundaries(double r) { return poly::GetDodecaBoundaries(r); }
  static std::unique_ptr<const SphericalTransform> Rotation() { return nullptr; }
};

template <>
struct SolidOf<SnyderIcosahedron> {
  static double Scale() { return IcosaScale(); }
  static const poly::IcosaFaceMap& FaceMap() { return GetIcosaFaceMap(); }
  static PlanePathListPtr Boundaries(double r) { return poly::GetIcosaBoundaries(r); }
  static std::unique_ptr<const SphericalTransform> Rotation() { return IcosaRotation(ComputeRotation()); }
};

}  // namespace

// ===========================================================================
// What the classes share

template <class Derived, class Map>
snyder::Polyhedron<Derived, Map>::Polyhedron(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                                             const ProjectionCenter& centerSetting,
                                             std::shared_ptr<const ProjectionParameterArray> parameters,
                                             ProjectionTraitsSet traits)
    : Projection(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits),
      fR(SolidOf<Derived>::Scale()),
      fFaceMap(&SolidOf<Derived>::FaceMap()) {
  Initialize();
}

template <class Derived, class Map>
snyder::Polyhedron<Derived, Map>::Polyhedron(const Polyhedron& source)
    : Projection(source), fR(SolidOf<Derived>::Scale()), fFaceMap(&SolidOf<Derived>::FaceMap()) {
  Initialize();
}

template <class Derived, class Map>
void snyder::Polyhedron<Derived, Map>::Initialize() {
  fRotation = SolidOf<Derived>::Rotation();
  SetBoundariesImpl();
}

template <class Derived, class Map>
void snyder::Polyhedron<Derived, Map>::SetBoundariesImpl() {
  SetBounds(SolidOf<Derived>::Boundaries(fR));
}

template class snyder::Polyhedron<SnyderTetrahedron, poly::TetraFaceMap>;
template class snyder::Polyhedron<SnyderCube, poly::CubeFaceMap>;
template class snyder::Polyhedron<SnyderOctahedron, poly::OctaFaceMap>;
template class snyder::Polyhedron<SnyderDodecahedron, poly::DodecaFaceMap>;
template class snyder::Polyhedron<SnyderIcosahedron, poly::IcosaFaceMap>;

// ===========================================================================
// The forward maps

const FaceConstants& SnyderTetrahedron::Face() { return ConstantsOf<Tetra>(); }

Vector2 SnyderTetrahedron::FImpl(const SphericalCycle& p) const {
  if (!InStandardGeographicRange(p)) return NoPoint();
  const Spherical q(p.phi, p.lambda + kNudge, p.height);
  const FacePoint f = InFaceFrame<poly::PickTetraFace, poly::GetTetraVertexMatrix>(q);
  return fFaceMap->Place(f.face, TriangleFold<Tetra>(f.local.phi, WrapFaceLongitude(f.local.lambda)));
}

const FaceConstants& SnyderCube::Face() { return ConstantsOf<Cube>(); }

Vector2 SnyderCube::FImpl(const SphericalCycle& p) const {
  if (!InStandardGeographicRange(p)) return NoPoint();
  const Spherical q(p.phi, (vrm::piHalf + p.lambda) + kNudge, p.height);
  const FacePoint f = InFaceFrame<poly::PickCubeFace, poly::GetCubeVertexMatrix>(q);
  return fFaceMap->Place(f.face, CubeFold(f.local.phi, WrapFaceLongitude(f.local.lambda)));
}

const FaceConstants& SnyderOctahedron::Face() { return ConstantsOf<Octa>(); }

Vector2 SnyderOctahedron::FImpl(const SphericalCycle& p) const {
  if (!InStandardGeographicRange(p)) return NoPoint();
  SphericalCycle q = (*fRotation)(p);
  q.lambda += kNudge;
  const FacePoint f = InFaceFrame<poly::PickOctaFace, poly::GetOctaVertexMatrix>(q);
  return fFaceMap->Place(f.face, TriangleFold<Octa>(f.local.phi, WrapFaceLongitude(f.local.lambda)));
}

const FaceConstants& SnyderDodecahedron::Face() { return ConstantsOf<Dodeca>(); }

Vector2 SnyderDodecahedron::FImpl(const SphericalCycle& p) const {
  if (!InStandardGeographicRange(p)) return NoPoint();
  const Spherical q(p.phi, p.lambda + kNudge, p.height);
  const FacePoint f = InFaceFrame<poly::PickDodecaFace, poly::GetDodecaVertexMatrix>(q);
  return fFaceMap->Place(f.face, DodecaFold(f.local.phi, WrapFaceLongitude(f.local.lambda)));
}

const FaceConstants& SnyderIcosahedron::Face() { return ConstantsOf<Icosa>(); }

double SnyderIcosahedron::Spin() { return ComputeRotation(); }

Vector2 SnyderIcosahedron::FImpl(const SphericalCycle& p) const {
  if (!InStandardGeographicRange(p)) return NoPoint();
  const SphericalCycle q = (*fRotation)(SphericalCycle(p.phi, p.lambda + kNudge, p.height, p.cycle));
  const FacePoint f = InFaceFrame<poly::PickIcosaFace, poly::GetIcosaVertexMatrix>(q);
  return fFaceMap->Place(f.face, ProjectSnyderEAIcosahedronNormalFace(f.local));
}
