// varmolt app's choose lines, run as the user runs them: items of the projection,
// Scripts, File, Test and Window menus chosen by their paths through the submenus, on
// a document with one map (no databases).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "DocumentCommands.h"
#include "File.h"
#include "ScratchFolderFixture.h"
#include "Framework/NewMapFixtures.h"
#include "MapSettings.h"
#include "Model.h"
#include "Platform.h"
#include "SettingsFiles.h"
#include "ShellCommand.h"
#include "SpecialFolders.h"
#include "VrmDocument.h"
#include "VrmDocumentFile.h"

namespace fs = std::filesystem;

namespace {

// Runs the varmolt program as a child process on a document with one map and checks its menus by
// exit status, printed text and the documents it saves. Each test hands App a list of command
// lines; App writes them to a file, runs the program on it and returns both output streams as one
// string. Items and Projection then reload the saved documents in the test's own process. SetUp
// writes map.vrm3 before each test, and tests that need the Scripts or Test menu create their
// SettingsFiles before calling App.
class MenuChoice : public ScratchFolderUI {
 protected:
  MenuChoice() : ScratchFolderUI("menuchoice") {}
  void SetUp() override {
    ScratchFolderUI::SetUp();
    // A fatal failure here makes gtest skip the test body, so no test runs without map.vrm3.
    ASSERT_EQ(
        DocumentCommands::NewMap(UTF8String(Path("map.vrm3")), UTF8String("sinusoidal"), &Platform::RunMainLoopFor), 0);
  }
  std::string Path(const std::string& name) const { return (fFolder / name).string(); }
  // The program fed these lines; its exit status, what it printed on both streams.
  int App(const std::string& lines, std::string& output) const {
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // program reads it. The lines must end in a newline, or "quit" would join the last command.
    std::ofstream(Path("commands")) << lines << "quit\n";
    // Found beside the running test binary, whatever the working directory is.
    const std::string program = (fs::read_symlink("/proc/self/exe").parent_path() / "varmolt").string();
    return RunCommand("CI=1 '" + program + "' app --commands '" + Path("commands") + "' 2>&1", &output);
  }
  // The page items of a saved document, and the projection of its front one.
  static std::size_t Items(const std::string& path) {
    const auto model = VrmDocumentUtils::ReconstituteDocumentFromFile(UTF8String(path));
    // A document that cannot be read counts as 0 items, so a save that failed shows up as a wrong
    // count.
    return model ? VrmDocumentUtils::GetEnclosingGroupOf(model)->Children() : 0;
  }
  static std::string Projection(const std::string& path) {
    const auto model = VrmDocumentUtils::ReconstituteDocumentFromFile(UTF8String(path));
    if (!model) return std::string();
    const auto map = QueryInterface<MapSettings::Class>(VrmDocumentUtils::GetEnclosingGroupOf(model)->GetChild(0));
    // An unreadable document or a front item that is not a map gives an empty string, which equals
    // no projection name.
    return map ? boost::any_cast<UTF8String>(map->Get(MapSettings::Projection)).Units() : std::string();
  }
  static bool Has(const std::string& output, const std::string& text) { return output.find(text) != std::string::npos; }

  // As a member it is constructed before SetUp runs, so the map made there already has no
  // databases.
  ScopedEmptyDefaultDatabases fNoDatabases;
};

TEST_F(MenuChoice, ProjectionItemsChangeTheSelectedMapsAndOthersFailNamingWhy) {
  std::string out;
  // The first Mollweide line comes before selectAll: and is reported as disabled; the same line
  // after it works. A failed line does not stop the later ones, but the exit status is then 1. The
  // Eckert IV line has uneven spaces around ">" on purpose.
  EXPECT_EQ(App("open " + Path("map.vrm3") +
                    "\n"
                    "choose Pseudocylindric > Mollweide\n"
                    "selectAll:\n"
                    "choose Pseudocylindric > Mollweide\n"
                    "save " + Path("mollweide.vrm3") +
                    "\n"
                    "choose  Pseudocylindric>Eckert >  IV \n"
                    "save " + Path("eckert.vrm3") +
                    "\n"
                    "choose Pseudocylindric > Eckert\n"
                    "choose Pseudocylindric > Eckert > IX\n"
                    "choose Pseudocylindric > Mollweide > I\n"
                    "choose Atlas > Mollweide\n"
                    "choose Pseudocylindric\n"
                    "choose Scripts > t.lua\n"
                    "choose Test > Add Test Page Items\n",
                out),
            1);
  EXPECT_EQ(Projection(Path("mollweide.vrm3")), "Mollweide") << out;
  EXPECT_EQ(Projection(Path("eckert.vrm3")), "Eckert IV") << out;
  // The newline ending each text pins the end of the message: without it, "no menu Test" would
  // also match a longer menu name.
  for (const char* message :
       {"varmolt app: Pseudocylindric > Mollweide is disabled\n",
        "varmolt app: Pseudocylindric > Eckert is a submenu\n", "varmolt app: no item IX in Pseudocylindric > Eckert\n",
        "varmolt app: Pseudocylindric > Mollweide has no submenu\n", "varmolt app: no menu Atlas\n",
        "varmolt app: choose needs MENU > ITEM\n",
        // The Scripts and Test menus are not in the menu bar without their special settings.
        "varmolt app: no menu Scripts\n", "varmolt app: no menu Test\n"})
    EXPECT_TRUE(Has(out, message)) << message << out;
}

TEST_F(MenuChoice, TheScriptsMenuRunsAScriptOnTheNewestWindow) {
  SettingsFiles settings("<specialsettings><menu show_script_menu='yes' /></specialsettings>", "");
  // The program must resolve this to the same folder, or t is missing from its menu.
  const fs::path scripts(File::GetSpecialFolder(File::kUserScriptsFolder).Units());
  fs::create_directories(scripts);
  std::ofstream(scripts / "t.lua") << "document.get():place_label('x')\n";
  std::string out;
  // The first choice is made with no document open. Later map.vrm3 is opened after the new
  // document, so a label in labelled.vrm3 shows that the script ran on the newest window and had
  // finished before the save. The menu lists the item as t, and t.lua chooses it too.
  EXPECT_EQ(App("choose Scripts > t\n"
                "new\n"
                "open " + Path("map.vrm3") +
                    "\n"
                    "menu Scripts\n"
                    "choose Scripts > t.lua\n"
                    "save " + Path("labelled.vrm3") +
                    "\n"
                    "choose Scripts > Cancel script\n"
                    "choose Scripts > u\n",
                out),
            1);
  fs::remove_all(scripts);
  // One text over three lines also checks the order of the items.
  EXPECT_TRUE(Has(out, "Scripts\n  [ ] (disabled) Cancel script\n  -\n  [ ] t\n")) << out;
  EXPECT_EQ(Items(Path("labelled.vrm3")), 2u) << out;  // the map and the label
  // Without a document window nothing takes the item; no script runs when the line ends.
  EXPECT_TRUE(Has(out, "varmolt app: nothing here answers Scripts > t\n")) << out;
  EXPECT_TRUE(Has(out, "varmolt app: Scripts > Cancel script is disabled\n")) << out;
  EXPECT_TRUE(Has(out, "varmolt app: no item u in Scripts\n")) << out;
}

// Page Setup, Export Database, the developer actions and the panels, with the enabled
// states their menus show.
TEST_F(MenuChoice, DocumentDeveloperAndPanelItems) {
  SettingsFiles settings("<specialsettings><menu show_test_menu='yes' /></specialsettings>", "");
  std::string out;
  // Three lines fail and give status 1: Revert to Saved, Join Selected Paths and the first Copy
  // Info Panel. The Window menu is printed before and after Info Panel is chosen, so the output
  // holds both states of Copy Info Panel.
  EXPECT_EQ(App("open " + Path("map.vrm3") +
                    "\n"
                    "menu File\n"
                    "choose File > Page Setup...\n"
                    "choose File > Export Database...\n"
                    "choose File > Revert to Saved\n"
                    "menu Test\n"
                    "choose Test > Join Selected Paths\n"
                    "choose Test > Add Test Page Items\n"
                    "save " + Path("test-items.vrm3") +
                    "\n"
                    "menu Window\n"
                    "choose Window > Copy Info Panel\n"
                    "choose Window > Info Panel\n"
                    "menu Window\n"
                    "choose Window > Copy Info Panel\n",
                out),
            1);
  // The last text can match only the second Window listing, since the first shows Copy Info Panel
  // as disabled.
  for (const char* text : {"  [ ] Export Database...\n", "  [ ] Page Setup...\n", "  [ ] (disabled) Revert to Saved\n",
                           "Page Setup: a4, 100 %\n", "Make a document with one placed image to reproject",
                           "varmolt app: File > Revert to Saved is disabled\n",
                           "  [ ] Distortion Test Maps\n    [ ] sinusoidal\n", "    [ ] Mercator (variant 1)\n",
                           "  [ ] Add Test Page Items\n", "  [ ] (disabled) Join Selected Paths\n",
                           "varmolt app: Test > Join Selected Paths is disabled\n",
                           "  [ ] (disabled) Copy Info Panel\n", "varmolt app: Window > Copy Info Panel is disabled\n",
                           "  [ ] Info Panel\n  [ ] Copy Info Panel\n"})
    EXPECT_TRUE(Has(out, text)) << text << "\n" << out;
  // The map alone would count 1.
  EXPECT_GT(Items(Path("test-items.vrm3")), 1u) << out;
  // The second Copy Info Panel ran: only the first one failed.
  EXPECT_EQ(out.find("Copy Info Panel is disabled"), out.rfind("Copy Info Panel is disabled"));
}

}  // namespace
