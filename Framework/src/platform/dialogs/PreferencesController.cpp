// The preferences window: the undo history, how documents are saved, the unit of
// measure, how often rendering maps refresh, the screen resolution (typed, or measured
// on a bar of known device pixels), the tile cache and the temporary folder. It edits a
// copy of the values and stores them at OK when all are accepted.
#include "PreferencesController.h"

#include <cmath>
#include <memory>

#include "CoreUIAlerts.h"
#include "CoreUIFields.h"
#include "DialogFrame.h"
#include "PreferencesData.h"
#include "UIBackend.h"
#include "Formatting.h"
#include "Platform.h"
#include "Preferences.h"

namespace Platform {

namespace {

// Loads the stored preferences into a data object, shows them in the controls and writes them back
// when OK finds them valid. Most controls are read only at OK, while the custom resolution and the
// temporary folder go into the data object as they are edited or chosen. The resolution and the
// bar's length are two views of one value, tied by the bar's fixed pixel count, so an edit of
// either recalculates the other. The radio buttons work in pairs, each pair with its own group
// number.
enum RadioGroup { kEmbedGroup = 1, kCompressGroup, kShowGroup, kResolutionGroup, kTempGroup };

// The outlets switched on and off together with the custom resolution. The names have to match
// those given in BuildWindow.
const char* const kCalibrationControls[] = {"customResolutionBarLength", "customResolutionBarLengthUnitOfMeasure",
                                            "customResolution", "customResolutionUnitOfMeasure"};

class PreferencesController : public CoreUI::DialogController {
 public:
  PreferencesController() : DialogController(UTF8String("Preferences")) {
    // The data object is made inside Guarded, and the handlers that use it test for null first.
    // Without it OkPress returns early and leaves the window open.
    Guarded([&] { data = std::make_unique<PreferencesData>(); });
  }

 protected:
  void BuildWindow() override {
    SetTitle(UTF8String("Preferences"));
    undoSteps = AddTextField("undoSteps", UTF8String("Undo steps"));
    AddRadioButton("saveEmbedImages", UTF8String("Embed images in saved documents"), kEmbedGroup, [] {});
    AddRadioButton("saveDoNotEmbedImages", UTF8String("Do not embed images"), kEmbedGroup, [] {});
    AddRadioButton("saveCompressedFast", UTF8String("Compress fast"), kCompressGroup, [] {});
    AddRadioButton("saveCompressedBest", UTF8String("Compress best"), kCompressGroup, [] {});
    unitOfMeasure = AddPopUp("unitOfMeasure", UTF8String("Unit of measure"));
    AddRadioButton("showChangesOften", UTF8String("Show drawing often"), kShowGroup, [] {});
    AddRadioButton("ShowChangesLessOften", UTF8String("Show drawing less often"), kShowGroup, [] {});
    AddRadioButton("useDefaultResolution", UTF8String("Use the display's resolution (^1)"), kResolutionGroup,
                   [this] { UseDefaultResolutionPress(); });
    AddRadioButton("useCustomResolution", UTF8String("Use a custom resolution"), kResolutionGroup,
                   [this] { UseCustomResolutionPress(); });
    CoreUI::WindowControl bar(UTF8String("customResolutionView"), CoreUI::WindowControlKind::kView, UTF8String());
    bar.frame = CoreUI::ControlFrame{20, 120, kBarViewWidth, 12};
    Add(bar, false);
    barLengthField = AddTextField("customResolutionBarLength", UTF8String("Length of the bar"));
    // Either unit pop-up redraws both calibration fields from the stored values, so a new unit
    // changes how a length or resolution is written and not the quantity itself.
    barLengthUnit = AddPopUp("customResolutionBarLengthUnitOfMeasure", UTF8String("Bar length unit"),
                             [this] { ShowCalibration(); });
    resolutionField = AddTextField("customResolution", UTF8String("Custom resolution"));
    resolutionUnit =
        AddPopUp("customResolutionUnitOfMeasure", UTF8String("Resolution unit"), [this] { ShowCalibration(); });
    tileCacheSize = AddTextField("tileCacheSize", UTF8String("Tile cache (megabytes)"));
    AddRadioButton("useDefaultTemp", UTF8String("Use the system's temporary folder"), kTempGroup,
                   [this] { UseDefaultTempPress(); });
    AddRadioButton("useCustomTemp", UTF8String("Use this folder"), kTempGroup, [this] { UseCustomTempPress(); });
    customTempPath = AddTextField("customTempPath", UTF8String("Temporary folder"));
    AddButton("chooseCustomTemp", UTF8String("Choose..."), [this] { ChooseCustomTempPress(); });
    AddCheckBox("enableOpenGLHardwareAcceleration", UTF8String("Hardware acceleration"), [] {});
    AddOkayCancel();
  }

  void WindowDidLoad() override {
    if (!data) return;
    data->Get();
    SetUIUnsignedValue(undoSteps, data->undoSteps);
    SetUIUnsignedValue(tileCacheSize, data->tileCacheMegabytes);
    SetPair("saveEmbedImages", "saveDoNotEmbedImages", data->saveEmbedsImages);
    SetPair("saveCompressedFast", "saveCompressedBest", data->saveCompressedFast);
    SetPair("showChangesOften", "ShowChangesLessOften", data->showDrawingFrequently);
    SetPair("useCustomResolution", "useDefaultResolution", data->useCustomResolution);
    // The count test stops the list from growing past four items if it has been filled before. The
    // order matters, because the item's index is stored as the preference.
    for (const char* unit : {"mm", "cm", "inches", "points"})
      if (GetUIPopUpNumberOfItems(unitOfMeasure) < 4) AddUIPopUpItem(unitOfMeasure, UTF8String(unit));
    SetUIPopUpIndexOfSelectedItem(unitOfMeasure, int(data->unitOfMeasure));
    if (CoreUI::WindowControl* button = Mutable("useDefaultResolution"))
      button->label = Formatting::Substitute(button->label, VrmPrefs::UserResolutionString(PrimaryMonitorPixelsPerPoint()));
    // Called directly so that the calibration controls match the radio button as soon as the
    // window opens.
    if (!data->useCustomResolution) UseDefaultResolutionPress();
    InitializeUIDistanceUnits(barLengthUnit, nullptr);
    InitializeUIResolutionUnits(resolutionUnit);
    // The bar's width in device pixels, with any fraction cut off: 300 at a scaling of 2 gives
    // 600. The length follows from it, so at 4 pixels per unit of length the bar is 600 / 4 = 150
    // long. Both values, and the unit lists above, are needed before ShowCalibration.
    barPixels = unsigned(kBarViewWidth * PrimaryMonitorDPIScaling());
    barLength = barPixels / data->customResolution;
    ShowCalibration();
    SetPair("useCustomTemp", "useDefaultTemp", data->useCustomTempFolder);
    // Only the default case is applied here. Calling UseCustomTempPress for the other one could
    // open the folder panel while the window is still loading, if the stored path is empty.
    if (!data->useCustomTempFolder) UseDefaultTempPress();
    if (CoreUI::WindowControl* box = Mutable("enableOpenGLHardwareAcceleration")) box->hidden = true;
    SetUIStringValue(customTempPath, data->customTempFolderPath);
  }

  void ControlTextDidChange(void* control) override {
    if (!data) return;
    if (control == barLengthField)
      BarLengthChanged();
    else if (control == resolutionField)
      ResolutionChanged();
  }

  void OkPress() override {
    if (!data) return;
    // The controls have to be read first, since Validate and Store work on the data object and not
    // on the window.
    GetDataOut();
    if (!MayConfirm()) return;
    PreferencesData::Checked refused = PreferencesData::kUndoSteps;
    const UTF8String refusal = data->Validate(&refused);
    if (!refusal.empty()) {
      // A refused resolution points to whichever of the two calibration fields last set it, or to
      // none if neither was edited.
      Refuse(refusal, refused == PreferencesData::kUndoSteps       ? undoSteps
                      : refused == PreferencesData::kCustomResolution ? resolutionFrom
                                                                    : tileCacheSize);
      return;
    }
    data->Store();
    StopModal(1);
  }

 private:
  // Used both for the frame of the bar and for its pixel count. The two must agree, or the length
  // measured on the screen would give a wrong resolution.
  static constexpr double kBarViewWidth = 300;

  void SetPair(const char* on, const char* off, bool value) {
    SetState(on, value);
    SetState(off, !value);
  }

  void SetCalibrationEnabled(bool enabled) {
    for (const char* outlet : kCalibrationControls) SetEnabled(outlet, enabled);
  }
  void UseDefaultResolutionPress() { SetCalibrationEnabled(false); }
  void UseCustomResolutionPress() { SetCalibrationEnabled(true); }

  void ShowCalibration() {
    if (!data) return;
    SetUIDistanceValue(barLengthField, barLengthUnit, barLength, 4, nullptr);
    SetUIResolutionValue(resolutionField, resolutionUnit, data->customResolution, 6);
  }

  void BarLengthChanged() {
    double length = 0;
    const bool parsed = GetUIDistanceValue(barLengthField, barLengthUnit, length, nullptr);
    if (parsed) barLength = length;
    // A length of 0 would make the division below infinite, so it blanks the resolution field just
    // as unreadable text does. For a bar of 600 pixels, a typed length of 200 gives a resolution
    // of 600 / 200 = 3.
    if (parsed && length > 0) {
      data->customResolution = barPixels / barLength;
      resolutionFrom = barLengthField;
      SetUIResolutionValue(resolutionField, resolutionUnit, data->customResolution, 6);
    } else {
      ClearUIField(resolutionField);
    }
  }

  void ResolutionChanged() {
    double resolution = 0;
    const bool parsed = GetUIResolutionValue(resolutionField, resolutionUnit, resolution);
    // Any parsed value is stored, even 0, so that the check at OK works on what was typed. Only a
    // positive one can be turned into a bar length: 600 pixels at a resolution of 3 give 200.
    if (parsed) {
      data->customResolution = resolution;
      resolutionFrom = resolutionField;
    }
    if (parsed && resolution > 0) {
      barLength = barPixels / resolution;
      SetUIDistanceValue(barLengthField, barLengthUnit, barLength, 4, nullptr);
    } else {
      ClearUIField(barLengthField);
    }
  }

  void UseDefaultTempPress() {
    SetEnabled("customTempPath", false);
    SetEnabled("chooseCustomTemp", false);
  }

  void UseCustomTempPress() {
    if (!data) return;
    SetEnabled("customTempPath", true);
    SetEnabled("chooseCustomTemp", true);
    SetState("useDefaultTemp", false);
    // The panel opens by itself only when no folder is known yet; a folder chosen earlier is kept
    // and simply becomes editable again.
    if (data->customTempFolderPath.empty()) ChooseCustomTempPress();
    // Cancelled: back to the default folder. The radio buttons of the headless window
    // take their state before the action runs, so nothing is left to defer.
    if (data->customTempFolderPath.empty()) DeferredSwitchBackToDefaultTemp();
  }

  void DeferredSwitchBackToDefaultTemp() {
    SetState("useDefaultTemp", true);
    SetState("useCustomTemp", false);
    UseDefaultTempPress();
  }

  void ChooseCustomTempPress() {
    if (!data) return;
    CoreUI::FolderPanelRequest request;
    request.title = UTF8String("Choose Temp Folder");
    request.prompt = UTF8String("Choose");
    request.message = UTF8String("Select a folder that Varmolt may use for temporary files:");
    UTF8String path;
    // Cancelling, or an empty path, changes nothing: the field and the data object keep the folder
    // they had.
    if (!CoreUI::GetBackend().RunFolderPanel(request, path) || path.empty()) return;
    SetUIStringValue(customTempPath, path);
    data->customTempFolderPath = path;
  }

  // Copies the remaining controls into the data object. The custom resolution is not read here,
  // because the edit handlers have already stored it at full precision, while its field holds
  // formatted text.
  void GetDataOut() {
    GetUIUnsignedValue(undoSteps, data->undoSteps);
    GetUIUnsignedValue(tileCacheSize, data->tileCacheMegabytes);
    data->saveEmbedsImages = State("saveEmbedImages");
    data->saveCompressedFast = State("saveCompressedFast");
    data->showDrawingFrequently = State("showChangesOften");
    data->useCustomResolution = State("useCustomResolution");
    data->useCustomTempFolder = State("useCustomTemp");
    const int unit = GetUIPopUpIndexOfSelectedItem(unitOfMeasure);
    // An index outside the four units, such as -1 for no selection, leaves the loaded unit in
    // place.
    if (unit >= 0 && unit <= 3) data->unitOfMeasure = unsigned(unit);
  }

  std::unique_ptr<PreferencesData> data;
  void *undoSteps = nullptr, *unitOfMeasure = nullptr, *tileCacheSize = nullptr, *customTempPath = nullptr;
  void *barLengthField = nullptr, *barLengthUnit = nullptr, *resolutionField = nullptr, *resolutionUnit = nullptr;
  void* resolutionFrom = nullptr;  // the field the custom resolution was last typed into or measured by
  // Set once when the window loads and constant afterwards; it is the product of resolution and
  // bar length that both edit handlers rely on.
  unsigned barPixels = 0;
  double barLength = 0;
};

}  // namespace

// True only when the dialog ended through OkPress with the values stored. The controller lives on
// the stack for the whole modal run, and its data object goes with it.
bool RunPreferences() {
  PreferencesController controller;
  return CoreUI::RunModal(controller) == 1;
}

}  // namespace Platform
