/*
 * Turns a Varmolt 2 document into a new model. A file kind registered during static initialization
 * supplies a quick test of the leading bytes and the length, and a loader that does the
 * conversion. The loader reads all maps, builds a descriptor from each, and only then creates the
 * map items in one transaction. Problems with single maps or their databases are posted as pending
 * errors and the rest goes on; if no map can be converted, the last one's exception reaches the
 * caller.
 */
#include "Varmolt2Conversion.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "AspectList.h"
#include "DatabaseAttr.h"
#include "Datum.h"
#include "DocumentController.h"
#include "DocumentFileHandler.h"
#include "Ellipsoid.h"
#include "ErrorMessages.h"
#include "File.h"
#include "Formatting.h"
#include "Graticule.h"
#include "MapPageItem.h"
#include "MapPageItemChurnDescriptor.h"
#include "ModelTransaction.h"
#include "Parsing.h"
#include "ProjectionDescriptor.h"
#include "ProjectionFactory.h"
#include "ProjectionManager.h"
#include "ProjectionParameters.h"
#include "ProjectionSetup.h"
#include "SpecialFolders.h"
#include "SphericalTransform.h"
#include "ThreadStuff.h"
#include "UserPathSpec.h"
#include "Varmolt2Document.h"
#include "VrmDocument.h"
#include "VrmDocumentFile.h"

namespace {

constexpr double kContentMargin = 72;

// Closes the stream on every way out.
struct ClosingFile {
  FILE* file;
  // A null stream is allowed, because ConvertVarmolt2File stores the result of fopen before
  // testing it. An object of this type must not be copied, since both copies would close the same
  // stream.
  ~ClosingFile() {
    if (file) std::fclose(file);
  }
};

// Uses lstat because stat would describe the link's target. A path that cannot be examined counts
// as no link.
bool IsSymbolicLink(const UTF8String& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// The first file named `wanted` (in any case), breadth first from the user's and then
// the local databases folder; subfolders in ascending order, links to folders not
// entered, no folder twice. Empty when nothing matches.
UTF8String FindOldDatabase(const std::string& wanted) {
  // Both top folders are searched before any subfolder, so a match directly in the local databases
  // folder wins over one in a subfolder of the user's folder.
  std::deque<UTF8String> queue = {File::GetSpecialFolder(File::kUserDatabasesFolder),
                                  File::GetSpecialFolder(File::kSystemDatabasesFolder)};
  // Device and inode identify a folder however its path is spelled, so one reachable from both
  // starting points is searched once.
  std::set<std::pair<dev_t, ino_t>> visited;
  while (!queue.empty()) {
    const UTF8String folder = queue.front();
    queue.pop_front();
    struct stat info;
    // A folder that cannot be examined is skipped, as is one whose identity is already in the set.
    if (::stat(folder.c_str(), &info) != 0 || !visited.insert({info.st_dev, info.st_ino}).second) continue;
    std::vector<UTF8String> files;
    File::FindMatchingFiles(files, folder, UTF8String("*"), File::kFindFiles);
    for (const UTF8String& file : files)
      if (::strcasecmp(File::NameWithoutPath(file).c_str(), wanted.c_str()) == 0) return file;
    std::vector<UTF8String> subfolders;
    File::FindMatchingFiles(subfolders, folder, UTF8String("*"), File::kFindFolders);
    // This filter applies to subfolders only; the two starting folders may themselves be links,
    // which stat follows.
    std::erase_if(subfolders, IsSymbolicLink);
    // Sorting makes the result independent of the order of the directory listing when several
    // subfolders hold a matching file.
    std::sort(subfolders.begin(), subfolders.end(),
              [](const UTF8String& a, const UTF8String& b) { return a.Units() < b.Units(); });
    queue.insert(queue.end(), subfolders.begin(), subfolders.end());
  }
  return UTF8String();
}

// A database that is missing or cannot be attached is posted and skipped, so the map is still
// converted without it. Those found are appended in the order of the old names.
void AddOldDatabases(const std::vector<std::string>& names, std::vector<DatabaseAttr::Class>& databases) {
  for (const std::string& oldName : names) {
    std::vector<UTF8String> components;
    // An old name is a path with colons between its parts, and only the last part is searched for:
    // "Disk:Maps:coast" looks for a file named "coast", wherever it now lies.
    Parsing::List<UTF8String>(UTF8String(oldName), UTF8String(":"), Parsing::Identity, std::back_inserter(components));
    const UTF8String found = components.empty() ? UTF8String() : FindOldDatabase(components.back().Units());
    if (found.Units().empty()) {
      ErrorMessages::Pending::Post(Formatting::StringPrintf("Couldn't find old database %s", oldName.c_str()));
      continue;
    }
    DatabaseAttr::Class attachment;
    UTF8String message;
    if (DatabaseAttr::CreateFromFile(found, attachment, message))
      databases.push_back(attachment);
    else
      ErrorMessages::Pending::Post(Formatting::StringPrintf("Couldn't add old database %s\nnew database %s\n%s\n",
                                                            oldName.c_str(), found.c_str(), message.c_str()));
  }
}

// A kept value that is not finite (an extended real beyond the doubles) is a bad
// stored parameter.
void CheckFinite(std::initializer_list<double> values) {
  for (double v : values)
    if (!std::isfinite(v)) throw ProjectionFactoryError(ProjectionFactoryError::eParameterValue);
}


// The old record's parameters as the matched aspect takes them. The old version's
// centre scale factor is the scale factor along the central meridian where an aspect
// has one; a projection the old version gave no parameters takes the defaults of
// those it has now. Otherwise the parameters stay as read.
std::shared_ptr<const ProjectionParameterArray> ParametersForTheAspect(
    const UTF8String& name, const ProjectionCenter& center, const Datum& datum, AuxiliaryLatitudes auxiliaryLatitude,
    IProjection::Version version, const std::shared_ptr<const ProjectionParameterArray>& old) {
  // A null array and an empty one both count as no parameters.
  const bool none = !old || old->size() == 0;
  // Stays null unless the old array holds exactly one parameter, with this title and a real value.
  // The tests run in this order so that a null or empty array is never indexed.
  const auto* scale = !old || old->size() != 1 || (*old)[0]->GetTitle().Units() != "Center scale factor"
                          ? nullptr
                          : dynamic_cast<const RealParameterValue*>((*old)[0].get());
  if (!none && !scale) return old;
  std::shared_ptr<const ProjectionParameterArray> defaults;
  try {
    // The aspect depends on the centre, datum, auxiliary latitude and version as well as the name,
    // so the caller must have settled all of them.
    defaults = GetNamedProjection(name)->descriptor->Aspects()->MatchAspect(center, datum, auxiliaryLatitude, version)
                   ->GetDefaultParameters();
  } catch (const std::exception&) {
    return old;  // the map's own set-up reports the name
  }
  if (!defaults || defaults->size() == 0) return old;
  if (none) return defaults;
  for (unsigned long i = 0; i < defaults->size(); ++i) {
    if ((*defaults)[i]->GetTitle().Units() != "Scale factor along central meridian") continue;
    const auto value = std::dynamic_pointer_cast<const RealParameterValue>((*defaults)[i]);
    if (!value) break;
    // The defaults are shared and const, so the change goes into a clone. The parameter is copied
    // from the default too, so that only its number comes from the old record: an old scale of
    // 0.9996 replaces the aspect's default value and nothing else.
    const std::shared_ptr<ProjectionParameterArray> adopted = defaults->Clone();
    const auto kept = std::make_shared<RealParameterValue>(*value);
    kept->Set(scale->Get());
    (*adopted)[i] = kept;
    return adopted;
  }
  // Reached when the aspect has parameters but no real-valued scale along the central meridian;
  // the old single parameter is then passed on.
  return old;
}

}  // namespace

namespace MapPageItemChurnDescriptor {

// Builds the complete descriptor of one map from its old record. Throws before setting any field
// if a number it will use is not finite, and the loader then leaves this map out or passes the
// error on.
Class::Class(const Varmolt2::Map& old) {
  CheckFinite({old.pixelsPerDegree, old.north, old.south, old.west, old.east, old.semiMajorAxis, old.semiMinorAxis,
               old.parallelSpacing, old.meridianSpacing, old.projectionCenter.phi, old.projectionCenter.lambda,
               old.centerSpin, old.horizontalStretch, old.verticalStretch, old.rotation});
  // The pruning latitude is used only with one of these flags, so a bad value in a record without
  // pruning does no harm. The boundary rotation below is treated likewise.
  if (old.northPruning || old.southPruning) CheckFinite({old.pruningLatitude});
  if (old.rotatedBoundary)
    CheckFinite({old.boundaryRotationCenter.phi, old.boundaryRotationCenter.lambda, old.boundaryRotationSpin});

  name = UTF8String(old.projectionName);
  // Must come before the parameters are chosen, since that step looks the projection up by this
  // name.
  CorrectProjectionName(name);  // old names this version spells otherwise ("Braun")
  pixelsPerDegree = old.pixelsPerDegree;
  pixelsPerPoint = 1.0;
  if (old.rotatedBoundary) {
    // The rotation leads from the centre at latitude 0, longitude 0 without spin to the stored
    // one, and the corners are given relative to it.
    const CoordinateRotation rotation(
        ProjectionCenter(vrm::DegreesLatitude(0), vrm::DegreesLongitude(0), vrm::Degrees(0)),
        ProjectionCenter(vrm::DegreesLatitude(old.boundaryRotationCenter.phi),
                         vrm::DegreesLongitude(old.boundaryRotationCenter.lambda),
                         vrm::Degrees(old.boundaryRotationSpin)));
    boundarySpec = RotatedCornersSpec(old.north, old.south, old.west, old.east, rotation, !old.boundarySide);
    boundaryPolicy = 1;
  } else {
    boundarySpec = std::make_shared<CornersUserPathSpec>(vrm::DegreesLatitude(old.north),
                                                         vrm::DegreesLatitude(old.south),
                                                         vrm::DegreesLongitude(old.west),
                                                         vrm::DegreesLongitude(old.east));
    boundaryPolicy = 0;
  }
  // The old record gives just the two semi-axes, so the ellipsoid gets no name and no EPSG code.
  datum = std::make_shared<Datum>(
      Ellipsoid(UTF8String(), Meters(old.semiMajorAxis), Meters(old.semiMinorAxis), kNoEPSGCode));
  const Graticule::Ptr lines = Graticule::New(old.parallelSpacing, old.meridianSpacing);
  // The old record has one pruning latitude, which serves whichever of the two sides are switched
  // on.
  if (old.northPruning) lines->SetPrimaryPruningNorth(true, 3, old.pruningLatitude);
  if (old.southPruning) lines->SetPrimaryPruningSouth(true, 3, old.pruningLatitude);
  graticule = lines;
  center = ProjectionCenter(vrm::DegreesLatitude(old.projectionCenter.phi),
                            vrm::DegreesLongitude(old.projectionCenter.lambda), vrm::Degrees(old.centerSpin));
  matrix = StretchMatrix(old.verticalStretch, old.horizontalStretch, old.rotation);
  undistortedLocationSet = false;
  interruption = old.interruption;
  cropping = nullptr;
  version = IProjection::Version(0);
  // Codes from 6 on name no auxiliary latitude: the projection's own choice holds.
  if (old.auxiliaryLatitude >= 0 && old.auxiliaryLatitude < 6)
    auxiliaryLatitude = AuxiliaryLatitudes(old.auxiliaryLatitude + 2);
  quality = old.draft ? 0 : 2;
  generalizationLevel = 1.0;
  generalizationKind = Generalization::kDouglasPeucker;
  generalizeVectors = false;
  tissotIndicatrices = old.tissot ? 1 : 0;
  AddOldDatabases(old.databaseNames, databases);
  lineStyles = std::make_shared<LineStyles>();
  distortionSpec = std::make_shared<DistortionSpec>(DistortionSpec::mixed, DistortionSpec::infinite, 17, 0,
                                                    vrm::Radians(0), vrm::Radians(vrm::pi), 1.0, vrm::Infinity);
  kind = kRasterReprojection;
  // Comes after the name, centre, datum, auxiliary latitude and version, all of which select the
  // aspect whose parameters are taken.
  parameters = ParametersForTheAspect(name, center, *datum, auxiliaryLatitude, version, old.parameters);
  // Called after the last assignment, so it works from the finished fields.
  RefreshFromPersist();
}

}  // namespace MapPageItemChurnDescriptor

namespace Varmolt2 {

// Decides from the start of the file and its length, without reading the maps. A file that cannot
// be opened, read or measured gives false, not an error.
bool LooksLikeDocument(const UTFString<UTF8StringTraits>& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  const ClosingFile closing{file};
  // Enough for the header and the two-byte version at the start of the first map.
  unsigned char start[kFirstMapOffset + 2];
  if (std::fread(start, 1, sizeof start, file) != sizeof start) return false;
  if (std::fseek(file, 0, SEEK_END) != 0) return false;
  const long size = std::ftell(file);
  // There must be room for at least one map. The comparison is signed, so the -1 that ftell
  // returns on failure is refused too.
  if (size < long(kFirstMapOffset + kFixedMapBytes + kTrailingMapBytes)) return false;
  // A file that starts with the current format's identifier is left to the handler for that
  // format.
  if (std::memcmp(start, VrmDocumentUtils::gDocumentGUID, sizeof VrmDocumentUtils::gDocumentGUID) == 0) return false;
  // These numbers are stored high byte first: the bytes 1 and 2 give 1 × 256 + 2 = 258. Assembling
  // them by hand gives the same result on any processor.
  const unsigned count = (start[kHeaderOffset] << 8) | start[kHeaderOffset + 1];
  const unsigned current = (start[kHeaderOffset + 2] << 8) | start[kHeaderOffset + 3];
  const unsigned version = (start[kFirstMapOffset] << 8) | start[kFirstMapOffset + 1];
  // The current map is an index from zero, so with three maps it may be 0, 1 or 2.
  return count >= 1 && count <= kMaxMaps && current < count && version == 2;
}

}  // namespace Varmolt2

namespace VrmDocumentUtils {

// Returns a new model with one map item for each map that could be converted. Throws if the file
// cannot be opened, or if the last map fails after all the others did.
std::shared_ptr<Model> ConvertVarmolt2File(const UTFString<UTF8StringTraits>& path) {
  using Descriptor = MapPageItemChurnDescriptor::Class;
  const std::shared_ptr<Model> model = MakeNewDocument(Vector2(1275, 1275));

  std::vector<Varmolt2::Map> maps;
  {
    const ClosingFile file{std::fopen(path.c_str(), "r")};
    if (!file.file) {
      // Saved at once, because the calls that build the message may change errno.
      const int error = errno;
      throw Formatting::Exception(UTF8String("Cannot open ^1, errno ^2"), path, Formatting::StringPrintf("%d", error));
    }
    // The records are complete in memory after this, so the file is closed at the end of the
    // block, before the conversion starts.
    Varmolt2::ReadDoc(file.file, maps);
  }

  std::vector<std::shared_ptr<Descriptor>> descriptors;
  for (std::size_t i = 0; i < maps.size(); ++i) {
    // If no earlier map succeeded, the last is built outside the try block, so its exception
    // reaches the caller instead of leaving a document without maps. With three maps of which the
    // first two fail, the third comes here; a single map comes here directly.
    if (descriptors.empty() && i + 1 == maps.size()) {
      descriptors.push_back(std::make_shared<Descriptor>(maps[i]));
      continue;
    }
    // A cancelled map posts no message of its own but is still counted in the total below.
    try {
      descriptors.push_back(std::make_shared<Descriptor>(maps[i]));
    } catch (const cancel_exception&) {
    } catch (const std::exception& e) {
      ErrorMessages::Pending::PostException(e);
    } catch (...) {
      ErrorMessages::Pending::PostUnknownException();
    }
  }
  if (descriptors.size() < maps.size())
    ErrorMessages::Pending::Post(Formatting::StringPrintf("%d maps in the Varmolt 2 document could not be converted.",
                                                          int(maps.size() - descriptors.size())));

  {
    // Commit is reached only when every item has been created, placed and given its descriptor; an
    // exception on the way leaves the block before it.
    ExceptionSafeModelTransaction transaction(model);
    const std::shared_ptr<ModelObject> group = GetEnclosingGroupOf(model);
    for (const std::shared_ptr<Descriptor>& descriptor : descriptors) {
      const std::shared_ptr<ModelObject> object = ModelObject::CreateObject(model, ClassID("MapPageItem"));
      const std::shared_ptr<MapPageItem> item = std::dynamic_pointer_cast<MapPageItem>(object);
      if (!item) throw Formatting::Exception(UTF8String("Cannot construct class ^1."), UTF8String("MapPageItem"));
      // The item joins the document's group before it receives its descriptor, so rendering starts
      // for an item already in place.
      object->MoveObjectInto(group, 0);
      item->SetDataAndStartRendering(descriptor);
    }
    transaction.Commit();
  }

  DocumentController(model).DoSizeDocumentToContent(kContentMargin);
  // Done last, so that neither the creation of the maps nor the resizing can be undone in the
  // opened document.
  model->GetTransactionManager()->ClearUndoRedoHistory();
  return model;
}

}  // namespace VrmDocumentUtils

namespace {

// Handlers open previous-version documents by conversion.
[[maybe_unused]] const bool gPreviousVersionFileKind = [] {
  DocumentFileHandlerManager::FileKind kind;
  kind.key = DocumentFileHandlerManager::kPreviousVersionKind;
  // The test is cheap and the loader is not: the first can be asked about any file, while the
  // second reads every map and searches the database folders.
  kind.canRead = [](const UTF8String& name) { return Varmolt2::LooksLikeDocument(name); };
  kind.load = [](const UTF8String& name) { return VrmDocumentUtils::ConvertVarmolt2File(name); };
  DocumentFileHandlerManager::RegisterFileKind(std::move(kind));
  return true;
}();

}  // namespace
