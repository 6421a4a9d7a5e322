/*
 * Tests metric line drawing from the XML callbacks down to finished pixels. XML is parsed into
 * callbacks on a drawer, which picks a style, asks a path drawer to add the path and strokes it
 * when the path drawer reports success. The first tests fake the path drawer to look at styles,
 * layers and strokes alone. The next ones use the real path drawer and read its last curve back as
 * positions on the globe, comparing them with known geometry. The final group runs the whole layer
 * on map records, databases and temporary files, mostly by counting the recorded strokes.
 */
#include "RenderMetricLines.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CairoGraphicsPort.h"
#include "DatabaseAttr.h"
#include "FullProjection.h"
#include "Geodesics.h"
#include "GraphicsPortTestSupport.h"
#include "MetricLineFixtures.h"
#include "OptimizingGraphicsPortRecorder.h"

namespace {

// Answers every path with the given result and logs the calls.
class FakePaths : public IMetricLinePathDrawer {
 public:
  // The result stands for "a path was added". With true the drawer goes on to stroke; with false
  // it has nothing to stroke.
  explicit FakePaths(bool result = true) : fResult(result) {}
  bool Log(const std::string& call) {
    calls.push_back(call);
    return fResult;
  }
  bool SmallCircleDegrees(const Spherical&, vrm::Degrees) override { return Log("SmallCircleDegrees"); }
  bool SmallCircleDegrees(const Spherical&, vrm::Degrees, vrm::Degrees, vrm::Degrees) override {
    return Log("SmallCircleDegrees");
  }
  bool SmallCircleMeters(const Spherical&, double) override { return Log("SmallCircleMeters"); }
  bool SmallCircleMeters(const Spherical&, double, vrm::Degrees, vrm::Degrees) override {
    return Log("SmallCircleMeters");
  }
  bool SmallCircle(const Spherical&, const Spherical&, const Spherical&) override { return Log("SmallCircle"); }
  bool GreatCircle(const Spherical&) override { return Log("GreatCircle"); }
  bool GreatCircle(const Spherical&, const Spherical*, const Spherical&) override { return Log("GreatCircle"); }
  bool GreatCircle(const Spherical&, vrm::Degrees, vrm::Degrees) override { return Log("GreatCircle"); }
  bool Geodesic(const Spherical&, const Spherical&) override { return Log("Geodesic"); }
  bool GeodesicDistance(const Spherical&, vrm::Degrees, double) override { return Log("GeodesicDistance"); }
  bool GeodesicCycles(const Spherical&, vrm::Degrees, double) override { return Log("GeodesicCycles"); }
  bool Rhumb(const Spherical&, const Spherical&) override { return Log("Rhumb"); }
  bool RhumbDistance(const Spherical&, vrm::Degrees, double) override { return Log("RhumbDistance"); }
  bool RhumbCycles(const Spherical&, vrm::Degrees, double) override { return Log("RhumbCycles"); }
  // This one logs its argument as well, because the size comes from the style. std::to_string
  // writes six decimals, so a width of 3 is logged as "PointLocation 3.000000".
  bool PointLocation(const Spherical&, double size) override { return Log("PointLocation " + std::to_string(size)); }
  bool TissotEllipseDegrees(const Spherical&, vrm::Degrees) override { return Log("TissotEllipseDegrees"); }
  bool TissotEllipseMM(const Spherical&, double) override { return Log("TissotEllipseMM"); }
  bool FlationIsocol(double) override { return Log("FlationIsocol"); }
  bool DeformationIsocol(vrm::Degrees) override { return Log("DeformationIsocol"); }
  bool ScaleIsocol(double) override { return Log("ScaleIsocol"); }

  std::vector<std::string> calls;

 private:
  bool fResult;
};

// Wraps the body in the root element, so tests write only the elements they care about. The drawer
// keeps its state between calls; only the processor is new.
void Replay(IMetricLineCallbacks& drawer, const std::string& body) {
  MetricLineXMLProcessor(&drawer).Process("<metric_lines>" + body + "</metric_lines>");
}

// The colours set before each stroke.
std::vector<std::vector<double>> StrokeColors(const RecordingPort& port) {
  // A colour stays current until the next rgba call, so two strokes after one rgba both report it.
  // A stroke before the first rgba yields an empty vector. Restores of the graphics state are not
  // followed.
  std::vector<std::vector<double>> colors;
  std::vector<double> current;
  for (const auto& op : port.ops) {
    if (op.name == "rgba") current = op.v;
    if (op.name == "stroke") colors.push_back(current);
  }
  return colors;
}

// Replaces the rhumb definition alone; the other kinds of line keep their stock styles, which lets
// a test tell the two apart by colour.
LineStyles StylesWithRedRhumbs() {
  LineStyles styles;
  LineStyle red;
  red.SetColor(1, 0, 0).SetAlpha(1).SetWidth(2).SetDraw(true);
  styles.AddDefinition(StockStylePath::kMetricLineRhumb, red);
  return styles;
}

}  // namespace

TEST(MetricLineDrawer, StockStylesByKindExplicitStylesForAll) {
  const LineStyles styles = StylesWithRedRhumbs();
  const LineStyle great = styles.StyleForPath(StockStylePath::kMetricLineGreatCircle);
  // Guards the test's premise: were the stock great circle invisible, the drawer would ask for no
  // path and the call list below would fail for an unrelated reason.
  ASSERT_TRUE(great.Draw() && great.Alpha() > 0 && great.Width() > 0);
  RecordingPort port;
  FakePaths paths;
  MetricLineDrawer drawer(&paths, styles, &port);
  Replay(drawer,
         "<rhumb start='0,0' end='10,10'/><great_circle center='90,0'/>"
         "<style stroke_color='0 255 0' width='3' dashes='2 1'><great_circle center='90,0'/><isocol scale='2'/>"
         "</style><rhumb start='0,0' end='10,10'/>");
  // The logged names follow document order, and the great circle appears twice: once in its stock
  // style, once inside the explicit one.
  EXPECT_EQ(paths.calls, (std::vector<std::string>{"Rhumb", "GreatCircle", "GreatCircle", "ScaleIsocol", "Rhumb"}));
  const auto colors = StrokeColors(port);
  ASSERT_EQ(colors.size(), 5u);
  // The document writes colours from 0 to 255 and the port receives 0 to 1, so '0 255 0' arrives
  // as 0, 1, 0. The style element names no alpha, yet the stroke must be opaque.
  const std::vector<double> red = {1, 0, 0, 1}, green = {0, 1, 0, 1};
  EXPECT_EQ(colors[0], red);
  // Only the difference from red is checked, so the stock great circle colour may change without
  // breaking this test.
  EXPECT_NE(colors[1], red);
  EXPECT_EQ(colors[2], green);
  EXPECT_EQ(colors[3], green);
  EXPECT_EQ(colors[4], red);
  // The closing tag has popped the explicit style. The base state counts as one, so 1 is the
  // lowest depth.
  EXPECT_EQ(drawer.StyleDepth(), 1u);
}

TEST(MetricLineDrawer, StylesThatDoNotDrawAskNoPath) {
  LineStyles styles;
  // Starts from the stock style and changes the alpha alone, so nothing else can be the reason
  // that the isocol is skipped.
  LineStyle hidden = styles.StyleForPath(StockStylePath::kMetricLineScalarIsocol);
  hidden.SetAlpha(0);
  styles.AddDefinition(StockStylePath::kMetricLineScalarIsocol, hidden);
  LineStyle dot;
  dot.SetWidth(3).SetAlpha(1).SetDraw(true);
  styles.AddDefinition(StockStylePath::kMetricLinePointLocation, dot);
  RecordingPort port;
  FakePaths paths;
  MetricLineDrawer drawer(&paths, styles, &port);
  // Four cases in turn: a hidden isocol by alpha 0, a rhumb by width 0, an isocol under an
  // undefined coverage, and a point. Only the last two may reach the path drawer.
  Replay(drawer,
         "<isocol scale='2'/><style stroke_color='0 0 0' width='0'><rhumb start='0,0' end='1,1'/></style>"
         "<style coverage='Metric line/Nowhere'><isocol scale='2'/></style><point coord='1,2'/>");
  // The undefined coverage falls back to the root style, which draws.
  EXPECT_EQ(paths.calls, (std::vector<std::string>{"ScaleIsocol", "PointLocation 3.000000"}));

  // A path that adds nothing is not stroked.
  RecordingPort quiet;
  // Answers false, as a path drawer does when it has added nothing.
  FakePaths nothing(false);
  MetricLineDrawer silent(&nothing, styles, &quiet);
  Replay(silent, "<great_circle center='90,0'/>");
  // The path was asked for once, so the missing stroke below is due to the false result and not to
  // a hidden style.
  EXPECT_EQ(nothing.calls.size(), 1u);
  EXPECT_EQ(quiet.Count("stroke"), 0u);
}

TEST(MetricLineDrawer, UnmatchedEndStyleKeepsTheBaseState) {
  // Discards reports left by earlier tests; otherwise the count of one below could include theirs.
  TakeReports();
  const LineStyles styles = StylesWithRedRhumbs();
  RecordingPort port;
  FakePaths paths;
  MetricLineDrawer drawer(&paths, styles, &port);
  drawer.EndStyle();
  const auto reports = TakeReports();
  ASSERT_EQ(reports.size(), 1u);
  // Matches the text of the failed condition itself, so renaming fStyleStack or rewording the
  // check means changing this string too.
  EXPECT_NE(reports[0].find("fStyleStack.size() > 1"), std::string::npos) << reports[0];
  EXPECT_EQ(drawer.StyleDepth(), 1u);
  // Drawing must still work after the refused pop. The red stroke shows that the base state kept
  // the styles handed to the constructor.
  drawer.Rhumb(Spherical(0, 0), Spherical(0.1, 0.1));
  EXPECT_EQ(StrokeColors(port), (std::vector<std::vector<double>>{{1, 0, 0, 1}}));
}

TEST(MetricLineDrawer, NestedLayersMultiplyTheirAlphas) {
  // An opaque thick line inside two layers of alpha 0.5, on a transparent canvas.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 20, 20);
  cairo_t* context = cairo_create(surface);
  {
    // The port lives in its own block, so it is destroyed before the pixels are read and before
    // the context it draws on is destroyed.
    CairoGraphicsPort port(context, false);
    port.setup_default_gstate();
    // Adds a real path to the port instead of only logging. The line runs across the middle of the
    // 20 pixel canvas at y = 10; at width 8 it covers 6 to 14, so the pixel read below lies well
    // away from any antialiased edge.
    class Line : public FakePaths {
     public:
      explicit Line(IGraphicsPort& p) : fPort(p) {}
      bool GreatCircle(const Spherical&) override {
        fPort.move_to(0, 10);
        fPort.line_to(20, 10);
        return true;
      }
      IGraphicsPort& fPort;
    } line(port);
    const LineStyles styles;
    MetricLineDrawer drawer(&line, styles, &port);
    Replay(drawer,
           "<layer alpha='0.5'><layer alpha='0.5'><style stroke_color='0 0 0' width='8'>"
           "<great_circle center='90,0'/></style></layer></layer>");
  }
  // Cairo keeps the first error in the context, so one check here covers all the drawing above.
  ThrowOnCairoError(cairo_status(context));
  // Cairo requires a flush before the pixels of a surface are read directly.
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  // Row 10, column 10, at four bytes a pixel. ARGB32 is a native-endian 32-bit value with alpha in
  // the top byte, which is byte 3 on a little-endian machine.
  const int alpha = data[10 * stride + 4 * 10 + 3];
  // 0.5 * 0.5 * 255 is 63.75. The tolerance leaves room for 8-bit rounding in the two layers,
  // while a single applied alpha would give about 127 and fail.
  EXPECT_NEAR(alpha, 0.25 * 255, 1.5);
  cairo_destroy(context);
  cairo_surface_destroy(surface);
}

// ---------------------------------------------------------------------------
// The paths

namespace {

// The curve's points at the parameters, back on the globe.
std::vector<Spherical> CurvePoints(const MapPageItemChurnDescriptor::Class& d, const IParametricCurve& curve,
                                   const std::vector<double>& ts) {
  // The map's projection takes the layer point back to latitude and longitude, so the checks can
  // use geometry on the globe whatever the projection does to the shape. The parameters must lie
  // in 0 to 1.
  std::vector<Spherical> points;
  for (double t : ts) points.push_back((*d.mapFullProjection)(curve(UnitParameter(t))));
  return points;
}

// A sinusoidal world map on the WGS 84 ellipsoid.
MapPageItemChurnDescriptor::Class Wgs84World() {
  // The datum is replaced before Refresh, and the refreshed record supplies the projection that
  // CurvePoints uses.
  auto d = WorldMapRecord(2);
  d.datum = std::make_shared<Datum>(DefaultEllipsoidalDatum());
  d.Refresh();
  return d;
}

}  // namespace

TEST(MetricLinePaths, CirclesOfTheGlobe) {
  const Datum wgs84 = DefaultEllipsoidalDatum();
  auto d = Wgs84World();
  RecordingPort port;
  MetricLinePathDrawerImpl paths(&port, d);
  const Spherical c = Degrees(20, 30);
  const std::vector<double> ts = {0, 0.2, 0.45, 0.7, 0.95};

  // A radius of one semi-major axis.
  ASSERT_TRUE(paths.SmallCircleMeters(c, 6378137));
  // Distance counts in semi-major axes, so 6378137 metres must come back as 1. The tolerance of
  // 1e-9 is about 6 millimetres on the ground.
  for (const Spherical& p : CurvePoints(d, *paths.LastCurve(), ts))
    EXPECT_NEAR(Distance(c, p, wgs84.Eccentricity()), 1, 1e-9);

  // The full circle in degrees is the sweep from 0 through 360.
  RecordingPort whole, swept;
  MetricLinePathDrawerImpl(&whole, d).SmallCircleDegrees(c, 10);
  MetricLinePathDrawerImpl(&swept, d).SmallCircleDegrees(c, 10, 0, 360);
  // Compares the number of path points, not their positions; a sweep with an extra or missing
  // segment would show here.
  EXPECT_EQ(whole.PathPoints().size(), swept.PathPoints().size());
  EXPECT_EQ(whole.Count("stroke"), 0u);  // the drawer strokes

  // The great circle of the north pole is the equator; its quarter from azimuth 0 runs
  // from the meridian 180 to the meridian 90.
  ASSERT_TRUE(paths.GreatCircle(Degrees(90, 0)));
  for (const Spherical& p : CurvePoints(d, *paths.LastCurve(), ts)) EXPECT_NEAR(p.phi, 0, 1e-12);
  ASSERT_TRUE(paths.GreatCircle(Degrees(90, 0), 0, 90));
  const auto quarter = CurvePoints(d, *paths.LastCurve(), {0, 0.5, 1});
  // The meridian 180 may come back as pi or -pi, hence the absolute value.
  EXPECT_NEAR(std::fabs(quarter[0].lambda), vrm::pi, 1e-9);
  // Halfway from 180 to 90 degrees is 135, which is 0.75 pi.
  EXPECT_NEAR(quarter[1].lambda, 0.75 * vrm::pi, 1e-9);
  EXPECT_NEAR(quarter[2].lambda, vrm::piHalf, 1e-9);
  for (const Spherical& p : quarter) EXPECT_NEAR(p.phi, 0, 1e-12);

  // With an antipodal end the line ends at the middle point.
  const Spherical middle = Degrees(10, 90);
  // Infinitely many great circles join (0, 0) to its antipode (0, 180), so the end gives no
  // direction and the middle point has to choose it.
  ASSERT_TRUE(paths.GreatCircle(Degrees(0, 0), &middle, Degrees(0, 180)));
  const auto ended = CurvePoints(d, *paths.LastCurve(), {1});
  EXPECT_NEAR(ended[0].phi, middle.phi, 1e-9);
  EXPECT_NEAR(ended[0].lambda, middle.lambda, 1e-9);
}

TEST(MetricLinePaths, GeodesicAndRhumbMatchGeographicLib) {
  const Datum wgs84 = DefaultEllipsoidalDatum();
  auto d = Wgs84World();
  RecordingPort port;
  MetricLinePathDrawerImpl paths(&port, d);
  const Spherical start = Degrees(40, 10);
  // t is the fraction of the 5,000,000 metre line: 0.25 stands for 1,250,000 metres from the
  // start. The coordinates are in degrees.
  struct Row {
    double t, latitude, longitude;
  };
  // echo "40 10 30 <t * 5000000>" | GeodSolve -p 12
  const std::vector<Row> geodesic = {{0.25, 49.451856012508010, 18.596986136147322},
                                     {0.5, 57.957659567993666, 31.048745717796649},
                                     {1, 67.491559946447126, 76.913657901020414}};
  // echo "40 10 30 <t * 5000000>" | RhumbSolve -p 12
  const std::vector<Row> rhumb = {{0.25, 49.741192622043819, 17.937706138638276},
                                  {0.5, 59.466102781251159, 27.667609546552804},
                                  {1, 78.876157118520538, 61.735046545933947}};
  // Reads LastCurve at the time of the call, so it must run directly after the line it checks,
  // before another path replaces the curve.
  const auto check = [&](const std::vector<Row>& rows) {
    for (const Row& r : rows) {
      const Spherical p = CurvePoints(d, *paths.LastCurve(), {r.t})[0];
      // A billionth of a degree is about a tenth of a millimetre of latitude.
      EXPECT_NEAR(p.phi * 180 / vrm::pi, r.latitude, 1e-9) << r.t;
      EXPECT_NEAR(p.lambda * 180 / vrm::pi, r.longitude, 1e-9) << r.t;
    }
  };
  // The azimuth is 30 degrees and the length in metres. The rows match only if the curve parameter
  // grows in proportion to the distance.
  ASSERT_TRUE(paths.GeodesicDistance(start, 30, 5e6));
  check(geodesic);
  ASSERT_TRUE(paths.RhumbDistance(start, 30, 5e6));
  check(rhumb);
}

TEST(MetricLinePaths, TissotEllipsesAndPoints) {
  // One pixel a degree at ten pixels a point: the page scale of ten pixels a degree at
  // one pixel a point.
  auto d = WorldMap(1);
  d.pixelsPerPoint = 0.1;
  ASSERT_NEAR(d.effectivePixelsPerDegree, 1, 1e-9);
  // 5 mm is 5 * 72 / 25.4 = 14.173 points, and at ten points a degree that makes 1.4173 degrees.
  EXPECT_NEAR(MetricLinePathDrawerImpl::MillimetersToDegrees(d, 5), 5 / (10 * 25.4 / 72), 1e-12);
  // The same value as a plain number, so a slip in the formula above cannot hide itself.
  EXPECT_NEAR(MetricLinePathDrawerImpl::MillimetersToDegrees(d, 5), 1.4173, 1e-4);
  RecordingPort port;
  MetricLinePathDrawerImpl paths(&port, d);
  // On the sinusoidal equator the indicatrix is a circle of the radius.
  ASSERT_TRUE(paths.TissotEllipseMM(Degrees(0, 0), 5));
  for (double t : {0.0, 0.3, 0.6}) {
    // The curve is read in the plane this time, not taken back to the globe. Its units are radians
    // at unit globe radius and its centre is the origin, so hypot gives the radius: 1.4173 degrees
    // is about 0.0247.
    const Vector2 p = (*paths.LastCurve())(UnitParameter(t));
    EXPECT_NEAR(std::hypot(p.x, p.y), 5 / (10 * 25.4 / 72) * vrm::pi / 180, 1e-9);
  }

  // A dot of the given radius at the point's place in the layer.
  RecordingPort dots;
  MetricLinePathDrawerImpl points(&dots, d);
  ASSERT_TRUE(points.PointLocation(Degrees(10, 20), 3));
  const auto circles = dots.Named("circle");
  ASSERT_EQ(circles.size(), 1u);
  const Vector2 at = LayerPoint(d, Degrees(10, 20));
  EXPECT_NEAR(circles[0].v[0], at.x, 1e-9);
  EXPECT_NEAR(circles[0].v[1], at.y, 1e-9);
  // The size passes through as the radius in layer units, without scaling by the map.
  EXPECT_EQ(circles[0].v[2], 3);
  EXPECT_EQ(dots.Count("fill"), 1u);
  // A position that is not a number returns false, and the unchanged fill count below shows that
  // nothing was painted for it.
  EXPECT_FALSE(points.PointLocation(Spherical(vrm::Nan, 0), 3));
  EXPECT_EQ(dots.Count("fill"), 1u);
}

// ---------------------------------------------------------------------------
// The layer

TEST(MetricLinesLayer, IndicatrixDocument) {
  std::string element;
  // The radius comes before the position in the call but after it in the element. The coordinate
  // is written as latitude, then longitude.
  Render::AddIntersection(element, 2.5, 30, -60);
  EXPECT_EQ(element, "   <tissot_ellipse coord='30,-60' radius='2.5' />\n");

  struct Case {
    double pixelsPerPoint;
    std::string radius;
  };
  // At one pixel a degree 5 mm is more than a quarter of the spacing; at ten pixels a
  // point it is less.
  for (const Case& c : {Case{1, "7.5"}, Case{0.1, "1.417323"}}) {
    auto d = WorldMap(1);
    d.pixelsPerPoint = c.pixelsPerPoint;
    d.graticule = Graticule::New(30, 30);
    const std::string document = Render::IndicatrixDocument(d);
    std::vector<std::string> lines = Lines(UTF8String(document));
    // Seven latitudes by thirteen longitudes, since both 180 and -180 are listed, plus the opening
    // and closing tags.
    ASSERT_EQ(lines.size(), 7u * 13 + 2);
    EXPECT_EQ(lines[0], "<metric_lines>");
    EXPECT_EQ(lines[1], "   <tissot_ellipse coord='0,0' radius='" + c.radius + "' />");
    // Longitudes run 0, 30 up to 180 and then -30 down to -180, so the eighth entry is -30.
    // Latitudes follow the same pattern: after 90 at row 3 comes -30 at row 4.
    EXPECT_EQ(lines[8], "   <tissot_ellipse coord='0,-30' radius='" + c.radius + "' />");
    EXPECT_EQ(lines[1 + 13 * 3], "   <tissot_ellipse coord='90,0' radius='" + c.radius + "' />");
    EXPECT_EQ(lines[1 + 13 * 4], "   <tissot_ellipse coord='-30,0' radius='" + c.radius + "' />");
    EXPECT_EQ(lines.back(), "</metric_lines>");
  }
}

TEST(MetricLinesLayer, IndicatricesInTheirStylesGroup) {
  auto d = WorldMap(1);
  d.graticule = Graticule::New(30, 30);
  d.tissotIndicatrices = 1;
  Render::Warnings warnings;
  RecordingPort port;
  Render::MetricLines(warnings, d, port);
  EXPECT_EQ(port.ops.front().name, "begin_group");
  EXPECT_EQ(port.ops.back().name, "end_group");
  // 7 x 13 intersections; the sinusoidal map has no indicatrix at the two poles.
  EXPECT_EQ(port.Count("stroke"), 7u * 13 - 2 * 13);
  // The skipped poles are expected, so they must not raise a warning.
  EXPECT_TRUE(warnings.empty());

  // A style of alpha 0 opens no group and strokes nothing.
  auto styles = std::make_shared<LineStyles>(*d.lineStyles);
  LineStyle hidden = styles->StyleForPath(StockStylePath::kMetricLineTissotEllipse);
  hidden.SetAlpha(0);
  styles->AddDefinition(StockStylePath::kMetricLineTissotEllipse, hidden);
  d.lineStyles = styles;
  RecordingPort none;
  Render::MetricLines(warnings, d, none);
  EXPECT_EQ(none.Count("begin_group"), 0u);
  EXPECT_EQ(none.Count("stroke"), 0u);
}

TEST(MetricLinesLayer, ActiveMetricLineDatabasesInOrder) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("metric-lines-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const auto write = [&](const std::string& name, const std::string& text) {
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // path is returned.
    std::ofstream((folder / name).string()) << text;
    return UTF8String((folder / name).string());
  };
  const UTF8String good = write("Lines.metric.txt", "<metric_lines><great_circle center='90,0'/></metric_lines>");
  // The same text as the good file; only the name lacks ".metric".
  const UTF8String other = write("Lines.txt", "<metric_lines><great_circle center='90,0'/></metric_lines>");
  const UTF8String broken = write("Broken.metric.txt", "<metric_lines><great_circle/></metric_lines>");

  DatabaseAttr::Class record;
  UTF8String message;
  ASSERT_TRUE(DatabaseAttr::CreateFromFile(good, record, message)) << message.Units();
  ASSERT_EQ(record.databaseType, DatabaseAttr::kMetricLineDatabase);
  record.active = true;
  // Copied after active was set, so each variant differs from the good record in exactly one
  // respect.
  DatabaseAttr::Class inactive = record, wrongName = record, missing = record;
  inactive.active = false;
  wrongName.fileLink = File::Link(other);
  missing.fileLink = File::Link(UTF8String((folder / "Gone.metric.txt").string()));

  auto d = WorldMap(1);
  // Of the five, only the good record at each end is drawn. The three between them are skipped
  // without a warning and without stopping the later one.
  d.databases = {record, inactive, wrongName, missing, record};
  Render::Warnings warnings;
  RecordingPort port;
  Render::MetricLines(warnings, d, port);
  EXPECT_EQ(port.Count("stroke"), 2u);
  EXPECT_TRUE(warnings.empty());

  // Each database traces its own isocols: the same one twice is drawn twice.
  const UTF8String isocols = write("Isocols.metric.txt", "<metric_lines><isocol scale='2'/></metric_lines>");
  DatabaseAttr::Class scale = record;
  scale.fileLink = File::Link(isocols);
  // On a spherical Mercator map the scale is 1 / cos(latitude), which reaches 2 at 60 degrees
  // north and south.
  auto mercator = ProjectedMap("Mercator", 1, 80, -80);
  mercator.databases = {scale, scale};
  RecordingPort twice;
  Render::MetricLines(warnings, mercator, twice);
  EXPECT_EQ(twice.Count("stroke"), 2u);
  // Shows that the strokes carry real curves and are not strokes of an empty path.
  EXPECT_GT(twice.Count("curve_to"), 8u);

  // A malformed document stops the layer with the reader's error.
  DatabaseAttr::Class bad = record;
  bad.fileLink = File::Link(broken);
  // The bad record comes first, so the absence of strokes below proves that the good one after it
  // was not reached.
  d.databases = {bad, record};
  RecordingPort stopped;
  try {
    Render::MetricLines(warnings, d, stopped);
    // ADD_FAILURE records the failure and goes on, so the folder is still removed.
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    // rfind with position 0 can match only at the start, which makes this a prefix test; the rest
    // of the message is left open.
    EXPECT_EQ(std::string(e.what()).rfind("Metric Lines XML Error: ", 0), 0u) << e.what();
  }
  EXPECT_EQ(stopped.Count("stroke"), 0u);
  std::filesystem::remove_all(folder);
}

TEST(MetricLinesLayer, TheComputedLayerDrawsThemAfterTheOutline) {
  auto d = WorldMap(1);
  d.graticule = Graticule::New(30, 30);
  Render::Warnings warnings;
  const auto count = [&] {
    RecordingPort port;
    // The port lives on the stack, so the shared pointer gets a deleter that does nothing. The
    // lambda refers to d itself and builds the layer anew on each call, so it sees later changes.
    OptimizingGraphicsPortRecorder::SafeReplayWithTranslation(Render::Graticule(warnings, 0, d)->GetList(),
                                                             std::shared_ptr<IGraphicsPort>(&port, [](IGraphicsPort*) {}),
                                                             Vector2(0, 0));
    return port.Count("stroke");
  };
  const std::size_t plain = count();
  d.tissotIndicatrices = 1;
  // 65 is the count without the poles: five latitudes by thirteen longitudes. Taking the
  // difference leaves out the layer's other strokes.
  EXPECT_EQ(count(), plain + 65);
}
