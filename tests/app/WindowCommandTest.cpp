// varmolt window DOC OUT.png, run as the user runs it.
#include <filesystem>
#include <string>

#include "CommandFolder.h"
#include "DocumentController.h"
#include "VrmDocument.h"
#include "VrmDocumentFile.h"

namespace fs = std::filesystem;

namespace {

class WindowCommand : public CommandFolder {
 protected:
  WindowCommand() : CommandFolder("windowcommand") {}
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
