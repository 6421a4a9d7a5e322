// varmolt document-layout DOC [--width W] [--width-unit UNIT|pages] [--height H]
// [--height-unit UNIT|pages] [--printable-page W,H]: the Document Layout dialog, the
// page's own units being the printable pages of each direction.
#include "Formatting.h"
#include "Platform.h"
#include "Preferences.h"
#include "ScriptedDialogs.h"

namespace {

using namespace CommandLine;

// Indexed by side, 0 for width and 1 for height. The typed size and the chosen unit of a side are
// both addressed by this one label.
const char* const kLabels[] = {"Document Width", "Document Height"};
const char* const kPages[] = {"pages @ ^1 effective width", "pages @ ^1 effective height"};

// Define only records the options in the order given; Run turns them into dialog steps, queues
// these and then opens the dialog that they answer.
class DocumentLayoutCommand : public Command {
  void Define(CLI::App& app) override {
    AddDocument(app, fDocument);
    for (int i = 0; i < 2; ++i) {
      const std::string what = i == 0 ? "width" : "height";
      // The tag packs side and role: 0 is --width, 1 --width-unit, 2 --height and 3 --height-unit.
      // Run unpacks it with / 2 and % 2, so both places must change together.
      fFields.Add(app, "--" + what, 2 * i, 1, "the page's " + what + ", typed into the dialog", i == 0 ? "W" : "H");
      fFields.Add(app, "--" + what + "-unit", 2 * i + 1, 1,
                  "the unit of the " + what + " as the dialog's pop-up shows it, or pages: printable pages", "UNIT|pages");
    }
    ValueType page = PointType();
    page.name = "W,H";
    page.what = "W,H: two numbers above 0, points";
    // Both numbers must parse and be above 0, so "540,0" is turned down while the command line is
    // parsed.
    page.accepts = [](const std::string& text) {
      Vector2 size;
      return ParsePoint(text, size) && size.x > 0 && size.y > 0;
    };
    // The result of ParsePoint can be ignored in the callback because the check has already
    // accepted the text.
    app.add_option_function<std::string>(
           "--printable-page", [this](const std::string& text) { ParsePoint(text, fPrintablePage); },
           "the printable page that a page stands for, 540,720 (US Letter within half-inch margins) without it; " +
               page.what)
        ->type_name(page.name)
        ->check(page.Check());
  }

  int Run() override {
    std::vector<DialogStep> steps;
    for (const Occurrence& o : fFields.Occurrences()) {
      const int side = o.tag / 2;
      const UTF8String label(kLabels[side]);
      // Tag 3, for example, gives side 1 and an odd remainder, hence "--height-unit".
      const std::string option = std::string(side == 0 ? "--width" : "--height") + (o.tag % 2 == 0 ? "" : "-unit");
      if (o.tag % 2 == 0) {
        steps.push_back(Named(DialogStep::Type(label, UTF8String(o.values.front())), option));
        continue;
      }
      const double page = side == 0 ? fPrintablePage.x : fPrintablePage.y;
      // "pages" is shorthand for the item whose ^1 is filled with this side's printable length;
      // any other value is passed on as the item's text.
      steps.push_back(Named(DialogStep::Choose(label, o.values.front() == "pages"
                                                          ? Formatting::Substitute(UTF8String(kPages[side]),
                                                                                   VrmPrefs::UserDistanceString(page))
                                                          : UTF8String(o.values.front())),
                            option));
    }
    ChoicesFirst(steps);
    // Added after the reordering so that OK stays the last step.
    steps.push_back(DialogStep::Okay());
    QueueSteps(steps);
    // Takes the same printable page that the "pages" item text was built from; with two different
    // sizes the text would not describe the dialog's page.
    const int status = DocumentCommands::DocumentLayout(fDocument, fPrintablePage, &Loop);
    if (status == kRefused) {
      // The page refused the size the dialog took: its error says why, then the line
      // that names the values.
      Platform::DrainPendingErrorsNow();
      NameRefusedValues(*this, "Document Layout");
      return status;
    }
    return DescribedDialogVerdict(*this, status);
  }

  UTF8String fDocument;
  InOrder fFields;
  Vector2 fPrintablePage{540, 720};  // US Letter within half-inch margins
};

const Registration kRegistration{{"document-layout", Group::kDocuments, "set the page's size as the Document "
                                                                         "Layout dialog does",
                                  &Make<DocumentLayoutCommand>}};

}  // namespace
