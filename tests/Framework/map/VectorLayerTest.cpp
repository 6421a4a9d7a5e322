/*
 * Drives the map's stroking helpers and its coastline and graticule layers, and checks the path
 * operations they emit. The stroking tests pass points or Bezier segments straight to the helpers,
 * with a PathPort that records what it is told. The layer tests build a map record, attach small
 * text databases from a scratch folder where they need data, make the layer and replay it into
 * such a port. The recorded operations are then counted, bounded or compared with positions worked
 * out through PROJ.
 */
#include "VectorLayer.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "PathPort.h"


TEST(VectorStroking, LongPathsAreStrokedInPieces) {
  PathPort polyline;
  std::vector<Vector2> points;
  for (int i = 0; i < 70000; ++i) points.push_back(Vector2(i, i % 2));
  Render::StrokePolyline(polyline, points, GraphicsMatrix());
  // 70000 points have 69999 edges between them, and 31000 + 31000 + 7999 = 69999. The pieces
  // therefore count edges, not points, and the total shows that none is lost at a cut.
  EXPECT_EQ(polyline.StrokedPieces(), (std::vector<std::size_t>{31000, 31000, 7999}));

  PathPort chain;
  std::vector<Bezier> segments;
  for (int i = 0; i < 16000; ++i) segments.push_back(Bezier(Vector2(i, 0), Vector2(i, 1), Vector2(i + 1, 1), Vector2(i + 1, 0)));
  Render::ImageBezierChain(chain, segments, GraphicsMatrix(), true);
  EXPECT_EQ(chain.StrokedPieces(), (std::vector<std::size_t>{7900, 7900, 200}));
  // Each piece starts where the last one ended.
  EXPECT_EQ(chain.ops[7901].name, "stroke");
  // Operation 0 is the first move_to, 1 to 7900 are the curves of the first piece and 7901 strokes
  // it. Segment 7899 ends at (7900, 0), so the next piece has to begin there for the line to stay
  // unbroken.
  EXPECT_EQ(chain.ops[7902].name, "move_to");
  EXPECT_EQ(chain.ops[7902].v, (std::vector<double>{7900, 0}));

  PathPort empty;
  Render::ImageBezierChain(empty, {}, GraphicsMatrix(), true);
  Render::ImagePointArrayBezier(empty, {}, GraphicsMatrix(), 0.25);
  Render::StrokePolyline(empty, {}, GraphicsMatrix());
  EXPECT_TRUE(empty.ops.empty());

  // Without the stroke switch a short chain is only added to the path.
  PathPort appended;
  // The matrix doubles and then shifts by one, so the first point (0, 0) has to arrive as (1, 1).
  Render::ImagePointArrayBezier(appended, {{0, 0}, {1, 1}, {2, 0}, {3, 1}}, GraphicsMatrix(2, 0, 0, 2, 1, 1), 0.25,
                                false);
  ASSERT_FALSE(appended.ops.empty());
  EXPECT_EQ(appended.ops.front().name, "move_to");
  EXPECT_EQ(appended.ops.front().v, (std::vector<double>{1, 1}));
  EXPECT_TRUE(appended.StrokedPieces().empty());
}

TEST(VectorStroking, DotIsFourQuarterArcs) {
  PathPort port;
  // k is 4/3 * (sqrt(2) - 1) times the radius, the usual distance of the control points when one
  // cubic Bezier stands for a quarter circle.
  const double x = 10, y = 20, r = 1, k = 0.5522847498307935 * r;
  Render::FillDot(port, x, y, r);
  // A start point, four curves and the fill make six. The arcs run from (11, 20) through (10, 21),
  // (9, 20) and (10, 19) back to the start.
  ASSERT_EQ(port.ops.size(), 6u);
  EXPECT_EQ(port.ops[0].v, (std::vector<double>{x + r, y}));
  EXPECT_EQ(port.ops[1].v, (std::vector<double>{x + r, y + k, x + k, y + r, x, y + r}));
  EXPECT_EQ(port.ops[2].v, (std::vector<double>{x - k, y + r, x - r, y + k, x - r, y}));
  EXPECT_EQ(port.ops[3].v, (std::vector<double>{x - r, y - k, x - k, y - r, x, y - r}));
  EXPECT_EQ(port.ops[4].v, (std::vector<double>{x + k, y - r, x + r, y - k, x + r, y}));
  EXPECT_EQ(port.ops[5].name, "fill");
}

#include <filesystem>
#include <fstream>

#include <proj.h>

#include "DatabaseAttr.h"
#include "Datum.h"
#include "GraticuleLayer.h"
#include "MapRenderingFixtures.h"
#include "OptimizingGraphicsPortRecorder.h"

namespace {

// Every drawn coordinate lies inside the anchor rectangle (in points).
void ExpectInside(const PathPort& port, const AnchoredDisplayList& layer) {
  const Vector2 a = layer.GetOrigin(), b = layer.GetOpposite();
  const double x0 = std::min(a.x, b.x) - 1, x1 = std::max(a.x, b.x) + 1;
  const double y0 = std::min(a.y, b.y) - 1, y1 = std::max(a.y, b.y) + 1;
  // Operands are read as flat x, y pairs, so an operation without any passes untested. A failed
  // ASSERT leaves this helper only, and the calling test goes on.
  for (const auto& op : port.ops)
    for (std::size_t i = 0; i + 1 < op.v.size(); i += 2) {
      ASSERT_TRUE(op.v[i] >= x0 && op.v[i] <= x1) << op.name << " " << op.v[i];
      ASSERT_TRUE(op.v[i + 1] >= y0 && op.v[i + 1] <= y1) << op.name << " " << op.v[i + 1];
    }
}

// A text database written into a scratch folder (removed with it), attached active.
struct TextDatabase {
  TextDatabase(const char* folderName, const char* fileName, const std::string& text)
      : folder(std::filesystem::temp_directory_path() / folderName) {
    std::filesystem::create_directories(folder);
    const auto file = folder / fileName;
    // The stream is a temporary that closes at the end of this statement, so the text is complete
    // on disk before CreateFromFile reads it.
    std::ofstream(file) << text;
    UTF8String message;
    created = DatabaseAttr::CreateFromFile(UTF8String(file.string()), record, message);
    EXPECT_TRUE(created) << message.Units();
    record.active = true;
  }
  // Copies of record can outlive this object, but the file behind them does not, so a layer that
  // needs the data has to be made while the object is alive.
  ~TextDatabase() { std::filesystem::remove_all(folder); }
  std::filesystem::path folder;
  DatabaseAttr::Class record;
  bool created = false;
};

}  // namespace

TEST(VectorLayer, DrawsWhatWasReadBeforeAReadError) {
  // A record is a header line with two text fields and a point count, then that many lines of
  // longitude and latitude in degrees, separated by tabs. The third record promises two points and
  // fails on its first, after two records were read in full.
  const TextDatabase db("vector-layer-test", "lines.txt",
                        "a\tb\t3\n10\t10\n20\t15\n30\t10\n"
                        "c\td\t1\n-40\t-20\n"
                        "e\tf\t2\n0\tnot a number\n");
  ASSERT_TRUE(db.created);
  auto d = WorldMap(1);
  d.databases.push_back(db.record);
  Render::Warnings warnings;
  const auto layer = Render::Coastlines(warnings, 1, d);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].first.Units(), "Error in database lines.txt");
  EXPECT_EQ(warnings[0].second.Units().rfind("VectorDatabaseReader: ", 0), 0u) << warnings[0].second.Units();
  const auto port = Replay(*layer);
  // The three-point record becomes strokes and the one-point record a single filled dot, so both
  // records ahead of the error are drawn.
  EXPECT_GE(Count(*port, "stroke"), 1u);
  EXPECT_EQ(Count(*port, "fill"), 1u);
  ExpectInside(*port, *layer);

  // Inactive, it is not read at all.
  d.databases.back().active = false;
  warnings.clear();
  const auto none = Render::Coastlines(warnings, 1, d);
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(Count(*Replay(*none), "stroke"), 0u);
}

// A database in another datum than the map's is drawn where PROJ's geocentric shift
// between the two datums puts its points.
TEST(VectorLayer, DatumShiftAgreesWithProj) {
  const TextDatabase db("vector-layer-datum", "points.txt",
                        "a\tb\t1\n-100\t30\nc\td\t1\n139.7\t35.7\ne\tf\t1\n5\t45\n");
  ASSERT_TRUE(db.created);
  auto d = WorldMapRecord(1);
  d.datum = std::make_shared<Datum>(DefaultEllipsoidalDatum());
  d.Refresh();
  const GraphicsMatrix P = Render::PointMatrix(d);
  // The context is owned outside the loop because the PJ objects created from it have to be
  // destroyed first.
  const std::unique_ptr<PJ_CONTEXT, PJ_CONTEXT* (*)(PJ_CONTEXT*)> owner(proj_context_create(), proj_context_destroy);
  PJ_CONTEXT* context = owner.get();
  proj_log_level(context, PJ_LOG_NONE);
  for (const char* key : {"North American Datum 1927::USA Mean Molodensky", "Tokyo Datum::Region Molodensky",
                          "European Datum 1950::Mean Molodensky"}) {
    SCOPED_TRACE(key);
    const Datum source{UTF8String(key)};
    DatabaseAttr::Class database = db.record;
    database.assignedDatum = std::make_shared<Datum>(source);
    d.databases = {database};
    Render::Warnings warnings;
    const auto port = Replay(*Render::Coastlines(warnings, 1, d));
    EXPECT_TRUE(warnings.empty());

    char from[256];
    // Seventeen significant digits carry a double through text unchanged, so PROJ works with the
    // very axes and shifts of the source datum.
    std::snprintf(from, sizeof from, "+proj=longlat +a=%.17g +b=%.17g +towgs84=%.17g,%.17g,%.17g +no_defs +type=crs",
                  source.SemimajorAxis().Canonize(), source.SemiminorAxis().Canonize(), source.Get().DX(),
                  source.Get().DY(), source.Get().DZ());
    const std::unique_ptr<PJ, PJ* (*)(PJ*)> raw(
        proj_create_crs_to_crs(context, from, "+proj=longlat +datum=WGS84 +no_defs +type=crs", nullptr), proj_destroy);
    ASSERT_TRUE(raw);
    // Normalising returns a new object that takes and gives longitude before latitude, here in
    // degrees. The raw one still exists, so each has its own owner.
    const std::unique_ptr<PJ, PJ* (*)(PJ*)> owned(proj_normalize_for_visualization(context, raw.get()), proj_destroy);
    ASSERT_TRUE(owned);
    PJ* shift = owned.get();

    // Each dot, centred r = half the stock width to the left of its move_to.
    std::vector<Vector2> centres;
    for (const auto& op : port->ops)
      if (op.name == "move_to") centres.push_back(Vector2(op.v[0] - 0.375, op.v[1]));
    const double points[][2] = {{-100, 30}, {139.7, 35.7}, {5, 45}};
    ASSERT_EQ(centres.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
      // The database holds its points packed.
      const Spherical stored(CompactSphere(Spherical(points[i][1] * vrm::toRadians, points[i][0] * vrm::toRadians, 0)));
      // The shift starts from the packed point, not from the literal, so the rounding of the
      // packing is in both results and does not use up the 1e-9 tolerance.
      const PJ_COORD moved = proj_trans(shift, PJ_FWD, proj_coord(stored.lambda / vrm::toRadians, stored.phi / vrm::toRadians, 0, 0));
      const Spherical target(moved.lp.phi * vrm::toRadians, moved.lp.lam * vrm::toRadians, 0);
      const Vector2 expected = P.Apply(d.pageMatrix.Apply((*d.mapFullProjection)(SphericalCycle(target, 0))));
      // 1e-9 degrees at one pixel a degree.
      EXPECT_NEAR(centres[i].x, expected.x, 1e-9) << i;
      EXPECT_NEAR(centres[i].y, expected.y, 1e-9) << i;
      // And it did move.
      const Vector2 unshifted = P.Apply(d.pageMatrix.Apply((*d.mapFullProjection)(SphericalCycle(stored, 0))));
      // This is a hundred thousand times the tolerance above, so a layer that ignored the datum
      // could not pass by accident.
      EXPECT_GT(std::hypot(unshifted.x - expected.x, unshifted.y - expected.y), 1e-4) << i;
    }
  }
}

TEST(VectorLayer, MissingDatabaseFailsTheLayer) {
  auto d = WorldMap(1);
  {
    const TextDatabase db("vector-layer-missing", "gone.txt", "a\tb\t2\n10\t10\n20\t15\n");
    ASSERT_TRUE(db.created);
    d.databases.push_back(db.record);
  }
  Render::Warnings warnings;
  try {
    Render::Coastlines(warnings, 1, d);
    // A malformed line only adds a warning, but a missing file has to throw. By default FAIL
    // records the failure and returns instead of throwing, so the handler below does not swallow
    // it.
    FAIL() << "no error";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Database not available: ", 0), 0u) << e.what();
  }
}

TEST(GraticuleLayer, DrawsTheGraticuleAndOutlineInsideTheMap) {
  auto d = WorldMap(1);
  Render::Warnings warnings;
  const auto layer = Render::Graticule(warnings, 0, d);
  const auto port = Replay(*layer);
  const std::size_t withGraticule = Count(*port, "stroke");
  EXPECT_GT(withGraticule, 20u);
  ExpectInside(*port, *layer);

  // Without the graticule the boundary is still drawn.
  auto styles = std::make_shared<LineStyles>(*d.lineStyles);
  // The map holds its styles by shared pointer, so a copy is changed and then swapped in. Only the
  // alpha of the graticule style is altered.
  LineStyle hidden;
  styles->FindDefinition(StockStylePath::kGraticule, hidden);
  hidden.SetAlpha(0);
  styles->AddDefinition(StockStylePath::kGraticule, hidden);
  d.lineStyles = styles;
  const auto outline = Replay(*Render::Graticule(warnings, 0, d));
  EXPECT_GT(Count(*outline, "stroke"), 0u);
  EXPECT_LT(Count(*outline, "stroke"), withGraticule);
  EXPECT_TRUE(warnings.empty());
}
