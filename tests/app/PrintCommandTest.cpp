// varmolt print and the document lines of varmolt app, run as the user runs them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "DocumentFileHandler.h"
#include "Model.h"
#include "ModelTransaction.h"
#include "ShellCommand.h"
#include "VrmDocument.h"

namespace fs = std::filesystem;

namespace {

// Runs the built varmolt program through a shell and judges it by exit status, printed text and
// the files it leaves. The fixture gives each test a fresh folder holding a saved document and a
// fake lp script, which goes first on PATH so that no real printer is used. A test passes
// arguments to Varmolt, then reads back the PDF or what lp recorded. Statuses are compared
// exactly: 2 for arguments that are refused, 1 for work that fails.
std::string Contents(const std::string& path) {
  // A file that cannot be opened reads as an empty string, so a missing lp.args fails the
  // comparison with the expected arguments.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class PrintCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running at the same time out of each other's folders.
    fFolder = fs::temp_directory_path() / ("printcommand-" + std::to_string(getpid()));
    fs::create_directories(fFolder / "bin");
    // An empty document of 1000 x 800 points.
    const auto model = VrmDocumentUtils::MakeNewDocument(Vector2());
    model->GetTransactionManager()->BeginTransaction();
    std::dynamic_pointer_cast<IVrmDocument>(model->GetRootObject())->SetSize(Vector2(1000, 800));
    model->GetTransactionManager()->EndTransaction();
    auto handler =
        std::make_shared<DocumentFileHandler>(model, DocumentFileHandler::kDocument, UTF8String(), false);
    handler->SaveAs(UTF8String(Path("doc.vrm3")), DocumentFileHandler::kDocument);
    // A recording lp: its arguments one a line, and a copy of the file it was given.
    WriteLp(0);
  }
  void TearDown() override { fs::remove_all(fFolder); }

  void WriteLp(int status) const {
    const std::string lp = (fFolder / "bin" / "lp").string();
    // The stream is a temporary, so the script is flushed and closed before chmod and before
    // anything runs it. The empty for loop leaves the last argument in $last. The PDF is copied
    // because the caller may delete its own file once lp returns.
    std::ofstream(lp) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << Path("lp.args") << "'\n"
                      << "for last; do :; done\ncp \"$last\" '" << Path("lp.pdf") << "'\nexit " << status << "\n";
    chmod(lp.c_str(), 0755);
  }
  std::string Path(const std::string& name) const { return (fFolder / name).string(); }
  // The link leads to the running test binary, so varmolt must be in the same directory.
  std::string Program() const { return (fs::read_symlink("/proc/self/exe").parent_path() / "varmolt").string(); }
  // The arguments reach the shell as they are, so callers quote paths and names themselves.
  // Standard error is merged into output, which lets tests search messages from either stream.
  int Varmolt(const std::string& arguments, std::string& output) const {
    return RunCommand("CI=1 PATH='" + (fFolder / "bin").string() + "':\"$PATH\" '" + Program() + "' " + arguments +
                          " 2>&1",
                      &output);
  }
  // pdfinfo's page count and page size line of a PDF.
  std::string PagesAndSize(const std::string& pdf) const {
    std::string info, out;
    // This text matches no expected value, so an absent or unreadable PDF fails the comparison and
    // shows why.
    if (RunCommand("pdfinfo '" + pdf + "'", &info) != 0) return "no PDF";
    for (const char* key : {"Pages:", "Page size:"}) {
      const std::size_t at = info.find(key);
      if (at == std::string::npos) continue;
      std::string line = info.substr(at, info.find('\n', at) - at);
      // Cuts the padding after the colon: "Pages:" followed by spaces and 2 becomes "Pages:2".
      line.erase(line.find(':') + 1, line.find_first_not_of(' ', line.find(':') + 1) - line.find(':') - 1);
      out += line + ";";
    }
    return out;
  }

  fs::path fFolder;
};

}  // namespace

TEST_F(PrintCommand, PaperAndScaleChooseTheSheets) {
  struct Case {
    const char* options;
    const char* expected;
  };
  // Pages are columns times rows of the usable area, which is 36 points less than the paper each
  // way. On A4, 1000 points need two widths of 559 and 800 fit in one height of 806, so 2 pages.
  // Letter needs 2 x 2. At 50 percent, 500 x 400 fits one letter sheet. At 200 percent, 2000 x
  // 1600 on sheets of 1000 x 1000 gives 2 x 2.
  const Case cases[] = {
      {"", "Pages:2;Page size:595.276 x 841.89 pts (A4);"},         // 559 x 806 points a sheet
      {"--paper letter", "Pages:4;Page size:612 x 792 pts (letter);"},  // 576 x 756
      {"--paper letter --scale 50", "Pages:1;Page size:612 x 792 pts (letter);"},
      {"--scale 200 --paper 1036x1036", "Pages:4;Page size:1036 x 1036 pts;"},
  };
  for (const Case& c : cases) {
    std::string output;
    // Without this, a run that wrote nothing could pass on the PDF of the case before.
    fs::remove(Path("out.pdf"));
    ASSERT_EQ(Varmolt("print '" + Path("doc.vrm3") + "' --to '" + Path("out.pdf") + "' " + c.options, output), 0)
        << c.options << ": " << output;
    EXPECT_EQ(PagesAndSize(Path("out.pdf")), c.expected) << c.options;
    EXPECT_EQ(RunCommand("qpdf --check '" + Path("out.pdf") + "' >/dev/null 2>&1"), 0) << c.options;
  }
  EXPECT_FALSE(fs::exists(Path("lp.args")));
}

TEST_F(PrintCommand, PrinterGetsThePDFThroughLp) {
  std::string output;
  ASSERT_EQ(Varmolt("print '" + Path("doc.vrm3") + "' --to '" + Path("out.pdf") + "' --printer X", output), 0)
      << output;
  EXPECT_EQ(Contents(Path("lp.args")), "-d\nX\n" + Path("out.pdf") + "\n");
  EXPECT_EQ(Contents(Path("lp.pdf")), Contents(Path("out.pdf")));

  // Without --to the PDF is spooled through a temporary file that goes afterwards.
  ASSERT_EQ(Varmolt("print '" + Path("doc.vrm3") + "' --printer 'Office Printer'", output), 0) << output;
  const std::string args = Contents(Path("lp.args"));
  // The prefix is 3 characters for "-d" and 15 for the name, newlines included. The name on one
  // line shows that its space did not split it into two arguments. Stopping here on a mismatch
  // also keeps the substr below from starting past the end.
  ASSERT_EQ(args.compare(0, 18, "-d\nOffice Printer\n"), 0) << args;
  // Skips the 18 characters of prefix and drops the final newline, which leaves the path of the
  // spooled file.
  EXPECT_FALSE(fs::exists(args.substr(18, args.size() - 19)));
  EXPECT_EQ(PagesAndSize(Path("lp.pdf")), "Pages:2;Page size:595.276 x 841.89 pts (A4);");

  // An empty name, as an unset variable gives, is no printer: nothing is rendered or printed.
  fs::remove(Path("lp.args"));
  // Once without --to and once with it, since a usable output path must not rescue the empty
  // printer name.
  for (const std::string& to : {std::string(), " --to '" + Path("empty.pdf") + "'"}) {
    EXPECT_EQ(Varmolt("print '" + Path("doc.vrm3") + "' --printer ''" + to, output), 2) << output;
    EXPECT_NE(output.find("varmolt print: --printer needs a printer name\n"), std::string::npos) << output;
  }
  EXPECT_FALSE(fs::exists(Path("lp.args")));
  EXPECT_FALSE(fs::exists(Path("empty.pdf")));

  // A printer that fails fails the command.
  WriteLp(1);
  EXPECT_EQ(Varmolt("print '" + Path("doc.vrm3") + "' --printer X", output), 1);
  EXPECT_NE(output.find("lp could not print the document."), std::string::npos) << output;
}

TEST_F(PrintCommand, BadInputFails) {
  const std::string doc = "print '" + Path("doc.vrm3") + "' --to '" + Path("bad.pdf") + "' ";
  struct Case {
    std::string arguments;
    int status;
  };
  // The first six are refused for an option or its value, hence 2. The last has good arguments but
  // no document to read, hence 1.
  const Case cases[] = {
      {doc + "--paper a5", 2},
      {doc + "--paper 10x10", 2},
      {doc + "--scale 0", 2},
      {doc + "--scale -50", 2},
      {doc + "--scale", 2},
      {doc + "--colour red", 2},
      {"print '" + Path("missing.vrm3") + "' --to '" + Path("bad.pdf") + "'", 1},
  };
  for (const Case& c : cases) {
    std::string output;
    EXPECT_EQ(Varmolt(c.arguments, output), c.status) << c.arguments << ": " << output;
  }
  // All the cases name the same output, so one check after the loop covers them.
  EXPECT_FALSE(fs::exists(Path("bad.pdf")));
}

TEST_F(PrintCommand, AppDocumentLines) {
  std::ofstream(Path("good")) << "new\nsave " << Path("a.vrm3") << "\nclose\nopen " << Path("a.vrm3")
                              << "\nnewView:\nsave " << Path("b.vrm3") << "\nclose\nquit\n";
  std::string output;
  ASSERT_EQ(Varmolt("app --commands '" + Path("good") + "'", output), 0) << output;
  // The opened document has its window; New View adds a second one.
  EXPECT_NE(output.find("a.vrm3: 2 windows"), std::string::npos) << output;
  EXPECT_TRUE(fs::exists(Path("a.vrm3")));
  EXPECT_TRUE(fs::exists(Path("b.vrm3")));

  // Revert is disabled for a clean document; lines without a document, a file that
  // cannot be read and a database the document does not qualify as all fail.
  struct Case {
    std::string lines, message;
  };
  // The first case opens the a.vrm3 saved by the good run above, so that run must come first.
  const Case cases[] = {
      {"open " + Path("a.vrm3") + "\nrevert\n", "revert is disabled"},
      {"close\n", "no document is open for close"},
      {"save " + Path("c.vrm3") + "\n", "no document is open for save"},
      {"open " + Path("missing.vrm3") + "\n", "cannot open"},
      {"new\nsave " + Path("c.vrm3db") + "\n", "cannot save"},
      {"new now\n", "no argument is taken by new"},
  };
  for (const Case& c : cases) {
    // Opening the stream truncates the file, so each run sees only its own lines.
    std::ofstream(Path("bad")) << c.lines;
    EXPECT_EQ(Varmolt("app --commands '" + Path("bad") + "'", output), 1) << c.lines;
    EXPECT_NE(output.find(c.message), std::string::npos) << c.lines << output;
  }
  EXPECT_FALSE(fs::exists(Path("c.vrm3")));
  EXPECT_FALSE(fs::exists(Path("c.vrm3db")));
}
