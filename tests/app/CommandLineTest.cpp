// The command line as a new user meets it: every command's help, the shared option
// types' refusals and the exit codes, project-point against PROJ, and the README's
// example commands run as written.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "CommandFolder.h"
#include "FileText.h"
#include "ShellCommand.h"

namespace fs = std::filesystem;

namespace {

using file_text::FileBytes;
using file_text::Lines;

class CommandLineRun : public CommandFolder {
 protected:
  CommandLineRun() : CommandFolder("commandline") {}
  void SetUp() override {
    CommandFolder::SetUp();
    fDoc = Path("Page.vrm3");
    // An empty page, made by a script that does nothing.
    std::ofstream(Path("empty.lua")) << "-- nothing\n";
    std::string output;
    ASSERT_EQ(Varmolt("script '" + fDoc + "' '" + Path("empty.lua") + "'", output), 0) << output;
  }
  // The program in the folder, the build's share folder first.
  int Run(const std::string& arguments, std::string& output) const {
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    return Varmolt(arguments, output,
                   "XDG_DATA_DIRS='" + std::string(VARMOLT_SHARE_DIR) + (dirs ? std::string(":") + dirs : "") + "' ");
  }
  // Runs each command line (with the share folder first), four at a time; the exit
  // statuses and outputs in the order given.
  std::vector<std::pair<int, std::string>> RunEach(const std::vector<std::string>& arguments) const {
    std::vector<std::pair<int, std::string>> results(arguments.size());
    for (std::size_t start = 0; start < arguments.size(); start += 4) {
      std::vector<std::future<void>> batch;
      for (std::size_t i = start; i < std::min(start + 4, arguments.size()); ++i)
        batch.push_back(std::async(std::launch::async, [&, i] { results[i].first = Run(arguments[i], results[i].second); }));
      for (auto& run : batch) run.get();
    }
    return results;
  }
  // Every command's name, from the manual's reference.
  std::vector<std::string> CommandNames() const {
    std::string reference;
    EXPECT_EQ(Varmolt("--manual-reference", reference), 0);
    std::vector<std::string> names;
    const std::regex heading("^varmolt ([a-z-]+)$");
    std::smatch match;
    for (const std::string& line : Lines(reference))
      if (std::regex_match(line, match, heading)) names.push_back(match[1]);
    return names;
  }
  std::string fDoc;
};

TEST_F(CommandLineRun, EveryCommandHasItsHelp) {
  const std::vector<std::string> names = CommandNames();
  ASSERT_GT(names.size(), 50u);
  std::vector<std::string> helps;
  for (const std::string& name : names) helps.push_back(name + " --help");
  const auto results = RunEach(helps);
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(results[i].first, 0) << names[i] << ":\n" << results[i].second;
    EXPECT_NE(results[i].second.find("Usage: " + names[i]), std::string::npos) << results[i].second;
  }
  std::string usage;
  EXPECT_EQ(Varmolt("--help", usage), 0);
  for (const char* name : {"new-map", "export", "project-point", "change-projection", "app"})
    EXPECT_NE(usage.find(name), std::string::npos) << usage;
}

// A refused value: exit 2, one line naming the option and what it accepts, nothing
// written (the document as it was, no output file).
TEST_F(CommandLineRun, RefusedValuesOfTheSharedTypes) {
  const struct {
    std::string arguments, said;
  } cases[] = {
      {"redraw DOC --select 1,x", "--select: \"1,x\" is not page items I,J by their place in drawing order, whole "
                                  "numbers from 0 to 999999"},
      {"info DOC --at 1,", "--at: \"1,\" is not X,Y: two finite numbers"},
      {"window DOC OUT.png --size 100000x100000",
       "--size: \"100000x100000\" is not WxH with W and H whole numbers from"},
      {"view DOC OUT.png --zoom 0.3", "--zoom: \"0.3\" is not one of the zoom steps 0.05, 0.12"},
      {"export DOC OUT.tif --resolution 0", "--resolution: \"0\" is not pixels per point, a number above 0"},
      {"export DOC OUT.tif --bits 12", "--bits: \"12\" is not 8 or 16"},
      {"size-to-content DOC --margin -5", "--margin: \"-5\" is not a number from 0 to 14400"},
      {"print DOC --scale 1e308", "--scale: \"1e308\" is not a percentage above 0 and at most 10000"},
      {"print DOC --paper 1x1", "--paper: \"1x1\" is not a4, letter or WxH points, W and H above 36"},
      {"gesture DOC --tool selection --press 1,1 --drag 2:2 --release 3,3", "--drag: \"2:2\" is not X,Y"},
      {"globe OUT.png --center 91,0", "--center: \"91,0\" is not degrees LAT,LON[,SPIN]"},
      {"quality DOC --quality best", "--quality: \"best\" is not draft, proof or final"},
      {"export DOC", "OUT is required"},
      {"redraw DOC --frobnicate", "\"--frobnicate\" is no option or operand here"},
  };
  const std::string before = FileBytes(fDoc);
  for (const auto& c : cases) {
    std::string arguments = std::regex_replace(c.arguments, std::regex("DOC"), "'" + fDoc + "'");
    arguments = std::regex_replace(arguments, std::regex("OUT\\.(\\w+)"), "'" + Path("out.$1") + "'");
    std::string output;
    EXPECT_EQ(Run(arguments, output), 2) << c.arguments << ":\n" << output;
    const std::vector<std::string> lines = Lines(output);
    ASSERT_EQ(lines.size(), 1u) << c.arguments << ":\n" << output;
    EXPECT_EQ(lines[0].rfind("varmolt " + c.arguments.substr(0, c.arguments.find(' ')) + ": ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(c.said), std::string::npos) << c.arguments << ":\n" << lines[0];
  }
  EXPECT_EQ(FileBytes(fDoc), before);
  for (const char* written : {"out.png", "out.tif"}) EXPECT_FALSE(fs::exists(Path(written))) << written;
}

// Every command that takes --select takes the same values: an accepted one lets the
// command line go on to the unknown option after it, a refused one is named.
TEST_F(CommandLineRun, SelectIsOneTypeInEveryCommand) {
  const std::vector<std::string> names = CommandNames();
  std::vector<std::string> helps;
  for (const std::string& name : names) helps.push_back(name + " --help");
  const auto results = RunEach(helps);
  std::vector<std::string> selecting;
  for (std::size_t i = 0; i < names.size(); ++i)
    if (results[i].second.find("--select I,J") != std::string::npos) selecting.push_back(names[i]);
  ASSERT_GT(selecting.size(), 25u);
  const struct {
    const char* value;
    bool accepted;
  } values[] = {{"0", true},     {"2,0", true},  {"999999", true}, {"1,1,7", true}, {"2000000", false},
                {"+1", false},   {"-1", false},  {"1,", false},    {",1", false},   {"", false},
                {"1 2", false},  {"0x1", false}, {"1.0", false},   {"1,,2", false}};
  // Every value on a dialog, a segment and a map action command; the two ends of the
  // range on every other.
  const std::vector<std::string> everyValue = {"graticule", "join", "redraw"};
  std::vector<std::string> runs;
  std::vector<bool> accepted;
  for (const std::string& name : selecting) {
    std::string operands = " '" + fDoc + "'";
    if (name == "export-selected") operands += " '" + Path("out.tif") + "'";
    if (name == "generalize-vectors") operands += " --method none";
    if (name == "quality") operands += " --quality draft";
    if (name == "interruptions") operands += " --style none";
    if (name == "paste-attributes") operands += " --from 0";
    const bool all = std::find(everyValue.begin(), everyValue.end(), name) != everyValue.end();
    for (const auto& v : values) {
      if (!all && std::string(v.value) != "999999" && std::string(v.value) != "2000000") continue;
      runs.push_back(name + operands + " --select '" + v.value + "' --no-such-option");
      accepted.push_back(v.accepted);
    }
  }
  const auto outcomes = RunEach(runs);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const bool refusedSelect = outcomes[i].second.find("--select: ") != std::string::npos;
    EXPECT_TRUE(outcomes[i].first == 2 && refusedSelect != accepted[i]) << runs[i] << ":\n" << outcomes[i].second;
  }
}

TEST_F(CommandLineRun, ExitCodes) {
  std::string output;
  // No command: the usage, 2.
  EXPECT_EQ(Varmolt("", output), 2);
  EXPECT_NE(output.find("Usage: varmolt"), std::string::npos) << output;
  // A missing document: the job failed, its path named once.
  const std::string missing = Path("nonexist.vrm3");
  EXPECT_EQ(Run("export '" + missing + "' '" + Path("o.tif") + "'", output), 1) << output;
  // Said once on standard error, as the alert, beside the echo on standard output.
  const auto count = [&output](const std::string& text) {
    std::size_t n = 0;
    for (std::size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("Error: There is no document at " + missing + "."), 1u) << output;
  EXPECT_EQ(count("ERROR!  There is no document at " + missing + "."), 1u) << output;
  EXPECT_EQ(count("There is no document"), 2u) << output;
  EXPECT_FALSE(fs::exists(Path("o.tif")));
  // varmolt app: a known action whose work posts an error fails the run.
  std::ofstream(Path("bad.tif"), std::ios::binary) << std::string("II*\0garbage", 11);
  std::ofstream(Path("lines.txt")) << "open " << fDoc << "\nplaceImage: " << Path("bad.tif") << "\n";
  EXPECT_EQ(Run("app --commands '" + Path("lines.txt") + "'", output), 1) << output;
  std::ofstream(Path("fine.txt")) << "open " << fDoc << "\nclose\n";
  EXPECT_EQ(Run("app --commands '" + Path("fine.txt") + "'", output), 0) << output;
  // A file the open panel is to choose that does not exist fails its line.
  std::ofstream(Path("missing.txt")) << "open " << fDoc << "\nplaceImage: " << Path("nowhere.tif") << "\n";
  EXPECT_EQ(Run("app --commands '" + Path("missing.txt") + "'", output), 1) << output;
  EXPECT_NE(output.find("varmolt app: there is no file " + Path("nowhere.tif")), std::string::npos) << output;
  // A word that is no command: one line, with the hint to the list.
  EXPECT_EQ(Run("frobnicate", output), 2);
  EXPECT_EQ(Lines(output), std::vector<std::string>{
                               "varmolt: unknown command \"frobnicate\" (varmolt --help lists the commands)"});
}

// project-point prints each point on a line of its own, starting with the point; its
// plane coordinates are PROJ's on the unit sphere.
TEST_F(CommandLineRun, ProjectPointMatchesProj) {
  std::string output;
  const std::string doc = Path("Map.vrm3");
  ASSERT_EQ(Run("new-map '" + doc + "' sinusoidal", output), 0) << output;
  ASSERT_EQ(Run("project-point '" + doc + "' --latitude 45N --longitude 30E --latitude 10S --longitude 120W", output),
            0)
      << output;
  const std::regex line(R"(^latitude (.+), longitude (.+): x (\S+), y (\S+)$)");
  std::vector<std::pair<double, double>> xy;
  for (const std::string& text : Lines(output)) {
    std::smatch match;
    if (std::regex_match(text, match, line)) xy.emplace_back(std::stod(match[3]), std::stod(match[4]));
  }
  ASSERT_EQ(xy.size(), 2u) << output;
  std::string proj;
  ASSERT_EQ(RunCommand("printf '30 45\\n-120 -10\\n' | proj -f '%.10f' +proj=sinu +R=1", &proj), 0);
  const std::vector<std::string> rows = Lines(proj);
  ASSERT_EQ(rows.size(), 2u) << proj;
  for (std::size_t i = 0; i < 2; ++i) {
    double x = 0, y = 0;
    ASSERT_EQ(std::sscanf(rows[i].c_str(), "%lf %lf", &x, &y), 2) << rows[i];
    EXPECT_NEAR(xy[i].first, x, 1e-6) << output;
    EXPECT_NEAR(xy[i].second, y, 1e-6) << output;
  }
}

// The lines starting with "varmolt" of a text: from the line after the one that
// starts with `from` up to the next line starting with `to` (or to the end), less the
// indent; roff's "\-" and "\&" read as typed.
std::vector<std::string> CommandLines(const std::string& text, const std::string& from, const std::string& to,
                                      const std::string& indent) {
  std::vector<std::string> commands;
  bool inside = from.empty();
  for (std::string line : Lines(text)) {
    if (!inside) {
      inside = line.rfind(from, 0) == 0;
      continue;
    }
    if (!to.empty() && line.rfind(to, 0) == 0) break;
    if (line.rfind(indent + "varmolt ", 0) != 0) continue;
    line = std::regex_replace(line.substr(indent.size()), std::regex(R"(\\&)"), "");
    commands.push_back(std::regex_replace(line, std::regex(R"(\\-)"), "-"));
  }
  return commands;
}

// Runs the command lines as written, one after another, in a folder of their own with
// the program on the PATH; every document or image a line names is there after it.
// Their outputs, in order.
std::vector<std::string> RunInFolder(const fs::path& folder, const std::vector<std::string>& commands) {
  std::vector<std::string> outputs;
  fs::create_directories(folder);
  const std::string program = (fs::read_symlink("/proc/self/exe").parent_path() / "varmolt").string();
  const char* dirs = std::getenv("XDG_DATA_DIRS");
  const std::regex written(R"([^ "']+\.(vrm3|pdf|png|tif|jpg))");
  for (const std::string& command : commands) {
    std::string output;
    const int status = RunCommand("cd '" + folder.string() + "' && PATH='" + fs::path(program).parent_path().string() +
                                      ":'\"$PATH\" CI=1 XDG_DATA_DIRS='" + VARMOLT_SHARE_DIR +
                                      (dirs ? std::string(":") + dirs : "") + "' " + command + " 2>&1",
                                  &output);
    EXPECT_EQ(status, 0) << command << ":\n" << output;
    for (std::sregex_iterator file(command.begin(), command.end(), written), end; file != end; ++file) {
      std::error_code error;
      EXPECT_GT(fs::file_size(folder / file->str(), error), 0u) << command << " wrote no " << file->str();
    }
    outputs.push_back(output);
  }
  return outputs;
}

// The README's indented command lines that start with "varmolt", and the manual's
// first-map chapter, run as written in scratch folders; the two first maps are the
// same commands.
TEST_F(CommandLineRun, ReadmeExamplesRun) {
  const std::string readme = FileBytes(std::string(VARMOLT_SOURCE_DIR) + "/README.md");
  const std::vector<std::string> commands = CommandLines(readme, "", "", "    ");
  ASSERT_GE(commands.size(), 5u);
  const std::vector<std::string> firstMap = CommandLines(readme, "## A first map", "## ", "    ");
  const std::vector<std::string> manual =
      CommandLines(FileBytes(std::string(VARMOLT_SOURCE_DIR) + "/doc/manual.ms"), "A first map", ".NH", "");
  ASSERT_GE(firstMap.size(), 5u);
  EXPECT_EQ(manual, firstMap);
  RunInFolder(fFolder / "readme", commands);
  RunInFolder(fFolder / "manual", manual);
}

// The manual's projection parameters chapter runs as written; its oblique and
// contiguous-USA Albers maps give the points of the PROJ commands beside them (ob_tran
// for the centred map, aea with lat_0 for the origin set as a parameter).
TEST_F(CommandLineRun, ManualAlbersMapsMatchProj) {
  const std::string source = FileBytes(std::string(VARMOLT_SOURCE_DIR) + "/doc/manual.ms");
  const std::vector<std::string> parameters = CommandLines(source, "Projection parameters", ".NH", "");
  EXPECT_EQ(parameters.size(), 3u);
  RunInFolder(fFolder / "parameters", parameters);
  const std::string chapter = "The projection centre and a conic's origin";
  const std::vector<std::string> outputs =
      RunInFolder(fFolder / "albers", CommandLines(source, chapter, ".NH", ""));
  const std::regex point(R"(^latitude .+, longitude .+: x (\S+), y (\S+)$)");
  std::vector<std::pair<double, double>> ours;
  for (const std::string& output : outputs)
    for (const std::string& line : Lines(output)) {
      std::smatch match;
      if (std::regex_match(line, match, point)) ours.emplace_back(std::stod(match[1]), std::stod(match[2]));
    }
  // The chapter's PROJ lines ("echo ... | proj ...", continued after a backslash).
  std::vector<std::string> references;
  bool inside = false, continued = false;
  for (const std::string& line : Lines(source)) {
    if (!inside) {
      inside = line == chapter;
      continue;
    }
    if (line.rfind(".NH", 0) == 0) break;
    if (continued)
      references.back() += " " + line;
    else if (line.rfind("echo ", 0) == 0)
      references.push_back(line);
    else
      continue;
    continued = line.size() >= 2 && line.compare(line.size() - 2, 2, "\\e") == 0;
    if (continued) references.back().resize(references.back().size() - 2);
  }
  ASSERT_EQ(references.size(), 2u);
  ASSERT_EQ(ours.size(), references.size()) << outputs.back();
  for (std::size_t i = 0; i < references.size(); ++i) {
    std::string proj;
    ASSERT_EQ(RunCommand(std::regex_replace(references[i], std::regex(R"(\| proj )"), "| proj -f '%.12f' "), &proj), 0)
        << references[i];
    double x = 0, y = 0;
    ASSERT_EQ(std::sscanf(proj.c_str(), "%lf %lf", &x, &y), 2) << references[i] << ": " << proj;
    EXPECT_NEAR(ours[i].first, x, 1e-9) << references[i];
    EXPECT_NEAR(ours[i].second, y, 1e-9) << references[i];
  }
}

}  // namespace
