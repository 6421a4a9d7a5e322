// Whole-text parsers of values, lists and angles. The number and angle
// grammars run on Boost.Spirit's classic interface.
#include "Parsing.h"

#include <sys/time.h>

// The library's match objects hold a boost::optional that GCC wrongly
// believes may be read uninitialised.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/spirit/include/classic_chset.hpp>
#include <boost/spirit/include/classic_core.hpp>
#pragma GCC diagnostic pop
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>

#include "TestStuff.h"

namespace sp = boost::spirit::classic;

namespace Parsing {

namespace {

// The C library's space characters in the C locale.
const char kCSpaces[] = " \t\n\v\f\r";

// The zero byte is excluded first because strchr also finds the terminating zero and would report
// it as a space.
bool IsCSpace(char c) { return c != 0 && std::strchr(kCSpaces, c) != nullptr; }

const char* SkipCSpaces(const char* p, const char* end) {
  while (p < end && IsCSpace(*p)) ++p;
  return p;
}

// Narrower than IsCSpace: vertical tab and form feed are missing, so trimming leaves them in the
// text.
bool IsWhiteByte(unsigned char c) { return c == 0x09 || c == 0x0A || c == 0x0D || c == 0x20; }

// The word must be given in lower case, since only the text is folded. Folding covers A to Z
// without asking the locale; other bytes must match exactly.
bool EqualsIgnoringCase(const std::string& text, const char* word) {
  const std::size_t n = std::strlen(word);
  if (text.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[i]) return false;
  }
  return true;
}

// Converts the matched text of a real number; from_chars knows no locale and
// no leading plus.
bool ConvertReal(const char* first, const char* last, double& value) {
  bool negative = false;
  // from_chars takes a minus but no plus, so either sign is removed here and the minus applied at
  // the end.
  if (first < last && (*first == '+' || *first == '-')) {
    negative = *first == '-';
    ++first;
  }
  double v = 0;
  const auto result = std::from_chars(first, last, v, std::chars_format::general);
  // Fails for a number outside double's range, such as 1e999, and for text left over; value then
  // keeps what it had.
  if (result.ec != std::errc() || result.ptr != last) return false;
  value = negative ? -v : v;
  return true;
}

// The lexical form of an unsigned real: digits with an optional point (a
// leading or trailing point allowed), then an optional exponent.
template <class ScannerT>
struct UnsignedRealForm {
  // Rules built from r refer to it rather than copy it, so this object must outlive them.
  sp::rule<ScannerT> r;
  UnsignedRealForm() {
    // The exponent needs at least one digit: of "12e" only 12 is matched and the e is left over. A
    // point alone does not match, because one side of it must have a digit.
    r = ((+sp::digit_p >> !(sp::ch_p('.') >> *sp::digit_p)) | (sp::ch_p('.') >> +sp::digit_p)) >>
        !((sp::ch_p('e') | 'E') >> !(sp::ch_p('+') | '-') >> +sp::digit_p);
  }
};

using Scanner = sp::scanner<const char*>;
using Rule = sp::rule<Scanner>;

// Runs `rule` on the text after its leading C spaces; true when it consumed all.
bool RunWhole(const std::string& text, const Rule& rule) {
  const char* begin = text.c_str();
  const char* end = begin + text.size();
  // Only spaces in front are skipped. The scanner has no skipper, so a blank after the number
  // counts as unread text and makes the result false; the callers trim first.
  begin = SkipCSpaces(begin, end);
  const sp::parse_info<const char*> info = sp::parse(begin, end, rule);
  return info.full;
}

// Receives the matched characters instead of a parsed value, so that ConvertReal does the
// conversion. The grammar can match while ok still ends up false.
struct RealAction {
  double* out;
  bool* ok;
  void operator()(const char* first, const char* last) const { *ok = ConvertReal(first, last, *out); }
};

}  // namespace

// With a null end the terminating zero stops the loop, as it is not white. Looking at p[1] then
// stays within the text, because a C2 byte is followed at least by that zero.
std::size_t LeadingWhiteCount(const char* begin, const char* end) {
  if (end != nullptr && begin >= end) return 0;
  const char* p = begin;
  while (end == nullptr || p < end) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (IsWhiteByte(c)) {
      ++p;
    } else if (c == 0xC2 && (end == nullptr || p + 1 < end) && static_cast<unsigned char>(p[1]) == 0xA0) {
      p += 2;
    } else {
      break;
    }
  }
  return static_cast<std::size_t>(p - begin);
}

// Reads backwards, so a no-break space shows its A0 byte first and counts only if C2 stands before
// it within the range. The letter à (C3 A0) therefore stays. For the bytes a, C2, A0, blank the
// result is 3.
std::size_t TrailingWhiteCount(const char* last, const char* first) {
  if (last < first) return 0;
  std::size_t count = 0;
  const char* p = last;
  while (true) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (IsWhiteByte(c)) {
      count += 1;
      // Stops before stepping back, so that p never points ahead of first.
      if (p == first) break;
      --p;
    } else if (c == 0xA0 && p > first && static_cast<unsigned char>(p[-1]) == 0xC2) {
      count += 2;
      if (p - 1 == first) break;
      p -= 2;
    } else {
      break;
    }
  }
  return count;
}

UTFString<UTF8StringTraits> RemoveWhitespace(const UTFString<UTF8StringTraits>& text, bool leading, bool trailing) {
  if (text.empty()) return text;
  const std::string& units = text.Units();
  const char* begin = units.data();
  const char* end = begin + units.size();
  if (leading) begin += LeadingWhiteCount(begin, end);
  // If the text was all white, the leading pass has moved begin to end and no last byte remains to
  // be examined.
  if (trailing && begin < end) end -= TrailingWhiteCount(end - 1, begin);
  UTFString<UTF8StringTraits> result(std::string(begin, end));
  // The result is built from bare bytes, so the tag has to be carried over separately.
  result.SetTag(text.Tag());
  return result;
}

void Split(const UTFString<UTF8StringTraits>& text, std::vector<UTFString<UTF8StringTraits>>& out,
           const UTFString<UTF8StringTraits>& separators) {
  // One flag for each byte value. The index goes through unsigned char because a plain char can be
  // negative. As separators are matched byte by byte, they should be single-byte characters.
  bool isSeparator[256] = {};
  for (const char* s = separators.c_str(); *s != 0; ++s) isSeparator[static_cast<unsigned char>(*s)] = true;
  out.clear();
  std::string piece;
  // Ends the current piece: trims it, drops it if nothing remains and empties the buffer. With the
  // separators ",;" the text "123, ; 6" has a blank piece in the middle and gives just 123 and 6.
  auto finish = [&]() {
    UTFString<UTF8StringTraits> p(piece);
    p.SetTag(text.Tag());
    p = RemoveWhitespace(p, true, true);
    if (!p.empty()) out.push_back(p);
    piece.clear();
  };
  for (const char* t = text.c_str(); *t != 0; ++t) {
    if (isSeparator[static_cast<unsigned char>(*t)]) finish();
    else piece += *t;
  }
  // The last piece has no separator behind it to end it.
  finish();
}

// The action fires as soon as int_p matches, before it is known whether text follows: "12x" stores
// 12 and returns false. Without a leading integer, or with one too large for int, the action does
// not run and value is left alone.
bool Int(const UTFString<UTF8StringTraits>& text, int& value) {
  const std::string trimmed = RemoveWhitespace(text, true, true).Units();
  int parsed = 0;
  bool matched = false;
  const Rule rule = sp::int_p[([&](int v) { parsed = v, matched = true; })];
  const bool full = RunWhole(trimmed, rule);
  if (matched) value = parsed;
  return full && matched;
}

// uint_p takes no sign, so "-12" fails instead of wrapping round to a large number.
bool Unsigned(const UTFString<UTF8StringTraits>& text, unsigned int& value) {
  const std::string trimmed = RemoveWhitespace(text, true, true).Units();
  unsigned int parsed = 0;
  bool matched = false;
  const Rule rule = sp::uint_p[([&](unsigned int v) { parsed = v, matched = true; })];
  const bool full = RunWhole(trimmed, rule);
  if (matched) value = parsed;
  return full && matched;
}

bool Double(const UTFString<UTF8StringTraits>& text, double& value) {
  const std::string trimmed = RemoveWhitespace(text, true, true).Units();
  // The infinities are handled ahead of the grammar, which knows only signs, digits, points and
  // exponents.
  if (trimmed == "\xe2\x88\x9e" || trimmed == "+\xe2\x88\x9e" || EqualsIgnoringCase(trimmed, "infinity") ||
      EqualsIgnoringCase(trimmed, "+infinity")) {
    value = std::numeric_limits<double>::infinity();
    return true;
  }
  if (trimmed == "-\xe2\x88\x9e" || EqualsIgnoringCase(trimmed, "-infinity")) {
    value = -std::numeric_limits<double>::infinity();
    return true;
  }
  UnsignedRealForm<Scanner> real;
  double parsed = 0;
  bool converted = false;
  // The action spans the sign as well as the digits, so ConvertReal receives all of "-12".
  const Rule rule = (!(sp::ch_p('+') | '-') >> real.r)[RealAction{&parsed, &converted}];
  const bool full = RunWhole(trimmed, rule);
  if (converted) value = parsed;
  // Both conditions are needed: "1e999" satisfies the grammar to its end but cannot be converted.
  return full && converted;
}

bool Float(const UTFString<UTF8StringTraits>& text, float& value) {
  double d;
  // Parsing into a local keeps value unchanged on failure, even where Double has stored a leading
  // number.
  if (!Double(text, d)) return false;
  value = static_cast<float>(d);
  return true;
}

// value is written only for an accepted word; empty text and other words, such as "on", leave it
// as it was.
bool Bool(const UTFString<UTF8StringTraits>& text, bool& value) {
  const std::string t = RemoveWhitespace(text, true, true).Units();
  if (t == "1" || EqualsIgnoringCase(t, "true") || EqualsIgnoringCase(t, "yes") || EqualsIgnoringCase(t, "y")) {
    value = true;
    return true;
  }
  if (t == "0" || EqualsIgnoringCase(t, "false") || EqualsIgnoringCase(t, "no") || EqualsIgnoringCase(t, "n")) {
    value = false;
    return true;
  }
  return false;
}

void copy(const double* from, double* to) { *to = *from; }

// The degrees-minutes-seconds grammar with the state of one parse.
class DMSParser {
 public:
  DMSParser();
  // The grammar writes only the components it meets, so the others must start at zero. Otherwise
  // "5" parsed after "1/2/3" would still have 2 minutes and 3 seconds.
  void Reset() {
    sign = 0;
    hemisphere = 0;
    degrees = minutes = seconds = scratch = 0;
    numberOK = true;
  }
  // Runs the top rule on [begin, end) after its leading C spaces.
  bool ParseAll(const char* begin, const char* end) {
    begin = SkipCSpaces(begin, end);
    const sp::parse_info<const char*> info = sp::parse(begin, end, top);
    // A number can fit the grammar and still be out of range, which only numberOK tells.
    return info.full && numberOK;
  }

  // The character as typed, or 0 for none. A plus is kept apart from no sign because DMSCore
  // refuses "+90N" but accepts "90N".
  char sign = 0;
  // Not set by the grammar: DMSCore takes the letter off the text and stores it here after Reset.
  char hemisphere = 0;
  // scratch holds the number matched last until an Into action copies it to its component.
  double degrees = 0, minutes = 0, seconds = 0, scratch = 0;
  // Cleared by a failed conversion and set again only by Reset, so one bad number fails the whole
  // parse.
  bool numberOK = true;

 private:
  // Relies on order: Number has just filled scratch when this runs, and the next number will
  // overwrite it.
  struct Into {
    DMSParser* p;
    double DMSParser::*component;
    void operator()(const char*, const char*) const { copy(&p->scratch, &(p->*component)); }
  };
  struct Number {
    DMSParser* p;
    void operator()(const char* first, const char* last) const {
      if (!ConvertReal(first, last, p->scratch)) p->numberOK = false;
    }
  };
  struct Sign {
    DMSParser* p;
    void operator()(char c) const { p->sign = c; }
  };

  // The rules refer to one another and their actions hold a pointer to this parser, so it must
  // stay where it was constructed and not be copied or moved.
  UnsignedRealForm<Scanner> fReal;
  Rule space, number, degreeMark, minuteMark, secondMark, slash;
  Rule secondsForm, minutesForm, degreesForm, slashesForm, plainForm;

 public:
  Rule top;
};

DMSParser::DMSParser() {
  space = *sp::chset_p(kCSpaces);
  // The action is attached to the digits alone. If it covered the blanks in front as well,
  // ConvertReal would be handed them and from_chars, which skips no space, would fail.
  number = space >> fReal.r[Number{this}];
  degreeMark = space >> sp::str_p("\xc2\xb0");
  minuteMark = space >> sp::ch_p('\'');
  secondMark = space >> sp::ch_p('"');
  slash = space >> sp::ch_p('/');

  // The action sits on the number and its mark together, so seconds is written only once the mark
  // has been seen. An alternative given up for lack of its mark has changed nothing but scratch.
  secondsForm = (number >> secondMark)[Into{this, &DMSParser::seconds}];
  // After minutes the mark of the seconds may be left out: "2'3" and "2'3\"" both give 2 minutes
  // and 3 seconds.
  minutesForm = (number >> minuteMark)[Into{this, &DMSParser::minutes}] >>
                !(number[Into{this, &DMSParser::seconds}] >> !secondMark);
  // The first alternative that matches wins, so the bare number comes last. Placed first, it would
  // take the 2 of "1°2'3" and leave "'3" unread.
  degreesForm = (number >> degreeMark)[Into{this, &DMSParser::degrees}] >>
                !(secondsForm | minutesForm | number[Into{this, &DMSParser::minutes}]);
  // Each number may be missing, which leaves its component at zero: "//3" is 3 seconds, and "1//"
  // after plainForm's number is 1 degree.
  slashesForm = slash >> !number[Into{this, &DMSParser::minutes}] >>
                !(slash >> !number[Into{this, &DMSParser::seconds}]);
  plainForm = number[Into{this, &DMSParser::degrees}] >> !slashesForm;
  // Each alternative starts again at the same place, and plainForm is last because it would be
  // content with the 1 of "1°". For "12/30/15" the three marked forms fail at the slash,
  // slashesForm fails at the 1, and plainForm reads 12 degrees and hands "/30/15" to slashesForm.
  top = !(space >> sp::chset_p("-+")[Sign{this}]) >>
        (secondsForm | minutesForm | degreesForm | slashesForm | plainForm);
}

namespace {

// Guards the one parser; constant-initialised, so usable from any static initialiser.
std::mutex gDMSMutex;
// Created at the first use and kept from then on, so the grammar is built once. Use it only with
// gDMSMutex held.
DMSParser* gDMSParser = nullptr;

// The caller must hold gDMSMutex, both for the creation and for as long as it uses the returned
// parser, which carries the state of one parse.
DMSParser& TheDMSParser() {
  if (gDMSParser == nullptr) gDMSParser = new DMSParser;
  return *gDMSParser;
}

bool IsWhole(double x) { return x == std::nearbyint(x); }

}  // namespace

// Takes off a hemisphere letter, runs the grammar on the rest, checks how the components fit
// together and then combines them. output is written only after those checks have passed; limits
// on the angle itself are left to the callers.
bool DMSCore(const UTFString<UTF8StringTraits>& text, double& output, bool allowNS, bool allowEW) {
  std::lock_guard<std::mutex> lock(gDMSMutex);
  DMSParser& parser = TheDMSParser();
  parser.Reset();

  std::string t = RemoveWhitespace(text, true, true).Units();
  if (!t.empty() && std::strchr("nNsSeEwW", t.back()) != nullptr) {
    parser.hemisphere = t.back();
    t.pop_back();
    // Trims again because a blank may stand before the letter, as in "90 N".
    t = RemoveWhitespace(UTFString<UTF8StringTraits>(t), false, true).Units();
  }
  if (!parser.ParseAll(t.data(), t.data() + t.size())) return false;

  const char h = parser.hemisphere;
  const bool ns = h == 'n' || h == 'N' || h == 's' || h == 'S';
  const bool ew = h == 'e' || h == 'E' || h == 'w' || h == 'W';
  // A letter already gives the direction, so it excludes a sign of either kind. It must also
  // belong to the axis the caller allows: "90E" is no latitude.
  if (ns && (parser.sign != 0 || !allowNS)) return false;
  if (ew && (parser.sign != 0 || !allowEW)) return false;

  const double d = parser.degrees, m = parser.minutes, s = parser.seconds;
  // Only the last component in use may have a fraction: "1/2.2" is accepted, "1.1/2" and
  // "1/2.2/3.3" are not.
  if (!IsWhole(d) && (m != 0 || s != 0)) return false;
  if (!IsWhole(m) && s != 0) return false;
  // The bound of 60, itself allowed, applies to what follows a larger nonzero unit. The leading
  // unit is free: "70'" is accepted, while "1°70'" and "1'70\"" are refused.
  if (d != 0) {
    if (m > 60 || s > 60) return false;
  } else if (m != 0 && s > 60) {
    return false;
  }
  double factor = 1;
  if (h == 's' || h == 'S' || h == 'w' || h == 'W') factor = -1;
  else if (parser.sign == '-') factor = -1;
  // For "12/30/15" with S this is 15/3600 + (12 + 30/60) = 12.504167, times -1.
  output = (s / 3600 + (d + m / 60)) * factor;
  return true;
}

// The angle is stored before its range is checked, so "361" returns false with degrees set to 361,
// whereas text that DMSCore refuses leaves degrees alone. The latitude and longitude variants work
// the same way.
bool DMS(const UTFString<UTF8StringTraits>& text, double& degrees) {
  return DMSCore(text, degrees, false, false) && std::fabs(degrees) <= 360;
}

bool DMSLatitude(const UTFString<UTF8StringTraits>& text, double& degrees) {
  return DMSCore(text, degrees, true, false) && std::fabs(degrees) <= 90;
}

// The range covers both usual ways of counting, and the value is not normalised: "90W" gives -90
// and "270E" gives 270, though they name the same meridian.
bool DMSLongitude(const UTFString<UTF8StringTraits>& text, double& degrees) {
  return DMSCore(text, degrees, false, true) && degrees >= -180 && degrees <= 360;
}

bool DMSCoordinate(const UTFString<UTF8StringTraits>& text, double& latitude, double& longitude) {
  std::vector<UTFString<UTF8StringTraits>> pieces;
  Split(RemoveWhitespace(text, true, true), pieces, UTFString<UTF8StringTraits>(","));
  // Split drops empty pieces, so "10," has only one and fails here.
  if (pieces.size() != 2) return false;
  // Locals are needed because DMSLatitude may succeed before DMSLongitude fails, and each can
  // store an angle that it then rejects.
  double lat, lon;
  if (!DMSLatitude(pieces[0], lat) || !DMSLongitude(pieces[1], lon)) return false;
  latitude = lat;
  longitude = lon;
  return true;
}

}  // namespace Parsing

namespace ParsingTesting {

using Parsing::RemoveWhitespace;
using S = UTFString<UTF8StringTraits>;

// The tests compare with ==, so this must add in the same grouping as DMSCore: degrees and minutes
// first, then seconds. Another order could differ in the last bit.
double dms(double degrees, double minutes, double seconds) { return degrees + minutes / 60 + seconds / 3600; }

void TestRemoveWhitespace() {
  struct Case {
    const char* text;
    bool leading, trailing;
    const char* expected;
  };
  const Case cases[] = {
      {"", false, false, ""},        {"", true, false, ""},         {"", false, true, ""},
      {"", true, true, ""},          {" ", false, false, " "},      {" ", true, false, ""},
      {" ", false, true, ""},        {" ", true, true, ""},         {"   ", false, false, "   "},
      {"   ", true, false, ""},      {"   ", false, true, ""},      {"   ", true, true, ""},
      {"  a b  ", false, false, "  a b  "}, {" \xc2\xa0 a b  ", true, false, "a b  "},
      {"  a b  ", false, true, "  a b"},    {"  a b  ", true, true, "a b"},
      {" \t\n\r", true, true, ""},
  };
  for (const Case& c : cases) TEST_EXPECT(RemoveWhitespace(S(c.text), c.leading, c.trailing) == S(c.expected));
}

void TestSplit() {
  struct Case {
    const char* text;
    const char* separators;
    std::vector<const char*> pieces;
  };
  const Case cases[] = {
      {"123, 45; 6", ",;", {"123", "45", "6"}},
      {"123, ; 6", ",;", {"123", "6"}},
      {"   a  b c", " ", {"a", "b", "c"}},
      {"", ",", {}},
  };
  // Shared by the cases on purpose: the pieces of one must be gone after the next Split, and the
  // empty text at the end must leave none.
  std::vector<S> pieces;
  for (const Case& c : cases) {
    Parsing::Split(S(c.text), pieces, S(c.separators));
    TEST_EXPECT(pieces.size() == c.pieces.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) TEST_EXPECT(pieces[i] == S(c.pieces[i]));
  }
}

// A number case: the text, whether it parses, and the value it gives.
template <class T>
struct NumberCase {
  const char* text;
  bool ok;
  T value;
};

// The value is compared only where the parse should succeed; in the other rows it is a filler.
template <class T>
void CheckNumbers(bool (*parse)(const S&, T&), const std::vector<NumberCase<T>>& cases) {
  for (const NumberCase<T>& c : cases) {
    T x{};
    const bool ok = parse(S(c.text), x);
    TEST_EXPECT(ok == c.ok);
    if (c.ok) TEST_EXPECT(x == c.value);
  }
}

void TestInt() {
  CheckNumbers<int>(Parsing::Int, {{"", false, 0}, {"fred", false, 0}, {".2", false, 0}, {" 12 ", true, 12},
                                   {" -12 ", true, -12}});
}

void TestUnsigned() {
  CheckNumbers<unsigned int>(Parsing::Unsigned, {{"", false, 0}, {"fred", false, 0}, {".2", false, 0},
                                                 {" 12 ", true, 12}, {" -12 ", false, 0}});
}

// Exact comparison works because from_chars rounds to the nearest double, as the compiler does for
// these literals.
void TestDouble() {
  CheckNumbers<double>(Parsing::Double, {{"", false, 0}, {"fred", false, 0}, {".2", true, 0.2}, {" 12 ", true, 12},
                                         {" -12 ", true, -12}, {" 1.3e-9 ", true, 1.3e-9}});
}

// checkValue is false in rows that must parse but whose result is not compared, such as "70'".
struct AngleCase {
  const char* text;
  bool ok;
  double value;
  bool checkValue;
};

void CheckAngles(bool (*parse)(const S&, double&), const std::vector<AngleCase>& cases) {
  for (const AngleCase& c : cases) {
    double x = 0;
    const bool ok = parse(S(c.text), x);
    TEST_EXPECT(ok == c.ok);
    if (c.ok && c.checkValue) TEST_EXPECT(x == c.value);
  }
}

// The literals are split after the degree sign because a hex escape takes in every hex digit that
// follows; "\xb02" would be read as one escape.
void TestDMS() {
  CheckAngles(Parsing::DMS, {
                                {"", false, 0, false},
                                {"fred", false, 0, false},
                                {"23", true, 23, true},
                                {"+23", true, 23, true},
                                {".25", true, 0.25, true},
                                {"-0.25", true, -0.25, true},
                                {"1/2/3", true, dms(1, 2, 3), true},
                                {"/2/3", true, dms(0, 2, 3), true},
                                {"//3", true, dms(0, 0, 3), true},
                                {"1//3", true, dms(1, 0, 3), true},
                                {"1/2", true, dms(1, 2, 0), true},
                                {"1/2/", true, dms(1, 2, 0), true},
                                {"1//", true, dms(1, 0, 0), true},
                                {"1/2/3.3", true, dms(1, 2, 3.3), true},
                                {"1/2.2/3.3", false, 0, false},
                                {"1.1/2/3.3", false, 0, false},
                                {"1.1/2.2/3", false, 0, false},
                                {"1.1/2.2", false, 0, false},
                                {"1/2.2", true, dms(1, 2.2, 0), true},
                                {"1\xc2\xb0", true, 1, true},
                                {"1\xc2\xb0" "2", true, dms(1, 2, 0), true},
                                {"1\xc2\xb0" "2'", true, dms(1, 2, 0), true},
                                {"1\xc2\xb0" "3\"", true, dms(1, 0, 3), true},
                                {"1\xc2\xb0" "2'3", true, dms(1, 2, 3), true},
                                {"1\xc2\xb0" "2'3\"", true, dms(1, 2, 3), true},
                                {"2'", true, dms(0, 2, 0), true},
                                {"2'3", true, dms(0, 2, 3), true},
                                {"2'3\"", true, dms(0, 2, 3), true},
                                {"3\"", true, dms(0, 0, 3), true},
                                {"361", false, 0, false},
                                {"-361", false, 0, false},
                                {"70'", true, 0, false},
                                {"70\"", true, 0, false},
                                {"70'1\"", true, 0, false},
                                {"1\xc2\xb0" "70'", false, 0, false},
                                {"1\xc2\xb0" "70\"", false, 0, false},
                                {"1'70\"", false, 0, false},
                            });
}

// Covers both ends of the range, which are allowed, the first values beyond them, and each sign
// combined with each letter.
void TestDMSLatitude() {
  CheckAngles(Parsing::DMSLatitude, {
                                        {"90", true, 90, true},
                                        {"90N", true, 90, true},
                                        {"90n", true, 90, true},
                                        {"-90", true, -90, true},
                                        {"90S", true, -90, true},
                                        {"90s", true, -90, true},
                                        {"-90N", false, 0, false},
                                        {"-90S", false, 0, false},
                                        {"+90N", false, 0, false},
                                        {"+90S", false, 0, false},
                                        {"91", false, 0, false},
                                        {"-91", false, 0, false},
                                        {"90E", false, 0, false},
                                        {"90W", false, 0, false},
                                    });
}

void TestDMSLongitude() {
  CheckAngles(Parsing::DMSLongitude, {
                                         {"360", true, 360, true},
                                         {"360E", true, 360, true},
                                         {"360e", true, 360, true},
                                         {"-180", true, -180, true},
                                         {"180W", true, -180, true},
                                         {"180w", true, -180, true},
                                         {"-90E", false, 0, false},
                                         {"-90W", false, 0, false},
                                         {"+90E", false, 0, false},
                                         {"+90W", false, 0, false},
                                         {"361", false, 0, false},
                                         {"-181", false, 0, false},
                                         {"90N", false, 0, false},
                                         {"90S", false, 0, false},
                                     });
}

// Compiled but not registered.
[[maybe_unused]] void TestList() {
  std::vector<int> values;
  // Int's signature selects the List overload that fixes the element type to int; with the other
  // one the type would have to be named.
  TEST_EXPECT(Parsing::List(S("1,2,3;4;5,6"), S(",;"), Parsing::Int, std::back_inserter(values)));
  TEST_EXPECT(values.size() == 6);
  for (std::size_t i = 0; i < values.size(); ++i) TEST_EXPECT(values[i] == static_cast<int>(i) + 1);
  TEST_EXPECT(!Parsing::List(S("1,2,3;4;x,6"), S(",;"), Parsing::Int, std::back_inserter(values)));
}

// A double still resolves less than a microsecond at the size of present clock values, so the
// difference of two results is precise enough for these timings.
double Seconds(const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; }

// The yardstick for BenchSpirit: the same number of rounds over three numbers, read by the C
// library. Returns the elapsed seconds.
double BenchSScanF() {
  timeval start, end;
  gettimeofday(&start, nullptr);
  for (int i = 0; i < 100000; ++i) {
    double a, b, c;
    std::sscanf("12 34 56", "%lf %lf %lf", &a, &b, &c);
  }
  gettimeofday(&end, nullptr);
  return Seconds(end) - Seconds(start);
}

double BenchSpirit() {
  // Held through the whole loop, so the timing contains no locking and DMSCore calls on other
  // threads wait until it ends.
  std::lock_guard<std::mutex> lock(Parsing::gDMSMutex);
  Parsing::DMSParser& parser = Parsing::TheDMSParser();
  static const char kText[] = "12/34/56";
  timeval start, end;
  gettimeofday(&start, nullptr);
  // No Reset is needed, as the results are not read. The length leaves out the terminating zero,
  // which the grammar would not consume.
  for (int i = 0; i < 100000; ++i) parser.ParseAll(kText, kText + sizeof kText - 1);
  gettimeofday(&end, nullptr);
  return Seconds(end) - Seconds(start);
}

// Objects at namespace scope, so their constructors take in the names and functions during static
// initialisation, without a call from elsewhere. A new test needs a line here as well.
TestCollector::Registrar sRemoveWhitespace("TestRemoveWhitespace", &TestRemoveWhitespace);
TestCollector::Registrar sSplit("TestSplit", &TestSplit);
TestCollector::Registrar sInt("TestInt", &TestInt);
TestCollector::Registrar sUnsigned("TestUnsigned", &TestUnsigned);
TestCollector::Registrar sDouble("TestDouble", &TestDouble);
TestCollector::Registrar sDMS("TestDMS", &TestDMS);
TestCollector::Registrar sDMSLatitude("TestDMSLatitude", &TestDMSLatitude);
TestCollector::Registrar sDMSLongitude("TestDMSLongitude", &TestDMSLongitude);
// Benchmarks return their seconds where tests return nothing, hence the separate collector.
BenchmarkCollector::Registrar sBenchSScanF("BenchSScanF", &BenchSScanF);
BenchmarkCollector::Registrar sBenchSpirit("BenchSpirit", &BenchSpirit);

}  // namespace ParsingTesting
