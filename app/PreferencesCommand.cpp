// varmolt preferences [--undo-steps N] [--save-embeds-images yes|no]
// [--save-compressed-fast yes|no] [--unit mm|cm|inches|points]
// [--show-drawing-frequently yes|no] [--resolution default|custom] [--custom-resolution PPP]
// [--bar-length L] [--tile-cache-megabytes N] [--temp-folder default|PATH]: each option
// sets its control of the preferences window, in the order given, then OK. Refused
// values print their message and store nothing. Without options the ten stored values
// print. The custom resolution is in pixels per point and the bar length in points.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CoreUI/PreferencesData.h"
#include "HeadlessUI.h"
#include "Preferences.h"
#include "dialogs/PreferencesController.h"

namespace {

using Platform::DialogStep;

const char* YesNo(bool b) { return b ? "yes" : "no"; }

const char* const kUnits[] = {"mm", "cm", "inches", "points"};

void PrintPreferences() {
  PreferencesData data;
  data.Get();
  std::printf("undo-steps: %u\n", data.undoSteps);
  std::printf("save-embeds-images: %s\n", YesNo(data.saveEmbedsImages));
  std::printf("save-compressed-fast: %s\n", YesNo(data.saveCompressedFast));
  std::printf("unit: %s\n", data.unitOfMeasure < 4 ? kUnits[data.unitOfMeasure] : "mm");
  std::printf("show-drawing-frequently: %s\n", YesNo(data.showDrawingFrequently));
  std::printf("resolution: %s\n", data.useCustomResolution ? "custom" : "default");
  std::printf("custom-resolution: %.17g\n", data.customResolution);
  std::printf("tile-cache-megabytes: %u\n", data.tileCacheMegabytes);
  std::printf("temp-folder: %s\n", data.useCustomTempFolder ? "custom" : "default");
  std::printf("temp-folder-path: %s\n", data.customTempFolderPath.Units().c_str());
}

// A radio pair chosen by yes or no.
bool Pair(const char* value, const char* yes, const char* no, std::vector<DialogStep>& steps) {
  if (std::strcmp(value, "yes") == 0) return steps.push_back(DialogStep::Press(UTF8String(yes))), true;
  if (std::strcmp(value, "no") == 0) return steps.push_back(DialogStep::Press(UTF8String(no))), true;
  return false;
}

bool IsFolder(const char* path) {
  struct stat s;
  return stat(path, &s) == 0 && S_ISDIR(s.st_mode);
}

}  // namespace

int RunPreferencesCommand(int argc, char** argv) {
  if (argc <= 2) {
    PrintPreferences();
    return 0;
  }
  std::vector<DialogStep> steps;
  std::vector<UTF8String> folders;
  for (int i = 2; i < argc; ++i) {
    const char* option = argv[i];
    if (i + 1 >= argc) {
      std::fprintf(stderr, "varmolt preferences: %s needs a value\n", option);
      return 2;
    }
    const char* value = argv[++i];
    bool ok = true;
    if (std::strcmp(option, "--undo-steps") == 0) {
      steps.push_back(DialogStep::Type(UTF8String("undoSteps"), UTF8String(value)));
    } else if (std::strcmp(option, "--tile-cache-megabytes") == 0) {
      steps.push_back(DialogStep::Type(UTF8String("tileCacheSize"), UTF8String(value)));
    } else if (std::strcmp(option, "--save-embeds-images") == 0) {
      ok = Pair(value, "saveEmbedImages", "saveDoNotEmbedImages", steps);
    } else if (std::strcmp(option, "--save-compressed-fast") == 0) {
      ok = Pair(value, "saveCompressedFast", "saveCompressedBest", steps);
    } else if (std::strcmp(option, "--show-drawing-frequently") == 0) {
      ok = Pair(value, "showChangesOften", "ShowChangesLessOften", steps);
    } else if (std::strcmp(option, "--resolution") == 0) {
      ok = std::strcmp(value, "default") == 0 || std::strcmp(value, "custom") == 0;
      steps.push_back(
          DialogStep::Press(UTF8String(*value == 'd' ? "useDefaultResolution" : "useCustomResolution")));
    } else if (std::strcmp(option, "--unit") == 0) {
      ok = false;
      for (const char* unit : kUnits) ok = ok || std::strcmp(unit, value) == 0;
      steps.push_back(DialogStep::Choose(UTF8String("unitOfMeasure"), UTF8String(value)));
    } else if (std::strcmp(option, "--custom-resolution") == 0) {
      // The calibration fields take their values while the default resolution is
      // chosen too.
      steps.push_back(DialogStep::Press(UTF8String("useCustomResolution")));
      steps.push_back(DialogStep::Choose(UTF8String("customResolutionUnitOfMeasure"), UTF8String("pixels/point")));
      steps.push_back(DialogStep::Type(UTF8String("customResolution"), UTF8String(value)));
    } else if (std::strcmp(option, "--bar-length") == 0) {
      steps.push_back(DialogStep::Press(UTF8String("useCustomResolution")));
      steps.push_back(
          DialogStep::Choose(UTF8String("customResolutionBarLengthUnitOfMeasure"), UTF8String("points")));
      steps.push_back(DialogStep::Type(UTF8String("customResolutionBarLength"), UTF8String(value)));
    } else if (std::strcmp(option, "--temp-folder") == 0) {
      if (std::strcmp(value, "default") == 0) {
        steps.push_back(DialogStep::Press(UTF8String("useDefaultTemp")));
      } else if (IsFolder(value)) {
        // The chooser opens at once when no folder is known yet, else through its
        // button.
        steps.push_back(DialogStep::Press(UTF8String("useCustomTemp")));
        if (!VrmPrefs::GetCustomTempFolderPath().empty())
          steps.push_back(DialogStep::Press(UTF8String("chooseCustomTemp")));
        folders.push_back(UTF8String(value));
      } else {
        std::fprintf(stderr, "varmolt preferences: %s is not a folder\n", value);
        return 2;
      }
    } else {
      std::fprintf(stderr, "varmolt preferences: bad option %s\n", option);
      return 2;
    }
    if (!ok) {
      std::fprintf(stderr, "varmolt preferences: bad value %s for %s\n", value, option);
      return 2;
    }
  }
  // The calibration fields take text only while the custom resolution is chosen: the
  // choice asked for (else the stored one) comes back before OK.
  bool custom = VrmPrefs::GetUseCustomResolution();
  for (int i = 2; i + 1 < argc; i += 2)
    if (std::strcmp(argv[i], "--resolution") == 0) custom = std::strcmp(argv[i + 1], "custom") == 0;
  steps.push_back(DialogStep::Press(UTF8String(custom ? "useCustomResolution" : "useDefaultResolution")));
  for (const UTF8String& folder : folders) Platform::QueueFolderPanelAnswer(folder);
  Platform::SetStrictDialogSteps(true);
  steps.push_back(DialogStep::Okay());
  steps.push_back(DialogStep::Cancel());
  Platform::QueueDialogSteps(steps);
  const bool stored = Platform::RunPreferences();
  Platform::ClearScript();
  Platform::TakeRefusedDialogSteps();
  return stored ? 0 : 1;
}
