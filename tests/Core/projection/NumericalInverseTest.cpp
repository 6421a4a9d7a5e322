#include "NumericalInverse.h"

#include <gtest/gtest.h>

#include "Datum.h"
#include "FullProjection.h"
#include "ProjectionManager.h"
#include "TestProjections.h"
#include "VrmRandom.h"

namespace {

// Inverts a projection through a TransformationInverter of its own tree.
struct TreeFactory : DensityTreeFactory {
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
      if (std::fabs(x) >= vrm::pi * std::cos(y)) continue;
      const SphericalCycle r = inverse(Vector2(x, y)), a = TestSinusoidal::Analytic(Vector2(x, y));
      worst = std::max({worst, std::fabs(r.phi - a.phi), std::fabs(r.lambda - a.lambda)});
    }
  EXPECT_LT(worst, 1e-9);
  const auto random = VrmRandom::Initialize(7);
  worst = 0;
  for (int i = 0; i < 2000; ++i) {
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
  EXPECT_NEAR(north(SphericalCycle(phi, 0)).y, (1 + std::sin(-phi)) / t, 1e-9 * (2 / t));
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
    return q.x > 0.3 + 1e-12 ? Vector2() : q;
  }
};
}  // namespace

TEST(NumericalInverseTest, Newton2DDifferencesToTheLeftAtAnEdge) {
  const LeftOnly f;
  const Vector2 c(0.3, 0.2), step = Newton2D(c, Vector2(0.25, 0.1), c, f, f.plane);
  EXPECT_NEAR(step.x, 0.25, 1e-6);
  EXPECT_NEAR(step.y, 0.1, 1e-6);
  // A singular Jacobian answers c only on the target.
  struct Flat : ForwardTransformation {
    Vector2 operator()(const SphericalCycle&) const override { return Vector2(1, 1); }
  } flat;
  EXPECT_EQ(Newton2D(Vector2(1, 1), Vector2(1, 1), c, flat, f.plane), c);
  EXPECT_TRUE(Newton2D(Vector2(1, 1), Vector2(2, 1), c, flat, f.plane).IsNan());
}

namespace {
// The plate carrée, cut at the meridian of +-180 degrees.
struct PlateCarree : ForwardTransformation {
  Vector2 operator()(const SphericalCycle& p) const override { return Vector2(p.lambda, p.phi); }
};
}  // namespace

// On either side of the cut the step from a point on it meets a target beside it: the difference
// toward the cut shrinks in vain and the other side's is taken at full size.
TEST(NumericalInverseTest, Newton2DStepsFromEitherSideOfTheCut) {
  const PlateCarree f;
  for (const double phi : {-72.0, -30.0, 66.0})
    for (const double side : {-1.0, 1.0}) {
      SCOPED_TRACE(testing::Message() << phi << " " << side);
      const SphericalCycle s(phi * vrm::toRadians, side * vrm::pi);
      const Stereographic plane = Stereographic::Of(s);
      const Vector2 c = plane(s), target(side * (vrm::pi - 0.01), s.phi - 0.005);
      const Vector2 step = Newton2D(f(s), target, c, f, plane);
      ASSERT_FALSE(step.IsNan());
      EXPECT_LT((f(plane(step)) - target).Length(), 1e-3);
    }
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
  EXPECT_DOUBLE_EQ(InverseError(Vector2(3, 0), Vector2(1, 0)), 4.0 / 16);
  EXPECT_DOUBLE_EQ(InverseError(Vector2(1e-7, 0), Vector2(0, 0)), 1e-2);
  EXPECT_DOUBLE_EQ(InverseError(Vector2(1e-3, 0), Vector2(0, 0), 1e-2), 1e-4);
}

// A target asked again is searched from the same starts in the same order: what an earlier call
// banned never decides whether it inverts.
TEST(NumericalInverseTest, ARepeatedTargetTakesTheSameStarts) {
  const auto p = std::make_shared<TestSinusoidal>();
  const auto tree = p->GetProjectionShared()->GetDensityTree(p.get());
  // The sample starts the inverter evaluates.
  struct Starts : ForwardTransformation {
    const TestSinusoidal* p;
    const DensityTree* tree;
    mutable std::vector<std::pair<double, double>> seen;
    Vector2 operator()(const SphericalCycle& s) const override {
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
  ASSERT_EQ(first.size(), 12u);
  EXPECT_EQ(starts.seen, first);
}

namespace {

// A forward whose image creeps toward the target by just more than the least improvement the
// iteration takes, for ever: each new point (one not within a difference step of the last)
// comes 1e-9 nearer, with the local plane's own slope between.
struct Creeping : ForwardTransformation {
  Stereographic plane{1};
  Vector2 target{1, 0};
  mutable Vector2 base;
  mutable int bases = 0;
  Vector2 operator()(const SphericalCycle& s) const override {
    const Vector2 q = plane(s);
    if (base.IsNan() || (q - base).LengthSquared() > 4e-10) {
      base = q;
      ++bases;
    }
    return target + Vector2(5e-4 - 1e-9 * bases, 0) + (q - base);
  }
};

}  // namespace

TEST(NumericalInverseTest, AnIterationThatImprovesForEverEndsAtTheCapWithNoLocation) {
  Creeping simple;
  EXPECT_TRUE((*NewNumericalInverse(simple, SphericalCycle(0.1, 1.2)))(simple.target).IsNan());
  EXPECT_GE(simple.bases, kInverterStepCap);

  const auto p = std::make_shared<TestSinusoidal>();
  Creeping general;
  TransformationInverter inverse(general, FactoryOf(p));
  EXPECT_TRUE(inverse(general.target).IsNan());
  EXPECT_GE(general.bases, kInverterStepCap);
}

TEST(NumericalInverseTest, AResultCountsOnlyWithinTheBoundOfItsTarget) {
  EXPECT_TRUE(WithinInverseBound(Vector2(1 + 0.9e-10, 0), Vector2(1, 0)));
  EXPECT_FALSE(WithinInverseBound(Vector2(1 + 1.1e-10, 0), Vector2(1, 0)));
  EXPECT_TRUE(WithinInverseBound(Vector2(0, 0.5e-10), Vector2(0, 0)));  // at least 1e-10
  EXPECT_TRUE(WithinInverseBound(Vector2(30 + 2e-9, 40), Vector2(30, 40)));  // scaled by |target|
  EXPECT_FALSE(WithinInverseBound(Vector2(vrm::Nan, 0), Vector2(1, 0)));

  // Just beyond the edge of the sinusoidal: within the bound the edge answers, beyond it nothing.
  const auto p = std::make_shared<TestSinusoidal>();
  TransformationInverter inverse(*p, FactoryOf(p));
  const double edge = vrm::pi * std::cos(0.5);
  const SphericalCycle near = inverse(Vector2(edge + 1e-11, 0.5));
  EXPECT_NEAR(near.phi, 0.5, 1e-9);
  EXPECT_NEAR(near.lambda, vrm::pi, 1e-9);
  for (double beyond : {1e-8, 1e-5, 1e-3}) EXPECT_TRUE(inverse(Vector2(edge + beyond, 0.5)).IsNan()) << beyond;
  TransformationInverter southward(*p, FactoryOf(p));
  EXPECT_TRUE(southward(Vector2(0.01, -vrm::piHalf - 1e-6)).IsNan());
}

// Where the local plane is singular (a pole line, along which the map is flat in latitude) or
// the map has a kink, the Newton iteration stalls short of the target; steps on the sphere
// close it, and a pole line inverts to the pole.
TEST(NumericalInverseTest, PoleLinesAndKinksOfRegisteredProjections) {
  const auto sphere = std::make_shared<const Datum>(DefaultSphericalDatum());
  const struct {
    const char* name;
    double phi, lambda;  // degrees
  } rows[] = {
      {"Collignon", -90, -120},  {"Collignon", -90, 45},   {"Collignon", -90, 170},
      {"Wagner IV", 90, 100},    {"Wagner IV", -90, -30},  {"Eckert II", 90, -150},
      {"Eckert II", -90, 60},    {"Eckert VI", -90, 135},  {"Nell", 90, -75},
      {"Hatano asymmetric", 90, 20}, {"Hatano asymmetric", -90, -160},
      {"McBryde-Thomas flat-pole sinusoidal", -90, 80},
      {"HEALPix", 72, 90},       {"HEALPix", -72, -90},    {"trapezoidal", 0, 100},
      {"trapezoidal", 0, -35},   {"Eckert I", 0, 150},     {"Eckert I", 0, -10},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.name << " " << r.phi << " " << r.lambda);
    const auto f = GetProjectionByName(UTF8String(r.name))->DefaultAspect();
    const auto full = NewFullProjection(
        f->New(sphere, f->DefaultCenter(), f->DefaultCenter(), f->GetDefaultParameters()), sphere);
    full->SetForwardComputation(NewNullForwardInterceptor());  // inverted numerically
    const SphericalCycle s(r.phi * vrm::toRadians, r.lambda * vrm::toRadians);
    const Vector2 target = (*full)(s);
    const SphericalCycle back = (*full)(target);
    ASSERT_FALSE(back.IsNan());
    EXPECT_TRUE(WithinInverseBound((*full)(back), target));
    if (std::fabs(r.phi) == 90)
      EXPECT_EQ(back.phi, s.phi);
    else
      EXPECT_NEAR(back.phi, s.phi, 1e-9);
    EXPECT_NEAR(back.lambda, s.lambda, 1e-9);
  }
}

// Images of the edge meridians, where the local plane's difference toward the cut crosses it, or
// the last Newton step does and its image jumps to the far edge: each is in range and inverts to
// its own point, not NaN.
TEST(NumericalInverseTest, ImagesOfTheCutOfRegisteredProjections) {
  const auto sphere = std::make_shared<const Datum>(DefaultSphericalDatum());
  const struct {
    const char* name;
    double phi, lambda;  // degrees
  } rows[] = {
      {"Aitoff", -72, -180}, {"Aitoff", -66, -180}, {"Aitoff", 66, -180},
      {"kiss", -66, -180}, {"kiss", -78, -180}, {"kiss", -66, 180},
      {"Dravec-Snyder pointed-pole", -69, -180}, {"Dravec-Snyder pointed-pole", 69, -180},
      {"Dravec-Snyder pointed-pole", -75, -180}, {"Dravec-Snyder pointed-pole", 75, -180},
      {"van der Grinten IV", -63, -180},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.name << " " << r.phi << " " << r.lambda);
    const auto f = GetProjectionByName(UTF8String(r.name))->DefaultAspect();
    const auto p = f->New(sphere, f->DefaultCenter(), f->DefaultCenter(), f->GetDefaultParameters());
    const SphericalCycle s(r.phi * vrm::toRadians, r.lambda * vrm::toRadians);
    const Vector2 target = (*p)(s);
    EXPECT_TRUE(p->InRange(target));
    const SphericalCycle back = (*p)(target);
    EXPECT_FALSE(back.IsNan());
    EXPECT_NEAR(back.phi, s.phi, 1e-10);
    EXPECT_NEAR(back.lambda, s.lambda, 1e-10);
  }
}

namespace {
// The sinusoidal's closed-form first partials: x = lambda cos phi, y = phi.
class SinusoidalPartials : public ClosedFormPartials {
 public:
  using ClosedFormPartials::ClosedFormPartials;
  std::shared_ptr<IProjectionAnalyzer> Clone() const override { return std::make_shared<SinusoidalPartials>(*this); }

 protected:
  void FirstPartials(const Spherical& p, double d[4]) const override {
    d[0] = -p.lambda * std::sin(p.phi);
    d[1] = std::cos(p.phi);
    d[2] = 1;
    d[3] = 0;
  }
};
}  // namespace

// Closed-form partials give each Newton step its Jacobian without differences: the same
// answers for fewer forward evaluations, at the pole of the local plane too.
TEST(NumericalInverseTest, ClosedFormPartialsNeedFewerEvaluations) {
  const auto p = std::make_shared<TestSinusoidal>();
  TransformationInverter differences(*p, FactoryOf(p));
  TransformationInverter closedForm(*p, FactoryOf(p), std::make_shared<SinusoidalPartials>(*p, 0));
  EXPECT_FALSE(ClosedFormPartialsOf(NewProjectionAnalyzer(*p, 0)));
  EXPECT_TRUE(ClosedFormPartialsOf(std::make_shared<SinusoidalPartials>(*p, 0)));
  double worst = 0;
  for (double phi = -89.5; phi <= 89.5; phi += 0.5)
    for (double lambda = -179.5; lambda <= 179.5; lambda += 7.5) {
      const SphericalCycle s(phi * vrm::toRadians, lambda * vrm::toRadians);
      const Vector2 target = (*p)(s);
      const SphericalCycle a = differences(target), b = closedForm(target);
      ASSERT_FALSE(b.IsNan()) << phi << " " << lambda;
      EXPECT_TRUE(WithinInverseBound((*p)(b), target));
      worst = std::max({worst, std::fabs(b.phi - s.phi), std::fabs(b.lambda - s.lambda), std::fabs(a.phi - b.phi)});
    }
  EXPECT_LT(worst, 1e-9);
  for (const double phi : {vrm::piHalf, -vrm::piHalf}) {
    const SphericalCycle pole = closedForm((*p)(SphericalCycle(phi, 0.3)));
    EXPECT_EQ(pole.phi, phi);
  }
  EXPECT_LT(closedForm.Evaluations() * 3, differences.Evaluations() * 2)
      << closedForm.Evaluations() << " against " << differences.Evaluations();
}

namespace {
// The sinusoid's closed-form inverse as a class's start, with no answer right of `cut`.
struct SinusoidStart : InverseTransformation {
  double cut = 1.0;
  SphericalCycle operator()(const Vector2& v) const override {
    return v.x > cut ? SphericalCycle() : TestSinusoidal::Analytic(v);
  }
};
}  // namespace

// Along a scan line the class's start comes before the prediction from the last answers: where
// its image meets the target it is the answer, after one evaluation; where it has none, the
// prediction still serves.
TEST(NumericalInverseTest, TheClassStartComesBeforeTheScanLinesPrediction) {
  const auto p = std::make_shared<TestSinusoidal>();
  const auto start = std::make_shared<SinusoidStart>();
  TransformationInverter inverse(*p, FactoryOf(p), std::make_shared<SinusoidalPartials>(*p, 0), start);
  int started = 0, predicted = 0;
  uint64_t predictedEvaluations = 0;
  for (double y = -1.25; y <= 1.25; y += 0.125)
    for (double x = -2.5; x <= 2.5; x += 0.01) {
      const Vector2 v(x, y);
      if (std::fabs(x) >= 0.99 * vrm::pi * std::cos(y)) continue;
      const uint64_t before = inverse.Evaluations();
      const SphericalCycle r = inverse(v), s = (*start)(v);
      ASSERT_FALSE(r.IsNan()) << x << " " << y;
      ASSERT_TRUE(WithinInverseBound((*p)(r), v)) << x << " " << y;
      if (!s.IsNan() && ExactImage((*p)(s), v)) {
        ++started;
        EXPECT_EQ(inverse.Evaluations() - before, 1u) << x << " " << y;
        EXPECT_EQ(r.phi, s.phi) << x << " " << y;
        EXPECT_EQ(r.lambda, s.lambda) << x << " " << y;
      } else if (s.IsNan()) {
        ++predicted;
        predictedEvaluations += inverse.Evaluations() - before;
      }
    }
  EXPECT_GT(started, 2000);
  EXPECT_GT(predicted, 500);
  EXPECT_LT(double(predictedEvaluations) / predicted, 3.0);
}

namespace {
// The local plane with its image rounded to steps of 1e-9: Newton's steps stall on the step of
// images nearest the target, short of a target between them.
struct Quantized : ForwardTransformation {
  Stereographic plane{1};
  Vector2 operator()(const SphericalCycle& s) const override {
    const Vector2 q = plane(s);
    return Vector2(std::round(q.x * 1e9) * 1e-9, std::round(q.y * 1e9) * 1e-9);
  }
};
}  // namespace

// A step that no longer lowers the error ends the iteration with an answer only where the image
// already lies within the inverse bound: 3e-10 off the nearest image, the stalled point's relative
// error is far below the convergence threshold, yet the inverters answer nothing; 4e-11 off, they
// answer with the stalled point.
TEST(NumericalInverseTest, AStalledStepEndsWithAnAnswerOnlyWithinTheBound) {
  const Quantized f;
  const auto p = std::make_shared<TestSinusoidal>();
  const Vector2 image(0.3, 0.2);
  for (const double off : {3e-10, -3e-10, 4e-11, -4e-11}) {
    SCOPED_TRACE(off);
    const Vector2 target(image.x + off, image.y);
    const bool within = std::fabs(off) < kInverseBound;
    // The stalled point's error passes the iteration's convergence test either way.
    EXPECT_LT(InverseError(image, target), 1e-7);
    TransformationInverter inverse(f, FactoryOf(p));
    const SphericalCycle simple = (*NewNumericalInverse(f, f.plane(Vector2(0.29, 0.21))))(target);
    for (const SphericalCycle& r : {inverse(target), simple}) {
      ASSERT_EQ(r.IsNan(), !within);
      if (within) EXPECT_TRUE(WithinInverseBound(f(r), target));
    }
  }
}

// The inverter's history may pick a start but never decides whether a target inverts: a sequence
// of targets inverted on one object, on another in the reverse order and each on a fresh object
// inverts in all three or in none, and the answers agree within 1e-12 rad.
TEST(NumericalInverseTest, TheHistoryNeverDecides) {
  const auto sphere = std::make_shared<const Datum>(DefaultSphericalDatum());
  const struct {
    const char* name;
    std::vector<std::pair<double, double>> points;  // degrees
  } rows[] = {
      {"van der Grinten I", {{-0.001, 0}, {0.001, 0}, {30, 100}, {-89.999, 180}, {0, -180}, {60, -0.001}}},
      {"Putniṇš P6´", {{-90, 0.001}, {-89.999, 10}, {0, 0}, {45, 170}, {89.999, -180}}},
      {"Hufnagel III", {{-89.999, -175}, {89.999, 5}, {10, 20}, {-45, -90}}},
      {"Dietrich-Kitada", {{6, 0}, {-6, 0}, {-89.999, 90}, {30, 179.999}, {0, 0.001}}},
      {"Adams world in a square II", {{90, 45}, {3.5, 158.5}, {-60, -179.999}, {0, 0}}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const auto f = GetProjectionByName(UTF8String(r.name))->DefaultAspect();
    const auto make = [&] { return f->New(sphere, f->DefaultCenter(), f->DefaultCenter(), f->GetDefaultParameters()); };
    const auto forward = make(), backward = make();
    std::vector<Vector2> targets;
    for (const auto& [lat, lon] : r.points) targets.push_back((*forward)(SphericalCycle(lat * vrm::toRadians, lon * vrm::toRadians)));
    const size_t n = targets.size();
    std::vector<SphericalCycle> inOrder(n), reversed(n), fresh(n);
    for (size_t i = 0; i < n; ++i) inOrder[i] = (*forward)(targets[i]);
    for (size_t i = n; i-- > 0;) reversed[i] = (*backward)(targets[i]);
    for (size_t i = 0; i < n; ++i) fresh[i] = (*make())(targets[i]);
    for (size_t i = 0; i < n; ++i) {
      SCOPED_TRACE(testing::Message() << r.points[i].first << " " << r.points[i].second);
      for (const SphericalCycle& other : {reversed[i], fresh[i]}) {
        ASSERT_EQ(inOrder[i].IsNan(), other.IsNan());
        if (inOrder[i].IsNan()) continue;
        EXPECT_NEAR(inOrder[i].phi, other.phi, 1e-12);
        if (std::fabs(inOrder[i].phi) != vrm::piHalf)
          EXPECT_NEAR(std::remainder(inOrder[i].lambda - other.lambda, 2 * vrm::pi), 0, 1e-12);
      }
    }
  }
}
