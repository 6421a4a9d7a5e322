/*
 * Feeds coordinate system text to WKTParser and checks the tree of records that comes back.
 * Refused text yields an empty pointer, whereas excessive nesting throws WKTError, and both
 * outcomes are tested. Tests that inspect a tree first assert the pointer and then downcast to the
 * expected record type by reference, so a wrong type raises std::bad_cast instead of reading a
 * foreign object. The last test runs the library's own self-test and searches what it prints to
 * stderr.
 */
#include "WKT.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "TestStuff.h"

namespace {

// Holds no authority, axis or TOWGS84 entries, so every optional part must come back as absent.
// The tab after a comma is accepted spacing.
const char* const kGeographic =
    "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137,298.257223563]],"
    "\tPRIMEM[\"Greenwich\",0],UNIT[\"Degree\",0.017453292519943295]]";

// Only an empty result counts as a refusal; an exception from the parser passes through to the
// caller.
bool Parses(const std::string& text) { return static_cast<bool>(WKTParser(text)); }

TEST(WKTTest, GeographicExample) {
  WKTCoordinateSystemPtr cs = WKTParser(kGeographic);
  ASSERT_TRUE(cs);
  ASSERT_EQ(cs->Kind(), WKTCoordinateSystem::eGeographicCS);
  const auto& g = dynamic_cast<const WKTGeographicCS&>(*cs);
  EXPECT_EQ(g.name, UTF8String("GCS_WGS_1984"));
  EXPECT_EQ(g.datum.name, UTF8String("D_WGS_1984"));
  EXPECT_EQ(g.datum.spheroid.name, UTF8String("WGS_1984"));
  EXPECT_EQ(g.datum.spheroid.a, 6378137.0);
  EXPECT_EQ(g.datum.spheroid.invF, 298.257223563);
  EXPECT_EQ(g.primeMeridian.name, UTF8String("Greenwich"));
  EXPECT_EQ(g.primeMeridian.longitude, 0.0);
  EXPECT_EQ(g.unit.name, UTF8String("Degree"));
  EXPECT_EQ(g.unit.conversionFactor, 0.017453292519943295);
  EXPECT_FALSE(g.axes);
  EXPECT_FALSE(g.authority || g.datum.authority || g.datum.spheroid.authority || g.primeMeridian.authority ||
               g.unit.authority);
  // A missing TOWGS84 leaves NaN in the shifts, which keeps it distinct from a datum that states
  // shifts of zero.
  for (double v : g.datum.toWGS84.x) EXPECT_TRUE(std::isnan(v));
  EXPECT_EQ(g.name.Tag(), 0u);
}

// Spacing is allowed at some places only: after the comma between most fields, before the text and
// before some closing brackets. It is refused between keyword and bracket, after an opening
// bracket and directly after a number. AUTHORITY has its own rules: no space after its comma, but
// one before its closing bracket is accepted.
TEST(WKTTest, SpacingAndTokenRules) {
  // Round and square brackets may be mixed freely, even within one pair, but a missing closer is
  // refused. Keywords and axis directions are case-sensitive, and text after the complete system
  // is ignored. Numbers may take forms such as .5, 2. and +1E+2.
  struct Case {
    const char* text;
    // Axis counts depend on the system: a geographic one refuses a single axis, a geocentric one
    // needs all three, and a local one needs at least one. A projected system may leave them out.
    bool accepted;
  } cases[] = {
      {"GEOGCS [\"g\",DATUM[\"d\",SPHEROID[\"s\",1,2]],PRIMEM[\"p\",0],UNIT[\"u\",1]]", false},
      {"GEOGCS[ \"g\",DATUM[\"d\",SPHEROID[\"s\",1,2]],PRIMEM[\"p\",0],UNIT[\"u\",1]]", false},
      {"GEOGCS[\"g\", DATUM[\"d\",SPHEROID[\"s\",1,2]],PRIMEM[\"p\",0],UNIT[\"u\",1]]", true},
      {"GEOGCS[\"g\",DATUM[\"d\",SPHEROID[\"s\",1,2]],PRIMEM[\"p\",0],UNIT[\"u\",1 ]]", false},
      {"GEOGCS[\"g\",DATUM[\"d\",SPHEROID[\"s\",1,2]],PRIMEM[\"p\",0],UNIT[\"u\", 1]]", true},
      {"GEOGCS[\"g\",DATUM[\"d\",SPHEROID[\"s\",1,2]],PRIMEM[\"p\",0],UNIT[\"u\",1] ]", true},
      {"GEOGCS[\"g\",DATUM[\"d\",SPHEROID[\"s\",1,2] ],PRIMEM[\"p\",0],UNIT[\"u\",1]]", true},
      {"GEOGCS[\"g\",DATUM[\"d\",SPHEROID[\"s\",1,2],AUTHORITY[\"E\",\"1\"] ],PRIMEM[\"p\",0],UNIT[\"u\",1]]",
       false},
      {"GEOGCS[\"g\",DATUM[\"d\",SPHEROID[\"s\",1,2]],PRIMEM[\"p\",0],UNIT[\"u\",1],AUTHORITY[\"E\", \"1\"]]",
       false},
      {"GEOGCS[\"g\",DATUM[\"d\",SPHEROID[\"s\",1,2]],PRIMEM[\"p\",0],UNIT[\"u\",1],AUTHORITY[\"E\",\"1\" ]]",
       true},
      {"GEOGCS(\"g\",DATUM[\"d\",SPHEROID(\"s\",1,2]],PRIMEM[\"p\",0),UNIT[\"u\",1])", true},
      {" \n\t GEOGCS[\"g\",DATUM[\"d\",SPHEROID[\"s\",1,2]],PRIMEM[\"p\",0],UNIT[\"u\",1]] trailing junk [", true},
      {"geogcs[\"g\",DATUM[\"d\",SPHEROID[\"s\",1,2]],PRIMEM[\"p\",0],UNIT[\"u\",1]]", false},
      {"GEOGCS[\"g\",DATUM[\"d\",SPHEROID[\"s\",1,2]],PRIMEM[\"p\",0],UNIT[\"u\",1]", false},
      {"GEOGCS[\"g\",DATUM[\"d\",SPHEROID[\"s\",1,2]],PRIMEM[\"p\",0],UNIT[\"u\",x]]", false},
      {"GEOGCS[\"g\",DATUM[\"d\",SPHEROID[\"s\",.5,2.]],PRIMEM[\"p\",-1e-3],UNIT[\"u\",+1E+2]]", true},
      {"GEOGCS[\"g\",DATUM[\"d\",SPHEROID[\"s\",1,2]],PRIMEM[\"p\",0],UNIT[\"u\",1],AXIS[\"a\",NORTH]]", false},
      {"GEOGCS[\"g\",DATUM[\"d\",SPHEROID[\"s\",1,2]],PRIMEM[\"p\",0],UNIT[\"u\",1],AXIS[\"a\",north],"
       "AXIS[\"b\",EAST]]",
       false},
      {"PROJCS[\"p\",GEOGCS[\"g\",DATUM[\"d\",SPHEROID[\"s\",1,2]],PRIMEM[\"p\",0],UNIT[\"u\",1]],"
       "PROJECTION[\"x\"],UNIT[\"m\",1] ]",
       true},
      {"LOCAL_CS[\"l\",LOCAL_DATUM[\"d\",0],UNIT[\"m\",1]]", false},
      {"LOCAL_CS[\"l\",LOCAL_DATUM[\"d\",0],UNIT[\"m\",1],AXIS[\"x\",EAST],AXIS[\"y\",NORTH]]", true},
      {"GEOCCS[\"c\",DATUM[\"d\",SPHEROID[\"s\",1,2]],PRIMEM[\"p\",0],UNIT[\"m\",1],AXIS[\"x\",OTHER]]", false},
      {"GEOCCS[\"c\",DATUM[\"d\",SPHEROID[\"s\",1,2]],PRIMEM[\"p\",0],UNIT[\"m\",1],AXIS[\"x\",OTHER],"
       "AXIS[\"y\",EAST]]",
       false},
      {"GEOCCS[\"c\",DATUM[\"d\",SPHEROID[\"s\",1,2]],PRIMEM[\"p\",0],UNIT[\"m\",1],AXIS[\"x\",OTHER],"
       "AXIS[\"y\",EAST],AXIS[\"z\",NORTH]]",
       true},
      {"DATUM[\"d\",SPHEROID[\"s\",1,2]]", false},
      {"PARAM_MT[\"affine\"]", false},
      {"", false},
  };
  // The text is added to the message because the rows have no names of their own.
  for (const Case& c : cases) EXPECT_EQ(Parses(c.text), c.accepted) << c.text;
}

TEST(WKTTest, CompoundTreeAndFreshRecords) {
  // The first datum and its neighbours carry shifts and authorities while the second geographic
  // system has none, so values left over from an earlier record would show up in the later one.
  const std::string text =
      "COMPD_CS[\"c\",PROJCS[\"p / grid\",GEOGCS[\"g1\",DATUM[\"d1\",SPHEROID[\"Airy 1830\",6377563.396,"
      "299.3249646,AUTHORITY[\"EPSG\",\"7001\"]],TOWGS84[375,-111,431,0,0,0,0]],PRIMEM[\"G\",0],"
      "UNIT[\"DMSH\",0.0174532925199433,AUTHORITY[\"EPSG\",\"9108\"]]],PROJECTION[\"Transverse_Mercator\"],"
      "PARAMETER[\"a\",49],PARAMETER[\"b\",-2],UNIT[\"metre\",1],AXIS[\"E\",EAST],AXIS[\"N\",NORTH],"
      "AUTHORITY[\"EPSG\",\"27700\"]],COMPD_CS[\"inner\",GEOGCS[\"g2\",DATUM[\"d2\",SPHEROID[\"s\",1,2]],"
      "PRIMEM[\"G\",0],UNIT[\"u\",1]],VERT_CS[\"Newlyn\",VERT_DATUM[\"ODN\",2005],UNIT[\"metre\",1],"
      "AXIS[\"Up\",UP]]],AUTHORITY[\"EPSG\",\"7405\"]]";
  WKTCoordinateSystemPtr cs = WKTParser(text);
  ASSERT_TRUE(cs);
  const auto& c = dynamic_cast<const WKTCompdCS&>(*cs);
  ASSERT_TRUE(c.authority);
  // The text holds several authorities; 7405 follows the close of the inner compound system and
  // therefore belongs to the outer one.
  EXPECT_EQ(c.authority->code, UTF8String("7405"));
  const auto& p = dynamic_cast<const WKTProjectedCS&>(*c.head);
  EXPECT_EQ(p.Kind(), WKTCoordinateSystem::eProjectedCS);
  EXPECT_EQ(p.geographicCS.datum.toWGS84.x[1], -111.0);
  EXPECT_EQ(p.geographicCS.datum.spheroid.authority->code, UTF8String("7001"));
  ASSERT_EQ(p.parameters.size(), 2u);
  EXPECT_EQ(p.parameters[1].name, UTF8String("b"));
  EXPECT_EQ(p.parameters[1].value, -2.0);
  // Axes form an optional pair, so presence is asserted before either member is read.
  ASSERT_TRUE(p.axes);
  EXPECT_EQ(p.axes->first.direction, WKTAxis::EAST);
  EXPECT_EQ(p.axes->second.direction, WKTAxis::NORTH);
  EXPECT_EQ(p.authority->code, UTF8String("27700"));
  // The metre unit has no authority of its own; the 9108 seen earlier belongs to the angular unit
  // inside the nested geographic system.
  EXPECT_FALSE(p.unit.authority);

  // The tail may itself be compound, so a chain of systems is reached by descending through head
  // and tail.
  const auto& inner = dynamic_cast<const WKTCompdCS&>(*c.tail);
  const auto& g2 = dynamic_cast<const WKTGeographicCS&>(*inner.head);
  for (double v : g2.datum.toWGS84.x) EXPECT_TRUE(std::isnan(v));  // not the earlier datum's shifts
  EXPECT_FALSE(g2.unit.authority);
  EXPECT_FALSE(inner.authority);
  const auto& v = dynamic_cast<const WKTVertCS&>(*inner.tail);
  EXPECT_EQ(v.datum.datumType, 2005.0);
  ASSERT_TRUE(v.axis);
  EXPECT_EQ(v.axis->direction, WKTAxis::UP);
}

TEST(WKTTest, FittedSystemWithTransforms) {
  // The second transform nests two deep: a passthrough around an inverse around a parameter
  // transform that has no parameters, which is allowed.
  const std::string text =
      "FITTED_CS[\"f\",CONCAT_MT[PARAM_MT[\"Affine\",PARAMETER[\"elt_0_0\",2]], "
      "PASSTHROUGH_MT[-3,INVERSE_MT[PARAM_MT[\"x\"]]]],LOCAL_CS[\"l\",LOCAL_DATUM[\"d\",7],UNIT[\"m\",1],"
      "AXIS[\"x\",EAST]]]";
  WKTCoordinateSystemPtr cs = WKTParser(text);
  ASSERT_TRUE(cs);
  const auto& f = dynamic_cast<const WKTFittedCS&>(*cs);
  const auto& concat = dynamic_cast<const WKTConcatMT&>(*f.toBase);
  // The size is asserted first because the indexing below is unchecked.
  ASSERT_EQ(concat.transforms.size(), 2u);
  const auto& affine = dynamic_cast<const WKTParameterMT&>(*concat.transforms[0]);
  EXPECT_EQ(affine.className, UTF8String("Affine"));
  EXPECT_EQ(affine.parameters.at(0).value, 2.0);
  const auto& pass = dynamic_cast<const WKTPassthroughMT&>(*concat.transforms[1]);
  EXPECT_EQ(pass.Kind(), WKTMathTransform::ePassthroughMT);
  EXPECT_EQ(pass.index, -3);
  EXPECT_EQ(pass.transform->Kind(), WKTMathTransform::eInvMT);
  const auto& local = dynamic_cast<const WKTLocalCS&>(*f.base);
  EXPECT_EQ(local.datum.datumType, 7.0);
  EXPECT_EQ(local.axes.size(), 1u);
  // 4294967296 is 2^32, one more than 32 unsigned bits can hold. The index must be refused, not
  // wrapped to 0.
  EXPECT_FALSE(Parses("FITTED_CS[\"f\",PASSTHROUGH_MT[4294967296,PARAM_MT[\"x\"]],"
                      "LOCAL_CS[\"l\",LOCAL_DATUM[\"d\",7],UNIT[\"m\",1],AXIS[\"x\",EAST]]]"));
}

TEST(WKTTest, DeepNestingIsRefused) {
  // Opens and closes the same number of brackets, so depth is the only reason for a refusal. Two
  // levels give INVERSE_MT[INVERSE_MT[PARAM_MT["x"]]] as the transform.
  auto nested = [](int levels) {
    std::string text = "FITTED_CS[\"f\",";
    for (int i = 0; i < levels; ++i) text += "INVERSE_MT[";
    text += "PARAM_MT[\"x\"]";
    for (int i = 0; i < levels; ++i) text += "]";
    return text + ",LOCAL_CS[\"l\",LOCAL_DATUM[\"d\",0],UNIT[\"m\",1],AXIS[\"x\",EAST]]]";
  };
  EXPECT_TRUE(Parses(nested(10)));
  try {
    // Depth must end in a WKTError before the nesting can exhaust the call stack; 10 levels are
    // accepted above.
    WKTParser(nested(200000));
    FAIL() << "no exception";
  } catch (const WKTError& e) {
    EXPECT_STREQ(e.what(), "WKTError: WKT text is nested too deeply");
  }
  std::string compound;
  // These brackets are never closed. Unclosed text normally gives an empty pointer, so the
  // expected exception shows that depth is checked on the way down, before the end of the text is
  // reached.
  for (int i = 0; i < 200000; ++i) compound += "COMPD_CS[\"c\",";
  EXPECT_THROW(WKTParser(compound), WKTError);
}

TEST(WKTTest, NumbersOutOfRange) {
  // Numbers beyond the range of double do not make the text invalid: too large becomes infinity
  // and too small becomes zero, each keeping its sign.
  WKTCoordinateSystemPtr cs = WKTParser(
      "GEOGCS[\"g\",DATUM[\"d\",SPHEROID[\"s\",1e999,-1e-999]],PRIMEM[\"p\",-2e400],UNIT[\"u\",1]]");
  ASSERT_TRUE(cs);
  const auto& g = dynamic_cast<const WKTGeographicCS&>(*cs);
  EXPECT_EQ(g.datum.spheroid.a, std::numeric_limits<double>::infinity());
  EXPECT_EQ(g.datum.spheroid.invF, 0.0);
  // Negative zero compares equal to 0.0, so the sign needs its own check.
  EXPECT_TRUE(std::signbit(g.datum.spheroid.invF));
  EXPECT_EQ(g.primeMeridian.longitude, -std::numeric_limits<double>::infinity());
}

TEST(WKTTest, ErrorTexts) {
  EXPECT_STREQ(WKTError(0).what(), "WKTError: WKT name string is not quoted");
  // A code without a message of its own falls back to a general text.
  EXPECT_STREQ(WKTError(7).what(), "WKTError: unknown error");
}

TEST(WKTTest, SelfTestRaisesNoAssertion) {
  // Capture has to start before the self-test runs, and fetching the text ends it. Since the
  // output is hidden meanwhile, the report is added to the failure message.
  testing::internal::CaptureStderr();
  EXPECT_EQ(TestCollector::RunTestsCounting(nullptr, "TestWKT"), 0u);
  const std::string report = testing::internal::GetCapturedStderr();
  // The count alone is not enough; the report must not mention the parser's source path either.
  EXPECT_EQ(report.find("Core/src/WKT"), std::string::npos) << report;
}

}  // namespace
