// Documents damaged on disk, opened as the user opens them: a stored layer image with
// no samples, and a label whose text is no UTF-8.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "CommandFolder.h"
#include "Preferences.h"
#include "ScopedEnv.h"

namespace {

class DamagedDocumentCommand : public CommandFolder {
 protected:
  DamagedDocumentCommand() : CommandFolder("damaged-document") {}

  // The program with its own preferences: documents saved uncompressed, so that one
  // byte of them can be changed, with their layer images or without.
  int Run(const std::string& arguments, std::string& output) const {
    return Varmolt(arguments, output, "XDG_CONFIG_HOME='" + Path("config") + "' ");
  }
  void SaveUncompressed(bool embedImages) const {
    const ScopedEnv config("XDG_CONFIG_HOME", Path("config").c_str());
    auto store = std::make_shared<PreferenceStore>();
    store->Set<bool>("saveCompressed2", false);
    store->Set<bool>("saveEmbedsImages", embedImages);
    std::filesystem::create_directories(std::filesystem::path(Preferences::DefaultFilename().Units()).parent_path());
    Preferences::WriteToFile(store, Preferences::DefaultFilename());
  }
  // A document holding a label, saved by a script.
  void MakeLabel(const std::string& text) const {
    std::ofstream(Path("label.lua")) << "local d = document.get()\nd:place_label('" << text
                                     << "')\nwhile d:is_drawing() do end\n";
    std::string output;
    ASSERT_EQ(Run("script '" + Path("doc.vrm3") + "' '" + Path("label.lua") + "'", output), 0) << output;
  }
  std::string Bytes() const {
    std::ifstream in(Path("doc.vrm3"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  void Put(const std::string& bytes) const { std::ofstream(Path("doc.vrm3"), std::ios::binary) << bytes; }
  static std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
};

// One byte: the stored image's samples per pixel become 0. One error, a failure, no
// assertion, and neither file changed or made.
TEST_F(DamagedDocumentCommand, ALayerImageWithoutSamples) {
  SaveUncompressed(true);
  MakeLabel("abc");
  std::string bytes = Bytes();
  // The image stream's version 3.0.0.1, bytes per sample 1, samples per pixel 4.
  const std::string header("\x11\x00\x01\x00\x00\x03\x06\x00\x01\x06\x00\x04", 12);
  const std::size_t at = bytes.find(header);
  ASSERT_NE(at, std::string::npos);
  ASSERT_EQ(bytes.find(header, at + 1), std::string::npos);
  bytes[at + header.size() - 1] = 0;
  Put(bytes);
  std::string output;
  EXPECT_EQ(Run("save-as '" + Path("doc.vrm3") + "' '" + Path("out.vrm3") + "'", output), 1);
  // One error, shown as the main loop shows it (and echoed as posted).
  EXPECT_EQ(Count(output, "Error: "), 1u) << output;
  EXPECT_NE(output.find("Error: The image's attributes are not supported"), std::string::npos) << output;
  EXPECT_EQ(output.find("Assertion failed"), std::string::npos) << output;
  EXPECT_EQ(Bytes(), bytes);
  EXPECT_FALSE(std::filesystem::exists(Path("out.vrm3")));
}

// A label whose bytes were damaged after it was saved: drawn with replacement
// characters, never an assertion.
TEST_F(DamagedDocumentCommand, ALabelThatIsNoUTF8) {
  SaveUncompressed(false);  // the label is drawn again when the document opens
  MakeLabel("abcd");
  std::string bytes = Bytes();
  const std::size_t at = bytes.find("abcd");
  ASSERT_NE(at, std::string::npos);
  ASSERT_EQ(bytes.find("abcd", at + 1), std::string::npos);
  bytes.replace(at, 4, "\xff\xef\xbf\xbf", 4);  // no UTF-8, and a noncharacter
  Put(bytes);
  std::string output;
  EXPECT_EQ(Run("view '" + Path("doc.vrm3") + "' '" + Path("doc.png") + "'", output), 0) << output;
  EXPECT_EQ(output.find("Assertion failed"), std::string::npos) << output;
  EXPECT_NE(PNGSize(Path("doc.png")).first, 0u);
}

}  // namespace
