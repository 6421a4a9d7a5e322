#pragma once
// The registry of usable fonts: installed fonts found through fontconfig and
// checked face by face with FreeType.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Encodings.h"
#include "UTFString.h"

struct FT_FaceRec_;
struct FT_LibraryRec_;

namespace Fonts {

typedef uint8_t FontFormat;  // 1 OpenType PostScript, 2 OpenType TrueType, 3 TrueType, 4 PostScript
enum : FontFormat {
  kFormatUnrecognized = 0,
  kFormatOpenTypePostScript = 1,
  kFormatOpenTypeTrueType = 2,
  kFormatTrueType = 3,
  kFormatPostScript = 4,
  kFormatBitmap = 5,
};

enum Technology { Unsupported = 0, Type1 = 1, SFNT = 2, CIDKeyed = 3 };

typedef uint32_t Errors;
enum : Errors {
  kPostScriptNameTooLong = 0,
  kUnableToMakeFont = 1,
  kLengthMismatch = 2,
  kTempFontMissing = 3,
  kNoSuchFont = 4,
  kNoFontContext = 5,
  kCannotIterateFonts = 6,
  kUnknownIterationError = 7,
  kCannotGetFontName = 8,
};

class Error : public std::exception {
 public:
  explicit Error(Errors code);
  Error(Errors code, const UTF8String& fontName);
  ~Error() override = default;
  const char* what() const noexcept override { return fMessage.c_str(); }
  Errors Code() const { return fCode; }
  static UTF8String Message(Errors code, const UTF8String& fontName);

 private:
  Errors fCode;
  UTF8String fMessage;
};

struct FontNameTable {
  UTF8String fDisplayName;
  UTF8String fStyleName;
  UTF8String fFamilyName;
  UTF8String fPath;
  bool fBold = false;
  bool fItalic = false;
  FontFormat fFormat = kFormatUnrecognized;
};

typedef std::unordered_map<std::string, std::shared_ptr<FontNameTable>, UTF8StringHash> PSDict;

// A FreeType library handle that stays valid while any holder (also every face
// opened through OpenFace) keeps it, even across a rebuild of the tables.
typedef std::shared_ptr<FT_LibraryRec_> FreeTypeLibrary;
typedef std::shared_ptr<FT_FaceRec_> FreeTypeFace;

void Rebuild();
bool SetUpdateFonts();

UTF8String GetPath(const UTF8String& psName);
// The whole font file in a new array (delete[] by the caller); null with size 0
// when the file is larger than 50,000,000 bytes.
unsigned char* GetBinary(const UTF8String& psName, long& size);
UTF8String PSNameToDisplayName(const UTF8String& psName);
UTF8String PSNameToStyleName(const UTF8String& psName);
UTF8String DisplayNameToPSName(const UTF8String& displayName);
FontFormat GetFormat(const UTF8String& psName);
bool IsBold(const UTF8String& psName);
bool IsItalic(const UTF8String& psName);
UTF8String GetDefaultDisplayFont();
void GetUsableFonts(std::vector<std::pair<UTF8String, UTF8String>>& out);

// fontconfig's configuration as a text, in place of the file fontconfig would read
// (FONTCONFIG_FILE or the system's), for the font tables and every match (the ports
// draw the files these give). Empty gives the file back. The tables are rebuilt.
void SetConfiguration(const std::string& text);

// The PostScript name of the usable font that fontconfig picks for a family
// (through its aliases: "Helvetica" gives an installed metric twin), or empty.
UTF8String MatchFamily(const UTF8String& family);

// A face of a font file, as every port draws it for a PostScript name.
struct DrawnFace {
  UTF8String fPath;  // the font file
  long fIndex = 0;   // the face in it
  UTF8String fPSName;
  UTF8String fDisplayName;
};
// The face that draws a PostScript name: the usable font of that name; else the one
// fontconfig binds to it as a family (MatchFamily); else fontconfig's match for it,
// which stands in for it and is said on standard error once per run and name (an
// empty name gets fontconfig's default face, unsaid). Throws
// Error(kNoSuchFont) when fontconfig has no face for it. fontconfig is asked for one
// of the 35 standard PostScript names ("Times-Roman", "Courier-Bold") as the family,
// weight, slant and width it names, for any other name with the name as the family.
DrawnFace FaceForPSName(const UTF8String& psName);
// The whole of a font file in a new array (delete[] by the caller); null with size 0
// when the file is larger than 50,000,000 bytes. Throws when the file cannot be read.
unsigned char* ReadFontFile(const UTF8String& path, long& size);

FreeTypeLibrary GetFreeTypeLibrary();
// Faces that keep their library (and, for memory faces, their bytes) alive.
FreeTypeFace OpenFace(const UTF8String& path, long index);
FreeTypeFace OpenMemoryFace(std::shared_ptr<const unsigned char[]> bytes, long size, long index);

Technology GetTechnology(FT_FaceRec_* const& face);
bool CanEmbed(FT_FaceRec_* const& face);
bool CanEmbedFSType(unsigned short fsType);
bool IsBold(FT_FaceRec_* const& face);
bool IsItalic(FT_FaceRec_* const& face);
Encodings::SupportedSet GetBiasSet(FT_FaceRec_* face);
Encodings::SupportedSet CIDBiasSet(const char* registry, const char* ordering);

Encodings::SupportedSet TextEncodings(const UTF32String& text, unsigned long start, unsigned long& end,
                                      const Encodings::SupportedSet& allowed);

// The platform's font list. The default asks fontconfig; a replacement (null
// restores the default) takes effect at the next rebuild.
typedef std::function<void(PSDict&)> FontEnumerator;
void SetFontEnumerator(FontEnumerator enumerator);
void EnumerateFonts(PSDict& table);

}  // namespace Fonts
