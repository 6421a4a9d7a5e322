// varmolt app with a document window: document actions reach the newest window's view,
// a path after an action answers its open panel, and menus print the view's marks and
// enabled states.
#include <fstream>
#include <string>

#include "CommandFolder.h"
#include "Framework/PlacedImageFixtures.h"

namespace {

class AppDocumentActions : public CommandFolder {
 protected:
  AppDocumentActions() : CommandFolder("appdocumentactions") {}
};

// The lines of the menu block that starts with the title line, up to the next block.
std::string MenuBlock(const std::string& output, const std::string& title, int occurrence = 1) {
  std::size_t at = 0;
  for (int n = 0; n < occurrence; ++n) {
    at = output.find("\n" + title + "\n", n ? at + 1 : 0);
    if (at == std::string::npos) return std::string();
  }
  std::size_t end = at + title.size() + 2;
  while (end < output.size() && output.compare(end, 2, "  ") == 0) end = output.find('\n', end) + 1;
  return output.substr(at + 1, end - at - 1);
}

TEST_F(AppDocumentActions, ActionsReachTheWindowAndMenusShowItsStates) {
  const std::string tiff = PlacedImageFixtures::GrayTIFF("appdocumentactions.tif", 8, 6);
  std::ofstream(Path("commands")) << "new\n"
                                     "menu Edit\n"
                                     "menu View\n"
                                     "rulers:\n"
                                     "menu View\n"
                                     "placeImage: "
                                  << tiff
                                  << "\n"
                                     "selectAll:\n"
                                     "menu Edit\n"
                                     "menu Map\n"
                                     "noSuchAction:\n"
                                     "about:\n"
                                     "quit\n";
  std::string output;
  // Fresh preferences: the views' defaults (rulers shown) hold.
  EXPECT_EQ(Varmolt("app --commands '" + Path("commands") + "'", output, "XDG_CONFIG_HOME='" + Path("config") + "' "), 1)
      << output;  // the unknown line
  EXPECT_NE(output.find("varmolt app: unknown command noSuchAction:"), std::string::npos) << output;

  const std::string edit = MenuBlock(output, "Edit"), selected = MenuBlock(output, "Edit", 2);
  EXPECT_NE(edit.find("[ ] (disabled) Cut\n"), std::string::npos) << edit;
  EXPECT_NE(edit.find("[ ] Select All\n"), std::string::npos) << edit;
  EXPECT_NE(selected.find("[ ] Cut\n"), std::string::npos) << selected;
  EXPECT_NE(MenuBlock(output, "View").find("[x] Rulers\n"), std::string::npos) << output;
  EXPECT_NE(MenuBlock(output, "View", 2).find("[ ] Rulers\n"), std::string::npos) << output;
  const std::string map = MenuBlock(output, "Map");
  EXPECT_NE(map.find("[ ] Add Layer to Placed Image...\n"), std::string::npos) << map;
  EXPECT_NE(map.find("[ ] (disabled) Tissot Indicatrices\n"), std::string::npos) << map;
}

}  // namespace
