#include "RulerViews.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "Preferences.h"

namespace {

using Platform::HRulerView;
using Platform::RulerBaseView;
using Platform::VRulerView;

// A w x h picture, first painted red so that untouched pixels show.
class Picture {
 public:
  Picture(int w, int h)
      : fSurface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h), cairo_surface_destroy),
        fContext(cairo_create(fSurface.get()), cairo_destroy) {
    cairo_set_source_rgb(cr(), 1, 0, 0);
    cairo_paint(cr());
  }
  cairo_t* cr() const { return fContext.get(); }
  // 0xRRGGBB
  uint32_t At(int x, int y) const {
    cairo_surface_flush(fSurface.get());
    uint32_t p;
    std::memcpy(&p,
                cairo_image_surface_get_data(fSurface.get()) + y * cairo_image_surface_get_stride(fSurface.get()) +
                    x * 4,
                4);
    return p & 0xFFFFFF;
  }
  // Pixels of the box [x0, x1) x [y0, y1) that are not white.
  int Marked(int x0, int y0, int x1, int y1) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += At(x, y) != 0xFFFFFF;
    return n;
  }

 private:
  std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> fSurface;
  std::unique_ptr<cairo_t, void (*)(cairo_t*)> fContext;
};

TEST(RulerViews, ZeroPerPixelDrawsOnlyTheFillAndTheBaseline) {
  HRulerView h(Rect2(0, 0, 200, 22));
  h.SetPixelPosition(0, 0, 0, VrmPrefs::kMillimeters);
  Picture p(200, 23);
  h.DrawBaseRect(p.cr(), Rect2(0, 0, 200, 22), 0, 200);
  EXPECT_EQ(p.Marked(0, 0, 200, 21), 0);
  for (int x = 0; x < 200; x += 17) EXPECT_EQ(p.At(x, 21), 0u) << x;  // the baseline, y = 22 less half a pixel

  VRulerView v(Rect2(0, 0, 22, 200));
  v.SetPixelPosition(0, 0, 0, VrmPrefs::kInches);
  Picture q(23, 200);
  v.DrawBaseRect(q.cr(), Rect2(0, 0, 22, 200), 0, 200);
  EXPECT_EQ(q.Marked(0, 0, 20, 200), 0);
  for (int y = 0; y < 200; y += 17) EXPECT_EQ(q.At(20, y), 0u) << y;  // x = 21
}

TEST(RulerViews, TicksAndLabelsLieAlongEachRuler) {
  // Millimetres at one point a pixel: majors at 0, 70.87 and 141.7 pixels.
  HRulerView h(Rect2(0, 0, 200, 22));
  h.SetPixelPosition(0, 0, 1, VrmPrefs::kMillimeters);
  Picture p(200, 22);
  h.DrawRect(p.cr(), Rect2(0, 0, 200, 22));
  EXPECT_GT(p.Marked(2, 0, 16, 12), 0);    // "0" right of its major tick at the top
  EXPECT_GT(p.Marked(73, 0, 92, 12), 0);   // "25"
  EXPECT_EQ(p.Marked(40, 0, 66, 11), 0);   // minor ticks stay below
  EXPECT_GT(p.Marked(34, 13, 37, 21), 0);  // the longer tick at 12.5 mm, 35.4 pixels
  EXPECT_GT(p.Marked(70, 0, 72, 4), 0);    // the major tick runs the full height

  VRulerView v(Rect2(0, 0, 22, 200));
  v.SetPixelPosition(0, 0, 1, VrmPrefs::kMillimeters);
  Picture q(22, 200);
  v.DrawRect(q.cr(), Rect2(0, 0, 22, 200));
  EXPECT_GT(q.Marked(4, 73, 16, 92), 0);   // "25" reads downwards, left of x = 15
  EXPECT_EQ(q.Marked(0, 40, 11, 66), 0);
  EXPECT_GT(q.Marked(0, 70, 4, 72), 0);
}

TEST(RulerViews, TickMarksAndMarker) {
  HRulerView h(Rect2(0, 0, 300, 22));
  EXPECT_EQ(h.TickPosition(), -1000);
  h.SetTick(-1000);
  EXPECT_TRUE(h.InvalidRects().empty());
  h.SetTick(40);
  ASSERT_EQ(h.InvalidRects().size(), 2u);
  EXPECT_EQ(h.InvalidRects()[0].x0, -1001);
  EXPECT_EQ(h.InvalidRects()[1].x0, 39);
  EXPECT_EQ(h.InvalidRects()[1].x1 - h.InvalidRects()[1].x0, 3);
  EXPECT_EQ(h.InvalidRects()[1].y1, 22);

  VRulerView v(Rect2(0, 0, 22, 300));
  v.SetTick(7);
  ASSERT_EQ(v.InvalidRects().size(), 2u);
  EXPECT_EQ(v.InvalidRects()[1].y0, 6);
  EXPECT_EQ(v.InvalidRects()[1].x1, 22);

  // Pixel column 39 alternates black and white over the whole thickness.
  Picture p(300, 22);
  h.DrawTick(p.cr(), 40);
  for (int y = 0; y < 22; ++y) EXPECT_EQ(p.At(39, y), (y % 2 == 0) ? 0xFFFFFFu : 0u) << y;
  EXPECT_EQ(p.At(40, 5), 0xFF0000u);
}

TEST(RulerViews, BiasMarksForRedisplay) {
  HRulerView h(Rect2(0, 0, 300, 22));
  h.SetPixelPosition(0, 0, 1, VrmPrefs::kPoints);
  h.ClearNeedsDisplay();
  h.SetCenteringBiasPixels(100);
  EXPECT_TRUE(h.NeedsDisplay());
  EXPECT_DOUBLE_EQ(h.RulerToPixel(0), 100);
  EXPECT_DOUBLE_EQ(h.PixelToRuler(150), 50);
  h.RemoveCenteringBias();
  EXPECT_DOUBLE_EQ(h.RulerToPixel(0), 0);
  // The unit of measure is read from the preferences at every scale change.
  auto prefs = Preferences::Default();
  prefs->Set<unsigned int>("defaultUnitOfMeasure", VrmPrefs::kInches);
  h.SetPixelPosition(0, 0, 1);
  EXPECT_TRUE(h.Scale().InInches());
  EXPECT_DOUBLE_EQ(h.RulerToPixel(1), 72);
  prefs->Set<unsigned int>("defaultUnitOfMeasure", VrmPrefs::kMillimeters);
}

}  // namespace
