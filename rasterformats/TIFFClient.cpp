/*
 * Lets libtiff read and write through an IVirtualIO by giving it C callbacks, with the stream
 * itself as the client handle. OpenTIFFOnStream installs process-wide message handlers once, then
 * attaches per-handle ones to each TIFF it opens. Both kinds end in NoteMessage, so libtiff's
 * errors and warnings reach FileFailures rather than the console. Exceptions from the stream are
 * turned into failure values that libtiff understands, and the caller keeps ownership of the
 * stream.
 */
#include "TIFFClient.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

#include "FileFailures.h"

namespace VrmRasterFormat {

namespace {

// libtiff is C: nothing may unwind through it, so every callback catches all; what a
// write threw goes to the live collectors of failures, as does what libtiff says.
IVirtualIO* StreamOf(thandle_t client) { return static_cast<IVirtualIO*>(client); }

void NoteMessage(const char* module, const char* format, va_list arguments) {
  try {
    // vsnprintf cuts longer messages to 511 characters and a terminator.
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    FileFailures::Collector::Note(module && *module ? std::string(module) + ": " + text : std::string(text));
  } catch (...) {
  }
}

int HandleMessage(TIFF*, void*, const char* module, const char* format, va_list arguments) {
  NoteMessage(module, format, arguments);
  return 1;  // said: not printed
}

// What libtiff says outside a handle of ours.
void HandleGlobalMessage(const char* module, const char* format, va_list arguments) {
  NoteMessage(module, format, arguments);
}

tmsize_t TIFFReadCallback(thandle_t client, void* buffer, tmsize_t size) {
  // A negative size would turn into a huge unsigned count in the cast.
  if (size <= 0) return 0;
  try {
    return static_cast<tmsize_t>(StreamOf(client)->Read(buffer, static_cast<uint64_t>(size)));
  } catch (...) {
    return 0;
  }
}

tmsize_t TIFFWriteCallback(thandle_t client, void* buffer, tmsize_t size) {
  if (size <= 0) return 0;
  try {
    return static_cast<tmsize_t>(StreamOf(client)->Write(buffer, static_cast<uint64_t>(size)));
  } catch (...) {
    // Must run inside the handler, while the exception is still current; libtiff sees only a short
    // write.
    FileFailures::Collector::NoteCurrent();
    return 0;
  }
}

toff_t TIFFSeekCallback(thandle_t client, toff_t offset, int whence) {
  try {
    const int64_t position = StreamOf(client)->Seek(static_cast<int64_t>(offset), whence);
    return position < 0 ? static_cast<toff_t>(-1) : static_cast<toff_t>(position);
  } catch (...) {
    return static_cast<toff_t>(-1);
  }
}

int TIFFCloseCallback(thandle_t) { return 0; }

toff_t TIFFSizeCallback(thandle_t client) {
  try {
    return StreamOf(client)->GetSize();
  } catch (...) {
    return 0;
  }
}

}  // namespace

TIFF* OpenTIFFOnStream(IVirtualIO* stream, const char* mode) {
  static std::once_flag quiet;
  std::call_once(quiet, [] {
    TIFFSetErrorHandler(&HandleGlobalMessage);
    TIFFSetWarningHandler(&HandleGlobalMessage);
  });
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (!options) return nullptr;
  TIFFOpenOptionsSetErrorHandlerExtR(options, &HandleMessage, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options, &HandleMessage, nullptr);
  TIFF* tiff = TIFFClientOpenExt("IVirtualIO", mode, static_cast<thandle_t>(stream), TIFFReadCallback,
                                 TIFFWriteCallback, TIFFSeekCallback, TIFFCloseCallback, TIFFSizeCallback, nullptr,
                                 nullptr, options);
  // The settings are copied into the TIFF on opening, so the options are released whether or not
  // that succeeded.
  TIFFOpenOptionsFree(options);
  return tiff;
}

}  // namespace VrmRasterFormat
