/*
 * Holds what the raster readers and writers share: the colour space table, disposal, refusal
 * messages and two byte streams behind IVirtualIO. The file adapter turns exceptions from the file
 * into short counts or a position of -1, and the memory adapter does its own bounds checks over a
 * fixed block. Callers learn of a failure only by comparing the returned position or count with
 * the one they asked for.
 */
#include "VrmRasterFormat.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>

#include "File.h"
#include "FileFailures.h"
#include "ThreadStuff.h"

namespace VrmRasterFormat {

namespace {

struct ColorSpaceInfo {
  const char* name;
  unsigned channels;
};

// Indexed by the ColorSpace value: a new space must be added here in enumeration order, and the
// upper bound in Known moved with it.
constexpr ColorSpaceInfo kColorSpaces[] = {{"Grayscale", 1}, {"RGB", 3},    {"CMYK", 4},   {"YCrCb", 3},
                                           {"YCCK", 4},      {"CIELAB", 3}, {"ICCLAB", 3}, {"ITULAB", 3}};

bool Known(ColorSpace space) { return space >= kGrayscaleSpace && space <= kITULABSpace; }

}  // namespace

const char* ColorSpaceName(ColorSpace space) { return Known(space) ? kColorSpaces[space].name : "Unknown"; }

unsigned ColorSpaceChannels(ColorSpace space) { return Known(space) ? kColorSpaces[space].channels : 0; }

void DisposeReaderWriter(IImageReaderWriterBase* object) { delete object; }

std::string RefusalText(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  // vsnprintf returns the length the full text would have had, so it is capped: a text of 600
  // characters is cut to 511.
  return n < 0 ? std::string() : std::string(buffer, std::min<std::size_t>(n, sizeof buffer - 1));
}

}  // namespace VrmRasterFormat

// ---- file adapter ----

VrmRasterFormatIOAdapter::VrmRasterFormatIOAdapter(const std::shared_ptr<File::IFileAccess>& file) : fFile(file) {}

// The size is asked for once and kept until the next write. A failure is kept as 0, which makes
// reads return 0 until then.
uint64_t VrmRasterFormatIOAdapter::GetSize() {
  if (!fSizeKnown) {
    try {
      fSize = fFile->GetSize();
    } catch (const std::exception&) {
      fSize = 0;
    }
    fSizeKnown = true;
  }
  return fSize;
}

int64_t VrmRasterFormatIOAdapter::Position() {
  try {
    return static_cast<int64_t>(fFile->GetPointer());
  } catch (const std::exception&) {
    return -1;
  }
}

int64_t VrmRasterFormatIOAdapter::Seek(int64_t offset, int whence) {
  File::SeekMode mode = File::kFromStart;
  if (whence == 1) mode = File::kFromCurrent;
  if (whence == 2) mode = File::kFromEnd;
  try {
    fFile->Seek(mode, offset);
  } catch (const std::exception& e) {
    // The failure is noted, and the caller sees it as a position other than the one requested.
    FileFailures::Collector::Note(e.what());
  }
  return Position();
}

// Cuts the request at the end of the file: at position 90 of 100, a request for 20 bytes reads 10.
uint64_t VrmRasterFormatIOAdapter::Read(void* buffer, uint64_t count) {
  const uint64_t size = GetSize();
  const int64_t position = Position();
  if (position < 0 || static_cast<uint64_t>(position) >= size || count == 0) return 0;
  // Shortened without forming position + count, which may not fit.
  count = std::min(count, size - static_cast<uint64_t>(position));
  try {
    fFile->Read(buffer, count);
  } catch (const std::exception&) {
    return 0;
  }
  return count;
}

uint64_t VrmRasterFormatIOAdapter::Write(const void* buffer, uint64_t count) {
  if (read_cancel_flag(get_current_thread_cancel_flag_address())) return 0;
  // Dropped before the write, because a write that fails may still have changed the size.
  fSizeKnown = false;
  try {
    fFile->Write(buffer, count);
  } catch (const std::exception& e) {
    FileFailures::Collector::Note(e.what());  // the writer's line gives it
    return 0;
  }
  return count;
}

// ---- memory adapter ----

VrmRasterFormatIOMemAdapter::VrmRasterFormatIOMemAdapter(const void* data, uint64_t size)
    : fData(static_cast<const uint8_t*>(data)), fSize(size) {}

uint64_t VrmRasterFormatIOMemAdapter::GetSize() { return fSize; }

int64_t VrmRasterFormatIOMemAdapter::Seek(int64_t offset, int whence) {
  int64_t base = 0;
  if (whence == 1) base = fPosition;
  if (whence == 2) base = static_cast<int64_t>(std::min<uint64_t>(fSize, INT64_MAX));
  int64_t position;
  // A position that does not fit leaves the old one, which the caller sees as failure.
  if (!__builtin_add_overflow(base, offset, &position)) fPosition = position;
  return fPosition;
}

uint64_t VrmRasterFormatIOMemAdapter::Read(void* buffer, uint64_t count) {
  // Seek accepts negative positions and ones past the end; both read as 0 bytes.
  if (fPosition < 0 || static_cast<uint64_t>(fPosition) >= fSize) return 0;
  const uint64_t n = std::min(count, fSize - static_cast<uint64_t>(fPosition));
  if (n) std::memcpy(buffer, fData + fPosition, n);
  fPosition += static_cast<int64_t>(n);
  return n;
}

uint64_t VrmRasterFormatIOMemAdapter::Write(const void*, uint64_t) { return 0; }
