// Values that a command cannot use, run as the user runs the program: each is refused
// (status 2) in a line that names its option and what was wrong, and the document is
// left byte for byte as it was; a failed step fails its command (status 1).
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
#include "ShellCommand.h"
#include "VrmPageItem.h"
#include "VrmDocument.h"
#include "VrmDocumentFile.h"

namespace fs = std::filesystem;

namespace {

using file_text::FileBytes;

// A page with one small Robinson map (D.vrm3) and one sinusoidal map (S.vrm3), without
// databases.
class RefusedValues : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sFolder = fs::temp_directory_path() / ("refusedvalues-" + std::to_string(getpid()));
    fs::create_directories(sFolder);
    for (const auto& [name, projection] : {std::pair{"D.vrm3", "Robinson"}, std::pair{"S.vrm3", "sinusoidal"}}) {
      const auto model = VrmDocumentUtils::MakeNewDocument(Vector2(300, 300));
      MapPageItemChurnDescriptor::Class map = WorldMapRecordOf(projection, 0.2);
      map.Refresh();
      ASSERT_TRUE(DocumentController(model).DoPlaceNewMap(std::make_shared<MapPageItemChurnDescriptor::Class>(map)));
      ASSERT_TRUE(MapPageItemWait::UntilNoItemRenders(model, &Platform::RunMainLoopFor, 60));
      ASSERT_TRUE(VrmDocumentUtils::PersistDocumentToFile(model, UTF8String((sFolder / name).string())));
      const Rect2 r = QueryInterface<IVrmPageItem>(VrmDocumentUtils::GetEnclosingGroupOf(model)->GetChild(0))
                          ->GetDrawRect();
      sCentre = std::to_string((r.x0 + r.x1) / 2) + "," + std::to_string((r.y0 + r.y1) / 2);
    }
  }
  static void TearDownTestSuite() { fs::remove_all(sFolder); }

  // The program run in the folder (env: assignments put before it); its status.
  static int Run(const std::string& arguments, std::string& output, const std::string& env = "") {
    const std::string program = (fs::read_symlink("/proc/self/exe").parent_path() / "varmolt").string();
    return RunCommand("cd '" + sFolder.string() + "' && CI=1 " + env + "'" + program + "' " + arguments + " 2>&1",
                      &output);
  }
  static std::size_t Files() {
    return std::size_t(std::distance(fs::directory_iterator(sFolder), fs::directory_iterator()));
  }
  // Refused: status 2, every piece said in one line of its own, the documents and the
  // folder as they were.
  static void ExpectRefused(const std::string& arguments, const std::vector<std::string>& said,
                            const std::string& env = "") {
    const std::string d = FileBytes(sFolder / "D.vrm3"), s = FileBytes(sFolder / "S.vrm3");
    const std::size_t files = Files();
    std::string output;
    EXPECT_EQ(Run(arguments, output, env), 2) << arguments << ":\n" << output;
    bool found = false;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line) && !found;) {
      found = true;
      for (const std::string& piece : said) found = found && line.find(piece) != std::string::npos;
    }
    EXPECT_TRUE(found) << arguments << ": no line says " << ::testing::PrintToString(said) << ":\n" << output;
    EXPECT_TRUE(FileBytes(sFolder / "D.vrm3") == d) << arguments << ": D.vrm3 changed";
    EXPECT_TRUE(FileBytes(sFolder / "S.vrm3") == s) << arguments << ": S.vrm3 changed";
    EXPECT_EQ(Files(), files) << arguments;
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
  const auto stored = [&config] {
    std::string bytes;
    for (const auto& entry : fs::recursive_directory_iterator(config))
      if (entry.is_regular_file()) bytes += entry.path().string() + "\n" + FileBytes(entry.path());
    return bytes;
  };
  std::string output;
  ASSERT_EQ(Run("preferences --undo-steps 20", output, env), 0) << output;
  const std::string before = stored();
  for (const char* arguments :
       {"preferences --undo-steps abc", "preferences --undo-steps -1", "preferences --tile-cache-megabytes ''",
        "preferences --bar-length 12,5", "new-map-graticule --latitude-spacing abc",
        "new-map-line-styles --path Graticule/Parallel --definition-type Drawn --definition-width nan"}) {
    EXPECT_EQ(Run(arguments, output, env), 2) << arguments << ":\n" << output;
    EXPECT_NE(output.find(std::string(arguments).substr(std::string(arguments).rfind(" --") + 1, 8)),
              std::string::npos)
        << arguments << ":\n" << output;
    EXPECT_TRUE(stored() == before) << arguments << ": the preferences changed";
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
}
