/*
 * Tests the wrapper that NewFullProjection puts around a projection, mostly by comparing its
 * answers with those of the bare projection for the same input. Each test adds one kind of stage
 * to the wrapper (interceptors, a transform of the plane, a domain restriction, a crop rectangle)
 * and checks both the projected points and what the wrapper then reports about itself. The order
 * of calls within a test matters, since later expectations rest on the stages set before.
 */
#include "FullProjection.h"

#include <gtest/gtest.h>

#include "IPlanePath.h"
#include "TestProjections.h"
#include "VrmRandom.h"

namespace {

// A mirror in x that also stretches: warps and reverses.
struct StretchMirror : Vector2Transform {
  // Takes (1, 0) to (-2, 0). The determinant is -2: its sign is the reversal, its size the change
  // of area.
  Vector2 operator()(const Vector2& p) const override { return Vector2(-2 * p.x, p.y); }
  bool Warps() const override { return true; }
  bool Reverses() const override { return true; }
};

// A pass-through interceptor that reports a reversal.
struct ReversingInterceptor : NullForwardInterceptor {
  // Returns this type, so that a cloned projection goes on reporting the reversal.
  std::shared_ptr<ForwardInterceptor> Clone() const override { return std::make_shared<ReversingInterceptor>(); }
  bool Reverses() const override { return true; }
};

}  // namespace

TEST(FullProjectionTest, UnconfiguredAnswersAsTheProjection) {
  const auto p = std::make_shared<TestAnalyticSinusoidal>();
  const auto full = NewFullProjection(p, nullptr);
  const SphericalCycle s(0.4, -1.2);
  EXPECT_EQ((*full)(s), (*p)(s));
  EXPECT_TRUE(full->HasInverse());
  EXPECT_TRUE(full->IsAuthalic());
  EXPECT_EQ((*full)(Vector2(0.5, 0.25)), (*p)(Vector2(0.5, 0.25)));
  // Pointers are compared: without stages of its own the wrapper shares the projection's analyzer
  // and does not build another.
  EXPECT_EQ(full->GetAnalyzer().get(), p->GetAnalyzer().get());
  EXPECT_EQ(full->GetBounds(), p->GetBounds());
  EXPECT_EQ(full->Get(), p);
}

TEST(FullProjectionTest, ForwardInterceptorForcesTheNumericalInverse) {
  const auto p = std::make_shared<TestAnalyticSinusoidal>();
  const auto full = NewFullProjection(p, nullptr);
  // Even an interceptor that changes nothing ends the use of the analytic inverse, which would not
  // undo an interceptor's work. Planar points are then inverted numerically.
  full->SetForwardComputation(NewNullForwardInterceptor());
  EXPECT_FALSE(full->HasInverse());
  double worst = 0;
  for (double y = -1.4; y <= 1.4; y += 0.2)
    for (double x = -2.5; x <= 2.5; x += 0.01) {
      const Vector2 v(x, y);
      // Leaves out points beyond the sinusoidal's outline, |x| = pi cos y, which have no inverse.
      // At y = 1.4 the half-width is only about 0.53.
      if (std::fabs(x) >= vrm::pi * std::cos(y)) continue;
      const SphericalCycle r = (*full)(v), a = (*p)(v);
      worst = std::max({worst, std::fabs(r.phi - a.phi), std::fabs(r.lambda - a.lambda)});
    }
  const auto random = VrmRandom::Initialize(11);
  for (int i = 0; i < 1000; ++i) {
    // The arcsine of a uniform number spreads the points evenly over the sphere; the factors 0.999
    // and 3.14 keep them off the poles and the edge.
    const SphericalCycle s(std::asin(2 * VrmRandom::Number(*random) - 1) * 0.999,
                           (2 * VrmRandom::Number(*random) - 1) * 3.14);
    const SphericalCycle r = (*full)((*full)(s)), a = (*p)((*p)(s));
    worst = std::max({worst, std::fabs(r.phi - a.phi), std::fabs(r.lambda - a.lambda)});
  }
  EXPECT_LT(worst, 1e-9);
  const SphericalCycle origin = (*full)(Vector2(0, 0));
  EXPECT_NEAR(origin.phi, 0, 1e-12);
  EXPECT_NEAR(origin.lambda, 0, 1e-12);
  // With an interceptor for each direction the analytic inverse is in use again, hence the exact
  // equality below.
  full->SetInverseComputation(NewNullInverseInterceptor());
  EXPECT_TRUE(full->HasInverse());
  EXPECT_EQ((*full)(Vector2(0.5, 0.25)), (*p)(Vector2(0.5, 0.25)));
}

TEST(FullProjectionTest, WarpingAndReversing) {
  const auto p = std::make_shared<TestAnalyticSinusoidal>();
  const auto full = NewFullProjection(p, nullptr);
  full->SetForwardBackTransform(std::make_shared<StretchMirror>());
  EXPECT_TRUE(full->Warps());
  EXPECT_FALSE(full->IsAuthalic() || full->IsConformal() || full->IsEquidistant() || full->HasPartials());
  EXPECT_TRUE(full->Reverses());
  full->SetForwardComputation(std::make_shared<ReversingInterceptor>());
  // Two reversals cancel: the mirror's and the interceptor's.
  EXPECT_FALSE(full->Reverses());
  // The sinusoidal puts longitude 1 on the equator at x = 1, and the mirror takes that to -2.
  EXPECT_EQ((*full)(SphericalCycle(0, 1)).x, -2);
  // Outlines follow into the final plane.
  const auto first = *full->GetBounds()->front()->begin();
  // The middle of the first outline segment lies on the equator at the edge x = -pi, which the
  // mirror takes to 2 pi.
  EXPECT_NEAR(first->F(UnitParameter(0.5)).x, 2 * vrm::pi, 1e-12);
  // A nested full projection passes its warping and reversal on.
  const auto outer = NewFullProjection(full, nullptr);
  EXPECT_TRUE(outer->Warps());
  EXPECT_FALSE(outer->Reverses());
  EXPECT_NE(outer->GetAnalyzer().get(), full->GetAnalyzer().get());
}

TEST(FullProjectionTest, DomainRestriction) {
  const auto full = NewFullProjection(std::make_shared<TestAnalyticSinusoidal>(), nullptr);
  // They differ only in longitude; the region set below ends at 0.5.
  const SphericalCycle inside(0.1, 0.1), outside(0.1, 1.0);
  // Restricting without a path restricts nothing: the region map is the globe.
  full->RestrictDomain(true);
  EXPECT_FALSE((*full)(outside).IsNan());
  full->SetDomainRestrictionPath(
      TrapezoidalBoundary(vrm::Latitude(0), vrm::Longitude(0), vrm::Latitude(0.5), vrm::Longitude(0.5)));
  EXPECT_TRUE(full->GetDomainRestriction());
  EXPECT_TRUE((*full)(outside).IsNan());
  EXPECT_FALSE((*full)(inside).IsNan());
  // The second argument overrides the setting for one call: false projects the point although the
  // restriction is on.
  EXPECT_FALSE((*full)(outside, false).IsNan());
  EXPECT_TRUE((*full)(outside, true).IsNan());
  EXPECT_FALSE(full->InDomain(outside));
  EXPECT_TRUE(full->InDomain(inside));
  EXPECT_TRUE(full->ApplyForwardTransforms(outside).IsNan());
  // An empty path turns the restriction off.
  full->SetDomainRestrictionPath(nullptr);
  EXPECT_FALSE(full->GetDomainRestriction());
  EXPECT_FALSE((*full)(outside).IsNan());
  // The result is the state reached, not the one asked for: with no path left the restriction
  // stays off.
  EXPECT_FALSE(full->RestrictDomain(true));
  EXPECT_FALSE((*full)(outside, true).IsNan());
}

TEST(FullProjectionTest, CropRectangle) {
  const auto full = NewFullProjection(std::make_shared<TestAnalyticSinusoidal>(), nullptr);
  EXPECT_TRUE(std::isnan(full->CropRect().x0));
  full->SetCropRect(Rect2(0, 0, 1, 1));
  EXPECT_EQ(full->CropRect(), Rect2(0, 0, 1, 1));
  // One NaN edge turns cropping off, and all four edges then read as NaN, so testing any one is
  // enough.
  full->SetCropRect(Rect2(0, vrm::Nan, 2, 2));
  const Rect2 off = full->CropRect();
  EXPECT_TRUE(std::isnan(off.x0) && std::isnan(off.y0) && std::isnan(off.x1) && std::isnan(off.y1));
}

TEST(FullProjectionTest, CloneSharesTheTreeAndMakesItsOwnInverse) {
  const auto p = std::make_shared<TestAnalyticSinusoidal>();
  const auto full = NewFullProjection(p, nullptr);
  full->SetForwardComputation(NewNullForwardInterceptor());
  (*full)(Vector2(0.3, 0.3));
  // Read after the planar call above, so that clones made for the numerical inverse are already
  // counted.
  const int afterBuild = p->Count()->clones;
  const auto clone = std::dynamic_pointer_cast<FullProjection>(full->Clone());
  EXPECT_EQ(p->Count()->clones, afterBuild + 1);
  EXPECT_FALSE(clone->HasInverse());
  const SphericalCycle r = (*clone)(Vector2(0.3, 0.3));
  EXPECT_NEAR(r.phi, 0.3, 1e-12);
  // The clone's first inversion has happened by now and has not cloned the projection again.
  EXPECT_EQ(p->Count()->clones, afterBuild + 1);
  EXPECT_EQ(clone->GetProjectionShared()->GetDensityTree(nullptr), full->GetProjectionShared()->GetDensityTree(nullptr));
  EXPECT_EQ(clone->GetBounds(), full->GetBounds());
  // Interceptors are cloned, not shared, unlike the density tree and the bounds.
  EXPECT_NE(clone->ForwardComputation(), full->ForwardComputation());
}
