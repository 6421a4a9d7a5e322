// The Schwarz-Christoffel face maps of the five regular polyhedra, the octahedral
// map of any octant, and the constants of the polyhedral conformal family.
#include "SchwarzConformals.h"

#include <cmath>

#include "Hypergeometric.h"
#include "Polyhedra.h"
#include "Transcendental.h"
#include "VrmBase.h"

namespace schwarz {

namespace {

Matrix22 CW(double sine, double cosine) { return Matrix22(cosine, -sine, sine, cosine); }
Matrix22 CCW(double sine, double cosine) { return Matrix22(cosine, sine, -sine, cosine); }

}  // namespace

Constants::Constants() {
  const double pi = vrm::piRadians;
  five = 5 * pi / 180;
  twenty = 20 * pi / 180;
  twentyFive = 25 * pi / 180;
  sixtyFive = 65 * pi / 180;
  oneTwentySix = 126 * pi / 180;
  oneFifty = 5 * pi / 6;
  oneFiftyFive = 155 * pi / 180;
  oneSixtyTwo = 162 * pi / 180;
  minus40 = -40 * pi / 180;
  minusOneSeventy = -170 * pi / 180;
  sin5 = vrm::Sin(five);
  cos5 = vrm::Cos(five);
  sin126 = vrm::Sin(oneTwentySix);
  cos126 = vrm::Cos(oneTwentySix);
  cos150 = vrm::Cos(oneFifty);
  sin162 = vrm::Sin(oneSixtyTwo);
  cos162 = vrm::Cos(oneSixtyTwo);

  const double sqrt2 = poly::Sqrt2(), sqrt3 = poly::Sqrt3(), sqrtPi = std::sqrt(pi);
  const Complex minusOne(-1.0, 0.0), i(0.0, 1.0);
  auto power = [](const Complex& z, double k) { return Exp(k * Ln(z)); };

  sTetraZ1 = std::tgamma(1.0 / 3) * std::tgamma(0.5) / 3 / std::tgamma(5.0 / 6);
  sCubeZ1 = (sqrt2 / 2) * (pi / 2);
  sOctaZ1 = sqrt3 * 2 * pi / 9;
  sDodecaZ1 = std::pow(2.0, 0.2) * std::tgamma(0.6) * std::tgamma(0.9) / sqrtPi;
  sIcosaZ1 = std::tgamma(5.0 / 6) * std::tgamma(1.0 / 3) / std::tgamma(7.0 / 6) / 3;

  const Complex rotated(-1.0, sqrt3);
  sTetraScale = Abs(1.5 * std::pow(2.0, 5.0 / 6) * rotated / power(i * sqrt2, 2.0 / 3));
  sCubeScale = Abs(Complex(-3 * sqrt2, 3 * sqrt2) / std::sqrt(sqrt3));
  sDodecaScale = Abs(-5.0 * Exp(0.2 * (Complex(std::log(54.0)) + Ln(minusOne)) - 0.8 * Ln(-i)));
  sOctaScale = Abs(3 * sqrt2 * rotated / power(i * sqrt2, 2.0 / 3));
  sIcosaScale = Abs(7.5 * std::pow(5.0, 1.0 / 6) * rotated * power(i * poly::Sqrt5(), -2.0 / 3));

  tetra0 = Complex(-3 * sqrt3, -3) * (std::tgamma(1.0 / 3) * std::tgamma(7.0 / 6) / sqrtPi);
  cube0 = -(sqrt2 / 2) * Complex(1.0, 1.0) * (sqrtPi * std::tgamma(0.25) / std::tgamma(0.75));
  octa0 = tetra0;
  dodeca0 = -Exp(0.3 * Ln(minusOne)) * (std::tgamma(0.2) * std::tgamma(0.3) / sqrtPi);
  icosa0 = tetra0;
  const double g = std::tgamma(2.0 / 3);
  sW3 = Complex(-4 * pi * pi / (9 * g * g * g), 0.0);

  ccw5 = CCW(sin5, cos5);
  cw126 = CW(sin126, cos126);
  ccw126 = CCW(sin126, cos126);
  cw150 = Matrix22(cos150, -0.5, 0.5, cos150);
  ccw150 = Matrix22(cos150, 0.5, -0.5, cos150);
  ccw162 = CCW(sin162, cos162);
  flipY = Matrix22(1, 0, 0, -1);
}

const Constants& CC() {
  static const Constants constants;
  return constants;
}

double Z1(Solid solid) {
  const Constants& c = CC();
  const double z1[kSolids] = {c.sTetraZ1, c.sCubeZ1, c.sOctaZ1, c.sDodecaZ1, c.sIcosaZ1};
  return z1[solid < kSolids ? solid : kTetra];
}

const Complex& Offset(Solid solid) {
  const Constants& c = CC();
  const Complex* offsets[kSolids] = {&c.tetra0, &c.cube0, &c.octa0, &c.dodeca0, &c.icosa0};
  return *offsets[solid < kSolids ? solid : kTetra];
}

double Scale(Solid solid) {
  const Constants& c = CC();
  const double scales[kSolids] = {c.sTetraScale, c.sCubeScale, c.sOctaScale, c.sDodecaScale, c.sIcosaScale};
  return scales[solid < kSolids ? solid : kTetra];
}

double SliceScale(Solid solid) {
  static const struct Table {
    double s[kSolids];
    Table() {
      for (unsigned k = 0; k < kSolids; ++k) s[k] = Z1(Solid(k)) / Abs(Offset(Solid(k)));
    }
  } table;
  return table.s[solid < kSolids ? solid : kTetra];
}

}  // namespace schwarz

using namespace schwarz;

namespace {

// ===========================================================================
// The steps every face map shares

// The rotation that brings a sector of the face into the central one (none there),
// and the rotation that carries the central slice's image back.
struct Fold {
  const Matrix22* fold;
  const Matrix22* unfold;
};

// Faces of three sides: the central sector -60 < d <= 60 degrees.
Fold TriangleSector(double d) {
  if (d <= -poly::Sixty()) return {&poly::CCW120(), &CC().cw150};
  if (d > poly::Sixty()) return {&poly::CW120(), &poly::CCW90()};
  return {nullptr, &poly::CW30()};
}

// The square: the central sector -45 < d <= 45 degrees.
Fold SquareSector(double d) {
  if (d <= -poly::OneThirtyFive() || d > poly::OneThirtyFive()) return {&poly::CCW180(), &poly::CCW135()};
  if (d <= -poly::FortyFive()) return {&poly::CCW90(), &poly::CW135()};
  if (d > poly::FortyFive()) return {&poly::CW90(), &poly::CCW45()};
  return {nullptr, &poly::CW45()};
}

// The pentagon: the central sector -36 <= d < 36 degrees.
Fold PentagonSector(double d) {
  if (d <= -poly::OneOhEight()) return {&poly::CCW144(), &CC().cw126};
  if (d < -poly::ThirtySix()) return {&poly::CCW72(), &poly::CW54()};
  if (d >= poly::OneOhEight()) return {&poly::CW144(), &CC().ccw162};
  if (d >= poly::ThirtySix()) return {&poly::CW72(), &poly::CCW90()};
  return {nullptr, &poly::CCW18()};
}

// The slice function of a solid: the point z of the central slice, mirrored into the
// upper half-plane, onto the plane slice, scaled and turned.
using Slice = Vector2 (*)(const Complex& z);

// g turns the solid's face frame so that the central sector straddles the x axis.
Vector2 FaceMap(const Spherical& p, double g, Fold (*sector)(double), Slice slice) {
  const double theta = p.lambda + g;
  const double d = WrapLongitude(theta - vrm::piHalf);
  const double r = vrm::Tan(vrm::piFourth - p.phi / 2);
  Vector2 z(r * vrm::Sin(theta), -r * vrm::Cos(theta));
  const Fold f = sector(d);
  if (f.fold) z = z * *f.fold;
  const bool mirrored = z.y < 0;
  z.y = std::fmax(-z.y, z.y);
  Vector2 w = slice(Complex(z.x, z.y));
  if (mirrored) w.y = -w.y;
  return w * *f.unfold;
}

// p^k on the principal branch, a zero imaginary part taken as +0 so that the
// argument is 0 or pi, never -pi.
Complex Power(Complex p, double k) {
  p.im += 0.0;
  return Exp(k * Ln(p));
}

Vector2 Oriented(const Complex& w, const Matrix22& turn, double scale) {
  const Vector2 t = Vector2(w.re, w.im) * turn;
  return Vector2(scale * t.x, scale * t.y);
}

// The invariant u and its complement v, each from its own closed form.
struct Invariants {
  Complex u, v;
};

// Onto the slice's half-plane: u below and v above the real axis (centred on a
// face centre, where u = 1), or the other way round (centred on a vertex, u = 1 there).
Invariants ClampedBelow(Invariants k) {
  if (k.v.im < 0) k.v.im = 0;
  if (k.u.im > 0) k.u.im = 0;
  return k;
}

// On the real axis u and v keep a trace of their side, 1e-300, so that at a point on the
// edge of the face, where u lies on the hypergeometric function's cut, every branch is
// taken from inside the slice.
Invariants ClampedAbove(Invariants k) {
  constexpr double kSide = 1e-300;
  if (!(k.u.im > 0)) k.u.im = kSide;
  if (!(k.v.im < 0)) k.v.im = -kSide;
  return k;
}

// ===========================================================================
// The slice functions: the slice map W of (u, v), turned and scaled

// The 30-60-90 triangle, a sixth of a triangular face: the integral of
// s^(-5/6) (1 - s)^(-2/3) from 0 to u, moved by the offset.
Vector2 TriangleSlice(const Invariants& k, Solid solid) {
  const Complex W = 6.0 * Power(-k.u, 1.0 / 6) * Hypergeometric2F1(1.0 / 6, 2.0 / 3, 7.0 / 6, k.u, k.v) + Offset(solid);
  return Oriented(W, CC().ccw150, SliceScale(solid));
}

Vector2 ComputeTetraSlice(const Complex& u, const Complex& v) { return TriangleSlice(ClampedBelow({u, v}), kTetra); }
Vector2 ComputeOctaSlice(const Complex& u, const Complex& v) { return TriangleSlice(ClampedBelow({u, v}), kOcta); }
Vector2 ComputeIcosaSlice(const Complex& u, const Complex& v) { return TriangleSlice(ClampedBelow({u, v}), kIcosa); }

Vector2 ComputeCubeSlice(const Complex& u0, const Complex& v0) {
  const Invariants k = ClampedAbove({u0, v0});
  Complex u = k.u;
  u.im += 0.0;
  const Complex W = -2.0 * Sqrt(u) * Power(-k.v, 0.25) * Hypergeometric2F1(0.75, 1, 1.5, k.u, k.v);
  return Oriented(W, poly::CCW135(), SliceScale(kCube));
}

Vector2 ComputeDodecaSlice(const Complex& u0, const Complex& v0) {
  const Invariants k = ClampedAbove({u0, v0});
  const Complex W = -5.0 * Power(-k.v, 0.3) * Power(k.u, 0.2) * Hypergeometric2F1(0.5, 1, 1.2, k.u, k.v);
  return Oriented(W, CC().ccw126, SliceScale(kDodeca));
}

// ===========================================================================
// The invariants of the solids' rotation groups

Vector2 TetraSlice(const Complex& z) {
  const double r2 = poly::Sqrt2();
  const Complex t = z * z * z, t2 = t * t;
  const Complex E = 1.0 + 5 * r2 * t - t2;
  const Complex rE2 = 1.0 / (E * E);
  const Complex a = 1.0 - 2 * r2 * t, b = t + 2 * r2;
  return ComputeTetraSlice(a * a * a * rE2, t * (b * b * b) * rE2);
}

Vector2 OctaSlice(const Complex& z) {
  const double r2 = poly::Sqrt2();
  const Complex t = z * z * z, t2 = t * t, t3 = t2 * t, t4 = t3 * t;
  const Complex V = t2 + 5 * r2 * t - 1.0;
  const Complex E = t4 - 22 * r2 * t3 - 22 * r2 * t - 1.0;
  const Complex rE2 = 1.0 / (E * E);
  const Complex V2 = V * V, b = 2 * r2 * t2 - 7 * t - 2 * r2;
  return ComputeOctaSlice(V2 * V2 * rE2, -4.0 * t * (b * b * b) * rE2);
}

Vector2 IcosaSlice(const Complex& z) {
  const double r5 = poly::Sqrt5();
  const Complex t = z * z * z, t2 = t * t, t3 = t2 * t, t4 = t3 * t, t5 = t4 * t, t6 = t5 * t, t7 = t6 * t,
                t8 = t7 * t, t9 = t8 * t, t10 = t9 * t;
  const Complex V = t4 + 11 * r5 * t3 - 33 * t2 - 11 * r5 * t + 1.0;
  const Complex E = 8 * t10 - 580 * r5 * t9 + 3915 * t8 - 20010 * r5 * t7 - 190095 * t6 - 190095 * t4 +
                    20010 * r5 * t3 + 3915 * t2 + 580 * r5 * t + 8.0;
  const Complex F = 8 * t6 - 57 * r5 * t5 - 228 * t4 - 494 * r5 * t3 + 228 * t2 - 57 * r5 * t - 8.0;
  const Complex rE2 = 1.0 / (E * E);
  const Complex V2 = V * V;
  return ComputeIcosaSlice(64.0 * (V2 * V2 * V) * rE2, -25 * r5 * t * (F * F * F) * rE2);
}

Vector2 CubeSlice(const Complex& z) {
  const double r3 = poly::Sqrt3();
  const Complex s = z * z, s2 = s * s;
  const Complex D = 1.0 + 2 * r3 * s - s2;
  const Complex rD3 = 1.0 / (D * D * D);
  const Complex a = 1.0 + s2, b = 1.0 - 2 * r3 * s - s2;
  return ComputeCubeSlice(12 * r3 * s * (a * a) * rD3, b * b * b * rD3);
}

Vector2 DodecaSlice(const Complex& z) {
  const Complex z2 = z * z, t = z2 * z2 * z, t2 = t * t, t3 = t2 * t, t4 = t3 * t, t5 = t4 * t, t6 = t5 * t;
  const Complex E = t6 - 522 * t5 - 10005 * t4 - 10005 * t2 + 522 * t + 1.0;
  const Complex F = t4 + 228 * t3 + 494 * t2 - 228 * t + 1.0;
  const Complex rE2 = 1.0 / (E * E);
  const Complex a = t2 - 11 * t - 1.0, a2 = a * a;
  return ComputeDodecaSlice(-1728.0 * t * (a2 * a2 * a) * rE2, F * F * F * rE2);
}

}  // namespace

// ===========================================================================
// The face maps

Vector2 ProjectTetraNormalizedFace(const Spherical& p) {
  return FaceMap(p, poly::Thirty(), TriangleSector, TetraSlice);
}

Vector2 ProjectCubeNormalizedFace(const Spherical& p) { return FaceMap(p, poly::FortyFive(), SquareSector, CubeSlice); }

Vector2 ProjectOctaNormalizedFace(const Spherical& p) { return FaceMap(p, poly::Thirty(), TriangleSector, OctaSlice); }

Vector2 ProjectDodecaNormalizedFace(const Spherical& p) {
  return FaceMap(p, -poly::Eighteen(), PentagonSector, DodecaSlice);
}

Vector2 ProjectIcosaNormalizedFace(const Spherical& p) {
  return FaceMap(p, poly::Thirty(), TriangleSector, IcosaSlice);
}

Vector2 schwarz::ProjectNormalizedFace(Solid solid, const Spherical& p) {
  switch (solid) {
    case kCube:
      return ProjectCubeNormalizedFace(p);
    case kOcta:
      return ProjectOctaNormalizedFace(p);
    case kDodeca:
      return ProjectDodecaNormalizedFace(p);
    case kIcosa:
      return ProjectIcosaNormalizedFace(p);
    default:
      return ProjectTetraNormalizedFace(p);
  }
}

// ===========================================================================
// The octahedral map of any octant

const CoordinateRotation& GetCoordinateRotationOcto() {
  static const CoordinateRotation upward(vrm::Longitude(0.0), vrm::Latitude(vrm::piHalf - poly::OctaCornerLatitude()),
                                         vrm::Radians(0.0));
  return upward;
}

RawOctaFace ProjectRawOctaFace(const Spherical& p) {
  static const CoordinateRotation& upward = GetCoordinateRotationOcto();
  const double lambda = WrapLongitude(p.lambda);
  double centre;
  int quadrant;
  if (lambda >= 0 && lambda <= vrm::piHalf) {
    centre = poly::FortyFive();
    quadrant = 1;
  } else if (lambda > vrm::piHalf) {
    centre = poly::OneThirtyFive();
    quadrant = 2;
  } else if (lambda >= -vrm::piHalf) {
    centre = -poly::FortyFive();
    quadrant = -1;
  } else {
    centre = -poly::OneThirtyFive();
    quadrant = -2;
  }
  const SphericalCycle q = upward(SphericalCycle(std::fabs(p.phi), lambda - centre, 0, 0));
  return RawOctaFace{ProjectOctaNormalizedFace(q), p.phi < 0 ? -1 : 1, quadrant};
}
