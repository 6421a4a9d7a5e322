/*
 * Tests root finders, minimisers, interpolators, splines and integrators on functions whose
 * results are known in closed form. Most functions go in through wrappers that count their calls,
 * so the tests pin down how much work a solver does as well as what it returns. Failure takes
 * several forms that callers must tell apart: the bracketing and interpolation functions return
 * false, Root can return NaN, coefficient fitting and spline construction throw NumericalError,
 * and a set cancel flag raises cancel_exception.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "NumericalMethods.h"
#include "TestStuff.h"
#include "ThreadStuff.h"

namespace {

// A ScalarFunction over a lambda that counts and records its evaluations.
class Counted : public ScalarFunction {
 public:
  explicit Counted(std::function<double(double)> f) : fF(std::move(f)) {}
  double operator()(double x) const override {
    ++count;
    xs.push_back(x);
    return fF(x);
  }
  // Mutable because the call operator is const. The count is never reset, so it adds up over all
  // calls made with the same object.
  mutable int count = 0;
  mutable std::vector<double> xs;

 private:
  std::function<double(double)> fF;
};

// The counterpart for complex values along a real parameter; it keeps the count but not the
// points.
class CountedComplex : public ComplexFunction {
 public:
  explicit CountedComplex(std::function<Complex(double)> f) : fF(std::move(f)) {}
  Complex operator()(double t) const override {
    ++count;
    return fF(t);
  }
  mutable int count = 0;

 private:
  std::function<Complex(double)> fF;
};

// Stands for an argument that is not given: a missing guess, an end value that is not yet known,
// or a spline end without a prescribed slope.
const double kNan = std::nan("");

// ---- roots and minima

TEST(RootFinding, EndWithZeroOrSmallRelativeResidualIsReturnedWithoutIterating) {
  Counted f([](double x) { return x * (x - 3); });
  EXPECT_EQ(Root(0, 1, 2, 1e-12, f, kNan, kNan), 0.0);
  EXPECT_EQ(f.count, 2);  // both ends, nothing more

  // |f(lo)/lo| = 1e-3 / 1e6 is below the tolerance although f(lo) is far from 0.
  Counted g([](double) { return 1e-3; });
  // The ratio is 1e-9, under the tolerance of 1e-8, so the end is accepted although this function
  // has no root at all.
  EXPECT_EQ(Root(1e6, kNan, 3e6, 1e-8, g, kNan, kNan), 1e6);

  // Known end values are not evaluated again.
  Counted h([](double x) { return x - 5; });
  // The last two arguments are the function values at the lower and upper end, here h(5) = 0 and
  // h(7) = 2.
  EXPECT_EQ(Root(5, 6, 7, 1e-12, h, 0.0, 2.0), 5.0);
  EXPECT_EQ(h.count, 0);
}

TEST(RootFinding, BracketedRootsAgreeWithClosedForms) {
  struct Case {
    std::function<double(double)> f;
    double lo, guess, hi, root;
  };
  const Case cases[] = {
      {[](double x) { return x * x - 2; }, 0, 1.5, 2, std::sqrt(2.0)},
      {[](double x) { return x * x - 2; }, 0, 9, 2, std::sqrt(2.0)},      // guess outside: ignored
      {[](double x) { return x * x - 2; }, 0, kNan, 2, std::sqrt(2.0)},   // no guess
      {[](double x) { return std::cos(x) - x; }, -1, 0.1, 1, 0.7390851332151607},
      {[](double x) { return std::exp(x) - 10; }, -5, 0, 5, std::log(10.0)},
      {[](double x) { return (x * x - 1) * x - 1; }, 0, 0.9, 2, 1.324717957244746},
  };
  for (const Case& c : cases) {
    Counted f(c.f);
    const double r = Root(c.lo, c.guess, c.hi, 1e-13, f, kNan, kNan);
    EXPECT_NEAR(r, c.root, 1e-12) << c.lo << " " << c.guess << " " << c.hi;
    // Staying under 100 evaluations shows that convergence ended the search, not the evaluation
    // limit.
    EXPECT_LT(f.count, 100);
  }
}

TEST(RootFinding, NoSignChangeFallsBackToMinimumOfAbsoluteValue) {
  // This function touches zero at 1 without crossing it, so no bracket with a sign change exists.
  // Near a double root an error e in x changes the value by only e * e, which is why the position
  // is checked to 1e-6 while 1e-12 was requested.
  Counted f([](double x) { return (x - 1) * (x - 1); });
  // Starting the search at the guess inside the interval.
  EXPECT_NEAR(Root(0, 0.3, 3, 1e-12, f, kNan, kNan), 1.0, 1e-6);
  // A root that only the bracket search finds (both ends positive).
  Counted g([](double x) { return (x - 1) * (x - 2); });
  // Both ends give 2 and the guess gives 1.44, so a sign change appears only between the roots 1
  // and 2. Coming from 0.2, the search must settle on the nearer one.
  const double r = Root(0, 0.2, 3, 1e-13, g, kNan, kNan);
  EXPECT_NEAR(r, 1.0, 1e-12);
}

TEST(RootFinding, BrentStageGivesUpWithNanAfterHundredEvaluations) {
  // A triple root: the interpolation steps shrink the bracket only linearly. Two
  // ends and the guess, then the Brent stage's hundred evaluations.
  Counted f([](double x) { return (x - 0.25) * (x - 0.25) * (x - 0.25); });
  // The ends have opposite signs, -1/64 and 27/64, so the bracket is valid and the NaN comes from
  // slow convergence alone.
  const double r = Root(0, 0.9, 1, 1e-13, f, kNan, kNan);
  EXPECT_TRUE(std::isnan(r));
  EXPECT_EQ(f.count, 3 + 100);
}

TEST(RootFinding, BracketRootFailures) {
  // Values at both widened ends exactly equal.
  {
    Counted f([](double x) { return x * x + 1; });
    // All three are passed by reference: a and c go in as the limits of the search and come back
    // as the bracket, while b is the start.
    double a = -1, b = 0, c = 1;
    // One step of 0.25 either way gives 1.0625 at both ends, so neither direction leads downhill.
    // The three evaluations are the start and these two ends.
    EXPECT_FALSE(BracketRoot(a, b, c, 0.25, f));
    EXPECT_EQ(f.count, 3);
  }
  // Both limits reached without a sign change.
  {
    // The function runs from 10 to 11 on this interval, so the search widens until both ends stand
    // on the limits, as the checks on a and c show.
    Counted f([](double x) { return x + 10; });
    double a = 0, b = 0.3, c = 1;
    EXPECT_FALSE(BracketRoot(a, b, c, 0.25, f));
    EXPECT_EQ(a, 0.0);
    EXPECT_EQ(c, 1.0);
  }
  // NaN from the function.
  {
    // The start and its first neighbours 0.25 and 0.75 give ordinary positive values; the NaN is
    // met only when the search goes further down.
    Counted f([](double x) { return x < 0.2 ? std::nan("") : x; });
    double a = 0, b = 0.5, c = 1;
    EXPECT_FALSE(BracketRoot(a, b, c, 0.25, f));
  }
  // A negative step would walk away from the limits for ever.
  {
    Counted f([](double x) { return std::exp(x); });
    double a = 0, b = 0.5, c = 1;
    EXPECT_FALSE(BracketRoot(a, b, c, -0.25, f));
    // Set again because the call above takes the variables by reference and may have moved them.
    a = 0, b = 0.5, c = 1;
    EXPECT_FALSE(BracketMinimum(a, b, c, -0.25, f));
  }
  // Success: one end is the start.
  {
    Counted f([](double x) { return x - 0.8; });
    double a = 0, b = 0.3, c = 1;
    EXPECT_TRUE(BracketRoot(a, b, c, 0.25, f));
    EXPECT_EQ(a, 0.3);
    // The upper end lies two steps of 0.25 above the start of 0.3, where x - 0.8 vanishes up to
    // rounding.
    EXPECT_DOUBLE_EQ(c, 0.8);
  }
}

TEST(Minimisation, BracketMinimumWalksToTheLowerLimitOfAnIncreasingFunction) {
  Counted f([](double x) { return x; });
  double a = 0, b = 0.5, c = 1;
  // With the minimum on the limit itself, a and b coincide at 0. Such a collapsed bracket still
  // counts as success, so callers must not assume a < b.
  EXPECT_TRUE(BracketMinimum(a, b, c, 1.0 / 16, f));
  EXPECT_EQ(a, 0.0);
  EXPECT_EQ(b, 0.0);

  Counted g([](double x) { return (x - 0.7) * (x - 0.7); });
  // The minimum at 0.7 is 0.6 away from the start, more than nine steps of 1/16, so the bracket
  // has to travel. A valid result is ordered and has its lowest value at b.
  a = 0, b = 0.1, c = 1;
  EXPECT_TRUE(BracketMinimum(a, b, c, 1.0 / 16, g));
  EXPECT_LE(a, b);
  EXPECT_LE(b, c);
  EXPECT_LE(g(b), g(a));
  EXPECT_LE(g(b), g(c));

  a = 0, b = kNan, c = 1;
  EXPECT_FALSE(BracketMinimum(a, b, c, 0.1, g));
}

TEST(Minimisation, BrentMinimum) {
  Counted f([](double x) { return std::cos(x); });
  // The result is a pair of position and value. Near the minimum the cosine is so flat that a
  // shift of 1e-8 in x changes it by about 5e-17, below the resolution of a double near 1, hence
  // the coarse bound on the position and the fine one on the value.
  const auto m = Minimum(2, 3, 4, 1e-10, f);
  EXPECT_NEAR(m.first, M_PI, 1e-7);
  EXPECT_DOUBLE_EQ(m.second, -1.0);
  EXPECT_LE(f.count, 101);

  // A constant function: no step is an improvement.
  Counted g([](double) { return 2.0; });
  const auto c = Minimum(0, 0.4, 1, 1e-10, g);
  // On a tie the start point is kept, so the result is exactly the 0.4 passed in.
  EXPECT_EQ(c.first, 0.4);
  EXPECT_EQ(c.second, 2.0);

  // NaN at the start stops at once.
  Counted h([](double) { return std::nan(""); });
  EXPECT_EQ(Minimum(0, 0.4, 1, 1e-10, h).first, 0.4);
  EXPECT_EQ(h.count, 1);
}

TEST(RootFinding, SecantRoot) {
  Counted f([](double x) { return x * x * x - 2; });
  EXPECT_NEAR(SecantRoot(1, 2, 1e-14, f), std::cbrt(2.0), 1e-14);
  // Never more than 30 iterations, even without convergence.
  Counted g([](double x) { return x * x + 1; });
  SecantRoot(1, 2, 1e-14, g);
  // Thirty iterations plus the two starting values give 32. The function has no real root, so the
  // returned number is meaningless and is not checked.
  EXPECT_LE(g.count, 32);
}

TEST(RootFinding, SolversPollTheCancelFlag) {
  // Set before any solver runs, so the solver meets it at a poll and throws although the problem
  // itself is easy.
  volatile bool flag = true;
  scoped_thread_cancel_flag install(&flag);
  Counted f([](double x) { return x - 0.5; });
  EXPECT_THROW(Root(0, 0.2, 1, 1e-12, f, kNan, kNan), cancel_exception);
  EXPECT_FALSE(flag);  // cleared by the throw
  // Needs setting again, since the previous throw cleared it.
  flag = true;
  EXPECT_THROW(Integrate(0, 1, 1e-10, f), cancel_exception);
  flag = false;
  // With the flag down the same call finishes, so an earlier cancellation does not affect later
  // work on this thread.
  EXPECT_NEAR(Root(0, 0.2, 1, 1e-12, f, kNan, kNan), 0.5, 1e-12);
}

TEST(NumericalErrorTest, Texts) {
  const std::pair<int, const char*> cases[] = {
      {0, "NumericalError: unknown format"},          {1, "NumericalError: array sizes don't match"},
      {2, "NumericalError: array must have elements"}, {3, "NumericalError: array is ill-formed"},
      {7, "NumericalError: unknown error"},           {-1, "NumericalError: unknown error"},
  };
  for (const auto& c : cases) EXPECT_STREQ(NumericalError(c.first).what(), c.second);
}

// ---- interpolation

TEST(Interpolation, NevilleUsesAtMostTenPoints) {
  // The first ten points lie on a polynomial of degree 9; the last two do not.
  auto poly = [](double x) { return ((((x - 2) * x + 3) * x * x - 1) * x * x * x + 0.5) * x - 4; };
  std::vector<double> xa, ya;
  for (int i = 0; i < 12; ++i) {
    xa.push_back(0.1 * i);
    // Ten distinct points fix any polynomial of degree up to 9, so the first ten reproduce poly at
    // 0.37. Using even one of the values 1e6 would throw the result far off.
    ya.push_back(i < 10 ? poly(0.1 * i) : 1e6);
  }
  double y, dy;
  EXPECT_TRUE(InterExtrapolate(xa.data(), ya.data(), 12, 0.37, &y, &dy));
  EXPECT_NEAR(y, poly(0.37), 1e-12);
  // A single point is treated as a constant: its value is returned and the error estimate is zero.
  EXPECT_TRUE(InterExtrapolate(xa.data(), ya.data(), 1, 0.37, &y, &dy));
  EXPECT_EQ(y, ya[0]);
  EXPECT_EQ(dy, 0.0);
  EXPECT_FALSE(InterExtrapolate(xa.data(), ya.data(), 0, 0.37, &y, &dy));
}

TEST(Interpolation, RepeatedAbscissaFailsButWritesAFiniteValue) {
  const double xa[] = {0, 1, 1, 2};
  const double ya[] = {0, 1, 1, 4};
  // Starts as NaN so that a finite value afterwards proves the function wrote to it. The null
  // pointer in the call shows that the error estimate is optional.
  double y = kNan;
  EXPECT_FALSE(InterExtrapolate(xa, ya, 4, 0.5, &y, nullptr));
  EXPECT_TRUE(std::isfinite(y));
}

TEST(Interpolation, ComplexNeville) {
  // (1 + i) z^2 - 2 z + i through three complex points.
  auto p = [](const Complex& z) {
    const Complex a(1, 1);
    return a * z * z - z * 2.0 + Complex(0, 1);
  };
  const Complex xa[] = {Complex(0, 0), Complex(1, 0.5), Complex(-0.5, 2)};
  const Complex ya[] = {p(xa[0]), p(xa[1]), p(xa[2])};
  Complex y, dy;
  const Complex x(0.3, -0.2);
  EXPECT_TRUE(InterExtrapolate(xa, ya, 3, x, &y, &dy));
  EXPECT_NEAR(y.re, p(x).re, 1e-14);
  EXPECT_NEAR(y.im, p(x).im, 1e-14);
  // Equal complex abscissas make a difference of zero in the denominator, which is reported as
  // false.
  const Complex same[] = {Complex(1, 1), Complex(1, 1)};
  EXPECT_FALSE(InterExtrapolate(same, ya, 2, x, &y, nullptr));
}

TEST(Interpolation, TableIntervalAndWindow) {
  std::vector<double> xa, ya;
  for (int i = 0; i < 100; ++i) {
    xa.push_back(i);
    ya.push_back(double(i) * i * i);
  }
  double y, dy;
  unsigned long lo = 0, hi = 0;
  EXPECT_TRUE(PolynomialInterpolation(xa.data(), ya.data(), 100, 3, 99, &y, &dy, &lo, &hi));
  // At exactly the last abscissa lo is its own index and hi is one past the table, so hi must not
  // be used as an index without a check.
  EXPECT_EQ(lo, 99u);
  EXPECT_EQ(hi, 100u);
  EXPECT_EQ(y, ya[99]);
  // The table is never extrapolated: even the next double above 99 is refused.
  EXPECT_FALSE(PolynomialInterpolation(xa.data(), ya.data(), 100, 3, std::nextafter(99.0, 100.0), &y, &dy,
                                       nullptr, nullptr));
  EXPECT_FALSE(PolynomialInterpolation(xa.data(), ya.data(), 100, 3, -0.5, &y, &dy, nullptr, nullptr));

  // Degree 3 in the last interval sees only the last three points.
  double expected;
  // The reference is the quadratic through 97, 98 and 99. It misses the cubic by 1.5 * 0.5 * 0.5 =
  // 0.375 at 98.5, so the inequality below is no matter of rounding.
  InterExtrapolate(&xa[97], &ya[97], 3, 98.5, &expected, nullptr);
  EXPECT_TRUE(PolynomialInterpolation(xa.data(), ya.data(), 100, 3, 98.5, &y, &dy, &lo, &hi));
  EXPECT_EQ(lo, 98u);
  EXPECT_EQ(hi, 99u);
  EXPECT_EQ(y, expected);
  EXPECT_NE(y, 98.5 * 98.5 * 98.5);  // a quadratic through a cubic
  // Inside the table four points reproduce the cubic.
  EXPECT_TRUE(PolynomialInterpolation(xa.data(), ya.data(), 100, 3, 40.25, &y, &dy, &lo, &hi));
  EXPECT_NEAR(y, 40.25 * 40.25 * 40.25, 1e-9);
  // A one-point table.
  EXPECT_TRUE(PolynomialInterpolation(xa.data(), ya.data(), 1, 3, 0, &y, &dy, &lo, &hi));
  // The single point is also the last one, so hi again lies one past the table.
  EXPECT_EQ(lo, 0u);
  EXPECT_EQ(hi, 1u);
}

TEST(Interpolation, TwoDimensionalTable) {
  auto F = [](double u, double v) { return 1 + 2 * u - v + u * v + 0.5 * u * u * v; };
  const double x1a[] = {0, 1, 2, 3};
  const double x2a[] = {-1, 0, 0.5, 2, 3};
  double ya[4 * 5];
  // The table is stored row by row: x1a selects the row, x2a the column, and a row is five values
  // long.
  for (int j = 0; j < 4; ++j)
    for (int k = 0; k < 5; ++k) ya[j * 5 + k] = F(x1a[j], x2a[k]);
  double y, dy;
  EXPECT_TRUE(TwoDPolynomialInterpolation(x1a, x2a, ya, 4, 5, 1.3, 0.7, &y, &dy));
  // F is quadratic in u and linear in v, so the grid is enough to reproduce it up to rounding;
  // here it is 4.4015.
  EXPECT_NEAR(y, F(1.3, 0.7), 1e-12);
  // One call leaves the range of x1a, the next that of x2a, and the last has no rows. All are
  // refused.
  EXPECT_FALSE(TwoDPolynomialInterpolation(x1a, x2a, ya, 4, 5, 3.5, 0.7, &y, &dy));
  EXPECT_FALSE(TwoDPolynomialInterpolation(x1a, x2a, ya, 4, 5, 1.3, -2, &y, &dy));
  EXPECT_FALSE(TwoDPolynomialInterpolation(x1a, x2a, ya, 0, 5, 1.3, 0.7, &y, &dy));
}

TEST(Interpolation, TwoDimensionalTableRefusesTwentyRowsOrColumns) {
  // 25 rows: the work arrays hold 20; the sanitizer sees any write past them.
  std::vector<double> x1a(25), x2a(3), ya(25 * 3, 1.0);
  for (int j = 0; j < 25; ++j) x1a[j] = j;
  for (int k = 0; k < 3; ++k) x2a[k] = k;
  // The 7 is a marker: finding it unchanged at the end shows that a refused call does not write y.
  double y = 7, dy = 7;
  EXPECT_FALSE(TwoDPolynomialInterpolation(x1a.data(), x2a.data(), ya.data(), 25, 3, 3.5, 1.5, &y, &dy));
  // The axes are swapped so that the 25 entries now fall on the columns, which need their own
  // limit.
  EXPECT_FALSE(TwoDPolynomialInterpolation(x2a.data(), x1a.data(), ya.data(), 3, 25, 1.5, 3.5, &y, &dy));
  EXPECT_EQ(y, 7.0);
}

TEST(Interpolation, PolynomialCoefficients) {
  std::vector<double> c;
  PolynomialCoefficients({0, 1, 2}, {1, 2, 5}, c);
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[0], 1.0);
  EXPECT_EQ(c[1], 0.0);
  EXPECT_EQ(c[2], 1.0);

  // A cubic through four points.
  PolynomialCoefficients({-1, 0.5, 2, 3}, {-4.5, -1.125, 4.5, 19.5}, c);
  // Coefficients come with the highest power first, so c[0] belongs to x^3 and the constant is
  // last. The earlier result 1, 0, 1 reads the same both ways, so this case is the one that fixes
  // the order.
  const double expected[] = {1, -1, 1, -1.5};  // x^3 - x^2 + x - 1.5
  ASSERT_EQ(c.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(c[i], expected[i], 1e-13);

  // Returns the code of the NumericalError, or -1 if the fit succeeds.
  auto code = [](std::vector<double> x, std::vector<double> y) {
    std::vector<double> out;
    try {
      PolynomialCoefficients(x, y, out);
    } catch (const NumericalError& e) {
      return e.Code();
    }
    return -1;
  };
  EXPECT_EQ(code({1, 1, 2}, {1, 2, 3}), 3);
  EXPECT_EQ(code({1, 1, 1, 2}, {1, 2, 3, 4}), 3);  // two rows wait for the same column
  // Two empty arrays agree in size, so they get the code for missing elements and not the one for
  // a mismatch.
  EXPECT_EQ(code({}, {}), 2);
  EXPECT_EQ(code({1, 2}, {1}), 1);
}

TEST(Interpolation, RegisteredSelfTestPasses) {
  std::vector<std::string> failures;
  EXPECT_EQ(TestCollector::RunTestsCounting(&failures, "PolynomialCoefficientsTest"), 0u);
  // Guards against a misspelt or unregistered name, which would report zero failures as well.
  EXPECT_TRUE(TestCollector::IsRegistered("PolynomialCoefficientsTest"));
}

// ---- splines

TEST(SplineTest, StraightLineIsReproducedInsideAndOutside) {
  const std::vector<Vector2> pts = {Vector2(0, 1), Vector2(0.5, 2), Vector2(2, 5), Vector2(3, 7)};
  // Two NaN slopes ask for natural ends, with zero second derivative. A straight line has that
  // everywhere, so the spline matches it exactly up to rounding, also beyond the end points.
  const Spline s(pts, kNan, kNan);
  for (double x : {-2.0, 0.0, 0.25, 1.7, 3.0, 5.0}) {
    EXPECT_NEAR(s(x), 1 + 2 * x, 1e-13) << x;
    EXPECT_NEAR(s.Derivative(x), 2.0, 1e-13) << x;
  }
  int lo, hi;
  s.Seek(1.0, lo, hi);
  // The value 1.0 lies between the abscissas 0.5 and 2, which have indices 1 and 2.
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, 2);
}

TEST(SplineTest, ClampedSplineOfSine) {
  std::vector<Vector2> pts;
  for (int i = 0; i <= 20; ++i) pts.push_back(Vector2(i * 0.1, std::sin(i * 0.1)));
  const Spline s(pts, std::cos(0.0), std::cos(2.0));
  // The step of 0.037 does not fit the knot spacing of 0.1, so the samples fall mostly between
  // knots, where the spline really interpolates.
  for (double x = 0; x <= 2; x += 0.037) {
    EXPECT_NEAR(s(x), std::sin(x), 2e-6) << x;
    EXPECT_NEAR(s.Derivative(x), std::cos(x), 5e-5) << x;
  }
  EXPECT_EQ(s(0.5), pts[5].y);
  // Natural ends have no curvature: the slopes differ from the clamped ones.
  const Spline natural(pts, kNan, kNan);
  const double h = 1e-4;
  // The difference of slopes on either side of the last knot estimates the second derivative
  // there. The natural spline gives about 0, the clamped one about -sin(2) = -0.909.
  EXPECT_NEAR((natural.Derivative(2 + h) - natural.Derivative(2 - h)) / (2 * h), 0.0, 1e-3);
  EXPECT_NEAR((s.Derivative(2 + h) - s.Derivative(2 - h)) / (2 * h), -std::sin(2.0), 0.02);
}

TEST(SplineTest, RefusesTooFewPointsAndNonIncreasingAbscissas) {
  auto code = [](const std::vector<Vector2>& pts) {
    try {
      Spline s(pts, kNan, kNan);
    } catch (const NumericalError& e) {
      return e.Code();
    }
    return -1;
  };
  EXPECT_EQ(code({}), 2);
  // A single point gets the code for an ill-formed array, unlike an empty one. Two points with
  // increasing x are the least that is accepted.
  EXPECT_EQ(code({Vector2(0, 1)}), 3);
  EXPECT_EQ(code({Vector2(0, 1), Vector2(1, 2), Vector2(1, 3)}), 3);
  EXPECT_EQ(code({Vector2(0, 1), Vector2(2, 2), Vector2(1, 3)}), 3);
  EXPECT_EQ(code({Vector2(0, 1), Vector2(1, 2)}), -1);
}

// ---- integration

TEST(Integration, ZeroLengthIntervalCallsNothing) {
  Counted f([](double x) { return x; });
  EXPECT_EQ(Integrate(1.5, 1.5, 1e-10, f), 0.0);
  EXPECT_EQ(ImIntegrate(1.5, 1.5, 1e-10, f), 0.0);
  // Still zero after both integrators, so equal limits are recognised before the function is
  // called.
  EXPECT_EQ(f.count, 0);
  CountedComplex g([](double t) { return Complex(t, t); });
  const Complex z = Integrate(2, 2, 1e-10, g);
  EXPECT_EQ(z.re, 0.0);
  EXPECT_EQ(z.im, 0.0);
  EXPECT_EQ(g.count, 0);
}

TEST(Integration, RealIntegralsAgreeWithClosedForms) {
  struct Case {
    std::function<double(double)> f;
    double a, b, value;
  };
  // The sine case runs from pi down to 0, so the integral must change sign, from 2 to -2. The
  // cubic gives (16 - 1) / 4 = 3.75.
  const Case cases[] = {
      {[](double x) { return std::exp(x); }, 0, 1, M_E - 1},
      {[](double x) { return 1 / (1 + x * x); }, 0, 1, M_PI / 4},
      {[](double x) { return std::sin(x); }, M_PI, 0, -2},
      {[](double x) { return x * x * x; }, -1, 2, 3.75},
  };
  for (const Case& c : cases) {
    Counted f(c.f);
    EXPECT_NEAR(Integrate(c.a, c.b, 1e-12, f), c.value, 1e-11);
    Counted g(c.f);
    EXPECT_NEAR(ImIntegrate(c.a, c.b, 1e-12, g), c.value, 1e-11);
  }
}

TEST(Integration, OpenRuleNeverEvaluatesTheEnds) {
  // The integrand is infinite at 0 but has the finite integral 2, so a rule that touched the lower
  // end would be ruined.
  Counted f([](double x) { return 1 / std::sqrt(x); });
  const double v = ImIntegrate(0, 1, 1e-10, f);
  for (double x : f.xs) EXPECT_GT(x, 0.0);
  // The bound is far wider than the requested 1e-10, because the point limit stops the refinement
  // before it converges at the singularity.
  EXPECT_NEAR(v, 2.0, 0.05);
  EXPECT_LE(f.count, 3 * 59049);  // the point limit ends the midpoint rule
}

TEST(Integration, ComplexIntegrandAndReservedGaussJacobi) {
  CountedComplex f([](double t) { return Complex(std::cos(t), std::sin(t)); });
  // The integral of exp(it) from 0 to pi is 2i, so the real part must cancel while the imaginary
  // part does not.
  const Complex z = Integrate(0, M_PI, 1e-12, f);
  EXPECT_NEAR(z.re, 0.0, 1e-11);
  EXPECT_NEAR(z.im, 2.0, 1e-11);
  const Complex w = ImIntegrate(0, M_PI, 1e-12, f);
  EXPECT_NEAR(w.re, 0.0, 1e-11);
  EXPECT_NEAR(w.im, 2.0, 1e-11);
  const Complex g = Gauss_Jacobi(0, 1, 1e-10, f, 0.5, 0.5);
  // Both parts are tested with isnan, because NaN compares unequal even to itself.
  EXPECT_TRUE(std::isnan(g.re));
  EXPECT_TRUE(std::isnan(g.im));
}

}  // namespace
