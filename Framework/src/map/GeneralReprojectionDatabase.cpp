// The general reprojection database: recognising it, loading its document, and
// reading and writing it as a document.
#include "GeneralReprojectionDatabase.h"

#include "ArchiveFile.h"
#include "ProgressRunner.h"
#include "DocumentFileHandler.h"
#include "MapPageItem.h"
#include "MapPageItemChurn.h"
#include "Model.h"
#include "PixelArchive.h"
#include "PlacedImage.h"
#include "PlacedImageChurn.h"
#include "PostedFailures.h"
#include "RasterDatabaseReader.h"
#include "Progress.h"
#include "FileFailures.h"
#include "ReplacingFile.h"
#include "TiledImageUtils.h"
#include "VrmDocument.h"
#include "VrmDocumentFile.h"

// A stored format: it never changes.
const unsigned char gGeneralReprojectionDatabaseGUID[16] = {0x72, 0xe2, 0x35, 0x41, 0x9c, 0x8a, 0x47, 0x71,
                                                            0xae, 0x38, 0x4a, 0xf9, 0x91, 0xde, 0x53, 0x8a};

namespace {

// SaveModel writes under these two names and both ways of opening look them up, so changing one
// makes existing databases unopenable.
const char* const kDocumentSubFile = "document";
const char* const kPixelArchiveSubFile = "pixel_archive";
constexpr std::size_t kStreamBufferBytes = 65536;

}  // namespace

InvalidGeneralReprojectionDatabase::InvalidGeneralReprojectionDatabase()
    : Formatting::Exception(
          "Invalid general reprojection database; doesn't contain one placed image to reproject and one reference "
          "map.") {}

bool FindMapAndImage(const std::shared_ptr<Model>& model, std::shared_ptr<MapPageItem>& map,
                     std::shared_ptr<PlacedImage>& image) {
  // A null model is treated like a document without an enclosing group and raises the same error.
  const std::shared_ptr<ModelObject> group = model ? VrmDocumentUtils::GetEnclosingGroupOf(model) : nullptr;
  if (!group) throw InvalidGeneralReprojectionDatabase();
  std::vector<std::shared_ptr<ModelObject>> children;
  group->GetAllChildren(children);
  for (const auto& child : children) {
    // Only an empty pointer is filled, so the first child of each kind wins, further maps or
    // images are ignored, and a pointer the caller already filled is kept.
    if (!map) map = std::dynamic_pointer_cast<MapPageItem>(child);
    if (!image) image = std::dynamic_pointer_cast<PlacedImage>(child);
  }
  return map && image;
}

// ---------------------------------------------------------------------------
// As a raster database

bool GeneralReprojectionDatabase::CanRead(const UTF8String& name) {
  const std::shared_ptr<File::IFileAccess> file = File::Open(name, File::kReadOnly);
  try {
    return ArchiveFile::Reader(file, gGeneralReprojectionDatabaseGUID).IsReadable();
  } catch (const File::Exception&) {
    // File errors leave here, ahead of the general handler below that answers true.
    throw;
  } catch (const std::exception&) {
    return true;  // a damaged database: opening it says why
  }
}

GeneralReprojectionDatabase::GeneralReprojectionDatabase(const UTF8String& name) {
  const ArchiveFile::Reader archive(File::Open(name, File::kReadOnly), gGeneralReprojectionDatabaseGUID);
  // Returning early leaves fReadable false and both sub-files unset, which makes GetPixelArchive
  // give null and Load do nothing.
  if (!archive.IsReadable()) return;
  fDocumentSubFile = archive.AccessSubFile(std::string(kDocumentSubFile));
  fPixelArchive = std::make_unique<PixelArchive::Reader>(archive.AccessSubFile(std::string(kPixelArchiveSubFile)));
  if (!fPixelArchive->IsReadable()) throw InvalidGeneralReprojectionDatabase();
  // Set last, so an object reports itself readable only after both sub-files were found and the
  // pixel archive was accepted.
  fReadable = true;
}

GeneralReprojectionDatabase::~GeneralReprojectionDatabase() = default;

namespace {

// The raster database reader takes a readable database's pixels from its archive.
[[maybe_unused]] const bool gRasterDatabaseOpener = [] {
  RasterDatabaseReader::SetDatabaseOpener([](const UTF8String& path) {
    RasterDatabaseReader::OpenedDatabase opened;
    auto database = std::make_shared<GeneralReprojectionDatabase>(path);
    if (!database->IsReadable()) return opened;
    opened.pixelArchive = database->GetPixelArchive();
    // The archive pointer is a plain one into the database object, so the database travels with it
    // to keep it alive; it is fetched before the move empties the local pointer.
    opened.database = std::move(database);
    return opened;
  });
  return true;
}();

}  // namespace

void GeneralReprojectionDatabase::LazyModelLoad() {
  fLoadOnce.execute([this] { Load(); });
  // Tested outside the one-time load, so callers that arrive after a failed search get the error
  // too, although Load does not run again for them.
  if (fLoadFailed) throw InvalidGeneralReprojectionDatabase();
}

void GeneralReprojectionDatabase::Load() {
  // With a model already kept, or with no document because the file was not readable, there is
  // nothing to load; in the second case the map and image stay empty and no error is raised.
  if (fModel || !fDocumentSubFile) return;
  PersistFileIStream is(fDocumentSubFile, false, kStreamBufferBytes);
  // Both policies have to be on the stream before the document is reconstituted from it.
  is.SetPolicy(kInhibitPlacedImageReloadingPolicy, "true");
  is.SetPolicy(MapPageItemChurn::kInhibitRedrawingPolicy, "true");
  fModel = VrmDocumentUtils::ReconstituteDocumentFromStream(is, false);
  if (!fModel) throw InvalidGeneralReprojectionDatabase();
  // The model stays kept, so that a later call does no second load.
  fLoadFailed = true;
  // The flag is already true here because FindMapAndImage throws for a document without an
  // enclosing group; it then stays true, just as when the map or the image is not found.
  fLoadFailed = !FindMapAndImage(fModel, fMap, fImage);
  // The sub-file is released once the model, map and image are all held, as nothing reads it
  // again.
  if (!fLoadFailed) fDocumentSubFile.reset();
}

bool GeneralReprojectionDatabase::IsValidModel(const std::shared_ptr<Model>& model) {
  std::shared_ptr<MapPageItem> map;
  std::shared_ptr<PlacedImage> image;
  try {
    // A document that has both objects is still refused when its placed image offers no database
    // image, since SaveModel would have no pixels to write.
    return FindMapAndImage(model, map, image) && image->GetGeneralReprojectionDatabaseImage() != nullptr;
  } catch (const InvalidGeneralReprojectionDatabase&) {
    return false;
  }
}

// ---------------------------------------------------------------------------
// As a document

void GeneralReprojectionDatabaseLoadModelThread::run() {
  try {
    Load();
  } catch (...) {
    // Whatever stops the load is kept instead of leaving the thread, so that LoadModel can post it
    // together with the file's name.
    fFailure = std::current_exception();
  }
}

// Every tile decoded once, so that a damaged one refuses the database when it is
// opened, as a damaged document is, and not later in whatever reads the pixels.
static void CheckEveryTile(PixelArchive::Reader& pixels) {
  std::vector<unsigned char> buffer;
  for (unsigned row = 0; row < pixels.TilesHigh(); ++row)
    for (unsigned column = 0; column < pixels.TilesWide(); ++column) {
      // Asked before each tile, so a cancelled open need not wait for a large archive to be
      // decoded to its end.
      check_current_thread_cancel_flag();
      PixelArchive::TileDimensions d;
      pixels.GetTileDimensions(column, row, d);
      // Sized from the tile's own dimensions: 1024 bytes a row and rows 256 to 512 need 262144
      // bytes. The decoded bytes are overwritten by the next tile; only an error from ReadTile
      // matters.
      buffer.resize(std::size_t(d.fRowBytes) * (d.fY1 - d.fY0));
      pixels.ReadTile(buffer.data(), buffer.size(), column, row);
    }
}

void GeneralReprojectionDatabaseLoadModelThread::Load() {
  Progress::Context progress(0, 1, UTF8String("Opening general reprojection database"));
  const ArchiveFile::Reader archive(File::Open(fName, File::kReadOnly), gGeneralReprojectionDatabaseGUID);
  // Neither a result nor a failure is set, which is how LoadModel comes to return an empty model
  // without posting anything for a file of another kind.
  if (!archive.IsReadable()) return;
  std::shared_ptr<File::IFileAccess> body = archive.AccessSubFile(std::string(kDocumentSubFile));
  std::shared_ptr<Model> model;
  {
    // The body's own error says what is wrong with it (a cut file: kEndsEarly).
    PersistFileIStream is(std::move(body), true, kStreamBufferBytes);
    // The placed image is not to reload its own source here, because its pixels are supplied from
    // the archive further down.
    is.SetPolicy(kInhibitPlacedImageReloadingPolicy, "true");
    model = VrmDocumentUtils::ReconstituteDocumentFromStream(is, false);
  }
  if (!model) throw InvalidGeneralReprojectionDatabase();
  std::shared_ptr<MapPageItem> map;
  std::shared_ptr<PlacedImage> image;
  if (!FindMapAndImage(model, map, image)) throw InvalidGeneralReprojectionDatabase();
  PixelArchive::Reader pixels(archive.AccessSubFile(std::string(kPixelArchiveSubFile)));
  if (!pixels.IsReadable()) throw InvalidGeneralReprojectionDatabase();
  // The check comes before the image receives the pixels and before fResult is set, so a damaged
  // tile leaves LoadModel without a model.
  CheckEveryTile(pixels);
  image->SetGeneralReprojectionDatabaseImage(&pixels);
  fResult = std::move(model);
}

void GeneralReprojectionDatabaseSaveModelThread::run() {
  Progress::Context progress(0, 1, UTF8String("Saving general reprojection database"));
  std::shared_ptr<MapPageItem> map;
  std::shared_ptr<PlacedImage> image;
  // The document and its pixels are both checked before the target is opened, so an unsuitable
  // document fails without any writing. Errors here leave run, unlike in the load thread, and
  // fDone stays false.
  if (!FindMapAndImage(fModel, map, image)) throw InvalidGeneralReprojectionDatabase();
  const std::shared_ptr<const ITiledImage> pixels = image->GetGeneralReprojectionDatabaseImage();
  if (!pixels) throw InvalidGeneralReprojectionDatabase();

  File::ReplacingFile target(fName);
  {
    ArchiveFile::Writer archive(target.GetFile(), gGeneralReprojectionDatabaseGUID);
    {
      const std::shared_ptr<File::IFileAccess> document = archive.BeginSubFile(kDocumentSubFile);
      {
        PersistFileOStream os(document, true, kStreamBufferBytes);
        // Leaving here skips Finalize and Commit, so the target keeps its old content and
        // SaveModel returns false.
        if (!VrmDocumentUtils::PersistDocumentToStream(fModel, os, false)) return;
        // Up to 65536 bytes may still sit in the stream's buffer; they have to reach the sub-file
        // before EndSubFile closes it.
        os.Flush();
      }
      archive.EndSubFile(document);
    }
    {
      // Sub-files are written one after the other: the document is ended before the pixel archive
      // begins.
      const std::shared_ptr<File::IFileAccess> archived = archive.BeginSubFile(kPixelArchiveSubFile);
      TiledImageUtils::WriteImageToPixelArchive(pixels, archived, true);
      archive.EndSubFile(archived);
    }
    // Finalize follows the last sub-file, and the enclosing scope destroys the writer before
    // Commit puts the finished file in the target's place.
    archive.Finalize();
  }
  target.Commit();
  // Reached only after Commit returned, so IsDone never reports a partly written database.
  fDone = true;
}

std::shared_ptr<Model> GeneralReprojectionDatabase::LoadModel(const UTF8String& name) {
  GeneralReprojectionDatabaseLoadModelThread thread(name);
  Progress::RunThreadWithDeterminateProgress(thread);
  // After a failure the result is empty, since the thread sets it last, and the function goes on
  // to return that empty model.
  if (thread.GetFailure()) ErrorMessages::Pending::PostOpenFailure(name, thread.GetFailure());
  std::shared_ptr<Model> model = thread.GetResult();
  // The model was built on the worker thread and must be handed to the calling thread before the
  // caller uses it.
  if (model) model->HandOverToCurrentThread();
  return model;
}

bool GeneralReprojectionDatabase::SaveModel(std::shared_ptr<Model> model, const UTF8String& name) {
  // Created before the thread starts, so that it covers the whole write.
  FileFailures::WriteWatch watch(name.Units());
  GeneralReprojectionDatabaseSaveModelThread thread(std::move(model), name);
  Progress::RunThreadWithDeterminateProgress(thread);
  if (!thread.IsDone()) watch.Report();  // the thread layer posted the reason
  return thread.IsDone();
}

namespace {

// Handlers open and save documents as general reprojection databases.
[[maybe_unused]] const bool gDatabaseFileKind = [] {
  // Registered during static initialisation, which lets the document handlers reach this format
  // through callbacks without calling the class directly.
  DocumentFileHandlerManager::FileKind kind;
  kind.key = DocumentFileHandlerManager::kDatabaseKind;
  kind.canRead = [](const UTF8String& name) { return GeneralReprojectionDatabase::CanRead(name); };
  kind.load = [](const UTF8String& name) { return GeneralReprojectionDatabase::LoadModel(name); };
  kind.save = [](const std::shared_ptr<Model>& model, const UTF8String& name) {
    return GeneralReprojectionDatabase::SaveModel(model, name);
  };
  kind.isValidModel = [](const std::shared_ptr<Model>& model) { return GeneralReprojectionDatabase::IsValidModel(model); };
  // Hands the error over as an exception pointer instead of throwing it, leaving the handler to
  // decide when to raise or post it.
  kind.invalidFile = [] { return std::make_exception_ptr(InvalidGeneralReprojectionDatabase()); };
  DocumentFileHandlerManager::RegisterFileKind(std::move(kind));
  return true;
}();

}  // namespace
