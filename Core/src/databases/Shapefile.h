#pragma once
// ESRI shapefiles as vector databases: the .shp and .shx headers, the index, the
// .prj side-car's axes, prime meridian and angular unit, and the segment readers
// of Point, MultiPoint, PolyLine and Polygon files. The .dbf is not read.
#include <cstdint>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include "File.h"
#include "StyleHierarchy.h"
#include "VectorDatabaseReader.h"
#include "VrmBase.h"

namespace Shapefile {

enum Shapes : int32_t {
  kNullShape = 0,
  kPoint = 1,
  kPolyLine = 2,
  kPolygon = 3,
  kMultiPoint = 4,
  kPointZ = 5,
  kPolyLineZ = 6,
  kPolygonZ = 7,
  kMultiPointZ = 8,
  kPointM = 9,
  kPolyLineM = 10,
  kPolygonM = 11,
  kMultiPointM = 12,
  kMultiPatch = 13
};

// Between the codes stored in files and the enumeration; anything else throws error 3.
Shapes ShapeTypeToEnum(int32_t code);
int32_t EnumToShapeType(Shapes shape);

class Error : public std::exception {
 public:
  enum : int {
    kBadSignature = 0,
    kNegativeLength = 1,
    kBadVersion = 2,
    kUnknownShape = 3,
    kBadIndexLength = 4,
    kProjectionFileTooLarge = 5,
    kNotGeographic = 6,
    kUnexpectedAxis = 7,
    kAuthorityNotEPSG = 8,
    kUnsupportedUnitCode = 9,
    kUnitFactorMismatch = 10,
    kUnsupportedShape = 11,
    kMixedShapes = 12,
    kIncoherentData = 13,
    kOpenPolygon = 14,
    kMalformedProjectionFile = 15,
    kNonstandardDegrees = 16
  };
  explicit Error(int code) : fCode(code) {}
  int GetCode() const { return fCode; }
  const char* what() const noexcept override;

 private:
  int fCode;
};

// Reads one file from its current position through a buffer of its own; the
// file is taken not to change while it is read. A short read throws File::Exception.
class FileReader {
 public:
  explicit FileReader(std::shared_ptr<File::IFileAccess> f);

  void Read(void* buffer, uint64_t count);
  // The next count bytes, valid until the next call; the position moves past them.
  const unsigned char* Borrow(uint64_t count);
  void Seek(uint64_t offset) { position = offset; }
  uint64_t GetPointer() const { return position; }
  uint64_t GetSize() const { return size; }

  int32_t ReadBigInt32();
  int32_t ReadLittleInt32();
  double ReadLittleDouble();

 private:
  std::shared_ptr<File::IFileAccess> file;
  uint64_t size;
  uint64_t position = 0;
  std::vector<unsigned char> buffer;
  uint64_t bufferStart = 0;  // file offset of buffer[0]
};

// (record offset, content length), both in 16-bit words.
typedef std::vector<std::pair<uint32_t, uint32_t>> Index;

// How the two coordinates of a point become latitude and longitude.
struct CoordinateSettings {
  bool axesSwapped = false;  // the first coordinate is the latitude
  bool latitudeNegated = false;
  bool longitudeNegated = false;
  double primeMeridian = 0;           // in the coordinate system's angular unit
  double unitFactor = vrm::toRadians;  // radians per unit
};

class NextShapefileSegment : public NextSegment {
 public:
  NextShapefileSegment(Shapes shape, std::shared_ptr<FileReader> shp, const Index& index, uint64_t recordCount,
                       const CoordinateSettings& settings);

  uint64_t DataStart() const override { return 100; }
  virtual void SetCoverage(const StyleHierarchy::Path& path) { coveragePath = path; }

 protected:
  // Checks the header of the record at the current position; false for a null
  // shape. contentBytes receives the record's content length in bytes.
  bool CheckRecord(uint64_t& contentBytes);
  // For readers that follow the file order: 68 after the last record, 65535 for
  // a null shape, 0 when the shape of the record follows.
  uint32_t BeginRecordInFileOrder(std::vector<DBSegment>& out, unsigned* count, StyleHierarchy::Path& coverage,
                                  uint64_t& contentBytes);
  // Throws error 13 unless the content of the record last checked lies inside
  // the file and holds needed bytes.
  void CheckContent(uint64_t contentBytes, uint64_t needed) const;
  // Reads n points from the current position and appends them to out.
  void ReadPoints(uint64_t n, std::vector<DBSegment>& out);

  StyleHierarchy::Path coveragePath;
  std::shared_ptr<FileReader> shpReader;
  const Index& recordIndex;
  CoordinateSettings coordinates;
  uint64_t recordCount;
  uint64_t recordNumber = 0;
  Shapes fileShape;

 private:
  uint64_t contentStart = 0;  // file offset of the content of the record last checked
};

class NextSegmentSFPoint : public NextShapefileSegment {
 public:
  NextSegmentSFPoint(std::shared_ptr<FileReader> shp, const Index& index, uint64_t recordCount,
                     const CoordinateSettings& settings)
      : NextShapefileSegment(kPoint, std::move(shp), index, recordCount, settings) {}
  uint32_t Next(std::vector<DBSegment>& out, unsigned* count, StyleHierarchy::Path& coverage) override;
};

class NextSegmentSFMultipoint : public NextShapefileSegment {
 public:
  NextSegmentSFMultipoint(std::shared_ptr<FileReader> shp, const Index& index, uint64_t recordCount,
                          const CoordinateSettings& settings)
      : NextShapefileSegment(kMultiPoint, std::move(shp), index, recordCount, settings) {}
  uint32_t Next(std::vector<DBSegment>& out, unsigned* count, StyleHierarchy::Path& coverage) override;
};

// One part of a record per call; records are found through the index.
class NextSegmentSFPolyline : public NextShapefileSegment {
 public:
  NextSegmentSFPolyline(std::shared_ptr<FileReader> shp, const Index& index, uint64_t recordCount,
                        const CoordinateSettings& settings)
      : NextShapefileSegment(kPolyLine, std::move(shp), index, recordCount, settings) {}
  uint32_t Next(std::vector<DBSegment>& out, unsigned* count, StyleHierarchy::Path& coverage) override;

 protected:
  NextSegmentSFPolyline(Shapes shape, std::shared_ptr<FileReader> shp, const Index& index, uint64_t recordCount,
                        const CoordinateSettings& settings)
      : NextShapefileSegment(shape, std::move(shp), index, recordCount, settings) {}

 private:
  std::vector<uint64_t> partTable{0};  // part starts, then the record's point count
  std::size_t nextPart = 0;
};

// A polyline reader whose parts are rings that must be closed.
class NextSegmentSFPolygon : public NextSegmentSFPolyline {
 public:
  NextSegmentSFPolygon(std::shared_ptr<FileReader> shp, const Index& index, uint64_t recordCount,
                       const CoordinateSettings& settings)
      : NextSegmentSFPolyline(kPolygon, std::move(shp), index, recordCount, settings) {}
};

// The reader of the shape type; error 11 for other types.
std::shared_ptr<NextShapefileSegment> NewNextSegmentSF(std::shared_ptr<FileReader> shp, const Index& index,
                                                       uint64_t recordCount, Shapes shapeType, bool axesSwapped,
                                                       bool latitudeNegated, bool longitudeNegated,
                                                       double primeMeridian, double unitFactor);

class Reader {
 public:
  struct Header {
    int32_t fileLength = 0;  // in 16-bit words
    Shapes shapeType = kNullShape;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0, zMin = 0, zMax = 0, mMin = 0, mMax = 0;
  };

  // prj is empty when there is no projection file.
  Reader(std::shared_ptr<File::IFileAccess> shp, std::shared_ptr<File::IFileAccess> shx,
         std::shared_ptr<File::IFileAccess> prj);
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // Every segment of the file takes this coverage.
  NextShapefileSegment* Segment(const UTF8String& coverage);

  static void ReadHeader(FileReader& reader, Header& header);
  static void ReadIndex(FileReader& shx, const Header& header, Index& index);

 private:
  Index index;
  std::shared_ptr<FileReader> shpReader;
  std::shared_ptr<NextShapefileSegment> segmentReader;
  StyleHierarchy::Path coveragePath;
};

}  // namespace Shapefile
