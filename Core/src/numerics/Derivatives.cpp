/*
 * Estimates partial derivatives of a plane-valued function from samples at and around a point, in
 * two independent ways. Derivatives serves requests by flag: it takes nine samples along a, b or a
 * diagonal, lets FillDiffVector choose a central or one-sided layout, and passes samples and
 * layout together to the stencils, which need both to agree. Sample sets are shared between
 * orders, and the mixed derivatives reuse pure third derivatives already stored in the object, so
 * the order of its steps matters. The single-variable functions at the end choose their own
 * samples and never switch to one side.
 */
#include "Derivatives.h"

#include <cmath>
#include <utility>

#include "VrmBase.h"

namespace {

inline Vector2 Add(const Vector2& p, const Vector2& q) { return Vector2(p.x + q.x, p.y + q.y); }
inline Vector2 Sub(const Vector2& p, const Vector2& q) { return Vector2(p.x - q.x, p.y - q.y); }
inline Vector2 Mul(double s, const Vector2& p) { return Vector2(s * p.x, s * p.y); }
inline Vector2 Div(const Vector2& p, double s) { return Vector2(p.x / s, p.y / s); }
inline double LengthSq(const Vector2& p) { return p.x * p.x + p.y * p.y; }
inline bool HasNan(const Vector2& p) { return std::isnan(p.x) || std::isnan(p.y); }
inline Vector2 NanVector() { return Vector2(vrm::Nan, vrm::Nan); }

// Applies a formula over the nine samples of one coordinate to x and to y.
template <class Formula>
Vector2 Componentwise(const Vector2 v[9], Formula formula) {
  double x[9], y[9];
  for (int k = 0; k < 9; ++k) {
    x[k] = v[k].x;
    y[k] = v[k].y;
  }
  return Vector2(formula(x), formula(y));
}

// Weights the symmetric second differences around s[4]. For t^2 with h = 1 these are 2, 8, 18 and
// 32, giving (16128 - 8064 + 2304 - 288) / 5040 = 2. The weights hold only for the central layout,
// so a one-sided set yields NaN.
Vector2 SecondDerivative(const Vector2 v[9], double h, DifferenceType type) {
  if (type != kCentralDifference) return NanVector();
  return Componentwise(v, [h](const double* s) {
    return (8064 * (s[5] + s[3] - 2 * s[4]) - 1008 * (s[6] + s[2] - 2 * s[4]) + 128 * (s[7] + s[1] - 2 * s[4]) -
            9 * (s[8] + s[0] - 2 * s[4])) /
           (5040 * h * h);
  });
}

// Uses mirrored differences, so s[4] drops out. For t^3 with h = 1 they are 2, 16, 54 and 128,
// giving 1440 / 240 = 6.
Vector2 ThirdDerivative(const Vector2 v[9], double h, DifferenceType type) {
  if (type != kCentralDifference) return NanVector();
  return Componentwise(v, [h](const double* s) {
    return (-488 * (s[5] - s[3]) + 338 * (s[6] - s[2]) - 72 * (s[7] - s[1]) + 7 * (s[8] - s[0])) / (240 * h * h * h);
  });
}

// One sample set with its difference type, taken on first use.
struct SampleSet {
  Vector2 v[9];
  DifferenceType type = kCentralDifference;
  bool taken = false;
  // Later calls ignore their arguments, so one set must serve a single object, point and
  // direction.
  void Take(const DerivativesObject& object, const Vector2& point, double da, double db) {
    if (taken) return;
    FillDiffVector(v, object, point, da, db, type);
    taken = true;
  }
};

}  // namespace

// On return a central set holds offset k - 4 in v[k], while a one-sided set holds offset k
// (forward) or -k (backward), with the point itself in v[0]. The new outer samples of a one-sided
// set are not tested, so a NaN there reaches the result.
void FillDiffVector(Vector2 v[9], const DerivativesObject& object, const Vector2& point, double da, double db,
                    DifferenceType& type) {
  type = kCentralDifference;
  // Offsets (k - 4) * (da, db): multiplied rather than accumulated, so that the centre
  // sample lies exactly at the point.
  for (int k = 0; k < 9; ++k) v[k] = object(point.x + (k - 4) * da, point.y + (k - 4) * db);
  bool forward = false, backward = false;
  if (HasNan(v[4])) return;
  bool minusBad = false, plusBad = false;
  for (int k = 0; k < 4; ++k) minusBad = minusBad || HasNan(v[k]);
  for (int k = 5; k < 9; ++k) plusBad = plusBad || HasNan(v[k]);
  if (minusBad || plusBad) {
    // With both sides undefined neither direction helps; the set stays central and its NaNs carry
    // into the stencils.
    if (minusBad && plusBad) return;
    backward = plusBad;
    forward = minusBad;
  } else {
    // A side whose samples lie much farther from the centre than their mirrors jumps.
    bool plusSuspect = false, minusSuspect = false;
    for (int k = 0; k < 4; ++k) {
      const double dPlus = LengthSq(Sub(v[8 - k], v[4]));
      const double dMinus = LengthSq(Sub(v[k], v[4]));
      // The distances are squared, so a factor of 10 here means about 3.2 in length.
      if (0.1 * dPlus > dMinus)
        plusSuspect = true;
      else if (0.1 * dMinus > dPlus)
        minusSuspect = true;
    }
    // Neither side stands out, or different pairs accuse different sides: keep the central layout.
    if (plusSuspect == minusSuspect) return;
    backward = plusSuspect;
    forward = minusSuspect;
  }
  if (forward) {
    // Offsets 1 to 4 must move down before the loop below overwrites v[5] to v[8].
    for (int j = 1; j <= 4; ++j) v[j] = v[j + 4];
    v[0] = object(point.x, point.y);
    for (int j = 5; j <= 8; ++j) v[j] = object(point.x + j * da, point.y + j * db);
    type = kForwardDifference;
  } else if (backward) {
    // Reverses offsets -4..0 into 0..-4; v[2], at offset -2, is already in place.
    std::swap(v[0], v[4]);
    std::swap(v[1], v[3]);
    v[0] = object(point.x, point.y);
    for (int j = 8; j >= 5; --j) v[j] = object(point.x - j * da, point.y - j * db);
    type = kBackwardDifference;
  }
}

Vector2 FirstDerivative(const Vector2 v[9], double h, DifferenceType type) {
  // One-sided weights, indexed by distance from the point. They add up to 0, so a constant has
  // derivative 0.
  static const double c[9] = {489651, -705600, 176400, 78400, -44100, 28224, -19600, -14400, 11025};
  switch (type) {
    case kCentralDifference:
      return Componentwise(v, [h](const double* s) {
        return (672 * (s[5] - s[3]) - 168 * (s[6] - s[2]) + 32 * (s[7] - s[1]) - 3 * (s[8] - s[0])) / (840 * h);
      });
    case kForwardDifference:
    case kBackwardDifference: {
      const bool forward = type == kForwardDifference;
      return Componentwise(v, [h, forward](const double* s) {
        double sum = 0;
        for (int j = 0; j < 9; ++j) sum += c[j] * s[j];
        // For samples of t with h = 1, the forward s[j] = j gives sum = -283080 and the backward
        // s[j] = -j gives +283080; the sign choice makes both 1.
        return (forward ? -sum : sum) / (283080 * h);
      });
    }
    default:
      return NanVector();
  }
}

void Derivatives(DerivativesObject& object, const Vector2& point) {
  const uint64_t flags = object.flags;
  const double h = object.step;
  SampleSet alongA, alongB, diagonal1, diagonal2;
  typedef Vector2 (*Stencil)(const Vector2[9], double, DifferenceType);
  // One output from one sample set along a or b, taking the set on its first use.
  const auto along = [&](uint64_t flag, SampleSet& set, double da, double db, Stencil stencil, Vector2& out) {
    if (!(flags & flag)) return;
    set.Take(object, point, da, db);
    out = stencil(set.v, h, set.type);
  };
  along(DerivativesObject::kDa, alongA, h, 0, FirstDerivative, object.da);
  along(DerivativesObject::kDaa, alongA, h, 0, SecondDerivative, object.daa);
  along(DerivativesObject::kDaaa, alongA, h, 0, ThirdDerivative, object.daaa);
  along(DerivativesObject::kDb, alongB, 0, h, FirstDerivative, object.db);
  along(DerivativesObject::kDbb, alongB, 0, h, SecondDerivative, object.dbb);
  // kDaab also triggers this because daab below subtracts dbbb, which must be stored by then.
  along(DerivativesObject::kDaab | DerivativesObject::kDbbb, alongB, 0, h, ThirdDerivative, object.dbbb);
  const uint64_t kMixed = DerivativesObject::kDab | DerivativesObject::kDaab | DerivativesObject::kDabb;
  if (!(flags & kMixed)) return;
  diagonal1.Take(object, point, h, h);
  diagonal2.Take(object, point, -h, h);
  // The sets are combined index by index, which is meaningful only if both use the central layout.
  const bool central = diagonal1.type == kCentralDifference && diagonal2.type == kCentralDifference;
  Vector2 difference[9], sum[9];
  for (int k = 0; k < 9; ++k) {
    difference[k] = Sub(diagonal1.v[k], diagonal2.v[k]);
    sum[k] = Add(diagonal1.v[k], diagonal2.v[k]);
  }
  // Both diagonals share the centre, so its difference is zero; setting it directly keeps an
  // undefined centre out of dab.
  difference[4] = Vector2(0, 0);
  // The second derivatives along (1, 1) and (-1, 1) are daa + 2 dab + dbb and daa - 2 dab + dbb;
  // their difference is 4 dab.
  if (flags & DerivativesObject::kDab)
    object.dab = central ? Mul(0.25, SecondDerivative(difference, h, kCentralDifference)) : NanVector();
  // Half the sum of the diagonal third derivatives is 3 daab + dbbb.
  if (flags & DerivativesObject::kDaab)
    object.daab = central ? Div(Sub(Mul(0.5, ThirdDerivative(sum, h, kCentralDifference)), object.dbbb), 3)
                          : NanVector();
  // Half the difference is 3 dabb + daaa. The daaa used is the one computed above if kDaaa is set,
  // otherwise whatever the object already held.
  if (flags & DerivativesObject::kDabb)
    object.dabb = central ? Div(Sub(Mul(0.5, ThirdDerivative(difference, h, kCentralDifference)), object.daaa), 3)
                          : NanVector();
}

// ---------------------------------------------------------------------------
// Single-variable family

namespace {

// Halves the step up to five times and extrapolates the central differences in a triangular table,
// returning a diagonal entry. For a^3 at a = 1 with step 1, the differences 4 and 3.25 extrapolate
// to 3.25 - 0.75 / 3 = 3.
Vector2 Richardson(Vector2DerivativeObject& object, const Vector2& point, double ea, double eb) {
  auto central = [&](double h) {
    const Vector2 plus = object(point.x + h * ea, point.y + h * eb);
    const Vector2 minus = object(point.x - h * ea, point.y - h * eb);
    return Div(Sub(plus, minus), 2 * h);
  };
  double h = object.step;
  const double tol2 = object.tolerance * object.tolerance;
  if (tol2 >= 1) return central(h);
  Vector2 T[6][6];
  T[0][0] = central(h);
  double previousErr = 1;
  double divisor[6] = {1, 3, 15, 63, 255, 1023};
  for (int i = 1; i <= 5; ++i) {
    h /= 2;
    T[i][0] = central(h);
    // Column j cancels the h^(2j) error term, hence the divisors 4^j - 1.
    for (int j = 1; j <= i; ++j) T[i][j] = Add(T[i][j - 1], Div(Sub(T[i][j - 1], T[i - 1][j - 1]), divisor[j]));
    const Vector2 delta = Sub(T[i][i], T[i - 1][i - 1]);
    // Squared relative change between diagonal entries, comparable with tol2.
    const double err = 2 * LengthSq(delta) / (LengthSq(T[i][i]) + LengthSq(T[i - 1][i - 1]) + tol2);
    // Stops once the change no longer shrinks, keeping the earlier entry. The negated test also
    // catches NaN, such as 0 / 0 when the derivative and tolerance are both zero.
    if (!(err < previousErr)) return T[i - 1][i - 1];
    if (err <= tol2 || LengthSq(delta) <= 1e-4 * tol2 || i == 5) return T[i][i];
    previousErr = err;
  }
  return T[5][5];
}

// For t^2 with h = 1 the weights give (16 + 16 - 4 - 4) / 12 = 2. An undefined sample makes that
// coordinate NaN.
Vector2 FivePointSecond(Vector2DerivativeObject& object, const Vector2& point, double ea, double eb) {
  const double h = object.step;
  const Vector2 p1 = object(point.x + h * ea, point.y + h * eb);
  const Vector2 p0 = object(point.x, point.y);
  const Vector2 m1 = object(point.x - h * ea, point.y - h * eb);
  const Vector2 p2 = object(point.x + 2 * h * ea, point.y + 2 * h * eb);
  const Vector2 m2 = object(point.x - 2 * h * ea, point.y - 2 * h * eb);
  auto one = [&](double a1, double a0, double b1, double a2, double b2) {
    return (16 * a1 - 30 * a0 + 16 * b1 - a2 - b2) / (12 * h * h);
  };
  return Vector2(one(p1.x, p0.x, m1.x, p2.x, m2.x), one(p1.y, p0.y, m1.y, p2.y, m2.y));
}

}  // namespace

Vector2 DerivativeA(Vector2DerivativeObject& object, Vector2& point) { return Richardson(object, point, 1, 0); }
Vector2 DerivativeB(Vector2DerivativeObject& object, Vector2& point) { return Richardson(object, point, 0, 1); }
Vector2 Derivative2A(Vector2DerivativeObject& object, Vector2& point) {
  return FivePointSecond(object, point, 1, 0);
}
Vector2 Derivative2B(Vector2DerivativeObject& object, Vector2& point) {
  return FivePointSecond(object, point, 0, 1);
}
