// Paths, random-access files and file errors.
#include "File.h"

#include <glob.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "FilePlatform.h"
#include "SpecialFolders.h"
#include "TestStuff.h"
#include "VrmAssert.h"

namespace File {

namespace {

// The position in this list is the index that Platform::ErrorTextIndex returns for an error
// number, so entries must not be moved, merged or dropped; even the repeated "Reserved" holds a
// place.
const char* const kErrorTexts[] = {
    "No error",
    "Operation not permitted",
    "No such file or directory",
    "No such process",
    "Interrupted system call",
    "Input/output error",
    "Device not configured",
    "Argument list too long",
    "Exec format error",
    "Bad file descriptor",
    "No child processes",
    "Resource deadlock avoided",
    "Cannot allocate memory",
    "Permission denied",
    "Bad address",
    "Block device required",
    "Device busy",
    "File exists",
    "Cross-device link",
    "Operation not supported by device",
    "Not a directory",
    "Is a directory",
    "Invalid argument",
    "Too many open files in system",
    "Too many open files",
    "Inappropriate ioctl for device",
    "Text file busy",
    "File too large",
    "No space left on device",
    "Illegal seek",
    "Read-only file system",
    "Too many links",
    "Broken pipe",
    "Numerical argument out of domain",
    "Result too large",
    "Resource temporarily unavailable",
    "Operation now in progress",
    "Operation already in progress",
    "Socket operation on non-socket",
    "Destination address required",
    "Message too long",
    "Protocol wrong type for socket",
    "Protocol not available",
    "Protocol not supported",
    "Socket type not supported",
    "Operation not supported",
    "Protocol family not supported",
    "Address family not supported by protocol family",
    "Address already in use",
    "Can't assign requested address",
    "Network is down",
    "Network is unreachable",
    "Network dropped connection on reset",
    "Software caused connection abort",
    "Connection reset by peer",
    "No buffer space available",
    "Socket is already connected",
    "Socket is not connected",
    "Can't send after socket shutdown",
    "Too many references: can't splice",
    "Operation timed out",
    "Connection refused",
    "Too many levels of symbolic links",
    "File name too long",
    "Host is down",
    "No route to host",
    "Directory not empty",
    "Too many processes",
    "Too many users",
    "Disc quota exceeded",
    "Stale NFS file handle",
    "Too many levels of remote in path",
    "RPC struct is bad",
    "RPC version wrong",
    "RPC prog. not avail",
    "Program version wrong",
    "Bad procedure for program",
    "No locks available",
    "Function not implemented",
    "Inappropriate file type or format",
    "Authentication error",
    "Need authenticator",
    "Device power is off",
    "Device error, e.g. paper out",
    "Value too large to be stored in data type",
    "Bad executable",
    "Bad CPU type in executable",
    "Shared library version mismatch",
    "Malformed Macho file",
    "Operation canceled",
    "Identifier removed",
    "No message of desired type",
    "Illegal byte sequence",
    "Attribute not found",
    "Bad message",
    "Reserved",
    "No message available on STREAM",
    "Reserved",
    "No STREAM resources",
    "Not a STREAM",
    "Protocol error",
    "STREAM ioctl timeout",
    "Operation not supported on socket",
};
// Ties the list to the upper bound 102 in POSIXErrorToString. It catches a lost or extra entry,
// but not two that were swapped.
static_assert(sizeof(kErrorTexts) / sizeof(kErrorTexts[0]) == 103);

// The error number a failed call left; a short transfer may leave none.
int CurrentErrorOr(int fallback) { return errno != 0 ? errno : fallback; }

// Callers set errno to 0 before the call that may fail, so a number left by earlier work is not
// reported. Where the failed call sets none, as when a read meets the end of the file, EIO stands
// in.
[[noreturn]] void ThrowCurrentError() { throw CreatePOSIXException(CurrentErrorOr(EIO)); }

// A string built from plain units does not have the tag of the path it was cut from, so the tag is
// copied over here. The path functions below use this for the strings they build.
UTF8String WithTag(std::string units, const UTF8String& tagSource) {
  UTF8String result(std::move(units));
  result.SetTag(tagSource.Tag());
  return result;
}

}  // namespace

// Numbers without a place in the list, whether the index is negative or too large, give "Unknown
// error" rather than a read outside the array.
UTF8String POSIXErrorToString(int errorNumber) {
  const int index = Platform::ErrorTextIndex(errorNumber);
  if (index < 0 || index > 102) return UTF8String("Unknown error");
  return UTF8String(kErrorTexts[index]);
}

// The number in parentheses is the platform's own, not the index in the list: for ENOENT, which is
// 2, the text is "No such file or directory (2)". The exception also carries the number
// separately.
Exception CreatePOSIXException(int errorNumber) {
  return Exception(POSIXErrorToString(errorNumber) + " (" + AsUTF8String(errorNumber) + ")", errorNumber);
}

// ---------------------------------------------------------------------------
// POSIXFileAccess

POSIXFileAccess::POSIXFileAccess(const UTF8String& name, OpenMode mode) : fName(name) {
  // Indexed by OpenMode, so the order must follow the enumeration. "r" and "r+" fail on a missing
  // file, while "w+" creates it or empties an existing one.
  static const char* const kModes[] = {"r", "r+", "w+"};
  // The cast turns a negative mode into a large number, so one comparison covers both ends of the
  // range.
  if (static_cast<unsigned>(mode) > 2) throw CreatePOSIXException(EINVAL);
  errno = 0;
  fFile = fopen(name.c_str(), kModes[mode]);
  if (!fFile) ThrowCurrentError();
}

// Takes over an open descriptor, which fclose later closes with the stream. If fdopen fails, the
// descriptor stays open and is still the caller's to close, since no destructor runs for an object
// whose constructor threw.
POSIXFileAccess::POSIXFileAccess(const UTF8String& name, int descriptor, const char* stdioMode) : fName(name) {
  errno = 0;
  fFile = fdopen(descriptor, stdioMode);
  if (!fFile) ThrowCurrentError();
}

// Closing writes out what stdio still holds, so another opening of the file is sure to see the
// data after the last owner is gone.
POSIXFileAccess::~POSIXFileAccess() {
  if (fFile) fclose(fFile);
}

// stdio needs a positioning call between reading and writing the same stream.
void POSIXFileAccess::SwitchTo(LastOperation operation) {
  // A move by 0 bytes meets that rule without changing the position. With kNone there is nothing
  // to separate: the stream is new or has just been positioned.
  if (fLast != kNone && fLast != operation) fseeko(fFile, 0, SEEK_CUR);
  fLast = operation;
}

// Measures by moving to the end and back. The move writes out buffered bytes, so data just written
// counts. Although const, this uses the shared stream position, and an exception between the two
// moves can leave it at the end.
uint64_t POSIXFileAccess::GetSize() const {
  errno = 0;
  const off_t here = ftello(fFile);
  if (here < 0) ThrowCurrentError();
  if (fseeko(fFile, 0, SEEK_END) != 0) ThrowCurrentError();
  const off_t size = ftello(fFile);
  if (size < 0) ThrowCurrentError();
  if (fseeko(fFile, here, SEEK_SET) != 0) ThrowCurrentError();
  // The moves above already separate reading from writing, so the next transfer needs no extra
  // positioning.
  fLast = kNone;
  return static_cast<uint64_t>(size);
}

uint64_t POSIXFileAccess::GetPointer() const {
  errno = 0;
  const off_t here = ftello(fFile);
  if (here < 0) ThrowCurrentError();
  return static_cast<uint64_t>(here);
}

void POSIXFileAccess::SetSize(uint64_t size) {
  errno = 0;
  // Bytes still in the stdio buffer would otherwise land after the truncation.
  if (fflush(fFile) != 0) ThrowCurrentError();
  // Truncation changes the length but not the position, so seek before the next transfer. A file
  // made longer reads as zero bytes in the new part.
  if (ftruncate(fileno(fFile), static_cast<off_t>(size)) != 0) ThrowCurrentError();
}

void POSIXFileAccess::Seek(SeekMode mode, int64_t offset) {
  // Indexed by SeekMode: start, end, current. The order differs from the usual SEEK_SET, SEEK_CUR,
  // SEEK_END and must follow the enumeration.
  static const int kWhence[] = {SEEK_SET, SEEK_END, SEEK_CUR};
  if (static_cast<unsigned>(mode) > 2) throw CreatePOSIXException(EINVAL);
  errno = 0;
  // In a file of 5 bytes, kFromEnd with -1 gives position 4. A target before the start fails and
  // throws, while one past the end is accepted for a regular file.
  if (fseeko(fFile, static_cast<off_t>(offset), kWhence[mode]) != 0) ThrowCurrentError();
  fLast = kNone;
}

void POSIXFileAccess::Read(void* buffer, uint64_t count) {
  // fread returns 0 for an empty item, which the test below would take for a failure.
  if (count == 0) return;
  SwitchTo(kReading);
  errno = 0;
  // Asks for one item of count bytes, so the result is 1 for a full read and 0 for anything
  // shorter. A short read throws, and the buffer may then hold part of the data.
  if (fread(buffer, static_cast<size_t>(count), 1, fFile) != 1) ThrowCurrentError();
}

void POSIXFileAccess::Write(const void* data, uint64_t count) {
  if (count == 0) return;
  SwitchTo(kWriting);
  errno = 0;
  // Success means that stdio has accepted the bytes. They may wait in its buffer until a flush, a
  // seek or the closing, and an error of the disk can show up as late as that.
  if (fwrite(data, static_cast<size_t>(count), 1, fFile) != 1) ThrowCurrentError();
}

// ---------------------------------------------------------------------------
// ReadOnlyMemFile

ReadOnlyMemFile::ReadOnlyMemFile(const void* begin, const void* end, const UTF8String& name)
    : fName(name), fBegin(static_cast<const char*>(begin)), fEnd(static_cast<const char*>(end)) {
  // The object keeps pointers into the block and makes no copy, so the block must outlive it.
  // Where the assertion does not stop a reversed range, the next line turns it into an empty file.
  VRM_ASSERT(fBegin <= fEnd);
  if (fEnd < fBegin) fEnd = fBegin;
}

uint64_t ReadOnlyMemFile::GetSize() const { return static_cast<uint64_t>(fEnd - fBegin); }

uint64_t ReadOnlyMemFile::GetPointer() const { return static_cast<uint64_t>(fPosition); }

void ReadOnlyMemFile::SetSize(uint64_t) { throw std::runtime_error("Operation not supported on ReadOnlyMemFile"); }

// Moves the position without a range check; Read does the checking. With 8 bytes, kFromEnd and -2
// give position 6.
void ReadOnlyMemFile::Seek(SeekMode mode, int64_t offset) {
  const int64_t size = static_cast<int64_t>(fEnd - fBegin);
  switch (mode) {
    case kFromStart: fPosition = offset; break;
    case kFromEnd: fPosition = size + offset; break;
    case kFromCurrent: fPosition += offset; break;
    default: throw std::runtime_error("Operation not supported on ReadOnlyMemFile");
  }
}

void ReadOnlyMemFile::Read(void* buffer, uint64_t count) {
  if (count == 0) return;
  const int64_t size = static_cast<int64_t>(fEnd - fBegin);
  // The position is checked first, so size - fPosition is positive when it is cast, and no sum of
  // position and count can overflow. At position 7 of 8 a count of 2 exceeds the 1 byte left and
  // throws. A refused read changes neither the buffer nor the position.
  if (fPosition < 0 || fPosition >= size || count > static_cast<uint64_t>(size - fPosition))
    throw std::runtime_error("Read past end of file");
  std::memcpy(buffer, fBegin + fPosition, static_cast<size_t>(count));
  fPosition += static_cast<int64_t>(count);
}

// Throws even for a count of 0, unlike POSIXFileAccess::Write, which returns at once.
void ReadOnlyMemFile::Write(const void*, uint64_t) {
  throw std::runtime_error("Operation not supported on ReadOnlyMemFile");
}

// ---------------------------------------------------------------------------
// Paths

UTF8String Concat(const UTF8String& a, const UTF8String& b) {
  const std::string& left = a.Units();
  // An empty left side adds no slash, since that would turn the relative path "b" into the
  // absolute "/b".
  if (left.empty()) return WithTag(b.Units(), a);
  if (left.back() == '/') return WithTag(left + b.Units(), a);
  return WithTag(left + "/" + b.Units(), a);
}

// A path that ends in a slash gives an empty name, so remove the slash first where a folder's name
// is wanted.
UTF8String NameWithoutPath(const UTF8String& path) {
  const std::string& p = path.Units();
  const size_t slash = p.rfind('/');
  if (slash == std::string::npos) return path;
  return WithTag(p.substr(slash + 1), path);
}

// Cuts at the last dot and drops the dot too: "abc.def.ghi" becomes "abc.def" and "abc." becomes
// "abc".
UTF8String RemoveExtension(const UTF8String& path) {
  const std::string& p = path.Units();
  const size_t dot = p.rfind('.');
  if (dot == std::string::npos) return path;
  return WithTag(p.substr(0, dot), path);
}

// Compares the end of the path without regard to case. An empty extension matches any path, and an
// extension may contain dots itself: "a.b.tiff" has the extension "b.tiff".
bool HasExtension(const UTF8String& path, const UTF8String& extension) {
  if (extension.empty()) return true;
  std::string suffix = extension.Units();
  // The dot belongs to the comparison; without it "a.b.xtiff" would match "tiff".
  if (suffix[0] != '.') suffix.insert(suffix.begin(), '.');
  const std::string& p = path.Units();
  if (p.size() < suffix.size()) return false;
  const size_t start = p.size() - suffix.size();
  for (size_t i = 0; i < suffix.size(); ++i) {
    // toupper is defined for unsigned char values and EOF, so bytes above 127 must not arrive as
    // negative numbers.
    if (toupper(static_cast<unsigned char>(p[start + i])) != toupper(static_cast<unsigned char>(suffix[i])))
      return false;
  }
  return true;
}

bool IsRelativeTo(const UTF8String& path, const UTF8String& folder, UTF8String* rest) {
  const std::string& p = path.Units();
  const std::string& f = folder.Units();
  if (p.size() < f.size() || p.compare(0, f.size(), f) != 0) return false;
  // The rest is written on success alone, and a null pointer skips it. Leading slashes are
  // dropped, so the folders "a/b" and "a/b/" both leave "c/d" of "a/b/c/d".
  if (rest) {
    size_t start = f.size();
    while (start < p.size() && p[start] == '/') ++start;
    *rest = WithTag(p.substr(start), path);
  }
  return true;
}

// Returns false and leaves parent untouched for a path without a slash and for one whose last
// slash is its first character, such as "/a". That also ends the recursion in CreateFolder.
bool GetParentOf(const UTF8String& path, UTF8String& parent) {
  const std::string& p = path.Units();
  const size_t slash = p.rfind('/');
  if (slash == std::string::npos || slash == 0) return false;
  parent = WithTag(p.substr(0, slash), path);
  return true;
}

// Covers the cases GetParentOf declines: "/a" gives "/", while "a" and an empty path give ".".
UTF8String FolderOf(const UTF8String& path) {
  UTF8String folder;
  if (GetParentOf(path, folder)) return folder;
  return WithTag(!path.Units().empty() && path.Units()[0] == '/' ? "/" : ".", path);
}

// Takes off one slash at most, so "a//" becomes "a/".
UTF8String RemoveTrailingSeparator(const UTF8String& path) {
  const std::string& p = path.Units();
  if (!p.empty() && p.back() == '/') return WithTag(p.substr(0, p.size() - 1), path);
  return path;
}

// ---------------------------------------------------------------------------
// Whole files and paths on disk

void ReadToString(const UTF8String& path, std::string& out, uint64_t maxBytes) {
  std::shared_ptr<IFileAccess> file = Open(path, kReadOnly);
  const uint64_t size = file->GetSize();
  // Checked before memory is reserved, so an oversized file costs no allocation and leaves out as
  // it was.
  if (size > maxBytes) throw CreatePOSIXException(EFBIG);
  file->Seek(kFromStart, 0);
  out.clear();
  out.reserve(static_cast<size_t>(size));
  constexpr uint64_t kChunk = 65536;
  std::vector<char> buffer(kChunk);
  for (uint64_t left = size; left > 0;) {
    // A file of 70000 bytes is read as 65536 and then 4464. Read delivers the full count or
    // throws, so a file that shrinks meanwhile ends in an exception, with out holding the chunks
    // read before it.
    const uint64_t n = std::min(left, kChunk);
    file->Read(buffer.data(), n);
    out.append(buffer.data(), static_cast<size_t>(n));
    left -= n;
  }
}

void WriteFromString(const UTF8String& path, const std::string& data) {
  // Opening empties an existing file before the new data is written, so a failed write does not
  // leave the old content behind. Empty data gives an empty file.
  std::shared_ptr<IFileAccess> file = Open(path, kCreateReadWrite);
  file->Write(data.data(), data.size());
}

std::shared_ptr<IFileAccess> Open(const UTF8String& path, OpenMode mode) {
  return std::make_shared<POSIXFileAccess>(path, mode);
}

// False means that stat failed, which covers more than a missing file: a link whose target is gone
// or a folder that may not be searched gives the same answer.
bool Exist(const UTF8String& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

// A missing file is an error here and throws. Removing the name does not disturb a file that is
// still open.
void Delete(const UTF8String& path) {
  errno = 0;
  if (unlink(path.c_str()) != 0) ThrowCurrentError();
}

// An existing file at the new name is replaced. A move to another file system fails and throws,
// since rename does not copy.
void Rename(const UTF8String& from, const UTF8String& to) {
  errno = 0;
  if (rename(from.c_str(), to.c_str()) != 0) ThrowCurrentError();
}

// Makes missing parents first: for "a/b/c" in an empty folder the calls create "a", then "a/b",
// then "a/b/c". The folder itself must not exist yet, as mkdir then fails and this throws.
void CreateFolder(const UTF8String& path) {
  UTF8String parent;
  if (GetParentOf(path, parent) && !Exist(parent)) CreateFolder(parent);
  // Cleared after the parents are handled, because the stat in Exist sets errno when a parent is
  // missing.
  errno = 0;
  if (mkdir(path.c_str(), 0777) != 0) ThrowCurrentError();
}

bool IsType(const UTF8String& path, const char* code) {
  // A null code or one that is not four characters long matches nothing and does not reach the
  // platform call.
  if (!code || std::strlen(code) != 4) return false;
  return Platform::IsType(path, code);
}

// Adds matches to out without clearing it. When nothing matches or glob fails, out stays as it was
// and no exception tells the two apart.
void FindMatchingFiles(std::vector<UTF8String>& out, const UTF8String& folder, const UTF8String& pattern,
                       FindMode mode) {
  const UTF8String full = Concat(folder, pattern);
  glob_t found;
  std::memset(&found, 0, sizeof(found));
  // GLOB_MARK puts a slash after folders, which is how the loop tells them from files. GLOB_NOSORT
  // leaves the order unspecified, and GLOB_NOESCAPE makes a backslash an ordinary character.
  if (glob(full.c_str(), GLOB_MARK | GLOB_NOSORT | GLOB_NOESCAPE, nullptr, &found) != 0) {
    globfree(&found);
    return;
  }
  // Frees the list on leaving the function, also when adding to out throws.
  struct Freer {
    glob_t* g;
    ~Freer() { globfree(g); }
  } freer{&found};
  for (size_t i = 0; i < found.gl_pathc; ++i) {
    std::string entry = found.gl_pathv[i] ? found.gl_pathv[i] : "";
    if (entry.empty()) continue;
    const bool isFolder = entry.back() == '/';
    // The mark has to go before NameWithoutPath, which would otherwise return an empty name and
    // let "." and ".." through the test below.
    if (isFolder) entry.pop_back();
    if (isFolder != (mode == kFindFolders)) continue;
    const UTF8String name = NameWithoutPath(UTF8String(entry));
    if (name.Units() == "." || name.Units() == "..") continue;
    out.push_back(UTF8String(entry));
  }
}

}  // namespace File

// ---------------------------------------------------------------------------
// Self-tests

namespace FileTesting {

// Reads as many bytes as the expected text has, so it advances the position and throws when fewer
// are left.
bool ReadEquals(File::IFileAccess& file, const char* expected) {
  std::string got(std::strlen(expected), '\0');
  file.Read(got.data(), got.size());
  return got == expected;
}

// Works through one file in the temporary folder. The blocks matter: leaving one closes the file,
// so the next opening sees what was written.
void TestFile() {
  using namespace File;
  const UTF8String path = Concat(GetSpecialFolder(kTemporaryFolder), "TestFileImpl.tmp");
  // An interrupted earlier run may have left the file, and the checks below need it to be absent.
  if (Exist(path)) Delete(path);
  TEST_EXPECT(!Exist(path));

  TEST_EXPECT_EXCEPTION(Delete(path));
  TEST_EXPECT_EXCEPTION(Open(path, kReadOnly));
  TEST_EXPECT_EXCEPTION(Open(path, kReadWrite));

  {
    std::shared_ptr<IFileAccess> f = Open(path, kCreateReadWrite);
    TEST_EXPECT(Exist(path));
    TEST_EXPECT(f->GetSize() == 0);
    TEST_EXPECT(f->GetPointer() == 0);
    // Builds "hello" out of order: five zero bytes, "o" at 4, back from 5 to 1 for "ell", then "h"
    // at 0.
    f->SetSize(5);
    f->Seek(kFromEnd, -1);
    TEST_EXPECT(f->GetSize() == 5);
    TEST_EXPECT(f->GetPointer() == 4);
    f->Write("o", 1);
    f->Seek(kFromCurrent, -4);
    TEST_EXPECT(f->GetPointer() == 1);
    f->Write("ell", 3);
    TEST_EXPECT(f->GetPointer() == 4);
    f->Seek(kFromStart, 0);
    TEST_EXPECT(f->GetPointer() == 0);
    f->Write("h", 1);
  }
  {
    std::shared_ptr<IFileAccess> f = Open(path, kReadWrite);
    TEST_EXPECT(f->GetSize() == 5);
    TEST_EXPECT(f->GetPointer() == 0);
    TEST_EXPECT(ReadEquals(*f, "hello"));
    f->SetSize(2);
    TEST_EXPECT(f->GetSize() == 2);
    // The cut to "he" left the position at 5, so without this seek "lp" would land behind a gap
    // instead of giving "help".
    f->Seek(kFromStart, 2);
    f->Write("lp", 2);
    TEST_EXPECT(f->GetSize() == 4);
  }
  {
    std::shared_ptr<IFileAccess> f = Open(path, kReadOnly);
    TEST_EXPECT(ReadEquals(*f, "help"));
    TEST_EXPECT_EXCEPTION(f->Write("me", 2));
  }
  {
    std::shared_ptr<IFileAccess> f = Open(path, kReadOnly);
    char bytes[5];
    // The file has 4 bytes, so a read of 5 must throw rather than return a part.
    TEST_EXPECT_EXCEPTION(f->Read(bytes, 5));
  }
  {
    std::shared_ptr<IFileAccess> f = Open(path, kCreateReadWrite);
    TEST_EXPECT(f->GetSize() == 0);
  }
  Delete(path);
  TEST_EXPECT(!Exist(path));

  UTF8String temporary;
  {
    std::shared_ptr<IFileAccess> f = OpenNewTemporary(UTF8String(), "vrmtmp");
    temporary = f->GetName();
    f->Write("data", 4);
  }
  TEST_EXPECT(Exist(temporary));
  {
    std::shared_ptr<IFileAccess> f = Open(temporary, kReadOnly);
    TEST_EXPECT(ReadEquals(*f, "data"));
  }
  Delete(temporary);
  TEST_EXPECT(!Exist(temporary));

  {
    // The name is gone while the file is open, yet the data stays reachable through the stream
    // until it is closed.
    std::shared_ptr<IFileAccess> f = OpenNewDeletedTemporary(UTF8String(), "vrmtmp");
    temporary = f->GetName();
    TEST_EXPECT(!Exist(temporary));
    f->Write("data", 4);
    f->Seek(kFromStart, 0);
    TEST_EXPECT(ReadEquals(*f, "data"));
  }
  TEST_EXPECT(!Exist(temporary));

  struct Row {
    const char* a;
    const char* b;
    const char* expected;
  };
  // The second field is null where the function under test takes a single path.
  const Row names[] = {{"a", nullptr, "a"}, {"a/b", nullptr, "b"}};
  for (const Row& r : names) TEST_EXPECT(NameWithoutPath(r.a).Units() == r.expected);
  const Row concats[] = {{"a", "b", "a/b"}, {"a/", "b", "a/b"}};
  for (const Row& r : concats) TEST_EXPECT(Concat(r.a, r.b).Units() == r.expected);

  TEST_EXPECT(IsRelativeTo("a/b/c/d", "a/b", nullptr));
  TEST_EXPECT(!IsRelativeTo("a/b/c/d", "a/c", nullptr));
  UTF8String rest;
  TEST_EXPECT(IsRelativeTo("a/b/c/d", "a/b", &rest) && rest.Units() == "c/d");
  rest = UTF8String();
  TEST_EXPECT(IsRelativeTo("a/b/c/d", "a/b/", &rest) && rest.Units() == "c/d");

  struct ExtensionRow {
    const char* path;
    const char* extension;
    bool expected;
  };
  const ExtensionRow extensions[] = {
      {"anything", "", true},          {"anything.anythingelse", "", true}, {"a.b.tiff", "tiff", true},
      {"a.b.tiff", ".tiff", true},     {"a.b.TIFF", "tiff", true},          {"a.b.TIFF", ".tiff", true},
      {"a.b.xtiff", "tiff", false},    {"a.b.tiff", "b.tiff", true},
  };
  for (const ExtensionRow& r : extensions) TEST_EXPECT(HasExtension(r.path, r.extension) == r.expected);

  const Row removals[] = {
      {"abc", nullptr, "abc"}, {"abc.", nullptr, "abc"}, {"abc.def", nullptr, "abc"}, {"abc.def.ghi", nullptr, "abc.def"}};
  for (const Row& r : removals) TEST_EXPECT(RemoveExtension(r.a).Units() == r.expected);

  std::printf("%s\n", GetSpecialFolder(kTestFilesFolder).c_str());
}

void TestReadOnlyMemFile() {
  using namespace File;
  static const char kBlock[] = "01234567";
  // The end pointer leaves out the terminator of the literal, so the size is 8 and not 9.
  ReadOnlyMemFile f(kBlock, kBlock + 8, "foo");
  TEST_EXPECT(f.GetName().Units() == "foo");
  TEST_EXPECT(f.GetSize() == 8);
  TEST_EXPECT(f.GetPointer() == 0);
  f.Seek(kFromEnd, -2);
  TEST_EXPECT(f.GetPointer() == 6);
  f.Seek(kFromCurrent, 1);
  TEST_EXPECT(f.GetPointer() == 7);
  f.Seek(kFromStart, 0);
  TEST_EXPECT(ReadEquals(f, "01234567"));
  TEST_EXPECT(f.GetPointer() == 8);
  f.Seek(kFromStart, 2);
  TEST_EXPECT(ReadEquals(f, "234"));
  TEST_EXPECT(f.GetPointer() == 5);
  TEST_EXPECT(ReadEquals(f, "567"));
  TEST_EXPECT(f.GetPointer() == 8);
  char byte;
  // The position equals the size here, so even one byte is too many.
  TEST_EXPECT_EXCEPTION(f.Read(&byte, 1));
  f.Seek(kFromStart, 0);
  TEST_EXPECT_EXCEPTION(f.SetSize(4));
  TEST_EXPECT_EXCEPTION(f.Write("x", 1));
}

// These static objects hand the tests to the collector during static initialisation, so no other
// code has to name them.
static TestCollector::Registrar sRegTestFile("TestFile", &TestFile);
static TestCollector::Registrar sRegTestReadOnlyMemFile("TestReadOnlyMemFile", &TestReadOnlyMemFile);

}  // namespace FileTesting
