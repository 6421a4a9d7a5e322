#pragma once
// Label (typeset) databases: a header line, numbered stylesheets and one record
// per label, read forward one record at a time.
#include <cstdint>
#include <exception>
#include <memory>
#include <unordered_map>

#include "Coordinates.h"
#include "File.h"
#include "UTFString.h"

namespace Typeset {

enum Errors {
  kNotTypesetDatabase = 0,
  kNoSuchStylesheet = 1,
  kMalformed = 2,
  kCannotOpen = 3,
  kStylesheetIDTooLarge = 4,
  kMissingField = 5,
  kGarbledStyle = 6,
  kFontNameNotQuoted = 7,
  kToponymNotQuoted = 8,
  kEmptyField = 9,
  kNumberTooLarge = 10,
  kNoWhitespace = 11,
  kIntegerMissing = 12,
  kDecimalMissing = 13,
  kNegativeValue = 14,
  kBadFontStyle = 15,
  kBadPlacement = 16
};

class Error : public std::exception {
 public:
  explicit Error(Errors code) : fCode(code) {}
  Errors GetCode() const { return fCode; }
  const char* what() const noexcept override;

 private:
  Errors fCode;
};

struct Stylesheet {
  uint32_t id = 0;
  UTF8String fontName;
  double size = 0;
  uint32_t fontStyles = 0;
  uint8_t cyan = 0, magenta = 0, yellow = 0, black = 0;  // percentages
  double spacing = 0;
};

struct Record {
  Spherical location;  // radians, height 0
  UTF8String toponym;
  uint32_t placement = 3;
  uint32_t styleID = 0;
  UTF8String symbol;  // empty: none
  uint32_t symbolStyleID = 0;
  double value1 = 0, value2 = 0;
};

typedef std::unordered_map<uint32_t, Stylesheet> StylesheetTable;

// Lines separated by runs of CR and LF, read through a 256-byte buffer.
class LineReader {
 public:
  explicit LineReader(std::shared_ptr<File::IFileAccess> file);
  // Empty at the end of the text; a maximum length of 0 sets no limit.
  void Readline(UTF8String& line, std::size_t maxLength = 0);
  void Unreadline(const UTF8String& line);

 private:
  bool Refill();

  std::shared_ptr<File::IFileAccess> fFile;
  char fBuffer[256];
  std::size_t fPosition = 0, fFilled = 0;
  uint64_t fConsumed = 0, fTotal = 0;
  UTF8String fPushedBack;
  bool fHasPushedBack = false;
};

class NextTypeset {
 public:
  virtual ~NextTypeset() = default;
  // False when there are no more records.
  virtual bool Next(Record& record) = 0;
};

// Each record starts from the one before, so omitted fields are inherited.
class MyNext : public NextTypeset {
 public:
  MyNext(const StylesheetTable* table, LineReader* reader);
  bool Next(Record& record) override;

 private:
  Record fCurrent;
  const StylesheetTable* fTable;
  LineReader* fReader;
};

class Class {
 public:
  // Reads the header and the stylesheets; throws Error.
  explicit Class(const UTF8String& path);

  bool IsReadable() const { return fRecords != nullptr; }
  const Stylesheet& GetStylesheet(uint32_t id) const;
  NextTypeset& GetRecords() { return *fRecords; }

 private:
  StylesheetTable fStylesheets;
  std::string fText;
  std::shared_ptr<File::IFileAccess> fMemoryFile;
  std::shared_ptr<LineReader> fLineReader;
  std::shared_ptr<NextTypeset> fRecords;
};

bool IsTypesetDatabase(const UTF8String& path);
UTF8String GetFormatDisplayName();
// Style value 2^k for each set bit k of the flags, kept as bit 2^k of the set.
uint32_t FontStyleSetFromInt(uint32_t flags);

// Field scanners; each advances the position past what it reads.
uint32_t ExtractUnsigned(const UTF8String& line, std::size_t& position);
double ExtractFloat(const UTF8String& line, std::size_t& position, bool forbidNegative);
void ForceAndStripWhitespace(const UTF8String& line, std::size_t& position);

}  // namespace Typeset
