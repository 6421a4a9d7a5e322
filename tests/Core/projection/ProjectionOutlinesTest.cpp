/*
 * Checks the outlines that the path builders make from a projection's forward function, and the
 * search that finds the spin at a chosen centre. Recorder maps longitude and latitude straight to
 * x and y and logs its input, so a test can see both where an outline runs and which points the
 * search samples; TestSinusoidal adds a projection that can be cloned.
 */
#include "ProjectionOutlines.h"

#include <gtest/gtest.h>

#include <functional>

#include "BoundingPlaneCurves.h"
#include "IPlanePath.h"
#include "TestProjections.h"

namespace {

// Plate carree that records the points it is handed.
struct Recorder : ForwardTransformation {
  mutable std::vector<SphericalCycle> seen;
  Vector2 operator()(const SphericalCycle& p) const override {
    seen.push_back(p);
    return Vector2(p.lambda, p.phi);
  }
};

std::vector<BoundingPlaneCurves::CurvePtr> CurvesOf(const PlanePathListPtr& list) {
  EXPECT_EQ(list->size(), 1u);
  std::vector<BoundingPlaneCurves::CurvePtr> curves;
  for (const auto& c : *list->front()) curves.push_back(c);
  return curves;
}

// Samples the middle of the curve. A curve that is not a meridian gives NaN, which equals nothing,
// so the comparison in the loop fails instead of passing by chance.
double MeridianLongitude(const BoundingPlaneCurves::CurvePtr& c) {
  const auto* m = dynamic_cast<const BoundingPlaneCurves::Meridian*>(c.get());
  return m ? m->ParameterToPoint(UnitParameter(0.5)).lambda : vrm::Nan;
}

}  // namespace

TEST(ProjectionOutlinesTest, EasternMeridiansAndClosedPaths) {
  const Recorder plate;
  const auto sinusoidal = std::make_shared<TestSinusoidal>();
  struct Case {
    std::function<PlanePathListPtr(const ForwardTransformation*)> make;
    const ForwardTransformation* f;  // one whose curves join
    std::size_t curves, eastern;
    // The eastern edge lies just short of pi, by two steps of a double for the value ending in 922
    // and one for 927, and is compared exactly; the western edge is -pi itself.
    double lambda;
  } cases[] = {
      {GetCylindricPath, &plate, 4, 2, 3.1415926535897922},
      {GetPseudocylindricPath, sinusoidal.get(), 2, 1, 3.1415926535897922},
      {GetConicPath, sinusoidal.get(), 3, 1, 3.1415926535897922},
      {GetInvertedConicPath, &plate, 3, 2, 3.1415926535897927},
  };
  for (const auto& c : cases) {
    const auto curves = CurvesOf(c.make(c.f));
    ASSERT_EQ(curves.size(), c.curves);
    EXPECT_EQ(MeridianLongitude(curves[c.eastern]), c.lambda);
    EXPECT_EQ(MeridianLongitude(curves[0]), -vrm::pi);
  }
  const auto azimuthal = CurvesOf(GetAzimuthalPath(&plate));
  ASSERT_EQ(azimuthal.size(), 1u);
  EXPECT_EQ(azimuthal[0]->F(UnitParameter(0)), Vector2(vrm::pi, -vrm::piHalf));
  EXPECT_NEAR(azimuthal[0]->F(UnitParameter(0.5)).x, 0, 1e-15);
  EXPECT_TRUE(GetCylindricPath(&plate)->front()->IsClosed());
}

TEST(ProjectionOutlinesTest, OutlineOfACopyKeepsItsSourceAlive) {
  auto p = std::make_shared<TestSinusoidal>();
  const auto copy = p->Clone();
  const PlanePathListPtr bounds = copy->GetBounds();
  EXPECT_EQ(bounds, p->GetBounds());
  // The copy shares its source's outline, so the curves still call the source. Unless something
  // keeps it alive, F below would use a destroyed object.
  p.reset();
  const auto curves = CurvesOf(bounds);
  EXPECT_NEAR(curves[0]->F(UnitParameter(0.5)).x, -vrm::pi, 1e-15);
}

TEST(ProjectionOutlinesTest, NorthUpBaseHasSpinZero) {
  const auto p = std::make_shared<TestSinusoidal>();
  const ProjectionCenterSeeker seeker(p.get(), Spherical(0, 0));
  EXPECT_NEAR(seeker(0), 0, 1e-12);
  const ProjectionCenter c = SeekProjectionCenter(seeker);
  EXPECT_EQ(c.Phi(), 0);
  EXPECT_EQ(c.Lambda(), 0);
  EXPECT_NEAR(c.Spin(), 0, 1e-7);
}

TEST(ProjectionOutlinesTest, SeekerProbesNearThePolesAndTheAntimeridian) {
  Recorder r;
  const double nearNorth = vrm::piHalf - 5e-5;
  // Stepping 1e-4 north from here would cross the pole, 5e-5 away, so the seeker has to step
  // south.
  ProjectionCenterSeeker(&r, Spherical(nearNorth, 0))(0);
  ASSERT_EQ(r.seen.size(), 1u);
  EXPECT_NEAR(r.seen[0].phi, nearNorth - 1e-4, 1e-12);

  const auto probes = [&r](const Spherical& c) {
    r.seen.clear();
    SeekProjectionCenter(ProjectionCenterSeeker(&r, c));
    return std::vector<SphericalCycle>(r.seen.begin(), r.seen.begin() + 4);
  };
  // Near a pole the pair of latitude probes is moved, not shortened: it stays 2e-4 wide and ends
  // at the pole. The longitude pair instead wraps past pi.
  auto seen = probes(Spherical(nearNorth, 0));
  EXPECT_EQ(seen[0].phi, vrm::piHalf - 2e-4);
  EXPECT_EQ(seen[1].phi, vrm::piHalf);
  seen = probes(Spherical(-vrm::piHalf, 0));
  EXPECT_EQ(seen[0].phi, -vrm::piHalf);
  EXPECT_EQ(seen[1].phi, -vrm::piHalf + 2e-4);
  seen = probes(Spherical(0.2, vrm::pi));
  EXPECT_EQ(seen[2].lambda, vrm::pi - 1e-4);
  EXPECT_NEAR(seen[3].lambda, -vrm::pi + 1e-4, 1e-15);
}

TEST(ProjectionOutlinesTest, NoZeroGivesANaNSpin) {
  struct East : ForwardTransformation {
    Vector2 operator()(const SphericalCycle&) const override { return Vector2(1, 0); }
  } east;
  // The map is constant, so no spin solves the search; the centre's coordinates are still passed
  // on.
  const ProjectionCenter c = SeekProjectionCenter(ProjectionCenterSeeker(&east, Spherical(0.1, 0.2)));
  EXPECT_TRUE(std::isnan(c.Spin()));
  EXPECT_EQ(c.Phi(), 0.1);
}
