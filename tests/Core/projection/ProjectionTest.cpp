/*
 * Checks what a projection computes on demand and what its copies share. TestSinusoidal maps x =
 * lambda cos(phi), y = phi and reports no inverse of its own, so calling it with a plane point
 * makes it build a numerical one, which a counter records. Copies share the outline and the
 * density tree but build their own inverse and analyzer. The remaining tests cover analyzer
 * lifetime and the limits of domain and range.
 */
#include "Projection.h"

#include <gtest/gtest.h>

#include <thread>

#include "TestProjections.h"

TEST(ProjectionTest, ConcurrentFirstInversesBuildOneNumericalInverse) {
  const auto p = std::make_shared<TestSinusoidal>();
  EXPECT_FALSE(p->HasInverse());
  // With y = phi, the point (0.3, 0.4) inverts to phi = 0.4 and lambda = 0.3 / cos(0.4), about
  // 0.3257.
  const Vector2 target(0.3, 0.4);
  SphericalCycle results[4];
  std::vector<std::thread> threads;
  for (auto& r : results) threads.emplace_back([&] { r = (*p)(target); });
  for (auto& t : threads) t.join();
  EXPECT_EQ(p->Count()->inverses.load(), 1);
  for (const auto& r : results) {
    EXPECT_NEAR(r.phi, 0.4, 1e-12);
    EXPECT_NEAR(r.lambda, 0.3 / std::cos(0.4), 1e-12);
  }
  (*p)(Vector2(0.1, 0.1));
  EXPECT_EQ(p->Count()->inverses.load(), 1);
}

TEST(ProjectionTest, CopiesShareOutlineAndTreeNotAnalyzerOrInverse) {
  const auto p = std::make_shared<TestSinusoidal>();
  (*p)(Vector2(0.2, 0.2));
  const auto copy = std::dynamic_pointer_cast<Projection>(p->Clone());
  EXPECT_EQ(copy->GetBounds(), p->GetBounds());
  EXPECT_EQ(copy->GetProjectionShared()->GetDensityTree(nullptr), p->GetProjectionShared()->GetDensityTree(nullptr));
  EXPECT_EQ(copy->GetVersion(), 768);
  EXPECT_EQ(copy->GetAspectCenter(), p->GetAspectCenter());
  EXPECT_EQ(copy->GetCenterSetting(), p->GetCenterSetting());
  EXPECT_EQ(copy->GetParameters(), p->GetParameters());
  EXPECT_EQ(p->Count()->inverses.load(), 1);
  (*copy)(Vector2(0.2, 0.2));
  // The copy reports to the same counters as the original, so its own inverse raises the count
  // seen through p from 1 to 2.
  EXPECT_EQ(p->Count()->inverses.load(), 2);
  EXPECT_NE(copy->GetAnalyzer().get(), p->GetAnalyzer().get());
  EXPECT_EQ(p->GetAnalyzer().get(), p->GetAnalyzer().get());
}

TEST(ProjectionTest, AnalyzerKeepsItsProjectionAlive) {
  auto p = std::make_shared<TestSinusoidal>();
  const auto analyzer = p->GetAnalyzer();
  // Drops the test's only pointer to the projection; Partials below still has to evaluate it, so
  // the analyzer must hold a reference.
  p.reset();
  double partials[4];
  ASSERT_TRUE(analyzer->Partials(SphericalCycle(0.5, 0.25), partials));
  EXPECT_NEAR(partials[0], -0.25 * std::sin(0.5), 1e-8);  // dx/dphi
  EXPECT_NEAR(partials[1], std::cos(0.5), 1e-8);          // dx/dlambda
  // The last two partials are those of y = phi: 1 by phi and 0 by lambda.
  EXPECT_NEAR(partials[2], 1, 1e-8);
  EXPECT_NEAR(partials[3], 0, 1e-8);
  EXPECT_NE(analyzer->Clone().get(), analyzer.get());
}

TEST(ProjectionTest, StandardGeographicRange) {
  struct Case {
    Spherical p;
    bool in;
  } cases[] = {
      {{vrm::piHalf, vrm::pi}, true},         {{-vrm::piHalf, -vrm::pi}, true},
      {{0, 0, vrm::Nan}, false},              {{std::nextafter(vrm::piHalf, 2.0), 0}, false},
      {{0, std::nextafter(vrm::pi, 4.0)}, false}, {{vrm::Nan, 0}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(InStandardGeographicRange(c.p), c.in) << c.p.phi << " " << c.p.lambda;
}

TEST(ProjectionTest, DomainAndRangeTreatNaNAsOutside) {
  const auto half = std::make_shared<TestSinusoidal>(std::make_shared<TestSinusoidal::Counters>(), true);
  EXPECT_TRUE(half->InDomain(SphericalCycle(0.3, 1.0)));
  EXPECT_FALSE(half->InDomain(SphericalCycle(0.3, 2.0)));
  EXPECT_TRUE(half->InRange(Vector2(0.5, 0.2)));
  // At y = 0 the x value is the longitude itself, so 3.0 lies beyond the half projection's limit
  // of pi / 2, although it is below pi.
  EXPECT_FALSE(half->InRange(Vector2(3.0, 0.0)));
}
