/*
 * Checks how a parametric curve becomes runs of samples, a run being an unbroken list of parameter
 * and point pairs. Most tests hand PopulateParameterVectorList an empty array and a curve, either
 * a library line or circle or a lambda wrapped in FunctionCurve, and then inspect the runs. They
 * expect samples where the curve crosses a grid line at a half-integer coordinate, and a new run
 * where the curve jumps or comes back from an undefined stretch. The later tests drive seeding,
 * splitting and conversion directly on runs built by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <vector>

#include "CurveSampling.h"
#include "ThreadStuff.h"

namespace {

// Adapter that lets a test state a curve as a lambda over t. FImpl is protected, so samples are
// taken through the inherited F, as in curve.F(t) further down.
class FunctionCurve : public IParametricCurve {
 public:
  explicit FunctionCurve(std::function<Vector2(double)> f) : fF(std::move(f)) {}

 protected:
  Vector2 FImpl(UnitParameter t) const override { return fF(t); }

 private:
  std::function<Vector2(double)> fF;
};

// Strips a run to its parameters in list order, so a whole run can be compared with one exact
// vector equality.
std::vector<double> Ts(const ParameterVectorList& run) {
  std::vector<double> out;
  for (const auto& s : run) out.push_back(s.t);
  return out;
}

// Marks a point as undefined. NaN compares unequal even to itself, so the tests look for it with
// IsNan and not with ==.
const Vector2 kNan(vrm::Nan, vrm::Nan);

}  // namespace

// The grid lines lie at 0.5, 1.5, ..., 9.5, so with the two ends the run has 12 samples.
// Half-integers are exact in a double, which is why the x values can be compared without a
// tolerance.
TEST(CurveSampling, StraightLineGivesItsGridCrossings) {
  const auto line = NewLine(Vector2(0, 0), Vector2(10, 0));
  ParameterVectorListArray runs;
  PopulateParameterVectorList(runs, *line);
  // This has to be an ASSERT: with no run, the front() that follows would be undefined behaviour.
  ASSERT_EQ(runs.size(), 1u);
  const auto& run = *runs.front();
  std::vector<double> xs;
  // Starts below the parameter range so that the first sample, at t = 0, passes the strictly
  // increasing check.
  double lastT = -1;
  for (const auto& s : run) {
    xs.push_back(s.point.x);
    EXPECT_EQ(s.point.y, 0);
    EXPECT_GT(s.t.Value(), lastT);
    EXPECT_NEAR(s.t.Value(), s.point.x / 10, 1e-12);
    lastT = s.t;
  }
  std::vector<double> expected = {0};
  for (int k = 0; k < 10; ++k) expected.push_back(k + 0.5);
  expected.push_back(10);
  EXPECT_EQ(xs, expected);
}

// A segment that starts on a grid line must not find that same line again. From x = 0.5 the next
// sample is at 1.5, and going backwards from 3.5 it is at 2.5.
TEST(CurveSampling, SamplesOnAGridLineLookForTheNextLineAUnitOn) {
  struct Case {
    Vector2 from, to;
    std::vector<double> along;  // x of every kept sample, or y for the vertical segment
  };
  const Case cases[] = {
      {Vector2(0.5, 0.2), Vector2(3.5, 0.2), {0.5, 1.5, 2.5, 3.5}},
      {Vector2(3.5, 0.2), Vector2(0.5, 0.2), {3.5, 2.5, 1.5, 0.5}},
      {Vector2(0.2, -0.5), Vector2(0.2, -3.5), {-0.5, -1.5, -2.5, -3.5}},
  };
  for (const Case& c : cases) {
    ParameterVectorListArray runs;
    PopulateParameterVectorList(runs, *NewLine(c.from, c.to));
    ASSERT_EQ(runs.size(), 1u);
    const bool vertical = c.from.x == c.to.x;
    std::vector<double> along;
    for (const auto& s : *runs.front()) along.push_back(vertical ? s.point.y : s.point.x);
    EXPECT_EQ(along, c.along) << c.from << " to " << c.to;
  }
}

// The curve is still defined at exactly 0.4 and 0.6. Each run must therefore stop on the defined
// side of its boundary and come within 1e-7 of it, much closer than the grid crossings alone would
// bring it: x moves at 20 per unit of t, so those are 0.05 apart.
TEST(CurveSampling, UndefinedStretchSplitsTheRun) {
  const FunctionCurve curve([](double t) { return t > 0.4 && t < 0.6 ? kNan : Vector2(20 * t, 3); });
  ParameterVectorListArray runs;
  PopulateParameterVectorList(runs, curve);
  ASSERT_EQ(runs.size(), 2u);
  const auto& a = *runs.front();
  const auto& b = *runs.back();
  EXPECT_EQ(a.front().t.Value(), 0);
  EXPECT_NEAR(a.back().t.Value(), 0.4, 1e-7);
  EXPECT_LE(a.back().t.Value(), 0.4);
  EXPECT_NEAR(b.front().t.Value(), 0.6, 1e-7);
  EXPECT_GE(b.front().t.Value(), 0.6);
  EXPECT_EQ(b.back().t.Value(), 1);
  for (const auto* r : {&a, &b})
    for (const auto& s : *r) EXPECT_FALSE(s.IsNan());
}

// Covers a curve undefined at its start, at its end and at both. A cut end is trimmed and leaves
// no extra run behind, so one run is expected in each case.
TEST(CurveSampling, UndefinedEndsAreCutAtTheirBoundaries) {
  struct Case {
    double from, to;  // the curve is defined on [from, to] only
  };
  for (const Case c : {Case{0.3, 1}, Case{0, 0.7}, Case{0.25, 0.75}}) {
    const FunctionCurve curve([c](double t) { return t < c.from || t > c.to ? kNan : Vector2(30 * t, 0.2); });
    ParameterVectorListArray runs;
    PopulateParameterVectorList(runs, curve);
    ASSERT_EQ(runs.size(), 1u) << c.from << " " << c.to;
    const auto& run = *runs.front();
    ASSERT_FALSE(run.empty());
    EXPECT_LE(c.from, run.front().t.Value());
    EXPECT_NEAR(run.front().t.Value(), c.from, 1e-7) << c.from << " " << c.to;
    EXPECT_GE(c.to, run.back().t.Value());
    EXPECT_NEAR(run.back().t.Value(), c.to, 1e-7) << c.from << " " << c.to;
    for (const auto& s : run) EXPECT_FALSE(s.IsNan());
  }
}

// The curve is defined everywhere, but y leaps from 0 to 40 at t = 0.5. That parameter already
// belongs to the upper part, hence LT for the end of the first run and GE for the start of the
// second.
TEST(CurveSampling, JumpEndsOneRunAndStartsTheNext) {
  const FunctionCurve curve([](double t) { return Vector2(10 * t, t < 0.5 ? 0 : 40); });
  ParameterVectorListArray runs;
  PopulateParameterVectorList(runs, curve);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs.front()->back().point.y, 0);
  EXPECT_EQ(runs.back()->front().point.y, 40);
  EXPECT_LT(runs.front()->back().t.Value(), 0.5);
  EXPECT_GE(runs.back()->front().t.Value(), 0.5);
}

// x reaches 0.5 at t = 0.3 / 0.7, about 0.43, and y reaches 0.5 at t = 0.4 / 0.6, about 0.67. With
// the two ends that makes four samples, and the crossings must be stored in order of t even if one
// step spans both.
TEST(CurveSampling, DiagonalStepGetsBothCrossingsNearerFirst) {
  const auto diag = NewLine(Vector2(0.2, 0.1), Vector2(0.9, 0.7));  // crosses x = 0.5 and y = 0.5
  ParameterVectorListArray runs;
  PopulateParameterVectorList(runs, *diag);
  ASSERT_EQ(runs.size(), 1u);
  const auto& run = *runs.front();
  ASSERT_EQ(run.size(), 4u);
  auto it = run.begin();
  ++it;
  EXPECT_EQ(it->point.x, 0.5);  // x = 0.5 comes first along the segment
  const double t1 = it->t;
  ++it;
  EXPECT_EQ(it->point.y, 0.5);
  EXPECT_GT(it->t.Value(), t1);
}

// The check is made on the converted arrays, so it leaves open whether runs itself still holds a
// list of undefined samples.
TEST(CurveSampling, WholeCurveUndefinedGivesNothingDrawable) {
  const FunctionCurve curve([](double) { return kNan; });
  ParameterVectorListArray runs;
  PopulateParameterVectorList(runs, curve);
  EXPECT_TRUE(PointArrayifyParameterVectorListArray(runs)->empty());
}

TEST(CurveSampling, CircleStaysWithinAUnitOfItsSamples) {
  const auto c = NewCircle(Vector2(60, 0), 50, 0, vrm::twoPi);
  ParameterVectorListArray runs;
  PopulateParameterVectorList(runs, *c);
  ASSERT_EQ(runs.size(), 1u);
  const auto& run = *runs.front();
  // Consecutive kept samples lie in neighbouring grid cells.
  auto prev = run.begin();
  // The post-increment gives prev the old position before it moves on, so the body sees each
  // adjacent pair once.
  for (auto it = std::next(run.begin()); it != run.end(); prev = it++) {
    EXPECT_LE(std::fabs(it->point.x - prev->point.x), 1.0 + 1e-9);
    EXPECT_LE(std::fabs(it->point.y - prev->point.y), 1.0 + 1e-9);
    EXPECT_GE(it->t.Value(), prev->t.Value());
  }
}

// A fixed parameter step would fail on these curves. The first starts at speed 0 and reaches 3000
// in x at t = 1; the last climbs to 100 and falls back around t = 0.5 while x moves by only 1 in
// total. Fast motion must be refined into unit steps and not be mistaken for a jump.
TEST(CurveSampling, ContinuousCurvesOfChangingSpeedStayInOneRun) {
  const std::function<Vector2(double)> curves[] = {
      [](double t) { return Vector2(1000 * t * t * t, 3 * t); },
      [](double t) { return Vector2(200 * std::pow(t, 8), -40 * t); },
      [](double t) { return Vector2(80 * std::cos(7 * t * t), 80 * std::sin(7 * t * t)); },
      [](double t) { return Vector2(300 * t, 50 * std::sin(30 * t)); },
      [](double t) { return Vector2(t, 100 * std::exp(-2000 * (t - 0.5) * (t - 0.5))); },
  };
  for (std::size_t i = 0; i < std::size(curves); ++i) {
    const FunctionCurve curve(curves[i]);
    ParameterVectorListArray runs;
    PopulateParameterVectorList(runs, curve);
    ASSERT_EQ(runs.size(), 1u) << "curve " << i;
    const auto& run = *runs.front();
    EXPECT_EQ(run.front().t.Value(), 0) << "curve " << i;
    EXPECT_EQ(run.back().t.Value(), 1) << "curve " << i;
    for (auto prev = run.begin(), it = std::next(prev); it != run.end(); prev = it++) {
      EXPECT_LE(std::fabs(it->point.x - prev->point.x), 1 + 1e-9) << "curve " << i << " t " << it->t.Value();
      EXPECT_LE(std::fabs(it->point.y - prev->point.y), 1 + 1e-9) << "curve " << i << " t " << it->t.Value();
    }
  }
}

// The flag is already set when sampling starts, so the call must throw instead of finishing. It is
// declared before install and is therefore destroyed after it, so the installed pointer does not
// dangle.
TEST(CurveSampling, CancellationIsPolled) {
  volatile bool flag = true;
  scoped_thread_cancel_flag install(&flag);
  const auto line = NewLine(Vector2(0, 0), Vector2(100, 0));
  ParameterVectorListArray runs;
  EXPECT_THROW(PopulateParameterVectorList(runs, *line), cancel_exception);
}

// The seeds are the two ends plus two samples close to the start. Their spacing s is 0.01 on [0,
// 1], while on the short interval of length 0.015 it is 0.005, a third of the length, which keeps
// the inner samples inside.
TEST(InitializePoints, SeedsTheInterval) {
  const auto line = NewLine(Vector2(0, 0), Vector2(1, 0));
  ParameterVectorList run;
  InitializePoints(run, *line, 0.0, 1.0);
  EXPECT_EQ(Ts(run), (std::vector<double>{0, 0.01, 0.02, 1}));
  // Samples already in the list are kept and built upon, as the later cases show, so it must be
  // emptied before a fresh interval is seeded.
  run.clear();
  InitializePoints(run, *line, 0.5, 0.515);
  const auto ts = Ts(run);
  ASSERT_EQ(ts.size(), 4u);
  EXPECT_EQ(ts[0], 0.5);
  EXPECT_NEAR(ts[1], 0.505, 1e-15);
  EXPECT_NEAR(ts[2], 0.51, 1e-15);
  EXPECT_EQ(ts[3], 0.515);
  // Ends present, nothing between: only the two inner samples are added.
  run = {ParameterVector(0.0, line->F(0.0)), ParameterVector(1.0, line->F(1.0))};
  InitializePoints(run, *line, 0.0, 1.0);
  EXPECT_EQ(Ts(run), (std::vector<double>{0, 0.01, 0.02, 1}));
  // A sample at t0 + s/2 takes the second place; the third follows it by s.
  run = {ParameterVector(0.005, line->F(0.005))};
  // With s = 0.01 the result is 0, 0.005, 0.015, 1: both missing ends are added around the
  // existing sample.
  InitializePoints(run, *line, 0.0, 1.0);
  const auto shifted = Ts(run);
  ASSERT_EQ(shifted.size(), 4u);
  EXPECT_EQ(shifted[1], 0.005);
  EXPECT_NEAR(shifted[2], 0.015, 1e-15);
}

// The five samples lie at 0, 0.25, 0.5, 0.75 and 1, and the last two are undefined. Two splits in
// a row check that the position and the first and last iterators are carried over to the new run.
TEST(SplitPointList, DefinedAndUndefinedSplits) {
  const FunctionCurve curve([](double t) { return t > 0.5 ? kNan : Vector2(t, 0); });
  ParameterVectorListArray runs;
  auto run = std::make_shared<ParameterVectorList>();
  for (double t : {0.0, 0.25, 0.5, 0.75, 1.0}) run->push_back(ParameterVector(t, curve.F(t)));
  auto position = runs.insert(runs.end(), run);
  auto first = run->begin(), last = std::prev(run->end());
  // At a defined sample: the old run ends before it.
  auto current = std::next(run->begin());
  SplitPointList(runs, position, *run, curve, first, last, current, std::next(current));
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(Ts(*run), (std::vector<double>{0, 0.25}));
  EXPECT_EQ(first->t.Value(), 0.5);
  EXPECT_EQ(last->t.Value(), 1);
  // At an undefined sample: the old run is refined up to where the curve ends.
  auto second = *position;
  auto cur = second->begin();
  first = second->begin();
  last = std::prev(second->end());
  // The cut falls between 0.5, which is defined, and 0.75, which is not. The part split off starts
  // with an undefined sample.
  SplitPointList(runs, position, *second, curve, first, last, cur, std::next(cur));
  EXPECT_EQ(runs.size(), 3u);
  double lastDefined = -1;
  for (const auto& s : *second)
    if (!s.IsNan()) lastDefined = s.t;
  EXPECT_NEAR(lastDefined, 0.5, 1e-7);
  EXPECT_TRUE(first->IsNan());
}

TEST(CurveSampling, ArraysAndText) {
  ParameterVectorListArray runs;
  auto a = std::make_shared<ParameterVectorList>();
  a->push_back(ParameterVector(0.0, Vector2(1, 2)));
  a->push_back(ParameterVector(0.5, Vector2(3, 4)));
  auto undefined = std::make_shared<ParameterVectorList>();
  undefined->push_back(ParameterVector(0.6, kNan));
  runs.push_back(a);
  runs.push_back(undefined);
  const auto arrays = PointArrayifyParameterVectorListArray(runs);
  ASSERT_EQ(arrays->size(), 1u);
  EXPECT_EQ((*arrays)[0]->size(), 2u);
  EXPECT_EQ(ArrayifyParameterVectorListArray(runs)->size(), 1u);
  // Converting a single array keeps its undefined sample, whereas the two conversions of a whole
  // list of runs above leave the undefined run out.
  EXPECT_EQ(ParameterVectorArrayToPointArray(ParameterVectorArray(undefined->begin(), undefined->end()))->size(), 1u);
  std::ostringstream text;
  text << *a;
  EXPECT_EQ(text.str(),
            "  <ParameterVectorList>\n    x = 0; F(x) = [1, 2]\n    x = 0.5; F(x) = [3, 4]\n  </ParameterVectorList>\n");
  std::ostringstream arraysText;
  arraysText << *arrays;
  EXPECT_EQ(arraysText.str(), "<PointArrayVector>\n  <PointArray>\n    [1, 2]\n    [3, 4]\n  </PointArray>\n</PointArrayVector>\n");
}
