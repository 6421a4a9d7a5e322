/*
 * Checks the reader that turns boundary XML into rings on the sphere, and the helpers that write a
 * point as text and find a midpoint. Good input is judged by asking the parsed path which points
 * lie inside, bad input by the exact text of the exception, which Read catches through MessageOf.
 * Two tests work on process-wide state, the C locale and an environment variable, and put a scoped
 * object in place before the code that depends on it.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "BoundaryUtils.h"
#include "DecimalCommaLocale.h"
#include "MessageOf.h"
#include "ScopedEnv.h"
#include "TestStuff.h"

namespace {

constexpr double kDeg = vrm::toRadians;
// Takes degrees, latitude first as in the XML, and stores radians: D(45, 123) has phi 0.785 and
// lambda 2.147.
Spherical D(double lat, double lon) { return Spherical(lat * kDeg, lon * kDeg, 0); }

// The parallel at 10 north in two arcs. Start and end alone would fit either half, so the middle
// point picks it: 90 gives the eastern half, -10 the western. The inside point at the pole then
// picks the cap rather than the rest of the sphere.
const char* kCap =
    "<boundary inside='90,0'>  <path>    <segment start='10,0' middle='10,90' end='10,180' />    <segment "
    "start='10,180' middle='10,-10' end='10,0' />  </path></boundary>";

std::string Read(const std::string& xml) {
  return MessageOf([&] { BoundaryUtils::BoundingPathFromXML(UTF8String(xml)); });
}

std::string Path(const std::string& segments) { return "<boundary inside='90,0'><path>" + segments + "</path></boundary>"; }
// The two arcs join at 10,180 and meet again at 10,0, so together they close a ring; error rows
// get a bad path by leaving out, repeating or altering one.
const std::string kFirst = "<segment start='10,0' middle='10,90' end='10,180' />";
const std::string kSecond = "<segment start='10,180' middle='10,-10' end='10,0' />";

}  // namespace

TEST(BoundaryXML, CapNorthOfTenDegrees) {
  const auto cap = BoundaryUtils::BoundingPathFromXML(UTF8String(kCap));
  ASSERT_EQ(cap->GetRings().size(), 1u);
  EXPECT_TRUE(cap->Inside(D(90, 0)));
  EXPECT_TRUE(cap->Inside(D(45, 123)));
  EXPECT_FALSE(cap->Inside(D(0, 0)));
  EXPECT_FALSE(cap->Inside(D(5, -100)));
  // With no path there is no edge, so even a point 89 degrees south counts as inside although the
  // inside point is on the equator.
  const auto whole = BoundaryUtils::BoundingPathFromXML(UTF8String("<boundary inside='0,0' />"));
  EXPECT_TRUE(whole->GetRings().empty());
  EXPECT_TRUE(whole->Inside(D(-89, 3)));
  // Any segment name; blanks around the numbers; degrees, minutes and hemisphere letters.
  const auto arcs = BoundaryUtils::BoundingPathFromXML(UTF8String(
      "<boundary inside=' 90N , 0 '><path><arc start='10,0' middle='10,90' end='10,180' />"
      "<arc start='10,180' middle='10,10W' end='10,0' /></path></boundary>"));
  EXPECT_FALSE(arcs->Inside(D(0, 0)));
  EXPECT_TRUE(arcs->Inside(D(45, 0)));
}

TEST(BoundaryXML, Errors) {
  // The message prefix tells which stage refused: Boundary XML Error for elements, attributes and
  // numbers, SmallCirclePath for joining arcs, SmallCircle for the circle through three points. A
  // gap of 0.0001 degrees between arcs already counts as not contiguous, and a third arc fails
  // because the first two have closed the ring.
  struct Row {
    std::string xml, message;
  } rows[] = {
      {"<Boundary inside='0,0' />", "Boundary XML Error: must begin with boundary element"},
      {"<boundary inside='0,0' name='x' />",
       "Boundary XML Error: Unexpected attribute name in element boundary; expected inside"},
      {"<boundary inside='90,0'><path id='1'>" + kFirst + kSecond + "</path></boundary>",
       "Boundary XML Error: Unexpected attribute id in element path; expected no attributes"},
      {Path("<segment start='10,0' middle='10,90' end='10,180' mid='1' />" + kSecond),
       "Boundary XML Error: Unexpected attribute mid in element segment; expected start/middle/end"},
      {Path("<segment start='10,0' end='10,180' />" + kSecond),
       "Boundary XML Error: node segment missing required property middle"},
      {"<boundary />", "Boundary XML Error: node boundary missing required property inside"},
      {"<boundary inside='10' />", "Boundary XML Error: Invalid latitude,longitude value 10 for property inside in tag boundary"},
      {"<boundary inside='10,20,30' />",
       "Boundary XML Error: Invalid latitude,longitude value 10,20,30 for property inside in tag boundary"},
      {"<boundary inside='100,20' />",
       "Boundary XML Error: Invalid latitude,longitude value 100,20 for property inside in tag boundary"},
      {Path("<segment start='10,0' middle='x,90' end='10,180' />" + kSecond),
       "Boundary XML Error: Invalid latitude,longitude value x,90 for property middle in tag segment"},
      {"<boundary inside='0,0'><ring /></boundary>", "Boundary XML Error: Unexpected element ring; expected path"},
      {Path(kFirst), "Boundary XML Error: path must contain at least two segments"},
      {"<boundary inside='0,0'><path /></boundary>", "Boundary XML Error: path must contain at least two segments"},
      {Path(kFirst + "<segment start='10.0001,180' middle='10,-10' end='10,0' />"),
       "SmallCirclePath::Error: segments are not contiguous"},
      {Path(kFirst + kSecond + kFirst), "SmallCirclePath::Error: trying to append to a closed path"},
      {Path("<segment start='10,0' middle='10,0' end='10,180' />" + kSecond), "SmallCircle::Error: coincident points"},
      // A ring that does not return to its start is refused at once.
      {Path(kFirst + "<segment start='10,180' middle='20,-10' end='10,1' />"),
       "SmallCirclePath::Error: cannot close because the path is incomplete"},
  };
  for (const Row& r : rows) EXPECT_EQ(Read(r.xml), r.message) << r.xml;
  // Errors of the XML subset pass through.
  EXPECT_NE(Read("<boundary inside='0,0'>"), "(no exception)");
}

TEST(BoundaryXML, NumbersAreWrittenInTheCLocale) {
  // Constructed before the locale changes, so it is also destroyed on the early return inside
  // GTEST_SKIP.
  RestoreCLocale restore;
  if (!UseDecimalCommaLocale()) GTEST_SKIP() << "no decimal-comma locale";
  // Both numbers are exact in binary, so the fifteen decimals hold no rounding. A decimal comma
  // here would be confused with the comma between latitude and longitude.
  EXPECT_EQ(BoundaryUtils::PointText(-12.5, 0.25), "-12.500000000000000,0.250000000000000");
  const std::string xml = "<boundary inside='" + BoundaryUtils::PointText(90, 0) + "'><path><segment start='" +
                          BoundaryUtils::PointText(10.5, 0) + "' middle='" + BoundaryUtils::PointText(10.5, 90) +
                          "' end='" + BoundaryUtils::PointText(10.5, 180) + "' /><segment start='" +
                          BoundaryUtils::PointText(10.5, 180) + "' middle='" + BoundaryUtils::PointText(10.5, -10) +
                          "' end='" + BoundaryUtils::PointText(10.5, 0) + "' /></path></boundary>";
  const auto cap = BoundaryUtils::BoundingPathFromXML(UTF8String(xml));
  // 10.6 and 10.4 straddle the circle at 10.5. Had the fraction been dropped, the circle would lie
  // at 10 and 10.4 would be inside.
  EXPECT_TRUE(cap->Inside(D(10.6, 40)));
  EXPECT_FALSE(cap->Inside(D(10.4, 40)));
}

TEST(BoundaryXML, InBetweenIsTheGreatCircleMidpoint) {
  const Spherical m = BoundaryUtils::InBetween(D(0, 0), D(0, 90));
  EXPECT_NEAR(m.phi, 0, 1e-15);
  EXPECT_NEAR(m.lambda, 45 * kDeg, 1e-15);
}

TEST(BoundaryXML, GeometrySelfTestLeavesItsLastBoundaryInPathXml) {
  const std::filesystem::path scratch = std::filesystem::temp_directory_path() / "boundary-selftest";
  // A path.xml from an earlier run, perhaps one stopped by an ASSERT, must not pass for this run's
  // output.
  std::filesystem::remove_all(scratch);
  std::filesystem::create_directories(scratch);
  ScopedEnv data("XDG_DATA_HOME", scratch.c_str());
  std::vector<std::string> failures;
  EXPECT_EQ(TestCollector::RunTestsCounting(&failures, "TestIrregularBoundaryGeometries"), 0u);
  EXPECT_TRUE(failures.empty());
  std::ifstream file(scratch / "Varmolt" / "path.xml");
  ASSERT_TRUE(file.good());
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_EQ(text.str().rfind("<boundary inside='", 0), 0u);
  EXPECT_TRUE(text.str().ends_with("  </path>\n</boundary>\n\n"));
  const auto path = BoundaryUtils::BoundingPathFromXML(UTF8String(text.str()));
  EXPECT_EQ(path->GetRings().size(), 1u);
  EXPECT_EQ(path->GetRings()[0]->Arcs().size(), 9u);
  std::filesystem::remove_all(scratch);
}
