// varmolt export DOC OUT [options]: File > Export without a window. The save panel is
// answered with OUT and the options dialog with the command's options, in the order
// given (each defaulting as the dialog's control does).
#include <algorithm>

#include "ExportDocument.h"
#include "ExportTarget.h"
#include "File.h"
#include "FileFailures.h"
#include "MapPageItemWait.h"
#include "ScriptedDialogs.h"
#include "SpecialSettings.h"
#include "VrmDocumentFile.h"

namespace {

using namespace CommandLine;

struct Choice {
  const char* option;
  const char* label;                                        // the dialog control it answers
  const char* what;                                         // what the control sets
  const char* formats;                                      // whose options dialogs have it
  std::vector<std::pair<std::string, const char*>> values;  // option value, control item
};

const Choice kChoices[] = {
    {"--bits", "Bits per sample", "bits per sample", "TIFF and PSB", {{"8", "8"}, {"16", "16"}}},
    {"--color", "Color space", "color space", "TIFF, JPEG and PSB", {{"rgb", "RGB"}, {"gray", "Grayscale"}}},
    {"--alpha", "Export alpha channel", "alpha channel", "TIFF and PSB", {{"yes", "Yes"}, {"no", "No"}}},
    {"--compression", "Compression", "compression", "TIFF", {{"none", "None"}, {"lzw", "LZW"}, {"zip", "ZIP"}}},
    {"--quality", "Quality", "quality", "JPEG", {{"best", "Best"}, {"better", "Better"}, {"good", "Good"}}},
};
constexpr int kResolution = -1;

const char* const kFormatNames[] = {"TIFF", "JPEG", "PSB", "PDF"};  // by ExportDocument::FileType

class ExportCommand : public Command {
  void Define(CLI::App& app) override {
    AddDocument(app, fDocument);
    AddPath(app, "OUT", fOut, "the file to write: TIFF, JPEG, PSB or PDF by its extension, else TIFF")->required();
    fOptions.Add(app, "--resolution", kResolution, ResolutionType(), "the raster's resolution (TIFF, JPEG and PSB)");
    for (int i = 0; i < int(std::size(kChoices)); ++i) {
      std::vector<std::string> values;
      for (const auto& value : kChoices[i].values) values.push_back(value.first);
      CLI::Option* option = fOptions.Add(app, kChoices[i].option, i, ChoiceType(values),
                                         std::string("the dialog's ") + kChoices[i].label + " (" +
                                             kChoices[i].formats + ")");
      if (i == 3)
        option->check([](const std::string& value) {
          return value != "zip" || SpecialSettings::GetOfferTIFFZIP()
                     ? std::string()
                     : "ZIP compression is offered only when \"export/offer_tiff_zip\" is on";
        });
    }
  }

  int Run() override {
    // The format's options dialog takes the options it has a control for; it refuses
    // the others before anything is written.
    ExportDocument::FileType type = ExportDocument::kTIFF;
    ExportDocument::FileTypeOfPath(fOut, type);
    const std::vector<UTF8String> titles = ExportDocument::OptionTitles(type);
    std::vector<DialogStep> steps;
    for (const Occurrence& o : fOptions.Occurrences()) {
      const UTF8String value(o.values.front());
      const char* label = o.tag == kResolution ? "Resolution" : kChoices[o.tag].label;
      const std::string option = o.tag == kResolution ? "--resolution" : kChoices[o.tag].option;
      if (std::none_of(titles.begin(), titles.end(), [label](const UTF8String& title) { return title.Units() == label; }))
        return Refuse(option + ": a " + kFormatNames[type] + " export has no " +
                      (o.tag == kResolution ? "resolution" : kChoices[o.tag].what));
      if (o.tag == kResolution) {
        steps.push_back(Named(DialogStep::Choose(UTF8String(label), UTF8String("pixels/point")), option));
        steps.push_back(Named(DialogStep::Type(UTF8String(label), value), option));
        continue;
      }
      for (const auto& [name, item] : kChoices[o.tag].values)
        if (name == value.Units()) steps.push_back(Named(DialogStep::Choose(UTF8String(label), UTF8String(item)), option));
    }
    steps.push_back(DialogStep::Okay());
    if (const int refused = RefuseExportTarget(*this, fOut, {fDocument})) return refused;

    // From before the maps render as the document opens, an error the drawing posts
    // fails the export, and nothing is written.
    const std::string out = ExportDocument::PathWithExtension(fOut, type).Units();
    const FileFailures::OutputScope output({out});
    const std::shared_ptr<Model> model = VrmDocumentUtils::ReconstituteDocumentFromFile(fDocument);
    if (!model) return kFailed;  // the reason is posted
    if (!MapPageItemWait::UntilNoItemRenders(model, &Loop, MapPageItemWait::kRenderTimeoutSeconds))
      return Say(kFailed, "the maps did not finish rendering");
    if (DocumentCommands::RefuseStoredFailure(model, fDocument, out)) return kFailed;
    if (type != ExportDocument::kPDF) QueueSteps(steps);
    Platform::QueueSavePanelAnswer(fOut);
    if (!ExportDocument::RunExportDialog(model, {}, File::RemoveExtension(File::NameWithoutPath(fDocument)))) {
      // A step its dialog refused cancelled it: nothing was written.
      UTF8String refused;
      return Platform::TakeRefusedDialogSteps(&refused) > 0 ? Refuse(refused.Units()) : kFailed;
    }
    NoteExportTarget(*this, fOut);
    return kSucceeded;
  }

  UTF8String fDocument, fOut;
  InOrder fOptions;
};

const Registration kRegistration{{"export", Group::kDocuments,
                                  "export DOC as TIFF, JPEG, PSB or PDF, by OUT's extension (OUT is replaced "
                                  "only once the file is complete)",
                                  &Make<ExportCommand>}};

}  // namespace
