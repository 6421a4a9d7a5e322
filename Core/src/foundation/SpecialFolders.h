#pragma once
// The application's folders on disk, new temporary files, the older lookup of
// standard platform folders, and the per-thread autorelease scope.
#include <memory>

#include "File.h"
#include "UTFString.h"

namespace File {

// The numbers are stored in file links and must not change.
enum SpecialFolder {
  kNoFolder = 0,
  kTemporaryFolder = 1,
  kUserPreferencesFolder = 2,
  kSystemDatabasesFolder = 3,
  kUserDatabasesFolder = 4,
  kHomeFolder = 5,
  kSystemScriptsFolder = 6,
  kUserScriptsFolder = 7,
  kSystemProjectionInfoFolder = 8,
  kSystemPreferencesFolder = 9,
  kSystemSampleDocumentsFolder = 10,
  kUserProjectionInfoFolder = 11,
  kUserSampleDocumentsFolder = 12,
  kTestFilesFolder = 1009
};

// The folder's path, created when missing (a failure to create it is ignored).
// Throws Formatting::Exception when the platform root cannot be determined.
UTFString<UTF8StringTraits> GetSpecialFolder(SpecialFolder folder);

// The platform's temporary folder ($TMPDIR, else /tmp), ending in "/".
UTFString<UTF8StringTraits> PlatformTemporaryFolder();

// The temporary folder: the custom one of the preferences when it is usable,
// else the platform's (which ends in "/").
UTFString<UTF8StringTraits> GetTempFolderHelper();

// folder/prefix-<pid>-<seconds>-XXXXXXXXXX; an empty folder means the temporary folder.
UTFString<UTF8StringTraits> Create_mktmp_Template(const UTFString<UTF8StringTraits>& folder,
                                                  const UTFString<UTF8StringTraits>& prefix);

// A new, empty file opened for reading and writing (mode 0600).
std::shared_ptr<IFileAccess> OpenNewTemporary(const UTFString<UTF8StringTraits>& folder,
                                              const UTFString<UTF8StringTraits>& prefix);
// As OpenNewTemporary, with the name removed at once: the file vanishes when closed.
std::shared_ptr<IFileAccess> OpenNewDeletedTemporary(const UTFString<UTF8StringTraits>& folder,
                                                     const UTFString<UTF8StringTraits>& prefix);

}  // namespace File

enum StandardPaths {
  kLocalApplicationsPath = 0,
  kLocalLibraryPath = 1,
  kLocalDocumentsPath = 2,
  kLocalDocumentationPath = 3,
  kLocalPreferencesPath = 4,
  kHomePath = 5,
  kUserApplicationsPath = 6,
  kUserLibraryPath = 7,
  kUserDocumentsPath = 8,
  kUserPreferencesPath = 9,
  kLocalApplicationSupportPath = 12,
  kUserApplicationSupportPath = 13,
  kTemporaryPath = 14
};

// An existing folder's path ending in "/", or empty.
UTFString<UTF8StringTraits> GetStandardPath(StandardPaths which);

// Held by every worker thread body; there are no platform pools to drain here.
class ScopedNSAutoreleasePool {
 public:
  ScopedNSAutoreleasePool() = default;
  ~ScopedNSAutoreleasePool() = default;
  ScopedNSAutoreleasePool(const ScopedNSAutoreleasePool&) = delete;
  ScopedNSAutoreleasePool& operator=(const ScopedNSAutoreleasePool&) = delete;
};
