#pragma once
// A text as UTF-32 code points with a cursor (the mark), read piece by piece
// by the hand-written parsers; the character classes they accept; and the
// integer parsers and integer-to-text functions they share.
#include <cstdint>
#include <string>

#include "UTFString.h"

class ParserString {
 public:
  ParserString(const UTFString<UTF8StringTraits>& text);
  virtual ~ParserString() = default;

  virtual void ResetMark();
  virtual int64_t IncrementMark();
  // Moves the mark by `by` when it stays within 0..length; returns the mark.
  virtual int64_t IncrementMark(int by);
  virtual int64_t GetMark() const;
  virtual bool EndOfMark() const;
  // Skips blanks and tabs.
  virtual void StripWhitespace();
  // The code point at the mark; 0 at the end.
  virtual unsigned int TopChar() const;
  // The whole text, back in UTF-8.
  virtual UTFString<UTF8StringTraits> String() const;
  // After blanks and tabs, matches the (ASCII) word at the mark and moves past it.
  virtual bool IsSubstring(const UTFString<UTF8StringTraits>& word);

 private:
  int64_t fMark = 0;
  UTFString<UTF32StringTraits> fText;
};

// Remembers the mark; Backup puts it back. Destruction leaves the mark alone.
class HoldParserMark {
 public:
  explicit HoldParserMark(ParserString* text) : fMark(text->GetMark()), fText(text) {}
  void Backup() { fText->IncrementMark(static_cast<int>(fMark - fText->GetMark())); }

 private:
  int64_t fMark;
  ParserString* fText;
};

bool ParseWhole(ParserString& text, unsigned long long* out);
bool ParseInteger(ParserString& text, long long* out);
bool ParseDecimalOnly(ParserString& text, double* out);
bool ParseScalarNoExponent(ParserString& text, bool allowSign, double* out);

// Appends a code point of up to 21 bits in UTF-8.
void AppendUTF8(std::string& out, unsigned long c);

UTFString<UTF8StringTraits> UnparseWhole(unsigned long long value);
UTFString<UTF8StringTraits> UnparseInteger(long long value);

// Character classes. The getters give the same code point for every language
// and glyph encoding.
enum GlyphEncodings { kUnicodeGlyphEncoding = 0 };

bool IsDigit(unsigned int c);
bool IsWhitespace(unsigned int c);
bool IsSpace(unsigned int c);
bool IsAlphabetic(unsigned int c);
bool IsEndOfLine(unsigned int c);
bool IsMinus(unsigned int c);
bool IsPlus(unsigned int c);
bool IsDecimalPoint(unsigned int c);
bool IsDegree(unsigned int c);
bool IsMinute(unsigned int c);
bool IsSecond(unsigned int c);
bool IsPathSeparator(unsigned int c);
bool IsSlash(unsigned int c);
bool IsPercent(unsigned int c);
bool IsAsterisk(unsigned int c);
bool IsLeftParenthesis(unsigned int c);
bool IsRightParenthesis(unsigned int c);
bool IsLeftBracket(unsigned int c);
bool IsRightBracket(unsigned int c);
bool IsLeftBrace(unsigned int c);
bool IsRightBrace(unsigned int c);
bool IsLeftQuote(unsigned int c);
bool IsRightQuote(unsigned int c);
bool IsLatLongSeparator(unsigned int c);
bool IsVectorSeparator(unsigned int c);
bool IsRadian(unsigned int c);

unsigned int Space(Languages = 0, GlyphEncodings = kUnicodeGlyphEncoding);
unsigned int EndOfLine(Languages = 0, GlyphEncodings = kUnicodeGlyphEncoding);
unsigned int Minus(Languages = 0, GlyphEncodings = kUnicodeGlyphEncoding);
unsigned int Plus(Languages = 0, GlyphEncodings = kUnicodeGlyphEncoding);
unsigned int DecimalPoint(Languages = 0, GlyphEncodings = kUnicodeGlyphEncoding);
unsigned int Degree(Languages = 0, GlyphEncodings = kUnicodeGlyphEncoding);
unsigned int Minute(Languages = 0, GlyphEncodings = kUnicodeGlyphEncoding);
unsigned int Second(Languages = 0, GlyphEncodings = kUnicodeGlyphEncoding);
unsigned int PathSeparator(Languages = 0, GlyphEncodings = kUnicodeGlyphEncoding);
unsigned int Slash(Languages = 0, GlyphEncodings = kUnicodeGlyphEncoding);
unsigned int Percent(Languages = 0, GlyphEncodings = kUnicodeGlyphEncoding);
unsigned int Asterisk(Languages = 0, GlyphEncodings = kUnicodeGlyphEncoding);
unsigned int LeftParenthesis(Languages = 0, GlyphEncodings = kUnicodeGlyphEncoding);
unsigned int RightParenthesis(Languages = 0, GlyphEncodings = kUnicodeGlyphEncoding);
unsigned int LeftBracket(Languages = 0, GlyphEncodings = kUnicodeGlyphEncoding);
unsigned int RightBracket(Languages = 0, GlyphEncodings = kUnicodeGlyphEncoding);
unsigned int LeftBrace(Languages = 0, GlyphEncodings = kUnicodeGlyphEncoding);
unsigned int RightBrace(Languages = 0, GlyphEncodings = kUnicodeGlyphEncoding);
unsigned int LeftQuote(Languages = 0, GlyphEncodings = kUnicodeGlyphEncoding);
unsigned int RightQuote(Languages = 0, GlyphEncodings = kUnicodeGlyphEncoding);
unsigned int LatLongSeparator(Languages = 0, GlyphEncodings = kUnicodeGlyphEncoding);
unsigned int VectorSeparator(Languages = 0, GlyphEncodings = kUnicodeGlyphEncoding);
unsigned int Radian(Languages = 0, GlyphEncodings = kUnicodeGlyphEncoding);
