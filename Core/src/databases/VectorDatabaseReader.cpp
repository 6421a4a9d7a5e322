// Packed sphere points, the MCAM, SMSB and text segment readers, type detection
// and loading of vector databases, and the joining of polylines.
#include "VectorDatabaseReader.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Formatting.h"
#include "LineStyles.h"
#include "Parsing.h"
#include "Shapefile.h"

namespace {

// Turns vector databases of several formats into polylines of DBSegment entries on packed sphere
// points. VectorDatabaseReader picks the format from the path's extension; Segment loads the data
// and creates the matching reader, whose Next delivers one polyline per call until kStatusNoMore,
// while shapefiles go to their own reader. Entries are chained by levelNext, a forward distance in
// the vector, and MCAM entries also carry runBack, a distance back to finer vertices. A reader
// keeps its position between calls, so GetCoverages scans with a separate VectorDatabaseReader.
constexpr double kInverseTwoPi = CompactSphere::kInverseTwoPi;
constexpr double kLatitudeStep = vrm::pi / CompactSphere::kMaxLatitudeIndex;
constexpr double kLongitudeStep = 2.0 * vrm::pi / CompactSphere::kMaxLongitudeIndex;

// SMSB data has the high byte first, MCAM data the low byte. Assembling from single bytes works at
// unaligned offsets and on any host: 01 02 gives 258 here and 513 in LittleUInt16.
uint16_t BigUInt16(const unsigned char* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

float BigFloat(const unsigned char* p) {
  const uint32_t bits = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
  return std::bit_cast<float>(bits);
}

uint16_t LittleUInt16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

// ---------------------------------------------------------------------------
// CompactSphere

CompactSphere::CompactSphere(unsigned char signal, bool) : w(signal >= 1 && signal <= 7 ? signal : 1) {}

CompactSphere::operator Spherical() const {
  if (IsSignal()) return Spherical(vrm::Nan, vrm::Nan, 0);
  return Spherical(LatitudeIndex() * kLatitudeStep - vrm::piHalf, LongitudeIndex() * kLongitudeStep - vrm::pi, 0);
}

double CompactSphere::MinDelta() { return kLongitudeStep; }

// Clears low bits of both indices so that nearby points can collapse to one word. From one
// longitude step upwards, the grid is the smallest power of two not below twice the tolerance in
// steps: 5 steps give m = 9, bit width 4 and a grid of 16.
CompactSphere CompactSphere::Trunc(vrm::Radians tolerance) const {
  const double x = tolerance.Value() * kInverseTwoPi;
  uint32_t m;
  if (x < 0 || std::isnan(x))
    m = 4294967295u;
  else if (x > 1)
    m = 4294967293u;
  else
    m = 2u * static_cast<uint32_t>(std::trunc(x * kMaxLongitudeIndex)) - 1u;
  const int k = std::bit_width(m);
  const uint32_t M = k >= 32 ? 0u : (0xFFFFFFFFu << k) & 2147483646u;
  // The same pattern covers both index fields. The low three bits are kept, so a signal word of 1
  // to 7 comes out unchanged.
  const uint64_t mask = (uint64_t(M) << 35) | (uint64_t(M) << 3) | 7u;
  return FromWord(w & mask);
}

// ---------------------------------------------------------------------------
// Free functions

double Distance(const CompactSphere& a, const CompactSphere& b) {
  const Spherical p = a, q = b;
  const double dPhi = p.phi - q.phi;
  double dLambda = p.lambda - q.lambda;
  // Takes the short way across the date line: longitudes 3 and -3 differ by 6, which becomes about
  // -0.283.
  if (dLambda < -vrm::pi || dLambda > vrm::pi)
    dLambda -= 2 * vrm::pi * std::floor((dLambda + vrm::pi) / (2 * vrm::pi));
  return dLambda * dLambda + dPhi * dPhi;
}

CompactSphere GetSpherical(const std::vector<unsigned char>& bytes, unsigned long offset) {
  // The offset is tested first so that the unsigned subtraction cannot wrap.
  if (offset > bytes.size() || bytes.size() - offset < 4) return CompactSphere();
  const int latitude = static_cast<int16_t>(LittleUInt16(&bytes[offset]));
  int longitude = static_cast<int16_t>(LittleUInt16(&bytes[offset + 2]));
  // 10800 and -10800 are the same meridian. Folding them together lets equal points pack to equal
  // words, on which the closing tests in NextSegmentM rely.
  if (longitude >= 10800) longitude = -10800;
  // Scales to a fraction of the full range: latitudes run from -5400 to 5400, so 2700 becomes
  // 0.75, which is 45 degrees north.
  const uint64_t a = CompactSphere::ToIndex(latitude / 10800.0 + 0.5, CompactSphere::kMaxLatitudeIndex);
  const uint64_t o = CompactSphere::ToIndex(longitude / 21600.0 + 0.5, CompactSphere::kMaxLongitudeIndex);
  return CompactSphere::FromWord(CompactSphere::PackIndices(a, o));
}

// Closes a copy of the polyline by putting its last entry in first place. Fewer than three entries
// give null, so callers must test the result.
std::shared_ptr<std::vector<DBSegment>> JoinDBSegmentVector(const std::vector<DBSegment>& v) {
  if (v.size() < 3) return nullptr;
  auto result = std::make_shared<std::vector<DBSegment>>(v);
  result->front() = result->back();
  return result;
}

// Joins two polylines at their closest ends. The direction of a is kept, b is reversed or put in
// front as needed, and b's end at the joint is dropped, so non-empty inputs give a.size() +
// b.size() - 1 entries.
std::shared_ptr<std::vector<DBSegment>> JoinDBSegmentVectors(const std::vector<DBSegment>& a,
                                                              const std::vector<DBSegment>& b) {
  auto result = std::make_shared<std::vector<DBSegment>>();
  std::vector<DBSegment>& r = *result;
  r.reserve(a.size() + b.size());
  if (a.empty() || b.empty()) {
    r = a.empty() ? b : a;
    return result;
  }
  // On ties the earlier branch wins. If an end is a signal, its NaN makes the first three tests
  // false and the last branch is taken.
  const double dff = Distance(a.front().point, b.front().point);
  const double dfl = Distance(a.front().point, b.back().point);
  const double dlf = Distance(a.back().point, b.front().point);
  const double dll = Distance(a.back().point, b.back().point);
  if (dff <= dfl && dff <= dlf && dff <= dll) {
    r.insert(r.end(), b.rbegin(), b.rend() - 1);
    r.insert(r.end(), a.begin(), a.end());
  } else if (dfl <= dff && dfl <= dlf && dfl <= dll) {
    r.insert(r.end(), b.begin(), b.end() - 1);
    r.insert(r.end(), a.begin(), a.end());
  } else if (dlf <= dff && dlf <= dfl && dlf <= dll) {
    r.insert(r.end(), a.begin(), a.end());
    r.insert(r.end(), b.begin() + 1, b.end());
  } else {
    r.insert(r.end(), a.begin(), a.end());
    r.insert(r.end(), b.rbegin() + 1, b.rend());
  }
  return result;
}

// For a closed outline whose coarse chain has just two coinciding ends, this leads the chain
// through the next finer vertices. With levelNext 3, 1, 0, 0 and runBack 2 in entry 3, the finer
// chain starts at 3 - 2 = 1 and ends at 2; the links become 1, 1, 1, 0 and count becomes 4.
void DemoteEndpoints(std::vector<DBSegment>& out, unsigned* count) {
  const int64_t size = static_cast<int64_t>(out.size());
  if (size < 2) return;
  const int64_t i = out[0].levelNext;
  // Links are checked before they serve as indices; when one does not fit, the vector is left
  // unchanged.
  if (i < 1 || i >= size) return;
  const int64_t b = out[i].runBack;
  if (b < 0 || b > i) return;
  int64_t q;
  // The duplicate stands for the same vertex one level down. It becomes the end of the chain, so
  // the last entry goes and the first link shortens by one.
  if (out[i - 1].levelNext == DBSegment::kDuplicate) {
    out[i - 1].point = out[i].point;
    out[i - 1].levelNext = 0;
    out[0].levelNext -= 1;
    out.pop_back();
    q = i - 1;
  } else {
    out[i].runBack = 0;
    q = i;
  }
  // The finer chain from i - b; every step goes forward inside the vector.
  int64_t r = i - b;
  unsigned c = 3;
  const int64_t n = static_cast<int64_t>(out.size());
  while (r < n && out[r].levelNext > 0 && out[r].levelNext < n - r) {
    ++c;
    r += out[r].levelNext;
  }
  if (r >= n) return;
  out[r].levelNext = q - r;
  out[0].levelNext = i - b;
  if (count) *count = c;
}

// ---------------------------------------------------------------------------
// MCAM

namespace {

constexpr uint64_t kMCAMRecordBytes = 6;

// The style path of a segment's first code; null when the code has none.
const StyleHierarchy::Path* MCAMCoverage(unsigned code) {
  // The thousands select the style: 7012 gives 7, the river path. Codes 1 to 5, which are vertex
  // levels inside a segment, give 0 and so null.
  switch (code / 1000) {
    case 1:
    case 5:
      return &StockStylePath::kCoverageOceanCoast;
    case 2:
      return &StockStylePath::kCoveragePoliticalBoundaryInternationalDeFacto;
    case 4:
      return &StockStylePath::kCoveragePoliticalBoundaryProvincial;
    case 6:
      return &StockStylePath::kCoverageDrainageLake;
    case 7:
      return &StockStylePath::kCoverageDrainageRiver;
    case 8:
      return &StockStylePath::kCoveragePoliticalBoundarySubprovincial;
    case 9:
      return &StockStylePath::kCoverageCity;
    default:
      return nullptr;
  }
}

}  // namespace

// Reads one segment of records, each a two-byte code and a four-byte point. The first code names
// the coverage, and its vertex has level 5, the coarsest; later codes 1 to 5 are levels. levelNext
// links vertices of equal level, and count receives the length of the coarsest chain.
uint32_t NextSegmentM::Next(std::vector<DBSegment>& out, unsigned* count, StyleHierarchy::Path& coverage) {
  unsigned vertices = 0;
  out.clear();
  // A record shorter than 6 bytes ends the data.
  auto recordRemains = [&] { return position <= bytes.size() && bytes.size() - position >= kMCAMRecordBytes; };
  if (count) *count = 0;
  if (!recordRemains()) return kStatusNoMore;

  const StyleHierarchy::Path* path = MCAMCoverage(LittleUInt16(&bytes[position]));
  if (!path) throw VectorDatabaseReader::Error(VectorDatabaseReader::Error::kUnknownCoverageCode);
  coverage = *path;

  constexpr int64_t kNone = -1;
  // lastAt holds, for each level, the latest vertex that can still be linked. The stack holds the
  // open levels, strictly decreasing from 5 at the bottom; that 5 is never popped and stops the
  // loop below.
  int64_t lastAt[6] = {kNone, kNone, kNone, kNone, kNone, kNone};
  int stack[6];
  int depth = 0;  // entries on the stack; the top is stack[depth - 1]
  int previous = 6;
  int level = 5;
  for (;;) {
    DBSegment vertex;
    vertex.point = GetSpherical(bytes, position + 2);
    position += kMCAMRecordBytes;
    if (level < previous) {
      // Finer vertices seen earlier belong to another span; forgetting them keeps the new run from
      // being linked to an old one.
      for (int l = 1; l < previous; ++l) lastAt[l] = kNone;
      stack[depth++] = level;
    }
    if (level > previous) {
      --depth;
      vertex.runBack = static_cast<int64_t>(out.size()) - depth;
      // A vertex that closes several levels needs an entry for each. Levels 5, 3, 1, 5 give five
      // entries: entry 3 is a duplicate whose runBack 1 leads to the level 1 vertex, and entry 4
      // is the vertex itself, whose runBack 3 leads to the level 3 vertex in entry 1.
      while (stack[depth - 1] < level) {
        DBSegment duplicate = vertex;
        duplicate.levelNext = DBSegment::kDuplicate;
        out.push_back(duplicate);
        --depth;
        vertex.runBack = static_cast<int64_t>(out.size()) - depth;
      }
      if (stack[depth - 1] > level) stack[depth++] = level;
    }
    // Done after the duplicates are pushed, since they shift this vertex's index.
    if (lastAt[level] != kNone) out[lastAt[level]].levelNext = static_cast<int64_t>(out.size()) - lastAt[level];
    lastAt[level] = static_cast<int64_t>(out.size());
    if (level == 5) ++vertices;
    out.push_back(vertex);
    previous = level;

    if (!recordRemains()) break;
    const unsigned code = LittleUInt16(&bytes[position]);
    // Another code starts the next segment; its record stays unread for the next call.
    if (code < 1 || code > 5) break;
    level = static_cast<int>(code);
  }

  // A path out to one vertex and straight back is dropped. The status is still kStatusSegment, so
  // an empty out does not mean the end of the data.
  if (out.size() == 3 && out[0].point == out[2].point) {
    out.clear();
  } else if (out.size() > 3 && vertices == 2 && out.front().point == out.back().point) {
    DemoteEndpoints(out, &vertices);
  }
  if (count) *count = vertices;
  return kStatusSegment;
}

// ---------------------------------------------------------------------------
// SMSB

namespace {

constexpr uint64_t kSMSBRecordHeader = 62;
constexpr uint64_t kSMSBCountOffset = 34;
constexpr uint64_t kSMSBVertexBytes = 8;
constexpr uint64_t kSMSBMinimumRemainder = 70;  // a record header and one vertex

}  // namespace

// Delivers one polyline, which may span several records because the 16-bit count of a record ends
// at 65535.
uint32_t NextSegmentS::Next(std::vector<DBSegment>& out, unsigned* count, StyleHierarchy::Path& coverage) {
  coverage = coveragePath;
  const uint64_t size = bytes.size();
  if (position >= size || size - position < kSMSBMinimumRemainder) return kStatusNoMore;
  out.clear();
  if (count) *count = 0;
  uint64_t total = 0;
  bool continuing = false;
  for (;;) {
    const uint64_t n = BigUInt16(&bytes[position + kSMSBCountOffset]);
    position += kSMSBRecordHeader;
    if (n * kSMSBVertexBytes > size - position) {
      // A truncated record ends the data; a continuation read so far is still delivered.
      position = size;
      if (out.empty()) return kStatusNoMore;
      break;
    }
    total += n;
    out.reserve(total);
    if (n == 0) break;
    uint64_t first = 0;
    // The first vertex of a continuation repeats the last one read: records of 65535 and 100
    // vertices give 65634 entries.
    if (continuing) {
      position += kSMSBVertexBytes;
      first = 1;
    }
    for (uint64_t v = first; v < n; ++v) {
      const unsigned char* p = &bytes[position];
      const double longitude = BigFloat(p) * vrm::toRadians;
      // Latitude is stored with the opposite sign: 45 in the data means 45 degrees south.
      const double latitude = -BigFloat(p + 4) * vrm::toRadians;
      out.push_back(DBSegment{CompactSphere(Spherical(latitude, longitude, 0)), 1, 0});
      position += kSMSBVertexBytes;
    }
    // A full record continues only if the next one begins with the same eight bytes as its last
    // vertex. The size test must come first to keep that comparison inside the data.
    if (n == 65535 && size - position >= kSMSBMinimumRemainder &&
        std::memcmp(&bytes[position - kSMSBVertexBytes], &bytes[position + kSMSBRecordHeader], kSMSBVertexBytes) ==
            0) {
      continuing = true;
      continue;
    }
    break;
  }
  if (!out.empty()) out.back().levelNext = 0;
  if (count) *count = static_cast<unsigned>(out.size());
  return kStatusSegment;
}

// ---------------------------------------------------------------------------
// Text

uint32_t NextSegmentT::Next(std::vector<DBSegment>& out, unsigned* /*count*/, StyleHierarchy::Path& coverage) {
  // Splitting waits for the first call because Segment creates this reader before it loads the
  // data.
  if (!alreadySplit) {
    const UTF8String text(std::string(bytes.begin(), bytes.end()));
    Parsing::Split(text, lines, lineSeparators);
    lineCount = lines.size();
    alreadySplit = true;
  }
  coverage = coveragePath;
  // Blank lines are passed over only here, before a preface; among the coordinates they fail the
  // field test and throw.
  while (nextLine < lineCount) {
    const std::string& line = lines[nextLine].Units();
    if (!(line.empty() || line == "\v" || line == "\r")) break;
    ++nextLine;
  }
  out.clear();
  if (nextLine >= lineCount) return kStatusNoMore;

  std::vector<UTF8String> fields;
  Parsing::Split(lines[nextLine++], fields, fieldSeparator);
  int announced = 0;
  if (fields.size() != 3 || !Parsing::Int(fields[2], announced))
    throw VectorDatabaseReader::Error(VectorDatabaseReader::Error::kBadPreface);
  // In 64 bits: the magnitude of the most negative int does not fit an int.
  const uint64_t n = static_cast<uint64_t>(std::llabs(static_cast<long long>(announced)));
  // Capped by the lines left, so a huge count does not reserve memory for points that cannot
  // follow.
  out.reserve(std::min<uint64_t>(n, lineCount - nextLine));
  for (uint64_t i = 0; i < n; ++i) {
    if (nextLine >= lineCount) throw VectorDatabaseReader::Error(VectorDatabaseReader::Error::kCountMismatch);
    Parsing::Split(lines[nextLine++], fields, fieldSeparator);
    double longitude = 0, latitude = 0;
    if (fields.size() != 2 || !Parsing::Double(fields[0], longitude) || !Parsing::Double(fields[1], latitude))
      throw VectorDatabaseReader::Error(VectorDatabaseReader::Error::kBadCoordinate);
    out.push_back(DBSegment{CompactSphere(Spherical(latitude * vrm::toRadians, longitude * vrm::toRadians, 0)), 1, 0});
  }
  return kStatusSegment;
}

// ---------------------------------------------------------------------------
// VectorDatabaseReader

const char* VectorDatabaseReader::Error::what() const noexcept {
  static const char* const kTexts[] = {
      "VectorDatabaseReader: Polygon preface must contain two names separated by a tab, and then the count of points",
      "VectorDatabaseReader: Cannot parse geographic coordinate",
      "VectorDatabaseReader: The number of coordinates does not match the count in the preface",
      "VectorDatabaseReader: A coverage code is not recognized",
  };
  const unsigned code = static_cast<unsigned>(fCode);
  return code < std::size(kTexts) ? kTexts[code] : "VectorDatabaseReader: unknown error";
}

namespace {

UTF8String WithLastExtension(const UTF8String& path, const char* extension) {
  return File::RemoveExtension(path) + extension;
}

}  // namespace

VectorDatabaseReader::VectorDatabaseReader(const UTF8String& path) : databaseType(GetDatabaseType(path)) {
  switch (databaseType) {
    case kMCAM:
    case kSMSB:
    case kText:
      file = File::Open(path, File::kReadOnly);
      break;
    case kShapefile: {
      const UTF8String prjPath = WithLastExtension(path, ".prj");
      std::shared_ptr<File::IFileAccess> prj;
      if (File::Exist(prjPath)) prj = File::Open(prjPath, File::kReadOnly);
      shapefileReader = std::make_shared<Shapefile::Reader>(
          File::Open(path, File::kReadOnly), File::Open(WithLastExtension(path, ".shx"), File::kReadOnly), prj);
      break;
    }
    default:
      break;
  }
}

VectorDatabaseReader::~VectorDatabaseReader() = default;

int VectorDatabaseReader::GetDatabaseType(const UTF8String& path) {
  // Files carry no type codes here and MCAM and text files no signature: the name decides.
  if (File::HasExtension(path, "smsb")) return kSMSB;
  if (File::HasExtension(path, "mcam")) return kMCAM;
  // A .shp without its .shx stays unrecognized, since the constructor opens both.
  if (File::HasExtension(path, "shp") && File::Exist(WithLastExtension(path, ".shx"))) return kShapefile;
  // Must precede the txt test, which would otherwise take these names as text databases.
  if (File::HasExtension(path, "metric.txt") || File::HasExtension(path, "coverage.txt")) return kUnrecognized;
  if (File::HasExtension(path, "txt") || File::HasExtension(path, "text")) return kText;
  return kUnrecognized;
}

UTF8String VectorDatabaseReader::CanonizeName(const UTF8String& path) {
  if (File::HasExtension(path, "prj") || File::HasExtension(path, "shx") || File::HasExtension(path, "dbf"))
    return WithLastExtension(path, ".shp");
  return path;
}

UTF8String VectorDatabaseReader::GetFormatDisplayName() const {
  switch (databaseType) {
    case kMCAM:
      return "MCAM";
    case kSMSB:
      return "SMSB";
    case kShapefile:
      return "Shapefile";
    case kText:
      return "Text";
    default:
      return "Unrecognized";
  }
}

// Except for shapefiles, the first call creates the reader and loads the data; later calls return
// the same reader at its current position and ignore coverage. That reader belongs to this object.
NextSegment* VectorDatabaseReader::Segment(const UTF8String& coverage) {
  if (databaseType == kShapefile) return shapefileReader->Segment(coverage);
  if (segmentReader) return segmentReader.get();
  switch (databaseType) {
    case kMCAM:
      segmentReader = std::make_unique<NextSegmentM>(data);
      break;
    case kSMSB:
      segmentReader = std::make_unique<NextSegmentS>(data, StyleHierarchy::Path(coverage));
      break;
    case kText:
      segmentReader = std::make_unique<NextSegmentT>(data, StyleHierarchy::Path(coverage));
      break;
    default:
      return nullptr;
  }
  const uint64_t size = file->GetSize();
  const uint64_t start = segmentReader->DataStart();
  // Also keeps size - start from wrapping below.
  if (size <= start) throw Formatting::Exception("Invalid vector database file");
  data.resize(size - start);
  file->Seek(File::kFromStart, static_cast<int64_t>(start));
  file->Read(data.data(), data.size());
  if (databaseType == kText) {
    std::string text(data.begin(), data.end());
    MakeUTF8BasedOnBOM(text);
    data.assign(text.begin(), text.end());
  }
  return segmentReader.get();
}

void VectorDatabaseReader::GetCoverages(const UTF8String& coverage, std::set<StyleHierarchy::Path>& paths) {
  // Only MCAM segments bring their own coverage here; for the other formats the caller's coverage
  // is the single path.
  if (databaseType != kMCAM) {
    paths.insert(StyleHierarchy::Path(coverage));
    return;
  }
  try {
    // A second reader on the same file, so that the scan does not move the position of this
    // object's own reader.
    VectorDatabaseReader scan(file->GetName());
    if (scan.GetDatabaseType() == kUnrecognized) return;
    NextSegment* reader = scan.Segment(coverage);
    if (!reader) return;
    std::vector<DBSegment> segment;
    unsigned count = 0;
    StyleHierarchy::Path previous, path;
    while (reader->Next(segment, &count, path) != NextSegment::kStatusNoMore) {
      if (path != previous) {
        paths.insert(path);
        previous = path;
      }
    }
  } catch (const std::exception&) {
    // The paths found so far stay.
  }
}
