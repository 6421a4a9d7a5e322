/*
 * Checks the parameter values of projections and the filters that guard them: which input they
 * accept, the text they read and write, their stored records, the array that holds them with two
 * flags apiece, the provider and dependent links, and the distortion specification. Input reaches
 * a value as text or through Set, and its filter may accept, change or replace it. RoundTrip sends
 * an object through an in-memory stream and back, while other tests compare the stream byte by
 * byte or write damaged records by hand. Many cases are rows of a table run by one loop.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "HexBytes.h"
#include "MessageOf.h"
#include "ParserString.h"
#include "ProjectionParameters.h"

namespace {

using ValuePtr = std::shared_ptr<ProjectionParameterValue>;

PersistMemIOBuffer Written(const std::function<void(PersistOStream&)>& write) {
  PersistMemIOBuffer buffer;
  PersistMemOStream os(buffer);
  write(os);
  return buffer;
}

std::vector<uint8_t> Bytes(const PersistMemIOBuffer& b) { return std::vector<uint8_t>(b.fBuffer.begin(), b.fBuffer.end()); }

// InitializeFrom picks the class from the identifier at the head of the data and hands over
// ownership of the new object. AtEnd catches a reader that takes fewer bytes than the writer
// wrote, which comparing objects might not show.
std::unique_ptr<IPersistable> ReadBack(const PersistMemIOBuffer& buffer) {
  PersistMemIStream is(buffer);
  std::unique_ptr<IPersistable> object(IPersistable::InitializeFrom(is));
  EXPECT_TRUE(is.AtEnd());
  return object;
}

std::unique_ptr<IPersistable> RoundTrip(const IPersistable& object) {
  return ReadBack(Written([&](PersistOStream& os) { object.PersistTo(os); }));
}

template <class T>
std::unique_ptr<T> RoundTripAs(const IPersistable& object) {
  std::unique_ptr<IPersistable> back = RoundTrip(object);
  auto* cast = dynamic_cast<T*>(back.get());
  EXPECT_NE(cast, nullptr) << back->GetClassID().c_str();
  // Ownership passes to the pointer returned below; without this release, back would delete the
  // object that the caller has just received.
  back.release();
  return std::unique_ptr<T>(cast);
}

// A filter of positive reals derived from RealFilter, as a projection family would write one.
class TestPositiveScale : public RealFilter {
  VRM_PARAMETER_FILTER_CLASS(TestPositiveScale, RealFilter)
  using RealFilter::Verify;
  // NaN fails as well as zero and negatives, since NaN > 0 is false. The using line above keeps
  // the inherited overloads visible, which these two overrides would otherwise hide.
  bool Verify(const double& v) const override { return v > 0; }
  // A refused number is replaced, not just reported: Verify(-1, &x) returns false and leaves 1.0
  // in x. The output is written in both cases, so corrected must not be null.
  bool Verify(const double& v, double* corrected) const override {
    const bool ok = Verify(v);
    *corrected = ok ? v : 1.0;
    return ok;
  }
};
VRM_REGISTER_PERSISTABLE_CLASS(TestPositiveScale, "TestPositiveScale");

// The names go in before Pick, because a pick at or beyond the number of choices is ignored and
// would leave choice 0 picked.
ValuePtr Enumeration(std::initializer_list<const char*> names, uint16_t pick) {
  auto e = std::make_shared<EnumerationParameterValue>("Perspective");
  for (const char* name : names) *e += name;
  e->Pick(pick);
  return e;
}

// The entries of checked are indexes into names, counted from 0, so Union({"A", "B", "C"}, {0, 2})
// has A and C checked. They are set after the names because an index needs an existing choice.
ValuePtr Union(std::initializer_list<const char*> names, const std::vector<uint16_t>& checked) {
  auto u = std::make_shared<UnionParameterValue>("Options");
  for (const char* name : names) *u += name;
  for (uint16_t i : checked) u->SetChoiceChecked(i, true);
  return u;
}

}  // namespace

// ---------------------------------------------------------------------------
// Filters

TEST(ParameterFilters, VerdictsAndKeptValues) {
  const double nan = vrm::Nan;
  struct Row {
    const char* name;
    std::function<std::pair<bool, double>()> verify;  // verdict and kept value
    bool accepted;
    double kept;
  };
  // The filter is taken by reference so that a derived filter keeps its own Verify; a copy as
  // DegreesFilter would lose it. The closures run in the loop at the end, so the filters have to
  // live until then, as the locals below do.
  auto degrees = [](const DegreesFilter& f, double v) {
    return [&f, v] {
      // Starts at a number that no degrees row expects, so a filter that fails to write its output
      // shows up as a wrong kept value.
      vrm::Degrees kept(-1);
      const bool ok = f.Verify(vrm::Degrees(v), &kept);
      return std::make_pair(ok, kept.Value());
    };
  };
  auto real = [](const RealFilter& f, double v) {
    return [&f, v] {
      double kept = -1;
      const bool ok = f.Verify(v, &kept);
      return std::make_pair(ok, kept);
    };
  };
  auto character = [](uint32_t v) {
    return [v] {
      uint32_t kept = 7;
      const bool ok = CharacterFilter().Verify(v, &kept);
      return std::make_pair(ok, double(kept));
    };
  };
  auto radians = [](double v) {
    return [v] {
      vrm::Radians kept(-1);
      const bool ok = RadiansFilter().Verify(vrm::Radians(v), &kept);
      return std::make_pair(ok, kept.Value());
    };
  };
  const DegreesFilter plain;
  const StandardParallelFilter parallel;
  const StandardParallelWithPolesFilter poles;
  const ParametricFilter parametric;
  const RealFilter plainReal;
  // Angles outside -180 to 180 are brought back by full turns: 190 becomes -170 and 540 becomes
  // -180, yet 180 and -180 both stay as given. A refused number is replaced by a fixed one of its
  // filter: 45 for the standard parallels, 0 for plain numbers and 1 for characters. The limits
  // are inclusive for the parametric filter and for the parallels with poles, but 90 itself is
  // refused by the plain standard parallel.
  const Row rows[] = {
      {"character below 0x1FFFFF", character(0x1FFFFE), true, 0x1FFFFE},
      {"character 0x1FFFFF", character(0x1FFFFF), false, 1},
      {"parametric 0", real(parametric, 0), true, 0},
      {"parametric 1", real(parametric, 1), true, 1},
      {"parametric -0.0001", real(parametric, -0.0001), false, 0},
      {"parametric 1.0001", real(parametric, 1.0001), false, 0},
      {"parametric NaN", real(parametric, nan), false, 0},
      {"real NaN", real(plainReal, nan), false, 0},
      {"degrees 190", degrees(plain, 190), true, -170},
      {"degrees -190", degrees(plain, -190), true, 170},
      {"degrees 180", degrees(plain, 180), true, 180},
      {"degrees -180", degrees(plain, -180), true, -180},
      {"degrees 540", degrees(plain, 540), true, -180},
      {"degrees NaN", degrees(plain, nan), false, 0},
      {"radians pi", radians(vrm::pi), true, vrm::pi},
      {"radians 3pi/2", radians(3 * vrm::pi / 2), true, -vrm::pi / 2},
      {"standard parallel 90", degrees(parallel, 90), false, 45},
      {"standard parallel -90", degrees(parallel, -90), false, 45},
      {"standard parallel 89.999", degrees(parallel, 89.999), true, 89.999},
      {"with poles 90", degrees(poles, 90), true, 90},
      {"with poles -90", degrees(poles, -90), true, -90},
      {"with poles 90.5", degrees(poles, 90.5), false, 45},
  };
  for (const Row& row : rows) {
    const auto [ok, kept] = row.verify();
    EXPECT_EQ(ok, row.accepted) << row.name;
    EXPECT_EQ(kept, row.kept) << row.name;
  }
}

// Points behave differently from single numbers: a refused one leaves the output untouched instead
// of replacing it. A longitude of 400 is accepted and not wrapped, and NaN in any part refuses the
// point, even in the longitude at a pole, where it makes no difference to the place.
TEST(ParameterFilters, PointsAreKeptOnlyWhenAccepted) {
  SphericalDegrees kept(1, 2, 3);
  EXPECT_TRUE(SphericalFilter().Verify(SphericalDegrees(90, 400, 0), &kept));
  EXPECT_EQ(kept.latitude, 90);
  EXPECT_EQ(kept.longitude, 400);
  EXPECT_EQ(kept.height, 0);
  for (const SphericalDegrees& bad : {SphericalDegrees(91, 0, 0), SphericalDegrees(0, vrm::Nan, 0),
                                      SphericalDegrees(90, vrm::Nan, 0), SphericalDegrees(0, 0, vrm::Nan)}) {
    kept = SphericalDegrees(1, 2, 3);
    EXPECT_FALSE(SphericalFilter().Verify(bad, &kept)) << bad;
    EXPECT_EQ(kept, SphericalDegrees(1, 2, 3));
  }
  Vector2 vector(5, 6);
  EXPECT_FALSE(CartesianFilter().Verify(Vector2(1, vrm::Nan), &vector));
  EXPECT_EQ(vector, Vector2(5, 6));
}

// The result depends on which filter stands on the left, and not in the same way for both
// families. Among reals the derived filter equals the plain one only when it stands on the left;
// among degrees only when it stands on the right. Swapping the operands therefore changes the
// answer.
TEST(ParameterFilters, EqualityLooksAtTheOtherFiltersClass) {
  // Values hold their filters as the root class, and compare them so.
  const RealFilter realFilter;
  const ParametricFilter parametricFilter;
  const RealFilter& real = realFilter;
  const RealFilter& parametric = parametricFilter;
  EXPECT_FALSE(real == parametric);
  EXPECT_TRUE(parametric == real);
  EXPECT_TRUE(real != parametric);
  const DegreesFilter degreesFilter;
  const StandardParallelFilter parallelFilter;
  const StandardParallelWithPolesFilter polesFilter;
  const DegreesFilter& degrees = degreesFilter;
  const DegreesFilter& parallel = parallelFilter;
  const DegreesFilter& poles = polesFilter;
  EXPECT_FALSE(parallel == degrees);
  EXPECT_TRUE(degrees == parallel);
  EXPECT_FALSE(poles == parallel);
  EXPECT_TRUE(parallel == parallel);
  // A clone keeps the derived class behind the root class's pointer.
  std::shared_ptr<DegreesFilter> clone = parallelFilter.Clone();
  EXPECT_EQ(typeid(*clone), typeid(StandardParallelFilter));
}

// ---------------------------------------------------------------------------
// Text forms

TEST(ParameterValues, RetrieveTable) {
  struct Row {
    const char* name;
    std::function<ValuePtr()> make;
    const char* text;
    bool ok;
    // Counted in characters, not UTF-8 bytes: U+2212 followed by 5 takes four bytes but moves the
    // mark by 2. Many failed reads leave the mark at 0, but an unknown enumeration name has been
    // read whole by then and leaves it at 17.
    int64_t mark;
    const char* stored;  // Store() afterwards
  };
  auto string = [](const char* s) { return [s] { return ValuePtr(new StringParameterValue("UTM Zone", s)); }; };
  auto boolean = [](bool b) { return [b] { return ValuePtr(new BooleanParameterValue("Flag", b)); }; };
  auto whole = [] { return ValuePtr(new WholeParameterValue("Count", 7)); };
  auto integer = [] { return ValuePtr(new IntegerParameterValue("Offset", 7)); };
  auto real = [](double v) { return [v] { return ValuePtr(new RealParameterValue("Height", v)); }; };
  auto cartesian = [](double x, double y) {
    return [x, y] { return ValuePtr(new CartesianParameterValue("Offset", Vector2(x, y))); };
  };
  auto perspective = [] { return Enumeration({"Antipodal", "From ⅖R"}, 0); };
  auto options = [](std::vector<uint16_t> checked) {
    return [checked] { return Union({"A", "B", "C"}, checked); };
  };
  // A false result does not mean that the value is unchanged: "[3, 4" fails for want of a bracket
  // yet leaves 3 and 4, and "union{A,C}" has checked A before it stops at the missing space.
  // Reading can also succeed on part of a text: "trueish" takes 4 letters, and "1,2345" takes just
  // the 1, because a grouping comma needs exactly three digits after it. "1e19" is refused because
  // it exceeds 2^63, about 9.22e18.
  const Row rows[] = {
      {"nil, empty text", [] { return ValuePtr(new NilParameterValue("Nil")); }, "", true, 0, ""},
      {"nil, any text", [] { return ValuePtr(new NilParameterValue("Nil")); }, "abc", true, 0, ""},
      {"string, then more words", string("old"), "\"a b\" more", true, 5, "\"a b\""},
      {"string without closing quote", string("old"), "\"abc", false, 0, "\"old\""},
      {"static text drops what it reads", [] { return ValuePtr(new StaticTextParameterValue("Note", "keep")); },
       " \"other\"", true, 8, "\"keep\""},
      {"boolean after a blank", boolean(false), " true", false, 0, "False"},
      {"boolean TRUE", boolean(false), "TRUE", true, 4, "True"},
      {"boolean leaves letters unread", boolean(false), "trueish", true, 4, "True"},
      {"boolean False", boolean(true), "False", true, 5, "False"},
      {"boolean other word", boolean(true), "yes", false, 0, "True"},
      {"character at the mark", [] { return ValuePtr(new CharacterParameterValue("Letter")); }, "xyz", true, 0, "x"},
      {"whole beyond 32 bits", whole, "4294967297", false, 0, "7"},
      {"whole at the 32-bit limit", whole, "4294967295", true, 10, "4294967295"},
      {"whole, no number", whole, "x", false, 0, "7"},
      {"integer below 32 bits", integer, "-2147483649", false, 0, "7"},
      {"integer with U+2212", integer, "\u22125", true, 2, "-5"},
      // A value must survive its own text: "***" and magnitudes Store cannot write are not read.
      {"real ***", real(3), "***", false, 0, "3.0"},
      {"real beyond 2^63", real(3), "1e19", false, 0, "3.0"},
      {"real at 2^63", real(3), "-9223372036854775808", true, 20, "-9,223,372,036,854,775,808.0"},
      {"real, letters", real(3), "abc", false, 0, "3.0"},
      {"real, percent", real(3), "50%", true, 3, "0.5"},
      {"real, grouped", real(0), "1,234.5", true, 7, "1,234.5"},
      {"real, grouped twice", real(0), "-1,234,567.25e0", true, 15, "-1,234,567.25"},
      {"real, four digits after the comma", real(0), "1,2345", true, 1, "1.0"},
      {"real, two digits after the comma", real(0), "12,34", true, 2, "12.0"},
      {"radians, radian mark", [] { return ValuePtr(new RadiansParameterValue("Angle")); }, "\u00ae1.0", true, 4,
       "\u00ae1.0"},
      {"degrees, radian mark", [] { return ValuePtr(new DegreesParameterValue("Angle")); }, "\u00ae2", true, 2,
       "2\u00b0"},
      {"radians, ***", [] { return ValuePtr(new RadiansParameterValue("Angle", 1)); }, "\u00ae***", false, 0,
       "\u00ae1.0"},
      {"radians beyond 2^63", [] { return ValuePtr(new RadiansParameterValue("Angle", 1)); }, "\u00ae1e19", false, 0,
       "\u00ae1.0"},
      {"radians of degrees beyond 2^63", [] { return ValuePtr(new RadiansParameterValue("Angle", 1)); },
       "600000000000000000000", false, 0, "\u00ae1.0"},
      {"degrees beyond 2^63 are written whole", [] { return ValuePtr(new DegreesParameterValue("Angle")); },
       "600000000000000000000", true, 21, "600000000000000000000\u00b0"},
      {"latitude without a digit to sign", [] { return ValuePtr(new LatitudeParameterValue("Latitude")); },
       "-0.0000000000001", true, 16, "0\u00b0"},
      {"degrees, blanks only", [] { return ValuePtr(new DegreesParameterValue("Angle", 5)); }, "  ", false, 0,
       "5\u00b0"},
      {"cartesian", cartesian(0, 0), " [1.5, -2.0]", true, 12, "[1.5, -2.0]"},
      {"cartesian, letters for a number", cartesian(1, 1), "[abc, 2]", false, 0, "[***, ***]"},
      {"cartesian, no closing bracket", cartesian(1, 1), "[3, 4", false, 0, "[3.0, 4.0]"},
      {"spherical point", [] { return ValuePtr(new SphericalPointParameterValue("Anchor")); }, "(10N, 20W)", true,
       10, "(10\u00b0N, 20\u00b0W)"},
      {"enumeration, blanks before name and brace", perspective, "  enumeration {From ⅖R}", true, 23,
       "enumeration{From ⅖R}"},
      {"enumeration, unknown name", perspective, "enumeration{Nope}", false, 17, "enumeration{Antipodal}"},
      {"enumeration, no closing brace", perspective, "enumeration{From", false, 0, "enumeration{Antipodal}"},
      {"enumeration, other type name", perspective, "union{Antipodal}", false, 0, "enumeration{Antipodal}"},
      {"union adds to the checked", options({0, 2}), "union{B}", true, 8, "union{A, B, C}"},
      {"union without a space fails after the first", options({}), "union{A,C}", false, 0, "union{A}"},
      {"union, nothing", options({0, 2}), "union{}", true, 7, "union{A, C}"},
      {"union, unknown names ignored", options({}), "union{X, C}", true, 11, "union{C}"},
      {"union, no closing brace", options({}), "union{A, ", false, 0, "union{A}"},
  };
  for (const Row& row : rows) {
    ValuePtr value = row.make();
    ParserString text{UTF8String(row.text)};
    EXPECT_EQ(value->Retrieve(text), row.ok) << row.name;
    EXPECT_EQ(text.GetMark(), row.mark) << row.name;
    EXPECT_EQ(value->Store().Units(), row.stored) << row.name;
  }
}

// What Retrieve accepts, Store writes as a text that Retrieve reads back to the same
// double (where the places hold it) and that Store then writes again unchanged.
TEST(ParameterValues, StoredTextsReadBack) {
  struct Row {
    std::function<ValuePtr()> make;
    const char* text;
    const char* stored;
    bool exact;  // the places hold the value
  };
  // The starting 7 is in no expected text, so a Retrieve that returned true without storing
  // anything would be noticed.
  const auto real = [] { return ValuePtr(new RealParameterValue("Height", 7)); };
  const auto radians = [] { return ValuePtr(new RadiansParameterValue("Angle", 7)); };
  // 9007199254740993 is 2^53 + 1, which a double cannot hold, so it rounds to the number ending in
  // 992, and the written text must read back to that double. 99999.46 shows the twelve decimals
  // that are written, the last of which exposes the double's own error. A magnitude such as 1e-300
  // vanishes in twelve places and comes out as 0.0, so exact is false there.
  const Row rows[] = {
      {real, "9223372036854775808", "9,223,372,036,854,775,808.0", true},
      {real, "-9,223,372,036,854,775,808", "-9,223,372,036,854,775,808.0", true},
      {real, "9007199254740993", "9,007,199,254,740,992.0", true},
      {real, "99999.46", "99,999.460000000006", true},
      {real, "0.1", "0.1", true},
      {real, "-0", "0.0", true},
      {real, "1e-300", "0.0", false},
      {real, "4.9406564584124654e-324", "0.0", false},
      {real, "-4.9406564584124654e-324", "0.0", false},
      {radians, "\u00ae9223372036854775808", "\u00ae9223372036854775808.0", true},
      {radians, "\u00ae-0.3", "\u00ae-0.3", true},
      {radians, "\u00ae1e-300", "\u00ae0.0", false},
  };
  for (const Row& row : rows) {
    ValuePtr value = row.make();
    ParserString text{UTF8String(row.text)};
    ASSERT_TRUE(value->Retrieve(text)) << row.text;
    const UTF8String stored = value->Store();
    EXPECT_EQ(stored.Units(), row.stored) << row.text;
    ValuePtr back = row.make();
    ParserString again(stored);
    ASSERT_TRUE(back->Retrieve(again)) << row.text;
    EXPECT_TRUE(again.EndOfMark()) << row.text;
    if (row.exact) EXPECT_TRUE(*back == *value) << row.text;
    EXPECT_EQ(back->Store().Units(), row.stored) << row.text;
  }
}

TEST(ParameterValues, StoreTable) {
  const auto real = [](double v) { return RealParameterValue("Height", v); };
  struct Row {
    UTF8String got;
    const char* expected;
  };
  UTF8String x, y;
  // Fills x and y before the table is built, as the rows copy them. With one decimal -0.25 becomes
  // -0.3: the half is rounded away from zero.
  CartesianParameterValue("Offset", Vector2(1234.5, -0.25)).Write(1, x, y);
  // The precision text gives the most decimals, not a fixed number: 2.0 with "3" is still "2.0".
  // With 0 the point goes too, and "x1", which does not begin with a number, gives the same text
  // as "0". The false in Write(1, false) leaves out the grouping commas.
  const Row rows[] = {
      {real(1234.5).Store(), "1,234.5"},
      {real(2.0).Store(UTF8String("3")), "2.0"},
      {real(2.4).Store(UTF8String("0")), "2"},
      {real(2.4).Store(UTF8String("x1")), "2"},
      {real(1234.5).Write(1, false), "1234.5"},
      {RadiansParameterValue("Angle", 1).Store(UTF8String("1")), "\u00ae1.0"},
      {RadiansParameterValue("Angle", 1).Write(1), "1.0"},
      {DegreesParameterValue("Angle", 10.5).Store(), "10\u00b030\u00b4"},
      {CartesianParameterValue("Offset", Vector2(1.5, -2)).Store(UTF8String("1")), "[1.5, -2.0]"},
      {x, "1,234.5"},
      {y, "-0.3"},
      {StringParameterValue("Name", "a b").Store(), "\"a b\""},
      {CharacterParameterValue("Letter", 0x2156).Store(), "\u2156"},
      {IntegerParameterValue("Offset", -12).Write(), "-12"},
      {EnumerationParameterValue("Empty").Store(), "enumeration{}"},
      {Union({"A", "B", "C"}, {0, 2})->Store(), "union{A, C}"},
  };
  for (const Row& row : rows) EXPECT_EQ(row.got.Units(), row.expected);

  // A precision text above 255 is 255; latitudes default to 8 decimals, degrees to 12.
  const RealParameterValue third("Third", 1.0 / 3);
  EXPECT_EQ(third.Store(UTF8String("1000")), third.Store(255));
  const double angle = 10.123456789012345;
  EXPECT_EQ(LatitudeParameterValue("Parallel", angle).Store(), vrm::Degrees(angle).Store(8));
  EXPECT_EQ(DegreesParameterValue("Angle", angle).Store(), vrm::Degrees(angle).Store(12));
  EXPECT_NE(vrm::Degrees(angle).Store(8), vrm::Degrees(angle).Store(12));
}

TEST(ParameterValues, ReadTakesOneWholeTextThroughTheFilter) {
  CharacterParameterValue letter("Letter");
  EXPECT_EQ(letter.Get(), 65u);
  struct CharacterRow {
    const char* text;
    bool ok;
    uint32_t held;
  };
  // The rows share one value, so a refused row must show what the row before it left: "" and "ab"
  // both keep the tab. Blanks around a letter are dropped, but a text of nothing but blanks gives
  // its first character.
  for (const CharacterRow& row : std::initializer_list<CharacterRow>{
           {"  x  ", true, 'x'}, {"   ", true, ' '}, {"\t ", true, '\t'}, {"", false, '\t'}, {"ab", false, '\t'}}) {
    EXPECT_EQ(letter.Read(row.text), row.ok) << row.text;
    EXPECT_EQ(letter.Get(), row.held) << row.text;
  }

  DegreesParameterValue angle("Angle", 5);
  EXPECT_TRUE(angle.Read("  12.5  "));
  EXPECT_EQ(angle.Get(), 12.5);
  EXPECT_TRUE(angle.Read("200"));  // accepted and wrapped
  EXPECT_EQ(angle.Get(), -160);
  // Read wants the whole text used up, apart from blanks around it, whereas Retrieve may leave the
  // rest unread, as it does with "trueish". The text fails as a number, so the angle keeps its
  // -160.
  EXPECT_FALSE(angle.Read("12abc"));
  EXPECT_EQ(angle.Get(), -160);
  LatitudeParameterValue parallel("Standard parallel", 30, std::make_shared<StandardParallelFilter>());
  // Here the text is a good number and the filter refuses it, so the result is false but the value
  // becomes the filter's replacement, 45, not the earlier 30.
  EXPECT_FALSE(parallel.Read("90"));
  EXPECT_EQ(parallel.Get(), 45);

  WholeParameterValue count("Count", 3);
  EXPECT_FALSE(count.Read("4294967297"));
  EXPECT_EQ(count.Get(), 3u);
  RealParameterValue height("Height");
  EXPECT_TRUE(height.Read(" 1,234.5 "));
  EXPECT_EQ(height.Get(), 1234.5);

  CartesianParameterValue offset("Offset");
  // Both texts must be good before either number is stored: the valid "1" does not reach the value
  // when "2xyz" fails.
  EXPECT_FALSE(offset.Read("1", "2xyz"));
  EXPECT_EQ(offset.Get(), Vector2(0, 0));
  EXPECT_TRUE(offset.Read("1,234.5", " 2 "));
  EXPECT_EQ(offset.Get(), Vector2(1234.5, 2));

  SphericalPointParameterValue anchor("Anchor");
  // A letter S makes the latitude negative, so 10S is held as -10. A sign together with a letter
  // is refused, as the next Read shows with "-10S".
  EXPECT_TRUE(anchor.Read("10S", "20E "));
  EXPECT_EQ(anchor.Get(), SphericalDegrees(-10, 20, 0));
  EXPECT_FALSE(anchor.Read("-10S", "20E"));
  UTF8String latitude, longitude;
  anchor.Write(0, latitude, longitude);
  EXPECT_EQ(latitude.Units(), "10\u00b0S");
  EXPECT_EQ(longitude.Units(), "20\u00b0E");
}

TEST(ParameterValues, AnglesInTheirUnits) {
  // The distance is given in radians but held in degrees: 1 radian is 180/pi, or
  // 57.29577951308232.
  EXPECT_EQ(ArcDistanceParameterValue("Distance", vrm::Radians(1)).Get().Value(), 57.29577951308232);
  RadiansParameterValue angle("Angle");
  // A bare number is taken as degrees even by a value that holds radians, so 90 becomes pi/2. A
  // text with the radian mark, such as Store writes, is read as radians, so 1 comes back as 1 and
  // not as pi/180.
  ParserString ninety{UTF8String("90")};
  ASSERT_TRUE(angle.Retrieve(ninety));
  EXPECT_EQ(angle.Get().Value(), 1.5707963267948966);
  ParserString stored{RadiansParameterValue("Angle", 1).Store(UTF8String("1"))};
  ASSERT_TRUE(angle.Retrieve(stored));
  EXPECT_EQ(angle.Get().Value(), 1.0);
}

TEST(ParameterValues, SetGoesThroughTheFilter) {
  RealParameterValue fraction("Fraction", 0.5, std::make_shared<ParametricFilter>());
  // The result says that 2 was refused, while the value has become 0, the parametric filter's
  // replacement. A caller that wants the old 0.5 back has to keep it itself. The Cartesian offset
  // below differs: its filter replaces nothing, so (1, 2) stays.
  EXPECT_FALSE(fraction.Set(2));
  EXPECT_EQ(fraction.Get(), 0);
  DegreesParameterValue angle("Angle");
  EXPECT_TRUE(angle.Set(190));
  EXPECT_EQ(angle.Get(), -170);
  CartesianParameterValue offset("Offset", Vector2(1, 2));
  EXPECT_FALSE(offset.Set(Vector2(vrm::Nan, 0)));
  EXPECT_EQ(offset.Get(), Vector2(1, 2));

  class Refusing : public BooleanFilter {
   public:
    using BooleanFilter::Verify;
    bool Verify(const bool&) const override { return false; }
  };
  BooleanParameterValue flag("Flag", false, std::make_shared<Refusing>());
  EXPECT_FALSE(flag.Set(true));
  EXPECT_FALSE(flag.Get());

  // Clones share the filter; a null filter is never installed.
  const ValuePtr clone = fraction.Clone();
  EXPECT_EQ(static_cast<RealParameterValue&>(*clone).GetFilter(), fraction.GetFilter());
  fraction.SetFilter(nullptr);
  EXPECT_NE(fraction.GetFilter(), nullptr);
}

TEST(ParameterValues, Equality) {
  // Titles and filters play no part in the equality of the reals below, but the class does count:
  // a degrees value and a latitude both holding 10 differ. Two static texts are equal although
  // they say different things, and NaN equals nothing, itself included.
  const auto same = [](const ProjectionParameterValue& a, const ProjectionParameterValue& b) { return a == b; };
  EXPECT_TRUE(same(StaticTextParameterValue("A", "one"), StaticTextParameterValue("B", "two")));
  const RealParameterValue nan("Nan", vrm::Nan);
  EXPECT_FALSE(same(nan, nan));
  EXPECT_TRUE(nan != nan);
  EXPECT_TRUE(same(RealParameterValue("A", 1), RealParameterValue("B", 1, std::make_shared<ParametricFilter>())));
  EXPECT_FALSE(same(DegreesParameterValue("A", 10), LatitudeParameterValue("A", 10)));
  EXPECT_FALSE(same(StringParameterValue("A", "x"), StringParameterValue("A", "y")));

  struct PointRow {
    SphericalDegrees a, b;
    bool equal;
  };
  // Points are equal when they mark the same place: 190 and -170 are one meridian, as are 180 and
  // -180, and at latitude 90 the longitude does not count.
  for (const PointRow& row : std::initializer_list<PointRow>{{{45, 190}, {45, -170}, true},
                                                             {{90, 10}, {90, 120}, true},
                                                             {{0, 180}, {0, -180}, true},
                                                             {{10, 180}, {10, 179}, false}})
    EXPECT_EQ(same(SphericalPointParameterValue("P", row.a), SphericalPointParameterValue("P", row.b)), row.equal)
        << row.a << " " << row.b;

  const ValuePtr three = Enumeration({"A", "B", "C"}, 1);
  const ValuePtr hidden = Enumeration({"A", "B", "C"}, 1);
  EXPECT_TRUE(*three == *hidden);
  // The pick and the names are still the same, so it is the visible flag of choice 2 alone that
  // breaks the equality.
  static_cast<EnumerationParameterValue&>(*hidden).SetChoiceVisible(2, false);
  EXPECT_FALSE(*three == *hidden);
  EXPECT_FALSE(*Union({"A", "B"}, {}) == *Union({"A", "B", "C"}, {}));
  EXPECT_TRUE(*Union({"A", "B"}, {1}) == *Union({"A", "B"}, {1}));
  EXPECT_FALSE(*Union({"A", "B"}, {1}) == *Union({"A", "B"}, {0}));
}

TEST(ParameterValues, ChoicesAndTheirIndices) {
  EnumerationParameterValue e("Perspective");
  EXPECT_EQ(e.Count(), 0);
  EXPECT_EQ(e.Get(), 0);
  e += "A";
  e += "B";
  e += "C";
  // Three choices have indexes 0 to 2. Pick(3) is ignored without an error, while the calls below
  // that name choice 3 by index throw std::out_of_range.
  e.Pick(3);
  EXPECT_EQ(e.Get(), 0);
  e.Pick(2);
  EXPECT_EQ(e.Get(), 2);
  EXPECT_EQ(e.GetChoiceName(2).Units(), "C");
  EXPECT_TRUE(e.GetChoiceVisible(1) && e.GetChoiceEnable(1));
  EXPECT_THROW(e.GetChoiceName(3), std::out_of_range);
  EXPECT_THROW(e.SetChoiceVisible(3, false), std::out_of_range);
  UnionParameterValue u("Options");
  EXPECT_THROW(u.GetChoiceChecked(0), std::out_of_range);
  EXPECT_THROW(u.SetChoiceEnable(0, false), std::out_of_range);
}

// ---------------------------------------------------------------------------
// Persistence

TEST(ParameterPersistence, EveryClassRoundTripsByIdentifier) {
  // The two entries carry opposite flags, shown but disabled and hidden but enabled, so a reader
  // that swapped or merged the flags would be caught below.
  auto parameters = std::make_shared<ProjectionParameterArray>();
  parameters->push_back(std::make_shared<RealParameterValue>("Height", 500), true, false);
  parameters->push_back(Enumeration({"Antipodal", "From ⅖R"}, 1), false, true);
  const std::vector<std::shared_ptr<IPersistable>> filters = {
      std::make_shared<BooleanFilter>(),          std::make_shared<CharacterFilter>(),
      std::make_shared<WholeFilter>(),            std::make_shared<IntegerFilter>(),
      std::make_shared<StringFilter>(),           std::make_shared<RealFilter>(),
      std::make_shared<DegreesFilter>(),          std::make_shared<RadiansFilter>(),
      std::make_shared<SphericalFilter>(),        std::make_shared<CartesianFilter>(),
      std::make_shared<StandardParallelFilter>(), std::make_shared<StandardParallelWithPolesFilter>()};
  for (const auto& filter : filters) EXPECT_EQ(RoundTrip(*filter)->GetClassID(), filter->GetClassID());

  auto hidden = Enumeration({"A", "B"}, 1);
  static_cast<EnumerationParameterValue&>(*hidden).SetChoiceEnable(0, false);
  auto union_ = Union({"A", "B", "C"}, {0, 2});
  static_cast<UnionParameterValue&>(*union_).SetChoiceVisible(1, false);
  const std::vector<ValuePtr> values = {
      std::make_shared<NilParameterValue>("Nil"),
      std::make_shared<StaticTextParameterValue>("Note", "Read me"),
      std::make_shared<StringParameterValue>("UTM Zone", "10T"),
      std::make_shared<BooleanParameterValue>("Flag", true),
      std::make_shared<ArcDistanceParameterValue>("Distance", vrm::Radians(0.5)),
      std::make_shared<LatitudeParameterValue>("Parallel", 30, std::make_shared<StandardParallelFilter>()),
      std::make_shared<LongitudeParameterValue>("Meridian", -100),
      std::make_shared<SphericalPointParameterValue>("Anchor", SphericalDegrees(10, -20, 0)),
      std::make_shared<CharacterParameterValue>("Letter", 0x2156),
      std::make_shared<WholeParameterValue>("Lobes", 4),
      std::make_shared<IntegerParameterValue>("Offset", -4),
      std::make_shared<DegreesParameterValue>("Tilt", 12.25),
      std::make_shared<RadiansParameterValue>("Spin", 0.75),
      std::make_shared<RealParameterValue>("Height", 1234.5),
      std::make_shared<CartesianParameterValue>("Shift", Vector2(1.5, -2)),
      hidden,
      union_};
  // Type codes and names are part of the stored format.
  const std::pair<unsigned, const char*> types[] = {
      {0, "nil"},       {16, "UTF8String"}, {1, "UTF8String"}, {2, "boolean"},        {3, "arc_distance"},
      {11, "latitude"}, {12, "longitude"},  {4, "spherical_point"}, {5, "characterParameter"},
      {6, "wholeParameter"}, {7, "integer"}, {9, "degrees"}, {10, "radians"}, {8, "real"}, {13, "cartesian"},
      {14, "enumeration"}, {15, "union"}};
  // The loop pairs both tables by position, so a new value needs its type at the same index; a
  // length mismatch stops the test before it reads past an end.
  ASSERT_EQ(std::size(types), values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(static_cast<unsigned>(values[i]->GetType()), types[i].first) << i;
    EXPECT_EQ(values[i]->GetTypeName().Units(), types[i].second) << i;
  }
  for (const ValuePtr& value : values) {
    std::unique_ptr<ProjectionParameterValue> back = RoundTripAs<ProjectionParameterValue>(*value);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetClassID(), value->GetClassID());
    EXPECT_TRUE(*back == *value) << value->GetClassID().c_str();
    EXPECT_EQ(back->GetTitle(), value->GetTitle());
    EXPECT_EQ(back->Store(), value->Store());
  }
  // Index 5 is the latitude with the StandardParallelFilter. Values can compare equal although
  // their filters differ, as the Equality test shows for reals, so the class of the filter is
  // checked on its own.
  const auto latitude = RoundTripAs<LatitudeParameterValue>(*values[5]);
  EXPECT_EQ(typeid(*latitude->GetFilter()), typeid(StandardParallelFilter));

  const auto array = RoundTripAs<ProjectionParameterArray>(*parameters);
  ASSERT_NE(array, nullptr);
  EXPECT_TRUE(*array == *parameters);
  EXPECT_TRUE(array->Visible(0) && !array->Enabled(0) && !array->Visible(1) && array->Enabled(1));
  EXPECT_EQ((*array)[1]->Store().Units(), "enumeration{From ⅖R}");
}

TEST(ParameterPersistence, FiltersThatComeBackAsAnotherClass) {
  // A parametric filter is written as a RealFilter and reads back as one.
  const auto filter = RoundTripAs<RealFilter>(ParametricFilter());
  ASSERT_NE(filter, nullptr);
  EXPECT_EQ(typeid(*filter), typeid(RealFilter));
  // 2 lies outside the parametric range 0 to 1, so its acceptance shows that the limit is lost
  // with the class: a value that needs the limit must get a ParametricFilter again after reading.
  EXPECT_TRUE(filter->Verify(2));

  // A Boolean value's own filter is not stored.
  const auto custom = std::make_shared<BooleanFilter>();
  const auto flag = RoundTripAs<BooleanParameterValue>(BooleanParameterValue("Flag", true, custom));
  EXPECT_NE(flag->GetFilter(), custom);
  EXPECT_TRUE(flag->Get());

  // A filter derived from the value's filter class is kept.
  const auto scale = RoundTripAs<RealParameterValue>(
      RealParameterValue("Scale factor along central meridian", 1, std::make_shared<TestPositiveScale>()));
  EXPECT_EQ(typeid(*scale->GetFilter()), typeid(TestPositiveScale));
  EXPECT_FALSE(scale->Set(-1));
  EXPECT_EQ(scale->Get(), 1.0);

  // The height of a point is not stored.
  const auto point = RoundTripAs<SphericalPointParameterValue>(
      SphericalPointParameterValue("Anchor", SphericalDegrees(10, 20, 5)));
  EXPECT_EQ(point->Get().height, 0);
}

// A round trip would still pass if writer and reader changed together; fixed bytes also catch
// that, and with it the loss of records already stored. PersistToImpl writes the record alone,
// without the class identifier that heads a whole object, so the bytes begin with the version.
TEST(ParameterPersistence, StringValueRecordBytes) {
  const auto bytes = Bytes(Written([](PersistOStream& os) {
    StringParameterValue("UTM Zone", "10T", std::make_shared<StringFilter>()).PersistToImpl(os);
  }));
  const std::string version = "11 00 00 00 00 03 ";
  const std::string expected = version +                                       // 3.0.0.0
                               "08 00 01 00 " +                                // type code 1
                               "15 00 " + version + "0a 00 00 00 00 00 " +     // title: tag word 0,
                               "08 00 00 00 00 00 00 00 55 54 4d 20 5a 6f 6e 65 " +  // "UTM Zone"
                               version +                                       // 3.0.0.0
                               "10 00 " + version + "0c 53 74 72 69 6e 67 46 69 6c 74 65 72 " +  // "StringFilter"
                               version +                                       // the filter's record
                               "15 00 " + version + "0a 00 00 00 00 00 03 00 00 00 00 00 00 00 31 30 54";  // "10T"
  EXPECT_EQ(bytes, Hex(expected));
}

TEST(ParameterPersistence, StringListLayout) {
  const std::vector<UTF8String> names = {UTF8String("A")};
  const auto typed = Bytes(Written([&](PersistOStream& os) {
    PersistIOHelpers::SaveStandardContainer(os, names, PersistTypeID(PersistTypes::kVector));
  }));
  const std::string element = "15 00 11 00 00 00 00 03 0a 00 00 00 00 00 01 00 00 00 00 00 00 00 41";
  EXPECT_EQ(typed, Hex("01 00 11 00 00 00 00 03 15 00 01 00 00 00 00 00 00 00 01 " + element));
  const auto untyped = Bytes(Written([&](PersistOStream& os) {
    os.SetTyped(false);
    PersistIOHelpers::SaveStandardContainer(os, names, PersistTypeID(PersistTypes::kVector));
  }));
  EXPECT_EQ(untyped, Hex("00 00 00 03 01 00 00 00 00 00 00 00 01 00 00 00 03 00 00 00 00 01 00 00 00 00 00 00 00 41"));
}

TEST(ParameterPersistence, DamagedRecordsRaiseTheReadersError) {
  // Writes the head that value records share: identifier, version, type code, title and a second
  // version. The code is passed separately from the identifier so that a row can make the two
  // disagree.
  const auto frame = [](PersistOStream& os, const char* id, unsigned short code) {
    os << ClassID(id) << PersistObjectVersion(kPersistVersion3) << code << UTF8String("T")
       << PersistObjectVersion(kPersistVersion3);
  };
  // Refused before anything is allocated for them.
  const std::string sizeError = "Read past end of memory stream";
  struct Row {
    const char* name;
    std::function<void(PersistOStream&)> write;
    std::string message;
  };
  const Row rows[] = {
      {"string record claiming the enumeration code",
       [&](PersistOStream& os) {
         frame(os, "StringParameterValue", 14);
         StringFilter().PersistTo(os);
         os << UTF8String("x");
       },
       "Error reading object stream.  Found parameter type 14 but expected type 1."},
      {"real value with a string filter",
       [&](PersistOStream& os) {
         frame(os, "RealParameterValue", 8);
         StringFilter().PersistTo(os);
         os << 1.0;
       },
       "Error reading object stream.  Found ClassID(StringFilter) but expected ClassID(RealFilter)."},
      {"array with more attributes than values",
       [](PersistOStream& os) {
         // One pair of flags is announced and written, then 0 values: the array stores its flags
         // before its values, with a count for either group, and the two counts must agree.
         os << ClassID("ProjectionParameterArray") << PersistObjectVersion(kPersistVersion3) << 1u << true << true
            << 0u;
       },
       "Error reading object stream.  Found 0 parameter values but 1 parameter attributes."},
      {"array holding a filter",
       [](PersistOStream& os) {
         os << ClassID("ProjectionParameterArray") << PersistObjectVersion(kPersistVersion3) << 1u << true << true
            << 1u;
         RealFilter().PersistTo(os);
       },
       "Error reading object stream.  Found ClassID(RealFilter) but expected ClassID(ProjectionParameterValue)."},
      {"array count beyond the data",
       [](PersistOStream& os) {
         os << ClassID("ProjectionParameterArray") << PersistObjectVersion(kPersistVersion3) << 0xFFFFFFFFu;
       },
       sizeError},
      {"string list count beyond the data",
       [&](PersistOStream& os) {
         frame(os, "EnumerationParameterValue", 14);
         os << static_cast<unsigned short>(0);
         os.WriteTypeTag(PersistTypes::kVector);
         os << PersistObjectVersion(kPersistVersion3);
         os.WriteTypeTag(PersistTypes::kUTF8String);
         PersistRaw::Write<uint64_t>(os, uint64_t(1) << 60);
         PersistRaw::Write<uint8_t>(os, 1);
       },
       sizeError},
      {"enumeration pick beyond its choices",
       [&](PersistOStream& os) {
         frame(os, "EnumerationParameterValue", 14);
         // Choices 0 and 1 exist, so 2 is the smallest pick that is out of range. The pick comes
         // before the names in the record, so it can be checked only once the list has been read.
         os << static_cast<unsigned short>(2);
         PersistIOHelpers::SaveStandardContainer(os, std::vector<UTF8String>{"A", "B"},
                                                 PersistTypeID(PersistTypes::kVector));
         os << true << true << true << true;
       },
       "Error reading object stream.  Found enumeration pick 2 but only 2 choices."},
      {"array version 3.0.0.1",
       [](PersistOStream& os) { os << ClassID("ProjectionParameterArray") << PersistObjectVersion(0x03000001); },
       "Found unexpected object version 3.0.0.1.  You may need a newer version of Varmolt to read this data."},
      {"filter version 2.0.0.0",
       [](PersistOStream& os) { os << ClassID("DegreesFilter") << PersistObjectVersion(0x02000000); },
       "Found unexpected object version 2.0.0.0.  You may need a newer version of Varmolt to read this data."},
      {"distortion type 4",
       [](PersistOStream& os) {
         os << ClassID("DistortionSpec") << PersistObjectVersion(0x03000002) << static_cast<unsigned short>(4)
            << static_cast<unsigned short>(0);
       },
       "Error reading object stream.  Found distortion type 4."},
      {"distortion transform 3",
       [](PersistOStream& os) {
         os << ClassID("DistortionSpec") << PersistObjectVersion(0x03000002) << static_cast<unsigned short>(0)
            << static_cast<unsigned short>(3);
       },
       "Error reading object stream.  Found distortion transform 3."},
      {"distortion version 3.0.0.0",
       [](PersistOStream& os) { os << ClassID("DistortionSpec") << PersistObjectVersion(kPersistVersion3); },
       "Found unexpected object version 3.0.0.0.  You may need a newer version of Varmolt to read this data."},
  };
  for (const Row& row : rows) {
    const PersistMemIOBuffer buffer = Written(row.write);
    PersistMemIStream is(buffer);
    // A record that is accepted after all gives an object the caller owns, so it is deleted, and
    // the row fails for want of the expected message.
    EXPECT_EQ(MessageOf([&] { delete IPersistable::InitializeFrom(is); }), row.message) << row.name;
  }
}

// ---------------------------------------------------------------------------
// The array

TEST(ParameterArray, EqualityCopiesAndFlags) {
  ProjectionParameterArray a, b;
  EXPECT_TRUE(a == b);
  // The arrays get value objects of their own, so the equality below has to compare contents;
  // comparing pointers would fail.
  for (ProjectionParameterArray* array : {&a, &b}) {
    array->push_back(std::make_shared<DegreesParameterValue>("Tilt", 30), true, true);
    array->push_back(std::make_shared<RealParameterValue>("Height", 500), true, true);
  }
  EXPECT_TRUE(a == b);
  b.Hide(1);
  EXPECT_FALSE(a == b);
  EXPECT_FALSE(b.Visible(1));
  b.Show(1);
  b.Disable(0);
  EXPECT_FALSE(a == b);
  b.SetEnable(0, true);
  EXPECT_TRUE(a == b);
  b[1] = std::make_shared<RealParameterValue>("Height", 501);
  EXPECT_FALSE(a == b);

  const std::shared_ptr<ProjectionParameterArray> clone = a.Clone();
  const ProjectionParameterArray copy(a);
  for (const ProjectionParameterArray* other : {static_cast<const ProjectionParameterArray*>(clone.get()), &copy}) {
    EXPECT_TRUE(*other == a);
    // Equal contents at different addresses mean that clone and copy duplicate the values, so
    // changing a value in one array leaves the other alone. Assignment is held to the same rule
    // below.
    for (unsigned long i = 0; i < a.size(); ++i) EXPECT_NE((*other)[i], a[i]);
  }
  ProjectionParameterArray assigned;
  assigned = a;
  EXPECT_TRUE(assigned == a);
  EXPECT_NE(assigned.back(), a.back());

  // A null value is refused, so that copies and clones never meet one.
  EXPECT_THROW(a.push_back(nullptr, true, true), std::invalid_argument);
  EXPECT_EQ(a.size(), 2u);
  EXPECT_TRUE(*a.Clone() == a);
}

// ---------------------------------------------------------------------------
// Links

namespace {

// Recorders that share one log write their ids into it in the order they are notified. The log is
// held by reference and has to be declared before them, so that it outlives them.
class Recorder : public Dependent {
 public:
  Recorder(std::vector<int>& log, int id) : fLog(log), fId(id) {}
  void Notify(const Provider&) override { fLog.push_back(fId); }

 private:
  std::vector<int>& fLog;
  int fId;
};

}  // namespace

TEST(ParameterLinks, FlagChangesNotifyEachDependentOnceInOrder) {
  std::vector<int> log;
  Recorder first(log, 1), second(log, 2);
  ActiveInactive active;
  EXPECT_TRUE(active.IsActive());
  // Either side can make the link: += takes a dependent on a provider and a provider on a
  // dependent. Recorder 2 is linked first, which is why the log reads 2, 1: notifications follow
  // the order of linking, not of construction.
  active += &second;
  first += &active;
  // The flag is already true, and setting it to the value it has notifies nobody. The repeated
  // SetVisible(false) below adds just one entry for the same reason.
  active.SetActive(true);
  EXPECT_TRUE(log.empty());
  active.SetActive(false);
  EXPECT_EQ(log, (std::vector<int>{2, 1}));
  EXPECT_FALSE(active.IsActive());

  VisibleInvisible visible;
  visible.AddDependent(&first);
  visible.SetVisible(false);
  visible.SetVisible(false);
  EXPECT_EQ(log, (std::vector<int>{2, 1, 1}));
  // A notification changes nobody's flag.
  VisibleInvisible listener;
  active.AddDependent(&listener);
  active.SetActive(true);
  EXPECT_TRUE(listener.IsVisible());
}

TEST(ParameterLinks, LinksAreRecordedOnBothSidesAndMisuseRaises) {
  std::vector<int> log;
  Recorder d(log, 1);
  Provider p;
  p += &d;
  EXPECT_EQ(p.Dependents(), std::vector<Dependent*>{&d});
  EXPECT_EQ(d.Providers(), std::vector<Provider*>{&p});
  EXPECT_EQ(MessageOf([&] { p.AddDependent(&d); }), "ProviderDependentError: alreadyADependent");
  EXPECT_EQ(p.Dependents().size(), 1u);
  EXPECT_EQ(MessageOf([&] { d.AddProvider(&p); }), "ProviderDependentError: alreadyAProvider");
  p -= &d;
  EXPECT_TRUE(p.Dependents().empty());
  EXPECT_TRUE(d.Providers().empty());
  EXPECT_EQ(MessageOf([&] { p.SubtractDependent(&d); }), "ProviderDependentError: notADependent");

  // A link recorded only on the dependent's side.
  d.Plus(&p, false);
  // Removal from either side fails on the provider, which does not know d, so both calls raise
  // notADependent and leave d's own entry in place. Minus with false, which like Plus leaves the
  // other side alone, does take the one-sided link away.
  EXPECT_EQ(MessageOf([&] { p -= &d; }), "ProviderDependentError: notADependent");
  EXPECT_EQ(MessageOf([&] { d -= &p; }), "ProviderDependentError: notADependent");
  EXPECT_EQ(d.Providers(), std::vector<Provider*>{&p});
  d.Minus(&p, false);
  EXPECT_EQ(MessageOf([&] { d.SubtractProvider(&p); }), "ProviderDependentError: notAProvider");

  EXPECT_STREQ(ProviderDependentError(static_cast<ProviderDependentError::ProviderDependentErrors>(7)).what(),
               "ProviderDependentError: unknown error");
}

TEST(ParameterLinks, DestroyingEitherSideUnlinksIt) {
  std::vector<int> log;
  Recorder d(log, 1);
  ActiveInactive active;
  {
    // p dies at the end of this block while d lives on. It has to be taken off d's list then, or d
    // would keep a pointer to a dead provider.
    Provider p;
    p += &d;
    active += &d;
  }
  EXPECT_EQ(d.Providers(), std::vector<Provider*>{&active});
  {
    // The reverse case: a dependent that dies first has to leave its provider's list, or SetActive
    // below would call Notify on a destroyed object.
    Recorder gone(log, 2);
    active += &gone;
  }
  EXPECT_EQ(active.Dependents(), std::vector<Dependent*>{&d});
  active.SetActive(false);
  EXPECT_EQ(log, std::vector<int>{1});
}

// ---------------------------------------------------------------------------
// Distortion specification

TEST(DistortionSpec, ReadingBack) {
  EXPECT_TRUE(RoundTripAs<DistortionSpec>(DistortionSpec())->equal(DistortionSpec()));
  // This areal specification with a linear transform comes back as scalar and linear, with its
  // other numbers unchanged, while the logarithmic one below keeps its areal type. Code that reads
  // specifications back must not count on the type it wrote.
  const DistortionSpec arealLinear(DistortionSpec::areal, DistortionSpec::linear, 9, 1, 0.1, 2, 0.5, 4);
  const auto scalar = RoundTripAs<DistortionSpec>(arealLinear);
  EXPECT_EQ(scalar->GetType(), DistortionSpec::scalar);
  EXPECT_EQ(scalar->GetTransform(), DistortionSpec::linear);
  EXPECT_TRUE(scalar->equal(DistortionSpec(DistortionSpec::scalar, DistortionSpec::linear, 9, 1, 0.1, 2, 0.5, 4)));
  const DistortionSpec arealLog(DistortionSpec::areal, DistortionSpec::logarithmic, 9, 1, 0.1, 2, 0.5, 4);
  EXPECT_TRUE(RoundTripAs<DistortionSpec>(arealLog)->equal(arealLog));
  // One NaN among the numbers makes the specification unequal even to its own clone, so equal
  // cannot be used to show that such a one was copied rightly.
  const DistortionSpec nan(DistortionSpec::mixed, DistortionSpec::infinite, 17, 0, 0, vrm::pi, 0, vrm::Nan);
  EXPECT_FALSE(nan.equal(*nan.Clone()));
  // The pieces carry their own blanks, which is why the expected text ends in one; only the blank
  // before the colour scheme is added here.
  EXPECT_EQ((DistortionSpec::TypeText(DistortionSpec::mixed) + DistortionSpec::TransformText(DistortionSpec::infinite) +
             DistortionSpec::GradationsText(17) + UTF8String(" ") + DistortionSpec::ColorSchemeText(3))
                .Units(),
            "mixed infinite mapping with 17 gradations using blue/ochre ");
}
