/*
 * Converts text between UTF-8, UTF-16 and UTF-32 and builds string helpers on that: splitting into
 * characters, turning marked file text into UTF-8, number text and hashing. Each converter is a
 * template over a sink that either writes units or counts them, so the sizing and the writing
 * functions run the same code and agree on the length. String conversions make two passes, one to
 * size and one to fill a buffer of that size, with the source cursor set back in between. The
 * global language is a separate process-wide value.
 */
#include "UTFString.h"

#include <cstring>
#include <sstream>
#include <stdexcept>

#include "Hash.h"
#include "TestStuff.h"

namespace {

constexpr UTF32 kReplacementChar = 0xFFFD;
constexpr UTF32 kMaxBMP = 0xFFFF;
constexpr UTF32 kMaxLegalUTF32 = 0x10FFFF;
// The high and low ranges adjoin, so one test from kSurrogateHighStart to kSurrogateLowEnd covers
// every surrogate.
constexpr UTF32 kSurrogateHighStart = 0xD800, kSurrogateHighEnd = 0xDBFF;
constexpr UTF32 kSurrogateLowStart = 0xDC00, kSurrogateLowEnd = 0xDFFF;
constexpr int kHalfShift = 10;
constexpr UTF32 kHalfBase = 0x10000, kHalfMask = 0x3FF;

// Extra bytes that follow a UTF-8 lead byte.
int TrailingBytes(UTF8 lead) {
  // Continuation bytes 80..BF also land here, as if they stood alone; IsLegalUTF8 then rejects
  // them at length 1. Leads from F8 up give lengths 5 and 6, which it rejects by its default case.
  if (lead < 0xC0) return 0;
  if (lead < 0xE0) return 1;
  if (lead < 0xF0) return 2;
  if (lead < 0xF8) return 3;
  if (lead < 0xFC) return 4;
  return 5;
}

// Indexed by the number of trailing bytes: the sum that the marker bits of lead and continuation
// bytes leave after the shifts in FromUTF8. For two bytes it is (0xC0 << 6) + 0x80 = 0x3080.
const UTF32 kOffsetsFromUTF8[6] = {0x00000000UL, 0x00003080UL, 0x000E2080UL,
                                   0x03C82080UL, 0xFA082080UL, 0x82082080UL};
// Indexed by the total length of the sequence, so a single byte gets no mark and ASCII stays
// unchanged.
const UTF8 kFirstByteMark[7] = {0x00, 0x00, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};

// Walks from the last byte back to the second by falling through the cases, so at case 2 the
// variable a holds the second byte, whose range depends on the lead. The caller must make sure
// that length bytes are readable.
bool IsLegalUTF8(const UTF8* source, int length) {
  UTF8 a;
  const UTF8* srcptr = source + length;
  switch (length) {
    default: return false;
    case 4: if ((a = (*--srcptr)) < 0x80 || a > 0xBF) return false; [[fallthrough]];
    case 3: if ((a = (*--srcptr)) < 0x80 || a > 0xBF) return false; [[fallthrough]];
    case 2:
      // Every continuation byte is 80..BF; four lead bytes narrow the second one.
      if ((a = (*--srcptr)) < 0x80 || a > 0xBF) return false;
      switch (*source) {
        // After E0 or F0 a low second byte would be an overlong form; after ED a high one would
        // encode a surrogate, and after F4 a value above U+10FFFF.
        case 0xE0: if (a < 0xA0) return false; break;
        case 0xED: if (a > 0x9F) return false; break;
        case 0xF0: if (a < 0x90) return false; break;
        case 0xF4: if (a > 0x8F) return false; break;
        default: break;
      }
      [[fallthrough]];
    case 1:
      // A continuation byte cannot lead, and C0 and C1 could only start overlong forms of ASCII.
      if (*source >= 0x80 && *source < 0xC2) return false;
  }
  return *source <= 0xF4;
}

// A sink writes units into a bounded buffer, or only counts them.
template <class Unit>
struct WriteSink {
  // Points to the caller's own cursor, so each Put moves that cursor on. Put does no check itself;
  // Room must have been asked first.
  Unit** target;
  Unit* end;
  bool Room(std::size_t n) const { return std::size_t(end - *target) >= n; }
  void Put(UTF32 unit) { *(*target)++ = static_cast<Unit>(unit); }
};
struct CountSink {
  std::size_t* count;
  // Counting has no limit, so a sizing run never ends in targetExhausted.
  bool Room(std::size_t) const { return true; }
  void Put(UTF32) { ++*count; }
};

// Writes a code point above U+FFFF as a UTF-16 surrogate pair; false when there is no room.
template <class Sink>
bool PutSurrogatePair(Sink& sink, UTF32 ch) {
  // Room for both units is asked at once, so half a pair is never written. U+1F600 less 0x10000 is
  // 0xF600: the upper ten bits, 0x3D, give D83D and the lower ten, 0x200, give DE00.
  if (!sink.Room(2)) return false;
  ch -= kHalfBase;
  sink.Put((ch >> kHalfShift) + kSurrogateHighStart);
  sink.Put((ch & kHalfMask) + kSurrogateLowStart);
  return true;
}

// Reads one UTF-8 character; 0 on success, else a result code (source left in place).
template <class Sink>
int FromUTF8(const UTF8** sourceStart, const UTF8* sourceEnd, Sink& sink, ConversionFlags flags, bool toUTF16) {
  int result = conversionOK;
  const UTF8* source = *sourceStart;
  // Goes on to the end of the source or the first failure, at which the cursor stays on the first
  // byte of the character concerned. What was converted before it remains in the target.
  while (source < sourceEnd) {
    const int extra = TrailingBytes(*source);
    // Must come before IsLegalUTF8, which reads all extra + 1 bytes. A character cut off by the
    // end of the source is thus reported as sourceExhausted, not as illegal.
    if (extra >= sourceEnd - source) {
      result = sourceExhausted;
      break;
    }
    if (!IsLegalUTF8(source, extra + 1)) {
      result = sourceIllegal;
      break;
    }
    UTF32 ch = 0;
    // Adds whole bytes, marker bits included, and removes the markers with one subtraction
    // afterwards. E2 82 AC sums to 0xE412C; less 0xE2080 that is U+20AC.
    for (int i = extra; i >= 0; --i) {
      ch += *source++;
      if (i) ch <<= 6;
    }
    ch -= kOffsetsFromUTF8[extra];
    // UTF-32 takes one unit for any code point, so only UTF-16 output goes on to the surrogate
    // branch.
    if (ch <= kMaxBMP || !toUTF16) {
      if (ch >= kSurrogateHighStart && ch <= kSurrogateLowEnd) {
        if (flags == strictConversion) {
          source -= extra + 1;
          result = sourceIllegal;
          break;
        }
        ch = kReplacementChar;
      } else if (ch > kMaxLegalUTF32) {
        if (flags == strictConversion) {
          source -= extra + 1;
          result = sourceIllegal;
          break;
        }
        ch = kReplacementChar;
      }
      if (!sink.Room(1)) {
        // The source has already moved past the character; stepping back lets a caller resume here
        // with a fresh buffer.
        source -= extra + 1;
        result = targetExhausted;
        break;
      }
      sink.Put(ch);
    } else {
      if (!PutSurrogatePair(sink, ch)) {
        source -= extra + 1;
        result = targetExhausted;
        break;
      }
    }
  }
  *sourceStart = source;
  return result;
}

// Expects at most U+10FFFF: UTF32ToUTF8 replaces larger values first, and a surrogate pair cannot
// combine to more.
int UTF8Length(UTF32 ch) {
  if (ch < 0x80) return 1;
  if (ch < 0x800) return 2;
  if (ch < 0x10000) return 3;
  return 4;
}

template <class Sink>
bool PutUTF8(Sink& sink, UTF32 ch) {
  // The room for the whole sequence is checked before the first byte goes out, so a full buffer
  // never ends in a partial character.
  const int n = UTF8Length(ch);
  if (!sink.Room(n)) return false;
  UTF8 bytes[4];
  for (int i = n - 1; i > 0; --i) {
    // Sets bit 7 and clears bit 6, leaving six payload bits, from the last byte backwards. U+20AC
    // gives AC, then 82, and the remaining 2 joins the mark E0 to make E2.
    bytes[i] = UTF8((ch | 0x80) & 0xBF);
    ch >>= 6;
  }
  bytes[0] = UTF8(ch | kFirstByteMark[n]);
  for (int i = 0; i < n; ++i) sink.Put(bytes[i]);
  return true;
}

template <class Sink>
int FromUTF16(const UTF16** sourceStart, const UTF16* sourceEnd, Sink& sink, ConversionFlags flags, bool toUTF8) {
  int result = conversionOK;
  const UTF16* source = *sourceStart;
  while (source < sourceEnd) {
    const UTF16* oldSource = source;
    UTF32 ch = *source++;
    if (ch >= kSurrogateHighStart && ch <= kSurrogateHighEnd) {
      // A high surrogate as the last unit is sourceExhausted in both modes, since its partner may
      // come with the next piece of input.
      if (source < sourceEnd) {
        const UTF32 ch2 = *source;
        if (ch2 >= kSurrogateLowStart && ch2 <= kSurrogateLowEnd) {
          // D83D DE00 gives (0x3D << 10) + 0x200 + 0x10000 = 0x1F600.
          ch = ((ch - kSurrogateHighStart) << kHalfShift) + (ch2 - kSurrogateLowStart) + kHalfBase;
          // The second unit is consumed only when it completes a pair. Otherwise lenient mode
          // passes the lone surrogate on as a value of its own and reads the next unit afresh.
          ++source;
        } else if (flags == strictConversion) {
          --source;
          result = sourceIllegal;
          break;
        }
      } else {
        --source;
        result = sourceExhausted;
        break;
      }
    } else if (flags == strictConversion && ch >= kSurrogateLowStart && ch <= kSurrogateLowEnd) {
      --source;
      result = sourceIllegal;
      break;
    }
    const bool ok = toUTF8 ? PutUTF8(sink, ch) : (sink.Room(1) ? (sink.Put(ch), true) : false);
    if (!ok) {
      // One or two units may have been read, hence the saved position instead of a fixed step
      // back.
      source = oldSource;
      result = targetExhausted;
      break;
    }
  }
  *sourceStart = source;
  return result;
}

template <class Sink>
int UTF32ToUTF8(const UTF32** sourceStart, const UTF32* sourceEnd, Sink& sink, ConversionFlags flags) {
  int result = conversionOK;
  const UTF32* source = *sourceStart;
  while (source < sourceEnd) {
    UTF32 ch = *source++;
    if (flags == strictConversion && ch >= kSurrogateHighStart && ch <= kSurrogateLowEnd) {
      --source;
      result = sourceIllegal;
      break;
    }
    // Applies in both modes: U+FFFD is written and the loop goes on, but the result stays
    // sourceIllegal unless the target runs out later. A lenient caller can therefore get complete
    // output together with an error code.
    if (ch > kMaxLegalUTF32) {
      ch = kReplacementChar;
      result = sourceIllegal;
    }
    if (!PutUTF8(sink, ch)) {
      --source;
      result = targetExhausted;
      break;
    }
  }
  *sourceStart = source;
  return result;
}

template <class Sink>
int UTF32ToUTF16(const UTF32** sourceStart, const UTF32* sourceEnd, Sink& sink, ConversionFlags flags) {
  int result = conversionOK;
  const UTF32* source = *sourceStart;
  while (source < sourceEnd) {
    // Tested before reading, so nothing has to be undone here; a pair needs two units and is
    // tested again in PutSurrogatePair.
    if (!sink.Room(1)) {
      result = targetExhausted;
      break;
    }
    UTF32 ch = *source++;
    if (ch <= kMaxBMP) {
      if (ch >= kSurrogateHighStart && ch <= kSurrogateLowEnd) {
        if (flags == strictConversion) {
          --source;
          result = sourceIllegal;
          break;
        }
        sink.Put(kReplacementChar);
      } else {
        sink.Put(ch);
      }
    } else if (ch > kMaxLegalUTF32) {
      // Unlike a surrogate, an out-of-range value does not stop strict mode: it is left out, the
      // error is kept and the loop continues.
      if (flags == strictConversion)
        result = sourceIllegal;
      else
        sink.Put(kReplacementChar);
    } else {
      if (!PutSurrogatePair(sink, ch)) {
        --source;
        result = targetExhausted;
        break;
      }
    }
  }
  *sourceStart = source;
  return result;
}

}  // namespace

// UTF-8 to UTF-32 writes surrogates and out-of-range values only through the checks
// above; legal UTF-8 never encodes either, so both paths share FromUTF8.
int ConvertUTF8toUTF16(const UTF8** s, const UTF8* se, UTF16** t, UTF16* te, ConversionFlags f) {
  WriteSink<UTF16> sink{t, te};
  return FromUTF8(s, se, sink, f, true);
}
int ConvertUTF8toUTF32(const UTF8** s, const UTF8* se, UTF32** t, UTF32* te, ConversionFlags f) {
  WriteSink<UTF32> sink{t, te};
  return FromUTF8(s, se, sink, f, false);
}
int ConvertUTF16toUTF8(const UTF16** s, const UTF16* se, UTF8** t, UTF8* te, ConversionFlags f) {
  WriteSink<UTF8> sink{t, te};
  return FromUTF16(s, se, sink, f, true);
}
int ConvertUTF16toUTF32(const UTF16** s, const UTF16* se, UTF32** t, UTF32* te, ConversionFlags f) {
  WriteSink<UTF32> sink{t, te};
  return FromUTF16(s, se, sink, f, false);
}
int ConvertUTF32toUTF8(const UTF32** s, const UTF32* se, UTF8** t, UTF8* te, ConversionFlags f) {
  WriteSink<UTF8> sink{t, te};
  return UTF32ToUTF8(s, se, sink, f);
}
int ConvertUTF32toUTF16(const UTF32** s, const UTF32* se, UTF16** t, UTF16* te, ConversionFlags f) {
  WriteSink<UTF16> sink{t, te};
  return UTF32ToUTF16(s, se, sink, f);
}
int SizeOfConvertUTF8toUTF16(const UTF8** s, const UTF8* se, std::size_t* n, ConversionFlags f) {
  *n = 0;
  // The source cursor advances just as in a real conversion, so a caller must reset it before
  // converting.
  CountSink sink{n};
  return FromUTF8(s, se, sink, f, true);
}
int SizeOfConvertUTF8toUTF32(const UTF8** s, const UTF8* se, std::size_t* n, ConversionFlags f) {
  *n = 0;
  CountSink sink{n};
  return FromUTF8(s, se, sink, f, false);
}
int SizeOfConvertUTF16toUTF8(const UTF16** s, const UTF16* se, std::size_t* n, ConversionFlags f) {
  *n = 0;
  CountSink sink{n};
  return FromUTF16(s, se, sink, f, true);
}
int SizeOfConvertUTF16toUTF32(const UTF16** s, const UTF16* se, std::size_t* n, ConversionFlags f) {
  *n = 0;
  CountSink sink{n};
  return FromUTF16(s, se, sink, f, false);
}
int SizeOfConvertUTF32toUTF8(const UTF32** s, const UTF32* se, std::size_t* n, ConversionFlags f) {
  *n = 0;
  CountSink sink{n};
  return UTF32ToUTF8(s, se, sink, f);
}
int SizeOfConvertUTF32toUTF16(const UTF32** s, const UTF32* se, std::size_t* n, ConversionFlags f) {
  *n = 0;
  CountSink sink{n};
  return UTF32ToUTF16(s, se, sink, f);
}

bool isLegalUTF8Sequence(const UTF8* source, const UTF8* sourceEnd) {
  // Reads the lead byte before looking at sourceEnd, so the range must hold at least one byte.
  // Only the first character is judged, not what follows it.
  const int length = TrailingBytes(*source) + 1;
  if (length > sourceEnd - source) return false;
  return IsLegalUTF8(source, length);
}

namespace {

// Sizes the conversion, then converts into a buffer of exactly that size.
template <class SrcUnit, class DstUnit, class SizeFn, class ConvFn, class Src, class Dst>
int ConvertString(const Src& source, Dst& target, SizeFn size, ConvFn convert) {
  using DstChar = typename Dst::unit_type;
  if (source.empty()) {
    target = Dst();
    target.SetTag(source.Tag());
    return conversionOK;
  }
  const SrcUnit* begin = reinterpret_cast<const SrcUnit*>(source.c_str());
  const SrcUnit* end = begin + source.size();
  const SrcUnit* cursor = begin;
  std::size_t count = 0;
  int result = size(&cursor, end, &count, lenientConversion);
  // Returns before target is touched, which keeps its text and tag on failure. Lenient mode does
  // not make malformed UTF-8 acceptable; that still ends here.
  if (result != conversionOK) return result;
  std::basic_string<DstChar> buffer(count, DstChar());
  cursor = begin;
  DstUnit* out = reinterpret_cast<DstUnit*>(buffer.data());
  result = convert(&cursor, end, &out, out + count, lenientConversion);
  if (result != conversionOK) return result;
  target = Dst(std::move(buffer));
  // Must follow the assignment, because the newly built string carries tag 0.
  target.SetTag(source.Tag());
  return conversionOK;
}

}  // namespace

template <> template <>
int UTFString<UTF32StringTraits>::ConvertFrom(const UTFString<UTF8StringTraits>& source) {
  return ConvertString<UTF8, UTF32>(source, *this, SizeOfConvertUTF8toUTF32, ConvertUTF8toUTF32);
}
template <> template <>
int UTFString<UTF8StringTraits>::ConvertFrom(const UTFString<UTF32StringTraits>& source) {
  return ConvertString<UTF32, UTF8>(source, *this, SizeOfConvertUTF32toUTF8, ConvertUTF32toUTF8);
}
template <> template <>
int UTFString<UTF16StringTraits>::ConvertFrom(const UTFString<UTF8StringTraits>& source) {
  return ConvertString<UTF8, UTF16>(source, *this, SizeOfConvertUTF8toUTF16, ConvertUTF8toUTF16);
}

namespace {
template <class T>
UTF8String StreamText(T value) {
  std::ostringstream out;
  // The classic locale keeps the decimal point and leaves out digit grouping whatever the global
  // locale is. The stream's default precision gives doubles six significant digits: 1234567.0
  // becomes 1.23457e+06.
  out.imbue(std::locale::classic());
  out << value;
  return UTF8String(out.str());
}
}  // namespace

UTF8String AsUTF8String(int value) { return StreamText(value); }
UTF8String AsUTF8String(unsigned int value) { return StreamText(value); }
UTF8String AsUTF8String(double value) { return StreamText(value); }

void SplitCharactersInUTF8String(const UTF8String& text, std::vector<UTF8String>& out) {
  // Cleared before text is read, so text must not be an element of out. Text that fails to convert
  // leaves out empty.
  out.clear();
  UTF32String wide;
  if (wide.ConvertFrom(text) != conversionOK) return;
  out.reserve(wide.size());
  // Each code point becomes a string of its own, so a combining mark is separated from its base
  // letter.
  for (char32_t cp : wide.Units()) {
    UTF8 bytes[7];
    const UTF32 value = cp;
    const UTF32* s = &value;
    UTF8* t = bytes;
    if (ConvertUTF32toUTF8(&s, s + 1, &t, bytes + sizeof bytes, lenientConversion) != conversionOK) continue;
    UTF8String one(std::string(reinterpret_cast<char*>(bytes), t - bytes));
    one.SetTag(text.Tag());
    out.push_back(one);
  }
}

template <>
void MakeUTF8ConversionHelper<unsigned short>(std::string& bytes, bool swap) {
  // Requires the two bytes of the mark to be present, as the subtraction is unsigned. An odd byte
  // at the end is dropped: 8 bytes give 3 units, and so do 9.
  const std::size_t units = (bytes.size() - 2) / 2;
  std::vector<UTF16> wide(units);
  for (std::size_t i = 0; i < units; ++i) {
    const UTF8 b0 = UTF8(bytes[2 + 2 * i]), b1 = UTF8(bytes[3 + 2 * i]);
    // Units in file order; swap when that order is not the machine's (little-endian).
    wide[i] = swap ? UTF16(b0 << 8 | b1) : UTF16(b1 << 8 | b0);
  }
  const UTF16* begin = wide.data();
  const UTF16* cursor = begin;
  std::size_t count = 0;
  // With lenient flags and a counting sink, the one failure left is a high surrogate at the end of
  // the text. The exception leaves bytes unchanged, since they are swapped only at the very end.
  if (SizeOfConvertUTF16toUTF8(&cursor, begin + units, &count, lenientConversion) != conversionOK)
    throw std::runtime_error("BOM indicates Unicode data in text file, but illegal byte sequence is present");
  std::string out(count, '\0');
  cursor = begin;
  UTF8* target = reinterpret_cast<UTF8*>(out.data());
  if (ConvertUTF16toUTF8(&cursor, begin + units, &target, target + count, lenientConversion) != conversionOK)
    throw std::runtime_error("Internal error converting text file to UTF-8");
  bytes.swap(out);
}

void MakeUTF8BasedOnBOM(std::string& bytes) {
  // The cast matters where char is signed: 0xEF would otherwise read as a negative number and
  // match none of the marks.
  const auto at = [&](std::size_t i) { return UTF8(bytes[i]); };
  if (bytes.size() > 2 && at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF) {
    bytes.erase(0, 3);
  } else if (bytes.size() >= 2 && at(0) == 0xFF && at(1) == 0xFE) {
    MakeUTF8ConversionHelper<unsigned short>(bytes, false);
  } else if (bytes.size() >= 2 && at(0) == 0xFE && at(1) == 0xFF) {
    MakeUTF8ConversionHelper<unsigned short>(bytes, true);
  }
}

std::size_t UTF8StringHash::operator()(const std::string& s) const {
  // The length is passed, so embedded null characters count. Strings that differ only in their tag
  // hash alike though they compare unequal, which hash containers allow.
  return Jenkins::hashlittle(s.data(), s.size(), 0);
}

namespace {
// The value GetGlobalLanguage returns until SetGlobalLanguage replaces it.
Languages gGlobalLanguage = 2;
}
Languages GlobalLanguage::GetGlobalLanguage() { return gGlobalLanguage; }
void GlobalLanguage::SetGlobalLanguage(Languages language) { gGlobalLanguage = language; }

namespace {

void TestMakeUTF8BasedOnBOM() {
  // Pairs of expected text and input. The literals are split after a mark where the next letter
  // would otherwise be read as part of the hex escape.
  static const char* const cases[] = {
      "abcdefgh", "abcdefgh",
      "abcde", "\xEF\xBB\xBF" "abcde",
      "abc", "\xFE\xFF\0a\0b\0c",
      "abc", "\xFF\xFE" "a\0b\0c\0",
  };
  for (std::size_t i = 0; i < sizeof cases / sizeof cases[0]; i += 2) {
    const std::string expected_result = cases[i];
    // The explicit length keeps the null bytes of the UTF-16 inputs, so every input must be
    // exactly 8 bytes long: a 2-byte mark and three units, or a 3-byte mark and five letters.
    std::string s(cases[i + 1], 8);
    MakeUTF8BasedOnBOM(s);
    TEST_EXPECT(s == expected_result);
  }
}

TestCollector::Registrar sTestMakeUTF8BasedOnBOM("TestMakeUTF8BasedOnBOM", &TestMakeUTF8BasedOnBOM);

}  // namespace
