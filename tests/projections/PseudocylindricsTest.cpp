// The pseudocylindric family: the frame (cycle shift, Newton rule, copies, the
// registration table) and each projection against its reference values.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "IPlanePath.h"
#include "MessageOf.h"
#include "ProjectionManager.h"
#include "ProjectionParameters.h"
#include "Pseudocylindrics.h"

using namespace pseudocylindrics;

namespace {

const ProjectionCenter kCentre = OriginCentre();

std::shared_ptr<const Datum> Sphere() { return std::make_shared<const Datum>(DefaultSphericalDatum()); }

// A projection made by the descriptor's factory with its defaults, or with the given parameters.
std::shared_ptr<IProjection> Make(const IProjectionDescriptor& d,
                                  std::shared_ptr<const ProjectionParameterArray> parameters = nullptr) {
  const ProjectionFactoryPtr f = d.DefaultAspect();
  return f->New(Sphere(), kCentre, f->DefaultCenter(), parameters ? parameters : f->GetDefaultParameters());
}

template <class D>
std::shared_ptr<IProjection> Make() {
  return Make(D());
}

bool NoPointAt(const Vector2& v) { return std::isnan(v.x) && std::isnan(v.y); }
bool NoLocationAt(const SphericalCycle& s) { return std::isnan(s.phi) && std::isnan(s.lambda); }

// The outline is one closed path whose traced points are numbers; answers its number of curves.
std::size_t ClosedOutlineCurves(const IProjection& p) {
  const PlanePathListPtr bounds = p.GetBounds();
  if (!bounds || bounds->size() != 1 || !(*bounds)[0]->IsClosed()) {
    ADD_FAILURE() << "not one closed path";
    return 0;
  }
  const auto& path = (*bounds)[0];
  const Vector2 first = (*path->begin())->F(UnitInterval(0));
  Vector2 last;
  std::size_t n = 0;
  for (const auto& curve : *path) {
    ++n;
    for (double t : {0.0, 0.25, 0.5, 0.75, 1.0}) {
      last = curve->F(UnitInterval(t));
      EXPECT_FALSE(std::isnan(last.x) || std::isnan(last.y));
    }
  }
  EXPECT_NEAR(first.x, last.x, 1e-12);
  EXPECT_NEAR(first.y, last.y, 1e-12);
  return n;
}

}  // namespace

// ---- frame ----

TEST(PseudocylindricsTest, CycleLongitude) {
  const double pi = vrm::pi, l = vrm::piHalf;
  const struct {
    double lambda;
    int32_t cycle;
    double expected;
  } rows[] = {
      {l, 0, l},          {l, 1, l - 2 * pi},  {l, 2, l + 2 * pi},   {l, 3, l - 4 * pi},   {l, 4, l + 4 * pi},
      {-l, 1, -l + 2 * pi}, {-l, 2, -l - 2 * pi}, {-l, 3, -l + 4 * pi}, {0, 1, 2 * pi},      {pi, 0, pi},
      {-pi, 0, -pi},      {3 * pi, 0, -pi},    {-3 * pi, 0, -pi},    {1.5 * pi, 0, -l},    {-1, -1, -1},
  };
  for (const auto& r : rows) EXPECT_DOUBLE_EQ(CycleLongitude(r.lambda, r.cycle), r.expected) << r.lambda << " " << r.cycle;
  EXPECT_TRUE(std::isnan(CycleLongitude(vrm::Nan, 1)));
  EXPECT_TRUE(std::isnan(CycleLongitude(HUGE_VAL, 0)));
}

TEST(PseudocylindricsTest, NewtonRuleTakesOneStepMoreAndIsCapped) {
  // A linear f: the first step lands on the root, the second is within tolerance,
  // and one more follows it.
  int steps = 0;
  EXPECT_EQ(NewtonRule(1.0, kTolerance, [&](double t) { ++steps; return t - 0.25; }), 0.25);
  EXPECT_EQ(steps, 3);
  // A step that never shrinks ends at the cap.
  steps = 0;
  NewtonRule(1.0, kTolerance, [&](double) { ++steps; return 1.0; });
  EXPECT_EQ(steps, kNewtonStepCap);
  // A NaN ends the loop after its step.
  steps = 0;
  EXPECT_TRUE(std::isnan(NewtonRule(vrm::Nan, kTolerance, [&](double t) { ++steps; return t; })));
  EXPECT_EQ(steps, 1);
}

TEST(PseudocylindricsTest, SinusoidalForward) {
  const auto p = Make<SinusoidalDescriptor>();
  const double phi = vrm::pi / 3, lambda = vrm::piHalf;
  const struct {
    double phi, lambda;
    int32_t cycle;
    double x, y;
  } rows[] = {
      {phi, lambda, 1, -3 * vrm::pi / 4, phi},       // -2.356194490192345
      {phi, lambda, 2, 5 * vrm::pi / 4, phi},
      {phi, vrm::pi, 0, vrm::pi * std::cos(phi), phi},
      {phi, 3 * vrm::pi, 0, -vrm::pi * std::cos(phi), phi},
      {0, vrm::pi, 0, vrm::pi, 0},
      {2.0, 1.0, 0, std::cos(2.0), 2.0},  // beyond the pole, same formula
  };
  for (const auto& r : rows) {
    const Vector2 v = (*p)(SphericalCycle(r.phi, r.lambda, 0, r.cycle));
    EXPECT_NEAR(v.x, r.x, 4e-16 * std::fabs(r.x) + 1e-16) << r.phi << " " << r.lambda << " " << r.cycle;
    EXPECT_EQ(v.y, r.y);
  }
  EXPECT_TRUE(NoPointAt((*p)(SphericalCycle(vrm::Nan, 1))));
}

TEST(PseudocylindricsTest, SinusoidalInverse) {
  const auto p = Make<SinusoidalDescriptor>();
  const double n = vrm::Nan;
  const struct {
    double x, y, phi, lambda;  // NaN phi: no point
  } rows[] = {
      {vrm::pi, 0, 0, vrm::pi},
      {-vrm::pi, 0, 0, -vrm::pi},
      {vrm::pi + 1e-9, 0, n, n},
      {0, 1.6, n, n},
      {0, -1.6, n, n},
      {0, vrm::piHalf, n, n},  // the pole has no longitude: no point
      {1, vrm::piHalf, n, n},
      {n, 0, n, n},
      {0, n, n, n},
      {0.5, 0.5, 0.5, 0.5 / std::cos(0.5)},
  };
  for (const auto& r : rows) {
    const SphericalCycle s = (*p)(Vector2(r.x, r.y));
    if (std::isnan(r.phi)) {
      EXPECT_TRUE(NoLocationAt(s)) << r.x << " " << r.y;
    } else {
      EXPECT_EQ(s.phi, r.phi) << r.x << " " << r.y;
      EXPECT_NEAR(s.lambda, r.lambda, 1e-15) << r.x << " " << r.y;
    }
    EXPECT_EQ(s.height, 0);
    EXPECT_EQ(s.cycle, 0);
  }
}

TEST(PseudocylindricsTest, SinusoidalReportsTheFrame) {
  const auto p = Make<SinusoidalDescriptor>();
  EXPECT_EQ(p->GetVersion(), 768);
  EXPECT_EQ(p->CycleCount(), 0);
  EXPECT_TRUE(p->HasInverse());
  EXPECT_TRUE(p->HasPartials());
  EXPECT_TRUE(p->IsAuthalic());
  EXPECT_FALSE(p->IsConformal());
  // Pointed poles: two meridians, no pole lines.
  EXPECT_EQ(ClosedOutlineCurves(*p), 2u);
}

TEST(PseudocylindricsTest, ACopyOutlivesItsSource) {
  std::shared_ptr<IProjection> copy;
  {
    const auto p = Make<SinusoidalDescriptor>();
    copy = p->Clone();
  }
  EXPECT_EQ(ClosedOutlineCurves(*copy), 2u);
  const Vector2 v = (*copy)(SphericalCycle(0, 1));
  EXPECT_EQ(v.x, 1);
}

// ---- registration ----

TEST(PseudocylindricsTest, EveryMakerOfTheFamilyBuildsInAPrivateRegistry) {
  ProjectionRegistry registry(PseudocylindricMakers());
  EXPECT_NO_THROW(registry.EnsureSetup());
  for (const char* name : {"sinusoidal", "Sanson-Flamsteed", "Mercator equal-area"})
    EXPECT_EQ(registry.GetProjectionByName(UTF8String(name))->FullName(), UTF8String("sinusoidal")) << name;
}

TEST(PseudocylindricsTest, SinusoidalDescriptor) {
  const SinusoidalDescriptor d;
  EXPECT_EQ(d.GetVersion(), 768);
  EXPECT_EQ(d.FullName(), UTF8String("sinusoidal"));
  EXPECT_EQ(d.MenuName(), UTF8String("sinusoidal"));
  EXPECT_EQ(d.FamilyName(), UTF8String(""));
  EXPECT_EQ(d.ParentName(), UTF8String(""));
  EXPECT_TRUE(*d.ProjectionClass() == *NewPseudocylindric());
  ASSERT_EQ(d.Aspects()->Count(), 1u);
  const ProjectionFactoryPtr f = d.DefaultAspect();
  EXPECT_EQ(f->GetAspect()->GetProjectionAspect(), Aspect::ProjectionAspects::Equatorial);
  EXPECT_EQ(unsigned(f->GetTraits().Bits()), 0x0Bu);
  EXPECT_EQ(f->GetVersion(), 0);
  EXPECT_EQ(f->DefaultPolicy(), 0u);
  EXPECT_EQ(f->GetDefaultParameters()->size(), 0u);
  EXPECT_TRUE(f->DefaultCenter() == kCentre);
  EXPECT_EQ(f->GetMonikerCount(), 3u);
  EXPECT_EQ(f->GetMenuMoniker(1), UTF8String("Sanson-Flamsteed"));
}
