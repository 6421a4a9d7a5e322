// The previous-version document reader and its projection translation, on documents
// that the tests' writer lays out field by field.
#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "PendingMessages.h"
#include "ProjectionManager.h"
#include "ProjectionParameters.h"
#include "TestStuff.h"
#include "Varmolt2Document.h"
#include "Varmolt2Writer.h"

namespace {

using Varmolt2Writer::OldMap;

// A stream over the bytes; closed at the end of the scope.
class Stream {
 public:
  // An empty string gets a temporary file, since fmemopen may refuse a size of zero. Otherwise the
  // FILE reads straight from fBytes, so that member has to be declared before fFile and must live
  // until the file is closed.
  explicit Stream(const std::string& bytes)
      : fBytes(bytes), fFile(bytes.empty() ? std::tmpfile() : fmemopen(fBytes.data(), fBytes.size(), "rb")) {}
  ~Stream() { std::fclose(fFile); }
  FILE* get() const { return fFile; }

 private:
  std::string fBytes;
  FILE* fFile;
};

// The error code of reading the bytes, or -1 when they read.
int ReadCode(const std::string& bytes, std::vector<Varmolt2::Map>* out = nullptr) {
  // The maps are handed out after an error too, which lets a caller check that a failed read left
  // none behind. Success is -1 because 0 is itself an error code. Exceptions of other types pass
  // through to the test.
  Stream stream(bytes);
  std::vector<Varmolt2::Map> maps;
  try {
    Varmolt2::ReadDoc(stream.get(), maps);
  } catch (const Varmolt2::Error& e) {
    if (out) *out = std::move(maps);
    return e.Code();
  }
  if (out) *out = std::move(maps);
  return -1;
}

// Lays a number out as six 16-bit words: sign and exponent, a zero word, then the significand from
// its highest word down. The significand 0x8000000000000008 becomes 0x8000, 0, 0, 0x0008.
Varmolt2::LongNumber Words(unsigned signExponent, uint64_t significand) {
  return Varmolt2::LongNumber{{uint16_t(signExponent), 0, uint16_t(significand >> 48), uint16_t(significand >> 32),
                               uint16_t(significand >> 16), uint16_t(significand)}};
}

// Comparing bits tells 0.0 from -0.0 and lets a NaN equal itself, neither of which == on doubles
// does.
uint64_t Bits(double v) { return std::bit_cast<uint64_t>(v); }

}  // namespace

// The top bit of the first word is the sign and the other 15 bits are the exponent, biased by
// 16383. With exponent 32767 a zero significand means infinity, and both nonzero ones tried give
// the same NaN, whatever the sign. Values too small for a normal double become a zero that keeps
// its sign; they do not become subnormals.
TEST(Varmolt2Numbers, SpecialAndBoundaryValues) {
  const struct {
    unsigned signExponent;
    uint64_t significand;
    uint64_t bits;
  } cases[] = {
      {16383, 0x8000000000000000, Bits(1.0)},
      {0x8000 | 16383, 0x8000000000000000, Bits(-1.0)},
      {0, 0, Bits(0.0)},
      {0x8000, 0, Bits(0.0)},  // the sign of a zero is not looked at
      {32767, 1, 0x7FFFFFFFFFFFFFFF},
      {0x8000 | 32767, 0x8000000000000000, 0x7FFFFFFFFFFFFFFF},
      {16383, 0x8000000000000008, Bits(1.0)},  // 1 + 2^-60 truncates to 1
      {16383, 0xFFFFFFFFFFFFFFFF, Bits(std::nextafter(2.0, 0.0))},
      {16383 + 1024, 0x8000000000000000, Bits(INFINITY)},
      {0x8000 | (16383 + 5000), 0x8000000000000000, Bits(-INFINITY)},
      {32767, 0, Bits(INFINITY)},
      {16383 - 1023, 0xC000000000000000, Bits(0.0)},  // below the normal doubles
      {0x8000 | 1, 0x8000000000000000, Bits(-0.0)},
      {16383 - 1022, 0x8000000000000000, Bits(0x1p-1022)},
      {16383 + 1023, 0xFFFFFFFFFFFFFFFF, Bits(0x1.fffffffffffffp1023)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Bits(Varmolt2::LongNumberToDouble(Words(c.signExponent, c.significand))), c.bits)
        << std::hex << c.signExponent << " " << c.significand;
  // Exponent 16384 stands for 2^1 and the significand 0xC000000000000000 for 1.5, so with the sign
  // bit set the second number is -3. The first number is the latitude phi, the second the
  // longitude lambda.
  const Spherical s =
      Varmolt2::LongSphericalToSpherical({Words(16383, 0x8000000000000000), Words(0x8000 | 16384, 0xC000000000000000)});
  EXPECT_EQ(s.phi, 1.0);
  EXPECT_EQ(s.lambda, -3.0);
  EXPECT_EQ(s.height, 0.0);
}

TEST(Varmolt2Numbers, NormalValuesMatchTheExtendedTypeRoundedTowardsZero) {
  // The comparison needs a long double with a 64-bit significand, the same precision as the stored
  // numbers; on a platform without one this does not compile.
  static_assert(sizeof(long double) >= 10 && std::numeric_limits<long double>::digits == 64);
  std::mt19937_64 random(83);
  const int saved = std::fegetround();
  for (int i = 0; i < 100000; ++i) {
    // The remainder runs from 0 to 2045, so the exponents span -1022 to 1023, exactly those of the
    // normal doubles. Zeros, infinities and underflow are left to the table of special values.
    const unsigned exponent = 16383 - 1022 + unsigned(random() % 2046);
    const unsigned signExponent = exponent | (random() & 1 ? 0x8000 : 0);
    // The leading 1 of the significand is stored explicitly in this format, so the top bit has to
    // be set for a normal number.
    const uint64_t significand = random() | 0x8000000000000000;
    unsigned char bytes[sizeof(long double)] = {};
    // Builds the extended value in its little-endian memory layout: eight bytes of significand,
    // then two of sign and exponent. The remaining bytes are padding and stay zero.
    std::memcpy(bytes, &significand, 8);
    bytes[8] = uint8_t(signExponent);
    bytes[9] = uint8_t(signExponent >> 8);
    long double extended;
    std::memcpy(&extended, bytes, sizeof extended);
    // The rounding mode applies to the whole thread, so it is changed only around this one
    // conversion and put back before the function under test runs. The volatile target makes the
    // compiler store the converted value between the two calls.
    std::fesetround(FE_TOWARDZERO);
    const volatile double expected = static_cast<double>(extended);
    std::fesetround(saved);
    ASSERT_EQ(Bits(Varmolt2::LongNumberToDouble(Words(signExponent, significand))), Bits(expected)) << i;
  }
}

TEST(Varmolt2Reader, ReadsEveryKeptField) {
  OldMap m;
  m.draft = m.northPruning = m.rotatedBoundary = m.tissot = true;
  m.auxiliaryLatitude = 3;
  m.interruption = 6;
  // The empty name in the middle has to come back as an entry of its own, or "Rivers" would move
  // up to index 1.
  m.databases = {"Disk:Maps:World", "", "Rivers"};
  // The checks below never look at these blocks. They matter because the second map follows them:
  // a reader that skipped a wrong number of bytes would get that map's fields wrong.
  m.blockLengths = {0, 7, 0, 3};
  m.metricLines = {{2, {1, 2, 3, 4}}, {5, {-1, -2, -3, -4}}};
  m.boundaryRotationLat = 12.5;
  m.boundaryRotationLon = -7.25;
  m.parallelSpacing = 15;
  m.semiMajor = 6378137;
  m.semiMinor = 6356752.25;
  m.rotation = 10;
  m.pixelsPerDegree = 3.5;
  m.west = -170;
  m.north = 80;
  m.centerLat = 45;
  m.centerLon = -100;
  m.projection = 1;
  m.p[0] = 0.9996;
  OldMap second;
  // Sets the two flags that the first map leaves clear, so flags that were mixed up or carried
  // over from one map to the next would show.
  second.southPruning = second.boundarySide = true;
  // The 2 is the number of maps the header states and the 1 the index of the current map, here the
  // highest index allowed.
  const std::string bytes = Varmolt2Writer::Document({m, second}, 2, 1);

  std::vector<Varmolt2::Map> maps;
  ASSERT_EQ(ReadCode(bytes, &maps), -1);
  ASSERT_EQ(maps.size(), 2u);
  const Varmolt2::Map& a = maps[0];
  EXPECT_TRUE(a.draft && a.northPruning && a.rotatedBoundary && a.tissot);
  EXPECT_FALSE(a.southPruning || a.boundarySide);
  EXPECT_EQ(a.auxiliaryLatitude, 3);
  ASSERT_TRUE(a.interruption);
  EXPECT_EQ(a.databaseNames, (std::vector<std::string>{"Disk:Maps:World", "", "Rivers"}));
  ASSERT_EQ(a.metricLines.size(), 2u);
  EXPECT_EQ(a.metricLines[1].kind, 5);
  EXPECT_EQ(a.metricLines[1].values[3], -4);
  EXPECT_EQ(a.boundaryRotationCenter.phi, 12.5);
  EXPECT_EQ(a.boundaryRotationCenter.lambda, -7.25);
  EXPECT_EQ(a.parallelSpacing, 15);
  EXPECT_EQ(a.semiMajorAxis, 6378137);
  EXPECT_EQ(a.semiMinorAxis, 6356752.25);
  EXPECT_EQ(a.rotation, 10);
  EXPECT_EQ(a.pixelsPerDegree, 3.5);
  EXPECT_EQ(a.west, -170);
  EXPECT_EQ(a.north, 80);
  EXPECT_EQ(a.projectionCenter.phi, 45);
  EXPECT_EQ(a.projectionCenter.lambda, -100);
  EXPECT_EQ(a.projectionName, "Mercator");
  ASSERT_EQ(a.parameters->size(), 1u);
  // An exact comparison is right here: the double nearest to 0.9996 has to survive being stored
  // and read unchanged.
  EXPECT_EQ(std::dynamic_pointer_cast<const RealParameterValue>((*a.parameters)[0])->Get(), 0.9996);
  EXPECT_TRUE(maps[1].southPruning && maps[1].boundarySide);
  EXPECT_FALSE(maps[1].draft);
  // The literal is split because a hex escape takes in every hex digit after it, and the final "e"
  // would otherwise become part of \xA9.
  EXPECT_EQ(maps[1].projectionName, "plate carr\xC3\xA9" "e");
  EXPECT_TRUE(maps[1].databaseNames.empty());
}

TEST(Varmolt2Reader, HeaderAndRecordErrors) {
  std::vector<OldMap> hundred(100);
  OldMap badVersion, badScheme, manyDatabases, badProjection;
  badVersion.version = 3;
  badScheme.interruption = 9;
  // Only the stated count is raised; no names are written. Code 4 instead of 1 therefore shows
  // that the count is refused before any names are read.
  manyDatabases.databaseCount = 1000;
  badProjection.projection = 45;
  // Scheme 9 is refused before the values after it are read.
  const std::string schemeOnly = Varmolt2Writer::Document({badScheme}).substr(0, 712 + 30);
  // The row with 101 maps still writes only 100 and states 101 in the header. Its code 2 comes
  // from the stated count, not from running out of data, and the row before it shows that 100 is
  // still accepted.
  const struct {
    const char* what;
    std::string bytes;
    int code;
  } cases[] = {
      {"no maps", Varmolt2Writer::Document({}, 0), 3},
      {"a hundred maps", Varmolt2Writer::Document(hundred), -1},
      {"a hundred and one maps", Varmolt2Writer::Document(hundred, 101), 2},
      {"current map at the count", Varmolt2Writer::Document({OldMap()}, 1, 1), 3},
      {"record version 3", Varmolt2Writer::Document({badVersion}), 5},
      {"interruption scheme 9", schemeOnly, 7},
      {"1000 databases", Varmolt2Writer::Document({manyDatabases}), 4},
      {"projection 45", Varmolt2Writer::Document({badProjection}), 6},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadCode(c.bytes), c.code) << c.what;
}

TEST(Varmolt2Reader, ShortFilesGiveNoPartialResult) {
  for (std::size_t size : {0, 1, 100, 172, 173}) {
    std::vector<Varmolt2::Map> maps;
    // The filler is 0x01, not zero, so the header fields that are present hold nonzero values.
    // Either of the codes 0 and 1 will do at these sizes.
    const int code = ReadCode(std::string(size, '\x01'), &maps);
    EXPECT_TRUE(code == 0 || code == 1) << size << ": " << code;
    EXPECT_TRUE(maps.empty()) << size;
  }
}

TEST(Varmolt2Reader, EveryTruncationEndsTheFileUnexpectedly) {
  // Names, blocks, metric lines and projection parameters are all filled in, so the cuts below
  // fall inside every one of these sections as well as inside the second map.
  OldMap m;
  m.databases = {"A", ""};
  m.blockLengths = {0, 4};
  m.metricLines = {{1, {1, 2, 3, 4}}};
  m.projection = 55;
  m.p[0] = 10, m.p[1] = -20, m.p[2] = 30, m.p[3] = 40;
  const std::string bytes = Varmolt2Writer::Document({m, OldMap()});
  // The whole file has to read first; otherwise the failures in the loop would prove nothing about
  // the cuts.
  ASSERT_EQ(ReadCode(bytes), -1);
  // Tries every proper prefix, including the one that ends exactly between the two maps, where the
  // first map is complete and the file is still too short.
  for (std::size_t size = 0; size < bytes.size(); ++size) {
    const int code = ReadCode(bytes.substr(0, size));
    ASSERT_TRUE(code == 1 || code == 0) << size << ": " << code;
  }
}

TEST(Varmolt2Reader, LengthsTheFileCannotHoldFailAtOnce) {
  OldMap lines, block;
  // States 4294967295 lines while none are written.
  lines.metricLineCount = 0xFFFFFFFF;
  block.blockLengths = {0xFFFFFFF0};
  // Leaves the block's bytes out of the file, so its length of 0xFFFFFFF0 is stated with nothing
  // behind it.
  block.writePayloads = false;
  EXPECT_EQ(ReadCode(Varmolt2Writer::Document({lines})), 1);
  EXPECT_EQ(ReadCode(Varmolt2Writer::Document({block})), 1);
  // A count of lines the rest of the file holds exactly is read.
  OldMap exact;
  exact.metricLines.resize(3);
  EXPECT_EQ(ReadCode(Varmolt2Writer::Document({exact})), -1);
}

TEST(Varmolt2Reader, ErrorTexts) {
  EXPECT_STREQ(Varmolt2::Error(1).what(), "Varmolt2: The file ended unexpectedly");
  EXPECT_STREQ(Varmolt2::Error(7).what(), "Varmolt2: Document contains an unknown interruption scheme");
  // A code without a text of its own gets the general one.
  EXPECT_STREQ(Varmolt2::Error(8).what(), "Varmolt2: unknown error");
}

namespace {

struct Translated {
  Varmolt2::Map map;
  std::string name;
};

// Interprets one projection number on an otherwise plain map centred on (0, 0). Up to six values
// may be given, as p has six places, and those left out are zero. The parameter array has to be
// created first, because the interpretation adds to it. The name comes back as the return value,
// while the other results are written into the map.
Translated Translate(unsigned short number, std::initializer_list<double> values, double rotation = 0) {
  Translated t;
  t.map.parameters = std::make_shared<ProjectionParameterArray>();
  t.map.projectionCenter = Spherical(0, 0, 0);
  t.map.rotation = rotation;
  double p[6] = {0, 0, 0, 0, 0, 0};
  std::copy(values.begin(), values.end(), p);
  t.name = Varmolt2::InterpretProjection(t.map, number, p);
  return t;
}

// Gives null when the parameter has another type, so a test for null also checks the type. The
// returned pointer shares ownership and stays valid after the Translated it came from is gone.
template <class T>
std::shared_ptr<const T> Parameter(const Translated& t, unsigned index) {
  return std::dynamic_pointer_cast<const T>((*t.map.parameters)[index]);
}

}  // namespace

TEST(Varmolt2Projections, KnownNumbers) {
  EXPECT_EQ(Varmolt2::KnownProjectionNumbers().size(), 152u);
  // An unknown number has to throw code 6 and also leave the parameter array empty, so that no
  // half-translated map remains.
  for (unsigned short number : {0, 2, 3, 9, 45, 84, 681, 991, 1000, 65535}) {
    Varmolt2::Map map;
    map.parameters = std::make_shared<ProjectionParameterArray>();
    const double p[6] = {1, 1, 1, 1, 1, 1};
    try {
      Varmolt2::InterpretProjection(map, number, p);
      ADD_FAILURE() << number << " is known";
    } catch (const Varmolt2::Error& e) {
      EXPECT_EQ(e.Code(), 6) << number;
    }
    EXPECT_EQ(map.parameters->size(), 0u) << number;
  }
  EXPECT_EQ(Translate(999, {0.5}).name, "Dravec-Snyder pointed-pole");
  EXPECT_EQ(Translate(667, {}).name, "Putni\xE1\xB9\x87\xC5\xA1 P6\xC2\xB4");
}

// Catches a misspelt name in the table. The table keeps the old names: "B.S.A.M." and
// "Braun" are registered as "BSAM" and "Braun cylindric", the names the conversion
// gives those maps, and no projection registers the other ten.
TEST(Varmolt2Projections, EveryNameButTheUnregisteredOnesIsKnownToTheRegistry) {
  // The order counts: the names found missing are gathered in the order of KnownProjectionNumbers
  // and compared as a whole. A listed name that becomes registered fails the test just as a new
  // missing one does.
  const std::vector<std::string> unregistered = {
      "B.S.A.M.", "Braun", "Nietschmann equatorial", "Nystrom", "T\xC3\xB3th azimuthal", "Eureka", "advg95", "Shibue",
      "CP Polar", "Cram Gores", "Cram Globe", "Dravec trimetric"};
  std::vector<std::string> missing;
  for (unsigned short number : Varmolt2::KnownProjectionNumbers()) {
    const std::string name = Translate(number, {10, -20, 30, 40, -10, 60}).name;
    bool registered = false;
    // A null result and an exception both count as not registered.
    try {
      registered = GetNamedProjection(UTF8String(name)) != nullptr;
    } catch (const std::exception&) {
    }
    if (!registered) missing.push_back(name);
  }
  EXPECT_EQ(missing, unregistered);
}

TEST(Varmolt2Projections, ParametersInTheirOrder) {
  const Translated conic = Translate(38, {30, 60});
  EXPECT_EQ(conic.name, "Lambert conformal conic");
  // Two stored values turn into three parameters: the latitude of origin goes first with 0, and 30
  // and 60 follow as the standard parallels.
  ASSERT_EQ(conic.map.parameters->size(), 3u);
  const char* titles[] = {"Latitude of origin", "Standard parallel 1", "Standard parallel 2"};
  const double values[] = {0, 30, 60};
  for (unsigned i = 0; i < 3; ++i) {
    const auto latitude = Parameter<LatitudeParameterValue>(conic, i);
    ASSERT_TRUE(latitude) << i;
    EXPECT_EQ(latitude->GetTitle().Units(), titles[i]);
    EXPECT_EQ(latitude->Get().Value(), values[i]);
    EXPECT_TRUE(conic.map.parameters->Visible(i) && conic.map.parameters->Enabled(i));
  }

  // The choice is compared by its name, not its index, and the pairs include a value with a
  // fraction, 3.7, which still has to select one.
  for (auto [old, choice] : {std::pair{2.0, "Spline"}, std::pair{1.0, "Interpolation"}, std::pair{3.7, "Polynomial"}}) {
    const auto style = Parameter<EnumerationParameterValue>(Translate(32, {old}), 0);
    ASSERT_TRUE(style);
    EXPECT_EQ(style->GetChoiceName(style->Get()).Units(), choice) << old;
  }

  const Translated fisheye = Translate(897, {2.5, 3.9});
  EXPECT_EQ(Parameter<RealParameterValue>(fisheye, 0)->Get(), 2.5);
  // The fraction is cut off, not rounded: 3.9 gives 3.
  EXPECT_EQ(Parameter<WholeParameterValue>(fisheye, 1)->Get(), 3u);

  // Six values pair up into three points, latitude first, so the point at index 2 is made of 5 and
  // 6. Titles count from 1, which makes it "Anchor point 3".
  const Translated anchors = Translate(69, {1, 2, 3, 4, 5, 6});
  ASSERT_EQ(anchors.map.parameters->size(), 3u);
  EXPECT_EQ(Parameter<SphericalPointParameterValue>(anchors, 2)->Get(), SphericalDegrees(5, 6, 0));
  EXPECT_EQ(Parameter<SphericalPointParameterValue>(anchors, 2)->GetTitle().Units(), "Anchor point 3");

  // This projection takes no parameters, so the values stored with it are dropped.
  EXPECT_EQ(Translate(6, {1, 2, 3}).map.parameters->size(), 0u);
}

TEST(Varmolt2Projections, RecordAdjustments) {
  // These projections turn the map by -45 degrees on top of the rotation it already has: 0 becomes
  // -45 and 50 becomes 5.
  EXPECT_EQ(Translate(81, {}, 0).map.rotation, -45);
  EXPECT_EQ(Translate(83, {}, 50).map.rotation, 5);

  const struct {
    unsigned short number;
    double factor;
  } stretches[] = {{995, 1.05}, {996, 1.08}, {998, 1.23}, {999, 1.185}};
  for (const auto& s : stretches) {
    const Translated t = Translate(s.number, {0});
    // The two stretches are reciprocal, so areas stay the same: 1.05 vertically goes with about
    // 0.952 horizontally.
    EXPECT_DOUBLE_EQ(t.map.horizontalStretch, 1 / s.factor) << s.number;
    EXPECT_DOUBLE_EQ(t.map.verticalStretch, s.factor) << s.number;
  }

  // The bipolar conic's centre moves from (0, 0) to its pole.
  const Translated bipolar = Translate(39, {});
  // The pole in decimal degrees is about 17.24748 N, 73.03659 W.
  EXPECT_NEAR(bipolar.map.projectionCenter.phi, 17 + 14 / 60.0 + 50.9201 / 3600, 1e-9);
  EXPECT_NEAR(bipolar.map.projectionCenter.lambda, -(73 + 2 / 60.0 + 11.7341 / 3600), 1e-9);
  EXPECT_NEAR(bipolar.map.centerSpin, 0, 1e-9);

  // The armadillo's rotation carries (40 N, 0) onto (0, 10 E).
  Translated armadillo;
  // Set up by hand because Translate fixes the centre at (0, 0), while this case needs one at 40 N
  // and a spin other than zero to see that the spin is kept.
  armadillo.map.parameters = std::make_shared<ProjectionParameterArray>();
  armadillo.map.projectionCenter = Spherical(40, 0, 0);
  armadillo.map.centerSpin = 7;
  const double p[6] = {};
  EXPECT_EQ(Varmolt2::InterpretProjection(armadillo.map, 90, p), "armadillo");
  EXPECT_NEAR(armadillo.map.projectionCenter.phi, 0, 1e-9);
  EXPECT_NEAR(armadillo.map.projectionCenter.lambda, 10, 1e-9);
  EXPECT_EQ(armadillo.map.centerSpin, 7);
}

TEST(Varmolt2Projections, AnchorPointsImplyTheCentre) {
  // Two anchors on the equator symmetric about 0 imply the centre (0, 0): the centre stays.
  const Translated symmetric = Translate(56, {0, -30, 0, 30});
  EXPECT_EQ(symmetric.name, "two-point equidistant");
  EXPECT_NEAR(symmetric.map.projectionCenter.phi, 0, 1e-9);
  // The remainder lets a longitude of 360 pass as 0, since both name the same meridian.
  EXPECT_NEAR(std::remainder(symmetric.map.projectionCenter.lambda, 360), 0, 1e-9);
  // Anchors off the equator move it.
  const Translated moved = Translate(55, {20, -30, 20, 30});
  // Asks only that the centre has left the equator by more than a degree, not where it ends up.
  EXPECT_GT(std::fabs(moved.map.projectionCenter.phi), 1);
}

namespace {

// The registered self-test reads the developer's file in the user's Application
// Support folder; the scratch folder stands in for that.
TEST(Varmolt2SelfTest, PassesWithoutTheFileAndFailsOnATruncatedOne) {
  const char* saved = std::getenv("XDG_DATA_HOME");
  // The value is copied because setenv may invalidate the pointer that getenv returned; afterwards
  // that pointer serves only to tell whether the variable was set.
  const std::string savedValue = saved ? saved : "";
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("varmolt2-selftest-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder / "Orvelstrande");
  setenv("XDG_DATA_HOME", folder.c_str(), 1);

  const TestCollector::Entry* entry = nullptr;
  for (const TestCollector::Entry& e : TestCollector::Registered())
    if (std::string(e.name) == "Varmolt2DocumentTest") entry = &e;
  ASSERT_TRUE(entry);
  // Being static, the string can be written by the lambda without a capture.
  static std::string failure;
  const auto observe = [](const TestCollector::Entry&, const std::string& text) { failure = text; };
  // The folder exists but holds no file yet, and the self-test has to pass in that state; the file
  // is written only after this run.
  EXPECT_TRUE(TestCollector::RunOne(*entry, observe));

  const std::string bytes = Varmolt2Writer::Document({OldMap()});
  const std::string truncated = bytes.substr(0, bytes.size() - 1);
  ASSERT_EQ(ReadCode(truncated), 1);
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the self-test opens the file.
  std::ofstream(folder / "Orvelstrande" / "Varmolt2File", std::ios::binary) << truncated;
  EXPECT_FALSE(TestCollector::RunOne(*entry, observe));
  EXPECT_NE(failure.find("Varmolt2: The file ended unexpectedly"), std::string::npos) << failure;
  // Takes away any messages the failing run has posted, so that later tests do not find them.
  TakePosted();

  // A variable that was not set before is removed again, since an empty value is not the same as
  // none.
  if (saved)
    setenv("XDG_DATA_HOME", savedValue.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
  std::filesystem::remove_all(folder);
}

}  // namespace
