#pragma once
// Writing a user file safely: the bytes go into a new temporary file beside the target,
// which replaces the target only once it is complete and on disk. A target that is a
// symbolic link is resolved first, so the link stays and the file it names is replaced.
// Until then, and after any failure, the target is as it was and no temporary remains.
#include <memory>

#include "File.h"
#include "UTFString.h"

namespace File {

// The file a write to path replaces: path itself, or the file its chain of symbolic
// links ends at (relative link texts taken from the link's folder). ELOOP after 40 links.
UTF8String ResolveWriteTarget(const UTF8String& path);

// A new temporary that a writer of this process fills (OpenNewTemporary: named
// "<prefix>-<pid>-<seconds>-<10 letters or digits>"), known to RemoveStaleTemporaries
// as in use for as long as this object lives. Removing the file is its owner's task.
class InFlightTemporary {
 public:
  InFlightTemporary(const UTF8String& folder, const UTF8String& prefix);
  ~InFlightTemporary();
  InFlightTemporary(const InFlightTemporary&) = delete;
  InFlightTemporary& operator=(const InFlightTemporary&) = delete;

  std::shared_ptr<IFileAccess> fFile;
  UTF8String fName;
};

// Removes the regular files of the folder named as temporaries of prefix that their
// writers left when they were stopped before their rename: those whose process is
// gone, and those of this process that no InFlightTemporary holds. A temporary of
// another process that still runs may be in use and stays.
void RemoveStaleTemporaries(const UTF8String& folder, const UTF8String& prefix);

class ReplacingFile {
 public:
  // Opens a new, uniquely named temporary in the target's folder, with the permission
  // bits of the target when it exists, else those a new file gets under the umask.
  // File::Exception when it cannot be made.
  explicit ReplacingFile(const UTF8String& path);
  // Closes and removes the temporary unless Commit succeeded.
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // The temporary, open for reading and writing.
  const std::shared_ptr<IFileAccess>& GetFile() const { return fFile; }
  const UTF8String& GetTarget() const { return fTarget; }
  const UTF8String& GetTemporaryName() const { return fTemporary; }

  // Closes the temporary (nobody else may hold it: std::logic_error), checks that all
  // of it reached the disk, syncs it and renames it over the target. File::Exception on
  // failure; the temporary is then removed and the target untouched. Once the target is
  // replaced, the temporaries that killed writes of the same target left are removed.
  void Commit();

 private:
  UTF8String fTarget;
  InFlightTemporary fInFlight;
  UTF8String fTemporary;
  std::shared_ptr<IFileAccess> fFile;
  bool fCommitted = false;
};

}  // namespace File
