/*
 * Checks numerical partial derivatives of functions from (a, b) to Vector2 against values known
 * analytically. In the first family the function object carries both input and output: step and
 * flags are set, Derivatives evaluates the object around a point, and the flagged results land in
 * members such as da and dab. In the second family, DerivativeA and its siblings return one
 * derivative and work to a tolerance. Both test classes count their evaluations, so the tests can
 * also pin down how much sampling is done.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "Derivatives.h"

namespace {

class Function : public DerivativesObject {
 public:
  explicit Function(std::function<Vector2(double, double)> f) : fF(std::move(f)) {}
  Vector2 operator()(double a, double b) const override {
    ++count;
    return fF(a, b);
  }
  // Mutable because the call operator is const but still has to count.
  mutable int count = 0;

 private:
  std::function<Vector2(double, double)> fF;
};

void ExpectNear(const Vector2& v, double x, double y, double tol, const char* what) {
  EXPECT_NEAR(v.x, x, tol) << what;
  EXPECT_NEAR(v.y, y, tol) << what;
}

// True only if both components are NaN, so a result that is half valid doesn't pass as undefined.
bool IsNan(const Vector2& v) { return std::isnan(v.x) && std::isnan(v.y); }

void Differentiate(Function& F, double step, uint64_t flags, const Vector2& point) {
  F.step = step;
  F.flags = flags;
  Derivatives(F, point);
}

// At (1, 2) the first component gives 3, 6, 6 for its derivatives in a and the second gives 12,
// 12, 6 in b. The step is a power of two, so the sample positions carry no rounding error.
// Tolerances widen with the order because dividing by higher powers of the step magnifies
// rounding.
TEST(NumericalDerivatives, CubesWithAllFlags) {
  Function F([](double a, double b) { return Vector2(a * a * a, b * b * b); });
  Differentiate(F, 0x1p-8, 511, Vector2(1, 2));
  ExpectNear(F.da, 3, 0, 1e-12, "da");
  ExpectNear(F.db, 0, 12, 1e-12, "db");
  ExpectNear(F.daa, 6, 0, 1e-9, "daa");
  ExpectNear(F.dbb, 0, 12, 1e-9, "dbb");
  ExpectNear(F.daaa, 6, 0, 1e-6, "daaa");
  ExpectNear(F.dbbb, 0, 6, 1e-6, "dbbb");
  ExpectNear(F.dab, 0, 0, 1e-9, "dab");
  ExpectNear(F.daab, 0, 0, 1e-6, "daab");
  ExpectNear(F.dabb, 0, 0, 1e-6, "dabb");
  EXPECT_EQ(F.count, 4 * 9);  // each of the four sample sets once
}

// For a * b * b at (1, 2): dab = 2b = 4, daab = 0 and dabb = 2.
TEST(NumericalDerivatives, MixedPartials) {
  Function F([](double a, double b) { return Vector2(a * b * b, 0); });
  Differentiate(F, 0x1p-8, 511, Vector2(1, 2));
  ExpectNear(F.dab, 4, 0, 1e-9, "dab");
  ExpectNear(F.daab, 0, 0, 1e-6, "daab");
  ExpectNear(F.dabb, 2, 0, 1e-6, "dabb");
  ExpectNear(F.da, 4, 0, 1e-12, "da");
  ExpectNear(F.db, 4, 0, 1e-12, "db");

  // A smooth non-polynomial function against its analytic partials.
  Function G([](double a, double b) { return Vector2(std::sin(a) * std::exp(b), std::cos(a * b)); });
  const double a = 0.7, b = -0.4;
  Differentiate(G, 0x1p-8, 511, Vector2(a, b));
  ExpectNear(G.da, std::cos(a) * std::exp(b), -b * std::sin(a * b), 1e-11, "da");
  ExpectNear(G.dab, std::cos(a) * std::exp(b), -std::sin(a * b) - a * b * std::cos(a * b), 1e-8, "dab");
  ExpectNear(G.daab, -std::sin(a) * std::exp(b), -2 * b * std::cos(a * b) + a * b * b * std::sin(a * b), 1e-5,
             "daab");
  ExpectNear(G.dabb, std::cos(a) * std::exp(b), -2 * a * std::cos(a * b) + a * a * b * std::sin(a * b), 1e-5,
             "dabb");
}

// The point sits on the edge of the domain, where a^4 - 2a + 1 has slope -2 and 3a has slope 3.
// Only first derivatives have a one-sided form, so daa comes out as NaN even though it was asked
// for.
TEST(NumericalDerivatives, UndefinedSideGivesBackwardFirstDerivativeOnly) {
  // NaN for a > 0: the backward stencil is exact for a quartic.
  Function F([](double a, double) {
    return a > 0 ? Vector2(std::nan(""), std::nan("")) : Vector2(a * a * a * a - 2 * a + 1, 3 * a);
  });
  Differentiate(F, 0.01, DerivativesObject::kDa | DerivativesObject::kDaa, Vector2(0, 0));
  ExpectNear(F.da, -2, 3, 1e-10, "da");
  EXPECT_TRUE(IsNan(F.daa));
  // The one-sided set evaluates the centre again and four more samples.
  EXPECT_EQ(F.count, 9 + 5);

  Vector2 v[9];
  DifferenceType type;
  FillDiffVector(v, F, Vector2(0, 0), 0.01, 0, type);
  EXPECT_EQ(type, kBackwardDifference);
  // A type value without a matching stencil yields NaN, although v holds usable backward samples.
  EXPECT_TRUE(IsNan(FirstDerivative(v, 0.01, static_cast<DifferenceType>(3))));
}

// The value at 0 belongs to the left branch, so the slope 1 must come from that side. A plain
// central difference across the jump would give (1.01 + 0.01) / 0.02 = 51.
TEST(NumericalDerivatives, JumpSideIsAvoided) {
  Function F([](double a, double) { return Vector2(a <= 0 ? a : a + 1, 0); });
  Differentiate(F, 0.01, DerivativesObject::kDa, Vector2(0, 0));
  ExpectNear(F.da, 1, 0, 1e-12, "da");

  // The mirror image goes forward.
  Function G([](double a, double) { return Vector2(a < 0 ? a - 1 : a, 0); });
  Vector2 v[9];
  DifferenceType type;
  FillDiffVector(v, G, Vector2(0, 0), 0.01, 0, type);
  EXPECT_EQ(type, kForwardDifference);
  EXPECT_NEAR(FirstDerivative(v, 0.01, type).x, 1, 1e-12);
}

TEST(NumericalDerivatives, UnflaggedOutputsKeepTheirValues) {
  Function F([](double a, double b) { return Vector2(a * b, a + b); });
  F.step = 0.01;
  F.flags = DerivativesObject::kDb;
  // Marker values that would be overwritten if an output without its flag were touched. The count
  // of 9 further down shows that only one sample set was evaluated.
  F.da = F.dab = F.daaa = Vector2(7, 8);
  Derivatives(F, Vector2(1, 1));
  ExpectNear(F.db, 1, 1, 1e-12, "db");
  EXPECT_EQ(F.da.x, 7);
  EXPECT_EQ(F.dab.y, 8);
  EXPECT_EQ(F.daaa.x, 7);
  EXPECT_EQ(F.count, 9);

  // A one-sided diagonal makes the mixed partials NaN.
  Function G([](double a, double b) { return a + b > 2 ? Vector2(std::nan(""), 0) : Vector2(a * b, 0); });
  Differentiate(G, 0.01, DerivativesObject::kDab, Vector2(1, 1));
  EXPECT_TRUE(IsNan(G.dab));
}

class Single : public Vector2DerivativeObject {
 public:
  Vector2 operator()(double a, double b) const override {
    ++count;
    return Vector2(std::exp(a) * b, std::sin(a + 2 * b));
  }
  mutable int count = 0;
};

// At (0.3, 0.5) the sine's argument is 1.3. A plain central difference with step 0.1 would miss by
// about 1e-3, so reaching 1e-12 shows that the starting step is refined. Second derivatives are
// held to much looser bounds.
TEST(NumericalDerivatives, SingleVariableFamily) {
  Single F;
  F.step = 0.1;
  F.tolerance = 1e-12;
  Vector2 p(0.3, 0.5);
  const Vector2 da = DerivativeA(F, p);
  EXPECT_NEAR(da.x, std::exp(0.3) * 0.5, 1e-12);
  EXPECT_NEAR(da.y, std::cos(1.3), 1e-12);
  const Vector2 db = DerivativeB(F, p);
  EXPECT_NEAR(db.x, std::exp(0.3), 1e-12);
  EXPECT_NEAR(db.y, 2 * std::cos(1.3), 1e-12);
  const Vector2 daa = Derivative2A(F, p);
  EXPECT_NEAR(daa.x, std::exp(0.3) * 0.5, 1e-4);
  EXPECT_NEAR(daa.y, -std::sin(1.3), 1e-4);
  const Vector2 dbb = Derivative2B(F, p);
  EXPECT_NEAR(dbb.y, -4 * std::sin(1.3), 1e-3);

  // A tolerance of 1 or more gives the plain central difference.
  F.tolerance = 1;
  F.count = 0;
  const Vector2 plain = DerivativeA(F, p);
  const Vector2 plus = F(0.4, 0.5), minus = F(0.2, 0.5);
  EXPECT_EQ(plain.x, (plus.x - minus.x) / 0.2);
  // Two evaluations come from DerivativeA and two from the direct calls just above.
  EXPECT_EQ(F.count, 4);
}

}  // namespace
