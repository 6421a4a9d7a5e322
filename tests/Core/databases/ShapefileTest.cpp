// Shapefiles are written with shapelib (a reference writer, test binary only)
// and then altered byte by byte where a fault is to be shown.
#include "Shapefile.h"

#include <gtest/gtest.h>
#include <shapefil.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "File.h"
#include "LineStyles.h"
#include "MessageOf.h"
#include "VectorDatabaseReader.h"

namespace {

// X is the longitude, the reverse of the latitude-first Spherical; Degrees makes the swap.
typedef std::vector<std::pair<double, double>> Points;  // (X, Y)

// Point and multipoint shapes keep their vertices in a single part, so test data nests as shapes,
// parts, then points.
struct Shape {
  std::vector<Points> parts;  // none: the null shape
};

// An unset and an empty TMPDIR both fall back to /tmp/. Names are fixed, so a second file of the
// same name replaces the first.
UTF8String Scratch(const std::string& name) {
  const char* dir = getenv("TMPDIR");
  return File::Concat(UTF8String(dir && *dir ? dir : "/tmp/"), UTF8String(name));
}

// Writes name.shp and name.shx (and name.prj when prj is given); returns the .shp path.
UTF8String WriteShapefile(const std::string& name, int type, const std::vector<Shape>& shapes,
                          const char* prj = nullptr) {
  const UTF8String base = Scratch(name);
  SHPHandle h = SHPCreate(base.c_str(), type);
  EXPECT_NE(h, nullptr);
  for (const Shape& shape : shapes) {
    std::vector<int> starts;
    std::vector<double> x, y;
    for (const Points& part : shape.parts) {
      // Taken before the part's points are added, so it is the index of the part's first vertex:
      // parts of 2 and 3 points start at 0 and 2.
      starts.push_back(int(x.size()));
      for (const auto& p : part) {
        x.push_back(p.first);
        y.push_back(p.second);
      }
    }
    // A shape without parts must be written with the null type, not the file's type, to give a
    // null record. In the other call -1 leaves the shape number open, and the null arrays leave
    // out part types, Z and M.
    SHPObject* object =
        shape.parts.empty()
            ? SHPCreateSimpleObject(SHPT_NULL, 0, nullptr, nullptr, nullptr)
            : SHPCreateObject(type, -1, int(starts.size()), starts.data(), nullptr, int(x.size()), x.data(), y.data(),
                              nullptr, nullptr);
    // An entity number of -1 appends, so records are numbered in the order of the list.
    EXPECT_GE(SHPWriteObject(h, -1, object), 0);
    SHPDestroyObject(object);
  }
  // shapelib completes the headers, with their file lengths, on closing; the files must not be
  // read or patched before this.
  SHPClose(h);
  if (prj) File::WriteFromString(base + ".prj", prj);
  return base + ".shp";
}

// Writes the low byte first, as the format does for version, shape types and counts: 1001 is 0x3E9
// and becomes E9 03 00 00. The cast to unsigned gives negative values their two's complement
// bytes, so -1 is four times FF. The four bytes must lie within the file.
void PatchLittle32(const UTF8String& path, std::size_t offset, int32_t value) {
  std::string bytes;
  File::ReadToString(path, bytes);
  for (int i = 0; i < 4; ++i) bytes[offset + i] = char((uint32_t(value) >> (8 * i)) & 0xFF);
  File::WriteFromString(path, bytes);
}

// Writes the high byte first, as the format does for the signature, file lengths, record headers
// and index entries: 9995 is 0x270B and becomes 00 00 27 0B.
void PatchBig32(const UTF8String& path, std::size_t offset, int32_t value) {
  std::string bytes;
  File::ReadToString(path, bytes);
  for (int i = 0; i < 4; ++i) bytes[offset + i] = char((uint32_t(value) >> (24 - 8 * i)) & 0xFF);
  File::WriteFromString(path, bytes);
}

// The extension is given with its dot.
UTF8String Companion(const UTF8String& shp, const char* extension) {
  return File::RemoveExtension(shp) + extension;
}

// One call of Next: its status, the segment it filled and the point count it reported.
struct Result {
  uint32_t status;
  std::vector<DBSegment> segment;
  unsigned count;
};

// Every call's result up to and including the first 68.
std::vector<Result> ReadAll(const UTF8String& shp, const char* coverage = "Coverage/City") {
  VectorDatabaseReader reader(shp);
  EXPECT_EQ(reader.GetDatabaseType(), VectorDatabaseReader::kShapefile);
  NextSegment* next = reader.Segment(coverage);
  // Records start right after the fixed header of 100 bytes.
  EXPECT_EQ(next->DataStart(), 100u);
  std::vector<Result> results;
  // The bound keeps a reader that never reports the end from hanging the test; the results then
  // lack the closing 68 and the size checks fail.
  for (int guard = 0; guard < 1000; ++guard) {
    // Fresh for each call, so no points carry over from the last segment; 9999 stays visible if
    // Next leaves the count unset.
    Result r{0, {}, 9999};
    StyleHierarchy::Path path;
    r.status = next->Next(r.segment, &r.count, path);
    // The coverage is checked for real segments alone; null shapes and the end come with other
    // statuses.
    if (r.status == NextSegment::kStatusSegment) {
      EXPECT_EQ(path, StyleHierarchy::Path(coverage));
    }
    results.push_back(r);
    if (r.status == NextSegment::kStatusNoMore) break;
  }
  return results;
}

// Reads to the end and gives -1 if nothing is thrown, since 0 is already the code for a bad
// signature. Other exceptions, such as File::Exception, pass through to the caller.
int ErrorCode(const UTF8String& shp) {
  try {
    ReadAll(shp);
  } catch (const Shapefile::Error& e) {
    return e.GetCode();
  }
  return -1;
}

// Packs the expected position into a CompactSphere, so that it is compared with the point read at
// the same resolution.
CompactSphere Degrees(double x, double y) { return CompactSphere(Spherical(vrm::pi / 180 * y, vrm::pi / 180 * x, 0)); }

// The size assertion guards the indexing below. It leaves this function but not the calling test,
// which goes on to its next check.
void ExpectPoints(const std::vector<DBSegment>& segment, const Points& points) {
  ASSERT_EQ(segment.size(), points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    EXPECT_EQ(segment[i].point, Degrees(points[i].first, points[i].second)) << i;
    EXPECT_EQ(segment[i].levelNext, 0);
    EXPECT_EQ(segment[i].runBack, 0);
  }
}

// The parts have 2, 3 and 1 points, so the counts alone show which part was read. They include
// negative and fractional values, and one point close to both the antimeridian and a pole.
const Points kPartA{{-10.5, 20.25}, {-9, 21}}, kPartB{{0, 0}, {1, 1}, {2, 4}}, kPartC{{179.5, -89}};
// Closed, as a polygon's ring must be: the last point repeats the first.
const Points kRing{{0, 0}, {10, 0}, {10, 10}, {0, 0}};

}  // namespace

TEST(Shapefile, ShapeCodes) {
  // The position in this table is the enum's value: code 5 stands at index 3, so the two functions
  // must map 5 to 3 and back.
  const int32_t codes[] = {0, 1, 3, 5, 8, 11, 13, 15, 18, 21, 23, 25, 28, 31};
  for (int32_t i = 0; i < 14; ++i) {
    EXPECT_EQ(Shapefile::ShapeTypeToEnum(codes[i]), i);
    EXPECT_EQ(Shapefile::EnumToShapeType(Shapefile::Shapes(i)), codes[i]);
  }
  for (int32_t bad : {2, 7, 32, -1}) EXPECT_THROW(Shapefile::ShapeTypeToEnum(bad), Shapefile::Error) << bad;
  // The enum's values end at 13, so 14 is the first one outside.
  EXPECT_THROW(Shapefile::EnumToShapeType(Shapefile::Shapes(14)), Shapefile::Error);
  EXPECT_STREQ(Shapefile::Error(12).what(), "Shapefile::Error: The Shapefile mixes shape types; this is not allowed");
  EXPECT_STREQ(Shapefile::Error(17).what(), "Shapefile::Error: unknown error");
}

// Each part is a segment of its own, and a null shape takes one call with status 65535 and does
// not end the reading. Three parts, the null shape, one part and the closing 68 make six results.
TEST(Shapefile, PolylinePartsNullShapesAndRecords) {
  const UTF8String shp = WriteShapefile("lines", SHPT_ARC, {{{kPartA, kPartB, kPartC}}, {}, {{kPartB}}});
  const auto r = ReadAll(shp);
  ASSERT_EQ(r.size(), 6u);
  const uint32_t statuses[] = {0, 0, 0, 65535, 0, 68};
  for (std::size_t i = 0; i < r.size(); ++i) EXPECT_EQ(r[i].status, statuses[i]) << i;
  ExpectPoints(r[0].segment, kPartA);
  ExpectPoints(r[1].segment, kPartB);
  ExpectPoints(r[2].segment, kPartC);
  ExpectPoints(r[4].segment, kPartB);
  EXPECT_EQ(r[0].count, 2u);
  EXPECT_EQ(r[1].count, 3u);
  EXPECT_EQ(r[2].count, 1u);
}

// At 16 bytes a point the parts take 48,000 and 112,016 bytes, both in one record. The short
// record after them shows that reading picks up at the right place after a long one. Multipoints
// are tried as well because their records have no table of part starts.
TEST(Shapefile, RecordsLongerThanTheReadBuffer) {
  Points first, second;
  for (int i = 0; i < 3000; ++i) first.push_back({-180 + 0.01 * i, -60 + 0.001 * i});
  for (int i = 0; i < 7001; ++i) second.push_back({0.02 * i - 70, 45 - 0.005 * i});
  auto r = ReadAll(WriteShapefile("long", SHPT_ARC, {{{first, second}}, {{kPartA}}, {{second}}}));
  ASSERT_EQ(r.size(), 5u);
  ExpectPoints(r[0].segment, first);
  ExpectPoints(r[1].segment, second);
  ExpectPoints(r[2].segment, kPartA);
  ExpectPoints(r[3].segment, second);
  r = ReadAll(WriteShapefile("longmulti", SHPT_MULTIPOINT, {{{second}}, {{first}}}));
  ASSERT_EQ(r.size(), 3u);
  ExpectPoints(r[0].segment, second);
  ExpectPoints(r[1].segment, first);
}

// A point record gives a segment of one vertex, a multipoint record one segment with its points in
// order, and a polygon one segment for each ring.
TEST(Shapefile, PointsMultipointsAndPolygons) {
  auto r = ReadAll(WriteShapefile("points", SHPT_POINT, {{{{kPartA[0]}}}, {}, {{{kPartC[0]}}}}));
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0].status, 0u);
  ExpectPoints(r[0].segment, {kPartA[0]});
  EXPECT_EQ(r[0].count, 1u);
  EXPECT_EQ(r[1].status, 65535u);
  ExpectPoints(r[2].segment, {kPartC[0]});
  EXPECT_EQ(r[3].status, 68u);

  r = ReadAll(WriteShapefile("multi", SHPT_MULTIPOINT, {{{kPartB}}, {{kPartA}}}));
  ASSERT_EQ(r.size(), 3u);
  ExpectPoints(r[0].segment, kPartB);
  EXPECT_EQ(r[0].count, 3u);
  ExpectPoints(r[1].segment, kPartA);
  EXPECT_EQ(r[2].status, 68u);

  r = ReadAll(WriteShapefile("rings", SHPT_POLYGON, {{{kRing, kRing}}}));
  ASSERT_EQ(r.size(), 3u);
  ExpectPoints(r[0].segment, kRing);
  ExpectPoints(r[1].segment, kRing);
  EXPECT_EQ(r[2].status, 68u);
  // The first ring is sound and the second ends at (1,1) instead of (0,0), so the check must reach
  // beyond the first ring.
  EXPECT_EQ(ErrorCode(WriteShapefile("open", SHPT_POLYGON, {{{kRing, {{0, 0}, {1, 0}, {1, 1}}}}})), 14);
}

// Lengths in these headers count 16-bit words: the header takes 50 and an index entry 4. So 51
// words cannot be a whole number of entries, while 50 + 4 * 1000000 is a proper length that the
// file does not have. The first index entry has its offset at 100 and its length at 104.
TEST(Shapefile, HeaderAndIndexErrors) {
  const std::vector<Shape> shapes{{{kPartA, kPartB}}};
  const struct {
    const char* what;
    const char* extension;
    std::size_t offset;
    bool big;
    int32_t value;
    int code;
  } cases[] = {
      {"signature", ".shp", 0, true, 9995, 0},
      {"negative length", ".shp", 24, true, -2, 1},
      {"version 1001", ".shp", 28, false, 1001, 2},
      {"unknown shape type", ".shp", 32, false, 7, 3},
      {"null shape file", ".shp", 32, false, 0, 11},
      {".shx of 51 words", ".shx", 24, true, 51, 4},
      {".shx longer than its file", ".shx", 24, true, 50 + 4 * 1000000, 4},
      {"index offset beyond the .shp", ".shx", 100, true, 0x7FFFFFF0, 13},
      {"index length beyond the .shp", ".shx", 104, true, 0x7FFFFFF0, 13},
  };
  for (const auto& c : cases) {
    // Written again for each case, so that one patch does not add to the last.
    const UTF8String shp = WriteShapefile("header", SHPT_ARC, shapes);
    // The fourth character tells .shp from .shx.
    const UTF8String target = c.extension[3] == 'p' ? shp : Companion(shp, c.extension);
    (c.big ? PatchBig32 : PatchLittle32)(target, c.offset, c.value);
    EXPECT_EQ(ErrorCode(shp), c.code) << c.what;
  }
  // The Z and M variants are known shape codes, so they fail as unsupported (11) and not as
  // unknown (3).
  EXPECT_EQ(ErrorCode(WriteShapefile("arcz", SHPT_ARCZ, shapes)), 11);
  EXPECT_EQ(MessageOf([] { ReadAll(WriteShapefile("arcm", SHPT_ARCM, {{{kPartA}}})); }),
            "Shapefile::Error: Varmolt only supports Point, Multipoint, Polyline, and Polygon Shapefiles");

  // An index of no entries: nothing to read.
  const UTF8String shp = WriteShapefile("noindex", SHPT_ARC, shapes);
  std::string shx;
  File::ReadToString(Companion(shp, ".shx"), shx);
  shx.resize(100);
  File::WriteFromString(Companion(shp, ".shx"), shx);
  // The header's length has to shrink with the file, or the index would fail as longer than its
  // file (code 4). The .shp still holds its record, so the single result shows that the index
  // decides what is read.
  PatchBig32(Companion(shp, ".shx"), 24, 50);
  const auto r = ReadAll(shp);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].status, 68u);

  // A point file cut inside its last point: the file layer reports the short read.
  const UTF8String points = WriteShapefile("cut", SHPT_POINT, {{{{kPartA[0]}}}, {{{kPartA[1]}}}});
  std::string bytes;
  File::ReadToString(points, bytes);
  // Takes off half of the last Y value. The headers still state the old length.
  bytes.resize(bytes.size() - 4);
  File::WriteFromString(points, bytes);
  EXPECT_THROW(ReadAll(points), File::Exception);

  // Without its .shx a .shp is no vector database.
  File::Delete(Companion(shp, ".shx"));
  EXPECT_EQ(VectorDatabaseReader::GetDatabaseType(shp), 0);
}

// The record's content is 132 bytes, or 66 words: type, bounding box, two counts, two part starts
// and five points. A content length of 10 words is too short for that. A part start of 6 lies past
// the 5 points, and a first start of 3 comes after the second, which is 2. A polygon type is valid
// by itself but differs from the file's, hence 12 and not 3.
TEST(Shapefile, IncoherentRecords) {
  // The first record: number at 100, type at 108, part count at 144, point count
  // at 148, part starts at 152 and 156 (0 and 2 of 5 points).
  const struct {
    const char* what;
    std::size_t offset;
    bool big;
    int32_t value;
    int code;
  } cases[] = {
      {"record number", 100, true, 2, 13},
      {"polygon record", 108, false, 5, 12},
      {"unknown record type", 108, false, 7, 3},
      {"point count", 148, false, 1000000, 13},
      {"part count", 144, false, 100000, 13},
      {"negative part count", 144, false, -1, 13},
      {"negative point count", 148, false, -1, 13},
      {"part start beyond the points", 156, false, 6, 13},
      {"decreasing part starts", 152, false, 3, 13},
      {"content length", 104, true, 10, 13},
  };
  for (const auto& c : cases) {
    const UTF8String shp = WriteShapefile("records", SHPT_ARC, {{{kPartA, kPartB}}});
    (c.big ? PatchBig32 : PatchLittle32)(shp, c.offset, c.value);
    EXPECT_EQ(ErrorCode(shp), c.code) << c.what;
  }
  // A multipoint count its record cannot hold (count at 144).
  const UTF8String multi = WriteShapefile("multibad", SHPT_MULTIPOINT, {{{kPartB}}});
  // At 16 bytes a point, 2^30 points need 2^34 bytes, which is 0 in 32 bits; a size check in
  // 32-bit arithmetic would let this count through.
  PatchLittle32(multi, 144, 1 << 30);
  EXPECT_EQ(ErrorCode(multi), 13);
}

namespace {

// gdalsrsinfo -o wkt_esri EPSG:4326 (GDAL 3.6.2)
const char kEsriWGS84[] =
    "GEOGCS[\"GCS_WGS_1984\",\n"
    "    DATUM[\"D_WGS_1984\",\n"
    "        SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],\n"
    "    PRIMEM[\"Greenwich\",0.0],\n"
    "    UNIT[\"Degree\",0.0174532925199433]]\n";

// gdalsrsinfo -o wkt1 EPSG:4326 (GDAL 3.6.2)
const char kWKT1WGS84[] =
    "GEOGCS[\"WGS 84\",\n"
    "    DATUM[\"WGS_1984\",\n"
    "        SPHEROID[\"WGS 84\",6378137,298.257223563,\n"
    "            AUTHORITY[\"EPSG\",\"7030\"]],\n"
    "        AUTHORITY[\"EPSG\",\"6326\"]],\n"
    "    PRIMEM[\"Greenwich\",0,\n"
    "        AUTHORITY[\"EPSG\",\"8901\"]],\n"
    "    UNIT[\"degree\",0.0174532925199433,\n"
    "        AUTHORITY[\"EPSG\",\"9122\"]],\n"
    "    AXIS[\"Latitude\",NORTH],\n"
    "    AXIS[\"Longitude\",EAST],\n"
    "    AUTHORITY[\"EPSG\",\"4326\"]]\n";

// gdalsrsinfo -o wkt_esri EPSG:32633 (GDAL 3.6.2)
const char kEsriUTM33N[] =
    "PROJCS[\"WGS_1984_UTM_Zone_33N\",\n"
    "    GEOGCS[\"GCS_WGS_1984\",\n"
    "        DATUM[\"D_WGS_1984\",\n"
    "            SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],\n"
    "        PRIMEM[\"Greenwich\",0.0],\n"
    "        UNIT[\"Degree\",0.0174532925199433]],\n"
    "    PROJECTION[\"Transverse_Mercator\"],\n"
    "    PARAMETER[\"False_Easting\",500000.0],\n"
    "    PARAMETER[\"False_Northing\",0.0],\n"
    "    PARAMETER[\"Central_Meridian\",15.0],\n"
    "    PARAMETER[\"Scale_Factor\",0.9996],\n"
    "    PARAMETER[\"Latitude_Of_Origin\",0.0],\n"
    "    UNIT[\"Meter\",1.0]]\n";

// A geographic system of the prime meridian, unit (with its authority) and axes given.
std::string Geographic(const char* primeMeridian, const char* unit, const char* axes = "") {
  return std::string("GEOGCS[\"Test\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],") +
         "PRIMEM[\"Test\"," + primeMeridian + "],UNIT[" + unit + "]" + axes + "]";
}

}  // namespace

TEST(Shapefile, ProjectionFiles) {
  constexpr double kFactor = 0.0174532925199433;
  const Points points{{0.5, 0.25}, {0, 0}};
  // Expected latitude and longitude, as the reader forms them, in the file's unit.
  struct Expected {
    // Held before the conversion to radians: the latitude and longitude have their signs already
    // turned for south or west axes, and the prime meridian is still to be added.
    double latitude, longitude, primeMeridian, factor;
  };
  // Rows with -1 must read, and the others must fail with their code. A unit's EPSG number has to
  // agree with its factor, so 9122 with 0.0175 fails, and the authority's name is case-sensitive.
  // Axes must be one north or south and one east or west. The oversized text is valid apart from
  // its trailing spaces, so its size alone makes it fail.
  const struct {
    const char* what;
    std::string prj;
    int code;  // -1: read
    Expected first, second;
  } cases[] = {
      {"gdal wkt_esri", kEsriWGS84, -1, {0.25, 0.5, 0, kFactor}, {0, 0, 0, kFactor}},
      // X is the longitude whatever order the axes are declared in.
      {"gdal wkt1, latitude first", kWKT1WGS84, -1, {0.25, 0.5, 0, kFactor}, {0, 0, 0, kFactor}},
      {"EPSG 9122", Geographic("0", "\"Degree\",0.0174532925199433,AUTHORITY[\"EPSG\",\"9122\"]"), -1,
       {0.25, 0.5, 0, kFactor}, {0, 0, 0, kFactor}},
      {"radians", Geographic("0", "\"Radian\",1,AUTHORITY[\"EPSG\",\"9101\"]"), -1, {0.25, 0.5, 0, 1}, {0, 0, 0, 1}},
      {"prime meridian", Geographic("2.33722917", "\"Degree\",0.0174532925199433"), -1,
       {0.25, 0.5, 2.33722917, kFactor}, {0, 0, 2.33722917, kFactor}},
      {"south and east", Geographic("0", "\"Degree\",0.0174532925199433", ",AXIS[\"E\",EAST],AXIS[\"S\",SOUTH]"), -1,
       {-0.25, 0.5, 0, kFactor}, {-0.0, 0, 0, kFactor}},
      {"north and west", Geographic("0", "\"Degree\",0.0174532925199433", ",AXIS[\"N\",NORTH],AXIS[\"W\",WEST]"), -1,
       {0.25, -0.5, 0, kFactor}, {0, -0.0, 0, kFactor}},
      {"9122 with 0.0175", Geographic("0", "\"Degree\",0.0175,AUTHORITY[\"EPSG\",\"9122\"]"), 16, {}, {}},
      {"9102 with 0.0175", Geographic("0", "\"Degree\",0.0175,AUTHORITY[\"EPSG\",\"9102\"]"), 10, {}, {}},
      {"9101 with degrees", Geographic("0", "\"Radian\",0.0174532925199433,AUTHORITY[\"EPSG\",\"9101\"]"), 10, {}, {}},
      {"unknown EPSG unit", Geographic("0", "\"Grad\",0.015707963267949,AUTHORITY[\"EPSG\",\"9105\"]"), 9, {}, {}},
      {"other authority", Geographic("0", "\"Degree\",0.0174532925199433,AUTHORITY[\"epsg\",\"9122\"]"), 8, {}, {}},
      {"axis up", Geographic("0", "\"Degree\",0.0174532925199433", ",AXIS[\"U\",UP],AXIS[\"E\",EAST]"), 7, {}, {}},
      {"two east axes", Geographic("0", "\"Degree\",0.0174532925199433", ",AXIS[\"E\",EAST],AXIS[\"E\",EAST]"), 7, {},
       {}},
      {"projected", kEsriUTM33N, 6, {}, {}},
      {"not WKT", "Not a coordinate system", 15, {}, {}},
      {"too large", std::string(kEsriWGS84) + std::string(100000, ' '), 5, {}, {}},
  };
  for (const auto& c : cases) {
    // Two records of one point each, so a case that reads gives two segments and the closing 68.
    const UTF8String shp =
        WriteShapefile("prj", SHPT_POINT, {{{{points[0]}}}, {{{points[1]}}}}, c.prj.c_str());
    if (c.code >= 0) {
      EXPECT_EQ(ErrorCode(shp), c.code) << c.what;
      continue;
    }
    const auto r = ReadAll(shp);
    ASSERT_EQ(r.size(), 3u) << c.what;
    for (int i = 0; i < 2; ++i) {
      const Expected& e = i == 0 ? c.first : c.second;
      // The prime meridian is added in the file's unit before the factor applies: 0.5 + 2.33722917
      // gives 2.83722917 degrees.
      const CompactSphere expected(Spherical(e.factor * e.latitude, e.factor * (e.longitude + e.primeMeridian), 0));
      ASSERT_EQ(r[i].segment.size(), 1u) << c.what;
      EXPECT_EQ(r[i].segment[0].point, expected) << c.what << " " << i;
    }
  }
  // X = 0 lands on the prime meridian.
  const UTF8String shp =
      WriteShapefile("paris", SHPT_POINT, {{{{{0, 0}}}}}, Geographic("2.33722917", "\"Degree\",0.0174532925199433").c_str());
  // Copied out of the temporary results before they are destroyed. The packed point is rounded, so
  // the checks below allow a difference of MinDelta.
  const Spherical s = ReadAll(shp)[0].segment[0].point;
  EXPECT_NEAR(s.lambda, 2.33722917 * vrm::pi / 180, CompactSphere::MinDelta());
  EXPECT_NEAR(s.phi, 0, CompactSphere::MinDelta());
}

// A shapefile that GDAL's ogr2ogr writes from GeoJSON (longitude, latitude) reads the same
// with its own .prj, with GDAL's latitude-first WKT 1 of EPSG:4326, and with none.
TEST(Shapefile, OgrShapefileKeepsItsAxesWhateverThePrjDeclares) {
  // A failing version call means that the tool is absent, and the test is skipped instead of
  // failing.
  if (std::system("ogr2ogr --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "gdal-bin is not installed";
  const UTF8String json = Scratch("ogr-lines.geojson"), shp = Scratch("ogr-lines.shp");
  // The coordinates are exact binary fractions, such as 41.875 and -33.4375, so going through
  // decimal text loses nothing.
  File::WriteFromString(json,
                        "{\"type\":\"FeatureCollection\",\"features\":["
                        "{\"type\":\"Feature\",\"properties\":{},\"geometry\":{\"type\":\"LineString\","
                        "\"coordinates\":[[12.5,41.875],[-70.625,-33.4375],[151.25,-33.875]]}}]}");
  // Scratch files stay from one run to the next, so the tool is told to overwrite.
  ASSERT_EQ(std::system(("ogr2ogr -overwrite -f 'ESRI Shapefile' '" + std::string(shp.c_str()) + "' '" +
                         std::string(json.c_str()) + "' > /dev/null 2>&1")
                            .c_str()),
            0);
  const UTF8String prj = Companion(shp, ".prj");
  ASSERT_TRUE(File::Exist(prj));
  const Points expected{{12.5, 41.875}, {-70.625, -33.4375}, {151.25, -33.875}};
  std::string written;
  // Kept before the loop, whose second pass replaces the file's text.
  File::ReadToString(prj, written);
  // The empty text stands for no .prj at all, and its pass deletes the file.
  for (const std::string& text : {written, std::string(kWKT1WGS84), std::string()}) {
    SCOPED_TRACE(text);
    if (text.empty())
      File::Delete(prj);
    else
      File::WriteFromString(prj, text);
    const auto r = ReadAll(shp);
    ASSERT_EQ(r.size(), 2u);
    ExpectPoints(r[0].segment, expected);
  }
}
