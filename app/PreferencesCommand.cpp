// varmolt preferences [--undo-steps N] [--save-embeds-images yes|no]
// [--save-compressed-fast yes|no] [--unit mm|cm|inches|points]
// [--show-drawing-frequently yes|no] [--resolution default|custom] [--custom-resolution PPP]
// [--bar-length L] [--tile-cache-megabytes N] [--temp-folder default|PATH]: each option
// sets its control of the preferences window, in the order given, then OK. Refused
// values print their message and store nothing. Without options the ten stored values
// print. The custom resolution is in pixels per point and the bar length in points. A
// change that cannot be stored fails the command.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "PreferencesData.h"
#include "ScriptedDialogs.h"
#include "Preferences.h"
#include "dialogs/PreferencesController.h"

namespace {

using CommandLine::DialogStep;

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

// The options: a text typed, a radio pair of yes and no, or a value of their own.
enum Kind { kUndoSteps, kTileCache, kEmbeds, kFast, kFrequently, kResolution, kUnit, kCustom, kBar, kTempFolder };

const struct {
  const char* yes;
  const char* no;
} kPairs[] = {{"saveEmbedImages", "saveDoNotEmbedImages"},
              {"saveCompressedFast", "saveCompressedBest"},
              {"showChangesOften", "ShowChangesLessOften"}};

bool IsFolder(const std::string& path) {
  struct stat s;
  return stat(path.c_str(), &s) == 0 && S_ISDIR(s.st_mode);
}

class PreferencesCommand : public CommandLine::Command {
  void Define(CLI::App& app) override {
    using CommandLine::ChoiceType;
    const CommandLine::ValueType yesNo = ChoiceType({"yes", "no"});
    fOptions.Add(app, "--undo-steps", kUndoSteps, 1, "the undo steps kept", "N");
    fOptions.Add(app, "--tile-cache-megabytes", kTileCache, 1, "the tile cache's size", "N");
    fOptions.Add(app, "--save-embeds-images", kEmbeds, yesNo, "whether saved documents hold their layer images");
    fOptions.Add(app, "--save-compressed-fast", kFast, yesNo, "whether saves compress fast (else best)");
    fOptions.Add(app, "--show-drawing-frequently", kFrequently, yesNo, "whether maps show their drawing often");
    fOptions.Add(app, "--resolution", kResolution, ChoiceType({"default", "custom"}),
                 "the screen's resolution or the custom one");
    fOptions.Add(app, "--unit", kUnit, ChoiceType(std::vector<std::string>(std::begin(kUnits), std::end(kUnits))), "the unit of measure");
    fOptions.Add(app, "--custom-resolution", kCustom, CommandLine::ResolutionType(), "the custom resolution");
    // The window keeps the resolution it had for a length it cannot take; the command
    // refuses it.
    const CommandLine::ValueType length{"POINTS", "a length in points above 0", [](const std::string& text) {
                                          double value = 0;
                                          return CommandLine::ParseNumber(text, value) && value > 0;
                                        }};
    fOptions.Add(app, "--bar-length", kBar, length, "the calibration bar's length");
    fOptions.Add(app, "--temp-folder", kTempFolder, 1, "the folder for temporary files, or the system's", "default|PATH")
        ->check([](const std::string& value) {
          return value == "default" || IsFolder(value) ? std::string() : "\"" + value + "\" is not a folder";
        });
  }

  int Run() override {
    if (fOptions.Occurrences().empty()) {
      PrintPreferences();
      return CommandLine::kSucceeded;
    }
    std::vector<DialogStep> steps;
    std::vector<UTF8String> folders;
    // The calibration fields take text only while the custom resolution is chosen: the
    // choice asked for (else the stored one) comes back before OK.
    bool custom = VrmPrefs::GetUseCustomResolution();
    for (const CommandLine::Occurrence& o : fOptions.Occurrences()) {
      const std::string& value = o.values.front();
      const auto press = [&steps](const char* button) { steps.push_back(DialogStep::Press(UTF8String(button))); };
      switch (o.tag) {
        case kUndoSteps:
          steps.push_back(
              CommandLine::Named(DialogStep::Type(UTF8String("undoSteps"), UTF8String(value)), "--undo-steps"));
          break;
        case kTileCache:
          steps.push_back(CommandLine::Named(DialogStep::Type(UTF8String("tileCacheSize"), UTF8String(value)),
                                             "--tile-cache-megabytes"));
          break;
        case kEmbeds:
        case kFast:
        case kFrequently: press(value == "yes" ? kPairs[o.tag - kEmbeds].yes : kPairs[o.tag - kEmbeds].no); break;
        case kResolution:
          custom = value == "custom";
          press(custom ? "useCustomResolution" : "useDefaultResolution");
          break;
        case kUnit: steps.push_back(DialogStep::Choose(UTF8String("unitOfMeasure"), UTF8String(value))); break;
        case kCustom:
        case kBar:
          // The calibration fields take their values while the default resolution is
          // chosen too.
          press("useCustomResolution");
          steps.push_back(DialogStep::Choose(
              UTF8String(o.tag == kCustom ? "customResolutionUnitOfMeasure" : "customResolutionBarLengthUnitOfMeasure"),
              UTF8String(o.tag == kCustom ? "pixels/point" : "points")));
          steps.push_back(CommandLine::Named(
              DialogStep::Type(UTF8String(o.tag == kCustom ? "customResolution" : "customResolutionBarLength"),
                               UTF8String(value)),
              o.tag == kCustom ? "--custom-resolution" : "--bar-length"));
          break;
        case kTempFolder:
          if (value == "default") {
            press("useDefaultTemp");
            break;
          }
          // The chooser opens at once when no folder is known yet, else through its
          // button.
          press("useCustomTemp");
          if (!VrmPrefs::GetCustomTempFolderPath().empty()) press("chooseCustomTemp");
          folders.push_back(UTF8String(value));
          break;
      }
    }
    steps.push_back(DialogStep::Press(UTF8String(custom ? "useCustomResolution" : "useDefaultResolution")));
    for (const UTF8String& folder : folders) Platform::QueueFolderPanelAnswer(folder);
    steps.push_back(DialogStep::Okay());
    steps.push_back(DialogStep::Cancel());
    CommandLine::QueueSteps(steps, {{"undoSteps", "--undo-steps"},
                                    {"customResolution", "--custom-resolution"},
                                    {"customResolutionBarLength", "--bar-length"},
                                    {"tileCacheSize", "--tile-cache-megabytes"}});
    // A value the window refused: its message is shown (a step's here), nothing is stored.
    const bool confirmed = Platform::RunPreferences();
    const std::vector<Platform::ShownWindow> windows = Platform::TakeShownWindows();
    return CommandLine::StoredPreferences(CommandLine::DialogVerdict(
        *this, CommandLine::kSucceeded, confirmed, "", windows.empty() ? std::string() : windows.back().title.Units()));
  }

  CommandLine::InOrder fOptions;
};

const CommandLine::Registration kRegistration{
    {"preferences", CommandLine::Group::kApplication,
     "set the preferences as the preferences window would (refused values print their message and store "
     "nothing; a change that cannot be stored fails), or print the ten stored values without options",
     &CommandLine::Make<PreferencesCommand>}};

}  // namespace
