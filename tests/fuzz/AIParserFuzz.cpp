// libFuzzer entry: an artwork file read by the vector test item's parser.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "AIParser.h"
#include "NullGraphicsPort.h"

namespace SpecialSettings {
unsigned int GetMapMaxLinearPixels() { return 70000; }
}  // namespace SpecialSettings

namespace {

// One scratch file for the whole run, rewritten for each input.
const std::string& ScratchPath() {
  static const std::string path = [] {
    std::string p = "/tmp/aiparser-fuzz.XXXXXX";
    const int fd = mkstemp(p.data());
    if (fd >= 0) close(fd);
    return p;
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(ScratchPath().c_str(), "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  try {
    AIParser parser{UTFString<UTF8StringTraits>(ScratchPath().c_str())};
    Rect2 bounds;
    parser.Parse(bounds, std::make_shared<NullGraphicsPort>());
    uint32_t width = 0, height = 0;
    if (!ArtworkPixelSize(bounds, width, height) || width == 0 || height == 0 || width > 70000 || height > 70000)
      __builtin_trap();  // Parse must have refused these bounds
  } catch (const std::runtime_error&) {
  }
  return 0;
}
