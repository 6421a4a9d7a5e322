#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "CairoGraphicsPort.h"
#include "GraphicsPortTestSupport.h"
#include "MessageOf.h"
#include "OptimizingGraphicsPortRecorder.h"

namespace {

// An ARGB32 image surface with a context on it, mirrored in y when flipped.
struct Canvas {
  Canvas(int w, int h, bool flipped = false) : width(w), height(h) {
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    context = cairo_create(surface);
    if (flipped) {
      cairo_translate(context, 0, h);
      cairo_scale(context, 1, -1);
    }
  }
  ~Canvas() {
    cairo_destroy(context);
    cairo_surface_destroy(surface);
  }
  std::vector<uint8_t> Pixels() {
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    std::vector<uint8_t> out;
    for (int y = 0; y < height; ++y) out.insert(out.end(), data + y * stride, data + y * stride + 4 * width);
    return out;
  }
  // The rows that hold ink, and the ink's width in each.
  std::vector<int> InkWidths() {
    std::vector<int> widths;
    const std::vector<uint8_t> p = Pixels();
    for (int y = 0; y < height; ++y) {
      int first = -1, last = -1;
      for (int x = 0; x < width; ++x)
        if (p[4 * (y * width + x) + 3] > 128) {
          if (first < 0) first = x;
          last = x;
        }
      if (first >= 0) widths.push_back(last - first + 1);
    }
    return widths;
  }
  int width, height;
  cairo_surface_t* surface;
  cairo_t* context;
};

std::vector<uint8_t> Draw(int w, int h, const std::function<void(IGraphicsPort&)>& calls, bool optimized = false) {
  Canvas canvas(w, h);
  {
    CairoGraphicsPort port(canvas.context, false);
    if (optimized) {
      OptimizingGraphicsPort opt(&port);
      calls(opt);
    } else {
      calls(port);
    }
  }
  EXPECT_EQ(cairo_status(canvas.context), CAIRO_STATUS_SUCCESS);
  return canvas.Pixels();
}

GraphicsMatrix Translation(double x, double y) { return GraphicsMatrix(1, 0, 0, 1, x, y); }

// Rotated, sheared and scaled content with translations, a group and text.
void Scene(IGraphicsPort& p) {
  p.setup_default_gstate();
  p.set_source_rgba(0.8f, 0.1f, 0.1f, 1);
  p.set_line_width(3);
  p.transform(Translation(40, 30));
  p.save();
  p.transform(GraphicsMatrix(0, 1, -1, 0, 0, 0));
  p.transform(Translation(10, -5));
  p.move_to(0, 0);
  p.line_to(30, 0);
  p.line_to(30, 10);
  p.stroke();
  p.restore();
  p.transform(GraphicsMatrix(1, 0, 0.5, 1, 8, 4));
  p.set_source_rgba(0.1f, 0.2f, 0.9f, 0.75f);
  p.circle(20, 20, 12);
  p.fill();
  p.begin_transparency_group(0.5f);
  p.transform(GraphicsMatrix(2, 0, 0, -1, 3, 50));
  p.set_dash({4, 2}, 1);
  p.move_to(0, 0);
  p.curve_to(5, 10, 15, -10, 20, 0);
  p.stroke();
  p.end_transparency_group();
  p.set_source_rgba(0, 0, 0, 1);
  p.set_font_size(12);
  p.show_text(-20, 60, UTF8String("Map"));
}

}  // namespace

TEST(CairoGraphicsPort, CairoErrorTexts) {
  EXPECT_NO_THROW(ThrowOnCairoError(CAIRO_STATUS_SUCCESS));
  Canvas canvas(4, 4);
  cairo_restore(canvas.context);
  EXPECT_EQ(MessageOf([&] { ThrowOnCairoError(cairo_status(canvas.context)); }),
            "Cairo error 2: cairo_restore() without matching cairo_save()");
  // Found when the port goes: reported, never thrown.
  TakeReports();
  EXPECT_NO_THROW({ CairoGraphicsPort port(canvas.context, false); });
  EXPECT_EQ(TakeReports(), std::vector<std::string>{"Cairo error 2: cairo_restore() without matching cairo_save()"});
}

TEST(CairoGraphicsPort, UnmatchedStackCallsNeverReachTheContext) {
  Canvas canvas(4, 4);
  CairoGraphicsPort port(canvas.context, false);
  EXPECT_ANY_THROW(port.restore());
  EXPECT_ANY_THROW(port.end_transparency_group());
  OptimizingGraphicsPort opt(&port);
  opt.save();
  EXPECT_ANY_THROW(opt.end_transparency_group());
  opt.restore();
  EXPECT_ANY_THROW(opt.restore());
  EXPECT_EQ(cairo_status(canvas.context), CAIRO_STATUS_SUCCESS);
}

TEST(CairoGraphicsPort, TransparencyGroups) {
  const auto square = [](IGraphicsPort& p) {
    p.setup_default_gstate();
    p.set_source_rgba(0.2f, 0.6f, 0.4f, 0.8f);
    p.circle(8, 8, 6);
    p.fill();
  };
  const auto grouped = [&](float alpha) {
    return [=](IGraphicsPort& p) {
      p.begin_transparency_group(alpha);
      square(p);
      p.end_transparency_group();
    };
  };
  const std::vector<uint8_t> plain = Draw(16, 16, square);
  EXPECT_EQ(Draw(16, 16, grouped(1)), plain);
  EXPECT_NE(Draw(16, 16, grouped(0.5f)), plain);

  // Without an open group the implementation does nothing.
  Canvas canvas(16, 16);
  GStateTracker tracker(GStateTracker::GState::Default());
  {
    CairoGraphicsPortImpl impl(tracker, canvas.context, false);
    impl.end_transparency_group();
    impl.move_to(1, 1);
    impl.line_to(8, 8);
    impl.stroke();
  }
  EXPECT_EQ(cairo_status(canvas.context), CAIRO_STATUS_SUCCESS);
  EXPECT_FALSE(canvas.InkWidths().empty());
}

TEST(CairoGraphicsPort, OptimizerAndRecordingChangeNoPixel) {
  const std::vector<uint8_t> direct = Draw(120, 100, Scene);
  EXPECT_EQ(Draw(120, 100, Scene, true), direct);
  auto list = std::make_shared<DisplayList>();
  {
    OptimizingGraphicsPortRecorder recorder(list);
    Scene(recorder);
  }
  Canvas canvas(120, 100);
  auto port = std::make_shared<CairoGraphicsPort>(canvas.context, false);
  OptimizingGraphicsPortRecorder::SafeReplayWithTranslation(list, port, Vector2(0, 0));
  port.reset();
  EXPECT_EQ(canvas.Pixels(), direct);
  EXPECT_TRUE(TakeReports().empty());
}

TEST(CairoGraphicsPort, TextAdvancesAsMeasured) {
  TextMeasurer measurer;
  measurer.fFontSize = 12;
  for (float tracking : {0.0f, 2.0f}) {
    for (bool flipped : {false, true}) {
      measurer.fTracking = tracking;
      TextMeasurer::Extents e;
      measurer.Measure(UTF8String("Foo"), e);
      Canvas canvas(80, 30, flipped);
      CairoGraphicsPort port(canvas.context, flipped);
      port.setup_default_gstate();
      port.set_font_size(12);
      port.set_tracking(tracking);
      port.show_text(5, 10, UTF8String("Foo"));
      double x = 0, y = 0;
      cairo_get_current_point(canvas.context, &x, &y);
      // cairo keeps the current point in 1/256 units.
      EXPECT_NEAR(x, 5 + e.fXAdvance, 1.0 / 256) << tracking << flipped;
      EXPECT_NEAR(y, 10, 1.0 / 256) << tracking << flipped;
    }
  }
}

TEST(CairoGraphicsPort, FlippedTextIsUpright) {
  // "T" at device baseline 30, drawn once in a y-down space and once in a y-up
  // space whose port knows it is flipped.
  Canvas down(40, 40), up(40, 40);
  cairo_translate(up.context, 0, 40);
  cairo_scale(up.context, 1, -1);
  for (auto [canvas, flipped, y] : {std::tuple{&down, false, 30.0}, std::tuple{&up, true, 10.0}}) {
    CairoGraphicsPort port(canvas->context, flipped);
    port.setup_default_gstate();
    port.set_font_size(24);
    port.show_text(8, y, UTF8String("T"));
  }
  const std::vector<int> ink = up.InkWidths();
  ASSERT_GT(ink.size(), 4u);
  EXPECT_GT(ink.front(), ink.back());  // the bar of the T on top
  EXPECT_EQ(up.Pixels(), down.Pixels());
}

TEST(CairoGraphicsPort, HelveticaResolvesThroughFontconfig) {
  const auto extents = [](const char* face) {
    TextMeasurer m;
    m.fFontFace = UTF8String(face);
    m.fFontSize = 20;
    TextMeasurer::Extents e;
    m.Measure(UTF8String("Varmolt"), e);
    return e;
  };
  const TextMeasurer::Extents helvetica = extents("Helvetica"), nimbus = extents("NimbusSans-Regular"),
                              courier = extents("Courier");
  EXPECT_EQ(helvetica.fXAdvance, nimbus.fXAdvance);
  EXPECT_EQ(helvetica.fWidth, nimbus.fWidth);
  EXPECT_NE(helvetica.fXAdvance, courier.fXAdvance);
  // Courier is fixed-pitch: seven equal advances of 0.6 em.
  EXPECT_NEAR(courier.fXAdvance, 7 * 0.6 * 20, 0.05);
}

TEST(CairoGraphicsPort, NanAndHugeCoordinatesNeitherCrashNorHang) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), huge = 1e300;
  const std::vector<std::vector<double>> paths = {
      {nan, 0, 10, nan}, {0, 0, huge, huge}, {-huge, 3, huge, 5}, {1e12, -1e12, 3, 4}, {nan, nan, nan, nan}};
  for (bool dashed : {false, true}) {
    for (const auto& path : paths) {
      Canvas canvas(16, 16);
      {
        CairoGraphicsPort port(canvas.context, false);
        OptimizingGraphicsPort opt(&port);
        opt.setup_default_gstate();
        if (dashed) opt.set_dash({2, 1}, 0);
        opt.move_to(path[0], path[1]);
        opt.line_to(path[2], path[3]);
        opt.stroke();
        opt.move_to(path[0], path[1]);
        opt.curve_to(path[2], path[3], path[0], path[3], path[2], path[1]);
        opt.fill();
        opt.show_text(path[0], path[3], UTF8String("x"));
        opt.transform(GraphicsMatrix(huge, 0, 0, huge, 0, 0));
        opt.circle(1, 1, 1);
        opt.stroke();
      }
      canvas.Pixels();
    }
  }
  EXPECT_FALSE(TakeReports().empty());
}

// A point the program could not place ends the sub-path: what is drawn is the segments
// on either side of it, with nothing to it, and a text there is left out.
TEST(CairoGraphicsPort, ANanPointEndsTheSubPath) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<uint8_t> apart =
      Draw(100, 100, [&](IGraphicsPort& p) { PathInTwoParts(p, [&] { p.move_to(180, 20); }); });
  const struct {
    const char* name;
    std::function<void(IGraphicsPort&)> nanPoint;
  } cases[] = {
      {"line_to", [&](IGraphicsPort& p) { p.line_to(nan, 100); }},
      {"move_to", [&](IGraphicsPort& p) { p.move_to(100, nan); }},
      {"curve_to", [&](IGraphicsPort& p) { p.curve_to(100, 100, nan, 100, 100, 100); }},
  };
  for (const auto& c : cases)
    for (bool optimized : {false, true}) {
      const std::vector<uint8_t> drawn = Draw(
          100, 100,
          [&](IGraphicsPort& p) {
            PathInTwoParts(p, [&] { c.nanPoint(p); });
            p.show_text(nan, 100, UTF8String("x"));
          },
          optimized);
      EXPECT_TRUE(drawn == apart) << c.name << (optimized ? ", optimized" : "");
    }
  TakeReports();
}

TEST(CairoGraphicsPort, MeasuringRecoversFromACairoError) {
  TextMeasurer m;
  m.fFontFace = UTF8String("Courier");
  m.fFontSize = 20;
  TextMeasurer::Extents before, after, bad;
  m.Measure(UTF8String("Foo"), before);
  m.fFontSize = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(MessageOf([&] { m.Measure(UTF8String("Foo"), bad); }), "Cairo error 5: invalid matrix (not invertible)");
  EXPECT_NO_THROW(TextMeasurer::HandleCairoErrors());
  // The fresh context gets the face and size again.
  m.fFontSize = 20;
  m.Measure(UTF8String("Foo"), after);
  EXPECT_EQ(after.fXAdvance, before.fXAdvance);
  EXPECT_EQ(after.fHeight, before.fHeight);
}

// Text that cairo would refuse (no UTF-8, noncharacters) is drawn and measured with
// replacement characters: no cairo error, no assertion.
TEST(CairoGraphicsPort, UndrawableTextGetsReplacementCharacters) {
  TakeReports();
  const std::string replaced = "F\xef\xbf\xbd\xef\xbf\xbd" "o";
  const auto text = [](const std::string& bytes) {
    return [bytes](IGraphicsPort& p) {
      p.setup_default_gstate();
      p.set_font_size(16);
      p.show_text(2, 20, UTF8String(bytes));
    };
  };
  const std::vector<uint8_t> expected = Draw(60, 30, text(replaced));
  for (const std::string& bad : {std::string("F\xff\xc0o"), std::string("F\xef\xbf\xbf\xf4\x8f\xbf\xbfo")}) {
    EXPECT_EQ(Draw(60, 30, text(bad)), expected);
    EXPECT_EQ(Draw(60, 30, text(bad), true), expected);
    TextMeasurer m;
    TextMeasurer::Extents good, got;
    m.Measure(UTF8String(replaced), good);
    m.Measure(UTF8String(bad), got);
    EXPECT_EQ(got.fXAdvance, good.fXAdvance);
  }
  EXPECT_TRUE(TakeReports().empty());
}

// Text larger in pixels than FreeType takes (65,535 per em) is drawn from its outlines
// taken smaller and scaled up: an "l" at twice 60,000 pixels, by its size or under a
// scale, has its stem's left edge where the measurer at 60,000 puts it, upright when
// flipped too, and the current point ends one measured advance on.
TEST(CairoGraphicsPort, TextBeyondFreeTypesSizesLandsAsMeasured) {
  TextMeasurer measurer;
  measurer.fFontSize = 60000;
  TextMeasurer::Extents e;
  measurer.Measure(UTF8String("l"), e);
  const struct {
    float size;
    double scale;
  } cases[] = {{60000, 1}, {120000, 1}, {12, 1e4}, {40960, 4.1667}};
  for (const auto& c : cases) {
    const double r = c.size * c.scale / 60000, origin = 32 - r * e.fXBearing;
    for (bool flipped : {false, true}) {
      // A strip of 8 rows above the baseline.
      Canvas canvas(64, 8, flipped);
      {
        CairoGraphicsPort port(canvas.context, flipped);
        port.setup_default_gstate();
        port.transform(GraphicsMatrix(c.scale, 0, 0, c.scale, 0, 0));
        port.set_font_size(c.size);
        port.show_text(origin / c.scale, (flipped ? 0 : 8) / c.scale, UTF8String("l"));
        double x = 0, y = 0;
        cairo_get_current_point(canvas.context, &x, &y);
        cairo_user_to_device(canvas.context, &x, &y);
        EXPECT_NEAR(x, origin + r * e.fXAdvance, 1) << c.size << " " << flipped;
      }
      EXPECT_EQ(cairo_status(canvas.context), CAIRO_STATUS_SUCCESS);
      const std::vector<uint8_t> p = canvas.Pixels();
      for (int row = 0; row < 8; ++row) {
        int first = -1;
        for (int column = 0; column < 64 && first < 0; ++column)
          if (p[4 * (row * 64 + column) + 3] > 128) first = column;
        EXPECT_NEAR(first, 32, 1) << c.size << " " << flipped << " row " << row;
        EXPECT_GT(p[4 * (row * 64 + 63) + 3], 128) << c.size << " " << flipped << " row " << row;
      }
    }
  }
  // Measuring is unchanged by the drawing.
  TextMeasurer::Extents again;
  measurer.Measure(UTF8String("l"), again);
  EXPECT_EQ(again.fXAdvance, e.fXAdvance);
}

// Text stretched far wider than high, as an item stretched to 600 times its width draws
// a label: FreeType's rasterizer overflows on such glyphs, so they are filled from their
// outlines, which land where the glyphs would.
TEST(CairoGraphicsPort, TextFarWiderThanHighDraws) {
  for (const double width : {300.0, 2000.0}) {
    Canvas canvas(4000, 12);
    {
      CairoGraphicsPort port(canvas.context, false);
      port.setup_default_gstate();
      port.transform(GraphicsMatrix(width / 10, 0, 0, 0.5, 0, 0));
      port.set_font_size(10);
      port.show_text(0, 18, UTF8String("\xc3\x9cn\xc3\xaf" "c\xc3\xb8" "d\xc3\xa9 \xe2\x80\x93 \xce\x91\xce\x92\xce\x93"));
    }
    EXPECT_EQ(cairo_status(canvas.context), CAIRO_STATUS_SUCCESS) << width;
    EXPECT_FALSE(canvas.InkWidths().empty()) << width;
  }
  EXPECT_TRUE(TakeReports().empty());
}

// FreeType's rasterizer overflows on large glyphs far wider than high or turned off the
// axes at all, however its pixel sizes along the axes look: 1-point text under a stored
// shear of x += 700 y at every zoom of the window, and large text turned by a hair or at
// 45 degrees. Such text is filled from its outlines; it draws without a cairo error.
// Text FreeType renders (upright however large, or turned and small) is drawn by cairo
// itself, pixel for pixel.
TEST(CairoGraphicsPort, TextFreeTypesRasterizerOverflowsOnIsFilledFromItsOutlines) {
  const UTF8String long_text("THE quick brown fox jumps over 0123456789 WAVY");
  const auto ink = [](Canvas& canvas) {
    const std::vector<uint8_t> p = canvas.Pixels();
    std::size_t n = 0;
    for (std::size_t i = 3; i < p.size(); i += 4) n += p[i] > 0;
    return n;
  };
  for (double zoom : {1, 2, 3, 4, 6, 8, 12, 16, 24}) {
    Canvas canvas(1200, 40);
    cairo_scale(canvas.context, zoom, zoom);
    {
      CairoGraphicsPort port(canvas.context, false);
      port.setup_default_gstate();
      port.transform(GraphicsMatrix(1, 0, 700, 1, 0, 0));
      port.set_font_size(1);
      // The baseline's start at (600, 30) in pixels.
      port.show_text(600 / zoom - 700 * 30 / zoom, 30 / zoom, UTF8String("Sheared"));
    }
    EXPECT_EQ(cairo_status(canvas.context), CAIRO_STATUS_SUCCESS) << zoom;
    EXPECT_GT(ink(canvas), 0u) << zoom;
  }
  const auto turned = [](double size, double degrees) {
    const double a = degrees * M_PI / 180;
    return GraphicsMatrix(size * std::cos(a), size * std::sin(a), -size * std::sin(a), size * std::cos(a), 0, 0);
  };
  const struct {
    const char* name;
    GraphicsMatrix m;
    bool rendered;  // by FreeType
  } cases[] = {
      {"1200 pixels, turned by 0.001 degrees", turned(1200, 0.001), false},
      {"2200 pixels at 45 degrees", turned(2200, 45), false},
      {"2000 pixels upright", GraphicsMatrix(2000, 0, 0, 2000, 0, 0), true},
      {"300 pixels at 30 degrees", turned(300, 30), true},
      {"400 by 20 pixels", GraphicsMatrix(400, 0, 0, 20, 0, 0), true},
  };
  for (const auto& c : cases) {
    Canvas canvas(1500, 1000), direct(1500, 1000);
    cairo_matrix_t m;
    cairo_matrix_init(&m, c.m.a, c.m.b, c.m.c, c.m.d, 50, 950);
    for (cairo_t* context : {canvas.context, direct.context}) cairo_transform(context, &m);
    {
      CairoGraphicsPort port(canvas.context, false);
      port.setup_default_gstate();
      port.set_font_size(1);
      port.show_text(0, 0, long_text);
    }
    EXPECT_EQ(cairo_status(canvas.context), CAIRO_STATUS_SUCCESS) << c.name;
    EXPECT_GT(ink(canvas), 1000u) << c.name;
    CairoSelectFontByPSName(direct.context, UTF8String("Helvetica"));
    cairo_set_font_size(direct.context, 1);
    cairo_move_to(direct.context, 0, 0);
    cairo_show_text(direct.context, long_text.c_str());
    if (c.rendered) {
      EXPECT_TRUE(canvas.Pixels() == direct.Pixels()) << c.name;
    }
  }
  EXPECT_TRUE(TakeReports().empty());
}

// What cairo cannot draw is left undrawn rather than put the context in error: text
// whose size collapses under its transformation, and everything after a transformation
// whose product with the context's matrix cannot be inverted, until the save or group
// it came in ends.
TEST(CairoGraphicsPort, WhatCairoCannotTransformIsLeftUndrawn) {
  Canvas canvas(40, 40);
  cairo_scale(canvas.context, 4, 4);  // as an export at 4 pixels per point
  const auto square = [](IGraphicsPort& p, double x0, double x1) {
    p.move_to(x0, x0);
    p.line_to(x1, x0);
    p.line_to(x1, x1);
    p.line_to(x0, x1);
    p.fill();
  };
  {
    CairoGraphicsPort port(canvas.context, false);
    port.setup_default_gstate();
    port.save();
    port.set_font_size(1e-30f);
    port.transform(GraphicsMatrix(1e-150, 0, 0, 1e-150, 0, 0));
    port.show_text(0, 5e150, UTF8String("x"));
    port.restore();
    port.save();
    port.transform(GraphicsMatrix(1e154, 0, 0, 1e154, 0, 0));  // its determinant times 16 overflows
    port.begin_transparency_group(0.5f);
    port.save();
    port.restore();
    port.end_transparency_group();
    square(port, 0, 1e-153);
    port.show_text(0, 5e-154, UTF8String("x"));
    port.transform(GraphicsMatrix(1e-154, 0, 0, 1e-154, 0, 0));
    square(port, 0, 10);
    port.restore();
    square(port, 1, 9);
  }
  EXPECT_EQ(cairo_status(canvas.context), CAIRO_STATUS_SUCCESS);
  const std::vector<uint8_t> p = canvas.Pixels();
  std::size_t inked = 0;
  for (std::size_t i = 3; i < p.size(); i += 4) inked += p[i] == 255;
  EXPECT_EQ(inked, 32u * 32u);
  EXPECT_EQ(p[4 * (20 * 40 + 20) + 3], 255);
}
