/*
 * Runs the projection page generator on names from the real catalogue inside a scratch folder,
 * then checks the pages, images, console report and folder panels that result. One fixture builds
 * the projection hierarchy and its list of full names before a test starts, and its helpers place
 * source texts and locate a name's page. Some tests call the generator page by page with their own
 * run tables, others start a whole run from scripted settings and folder answers, which must be
 * queued before the run that uses them. The image tests build on the same fixture. Outside
 * commands (tidy, Python with html5lib, tiffinfo, ImageMagick's compare) judge the output, so the
 * machine needs them installed.
 */
#include "GenerateProjectionInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ScratchFolderFixture.h"
#include "DocumentController.h"
#include "ExportDocument.h"
#include "MapPageItemChurnDescriptor.h"
#include "Model.h"
#include "ReplacingFile.h"
#include "ThreadRenderedObjectManager.h"
#include "VrmDocument.h"
#include "VrmRasterFormat.h"
#include "FrameworkUtils.h"
#include "NewMapFixtures.h"
#include "PendingMessages.h"
#include "Platform.h"
#include "ProjectionDescriptor.h"
#include "ProjectionHierarchy.h"
#include "SettingsFiles.h"
#include "ShellCommand.h"

namespace {

namespace fs = std::filesystem;
using namespace GenerateProjectionInfo;

// Binary mode keeps line ends and UTF-8 bytes as they were written. A file that cannot be opened
// gives an empty string, not an error.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The attributes are pasted in as they are, so the caller supplies the quotes, as in
// for_manual="yes".
std::string Settings(const std::string& attributes) {
  return "<specialsettings><projection_info " + attributes + " /></specialsettings>";
}

// A text that exercises escaping, tags, coordinates and every kind of section.
std::string FixtureText(const std::string& name) {
  // The first line, the name followed by " projection", is what ties a text to its page. The
  // degree sign's literal ends before "30'" because a hex escape takes in every hex digit that
  // follows, so \xB0 would otherwise swallow the 3 and the 0.
  return name +
         " projection\n"
         "Description\n"
         "Shows <i>all</i> of the world & more, centred at 40\xC2\xB0" "30' N.\n"
         "a \"simple\" form: used often\n"
         "\n"
         "Classifications\n"
         "Pseudocylindric\n"
         "Equal-Area\n"
         "\n"
         "Origin\n"
         "Invented in 1805 <b>by</b> someone\n";
}

class InfoPages : public ScratchFolderUI {
 protected:
  InfoPages() : ScratchFolderUI("info-pages") {}
  void SetUp() override {
    ScratchFolderUI::SetUp();
    // WriteText and the planted page open files with ofstream, which creates no folders, so both
    // folders have to exist first.
    fs::create_directories(fFolder / "source");
    fs::create_directories(fFolder / "results");
    fRoot = ProjectionHierarchy::ConstructCurrent();
    ProjectionHierarchy::GetOrderedUniqueFullNames(fRoot, fNames, nullptr);
  }
  void TearDown() override {
    fRoot.reset();
    ScratchFolderUI::TearDown();
  }
  UTF8String Results() const { return UTF8String((fFolder / "results").string()); }
  UTF8String Source() const { return UTF8String((fFolder / "source").string()); }
  // The number only has to differ between texts, since a repeated one overwrites the earlier file;
  // it is not an index into fNames. The temporary stream closes at the end of the statement, so
  // the text is on disk when the generator reads the folder.
  void WriteText(unsigned number, const std::string& text) const {
    std::ofstream(fFolder / "source" / (std::to_string(number) + ".txt"), std::ios::binary) << text;
  }
  fs::path Page(const UTF8String& name) const {
    return fFolder / "results" / (FrameworkUtils::CreateWebSafeName(name).Units() + ".html");
  }
  // True when the projection's own full name is not among the synonyms of the node found under
  // this name. A node with no synonyms also gives true. The name must exist in the hierarchy,
  // because the node is used without a check.
  bool HasAspectsOf(const UTF8String& name) const {
    const auto node = ProjectionHierarchy::FindByFullName(fRoot, name, nullptr, nullptr);
    std::vector<UTF8String> synonyms;
    node->Synonyms(synonyms);
    const std::string full = node->GetNamedProjection()->descriptor->FullName().Units();
    return std::none_of(synonyms.begin(), synonyms.end(), [&](const UTF8String& s) { return s.Units() == full; });
  }
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test. The result points into fNames, so it holds only while that vector is unchanged; null
  // means no name matched.
  const UTF8String* FindName(const char* prefix) const {
    for (const UTF8String& name : fNames)
      if (name.Units().rfind(prefix, 0) == 0) return &name;
    return nullptr;
  }

  std::shared_ptr<ProjectionHierarchy::Root> fRoot;
  std::vector<UTF8String> fNames;
};

TEST_F(InfoPages, PagesAreWellFormedAndNameOnlyTheirOwnFiles) {
  // Sixteen names across the catalogue, with a Putniṇš and a name shown as an aspect of another.
  std::vector<UTF8String> names;
  // Spreads 14 picks over the list. With 300 names the step is 300 / 14 = 21, giving 0, 21 and so
  // on up to 273; index 294 would still fit, so the size limit ends the loop. The list needs at
  // least 14 names for a step above zero.
  for (std::size_t i = 0; i < fNames.size() && names.size() < 14; i += fNames.size() / 14) names.push_back(fNames[i]);
  const UTF8String* putnins = FindName("Putni\xE1\xB9\x87");
  ASSERT_TRUE(putnins);
  names.push_back(*putnins);
  const auto aspect = std::find_if(fNames.begin(), fNames.end(), [&](const UTF8String& n) { return HasAspectsOf(n); });
  ASSERT_NE(aspect, fNames.end());
  names.push_back(*aspect);
  ASSERT_EQ(names.size(), 16u);

  // The texts must be on disk before ReadInfoTexts scans the folder. Generating the pages then
  // uses them up, which is why nothing may be left unclaimed afterwards.
  for (std::size_t i = 0; i < names.size(); ++i) WriteText(unsigned(i), FixtureText(names[i].Units()));
  ProjectionInfo::RunTables tables;
  ProjectionInfo::ReadInfoTexts(Source(), tables.texts, tables.unclaimed);
  for (const UTF8String& name : names)
    GenerateProjectionInfoFile(Results(), fRoot, name, tables, kForWebAndDialog, &Platform::RunMainLoopFor);
  EXPECT_TRUE(tables.unclaimed.empty());

  // The pages have no doctype, title or alt texts, so tidy's warnings about these are expected.
  // They are matched as substrings because tidy puts a position before each message.
  const std::vector<std::string> allowed = {"missing <!DOCTYPE> declaration", "inserting missing 'title' element",
                                            "<img> lacks \"alt\" attribute"};
  for (const UTF8String& name : names) {
    const fs::path page = Page(name);
    ASSERT_TRUE(fs::exists(page)) << name.Units();
    std::string report;
    // Tidy writes its findings to the error stream, hence the redirection. The single quotes
    // matter: web-safe names can contain "$", which the shell would expand inside double quotes.
    const int status = RunCommand("tidy -e -q '" + page.string() + "' 2>&1", &report);
    EXPECT_LT(status, 2) << report;  // 1: warnings only
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);)
      EXPECT_TRUE(std::any_of(allowed.begin(), allowed.end(),
                              [&](const std::string& a) { return line.find(a) != std::string::npos; }))
          << name.Units() << ": " << line;
    std::string errors;
    // html5lib recovers from bad markup and collects the errors, so the exit status alone says
    // nothing about the page. The printed list has to be empty once the missing doctype is
    // filtered out. The path travels as an argument and needs no Python escaping.
    EXPECT_EQ(RunCommand("/usr/bin/python3 -c \"import html5lib,sys; p=html5lib.HTMLParser(); "
                         "p.parse(open(sys.argv[1],'rb').read()); "
                         "print([e for e in p.errors if e[1] != 'expected-doctype-but-got-start-tag'])\" '" +
                             page.string() + "'",
                         &errors),
              0);
    EXPECT_EQ(errors, "[]\n") << name.Units();

    const std::string html = ReadAll(page);
    const std::string base = FrameworkUtils::CreateWebSafeName(name).Units();
    const std::set<std::string> own = {base + "-map.png", base + "-distortion.png", "style.css"};
    std::set<std::string> seen;
    for (const std::string attribute : {" src=\"", " href=\""})
      for (std::size_t at = html.find(attribute); at != std::string::npos; at = html.find(attribute, at + 1)) {
        // The value runs from just after the opening quote to the next quote, so src="x-map.png"
        // gives x-map.png.
        const std::size_t begin = at + attribute.size();
        const std::string value = html.substr(begin, html.find('"', begin) - begin);
        EXPECT_TRUE(own.count(value)) << name.Units() << ": " << value;
        seen.insert(value);
      }
    // The check inside the loop names a stray reference; this one also fails when one of the three
    // expected files is never referred to.
    EXPECT_EQ(seen, own) << name.Units();
    EXPECT_EQ(html.find("<p id=\"aspectsOf\">Aspects of: ") != std::string::npos, HasAspectsOf(name)) << name.Units();
    EXPECT_NE(html.find("<div id=\"descriptionDiv\">"), std::string::npos) << name.Units();
    EXPECT_NE(html.find("<p class=\"attribution\">This description was adapted from"), std::string::npos);
  }
  // U+1E47 and U+0161 become "$" escapes of their bytes in the file names and the sources.
  const std::string putninsBase = FrameworkUtils::CreateWebSafeName(*putnins).Units();
  EXPECT_NE(putninsBase.find("Putni$E1$B9$87$C5$A1"), std::string::npos) << putninsBase;
  EXPECT_NE(ReadAll(Page(*putnins)).find("src=\"" + putninsBase + "-map.png\""), std::string::npos);
}

TEST_F(InfoPages, PageWithoutTextHasNoDescription) {
  // The tables stay empty, so the generator finds no text for this name.
  ProjectionInfo::RunTables tables;
  const UTF8String& name = fNames.front();
  GenerateProjectionInfoFile(Results(), fRoot, name, tables, kForManual, &Platform::RunMainLoopFor);
  const std::string html = ReadAll(Page(name));
  EXPECT_EQ(html.rfind("<html>\n<!--", 0), 0u);
  EXPECT_NE(html.find("<p class=\"synonym\">"), std::string::npos);
  EXPECT_NE(html.find("id=\"sampleSistortionMapDiv\""), std::string::npos);  // manual pages have both blocks
  // The bare name is searched for, without id=, so a mention in a style or script would fail too.
  EXPECT_EQ(html.find("descriptionDiv"), std::string::npos);
  EXPECT_EQ(html.find("attributionDiv"), std::string::npos);
  // The expected ending is 16 characters long: two tags of 7 and two line ends.
  EXPECT_EQ(html.substr(html.size() - 16), "</body>\n</html>\n");
}

TEST_F(InfoPages, RunAsksForTwoFoldersReportsAndSkipsUnchangedPages) {
  const UTF8String& first = fNames.front();
  WriteText(4, FixtureText(first.Units()));
  WriteText(5, "Nobody's projection\nDescription\nUnclaimed\n");
  // Stands in for a page from an earlier run. Its odd content shows later whether the generator
  // rewrote it.
  std::ofstream(Page(first)) << "earlier page";

  {
    SettingsFiles files(Settings("for_manual=\"yes\" for_web_and_dialog=\"yes\""), "");
    Platform::QueueFolderPanelAnswer(Source());
    // EXPECT_THROW checks only the type, so the inner handler compares the message and must
    // rethrow, or the macro would see no exception.
    EXPECT_THROW(
        try { RunGenerateInfos(&Platform::RunMainLoopFor); } catch (const std::invalid_argument& e) {
          EXPECT_STREQ(e.what(), "Cannot generate projection info for both manual and web/dialog simultaneously");
          throw;
        },
        std::invalid_argument);
    EXPECT_TRUE(Platform::TakeShownFolderPanels().empty());
    // The refused run showed no panel and left its queued answer unused. Without this call that
    // answer would serve the next run that asks for a folder.
    Platform::ClearScript();
  }
  {
    SettingsFiles files("", "");  // no purpose: nothing at all
    RunGenerateInfos(&Platform::RunMainLoopFor);
    EXPECT_TRUE(Platform::TakeShownFolderPanels().empty());
  }
  // These settings stay in force to the end of the test, for both the cancelled run and the
  // complete one.
  SettingsFiles files(Settings("for_web_and_dialog=\"yes\" changes_only=\"yes\""), "");
  Platform::QueueFolderPanelAnswer(Source());  // the results chooser is cancelled
  RunGenerateInfos(&Platform::RunMainLoopFor);
  const auto cancelled = Platform::TakeShownFolderPanels();
  ASSERT_EQ(cancelled.size(), 2u);
  EXPECT_EQ(cancelled[0].request.title.Units(), "Choose projection info textual source folder");
  EXPECT_EQ(cancelled[0].request.prompt.Units(), "Choose");
  EXPECT_EQ(cancelled[0].request.message.Units(), "This would te 'Varmolt/Tools/Info' in your workspace");
  EXPECT_EQ(cancelled[1].request.title.Units(), "Choose projection info results folder");
  EXPECT_EQ(ReadAll(Page(first)), "earlier page");

  // Answers are taken in the order the panels appear: source first, then results.
  Platform::QueueFolderPanelAnswer(Source());
  Platform::QueueFolderPanelAnswer(Results());
  testing::internal::CaptureStdout();
  RunGenerateInfos(&Platform::RunMainLoopFor);
  const std::string report = testing::internal::GetCapturedStdout();
  EXPECT_EQ(report.rfind("Read\n", 0), 0u);
  // The existing page is skipped and its text stays unused; every other page is written.
  EXPECT_EQ(ReadAll(Page(first)), "earlier page");
  // The first name's text lists Pseudocylindric, so an empty classification list shows that a
  // skipped page adds nothing to the summary.
  EXPECT_NE(report.find("Classifications: \n"), std::string::npos);
  EXPECT_EQ(report.find("     pseudocylindric\n"), std::string::npos);
  // Both texts end up unused for different reasons: this one's page was skipped, the next one
  // matches no projection.
  EXPECT_NE(report.find("UnusedInfoContent: " + first.Units() + " projection\n"), std::string::npos);
  EXPECT_NE(report.find("UnusedInfoContent: Nobody's projection\n"), std::string::npos);
  // Starts at 1 because index 0 is the skipped page. With 300 names this samples 1, 38, 75 and so
  // on up to 297.
  for (std::size_t i = 1; i < fNames.size(); i += 37) EXPECT_TRUE(fs::exists(Page(fNames[i]))) << fNames[i].Units();
  EXPECT_TRUE(TakePosted().empty());
}

}  // namespace

namespace {

class InfoImages : public InfoPages {
 protected:
  void CheckImages(unsigned flags, double target, unsigned tolerance);
  // As a member it is constructed before SetUp runs and destroyed after TearDown, so it covers the
  // whole test.
  ScopedEmptyDefaultDatabases fNoDatabases;
};

// The order matters to the failure test, which blocks the first name's image and expects the
// second to be made after it.
const UTF8String kImageNames[] = {UTF8String("sinusoidal"), UTF8String("Mollweide")};

std::string TIFFInfo(const fs::path& path) {
  std::string info;
  RunCommand("tiffinfo '" + path.string() + "' 2>&1", &info);
  return info;
}

// The label is 13 characters long and stoul stops at the first non-digit, so "Image Width: 367
// Image Length: 184" gives 367. A missing label gives 0, which fails the width check.
unsigned TIFFWidth(const std::string& info) {
  const std::size_t at = info.find("Image Width: ");
  return at == std::string::npos ? 0 : unsigned(std::stoul(info.substr(at + 13)));
}

// Pixels that differ between two images of one size (ImageMagick's count).
long DifferingPixels(const fs::path& a, const fs::path& b) {
  // Compare prints the count on the error stream, and "null:" discards the difference image.
  // Output that does not start with a number makes stol throw.
  std::string count;
  RunCommand("compare -metric AE '" + a.string() + "' '" + b.string() + "' null: 2>&1", &count);
  return std::stol(count);
}

// The pages' images of two projections for one purpose: LZW, 8 bits, RGBA with
// associated alpha, as wide as the purpose's target at its resolution.
void InfoImages::CheckImages(unsigned flags, double target, unsigned tolerance) {
  // A distortion image is expected for web and dialog pages only; for the manual its absence is
  // checked.
  const bool distortion = flags & kForWebAndDialog;
  ProjectionInfo::RunTables tables;
  testing::internal::CaptureStdout();
  for (const UTF8String& name : kImageNames)
    GenerateProjectionInfoFile(Results(), fRoot, name, tables, flags | kMakeImages, &Platform::RunMainLoopFor);
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(printed.find("*** ERROR! ***"), std::string::npos) << printed;
  for (const UTF8String& name : kImageNames) {
    const std::string base = (fFolder / "results" / FrameworkUtils::CreateWebSafeName(name).Units()).string();
    // The log shows the call with its distortion flag as 0, for example GenerateTIFFMap
    // "Mollweide", 0, and then the quoted path.
    EXPECT_NE(printed.find("GenerateTIFFMap \"" + name.Units() + "\", 0, \"" + base + "-map.tif\"\n"),
              std::string::npos)
        << printed;
    EXPECT_EQ(fs::exists(base + "-distortion.tif"), distortion);
    std::vector<fs::path> images = {base + "-map.tif"};
    if (distortion) images.push_back(base + "-distortion.tif");
    for (const fs::path& image : images) {
      const std::string info = TIFFInfo(image);
      EXPECT_NE(info.find("Compression Scheme: LZW"), std::string::npos) << info;
      EXPECT_NE(info.find("Bits/Sample: 8"), std::string::npos) << info;
      EXPECT_NE(info.find("Samples/Pixel: 4"), std::string::npos) << info;
      EXPECT_NE(info.find("assoc-alpha"), std::string::npos) << info;
      EXPECT_NEAR(TIFFWidth(info), target, tolerance) << image;
    }
  }
  EXPECT_TRUE(TakePosted().empty());
}

// The target is about 367.09, so widths from 366 to 369 pass.
TEST_F(InfoImages, WebAndDialogImages) { CheckImages(kForWebAndDialog, 9324 / 25.4, 2); }
// Evaluated from left to right in floating point, so 25 / 9 is never cut to 2. The target is about
// 944.88 and widths from 939 to 950 pass.
TEST_F(InfoImages, ManualImages) { CheckImages(kForManual, 8640 / 25.4 * 25 / 9, 6); }

TEST_F(InfoImages, DistortionMapHasNoGraticule) {
  const UTF8String* names = kImageNames;
  // The distortion map differs from one drawn with the test map's graticule.
  const auto model = VrmDocumentUtils::MakeNewDocument(Vector2(1000, 1000));
  DocumentController controller(model);
  ASSERT_TRUE(controller.DoDocumentSize(Vector2(1000, 1000)));
  ASSERT_TRUE(controller.DoPlaceTestMap(MapPageItemChurnDescriptor::kDistortionMap, names[1], 0, 2.0));
  const auto map = VrmDocumentUtils::GetEnclosingGroupOf(model)->GetChild(0);
  // Uses the same target width as the web images, so the two files can be compared pixel by pixel.
  // The wait below lets rendering finish before the export.
  for (int pass = 0; pass < 3; ++pass) TargetWidthTo(model, map, 9324 / 25.4);
  while (ThreadRenderedObjectManager::Instance()->HasAnyRegisteredObjects()) Platform::RunMainLoopFor(0.02);
  const fs::path withGraticule = fFolder / "with-graticule.tif";
  {
    File::ReplacingFile out(UTF8String(withGraticule.string()));
    {
      // This inner block ends before Commit, so the writer and its adapter are gone by then. The
      // writer is declared last and destroyed first, because it works through a raw pointer to the
      // adapter.
      auto io = std::make_shared<VrmRasterFormatIOAdapter>(out.GetFile());
      VrmRasterFormat::scoped_image_readerwriter_ptr<VrmRasterFormat::ITIFFWriter> writer(
          VrmRasterFormat::TIFFWriterFactory(io.get()));
      ExportDocument::RasterOptions options;
      options.model = model;
      options.objects = {map};
      options.writer = writer.get();
      // Four samples with alpha match the layout the generator writes, so the format itself adds
      // no difference.
      options.samplesPerPixel = 4;
      options.alpha = true;
      ExportDocument::ExportAsRaster(options);
    }
    out.Commit();
  }
  const fs::path ours = fFolder / "ours.tif";
  testing::internal::CaptureStdout();
  GenerateTIFFMap(names[1], true, UTF8String(ours.string()), kForWebAndDialog | kMakeImages, &Platform::RunMainLoopFor);
  testing::internal::GetCapturedStdout();
  EXPECT_GT(DifferingPixels(withGraticule, ours), 0);
}

TEST_F(InfoImages, FailedImagesAreReportedAndTheRunGoesOn) {
  const UTF8String* names = kImageNames;
  // The first image cannot replace the folder standing at its path.
  const fs::path blocked = fFolder / "results" / (FrameworkUtils::CreateWebSafeName(names[0]).Units() + "-map.tif");
  fs::create_directories(blocked);
  ProjectionInfo::RunTables tables;
  testing::internal::CaptureStdout();
  for (const UTF8String& name : kImageNames)
    GenerateProjectionInfoFile(Results(), fRoot, name, tables, kForManual | kMakeImages, &Platform::RunMainLoopFor);
  // A map that cannot be placed: the controller's reason, then the mark.
  GenerateTIFFMap(UTF8String("No such projection"), false, UTF8String((fFolder / "none.tif").string()),
                  kForManual | kMakeImages, &Platform::RunMainLoopFor);
  const std::string printed = testing::internal::GetCapturedStdout();
  // Searching for the Mollweide call from this position shows that the run went on after the first
  // error.
  const std::size_t first = printed.find("*** ERROR! ***\n");
  ASSERT_NE(first, std::string::npos) << printed;
  EXPECT_NE(printed.find("GenerateTIFFMap \"Mollweide\"", first), std::string::npos) << printed;
  // If the unknown name was never printed, the inner search returns npos and so does the outer
  // one, which fails the check.
  EXPECT_NE(printed.find("*** ERROR! ***\n", printed.find("No such projection")), std::string::npos) << printed;
  EXPECT_TRUE(fs::is_directory(blocked));
  EXPECT_TRUE(fs::exists(fFolder / "results" / "Mollweide-map.tif"));
  EXPECT_FALSE(fs::exists(fFolder / "none.tif"));
  Platform::RunMainLoopFor(0);  // the drain shows what was posted
  // There were two failures, so two messages are due, counted together whether they were already
  // shown or are still posted.
  EXPECT_EQ(Alerts().size() + TakePosted().size(), 2u);
  // No temporary is left behind.
  std::size_t files = 0;
  // Adds 1 for a regular file and 0 for the blocking folder, so a leftover temporary would raise
  // the total to 4.
  for (const auto& entry : fs::directory_iterator(fFolder / "results")) files += entry.is_regular_file();
  EXPECT_EQ(files, 3u);  // two pages and Mollweide's image
}

}  // namespace
