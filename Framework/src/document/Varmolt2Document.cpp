/*
 * Reads a previous-version document from front to back into Map records. ReadDoc measures the
 * file, checks the header and calls ReadMap for one map after another; ReadMap consumes its record
 * in file order through the big-endian readers and passes it to NameProjection for translation.
 * The stream position is the state they share, so every skipped length counts: one byte too many
 * or too few shifts all later fields. The counts of a map's variable parts are compared with the
 * bytes left before they size a container or drive a loop.
 */
#include "Varmolt2Document.h"

#include <sys/types.h>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <string>

#include "File.h"
#include "Interruption.h"
#include "SpecialFolders.h"
#include "TestStuff.h"

namespace Varmolt2 {

// Returns string literals, so nothing is allocated and the text outlives the Error. The
// constructor accepts any int, hence the default case.
const char* Error::what() const noexcept {
  switch (fCode) {
    case kCorrupt:
      return "Varmolt2: The file appears to be corrupt";
    case kEndOfFile:
      return "Varmolt2: The file ended unexpectedly";
    case kTooManyMaps:
      return "Varmolt2: The document claims to contain a suspiciously high number of maps";
    case kBadCurrentMap:
      return "Varmolt2: Corrupt document? The current map is greater than the map count";
    case kTooManyDatabases:
      return "Varmolt2: Corrupt document? The database count is too high";
    case kUnknownVersion:
      return "Varmolt2: Corrupt document? Unknown version (must be 2)";
    case kUnknownProjection:
      return "Varmolt2: Document contains an unknown projection";
    case kUnknownInterruption:
      return "Varmolt2: Document contains an unknown interruption scheme";
    default:
      return "Varmolt2: unknown error";
  }
}

void ReadBytes(FILE* file, unsigned char* buffer, std::size_t n) {
  // A short count means the end of the file or a read error, and both give code 1. Zero bytes
  // never touch the stream, so an empty database name succeeds.
  if (n != 0 && std::fread(buffer, 1, n, file) != n) throw Error(Error::kEndOfFile);
}

uint8_t Read1(FILE* file) {
  // Held as an int so that the byte 0xFF, read as 255, stays distinct from EOF.
  const int c = std::getc(file);
  if (c == EOF) throw Error(Error::kEndOfFile);
  return uint8_t(c);
}

uint16_t Read2(FILE* file) {
  unsigned char b[2];
  ReadBytes(file, b, 2);
  return uint16_t((b[0] << 8) | b[1]);
}

uint32_t Read4(FILE* file) {
  unsigned char b[4];
  ReadBytes(file, b, 4);
  // Each byte is widened before its shift; promoted to int, a first byte of 0x80 or more would not
  // fit after moving up 24 bits.
  return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
}

LongNumber ReadLongNumber(FILE* file) {
  unsigned char b[12];
  ReadBytes(file, b, 12);
  LongNumber n;
  for (int i = 0; i < 6; ++i) n.words[i] = uint16_t((b[2 * i] << 8) | b[2 * i + 1]);
  return n;
}

LongSpherical ReadLongSpherical(FILE* file) {
  LongSpherical s;
  s.latitude = ReadLongNumber(file);
  s.longitude = ReadLongNumber(file);
  return s;
}

double LongNumberToDouble(const LongNumber& n) {
  const unsigned exponent = n.words[0] & 0x7FFF;
  const bool negative = (n.words[0] & 0x8000) != 0;
  const uint64_t significand = (uint64_t(n.words[2]) << 48) | (uint64_t(n.words[3]) << 32) |
                               (uint64_t(n.words[4]) << 16) | uint64_t(n.words[5]);
  if (exponent == 0 && significand == 0) return 0.0;
  if (exponent == 0x7FFF && significand != 0) return std::bit_cast<double>(uint64_t(0x7FFFFFFFFFFFFFFF));
  const uint64_t sign = negative ? uint64_t(1) << 63 : 0;
  // Trades the bias 16383 for the double's 1023. Exponent 32767 with an empty significand comes to
  // 17407 and so takes the infinity branch below.
  const int biased = int(exponent) - 16383 + 1023;
  if (biased >= 0x7FF) return std::bit_cast<double>(sign | (uint64_t(0x7FF) << 52));
  if (biased <= 0) return std::bit_cast<double>(sign);
  // Masks off the integer bit, which a double only implies, then drops the lowest 11 of the
  // remaining 63 bits to leave 52.
  const uint64_t fraction = (significand & 0x7FFFFFFFFFFFFFFF) >> 11;
  return std::bit_cast<double>(sign | (uint64_t(biased) << 52) | fraction);
}

Spherical LongSphericalToSpherical(const LongSpherical& s) {
  return Spherical(LongNumberToDouble(s.latitude), LongNumberToDouble(s.longitude), 0);
}

namespace {

// Reads the bytes instead of seeking, because a seek past the end can succeed while a read there
// throws code 1.
void Skip(FILE* file, uint64_t n) {
  unsigned char buffer[4096];
  while (n > 0) {
    const std::size_t chunk = n < sizeof buffer ? std::size_t(n) : sizeof buffer;
    ReadBytes(file, buffer, chunk);
    n -= chunk;
  }
}

double ReadDouble(FILE* file) { return LongNumberToDouble(ReadLongNumber(file)); }

// The bytes between the stream's position and its end.
uint64_t Remaining(FILE* file, uint64_t size) {
  const off_t position = ftello(file);
  if (position < 0) throw Error(Error::kCorrupt);
  // A position past the measured size gives 0 instead of wrapping round to a huge unsigned number.
  return uint64_t(position) >= size ? 0 : size - uint64_t(position);
}

// Code 1 unless the rest of the file holds that many bytes.
void Require(FILE* file, uint64_t size, uint64_t bytes) {
  if (bytes > Remaining(file, size)) throw Error(Error::kEndOfFile);
}

std::shared_ptr<const IInterruption::Base> InterruptionOf(unsigned scheme) {
  switch (scheme) {
    case 0:
      return IInterruption::NewNil();
    case 1:
      return IInterruption::NewBoggs2();
    case 2:
      return IInterruption::NewSegmented();
    case 3:
      return IInterruption::NewGoodeContinental();
    case 4:
      return IInterruption::NewGoodeOceanic();
    case 5:
      return IInterruption::NewMcBryde();
    case 6:
      return IInterruption::NewGore(12);
    case 7:
      return IInterruption::NewSinoidal();
    case 8:
      return IInterruption::NewGore(24);
  }
  throw Error(Error::kUnknownInterruption);
}

void ReadMap(FILE* file, uint64_t size, Map& map) {
  if (Read2(file) != 2) throw Error(Error::kUnknownVersion);
  Skip(file, 3);
  map.draft = Read1(file) != 0;
  Skip(file, 1);
  map.northPruning = Read1(file) != 0;
  map.southPruning = Read1(file) != 0;
  map.rotatedBoundary = Read1(file) != 0;
  map.boundarySide = Read1(file) != 0;
  Skip(file, 1);
  map.tissot = Read1(file) != 0;
  Skip(file, 1);
  map.auxiliaryLatitude = Read1(file);
  Skip(file, 1);
  const unsigned databaseCount = Read2(file);
  const unsigned blockCount = Read2(file);
  Skip(file, 2);
  // Kept until the end of the record, since the translation alters the centre, rotation and
  // stretches read further down.
  const unsigned short projectionNumber = Read2(file);
  Skip(file, 4);
  map.interruption = InterruptionOf(Read2(file));
  const uint32_t metricLineCount = Read4(file);
  map.boundaryRotationCenter = LongSphericalToSpherical(ReadLongSpherical(file));
  map.boundaryRotationSpin = ReadDouble(file);
  map.unusedValue = ReadDouble(file);
  map.parallelSpacing = ReadDouble(file);
  map.meridianSpacing = ReadDouble(file);
  map.pruningLatitude = ReadDouble(file);
  map.semiMinorAxis = ReadDouble(file);
  map.semiMajorAxis = ReadDouble(file);
  Skip(file, 4 * 12);
  map.rotation = ReadDouble(file);
  map.centerSpin = ReadDouble(file);
  map.pixelsPerDegree = ReadDouble(file);
  map.horizontalStretch = ReadDouble(file);
  map.verticalStretch = ReadDouble(file);
  map.west = ReadDouble(file);
  map.east = ReadDouble(file);
  map.north = ReadDouble(file);
  map.south = ReadDouble(file);
  map.projectionCenter = LongSphericalToSpherical(ReadLongSpherical(file));
  Skip(file, 4 * 12);
  map.unusedValue2 = ReadDouble(file);
  map.unusedValue3 = ReadDouble(file);
  Skip(file, 4);
  double p[6];
  for (double& value : p) value = ReadDouble(file);
  // Ends the fixed part: 470 bytes up to here plus these 4264 make kFixedMapBytes, 4734.
  Skip(file, 256 + 4 + 4000 + 4);

  // Must precede the reserve: a damaged count of 4294967295 would otherwise ask for memory for
  // that many lines. The product is formed in 64 bits, as it can exceed 32.
  Require(file, size, uint64_t(metricLineCount) * kMetricLineBytes);
  map.metricLines.reserve(metricLineCount);
  for (uint32_t i = 0; i < metricLineCount; ++i) {
    MetricLine line;
    line.kind = Read1(file);
    Skip(file, 1);
    // Four 12-byte reals after the kind and a skipped byte make the 50 bytes of kMetricLineBytes.
    for (double& value : line.values) value = ReadDouble(file);
    map.metricLines.push_back(line);
  }

  Require(file, size, uint64_t(blockCount) * kSkippedBlockHeaderBytes);
  // At most 65535 blocks of under 4 GiB each, so the 64-bit sum cannot overflow.
  uint64_t payloads = 0;
  for (unsigned i = 0; i < blockCount; ++i) {
    // 40 bytes, the payload length of 4, then 16 more make the 60 of kSkippedBlockHeaderBytes. The
    // payloads follow the last header, so their lengths are summed first.
    Skip(file, 16 + 2 * 12);
    payloads += Read4(file);
    Skip(file, 4 + 12);
  }
  Require(file, size, payloads);
  Skip(file, payloads);

  if (databaseCount > kMaxDatabases) throw Error(Error::kTooManyDatabases);
  // Each name takes at least its length byte, so the count itself is the smallest size possible.
  Require(file, size, databaseCount);
  map.databaseNames.assign(databaseCount, std::string());
  for (std::string& name : map.databaseNames) {
    // One byte, so at most 255, which is exactly what the buffer holds. The text is kept byte for
    // byte, without conversion.
    const unsigned length = Read1(file);
    unsigned char text[255];
    ReadBytes(file, text, length);
    name.assign(reinterpret_cast<const char*>(text), length);
  }
  Skip(file, kTrailingMapBytes);

  // An unknown projection number is therefore reported only after the whole record has been read.
  NameProjection(map, projectionNumber, p);
}

}  // namespace

void ReadDoc(FILE* file, std::vector<Map>& maps) {
  if (fseeko(file, 0, SEEK_END) != 0) throw Error(Error::kCorrupt);
  const off_t end = ftello(file);
  // A stream that cannot seek, such as a pipe, ends up as code 0 here or just above.
  if (end < 0 || fseeko(file, kHeaderOffset, SEEK_SET) != 0) throw Error(Error::kCorrupt);
  const uint64_t size = uint64_t(end);

  const unsigned count = Read2(file);
  const unsigned current = Read2(file);
  if (count > kMaxMaps) throw Error(Error::kTooManyMaps);
  // The current map counts from 0, and a document with no maps fails here too, whatever its
  // current map. The value is checked but not handed on.
  if (current >= count) throw Error(Error::kBadCurrentMap);
  // The two header fields took 4 bytes, so 712 - 172 - 4 = 536 remain before the first record.
  Skip(file, uint64_t(kFirstMapOffset - kHeaderOffset - 4));

  maps.resize(count);
  for (Map& map : maps) ReadMap(file, size, map);
}

namespace {

// Reads a developer's previous-version document, when there is one, and drops what it
// holds: the test passes unless the reader rejects the file.
void Varmolt2DocumentTest() {
  const char* data = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  // An empty variable counts as unset; with neither set, the test has nothing to read and passes.
  std::string folder = data && *data ? data : home && *home ? std::string(home) + "/.local/share" : std::string();
  if (folder.empty()) return;
  const std::string path = folder + "/Orvelstrande/Varmolt2File";
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return;
  std::vector<Map> maps;
  try {
    ReadDoc(file, maps);
  } catch (...) {
    std::fclose(file);
    // Rethrows the same exception once the file is closed, so the failure keeps its type.
    throw;
  }
  std::fclose(file);
}

TestCollector::Registrar gVarmolt2DocumentTest("Varmolt2DocumentTest", &Varmolt2DocumentTest);

}  // namespace

}  // namespace Varmolt2
