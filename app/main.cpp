// The program's entry point: it prepares the process (open-file limit, fonts), starts
// the application controller with its menu bar, and runs the sub-command, each an
// action of the running application ("varmolt app" the application itself).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "AppController.h"
#include "AppStartup.h"
#include "Complex.h"
#include "DocumentCommands.h"
#include "DocumentFileHandler.h"
#include "ErrorMessages.h"
#include "ExportCommand.h"
#include "FrameworkUtils.h"
#include "Platform.h"
#include "PlatformHooks.h"
#include "ServiceSlots.h"
#include "Splash.h"
#include "StyleHierarchy.h"
#include "TestStuff.h"
#include "ThreadStuff.h"

int RunProjectionMenus(int argc, char** argv);  // ProjectionMenusCommand.cpp
int RunView(int argc, char** argv);
int RunWindow(int argc, char** argv);  // WindowCommand.cpp
int RunGesture(int argc, char** argv);  // GestureCommand.cpp
bool IsAnalysisCommand(const char* name);      // AnalysisCommands.cpp
int RunAnalysisCommand(int argc, char** argv);
bool IsMapActionCommand(const char* name);
int RunMapActionCommand(int argc, char** argv);
bool IsArrangementCommand(const char* name);          // ArrangementCommands.cpp
int RunArrangementCommand(int argc, char** argv);
bool IsDialogCommand(const char* name);          // DialogCommands.cpp
int RunDialogCommand(int argc, char** argv);
int RunSaveAs(int argc, char** argv);          // SaveAsCommand.cpp
int RunGenerateInfos(int argc, char** argv);   // GenerateInfosCommand.cpp
int RunScriptCommand(int argc, char** argv);   // ScriptCommand.cpp
bool IsSegmentCommand(const char* name);       // SegmentCommands.cpp
int RunSegmentCommand(int argc, char** argv);
int RunAppCommand(int argc, char** argv);      // AppCommand.cpp
bool IsGlobeCommand(const char* name);         // GlobeCommand.cpp
int RunGlobeCommand(int argc, char** argv);
int RunPrintCommand(int argc, char** argv);    // PrintCommand.cpp
bool IsDeveloperCommand(const char* name);     // DeveloperCommands.cpp
int RunDeveloperCommand(int argc, char** argv);
int RunDeveloperAid(int argc, char** argv);
int RunInfoCommand(int argc, char** argv);     // InfoCommand.cpp
int RunPreferencesCommand(int argc, char** argv);  // PreferencesCommand.cpp

namespace {

void Usage() {
  std::printf(
      "usage: varmolt app [--commands FILE]\n"
      "                                  the application without a window system: reads actions\n"
      "                                  (about:, credits:, runTests:, ...; a document action such as\n"
      "                                  tissot: or \"placeImage: PATH\" goes to the newest window),\n"
      "                                  \"menu TITLE\", \"choose MENU > ITEM [> ITEM]...\" and \"quit\",\n"
      "                                  one a line, from FILE or standard input\n"
      "       varmolt test [NAME]        run the registered self-tests (or those named NAME)\n"
      "       varmolt benchmark [FILE]   run the benchmarks and write their report\n"
      "       varmolt dev NAME           run a self-test that is not registered (testAcos)\n"
      "       varmolt coverage-report [BASE [OUTPUT]]\n"
      "                                  report how the coverage definitions classify the\n"
      "                                  vector databases under BASE\n"
      "       varmolt new-map DOC [PROJECTION]\n"
      "                                  add a new map (sinusoidal) to DOC, made when missing\n"
      "       varmolt size-to-content DOC [--margin POINTS]\n"
      "                                  fit DOC's page to its content (margin 36 points)\n"
      "       varmolt projection-menus [--selected NAME]... [--modifier]\n"
      "                                  print the projection menus as they open for that selection\n"
      "       varmolt export DOC OUT [--resolution PPP] [--bits 8|16] [--color rgb|gray] [--alpha yes|no]\n"
      "                      [--compression none|lzw|zip] [--quality best|better|good]\n"
      "                                  export DOC as TIFF, JPEG, PSB or PDF, by OUT's extension\n"
      "       varmolt view DOC OUT.png [--zoom Z]\n"
      "                                  write what DOC's window shows at zoom Z (1) as a PNG\n"
      "       varmolt window DOC OUT.png [--size WxH] [--zoom Z] [--center X,Y] [--rulers on|off]\n"
      "                      [--page-boundaries on|off] [--navigator NAV.png [--navigator-size WxH]]\n"
      "                      [--navigator-zoom in|out] [--navigator-slider V] [--navigator-drag X,Y:X,Y]\n"
      "                                  write the whole document window (1024x768) as a PNG, and\n"
      "                                  the navigator's miniature of it (200x200); its controls act\n"
      "                                  first and the window's zoom and centre print\n"
      "       varmolt gesture DOC --tool selection|hand|zoom|measure --press X,Y [--drag X,Y]...\n"
      "                      --release X,Y [--modifiers shift,control,option,command] [--size WxH]\n"
      "                      [--zoom Z] [--window OUT.png] [--select I,J]\n"
      "       varmolt gesture DOC [--tool T] [--select I,J] --key KEYS... | --drop FILE...\n"
      "                                  replay one gesture in DOC's window, with the page items I, J\n"
      "                                  selected first (points from its top left; KEYS: characters\n"
      "                                  or space, delete, left, right, up, down) and save DOC when\n"
      "                                  it changed\n"
      "       varmolt info DOC --at X,Y [--zoom Z]\n"
      "                                  print the info panel's text for the page item at X,Y\n"
      "       varmolt preferences [--undo-steps N] [--save-embeds-images yes|no]\n"
      "                           [--save-compressed-fast yes|no] [--unit mm|cm|inches|points]\n"
      "                           [--show-drawing-frequently yes|no] [--resolution default|custom]\n"
      "                           [--custom-resolution PIXELS-PER-POINT] [--bar-length POINTS]\n"
      "                           [--tile-cache-megabytes N] [--temp-folder default|PATH]\n"
      "                                  set the preferences as the window would, or print them\n"
      "       varmolt reset-projection DOC [--select I,J]\n"
      "       varmolt placed-image-resolution DOC [--select I] [--resolution PPP]\n"
      "       varmolt boundaries DOC [--select I] [--unconstrained-boundary] [--corners-boundary]\n"
      "                          [--small-circle-boundary] [--custom-boundary FILE.xml] [--antipodal]\n"
      "                          [--north-corner D] [--south-corner D] [--west-corner D] [--east-corner D]\n"
      "                          [--small-circle-latitude D] [--small-circle-longitude D] [--small-circle-radius D]\n"
      "                          [--relative-to-graticule] [--move-with-projection-center] [--no-clip]\n"
      "                          [--arbitrary-clip] [--constrained-clip] [--constrained-width W]\n"
      "                          [--constrained-height H] [--zoom-to-crop-rect on|off] [--two-d] [--three-d]\n"
      "                          [--physiographic] [--political]\n"
      "       varmolt projection-center DOC [--select I] [--latitudinal D] [--longitudinal D] [--transversal D]\n"
      "                                 [--polar] [--transverse] [--equatorial] [--oblique]\n"
      "                                 [--relative-to-graticule] [--move-with-projection-center]\n"
      "                                 [--physiographic] [--political]\n"
      "       varmolt graticule DOC [--select I,J] [--draw-parallels on|off] [--latitude-spacing D]\n"
      "                         [--draw-meridians on|off] [--longitude-spacing D] [--tropics on|off]\n"
      "                         [--polar-circles on|off] [--north-pole-primary-prune on|off] [...]\n"
      "                                  every outlet of the dialog in kebab case (degrees,\n"
      "                                  lists \"D; D\")\n"
      "       varmolt line-styles DOC [--select I] [--path PATH [--definition-type Inherited|Drawn|'Not drawn']\n"
      "                           [--definition-color-well \"R G B A\"] [--definition-red N] [--definition-green N]\n"
      "                           [--definition-blue N] [--definition-alpha N] [--definition-width W]\n"
      "                           [--definition-dashes \"D D\"] [--clear]]... (colours 0 to 255, the well 0 to 1)\n"
      "       varmolt paste-attributes DOC --from I [--select I,J] [--attributes \"NAME; NAME\"] [--all] [--none]\n"
      "       varmolt datum DOC [--select I,J] [--ellipsoid NAME] [--ellipsoid-codes CODE] [--datum NAME]\n"
      "                     [--datum-codes CODE] [--transform ITEM] [--semimajor M] [--semiminor M]\n"
      "                     [--flattening INVERSE] [--semimajor-button] [--semiminor-button] [--flattening-button]\n"
      "                     [--delta-x M] [--delta-y M] [--delta-z M] [--rotate-x S] [--rotate-y S] [--rotate-z S]\n"
      "                     [--scale PPM] [--no-auxiliary] [--authalic-auxiliary] [--conformal-auxiliary]\n"
      "                     [--geocentric-auxiliary] [--parametric-auxiliary] [--rectifying-auxiliary]\n"
      "       varmolt databases DOC [--select I,J] [--add-any PATH...] [--remove ROWS] [--up ROWS]\n"
      "                         [--assign-coverage PATH]   in the order given; ROWS \"I,J\" of the list\n"
      "       varmolt generalization-level DOC [--select I,J] [--detail LEVEL]\n"
      "       varmolt parameters DOC [--select I] [--set \"TITLE=VALUE\"]...\n"
      "       varmolt change-projection DOC [--select I,J] [--projection NAME] [--all] [--none]\n"
      "                                 [--retain-boundaries on|off]\n"
      "                                 [--retain-datum on|off] [--retain-interruptions on|off]\n"
      "                                 [--retain-projection-center on|off] [--retain-parameters on|off]\n"
      "       varmolt document-layout DOC [--width W] [--width-unit UNIT|pages] [--height H]\n"
      "                               [--height-unit UNIT|pages] [--printable-page W,H (540,720)]\n"
      "       varmolt nominal-scale DOC [--select I] [--scale-ratio-denominator N] [--scale-km-per-cm K]\n"
      "                             [--scale-m-per-mm M] [--scale-mi-per-in MI] [--radius METRES]\n"
      "                             [--preserve-resolution] [--preserve-map]\n"
      "       varmolt map-size DOC [--select I] [--width W] [--width-unit-of-measure UNIT] [--height H]\n"
      "                        [--height-unit-of-measure UNIT] [--resolution R]\n"
      "                        [--resolution-unit-of-measure UNIT] [--preserve-other-value] [--preserve-map]\n"
      "       varmolt stretch-factor DOC [--select I] [--width-multiplier W] [--height-multiplier H]\n"
      "                              [--rotation D] [--affine11 A] [--affine12 B] [--affine21 C] [--affine22 D]\n"
      "                              [--unconstrained] [--constrain-equal-area] [--constrain-conformal]\n"
      "       varmolt project-point DOC [--select I] [--latitude D --longitude D]...\n"
      "                                  print the projected x and y of each point\n"
      "       varmolt undistorted-location DOC [--select I] [--latitude D] [--longitude D] [--clear]\n"
      "       varmolt new-map-databases [the options of databases]\n"
      "       varmolt new-map-graticule [the options of graticule]\n"
      "       varmolt new-map-line-styles [the options of line-styles]\n"
      "       varmolt reset-new-map-databases | reset-new-map-graticule | reset-new-map-line-styles\n"
      "       varmolt align DOC [--select I,J]\n"
      "       varmolt center-within DOC [--select I,J] [--in window|document]\n"
      "       varmolt scale-maps-within DOC [--select I,J] [--in window|document]\n"
      "       varmolt redraw DOC [--select I,J]\n"
      "       varmolt generalize-vectors DOC [--select I,J] --method none|douglas-peucker|visvalingam-whyatt|bezier\n"
      "       varmolt tissot DOC [--select I,J]\n"
      "       varmolt quality DOC [--select I,J] --quality draft|proof|final\n"
      "       varmolt interruptions DOC [--select I,J] --style none|boggs|goode-continental|goode-oceanic|gores|\n"
      "                             hemispheres|mcbryde|philbrick|rosette|segmented|sinoidal\n"
      "                             [--gore-count N] [--formulation southern|northern]\n"
      "                                  the view's map actions and the new-map defaults, each\n"
      "                                  option typed into the dialog control it names (I, J:\n"
      "                                  page items in drawing order)\n"
      "       varmolt distortion DOC [--select I] [--draw-raster | --show-angular | --show-scale-factor |\n"
      "                          --show-areal-finite | --show-areal-infinite | --show-mixed-finite |\n"
      "                          --show-mixed-infinite] [--min-angular D] [--max-angular D] [--min-scale S]\n"
      "                          [--max-scale S] [--pivot-finite-areal P] [--max-finite-areal L]\n"
      "                          [--pivot-infinite-areal P] [--pivot-finite-mixed P] [--max-finite-mixed L]\n"
      "                          [--pivot-infinite-mixed P] [--gradations N] [--choose-color-scheme ITEM]\n"
      "       varmolt blend DOC [--select I,J] [--weight W (0.5)]\n"
      "       varmolt export-frames DOC --output-folder DIR [--select I,J] [--start-p P (0)] [--end-p P (1)]\n"
      "                             [--number-of-frames N (10)] [--resolution R (1)]\n"
      "                             [--resolution-unit-of-measure UNIT] [--center-maps | --align-coordinate\n"
      "                             --align-latitude D --align-longitude D] [--yes]\n"
      "       varmolt export-selected DOC OUT [--select I,J]\n"
      "                                  distortion visualization, blend, animation frames (into an\n"
      "                                  existing folder; --yes continues in one that holds files)\n"
      "                                  and export of the chosen items, as the view's actions\n"
      "       varmolt save-as IN OUT     open IN and save it as OUT (a database when OUT ends in .vrm3db)\n"
      "       varmolt globe OUT.png --center LAT,LON[,SPIN] [--mode globe|hemispheres|flat]\n"
      "                     [--style physical|political] [--size WxH (512x512)] [--click X,Y | --drag X,Y:X,Y]\n"
      "                                  write what the globe picker shows; a click or drag at pixels of\n"
      "                                  the picture (origin top left) is replayed and its messages printed\n"
      "       varmolt print DOC [--to FILE.pdf] [--printer NAME] [--paper a4|letter|WxH] [--scale PERCENT]\n"
      "                                  print DOC, one PDF page per sheet, into FILE.pdf and/or to a\n"
      "                                  printer through lp (the default printer without --to)\n"
      "       varmolt generate-infos --source DIR --results DIR\n"
      "                                  write the projection information pages (special settings\n"
      "                                  \"projection_info/...\" choose what) from DIR's texts\n"
      "       varmolt script DOC FILE.lua run the Lua script against DOC; DOC is saved when it ends well\n"
      "       varmolt import-database DOC DATABASE | join DOC --select I[,J] | close-segment DOC --select I\n"
      "               | export-segments DOC\n"
      "                                  edit a vector database as segment items of DOC (the import\n"
      "                                  needs <document max_linear_points='360000' /> in\n"
      "                                  specialsettings.xml); the export prints the file it wrote\n"
      "       varmolt test-map DOC ACTION  place the test map of a developer action (mercatorDistortion1:,\n"
      "                                  sinusoidalReprojection:, ...)\n"
      "       varmolt test-page-items DOC  add the test squares and text items\n"
      "       varmolt autotest DOC --mode 1|2|3 [--first N] [--last N] [--scale-multiplier S] [--x-limit P]\n"
      "                        [--transform11 A] [--transform12 B] [--transform21 C] [--transform22 D]\n"
      "                        [--center-offset \"LAT, LON, SPIN\"] [--quality draft|proof|final]\n"
      "                        [--resolution PPP]\n"
      "                                  place a test map of every projection (1 reprojections,\n"
      "                                  2 distortion maps, 3 both)\n"
      "       varmolt dev TestFilter DOC [--select I] [--centre C] [--edge E] [--corner K]\n"
      "       varmolt dev TestDialog | fustytest [IN.bmp [OUT.tif]] | TestStuff DOC [--select I]\n"
      "                                  the developer aids (fustytest: 000.bmp and 000.tif in the\n"
      "                                  temporary folder by default)\n");
}

int RunTests(const char* only) {
  const int status = TestCollector::RunFromCommandLine(only);
  Platform::RunMainLoopFor(0);  // show what was posted, as the main thread's drain would
  return status;
}

// The self-tests and developer aids that are kept in the code but not registered.
int RunUnregisteredTest(int argc, char** argv) {
  const int aid = RunDeveloperAid(argc, argv);
  if (aid >= 0) return aid;
  const char* name = argv[2];
  const TestCollector::Entry tests[] = {{"testAcos", &testAcos, "Core/src/Complex"}};
  for (const TestCollector::Entry& entry : tests)
    if (std::strcmp(entry.name, name) == 0) {
      const int status = TestCollector::RunOneFromCommandLine(entry);
      Platform::RunMainLoopFor(0);
      return status;
    }
  std::fprintf(stderr, "varmolt dev: no test named %s\n", name);
  return 2;
}

int RunBenchmarks(const char* path) {
  if (path)
    BenchmarkCollector::RunBenchmarksTo(path, 2000);
  else
    BenchmarkCollector::RunBenchmarks();
  std::printf("%zu benchmarks written to %s\n", BenchmarkCollector::Registered().size(),
              path ? path : (BenchmarkCollector::ReportFolder() + "/benchmarks.txt").c_str());
  return 0;
}

// The process-wide imaging stores, made once at launch; the program never runs without
// them. The coverage definitions load with them: a folder that cannot be found is
// reported and the program goes on without its definitions.
void AllocateStartUpStores() {
  Platform::InstallServiceSlots();
  try {
    FrameworkUtils::AllocateLargeContiguousStuffEarlyDuringLaunch();
  } catch (const std::exception& e) {
    ErrorMessages::FatalErrorExit(UTF8String("Varmolt could not allocate its memory at launch: ") + e.what());
  }
}

// Stands in for the Test menu's dialog: the arguments replace its two fields.
int RunCoverageReport(int argc, char** argv) {
  const UTF8String base = argc > 2 ? UTF8String(argv[2]) : StyleHierarchyTesting::DefaultCoverageReportBase();
  const UTF8String output = argc > 3 ? UTF8String(argv[3]) : StyleHierarchyTesting::DefaultCoverageReportOutput();
  int status = 0;
  try {
    StyleHierarchyTesting::CreateDatabaseCoverageReport(base, output);
  } catch (const std::exception& e) {
    ErrorMessages::Pending::PostException(e);  // as the menu action posts it
    status = 1;
  }
  Platform::RunMainLoopFor(0);
  return status;
}

// Stands in for Map > New Map (with File > New for a missing document).
int RunNewMap(int argc, char** argv) {
  const int status = DocumentCommands::NewMap(UTF8String(argv[2]), UTF8String(argc > 3 ? argv[3] : "sinusoidal"),
                                              &Platform::RunMainLoopFor);
  Platform::RunMainLoopFor(0);
  return status;
}

// Stands in for the size-to-content dialog, its margin field defaulting as the dialog's.
int RunSizeToContent(int argc, char** argv) {
  double margin = DocumentCommands::kDefaultContentMargin;
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--margin") == 0 && i + 1 < argc) {
      char* end = nullptr;
      margin = std::strtod(argv[++i], &end);
      if (end != argv[i] && *end == 0 && std::isfinite(margin)) continue;
    }
    std::fprintf(stderr, "varmolt size-to-content: bad option %s\n", argv[i]);
    return 2;
  }
  const int status = DocumentCommands::SizeToContent(UTF8String(argv[2]), margin, &Platform::RunMainLoopFor);
  Platform::RunMainLoopFor(0);
  return status;
}

}  // namespace

static int RunCommandLine(int argc, char** argv) {
  Platform::SetMainThreadToCurrent();
  Platform::InstallHooks();
  {
    PlatformHooks::Hooks hooks = PlatformHooks::Get();
    hooks.postToMainThread = &Platform::PostToMainThread;  // off-thread notifications reach the main loop
    PlatformHooks::Install(hooks);
  }
  // The main nib: the controller, then its menu bar (which makes the start-up stores).
  Platform::AppController controller(argc > 1 && std::strcmp(argv[1], "app") == 0);
  controller.AwakeFromNib(Platform::LoadMainMenuBar(), &AllocateStartUpStores);
  if (argc < 2) {
    Usage();
    return 0;
  }
  try {
    if (std::strcmp(argv[1], "app") == 0) return RunAppCommand(argc, argv);
    if (std::strcmp(argv[1], "test") == 0) return RunTests(argc > 2 ? argv[2] : nullptr);
    if (std::strcmp(argv[1], "dev") == 0 && argc > 2) return RunUnregisteredTest(argc, argv);
    if (std::strcmp(argv[1], "benchmark") == 0) return RunBenchmarks(argc > 2 ? argv[2] : nullptr);
    if (std::strcmp(argv[1], "coverage-report") == 0) return RunCoverageReport(argc, argv);
    if (std::strcmp(argv[1], "new-map") == 0 && argc > 2) return RunNewMap(argc, argv);
    if (std::strcmp(argv[1], "size-to-content") == 0 && argc > 2) return RunSizeToContent(argc, argv);
    if (std::strcmp(argv[1], "projection-menus") == 0) return RunProjectionMenus(argc, argv);
    if (std::strcmp(argv[1], "export") == 0 && argc > 2) return RunExport(argc, argv);
    if (std::strcmp(argv[1], "view") == 0) return RunView(argc, argv);
    if (std::strcmp(argv[1], "window") == 0) return RunWindow(argc, argv);
    if (std::strcmp(argv[1], "gesture") == 0) return RunGesture(argc, argv);
    if (IsMapActionCommand(argv[1])) return RunMapActionCommand(argc, argv);
    if (IsArrangementCommand(argv[1])) return RunArrangementCommand(argc, argv);
    if (IsAnalysisCommand(argv[1])) return RunAnalysisCommand(argc, argv);
    if (IsDialogCommand(argv[1])) return RunDialogCommand(argc, argv);
    if (std::strcmp(argv[1], "save-as") == 0) return RunSaveAs(argc, argv);
    if (std::strcmp(argv[1], "generate-infos") == 0) return RunGenerateInfos(argc, argv);
    if (std::strcmp(argv[1], "script") == 0) return RunScriptCommand(argc, argv);
    if (IsSegmentCommand(argv[1])) return RunSegmentCommand(argc, argv);
    if (IsGlobeCommand(argv[1])) return RunGlobeCommand(argc, argv);
    if (std::strcmp(argv[1], "print") == 0) return RunPrintCommand(argc, argv);
    if (IsDeveloperCommand(argv[1])) return RunDeveloperCommand(argc, argv);
    if (std::strcmp(argv[1], "info") == 0) return RunInfoCommand(argc, argv);
    if (std::strcmp(argv[1], "preferences") == 0) return RunPreferencesCommand(argc, argv);
  } catch (const cancel_exception&) {
    return 1;
  } catch (const std::exception& e) {
    ErrorMessages::Pending::PostException(e);
    return 1;
  } catch (...) {
    ErrorMessages::Pending::PostUnknownException();
    return 1;
  }
  Usage();
  return 2;
}

int main(int argc, char** argv) {
  Platform::RaiseOpenFileLimit();
  Platform::WriteFontConfiguration();
  const int status = RunCommandLine(argc, argv);
  // Documents still open go now, while the rendering-object manager lives.
  DocumentFileHandlerManager::Instance()->ReleaseAllHandlers();
  return status;
}
