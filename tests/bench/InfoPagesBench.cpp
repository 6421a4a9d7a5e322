// InfoPages: the whole generate-infos run (web and dialog pages, no images) over every
// catalogued projection with a source text each, against sed applying the same 44
// class-word and 6 hemisphere-phrase replacements to the same texts, one output file
// per text (sed -i on fresh copies, made outside the timing).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "UIBackend.h"
#include "GenerateProjectionInfo.h"
#include "HeadlessUI.h"
#include "Platform.h"
#include "ProjectionHierarchy.h"
#include "SpecialFolders.h"
#include "SpecialSettings.h"

namespace {

namespace fs = std::filesystem;

// A description that gives every rewriting something to do.
std::string TextFor(const std::string& name) {
  std::string text = name + " projection\nDescription\n";
  // The degree sign's literal ends before "30'" because a hex escape takes in every hex digit
  // after it: joined, the compiler would read \xB030, too large for a char.
  for (int i = 0; i < 6; ++i)
    text +=
        "Conical and Cylindrical Projection of the Equator, centred at 40\xC2\xB0" "30' N. and 10\xC2\xB0 E., "
        "N. and S. of the Tropics; the \"Normal\" aspect is Equal Area\n";
  text += "\nClassifications\nPseudocylindric\nEqual-area\n\nOrigin\nNamed after the Oblique Polar Zenithal form.\n";
  return text;
}

std::string SedEscape(const std::string& text) {
  std::string out;
  for (const char c : text) {
    // One escape serves both halves of the s command: an unescaped "." in the pattern would match
    // any character, and an unescaped "&" in the replacement would insert the whole match. "N.
    // and" becomes "N\. and".
    if (c == '.' || c == '/' || c == '\\' || c == '*' || c == '[' || c == ']' || c == '^' || c == '$' || c == '&')
      out += '\\';
    out += c;
  }
  return out;
}

struct Fixture {
  fs::path root, source, results, sedWork, script;
  bool ready = false;

  Fixture() {
    // A backend that is already installed stays as it is.
    if (!CoreUI::HasBackend()) {
      Platform::SetMainThreadToCurrent();
      Platform::InstallHooks();
    }
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset, and the process id keeps concurrent runs in separate
    // folders.
    root = fs::path(tmp && *tmp ? tmp : "/tmp") / ("varmolt-infopagesbench-" + std::to_string(getpid()));
    source = root / "source";
    results = root / "results";
    sedWork = root / "sed";
    fs::create_directories(source);
    fs::create_directories(results);

    // The run's special settings, read from a settings folder of our own.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // Copied because the setenv below may invalidate the pointer getenv returned; afterwards
    // config only tells whether the variable was set.
    const std::string savedConfig = config ? config : "";
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    const fs::path settings = fs::path(File::GetSpecialFolder(File::kUserPreferencesFolder).Units());
    fs::create_directories(settings);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // settings are reloaded.
    std::ofstream(settings / "specialsettings.xml")
        << "<specialsettings><projection_info for_web_and_dialog=\"yes\" /></specialsettings>";
    SpecialSettings::ReloadForTesting();
    if (config)
      setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");

    std::vector<UTF8String> names;
    ProjectionHierarchy::GetOrderedUniqueFullNames(ProjectionHierarchy::ConstructCurrent(), names, nullptr);
    // The bound is inclusive: files run from 0.txt to kLastTextNumber at most, and further names
    // get no text.
    for (std::size_t i = 0; i < names.size() && i <= ProjectionInfo::kLastTextNumber; ++i)
      std::ofstream(source / (std::to_string(i) + ".txt"), std::ios::binary) << TextFor(names[i].Units());

    std::ofstream sed(script = root / "rewrite.sed");
    // Phrases come before class words, and sed applies its commands to each line in this order.
    for (const auto* table : {&ProjectionInfo::kHemispherePhrases, &ProjectionInfo::kClassWords})
      for (const ProjectionInfo::Replacement& r : *table)
        sed << "s/" << SedEscape(r.from) << "/" << SedEscape(r.to) << "/g\n";
    ready = true;
  }
  ~Fixture() {
    // With an error code, remove_all reports a failure there instead of throwing out of the
    // destructor.
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
};

Fixture& Get() {
  static Fixture fixture;
  return fixture;
}

void Prepare(const benchmark::State&) { Get(); }

void Ours(benchmark::State& state) {
  Fixture& f = Get();
  // The run's report would interleave with the benchmark's: it goes to /dev/null.
  std::fflush(stdout);
  const int saved = dup(1), null = open("/dev/null", O_WRONLY);
  for (auto _ : state) {
    // Queued anew for each iteration, source before results, since RunGenerateInfos is given no
    // paths.
    Platform::QueueFolderPanelAnswer(UTF8String(f.source.string()));
    Platform::QueueFolderPanelAnswer(UTF8String(f.results.string()));
    dup2(null, 1);
    GenerateProjectionInfo::RunGenerateInfos(&Platform::RunMainLoopFor);
    // Flushed while descriptor 1 is still /dev/null; text left in the buffer would otherwise reach
    // the real output later.
    std::fflush(stdout);
    dup2(saved, 1);
  }
  close(null);
  close(saved);
}

void Sed(benchmark::State& state) {
  Fixture& f = Get();
  // The quotes protect the folder name, while the wildcard stays outside them so that the shell
  // expands it.
  const std::string command = "sed -i -f '" + f.script.string() + "' '" + f.sedWork.string() + "'/*.txt";
  for (auto _ : state) {
    state.PauseTiming();
    // sed edits in place, so without a fresh copy every iteration after the first would find texts
    // already rewritten.
    fs::remove_all(f.sedWork);
    fs::copy(f.source, f.sedWork);
    state.ResumeTiming();
    if (std::system(command.c_str()) != 0) state.SkipWithError("sed failed");
  }
}

// Registration runs during static initialization; the fixture is built only when Prepare or a
// benchmark first calls Get.
const bool registered = [] {
  bench::RegisterWallClock("InfoPages/ours", &Ours, &Prepare);
  bench::RegisterWallClock("InfoPages/sed", &Sed, &Prepare);
  return true;
}();

}  // namespace
