#pragma once
// What the entry point prepares before the application runs: the open-file limit and
// the font configuration that the PDF and raster text libraries look fonts up with.
#include <sys/resource.h>

#include <string>
#include <vector>

namespace Platform {

constexpr rlim_t kWantedOpenFiles = 10240;

// The soft open-file limit to set under that hard limit.
rlim_t SoftOpenFileLimitFor(rlim_t hard);
// Raises the soft open-file limit; failures are ignored.
void RaiseOpenFileLimit();

// The application's cache folder: $XDG_CACHE_HOME (else ~/.cache) followed by the
// application's identifier.
std::string ApplicationCacheFolder();
// Writes the text as the file of that name in the cache folder (made when missing),
// replacing it once complete; its path, or empty when it could not be written.
std::string WriteCacheFile(const std::string& name, const std::string& text);
// The fonts' own folders: fonts-urw-base35 ships each face as OpenType (CFF outlines,
// which the PDF library cannot embed), as a Type 1 file named ".t1" (whose name the PDF
// library does not take) and as the same Type 1 face in a ".pfb" file, which it embeds.
inline constexpr const char* kType1Folder = "/usr/share/fonts/X11/Type1";
inline constexpr const char* kURWOpenTypeFolder = "/usr/share/fonts/opentype/urw-base35";
inline constexpr const char* kURWType1Folder = "/usr/share/fonts/type1/urw-base35";
// The ".otf" and ".t1" files of the other folders that have a ".pfb" of the same name
// in type1Folder, sorted by name.
std::vector<std::string> FacesWithType1Twins(const std::string& type1Folder,
                                             const std::vector<std::string>& otherFolders);
// The fontconfig file for these folders: the system's and the user's font folders,
// the font cache folders (the first that can be written takes new caches), the files
// fontconfig is not to offer (so that a face's ".pfb" answers for it) and the system's
// rules (aliases and substitutions).
std::string FontConfiguration(const std::string& home, const std::vector<std::string>& fontCaches,
                              const std::vector<std::string>& rejected = {});
// Writes fonts.conf in the cache folder (with the "fontconfig" cache folder beside it)
// and points FONTCONFIG_FILE at it; answers its path. Where it cannot be written, the
// same configuration is read from memory and the answer is empty.
std::string WriteFontConfiguration();

}  // namespace Platform
