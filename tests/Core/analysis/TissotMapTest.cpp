/*
 * Compares the grid of elements that a TissotMap computes from a projection with that projection's
 * own analyzer, then checks grid size, iteration order and node lookup. GridMap supplies the
 * overrides needed to build a map. Nodes lie row by row from 90°N southward, each row running from
 * 180°W to 180°E, so a node's index is row * columns + column. The expected indices in these tests
 * depend on that layout.
 */
#include "TissotMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "TestProjections.h"

namespace {

// Two undefined values count as a match; a plain equality check would reject them, as NaN differs
// from itself.
bool Same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// The smallest complete Tissot map: its forward transformation is the map's F.
class GridMap : public TissotMap {
 public:
  GridMap(std::shared_ptr<const IProjection> p, double latitudeStep, double longitudeStep)
      : TissotMap(nullptr, Center(), Center(), nullptr, ProjectionTraitsSet(), std::move(p), latitudeStep,
                  longitudeStep) {
    // A virtual call made inside the base constructor would not reach GridMap's overrides, so the
    // boundaries are set here, after the base part is built.
    SetBoundaries();
  }

 protected:
  Vector2 FImpl(const SphericalCycle& p) const override { return F(p); }
  using TissotMap::FImpl;
  void SetBoundariesImpl() override { SetBoundaries(); }
  std::shared_ptr<IProjection> CloneImpl() const override { return nullptr; }

 private:
  static ProjectionCenter Center() { return ProjectionCenter(vrm::Latitude(0), vrm::Longitude(0), vrm::Radians(0)); }
};

}  // namespace

TEST(TissotMapTest, GridOfTheSinusoidal) {
  const auto sinusoidal = std::make_shared<TestSinusoidal>();
  GridMap map(sinusoidal, 10, 10);
  ASSERT_EQ(map.Elements().size(), 703u);  // 19 rows of 37 columns
  const auto analyzer = sinusoidal->GetAnalyzer()->Clone();
  struct Case {
    // With steps of 10 the row is (90 - latitude) / 10 and the column (longitude + 180) / 10:
    // 40°S, 130°W gives row 13, column 5.
    size_t index;
    double latitude, longitude;
  } cases[] = {{0, 90, -180}, {36, 90, 180}, {351, 0, 0}, {37 * 13 + 5, -40, -130}, {702, -90, 180}};
  for (const Case& c : cases) {
    const Spherical p(c.latitude * vrm::toRadians, c.longitude * vrm::toRadians);
    double a, b;
    analyzer->TissotAB(p, a, b);
    const TissotElement& e = map.Elements()[c.index];
    EXPECT_TRUE(Same(e.MajorAxis(), a)) << c.index;
    EXPECT_TRUE(Same(e.MinorAxis(), b)) << c.index;
    EXPECT_TRUE(Same(e.Azimuth(), analyzer->ArealIsocolAzimuth(p))) << c.index;
  }
  EXPECT_NEAR(map.Elements()[351].MajorAxis(), 1, 1e-9);
  EXPECT_TRUE(map.F(SphericalCycle(0.1, 0.2)).IsNan());
  EXPECT_TRUE(std::isnan(map.F(SphericalCycle(0.1, 0.2)).x));
  EXPECT_EQ(map.GetBounds()->size(), sinusoidal->GetBounds()->size());
}

TEST(TissotMapTest, StepsThatDoNotDivideTheGlobeBecomeTen) {
  // Both ends count, so there are 180 / step + 1 rows and 360 / step + 1 columns. A step of 30 by
  // 7 gives 7 rows, and since 7 does not divide 360 the longitude step becomes 10, giving 37
  // columns. Each step is replaced independently of the other.
  struct Case {
    double latitude, longitude;
    size_t elements;
  } cases[] = {{7, 7, 703}, {30, 7, 7 * 37}, {7, 90, 19 * 5}, {vrm::Nan, 0, 19 * 37}, {-10, 10, 19 * 37}, {45, 45, 5 * 9}};
  for (const Case& c : cases) {
    GridMap map(nullptr, c.latitude, c.longitude);
    EXPECT_EQ(map.Elements().size(), c.elements) << c.latitude << " " << c.longitude;
  }
  // Nodes by whole rows and columns even where repeated additions drift (0.1 is inexact).
  GridMap fine(std::make_shared<TestSinusoidal>(), 90, 0.1);
  ASSERT_EQ(fine.Elements().size(), 3u * 3601u);
  EXPECT_FALSE(std::isnan(fine.Elements().back().MinorAxis()));
}

TEST(TissotMapTest, IteratorsVisitEveryElementOnce) {
  GridMap map(nullptr, 10, 10);
  const TissotElement* base = map.Elements().data();
  auto along = map.GetLongitudinalIterator();
  std::vector<long> order;
  for (along->First(); !along->IsDone(); along->Next()) order.push_back(along->Item() - base);
  ASSERT_EQ(order.size(), 703u);
  for (size_t i = 0; i < order.size(); ++i) ASSERT_EQ(order[i], long(i));
  EXPECT_EQ(along->Item(), nullptr);

  auto down = map.GetLatitudinalIterator();
  order.clear();
  for (down->First(); !down->IsDone(); down->Next()) order.push_back(down->Item() - base);
  ASSERT_EQ(order.size(), 703u);
  // 703 visits to 703 distinct nodes leave no room for a repeat or a gap.
  EXPECT_EQ(std::set<long>(order.begin(), order.end()).size(), 703u);
  EXPECT_EQ(order[1], 37);     // south along the westernmost meridian
  EXPECT_EQ(order[19], 1);     // then the next meridian east from its northern end
  EXPECT_EQ(order.back(), 702);
  EXPECT_EQ(down->Item(), nullptr);
}

TEST(TissotMapTest, SetFindsTheNodeOfAPoint) {
  GridMap map(nullptr, 10, 10);
  const TissotElement* base = map.Elements().data();
  auto it = map.GetLongitudinalIterator();
  it->First();
  struct Case {
    // Set picks the node at or north-west of the point, not the nearest one: 0.5°N, 175.5°W gives
    // 89.5 / 10 and 4.5 / 10, cut down to row 8, column 0.
    Spherical p;
    bool ok;
    long index;
  } cases[] = {
      {{0, 0}, true, 351},
      {{vrm::piHalf, -vrm::pi}, true, 0},
      {{-vrm::piHalf, vrm::pi}, true, 702},
      {{0.5 * vrm::toRadians, -175.5 * vrm::toRadians}, true, 8 * 37 + 0},
      {{vrm::piHalf + 1e-9, 0}, false, -1},
      {{0, -vrm::pi - 1e-9}, false, -1},
      {{vrm::Nan, 0}, false, -1},
      {{0, 0, vrm::Nan}, false, -1},
  };
  for (const Case& c : cases) {
    // Starting from the first node makes a refused point visible: the iterator must still be at
    // index 0.
    it->First();
    EXPECT_EQ(it->Set(c.p), c.ok) << c.p.phi << " " << c.p.lambda;
    EXPECT_EQ(it->Item() - base, c.ok ? c.index : 0);
  }
}
