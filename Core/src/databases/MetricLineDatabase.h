#pragma once
// Metric-line databases: small XML files ("*metric.txt") of measured lines and
// marks to draw over a map, replayed element by element into a callbacks object.
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Coordinates.h"
#include "StyleHierarchy.h"
#include "UTFString.h"
#include "VrmBase.h"

namespace KVTree {
struct Node;
}

// The kinds of metric line, an operation each, in the order the replay and the
// path drawers share. Result is what an operation answers; PointSize is the dot's
// size where the point location takes one. Locations are latitude and longitude
// in radians with height 0.
template <class Result, class... PointSize>
class IMetricLineKinds {
 public:
  virtual ~IMetricLineKinds() = default;

  virtual Result SmallCircleDegrees(const Spherical& center, vrm::Degrees radius) = 0;
  virtual Result SmallCircleDegrees(const Spherical& center, vrm::Degrees radius, vrm::Degrees azimuth,
                                    vrm::Degrees sweep) = 0;
  virtual Result SmallCircleMeters(const Spherical& center, double meters) = 0;
  virtual Result SmallCircleMeters(const Spherical& center, double meters, vrm::Degrees azimuth,
                                   vrm::Degrees sweep) = 0;
  virtual Result SmallCircle(const Spherical& start, const Spherical& middle, const Spherical& end) = 0;
  virtual Result GreatCircle(const Spherical& center) = 0;
  // middle is null when the element gives none.
  virtual Result GreatCircle(const Spherical& start, const Spherical* middle, const Spherical& end) = 0;
  virtual Result GreatCircle(const Spherical& center, vrm::Degrees azimuth, vrm::Degrees sweep) = 0;
  virtual Result Geodesic(const Spherical& start, const Spherical& end) = 0;
  virtual Result GeodesicDistance(const Spherical& start, vrm::Degrees azimuth, double meters) = 0;
  virtual Result GeodesicCycles(const Spherical& start, vrm::Degrees azimuth, double cycles) = 0;
  virtual Result Rhumb(const Spherical& start, const Spherical& end) = 0;
  virtual Result RhumbDistance(const Spherical& start, vrm::Degrees bearing, double meters) = 0;
  virtual Result RhumbCycles(const Spherical& start, vrm::Degrees bearing, double cycles) = 0;
  virtual Result PointLocation(const Spherical& location, PointSize... size) = 0;
  virtual Result TissotEllipseDegrees(const Spherical& location, vrm::Degrees radius) = 0;
  virtual Result TissotEllipseMM(const Spherical& location, double millimeters) = 0;
  virtual Result FlationIsocol(double areaScale) = 0;
  virtual Result DeformationIsocol(vrm::Degrees maximumDeformation) = 0;
  virtual Result ScaleIsocol(double scale) = 0;
};

// What a replayed document calls: each line, then its styles and layers.
class IMetricLineCallbacks : public IMetricLineKinds<void> {
 public:
  virtual void BeginStyle(int red, int green, int blue, int alpha, double width, const std::vector<float>& dashes) = 0;
  virtual void BeginStyle(const std::string& coverage) = 0;
  virtual void EndStyle() = 0;
  virtual void BeginLayer(float opacity) = 0;
  virtual void EndLayer() = 0;
};

// Validates a document and replays it; errors are Formatting::Exception texts
// beginning "Metric Lines XML Error: " and end the replay at once.
class MetricLineXMLProcessor {
 public:
  typedef std::shared_ptr<KVTree::Node> Element;

  explicit MetricLineXMLProcessor(IMetricLineCallbacks* receiver) : callbacks(receiver) {}

  void Process(const std::string& text);
  void ProcessMain(const Element& element);
  void ProcessMainChildren(const Element& element);
  void ProcessStyle(const Element& element);
  void ProcessLayer(const Element& element);
  void ProcessSmallCircle(const Element& element);
  void ProcessGreatCircle(const Element& element);
  void ProcessGeodesic(const Element& element);
  void ProcessRhumb(const Element& element);
  void ProcessPointLocation(const Element& element);
  void ProcessTissotEllipse(const Element& element);
  void ProcessIsocol(const Element& element);

  // False when the attribute is absent and not required; a present attribute
  // that does not read as its kind raises.
  bool GetProperty(const Element& element, const std::string& name, std::string& value, bool required);
  bool GetDouble(const Element& element, const std::string& name, double& value, bool required);
  bool GetDegrees(const Element& element, const std::string& name, vrm::Degrees& value, bool required);
  bool GetSpherical(const Element& element, const std::string& name, Spherical& value, bool required);

 private:
  IMetricLineCallbacks* callbacks;
};

// Collects the style paths a document would draw with.
class MetricLineUsedCoverageObserver : public IMetricLineCallbacks {
 public:
  explicit MetricLineUsedCoverageObserver(std::set<StyleHierarchy::Path>* target) : targetCoverages(target) {}

  void SmallCircleDegrees(const Spherical&, vrm::Degrees) override;
  void SmallCircleDegrees(const Spherical&, vrm::Degrees, vrm::Degrees, vrm::Degrees) override;
  void SmallCircleMeters(const Spherical&, double) override;
  void SmallCircleMeters(const Spherical&, double, vrm::Degrees, vrm::Degrees) override;
  void SmallCircle(const Spherical&, const Spherical&, const Spherical&) override;
  void GreatCircle(const Spherical&) override;
  void GreatCircle(const Spherical&, const Spherical*, const Spherical&) override;
  void GreatCircle(const Spherical&, vrm::Degrees, vrm::Degrees) override;
  void Geodesic(const Spherical&, const Spherical&) override;
  void GeodesicDistance(const Spherical&, vrm::Degrees, double) override;
  void GeodesicCycles(const Spherical&, vrm::Degrees, double) override;
  void Rhumb(const Spherical&, const Spherical&) override;
  void RhumbDistance(const Spherical&, vrm::Degrees, double) override;
  void RhumbCycles(const Spherical&, vrm::Degrees, double) override;
  void PointLocation(const Spherical&) override;
  void TissotEllipseDegrees(const Spherical&, vrm::Degrees) override;
  void TissotEllipseMM(const Spherical&, double) override;
  void FlationIsocol(double) override;
  void DeformationIsocol(vrm::Degrees) override;
  void ScaleIsocol(double) override;
  void BeginStyle(int, int, int, int, double, const std::vector<float>&) override;
  void BeginStyle(const std::string& coverage) override;
  void EndStyle() override;
  void BeginLayer(float) override {}
  void EndLayer() override {}

  // Records the path an item of the stock path would be drawn with.
  void WouldDraw(const StyleHierarchy::Path& stockPath);

 private:
  std::set<StyleHierarchy::Path>* targetCoverages;
  std::vector<std::pair<bool, std::string>> styleStack;  // (coverage style, its text), innermost last
};

// Recognises a metric-line file and keeps its text; errors of a recognised
// document are raised out of the constructor.
class MetricLineDatabaseReader {
 public:
  explicit MetricLineDatabaseReader(const UTF8String& fileName);

  UTF8String databaseFileName;
  bool isMetricLineDatabase = false;
  std::string fileText;
  std::set<StyleHierarchy::Path> usedCoverages;
};
