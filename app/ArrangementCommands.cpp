// Stands in for the view's arrangement and map menu items: align, center and scale
// within the window or the document, redraw, and the Generalize Vectors, Tissot,
// Map Quality and Interruptions items. The window is one of the main screen's size
// showing the page from its top-left corner at zoom 1.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "ActionCommandSupport.h"
#include "CoreUI/UIBackend.h"
#include "HeadlessUI.h"
#include "Model.h"
#include "Platform.h"
#include "VrmDocument.h"
#include "VrmDocumentView.h"

namespace {

using Platform::DialogStep;

// A named choice of an option and the value it stands for.
struct Choice {
  const char* name;
  unsigned value;
};

// The action table tests place against 1, so "window" must keep that value; "document" is also
// what Options starts with when --in is absent.
const Choice kPlaces[] = {{"document", 0}, {"window", 1}};
const Choice kMethods[] = {{"none", Generalization::kNone},
                           {"douglas-peucker", Generalization::kDouglasPeucker},
                           {"visvalingam-whyatt", Generalization::kVisvalingamWhyatt},
                           {"bezier", 0x8000}};
const Choice kQualities[] = {{"draft", 0}, {"proof", 1}, {"final", 2}};
// These numbers are cast straight to IInterruption::Styles, so each must equal that enumerator's
// value. A style added there needs its row here before the command line can reach it.
const Choice kStyles[] = {{"none", 0},       {"boggs", 1},      {"goode-continental", 2}, {"goode-oceanic", 3},
                          {"gores", 4},      {"hemispheres", 5}, {"mcbryde", 6},          {"philbrick", 7},
                          {"rosette", 8},    {"segmented", 9},  {"sinoidal", 10}};
const Choice kFormulations[] = {{"southern", 0}, {"northern", 1}};
// Indexed by the value picked from kFormulations, so both arrays keep the same order: "northern"
// gives 1 and selects the second text. The script asks for the dialog's item by this text, curly
// apostrophe included.
const char* const kFormulationItems[] = {"Use southern’s", "Use northern’s for symmetry"};

// Matches the whole name, case included. On a miss, value keeps what it held and the caller
// reports the option as bad; an empty name matches no row of the tables above.
template <std::size_t N>
bool Pick(const Choice (&choices)[N], const char* name, unsigned& value) {
  for (const Choice& choice : choices)
    if (std::strcmp(choice.name, name) == 0) {
      value = choice.value;
      return true;
    }
  return false;
}

// The rectangle Center Within and Scale Maps Within get: the page, or the part of it
// the window shows.
Rect2 Within(const VrmDocumentView& view, bool window) {
  // A root object without the document interface yields a zero size, hence an empty rectangle at
  // the origin instead of a null dereference.
  const std::shared_ptr<IVrmDocument> document = QueryInterface<IVrmDocument>(view.GetModel()->GetRootObject());
  const Vector2 size = document ? document->GetSize() : Vector2(0, 0);
  Rect2 rect(0, 0, size.x, size.y);
  // Clips each side on its own, since the window shows the page from its corner at zoom 1. A page
  // of 2000 x 700 points on a screen of 1440 x 900 gives 1440 x 700; a page smaller than the
  // screen is left whole.
  if (window) {
    const CoreUI::ScreenSize screen = CoreUI::GetBackend().MainScreenSize();
    rect.x1 = std::min(rect.x1, screen.widthPoints);
    rect.y1 = std::min(rect.y1, screen.heightPoints);
  }
  return rect;
}

// What the arguments asked for. The has flags are needed because 0 is a real choice in each table
// ("none", "draft", "southern"), so a value alone can't tell a given option from an absent one.
struct Options {
  DocumentCommands::ItemIndices select;
  unsigned place = 0, method = 0, quality = 0, style = 0, formulation = 0;
  bool hasMethod = false, hasQuality = false, hasStyle = false, hasFormulation = false;
  // Points into argv and owns nothing; null means the option was not given, and then no typing
  // step is queued.
  const char* goreCount = nullptr;
};

// Must list the same names as the action table in RunArrangementCommand. A name found here but not
// there would be accepted, run nothing and return 1.
const char* const kCommands[] = {"align",     "center-within", "scale-maps-within", "redraw",
                                 "generalize-vectors", "tissot", "quality", "interruptions"};

bool Is(const char* command, const char* name) { return std::strcmp(command, name) == 0; }

}  // namespace

bool IsArrangementCommand(const char* name) {
  for (const char* command : kCommands)
    if (Is(command, name)) return true;
  return false;
}

// Parses the arguments, queues answers for the dialog that two of the styles bring up, then runs
// the one matching action through RunViewAction. It reads argv[1] before testing argc, so the
// caller must have a command name there. Returns 2 for bad arguments or a dialog left unconfirmed,
// otherwise the status of the action.
int RunArrangementCommand(int argc, char** argv) {
  const char* const name = argv[1];
  if (argc < 3) {
    std::fprintf(stderr, "varmolt %s: DOC is needed\n", name);
    return 2;
  }
  const UTF8String document(argv[2]);
  const bool placed = Is(name, "center-within") || Is(name, "scale-maps-within");
  Options o;
  for (int i = 3; i < argc; ++i) {
    const char* const option = argv[i];
    // Every option takes a value, which this step consumes. An option at the end of the line gets
    // an empty string, which the choice tables and the gore count test both turn down.
    const char* const value = i + 1 < argc ? argv[++i] : "";
    bool known = false;
    // An option is known only to its own command, so "--quality" after "tissot" falls through to
    // the error. The chained assignments record in one go that the value was accepted and that the
    // option was given.
    if (std::strcmp(option, "--select") == 0)
      known = ParseIndices(value, o.select);
    else if (placed && std::strcmp(option, "--in") == 0)
      known = Pick(kPlaces, value, o.place);
    else if (Is(name, "generalize-vectors") && std::strcmp(option, "--method") == 0)
      known = o.hasMethod = Pick(kMethods, value, o.method);
    else if (Is(name, "quality") && std::strcmp(option, "--quality") == 0)
      known = o.hasQuality = Pick(kQualities, value, o.quality);
    else if (Is(name, "interruptions") && std::strcmp(option, "--style") == 0)
      known = o.hasStyle = Pick(kStyles, value, o.style);
    else if (Is(name, "interruptions") && std::strcmp(option, "--gore-count") == 0)
      known = (o.goreCount = value)[0] != 0;
    else if (Is(name, "interruptions") && std::strcmp(option, "--formulation") == 0)
      known = o.hasFormulation = Pick(kFormulations, value, o.formulation);
    if (!known) {
      std::fprintf(stderr, "varmolt %s: bad option %s\n", name, option);
      return 2;
    }
  }
  // Checked before the document is touched. The remaining commands have no required option and
  // fall through to null.
  const char* const missing = Is(name, "generalize-vectors") && !o.hasMethod ? "--method"
                              : Is(name, "quality") && !o.hasQuality        ? "--quality"
                              : Is(name, "interruptions") && !o.hasStyle    ? "--style"
                                                                            : nullptr;
  if (missing) {
    std::fprintf(stderr, "varmolt %s: %s is needed\n", name, missing);
    return 2;
  }

  // For commands other than interruptions the style is still 0, "none", so no dialog steps are
  // queued for them.
  const IInterruption::Styles style = IInterruption::Styles(o.style);
  const bool asksLobes = style == IInterruption::Styles::Gores || style == IInterruption::Styles::Rosette;
  if (asksLobes) {
    std::vector<DialogStep> steps;
    if (o.goreCount) steps.push_back(DialogStep::Type(UTF8String("Gore Count"), UTF8String(o.goreCount)));
    if (o.hasFormulation && style == IInterruption::Styles::Rosette)
      steps.push_back(DialogStep::Choose(UTF8String("Southern hemisphere formulation:"),
                                         UTF8String(kFormulationItems[o.formulation])));
    // The steps run in the order queued, so the OK has to follow the typed count and the chosen
    // formulation.
    steps.push_back(DialogStep::Okay());
    steps.push_back(DialogStep::Cancel());  // the dialog again after a refused count
    Platform::QueueDialogSteps(steps);
  }
  // Discards what was recorded earlier, so that the test of the last dialog after the action
  // concerns this run alone.
  Platform::TakeShownDialogs();
  Platform::TakeShownAlerts();

  typedef bool (VrmDocumentView::*Enabled)() const;
  // One row a command: the refusal text, the test that decides whether the action may run, and the
  // action. The lambdas capture o and style by reference, which holds because the table is used
  // and dropped within this call.
  const struct {
    const char* name;
    const char* refusal;
    Enabled enabled;
    std::function<void(VrmDocumentView&)> action;
  } actions[] = {
      {"align", "Align needs at least two selected items.", &VrmDocumentView::CanAlignMultipleAction,
       [](VrmDocumentView& view) { view.AlignMultipleAction(); }},
      {"center-within", "Center Within needs at least one selected item.", &VrmDocumentView::CanCenterWithinRectAction,
       [&](VrmDocumentView& view) { view.CenterWithinRectAction(Within(view, o.place == 1)); }},
      {"scale-maps-within", "Scale Maps Within needs at least one selected map.",
       &VrmDocumentView::CanScaleMapsWithinRectAction,
       [&](VrmDocumentView& view) { view.ScaleMapsWithinRectAction(Within(view, o.place == 1)); }},
      {"redraw", "Redraw needs at least one selected item.", &VrmDocumentView::CanRedrawAction,
       [](VrmDocumentView& view) { view.RedrawAction(); }},
      {"generalize-vectors", "Generalize Vectors needs at least one selected map.",
       &VrmDocumentView::AtLeastOneMapSelected,
       [&](VrmDocumentView& view) { view.SetGeneralizeVectorsAction(Generalization::Kinds(o.method)); }},
      {"tissot", "Tissot Indicatrices needs at least one selected map.", &VrmDocumentView::AtLeastOneMapSelected,
       [](VrmDocumentView& view) { view.SetTissotAction(); }},
      {"quality", "Map Quality needs at least one selected map.", &VrmDocumentView::AtLeastOneMapSelected,
       [&](VrmDocumentView& view) { view.SetMapQualityAction(static_cast<unsigned short>(o.quality)); }},
      {"interruptions", "Interruptions needs at least one selected map.", &VrmDocumentView::AtLeastOneMapSelected,
       [&](VrmDocumentView& view) { view.SetInterruptionsAction(style); }},
  };
  int status = 1;
  // The names are distinct, so at most one row runs even though the loop goes on to the end.
  for (const auto& entry : actions)
    if (Is(entry.name, name))
      status = DocumentCommands::RunViewAction(document, o.select, &Platform::RunMainLoopFor, entry.refusal,
                                               &DocumentCommands::SelectChosen, entry.enabled, entry.action);

  // A lobe count the dialog refused until its script ran out: nothing was saved.
  const std::vector<Platform::ShownDialog> dialogs = Platform::TakeShownDialogs();
  // An earlier failure keeps its own status. With a refused count, the queued OK leaves the dialog
  // open and the Cancel closes it, so the last dialog is unconfirmed and a status of 0 becomes 2.
  if (status == 0 && !dialogs.empty() && !dialogs.back().confirmed) {
    PrintRefusal(name);
    status = 2;
  }
  // When the count is accepted at once, the spare Cancel is still queued; it must not reach a
  // later dialog.
  Platform::ClearScript();
  Platform::RunMainLoopFor(0);
  return status;
}
