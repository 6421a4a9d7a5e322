/*
 * Draws port calls as PDF content through a stack of PoDoFo painters: the page's own at the bottom
 * and one for each open transparency group, whose form is painted into the painter below when the
 * group ends. Paths go straight to the top painter. Text takes its font, size and tracking from
 * the tracker and is drawn with a PoDoFo font, a font addressed by glyph ids, one-byte fonts built
 * on glyph names, or filled outlines. Fonts and opacity states are kept in the PDFCache, and the
 * hand-built fonts are rewritten when a text adds glyphs to them.
 */
#include "PDFGraphicsPort.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CID_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H
#include FT_TYPE1_TABLES_H
#include <podofo/podofo.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iomanip>
#include <iterator>
#include <locale>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "DrawableText.h"
#include "File.h"
#include "Formatting.h"
#include "GraphicsPortRules.h"

using namespace PoDoFo;

namespace {

constexpr float kMiterLimit = 1.2f;

// Opacity and transparency groups need PDF 1.4.
void RequireTransparency(PdfDocument& document) {
  // The version is raised but not lowered, so a document already above 1.4 keeps its own. Any
  // document that is not a PdfMemDocument fails the cast and is left as it is.
  if (auto* memory = dynamic_cast<PdfMemDocument*>(&document))
    if (memory->GetPdfVersion() < ePdfVersion_1_4) memory->SetPdfVersion(ePdfVersion_1_4);
}

// PoDoFo prints any double it is given; "inf" and "nan" would make a page no reader opens.
void RequireFinite(std::initializer_list<double> values) {
  for (double v : values)
    if (!std::isfinite(v))
      throw Formatting::Exception("The drawing holds a number that is not finite, which a PDF file cannot hold.");
}

// A number as the painter writes its own: a plain decimal with its number of decimals,
// never an exponent, which PDF does not have.
std::string PlainNumber(double v, std::streamsize decimals) {
  std::ostringstream s;
  // The classic locale keeps the decimal sign a point and adds no digit grouping, whatever the
  // program's own locale is: 1234.5 with 3 decimals gives 1234.500.
  s.imbue(std::locale::classic());
  s << std::fixed << std::setprecision(int(decimals)) << v;
  return s.str();
}

// The codes at which PoDoFo's Mac Roman (Apple's) has a character that the PDF
// standard's MacRomanEncoding, as readers read it, lacks (≠ ∞ ≤ ≥ ∂ ∑ ∏ π ∫ Ω √ ≈ ∆ ◊
// and the Apple logo) or has another for (the euro sign, where it has "currency").
constexpr unsigned char kNotInPDFMacRoman[] = {0xAD, 0xB0, 0xB2, 0xB3, 0xB6, 0xB7, 0xB8, 0xB9,
                                               0xBA, 0xBD, 0xC3, 0xC5, 0xC6, 0xD7, 0xDB, 0xF0};

// The characters PoDoFo's Mac Roman encoding writes at the code a reader takes them from.
const std::set<char32_t>& MacRomanCharacters() {
  // The set is built on the first call and kept from then on; C++ runs the initialisation of a
  // local static once even when several threads arrive together.
  static const std::set<char32_t> characters = [] {
    std::set<char32_t> set;
    const PdfEncoding* mac = PdfEncodingFactory::GlobalMacRomanEncodingInstance();
    // GetCharCode returns the UTF-16 unit in big-endian byte order, so on a little-endian machine
    // 'A' reads as 0x4100. The exchange of the two bytes below turns that into 0x0041.
    const bool swapped = mac->GetCharCode('A') != 'A';  // big-endian in memory
    for (int code = mac->GetFirstChar(); code <= mac->GetLastChar(); ++code) {
      if (std::find(std::begin(kNotInPDFMacRoman), std::end(kNotInPDFMacRoman), code) != std::end(kNotInPDFMacRoman))
        continue;
      pdf_utf16be u = mac->GetCharCode(code);
      if (swapped) u = static_cast<pdf_utf16be>(((u & 0xff) << 8) | (u >> 8));
      if (u != 0) set.insert(u);
    }
    return set;
  }();
  return characters;
}

// A single character outside the set is enough to turn the whole text away from the Mac Roman
// font. An empty text counts as covered.
bool MacRomanCovers(const UTF32String& text) {
  const std::set<char32_t>& mac = MacRomanCharacters();
  for (auto c : text.Units())
    if (!mac.count(static_cast<char32_t>(c))) return false;
  return true;
}

// PoDoFo tells a font file's kind by its name: a Type 1 program only as ".pfb" or ".pfa".
bool PoDoFoTakes(const CachedPDFFont& font) {
  return font.fTechnology != Fonts::Type1 || File::HasExtension(font.fPath, UTF8String(".pfb")) ||
         File::HasExtension(font.fPath, UTF8String(".pfa"));
}

// PoDoFo writes a face's Mac Roman text only from a file it takes and describes as the
// kind it is: it would call a CFF-flavoured OpenType face TrueType and leave it out.
bool PoDoFoWritesMacRoman(const CachedPDFFont& font) { return PoDoFoTakes(font) && !font.fCFF; }

// True when some character needs a surrogate pair in UTF-16, such as U+1F600; U+FFFF still fits
// one unit.
bool BeyondUTF16Unit(const UTF32String& text) {
  for (auto c : text.Units())
    if (static_cast<char32_t>(c) > 0xFFFF) return true;
  return false;
}

// A Type 1 program as PDF embeds it: the clear text, the encrypted part in binary and
// the trailer, with their lengths; false when the bytes are not one.
bool Type1Program(const unsigned char* bytes, long size, std::string& program, long lengths[3]) {
  // Index 0 collects the clear text, 1 the encrypted part and 2 the trailer. Both branches below
  // fill these three, and the lengths are taken from them at the end.
  std::string parts[3];
  if (size >= 6 && bytes[0] == 0x80) {  // segments of a ".pfb"
    long at = 0;
    // Each segment starts with 0x80 and a type byte: 1 for text, 2 for binary, 3 for the end of
    // the file. The loop also ends without an error where the bytes run out or no further marker
    // follows.
    while (at + 2 <= size && bytes[at] == 0x80 && bytes[at + 1] != 3) {
      if (at + 6 > size) return false;
      const int type = bytes[at + 1];
      // The length is little-endian, so the bytes 34 12 00 00 mean 0x1234, or 4660. The top byte
      // is widened before its shift because 0x80 or more would not fit a signed int.
      const unsigned long length = bytes[at + 2] | (bytes[at + 3] << 8) | (bytes[at + 4] << 16) |
                                   (static_cast<unsigned long>(bytes[at + 5]) << 24);
      at += 6;
      // The length is compared with what is left rather than added to the position, so a huge
      // value cannot overflow the sum.
      if (length > static_cast<unsigned long>(size - at) || (type != 1 && type != 2)) return false;
      // Binary segments go to the encrypted part. Text goes to the clear part until some binary
      // has been seen and to the trailer after that, and several segments of one kind in a row are
      // joined.
      parts[type == 2 ? 1 : parts[1].empty() ? 0 : 2].append(reinterpret_cast<const char*>(bytes + at), length);
      at += static_cast<long>(length);
    }
  } else {  // one piece (".pfa", ".t1"): the encrypted part in hexadecimal digits or binary
    const std::string text(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
    std::size_t start = text.find("eexec");
    if (start == std::string::npos) return false;
    start += 5;
    // Exactly one line end or blank is skipped after the keyword. Skipping more could eat the
    // start of a binary part, whose first bytes may happen to look like white space.
    if (text.compare(start, 2, "\r\n") == 0)
      start += 2;
    else if (start < text.size() && std::isspace(static_cast<unsigned char>(text[start])))
      ++start;
    // Four hexadecimal digits at the start mark the part as hexadecimal; the Type 1 format
    // requires that a binary part does not begin that way. With fewer than four characters left it
    // is taken as binary.
    bool hex = start + 4 <= text.size();
    for (std::size_t i = start; hex && i < start + 4; ++i) hex = std::isxdigit(static_cast<unsigned char>(text[i]));
    std::size_t end = text.rfind("cleartomark");
    // Without a "cleartomark" after the encrypted part, everything up to the end of the file
    // counts as encrypted and the trailer stays empty.
    if (end == std::string::npos || end < start) {
      end = text.size();
    } else {  // back over the 512 zeros before it
      // Walks backwards over zeros and the line ends between them, so that the trailer begins with
      // the zeros. The count stops at 512 because an encrypted binary part may itself end in bytes
      // that look like '0'.
      int zeros = 0;
      while (end > start && zeros < 512) {
        const char c = text[end - 1];
        if (c == '0')
          ++zeros;
        else if (!std::isspace(static_cast<unsigned char>(c)))
          break;
        --end;
      }
    }
    parts[0] = text.substr(0, start);
    parts[2] = text.substr(end);
    if (!hex) parts[1] = text.substr(start, end - start);
    // Holds the first digit of a pair, or -1 when none is waiting. For "4A" the 4 is kept, then 4
    // * 16 + 10 gives the byte 74. White space may stand anywhere, even between the two digits.
    int high = -1;
    for (std::size_t i = start; hex && i < end; ++i) {
      const char c = text[i];
      if (std::isspace(static_cast<unsigned char>(c))) continue;
      if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
      const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10;
      if (high < 0) {
        high = digit;
      } else {
        parts[1] += static_cast<char>(high * 16 + digit);
        high = -1;
      }
    }
  }
  // A program needs its clear and its encrypted part; the trailer may be missing, in which case
  // its length is 0. The results are written only past this point, so a false return leaves the
  // caller's values untouched.
  if (parts[0].empty() || parts[1].empty()) return false;
  program = parts[0] + parts[1] + parts[2];
  for (int i = 0; i < 3; ++i) lengths[i] = static_cast<long>(parts[i].size());
  return true;
}

// The font's "CFF " table: the program of an OpenType font with PostScript outlines
// that is not CID-keyed; empty otherwise.
std::string CFFProgram(FT_Face face) {
  FT_Bool cid = 0;
  // A CID-keyed program picks its glyphs by number and has no glyph names, and names are what the
  // encodings written by WriteEncoded refer to.
  if (FT_Get_CID_Is_Internally_CID_Keyed(face, &cid) == 0 && cid) return std::string();
  FT_ULong length = 0;
  // With no buffer and a length of 0, FreeType only reports the size of the table; the second call
  // then fills a string of that size.
  if (FT_Load_Sfnt_Table(face, TTAG_CFF, 0, nullptr, &length) != 0 || length == 0) return std::string();
  std::string table(length, '\0');
  if (FT_Load_Sfnt_Table(face, TTAG_CFF, 0, reinterpret_cast<FT_Byte*>(table.data()), &length) != 0)
    return std::string();
  return table;
}

// OpenType's embedding rights (fsType): restricted (0x0002) unless preview and print
// (0x0004) or editable (0x0008) is given too; bitmaps only (0x0200) has no outlines.
bool MayEmbedForViewing(FT_UShort fsType) {
  // The bitmap bit wins over all others. Otherwise 0x0002 alone is refused, while 0x0006,
  // restricted together with preview and print, is allowed, and so is 0, which sets no
  // restriction.
  if (fsType & FT_FSTYPE_BITMAP_EMBEDDING_ONLY) return false;
  return !(fsType & FT_FSTYPE_RESTRICTED_LICENSE_EMBEDDING) ||
         (fsType & (FT_FSTYPE_PREVIEW_AND_PRINT_EMBEDDING | FT_FSTYPE_EDITABLE_EMBEDDING));
}

PdfObject Number(double v) {
  const double rounded = std::round(v);
  if (std::fabs(v - rounded) < 1e-9 && std::fabs(rounded) < 1e15) return PdfObject(static_cast<pdf_int64>(rounded));
  return PdfObject(v);
}

// A code's character for the ToUnicode map: UTF-16 in hexadecimal digits.
std::string UTF16Hex(char32_t c) {
  char buffer[16];
  if (c < 0x10000) {
    std::snprintf(buffer, sizeof buffer, "%04X", static_cast<unsigned>(c));
  } else {
    // U+1F600 leaves 0xF600 after the subtraction; its upper ten bits are 0x3D and its lower ten
    // 0x200, which gives D83DDE00.
    const unsigned v = static_cast<unsigned>(c) - 0x10000;
    std::snprintf(buffer, sizeof buffer, "%04X%04X", 0xD800 + (v >> 10), 0xDC00 + (v & 0x3FF));
  }
  return buffer;
}

// A code of one byte or two in hexadecimal digits.
std::string CodeHex(unsigned code, bool twoBytes) {
  // Code 10 gives 0A as one byte and 000A as two. The width must be the one the font reads its
  // codes with, or a reader would split the string at the wrong places.
  char hex[8];
  std::snprintf(hex, sizeof hex, twoBytes ? "%04X" : "%02X", code);
  return hex;
}

// The map from codes (of one byte or two) to their characters for text extraction.
std::string ToUnicodeMap(const std::vector<std::pair<unsigned, char32_t>>& codes, bool twoBytes) {
  std::string map = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                    "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                    "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n1 begincodespacerange\n<" +
                    CodeHex(0, twoBytes) + "> <" + CodeHex(twoBytes ? 0xFFFF : 0xFF, twoBytes) +
                    ">\nendcodespacerange\n";
  // The CMap format allows at most 100 entries in one bfchar block, so 250 codes are written as
  // blocks of 100, 100 and 50. With no codes no block is written.
  for (std::size_t first = 0; first < codes.size(); first += 100) {
    const std::size_t n = std::min<std::size_t>(100, codes.size() - first);
    map += std::to_string(n) + " beginbfchar\n";
    for (std::size_t i = first; i < first + n; ++i)
      map += "<" + CodeHex(codes[i].first, twoBytes) + "> <" + UTF16Hex(codes[i].second) + ">\n";
    map += "endbfchar\n";
  }
  return map + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

void SetStream(PdfObject* object, const std::string& bytes) {
  object->GetStream()->Set(bytes.data(), static_cast<pdf_long>(bytes.size()));
}

// Codes, widths, glyph names and characters written into the font and its map.
void WriteEncoded(GlyphFonts::Encoded& encoded) {
  // Runs again whenever DrawGlyphText has added characters, replacing the earlier entries and the
  // whole map. The code of a glyph is its index in the three lists, so they must stay equally
  // long: with three glyphs, LastChar is 2, Widths has three numbers and Differences is 0 followed
  // by three names.
  PdfDictionary& font = encoded.fFont->GetDictionary();
  font.AddKey("LastChar", PdfObject(static_cast<pdf_int64>(encoded.fGlyphNames.size()) - 1));
  PdfArray widths, differences;
  for (double w : encoded.fWidths) widths.push_back(Number(w));
  differences.push_back(PdfObject(static_cast<pdf_int64>(0)));
  for (const std::string& name : encoded.fGlyphNames) differences.push_back(PdfName(name));
  font.AddKey("Widths", widths);
  PdfDictionary encoding;
  encoding.AddKey("Type", PdfName("Encoding"));
  encoding.AddKey("Differences", differences);
  font.AddKey("Encoding", encoding);
  std::vector<std::pair<unsigned, char32_t>> codes;
  for (char32_t c : encoded.fCharacters) codes.emplace_back(static_cast<unsigned>(codes.size()), c);
  SetStream(encoded.fToUnicode, ToUnicodeMap(codes, false));
}

// High byte first, as font files store their numbers; bits above the lowest 16 are dropped.
void Put16(std::string& s, unsigned v) {
  s += static_cast<char>((v >> 8) & 0xFF);
  s += static_cast<char>(v & 0xFF);
}
void Put32(std::string& s, unsigned long v) {
  Put16(s, static_cast<unsigned>(v >> 16));
  Put16(s, static_cast<unsigned>(v & 0xFFFF));
}

// Adds the data up as big-endian 32-bit words, taking bytes past the end as 0: the bytes 00 01 00
// 00 02 give 0x00010000 + 0x02000000 = 0x02010000. The mask keeps the sum to 32 bits where
// unsigned long is wider.
unsigned long TableSum(const std::string& data) {
  unsigned long sum = 0;
  for (std::size_t i = 0; i < data.size(); i += 4) {
    unsigned long word = 0;
    for (std::size_t k = 0; k < 4; ++k)
      word = word << 8 | (i + k < data.size() ? static_cast<unsigned char>(data[i + k]) : 0);
    sum = (sum + word) & 0xFFFFFFFFul;
  }
  return sum;
}

// A TrueType program that holds the glyphs given (with the parts of composite ones) under
// their own ids and no outline for the others, with the tables a PDF reader draws from;
// empty when the bytes are not a program it can read.
std::string TrueTypeSubset(const unsigned char* bytes, long size, std::set<unsigned> glyphs) {
  // Reads outside the file give 0 instead of touching memory, so the checks below can work on
  // damaged data.
  const auto u16 = [&](long at) -> unsigned { return at >= 0 && at + 2 <= size ? bytes[at] << 8 | bytes[at + 1] : 0; };
  const auto u32 = [&](long at) -> unsigned long { return static_cast<unsigned long>(u16(at)) << 16 | u16(at + 2); };
  struct Table {
    long offset = 0, length = 0;
  };
  std::map<std::string, Table> tables;
  const long count = size >= 12 ? u16(4) : 0;
  // The header takes 12 bytes and each directory entry 16, so a font with 10 tables needs at least
  // 172 bytes before any table data.
  if (count == 0 || 12 + 16 * count > size) return std::string();
  for (long i = 0; i < count; ++i) {
    const long at = 12 + 16 * i;
    const long offset = static_cast<long>(u32(at + 8)), length = static_cast<long>(u32(at + 12));
    if (offset > size || length > size - offset) return std::string();
    tables[std::string(reinterpret_cast<const char*>(bytes + at), 4)] = Table{offset, length};
  }
  // Glyph outlines cannot be rebuilt without these tables. An OpenType font with PostScript
  // outlines has no "glyf" and ends here with an empty result, for which the caller embeds the
  // file as it is.
  for (const char* tag : {"head", "hhea", "hmtx", "maxp", "loca", "glyf"})
    if (!tables.count(tag)) return std::string();
  const Table head = tables["head"], loca = tables["loca"], glyf = tables["glyf"];
  // These lengths cover the fields read or overwritten below: the offset format at byte 50 of
  // "head" and the glyph count at byte 4 of "maxp".
  if (head.length < 54 || tables["maxp"].length < 6) return std::string();
  const bool longLoca = u16(head.offset + 50) != 0;
  const unsigned glyphCount = u16(tables["maxp"].offset + 4);
  // The offset table has one entry more than there are glyphs, because a glyph ends where the next
  // one starts.
  if (loca.length < (glyphCount + 1L) * (longLoca ? 4 : 2)) return std::string();
  // Gives where a glyph's data lies within "glyf", and false when that range is reversed or leaves
  // the table. Short offsets are stored halved, so the entries 10 and 25 mean bytes 20 to 50.
  const auto extent = [&](unsigned g, long& start, long& end) {
    start = longLoca ? static_cast<long>(u32(loca.offset + 4L * g)) : 2L * u16(loca.offset + 2L * g);
    end = longLoca ? static_cast<long>(u32(loca.offset + 4L * (g + 1))) : 2L * u16(loca.offset + 2L * (g + 1));
    return start <= end && end <= glyf.length;
  };
  // Glyph 0 is the one drawn for a missing character and has to be in every TrueType font.
  glyphs.insert(0);
  std::vector<unsigned> pending(glyphs.begin(), glyphs.end());
  // The work list reaches components of components. A glyph enters it only when newly added to the
  // set, so a composite that refers back to itself cannot keep the loop going.
  while (!pending.empty()) {
    const unsigned g = pending.back();
    pending.pop_back();
    long start = 0, end = 0;
    if (g >= glyphCount || !extent(g, start, end)) return std::string();
    // A glyph without the 10-byte header is empty, and a contour count of 0 or more marks a simple
    // one; neither has components. A composite stores a negative count, which is why the value is
    // read as signed.
    if (end - start < 10 || static_cast<int16_t>(u16(glyf.offset + start)) >= 0) continue;
    // A composite glyph: its components, each with its flags, id, offsets and scale.
    long at = glyf.offset + start + 10;
    // Flag 0x20 says that another component follows; starting with it set makes the loop read the
    // first one.
    for (unsigned flags = 0x20; flags & 0x20;) {
      if (at + 4 > glyf.offset + end) return std::string();
      flags = u16(at);
      if (glyphs.insert(u16(at + 2)).second) pending.push_back(u16(at + 2));
      // Flags and id take 4 bytes, the offsets 4 as words or 2 as bytes, and the scale 2, 4 or 8
      // if there is one. With flags 0x23 the step is 4 + 4 + 0 = 8 bytes.
      at += 4 + ((flags & 0x01) ? 4 : 2) + ((flags & 0x08) ? 2 : (flags & 0x40) ? 4 : (flags & 0x80) ? 8 : 0);
    }
  }
  // The map keeps the tables sorted by tag, the order the font directory needs. Adding entries to
  // a std::map does not move the others, so the two references below stay valid while further
  // tables are added.
  std::map<std::string, std::string> out;
  std::string& outlines = out["glyf"];
  std::string& offsets = out["loca"];
  // Every glyph gets an offset, kept or not, so ids do not shift; one left out has the same offset
  // as its successor and is thus empty. Keeping glyphs 0 and 2 of three, with 10 and 14 bytes,
  // gives the offsets 0, 12, 12 and 28.
  for (unsigned g = 0; g < glyphCount; ++g) {
    Put32(offsets, outlines.size());
    long start = 0, end = 0;
    if (glyphs.count(g) && extent(g, start, end)) {
      outlines.append(reinterpret_cast<const char*>(bytes + glyf.offset + start), static_cast<std::size_t>(end - start));
      outlines.resize((outlines.size() + 3) & ~std::size_t(3), '\0');
    }
  }
  Put32(offsets, outlines.size());
  // These are copied whole. The metrics still fit because the number and order of the glyphs are
  // unchanged, and the hinting tables are there for the instructions inside the kept outlines.
  // Those a font lacks are skipped.
  for (const char* tag : {"OS/2", "cmap", "cvt ", "fpgm", "head", "hhea", "hmtx", "maxp", "prep"})
    if (tables.count(tag))
      out[tag].assign(reinterpret_cast<const char*>(bytes + tables[tag].offset),
                      static_cast<std::size_t>(tables[tag].length));
  std::string& header = out["head"];
  // The field must be zero while the sums are taken, both the one for this table and the one for
  // the whole file.
  header.replace(8, 4, 4, '\0');  // the whole file's check sum, below
  // Needed because the new offset table is written with four bytes per entry even when the source
  // used two.
  header.replace(50, 2, std::string("\0\1", 2));  // long offsets
  // The directory header holds search values based on the largest power of two not above the table
  // count. For 10 tables that is 8, giving 128, 3 and 160 - 128 = 32.
  unsigned power = 1, log = 0;
  while (power * 2 <= out.size()) power *= 2, ++log;
  std::string font, body;
  Put32(font, 0x00010000);
  Put16(font, static_cast<unsigned>(out.size()));
  Put16(font, power * 16);
  Put16(font, log);
  Put16(font, static_cast<unsigned>(out.size()) * 16 - power * 16);
  // Table data starts right behind the directory, and the offsets written there count from the
  // beginning of the file.
  const std::size_t first = 12 + 16 * out.size();
  std::size_t headAt = 0;
  // The directory entry has to be written before the table is added to the body, while the body's
  // size is still this table's offset. The recorded length leaves out the padding that brings the
  // next table to a multiple of four.
  for (const auto& table : out) {  // in the order of their tags
    if (table.first == "head") headAt = first + body.size();
    font += table.first;
    Put32(font, TableSum(table.second));
    Put32(font, first + body.size());
    Put32(font, table.second.size());
    body += table.second;
    body.resize((body.size() + 3) & ~std::size_t(3), '\0');
  }
  font += body;
  std::string adjustment;
  // With this value in the "head" table the words of the whole file add up to 0xB1B0AFBA, as
  // TrueType asks. The subtraction may wrap around, and the mask brings it back to 32 bits.
  Put32(adjustment, (0xB1B0AFBAul - TableSum(font)) & 0xFFFFFFFFul);
  font.replace(headAt + 8, 4, adjustment);
  return font;
}

// Widths and characters of the glyphs a glyph-id font has drawn, and the program that
// holds them, written into it.
void WriteGlyphIds(GlyphIdFont& font, const CachedPDFFont& cached) {
  // The width list has the form id [width] for each glyph, so ids need not be consecutive: 36
  // [667] 40 [722].
  PdfArray widths;
  std::vector<std::pair<unsigned, char32_t>> codes;
  for (const auto& glyph : font.fGlyphs) {
    widths.push_back(PdfObject(static_cast<pdf_int64>(glyph.first)));
    PdfArray width;
    width.push_back(Number(glyph.second.first));
    widths.push_back(width);
    codes.emplace_back(glyph.first, glyph.second.second);
  }
  font.fDescendant->GetDictionary().AddKey("W", widths);
  SetStream(font.fToUnicode, ToUnicodeMap(codes, true));
  // The program is built anew from the original bytes with all glyphs drawn so far, since a subset
  // made for an earlier text lacks the new ones. If no subset can be made, the complete file goes
  // in.
  std::set<unsigned> glyphs;
  for (const auto& glyph : font.fGlyphs) glyphs.insert(glyph.first);
  std::string program = TrueTypeSubset(cached.fBytes.get(), cached.fSize, glyphs);
  if (program.empty()) program.assign(reinterpret_cast<const char*>(cached.fBytes.get()), cached.fSize);
  font.fFile->GetDictionary().AddKey("Length1", PdfObject(static_cast<pdf_int64>(program.size())));
  SetStream(font.fFile, program);
}

// A descriptor of a face's metrics, in thousandths of the size, without its program.
PdfObject* FaceDescriptor(PdfVecObjects& objects, FT_Face face) {
  PdfObject* descriptor = objects.CreateObject("FontDescriptor");
  PdfDictionary& d = descriptor->GetDictionary();
  // Both callers have made sure that units_per_EM is not 0. With 2048 units an ascender of 1900
  // becomes 928.
  const double k = 1000.0 / face->units_per_EM;
  d.AddKey("FontName", PdfName(FT_Get_Postscript_Name(face)));
  // The value 4 marks the font as symbolic, 1 as fixed width and 64 as italic, so an italic
  // fixed-width face gets 69.
  d.AddKey("Flags", PdfObject(static_cast<pdf_int64>(4 | (FT_IS_FIXED_WIDTH(face) ? 1 : 0) |
                                                     ((face->style_flags & FT_STYLE_FLAG_ITALIC) ? 64 : 0))));
  PdfArray box;
  for (FT_Pos v : {face->bbox.xMin, face->bbox.yMin, face->bbox.xMax, face->bbox.yMax})
    box.push_back(Number(std::round(v * k)));
  d.AddKey("FontBBox", box);
  double italicAngle = 0;
  PS_FontInfoRec info;
  // The "post" table stores the angle as a 16.16 fixed-point number, so -786432 is -12 degrees. A
  // Type 1 face has no such table and gives whole degrees; with neither source the angle stays 0.
  if (const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST)))
    italicAngle = post->italicAngle / 65536.0;
  else if (FT_Get_PS_Font_Info(face, &info) == 0)
    italicAngle = info.italic_angle;
  d.AddKey("ItalicAngle", Number(italicAngle));
  d.AddKey("Ascent", Number(std::round(face->ascender * k)));
  d.AddKey("Descent", Number(std::round(face->descender * k)));
  double capHeight = face->ascender * k;
  // The top of the unscaled 'H' is the cap height; a face without a usable one keeps the ascender.
  // The load replaces whatever glyph the face held before.
  if (FT_Load_Char(face, 'H', FT_LOAD_NO_SCALE) == 0 && face->glyph->metrics.height > 0)
    capHeight = (face->glyph->metrics.horiBearingY) * k;
  d.AddKey("CapHeight", Number(std::round(capHeight)));
  d.AddKey("StemV", PdfObject(static_cast<pdf_int64>(80)));
  return descriptor;
}

}  // namespace

// Documents are compared by address, so a font made in one document does not answer for another.
bool operator==(const FontEntry& a, const FontEntry& b) {
  return a.fDocument == b.fDocument && a.fDisplayName == b.fDisplayName && a.fEncoding == b.fEncoding &&
         a.fSubset == b.fSubset && a.fEmbed == b.fEmbed;
}

PDFCache::PDFCache() = default;
PDFCache::~PDFCache() = default;

PdfFont* FindOrCreatePdfFont(PDFCache& cache, PdfDocument& document, const UTFString<UTF8StringTraits>& displayName,
                             const UTFString<UTF8StringTraits>& fontPath, PdfTextEncoding encoding, bool subset,
                             bool embed) {
  // Only TrueType outlines are subset, and only for Unicode text.
  subset = subset && embed && encoding == PdfTextEncoding::kIdentity;
  // The key is made after the subset flag has been narrowed, so that requests differing only in a
  // flag with no effect share one font.
  const FontEntry entry{&document, displayName, encoding, subset, embed};
  // The search comes before the encoding is created, since a new identity encoding needs a font to
  // take ownership of it.
  for (const auto& known : cache.fPdfFonts)
    if (known.first == entry) return known.second;
  // The font deletes an identity encoding it was given; the Mac Roman one is shared.
  const PdfEncoding* pdfEncoding = encoding == PdfTextEncoding::kIdentity
                                       ? static_cast<const PdfEncoding*>(new PdfIdentityEncoding())
                                       : PdfEncodingFactory::GlobalMacRomanEncodingInstance();
  // PoDoFo's own cache tells fonts apart by name, style and encoding alone: an
  // unembedded font (the port's default) must not answer for an embedded one.
  const std::string name = displayName.Units() + (embed ? "" : " (not embedded)");
  PdfFont* font = subset ? document.CreateFontSubset(name.c_str(), false, false, false, pdfEncoding, fontPath.c_str())
                         : document.CreateFont(name.c_str(), false, false, false, pdfEncoding,
                                               PdfFontCache::eFontCreationFlags_None, embed, fontPath.c_str());
  // Thrown before the entry is stored, so a failed name is not remembered and the next request
  // tries again.
  if (!font) throw Formatting::Exception(UTF8String("Cannot find font named '^1'"), displayName);
  cache.fPdfFonts.emplace_back(entry, font);
  return font;
}

// ---------------------------------------------------------------------------

PDFGraphicsPortImpl::PDFGraphicsPortImpl(const GStateTracker& tracker, PdfDocument& document,
                                         std::shared_ptr<PdfPainter>& painter, PdfFont* defaultFont, PDFCache& cache,
                                         bool flipped)
    : fTracker(tracker), fDocument(document), fDefaultFont(defaultFont), fCache(cache), fFlipped(flipped) {
  // The bottom entry is the page's painter, with an opacity stack that starts at 1, fully opaque.
  // It is never popped by the end of a group, which leaves Top() something to return.
  fPainters.push_back(PainterState{painter, {1}});
  SetDefaults();
}

PDFGraphicsPortImpl::~PDFGraphicsPortImpl() {
  // Groups left open are finished so that their painters leave no open stream.
  while (!fActiveGroups.empty()) {
    // The painters are finished from the innermost outwards. Exceptions are swallowed because one
    // leaving a destructor would end the program.
    try {
      fActiveGroups.back().fPainter->FinishPage();
    } catch (...) {
    }
    fActiveGroups.pop_back();
  }
}

// Applied to every painter put on the stack, so a group's form starts with the same line styles
// and default font as the page.
void PDFGraphicsPortImpl::SetDefaults() {
  PdfPainter& p = Top();
  if (fDefaultFont) {
    fDefaultFont->SetFontSize(12);
    p.SetFont(fDefaultFont);
  }
  p.SetLineJoinStyle(ePdfLineJoinStyle_Miter);
  p.SetMiterLimit(static_cast<double>(kMiterLimit));
  p.SetLineCapStyle(ePdfLineCapStyle_Butt);
}

// There is one state object for each alpha in the cache, reused by page and groups alike. The
// cache owns it, and the pointer survives later additions because the map holds it through a
// unique_ptr.
PdfExtGState* PDFGraphicsPortImpl::Opacity(float alpha) {
  auto found = fCache.fOpacities.find(alpha);
  if (found != fCache.fOpacities.end()) return found->second.get();
  RequireTransparency(fDocument);
  auto state = std::make_unique<PdfExtGState>(&fDocument);
  state->SetStrokeOpacity(alpha);
  state->SetFillOpacity(alpha);
  state->SetBlendMode(ePdfBlendMode_Normal);
  return (fCache.fOpacities[alpha] = std::move(state)).get();
}

void PDFGraphicsPortImpl::SetOpacity(float alpha) {
  // The top of the stack mirrors the opacity in force in the current content, so an unchanged
  // alpha writes nothing. It is updated only after the painter has accepted the new state.
  float& current = fPainters.back().fOpacity.back();
  if (current == alpha) return;
  Top().SetExtGState(Opacity(alpha));
  current = alpha;
}

void PDFGraphicsPortImpl::set_source_rgba(float red, float green, float blue, float alpha) {
  // Has to come before the clamp, which would let a NaN alpha through. Colour is set for strokes
  // and fills together, because the port has a single source colour.
  RequireFinite({red, green, blue, alpha});
  const PdfColor color(static_cast<double>(red), static_cast<double>(green), static_cast<double>(blue));
  Top().SetStrokingColor(color);
  Top().SetColor(color);
  SetOpacity(std::clamp(alpha, 0.0f, 1.0f));
}

void PDFGraphicsPortImpl::set_line_width(float width) {
  RequireFinite({width});
  Top().SetStrokeWidth(static_cast<double>(width));
}
// A point that is not placed ends the sub-path there; a segment after it starts a new
// one, as a segment without a current point does in cairo.
void PDFGraphicsPortImpl::move_to(double x, double y) {
  // The two flags differ: fCurrentPoint says whether a segment can continue from here,
  // fPathWritten whether the painter holds any path to draw. A point that is not placed clears the
  // first and leaves the second alone.
  fCurrentPoint = GraphicsPortRules::Placed(x, y);
  if (!fCurrentPoint) return;
  Top().MoveTo(x, y);
  fPathWritten = true;
}
void PDFGraphicsPortImpl::line_to(double x, double y) {
  // After move_to(0, 0), a line to a point that is not placed and then line_to(10, 10), the
  // painter gets two moves and no line.
  if (!fCurrentPoint) return move_to(x, y);
  fCurrentPoint = GraphicsPortRules::Placed(x, y);
  if (fCurrentPoint) Top().LineTo(x, y);
}
void PDFGraphicsPortImpl::curve_to(double x1, double y1, double x2, double y2, double x3, double y3) {
  // A curve is dropped as a whole if one of its three points is not placed, and the next segment
  // starts a new sub-path.
  if (!GraphicsPortRules::Placed(x1, y1) || !GraphicsPortRules::Placed(x2, y2) || !GraphicsPortRules::Placed(x3, y3)) {
    fCurrentPoint = false;
    return;
  }
  // Without a current point the curve starts at its first control point, as in cairo.
  if (!fCurrentPoint) move_to(x1, y1);
  Top().CubicBezierTo(x1, y1, x2, y2, x3, y3);
}
void PDFGraphicsPortImpl::stroke() {
  // Nothing is written for an empty path. Both flags are cleared either way, since painting ends
  // the path in PDF.
  if (fPathWritten) Top().Stroke();
  fCurrentPoint = fPathWritten = false;
}
void PDFGraphicsPortImpl::fill() {
  // The argument false selects the nonzero winding rule rather than even-odd.
  if (fPathWritten) Top().Fill(false);
  fCurrentPoint = fPathWritten = false;
}

void PDFGraphicsPortImpl::transform(const GraphicsMatrix& m) {
  // The matrix is multiplied onto the one in force and can be undone only by a restore, so a bad
  // number has to be caught before it is written.
  RequireFinite({m.a, m.b, m.c, m.d, m.tx, m.ty});
  Top().SetTransformationMatrix(m.a, m.b, m.c, m.d, m.tx, m.ty);
}

void PDFGraphicsPortImpl::save() {
  Top().Save();
  // PDF's own save and restore cover the opacity too, so the mirrored value is pushed and popped
  // along with them. After alpha 0.5, save, alpha 1 and restore, both are back at 0.5, and setting
  // 0.5 again writes nothing.
  auto& opacity = fPainters.back().fOpacity;
  opacity.push_back(opacity.back());
}

void PDFGraphicsPortImpl::restore() {
  Top().Restore();
  auto& opacity = fPainters.back().fOpacity;
  // The last entry stays, because SetOpacity and save read the top of the stack without checking
  // for an empty one.
  if (opacity.size() > 1) opacity.pop_back();
}

// The lengths as the painter writes its coordinates, with phase 0 (the offset is not
// used). A dash whose lengths all round to 0 there, which PDF refuses, strokes solid:
// cairo draws so fine a dash as a line.
void PDFGraphicsPortImpl::set_dash(const std::vector<float>& dashes_points, float) {
  std::string dash;
  bool drawn = false;
  for (float length : dashes_points) {
    RequireFinite({length});
    // The test is made on the digits as written and not on the value: with 3 decimals 0.0004
    // becomes 0.000, which has no digit from 1 to 9 and counts as nothing drawn.
    const std::string written = PlainNumber(length, Top().GetPrecision());
    drawn = drawn || written.find_first_of("123456789") != std::string::npos;
    dash += (dash.empty() ? "[" : " ") + written;
  }
  // An empty list also ends here and resets the line to solid. Otherwise the lengths 3 and 1.5 at
  // 3 decimals give the pattern [3.000 1.500] 0.
  if (!drawn)
    Top().SetStrokeStyle(ePdfStrokeStyle_Solid);
  else
    Top().SetStrokeStyle(ePdfStrokeStyle_Custom, (dash + "] 0").c_str());
}

// Font, size and tracking write nothing by themselves; the text methods read them from the tracker
// at the moment of drawing.
void PDFGraphicsPortImpl::set_font_face(const UTFString<UTF8StringTraits>&) {}
void PDFGraphicsPortImpl::set_font_size(float) {}
void PDFGraphicsPortImpl::set_tracking(float) {}

void PDFGraphicsPortImpl::begin_transparency_group(float alpha) {
  const PdfRect page = fDocument.GetPage(0)->GetPageSize();
  // The form is later drawn under the matrix in force now, so its box must be given in those
  // coordinates. The inverse maps the corners of the page back into them.
  const GraphicsMatrix inverse = !fTracker.Current().fMatrix;
  const Vector2 p0 = inverse.Apply(Vector2(page.GetLeft(), page.GetBottom()));
  const Vector2 p1 = inverse.Apply(Vector2(page.GetLeft() + page.GetWidth(), page.GetBottom() + page.GetHeight()));
  RequireFinite({alpha, p0.x, p0.y, p1.x, p1.y});
  // A flipped matrix swaps the corners, and the box needs its lower left one first. On a 612 by
  // 792 page with the matrix 1 0 0 -1 0 792, the corners become (0, 792) and (612, 0), and the box
  // is 0 0 612 792.
  const PdfRect box(std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::fabs(p1.x - p0.x), std::fabs(p1.y - p0.y));
  auto form = std::make_unique<PdfXObject>(box, &fDocument);
  PdfDictionary group;
  group.AddKey(PdfName("S"), PdfName("Transparency"));
  form->GetObject()->GetDictionary().AddKey(PdfName("Group"), group);
  auto painter = std::make_shared<PdfPainter>();
  painter->SetPage(form.get());
  // The group refers to its form by a plain pointer; fForms owns the form and still holds it after
  // the group has been closed.
  fActiveGroups.push_back(ActiveGroup{form.get(), alpha, painter});
  fForms.push_back(std::move(form));
  // From here on Top() is the group's painter, so drawing calls go into the form until the group
  // ends. Its opacity starts at 1 again, independent of the page's.
  fPainters.push_back(PainterState{painter, {1}});
  SetDefaults();
}

void PDFGraphicsPortImpl::end_transparency_group() {
  if (fActiveGroups.empty()) return;
  // A copy, because removing the entry destroys it while its painter, form and alpha are still
  // needed.
  const ActiveGroup group = fActiveGroups.back();
  fActiveGroups.pop_back();
  // The form's content must be complete before the painter below refers to it.
  group.fPainter->FinishPage();
  fPainters.pop_back();
  PdfPainter& p = Top();
  // The group's alpha is set between save and restore and not through SetOpacity, so neither the
  // painter below nor its mirrored opacity changes.
  p.Save();
  p.SetExtGState(Opacity(group.fAlpha));
  p.DrawXObject(0, 0, group.fForm, 1, 1);
  p.Restore();
}

void PDFGraphicsPortImpl::show_text(double x, double y, const UTFString<UTF8StringTraits>& text) {
  if (!GraphicsPortRules::Placed(x, y)) return;
  if (!fFlipped) {
    DrawText(x, y, text);
    return;
  }
  // Mirror about the text's own origin so that it stands upright.
  Top().Save();
  // The matrix puts the text's origin at (x, y) and turns its y axis over: the local point (0, 10)
  // lands at (x, y - 10). That cancels the flip of the surrounding coordinates, and the text is
  // then drawn at (0, 0).
  Top().SetTransformationMatrix(1, 0, 0, -1, x, y);
  DrawText(0, 0, text);
  Top().Restore();
}

void PDFGraphicsPortImpl::DrawText(double x, double y, const UTFString<UTF8StringTraits>& text) {
  const auto& state = fTracker.Current();
  CachedPDFFont* cached = GetCachedPDFFont(state.fFontFace);
  if (!cached) throw Formatting::Exception(UTF8String("Cannot find font named '^1'"), state.fFontFace);
  // CFF faces do not get here as identity fonts, because CachedFont clears fCanEmbed for them;
  // they take the second branch below.
  const bool identity = cached->fTechnology == Fonts::SFNT && cached->fCanEmbed;
  UTF32String characters;
  // Text that cannot be converted skips both special routes and goes to the PoDoFo font as it is.
  const bool converted = characters.ConvertFrom(DrawableText(text)) == conversionOK;
  if (identity) {
    // PoDoFo's Unicode fonts look a text up by UTF-16 units: a character beyond them
    // is written in a font of the face's glyph ids.
    if (converted && BeyondUTF16Unit(characters)) {
      RequireFinite({state.fFontSize, state.fTracking});
      // When the face gives no glyph-id font, as with a font collection, the text falls through to
      // the PoDoFo font below.
      if (GlyphIdFont* font = GetGlyphIdFont(*cached)) return DrawGlyphIdText(*font, *cached, x, y, characters);
    }
  } else if (converted && !(PoDoFoWritesMacRoman(*cached) && MacRomanCovers(characters))) {
    // Text beyond Mac Roman as readers read it, or in a program PoDoFo does not write,
    // is written in further fonts of the face's program; where the face gives none, as
    // its glyphs' outlines.
    RequireFinite({state.fFontSize, state.fTracking});
    if (GlyphFonts* glyphs = GetGlyphFonts(*cached)) return DrawGlyphText(*glyphs, *cached, x, y, characters);
    // Outlines carry the face's shapes into the document just as embedding does, so they are held
    // to the same rights. A face that forbids it falls through to the Mac Roman font.
    if (MayEmbedForViewing(FT_Get_FSType_Flags(cached->fFace.get())))
      return DrawOutlines(*cached, x, y, characters);
  }
  PdfFont* font = FindOrCreatePdfFont(fCache, fDocument, cached->fDisplayName, cached->fPath,
                                      identity ? PdfTextEncoding::kIdentity : PdfTextEncoding::kMacRoman,
                                      cached->fMaySubset, cached->fCanEmbed);
  const float size = state.fFontSize;
  RequireFinite({size, state.fTracking});
  // The font object is shared by all texts in that face, so its size is set before each use and
  // must not be relied on afterwards.
  font->SetFontSize(size);
  // PoDoFo keeps character spacing as a float in percent of the size, which overflows
  // for a large tracking over a small size: the tracking is written as it is instead.
  font->SetFontCharSpace(0);
  PdfPainter& p = Top();
  p.SetFont(font);
  p.BeginText(x, y);
  if (state.fTracking != 0) p.GetCanvas()->Append(PlainNumber(state.fTracking, p.GetPrecision()) + " Tc\n");
  p.AddText(PdfString(reinterpret_cast<const pdf_utf8*>(DrawableText(text).c_str())));
  p.EndText();
}

// Returns the face's set of one-byte fonts, creating the descriptor on first use; the fonts
// themselves come with the first characters in DrawGlyphText. Null means that the face has no
// glyph names or no program that fits, and such a result is not cached.
GlyphFonts* PDFGraphicsPortImpl::GetGlyphFonts(CachedPDFFont& cached) {
  const std::string& key = cached.fPostScriptName.Units();
  auto found = fCache.fGlyphFonts.find(key);
  if (found != fCache.fGlyphFonts.end()) return found->second.get();
  FT_Face face = cached.fFace.get();
  if (!FT_HAS_GLYPH_NAMES(face) || face->units_per_EM == 0) return nullptr;
  std::string program;
  long lengths[3] = {0, 0, 0};
  const bool cff = cached.fTechnology == Fonts::SFNT && cached.fCFF;
  if (cached.fTechnology == Fonts::Type1) {
    if (!Type1Program(cached.fBytes.get(), cached.fSize, program, lengths)) return nullptr;
  } else if (cff) {
    program = CFFProgram(face);
    if (program.empty()) return nullptr;
  } else {
    return nullptr;
  }
  auto fonts = std::make_unique<GlyphFonts>();
  // The descriptor of the Type 1 font PoDoFo embeds for Mac Roman text, so that the
  // document holds the program once.
  if (cached.fTechnology == Fonts::Type1 && PoDoFoTakes(cached) && cached.fCanEmbed) {
    // Asking for the Mac Roman font creates it if no text has used it yet. Its descriptor is taken
    // over only when it really holds a program; otherwise a separate one is built below.
    PdfFont* mac = FindOrCreatePdfFont(fCache, fDocument, cached.fDisplayName, cached.fPath,
                                       PdfTextEncoding::kMacRoman, cached.fMaySubset, true);
    PdfObject* shared = mac->GetObject()->GetIndirectKey("FontDescriptor");
    if (shared && shared->IsDictionary() && shared->GetDictionary().HasKey("FontFile")) {
      fonts->fDescriptor = shared;
      return (fCache.fGlyphFonts[key] = std::move(fonts)).get();
    }
  }
  PdfVecObjects& objects = *fDocument.GetObjects();
  PdfObject* descriptor = FaceDescriptor(objects, face);
  PdfDictionary& d = descriptor->GetDictionary();
  // Embedded unless its rights forbid it: a document to view and print may hold a face
  // that allows no more than that; a face that forbids embedding is named only.
  if (MayEmbedForViewing(FT_Get_FSType_Flags(face))) {
    PdfObject* file = objects.CreateObject();
    SetStream(file, program);
    if (cff) {
      file->GetDictionary().AddKey("Subtype", PdfName("Type1C"));
    } else {
      // A reader needs the sizes of the clear, encrypted and trailing parts to take the Type 1
      // program apart; they are the lengths Type1Program returned. A CFF program is marked by its
      // subtype instead.
      for (int i = 0; i < 3; ++i)
        file->GetDictionary().AddKey(PdfName("Length" + std::to_string(i + 1)),
                                     PdfObject(static_cast<pdf_int64>(lengths[i])));
    }
    d.AddKey(cff ? "FontFile3" : "FontFile", file->Reference());
  }
  fonts->fDescriptor = descriptor;
  return (fCache.fGlyphFonts[key] = std::move(fonts)).get();
}

void PDFGraphicsPortImpl::DrawGlyphText(GlyphFonts& fonts, CachedPDFFont& cached, double x, double y,
                                        const UTF32String& characters) {
  // Works in three steps: give every new character a code, rewrite the fonts that gained one, then
  // join the codes into runs. Codes once given never change, so text written earlier stays valid
  // when a font grows.
  FT_Face face = cached.fFace.get();
  const double k = 1000.0 / face->units_per_EM;
  std::vector<std::pair<std::size_t, unsigned char>> codes;
  std::set<std::size_t> changed;
  for (auto u : characters.Units()) {
    const char32_t c = static_cast<char32_t>(u);
    auto found = fonts.fCodes.find(c);
    if (found == fonts.fCodes.end()) {
      // The glyph the raster ports draw for it: its own, else the face's ".notdef".
      const FT_UInt glyph = FT_Get_Char_Index(face, c);
      // A name that cannot be read or is empty falls back to ".notdef". The code still belongs to
      // the character, so the text can be extracted even where no proper glyph is drawn.
      char name[128] = ".notdef";
      if (glyph != 0 && (FT_Get_Glyph_Name(face, glyph, name, sizeof name) != 0 || !name[0]))
        std::strcpy(name, ".notdef");
      double width = 0;
      if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE) == 0) width = face->glyph->metrics.horiAdvance * k;
      // One byte addresses 256 glyphs, so a full font is followed by a new one on the same
      // descriptor. The 300th distinct character gets code 43 in the second font.
      if (fonts.fFonts.empty() || fonts.fFonts.back().fGlyphNames.size() == 256) {
        GlyphFonts::Encoded encoded;
        PdfVecObjects& objects = *fDocument.GetObjects();
        encoded.fFont = objects.CreateObject("Font");
        encoded.fToUnicode = objects.CreateObject();
        PdfDictionary& f = encoded.fFont->GetDictionary();
        f.AddKey("Subtype", PdfName("Type1"));
        f.AddKey("BaseFont", PdfName(FT_Get_Postscript_Name(face)));
        f.AddKey("FirstChar", PdfObject(static_cast<pdf_int64>(0)));
        f.AddKey("FontDescriptor", fonts.fDescriptor->Reference());
        f.AddKey("ToUnicode", encoded.fToUnicode->Reference());
        fonts.fFonts.push_back(std::move(encoded));
      }
      GlyphFonts::Encoded& last = fonts.fFonts.back();
      // The code is the number of names so far and must be taken before the name is added.
      const std::pair<std::size_t, unsigned char> code(fonts.fFonts.size() - 1,
                                                       static_cast<unsigned char>(last.fGlyphNames.size()));
      last.fGlyphNames.push_back(name);
      last.fWidths.push_back(width);
      last.fCharacters.push_back(c);
      changed.insert(code.first);
      found = fonts.fCodes.emplace(c, code).first;
    }
    codes.push_back(found->second);
  }
  // Done once per font after the loop, so a text with many new characters does not rewrite the
  // same dictionary for each of them.
  for (std::size_t i : changed) WriteEncoded(fonts.fFonts[i]);

  std::vector<std::pair<PdfObject*, std::string>> runs;
  // Neighbouring codes in the same font are joined: code 5 and 6 of the first font followed by 0
  // of the second give the runs 0506 and 00.
  for (const auto& code : codes) {
    PdfObject* font = fonts.fFonts[code.first].fFont;
    if (runs.empty() || runs.back().first != font) runs.emplace_back(font, std::string());
    runs.back().second += CodeHex(code.second, false);
  }
  WriteRuns(x, y, runs);
}

// Writes all runs as one text object. There is a single starting position, and each run continues
// where the one before it ended. The codes must already be in hexadecimal and of the width the
// run's font expects.
void PDFGraphicsPortImpl::WriteRuns(double x, double y, const std::vector<std::pair<PdfObject*, std::string>>& runs) {
  const auto& state = fTracker.Current();
  PdfPainter& p = Top();
  const std::streamsize precision = p.GetPrecision();
  // The tracking is written even when it is 0, because character spacing belongs to the graphics
  // state and outlasts a text object.
  std::string out = "BT\n" + PlainNumber(state.fTracking, precision) + " Tc\n" + PlainNumber(x, precision) + " " +
                    PlainNumber(y, precision) + " Td\n";
  for (const auto& run : runs) {
    // The resource name is made from the font's object number, so a font has the same name
    // wherever it is used and two fonts cannot collide. It is registered with the top painter's
    // canvas, which inside a group is the form.
    const PdfName id("VrmG" + std::to_string(run.first->Reference().ObjectNumber()));
    p.GetPage()->AddResource(id, run.first->Reference(), PdfName("Font"));
    out += "/" + id.GetName() + " " + PlainNumber(state.fFontSize, precision) + " Tf\n<" + run.second + "> Tj\n";
  }
  p.GetCanvas()->Append(out + "ET\n");
}

// Sets up the objects of a two-byte font and caches them by the face's name. Widths, character map
// and program are still missing at this point; WriteGlyphIds fills them in once DrawGlyphIdText
// has recorded glyphs.
GlyphIdFont* PDFGraphicsPortImpl::GetGlyphIdFont(CachedPDFFont& cached) {
  const std::string& key = cached.fPostScriptName.Units();
  auto found = fCache.fGlyphIdFonts.find(key);
  if (found != fCache.fGlyphIdFonts.end()) return found->second.get();
  FT_Face face = cached.fFace.get();
  // A font collection's program is not one font's.
  if (face->units_per_EM == 0 || cached.fSize < 4 || std::memcmp(cached.fBytes.get(), "ttcf", 4) == 0) return nullptr;
  PdfVecObjects& objects = *fDocument.GetObjects();
  auto font = std::make_unique<GlyphIdFont>();
  font->fFont = objects.CreateObject("Font");
  font->fDescendant = objects.CreateObject("Font");
  font->fToUnicode = objects.CreateObject();
  const PdfName name(FT_Get_Postscript_Name(face));
  PdfDictionary& f = font->fFont->GetDictionary();
  f.AddKey("Subtype", PdfName("Type0"));
  f.AddKey("BaseFont", name);
  // Identity-H takes each two-byte code as a CID, and the identity map below takes the CID as the
  // glyph id. A code is therefore the glyph id itself, which is why TrueTypeSubset must not
  // renumber glyphs.
  f.AddKey("Encoding", PdfName("Identity-H"));
  PdfArray descendants;
  descendants.push_back(font->fDescendant->Reference());
  f.AddKey("DescendantFonts", descendants);
  f.AddKey("ToUnicode", font->fToUnicode->Reference());
  PdfDictionary& cid = font->fDescendant->GetDictionary();
  cid.AddKey("Subtype", PdfName("CIDFontType2"));
  cid.AddKey("BaseFont", name);
  PdfDictionary system;
  system.AddKey("Registry", PdfString("Adobe"));
  system.AddKey("Ordering", PdfString("Identity"));
  system.AddKey("Supplement", PdfObject(static_cast<pdf_int64>(0)));
  cid.AddKey("CIDSystemInfo", system);
  cid.AddKey("CIDToGIDMap", PdfName("Identity"));
  PdfObject* descriptor = FaceDescriptor(objects, face);
  font->fFile = objects.CreateObject();
  descriptor->GetDictionary().AddKey("FontFile2", font->fFile->Reference());
  cid.AddKey("FontDescriptor", descriptor->Reference());
  return (fCache.fGlyphIdFonts[key] = std::move(font)).get();
}

void PDFGraphicsPortImpl::DrawGlyphIdText(GlyphIdFont& font, CachedPDFFont& cached, double x, double y,
                                          const UTF32String& characters) {
  FT_Face face = cached.fFace.get();
  const double k = 1000.0 / face->units_per_EM;
  std::string codes;
  bool changed = false;
  for (auto u : characters.Units()) {
    const char32_t c = static_cast<char32_t>(u);
    // The glyph the raster ports draw for it: its own, else the face's ".notdef".
    const FT_UInt glyph = FT_Get_Char_Index(face, c);
    // Glyphs are recorded by id, so when two characters share a glyph, the first one drawn
    // supplies the character for text extraction.
    if (!font.fGlyphs.count(glyph)) {
      double width = 0;
      if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE) == 0) width = face->glyph->metrics.horiAdvance * k;
      font.fGlyphs.emplace(glyph, std::make_pair(width, c));
      changed = true;
    }
    codes += CodeHex(glyph, true);
  }
  // Rebuilding the program costs a pass over the whole font, so it is left out when the text
  // brings no new glyph.
  if (changed) WriteGlyphIds(font, cached);
  WriteRuns(x, y, {{font.fFont, codes}});
}

namespace {

// FreeType's outline of a glyph as a painter's path; quadratic segments become cubic.
struct OutlineWriter {
  PdfPainter& painter;
  // The end of the previous segment; FreeType passes a segment's control and end points but not
  // its start, which Conic needs.
  FT_Vector last{0, 0};
  static OutlineWriter& Of(void* user) { return *static_cast<OutlineWriter*>(user); }
  static int Move(const FT_Vector* to, void* user) {
    Of(user).painter.MoveTo(to->x, to->y);
    Of(user).last = *to;
    return 0;
  }
  static int Line(const FT_Vector* to, void* user) {
    Of(user).painter.LineTo(to->x, to->y);
    Of(user).last = *to;
    return 0;
  }
  static int Conic(const FT_Vector* control, const FT_Vector* to, void* user) {
    const FT_Vector from = Of(user).last;
    // Each cubic control point lies two thirds of the way from an end point to the quadratic one.
    // From (0, 0) over (30, 60) to (60, 0) they are (20, 40) and (40, 40).
    Of(user).painter.CubicBezierTo(from.x + 2.0 / 3 * (control->x - from.x), from.y + 2.0 / 3 * (control->y - from.y),
                                   to->x + 2.0 / 3 * (control->x - to->x), to->y + 2.0 / 3 * (control->y - to->y),
                                   to->x, to->y);
    Of(user).last = *to;
    return 0;
  }
  static int Cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    Of(user).painter.CubicBezierTo(c1->x, c1->y, c2->x, c2->y, to->x, to->y);
    Of(user).last = *to;
    return 0;
  }
};

}  // namespace

void PDFGraphicsPortImpl::DrawOutlines(CachedPDFFont& cached, double x, double y, const UTF32String& characters) {
  FT_Face face = cached.fFace.get();
  if (face->units_per_EM == 0) return;
  const auto& state = fTracker.Current();
  // Outlines and advances are loaded in font units, and this factor takes them to the text size:
  // 12 points over 1000 units give 0.012.
  const double scale = state.fFontSize / face->units_per_EM;
  PdfPainter& p = Top();
  OutlineWriter writer{p};
  const FT_Outline_Funcs funcs{&OutlineWriter::Move, &OutlineWriter::Line, &OutlineWriter::Conic,
                               &OutlineWriter::Cubic, 0, 0};
  double pen = 0;
  for (auto c : characters.Units()) {
    const FT_UInt glyph = FT_Get_Char_Index(face, static_cast<FT_ULong>(c));
    // A glyph that fails to load is left out and does not move the pen.
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) continue;
    const FT_GlyphSlot slot = face->glyph;
    // A glyph without contours, such as a space, draws nothing but still moves the pen below.
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE && slot->outline.n_contours > 0) {
      // Saving and restoring around each glyph keeps the scaling matrices from multiplying up.
      p.Save();
      p.SetTransformationMatrix(scale, 0, 0, scale, x + pen, y);
      FT_Outline_Decompose(&slot->outline, &funcs, &writer);
      p.Fill((slot->outline.flags & FT_OUTLINE_EVEN_ODD_FILL) != 0);
      p.Restore();
    }
    // An advance of 500 units at the scale 0.012 with a tracking of 1 moves the pen by 7.
    pen += slot->metrics.horiAdvance * scale + state.fTracking;
  }
}

CachedPDFFont* PDFGraphicsPortImpl::GetCachedPDFFont(const UTFString<UTF8StringTraits>& postScriptName) {
  return CachedFont(fCache, postScriptName);
}

// Gives a plain, unembedded Mac Roman font for a display name, or null when the face cannot be
// found or PoDoFo cannot write it as Mac Roman. SetDefaults accepts the null and then sets no
// font.
PdfFont* DefaultPdfFont(PDFCache& cache, PdfDocument& document, const UTFString<UTF8StringTraits>& displayName) {
  const UTF8String psName = Fonts::DisplayNameToPSName(displayName);
  const CachedPDFFont* cached = psName.empty() ? nullptr : CachedFont(cache, psName);
  if (!cached || !PoDoFoWritesMacRoman(*cached)) return nullptr;
  return FindOrCreatePdfFont(cache, document, displayName, cached->fPath, PdfTextEncoding::kMacRoman, false, false);
}

// Loads a face together with its file and what may be done with it, once per requested name. Each
// failure returns null without leaving an entry, so a later call looks the name up again.
CachedPDFFont* CachedFont(PDFCache& cache, const UTFString<UTF8StringTraits>& postScriptName) {
  auto found = cache.fFonts.find(postScriptName.Units());
  if (found != cache.fFonts.end()) return found->second.get();
  // The face the raster ports draw the name with, read from its file.
  Fonts::DrawnFace drawn;
  long size = 0;
  unsigned char* raw = nullptr;
  try {
    drawn = Fonts::FaceForPSName(postScriptName);
    raw = Fonts::ReadFontFile(drawn.fPath, size);
  } catch (const std::exception&) {
    return nullptr;
  }
  if (!raw) return nullptr;
  const UTFString<UTF8StringTraits>& name = drawn.fPSName;
  auto record = std::make_shared<CachedPDFFont>();
  // The record takes over the buffer before anything else can return or throw. FreeType reads a
  // memory face from these bytes while it is in use, so they must live as long as the face does.
  record->fBytes = std::shared_ptr<const unsigned char[]>(raw, std::default_delete<const unsigned char[]>());
  record->fSize = size;
  // Index -1 makes FreeType report only how many faces the file holds; a collection has several,
  // which the loop then compares by PostScript name.
  Fonts::FreeTypeFace probe = Fonts::OpenMemoryFace(record->fBytes, size, -1);
  const long faces = probe ? probe->num_faces : 0;
  for (long i = 0; i < faces && !record->fFace; ++i) {
    Fonts::FreeTypeFace face = Fonts::OpenMemoryFace(record->fBytes, size, i);
    // The comparison is with the name of the face actually drawn, which may differ from the one
    // asked for.
    const char* faceName = face ? FT_Get_Postscript_Name(face.get()) : nullptr;
    if (faceName && name.Units() == faceName) record->fFace = face;
  }
  if (!record->fFace) return nullptr;
  // Every character lookup here passes a Unicode value, so a face without a Unicode character map
  // is of no use.
  if (FT_Select_Charmap(record->fFace.get(), FT_ENCODING_UNICODE) != 0) return nullptr;
  FT_FaceRec_* face = record->fFace.get();
  // The requested name, the same as the cache key, also serves as the key of the two hand-built
  // font caches.
  record->fPostScriptName = postScriptName;
  record->fCanEmbed = Fonts::CanEmbed(face);
  record->fMaySubset = record->fCanEmbed;
  record->fTechnology = Fonts::GetTechnology(face);
  record->fDisplayName = drawn.fDisplayName;
  record->fPath = drawn.fPath;
  switch (record->fTechnology) {
    case Fonts::Type1:
    case Fonts::CIDKeyed:
      break;
    case Fonts::SFNT:
      // "OTTO" marks PostScript outlines. Clearing fCanEmbed keeps PoDoFo from embedding the file;
      // GetGlyphFonts checks the face's rights itself and embeds the CFF table on its own.
      if (size >= 4 && std::memcmp(raw, "OTTO", 4) == 0) {
        record->fCFF = true;
        record->fCanEmbed = false;
        record->fMaySubset = false;
      }
      break;
    default:
      return nullptr;
  }
  // Taken before the move empties the local pointer. The cache then owns the record, and the
  // result is valid as long as the entry stays.
  CachedPDFFont* result = record.get();
  cache.fFonts[postScriptName.Units()] = std::move(record);
  return result;
}

PDFGraphicsPort::PDFGraphicsPort(PdfDocument& document, std::shared_ptr<PdfPainter>& painter, PdfFont* defaultFont,
                                 PDFCache& cache, bool flipped)
    : fTracker(GStateTracker::GState::Default()), fImpl(fTracker, document, painter, defaultFont, cache, flipped) {
  // The drawing part holds a reference to the tracker and reads font, size, tracking and matrix
  // from it, so calls must reach both.
  AddImpl(&fTracker);
  AddImpl(&fImpl);
}
