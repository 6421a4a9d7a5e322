// Maps that fail to draw, on the command line: a command that changes a document fails
// when a map it drew failed (exit 1, one line naming the document and the cause, the
// file as it was); an output of a map stored as failed fails its write; redraw draws
// such a map again.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "CommandFolder.h"
#include "DocumentCommands.h"
#include "Framework/PlacedImageFixtures.h"
#include "MapPageItem.h"
#include "MapPageItemChurn.h"
#include "PageItemDrawOrder.h"
#include "ScopedEnv.h"
#include "VrmDocumentFile.h"

namespace fs = std::filesystem;

namespace {

class FailedMapCommand : public CommandFolder {
 protected:
  FailedMapCommand() : CommandFolder("failed-map") {}

  void SetUp() override {
    CommandFolder::SetUp();
    fCoastlines = std::string(VARMOLT_SHARE_DIR) + "/Orvelstrande/Databases/Default/Coastlines.smsb";
    if (!fs::exists(fCoastlines)) GTEST_SKIP() << "no default databases in " << VARMOLT_SHARE_DIR;
  }

  // The program in the folder with its own preferences; the lines of standard error
  // that are not the progress window's go to errors.
  int Run(const std::string& arguments, std::vector<std::string>* errors = nullptr, std::string* output = nullptr,
          const std::string& env = "") const {
    std::string out;
    const int status = RunCommand("cd '" + fFolder.string() + "' && CI=1 XDG_CONFIG_HOME='" + Path("config") +
                                      "' VARMOLT_ASSERTION_ANSWER=Abort " + env + "'" + Program() + "' " + arguments +
                                      " 2>'" + Path("errors") + "'",
                                  &out);
    if (output) *output = out;
    std::ifstream in(Path("errors"));
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    static const std::regex progress(".*: [0-9]+ %$");
    std::vector<std::string> lines;
    std::istringstream split(text);
    for (std::string line; std::getline(split, line);)
      if (!std::regex_match(line, progress)) lines.push_back(line);
    if (errors) *errors = lines;
    return status;
  }
  std::string Bytes(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // A world map that draws, with a copy of the coastlines added as its own database.
  void MakeMapWithOwnDatabase(const std::string& doc, const std::string& database) const {
    ASSERT_EQ(Run("new-map " + doc), 0);
    fs::copy_file(fCoastlines, Path(database));
    std::vector<std::string> errors;
    ASSERT_EQ(Run("databases " + doc + " --add-any '" + Path(database) + "'", &errors), 0)
        << ::testing::PrintToString(errors);
  }
  // Whether the TIFF holds a pixel that is not white.
  static bool Drawn(const std::string& tiff) {
    const RGBImage image = ReadTiffOverWhite(tiff);
    for (unsigned char sample : image.pixels)
      if (sample < 200) return true;
    return false;
  }
  // The document with its first map's edition marked failed, as a failed drawing leaves it.
  void StoreFailed(const std::string& doc) const {
    const ScopedEnv config("XDG_CONFIG_HOME", Path("config").c_str());
    const auto model = VrmDocumentUtils::ReconstituteDocumentFromFile(UTF8String(Path(doc)));
    ASSERT_TRUE(model);
    PageItemDrawOrder order(model);
    std::shared_ptr<MapPageItem> map;
    while (const auto object = order.NextObject())
      if ((map = std::dynamic_pointer_cast<MapPageItem>(object))) break;
    ASSERT_TRUE(map && map->Churn());
    map->Churn()->SetCancelledOrErrored();
    ASSERT_TRUE(DocumentCommands::SaveDocument(model, UTF8String(Path(doc))));
  }

  // The page items of the document.
  unsigned Items(const std::string& doc) const {
    const ScopedEnv config("XDG_CONFIG_HOME", Path("config").c_str());
    const auto model = VrmDocumentUtils::ReconstituteDocumentFromFile(UTF8String(Path(doc)));
    if (!model) return 0;
    PageItemDrawOrder order(model);
    unsigned count = 0;
    while (order.NextObject()) ++count;
    return count;
  }

  std::string fCoastlines;
};

// A database added to a map moves away: every edit that draws the map again fails with
// one line naming the document and the database, and leaves the file as it was.
TEST_F(FailedMapCommand, EditsAfterADatabaseMoved) {
  MakeMapWithOwnDatabase("M.vrm3", "mycoast.smsb");
  fs::rename(Path("mycoast.smsb"), Path("elsewhere.smsb"));
  const std::string before = Bytes("M.vrm3");
  const std::vector<std::string> line{"Cannot write \"M.vrm3\": Database not available: mycoast.smsb"};
  for (const char* edit :
       {"projection-center M.vrm3 --latitudinal 10N --longitudinal 20E",
        "nominal-scale M.vrm3 --scale-ratio-denominator 150000000", "change-projection M.vrm3 --projection Mollweide",
        "redraw M.vrm3"}) {
    SCOPED_TRACE(edit);
    std::vector<std::string> errors;
    std::string output;
    EXPECT_EQ(Run(edit, &errors, &output), 1) << output;
    EXPECT_EQ(errors, line);
    EXPECT_NE(output.find("ERROR!  Database not available: mycoast.smsb"), std::string::npos) << output;
    EXPECT_EQ(Bytes("M.vrm3"), before);
  }
  {
    // The application saves no map of its session that failed: one line, no file.
    SCOPED_TRACE("app");
    std::ofstream(Path("session")) << "open " << Path("M.vrm3") << "\nselectAll:\n"
                                   << "choose Pseudocylindric > Mollweide\nsave " << Path("M2.vrm3") << "\n";
    std::vector<std::string> errors;
    EXPECT_EQ(Run("app --commands session", &errors), 1);
    const std::string said = "Cannot write \"" + Path("M2.vrm3") + "\": Database not available: mycoast.smsb";
    EXPECT_EQ(std::count(errors.begin(), errors.end(), said), 1) << ::testing::PrintToString(errors);
    EXPECT_FALSE(fs::exists(Path("M2.vrm3")));
    EXPECT_EQ(Bytes("M.vrm3"), before);
  }
  // Edits that leave the coastlines as they were keep their exit 0, and the map draws.
  for (const char* edit : {"graticule M.vrm3 --draw-parallels off", "tissot M.vrm3"}) {
    SCOPED_TRACE(edit);
    std::vector<std::string> errors;
    EXPECT_EQ(Run(edit, &errors), 0) << ::testing::PrintToString(errors);
    EXPECT_EQ(Run("export M.vrm3 m.tif --resolution 0.25"), 0);
    EXPECT_TRUE(Drawn(Path("m.tif")));
  }
}

// A database the map cannot read is not added; given as a default of new maps, the new
// map is not made, from the command or from a script, until the defaults are reset.
TEST_F(FailedMapCommand, UnreadableDatabases) {
  ASSERT_EQ(Run("new-map M.vrm3"), 0);
  const std::string before = Bytes("M.vrm3");
  { std::ofstream(Path("empty.smsb")) << ""; }
  {
    std::ifstream in(fCoastlines, std::ios::binary);
    std::string bytes(92, '\0');
    in.read(bytes.data(), 92);
    std::ofstream(Path("cut.smsb"), std::ios::binary) << bytes;
  }
  for (const char* name : {"empty.smsb", "cut.smsb"}) {
    SCOPED_TRACE(name);
    std::vector<std::string> errors;
    EXPECT_EQ(Run(std::string("databases M.vrm3 --add-any '") + Path(name) + "'", &errors), 1);
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    EXPECT_EQ(errors[0].rfind("Cannot write \"M.vrm3\": ", 0), 0u) << errors[0];
    EXPECT_NE(errors[0].find(name), std::string::npos) << errors[0];
    EXPECT_EQ(Bytes("M.vrm3"), before);
  }
  ASSERT_EQ(Run("new-map-databases --add-any '" + Path("cut.smsb") + "'"), 0);
  std::ofstream(Path("vector.lua")) << "document.get():place_test_map(1, 'sinusoidal', 0)\n";
  std::ofstream(Path("unknown.lua")) << "document.get():place_test_map(0, 'sinusoidal', 0)\n";
  for (const char* command : {"new-map NM.vrm3", "script NM.vrm3 vector.lua", "script NM.vrm3 unknown.lua"}) {
    SCOPED_TRACE(command);
    std::vector<std::string> errors;
    EXPECT_EQ(Run(command, &errors), 1);
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    EXPECT_EQ(errors[0].rfind("Cannot write \"NM.vrm3\": ", 0), 0u) << errors[0];
    if (std::string(command).find("unknown") == std::string::npos)
      EXPECT_NE(errors[0].find("cut.smsb"), std::string::npos) << errors[0];
    else
      EXPECT_NE(errors[0].find("Unimplemented descriptor.Kind"), std::string::npos) << errors[0];
    EXPECT_FALSE(fs::exists(Path("NM.vrm3")));
  }
  ASSERT_EQ(Run("reset-new-map-databases"), 0);
  ASSERT_EQ(Run("new-map NM.vrm3"), 0);
  ASSERT_EQ(Run("export NM.vrm3 nm.tif --resolution 0.25"), 0);
  EXPECT_TRUE(Drawn(Path("nm.tif")));
}

// A map stored as failed: each output of it fails with one line and keeps the file
// there; the window shows the failed mark; an edit of another item is not failed by it;
// redraw draws it again and saves it.
TEST_F(FailedMapCommand, AMapStoredAsFailed) {
  ASSERT_EQ(Run("new-map F.vrm3"), 0);
  ASSERT_EQ(Run("new-map F.vrm3"), 0);  // a second map, drawn
  ASSERT_NO_FATAL_FAILURE(StoreFailed("F.vrm3"));
  const struct {
    const char* command;  // OUT stands for the file written
    const char* out;
  } outputs[] = {
      {"export F.vrm3 OUT", "out.pdf"},
      {"export F.vrm3 OUT --resolution 0.25", "out.tif"},
      {"export F.vrm3 OUT --resolution 0.25", "out.jpg"},
      {"export F.vrm3 OUT --resolution 0.25", "out.psb"},
      {"export-selected F.vrm3 OUT", "sel.tif"},
      {"export-selected F.vrm3 OUT", "sel.pdf"},
      {"view F.vrm3 OUT", "out.png"},
      {"print F.vrm3 --to OUT", "printed.pdf"},
  };
  for (const auto& o : outputs) {
    std::string command = o.command;
    command.replace(command.find("OUT"), 3, o.out);
    SCOPED_TRACE(command);
    std::ofstream(Path(o.out)) << "kept";
    std::vector<std::string> errors;
    EXPECT_EQ(Run(command, &errors), 1);
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    EXPECT_EQ(errors[0].rfind("Cannot write \"" + std::string(o.out) + "\": The map at page item ", 0), 0u)
        << errors[0];
    EXPECT_NE(errors[0].find("varmolt redraw F.vrm3 --select "), std::string::npos) << errors[0];
    EXPECT_EQ(Bytes(o.out), "kept");
  }
  std::vector<std::string> errors;
  EXPECT_EQ(Run("window F.vrm3 w.png", &errors), 0) << ::testing::PrintToString(errors);
  // An edit of the map that draws (after the failed one in drawing order) keeps its exit 0.
  EXPECT_EQ(Run("tissot F.vrm3 --select 1", &errors), 0) << ::testing::PrintToString(errors);
  EXPECT_EQ(Run("redraw F.vrm3", &errors), 0) << ::testing::PrintToString(errors);
  EXPECT_EQ(Run("export F.vrm3 out.tif --resolution 0.25", &errors), 0) << ::testing::PrintToString(errors);
  EXPECT_TRUE(Drawn(Path("out.tif")));
}

// A map of its own database and a map of the default ones; the database moves. Where
// the maps render as the document opens (their images not saved), those renderings are
// the job's: a job whose save would store map 0 failed fails, one that replaces it with
// a map that draws saves, and a run that changes nothing answers. With the images saved,
// map 0 keeps its drawing and no job fails for it.
TEST_F(FailedMapCommand, MapsThatRenderAsTheDocumentOpensAreTheJobs) {
  const struct {
    const char* command;
    int exit;              // images not saved
    int exitSaved;         // images saved: map 0's own layers are drawn again only by redraw
    bool changes;          // the document is saved (with either preference)
    const char* answered;  // in the output of a run that changes nothing
  } rows[] = {
      {"gesture N.vrm3 --select 1 --key right", 1, 0, true, nullptr},
      {"tissot N.vrm3 --select 1", 1, 0, true, nullptr},
      // Edits of the failing map itself.
      {"tissot N.vrm3 --select 0", 1, 0, true, nullptr},
      {"graticule N.vrm3 --select 0 --draw-parallels off", 1, 0, true, nullptr},
      {"redraw N.vrm3", 1, 1, true, nullptr},
      {"databases N.vrm3 --select 0 --remove 0", 0, 0, true, nullptr},
      {"databases N.vrm3 --select 0", 0, 0, false, "my.smsb"},
      {"project-point N.vrm3 --select 1 --latitude 10 --longitude 10", 0, 0, false, "10"},
  };
  for (const bool embeds : {false, true}) {
    SCOPED_TRACE(embeds ? "images saved" : "images not saved");
    ASSERT_EQ(Run(std::string("preferences --save-embeds-images ") + (embeds ? "yes" : "no")), 0);
    fs::remove(Path("N.vrm3"));
    fs::remove(Path("my.smsb"));
    ASSERT_NO_FATAL_FAILURE(MakeMapWithOwnDatabase("N.vrm3", "my.smsb"));
    ASSERT_EQ(Run("new-map N.vrm3 orthographic"), 0);
    fs::rename(Path("my.smsb"), Path("away.smsb"));
    const std::string before = Bytes("N.vrm3");
    for (const auto& row : rows) {
      SCOPED_TRACE(row.command);
      std::ofstream(Path("N.vrm3"), std::ios::binary) << before;
      std::vector<std::string> errors;
      std::string output;
      const int exit = embeds ? row.exitSaved : row.exit;
      EXPECT_EQ(Run(row.command, &errors, &output), exit) << output;
      const bool saved = exit == 0 && row.changes;
      EXPECT_EQ(Bytes("N.vrm3") != before, saved);
      if (exit == 1) {
        EXPECT_EQ(errors, std::vector<std::string>{"Cannot write \"N.vrm3\": Database not available: my.smsb"});
      } else {
        for (const std::string& line : errors) EXPECT_EQ(line.find("Cannot write"), std::string::npos) << line;
      }
      if (!embeds) {
        EXPECT_NE(output.find("ERROR!  Database not available: my.smsb"), std::string::npos) << output;
      }
      if (row.answered) {
        EXPECT_NE(output.find(row.answered), std::string::npos) << output;
        // The failure of map 0 as it opened, said once, as an error.
        const std::vector<std::string> said{"Error: Database not available: my.smsb"};
        EXPECT_EQ(errors, embeds ? std::vector<std::string>{} : said);
      }
      if (saved) {
        // Map 0 draws from the file saved, without the removed database.
        EXPECT_EQ(Run("export N.vrm3 n.tif --resolution 0.25", &errors), 0) << ::testing::PrintToString(errors);
        EXPECT_TRUE(Drawn(Path("n.tif")));
      }
    }
  }
}

// Each failure line names its file: the placed image that moved, and in an application
// session of two documents, each document's own database.
TEST_F(FailedMapCommand, TheLinesNameTheirFiles) {
  {
    SCOPED_TRACE("a placed image that moved");
    ASSERT_EQ(Run("new-map P.vrm3 sinusoidal"), 0);
    fs::rename(PlacedImageFixtures::GrayTIFF("failed-map-placed.tif", 40, 30), Path("placed.tif"));
    ASSERT_EQ(Run("gesture P.vrm3 --drop placed.tif"), 0);
    fs::rename(Path("placed.tif"), Path("moved.tif"));
    const std::string before = Bytes("P.vrm3");
    std::vector<std::string> errors;
    EXPECT_EQ(Run("redraw P.vrm3", &errors), 1);
    EXPECT_EQ(errors, std::vector<std::string>{"Cannot write \"P.vrm3\": No such file or directory (2) (placed.tif)"});
    EXPECT_EQ(Bytes("P.vrm3"), before);
  }
  ASSERT_NO_FATAL_FAILURE(MakeMapWithOwnDatabase("A.vrm3", "mA.smsb"));
  ASSERT_NO_FATAL_FAILURE(MakeMapWithOwnDatabase("B.vrm3", "mB.smsb"));
  fs::rename(Path("mA.smsb"), Path("awayA.smsb"));
  fs::rename(Path("mB.smsb"), Path("awayB.smsb"));
  {
    SCOPED_TRACE("two documents");
    std::ofstream(Path("two")) << "open " << Path("A.vrm3") << "\nopen " << Path("B.vrm3")
                               << "\nselectAll:\nchoose Pseudocylindric > Mollweide\nsave " << Path("B2.vrm3")
                               << "\nclose\nselectAll:\nchoose Pseudocylindric > Mollweide\nsave " << Path("A2.vrm3")
                               << "\n";
    std::vector<std::string> errors;
    EXPECT_EQ(Run("app --commands two", &errors), 1);
    for (const char* said :
         {"B2.vrm3\": Database not available: mB.smsb", "A2.vrm3\": Database not available: mA.smsb"}) {
      const std::string line = "Cannot write \"" + Path("") + said;
      EXPECT_EQ(std::count(errors.begin(), errors.end(), line), 1) << line << ::testing::PrintToString(errors);
    }
    EXPECT_FALSE(fs::exists(Path("A2.vrm3")));
    EXPECT_FALSE(fs::exists(Path("B2.vrm3")));
  }
  {
    // Opened again, a document is the one the next lines act on.
    SCOPED_TRACE("open B, open C, open B");
    fs::rename(Path("awayB.smsb"), Path("mB.smsb"));
    ASSERT_EQ(Run("new-map C.vrm3"), 0);
    ASSERT_EQ(Run("new-map C.vrm3"), 0);
    ASSERT_EQ(Items("B.vrm3"), 1u);
    ASSERT_EQ(Items("C.vrm3"), 2u);
    std::ofstream(Path("again")) << "open " << Path("B.vrm3") << "\nopen " << Path("C.vrm3") << "\nopen "
                                 << Path("B.vrm3") << "\nsave " << Path("X.vrm3") << "\n";
    std::vector<std::string> errors;
    EXPECT_EQ(Run("app --commands again", &errors), 0) << ::testing::PrintToString(errors);
    EXPECT_EQ(Items("X.vrm3"), 1u);
  }
}

// Where maps render as the document opens, a file that fails then is named by every line
// that says the failure: a placed image that moved, a database emptied.
TEST_F(FailedMapCommand, AFileThatFailsAsTheDocumentOpensIsNamed) {
  ASSERT_EQ(Run("preferences --save-embeds-images no"), 0);
  ASSERT_EQ(Run("new-map P.vrm3 sinusoidal"), 0);
  fs::rename(PlacedImageFixtures::GrayTIFF("failed-map-opens.tif", 40, 30), Path("placed.tif"));
  ASSERT_EQ(Run("gesture P.vrm3 --drop placed.tif"), 0);
  fs::rename(Path("placed.tif"), Path("moved.tif"));
  ASSERT_NO_FATAL_FAILURE(MakeMapWithOwnDatabase("E.vrm3", "my.smsb"));
  std::ofstream(Path("my.smsb"), std::ios::trunc);
  const struct {
    const char* doc;
    const char* failure;
  } cases[] = {{"P.vrm3", "No such file or directory (2) (placed.tif)"},
               {"E.vrm3", "Invalid vector database file (my.smsb)"}};
  for (const auto& c : cases) {
    const std::string doc = c.doc, failure = c.failure;
    const std::string before = Bytes(doc);
    const struct {
      std::string command;
      int exit;
      std::string line;
    } rows[] = {
        {"export " + doc + " o.tif --resolution 0.25", 1, "Cannot write \"o.tif\": " + failure},
        {"view " + doc + " o.png", 1, "Cannot write \"o.png\": " + failure},
        {"print " + doc + " --to p.pdf", 1, "Cannot write \"p.pdf\": " + failure},
        {"tissot " + doc + " --select 0", 1, "Cannot write \"" + doc + "\": " + failure},
        {"databases " + doc, 0, "Error: " + failure},
        {"info " + doc + " --at 200,100", 0, "Error: " + failure},
    };
    for (const auto& row : rows) {
      SCOPED_TRACE(row.command);
      std::vector<std::string> errors;
      std::string output;
      EXPECT_EQ(Run(row.command, &errors, &output), row.exit) << output;
      EXPECT_EQ(errors, std::vector<std::string>{row.line});
      EXPECT_EQ(Bytes(doc), before);
    }
    EXPECT_FALSE(fs::exists(Path("o.tif")) || fs::exists(Path("o.png")) || fs::exists(Path("p.pdf")));
  }
}

// A fallback is a warning, no failure: with an auxiliary latitude, ellipsoidal transverse
// Mercator is made by its one spherical aspect, which takes none of the map's parameters,
// so its defaults are taken. Each button saves the map with one line that says so; the
// next export draws it without a word.
TEST_F(FailedMapCommand, TheDefaultsTakenAreAWarning) {
  const std::string warning =
      "Warning: The saved parameters of the projection ellipsoidal transverse Mercator could not be used; its "
      "default parameters were taken.";
  for (const char* latitude : {"conformal", "authalic", "geocentric", "parametric", "rectifying"}) {
    SCOPED_TRACE(latitude);
    fs::remove(Path("tm.vrm3"));
    ASSERT_EQ(Run("new-map tm.vrm3 'ellipsoidal transverse Mercator'"), 0);
    const std::string before = Bytes("tm.vrm3");
    std::vector<std::string> errors;
    std::string output;
    EXPECT_EQ(Run("datum tm.vrm3 --" + std::string(latitude) + "-auxiliary", &errors, &output), 0)
        << ::testing::PrintToString(errors);
    std::vector<std::string> said;  // but the dialog's own question
    for (const std::string& line : errors)
      if (line.rfind("Warning: ", 0) == 0 || line.find("Error") != std::string::npos ||
          line.find("Cannot") != std::string::npos)
        said.push_back(line);
    EXPECT_EQ(said, std::vector<std::string>{warning});
    EXPECT_EQ(output.find("ERROR!"), std::string::npos) << output;
    EXPECT_NE(Bytes("tm.vrm3"), before);
    EXPECT_EQ(Run("export tm.vrm3 t.tif --resolution 0.25", &errors, &output), 0);
    EXPECT_EQ(errors, std::vector<std::string>{});
    EXPECT_EQ(output.find("ERROR!"), std::string::npos) << output;
    EXPECT_TRUE(Drawn(Path("t.tif")));
  }
}

// The frames in the folder: final frames, and temporary frames of the frame given.
std::vector<std::string> Frames(const fs::path& folder, unsigned temporary) {
  std::vector<std::string> frames;
  char name[32];
  std::snprintf(name, sizeof name, "-tempframe-%05u", temporary);
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string file = entry.path().filename().string();
    if (file.find("-frame-") != std::string::npos || file.find(name) != std::string::npos) frames.push_back(file);
  }
  return frames;
}

// A map that fails as the document opens (its layer images not saved, its database
// moved), and a drawing that fails: the selected items' export and the frames' export
// fail with one line each, before anything is written.
TEST_F(FailedMapCommand, ExportsOfMapsThatFailToDraw) {
  MakeMapWithOwnDatabase("N.vrm3", "mycoast.smsb");
  ASSERT_EQ(Run("new-map N.vrm3"), 0);
  ASSERT_EQ(Run("preferences --save-embeds-images no"), 0);
  ASSERT_EQ(Run("tissot N.vrm3 --select 1"), 0);  // saved without its layer images
  fs::create_directories(Path("fr"));
  const std::string frames = "export-frames N.vrm3 --output-folder fr --number-of-frames 2";
  {
    SCOPED_TRACE("a database moved");
    fs::rename(Path("mycoast.smsb"), Path("elsewhere.smsb"));
    std::ofstream(Path("s.tif")) << "kept";
    std::vector<std::string> errors;
    EXPECT_EQ(Run("export-selected N.vrm3 s.tif", &errors), 1);
    EXPECT_EQ(errors, std::vector<std::string>{"Cannot write \"s.tif\": Database not available: mycoast.smsb"});
    EXPECT_EQ(Bytes("s.tif"), "kept");
    EXPECT_EQ(Run(frames, &errors), 1);
    EXPECT_EQ(errors, std::vector<std::string>{"Cannot write \"fr\": Database not available: mycoast.smsb"});
    EXPECT_EQ(Frames(Path("fr"), 1), std::vector<std::string>{});
    fs::rename(Path("elsewhere.smsb"), Path("mycoast.smsb"));
  }
  {
    SCOPED_TRACE("a drawing that fails");
    const std::string broken = "VARMOLT_FAIL_DRAWING='The drawing broke.' ";
    std::vector<std::string> errors;
    EXPECT_EQ(Run("export-selected N.vrm3 s.tif", &errors, nullptr, broken), 1);
    EXPECT_EQ(errors, std::vector<std::string>{"Cannot write \"s.tif\": The drawing broke."});
    EXPECT_EQ(Bytes("s.tif"), "kept");
    EXPECT_EQ(Run(frames + " --yes", &errors, nullptr, broken), 1);
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    EXPECT_EQ(errors[0].rfind("Cannot write \"fr\": ", 0), 0u) << errors[0];
    EXPECT_NE(errors[0].find("The drawing broke."), std::string::npos) << errors[0];
    EXPECT_EQ(Frames(Path("fr"), 1), std::vector<std::string>{});
  }
}

}  // namespace
