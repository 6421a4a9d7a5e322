#pragma once
// The portable parts of the datum and databases dialogs: which pop-up items stand for
// a datum's ellipsoid, geodetic datum and transformation; the line that lists a map's
// database; and the recently used database files. Main thread only.
#include <cstddef>
#include <vector>

#include "UTFString.h"

class Datum;
namespace DatabaseAttr {
class Class;
}

// The lists the datum dialog's pop-ups show. Each pop-up ends with one more item,
// "Other": an index equal to a list's size selects it.
struct DatumControllerCPP {
  std::vector<UTF8String> ellipsoidNames;  // table order
  std::vector<UTF8String> ellipsoidCodes;  // ascending
  std::vector<UTF8String> datumNames;      // table order
  std::vector<UTF8String> datumCodes;      // ascending
  std::vector<UTF8String> transformNames;  // of the selected datum, alphabetical
  std::vector<UTF8String> transformTitles; // "code: name", or the name alone without a code

  // Fills the four fixed lists from the built-in table.
  void FillFromTable();
};

// The items of the datum's ellipsoid. With fromCode the built-in ellipsoid of the
// datum's ellipsoid code (DatumError for an unknown code); else the closely matching
// built-in one, or the datum's own, which selects "Other".
void SetEllipsoidSelectionCore(const Datum& datum, bool fromCode, bool& isSpherical, std::size_t& nameIndex,
                               std::size_t& codeIndex, DatumControllerCPP& record);
// The items of the built-in datum and transformation that match the datum; a datum
// that matches none is taken from the chosen code (fromCode) or name entry, without a
// transformation. Fills the record's transformation lists.
void SetDatumSelectionCore(const Datum& datum, bool fromCode, std::size_t datumIndex, std::size_t codeIndex,
                           std::size_t& datumIndexOut, std::size_t& codeIndexOut, std::size_t& transformIndexOut,
                           DatumControllerCPP& record);

// The EPSG code at the start of a transformation's pop-up text ("1234: name"): the
// digits among its first six characters before the first ":"; kNoEPSGCode for an
// empty text, one that starts with ":" or one that does not start with a digit.
unsigned ParseTransformCode(const UTF8String& text);

// "+ " or "- " for active or not, the file's name, then " (missing)", " (filtered)" or
// " (not filtered)" for plate carrée images, and " (assigned datum)" as they apply.
UTF8String TextForDatabase(const DatabaseAttr::Class& attr);

// The preference "recentDatabases", most recent first, without the files that no
// longer exist; a damaged value reads as an empty list and the preference stays.
void LoadRecentDatabases(std::vector<UTF8String>& paths);
void SaveRecentDatabases(const std::vector<UTF8String>& paths);
