// The program's document sub-commands, run as the user runs them, on a small world map
// from the default databases; every file written is read back by an independent reader.
#include <cairo.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <functional>
#include <iterator>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "CairoGraphicsPort.h"
#include "ChildPeak.h"
#include "CommandFolder.h"
#include "BoundariesDialogCore.h"
#include "DBSegmentPageItem.h"
#include "DocumentController.h"
#include "Framework/MapRenderingFixtures.h"
#include "Framework/NewMapFixtures.h"
#include "Framework/PlacedImageFixtures.h"
#include "Graticule.h"
#include "LineStyles.h"
#include "MapPageItemWait.h"
#include "MapSettings.h"
#include "PageItemDrawOrder.h"
#include "Platform.h"
#include "Preferences.h"
#include "SettingsFiles.h"
#include "ShellCommand.h"
#include "SpecialFolders.h"
#include "TiffPixelBytes.h"
#include "UnprivilegedRun.h"
#include "UserPathSpec.h"
#include "VrmDocument.h"
#include "VrmDocumentFile.h"

namespace fs = std::filesystem;

namespace {

constexpr double kPixelsPerPoint = 0.5;
const std::string kCoastlines = std::string(VARMOLT_SHARE_DIR) + "/Orvelstrande/Databases/Default/Coastlines.smsb";

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The lines of text that contain part.
std::vector<std::string> LinesWith(const std::string& text, const std::string& part) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.find(part) != std::string::npos) lines.push_back(line);
  return lines;
}

class MenuCommandsRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sFolder = fs::temp_directory_path() / ("menucommandsrun-" + std::to_string(getpid()));
    fs::create_directories(sFolder);
  }
  static void TearDownTestSuite() { fs::remove_all(sFolder); }

  // The program beside the test binary.
  static std::string Program() { return (fs::read_symlink("/proc/self/exe").parent_path() / "varmolt").string(); }
  // The program run in the folder, with the build's share folder first.
  static int Varmolt(const std::string& arguments, std::string* output = nullptr) {
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    const std::string command = "cd '" + sFolder.string() + "' && XDG_DATA_DIRS='" + VARMOLT_SHARE_DIR +
                                (dirs ? std::string(":") + dirs : std::string()) + "' CI=1 '" + Program() + "' " +
                                arguments + " 2>&1";
    std::string text;
    const int status = RunCommand(command, &text);
    if (output) *output = text;
    if (status != 0) ADD_FAILURE() << arguments << ":\n" << text;
    return status;
  }
  static std::string Path(const std::string& name) { return (sFolder / name).string(); }
  static std::string Output(const std::string& command) {
    std::string text;
    EXPECT_EQ(RunCommand(command + " 2>&1", &text), 0) << command << "\n" << text;
    return text;
  }

  static fs::path sFolder;
};
fs::path MenuCommandsRun::sFolder;

// The number after the label on the line that holds it, or NaN.
double NumberAfter(const std::string& text, const std::string& label) {
  const std::size_t at = text.find(label);
  return at == std::string::npos ? std::nan("") : std::strtod(text.c_str() + at + label.size(), nullptr);
}

// The rest of the line after the label, without leading spaces.
std::string LineWith(const std::string& text, const std::string& label) {
  const std::size_t at = text.find(label);
  if (at == std::string::npos) return std::string();
  const std::size_t from = text.find_first_not_of(' ', at + label.size());
  return text.substr(from, text.find('\n', at) - from);
}

RGBImage ReadPPM(const std::string& path) {
  RGBImage image;
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  unsigned maxval = 0;
  in >> magic >> image.width >> image.height >> maxval;
  in.get();
  image.pixels.assign(std::istreambuf_iterator<char>(in), {});
  return image;
}

}  // namespace

TEST_F(MenuCommandsRun, NewMapSizeToContentAndExports) {
  ASSERT_EQ(Varmolt("new-map World.vrm3"), 0);
  ASSERT_EQ(Varmolt("size-to-content World.vrm3 --margin 10"), 0);
  const auto model = VrmDocumentUtils::ReconstituteDocumentFromFile(UTF8String(Path("World.vrm3")));
  ASSERT_TRUE(model);
  const Vector2 page = QueryInterface<IVrmDocument>(model->GetRootObject())->GetSize();
  const unsigned width = unsigned(std::ceil(page.x * kPixelsPerPoint));
  const unsigned height = unsigned(std::ceil(page.y * kPixelsPerPoint));
  const std::string resolution = " --resolution " + std::to_string(kPixelsPerPoint);

  std::string progress;
  ASSERT_EQ(Varmolt("export World.vrm3 World.pdf", &progress), 0);
  EXPECT_EQ(RunCommand("qpdf --check " + Path("World.pdf") + " > /dev/null"), 0);
  const std::string info = Output("pdfinfo " + Path("World.pdf"));
  double pageWidth = 0, pageHeight = 0;
  EXPECT_EQ(std::sscanf(LineWith(info, "Page size:").c_str(), " %lf x %lf", &pageWidth, &pageHeight), 2) << info;
  EXPECT_NEAR(pageWidth, page.x, 0.01);
  EXPECT_NEAR(pageHeight, page.y, 0.01);
  const std::string creator = LineWith(info, "Creator:"), producer = LineWith(info, "Producer:");
  EXPECT_EQ(creator, producer);
  EXPECT_EQ(creator.rfind("Varmolt 3 ", 0), 0u) << creator;

  ASSERT_EQ(Varmolt("export World.vrm3 World.tif" + resolution), 0);
  const std::string tiff = Output("tiffinfo " + Path("World.tif"));
  EXPECT_EQ(NumberAfter(tiff, "Image Width:"), width) << tiff;
  EXPECT_EQ(NumberAfter(tiff, "Image Length:"), height);
  EXPECT_EQ(NumberAfter(tiff, "Bits/Sample:"), 8);
  EXPECT_EQ(NumberAfter(tiff, "Samples/Pixel:"), 4);
  EXPECT_NE(tiff.find("assoc-alpha"), std::string::npos);
  EXPECT_NEAR(NumberAfter(tiff, "Resolution:") * 2.54, kPixelsPerPoint * 72, 1e-3) << tiff;  // per centimetre

  ASSERT_EQ(Varmolt("export World.vrm3 World.jpg" + resolution), 0);
  const std::string jpeg = Output("djpeg -pnm " + Path("World.jpg") + " | head -c 20");
  EXPECT_EQ(jpeg.substr(0, 3 + std::to_string(width).size() + 1 + std::to_string(height).size()),
            "P6\n" + std::to_string(width) + " " + std::to_string(height));

  ASSERT_EQ(Varmolt("export World.vrm3 World.psb" + resolution), 0);
  const std::string psb = Output(
      "/usr/bin/python3 -c \"import sys; from psd_tools import PSDImage; p = PSDImage.open(sys.argv[1]); "
      "print(p.version, p.width, p.height, p.channels)\" " +
      Path("World.psb"));
  EXPECT_EQ(psb, "2 " + std::to_string(width) + " " + std::to_string(height) + " 4\n");

  // The PDF drawn by poppler at the TIFF's resolution shows the TIFF's colours, away
  // from edges (where either picture changes within one pixel).
  Output("pdftoppm -r " + std::to_string(kPixelsPerPoint * 72) + " -singlefile " + Path("World.pdf") + " " +
         Path("World-pdf"));
  const RGBImage fromPdf = ReadPPM(Path("World-pdf.ppm")), fromTiff = ReadTiffOverWhite(Path("World.tif"));
  ASSERT_EQ(fromPdf.width, width);
  ASSERT_EQ(fromPdf.height, height);
  ASSERT_EQ(fromTiff.pixels.size(), fromPdf.pixels.size());
  std::size_t compared = 0, coloured = 0, differing = 0;
  for (unsigned y = 1; y + 1 < height; ++y)
    for (unsigned x = 1; x + 1 < width; ++x) {
      if (!fromTiff.Flat(x, y) || !fromPdf.Flat(x, y)) continue;
      ++compared;
      const unsigned char *a = fromTiff.At(x, y), *b = fromPdf.At(x, y);
      coloured += a[0] != 255 || a[1] != 255 || a[2] != 255;
      for (int k = 0; k < 3; ++k) differing += std::abs(a[k] - b[k]) > 2;
    }
  EXPECT_EQ(differing, 0u);
  EXPECT_GT(compared, std::size_t(width) * height / 4);
  EXPECT_GT(coloured, 100u);  // the sea, not only the white page

  // The window's picture at zoom 1: one pixel a point; white outside the map, and the
  // sinusoidal being equal-area, the sea (blue, about 71 % of the globe) covers 55-75 %
  // of the map, land and lines the rest.
  ASSERT_EQ(Varmolt("view World.vrm3 World.png"), 0);
  const RGBImage window = ReadPng(Path("World.png"));
  ASSERT_NEAR(window.width, page.x, 1);
  ASSERT_NEAR(window.height, page.y, 1);
  std::size_t map = 0, sea = 0, edge = 0;
  for (unsigned y = 0; y < window.height; ++y)
    for (unsigned x = 0; x < window.width; ++x) {
      const unsigned char* p = window.At(x, y);
      const bool white = p[0] == 255 && p[1] == 255 && p[2] == 255;
      const bool margin = x < 5 || y < 5 || x + 5 >= window.width || y + 5 >= window.height;
      if (margin) edge += !white;
      if (white || margin) continue;
      ++map;
      sea += p[2] > p[0] + 20 && p[2] > p[1];
    }
  EXPECT_EQ(edge, 0u);
  ASSERT_GT(map, std::size_t(window.width) * window.height / 4);
  EXPECT_GT(double(sea) / map, 0.55);
  EXPECT_LT(double(sea) / map, 0.75);
}

TEST_F(MenuCommandsRun, ExportRefusals) {
  std::string text;
  const fs::path target = sFolder / "kept.tif";
  { std::ofstream(target) << "kept"; }
  // ZIP needs the special setting; a missing document fails; both leave the target.
  EXPECT_EQ(RunCommand("'" + Program() + "' export none.vrm3 " + target.string() + " --compression zip 2>&1", &text),
            2);
  EXPECT_NE(text.find("export/offer_tiff_zip"), std::string::npos) << text;
  EXPECT_EQ(
      RunCommand("cd '" + sFolder.string() + "' && '" + Program() + "' export none.vrm3 kept.tif > /dev/null 2>&1"), 1);
  EXPECT_EQ(FileBytes(target.string()), "kept");
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(sFolder)) files += entry.path().filename() == "kept.tif" ? 1 : 0;
  EXPECT_EQ(files, 1u);
}

// Distortion, blend, animation frames and export of the selection, on two small maps
// of different sizes side by side.
TEST_F(MenuCommandsRun, AnalysisAndExportCommands) {
  const std::string doc = Path("Analysis.vrm3");
  {
    const auto model = VrmDocumentUtils::MakeNewDocument(Vector2(1000, 500));
    DocumentController controller(model);
    for (double ppd : {0.5, 1.0})
      ASSERT_TRUE(controller.DoPlaceNewMap(std::make_shared<MapPageItemChurnDescriptor::Class>(WorldMap(ppd))));
    const auto front = VrmDocumentUtils::GetEnclosingGroupOf(model)->GetChild(0);
    ASSERT_TRUE(controller.DoTranslate({front}, Vector2(400, 0), true));
    ASSERT_TRUE(MapPageItemWait::UntilNoItemRenders(model, &Platform::RunMainLoopFor, 60));
    ASSERT_TRUE(VrmDocumentUtils::PersistDocumentToFile(model, UTF8String(doc)));
  }
  const auto items = [&] {
    std::vector<std::shared_ptr<ModelObject>> out;
    PageItemDrawOrder order(VrmDocumentUtils::ReconstituteDocumentFromFile(UTF8String(doc)));
    while (const auto object = order.NextObject()) out.push_back(object);
    return out;
  };

  // Only the selected map: the page is its size.
  ASSERT_EQ(Varmolt("export-selected Analysis.vrm3 Selected.pdf --select 1"), 0);
  EXPECT_EQ(RunCommand("qpdf --check " + Path("Selected.pdf") + " > /dev/null"), 0);
  double pageWidth = 0, pageHeight = 0;
  const std::string info = Output("pdfinfo " + Path("Selected.pdf"));
  EXPECT_EQ(std::sscanf(LineWith(info, "Page size:").c_str(), " %lf x %lf", &pageWidth, &pageHeight), 2) << info;
  const Rect2 selected = QueryInterface<IVrmPageItem>(items()[1])->GetDrawRect();
  EXPECT_NEAR(pageWidth, selected.x1 - selected.x0, 1.0);
  EXPECT_NEAR(pageHeight, selected.y1 - selected.y0, 1.0);
  EXPECT_LT(pageWidth, 900);

  ASSERT_EQ(Varmolt("distortion Analysis.vrm3 --select 0 --show-scale-factor"), 0);
  EXPECT_EQ(boost::any_cast<MapPageItemChurnDescriptor::DescriptorKind>(
                QueryInterface<MapSettings::Class>(items()[0])->Get(MapSettings::DescriptorKind)),
            MapPageItemChurnDescriptor::kDistortionMap);

  ASSERT_EQ(Varmolt("blend Analysis.vrm3 --weight 0.25"), 0);
  EXPECT_EQ(items().size(), 3u);
  std::string refusal;
  EXPECT_EQ(RunCommand("cd '" + sFolder.string() + "' && CI=1 '" + Program() +
                           "' blend Analysis.vrm3 --select 1,2 --weight 1.5 2>&1",
                       &refusal),
            2);
  EXPECT_NE(refusal.find("Legal values for P are between 0.0 and 1.0"), std::string::npos) << refusal;
  EXPECT_EQ(items().size(), 3u);

  // Frames into an empty folder; the same folder again only with --yes.
  fs::create_directories(sFolder / "frames");
  std::string progress;
  const std::string frames =
      "export-frames Analysis.vrm3 --select 0,1 --output-folder frames --number-of-frames 3 --resolution 0.05 "
      "--resolution-unit-of-measure pixels/point";
  ASSERT_EQ(Varmolt(frames, &progress), 0);
  EXPECT_NE(progress.find("Finishing frame 3 of 3: 100 %"), std::string::npos) << progress;
  for (const char* name : {"Animation-frame-00001.tif", "Animation-frame-00002.tif", "Animation-frame-00003.tif"})
    EXPECT_NE(Output("tiffinfo " + (sFolder / "frames" / name).string()).find("Image Width:"), std::string::npos)
        << name;
  std::string text;
  // A refused value: exit 2, nothing written, the document as it was.
  fs::create_directories(sFolder / "refused");
  const std::string before = FileBytes(doc);
  EXPECT_EQ(RunCommand("cd '" + sFolder.string() + "' && CI=1 '" + Program() +
                           "' export-frames Analysis.vrm3 --select 0,1 --output-folder refused --number-of-frames 1 2>&1",
                       &text),
            2);
  EXPECT_NE(text.find("The number of frames must be greater than or equal to 2"), std::string::npos) << text;
  EXPECT_TRUE(fs::is_empty(sFolder / "refused"));
  EXPECT_EQ(FileBytes(doc), before);
  EXPECT_EQ(RunCommand("cd '" + sFolder.string() + "' && CI=1 '" + Program() + "' " + frames + " 2>&1", &text), 2);
  EXPECT_NE(text.find("the dialog was not confirmed"), std::string::npos) << text;
  EXPECT_EQ(Varmolt(frames + " --yes"), 0);
  EXPECT_EQ(RunCommand("cd '" + sFolder.string() + "' && CI=1 '" + Program() +
                           "' export-frames Analysis.vrm3 --select 0 --output-folder frames 2>&1",
                       &text),
            2);
  EXPECT_NE(text.find("Export Animation Frames needs exactly two selected maps."), std::string::npos) << text;

  // Into a folder the user cannot write: the file it could not write is named, once, in
  // the command's one line.
  const UnprivilegedRun run;
  if (!run.unavailable.empty()) GTEST_SKIP() << "no run as an unprivileged user: " << run.unavailable;
  fs::create_directories(run.folder + "/ro");
  fs::copy_file(doc, run.folder + "/Analysis.vrm3");
  std::string output, errors;
  const int status = run.Run(std::regex_replace(frames, std::regex("output-folder frames"), "output-folder ro"),
                             output, errors);
  EXPECT_EQ(status, 1) << output << errors;
  EXPECT_EQ(LinesWith(errors, "Cannot write").size(), 1u) << errors;
  EXPECT_NE(errors.find("Cannot write \"ro/Animation-tempframes.txt\": Permission denied (13)"), std::string::npos)
      << errors;
  // The command does not say the failure again.
  EXPECT_EQ(LinesWith(errors, "Error while rendering frame 1").size(), 0u) << errors;
  EXPECT_EQ(LinesWith(errors, "Error").size(), 0u) << errors;
  EXPECT_EQ(LinesWith(errors, "varmolt export-frames").size(), 0u) << errors;
  EXPECT_TRUE(fs::is_empty(run.folder + "/ro"));
}

namespace {

// The map-setting commands on a page of two small maps without databases.
class MapSettingCommands : public MenuCommandsRun {
 protected:
  void SetUp() override {
    const auto model = VrmDocumentUtils::MakeNewDocument(Vector2(300, 300));
    for (int i = 0; i < 2; ++i)
      ASSERT_TRUE(DocumentController(model).DoPlaceNewMap(
          std::make_shared<MapPageItemChurnDescriptor::Class>(WorldMap(0.2))));
    ASSERT_TRUE(MapPageItemWait::UntilNoItemRenders(model, &Platform::RunMainLoopFor, 60));
    ASSERT_TRUE(VrmDocumentUtils::PersistDocumentToFile(model, UTF8String(Path("Settings.vrm3"))));
  }
  static std::string Bytes() { return FileBytes(Path("Settings.vrm3")); }
  static std::size_t Files() {
    return std::size_t(std::distance(fs::directory_iterator(sFolder), fs::directory_iterator()));
  }
  // A setting of each map of the saved document, in drawing order.
  template <class T>
  static std::vector<T> Saved(MapSettings::Key key) {
    const auto model = VrmDocumentUtils::ReconstituteDocumentFromFile(UTF8String(Path("Settings.vrm3")));
    std::vector<T> values;
    PageItemDrawOrder order(model);
    while (const auto object = order.NextObject())
      values.push_back(boost::any_cast<T>(QueryInterface<MapSettings::Class>(object)->Get(key)));
    return values;
  }
  // Refused: status 2, the reason in the output, the document and folder as they were.
  static void ExpectRefused(const std::string& arguments, const std::string& reason) {
    const std::string before = Bytes();
    const std::size_t files = Files();
    std::string text;
    EXPECT_EQ(RunCommand("cd '" + sFolder.string() + "' && CI=1 '" + Program() + "' " + arguments + " 2>&1", &text), 2)
        << arguments;
    EXPECT_NE(text.find(reason), std::string::npos) << arguments << ":\n" << text;
    // Once on standard error; the "ERROR!" echo on standard output is the pending message's own.
    std::string said;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("ERROR!  ", 0) != 0) said += line + "\n";
    EXPECT_EQ(said.find(reason), said.rfind(reason)) << "said more than once: " << arguments << ":\n" << text;
    EXPECT_EQ(Bytes(), before) << arguments;
    EXPECT_EQ(Files(), files) << arguments;
  }
};

}  // namespace

TEST_F(MapSettingCommands, GraticuleAndRefusals) {
  const std::size_t files = Files();
  ASSERT_EQ(Varmolt("graticule Settings.vrm3 --latitude-spacing 30"), 0);
  for (const auto& graticule : Saved<std::shared_ptr<const Graticule::Class>>(MapSettings::Graticule))
    EXPECT_EQ(graticule->ParallelSpacing().Value(), 30);
  ExpectRefused("graticule Settings.vrm3 --select 2", "There is no page item 2 in the document.");
  ExpectRefused("graticule Settings.vrm3 --latitude-spacing 190",
                "Latitude spacing must be larger than 0 and less than or equal to 180");
  ExpectRefused("boundaries Settings.vrm3", "Boundaries needs exactly one selected map.");
  EXPECT_EQ(Files(), files);  // no temporary left
}

TEST_F(MapSettingCommands, BoundariesThenPasteAttributes) {
  ASSERT_EQ(Varmolt("boundaries Settings.vrm3 --select 0 --corners-boundary --north-corner 60N --south-corner 30S "
                    "--west-corner 40W --east-corner 50E"),
            0);
  auto boundaries = Saved<std::shared_ptr<const UserPathSpec>>(MapSettings::BoundarySpec);
  ASSERT_EQ(boundaries.size(), 2u);
  EXPECT_TRUE(dynamic_cast<const CornersUserPathSpec*>(boundaries[0].get()));
  EXPECT_FALSE(dynamic_cast<const CornersUserPathSpec*>(boundaries[1].get()));
  ExpectRefused("paste-attributes Settings.vrm3 --select 1", "--from is required");
  ASSERT_EQ(Varmolt("paste-attributes Settings.vrm3 --from 0 --select 1 --attributes Boundaries"), 0);
  boundaries = Saved<std::shared_ptr<const UserPathSpec>>(MapSettings::BoundarySpec);
  EXPECT_TRUE(*boundaries[1] == *boundaries[0]);
}

TEST_F(MapSettingCommands, BoundariesAndProjectionCenterDialogs) {
  ExpectRefused("boundaries Settings.vrm3 --select 0 --corners-boundary --north-corner 60N --south-corner 60N",
                "Please select a valid boundary.");
  ExpectRefused("boundaries Settings.vrm3 --select 0 --zoom-to-crop-rect maybe", "--zoom-to-crop-rect: \"maybe\" is not on or off");
  {
    // A file that cannot be read fails the job, naming the file.
    const std::string before = Bytes();
    std::string text;
    EXPECT_EQ(RunCommand("cd '" + sFolder.string() + "' && CI=1 '" + Program() +
                             "' boundaries Settings.vrm3 --select 0 --custom-boundary nowhere.xml 2>&1",
                         &text),
              1);
    EXPECT_NE(text.find("varmolt boundaries: cannot read nowhere.xml"), std::string::npos) << text;
    EXPECT_EQ(Bytes(), before);
  }
  {
    std::ofstream(Path("Bad.xml")) << "<boundary";
  }
  ExpectRefused("boundaries Settings.vrm3 --select 0 --custom-boundary " + Path("Bad.xml"), "Error parsing XML");
  const std::string xml = CoreBoundariesDialogHelper::DefaultCustomBoundary();
  std::ofstream(Path("Custom.xml"), std::ios::binary) << xml;
  ASSERT_EQ(Varmolt("boundaries Settings.vrm3 --select 1 --custom-boundary Custom.xml --move-with-projection-center "
                    "--zoom-to-crop-rect on --three-d"),
            0);
  const auto boundaries = Saved<std::shared_ptr<const UserPathSpec>>(MapSettings::BoundarySpec);
  const auto* custom = dynamic_cast<const XMLUserPathSpec*>(boundaries.at(1).get());
  ASSERT_TRUE(custom);
  EXPECT_EQ(custom->XML().Units(), xml);
  EXPECT_EQ(Saved<BoundaryPolicy>(MapSettings::BoundaryPolicy).at(1), 1u);

  ExpectRefused("projection-center Settings.vrm3 --select 0 --latitudinal 91",
                "Latitudinal must be between -90 and 90 inclusive");
  ASSERT_EQ(Varmolt("projection-center Settings.vrm3 --select 0 --latitudinal 45N --longitudinal 10E"), 0);
  const ProjectionCenter center = Saved<ProjectionCenter>(MapSettings::ProjectionCenter).at(0);
  EXPECT_NEAR(center.Phi().Value(), 45 * M_PI / 180, 1e-12);
  EXPECT_NEAR(center.Lambda().Value(), 10 * M_PI / 180, 1e-12);
  EXPECT_EQ(center.Spin().Value(), 0);
}

TEST_F(MapSettingCommands, DatumLineStylesAndDatabases) {
  ASSERT_EQ(Varmolt("datum Settings.vrm3 --ellipsoid 'Airy 1830' --conformal-auxiliary"), 0);
  for (const auto& latitudes : Saved<AuxiliaryLatitudes>(MapSettings::AuxiliaryLatitude))
    EXPECT_EQ(latitudes, AuxiliaryLatitudes::Conformal);
  auto datums = Saved<std::shared_ptr<const Datum>>(MapSettings::Datum);
  EXPECT_TRUE(Ellipsoid(*datums[0]) == Ellipsoid(UTF8String("Airy 1830")));
  EXPECT_TRUE(*datums[1] == *datums[0]);
  // The built-in table has no geodetic datum 6326: a choice that fits no item is
  // refused, the document untouched; the WGS 84 ellipsoid alone is taken.
  ExpectRefused("datum Settings.vrm3 --ellipsoid-codes 7030 --datum-codes 6326",
                "varmolt datum: --datum-codes: \"6326\" is none of 4121, 4124,");
  ASSERT_EQ(Varmolt("datum Settings.vrm3 --ellipsoid-codes 7030"), 0);
  datums = Saved<std::shared_ptr<const Datum>>(MapSettings::Datum);
  EXPECT_TRUE(*datums[0] == DefaultEllipsoidalDatum());
  EXPECT_EQ(datums[0]->Get().EllipsoidEPSGCode(), 7030u);
  ExpectRefused("datum Settings.vrm3 --semimajor -1", "Invalid semimajor axis");
  // Dashes that are no pattern are refused; the graticule's stay inherited.
  ExpectRefused("line-styles Settings.vrm3 --select 1 --path Graticule --definition-dashes '2 x'",
                "varmolt line-styles: --definition-dashes: \"2 x\" is no value the field \"definition_dashes\" of the "
                "dialog \"Line Styles\" can use");
  LineStyle graticule;
  ASSERT_TRUE(Saved<std::shared_ptr<const LineStyles>>(MapSettings::LineStyles)
                  .at(1)
                  ->FindDefinition(StockStylePath::kGraticule, graticule));
  EXPECT_FALSE(graticule.Has(LineStyle::kDash));
  ASSERT_EQ(Varmolt("line-styles Settings.vrm3 --select 1 --path Graticule/Parallel/Equator --definition-width 3 "
                    "--definition-dashes '4, 2' --definition-color-well '0 0 1 0.88' --path Map "
                    "--definition-type 'Not drawn'"),
            0);
  const auto styles = Saved<std::shared_ptr<const LineStyles>>(MapSettings::LineStyles).at(1);
  LineStyle equator, map;
  ASSERT_TRUE(styles->FindDefinition(StockStylePath::kGraticuleParallelEquator, equator));
  EXPECT_EQ(equator.Width(), 3.0f);
  EXPECT_EQ(equator.Dash(), (std::vector<float>{4, 2}));
  EXPECT_EQ(equator.Red(), 0.0f);
  EXPECT_EQ(equator.Blue(), 1.0f);
  EXPECT_EQ(equator.Alpha(), 225 / 255.0f);  // the field's, which the well's 0.88 matches
  ASSERT_TRUE(styles->FindDefinition(StockStylePath::kMap, map));
  EXPECT_FALSE(map.Draw());
  // A path that is not listed, and a field its kind hides, fit no control.
  ExpectRefused("line-styles Settings.vrm3 --select 1 --path No/Such --definition-width 2",
                "varmolt line-styles: --path: \"select No/Such\" fits no enabled control \"tree\" of the dialog \"Line "
                "Styles\"");
  ExpectRefused("line-styles Settings.vrm3 --select 1 --path Map --definition-width 2",
                "varmolt line-styles: --definition-width needs --path (a style that is drawn) and --definition-type Drawn");
  ExpectRefused("databases Settings.vrm3 --add-any /nowhere/none.smsb",
                "/nowhere/none.smsb could not be added.  The file does not exist.");
  ASSERT_EQ(Varmolt("databases Settings.vrm3 --select 0"), 0);
}

TEST_F(MapSettingCommands, DatabasesTakeTheirStepsInOrder) {
  const auto names = [] {
    std::vector<std::vector<std::string>> lists;
    for (const auto& list : Saved<std::vector<DatabaseAttr::Class>>(MapSettings::Databases)) {
      lists.emplace_back();
      for (const auto& database : list) lists.back().push_back(database.fileLink.GetDisplayName().Units());
    }
    return lists;
  };
  const auto before = names();
  std::string files;
  // Databases that draw: a map that cannot draw one does not keep it.
  for (const char* name : {"a.smsb", "b.smsb", "c.smsb"}) {
    fs::copy_file(kCoastlines, Path(name), fs::copy_options::overwrite_existing);
    files += " '" + Path(name) + "'";
  }
  // Added at the top in this order, c moved above b, then a removed.
  ASSERT_EQ(Varmolt("databases Settings.vrm3 --select 0,1 --add-any" + files + " --up 2 --remove 0"), 0);
  auto after = names();
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t map = 0; map < after.size(); ++map) {
    std::vector<std::string> expected{"c.smsb", "b.smsb"};
    expected.insert(expected.end(), before[map].begin(), before[map].end());
    EXPECT_EQ(after[map], expected);
  }
  // The assign-coverage dialog opens inside and returns to the databases dialog.
  ASSERT_EQ(Varmolt("databases Settings.vrm3 --select 0,1 --up 1 --assign-coverage Coverage/Unspecified"), 0);
  after = names();
  EXPECT_EQ(std::vector<std::string>(after[0].begin(), after[0].begin() + 2),
            (std::vector<std::string>{"b.smsb", "c.smsb"}));
  ExpectRefused("databases Settings.vrm3 --up 1 --assign-coverage Coverage/Nowhere",
                "varmolt databases: --assign-coverage: \"select Coverage/Nowhere\" fits no enabled control \"tree\" of "
                "the dialog \"Assign Coverage\"");
  ExpectRefused("databases Settings.vrm3 --remove 7", "varmolt databases: --remove: row 7 does not exist (0–1)");
  // The top row goes no higher: the value typed is named.
  ExpectRefused("databases Settings.vrm3 --up 0",
                "varmolt databases: --up 0: the dialog \"Databases\" has no enabled button \"up\"");
}

// Each button of the databases dialog on the rows given: the rows say what it did, and
// the map draws what its active databases hold.
TEST_F(MapSettingCommands, DatabasesButtonsOnTheRowsGiven) {
  const std::string coast = Path("coast.smsb"), image = Path("image.tif");
  fs::copy_file(kCoastlines, coast, fs::copy_options::overwrite_existing);
  // A plate carrée image: twice as wide as high.
  const std::string made = PlacedImageFixtures::GrayTIFF("databases-image-" + std::to_string(getpid()) + ".tif", 16, 8);
  fs::copy_file(made, image, fs::copy_options::overwrite_existing);
  fs::remove(made);
  ASSERT_EQ(Varmolt("databases Settings.vrm3 --select 0 --add-any '" + coast + "' '" + image + "'"), 0);
  // The rows the listing prints, index and text.
  const auto rows = [] {
    std::string text;
    EXPECT_EQ(RunCommand("cd '" + sFolder.string() + "' && CI=1 '" + Program() +
                             "' databases Settings.vrm3 --select 0 2>/dev/null",
                         &text),
              0);
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
      if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) lines.push_back(line);
    return lines;
  };
  const auto drawing = [](const std::string& name) {
    EXPECT_EQ(Varmolt("export Settings.vrm3 " + name + " --resolution 1"), 0);
    return ReadTiffOverWhite(Path(name)).pixels;
  };
  const auto database = [](std::size_t row) {
    return Saved<std::vector<DatabaseAttr::Class>>(MapSettings::Databases).at(0).at(row);
  };
  const std::vector<std::string> added{"0 + coast.smsb", "1 + image.tif (filtered)"};
  ASSERT_EQ(rows(), added);
  const auto drawn = drawing("drawn.tif");
  ASSERT_FALSE(drawn.empty());
  const std::string coverage = database(0).coveragePath.Units();

  const struct {
    const char* options;
    std::vector<std::string> rows;
  } kCases[] = {
      {"--deactivate 0", {"0 - coast.smsb", "1 + image.tif (filtered)"}},
      {"--activate 0", added},
      {"--disable-filtering 0,1", {"0 + coast.smsb", "1 + image.tif (not filtered)"}},
      {"--enable-filtering 1", added},
      {"--down 0", {"0 + image.tif (filtered)", "1 + coast.smsb"}},
      {"--up 1", added},
      {"--assign-datum 0,1 --assigned-datum 'North American Datum 1983'",
       {"0 + coast.smsb (assigned datum)", "1 + image.tif (filtered) (assigned datum)"}},
      {"--remove-assigned-datum 1", {"0 + coast.smsb (assigned datum)", "1 + image.tif (filtered)"}},
      {"--remove-assigned-datum 0", added},
      // Alone: the rows before the "=" are selected first.
      {"--assign-coverage 0=Coverage", added},
  };
  for (const auto& c : kCases) {
    ASSERT_EQ(Varmolt(std::string("databases Settings.vrm3 --select 0 ") + c.options), 0) << c.options;
    EXPECT_EQ(rows(), c.rows) << c.options;
    if (std::string(c.options) == "--deactivate 0") EXPECT_NE(drawing("hidden.tif"), drawn);
    if (std::string(c.options) == "--activate 0") EXPECT_EQ(drawing("shown.tif"), drawn);
  }
  EXPECT_EQ(database(0).coveragePath.Units(), "Coverage");
  ASSERT_EQ(Varmolt("databases Settings.vrm3 --select 0 --revert-coverage 0"), 0);
  EXPECT_EQ(database(0).coveragePath.Units(), coverage);

  // Buttons the rows leave disabled, and a relink of more than one row.
  const auto disabled = [](const std::string& given, const std::string& button) {
    return given + ": the dialog \"Databases\" has no enabled button \"" + button + "\"";
  };
  for (const auto& [options, reason] : std::vector<std::pair<std::string, std::string>>{
           {"--activate 0", disabled("--activate 0", "activate")},
           {"--deactivate 1 --deactivate 1", disabled("--deactivate 1", "deactivate")},
           {"--enable-filtering 0", disabled("--enable-filtering 0", "enableFiltering")},
           {"--remove-assigned-datum 0,1", disabled("--remove-assigned-datum 0,1", "removeAssignedDatum")},
           {"--revert-coverage 0", disabled("--revert-coverage 0", "revertCoverage")},
           {"--down 1", disabled("--down 1", "down")},
           {"--assign-coverage 1=Coverage", disabled("--assign-coverage 1=Coverage", "assignCoverage")},
           {"--relink 0,1=" + coast, "--relink: \"0,1=" + coast + "\" is not ROW=PATH"},
           {"--assigned-datum Tokyo", "--assigned-datum requires --assign-datum"}})
    ExpectRefused("databases Settings.vrm3 --select 0 " + options, "varmolt databases: " + reason);

  // A database that moved is found again in its row, and drawn as before.
  fs::create_directories(sFolder / "moved");
  const std::string moved = (sFolder / "moved" / "coast.smsb").string();
  fs::rename(coast, moved);
  EXPECT_EQ(rows(), (std::vector<std::string>{"0 + coast.smsb (missing)", "1 + image.tif (filtered)"}));
  // The map keeps what it drew; drawn again, it cannot be.
  std::string redrawn;
  EXPECT_EQ(RunCommand("cd '" + sFolder.string() + "' && CI=1 '" + Program() + "' redraw Settings.vrm3 2>&1", &redrawn),
            1);
  EXPECT_NE(redrawn.find("Database not available: coast.smsb"), std::string::npos) << redrawn;
  const UTF8String labels(Path("labels.txt"));
  std::ofstream(labels.Units()) << "Varmolt Typesetting Data Base Version 1\n";
  ExpectRefused("databases Settings.vrm3 --select 0 --relink 0=" + labels.Units(),
                "Cannot relink because the new file isn't the same type of database as the original file was.");
  ExpectRefused("databases Settings.vrm3 --select 0 --relink 0=" + labels.Units(),
                "varmolt databases: --relink 0=" + labels.Units() +
                    ": the dialog \"Databases\" could not relink the database to this file");
  ASSERT_EQ(Varmolt("databases Settings.vrm3 --select 0 --relink 0=" + moved), 0);
  EXPECT_EQ(rows(), added);
  ASSERT_EQ(Varmolt("redraw Settings.vrm3"), 0);
  EXPECT_EQ(drawing("relinked.tif"), drawn);
}

// Blend prints what its dialog lists under each map before the blend: the page item,
// then what prevents a sensible blend (marked), then the other differences, each as the
// difference report words it.
TEST_F(MapSettingCommands, BlendPrintsTheDifferencesOfBothMaps) {
  ASSERT_EQ(Varmolt("datum Settings.vrm3 --select 1 --ellipsoid 'Airy 1830'"), 0);
  ASSERT_EQ(Varmolt("graticule Settings.vrm3 --select 1 --draw-meridians off"), 0);
  std::string text;
  RunCommand("cd '" + sFolder.string() + "' && CI=1 '" + Program() + "' blend Settings.vrm3 --select 0,1 2>/dev/null",
             &text);
  const std::size_t from = text.find("Page item ");
  ASSERT_NE(from, std::string::npos) << text;
  // The dialog's left map first.
  const std::string lists =
      "Page item 1:\n"
      "! Graticule:\n\tDraw meridians: no\n"
      "Projection datum: semimajor axis = 6377563.396; flattening = 0.0033\n"
      "Page item 0:\n"
      "! Graticule:\n\tDraw meridians: yes\n"
      "Projection datum: semimajor axis = 6371007.1809; semiminor axis = 6371007.1809\n";
  EXPECT_EQ(text.substr(from, lists.size()), lists);
}

namespace {

// The settings of the front map of the saved document.
boost::any FrontMapSetting(const std::string& path, MapSettings::Key key) {
  const auto model = VrmDocumentUtils::ReconstituteDocumentFromFile(UTF8String(path));
  if (!model) return boost::any();
  const auto map = VrmDocumentUtils::GetEnclosingGroupOf(model)->GetChild(0);
  return QueryInterface<MapSettings::Class>(map)->Get(key);
}

}  // namespace

TEST_F(MenuCommandsRun, ProjectionAndLayoutCommands) {
  ScopedEmptyDefaultDatabases noDatabases;  // a small map without databases renders at once
  const std::string doc = Path("Small.vrm3");
  ASSERT_EQ(Varmolt("new-map Small.vrm3"), 0);
  const auto files = [] { return std::distance(fs::directory_iterator(sFolder), fs::directory_iterator()); };
  const auto before = files();

  ASSERT_EQ(Varmolt("generalization-level Small.vrm3 --detail 2.5"), 0);
  EXPECT_EQ(boost::any_cast<double>(FrontMapSetting(doc, MapSettings::GeneralizationLevel)), 2.5);

  ASSERT_EQ(Varmolt("change-projection Small.vrm3 --select 0 --projection 'Albers equal-area conic' "
                    "--retain-parameters off"),
            0);
  EXPECT_EQ(boost::any_cast<UTF8String>(FrontMapSetting(doc, MapSettings::Projection)).Units(),
            "Albers equal-area conic");

  ASSERT_EQ(Varmolt("parameters Small.vrm3 --set 'Standard parallel 1=40'"), 0);
  const auto parameters = boost::any_cast<std::shared_ptr<const ProjectionParameterArray>>(
      FrontMapSetting(doc, MapSettings::ProjectionParameters));
  bool found = false;
  for (unsigned i = 0; i < parameters->size(); ++i)
    if ((*parameters)[i]->GetTitle().Units() == "Standard parallel 1") {
      found = true;
      EXPECT_EQ(double(std::dynamic_pointer_cast<const LatitudeParameterValue>((*parameters)[i])->Get()), 40.0);
    }
  EXPECT_TRUE(found);
  // Without --set: each field as its title and the value it shows; the file stays.
  {
    const std::string saved = FileBytes(doc);
    std::string listed;
    ASSERT_EQ(Varmolt("parameters Small.vrm3", &listed), 0);
    EXPECT_NE(listed.find("\nStandard parallel 1=40\u00b0"), std::string::npos) << listed;
    EXPECT_NE(listed.find("\nStandard parallel 2="), std::string::npos) << listed;
    // A title the dialog does not show is refused with the titles it shows.
    EXPECT_EQ(RunCommand("cd '" + sFolder.string() + "' && CI=1 '" + Program() +
                             "' parameters Small.vrm3 --set 'Nowhere=1' 2>&1",
                         &listed),
              2);
    EXPECT_NE(listed.find("(its titles: Latitude of origin; Standard parallel 1; Standard parallel 2)"),
              std::string::npos)
        << listed;
    EXPECT_EQ(FileBytes(doc), saved);
  }

  ASSERT_EQ(Varmolt("document-layout Small.vrm3 --width 2 --width-unit pages --height 1 --height-unit pages"), 0);
  {
    const auto model = VrmDocumentUtils::ReconstituteDocumentFromFile(UTF8String(doc));
    ASSERT_TRUE(model);
    EXPECT_EQ(QueryInterface<IVrmDocument>(model->GetRootObject())->GetSize(), Vector2(1080, 720));
  }

  ASSERT_EQ(Varmolt("change-projection Small.vrm3 --projection Mollweide --retain-boundaries off"), 0);
  EXPECT_EQ(boost::any_cast<UTF8String>(FrontMapSetting(doc, MapSettings::Projection)).Units(), "Mollweide");

  // Refusals exit with 2 and leave the document byte for byte.
  const std::string saved = FileBytes(doc);
  const struct {
    const char* arguments;
    const char* message;
  } refusals[] = {
      {"generalization-level Small.vrm3 --detail 100",
       "The generalization level must be greater than 0.01 and less than 100.0."},
      {"generalization-level Small.vrm3 --select 1 --detail 2", "There is no page item 1 in the document."},
      {"change-projection Small.vrm3 --projection nowhere", "There is no projection named nowhere."},
      {"parameters Small.vrm3 --select 3", "There is no page item 3 in the document."},
      {"document-layout Small.vrm3 --printable-page 0,720", "--printable-page: \"0,720\" is not W,H: two numbers above 0"},
      {"document-layout Small.vrm3 --width 1e308", "The document width or height exceeds the allowed maximum of"},
      {"new-map Small.vrm3 nowhere",
       "varmolt new-map: There is no projection named nowhere. (varmolt change-projection DOC lists the names)"},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.arguments);
    std::string text;
    EXPECT_EQ(RunCommand("cd '" + sFolder.string() + "' && CI=1 '" + Program() + "' " + r.arguments + " 2>&1", &text),
              2);
    EXPECT_NE(text.find(r.message), std::string::npos) << text;
    EXPECT_EQ(FileBytes(doc), saved);
  }
  EXPECT_EQ(files(), before);  // no temporary left behind

  // The history the file keeps: made, saved under its name, then saved again and again
  // (one entry for those, as a window's saves give).
  const auto model = VrmDocumentUtils::ReconstituteDocumentFromFile(UTF8String(doc));
  ASSERT_TRUE(model);
  std::vector<std::string> operations;
  for (const auto& entry : model->GetPersistHistory())
    operations.push_back(entry.second.substr(0, entry.second.find('\r')));
  EXPECT_EQ(operations, (std::vector<std::string>{"Operation:New", "Operation:Save As", "Operation:Save"}));
  EXPECT_NE(model->GetPersistHistory()[1].second.find("\rFile Type:Document\r"), std::string::npos);
}

// A text database imported as segment items, two of them joined, the join closed and
// the segments exported as a database; the document is saved after each change.
TEST_F(MenuCommandsRun, DatabaseEditingCommands) {
  const std::string doc = Path("Segments.vrm3"), reworked = Path("Reworked.smsb");
  ASSERT_TRUE(VrmDocumentUtils::PersistDocumentToFile(VrmDocumentUtils::MakeNewDocument(Vector2()), UTF8String(doc)));
  { std::ofstream(Path("coast.txt")) << "a\tb\t3\n10\t20\n11\t21\n12\t23\na\tb\t3\n40\t-5\n41\t-6\n42\t-8\n"; }
  { std::ofstream(Path("coast.unknown")) << "x"; }
  SettingsFiles settings("<specialsettings><document max_linear_points='360000' /><developer export_database_path='" +
                             reworked + "' /></specialsettings>",
                         "");
  const auto segments = [&] {
    std::vector<std::shared_ptr<DBSegmentPageItem>> items;
    PageItemDrawOrder order(VrmDocumentUtils::ReconstituteDocumentFromFile(UTF8String(doc)));
    while (const auto object = order.NextObject())
      if (const auto item = std::dynamic_pointer_cast<DBSegmentPageItem>(object)) items.push_back(item);
    return items;
  };
  ASSERT_EQ(Varmolt("import-database Segments.vrm3 coast.txt"), 0);
  ASSERT_EQ(segments().size(), 2u);
  ASSERT_EQ(Varmolt("join Segments.vrm3 --select 0,1"), 0);
  ASSERT_EQ(segments().size(), 1u);
  EXPECT_EQ(segments()[0]->GetPoints().size(), 5u);
  EXPECT_FALSE(segments()[0]->IsClosed());
  ASSERT_EQ(Varmolt("close-segment Segments.vrm3 --select 0"), 0);
  EXPECT_TRUE(segments()[0]->IsClosed());
  std::string text;
  ASSERT_EQ(Varmolt("export-segments Segments.vrm3", &text), 0);
  EXPECT_NE(text.find(reworked), std::string::npos) << text;
  EXPECT_GT(FileBytes(reworked).size(), 92u);  // the header and one block

  const std::string saved = FileBytes(doc);
  const struct {
    const char* arguments;
    int status;
    const char* message;
  } refusals[] = {
      {"join Segments.vrm3 --select 0,3", 2, "There is no page item 3 in the document."},
      {"close-segment Segments.vrm3", 2, "--select is required"},
      {"join Segments.vrm3 --select 0,-1", 2, "--select: \"0,-1\" is not page items"},
      {"import-database Segments.vrm3 coast.unknown", 1, "Unrecognized vector database type"},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.arguments);
    EXPECT_EQ(RunCommand("cd '" + sFolder.string() + "' && CI=1 '" + Program() + "' " + r.arguments + " 2>&1", &text),
              r.status);
    EXPECT_NE(text.find(r.message), std::string::npos) << text;
    EXPECT_EQ(FileBytes(doc), saved);
  }
}

TEST_F(MenuCommandsRun, MapDialogCommands) {
  ScopedEmptyDefaultDatabases noDatabases;
  const std::string doc = Path("Dialogs.vrm3");
  ASSERT_EQ(Varmolt("new-map Dialogs.vrm3"), 0);
  ASSERT_EQ(Varmolt("nominal-scale Dialogs.vrm3 --scale-ratio-denominator 50000000"), 0);
  EXPECT_DOUBLE_EQ(boost::any_cast<double>(FrontMapSetting(doc, MapSettings::NominalScale)), 2e-8);
  // The calculator prints x and y of each point and writes nothing; the default map is
  // the unit-sphere sinusoidal (proj +proj=sinu +R=1 -f %.17g on "lon lat").
  std::string saved = FileBytes(doc);
  std::string text;
  ASSERT_EQ(Varmolt("project-point Dialogs.vrm3 --latitude 40.25N --longitude 75.5W --latitude 0 --longitude 0",
                    &text),
            0);
  std::vector<std::pair<double, double>> points;  // the lines of the points, each after its point
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    double x = 0, y = 0;
    const std::size_t at = line.find(": x ");
    if (line.rfind("latitude ", 0) == 0 && at != std::string::npos &&
        std::sscanf(line.c_str() + at, ": x %lf, y %lf", &x, &y) == 2)
      points.emplace_back(x, y);
  }
  ASSERT_EQ(points.size(), 2u) << text;
  EXPECT_NEAR(points[0].first, -1.0057294264654109, 1e-12) << text;
  EXPECT_NEAR(points[0].second, 0.70249502392771768, 1e-12) << text;
  EXPECT_EQ(points[1], std::make_pair(0.0, 0.0));
  EXPECT_EQ(FileBytes(doc), saved);
  ASSERT_EQ(Varmolt("undistorted-location Dialogs.vrm3 --select 0 --latitude 10S --longitude 20E"), 0);
  const auto location = boost::any_cast<std::tuple<bool, vrm::DegreesLatitude, vrm::DegreesLongitude>>(
      FrontMapSetting(doc, MapSettings::UndistortedLocation));
  EXPECT_TRUE(std::get<0>(location));
  EXPECT_EQ(std::get<1>(location).Value(), -10);
  EXPECT_EQ(std::get<2>(location).Value(), 20);

  saved = FileBytes(doc);

  const struct {
    const char* arguments;
    const char* message;
  } refusals[] = {
      {"nominal-scale Dialogs.vrm3 --scale-ratio-denominator 0", "Invalid scale."},
      {"map-size Dialogs.vrm3 --width infinity", "Please provide a valid width, height, and resolution."},
      {"stretch-factor Dialogs.vrm3 --affine11 0 --affine12 0 --affine21 0 --affine22 0",
       "Please provide a non-zero width and height multiplier."},
      {"stretch-factor Dialogs.vrm3 --rotation x", "Please provide a valid rotation."},
      {"undistorted-location Dialogs.vrm3 --latitude 95N",
       "Please provide a valid latitude and longitude or clear the settings."},
      {"project-point Dialogs.vrm3 --latitude north --longitude 0",
       "Please provide a valid latitude and longitude or clear the settings."},
      {"nominal-scale Dialogs.vrm3 --select 1", "There is no page item 1 in the document."},
      {"map-size Dialogs.vrm3 --preserve-map x", "\"x\" is no option or operand here"},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.arguments);
    EXPECT_EQ(RunCommand("cd '" + sFolder.string() + "' && CI=1 '" + Program() + "' " + r.arguments + " 2>&1", &text),
              2);
    EXPECT_NE(text.find(r.message), std::string::npos) << text;
    EXPECT_EQ(FileBytes(doc), saved);
  }
}

namespace {

// The program as Varmolt runs it, in a child whose files may grow to at most limit
// bytes: a write past it fails (SIGXFSZ ignored) as on a full disk. *peakKilobytes,
// when given, receives the program's peak resident size; env goes before the program.
// errors, when given, receives standard error alone (output then standard output).
int VarmoltInChild(const std::string& folder, const std::string& arguments, rlim_t limit, std::string& output,
                   long* peakKilobytes = nullptr, const std::string& env = "", std::string* errors = nullptr) {
  const std::string log = folder + "/.log-" + std::to_string(getpid());
  const std::string errorLog = folder + "/.errors-" + std::to_string(getpid());
  const char* dirs = std::getenv("XDG_DATA_DIRS");
  const std::string command = "cd '" + folder + "' && XDG_DATA_DIRS='" + VARMOLT_SHARE_DIR +
                              (dirs ? std::string(":") + dirs : std::string()) + "' CI=1 " + env + " exec '" +
                              (fs::read_symlink("/proc/self/exe").parent_path() / "varmolt").string() + "' " +
                              arguments + " > '" + log + "' " + (errors ? "2> '" + errorLog + "'" : "2>&1");
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    const rlimit size{limit, limit};
    setrlimit(RLIMIT_FSIZE, &size);
    signal(SIGXFSZ, SIG_IGN);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  const int status = WaitWatchingPeak(child, peakKilobytes);
  output = FileBytes(log);
  fs::remove(log);
  if (errors) {
    *errors = FileBytes(errorLog);
    fs::remove(errorLog);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The program run in folder as VarmoltInChild runs it, with a tmpfs of the size mounted
// at folder/full in a mount namespace of its own, holding the file given as name; after
// the run, *names receives the names in the tmpfs and *after the file's bytes. -1 when
// no tmpfs can be mounted here.
int VarmoltOnTmpfs(const std::string& folder, const std::string& arguments, std::size_t kilobytes,
                   const std::string& file, const std::string& name, std::string& output, std::string& errors,
                   std::string& names, std::string& after) {
  const fs::path work = fs::path(folder).parent_path() / ("tmpfs-" + std::to_string(getpid()));
  fs::create_directories(work);
  const std::string full = folder + "/full", w = work.string();
  fs::create_directories(full);
  const char* dirs = std::getenv("XDG_DATA_DIRS");
  std::ofstream(w + "/run.sh")
      << "mount -t tmpfs -o size=" << kilobytes << "k tmpfs '" << full << "' || exit 0\n"
      << "cp '" << file << "' '" << full << "/" << name << "'\n"
      << "cd '" << folder << "' && XDG_DATA_DIRS='" << VARMOLT_SHARE_DIR << (dirs ? std::string(":") + dirs : "")
      << "' CI=1 '" << (fs::read_symlink("/proc/self/exe").parent_path() / "varmolt").string() << "' " << arguments
      << " > '" << w << "/out' 2> '" << w << "/err'\n"
      << "echo $? > '" << w << "/status'\n"
      << "ls -A '" << full << "' > '" << w << "/names'\n"
      << "cp '" << full << "/" << name << "' '" << w << "/after'\n";
  RunCommand("unshare -m sh '" + w + "/run.sh' 2>/dev/null");
  int status = -1;
  if (fs::exists(w + "/status")) {
    status = std::stoi(FileBytes(w + "/status"));
    output = FileBytes(w + "/out"), errors = FileBytes(w + "/err");
    names = FileBytes(w + "/names"), after = FileBytes(w + "/after");
  }
  fs::remove_all(work);
  fs::remove(full);
  return status;
}

// A small world map without databases and, placed by a script, a label.
class OutputCommands : public MenuCommandsRun {
 protected:
  void SetUp() override {
    fs::create_directories(sFolder / "out");
    const auto model = VrmDocumentUtils::MakeNewDocument(Vector2());
    ASSERT_TRUE(DocumentController(model).DoPlaceNewMap(
        std::make_shared<MapPageItemChurnDescriptor::Class>(WorldMap(1))));
    ASSERT_TRUE(DocumentController(model).DoDocumentSize(Vector2(400, 220)));
    ASSERT_TRUE(MapPageItemWait::UntilNoItemRenders(model, &Platform::RunMainLoopFor, 60));
    ASSERT_TRUE(VrmDocumentUtils::PersistDocumentToFile(model, UTF8String(Path("out/Doc.vrm3"))));
    { std::ofstream(Path("out/label.lua")) << "document.get():place_label('Hello')\n"; }
    ASSERT_EQ(Varmolt("script out/Doc.vrm3 out/label.lua"), 0);
  }
  void TearDown() override { fs::remove_all(sFolder / "out"); }
  // The names in the folder that begin with "." (temporaries).
  static std::vector<std::string> Hidden() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(sFolder / "out"))
      if (entry.path().filename().string()[0] == '.') names.push_back(entry.path().filename().string());
    return names;
  }
  // The label's rectangle in points, from the saved document.
  static Rect2 LabelRect() {
    const auto model = VrmDocumentUtils::ReconstituteDocumentFromFile(UTF8String(Path("out/Doc.vrm3")));
    const auto label = VrmDocumentUtils::GetEnclosingGroupOf(model)->GetChild(0);
    return QueryInterface<IVrmPageItem>(label)->GetDrawRect();
  }
};

}  // namespace

// Each file the program writes, on a disk that fills up under it: it fails, the file
// already there keeps its bytes and no temporary stays.
TEST_F(OutputCommands, AFullDiskLeavesTheOldFile) {
  const struct {
    const char* arguments;
    const char* target;
    const char* again;  // the same write once more, of another content
  } writes[] = {
      {"export Doc.vrm3 e.tif --resolution 2", "e.tif", nullptr},
      {"export Doc.vrm3 e.jpg --resolution 2", "e.jpg", nullptr},
      {"export Doc.vrm3 e.psb --resolution 2", "e.psb", nullptr},
      {"export Doc.vrm3 e.pdf", "e.pdf", nullptr},
      {"view Doc.vrm3 e.png --zoom 2", "e.png", nullptr},
      {"size-to-content Doc.vrm3 --margin 12", "Doc.vrm3", "size-to-content Doc.vrm3 --margin 14"},
  };
  const std::string folder = (sFolder / "out").string();
  for (const auto& w : writes) {
    SCOPED_TRACE(w.arguments);
    const std::string target = folder + "/" + w.target;
    // Written once without a limit, for its size; then the old file is that one.
    std::string output;
    ASSERT_EQ(VarmoltInChild(folder, w.arguments, RLIM_INFINITY, output), 0) << output;
    const std::string old = FileBytes(target);
    ASSERT_GT(old.size(), 4096u);
    if (!w.again) std::ofstream(target, std::ios::trunc) << "the old file";
    const std::string kept = FileBytes(target);
    EXPECT_EQ(VarmoltInChild(folder, w.again ? w.again : w.arguments, old.size() / 2, output), 1) << output;
    EXPECT_EQ(FileBytes(target), kept);
    EXPECT_EQ(Hidden(), std::vector<std::string>());
    if (std::string(w.target) == "e.pdf") {
      EXPECT_NE(output.find("Cannot write \"e.pdf\": File too large (27)"), std::string::npos) << output;
    }
  }
}

// A write that fails, on a full disk, through a path that runs through a file or into a
// folder the user cannot write, says so once: in one line of standard error that names
// the file and the cause, in one form for every writer, and one "ERROR!" on standard
// output; the file already there keeps its bytes and no temporary stays.
TEST_F(OutputCommands, AFailedWriteNamesItsFileInOneLine) {
  std::ofstream(Path("out/plain")) << "a file, not a folder";
  const struct {
    const char* arguments;  // TARGET stands for the file written
    const char* target;
    const char* again;  // for the full disk: the same write of another content
    bool limit;         // a file-size limit of half the file stops this write first
  } writes[] = {
      {"export Doc.vrm3 TARGET --resolution 2", "e.tif", nullptr, true},
      {"export Doc.vrm3 TARGET --resolution 2", "e.jpg", nullptr, true},
      {"export Doc.vrm3 TARGET --resolution 2", "e.psb", nullptr, true},
      {"export Doc.vrm3 TARGET", "e.pdf", nullptr, true},
      {"view Doc.vrm3 TARGET --zoom 2", "e.png", nullptr, true},
      // Its rendering's swapped tiles outgrow half the PDF: only the tmpfs fills under it.
      {"print Doc.vrm3 --to TARGET", "p.pdf", nullptr, false},
      {"save-as Doc.vrm3 TARGET", "s.vrm3", nullptr, true},
      {"new-map TARGET", "n.vrm3", "new-map TARGET", true},
      {"size-to-content TARGET --margin 12", "Doc.vrm3", "size-to-content TARGET --margin 14", true},
  };
  const std::string folder = (sFolder / "out").string();
  const std::regex line("^Cannot write \"([^\"]*)\": (.+)$");
  const auto said = [&](const std::string& target, const std::string& output, const std::string& errors,
                        const std::regex& cause) {
    std::vector<std::string> naming;
    std::istringstream in(errors);
    const std::regex progress(".*: [0-9]+ %$");  // the progress window's lines
    for (std::string text; std::getline(in, text);)
      if (!std::regex_match(text, progress)) naming.push_back(text);
    ASSERT_EQ(naming.size(), 1u) << errors;
    std::smatch match;
    ASSERT_TRUE(std::regex_match(naming[0], match, line)) << naming[0];
    EXPECT_EQ(match[1], target);
    EXPECT_TRUE(std::regex_search(naming[0], cause)) << naming[0];
    EXPECT_EQ(output.find(target + "\":"), std::string::npos) << output;  // standard output does not name it
    EXPECT_EQ(LinesWith(output, "ERROR!").size(), 1u) << output;
  };
  const auto check = [&](const std::string& target, const std::string& output, const std::string& errors,
                         const std::string& cause) {
    said(target, output, errors, std::regex(std::regex_replace(cause, std::regex(R"([()])"), R"(\$&)")));
    EXPECT_EQ(Hidden(), std::vector<std::string>());
  };
  // Into a folder the user cannot write, as a user who is not root.
  const UnprivilegedRun run;
  if (run.unavailable.empty()) {
    fs::create_directories(run.folder + "/ro");
    fs::copy_file(Path("out/Doc.vrm3"), run.folder + "/Doc.vrm3");
    fs::copy_file(Path("out/Doc.vrm3"), run.folder + "/ro/Doc.vrm3");
  }
  for (const auto& w : writes) {
    SCOPED_TRACE(w.arguments);
    const auto with = [](std::string arguments, const std::string& target) {
      return std::regex_replace(arguments, std::regex("TARGET"), target);
    };
    std::string output, errors;
    // Read-only: permission denied, or a read-only file system where the folder is a
    // read-only mount.
    const std::string readOnly = std::string("ro/") + w.target;
    if (run.unavailable.empty()) {
      EXPECT_EQ(run.Run(with(w.arguments, readOnly), output, errors), 1) << output << errors;
      said(readOnly, output, errors, std::regex(R"(\((13|30)\)$)"));
      std::vector<std::string> names;
      for (const auto& entry : fs::directory_iterator(run.folder + "/ro")) names.push_back(entry.path().filename());
      EXPECT_EQ(names, std::vector<std::string>{"Doc.vrm3"});
    }
    // Through a file: nothing is made (a document the command opens must exist first).
    if (std::string(w.target) != "Doc.vrm3") {
      const std::string through = std::string("plain/") + w.target;
      EXPECT_EQ(VarmoltInChild(folder, with(w.arguments, through), RLIM_INFINITY, output, nullptr, "", &errors), 1)
          << output << errors;
      check(through, output, errors, "Not a directory (20)");
    }
    // A full disk: the old file stays.
    const std::string target = folder + "/" + w.target;
    if (std::string(w.target) != "Doc.vrm3") {
      fs::remove(target);
      ASSERT_EQ(VarmoltInChild(folder, with(w.arguments, w.target), RLIM_INFINITY, output), 0) << output;
    }
    const std::string old = FileBytes(target);
    ASSERT_GT(old.size(), 4096u);
    if (!w.again) std::ofstream(target, std::ios::trunc) << "the old file";
    const std::string kept = FileBytes(target);
    if (w.limit) {
      EXPECT_EQ(VarmoltInChild(folder, with(w.again ? w.again : w.arguments, w.target), old.size() / 2, output,
                               nullptr, "", &errors),
                1)
          << output << errors;
      EXPECT_EQ(FileBytes(target), kept);
      check(w.target, output, errors, "File too large (27)");
    }
    // A full disk, where a tmpfs can be mounted: room for the old file, not for the new.
    std::string names, after;
    const std::string onTmpfs = std::string("full/") + w.target;
    const int onFull = VarmoltOnTmpfs(folder, with(w.again ? w.again : w.arguments, onTmpfs),
                                      (w.again ? old.size() * 3 / 2 : old.size() / 2) / 1024, target, w.target,
                                      output, errors, names, after);
    if (onFull < 0) continue;
    EXPECT_EQ(onFull, 1) << output << errors;
    EXPECT_EQ(after, kept);
    EXPECT_EQ(names, std::string(w.target) + "\n");  // no temporary beside it
    check(onTmpfs, output, errors, "No space left on device (28)");
  }
  if (!run.unavailable.empty()) GTEST_SKIP() << "no read-only rows as an unprivileged user: " << run.unavailable;
}

// The window at zoom 4 shows what export draws at 4 pixels a point: the same pixels
// but for antialiasing.
TEST_F(OutputCommands, ViewAtAZoomMatchesTheExportAtThatResolution) {
  ASSERT_EQ(Varmolt("view out/Doc.vrm3 out/z4.png --zoom 4"), 0);
  ASSERT_EQ(Varmolt("export out/Doc.vrm3 out/r4.tif --resolution 4"), 0);
  const RGBImage view = ReadPng(Path("out/z4.png")), exported = ReadTiffOverWhite(Path("out/r4.tif"));
  ASSERT_EQ(view.width, 1600u);
  ASSERT_EQ(view.height, 880u);
  ASSERT_EQ(exported.width, view.width);
  ASSERT_EQ(exported.height, view.height);
  double squares = 0;
  std::size_t far = 0, inked = 0;
  for (std::size_t i = 0; i < view.pixels.size(); ++i) {
    const double d = (view.pixels[i] - exported.pixels[i]) / 255.0;
    squares += d * d;
    far += std::fabs(d) > 0.5;
    inked += exported.pixels[i] < 128;
  }
  EXPECT_GT(inked, 10000u);  // graticule and label
  EXPECT_LT(std::sqrt(squares / double(view.pixels.size())), 0.02);
  EXPECT_LT(far, view.pixels.size() / 1000);
}

// The script's label stands upright: its ink lies above its baseline, 10 points down
// the item, and spans the rows a text of the same font and size spans when cairo
// draws it upright.
TEST_F(OutputCommands, AScriptLabelStandsUpright) {
  constexpr double kResolution = 4;
  ASSERT_EQ(Varmolt("export out/Doc.vrm3 out/label.tif --resolution 4"), 0);
  const RGBImage page = ReadTiffOverWhite(Path("out/label.tif"));
  const Rect2 r = LabelRect();
  ASSERT_EQ(r.x1 - r.x0, 200);
  ASSERT_EQ(r.y1 - r.y0, 20);
  // The label's first 60 points, which its text fills and the map's outline misses.
  const unsigned left = unsigned(r.x0 * kResolution), top = unsigned(r.y0 * kResolution);
  const unsigned width = unsigned(60 * kResolution), height = unsigned(20 * kResolution);
  ASSERT_LE(left + width, page.width);
  ASSERT_LE(top + height, page.height);
  // Ink: the label is black, the map's lines are grey.
  const auto inkRows = [&](const std::function<bool(unsigned, unsigned)>& ink, unsigned& first, unsigned& last) {
    first = height, last = 0;
    std::size_t count = 0;
    for (unsigned y = 0; y < height; ++y)
      for (unsigned x = 0; x < width; ++x)
        if (ink(x, y)) {
          first = std::min(first, y), last = std::max(last, y);
          ++count;
        }
    return count;
  };
  unsigned first = 0, last = 0;
  const std::size_t ink = inkRows(
      [&](unsigned x, unsigned y) {
        const unsigned char* p = page.At(left + x, top + y);
        return p[0] < 80 && p[1] < 80 && p[2] < 80;
      },
      first, last);
  ASSERT_GT(ink, 200u);
  const unsigned baseline = unsigned(10 * kResolution);
  EXPECT_LE(last, baseline + 1);
  EXPECT_LT(first, baseline - 20);

  // The same text drawn upright by cairo through the default state.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(width), int(height));
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, kResolution, kResolution);
  {
    auto port = std::make_shared<CairoGraphicsPort>(cr, false);
    port->setup_default_gstate();
    port->show_text(0, 10, UTF8String("Hello"));
  }
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  unsigned refFirst = 0, refLast = 0;
  inkRows([&](unsigned x, unsigned y) { return data[y * stride + 4 * x + 3] > 175; }, refFirst, refLast);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  EXPECT_NEAR(double(first), double(refFirst), 2);
  EXPECT_NEAR(double(last), double(refLast), 2);
}

// Every font of an exported PDF is embedded, as a print shop needs.
TEST_F(OutputCommands, ExportedPDFEmbedsItsFonts) {
  ASSERT_EQ(Varmolt("export out/Doc.vrm3 out/fonts.pdf"), 0);
  const std::string fonts = Output("pdffonts " + Path("out/fonts.pdf"));
  std::istringstream lines(fonts);
  std::string line;
  std::size_t listed = 0;
  for (int n = 0; std::getline(lines, line); ++n) {
    if (n < 2) continue;  // the header and its rule
    ++listed;
    // name, type (one or two words), encoding, then "emb sub uni" as yes or no
    std::istringstream words(line);
    std::vector<std::string> w((std::istream_iterator<std::string>(words)), std::istream_iterator<std::string>());
    ASSERT_GE(w.size(), 7u) << line;
    EXPECT_EQ(w[w.size() - 5], "yes") << line;
  }
  EXPECT_GE(listed, 1u) << fonts;
  EXPECT_NE(fonts.find("NimbusSans-Regular"), std::string::npos) << fonts;
}

// Export names its file: a folder is refused, an added extension is told.
TEST_F(OutputCommands, ExportSaysWhichFileItWrites) {
  fs::create_directories(sFolder / "out" / "maps");
  for (const char* out : {"out/maps", "out/maps/", "out/none/"}) {
    std::string text;
    EXPECT_EQ(RunCommand("cd '" + sFolder.string() + "' && CI=1 '" + Program() + "' export out/Doc.vrm3 " + out +
                             " 2>&1",
                         &text),
              2)
        << out;
    EXPECT_NE(text.find("is a folder"), std::string::npos) << text;
  }
  EXPECT_TRUE(fs::is_empty(sFolder / "out" / "maps"));
  EXPECT_FALSE(fs::exists(sFolder / "out" / "maps.tif"));
  std::string text;
  ASSERT_EQ(Varmolt("export out/Doc.vrm3 out/goode.png --resolution 0.5", &text), 0);
  EXPECT_NE(text.find("wrote out/goode.png.tif"), std::string::npos) << text;
  EXPECT_TRUE(fs::exists(sFolder / "out" / "goode.png.tif"));
  ASSERT_EQ(Varmolt("export out/Doc.vrm3 out/plain.tif --resolution 0.5", &text), 0);
  EXPECT_EQ(text.find("wrote"), std::string::npos) << text;
}

// Every command that writes a file refuses an empty name and an output that is one of
// its inputs (also through a link), with 2, writing nothing and never calling lp. A
// command of one format adds its extension first, so the document itself as OUT names
// another file, which the command writes and names.
TEST_F(OutputCommands, AnOutputIsNeitherEmptyNorAnInput) {
  const std::string folder = (sFolder / "out").string();
  fs::create_directories(folder + "/bin");
  fs::create_directories(folder + "/base");
  { std::ofstream(folder + "/bin/lp") << "#!/bin/sh\ntouch '" << folder << "/lp-called'\n"; }
  fs::permissions(folder + "/bin/lp", fs::perms::owner_all);
  const std::string env = "PATH='" + folder + "/bin':\"$PATH\"";
  const struct {
    const char* arguments;  // OUT stands for the output
    const char* extension;  // added to a name without it
    bool savesDocument;     // the gesture saves what it changed
    bool optional;          // an option whose empty value is another command line's case
  } commands[] = {
      {"view Doc.vrm3 OUT", ".png", false, false},
      {"window Doc.vrm3 OUT --size 200x150", ".png", false, false},
      {"window Doc.vrm3 w.png --size 200x150 --navigator OUT", ".png", false, true},
      {"globe OUT --center 0,0 --size 64x64", ".png", false, false},
      {"print Doc.vrm3 --to OUT", ".pdf", false, false},
      {"gesture Doc.vrm3 --press 100,100 --drag 120,120 --release 130,130 --size 200x150 --window OUT", ".png",
       true, true},
      {"export Doc.vrm3 OUT --resolution 0.5", ".tif", false, false},
      {"export-selected Doc.vrm3 OUT --select 0", ".tif", false, false},
      {"benchmark OUT", "", false, false},
      {"coverage-report base OUT", "", false, false},
  };
  const auto names = [&] {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
  };
  std::string document = FileBytes(folder + "/Doc.vrm3");
  for (const auto& c : commands) {
    const std::string link = std::string("link") + (*c.extension ? c.extension : ".txt");
    fs::create_symlink("Doc.vrm3", folder + "/" + link);
    const std::vector<std::string> before = names();
    const auto with = [&](const std::string& out) {
      return std::regex_replace(c.arguments, std::regex("OUT"), out);
    };
    for (const std::string& out : {std::string("''"), link, std::string("Doc.vrm3")}) {
      if (out == "''" && c.optional) continue;
      SCOPED_TRACE(with(out));
      std::string output, errors;
      const bool written = out == "Doc.vrm3" && *c.extension;
      EXPECT_EQ(VarmoltInChild(folder, with(out), RLIM_INFINITY, output, nullptr, env, &errors), written ? 0 : 2)
          << output << errors;
      EXPECT_FALSE(fs::exists(folder + "/lp-called"));
      if (written) {
        const std::string made = std::string("Doc.vrm3") + c.extension;
        EXPECT_NE(errors.find("wrote " + made + " (\"" + c.extension + "\" added to the name given)"),
                  std::string::npos)
            << errors;
        EXPECT_TRUE(fs::is_regular_file(folder + "/" + made));
        if (!c.savesDocument) {
          EXPECT_EQ(FileBytes(folder + "/Doc.vrm3"), document);
        }
        document = FileBytes(folder + "/Doc.vrm3");
        for (const std::string& name : names())
          if (std::find(before.begin(), before.end(), name) == before.end()) fs::remove(folder + "/" + name);
        continue;
      }
      EXPECT_NE(errors.find(out == "''" ? "needs a file name" : "\"" + out + "\""), std::string::npos) << errors;
      EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;  // one line says it
      EXPECT_EQ(FileBytes(folder + "/Doc.vrm3"), document);
      EXPECT_TRUE(fs::is_symlink(folder + "/" + link));
      EXPECT_EQ(names(), before);
    }
    fs::remove(folder + "/" + link);
  }

  // A name with another extension gets the format's own; the file of that name stays.
  { std::ofstream(folder + "/keep.pdf") << "a PDF"; }
  std::string output;
  ASSERT_EQ(VarmoltInChild(folder, "view Doc.vrm3 keep.pdf", RLIM_INFINITY, output), 0) << output;
  EXPECT_EQ(FileBytes(folder + "/keep.pdf"), "a PDF");
  EXPECT_EQ(FileBytes(folder + "/keep.pdf.png").substr(1, 3), "PNG");
  EXPECT_NE(output.find("wrote keep.pdf.png (\".png\" added to the name given)"), std::string::npos) << output;
}

// A coverage report that cannot be written is said in the one line of a failed write,
// which names the file and the cause, and posted once.
TEST_F(OutputCommands, ACoverageReportThatCannotBeWrittenNamesItsFile) {
  const std::string folder = (sFolder / "out").string();
  fs::create_directories(folder + "/base");
  const std::string longName(300, 'x');
  const std::pair<std::string, std::string> outputs[] = {
      {"base", "Is a directory (21)"},
      {"no/such/r.txt", "No such file or directory (2)"},
      {longName, "File name too long (36)"},
  };
  for (const auto& [out, cause] : outputs) {
    SCOPED_TRACE(out);
    std::string output, errors;
    EXPECT_EQ(VarmoltInChild(folder, "coverage-report base '" + out + "'", RLIM_INFINITY, output, nullptr, "", &errors),
              1);
    EXPECT_EQ(errors, "Cannot write \"" + out + "\": Can't write result file? (" + cause + ")\n");
    EXPECT_EQ(LinesWith(output, "ERROR!"), std::vector<std::string>{"ERROR!  Can't write result file?"});
  }
}

// An export killed while it writes leaves the target as it was, and, where the
// temporary has no name until it is complete, nothing else in the folder. Killed once
// its temporary is named, it leaves that, which the next write of the target removes.
TEST_F(OutputCommands, AKilledExportLeavesNoTemporary) {
  const std::string folder = (sFolder / "out").string();
  const std::string target = folder + "/big.tif";
  const char* dirs = std::getenv("XDG_DATA_DIRS");
  const std::string data = std::string(VARMOLT_SHARE_DIR) + (dirs ? std::string(":") + dirs : std::string());
  // The export, stopped at the commit point and killed there; false when it never stopped.
  const auto killedAt = [&](const char* point) {
    const pid_t child = fork();
    if (child == 0) {
      if (chdir(folder.c_str()) != 0) _exit(127);
      setenv("VARMOLT_STOP_AT_COMMIT", (std::string(point) + ":big.tif").c_str(), 1);
      setenv("XDG_DATA_DIRS", data.c_str(), 1);
      setenv("CI", "1", 1);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      execl(Program().c_str(), "varmolt", "export", "Doc.vrm3", "big.tif", "--resolution", "2",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    waitpid(child, &status, WUNTRACED);
    if (!WIFSTOPPED(status)) return false;
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return true;
  };
  std::ofstream(target) << "keep";
  const std::vector<std::string> none;
  if (!killedAt("complete")) GTEST_SKIP() << "no unnamed temporaries in " << folder;
  EXPECT_EQ(FileBytes(target), "keep");
  EXPECT_EQ(Hidden(), none);

  ASSERT_TRUE(killedAt("linked"));
  EXPECT_EQ(FileBytes(target), "keep");
  const std::vector<std::string> left = Hidden();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].rfind(".big.tif-", 0), 0u) << left[0];
  std::string output;
  ASSERT_EQ(VarmoltInChild(folder, "export Doc.vrm3 big.tif --resolution 2", RLIM_INFINITY, output), 0) << output;
  EXPECT_EQ(FileBytes(target).substr(0, 2), "II");
  EXPECT_EQ(Hidden(), none);
}

// A preferences file that is damaged, or that the user cannot open, leaves the job to
// run with the default preferences, said once and naming the file. A write of the
// preferences sets the damaged file aside; the one that cannot be opened stays where it
// is, as it is: a job that changed no preference says nothing of it, and one asked to
// change a preference fails in one line.
TEST_F(OutputCommands, UnreadablePreferencesLeaveTheJobRunning) {
  const std::string folder = (sFolder / "out").string();
  const std::string point = "project-point Doc.vrm3 --select 0 --latitude 1 --longitude 1";
  std::string clean, output, errors;
  ASSERT_EQ(VarmoltInChild(folder, point, RLIM_INFINITY, clean, nullptr, "", &errors), 0) << clean << errors;
  ASSERT_EQ(LinesWith(clean, "latitude").size(), 1u) << clean;

  // Damaged: a good file cut short.
  const std::string config = folder + "/config";
  const std::string preferences =
      config + File::GetSpecialFolder(File::kUserPreferencesFolder).Units().substr(std::strlen(getenv("XDG_CONFIG_HOME")));
  fs::create_directories(preferences);
  const std::string file = preferences + "/Varmolt Preferences";
  auto store = std::make_shared<PreferenceStore>();
  store->Set<unsigned int>("undoSteps", 12);
  Preferences::WriteToFile(store, UTF8String(file));
  const std::string good = FileBytes(file);
  std::ofstream(file, std::ios::trunc | std::ios::binary) << good.substr(0, good.size() - 3);
  const std::string cut = FileBytes(file);
  EXPECT_EQ(VarmoltInChild(folder, point, RLIM_INFINITY, output, nullptr, "XDG_CONFIG_HOME='" + config + "'", &errors),
            0)
      << output << errors;
  EXPECT_EQ(LinesWith(output, "latitude"), LinesWith(clean, "latitude"));
  EXPECT_EQ(LinesWith(output, "ERROR!").size(), 1u) << output;
  EXPECT_EQ(LinesWith(errors, "preferences").size(), 1u) << errors;
  EXPECT_EQ(LinesWith(errors, "\"" + file + "\"").size(), 1u) << errors;
  // The launch stored the tool panel's visibility, which the empty store lacked: the new
  // file sets the damaged one aside.
  EXPECT_EQ(FileBytes(file + " (unreadable)"), cut);

  // Not to be opened by the user (a file of root's, owner only), in the user's folder.
  const UnprivilegedRun run;
  if (!run.unavailable.empty()) GTEST_SKIP() << "no run as an unprivileged user: " << run.unavailable;
  const std::string theirs = run.PreferencesFolder();
  if (theirs.empty()) GTEST_SKIP() << "no preferences folder for an unprivileged user";
  const std::string locked = theirs + "/Varmolt Preferences";
  std::ofstream(locked, std::ios::binary) << good;
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_write);
  fs::copy_file(folder + "/Doc.vrm3", run.folder + "/Doc.vrm3");
  fs::permissions(run.folder + "/Doc.vrm3", fs::perms::owner_read | fs::perms::owner_write |
                                                fs::perms::group_read | fs::perms::others_read);
  const int status = run.Run(point, output, errors);
  EXPECT_EQ(status, 0) << output << errors;
  EXPECT_EQ(LinesWith(output, "latitude"), LinesWith(clean, "latitude"));
  EXPECT_EQ(LinesWith(output, "ERROR!  Error reading").size(), 1u) << output;
  const std::vector<std::string> said = LinesWith(errors, "Error reading default preferences file");
  ASSERT_EQ(said.size(), 1u) << errors;
  EXPECT_NE(said[0].find("\"" + locked + "\""), std::string::npos) << said[0];
  EXPECT_NE(said[0].find("(13)"), std::string::npos) << said[0];
  // Nothing was written over it, so no write failed.
  EXPECT_EQ(LinesWith(output + errors, "Error writing").size(), 0u) << output << errors;
  EXPECT_EQ(FileBytes(locked), good);
  // A change of a preference is not written over it: the job fails.
  EXPECT_EQ(run.Run("preferences --undo-steps 7", output, errors), 1) << output << errors;
  EXPECT_EQ(FileBytes(locked), good);
  const std::vector<std::string> lines = LinesWith(errors, "");
  ASSERT_EQ(lines.size(), 2u) << errors;
  EXPECT_EQ(lines[0], said[0]);  // as the start said it
  EXPECT_EQ(lines[1], "Cannot write \"" + locked + "\": it cannot be read, and is kept: Permission denied (13)");
  EXPECT_EQ(LinesWith(output, "Error writing").size(), 0u) << output;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(theirs)) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"Varmolt Preferences"});
}

// Confirmed as they open, the map-setting dialogs leave the document's bytes; the
// databases dialog lists the map's databases.
TEST_F(MapSettingCommands, DialogsConfirmedAsTheyOpenWriteNothing) {
  const std::string before = Bytes();
  for (const char* command : {"nominal-scale Settings.vrm3 --select 0", "map-size Settings.vrm3 --select 0",
                              "stretch-factor Settings.vrm3 --select 0", "graticule Settings.vrm3",
                              "databases Settings.vrm3", "datum Settings.vrm3", "line-styles Settings.vrm3 --select 0",
                              "projection-center Settings.vrm3 --select 0", "boundaries Settings.vrm3 --select 0",
                              "undistorted-location Settings.vrm3 --select 0"}) {
    std::string text;
    EXPECT_EQ(Varmolt(command, &text), 0) << text;
    EXPECT_EQ(Bytes(), before) << command;
  }
  // With a database of its own, the dialog's rows are printed, index and name.
  fs::copy_file(kCoastlines, Path("listed.smsb"), fs::copy_options::overwrite_existing);
  ASSERT_EQ(Varmolt("databases Settings.vrm3 --select 0 --add-any '" + Path("listed.smsb") + "'"), 0);
  std::string rows;
  ASSERT_EQ(Varmolt("databases Settings.vrm3 --select 0", &rows), 0);
  rows = "\n" + rows;
  const std::size_t row = rows.find("\n0 ");
  ASSERT_NE(row, std::string::npos) << rows;
  EXPECT_NE(rows.substr(row, rows.find('\n', row + 1) - row).find("listed"), std::string::npos) << rows;
}

// A scripted value that fits no control ends the command with 2, writes nothing and
// names what the control takes.
TEST_F(MapSettingCommands, RefusedStepsNameWhatIsAccepted) {
  fs::create_directories(sFolder / "frames-refused");
  const std::string before = Bytes();
  std::string text;
  EXPECT_EQ(RunCommand("cd '" + sFolder.string() + "' && CI=1 '" + Program() +
                           "' export-frames Settings.vrm3 --select 0,1 --output-folder frames-refused "
                           "--number-of-frames 2 --resolution 0.05 --resolution-unit-of-measure 'pixels per inch' 2>&1",
                       &text),
            2);
  EXPECT_NE(text.find("\"pixels per inch\" is none of pixels/mm, pixels/cm, pixels/inch, pixels/point"),
            std::string::npos)
      << text;
  EXPECT_TRUE(fs::is_empty(sFolder / "frames-refused"));
  ExpectRefused("document-layout Settings.vrm3 --width-unit furlongs", "\"furlongs\" is none of ");
  ExpectRefused("databases Settings.vrm3 --remove 7", "row 7 does not exist (the list is empty)");
  EXPECT_EQ(Bytes(), before);
}

// A large export of the world map, as its own process, peaks within twice its
// output's pixel bytes above a tiny export of the same document (which holds the
// document, its rendered map and the program's fixed memory). Freed memory is used
// again at once (no quarantine where the build is sanitized).
TEST_F(MenuCommandsRun, ExportPeakStaysWithinTwiceItsPixels) {
  ASSERT_EQ(Varmolt("new-map Peak.vrm3"), 0);
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  const std::string env =
      "ASAN_OPTIONS='" + std::string(sanitizer && *sanitizer ? std::string(sanitizer) + ":" : "") +
      "quarantine_size_mb=0:thread_local_quarantine_size_kb=0'";
  std::string output;
  long tinyKilobytes = 0, largeKilobytes = 0;
  ASSERT_EQ(VarmoltInChild(sFolder.string(), "export Peak.vrm3 Tiny.tif --resolution 0.25", RLIM_INFINITY, output,
                           &tinyKilobytes, env),
            0)
      << output;
  ASSERT_EQ(VarmoltInChild(sFolder.string(), "export Peak.vrm3 Large.tif --resolution 5", RLIM_INFINITY, output,
                           &largeKilobytes, env),
            0)
      << output;
  const double pixelBytes = TiffPixelBytes(Path("Large.tif"));
  ASSERT_GT(pixelBytes, 100e6);  // well above what a tiny export holds
  const double growth = double(largeKilobytes - tinyKilobytes) * 1024;
  EXPECT_LE(growth, 2 * pixelBytes) << "tiny " << tinyKilobytes << " kB, large " << largeKilobytes << " kB, pixels "
                                    << pixelBytes / 1024 << " kB";
  RecordProperty("growth_per_pixel_byte", std::to_string(growth / pixelBytes));
  fs::remove(Path("Large.tif"));
}
