// The blended projection, its datum blend, its outline and its smooth curve.
#include "BlendedProjection.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "Framework/MapRenderingFixtures.h"
#include "projections/ProjectionChecks.h"
#include "BlendedProjectionOutline.h"
#include <GeographicLib/Geodesic.hpp>
#include "Datum.h"
#include "DistanceUnitsAgent.h"
#include "Ellipsoid.h"
#include "FullProjection.h"
#include "MapPageItemChurnDescriptor.h"
#include "ProjectionParameters.h"

using MapPageItemChurnDescriptor::Class;
using projection_checks::ProjOperation;

namespace {

// Radians per degree, pi/180. The test grids are written in degrees and multiplied by this before
// they reach SphericalCycle, which takes radians.
constexpr double kDeg = 0.017453292519943295;

// A refreshed world map of the named projection on the unit-free default sphere.
Class WorldOf(const char* name, double pixelsPerDegree = 1) {
  Class d = WorldMapRecordOf(name, pixelsPerDegree);
  d.Refresh();
  return d;
}

// The map's projection is cloned on each call, so a blend or a test never works on the very
// projection object the map holds. The datum is passed alongside because the full projection is
// built from both.
std::shared_ptr<IFullProjection> Complete(const Class& d) {
  return NewFullProjection(d.mapFullProjection->Clone(), d.mapFullProjection->GetDatum());
}

// The fraction t is the second map's share: 0 gives a's projection, 1 gives b's and 0.25 gives
// three quarters of a. The blend takes a's centre whatever t is.
std::shared_ptr<BlendedProjection::Class> Blend(const Class& a, const Class& b, double t) {
  return BlendedProjection::NewBlend(UnitInterval(t), 1.0, false, a.center, a, b, Complete(a), Complete(b));
}

// A full projection that claims more cycles than the registered ones have.
class Cycling : public FullProjection {
 public:
  using FullProjection::FullProjection;

 protected:
  // Any count that differs from the registered projections' will do. NewBlend compares the counts
  // of its two projections and refuses the pair with error code 2, which the incompatible-cycles
  // test provokes.
  int32_t CycleCountImpl() const override { return 3; }
};

}  // namespace

TEST(BlendedProjection, EndsAndMidpointFollowTheTwoProjections) {
  const Class a = WorldOf("plate carrée"), b = WorldOf("cylindric equal-area");
  const auto first = Complete(a), second = Complete(b);
  const auto at0 = Blend(a, b, 0), at1 = Blend(a, b, 1);
  // The registered projections themselves against PROJ's (the equal-area cylindric's
  // default standard parallel is 30°).
  const auto registered = [](const char* name) {
    // Going round the map record leaves only the bare projection and its own datum, so the
    // midpoint can be held against PROJ without any map setting taking part.
    const auto p = projection_checks::Registered(name);
    return NewFullProjection(p, p->GetDatum());
  };
  const auto half = BlendedProjection::NewBlend(UnitInterval(0.5), 1.0, false, a.center, a, b,
                                                registered("plate carrée"), registered("cylindric equal-area"));
  // Both PROJ operations use radius 1 to match the unit sphere of the registered projections. The
  // standard parallel has to be spelled out for cea, since PROJ's default for it is the equator.
  const ProjOperation eqc("+proj=eqc +R=1"), cea("+proj=cea +R=1 +lat_ts=30");
  ASSERT_TRUE(eqc.Valid() && cea.Valid());
  // The steps land exactly on both ends, giving 11 latitudes by 15 longitudes. The grid stops at
  // 85° and 175°, short of the poles and of the seam at 180°.
  for (double lat = -85; lat <= 85; lat += 17)
    for (double lon = -175; lon <= 175; lon += 25) {
      const SphericalCycle p(lat * kDeg, lon * kDeg);
      const Vector2 f = (*first)(p), s = (*second)(p), v0 = (*at0)(p), v1 = (*at1)(p), m = (*half)(p);
      // At fractions 0 and 1 the comparison is exact, not within a tolerance: the end projection
      // has to come through bit for bit, with no rounding added by a weighted sum. Only the
      // midpoint below is allowed 1e-12.
      EXPECT_EQ(v0.x, f.x);
      EXPECT_EQ(v0.y, f.y);
      EXPECT_EQ(v1.x, s.x);
      EXPECT_EQ(v1.y, s.y);
      const Vector2 r1 = eqc.Forward(p.phi, p.lambda), r2 = cea.Forward(p.phi, p.lambda);
      EXPECT_NEAR(m.x, (r1.x + r2.x) / 2, 1e-12) << lat << " " << lon;
      EXPECT_NEAR(m.y, (r1.y + r2.y) / 2, 1e-12) << lat << " " << lon;
    }
}

TEST(BlendedProjection, InverseRoundTripsAndAnswersNothingOutside) {
  const auto half = Blend(WorldOf("plate carrée"), WorldOf("cylindric equal-area"), 0.5);
  for (double lat = -80; lat <= 80; lat += 20)
    for (double lon = -170; lon <= 170; lon += 34) {
      const SphericalCycle p(lat * kDeg, lon * kDeg);
      // The argument type picks the direction: the inner call maps a SphericalCycle to a plane
      // point, the outer one takes that Vector2 back to the sphere.
      const SphericalCycle q = (*half)((*half)(p));
      EXPECT_NEAR(q.phi, p.phi, 1e-9) << lat << " " << lon;
      EXPECT_NEAR(q.lambda, p.lambda, 1e-9) << lat << " " << lon;
    }
  EXPECT_TRUE(half->InRange((*half)(SphericalCycle(0.3, 1.0))));
  // On the unit sphere the half blend reaches x = pi(1 + cos 30°)/2, about 2.93, and y = (pi/2 +
  // 1/cos 30°)/2, about 1.36. The point (5, 5) lies beyond both, and the inverse reports that with
  // NaN instead of throwing.
  const SphericalCycle outside = (*half)(Vector2(5, 5));
  EXPECT_TRUE(std::isnan(outside.phi));
  EXPECT_FALSE(half->InRange(Vector2(5, 5)));
  // A clone builds its own inverse.
  const auto clone = half->Clone();
  const SphericalCycle c = (*clone)((*clone)(SphericalCycle(0.2, -0.4)));
  EXPECT_NEAR(c.phi, 0.2, 1e-9);
  EXPECT_NEAR(c.lambda, -0.4, 1e-9);
}

// Numerical inverses keep a history per thread: one object inverts from eight threads at once, each
// taking every eighth row of a grid over the map's box and beyond it, with the bits of one thread
// taking the rows in order (a row's start is predicted from nothing before it).
TEST(BlendedProjection, InversesFromEightThreadsKeepTheBitsOfOne) {
  const Class mollweide = WorldOf("Mollweide"), winkel = WorldOf("Winkel tripel");
  // The cases cover two blends, a projection as a refreshed map holds it and a bare registered
  // one, all called through IProjection so that the same loop serves them.
  const struct {
    const char* name;
    std::shared_ptr<const IProjection> p;
  } cases[] = {
      {"Mollweide and Winkel tripel", Blend(mollweide, winkel, 0.4)},
      {"plate carrée and cylindric equal-area", Blend(WorldOf("plate carrée"), WorldOf("cylindric equal-area"), 0.5)},
      {"Winkel tripel's map", winkel.mapFullProjection},
      {"Winkel tripel", projection_checks::Registered("Winkel tripel")},
  };
  // The grid has 960 targets. With 24 rows and 8 threads each thread takes three rows; thread 3,
  // for example, takes rows 3, 11 and 19.
  constexpr int kThreads = 8, kRows = 24, kColumns = 40;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const IProjection& p = *c.p;
    // The box is measured from the projection itself. The factor 0.999 keeps both probes just
    // inside the pole and the 180° meridian, and the height takes the larger of the two y values,
    // so it covers the pole as well as the end of the equator.
    const Vector2 corner = p(SphericalCycle(vrm::piHalf * 0.999, vrm::pi * 0.999)),
                  edge = p(SphericalCycle(0, vrm::pi * 0.999));
    // The 2% margin puts the outermost rows and columns outside the map, so the inverse is also
    // exercised where it has no answer.
    const double width = 1.02 * std::fabs(edge.x), height = 1.02 * std::max(std::fabs(corner.y), std::fabs(edge.y));
    ASSERT_GT(width, 0);
    ASSERT_GT(height, 0);
    // Column 0 maps to -width and column 39 to +width, and rows likewise to the height. The
    // floating 2.0 comes first in the product, which keeps the division from being an integer one.
    const auto target = [&](int row, int column) {
      return Vector2(width * (2.0 * column / (kColumns - 1) - 1), height * (2.0 * row / (kRows - 1) - 1));
    };
    // One routine serves both runs: first 0 with step 1 walks every row in order, first t with
    // step 8 walks one thread's share. Each call writes only the elements of its own rows, so the
    // threads fill one vector without a lock. The vector is sized beforehand and must not grow
    // meanwhile.
    const auto invert = [&](std::vector<SphericalCycle>& out, int first, int step) {
      for (int row = first; row < kRows; row += step)
        for (int column = 0; column < kColumns; ++column) out[row * kColumns + column] = p(target(row, column));
    };
    std::vector<SphericalCycle> one(kRows * kColumns), eight(kRows * kColumns);
    invert(one, 0, 1);
    std::vector<std::thread> threads;
    // The thread number is captured by value because the loop variable moves on while the threads
    // run. All else is captured by reference and stays alive until the joins below, which must
    // also come before the results are read.
    for (int t = 0; t < kThreads; ++t) threads.emplace_back([&, t] { invert(eight, t, kThreads); });
    for (std::thread& t : threads) t.join();
    int answered = 0, differing = 0;
    for (int i = 0; i < kRows * kColumns; ++i) {
      const SphericalCycle &a = one[i], &b = eight[i];
      answered += !a.IsNan();
      // Bits are compared instead of values because a NaN never equals itself, which would count
      // each unanswered target as a difference. The bit test also tells -0 from 0.
      const bool same = std::bit_cast<uint64_t>(a.phi) == std::bit_cast<uint64_t>(b.phi) &&
                        std::bit_cast<uint64_t>(a.lambda) == std::bit_cast<uint64_t>(b.lambda);
      // The counter rises for each mismatch, but only the first five are printed, so a broken case
      // does not flood the log with up to 960 lines. The total is checked afterwards.
      if (!same && ++differing <= 5)
        ADD_FAILURE() << i / kColumns << " " << i % kColumns << ": " << a.phi << " " << a.lambda << " against "
                      << b.phi << " " << b.lambda;
    }
    EXPECT_EQ(differing, 0);
    // These two bounds keep the comparison meaningful: more than half of the targets must have an
    // inverse, and at least one must have none. Two runs that answered NaN everywhere would
    // otherwise agree perfectly.
    EXPECT_GT(answered, kRows * kColumns / 2);
    EXPECT_LT(answered, kRows * kColumns);
  }
}

TEST(BlendedProjection, ParametersCentresAndIncompatibleCycles) {
  const Class a = WorldOf("plate carrée"), b = WorldOf("cylindric equal-area");
  const auto blend = Blend(a, b, 0.25);
  const auto parameters = blend->GetParameters();
  ASSERT_EQ(parameters->size(), 1u);
  // The blend's single parameter is the fraction itself, that is the second projection's share.
  // The cast to a reference throws std::bad_cast if the parameter is of another type, so the test
  // fails here instead of reading a wrong value.
  const auto& ratio = dynamic_cast<const RealParameterValue&>(*(*parameters)[0]);
  EXPECT_EQ(ratio.Get(), 0.25);
  EXPECT_EQ(ratio.GetTitle(), UTF8String("Parent’s ratio 0 ≤ p ≤ 1: "));
  EXPECT_EQ(blend->GetVersion().Value(), 768);

  const ProjectionCenter moved(vrm::Latitude(0.1), vrm::Longitude(0.2), vrm::Radians(0.3));
  // Setting a centre changes only what GetCenterSetting reports. The centre the blend implements
  // and its aspect centre stay those given at construction, here a's.
  blend->SetCenter(moved);
  EXPECT_EQ(blend->GetCenterSetting().Lambda().Value(), 0.2);
  EXPECT_EQ(blend->ImplementsCenter().Lambda().Value(), a.center.Lambda().Value());
  EXPECT_EQ(blend->GetAspectCenter().Lambda().Value(), a.center.Lambda().Value());

  const auto cycling = std::make_shared<Cycling>(a.mapFullProjection->Clone(), a.mapFullProjection->GetDatum());
  try {
    // Both the code and the text of the error are of interest, hence a try block instead of
    // EXPECT_THROW. FAIL covers the case where nothing is thrown.
    BlendedProjection::NewBlend(UnitInterval(0.5), 1, false, a.center, a, b, Complete(a), cycling);
    FAIL() << "no error";
  } catch (const BlendedProjection::Error& e) {
    EXPECT_EQ(e.Code(), 2u);
    EXPECT_STREQ(e.what(), "Blended projection: The two projections are incompatible.");
  }
}

TEST(BlendedProjection, DatumsBlendLinearly) {
  const Datum wgs84 = DefaultEllipsoidalDatum();
  const Datum unit(Ellipsoid(UTF8String("unit"), DistanceUnits(NewMeterAgent(), 1), DistanceUnits(NewMeterAgent(), 1),
                             kNoEPSGCode));
  const auto mixed = BlendedProjection::BlendDatums(wgs84, 0.5, unit, 0.5);
  // The axis is the plain mean, 3189069 m. The flattening is mixed on its own and not derived from
  // mixed axes: half of WGS84's plus half of the sphere's 0 gives half. Averaging the semiminor
  // axes instead would leave it almost equal to WGS84's, since the 1 m sphere hardly counts.
  EXPECT_NEAR(mixed->SemimajorAxis(), (6378137.0 + 1) / 2, 1e-6);
  EXPECT_NEAR(mixed->Flattening(), wgs84.Flattening() / 2, 1e-15);

  const Datum big(Ellipsoid(UTF8String("big"), DistanceUnits(NewMeterAgent(), 3), DistanceUnits(NewMeterAgent(), 3),
                            kNoEPSGCode));
  // Radii 1 and 3 mix to 2 on both axes, and two spheres must again give a sphere, not an
  // ellipsoid with a tiny flattening left by rounding.
  const auto spheres = BlendedProjection::BlendDatums(unit, 0.5, big, 0.5);
  EXPECT_FALSE(spheres->IsEllipsoidal());
  EXPECT_DOUBLE_EQ(spheres->SemimajorAxis(), 2);
  EXPECT_DOUBLE_EQ(spheres->SemiminorAxis(), 2);

  // Weights beyond the two datums push the flattening below 0.
  EXPECT_THROW(BlendedProjection::BlendDatums(wgs84, -1, unit, 2), std::exception);
  // The flattening would be -1 × 1/298.257 + 2 × 0, about -0.00335. The check above establishes
  // that an exception comes; this second call only reads its text.
  try {
    BlendedProjection::BlendDatums(wgs84, -1, unit, 2);
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "RangeError: rangeUnderflow");
  }
}

TEST(BlendedProjection, CurvePassesItsSamples) {
  auto points = std::make_shared<std::vector<Vector2>>(
      std::vector<Vector2>{{0, 0}, {1, 0.5}, {2, 0}, {3, -1}, {4, 0}, {5, 2}});
  const BlendedProjection::BlendedCurve curve(points);
  // The curve is parametrised by chord length, so sample i sits at its summed chord length divided
  // by the total. The first chord is hypot(1, 0.5) = 1.118 and the total about 7.301, which puts
  // the second sample near 0.153 and not at the 0.2 an even spacing would give.
  std::vector<double> c{0};
  for (std::size_t i = 1; i < points->size(); ++i)
    c.push_back(c.back() + std::hypot((*points)[i].x - (*points)[i - 1].x, (*points)[i].y - (*points)[i - 1].y));
  for (std::size_t i = 0; i < points->size(); ++i) {
    const Vector2 v = curve(UnitParameter(c[i] / c.back()));
    EXPECT_NEAR(v.x, (*points)[i].x, 1e-12) << i;
    EXPECT_NEAR(v.y, (*points)[i].y, 1e-12) << i;
  }
  // The ends are compared exactly: the parameters 0 and 1 return the first and last sample without
  // rounding.
  EXPECT_EQ(curve(UnitParameter(0.0)).x, 0);
  EXPECT_EQ(curve(UnitParameter(1.0)).x, 5);

  // Two and three points: linear along the chords; fewer are refused.
  const BlendedProjection::BlendedCurve three(
      std::make_shared<std::vector<Vector2>>(std::vector<Vector2>{{0, 0}, {1, 0}, {1, 1}}));
  // The two chords have length 1 each, so 0.25 is 0.5 along the first, at (0.5, 0), and 0.75 is
  // halfway up the second, at (1, 0.5).
  EXPECT_NEAR(three(UnitParameter(0.25)).x, 0.5, 1e-15);
  EXPECT_NEAR(three(UnitParameter(0.75)).y, 0.5, 1e-15);
  const BlendedProjection::BlendedCurve two(
      std::make_shared<std::vector<Vector2>>(std::vector<Vector2>{{0, 0}, {2, 2}}));
  EXPECT_NEAR(two(UnitParameter(0.5)).y, 1, 1e-15);
  EXPECT_THROW(BlendedProjection::BlendedCurve(std::make_shared<std::vector<Vector2>>(1, Vector2(0, 0))),
               IParametricCurve::ParametricCurveError);
}

TEST(BlendedOutline, SameMapsGiveTheFirstMapsImage) {
  const Class a = WorldOf("sinusoidal");
  // With the same map on both sides the blended outline must coincide with the map's own for any
  // fraction, which gives a result that is known beforehand.
  const auto blend = BlendedProjection::Make(a, a, a.center, UnitInterval(0.5));
  ASSERT_TRUE(blend);
  const auto bounds = blend->GetBounds();
  ASSERT_TRUE(bounds);
  ASSERT_EQ(bounds->size(), 1u);
  // The outline follows the sinusoidal's: its points lie near the map's own outline.
  const auto curves = projection_checks::OutlineCurves(*blend);
  ASSERT_EQ(curves.size(), 1u);
  double maxX = 0, maxY = 0;
  // The unit sphere's sinusoidal spans pi to each side at the equator and pi/2 up and down at the
  // poles. Taking the largest coordinates over fine steps avoids relying on where the outline
  // starts or which way it runs.
  for (double t = 0; t <= 1; t += 0.001) {
    const Vector2 v = (*curves[0])(UnitParameter(t));
    maxX = std::max(maxX, std::fabs(v.x));
    maxY = std::max(maxY, std::fabs(v.y));
  }
  EXPECT_NEAR(maxX, vrm::pi, 0.05);
  EXPECT_NEAR(maxY, vrm::pi / 2, 0.05);

  // Two projections: one closed outline in the blend's plane.
  const auto mixed =
      BlendedProjection::Make(WorldOf("plate carrée"), WorldOf("cylindric equal-area"), a.center, UnitInterval(0.5));
  ASSERT_TRUE(mixed);
  EXPECT_EQ(projection_checks::OutlineCurves(*mixed).size(), 1u);
}

TEST(BlendedOutline, MergeDropsALoneOutlierAndFillsGapsOnce) {
  // Unit page scale: close within 1.1, near within √2.42.
  auto line = [](std::vector<Vector2> v) { return std::make_shared<const std::vector<Vector2>>(std::move(v)); };
  // The point (2, 5) is about 5.1 from its predecessor and 5 from its successor, far beyond the
  // limit of 1.1, while (1, 0) and (2, 0) are 1 apart. So it can be left out without opening a
  // gap.
  const BlendedProjection::PlanePaths A{line({{0, 0}, {1, 0}, {2, 5}, {2, 0}, {3, 0}})};
  // Merging the path with itself also shows that the second path adds nothing where the first
  // already has points: four points come out, not eight.
  const BlendedProjection::PlanePaths C = BlendedProjection::MergeOutlines(A, A, 1);
  ASSERT_EQ(C.size(), 1u);
  const std::vector<Vector2> expected{{0, 0}, {1, 0}, {2, 0}, {3, 0}};
  ASSERT_EQ(C[0]->size(), expected.size());
  // Comparing y is enough to expose the outlier, since the kept points all have y = 0.
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ((*C[0])[i].y, expected[i].y) << i;

  // A gap of the first outline is bridged by the second's points.
  const BlendedProjection::PlanePaths gap{line({{0, 0}, {1, 0}, {4, 0}, {5, 0}})};
  const BlendedProjection::PlanePaths fill{line({{0, 0.1}, {1, 0.1}, {2, 0.1}, {3, 0.1}, {4, 0.1}, {5, 0.1}})};
  const BlendedProjection::PlanePaths D = BlendedProjection::MergeOutlines(gap, fill, 1);
  ASSERT_EQ(D.size(), 1u);
  // No step of the merged path may exceed the limit, so the gap must be filled and the path must
  // not jump backwards over it either. The last point shows that the first path is followed on to
  // its end afterwards.
  for (std::size_t i = 1; i < D[0]->size(); ++i) {
    const Vector2 p = (*D[0])[i - 1], q = (*D[0])[i];
    EXPECT_LE(std::hypot(p.x - q.x, p.y - q.y), 1.1) << i;
  }
  EXPECT_EQ(D[0]->back().x, 5);
}

TEST(BlendedOutline, UnclosedBoundaryGivesNoBlend) {
  const Class a = WorldOf("sinusoidal");
  BlendedProjection::SphericalPaths out;
  BlendedProjection::BoundaryInspector inspector(out, a);
  auto pieces = std::make_shared<std::vector<std::shared_ptr<const ParameterVectorArray>>>();
  // The only piece runs from (10, 10) to (100, 10). Its ends differ and no other piece leads back,
  // so nothing closes: Process answers false and no joined path is left.
  pieces->push_back(std::make_shared<const ParameterVectorArray>(
      ParameterVectorArray{ParameterVector(UnitInterval(0.0), 10, 10), ParameterVector(UnitInterval(1.0), 100, 10)}));
  inspector(nullptr, pieces);
  EXPECT_FALSE(inspector.Process());
  EXPECT_TRUE(inspector.Joined().empty());

  // Two separate closed squares stay two paths, each with its own spherical points.
  BlendedProjection::BoundaryInspector two(out, a);
  // The squares span x from -60 to -40 and from 20 to 40 and share no point, so they cannot be
  // joined into one path. Each repeats its first corner as its last, and that closing point is
  // counted among the five.
  for (double x0 : {-60.0, 20.0}) {
    auto square = std::make_shared<std::vector<std::shared_ptr<const ParameterVectorArray>>>();
    square->push_back(std::make_shared<const ParameterVectorArray>(ParameterVectorArray{
        ParameterVector(UnitInterval(0.0), x0, 0), ParameterVector(UnitInterval(0.25), x0 + 20, 0),
        ParameterVector(UnitInterval(0.5), x0 + 20, 20), ParameterVector(UnitInterval(0.75), x0, 20),
        ParameterVector(UnitInterval(1.0), x0, 0)}));
    two(nullptr, square);
  }
  // The pieces are only handed over by the calls above; the paths are joined and turned into
  // spherical points here, so Process has to come after the last piece.
  ASSERT_TRUE(two.Process());
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].size(), 5u);
  EXPECT_EQ(out[1].size(), 5u);
}

namespace {

std::shared_ptr<ProjectionParameterArray> Array(std::initializer_list<ProjectionParameterValuePtr> values) {
  auto a = std::make_shared<ProjectionParameterArray>();
  for (const auto& v : values) a->push_back(v, true, true);
  return a;
}

ProjectionParameterValuePtr Integer(int v) { return std::make_shared<IntegerParameterValue>(UTF8String("n"), v); }
ProjectionParameterValuePtr Boolean(bool v) { return std::make_shared<BooleanParameterValue>(UTF8String("b"), v); }

// Returns the code of a blending error, or 0 if f finishes normally. Exceptions of other types
// pass through and fail the calling test, so they cannot be mistaken for a missing error.
uint32_t CodeOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const BlendedProjection::Error& e) {
    return e.Code();
  }
  return 0;
}

}  // namespace

TEST(BlendingRules, Parameters) {
  // An integer blend must come out whole: 0.5 × 2 + 0.5 × 4 = 3 is accepted, whereas 2 and 3 would
  // give 2.5 and are refused further down.
  const auto blended = BlendedProjection::BlendParameters(*Array({Integer(2)}), 0.5, *Array({Integer(4)}), 0.5);
  EXPECT_EQ(dynamic_cast<const IntegerParameterValue&>(*(*blended)[0]).Get(), 3);
  const auto real = BlendedProjection::BlendParameters(
      *Array({std::make_shared<RealParameterValue>(UTF8String("r"), 1.0)}), 0.25,
      *Array({std::make_shared<RealParameterValue>(UTF8String("r"), 5.0)}), 0.75);
  EXPECT_EQ(dynamic_cast<const RealParameterValue&>(*(*real)[0]).Get(), 4.0);
  // Spherical points mix (their height dropped), the longitude wrapped beyond a half turn.
  auto point = [](double lat, double lon, double height) {
    return std::make_shared<SphericalPointParameterValue>(UTF8String("p"), SphericalDegrees(lat, lon, height));
  };
  // The first row is a plain mean. In the second, with weights -1 and 2, the latitude is -10 + 60
  // = 50 and the longitude -100 + 320 = 220, which wraps to -140.
  const struct {
    double w1, w2, latitude, longitude;
  } points[] = {{0.5, 0.5, 20, 130}, {-1, 2, 50, -140}};
  for (const auto& row : points) {
    const auto mixed = BlendedProjection::BlendParameters(*Array({point(10, 100, 5)}), row.w1,
                                                          *Array({point(30, 160, 7)}), row.w2);
    const SphericalDegrees p = dynamic_cast<const SphericalPointParameterValue&>(*(*mixed)[0]).Get();
    EXPECT_EQ(p.latitude, row.latitude);
    EXPECT_EQ(p.longitude, row.longitude);
    EXPECT_EQ(p.height, 0);
  }
  // Enumerations pick the choice between.
  auto choice = [](uint16_t pick) {
    auto e = std::make_shared<EnumerationParameterValue>(UTF8String("e"));
    for (const char* name : {"a", "b", "c", "d"}) *e += UTF8String(name);
    e->Pick(pick);
    return e;
  };
  // Choices blend by their index: 1 and 3 meet at 2. Indices 0 and 3 would give 1.5, which names
  // no choice and is refused with the code for non-integer values.
  const auto picked = BlendedProjection::BlendParameters(*Array({choice(1)}), 0.5, *Array({choice(3)}), 0.5);
  EXPECT_EQ(dynamic_cast<const EnumerationParameterValue&>(*(*picked)[0]).Get(), 2);
  EXPECT_EQ(CodeOf([&] { BlendedProjection::BlendParameters(*Array({choice(0)}), 0.5, *Array({choice(3)}), 0.5); }),
            12u);

  // A Boolean copies at the ends only.
  const auto end = BlendedProjection::BlendParameters(*Array({Boolean(false)}), 0, *Array({Boolean(true)}), 1);
  EXPECT_TRUE(dynamic_cast<const BooleanParameterValue&>(*(*end)[0]).Get());

  // Code 12 stands for a mix that is not representable, as 2.5 for an integer or a Boolean at a
  // fractional weight even when both are equal. Code 11 stands for lists that do not match in
  // length or in type.
  const struct {
    std::shared_ptr<ProjectionParameterArray> a, b;
    uint32_t code;
  } failing[] = {
      {Array({Integer(2)}), Array({Integer(3)}), 12},
      {Array({Boolean(true)}), Array({Boolean(true)}), 12},
      {Array({Integer(2)}), Array({Integer(2), Integer(2)}), 11},
      {Array({Integer(2)}), Array({Boolean(true)}), 11},
  };
  for (const auto& row : failing)
    EXPECT_EQ(CodeOf([&] { BlendedProjection::BlendParameters(*row.a, 0.5, *row.b, 0.5); }), row.code);

  // Only the number of parameters and their types by position count here. The values 1 and 5, or
  // true and false, may differ freely.
  EXPECT_TRUE(BlendedProjection::CheckParametersAndTypes(*Array({Integer(1), Boolean(true)}),
                                                         *Array({Integer(5), Boolean(false)})));
  EXPECT_FALSE(BlendedProjection::CheckParametersAndTypes(*Array({Integer(1)}), *Array({Boolean(true)})));
  EXPECT_FALSE(BlendedProjection::CheckParametersAndTypes(*Array({Integer(1)}), *Array({})));
  EXPECT_STREQ(BlendedProjection::Error(12).what(),
               "Blended projection: The blend proportion results in non-integer values for integer parameters.");
  EXPECT_STREQ(BlendedProjection::Error(16).what(), "Blended projection: unknown error");
}

TEST(BlendingRules, Centres) {
  using vrm::Degrees;
  const ProjectionCenter east(vrm::DegreesLatitude(0), vrm::DegreesLongitude(170), Degrees(0));
  const ProjectionCenter west(vrm::DegreesLatitude(0), vrm::DegreesLongitude(-170), Degrees(0));
  // At equal latitudes the longitudes mix linearly: 0.5 × 170 + 0.5 × -170 = 0. The short way
  // across the 180° meridian is not taken, although the great circle's midpoint would lie there.
  EXPECT_NEAR(BlendedProjection::BlendCenters(east, 0.5, west, 0.5).Lambda().Value(), 0, 1e-15);

  // Different latitudes follow the great circle, as GeographicLib's on the unit sphere.
  const GeographicLib::Geodesic sphere(1, 0);
  const struct {
    double lat1, lon1, lat2, lon2, t;
  } rows[] = {{10, 20, 50, -30, 0.5}, {-40, 100, 30, 160, 0.25}, {0, 0, 80, 90, 0.75}};
  for (const auto& r : rows) {
    const ProjectionCenter c1(vrm::DegreesLatitude(r.lat1), vrm::DegreesLongitude(r.lon1), Degrees(0));
    const ProjectionCenter c2(vrm::DegreesLatitude(r.lat2), vrm::DegreesLongitude(r.lon2), Degrees(0));
    // The second centre's weight is the fraction of the way from the first to the second, so the
    // weights 1 - t and t correspond to walking t of the whole distance below.
    const ProjectionCenter c = BlendedProjection::BlendCenters(c1, 1 - r.t, c2, r.t);
    double s12 = 0, azi1 = 0, azi2 = 0, lat = 0, lon = 0;
    // Inverse yields the distance and the starting azimuth, Direct then walks t of that distance
    // along it. GeographicLib works in degrees, so its results are converted before the
    // comparison.
    sphere.Inverse(r.lat1, r.lon1, r.lat2, r.lon2, s12, azi1, azi2);
    sphere.Direct(r.lat1, r.lon1, azi1, r.t * s12, lat, lon);
    EXPECT_NEAR(c.Phi().Value(), lat * kDeg, 1e-12);
    EXPECT_NEAR(c.Lambda().Value(), lon * kDeg, 1e-12);
  }
}

TEST(BlendingRules, Boundaries) {
  // This box crosses the 180° meridian, its east -170 lying beyond its west 170. The east edge is
  // therefore mixed as 190: (190 + 120)/2 = 155, where the raw numbers would give -25, west of the
  // mixed west edge at 135.
  const CornersUserPathSpec a(vrm::DegreesLatitude(10), vrm::DegreesLatitude(-10), vrm::DegreesLongitude(170),
                              vrm::DegreesLongitude(-170));
  const CornersUserPathSpec b(vrm::DegreesLatitude(20), vrm::DegreesLatitude(0), vrm::DegreesLongitude(100),
                              vrm::DegreesLongitude(120));
  const auto mixed = BlendedProjection::BlendUserBoundarySpec(a, 0.5, b, 0.5);
  const auto& box = dynamic_cast<const CornersUserPathSpec&>(*mixed);
  EXPECT_EQ(box.North().Value(), 15);
  EXPECT_EQ(box.South().Value(), -5);
  EXPECT_EQ(box.West().Value(), 135);
  EXPECT_EQ(box.East().Value(), 155);

  const SmallCircleUserPathSpec circle(SphericalDegrees(0, 0), vrm::Degrees(30));
  const NullUserPathSpec none;
  const GlobalUserPathSpec globe;
  // Boundaries of different kinds have no mix and are refused with code 3, as are no boundary and
  // the whole globe.
  EXPECT_EQ(CodeOf([&] { BlendedProjection::BlendUserBoundarySpec(a, 0.5, circle, 0.5); }), 3u);
  EXPECT_EQ(CodeOf([&] { BlendedProjection::BlendUserBoundarySpec(none, 0.5, globe, 0.5); }), 3u);
  // A small circle and the globe do mix: the globe counts as a circle of radius 180°, so the
  // radius becomes (30 + 180)/2 = 105.
  const auto widened = BlendedProjection::BlendUserBoundarySpec(circle, 0.5, globe, 0.5);
  EXPECT_EQ(dynamic_cast<const SmallCircleUserPathSpec&>(*widened).Radius().Value(), 105);
}

TEST(BlendingRules, Graticules) {
  const Graticule::Ptr a = Graticule::New(vrm::DegreesLatitude(10), vrm::DegreesLongitude(10));
  const Graticule::Ptr b = Graticule::New(vrm::DegreesLatitude(20), vrm::DegreesLongitude(30));
  a->SetPrimeMeridian(vrm::DegreesLongitude(10));
  b->SetPrimeMeridian(vrm::DegreesLongitude(0));
  a->SetPrimaryPruningNorth(true, 3, vrm::DegreesLatitude(60));
  b->SetPrimaryPruningNorth(false, 3, vrm::DegreesLatitude(30));
  const auto mixed = BlendedProjection::BlendGraticules(*a, 0.5, *b, 0.5);
  EXPECT_EQ(mixed->ParallelSpacing().Value(), 15);
  EXPECT_EQ(mixed->MeridianSpacing().Value(), 20);
  EXPECT_EQ(mixed->PrimeMeridian().Value(), 5);
  EXPECT_EQ(BlendedProjection::BlendGraticules(*b, 0.5, *a, 0.5)->PrimeMeridian().Value(), 5);
  // Both are output arguments of the call below. They start at 0 so that the expected 3 and 30 can
  // only come from the graticule.
  unsigned count = 0;
  vrm::DegreesLatitude latitude(0);
  EXPECT_TRUE(mixed->PrimaryPruningNorth(count, latitude));
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(latitude.Value(), 30);

  // Drawing the tropics is a yes or no setting without a middle, so a difference is refused with
  // code 13. It is changed last because the blends above need the two graticules to agree.
  b->SetTropics(!a->DrawTropics());
  EXPECT_EQ(CodeOf([&] { BlendedProjection::BlendGraticules(*a, 0.5, *b, 0.5); }), 13u);
}

namespace {

using MapPageItemChurnDescriptor::Differs;

// A world map of the projection, changed before its refresh.
Class Changed(const char* name, const std::function<void(Class&)>& change, double pixelsPerDegree = 1) {
  Class d = WorldOf(name, pixelsPerDegree);
  change(d);
  // WorldOf has already refreshed the record once. This second refresh comes after the change, so
  // that what it derives follows the changed settings.
  d.Refresh();
  return d;
}

}  // namespace

TEST(BlendingMaps, EndsCopyWithoutChecks) {
  // Maps that cannot blend between the ends: only one is cropped, tropics differ.
  const Class a = WorldOf("sinusoidal");
  const Class b = Changed("sinusoidal", [](Class& d) {
    d.cropping = std::make_shared<PostProjectionCropping>(PostProjectionCropping{Rect2(-1, 1, 1, -1), false, 1});
    Graticule::Ptr g = d.graticule->Clone();
    // The record holds its graticule by pointer, so a clone is altered and put in its place; any
    // other holder of the old one keeps its tropics.
    g->SetTropics(!g->DrawTropics());
    d.graticule = g;
  }, 2);
  // This pair is refused at 0.5, yet the fractions 0 and 1 return a copy of the one map before any
  // rule is applied. An animation between such maps can thus still show both its ends.
  const auto first = BlendedProjection::Make(a, b, UnitInterval(0.0));
  const auto second = BlendedProjection::Make(a, b, UnitInterval(1.0));
  EXPECT_FALSE(Differs(*first, a));
  EXPECT_FALSE(Differs(*second, b));
  EXPECT_EQ(second->rangeWidth, b.rangeWidth);
  // Between the ends the graticule is checked before the cropping.
  EXPECT_EQ(CodeOf([&] { BlendedProjection::Make(a, b, UnitInterval(0.5)); }), 13u);
}

TEST(BlendingMaps, OneProjectionBlendsEverySetting) {
  const Class a = Changed("sinusoidal", [](Class& d) {
    d.matrix = Matrix22(1, 0, 0, 1);
    d.undistortedLocationSet = true;
    d.undistortedLatitude = 10;
    d.undistortedLongitude = 20;
    d.generalizationLevel = 1;
    d.kind = MapPageItemChurnDescriptor::kDistortionMap;
    d.distortionSpec = std::make_shared<DistortionSpec>(DistortionSpec::mixed, DistortionSpec::linear, 17, 0,
                                                        vrm::Radians(0), vrm::Radians(1), 0, 2);
  });
  const Class b = Changed("sinusoidal", [](Class& d) {
    d.center = ProjectionCenter(vrm::DegreesLatitude(0), vrm::DegreesLongitude(40), vrm::Degrees(0));
    d.matrix = Matrix22(2, 0.5, 0, 3);
    d.undistortedLocationSet = true;
    d.undistortedLatitude = 40;
    d.undistortedLongitude = -30;
    d.generalizationLevel = 3;
    d.pixelsPerPoint = 2;
    d.kind = MapPageItemChurnDescriptor::kDistortionMap;
    d.distortionSpec = std::make_shared<DistortionSpec>(DistortionSpec::mixed, DistortionSpec::linear, 10, 0,
                                                        vrm::Radians(1), vrm::Radians(2), 1, 4);
  }, 2);
  // Both maps have the same projection, so the frame is an ordinary map of it with mixed settings
  // and no blended projection is set up.
  const auto frame = BlendedProjection::Make(a, b, UnitInterval(0.5));
  EXPECT_EQ(frame->name, UTF8String("sinusoidal"));
  EXPECT_FALSE(frame->blendedProjection);
  EXPECT_NEAR(frame->center.Lambda().Value(), 20 * kDeg, 1e-15);
  EXPECT_EQ(frame->matrix, Matrix22(1.5, 0.25, 0, 2));
  EXPECT_EQ(frame->generalizationLevel, 2);
  EXPECT_EQ(frame->pixelsPerPoint, 1.5);
  // The effective scales are mixed, not the pixelsPerDegree settings of the two records.
  EXPECT_EQ(frame->pixelsPerDegree, (a.effectivePixelsPerDegree + b.effectivePixelsPerDegree) / 2);
  EXPECT_EQ(frame->interruption, a.interruption);
  // The mean of 17 and 10 is 13.5 and is cut to 13. Unlike an integer parameter of a projection, a
  // fractional count of gradations is no error.
  EXPECT_EQ(frame->distortionSpec->GetGradations(), 13);
  EXPECT_EQ(frame->distortionSpec->GetMaximumAngular().Value(), 1.5);
  EXPECT_EQ(frame->distortionSpec->GetMaximumArea(), 3);
  EXPECT_GT(frame->rangeWidth, 0u);
  // The undistorted location follows the great circle, as GeographicLib's on the unit sphere.
  const GeographicLib::Geodesic sphere(1, 0);
  double s12 = 0, azi1 = 0, azi2 = 0, lat = 0, lon = 0;
  sphere.Inverse(10, 20, 40, -30, s12, azi1, azi2);
  sphere.Direct(10, 20, azi1, 0.5 * s12, lat, lon);
  ASSERT_TRUE(frame->undistortedLocationSet);
  EXPECT_NEAR(frame->undistortedLatitude, lat, 1e-10);
  EXPECT_NEAR(frame->undistortedLongitude, lon, 1e-10);
}

TEST(BlendingMaps, DifferentProjectionsMakeABlendedMap) {
  const Class a = WorldOf("plate carrée"), b = WorldOf("cylindric equal-area", 2);
  const auto frame = BlendedProjection::Make(a, b, UnitInterval(0.5));
  EXPECT_EQ(frame->name, UTF8String("Blended projection: plate carrée+cylindric equal-area"));
  ASSERT_TRUE(frame->blendedProjection);
  EXPECT_EQ(frame->blendFraction, 0.5);
  ASSERT_EQ(frame->parameters->size(), 1u);
  EXPECT_EQ(dynamic_cast<const RealParameterValue&>(*(*frame->parameters)[0]).Get(), 0.5);
  // A blended map takes over neither parent's interruption, auxiliary latitude or matrix: these
  // return to their neutral values, and the fraction is its only parameter.
  EXPECT_TRUE(dynamic_cast<const IInterruption::Nil*>(frame->interruption.get()));
  EXPECT_EQ(frame->auxiliaryLatitude, AuxiliaryLatitudes::Unspecified);
  EXPECT_EQ(frame->version.Value(), 768);
  EXPECT_EQ(frame->matrix, Matrix22());
  EXPECT_GT(frame->rangeWidth, 0u);
  // The mean is taken of the two maps' own projections, so the check runs through the finished
  // frame and not through NewBlend alone. Both points are on cycle 0.
  for (const Spherical& p : {Spherical(0.4, 1.1), Spherical(-1.0, -2.9)}) {
    const Vector2 m = (*frame->mapFullProjection)(SphericalCycle(p, 0));
    const Vector2 x = (*a.mapFullProjection)(SphericalCycle(p, 0)), y = (*b.mapFullProjection)(SphericalCycle(p, 0));
    EXPECT_NEAR(m.x, (x.x + y.x) / 2, 1e-12);
    EXPECT_NEAR(m.y, (x.y + y.y) / 2, 1e-12);
  }
}

TEST(BlendingMaps, FailingRulesLeaveBothMapsUnchanged) {
  auto cropped = [](Class& d) {
    d.cropping = std::make_shared<PostProjectionCropping>(PostProjectionCropping{Rect2(-1, 1, 1, -1), false, 1});
  };
  auto none = [](Class&) {};
  // Cropping on one side only gives 15, whichever side it is and whether or not the projections
  // are the same. The other rows reach the same codes through Make as the single rules give when
  // called directly.
  const struct {
    const char *first, *second;
    std::function<void(Class&)> changeFirst, changeSecond;
    uint32_t code;
  } rows[] = {
      {"sinusoidal", "sinusoidal", none, cropped, 15},
      {"plate carrée", "cylindric equal-area", cropped, none, 15},
      // A Boolean at a fractional weight, equal or not.
      {"sinusoidal", "sinusoidal", [](Class& d) { d.parameters = Array({Boolean(true)}); },
       [](Class& d) { d.parameters = Array({Boolean(true)}); }, 12},
      {"sinusoidal", "sinusoidal", none, [](Class& d) { d.boundarySpec = std::make_shared<NullUserPathSpec>(); }, 3},
  };
  for (const auto& row : rows) {
    Class a = WorldOf(row.first), b = WorldOf(row.second);
    row.changeFirst(a);
    row.changeSecond(b);
    // The copies are taken after the changes and before the failing call, so any difference found
    // afterwards stems from Make.
    const Class aBefore = a, bBefore = b;
    EXPECT_EQ(CodeOf([&] { BlendedProjection::Make(a, b, UnitInterval(0.5)); }), row.code) << row.second;
    EXPECT_FALSE(Differs(a, aBefore));
    EXPECT_FALSE(Differs(b, bBefore));
    // Comparing the pointers goes further than Differs: Make may not even replace the projection
    // or the graticule by an equal one.
    EXPECT_EQ(a.mapFullProjection, aBefore.mapFullProjection);
    EXPECT_EQ(b.graticule, bBefore.graticule);
  }
}
