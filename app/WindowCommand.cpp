// varmolt window DOC OUT.png [options]: the whole document window as a PNG (DOC is not
// written). The navigator's controls act on the window, in the order given, before it
// is drawn (points of the navigator's miniature from its top left); after each the
// window's zoom and the centre of what it shows print as "zoom Z, centre X,Y"
// (document points).
#include <cstdio>

#include "CommandLine.h"
#include "ExportTarget.h"
#include "MyWindowController.h"
#include "NavPanel.h"
#include "Platform.h"

namespace {

using namespace CommandLine;
using Platform::NavigatorControl;

// The order matters: AddChoice stores the index, and Run reads index 0 as "on".
const std::vector<std::string> kOnOff{"on", "off"};

class WindowCommand : public Command {
  void Define(CLI::App& app) override {
    AddDocument(app, fDocument);
    AddPath(app, "OUT.png", fOut, "the picture to write")->required();
    AddSize(app, "--size", fOptions.width, fOptions.height, 100, 16384, "the window's size, 1024x768 without it");
    AddZoom(app, fZoom, "the window's zoom (else the document's, else the largest step that fits)");
    fCentre = AddPoint(app, "--center", fCentreValue, "the document point at the middle of the window");
    AddChoice(app, "--rulers", kOnOff, fRulers, "the rulers shown or hidden");
    AddChoice(app, "--page-boundaries", kOnOff, fPageBoundaries, "the page boundaries shown or hidden");
    fNavigatorGiven =
        AddPath(app, "--navigator", fNavigator, "also write the navigator's miniature of the window as a PNG");
    AddSize(app, "--navigator-size", fOptions.navigatorWidth, fOptions.navigatorHeight, 10, 16384,
            "the navigator's size, 200x200 without it");
    // Both buttons are registered under the kZoomIn tag; Run tells them apart by the value. The
    // three navigator options share fControls, which keeps them in the order they were typed, even
    // when they are mixed.
    fControls.Add(app, "--navigator-zoom", NavigatorControl::kZoomIn, ChoiceType({"in", "out"}),
                  "press the navigator's zoom-in or zoom-out button");
    fControls.Add(app, "--navigator-slider", NavigatorControl::kSlider,
                  NumberType("V", NavigatorControl::kSliderMinimum, NavigatorControl::kSliderMaximum),
                  "move the navigator's zoom slider");
    fControls.Add(app, "--navigator-drag", NavigatorControl::kDrag, DragType(),
                  "drag in the navigator's miniature (a press where both points are one)");
  }

  int Run() override {
    // Copies of the typed names, taken before TakeOutputName works on the members, for the notes
    // after a success.
    const UTF8String given = fOut, givenNavigator = fNavigator;
    if (const int refused = TakeOutputName(*this, "OUT.png", fOut, ".png", {fDocument})) return refused;
    // The option's count is tested, not the text, so a --navigator given with an empty name still
    // goes through TakeOutputName.
    if (fNavigatorGiven->count() > 0)
      if (const int refused = TakeOutputName(*this, "--navigator", fNavigator, ".png", {fDocument})) return refused;
    // Zero means that no zoom was given; the option is then left unset, so the window picks its
    // own zoom.
    if (fZoom) fOptions.zoom = fZoom;
    // The count decides here because 0,0 is a point that can be asked for, so the value alone
    // could not show whether --center was given.
    if (fCentre->count() > 0) fOptions.centre = fCentreValue;
    // Index 0 becomes true and 1 becomes false; the initial 2 leaves the option unset.
    if (fRulers < 2) fOptions.rulers = fRulers == 0;
    if (fPageBoundaries < 2) fOptions.pageBoundaries = fPageBoundaries == 0;
    if (!fNavigator.empty()) fOptions.navigatorOut = fNavigator;
    for (const Occurrence& o : fControls.Occurrences()) {
      NavigatorControl control;
      control.kind = NavigatorControl::Kind(o.tag);
      const std::string& value = o.values.front();
      // For "--navigator-zoom out" the tag gives kZoomIn and this line turns it into kZoomOut;
      // "in" keeps the tag's kind. The slider and drag tests below read the same value, each into
      // its own members.
      if (control.kind == NavigatorControl::kZoomIn && value == "out") control.kind = NavigatorControl::kZoomOut;
      if (control.kind == NavigatorControl::kSlider) ParseNumber(value, control.value);
      if (control.kind == NavigatorControl::kDrag) ParseDrag(value, control.from, control.to);
      // Appending in the order of the occurrences matters, since each control acts on the window
      // as the one before left it.
      fOptions.navigatorControls.push_back(control);
    }
    // Set before WriteWindowPicture, which gets it with the options. Up to ten significant digits
    // are printed, without trailing zeros: a zoom of 1.5 at 300,200 prints "zoom 1.5, centre
    // 300,200".
    fOptions.navigatorResult = [](double zoom, const Vector2& centre) {
      std::printf("zoom %.10g, centre %.10g,%.10g\n", zoom, centre.x, centre.y);
    };
    // A nonzero result ends the run here, before a picture is written.
    if (const int failed = FailDatabaseDocument(fDocument)) return failed;
    const int status = Platform::WriteWindowPicture(fDocument, fOut, fOptions, &Loop);
    if (status == kSucceeded) {
      NoteOutputName(*this, given, fOut);
      // Without --navigator both names are empty and so equal.
      NoteOutputName(*this, givenNavigator, fNavigator);
    }
    return status;
  }

  UTF8String fDocument, fOut, fNavigator;
  const CLI::Option* fNavigatorGiven = nullptr;
  // Holds its own defaults for what is not given: the size options write straight into it while
  // parsing, and Run adds the rest only where an option was used.
  Platform::WindowPictureOptions fOptions;
  double fZoom = 0;
  CLI::Option* fCentre = nullptr;
  Vector2 fCentreValue{0, 0};
  unsigned fRulers = 2, fPageBoundaries = 2;  // 2: as the document keeps them
  InOrder fControls;
};

const Registration kRegistration{{"window", Group::kWindow,
                                  "write the whole document window as a PNG, and the navigator's miniature of it; "
                                  "the navigator's controls act first and the window's zoom and centre print",
                                  &Make<WindowCommand>}};

}  // namespace
