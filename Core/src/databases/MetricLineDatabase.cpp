// Metric-line databases: the document format, its replay and the reader.
#include "MetricLineDatabase.h"

#include "File.h"
#include "Formatting.h"
#include "KVTree.h"
#include "LineStyles.h"
#include "Parsing.h"

namespace {

// Both Fail forms put this in front, so every error they raise names its source.
const char kPrefix[] = "Metric Lines XML Error: ";

[[noreturn]] void Fail(const char* text) { throw Formatting::Exception(std::string(kPrefix) + text); }

[[noreturn]] void Fail(const char* tmpl, const std::string& a1, const std::string& a2 = std::string(),
                       const std::string& a3 = std::string()) {
  // Fills ^1 to ^3 in the template; point and coord in the missing attribute text give "Metric
  // Lines XML Error: node point missing required attribute coord".
  throw Formatting::Exception(UTF8String(std::string(kPrefix) + tmpl), UTF8String(a1), UTF8String(a2),
                              UTF8String(a3));
}

constexpr double kRadiansPerDegree = 0.017453292519943295;
// 64 shifted left by 20 bits is 67108864 bytes, the limit handed to File::ReadToString.
constexpr uint64_t kMaxFileBytes = 64u << 20;

}  // namespace

// ---------------------------------------------------------------------------
// Attributes

bool MetricLineXMLProcessor::GetProperty(const Element& element, const std::string& name, std::string& value,
                                         bool required) {
  // The getters share one rule: an absent attribute returns false, or throws if required, while
  // one that is present but malformed throws even when optional. That lets the handlers probe for
  // attributes to find out which form of an element they have.
  if (element->Get(name, value)) return true;
  if (required) Fail("node ^1 missing required attribute ^2", element->tag, name);
  return false;
}

bool MetricLineXMLProcessor::GetDouble(const Element& element, const std::string& name, double& value,
                                       bool required) {
  std::string text;
  if (!GetProperty(element, name, text, required)) return false;
  // Whitespace goes first, so blanks around or inside the number do not make it invalid. The error
  // shows the text as it was written.
  if (!Parsing::Double(Parsing::RemoveWhitespace(UTF8String(text)), value))
    Fail("Invalid scalar value ^1 for attribute ^2 in tag ^3", text, name, element->tag);
  return true;
}

bool MetricLineXMLProcessor::GetDegrees(const Element& element, const std::string& name, vrm::Degrees& value,
                                        bool required) {
  std::string text;
  if (!GetProperty(element, name, text, required)) return false;
  double degrees;
  if (!Parsing::DMS(UTF8String(text), degrees))
    Fail("Invalid degrees value ^1 for attribute ^2 in tag ^3", text, name, element->tag);
  value = vrm::Degrees(degrees);
  return true;
}

bool MetricLineXMLProcessor::GetSpherical(const Element& element, const std::string& name, Spherical& value,
                                          bool required) {
  std::string text;
  if (!GetProperty(element, name, text, required)) return false;
  std::vector<UTF8String> pieces;
  Parsing::Split(UTF8String(text), pieces, UTF8String(","));
  double latitude, longitude;
  // The count is tested first because pieces[1] exists only with two pieces. Latitude comes before
  // longitude: 45 and 90 degrees give about 0.7854 and 1.5708 radians, with a third coordinate of
  // 0.
  if (pieces.size() != 2 || !Parsing::DMSLatitude(pieces[0], latitude) || !Parsing::DMSLongitude(pieces[1], longitude))
    Fail("Invalid latitude,longitude value ^1 for attribute ^2 in tag ^3", text, name, element->tag);
  value = Spherical(latitude * kRadiansPerDegree, longitude * kRadiansPerDegree, 0);
  return true;
}

// ---------------------------------------------------------------------------
// Elements

void MetricLineXMLProcessor::Process(const std::string& text) {
  const Element root = KVTree::FromXML(text);
  if (root->tag != "metric_lines") Fail("must begin with metric_lines element");
  ProcessMainChildren(root);
}

void MetricLineXMLProcessor::ProcessMainChildren(const Element& element) {
  // Children run in document order. Style and layer call this again for their contents, so both
  // can nest within each other; children of the shape elements are not looked at.
  for (const Element& child : element->children) ProcessMain(child);
}

void MetricLineXMLProcessor::ProcessMain(const Element& element) {
  typedef void (MetricLineXMLProcessor::*Handler)(const Element&);
  // A new element needs a row here as well as its handler. Tags must match exactly, and the first
  // match ends the search.
  static const std::pair<const char*, Handler> kHandlers[] = {
      {"style", &MetricLineXMLProcessor::ProcessStyle},
      {"layer", &MetricLineXMLProcessor::ProcessLayer},
      {"small_circle", &MetricLineXMLProcessor::ProcessSmallCircle},
      {"great_circle", &MetricLineXMLProcessor::ProcessGreatCircle},
      {"geodesic", &MetricLineXMLProcessor::ProcessGeodesic},
      {"rhumb", &MetricLineXMLProcessor::ProcessRhumb},
      {"point", &MetricLineXMLProcessor::ProcessPointLocation},
      {"tissot_ellipse", &MetricLineXMLProcessor::ProcessTissotEllipse},
      {"isocol", &MetricLineXMLProcessor::ProcessIsocol},
  };
  for (const auto& [name, handler] : kHandlers)
    if (element->tag == name) return (this->*handler)(element);
  // An unknown tag stops the whole document rather than being skipped.
  Fail("unknown element ^1", element->tag);
}

void MetricLineXMLProcessor::ProcessStyle(const Element& element) {
  std::string coverage;
  // A coverage attribute decides the form at once; colour, width and dashes are then not read.
  if (GetProperty(element, "coverage", coverage, false)) {
    callbacks->BeginStyle(coverage);
  } else {
    std::string color;
    double width = 0;
    const bool hasColor = GetProperty(element, "stroke_color", color, false);
    const bool hasWidth = GetDouble(element, "width", width, false);
    if (!hasColor || !hasWidth)
      Fail("style element requires either coverage attribute, or stroke_color/width/dashes attributes");
    std::vector<int> rgba;
    if (!Parsing::List(UTF8String(color), UTF8String(" ,"), &Parsing::Int, std::back_inserter(rgba)) ||
        rgba.size() < 3 || rgba.size() > 4)
      Fail("style element stroke_color attribute requires 3 or 4 integers from 0..255");
    // Three numbers mean an opaque colour: 255,0,0 becomes 255,0,0,255 before the callback gets
    // its four parts.
    if (rgba.size() == 3) rgba.push_back(255);
    std::vector<float> dashes;
    std::string dashText;
    if (GetProperty(element, "dashes", dashText, false))
      Parsing::List<float>(UTF8String(dashText), UTF8String(" ,"), &Parsing::Float, std::back_inserter(dashes));
    callbacks->BeginStyle(rgba[0], rgba[1], rgba[2], rgba[3], width, dashes);
  }
  // The children are replayed between the opening and closing calls, so an observer can keep
  // nested styles on a stack. If a child throws, EndStyle is not called.
  ProcessMainChildren(element);
  callbacks->EndStyle();
}

void MetricLineXMLProcessor::ProcessLayer(const Element& element) {
  double alpha = 1;
  // A missing or out-of-range alpha falls back to 1, so 1.5 gives 1 while 0.25 is kept. The
  // negated comparison also catches NaN, which fails both tests. Text that is no number still
  // throws from GetDouble.
  if (!GetDouble(element, "alpha", alpha, false) || !(alpha >= 0 && alpha <= 1)) alpha = 1;
  callbacks->BeginLayer(static_cast<float>(alpha));
  ProcessMainChildren(element);
  callbacks->EndLayer();
}

void MetricLineXMLProcessor::ProcessSmallCircle(const Element& element) {
  Spherical center, start, middle, end;
  vrm::Degrees radius, azimuth, sweep;
  double meters;
  const char* const kNeedsSweep = "small_circle with azimuth requires sweep";
  // Forms are tried in a fixed order: radius in degrees, radius in metres, then three points. The
  // first complete one wins, and attributes of the later forms are then left unread.
  const bool hasCenter = GetSpherical(element, "center", center, false);
  if (GetDegrees(element, "radius", radius, false) && hasCenter) {
    // No azimuth means the form without an arc, and a sweep given alone is ignored. An azimuth
    // without sweep is an error here, whereas great_circle ignores it.
    if (!GetDegrees(element, "azimuth", azimuth, false)) return callbacks->SmallCircleDegrees(center, radius);
    if (!GetDegrees(element, "sweep", sweep, false)) Fail(kNeedsSweep);
    return callbacks->SmallCircleDegrees(center, radius, azimuth, sweep);
  }
  if (GetDouble(element, "radius_meters", meters, false) && hasCenter) {
    if (!GetDegrees(element, "azimuth", azimuth, false)) return callbacks->SmallCircleMeters(center, meters);
    if (!GetDegrees(element, "sweep", sweep, false)) Fail(kNeedsSweep);
    return callbacks->SmallCircleMeters(center, meters, azimuth, sweep);
  }
  const bool hasStart = GetSpherical(element, "start", start, false);
  const bool hasMiddle = GetSpherical(element, "middle", middle, false);
  if (GetSpherical(element, "end", end, false) && hasStart && hasMiddle)
    return callbacks->SmallCircle(start, middle, end);
  Fail("small_circle element requires either center/radius, center/radius_meters, start/middle/end, "
       "center/radius/azimuth/sweep, or center/radius_meters/azimuth/sweep attributes");
}

void MetricLineXMLProcessor::ProcessGreatCircle(const Element& element) {
  Spherical center, start, middle, end;
  vrm::Degrees azimuth, sweep;
  // All three are read before any choice, so a malformed azimuth or sweep throws even where the
  // value would be ignored. A center wins over start and end.
  const bool hasCenter = GetSpherical(element, "center", center, false);
  const bool hasAzimuth = GetDegrees(element, "azimuth", azimuth, false);
  const bool hasSweep = GetDegrees(element, "sweep", sweep, false);
  if (hasCenter && hasAzimuth && hasSweep) return callbacks->GreatCircle(center, azimuth, sweep);
  if (hasCenter) return callbacks->GreatCircle(center);  // an azimuth without sweep is ignored
  const bool hasStart = GetSpherical(element, "start", start, false);
  const bool hasMiddle = GetSpherical(element, "middle", middle, false);
  const bool hasEnd = GetSpherical(element, "end", end, false);
  // The middle point is optional and goes as a pointer to a local variable, null if absent. It is
  // valid only during the call, so a callback has to copy what it keeps.
  if (hasStart && hasEnd) return callbacks->GreatCircle(start, hasMiddle ? &middle : nullptr, end);
  Fail("great_circle element requires either center, center/radius_meters, start/end, start/middle/end, or "
       "center/azimuth/sweep attributes");
}

void MetricLineXMLProcessor::ProcessGeodesic(const Element& element) {
  Spherical start, end;
  vrm::Degrees azimuth;
  double value;
  const bool hasStart = GetSpherical(element, "start", start, false);
  if (GetSpherical(element, "end", end, false) && hasStart) return callbacks->Geodesic(start, end);
  const bool hasAngle = GetDegrees(element, "azimuth", azimuth, false);
  // value serves both lengths in turn. Metres are tried first, so if both attributes are given
  // with start and azimuth, cycles is not read.
  if (GetDouble(element, "distance_meters", value, false) && hasStart && hasAngle)
    return callbacks->GeodesicDistance(start, azimuth, value);
  if (GetDouble(element, "cycles", value, false) && hasStart && hasAngle)
    return callbacks->GeodesicCycles(start, azimuth, value);
  Fail("geodesic element requires either start/end, start/azimuth/distance_meters, or start/azimuth/cycles "
       "attributes");
}

void MetricLineXMLProcessor::ProcessRhumb(const Element& element) {
  Spherical start, end;
  vrm::Degrees bearing;
  double value;
  const bool hasStart = GetSpherical(element, "start", start, false);
  // Same order of forms as for geodesics, but the direction attribute is bearing; an azimuth here
  // is not read and does not complete a form.
  if (GetSpherical(element, "end", end, false) && hasStart) return callbacks->Rhumb(start, end);
  const bool hasAngle = GetDegrees(element, "bearing", bearing, false);
  if (GetDouble(element, "distance_meters", value, false) && hasStart && hasAngle)
    return callbacks->RhumbDistance(start, bearing, value);
  if (GetDouble(element, "cycles", value, false) && hasStart && hasAngle)
    return callbacks->RhumbCycles(start, bearing, value);
  Fail("rhumb element requires either start/end, start/bearing/distance_meters, or start/bearing/cycles attributes");
}

void MetricLineXMLProcessor::ProcessPointLocation(const Element& element) {
  Spherical location;
  if (GetSpherical(element, "coord", location, false)) return callbacks->PointLocation(location);
  Fail("point element requires coord attribute");
}

void MetricLineXMLProcessor::ProcessTissotEllipse(const Element& element) {
  Spherical location;
  vrm::Degrees radius;
  double millimetres;
  const bool hasCoord = GetSpherical(element, "coord", location, false);
  // A radius in degrees takes precedence over radius_mm. Without coord neither is accepted, though
  // both are still checked for valid text.
  if (GetDegrees(element, "radius", radius, false) && hasCoord)
    return callbacks->TissotEllipseDegrees(location, radius);
  if (GetDouble(element, "radius_mm", millimetres, false) && hasCoord)
    return callbacks->TissotEllipseMM(location, millimetres);
  Fail("Tissot ellipse element requires either coord/radius or coord/radius_mm attributes");
}

void MetricLineXMLProcessor::ProcessIsocol(const Element& element) {
  double value;
  vrm::Degrees deformation;
  // One attribute is enough, and the first present wins in the order area, max_deformation, scale.
  // Only max_deformation is parsed as an angle.
  if (GetDouble(element, "area", value, false)) return callbacks->FlationIsocol(value);
  if (GetDegrees(element, "max_deformation", deformation, false)) return callbacks->DeformationIsocol(deformation);
  if (GetDouble(element, "scale", value, false)) return callbacks->ScaleIsocol(value);
  Fail("Isocol element requires 'area', 'max_deformation', or 'scale' attribute");
}

// ---------------------------------------------------------------------------
// Used coverages

void MetricLineUsedCoverageObserver::WouldDraw(const StyleHierarchy::Path& stockPath) {
  // Only the innermost style matters. Without one, the shape uses its stock coverage; under a
  // coverage style it uses the named one; under a style with explicit colour and width it needs
  // none. A rhumb in a colour style that itself sits inside a coverage style therefore adds
  // nothing.
  if (styleStack.empty())
    targetCoverages->insert(stockPath);
  else if (styleStack.back().first)
    targetCoverages->insert(StyleHierarchy::Path(UTF8String(styleStack.back().second)));
}

// The arguments do not matter here, only the kind of shape, so every small circle form reports the
// same stock path. The same holds for the great circles, geodesics, rhumbs and ellipses below.
void MetricLineUsedCoverageObserver::SmallCircleDegrees(const Spherical&, vrm::Degrees) {
  WouldDraw(StockStylePath::kMetricLineSmallCircle);
}
void MetricLineUsedCoverageObserver::SmallCircleDegrees(const Spherical&, vrm::Degrees, vrm::Degrees, vrm::Degrees) {
  WouldDraw(StockStylePath::kMetricLineSmallCircle);
}
void MetricLineUsedCoverageObserver::SmallCircleMeters(const Spherical&, double) {
  WouldDraw(StockStylePath::kMetricLineSmallCircle);
}
void MetricLineUsedCoverageObserver::SmallCircleMeters(const Spherical&, double, vrm::Degrees, vrm::Degrees) {
  WouldDraw(StockStylePath::kMetricLineSmallCircle);
}
void MetricLineUsedCoverageObserver::SmallCircle(const Spherical&, const Spherical&, const Spherical&) {
  WouldDraw(StockStylePath::kMetricLineSmallCircle);
}
void MetricLineUsedCoverageObserver::GreatCircle(const Spherical&) { WouldDraw(StockStylePath::kMetricLineGreatCircle); }
void MetricLineUsedCoverageObserver::GreatCircle(const Spherical&, const Spherical*, const Spherical&) {
  WouldDraw(StockStylePath::kMetricLineGreatCircle);
}
void MetricLineUsedCoverageObserver::GreatCircle(const Spherical&, vrm::Degrees, vrm::Degrees) {
  WouldDraw(StockStylePath::kMetricLineGreatCircle);
}
void MetricLineUsedCoverageObserver::Geodesic(const Spherical&, const Spherical&) {
  WouldDraw(StockStylePath::kMetricLineGeodesic);
}
void MetricLineUsedCoverageObserver::GeodesicDistance(const Spherical&, vrm::Degrees, double) {
  WouldDraw(StockStylePath::kMetricLineGeodesic);
}
void MetricLineUsedCoverageObserver::GeodesicCycles(const Spherical&, vrm::Degrees, double) {
  WouldDraw(StockStylePath::kMetricLineGeodesic);
}
void MetricLineUsedCoverageObserver::Rhumb(const Spherical&, const Spherical&) {
  WouldDraw(StockStylePath::kMetricLineRhumb);
}
void MetricLineUsedCoverageObserver::RhumbDistance(const Spherical&, vrm::Degrees, double) {
  WouldDraw(StockStylePath::kMetricLineRhumb);
}
void MetricLineUsedCoverageObserver::RhumbCycles(const Spherical&, vrm::Degrees, double) {
  WouldDraw(StockStylePath::kMetricLineRhumb);
}
void MetricLineUsedCoverageObserver::PointLocation(const Spherical&) {
  WouldDraw(StockStylePath::kMetricLinePointLocation);
}
void MetricLineUsedCoverageObserver::TissotEllipseDegrees(const Spherical&, vrm::Degrees) {
  WouldDraw(StockStylePath::kMetricLineTissotEllipse);
}
void MetricLineUsedCoverageObserver::TissotEllipseMM(const Spherical&, double) {
  WouldDraw(StockStylePath::kMetricLineTissotEllipse);
}
// The three isocol forms each have a coverage of their own, unlike the forms of the other shapes.
void MetricLineUsedCoverageObserver::FlationIsocol(double) { WouldDraw(StockStylePath::kMetricLineFlationIsocol); }
void MetricLineUsedCoverageObserver::DeformationIsocol(vrm::Degrees) {
  WouldDraw(StockStylePath::kMetricLineDeformationIsocol);
}
void MetricLineUsedCoverageObserver::ScaleIsocol(double) { WouldDraw(StockStylePath::kMetricLineScalarIsocol); }

// An entry is pushed although it names no coverage: it hides an enclosing coverage style, and
// EndStyle then removes this entry and not the outer one.
void MetricLineUsedCoverageObserver::BeginStyle(int, int, int, int, double, const std::vector<float>&) {
  styleStack.emplace_back(false, std::string());
}
void MetricLineUsedCoverageObserver::BeginStyle(const std::string& coverage) { styleStack.emplace_back(true, coverage); }
void MetricLineUsedCoverageObserver::EndStyle() {
  if (!styleStack.empty()) styleStack.pop_back();
}

// ---------------------------------------------------------------------------
// The reader

MetricLineDatabaseReader::MetricLineDatabaseReader(const UTF8String& fileName) : databaseFileName(fileName) {
  // The name is tested first, so files with another extension are not read at all. Neither early
  // return sets isMetricLineDatabase.
  if (!File::HasExtension(fileName, UTF8String("metric.txt"))) return;
  File::ReadToString(fileName, fileText, kMaxFileBytes);
  // Separates a text file that merely shares the extension, which is turned down quietly, from one
  // that has the tag, whose errors are thrown out of this constructor.
  if (fileText.find("<metric_lines") == std::string::npos) return;
  MetricLineUsedCoverageObserver observer(&usedCoverages);
  MetricLineXMLProcessor(&observer).Process(fileText);
  // Reached only if the whole document was processed without an error.
  isMetricLineDatabase = true;
}
