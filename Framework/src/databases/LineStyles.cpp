// Line styles, the line styles of a map, and the stock style paths.
#include "LineStyles.h"

#include <algorithm>
#include <cmath>

#include "ErrorMessages.h"
#include "Formatting.h"
#include "GraphicsPortRules.h"
#include "IGraphicsPort.h"
#include "PersistIOStream.h"

// ---------------------------------------------------------------------------
// Line styles

namespace {

// Resolves how a map line is stroked from partial styles laid along slash-separated paths. A
// LineStyle gives every property a presence flag; merging, comparing and streaming go by the
// flags, while the port methods use the stored values and so expect a style completed from the
// root. LineStyles overlays its root with the definitions found along a path, first component to
// last. Its stock constructor keys the definitions by the StockStylePath constants, which must be
// initialised first. Reading fills local objects and replaces the target only once all has been
// read.
constexpr uint32_t kLineStyleVersion = 0x03000001;

}  // namespace

// Destructors are noexcept by default, so an exception leaving this one would end the program
// through std::terminate. Both handlers therefore turn a failure to end the group into a pending
// error message.
ScopedTransparencyGroup::~ScopedTransparencyGroup() {
  try {
    fPort->end_transparency_group();
  } catch (const std::exception& e) {
    ErrorMessages::Pending::PostException(e);
  } catch (...) {
    ErrorMessages::Pending::PostUnknownException();
  }
}

LineStyle::LineStyle() = default;

// Goes through the setters because they also mark the property present. Merging a style with only
// width 2 into one with width 1 and red 1 leaves width 2 and red 1.
void LineStyle::MergeFrom(const LineStyle& other) {
  if (&other == this) return;
  if (other.fHas[kDraw]) SetDraw(other.fDraw);
  if (other.fHas[kRed]) SetRed(other.fRed);
  if (other.fHas[kGreen]) SetGreen(other.fGreen);
  if (other.fHas[kBlue]) SetBlue(other.fBlue);
  if (other.fHas[kAlpha]) SetAlpha(other.fAlpha);
  if (other.fHas[kWidth]) SetWidth(other.fWidth);
  if (other.fHas[kDash]) SetDash(other.fDash);
}

namespace {

// Whether each property has equal values in both styles (floats exactly, so NaN never
// equals; dashes by length and element).
void EqualValues(const LineStyle& a, const LineStyle& b, bool (&equal)[LineStyle::kPropertyCount]) {
  // Compares stored values without regard to presence, so a result counts only where the caller
  // has also checked the flags.
  equal[LineStyle::kDraw] = a.Draw() == b.Draw();
  equal[LineStyle::kRed] = a.Red() == b.Red();
  equal[LineStyle::kGreen] = a.Green() == b.Green();
  equal[LineStyle::kBlue] = a.Blue() == b.Blue();
  equal[LineStyle::kAlpha] = a.Alpha() == b.Alpha();
  equal[LineStyle::kWidth] = a.Width() == b.Width();
  equal[LineStyle::kDash] = a.Dash() == b.Dash();
}

}  // namespace

void LineStyle::Intersection(const LineStyle& other) {
  bool equal[kPropertyCount];
  EqualValues(*this, other, equal);
  for (int p = 0; p < kPropertyCount; ++p) fHas[p] = fHas[p] && other.fHas[p] && equal[p];
}

bool operator==(const LineStyle& a, const LineStyle& b) {
  bool equal[LineStyle::kPropertyCount];
  EqualValues(a, b, equal);
  for (int p = 0; p < LineStyle::kPropertyCount; ++p)
    if (a.fHas[p] != b.fHas[p] || (a.fHas[p] && !equal[p])) return false;
  return true;
}

// Takes alpha as an argument because the callers differ: two pass 1 and one passes fAlpha. The
// presence flags are not consulted.
void LineStyle::SetPort(IGraphicsPort& port, float alpha) const {
  port.set_source_rgba(fRed, fGreen, fBlue, alpha);
  port.set_line_width(fWidth);
  port.set_dash(fDash, 0);
}

std::shared_ptr<ScopedTransparencyGroup> LineStyle::ScopedTransparencyGroupInGraphicsPort(IGraphicsPort& port) const {
  if (!fDraw || fAlpha == 0 || fWidth == 0) return nullptr;
  port.begin_transparency_group(fAlpha);
  auto group = std::make_shared<ScopedTransparencyGroup>(&port);
  // The group already carries fAlpha, so the colour is opaque here; an alpha of 0.5 applied in
  // both places would come out as 0.25. If this throws, the holder ends the group during
  // unwinding.
  SetPort(port, 1);
  return group;
}

bool LineStyle::ApplyColorIgnoringAlphaInGraphicsPort(IGraphicsPort& port) const {
  if (!fDraw || fWidth == 0) return false;
  SetPort(port, 1);
  return true;
}

bool LineStyle::ApplyColorWithAlphaInGraphicsPort(IGraphicsPort& port) const {
  if (!fDraw || fWidth == 0 || fAlpha == 0) return false;
  SetPort(port, fAlpha);
  return true;
}

PersistOStream& operator<<(PersistOStream& os, const LineStyle& style) {
  // operator>> must read the same sequence, so a change of order or of the set of properties here
  // needs the same change there and a new version number.
  os << PersistObjectVersion(kLineStyleVersion);
  os << style.Has(LineStyle::kDraw);
  if (style.Has(LineStyle::kDraw)) os << style.Draw();
  const std::pair<LineStyle::Property, float> floats[] = {{LineStyle::kRed, style.Red()},
                                                          {LineStyle::kGreen, style.Green()},
                                                          {LineStyle::kBlue, style.Blue()},
                                                          {LineStyle::kAlpha, style.Alpha()},
                                                          {LineStyle::kWidth, style.Width()}};
  for (const auto& [property, value] : floats) {
    os << style.Has(property);
    if (style.Has(property)) os << value;
  }
  os << style.Has(LineStyle::kDash);
  if (style.Has(LineStyle::kDash))
    PersistIOHelpers::SaveStandardContainer(os, style.Dash(), PersistTypeID(PersistTypes::kVector));
  return os;
}

PersistIStream& operator>>(PersistIStream& is, LineStyle& style) {
  ReadAndCheckVersion(is, kLineStyleVersion);
  // Starting from a copy does two jobs: a failure part way through leaves style as it was, and a
  // property read as absent keeps its earlier value.
  LineStyle read = style;
  is >> read.fHas[LineStyle::kDraw];
  if (read.fHas[LineStyle::kDraw]) is >> read.fDraw;
  const std::pair<LineStyle::Property, float*> floats[] = {{LineStyle::kRed, &read.fRed},
                                                           {LineStyle::kGreen, &read.fGreen},
                                                           {LineStyle::kBlue, &read.fBlue},
                                                           {LineStyle::kAlpha, &read.fAlpha},
                                                           {LineStyle::kWidth, &read.fWidth}};
  for (const auto& [property, value] : floats) {
    is >> read.fHas[property];
    if (read.fHas[property]) is >> *value;
  }
  is >> read.fHas[LineStyle::kDash];
  if (read.fHas[LineStyle::kDash])
    PersistIOHelpers::LoadStandardRandomAccessContainer(is, read.fDash, PersistTypeID(PersistTypes::kVector));
  // Both checks are guarded by presence because the leftover value of an absent property means
  // nothing. A true result from GraphicsPortRules stands for a broken rule.
  if ((read.fHas[LineStyle::kWidth] && GraphicsPortRules::LineWidth(read.fWidth)) ||
      (read.fHas[LineStyle::kDash] && GraphicsPortRules::Dash(read.fDash, 0)))
    throw Formatting::Exception(
        "Error reading object stream.  A line style has a width or dash length that is negative or not finite, or "
        "a dash of zero lengths only.");
  style = std::move(read);
  return is;
}

// ---------------------------------------------------------------------------
// The stock style paths

namespace StockStylePath {

// Interned in this order.
const StyleHierarchy::Path kCoverage("Coverage");
const StyleHierarchy::Path kCoverageCity("Coverage/City");
const StyleHierarchy::Path kCoverageDrainage("Coverage/Drainage");
const StyleHierarchy::Path kCoverageDrainageLake("Coverage/Drainage/Lake");
const StyleHierarchy::Path kCoverageDrainageRiver("Coverage/Drainage/River");
const StyleHierarchy::Path kCoverageGraticule("Coverage/Graticule");
const StyleHierarchy::Path kCoverageOcean("Coverage/Ocean");
const StyleHierarchy::Path kCoverageOceanCoast("Coverage/Ocean/Coast");
const StyleHierarchy::Path kCoveragePoliticalBoundaryInternationalDeFacto(
    "Coverage/Political boundary/International de facto");
const StyleHierarchy::Path kCoveragePoliticalBoundaryProvincial("Coverage/Political boundary/Provincial");
const StyleHierarchy::Path kCoveragePoliticalBoundarySubprovincial("Coverage/Political boundary/Subprovincial");
const StyleHierarchy::Path kCoverageUnspecified("Coverage/Unspecified");
const StyleHierarchy::Path kGraticule("Graticule");
const StyleHierarchy::Path kGraticuleMeridian("Graticule/Meridian");
const StyleHierarchy::Path kGraticuleMeridianAdditional("Graticule/Meridian/Additional");
const StyleHierarchy::Path kGraticuleMeridianNormal("Graticule/Meridian/Normal");
const StyleHierarchy::Path kGraticuleMeridianPrimeMeridian("Graticule/Meridian/Prime meridian");
const StyleHierarchy::Path kGraticuleParallel("Graticule/Parallel");
const StyleHierarchy::Path kGraticuleParallelAdditional("Graticule/Parallel/Additional");
const StyleHierarchy::Path kGraticuleParallelEquator("Graticule/Parallel/Equator");
const StyleHierarchy::Path kGraticuleParallelNormal("Graticule/Parallel/Normal");
const StyleHierarchy::Path kGraticuleParallelPolarCircle("Graticule/Parallel/Polar circle");
const StyleHierarchy::Path kGraticuleParallelTropic("Graticule/Parallel/Tropic");
const StyleHierarchy::Path kMap("Map");
const StyleHierarchy::Path kMapBoundary("Map/Boundary");
const StyleHierarchy::Path kMetricLine("Metric line");
const StyleHierarchy::Path kMetricLineSmallCircle("Metric line/Small circle");
const StyleHierarchy::Path kMetricLineGreatCircle("Metric line/Great circle");
const StyleHierarchy::Path kMetricLineGeodesic("Metric line/Geodesic");
const StyleHierarchy::Path kMetricLineRhumb("Metric line/Rhumb");
const StyleHierarchy::Path kMetricLinePointLocation("Metric line/Point location");
const StyleHierarchy::Path kMetricLineTissotEllipse("Metric line/Tissot ellipse");
// The text is the key by which definitions are found and saved, whatever the constant is called;
// changing it would cut saved definitions off from this path.
const StyleHierarchy::Path kMetricLineFlationIsocol("Metric line/Areal inflation isocol");
const StyleHierarchy::Path kMetricLineDeformationIsocol("Metric line/Angular deformation isocol");
const StyleHierarchy::Path kMetricLineScalarIsocol("Metric line/Scale isocol");

void AddPathsThatShouldAlwaysAppearInLineStylesUI(std::set<StyleHierarchy::Path>& paths) {
  for (const StyleHierarchy::Path* path :
       {&kGraticule, &kGraticuleMeridian, &kGraticuleMeridianAdditional, &kGraticuleMeridianNormal,
        &kGraticuleMeridianPrimeMeridian, &kGraticuleParallel, &kGraticuleParallelAdditional,
        &kGraticuleParallelEquator, &kGraticuleParallelNormal, &kGraticuleParallelPolarCircle,
        &kGraticuleParallelTropic, &kMapBoundary, &kMetricLineSmallCircle, &kMetricLineGreatCircle,
        &kMetricLineGeodesic, &kMetricLineRhumb, &kMetricLinePointLocation, &kMetricLineTissotEllipse,
        &kMetricLineFlationIsocol, &kMetricLineDeformationIsocol, &kMetricLineScalarIsocol})
    paths.insert(*path);
}

}  // namespace StockStylePath

// ---------------------------------------------------------------------------
// The line styles of a map

namespace {

constexpr uint32_t kLineStylesVersion = 0x03000002;
// Styles keyed by numbers instead of paths; read and dropped.
constexpr uint32_t kNumberedLineStylesVersion = 0x03000001;

// A drawn style of an 8-bit colour (n/255 each), alpha and width.
LineStyle Stock(int red, int green, int blue, int alpha, float width) {
  // Leaves dash absent, so a stock style takes its dash from the levels above unless the caller
  // adds one. An alpha of 225 becomes 225/255, about 0.88.
  return LineStyle()
      .SetDraw(true)
      .SetColor(red / 255.0f, green / 255.0f, blue / 255.0f)
      .SetAlpha(alpha / 255.0f)
      .SetWidth(width);
}

}  // namespace

LineStyles::LineStyles() {
  using namespace StockStylePath;
  // The empty dash is set explicitly so that the root has every property present; an effective
  // style is then complete however little the definitions below supply.
  fRoot = Stock(0, 0, 0, 255, 0.75f).SetDash({});
  fDefinitions[kMapBoundary] = Stock(0, 0, 0, 255, 2.0f);
  // The definitions under "Graticule" here share alpha 225, so HasInconsistentGraticuleAlpha is
  // false for the stock set.
  fDefinitions[kGraticule] = Stock(225, 225, 225, 225, 0.5f);
  fDefinitions[kGraticuleMeridianPrimeMeridian] = Stock(77, 77, 77, 225, 1.0f);
  fDefinitions[kGraticuleParallelPolarCircle] = Stock(70, 0, 255, 225, 0.5f).SetDash({3, 3});
  fDefinitions[kGraticuleParallelTropic] = Stock(178, 0, 0, 225, 0.5f).SetDash({3, 3});
  fDefinitions[kGraticuleParallelEquator] = Stock(204, 0, 0, 225, 1.0f);
  fDefinitions[kCoverageDrainage] = Stock(0, 0, 204, 255, 0.5f);
  // Lies under "Coverage", not under "Graticule", so it inherits nothing from the "Graticule"
  // definition and has to repeat its values.
  fDefinitions[kCoverageGraticule] = Stock(225, 225, 225, 225, 0.5f);
}

// Delegating first puts the stock set in place, which is what remains when the stream holds
// numbered styles.
LineStyles::LineStyles(PersistIStream& is) : LineStyles() {
  PersistObjectVersion version;
  is >> version;
  if (version.Value() == kLineStylesVersion) {
    LineStyle root;
    Definitions definitions;
    is >> root;
    PersistIOHelpers::LoadStandardAssociativeContainer(is, definitions, PersistTypeID(PersistTypes::kMap));
    fRoot = std::move(root);
    fDefinitions = std::move(definitions);
  } else if (version.Value() == kNumberedLineStylesVersion) {
    // Read to the end though unused, so that the stream stands just after this object for whatever
    // is read next.
    LineStyle root;
    std::map<uint32_t, LineStyle> numbered;
    is >> root;
    PersistIOHelpers::LoadStandardAssociativeContainer(is, numbered, PersistTypeID(PersistTypes::kMap));
  } else {
    version.ThrowUnexpected();
  }
}

void LineStyles::PersistToImpl(PersistOStream& os) const {
  os << PersistObjectVersion(kLineStylesVersion) << fRoot;
  PersistIOHelpers::SaveStandardAssociativeContainer(os, fDefinitions, PersistTypeID(PersistTypes::kMap));
}

// For "Graticule/Parallel/Equator" in the stock set, the root gives black and width 0.75,
// "Graticule" turns that light grey and 0.5, "Graticule/Parallel" has no entry, and the last step
// gives red 204/255 = 0.8, green and blue 0, and width 1. The dash stays the root's.
LineStyle LineStyles::StyleForPath(const StyleHierarchy::Path& path) const {
  LineStyle result = fRoot;
  std::vector<StyleHierarchy::Path> prefixes;
  path.GetRootToLeafPaths(prefixes);
  for (const StyleHierarchy::Path& prefix : prefixes) {
    const auto it = fDefinitions.find(prefix);
    if (it == fDefinitions.end()) continue;
    // Computed before the merge, which could overwrite the flag in result. If "Graticule" has draw
    // false and the equator true, the equator stays hidden. A definition without draw counts with
    // its stored value, false in a default LineStyle.
    const bool draw = result.Draw() && it->second.Draw();
    result.MergeFrom(it->second);
    result.SetDraw(draw);
  }
  return result;
}

bool LineStyles::FindDefinition(const StyleHierarchy::Path& path, LineStyle& out) const {
  const auto it = fDefinitions.find(path);
  if (it == fDefinitions.end()) return false;
  out = it->second;
  return true;
}

void LineStyles::AddDefinition(const StyleHierarchy::Path& path, const LineStyle& style) {
  // An existing entry gets the new style but keeps its key, so a path differing only in letter
  // case does not change the stored spelling.
  fDefinitions.insert_or_assign(path, style);
}

void LineStyles::RemoveDefinition(const StyleHierarchy::Path& path) { fDefinitions.erase(path); }

void LineStyles::RemoveDefinitionAndChildren(const StyleHierarchy::Path& path, Definitions& definitions) {
  // StartsWith matches whole components: removing "Graticule/Parallel" also takes
  // "Graticule/Parallel/Tropic", but would leave a "Graticule/Parallels".
  std::erase_if(definitions, [&](const auto& entry) { return entry.first.StartsWith(path); });
}

bool LineStyles::HasInconsistentGraticuleAlpha() const {
  bool first = true;
  float reference = 0;
  for (const auto& [path, style] : fDefinitions) {
    if (!path.StartsWith(StockStylePath::kGraticule)) continue;
    // The effective alpha is compared, so a definition without alpha counts with the one it
    // inherits. With no graticule definition, or just one, the answer is false.
    const float alpha = StyleForPath(path).Alpha();
    if (first) {
      reference = alpha;
      first = false;
    } else if (!(alpha == reference)) {
      return true;
    }
  }
  return false;
}

bool operator==(const LineStyles& a, const LineStyles& b) {
  // The size test has to come first: std::equal is given no end for b here and would run past it
  // if a had more entries.
  return a.fRoot == b.fRoot && a.fDefinitions.size() == b.fDefinitions.size() &&
         std::equal(a.fDefinitions.begin(), a.fDefinitions.end(), b.fDefinitions.begin(),
                    [](const auto& x, const auto& y) { return x.first == y.first && x.second == y.second; });
}

VRM_REGISTER_PERSISTABLE_CLASS(LineStyles, LineStyles::ClassName());
