#pragma once
// Writing a file safely: the bytes go into a new temporary file beside the target,
// which replaces the target only once it is complete and on disk. Where the file system
// allows it the temporary has no name until it is complete (a killed write leaves
// nothing); it is then linked under a temporary's name and renamed over the target. A target that is a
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
  // Links the unnamed file open at descriptor into folder under a new temporary's name
  // (fFile stays empty). File::Exception when it cannot.
  InFlightTemporary(const UTF8String& folder, const UTF8String& prefix, int descriptor);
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
  // Whether the temporary is made without a name (O_TMPFILE) where the folder's file
  // system allows it; else, or where it does not, it is named from the start.
  bool unnamedTemporary = true;
};

// The points of a ReplacingFile's commit at which a test may stop the process: the
// temporary complete and on disk but without a name, and linked under its name.
enum class CommitPoint { kComplete, kLinked };
// Called at each point with the target and the temporary's name (empty while it has
// none); one hook for the process, none by default.
void SetCommitHook(void (*hook)(CommitPoint point, const UTF8String& target, const UTF8String& temporary));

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
  // The temporary's name; for an unnamed one, the template its name will be made from.
  const UTF8String& GetTemporaryName() const { return fTemporary; }
  bool IsUnnamed() const { return fUnnamed >= 0; }

  // Closes the temporary (nobody else may hold it: std::logic_error), checks that all
  // of it reached the file, syncs it and renames it over the target. File::Exception on
  // failure, or the error a drawing of the target posted (FileFailures::OutputScope);
  // the temporary is then removed and the target untouched. Once the target is
  // replaced, the temporaries that killed writes of the same target left are removed.
  void Commit();

 private:
  // Closes and removes the temporary, named or not.
  void Discard();

  ReplacingOptions fOptions;
  UTF8String fTarget;
  UTF8String fPrefix;
  std::unique_ptr<InFlightTemporary> fInFlight;
  int fUnnamed = -1;  // the unnamed temporary's own descriptor, kept until it is linked
  UTF8String fTemporary;
  std::shared_ptr<IFileAccess> fFile;
  bool fCommitted = false;
};

}  // namespace File
