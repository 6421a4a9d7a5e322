/*
 * Exercises a document view that keeps selection, draw caches and invalid areas for a model, and
 * that can write its picture to a PNG. Items are edited inside transactions, and the view is then
 * asked what changed. The picture is read back through cairo and compared pixel by pixel.
 */
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "OffscreenDocumentView.h"
#include "ThreadRenderedFixtures.h"
#include "VrmDocument.h"

TEST(OffscreenDocumentView, KeepsSelectionCachesAndInvalidation) {
  auto model = VrmDocumentUtils::MakeNewDocument(Vector2(1275, 1275));
  auto item = MakeFixtureItem(model, Rect2(10, 10, 20, 30));
  InTransaction(model, [&] { item->MoveObjectInto(VrmDocumentUtils::GetEnclosingGroupOf(model), 0); });
  OffscreenDocumentView view(model, 40, 40);
  OffscreenDocumentView other(model, 40, 40);
  EXPECT_NE(view.GetUniqueViewID(), other.GetUniqueViewID());
  // The matrix maps x to 2x + 1 and y to 2y, so the 40 unit wide view shows x from (0 - 1) / 2 =
  // -0.5 to (40 - 1) / 2 = 19.5.
  view.SetDocumentToViewMatrix(GraphicsMatrix(2, 0, 0, 2, 1, 0));
  EXPECT_EQ(view.GetVisibleDocumentRect(), Rect2(-0.5, 0, 19.5, 20));
  // Drops what was collected so far, so that the first rectangle taken below comes from the item.
  view.TakeInvalidRects();

  // A change of the item invalidates its area in view units.
  InTransaction(model, [&] { item->PreDirty(); });
  const auto invalid = view.TakeInvalidRects();
  ASSERT_FALSE(invalid.empty());
  // x runs from 2 * 10 + 1 = 21 to 2 * 20 + 1 = 41; the result is not clipped to the view's 40
  // units.
  EXPECT_EQ(invalid[0], Rect2(21, 20, 41, 60));

  // Undo puts the selection back; orphaning drops the item's selection and cache.
  view.Select(item);
  const auto snapshot = view.GetSnapshot();
  view.Deselect(item);
  view.ModelWillChangeRestoreSnapshot(snapshot);
  view.ModelHasChangedRestoreSnapshot(snapshot);
  EXPECT_TRUE(view.IsSelected(item));
  view.SetObjectDrawCache(item, std::make_shared<int>(1));
  EXPECT_EQ(view.DrawCacheCount(), 1u);
  InTransaction(model, [&] { item->MoveObjectInto(nullptr, 0); });
  EXPECT_FALSE(view.IsSelected(item));
  EXPECT_EQ(view.DrawCacheCount(), 0u);
}

TEST(OffscreenDocumentView, WritesItsPictureAsPNG) {
  auto model = VrmDocumentUtils::MakeNewDocument(Vector2(1275, 1275));
  auto item = MakeFixtureItem(model, Rect2(2, 2, 6, 5));
  InTransaction(model, [&] { item->MoveObjectInto(VrmDocumentUtils::GetEnclosingGroupOf(model), 0); });
  OffscreenDocumentView view(model, 8, 8, 2);
  view.Draw();  // no edition: the black placeholder
  const std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp/") + "view.png";
  view.WritePNG(UTF8String(path));
  cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(png), 16);
  const auto pixel = [png](int x, int y) {
    // The stride counts bytes, so the row offset is added before the cast to 32-bit pixels.
    return reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(png) +
                                             y * cairo_image_surface_get_stride(png))[x];
  };
  EXPECT_EQ(pixel(4, 4), 0xFF000000u);
  EXPECT_EQ(pixel(11, 9), 0xFF000000u);
  // At scale 2 the item covers x 4 to 12 and y 4 to 10, far edges excluded: (11, 9) is its last
  // pixel and (12, 10) the first outside.
  EXPECT_EQ(pixel(12, 10), 0xFFFFFFFFu);
  cairo_surface_destroy(png);
  EXPECT_THROW(view.WritePNG(UTF8String("/nonexistent-folder/view.png")), std::exception);
}
