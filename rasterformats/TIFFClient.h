#pragma once
// libtiff over an IVirtualIO stream through its client callbacks.
#include <tiffio.h>

#include "VrmRasterFormat.h"

namespace VrmRasterFormat {

// TIFFClientOpen on the stream, with no memory mapping; closing the TIFF leaves the
// stream open. Null when libtiff refuses.
TIFF* OpenTIFFOnStream(IVirtualIO* stream, const char* mode);

}  // namespace VrmRasterFormat
