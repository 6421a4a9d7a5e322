/*
 * Builds affine matrices from point or rectangle pairs, splits their linear part into scale,
 * rotation and shear, and composes and inverts them. Points are row vectors, so (a, b) is the
 * image of the x unit vector and (c, d) that of the y unit vector. Most setters of one component
 * decompose the matrix, replace a part and rebuild a, b, c and d, leaving tx and ty alone. Two
 * decompositions coexist, and a getter must be paired with the setter of the same kind, since they
 * apply scale and shear in different orders. Self-tests at the end exercise these round trips.
 */
#include "GraphicsMatrix.h"

#include <cmath>

#include "TestStuff.h"
#include "Transcendental.h"

namespace {

// 2^-53, half the gap between 1 and the next larger double, serves as the unit of rounding error
// in the tests below.
const double kGranularity = 0x1p-53;

// A rotation whose sine and cosine are not of unit length gets the cosine that makes it so.
void MakeExact(double sine, double& cosine) {
  // The sine is trusted and only the size of the cosine changes, its sign staying: sine 0.6 with
  // cosine -1 gives cosine -0.8. A sine beyond 1 in size makes the square root NaN.
  if (std::fabs(cosine * cosine + sine * sine - 1) > kGranularity)
    cosine = std::copysign(std::sqrt(1 - sine * sine), cosine);
}

void SinCosOf(double angle, double* sine, double* cosine) { vrm::SinCos(vrm::Radians(angle), sine, cosine); }

double AngleOf(vrm::Radians angle) { return static_cast<double>(angle); }

// Wraps an angle outside [-pi, pi] back into it.
double WrapAngle(double t) {
  // An angle already in range is returned untouched, without rounding, and NaN passes through
  // because both comparisons fail. For 3 pi / 2, u is 1.25, its floor is 1, and the result is -pi
  // / 2.
  if (t < -vrm::pi || t > vrm::pi) {
    const double u = (t + vrm::pi) * vrm::rTwoPi;
    t -= vrm::twoPi * std::floor(u);
  }
  return t;
}

// Compares the dot product of the two unit vectors' images with a tolerance that grows with the
// squared determinant. The comparison is strict, so a singular matrix never passes, even with a
// dot product of 0; callers can therefore rely on a nonzero determinant.
bool Orthogonal(double a, double b, double c, double d) {
  const double det = a * d - c * b;
  const double dot = a * c + b * d;
  return det * det * kGranularity * 3 > std::fabs(dot);
}

// True within 0.001 of 0, a quarter turn or a half turn either way. There the sine or cosine is
// nearly 0, and GetComponents would divide by it.
bool Degenerate(double t) {
  const double m = std::fabs(t);
  return m < 0.001 || std::fabs(m - vrm::piHalf) < 0.001 || std::fabs(m - vrm::pi) < 0.001;
}

}  // namespace

GraphicsMatrix::GraphicsMatrix(const Vector2& p0, const Vector2& p1, const Vector2& p2, const Vector2& q0,
                               const Vector2& q1, const Vector2& q2) {
  SetThreePointMapping(p0, p1, p2, q0, q1, q2);
}

GraphicsMatrix::GraphicsMatrix(const Rect2& source, const Rect2& target) { SetRectMapping(source, target); }

GraphicsMatrix& GraphicsMatrix::SetThreePointMapping(const Vector2& p0, const Vector2& p1, const Vector2& p2,
                                                     const Vector2& q0, const Vector2& q1, const Vector2& q2) {
  // With p = (0,0), (1,0), (0,1) this is -1, and a comes out as q1.x - q0.x. Collinear p points
  // that give exactly 0 make r infinite and all six results non-finite; nothing is reported to the
  // caller.
  const double det =
      p0.x * p2.y - p0.x * p1.y + p1.x * p0.y - p1.x * p2.y - p0.y * p2.x + p2.x * p1.y;
  const double r = 1 / det;
  // Cramer's rule on the rows (pi.x, pi.y, 1); det is minus the system's determinant.
  const double dy12 = p1.y - p2.y, dy20 = p2.y - p0.y, dy01 = p0.y - p1.y;
  const double dx21 = p2.x - p1.x, dx02 = p0.x - p2.x, dx10 = p1.x - p0.x;
  const double c12 = p1.x * p2.y - p2.x * p1.y, c20 = p2.x * p0.y - p0.x * p2.y, c01 = p0.x * p1.y - p1.x * p0.y;
  a = -(q0.x * dy12 + q1.x * dy20 + q2.x * dy01) * r;
  c = -(q0.x * dx21 + q1.x * dx02 + q2.x * dx10) * r;
  tx = -(q0.x * c12 + q1.x * c20 + q2.x * c01) * r;
  b = -(q0.y * dy12 + q1.y * dy20 + q2.y * dy01) * r;
  d = -(q0.y * dx21 + q1.y * dx02 + q2.y * dx10) * r;
  ty = -(q0.y * c12 + q1.y * c20 + q2.y * c01) * r;
  return *this;
}

GraphicsMatrix& GraphicsMatrix::SetRectMapping(const Rect2& s, const Rect2& t) {
  // Swapped edges are allowed and give a mirror: source y 0..10 onto target y 200..100 gives d =
  // -10 and ty = 200. A source side of length 0 divides by zero and leaves that axis non-finite.
  const double w = s.x1 - s.x0, h = s.y1 - s.y0;
  a = (t.x1 - t.x0) / w;
  d = (t.y1 - t.y0) / h;
  b = 0;
  c = 0;
  tx = (t.x0 * s.x1 - t.x1 * s.x0) / w;
  ty = (t.y0 * s.y1 - t.y1 * s.y0) / h;
  // Where a product overflows (a source side near the largest double), the same
  // translation from the scale.
  if (!std::isfinite(tx)) tx = t.x0 - s.x0 * a;
  if (!std::isfinite(ty)) ty = t.y0 - s.y0 * d;
  return *this;
}

// ---- Decompositions

void GraphicsMatrix::GetComponents(double* osx, double* osy, double* osine, double* ocosine, double* okY,
                                   double* okX) const {
  double sx, sy, sine = 0, cosine = 1, kY = 0, kX = 0;
  // Without b and c the diagonal is returned as the scales, signs included, so (-2, 3) is a mirror
  // without rotation. Only equal negative entries are read as a half turn: (-2, -2) becomes scales
  // 2, 2 with cosine -1.
  if (b == 0 && c == 0) {
    sx = a;
    sy = d;
    if (a < 0 && a == d) {
      cosine = -1;
      sx = -a;
      sy = -d;
    }
  } else if (Orthogonal(a, b, c, d)) {
    // The angle is that of the x unit vector's image, which leaves any mirroring to sy. For a = 0,
    // b = 1, c = 1, d = 0 this gives a quarter turn, sx = 1 and sy = -1.
    SinCosOf(vrm::Atan2(b, a), &sine, &cosine);
    sx = std::sqrt(a * a + b * b);
    const double m = std::sqrt(c * c + d * d);
    // sx > 0, so sy takes the sign of the determinant (also when d is 0).
    sy = a * d - c * b > 0 ? m : -m;
  } else {
    const double det = a * d - c * b;
    // With a y shear, b/a = tan t + kY and d/c = kY - cot t, so the shear cancels in the
    // difference, which is 2 / sin 2t. Asin therefore yields 2t or pi - 2t. The next line does the
    // same for an x shear with a/b and c/d. Scales 2 and 3, angle 0.2 and kY 0.4 give about 2 /
    // 5.136 = 0.389, hence alpha 0.4 and first candidate 0.2.
    const double alpha = vrm::Asin(2 / (b / a - d / c));
    const double beta = vrm::Asin(2 / (a / b - c / d));
    double candidates[8];
    for (int k = 0; k < 2; ++k) {
      const double g = k == 0 ? alpha : beta;
      const double h = WrapAngle(vrm::pi - g) / 2;
      // The sine of 2t fixes t only up to four choices: g/2, (pi - g)/2, and each of these plus a
      // half turn. Indices 0 to 3 belong to the y shear and 4 to 7 to the x shear; decompose
      // depends on this layout.
      candidates[4 * k + 0] = g / 2;
      candidates[4 * k + 1] = WrapAngle(g / 2 + vrm::pi);
      candidates[4 * k + 2] = h;
      candidates[4 * k + 3] = WrapAngle(h + vrm::pi);
    }
    const bool Z = det == 0;
    auto lastTest = [&](double t) {
      const bool C = std::fabs(t) <= vrm::piHalf, P = t >= 0;
      // C and P stand for a cosine and a sine that are not negative. For a nonzero determinant, d
      // must agree in sign with the cosine and c must oppose the sine, which makes sy positive.
      return (((d < 0) != C) && ((c > 0) != P)) != Z;
    };
    auto signTest = [&](double t) {
      const bool C = std::fabs(t) <= vrm::piHalf, P = t >= 0;
      // Requires a to agree in sign with the cosine and b with the sine, so that sx comes out
      // positive as well.
      return ((a < 0) != C) && ((b < 0) != P) && lastTest(t);
    };
    // Outputs of a candidate; false when they are not all finite.
    auto decompose = [&](int i) {
      // Writes straight into the enclosing function's results, so the last call decides what is
      // returned. Both shears are reset because an earlier rejected candidate may have left a
      // value in one of them.
      SinCosOf(candidates[i], &sine, &cosine);
      kY = kX = 0;
      if (i < 4) {
        // Solves the equations of SetComponents backwards: a = sx cos, c = -sy sin, and b = sx sin
        // + kY a. The other branch solves the x shear form in the same way from b, d and a.
        sx = a / cosine;
        sy = -c / sine;
        kY = (b - sx * sine) / a;
      } else {
        sx = b / sine;
        sy = d / cosine;
        kX = (a - sx * cosine) / b;
      }
      return std::isfinite(sx) && std::isfinite(sy) && std::isfinite(kY) && std::isfinite(kX);
    };
    int taken = -1;
    // Candidates are tried in ascending order, so within a pass a y shear is preferred to an x
    // shear. NaN candidates, from a ratio outside the range of a sine, are skipped.
    for (int i = 0; i < 8 && taken < 0; ++i)
      if (!std::isnan(candidates[i]) && signTest(candidates[i]) && !Degenerate(candidates[i])) taken = i;
    for (int i = 0; i < 7 && taken < 0; ++i)
      if (!std::isnan(candidates[i]) && lastTest(candidates[i]) && !Degenerate(candidates[i])) taken = i;
    if (taken >= 0) {
      decompose(taken);
    } else {
      // Any candidate that decomposes exactly, in their order.
      for (int i = 0; i < 8 && taken < 0; ++i)
        if (!std::isnan(candidates[i]) && decompose(i)) taken = i;
    }
    if (taken < 0) {
      // No shear along either axis makes the columns orthogonal. Take the shear along y
      // that brings them nearest to it and decompose the rest as a rotation and scales.
      const double ac = a * c;
      // The dot product after removing a shear k is the quadratic ac k^2 - (ad + bc) k + ac + bd,
      // and this is its turning point. For a = 1, b = 0, c = 1, d = 1 it gives kY = 0.5 and lowers
      // the dot product from 1 to 0.75. As the columns stay oblique, SetComponents need not
      // reproduce the matrix from these results.
      kY = ac != 0 ? (a * d + b * c) / (2 * ac) : 0;
      kX = 0;
      const double qb = b - kY * a, qd = d - kY * c;
      SinCosOf(vrm::Atan2(qb, a), &sine, &cosine);
      sx = std::sqrt(a * a + qb * qb);
      const double m = std::sqrt(c * c + qd * qd);
      sy = a * qd - c * qb >= 0 ? m : -m;
    }
  }
  // Any output pointer may be null, which lets the getters below ask for just the parts they need.
  if (osx) *osx = sx;
  if (osy) *osy = sy;
  if (osine) *osine = sine;
  if (ocosine) *ocosine = cosine;
  if (okY) *okY = kY;
  if (okX) *okX = kX;
}

GraphicsMatrix& GraphicsMatrix::SetComponents(double sx, double sy, double sine, double cosine, double kY,
                                              double kX) {
  // Only one shear takes effect: kX counts only when kY is 0, and with both nonzero kX is ignored.
  if (kY == 0 && kX != 0) {
    a = sx * (cosine + kX * sine);
    b = sx * sine;
    c = sy * (kX * cosine - sine);
    d = sy * cosine;
  } else {
    a = sx * cosine;
    b = sx * (sine + kY * cosine);
    c = -sy * sine;
    d = sy * (cosine - kY * sine);
  }
  return *this;
}

void GraphicsMatrix::GetComponentsOld(double* osx, double* osy, double* osine, double* ocosine, double* og) const {
  double sx, sy, sine = 0, cosine = 1, g = 0;
  if (b == 0 && c == 0) {
    sx = a;
    sy = d;
  } else if (Orthogonal(a, b, c, d)) {
    sx = std::sqrt(a * a + c * c);
    sine = -c / sx;
    cosine = a / sx;
    sy = std::sqrt(b * b + d * d);
    if (a * d - c * b < 0) sy = -sy;
  } else {
    double s, co;
    // In the old form a = sx cos and c = -sx sin, so c / a gives the angle only up to a half turn.
    // The next two lines choose signs from c and a so that sx is positive, leaving a mirror to sy.
    SinCosOf(vrm::Atan(c / a), &s, &co);
    sine = c >= 0 ? -std::fabs(s) : std::fabs(s);
    cosine = a >= 0 ? std::fabs(co) : -std::fabs(co);
    // The numerator equals sy g and the denominator sy, so the scale cancels out.
    g = (cosine * b - sine * d) / (cosine * d + sine * b);
    // sx can be had from either a or c; dividing by the larger of sine and cosine avoids a divisor
    // near 0. The choice between wx and wy does the same for sy.
    sx = std::fabs(sine) > std::fabs(cosine) ? -c / sine : a / cosine;
    const double wx = g * cosine + sine, wy = cosine - g * sine;
    sy = std::fabs(wx) > std::fabs(wy) ? b / wx : d / wy;
  }
  if (osx) *osx = sx;
  if (osy) *osy = sy;
  if (osine) *osine = sine;
  if (ocosine) *ocosine = cosine;
  if (og) *og = g;
}

GraphicsMatrix& GraphicsMatrix::SetComponentsOld(double sx, double sy, double sine, double cosine, double g) {
  // The scales act last here: sx multiplies both a and c, the x outputs, whereas in SetComponents
  // it multiplies a and b.
  a = sx * cosine;
  b = sy * (g * cosine + sine);
  c = -sx * sine;
  d = sy * (cosine - g * sine);
  return *this;
}

bool GraphicsMatrix::NoShear() const {
  const double det = a * d - b * c;
  return std::fabs(a * c + b * d) < 3 * kGranularity * det * det;
}

double GraphicsMatrix::GetScaleX() const {
  double sx;
  GetComponents(&sx, nullptr, nullptr, nullptr, nullptr, nullptr);
  return sx;
}

double GraphicsMatrix::GetScaleY() const {
  double sy;
  GetComponents(nullptr, &sy, nullptr, nullptr, nullptr, nullptr);
  return sy;
}

Vector2 GraphicsMatrix::GetScale() const {
  Vector2 s;
  GetComponents(&s.x, &s.y, nullptr, nullptr, nullptr, nullptr);
  return s;
}

void GraphicsMatrix::GetScaleXY(double* sx, double* sy) const {
  GetComponents(sx, sy, nullptr, nullptr, nullptr, nullptr);
}

// The angle belongs to the current decomposition, so it is 0 for a plain mirror, whose negative
// sign is in the scales.
double GraphicsMatrix::GetRotation() const {
  double sine, cosine;
  GetComponents(nullptr, nullptr, &sine, &cosine, nullptr, nullptr);
  return vrm::Atan2(sine, cosine);
}

void GraphicsMatrix::GetRotation(double* sine, double* cosine) const {
  GetComponents(nullptr, nullptr, sine, cosine, nullptr, nullptr);
}

void GraphicsMatrix::GetRotationOld(double* sine, double* cosine) const {
  GetComponentsOld(nullptr, nullptr, sine, cosine, nullptr);
}

// Reads 0 when the decomposition settled on an x shear, since only one of the two is ever nonzero.
double GraphicsMatrix::GetTanShearY() const {
  double kY;
  GetComponents(nullptr, nullptr, nullptr, nullptr, &kY, nullptr);
  return kY;
}

double GraphicsMatrix::GetShearY() const { return vrm::Atan(GetTanShearY()); }

// ---- Setters of one component

GraphicsMatrix& GraphicsMatrix::SetScaleX(double s) {
  // a and b are both proportional to sx in SetComponents, so one factor changes the scale and
  // keeps rotation, shear and sy. A current scale of 0 makes the factor non-finite.
  const double k = s / GetScaleX();
  a *= k;
  b *= k;
  return *this;
}

GraphicsMatrix& GraphicsMatrix::SetScaleY(double s) {
  const double k = s / GetScaleY();
  c *= k;
  d *= k;
  return *this;
}

// Both scales become s, so a mirror held as a negative sy disappears when s is positive.
GraphicsMatrix& GraphicsMatrix::SetScale(double s) {
  double sine, cosine, kY, kX;
  GetComponents(nullptr, nullptr, &sine, &cosine, &kY, &kX);
  return SetComponents(s, s, sine, cosine, kY, kX);
}

// Unlike the overload with one argument, this goes through the old decomposition, so SetScale(2)
// and SetScale(2, 2) can differ on a rotated or sheared matrix.
GraphicsMatrix& GraphicsMatrix::SetScale(double sx, double sy) { return SetScaleOld(sx, sy); }

GraphicsMatrix& GraphicsMatrix::SetScaleOld(double s) { return SetScaleOld(s, s); }

GraphicsMatrix& GraphicsMatrix::SetScaleOld(double sx, double sy) {
  double sine, cosine, g;
  GetComponentsOld(nullptr, nullptr, &sine, &cosine, &g);
  return SetComponentsOld(sx, sy, sine, cosine, g);
}

GraphicsMatrix& GraphicsMatrix::SetRotation(vrm::Radians angle) {
  double sine, cosine;
  SinCosOf(AngleOf(angle), &sine, &cosine);
  return SetRotation(sine, cosine);
}

// Replaces the angle instead of adding to it, as Rotate does, and keeps the scales and shear found
// by the current decomposition.
GraphicsMatrix& GraphicsMatrix::SetRotation(double sine, double cosine) {
  MakeExact(sine, cosine);
  double sx, sy, kY, kX;
  GetComponents(&sx, &sy, nullptr, nullptr, &kY, &kX);
  return SetComponents(sx, sy, sine, cosine, kY, kX);
}

GraphicsMatrix& GraphicsMatrix::SetRotationOld(vrm::Radians angle) {
  double sine, cosine;
  SinCosOf(AngleOf(angle), &sine, &cosine);
  return SetRotationOld(sine, cosine);
}

GraphicsMatrix& GraphicsMatrix::SetRotationOld(double sine, double cosine) {
  MakeExact(sine, cosine);
  double sx, sy, g;
  GetComponentsOld(&sx, &sy, nullptr, nullptr, &g);
  return SetComponentsOld(sx, sy, sine, cosine, g);
}

GraphicsMatrix& GraphicsMatrix::SetShearX(vrm::Radians angle) { return SetShearX(vrm::Tan(angle)); }

GraphicsMatrix& GraphicsMatrix::SetShearX(double k) {
  double sx, sy, sine, cosine;
  GetComponents(&sx, &sy, &sine, &cosine, nullptr, nullptr);
  // kY is passed as 0 because SetComponents would otherwise ignore k; an existing y shear is
  // therefore dropped.
  return SetComponents(sx, sy, sine, cosine, 0, k);
}

GraphicsMatrix& GraphicsMatrix::SetShearY(vrm::Radians angle) { return SetShearY(vrm::Tan(angle)); }

GraphicsMatrix& GraphicsMatrix::SetShearY(double k) {
  double sx, sy, sine, cosine;
  GetComponents(&sx, &sy, &sine, &cosine, nullptr, nullptr);
  return SetComponents(sx, sy, sine, cosine, k, 0);
}

GraphicsMatrix& GraphicsMatrix::SetShearXOld(vrm::Radians angle) { return SetShearXOld(vrm::Tan(angle)); }

GraphicsMatrix& GraphicsMatrix::SetShearXOld(double k) {
  double sx, sy, sine, cosine;
  GetComponentsOld(&sx, &sy, &sine, &cosine, nullptr);
  return SetComponentsOld(sx, sy, sine, cosine, k);
}

GraphicsMatrix& GraphicsMatrix::SetShearYOld(vrm::Radians angle) { return SetShearYOld(vrm::Tan(angle)); }

// The shear acts after the scales here, while g in SetComponentsOld acts before them. For a
// nonzero sy the result equals g = k sx / sy, so sx 2, sy 4 and k 1 correspond to g = 0.5.
GraphicsMatrix& GraphicsMatrix::SetShearYOld(double k) {
  double sx, sy, sine, cosine;
  GetComponentsOld(&sx, &sy, &sine, &cosine, nullptr);
  // Hy(k) S(sx, sy) R(theta)
  a = sx * cosine;
  c = -sx * sine;
  b = k * sx * cosine + sy * sine;
  d = sy * cosine - k * sx * sine;
  return *this;
}

// ---- Incremental operations

GraphicsMatrix& GraphicsMatrix::ScaleX(double s) {
  // Scales the x output, the entries a and c, whereas SetScaleX changes a and b. The two agree on
  // a diagonal matrix but not on a rotated one.
  a *= s;
  c *= s;
  return *this;
}

GraphicsMatrix& GraphicsMatrix::ScaleY(double s) {
  b *= s;
  d *= s;
  return *this;
}

GraphicsMatrix& GraphicsMatrix::Scale(double s) {
  a *= s;
  b *= s;
  c *= s;
  d *= s;
  return *this;
}

GraphicsMatrix& GraphicsMatrix::Rotate(vrm::Radians angle) {
  double sine, cosine;
  SinCosOf(AngleOf(angle), &sine, &cosine);
  return Rotate(sine, cosine);
}

GraphicsMatrix& GraphicsMatrix::Rotate(double sine, double cosine) {
  MakeExact(sine, cosine);
  // All four products need the old entries, so the results are held in locals until every one is
  // computed.
  const double na = a * cosine - b * sine, nb = a * sine + b * cosine;
  const double nc = c * cosine - d * sine, nd = c * sine + d * cosine;
  a = na;
  b = nb;
  c = nc;
  d = nd;
  return *this;
}

GraphicsMatrix& GraphicsMatrix::ShearX(vrm::Radians angle) { return ShearX(vrm::Tan(angle)); }

GraphicsMatrix& GraphicsMatrix::ShearX(double k) {
  // No temporaries are needed, because b and d are read but not changed; ShearY likewise only
  // reads a and c.
  a += k * b;
  c += k * d;
  return *this;
}

GraphicsMatrix& GraphicsMatrix::ShearY(vrm::Radians angle) { return ShearY(vrm::Tan(angle)); }

GraphicsMatrix& GraphicsMatrix::ShearY(double k) {
  b += k * a;
  d += k * c;
  return *this;
}

// ---- Composition and inversion

GraphicsMatrix GraphicsMatrix::operator*(const GraphicsMatrix& m) const {
  // Order matters: scaling by 2 and then moving by 3 gives tx = 3, while moving first gives tx =
  // 6, because m's linear part also acts on this matrix's translation.
  return GraphicsMatrix(m.a * a + m.c * b, m.b * a + m.d * b, m.a * c + m.c * d, m.b * c + m.d * d,
                        m.a * tx + m.c * ty + m.tx, m.b * tx + m.d * ty + m.ty);
}

GraphicsMatrix GraphicsMatrix::operator/(const GraphicsMatrix& m) const {
  const double g = 1 / (m.d * m.a - m.c * m.b);
  const double ia = m.d * g, ib = -m.b * g, ic = -m.c * g, id = m.a * g;
  // Undoing m means removing its translation first and then applying its inverse linear part. A
  // singular m makes g infinite and the result non-finite.
  const double x = tx - m.tx, y = ty - m.ty;
  return GraphicsMatrix(ia * a + ic * b, ib * a + id * b, ia * c + ic * d, ib * c + id * d, ia * x + ic * y,
                        ib * x + id * y);
}

GraphicsMatrix GraphicsMatrix::operator!() const {
  const double g = 1 / (d * a - b * c);
  // The new translation is the old one negated and sent through the inverse linear part: x -> 2x +
  // 6 has the inverse scale 0.5 and tx = -3.
  return GraphicsMatrix(d * g, -b * g, -c * g, a * g, (c * ty - d * tx) * g, (b * tx - a * ty) * g);
}

bool CircleGiven3Points(const Vector2& p0, const Vector2& p1, const Vector2& p2, double* radiusSquared,
                        Vector2* centre) {
  // Works relative to p0, so o is the offset from p0 to the centre and its length is the radius. h
  // is the signed triangle area; for (0,0), (2,0), (0,2) it is 2, giving centre (1,1) and squared
  // radius 2. Either output may be null.
  const Vector2 B = p1 - p0, C = p2 - p0;
  const double h = (B.x * C.y - B.y * C.x) * 0.5;
  const double b2 = B.LengthSquared(), c2 = C.LengthSquared();
  const Vector2 o((C.y * b2 - B.y * c2) / (4 * h), (B.x * c2 - C.x * b2) / (4 * h));
  if (radiusSquared) *radiusSquared = o.LengthSquared();
  if (centre) *centre = p0 + o;
  return h != 0;
}

// ---- Self-tests

namespace GraphicsMatrixTesting {

namespace {

bool Close(double x, double y) { return std::fabs(x - y) <= 1e-9; }
bool Close(const Vector2& p, const Vector2& q) { return Close(p.x, q.x) && Close(p.y, q.y); }

void ExpectScale(const GraphicsMatrix& m, double x, double y) {
  // Exact comparison works because the matrices passed here are diagonal, so the getters return a
  // and d without trigonometry. The last check also needs a zero translation.
  TEST_EXPECT(m.GetScale() == Vector2(x, y));
  double sx, sy;
  m.GetScaleXY(&sx, &sy);
  TEST_EXPECT(sx == x && sy == y);
  TEST_EXPECT(m.GetScaleX() == x);
  TEST_EXPECT(m.GetScaleY() == y);
  TEST_EXPECT(Vector2(2, 3) * m == Vector2(2 * x, 3 * y));
}

void ExpectRotation(const GraphicsMatrix& m, double theta, const Vector2& before, const Vector2& after) {
  double sine, cosine;
  m.GetComponents(nullptr, nullptr, &sine, &cosine, nullptr, nullptr);
  TEST_EXPECT(Close(vrm::Atan2(sine, cosine), theta));
  TEST_EXPECT(Close(sine, vrm::Sin(vrm::Radians(theta))));
  TEST_EXPECT(Close(cosine, vrm::Cos(vrm::Radians(theta))));
  TEST_EXPECT(Close(before * m, after));
}

void ExpectTranslation(const GraphicsMatrix& m, double x, double y) {
  TEST_EXPECT(m.GetTranslationX() == x);
  TEST_EXPECT(m.GetTranslationY() == y);
  TEST_EXPECT(m.GetTranslation() == Vector2(x, y));
  double gx, gy;
  m.GetTranslation(&gx, &gy);
  TEST_EXPECT(gx == x && gy == y);
  // Needs an identity linear part, and the small whole numbers used add without rounding.
  TEST_EXPECT(Vector2(11, 13) * m == Vector2(11 + x, 13 + y));
}

}  // namespace

void GraphicsMatrixTester() {
  GraphicsMatrix m;

  ExpectScale(m, 1, 1);
  m.ScaleX(2);
  ExpectScale(m, 2, 1);
  m.ScaleY(3);
  ExpectScale(m, 2, 3);
  m.ScaleX(2);
  ExpectScale(m, 4, 3);
  m.ScaleY(3);
  ExpectScale(m, 4, 9);
  m.SetScaleX(5);
  ExpectScale(m, 5, 9);
  m.SetScaleX(5);
  ExpectScale(m, 5, 9);
  m.SetScaleY(7);
  ExpectScale(m, 5, 7);
  m.SetScaleY(7);
  ExpectScale(m, 5, 7);
  m.Scale(2);
  ExpectScale(m, 10, 14);
  m.SetScale(2);
  ExpectScale(m, 2, 2);
  m.SetScale(3, 4);
  ExpectScale(m, 3, 4);

  const double q = vrm::piFourth;
  const Vector2 before(3, 2);
  const Vector2 r45(3 * vrm::Cos(vrm::Radians(q)) - 2 * vrm::Sin(vrm::Radians(q)),
                    3 * vrm::Sin(vrm::Radians(q)) + 2 * vrm::Cos(vrm::Radians(q)));
  m = GraphicsMatrix();
  ExpectRotation(m, 0, before, Vector2(3, 2));
  m.Rotate(vrm::Radians(q));
  ExpectRotation(m, q, before, r45);
  m.Rotate(vrm::Radians(q));
  ExpectRotation(m, vrm::piHalf, before, Vector2(-2, 3));
  m.SetRotation(vrm::Radians(q));
  ExpectRotation(m, q, before, r45);
  m.SetRotation(vrm::Radians(vrm::piHalf));
  ExpectRotation(m, vrm::piHalf, before, Vector2(-2, 3));

  m = GraphicsMatrix();
  ExpectTranslation(m, 0, 0);
  m.TranslateX(3);
  ExpectTranslation(m, 3, 0);
  m.TranslateX(3);
  ExpectTranslation(m, 6, 0);
  m.SetTranslationX(3);
  ExpectTranslation(m, 3, 0);
  m.TranslateY(4);
  ExpectTranslation(m, 3, 4);
  m.TranslateY(4);
  ExpectTranslation(m, 3, 8);
  m.SetTranslationY(4);
  ExpectTranslation(m, 3, 4);
  m.Translate(1, 2);
  ExpectTranslation(m, 4, 6);
  m.Translate(Vector2(1, 2));
  ExpectTranslation(m, 5, 8);
  m.SetTranslation(1, 2);
  ExpectTranslation(m, 1, 2);
  m.SetTranslation(Vector2(3, 4));
  ExpectTranslation(m, 3, 4);

  m = GraphicsMatrix();
  m.SetRotation(vrm::Radians(vrm::piHalf));
  TEST_EXPECT(Close(Vector2(2, 0) * m, Vector2(0, 2)));
  TEST_EXPECT(Close(Vector2(0, 2) * m, Vector2(-2, 0)));
  TEST_EXPECT(Close(Vector2(-2, 0) * m, Vector2(0, -2)));
  TEST_EXPECT(Close(Vector2(0, -2) * m, Vector2(2, 0)));
  // Adds a half turn to the quarter turn already set, so (2, 0) ends at three quarter turns, (0,
  // -2).
  m.Rotate(vrm::Radians(vrm::pi));
  TEST_EXPECT(Close(Vector2(2, 0) * m, Vector2(0, -2)));
  TEST_EXPECT(Close(GraphicsMatrix().Rotate(vrm::Radians(0.1)).GetRotation(), 0.1));

  m = GraphicsMatrix();
  m.SetScale(2, 3);
  double sx, sy;
  m.GetScaleXY(&sx, &sy);
  TEST_EXPECT(Close(sx, 2) && Close(sy, 3));
  TEST_EXPECT(Close(sx, m.GetScaleX()) && Close(sy, m.GetScaleY()));
  // The three rows reach the three main branches of GetComponents: diagonal, orthogonal and
  // sheared. Only the last has a shear, hence NoShear is expected for i < 2.
  const double settings[][2] = {{0, 0}, {0.1, 0}, {0.2, 0.4}};
  for (int i = 0; i < 3; ++i) {
    const double theta = settings[i][0], shear = settings[i][1];
    // Exact 0 and 1 keep b and c at zero, which the diagonal branch requires.
    const double sine = theta == 0 ? 0 : vrm::Sin(vrm::Radians(theta));
    const double cosine = theta == 0 ? 1 : vrm::Cos(vrm::Radians(theta));
    m.SetComponents(2, 3, sine, cosine, shear, 0);
    double gsx, gsy, gsine, gcosine, gshear, glast;
    m.GetComponents(&gsx, &gsy, &gsine, &gcosine, &gshear, &glast);
    TEST_EXPECT(Close(gsx, 2));
    TEST_EXPECT(Close(gsy, 3));
    TEST_EXPECT(Close(gsine, sine));
    TEST_EXPECT(Close(gcosine, cosine));
    TEST_EXPECT(Close(gshear, shear));
    TEST_EXPECT(Close(glast, 0));
    TEST_EXPECT(m.NoShear() == (i < 2));
  }
  TEST_EXPECT(Close(m.GetScaleX(), 2));
  TEST_EXPECT(Close(m.GetScaleY(), 3));
  TEST_EXPECT(Close(m.GetRotation(), 0.2));
}

void Matrix22Tester() {}

// These objects' constructors run during static initialization and receive the tester's name and
// address.
static TestCollector::Registrar sReg1("GraphicMatrixTester", &GraphicsMatrixTester);
static TestCollector::Registrar sReg2("Matrix22Tester", &Matrix22Tester);

}  // namespace GraphicsMatrixTesting
