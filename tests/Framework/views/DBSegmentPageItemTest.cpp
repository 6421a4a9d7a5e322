/*
 * Tests the segment and polygon page items used to edit vector databases, from import through
 * drawing, hit testing, closing and joining to export and persistence. Points are stored in
 * compact form and projected onto a page of 360000 by 180000, one thousand units a degree, and
 * checks compare either the packed words or the projected positions. Drawing is observed through
 * PathPort, which records path operations, or through real cairo pixels. Model changes go through
 * transactions, so several tests first clear the undo history and then look at CanUndo. The
 * fixtures reset the visibility flag and remove temporary files that would otherwise leak between
 * tests.
 */
#include "DBSegmentPageItem.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <cairo.h>

#include "CairoGraphicsPort.h"
#include "HeadlessFixture.h"
#include "UIDrawing.h"
#include "DocumentOutput.h"
#include "DrawContext.h"
#include "ModelFixtures.h"
#include "OffscreenDocumentView.h"
#include "PathPort.h"
#include "PendingMessages.h"
#include "SettingsFiles.h"
#include "TiledImageUtils.h"
#include "VrmDocument.h"

namespace fs = std::filesystem;

namespace {

DBSegment Pt(double latitude, double longitude) {
  // Latitude comes first, in degrees. The point is rounded to its compact form here, so expected
  // values built with Pt carry the same rounding as the item's own points. Of the two trailing
  // fields, both zero, the second is runBack.
  return DBSegment{CompactSphere(Spherical(latitude * vrm::toRadians, longitude * vrm::toRadians, 0)), 0, 0};
}

std::vector<DBSegment> Line(std::initializer_list<std::pair<double, double>> points) {
  std::vector<DBSegment> out;
  for (const auto& [lat, lon] : points) out.push_back(Pt(lat, lon));
  return out;
}

std::vector<Vector2> Positions(const std::vector<DBSegment>& points) {
  std::vector<Vector2> out;
  // Projects the stored compact point rather than the original degrees, so the comparison with the
  // item is free of packing error.
  for (const DBSegment& p : points) out.push_back(DBSegmentPageItem::Project(p.point));
  return out;
}

std::vector<uint64_t> Words(const std::vector<DBSegment>& points) {
  std::vector<uint64_t> out;
  // The packed word allows exact equality tests, where floating-point angles would need a
  // tolerance; the other two fields of a segment point are not compared.
  for (const DBSegment& p : points) out.push_back(p.point.Word());
  return out;
}

// Runs f, which must fail with the message.
template <class F>
void ExpectError(F f, const std::string& message) {
  try {
    f();
    ADD_FAILURE() << "no error; expected " << message;
  } catch (const std::exception& e) {
    EXPECT_EQ(e.what(), message);
  }
}

const char* kLargePages = "<specialsettings><document max_linear_points='360000' /></specialsettings>";

class DatabaseEditing : public HeadlessUI {
 protected:
  void SetUp() override {
    HeadlessUI::SetUp();
    TakePosted();
    // A process-wide flag that the drawing of closed items depends on. It is set here and again in
    // TearDown because a test that toggles it could end early.
    DBSegmentPageItem::gClosedPathVisibility = true;
    model = VrmDocumentUtils::MakeNewDocument(Vector2(600, 400));
  }
  void TearDown() override {
    DBSegmentPageItem::gClosedPathVisibility = true;
    HeadlessUI::TearDown();
  }

  // A new segment item at the back of the enclosing group, in its own undo step.
  std::shared_ptr<DBSegmentPageItem> Add(const std::vector<DBSegment>& points, const char* path = "Coverage/Test") {
    ExceptionSafeModelTransaction transaction(model);
    ImportSegmentIntoModel(model, StyleHierarchy::Path(path), points);
    transaction.Commit();
    // ImportSegmentIntoModel appends to the enclosing group, so after the commit the new item is
    // the last one Items returns.
    return Items().back();
  }
  std::vector<std::shared_ptr<DBSegmentPageItem>> Items() const {
    std::vector<std::shared_ptr<ModelObject>> children;
    VrmDocumentUtils::GetEnclosingGroupOf(model)->GetAllChildren(children);
    std::vector<std::shared_ptr<DBSegmentPageItem>> items;
    for (const auto& c : children)
      if (auto item = std::dynamic_pointer_cast<DBSegmentPageItem>(c)) items.push_back(item);
    return items;
  }
  std::shared_ptr<ColoredPoly> Poly(uint32_t colour, std::initializer_list<Vector2> points) {
    auto poly = MakeObject<ColoredPoly>(model, "CPoly");
    ExceptionSafeModelTransaction transaction(model);
    poly->MoveObjectInto(VrmDocumentUtils::GetEnclosingGroupOf(model), ModelObject::kAppend);
    poly->SetColor(colour);
    for (const Vector2& p : points) poly->AddPoint(p);
    transaction.Commit();
    return poly;
  }

  double PageWidth() const {
    return std::dynamic_pointer_cast<IVrmDocument>(model->GetRootObject())->GetSize().x;
  }

  std::shared_ptr<Model> model;
};

DrawContext Context(const GraphicsMatrix& m = GraphicsMatrix()) {
  const Rect2 r(0, 0, 360000, 180000);
  return DrawContext(r, r, r, r, m);
}

// ---------------------------------------------------------------------------
// Cache, bounds and hits

TEST_F(DatabaseEditing, RectanglesOfFewPointsAndFlatPathsAreNotEmpty) {
  // An item without points counts as closed, and so does one with a single point, whose first and
  // last are the same. A flat path has zero height or width, and the item widens that side to 1e-6
  // so that its rectangle is not empty.
  const struct {
    const char* what;
    std::vector<DBSegment> points;
    bool closed;
  } cases[] = {
      {"none", {}, true},
      {"one point", Line({{10, 20}}), true},
      {"equator", Line({{0, 10}, {0, 30}}), false},
      {"meridian", Line({{5, 10}, {25, 10}}), false},
  };
  for (const auto& c : cases) {
    const auto item = Add(c.points);
    const Rect2 r = item->GetDrawRect();
    EXPECT_EQ(item->IsClosed(), c.closed) << c.what;
    if (c.points.empty()) {
      EXPECT_EQ(r.x0, 0) << c.what;
      EXPECT_EQ(r.y0, 0) << c.what;
      EXPECT_EQ(r.x1, 1e-6) << c.what;
      EXPECT_EQ(r.y1, 1e-6) << c.what;
      continue;
    }
    const std::vector<Vector2> v = Positions(c.points);
    const double x0 = std::min(v.front().x, v.back().x), x1 = std::max(v.front().x, v.back().x);
    const double y0 = std::min(v.front().y, v.back().y), y1 = std::max(v.front().y, v.back().y);
    EXPECT_NEAR(r.x0, x0, 1e-6) << c.what;
    EXPECT_NEAR(r.y0, y0, 1e-6) << c.what;
    // The extent is checked to 1e-10, far tighter than the corner, because a tolerance of 1e-6
    // could not tell the padded size from zero.
    EXPECT_NEAR(r.x1 - r.x0, x1 == x0 ? 1e-6 : x1 - x0, 1e-10) << c.what;
    EXPECT_NEAR(r.y1 - r.y0, y1 == y0 ? 1e-6 : y1 - y0, 1e-10) << c.what;
    EXPECT_EQ(item->GetSelectionRect().x1, r.x1) << c.what;
  }
}

TEST_F(DatabaseEditing, LongitudeBandsFollowThePathEastward) {
  const auto narrow = Add(Line({{0, 10.2}, {5, 10.7}}));
  // Bands are whole degrees counted from -180: longitude 10.2 lies 190.2 degrees east of that
  // edge, hence band 190 alone.
  for (unsigned k = 0; k < 360; ++k) EXPECT_EQ(narrow->CoversBand(k), k == 190) << k;
  EXPECT_TRUE(narrow->HitTest(DBSegmentPageItem::Project(Spherical(2 * vrm::toRadians, 10.5 * vrm::toRadians))));

  // Its box spans -170..170, but the path only crosses the 180th meridian. (The
  // compact form stores 170 a hair below, in band 349, so the ends are nudged east.)
  const auto crossing = Add(Line({{10, 170.0001}, {20, -169.9999}}));
  // Going east from 170.0001, bands 350 to 359 are covered, then 0 to 10 after the meridian, 21
  // bands in total.
  for (unsigned k = 0; k < 360; ++k) EXPECT_EQ(crossing->CoversBand(k), k >= 350 || k <= 10) << k;
  const Vector2 at12 = DBSegmentPageItem::Project(Spherical(15 * vrm::toRadians, 12 * vrm::toRadians));
  const Rect2 box = crossing->GetDrawRect();
  // Longitude 12 is band 192, inside the box but not on the path. The assertion makes sure that
  // the refusal below comes from the band test and not from the box.
  ASSERT_TRUE(at12.x > box.x0 && at12.x < box.x1 && at12.y > box.y0 && at12.y < box.y1);
  EXPECT_FALSE(crossing->HitTest(at12));
  EXPECT_TRUE(crossing->HitTest(crossing->GetProjectedPoints()[1]));  // band 10, on the box's edge
  EXPECT_FALSE(crossing->HitTest(Vector2(box.x0 - 1, box.y0)));
}

TEST(DBSegmentPageItemProjection, PlateCarreeAtAThousandPointsADegreeWithClampedInverse) {
  // x is 1000 * (longitude + 180) and y is 1000 * (90 - latitude), so the north pole is at y 0.
  // Latitude 45.5 and longitude -90.25 give x 89750 and y 44500.
  const struct {
    double lat, lon, x, y;
  } forward[] = {{90, -180, 0, 0}, {-90, 180, 360000, 180000}, {0, 0, 180000, 90000}, {45.5, -90.25, 89750, 44500}};
  for (const auto& c : forward) {
    const Vector2 p = DBSegmentPageItem::Project(Spherical(c.lat * vrm::toRadians, c.lon * vrm::toRadians));
    EXPECT_NEAR(p.x, c.x, 1e-9);
    EXPECT_NEAR(p.y, c.y, 1e-9);
    const Spherical s = DBSegmentPageItem::Unproject(Vector2(c.x, c.y));
    EXPECT_NEAR(s.phi * vrm::toDegrees, c.lat, 1e-12);
    EXPECT_NEAR(s.lambda * vrm::toDegrees, c.lon, 1e-12);
    EXPECT_EQ(s.height, 0);
  }
  // Positions off the page are pulled to its nearest edge: x -5000 becomes longitude -180 and y
  // 999999 becomes latitude -90.
  const Spherical outside = DBSegmentPageItem::Unproject(Vector2(-5000, 999999));
  EXPECT_DOUBLE_EQ(outside.lambda, -vrm::pi);
  EXPECT_DOUBLE_EQ(outside.phi, -vrm::piHalf);
  const Spherical beyond = DBSegmentPageItem::Unproject(Vector2(400000, -1));
  EXPECT_DOUBLE_EQ(beyond.lambda, vrm::pi);
  EXPECT_DOUBLE_EQ(beyond.phi, vrm::piHalf);
}

// ---------------------------------------------------------------------------
// Drawing

TEST_F(DatabaseEditing, CrossingTheDateLineJumpsBetweenThePageEdges) {
  // The two points are 358 degrees apart one way round and 2 the other. Their x positions are
  // about 1000 and 359000, and a plain line would run across nearly the whole page, so the path
  // leaves at x 0 and resumes at 360000.
  const auto item = Add(Line({{10, -179}, {20, 179}}));
  PathPort port;
  // Draw takes no port argument; it draws to whichever port this scope has made current, so the
  // scope must outlive the call.
  CoreUI::CurrentGraphicsPortScope scope(&port, nullptr);
  std::shared_ptr<void> cache;
  item->Draw(Context(), cache);
  const Vector2 start = item->GetProjectedPoints()[0], end = item->GetProjectedPoints()[1];
  const double y = end.y;  // both edge points at the second point's latitude
  ASSERT_EQ(port.ops.size(), 5u);
  EXPECT_EQ(port.ops[0].name, "move_to");
  EXPECT_EQ(port.ops[0].v, (std::vector<double>{start.x, start.y}));
  EXPECT_EQ(port.ops[1].name, "line_to");
  EXPECT_NEAR(port.ops[1].v[0], 0, 1e-9);
  EXPECT_NEAR(port.ops[1].v[1], y, 1e-6);
  EXPECT_EQ(port.ops[2].name, "move_to");
  EXPECT_NEAR(port.ops[2].v[0], 360000, 1e-9);
  EXPECT_NEAR(port.ops[2].v[1], y, 1e-6);
  EXPECT_EQ(port.ops[3].name, "line_to");
  EXPECT_EQ(port.ops[3].v, (std::vector<double>{end.x, end.y}));
  EXPECT_EQ(port.ops[4].name, "stroke");
  EXPECT_EQ(port.strokeStyles[0], (std::vector<float>{1, 0, 0, 1, 1}));  // open: red, width 1
}

TEST_F(DatabaseEditing, PointsCloserThanAViewUnitAreSkipped) {
  const auto item = Add(Line({{0, 0}, {0, 0.0005}, {0, 0.0007}, {0, 0.002}}));
  PathPort port;
  CoreUI::CurrentGraphicsPortScope scope(&port, nullptr);
  item->DrawDBPoints(Context());
  // 0.5 and 0.7 page points from the start: only the first of them is drawn, and the
  // last point, 1.5 points on from it, is.
  EXPECT_EQ(port.StrokedPieces(), (std::vector<std::size_t>{2}));
}

TEST_F(DatabaseEditing, ClosedItemsAreGreenAndCanBeHidden) {
  // The last point repeats the first, which is what makes a path closed. Style entries are red,
  // green, blue, alpha and width, so the two strokes recorded below are green and red.
  const auto closed = Add(Line({{0, 0}, {10, 10}, {0, 20}, {0, 0}}));
  const auto open = Add(Line({{0, 0}, {10, 10}}));
  const auto empty = Add({});
  ASSERT_TRUE(closed->IsClosed());
  std::shared_ptr<void> cache;
  {
    PathPort port;
    CoreUI::CurrentGraphicsPortScope scope(&port, nullptr);
    closed->Draw(Context(), cache);
    open->Draw(Context(), cache);
    ASSERT_EQ(port.strokeStyles.size(), 2u);
    EXPECT_EQ(port.strokeStyles[0], (std::vector<float>{0, 1, 0, 1, 1}));
    EXPECT_EQ(port.strokeStyles[1], (std::vector<float>{1, 0, 0, 1, 1}));
  }
  ToggleClosedPathVisibility();
  {
    PathPort port;
    CoreUI::CurrentGraphicsPortScope scope(&port, nullptr);
    closed->Draw(Context(), cache);
    closed->DrawExtrasWhenSelected(Context());
    empty->DrawExtrasWhenSelected(Context());  // no points counts as closed
    open->Draw(Context(), cache);
    // The single stroke left is the open item's: hiding suppresses both the normal drawing and the
    // selection extras of closed items.
    EXPECT_EQ(port.strokeStyles.size(), 1u);
  }
  ToggleClosedPathVisibility();
  EXPECT_TRUE(DBSegmentPageItem::gClosedPathVisibility);
}

TEST_F(DatabaseEditing, SelectionMarksTheEndPointsInBlue) {
  // Scaling and offset make sure the marks are placed in view coordinates: their corners lie one
  // unit up and left of the transformed point, not of the page point.
  const GraphicsMatrix m(0.01, 0, 0, 0.01, 5, 7);
  const struct {
    std::vector<DBSegment> points;
    std::vector<std::size_t> marked;
  } cases[] = {
      {Line({{0, 0}, {10, 10}}), {0, 1}},
      {Line({{10, 20}}), {0}},
      {Line({{0, 0}, {10, 10}, {20, 30}, {25, 35}}), {0, 3}},
  };
  for (const auto& c : cases) {
    const auto item = Add(c.points);
    PathPort port;
    CoreUI::CurrentGraphicsPortScope scope(&port, nullptr);
    item->DrawExtrasWhenSelected(Context(m));
    EXPECT_EQ(port.strokeStyles.at(0), (std::vector<float>{0, 0, 0, 1, 1}));
    std::vector<Vector2> corners;
    // A mark is recognised by its shape in the log: a move_to with a fill four operations later.
    // Writing the bound as i + 4 avoids the unsigned wraparound that size() - 4 would give on a
    // short log.
    for (std::size_t i = 0; i + 4 < port.ops.size(); ++i)
      if (port.ops[i].name == "move_to" && port.ops[i + 4].name == "fill")
        corners.push_back(Vector2(port.ops[i].v[0], port.ops[i].v[1]));
    ASSERT_EQ(corners.size(), c.marked.size());
    for (std::size_t j = 0; j < corners.size(); ++j) {
      const Vector2 v = m.Apply(item->GetProjectedPoints()[c.marked[j]]);
      EXPECT_NEAR(corners[j].x, v.x - 1, 1e-9);
      EXPECT_NEAR(corners[j].y, v.y - 1, 1e-9);
    }
  }
}

TEST_F(DatabaseEditing, PolygonsFillBelowNothingOfThreePointsAndOutputTheirBox) {
  // Two points enclose no area and draw nothing, but the item still has a box, here 10,5 to 30,20,
  // for hits and output.
  const auto two = Poly(0xFF0000, {Vector2(10, 20), Vector2(30, 5)});
  const auto three = Poly(0xAB336699, {Vector2(0, 0), Vector2(10, 0), Vector2(0, 10)});
  PathPort port;
  {
    CoreUI::CurrentGraphicsPortScope scope(&port, nullptr);
    std::shared_ptr<void> cache;
    two->Draw(Context(), cache);
    EXPECT_TRUE(port.ops.empty());
    three->Draw(Context(GraphicsMatrix(2, 0, 0, 2, 1, 1)), cache);
  }
  ASSERT_EQ(port.ops.size(), 4u);
  // Points pass through the matrix: (10, 0) scaled by 2 and shifted by 1 is (21, 1).
  EXPECT_EQ(port.ops[1].v, (std::vector<double>{21, 1}));
  EXPECT_EQ(port.ops[3].name, "fill");

  EXPECT_TRUE(two->HitTest(Vector2(20, 12)));
  // No vertex lies at (30, 20), so a hit there shows that the box is tested and not the outline.
  EXPECT_TRUE(two->HitTest(Vector2(30, 20)));  // edges included
  EXPECT_FALSE(two->HitTest(Vector2(31, 12)));
  EXPECT_EQ(two->GetInfoPanelContentFor(Vector2(0, 0), GraphicsMatrix()).Units(), "Color: 0x00ff0000");

  std::vector<DocumentOutput::RecordedPart> parts;
  DocumentOutput::RecordingReceiver receiver(&parts);
  two->Output(&receiver);
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0].rectangle.x0, 10);
  EXPECT_EQ(parts[0].rectangle.y0, 5);
  EXPECT_EQ(parts[0].rectangle.x1, 30);
  EXPECT_EQ(parts[0].rectangle.y1, 20);
  EXPECT_FALSE(parts[0].vector);
  unsigned char pixel[4] = {};
  TiledImageUtils::GetRectRGBA8(parts[0].image, 0, 0, 1, 1, pixel, 4);
  // The stored colour has a zero top byte, yet the output pixel is opaque, so that byte is not
  // used as alpha here.
  EXPECT_EQ(std::vector<int>(pixel, pixel + 4), (std::vector<int>{255, 0, 0, 255}));

  // Segment items are never output and never move.
  const auto segment = Add(Line({{0, 0}, {10, 10}}));
  segment->Output(&receiver);
  EXPECT_EQ(parts.size(), 1u);
  const Rect2 before = segment->GetDrawRect();
  segment->Translate(Vector2(100, 100));
  EXPECT_EQ(segment->GetDrawRect().x0, before.x0);
}

TEST_F(DatabaseEditing, ItemsDrawThroughTheViewsCairoContext) {
  const auto poly = Poly(0x00FF00, {Vector2(10, 10), Vector2(60, 10), Vector2(60, 60), Vector2(10, 60)});
  OffscreenDocumentView view(model, 80, 80);
  view.Draw();
  EXPECT_EQ(view.GetPixel(30, 30), (OffscreenDocumentView::Pixel{0, 255, 0, 255}));
  EXPECT_EQ(view.GetPixel(70, 70), (OffscreenDocumentView::Pixel{255, 255, 255, 255}));

  // The end marks are drawn without antialiasing, which the item's save and restore
  // put back.
  const auto segment = Add(Line({{45, -135}, {45, -90}}));
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 100, 100);
  cairo_t* cr = cairo_create(surface);
  {
    CairoGraphicsPort port(cr, true);
    CoreUI::CurrentGraphicsPortScope scope(&port, cr);
    segment->DrawExtrasWhenSelected(Context(GraphicsMatrix(0.001, 0, 0, 0.001, 0, 0)));
  }
  EXPECT_EQ(cairo_get_antialias(cr), CAIRO_ANTIALIAS_DEFAULT);
  // Cairo may hold pending drawing, so the surface is flushed before its memory is read.
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  // At a scale of 0.001 the points land on (45, 45) and (90, 45). Each mark starts one pixel
  // before its point, so 44 and 46 lie in the first mark and 89 and 91 in the second.
  for (const auto& [x, y] : {std::pair{44, 44}, std::pair{46, 46}, std::pair{89, 44}, std::pair{91, 46}}) {
    uint32_t pixel;
    // ARGB32 pixels are native-endian 32-bit words, so comparing whole words gives the same result
    // on either byte order.
    std::memcpy(&pixel, data + y * stride + x * 4, 4);
    EXPECT_EQ(pixel, 0xFF0000FFu) << x << "," << y;  // opaque blue, premultiplied ARGB
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

// ---------------------------------------------------------------------------
// Closing and joining

TEST_F(DatabaseEditing, ClosingNeedsThreePointsAndMovesTheFirstOntoTheLast) {
  const auto two = Add(Line({{0, 0}, {10, 10}}));
  const auto words = Words(two->GetPoints());
  model->GetTransactionManager()->ClearUndoRedoHistory();
  // With a null second item the call closes the first one. The refusal must leave the points and
  // the undo history untouched, which is why the history is cleared beforehand.
  ExpectError([&] { JoinSelectedPaths(two, nullptr); }, "Join: can't close segment");
  EXPECT_EQ(Words(two->GetPoints()), words);
  EXPECT_FALSE(model->GetTransactionManager()->CanUndo());

  const auto three = Add(Line({{0, 0}, {10, 10}, {20, 0}}));
  EXPECT_FALSE(three->IsClosed());
  JoinSelectedPaths(three, nullptr);
  // Closing rewrites a point instead of adding one: (0, 0) becomes (20, 0) and the count stays
  // three.
  EXPECT_EQ(Words(three->GetPoints()), Words(Line({{20, 0}, {10, 10}, {20, 0}})));
  EXPECT_TRUE(three->IsClosed());
  PathPort port;
  CoreUI::CurrentGraphicsPortScope scope(&port, nullptr);
  std::shared_ptr<void> cache;
  three->Draw(Context(), cache);
  EXPECT_EQ(port.strokeStyles.at(0), (std::vector<float>{0, 1, 0, 1, 1}));
  JoinSelectedPaths(nullptr, three);  // nothing to do
}

TEST_F(DatabaseEditing, JoiningTakesTheFirstCoverageAndUndoesInOneStep) {
  std::vector<DBSegment> a, b;
  for (int i = 0; i < 10; ++i) a.push_back(Pt(0, i));
  for (int i = 0; i < 5; ++i) b.push_back(Pt(1, 9.5 + i));
  const auto itemA = Add(a, "Coverage/Ocean/Coast");
  // The coverage differs from itemA's only in letter case, which does not stop the join; the
  // result keeps itemA's spelling.
  const auto itemB = Add(b, "coverage/OCEAN/coast");
  const auto other = Add(Line({{50, 50}, {51, 51}}), "Coverage/Drainage/River");
  model->GetTransactionManager()->ClearUndoRedoHistory();

  ExpectError([&] { JoinSelectedPaths(itemA, other); },
              "Can't join segments with different coverages Coverage/Ocean/Coast and Coverage/Drainage/River");
  EXPECT_EQ(Items().size(), 3u);
  EXPECT_FALSE(model->GetTransactionManager()->CanUndo());

  JoinSelectedPaths(itemA, itemB);
  const auto items = Items();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[1], other);
  std::vector<DBSegment> expected = a;
  // The second path's first point is dropped, so 10 and 5 points give 14. The joined item takes
  // the place in front of the unrelated one.
  expected.insert(expected.end(), b.begin() + 1, b.end());
  EXPECT_EQ(Words(items[0]->GetPoints()), Words(expected));
  EXPECT_EQ(items[0]->GetPath().GetString().Units(), "Coverage/Ocean/Coast");
  EXPECT_FALSE(itemA->GetParent());
  EXPECT_FALSE(itemB->GetParent());

  model->GetTransactionManager()->Undo();
  EXPECT_EQ(Items(), (std::vector<std::shared_ptr<DBSegmentPageItem>>{itemA, itemB, other}));
  EXPECT_EQ(Words(itemA->GetPoints()), Words(a));
  EXPECT_FALSE(model->GetTransactionManager()->CanUndo());
}

// ---------------------------------------------------------------------------
// Import

class DatabaseImport : public DatabaseEditing {
 protected:
  std::string Write(const char* name, const std::string& text) {
    const std::string path = (fs::temp_directory_path() / name).string();
    // The temporary stream closes at the end of this statement, so the file is complete when its
    // path is handed out.
    std::ofstream(path, std::ios::binary) << text;
    written.push_back(path);
    return path;
  }
  void TearDown() override {
    for (const auto& p : written) unlink(p.c_str());
    DatabaseEditing::TearDown();
  }
  std::vector<std::string> written;
};

TEST_F(DatabaseImport, RefusesSmallPagesAndUnknownFiles) {
  const std::string text = Write("edit-import.txt", "a\tb\t2\n1\t2\n3\t4\n");
  ExpectError([&] { ImportDatabaseForEdit(model, UTF8String(text)); },
              "This function needs to create an exceptionally large document.  You must put <document "
              "max_linear_points='360000' /> or more in specialsettings.xml");
  SettingsFiles settings(kLargePages, "");
  ExpectError([&] { ImportDatabaseForEdit(model, UTF8String(Write("edit-import.unknown", "x"))); },
              "Unrecognized vector database type");
  EXPECT_TRUE(Items().empty());
  EXPECT_FALSE(model->GetTransactionManager()->CanUndo());
}

TEST_F(DatabaseImport, LeavesTwoUndoStepsAndKeepsWhatWasReadBeforeAnError) {
  SettingsFiles settings(kLargePages, "");
  // The second segment promises five points and has two.
  const std::string path =
      Write("edit-import.txt", "a\tb\t3\n10\t20\n11\t21\n12\t23\na\tb\t5\n40\t-5\n41\t-6\n");
  // A reading error is reported through an alert and not thrown, so the first segment can stay
  // while the incomplete second one is dropped.
  ImportDatabaseForEdit(model, UTF8String(path));
  const auto alerts = Alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].message.Units(), "Error in edit-import.txtdatabase.");
  EXPECT_EQ(alerts[0].information.Units(),
            "VectorDatabaseReader: The number of coordinates does not match the count in the preface");
  const auto items = Items();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(Words(items[0]->GetPoints()), Words(Line({{20, 10}, {21, 11}, {23, 12}})));
  EXPECT_EQ(PageWidth(), 360000);

  auto transactions = model->GetTransactionManager();
  // The page was resized in a step of its own before the segments went in: the first undo removes
  // them and leaves the width at 360000, and the second restores 1275.
  transactions->Undo();
  EXPECT_TRUE(Items().empty());
  EXPECT_EQ(PageWidth(), 360000);
  transactions->Undo();
  EXPECT_EQ(PageWidth(), 1275);
  EXPECT_FALSE(transactions->CanUndo());
}

// ---------------------------------------------------------------------------
// Export

// The point counts of the blocks of an SMSB file, checking that every header field
// but the count is zero.
std::vector<unsigned> BlockCounts(const std::vector<unsigned char>& bytes) {
  // A block is a 62-byte header followed by 8 bytes a point, with the count big-endian at offsets
  // 34 and 35, so bytes 0xFF 0xFF give 65535. A block of three points takes 86 bytes.
  std::vector<unsigned> counts;
  EXPECT_GE(bytes.size(), 92u);
  EXPECT_TRUE(std::all_of(bytes.begin(), bytes.begin() + 92, [](unsigned char c) { return c == 0; }));
  std::size_t at = 92;
  while (at + 62 <= bytes.size()) {
    EXPECT_TRUE(std::all_of(bytes.begin() + at, bytes.begin() + at + 34, [](unsigned char c) { return c == 0; }));
    EXPECT_TRUE(std::all_of(bytes.begin() + at + 36, bytes.begin() + at + 62, [](unsigned char c) { return c == 0; }));
    const unsigned n = bytes[at + 34] * 256u + bytes[at + 35];
    counts.push_back(n);
    at += 62 + 8 * std::size_t(n);
  }
  // The blocks must end exactly at the end of the data; a partial trailing block would leave the
  // offset short of the size or past it.
  EXPECT_EQ(at, bytes.size());
  return counts;
}

TEST_F(DatabaseEditing, LongPathsSplitIntoBlocksThatShareAPoint) {
  // The count field has 16 bits, so a block holds at most 65535 points. The next block repeats the
  // last point to keep the line unbroken, so 70000 points need 70001 entries: 65535 and 4466. One
  // point over the limit gives a second block of 2.
  const struct {
    std::size_t points;
    std::vector<unsigned> blocks;
  } cases[] = {{70000, {65535, 4466}}, {65535, {65535}}, {65536, {65535, 2}}};
  for (const auto& c : cases) {
    model = VrmDocumentUtils::MakeNewDocument(Vector2(600, 400));
    std::vector<DBSegment> points;
    for (std::size_t i = 0; i < c.points; ++i) points.push_back(Pt(double(i % 1000) / 20, double(i) / 1000));
    Add(points);
    std::ostringstream out;
    const auto bytes = ExportedDatabaseBytes(model, out);
    EXPECT_EQ(BlockCounts(bytes), c.blocks) << c.points;
    if (c.blocks.size() == 2) {
      // The offsets skip the 92-byte file header and the 62-byte block header, then 65534 points
      // to reach the last of the first block; the second block's first point follows all 65535 and
      // another block header.
      const std::size_t lastOfFirst = 92 + 62 + 8 * (65535 - 1), firstOfSecond = 92 + 62 + 8 * 65535 + 62;
      EXPECT_EQ(std::memcmp(&bytes[lastOfFirst], &bytes[firstOfSecond], 8), 0);
    }
    // The open path's first point.
    EXPECT_EQ(out.str(), SphericalDegrees(0, 0).Store(4).Units() + "\n") << c.points;
  }
}

TEST_F(DatabaseEditing, ExportsOnlyTheTopLevelSegmentItems) {
  std::ostringstream out;
  EXPECT_EQ(ExportedDatabaseBytes(model, out), std::vector<unsigned char>(92, 0));

  Poly(0xFF, {Vector2(1, 1)});
  const auto nested = MakeObject<VrmPageItemGroup>(model, "Group");
  {
    ExceptionSafeModelTransaction transaction(model);
    nested->MoveObjectInto(VrmDocumentUtils::GetEnclosingGroupOf(model), 0);
    auto inner = std::dynamic_pointer_cast<DBSegmentPageItem>(ModelObject::CreateObject(model, ClassID("DBSegmentPageItem")));
    inner->MoveObjectInto(nested, 0);
    inner->SetData(StyleHierarchy::Path("Coverage/Test"), Line({{1, 2}, {3, 4}}));
    transaction.Commit();
  }
  Add({});
  // The polygon, the segment inside a nested group and the segment without points leave no trace:
  // the result is the bare file header again, and no open path is reported.
  EXPECT_EQ(ExportedDatabaseBytes(model, out), std::vector<unsigned char>(92, 0));
  EXPECT_EQ(out.str(), "");
}

TEST_F(DatabaseImport, ExportedFilesReadBackInSinglePrecision) {
  const std::vector<DBSegment> open = Line({{12.345678, -170.123456}, {-45.5, 60.25}, {89.9, 179.99}});
  const std::vector<DBSegment> closed = Line({{1, 1}, {2, 3}, {1, 4}, {1, 1}});
  Add(open, "Coverage/Ocean/Coast");
  Add(closed, "Coverage/Drainage/Lake");
  const std::string target = (fs::temp_directory_path() / "edit-export.smsb").string();
  // Registered before the export so that TearDown removes the file even if a check fails.
  written.push_back(target);
  SettingsFiles settings("<specialsettings><developer export_database_path='" + target + "' /></specialsettings>",
                         "");
  ExportModifiedDatabase(model);

  VectorDatabaseReader reader{UTF8String(target)};
  ASSERT_EQ(reader.GetDatabaseType(), VectorDatabaseReader::kSMSB);
  NextSegment* source = reader.Segment(UTF8String(""));
  const std::vector<DBSegment>* expected[] = {&open, &closed};
  for (const auto* points : expected) {
    std::vector<DBSegment> read;
    StyleHierarchy::Path coverage;
    unsigned count = 0;
    ASSERT_EQ(source->Next(read, &count, coverage), NextSegment::kStatusSegment);
    ASSERT_EQ(read.size(), points->size());
    for (std::size_t i = 0; i < read.size(); ++i) {
      const Spherical was = (*points)[i].point, now = read[i].point;
      // A float keeps 24 significant bits, a relative rounding error of about 6e-8, and 180 is the
      // largest magnitude in degrees, which allows roughly 1e-5 degrees.
      EXPECT_NEAR(now.phi * vrm::toDegrees, was.phi * vrm::toDegrees, 180 * 6e-8);
      EXPECT_NEAR(now.lambda * vrm::toDegrees, was.lambda * vrm::toDegrees, 180 * 6e-8);
    }
  }
  std::string bytes;
  File::ReadToString(UTF8String(target), bytes);
  BlockCounts(std::vector<unsigned char>(bytes.begin(), bytes.end()));
}

TEST_F(DatabaseImport, AFailedExportNamesThePathAndKeepsTheOldFile) {
  const std::string folder = (fs::temp_directory_path() / "edit-export-missing").string();
  fs::remove_all(folder);
  const std::string target = folder + "/Reworked.smsb";
  SettingsFiles settings("<specialsettings><developer export_database_path='" + target + "' /></specialsettings>",
                         "");
  // The failure is the file layer's; the one line on standard error names the file.
  testing::internal::CaptureStderr();
  try {
    ExportModifiedDatabase(model);
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()), "No such file or directory (2)");
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Cannot write \"" + target + "\": No such file or directory (2)\n");
  EXPECT_FALSE(fs::exists(folder));

  // A target that cannot be replaced stays as it was, with no temporary beside it.
  fs::create_directories(folder + "/Reworked.smsb");
  // The target path is now a directory, which an ordinary file cannot take the place of.
  EXPECT_THROW(ExportModifiedDatabase(model), std::exception);
  EXPECT_TRUE(fs::is_directory(target));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
  fs::remove_all(folder);
}

TEST_F(DatabaseEditing, TheDefaultExportGoesToTheUserDatabasesFolder) {
  EXPECT_EQ(ExportDatabasePath().Units(),
            File::Concat(File::GetSpecialFolder(File::kUserDatabasesFolder), UTF8String("Reworked.smsb")).Units());
}

// ---------------------------------------------------------------------------
// Persistence

template <class T>
PersistMemIOBuffer Save(const T& object, bool typed) {
  PersistMemIOBuffer buffer;
  PersistMemOStream os(buffer);
  // The typed setting has to match between Save and Load, since it changes the layout: typed data
  // puts two more bytes ahead of the version.
  os.SetTyped(typed);
  object.PersistTo(os);
  return buffer;
}

template <class T>
void Load(T& object, const PersistMemIOBuffer& buffer, bool typed) {
  PersistMemIStream is(buffer);
  is.SetTyped(typed);
  object.InitializeFrom(is);
}

TEST_F(DatabaseEditing, ItemsRoundTripThroughTypedAndUntypedStreams) {
  // The third point repeats the first, making the item closed although their remaining fields
  // differ: only the positions decide.
  const std::vector<DBSegment> points = {DBSegment{Pt(10, 20).point, 3, -2}, Pt(30, 40), Pt(10, 20)};
  const auto segment = Add(points, "Coverage/Ocean/Coast");
  const auto poly = Poly(0x123456, {Vector2(1.5, 2), Vector2(-3, 4.25)});
  for (bool typed : {true, false}) {
    const PersistMemIOBuffer s = Save(*segment, typed);
    // The last bytes are the raw points, 24 a point, little-endian.
    ASSERT_GE(s.GetByteCount(), 72u);
    const char* raw = s.GetBytes() + s.GetByteCount() - 72;
    uint64_t word = 0;
    int64_t level = 0, back = 0;
    std::memcpy(&word, raw, 8);
    std::memcpy(&level, raw + 8, 8);
    std::memcpy(&back, raw + 16, 8);
    EXPECT_EQ(word, points[0].point.Word());
    EXPECT_EQ(level, 3);
    EXPECT_EQ(back, -2);
    uint32_t version = 0;
    // The version is stored big-endian, unlike the raw points, so version 3 appears as 0x03000000
    // when its bytes are copied into a little-endian integer.
    std::memcpy(&version, s.GetBytes() + (typed ? 2 : 0), 4);
    EXPECT_EQ(version, 0x03000000u);

    DBSegmentPageItem copy;
    Load(copy, s, typed);
    EXPECT_EQ(Words(copy.GetPoints()), Words(points));
    EXPECT_EQ(copy.GetPoints()[0].runBack, -2);
    EXPECT_EQ(copy.GetPath().GetString().Units(), "Coverage/Ocean/Coast");
    EXPECT_TRUE(copy.IsClosed());  // the cache is rebuilt
    EXPECT_EQ(copy.GetProjectedPoints().size(), 3u);
    EXPECT_EQ(copy.GetDrawRect().x1, segment->GetDrawRect().x1);

    ColoredPoly polyCopy;
    Load(polyCopy, Save(*poly, typed), typed);
    EXPECT_EQ(polyCopy.GetColor(), 0x123456u);
    ASSERT_EQ(polyCopy.GetPoints().size(), 2u);
    EXPECT_EQ(polyCopy.GetPoints()[1].y, 4.25);
  }
}

TEST_F(DatabaseEditing, StoredFormsWithAnotherVersionOrTooManyPointsAreRefused) {
  const auto segment = Add(Line({{1, 2}, {3, 4}}));
  const auto poly = Poly(1, {Vector2(1, 2)});
  for (bool typed : {true, false}) {
    const std::size_t versionAt = typed ? 2 : 0;
    PersistMemIOBuffer s = Save(*segment, typed);
    // Offset 3 is the low byte of the big-endian version, so this turns version 3 into 2.
    s.fBuffer[versionAt + 3] = 2;
    s.UpdateBufferVariables();
    DBSegmentPageItem copy;
    EXPECT_THROW(Load(copy, s, typed), std::exception);

    // The count sits right before the 48 bytes of the two points.
    s = Save(*segment, typed);
    // A count of this size promises far more than the 48 bytes that follow. It is huge in either
    // byte order, 0x7FFFFFFF or 0xFFFFFF7F, so the test does not depend on which one the stream
    // uses.
    const uint32_t huge = 0x7FFFFFFF;
    std::memcpy(s.fBuffer.data() + s.fBuffer.size() - 48 - 4, &huge, 4);
    s.UpdateBufferVariables();
    EXPECT_THROW(Load(copy, s, typed), std::exception);
    EXPECT_TRUE(copy.GetPoints().empty());

    PersistMemIOBuffer p = Save(*poly, typed);
    p.fBuffer[versionAt + 3] = 4;
    p.UpdateBufferVariables();
    ColoredPoly polyCopy;
    EXPECT_THROW(Load(polyCopy, p, typed), std::exception);
  }
}

}  // namespace
