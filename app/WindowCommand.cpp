// The document window's picture: varmolt window DOC OUT.png [--size WxH] [--zoom Z]
// [--center X,Y] [--rulers on|off] [--page-boundaries on|off]
// [--navigator NAV.png [--navigator-size WxH]] [--navigator-zoom in|out]...
// [--navigator-slider V]... [--navigator-drag X,Y:X,Y]... The navigator's controls
// act on the window, in the order given, before it is drawn (points of the
// navigator's miniature from its top left); after each the window's zoom and the
// centre of what it shows print as "zoom Z, centre X,Y" (document points).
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

// --navigator-zoom, --navigator-slider and --navigator-drag; false for a bad value.
bool ParseNavigatorControl(const char* option, const char* value, Platform::NavigatorControl& control) {
  using Platform::NavigatorControl;
  if (std::strcmp(option, "--navigator-zoom") == 0) {
    control.kind = std::strcmp(value, "in") == 0 ? NavigatorControl::kZoomIn : NavigatorControl::kZoomOut;
    return std::strcmp(value, "in") == 0 || std::strcmp(value, "out") == 0;
  }
  if (std::strcmp(option, "--navigator-slider") == 0) {
    char* end = nullptr;
    control.kind = NavigatorControl::kSlider;
    control.value = std::strtod(value, &end);
    return end != value && *end == 0 && control.value >= NavigatorControl::kSliderMinimum &&
           control.value <= NavigatorControl::kSliderMaximum;
  }
  const char* colon = std::strchr(value, ':');
  control.kind = NavigatorControl::kDrag;
  return colon && ParsePoint(std::string(value, colon).c_str(), control.from) && ParsePoint(colon + 1, control.to);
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
    } else if (std::strcmp(option, "--navigator-zoom") == 0 || std::strcmp(option, "--navigator-slider") == 0 ||
               std::strcmp(option, "--navigator-drag") == 0) {
      options.navigatorControls.emplace_back();
      ok = ParseNavigatorControl(option, value, options.navigatorControls.back());
    } else {
      std::fprintf(stderr, "varmolt window: bad option %s\n", option);
      return 2;
    }
    if (!ok) {
      std::fprintf(stderr, "varmolt window: bad value %s for %s\n", value, option);
      return 2;
    }
  }
  options.navigatorResult = [](double zoom, const Vector2& centre) {
    std::printf("zoom %.10g, centre %.10g,%.10g\n", zoom, centre.x, centre.y);
  };
  const int status =
      Platform::WriteWindowPicture(UTF8String(argv[2]), UTF8String(argv[3]), options, &Platform::RunMainLoopFor);
  Platform::RunMainLoopFor(0);
  return status;
}
