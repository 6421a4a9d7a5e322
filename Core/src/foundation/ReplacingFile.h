#pragma once
// Writing a file safely: the bytes go into a new temporary file beside the target,
// which replaces the target only once it is complete and on disk. A target that is a
// symbolic link is resolved first, so the link stays and the file it names is replaced
// (ReplacingOptions choose otherwise).
// Until then, and after any failure, the target is as it was and no temporary remains.
#include <functional>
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

// How a ReplacingFile writes. The defaults are a user file's; the preference store and
// the start-up configuration files choose otherwise.
struct ReplacingOptions {
  // Whether the target is the end of path's chain of symbolic links (the link stays);
  // else path itself, a link there replaced by the file.
  bool followLinks = true;
  // The temporaries' prefix (InFlightTemporary); empty: "." and the target's name cut
  // to 128 bytes.
  UTF8String prefix;
  // The temporary's permission bits: the target's when it exists, else those a new
  // file gets under the umask; or as the temporary was made (owner only); or 0644.
  enum class Permissions { kTarget, kTemporary, kReadableByAll };
  Permissions permissions = Permissions::kTarget;
  // Whether the temporary reaches the disk before the rename, and the folder after it.
  bool syncFile = true;
  bool syncFolder = true;
  // Run with the target between the sync and the rename; what it throws fails Commit.
  std::function<void(const UTF8String& target)> beforeRename;
};

class ReplacingFile {
 public:
  // Opens a new, uniquely named temporary in the target's folder, with the permission
  // bits the options give. File::Exception when it cannot be made.
  explicit ReplacingFile(const UTF8String& path, ReplacingOptions options = ReplacingOptions());
  // Closes and removes the temporary unless Commit succeeded.
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // The temporary, open for reading and writing.
  const std::shared_ptr<IFileAccess>& GetFile() const { return fFile; }
  const UTF8String& GetTarget() const { return fTarget; }
  const UTF8String& GetTemporaryName() const { return fTemporary; }

  // Closes the temporary (nobody else may hold it: std::logic_error), checks that all
  // of it reached the file, syncs it and renames it over the target. File::Exception on
  // failure; the temporary is then removed and the target untouched. Once the target is
  // replaced, the temporaries that killed writes of the same target left are removed.
  void Commit();

 private:
  ReplacingOptions fOptions;
  UTF8String fTarget;
  UTF8String fPrefix;
  InFlightTemporary fInFlight;
  UTF8String fTemporary;
  std::shared_ptr<IFileAccess> fFile;
  bool fCommitted = false;
};

}  // namespace File
