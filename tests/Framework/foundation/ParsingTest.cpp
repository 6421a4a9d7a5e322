/*
 * Runs the Parsing functions on sample texts, from whitespace counting, splitting and lists to
 * numbers, booleans, angles and coordinates. Outputs mostly start at a known value, so a test can
 * tell whether a refused text was still written. Tables of RealCase rows feed CheckReals, which
 * takes the parser as a function pointer and so serves both Double and DMS. The last test calls
 * the angle parser from four threads at once.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <thread>
#include <vector>

#include "Parsing.h"
#include "TestStuff.h"

namespace {

using S = UTF8String;

// A text, whether the parser accepts it and the value it gives.
struct RealCase {
  const char* text;
  bool ok;
  double value;
};

// Taking the table as an array reference lets N be deduced, so a row can be added without touching
// a count.
template <std::size_t N>
void CheckReals(bool (*parse)(const S&, double&), const RealCase (&cases)[N]) {
  for (const RealCase& c : cases) {
    // No row in the tables expects 99, so accepted text that wrote nothing would fail.
    double x = 99;
    EXPECT_EQ(parse(S(c.text), x), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(x, c.value) << c.text;
    }
  }
}

TEST(Parsing, RegisteredSelfTestsPass) {
  for (const char* name : {"TestRemoveWhitespace", "TestSplit", "TestInt", "TestUnsigned", "TestDouble", "TestDMS",
                           "TestDMSLatitude", "TestDMSLongitude"}) {
    std::vector<std::string> failures;
    EXPECT_EQ(TestCollector::RunTestsCounting(&failures, name), 0u) << name << ": "
                                                                     << (failures.empty() ? "" : failures[0]);
    // Asked separately, since a count of zero failures does not show by itself that a test of this
    // name exists.
    EXPECT_TRUE(TestCollector::IsRegistered(name)) << name;
  }
}

TEST(Parsing, BenchmarksAreRegisteredAndRun) {
  std::vector<std::string> names;
  for (const auto& entry : BenchmarkCollector::Registered()) {
    const std::string name = entry.name;
    if (name != "BenchSScanF" && name != "BenchSpirit") continue;
    names.push_back(name);
    EXPECT_GE(entry.benchmark(), 0.0) << name;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"BenchSScanF", "BenchSpirit"}));
  double x = 0;
  EXPECT_TRUE(Parsing::DMS(UTF8String("12/34/56"), x));  // the parser is still usable afterwards
  EXPECT_DOUBLE_EQ(x, 12 + 34.0 / 60 + 56.0 / 3600);
}

TEST(Parsing, WhiteCounts) {
  // Byte offsets: 0 space, 1 tab, 2-3 no-break space, 4 x, 5-6 no-break space, 7 space. The
  // leading count takes an exclusive end, while the trailing count starts at the last byte itself,
  // so text + 7 gives 1 + 2 = 3.
  const char text[] = " \t\xc2\xa0x\xc2\xa0 ";
  EXPECT_EQ(Parsing::LeadingWhiteCount(text, nullptr), 4u);
  EXPECT_EQ(Parsing::LeadingWhiteCount(text, text + 3), 2u);  // half a no-break space does not count
  EXPECT_EQ(Parsing::LeadingWhiteCount(text + 2, text + 2), 0u);
  EXPECT_EQ(Parsing::TrailingWhiteCount(text + 7, text), 3u);
  EXPECT_EQ(Parsing::TrailingWhiteCount(text + 7, text + 6), 1u);  // its first byte lies before `first`
  EXPECT_EQ(Parsing::TrailingWhiteCount(text, text + 1), 0u);
  EXPECT_EQ(Parsing::TrailingWhiteCount(text + 1, text), 2u);
  S tagged("  x ");
  tagged.SetTag(9);
  EXPECT_EQ(Parsing::RemoveWhitespace(tagged, true, true).Tag(), 9u);
}

TEST(Parsing, SplitAndList) {
  std::vector<S> pieces{S("stale")};
  Parsing::Split(S(","), pieces, S(","));
  EXPECT_TRUE(pieces.empty());
  S text("a\xc2\xb0;b");  // a separator byte that also occurs inside a character
  Parsing::Split(text, pieces, S("\xb0"));
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0], S("a\xc2"));

  std::vector<int> values;
  EXPECT_TRUE(Parsing::List(S("1,2,3;4;5,6"), S(",;"), Parsing::Int, std::back_inserter(values)));
  EXPECT_EQ(values, (std::vector<int>{1, 2, 3, 4, 5, 6}));
  values.clear();
  // The x stops the list: the four values before it stay in the output and 6 is not reached.
  EXPECT_FALSE(Parsing::List(S("1,2,3;4;x,6"), S(",;"), Parsing::Int, std::back_inserter(values)));
  EXPECT_EQ(values, (std::vector<int>{1, 2, 3, 4}));
  values.clear();
  EXPECT_TRUE(Parsing::List(S(" ;, "), S(",;"), Parsing::Int, std::back_inserter(values)));
  EXPECT_TRUE(values.empty());
  std::vector<double> reals;
  EXPECT_TRUE(Parsing::List<double>(S("1.5 -2e1"), S(" "), Parsing::Double, std::back_inserter(reals)));
  EXPECT_EQ(reals, (std::vector<double>{1.5, -20}));
  std::vector<S> names;
  EXPECT_TRUE(Parsing::List<S>(S("Coast.vmap; Rivers.vmap"), S(";"), Parsing::Identity, std::back_inserter(names)));
  EXPECT_EQ(names, (std::vector<S>{S("Coast.vmap"), S("Rivers.vmap")}));
}

TEST(Parsing, Numbers) {
  int i = 0;
  EXPECT_TRUE(Parsing::Int(S("+2147483647"), i));
  EXPECT_EQ(i, std::numeric_limits<int>::max());
  EXPECT_TRUE(Parsing::Int(S("-2147483648"), i));
  EXPECT_EQ(i, std::numeric_limits<int>::min());
  i = 5;
  // One above the largest int counts as no match, unlike 12abc below, which writes 12 before it
  // fails. A changed output is therefore no proof of success.
  EXPECT_FALSE(Parsing::Int(S("2147483648"), i));
  EXPECT_EQ(i, 5);  // unmatched text leaves the output alone
  EXPECT_FALSE(Parsing::Int(S("12abc"), i));
  EXPECT_EQ(i, 12);  // the leading number was written
  unsigned u = 0;
  EXPECT_TRUE(Parsing::Unsigned(S("4294967295"), u));
  EXPECT_EQ(u, 4294967295u);
  EXPECT_FALSE(Parsing::Unsigned(S("4294967296"), u));
  EXPECT_FALSE(Parsing::Unsigned(S("+1"), u));

  // A number needs a digit on at least one side of the point, an exponent needs digits of its own,
  // and infinity must be spelled in full. 2.5e-310 lies below the smallest normal double, so it
  // has to survive as a subnormal.
  const RealCase cases[] = {
      {"-INFINITY", true, -HUGE_VAL}, {"+Infinity", true, HUGE_VAL}, {"\xe2\x88\x9e", true, HUGE_VAL},
      {"-\xe2\x88\x9e", true, -HUGE_VAL}, {"5.", true, 5},              {"+.5e+1", true, 5},
      {"1e", false, 0},                 {".", false, 0},              {"e5", false, 0},
      {"1 2", false, 0},                {"0.1", true, 0.1},           {"123456789.123456789", true, 123456789.123456789},
      {"- 1", false, 0},                {"inf", false, 0},            {"2.5e-310", true, 2.5e-310},
  };
  CheckReals(Parsing::Double, cases);
  float f = 0;
  EXPECT_TRUE(Parsing::Float(S(" 0.1 "), f));
  EXPECT_EQ(f, 0.1f);
  f = 3;
  EXPECT_FALSE(Parsing::Float(S("x"), f));
  EXPECT_EQ(f, 3.0f);
}

TEST(Parsing, Bool) {
  for (const char* t : {"1", "true", "TRUE", " Yes ", "y", "Y"}) {
    bool b = false;
    EXPECT_TRUE(Parsing::Bool(S(t), b) && b) << t;
  }
  for (const char* t : {"0", "false", "No", "n"}) {
    bool b = true;
    EXPECT_TRUE(Parsing::Bool(S(t), b) && !b) << t;
  }
  // Words must match whole: t and yess are refused, and 01 is not read as 1. Since b starts true,
  // the second check shows that a refusal does not reset it to false.
  for (const char* t : {"", "2", "yess", "01", "t"}) {
    bool b = true;
    EXPECT_FALSE(Parsing::Bool(S(t), b)) << t;
    EXPECT_TRUE(b) << t;
  }
}

TEST(Parsing, AnglesBeyondTheRegisteredCases) {
  // The sign covers the whole angle, so the second row is -(12 + 30/60) = -12.5. Missing
  // components count as 0, which is why a lone slash is accepted.
  const RealCase cases[] = {
      {"/", true, 0},
      {" - 12 \xc2\xb0 30 ' ", true, -12.5},  // spaces before every token
      {"12\xc2\xb0 30'N", false, 0},           // DMS takes no letter
      {"60'", true, 1},
      {"1\xc2\xb0" "60'", true, 2},            // a component of exactly 60
      {"0.5\xc2\xb0" "0'", true, 0.5},         // a fraction with zero components after it
      {"1e1", true, 10},
      {"12\xc2\xb0" "30", true, 12.5},         // a bare number after the degree sign is minutes
      {"1''", false, 0},
      {"1/2/3/4", false, 0},
      {"--1", false, 0},
  };
  CheckReals(Parsing::DMS, cases);
  double lat = 0;
  EXPECT_TRUE(Parsing::DMSLatitude(S("45\xc2\xb0" "30' s"), lat));
  EXPECT_EQ(lat, -45.5);
  EXPECT_FALSE(Parsing::DMSLatitude(S("100"), lat));
  EXPECT_EQ(lat, 100);  // the value is written although the range check fails
}

TEST(Parsing, Coordinates) {
  // A local type will do because DMSCoordinate works on whatever type it is given. The height
  // member shows that other members stay untouched.
  struct Point {
    double latitude = -1, longitude = -1, height = 7;
  };
  Point p;
  EXPECT_TRUE(Parsing::DMSCoordinate(S("10N, 20E"), p));
  EXPECT_EQ(p.latitude, 10);
  EXPECT_EQ(p.longitude, 20);
  EXPECT_EQ(p.height, 7);
  EXPECT_TRUE(Parsing::DMSCoordinate(S("-10,,20W"), p));
  EXPECT_EQ(p.latitude, -10);
  EXPECT_EQ(p.longitude, -20);
  Point q;
  // A refused text leaves both members alone, in contrast to DMSLatitude, which stores 100 before
  // refusing it.
  for (const char* t : {"10", "10,20,30", "91,0", "0,-181", "10E,20", "10,20N", ""}) {
    EXPECT_FALSE(Parsing::DMSCoordinate(S(t), q)) << t;
    EXPECT_EQ(q.latitude, -1) << t;
    EXPECT_EQ(q.longitude, -1) << t;
  }
}

TEST(Parsing, AngleParserIsSharedSafely) {
  // Each thread parses its own angle many times; the shared parser state must
  // never leak between them.
  std::vector<std::thread> threads;
  // One slot per thread, so the counters need no lock; they are read after the joins.
  std::vector<int> wrong(4, 0);
  const char* texts[] = {"1/2/3", "-45\xc2\xb0" "30'", "70'", "12.25"};
  const double expected[] = {1 + 2.0 / 60 + 3.0 / 3600, -45.5, 70.0 / 60, 12.25};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int k = 0; k < 2000; ++k) {
        double x = 0;
        if (!Parsing::DMS(S(texts[t]), x) || std::fabs(x - expected[t]) > 1e-12) ++wrong[t];
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(wrong[t], 0) << texts[t];
}

}  // namespace
