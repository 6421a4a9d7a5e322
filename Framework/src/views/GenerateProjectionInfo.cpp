/*
 * Writes an HTML page for each unique projection name in the catalogue and, when the flags ask for
 * images, TIFF sample maps beside it. RunGenerateInfos reads the flags, asks for two folders,
 * loads the source texts and then takes the names one by one. The text tables live for the whole
 * run and pass through the making of each page, so the lists printed at the end make sense only
 * after the last name. Each sample map gets a document of its own, which is set up through a
 * controller, fitted to a width, left to render while the main loop runs, and exported on the
 * calling thread.
 */
#include "GenerateProjectionInfo.h"

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/any.hpp>

#include "UIBackend.h"
#include "DocumentController.h"
#include "ErrorMessages.h"
#include "ExportDocument.h"
#include "File.h"
#include "Formatting.h"
#include "FrameworkUtils.h"
#include "Graticule.h"
#include "MapPageItemChurnDescriptor.h"
#include "MapSettings.h"
#include "Model.h"
#include "ProjectionDescriptor.h"
#include "ProjectionHierarchy.h"
#include "ProjectionParameters.h"
#include "ReplacingFile.h"
#include "SpecialSettings.h"
#include "ThreadRenderedObjectManager.h"
#include "ThreadStuff.h"
#include "VrmAssert.h"
#include "VrmDocument.h"
#include "VrmPageItem.h"
#include "VrmRasterFormat.h"

namespace GenerateProjectionInfo {

namespace {

using ProjectionInfo::h8;

// The step of the main loop while the sample maps render, in seconds.
constexpr double kRenderStepSeconds = 0.02;

const char* const kPageComment = "<!-- Copyright (c) the makers of Varmolt. All rights reserved. -->\n";
// Both attributions are HTML already and go into the page as they stand.
const char* const kOwnAttribution =
    "This description was written by the makers of Varmolt. Copyright &#169; the makers of Varmolt. All rights "
    "reserved.";
const char* const kSourceAttribution =
    "This description was adapted from John P. Snyder and Philip M. Voxland, <i class=\"attributionSource\">An "
    "Album of Map Projections</i>, U.S. Geological Survey Professional Paper 1453, United States Government "
    "Printing Office, 1989.";

// A controller that keeps the error of a failed command, for the caller to raise.
class KeepingController : public DocumentController {
 public:
  using DocumentController::DocumentController;
  // The current exception is kept rather than the argument, because that preserves the thrown
  // type: a cancellation can still be told from an error when it is rethrown. It is null outside a
  // catch handler, so this must be called from within one.
  void HandleExceptionDuringDo(const std::exception&) override { fError = std::current_exception(); }
  void HandleUnknownExceptionDuringDo() override { fError = std::current_exception(); }
  // Turns the result of a command into an exception. A failure with no kept error counts as a
  // cancellation. The kept error is cleared before it is rethrown, so that a later failure can't
  // raise it a second time.
  void RaiseUnless(bool done) {
    if (done) return;
    std::exception_ptr error = fError;
    fError = nullptr;
    if (error) std::rethrow_exception(error);
    throw cancel_exception();
  }
  // For a caller that reports the error instead of raising it. The result is null when no error
  // was kept.
  std::exception_ptr TakeError() {
    std::exception_ptr error = fError;
    fError = nullptr;
    return error;
  }

 private:
  std::exception_ptr fError;
};

// Rethrows the error to sort it by type. A cancellation is dropped silently, and its handler
// stands first so that this holds whatever the class derives from. The pointer must not be null,
// since rethrowing a null one is undefined.
void PostError(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const cancel_exception&) {
  } catch (const std::exception& e) {
    ErrorMessages::Pending::PostException(e);
  } catch (...) {
    ErrorMessages::Pending::PostUnknownException();
  }
}

void ReportImageError() {
  std::printf("*** ERROR! ***\n");
  std::fflush(stdout);
}

// The text reaches the path only at the commit. If the write throws, the commit is never reached
// and an earlier page stays as it was.
void WriteUserFile(const UTF8String& path, const std::string& text) {
  File::ReplacingFile out(path);
  out.GetFile()->Write(text.data(), text.size());
  out.Commit();
}

// False when the panel is cancelled and also when it gives an empty path, so a true result always
// comes with a folder name.
bool ChooseFolder(const char* title, const char* message, UTF8String& folder) {
  CoreUI::FolderPanelRequest request;
  request.title = UTF8String(title);
  request.prompt = UTF8String("Choose");
  request.message = UTF8String(message);
  return CoreUI::GetBackend().RunFolderPanel(request, folder) && !folder.empty();
}

// The base name goes into the image links unchanged, so it must already be fit for a URL. The
// links name PNG files, while the maps exported here are TIFF.
std::string PageText(const std::shared_ptr<ProjectionHierarchy::Projection>& node, const std::string& base,
                     ProjectionInfo::RunTables& tables, unsigned flags) {
  const NamedProjectionPtr& named = node->GetNamedProjection();
  const ProjectionDescriptorPtr& descriptor = named->descriptor;
  std::vector<UTF8String> synonyms;
  node->Synonyms(synonyms);
  // Guarantees at least one name, both for the headings and for the search for a description
  // below.
  if (synonyms.empty()) synonyms.push_back(named->name);

  std::string page = "<html>\n";
  page += kPageComment;
  page +=
      "<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n"
      "<link type=\"text/css\" rel=\"stylesheet\" href=\"style.css\">\n</head>\n<body>\n";
  page += "<div id=\"synonymsDiv\">\n";
  // The full name gets a line of its own only when no synonym matches it exactly. Synonyms A and B
  // with full name A give no such line; with full name C the page adds "Aspects of: C".
  bool fullNameIsSynonym = false;
  const UTF8String fullName = descriptor->FullName();
  for (const UTF8String& synonym : synonyms) {
    page += "<p class=\"synonym\">" + h8(synonym).Units() + "</p>\n";
    fullNameIsSynonym = fullNameIsSynonym || synonym.Units() == fullName.Units();
  }
  if (!fullNameIsSynonym) page += "<p id=\"aspectsOf\">Aspects of: " + h8(fullName).Units() + "</p>\n";
  page += "</div>\n";
  page += "<div class=\"sampleMap\" id=\"sampleNormalMapDiv\">\n<img class=\"sampleMapImage\" "
          "id=\"sampleNormalMapImg\" src=\"" + base + "-map.png\">\n</div>\n";
  page += "<div class=\"sampleMap\" id=\"sampleSistortionMapDiv\">\n<img class=\"sampleMapImage\" "
          "id=\"sampleDistortionMapImage\" src=\"" + base + "-distortion.png\">\n</div>\n";

  const std::shared_ptr<const AspectList> aspects = descriptor->Aspects();
  // The parameters come from the first aspect this name lists, or from aspect 0 of the descriptor
  // when it lists none.
  const ProjectionFactoryPtr factory = aspects->Nth(named->aspects.empty() ? 0 : named->aspects.front());
  const IProjectionFactory::ParametersPtr parameters = factory->GetDefaultParameters();
  std::string titles;
  // A factory may have no parameters, and the null test in the condition then skips the loop. The
  // comma depends on the text gathered so far, not on the index, so hidden parameters leave no
  // stray separators: A, hidden B, C gives "A, C".
  for (uint64_t i = 0; parameters && i < parameters->size(); ++i) {
    if (!parameters->Visible(static_cast<unsigned short>(i))) continue;
    if (!titles.empty()) titles += ", ";
    titles += (*parameters)[i]->GetTitle().Units();
  }
  if (!titles.empty())
    page += "<div id=\"parametersDiv\">\n<p class=\"parameters\">Parameters: " + h8(UTF8String(titles)).Units() +
            "</p>\n</div>\n";

  bool own = false;
  const UTF8String description = ProjectionInfo::GetInfoHTML(
      synonyms, own, tables.texts, tables.unclaimed, tables.statistics, descriptor->ProjectionClass()->Name(),
      descriptor->FamilyName(), (flags & kForSiteParsing) != 0);
  // Without a description the attribution is left out as well, since there is nothing to
  // attribute.
  if (!description.empty()) {
    page += "<div id=\"descriptionDiv\">\n" + description.Units() + "</div>\n";
    page += "<div id=\"attributionDiv\">\n<p class=\"attribution\">";
    page += own ? kOwnAttribution : kSourceAttribution;
    page += "</p>\n</div>\n";
  }
  page += "</body>\n</html>\n";
  return page;
}

// The value keeps its exact type inside boost::any, and a cast to any other type fails on reading.
// Callers must therefore pass precisely the type the setting is read as, such as a double for the
// nominal scale.
MapSettings::Settings OneSetting(MapSettings::Key key, const boost::any& value) {
  MapSettings::Settings settings;
  settings[key] = value;
  return settings;
}

}  // namespace

// Each setting that is on adds its bit, so manual and images together give kForManual |
// kMakeImages.
unsigned ReadUsageFlags() {
  const struct {
    bool (*get)();
    unsigned bit;
  } settings[] = {
      {&SpecialSettings::GetDoProjectionInfoForWebAndDialog, kForWebAndDialog},
      {&SpecialSettings::GetDoProjectionInfoForManual, kForManual},
      {&SpecialSettings::GetMakeImagesForProjectionInfo, kMakeImages},
      {&SpecialSettings::GetChangesOnlyForProjectionInfo, kChangesOnly},
      {&SpecialSettings::GetForSiteParsingForProjectionInfo, kForSiteParsing},
  };
  unsigned flags = 0;
  for (const auto& setting : settings)
    if (setting.get()) flags |= setting.bit;
  return flags;
}

// Does nothing unless one of the two targets is chosen, and refuses both at once because
// ImageTargetOf can give only one size per run. Both tests come before the panels, and cancelling
// either panel ends the run before anything is read or written.
void RunGenerateInfos(const MainLoopStep& runMainLoopFor) {
  const unsigned flags = ReadUsageFlags();
  if (!(flags & (kForWebAndDialog | kForManual))) return;
  if ((flags & kForWebAndDialog) && (flags & kForManual))
    throw std::invalid_argument("Cannot generate projection info for both manual and web/dialog simultaneously");
  UTF8String source, results;
  if (!ChooseFolder("Choose projection info textual source folder", "This would te 'Varmolt/Tools/Info' in your workspace",
                    source))
    return;
  if (!ChooseFolder("Choose projection info results folder",
                    "It's 'Application Support/Varmolt/Version 3/ProjectionInfo' in your workspace; first check it out",
                    results))
    return;

  ProjectionInfo::RunTables tables;
  ProjectionInfo::ReadInfoTexts(source, tables.texts, tables.unclaimed);
  std::printf("Read\n");
  std::fflush(stdout);

  const std::shared_ptr<ProjectionHierarchy::Root> root = ProjectionHierarchy::ConstructCurrent();
  std::vector<UTF8String> names;
  ProjectionHierarchy::GetOrderedUniqueFullNames(root, names, nullptr);
  // An exception that leaves a page ends the run, and the lists below are not printed. A map that
  // can't be placed or exported is reported inside GenerateTIFFMap, and the loop goes on.
  for (const UTF8String& name : names)
    GenerateProjectionInfoFile(results, root, name, tables, flags, runMainLoopFor);

  std::printf("Classifications: \n");
  for (const auto& [line, projections] : tables.statistics) {
    std::printf("     %s\n", line.c_str());
    for (const UTF8String& projection : projections) std::printf("          %s\n", projection.c_str());
  }
  for (const ProjectionInfo::TextPtr& text : tables.unclaimed)
    std::printf("UnusedInfoContent: %s\n", text->front().c_str());
  std::fflush(stdout);
}

void GenerateProjectionInfoFile(const UTF8String& folder, const std::shared_ptr<ProjectionHierarchy::Root>& root,
                                const UTF8String& name, ProjectionInfo::RunTables& tables, unsigned flags,
                                const MainLoopStep& runMainLoopFor) {
  const std::shared_ptr<ProjectionHierarchy::Projection> projection =
      ProjectionHierarchy::FindByFullName(root, name, nullptr, nullptr);
  VRM_ASSERT(projection);
  if (!projection) throw std::logic_error("No catalogued projection " + name.Units());

  const UTF8String base = FrameworkUtils::CreateWebSafeName(name);
  const UTF8String page = File::Concat(folder, base + ".html");
  const UTF8String mapTIFF = File::Concat(folder, base + "-map.tif");
  const UTF8String distortionTIFF = File::Concat(folder, base + "-distortion.tif");
  const UTF8String mapPNG = File::Concat(folder, base + "-map.png");
  const UTF8String distortionPNG = File::Concat(folder, base + "-distortion.png");
  const bool images = flags & kMakeImages, web = flags & kForWebAndDialog;

  // What counts as already done depends on the flags: the page alone without images, the page and
  // the map PNG for the manual, and the distortion PNG too for the web. A projection skipped here
  // never reaches PageText, so it adds nothing to the run's tables.
  if ((flags & kChangesOnly) && File::Exist(page) && (!images || File::Exist(mapPNG)) &&
      (!images || !web || File::Exist(distortionPNG)))
    return;

  WriteUserFile(page, PageText(projection, base.Units(), tables, flags));
  if (images) {
    GenerateTIFFMap(name, false, mapTIFF, flags, runMainLoopFor);
    if (web) GenerateTIFFMap(name, true, distortionTIFF, flags, runMainLoopFor);
  }
}

// Width is in points. The web target is 9324 / 25.4, about 367 points, at one pixel per point, so
// about 367 pixels. The manual target is about 340 points at 25 / 9 pixels per point, so about 945
// pixels. Both results are zero when neither flag is set.
void ImageTargetOf(unsigned flags, double& width, double& pixelsPerPoint) {
  width = pixelsPerPoint = 0;
  if (flags & kForWebAndDialog) {
    width = 9324 / 25.4;
    pixelsPerPoint = 1.0;
  } else if (flags & kForManual) {
    width = 8640 / 25.4;
    pixelsPerPoint = 25.0 / 9.0;
  }
}

// Scales the map by the ratio of the wanted to the drawn width: a map drawn 734 points wide for a
// target of 367 gets half its nominal scale. A width within 2 points of the target is left alone,
// so repeated calls settle instead of changing the map each time.
void TargetWidthTo(const std::shared_ptr<Model>& model, const std::shared_ptr<ModelObject>& map, double width) {
  const Rect2 rect = QueryInterface<IVrmPageItem>(map)->GetDrawRect();
  const double drawn = rect.x1 - rect.x0;
  if (drawn >= width - 2 && drawn <= width + 2) return;
  const std::shared_ptr<MapSettings::Class> settings = QueryInterface<MapSettings::Class>(map);
  if (!settings) throw Formatting::Exception("The object is not a map.");
  const double scale = boost::any_cast<double>(settings->Get(MapSettings::NominalScale));
  KeepingController controller(model);
  controller.RaiseUnless(controller.DoSetMapSettings(map, OneSetting(MapSettings::NominalScale, scale * width / drawn)));
}

void GenerateTIFFMap(const UTF8String& name, bool distortion, const UTF8String& path, unsigned flags,
                     const MainLoopStep& runMainLoopFor) {
  std::printf("GenerateTIFFMap \"%s\", %d, \"%s\"\n", name.c_str(), distortion ? 1 : 0, path.c_str());
  std::fflush(stdout);
  const std::shared_ptr<Model> model = VrmDocumentUtils::MakeNewDocument(Vector2(1000, 1000));
  KeepingController controller(model);
  controller.RaiseUnless(controller.DoDocumentSize(Vector2(1000, 1000)));
  // The result is kept rather than raised, because a projection that can't be placed should cost
  // only its own image and not the run.
  const bool placed = controller.DoPlaceTestMap(
      distortion ? MapPageItemChurnDescriptor::kDistortionMap : MapPageItemChurnDescriptor::kRasterReprojection, name, 0,
      2.0);
  const std::shared_ptr<ModelObject> group = VrmDocumentUtils::GetEnclosingGroupOf(model);
  const std::shared_ptr<ModelObject> map = placed && group ? group->GetChild(0) : nullptr;
  if (!map) {
    // The controller's reason goes to the user; the run goes on without this image.
    if (std::exception_ptr error = controller.TakeError()) PostError(error);
    ReportImageError();
    return;
  }

  double width = 0, pixelsPerPoint = 0;
  ImageTargetOf(flags, width, pixelsPerPoint);
  // The sample map takes its export resolution before it is fitted: the map's layout
  // follows its resolution, so a fit made at the screen's would not hold.
  if (distortion) {
    std::shared_ptr<Graticule::Class> graticule =
        Graticule::New(vrm::DegreesLatitude(10), vrm::DegreesLongitude(10));
    graticule->SetGraticuleEnable(false, false);
    // The cast to a pointer to const matters: boost::any would otherwise hold a different type
    // from the one named here.
    controller.RaiseUnless(controller.DoSetMapSettings(
        map, OneSetting(MapSettings::Graticule, std::shared_ptr<const Graticule::Class>(graticule))));
  } else {
    MapSettings::Settings settings;
    // The cast makes boost::any hold an unsigned short; a plain 2 would be stored as an int.
    settings[MapSettings::RenderQuality] = static_cast<unsigned short>(2);
    settings[MapSettings::PixelsPerPoint] = pixelsPerPoint;
    controller.RaiseUnless(controller.DoSetMapSettings(map, settings));
  }
  // The drawn width need not follow the scale exactly, so it is measured anew on each pass. A pass
  // that finds it within the tolerance changes nothing.
  for (int pass = 0; pass < 3; ++pass) TargetWidthTo(model, map, width);

  // The export must wait for the map to finish rendering, and this thread has to keep the main
  // loop turning meanwhile. The manager is shared, so any object registered with it prolongs the
  // wait.
  ThreadRenderedObjectManager& manager = *ThreadRenderedObjectManager::Instance();
  while (manager.HasAnyRegisteredObjects()) runMainLoopFor(kRenderStepSeconds);

  try {
    File::ReplacingFile out(path);
    {
      // The writer holds only a raw pointer to the adapter. Declaring the adapter first means it
      // is destroyed last and outlives the writer.
      auto io = std::make_shared<VrmRasterFormatIOAdapter>(out.GetFile());
      VrmRasterFormat::scoped_image_readerwriter_ptr<VrmRasterFormat::ITIFFWriter> writer(
          VrmRasterFormat::TIFFWriterFactory(io.get()));
      if (!writer || !writer->SetCompression(VrmRasterFormat::ITIFFWriter::kLZWCompression))
        throw Formatting::Exception("Unsupported image compression type");
      ExportDocument::RasterOptions options;
      options.model = model;
      // Naming the map limits the export to its own rectangle; an empty list would export the
      // whole 1000 by 1000 page.
      options.objects = {map};
      options.fileType = ExportDocument::kTIFF;
      options.writer = writer.get();
      options.pixelsPerPoint = pixelsPerPoint;
      options.bitsPerSample = 8;
      options.samplesPerPixel = 4;
      options.alpha = true;
      ExportDocument::ExportAsRaster(options);
    }  // the writer finishes the file
    out.Commit();
  } catch (...) {
    // Failures of the file, the writer and the export all end here, before the commit, so a file
    // already at the path is kept. The error is posted and not passed on, which lets the run
    // continue with the next image.
    PostError(std::current_exception());
    ReportImageError();
  }
}

}  // namespace GenerateProjectionInfo
