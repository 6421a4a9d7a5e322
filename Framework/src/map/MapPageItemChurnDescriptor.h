#pragma once
// The descriptor of a map: everything that defines one map, as a value record in three
// layers over the projection choice (scale, boundary and extent; then the rest of the
// map's settings), its stored record with the older layouts it reads, the operations
// through which the rest of the program changes a map, the refresh that derives what
// drawing needs, and the analysis of which layers two descriptors draw alike.
//
// Descriptors are values used on the main thread. Copies share the members held by
// pointer to const; whoever changes one replaces the pointer. A copy handed to another
// thread takes clones of the projection objects (CopyForAnotherThread).
#include <cstdint>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "DatabaseAttr.h"
#include "Generalization.h"
#include "GraphicsMatrix.h"
#include "LineStyles.h"
#include "ProjectionFactory.h"
#include "ProjectionSetup.h"
#include "VrmRasterFormat.h"

class DistortionSpec;
class UserPath;
class UserPathSpec;
namespace Graticule {
class Class;
}
namespace IRangeMap {
class Class;
}
namespace Varmolt2 {
struct Map;
}

// Exactly compared: any of the rectangle's numbers, the flag or the scale differing, a
// NaN counting as a difference.
bool operator!=(const PostProjectionCropping& a, const PostProjectionCropping& b);

// A map's projection choice with its scale, boundary, requested size and extent, and
// what Refresh derives from them.
class ScaledProjectionComponents : public ProjectionComponents {
 public:
  ScaledProjectionComponents() = default;

  // Version 0x03000000, the projection choice, the scale, the boundary, the requested
  // size and the extent. A missing boundary raises the stream's error before anything
  // is written.
  void operator<<(PersistOStream& os) const;
  // Version 0x03000000 only. A boundary of another class raises the stream's error;
  // nothing is assigned unless the whole record is read.
  void operator>>(PersistIStream& is);

  // Rebuilds the projections, the boundary path, the page matrix, the range map and
  // the sizes, and carries out a pending fit request (at most two passes). Errors of the
  // projection set-up and of the range map pass; the cache is then unusable.
  void Refresh();
  // Refresh that trusts a stored extent whose five numbers are all known.
  void RefreshFromPersist();

  // Map pixels per degree of a great circle of the datum's semi-major axis.
  double pixelsPerDegree = 1;
  std::shared_ptr<const UserPathSpec> boundarySpec;
  // The map size in pixels asked for; with fitToRequestedSize, one refresh rescales
  // pixelsPerDegree for its width.
  Vector2 requestedSize;
  bool fitToRequestedSize = false;
  // 1: the boundary is given relative to the projection centre; else geographic.
  BoundaryPolicy boundaryPolicy = 0;
  // The extent of the last computation of the map's dimensions: the plane point of the
  // pixel grid's corner and the user-space corners.
  Vector2 extentOrigin, extentCorner1, extentCorner2;

  // Derived by Refresh.
  std::shared_ptr<const UserPath> boundary;
  std::shared_ptr<const IRangeMap::Class> rangeMap;
  // Projection plane to map pixels: the range map's user matrix.
  GraphicsMatrix pageMatrix;
  double effectivePixelsPerDegree = vrm::Nan;
  uint32_t rangeWidth = 0, rangeHeight = 0;
  // The range map less its margins: the map size the user sees.
  uint32_t innerWidth = 0, innerHeight = 0;
  bool refreshingFromPersist = false;
};

namespace MapPageItemChurnDescriptor {

// What the raster layer shows; 0 is an empty descriptor's, which no renderer draws.
enum DescriptorKind : uint32_t { kNoKind = 0, kRasterReprojection = 1, kDistortionMap = 2 };

// The layer names, index 0 first.
inline constexpr const char* kComputedLayer = "computed";
inline constexpr const char* kVectorLayer = "vector";
inline constexpr const char* kRasterLayer = "raster";

// The stored record of a map.
class Map : public ScaledProjectionComponents {
 public:
  Map() = default;

  // Version 0x03000000, the scaled components, then the map's settings. A missing
  // graticule, distortion specification or line-style set (or a missing member of the
  // layers below) raises the stream's error before anything is written.
  void operator<<(PersistOStream& os) const;
  // Version 0x03000000 only; an object of another class than its member's raises the
  // stream's error. Nothing is assigned unless the whole record is read.
  void operator>>(PersistIStream& is);

  DescriptorKind kind = kNoKind;
  // Map pixels per typographic point: the map's resolution.
  double pixelsPerPoint = 1;
  std::shared_ptr<const Graticule::Class> graticule;
  std::vector<DatabaseAttr::Class> databases;
  std::shared_ptr<const LineStyles> lineStyles;
  std::shared_ptr<const DistortionSpec> distortionSpec;
  // 0 draft, 1 proof, 2 final.
  uint16_t quality = 0;
  double generalizationLevel = 1;
  Generalization::Kinds generalizationKind = Generalization::kNone;
  uint16_t testMapVariant = 0;
  // Vector lines are drawn as fitted curves.
  bool generalizeVectors = false;
  uint16_t tissotIndicatrices = 0;
};

class Class : public Map {
 public:
  Class() = default;
  // The record, refreshed with a trusted stored extent.
  explicit Class(const Map& map);
  // A previous-version map with the databases its names find, refreshed as a stored
  // record is. Registry, datum, boundary and refresh errors pass.
  explicit Class(const Varmolt2::Map& old);

  // Version 0x03000017, then the Map record.
  void PersistTo(PersistOStream& os) const;
  // Any version from 0x03000012 to 0x03000018 (the unexpected-version error for
  // others), then RefreshFromPersist. Nothing is assigned unless the whole record is
  // read; errors of the refresh pass.
  void InitializeFrom(PersistIStream& is);
  void InitializeCachedDataFromPersistentData() { RefreshFromPersist(); }

  // A copy whose projection objects are its own clones, for another thread.
  std::shared_ptr<Class> CopyForAnotherThread() const;

  // Accessors. None of the setters refreshes: the caller runs Refresh after its changes.
  DescriptorKind Kind() const { return kind; }
  void SetKind(DescriptorKind k) { kind = k; }
  void GetProjectionName(UTF8String& out) const { out = name; }
  std::shared_ptr<const ProjectionParameterArray> GetParameters() const { return parameters; }
  std::shared_ptr<const Datum> GetProjectionDatum() const { return datum; }
  void SetProjectionDatum(std::shared_ptr<const Datum> d) { datum = std::move(d); }
  std::shared_ptr<const Graticule::Class> GetGraticule() const { return graticule; }
  // Stores a clone, never the argument.
  void SetGraticule(const Graticule::Class& g);
  const ProjectionCenter& GetProjectionCenter() const { return center; }
  void SetProjectionCenter(const ProjectionCenter& c) { center = c; }
  AuxiliaryLatitudes GetAuxiliaryLatitude() const { return auxiliaryLatitude; }
  // None to Geocentric are stored; any other value is replaced by the content
  // projection's recommendation, or ignored before one has been built.
  void SetAuxiliaryLatitude(AuxiliaryLatitudes a);
  // The post-projection matrix a, b, c, d.
  void SetTransformation(const std::tuple<double, double, double, double>& m);
  void SetUndistortedLocation(const std::tuple<bool, vrm::DegreesLatitude, vrm::DegreesLongitude>& location);
  // A present interruption with a centre of its own moves the projection centre there.
  void SetInterruptions(const std::shared_ptr<const IInterruption::Base>& i);
  // Keeps the nominal scale: pixelsPerDegree follows the resolution.
  void SetPixelsPerPoint(double p);

  // The datum's semi-major axis in metres.
  double GetScaleToRadius() const;
  // A nominal scale, the fraction 1/n.
  void SetScale(double scale);
  double GetScale() const;

  // Back to the current projection's factory defaults.
  void ResetProjection();
  // Another projection, bringing datum, interruption, centre, boundary, parameters and
  // prime meridian into line as the flags ask; the same name changes nothing. The
  // registry's error for an unknown name, the name being replaced already.
  void SetProjection(const UTF8String& newName, bool retainBoundaries, bool retainDatum, bool retainInterruptions,
                     bool retainProjectionCenter, bool retainParameters);
  // New parameters; a parametric aspect's centre follows them, and a blended
  // projection takes a single real parameter as its fraction (the range error outside
  // [0, 1], std::bad_cast for another kind of blend or value).
  void SetParameters(std::shared_ptr<const ProjectionParameterArray> p);

  // "computed", "vector", "raster".
  std::vector<UTF8String> GetLayers() const;
  // Over the active raster databases that open: RGB when any has four samples per
  // pixel, else grayscale, and the largest bits per sample; false, outputs untouched,
  // when none opens.
  bool GetCommonRasterDatabasesFormat(VrmRasterFormat::ColorSpace& space, unsigned& bitsPerSample) const;

  // Whether each layer of previous would come out the same for this descriptor.
  void AnalyzeShared(const Class& previous, bool& rasterSame, bool& vectorSame, bool& computedSame) const;
};

// The two objects persist (class identifier and record) to different bytes.
bool Differs(const IPersistable& a, const IPersistable& b);
// The two descriptor records differ in their bytes.
bool Differs(const Class& a, const Class& b);

// Append copies of the databases of a role, in order, active or not: vector (type 1),
// raster (0 and 3), typeset (2) and metric-line (4) databases.
void ExtractVectorDatabases(const std::vector<DatabaseAttr::Class>& in, std::vector<DatabaseAttr::Class>& out);
void ExtractRasterDatabases(const std::vector<DatabaseAttr::Class>& in, std::vector<DatabaseAttr::Class>& out);
void ExtractTypesetDatabases(const std::vector<DatabaseAttr::Class>& in, std::vector<DatabaseAttr::Class>& out);
void ExtractMetricLineDatabases(const std::vector<DatabaseAttr::Class>& in, std::vector<DatabaseAttr::Class>& out);

typedef std::pair<const StyleHierarchy::Path, LineStyle> LineStyleEntry;

// True (ignore the entry) for every path but the coverage paths.
struct SameOnVectorLayer {
  bool operator()(const LineStyleEntry& entry) const;
};
// False (keep) for the map, graticule and metric-line paths and for "Coverage" and
// "Coverage/City" themselves.
struct SameOnComputedLinesLayer {
  bool operator()(const LineStyleEntry& entry) const;
};

// Equal roots, and equal entries in path order among those the predicate does not ignore.
template <class Predicate>
bool LineStylesSame(const LineStyles& a, const LineStyles& b, const Predicate& predicate) {
  if (a.Root() != b.Root()) return false;
  auto ia = a.GetDefinitions().begin(), ea = a.GetDefinitions().end();
  auto ib = b.GetDefinitions().begin(), eb = b.GetDefinitions().end();
  for (;;) {
    while (ia != ea && predicate(*ia)) ++ia;
    while (ib != eb && predicate(*ib)) ++ib;
    if (ia == ea || ib == eb) return ia == ea && ib == eb;
    if (ia->first != ib->first || ia->second != ib->second) return false;
    ++ia;
    ++ib;
  }
}

}  // namespace MapPageItemChurnDescriptor
