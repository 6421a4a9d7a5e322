#pragma once
// Line styles: how one kind of map line is stroked, every property optional so that
// styles can be given partially along the style paths and merged from the root; and
// the stock style paths, interned at static initialisation, before any map is built.
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "IPersistable.h"
#include "StyleHierarchy.h"

class IGraphicsPort;
class PersistOStream;
class PersistIStream;

// Ends a transparency group of its port when the last copy of its holder goes.
class ScopedTransparencyGroup {
 public:
  explicit ScopedTransparencyGroup(IGraphicsPort* port) : fPort(port) {}
  ~ScopedTransparencyGroup();
  ScopedTransparencyGroup(const ScopedTransparencyGroup&) = delete;
  ScopedTransparencyGroup& operator=(const ScopedTransparencyGroup&) = delete;

 private:
  IGraphicsPort* fPort;
};

// A value type. Values of absent properties stay in the object but mean nothing:
// merging, intersection, comparison and persistence look only at present ones, while
// the three port operations use the values as they stand (they are meant for
// effective styles, in which the root supplies every property).
class LineStyle {
 public:
  enum Property { kDraw, kRed, kGreen, kBlue, kAlpha, kWidth, kDash, kPropertyCount };

  // Black, opaque, width 1, not drawn, solid; every property absent.
  LineStyle();

  bool Has(Property property) const { return fHas[property]; }
  // Makes the property absent; its value stays.
  void Clear(Property property) { fHas[property] = false; }

  bool Draw() const { return fDraw; }
  float Red() const { return fRed; }
  float Green() const { return fGreen; }
  float Blue() const { return fBlue; }
  float Alpha() const { return fAlpha; }
  // Page units.
  float Width() const { return fWidth; }
  // Alternating on and off lengths in page units; empty is solid.
  const std::vector<float>& Dash() const { return fDash; }

  // Each setter stores the value and makes the property present.
  LineStyle& SetDraw(bool draw) { return Set(fDraw, kDraw, draw); }
  LineStyle& SetRed(float red) { return Set(fRed, kRed, red); }
  LineStyle& SetGreen(float green) { return Set(fGreen, kGreen, green); }
  LineStyle& SetBlue(float blue) { return Set(fBlue, kBlue, blue); }
  LineStyle& SetColor(float red, float green, float blue) { return SetRed(red).SetGreen(green).SetBlue(blue); }
  LineStyle& SetAlpha(float alpha) { return Set(fAlpha, kAlpha, alpha); }
  LineStyle& SetWidth(float width) { return Set(fWidth, kWidth, width); }
  LineStyle& SetDash(std::vector<float> dash) { return Set(fDash, kDash, std::move(dash)); }

  // Copies every property present in other and makes it present here.
  void MergeFrom(const LineStyle& other);
  // Keeps a property present only when both have it with equal values (floats exactly,
  // so NaN never equals; dashes by length and element).
  void Intersection(const LineStyle& other);
  // Same presence everywhere, and equal values where present.
  friend bool operator==(const LineStyle& a, const LineStyle& b);
  friend bool operator!=(const LineStyle& a, const LineStyle& b) { return !(a == b); }

  // Drawn, with alpha and width other than 0 (NaN is not 0): begins a transparency
  // group of the style's alpha and sets the opaque colour, the width and the dash; the
  // group ends with the last copy of the holder. Otherwise nothing, and an empty holder.
  std::shared_ptr<ScopedTransparencyGroup> ScopedTransparencyGroupInGraphicsPort(IGraphicsPort& port) const;
  // Drawn with width other than 0: sets the opaque colour, the width and the dash.
  bool ApplyColorIgnoringAlphaInGraphicsPort(IGraphicsPort& port) const;
  // Drawn with width and alpha other than 0: sets the colour with alpha, the width and the dash.
  bool ApplyColorWithAlphaInGraphicsPort(IGraphicsPort& port) const;

 private:
  friend PersistIStream& operator>>(PersistIStream& is, LineStyle& style);
  template <class T>
  LineStyle& Set(T& field, Property property, T value) {
    field = std::move(value);
    fHas[property] = true;
    return *this;
  }
  void SetPort(IGraphicsPort& port, float alpha) const;

  float fRed = 0, fGreen = 0, fBlue = 0, fAlpha = 1, fWidth = 1;
  bool fDraw = false;
  std::vector<float> fDash;
  bool fHas[kPropertyCount] = {};
};

// Version 0x03000001, then for draw, red, green, blue, alpha, width and dash in turn a
// presence flag and, when present, the value (the dash as a standard vector of floats).
PersistOStream& operator<<(PersistOStream& os, const LineStyle& style);
// Reads into the style, which is unchanged when reading fails: the unexpected-version
// error before anything else for another version, and the stream's error for a width
// or dash length that is negative or not finite or a dash whose lengths are all 0.
// A property read as absent keeps its value.
PersistIStream& operator>>(PersistIStream& is, LineStyle& style);

// The line styles of one map: a root style that applies to every path, and styles
// defined for exactly one style path each. The effective style of a path merges the
// definitions from the root down. Maps share a set as a constant; a change clones it.
class LineStyles : public IPersistable {
 public:
  typedef std::map<StyleHierarchy::Path, LineStyle> Definitions;

  // The stock set of new maps.
  LineStyles();
  // Version 0x03000002, or 0x03000001, whose numbered styles are dropped for the stock
  // set; the unexpected-version error for any other.
  explicit LineStyles(PersistIStream& is);
  LineStyles(const LineStyles&) = default;
  LineStyles& operator=(const LineStyles&) = default;

  static const char* ClassName() { return "LineStyles"; }
  ClassID GetClassID() const override { return ClassName(); }
  void PersistToImpl(PersistOStream& os) const override;
  std::shared_ptr<LineStyles> Clone() const { return std::make_shared<LineStyles>(*this); }

  const LineStyle& Root() const { return fRoot; }
  void SetRoot(const LineStyle& root) { fRoot = root; }
  const Definitions& GetDefinitions() const { return fDefinitions; }

  // The root merged with each defined prefix of the path, from the root down. The
  // draw flag is the root's and every definition's on the way, present or not:
  // hiding a category hides everything below it.
  LineStyle StyleForPath(const StyleHierarchy::Path& path) const;
  // False, and out untouched, when exactly this path has no definition.
  bool FindDefinition(const StyleHierarchy::Path& path, LineStyle& out) const;
  void AddDefinition(const StyleHierarchy::Path& path, const LineStyle& style);
  void RemoveDefinition(const StyleHierarchy::Path& path);
  // Removes the path's entry and every entry below it.
  static void RemoveDefinitionAndChildren(const StyleHierarchy::Path& path, Definitions& definitions);
  // Whether the effective alphas of the graticule definitions differ (a NaN differs);
  // the graticule is drawn with the alpha of "Graticule" alone.
  bool HasInconsistentGraticuleAlpha() const;

  // Equal roots, and pairwise in path order paths equal ignoring letter case and equal styles.
  friend bool operator==(const LineStyles& a, const LineStyles& b);
  friend bool operator!=(const LineStyles& a, const LineStyles& b) { return !(a == b); }

 private:
  LineStyle fRoot;
  Definitions fDefinitions;
};

// The style paths the program itself uses, interned in this order at static
// initialisation.
namespace StockStylePath {

extern const StyleHierarchy::Path kCoverage;
extern const StyleHierarchy::Path kCoverageCity;
extern const StyleHierarchy::Path kCoverageDrainage;
extern const StyleHierarchy::Path kCoverageDrainageLake;
extern const StyleHierarchy::Path kCoverageDrainageRiver;
extern const StyleHierarchy::Path kCoverageGraticule;
extern const StyleHierarchy::Path kCoverageOcean;
extern const StyleHierarchy::Path kCoverageOceanCoast;
extern const StyleHierarchy::Path kCoveragePoliticalBoundaryInternationalDeFacto;
extern const StyleHierarchy::Path kCoveragePoliticalBoundaryProvincial;
extern const StyleHierarchy::Path kCoveragePoliticalBoundarySubprovincial;
extern const StyleHierarchy::Path kCoverageUnspecified;
extern const StyleHierarchy::Path kGraticule;
extern const StyleHierarchy::Path kGraticuleMeridian;
extern const StyleHierarchy::Path kGraticuleMeridianAdditional;
extern const StyleHierarchy::Path kGraticuleMeridianNormal;
extern const StyleHierarchy::Path kGraticuleMeridianPrimeMeridian;
extern const StyleHierarchy::Path kGraticuleParallel;
extern const StyleHierarchy::Path kGraticuleParallelAdditional;
extern const StyleHierarchy::Path kGraticuleParallelEquator;
extern const StyleHierarchy::Path kGraticuleParallelNormal;
extern const StyleHierarchy::Path kGraticuleParallelPolarCircle;
extern const StyleHierarchy::Path kGraticuleParallelTropic;
extern const StyleHierarchy::Path kMap;
extern const StyleHierarchy::Path kMapBoundary;
extern const StyleHierarchy::Path kMetricLine;
extern const StyleHierarchy::Path kMetricLineSmallCircle;
extern const StyleHierarchy::Path kMetricLineGreatCircle;
extern const StyleHierarchy::Path kMetricLineGeodesic;
extern const StyleHierarchy::Path kMetricLineRhumb;
extern const StyleHierarchy::Path kMetricLinePointLocation;
extern const StyleHierarchy::Path kMetricLineTissotEllipse;
extern const StyleHierarchy::Path kMetricLineFlationIsocol;
extern const StyleHierarchy::Path kMetricLineDeformationIsocol;
extern const StyleHierarchy::Path kMetricLineScalarIsocol;

// Inserts the paths the line-styles dialog always lists, when missing: the graticule
// paths, "Map/Boundary" and the nine metric-line paths.
void AddPathsThatShouldAlwaysAppearInLineStylesUI(std::set<StyleHierarchy::Path>& paths);

}  // namespace StockStylePath
