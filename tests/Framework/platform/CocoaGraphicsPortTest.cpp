#include "CocoaGraphicsPort.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <array>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>

#include "CairoGraphicsPort.h"
#include "GraphicsPortTestSupport.h"
#include "UIDrawing.h"

namespace {

typedef std::array<int, 4> RGBA;

// A white canvas that is the current platform context for the test's lifetime; y up
// (the platform's convention) unless asked for y down.
class Canvas {
 public:
  Canvas(int w, int h, bool yDown)
      : fSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)), fContext(cairo_create(fSurface)) {
    cairo_set_source_rgb(fContext, 1, 1, 1);
    cairo_paint(fContext);
    cairo_set_source_rgb(fContext, 0, 0, 0);
    if (!yDown) {
      cairo_translate(fContext, 0, h);
      cairo_scale(fContext, 1, -1);
    }
    fScope = std::make_unique<CoreUI::CurrentGraphicsPortScope>(nullptr, fContext);
  }
  ~Canvas() {
    fScope.reset();
    cairo_destroy(fContext);
    cairo_surface_destroy(fSurface);
  }
  cairo_t* Context() { return fContext; }
  // Pixel (x, y) of the surface, row 0 at the top, as RGBA.
  RGBA At(int x, int y) {
    cairo_surface_flush(fSurface);
    uint32_t p;
    std::memcpy(&p, cairo_image_surface_get_data(fSurface) + y * cairo_image_surface_get_stride(fSurface) + x * 4, 4);
    return {int(p >> 16 & 255), int(p >> 8 & 255), int(p & 255), int(p >> 24)};
  }
  bool Inked(int x, int y) { return At(x, y)[0] < 128; }
  // The leftmost and rightmost inked columns, -1 when none.
  std::pair<int, int> InkColumns() {
    int left = -1, right = -1;
    for (int x = 0; x < cairo_image_surface_get_width(fSurface); ++x)
      for (int y = 0; y < cairo_image_surface_get_height(fSurface); ++y)
        if (Inked(x, y)) {
          if (left < 0) left = x;
          right = x;
          break;
        }
    return {left, right};
  }
  std::vector<unsigned char> Bytes() {
    cairo_surface_flush(fSurface);
    const unsigned char* d = cairo_image_surface_get_data(fSurface);
    return std::vector<unsigned char>(d, d + cairo_image_surface_get_stride(fSurface) *
                                                 cairo_image_surface_get_height(fSurface));
  }

 private:
  cairo_surface_t* fSurface;
  cairo_t* fContext;
  std::unique_ptr<CoreUI::CurrentGraphicsPortScope> fScope;
};

void Rectangle(IGraphicsPort& port, double x0, double y0, double x1, double y1) {
  port.move_to(x0, y0);
  port.line_to(x1, y0);
  port.line_to(x1, y1);
  port.line_to(x0, y1);
  port.fill();
}

TEST(CocoaGraphicsPort, FillsAndGroupsAsOneLayer) {
  Canvas canvas(100, 100, true);
  CocoaGraphicsPort port(true);
  port.set_source_rgba(0, 1, 0, 1);
  Rectangle(port, 0, 0, 20, 20);
  EXPECT_EQ(canvas.At(10, 10), (RGBA{0, 255, 0, 255}));

  // Two overlapping opaque fills in a group of alpha 0.5: the overlap is no darker.
  port.set_source_rgba(0, 0, 0, 1);
  port.begin_transparency_group(0.5f);
  Rectangle(port, 30, 30, 70, 70);
  Rectangle(port, 50, 50, 90, 90);
  port.end_transparency_group();
  const RGBA single = canvas.At(35, 35), overlap = canvas.At(60, 60);
  EXPECT_NEAR(single[0], 128, 1);
  EXPECT_EQ(overlap, single);
  // The alpha ends with the group.
  Rectangle(port, 0, 80, 10, 90);
  EXPECT_EQ(canvas.At(5, 85), (RGBA{0, 0, 0, 255}));
}

TEST(CocoaGraphicsPort, DashAndWidthComeFromTheTrackedState) {
  Canvas canvas(200, 60, true);
  CocoaGraphicsPort port(true);
  auto line = [&](double y) {
    port.move_to(0, y);
    port.line_to(200, y);
    port.stroke();
  };
  port.set_line_width(2);
  port.set_dash({10, 10}, 0);
  line(5);
  line(15);
  EXPECT_EQ(port.Impl().DashChanges(), 1u);  // the same dash twice is set once
  port.save();
  port.set_dash({}, 0);
  line(25);
  port.restore();
  line(35);
  EXPECT_EQ(port.Impl().DashChanges(), 3u);
  EXPECT_TRUE(canvas.Inked(15, 25));  // solid inside the save
  for (int y : {5, 15, 35}) {
    EXPECT_TRUE(canvas.Inked(5, y)) << y;  // dashed outside it
    EXPECT_FALSE(canvas.Inked(15, y)) << y;
  }

  // A width set inside save and restore does not outlive the restore.
  port.save();
  port.set_line_width(12);
  port.restore();
  EXPECT_EQ(port.Impl().LineWidth(), 2);
  port.set_dash({}, 0);
  line(50);
  EXPECT_TRUE(canvas.Inked(100, 50));
  EXPECT_FALSE(canvas.Inked(100, 53));
}

TEST(CocoaGraphicsPort, TextIsTrackedUprightAndFallsBack) {
  // Tracking adds its amount after every character's advance.
  auto ink = [](float tracking) {
    Canvas canvas(300, 40, true);
    CocoaGraphicsPort port(true);
    port.set_font_size(20);
    port.set_tracking(tracking);
    port.show_text(10, 30, UTF8String("IIII"));
    return canvas.InkColumns();
  };
  const auto plain = ink(0), tracked = ink(2), wide = ink(30);
  ASSERT_GE(plain.first, 0);
  EXPECT_EQ(tracked.first, plain.first);
  EXPECT_EQ(tracked.second - plain.second, 6);
  EXPECT_EQ(wide.second - plain.second, 90);

  // A flipped port in a y-down space and a plain one in the platform's y-up space both
  // draw upright text, the same as cairo's own text at that baseline.
  std::vector<unsigned char> reference;
  {
    Canvas canvas(80, 40, true);
    cairo_t* cr = canvas.Context();
    CairoSelectFontByPSName(cr, UTF8String("Helvetica"));
    cairo_set_font_size(cr, 20);
    cairo_move_to(cr, 10, 30);
    cairo_show_text(cr, "Tg");
    reference = canvas.Bytes();
  }
  for (bool yDown : {true, false}) {
    Canvas canvas(80, 40, yDown);
    CocoaGraphicsPort port(yDown);
    port.set_font_size(20);
    port.show_text(10, yDown ? 30 : 10, UTF8String("Tg"));
    EXPECT_EQ(canvas.Bytes(), reference) << (yDown ? "flipped" : "plain");
  }

  // A face without an installed font still draws, and ill-formed bytes draw markers.
  for (const char* face : {"NoSuchFont-Regular", ""}) {
    Canvas canvas(200, 40, true);
    CocoaGraphicsPort port(true);
    port.set_font_face(UTF8String(face));
    port.set_font_size(20);
    port.show_text(5, 30, UTF8String("Ab\xff"));
    EXPECT_GE(canvas.InkColumns().first, 0) << face;
    EXPECT_EQ(cairo_status(canvas.Context()), CAIRO_STATUS_SUCCESS) << face;
  }
}

// Text larger in pixels than FreeType takes draws from its outlines scaled up: an "l"
// of size 12 under a scale of 10,000 has its stem's left edge where the measurer at
// 60,000 puts it, twice as far from the origin.
TEST(CocoaGraphicsPort, TextBeyondFreeTypesSizesDraws) {
  TextMeasurer measurer;
  measurer.fFontSize = 60000;
  TextMeasurer::Extents e;
  measurer.Measure(UTF8String("l"), e);
  Canvas canvas(64, 8, true);
  CocoaGraphicsPort port(true);
  port.transform(GraphicsMatrix(1e4, 0, 0, 1e4, 0, 0));
  port.set_font_size(12);
  port.show_text((32 - 2 * e.fXBearing) / 1e4, 8 / 1e4, UTF8String("l"));
  EXPECT_EQ(cairo_status(canvas.Context()), CAIRO_STATUS_SUCCESS);
  for (int y = 0; y < 8; ++y) {
    EXPECT_FALSE(canvas.Inked(30, y)) << y;
    EXPECT_TRUE(canvas.Inked(34, y)) << y;
    EXPECT_TRUE(canvas.Inked(63, y)) << y;
  }
}

// What the raster port leaves undrawn the printing port leaves too: what follows a
// transformation cairo cannot invert, until its save ends, and the segment to a point
// the program could not place. The context stays usable.
TEST(CocoaGraphicsPort, WhatCairoCannotDrawIsLeftOut) {
  Canvas canvas(40, 40, true);
  cairo_scale(canvas.Context(), 4, 4);  // as a print at 4 pixels per point
  CocoaGraphicsPort port(true);
  port.setup_default_gstate();
  port.save();
  port.transform(GraphicsMatrix(1e154, 0, 0, 1e154, 0, 0));  // its determinant times 16 overflows
  port.move_to(0, 0);
  port.line_to(1e-153, 0);
  port.line_to(1e-153, 1e-153);
  port.fill();
  port.show_text(0, 5e-154, UTF8String("x"));
  port.restore();
  port.move_to(1, 1);
  port.line_to(9, 9);
  port.stroke();
  EXPECT_EQ(cairo_status(canvas.Context()), CAIRO_STATUS_SUCCESS);
  EXPECT_TRUE(canvas.Inked(20, 20));   // the last stroke
  EXPECT_FALSE(canvas.Inked(30, 10));  // not the overflowing square
  // A path through a NaN point draws its two parts, as a path with a move between them.
  Canvas apart(100, 100, true), through(100, 100, true);
  {
    const CoreUI::CurrentGraphicsPortScope scope(nullptr, apart.Context());
    CocoaGraphicsPort p(true);
    PathInTwoParts(p, [&] { p.move_to(180, 20); });
  }
  {
    const CoreUI::CurrentGraphicsPortScope scope(nullptr, through.Context());
    CocoaGraphicsPort p(true);
    PathInTwoParts(p, [&] { p.line_to(std::numeric_limits<double>::quiet_NaN(), 100); });
  }
  std::size_t differ = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) differ += apart.At(x, y) != through.At(x, y);
  EXPECT_EQ(differ, 0u);
}

}  // namespace
