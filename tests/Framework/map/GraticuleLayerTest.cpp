#include "GraticuleLayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "BlendedProjection.h"
#include "BoundingPlaneCurves.h"
#include "IRangeMap.h"
#include "MapRenderingFixtures.h"
#include "PathPort.h"
#include "RangeMaps.h"
#include "UserPath.h"
#include "VectorLayer.h"
#include "VectorLines.h"

namespace {

using vrm::DegreesLatitude;
using vrm::DegreesLongitude;

// Keeps what the drawer hands over, and whether the content projection's domain was
// open at the time.
struct Collector : Render::BoundaryDrawerCallback {
  explicit Collector(IFullProjection& p) : projection(p) {}
  void operator()(std::shared_ptr<const IParametricCurve>, Render::CurvePieces pieces) override {
    const bool restricted = projection.RestrictDomain(false);
    projection.RestrictDomain(restricted);
    restrictedDuring.push_back(restricted);
    calls.push_back(pieces);
  }
  // The pieces that make a curve.
  std::size_t Pieces() const {
    std::size_t n = 0;
    for (const auto& c : calls)
      if (c)
        for (const auto& piece : *c) n += ParameterVectorArrayToPointArray(*piece)->size() >= 2;
    return n;
  }
  IFullProjection& projection;
  std::vector<Render::CurvePieces> calls;
  std::vector<bool> restrictedDuring;
};

Vector2 Pixel(const MapPageItemChurnDescriptor::Class& d, const Spherical& s) {
  return d.pageMatrix.Apply((*d.mapFullProjection)(SphericalCycle(s, 0)));
}

std::shared_ptr<const UserPathSpec> Corners(double north, double south, double west, double east) {
  return std::make_shared<CornersUserPathSpec>(DegreesLatitude(north), DegreesLatitude(south), DegreesLongitude(west),
                                               DegreesLongitude(east));
}

// A style path drawn in nothing.
void Hide(MapPageItemChurnDescriptor::Class& d, std::initializer_list<StyleHierarchy::Path> paths) {
  auto styles = std::make_shared<LineStyles>(*d.lineStyles);
  for (const auto& path : paths) {
    LineStyle style = styles->StyleForPath(path);
    style.SetWidth(0);
    styles->AddDefinition(path, style);
  }
  d.lineStyles = styles;
}

std::size_t Strokes(MapPageItemChurnDescriptor::Class& d) {
  Render::Warnings warnings;
  return Count(*Replay(*Render::Graticule(warnings, 0, d)), "stroke");
}

}  // namespace

TEST(UserPathDrawer, HandsOverEachArcThroughTheMapWithTheDomainOpen) {
  auto d = WorldMap(2, Corners(40, -20, -30, 60));
  ASSERT_EQ(d.boundary->GetRings().size(), 1u);
  const auto& arcs = d.boundary->GetRings()[0]->Arcs();
  ASSERT_GE(arcs.size(), 4u);
  d.mapFullProjection->RestrictDomain(true);
  Collector collector(*d.mapFullProjection);
  Render::UserPathDrawer(d, collector);
  EXPECT_TRUE(d.mapFullProjection->RestrictDomain(false));  // restored
  ASSERT_EQ(collector.calls.size(), arcs.size());
  for (std::size_t i = 0; i < arcs.size(); ++i) {
    EXPECT_FALSE(collector.restrictedDuring[i]);
    const auto& pieces = collector.calls[i];
    ASSERT_TRUE(pieces && pieces->size() == 1) << i;
    const auto& samples = *pieces->front();
    ASSERT_GE(samples.size(), 2u);
    // The whole arc, in map pixels, from its start to its end.
    const Vector2 start = Pixel(d, arcs[i].Start()), end = Pixel(d, arcs[i].End());
    EXPECT_NEAR(samples.front().point.x, start.x, 1e-6) << i;
    EXPECT_NEAR(samples.front().point.y, start.y, 1e-6) << i;
    EXPECT_NEAR(samples.back().point.x, end.x, 1e-6) << i;
    EXPECT_NEAR(samples.back().point.y, end.y, 1e-6) << i;
  }

  // Nothing to draw without a boundary ring.
  auto world = WorldMap(1);
  Collector none(*world.mapFullProjection);
  Render::UserPathDrawer(world, none);
  EXPECT_TRUE(none.calls.empty());
}

// A blended map's outline already follows its boundary, which is not drawn again.
TEST(GraticuleLayer, DrawsTheUserBoundaryExceptOnBlendedMaps) {
  // The blend of two maps of one box, a sinusoidal and a plate carrée.
  auto box = WorldMap(1, Corners(40, -20, -30, 60));
  Hide(box, {StockStylePath::kGraticule});
  auto e = WorldMapRecordOf("plate carrée", 1, Corners(40, -20, -30, 60));
  e.Refresh();
  auto frame = *BlendedProjection::Make(box, e, UnitInterval(0.5));
  ASSERT_TRUE(frame.blendedProjection);
  Collector user(*frame.mapFullProjection);
  Render::UserPathDrawer(frame, user);
  ASSERT_GT(user.Pieces(), 0u);
  // The same projections and range, no longer known as a blend, draw the box as well.
  auto unmarked = frame;
  unmarked.blendedProjection.reset();
  const std::size_t strokes = Strokes(frame);
  EXPECT_GT(strokes, 0u);
  EXPECT_EQ(Strokes(unmarked) - strokes, user.Pieces());
}

// The meridian at 180 degrees is drawn along the eastern edge, not the western one.
TEST(GraticuleLayer, TheAntimeridianIsDrawnJustInsideTheEast) {
  auto d = WorldMap(1);
  // A single meridian, at 180 degrees east of the prime meridian at 15.
  auto graticule = Graticule::New(15, 360);
  graticule->SetPrimeMeridian(DegreesLongitude(15));
  graticule->SetMeridianOrigin(DegreesLongitude(165));
  graticule->SetGraticuleEnable(false, true);
  const auto package = graticule->PackageUp();
  ASSERT_EQ(package.meridians->size(), 1u);
  ASSERT_EQ(package.meridians->front().longitude, 180);
  d.graticule = graticule;
  Hide(d, {StockStylePath::kMapBoundary});
  Render::Warnings warnings;
  const auto port = Replay(*Render::Graticule(warnings, 0, d));
  ASSERT_GT(Count(*port, "stroke"), 0u);
  const GraphicsMatrix P = Render::PointMatrix(d);
  const double centre = P.Apply(Pixel(d, Spherical(0, 0, 0))).x;
  const double east = P.Apply(Pixel(d, Spherical(0, (180 - 720 * 0x1p-53) * vrm::toRadians, 0))).x;
  ASSERT_GT(east - centre, 170);
  double most = -HUGE_VAL;
  for (const auto& op : port->ops)
    for (std::size_t i = 0; i + 1 < op.v.size(); i += 2) {
      EXPECT_GE(op.v[i], centre - 1e-6) << op.name;
      most = std::max(most, op.v[i]);
    }
  EXPECT_NEAR(most, east, 0.3);
}

// With a translated page matrix (a crop of the plane) the vector layer's clipper and
// the graticule's scaler agree on where the map's range ends.
TEST(GraticuleLayer, ScalerAndClipperStopAtTheSameBoundaryPixels) {
  auto d = WorldMap(1, Corners(40, -20, -30, 60));
  const std::shared_ptr<const IRangeMap::Class> crop =
      IRangeMap::New(d.baseFullProjection, d.mapFullProjection, d.boundary, 400, Rect2(-0.3, 0.8, 0.5, -0.1));
  ASSERT_TRUE(crop);
  const GraphicsMatrix M = crop->GetMatrix(IRangeMap::MatrixKind::User, false);
  ASSERT_TRUE(M.tx != 0 && M.ty != 0);
  const double lambda = 15 * vrm::toRadians;

  std::vector<DBSegment> coastline;
  for (int phi = -80; phi <= 80; phi += 10)
    coastline.push_back(DBSegment{CompactSphere(Spherical(phi * vrm::toRadians, lambda, 0))});
  const Render::Clipper clipper(*d.mapFullProjection, *crop, M);
  std::shared_ptr<Render::PlaneLines> lines;
  {
    const ScopedDomainRestriction restricted(*d.mapFullProjection, true);
    lines = Render::ChoppyPointList(coastline, clipper, Generalization::kNone, 0);
  }
  std::vector<Vector2> clipped;
  for (const auto& line : *lines) clipped.insert(clipped.end(), line->begin(), line->end());

  const auto meridian = std::make_shared<Render::Scaler>(
      BoundingPlaneCurves::NewMeridian(d.mapFullProjection.get(), lambda, -80 * vrm::toRadians, 80 * vrm::toRadians),
      M, crop);
  ParameterVectorListArray runs;
  PopulateParameterVectorList(runs, *meridian);
  std::vector<Vector2> scaled;
  const auto arrays = PointArrayifyParameterVectorListArray(runs);
  for (const auto& run : *arrays)
    scaled.insert(scaled.end(), run->begin(), run->end());

  ASSERT_FALSE(clipped.empty());
  ASSERT_FALSE(scaled.empty());
  const auto byY = [](const Vector2& a, const Vector2& b) { return a.y < b.y; };
  const auto [clipLow, clipHigh] = std::minmax_element(clipped.begin(), clipped.end(), byY);
  const auto [scaleLow, scaleHigh] = std::minmax_element(scaled.begin(), scaled.end(), byY);
  EXPECT_NEAR(clipLow->y, scaleLow->y, 1.5);
  EXPECT_NEAR(clipHigh->y, scaleHigh->y, 1.5);
  // Cut at the boundary's northern edge and at the crop's southern one.
  const Vector2 north = M.Apply((*d.mapFullProjection)(SphericalCycle(Spherical(40 * vrm::toRadians, lambda, 0), 0)));
  const Vector2 south = M.Apply(Vector2(0, -0.1));
  EXPECT_NEAR(std::min(clipLow->y, clipHigh->y), std::min(north.y, south.y), 1.5);
  EXPECT_NEAR(std::max(clipLow->y, clipHigh->y), std::max(north.y, south.y), 1.5);
}
