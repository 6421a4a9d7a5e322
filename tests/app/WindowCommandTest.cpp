// varmolt window DOC OUT.png, run as the user runs it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "DocumentController.h"
#include "ShellCommand.h"
#include "VrmDocument.h"
#include "VrmDocumentFile.h"

namespace fs = std::filesystem;

namespace {

class WindowCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    fFolder = fs::temp_directory_path() / ("windowcommand-" + std::to_string(getpid()));
    fs::create_directories(fFolder);
  }
  void TearDown() override { fs::remove_all(fFolder); }

  std::string Path(const std::string& name) const { return (fFolder / name).string(); }
  int Varmolt(const std::string& arguments, std::string& output) const {
    const std::string program = (fs::read_symlink("/proc/self/exe").parent_path() / "varmolt").string();
    return RunCommand("CI=1 '" + program + "' " + arguments + " 2>&1", &output);
  }
  // Width and height from a PNG's header; 0, 0 when it is none.
  std::pair<unsigned, unsigned> PNGSize(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.size() < 24 || b.compare(1, 3, "PNG") != 0) return {0, 0};
    auto word = [&](size_t at) {
      return unsigned((unsigned char)b[at]) << 24 | unsigned((unsigned char)b[at + 1]) << 16 |
             unsigned((unsigned char)b[at + 2]) << 8 | unsigned((unsigned char)b[at + 3]);
    };
    return {word(16), word(20)};
  }

  fs::path fFolder;
};

TEST_F(WindowCommand, WritesTheWindowAndRefusesBadOptions) {
  std::string output;
  const std::string doc = "'" + Path("page.vrm3") + "'", png = "'" + Path("w.png") + "'";
  {
    const auto model = VrmDocumentUtils::MakeNewDocument(Vector2(300, 200));
    ASSERT_TRUE(DocumentController(model).DoDocumentSize(Vector2(300, 200)));
    ASSERT_TRUE(VrmDocumentUtils::PersistDocumentToFile(model, UTF8String(Path("page.vrm3"))));
  }
  ASSERT_EQ(Varmolt("window " + doc + " " + png + " --size 400\u00d7300 --page-boundaries on --rulers off", output), 0)
      << output;
  EXPECT_EQ(PNGSize(Path("w.png")), std::make_pair(400u, 300u));

  const struct {
    const char* arguments;
    int status;
    const char* message;
  } refused[] = {
      {" --size 50x50", 2, "bad value 50x50 for --size"},
      {" --center 1/2", 2, "bad value 1/2 for --center"},
      {" --zoom 0.3", 1, "0.3 is not one of the view's zoom steps."},
  };
  for (const auto& c : refused) {
    EXPECT_EQ(Varmolt("window " + doc + " '" + Path("r.png") + "'" + c.arguments, output), c.status) << c.arguments;
    EXPECT_NE(output.find(c.message), std::string::npos) << output;
  }
  EXPECT_FALSE(fs::exists(Path("r.png")));
}

}  // namespace
