#pragma once
// Database polylines on their way to the page: projected into map pixels, cut where
// the projection or the map's range ends, densified to about a pixel, thinned; and
// cleaned up beforehand, their nearly meeting ends snapped and joined.
#include <map>
#include <memory>
#include <vector>

#include "Coordinates.h"
#include "Generalization.h"
#include "GraphicsMatrix.h"
#include "IProjection.h"
#include "StyleHierarchy.h"
#include "VectorDatabaseReader.h"

class IFullProjection;
class IGeodesic;
namespace IRangeMap {
class Class;
}

namespace Render {

typedef std::vector<std::shared_ptr<std::vector<Vector2>>> WorkingLines;
typedef std::vector<std::shared_ptr<const std::vector<Vector2>>> PlaneLines;

// Projects into map pixels through the page matrix M; a pixel the range map cannot
// show gives (NaN, NaN). The projection, range map and matrix must outlive it.
class Clipper : public IProjectionBase {
 public:
  Clipper(const IFullProjection& projection, const IRangeMap::Class& rangeMap, const GraphicsMatrix& matrix);

  using IProjectionBase::operator();
  Vector2 operator()(const SphericalCycle& p) const override;
  // No range test.
  SphericalCycle operator()(const Vector2& p) const override;

 private:
  const IFullProjection& fProjection;
  const IRangeMap::Class& fRangeMap;
  const GraphicsMatrix* fMatrix;
  GraphicsMatrix fInverse;
};

// The plane polylines of one database polyline, in order; some may be empty or hold
// one point. Polls the thread's cancel flag.
std::shared_ptr<PlaneLines> ChoppyPointList(const std::vector<DBSegment>& segment, const IProjectionBase& projection,
                                            Generalization::Kinds kind, double tolerance);

// The refiners of one arc between parameters t0 < t1; they append to the last line.
void TooFar(const IProjectionBase& projection, const IGeodesic& arc, const Spherical& s0, const Spherical& s1,
            const Vector2& p0, const Vector2& p1, double t0, double t1, WorkingLines& lines);
void BadFront(const IProjectionBase& projection, const IGeodesic& arc, const Spherical& s0, const Spherical& s1,
              const Vector2& p0, const Vector2& p1, double t0, double t1, WorkingLines& lines);
void BadBack(const IProjectionBase& projection, const IGeodesic& arc, const Spherical& s0, const Spherical& s1,
             const Vector2& p0, const Vector2& p1, double t0, double t1, WorkingLines& lines);

// Drops nearly collinear points in place, then simplifies by kind into a new vector
// (kind 0: the pruned vector itself). A closed ring stays closed.
std::shared_ptr<std::vector<Vector2>> Generalize(std::shared_ptr<std::vector<Vector2>> points,
                                                 Generalization::Kinds kind, double tolerance);

// Polylines by style path; records of one path keep their order.
typedef std::multimap<StyleHierarchy::Path, std::shared_ptr<std::vector<DBSegment>>> PolylineMap;

// Snaps the ends of each path's polylines that nearly meet, joins those that share an
// end into longer lines and rings, and removes the emptied ones. Polls the thread's
// cancel flag.
void CleanupVectors(PolylineMap& polylines);

// Thomas Wang's 64-bit integer mix of the packed point.
struct CSHashObj {
  std::size_t operator()(const CompactSphere& c) const;
};

}  // namespace Render
