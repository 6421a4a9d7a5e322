/*
 * Turns a datum into positions in the lists of a DatumControllerCPP, formats the line shown for a
 * database, and reads and writes the recent files preference. FillFromTable has to run before the
 * two selection functions, because they search the lists it fills. The transformation lists are
 * different: each datum selection rebuilds them in the same record.
 */
#include "DatumDialogCore.h"

#include <algorithm>
#include <cstdlib>

#include "DatabaseAttr.h"
#include "Datum.h"
#include "File.h"
#include "Formatting.h"
#include "Preferences.h"

namespace {

const char kRecentDatabasesKey[] = "recentDatabases";
constexpr int32_t kPlateCarreeImage = 3;

// An item that isn't found gives the list's size, since find then returns end(). Of equal entries
// the first wins.
std::size_t IndexOf(const std::vector<UTF8String>& list, const UTF8String& item) {
  return std::size_t(std::find(list.begin(), list.end(), item) - list.begin());
}

// The code lists hold decimal text, so a code is looked up as text too: 6326 becomes "6326".
UTF8String CodeText(unsigned code, const char* none) {
  return code == kNoEPSGCode ? UTF8String(none) : Formatting::StringPrintf("%u", code);
}

// The datum's ellipsoid as the pop-ups know it.
Ellipsoid SelectedEllipsoid(const Datum& datum, bool fromCode) {
  const GeodeticTransform& t = datum.Get();
  if (fromCode) return GetEllipsoid(t.EllipsoidEPSGCode());
  // An empty name means that no built-in ellipsoid matched. The datum's own shape is then rebuilt
  // from whichever parameter defines it, so a flattening isn't first converted to a semi-minor
  // axis.
  const UTF8String builtIn = FindEllipsoid(t);
  if (!builtIn.Units().empty()) return Ellipsoid(builtIn);
  if (t.IsDefinedByFlattening()) return Ellipsoid(t.Name(), t.SemimajorAxis(), t.Flattening(), kNoEPSGCode);
  return Ellipsoid(t.Name(), t.SemimajorAxis(), t.SemiminorAxis(), kNoEPSGCode);
}

}  // namespace

void DatumControllerCPP::FillFromTable() {
  GetAllEllipsoidNames(ellipsoidNames);
  GetAllEllipsoidCodes(ellipsoidCodes);
  GetAllDatumNames(datumNames);
  GetAllDatumCodes(datumCodes);
}

void SetEllipsoidSelectionCore(const Datum& datum, bool fromCode, bool& isSpherical, std::size_t& nameIndex,
                               std::size_t& codeIndex, DatumControllerCPP& record) {
  const Ellipsoid e = SelectedEllipsoid(datum, fromCode);
  isSpherical = e.IsSpherical();
  codeIndex = IndexOf(record.ellipsoidCodes, CodeText(e.EllipsoidEPSGCode(), "Other"));
  nameIndex = IndexOf(record.ellipsoidNames, e.Name());
}

void SetDatumSelectionCore(const Datum& datum, bool fromCode, std::size_t datumIndex, std::size_t codeIndex,
                           std::size_t& datumIndexOut, std::size_t& codeIndexOut, std::size_t& transformIndexOut,
                           DatumControllerCPP& record) {
  auto [datumName, transformName] = FindGeodeticTransform(datum);
  unsigned code = kNoEPSGCode;
  if (!datumName.Units().empty()) {
    code = GeodeticDatum(datumName).DatumEPSGCode();
  } else {
    // Without a matching datum no transformation may be selected, so whatever name the search
    // returned is dropped.
    transformName = UTF8String();
    const GeodeticTransform& own = datum.Get();
    if (fromCode) {
      // An index equal to the size stands for the extra last item. The name then stays empty and
      // the code stays kNoEPSGCode, which is looked up as "Unknown".
      if (codeIndex < record.datumCodes.size()) {
        code = unsigned(std::strtoul(record.datumCodes[codeIndex].c_str(), nullptr, 10));
        datumName = GetGeodeticDatum(code).DatumName();
      }
    } else if (datumIndex < record.datumNames.size()) {
      // The datum's own parameters are put under the chosen name before the search, which may
      // still find nothing.
      const GeodeticDatum renamed(record.datumNames[datumIndex], own, own.PrimeMeridian(), own.DatumEPSGCode());
      datumName = FindGeodeticDatum(renamed);
      if (!datumName.Units().empty()) code = GeodeticDatum(datumName).DatumEPSGCode();
    }
  }
  datumIndexOut = IndexOf(record.datumNames, datumName);
  codeIndexOut = IndexOf(record.datumCodes, CodeText(code, "Unknown"));

  GetAllTransformsOfDatum(datumName, record.transformNames);
  // Stays at the size unless the loop meets transformName. Titles are pushed in the order of the
  // names, so one index serves both lists.
  transformIndexOut = record.transformNames.size();
  record.transformTitles.clear();
  for (std::size_t j = 0; j < record.transformNames.size(); ++j) {
    const UTF8String& n = record.transformNames[j];
    const unsigned transformCode = GeodeticTransform(datumName, n).TransformEPSGCode();
    record.transformTitles.push_back(transformCode == kNoEPSGCode ? n
                                                                  : Formatting::StringPrintf("%u: ", transformCode) + n);
    if (n == transformName) transformIndexOut = j;
  }
}

unsigned ParseTransformCode(const UTF8String& text) {
  const std::string& units = text.Units();
  // Without a colon find returns npos, so the minimum is 6 and substr stops at the text's end.
  // "1234: name" gives "1234", "12345678" gives "123456". Six digits can't overflow the code.
  const std::string head = units.substr(0, std::min<std::size_t>(units.find(':'), 6));
  unsigned code = 0;
  std::size_t digits = 0;
  for (; digits < head.size() && head[digits] >= '0' && head[digits] <= '9'; ++digits)
    code = code * 10 + unsigned(head[digits] - '0');
  // Counting digits tells a real "0" from a text without a leading number.
  return digits == 0 ? kNoEPSGCode : code;
}

UTF8String TextForDatabase(const DatabaseAttr::Class& attr) {
  std::string line = attr.active ? "+ " : "- ";
  line += attr.fileLink.GetDisplayName().Units();
  if (!attr.fileLink.Resolve(nullptr)) line += " (missing)";
  if (attr.databaseType == kPlateCarreeImage) line += attr.filtering ? " (filtered)" : " (not filtered)";
  if (attr.assignedDatum) line += " (assigned datum)";
  return UTF8String(line);
}

void LoadRecentDatabases(std::vector<UTF8String>& paths) {
  paths.clear();
  const auto stored =
      Preferences::Default()->Get<std::vector<UTF8String>>(UTF8String(kRecentDatabasesKey), std::vector<UTF8String>());
  // Only the returned list is filtered. The preference keeps a vanished file's path until
  // SaveRecentDatabases overwrites it.
  for (const UTF8String& path : stored)
    if (File::Exist(path)) paths.push_back(path);
}

void SaveRecentDatabases(const std::vector<UTF8String>& paths) {
  Preferences::Default()->Set(UTF8String(kRecentDatabasesKey), paths);
}
