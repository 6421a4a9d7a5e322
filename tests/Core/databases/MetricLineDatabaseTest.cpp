/*
 * Feeds small XML documents to MetricLineXMLProcessor and checks what comes out the other side. A
 * Recorder takes the processor's callbacks and turns each into one line of text, so a test
 * compares a whole run as a list of strings, in order. Failures are compared by exact message,
 * caught through MessageOf. The later tests swap the Recorder for MetricLineUsedCoverageObserver,
 * which gathers coverage paths into a set, and then go through MetricLineDatabaseReader, which
 * adds the checks on file name and content.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "KVTree.h"
#include "MessageOf.h"
#include "MetricLineDatabase.h"

namespace {

// Spherical holds radians, so the value goes back to degrees, latitude first as in the XML. Six
// decimals hide the rounding of the round trip: '10N,20E' comes back as (10.000000,20.000000).
std::string Point(const Spherical& s) {
  char text[64];
  std::snprintf(text, sizeof text, "(%.6f,%.6f)", s.phi * 180 / vrm::pi, s.lambda * 180 / vrm::pi);
  return text;
}
// %g drops trailing zeros, so 45 degrees prints as 45 and the expected lists can use the XML's own
// numbers.
std::string Deg(vrm::Degrees d) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", d.Value());
  return text;
}

// Writes one line per call.
class Recorder : public IMetricLineCallbacks {
 public:
  // Grows for as long as the Recorder lives; nothing here clears it, so a Recorder used for two
  // runs holds the calls of both.
  std::vector<std::string> calls;

  void SmallCircleDegrees(const Spherical& c, vrm::Degrees r) override { Add("SmallCircleDegrees " + Point(c) + " " + Deg(r)); }
  // Overloads write the same name, so the fields tell them apart: "... 5" is the full circle and
  // "... 5 30 90" the arc with azimuth and sweep.
  void SmallCircleDegrees(const Spherical& c, vrm::Degrees r, vrm::Degrees a, vrm::Degrees s) override {
    Add("SmallCircleDegrees " + Point(c) + " " + Deg(r) + " " + Deg(a) + " " + Deg(s));
  }
  void SmallCircleMeters(const Spherical& c, double m) override { Add("SmallCircleMeters " + Point(c) + " " + Num(m)); }
  void SmallCircleMeters(const Spherical& c, double m, vrm::Degrees a, vrm::Degrees s) override {
    Add("SmallCircleMeters " + Point(c) + " " + Num(m) + " " + Deg(a) + " " + Deg(s));
  }
  void SmallCircle(const Spherical& a, const Spherical& b, const Spherical& c) override {
    Add("SmallCircle " + Point(a) + " " + Point(b) + " " + Point(c));
  }
  void GreatCircle(const Spherical& c) override { Add("GreatCircle " + Point(c)); }
  // The middle point is a pointer because the XML may leave it out; null is printed as a word, so
  // start/end and start/middle/end give different lines.
  void GreatCircle(const Spherical& a, const Spherical* m, const Spherical& b) override {
    Add("GreatCircle " + Point(a) + " " + (m ? Point(*m) : "null") + " " + Point(b));
  }
  void GreatCircle(const Spherical& c, vrm::Degrees a, vrm::Degrees s) override {
    Add("GreatCircle " + Point(c) + " " + Deg(a) + " " + Deg(s));
  }
  void Geodesic(const Spherical& a, const Spherical& b) override { Add("Geodesic " + Point(a) + " " + Point(b)); }
  void GeodesicDistance(const Spherical& a, vrm::Degrees z, double d) override {
    Add("GeodesicDistance " + Point(a) + " " + Deg(z) + " " + Num(d));
  }
  void GeodesicCycles(const Spherical& a, vrm::Degrees z, double c) override {
    Add("GeodesicCycles " + Point(a) + " " + Deg(z) + " " + Num(c));
  }
  void Rhumb(const Spherical& a, const Spherical& b) override { Add("Rhumb " + Point(a) + " " + Point(b)); }
  void RhumbDistance(const Spherical& a, vrm::Degrees z, double d) override {
    Add("RhumbDistance " + Point(a) + " " + Deg(z) + " " + Num(d));
  }
  void RhumbCycles(const Spherical& a, vrm::Degrees z, double c) override {
    Add("RhumbCycles " + Point(a) + " " + Deg(z) + " " + Num(c));
  }
  void PointLocation(const Spherical& a) override { Add("PointLocation " + Point(a)); }
  void TissotEllipseDegrees(const Spherical& a, vrm::Degrees r) override {
    Add("TissotEllipseDegrees " + Point(a) + " " + Deg(r));
  }
  void TissotEllipseMM(const Spherical& a, double r) override { Add("TissotEllipseMM " + Point(a) + " " + Num(r)); }
  void FlationIsocol(double a) override { Add("FlationIsocol " + Num(a)); }
  void DeformationIsocol(vrm::Degrees d) override { Add("DeformationIsocol " + Deg(d)); }
  void ScaleIsocol(double s) override { Add("ScaleIsocol " + Num(s)); }
  // Each dash brings its own leading space: {3, 4} gives "[ 3 4 ]" and an empty list "[ ]".
  void BeginStyle(int r, int g, int b, int a, double w, const std::vector<float>& dashes) override {
    std::string text = "BeginStyle " + Num(r) + " " + Num(g) + " " + Num(b) + " " + Num(a) + " " + Num(w) + " [";
    for (float d : dashes) text += " " + Num(d);
    Add(text + " ]");
  }
  void BeginStyle(const std::string& coverage) override { Add("BeginStyle " + coverage); }
  void EndStyle() override { Add("EndStyle"); }
  void BeginLayer(float opacity) override { Add("BeginLayer " + Num(opacity)); }
  void EndLayer() override { Add("EndLayer"); }

 private:
  // Default stream formatting keeps six significant digits, so 1000 stays 1000 but 1e6 prints as
  // 1e+06, the form the expected lists must use.
  static std::string Num(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
  }
  void Add(const std::string& s) { calls.push_back(s); }
};

// Adds the root element, so that a body holds just the children. An exception leaves with no calls
// returned, which is why the error cases go through ErrorOf.
std::vector<std::string> Replay(const std::string& body) {
  Recorder r;
  MetricLineXMLProcessor(&r).Process("<metric_lines>" + body + "</metric_lines>");
  return r.calls;
}

std::string ErrorOf(const std::string& body) {
  Recorder r;
  return MessageOf([&] { MetricLineXMLProcessor(&r).Process("<metric_lines>" + body + "</metric_lines>"); });
}

// The order is that of the set, not of the document, and duplicates have collapsed; expected lists
// must be written in that sorted order.
std::vector<std::string> Texts(const std::set<StyleHierarchy::Path>& paths) {
  std::vector<std::string> out;
  for (const auto& p : paths) out.push_back(p.GetString().Units());
  return out;
}

}  // namespace

// The document also pins parsing rules. Dashes '3, 4 x 5' stop at the x and give 3 and 4. A
// coverage wins over stroke_color, so 'bad' there raises no error. A great_circle with azimuth but
// no sweep is drawn as the plain centre form. Children of a point are not visited, or <ignored>
// would be an unknown element. A colour of three numbers gets alpha 255, and layer alphas of 1.5,
// -1 or none give 1.
TEST(MetricLines, EveryElementAndAttributeSet) {
  const std::string document =
      "<layer alpha='0.5'>"
      "<style stroke_color='255 0 0' width='2' dashes='3, 4 x 5'>"
      "<small_circle center='10,20' radius='5'/>"
      "<small_circle center='10N,20E' radius='5' azimuth='30' sweep='90'/>"
      "<small_circle center='10,20' radius_meters='1000'/>"
      "<small_circle center='10,20' radius_meters='1000' azimuth='30' sweep='90'/>"
      "<small_circle start='0,0' middle='0,10' end='10,10'/>"
      "</style>"
      "<style coverage='Coverage/City' stroke_color='bad'>"
      "<great_circle center='1,2'/>"
      "<great_circle center='1,2' azimuth='45'/>"
      "<great_circle center='1,2' azimuth='45' sweep='180'/>"
      "<great_circle start='0,0' middle='0,10' end='0,20'/>"
      "<great_circle start='0,0' end='0,20'/>"
      "</style>"
      "</layer>"
      "<geodesic start='0,0' end='10,10'/>"
      "<geodesic start='0,0' azimuth='45' distance_meters='1e6'/>"
      "<geodesic start='0,0' azimuth='45' cycles='2'/>"
      "<rhumb start='0,0' end='10,10'/>"
      "<rhumb start='0,0' bearing='45' distance_meters='1e6'/>"
      "<rhumb start='0,0' bearing='45' cycles='2'/>"
      "<point coord='-30,-60'><ignored child='1'/></point>"
      "<tissot_ellipse coord='0,0' radius='2'/>"
      "<tissot_ellipse coord='0,0' radius_mm='3'/>"
      "<isocol area='1.5'/><isocol max_deformation='10'/><isocol scale='0.9'/>"
      "<layer alpha='1.5'/><layer alpha='-1'/><layer/>"
      "<style stroke_color='1,2,3,4' width='0.5'/>"
      "<style stroke_color='300 0 0' width='1' dashes=''/>";
  // Begin and End calls enclose those of the children, and an empty layer or style still makes
  // both.
  const std::vector<std::string> expected = {
      "BeginLayer 0.5",
      "BeginStyle 255 0 0 255 2 [ 3 4 ]",
      "SmallCircleDegrees (10.000000,20.000000) 5",
      "SmallCircleDegrees (10.000000,20.000000) 5 30 90",
      "SmallCircleMeters (10.000000,20.000000) 1000",
      "SmallCircleMeters (10.000000,20.000000) 1000 30 90",
      "SmallCircle (0.000000,0.000000) (0.000000,10.000000) (10.000000,10.000000)",
      "EndStyle",
      "BeginStyle Coverage/City",
      "GreatCircle (1.000000,2.000000)",
      "GreatCircle (1.000000,2.000000)",
      "GreatCircle (1.000000,2.000000) 45 180",
      "GreatCircle (0.000000,0.000000) (0.000000,10.000000) (0.000000,20.000000)",
      "GreatCircle (0.000000,0.000000) null (0.000000,20.000000)",
      "EndStyle",
      "EndLayer",
      "Geodesic (0.000000,0.000000) (10.000000,10.000000)",
      "GeodesicDistance (0.000000,0.000000) 45 1e+06",
      "GeodesicCycles (0.000000,0.000000) 45 2",
      "Rhumb (0.000000,0.000000) (10.000000,10.000000)",
      "RhumbDistance (0.000000,0.000000) 45 1e+06",
      "RhumbCycles (0.000000,0.000000) 45 2",
      "PointLocation (-30.000000,-60.000000)",
      "TissotEllipseDegrees (0.000000,0.000000) 2",
      "TissotEllipseMM (0.000000,0.000000) 3",
      "FlationIsocol 1.5",
      "DeformationIsocol 10",
      "ScaleIsocol 0.9",
      "BeginLayer 1", "EndLayer", "BeginLayer 1", "EndLayer", "BeginLayer 1", "EndLayer",
      "BeginStyle 1 2 3 4 0.5 [ ]", "EndStyle",
      "BeginStyle 300 0 0 255 1 [ ]", "EndStyle",
  };
  EXPECT_EQ(Replay(document), expected);
}

// The rows cover missing attribute sets first, then values that do not parse, then unknown
// elements. Messages for bad values quote the value, the attribute and the tag. A small_circle
// with azimuth needs a sweep, unlike a great_circle. A coordinate takes exactly two numbers, so
// both '10' and '1,2,3' fail. The root's own name is unknown when it appears as a child.
TEST(MetricLines, Errors) {
  const std::string p = "Metric Lines XML Error: ";
  struct Case {
    const char *body;
    std::string message;
  } cases[] = {
      {"<small_circle center='1,2' radius='3' azimuth='4'/>", p + "small_circle with azimuth requires sweep"},
      {"<small_circle center='1,2'/>",
       p + "small_circle element requires either center/radius, center/radius_meters, start/middle/end, "
           "center/radius/azimuth/sweep, or center/radius_meters/azimuth/sweep attributes"},
      {"<great_circle start='1,2'/>",
       p + "great_circle element requires either center, center/radius_meters, start/end, start/middle/end, or "
           "center/azimuth/sweep attributes"},
      {"<geodesic start='1,2'/>",
       p + "geodesic element requires either start/end, start/azimuth/distance_meters, or start/azimuth/cycles "
           "attributes"},
      {"<rhumb/>",
       p + "rhumb element requires either start/end, start/bearing/distance_meters, or start/bearing/cycles "
           "attributes"},
      {"<point/>", p + "point element requires coord attribute"},
      {"<tissot_ellipse coord='1,2'/>", p + "Tissot ellipse element requires either coord/radius or coord/radius_mm attributes"},
      {"<isocol/>", p + "Isocol element requires 'area', 'max_deformation', or 'scale' attribute"},
      {"<style width='1'/>",
       p + "style element requires either coverage attribute, or stroke_color/width/dashes attributes"},
      {"<style stroke_color='1 2' width='1'/>", p + "style element stroke_color attribute requires 3 or 4 integers from 0..255"},
      {"<style stroke_color='1 2 3 4 5' width='1'/>", p + "style element stroke_color attribute requires 3 or 4 integers from 0..255"},
      {"<style stroke_color='1 2 x' width='1'/>", p + "style element stroke_color attribute requires 3 or 4 integers from 0..255"},
      {"<style stroke_color='1 2 3' width='wide'/>", p + "Invalid scalar value wide for attribute width in tag style"},
      {"<point coord='10'/>", p + "Invalid latitude,longitude value 10 for attribute coord in tag point"},
      {"<point coord='1,2,3'/>", p + "Invalid latitude,longitude value 1,2,3 for attribute coord in tag point"},
      {"<small_circle center='1,2' radius='far'/>", p + "Invalid degrees value far for attribute radius in tag small_circle"},
      {"<metric_lines/>", p + "unknown element metric_lines"},
      {"<circle/>", p + "unknown element circle"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.body), c.message) << c.body;
  // Shared by the checks below. The wrong root must fail before any callback, or its calls would
  // show up in the list compared further down.
  Recorder r;
  EXPECT_EQ(MessageOf([&] { MetricLineXMLProcessor(&r).Process("<lines/>"); }),
            p + "must begin with metric_lines element");
  // The calls before the error have been made.
  MessageOf([&] { MetricLineXMLProcessor(&r).Process("<metric_lines><layer><point/></layer></metric_lines>"); });
  // The error in the point leaves BeginLayer without its EndLayer, so an implementation of the
  // callbacks cannot count on balanced pairs after an exception.
  EXPECT_EQ(r.calls, std::vector<std::string>{"BeginLayer 1"});
  MetricLineXMLProcessor processor(&r);
  // GetProperty is called directly because a point without coord is turned down earlier with its
  // own message, as the table shows; the final true makes the attribute required.
  const auto element = std::make_shared<KVTree::Node>("point");
  std::string value;
  EXPECT_EQ(MessageOf([&] { processor.GetProperty(element, "coord", value, true); }),
            p + "node point missing required attribute coord");
}

// A coverage counts when geometry is drawn with it. Outside a style each kind has its own default,
// such as "Metric line/Point location"; inside, the innermost style decides. A style with
// stroke_color uses no coverage, and a coverage style without geometry adds none, so
// Coverage/Empty is absent from the last case.
TEST(MetricLines, UsedCoverages) {
  struct Case {
    const char* body;
    std::vector<std::string> coverages;
  } cases[] = {
      {"", {}},
      {"<point coord='0,0'/>", {"Metric line/Point location"}},
      {"<style coverage='Coverage/City'><rhumb start='0,0' end='1,1'/></style>", {"Coverage/City"}},
      {"<style stroke_color='1 2 3' width='1'><rhumb start='0,0' end='1,1'/></style>", {}},
      {"<style stroke_color='1 2 3' width='1'><style coverage='Coverage/Ocean'><isocol scale='1'/></style></style>",
       {"Coverage/Ocean"}},
      {"<style coverage='Coverage/Empty'/><tissot_ellipse coord='0,0' radius='1'/><isocol area='2'/>",
       {"Metric line/Areal inflation isocol", "Metric line/Tissot ellipse"}},
  };
  // The observer writes through the pointer into this set, so the set is declared first and made
  // anew for each case.
  for (const Case& c : cases) {
    std::set<StyleHierarchy::Path> found;
    MetricLineUsedCoverageObserver observer(&found);
    MetricLineXMLProcessor(&observer).Process(std::string("<metric_lines>") + c.body + "</metric_lines>");
    EXPECT_EQ(Texts(found), c.coverages) << c.body;
  }
}

// A file counts as a metric line database when its name ends in .metric.txt, in upper or lower
// case, and its text looks like one. Turning a file down is silent; an error in a file that was
// taken up is thrown from the constructor.
TEST(MetricLines, Reader) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "metric-lines";
  std::filesystem::create_directories(folder);
  // The stream is a temporary that closes at the end of its statement, so the text is on disk
  // before a reader opens the path.
  auto write = [&](const char* name, const std::string& text) {
    std::ofstream((folder / name).string()) << text;
    return UTF8String((folder / name).string());
  };
  const std::string good = "<metric_lines><point coord='0,0'/></metric_lines>";

  // The content is valid, so the name alone decides, and fileText stays empty.
  const MetricLineDatabaseReader wrongName(write("lines.xml", good));
  EXPECT_FALSE(wrongName.isMetricLineDatabase);
  EXPECT_TRUE(wrongName.fileText.empty());

  const MetricLineDatabaseReader reader(write("World.METRIC.TXT", good));
  EXPECT_TRUE(reader.isMetricLineDatabase);
  EXPECT_EQ(reader.fileText, good);
  EXPECT_EQ(Texts(reader.usedCoverages), std::vector<std::string>{"Metric line/Point location"});

  const MetricLineDatabaseReader empty(write("empty.metric.txt", "<metric_lines/>"));
  EXPECT_TRUE(empty.isMetricLineDatabase);
  EXPECT_TRUE(empty.usedCoverages.empty());

  EXPECT_FALSE(MetricLineDatabaseReader(write("other.metric.txt", "some notes")).isMetricLineDatabase);
  // The root's name stands just inside an XML comment. Plain notes are turned down quietly, but
  // this text gets as far as the root check and throws.
  const UTF8String wrongRoot = write("root.metric.txt", "<other><!-- <metric_lines --></other>");
  // The braces matter: with parentheses the statement would declare a new variable called
  // wrongRoot instead of reading the file.
  EXPECT_EQ(MessageOf([&] { MetricLineDatabaseReader{wrongRoot}; }),
            "Metric Lines XML Error: must begin with metric_lines element");
  std::filesystem::remove_all(folder);
}
