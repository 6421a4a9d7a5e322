/*
 * Checks the text a map item gives for the point under the mouse, and how many decimals its scale
 * gets. The fixture puts one map item into a new document, renders a world map into it and waits
 * for the result, so the text is read from a finished map. A geographic point runs through the
 * shown edition's projection and range map to a pixel, that pixel is handed in as the mouse
 * position, and the tests search the returned text by label. Expected scale factors and plane
 * coordinates are results of the proj tool, worked out independently of the code under test.
 */
#include "MapInfoPanel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "HeadlessFixture.h"
#include "IRangeMap.h"
#include "MapPageItem.h"
#include "MapRenderingFixtures.h"
#include "ModelFixtures.h"
#include "PendingMessages.h"
#include "UserPathSpec.h"
#include "VrmDocument.h"

namespace {

TEST(MapInfoPanel, ScalePrecisionFollowsTheDenominator) {
  // The rows sit on both sides of the steps: 100000 gives no decimals and 99999 gives one, 1000
  // gives two and 999 three. 100.5 still has three where 100 has four, so the denominator is not
  // cut to a whole number before it is compared.
  const struct {
    double n;
    unsigned precision;
  } rows[] = {{50e6, 0}, {100000, 0}, {99999, 1}, {10000, 1}, {1000, 2}, {999, 3}, {250, 3}, {100.5, 3}, {100, 4}};
  for (const auto& row : rows) EXPECT_EQ(MapInfoScalePrecision(row.n), row.precision) << row.n;
}

// A world map item at (10, 10), one pixel a point, rendered with the standard drawers.
class MapInfo : public HeadlessUI {
 protected:
  void SetUp() override {
    HeadlessUI::SetUp();
    InTransaction(fModel, [&] { fItem->MoveObjectInto(fGroup, 0); });
    Show(WorldMap(2));
  }
  // Makes the map show the descriptor, rendered.
  void Show(const MapPageItemChurnDescriptor::Class& d) {
    InTransaction(fModel,
                  [&] { fItem->SetDataAndStartRendering(std::make_shared<MapPageItemChurnDescriptor::Class>(d)); });
    // A fatal assertion leaves only the function it stands in, so after a failed wait the calling
    // test is marked as failed but still runs on.
    ASSERT_TRUE(WaitUntilRendered(*fItem->Churn()));
  }
  void TearDown() override {
    InTransaction(fModel, [&] { fItem->MoveObjectInto(nullptr, 0); });
    TakePosted();
    HeadlessUI::TearDown();
  }
  // The text with the mouse over the geographic point (degrees).
  std::string TextAt(double latitude, double longitude) {
    const auto d = fItem->GetChurnDescriptorPtr();
    const Vector2 plane = (*d->mapFullProjection)(SphericalCycle(latitude * vrm::pi / 180, longitude * vrm::pi / 180));
    const Vector2 pixel = d->rangeMap->GetMatrix(IRangeMap::MatrixKind::PlaneToDevice, false).Apply(plane);
    // The matrix gives a pixel counted from the map's own corner, and the item lies at (10, 10):
    // map pixel (5, 7) is asked for as (15, 17).
    return fItem->GetInfoPanelContentFor(Vector2(pixel.x + 10, pixel.y + 10), GraphicsMatrix()).Units();
  }
  // The number after label in text, NaN when the label is missing.
  static double After(const std::string& text, const std::string& label) {
    const size_t at = text.find(label);
    // NaN makes every EXPECT_NEAR on the result fail, so a missing label cannot pass as a number.
    // A label with no number after it reads as 0.
    return at == std::string::npos ? NAN : std::strtod(text.c_str() + at + label.size(), nullptr);
  }

  // Members are built in the order they are declared, so the model must stay ahead of the group
  // and the item, which are made from it.
  std::shared_ptr<Model> fModel = VrmDocumentUtils::MakeNewDocument(Vector2(1275, 1275));
  std::shared_ptr<ModelObject> fGroup = VrmDocumentUtils::GetEnclosingGroupOf(fModel);
  std::shared_ptr<MapPageItem> fItem = MakeObject<MapPageItem>(fModel, "MapPageItem");
};

TEST_F(MapInfo, AnItemWithoutAnEditionHasNoText) {
  const auto bare = MakeObject<MapPageItem>(fModel, "MapPageItem");
  EXPECT_EQ(bare->GetInfoPanelContentFor(Vector2(20, 20), GraphicsMatrix()).Units(), "");
}

TEST_F(MapInfo, DistortionAgreesWithTheReference) {
  // echo LON LAT | proj -V +proj=sinu +R=1: meridian scale h, parallel scale k, angular distortion w.
  const struct {
    // On the sinusoidal h is the root of 1 + (longitude * sin latitude)^2. For 45, 60 that is
    // 1.0472 * 0.70711 = 0.74048, giving h = 1.24431; the angular deformation is 2 * atan(0.74048
    // / 2) = 40.63 degrees.
    double latitude, longitude, h, k, omega;
  } rows[] = {{45, 60, 1.24431160, 1, 40.633}, {-30, -120, 1.44797193, 1, 55.273}, {0, 0, 1, 1, 0}};
  for (const auto& row : rows) {
    const std::string text = TextAt(row.latitude, row.longitude);
    SCOPED_TRACE(text);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(text.rfind("sinusoidal\nEqual-area\n1:", 0), 0u);
    EXPECT_NE(text.find("Projection center = "), std::string::npos);
    EXPECT_NE(text.find("x,y = "), std::string::npos);
    EXPECT_NEAR(After(text, "h = "), row.h, 1e-6);
    EXPECT_NEAR(After(text, "; k = "), row.k, 1e-6);
    EXPECT_NEAR(After(text, "Angular deformation = "), row.omega, 5e-4);
    EXPECT_NEAR(After(text, "Areal inflation = "), 1, 1e-6);
    EXPECT_NE(text.find("Scale factor range = "), std::string::npos);
    EXPECT_NE(text.find(" \u2013 "), std::string::npos);
    EXPECT_NE(text.find("   Areal isocol = "), std::string::npos);
  }
}

// The plane point in metres: echo 60 45 | proj +proj=sinu +R=6371007.181 -f %.4f
TEST_F(MapInfo, ThePlanePointIsInMetres) {
  std::string text = TextAt(45, 60);
  const size_t at = text.find("x,y = [");
  ASSERT_NE(at, std::string::npos) << text;
  // strtod would stop at the first comma, so commas are dropped from the first digit on. The
  // label, seven characters long, has a comma of its own and stays whole, which keeps the offset
  // valid.
  text.erase(std::remove(text.begin() + at + 7, text.end(), ','), text.end());
  char* end = nullptr;
  const double x = std::strtod(text.c_str() + at + 7, &end);
  EXPECT_EQ(std::string(end, 1), " ");
  const double y = std::strtod(end + 1, &end);
  EXPECT_EQ(std::string(end, 3), "] m");
  // The sphere's radius times the plane point: 6371007.181 * 0.74048 for x and 6371007.181 * pi /
  // 4 for y.
  EXPECT_NEAR(x, 4717606.5172, 0.5);
  EXPECT_NEAR(y, 5003777.3389, 0.5);
}

// A conformal map on a named datum, one of its parameters hidden.
// echo 10 45 | proj -S +proj=lcc +lat_1=30 +lat_2=60 +lat_0=0 +ellps=intl: -V: h, k 0.96583505, s 0.93283735, w 0
TEST_F(MapInfo, AConformalMapOnANamedDatum) {
  MapPageItemChurnDescriptor::Class d =
      WorldMapRecord(2, std::make_shared<CornersUserPathSpec>(70, 0, -60, 60));
  // Name, centre, interruption and parameters all come from this one factory, so they fit together
  // when the single Refresh below builds the projection from them.
  const ProjectionFactoryPtr f = GetProjectionByName(UTF8String("Lambert conformal conic"))->DefaultAspect();
  d.name = UTF8String("Lambert conformal conic");
  d.center = f->DefaultCenter();
  d.interruption = f->DefaultInterruption();
  d.datum = std::make_shared<Datum>(GeodeticTransform(4230u));
  auto parameters = f->GetDefaultParameters()->Clone();
  ASSERT_GE(parameters->size(), 2u);
  const std::string hidden = (*parameters)[1]->GetTitle().Units();
  // The parameters were cloned, so hiding one leaves the factory's defaults alone. Its title was
  // read before, to prove later that its line is gone.
  parameters->Hide(1);
  d.parameters = parameters;
  d.Refresh();
  Show(d);
  const std::string text = TextAt(45, 10);
  SCOPED_TRACE(text);
  EXPECT_EQ(text.rfind("ellipsoidal Lambert conformal conic\nConformal\n1:", 0), 0u);
  EXPECT_NE(text.find("\nDatum: European Datum 1950\nEllipsoid: International 1924\n"), std::string::npos);
  EXPECT_NE(text.find("\nProjection spin = 0\u00b0\nLatitude of origin = 0\u00b0\nStandard parallel 2 = 60\u00b0\nx,y = "),
            std::string::npos);
  EXPECT_EQ(text.find("\n" + hidden + " = "), std::string::npos);
  EXPECT_NE(text.find("Angular deformation = 0.00000\u00b0\n"), std::string::npos);
  EXPECT_NEAR(After(text, "h = "), 0.96583505, 1e-6);
  EXPECT_NEAR(After(text, "; k = "), 0.96583505, 1e-6);
  // With equal scales in both directions the areal inflation is their square: 0.96583505^2 =
  // 0.932837.
  EXPECT_NEAR(After(text, "Areal inflation = "), 0.93283735, 1e-5);
}

// A datum and an ellipsoid without names give neither line; a visible parameter is listed.
TEST_F(MapInfo, UnnamedDatumLinesAreLeftOut) {
  MapPageItemChurnDescriptor::Class d = WorldMapRecord(2);
  d.datum = std::make_shared<Datum>(Ellipsoid(UTF8String(), Meters(6371000), Meters(6371000), 0));
  d.Refresh();
  Show(d);
  const std::string text = TextAt(10, 10);
  SCOPED_TRACE(text);
  EXPECT_EQ(text.find("Datum: "), std::string::npos);
  EXPECT_EQ(text.find("Ellipsoid: "), std::string::npos);
  EXPECT_NE(text.find("\u03c6,\u03bb = "), std::string::npos);
}

TEST_F(MapInfo, OffTheMapOnlyTheProjectionLines) {
  // One pixel inside the map's corner lies beyond the sinusoidal's pointed outline, so there is a
  // plane point but no latitude and longitude for it.
  const std::string text = fItem->GetInfoPanelContentFor(Vector2(11, 11), GraphicsMatrix()).Units();
  EXPECT_NE(text.find("x,y = "), std::string::npos);
  EXPECT_EQ(text.find("\u03c6,\u03bb"), std::string::npos) << text;
  // The edition's own projection keeps its restriction state.
  const auto d = fItem->GetChurnDescriptorPtr();
  const bool before = d->mapFullProjection->GetDomainRestriction();
  TextAt(10, 10);
  EXPECT_EQ(d->mapFullProjection->GetDomainRestriction(), before);
}

}  // namespace
