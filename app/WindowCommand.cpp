// The document window's picture: varmolt window DOC OUT.png [--size WxH] [--zoom Z]
// [--center X,Y] [--rulers on|off] [--page-boundaries on|off]
// [--navigator NAV.png [--navigator-size WxH]].
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ActionCommandSupport.h"
#include "MyWindowController.h"
#include "Platform.h"

namespace {

bool ParseOnOff(const char* text, std::optional<bool>& out) {
  if (std::strcmp(text, "on") == 0) return out = true, true;
  if (std::strcmp(text, "off") == 0) return out = false, true;
  return false;
}

}  // namespace

int RunWindow(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "varmolt window: DOC and OUT.png are needed\n");
    return 2;
  }
  Platform::WindowPictureOptions options;
  for (int i = 4; i < argc; ++i) {
    const char* option = argv[i];
    if (i + 1 >= argc) {
      std::fprintf(stderr, "varmolt window: %s needs a value\n", option);
      return 2;
    }
    const char* value = argv[++i];
    bool ok = false;
    double a = 0, b = 0;
    if (std::strcmp(option, "--size") == 0) {
      ok = ParseSize(value, 100, options.width, options.height);
    } else if (std::strcmp(option, "--navigator-size") == 0) {
      ok = ParseSize(value, 10, options.navigatorWidth, options.navigatorHeight);
    } else if (std::strcmp(option, "--navigator") == 0) {
      ok = *value != 0;
      options.navigatorOut = UTF8String(value);
    } else if (std::strcmp(option, "--zoom") == 0) {
      char* end = nullptr;
      a = std::strtod(value, &end);
      ok = end != value && *end == 0;
      options.zoom = a;
    } else if (std::strcmp(option, "--center") == 0) {
      Vector2 centre(0, 0);
      ok = ParsePoint(value, centre);
      options.centre = centre;
    } else if (std::strcmp(option, "--rulers") == 0) {
      ok = ParseOnOff(value, options.rulers);
    } else if (std::strcmp(option, "--page-boundaries") == 0) {
      ok = ParseOnOff(value, options.pageBoundaries);
    } else {
      std::fprintf(stderr, "varmolt window: bad option %s\n", option);
      return 2;
    }
    if (!ok) {
      std::fprintf(stderr, "varmolt window: bad value %s for %s\n", value, option);
      return 2;
    }
  }
  const int status =
      Platform::WriteWindowPicture(UTF8String(argv[2]), UTF8String(argv[3]), options, &Platform::RunMainLoopFor);
  Platform::RunMainLoopFor(0);
  return status;
}
