// The vector layer of a map and the stroking it shares with the other line drawers.
#include "VectorLayer.h"

#include <optional>

#include "DatabaseAttr.h"
#include "DisplayList.h"
#include "FileFailures.h"
#include "Formatting.h"
#include "FullProjection.h"
#include "IRangeMap.h"
#include "LineStyles.h"
#include "OptimizingGraphicsPortRecorder.h"
#include "SpecialSettings.h"
#include "SphericalTransform.h"
#include "ThreadStuff.h"
#include "VectorDatabaseReader.h"

namespace Render {

namespace {

// A piece is cut only while the long limit is still reached, so at least 100 segments remain after
// a cut and no tiny or empty piece is left over. A chain of 7999 goes out whole, one of 8000 as
// 7900 and 100.
constexpr std::size_t kBezierPiece = 7900, kLongBezierChain = 8000;
constexpr std::size_t kPolylinePiece = 31000, kLongPolyline = 32000;
// 4 (sqrt 2 - 1) / 3: the control distance of a quarter circle of radius 1.
constexpr double kQuarterArc = 0.5522847498307935;

void MoveTo(IGraphicsPort& port, const GraphicsMatrix& m, const Vector2& p) {
  const Vector2 q = m.Apply(p);
  port.move_to(q.x, q.y);
}

// Stops the vector reader's errors, not the rest.
void ReadRecords(NextSegment& reader, PolylineMap& polylines,
                 std::vector<std::pair<StyleHierarchy::Path, CompactSphere>>& points) {
  // The buffer is reused for every read, so a polyline is stored as a copy of its own. A record
  // with a single point becomes a dot whatever its status says, since it has no length to stroke.
  std::vector<DBSegment> record;
  for (;;) {
    StyleHierarchy::Path path = StockStylePath::kCoverageUnspecified;
    unsigned count = 0;
    const uint32_t status = reader.Next(record, &count, path);
    if (status == NextSegment::kStatusSegment && record.size() >= 2)
      polylines.emplace(path, std::make_shared<std::vector<DBSegment>>(record));
    else if (record.size() == 1 || (status == NextSegment::kStatusPoint && !record.empty()))
      points.emplace_back(path, record.front().point);
    check_current_thread_cancel_flag();
    if (status == NextSegment::kStatusNoMore) break;
  }
}

// Keeps one style scope open across the records of one path.
class StyleScopes {
 public:
  StyleScopes(IGraphicsPort& port, const LineStyles* styles) : fPort(port), fStyles(styles) {}
  // False when the path's style draws nothing.
  bool Enter(const StyleHierarchy::Path& path) {
    // The open flag is needed besides the path, as a real path may equal the default one before
    // the first call or the old one after Close. Records sorted by path thus share one
    // transparency group.
    if (!fOpen || path != fPath) {
      // The old group must end before the next begins. Assigning directly would open the new one
      // first and nest it in the old.
      fScope.reset();
      fOpen = true;
      fPath = path;
      // Without a style table every path gets the default line style.
      fStyle = fStyles ? fStyles->StyleForPath(path) : LineStyle();
      fScope = fStyle.ScopedTransparencyGroupInGraphicsPort(fPort);
    }
    // A style that draws nothing leaves the scope null, and that answer is kept for the following
    // records of the same path.
    return fScope != nullptr;
  }
  const LineStyle& Style() const { return fStyle; }
  void Close() {
    fScope.reset();
    fOpen = false;
  }

 private:
  IGraphicsPort& fPort;
  const LineStyles* fStyles;
  bool fOpen = false;
  StyleHierarchy::Path fPath;
  LineStyle fStyle;
  std::shared_ptr<ScopedTransparencyGroup> fScope;
};

}  // namespace

// With 2 pixels per point and a page translation of 100, pixel 300 becomes 300 * 0.5 - 50 = 100
// points. The pixels per point must not be zero.
GraphicsMatrix PointMatrix(const MapPageItemChurnDescriptor::Class& d) {
  const double s = 1 / d.pixelsPerPoint;
  return GraphicsMatrix(s, 0, 0, s, -d.pageMatrix.tx * s, -d.pageMatrix.ty * s);
}

void ImageBezierChain(IGraphicsPort& port, const std::vector<Bezier>& chain, const GraphicsMatrix& m, bool stroke) {
  if (chain.empty()) return;
  std::size_t remaining = chain.size(), drawn = 0;
  // Only the first segment's start is read; each later one is taken to begin at the end of its
  // predecessor.
  MoveTo(port, m, chain.front().P0);
  for (const Bezier& b : chain) {
    const Vector2 c1 = m.Apply(b.P1), c2 = m.Apply(b.P2), e = m.Apply(b.P3);
    port.curve_to(c1.x, c1.y, c2.x, c2.y, e.x, e.y);
    // The pieces cut here are stroked even with stroke off; only the remainder is then left in the
    // path for the caller.
    if (++drawn == kBezierPiece && remaining >= kLongBezierChain) {
      port.stroke();
      remaining -= kBezierPiece;
      drawn = 0;
      // The next piece starts at the exact end of the last, so the line continues without a gap.
      port.move_to(e.x, e.y);
    }
  }
  if (stroke) port.stroke();
}

void ImagePointArrayBezier(IGraphicsPort& port, const std::vector<Vector2>& points, const GraphicsMatrix& matrix,
                           double tolerance, bool stroke) {
  if (points.size() < 2) return;
  // The fitter is handed the squared tolerance. A single point has no curve and has already been
  // turned away.
  const BezierPath path(points, tolerance * tolerance);
  ImageBezierChain(port, path.segments, matrix, stroke);
}

void ImagePointArrayVectorBezier(IGraphicsPort& port, const PlaneLines& lines, const GraphicsMatrix& matrix,
                                 double tolerance, bool stroke) {
  for (const auto& line : lines)
    if (line) ImagePointArrayBezier(port, *line, matrix, tolerance, stroke);
}

// The remaining count is in points but the drawn count in segments, one fewer: 32000 points make a
// piece of 31000 segments and one of 999. As in the Bézier chain, the limits keep the last piece
// from being empty.
void StrokePolyline(IGraphicsPort& port, const std::vector<Vector2>& points, const GraphicsMatrix& m) {
  if (points.empty()) return;
  std::size_t remaining = points.size(), drawn = 0;
  MoveTo(port, m, points.front());
  for (std::size_t i = 1; i < points.size(); ++i) {
    const Vector2 q = m.Apply(points[i]);
    port.line_to(q.x, q.y);
    if (++drawn == kPolylinePiece && remaining >= kLongPolyline) {
      port.stroke();
      remaining -= kPolylinePiece;
      drawn = 0;
      port.move_to(q.x, q.y);
    }
  }
  port.stroke();
}

// Starts at the right-hand point and runs through (x, y + r), (x - r, y) and (x, y - r) back to
// the start, so the path is closed before the fill.
void FillDot(IGraphicsPort& port, double x, double y, double r) {
  const double k = kQuarterArc * r;
  port.move_to(x + r, y);
  port.curve_to(x + r, y + k, x + k, y + r, x, y + r);
  port.curve_to(x - k, y + r, x - r, y + k, x - r, y);
  port.curve_to(x - r, y - k, x - k, y - r, x, y - r);
  port.curve_to(x + k, y - r, x + r, y - k, x + r, y);
  port.fill();
}

std::shared_ptr<AnchoredDisplayList> Coastlines(Warnings& warnings, unsigned long,
                                                MapPageItemChurnDescriptor::Class& d) {
  const GraphicsMatrix P = PointMatrix(d);
  const Generalization::Kinds kind = d.generalizationKind;
  const double level = d.generalizationLevel;
  const bool curves = d.generalizeVectors;
  // Lines that were already generalized have used up the level, so the curves follow them closely,
  // within 0.25. Without generalization the level itself becomes the fitting tolerance.
  const double curveTolerance = kind != Generalization::kNone ? 0.25 : level;

  auto list = std::make_shared<DisplayList>();
  {
    OptimizingGraphicsPortRecorder port(list);
    port.setup_default_gstate();
    check_current_thread_cancel_flag();
    for (const auto& database : d.databases) {
      if (!database.active || database.databaseType != DatabaseAttr::kVectorDatabase) continue;
      UTF8String path;
      // An unavailable database stops the whole layer, whereas one of unrecognized type is passed
      // over and a reader error among the records becomes a warning.
      if (!database.fileLink.Resolve(&path))
        throw Formatting::Exception(UTF8String("Database not available: ^1"), database.fileLink.GetDisplayName());
      // A database that cannot be read: the line of the failed job names its file.
      const std::string name = UTF8String(File::Link::GetDisplayName(path)).Units();
      const auto named = [&name](const auto& read) { return FileFailures::Naming(name, read); };
      // Opened inside the naming call so that a failure carries the file's name, yet held out here
      // because the reader is used long after that call returns.
      std::optional<VectorDatabaseReader> opened;
      named([&] { opened.emplace(path); });
      VectorDatabaseReader& reader = *opened;
      if (reader.GetDatabaseType() == VectorDatabaseReader::kUnrecognized) continue;
      if (!d.mapFullProjection || !d.rangeMap) continue;

      // A shift nests the content projection, keeping its aspect, auxiliary latitude
      // and domain restriction.
      std::shared_ptr<IFullProjection> projection = d.mapFullProjection;
      const auto mapDatum = d.GetProjectionDatum();
      // Shifts only when both datums are known and differ; otherwise the map's own projection
      // serves directly.
      if (database.assignedDatum && mapDatum && *database.assignedDatum != *mapDatum) {
        auto shifted = NewFullProjection(d.mapFullProjection, mapDatum);
        // Database coordinates go to the map's datum before they are projected, and inverse
        // results come back to the database's datum. The two shifts must stay opposite.
        shifted->SetForwardFrontTransform(NewDatumShift(*database.assignedDatum, *mapDatum));
        shifted->SetInverseBackTransform(NewDatumShift(*mapDatum, *database.assignedDatum));
        projection = shifted;
      }
      const Clipper clipper(*projection, *d.rangeMap, d.pageMatrix);

      PolylineMap polylines;
      std::vector<std::pair<StyleHierarchy::Path, CompactSphere>> points;
      NextSegment* segments = named([&] { return reader.Segment(database.coveragePath); });
      check_current_thread_cancel_flag();
      if (segments) {
        try {
          ReadRecords(*segments, polylines, points);
        } catch (const VectorDatabaseReader::Error& e) {
          // The records read before the error are kept and still drawn.
          warnings.emplace_back(UTF8String("Error in database ") + UTF8String(File::Link::GetDisplayName(path)),
                                UTF8String(e.what()));
        }
      }
      // Must precede the drawing, since it joins and removes whole polylines.
      if (SpecialSettings::GetMapCleanVectorDatabases()) CleanupVectors(polylines);

      StyleScopes scopes(port, d.lineStyles.get());
      for (const auto& [stylePath, polyline] : polylines) {
        // A path that draws nothing is skipped before the costly projection of its points.
        if (scopes.Enter(stylePath)) {
          std::shared_ptr<PlaneLines> lines;
          {
            const ScopedDomainRestriction restricted(*projection, true);
            std::optional<ScopedDomainRestriction> content;
            // With a shift the nested content projection is a separate object and needs its own
            // restriction; without one it is the same object, already restricted above.
            if (projection != d.mapFullProjection) content.emplace(*d.mapFullProjection, true);
            lines = ChoppyPointList(*polyline, clipper, kind, level);
          }
          if (curves) {
            ImagePointArrayVectorBezier(port, *lines, P, curveTolerance);
          } else {
            for (const auto& line : *lines)
              if (!line->empty()) StrokePolyline(port, *line, P);
          }
        }
        check_current_thread_cancel_flag();
      }
      for (const auto& [stylePath, point] : points) {
        if (scopes.Enter(stylePath)) {
          // The clipper answers NaN outside the map's range, so such a point gets no dot.
          const Vector2 p = P.Apply(clipper(SphericalCycle(Spherical(point), 0)));
          // The dot is as wide as the line would be: a width of 2 gives a radius of 1.
          if (!p.IsNan()) FillDot(port, p.x, p.y, 0.5 * scopes.Style().Width());
        }
        check_current_thread_cancel_flag();
      }
      scopes.Close();
    }
  }
  Vector2 first, second;
  LayerAnchor(d, first, second);
  return std::make_shared<AnchoredDisplayList>(list, first, second);
}

}  // namespace Render
