#pragma once
// A saved document that holds a reference map and the pixels of its placed image,
// used as a raster database. This form opens the file and recognises nothing yet.
#include <memory>

#include "File.h"
#include "UTFString.h"

namespace PixelArchive {
class Reader;
}

class GeneralReprojectionDatabase {
 public:
  // Opens the file for reading; File::Exception when it cannot.
  explicit GeneralReprojectionDatabase(const UTF8String& path);

  bool IsReadable() const { return fPixelArchive != nullptr; }
  // The reader of the database's pixels; null unless readable.
  PixelArchive::Reader* GetPixelArchive() const { return fPixelArchive.get(); }

 private:
  std::shared_ptr<File::IFileAccess> fFile;
  std::shared_ptr<PixelArchive::Reader> fPixelArchive;
};
