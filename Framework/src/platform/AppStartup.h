#pragma once
// What the entry point prepares before the application runs: the open-file limit and
// the font configuration that the PDF and raster text libraries look fonts up with.
#include <sys/resource.h>

#include <string>

namespace Platform {

constexpr rlim_t kWantedOpenFiles = 10240;

// The soft open-file limit to set under that hard limit.
rlim_t SoftOpenFileLimitFor(rlim_t hard);
// Raises the soft open-file limit; failures are ignored.
void RaiseOpenFileLimit();

// The application's cache folder: $XDG_CACHE_HOME (else ~/.cache) followed by the
// application's identifier.
std::string ApplicationCacheFolder();
// The fontconfig file for these folders: the system's and the user's font folders,
// the font cache folder and the system's rules (aliases and substitutions).
std::string FontConfiguration(const std::string& home, const std::string& fontCache);
// Writes fonts.conf in the cache folder (with the "fontconfig" cache folder beside it)
// and points FONTCONFIG_FILE at it; answers its path. Failures are ignored.
std::string WriteFontConfiguration();

}  // namespace Platform
