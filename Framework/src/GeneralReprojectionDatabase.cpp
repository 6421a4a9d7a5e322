/*
 * Opens the file read-only and leaves the pixel archive null, so IsReadable answers false.
 */
#include "GeneralReprojectionDatabase.h"

#include "PixelArchive.h"

GeneralReprojectionDatabase::GeneralReprojectionDatabase(const UTF8String& path)
    : fFile(File::Open(path, File::kReadOnly)) {}
