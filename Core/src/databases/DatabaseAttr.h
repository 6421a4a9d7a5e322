#pragma once
// One entry of a map's list of databases: the linked file, whether it draws, its
// kind, the filtering switch of plate carrée images, an assigned datum, and how
// the lines of a vector database map to style coverages.
#include <cstdint>
#include <memory>
#include <set>

#include "Link.h"
#include "StyleHierarchy.h"
#include "UTFString.h"

class Datum;
class PersistOStream;
class PersistIStream;

namespace DatabaseAttr {

enum DatabaseType : int32_t {
  kRasterDatabase = 0,
  kVectorDatabase = 1,
  kLabelDatabase = 2,
  kPlateCarreeImage = 3,
  kMetricLineDatabase = 4
};

enum CoverageMappingKind : int32_t { kOwnCoverages = 0, kOneCoverage = 1 };

class Class {
 public:
  Class();
  Class(const Class& other);
  Class& operator=(Class other);
  ~Class();
  void swap(Class& other);

  // Points the record at another file of the same kind; on failure sets the
  // message and changes nothing.
  bool Relink(const UTF8String& path, UTF8String& message);

  File::Link fileLink;
  bool active;
  int32_t databaseType;
  bool filtering;
  std::shared_ptr<const Datum> assignedDatum;
  int32_t coverageMappingKind;
  UTF8String coveragePath;
};

// Recognises the file and replaces the record with one for it; on failure sets
// the message, leaves the record alone and returns false. Never throws.
bool CreateFromFile(const UTF8String& path, Class& record, UTF8String& message);
// The lines of the databases dialog's information text, each ended by a line feed.
UTF8String GetDisplayInfo(const Class& record);
// Adds the coverages the entry can draw; whether it is active does not matter.
void GetCoverages(const Class& record, std::set<StyleHierarchy::Path>& coverages);
// The user's coverage definitions, then the system's, else "Coverage/Unspecified".
StyleHierarchy::Path GetDefaultCoverageMappingForFilename(const UTF8String& path);

bool operator==(const Class& a, const Class& b);
inline bool operator!=(const Class& a, const Class& b) { return !(a == b); }

PersistOStream& operator<<(PersistOStream& os, const Class& record);
PersistIStream& operator>>(PersistIStream& is, Class& record);

}  // namespace DatabaseAttr
