// Shapefile headers, index, projection side-car and the four segment readers.
#include "Shapefile.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "Parsing.h"
#include "WKT.h"

namespace Shapefile {

namespace {

// Turns the .shp, .shx and optional .prj of a shapefile into a stream of segments holding packed
// latitude and longitude. The projection file yields signs, prime meridian and unit, the index
// yields record offsets and the record count, and the .shp header picks the segment reader. That
// reader and Reader share one FileReader, so its position is common state: each Next call
// continues where the last one stopped, except that polyline and polygon records are sought
// through the index. Malformed input throws Error, and a short read throws from the file layer.
constexpr int32_t kFileCode = 9994;
constexpr int32_t kVersion = 1000;
constexpr uint64_t kHeaderBytes = 100;
constexpr uint64_t kRecordHeaderBytes = 8;
constexpr uint64_t kPointBytes = 16;
constexpr uint64_t kBoxBytes = 32;
constexpr uint64_t kMaxProjectionFileBytes = 99999;
// Points converted per read, so that the read buffer stays small.
constexpr uint64_t kPointsPerRead = 4096;

// The position of a code is the value of its Shapes enumerator, so order and length must stay in
// step with that enum. Code 8 sits at position 4, which is kMultiPoint.
constexpr int32_t kShapeCodes[] = {0, 1, 3, 5, 8, 11, 13, 15, 18, 21, 23, 25, 28, 31};

// Each byte is widened to unsigned before the shift, since a promoted int would be shifted into
// its sign bit for bytes of 0x80 and above. Bytes 00 00 27 0A give 9994.
uint32_t BigUInt32(const unsigned char* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Copies with memcpy because the bytes may lie at any alignment inside the read buffer, then swaps
// on big-endian hosts.
uint64_t LittleUInt64(const unsigned char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

bool IsShapeCode(int32_t code) {
  for (int32_t c : kShapeCodes)
    if (c == code) return true;
  return false;
}

}  // namespace

Shapes ShapeTypeToEnum(int32_t code) {
  for (int32_t i = 0; i < int32_t(std::size(kShapeCodes)); ++i)
    if (kShapeCodes[i] == code) return static_cast<Shapes>(i);
  throw Error(Error::kUnknownShape);
}

int32_t EnumToShapeType(Shapes shape) {
  // The unsigned cast turns a negative value into a huge one, so a single comparison rejects both
  // ends of the range.
  const auto i = static_cast<uint32_t>(shape);
  if (i >= std::size(kShapeCodes)) throw Error(Error::kUnknownShape);
  return kShapeCodes[i];
}

const char* Error::what() const noexcept {
  // Indexed by the error code, so the texts must keep the order of the enum in Error. A code
  // outside the table gets the fallback text.
  static const char* const kTexts[] = {
      "Shapefile::Error: Shapefile's header signature is not \"9994\"",
      "Shapefile::Error: Shapefile's declared length is negative",
      "Shapefile::Error: Shapefile's version is not \"1000\", so is unknown",
      "Shapefile::Error: Shapefile contains an unknown shape definition",
      "Shapefile::Error: Index file's length is incoherent",
      "Shapefile::Error: Projection (.prj) side-car file's length is unrealistically large",
      "Shapefile::Error: Only \"geographic projection\" is supported",
      "Shapefile::Error: A declared WKT axis is unexpected (e.g., UP instead of NORTH)",
      "Shapefile::Error: Angular unit authority must be EPSG",
      "Shapefile::Error: The given EPSG angular unit code is unsupported",
      "Shapefile::Error: The unit conversion factor does not seem to match the EPSG authority's declaration",
      "Shapefile::Error: Varmolt only supports Point, Multipoint, Polyline, and Polygon Shapefiles",
      "Shapefile::Error: The Shapefile mixes shape types; this is not allowed",
      "Shapefile::Error: The Shapefile's data appears to be incoherent",
      "Shapefile::Error: A polygon in the shapefile is not closed",
      "Shapefile::Error: The .prj file is malformed",
      "Shapefile::Error: The .prj file uses a non-standard definition for degrees; Varmolt cannot honor it.",
  };
  const unsigned code = static_cast<unsigned>(fCode);
  return code < std::size(kTexts) ? kTexts[code] : "Shapefile::Error: unknown error";
}

// ---------------------------------------------------------------------------
// FileReader

namespace {
constexpr uint64_t kReadBufferBytes = 1 << 16;
}

// The member file is declared before size, so it already holds the pointer when GetSize is called.
// The size is taken once and serves all later bounds checks.
FileReader::FileReader(std::shared_ptr<File::IFileAccess> f) : file(std::move(f)), size(file->GetSize()) {}

// Serves the bytes from the buffer if the whole range lies in it, otherwise refills the buffer
// from the current position. The returned pointer goes into that buffer, which is why the next
// call may invalidate it.
const unsigned char* FileReader::Borrow(uint64_t count) {
  // The first two tests keep the subtraction in the third from wrapping when a seek has moved the
  // position before or beyond the buffered range.
  if (position < bufferStart || position - bufferStart > buffer.size() ||
      count > buffer.size() - (position - bufferStart)) {
    file->Seek(File::kFromStart, static_cast<int64_t>(position));
    if (position >= size || count > size - position) {
      // Beyond the end: the file raises its short-read error.
      buffer.resize(count);
      file->Read(buffer.data(), count);
    } else {
      // Reads ahead up to 65536 bytes but not past the end of the file. A 4-byte request at offset
      // 0 of a 100000-byte file loads 65536 bytes, and the following small reads need no file
      // access.
      buffer.resize(std::min(size - position, std::max(count, kReadBufferBytes)));
      file->Read(buffer.data(), buffer.size());
    }
    bufferStart = position;
  }
  const unsigned char* bytes = buffer.data() + (position - bufferStart);
  position += count;
  return bytes;
}

// Requests above the buffer size go straight to the destination and leave the buffer as it was. A
// count of zero touches neither file nor destination.
void FileReader::Read(void* destination, uint64_t count) {
  if (count > kReadBufferBytes) {
    file->Seek(File::kFromStart, static_cast<int64_t>(position));
    file->Read(destination, count);
    position += count;
  } else if (count > 0) {
    std::memcpy(destination, Borrow(count), count);
  }
}

int32_t FileReader::ReadBigInt32() {
  unsigned char b[4];
  Read(b, 4);
  return static_cast<int32_t>(BigUInt32(b));
}

int32_t FileReader::ReadLittleInt32() {
  unsigned char b[4];
  Read(b, 4);
  return static_cast<int32_t>(uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24));
}

double FileReader::ReadLittleDouble() {
  unsigned char b[8];
  Read(b, 8);
  return std::bit_cast<double>(LittleUInt64(b));
}

// ---------------------------------------------------------------------------
// Segment readers

NextShapefileSegment::NextShapefileSegment(Shapes shape, std::shared_ptr<FileReader> shp, const Index& index,
                                           uint64_t records, const CoordinateSettings& settings)
    : shpReader(std::move(shp)), recordIndex(index), coordinates(settings), recordCount(records), fileShape(shape) {}

// Expects the position to be at a record header and leaves it just after the shape code, 12 bytes
// further on.
bool NextShapefileSegment::CheckRecord(uint64_t& contentBytes) {
  const int32_t number = shpReader->ReadBigInt32();
  // Numbers in the file start at 1 while recordNumber counts the records already passed, so the
  // first record must carry 1. This also catches a position that has drifted off the record
  // boundaries.
  if (number < 0 || uint64_t(number) != recordNumber + 1) throw Error(Error::kIncoherentData);
  // The length is stored in 16-bit words. Widening before doubling keeps the product from
  // overflowing.
  contentBytes = 2 * uint64_t(uint32_t(shpReader->ReadBigInt32()));
  contentStart = shpReader->GetPointer();
  const int32_t code = shpReader->ReadLittleInt32();
  // Counted before the null test, so that null shapes take up a number too and the next record
  // still matches.
  ++recordNumber;
  if (code == 0) return false;
  // A code from the table that differs from the file's type means mixed shapes; a code outside the
  // table is unknown.
  if (code != EnumToShapeType(fileShape)) throw Error(IsShapeCode(code) ? Error::kMixedShapes : Error::kUnknownShape);
  return true;
}

void NextShapefileSegment::CheckContent(uint64_t contentBytes, uint64_t needed) const {
  const uint64_t size = shpReader->GetSize();
  // The start is compared with the size first, so that the subtraction cannot wrap.
  if (needed > contentBytes || contentStart > size || contentBytes > size - contentStart)
    throw Error(Error::kIncoherentData);
}

// Converts in batches of at most 4096 points, 65536 bytes, which is just the size of the read
// buffer. Callers with a count from the file run CheckContent first, which bounds the reservation
// made here.
void NextShapefileSegment::ReadPoints(uint64_t n, std::vector<DBSegment>& out) {
  const bool swap = coordinates.axesSwapped;
  const double latitudeSign = coordinates.latitudeNegated ? -1.0 : 1.0;
  const double longitudeSign = coordinates.longitudeNegated ? -1.0 : 1.0;
  const double f = coordinates.unitFactor, meridian = coordinates.primeMeridian;
  out.reserve(out.size() + n);
  while (n > 0) {
    const uint64_t batch = std::min(n, kPointsPerRead);
    const unsigned char* p = shpReader->Borrow(batch * kPointBytes);
    for (uint64_t i = 0; i < batch; ++i, p += kPointBytes) {
      const double x = std::bit_cast<double>(LittleUInt64(p));
      const double y = std::bit_cast<double>(LittleUInt64(p + 8));
      // Negation by a sign is exact, as is the multiplication by one.
      const double latitude = latitudeSign * (swap ? x : y);
      const double longitude = longitudeSign * (swap ? y : x);
      // The meridian is in the file's unit, so it is added after the sign and before the scaling
      // to radians. With degrees, x = 10, y = 50 and a meridian of 2.5, the point is at latitude
      // 50 and longitude 12.5 degrees.
      out.push_back(DBSegment{CompactSphere::PackVector(f * latitude, f * (longitude + meridian)), 0, 0});
    }
    n -= batch;
  }
}

uint32_t NextShapefileSegment::BeginRecordInFileOrder(std::vector<DBSegment>& out, unsigned* count,
                                                      StyleHierarchy::Path& coverage, uint64_t& contentBytes) {
  // At the end the caller's arguments are left untouched. Otherwise count is preset to 1, which is
  // already right for a point record.
  if (recordNumber == recordCount) return kStatusNoMore;
  coverage = coveragePath;
  if (count) *count = 1;
  out.clear();
  return CheckRecord(contentBytes) ? kStatusSegment : kStatusNullShape;
}

uint32_t NextSegmentSFPoint::Next(std::vector<DBSegment>& out, unsigned* count, StyleHierarchy::Path& coverage) {
  uint64_t contentBytes = 0;
  const uint32_t status = BeginRecordInFileOrder(out, count, coverage, contentBytes);
  if (status == kStatusSegment) ReadPoints(1, out);
  return status;
}

uint32_t NextSegmentSFMultipoint::Next(std::vector<DBSegment>& out, unsigned* count,
                                       StyleHierarchy::Path& coverage) {
  uint64_t contentBytes = 0;
  const uint32_t status = BeginRecordInFileOrder(out, count, coverage, contentBytes);
  if (status != kStatusSegment) return status;
  // Skips the bounding box, which is not used.
  shpReader->Seek(shpReader->GetPointer() + kBoxBytes);
  const int32_t n = shpReader->ReadLittleInt32();
  if (n < 0) throw Error(Error::kIncoherentData);
  // The 40 bytes are the shape code (4), the box (32) and the point count (4). Three points thus
  // need 88 bytes.
  CheckContent(contentBytes, 40 + kPointBytes * uint64_t(n));
  // The position left after the last point is where the next call reads a record header.
  ReadPoints(uint64_t(n), out);
  if (count) *count = static_cast<unsigned>(n);
  return kStatusSegment;
}

uint32_t NextSegmentSFPolyline::Next(std::vector<DBSegment>& out, unsigned* count, StyleHierarchy::Path& coverage) {
  coverage = coveragePath;
  out.clear();
  // True when the parts of the current record are used up, and also at the start, when the table
  // holds a single 0. With two parts the table has three entries, so nextPart 0 and 1 yield parts
  // and 2 moves on to the next record.
  if (nextPart + 1 >= partTable.size()) {
    if (recordNumber >= recordCount) return kStatusNoMore;
    const auto& entry = recordIndex[recordNumber];
    const uint64_t offset = 2 * uint64_t(entry.first);
    const uint64_t size = shpReader->GetSize();
    // The index entry must describe a record that lies wholly inside the file before its offset is
    // used.
    if (offset > size || kRecordHeaderBytes + 2 * uint64_t(entry.second) > size - offset)
      throw Error(Error::kIncoherentData);
    shpReader->Seek(offset);
    uint64_t contentBytes = 0;
    if (!CheckRecord(contentBytes)) return kStatusNullShape;
    shpReader->Seek(shpReader->GetPointer() + kBoxBytes);
    const int32_t parts = shpReader->ReadLittleInt32();
    const int32_t points = shpReader->ReadLittleInt32();
    if (parts < 0 || points < 0) throw Error(Error::kIncoherentData);
    // Fixed fields take 44 bytes: shape code, box and two counts. Two parts with five points need
    // 44 + 8 + 80 = 132 bytes. Checking before the resize keeps the table no larger than the
    // content can fill.
    CheckContent(contentBytes, 44 + 4 * uint64_t(parts) + kPointBytes * uint64_t(points));
    partTable.resize(uint64_t(parts) + 1);
    for (int32_t p = 0; p < parts; ++p) {
      const int32_t start = shpReader->ReadLittleInt32();
      // Starts must not decrease or exceed the point count, or the subtraction that gives a part's
      // length would wrap. Equal starts are accepted and give an empty part.
      if (start < 0 || start > points || (p > 0 && uint64_t(start) < partTable[p - 1]))
        throw Error(Error::kIncoherentData);
      partTable[p] = uint64_t(start);
    }
    // The point count closes the table, so the last part needs no special case: starts 0 and 4
    // with 10 points give lengths 4 and 6.
    partTable[parts] = uint64_t(points);
    nextPart = 0;
    // A record without parts yields one empty segment. The table then has one entry, so the next
    // call goes on to the next record.
    if (parts == 0) {
      if (count) *count = 0;
      return kStatusSegment;
    }
  }
  const uint64_t n = partTable[nextPart + 1] - partTable[nextPart];
  // Points follow the part table directly and part after part, so no seek is needed, but nothing
  // else may move the shared reader between calls.
  ReadPoints(n, out);
  ++nextPart;
  if (count) *count = static_cast<unsigned>(n);
  // Compares the packed points, not the raw doubles. An empty ring has no ends to compare and
  // passes.
  if (fileShape == kPolygon && !out.empty() && out.front().point != out.back().point)
    throw Error(Error::kOpenPolygon);
  return kStatusSegment;
}

// The index is kept by reference, so it must outlive the returned reader.
std::shared_ptr<NextShapefileSegment> NewNextSegmentSF(std::shared_ptr<FileReader> shp, const Index& index,
                                                       uint64_t recordCount, Shapes shapeType, bool axesSwapped,
                                                       bool latitudeNegated, bool longitudeNegated,
                                                       double primeMeridian, double unitFactor) {
  const CoordinateSettings settings{axesSwapped, latitudeNegated, longitudeNegated, primeMeridian, unitFactor};
  switch (shapeType) {
    case kPoint:
      return std::make_shared<NextSegmentSFPoint>(std::move(shp), index, recordCount, settings);
    case kMultiPoint:
      return std::make_shared<NextSegmentSFMultipoint>(std::move(shp), index, recordCount, settings);
    case kPolyLine:
      return std::make_shared<NextSegmentSFPolyline>(std::move(shp), index, recordCount, settings);
    case kPolygon:
      return std::make_shared<NextSegmentSFPolygon>(std::move(shp), index, recordCount, settings);
    default:
      throw Error(Error::kUnsupportedShape);
  }
}

// ---------------------------------------------------------------------------
// Reader

void Reader::ReadHeader(FileReader& reader, Header& header) {
  // The first seven integers, up to the file length, are big-endian; the version, the shape code
  // and the doubles after them are little-endian.
  if (reader.ReadBigInt32() != kFileCode) throw Error(Error::kBadSignature);
  unsigned char unused[20];
  reader.Read(unused, sizeof unused);
  header.fileLength = reader.ReadBigInt32();
  if (header.fileLength < 0) throw Error(Error::kNegativeLength);
  if (reader.ReadLittleInt32() != kVersion) throw Error(Error::kBadVersion);
  const int32_t code = reader.ReadLittleInt32();
  if (!IsShapeCode(code)) throw Error(Error::kUnknownShape);
  const Shapes shape = ShapeTypeToEnum(code);
  // Relies on the enum order: the null shape lies below the range, the Z and M variants and
  // MultiPatch above it.
  if (shape < kPoint || shape > kMultiPoint) throw Error(Error::kUnsupportedShape);
  header.shapeType = shape;
  // This is the order in the file: minimum and maximum corners for x and y, but minimum and
  // maximum pairs for z and m.
  double* box[] = {&header.xMin, &header.yMin, &header.xMax, &header.yMax,
                   &header.zMin, &header.zMax, &header.mMin, &header.mMax};
  for (double* value : box) *value = reader.ReadLittleDouble();
  // The format marks absent measures by values below -1e38; they become NaN so that they are not
  // taken for real bounds.
  if (header.mMin < -1e38) header.mMin = vrm::Nan;
  if (header.mMax < -1e38) header.mMax = vrm::Nan;
}

// Expects shx to stand at byte 100, where ReadHeader leaves it.
void Reader::ReadIndex(FileReader& shx, const Header& header, Index& index) {
  const int64_t words = int64_t(header.fileLength) - int64_t(kHeaderBytes / 2);
  // An entry is 8 bytes, or 4 words, after a header of 50 words: a length of 62 leaves 12 words,
  // hence 3 entries. The declared length is checked against the real size before the buffer is
  // allocated.
  if (words < 0 || words % 4 != 0 || 2 * uint64_t(header.fileLength) > shx.GetSize())
    throw Error(Error::kBadIndexLength);
  const uint64_t entries = uint64_t(words) / 4;
  std::vector<unsigned char> bytes(entries * 8);
  shx.Read(bytes.data(), bytes.size());
  index.resize(entries);
  for (uint64_t i = 0; i < entries; ++i) index[i] = {BigUInt32(&bytes[8 * i]), BigUInt32(&bytes[8 * i + 4])};
}

namespace {

bool IsNorthSouth(WKTAxis::Direction d) { return d == WKTAxis::NORTH || d == WKTAxis::SOUTH; }
bool IsEastWest(WKTAxis::Direction d) { return d == WKTAxis::EAST || d == WKTAxis::WEST; }

CoordinateSettings ReadProjectionFile(File::IFileAccess& prj) {
  const uint64_t size = prj.GetSize();
  // Checked before the text is allocated; 99999 bytes still pass.
  if (size > kMaxProjectionFileBytes) throw Error(Error::kProjectionFileTooLarge);
  std::string text(size, '\0');
  prj.Seek(File::kFromStart, 0);
  prj.Read(text.data(), size);

  const WKTCoordinateSystemPtr system = WKTParser(text);
  if (!system) throw Error(Error::kMalformedProjectionFile);
  if (system->Kind() != WKTCoordinateSystem::eGeographicCS) throw Error(Error::kNotGeographic);
  // The cast is valid because the kind was checked just above.
  const auto& geographic = static_cast<const WKTGeographicCS&>(*system);

  CoordinateSettings settings;
  if (geographic.axes) {
    const WKTAxis::Direction first = geographic.axes->first.direction;
    const WKTAxis::Direction second = geographic.axes->second.direction;
    const bool firstNorthSouth = IsNorthSouth(first);
    // One axis must run north or south and the other east or west, in either order. Without
    // declared axes the settings stay unnegated.
    if (!(firstNorthSouth ? IsEastWest(second) : IsEastWest(first) && IsNorthSouth(second)))
      throw Error(Error::kUnexpectedAxis);
    const WKTAxis::Direction northSouth = firstNorthSouth ? first : second;
    const WKTAxis::Direction eastWest = firstNorthSouth ? second : first;
    // Writers store X as the longitude whatever order the WKT declares (GDAL's WKT 1 of
    // EPSG:4326 names the latitude first), so the order swaps nothing.
    settings.latitudeNegated = northSouth == WKTAxis::SOUTH;
    settings.longitudeNegated = eastWest == WKTAxis::WEST;
  }
  settings.primeMeridian = geographic.primeMeridian.longitude;
  settings.unitFactor = geographic.unit.conversionFactor;

  // The authority is optional. Without one, the declared conversion factor is taken as it is.
  if (const WKTAuthorityPtr& authority = geographic.unit.authority) {
    if (authority->name.Units() != "EPSG") throw Error(Error::kAuthorityNotEPSG);
    unsigned code = 0;
    if (!Parsing::Unsigned(authority->code, code)) throw Error(Error::kUnsupportedUnitCode);
    // The tolerance admits rounded factors: 0.0174533 passes, 0.01745 does not. It serves the
    // check alone, and points are still scaled by the factor from the file.
    const bool degrees = std::fabs(settings.unitFactor - vrm::pi / 180) <= 1e-7;
    switch (code) {
      case 9122:
        if (!degrees) throw Error(Error::kNonstandardDegrees);
        break;
      case 9102:
        if (!degrees) throw Error(Error::kUnitFactorMismatch);
        break;
      case 9101:
        // This code demands a factor of exactly 1, so the coordinates are already in radians.
        if (settings.unitFactor != 1) throw Error(Error::kUnitFactorMismatch);
        break;
      default:
        throw Error(Error::kUnsupportedUnitCode);
    }
  }
  return settings;
}

}  // namespace

Reader::Reader(std::shared_ptr<File::IFileAccess> shp, std::shared_ptr<File::IFileAccess> shx,
               std::shared_ptr<File::IFileAccess> prj) {
  // Without a projection file these defaults hold: degrees, x as longitude, no negation and a zero
  // meridian.
  CoordinateSettings settings;
  if (prj) settings = ReadProjectionFile(*prj);
  shpReader = std::make_shared<FileReader>(std::move(shp));
  FileReader shxReader(std::move(shx));
  Header shxHeader, shpHeader;
  ReadHeader(shxReader, shxHeader);
  // Must come before the segment reader is made, since the number of index entries becomes its
  // record count.
  ReadIndex(shxReader, shxHeader, index);
  ReadHeader(*shpReader, shpHeader);
  // The shape type comes from the .shp header, not from that of the index.
  segmentReader = NewNextSegmentSF(shpReader, index, index.size(), shpHeader.shapeType, settings.axesSwapped,
                                   settings.latitudeNegated, settings.longitudeNegated, settings.primeMeridian,
                                   settings.unitFactor);
  // The segment reader shares this FileReader, so the seek puts it at the first record, as the
  // readers that follow the file order need.
  shpReader->Seek(kHeaderBytes);
}

// Returns the same reader each time, still owned by this object. A further call changes the
// coverage given to later segments but does not rewind.
NextShapefileSegment* Reader::Segment(const UTF8String& coverage) {
  coveragePath = StyleHierarchy::Path(coverage);
  segmentReader->SetCoverage(coveragePath);
  return segmentReader.get();
}

}  // namespace Shapefile
