/*
 * Answers which legacy encodings can write a Unicode character, and with which codes, from
 * constant tables of rows. MapUnicodeTo looks the character up in a hash map that is built once,
 * on first use, and is read without a lock afterwards. CodesOf and the row counts walk the tables
 * directly and need no map. The identifiers in kRuns tie the tables to the encodings and must be
 * known to the switch in MapUnicodeTo.
 */
#include "Encodings.h"

#include <boost/unordered_map.hpp>

#include "ThreadStuff.h"

namespace {
#include "EncodingsTable.inc"

// Rows are pairs of code point and code; a code point of 0xFFFF ends the run.
struct Run {
  const uint16_t (*rows)[2];
  unsigned int identifier;
};
const Run kRuns[] = {
    {kShiftJISRows, Encodings::kShiftJISID},     {kKoreanRows, Encodings::kKoreanID},
    {kBigFiveRows, Encodings::kBigFiveID},       {kGBKRows, Encodings::kGBKID},
    {kAdobeStandardRows, Encodings::kAdobeStandardID}, {kMacRomanRows, Encodings::kMacRomanID},
};

}  // namespace

namespace Encodings {

// A multimap, because one character may have rows in several encodings.
typedef boost::unordered_multimap<uint32_t, UnicodeToEncoding> EncodingMap;

namespace {

// The map is allocated and not freed, so it stays usable while other static objects are destroyed.
EncodingMap& TheMap() {
  static EncodingMap* map = [] {
    EncodingMap* m = new EncodingMap;
    m->max_load_factor(1.0f);
    return m;
  }();
  return *map;
}

// Prepared at static initialisation so that later threads find the map made.
EncodingMap& gEncodings = TheMap();
execute_once gBuildOnce;

// Fills a local table and swaps it in at the end, so an exception on the way leaves the shared map
// as it was. Counting the rows first lets reserve avoid rehashing.
void Build() {
  EncodingMap table;
  table.max_load_factor(1.0f);
  std::size_t rows = 0;
  for (const Run& run : kRuns)
    for (const uint16_t(*r)[2] = run.rows; (*r)[0] != 0xFFFF; ++r) ++rows;
  table.reserve(rows);
  for (const Run& run : kRuns)
    for (const uint16_t(*r)[2] = run.rows; (*r)[0] != 0xFFFF; ++r)
      table.emplace(uint32_t((*r)[0]), UnicodeToEncoding{(*r)[1], run.identifier});
  TheMap().swap(table);
}

const EncodingMap& BuiltMap() {
  gBuildOnce.execute(&Build);
  return gEncodings;
}

}  // namespace

const char* Error::what() const noexcept {
  return fCode == 0 ? "EncodingsError: Unknown or unsupported encoding" : "EncodingsError: unknown error";
}

SupportedSet MapUnicodeTo(unsigned int codePoint) {
  const EncodingMap& map = BuiltMap();
  SupportedSet result;
  if (map.empty()) return result;
  auto range = map.equal_range(codePoint);
  for (auto it = range.first; it != range.second; ++it) {
    switch (it->second.fEncoding) {
      case kAdobeStandardID: result.Add(Standard); break;
      case kMacRomanID: result.Add(MacRoman); break;
      case kShiftJISID: result.Add(Japanese); break;
      case kKoreanID: result.Add(Korean); break;
      case kBigFiveID: result.Add(ChineseTraditional); break;
      case kGBKID: result.Add(ChineseSimplified); break;
      // Reached when a run is added to kRuns without a case here.
      default: throw Error(0);
    }
  }
  return result;
}

std::vector<unsigned int> CodesOf(unsigned int codePoint, unsigned int identifier) {
  // Table order, not hash order: read the run itself.
  std::vector<unsigned int> codes;
  for (const Run& run : kRuns) {
    if (run.identifier != identifier) continue;
    for (const uint16_t(*r)[2] = run.rows; (*r)[0] != 0xFFFF; ++r)
      if ((*r)[0] == codePoint) codes.push_back((*r)[1]);
  }
  return codes;
}

namespace {
std::size_t RowsOf(const Run& run) {
  std::size_t rows = 0;
  for (const uint16_t(*r)[2] = run.rows; (*r)[0] != 0xFFFF; ++r) ++rows;
  return rows;
}
}  // namespace

std::size_t TableRowCount() {
  std::size_t rows = 0;
  for (const Run& run : kRuns) rows += RowsOf(run);
  return rows;
}

std::size_t TableRowCount(unsigned int identifier) {
  for (const Run& run : kRuns)
    if (run.identifier == identifier) return RowsOf(run);
  return 0;
}

}  // namespace Encodings
