/*
 * Reads numbered description files into a table keyed by normalized projection name and turns the
 * text for a projection into HTML. ReadInfoTexts splits and stores the files; GetInfoHTML later
 * looks a text up by synonym, cuts it into sections, sorts them and rewrites each line through
 * RewriteDescriptionLine before h8 escapes it. NormalizeInfoName must be applied both on storing
 * and on looking up, or the keys do not meet. Texts start out as unclaimed and are taken off that
 * set when a page uses them.
 */
#include "ProjectionInfoTexts.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <tuple>

#include "File.h"
#include "FrameworkUtils.h"
#include "Parsing.h"

namespace ProjectionInfo {

// Three characters of two bytes each; GetInfoHTML erases exactly these six bytes, so both must
// change together.
const char* const kCopyrightSignal = "\xC2\xA9\xC2\xA9\xC2\xA9";

// The coordinates are rewritten before this table is applied, so "60° N. and S." arrives as "60°N
// and S." and the entry without the first period turns it into "60°N/S". The form with a leading
// space stands first so that the space goes as well.
const std::vector<Replacement> kHemispherePhrases = {
    {" N. and S.", "N/S"}, {"N. and S.", "N/S"}, {"N and S.", "N/S"},
    {"N. or S.", "N/S"},   {"NandS", "N/S"},     {"EandW", "E/W"},
};

// The entries are applied in order to the whole line, and each works on the result of those before
// it: "Conical" becomes "conical" at the "Conic" entry and "conic" at the "conical" entry. Joining
// "Equal area" with a hyphen makes it a single word, which RewriteDescriptionLine then treats as a
// term.
const std::vector<Replacement> kClassWords = {
    {"Cylindrical", "cylindric"},
    {"cylindrical", "cylindric"},
    {"Pseudoylindrical", "pseudocylindric"},
    {"pseudoylindrical", "pseudocylindric"},
    {"Azimuthal", "azimuthal"},
    {"Conic", "conic"},
    {"Conical", "conic"},
    {"Cordiform", "cordiform"},
    {"conical", "conic"},
    {"Doubly", "doubly"},
    {"Eumorphic", "eumorphic"},
    {"Epicycloidal", "epicycloidal"},
    {"Equidistant", "equidistant"},
    {"Conformal", "conformal"},
    {"Equirectangular", "equirectangular"},
    {"Globular", "globular"},
    {"Quartic", "quartic"},
    {"Cubic", "cubic"},
    {"Quadratic", "quadratic"},
    {"Parabolic", "parabolic"},
    {"Quartic", "quartic"},
    {"Hyperbolic", "hyperbolic"},
    {"Hyperelliptical", "hyperelliptical"},
    {"Modified", "modified"},
    {"Oval", "oval"},
    {"Flat-pole", "flat-pole"},
    {"Flat-Pole", "flat-pole"},
    {"Flat-Polar", "flat-pole"},
    {"Flat-polar", "flat-pole"},
    {"Zenithal", "zenithal"},
    {"Sinusoidal", "sinusoidal"},
    {"Equal-Area", "equal-area"},
    {"Equal-area", "equal-area"},
    {"Equal Area", "equal-area"},
    {"Equal area", "equal-area"},
    {"equal area", "equal-area"},
    {"Equator", "equator"},
    {"North Pole", "north pole"},
    {"South Pole", "south pole"},
    {"Normal", "normal"},
    {"Transverse", "transverse"},
    {"Oblique", "oblique"},
    {"Polar", "polar"},
    {"Projection", "projection"},
};

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char Upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }
bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}
// The position p may equal the length of the text, which gives false, but must not exceed it,
// since compare would throw.
bool At(const std::string& text, std::size_t p, const char* what) {
  return text.compare(p, std::char_traits<char>::length(what), what) == 0;
}

// Both marks take three bytes, which is the step FindCoordinateToken makes over them.
const char* const kMinutePrime = "\xE2\x80\xB2";
const char* const kSecondPrime = "\xE2\x80\xB3";

void ApplyAll(std::string& text, const std::vector<Replacement>& table) {
  for (const Replacement& r : table) Replace(text, r.from, r.to);
}

// Finds the next coordinate token at or after byte `from`: [begin, end), marked when it
// needs rewriting. False when the line holds no further token.
bool FindCoordinateToken(const std::string& line, std::size_t from, std::size_t& begin, std::size_t& end) {
  const std::size_t n = line.size();
  // The test looks back two bytes, for a digit and the first byte of the sign, so the search
  // cannot start before index 2.
  std::size_t i = std::max<std::size_t>(from, 2);
  while (i < n) {
    const bool ordinal = line[i - 1] == '\xC2' && line[i] == '\xBA';
    if (!IsDigit(line[i - 2]) || line[i - 1] != '\xC2' || (line[i] != '\xB0' && !ordinal)) {
      ++i;
      continue;
    }
    bool marked = ordinal;
    std::size_t p = i + 1;
    // A marked token ends where the reading stopped; an unmarked one at the end of the
    // line leaves the line without further tokens.
    const auto atEnd = [&] { return p >= n; };
    while (p < n && IsDigit(line[p])) ++p;
    bool ended = false;
    if (p < n && line[p] == '\'') {
      ++p;
      marked = true;
    } else if (At(line, p, kMinutePrime)) {
      p += 3;
    } else if (ordinal) {
      // After U+00BA without a minute mark the token ends here; seconds and a compass letter are
      // not looked for.
      ended = true;
    }
    if (!ended) {
      while (p < n && IsDigit(line[p])) ++p;
      if (p < n && line[p] == '"') {
        ++p;
        marked = true;
      } else if (At(line, p, kSecondPrime)) {
        p += 3;
      }
      // The compass letter counts only as a space, one of N, S, E or W and a period. Finding it
      // marks the token, because the space and the period have to go.
      if (p + 3 <= n && line[p] == ' ' && std::string("NSEW").find(line[p + 1]) != std::string::npos &&
          line[p + 2] == '.') {
        p += 3;
        marked = true;
      } else if (atEnd() && !marked) {
        return false;
      }
    }
    if (marked) {
      // The token starts at the second byte of the sign, so the degrees before it are not part of
      // it. In "40°30'" it runs from index 3 up to 7.
      begin = i;
      end = p;
      return true;
    }
    if (atEnd()) return false;
    i = std::max(p, i + 1);
  }
  return false;
}

void RewriteCoordinates(std::string& line) {
  if (line.size() <= 2) return;
  static const std::vector<Replacement> kTokenReplacements = {
      {" N.", "N"}, {" S.", "S"}, {" E.", "E"}, {" W.", "W"}, {"N.", "N"}, {"S.", "S"},
      {"E.", "E"},  {"W.", "W"},  {"\"", kSecondPrime},        {"'", kMinutePrime},
  };
  std::size_t from = 2;
  std::size_t begin = 0, end = 0;
  while (FindCoordinateToken(line, from, begin, end)) {
    const std::string token = line.substr(begin, end - begin);
    std::string rewritten = token;
    ApplyAll(rewritten, kTokenReplacements);
    if (rewritten == token) {
      // Only a token at U+00BA can come out unchanged: leave it and look past it.
      from = end + 1;
      continue;
    }
    // Every copy of the token in the line is rewritten at once. The line's length has changed, so
    // the search starts over; it ends because a rewritten degree token no longer carries a mark
    // that needs work.
    Replace(line, token, rewritten);
    from = 2;
  }
}

// Turns straight quotes into curly ones where they enclose only ASCII letters, spaces, tabs,
// periods, colons and semicolons.
void ConvertQuotes(std::string& line) {
  std::size_t q = line.find('"');
  while (q != std::string::npos) {
    std::size_t j = q + 1;
    while (j < line.size() && (IsLetter(line[j]) || std::string(" \t.:;").find(line[j]) != std::string::npos)) ++j;
    // The run reached the end of the line without a closing quote, so nothing more can be paired.
    if (j >= line.size()) return;
    if (line[j] == '"') {
      const std::string phrase = line.substr(q + 1, j - q - 1);
      Replace(line, "\"" + phrase + "\"", "\xE2\x80\x9C" + phrase + "\xE2\x80\x9D");
      // Each curly quote takes three bytes, so the search goes on 6 bytes plus the phrase further,
      // just behind the closing one.
      q = line.find('"', q + 6 + phrase.size());
    } else {
      q = line.find('"', j);
    }
  }
}

// The ordering of sections: known headers by their number, then unknown ones, then "origin".
std::tuple<int, int> SectionRank(const std::string& header) {
  const auto& known = GetKnownHeaders();
  const auto found = known.find(header);
  if (found == known.end()) return {1, 0};
  if (header == "origin") return {2, 0};
  return {0, found->second};
}

// Unknown terms all rank equal behind the known ones, so a stable sort keeps them in the order of
// the text.
std::tuple<int, int> TermRank(const std::string& term) {
  const auto& known = GetKnownClassifications();
  const auto found = known.find(term);
  return found == known.end() ? std::tuple<int, int>{1, 0} : std::tuple<int, int>{0, found->second};
}

struct Section {
  std::string header;
  std::size_t begin, end;  // of the kept lines: the header line, one past the last content line
};

}  // namespace

Text SplitInfoText(const std::string& content) {
  std::size_t length = content.size();
  while (length > 0 && (content[length - 1] == '\n' || content[length - 1] == '\r')) --length;
  Text lines;
  std::size_t start = 0;
  // The loop runs to the length inclusive so that the last line is stored without a line end.
  // Empty content gives one empty line, so the result always has a first element.
  for (std::size_t i = 0; i <= length; ++i) {
    if (i == length || content[i] == '\n' || content[i] == '\r') {
      lines.push_back(Parsing::RemoveWhitespace(UTF8String(content.substr(start, i - start))));
      start = i + 1;
    }
  }
  return lines;
}

void ReadInfoTexts(const UTF8String& folder, TextTable& texts, UnclaimedTexts& unclaimed) {
  for (unsigned n = 0; n <= kLastTextNumber; ++n) {
    std::string content;
    try {
      File::ReadToString(File::Concat(folder, AsUTF8String(n) + ".txt"), content, kMaxTextBytes);
    } catch (const std::exception&) {
      // Numbers may have gaps: a file that cannot be read is passed over and the next number is
      // tried.
      continue;
    }
    auto text = std::make_shared<const Text>(SplitInfoText(content));
    // A usable text has a name in its first line and at least two lines after it.
    if (text->size() < 3 || text->front().empty()) continue;
    // If two files give the same key, the one with the higher number stays in the table.
    texts[NormalizeInfoName(text->front())] = text;
    unclaimed.insert(text);
  }
}

UTF8String NormalizeInfoName(const UTF8String& name) {
  std::string key = to_lower(name.Units());
  // The suffix has 11 bytes, and asking for 12 keeps at least one byte of the name. "Mercator
  // Projection" becomes "mercator".
  if (key.size() >= 12 && EndsWith(key, " projection")) key.resize(key.size() - 11);
  const std::string accented = "putni\xE1\xB9\x87\xC5\xA1";
  const std::size_t at = key.find(accented);
  if (at != std::string::npos) key.replace(at, accented.size(), "putnins");
  return UTF8String(key);
}

// Only ASCII letters change, so the bytes of multi-byte UTF-8 characters stay intact.
std::string to_lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return text;
}

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, as an empty one is found everywhere.
void Replace(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// The whole text is escaped first and then the plain i and b tags are restored; the other way
// round they would be escaped again. A tag with attributes does not match and stays as escaped.
UTF8String h8(const UTF8String& text) {
  std::string html = FrameworkUtils::UTF8ToHTML(text).Units();
  Replace(html, "&#60;i&#62;", "<i>");
  Replace(html, "&#60;/i&#62;", "</i>");
  Replace(html, "&#60;b&#62;", "<b>");
  Replace(html, "&#60;/b&#62;", "</b>");
  return UTF8String(html);
}

// The keys are lower case and in the plural form that GetInfoHTML produces. The number of "origin"
// does not decide its place, as SectionRank puts it last, but its entry keeps it from being
// reported as unknown.
const std::map<std::string, int>& GetKnownHeaders() {
  static const std::map<std::string, int> headers = {
      {"description", 0},      {"classifications", 10},   {"aspect", 15},
      {"graticule", 20},       {"range", 30},             {"aspects", 40},
      {"limiting forms", 50},  {"scale", 60},             {"distortion", 70},
      {"special features", 80}, {"other features", 90},   {"parameters", 100},
      {"usage", 110},          {"similar projections", 120}, {"specializations", 130},
      {"origin", 140},
  };
  return headers;
}

// Terms are matched exactly, so they have to be single lower-case words as they come out of
// RewriteDescriptionLine and to_lower.
const std::map<std::string, int>& GetKnownClassifications() {
  static const std::map<std::string, int> terms = {
      {"cylindric", 0},       {"pseudocylindric", 10}, {"azimuthal", 20},    {"retroazimuthal", 30},
      {"pseudoazimuthal", 40}, {"quasiazimuthal", 50}, {"conic", 60},        {"polyconic", 70},
      {"pseudoconic", 80},    {"archaic", 85},         {"globular", 90},     {"cordiform", 100},
      {"polyhedral", 110},    {"tessellating", 111},   {"lenticular", 120},  {"interrupted", 130},
      {"composite", 140},     {"isoperimetric", 150},  {"conformal", 160},   {"equidistant", 170},
      {"equal-area", 180},    {"minimum-error", 190},  {"compromise", 200},  {"perspective", 210},
      {"orthoapsial", 220},
  };
  return terms;
}

// Returns true for a sentence, meaning a line with inner white space, and false for a single word
// or an empty line. A single word loses one final period; a sentence gets capitals at its start
// and after a period or colon followed by one blank.
bool RewriteDescriptionLine(std::string& line) {
  RewriteCoordinates(line);
  ApplyAll(line, kHemispherePhrases);
  const std::size_t first = line.find_first_not_of(" \t");
  if (first == std::string::npos) {
    line.clear();
  } else {
    line.erase(line.find_last_not_of(" \t") + 1);
    line.erase(0, first);
  }
  ApplyAll(line, kClassWords);
  // The coordinates were done first, so a quote standing for seconds has already become a double
  // prime and is not paired here.
  ConvertQuotes(line);
  if (line.find_first_of(" \t") == std::string::npos) {
    if (!line.empty() && line.back() == '.') line.pop_back();
    return false;
  }
  // The class words may have lowered the first letter, so capitals come last: "Conformal. all
  // angles" turns into "conformal. all angles" and then "Conformal. All angles".
  line[0] = Upper(line[0]);
  for (std::size_t i = 2; i < line.size(); ++i)
    if ((line[i - 2] == '.' || line[i - 2] == ':') && (line[i - 1] == ' ' || line[i - 1] == '\t'))
      line[i] = Upper(line[i]);
  return true;
}

// Returns an empty string when no synonym has a text or the text has no section. The first synonym
// with a text decides, and statistics gains one entry per classification line.
UTF8String GetInfoHTML(const std::vector<UTF8String>& synonyms, bool& ownDescription, const TextTable& texts,
                       UnclaimedTexts& unclaimed, ClassificationStatistics& statistics, const UTF8String& className,
                       const UTF8String& familyName, bool forSiteParsing) {
  ownDescription = false;
  TextPtr text;
  for (const UTF8String& synonym : synonyms) {
    const auto found = texts.find(NormalizeInfoName(synonym));
    if (found != texts.end()) {
      text = found->second;
      break;
    }
  }
  if (!text) return UTF8String();
  unclaimed.erase(text);
  const std::string firstSynonym = synonyms.front().Units();

  static const std::vector<Replacement> kPlurals = {
      {"classification", "classifications"}, {"other name", "other names"},
      {"limiting form", "limiting forms"},   {"special feature", "special features"},
      {"similar projection", "similar projections"},
  };
  std::vector<std::string> kept;
  std::vector<Section> sections;
  bool headerExpected = true, dropped = false, open = false;
  // Must run before the next header is added to the kept lines, because the current count becomes
  // the end of the open section.
  const auto closeSection = [&] {
    if (open) sections.back().end = kept.size();
    open = false;
  };
  for (std::size_t l = 1; l < text->size(); ++l) {
    std::string line = (*text)[l].Units();
    const std::size_t marker = line.find(kCopyrightSignal);
    if (marker != std::string::npos) {
      line.erase(marker, 6);
      ownDescription = true;
    }
    // Tested after the signal has been removed, so a line holding nothing else counts as blank.
    if (line.empty()) {
      headerExpected = true;
      continue;
    }
    // A header follows a blank line or the name, does not end in a colon and is shorter than 40
    // bytes; anything else is content of the section before it.
    if (headerExpected && line.back() != ':' && line.size() < 40) {
      closeSection();
      std::string header = to_lower(line);
      for (const Replacement& plural : kPlurals)
        if (header == plural.from) header = plural.to;
      // The section is left out together with its lines, until another header appears.
      dropped = header == "other names";
      if (!dropped) {
        if (!GetKnownHeaders().count(header))
          std::printf("%s has unknown header: %s\n", firstSynonym.c_str(), line.c_str());
        sections.push_back({header, kept.size(), 0});
        kept.push_back(header);
        open = true;
      }
    } else if (!dropped) {
      // A line before the first header is kept too but lies in no section, so it is not written.
      kept.push_back(line);
    }
    headerExpected = false;
  }
  closeSection();
  if (sections.empty()) return UTF8String();

  // Being stable, the sort leaves unknown headers and repeated ones in the order of the text.
  std::stable_sort(sections.begin(), sections.end(), [](const Section& a, const Section& b) {
    return SectionRank(a.header) < SectionRank(b.header);
  });
  std::string html;
  for (const Section& section : sections) {
    std::string header = section.header;
    header[0] = Upper(header[0]);
    const bool classifications = header == "Classifications";
    html += "<p class=\"descriptionHead\">" + h8(UTF8String(header)).Units() + "</p>\n<p class=\"description\">\n";
    std::vector<std::string> terms;
    for (std::size_t i = section.begin + 1; i < section.end; ++i) {
      std::string line = kept[i];
      const bool sentence = RewriteDescriptionLine(line);
      if (!classifications) {
        if (i > section.begin + 1) html += "<br>\n";
        // Sentences get a final period if they lack one; single words stay without.
        if (sentence && (line.empty() || line.back() != '.')) line += '.';
        html += h8(UTF8String(line)).Units();
        continue;
      }
      // Lowering a single word lets TermRank find it, while longer phrases keep their capitals.
      if (!sentence) line = to_lower(line);
      statistics[line].push_back(UTF8String(firstSynonym));
      // These lines have already been counted in the statistics and are only kept out of the page.
      // The comparison uses the rewritten form, in which "Modified Azimuthal" has become "Modified
      // azimuthal".
      if (!line.empty() && line.compare(0, 7, "Neither") != 0 && line != "Modified azimuthal") terms.push_back(line);
    }
    if (classifications) {
      if (forSiteParsing) {
        html += "Varmolt menu class: " + className.Units() + "<br>\n";
        if (!familyName.empty()) html += "Varmolt family: " + familyName.Units() + "<br>\n";
      }
      // Known terms come in the order of their numbers: "equal-area" (180) goes behind "conic"
      // (60), and phrases of several words follow after both.
      std::stable_sort(terms.begin(), terms.end(),
                       [](const std::string& a, const std::string& b) { return TermRank(a) < TermRank(b); });
      for (std::size_t t = 0; t < terms.size(); ++t) {
        if (t > 0) html += "<br>\n";
        html += h8(UTF8String(terms[t])).Units();
      }
    }
    html += "</p>\n";
  }
  return UTF8String(html);
}

}  // namespace ProjectionInfo
