#pragma once
// Vector map databases: sphere points packed into 64 bits, polyline vertices,
// and the readers that turn MCAM, SMSB, text and shapefile databases into a
// stream of polylines, one segment per call.
#include <emmintrin.h>

#include <bit>
#include <cstdint>
#include <exception>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Coordinates.h"
#include "File.h"
#include "StyleHierarchy.h"
#include "UTFString.h"
#include "VrmBase.h"

namespace Shapefile {
class Reader;
}

// A point of the sphere packed into one word: latitude index in bits 63..34,
// longitude index in bits 33..3, the three low bits zero. The words 1 to 7 are
// signals; 1 also stands for no valid point.
class CompactSphere {
 public:
  static constexpr uint32_t kMaxLatitudeIndex = 1073741823;   // 2^30 - 1
  static constexpr uint32_t kMaxLongitudeIndex = 2147483647;  // 2^31 - 1

  static constexpr double kInverseTwoPi = 1.0 / (2.0 * vrm::pi);

  CompactSphere() = default;  // the signal 1
  // Inline: every vertex of every database is packed here.
  CompactSphere(const Spherical& s) {
    // Normalised: the longitude wrapped by whole turns, the latitude as it is.
    const double phi = s.phi;
    double lambda = s.lambda;
    if (!(lambda >= -vrm::pi && lambda <= vrm::pi)) lambda = WrapLongitude(lambda);
    if (!(phi >= -vrm::piHalf && phi <= vrm::piHalf) || !(lambda >= -vrm::pi && lambda <= vrm::pi)) return;
    w = PackIndices(ToIndex(phi * (2 * kInverseTwoPi) + 0.5, kMaxLatitudeIndex),
                    ToIndex(lambda * kInverseTwoPi + 0.5, kMaxLongitudeIndex));
  }
  // The signal when it is 1 to 7, else 1.
  CompactSphere(unsigned char signal, bool);
  static CompactSphere FromWord(uint64_t word) {
    CompactSphere c;
    c.w = word;
    return c;
  }

  // NaN latitude and longitude for a signal.
  operator Spherical() const;

  uint64_t Word() const { return w; }
  uint32_t LatitudeIndex() const { return static_cast<uint32_t>(w >> 34); }
  uint32_t LongitudeIndex() const { return static_cast<uint32_t>((w >> 3) & kMaxLongitudeIndex); }

  // The smaller of the two index steps, in radians.
  static double MinDelta();
  // The word with the low bits of both indices cleared, so that the points of one
  // cell of a power-of-two grid no finer than the tolerance share one value.
  CompactSphere Trunc(vrm::Radians tolerance) const;

  bool IsSignal() const { return w >= 1 && w <= 7; }
  bool IsSignal(unsigned char s) const { return s >= 1 && s <= 7 && w == s; }
  bool HasSignal() const { return (w & 7) != 0; }
  bool HasSignal(unsigned char s) const { return (w & 7) == s; }
  void SetSignal(unsigned char) {}
  void ClearSignal(unsigned char) {}
  void ClearSignals(unsigned char) {}

  bool operator==(const CompactSphere& o) const { return w == o.w; }
  bool operator!=(const CompactSphere& o) const { return w != o.w; }
  bool operator<(const CompactSphere& o) const { return w < o.w; }

  // The same packing two lanes at a time (SSE2); gives the words of the constructor.
  static CompactSphere PackVector(double phi, double lambda) {
    const __m128d v = _mm_set_pd(lambda, phi);
    const __m128d inside = _mm_and_pd(_mm_cmpge_pd(v, _mm_set_pd(-vrm::pi, -vrm::piHalf)),
                                      _mm_cmple_pd(v, _mm_set_pd(vrm::pi, vrm::piHalf)));
    if (_mm_movemask_pd(inside) != 3) return CompactSphere(Spherical(phi, lambda, 0));
    const __m128d u = _mm_add_pd(_mm_mul_pd(v, _mm_set_pd(kInverseTwoPi, 2 * kInverseTwoPi)), _mm_set1_pd(0.5));
    const __m128d limited = _mm_min_pd(_mm_max_pd(u, _mm_setzero_pd()), _mm_set1_pd(1.0));
    const __m128d scaled = _mm_mul_pd(limited, _mm_set_pd(kMaxLongitudeIndex, kMaxLatitudeIndex));
    const __m128i bits = _mm_and_si128(_mm_castpd_si128(_mm_add_pd(scaled, _mm_set1_pd(4503599627370496.0))),
                                       _mm_set1_epi64x((int64_t{1} << 52) - 1));
    const __m128i shifted = _mm_or_si128(_mm_slli_epi64(bits, 34), _mm_slli_epi64(_mm_unpackhi_epi64(bits, bits), 3));
    return FromWord(static_cast<uint64_t>(_mm_cvtsi128_si64(shifted)));
  }

  // u limited to [0, 1], scaled and rounded to the nearest index, ties to even.
  static uint64_t ToIndex(double u, uint32_t maxIndex) {
    double scaled;
    if (u < 0)
      scaled = 0;
    else if (u > 1)
      scaled = maxIndex;
    else
      scaled = u * maxIndex;
    // Adding 2^52 rounds a value below 2^52 to an integer, ties to even, as
    // nearbyint does; the integer is then the low bits of the sum.
    constexpr double kTwo52 = 4503599627370496.0;
    return std::bit_cast<uint64_t>(scaled + kTwo52) & ((uint64_t{1} << 52) - 1);
  }
  static uint64_t PackIndices(uint64_t a, uint64_t o) { return (a << 34) | (o << 3); }

 private:
  uint64_t w = 1;
};

// One polyline vertex; stored as three little-endian 64-bit fields.
struct DBSegment {
  static constexpr int64_t kDuplicate = 65535;  // levelNext of a vertex the MCAM reader repeats

  CompactSphere point;
  int64_t levelNext = 0;  // forward offset to the next vertex of the same level, 0 for none
  int64_t runBack = 0;    // backward offset on a vertex that ends a run of finer vertices
};
static_assert(sizeof(DBSegment) == 24);

// Squared planar distance of the unpacked points in radians^2, the longitude
// difference brought into [-pi, pi]; NaN for a signal.
double Distance(const CompactSphere& a, const CompactSphere& b);
// The MCAM coordinate pair (minutes of arc) at the offset; the signal 1 when it
// does not lie wholly inside the bytes.
CompactSphere GetSpherical(const std::vector<unsigned char>& bytes, unsigned long offset);
// The polyline closed by its last vertex replacing its first; empty below 3 vertices.
std::shared_ptr<std::vector<DBSegment>> JoinDBSegmentVector(const std::vector<DBSegment>& v);
// The two polylines joined at their nearest ends, the vertex of b at the joint dropped.
std::shared_ptr<std::vector<DBSegment>> JoinDBSegmentVectors(const std::vector<DBSegment>& a,
                                                              const std::vector<DBSegment>& b);
// Folds the finer chain of a closed two-vertex top-level ring into its top level.
void DemoteEndpoints(std::vector<DBSegment>& out, unsigned* count);

// The per-format segment reader.
class NextSegment {
 public:
  enum : uint32_t { kStatusSegment = 0, kStatusPoint = 64, kStatusNoMore = 68, kStatusNullShape = 65535 };

  virtual ~NextSegment() = default;
  // The file offset at which the format's data begins.
  virtual uint64_t DataStart() const = 0;
  // Reads the next segment into out (cleared first) and its style path into coverage.
  virtual uint32_t Next(std::vector<DBSegment>& out, unsigned* count, StyleHierarchy::Path& coverage) = 0;
};

// MCAM: 6-byte records of a code and a point; every segment carries its coverage.
class NextSegmentM : public NextSegment {
 public:
  explicit NextSegmentM(const std::vector<unsigned char>& data) : bytes(data) {}
  uint64_t DataStart() const override { return 0; }
  uint32_t Next(std::vector<DBSegment>& out, unsigned* count, StyleHierarchy::Path& coverage) override;

 private:
  const std::vector<unsigned char>& bytes;
  uint64_t position = 0;
};

// SMSB: a 92-byte header, then big-endian records of up to 65535 vertices.
class NextSegmentS : public NextSegment {
 public:
  NextSegmentS(const std::vector<unsigned char>& data, const StyleHierarchy::Path& path)
      : bytes(data), coveragePath(path) {}
  uint64_t DataStart() const override { return 92; }
  uint32_t Next(std::vector<DBSegment>& out, unsigned* count, StyleHierarchy::Path& coverage) override;

 private:
  const std::vector<unsigned char>& bytes;
  uint64_t position = 0;
  StyleHierarchy::Path coveragePath;
};

// Text: a preface line "name TAB name TAB count", then count lines "longitude TAB latitude".
class NextSegmentT : public NextSegment {
 public:
  NextSegmentT(const std::vector<unsigned char>& data, const StyleHierarchy::Path& path)
      : bytes(data), coveragePath(path) {}
  uint64_t DataStart() const override { return 0; }
  uint32_t Next(std::vector<DBSegment>& out, unsigned* count, StyleHierarchy::Path& coverage) override;

 private:
  const std::vector<unsigned char>& bytes;
  std::vector<UTF8String> lines;
  UTF8String fieldSeparator = "\t";
  UTF8String lineSeparators = "\n\r";
  StyleHierarchy::Path coveragePath;
  std::size_t nextLine = 0;
  std::size_t lineCount = 0;
  bool alreadySplit = false;
};

class VectorDatabaseReader {
 public:
  enum DatabaseType : int { kUnrecognized = 0, kMCAM = 1, kSMSB = 2, kShapefile = 3, kText = 4 };

  class Error : public std::exception {
   public:
    enum : int { kBadPreface = 0, kBadCoordinate = 1, kCountMismatch = 2, kUnknownCoverageCode = 3 };
    explicit Error(int code) : fCode(code) {}
    int GetCode() const { return fCode; }
    const char* what() const noexcept override;

   private:
    int fCode;
  };

  // Opens the file (all three files of a shapefile); opens nothing for type 0.
  explicit VectorDatabaseReader(const UTF8String& path);
  ~VectorDatabaseReader();
  VectorDatabaseReader(const VectorDatabaseReader&) = delete;
  VectorDatabaseReader& operator=(const VectorDatabaseReader&) = delete;

  // By name only; the content is not read.
  static int GetDatabaseType(const UTF8String& path);
  // A shapefile's .prj, .shx or .dbf path becomes its .shp path.
  static UTF8String CanonizeName(const UTF8String& path);

  int GetDatabaseType() const { return databaseType; }
  UTF8String GetFormatDisplayName() const;
  // The one segment reader, made (and the data read) on the first call; null for type 0.
  NextSegment* Segment(const UTF8String& coverage);
  void GetCoverages(const UTF8String& coverage, std::set<StyleHierarchy::Path>& paths);

 private:
  std::shared_ptr<File::IFileAccess> file;
  int databaseType = kUnrecognized;
  std::vector<unsigned char> data;
  std::unique_ptr<NextSegment> segmentReader;
  std::shared_ptr<Shapefile::Reader> shapefileReader;
};
