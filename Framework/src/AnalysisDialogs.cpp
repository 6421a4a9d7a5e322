/*
 * Runs the modal dialogs for the distortion, blend and animation export actions. The distortion
 * dialog is handed to one installed under a name, while the other two are built here from
 * DynamicUI controls. Both of those follow one path: the controls start from the input record, a
 * validation function reads them back into locals on each OK, and the output record is written
 * after RunDialog has returned true. A cancelled or refused dialog therefore leaves the output as
 * the caller passed it.
 */
#include "AnalysisDialogs.h"

#include <cmath>
#include <vector>

#include "CoreUI/CoreUIAlerts.h"
#include "CoreUI/DialogBuilders.h"
#include "CoreUI/DialogFrame.h"
#include "CoreUI/DynamicUI.h"
#include "File.h"
#include "Formatting.h"
#include "Parsing.h"

namespace {

using DynamicUI::AddPopUp;
using DynamicUI::Dialog;
using DynamicUI::NewDialog;
using DynamicUI::NumberField;
using DynamicUI::SetCheck;
using DynamicUI::TextControl;

// The dialog and the caller share the field, so a validation function can read its text through
// the returned pointer while the dialog runs.
std::shared_ptr<TextControl> AddField(Dialog& dialog, const char* title, const UTF8String& text) {
  auto field = std::make_shared<TextControl>(true);
  field->SetTitle(UTF8String(title));
  field->SetText(text);
  dialog.AddControl(field);
  return field;
}

}  // namespace

bool RunDistortionVisualizationDialog(const DistortionVisualizationDialogInput* input,
                                      DistortionVisualizationDialogOutput* output) {
  return CoreUI::RunInstalledDialog(UTF8String("DistortionVisualization"), input, output);
}

bool RunBlendDialog(const BlendDialogInput* input, BlendDialogOutput* output) {
  auto dialog = NewDialog("Blend");
  NumberField p(*dialog, "P", input->weight);
  double weight = input->weight;
  // The captures are references to locals, which is sound because RunDialog returns before they go
  // out of scope.
  SetCheck(*dialog, [&]() -> UTF8String {
    // Written as a negated range test so that NaN, which fails both comparisons, is refused too; 0
    // and 1 themselves pass.
    if (!p.Get(weight) || !(weight >= 0 && weight <= 1))
      return UTF8String("Legal values for P are between 0.0 and 1.0");
    return UTF8String();
  });
  if (!DynamicUI::RunDialog(dialog)) return false;
  output->weight = weight;
  return true;
}

bool RunExportAnimationFramesDialog(const ExportAnimationFramesDialogInput* input,
                                    ExportAnimationFramesDialogInput* output) {
  auto dialog = NewDialog("Export Animation Frames");
  NumberField startP(*dialog, "Start P", input->startFactor), endP(*dialog, "End P", input->endFactor);
  auto frames = AddField(*dialog, "Number of frames", Formatting::Unsigned(input->frameCount));
  NumberField resolution(*dialog, "Pixels per point", input->pixelsPerPoint);
  auto folder = AddField(*dialog, "Output folder", input->outputFolder);
  // Any stored alignment other than 1 selects the first choice, so the result holds only 0 or 1.
  auto alignment = AddPopUp(*dialog, "Alignment", {"Center maps", "Align coordinate"}, input->alignment == 1 ? 1 : 0);
  NumberField latitude(*dialog, "Latitude", input->alignLatitude),
      longitude(*dialog, "Longitude", input->alignLongitude);
  ExportAnimationFramesDialogInput result = *input;
  bool declined = false;  // the folder question answered No: refused without a message
  const auto check = [&]() -> UTF8String {
    // Each OK starts from a fresh copy of the input, so nothing from a refused attempt carries
    // over; result is replaced only once every test has passed.
    ExportAnimationFramesDialogInput r = *input;
    if (!startP.Get(r.startFactor) || !(r.startFactor >= 0 && r.startFactor <= 1))
      return UTF8String("Legal values for Start P are between 0.0 and 1.0");
    if (!endP.Get(r.endFactor) || !(r.endFactor >= 0 && r.endFactor <= 1))
      return UTF8String("Legal values for End P are between 0.0 and 1.0");
    // The comparison is exact: 0.5 and 0.5 are refused, while a start above the end, such as 1 and
    // 0, is accepted.
    if (r.startFactor == r.endFactor) return UTF8String("Choose different values for Start P and End P");
    unsigned count = 0;
    if (!Parsing::Unsigned(frames->GetText(), count) || count < 2)
      return UTF8String("The number of frames must be greater than or equal to 2");
    r.frameCount = count;
    if (!resolution.Get(r.pixelsPerPoint) || !(r.pixelsPerPoint > 0) || !std::isfinite(r.pixelsPerPoint))
      return UTF8String("Please specify an output resolution for each frame of the animation");
    // An unusable coordinate is not an error by itself: a latitude of 95 becomes NaN, and OK is
    // refused for it only when "Align coordinate" is chosen.
    if (!latitude.Get(r.alignLatitude) || std::fabs(r.alignLatitude) > 90) r.alignLatitude = vrm::Nan;
    if (!longitude.Get(r.alignLongitude) || std::fabs(r.alignLongitude) > 180) r.alignLongitude = vrm::Nan;
    r.alignment = alignment->GetCurrentSelection() == 1 ? 1 : 0;
    if (r.alignment == 1 && (std::isnan(r.alignLatitude) || std::isnan(r.alignLongitude)))
      return UTF8String("Please specify a valid latitude and longitude to align to");
    r.outputFolder = folder->GetText();
    if (r.outputFolder.empty()) return UTF8String("Please specify an output folder for the animation frames");
    if (!File::Exist(r.outputFolder)) return UTF8String("The specified output folder does not exist.");
    // Asked last, so that the question comes up only when every other entry is already acceptable.
    std::vector<UTF8String> files;
    File::FindMatchingFiles(files, r.outputFolder, UTF8String("*"), File::kFindFiles);
    if (!files.empty() &&
        !CoreUI::YesNoDialog(UTF8String("Output folder not empty"),
                             UTF8String("Select a new, empty output folder when making a new animation.  Only pick a "
                                        "non-empty folder to resume drawing that was previously aborted.  Are you "
                                        "sure you want to continue?"),
                             false)) {
      // The empty message keeps RunDialog from showing an alert, and the flag still makes the
      // validation fail, so the dialog stays open for another folder.
      declined = true;
      return UTF8String();
    }
    result = r;
    return UTF8String();
  };
  dialog->SetValidationFunction([&](UTF8String& message) {
    // Reset on each OK; otherwise one No would refuse all later attempts.
    declined = false;
    message = check();
    return message.empty() && !declined;
  });
  if (!DynamicUI::RunDialog(dialog)) return false;
  *output = result;
  return true;
}
