/*
 * Keeps two tables, PostScript name to font entry and display name to PostScript name, and answers
 * font queries from them. Lookups first call Rebuild, which does nothing unless the rebuild flag
 * is set, and then read under the reader lock. Rebuild collects entries from the installed
 * enumerator or from fontconfig, keeps those FreeType confirms, and publishes tables, default font
 * and library together under the writer lock. A PostScript name missing from the tables is passed
 * to fontconfig, whose match stands in for it. The rest opens FreeType faces that keep their
 * library alive, classifies them, and works out which encodings suit a face or a run of text.
 */
#include "FontHandling.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CID_H

#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>

#include "File.h"
#include "Formatting.h"
#include "ThreadStuff.h"

namespace Fonts {

typedef std::unordered_map<std::string, std::string, UTF8StringHash> DisplayDict;

namespace {

// The tables, the default font, the library and its flag are replaced under the writer side of
// lockForReadWrite and read under its reader side.
PSDict gPSDict;
DisplayDict gDisplayNameToPSName;
UTF8String gDefaultFont;
reader_writer_lock lockForReadWrite;
// Starts true so that the first lookup builds the tables. It is atomic because Rebuild tests it
// before taking any lock.
std::atomic<bool> gRebuildFlag{true};
FreeTypeLibrary gFreeTypeLibrary;  // the current library; faces hold their own reference
bool gFreeTypeInited = false;

// FreeType faces of one library may not be created or destroyed concurrently.
std::mutex gFaceMutex;

std::mutex gEnumeratorMutex;
FontEnumerator gEnumerator;

std::mutex gConfigurationMutex;
std::string gConfiguration;  // read in place of fontconfig's file when not empty

constexpr long kMaxBinarySize = 50000000;
// Rebuild skips a font file whose path has this many bytes or more.
constexpr std::size_t kMaxPathLength = 9182;
constexpr std::size_t kMaxNameBytes = 4095;

// Codes 0 to 4 concern a named font and 5 to 8 the font system as a whole; the two Error
// constructors each accept only their own range and say "Unknown error" for the other.
const char* ErrorText(Errors code) {
  switch (code) {
    case 0: return "The PostScript name is too long";
    case 1: return "Unable to make the font or a substitute";
    case 2: return "Reported length differs from read length";
    case 3: return "The temp font to be deleted doesn't exist";
    case 4: return "The font of that name does not exist";
    case 5: return "Could not make font context";
    case 6: return "Could not iterate fonts";
    case 7: return "Unknown error while iterating over fonts";
    case 8: return "Cannot get name of font";
    default: return "Unknown error";
  }
}

// Returns an empty pointer when FreeType can't start, which callers must test. The deleter shuts
// the library down when the last holder lets go, and each face from OpenFace or OpenMemoryFace is
// such a holder.
FreeTypeLibrary MakeLibrary() {
  FT_Library raw = nullptr;
  if (FT_Init_FreeType(&raw) != 0) return FreeTypeLibrary();
  return FreeTypeLibrary(raw, [](FT_LibraryRec_* lib) { FT_Done_FreeType(lib); });
}

// Opening the file, rather than only asking for its status, also proves that this process may read
// it.
bool FileOpensAndIsNotEmpty(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  struct stat st;
  const bool nonEmpty = fstat(fileno(f), &st) == 0 && st.st_size > 0;
  std::fclose(f);
  return nonEmpty;
}

// Text of a fontconfig value: invalid UTF-8 becomes "?", at most 4095 bytes.
std::string CleanName(const FcChar8* text) {
  std::string in(reinterpret_cast<const char*>(text));
  std::string out;
  const UTF8* p = reinterpret_cast<const UTF8*>(in.data());
  const UTF8* end = p + in.size();
  while (p < end) {
    // The lead byte gives the sequence length: 0xE2 >> 4 is 14, so 3 bytes. A stray continuation
    // byte such as 0x82 fits no case and gives 0.
    std::size_t len = (*p < 0x80) ? 1 : (*p >> 5) == 6 ? 2 : (*p >> 4) == 14 ? 3 : (*p >> 3) == 30 ? 4 : 0;
    if (len == 0 || p + len > end || !isLegalUTF8Sequence(p, p + len)) {
      out += '?';
      // Only one byte is skipped, so decoding picks up again at the next valid lead byte. A name
      // cut off after 0xE2 0x82 therefore ends in two "?".
      ++p;
      continue;
    }
    // Stops before a character that would not fit whole, so no sequence is split at the limit.
    if (out.size() + len > kMaxNameBytes) break;
    out.append(reinterpret_cast<const char*>(p), len);
    p += len;
  }
  // The "?" branch does not test the limit, so only "?" bytes can lie beyond it and this cut can't
  // split a character.
  if (out.size() > kMaxNameBytes) out.resize(kMaxNameBytes);
  return out;
}

FontFormat FormatOf(FcPattern* font) {
  FcBool scalable = FcFalse;
  // A font marked as not scalable counts as a bitmap whatever its format string says; a font
  // without the property goes on to the format test.
  if (FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) == FcResultMatch && !scalable) return kFormatBitmap;
  FcChar8* format = nullptr;
  if (FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch) return kFormatUnrecognized;
  const std::string f(reinterpret_cast<const char*>(format));
  if (f == "CFF") return kFormatOpenTypePostScript;
  if (f == "TrueType") return kFormatOpenTypeTrueType;
  if (f == "Type 1" || f == "CID Type 1") return kFormatPostScript;
  if (f == "PCF" || f == "BDF" || f == "Windows FNT") return kFormatBitmap;
  return kFormatUnrecognized;
}

// fontconfig's configuration with its fonts, as set or from its file; null when none loads.
FcConfig* LoadConfiguration() {
  std::string text;
  {
    // The text is copied so that the slow parsing below runs without the lock.
    std::lock_guard<std::mutex> lock(gConfigurationMutex);
    text = gConfiguration;
  }
  // On either path the configuration belongs to the caller, who must release it with
  // FcConfigDestroy.
  if (text.empty()) return FcInitLoadConfigAndFonts();
  FcConfig* config = FcConfigCreate();
  if (config && FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(text.c_str()), FcTrue) &&
      FcConfigBuildFonts(config))
    return config;
  if (config) FcConfigDestroy(config);
  return nullptr;
}

bool IsSFNTFormat(FontFormat f) { return f == kFormatOpenTypePostScript || f == kFormatOpenTypeTrueType || f == kFormatTrueType; }

void EnumerateWithFontconfig(PSDict& table) {
  FcConfig* config = LoadConfiguration();
  if (!config) throw Error(kCannotIterateFonts);
  // A pattern without properties matches every font; the object set names the properties that the
  // listed fonts carry.
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FULLNAME, FC_POSTSCRIPT_NAME, FC_FILE, FC_WEIGHT,
                                          FC_SLANT, FC_FONTFORMAT, FC_SCALABLE, FC_VARIABLE, nullptr);
  FcFontSet* set = (pattern && objects) ? FcFontList(config, pattern, objects) : nullptr;
  if (objects) FcObjectSetDestroy(objects);
  if (pattern) FcPatternDestroy(pattern);
  if (!set) {
    FcConfigDestroy(config);
    throw Error(kCannotIterateFonts);
  }
  table.reserve(static_cast<std::size_t>(set->nfont));
  for (int i = 0; i < set->nfont; ++i) {
    FcPattern* font = set->fonts[i];
    FcBool variable = FcFalse;
    // Skips the patterns that fontconfig marks as variable.
    if (FcPatternGetBool(font, FC_VARIABLE, 0, &variable) == FcResultMatch && variable) continue;
    FcChar8 *display = nullptr, *family = nullptr, *psName = nullptr, *file = nullptr, *style = nullptr;
    // The strings belong to the pattern and go with the font set, so everything kept from them is
    // copied by CleanName. A font lacking one of these four is skipped; a missing style only
    // leaves the style name empty.
    if (FcPatternGetString(font, FC_FULLNAME, 0, &display) != FcResultMatch ||
        FcPatternGetString(font, FC_FAMILY, 0, &family) != FcResultMatch ||
        FcPatternGetString(font, FC_POSTSCRIPT_NAME, 0, &psName) != FcResultMatch ||
        FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch)
      continue;
    const FontFormat format = FormatOf(font);
    if (format == kFormatUnrecognized || format == kFormatBitmap) continue;
    auto entry = std::make_shared<FontNameTable>();
    entry->fDisplayName = CleanName(display);
    entry->fFamilyName = CleanName(family);
    if (FcPatternGetString(font, FC_STYLE, 0, &style) == FcResultMatch) entry->fStyleName = CleanName(style);
    entry->fPath = CleanName(file);
    int weight = 0, slant = 0;
    // Weights below bold, demibold among them, do not count as bold, and a font without a weight
    // is not bold.
    entry->fBold = FcPatternGetInteger(font, FC_WEIGHT, 0, &weight) == FcResultMatch && weight >= FC_WEIGHT_BOLD;
    // Any slant other than roman counts as italic, so oblique faces do too.
    entry->fItalic = FcPatternGetInteger(font, FC_SLANT, 0, &slant) == FcResultMatch && slant != FC_SLANT_ROMAN;
    entry->fFormat = format;
    const std::string ps = CleanName(psName);
    if (entry->fPath.empty() || entry->fDisplayName.empty() || entry->fFamilyName.empty() || ps.empty()) continue;
    // One entry per PostScript name: an OpenType or TrueType file wins over a
    // Type 1 file of the same font; otherwise the later file replaces the earlier.
    auto it = table.find(ps);
    // With a Type 1 file already entered, an OpenType file of the same name replaces it; in the
    // opposite order the Type 1 file is skipped here. The result is the OpenType entry either way.
    if (it != table.end() && IsSFNTFormat(it->second->fFormat) && !IsSFNTFormat(format)) continue;
    table[ps] = entry;
  }
  FcFontSetDestroy(set);
  FcConfigDestroy(config);
}

// A face asked of fontconfig: a family with, where given (not negative), its weight,
// slant and width.
struct FaceRequest {
  // Borrowed, not copied: the string must outlive the FontconfigMatch call that reads it.
  const char* family;
  // Unset is -1 and not 0, because 0 is a real value: FC_SLANT_ROMAN.
  int weight = -1, slant = -1, width = -1;
};

// The 35 standard PostScript names as the family and style they name: fontconfig's
// aliases know the families ("Times"), not these names ("Times-Roman").
struct StandardName {
  const char* psName;
  FaceRequest face;
};
constexpr int kRoman = FC_SLANT_ROMAN, kItalic = FC_SLANT_ITALIC, kOblique = FC_SLANT_OBLIQUE;
constexpr int kNormal = FC_WIDTH_NORMAL, kNarrow = FC_WIDTH_SEMICONDENSED;
const StandardName kStandardNames[] = {
    {"AvantGarde-Book", {"ITC Avant Garde Gothic", FC_WEIGHT_BOOK, kRoman, kNormal}},
    {"AvantGarde-BookOblique", {"ITC Avant Garde Gothic", FC_WEIGHT_BOOK, kOblique, kNormal}},
    {"AvantGarde-Demi", {"ITC Avant Garde Gothic", FC_WEIGHT_DEMIBOLD, kRoman, kNormal}},
    {"AvantGarde-DemiOblique", {"ITC Avant Garde Gothic", FC_WEIGHT_DEMIBOLD, kOblique, kNormal}},
    {"Bookman-Demi", {"ITC Bookman", FC_WEIGHT_DEMIBOLD, kRoman, kNormal}},
    {"Bookman-DemiItalic", {"ITC Bookman", FC_WEIGHT_DEMIBOLD, kItalic, kNormal}},
    {"Bookman-Light", {"ITC Bookman", FC_WEIGHT_LIGHT, kRoman, kNormal}},
    {"Bookman-LightItalic", {"ITC Bookman", FC_WEIGHT_LIGHT, kItalic, kNormal}},
    {"Courier", {"Courier", FC_WEIGHT_REGULAR, kRoman, kNormal}},
    {"Courier-Bold", {"Courier", FC_WEIGHT_BOLD, kRoman, kNormal}},
    {"Courier-BoldOblique", {"Courier", FC_WEIGHT_BOLD, kOblique, kNormal}},
    {"Courier-Oblique", {"Courier", FC_WEIGHT_REGULAR, kOblique, kNormal}},
    {"Helvetica", {"Helvetica", FC_WEIGHT_REGULAR, kRoman, kNormal}},
    {"Helvetica-Bold", {"Helvetica", FC_WEIGHT_BOLD, kRoman, kNormal}},
    {"Helvetica-BoldOblique", {"Helvetica", FC_WEIGHT_BOLD, kOblique, kNormal}},
    {"Helvetica-Oblique", {"Helvetica", FC_WEIGHT_REGULAR, kOblique, kNormal}},
    {"Helvetica-Narrow", {"Helvetica Narrow", FC_WEIGHT_REGULAR, kRoman, kNarrow}},
    {"Helvetica-Narrow-Bold", {"Helvetica Narrow", FC_WEIGHT_BOLD, kRoman, kNarrow}},
    {"Helvetica-Narrow-BoldOblique", {"Helvetica Narrow", FC_WEIGHT_BOLD, kOblique, kNarrow}},
    {"Helvetica-Narrow-Oblique", {"Helvetica Narrow", FC_WEIGHT_REGULAR, kOblique, kNarrow}},
    {"NewCenturySchlbk-Bold", {"New Century Schoolbook", FC_WEIGHT_BOLD, kRoman, kNormal}},
    {"NewCenturySchlbk-BoldItalic", {"New Century Schoolbook", FC_WEIGHT_BOLD, kItalic, kNormal}},
    {"NewCenturySchlbk-Italic", {"New Century Schoolbook", FC_WEIGHT_REGULAR, kItalic, kNormal}},
    {"NewCenturySchlbk-Roman", {"New Century Schoolbook", FC_WEIGHT_REGULAR, kRoman, kNormal}},
    {"Palatino-Bold", {"Palatino", FC_WEIGHT_BOLD, kRoman, kNormal}},
    {"Palatino-BoldItalic", {"Palatino", FC_WEIGHT_BOLD, kItalic, kNormal}},
    {"Palatino-Italic", {"Palatino", FC_WEIGHT_REGULAR, kItalic, kNormal}},
    {"Palatino-Roman", {"Palatino", FC_WEIGHT_REGULAR, kRoman, kNormal}},
    {"Symbol", {"Symbol", FC_WEIGHT_REGULAR, kRoman, kNormal}},
    {"Times-Bold", {"Times", FC_WEIGHT_BOLD, kRoman, kNormal}},
    {"Times-BoldItalic", {"Times", FC_WEIGHT_BOLD, kItalic, kNormal}},
    {"Times-Italic", {"Times", FC_WEIGHT_REGULAR, kItalic, kNormal}},
    {"Times-Roman", {"Times", FC_WEIGHT_REGULAR, kRoman, kNormal}},
    {"ZapfChancery-MediumItalic", {"ITC Zapf Chancery", FC_WEIGHT_MEDIUM, kItalic, kNormal}},
    {"ZapfDingbats", {"ITC Zapf Dingbats", FC_WEIGHT_REGULAR, kRoman, kNormal}},
};

// What fontconfig is asked for a PostScript name: the family and style of a standard
// name, else the name itself as a family.
FaceRequest RequestFor(const std::string& psName) {
  // The comparison is exact. "Times-Bold" becomes family "Times" with bold weight, roman slant and
  // normal width.
  for (const StandardName& s : kStandardNames)
    if (psName == s.psName) return s.face;
  // The request points into psName, so it is valid only while that string is. Weight, slant and
  // width stay unset.
  return FaceRequest{psName.c_str()};
}

// fontconfig's match for a face, and the family the match is of when the requested
// one is bound to it strongly (an alias; else empty); false when there is none.
bool FontconfigMatch(const FaceRequest& request, DrawnFace& match, std::string& boundFamily) {
  // Each call loads a configuration of its own and destroys it at the end, so results are copied
  // out, and repeated calls are costly.
  FcConfig* config = LoadConfiguration();
  if (!config) return false;
  bool found = false;
  FcPattern* pattern = FcPatternCreate();
  if (pattern && FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(request.family))) {
    if (request.weight >= 0) FcPatternAddInteger(pattern, FC_WEIGHT, request.weight);
    if (request.slant >= 0) FcPatternAddInteger(pattern, FC_SLANT, request.slant);
    if (request.width >= 0) FcPatternAddInteger(pattern, FC_WIDTH, request.width);
    // The configuration's rules add alias and fallback families to the pattern, then defaults fill
    // what is still unset. FcFontMatch expects both steps to have been done, in this order.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    std::set<std::string> bound;
    FcValue value;
    FcValueBinding binding;
    // Collects the families that the rules bound other than weakly. The requested family is among
    // them, since FcPatternAddString binds strongly; weakly bound fallbacks are left out.
    for (int i = 0; FcPatternGetWithBinding(pattern, FC_FAMILY, i, &value, &binding) == FcResultMatch; ++i)
      if (value.type == FcTypeString && binding != FcValueBindingWeak)
        bound.insert(reinterpret_cast<const char*>(value.u.s));
    FcResult result;
    if (FcPattern* matched = FcFontMatch(config, pattern, &result)) {
      FcChar8 *file = nullptr, *ps = nullptr, *full = nullptr, *name = nullptr;
      int index = 0;
      // A match without a file is no match: the function returns false and leaves the output
      // arguments untouched.
      if (FcPatternGetString(matched, FC_FILE, 0, &file) == FcResultMatch) {
        found = true;
        FcPatternGetInteger(matched, FC_INDEX, 0, &index);
        match.fPath = CleanName(file);
        match.fIndex = index;
        if (FcPatternGetString(matched, FC_POSTSCRIPT_NAME, 0, &ps) == FcResultMatch) match.fPSName = CleanName(ps);
        if (FcPatternGetString(matched, FC_FULLNAME, 0, &full) == FcResultMatch) match.fDisplayName = CleanName(full);
        boundFamily.clear();
        // A font may carry several family names; the first one that is among the bound families is
        // taken. None leaves boundFamily empty, which tells callers that the match is a mere
        // fallback.
        for (int i = 0; boundFamily.empty() && FcPatternGetString(matched, FC_FAMILY, i, &name) == FcResultMatch; ++i)
          if (bound.count(reinterpret_cast<const char*>(name))) boundFamily = reinterpret_cast<const char*>(name);
      }
      FcPatternDestroy(matched);
    }
  }
  if (pattern) FcPatternDestroy(pattern);
  FcConfigDestroy(config);
  return found;
}

// The family fontconfig binds strongly to the requested one and the PostScript name of
// its match, as "family\nname"; empty when the match is no alias.
std::string FontconfigSubstitute(const std::string& family) {
  DrawnFace match;
  std::string bound;
  if (!FontconfigMatch(FaceRequest{family.c_str()}, match, bound) || bound.empty() || match.fPSName.empty())
    return std::string();
  // If "Helvetica" were bound to "Nimbus Sans" with the face "NimbusSans-Regular", the result
  // would be "Nimbus Sans\nNimbusSans-Regular". SubstituteFamily takes the part before the line
  // break, MatchFamily the part after it.
  return bound + '\n' + match.fPSName.Units();
}

std::string SubstituteFamily(const std::string& family) {
  const std::string s = FontconfigSubstitute(family);
  return s.substr(0, s.find('\n'));
}

// The test for an empty substitute keeps a font with an empty family name from matching when
// fontconfig knows no alias.
bool IsFamily(const UTF8String& family, const char* wanted, const std::string& substitute) {
  return family.Units() == wanted || (!substitute.empty() && family.Units() == substitute);
}

}  // namespace

Error::Error(Errors code) : fCode(code), fMessage(code >= 5 && code <= 8 ? ErrorText(code) : "Unknown error") {}

Error::Error(Errors code, const UTF8String& fontName) : fCode(code), fMessage(Message(code, fontName)) {}

UTF8String Error::Message(Errors code, const UTF8String& fontName) {
  return Formatting::Substitute("Font ^1: ^2", fontName, code <= 4 ? ErrorText(code) : "Unknown error");
}

// Takes effect at the next rebuild, which this call does not ask for; SetUpdateFonts does.
void SetFontEnumerator(FontEnumerator enumerator) {
  std::lock_guard<std::mutex> lock(gEnumeratorMutex);
  gEnumerator = std::move(enumerator);
}

void EnumerateFonts(PSDict& table) {
  // Works on a copy so that the enumerator runs without gEnumeratorMutex held. An empty function
  // selects fontconfig.
  FontEnumerator enumerator;
  {
    std::lock_guard<std::mutex> lock(gEnumeratorMutex);
    enumerator = gEnumerator;
  }
  if (enumerator)
    enumerator(table);
  else
    EnumerateWithFontconfig(table);
}

// Only marks the tables as stale; the next lookup rebuilds them. Returns whether a rebuild was
// already pending.
bool SetUpdateFonts() { return gRebuildFlag.exchange(true); }

void SetConfiguration(const std::string& text) {
  {
    std::lock_guard<std::mutex> lock(gConfigurationMutex);
    gConfiguration = text;
  }
  // Set after the text is in place: the other way round, another thread could rebuild from the old
  // text and clear the flag.
  SetUpdateFonts();
}

void Rebuild() {
  if (!gRebuildFlag.load(std::memory_order_acquire)) return;
  auto writer = lockForReadWrite.acquire_writer();
  // Tested again because another thread may have finished the rebuild while this one waited for
  // the lock.
  if (!gRebuildFlag.load(std::memory_order_acquire)) return;
  try {
    // The old library goes when its last face does.
    FreeTypeLibrary library = MakeLibrary();
    UTF8String defaultFont;
    PSDict psTable;
    // The enumerator runs with the writer lock held and the flag still set, so it must not call
    // the lookups, which would come back to Rebuild and ask for the lock again.
    EnumerateFonts(psTable);
    // A sorted set visits each file once and in a fixed order, on which the default font and the
    // winner among equal display names depend.
    std::set<std::string> paths;
    for (const auto& entry : psTable) paths.insert(entry.second->fPath.Units());
    const std::string helvetica = SubstituteFamily("Helvetica"), calibri = SubstituteFamily("Calibri");
    DisplayDict displayTable;
    for (const std::string& path : paths) {
      // Without a library every path is skipped, so both tables are published empty.
      if (!library || path.size() >= kMaxPathLength) continue;
      FT_Face probe = nullptr;
      // Index -1 opens the file only to learn how many faces it has. FreeType is called directly
      // here because OpenFace would call Rebuild again; gFaceMutex isn't needed, as no other
      // thread has this library yet.
      if (FT_New_Face(library.get(), path.c_str(), -1, &probe) != 0) continue;
      const long faces = probe->num_faces;
      FT_Done_Face(probe);
      for (long index = 0; index < faces; ++index) {
        if (!FileOpensAndIsNotEmpty(path)) continue;
        FT_Face face = nullptr;
        if (FT_New_Face(library.get(), path.c_str(), index, &face) != 0) continue;
        const FT_Long flags = face->face_flags;
        // Beyond a family name that doesn't start with ".", these are the conditions under which
        // GetTechnology returns something other than Unsupported.
        const bool usable = face->family_name && face->family_name[0] != '.' && (flags & FT_FACE_FLAG_SCALABLE) &&
                            !(flags & FT_FACE_FLAG_MULTIPLE_MASTERS) &&
                            (flags & (FT_FACE_FLAG_SFNT | FT_FACE_FLAG_GLYPH_NAMES | FT_FACE_FLAG_CID_KEYED));
        const char* ps = usable ? FT_Get_Postscript_Name(face) : nullptr;
        // The name belongs to the face, so it is copied before the face is released.
        const std::string psName = ps ? ps : "";
        FT_Done_Face(face);
        if (psName.empty() || psName.find(' ') != std::string::npos) continue;
        auto found = psTable.find(psName);
        if (found == psTable.end()) continue;
        const FontNameTable& entry = *found->second;
        // The first PostScript name to claim a display name keeps it.
        if (displayTable.count(entry.fDisplayName.Units())) continue;
        const bool regular = !entry.fItalic && !entry.fBold;
        // The first font accepted is the default until a better one turns up: a regular face of
        // Helvetica or its substitute takes over, and one of Calibri does so unless the default is
        // displayed as "Helvetica". Visiting Arial, Helvetica and Calibri in that order ends with
        // Helvetica.
        if (defaultFont.empty()) defaultFont = entry.fDisplayName;
        if (IsFamily(entry.fFamilyName, "Helvetica", helvetica) && regular)
          defaultFont = entry.fDisplayName;
        else if (IsFamily(entry.fFamilyName, "Calibri", calibri) && regular && defaultFont.Units() != "Helvetica")
          defaultFont = entry.fDisplayName;
        displayTable[entry.fDisplayName.Units()] = psName;
      }
    }
    // Drops entries whose display name no face confirmed. An entry that shares its display name
    // with a confirmed one stays reachable by PostScript name, though only one of them is listed
    // by display name.
    for (auto it = psTable.begin(); it != psTable.end();) {
      if (displayTable.count(it->second->fDisplayName.Units()))
        ++it;
      else
        it = psTable.erase(it);
    }
    // No shared table changes before this point, so a failure during the collecting leaves the
    // previous ones in use.
    gDefaultFont = defaultFont;
    gPSDict.swap(psTable);
    gDisplayNameToPSName.swap(displayTable);
    gFreeTypeLibrary = library;
    gFreeTypeInited = static_cast<bool>(library);
    gRebuildFlag.store(false, std::memory_order_release);
  } catch (...) {
    // Every failure, an enumeration error included, reaches the caller as kNoFontContext. The flag
    // is still set, so the next lookup tries again.
    throw Error(kNoFontContext);
  }
}

namespace {

// Returns shared ownership, so the entry remains valid after the lock is released and even after a
// later rebuild drops it from the table. Null means an unknown name.
std::shared_ptr<const FontNameTable> Find(const UTF8String& psName) {
  Rebuild();
  auto reader = lockForReadWrite.acquire_reader();
  auto it = gPSDict.find(psName.Units());
  return it == gPSDict.end() ? nullptr : it->second;
}

}  // namespace

UTF8String GetPath(const UTF8String& psName) {
  auto entry = Find(psName);
  if (!entry || entry->fPath.empty()) throw Error(kNoSuchFont, psName);
  return entry->fPath;
}

// Passes on ReadFontFile's result, which the caller owns; an unknown name throws instead of
// returning null.
unsigned char* GetBinary(const UTF8String& psName, long& size) {
  auto entry = Find(psName);
  if (!entry) throw Error(kUnableToMakeFont, psName);
  return ReadFontFile(entry->fPath, size);
}

unsigned char* ReadFontFile(const UTF8String& path, long& size) {
  size = 0;
  std::shared_ptr<File::IFileAccess> file = File::Open(path, File::kReadOnly);
  const uint64_t length = file->GetSize();
  // Null with size 0 means a file over 50,000,000 bytes. An empty file also has size 0 but returns
  // a one-byte array, so the two can be told apart. The caller releases the array with delete[].
  if (length > static_cast<uint64_t>(kMaxBinarySize)) return nullptr;
  std::unique_ptr<unsigned char[]> bytes(new unsigned char[length > 0 ? length : 1]);
  file->Read(bytes.get(), length);
  size = static_cast<long>(length);
  return bytes.release();
}

UTF8String PSNameToDisplayName(const UTF8String& psName) {
  auto entry = Find(psName);
  return entry ? entry->fDisplayName : UTF8String();
}

UTF8String PSNameToStyleName(const UTF8String& psName) {
  auto entry = Find(psName);
  return entry ? entry->fStyleName : UTF8String();
}

UTF8String DisplayNameToPSName(const UTF8String& displayName) {
  Rebuild();
  auto reader = lockForReadWrite.acquire_reader();
  auto it = gDisplayNameToPSName.find(displayName.Units());
  return it == gDisplayNameToPSName.end() ? UTF8String() : UTF8String(it->second);
}

FontFormat GetFormat(const UTF8String& psName) {
  auto entry = Find(psName);
  return entry ? entry->fFormat : static_cast<FontFormat>(kFormatUnrecognized);
}

bool IsBold(const UTF8String& psName) {
  auto entry = Find(psName);
  return entry && entry->fBold;
}

bool IsItalic(const UTF8String& psName) {
  auto entry = Find(psName);
  return entry && entry->fItalic;
}

// Empty when the last rebuild found no usable font.
UTF8String GetDefaultDisplayFont() {
  Rebuild();
  auto reader = lockForReadWrite.acquire_reader();
  return gDefaultFont;
}

void GetUsableFonts(std::vector<std::pair<UTF8String, UTF8String>>& out) {
  Rebuild();
  auto reader = lockForReadWrite.acquire_reader();
  // Appends to out without clearing it, in the unspecified order of the hash table.
  for (const auto& entry : gDisplayNameToPSName) out.emplace_back(UTF8String(entry.first), UTF8String(entry.second));
}

namespace {

// The first face of a font file whose PostScript name is psName; 0 when none is.
long FaceIndex(const UTF8String& path, const UTF8String& psName) {
  // For a collection of four faces whose third has the name, the result is 2. The 0 returned
  // otherwise also covers a file that can't be opened.
  FreeTypeFace probe = OpenFace(path, -1);
  const long faces = probe ? probe->num_faces : 0;
  for (long i = 0; i < faces; ++i) {
    FreeTypeFace face = OpenFace(path, i);
    const char* name = face ? FT_Get_Postscript_Name(face.get()) : nullptr;
    if (name && psName.Units() == name) return i;
  }
  return 0;
}

DrawnFace InstalledFace(const UTF8String& psName, const FontNameTable& entry) {
  return DrawnFace{entry.fPath, FaceIndex(entry.fPath, psName), psName, entry.fDisplayName};
}

std::mutex gSaidMutex;
std::set<std::string> gSaid;  // names whose stand-in has been said

}  // namespace

DrawnFace FaceForPSName(const UTF8String& psName) {
  if (auto entry = Find(psName)) return InstalledFace(psName, *entry);
  DrawnFace match;
  std::string bound;
  if (!FontconfigMatch(RequestFor(psName.Units()), match, bound)) throw Error(kNoSuchFont, psName);
  const bool alias = !bound.empty();
  // The tables' own entry of a font that fontconfig matches, for its display name and
  // (for an alias) its file.
  const auto matched = match.fPSName.empty() ? nullptr : Find(match.fPSName);
  // An alias uses the file chosen by the tables, which may differ from the one fontconfig matched,
  // for instance where an OpenType file won over a Type 1 file.
  if (alias && matched) return InstalledFace(match.fPSName, *matched);
  if (matched) match.fDisplayName = matched->fDisplayName;
  if (!alias && !psName.empty()) {
    std::lock_guard<std::mutex> lock(gSaidMutex);
    // The insertion succeeds only the first time, so each missing name is reported once per
    // process, however often it is drawn.
    if (gSaid.insert(psName.Units()).second) {
      std::fprintf(stderr, "The font \"%s\" is not installed; \"%s\" stands in for it.\n", psName.c_str(),
                   (match.fPSName.empty() ? match.fPath : match.fPSName).c_str());
      std::fflush(stderr);
    }
  }
  return match;
}

UTF8String MatchFamily(const UTF8String& family) {
  const std::string s = FontconfigSubstitute(family.Units());
  const std::size_t nl = s.find('\n');
  if (nl == std::string::npos) return UTF8String();
  const UTF8String psName(s.substr(nl + 1));
  // A match that is not in the tables is withheld, so a name returned here was known to the
  // lookups at that moment.
  return Find(psName) ? psName : UTF8String();
}

FreeTypeLibrary GetFreeTypeLibrary() {
  Rebuild();
  auto reader = lockForReadWrite.acquire_reader();
  // The copy keeps this library alive even if a rebuild replaces it right afterwards.
  return gFreeTypeLibrary;
}

FreeTypeFace OpenFace(const UTF8String& path, long index) {
  FreeTypeLibrary library = GetFreeTypeLibrary();
  if (!library) return FreeTypeFace();
  std::lock_guard<std::mutex> lock(gFaceMutex);
  FT_Face face = nullptr;
  if (FT_New_Face(library.get(), path.c_str(), index, &face) != 0) return FreeTypeFace();
  // The deleter holds the library, so it can't be shut down before its last face is released. It
  // also takes gFaceMutex, which is not recursive, so no face may be released while that mutex is
  // held.
  return FreeTypeFace(face, [library](FT_FaceRec_* f) {
    std::lock_guard<std::mutex> lock(gFaceMutex);
    FT_Done_Face(f);
  });
}

FreeTypeFace OpenMemoryFace(std::shared_ptr<const unsigned char[]> bytes, long size, long index) {
  FreeTypeLibrary library = GetFreeTypeLibrary();
  if (!library || !bytes || size <= 0) return FreeTypeFace();
  std::lock_guard<std::mutex> lock(gFaceMutex);
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(library.get(), bytes.get(), size, index, &face) != 0) return FreeTypeFace();
  // FreeType reads from the caller's buffer for as long as the face exists and does not copy it,
  // so the deleter holds the bytes as well as the library.
  return FreeTypeFace(face, [library, bytes](FT_FaceRec_* f) {
    std::lock_guard<std::mutex> lock(gFaceMutex);
    FT_Done_Face(f);
  });
}

Technology GetTechnology(FT_FaceRec_* const& face) {
  const FT_Long flags = face->face_flags;
  if (!(flags & FT_FACE_FLAG_SCALABLE) || (flags & FT_FACE_FLAG_MULTIPLE_MASTERS)) return Unsupported;
  // The order decides for faces with several flags: an sfnt font that also has glyph names is
  // SFNT, not Type1.
  if (flags & FT_FACE_FLAG_CID_KEYED) return CIDKeyed;
  if (flags & FT_FACE_FLAG_SFNT) return SFNT;
  if (flags & FT_FACE_FLAG_GLYPH_NAMES) return Type1;
  return Unsupported;
}

// 0 means no restriction. Otherwise the editable bit must be set: 0x0008 passes, while 0x0004,
// which allows preview and printing only, does not.
bool CanEmbedFSType(unsigned short fsType) { return fsType == 0 || (fsType & FT_FSTYPE_EDITABLE_EMBEDDING) != 0; }

bool CanEmbed(FT_FaceRec_* const& face) { return CanEmbedFSType(FT_Get_FSType_Flags(face)); }

// Reads the style flags of the face itself, whereas the overload taking a name answers from the
// table's entry.
bool IsBold(FT_FaceRec_* const& face) { return (face->style_flags & FT_STYLE_FLAG_BOLD) != 0; }

bool IsItalic(FT_FaceRec_* const& face) { return (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0; }

Encodings::SupportedSet CIDBiasSet(const char* registry, const char* ordering) {
  using namespace Encodings;
  // These two bits are in every result, with at most one East Asian set added. A missing string or
  // a registry other than "Adobe" leaves just them.
  SupportedSet set = SupportedSet::FromBits(0x03);
  if (!registry || !ordering || std::strcmp(registry, "Adobe") != 0) return set;
  if (std::strcmp(ordering, "Japan1") == 0) return set.Add(Japanese);
  if (std::strcmp(ordering, "GB1") == 0) return set.Add(ChineseSimplified);
  if (std::strcmp(ordering, "CNS1") == 0) return set.Add(ChineseTraditional);
  if (std::strcmp(ordering, "Korea1") == 0) return set.Add(Korean);
  return set;
}

Encodings::SupportedSet GetBiasSet(FT_FaceRec_* face) {
  using namespace Encodings;
  FT_Bool isCID = 0;
  // A face for which FreeType reports an error here is treated as not CID-keyed and goes on to the
  // character tests.
  if (FT_Get_CID_Is_Internally_CID_Keyed(face, &isCID) == 0 && isCID) {
    const char *registry = nullptr, *ordering = nullptr;
    FT_Int supplement = 0;
    if (FT_Get_CID_Registry_Ordering_Supplement(face, &registry, &ordering, &supplement) != 0)
      return SupportedSet::FromBits(0x03);
    return CIDBiasSet(registry, ordering);
  }
  SupportedSet set = SupportedSet::FromBits(0x03);
  // FT_Get_Char_Index gives 0 for a character the face lacks. The four tests are independent, so
  // one face can gain several sets.
  if (FT_Get_Char_Index(face, 0xCE31)) set.Add(Korean);
  if (FT_Get_Char_Index(face, 0x51AF)) set.Add(ChineseSimplified);
  if (FT_Get_Char_Index(face, 0x4F28)) set.Add(ChineseTraditional);
  if (FT_Get_Char_Index(face, 0x8FBC)) set.Add(Japanese);
  return set;
}

// Narrows the set of encodings character by character and moves end back to the first character
// that would empty it; start must not exceed end. If three characters allow Japanese, then
// Japanese or Korean, then only Korean, end becomes start + 2 and the result is Japanese.
Encodings::SupportedSet TextEncodings(const UTF32String& text, unsigned long start, unsigned long& end,
                                      const Encodings::SupportedSet& allowed) {
  Encodings::SupportedSet running = Encodings::SupportedSet::All();
  for (unsigned long i = start; i != end && i < text.size(); ++i) {
    const Encodings::SupportedSet next = running & allowed & Encodings::MapUnicodeTo(static_cast<unsigned>(text[i]));
    if (next.Empty()) {
      end = i;
      // When the very first character fits no allowed encoding, end equals start and the result is
      // still the full set, so callers must check for an empty run.
      return running;
    }
    running = next;
  }
  return running;
}

}  // namespace Fonts
