// The main thread asks a map where points lie, switching its projection's domain
// restriction on and off, while the map's renderer projects with its own copy.
#include <gtest/gtest.h>

#include <vector>

#include "FullProjection.h"
#include "IRangeMap.h"
#include "MapPageItem.h"
#include "MapRenderingFixtures.h"
#include "ModelFixtures.h"
#include "PendingMessages.h"
#include "TiledImageUtils.h"
#include "VrmDocument.h"

namespace {

using MapPageItemChurnDescriptor::Class;

// The projection the last drawing used.
std::atomic<const IFullProjection*> gDrawnWith{nullptr};

// Marks the pixel of every whole degree that the restricted projection maps.
void DrawProjectedGrid(Render::Warnings&, uint32_t index, Class& d, const Render::SetRasterImageFunctor& set) {
  // Kept for DrawnRaster, which compares this address with the projection of the edition's own
  // descriptor. It is atomic because the renderer's thread stores it and the main thread loads it.
  gDrawnWith.store(d.mapFullProjection.get());
  const unsigned w = d.rangeWidth, h = d.rangeHeight;
  const std::shared_ptr<ITiledImage> image = TiledMipMappedImageFactory(1, 4, w, h)->GetMutablePart0();
  set(index, image);
  IFullProjection& projection = *d.mapFullProjection;
  const GraphicsMatrix toPixels = d.rangeMap->GetMatrix(IRangeMap::MatrixKind::PlaneToDevice, false);
  std::vector<unsigned char> pixels(std::size_t(w) * h * 4, 0);
  for (int lat = -90; lat <= 90; ++lat) {
    // Checked once per latitude, so a cancelled edition stops after at most one row of 361 points.
    check_current_thread_cancel_flag();
    // Switched on and put back for each latitude instead of once for the grid. That gives 181
    // separate stretches in which a main thread working on the same projection object would change
    // which points get marked.
    const bool previous = projection.RestrictDomain(true);
    for (int lon = -180; lon <= 180; ++lon) {
      const Vector2 p = toPixels.Apply(projection(
          SphericalCycle(vrm::Radians(vrm::Degrees(lat)), vrm::Radians(vrm::Degrees(lon)))));
      // Written as a negated "inside" test so that a NaN, which fails all four comparisons, is
      // skipped as well. Converting a NaN to an index below would be undefined.
      if (!(p.x >= 0 && p.y >= 0 && p.x < w && p.y < h)) continue;
      unsigned char* px = &pixels[(std::size_t(p.y) * w + std::size_t(p.x)) * 4];
      px[0] = px[1] = px[2] = px[3] = 255;
    }
    projection.RestrictDomain(previous);
  }
  TiledImageUtils::PutRect(image, 0, 0, w, h, pixels.data(), int32_t(w * 4));
}

class ProjectingMapItem : public MapPageItem {
 protected:
  std::shared_ptr<MapPageItemChurn> NewEdition(const std::shared_ptr<const MapPageItemChurnDescriptor::Class>& descriptor,
                                               const std::shared_ptr<MapPageItemChurn>& previous) override {
    Render::LayerDrawers drawers = Render::LayerDrawers::Standard();
    // Replaces just the raster drawer; the other layers keep their standard ones.
    drawers.reprojection = &DrawProjectedGrid;
    return std::make_shared<RecordingChurn>(drawers, fProgressFraction, descriptor, previous);
  }
};

// The raster layer's pixels of a map drawn in a document, asking MappedLocation
// meanwhile when toggle is set.
std::vector<unsigned char> DrawnRaster(bool toggle) {
  const auto model = VrmDocumentUtils::MakeNewDocument(Vector2(1275, 1275));
  const auto item = MakeObject<ProjectingMapItem>(model, "MapPageItem");
  const Class map = WorldMap(
      2, std::make_shared<CornersUserPathSpec>(vrm::DegreesLatitude(70), vrm::DegreesLatitude(-50),
                                               vrm::DegreesLongitude(-120), vrm::DegreesLongitude(150)));
  InTransaction(model, [&] {
    item->MoveObjectInto(VrmDocumentUtils::GetEnclosingGroupOf(model), 0);
    item->SetDataAndStartRendering(std::make_shared<Class>(map));
  });
  // Holding the edition keeps its layers and descriptor within reach for the checks after the
  // loop, whatever the item does with it.
  const auto edition = item->Churn();
  int asked = 0;
  while (edition->IsStillRendering()) {
    Vector2 at;
    // The nine latitudes from -80 to 80 include some outside the map's 70 to -50, so both the
    // mapped and the unmapped answer are asked for while the drawer runs.
    if (toggle)
      for (int lat = -80; lat <= 80; lat += 20) {
        item->MappedLocation(SphericalCycle(vrm::Radians(vrm::Degrees(lat)), 0.5), at);
        ++asked;
      }
    else
      sleep_milliseconds(1);
  }
  EXPECT_FALSE(edition->CancelledOrErrored());
  if (toggle) {
    // If rendering had ended before the first question, equal pixels would prove nothing.
    EXPECT_GT(asked, 0);
  }
  // The drawer must have had a projection object other than the one MappedLocation works on.
  EXPECT_NE(gDrawnWith.load(), edition->GetDescriptor()->mapFullProjection.get());
  const auto image = edition->GetLayers()[2].GetImage();
  std::vector<unsigned char> pixels(std::size_t(image->GetWidth(0)) * image->GetHeight(0) * 4);
  image->GetRect(0, 0, 0, image->GetWidth(0), image->GetHeight(0), pixels.data(), int(image->GetWidth(0) * 4));
  // The pixels are already copied out, so the item can leave the document.
  InTransaction(model, [&] { item->MoveObjectInto(nullptr, 0); });
  return pixels;
}

TEST(MapPageItemRace, MappedLocationDuringRenderingChangesNothingTheRendererUses) {
  const std::vector<unsigned char> quiet = DrawnRaster(false);
  const std::vector<unsigned char> asked = DrawnRaster(true);
  ASSERT_EQ(asked.size(), quiet.size());
  EXPECT_TRUE(asked == quiet);
  // Two blank images would also compare equal. Counting the alpha bytes, at offsets 3, 7, 11 and
  // so on, shows that the grid was really drawn.
  std::size_t marked = 0;
  for (std::size_t i = 3; i < quiet.size(); i += 4) marked += quiet[i] != 0;
  EXPECT_GT(marked, 1000u);
  EXPECT_TRUE(TakePosted().empty());
}

}  // namespace
