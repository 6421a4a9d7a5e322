// varmolt script DOC FILE.lua, run as the user runs it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "MapPageItem.h"
#include "Model.h"
#include "ShellCommand.h"
#include "VrmDocument.h"
#include "VrmDocumentFile.h"
#include "VrmPageItem.h"

namespace fs = std::filesystem;

namespace {

// Each test works in a folder of its own that starts empty, so the first Varmolt call of a test
// finds no doc.vrm3. Later calls in the same test work on the file the earlier ones left.
class ScriptCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time apart. Tests within one
    // process reuse the name, which works because TearDown removes the folder between them.
    fFolder = fs::temp_directory_path() / ("scriptcommand-" + std::to_string(getpid()));
    fs::create_directories(fFolder);
  }
  void TearDown() override { fs::remove_all(fFolder); }

  std::string Path(const std::string& name) const { return (fFolder / name).string(); }
  std::string Write(const std::string& name, const std::string& source) const {
    // The unnamed stream is closed at the end of this statement, so the whole script is on disk
    // before a program reads it. An existing file of that name is replaced.
    std::ofstream(Path(name)) << source;
    return Path(name);
  }
  static std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The program beside the test binary; its exit status, and what it printed.
  // prefix: what runs the program (say, a timeout).
  int Varmolt(const std::string& script, std::string& output, const std::string& prefix = "") const {
    // Found through the running binary's own link, so the working directory doesn't matter.
    const std::string program = (fs::read_symlink("/proc/self/exe").parent_path() / "varmolt").string();
    // The single quotes keep paths with spaces whole. CI=1 stands before prefix, so a timeout
    // there passes it on to the program. Error messages join the output, where the tests look for
    // them.
    return RunCommand("CI=1 " + prefix + "'" + program + "' script '" + Path("doc.vrm3") + "' '" + script + "' 2>&1",
                      &output);
  }

  fs::path fFolder;
};

TEST_F(ScriptCommand, PlacesMapsThatTheDocumentKeeps) {
  std::string output;
  const std::string places = Write("places.lua",
                                   "local d = document.get()\n"
                                   "d:place_test_map(1, 'sinusoidal', 0)\n"
                                   "d:place_test_map(2, 'sinusoidal', 0)\n"
                                   "local front = d:get_page_items()[1]\n"
                                   "local x0, y0 = front:get_draw_rect()\n"
                                   "front:translate(100 - x0, 600 - y0)\n");
  ASSERT_EQ(Varmolt(places, output), 0) << output;
  const std::shared_ptr<Model> model = VrmDocumentUtils::ReconstituteDocumentFromFile(UTF8String(Path("doc.vrm3")));
  ASSERT_TRUE(model);
  std::vector<std::shared_ptr<ModelObject>> children;
  VrmDocumentUtils::GetEnclosingGroupOf(model)->GetAllChildren(children);
  // Stops the test here on a wrong count, since children[0] is read below.
  ASSERT_EQ(children.size(), 2u);
  for (const auto& child : children) EXPECT_TRUE(std::dynamic_pointer_cast<MapPageItem>(child));
  // Lua counts from 1, so the script's get_page_items()[1] is children[0] here. Moving it by 100 -
  // x0 and 600 - y0 puts its corner at (100, 600) wherever it was placed.
  const Rect2 moved = QueryInterface<IVrmPageItem>(children[0])->GetDrawRect();
  EXPECT_NEAR(moved.x0, 100, 1e-9);
  EXPECT_NEAR(moved.y0, 600, 1e-9);
}

// A syntax error, a failing call, a refused argument or Ctrl-C: the reason printed, the
// file untouched.
TEST_F(ScriptCommand, SavesNothingAfterAFailure) {
  std::string output;
  // A run that succeeds comes first, so there are saved bytes for each failure to leave unchanged.
  ASSERT_EQ(Varmolt(Write("places.lua", "document.get():place_label('first')"), output), 0) << output;
  const std::string saved = Bytes(Path("doc.vrm3"));
  const struct {
    // Each script asks for a label before its error, so a save after the failure would change the
    // file.
    const char* source;
    const char* printed;
  } failures[] = {{"document.get():place_label('x')\nlocal = 1", "bad.lua:2:"},
                  {"document.get():place_label('x')\ndocument.get():set_size(1, 1)", "required minimum"},
                  // A label that is no UTF-8 is refused before it is drawn.
                  {"document.get():place_label('x')\ndocument.get():place_label('ok\\255')",
                   "bad argument #1 to 'place_label' (UTF-8 text expected)"}};
  for (const auto& k : failures) {
    EXPECT_EQ(Varmolt(Write("bad.lua", k.source), output), 1) << output;
    EXPECT_NE(output.find(k.printed), std::string::npos) << output;
    EXPECT_EQ(output.find("Assertion failed"), std::string::npos) << output;
    EXPECT_EQ(Bytes(Path("doc.vrm3")), saved) << k.source;
  }
  // It ends even a loop that calls nothing; nothing is saved.
  EXPECT_EQ(Varmolt(Write("bad.lua", "document.get():place_label('x')\nwhile true do end"), output,
                    "timeout --preserve-status -s INT 2 "),
            130)
      << output;
  // The expected 130 is 128 plus SIGINT's number, 2; without --preserve-status, timeout would
  // report 124 instead.
  EXPECT_EQ(Bytes(Path("doc.vrm3")), saved);
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(fFolder)) files.push_back(entry.path().filename().string());
  // A directory is listed in no particular order, so the names are sorted before the comparison.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"bad.lua", "doc.vrm3", "places.lua"}));  // no temporaries left
}

}  // namespace
