// varmolt preferences, varmolt info and the navigator's picture, run as the user runs
// them, each run with preferences of the test's own.
#include <cstdlib>
#include <string>

#include "CommandFolder.h"
#include "MapPageItemWait.h"
#include "Model.h"
#include "MyDocumentView.h"
#include "Platform.h"
#include "VrmDocument.h"
#include "VrmDocumentFile.h"
#include "VrmDocumentView.h"
#include "VrmPageItem.h"

namespace {

// Each run is a separate process, so a test sees stored preferences only by running the program
// again and reading what it prints; runs within one test share the same config folder.
class PanelCommands : public CommandFolder {
 protected:
  PanelCommands() : CommandFolder("panelcommands") {}
  // The program with the test's preferences folder and the build's databases.
  int Run(const std::string& arguments, std::string& output) const {
    // getenv returns null when the variable is unset, and appending null to a std::string is
    // undefined, hence the test on dirs below. The build's folder goes first in the list, so it
    // takes precedence over the inherited ones.
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    return Varmolt(arguments, output,
                   "XDG_CONFIG_HOME='" + Path("config") + "' XDG_DATA_DIRS='" + VARMOLT_SHARE_DIR +
                       (dirs ? std::string(":") + dirs : std::string()) + "' ");
  }
  // Returns the first line beginning with start, without its newline, or an empty string if there
  // is none. For "a: 1\nunit: mm\n" and "unit:", at is 4 and the next newline is at 13, so 13 - 4
  // - 1 = 8 characters are taken: "unit: mm".
  static std::string Line(const std::string& text, const std::string& start) {
    const std::size_t at = text.find("\n" + start);
    // The first line has no newline before it, so the search above cannot find it and it is tested
    // here.
    if (at == std::string::npos) return text.rfind(start, 0) == 0 ? text.substr(0, text.find('\n')) : "";
    // With no closing newline, find gives npos and the oversized count makes substr stop at the
    // end of the text.
    return text.substr(at + 1, text.find('\n', at + 1) - at - 1);
  }
};

TEST_F(PanelCommands, PreferencesAreSetAsTheWindowSetsThemOrRefused) {
  std::string out;
  ASSERT_EQ(Run("preferences", out), 0) << out;
  EXPECT_EQ(Line(out, "undo-steps:"), "undo-steps: 20");
  EXPECT_EQ(Line(out, "unit:"), "unit: mm");

  // The second row pairs a valid unit with an invalid step count: the unit must still read mm
  // afterwards, which shows that one bad option keeps the whole run from storing anything.
  const struct {
    const char* arguments;
    int status;
    const char* message;
  } refused[] = {
      {"--tile-cache-megabytes 9", 2, "Tile cache size must be between 10 and 16384 megabytes."},
      {"--undo-steps 0 --unit inches", 2, "Undo steps must be greater than or equal to 1."},
      {"--resolution default --custom-resolution 0.1", 2, "Custom display resolution must be between"},
      {"--unit furlongs", 2, "--unit: \"furlongs\" is not mm, cm, inches or points"},
      {"--temp-folder /no/such/folder", 2, "is not a folder"},
  };
  for (const auto& c : refused) {
    EXPECT_EQ(Run(std::string("preferences ") + c.arguments, out), c.status) << c.arguments;
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
  }
  ASSERT_EQ(Run("preferences", out), 0);
  EXPECT_EQ(Line(out, "unit:"), "unit: mm");  // nothing of the refused runs stored
  EXPECT_EQ(Line(out, "tile-cache-megabytes:"), "tile-cache-megabytes: 200");

  ASSERT_EQ(Run("preferences --unit inches --undo-steps 5 --resolution default --temp-folder " + Path(""), out), 0)
      << out;
  ASSERT_EQ(Run("preferences", out), 0);
  EXPECT_EQ(Line(out, "unit:"), "unit: inches");
  EXPECT_EQ(Line(out, "undo-steps:"), "undo-steps: 5");
  EXPECT_EQ(Line(out, "resolution:"), "resolution: default");
  EXPECT_EQ(Line(out, "temp-folder:"), "temp-folder: custom");
}

TEST_F(PanelCommands, InfoPrintsWhatThePointerWouldShowAndTheNavigatorIsDrawn) {
  std::string out;
  const std::string doc = "'" + Path("Map.vrm3") + "'";
  ASSERT_EQ(Run("new-map " + doc, out), 0) << out;

  // What the map itself answers there, at zoom 1.
  const auto model = VrmDocumentUtils::ReconstituteDocumentFromFile(UTF8String(Path("Map.vrm3")));
  ASSERT_TRUE(model);
  // The expected text is read from the model only after this wait has succeeded.
  ASSERT_TRUE(MapPageItemWait::UntilNoItemRenders(model, &Platform::RunMainLoopFor, 600));
  const auto group = VrmDocumentUtils::GetEnclosingGroupOf(model);
  ASSERT_TRUE(group && group->Children() > 0);
  const auto item = QueryInterface<IVrmPageItem>(group->GetChild(0));
  const Rect2 r = item->GetDrawRect();
  // Off centre by different amounts in x and y: a rectangle from 0,0 to 100,80 gives 57,35.
  const Vector2 at((r.x0 + r.x1) / 2 + 7, (r.y0 + r.y1) / 2 - 5);
  const Vector2 page = QueryInterface<IVrmDocument>(model->GetRootObject())->GetSize();
  const GraphicsMatrix toView = Platform::ComputeDocumentViewLayout(page, 1, 1, 1).documentToView;
  // The item is asked in view coordinates, so the page point goes through the same matrix that is
  // passed along with it.
  const std::string expected = item->GetInfoPanelContentFor(toView.Apply(at), toView).Units();
  // An empty string is found in any text, which would make the searches below meaningless.
  EXPECT_FALSE(expected.empty());

  const std::string point = std::to_string(at.x) + "," + std::to_string(at.y);
  ASSERT_EQ(Run("info " + doc + " --at " + point, out), 0) << out;
  EXPECT_NE(out.find(expected + "\n"), std::string::npos) << out << "\nexpected:\n" << expected;
  // A point far off the page still succeeds and prints something, but not the item's text.
  ASSERT_EQ(Run("info " + doc + " --at -500,-500", out), 0) << out;
  EXPECT_EQ(out.substr(out.size() - 1), "\n");
  EXPECT_EQ(out.find(expected), std::string::npos);
  EXPECT_EQ(Run("info " + doc + " --at 3", out), 2);

  ASSERT_EQ(Run("window " + doc + " '" + Path("w.png") + "' --size 300x200 --navigator '" + Path("n.png") + "'", out),
            0)
      << out;
  // Without --navigator-size the picture is 200x200, whatever the window's --size.
  EXPECT_EQ(PNGSize(Path("n.png")), std::make_pair(200u, 200u));
  ASSERT_EQ(Run("window " + doc + " '" + Path("w.png") + "' --navigator '" + Path("m.png") +
                    "' --navigator-size 120x90",
                out),
            0)
      << out;
  EXPECT_EQ(PNGSize(Path("m.png")), std::make_pair(120u, 90u));
  EXPECT_EQ(Run("window " + doc + " '" + Path("w.png") + "' --navigator-size 5x5", out), 2);
}

}  // namespace
