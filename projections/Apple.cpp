// The quasiazimuthal equal-area apple, and the file's registration table.
#include "Apple.h"

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "AspectList.h"
#include "BoundingPlaneCurves.h"
#include "GeographicRange.h"
#include "Interruption.h"
#include "ProjectionClass.h"
#include "ProjectionOutlines.h"
#include "Transcendental.h"
#include "UserPathSpec.h"

namespace {

constexpr IProjectionDescriptor::Version kVersion = 768;
constexpr unsigned kAuthalic = 8;
// The area of the unit sphere, to which the whole apple is scaled. A cumulative area t therefore
// runs from 0 to this value, and a wedge of longitude d covers 2 d of it.
constexpr double kFourPi = 4 * vrm::pi;
// Newton on a polynomial piece converges in a handful of steps; this many means it does not.
constexpr int kPieceSteps = 100;
// The bite's Newton loop stops after this many steps and keeps its last angle, unlike the loop on
// a polynomial piece, which gives NaN when its steps run out.
constexpr int kBiteSteps = 9;

// The outline in raw units; the plane point is ((x - 0.3) / 60, (y + 0.2) / 60).
constexpr double kOutline[ApplePolar::kOutlinePoints][2] = {
    {65.3, 42.7},   {61.0, 48.0},   {55.0, 53.0},   {47.0, 56.7},   {44.0, 57.6},   {36.0, 58.6},   {28.1, 58.0},
    {20.3, 55.9},   {12.4, 53.1},   {5.5, 51.7},    {-1.0, 52.9},   {-7.7, 55.7},   {-13.5, 57.7},  {-24.4, 58.6},
    {-31.0, 57.9},  {-34.6, 57.0},  {-42.5, 53.3},  {-49.5, 48.0},  {-56.0, 40.0},  {-59.0, 35.0},  {-62.0, 28.0},
    {-63.4, 23.0},  {-64.3, 17.2},  {-64.8, 10.0},  {-64.5, 2.0},   {-63.3, -7.0},  {-61.8, -13.0}, {-59.0, -22.0},
    {-54.5, -33.0}, {-48.5, -44.0}, {-41.6, -54.0}, {-36.8, -59.0}, {-28.3, -63.3}, {-20.5, -64.4}, {-12.0, -63.0},
    {-3.8, -59.9},  {-1.0, -59.2},  {6.6, -58.2},   {13.9, -58.9},  {17.2, -59.9},  {24.0, -62.5},  {32.5, -64.3},
    {40.1, -63.0},  {47.7, -59.0},  {52.7, -54.0},  {59.8, -44.0},  {65.7, -33.0},  {69.7, -23.4},  {71.5, -19.0}};

// The bite circle's three points, already in the plane: outline points 0 and 47 and (48.4, 9.6).
const Vector2 kBitePoints[3] = {Vector2(1.0833333333333333, 0.7150000000000001),
                                Vector2(0.8016666666666666, 0.1633333333333333),
                                Vector2(1.1566666666666667, -0.38666666666666666)};

// The coefficients s_k = sum_{i + j = k} c_i c_j of R^2.
void Squares(const double* c, double* s) {
  // The products are added into s, so it must start from zero. Squaring a quintic gives degree 10,
  // hence 11 coefficients.
  for (int k = 0; k < 11; ++k) s[k] = 0;
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) s[i + j] += c[i] * c[j];
}

// sum s_k theta^(k+1) / (k+1).
double IntegratedSquares(const double* s, double theta) {
  double f = 0;
  for (int k = 10; k >= 0; --k) f = f * theta + s[k] / (k + 1);
  // The last factor theta makes the integral vanish at angle 0, so callers must subtract two
  // values to get the area of a sector.
  return f * theta;
}

double Horner(const double* c, int n, double theta) {
  double f = 0;
  for (int k = n - 1; k >= 0; --k) f = f * theta + c[k];
  return f;
}

// The inverse of m by Gauss-Jordan elimination with full pivoting; later candidates win ties.
void Invert(const double (&m)[6][6], double (&x)[6][6]) {
  // x is a reference to a whole array, so sizeof x is all 36 doubles. The elimination then runs in
  // place on this copy and m stays intact for the refinement that follows.
  std::memcpy(x, m, sizeof x);
  int indexRow[6], indexColumn[6], pivoted[6] = {0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 6; ++i) {
    double big = 0;
    int row = 0, column = 0;
    for (int j = 0; j < 6; ++j) {
      if (pivoted[j] == 1) continue;
      for (int k = 0; k < 6; ++k)
        if (pivoted[k] == 0 && std::fabs(x[j][k]) >= big) {
          big = std::fabs(x[j][k]);
          row = j;
          column = k;
        }
    }
    ++pivoted[column];
    // The swap puts the pivot on the diagonal, so one mark in pivoted retires both its row and its
    // column. The original positions are noted for the unscrambling at the end.
    if (row != column)
      for (int l = 0; l < 6; ++l) std::swap(x[row][l], x[column][l]);
    indexRow[i] = row;
    indexColumn[i] = column;
    const double inverse = 1 / x[column][column];
    // The pivot's own column is no longer needed, so its place is used for the inverse's column: a
    // 1 goes in before the row is scaled, and a 0 in the other rows before they are reduced.
    x[column][column] = 1;
    for (int l = 0; l < 6; ++l) x[column][l] *= inverse;
    for (int r = 0; r < 6; ++r) {
      if (r == column) continue;
      const double factor = x[r][column];
      x[r][column] = 0;
      for (int l = 0; l < 6; ++l) x[r][l] -= x[column][l] * factor;
    }
  }
  // Row swaps made on the matrix become column swaps on its inverse, and they must be undone in
  // the reverse order.
  for (int l = 5; l >= 0; --l)
    if (indexRow[l] != indexColumn[l])
      for (int k = 0; k < 6; ++k) std::swap(x[k][indexRow[l]], x[k][indexColumn[l]]);
}

// The antiderivative of rho^2 along the near side of the circle: P - Q, where P + Q is the far side's.
double NearCircleAntiderivative(double cx, double cy, double r, double theta) {
  double s, c;
  vrm::SinCos(2 * theta, &s, &c);
  const double r2 = r * r;
  // With w the centre's signed distance from the ray, rho^2 is a part free of roots, integrated
  // here as p, minus 2 w' sqrt(r^2 - w^2), integrated below as q with u = w / r.
  const double p = r2 * theta + ((cx * cx - cy * cy) / 2) * s - cx * cy * c;
  double u = (cx * vrm::Sin(theta) - cy * vrm::Cos(theta)) / r;
  // Rounding on a tangent ray, or a ray that misses the circle, can take u past 1 in size; the
  // clamp keeps the arcsine and the root real.
  if (u > 1)
    u = 1;
  else if (u < -1)
    u = -1;
  const double q = r2 * (vrm::Asin(u) + u * std::sqrt(1 - u * u));
  return p - q;
}

}  // namespace

// ===========================================================================
// Free functions of the fit

void matmult(double (*P)[6], double (*D)[6]) {
  double product[6][6];
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) {
      double sum = 0;
      for (int k = 0; k < 6; ++k) sum += P[i][k] * D[k][j];
      product[i][j] = sum;
    }
  // D is read throughout the multiplication, so the result is built aside and copied over it only
  // at the end.
  std::memcpy(D, product, sizeof product);
}

// Both angles must be on the unwrapped branch on which the piece was fitted. Exchanging them
// changes the sign of the area.
double calcarea(const double* c, vrm::Radians theta1, vrm::Radians theta2) {
  double s[11];
  Squares(c, s);
  return 0.5 * (IntegratedSquares(s, theta2) - IntegratedSquares(s, theta1));
}

double calccircarea(double cx, double cy, double r, vrm::Radians theta1, vrm::Radians theta2) {
  return 0.5 * (NearCircleAntiderivative(cx, cy, r, theta2) - NearCircleAntiderivative(cx, cy, r, theta1));
}

// ===========================================================================
// The projection

void ApplePolar::Initialize() {
  for (double& theta : fTheta) theta = vrm::Nan;
  for (int i = 0; i < 3; ++i) fBite[i] = kBitePoints[i];
  for (int k = 0; k < kOutlinePoints; ++k)
    fPoints[k] = Vector2((kOutline[k][0] - 0.3) / 60, (kOutline[k][1] + 0.2) / 60);
  fH = 1;

  auto angleOf = [this](int k) { return vrm::Atan2(fPoints[k].y, fPoints[k].x); };
  // Onward from an angle >= 0, a negative angle has gone once round.
  auto unwrapped = [](double angle, double before) { return angle < 0 && before >= 0 ? angle + vrm::twoPi : angle; };

  fTheta[0] = angleOf(0);
  if (fTheta[0] < 0) fTheta[0] += vrm::twoPi;
  fA[0] = 0;

  double b = 1, d1 = 0, d2 = 0, d3 = 0;
  for (int k = 0; k < kPieces; ++k) {
    const double start = fTheta[k];
    const double ta = unwrapped(angleOf(2 * k), start);
    const double tb = unwrapped(angleOf(2 * k + 1), ta);
    const double tc = unwrapped(angleOf(2 * k + 2), tb);

    // The three points, then the junction rows in the form the chain was fitted with.
    double m[6][6];
    const double ts[3] = {ta, tb, tc};
    for (int row = 0; row < 3; ++row) {
      double power = 1;
      for (int j = 0; j < 6; ++j, power *= ts[row]) m[row][j] = power;
    }
    const double b2 = b * b, b3 = b2 * b, b4 = b3 * b;
    const double junction[3][6] = {{1, 2 * b, 3 * b2, 4 * b3, 5 * b4, 0},
                                   {2, 6 * b, 12 * b2, 20 * b3, 0, 0},
                                   {6, 24 * b, 60 * b2, 0, 0, 0}};
    std::memcpy(m[3], junction, sizeof junction);

    double x[6][6], t[6][6];
    Invert(m, x);
    // One refinement: X (2I - M X).
    std::memcpy(t, x, sizeof t);
    // t becomes M X, then 2I - M X, then the product with X; x must keep its old value until that
    // last product. In one dimension, M = 4 and X = 0.24 give 0.96, 1.04 and 0.2496, much nearer
    // to 0.25.
    matmult(m, t);
    for (int i = 0; i < 6; ++i)
      for (int j = 0; j < 6; ++j) t[i][j] = -t[i][j] + (i == j ? 2 : 0);
    matmult(x, t);
    std::memcpy(x, t, sizeof x);

    const double rhs[6] = {fPoints[2 * k].Length(), fPoints[2 * k + 1].Length(), fPoints[2 * k + 2].Length(), d1, d2,
                           d3};
    double* c = fC[k];
    for (int i = 0; i < 6; ++i) {
      double sum = 0;
      for (int j = 0; j < 6; ++j) sum += x[i][j] * rhs[j];
      c[i] = sum;
    }
    Squares(c, fC2[k]);

    // The last piece is fitted through points 46, 47 and 48 but ends at point 47, because the bite
    // circle takes over there.
    fTheta[k + 1] = unwrapped(angleOf(k == kPieces - 1 ? 47 : 2 * k + 2), start);
    fA[k + 1] = fA[k] + calcarea(c, start, fTheta[k + 1]);

    b = tc;
    // The first three derivatives of this piece at its third point, which enter the right-hand
    // side of the next piece's system.
    d1 = c[1] + 2 * c[2] * b + 3 * c[3] * b * b + 4 * c[4] * b * b * b + 5 * c[5] * b * b * b * b;
    d2 = 2 * c[2] + 6 * c[3] * b + 12 * c[4] * b * b + 20 * c[5] * b * b * b;
    d3 = 6 * c[3] + 24 * c[4] * b + 60 * c[5] * b * b;
  }

  // The circle through the bite's three points.
  const double x1 = fBite[0].x, y1 = fBite[0].y, x2 = fBite[1].x, y2 = fBite[1].y, x3 = fBite[2].x, y3 = fBite[2].y;
  // Equal distance from the points gives one line for the centre per pair, cx = -(s cy + k).
  // Points 1 and 2 give s1 and k1, points 3 and 2 give s2 and k2, and the lines meet at cy. The
  // middle point's x must differ from the other two.
  const double s1 = (y2 - y1) / (x2 - x1), s2 = (y2 - y3) / (x2 - x3);
  const double k1 = (y1 * y1 + x1 * x1 - x2 * x2 - y2 * y2) / (2 * (x2 - x1));
  const double k2 = (y3 * y3 + x3 * x3 - x2 * x2 - y2 * y2) / (2 * (x2 - x3));
  fCy = (k2 - k1) / (s1 - s2);
  const double q = s1 * fCy + k1;
  fCx = -q;
  fR2 = (x1 + q) * (x1 + q) + (y1 - fCy) * (y1 - fCy);
  fR = std::sqrt(fR2);

  fTheta24 = fTheta[kPieces];
  // The bite is integrated through the ray of angle 0, so its lower end must be just below zero:
  // about 5.96 becomes about -0.32. The antiderivative has a term in theta itself, so an extra
  // turn would change the area.
  if (fTheta24 < -vrm::pi || fTheta24 > vrm::pi)
    fTheta24 -= vrm::twoPi * std::floor((fTheta24 + vrm::pi) / vrm::twoPi);
  fArea1 = calccircarea(fCx, fCy, fR, 0, fTheta[0]);
  fArea2 = calccircarea(fCx, fCy, fR, fTheta24, 0);

  // The areas are still unscaled here. Once scaled and shifted by the first bite area, fA[0] is
  // the end of that part of the bite and fA[24] the start of the closing part, which reaches 4 pi.
  fH = kFourPi / (fA[kPieces] + fArea1 + fArea2);
  for (double& a : fA) a = fH * (a + fArea1);
  fTolerance = std::sqrt(vrm::granularity);
  SetBoundariesImpl();
}

// Unscaled: the projected outline lies at sqrt(fH) times this. theta must be the unwrapped angle,
// between fTheta[k] and fTheta[k + 1].
double ApplePolar::Radius(int k, double theta) const { return Horner(fC[k], 6, theta); }

double ApplePolar::BiteArea(double from, double theta) const { return fH * calccircarea(fCx, fCy, fR, from, theta); }

double ApplePolar::BiteRadiusSquared(double theta) const {
  double s, c;
  vrm::SinCos(theta, &s, &c);
  const double b = (c * c - s * s) * (fCx * fCx - fCy * fCy) + fR2 + 2 * s * c * 2 * fCx * fCy;
  const double v = fCx * s - fCy * c;
  // Where the ray misses the circle, the smaller of the two values makes the root zero instead of
  // NaN, and both crossings coincide.
  const double e = 2 * (fCx * c + fCy * s) * std::sqrt(fR2 - std::fmin(fR2, v * v));
  const double near = b - e, far = b + e;
  return std::fabs(far) < std::fabs(near) ? far : near;
}

bool ApplePolar::InDomainImpl(const SphericalCycle& p) const { return InStandardGeographicRange(p); }

Vector2 ApplePolar::FImpl(const SphericalCycle& p) const {
  if (std::isnan(p.lambda)) return Vector2(vrm::Nan, vrm::Nan);
  // Areas are counted from longitude 90 degrees. Longitude 90 gives t = 0, longitude 0 gives -90,
  // then 270 degrees and t = 3 pi, and both 180 and -180 give t = pi.
  double lambda = p.lambda - vrm::piHalf;
  if (lambda < -vrm::pi) lambda += vrm::twoPi;
  const double t = 2 * (lambda < 0 ? lambda + vrm::twoPi : lambda);
  // The share of the sphere within a colatitude is the square of its half-angle sine, so this
  // factor along the ray keeps areas: 0 at the north pole, 1 at the south pole.
  const double u = vrm::Sin((vrm::piHalf - p.phi) / 2);

  double theta, g;
  if (t > fA[0] && t < fA[kPieces]) {
    int lo = 0, hi = kPieces, mid = kPieces / 2;
    // The search keeps fA[lo] <= t < fA[hi] and ends with lo as the piece that holds t.
    while (hi - lo != 1) {
      if (fA[mid] > t)
        hi = mid;
      else
        lo = mid;
      mid = (lo + hi) / 2;
    }
    theta = fTheta[lo] + (fTheta[hi] - fTheta[lo]) * (t - fA[lo]) / (fA[hi] - fA[lo]);
    const double* s = fC2[lo];
    const double base = IntegratedSquares(s, fTheta[lo]), target = t - fA[lo];
    double delta = INFINITY;
    bool goOn = true;
    for (int step = 0; goOn; ++step) {
      if (step == kPieceSteps) return Vector2(vrm::Nan, vrm::Nan);
      // The test looks at the step before, so one more Newton step follows the first that is
      // within the square root of the precision. The infinite start forces at least two steps.
      goOn = std::fabs(delta) > std::fabs(fTolerance * theta);
      const double f = fH * 0.5 * (IntegratedSquares(s, theta) - base) - target;
      // The swept area grows with the angle at half the squared scaled radius, which is the
      // derivative Newton needs.
      delta = f / (0.5 * fH * Horner(s, 11, theta));
      theta -= delta;
    }
    g = std::sqrt(fH * Horner(s, 11, theta));
  } else {
    double from, target;
    if (t <= fA[0]) {
      from = 0;
      target = t;
      // The first guess shares the angle out in proportion to area: t = 0 gives 0 and t = fA[0]
      // gives fTheta[0]. The closing part below likewise runs from fTheta24 to 0.
      theta = (t / fA[0]) * fTheta[0];
    } else {
      from = fTheta24;
      target = t - fA[kPieces];
      theta = fTheta24 + (0 - fTheta24) * (t - fA[kPieces]) / (kFourPi - fA[kPieces]);
    }
    double delta = INFINITY;
    bool goOn = true;
    for (int step = 0; goOn && step < kBiteSteps; ++step) {
      goOn = std::fabs(delta) > std::fabs(fTolerance * theta);
      const double f = BiteArea(from, theta) - target;
      delta = f / (0.5 * fH * BiteRadiusSquared(theta));
      theta -= delta;
    }
    g = std::sqrt(fH * BiteRadiusSquared(theta));
  }
  return Vector2(g * u * vrm::Cos(theta), g * u * vrm::Sin(theta));
}

SphericalCycle ApplePolar::InverseStart(const Vector2& p) const {
  const double rho = std::hypot(p.x, p.y);
  if (!std::isfinite(rho)) return SphericalCycle();
  const double theta = vrm::Atan2(p.y, p.x);
  // t is twice the longitude from 90 degrees, in [0, 4 pi); g the outline's radius at theta.
  double t, g2;
  if (theta >= 0 && theta <= fTheta[0]) {
    t = BiteArea(0, theta);
    g2 = fH * BiteRadiusSquared(theta);
  } else if (theta >= fTheta24 && theta < 0) {
    t = fA[kPieces] + BiteArea(fTheta24, theta);
    g2 = fH * BiteRadiusSquared(theta);
  } else {
    // Only angles outside the bite get here, so one below fTheta[0] is negative and needs a turn
    // to match the pieces' rising angles.
    const double u = theta < fTheta[0] ? theta + vrm::twoPi : theta;
    int k = 0;
    while (k < kPieces - 1 && u >= fTheta[k + 1]) ++k;
    const double* s = fC2[k];
    t = fA[k] + fH * 0.5 * (IntegratedSquares(s, u) - IntegratedSquares(s, fTheta[k]));
    g2 = fH * Horner(s, 11, u);
  }
  // Written as a negation so that NaN is refused as well; the test on u below does the same.
  if (!(g2 > 0)) return SphericalCycle();
  const double u = rho / std::sqrt(g2);
  // A point on the outline may round to slightly more than 1, so a few ulps are let through and
  // then cut back to 1. Anything farther out has no location.
  if (!(u <= 1 + 8 * vrm::granularity)) return SphericalCycle();
  // This is pi/2 - 2 asin(c), with the cosine taken from factors that keep their digits near c =
  // 1. c = 0 gives the north pole and c = 1 the south pole.
  const double c = std::min(u, 1.0), phi = vrm::piHalf - 2 * vrm::Atan2(c, std::sqrt((1 - c) * (1 + c)));
  // This undoes the shift in FImpl: t = 3 pi gives 2 pi, which wraps to longitude 0.
  double lambda = t / 2 + vrm::piHalf;
  if (lambda > vrm::pi) lambda -= vrm::twoPi;
  const SphericalCycle start(phi, lambda, 0, 0);
  // At the south pole the radius is flat in the latitude: the rounding of u leaves some sqrt(ulp)
  // of phi, and the pole itself is the answer where its image is the nearer.
  if (1 - c > 1e-9) return start;
  const SphericalCycle pole(-vrm::piHalf, lambda, 0, 0);
  return (FImpl(pole) - p).LengthSquared() <= (FImpl(start) - p).LengthSquared() ? pole : start;
}

// The south pole is the outline.
void ApplePolar::SetBoundariesImpl() {
  SetBounds(OutlinePath({BoundingPlaneCurves::NewParallel(this, vrm::Latitude(-vrm::piHalf), vrm::Longitude(vrm::pi),
                                                         vrm::Longitude(-vrm::pi), BoundingPlaneCurves::West)}));
}

// ===========================================================================
// Descriptor

AppleDescriptor::AppleDescriptor()
    : ProjectionDescriptor(kVersion, UTF8String("quasiazimuthal equal-area apple"), UTF8String("apple"), UTF8String(),
                           NewAzimuthal(), std::make_shared<AspectList>()) {
  AddAspect<ApplePolar>(AspectsToFill(), Aspect::ProjectionAspects::Polar, AspectDatum(DatumModels::Spherical),
                        std::make_shared<ProjectionParameterArray>(), AltNames("quasiazimuthal equal-area apple"),
                        AltNames("apple"), std::make_shared<GlobalUserPathSpec>(),
                        ProjectionCenter(vrm::DegreesLatitude(90), vrm::DegreesLongitude(0), vrm::Degrees(0)),
                        ProjectionTraitsSet::FromBits(kAuthalic), IInterruption::NewNil(), 0, vrm::Longitude(0),
                        nullptr);
}

// ===========================================================================
// Registration

const ProjectionDescriptorMakers& AppleMakers() {
  // Built on the first call, so the table is ready when the registration below asks for it during
  // static initialization.
  static const ProjectionDescriptorMakers makers = {
      [] { return ProjectionDescriptorPtr(std::make_shared<AppleDescriptor>()); },  // "quasiazimuthal equal-area apple"
  };
  return makers;
}

namespace {
const bool kRegistered = ProjectionDescriptors::RegisterFamily(AppleMakers());
}  // namespace
