#include "RenderTypeset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <fstream>
#include <string>
#include <vector>

#include "DatabaseAttr.h"
#include "DocumentController.h"
#include "FrameworkUtils.h"
#include "MetricLineFixtures.h"
#include "ProjectionSetup.h"
#include "TestMap.h"

namespace {

Typeset::Stylesheet Sheet(double tracking = 0, uint8_t black = 100) {
  Typeset::Stylesheet s;
  s.id = 1;
  s.fontName = UTF8String("Helvetica");
  s.size = 12;
  s.black = black;
  s.spacing = tracking;
  return s;
}

struct Drawn {
  RecordingPort port;
  std::vector<RecordingPort::Op> texts;
};

Drawn DrawLabel(const Typeset::Stylesheet& sheet, const std::string& text, unsigned placement = 0) {
  Drawn d;
  Render::Warnings warnings;
  TextMeasurer measurer;
  TextMeasurer::Extents anchor;
  ColorCMYK cmyk;
  ColorRGB rgb;
  const auto converter = NewColorConverter(GetDefaultCMYKSpace(), GetDefaultRGBSpace());
  Render::Text(warnings, d.port, measurer, sheet, Vector2(50, 60), placement, false, anchor, UTF8String(text), cmyk,
               rgb, *converter);
  d.texts = d.port.Named("show_text");
  return d;
}

double InkWidth(const Typeset::Stylesheet& sheet, const std::string& text) {
  TextMeasurer m;
  TextMeasurer::Extents e;
  Render::TextMetrics(m, sheet, UTF8String(text), e);
  return e.fWidth;
}

}  // namespace

TEST(TypesetLabels, KeypadPlacement) {
  TextMeasurer::Extents anchor, label;
  anchor.fWidth = 4;
  label.fYBearing = 6;
  label.fWidth = 20;
  label.fHeight = 8;
  // At (100, 200): the label's ink centred at 197; the top row a text height above.
  struct Row {
    unsigned code;
    double x, y;
  };
  const Row rows[] = {{7, 78, 205}, {8, 90, 205}, {9, 102, 205}, {4, 78, 197}, {5, 90, 197}, {6, 102, 197},
                      {1, 78, 189}, {2, 90, 189}, {3, 102, 189}, {0, 100, 197}, {12, 100, 197}};
  for (const Row& r : rows) {
    const Vector2 p = Render::LabelOrigin(Vector2(100, 200), r.code, anchor, label);
    EXPECT_EQ(p.x, r.x) << r.code;
    EXPECT_EQ(p.y, r.y) << r.code;
  }
}

TEST(TypesetLabels, ColourAndTracking) {
  struct Component {
    double percent;
    uint16_t value;
  };
  for (const Component& c : {Component{0, 0}, Component{1, 655}, Component{50, 32767}, Component{100, 65535}})
    EXPECT_EQ(Render::PercentToComponent(c.percent), c.value) << c.percent;

  // 0, 0, 0, 100 is black; without tracking one string.
  const Drawn plain = DrawLabel(Sheet(), "AV");
  const auto colours = plain.port.Named("rgba");
  ASSERT_EQ(colours.size(), 1u);
  EXPECT_EQ(colours[0].v, (std::vector<double>{0, 0, 0, 1}));
  ASSERT_EQ(plain.texts.size(), 1u);
  EXPECT_EQ(plain.texts[0].text, "AV");
  EXPECT_EQ(plain.texts[0].v[0], 50);

  // Tracking 2: letter by letter, each 2 points after the ink of the one before.
  const Drawn tracked = DrawLabel(Sheet(2), "AV");
  ASSERT_EQ(tracked.texts.size(), 2u);
  EXPECT_EQ(tracked.texts[0].text, "A");
  EXPECT_EQ(tracked.texts[1].text, "V");
  EXPECT_DOUBLE_EQ(tracked.texts[1].v[0] - tracked.texts[0].v[0], InkWidth(Sheet(), "A") + 2);
  EXPECT_EQ(tracked.texts[0].v[1], tracked.texts[1].v[1]);

  // Letters outside ASCII stay whole.
  const Drawn accented = DrawLabel(Sheet(2), "\xC3\x89t\xC3\xA9");
  ASSERT_EQ(accented.texts.size(), 3u);
  EXPECT_EQ(accented.texts[0].text, "\xC3\x89");
  EXPECT_EQ(accented.texts[2].text, "\xC3\xA9");
}

// A size the font engine cannot take would leave the face broken for every later text:
// such a label is neither measured nor drawn, and later labels measure as before.
TEST(TypesetLabels, SizesTooLargeOrNotFiniteDrawNothing) {
  const double before = InkWidth(Sheet(), "AV");
  ASSERT_GT(before, 0);
  for (const double size : {1e6, std::numeric_limits<double>::infinity(), std::nan("")}) {
    Typeset::Stylesheet sheet = Sheet();
    sheet.size = size;
    EXPECT_TRUE(DrawLabel(sheet, "AV").texts.empty()) << size;
    EXPECT_EQ(InkWidth(sheet, "AV"), 0) << size;
  }
  EXPECT_EQ(InkWidth(Sheet(), "AV"), before);
}

TEST(TypesetLabels, AnchorsAndDots) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("typeset-labels-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string file = (folder / "Labels.txt").string();
  std::ofstream(file) << "Varmolt Typesetting Data Base Version 1\n"
                         "%1 \"Helvetica\" 10 0 0 0 0 100 0\n"
                         "%2 \"Helvetica\" 20 0 0 0 0 100 0\n"
                         "10 20 \"Dot\" 6 1 \\ 1\n"
                         "30 -10 \"Plus\" 8 1 + 2\n";
  DatabaseAttr::Class record;
  UTF8String message;
  ASSERT_TRUE(DatabaseAttr::CreateFromFile(UTF8String(file), record, message)) << message.Units();
  record.active = true;
  DatabaseAttr::Class inactive = record;
  inactive.active = false;

  auto d = WorldMap(1);
  auto styles = std::make_shared<LineStyles>(*d.lineStyles);
  LineStyle city = styles->StyleForPath(StockStylePath::kCoverageCity);
  city.SetWidth(6).SetAlpha(1).SetDraw(true);
  styles->AddDefinition(StockStylePath::kCoverageCity, city);
  d.lineStyles = styles;
  d.databases = {inactive, record};
  Render::Warnings warnings;
  RecordingPort port;
  Render::TypesetDatabases(warnings, d, port);
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(port.ops.front().name, "begin_group");
  EXPECT_EQ(port.ops.back().name, "end_group");

  // The dot of radius 3 on the point, the label from 1.5 points right of it.
  const Vector2 dotAt = LayerPoint(d, Degrees(20, 10));
  const auto circles = port.Named("circle");
  ASSERT_EQ(circles.size(), 1u);
  EXPECT_NEAR(circles[0].v[0], dotAt.x, 1e-9);
  EXPECT_NEAR(circles[0].v[1], dotAt.y, 1e-9);
  EXPECT_EQ(circles[0].v[2], 3);
  const auto texts = port.Named("show_text");
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].text, "Dot");
  EXPECT_NEAR(texts[0].v[0], dotAt.x + 1.5, 1e-9);

  // The plus centred on its point, the label centred a text height above it.
  const Vector2 plusAt = LayerPoint(d, Degrees(-10, 30));
  TextMeasurer m;
  TextMeasurer::Extents plus, label;
  Typeset::Stylesheet small = Sheet(), large = Sheet();
  small.size = 10;
  large.size = 20;
  Render::TextMetrics(m, large, UTF8String("+"), plus);
  Render::TextMetrics(m, small, UTF8String("Plus"), label);
  EXPECT_EQ(texts[1].text, "+");
  EXPECT_NEAR(texts[1].v[0], plusAt.x - 0.5 * plus.fWidth, 1e-9);
  EXPECT_NEAR(texts[1].v[1], plusAt.y - 0.5 * plus.fYBearing, 1e-9);
  EXPECT_EQ(texts[2].text, "Plus");
  EXPECT_NEAR(texts[2].v[0], plusAt.x - 0.5 * label.fWidth, 1e-9);
  EXPECT_NEAR(texts[2].v[1], plusAt.y - 0.5 * label.fYBearing + label.fHeight, 1e-9);

  // A city style that does not draw still moves the label aside.
  city.SetAlpha(0);
  styles->AddDefinition(StockStylePath::kCoverageCity, city);
  RecordingPort hidden;
  Render::TypesetDatabases(warnings, d, hidden);
  EXPECT_EQ(hidden.Count("circle"), 0u);
  EXPECT_NEAR(hidden.Named("show_text")[0].v[0], dotAt.x + 1.5, 1e-9);
  std::filesystem::remove_all(folder);
}

namespace {

// The default world map as the New Map command makes it: a sinusoidal map at the
// command's size.
MapPageItemChurnDescriptor::Class DefaultWorldMap() {
  MapPageItemChurnDescriptor::Map record;
  TestMap(MapPageItemChurnDescriptor::kRasterReprojection, UTF8String("sinusoidal"), 0, record);
  record.pixelsPerDegree = ComputePixelsPerDegree(2.0 * DocumentController::kTestMapSize, 1.0,
                                                  FrameworkUtils::GetWorkingScreenPixelsPerPoint());
  return MapPageItemChurnDescriptor::Class(record);
}

struct Box {
  double left, bottom, right, top;
  bool Meets(const Box& b) const { return left < b.right && b.left < right && bottom < b.top && b.bottom < top; }
  // How far a circle's centre lies from the box.
  double Distance(double x, double y) const {
    return std::hypot(std::max({left - x, 0.0, x - right}), std::max({bottom - y, 0.0, y - top}));
  }
};

}  // namespace

// The world cities that the build's tool writes for new maps, laid out as the labels
// layer draws them on the default world map and measured by the program's measurer:
// no label meets another or another city's dot, none covers its own city's point, and
// each lies inside the sinusoidal outline, clear of its boundary line.
TEST(TypesetLabels, DefaultWorldCitiesStayApartAndInsideTheOutline) {
  const std::string path =
      std::string(VARMOLT_SHARE_DIR) + "/Orvelstrande/Databases/Default/World cities detail labels.txt";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " was not made (tools/make-default-databases)";
  DatabaseAttr::Class record;
  UTF8String message;
  ASSERT_TRUE(DatabaseAttr::CreateFromFile(UTF8String(path), record, message)) << message.Units();
  record.active = true;
  auto d = DefaultWorldMap();
  d.databases = {record};
  Render::Warnings warnings;
  RecordingPort port;
  Render::TypesetDatabases(warnings, d, port);

  std::vector<Typeset::Record> records;
  Typeset::Class labels{UTF8String(path)};
  for (Typeset::Record r; labels.GetRecords().Next(r);) records.push_back(r);
  ASSERT_GT(records.size(), 50u);
  for (const auto& r : records) {
    EXPECT_GE(r.placement, 1u) << r.toponym.Units();
    EXPECT_LE(r.placement, 9u) << r.toponym.Units();
    EXPECT_EQ(r.symbol.Units(), "\\") << r.toponym.Units();
  }
  const auto circles = port.Named("circle");
  const auto texts = port.Named("show_text");
  ASSERT_EQ(circles.size(), records.size());
  ASSERT_EQ(texts.size(), records.size());

  const Typeset::Stylesheet& sheet = labels.GetStylesheet(records.front().styleID);
  std::vector<Box> boxes;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    ASSERT_EQ(texts[i].text, records[i].toponym.Units());
    TextMeasurer measurer;
    TextMeasurer::Extents e;
    Render::TextMetrics(measurer, sheet, records[i].toponym, e);
    const double x = texts[i].v[0] + e.fXBearing, top = texts[i].v[1] + e.fYBearing;
    boxes.push_back({x, top - e.fHeight, x + e.fWidth, top});
  }
  // The outline: the meridians of 180 degrees, y growing with the latitude.
  const double pointsPerRadian = LayerPoint(d, Degrees(90, 0)).y / (vrm::pi / 2);
  const double inset = d.lineStyles->StyleForPath(StockStylePath::kMapBoundary).Width() / 2;
  const auto inside = [&](double x, double y) {
    const double phi = y / pointsPerRadian * 180 / vrm::pi;
    if (std::fabs(phi) >= 90) return false;
    return x > LayerPoint(d, Degrees(phi, -180)).x + inset && x < LayerPoint(d, Degrees(phi, 180)).x - inset;
  };
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const Box& b = boxes[i];
    const std::string name = records[i].toponym.Units();
    EXPECT_TRUE(inside(b.left, b.bottom) && inside(b.left, b.top) && inside(b.right, b.bottom) &&
                inside(b.right, b.top))
        << name;
    // Its own dot only at its side, not under its ink.
    EXPECT_GE(b.Distance(circles[i].v[0], circles[i].v[1]), 0.5 * circles[i].v[2]) << name;
    for (std::size_t j = 0; j < boxes.size(); ++j) {
      if (j == i) continue;
      EXPECT_FALSE(j > i && b.Meets(boxes[j])) << name << " and " << records[j].toponym.Units();
      EXPECT_GE(b.Distance(circles[j].v[0], circles[j].v[1]), circles[j].v[2])
          << name << " and the dot of " << records[j].toponym.Units();
    }
  }
}
