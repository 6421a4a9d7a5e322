// Values that a command cannot use, run as the user runs the program: each is refused
// (status 2) in a line that names its option and what was wrong, beside the dialog's
// own text said once, and the document is left byte for byte as it was; a failed step
// fails its command (status 1).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "DocumentController.h"
#include "FileText.h"
#include "Framework/MapRenderingFixtures.h"
#include "MapPageItemWait.h"
#include "Platform.h"
#include "Preferences.h"
#include "ShellCommand.h"
#include "UnprivilegedRun.h"
#include "VrmPageItem.h"
#include "VrmDocument.h"
#include "VrmDocumentFile.h"

namespace fs = std::filesystem;

namespace {

using file_text::FileBytes;

// What the line of a preferences file that cannot be written adds for a job that is done.
const std::string kJobDone = " (the job is done; the preferences it changed are not kept)";

// A page with one small Robinson map (D.vrm3), one with a sinusoidal map (S.vrm3) and
// one with both (T.vrm3), without databases.
class RefusedValues : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sFolder = fs::temp_directory_path() / ("refusedvalues-" + std::to_string(getpid()));
    fs::create_directories(sFolder);
    const auto both = VrmDocumentUtils::MakeNewDocument(Vector2(300, 300));
    for (const auto& [name, projection] : {std::pair{"D.vrm3", "Robinson"}, std::pair{"S.vrm3", "sinusoidal"}}) {
      const auto model = VrmDocumentUtils::MakeNewDocument(Vector2(300, 300));
      MapPageItemChurnDescriptor::Class map = WorldMapRecordOf(projection, 0.2);
      map.Refresh();
      for (const auto& m : {model, both})
        ASSERT_TRUE(DocumentController(m).DoPlaceNewMap(std::make_shared<MapPageItemChurnDescriptor::Class>(map)));
      ASSERT_TRUE(MapPageItemWait::UntilNoItemRenders(model, &Platform::RunMainLoopFor, 60));
      ASSERT_TRUE(VrmDocumentUtils::PersistDocumentToFile(model, UTF8String((sFolder / name).string())));
      const Rect2 r = QueryInterface<IVrmPageItem>(VrmDocumentUtils::GetEnclosingGroupOf(model)->GetChild(0))
                          ->GetDrawRect();
      sCentre = std::to_string((r.x0 + r.x1) / 2) + "," + std::to_string((r.y0 + r.y1) / 2);
    }
    ASSERT_TRUE(MapPageItemWait::UntilNoItemRenders(both, &Platform::RunMainLoopFor, 60));
    ASSERT_TRUE(VrmDocumentUtils::PersistDocumentToFile(both, UTF8String((sFolder / "T.vrm3").string())));
  }
  static void TearDownTestSuite() { fs::remove_all(sFolder); }

  // The program run in the folder (env: assignments put before it); its status. What
  // it prints on both streams, or with streams "2>&1 >/dev/null" on standard error only.
  static int Run(const std::string& arguments, std::string& output, const std::string& env = "",
                 const char* streams = "2>&1") {
    const std::string program = (fs::read_symlink("/proc/self/exe").parent_path() / "varmolt").string();
    return RunCommand(
        "cd '" + sFolder.string() + "' && CI=1 " + env + "'" + program + "' " + arguments + " " + streams, &output);
  }
  static std::size_t Files() {
    return std::size_t(std::distance(fs::directory_iterator(sFolder), fs::directory_iterator()));
  }
  static std::string Documents() {
    return FileBytes(sFolder / "D.vrm3") + FileBytes(sFolder / "S.vrm3") + FileBytes(sFolder / "T.vrm3");
  }
  // Whether a line of text says every piece.
  static bool LineSays(const std::string& text, const std::vector<std::string>& said) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
      if (std::all_of(said.begin(), said.end(),
                      [&line](const std::string& piece) { return line.find(piece) != std::string::npos; }))
        return true;
    return false;
  }
  // Refused: status 2, every piece said in one line of its own, the documents and the
  // folder as they were.
  static void ExpectRefused(const std::string& arguments, const std::vector<std::string>& said,
                            const std::string& env = "") {
    const std::string documents = Documents();
    const std::size_t files = Files();
    std::string output;
    EXPECT_EQ(Run(arguments, output, env), 2) << arguments << ":\n" << output;
    EXPECT_TRUE(LineSays(output, said)) << arguments << ": no line says " << ::testing::PrintToString(said) << ":\n"
                                        << output;
    EXPECT_TRUE(Documents() == documents) << arguments << ": a document changed";
    EXPECT_EQ(Files(), files) << arguments;
  }
  // Said once: the status (2 refused, 1 a failed write); standard error holds the
  // dialog's text as its alert prints it ("Error: text") once, or none without one, and
  // besides it the one line that says every piece of said and none of unsaid. The
  // documents and the folder as they were.
  static void ExpectSaidOnce(const std::string& arguments, const std::string& alert,
                             const std::vector<std::string>& said, int status = 2, const std::string& env = "",
                             const std::vector<std::string>& unsaid = {}) {
    const std::string documents = Documents();
    const std::size_t files = Files();
    std::string errors;
    EXPECT_EQ(Run(arguments, errors, env, "2>&1 >/dev/null"), status) << arguments << ":\n" << errors;
    // Progress lines ("Rendering map: 100 %") tell no refusal.
    std::string rest;
    std::istringstream lines(errors);
    for (std::string line; std::getline(lines, line);)
      if (!line.ends_with(" %")) rest += line + "\n";
    if (!alert.empty()) {
      const std::string shown = "Error: " + alert + "\n";
      const std::size_t at = rest.find(shown);
      EXPECT_NE(at, std::string::npos) << arguments << ": no alert " << alert << ":\n" << errors;
      if (at != std::string::npos) rest.erase(at, shown.size());
      EXPECT_EQ(rest.find(alert), std::string::npos) << arguments << ": the alert said again:\n" << errors;
    }
    EXPECT_EQ(std::count(rest.begin(), rest.end(), '\n'), 1) << arguments << ":\n" << errors;
    EXPECT_TRUE(LineSays(rest, said)) << arguments << ": no line says " << ::testing::PrintToString(said) << ":\n"
                                      << errors;
    for (const std::string& piece : unsaid)
      EXPECT_EQ(rest.find(piece), std::string::npos) << arguments << ": " << piece << " is named:\n" << errors;
    EXPECT_TRUE(Documents() == documents) << arguments << ": a document changed";
    EXPECT_EQ(Files(), files) << arguments;
  }

  // Every file under config, named, with its bytes.
  static std::string Stored(const fs::path& config) {
    std::string bytes;
    for (const auto& entry : fs::recursive_directory_iterator(config))
      if (entry.is_regular_file()) bytes += entry.path().string() + "\n" + FileBytes(entry.path());
    return bytes;
  }

  static fs::path sFolder;
  static std::string sCentre;  // of the map of S.vrm3 and D.vrm3, on the page
};
fs::path RefusedValues::sFolder;
std::string RefusedValues::sCentre;

}  // namespace

// Every dialog command's typed fields, with texts that no field can use: the field's
// option and the text are named. List fields take an empty text (no lines), so they
// are not among these.
TEST_F(RefusedValues, TypedTextsTheFieldsCannotUse) {
  const struct {
    const char* command;  // and what comes before the option
    const char* option;
    const char* after = "";
    std::vector<std::string> takes = {};  // of the texts below, those the field takes
  } kFields[] = {
      {"nominal-scale D.vrm3", "--scale-ratio-denominator"},
      {"nominal-scale D.vrm3", "--scale-km-per-cm"},
      {"nominal-scale D.vrm3", "--radius"},
      {"map-size D.vrm3", "--width"},
      {"map-size D.vrm3", "--height"},
      {"map-size D.vrm3", "--resolution"},
      {"stretch-factor D.vrm3", "--width-multiplier"},
      {"stretch-factor D.vrm3", "--rotation"},
      {"stretch-factor D.vrm3", "--affine11"},
      {"stretch-factor D.vrm3", "--affine12"},
      {"stretch-factor D.vrm3", "--affine21"},
      {"stretch-factor D.vrm3", "--affine22"},
      {"line-styles D.vrm3 --path Graticule/Parallel --definition-type Drawn", "--definition-red"},
      {"line-styles D.vrm3 --path Graticule/Parallel --definition-type Drawn", "--definition-alpha"},
      {"line-styles D.vrm3 --path Graticule/Parallel --definition-type Drawn", "--definition-width"},
      {"line-styles D.vrm3 --path Graticule/Parallel --definition-type Drawn", "--definition-dashes", "", {"12,5", ""}},
      {"datum D.vrm3", "--semimajor"},
      {"datum D.vrm3", "--semiminor"},
      {"datum D.vrm3", "--flattening"},
      {"datum D.vrm3", "--delta-x"},
      {"graticule D.vrm3", "--latitude-spacing"},
      {"graticule D.vrm3", "--longitude-origin"},
      {"projection-center D.vrm3", "--latitudinal"},
      {"projection-center D.vrm3", "--transversal"},
      {"boundaries D.vrm3 --corners-boundary", "--north-corner", " --south-corner -30 --west-corner -20 --east-corner 50"},
      {"boundaries D.vrm3 --small-circle-boundary --small-circle-latitude 10 --small-circle-longitude 20",
       "--small-circle-radius"},
      {"project-point D.vrm3", "--latitude"},
      {"undistorted-location D.vrm3", "--longitude"},
      {"distortion D.vrm3 --show-angular", "--max-angular"},
      {"generalization-level D.vrm3", "--detail"},
      {"interruptions D.vrm3 --style gores", "--gore-count"},
      {"placed-image-resolution D.vrm3", "--resolution"},
  };
  for (const auto& field : kFields)
    for (const char* text : {"abc", "1:20000000", "12,5", "1e400", "nan", ""}) {
      if (std::find(field.takes.begin(), field.takes.end(), text) != field.takes.end()) continue;
      const std::string arguments =
          std::string(field.command) + " " + field.option + " '" + text + "'" + field.after;
      std::vector<std::string> said{field.option};
      if (*text) said.push_back(text);
      ExpectRefused(arguments, said);
    }
}

// The commands that store preferences, not documents: the stored preferences stay.
TEST_F(RefusedValues, TypedTextsOfPreferencesDialogs) {
  const fs::path config = sFolder / "config";
  const std::string env = "XDG_CONFIG_HOME='" + config.string() + "' ";
  std::string output;
  ASSERT_EQ(Run("preferences --undo-steps 20", output, env), 0) << output;
  const std::string before = Stored(config);
  for (const char* arguments :
       {"preferences --undo-steps abc", "preferences --undo-steps -1", "preferences --tile-cache-megabytes ''",
        "preferences --bar-length 12,5", "new-map-graticule --latitude-spacing abc",
        "new-map-line-styles --path Graticule/Parallel --definition-type Drawn --definition-width nan"}) {
    EXPECT_EQ(Run(arguments, output, env), 2) << arguments << ":\n" << output;
    EXPECT_NE(output.find(std::string(arguments).substr(std::string(arguments).rfind(" --") + 1, 8)),
              std::string::npos)
        << arguments << ":\n" << output;
    EXPECT_TRUE(Stored(config) == before) << arguments << ": the preferences changed";
  }
  // The dialogs' refusals, said once with the value named.
  const std::string resolution = "Custom display resolution must be between 0.393701 pixels/mm and 47.2441 pixels/mm";
  const std::string tiles = "Tile cache size must be between 10 and 16384 megabytes.";
  const std::string drawn = "new-map-line-styles --path Graticule/Parallel --definition-type Drawn ";
  const struct {
    std::string arguments, alert;
    std::vector<std::string> said;
  } kRows[] = {
      {"preferences --undo-steps 0", "Undo steps must be greater than or equal to 1.", {"--undo-steps 0: "}},
      {"preferences --tile-cache-megabytes 9", tiles, {"--tile-cache-megabytes 9: "}},
      {"preferences --tile-cache-megabytes 16385", tiles, {"--tile-cache-megabytes 16385: "}},
      {"preferences --custom-resolution 0.1", resolution, {"--custom-resolution 0.1: "}},
      {"preferences --bar-length 1e9", resolution, {"--bar-length 1e9: "}},
      // The window keeps its resolution for these; the command line refuses them.
      {"preferences --bar-length -1", "", {"--bar-length: \"-1\" is not a length in points above 0"}},
      {"preferences --bar-length 0", "", {"--bar-length: \"0\" is not a length in points above 0"}},
      {"new-map-databases --add-any ''", "", {"varmolt new-map-databases: --add-any needs a file name"}},
      {drawn + "--definition-color-well '1 0 0 2'", "", {"--definition-color-well: \"1 0 0 2\" is not \"R G B A\""}},
  };
  for (const auto& row : kRows) {
    ExpectSaidOnce(row.arguments, row.alert, row.said, 2, env);
    EXPECT_TRUE(Stored(config) == before) << row.arguments << ": the preferences changed";
  }
  fs::remove_all(config);
}

TEST_F(RefusedValues, GoodTextsAreStillTaken) {
  for (const char* arguments :
       {"nominal-scale D.vrm3 --scale-ratio-denominator 150000000", "stretch-factor D.vrm3 --affine12 0.1",
        "line-styles D.vrm3 --path Graticule/Parallel --definition-type Drawn --definition-width 2",
        "datum D.vrm3 --semimajor 6378000", "map-size D.vrm3 --width 100"}) {
    const std::string before = FileBytes(sFolder / "D.vrm3");
    std::string output;
    EXPECT_EQ(Run(arguments, output), 0) << arguments << ":\n" << output;
    EXPECT_TRUE(FileBytes(sFolder / "D.vrm3") != before) << arguments << ": D.vrm3 unchanged";
  }
}

// The dialog takes a datum of a text it cannot read as "Other"; the command refuses it
// before anything is stored, and the map tells what it told before.
TEST_F(RefusedValues, AnUnreadableAxisLeavesTheDatumAsItWas) {
  std::string before, after;
  ASSERT_EQ(Run("info D.vrm3 --at " + sCentre, before), 0) << before;
  EXPECT_NE(before.find("Robinson"), std::string::npos) << sCentre << ": " << before;
  ExpectRefused("datum D.vrm3 --semimajor abc", {"--semimajor", "\"abc\""});
  ASSERT_EQ(Run("info D.vrm3 --at " + sCentre, after), 0) << after;
  EXPECT_EQ(after, before);
}

// A question whose default No cancels the job: nobody answered it, so nothing changed.
TEST_F(RefusedValues, DeclinedWarningsRefuseTheJob) {
  const std::string resolution = "map-size D.vrm3 --resolution-unit-of-measure pixels/point --resolution ";
  ExpectRefused(resolution + "30", {"\"High Resolution Warning\" was answered No: nothing was changed"});
  ExpectRefused(resolution + "0.1", {"\"Low Resolution Warning\" was answered No: nothing was changed"});
  // Any map is large for a machine that may give it almost none of its memory.
  const fs::path settings = sFolder / "config" / "Preferences/Orvelstrande/Varmolt/Version 3";
  fs::create_directories(settings);
  std::ofstream(settings / "specialsettings.xml")
      << "<specialsettings><map warn_above_percent_of_physical_memory=\"0.0000001\" /></specialsettings>";
  ExpectRefused(resolution + "2", {"\"Map Size Warning\" was answered No: nothing was changed"},
                "XDG_CONFIG_HOME='" + (sFolder / "config").string() + "' ");
  fs::remove_all(sFolder / "config");
}

// --yes answers the resolution questions, and no other: the map is made.
TEST_F(RefusedValues, YesAnswersTheResolutionQuestions) {
  const fs::path copy = sFolder / "Y.vrm3";
  for (const auto& [arguments, question] : std::vector<std::pair<std::string, std::string>>{
           {"nominal-scale Y.vrm3 --preserve-map --scale-ratio-denominator 50000000", "Low Resolution Warning"},
           {"map-size Y.vrm3 --preserve-map --resolution 0.05", "Low Resolution Warning"},
           {"map-size Y.vrm3 --preserve-other-value --resolution 300", "High Resolution Warning"}}) {
    fs::copy_file(sFolder / "D.vrm3", copy, fs::copy_options::overwrite_existing);
    const std::string before = FileBytes(copy);
    std::string output;
    EXPECT_EQ(Run(arguments, output), 2) << arguments << ":\n" << output;
    EXPECT_NE(output.find("\"" + question + "\" was answered No: nothing was changed"), std::string::npos) << output;
    EXPECT_TRUE(FileBytes(copy) == before) << arguments << ": Y.vrm3 changed";
    EXPECT_EQ(Run(arguments + " --yes", output), 0) << arguments << ":\n" << output;
    EXPECT_NE(output.find(question), std::string::npos) << output;  // asked, and answered
    EXPECT_TRUE(FileBytes(copy) != before) << arguments << ": Y.vrm3 unchanged";
  }
  // A map beyond the limits asks again at each change, whatever dialog makes it.
  {
    const std::string arguments = "graticule Y.vrm3 --latitude-spacing 30", before = FileBytes(copy);
    std::string output;
    EXPECT_EQ(Run(arguments, output), 2) << output;
    EXPECT_NE(output.find("\"High Resolution Warning\" was answered No"), std::string::npos) << output;
    EXPECT_EQ(Run(arguments + " --yes", output), 0) << output;
    EXPECT_TRUE(FileBytes(copy) != before) << arguments << ": Y.vrm3 unchanged";
  }
  const fs::path settings = sFolder / "config" / "Preferences/Orvelstrande/Varmolt/Version 3";
  fs::create_directories(settings);
  std::ofstream(settings / "specialsettings.xml")
      << "<specialsettings><map warn_above_percent_of_physical_memory=\"0.0000001\" /></specialsettings>";
  ExpectRefused("map-size D.vrm3 --resolution-unit-of-measure pixels/point --resolution 2 --yes",
                {"\"Map Size Warning\" was answered No: nothing was changed"},
                "XDG_CONFIG_HOME='" + (sFolder / "config").string() + "' ");
  fs::remove_all(sFolder / "config");
  fs::remove(copy);
}

TEST_F(RefusedValues, MissingOrUnsuitableInputs) {
  fs::create_directories(sFolder / "folder");
  ExpectRefused("coverage-report /nonexistent rep.txt", {"BASE: there is no folder /nonexistent"});
  ExpectRefused("coverage-report D.vrm3 rep.txt", {"BASE: D.vrm3 is a file, not a folder"});
  ExpectRefused("app --commands folder", {"--commands: folder is a folder"});
  ExpectRefused("app --commands ''", {"--commands needs a file name"});
  ExpectRefused("window D.vrm3 w.png --navigator ''", {"--navigator needs a file name"});
  ExpectRefused("gesture D.vrm3 --press 100,100 --release 100,100 --window ''", {"--window needs a file name"});
  ExpectRefused("test abc", {"no self-test is named abc"});
  ExpectRefused("projection-menus --selected Robinsonn", {"--selected: there is no projection named Robinsonn"});
  fs::remove(sFolder / "folder");
  // The open panel does not let a document be chosen as an image: the line fails.
  std::string output;
  EXPECT_EQ(RunCommand("cd '" + sFolder.string() + "' && printf 'new\\nplaceImage: D.vrm3\\nquit\\n' | CI=1 '" +
                           (fs::read_symlink("/proc/self/exe").parent_path() / "varmolt").string() + "' app 2>&1",
                       &output),
            1)
      << output;
  EXPECT_NE(output.find("cannot choose"), std::string::npos) << output;
  // Refused before any dialog opens or anything is rendered.
  for (const char* colour : {"", "abc", "-1", "inf", "1 0 0 2", "2 0 0 1"})
    ExpectSaidOnce(std::string("line-styles D.vrm3 --path Graticule/Parallel --definition-type Drawn "
                               "--definition-color-well '") + colour + "'",
                   "", {"--definition-color-well: \"" + std::string(colour) + "\" is not \"R G B A\" with each from 0 "
                        "to 1"});
  ExpectSaidOnce("databases D.vrm3 --add-any ''", "", {"--add-any needs a file name"});
  ExpectSaidOnce("export-frames T.vrm3 --output-folder D.vrm3", "",
                 {"--output-folder: \"D.vrm3\" is a file, not a folder"});
  ExpectSaidOnce("test ''", "", {"varmolt test: NAME needs a self-test's name"});
  // The report's folder is a file: the write fails, said in its one line.
  ExpectSaidOnce("benchmark D.vrm3/bench.txt", "", {"Cannot write \"D.vrm3/bench.txt\": Not a directory (20)"}, 1);
}

TEST_F(RefusedValues, AutotestFailsWithAFailedStepAndRefusesUnreadableValues) {
  ExpectRefused("autotest D.vrm3 --mode 1 --last abc", {"--last", "\"abc\""});
  ExpectRefused("autotest D.vrm3 --mode 1 --center-offset 1x", {"--center-offset", "\"1x\""});
  std::string output;
  EXPECT_EQ(Run("autotest D.vrm3 --mode 1 --first 0 --last 1 --scale-multiplier 0", output), 1) << output;
  EXPECT_NE(output.find("Did't add, aborting test"), std::string::npos) << output;
}

// The map that the values would make cannot be made: the value is refused, the error's
// own text kept.
TEST_F(RefusedValues, MapsThatCannotBeMadeRefuseTheirValues) {
  ExpectRefused("nominal-scale D.vrm3 --radius 5",
                {"--radius 5: the map would be too big (IRangeMapError: The map is too big)"});
  ExpectRefused("map-size D.vrm3 --width 1e-9",
                {"--width 1e-9: the map would have no interior (IRangeMapError: Can't find map interior)"});
  // A boundary circle too small for a map: its points apart, or too close to fix it
  // (the preview too finds no map there).
  const std::string circle = "boundaries D.vrm3 --small-circle-boundary --small-circle-latitude 40 "
                             "--small-circle-longitude 10 --small-circle-radius ";
  ExpectSaidOnce(circle + "1e-3", "",
                 {"--small-circle-radius 1e-3: the map would have no interior (IRangeMapError: Can't find map "
                  "interior)"});
  for (const std::string radius : {"1e-10", "1e-12", "1e-300"})
    ExpectSaidOnce(circle + radius, "Your post-projection cropping area doesn't intersect the map.",
                   {"--small-circle-radius " + radius +
                    ": the map would have no interior (SmallCircle::Error: coincident points)"});
  ExpectRefused("map-size D.vrm3 --width 20000",
                {"--width 20000: the map would be larger than the largest map (Varmolt is limited to creating maps "
                 "no larger than 9753.6 mm x 9753.6 mm"});
  // Flat poles cannot close a rosette's petals; a sinusoidal map takes it.
  ExpectRefused("interruptions D.vrm3 --style rosette",
                {"--style rosette: this projection cannot take a rosette interruption (its poles are lines)"});
  std::string output;
  EXPECT_EQ(Run("interruptions S.vrm3 --style rosette", output), 0) << output;
  // The refusal's line quotes the error: no "Error:" line says it again.
  EXPECT_EQ(Run("nominal-scale D.vrm3 --radius 5", output), 2) << output;
  EXPECT_EQ(output.find("Error: IRangeMapError"), std::string::npos) << output;
}

namespace {

// The last option of arguments and its value, as a refusal names them.
std::vector<std::string> LastOptionAndValue(const std::string& arguments) {
  const std::size_t at = arguments.rfind(" --") + 1, blank = arguments.find(' ', at);
  std::string value = arguments.substr(blank + 1);
  if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') value = value.substr(1, value.size() - 2);
  return {arguments.substr(at, blank - at), value};
}

}  // namespace

// A refusal names the option as the user wrote it, and what it needs.
TEST_F(RefusedValues, RefusalsNameTheirOptions) {
  ExpectRefused("boundaries D.vrm3 --corners-boundary --north-corner 95 --south-corner -30 --west-corner -20 "
                "--east-corner 50",
                {"--north-corner", "\"95\""});
  ExpectRefused("graticule D.vrm3 --north-pole-primary-degrees 80",
                {"--north-pole-primary-degrees needs --north-pole-primary-prune on"});
  ExpectRefused("graticule D.vrm3 --draw-parallels off --tropics off", {"--tropics needs --draw-parallels on"});
  ExpectRefused("distortion D.vrm3 --min-angular 5", {"--min-angular needs --show-angular"});
  ExpectRefused("line-styles D.vrm3 --path Map --definition-width 2",
                {"--definition-width needs --path (a style that is drawn) and --definition-type Drawn"});
  ExpectRefused("map-size D.vrm3 --width-unit-of-measure furlongs",
                {"--width-unit-of-measure: \"furlongs\" is none of mm, cm, inches, points"});
  // Values that the dialogs read and refuse at OK: the dialog's text once, and the line
  // that names the option and the value.
  const std::string angular =
      "Please provide angular limits such that:\n0\u00b0 \u2264 min < max \u2264 180\u00b0";
  const std::string scale = "Please provide scale factor limits such that:\n0.001 < min < max < 1000.0";
  const std::string areal = "Please provide areal limits such that:\n0.000001 < pivot < limit < 1000000";
  const std::string mixed = "Please provide mixed limits such that:\n0.000001 < pivot < limit < 1000000";
  const std::string frames = "export-frames T.vrm3 --output-folder frames ";
  std::vector<std::pair<std::string, std::string>> rows = {
      // arguments, the option refused last; the dialog's text
      {"distortion D.vrm3 --show-angular --min-angular -1", angular},
      {"distortion D.vrm3 --show-angular --max-angular 181", angular},
      {"distortion D.vrm3 --show-angular --gradations 1", "Gradations must be between 2 and 256."},
      {"distortion D.vrm3 --show-scale-factor --min-scale 0.0009", scale},
      {"distortion D.vrm3 --show-scale-factor --max-scale 5000", scale},
      {"distortion D.vrm3 --show-areal-finite --pivot-finite-areal 0", areal},
      {"distortion D.vrm3 --show-areal-finite --max-finite-areal 1e7", areal},
      {"distortion D.vrm3 --show-areal-infinite --pivot-infinite-areal 0", "Please provide an areal pivot > 0.000001"},
      {"distortion D.vrm3 --show-mixed-finite --pivot-finite-mixed -1", mixed},
      {"distortion D.vrm3 --show-mixed-finite --max-finite-mixed 1e7", mixed},
      {"distortion D.vrm3 --show-mixed-infinite --pivot-infinite-mixed 0", "Please provide a mixed pivot > 0.000001"},
      {"blend T.vrm3 --weight -1", "Legal values for P are between 0.0 and 1.0"},
      {frames + "--start-p 2", "Legal values for Start P are between 0.0 and 1.0"},
      {frames + "--end-p -1", "Legal values for End P are between 0.0 and 1.0"},
      {frames + "--start-p 0.5 --end-p 0.5", "Choose different values for Start P and End P"},
      {frames + "--number-of-frames 0", "The number of frames must be greater than or equal to 2"},
      {frames + "--number-of-frames abc", "The number of frames must be greater than or equal to 2"},
      {frames + "--resolution -1", "Please specify an output resolution for each frame of the animation"},
      {frames + "--align-longitude 10 --align-coordinate --align-latitude abc",
       "Please specify a valid latitude and longitude to align to"},
      {"export-frames T.vrm3 --output-folder ''", "Please specify an output folder for the animation frames"},
      {"export-frames T.vrm3 --output-folder nowhere", "The specified output folder does not exist."},
      {"document-layout D.vrm3 --width -5", "Bad value for Document Width."},
      {"document-layout D.vrm3 --height abc", "Bad value for Document Height."},
      {"map-size D.vrm3 --width -1", "Please provide a valid width, height, and resolution."},
  };
  for (const char* field :
       {"--scale-ratio-denominator", "--scale-km-per-cm", "--scale-m-per-mm", "--scale-mi-per-in", "--radius"})
    for (const char* value : {"-1", "0"})
      rows.push_back({std::string("nominal-scale D.vrm3 ") + field + " " + value, "Invalid scale."});
  for (const char* value : {"-1", "0"})
    rows.push_back({std::string("datum D.vrm3 --flattening ") + value, "Invalid eccentricity."});
  fs::create_directories(sFolder / "frames");
  for (const auto& [arguments, alert] : rows) ExpectSaidOnce(arguments, alert, LastOptionAndValue(arguments));
  // Of several values, those the text is about.
  ExpectSaidOnce("datum D.vrm3 --delta-x 5 --semiminor 7000000",
                 "Semimajor axis must be greater than or equal to semiminor axis.",
                 {"--semiminor 7000000: the dialog \"Datum\" refused this value"});
  ExpectSaidOnce(frames + "--number-of-frames 1", "The number of frames must be greater than or equal to 2",
                 {"varmolt export-frames: --number-of-frames 1: the dialog \"Export Animation Frames\" refused this "
                  "value"});
  EXPECT_TRUE(fs::is_empty(sFolder / "frames"));
  fs::remove(sFolder / "frames");
}

// Of two values typed, one the dialog takes and one it refuses, the line names the one
// refused and no other; a value the dialog computed from another field names the field
// typed.
TEST_F(RefusedValues, OfTwoValuesTypedTheRefusedOneIsNamed) {
  const std::string config = "XDG_CONFIG_HOME='" + (sFolder / "config").string() + "' ";
  const std::string angular =
      "Please provide angular limits such that:\n0\u00b0 \u2264 min < max \u2264 180\u00b0";
  const std::string frames = "export-frames T.vrm3 --output-folder frames ";
  const struct {
    std::string arguments, alert, refused, taken, env = "";
  } kRows[] = {
      {"nominal-scale D.vrm3 --radius 6371 --scale-ratio-denominator -1", "Invalid scale.",
       "--scale-ratio-denominator -1", "--radius"},
      {"map-size D.vrm3 --height 100 --width -1", "Please provide a valid width, height, and resolution.", "--width -1",
       "--height"},
      {"datum D.vrm3 --scale 3 --delta-y 20000", "Origin offset must be within +/- 10000 meters", "--delta-y 20000",
       "--scale"},
      // The semimajor axis, held by neither, follows the flattening typed.
      {"datum D.vrm3 --semimajor 6378137 --flattening 0.5", "Invalid semimajor axis", "--flattening 0.5",
       "--semimajor"},
      {"datum D.vrm3 --flattening 0.5", "Invalid semiminor axis", "--flattening 0.5", "--semiminor"},
      {"document-layout D.vrm3 --width 500 --height -5", "Bad value for Document Height.", "--height -5", "--width"},
      // The page's limits, which the page refuses after the dialog.
      {"document-layout D.vrm3 --height 300 --width-unit points --width 0",
       "The document width or height does not meet the required minimum of 25.4 mm", "--width 0", "--height"},
      {"distortion D.vrm3 --show-angular --max-angular 100 --min-angular -1", angular, "--min-angular -1",
       "--max-angular"},
      // Out of order: the one typed last.
      {"distortion D.vrm3 --show-angular --min-angular 50 --max-angular 40", angular, "--max-angular 40",
       "--min-angular"},
      {frames + "--number-of-frames 5 --start-p 2", "Legal values for Start P are between 0.0 and 1.0", "--start-p 2",
       "--number-of-frames"},
      {frames + "--start-p 0.5 --end-p 0.5", "Choose different values for Start P and End P", "--end-p 0.5",
       "--start-p"},
      {frames + "--align-latitude 10 --align-longitude abc", "Please specify a valid latitude and longitude to align to",
       "--align-longitude", "--align-latitude"},
      {"graticule D.vrm3 --longitude-spacing 30 --latitude-spacing 200",
       "Latitude spacing must be larger than 0 and less than or equal to 180", "--latitude-spacing 200",
       "--longitude-spacing"},
      {"projection-center D.vrm3 --transversal 10 --latitudinal 95",
       "Latitudinal must be between -90 and 90 inclusive", "--latitudinal", "--transversal"},
      {"stretch-factor D.vrm3 --rotation 10 --width-multiplier 0",
       "Please provide a non-zero width and height multiplier.", "--width-multiplier", "--rotation"},
      {"preferences --undo-steps 5 --tile-cache-megabytes 9", "Tile cache size must be between 10 and 16384 megabytes.",
       "--tile-cache-megabytes 9", "--undo-steps", config},
      // The custom resolution, measured by the bar's length.
      {"preferences --undo-steps 5 --bar-length 1e9",
       "Custom display resolution must be between 0.393701 pixels/mm and 47.2441 pixels/mm", "--bar-length 1e9",
       "--undo-steps", config},
  };
  fs::create_directories(sFolder / "frames");
  fs::create_directories(sFolder / "config");
  for (const auto& row : kRows) ExpectSaidOnce(row.arguments, row.alert, {row.refused}, 2, row.env, {row.taken});
  EXPECT_TRUE(fs::is_empty(sFolder / "frames"));
  fs::remove(sFolder / "frames");
  EXPECT_EQ(Stored(sFolder / "config"), "");  // no preference was stored
  fs::remove_all(sFolder / "config");
  // A button whose fields were not given: what it needs, the fields typed not named.
  const std::string invalid = "Please select a valid boundary.";
  const std::string outside = "Your post-projection cropping area doesn't intersect the map.";
  const struct {
    std::string arguments, alert, said, unsaid;
  } kButtons[] = {
      {"export-frames T.vrm3 --output-folder . --align-coordinate", "",
       "varmolt export-frames: --align-coordinate needs --align-latitude and --align-longitude", "refused"},
      {"export-frames T.vrm3 --output-folder . --align-latitude 10", "",
       "varmolt export-frames: --align-latitude needs --align-longitude", "10"},
      {"boundaries D.vrm3 --corners-boundary", invalid,
       "varmolt boundaries: --corners-boundary needs --north-corner, --south-corner, --west-corner and --east-corner",
       "refused"},
      {"boundaries D.vrm3 --corners-boundary --north-corner 60N", invalid,
       "varmolt boundaries: --corners-boundary needs --south-corner, --west-corner and --east-corner", "60N"},
      // A field typed turns its choice on.
      {"boundaries D.vrm3 --west-corner 40W --east-corner 50E", invalid,
       "varmolt boundaries: --corners-boundary needs --north-corner and --south-corner", "40W"},
      {"boundaries D.vrm3 --small-circle-boundary", invalid,
       "varmolt boundaries: --small-circle-boundary needs --small-circle-latitude, --small-circle-longitude and "
       "--small-circle-radius",
       "refused"},
      {"boundaries D.vrm3 --small-circle-boundary --small-circle-radius 30", invalid,
       "varmolt boundaries: --small-circle-boundary needs --small-circle-latitude and --small-circle-longitude",
       "30"},
      // A cropping button needs a rectangle drawn on the preview, also after a ratio
      // typed cleared it.
      {"boundaries D.vrm3 --arbitrary-clip", outside, "varmolt boundaries: --arbitrary-clip needs --crop-drag",
       "refused"},
      {"boundaries D.vrm3 --constrained-clip --constrained-width 2 --constrained-height 1", outside,
       "varmolt boundaries: --constrained-clip needs --crop-drag", "--constrained-width"},
      {"boundaries D.vrm3 --constrained-height 3", outside, "varmolt boundaries: --constrained-clip needs --crop-drag",
       "--constrained-height"},
      // A drag beside the map, outside it; drags that start off the picture.
      {"boundaries D.vrm3 --arbitrary-clip --crop-drag 95,55:105,65", outside,
       "varmolt boundaries: --crop-drag 95,55:105,65: the dialog \"Boundaries\" refused this value",
       "--arbitrary-clip"},
      {"boundaries D.vrm3 --arbitrary-clip --crop-drag 100,200:30,30", "",
       "varmolt boundaries: --crop-drag 100,200:30,30: the first point is outside the cropping preview (200x200 "
       "pixels)",
       "refused"},
      {"boundaries D.vrm3 --crop-drag -0.5,10:30,30", "",
       "varmolt boundaries: --crop-drag -0.5,10:30,30: the first point is outside the cropping preview", "refused"},
  };
  for (const auto& row : kButtons) ExpectSaidOnce(row.arguments, row.alert, {row.said}, 2, "", {row.unsaid});
  // The rows a button acts on, and a parameter's title with its value, as given.
  ExpectSaidOnce("parameters D.vrm3 --set 'Computational style=abc'", "",
                 {"varmolt parameters: --set \"Computational style=abc\": "});
}

// An option of export that the file's format has no control for is refused before
// anything is written: its options dialog (TIFF, JPEG, PSB) or none (PDF).
TEST_F(RefusedValues, ExportRefusesOptionsItsFormatHasNoControlFor) {
  const struct {
    const char* option;
    const char* value;
    const char* what;
    std::vector<std::string> formats;  // those without its control
  } kOptions[] = {
      {"--resolution", "3", "resolution", {"pdf"}},
      {"--bits", "16", "bits per sample", {"jpg", "pdf"}},
      {"--color", "gray", "color space", {"pdf"}},
      {"--alpha", "no", "alpha channel", {"jpg", "pdf"}},
      {"--compression", "lzw", "compression", {"jpg", "psb", "pdf"}},
      {"--quality", "good", "quality", {"tif", "psb", "pdf"}},
  };
  const std::pair<std::string, std::string> kNames[] = {{"tif", "TIFF"}, {"jpg", "JPEG"}, {"psb", "PSB"}, {"pdf", "PDF"}};
  for (const auto& option : kOptions)
    for (const auto& [extension, name] : kNames)
      if (std::find(option.formats.begin(), option.formats.end(), extension) != option.formats.end())
        ExpectSaidOnce("export D.vrm3 x." + extension + " " + option.option + " " + option.value, "",
                       {std::string("varmolt export: ") + option.option + ": a " + name + " export has no " +
                        option.what});
}

// A refusal of the chosen items names the option that chose them.
TEST_F(RefusedValues, SelectionRefusalsNameTheSelection) {
  ExpectSaidOnce("align D.vrm3 --select 0", "", {"--select 0: Align needs at least two selected items."});
  // An item to copy from that the page does not hold is the value at fault.
  for (const char* from : {"99999", "5"})
    ExpectSaidOnce("paste-attributes T.vrm3 --select 1 --all --from " + std::string(from), "",
                   {"--from " + std::string(from) + ": Paste Attributes needs a map to copy from"}, 2, "",
                   {"--select"});
  ExpectSaidOnce("align D.vrm3", "", {"every item, without --select: Align needs at least two selected items."});
  ExpectSaidOnce("blend T.vrm3 --select 1 --weight 0.5", "", {"--select 1: Blend needs exactly two selected maps."});
}

// A preferences folder that cannot be made (of a root-owned config folder or HOME, or
// under a regular file, as the user and as root): a job that changes no preference but
// what a missing file reads as says nothing of preferences and makes no file.
TEST_F(RefusedValues, JobsThatChangeNoPreferenceNeedNoPreferencesFolder) {
  const UnprivilegedRun run;
  if (!run.unavailable.empty()) GTEST_SKIP() << "no run as an unprivileged user: " << run.unavailable;
  const std::string home = run.folder + "/home";
  fs::copy_file(sFolder / "D.vrm3", home + "/D.vrm3");
  ASSERT_EQ(chown((home + "/D.vrm3").c_str(), UnprivilegedRun::kUser, UnprivilegedRun::kUser), 0);
  // Root's: a config folder and a HOME, of mode 755; a regular file.
  const std::string config = run.folder + "/rootconfig", rootHome = run.folder + "/roothome", plain = home + "/plain";
  for (const std::string& folder : {config, rootHome}) {
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
  }
  std::ofstream(plain) << "plain";
  const std::string kJobs[] = {"project-point '" + home + "/D.vrm3' --latitude 10 --longitude 20",
                               "graticule '" + home + "/D.vrm3' --latitude-spacing 30",
                               "view '" + home + "/D.vrm3' '" + home + "/tmp/v.png'", "preferences"};
  const struct {
    const char* setUp;
    std::string env;
    bool asRoot = false;
  } kSetUps[] = {
      {"a root-owned config folder", "XDG_CONFIG_HOME='" + config + "'"},
      // The documents are outside that HOME.
      {"a root-owned HOME", "env -u XDG_CONFIG_HOME HOME='" + rootHome + "'"},
      {"under a regular file", "XDG_CONFIG_HOME='" + plain + "/config'"},
      {"under a regular file, as root", "XDG_CONFIG_HOME='" + plain + "/config' ", true},
  };
  for (const auto& setUp : kSetUps)
    for (const std::string& job : kJobs) {
      SCOPED_TRACE(std::string(setUp.setUp) + ": " + job);
      std::string output, errors;
      const int status = setUp.asRoot ? Run(job, output, setUp.env) : run.Run(job, output, errors, setUp.env);
      EXPECT_EQ(status, 0) << output << errors;
      for (const char* said : {"references", "Error", "ERROR", "Cannot"})
        EXPECT_EQ((output + errors).find(said), std::string::npos) << output << errors;
    }
  EXPECT_TRUE(fs::is_empty(config));
  EXPECT_TRUE(fs::is_empty(rootHome));
  EXPECT_EQ(FileBytes(plain), "plain");
}

// As a user who is not root, the preferences file holds what the jobs that succeeded
// changed, and nothing else: a job that changes no preference writes none (a file the
// user cannot write stays as it is, unmentioned; a job done that changed one says in one
// line that the file cannot keep it), one refused after its dialog stored a
// choice stores nothing, and a preferences folder that cannot be made is the cause said.
TEST_F(RefusedValues, OnlyJobsThatSucceedStoreThePreferencesTheyChanged) {
  const UnprivilegedRun run;
  if (!run.unavailable.empty()) GTEST_SKIP() << "no run as an unprivileged user: " << run.unavailable;
  const std::string theirs = run.PreferencesFolder();
  ASSERT_FALSE(theirs.empty());
  const std::string file = theirs + "/Varmolt Preferences", home = run.folder + "/home";
  fs::copy_file(sFolder / "D.vrm3", home + "/D.vrm3");
  ASSERT_EQ(chown((home + "/D.vrm3").c_str(), UnprivilegedRun::kUser, UnprivilegedRun::kUser), 0);
  // A file as the program writes it (with what every launch stores), root's, to be read
  // and not written.
  std::string output, errors;
  ASSERT_EQ(Run("preferences --undo-steps 12", output, "XDG_CONFIG_HOME='" + run.folder + "/home/config' "), 0)
      << output;
  const std::string before = FileBytes(file);
  ASSERT_FALSE(before.empty());
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  for (const char* job : {"project-point home/D.vrm3 --latitude 10 --longitude 20",
                          "graticule home/D.vrm3 --latitude-spacing 30", "view home/D.vrm3 home/tmp/v.png"}) {
    EXPECT_EQ(run.Run(job, output, errors), 0) << job << ":\n" << output << errors;
    EXPECT_EQ(FileBytes(file), before) << job;
    for (const char* said : {"references", "Error", "ERROR"})
      EXPECT_EQ((output + errors).find(said), std::string::npos) << job << ":\n" << output << errors;
  }
  // Jobs that change a remembered value (the export format, the recent files, a dialog's
  // choice) are done all the same: one line says that the file cannot keep it. A job whose
  // purpose is a preference fails with that line.
  const std::string cannot = "Cannot write \"" + file + "\": Permission denied (13)";
  const struct {
    const char* job;
    int status;
    std::string said;
  } kChanging[] = {
      {"export home/D.vrm3 home/tmp/e.tif", 0, cannot + kJobDone},
      {"export home/D.vrm3 home/tmp/e.pdf", 0, cannot + kJobDone},
      {"print home/D.vrm3 --to home/tmp/p.pdf", 0, cannot + kJobDone},
      {"save-as home/D.vrm3 home/tmp/s.vrm3", 0, cannot + kJobDone},
      {"map-size home/D.vrm3 --width 300", 0, cannot + kJobDone},
      {"preferences --undo-steps 7", 1, cannot},
  };
  for (const auto& row : kChanging) {
    EXPECT_EQ(run.Run(row.job, output, errors), row.status) << row.job << ":\n" << output << errors;
    EXPECT_EQ(FileBytes(file), before) << row.job;
    EXPECT_EQ(output.find("references"), std::string::npos) << row.job << ":\n" << output;
    std::string lines;  // those of the preferences
    std::istringstream said(errors);
    for (std::string line; std::getline(said, line);)
      if (line.find("references") != std::string::npos) lines += line + "\n";
    EXPECT_EQ(lines, row.said + "\n") << row.job << ":\n" << errors;
  }
  // The user's own: refused jobs store the choice their dialog remembered at OK no more
  // than the rest; one that succeeds stores it.
  ASSERT_EQ(chown(file.c_str(), UnprivilegedRun::kUser, UnprivilegedRun::kUser), 0);
  for (const char* job : {"nominal-scale home/D.vrm3 --radius 5",
                          "map-size home/D.vrm3 --width-unit-of-measure mm --width 1e-9"}) {
    EXPECT_EQ(run.Run(job, output, errors), 2) << job << ":\n" << output << errors;
    EXPECT_EQ(FileBytes(file), before) << job;
  }
  ASSERT_EQ(run.Run("nominal-scale home/D.vrm3 --preserve-map", output, errors), 0) << output << errors;
  EXPECT_TRUE(Preferences::ReadFromFile(UTF8String(file))->Get<bool>("globalMapScaleDialogPreservesMap", false));
  // A preferences folder the user cannot make: a change of a preference fails, saying
  // why the folder is not there.
  const std::string locked = run.folder + "/locked";
  fs::create_directories(locked);
  EXPECT_EQ(run.Run("preferences --undo-steps 7", output, errors, "XDG_CONFIG_HOME='" + locked + "'"), 1)
      << output << errors;
  const std::string folder = locked + File::GetSpecialFolder(File::kUserPreferencesFolder).Units().substr(
                                          std::strlen(std::getenv("XDG_CONFIG_HOME")));
  EXPECT_EQ(errors, "Cannot write \"" + folder + "/Varmolt Preferences\": its folder \"" + folder +
                        "\" cannot be made: Permission denied (13)\n");
  EXPECT_TRUE(fs::is_empty(locked));
}

