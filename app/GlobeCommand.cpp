// varmolt globe OUT.png: the globe picker without its dialog: --center LAT,LON[,SPIN]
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
#include "CommandLine.h"
#include "EarthGLView.h"
#include "ExportTarget.h"
#include "File.h"
#include "SpecialFolders.h"
#include "VrmRasterFormat.h"

namespace {

// Replays a session of the globe picker without a window and writes the outcome as a PNG. The
// options are checked and stored while the command line is parsed; Run then sets up an
// EarthGLView, joins the printing requester to it, applies mode, style and centre, feeds in the
// press, drag and release, and draws last. Angles are degrees on the command line and in the
// printed messages but radians in the view, so kDeg converts in both directions. World pictures
// reach the view through the loader that Run installs before it makes the view.
constexpr double kDeg = 3.14159265358979323846 / 180;

// A JPEG file as 8-bit RGB; empty when it cannot be read.
Platform::GlobeBitmap ReadJPEG(const UTF8String& path) {
  Platform::GlobeBitmap b;
  if (!File::Exist(path)) return b;
  VrmRasterFormatIOAdapter stream(File::Open(path, File::kReadOnly));
  // The stream is declared before the reader so that it outlives it: locals are destroyed in
  // reverse order.
  VrmRasterFormat::scoped_image_readerwriter_ptr<VrmRasterFormat::IJPEGReader> reader(
      VrmRasterFormat::JPEGReaderFactory(&stream));
  if (!reader.get() || reader->GetBitsPerSample() != 8) return b;
  const unsigned w = reader->GetWidth(), h = reader->GetHeight(), spp = reader->GetSamplesPerPixel();
  // The product is taken in 64 bits so that two large 32-bit sides cannot wrap below the limit of
  // 2^26 pixels; 8192 by 8192 is just accepted. Only grey (1 sample) and RGB (3) pass, which the
  // copy below relies on.
  if (w == 0 || h == 0 || (spp != 1 && spp != 3) || uint64_t(w) * h > (1u << 26)) return b;
  std::vector<unsigned char> row(reader->GetScanLineBytes());
  b.bytes.resize(size_t(w) * h * 3);
  for (unsigned y = 0; y < h; ++y) {
    // A row that fails discards the rows already copied, so a caller gets a whole picture or an
    // empty one.
    if (!reader->GetNextScanLine(row.data())) return Platform::GlobeBitmap();
    // Grey is widened to RGB by reading the same sample for all three channels: with spp 1, pixel
    // 5 takes row[5] three times; with spp 3 it takes row[15] to row[17].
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

// Prints what the view sends and passes positions back to the view, as a host does.
struct PrintingRequester : Platform::EarthGLViewNavRequest, Platform::EarthGLViewSelectionRequest {
  // Not owned, and used without a null check in SetLatitudinal, so it must be set before the view
  // sends its first message.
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

}  // namespace

// A picture's name becomes a file name with ".jpg" in the resource folder; a file that ReadJPEG
// cannot use gives an empty bitmap, not an error.
void InstallGlobeBitmapLoader() {
  Platform::SetGlobeBitmapLoader([](const std::string& name) {
    if (name == "SixArrows") return Platform::GlobeBitmap();  // drawn by the view
    return ReadJPEG(File::Concat(ResourceFolder(), UTF8String(name + ".jpg")));
  });
}

namespace {

using namespace CommandLine;

// LAT,LON[,SPIN]: degrees, the latitude from -90 to 90.
bool ParseCenter(const std::string& text, double center[3]) {
  std::vector<double> values;
  // At the last piece find gives npos, which min turns into the text's length; start then passes
  // the end and the loop stops. "10,20" is read at 0 and 3, and start becomes 6.
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find(',', start), text.size());
    double value = 0;
    if (values.size() == 3 || !ParseNumber(text.substr(start, end - start), value)) return false;
    values.push_back(value);
    start = end + 1;
  }
  // Only the latitude has a range. A missing spin becomes 0, and center is written only once the
  // whole text has been accepted.
  if (values.size() < 2 || std::fabs(values[0]) > 90) return false;
  for (std::size_t i = 0; i < 3; ++i) center[i] = i < values.size() ? values[i] : 0;
  return true;
}

class GlobeCommand : public Command {
  void Define(CLI::App& app) override {
    AddPath(app, "OUT.png", fOut, "the picture to write")->required();
    // The check parses into a scratch array. CLI11 runs it before the option's function, which can
    // therefore ignore ParseCenter's result when it fills fCenter.
    const ValueType center{"LAT,LON[,SPIN]", "degrees LAT,LON[,SPIN], the latitude from -90 to 90",
                           [](const std::string& text) {
                             double c[3];
                             return ParseCenter(text, c);
                           }};
    app.add_option_function<std::string>(
           "--center", [this](const std::string& text) { ParseCenter(text, fCenter); },
           "the globe's centre and spin; " + center.what)
        ->type_name(center.name)
        ->check(center.Check())
        ->required();
    AddChoice(app, "--mode", {"globe", "hemispheres", "flat"}, fMode, "how the picker shows the earth");
    AddChoice(app, "--style", {"physical", "political"}, fStyle, "the world picture");
    AddSize(app, "--size", fWidth, fHeight, 16, 8192, "the picture's size in pixels (512x512)");
    fClick = AddPoint(app, "--click", fPress, "a click at the picture's pixel (origin top left)");
    fDrag = app.add_option_function<std::string>(
                               "--drag", [this](const std::string& text) { ParseDrag(text, fPress, fRelease); },
                               "a drag between the picture's pixels; " + DragType().what)
                            ->type_name(DragType().name)
                            ->check(DragType().Check());
    // Both gestures store their start in fPress, so one would overwrite the other if they were
    // given together.
    fClick->excludes(fDrag);
  }

  int Run() override {
    const UTF8String given = fOut;
    if (const int refused = TakeOutputNameOverNoDocument(*this, "OUT.png", fOut, ".png")) return refused;
    const bool click = fClick->count() > 0, drag = fDrag->count() > 0;
    InstallGlobeBitmapLoader();
    Platform::EarthGLView view{int(fWidth), int(fHeight)};
    PrintingRequester requester;
    requester.view = &view;
    view.SetNavRequester(&requester);
    view.SetSelectionRequester(&requester);
    view.SetDisplayMode(int(fMode));
    view.SetStyle(int(fStyle));
    view.SetLatitudinal(fCenter[0] * kDeg, fCenter[1] * kDeg, fCenter[2] * kDeg);
    const double height = fHeight;
    // Mouse events count y from the bottom, the options from the top: in a picture 512 high, y 100
    // becomes 412.
    auto at = [height](const Vector2& p) { return Platform::EarthGLView::MouseEvent{p.x, height - p.y, 0}; };
    if (click || drag) {
      view.MouseDown(at(fPress));
      if (drag) view.MouseDragged(at(fRelease));
      // A click is released where it was pressed, a drag where it ended.
      view.MouseUp(at(drag ? fRelease : fPress));
    }
    auto picture = view.Draw();
    if (!picture) return Say(kFailed, "nothing to draw");
    // A missing world picture is only reported: the result of Say is dropped and the PNG is still
    // written.
    if (!view.CurrentStyle()->globeTexture.lock())
      Say(kSucceeded, std::string("no ") + (fStyle == 1 ? "political" : "physical") + " world picture is installed");
    cairo_surface_t* surface = picture->NewSurface();
    // A cairo surface is a C handle that nothing releases by itself, so it is destroyed on the
    // failing path as well as the normal one.
    try {
      WritePNGFile(surface, fOut);
    } catch (...) {
      cairo_surface_destroy(surface);
      throw;
    }
    cairo_surface_destroy(surface);
    NoteOutputName(*this, given, fOut);
    return kSucceeded;
  }

  UTF8String fOut;
  double fCenter[3] = {0, 0, 0};
  // Mode and style are positions in the choice lists of Define and go to the view as plain
  // integers, so reordering a list changes what the view shows.
  unsigned fMode = 0, fStyle = 0, fWidth = 512, fHeight = 512;
  Vector2 fPress{0, 0}, fRelease{0, 0};
  CLI::Option *fClick = nullptr, *fDrag = nullptr;
};

const Registration kRegistration{{"globe", Group::kWindow,
                                  "write what the globe picker shows; a click or drag at pixels of the picture is "
                                  "replayed and its messages printed",
                                  &Make<GlobeCommand>}};

}  // namespace
