// Stands in for the developer menus' commands and the unregistered developer aids:
//   varmolt test-map DOC ACTION          (one of the test-map actions, "mercatorDistortion1:")
//   varmolt test-page-items DOC
//   varmolt autotest DOC --mode 1|2|3 [the AutoTest dialog's fields]
//   varmolt dev TestFilter DOC [--select I] [--centre C] [--edge E] [--corner K]
//   varmolt dev TestDialog | fustytest [IN.bmp [OUT.tif]] | TestStuff DOC [--select I]
// Each command on DOC saves it when it changed it.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ActionCommandSupport.h"
#include "AutoTest.h"
#include "BitmapDump.h"
#include "BlendedProjectionOutline.h"
#include "DocumentViewCommands.h"
#include "ErrorMessages.h"
#include "HeadlessUI.h"
#include "MapPageItem.h"
#include "MapPageItemChurnDescriptor.h"
#include "Model.h"
#include "MyDocumentViewDeveloperActions.h"
#include "Platform.h"
#include "ProjectionParametersUI.h"
#include "ThreadRenderedImageItem.h"
#include "ThreadStuff.h"
#include "VrmDocumentView.h"

namespace {

using DocumentCommands::SelectChosen;
using Platform::DialogStep;
// Runs the developer commands straight from argv, without the option library. RunDeveloperCommand
// picks a command by argv[1] and RunDeveloperAid an aid by argv[2]; the functions they call check
// their arguments first and return 2 before a document is touched. Options become dialog steps,
// queued ahead of the view action that uses them. Both entry points finish with a short main loop
// run, so that posted messages can show.
typedef std::vector<std::shared_ptr<ModelObject>> Objects;

// Compares the characters; == on two const char* would compare addresses. Neither argument may be
// null.
bool Is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// An option typed into the dialog field of that label.
struct FieldOption {
  const char* option;
  const char* label;
};

// The label is the text DialogStep::Type is given to name the field, so it must match the dialog's
// wording exactly. Values are passed on as text and not checked here.
const FieldOption kAutoTestFields[] = {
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

const FieldOption kFilterFields[] = {{"--centre", "(0,0)"}, {"--edge", "(1,0)"}, {"--corner", "(1,1)"}};

// Reads the options from argv[first] on into dialog steps (and --select); false, with
// the bad option printed, for anything else.
template <std::size_t n>
bool ParseFields(const char* command, int argc, char** argv, int first, const FieldOption (&fields)[n],
                 std::vector<DialogStep>& steps, DocumentCommands::ItemIndices* select, unsigned* mode = nullptr) {
  // Arguments are read in pairs, option then value: this increment and the one at the end of the
  // body together move on by two.
  for (int i = first; i < argc; ++i) {
    bool known = false;
    // An option standing last has no value, stays unknown and is reported as bad.
    if (i + 1 < argc) {
      for (const FieldOption& field : fields)
        if (Is(argv[i], field.option)) {
          steps.push_back(DialogStep::Type(UTF8String(field.label), UTF8String(argv[i + 1])));
          known = true;
        }
      // A non-null mode marks the caller as autotest, the one command that takes --quality and
      // --mode.
      if (!known && mode && Is(argv[i], "--quality")) {
        const std::string q = argv[i + 1];
        known = q == "draft" || q == "proof" || q == "final";
        if (known)
          steps.push_back(DialogStep::Choose(UTF8String("Quality"),
                                             UTF8String(q == "draft" ? "Draft" : q == "proof" ? "Proof" : "Final")));
      }
      // The whole value is compared, so "2" gives '2' - '0' = 2 while "12" is refused. A refused
      // value leaves *mode alone, and a repeated --mode overwrites the earlier one.
      if (!known && mode && Is(argv[i], "--mode")) {
        known = Is(argv[i + 1], "1") || Is(argv[i + 1], "2") || Is(argv[i + 1], "3");
        if (known) *mode = unsigned(argv[i + 1][0] - '0');
      }
      // Callers passing no select refuse --select. A list that ParseIndices rejects is reported
      // under the option's name, not its value.
      if (!known && select && Is(argv[i], "--select")) known = ParseIndices(argv[i + 1], *select);
    }
    // Steps from earlier pairs stay in the vector; the callers drop them by returning 2 before
    // anything is queued.
    if (!known) {
      std::fprintf(stderr, "varmolt %s: bad option %s\n", command, argv[i]);
      return false;
    }
    ++i;
  }
  return true;
}

// Every action below is always enabled.
const auto kAlways = &VrmDocumentView::CanDocumentLayoutAction;

// The chosen item, or the first item in drawing order that fits.
template <class Fits>
auto FirstUnlessChosen(const DocumentCommands::ItemIndices& select, Fits fits) {
  // select is captured by reference to the caller's local, which stays alive because the selector
  // is used within the RunViewAction call. fits is copied, since it is a temporary there.
  return [&select, fits](VrmDocumentView& view, Objects& items) {
    for (const std::shared_ptr<ModelObject>& item : items)
      if (!select.empty() || fits(item)) {
        view.Select(item);
        return;
      }
  };
}

// Four arguments are the program, test-map, DOC and ACTION.
int TestMap(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "varmolt test-map: DOC and ACTION are needed\n");
    return 2;
  }
  // The action is looked up before RunViewAction gets the document, so a misspelt one is refused
  // without opening it.
  const Platform::DeveloperTestMap* map = Platform::FindDeveloperTestMap(argv[3]);
  if (!map) {
    std::fprintf(stderr, "varmolt test-map: %s is not a test-map action\n", argv[3]);
    return 2;
  }
  return DocumentCommands::RunViewAction(UTF8String(argv[2]), {}, &Platform::RunMainLoopFor, "", &SelectChosen,
                                         kAlways, [map](VrmDocumentView& view) {
                                           view.NewMapAction(map->kind, UTF8String(map->projection), map->variant);
                                         });
}

int TestPageItems(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "varmolt test-page-items: DOC is needed\n");
    return 2;
  }
  return DocumentCommands::RunViewAction(UTF8String(argv[2]), {}, &Platform::RunMainLoopFor, "", &SelectChosen,
                                         kAlways,
                                         [](VrmDocumentView& view) { view.GetController().DoPlaceTestPageItems(); });
}

// Ticks the run to its end, letting each step's maps render.
void RunAutoTest(VrmDocumentView& view, unsigned mode) {
  AutoTest::Start(view.GetModel(), mode);
  // Only Finished ends this loop; there is no time limit. Heartbeat advances the run, and the 0.02
  // seconds of main loop after it give rendering its turn.
  while (!AutoTest::Finished()) {
    AutoTest::Heartbeat();
    Platform::RunMainLoopFor(0.02);
  }
}

int RunAutoTestCommand(int argc, char** argv) {
  std::vector<DialogStep> steps;
  unsigned mode = 0;
  // Options start at argv[3], after DOC. The null select makes --select a bad option here.
  if (argc < 3 || !ParseFields("autotest", argc, argv, 3, kAutoTestFields, steps, nullptr, &mode)) return 2;
  // Accepted modes are 1 to 3, so 0 can only mean that --mode was not given.
  if (!mode) {
    std::fprintf(stderr, "varmolt autotest: --mode 1|2|3 is needed\n");
    return 2;
  }
  // Confirms the dialog after all typed values, whatever order the options came in.
  steps.push_back(DialogStep::Okay());
  Platform::QueueDialogSteps(steps);
  return DocumentCommands::RunViewAction(UTF8String(argv[2]), {}, &Platform::RunMainLoopFor, "", &SelectChosen,
                                         kAlways, [mode](VrmDocumentView& view) { RunAutoTest(view, mode); });
}

int TestFilter(int argc, char** argv) {
  std::vector<DialogStep> steps;
  DocumentCommands::ItemIndices select;
  // The aid's name takes a place after dev, so DOC is argv[3] and options start at argv[4], one
  // later than for autotest.
  if (argc < 4 || !ParseFields("dev TestFilter", argc, argv, 4, kFilterFields, steps, &select)) return 2;
  steps.push_back(DialogStep::Okay());
  Platform::QueueDialogSteps(steps);
  return DocumentCommands::RunViewAction(
      UTF8String(argv[3]), select, &Platform::RunMainLoopFor, "", FirstUnlessChosen(select, [](const auto& item) {
        return std::dynamic_pointer_cast<ThreadRenderedImageItem>(item) != nullptr;
      }),
      kAlways, [](VrmDocumentView& view) { view.TestFilterAction(); });
}

int TestStuff(int argc, char** argv) {
  // ParseFields needs an array, and C++ has none of length zero, so one blank row stands for no
  // fields.
  const FieldOption none[] = {{"", ""}};
  std::vector<DialogStep> steps;
  DocumentCommands::ItemIndices select;
  if (argc < 4 || !ParseFields("dev TestStuff", argc, argv, 4, none, steps, &select)) return 2;
  return DocumentCommands::RunViewAction(
      UTF8String(argv[3]), select, &Platform::RunMainLoopFor, "TestStuff needs a map.",
      FirstUnlessChosen(select, [](const auto& item) { return std::dynamic_pointer_cast<MapPageItem>(item) != nullptr; }),
      &VrmDocumentView::CanDistortionVisualizationAction, [](VrmDocumentView& view) {
        // The selector does not test a chosen item's type, so the cast can give null and the aid
        // is then skipped.
        const auto map = std::dynamic_pointer_cast<MapPageItem>(view.GetSelection().front());
        if (map && map->GetChurnDescriptorPtr()) BlendedProjection::TestStuff(*map->GetChurnDescriptorPtr());
      });
}

}  // namespace

// These names must agree with the dispatch in RunDeveloperCommand, which treats any name it does
// not compare as test-page-items.
bool IsDeveloperCommand(const char* name) {
  return Is(name, "test-map") || Is(name, "test-page-items") || Is(name, "autotest");
}

// Expects argv[1] to be a name IsDeveloperCommand accepts. The main loop runs once even after a
// refusal, and the status is kept across it.
int RunDeveloperCommand(int argc, char** argv) {
  const char* name = argv[1];
  const int status = Is(name, "test-map") ? TestMap(argc, argv)
                     : Is(name, "autotest") ? RunAutoTestCommand(argc, argv)
                                            : TestPageItems(argc, argv);
  Platform::RunMainLoopFor(0);
  return status;
}

// The unregistered developer aids by name; -1 for another name.
int RunDeveloperAid(int argc, char** argv) {
  const char* name = argv[2];
  // Stays -1 when no name matches, which tells the caller that the aid is unknown, apart from the
  // exit statuses 0 to 2.
  int status = -1;
  try {
    if (Is(name, "TestFilter")) {
      status = TestFilter(argc, argv);
    } else if (Is(name, "TestStuff")) {
      status = TestStuff(argc, argv);
    } else if (Is(name, "TestDialog")) {
      ProjectionParametersUI::TestDialog();
      status = 0;
    } else if (Is(name, "fustytest")) {
      // IN and OUT are argv[3] and argv[4], so five arguments are the most. This refusal returns
      // at once, without the closing main loop run.
      if (argc > 5) {
        std::fprintf(stderr, "varmolt dev fustytest: at most IN and OUT\n");
        return 2;
      }
      // fustytest reports success as true, which is turned round here into exit status 0.
      status = fustytest(UTF8String(argc > 3 ? argv[3] : ""), UTF8String(argc > 4 ? argv[4] : "")) ? 0 : 1;
      if (status) std::fprintf(stderr, "varmolt dev fustytest: the input is not an uncompressed one-bit BMP\n");
    }
  } catch (const cancel_exception&) {
    // Cancelling counts as failure but posts no message; this handler stands before the general
    // one so that it gets the exception first.
    status = 1;
  } catch (const std::exception& e) {
    ErrorMessages::Pending::PostException(e);
    status = 1;
  }
  // An unknown name skips the main loop, leaving everything to the caller.
  if (status >= 0) Platform::RunMainLoopFor(0);
  return status;
}
