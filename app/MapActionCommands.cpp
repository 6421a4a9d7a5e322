// Stands in for the view's map actions and the New Map Defaults menu: each option is
// typed into, or chosen in, the dialog control it is named after, then OK is pressed.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ActionCommandSupport.h"
#include "DocumentViewCommands.h"
#include "Formatting.h"
#include "HeadlessUI.h"
#include "Platform.h"
#include "Preferences.h"

namespace {

using Platform::DialogStep;

// An option and the dialog control it answers; on-off choices take "on" and "off",
// other choices the item as the pop-up shows it.
struct ControlOption {
  // Compared whole with the argument, so the dashes are part of it.
  const char* option;
  // Empty for the kinds that don't use it: kLabelledText takes the label from the value,
  // kPrintablePage answers no control.
  const char* label;
  // kChoice picks the item (a unit: "pages" the printable pages); kLabelledText takes
  // "LABEL=TEXT"; kPrintablePage is "WIDTH,HEIGHT" in points, no control of its own.
  enum { kText, kOnOff, kResolution, kChoice, kLabelledText, kPrintablePage } kind;
};

struct Command {
  const char* name;
  // When true, DOC must be the first argument after the command's name and --select is accepted.
  bool takesDocument;
  std::vector<ControlOption> options;
};

const std::vector<Command>& Commands() {
  // Find hands out pointers into this table, so it is built once and stays constant. Each name
  // must also reach the right branch at the end of RunMapActionCommand. A number and its unit
  // share one label, as with --width and --width-unit, and differ only in the kind of step.
  static const std::vector<Command> commands = {
      {"reset-projection", true, {}},
      {"placed-image-resolution", true, {{"--resolution", "Resolution", ControlOption::kResolution}}},
      {"generalization-level", true, {{"--detail", "Vector line work detail (normally 1.0):", ControlOption::kText}}},
      {"parameters", true, {{"--set", "", ControlOption::kLabelledText}}},
      {"document-layout",
       true,
       {{"--width", "Document Width", ControlOption::kText},
        {"--width-unit", "Document Width", ControlOption::kChoice},
        {"--height", "Document Height", ControlOption::kText},
        {"--height-unit", "Document Height", ControlOption::kChoice},
        {"--printable-page", "", ControlOption::kPrintablePage}}},
      {"reset-new-map-databases", false, {}},
      {"reset-new-map-graticule", false, {}},
      {"reset-new-map-line-styles", false, {}},
  };
  return commands;
}

const Command* Find(const char* name) {
  for (const Command& command : Commands())
    if (std::strcmp(command.name, name) == 0) return &command;
  return nullptr;
}

}  // namespace

// Appends the indices of a list such as "0,2" to out. Indices read before a bad piece stay in out,
// so callers must heed a false result.
bool ParseIndices(const char* text, DocumentCommands::ItemIndices& out) {
  std::string list(text);
  for (std::size_t start = 0; start <= list.size();) {
    std::size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    const std::string piece = list.substr(start, end - start);
    char* stop = nullptr;
    const unsigned long index = std::strtoul(piece.c_str(), &stop, 10);
    // The minus sign is tested because strtoul accepts one and wraps the number; an empty piece,
    // as after a trailing comma, is refused too.
    if (piece.empty() || *stop != 0 || piece[0] == '-' || index > 1000000) return false;
    out.push_back(static_cast<unsigned>(index));
    start = end + 1;
  }
  return true;
}

// The message of the last refusal the dialog showed.
bool ParsePair(const char* text, char separator, double& a, double& b) {
  // strtod leaves end at the first character it did not use: "3,4" stops at the comma, and the
  // second number must run to the end of the text. The outputs may have been changed even when the
  // result is false.
  char* end = nullptr;
  a = std::strtod(text, &end);
  if (end == text || *end != separator) return false;
  const char* second = end + 1;
  b = std::strtod(second, &end);
  return end != second && *end == 0;
}

bool ParsePoint(const char* text, Vector2& p) {
  // strtod also reads "inf" and "nan", hence the finite tests.
  return ParsePair(text, ',', p.x, p.y) && std::isfinite(p.x) && std::isfinite(p.y);
}

bool ParseSize(const char* text, unsigned least, unsigned& width, unsigned& height) {
  const std::string given(text), times("\u00d7");
  const std::size_t at = given.find(times);
  // A multiplication sign is replaced by "x", so "800×600" is parsed as "800x600". Its length
  // comes from times.size() because it is more than one byte in UTF-8.
  const std::string size =
      at == std::string::npos ? given : given.substr(0, at) + "x" + given.substr(at + times.size());
  double a = 0, b = 0;
  // The comparisons are negated as a whole so that NaN fails them, and the range is tested before
  // the casts, which are undefined for values that don't fit. The casts then refuse fractions:
  // 800.5 becomes 800 and differs.
  if (!(ParsePair(size.c_str(), 'x', a, b) || ParsePair(size.c_str(), 'X', a, b)) || !(a >= least && b >= least) ||
      !(a <= 16384 && b <= 16384) || a != unsigned(a) || b != unsigned(b))
    return false;
  width = unsigned(a), height = unsigned(b);
  return true;
}

void PrintRefusal(const char* command) {
  const std::vector<Platform::Alert> alerts = Platform::TakeShownAlerts();
  // Searches from the newest alert backwards, passing over those titled "Assertion"; when no other
  // is left, the general message below is printed.
  for (auto it = alerts.rbegin(); it != alerts.rend(); ++it)
    if (it->title.Units() != "Assertion") {
      std::fprintf(stderr, "varmolt %s: %s\n", command, it->information.c_str());
      return;
    }
  std::fprintf(stderr, "varmolt %s: the dialog was not confirmed\n", command);
}

bool IsMapActionCommand(const char* name) { return Find(name) != nullptr; }

int RunMapActionCommand(int argc, char** argv) {
  // Find's result is used without a null check, so IsMapActionCommand must have accepted argv[1]
  // first.
  const Command& command = *Find(argv[1]);
  int next = 2;
  UTF8String document;
  if (command.takesDocument) {
    if (argc < 3) {
      std::fprintf(stderr, "varmolt %s: DOC is needed\n", command.name);
      return 2;
    }
    document = UTF8String(argv[next++]);
  }
  DocumentCommands::ItemIndices select;
  std::vector<DialogStep> steps;
  // Letter is 612 by 792 points; taking 36 off each side leaves 540 by 720.
  Vector2 printablePage(540, 720);  // US Letter within half-inch margins
  for (int i = next; i < argc; ++i) {
    bool known = false;
    if (command.takesDocument && std::strcmp(argv[i], "--select") == 0 && i + 1 < argc) {
      // The index has moved on to the value, so a bad list is reported by its text: "--select 1,x"
      // complains of "1,x".
      known = ParseIndices(argv[++i], select);
    } else {
      for (const ControlOption& option : command.options)
        if (std::strcmp(argv[i], option.option) == 0 && i + 1 < argc) {
          const UTF8String label(option.label), value(argv[++i]);
          switch (option.kind) {
            case ControlOption::kText: steps.push_back(DialogStep::Type(label, value)); break;
            case ControlOption::kChoice: steps.push_back(DialogStep::Choose(label, value)); break;
            case ControlOption::kOnOff:
              known = value.Units() == "on" || value.Units() == "off";
              steps.push_back(DialogStep::Choose(label, UTF8String(value.Units() == "on" ? "On" : "Off")));
              break;
            case ControlOption::kResolution:
              // The unit is fixed first so that the number typed next is read as pixels per point.
              steps.push_back(DialogStep::Choose(label, UTF8String("pixels/point")));
              steps.push_back(DialogStep::Type(label, value));
              break;
            case ControlOption::kLabelledText: {
              // Split at the first equals sign, so the text may hold more of them: "a=b=c" types
              // "b=c" into "a".
              const std::size_t equals = value.Units().find('=');
              known = equals != std::string::npos;
              if (known)
                steps.push_back(DialogStep::Type(UTF8String(value.Units().substr(0, equals)),
                                                 UTF8String(value.Units().substr(equals + 1))));
              break;
            }
            case ControlOption::kPrintablePage: {
              char* stop = nullptr;
              // Adds no step. "540,720" gives 540, stops at the comma, then gives 720, and both
              // must be positive. The size is used after all options are read, so its place on the
              // command line doesn't matter.
              printablePage.x = std::strtod(value.c_str(), &stop);
              known = *stop == ',';
              if (known) printablePage.y = std::strtod(stop + 1, &stop);
              known = known && *stop == 0 && printablePage.x > 0 && printablePage.y > 0;
              break;
            }
          }
          // The three kinds named here have judged their own value above; the others leave theirs
          // to the dialog.
          if (option.kind != ControlOption::kOnOff && option.kind != ControlOption::kLabelledText &&
              option.kind != ControlOption::kPrintablePage)
            known = true;
        }
    }
    if (!known) {
      std::fprintf(stderr, "varmolt %s: bad option %s\n", command.name, argv[i]);
      return 2;
    }
  }
  // The page size's own units are the printable pages of each direction.
  for (DialogStep& step : steps)
    if (step.kind == DialogStep::kChoose && step.value.Units() == "pages") {
      // The pop-up's item contains the page's size, so the short word "pages" is expanded to that
      // item's full text, with the printable width or height according to the control.
      const bool width = step.label.Units() == "Document Width";
      step.value = Formatting::Substitute(UTF8String(width ? "pages @ ^1 effective width" : "pages @ ^1 effective height"),
                                          VrmPrefs::UserDistanceString(width ? printablePage.x : printablePage.y));
    }
  // A unit is chosen before its number is typed: the number is read in the unit shown.
  std::stable_partition(steps.begin(), steps.end(),
                        [](const DialogStep& step) { return step.kind == DialogStep::kChoose; });
  // Added after the reordering so that it stays last: "--width 2 --width-unit pages" becomes
  // choose, type, OK.
  steps.push_back(DialogStep::Okay());
  Platform::QueueDialogSteps(steps);
  // Results left from earlier are taken and dropped here and below, so that what is read after the
  // run belongs to this command.
  Platform::TakeRefusedDialogSteps();
  Platform::SetStrictDialogSteps(true);  // a value that fits no control cancels the dialog
  Platform::TakeShownDialogs();
  Platform::TakeShownAlerts();

  int status = 1;
  // The last branch takes whatever name no earlier test matched, so a new row in the table needs
  // its own branch unless NewMapDefaults is to handle it.
  if (std::strcmp(command.name, "reset-projection") == 0)
    status = DocumentCommands::ResetProjection(document, select, &Platform::RunMainLoopFor);
  else if (std::strcmp(command.name, "placed-image-resolution") == 0)
    status = DocumentCommands::PlacedImageResolution(document, select, &Platform::RunMainLoopFor);
  else if (DocumentCommands::IsMapSettingCommand(command.name))
    status = DocumentCommands::MapSetting(command.name, document, select, &Platform::RunMainLoopFor);
  else if (std::strcmp(command.name, "generalization-level") == 0)
    status = DocumentCommands::GeneralizationLevel(document, select, &Platform::RunMainLoopFor);
  else if (std::strcmp(command.name, "parameters") == 0)
    status = DocumentCommands::Parameters(document, select, &Platform::RunMainLoopFor);
  else if (std::strcmp(command.name, "document-layout") == 0)
    status = DocumentCommands::DocumentLayout(document, printablePage, &Platform::RunMainLoopFor);
  else
    status = DocumentCommands::NewMapDefaults(command.name);

  // A dialog that was not confirmed refused a value: nothing was saved.
  const std::vector<Platform::ShownDialog> dialogs = Platform::TakeShownDialogs();
  UTF8String refused;
  // Both tests apply only when the action reported success, so a failure keeps its own status. A
  // step that fitted no control is reported before an unconfirmed dialog, and of the dialogs only
  // the last one shown counts.
  if (Platform::TakeRefusedDialogSteps(&refused) > 0 && status == 0) {
    std::fprintf(stderr, "varmolt %s: %s\n", command.name, refused.c_str());
    status = 2;
  } else if (status == 0 && !dialogs.empty() && !dialogs.back().confirmed) {
    PrintRefusal(command.name);
    status = 2;
  }
  // Reached whether the action succeeded or not; the returns for bad arguments come before any
  // step is queued.
  Platform::ClearScript();
  Platform::RunMainLoopFor(0);
  return status;
}
