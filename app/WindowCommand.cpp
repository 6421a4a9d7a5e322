// The document window's picture: varmolt window DOC OUT.png [--size WxH] [--zoom Z]
// [--center X,Y] [--rulers on|off] [--page-boundaries on|off]
// [--navigator NAV.png [--navigator-size WxH]].
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "MyWindowController.h"
#include "Platform.h"

namespace {

bool ParseOnOff(const char* text, std::optional<bool>& out) {
  if (std::strcmp(text, "on") == 0) return out = true, true;
  if (std::strcmp(text, "off") == 0) return out = false, true;
  return false;
}

// Two numbers joined by the separator, nothing else.
bool ParsePair(const char* text, char separator, double& a, double& b) {
  char* end = nullptr;
  a = std::strtod(text, &end);
  if (end == text || *end != separator) return false;
  const char* second = end + 1;
  b = std::strtod(second, &end);
  return end != second && *end == 0;
}

// W×H, WxH or WXH, whole numbers from least to 16384.
bool ParseSize(const char* value, double least, double& a, double& b) {
  const std::string given(value), times("\u00d7");
  const std::size_t at = given.find(times);
  const std::string size =
      at == std::string::npos ? given : given.substr(0, at) + "x" + given.substr(at + times.size());
  return (ParsePair(size.c_str(), 'x', a, b) || ParsePair(size.c_str(), 'X', a, b)) && a >= least && b >= least &&
         a <= 16384 && b <= 16384 && a == unsigned(a) && b == unsigned(b);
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
      ok = ParseSize(value, 100, a, b);
      if (ok) options.width = unsigned(a), options.height = unsigned(b);
    } else if (std::strcmp(option, "--navigator-size") == 0) {
      ok = ParseSize(value, 10, a, b);
      if (ok) options.navigatorWidth = unsigned(a), options.navigatorHeight = unsigned(b);
    } else if (std::strcmp(option, "--navigator") == 0) {
      ok = *value != 0;
      options.navigatorOut = UTF8String(value);
    } else if (std::strcmp(option, "--zoom") == 0) {
      char* end = nullptr;
      a = std::strtod(value, &end);
      ok = end != value && *end == 0;
      options.zoom = a;
    } else if (std::strcmp(option, "--center") == 0) {
      ok = ParsePair(value, ',', a, b) && std::isfinite(a) && std::isfinite(b);
      options.centre = Vector2(a, b);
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
