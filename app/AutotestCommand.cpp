// varmolt autotest DOC --mode 1|2|3 [the AutoTest dialog's fields]: places a test map
// of every projection (1 reprojections, 2 distortion maps, 3 both), ticking the run to
// its end so that each step's maps render.
#include "AutoTest.h"
#include "ErrorMessages.h"
#include "Platform.h"
#include "ScriptedDialogs.h"
#include "VrmDocumentView.h"

namespace {

using namespace CommandLine;

// A row's index is the tag its option is recorded under, and Run uses that tag to get back to the
// label. The label names the dialog field to type into, so it must match the dialog's own text.
const struct {
  const char* option;
  const char* label;
} kFields[] = {
    {"--scale-multiplier", "Scale Multiplier"},
    {"--x-limit", "XLimit (wrapping) points"},
    {"--transform11", "transform[1,1]"},
    {"--transform12", "transform[1,2]"},
    {"--transform21", "transform[2,1]"},
    {"--transform22", "transform[2,2]"},
    {"--center-offset", "ProjCenterOffset +phi,+lambda,+spin"},
    {"--resolution", "Resolution pixels/pt (blank=default)"},
    {"--first", "First test index"},
    {"--last", "Last test index"},
};

class AutotestCommand : public Command {
  void Define(CLI::App& app) override {
    AddDocument(app, fDocument);
    AddChoice(app, "--mode", {"1", "2", "3"}, fMode, "1 reprojections, 2 distortion maps, 3 both")->required();
    // Each option takes one value, which is why Run can read values.front() without a test.
    for (std::size_t i = 0; i < std::size(kFields); ++i)
      fFields.Add(app, kFields[i].option, int(i), 1, std::string("typed into the field \"") + kFields[i].label + "\"");
    fQuality = AddChoice(app, "--quality", {"draft", "proof", "final"}, fQualityIndex, "the maps' quality");
  }
  // Turns the options into dialog steps in the order they were given, then starts the test and
  // drives it to its end inside the view action. A field's text is tested before any step is
  // queued, so a refusal leaves no script behind.
  int Run() override {
    std::vector<DialogStep> steps;
    for (const Occurrence& field : fFields.Occurrences()) {
      const UTF8String label(kFields[field.tag].label), text(field.values.front());
      if (!AutoTest::FieldReads(label, text))
        return Refuse(std::string(kFields[field.tag].option) + ": \"" + text.Units() + "\" is no value the field \"" +
                      label.Units() + "\" can use");
      steps.push_back(Named(DialogStep::Type(label, text), kFields[field.tag].option));
    }
    // An index of 0 could mean "draft" or not given, so the option's count decides. The items
    // follow the order of the choices in Define.
    if (fQuality->count() > 0) {
      const char* const items[] = {"Draft", "Proof", "Final"};
      steps.push_back(Named(DialogStep::Choose(UTF8String("Quality"), UTF8String(items[fQualityIndex])), "--quality"));
    }
    steps.push_back(DialogStep::Okay());
    QueueSteps(steps);
    // fMode is the place in the list of choices, so "3" is stored as 2 and becomes mode 3 again
    // here.
    const unsigned mode = fMode + 1;
    // Taken before the run, since only a change in this count shows that errors appeared during
    // it.
    const unsigned shown = Platform::PendingErrorsShown();
    const int status = DocumentCommands::RunViewAction(fDocument, {}, &Loop, "", &DocumentCommands::SelectChosen,
                                           &VrmDocumentView::CanDocumentLayoutAction, [mode](VrmDocumentView& view) {
                                             AutoTest::Start(view.GetModel(), mode);
                                             // The test advances by heartbeats; the 0.02 seconds
                                             // of main loop after each one give the maps just
                                             // placed time to render.
                                             while (!AutoTest::Finished()) {
                                               AutoTest::Heartbeat();
                                               Loop(0.02);
                                             }
                                           });
    // A step that failed (its error shown) fails the run, whatever maps it placed.
    const bool failed = Platform::PendingErrorsShown() != shown || !ErrorMessages::Pending::Empty();
    // Only a success is turned into a failure here; another status passes through unchanged.
    return DialogVerdict(*this, status == kSucceeded && failed ? kFailed : status, true);
  }
  UTF8String fDocument;
  unsigned fMode = 0, fQualityIndex = 0;
  InOrder fFields;
  CLI::Option* fQuality = nullptr;
};

const Registration kRegistration{{"autotest", Group::kDeveloper,
                                  "place a test map of every projection (1 reprojections, 2 distortion maps, 3 both)",
                                  &Make<AutotestCommand>}};

}  // namespace
