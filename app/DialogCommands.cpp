// Stands in for the view's dialog actions and the new-map graticule and line-styles
// defaults: each option names an outlet of the dialog (in kebab case); text options are
// typed, choices chosen, check boxes set on or off and buttons pressed, in the order
// given, then OK.
// A boundary XML file is typed into the custom boundaries dialog, which its button opens.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DocumentViewCommands.h"
#include "HeadlessUI.h"
#include "Parsing.h"
#include "Platform.h"
#include "ProjectionHierarchy.h"
#include "VrmDocumentView.h"

namespace {

using Platform::DialogStep;

// One row of a command's table, tying a command-line word to a control of the dialog.
// RunDialogCommand finds the row by its OptionName and turns it, with its value if it has one,
// into one or more dialog steps according to kind. The strings are plain pointers that the row
// does not own; the tables here fill them with literals.
struct OutletOption {
  const char* option;  // null: the outlet in kebab case
  const char* outlet;
  // kOnOff sets a check box ("on" or "off"); kRows clicks the rows of a toggling
  // table ("NAME; NAME", after None); kProjection selects the catalogue row; kCustomFile
  // types a file's text into the custom boundaries dialog; kStylePath selects the
  // outline row of a style path; kGesture hands the value to a view ("R G B A" to a
  // colour well); kOpenFiles presses the button and answers its open panel with the
  // paths that follow (up to the next option); kSelectedRows selects the table's rows
  // ("I,J") and presses the button; kCoverage presses the button and picks the style
  // path in the dialog it opens.
  enum {
    // The kind also decides how many words follow the option: none for kPress, one or more for
    // kOpenFiles and exactly one for the others. A kind added here needs handling in
    // RunDialogCommand, whose switch has no default.
    kText,
    kPress,
    kChoose,
    kOnOff,
    kRows,
    kProjection,
    kCustomFile,
    kStylePath,
    kGesture,
    kOpenFiles,
    kSelectedRows,
    kCoverage
  } kind;
};

// How the command reaches its dialog.
enum class Runs { kMapSetting, kPaste, kChangeProjection, kDistortion, kNewMapDefaults };

// What argv[1] must spell, the options accepted after it and the route to the dialog. runs also
// shapes the command line: kNewMapDefaults takes no document and kPaste requires --from. An entry
// that leaves runs out goes through DocumentCommands::MapSetting.
struct DialogCommand {
  const char* name;
  std::vector<OutletOption> options;
  Runs runs = Runs::kMapSetting;
};

// The map's graticule command and the new-map one share this list, so an outlet added here becomes
// an option of both. The option is left null and OptionName derives it: "tropics" gives
// "--tropics" and "latitudeSpacing" gives "--latitude-spacing".
std::vector<OutletOption> GraticuleOptions() {
  std::vector<OutletOption> options;
  for (const char* box : {"drawParallels", "drawMeridians", "tropics", "polarCircles", "northPolePrimaryPrune",
                          "northPoleSecondaryPrune", "southPolePrimaryPrune", "southPoleSecondaryPrune"})
    options.push_back({nullptr, box, OutletOption::kOnOff});
  // These values are typed as given. Nothing here checks that a spacing is a number or that a list
  // is well formed; that is left to the dialog.
  for (const char* field :
       {"latitudeSpacing", "longitudeSpacing", "northPolePrimaryDegrees", "northPoleSecondaryDegrees",
        "southPolePrimaryDegrees", "southPoleSecondaryDegrees", "northPolePrimaryRetain", "northPoleSecondaryRetain",
        "southPolePrimaryRetain", "southPoleSecondaryRetain", "primeMeridianOffset", "latitudeOrigin",
        "longitudeOrigin", "additionalParallels", "additionalMeridians", "excludedParallels", "excludedMeridians"})
    options.push_back({nullptr, field, OutletOption::kText});
  return options;
}

std::vector<OutletOption> DistortionOptions() {
  std::vector<OutletOption> options;
  // These are pressed like buttons, so "--show-angular" stands alone, while a kOnOff option would
  // need "on" or "off" after it.
  for (const char* choice : {"drawRaster", "showAngular", "showScaleFactor", "showArealFinite", "showArealInfinite",
                             "showMixedFinite", "showMixedInfinite"})
    options.push_back({nullptr, choice, OutletOption::kPress});
  for (const char* field : {"minAngular", "maxAngular", "minScale", "maxScale", "pivotFiniteAreal", "maxFiniteAreal",
                            "pivotInfiniteAreal", "pivotFiniteMixed", "maxFiniteMixed", "pivotInfiniteMixed",
                            "gradations"})
    options.push_back({nullptr, field, OutletOption::kText});
  options.push_back({nullptr, "chooseColorScheme", OutletOption::kChoose});
  return options;
}

// The path first, then what to do with its definition, in the order given.
std::vector<OutletOption> LineStylesOptions() {
  // Kebab copies underscores unchanged, so "definition_red" would become "--definition_red"; hence
  // the options are spelled out. The order of the rows here has no effect on the steps, which
  // follow the arguments.
  return {{"--path", "tree", OutletOption::kStylePath},
          {"--definition-type", "definition_type", OutletOption::kChoose},
          {"--definition-color-well", "definition_colorWell", OutletOption::kGesture},
          {"--definition-red", "definition_red", OutletOption::kText},
          {"--definition-green", "definition_green", OutletOption::kText},
          {"--definition-blue", "definition_blue", OutletOption::kText},
          {"--definition-alpha", "definition_alpha", OutletOption::kText},
          {"--definition-width", "definition_width", OutletOption::kText},
          {"--definition-dashes", "definition_dashes", OutletOption::kText},
          {"--clear", "definition_clear_button", OutletOption::kPress}};
}

std::vector<OutletOption> DatabasesOptions() {
  // "--remove 0,2" selects rows 0 and 2 of the table and then presses the button, while
  // "--add-any" takes file paths. "--assign-coverage" takes a style path and selects no rows
  // itself.
  return {{"--add-any", "addAny", OutletOption::kOpenFiles},
          {"--remove", "remove", OutletOption::kSelectedRows},
          {"--up", "up", OutletOption::kSelectedRows},
          {"--assign-coverage", "assignCoverage", OutletOption::kCoverage}};
}

// Built on the first call and kept until the program ends, so the pointers that Find hands out
// into it stay valid. Names must be unique, because Find stops at the first match.
const std::vector<DialogCommand>& Commands() {
  static const std::vector<DialogCommand> commands = {
      {"nominal-scale",
       {{"--scale-ratio-denominator", "scaleRatioDenominator", OutletOption::kText},
        {"--scale-km-per-cm", "scaleKMperCM", OutletOption::kText},
        {"--scale-m-per-mm", "scaleMperMM", OutletOption::kText},
        {"--scale-mi-per-in", "scaleMIperIN", OutletOption::kText},
        {"--radius", "radius", OutletOption::kText},
        {"--preserve-resolution", "preserveResolution", OutletOption::kPress},
        {"--preserve-map", "preserveMap", OutletOption::kPress}}},
      {"map-size",
       {{"--width", "width", OutletOption::kText},
        {"--width-unit-of-measure", "widthUnitOfMeasure", OutletOption::kChoose},
        {"--height", "height", OutletOption::kText},
        {"--height-unit-of-measure", "heightUnitOfMeasure", OutletOption::kChoose},
        {"--resolution", "resolution", OutletOption::kText},
        {"--resolution-unit-of-measure", "resolutionUnitOfMeasure", OutletOption::kChoose},
        {"--preserve-other-value", "preserveOtherValue", OutletOption::kPress},
        {"--preserve-map", "preserveMap", OutletOption::kPress}}},
      {"stretch-factor",
       {{"--width-multiplier", "widthMultiplier", OutletOption::kText},
        {"--height-multiplier", "heightMultiplier", OutletOption::kText},
        {"--rotation", "rotation", OutletOption::kText},
        {"--affine11", "affine11", OutletOption::kText},
        {"--affine12", "affine12", OutletOption::kText},
        {"--affine21", "affine21", OutletOption::kText},
        {"--affine22", "affine22", OutletOption::kText},
        {"--unconstrained", "unconstrained", OutletOption::kPress},
        {"--constrain-equal-area", "contrainEqualArea", OutletOption::kPress},
        {"--constrain-conformal", "constrainConformal", OutletOption::kPress}}},
      {"project-point",
       {{"--latitude", "latitudeField", OutletOption::kText}, {"--longitude", "longitudeField", OutletOption::kText}}},
      {"undistorted-location",
       {{"--latitude", "latitude", OutletOption::kText},
        {"--longitude", "longitude", OutletOption::kText},
        {"--clear", "clearButton", OutletOption::kPress}}},
      {"datum",
       {{"--ellipsoid", "ellipsoid", OutletOption::kChoose},
        {"--ellipsoid-codes", "ellipsoidCodes", OutletOption::kChoose},
        {"--semimajor-button", "semimajorButton", OutletOption::kPress},
        {"--semiminor-button", "semiminorButton", OutletOption::kPress},
        {"--flattening-button", "flatteningButton", OutletOption::kPress},
        {"--semimajor", "semimajor", OutletOption::kText},
        {"--semiminor", "semiminor", OutletOption::kText},
        {"--flattening", "flattening", OutletOption::kText},
        {"--no-auxiliary", "noAuxiliary", OutletOption::kPress},
        {"--authalic-auxiliary", "authalicAuxiliary", OutletOption::kPress},
        {"--conformal-auxiliary", "conformalAuxiliary", OutletOption::kPress},
        {"--geocentric-auxiliary", "geocentricAuxiliary", OutletOption::kPress},
        {"--parametric-auxiliary", "parametricAuxiliary", OutletOption::kPress},
        {"--rectifying-auxiliary", "rectifyingAuxiliary", OutletOption::kPress},
        {"--datum", "datum", OutletOption::kChoose},
        {"--datum-codes", "datumCodes", OutletOption::kChoose},
        {"--transform", "transform", OutletOption::kChoose},
        {"--delta-x", "deltaX", OutletOption::kText},
        {"--delta-y", "deltaY", OutletOption::kText},
        {"--delta-z", "deltaZ", OutletOption::kText},
        {"--rotate-x", "rotateX", OutletOption::kText},
        {"--rotate-y", "rotateY", OutletOption::kText},
        {"--rotate-z", "rotateZ", OutletOption::kText},
        {"--scale", "scale", OutletOption::kText}}},
      {"boundaries",
       {{"--relative-to-graticule", "relativeToGraticule", OutletOption::kPress},
        {"--move-with-projection-center", "moveWithProjectionCenter", OutletOption::kPress},
        {"--unconstrained-boundary", "unconstrainedBoundary", OutletOption::kPress},
        {"--corners-boundary", "cornersBoundary", OutletOption::kPress},
        {"--small-circle-boundary", "smallCircleBoundary", OutletOption::kPress},
        {"--custom-boundary", "customBoundary", OutletOption::kCustomFile},
        {"--antipodal", "antipodal", OutletOption::kPress},
        {"--north-corner", "northCorner", OutletOption::kText},
        {"--south-corner", "southCorner", OutletOption::kText},
        {"--west-corner", "westCorner", OutletOption::kText},
        {"--east-corner", "eastCorner", OutletOption::kText},
        {"--small-circle-latitude", "smallCircleLatitude", OutletOption::kText},
        {"--small-circle-longitude", "smallCircleLongitude", OutletOption::kText},
        {"--small-circle-radius", "smallCircleRadius", OutletOption::kText},
        {"--no-clip", "noClip", OutletOption::kPress},
        {"--arbitrary-clip", "arbitraryClip", OutletOption::kPress},
        {"--constrained-clip", "constrainedClip", OutletOption::kPress},
        {"--constrained-width", "constrainedWidth", OutletOption::kText},
        {"--constrained-height", "constrainedHeight", OutletOption::kText},
        {"--zoom-to-crop-rect", "zoomToCropRect", OutletOption::kOnOff},
        {"--two-d", "twoD", OutletOption::kPress},
        {"--three-d", "threeD", OutletOption::kPress},
        {"--physiographic", "physiographic", OutletOption::kPress},
        {"--political", "political", OutletOption::kPress}}},
      {"projection-center",
       {{"--latitudinal", "latitudinal", OutletOption::kText},
        {"--longitudinal", "longitudinal", OutletOption::kText},
        {"--transversal", "transversal", OutletOption::kText},
        {"--polar", "polar", OutletOption::kPress},
        {"--transverse", "transverse", OutletOption::kPress},
        {"--equatorial", "equatorial", OutletOption::kPress},
        {"--oblique", "oblique", OutletOption::kPress},
        {"--relative-to-graticule", "relativeToGraticule", OutletOption::kPress},
        {"--move-with-projection-center", "moveWithProjectionCenter", OutletOption::kPress},
        {"--physiographic", "physiographic", OutletOption::kPress},
        {"--political", "political", OutletOption::kPress}}},
      {"graticule", GraticuleOptions()},
      {"new-map-graticule", GraticuleOptions(), Runs::kNewMapDefaults},
      {"paste-attributes",
       {{nullptr, "attributes", OutletOption::kRows},
        {"--all", "allButton", OutletOption::kPress},
        {"--none", "noneButton", OutletOption::kPress}},
       Runs::kPaste},
      {"change-projection",
       {{nullptr, "projection", OutletOption::kProjection},
        {nullptr, "retainBoundaries", OutletOption::kOnOff},
        {nullptr, "retainDatum", OutletOption::kOnOff},
        {nullptr, "retainInterruptions", OutletOption::kOnOff},
        {nullptr, "retainProjectionCenter", OutletOption::kOnOff},
        {nullptr, "retainParameters", OutletOption::kOnOff},
        {"--all", "allButton", OutletOption::kPress},
        {"--none", "noneButton", OutletOption::kPress}},
       Runs::kChangeProjection},
      {"distortion", DistortionOptions(), Runs::kDistortion},
      {"line-styles", LineStylesOptions()},
      {"new-map-line-styles", LineStylesOptions(), Runs::kNewMapDefaults},
      {"databases", DatabasesOptions()},
      {"new-map-databases", DatabasesOptions(), Runs::kNewMapDefaults},
  };
  return commands;
}

// "northPolePrimaryPrune" as "--north-pole-primary-prune".
std::string Kebab(const char* outlet) {
  // Each capital gets its own hyphen, so a run of capitals is split up: "scaleKMperCM" would give
  // "--scale-k-mper-c-m". An outlet like that needs its option written out in the table.
  std::string option = "--";
  for (const char* c = outlet; *c; ++c) {
    // The casts are needed because isupper and tolower are undefined for a negative char, which a
    // byte outside ASCII can be.
    if (std::isupper(static_cast<unsigned char>(*c))) {
      option += '-';
      option += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    } else {
      option += *c;
    }
  }
  return option;
}

// A spelled-out option wins over the derived one. The result includes the leading hyphens, so it
// can be compared directly with a word of the command line.
std::string OptionName(const OutletOption& option) { return option.option ? option.option : Kebab(option.outlet); }

// The steps that select a catalogue projection by its canonical name: its class and
// family expanded, its row clicked. False when the catalogue has no such projection.
bool ProjectionSteps(const UTF8String& name, std::vector<DialogStep>& steps) {
  // Filled in by the lookup. A projection that is found must come with its class, which is used
  // below without a test; the family may stay null.
  std::shared_ptr<ProjectionHierarchy::Class> cls;
  std::shared_ptr<ProjectionHierarchy::Family> family;
  const auto projection = ProjectionHierarchy::FindByFullName(ProjectionHierarchy::ConstructCurrent(), name, &cls,
                                                              &family);
  // Leaves before a step is added, so steps is unchanged when the name is unknown.
  if (!projection) return false;
  const UTF8String outline("projections");
  // The outline is opened from the outside in, so that the projection's row is showing when it is
  // clicked. With a family the steps are expand, expand, click; without one they are expand,
  // click. The lookup goes by the canonical name, but the rows are addressed by their localized
  // names.
  steps.push_back(DialogStep::Expand(outline, cls->GetLocalizedName()));
  if (family) steps.push_back(DialogStep::Expand(outline, family->GetLocalizedName()));
  steps.push_back(DialogStep::Click(outline, projection->GetLocalizedName()));
  return true;
}

// The match is exact and case-sensitive, and an unknown name gives null. The pointer belongs to
// the static table and must not be freed.
const DialogCommand* Find(const char* name) {
  for (const DialogCommand& command : Commands())
    if (std::strcmp(command.name, name) == 0) return &command;
  return nullptr;
}

// "I,J": page items in drawing order.
bool ParseSelection(const std::string& list, DocumentCommands::ItemIndices& out) {
  // For "3,12" the first pass takes "3" and moves start to 2, the second takes "12" and moves it
  // to 5, past the size of 4. Letting start equal the size gives "3," a last, empty piece, so a
  // trailing comma is refused, as is an empty list.
  for (std::size_t start = 0; start <= list.size();) {
    std::size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    const std::string piece = list.substr(start, end - start);
    // Seven digits at most keep the number within 9999999, so stoul cannot throw and the cast to
    // unsigned loses nothing. Signs and spaces are refused as well.
    if (piece.empty() || piece.size() > 7 || piece.find_first_not_of("0123456789") != std::string::npos) return false;
    // Indices are appended, so a second --select adds to the first. A list refused halfway leaves
    // its earlier pieces in out, and the caller then gives up the command.
    out.push_back(static_cast<unsigned>(std::stoul(piece)));
    start = end + 1;
  }
  return true;
}

// The datum dialog holds one of its axis fields, the semimajor axis at first and again
// after each pop-up choice, and the held one takes no typing: as a user would, typing
// into it first holds another (the semiminor axis, else the semimajor axis).
void HoldAnotherBeforeTyping(const OutletOption& option, std::string& held, std::vector<DialogStep>& steps) {
  // Called for each datum option before the option's own step is added, so that an extra button
  // press lands ahead of the typing. held is the caller's record and carries over from one option
  // to the next. With "--semimajor 6378137" first, held is "semimajor": it becomes "semiminor",
  // "semiminorButton" is pressed and the caller then types the number.
  const std::string outlet = option.outlet;
  // Choosing a transform is the one pop-up choice that leaves the held axis as it was.
  if (option.kind == OutletOption::kChoose && outlet != "transform") {
    held = "semimajor";
  } else if (option.kind == OutletOption::kPress && outlet.size() > 6 &&
             outlet.compare(outlet.size() - 6, 6, "Button") == 0) {
    // Cutting the six letters of "Button" turns "flatteningButton" into "flattening", the name of
    // the matching text outlet, which is what the next branch compares with. The length test above
    // keeps the subtraction from wrapping round.
    held = outlet.substr(0, outlet.size() - 6);
  } else if (option.kind == OutletOption::kText && outlet == held) {
    // The replacement must differ from the field about to be typed into: typing the flattening or
    // the semiminor axis while it is held moves the hold to the semimajor axis.
    held = outlet == "semimajor" ? "semiminor" : "semimajor";
    steps.push_back(DialogStep::Press(UTF8String(held + "Button")));
  }
}

// Binary mode passes the bytes on without newline conversion. text is assigned only at the end, so
// a file that cannot be opened leaves the caller's value alone.
bool ReadTextFile(const char* path, UTF8String& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream bytes;
  // An empty file inserts nothing and sets the fail state of bytes, not of in, so it still
  // succeeds and gives an empty text.
  bytes << in.rdbuf();
  if (in.bad()) return false;
  text = UTF8String(bytes.str());
  return true;
}

// The refusals the dialog showed (its error alerts), oldest first.
std::vector<std::string> Refusals() {
  std::vector<std::string> texts;
  // An alert counts as a refusal only when its title is exactly "Error"; alerts with other titles
  // are dropped here.
  for (const Platform::Alert& alert : Platform::TakeShownAlerts())
    if (alert.title.Units() == "Error") texts.push_back(alert.information.Units());
  return texts;
}

// Whether the controls hold the same values (texts, states, rows and selections).
bool SameValues(const std::vector<Platform::ShownControl>& a, const std::vector<Platform::ShownControl>& b) {
  // Passing both ends of both lists makes lists of different length unequal. Controls are paired
  // by position, so the same controls in another order also count as different.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const Platform::ShownControl& x, const Platform::ShownControl& y) {
                      // The row counts are compared before the rows, because the inner std::equal
                      // is given no end for y.rows and would read past it if y had fewer.
                      return x.outlet.Units() == y.outlet.Units() && x.text.Units() == y.text.Units() &&
                             x.state == y.state && x.rows.size() == y.rows.size() &&
                             std::equal(x.rows.begin(), x.rows.end(), y.rows.begin(),
                                        [](const UTF8String& p, const UTF8String& q) { return p.Units() == q.Units(); }) &&
                             x.selectedRows == y.selectedRows;
                    });
}

}  // namespace

// Must hold for argv[1] before RunDialogCommand is called, as that function uses the result of
// Find without testing it.
bool IsDialogCommand(const char* name) { return Find(name) != nullptr; }

// Works in three stages: the arguments become a list of steps, the steps are queued and the
// document action runs the dialog against them, and the windows and alerts shown decide the
// outcome. Returns 2 for a bad argument or a value the dialog refused, and otherwise the status of
// the action.
int RunDialogCommand(int argc, char** argv) {
  const DialogCommand& command = *Find(argv[1]);
  const bool takesDocument = command.runs != Runs::kNewMapDefaults;
  if (takesDocument && argc < 3) {
    std::fprintf(stderr, "varmolt %s: DOC is needed\n", command.name);
    return 2;
  }
  const UTF8String document(takesDocument ? argv[2] : "");
  const bool projects = std::strcmp(command.name, "project-point") == 0;
  DocumentCommands::ItemIndices select, from;
  std::vector<DialogStep> steps;
  bool latitude = false, longitude = false;  // of the point not yet projected
  const bool datum = std::strcmp(command.name, "datum") == 0;
  std::string held = "semimajor";
  std::vector<std::vector<UTF8String>> openPanels;  // answered in order
  // argv[1] is the command and argv[2] the document, so options start at 3, or at 2 for the
  // new-map defaults, which take no document.
  for (int i = takesDocument ? 3 : 2; i < argc; ++i) {
    bool known = false;
    // A --select with nothing after it fails this test, matches no table row below and is reported
    // as a bad option.
    if (takesDocument && std::strcmp(argv[i], "--select") == 0 && i + 1 < argc) {
      // i now stands on the list, so the message about a malformed list quotes the list rather
      // than "--select".
      known = ParseSelection(argv[++i], select);
    } else if (command.runs == Runs::kPaste && std::strcmp(argv[i], "--from") == 0 && i + 1 < argc) {
      // Since ParseSelection appends, asking for exactly one index refuses "1,2" and also a second
      // --from.
      known = ParseSelection(argv[++i], from) && from.size() == 1;
    } else {
      for (const OutletOption& option : command.options) {
        // Names are compared whole, so a shortened option or the form "--width=10" does not match.
        if (OptionName(option) != argv[i]) continue;
        if (datum) HoldAnotherBeforeTyping(option, held, steps);
        const UTF8String outlet(option.outlet);
        if (option.kind == OutletOption::kPress) {
          steps.push_back(DialogStep::Press(outlet));
          known = true;
        } else if (option.kind == OutletOption::kCustomFile && i + 1 < argc) {
          UTF8String xml;
          // The file is read while the arguments are still being parsed, so one that cannot be
          // opened ends the command before a dialog is shown.
          if (!ReadTextFile(argv[++i], xml)) {
            std::fprintf(stderr, "varmolt %s: cannot read %s\n", command.name, argv[i]);
            return 2;
          }
          // The press opens a second dialog, and the OK below closes that one. The main dialog
          // gets its own OK once the arguments are done.
          steps.push_back(DialogStep::Press(outlet));
          steps.push_back(DialogStep::Type(UTF8String("text"), xml));
          steps.push_back(DialogStep::Okay());
          known = true;
        } else if (option.kind == OutletOption::kOpenFiles) {
          // Paths are taken up to the next word that starts with "--": "--add-any a b --up 1"
          // answers the panel with a and b. A path that itself starts with "--" ends the list.
          std::vector<UTF8String> paths;
          while (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0) paths.push_back(UTF8String(argv[++i]));
          known = !paths.empty();
          steps.push_back(DialogStep::Press(outlet));
          // One entry goes in for each press, in the same order, since the panels are answered in
          // that order.
          openPanels.push_back(paths);
        } else if (i + 1 < argc) {
          // An option whose value is missing never gets here, so known stays false and the option
          // is refused below.
          const std::string value(argv[++i]);
          known = true;
          switch (option.kind) {
            case OutletOption::kText: steps.push_back(DialogStep::Type(outlet, UTF8String(value))); break;
            case OutletOption::kChoose: steps.push_back(DialogStep::Choose(outlet, UTF8String(value))); break;
            case OutletOption::kOnOff:
              // Another word, such as "yes" or "ON", is refused rather than read as off; the step
              // added for it is never queued.
              known = value == "on" || value == "off";
              steps.push_back(DialogStep::Check(outlet, value == "on"));
              break;
            case OutletOption::kRows: {
              std::vector<UTF8String> names;
              Parsing::Split(UTF8String(value), names, UTF8String(";"));
              // A click toggles a row, so the table is cleared first; otherwise a row that was
              // already on would be switched off. "A;B" becomes None, click A, click B, and giving
              // the option again starts over from None.
              steps.push_back(DialogStep::Press(UTF8String("noneButton")));
              for (const UTF8String& name : names) steps.push_back(DialogStep::Click(outlet, name));
              break;
            }
            case OutletOption::kProjection:
              if (!ProjectionSteps(UTF8String(value), steps)) {
                std::fprintf(stderr, "varmolt %s: There is no projection named %s.\n", command.name, value.c_str());
                return 2;
              }
              break;
            case OutletOption::kStylePath:
              // The outline takes its path as a gesture with a verb, so "Graticule/Parallel" is
              // sent as "select Graticule/Parallel".
              steps.push_back(DialogStep::Gesture(outlet, UTF8String("select " + value)));
              break;
            case OutletOption::kGesture: steps.push_back(DialogStep::Gesture(outlet, UTF8String(value))); break;
            case OutletOption::kSelectedRows:
              // The rows must be selected before the press, because the button works on the
              // table's selection.
              steps.push_back(DialogStep::SelectRows(UTF8String("mapDatabases"), UTF8String(value)));
              steps.push_back(DialogStep::Press(outlet));
              break;
            case OutletOption::kCoverage:
              // The first step opens the style dialog, the second picks the path in its tree and
              // the third closes it, so that the steps after these reach the databases dialog
              // again.
              steps.push_back(DialogStep::Press(outlet));
              steps.push_back(DialogStep::Gesture(UTF8String("tree"), UTF8String("select " + value)));
              steps.push_back(DialogStep::Okay());
              break;
            // These three are dealt with before the switch and are listed so that it names each
            // kind, which lets a compiler warn when a new one is left out.
            case OutletOption::kPress:
            case OutletOption::kCustomFile:
            case OutletOption::kOpenFiles: break;
          }
        }
        (std::strcmp(option.outlet, "latitudeField") == 0 ? latitude : longitude) |= projects && known;
      }
    }
    // Reached for an unknown word, a missing value or a malformed one. Nothing has been queued
    // yet, so returning here leaves no steps behind for a later dialog.
    if (!known) {
      std::fprintf(stderr, "varmolt %s: bad option %s\n", command.name, argv[i]);
      return 2;
    }
    // The calculator projects each point as soon as both of its fields are typed.
    if (projects && latitude && longitude) {
      // Two points given as latitude, longitude, latitude, longitude become type, type, OK, type,
      // type, OK, so each point is projected before the next overwrites the fields.
      steps.push_back(DialogStep::Okay());
      latitude = longitude = false;
    }
  }
  // Without this test from.front() below would read from an empty list.
  if (command.runs == Runs::kPaste && from.empty()) {
    std::fprintf(stderr, "varmolt %s: --from I is needed\n", command.name);
    return 2;
  }
  // The final OK confirms the main dialog. project-point already has one after each full point, so
  // it gets another only with no options or when the last point has just one field given. A
  // command without options ends up with this single step.
  if (!projects || steps.empty() || steps.back().kind != DialogStep::kOkay) steps.push_back(DialogStep::Okay());
  // Whatever an earlier dialog left behind is dropped first, so that the windows and alerts read
  // after the run belong to this command. Clearing has to come before queueing, or it would throw
  // away the new steps.
  Platform::ClearScript();
  Platform::TakeShownWindows();
  Platform::TakeShownAlerts();
  Platform::QueueDialogSteps(steps);
  Platform::TakeRefusedDialogSteps();
  Platform::SetStrictDialogSteps(true);
  for (const auto& paths : openPanels) Platform::QueueOpenPanelAnswer(paths);
  // The databases dialog reports a file it cannot take at once and stays open: that
  // refuses the command.
  if (!openPanels.empty()) Platform::SetErrorsEndDialogSteps(true);

  const auto loop = &Platform::RunMainLoopFor;
  // The windows the action showed; confirmed with every value as it opened, the
  // document is left as it was.
  std::vector<Platform::ShownWindow> windows;
  // Handed to MapSetting as its test for a change. It moves the shown windows into the list above
  // as it goes, so calling it more than once adds to the list instead of losing windows.
  const auto unchanged = [&windows] {
    for (Platform::ShownWindow& window : Platform::TakeShownWindows()) windows.push_back(window);
    // With no window shown the answer is false, and back() is not reached. A cancelled dialog,
    // whose response is 0, does not count as unchanged either.
    return !windows.empty() && windows.back().response != 0 &&
           std::all_of(windows.begin(), windows.end(), [](const Platform::ShownWindow& window) {
             return SameValues(window.controls, window.closing);
           });
  };
  // A placeholder: each value of Runs has a case below that replaces it.
  int status = 1;
  switch (command.runs) {
    case Runs::kMapSetting:
      status = DocumentCommands::MapSetting(command.name, document, select, loop, unchanged);
      break;
    case Runs::kPaste: status = DocumentCommands::PasteAttributes(document, from.front(), select, loop); break;
    case Runs::kChangeProjection: status = DocumentCommands::ChangeProjection(document, select, loop); break;
    case Runs::kNewMapDefaults: status = DocumentCommands::NewMapDefaults(command.name); break;
    case Runs::kDistortion:
      // The action needs exactly one selected map; the text is the message for a selection that
      // does not fit, and the lambda runs once the view allows the action.
      status = DocumentCommands::RunViewAction(
          document, select, loop, "Distortion Visualization needs exactly one selected map.",
          &DocumentCommands::SelectChosen, &VrmDocumentView::CanDistortionVisualizationAction,
          [](VrmDocumentView& view) { view.DistortionVisualizationAction(); });
      break;
  }
  // Collects the windows that unchanged has not already taken, which is the full set for the
  // routes that are not given that test.
  for (Platform::ShownWindow& window : Platform::TakeShownWindows()) windows.push_back(window);
  const std::vector<std::string> refusals = Refusals();
  // A value that fits no control of the dialog: the dialog was cancelled (its step is on
  // standard error).
  UTF8String refused;
  // The call stands first in the condition, so the count is taken even when the status is already
  // a failure and does not carry over to a later command.
  if (Platform::TakeRefusedDialogSteps(&refused) > 0 && status == 0) {
    std::fprintf(stderr, "varmolt %s: %s\n", command.name, refused.c_str());
    status = 2;
  }
  // Without options the databases dialog only shows the map's databases: its rows are
  // the result.
  if (status == 0 && std::strcmp(command.name, "databases") == 0 && steps.size() == 1 && !windows.empty())
    for (const Platform::ShownControl& control : windows.front().controls)
      if (control.outlet.Units() == "mapDatabases")
        for (std::size_t row = 0; row < control.rows.size(); ++row)
          std::printf("%zu %s\n", row, control.rows[row].c_str());
  if (status == 0 && !windows.empty()) {
    // The last window shown is the one judged. For project-point it holds a snapshot of the
    // controls after each OK, and each snapshot prints one line with its x and y.
    const Platform::ShownWindow& window = windows.back();
    if (projects)
      for (const auto& shown : window.afterOkPresses)
        std::printf("%s %s\n", Platform::ShownText(shown, "xField").c_str(),
                    Platform::ShownText(shown, "yField").c_str());
    // A refused value: the dialog's message, and nothing was saved.
    if ((projects && !refusals.empty()) || (!projects && window.response == 0)) {
      // The latest alert is quoted, as it is the one that stopped the dialog. Points of
      // project-point that were printed before a refusal stay printed, though the status becomes
      // 2.
      std::fprintf(stderr, "varmolt %s: %s\n", command.name,
                   refusals.empty() ? "the dialog was not confirmed" : refusals.back().c_str());
      status = 2;
    }
  }
  // Steps and panel answers that were not used are dropped, so they cannot act on a dialog opened
  // later in the same process.
  Platform::ClearScript();
  Platform::RunMainLoopFor(0);
  return status;
}
