#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

#include "FullProjection.h"
#include "IRangeMap.h"
#include "PlateCarreeRangeMap.h"
#include "MetricLineFixtures.h"
#include "RenderMetricLines.h"

namespace {

// The globe's point under a range-map pixel.
Spherical Under(const MapPageItemChurnDescriptor::Class& d, const Vector2& pixel) {
  const GraphicsMatrix toPlane = d.rangeMap->GetMatrix(IRangeMap::MatrixKind::PlaneToDevice, true);
  return (*d.mapFullProjection)(toPlane.Apply(pixel));
}

}  // namespace

TEST(Isocols, ScaleTwoOfSphericalMercatorFollowsTheSixtiethParallels) {
  const auto d = ProjectedMap("Mercator", 1, 80, -80);
  auto map = d;
  RecordingPort port;
  MetricLinePathDrawerImpl paths(&port, map);
  ASSERT_TRUE(paths.ScaleIsocol(2));
  const auto& lines = paths.LastIsocols();
  // One polyline a parallel: the later seeds on it add nothing.
  ASSERT_EQ(lines.size(), 2u);
  std::set<int> hemispheres;
  for (const auto& line : lines) {
    ASSERT_GT(line->size(), 300u);
    double west = 1e9, east = -1e9;
    std::set<std::pair<double, double>> seen;
    for (const Vector2& p : *line) {
      EXPECT_TRUE(seen.emplace(p.x, p.y).second) << "repeated " << p.x << ", " << p.y;
      // The spherical Mercator's scale is sec(latitude) at every azimuth
      // (echo "0 60" | proj -S +proj=merc +R=1 gives <2 2 4 0 2 2>).
      const Spherical s = Under(d, p);
      EXPECT_NEAR(1 / std::cos(s.phi), 2, 1e-3) << s.phi * 180 / vrm::pi;
      west = std::min(west, p.x);
      east = std::max(east, p.x);
    }
    EXPECT_GT(east - west, 350);
    hemispheres.insert(Under(d, line->front()).phi > 0 ? 1 : -1);
  }
  EXPECT_EQ(hemispheres, (std::set<int>{-1, 1}));

  // Drawn where the graticule draws the parallels of 60 degrees, north above south.
  const double north = LayerPoint(d, Degrees(60, 0)).y, south = LayerPoint(d, Degrees(-60, 0)).y;
  ASSERT_GT(north, south);
  std::size_t onNorth = 0, onSouth = 0;
  for (const Vector2& p : port.PathPoints()) {
    const bool n = std::fabs(p.y - north) < 0.3, s = std::fabs(p.y - south) < 0.3;
    EXPECT_TRUE(n || s) << p.y;
    onNorth += n;
    onSouth += s;
  }
  EXPECT_GT(onNorth, 1u);
  EXPECT_GT(onSouth, 1u);
  EXPECT_EQ(port.Count("stroke"), 0u);  // the metric-line drawer strokes
}

TEST(Isocols, NothingWhereNothingCanBeTraced) {
  // A map under 6 pixels has no mesh.
  auto tiny = WorldMap(1);
  tiny.rangeMap = IRangeMap::NewPlateCarreeRangeMap(vrm::piHalf, -vrm::pi, -vrm::piHalf, vrm::pi,
                                                    GraphicsMatrix(0.5, 0, 0, 0.5, 0, 0));
  ASSERT_LT(std::min(tiny.rangeMap->Width(), tiny.rangeMap->Height()), 6u);
  RecordingPort port;
  MetricLinePathDrawerImpl small(&port, tiny);
  EXPECT_FALSE(small.ScaleIsocol(1));
  EXPECT_FALSE(small.FlationIsocol(1));

  // An equal-area map never reaches half its area scale.
  auto world = WorldMap(1);
  MetricLinePathDrawerImpl equalArea(&port, world);
  EXPECT_FALSE(equalArea.FlationIsocol(0.5));
  EXPECT_TRUE(port.ops.empty());
}

TEST(Isocols, CancellingLeavesTheDomainSettingAsItWas) {
  auto d = ProjectedMap("Mercator", 1, 80, -80);
  RecordingPort port;
  MetricLinePathDrawerImpl paths(&port, d);
  ASSERT_TRUE(paths.ScaleIsocol(1.5));  // builds the mesh
  d.mapFullProjection->RestrictDomain(false);
  volatile bool cancel = true;
  volatile bool* const previous = get_current_thread_cancel_flag_address();
  set_current_thread_cancel_flag_address(&cancel);
  EXPECT_THROW(paths.ScaleIsocol(2), cancel_exception);
  set_current_thread_cancel_flag_address(previous);
  EXPECT_FALSE(d.mapFullProjection->RestrictDomain(false));
}
