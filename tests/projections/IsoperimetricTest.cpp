// The isoperimetric family: the cordiform's grid (its tabled points and the true
// lengths of every cell's sides), its interpolation, mirror images, outline and
// shared grid; the pseudoazimuthal's closed form and hemisphere; the family's
// registration table.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "Isoperimetric.h"
#include "NumericalMethods.h"
#include "ProjectionChecks.h"
#include "ProjectionManager.h"

using namespace projection_checks;

namespace {

constexpr double kDeg = vrm::toRadians;
constexpr double kPi = vrm::pi;

ProjectionRegistry& Family() {
  static ProjectionRegistry registry(IsoperimetricMakers());
  return registry;
}

std::shared_ptr<IProjection> Make(const char* name) {
  return OnSphere(*Family().GetProjectionByName(UTF8String(name)));
}

std::shared_ptr<IProjection> Cordiform() { return Make("isoperimetric cordiform"); }

}  // namespace

// ---- the cordiform's grid ----

TEST(IsoperimetricTest, GridPoints) {
  const auto p = Cordiform();
  const auto& c = As<IsoperimetricEquatorial>(p);
  const struct {
    int latitude, longitude;
    double x, y;
  } rows[] = {
      {0, 1, 0.0174529, 0.0001196},    {0, 90, 1.2067594, 0.8487457},   {0, 180, 0.9159498, 2.3138589},
      {30, 180, 0.4345737, 2.4372413}, {89, 180, 0.0000021, 1.5882496}, {45, 90, 0.7694367, 1.4527121},
  };
  for (const auto& r : rows) {
    const Vector2& v = c.GridPoint(r.latitude, r.longitude);
    EXPECT_NEAR(v.x, r.x, 1e-6) << r.latitude << " " << r.longitude;
    EXPECT_NEAR(v.y, r.y, 1e-6) << r.latitude << " " << r.longitude;
  }
  // The central meridian is straight and true to length; the pole is one point.
  for (int i = 0; i <= 90; ++i) {
    EXPECT_EQ(c.GridPoint(i, 0).x, 0) << i;
    EXPECT_NEAR(c.GridPoint(i, 0).y, i * kDeg, 1e-15) << i;
  }
  for (int j = 0; j <= 180; ++j) EXPECT_EQ(c.GridPoint(90, j), Vector2(0, vrm::piHalf)) << j;
  // Every cell's sides have their true lengths: a parallel step of 1° cos phi and a meridian step of 1°.
  double worstParallel = 0, worstMeridian = 0;
  for (int j = 1; j <= 180; ++j)
    for (int i = 0; i < 90; ++i) {
      const Vector2 v = c.GridPoint(i, j), west = c.GridPoint(i, j - 1), north = c.GridPoint(i + 1, j);
      worstParallel = std::fmax(worstParallel, std::fabs((v - west).Length() - kDeg * std::cos(i * kDeg)));
      worstMeridian = std::fmax(worstMeridian, std::fabs((v - north).Length() - kDeg));
    }
  EXPECT_LE(worstParallel, 1e-12);
  EXPECT_LE(worstMeridian, 1e-12);
}

TEST(IsoperimetricTest, CordiformForward) {
  const auto p = Cordiform();
  const auto& c = As<IsoperimetricEquatorial>(p);
  // At a node the grid point.
  for (const auto& [i, j] : {std::pair{0, 0}, std::pair{0, 1}, std::pair{2, 3}, std::pair{45, 90}, std::pair{30, 180},
                             std::pair{89, 180}, std::pair{88, 177}, std::pair{61, 0}, std::pair{90, 45}}) {
    const Vector2 v = At(*p, i, j), node = c.GridPoint(i, j);
    EXPECT_NEAR(v.x, node.x, 1e-15) << i << " " << j;
    EXPECT_NEAR(v.y, node.y, 1e-15) << i << " " << j;
  }
  const struct {
    double phi, lambda;  // degrees
    double x, y, tolerance;
  } rows[] = {
      {45.5, 90.5, 0.7623495, 1.4624722, 1e-6},
      {0, 0, 0, 0, 0},
      {90, 0, 0, vrm::piHalf, 1e-15},
      {90, -120, 0, vrm::piHalf, 1e-15},
      {-90, 77, 0, -vrm::piHalf, 1e-15},
      // The other three quarters are mirror images.
      {-30, -180, -0.4345737, -2.4372413, 1e-6},
      {-30, 180, 0.4345737, -2.4372413, 1e-6},
      {30, -180, -0.4345737, 2.4372413, 1e-6},
      {-45.5, -90.5, -0.7623495, -1.4624722, 1e-6},
      {0, 180, 0.9159498, 2.3138589, 1e-6},
      {-0.0, 180, 0.9159498, 2.3138589, 1e-6},
      {-1e-9, 180, 0.9159498, -2.3138589, 1e-6},
  };
  for (const auto& r : rows) {
    const Vector2 v = At(*p, r.phi, r.lambda);
    EXPECT_NEAR(v.x, r.x, r.tolerance) << r.phi << " " << r.lambda;
    EXPECT_NEAR(v.y, r.y, r.tolerance) << r.phi << " " << r.lambda;
  }
  for (const SphericalCycle& s :
       {SphericalCycle(0.2, kPi + 1e-12), SphericalCycle(0.2, -kPi - 1e-12), SphericalCycle(vrm::piHalf + 1e-12, 0),
        SphericalCycle(0.2, 0.2, vrm::Nan), SphericalCycle(vrm::Nan, 0.2)})
    EXPECT_TRUE(NoPointAt((*p)(s))) << s.phi << " " << s.lambda;
  // The interpolation is smooth between the nodes.
  const Vector2 a = At(*p, 20.25, 100.75), b = At(*p, 20.25 + 1e-7, 100.75);
  EXPECT_NEAR(std::hypot(b.x - a.x, b.y - a.y), 1e-7 * kDeg, 1e-7 * kDeg * 1e-3);
  // The equator is a fold of the map, where the inverse cannot be sharp; elsewhere it is.
  for (double lat : {-80.0, -52.5, -20.0, 5.0, 33.0, 61.0, 89.0})
    for (double lon : {-175.0, -100.0, -30.0, 5.0, 60.0, 120.0, 170.0}) {
      const SphericalCycle back = (*p)(At(*p, lat, lon));
      EXPECT_NEAR(back.phi, lat * kDeg, 1e-8) << lat << " " << lon;
      EXPECT_NEAR(back.lambda, lon * kDeg, 1e-8) << lat << " " << lon;
    }
}

// Both coordinates interpolated at once give the bits of the two-dimensional interpolation of
// each, on the half-degree grid, the edge rows and points just off the nodes.
TEST(IsoperimetricTest, CordiformForwardKeepsTheInterpolationsBits) {
  const auto p = Cordiform();
  const auto& c = As<IsoperimetricEquatorial>(p);
  const auto reference = [&](double phi, double lambda) {
    const double A = std::fabs(phi) * vrm::toDegrees, B = std::fabs(lambda) * vrm::toDegrees;
    const auto start = [](double value, int count) {
      const int whole = static_cast<int>(value);
      return std::min(whole < 3 ? 0 : whole - 2, count - 5);
    };
    const int r0 = start(A, 91), c0 = start(B, 181);
    double latitudes[5], longitudes[5], X[25], Y[25];
    for (int k = 0; k < 5; ++k) {
      latitudes[k] = r0 + k;
      longitudes[k] = c0 + k;
      for (int m = 0; m < 5; ++m) {
        X[k * 5 + m] = c.GridPoint(r0 + k, c0 + m).x;
        Y[k * 5 + m] = c.GridPoint(r0 + k, c0 + m).y;
      }
    }
    double x = vrm::Nan, y = vrm::Nan, error;
    EXPECT_TRUE(TwoDPolynomialInterpolation(latitudes, longitudes, X, 5, 5, A, B, &x, &error));
    EXPECT_TRUE(TwoDPolynomialInterpolation(latitudes, longitudes, Y, 5, 5, A, B, &y, &error));
    return Vector2(lambda < 0 ? -x : x, phi < 0 ? -y : y);
  };
  const auto expectSame = [&](double phi, double lambda) {
    const Vector2 ours = (*p)(SphericalCycle(phi, lambda)), theirs = reference(phi, lambda);
    EXPECT_EQ(std::bit_cast<uint64_t>(ours.x), std::bit_cast<uint64_t>(theirs.x)) << phi << " " << lambda;
    EXPECT_EQ(std::bit_cast<uint64_t>(ours.y), std::bit_cast<uint64_t>(theirs.y)) << phi << " " << lambda;
  };
  for (double lat = -90; lat <= 90; lat += 0.5)
    for (double lon = -180; lon <= 180; lon += 0.5) expectSame(lat * kDeg, lon * kDeg);
  for (double edge : {vrm::piHalf, -vrm::piHalf, vrm::pi, -vrm::pi, 1e-300, -1e-300, 0.0, -0.0})
    for (double other : {0.3, -1.2, 1e-300, 0.0, 2.9}) {
      expectSame(std::clamp(edge, -vrm::piHalf, vrm::piHalf), other);
      expectSame(std::clamp(other, -vrm::piHalf, vrm::piHalf), edge);
    }
  // Points off the half-degree grid, many within 3 degrees of the equator and the central
  // meridian, where the node offsets round and the divisors are no longer whole.
  std::mt19937_64 random(86);
  std::uniform_real_distribution<double> unit(-1, 1);
  for (int k = 0; k < 100000; ++k) {
    const double near = k % 2 ? 3 * kDeg : 1.0;
    expectSame(unit(random) * vrm::piHalf * near, unit(random) * vrm::pi * (k % 4 < 2 ? near : 1.0));
  }
  for (double d : {1e-12, -1e-12, 3e-9})
    for (double lat : {0.0, 2.0, 3.0, 45.0, 87.0, 88.0, 89.0})
      for (double lon : {0.0, 2.0, 3.0, 90.0, 176.0, 177.0, 178.0, 179.0})
        expectSame(std::clamp(lat + d, 0.0, 90.0) * kDeg, std::clamp(lon + d, 0.0, 180.0) * kDeg);
}

TEST(IsoperimetricTest, CordiformOutlineAndClones) {
  const auto p = Cordiform();
  EXPECT_EQ(ClosedOutlineCurves(*p), 10u);
  const auto curves = OutlineCurves(*p);
  ASSERT_EQ(curves.size(), 10u);
  // It runs from the south pole along both copies of the equator, which meet at the centre.
  const Vector2 start = curves[0]->F(UnitInterval(0));
  EXPECT_NEAR(start.x, 0, 1e-12);
  EXPECT_NEAR(start.y, -vrm::piHalf, 1e-12);
  for (int k : {2, 7}) {
    const Vector2 centre = curves[k]->F(UnitInterval(0.5));
    EXPECT_NEAR(centre.x, 0, 1e-15) << k;
    EXPECT_NEAR(centre.y, 0, 1e-15) << k;
  }
  EXPECT_NEAR(curves[3]->F(UnitInterval(1)).y, 2.3138589, 1e-6);
  EXPECT_NEAR(curves[1]->F(UnitInterval(0)).y, -2.3138589, 1e-6);

  // A clone shares the grid, has its own outline and maps bit for bit.
  const auto clone = p->Clone();
  EXPECT_EQ(As<IsoperimetricEquatorial>(clone).SharedGrid(), As<IsoperimetricEquatorial>(p).SharedGrid());
  EXPECT_NE(clone->GetBounds(), p->GetBounds());
  EXPECT_NE(As<IsoperimetricEquatorial>(Cordiform()).SharedGrid(), As<IsoperimetricEquatorial>(p).SharedGrid());
}

// ---- the cordiform's fold ----

namespace {

// The Jacobian determinant d(x, y) / d(lambda, phi) at a point, in the first quadrant's frame (the
// other quadrants are mirror images): positive on the centre's sheet.
double QuadrantJacobian(const IProjection& p, const SphericalCycle& s) {
  const double phi = std::fabs(s.phi), lambda = std::fabs(s.lambda), h = 1e-7, k = lambda + h > kPi ? -h : h;
  const Vector2 f = p(SphericalCycle(phi, lambda)), a = p(SphericalCycle(phi + h, lambda)),
                b = p(SphericalCycle(phi, lambda + k));
  return ((b.x - f.x) * (a.y - f.y) - (a.x - f.x) * (b.y - f.y)) / (h * k);
}

// The cordiform with its numerical inverse as it is without the fold's branch, and optionally a
// start of that inverse: the point given, whatever the target.
struct Unmended : IsoperimetricEquatorial {
  struct Start : InverseTransformation {
    SphericalCycle at;
    SphericalCycle operator()(const Vector2&) const override { return at; }
  };
  explicit Unmended(const IsoperimetricEquatorial& source, std::shared_ptr<Start> start = nullptr)
      : IsoperimetricEquatorial(source), fStart(std::move(start)) {}
  SphericalCycle Numerical(const Vector2& v) const { return Projection::FImpl(v); }
  std::shared_ptr<const InverseTransformation> NewInverseStart() const override { return fStart; }
  std::shared_ptr<Start> fStart;
};

// Points of the folded sheet beside the equator, in all four quadrants.
std::vector<SphericalCycle> FoldedPoints(const IProjection& p) {
  std::vector<SphericalCycle> points;
  const auto add = [&](double lat, double lon) {
    for (double sp : {1.0, -1.0})
      for (double sl : {1.0, -1.0}) {
        if (lat == 0 && sp < 0) continue;  // -0 maps as the northern equator
        const SphericalCycle s(sp * lat * kDeg, sl * lon * kDeg);
        if (QuadrantJacobian(p, s) < 0) points.push_back(s);
      }
  };
  // The fold at 119.5 to 129 degrees, up to 0.25 degrees north, and the thin one east of 147 degrees.
  for (double lat = 0; lat <= 0.3; lat += 0.02)
    for (double lon = 119; lon <= 130; lon += 0.25) add(lat, lon);
  for (double lat : {0.0, 0.001, 0.003, 0.006})
    for (double lon = 146; lon <= 179.5; lon += 0.5) add(lat, lon);
  return points;
}

}  // namespace

// Where two points share an image, the inverse answers the one on the centre's sheet, from a fresh
// object, along a row of targets in both orders, after the folded points' own neighbours, and
// when the numerical inverse starts on the folded preimage itself (and so answers it).
TEST(IsoperimetricTest, CordiformInverseAnswersTheCentresSheetInTheFold) {
  const auto p = Cordiform();
  // The two points that share an image.
  const SphericalCycle back = (*Cordiform())(At(*p, 0, -125));
  EXPECT_NEAR(back.phi, 0.42242 * kDeg, 1e-5 * kDeg);
  EXPECT_NEAR(back.lambda, -124.57753 * kDeg, 1e-5 * kDeg);

  const std::vector<SphericalCycle> folded = FoldedPoints(*p);
  ASSERT_GT(folded.size(), 300u);
  // The answers of one object in order, each checked; a fresh object's, every 13th.
  std::vector<SphericalCycle> fresh;
  const auto first = Cordiform();
  for (const SphericalCycle& s : folded) {
    const Vector2 t = (*p)(s);
    const SphericalCycle a = (*first)(t);
    SCOPED_TRACE(testing::Message() << s.phi / kDeg << " " << s.lambda / kDeg);
    ASSERT_FALSE(a.IsNan());
    const Vector2 image = (*p)(a);
    EXPECT_LE(std::hypot(image.x - t.x, image.y - t.y), 1e-9);
    EXPECT_GT(QuadrantJacobian(*p, a), 0);
    EXPECT_EQ(std::signbit(a.phi), std::signbit(s.phi));
    EXPECT_EQ(std::signbit(a.lambda), std::signbit(s.lambda));
    fresh.push_back(a);
  }
  // Another object: the targets in order, in reverse, and each after its own folded preimage's
  // neighbour on the folded sheet has been inverted. Beside the folds the Jacobian all but vanishes
  // (some 6e-6 at the thin one), so images within rounding of a target span up to some 1e-8 rad.
  constexpr double kAgree = 2e-8;
  for (size_t k = 0; k < folded.size(); k += 13)
    EXPECT_LE(GreatCircleAngle((*Cordiform())((*p)(folded[k])), fresh[k]), kAgree) << k;
  const auto shared = Cordiform();
  const auto expectAsFresh = [&](size_t k) {
    const SphericalCycle a = (*shared)((*p)(folded[k]));
    EXPECT_LE(GreatCircleAngle(a, fresh[k]), kAgree) << folded[k].phi / kDeg << " " << folded[k].lambda / kDeg;
  };
  for (size_t k = 0; k < folded.size(); ++k) expectAsFresh(k);
  for (size_t k = folded.size(); k-- > 0;) expectAsFresh(k);
  for (size_t k = 0; k < folded.size(); ++k) {
    (void)(*shared)((*p)(SphericalCycle(folded[k].phi, folded[k].lambda + 1e-6)));
    expectAsFresh(k);
  }
  for (size_t k = 0; k < folded.size(); k += 13) {
    const auto start = std::make_shared<Unmended::Start>();
    start->at = folded[k];
    const auto startedOnTheFold = std::make_shared<Unmended>(As<IsoperimetricEquatorial>(p), start);
    const Vector2 t = (*p)(folded[k]);
    SCOPED_TRACE(testing::Message() << folded[k].phi / kDeg << " " << folded[k].lambda / kDeg);
    const SphericalCycle numerical = startedOnTheFold->Numerical(t);
    ASSERT_FALSE(numerical.IsNan());
    EXPECT_LT(QuadrantJacobian(*p, numerical), 0);
    EXPECT_LE(GreatCircleAngle((*startedOnTheFold)(t), fresh[k]), kAgree);
  }
}

// Elsewhere the inverse keeps the numerical inverse's bits: over a grid of the globe, dense beside
// the fold, every answer is the unmended one's unless that lay on the folded sheet.
TEST(IsoperimetricTest, CordiformInverseOffTheFoldKeepsItsBits) {
  const auto p = Cordiform();
  const auto unmended = std::make_shared<Unmended>(As<IsoperimetricEquatorial>(p));
  std::vector<SphericalCycle> points;
  for (double lat = -90; lat <= 90; lat += 3)
    for (double lon = -180; lon <= 180; lon += 5) points.emplace_back(lat * kDeg, lon * kDeg);
  for (double lat = -1; lat <= 1; lat += 0.05)
    for (double lon = 110; lon <= 180; lon += 0.5) {
      points.emplace_back(lat * kDeg, lon * kDeg);
      points.emplace_back(lat * kDeg, -lon * kDeg);
    }
  for (double lat : {-0.02, -0.005, -0.001, 0.001, 0.005, 0.02})
    for (double lon = 140; lon <= 180; lon += 0.5) points.emplace_back(lat * kDeg, lon * kDeg);
  for (const SphericalCycle& s : points) {
    const Vector2 t = (*p)(s);
    const SphericalCycle ours = (*p)(t), theirs = unmended->Numerical(t);
    SCOPED_TRACE(testing::Message() << s.phi / kDeg << " " << s.lambda / kDeg);
    if (!theirs.IsNan() && QuadrantJacobian(*p, theirs) < 0 && std::fabs(theirs.phi) < 0.5 * kDeg) {
      EXPECT_GT(QuadrantJacobian(*p, ours), 0);
      continue;
    }
    EXPECT_EQ(std::bit_cast<uint64_t>(ours.phi), std::bit_cast<uint64_t>(theirs.phi));
    EXPECT_EQ(std::bit_cast<uint64_t>(ours.lambda), std::bit_cast<uint64_t>(theirs.lambda));
  }
}

// ---- the pseudoazimuthal ----

TEST(IsoperimetricTest, Pseudoazimuthal) {
  const auto p = Make("isoperimetric pseudoazimuthal");
  const double r = std::sqrt(0.5);
  const struct {
    double phi, lambda;  // degrees
    double x, y;
  } rows[] = {{0, 0, 1, 0}, {0, 90, 0, 1}, {45, 45, r, 0}, {90, 0, 0, 0}, {90, 140, 0, 0}, {0, 180, -1, 0}};
  for (const auto& row : rows) {
    const Vector2 v = At(*p, row.phi, row.lambda);
    EXPECT_NEAR(v.x, row.x, 1e-15) << row.phi << " " << row.lambda;
    EXPECT_NEAR(v.y, row.y, 1e-15) << row.phi << " " << row.lambda;
  }
  // Radius cos phi, polar angle lambda - phi.
  for (double lat = 0; lat <= 90; lat += 7.5)
    for (double lon = -180; lon <= 180; lon += 15) {
      const double phi = lat * kDeg, lambda = lon * kDeg;
      const Vector2 v = At(*p, lat, lon);
      EXPECT_NEAR(v.x, std::cos(phi) * std::cos(lambda - phi), 3e-15) << lat << " " << lon;
      EXPECT_NEAR(v.y, std::cos(phi) * std::sin(lambda - phi), 3e-15) << lat << " " << lon;
    }
  // Only the northern hemisphere.
  for (const SphericalCycle& s : {SphericalCycle(-1e-12, 0), SphericalCycle(-0.5, 1), SphericalCycle(0.5, 3.2),
                                  SphericalCycle(0.5, 0.5, vrm::Nan)}) {
    EXPECT_TRUE(NoPointAt((*p)(s))) << s.phi << " " << s.lambda;
    EXPECT_FALSE(p->InDomain(s)) << s.phi << " " << s.lambda;
  }
  EXPECT_TRUE(p->InDomain(SphericalCycle(-0.0, 0.5)));
  EXPECT_TRUE(p->InDomain(SphericalCycle(vrm::piHalf, -kPi)));
  // The outline is the unit circle, clockwise from (1, 0).
  const auto curves = OutlineCurves(*p);
  ASSERT_EQ(curves.size(), 1u);
  for (const auto& [t, x, y] : {std::tuple{0.0, 1.0, 0.0}, std::tuple{0.25, 0.0, -1.0}, std::tuple{0.5, -1.0, 0.0},
                                std::tuple{1.0, 1.0, 0.0}}) {
    const Vector2 v = curves[0]->F(UnitInterval(t));
    EXPECT_NEAR(v.x, x, 1e-15) << t;
    EXPECT_NEAR(v.y, y, 1e-15) << t;
  }
  for (double lat : {5.0, 30.0, 60.0, 85.0})
    for (double lon : {-170.0, -90.0, 0.0, 45.0, 135.0}) {
      const SphericalCycle back = (*p)(At(*p, lat, lon));
      EXPECT_NEAR(back.phi, lat * kDeg, 1e-9) << lat << " " << lon;
      EXPECT_NEAR(back.lambda, lon * kDeg, 1e-9) << lat << " " << lon;
    }
}

// The inverse from the radius and angle: 1.6e-7 off in the interior before (the numerical inverse
// alone); to rounding where the radius moves with latitude, and on the equator, where it is flat,
// within the square root of its rounding.
TEST(IsoperimetricTest, PseudoazimuthalInverseFromRadiusAndAngle) {
  const auto p = Make("isoperimetric pseudoazimuthal");
  const struct {
    double lat, tolerance;
  } rows[] = {{0, 3e-8}, {0.001, 1e-11}, {3, 1e-13}, {33, 1e-13}, {87, 1e-13}, {89.999, 1e-13}};
  for (const auto& row : rows)
    for (double lon : {-180.0, -179.999, -95.0, -0.001, 0.0, 40.0, 177.0, 180.0}) {
      SCOPED_TRACE(testing::Message() << row.lat << " " << lon);
      const SphericalCycle back = (*p)(At(*p, row.lat, lon));
      ASSERT_FALSE(back.IsNan());
      // The cut's two longitudes are one point.
      const double dLambda = std::remainder(back.lambda - lon * kDeg, 2 * kPi);
      EXPECT_NEAR(back.phi, row.lat * kDeg, row.tolerance);
      EXPECT_NEAR(dLambda * std::cos(row.lat * kDeg), 0, row.tolerance);
    }
  EXPECT_TRUE((*p)(Vector2(0.8, 0.61)).IsNan());
}

// ---- the registration table ----

TEST(IsoperimetricTest, Registration) {
  const CatalogueRow rows[] = {
      {std::make_shared<IsoperimetricDescriptor>(), "isoperimetric cordiform", "isoperimetric", "", 0, 0},
      {std::make_shared<IsoperimetricAzimuthalDescriptor>(), "isoperimetric pseudoazimuthal", "isoperimetric", "", 0,
       0},
  };
  for (const auto& r : rows) ExpectCatalogueEntry(r);

  std::vector<ProjectionDescriptorPtr> all;
  Family().GetAllProjectionDescriptors(all);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0]->FullName(), UTF8String("isoperimetric cordiform"));
  EXPECT_EQ(all[1]->FullName(), UTF8String("isoperimetric pseudoazimuthal"));
  EXPECT_EQ(all[0]->ProjectionClass()->Name(), NewConic()->Name());
  EXPECT_EQ(all[1]->ProjectionClass()->Name(), NewAzimuthal()->Name());
  const ProjectionFactoryPtr cordiform = all[0]->DefaultAspect(), azimuthal = all[1]->DefaultAspect();
  EXPECT_EQ(cordiform->GetAspect()->GetProjectionAspect(), Aspect::ProjectionAspects::Equatorial);
  EXPECT_EQ(azimuthal->GetAspect()->GetProjectionAspect(), Aspect::ProjectionAspects::Polar);
  EXPECT_EQ(double(cordiform->DefaultCenter().Phi()), 0);
  EXPECT_EQ(double(azimuthal->DefaultCenter().Phi()), vrm::piHalf);
  EXPECT_EQ(double(azimuthal->DefaultCenter().Lambda()), 0);
  for (const auto& [name, menu] : {std::pair{"isoperimetric cordiform", "isoperimetric"},
                                   std::pair{"isoperimetric pseudoazimuthal", "isoperimetric"}})
    ExpectFiledAs(Family(), name, name, menu, "");

  // Clones map bit for bit.
  for (const auto& d : all) {
    const auto p = OnSphere(*d), clone = p->Clone();
    for (double lat = -90; lat <= 90; lat += 15)
      for (double lon = -180; lon <= 180; lon += 22.5) {
        const Vector2 v = At(*p, lat, lon), w = At(*clone, lat, lon);
        EXPECT_TRUE(v.x == w.x || (std::isnan(v.x) && std::isnan(w.x))) << lat << " " << lon;
        EXPECT_TRUE(v.y == w.y || (std::isnan(v.y) && std::isnan(w.y))) << lat << " " << lon;
      }
  }
  // The process-wide registry holds both.
  for (const char* name : {"isoperimetric cordiform", "isoperimetric pseudoazimuthal"})
    EXPECT_EQ(GetProjectionByName(UTF8String(name))->FullName(), UTF8String(name));
}
