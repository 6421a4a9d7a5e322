#pragma once
// Editing vector databases by hand: every segment of a database becomes a page item on
// a page that shows the whole sphere as a plate carree at 1000 points a degree; open
// paths can be closed, two paths joined, and the result exported as an SMSB database.
// Also a filled polygon of one colour, the document controller's test item.
//
// Everything runs on the main thread; content changes only inside a transaction.
#include <bitset>
#include <cstdint>
#include <memory>
#include <vector>

#include "Coordinates.h"
#include "StyleHierarchy.h"
#include "VectorDatabaseReader.h"
#include "VrmPageItem.h"

class IGraphicsPort;

// Class "CPoly". Stored as version 0x03000000, the colour and the points as a standard
// container of Vector2.
class ColoredPoly : public VrmPageItem {
 public:
  ColoredPoly() = default;

  // 0x00RRGGBB; the top byte is ignored.
  void SetColor(uint32_t colour);
  uint32_t GetColor() const { return fColor; }
  void AddPoint(Vector2 point);
  const std::vector<Vector2>& GetPoints() const { return fPoints; }
  // Replaces every point p by m applied to p.
  void Transform(const GraphicsMatrix& m);

  void PersistTo(PersistOStream& os) const override;
  void InitializeFrom(PersistIStream& is) override;

  // The points' bounding box, smaller corner first; (0, 0, 0, 0) without points.
  Rect2 GetDrawRect() const override;
  Rect2 GetSelectionRect() const override;
  // Inside the draw rectangle, edges included.
  bool HitTest(Vector2 point) const override;
  void Translate(Vector2 delta) override;
  // Fills the polygon on the current graphics port; nothing below 3 points.
  void Draw(const DrawContext& context, std::shared_ptr<void>& drawCache) const override;
  // The draw rectangle filled with the colour (a 1 x 1 image).
  void Output(DocumentOutput::IReceiver* receiver) const override;
  // "Color: 0x%08x".
  UTF8String GetInfoPanelContentFor(const Vector2& point, const GraphicsMatrix& documentToView) const override;
  bool GetActualPixelsZoomResolution(double& resolution) const override;

 private:
  std::vector<Vector2> fPoints;
  uint32_t fColor = 0;
};

// Class "DBSegmentPageItem". Stored as version 0x03000000, the style path, the point
// count (uint32) and 24 raw bytes a point. The bounds, the longitude bands, the closed
// flag and the page positions are derived from the points and never stored.
class DBSegmentPageItem : public VrmPageItem {
 public:
  // Whether closed items are drawn; for every document at once, never saved.
  static bool gClosedPathVisibility;

  DBSegmentPageItem();

  // The page position of a point: x = (lambda + 180) 1000, y = (90 - phi) 1000, degrees.
  static Vector2 Project(const Spherical& s);
  // Its inverse, clamped to the sphere; height 0.
  static Spherical Unproject(const Vector2& p);

  // Inside an open transaction: stores the path and the points and rebuilds the cache.
  void SetData(const StyleHierarchy::Path& path, const std::vector<DBSegment>& points);
  void ComputedCachedStuff();

  const StyleHierarchy::Path& GetPath() const { return fPath; }
  const std::vector<DBSegment>& GetPoints() const { return fPoints; }
  const std::vector<Vector2>& GetProjectedPoints() const { return fProjected; }
  bool IsClosed() const { return fClosed; }
  // Whether the path sweeps the one-degree longitude band k (0..359).
  bool CoversBand(unsigned k) const { return fCoverage.test(k % 360); }

  void PersistTo(PersistOStream& os) const override;
  void InitializeFrom(PersistIStream& is) override;

  // The projected bounds; 1e-6 added where both corners agree. (0, 0, 1e-6, 1e-6)
  // without points.
  Rect2 GetDrawRect() const override;
  Rect2 GetSelectionRect() const override;
  // Inside the draw rectangle and on a longitude band the path sweeps.
  bool HitTest(Vector2 point) const override;
  // Segment items never move.
  void Translate(Vector2 delta) override;
  // Green when closed, red when open, on the current graphics port.
  void Draw(const DrawContext& context, std::shared_ptr<void>& drawCache) const override;
  // The path in black and its end points as blue squares.
  void DrawExtrasWhenSelected(const DrawContext& context) const override;
  // Strokes the path in the port's current colour, in view units.
  void DrawDBPoints(const DrawContext& context) const;
  // Segment items are left out of every document output.
  void Output(DocumentOutput::IReceiver* receiver) const override;
  UTF8String GetInfoPanelContentFor(const Vector2& point, const GraphicsMatrix& documentToView) const override;
  bool GetActualPixelsZoomResolution(double& resolution) const override;

 private:
  void StrokePath(IGraphicsPort& port, const GraphicsMatrix& m) const;

  StyleHierarchy::Path fPath;
  std::vector<DBSegment> fPoints;
  Spherical fSouthWest;
  Spherical fNorthEast;
  std::bitset<360> fCoverage;
  bool fClosed = false;
  std::vector<Vector2> fProjected;
};

// Imports every segment of the vector database at the path into the document, on a page
// of 360 000 x 180 000 points: the page size is one undo step, the segments another. A
// reader error part-way shows a warning and imports what was read.
void ImportDatabaseForEdit(std::shared_ptr<Model> model, const UTF8String& databasePath);
// Inside an open transaction: one new segment item behind the enclosing group's others.
void ImportSegmentIntoModel(std::shared_ptr<Model> model, const StyleHierarchy::Path& path,
                            const std::vector<DBSegment>& points);
// Shows or hides the closed segment items; the caller redraws.
void ToggleClosedPathVisibility();
// Closes first when second is empty, else replaces both by their join, in front. One
// undo step; a failure leaves the document as it was.
void JoinSelectedPaths(std::shared_ptr<DBSegmentPageItem> first, std::shared_ptr<DBSegmentPageItem> second);

// The SMSB bytes of the segment items among the enclosing group's direct children: a
// header of 92 zero bytes, then blocks of at most 65535 points. The first point of each
// open path goes to out.
std::vector<unsigned char> ExportedDatabaseBytes(const std::shared_ptr<Model>& model, std::ostream& out);
// Where the export goes: the special setting "developer/export_database_path", by
// default "Reworked.smsb" in the user databases folder.
UTF8String ExportDatabasePath();
// Writes the export to ExportDatabasePath through a temporary file beside it; a failure
// names the path and the reason and leaves an earlier file as it was.
void ExportModifiedDatabase(std::shared_ptr<Model> model);
