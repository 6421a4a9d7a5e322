/*
 * Checks packed points, the choice of a database type by file name, the segment readers for three
 * formats, and the joining of segments. Most reader tests build a file's bytes in memory, write
 * them to a scratch file, open it with VectorDatabaseReader and drain the NextSegment that Segment
 * returns. Expected positions are packed the same way as the read ones, so points can be compared
 * exactly, without a tolerance. The builders for each format sit just before the tests that use
 * them and fix the byte order and record layout that the reader must accept.
 */
#include "VectorDatabaseReader.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "File.h"
#include "LineStyles.h"
#include "MessageOf.h"

namespace {

constexpr double kDeg = vrm::pi / 180;

// An empty TMPDIR is treated like an unset one, otherwise the scratch files would land in a path
// without a folder.
UTF8String Scratch(const char* name) {
  const char* dir = getenv("TMPDIR");
  return File::Concat(UTF8String(dir && *dir ? dir : "/tmp/"), name);
}

UTF8String WriteScratch(const char* name, const std::string& bytes) {
  const UTF8String path = Scratch(name);
  File::WriteFromString(path, bytes);
  return path;
}

// Takes latitude first, while the text and SMSB files store longitude first, so the arguments of
// expected points look swapped next to the file contents.
CompactSphere Pack(double latitudeDegrees, double longitudeDegrees) {
  return CompactSphere(Spherical(latitudeDegrees * kDeg, longitudeDegrees * kDeg, 0));
}

// Reads every segment up to the end; the statuses of all calls but the last are 0.
struct Segments {
  std::vector<std::vector<DBSegment>> segments;
  std::vector<unsigned> counts;
  std::vector<StyleHierarchy::Path> paths;
};

// The same vector goes into every call, so a reader must replace its contents and not append to
// them. The count starts at 12345 each time, which makes it visible when a reader does not set it.
Segments ReadAll(NextSegment& reader) {
  Segments all;
  std::vector<DBSegment> out;
  for (;;) {
    unsigned count = 12345;
    StyleHierarchy::Path path;
    const uint32_t status = reader.Next(out, &count, path);
    if (status == NextSegment::kStatusNoMore) break;
    EXPECT_EQ(status, NextSegment::kStatusSegment);
    all.segments.push_back(out);
    all.counts.push_back(count);
    all.paths.push_back(path);
  }
  return all;
}

}  // namespace

// ---------------------------------------------------------------------------
// Packed points

TEST(CompactSphere, PacksTheCornersAndUnpacksThem) {
  const CompactSphere top = Pack(90, 180);
  // The word holds the latitude index in its top 30 bits, the longitude index in the next 31 and a
  // signal in the low 3. The largest indices are therefore 2^30 - 1 and 2^31 - 1.
  EXPECT_EQ(top.LatitudeIndex(), 1073741823u);
  EXPECT_EQ(top.LongitudeIndex(), 2147483647u);
  EXPECT_EQ(top.Word() & 7, 0u);
  const Spherical t = top;
  EXPECT_NEAR(t.phi, vrm::piHalf, 1e-15);
  EXPECT_NEAR(t.lambda, vrm::pi, 1e-15);

  const CompactSphere bottom = Pack(-90, -180);
  // The south-west corner has both indices 0, so its word is 0. It must still count as a point,
  // which is why a bare signal needs a nonzero number.
  EXPECT_EQ(bottom.Word(), 0u);
  const Spherical b = bottom;
  EXPECT_NEAR(b.phi, -vrm::piHalf, 1e-15);
  EXPECT_NEAR(b.lambda, -vrm::pi, 1e-15);
  EXPECT_FALSE(bottom.IsSignal());
  EXPECT_TRUE(bottom.HasSignal(0));
}

TEST(CompactSphere, InvalidPointsAndSignals) {
  // An invalid point is word 1: both indices 0 and signal 1. A latitude beyond the poles is
  // invalid, but a longitude beyond 180 degrees wraps, so 190 packs like -170. The third
  // coordinate is dropped.
  EXPECT_EQ(Pack(vrm::Nan, 10).Word(), 1u);
  EXPECT_EQ(Pack(10, vrm::Nan).Word(), 1u);
  EXPECT_EQ(Pack(91, 10).Word(), 1u);
  EXPECT_EQ(Pack(-91, 10).Word(), 1u);
  EXPECT_EQ(Pack(20, 190), Pack(20, -170));
  EXPECT_EQ(CompactSphere(Spherical(0.3, 0.2, 5)), CompactSphere(Spherical(0.3, 0.2, 0)));

  for (uint64_t w = 1; w <= 7; ++w) {
    const Spherical s = CompactSphere::FromWord(w);
    EXPECT_TRUE(std::isnan(s.phi) && std::isnan(s.lambda)) << w;
    EXPECT_TRUE(CompactSphere::FromWord(w).IsSignal()) << w;
  }
  // Signals 0 and 9 lie outside 1 to 7 and become 1, the invalid point.
  EXPECT_EQ(CompactSphere(0, false).Word(), 1u);
  EXPECT_EQ(CompactSphere(9, false).Word(), 1u);
  EXPECT_EQ(CompactSphere(7, true).Word(), 7u);
  // Word 8 has longitude index 1 and no signal bits, so it is the smallest word after 0 that is a
  // point.
  EXPECT_FALSE(CompactSphere::FromWord(8).IsSignal());
  EXPECT_TRUE(CompactSphere::FromWord(7).IsSignal(7));
  EXPECT_FALSE(CompactSphere::FromWord(7).IsSignal(6));
  EXPECT_TRUE(CompactSphere::FromWord(7).HasSignal());
  EXPECT_TRUE(Pack(12, 34).HasSignal(0));
  EXPECT_FALSE(Pack(12, 34).HasSignal());
}

// PackVector must agree with the constructor bit for bit, because points packed by either are
// compared as whole words. The list starts with the awkward values: both zeros, the exact limits
// and their outer neighbours, whole extra turns, a subnormal, infinities and NaN.
TEST(CompactSphere, VectorPackingMatchesTheScalarOne) {
  std::vector<double> values = {0.0, -0.0, vrm::piHalf, -vrm::piHalf, vrm::pi, -vrm::pi, std::nextafter(vrm::piHalf, 4.0),
                                std::nextafter(-vrm::pi, -4.0), 190 * kDeg, -540 * kDeg, 1e300, -1e-310,
                                vrm::Nan, INFINITY, -INFINITY, 1e-9, 0.5 * CompactSphere::MinDelta()};
  // A fixed seed gives the same values on every run, so a failure can be repeated.
  uint64_t state = 88172645463325252ull;  // xorshift
  for (int i = 0; i < 20000; ++i) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    // The top 53 bits divided by 2^53 give a number from 0 up to but not including 1, which is
    // then spread over -3.5 to 3.5. That reaches a little past pi on both sides, so wrapping and
    // invalid latitudes occur as well.
    values.push_back((double(state >> 11) / 9007199254740992.0 - 0.5) * 7.0);
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    // The list has 20017 values, which 7 does not divide, so this stride uses each value exactly
    // once as a longitude. The first pair is latitude 0 with longitude -pi / 2.
    const double phi = values[i], lambda = values[(i * 7 + 3) % values.size()];
    ASSERT_EQ(CompactSphere::PackVector(phi, lambda), CompactSphere(Spherical(phi, lambda, 0)))
        << phi << " " << lambda;
    const double u = std::fabs(phi) / 4;
    // NaN would pass through std::min, and converting it to an integer is undefined, so it has no
    // expected index to compare with.
    if (std::isnan(u)) continue;
    ASSERT_EQ(CompactSphere::ToIndex(u, CompactSphere::kMaxLongitudeIndex),
              uint64_t(std::nearbyint(std::min(u, 1.0) * CompactSphere::kMaxLongitudeIndex)))
        << u;
  }
}

TEST(CompactSphere, MinDeltaAndTrunc) {
  // One step of the longitude index: a full turn divided by 2^31 - 1.
  EXPECT_EQ(CompactSphere::MinDelta(), 2.925836159896768e-9);
  const CompactSphere all = CompactSphere::FromWord(~uint64_t{0});
  // Below one step, negative or beyond a full turn: only the three low bits stay.
  for (double tolerance : {0.5 * CompactSphere::MinDelta(), -1.0, 7.0, vrm::Nan})
    EXPECT_EQ(all.Trunc(tolerance).Word(), 7u) << tolerance;
  EXPECT_EQ(Pack(12, 34).Trunc(0.0).Word(), 0u);
  // 4.5 steps: the longitude index keeps its bits from bit 3, the latitude index from bit 4.
  const uint64_t expected = ((uint64_t{1073741823} & ~uint64_t{15}) << 34) |
                            ((uint64_t{2147483647} & ~uint64_t{7}) << 3) | 7u;
  // Cutting the low bits turns longitude index 2147483647 into 2147483640 and latitude index
  // 1073741823 into 1073741808. The signal bits survive.
  EXPECT_EQ(all.Trunc(4.5 * CompactSphere::MinDelta()).Word(), expected);
}

// The result is a squared distance in radians, taken as on a flat map without scaling longitude by
// latitude. From 179 to -179 the difference counts as 2 degrees, not 358. In the second check, 3
// degrees of latitude and 4 of longitude give 9 + 16.
TEST(CompactSphere, DistanceWrapsTheLongitude) {
  const double d = Distance(Pack(0, 179), Pack(0, -179));
  EXPECT_NEAR(d, (2 * kDeg) * (2 * kDeg), 1e-9);
  EXPECT_NEAR(Distance(Pack(10, 5), Pack(13, 1)), (9.0 + 16.0) * kDeg * kDeg, 1e-9);
  EXPECT_TRUE(std::isnan(Distance(Pack(0, 0), CompactSphere())));
}

// ---------------------------------------------------------------------------
// Types and names

TEST(VectorDatabaseReader, TypeByName) {
  // The type comes from the name and, for a shapefile, from the files beside it, so the contents
  // can be nonsense. Here coast.shp has its .shx and is type 3, while world.shp lacks one and is
  // type 0. A null display name means that only the type is checked.
  const std::string garbage = "\x01\x02 not really anything";
  WriteScratch("world.shp", garbage);
  WriteScratch("coast.shp", garbage);
  WriteScratch("coast.shx", garbage);
  const struct {
    const char* name;
    int type;
    const char* display;
  } cases[] = {
      {"world.SMSB", 2, "SMSB"},        {"world.mcam", 1, "MCAM"},          {"coast.shp", 3, "Shapefile"},
      {"world.shp", 0, "Unrecognized"}, {"lines.metric.txt", 0, nullptr},   {"lines.coverage.txt", 0, nullptr},
      {"a.coverages.txt", 4, "Text"},   {"rivers.TXT", 4, "Text"},          {"rivers.text", 4, "Text"},
      {"rivers.dat", 0, "Unrecognized"}};
  for (const auto& c : cases) {
    EXPECT_EQ(VectorDatabaseReader::GetDatabaseType(Scratch(c.name)), c.type) << c.name;
    if (c.display && c.type != 3) {
      // Names of type 0 are not written here. A reader can thus be constructed for rivers.dat,
      // which does not exist, and it reports the type as unrecognized.
      if (c.type != 0) WriteScratch(c.name, garbage);
      EXPECT_EQ(VectorDatabaseReader(Scratch(c.name)).GetFormatDisplayName().Units(), c.display) << c.name;
    }
  }
  // The companion files of a shapefile lead to the .shp name, whatever the case of their
  // extension. Other names come back unchanged.
  EXPECT_EQ(VectorDatabaseReader::CanonizeName("/maps/world.DBF").Units(), "/maps/world.shp");
  EXPECT_EQ(VectorDatabaseReader::CanonizeName("/maps/world.prj").Units(), "/maps/world.shp");
  EXPECT_EQ(VectorDatabaseReader::CanonizeName("/maps/world.shx").Units(), "/maps/world.shp");
  EXPECT_EQ(VectorDatabaseReader::CanonizeName("/maps/world.txt").Units(), "/maps/world.txt");
  // Without a recognized type there is no segment reader, so callers must test the pointer.
  EXPECT_EQ(VectorDatabaseReader(Scratch("rivers.dat")).Segment("Coverage/City"), nullptr);
}

// ---------------------------------------------------------------------------
// MCAM

namespace {

// The first record of a segment carries a coverage code of 1000 or more and is also its first
// vertex. The records after it carry a level from 1 to 5.
struct MCAMRecord {
  uint16_t code;
  int16_t latitude, longitude;  // minutes of arc
};

// Each record takes six bytes, low byte first. A negative coordinate is written in two's
// complement: -5400 becomes 60136, the bytes E8 EA.
std::string MCAMBytes(const std::vector<MCAMRecord>& records) {
  std::string s;
  for (const auto& r : records)
    for (uint16_t v : {r.code, uint16_t(r.latitude), uint16_t(r.longitude)}) {
      s.push_back(char(v & 0xFF));
      s.push_back(char(v >> 8));
    }
  return s;
}

Segments ReadMCAM(const std::string& bytes, const char* name = "db.mcam") {
  VectorDatabaseReader reader(WriteScratch(name, bytes));
  return ReadAll(*reader.Segment(""));
}

}  // namespace

// Both chains are offsets within the vector. From vertex 0, levelNext 8 leads straight to the last
// place, so the top level has two vertices and the count is 2. The end point is repeated for each
// lower level, and runBack leads from those copies to the inner vertices: 5 - 1 = 4, 6 - 3 = 3, 7
// - 5 = 2 and 8 - 7 = 1.
TEST(VectorDatabaseReaderMCAM, LevelChainsAndDuplicates) {
  const Segments s = ReadMCAM(MCAMBytes({{1123, 60, 60}, {4, 120, 60}, {3, 180, 60}, {2, 240, 60}, {1, 300, 60},
                                         {5, 360, 60}}));
  ASSERT_EQ(s.segments.size(), 1u);
  const auto& v = s.segments[0];
  ASSERT_EQ(v.size(), 9u);
  const int64_t levelNext[] = {8, 0, 0, 0, 0, 65535, 65535, 65535, 0};
  const int64_t runBack[] = {0, 0, 0, 0, 0, 1, 3, 5, 7};
  for (size_t i = 0; i < 9; ++i) {
    EXPECT_EQ(v[i].levelNext, levelNext[i]) << i;
    EXPECT_EQ(v[i].runBack, runBack[i]) << i;
  }
  EXPECT_EQ(v[0].point, Pack(1, 1));
  for (size_t i = 5; i < 9; ++i) EXPECT_EQ(v[i].point, Pack(6, 1)) << i;
  EXPECT_EQ(s.counts[0], 2u);
  EXPECT_EQ(s.paths[0], StockStylePath::kCoverageOceanCoast);
}

// When the first and last points coincide, the top level alone would be a single place. The inner
// vertices of the highest level present therefore join the top chain. In the last case the level 4
// vertex joins, giving 0, 1, 3 and a count of 3, while the level 3 vertex stays below and is
// reached by runBack 1.
TEST(VectorDatabaseReaderMCAM, ClosedRingsAreFoldedIntoTheTopLevel) {
  const struct {
    std::vector<MCAMRecord> records;
    std::vector<int64_t> levelNext, runBack;
    unsigned count;
  } cases[] = {
      // A closed three-vertex segment is delivered empty.
      {{{7000, 0, 0}, {3, 60, 60}, {5, 0, 0}}, {}, {}, 2},
      {{{7000, 0, 0}, {3, 60, 0}, {3, 60, 60}, {5, 0, 0}}, {1, 1, 1, 0}, {0, 0, 0, 0}, 4},
      {{{7000, 0, 0}, {4, 60, 0}, {3, 60, 60}, {5, 0, 0}}, {1, 2, 0, 0}, {0, 0, 0, 1}, 3},
  };
  for (const auto& c : cases) {
    const Segments s = ReadMCAM(MCAMBytes(c.records));
    ASSERT_EQ(s.segments.size(), 1u);
    const auto& v = s.segments[0];
    ASSERT_EQ(v.size(), c.levelNext.size());
    for (size_t i = 0; i < v.size(); ++i) {
      EXPECT_EQ(v[i].levelNext, c.levelNext[i]) << c.records.size() << " " << i;
      EXPECT_EQ(v[i].runBack, c.runBack[i]) << c.records.size() << " " << i;
    }
    EXPECT_EQ(s.counts[0], c.count) << c.records.size();
    EXPECT_EQ(s.paths[0], StockStylePath::kCoverageDrainageRiver);
  }
}

// The thousands digit selects the coverage, so both ends of a range are tried. The 3000s, codes
// under 1000 and 10000 have no coverage. Even code 1, a valid level inside a segment, is refused
// as the first record.
TEST(VectorDatabaseReaderMCAM, CoverageCodes) {
  const struct {
    uint16_t code;
    const StyleHierarchy::Path* path;
  } cases[] = {{1000, &StockStylePath::kCoverageOceanCoast},
               {1999, &StockStylePath::kCoverageOceanCoast},
               {5000, &StockStylePath::kCoverageOceanCoast},
               {5999, &StockStylePath::kCoverageOceanCoast},
               {2500, &StockStylePath::kCoveragePoliticalBoundaryInternationalDeFacto},
               {4001, &StockStylePath::kCoveragePoliticalBoundaryProvincial},
               {6000, &StockStylePath::kCoverageDrainageLake},
               {7000, &StockStylePath::kCoverageDrainageRiver},
               {8000, &StockStylePath::kCoveragePoliticalBoundarySubprovincial},
               {9999, &StockStylePath::kCoverageCity},
               {3000, nullptr},
               {3999, nullptr},
               {999, nullptr},
               {1, nullptr},
               {10000, nullptr}};
  for (const auto& c : cases) {
    VectorDatabaseReader reader(WriteScratch("codes.mcam", MCAMBytes({{c.code, 0, 0}, {5, 60, 60}})));
    NextSegment* next = reader.Segment("");
    std::vector<DBSegment> out;
    unsigned count = 0;
    StyleHierarchy::Path path;
    if (c.path) {
      EXPECT_EQ(next->Next(out, &count, path), 0u) << c.code;
      EXPECT_EQ(path, *c.path) << c.code;
    } else {
      // Opening the file and asking for the reader succeed. The bad code is reported when Next
      // reads the record.
      EXPECT_EQ(MessageOf([&] { next->Next(out, &count, path); }),
                "VectorDatabaseReader: A coverage code is not recognized")
          << c.code;
    }
  }
}

TEST(VectorDatabaseReaderMCAM, CoordinatesSegmentsAndShortTail) {
  // Longitude 10800 minutes is -180 degrees; a tail shorter than a record is never read.
  std::string bytes = MCAMBytes({{9000, -5400, 10800}, {5, 5400, -10800}, {2000, 30, 45}});
  // The length is passed explicitly because the bytes contain a zero, which would end a plain C
  // string. Five bytes are one short of a record.
  bytes += std::string("\x03\x00\x01\x02\x03", 5);
  const Segments s = ReadMCAM(bytes);
  ASSERT_EQ(s.segments.size(), 2u);
  ASSERT_EQ(s.segments[0].size(), 2u);
  EXPECT_EQ(s.segments[0][0].point, Pack(-90, -180));
  const Spherical first = s.segments[0][0].point;
  EXPECT_NEAR(first.lambda, -vrm::pi, 1e-15);
  EXPECT_NEAR(first.phi, -vrm::piHalf, 1e-15);
  EXPECT_EQ(s.segments[0][1].point, Pack(90, -180));
  EXPECT_EQ(s.counts[0], 2u);
  // The second segment has no closing record of level 5. The end of the file completes it, and it
  // is delivered with its one vertex.
  ASSERT_EQ(s.segments[1].size(), 1u);
  EXPECT_EQ(s.segments[1][0].point, Pack(0.5, 0.75));
  EXPECT_EQ(s.paths[1], StockStylePath::kCoveragePoliticalBoundaryInternationalDeFacto);
  EXPECT_EQ(GetSpherical({1, 2, 3}, 0).Word(), 1u);
}

TEST(VectorDatabaseReaderMCAM, CoveragesStopSilentlyAtAnError) {
  const UTF8String path = WriteScratch(
      "cov.mcam", MCAMBytes({{1000, 0, 0}, {5, 1, 1}, {7000, 0, 0}, {7000, 2, 2}, {2000, 0, 0}, {3000, 0, 0},
                             {6000, 0, 0}}));
  VectorDatabaseReader reader(path);
  std::set<StyleHierarchy::Path> paths;
  // For MCAM the coverages come from the codes in the file, so the path argument has no effect.
  // Code 3000 stops the scan without an exception: what was found before it is kept, and the lake
  // record after it is not seen. A text file names no coverage, so there the argument itself is
  // the result.
  reader.GetCoverages("Coverage/Ignored", paths);
  EXPECT_EQ(paths, (std::set<StyleHierarchy::Path>{StockStylePath::kCoverageOceanCoast,
                                                   StockStylePath::kCoverageDrainageRiver,
                                                   StockStylePath::kCoveragePoliticalBoundaryInternationalDeFacto}));

  VectorDatabaseReader text(WriteScratch("cov.txt", "a\tb\t0\n"));
  paths.clear();
  text.GetCoverages("Coverage/City", paths);
  EXPECT_EQ(paths, (std::set<StyleHierarchy::Path>{StockStylePath::kCoverageCity}));
}

// ---------------------------------------------------------------------------
// SMSB

namespace {

void PutBig16(std::string& s, uint16_t v) {
  s.push_back(char(v >> 8));
  s.push_back(char(v & 0xFF));
}

// Writes the IEEE 754 bits of the float, highest byte first.
void PutBigFloat(std::string& s, float f) {
  const uint32_t bits = std::bit_cast<uint32_t>(f);
  for (int shift = 24; shift >= 0; shift -= 8) s.push_back(char((bits >> shift) & 0xFF));
}

struct SMSBVertex {
  float longitude, latitude;  // degrees
};

// A record of the vertices; the latitude is stored negated.
void PutSMSBRecord(std::string& s, const std::vector<SMSBVertex>& vertices, std::size_t declared) {
  // The record header has 62 bytes: 34 unused here, the 16-bit vertex count and 26 more. The count
  // is passed separately from the vertices so that a test can declare more than it writes.
  s.append(34, '\0');
  PutBig16(s, uint16_t(declared));
  s.append(26, '\0');
  for (const auto& v : vertices) {
    PutBigFloat(s, v.longitude);
    PutBigFloat(s, -v.latitude);
  }
}

// Successive vertices always differ, because the longitude moves by 0.1 degrees or jumps back at
// the end of its cycle. The continuation tests depend on this to tell a repeated vertex from a new
// one.
SMSBVertex Vertex(std::size_t i) { return {float(i % 3600) * 0.1f - 180.0f, float(i % 1700) * 0.1f - 85.0f}; }

std::vector<SMSBVertex> Vertices(std::size_t from, std::size_t to) {
  std::vector<SMSBVertex> v;
  for (std::size_t i = from; i < to; ++i) v.push_back(Vertex(i));
  return v;
}

// Starts from the same float values that the file holds, and undoes the stored negation of the
// latitude, so that the packed words can be equal.
CompactSphere PackFloat(const SMSBVertex& v) {
  return CompactSphere(Spherical(-(-v.latitude) * vrm::toRadians, v.longitude * vrm::toRadians, 0));
}

Segments ReadSMSB(const std::string& bytes) {
  VectorDatabaseReader reader(WriteScratch("db.smsb", bytes));
  return ReadAll(*reader.Segment("Coverage/Ocean/Coast"));
}

}  // namespace

// A count of 65535, the largest that 16 bits hold, means that the polyline may go on in the next
// record. It does so if that record begins by repeating the last vertex, and the repeat is
// dropped: 65535 + 4466 - 1 = 70000.
TEST(VectorDatabaseReaderSMSB, LongPolylineContinuesAcrossRecords) {
  std::string bytes(92, '\0');
  PutSMSBRecord(bytes, Vertices(0, 65535), 65535);
  PutSMSBRecord(bytes, Vertices(65534, 70000), 4466);
  const Segments s = ReadSMSB(bytes);
  ASSERT_EQ(s.segments.size(), 1u);
  const auto& v = s.segments[0];
  ASSERT_EQ(v.size(), 70000u);
  EXPECT_EQ(s.counts[0], 70000u);
  EXPECT_EQ(s.paths[0], StockStylePath::kCoverageOceanCoast);
  for (std::size_t i : {std::size_t{0}, std::size_t{65534}, std::size_t{65535}, std::size_t{69999}})
    EXPECT_EQ(v[i].point, PackFloat(Vertex(i))) << i;
  EXPECT_EQ(v[0].levelNext, 1);
  EXPECT_EQ(v[69998].levelNext, 1);
  EXPECT_EQ(v[69999].levelNext, 0);
}

TEST(VectorDatabaseReaderSMSB, MismatchedRepeatStartsANewSegment) {
  std::string bytes(92, '\0');
  PutSMSBRecord(bytes, Vertices(0, 65535), 65535);
  // Begins one vertex later than a continuation would, so nothing is repeated and all 4466
  // vertices belong to a new segment.
  PutSMSBRecord(bytes, Vertices(65535, 70001), 4466);
  const Segments s = ReadSMSB(bytes);
  ASSERT_EQ(s.segments.size(), 2u);
  EXPECT_EQ(s.counts[0], 65535u);
  EXPECT_EQ(s.counts[1], 4466u);
  EXPECT_EQ(s.segments[1][0].point, PackFloat(Vertex(65535)));
}

TEST(VectorDatabaseReaderSMSB, TruncationAndShortFiles) {
  // A file of 92 bytes is a file header with no record after it, which is refused with an
  // exception instead of being read as empty.
  EXPECT_EQ(MessageOf([] { VectorDatabaseReader(WriteScratch("h.smsb", std::string(92, '\0'))).Segment(""); }),
            "Invalid vector database file");

  // Fewer than 70 trailing bytes end the data.
  std::string tail(92, '\0');
  PutSMSBRecord(tail, Vertices(0, 2), 2);
  // A record with one vertex takes 62 + 8 = 70 bytes, so 69 is the longest tail that must be
  // ignored.
  tail.append(69, '\x01');
  Segments s = ReadSMSB(tail);
  ASSERT_EQ(s.segments.size(), 1u);
  EXPECT_EQ(s.counts[0], 2u);

  // A record without vertices is an empty segment.
  std::string empty(92, '\0');
  PutSMSBRecord(empty, {}, 0);
  PutSMSBRecord(empty, Vertices(0, 1), 1);
  s = ReadSMSB(empty);
  ASSERT_EQ(s.segments.size(), 2u);
  EXPECT_TRUE(s.segments[0].empty());
  EXPECT_EQ(s.segments[1].size(), 1u);
  EXPECT_EQ(s.segments[1][0].levelNext, 0);

  // A continuation whose record is cut short still delivers what was read.
  std::string cut(92, '\0');
  PutSMSBRecord(cut, Vertices(0, 65535), 65535);
  PutSMSBRecord(cut, Vertices(65534, 65600), 4466);
  s = ReadSMSB(cut);
  ASSERT_EQ(s.segments.size(), 1u);
  // The second record declares 4466 vertices but holds 66. None of these are added, so the count
  // stays that of the first record.
  EXPECT_EQ(s.counts[0], 65535u);

  // A lone record cut short ends the reading, and so does every later call.
  std::string lone(92, '\0');
  PutSMSBRecord(lone, Vertices(0, 20), 21);
  VectorDatabaseReader reader(WriteScratch("lone.smsb", lone));
  NextSegment* next = reader.Segment("");
  std::vector<DBSegment> out;
  unsigned count = 0;
  StyleHierarchy::Path path;
  // The missing last vertex gives a status and not an exception, and asking again gives the same
  // status.
  EXPECT_EQ(next->Next(out, &count, path), 68u);
  EXPECT_EQ(next->Next(out, &count, path), 68u);
}

// ---------------------------------------------------------------------------
// Text

TEST(VectorDatabaseReaderText, PrefacesPointsAndErrors) {
  // Lines of white space, including a vertical tab, are skipped before a preface. A negative count
  // stands for its absolute value, so -3 announces three points. Coordinates are longitude then
  // latitude, may be separated by two tabs, have blanks around them or use an exponent: -1e1 is
  // -10.
  const UTF8String path = WriteScratch("rivers.txt", "\n\r\n  \nRhine\tupper\t-3\n7.5\t47.5\n8\t\t48\n 9.25\t49 \r\n\v\n"
                                                     "Empty\tnone\t0\nx\ty\t1\n-1e1\t-90\n");
  VectorDatabaseReader reader(path);
  const Segments s = ReadAll(*reader.Segment("Coverage/Drainage/River"));
  ASSERT_EQ(s.segments.size(), 3u);
  ASSERT_EQ(s.segments[0].size(), 3u);
  EXPECT_EQ(s.segments[0][0].point, Pack(47.5, 7.5));
  EXPECT_EQ(s.segments[0][1].point, Pack(48, 8));
  EXPECT_EQ(s.segments[0][2].point, Pack(49, 9.25));
  // Even the last vertex has levelNext 1, unlike in SMSB, so the end of a text segment must be
  // taken from the vector's size.
  for (const auto& v : s.segments[0]) EXPECT_EQ(v.levelNext, 1);
  EXPECT_EQ(s.counts[0], 12345u);  // left alone
  EXPECT_TRUE(s.segments[1].empty());
  EXPECT_EQ(s.segments[2][0].point, Pack(-90, -10));
  EXPECT_EQ(s.paths[2], StockStylePath::kCoverageDrainageRiver);

  const struct {
    const char* text;
    const char* message;
  } errors[] = {
      {"a\tb\t2\n1\t2\t3\n", "VectorDatabaseReader: Cannot parse geographic coordinate"},
      {"a\tb\t2\n1\tnorth\n", "VectorDatabaseReader: Cannot parse geographic coordinate"},
      {"a\tb\t2\n1\t2\n", "VectorDatabaseReader: The number of coordinates does not match the count in the preface"},
      {"a\tb\t-2147483648\n1\t2\n",
       "VectorDatabaseReader: The number of coordinates does not match the count in the preface"},
      {"a b 2\n1\t2\n", "VectorDatabaseReader: Polygon preface must contain two names separated by a tab, and then "
                        "the count of points"},
      {"a\tb\ttwo\n", "VectorDatabaseReader: Polygon preface must contain two names separated by a tab, and then "
                      "the count of points"},
  };
  // The count -2147483648 is tried because its absolute value does not fit in a 32-bit int. It
  // must end as an ordinary mismatch. Blanks do not replace the tabs of a preface.
  for (const auto& e : errors) {
    VectorDatabaseReader bad(WriteScratch("bad.txt", e.text));
    NextSegment* next = bad.Segment("");
    std::vector<DBSegment> out;
    StyleHierarchy::Path p;
    // The count pointer may be null here, since the text reader does not write through it.
    EXPECT_EQ(MessageOf([&] { next->Next(out, nullptr, p); }), e.message) << e.text;
  }

  // A file with nothing but blank lines has no segments and is not an error.
  VectorDatabaseReader blank(WriteScratch("blank.txt", "\n \r\n\t\n"));
  EXPECT_TRUE(ReadAll(*blank.Segment("")).segments.empty());
}

TEST(VectorDatabaseReaderText, UTF16WithByteOrderMark) {
  const std::string ascii = "a\tb\t1\n3\t4\n";
  // The mark and the characters are little-endian, so the zero byte follows each ASCII character.
  std::string utf16 = "\xFF\xFE";
  for (char c : ascii) {
    utf16.push_back(c);
    utf16.push_back('\0');
  }
  VectorDatabaseReader reader(WriteScratch("wide.text", utf16));
  const Segments s = ReadAll(*reader.Segment(""));
  ASSERT_EQ(s.segments.size(), 1u);
  EXPECT_EQ(s.segments[0][0].point, Pack(4, 3));
}

// ---------------------------------------------------------------------------
// Joins

TEST(VectorDatabaseJoin, NearestEndsMeet) {
  EXPECT_TRUE(JoinDBSegmentVectors({}, {})->empty());
  const DBSegment a0{Pack(0, 0), 1, 0}, a1{Pack(0, 10), 0, 0};
  const DBSegment near0{Pack(0, -1), 2, 0}, near1{Pack(0, 11), 3, 0}, far{Pack(40, 5), 4, 0};
  const std::vector<DBSegment> a{a0, a1};
  const struct {
    std::vector<DBSegment> b, expected;
  } cases[] = {
      {{near0, far}, {far, a0, a1}},    // first to first
      {{far, near0}, {far, a0, a1}},    // first to last
      {{near1, far}, {a0, a1, far}},    // last to first
      {{far, near1}, {a0, a1, far}},    // last to last
      {{}, {a0, a1}},
  };
  for (const auto& c : cases) {
    const auto joined = JoinDBSegmentVectors(a, c.b);
    ASSERT_EQ(joined->size(), c.expected.size());
    for (size_t i = 0; i < joined->size(); ++i) {
      EXPECT_EQ((*joined)[i].point, c.expected[i].point) << i;
      EXPECT_EQ((*joined)[i].levelNext, c.expected[i].levelNext) << i;
    }
  }
  EXPECT_EQ(JoinDBSegmentVectors({}, a)->size(), 2u);

  // Two points cannot form a ring, so the result is null and must be tested before use. With
  // three, the first place takes the position of the last point, which closes the ring without
  // changing the size.
  EXPECT_EQ(JoinDBSegmentVector(a), nullptr);
  const auto closed = JoinDBSegmentVector({a0, far, a1});
  ASSERT_EQ(closed->size(), 3u);
  EXPECT_EQ((*closed)[0].point, a1.point);
  EXPECT_EQ((*closed)[1].point, far.point);
}
