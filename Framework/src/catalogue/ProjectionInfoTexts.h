#pragma once
// The prose of the projection information pages: numbered source texts read into a
// table keyed by a normalised projection name, divided into headed sections and turned
// into the description HTML of one projection, with every content line rewritten
// (coordinates, hemisphere phrases, class words, quotes, capitals). All handling is
// byte-wise on UTF-8: letters, digits and case changes are ASCII only.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "UTFString.h"

namespace ProjectionInfo {

// The lines of one source file; line 0 names the projection.
typedef std::vector<UTF8String> Text;
typedef std::shared_ptr<const Text> TextPtr;
// Normalised name to text.
typedef std::map<UTF8String, TextPtr> TextTable;
// The texts no page has used yet, by identity.
typedef std::set<TextPtr> UnclaimedTexts;
// Classification line to the projections whose texts carry it, in page order.
typedef std::unordered_map<std::string, std::vector<UTF8String>> ClassificationStatistics;

// What one run of the generator reads and collects.
struct RunTables {
  TextTable texts;
  UnclaimedTexts unclaimed;
  ClassificationStatistics statistics;
};

// The numbers of the source files, "0.txt" to "500.txt".
constexpr unsigned kLastTextNumber = 500;
// Larger source files are skipped as unreadable.
constexpr uint64_t kMaxTextBytes = uint64_t(1) << 20;
// Three U+00A9 signs: the text is the maker's own description.
extern const char* const kCopyrightSignal;

// Fills the table and the unclaimed set from the folder's source files. Unreadable
// files, texts under 3 lines and texts with an empty name line are skipped; a later
// file whose name normalises to an earlier one's replaces it in the table, and the
// earlier text stays unclaimed.
void ReadInfoTexts(const UTF8String& folder, TextTable& texts, UnclaimedTexts& unclaimed);
// Splits a file's content into trimmed lines: CR and LF each end a line.
Text SplitInfoText(const std::string& content);

UTF8String NormalizeInfoName(const UTF8String& name);

// The description HTML of the projection with these synonyms (first the name), or ""
// when it has no text or its text no section. Marks its text claimed and adds its
// classification lines to the statistics.
UTF8String GetInfoHTML(const std::vector<UTF8String>& synonyms, bool& ownDescription, const TextTable& texts,
                       UnclaimedTexts& unclaimed, ClassificationStatistics& statistics, const UTF8String& className,
                       const UTF8String& familyName, bool forSiteParsing);

// HTML-escapes the text, letting <i>, </i>, <b> and </b> through.
UTF8String h8(const UTF8String& text);
// Every occurrence, left to right, never searching inside inserted text; from is not empty.
void Replace(std::string& text, const std::string& from, const std::string& to);
std::string to_lower(std::string text);

const std::map<std::string, int>& GetKnownHeaders();
const std::map<std::string, int>& GetKnownClassifications();

// Rewrites one content line in place; true for a sentence line (one with a space or
// TAB), false for a word line.
bool RewriteDescriptionLine(std::string& line);

// The class-word and hemisphere-phrase replacements, in the order applied.
struct Replacement {
  const char* from;
  const char* to;
};
extern const std::vector<Replacement> kHemispherePhrases;
extern const std::vector<Replacement> kClassWords;

}  // namespace ProjectionInfo
