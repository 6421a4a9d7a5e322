// varmolt boundaries DOC [--select I] [options]: the Boundaries dialog on the chosen
// map; a boundary XML file is typed into the custom boundaries dialog its button opens.
// A drag on the cropping preview (--crop-drag) is replayed after every other option,
// and the preview as it then shows can be written (--preview).
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include "CairoGraphicsPort.h"
#include "DialogWindowCommand.h"
#include "ExportTarget.h"
#include "dialogs/BoundariesController.h"

namespace {

using namespace DialogWindows;
using CommandLine::GivenValue;

const unsigned kPreview = Platform::kCroppingPreviewPixels;
const std::string kPreviewSize = std::to_string(kPreview) + "x" + std::to_string(kPreview);

// The outlet name of the cropping preview. The gestures, the state text and the picture are all
// looked up by it.
const char kPreviewView[] = "rangeState";

// The cropping settings the preview showed; false when it showed no computed preview.
struct PreviewState {
  int mode = 0;
  double width = 0, height = 0, crop[4] = {0, 0, 0, 0};
};
// Reads the preview's own text. All eight values must convert, or the result is false and state
// may be partly filled. A crop of "nan nan nan nan" still converts, and MissingFields takes that
// as no rectangle drawn.
bool ReadPreviewState(const std::vector<Platform::ShownControl>& controls, PreviewState& state) {
  const std::string text = Platform::ShownText(controls, kPreviewView).Units();
  // Read to step over its place in the text and count towards the eight, then dropped.
  int zoom = 0;
  return text.rfind("preview ", 0) == 0 &&
         std::sscanf(text.c_str(), "preview mode %d width %lf height %lf zoom %d crop %lf %lf %lf %lf", &state.mode,
                     &state.width, &state.height, &zoom, &state.crop[0], &state.crop[1], &state.crop[2],
                     &state.crop[3]) == 8;
}

// Adds the cropping preview to the general dialog command: Run checks the two extra options before
// the dialog and writes the picture after it, Finish appends the drag to the script, and
// MissingFields explains a crop that the dialog would not take.
class BoundariesCommand : public DialogWindowCommand {
 public:
  BoundariesCommand()
      : DialogWindowCommand(
            Runs::kMapSetting,
            Outlets(Outlet::kPress, {"relativeToGraticule", "moveWithProjectionCenter", "unconstrainedBoundary"}) +
                Filling("cornersBoundary", {"northCorner", "southCorner", "westCorner", "eastCorner"}) +
                Filling("smallCircleBoundary", {"smallCircleLatitude", "smallCircleLongitude", "smallCircleRadius"}) +
                Outlets(Outlet::kPress, {"antipodal", "noClip", "arbitraryClip", "constrainedClip", "two-d=twoD",
                                         "three-d=threeD", "physiographic", "political"}) +
                Outlets(Outlet::kCustomFile, {"customBoundary"}) +
                Outlets(Outlet::kText, {"northCorner", "southCorner", "westCorner", "eastCorner",
                                        "smallCircleLatitude", "smallCircleLongitude", "smallCircleRadius",
                                        "constrainedWidth", "constrainedHeight"}) +
                Outlets(Outlet::kOnOff, {"zoomToCropRect"})) {}

  void Define(CLI::App& app) override {
    DialogWindowCommand::Define(app);
    fPreviewOption = AddPath(app, "--preview", fPreview,
                             ("write the cropping preview as a " + kPreviewSize +
                              " PNG as it shows once computed after the other options (the map's region, the crop "
                              "rectangle light), whether or not the dialog is confirmed")
                                 .c_str())
                         ->type_name("FILE.png");
    fDragOption = app.add_option("--crop-drag", fDrag,
                                 "a drag on the cropping preview after every other option (a press, a drag, a "
                                 "release) at pixels of the " +
                                     kPreviewSize +
                                     " picture --preview writes without it: x to the right, y down from its top "
                                     "left, truncated; the first point on the picture, the second held at its edge")
                      ->type_name(CommandLine::DragType().name)
                      ->check(CommandLine::DragType().Check());
  }

  int Run() override {
    // Keeps the name as typed, because TakeOutputName works on fPreview itself and NoteOutputName
    // needs both names at the end.
    const UTF8String given = fPreview;
    const bool preview = fPreviewOption->count() > 0;
    if (preview)
      if (const int refused = TakeOutputName(*this, "--preview", fPreview, ".png", {fDocument})) return refused;
    // The option's check has already accepted this text, so the result of ParseDrag needs no test.
    // The points must be set before the base Run, as Finish reads them.
    if (Dragged()) {
      CommandLine::ParseDrag(fDrag, fPress, fRelease);
      // Pixels count from 0, so 0 is inside and kPreview itself is already outside. The second
      // point is not tested, since a drag may end beyond the picture.
      if (!(fPress.x >= 0 && fPress.x < kPreview && fPress.y >= 0 && fPress.y < kPreview))
        return Refuse(GivenValue("--crop-drag", fDrag) + ": the first point is outside the cropping preview (" +
                      kPreviewSize + " pixels)");
    }
    const int status = DialogWindowCommand::Run();
    // From here on the status is returned as it came: the picture is taken from the last window as
    // it closed, whether or not the dialog was confirmed.
    if (!preview || Shown().empty()) return status;
    const std::shared_ptr<cairo_surface_t> picture = PreviewPicture(Shown().back().closing);
    if (!picture) return status;
    WritePNGFile(picture.get(), fPreview);
    NoteOutputName(*this, given, fPreview);
    return status;
  }

 private:
  bool Dragged() const { return fDragOption->count() > 0; }

  // After every other option, once the preview shows: the drag, then OK.
  void Finish(std::vector<DialogStep>& steps) override {
    // The returned pointer is good only until the next step is pushed, because the vector may move
    // its elements. The drag lambda uses it at once.
    const auto gesture = [&steps](const std::string& text) {
      steps.push_back(DialogStep::Gesture(UTF8String(kPreviewView), UTF8String(text)));
      return &steps.back();
    };
    // The press must fall on a computed preview, so the script waits for it first.
    gesture("wait");
    if (Dragged()) {
      // Marks the step with the option's name and its text as typed, so that the three gestures
      // are all tied to --crop-drag.
      const auto drag = [&gesture, this](const std::string& text) {
        CommandLine::NameStep(*gesture(text), "--crop-drag").given = UTF8String(fDrag);
      };
      // The coordinates are written with six decimals: "10,20:30,40" gives "press 10.000000
      // 20.000000", then "drag 30.000000 40.000000".
      const auto at = [](const Vector2& p) { return std::to_string(p.x) + " " + std::to_string(p.y); };
      drag("press " + at(fPress));
      drag("drag " + at(fRelease));
      drag("release");
      // The release changes the crop, so the preview has to be computed again before the dialog is
      // confirmed.
      gesture("wait");
    }
    DialogWindowCommand::Finish(steps);
  }

  // A cropping button with no rectangle drawn needs the drag; a drag whose rectangle
  // the dialog refused is named.
  std::string MissingFields(const Platform::ShownWindow& window) const override {
    // The base class's finding comes first; the cropping reasons apply only when it has none.
    if (std::string missing = DialogWindowCommand::MissingFields(window); !missing.empty()) return missing;
    PreviewState state;
    // Without a press of OK, a readable preview or a cropping mode there is nothing to say about a
    // crop. The settings are those at the press of OK, not at closing.
    if (window.okPresses == 0 || !ReadPreviewState(AtOk(window), state) || state.mode == 0) return std::string();
    // A ratio that is no ratio is the value at fault.
    if (state.mode == 2 && !(state.width > 0 && state.height > 0)) return std::string();
    if (Dragged()) return GivenValue("--crop-drag", fDrag) + ": the dialog \"Boundaries\" refused this value";
    // A number in the first crop value means a rectangle exists, so the drag is not what is
    // missing. With mode 1 and "nan" there, the message is "--arbitrary-clip needs --crop-drag".
    if (!std::isnan(state.crop[0])) return std::string();
    return std::string(state.mode == 1 ? "--arbitrary-clip" : "--constrained-clip") + " needs --crop-drag";
  }

  // Returns null when no control has the preview's outlet, and also when that control carries no
  // picture; Run then writes no file.
  static std::shared_ptr<cairo_surface_t> PreviewPicture(const std::vector<Platform::ShownControl>& controls) {
    for (const Platform::ShownControl& c : controls)
      if (c.outlet.Units() == kPreviewView) return c.picture;
    return nullptr;
  }

  UTF8String fPreview;
  // Kept as typed for the messages; the two points below are filled from it in Run when a drag was
  // given.
  std::string fDrag;
  Vector2 fPress{0, 0}, fRelease{0, 0};
  CLI::Option *fPreviewOption = nullptr, *fDragOption = nullptr;
};

const CommandLine::Registration kRegistration{
    {"boundaries", CommandLine::Group::kMapDialogs,
     "set the chosen map's boundary (corners, a small circle or a custom XML file) and clipping; a crop is drawn "
     "by a drag on the cropping preview",
     &CommandLine::Make<BoundariesCommand>}};

}  // namespace
