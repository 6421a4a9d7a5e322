// varmolt export-selected DOC OUT [--select I,J]: the view's Export Selected Items on
// the chosen items, the save panel answered with OUT.
#include "AnalysisActionCommand.h"
#include "ExportDocument.h"
#include "ExportTarget.h"
#include "Platform.h"

namespace {

class ExportSelectedCommand : public AnalysisActionCommand {
 public:
  ExportSelectedCommand()
      : AnalysisActionCommand("Export Selected Items needs at least one selected item.",
                              &VrmDocumentView::CanExportSelectedItemsAction,
                              [](VrmDocumentView& view) { return view.ExportSelectedItemsAction(); }, {}) {}

 private:
  // Registers its own arguments and fills the inherited fDocument and fSelect.
  // AnalysisActionCommand::Define is not called, so an option added there does not reach this
  // command.
  void Define(CLI::App& app) override {
    AddDocument(app, fDocument);
    AddPath(app, "OUT", fOut, "the file to write (TIFF, JPEG, PSB or PDF by its extension)")->required();
    CommandLine::AddSelection(app, fSelect);
  }
  int Run() override {
    // Checked before the base class's Run, so a folder, an empty OUT or DOC itself returns the
    // refusal before the action is started.
    if (const int refused = RefuseExportTarget(*this, fOut, {fDocument})) return refused;
    return AnalysisActionCommand::Run();
  }
  bool Prepare() override {
    // OUT is queued exactly as given. Outputs and NoteExportTarget each work out the name with its
    // extension from fOut again.
    Platform::QueueSavePanelAnswer(fOut);
    return false;
  }
  std::vector<std::string> Outputs() const override {
    ExportDocument::FileType type = ExportDocument::kTIFF;
    ExportDocument::FileTypeOfPath(fOut, type);
    return {ExportDocument::PathWithExtension(fOut, type).Units()};
  }
  int Finish(int status) override {
    // The note says a file was written, so it waits for a successful status.
    if (status == CommandLine::kSucceeded) NoteExportTarget(*this, fOut);
    return status;
  }
  UTF8String fOut;
};

const CommandLine::Registration kRegistration{{"export-selected", CommandLine::Group::kAnalysis,
                                               "export the chosen items as TIFF, JPEG, PSB or PDF, by OUT's extension",
                                               &CommandLine::Make<ExportSelectedCommand>}};

}  // namespace
