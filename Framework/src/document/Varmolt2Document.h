#pragma once
// Documents of the previous major version ("Varmolt 2"): big-endian files with 96-bit
// extended reals. Only the maps' descriptions are kept; everything else is read past.
//
// Layout: a header at offset 172 (map count, current map), the map records from
// offset 712, each a fixed part of 4734 bytes, then its metric lines, skipped blocks
// (all headers, then all payloads), database names and 2688 trailing bytes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "Coordinates.h"

class ProjectionParameterArray;
namespace IInterruption {
class Base;
}

namespace Varmolt2 {

// Where the parts of a document lie and how long they are.
constexpr long kHeaderOffset = 172;
constexpr long kFirstMapOffset = 712;
constexpr std::size_t kFixedMapBytes = 4734;
constexpr std::size_t kTrailingMapBytes = 2688;
constexpr std::size_t kMetricLineBytes = 50;
constexpr std::size_t kSkippedBlockHeaderBytes = 60;
constexpr unsigned kMaxMaps = 100;
constexpr unsigned kMaxDatabases = 999;

class Error : public std::exception {
 public:
  enum : int {
    kCorrupt = 0,
    kEndOfFile = 1,
    kTooManyMaps = 2,
    kBadCurrentMap = 3,
    kTooManyDatabases = 4,
    kUnknownVersion = 5,
    kUnknownProjection = 6,
    kUnknownInterruption = 7,
  };
  explicit Error(int code) noexcept : fCode(code) {}
  int Code() const noexcept { return fCode; }
  const char* what() const noexcept override;

 private:
  int fCode;
};

// An extended real as on file: six 16-bit words, sign and biased exponent first, one
// unused word, then the 64-bit significand with its explicit integer bit.
struct LongNumber {
  std::array<uint16_t, 6> words{};
};
struct LongSpherical {
  LongNumber latitude, longitude;
};

struct MetricLine {
  int kind = 0;
  double values[4] = {0, 0, 0, 0};
};

// One old map. Spherical values hold degrees here, not radians.
struct Map {
  bool tissot = false;
  bool draft = false;
  bool northPruning = false;
  bool southPruning = false;
  bool rotatedBoundary = false;
  bool boundarySide = false;
  std::shared_ptr<const IInterruption::Base> interruption;
  int auxiliaryLatitude = 0;
  std::vector<std::string> databaseNames;
  std::vector<MetricLine> metricLines;
  Spherical boundaryRotationCenter;
  double boundaryRotationSpin = 0;
  double unusedValue = 0;
  double parallelSpacing = 0, meridianSpacing = 0;
  double pruningLatitude = 0;
  double semiMinorAxis = 0, semiMajorAxis = 0;
  double rotation = 0;
  double centerSpin = 0;
  double pixelsPerDegree = 0;
  double horizontalStretch = 1, verticalStretch = 1;
  double west = 0, east = 0;
  double north = 0, south = 0;
  Spherical projectionCenter;
  double unusedValue2 = 0, unusedValue3 = 0;
  std::shared_ptr<ProjectionParameterArray> parameters;
  std::string projectionName;
};

// Primitive readers: each throws code 1 when the stream ends or fails before the
// value is complete.
uint8_t Read1(FILE* file);
uint16_t Read2(FILE* file);
uint32_t Read4(FILE* file);
LongNumber ReadLongNumber(FILE* file);
LongSpherical ReadLongSpherical(FILE* file);
void ReadBytes(FILE* file, unsigned char* buffer, std::size_t n);

// The double of an extended real: the significand truncated to 52 fraction bits; +0
// for a zero exponent and significand whatever the sign; the NaN 0x7FFFFFFFFFFFFFFF
// for exponent 32767 with any significand bit set; +-infinity above the range of
// doubles and +-0 below the range of normal doubles.
double LongNumberToDouble(const LongNumber& n);
// Latitude and longitude each converted, height 0.
Spherical LongSphericalToSpherical(const LongSpherical& s);

// Reads the whole document into maps (passed empty). Every failure is a thrown Error,
// or an exception of the projection registry for maps whose centre comes from their
// projection's anchor points; maps then holds what was read so far. The caller opens
// and closes the file.
void ReadDoc(FILE* file, std::vector<Map>& maps);

// The reader's last step for every map: the projection name of an old projection
// number, its parameters appended to map.parameters and the record's centre, spin,
// rotation and stretches adjusted. p points at the six old values. Code 6 for an
// unknown number, with nothing appended.
std::string InterpretProjection(Map& map, unsigned short number, const double* p);
// Gives the record a new empty parameter array and names its projection.
void NameProjection(Map& map, unsigned short number, const double* p);
// The old numbers the translation knows, ascending.
std::vector<unsigned short> KnownProjectionNumbers();

}  // namespace Varmolt2
