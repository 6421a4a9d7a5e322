/*
 * Draws vector database segments as page items on a flat longitude and latitude page, and imports,
 * joins and exports them; a simple filled polygon item lives here too. A segment's points enter
 * through SetData or InitializeFrom, and both end in ComputedCachedStuff, which derives the
 * projected points, corners, closed flag and longitude coverage that drawing and hit testing rely
 * on. Importing reads a database into a map of polylines and makes one item for each. Joining
 * replaces the points of one item, or two items by a new one, inside a transaction. Exporting
 * walks the items of the enclosing group and writes their points as blocks of a binary file.
 */
#include "DBSegmentPageItem.h"

#include <cairo.h>
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <limits>

#include "CoreUIAlerts.h"
#include "UIDrawing.h"
#include "DocumentController.h"
#include "DocumentOutput.h"
#include "DrawContext.h"
#include "File.h"
#include "Formatting.h"
#include "IGraphicsPort.h"
#include "LineStyles.h"
#include "ModelTransaction.h"
#include "FileFailures.h"
#include "ReplacingFile.h"
#include "SpecialFolders.h"
#include "SpecialSettings.h"
#include "TiledMipMappedImage.h"
#include "VectorLines.h"
#include "VrmDocument.h"

VRM_REGISTER_MODEL_OBJECT_CLASS(ColoredPoly, "CPoly");
// NewSegmentItem creates its items by this string, so the two have to stay the same.
VRM_REGISTER_MODEL_OBJECT_CLASS(DBSegmentPageItem, "DBSegmentPageItem");

namespace {

// Gives an empty or perfectly straight path a rectangle whose sides are not zero.
constexpr double kEmptyExtent = 1e-6;
// Three 8-byte words for each stored point: the packed position, levelNext and runBack. PersistTo
// and InitializeFrom both depend on this size.
constexpr std::size_t kPointBytes = 24;
constexpr std::size_t kSMSBHeaderBytes = 92;
// The largest count that fits the two count bytes of a block.
constexpr std::size_t kMaxBlockPoints = 65535;

bool Between(double v, double a, double b) { return v >= std::min(a, b) && v <= std::max(a, b); }

// The one-degree band of a normalised longitude in radians, 0..360 (360 only at +180).
int Band(double lambda) { return static_cast<int>(lambda * vrm::toDegrees + 180); }

// Least significant byte first, whatever the byte order of the machine, so stored documents can
// move between platforms. GetLittle64 is the exact inverse.
void PutLittle64(unsigned char* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
uint64_t GetLittle64(const unsigned char* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

void PutBigFloat(std::vector<unsigned char>& out, float f) {
  uint32_t u;
  // Copying the bytes gives the float's bit pattern without breaking the aliasing rules. The bytes
  // then go out most significant first: 1.0f becomes 3F 80 00 00.
  std::memcpy(&u, &f, 4);
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(u >> shift));
}

// A block is 62 bytes of header (34 zeros, a big-endian count, 26 zeros) followed by 8 bytes a
// point. For 300 points the count bytes are 1 and 44 and the block is 62 + 2400 = 2462 bytes long.
// A count above kMaxBlockPoints would lose its high bits, so the caller has to split long paths.
void AppendBlock(std::vector<unsigned char>& out, const DBSegment* points, std::size_t count) {
  out.insert(out.end(), 34, 0);
  out.push_back(static_cast<unsigned char>(count >> 8));
  out.push_back(static_cast<unsigned char>(count & 255));
  out.insert(out.end(), 26, 0);
  for (std::size_t i = 0; i < count; ++i) {
    const Spherical s = points[i].point;
    PutBigFloat(out, static_cast<float>(s.lambda * vrm::toDegrees));
    // Longitude comes first, then latitude with its sign turned: 45° north is written as -45.
    PutBigFloat(out, static_cast<float>(-s.phi * vrm::toDegrees));
  }
}

// The new item is already in the group that encloses the model's content when it is returned, but
// has no points until the caller runs SetData.
std::shared_ptr<DBSegmentPageItem> NewSegmentItem(const std::shared_ptr<Model>& model, unsigned index) {
  const auto item = std::dynamic_pointer_cast<DBSegmentPageItem>(
      ModelObject::CreateObject(model, ClassID("DBSegmentPageItem")));
  if (!item) throw Formatting::Exception("DBSegmentPageItem is not a registered class");
  item->MoveObjectInto(VrmDocumentUtils::GetEnclosingGroupOf(model), index);
  return item;
}

}  // namespace

// ---------------------------------------------------------------------------
// ColoredPoly

void ColoredPoly::SetColor(uint32_t colour) {
  // As in the other mutators, PreDirty comes before the first change to a member; keep that order
  // in new ones.
  PreDirty();
  fColor = colour;
}

void ColoredPoly::AddPoint(Vector2 point) {
  PreDirty();
  fPoints.push_back(point);
}

void ColoredPoly::Transform(const GraphicsMatrix& m) {
  PreDirty();
  for (Vector2& p : fPoints) p = m.Apply(p);
}

void ColoredPoly::Translate(Vector2 delta) {
  PreDirty();
  for (Vector2& p : fPoints) p = Vector2(p.x + delta.x, p.y + delta.y);
}

void ColoredPoly::PersistTo(PersistOStream& os) const {
  os << PersistObjectVersion(kPersistVersion3) << fColor;
  PersistIOHelpers::SaveStandardContainer(os, fPoints, PersistTypeID(PersistTypes::kVector));
}

void ColoredPoly::InitializeFrom(PersistIStream& is) {
  ReadAndCheckVersion(is);
  // Colour and points are read into locals in the order PersistTo wrote them, and the members
  // change only after both reads succeed, so a failed read leaves the polygon as it was.
  uint32_t colour = 0;
  is >> colour;
  std::vector<Vector2> points;
  PersistIOHelpers::LoadStandardRandomAccessContainer(is, points, PersistTypeID(PersistTypes::kVector));
  fColor = colour;
  fPoints.swap(points);
}

Rect2 ColoredPoly::GetDrawRect() const {
  if (fPoints.empty()) return Rect2(0, 0, 0, 0);
  // Starting from the first point, not from zero, keeps the origin out of the box of a polygon
  // that lies elsewhere.
  Rect2 r(fPoints[0], fPoints[0]);
  for (const Vector2& p : fPoints) {
    r.x0 = std::min(r.x0, p.x);
    r.y0 = std::min(r.y0, p.y);
    r.x1 = std::max(r.x1, p.x);
    r.y1 = std::max(r.y1, p.y);
  }
  return r;
}

Rect2 ColoredPoly::GetSelectionRect() const { return GetDrawRect(); }

// Tests the bounding box, not the outline, so a click in an empty corner of a triangle's box still
// counts.
bool ColoredPoly::HitTest(Vector2 point) const {
  const Rect2 r = GetDrawRect();
  return Between(point.x, r.x0, r.x1) && Between(point.y, r.y0, r.y1);
}

void ColoredPoly::Draw(const DrawContext& context, std::shared_ptr<void>&) const {
  IGraphicsPort* port = CoreUI::CurrentGraphicsPort();
  // Fewer than three points enclose no area.
  if (!port || fPoints.size() < 3) return;
  // The colour is read as 0xRRGGBB and the top byte is ignored: 0xFF8000 gives 1, about 0.5 and 0,
  // drawn opaque.
  port->set_source_rgba(((fColor >> 16) & 255) / 255.0f, ((fColor >> 8) & 255) / 255.0f, (fColor & 255) / 255.0f,
                        1);
  const GraphicsMatrix& m = context.fDocumentToViewMatrix;
  for (std::size_t i = 0; i < fPoints.size(); ++i) {
    const Vector2 v = m.Apply(fPoints[i]);
    if (i == 0)
      port->move_to(v.x, v.y);
    else
      port->line_to(v.x, v.y);
  }
  port->fill();
}

void ColoredPoly::Output(DocumentOutput::IReceiver* receiver) const {
  const auto image = TiledMipMappedImageFactory(1, 4, 1, 1);
  // The bytes stand in the order red, green, blue, alpha. The casts keep the low 8 bits of each
  // shifted value.
  unsigned char pixel[4] = {static_cast<unsigned char>(fColor >> 16), static_cast<unsigned char>(fColor >> 8),
                            static_cast<unsigned char>(fColor), 255};
  image->PutRect(0, 0, 1, 1, pixel, 4);
  receiver->OutputPart(GetDrawRect(), image->GetPart(0), nullptr);
}

UTF8String ColoredPoly::GetInfoPanelContentFor(const Vector2&, const GraphicsMatrix&) const {
  // The text needs 9 characters of prefix, 8 hex digits and the terminator, 18 in all, so it fits.
  char text[32];
  std::snprintf(text, sizeof text, "Color: 0x%08x", static_cast<unsigned>(fColor));
  return UTF8String(text);
}

bool ColoredPoly::GetActualPixelsZoomResolution(double&) const { return false; }

// ---------------------------------------------------------------------------
// DBSegmentPageItem

bool DBSegmentPageItem::gClosedPathVisibility = true;

// The NaN corners last until ComputedCachedStuff first runs. GetDrawRect tests for an empty path
// first and so does not use them.
DBSegmentPageItem::DBSegmentPageItem() : fPath(""), fSouthWest(vrm::Nan, vrm::Nan, 0), fNorthEast(vrm::Nan, vrm::Nan, 0) {}

// One degree is 1000 page units, with the origin at 180° west, 90° north and y growing southward:
// 45° north on the zero meridian lands at (180000, 45000). The whole sphere fills 360000 by
// 180000, the page size ImportDatabaseForEdit asks for.
Vector2 DBSegmentPageItem::Project(const Spherical& s) {
  return Vector2((s.lambda * vrm::toDegrees + 180) * 1000, (90 - s.phi * vrm::toDegrees) * 1000);
}

Spherical DBSegmentPageItem::Unproject(const Vector2& p) {
  // A position off the page is pulled to its nearest edge: x = -5 gives longitude -180.
  const double lambda = std::clamp(p.x / 1000 - 180, -180.0, 180.0);
  const double phi = std::clamp(90 - p.y / 1000, -90.0, 90.0);
  return Spherical(phi * vrm::toRadians, lambda * vrm::toRadians, 0);
}

void DBSegmentPageItem::SetData(const StyleHierarchy::Path& path, const std::vector<DBSegment>& points) {
  PreDirty();
  fPath = path;
  fPoints = points;
  ComputedCachedStuff();
}

// Has to run after every change to fPoints, since the drawing code indexes fProjected with the
// indices of fPoints. An empty path counts as closed and has no coverage, so hit testing cannot
// find it.
void DBSegmentPageItem::ComputedCachedStuff() {
  fCoverage.reset();
  fProjected.clear();
  fClosed = true;
  if (fPoints.empty()) {
    fSouthWest = fNorthEast = Spherical(0, 0, 0);
    return;
  }
  // Compares the packed words, so the ends must match exactly, not just nearly. A path of one
  // point is closed by this test.
  fClosed = fPoints.front().point.Word() == fPoints.back().point.Word();
  fSouthWest = fNorthEast = Spherical(vrm::Nan, vrm::Nan, 0);
  bool started = false;
  int previous = 0;
  for (const DBSegment& segment : fPoints) {
    Spherical s = segment.point;
    if (!std::isfinite(s.phi) || !std::isfinite(s.lambda)) continue;  // a signal word has no place
    s.Normalize();
    const int k = Band(s.lambda);
    if (!started) {
      // Longitude +180 gives band 360, which is the same meridian as band 0; the remainder folds
      // it back and keeps the index within the 360 bits.
      fCoverage.set(k % 360);
      fSouthWest = fNorthEast = s;
      started = true;
    } else {
      // Fills the bands between the two points as well, so a long step leaves no gap: from band 10
      // to band 13 it sets 10, 11, 12 and 13.
      if (previous <= k) {
        for (int b = previous; b <= k; ++b) fCoverage.set(b % 360);
      } else {
        for (int b = previous; b < 360; ++b) fCoverage.set(b);
        for (int b = 0; b <= k; ++b) fCoverage.set(b % 360);
      }
      // The corners are plain minima and maxima. A path from 179° to -179° therefore gets a box
      // nearly as wide as the page, while its coverage holds just bands 359, 0 and 1.
      fSouthWest.phi = std::min(fSouthWest.phi, s.phi);
      fSouthWest.lambda = std::min(fSouthWest.lambda, s.lambda);
      fNorthEast.phi = std::max(fNorthEast.phi, s.phi);
      fNorthEast.lambda = std::max(fNorthEast.lambda, s.lambda);
    }
    previous = k;
  }
  fProjected.reserve(fPoints.size());
  // Points without a finite position get an entry too, because skipping them would shift the
  // indices StrokePath uses.
  for (const DBSegment& segment : fPoints) fProjected.push_back(Project(segment.point));
}

void DBSegmentPageItem::PersistTo(PersistOStream& os) const {
  os << PersistObjectVersion(kPersistVersion3) << fPath << static_cast<uint32_t>(fPoints.size());
  // The points are packed into one buffer and written in a single call: 1000 points make 24000
  // bytes. The cached values are not stored, since loading derives them again.
  std::vector<unsigned char> bytes(fPoints.size() * kPointBytes);
  for (std::size_t i = 0; i < fPoints.size(); ++i) {
    unsigned char* p = bytes.data() + i * kPointBytes;
    PutLittle64(p, fPoints[i].point.Word());
    PutLittle64(p + 8, static_cast<uint64_t>(fPoints[i].levelNext));
    PutLittle64(p + 16, static_cast<uint64_t>(fPoints[i].runBack));
  }
  if (!bytes.empty()) os.Write(bytes.data(), bytes.size());
}

void DBSegmentPageItem::InitializeFrom(PersistIStream& is) {
  ReadAndCheckVersion(is);
  StyleHierarchy::Path path;
  uint32_t count = 0;
  is >> path >> count;
  // The stored count is checked before anything is allocated from it.
  const uint64_t atOnce = is.CheckStoredCount(count, kPointBytes, sizeof(DBSegment));
  std::vector<DBSegment> points;
  std::vector<unsigned char> bytes;
  while (points.size() < count) {
    const std::size_t filled = points.size();
    // PersistGrowth returns the total to reach in this pass, so the points already held are
    // subtracted. Each batch is read before the next is sized, and the loop relies on every pass
    // adding at least one point.
    const std::size_t n = static_cast<std::size_t>(PersistGrowth(filled, count, atOnce)) - filled;
    bytes.resize(n * kPointBytes);
    is.Read(bytes.data(), bytes.size());
    for (std::size_t i = 0; i < n; ++i) {
      const unsigned char* p = bytes.data() + i * kPointBytes;
      points.push_back(DBSegment{CompactSphere::FromWord(GetLittle64(p)), static_cast<int64_t>(GetLittle64(p + 8)),
                                 static_cast<int64_t>(GetLittle64(p + 16))});
    }
  }
  fPath = path;
  // The item changes only after all points were read, and the caches are rebuilt to match them.
  fPoints.swap(points);
  ComputedCachedStuff();
}

Rect2 DBSegmentPageItem::GetDrawRect() const {
  if (fPoints.empty()) return Rect2(0, 0, kEmptyExtent, kEmptyExtent);
  const Vector2 a = Project(fSouthWest), b = Project(fNorthEast);
  // The south-west corner has the larger y because y grows southward, so the corners have to be
  // sorted. A path running straight north to south gets a width of kEmptyExtent.
  Rect2 r(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
  if (a.x == b.x) r.x1 += kEmptyExtent;
  if (a.y == b.y) r.y1 += kEmptyExtent;
  return r;
}

Rect2 DBSegmentPageItem::GetSelectionRect() const { return GetDrawRect(); }

bool DBSegmentPageItem::HitTest(Vector2 point) const {
  const Rect2 r = GetDrawRect();
  if (!Between(point.x, r.x0, r.x1) || !Between(point.y, r.y0, r.y1)) return false;
  Spherical s = Unproject(point);
  s.Normalize();
  // Inside the box, a point counts when its one-degree band is covered, however far it lies from
  // the line itself. For x = 10500 the longitude is -169.5 and the band is 10.
  return fCoverage.test(Band(s.lambda) % 360);
}

// An item's place on the page follows from its geographic points, so dragging does not move it.
void DBSegmentPageItem::Translate(Vector2) {}

void DBSegmentPageItem::StrokePath(IGraphicsPort& port, const GraphicsMatrix& m) const {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // Infinity stands for no previous point: the distance test below then succeeds for any finite
  // point.
  Vector2 last(kInf, kInf);
  double previousLambda = 0;
  for (std::size_t i = 0; i < fPoints.size(); ++i) {
    const Vector2 v = m.Apply(fProjected[i]);
    const Spherical s = fPoints[i].point;
    if (i == 0) {
      port.move_to(v.x, v.y);
    } else {
      // A jump between the outer quarters of the longitude range is taken as a crossing of the
      // 180° meridian, not as a line across the whole page. From -179° to 179°, west is -180°: the
      // line runs to x = 0, the pen moves to x = 360000 and the next line goes to 359000. Both
      // edge points use the new point's latitude.
      const double west = s.lambda > vrm::piHalf && previousLambda < -vrm::piHalf ? -vrm::pi : 0;
      const double east = s.lambda < -vrm::piHalf && previousLambda > vrm::piHalf ? vrm::pi : 0;
      if (west != 0 || east != 0) {
        const double edge = west != 0 ? west : east;
        const Vector2 to = m.Apply(Project(Spherical(s.phi, edge, 0)));
        const Vector2 from = m.Apply(Project(Spherical(s.phi, -edge, 0)));
        port.line_to(to.x, to.y);
        port.move_to(from.x, from.y);
        // The pen has moved to the other edge, so the next point must be drawn even if it is close
        // to the last one.
        last = Vector2(kInf, kInf);
      }
      // Points less than one unit from the last drawn point in both directions are left out, which
      // keeps dense paths cheap when zoomed out. The distance is measured after the view matrix,
      // so zooming in brings the detail back.
      if (std::fabs(v.x - last.x) >= 1 || std::fabs(v.y - last.y) >= 1) {
        port.line_to(v.x, v.y);
        last = v;
      }
    }
    previousLambda = s.lambda;
  }
  port.set_line_width(1);
  port.stroke();
}

void DBSegmentPageItem::DrawDBPoints(const DrawContext& context) const {
  // Strokes in whatever colour the port already has, and ignores the visibility switch for closed
  // paths.
  if (IGraphicsPort* port = CoreUI::CurrentGraphicsPort()) StrokePath(*port, context.fDocumentToViewMatrix);
}

void DBSegmentPageItem::Draw(const DrawContext& context, std::shared_ptr<void>&) const {
  IGraphicsPort* port = CoreUI::CurrentGraphicsPort();
  if (!port || (fClosed && !gClosedPathVisibility)) return;
  // Closed paths are green and open ones red, so unfinished outlines stand out.
  if (fClosed)
    port->set_source_rgba(0, 1, 0, 1);
  else
    port->set_source_rgba(1, 0, 0, 1);
  StrokePath(*port, context.fDocumentToViewMatrix);
}

void DBSegmentPageItem::DrawExtrasWhenSelected(const DrawContext& context) const {
  IGraphicsPort* port = CoreUI::CurrentGraphicsPort();
  if (!port || (fClosed && !gClosedPathVisibility)) return;
  const GraphicsMatrix& m = context.fDocumentToViewMatrix;
  // The save has to be matched on every way out, so the handler restores the port before passing
  // an exception on.
  port->save();
  try {
    port->set_source_rgba(0, 0, 0, 1);
    StrokePath(*port, m);
    if (auto* cr = static_cast<cairo_t*>(CoreUI::CurrentNativeContext())) cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    port->set_source_rgba(0, 0, 1, 1);
    const std::size_t n = fPoints.size();
    // Picks just the end points: with 5 points the step is 4 and the indices are 0 and 4. With one
    // or two points a step of 1 visits them all and also keeps the step from being 0, which would
    // loop for ever.
    const std::size_t step = n >= 3 ? n - 1 : 1;
    for (std::size_t i = 0; i < n; i += step) {
      const Vector2 v = m.Apply(fProjected[i]);
      // Each handle is a square of 3 units, reaching from 1 before the point to 2 after it.
      const double x = v.x - 1, y = v.y - 1;
      port->move_to(x, y);
      port->line_to(x + 3, y);
      port->line_to(x + 3, y + 3);
      port->line_to(x, y + 3);
      port->fill();
    }
  } catch (...) {
    port->restore();
    throw;
  }
  port->restore();
}

void DBSegmentPageItem::Output(DocumentOutput::IReceiver*) const {}

UTF8String DBSegmentPageItem::GetInfoPanelContentFor(const Vector2&, const GraphicsMatrix&) const {
  return UTF8String("DBSegmentPageItem");
}

bool DBSegmentPageItem::GetActualPixelsZoomResolution(double&) const { return false; }

// ---------------------------------------------------------------------------
// Commands

void ImportSegmentIntoModel(std::shared_ptr<Model> model, const StyleHierarchy::Path& path,
                            const std::vector<DBSegment>& points) {
  NewSegmentItem(model, ModelObject::kAppend)->SetData(path, points);
}

void ImportDatabaseForEdit(std::shared_ptr<Model> model, const UTF8String& databasePath) {
  // The page will be 360000 units wide, so the limit is tested before the database is opened or
  // the document is changed.
  if (SpecialSettings::GetDocumentMaxLinearPoints() < 360000)
    throw Formatting::Exception(
        "This function needs to create an exceptionally large document.  You must put <document "
        "max_linear_points='360000' /> or more in specialsettings.xml");
  VectorDatabaseReader reader(databasePath);
  if (reader.GetDatabaseType() == VectorDatabaseReader::kUnrecognized)
    throw Formatting::Exception("Unrecognized vector database type");
  NextSegment* source = reader.Segment(UTF8String(""));
  if (!source) throw Formatting::Exception("Unrecognized vector database type");
  // The controller posts its own error when the page cannot take the size.
  if (!DocumentController(model).DoDocumentSize(Vector2(360000, 180000))) return;

  Render::PolylineMap segments;
  try {
    for (;;) {
      StyleHierarchy::Path path = StockStylePath::kCoverageUnspecified;
      // A new vector for each segment, because the map keeps a pointer to it.
      auto points = std::make_shared<std::vector<DBSegment>>();
      unsigned count = 0;
      const uint32_t status = source->Next(*points, &count, path);
      if (status == NextSegment::kStatusNoMore) break;
      // Empty segments and other statuses are passed over, and reading goes on until the source
      // reports that there are no more.
      if (status == NextSegment::kStatusSegment && !points->empty()) segments.emplace(path, points);
    }
  } catch (const VectorDatabaseReader::Error& e) {
    // A read error ends the reading but not the import: after the warning, the segments gathered
    // so far still go into the document.
    CoreUI::WarningAlert(UTF8String("Error in ") + File::NameWithoutPath(databasePath) + UTF8String("database."),
                         UTF8String(e.what()));
  }

  // Opened only after the reading is done, so the database work and the warning stay outside the
  // transaction. The page size was already changed by the controller's own command.
  ExceptionSafeModelTransaction transaction(model);
  Render::CleanupVectors(segments);
  for (const auto& [path, points] : segments) ImportSegmentIntoModel(model, path, *points);
  transaction.Commit();
}

// The flag is shared by all segment items and is not part of the document. Nothing here asks for a
// redraw.
void ToggleClosedPathVisibility() { DBSegmentPageItem::gClosedPathVisibility = !DBSegmentPageItem::gClosedPathVisibility; }

void JoinSelectedPaths(std::shared_ptr<DBSegmentPageItem> first, std::shared_ptr<DBSegmentPageItem> second) {
  if (!first) return;
  const std::shared_ptr<Model> model = first->GetModel();
  if (!model) throw Formatting::Exception("The document is no longer open");
  ExceptionSafeModelTransaction transaction(model);
  // With one item, its own ends are joined and the item keeps its path and its place.
  if (!second) {
    const auto closed = JoinDBSegmentVector(first->GetPoints());
    if (!closed || closed->empty()) throw Formatting::Exception("Join: can't close segment");
    first->SetData(first->GetPath(), *closed);
    transaction.Commit();
    return;
  }
  // Path and joined points are both taken before the originals leave the document. The new item
  // uses the first one's path.
  const StyleHierarchy::Path path = first->GetPath();
  // The comparison ignores case, so paths that differ only in capitals can be joined.
  if (strcasecmp(path.GetString().c_str(), second->GetPath().GetString().c_str()) != 0)
    throw Formatting::Exception(UTF8String("Can't join segments with different coverages ^1 and ^2"),
                                path.GetString(), second->GetPath().GetString());
  const auto joined = JoinDBSegmentVectors(first->GetPoints(), second->GetPoints());
  if (!joined) throw Formatting::Exception("Error joining segments");
  VrmDocumentUtils::OrphanObjectsAndChildren({first, second});
  // Index 0 puts the joined item at the start of the group, whereas imported segments are
  // appended.
  NewSegmentItem(model, 0)->SetData(path, *joined);
  transaction.Commit();
}

std::vector<unsigned char> ExportedDatabaseBytes(const std::shared_ptr<Model>& model, std::ostream& out) {
  std::vector<std::shared_ptr<ModelObject>> children;
  VrmDocumentUtils::GetEnclosingGroupOf(model)->GetAllChildren(children);
  // The file starts with a header of zero bytes, and the blocks follow directly.
  std::vector<unsigned char> bytes(kSMSBHeaderBytes, 0);
  for (const auto& child : children) {
    const auto item = std::dynamic_pointer_cast<DBSegmentPageItem>(child);
    if (!item || item->GetPoints().empty()) continue;
    const std::vector<DBSegment>& points = item->GetPoints();
    std::size_t start = 0;
    for (;;) {
      const std::size_t remaining = points.size() - start;
      const std::size_t count = std::min(remaining, kMaxBlockPoints);
      AppendBlock(bytes, points.data() + start, count);
      if (remaining <= kMaxBlockPoints) break;
      // Sharing a point keeps the line unbroken across blocks. With 65536 points the first block
      // takes 65535, start becomes 65534 and the second block holds the last 2. Exactly 65535
      // points still make a single block.
      start += count - 1;  // the next block repeats this one's last point
    }
    // Lists the first point of each path that is not closed, so the user can find the gaps.
    if (!item->IsClosed()) out << SphericalDegrees(Spherical(points.front().point)) << "\n";
  }
  return bytes;
}

UTF8String ExportDatabasePath() {
  const UTF8String name =
      SpecialSettings::DefaultedText(UTF8String("developer/export_database_path"), UTF8String("Reworked.smsb"));
  // A name starting with a slash is used as a full path; others are placed in the user's database
  // folder. The test for empty comes first because [0] needs a character.
  if (!name.Units().empty() && name.Units()[0] == '/') return name;
  return File::Concat(File::GetSpecialFolder(File::kUserDatabasesFolder), name);
}

void ExportModifiedDatabase(std::shared_ptr<Model> model) {
  std::cout << "Start export... open some writer interface here" << std::endl;
  // All bytes are built in memory before the file is opened, so an exception while building them
  // does not touch an existing export.
  const std::vector<unsigned char> bytes = ExportedDatabaseBytes(model, std::cout);
  const UTF8String path = ExportDatabasePath();
  FileFailures::Writing(path.Units(), [&](const FileFailures::WriteWatch&) {
    File::ReplacingFile file(path);
    file.GetFile()->Write(bytes.data(), bytes.size());
    // Commit comes after the whole write, so an exception from Write skips it.
    file.Commit();
  });
  std::cout << "End export." << std::endl;
}
