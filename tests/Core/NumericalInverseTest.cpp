/*
 * Tests numerical inverses mostly on the sinusoidal projection, x = lambda cos phi and y = phi,
 * whose inverse is known in closed form. TransformationInverter takes a forward map and a factory
 * for a density tree, whose samples serve as starts for Newton's steps. It keeps state from one
 * call to the next, so the order of calls matters where a target is repeated. Further tests take
 * the pieces alone: the stereographic local plane, a single Newton2D step, the error measure and
 * the interceptors that change nothing.
 */
#include "NumericalInverse.h"

#include <gtest/gtest.h>

#include "TestProjections.h"
#include "VrmRandom.h"

namespace {

// Inverts a projection through a TransformationInverter of its own tree.
struct TreeFactory : DensityTreeFactory {
  // Held because GetDensityTree gets only the bare pointer; the factory keeps the projection alive
  // for as long as a tree may be asked for.
  std::shared_ptr<const IProjection> p;
  std::shared_ptr<ProjectionShared> shared;
  std::shared_ptr<const DensityTree> operator()() const override { return shared->GetDensityTree(p.get()); }
};

std::shared_ptr<TreeFactory> FactoryOf(const std::shared_ptr<TestSinusoidal>& p) {
  auto f = std::make_shared<TreeFactory>();
  f->p = p;
  f->shared = p->GetProjectionShared();
  return f;
}

}  // namespace

TEST(NumericalInverseTest, ScanLineAndRandomTargetsMatchTheClosedForm) {
  const auto p = std::make_shared<TestSinusoidal>();
  TransformationInverter inverse(*p, FactoryOf(p));
  double worst = 0;
  for (double y = -1.5; y <= 1.5; y += 0.1)
    for (double x = -3.0; x <= 3.0; x += 0.01) {
      // Leaves out targets on or beyond the outline, whose half-width at y is pi cos y: at y = 1.5
      // only |x| below 0.22 is tried.
      if (std::fabs(x) >= vrm::pi * std::cos(y)) continue;
      const SphericalCycle r = inverse(Vector2(x, y)), a = TestSinusoidal::Analytic(Vector2(x, y));
      worst = std::max({worst, std::fabs(r.phi - a.phi), std::fabs(r.lambda - a.lambda)});
    }
  EXPECT_LT(worst, 1e-9);
  const auto random = VrmRandom::Initialize(7);
  worst = 0;
  for (int i = 0; i < 2000; ++i) {
    // Taking asin of an evenly spread sine spreads the points evenly over the sphere's area. The
    // factor 0.999 keeps phi within 89.91 degrees, off the poles where cos phi is 0 and lambda is
    // lost; 3.14 stays just inside pi.
    const double phi = std::asin(2 * VrmRandom::Number(*random) - 1) * 0.999, lambda = (2 * VrmRandom::Number(*random) - 1) * 3.14;
    const SphericalCycle r = inverse((*p)(SphericalCycle(phi, lambda)));
    worst = std::max({worst, std::fabs(r.phi - phi), std::fabs(r.lambda - lambda)});
  }
  EXPECT_LT(worst, 1e-9);
}

TEST(NumericalInverseTest, EdgeTargets) {
  const auto p = std::make_shared<TestSinusoidal>();
  TransformationInverter inverse(*p, FactoryOf(p));
  // The origin converges although the relative error is 1 nearby.
  const SphericalCycle origin = inverse(Vector2(0, 0));
  EXPECT_NEAR(origin.phi, 0, 1e-12);
  EXPECT_NEAR(origin.lambda, 0, 1e-12);
  EXPECT_TRUE(inverse(Vector2(vrm::Infinity, 0)).IsNan());
  EXPECT_TRUE(inverse(Vector2(0, vrm::Nan)).IsNan());
  // Off the image: no start converges.
  EXPECT_TRUE(inverse(Vector2(0, 2.5)).IsNan());
  // The repeat is deliberate: y is phi, so 2.5 lies past the pole, and the second call, which goes
  // on to other samples, must fail too.
  EXPECT_TRUE(inverse(Vector2(0, 2.5)).IsNan());
  // A sample's own image converges from that sample.
  const SphericalCycle sample(-45 * vrm::toRadians, 177 * vrm::toRadians);
  const SphericalCycle r = inverse((*p)(sample));
  EXPECT_NEAR(r.phi, sample.phi, 1e-12);
  EXPECT_NEAR(r.lambda, sample.lambda, 1e-12);
  // No tree: no answer.
  TransformationInverter treeless(*p, nullptr);
  EXPECT_TRUE(treeless(Vector2(0.1, 0.1)).IsNan());
}

TEST(NumericalInverseTest, LocalPlane) {
  const Stereographic north(1), south(-1);
  const Vector2 pole = north(SphericalCycle(vrm::piHalf, 0.7));
  EXPECT_NEAR(pole.x, 0, 1e-16);
  EXPECT_NEAR(pole.y, 0, 1e-16);
  const Vector2 e = north(SphericalCycle(0, 0.7));
  EXPECT_NEAR(e.Length(), 1, 1e-15);
  // Near the far pole the radius comes from the series: 2/t - c.
  const double phi = -89.99 * vrm::toRadians, t = std::cos(phi);
  // The expected radius equals cos phi / (1 + sin phi), rewritten to avoid the difference: 1 + sin
  // phi is about 1.5e-8 here and would lose half its digits. The tolerance is relative to 2/t,
  // about 11459.
  EXPECT_NEAR(north(SphericalCycle(phi, 0)).y, (1 + std::sin(-phi)) / t, 1e-9 * (2 / t));
  // Sign() puts the point in the hemisphere around the plane's own pole; the inner call maps to
  // the plane, the outer one back to the sphere.
  for (const Stereographic& plane : {north, south}) {
    const SphericalCycle back = plane(plane(SphericalCycle(0.4 * plane.Sign(), -2.0)));
    EXPECT_NEAR(back.phi, 0.4 * plane.Sign(), 1e-15);
    EXPECT_NEAR(back.lambda, -2.0, 1e-15);
  }
}

namespace {
// The local plane itself, undefined right of x = 0.3.
struct LeftOnly : ForwardTransformation {
  Stereographic plane{1};
  Vector2 operator()(const SphericalCycle& p) const override {
    const Vector2 q = plane(p);
    // The slack of 1e-12 keeps a point at x = 0.3 defined after the rounding of a trip through the
    // sphere. An undefined image is a default Vector2, whose coordinates are NaN.
    return q.x > 0.3 + 1e-12 ? Vector2() : q;
  }
};
}  // namespace

TEST(NumericalInverseTest, Newton2DDifferencesToTheLeftAtAnEdge) {
  const LeftOnly f;
  // The arguments are the image of the current point, the target and the current point in the
  // local plane. In that plane f is the identity, so its Jacobian is the unit matrix and one step
  // lands on the target; a difference taken to the right of 0.3 would be NaN.
  const Vector2 c(0.3, 0.2), step = Newton2D(c, Vector2(0.25, 0.1), c, f, f.plane);
  EXPECT_NEAR(step.x, 0.25, 1e-6);
  EXPECT_NEAR(step.y, 0.1, 1e-6);
  // A singular Jacobian answers c only on the target.
  struct Flat : ForwardTransformation {
    Vector2 operator()(const SphericalCycle&) const override { return Vector2(1, 1); }
  } flat;
  // Flat sends every point to (1, 1), so all differences are 0 and no step can be solved for: the
  // current point is the answer only if its image already equals the target.
  EXPECT_EQ(Newton2D(Vector2(1, 1), Vector2(1, 1), c, flat, f.plane), c);
  EXPECT_TRUE(Newton2D(Vector2(1, 1), Vector2(2, 1), c, flat, f.plane).IsNan());
}

TEST(NumericalInverseTest, SimpleInverter) {
  const auto p = std::make_shared<TestSinusoidal>();
  const SphericalCycle start(0.2, 0.3);
  const auto inverse = NewNumericalInverse(*p, start);
  const SphericalCycle same = (*inverse)((*p)(start));
  EXPECT_NEAR(same.phi, start.phi, 1e-15);
  EXPECT_NEAR(same.lambda, start.lambda, 1e-15);
  const SphericalCycle r = (*inverse)(Vector2(1.0, -0.5));
  EXPECT_NEAR(r.phi, -0.5, 1e-12);
  EXPECT_NEAR(r.lambda, 1.0 / std::cos(0.5), 1e-12);
  const auto half = std::make_shared<TestSinusoidal>(std::make_shared<TestSinusoidal::Counters>(), true);
  // The target (0.1, 0.1) is an ordinary one; it is the start that leaves this and the next
  // inverse without an answer. Latitude 2.0 below lies past pi/2.
  EXPECT_TRUE((*NewNumericalInverse(*half, SphericalCycle(0, 2.0)))(Vector2(0.1, 0.1)).IsNan());
  EXPECT_TRUE((*NewNumericalInverse(*p, SphericalCycle(2.0, 0)))(Vector2(0.1, 0.1)).IsNan());
}

TEST(NumericalInverseTest, NullInterceptorsPassThrough) {
  const auto p = std::make_shared<TestSinusoidal>();
  const auto f = NewNullForwardInterceptor();
  const SphericalCycle s(0.1, 0.2);
  EXPECT_EQ((*f)(s, *p), (*p)(s));
  EXPECT_EQ((*f)(s), s);
  EXPECT_FALSE(f->Warps() || f->Reverses() || !f->Clone());
  const auto i = NewNullInverseInterceptor();
  EXPECT_EQ((*i)(Vector2(1, 2)), Vector2(1, 2));
  EXPECT_NEAR((*i)(Vector2(0.1, 0.1), *p).phi, 0.1, 1e-12);
}

TEST(NumericalInverseTest, ErrorIsRelativeWithAFlooredDenominator) {
  EXPECT_EQ(InverseError(Vector2(1, 2), Vector2(1, 2)), 0);
  EXPECT_TRUE(std::isnan(InverseError(Vector2(), Vector2(0, 0))));
  // The squared distance is 4, over 16 = (3 + 1)^2.
  EXPECT_DOUBLE_EQ(InverseError(Vector2(3, 0), Vector2(1, 0)), 4.0 / 16);
  // Squared distance 1e-14 over the floor 1e-12. Without a floor the ratio would be 1 however near
  // the origin the two points were. The third argument of the next call replaces the floor: 1e-6 /
  // 1e-2 = 1e-4.
  EXPECT_DOUBLE_EQ(InverseError(Vector2(1e-7, 0), Vector2(0, 0)), 1e-2);
  EXPECT_DOUBLE_EQ(InverseError(Vector2(1e-3, 0), Vector2(0, 0), 1e-2), 1e-4);
}

TEST(NumericalInverseTest, RepeatedTargetSkipsTheSamplesBannedBefore) {
  const auto p = std::make_shared<TestSinusoidal>();
  const auto tree = p->GetProjectionShared()->GetDensityTree(p.get());
  // The sample starts the inverter evaluates.
  struct Starts : ForwardTransformation {
    const TestSinusoidal* p;
    const DensityTree* tree;
    mutable std::vector<std::pair<double, double>> seen;
    Vector2 operator()(const SphericalCycle& s) const override {
      // Only an exact match with a sample counts as a start, so the points Newton's steps reach in
      // between are not recorded.
      for (const OrderedPair& sample : tree->Samples())
        if (sample.source.phi == s.phi && sample.source.lambda == s.lambda) seen.emplace_back(s.phi, s.lambda);
      return (*p)(s);
    }
  } starts;
  starts.p = p.get();
  starts.tree = tree.get();
  auto factory = std::make_shared<TreeFactory>();
  factory->p = p;
  factory->shared = p->GetProjectionShared();
  TransformationInverter inverse(starts, factory);
  const Vector2 off(0, 2.5);
  EXPECT_TRUE(inverse(off).IsNan());
  const auto first = starts.seen;
  starts.seen.clear();
  EXPECT_TRUE(inverse(off).IsNan());
  // Asserted before the loop, which would pass without comparing anything if either list were
  // empty. Twelve starts are tried per call, and the second twelve must share none with the first.
  ASSERT_EQ(first.size(), 12u);
  ASSERT_EQ(starts.seen.size(), 12u);
  for (const auto& s : starts.seen) EXPECT_EQ(std::count(first.begin(), first.end(), s), 0);
}
