/*
 * Checks the distortion map's numeric pipeline: transfer expressions turn local scale into
 * intensities, a PixelPlacer applies them to each pixel's Jacobian and packs the results into Lab
 * records, and a context renders a whole map that way. The tests climb that order, from single
 * expressions to full renderings compared with PROJ's Tissot factors. Much of the checking relies
 * on Fixed, an expression with a constant value that records the arguments it receives, so that a
 * test can see which semi-axes the placer derived. Several tests instead compare a faster or
 * stateful path with a plain one, bit for bit or pixel for pixel, so a change to one path must
 * keep the other in step.
 */
#include "DistortionMap.h"

#include <gtest/gtest.h>
#include <proj.h>

#include <cmath>
#include <cstring>
#include <mutex>
#include <set>

#include "MessageOf.h"
#include "ProjectionAnalyzer.h"
#include "ProjectionManager.h"
#include "UserPath.h"
#include "PartialsFixtures.h"
#include "ProjectionParameters.h"
#include "SpecialSettings.h"
#include "TestProjections.h"

using namespace DistortionMap;

namespace {

// A fixed intensity of one type that records the last arguments it was given.
class Fixed : public IExpression {
 public:
  // The value is returned unchanged for all arguments, so a test knows the intensity in advance
  // and can concentrate on the arguments recorded.
  Fixed(Type type, double value) : fType(type), fValue(value) {}
  double Map(double a, double b) const override {
    // Map is const yet appends to a list, so the lists and the mutex are mutable. The lock keeps
    // each append whole should pixels be evaluated on several threads at once. Tests read the
    // lists without the lock, after the evaluating call has returned.
    std::lock_guard<std::mutex> lock(fMutex);
    mapped.push_back({a, b});
    return fValue;
  }
  double MapAlt(double s, double r) const override {
    std::lock_guard<std::mutex> lock(fMutex);
    alt.push_back({s, r});
    return fValue;
  }
  Type GetType() const override { return fType; }
  // Separate lists show which entry point was used: mapped holds the semi-axes given to Map, alt
  // the area scale and axis ratio given to MapAlt. The shortcut tests depend on telling the two
  // apart.
  mutable std::vector<std::pair<double, double>> mapped, alt;

 private:
  Type fType;
  double fValue;
  mutable std::mutex fMutex;
};

// HasInverse is added to whatever traits the caller passes, so a test names just the trait it is
// about. The null second argument stands where other tests pass a datum.
std::shared_ptr<IFullProjection> Plain(TestPlain::Kind kind, ProjectionTraitsSet traits = ProjectionTraitsSet()) {
  return NewFullProjection(std::make_shared<TestPlain>(kind, traits.Add(ProjectionTraits::HasInverse)), nullptr);
}

// Eight bits for each channel with transparency makes 32-bit pixels, which is the raster type
// PixelAt casts to. Changing the depth here would make that cast throw std::bad_cast.
std::shared_ptr<IImageModel> RGBA(unsigned columns, unsigned rows) {
  return NewImageModelRaster(columns, rows, GetDefaultRGBSpace(), 8, Vector2(1, 1), NaturalDistanceUnits(EllipsoidalUnits(1)),
                             true);
}

// The 16-bit channels of a model pixel, transparency last.
std::vector<uint16_t> PixelAt(const IImageModel& model, unsigned x, unsigned y) {
  // A cast to a reference throws if the model is another raster type, so a wrong model fails the
  // test rather than being misread.
  const auto& raster = dynamic_cast<const ImageModelRaster<32, true>&>(model);
  const ColorPtr c = PixelToColor<32>(*GetDefaultRGBSpace(), raster.GetPixelMap()->Get(x, y), true);
  return std::vector<uint16_t>(c->ChannelArray(), c->ChannelArray() + 4);
}

// NaN in both coordinates marks a pixel with no place on the globe. The tests also pass it as the
// second point of Evaluate and Callback when there is none to give.
const SphericalCycle kNoPoint(vrm::Nan, vrm::Nan, 0, 0);

}  // namespace

TEST(DistortionMapTest, ExpressionValues) {
  // With alt false, u and v are the two semi-axes for Map; with alt true they are the area scale
  // and axis ratio for MapAlt. Worked linear angular case: axes 1.2 and 1 give 2 asin(0.2 / 2.2) =
  // 0.18207 radians, and (0.18207 - 0.1) / 0.4 = 0.20517. Worked linear scalar case: axes 2 and 1
  // average 1.70202, and (1.70202 - 1) / 2 = 0.35101. Logarithmic areal case: area 1 within 0.5 to
  // 4 gives log 2 / log 8 = 1/3, and area 0.25 gives the same because distance from the lower
  // bound counts in both directions.
  struct Case {
    ExpressionPtr e;
    bool alt;
    double u, v, expected;
  } cases[] = {
      {NewLinearAngular(Type::Angular, vrm::Radians(0.1), vrm::Radians(0.5)), false, 1.2, 1, 0.2051739},
      {NewLinearAngular(Type::Angular, vrm::Radians(0.1), vrm::Radians(0.5)), false, 2, 1, 1},
      {NewLinearAngular(Type::Angular, vrm::Radians(0.1), vrm::Radians(0.5)), false, 1, 1, 0},
      {NewLinearAngular(Type::Angular, vrm::Radians(0.1), vrm::Radians(0.5)), false, 0, 1, 1},
      {NewLinearAreal(Type::Areal, 0.5, 2), false, 2, 1, 0.6094757},
      {NewLinearAreal(Type::Areal, 2, 0.5), false, 0.1, 0.1, 0.2666667},
      {NewLinearAreal(Type::Areal, 0.5, 2), false, vrm::Nan, 1, 1},
      {NewLinearScalar(Type::Scalar, 1, 3), false, 2, 1, 0.3510082},
      {NewLinearScalar(Type::Scalar, 1, 3), false, 0.5, 0.5, 0.25},
      {NewLinearScalar(Type::Scalar, 1, 3), false, 0, 1, 1},
      {NewLogarithmic(Type::Areal, 0.5, 4), true, 1, 1, 1.0 / 3},
      {NewLogarithmic(Type::Areal, 0.5, 4), true, 0.25, 1, 1.0 / 3},
      {NewLogarithmic(Type::Areal, 0.5, 4), true, 2, 1, 2.0 / 3},
      {NewLogarithmic(Type::Areal, 0.5, 4), true, 0.5, 3, 0},
      {NewLogarithmic(Type::Scalar, 0.5, 4), true, 1, 1, 0.5283208},
      {NewLogarithmic(Type::Angular, 0.5, 4), true, 7, 2, 2.0 / 3},
      {NewLogarithmic(Type::Areal, 2, vrm::Infinity), true, 1, 1, 0.2573744},
      {NewLogarithmic(Type::Areal, 2, vrm::Infinity), true, 2, 1, 0},
      {NewLogarithmic(Type::Areal, 2, vrm::Infinity), true, 0, 1, 1},
      // Map through the default: areal scale 2 from the semi-axes.
      {NewLogarithmic(Type::Areal, 0.5, 4), false, 2, 1, 2.0 / 3},
  };
  for (const Case& c : cases) {
    const double value = c.alt ? c.e->MapAlt(c.u, c.v) : c.e->Map(c.u, c.v);
    // The expected decimals are written to seven places, so the tolerance is no tighter than that.
    EXPECT_NEAR(value, c.expected, 1e-7) << (c.alt ? "MapAlt " : "Map ") << c.u << " " << c.v;
  }
  // A NaN axis gives NaN from the linear angular form, whereas the linear areal case in the table
  // turns it into 1. The two are pinned separately because a comparison with NaN cannot be written
  // as an expected value.
  EXPECT_TRUE(std::isnan(NewLinearAngular(Type::Angular, vrm::Radians(0.1), vrm::Radians(0.5))->Map(vrm::Nan, 1)));
}

TEST(DistortionMapTest, BadBoundsAreRefused) {
  const std::string bad = "DistortionMap::Error: Bad parameter for distortion transfer function";
  // The pairs are equal bounds, descending bounds, a lower bound beyond pi, two negative bounds
  // and a NaN bound. The pair 3.5 and 4 is ascending, yet it must still be refused because no
  // angle lies in that range.
  const std::pair<double, double> angular[] = {{0.5, 0.5}, {0.5, 0.1}, {3.5, 4.0}, {-1, -0.5}, {vrm::Nan, 1}};
  for (const auto& [w1, w2] : angular)
    EXPECT_EQ(MessageOf([&] { NewLinearAngular(Type::Angular, vrm::Radians(w1), vrm::Radians(w2)); }), bad) << w1;
  // A logarithm needs positive bounds in ascending order. The last pair shows that an infinite
  // upper bound does not excuse a lower bound of 0.
  const std::pair<double, double> logarithmic[] = {{0, 4}, {-1, 4}, {1, 0}, {4, 0.5}, {0, vrm::Infinity}};
  for (const auto& [lower, upper] : logarithmic)
    EXPECT_EQ(MessageOf([&] { NewLogarithmic(Type::Areal, lower, upper); }), bad) << lower << " " << upper;
  EXPECT_EQ(std::string(Error(0).what()), "DistortionMap::Error: Cannot allocate; map is probably too large");
  EXPECT_EQ(std::string(Error(2).what()), "DistortionMap::Error: unknown error");

  // An infinite upper angle is accepted and cut to pi, the largest angular distortion there is, so
  // Upper must read back as exactly pi. The cast also pins the concrete class the factory returns.
  const auto whole = std::dynamic_pointer_cast<const LinearAngular>(
      NewLinearAngular(Type::Angular, vrm::Radians(0), vrm::Radians(vrm::Infinity)));
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(whole->Lower(), 0);
  EXPECT_EQ(whole->Upper(), vrm::pi);
  // The factory picks the class by whether the upper bound is infinite, not by its size: 1e300
  // still gives the finite form.
  EXPECT_NE(std::dynamic_pointer_cast<const InfiniteLogarithmic>(NewLogarithmic(Type::Areal, 1, vrm::Infinity)), nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<const FiniteLogarithmic>(NewLogarithmic(Type::Areal, 1, 1e300)), nullptr);
}

TEST(DistortionMapTest, GradationSteps) {
  // A uniform scale of 100 makes the ramp 0.01 / steps wide at unit local scale, which is 0.005
  // for two steps and 0.002 for five.
  const GraphicsMatrix scale100 = GraphicsMatrix() * 100;
  // A value is lowered to the step beneath it, except within a short ramp just under the next
  // step. With two steps, 0.498 lies 0.6 of the way along the ramp from 0.495 to 0.5, giving 0.6 *
  // 0.5 = 0.3. With five, 0.199 is halfway from 0.198 to 0.2, giving 0.1, while 0.1821 is below
  // the ramp and gives 0.
  struct Case {
    unsigned steps;
    double inner, expected;
  } cases[] = {
      {1, 0.3, 0}, {2, 0.6, 0.5}, {1, 1, 1}, {2, 0.498, 0.3},  // ramp of 0.005 below the step
      {5, 0.4027, 0.4}, {5, 0.1821, 0}, {5, 0.1990, 0.1},
  };
  for (const Case& c : cases) {
    const auto inner = std::make_shared<Fixed>(Type::Angular, c.inner);
    const ExpressionPtr g = NewGradationMapper(inner, c.steps, scale100);
    EXPECT_EQ(g->GetType(), Type::Angular);
    EXPECT_NEAR(g->Map(1, 1), c.expected, 1e-12) << c.steps << " " << c.inner;
    // MapAlt gives the inner expression the semi-axes of s and r.
    EXPECT_NEAR(g->MapAlt(1, 1), c.expected, 1e-12);
    // An area scale of 1 with an axis ratio of 1 means both semi-axes are 1, which is what Map of
    // the inner expression must receive.
    EXPECT_NEAR(inner->mapped.back().first, 1, 1e-15);
  }
  // The ramp narrows with the local scale.
  const auto inner = std::make_shared<Fixed>(Type::Areal, 0.498);
  // At local scale 4 the ramp is 0.005 / 4 = 0.00125 wide and starts at 0.49875, so 0.498 stays on
  // the lower step. At scale 2 it starts at 0.4975, and 0.498 is a fifth of the way up, giving
  // 0.1.
  EXPECT_EQ(NewGradationMapper(inner, 2, scale100)->Map(4, 4), 0);
  EXPECT_NEAR(NewGradationMapper(inner, 2, scale100)->Map(2, 2), 0.1, 1e-12);
  // Grade takes the value directly, with the semi-axes after it. At local scale 0.5 the ramp
  // widens to 0.01 and starts at 0.49, so 0.499 is nine tenths of the way up and gives 0.9 * 0.5 =
  // 0.45.
  EXPECT_NEAR(std::dynamic_pointer_cast<const GradationMapper>(NewGradationMapper(inner, 2, scale100))->Grade(0.499, 0.5, 0.5),
              0.45, 1e-12);
}

// The scalar scale is an average over directions, so it is checked against two literal values, an
// independent numerical integral and its limiting cases.
TEST(DistortionMapTest, ScaleAverage) {
  EXPECT_NEAR(ComputeScaleAverage(2, 1), 1.70202, 1e-5);
  EXPECT_NEAR(ComputeScaleAverage(-1, 3), 2.58483, 1e-5);
  // Against the integral form by Gauss-Legendre quadrature over 64 panels.
  const double nodes[5] = {0, -0.5384693101056831, 0.5384693101056831, -0.9061798459386640, 0.9061798459386640};
  const double weights[5] = {0.5688888888888889, 0.4786286704993665, 0.4786286704993665, 0.2369268850561891,
                             0.2369268850561891};
  const std::pair<double, double> axes[] = {{2, 1}, {3, 1}, {1, 0.2}, {5, 4.9}, {0.5, 2}, {1.0001, 1}};
  for (const auto& [a, b] : axes) {
    // The integrand is written for the larger and the smaller semi-axis, so the pair is ordered
    // first. The axes 0.5 and 2 are there to show that the function accepts either order.
    const double H = std::max(a, b), S = std::min(a, b);
    double sum = 0;
    const int panels = 64;
    // Equal panels cover a quarter turn. Nodes lie on -1 to 1 and the weights add up to 2, hence
    // the factor width / 2 on both below.
    const double width = vrm::piHalf / panels;
    for (int p = 0; p < panels; ++p)
      for (int k = 0; k < 5; ++k) {
        const double t = (p + 0.5) * width + nodes[k] * width / 2, c = std::cos(t), s = std::sin(t);
        // With H equal to S the fraction reduces to H, so a circle averages to its own radius.
        sum += weights[k] * width / 2 * H * S * std::sqrt(H * H * c * c + S * S * s * s) / (S * S * c * c + H * H * s * s);
      }
    // Dividing by the interval length pi / 2 turns the integral into a mean.
    EXPECT_NEAR(ComputeScaleAverage(a, b), 2 / vrm::pi * sum, 1e-10) << a << " " << b;
  }
  // Equal axes must return the axis exactly, with no rounding. The near-circular pair 1.0001 and 1
  // above covers the approach to this case.
  EXPECT_EQ(ComputeScaleAverage(0.7, 0.7), 0.7);
  // Two zero axes leave the average undefined, while a single zero axis drives it to infinity. The
  // linear scalar expression relies on the latter: axes 0 and 1 map to the full intensity of 1.
  EXPECT_TRUE(std::isnan(ComputeScaleAverage(0, 0)));
  EXPECT_EQ(ComputeScaleAverage(0, 1), vrm::Infinity);
}

TEST(DistortionMapTest, ExpressionsOfADistortionChoice) {
  typedef DistortionSpec S;
  // Each row gives the quantities expected, in order, and whether each is wrapped in a
  // GradationMapper. The three single choices are graded; the mixed choice yields areal, angular
  // and scalar expressions without grading.
  struct Case {
    S::Type type;
    S::Transform transform;
    std::vector<Type> types;
    bool graded;
  } cases[] = {
      {S::angular, S::linear, {Type::Angular}, true},     {S::angular, S::logarithmic, {Type::Angular}, true},
      {S::areal, S::linear, {Type::Areal}, true},         {S::areal, S::infinite, {Type::Areal}, true},
      {S::scalar, S::logarithmic, {Type::Scalar}, true},  {S::scalar, S::linear, {Type::Scalar}, true},
      {S::mixed, S::infinite, {Type::Areal, Type::Angular, Type::Scalar}, false},
  };
  for (const Case& c : cases) {
    const S spec(c.type, c.transform, 5, 0, vrm::Radians(0.1), vrm::Radians(0.8), 0.5, 4);
    const ExpressionList list = NewExpressions(spec, 100);
    ASSERT_EQ(list.size(), c.types.size());
    for (size_t i = 0; i < list.size(); ++i) {
      EXPECT_EQ(list[i]->GetType(), c.types[i]) << c.type;
      EXPECT_EQ(std::dynamic_pointer_cast<const GradationMapper>(list[i]) != nullptr, c.graded) << c.type;
    }
  }
  // Angle bounds become axis-ratio bounds: 0 to pi is 1 to infinity, so ratio 1 is 0.
  const S angular(S::angular, S::logarithmic, 5, 0, vrm::Radians(0), vrm::Radians(vrm::pi), 0.5, 4);
  // The angular form looks at the axis ratio and not at the area, so an area scale of 3 leaves the
  // intensity at 0.
  EXPECT_EQ(NewExpressions(angular, 100)[0]->MapAlt(3, 1), 0);
  EXPECT_GT(NewExpressions(angular, 100)[0]->MapAlt(3, 20), 0.5);
  // A default choice has a lower area bound of 0: its expressions cannot be made.
  EXPECT_EQ(MessageOf([] { NewExpressions(DistortionSpec(), 100); }),
            "DistortionMap::Error: Bad parameter for distortion transfer function");
}

// The bounds a choice's expressions get, seen through the values they give: a logarithmic
// angular map of 0 to 40 degrees has axis-ratio bounds 1 and (1 + sin 20)/(1 - sin 20), and a
// mixed map uses the area bounds for all three quantities, ungraded, whatever its angles.
TEST(DistortionMapTest, BoundsOfADistortionChoice) {
  typedef DistortionSpec S;
  // For 40 degrees this is 1.34202 / 0.65798 = 2.0396. It is computed here independently of the
  // conversion inside NewExpressions, which must arrive at the same bound.
  const double r40 = (1 + std::sin(vrm::pi / 9)) / (1 - std::sin(vrm::pi / 9));
  EXPECT_NEAR(r40, 2.0396, 5e-5);
  const double scale = 100;
  // The second row asks for the linear transform and still expects logarithmic expressions: a
  // mixed choice disregards the transform as well as the angles.
  const struct {
    S spec;
    ExpressionList expected;
  } rows[] = {
      {S(S::angular, S::logarithmic, 8, 0, vrm::Radians(0), vrm::Radians(40 * vrm::pi / 180), 0.5, 2),
       {NewGradationMapper(NewLogarithmic(Type::Angular, 1, r40), 8, GraphicsMatrix() * scale)}},
      {S(S::mixed, S::linear, 8, 0, vrm::Radians(0.1), vrm::Radians(0.9), 0.5, 3),
       {NewLogarithmic(Type::Areal, 0.5, 3), NewLogarithmic(Type::Angular, 0.5, 3),
        NewLogarithmic(Type::Scalar, 0.5, 3)}},
  };
  for (const auto& row : rows) {
    const ExpressionList list = NewExpressions(row.spec, scale);
    ASSERT_EQ(list.size(), row.expected.size());
    for (size_t i = 0; i < list.size(); ++i)
      for (const auto& [a, b] : {std::pair{1.0, 1.0}, {1.2, 0.9}, {1.7, 0.6}, {2.5, 1.1}, {0.7, 0.69}})
        EXPECT_DOUBLE_EQ(list[i]->Map(a, b), row.expected[i]->Map(a, b)) << row.spec.GetType() << " " << i;
  }
  // The angular transfer runs from ratio 1 to the upper bound.
  EXPECT_EQ(NewLogarithmic(Type::Angular, 1, r40)->MapAlt(1, 1), 0);
  EXPECT_NEAR(NewLogarithmic(Type::Angular, 1, r40)->MapAlt(1, r40), 1, 1e-12);
}

TEST(DistortionMapTest, PlacerIntensitiesAndRecord) {
  const auto angular = std::make_shared<Fixed>(Type::Angular, 0.6);
  const auto areal = std::make_shared<Fixed>(Type::Areal, 0.2);
  const ExpressionList list = {angular, areal};
  const auto model = RGBA(2, 1);
  // Scale 1 and a point on the equator, where the cosine of latitude is 1, let the Jacobian's own
  // entries appear as the semi-axes.
  const PixelPlacer placer(Plain(TestPlain::PlateCarree), list, model, 1, 0);
  const SphericalCycle equator(0, 0.3, 0, 0);
  // Columns of length 1 and 2 give semi-axes 2 and 1, handed over with the larger first.
  const PixelPlacer::Intensities v = placer.Evaluate(Matrix22(1, 0, 0, 2), equator, kNoPoint, false);
  EXPECT_EQ(v.angular, 0.6);
  EXPECT_EQ(v.areal, 0.2);
  // The field last follows the expression at the end of the list, here the areal one. Reordering
  // the list would therefore change the record's lightness.
  EXPECT_EQ(v.last, 0.2);
  ASSERT_EQ(angular->mapped.size(), 1u);
  EXPECT_NEAR(angular->mapped[0].first, 2, 1e-12);
  EXPECT_NEAR(angular->mapped[0].second, 1, 1e-12);
  // The inverse form of the same Jacobian.
  placer.Evaluate(Matrix22(1, 0, 0, 0.5), equator, kNoPoint, true);
  EXPECT_NEAR(areal->mapped.back().first, 2, 1e-12);
  EXPECT_NEAR(areal->mapped.back().second, 1, 1e-12);

  // Lightness is (1 - 0.2) * 65535 = 52428. The balance is ((0.6 - 0.2) / 2 + 0.5) * 65535 =
  // 45874.5, which goes to the even 45874. The scheme decides whether the balance lands in a or b;
  // the other channel stays at the neutral 32768.
  const ColorCIELab scheme0 = PixelPlacer::Record(v, 0), scheme1 = PixelPlacer::Record(v, 1);
  EXPECT_EQ(scheme0.L, 52428);
  EXPECT_EQ(scheme0.a, 45874);
  EXPECT_EQ(scheme0.b, 32768);
  EXPECT_EQ(scheme1.a, 32768);
  EXPECT_EQ(scheme1.b, 45874);
  EXPECT_EQ(scheme0.transparency, 65535);
  PixelPlacer::Intensities half;
  half.last = 0.5;
  // Half of 65535 is 32767.5, a tie that goes up to the even 32768.
  EXPECT_EQ(PixelPlacer::Record(half, 0).L, 32768);
  PixelPlacer::Intensities nan;
  nan.angular = vrm::Nan;
  EXPECT_EQ(PixelPlacer::Record(nan, 0).a, 0);
}

TEST(DistortionMapTest, RecordKeysRoundEachChannelToNearestEven) {
  // Each channel is its value times 65535 rounded to nearest, ties to even, with NaN and
  // anything not above 0 at 0 and anything from 65535 on at 65535; values near the ties,
  // the ends, signed zeros, subnormals, infinities and NaN.
  const auto channel = [](double v) -> uint64_t {
    const double t = v * 65535;
    // Written as a negated comparison so that NaN, for which each comparison is false, falls in
    // with zero and negative values.
    if (!(t > 0)) return 0;
    if (t >= 65535) return 65535;
    // nearbyint follows the current rounding mode, by default to nearest with ties to even, which
    // is the rule being checked.
    return uint64_t(std::nearbyint(t));
  };
  std::vector<double> values = {vrm::Nan, -vrm::Infinity, vrm::Infinity, -1, -0.0, 0, 5e-324, 1e-300,
                                0.3,      0.5,            1,             1 + 0x1p-52, 2};
  for (double k : {0.0, 1.0, 2.0, 100.0, 32767.0, 65533.0, 65534.0}) {
    const double tie = (k + 0.5) / 65535;
    // Each tie is tested with its two neighbouring doubles. The mirrored 1 - v is added because
    // lightness is taken from 1 - last, so the mirror brings that channel near its tie too.
    for (double v : {tie, std::nextafter(tie, 0.0), std::nextafter(tie, 1.0)}) values.insert(values.end(), {v, 1 - v});
  }
  int checked = 0;
  for (double angular : values)
    for (double areal : values)
      for (double last : values) {
        PixelPlacer::Intensities v;
        v.angular = angular, v.areal = areal, v.last = last;
        // Infinite inputs of the same sign subtract to NaN, which channel sends to 0, so those
        // combinations are covered as well.
        const uint64_t balance = channel((angular - areal) / 2 + 0.5), l = channel(1 - last);
        // The key packs four 16-bit channels from the low end: lightness, a, b, then transparency.
        // Opaque is the full 65535 in the top bits.
        const uint64_t opaque = uint64_t(65535) << 48, neutral = 32768;
        ASSERT_EQ(PixelPlacer::RecordKey(v, 0), l | balance << 16 | neutral << 32 | opaque) << angular << " " << areal << " " << last;
        ASSERT_EQ(PixelPlacer::RecordKey(v, 1), l | neutral << 16 | balance << 32 | opaque) << angular << " " << areal << " " << last;
        ++checked;
      }
  // The list has 13 + 7 * 3 * 2 = 55 values, so the triple loop makes 166375 checks. The bound
  // catches a list that has shrunk by accident.
  EXPECT_GT(checked, 100000);
}

// Plate carrée whose analyzer's parallel scale also varies with longitude.
class LongitudeMetric : public TestPlain {
 public:
  LongitudeMetric() : TestPlain(PlateCarree) {}

 protected:
  class Analyzer : public ProjectionAnalyzer {
   public:
    using ProjectionAnalyzer::ProjectionAnalyzer;
    // Copying must keep this derived type; a clone made as the base class would lose the
    // dependence on longitude.
    std::shared_ptr<IProjectionAnalyzer> Clone() const override { return std::make_shared<Analyzer>(*this); }

   protected:
    double LlambdaSquareImpl(const Spherical& p) const override {
      // The factor is 1.01 at longitude 0.1 and 1.81 at 0.9, far enough apart for a wrongly reused
      // value to show.
      return ProjectionAnalyzer::LlambdaSquareImpl(p) * (1 + p.lambda * p.lambda);
    }
  };
  std::shared_ptr<const IProjectionAnalyzer> MakeAnalyzerImpl() const override {
    return std::make_shared<Analyzer>(*this, 0.0);
  }
  // As with the analyzer, a clone must remain a LongitudeMetric, or the full projection could end
  // up working with the ordinary metric.
  std::shared_ptr<IProjection> CloneImpl() const override { return std::make_shared<LongitudeMetric>(*this); }
};

TEST(DistortionMapTest, PlacerMetricFactorsFollowEveryPoint) {
  // Points in turn along a parallel and across: each evaluates as it would first in a new placer.
  const std::shared_ptr<IFullProjection> projections[] = {
      Plain(TestPlain::PlateCarree), NewFullProjection(std::make_shared<LongitudeMetric>(), nullptr)};
  // The first step keeps the latitude and changes the longitude, the second does the reverse, and
  // the third changes the longitude alone again. A factor remembered from the previous point has
  // to be refreshed at the right steps.
  const SphericalCycle points[] = {{0.5, 0.1, 0, 0}, {0.5, 0.9, 0, 0}, {-0.3, 0.9, 0, 0}, {-0.3, -1.2, 0, 0}};
  const Matrix22 jacobian(1.5, 0.2, -0.1, 0.8);
  for (const auto& projection : projections) {
    const auto areal = std::make_shared<Fixed>(Type::Areal, 0.5);
    const auto model = RGBA(1, 1);
    const PixelPlacer placer(projection, {areal}, model, 1, 0);
    for (const SphericalCycle& p : points) placer.Evaluate(jacobian, p, kNoPoint, false);
    ASSERT_EQ(areal->mapped.size(), 4u);
    for (unsigned k = 0; k < 4; ++k) {
      const auto fresh = std::make_shared<Fixed>(Type::Areal, 0.5);
      PixelPlacer(projection, {fresh}, model, 1, 0).Evaluate(jacobian, points[k], kNoPoint, false);
      // Exact equality is intended: reuse may save work but must not alter a bit of the axes.
      EXPECT_EQ(areal->mapped[k], fresh->mapped.at(0)) << k;
    }
  }
}

TEST(DistortionMapTest, EqualAreaAndConformalShortcuts) {
  // The two expressions are shared by both placers below, so the recorded calls accumulate and the
  // later counts include the earlier ones.
  const auto angular = std::make_shared<Fixed>(Type::Angular, 0.6);
  const auto areal = std::make_shared<Fixed>(Type::Areal, 0.2);
  const ExpressionList list = {angular, areal};
  const SphericalCycle equator(0, 0.3, 0, 0);
  const auto model = RGBA(1, 1);
  // h^2 = 4, k^2 = 1, so A = 5 and the unit-area axis ratio is (5 + sqrt 21) / 2.
  const PixelPlacer authalic(Plain(TestPlain::PlateCarree, ProjectionTraitsSet(ProjectionTraits::IsAuthalic)), list,
                             model, 1, 0);
  const PixelPlacer::Intensities a = authalic.Evaluate(Matrix22(1, 0, 0, 2), equator, kNoPoint, false);
  ASSERT_EQ(angular->alt.size(), 1u);
  // On an equal-area projection the area scale is passed as exactly 1 whatever the Jacobian says,
  // and the ratio solves r + 1/r = 5, giving about 4.7913.
  EXPECT_EQ(angular->alt[0].first, 1);
  EXPECT_NEAR(angular->alt[0].second, (5 + std::sqrt(21)) / 2, 1e-12);
  EXPECT_EQ(a.areal, 0);
  // The areal intensity is set to 0 without consulting its expression at all.
  EXPECT_TRUE(areal->mapped.empty() && areal->alt.empty());
  const PixelPlacer conformal(Plain(TestPlain::PlateCarree, ProjectionTraitsSet(ProjectionTraits::IsConformal)), list,
                              model, 1, 0);
  const PixelPlacer::Intensities c = conformal.Evaluate(Matrix22(1, 0, 0, 2), equator, kNoPoint, false);
  ASSERT_EQ(areal->alt.size(), 1u);
  // On a conformal projection one squared scale, 4, serves as the area and the ratio is exactly 1.
  // This Jacobian's true area scale is 2, so the 4 proves that the shortcut ran.
  EXPECT_EQ(areal->alt[0], std::make_pair(4.0, 1.0));
  EXPECT_EQ(c.angular, 0);
  // The one recorded call is from the equal-area placer above, so the conformal one made none.
  EXPECT_EQ(angular->mapped.size() + angular->alt.size(), 1u);
}

// Passes every call on to another expression through its virtual functions.
class Forwarding : public IExpression {
 public:
  explicit Forwarding(ExpressionPtr inner) : fInner(std::move(inner)) {}
  double Map(double a, double b) const override { return fInner->Map(a, b); }
  double MapAlt(double s, double r) const override { return fInner->MapAlt(s, r); }
  Type GetType() const override { return fInner->GetType(); }

 private:
  ExpressionPtr fInner;
};

TEST(DistortionMapTest, LogarithmicExpressionsGiveThePlacerTheirOwnValues) {
  // The placer calls the logarithmic classes without dispatch; through a forwarding
  // expression they are called as any other, and every intensity must be the same.
  const ExpressionList lists[] = {
      {NewLogarithmic(Type::Areal, 0.5, vrm::Infinity), NewLogarithmic(Type::Angular, 0.5, vrm::Infinity),
       NewLogarithmic(Type::Scalar, 0.5, vrm::Infinity)},
      {NewLogarithmic(Type::Areal, 0.5, 4), NewLogarithmic(Type::Angular, 1, 3), NewLogarithmic(Type::Scalar, 0.25, 8)},
      {NewGradationMapper(NewLogarithmic(Type::Angular, 1, 3), 5, GraphicsMatrix())}};
  const ProjectionTraitsSet traits[] = {ProjectionTraitsSet(), ProjectionTraitsSet(ProjectionTraits::IsAuthalic),
                                        ProjectionTraitsSet(ProjectionTraits::IsConformal)};
  const Matrix22 jacobians[] = {{1, 0, 0, 2}, {1.5, 0.2, -0.1, 0.8}, {0.3, -2, 1.7, 0.01}, {1, 0, 0, 1}};
  const SphericalCycle points[] = {{0, 0.3, 0, 0}, {1.2, -2.5, 0, 0}, {-1.5, 0.1, 0, 0}};
  const auto model = RGBA(1, 1);
  for (const ExpressionList& list : lists)
    for (const ProjectionTraitsSet& t : traits) {
      ExpressionList forwarded;
      for (const ExpressionPtr& e : list) forwarded.push_back(std::make_shared<Forwarding>(e));
      const auto projection = Plain(TestPlain::PlateCarree, t);
      const PixelPlacer direct(projection, list, model, 1.5, 0), virtual_(projection, forwarded, model, 1.5, 0);
      for (const Matrix22& j : jacobians)
        for (const SphericalCycle& p : points)
          for (bool inverse : {false, true}) {
            const PixelPlacer::Intensities a = direct.Evaluate(j, p, kNoPoint, inverse);
            const PixelPlacer::Intensities b = virtual_.Evaluate(j, p, kNoPoint, inverse);
            // Comparing bytes instead of values treats identical NaNs as equal and tells -0 from
            // 0, which == would get the other way round.
            EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << a.areal << " " << a.angular << " " << a.last;
          }
    }
}

TEST(DistortionMapTest, PairedPixelsEvaluateAsSinglePixelsDo) {
  // Each lane of a pair must give the single pixel's intensities to the bit, across the
  // expression forms, the projection kinds, the sphere and the ellipsoid, degenerate and
  // NaN Jacobians; pairs that cannot share their work are refused.
  const ExpressionList lists[] = {
      {NewLogarithmic(Type::Areal, 0.5, vrm::Infinity), NewLogarithmic(Type::Angular, 0.5, vrm::Infinity),
       NewLogarithmic(Type::Scalar, 0.5, vrm::Infinity)},
      {NewLogarithmic(Type::Areal, 0.5, 4), NewLogarithmic(Type::Angular, 1, 3), NewLogarithmic(Type::Scalar, 0.25, 8)},
      {NewLogarithmic(Type::Scalar, 2, vrm::Infinity)}};
  const ProjectionTraitsSet traits[] = {ProjectionTraitsSet(), ProjectionTraitsSet(ProjectionTraits::IsAuthalic),
                                        ProjectionTraitsSet(ProjectionTraits::IsConformal)};
  const auto ellipsoid = std::make_shared<const Datum>(DefaultEllipsoidalDatum());
  // Beside ordinary matrices there are a zero matrix, a singular one (1 * 4 - 2 * 2 = 0), one with
  // a tiny entry, one whose squares overflow to infinity, and one holding NaN. Each is paired with
  // each, so an awkward lane is also seen next to an ordinary one.
  const Matrix22 jacobians[] = {{1, 0, 0, 2},    {1.5, 0.2, -0.1, 0.8},      {0.3, -2, 1.7, 0.01},
                                {0, 0, 0, 0},    {1, 2, 2, 4},               {-3, 0.5, 0.25, -1e-300},
                                {1e300, 0, 0, 1e300}, {vrm::Nan, 1, 0, 1}, {1, 0, 0, 1}};
  const double latitudes[] = {0, 0.7, -1.5, vrm::piHalf};
  const auto model = RGBA(1, 1);
  for (const ExpressionList& list : lists)
    for (const ProjectionTraitsSet& t : traits)
      for (bool onEllipsoid : {false, true}) {
        ProjectionTraitsSet withInverse = t;
        const auto plain = std::make_shared<TestPlain>(TestPlain::PlateCarree, withInverse.Add(ProjectionTraits::HasInverse));
        const auto projection = NewFullProjection(plain, onEllipsoid ? ellipsoid : nullptr);
        // Two placers are used so that anything one remembers from the pair cannot serve the
        // single evaluation it is compared with.
        const PixelPlacer paired(projection, list, model, 1.5, 0), single(projection, list, model, 1.5, 0);
        for (double phi : latitudes)
          for (const Matrix22& j0 : jacobians)
            for (const Matrix22& j1 : jacobians)
              for (bool inverse : {false, true}) {
                const Matrix22 j[2] = {j0, j1};
                // The lanes share a latitude and differ in longitude, which is the situation where
                // a pair can share its metric work.
                const SphericalCycle p[2] = {{phi, 0.3, 0, 0}, {phi, -2.9, 0, 0}};
                const bool flags[2] = {inverse, inverse};
                PixelPlacer::Intensities v[2];
                ASSERT_TRUE(paired.EvaluatePair(j, p, flags, v));
                for (int k = 0; k < 2; ++k) {
                  const PixelPlacer::Intensities w = single.Evaluate(j[k], p[k], kNoPoint, inverse);
                  EXPECT_EQ(std::memcmp(&v[k], &w, sizeof w), 0)
                      << phi << " " << k << " " << v[k].last << " " << w.last << " " << v[k].angular << " " << w.angular;
                }
              }
        const Matrix22 j[2] = {jacobians[1], jacobians[2]};
        PixelPlacer::Intensities v[2];
        // The first pair differs in latitude; in the second one lane has no point. In either case
        // EvaluatePair returns false and leaves the caller to evaluate singly.
        const SphericalCycle apart[2] = {{0.1, 0, 0, 0}, {0.2, 0, 0, 0}}, offMap[2] = {{0.1, 0, 0, 0}, kNoPoint};
        const bool same[2] = {false, false}, mixed[2] = {false, true};
        EXPECT_FALSE(paired.EvaluatePair(j, apart, same, v));
        EXPECT_FALSE(paired.EvaluatePair(j, offMap, same, v));
        EXPECT_FALSE(paired.EvaluatePair(j, apart + 0, mixed, v));
      }
  // Expressions of other classes are evaluated one pixel at a time.
  const PixelPlacer graded(Plain(TestPlain::PlateCarree), {NewGradationMapper(NewLogarithmic(Type::Angular, 1, 3), 5, GraphicsMatrix())},
                           model, 1, 0);
  const Matrix22 j[2] = {jacobians[0], jacobians[1]};
  const SphericalCycle p[2] = {{0.1, 0, 0, 0}, {0.1, 1, 0, 0}};
  const bool flags[2] = {false, false};
  PixelPlacer::Intensities v[2];
  EXPECT_FALSE(graded.EvaluatePair(j, p, flags, v));
}

TEST(DistortionMapTest, PixelsScaleWithCoverage) {
  const auto model = RGBA(4, 1);
  const ExpressionList list = {std::make_shared<Fixed>(Type::Angular, 0.6)};
  PixelPlacer placer(Plain(TestPlain::PlateCarree), list, model, 1, 0);
  const SphericalCycle equator(0, 0.3, 0, 0);
  placer.Callback(1, 0, 0, Matrix22(1, 0, 0, 2), equator, Vector2(), kNoPoint, false);
  placer.Callback(0.5, 1, 0, Matrix22(1, 0, 0, 2), equator, Vector2(), kNoPoint, false);
  const auto full = PixelAt(*model, 0, 0), half = PixelAt(*model, 1, 0);
  EXPECT_EQ(full[3], 65535);
  // Dividing by 257 brings a 16-bit channel back to its 8-bit level, since 255 * 257 = 65535.
  // Transparency is halved along with the colours, and a difference of one level allows for
  // rounding.
  for (int c = 0; c < 4; ++c) EXPECT_NEAR(half[c] / 257, full[c] / 257 / 2, 1) << c;
  // Coverage outside 0 to 1 raises a RangeError, and its message tells which side was crossed.
  // ABadCoverageFailsTheRenderingWithItsOwnError expects the same text from a whole rendering.
  EXPECT_EQ(MessageOf([&] { placer.Callback(-0.1, 2, 0, Matrix22(1, 0, 0, 2), equator, Vector2(), kNoPoint, false); }),
            "RangeError: rangeUnderflow");
  EXPECT_EQ(MessageOf([&] { placer.Callback(1.1, 2, 0, Matrix22(1, 0, 0, 2), equator, Vector2(), kNoPoint, false); }),
            "RangeError: rangeOverflow");
  // Without expressions, or without a point, pixels are white and opaque.
  PixelPlacer none(Plain(TestPlain::PlateCarree), {}, model, 1, 1);
  none.Callback(1, 2, 0, Matrix22(1, 0, 0, 2), equator, Vector2(), kNoPoint, false);
  placer.Callback(1, 3, 0, Matrix22(1, 0, 0, 2), kNoPoint, Vector2(), kNoPoint, false);
  for (unsigned x : {2u, 3u})
    for (uint16_t channel : PixelAt(*model, x, 0)) EXPECT_GE(channel, 254 * 257) << x;
}

TEST(DistortionMapTest, ARowPaintsEachPixelAsAFreshPlacerWould) {
  // Colours and coverages repeat and change in turn: a remembered colour must follow both.
  const ExpressionList list = {NewLogarithmic(Type::Areal, 0.5, 4), NewLogarithmic(Type::Angular, 1, 3)};
  const auto projection = Plain(TestPlain::PlateCarree);
  const SphericalCycle a(0.2, 0.3, 0, 0), b(-0.7, 1.1, 0, 0);
  // Taken with the coverages, the steps are: coverage alone changes, nothing changes, the point
  // alone changes, both change on leaving the map, coverage alone changes, nothing changes, and
  // finally both change back to an earlier point.
  const std::vector<SphericalCycle> points = {a, a, a, b, kNoPoint, kNoPoint, kNoPoint, a};
  const std::vector<double> coverage = {1, 0.5, 0.5, 0.5, 0.25, 1, 1, 0.25};
  const std::vector<Matrix22> jacobians(8, Matrix22(40, 3, -2, 55));
  const std::vector<Vector2> positions(8);
  const bool inverse[8] = {};
  const auto model = RGBA(8, 1), expected = RGBA(8, 1);
  PixelPlacer placer(projection, list, model, 30, 0);
  placer.Row(PartialsRow{0, 8, coverage.data(), jacobians.data(), points.data(), positions.data(), inverse});
  placer.EndBand();
  for (uint32_t i = 0; i < 8; ++i) {
    // A new placer for each pixel has nothing remembered, so its output serves as the reference.
    PixelPlacer fresh(projection, list, expected, 30, 0);
    fresh.Callback(coverage[i], i, 0, jacobians[i], points[i], positions[i], kNoPoint, false);
    fresh.EndBand();
    EXPECT_EQ(PixelAt(*model, i, 0), PixelAt(*expected, i, 0)) << i;
  }
  // These two comparisons show that the inputs do tell colours apart: pixels 0 and 1 differ in
  // coverage alone, pixels 2 and 3 in the point alone. Without them, a placer painting one
  // constant colour could pass.
  EXPECT_NE(PixelAt(*model, 0, 0), PixelAt(*model, 1, 0));
  EXPECT_NE(PixelAt(*model, 2, 0), PixelAt(*model, 3, 0));
}

TEST(DistortionMapTest, RowColoursAreTheirRecordsColoursInTheModelsSpace) {
  // A row of records across the whole channel range in both schemes, some partly covered:
  // every pixel must be the record's colour as the Lab colour converts it to RGB.
  const ExpressionList list = {NewLogarithmic(Type::Areal, 0.5, 4), NewLogarithmic(Type::Angular, 1, 3),
                               NewLogarithmic(Type::Scalar, 0.25, 8)};
  const auto projection = Plain(TestPlain::PlateCarree);
  const auto toRGB = std::dynamic_pointer_cast<const CIEXYZToRGB>(GetDefaultRGBSpace()->GetCIEXYZConverter());
  ASSERT_TRUE(toRGB);
  constexpr uint32_t n = 96;
  std::vector<Matrix22> jacobians;
  std::vector<SphericalCycle> points;
  std::vector<double> coverage;
  for (uint32_t i = 0; i < n; ++i) {
    const double t = i / double(n);
    // The diagonal entries run in opposite directions, about 8.9 to 179 and 179 down to 3.3 around
    // the scale of 30, so both area and shape sweep widely.
    jacobians.push_back(Matrix22(40 * std::exp(3 * t - 1.5), 3 * t, -2, 40 * std::exp(1.5 - 4 * t)));
    // Integer division holds the latitude for runs of four pixels before it moves on, and each
    // eleventh pixel has no point, so runs are broken in between.
    points.push_back(i % 11 == 10 ? kNoPoint : SphericalCycle(0.1 * (i / 4), 0.3, 0, 0));
    coverage.push_back(i % 7 == 3 ? 0.25 + t / 2 : 1);
  }
  const std::vector<Vector2> positions(n);
  const bool inverse[n] = {};
  for (uint16_t scheme : {0, 1}) {
    const auto model = RGBA(n, 1), expected = RGBA(n, 1);
    PixelPlacer placer(projection, list, model, 30, scheme);
    placer.Row(PartialsRow{0, n, coverage.data(), jacobians.data(), points.data(), positions.data(), inverse});
    placer.EndBand();
    const PixelPlacer single(projection, list, expected, 30, scheme);
    std::set<std::vector<uint16_t>> colours;
    for (uint32_t i = 0; i < n; ++i) {
      // The reference takes the long way: evaluate, record, convert Lab to RGB, then apply
      // coverage. Row may take a quicker route but must reach the same stored pixel.
      const ColorCIELab record = PixelPlacer::Record(single.Evaluate(jacobians[i], points[i], kNoPoint, false), scheme);
      const ColorPtr colour = NewRGB(NewCIELab(record)->GetRGB(*toRGB));
      if (coverage[i] != 1) *colour *= UnitInterval(coverage[i]);
      expected->WritePixelToRawCoordinate(*colour, i, 0);
      EXPECT_EQ(PixelAt(*model, i, 0), PixelAt(*expected, i, 0)) << scheme << " " << i;
      colours.insert(PixelAt(*model, i, 0));
    }
    // Guards against a sweep that collapses to a few colours, in which case the pixel comparisons
    // would prove little.
    EXPECT_GT(colours.size(), 30u) << scheme;
  }
}

TEST(DistortionMapTest, NewContextRefusesOversizedOrUndefinedMaps) {
  const auto p = Plain(TestPlain::PlateCarree);
  // The limit is read from the settings instead of being written out, so the test follows it if it
  // changes.
  const double limit = SpecialSettings::GetMapMaxLinearPixels();
  const auto make = [&](const Vector2& c0, const Vector2& c1) {
    return NewContext(p, p, nullptr, GraphicsMatrix(), RGBA(1, 1), nullptr, c0, c1, 1, 0);
  };
  // The corners may differ by at most one less than the limit: a difference equal to it is refused
  // by returning null, not by throwing.
  EXPECT_EQ(make(Vector2(0, 0), Vector2(limit, 0)), nullptr);
  EXPECT_NE(make(Vector2(0, 0), Vector2(limit - 1, 0)), nullptr);
  // NaN is tried in each corner, and in a different coordinate each time, since a size comparison
  // with NaN is false and could let it through.
  EXPECT_EQ(make(Vector2(0, vrm::Nan), Vector2(1, 0)), nullptr);
  EXPECT_EQ(make(Vector2(0, 0), Vector2(vrm::Nan, 0)), nullptr);
  // Without a model nothing is imaged.
  const auto empty = NewContext(p, p, nullptr, GraphicsMatrix(), nullptr, nullptr, Vector2(0, 0), Vector2(1, 1), 1, 0);
  ASSERT_NE(empty, nullptr);
  empty->Image({std::make_shared<Fixed>(Type::Angular, 0.6)});
  EXPECT_EQ(empty->GetImageModel(), nullptr);
}

TEST(DistortionMapTest, StretchedMatricesRenderAtTheGeometricMeanScale) {
  // Plate carrée: in pixels under diag(2k, k) the semi-axes at s = k sqrt 2 are sqrt 2 / cos phi
  // and 1 / sqrt 2, the pole rows included; under a turned uniform scale they are sec phi and 1.
  const double k = 20, c = k * std::cos(0.5), n = k * std::sin(0.5);
  struct Case {
    GraphicsMatrix m;
    double b, lowestA;
  } cases[] = {{GraphicsMatrix(2 * k, 0, 0, k, 0, 0), 1 / std::sqrt(2), std::sqrt(2)},
               {GraphicsMatrix(c, n, -n, c, 0, 0), 1, 1}};
  for (const Case& t : cases) {
    const auto p = Plain(TestPlain::PlateCarree);
    const auto grid = GridOver(p, t.m, vrm::pi, vrm::piHalf);
    const auto model = RGBA(grid->Width(), grid->Height());
    const auto context = NewContext(p, p, nullptr, t.m, model, grid, Vector2(grid->Left(), grid->Top()),
                                    Vector2(grid->Right(), grid->Bottom()), k * vrm::pi / 180, 0);
    ASSERT_NE(context, nullptr);
    const auto scalar = std::make_shared<Fixed>(Type::Scalar, 0.5);
    context->Image({scalar});
    // Ensures that enough pixels were evaluated for the extremes below to mean something.
    ASSERT_GT(scalar->mapped.size(), 1000u);
    double lowest = INFINITY;
    for (const auto& [a, b] : scalar->mapped) {
      lowest = std::min(lowest, a);
      // The smaller axis is the same all over the map, so each recorded pixel can be held to it.
      // At latitude 60 degrees the larger one is already twice its value on the equator.
      ASSERT_NEAR(b, t.b, 1e-6 * t.b) << a;
    }
    // The larger axis is smallest on the equator. Pixel centres may miss that line slightly, hence
    // the looser tolerance.
    EXPECT_NEAR(lowest, t.lowestA, 1e-3);
    EXPECT_EQ(PixelAt(*model, grid->Width() / 2, grid->Height() / 2)[3], 65535);
  }
}

TEST(DistortionMapTest, ABadCoverageFailsTheRenderingWithItsOwnError) {
  const double k = 10;
  const GraphicsMatrix m(k, 0, 0, k, 0, 0);
  const auto p = Plain(TestPlain::PlateCarree);
  const auto grid = GridOver(p, m, vrm::pi, vrm::piHalf);
  // A single pixel reports an impossible coverage while the others are fully covered, so the error
  // has to come out of the middle of a rendering.
  grid->fraction = [](const Vector2& u) { return u == Vector2(3, 4) ? -0.1 : 1.0; };
  const auto context = NewContext(p, p, nullptr, m, RGBA(grid->Width(), grid->Height()), grid,
                                  Vector2(grid->Left(), grid->Top()), Vector2(grid->Right(), grid->Bottom()),
                                  k * vrm::pi / 180, 0);
  // The message must arrive unchanged: Image has to pass the pixel's own exception on to its
  // caller.
  EXPECT_EQ(MessageOf([&] { context->Image({std::make_shared<Fixed>(Type::Scalar, 0.5)}); }),
            "RangeError: rangeUnderflow");
}

namespace {

// Hands each pixel's Jacobian to a placer's evaluation and keeps the semi-axes it computes.
class AxesRecorder : public PartialsCallbackGenerator {
 public:
  // NaN defaults mark a pixel that was not evaluated, which lets the comparison with PROJ skip it.
  struct Axes {
    SphericalCycle point;
    double a = vrm::Nan, b = vrm::Nan;
  };
  AxesRecorder(uint32_t width, uint32_t height, double scale)
      : fWidth(width), fScale(scale), fAxes(size_t(width) * height) {}
  const std::vector<Axes>& All() const { return fAxes; }

 protected:
  std::shared_ptr<PartialsCallback> CreateImpl(std::shared_ptr<IFullProjection> projection) override {
    // Each callback owns its own Fixed and placer, so callbacks do not mix their recorded calls.
    // They hold a reference to the recorder, which must outlive them.
    return std::make_shared<Callback>(*this, projection, fScale);
  }

 private:
  class Callback : public PartialsCallback {
   public:
    // The placer gets no image model because the recorder calls Evaluate alone and paints nothing.
    Callback(AxesRecorder& r, std::shared_ptr<IFullProjection> p, double scale)
        : fR(r), fScalar(std::make_shared<Fixed>(Type::Scalar, 0)), fList{fScalar},
          fPlacer(std::move(p), fList, nullptr, scale, 0) {}

   protected:
    void CallbackImpl(double, uint32_t column, uint32_t row, const Matrix22& j, const SphericalCycle& point,
                      const Vector2&, const SphericalCycle& point2, bool inverse) override {
      // Clearing first makes entry 0 belong to this pixel and keeps the list from growing over the
      // whole map.
      fScalar->mapped.clear();
      fPlacer.Evaluate(j, point, point2, inverse);
      // Results are stored row by row, one slot for each pixel, so the order in which pixels
      // arrive does not matter.
      Axes& axes = fR.fAxes[size_t(row) * fR.fWidth + column];
      axes.point = point;
      // If Evaluate did not call Map, as may happen for a pixel without a point, the axes stay
      // NaN.
      if (!fScalar->mapped.empty()) axes.a = fScalar->mapped[0].first, axes.b = fScalar->mapped[0].second;
    }

   private:
    AxesRecorder& fR;
    // Members are initialised in declaration order: the list is built from fScalar and the placer
    // from the list, so these three must keep their order.
    std::shared_ptr<Fixed> fScalar;
    ExpressionList fList;
    PixelPlacer fPlacer;
  };

  uint32_t fWidth;
  double fScale;
  std::vector<Axes> fAxes;
};

}  // namespace

TEST(DistortionMapTest, SemiAxesAgreeWithProj) {
  // Both definitions use a unit sphere, so the plane extents are in radii: pi by pi / 2 for the
  // sinusoid, 2 sqrt 2 by sqrt 2 for the Mollweide ellipse.
  const struct {
    std::shared_ptr<IFullProjection> projection;
    const char* definition;
    double x, y;  // the extent of the plane
  } cases[] = {
      {NewFullProjection(std::make_shared<TestAnalyticSinusoidal>(), nullptr), "+proj=sinu +R=1", vrm::pi, vrm::piHalf},
      {Plain(TestPlain::Mollweide), "+proj=moll +R=1", 2 * std::sqrt(2), std::sqrt(2)},
  };
  PJ_CONTEXT* pc = proj_context_create();
  const double s = 60;
  const GraphicsMatrix m(s, 0, 0, s, 0, 0);
  for (const auto& c : cases) {
    PJ* pj = proj_create(pc, c.definition);
    ASSERT_NE(pj, nullptr);
    const auto& p = c.projection;
    const auto grid = GridOver(p, m, c.x, c.y);
    const auto map = NewPartialsMap(p, p, nullptr, m, grid, s * vrm::pi / 180, Vector2(), Vector2(), grid->Width(),
                                    grid->Height(), IPartialsMap::PositionInPixel::Center);
    AxesRecorder recorder(map->Width(), map->Height(), s);
    // The recorder lives on the stack, so the shared pointer gets a deleter that does nothing.
    // Without it the pointer would try to delete a local object.
    map->ComputePartials(std::shared_ptr<PartialsCallbackGenerator>(&recorder, [](auto*) {}));
    int compared = 0;
    for (const auto& axes : recorder.All()) {
      // Nearer the poles the five-sample estimate at this scale is coarser than the tolerance.
      if (std::isnan(axes.a) || std::fabs(axes.point.phi) > 1.1) continue;
      // PROJ takes longitude before latitude, both in radians, the reverse of the order in
      // SphericalCycle.
      const PJ_FACTORS f = proj_factors(pj, proj_coord(axes.point.lambda, axes.point.phi, 0, 0));
      EXPECT_NEAR(axes.a, f.tissot_semimajor, 1e-4 * f.tissot_semimajor) << c.definition << " " << axes.point.phi;
      EXPECT_NEAR(axes.b, f.tissot_semiminor, 1e-4 * f.tissot_semiminor) << c.definition << " " << axes.point.phi;
      ++compared;
    }
    // Each projection covers 4 pi * 60^2, about 45000 pixels, of which roughly nine tenths lie
    // within the latitude limit. The count shows that most were not skipped as NaN.
    EXPECT_GT(compared, 20000) << c.definition;
    proj_destroy(pj);
  }
  // The context is released last, after each PJ made in it has been destroyed.
  proj_context_destroy(pc);
}

TEST(DistortionMapTest, MeasuredContextOverTheRegisteredSinusoidal) {
  // The factories measure the map and build its free range map: every pixel inside the
  // sinusoid is painted, the corners outside it stay clear.
  const auto sphere = std::make_shared<const Datum>(DefaultSphericalDatum());
  // The projection comes from the registry by name, so this test covers the real factory and its
  // default parameters instead of a test projection.
  const auto factory = GetProjectionByName(UTF8String("sinusoidal"))->DefaultAspect();
  const ProjectionCenter centre = factory->DefaultCenter();
  const auto p = NewFullProjection(factory->New(sphere, centre, centre, factory->GetDefaultParameters()), sphere);
  const double k = 30;
  // This form takes no raster, grid or corners; the context works them out from the projection,
  // the boundary and the matrix.
  const auto context = NewContext(p, p, GlobalBoundary(), GraphicsMatrix(k, 0, 0, k, 0, 0), 0, true);
  ASSERT_NE(context, nullptr);
  const auto scalar = std::make_shared<Fixed>(Type::Scalar, 0.5);
  context->Image({scalar});
  const auto& model = dynamic_cast<const ImageModelRaster<32, true>&>(*context->GetImageModel());
  const unsigned width = model.GetPixelMap()->Width(), height = model.GetPixelMap()->Height();
  // The map's extent and a margin of a few pixels round it.
  EXPECT_GE(width, 2 * vrm::pi * k);
  EXPECT_LE(width, 2 * vrm::pi * k + 10);
  EXPECT_GE(height, vrm::pi * k);
  EXPECT_LE(height, vrm::pi * k + 10);
  // A floor of about 5089 evaluated pixels, against roughly 11310 that the sinusoid covers at this
  // scale.
  EXPECT_GT(scalar->mapped.size(), size_t(0.9 * 2 * k * k * vrm::pi));
  EXPECT_EQ(PixelAt(model, width / 2, height / 2)[3], 65535);
  // A third of the way down is latitude 30 degrees, where the half-width is pi cos 30 = 2.72
  // radii. A quarter of the way across is 1.57 radii from the centre, so the pixel lies well
  // inside.
  EXPECT_EQ(PixelAt(model, width / 4, height / 3)[3], 65535);
  for (const auto& [x, y] : {std::pair<unsigned, unsigned>{0, 0}, {width - 1, 0}, {0, height - 1}, {width - 1, height - 1}})
    EXPECT_EQ(PixelAt(model, x, y)[3], 0) << x << " " << y;
}
