/*
 * Recognises database files, keeps each as a record, and describes, compares and persists such
 * records. CreateFromFile asks the text, metric-line, vector and raster readers in turn and fills
 * a record from the first that accepts the file; Relink runs the same recognition but takes over
 * only the link. A record holds the link and settings and none of the file's contents, so
 * GetDisplayInfo and GetCoverages resolve the link and open the file again when they need to. The
 * stream operators must agree on field order, and the version number written first selects the
 * layout to read.
 */
#include "DatabaseAttr.h"

#include <exception>
#include <utility>

#include "Datum.h"
#include "File.h"
#include "Formatting.h"
#include "IPersistable.h"
#include "LineStyles.h"
#include "MetricLineDatabase.h"
#include "PersistIOStream.h"
#include "RasterDatabaseReader.h"
#include "Typeset.h"
#include "VectorDatabaseReader.h"
#include "VrmRasterFormat.h"

namespace DatabaseAttr {

namespace {

// Streams at this version end after the datum, so operator>> has to supply the coverage mapping
// itself. Writing uses kVersion alone; a change to the stored fields needs a new number here and a
// branch in the reader.
constexpr uint32_t kVersionWithoutCoverages = 0x03000003;
constexpr uint32_t kVersion = 0x03000004;
constexpr unsigned kNoEPSGCode = static_cast<unsigned>(-1);

// Messages with % placeholders go through StringPrintf and those with ^1 through Substitute. Of
// these texts kErrorLine alone carries its own line feed, because it is appended directly to the
// display text.
const char kNoFile[] = "The file does not exist";
const char kNotRecognized[] = "The file is not a recognized database or image format, or is inaccessible";
const char kBadAspect[] =
    "Images used as plate carrée databases must be twice as wide as they are high, but this image is %u by %u "
    "pixels";
const char kReadError[] = "Error trying to read file: ^1";
const char kCannotRelink[] =
    "Cannot relink because the new file isn't the same type of database as the original file was.  Consider "
    "removing the old database and then adding the new one.";
const char kErrorLine[] = "ERROR: The file is not a recognized database or image format, or is inaccessible\n";

// What the attachment needs to know of a raster database.
struct RasterInfo {
  bool readable = false;
  bool plateCarreeImage = false;
  bool badAspectRatio = false;
  UTF8String refusal;  // why an image of a known format was not taken
  bool generalReprojectionDatabase = false;
  unsigned width = 0, height = 0, bitsPerSample = 0;
  VrmRasterFormat::ColorSpace colorSpace = VrmRasterFormat::kRGBSpace;
  UTF8String formatName;
  double west = -180, north = 90, east = 180, south = -90;
};

// What the raster database reader finds in the file.
RasterInfo ExamineRaster(const UTF8String& path) {
  RasterInfo info;
  const RasterDatabaseReader reader(path);
  // Asked before the readability test, since both answers explain a rejection and would be lost
  // after the early return.
  info.badAspectRatio = reader.HadBadAspectRatio(info.width, info.height);
  info.refusal = reader.GetRefusal();
  if (!reader.IsReadable()) return info;
  info.readable = true;
  info.plateCarreeImage = reader.IsPlateCarreeImage();
  info.generalReprojectionDatabase = reader.GetGeneralReprojectionDatabase() != nullptr;
  info.width = reader.GetPixelsWide();
  info.height = reader.GetPixelsHigh();
  info.bitsPerSample = reader.GetBitsPerSample();
  info.colorSpace = reader.GetColorSpace();
  info.formatName = reader.GetFormatName();
  info.west = reader.GetWest().Value();
  info.north = reader.GetNorth().Value();
  info.east = reader.GetEast().Value();
  info.south = reader.GetSouth().Value();
  return info;
}

// Recognition without the exception handling of CreateFromFile.
bool Recognize(const UTF8String& path, Class& record, UTF8String& message) {
  // Tests run from text through metric lines and vector to raster, and the first match decides the
  // kind. A reader that throws ends the search: a file with the metric.txt extension and a
  // metric_lines tag but a faulty document is reported as an error and is not offered to the
  // vector or raster reader.
  if (!File::Exist(path)) {
    message = UTF8String(kNoFile);
    return false;
  }
  int32_t kind = kRasterDatabase;
  bool filtering = false;
  int32_t mappingKind = kOwnCoverages;
  UTF8String coverage;
  bool recognized = Typeset::IsTypesetDatabase(path);
  if (recognized) kind = kLabelDatabase;
  if (!recognized && (recognized = MetricLineDatabaseReader(path).isMetricLineDatabase)) kind = kMetricLineDatabase;
  if (!recognized) {
    const int vectorType = VectorDatabaseReader(path).GetDatabaseType();
    if (vectorType != VectorDatabaseReader::kUnrecognized) {
      recognized = true;
      kind = kVectorDatabase;
      // MCAM files keep their own coverages. Any other vector format gets a single coverage,
      // picked from the file name.
      if (vectorType != VectorDatabaseReader::kMCAM) {
        mappingKind = kOneCoverage;
        coverage = GetDefaultCoverageMappingForFilename(path).GetString();
      }
    }
  }
  if (!recognized) {
    const RasterInfo raster = ExamineRaster(path);
    if (!raster.readable) {
      // The most specific reason wins: a wrong aspect ratio with the measured size, for example
      // 3000 by 2000 pixels, then the reader's own refusal, then the general text.
      message = raster.badAspectRatio      ? Formatting::StringPrintf(kBadAspect, raster.width, raster.height)
                : !raster.refusal.empty() ? raster.refusal
                                          : UTF8String(kNotRecognized);
      return false;
    }
    kind = raster.plateCarreeImage ? kPlateCarreeImage : kRasterDatabase;
    filtering = raster.plateCarreeImage;
  }
  // The new entry is built aside and swapped in once complete, so a failure or exception before
  // this leaves the caller's record as it was. The swap also removes any datum the old record had,
  // since made has none.
  Class made;
  made.fileLink = File::Link(path);
  made.active = true;
  made.databaseType = kind;
  made.filtering = filtering;
  made.coverageMappingKind = mappingKind;
  made.coveragePath = coverage;
  record.swap(made);
  return true;
}

// "Name, EPSG Code 7030" and the like; an empty name without code is a custom one.
UTF8String NameAndCode(const UTF8String& name, unsigned code) {
  // Code 7030 with an empty name gives just EPSG Code 7030, and a code of 19 is padded to EPSG
  // Code 0019. With a name but no code, the name stands alone.
  const UTF8String epsg = code == kNoEPSGCode ? UTF8String() : Formatting::StringPrintf("EPSG Code %04d", code);
  if (name.Units().empty()) return code == kNoEPSGCode ? UTF8String("Custom (click Assign Datum for details)") : epsg;
  return code == kNoEPSGCode ? name : name + ", " + epsg;
}

// The kind lines of a found file. Sets accepted once a reader has taken the file, and
// generalDatabase for a general reprojection database.
void AppendKindLines(const Class& record, const UTF8String& found, UTF8String& text, bool& accepted,
                     bool& generalDatabase) {
  switch (record.databaseType) {
    case kVectorDatabase: {
      // The stored kind only chooses which reader to try. The file is opened afresh and may have
      // changed since the entry was made, so each case checks it again before setting accepted.
      VectorDatabaseReader reader(found);
      if (reader.GetDatabaseType() == VectorDatabaseReader::kUnrecognized) {
        text += kErrorLine;
        return;
      }
      accepted = true;
      text += "Vector database: " + reader.GetFormatDisplayName() + "\n";
      std::set<StyleHierarchy::Path> coverages;
      reader.GetCoverages(record.coveragePath, coverages);
      const char* label = record.coverageMappingKind == kOneCoverage ? "Assigned coverage: " : "Coverage: ";
      for (const StyleHierarchy::Path& p : coverages) text += label + p.GetString() + "\n";
      return;
    }
    case kLabelDatabase:
      if (!Typeset::IsTypesetDatabase(found)) {
        text += kErrorLine;
        return;
      }
      accepted = true;
      text += "Text database: " + Typeset::GetFormatDisplayName() + "\n";
      return;
    case kMetricLineDatabase: {
      const MetricLineDatabaseReader reader(found);
      if (!reader.isMetricLineDatabase) {
        text += kErrorLine;
        return;
      }
      accepted = true;
      text += "Metric Line database\n";
      for (const StyleHierarchy::Path& p : reader.usedCoverages) text += "Coverage: " + p.GetString() + "\n";
      return;
    }
    case kRasterDatabase:
    case kPlateCarreeImage: {
      const RasterInfo raster = ExamineRaster(found);
      if (!raster.readable) {
        text += kErrorLine;
        return;
      }
      accepted = true;
      generalDatabase = raster.generalReprojectionDatabase;
      text += "Raster database: " + raster.formatName + "\n";
      text += Formatting::StringPrintf("Format: %s, %u bps, %u by %u pixels\n",
                                       VrmRasterFormat::ColorSpaceName(raster.colorSpace), raster.bitsPerSample,
                                       raster.width, raster.height);
      if (record.databaseType == kPlateCarreeImage)
        text += record.filtering ? "Filtering: enabled\n" : "Filtering: disabled\n";
      // A general reprojection database gets no corner coordinates. Otherwise the extents run from
      // the north-west corner to the south-east one, latitude first.
      if (generalDatabase)
        text += "Extents: Complex Boundary\n";
      else
        text += "Extents: (" + Formatting::DMSLatitude(raster.north) + "," + Formatting::DMSLongitude(raster.west) +
                ") to (" + Formatting::DMSLatitude(raster.south) + "," + Formatting::DMSLongitude(raster.east) + ")\n";
      return;
    }
    default:
      text += kErrorLine;
  }
}

}  // namespace

Class::Class()
    : active(false), databaseType(kRasterDatabase), filtering(false), coverageMappingKind(kOwnCoverages) {}

// The datum is cloned rather than shared, so copying does not leave two records with the same
// datum object.
Class::Class(const Class& other)
    : fileLink(other.fileLink),
      active(other.active),
      databaseType(other.databaseType),
      filtering(other.filtering),
      assignedDatum(other.assignedDatum ? other.assignedDatum->Clone() : nullptr),
      coverageMappingKind(other.coverageMappingKind),
      coveragePath(other.coveragePath) {}

Class& Class::operator=(Class other) {
  swap(other);
  return *this;
}

Class::~Class() = default;

// Assignment and Recognize both rest on this, so a new field has to be swapped here too or it
// would keep its old value.
void Class::swap(Class& other) {
  fileLink.swap(other.fileLink);
  std::swap(active, other.active);
  std::swap(databaseType, other.databaseType);
  std::swap(filtering, other.filtering);
  assignedDatum.swap(other.assignedDatum);
  std::swap(coverageMappingKind, other.coverageMappingKind);
  std::swap(coveragePath, other.coveragePath);
}

bool Class::Relink(const UTF8String& path, UTF8String& message) {
  // Only the link moves over from the candidate; the active state, filtering, assigned datum and
  // coverage path stay as they were.
  Class candidate;
  if (!CreateFromFile(path, candidate, message)) return false;
  // The mapping kind counts as part of the type: an entry with its own coverages cannot be
  // relinked to a vector file that gets one coverage, although both are kVectorDatabase.
  if (candidate.databaseType != databaseType || candidate.coverageMappingKind != coverageMappingKind) {
    message = UTF8String(kCannotRelink);
    return false;
  }
  fileLink.swap(candidate.fileLink);
  return true;
}

bool CreateFromFile(const UTF8String& path, Class& record, UTF8String& message) {
  try {
    return Recognize(path, record, message);
  } catch (const std::exception& e) {
    message = Formatting::Substitute(UTF8String(kReadError), UTF8String(e.what()));
  } catch (...) {
    message = UTF8String(kNotRecognized);
  }
  return false;
}

UTF8String GetDisplayInfo(const Class& record) {
  UTF8String text = "Name: " + record.fileLink.GetDisplayName() + "\n";
  if (!record.active) text += "INACTIVE: will not draw on map\n";
  const UTF8String stored = record.fileLink.GetAbsolutePath();
  UTF8String found;
  const bool isFound = record.fileLink.Resolve(&found);
  if (!isFound)
    text += "DATABASE FILE NOT FOUND\nOriginal location: " + stored + "\n";
  else if (found.Units() == stored.Units())
    text += "Location: " + found + "\n";
  else
    text += "Found at: " + found + "\nOriginal location: " + stored + "\n";

  bool generalDatabase = false;
  if (isFound) {
    bool accepted = false;
    UTF8String kindLines;
    try {
      AppendKindLines(record, found, kindLines, accepted, generalDatabase);
    } catch (const std::exception& e) {
      kindLines += Formatting::Substitute(UTF8String("ERROR trying to read file: ^1"), UTF8String(e.what())) + "\n";
      generalDatabase = false;
    } catch (...) {
      // With no exception text to show, the error line is added only if no reader had accepted the
      // file; otherwise the lines gathered so far stand by themselves.
      if (!accepted) kindLines += kErrorLine;
      generalDatabase = false;
    }
    text += kindLines;
  }

  if (record.assignedDatum) {
    const GeodeticTransform& transform = record.assignedDatum->Get();
    text += Formatting::Substitute(UTF8String("Assigned Datum:\n    Ellipsoid: ^1\n    Datum: ^2"),
                                   NameAndCode(transform.Name(), transform.EllipsoidEPSGCode()),
                                   NameAndCode(transform.DatumName(), transform.DatumEPSGCode())) +
            "\n";
  } else if (generalDatabase) {
    text += "Assigned Datum: None (Datum from database will be used)\n";
  } else {
    text += "Assigned Datum: None (Datum of projection will be used)\n";
  }
  return text;
}

// Text databases and vector files with one assigned coverage are answered from the record alone,
// so they report their coverage even if the file is missing. Results are added to the set; what
// the caller already had in it stays.
void GetCoverages(const Class& record, std::set<StyleHierarchy::Path>& coverages) {
  if (record.databaseType == kLabelDatabase) {
    coverages.insert(StockStylePath::kCoverageCity);
    return;
  }
  if (record.databaseType == kVectorDatabase && record.coverageMappingKind == kOneCoverage) {
    coverages.insert(StyleHierarchy::Path(record.coveragePath));
    return;
  }
  if (record.databaseType != kVectorDatabase && record.databaseType != kMetricLineDatabase) return;
  UTF8String found;
  if (!record.fileLink.Resolve(&found)) return;
  try {
    if (record.databaseType == kVectorDatabase) {
      VectorDatabaseReader reader(found);
      if (reader.GetDatabaseType() != VectorDatabaseReader::kUnrecognized)
        reader.GetCoverages(record.coveragePath, coverages);
    } else {
      const MetricLineDatabaseReader reader(found);
      if (reader.isMetricLineDatabase) coverages.insert(reader.usedCoverages.begin(), reader.usedCoverages.end());
    }
  } catch (const std::exception&) {
    // What was added stays.
  }
}

StyleHierarchy::Path GetDefaultCoverageMappingForFilename(const UTF8String& path) {
  StyleHierarchy::Path coverage;
  if (StyleHierarchy::CoverageDefinition::GetUserDefinitions().MapFilenameToCoverage(path, coverage)) return coverage;
  if (StyleHierarchy::CoverageDefinition::GetSystemDefinitions().MapFilenameToCoverage(path, coverage))
    return coverage;
  return StockStylePath::kCoverageUnspecified;
}

bool operator==(const Class& a, const Class& b) {
  if (!(a.fileLink == b.fileLink) || a.active != b.active || a.databaseType != b.databaseType ||
      a.filtering != b.filtering)
    return false;
  if (static_cast<bool>(a.assignedDatum) != static_cast<bool>(b.assignedDatum)) return false;
  // Compared by value, because a copied record holds a clone at another address.
  if (a.assignedDatum && !(*a.assignedDatum == *b.assignedDatum)) return false;
  return a.coverageMappingKind == b.coverageMappingKind && a.coveragePath == b.coveragePath;
}

PersistOStream& operator<<(PersistOStream& os, const Class& record) {
  // The reader expects exactly this order. The bool after filtering tells it whether a datum
  // object follows, and the kind and the mapping kind are stored as one byte each.
  os << PersistObjectVersion(kVersion) << record.fileLink << record.active
     << static_cast<unsigned char>(record.databaseType & 0xFF) << record.filtering
     << static_cast<bool>(record.assignedDatum);
  if (record.assignedDatum) record.assignedDatum->PersistTo(os);
  os << static_cast<unsigned char>(record.coverageMappingKind & 0xFF) << record.coveragePath;
  return os;
}

PersistIStream& operator>>(PersistIStream& is, Class& record) {
  PersistObjectVersion version;
  is >> version;
  if (version != PersistObjectVersion(kVersion) && version != PersistObjectVersion(kVersionWithoutCoverages))
    version.ThrowUnexpected();
  unsigned char kind = 0;
  bool hasDatum = false;
  is >> record.fileLink >> record.active >> kind >> record.filtering >> hasDatum;
  record.databaseType = kind;
  record.assignedDatum.reset();
  if (hasDatum) {
    std::unique_ptr<IPersistable> object(IPersistable::InitializeFrom(is));
    // An object that is not a Datum is dropped and the entry reads as having none. Ownership is
    // released before the shared pointer takes over, so the object is not deleted twice.
    if (Datum* datum = dynamic_cast<Datum*>(object.get())) {
      object.release();
      record.assignedDatum.reset(datum);
    }
  }
  if (version == PersistObjectVersion(kVersion)) {
    unsigned char mapping = 0;
    is >> mapping >> record.coveragePath;
    record.coverageMappingKind = mapping;
  } else if (record.databaseType == kVectorDatabase &&
             !File::HasExtension(record.fileLink.GetAbsolutePath(), UTF8String("mcam"))) {
    // The older layout has no mapping, so it is derived from the kind and the extension. The
    // mapping kind follows the same split as in Recognize, but the coverage is the unspecified one
    // instead of a look-up by file name.
    record.coverageMappingKind = kOneCoverage;
    record.coveragePath = StockStylePath::kCoverageUnspecified.GetString();
  } else {
    record.coverageMappingKind = kOwnCoverages;
    record.coveragePath = UTF8String();
  }
  return is;
}

}  // namespace DatabaseAttr
