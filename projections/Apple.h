#pragma once
// The quasiazimuthal equal-area apple: the whole sphere about the north pole on an
// apple-shaped region. The outline is rho = R(theta), 24 chained quintic pieces
// through a table of 49 points closed by the arc of a bite circle; each meridian is
// a ray whose apple sector has the meridian's share of the area, and along it the
// distance is R(theta) sqrt(h) sin(colatitude / 2). Polar aspect on the sphere;
// inverted numerically. The family's registration table is in Apple.cpp.
#include "Coordinates.h"
#include "Projection.h"
#include "ProjectionDescriptor.h"
#include "ProjectionFactory.h"

class ApplePolar : public Projection {
 public:
  static constexpr int kPieces = 24;
  static constexpr int kOutlinePoints = 49;

  // A copy rebuilds the tables and the outline rather than copying them.
  VRM_PROJECTION(ApplePolar)

  // theta_0 ... theta_24: the polar angle of outline point 0, then the end angle of each piece.
  double Angle(int k) const { return fTheta[k]; }
  // c0 ... c5 of piece k: R(theta) = c0 + c1 theta + ... + c5 theta^5.
  const double* Coefficients(int k) const { return fC[k]; }
  // A_0 ... A_24, scaled: the area from the ray of angle 0 to the end of piece k - 1.
  double CumulativeArea(int k) const { return fA[k]; }
  // The outline table, transformed to the plane.
  const Vector2& OutlinePoint(int k) const { return fPoints[k]; }
  Vector2 BiteCentre() const { return Vector2(fCx, fCy); }
  double BiteRadius() const { return fR; }
  // h = 4 pi / (area of the apple).
  double AreaFactor() const { return fH; }
  // Unscaled areas of the bite from the ray 0 to theta_0, and from theta_24 back to the ray 0.
  double FirstBiteArea() const { return fArea1; }
  double ClosingBiteArea() const { return fArea2; }
  // R(theta) on piece k.
  double Radius(int k, double theta) const;
  // The polar angle gives the swept area, that is the longitude, in closed form, and the radius
  // over the outline's the colatitude's half-angle sine.
  VRM_EXACT_START_INVERSE(ApplePolar)

 protected:
  bool InDomainImpl(const SphericalCycle& p) const override;

 private:
  // The swept area of the bite from `from` to theta, times h.
  double BiteArea(double from, double theta) const;
  // rho^2 of the bite circle along the ray theta.
  double BiteRadiusSquared(double theta) const;

  double fCx = vrm::Nan, fCy = vrm::Nan, fR = vrm::Nan, fR2 = vrm::Nan;
  double fTolerance = vrm::Nan;
  double fH = 1;
  double fTheta[kPieces + 1];
  double fC[kPieces][6];
  // The 11 coefficients of R^2 of each piece.
  double fC2[kPieces][11];
  double fA[kPieces + 1];
  double fArea1 = vrm::Nan, fArea2 = vrm::Nan;
  // theta_24 reduced into [-pi, pi).
  double fTheta24 = vrm::Nan;
  Vector2 fBite[3];
  Vector2 fPoints[kOutlinePoints];
};

class AppleDescriptor : public ProjectionDescriptor {
 public:
  AppleDescriptor();
};

// D = P D for 6 x 6 matrices stored by rows.
void matmult(double (*P)[6], double (*D)[6]);
// (1/2) the integral of R(theta)^2 from theta1 to theta2, R = sum c_j theta^j (j = 0 ... 5).
double calcarea(const double* c, vrm::Radians theta1, vrm::Radians theta2);
// The area swept from the origin to the near side of the circle of centre (cx, cy) and
// radius r, from the ray theta1 to the ray theta2.
double calccircarea(double cx, double cy, double r, vrm::Radians theta1, vrm::Radians theta2);

// The file's descriptor makers, in registration order.
const ProjectionDescriptorMakers& AppleMakers();
