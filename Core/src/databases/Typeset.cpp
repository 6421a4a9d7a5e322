// Label (typeset) databases: the line reader, the field scanners, stylesheets and records.
#include "Typeset.h"

#include <algorithm>
#include <cstring>
#include <iostream>

#include "SpecialFolders.h"
#include "TestStuff.h"
#include "VrmBase.h"

namespace Typeset {

namespace {

// Opens a label database and hands out its records one at a time. Class checks the signature,
// loads the whole text and reads it through a LineReader: header, stylesheet lines starting with
// '%', then records, skipping lines that start with ':'. The first line of another kind is pushed
// back, and MyNext goes on from there with the same reader, so styles must be complete before
// records are read. The field scanners share a position that moves along the line, and bad input
// is reported by throwing Error.
const char kSignature[] = "Varmolt Typesetting Data Base Version 1";
constexpr std::size_t kSignatureLength = sizeof(kSignature) - 1;
constexpr std::size_t kHeaderLength = 256;
constexpr uint64_t kMaxFileBytes = 256u << 20;

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }
inline bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

void SkipBlanks(const std::string& s, std::size_t& position) {
  while (position < s.size() && IsBlank(s[position])) ++position;
}

// The text of a double-quoted field: to the closing quote (which is passed), or
// to the end of the line when there is none.
UTF8String QuotedField(const std::string& s, std::size_t& position) {
  // Expects position just past the opening quote. There is no escape, so the first double quote
  // ends the text.
  const std::size_t close = s.find('"', position);
  const std::size_t end = close == std::string::npos ? s.size() : close;
  UTF8String field(s.substr(position, end - position));
  position = close == std::string::npos ? s.size() : close + 1;
  return field;
}

uint32_t ExtractByte(const UTF8String& line, std::size_t& position) {
  const uint32_t value = ExtractUnsigned(line, position);
  // Tested before the caller narrows to uint8_t: 256 throws instead of wrapping to 0.
  if (value > 255) throw Error(kNumberTooLarge);  // kept in 8 bits
  return value;
}

// Before an optional field: false at the end of the line, else whitespace must follow.
bool NextOptionalField(const UTF8String& line, std::size_t& position) {
  if (position >= line.size()) return false;
  ForceAndStripWhitespace(line, position);
  return position < line.size();
}

uint32_t KnownStylesheet(const StylesheetTable& table, uint32_t id) {
  if (!table.count(id)) throw Error(kNoSuchStylesheet);
  return id;
}

// Takes ID, quoted font name, size, style flags, four colour values and spacing, in that order.
// The sheet is built in a local and stored last, so a line that throws leaves the table as it was.
void ParseStylesheet(const UTF8String& line, StylesheetTable& table) {
  const std::string& s = line.Units();
  std::size_t at = 1;  // past the '%'
  SkipBlanks(s, at);
  Stylesheet sheet;
  sheet.id = ExtractUnsigned(line, at);
  ForceAndStripWhitespace(line, at);
  // Stripping may have reached the end of the line; s[at] is then the null character that ends a
  // std::string, so this throws.
  if (s[at] != '"') throw Error(kFontNameNotQuoted);
  ++at;
  if (at >= s.size()) throw Error(kEmptyField);
  sheet.fontName = QuotedField(s, at);
  if (sheet.fontName.empty()) throw Error(kEmptyField);
  ForceAndStripWhitespace(line, at);
  sheet.size = ExtractFloat(line, at, true);
  ForceAndStripWhitespace(line, at);
  const uint32_t flags = ExtractUnsigned(line, at);
  if (flags > 31) throw Error(kBadFontStyle);
  sheet.fontStyles = FontStyleSetFromInt(flags);
  for (uint8_t* channel : {&sheet.cyan, &sheet.magenta, &sheet.yellow, &sheet.black}) {
    ForceAndStripWhitespace(line, at);
    *channel = static_cast<uint8_t>(ExtractByte(line, at));
  }
  ForceAndStripWhitespace(line, at);
  sheet.spacing = ExtractFloat(line, at, false);
  SkipBlanks(s, at);
  if (at < s.size()) throw Error(kGarbledStyle);
  // A later stylesheet with the same ID replaces the earlier one.
  table[sheet.id] = sheet;
}

// Longitude, latitude and toponym are required; the rest is optional but in fixed order, so value1
// can be given only after placement, both style IDs and the symbol. The caller passes a record
// holding the previous values, and each early return leaves the remaining fields as they came in.
void ParseRecord(const UTF8String& line, const StylesheetTable& table, Record& record) {
  const std::string& s = line.Units();
  std::size_t at = 0;
  SkipBlanks(s, at);
  const double longitude = ExtractFloat(line, at, false);
  ForceAndStripWhitespace(line, at);
  const double latitude = ExtractFloat(line, at, false);
  // The line gives longitude first, in degrees; Spherical takes latitude first, in radians. "90
  // 45" becomes latitude pi/4 and longitude pi/2.
  record.location = Spherical(latitude * (vrm::pi / 180), longitude * (vrm::pi / 180), 0);
  ForceAndStripWhitespace(line, at);
  if (s[at] != '"') throw Error(kToponymNotQuoted);
  ++at;
  record.toponym = QuotedField(s, at);

  SkipBlanks(s, at);
  if (at >= s.size()) return;
  if (!IsDigit(s[at])) throw Error(kBadPlacement);
  // One digit is taken; in "34" the 4 then fails the whitespace check of the next field.
  record.placement = static_cast<uint32_t>(s[at++] - '0');

  if (!NextOptionalField(line, at)) return;
  record.styleID = KnownStylesheet(table, ExtractUnsigned(line, at));

  if (!NextOptionalField(line, at)) return;
  std::size_t end = at;
  while (end < s.size() && !IsBlank(s[end])) ++end;
  const std::string symbol = s.substr(at, end - at);
  // Omitting the symbol inherits the previous one, so a pair of quotes is the way to write that
  // there is none.
  record.symbol = UTF8String(symbol == "\"\"" ? std::string() : symbol);
  at = end;

  if (!NextOptionalField(line, at)) return;
  record.symbolStyleID = KnownStylesheet(table, ExtractUnsigned(line, at));
  if (!NextOptionalField(line, at)) return;
  record.value1 = ExtractFloat(line, at, false);
  if (!NextOptionalField(line, at)) return;
  record.value2 = ExtractFloat(line, at, false);
  SkipBlanks(s, at);
  if (at < s.size()) throw Error(kNoWhitespace);
}

}  // namespace

const char* Error::what() const noexcept {
  // Indexed by the Errors value: the order must follow the enum, and a new code needs its text at
  // the same index.
  static const char* const kTexts[] = {
      "Typeset::Error: The file is not a typeset database or not a recognized version of one",
      "Typeset::Error: The requested typesetting stylesheet isn't in the database",
      "Typeset::Error: The typeset database appears to be malformed",
      "Typeset::Error: The typeset database cannot be opened",
      "Typeset::Error: The typeset stylesheet ID must be an unsigned integer < 65536",
      "Typeset::Error: A typeset style seems to be missing a field",
      "Typeset::Error: A typeset style seems to be garbled",
      "Typeset::Error: Font name in a typeset style must appear between quotation marks",
      "Typeset::Error: Toponyms in a typeset database must appear between quotation marks",
      "Typeset::Error: Typeset style fields must not be empty",
      "Typeset::Error: A number in a typeset style field is too large",
      "Typeset::Error: No whitespace was found in an expected place in typeset database",
      "Typeset::Error: An integer expected in the style field is missing",
      "Typeset::Error: A decimal number expected in the style field is missing",
      "Typeset::Error: A value in the style field is negative but must be positive",
      "Typeset::Error: The font style bitfield in a typeset style is not recognized",
      "Typeset::Error: A single digit for toponym placement was expected but not found",
  };
  const unsigned code = static_cast<unsigned>(fCode);
  return code < std::size(kTexts) ? kTexts[code] : "Typeset::Error: unknown error";
}

// ---------------------------------------------------------------------------
// Scanners

uint32_t ExtractUnsigned(const UTF8String& line, std::size_t& position) {
  const std::string& s = line.Units();
  if (position >= s.size() || !IsDigit(s[position])) throw Error(kIntegerMissing);
  uint64_t value = 0;
  while (position < s.size() && IsDigit(s[position])) {
    value = value * 10 + static_cast<uint64_t>(s[position] - '0');
    // Tested after each digit, so value stays within 32 bits and the next multiplication cannot
    // overflow 64 bits.
    if (value > 4294967295ull) throw Error(kNumberTooLarge);
    ++position;
  }
  return static_cast<uint32_t>(value);
}

// Reads an optional minus, digits and an optional fraction, with no exponent form. A field that
// starts with a letter gives 0 and leaves position alone; each caller's next check then rejects
// the letter.
double ExtractFloat(const UTF8String& line, std::size_t& position, bool forbidNegative) {
  const std::string& s = line.Units();
  if (position >= s.size()) throw Error(kDecimalMissing);
  bool negative = false;
  if (s[position] == '-') {
    if (forbidNegative) throw Error(kNegativeValue);
    negative = true;
    if (++position >= s.size()) throw Error(kDecimalMissing);
  }
  double value = 0;
  if (IsDigit(s[position])) value = ExtractUnsigned(line, position);
  if (position < s.size() && s[position] == '.') {
    ++position;
    const std::size_t first = position;
    // The fraction is read as an integer and scaled by 0.1 per digit, so leading zeros count:
    // "1.05" gives fraction 5, factor 0.01 and the result 1.05. The 32-bit limit holds here too:
    // 0.4294967296 throws kNumberTooLarge.
    const double fraction = position < s.size() && IsDigit(s[position]) ? ExtractUnsigned(line, position) : 0;
    double factor = 1;
    for (std::size_t k = first; k < position; ++k) factor *= 0.1;
    value += fraction * factor;
  }
  return negative ? -value : value;
}

// Succeeds even when the blanks run to the end of the line, so callers must still test what
// follows.
void ForceAndStripWhitespace(const UTF8String& line, std::size_t& position) {
  const std::string& s = line.Units();
  if (position >= s.size()) throw Error(kMissingField);
  if (!IsBlank(s[position])) throw Error(kNoWhitespace);
  SkipBlanks(s, position);
}

// Flags 5 has bits 0 and 2 set, which stand for style values 1 and 4, so the set is 2 + 16 = 18.
uint32_t FontStyleSetFromInt(uint32_t flags) {
  uint32_t set = 0;
  for (unsigned k = 0; k < 5; ++k)
    if (flags & (1u << k)) set |= 1u << (1u << k);
  return set;
}

UTF8String GetFormatDisplayName() { return UTF8String("Varmolt typeset"); }

// ---------------------------------------------------------------------------
// Lines

LineReader::LineReader(std::shared_ptr<File::IFileAccess> file) : fFile(std::move(file)) {
  fTotal = fFile->GetSize();
  fFile->Seek(File::kFromStart, 0);
}

// Overwrites the buffer, so it may be called only when fPosition has reached fFilled.
bool LineReader::Refill() {
  if (fConsumed >= fTotal) return false;
  const std::size_t count = static_cast<std::size_t>(std::min<uint64_t>(sizeof fBuffer, fTotal - fConsumed));
  fFile->Read(fBuffer, count);
  fConsumed += count;
  fPosition = 0;
  fFilled = count;
  return true;
}

// Joins text across buffers until a line break. Runs of breaks are swallowed whole, leading ones
// too, so blank lines do not come out and an empty result means the end of the text.
void LineReader::Readline(UTF8String& line, std::size_t maxLength) {
  if (fHasPushedBack) {
    line = fPushedBack;
    fHasPushedBack = false;
    return;
  }
  std::string& out = line.MutableUnits();
  out.clear();
  for (;;) {
    while (fPosition < fFilled) {
      const char c = fBuffer[fPosition];
      if (IsLineBreak(c)) {
        while (fPosition < fFilled && IsLineBreak(fBuffer[fPosition])) ++fPosition;
        return;
      }
      out += c;
      ++fPosition;
    }
    // Tested only when the buffer runs out, so the limit keeps a long line from growing on but
    // does not cut it at exactly maxLength.
    if (maxLength != 0 && out.size() >= maxLength) return;
    if (!Refill()) return;
    // A line break that continues into the new buffer.
    while (fPosition < fFilled && IsLineBreak(fBuffer[fPosition])) ++fPosition;
    // The skipped break ended the text gathered so far. If out is still empty, the break belonged
    // to an earlier line and reading goes on.
    if (fPosition > 0 && !out.empty()) return;
  }
}

// Holds one line; a second call before the next Readline would replace it.
void LineReader::Unreadline(const UTF8String& line) {
  fPushedBack = line;
  fHasPushedBack = true;
}

// ---------------------------------------------------------------------------
// Records and the database

MyNext::MyNext(const StylesheetTable* table, LineReader* reader) : fTable(table), fReader(reader) {
  // Until a record names a style, the smallest stylesheet ID applies. With an empty table
  // 4294967295 remains.
  uint32_t smallest = 4294967295u;
  for (const auto& entry : *table) smallest = std::min(smallest, entry.first);
  fCurrent.location = Spherical(vrm::Nan, vrm::Nan, 0);
  fCurrent.styleID = fCurrent.symbolStyleID = smallest;
}

// fCurrent changes only after ParseRecord succeeds. If that throws, the bad line is already
// consumed, so the next call goes on with the following line and the last good values, while
// record may be partly filled.
bool MyNext::Next(Record& record) {
  record = fCurrent;
  UTF8String line;
  do {
    fReader->Readline(line);
    if (line.empty()) return false;
  } while (line.Units()[0] == ':');
  ParseRecord(line, *fTable, record);
  fCurrent = record;
  return true;
}

// Throws if the file cannot be opened and returns false if the signature does not match. A file
// shorter than the signature compares unequal.
bool IsTypesetDatabase(const UTF8String& path) {
  const std::shared_ptr<File::IFileAccess> file = File::Open(path, File::kReadOnly);
  if (!file) throw Error(kCannotOpen);
  std::string start(static_cast<std::size_t>(std::min<uint64_t>(kHeaderLength, file->GetSize())), '\0');
  file->Seek(File::kFromStart, 0);
  file->Read(start.data(), start.size());
  MakeUTF8BasedOnBOM(start);
  return start.compare(0, kSignatureLength, kSignature) == 0;
}

Class::Class(const UTF8String& path) {
  if (!IsTypesetDatabase(path)) throw Error(kNotTypesetDatabase);
  File::ReadToString(path, fText, kMaxFileBytes);
  MakeUTF8BasedOnBOM(fText);
  fMemoryFile = std::make_shared<File::ReadOnlyMemFile>(fText.data(), fText.data() + fText.size(), path);
  fLineReader = std::make_shared<LineReader>(fMemoryFile);

  UTF8String line;
  fLineReader->Readline(line, kHeaderLength);
  if (line.Units().find(kSignature) != 0) throw Error(kNotTypesetDatabase);
  for (;;) {
    fLineReader->Readline(line);
    if (line.empty()) break;
    const char first = line.Units()[0];
    if (first == ':') continue;
    if (first != '%') {
      // This line is the first record; it goes back so that the first call of Next can parse it.
      fLineReader->Unreadline(line);
      break;
    }
    ParseStylesheet(line, fStylesheets);
  }
  // Built after the loop because MyNext takes its default style from the finished table. It keeps
  // plain pointers to the table and the reader, so both must live as long as fRecords.
  fRecords = std::make_shared<MyNext>(&fStylesheets, fLineReader.get());
}

const Stylesheet& Class::GetStylesheet(uint32_t id) const {
  const auto found = fStylesheets.find(id);
  if (found == fStylesheets.end()) throw Error(kNoSuchStylesheet);
  return found->second;
}

}  // namespace Typeset

// ---------------------------------------------------------------------------
// Self-test: prints every record of the world cities of the installed databases.

void TypesetTest() {
  const UTF8String labels("Labels"), name("World cities detail labels.txt");
  // A copy in the user's folder takes precedence over the one in the system folder.
  UTF8String path = File::Concat(File::Concat(File::GetSpecialFolder(File::kUserDatabasesFolder), labels), name);
  if (!File::Exist(path))
    path = File::Concat(File::Concat(File::GetSpecialFolder(File::kSystemDatabasesFolder), labels), name);
  Typeset::Class database(path);
  if (!database.IsReadable()) return;
  Typeset::Record r;
  while (database.GetRecords().Next(r))
    std::cout << "(" << r.location.phi << ", " << r.location.lambda << ", " << r.location.height << ")\t"
              << r.toponym.Units() << "\t" << r.placement << "\t" << r.styleID << "\t" << r.symbol.Units() << "\t"
              << r.symbolStyleID << "\t" << r.value1 << "\t" << r.value2 << "\n";
}

static TestCollector::Registrar sTypesetTest("TypesetTest", &TypesetTest);
