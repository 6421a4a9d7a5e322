// The export-animation-frames dialog: start and end P, the number of frames, the
// resolution of each frame, the output folder and the alignment of the frames.
#include <cmath>
#include <filesystem>
#include <system_error>
#include <vector>

#include "BlendControllers.h"
#include "CoreUIAlerts.h"
#include "CoreUIFields.h"
#include "UIBackend.h"
#include "DialogControllers.h"
#include "File.h"

namespace Platform {

namespace {

// Asks for the settings of an animation of frames between two maps and checks them before the
// dialog may close. The constructor copies the input to the output, and from then on the output is
// the working copy: WindowDidLoad fills the fields from it and Check writes parsed fields back to
// it. OkPress runs Check and either shows the refusal, stays open because the user declined a
// question, or ends the modal loop. The two alignment handlers keep their radio buttons exclusive,
// and typing a coordinate selects the matching one.
bool IsFolder(const UTF8String& path) {
  std::error_code error;
  // With the error_code overload a failed query, such as a missing path, yields false instead of
  // an exception.
  return std::filesystem::is_directory(std::filesystem::path(path.Units()), error);
}

}  // namespace

// Both maps go to the base class. Copying the whole input first means a field that is never parsed
// still has its opening value in the output.
ExportAnimationFramesController::ExportAnimationFramesController(const ExportAnimationFramesDialogInput* input,
                                                                 ExportAnimationFramesDialogInput* output)
    : BlendControllerBase("ExportAnimationFrames", input->firstMap, input->secondMap), input(input),
      output(output) {
  *output = *input;
}

void ExportAnimationFramesController::BuildWindow() {
  SetTitle(UTF8String("Export Animation Frames"));
  startP = AddTextField("startP", UTF8String("Start P"));
  endP = AddTextField("endP", UTF8String("End P"));
  numberOfFrames = AddTextField("numberOfFrames", UTF8String("Number of frames"));
  resolution = AddTextField("resolution", UTF8String("Resolution"));
  resolutionUnitOfMeasure = AddPopUp("resolutionUnitOfMeasure", UTF8String("Resolution unit"));
  AddButton("outputButton", UTF8String("Output Folder..."), [this] { OutputPress(); });
  outputFolder = AddTextField("outputFolder", UTF8String("Output folder"));
  AddRadioButton("centerMaps", UTF8String("Center maps"), 1, [this] { CenterMapsPress(); });
  AddRadioButton("alignCoordinate", UTF8String("Align coordinate"), 1, [this] { AlignCoordinatePress(); });
  alignLatitude = AddTextField("alignLatitude", UTF8String("Latitude"));
  alignLongitude = AddTextField("alignLongitude", UTF8String("Longitude"));
  BuildBaseWindow();
}

// The base part loads first, then the fields of this dialog.
void ExportAnimationFramesController::WindowDidLoad() {
  BlendControllerBase::WindowDidLoad();
  UpdateDifferences(output->startFactor);
  SetUIDoubleValue(startP, output->startFactor, 4);
  SetUIDoubleValue(endP, output->endFactor, 4);
  SetUIUnsignedValue(numberOfFrames, output->frameCount);
  // The pop-up gets its units before the resolution is set, because the next call works with that
  // same pop-up.
  InitializeUIResolutionUnits(resolutionUnitOfMeasure);
  SetUIResolutionValue(resolution, resolutionUnitOfMeasure, output->pixelsPerPoint, 6);
  SetUIStringValue(outputFolder, output->outputFolder);
  SetState("centerMaps", output->alignment == 0);
  SetState("alignCoordinate", output->alignment == 1);
  // NaN stands for no coordinate, so the field stays blank. Check stores NaN again for a field it
  // cannot read.
  if (!std::isnan(output->alignLatitude)) SetUIDMSLatitudeValue(alignLatitude, output->alignLatitude);
  if (!std::isnan(output->alignLongitude)) SetUIDMSLongitudeValue(alignLongitude, output->alignLongitude);
}

void ExportAnimationFramesController::OutputPress() {
  CoreUI::FolderPanelRequest request;
  request.title = UTF8String("Choose Output Folder");
  request.prompt = UTF8String("Choose");
  request.message = UTF8String("Pick a new, empty folder unless resuming an aborted animation:");
  UTF8String path;
  // A cancelled panel leaves the typed folder as it was.
  if (CoreUI::GetBackend().RunFolderPanel(request, path)) SetUIStringValue(outputFolder, path);
}

void ExportAnimationFramesController::CenterMapsPress() {
  SetState("centerMaps", true);
  SetState("alignCoordinate", false);
}

void ExportAnimationFramesController::AlignCoordinatePress() {
  SetState("centerMaps", false);
  SetState("alignCoordinate", true);
}

void ExportAnimationFramesController::ControlTextDidChange(void* control) {
  // Remembers which end of the range was edited last, so that Check can point at that field when
  // both ends are equal.
  if (control == startP || control == endP) lastP = control;
  // Typing a coordinate implies aligning to it. The State test skips the switch when that choice
  // is already made.
  if ((control == alignLatitude || control == alignLongitude) && !State("alignCoordinate")) AlignCoordinatePress();
}

// Reads and checks the fields in order and stops at the first bad one, returning its message and
// setting field to the control at fault. An empty message means that nothing was refused, but the
// caller must still look at declined, which is set when the user answers no to the folder
// question.
UTF8String ExportAnimationFramesController::Check(bool& declined, void*& field) {
  const auto refuse = [&field](const char* message, void* at) {
    field = at;
    return UTF8String(message);
  };
  double value = 0;
  const bool startParses = GetUIDoubleValue(startP, value);
  if (startParses) output->startFactor = value;
  // The negated range also turns away NaN, for which each comparison is false. Both limits count
  // as legal: 0 and 1 pass, 1.5 does not. Start may be larger than end, so a run from 1 to 0
  // passes too; equality is the one relation refused below.
  if (!startParses || !(value >= 0 && value <= 1)) return refuse("Legal values for Start P are between 0.0 and 1.0", startP);
  const bool endParses = GetUIDoubleValue(endP, value);
  if (endParses) output->endFactor = value;
  if (!endParses || !(value >= 0 && value <= 1)) return refuse("Legal values for End P are between 0.0 and 1.0", endP);
  // The field typed last made them equal.
  if (output->startFactor == output->endFactor)
    return refuse("Choose different values for Start P and End P", lastP ? lastP : endP);
  unsigned frames = 0;
  const bool framesParse = GetUIUnsignedValue(numberOfFrames, frames);
  if (framesParse) output->frameCount = frames;
  if (!framesParse || frames < 2) return refuse("The number of frames must be greater than or equal to 2", numberOfFrames);
  // A resolution of no pixels, or of infinitely many, draws no frame.
  double pixelsPerPoint = 0;
  const bool resolutionParses = GetUIResolutionValue(resolution, resolutionUnitOfMeasure, pixelsPerPoint);
  if (resolutionParses) output->pixelsPerPoint = pixelsPerPoint;
  if (!resolutionParses || !(pixelsPerPoint > 0) || !std::isfinite(pixelsPerPoint))
    return refuse("Please specify an output resolution for each frame of the animation", resolution);
  double degrees = 0;
  // Unreadable text becomes NaN here without a refusal, since the coordinate matters only when
  // aligning to it. With centred maps both fields may be blank.
  output->alignLatitude = GetUIDMSLatitudeValue(alignLatitude, degrees) ? degrees : vrm::Nan;
  output->alignLongitude = GetUIDMSLongitudeValue(alignLongitude, degrees) ? degrees : vrm::Nan;
  if (State("centerMaps")) {
    output->alignment = 0;
  } else if (State("alignCoordinate")) {
    output->alignment = 1;
    if (std::isnan(output->alignLatitude) || std::isnan(output->alignLongitude))
      return refuse("Please specify a valid latitude and longitude to align to",
                    std::isnan(output->alignLatitude) ? alignLatitude : alignLongitude);
  } else {
    // No single field is at fault here, so none is named.
    return refuse("Choose an alignment", nullptr);
  }
  output->outputFolder = GetUIStringValue(outputFolder);
  if (output->outputFolder.empty())
    return refuse("Please specify an output folder for the animation frames", outputFolder);
  // A plain file is no folder to write frames into.
  if (!File::Exist(output->outputFolder) || !IsFolder(output->outputFolder))
    return refuse("The specified output folder does not exist.", outputFolder);
  std::vector<UTF8String> files;
  try {
    // The list serves only to tell whether the folder holds any files. It is gathered after the
    // folder is known to exist.
    File::FindMatchingFiles(files, output->outputFolder, UTF8String("*"), File::kFindFiles);
  } catch (const std::exception&) {
    files.clear();  // an unreadable folder lists nothing
  }
  if (!files.empty() &&
      !CoreUI::YesNoDialog(UTF8String("Output folder not empty"),
                           UTF8String("Select a new, empty output folder when making a new animation.  Only pick a "
                                      "non-empty folder to resume drawing that was previously aborted.  Are you "
                                      "sure you want to continue?"),
                           false))
    declined = true;
  return UTF8String();
}

void ExportAnimationFramesController::OkPress() {
  bool declined = false;
  void* field = nullptr;
  const UTF8String message = Check(declined, field);
  if (!message.empty()) {
    Refuse(message, field);
    return;
  }
  // After a declined question the dialog simply stays, with no message, so that another folder can
  // be chosen.
  if (!declined) StopModal(1);
}

}  // namespace Platform

void Platform::InstallExportAnimationFramesController() {
  CoreUI::InstallDialogController<ExportAnimationFramesController, ExportAnimationFramesDialogInput,
                                  ExportAnimationFramesDialogInput>("ExportAnimationFrames");
}
