#pragma once
// A general reprojection database ("vrm3db"): a document holding one placed raster
// image and one reference map over it, saved with the image's pixels so that other
// maps can reproject it. An archive of two sub-files: "document", the document body
// alone, and "pixel_archive", the placed image's pixels as a pixel archive.
//
// The raster database reader opens it through the constructor and reads the pixel
// archive; the map renderer loads the document on demand with LazyModelLoad; the file
// handlers open and save it as a document with LoadModel and SaveModel.
#include <exception>
#include <memory>

#include "File.h"
#include "Formatting.h"
#include "ThreadStuff.h"
#include "UTFString.h"

class Model;
class MapPageItem;
class PlacedImage;
namespace PixelArchive {
class Reader;
}

extern const unsigned char gGeneralReprojectionDatabaseGUID[16];

// "Invalid general reprojection database; doesn't contain one placed image to
// reproject and one reference map."
class InvalidGeneralReprojectionDatabase : public Formatting::Exception {
 public:
  InvalidGeneralReprojectionDatabase();
};

class GeneralReprojectionDatabase {
 public:
  // Whether the file is an archive of this kind; File::Exception when it cannot be opened.
  static bool CanRead(const UTF8String& name);

  // Opens the file (File::Exception when it cannot). A file of another kind stays not
  // readable without an error; a missing sub-file raises the archive's error, an
  // unreadable pixel archive the invalid-database error.
  explicit GeneralReprojectionDatabase(const UTF8String& name);
  ~GeneralReprojectionDatabase();

  bool IsReadable() const { return fReadable; }
  // The reader of the database's pixels; null unless readable.
  PixelArchive::Reader* GetPixelArchive() const { return fReadable ? fPixelArchive.get() : nullptr; }

  // Reads the document and finds its map and image, once: concurrent callers wait for
  // the one load. Its errors reach the caller (the invalid-database error for a
  // document without map or image, and then on every later call).
  void LazyModelLoad();
  // Empty until LazyModelLoad succeeded.
  const std::shared_ptr<MapPageItem>& GetMap() const { return fMap; }
  const std::shared_ptr<PlacedImage>& GetImage() const { return fImage; }

  // Whether the document can be exported: it has a map and a placed image that holds
  // its one loaded layer.
  static bool IsValidModel(const std::shared_ptr<Model>& model);
  // The document of a database, its placed image showing the archive's pixels; empty
  // when the file is not a database or cannot be read (the reason posted, in the line
  // that names the file).
  static std::shared_ptr<Model> LoadModel(const UTF8String& name);
  // Writes the document as a database through a temporary beside the target; true
  // when it was completed. On failure (the reason posted) the target is untouched.
  static bool SaveModel(std::shared_ptr<Model> model, const UTF8String& name);

 private:
  void Load();

  std::shared_ptr<Model> fModel;
  std::shared_ptr<MapPageItem> fMap;
  std::shared_ptr<PlacedImage> fImage;
  std::unique_ptr<PixelArchive::Reader> fPixelArchive;
  bool fReadable = false;
  std::shared_ptr<File::IFileAccess> fDocumentSubFile;
  execute_once fLoadOnce;
  bool fLoadFailed = false;
};

// The first map and the first placed image among the direct children of the
// document's enclosing group, each filled only while still empty; true when both are
// set. The invalid-database error for a document without that group.
bool FindMapAndImage(const std::shared_ptr<Model>& model, std::shared_ptr<MapPageItem>& map,
                     std::shared_ptr<PlacedImage>& image);

class GeneralReprojectionDatabaseLoadModelThread : public thread_base {
 public:
  explicit GeneralReprojectionDatabaseLoadModelThread(UTF8String name) : fName(std::move(name)) {}
  ~GeneralReprojectionDatabaseLoadModelThread() override { wait_until_ended(); }
  const std::shared_ptr<Model>& GetResult() const { return fResult; }
  // What stopped the load; null when it ended (with a model, or with none for a file
  // that is no database).
  const std::exception_ptr& GetFailure() const { return fFailure; }
  void run() override;

 private:
  void Load();

  UTF8String fName;
  std::shared_ptr<Model> fResult;
  std::exception_ptr fFailure;
};

class GeneralReprojectionDatabaseSaveModelThread : public thread_base {
 public:
  GeneralReprojectionDatabaseSaveModelThread(std::shared_ptr<Model> model, UTF8String name)
      : fModel(std::move(model)), fName(std::move(name)) {}
  ~GeneralReprojectionDatabaseSaveModelThread() override { wait_until_ended(); }
  bool IsDone() const { return fDone; }
  void run() override;

 private:
  std::shared_ptr<Model> fModel;
  UTF8String fName;
  bool fDone = false;
};
