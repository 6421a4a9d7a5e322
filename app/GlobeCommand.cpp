// The globe picker without its dialog: varmolt globe OUT.png --center LAT,LON[,SPIN]
// [--mode globe|hemispheres|flat] [--style physical|political] [--size WxH]
// [--click X,Y | --drag X,Y:X,Y]. A gesture is replayed on the picture's pixels (origin
// top left) and the requester messages are printed; the picture shows the result.
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CairoGraphicsPort.h"
#include "EarthGLView.h"
#include "File.h"
#include "SpecialFolders.h"
#include "VrmRasterFormat.h"

namespace {

constexpr double kDeg = 3.14159265358979323846 / 180;

// A JPEG file as 8-bit RGB; empty when it cannot be read.
Platform::GlobeBitmap ReadJPEG(const UTF8String& path) {
  Platform::GlobeBitmap b;
  if (!File::Exist(path)) return b;
  VrmRasterFormatIOAdapter stream(File::Open(path, File::kReadOnly));
  VrmRasterFormat::scoped_image_readerwriter_ptr<VrmRasterFormat::IJPEGReader> reader(
      VrmRasterFormat::JPEGReaderFactory(&stream));
  if (!reader.get() || reader->GetBitsPerSample() != 8) return b;
  const unsigned w = reader->GetWidth(), h = reader->GetHeight(), spp = reader->GetSamplesPerPixel();
  if (w == 0 || h == 0 || (spp != 1 && spp != 3) || uint64_t(w) * h > (1u << 26)) return b;
  std::vector<unsigned char> row(reader->GetScanLineBytes());
  b.bytes.resize(size_t(w) * h * 3);
  for (unsigned y = 0; y < h; ++y) {
    if (!reader->GetNextScanLine(row.data())) return Platform::GlobeBitmap();
    for (unsigned x = 0; x < w; ++x)
      for (int k = 0; k < 3; ++k) b.bytes[(size_t(y) * w + x) * 3 + k] = row[size_t(x) * spp + (spp == 3 ? k : 0)];
  }
  b.width = w;
  b.height = h;
  b.samplesPerPixel = 3;
  b.bytesPerRow = w * 3;
  return b;
}

// "Orvelstrande/" of the local databases root.
UTF8String ResourceFolder() {
  UTF8String databases = File::GetSpecialFolder(File::kSystemDatabasesFolder), parent;
  return File::GetParentOf(databases, parent) ? parent : databases;
}

// Up to max numbers between separators, at least min; false on anything else.
bool ParseNumbers(const char* text, double* out, int min, int max, int* count, char separator = ',') {
  int n = 0;
  for (const char* p = text;;) {
    if (n == max) return false;
    char* end = nullptr;
    out[n] = std::strtod(p, &end);
    if (end == p || !std::isfinite(out[n])) return false;
    ++n;
    if (*end == 0) break;
    if (*end != separator) return false;
    p = end + 1;
  }
  if (count) *count = n;
  return n >= min;
}

// Prints what the view sends and passes positions back to the view, as a host does.
struct PrintingRequester : Platform::EarthGLViewNavRequest, Platform::EarthGLViewSelectionRequest {
  Platform::EarthGLView* view = nullptr;
  void SetLatitudinal(double a, double b, double c) override {
    std::printf("setLatitudinal:longitudinal:transversal: %.10g %.10g %.10g\n", a / kDeg, b / kDeg, c / kDeg);
    view->SetLatitudinal(a, b, c);
  }
  void InitialSelection(double a, double b) override {
    std::printf("initialSelectionLatitude:longitude: %.10g %.10g\n", a / kDeg, b / kDeg);
  }
  void CurrentSelection(double a, double b) override {
    std::printf("currentSelectionLatitude:longitude: %.10g %.10g\n", a / kDeg, b / kDeg);
  }
  void EndSelection() override { std::printf("endSelection\n"); }
};

int Fail(const std::string& message) {
  std::fprintf(stderr, "varmolt globe: %s\n", message.c_str());
  return 2;
}

}  // namespace

void InstallGlobeBitmapLoader() {
  Platform::SetGlobeBitmapLoader([](const std::string& name) {
    if (name == "SixArrows") return Platform::GlobeBitmap();  // drawn by the view
    return ReadJPEG(File::Concat(ResourceFolder(), UTF8String(name + ".jpg")));
  });
}

bool IsGlobeCommand(const char* name) { return std::strcmp(name, "globe") == 0; }

int RunGlobeCommand(int argc, char** argv) {
  if (argc < 3 || argv[2][0] == '-') return Fail("OUT.png is needed");
  double center[3] = {0, 0, 0}, press[2] = {0, 0}, release[2] = {0, 0};
  int mode = 0, style = 0, width = 512, height = 512, centerCount = 0;
  bool haveCenter = false, click = false, drag = false;
  for (int i = 3; i < argc; ++i) {
    const std::string option = argv[i];
    if (i + 1 >= argc) return Fail("no value for " + option);
    const char* value = argv[++i];
    if (option == "--center") {
      if (!ParseNumbers(value, center, 2, 3, &centerCount)) return Fail(std::string("bad --center ") + value);
      if (std::fabs(center[0]) > 90) return Fail("the latitude lies outside -90 ... 90");
      haveCenter = true;
    } else if (option == "--mode") {
      const std::string m = value;
      mode = m == "globe" ? 0 : m == "hemispheres" ? 1 : m == "flat" ? 2 : -1;
      if (mode < 0) return Fail("--mode is globe, hemispheres or flat");
    } else if (option == "--style") {
      const std::string s = value;
      style = s == "physical" ? 0 : s == "political" ? 1 : -1;
      if (style < 0) return Fail("--style is physical or political");
    } else if (option == "--size") {
      std::string s = value;
      const size_t times = s.find("\xC3\x97");
      if (times != std::string::npos) s = s.substr(0, times) + "x" + s.substr(times + 2);
      double size[2];
      int n = 0;
      if (!ParseNumbers(s.c_str(), size, 2, 2, &n, 'x') || size[0] < 16 || size[1] < 16 || size[0] > 8192 ||
          size[1] > 8192 || size[0] != std::floor(size[0]) || size[1] != std::floor(size[1]))
        return Fail(std::string("bad --size ") + value + " (W x H, 16 to 8192 each)");
      width = int(size[0]);
      height = int(size[1]);
    } else if (option == "--click") {
      if (!ParseNumbers(value, press, 2, 2, nullptr)) return Fail(std::string("bad --click ") + value);
      click = true;
    } else if (option == "--drag") {
      const char* colon = std::strchr(value, ':');
      if (!colon || !ParseNumbers(std::string(value, colon).c_str(), press, 2, 2, nullptr) ||
          !ParseNumbers(colon + 1, release, 2, 2, nullptr))
        return Fail(std::string("bad --drag ") + value);
      drag = true;
    } else {
      return Fail("bad option " + option);
    }
  }
  if (!haveCenter) return Fail("--center LAT,LON[,SPIN] is needed");
  if (click && drag) return Fail("give --click or --drag, not both");

  InstallGlobeBitmapLoader();
  Platform::EarthGLView view(width, height);
  PrintingRequester requester;
  requester.view = &view;
  view.SetNavRequester(&requester);
  view.SetSelectionRequester(&requester);
  view.SetDisplayMode(mode);
  view.SetStyle(style);
  view.SetLatitudinal(center[0] * kDeg, center[1] * kDeg, center[2] * kDeg);
  auto at = [&](const double* p) { return Platform::EarthGLView::MouseEvent{p[0], height - p[1], 0}; };
  if (click || drag) {
    view.MouseDown(at(press));
    if (drag) view.MouseDragged(at(release));
    view.MouseUp(at(drag ? release : press));
  }
  auto picture = view.Draw();
  if (!picture) return Fail("nothing to draw");
  if (!view.CurrentStyle()->globeTexture.lock())
    std::fprintf(stderr, "varmolt globe: no %s world picture is installed\n", style == 1 ? "political" : "physical");
  cairo_surface_t* surface = picture->NewSurface();
  try {
    WritePNGFile(surface, UTF8String(argv[2]));
  } catch (...) {
    cairo_surface_destroy(surface);
    throw;
  }
  cairo_surface_destroy(surface);
  return 0;
}
