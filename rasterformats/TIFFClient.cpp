#include "TIFFClient.h"

#include <cstdint>

namespace VrmRasterFormat {

namespace {

// libtiff is C: nothing may unwind through it, so every callback catches all.
IVirtualIO* StreamOf(thandle_t client) { return static_cast<IVirtualIO*>(client); }

tmsize_t TIFFReadCallback(thandle_t client, void* buffer, tmsize_t size) {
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
  return TIFFClientOpen("IVirtualIO", mode, static_cast<thandle_t>(stream), TIFFReadCallback, TIFFWriteCallback,
                        TIFFSeekCallback, TIFFCloseCallback, TIFFSizeCallback, nullptr, nullptr);
}

}  // namespace VrmRasterFormat
