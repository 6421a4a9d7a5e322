// varmolt dev NAME: the self-test and developer aids kept in the code but not
// registered:
//   dev testAcos
//   dev TestFilter DOC [--select I] [--centre C] [--edge E] [--corner K]
//   dev TestDialog
//   dev fustytest [IN.bmp [OUT.tif]]   (000.bmp and 000.tif in the temporary folder by default)
//   dev TestStuff DOC [--select I]
// Each aid on DOC saves it when it changed it.
#include "BitmapDump.h"
#include "BlendedProjectionOutline.h"
#include "Complex.h"
#include "ExportTarget.h"
#include "MapPageItem.h"
#include "MapPageItemChurnDescriptor.h"
#include "ProjectionParametersUI.h"
#include "ScriptedDialogs.h"
#include "TestStuff.h"
#include "ThreadRenderedImageItem.h"
#include "VrmDocumentView.h"

namespace {

using namespace CommandLine;
// Registers the dev command and gives each aid a nested sub-command of its own. Parsing stores the
// values in members and the aid's callback sets fRun, on which Run then switches. The two aids on
// a document share fDocument and fItem and go through RunViewAction, with a selector that picks
// the item to act on. Input for a dialog has to be queued before the view action that opens it.
typedef std::vector<std::shared_ptr<ModelObject>> Objects;

// The chosen item, or the first item in drawing order that fits.
template <class Fits>
auto FirstUnlessChosen(const DocumentCommands::ItemIndices& select, Fits fits) {
  // With a chosen item the first entry is selected without asking fits, so the action must cope
  // with an item of another kind. If nothing fits, Select is not called. The selector holds select
  // by reference, so the caller's list must outlive it.
  return [&select, fits](VrmDocumentView& view, Objects& items) {
    for (const std::shared_ptr<ModelObject>& item : items)
      if (!select.empty() || fits(item)) {
        view.Select(item);
        return;
      }
  };
}

// A row's index is also its tag in fFields, so Filter finds option and label again from the tag:
// tag 1 is --edge, typed into "(1,0)".
const struct {
  const char* option;
  const char* label;
} kFilterFields[] = {{"--centre", "(0,0)"}, {"--edge", "(1,0)"}, {"--corner", "(1,1)"}};

class DevCommand : public ItemsCommand {
  void Define(CLI::App& app) override {
    // Exactly one aid must be named, so one callback sets fRun and the shared members are filled
    // by a single sub-command.
    app.require_subcommand(1);
    app.add_subcommand("testAcos", "checks Acos at two points off the real axis")->callback([this] { fRun = kAcos; });
    CLI::App* filter = app.add_subcommand("TestFilter", "the Test Filter dialog on the chosen (or first) placed image");
    filter->callback([this] { fRun = kFilter; });
    AddDocument(*filter, fDocument);
    AddItem(*filter, "--select", fItem, "the placed image");
    // The bound has to match the number of rows in kFilterFields.
    for (int i = 0; i < 3; ++i)
      fFields.Add(*filter, kFilterFields[i].option, i, 1, std::string("typed into the field ") + kFilterFields[i].label);
    app.add_subcommand("TestDialog", "the dynamic dialog with one control of each kind")->callback([this] {
      fRun = kDialog;
    });
    CLI::App* fusty = app.add_subcommand("fustytest", "converts an uncompressed one-bit BMP into a TIFF");
    fusty->callback([this] { fRun = kFusty; });
    AddPath(*fusty, "IN.bmp", fIn, "the BMP (000.bmp in the temporary folder without it)");
    AddPath(*fusty, "OUT.tif", fOut, "the TIFF (000.tif in the temporary folder without it)");
    CLI::App* stuff = app.add_subcommand("TestStuff", "the blended-projection developer aid on the chosen (or first) map");
    stuff->callback([this] { fRun = kStuff; });
    AddDocument(*stuff, fDocument);
    AddItem(*stuff, "--select", fItem, "the map");
  }

  int Run() override {
    // fItem starts at 1000000, one above the highest item index, which keeps 0 usable as a real
    // choice. With --select 4, fSelect becomes {4}; without the option it stays empty and the
    // selector looks for the first fitting item.
    if (fItem != kLastItemIndex + 1) fSelect = {fItem};
    switch (fRun) {
      case kAcos: return TestCollector::RunOneFromCommandLine({"testAcos", &testAcos, "Core/src/Complex"});
      case kFilter: return Filter();
      case kDialog: ProjectionParametersUI::TestDialog(); return kSucceeded;
      case kFusty: {
        // The TIFF written over the BMP it was read from would leave no BMP.
        const auto [in, out] = FustyTestPaths(fIn, fOut);
        // Compares the paths FustyTestPaths gave back, the same two fustytest then uses, so names
        // it filled in are covered as well.
        if (const int refused = RefuseOutputOverInput(*this, "OUT.tif", out, {in})) return refused;
        if (fustytest(in, out)) return kSucceeded;
        return Say(kFailed, "the input is not an uncompressed one-bit BMP");
      }
      case kStuff: return Stuff();
    }
    return kFailed;
  }

  int Filter() {
    std::vector<DialogStep> steps;
    // Fields are typed in command-line order: --edge 3 --centre 5 types 3 into "(1,0)", then 5
    // into "(0,0)". Named ties each step to its option.
    for (const Occurrence& field : fFields.Occurrences())
      steps.push_back(Named(DialogStep::Type(UTF8String(kFilterFields[field.tag].label), UTF8String(field.values.front())),
                            kFilterFields[field.tag].option));
    // Okay goes last, so that every value is typed before the dialog is confirmed.
    steps.push_back(DialogStep::Okay());
    QueueSteps(steps);
    return DescribedDialogVerdict(
        *this, DocumentCommands::RunViewAction(fDocument, fSelect, &Loop, "", FirstUnlessChosen(fSelect, [](const auto& item) {
                 return std::dynamic_pointer_cast<ThreadRenderedImageItem>(item) != nullptr;
               }), &VrmDocumentView::CanDocumentLayoutAction, [](VrmDocumentView& view) { view.TestFilterAction(); }));
  }

  int Stuff() {
    return DocumentCommands::RunViewAction(
        fDocument, fSelect, &Loop, "TestStuff needs a map.", FirstUnlessChosen(fSelect, [](const auto& item) {
          return std::dynamic_pointer_cast<MapPageItem>(item) != nullptr;
        }),
        &VrmDocumentView::CanDistortionVisualizationAction, [](VrmDocumentView& view) {
          // A chosen item is not tested by the selector, so the cast may give null; then, as for a
          // map without a descriptor, nothing is done.
          const auto map = std::dynamic_pointer_cast<MapPageItem>(view.GetSelection().front());
          if (map && map->GetChurnDescriptorPtr()) BlendedProjection::TestStuff(*map->GetChurnDescriptorPtr());
        });
  }

  enum { kAcos, kFilter, kDialog, kFusty, kStuff } fRun = kAcos;
  unsigned fItem = kLastItemIndex + 1;  // none chosen
  InOrder fFields;
  UTF8String fIn, fOut;
};

const Registration kRegistration{{"dev", Group::kDeveloper,
                                  "run a developer aid kept in the code but not registered (varmolt dev --help "
                                  "lists them)",
                                  &Make<DevCommand>}};

}  // namespace
