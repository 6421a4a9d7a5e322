#pragma once
// Paths, random-access files and file errors: the only road to the file system.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "UTFString.h"

namespace File {

enum OpenMode { kReadOnly = 0, kReadWrite = 1, kCreateReadWrite = 2 };
enum SeekMode { kFromStart = 0, kFromEnd = 1, kFromCurrent = 2 };
enum FindMode { kFindFiles = 0, kFindFolders = 1 };

// The exception of every failing file operation: an error number and its text.
class Exception : public std::exception {
 public:
  Exception(const UTF8String& message, int errorNumber) : fMessage(message), fErrorNumber(errorNumber) {}
  ~Exception() override = default;
  const char* what() const noexcept override { return fMessage.c_str(); }
  virtual int GetErrorNumber() const { return fErrorNumber; }

 private:
  UTF8String fMessage;
  int32_t fErrorNumber;
};

// The text of an error number of this platform, by its meaning; "Unknown error" for
// numbers without one.
UTF8String POSIXErrorToString(int errorNumber);
// Message: the text, a blank and the number in parentheses, "No such file or directory (2)".
Exception CreatePOSIXException(int errorNumber);

// The abstract random-access file.
class IFileAccess {
 public:
  virtual ~IFileAccess() = default;
  virtual UTF8String GetName() const = 0;
  virtual uint64_t GetSize() const = 0;
  virtual uint64_t GetPointer() const = 0;
  virtual void SetSize(uint64_t size) = 0;
  virtual void Seek(SeekMode mode, int64_t offset) = 0;
  // Reads or writes exactly count bytes, or throws.
  virtual void Read(void* buffer, uint64_t count) = 0;
  virtual void Write(const void* data, uint64_t count) = 0;
};

// A disk file through a stdio stream that it owns.
class POSIXFileAccess : public IFileAccess {
 public:
  POSIXFileAccess(const UTF8String& name, OpenMode mode);
  // Wraps an open descriptor; the stream owns it from then on.
  POSIXFileAccess(const UTF8String& name, int descriptor, const char* stdioMode);
  ~POSIXFileAccess() override;
  POSIXFileAccess(const POSIXFileAccess&) = delete;
  POSIXFileAccess& operator=(const POSIXFileAccess&) = delete;

  UTF8String GetName() const override { return fName; }
  uint64_t GetSize() const override;
  uint64_t GetPointer() const override;
  void SetSize(uint64_t size) override;
  void Seek(SeekMode mode, int64_t offset) override;
  void Read(void* buffer, uint64_t count) override;
  void Write(const void* data, uint64_t count) override;

 private:
  enum LastOperation { kNone, kReading, kWriting };
  void SwitchTo(LastOperation operation);

  UTF8String fName;
  FILE* fFile = nullptr;
  mutable LastOperation fLast = kNone;
};

// A read-only file over a block of memory that the caller keeps alive.
class ReadOnlyMemFile : public IFileAccess {
 public:
  ReadOnlyMemFile(const void* begin, const void* end, const UTF8String& name);

  UTF8String GetName() const override { return fName; }
  uint64_t GetSize() const override;
  uint64_t GetPointer() const override;
  void SetSize(uint64_t size) override;
  void Seek(SeekMode mode, int64_t offset) override;
  void Read(void* buffer, uint64_t count) override;
  void Write(const void* data, uint64_t count) override;

 private:
  UTF8String fName;
  const char* fBegin;
  const char* fEnd;
  int64_t fPosition = 0;  // from fBegin; a seek may leave it outside the block
};

// Path helpers; each result keeps the tag word of the first path argument.
UTF8String Concat(const UTF8String& a, const UTF8String& b);
UTF8String NameWithoutPath(const UTF8String& path);
UTF8String RemoveExtension(const UTF8String& path);
bool HasExtension(const UTF8String& path, const UTF8String& extension);
bool IsRelativeTo(const UTF8String& path, const UTF8String& folder, UTF8String* rest);
bool GetParentOf(const UTF8String& path, UTF8String& parent);
// The folder path's file lies in: its parent, else "/" for a name at the root, else ".".
UTF8String FolderOf(const UTF8String& path);
UTF8String RemoveTrailingSeparator(const UTF8String& path);

// Whole files. A file longer than maxBytes raises "File too large" and leaves out
// alone; readers of files from outside pass a limit.
constexpr uint64_t kNoSizeLimit = UINT64_MAX;
void ReadToString(const UTF8String& path, std::string& out, uint64_t maxBytes = kNoSizeLimit);
void WriteFromString(const UTF8String& path, const std::string& data);

std::shared_ptr<IFileAccess> Open(const UTF8String& path, OpenMode mode);
bool Exist(const UTF8String& path);
void Delete(const UTF8String& path);
void Rename(const UTF8String& from, const UTF8String& to);
// Creates the folder and any missing ancestors; raises also when it already exists.
void CreateFolder(const UTF8String& path);
// Whether the platform's four-character type code of the file equals code.
bool IsType(const UTF8String& path, const char* code);
// Appends the full paths of the entries of folder matching the shell pattern.
void FindMatchingFiles(std::vector<UTF8String>& out, const UTF8String& folder, const UTF8String& pattern,
                       FindMode mode);

}  // namespace File

namespace FileTesting {
// Reads as many bytes as the text has and compares them with it.
bool ReadEquals(File::IFileAccess& file, const char* expected);
}  // namespace FileTesting
