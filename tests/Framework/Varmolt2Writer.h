#pragma once
// Writes previous-version documents for the tests: big-endian, with 12-byte extended
// reals, every field placed at its offset in the record. Header-only and free of the
// program's code, so the build's test-file tool uses it too.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace Varmolt2Writer {

inline void PutU16(std::string& out, std::size_t at, unsigned v) {
  out[at] = char((v >> 8) & 0xFF);
  out[at + 1] = char(v & 0xFF);
}
inline void PutU32(std::string& out, std::size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = char((v >> (24 - 8 * i)) & 0xFF);
}
// Raw extended words: sign and exponent, then the 64-bit significand.
inline void PutExtWords(std::string& out, std::size_t at, unsigned signExponent, uint64_t significand) {
  PutU16(out, at, signExponent);
  PutU16(out, at + 2, 0);
  PutU32(out, at + 4, uint32_t(significand >> 32));
  PutU32(out, at + 8, uint32_t(significand));
}
// The exact extended real of a finite double.
inline void PutExt(std::string& out, std::size_t at, double v) {
  if (v == 0) return PutExtWords(out, at, std::signbit(v) ? 0x8000 : 0, 0);
  int exponent = 0;
  const double m = std::frexp(std::fabs(v), &exponent);  // v = m * 2^exponent, m in [0.5, 1)
  const uint64_t significand = uint64_t(std::ldexp(m, 64));
  PutExtWords(out, at, (v < 0 ? 0x8000 : 0) | unsigned(exponent - 1 + 16383), significand);
}

struct MetricLine {
  unsigned kind = 1;
  double values[4] = {0, 0, 0, 0};
};

// One old map with the values a plain world map would have.
struct OldMap {
  unsigned version = 2;
  bool draft = false, northPruning = false, southPruning = false, rotatedBoundary = false, boundarySide = false,
       tissot = false;
  unsigned auxiliaryLatitude = 0;
  unsigned projection = 6;  // plate carrée
  unsigned interruption = 0;
  std::vector<std::string> databases;
  std::vector<uint32_t> blockLengths;
  // Without it the headers claim payloads the file does not hold.
  bool writePayloads = true;
  std::vector<MetricLine> metricLines;
  // Written in place of the number of metric lines when set.
  int64_t metricLineCount = -1;
  // Written in place of the number of databases when set.
  int databaseCount = -1;
  double boundaryRotationLat = 0, boundaryRotationLon = 0, boundaryRotationSpin = 0;
  double parallelSpacing = 30, meridianSpacing = 30, pruningLatitude = 80;
  double semiMinor = 6371007, semiMajor = 6371007;
  double rotation = 0, centerSpin = 0, pixelsPerDegree = 1;
  double horizontalStretch = 1, verticalStretch = 1;
  double west = -180, east = 180, north = 90, south = -90;
  double centerLat = 0, centerLon = 0;
  double p[6] = {0, 0, 0, 0, 0, 0};
};

// The fixed part's offsets.
constexpr std::size_t kFixedBytes = 4734;
constexpr std::size_t kPOffset = 398;

inline std::string Record(const OldMap& m) {
  std::string r(kFixedBytes, '\0');
  PutU16(r, 0, m.version);
  r[5] = m.draft;
  r[7] = m.northPruning;
  r[8] = m.southPruning;
  r[9] = m.rotatedBoundary;
  r[10] = m.boundarySide;
  r[12] = m.tissot;
  r[14] = char(m.auxiliaryLatitude);
  PutU16(r, 16, m.databaseCount >= 0 ? unsigned(m.databaseCount) : unsigned(m.databases.size()));
  PutU16(r, 18, unsigned(m.blockLengths.size()));
  PutU16(r, 22, m.projection);
  PutU16(r, 28, m.interruption);
  PutU32(r, 30, m.metricLineCount >= 0 ? uint32_t(m.metricLineCount) : uint32_t(m.metricLines.size()));
  const std::pair<std::size_t, double> values[] = {
      {34, m.boundaryRotationLat}, {46, m.boundaryRotationLon}, {58, m.boundaryRotationSpin},
      {82, m.parallelSpacing},     {94, m.meridianSpacing},     {106, m.pruningLatitude},
      {118, m.semiMinor},          {130, m.semiMajor},          {190, m.rotation},
      {202, m.centerSpin},         {214, m.pixelsPerDegree},    {226, m.horizontalStretch},
      {238, m.verticalStretch},    {250, m.west},               {262, m.east},
      {274, m.north},              {286, m.south},              {298, m.centerLat},
      {310, m.centerLon}};
  for (const auto& [at, v] : values) PutExt(r, at, v);
  for (int i = 0; i < 6; ++i) PutExt(r, kPOffset + 12 * i, m.p[i]);
  for (const MetricLine& line : m.metricLines) {
    std::string l(50, '\0');
    l[0] = char(line.kind);
    for (int i = 0; i < 4; ++i) PutExt(l, 2 + 12 * i, line.values[i]);
    r += l;
  }
  for (uint32_t length : m.blockLengths) {
    std::string h(60, '\0');
    PutU32(h, 40, length);
    r += h;
  }
  if (m.writePayloads)
    for (uint32_t length : m.blockLengths) r += std::string(length, '\x5A');
  for (const std::string& name : m.databases) r += char(name.size()) + name;
  r += std::string(2688, '\0');
  return r;
}

// A whole document; count and current default to the maps' number and 0.
inline std::string Document(const std::vector<OldMap>& maps, int count = -1, unsigned current = 0) {
  std::string d(712, '\0');
  PutU16(d, 172, count >= 0 ? unsigned(count) : unsigned(maps.size()));
  PutU16(d, 174, current);
  for (const OldMap& m : maps) d += Record(m);
  return d;
}

}  // namespace Varmolt2Writer
