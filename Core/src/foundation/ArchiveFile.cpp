/*
 * Stores several byte streams in one file: a fixed head, the sub-files back to back, then a table
 * of their names, offsets and sizes, and a trailer that repeats the format identifier. Writing
 * goes strictly forward: a sub-file is appended through a window that shifts positions by its
 * start, and beginning the next one, ending it or finalising fixes its size and makes the window
 * unusable. Finalising writes the table and trailer and then patches the table's offset into the
 * head. Reading checks head, trailer and table in the constructor, then hands out bounded windows
 * that keep their own positions over the one shared file.
 */
#include "ArchiveFile.h"

#include <cstdlib>
#include <cstring>

#include "FileFailures.h"
#include "Formatting.h"
#include "SpecialFolders.h"
#include "TestStuff.h"

namespace ArchiveFile {

// Written both as the first and the last 16 bytes of an archive, so changing it makes existing
// archives unreadable.
const unsigned char gArchiveFormatGUID[16] = {0xBC, 0x47, 0x96, 0x28, 0x4E, 0xE1, 0x41, 0x66,
                                              0x80, 0xE1, 0x43, 0x2C, 0xBB, 0xCD, 0xBE, 0x52};

namespace {

// Head layout: format identifier at 0, kind at 16, table offset at 32, a reserved word at 40.
constexpr uint64_t kHeadSize = 48;
constexpr uint64_t kTableOffsetPosition = 32;
constexpr uint64_t kTrailerSize = 16;
constexpr uint64_t kTableHeadSize = 5;    // format byte and record count
// Two bytes of name length plus two 8-byte numbers, the size of a record whose name is empty.
constexpr uint64_t kMinRecordSize = 18;   // name length, offset and size
constexpr uint64_t kMinArchiveSize = kHeadSize + kTableHeadSize + kTrailerSize;  // 69

// Shifts rather than a memory copy give the low byte first whatever the byte order of the machine:
// the 16-bit value 0x0102 is stored as 02 01.
template <class T>
void WriteLE(File::IFileAccess& file, T value) {
  unsigned char bytes[sizeof(T)];
  for (std::size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
  file.Write(bytes, sizeof(T));
}

template <class T>
T ReadLE(File::IFileAccess& file) {
  unsigned char bytes[sizeof(T)];
  file.Read(bytes, sizeof(T));
  T value = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) value = static_cast<T>(value | (T(bytes[i]) << (8 * i)));
  return value;
}

[[noreturn]] void Damaged() { throw Formatting::Exception("Archive file is damaged"); }

}  // namespace

// These fixed-width calls define the stored format, so the argument type decides how many bytes
// are written; each read must use the width of its write.
void WriteUInt8(File::IFileAccess& file, uint8_t value) { WriteLE(file, value); }
void WriteUInt16(File::IFileAccess& file, uint16_t value) { WriteLE(file, value); }
void WriteUInt32(File::IFileAccess& file, uint32_t value) { WriteLE(file, value); }
void WriteUInt64(File::IFileAccess& file, uint64_t value) { WriteLE(file, value); }
uint8_t ReadUInt8(File::IFileAccess& file) { return ReadLE<uint8_t>(file); }
uint16_t ReadUInt16(File::IFileAccess& file) { return ReadLE<uint16_t>(file); }
uint32_t ReadUInt32(File::IFileAccess& file) { return ReadLE<uint32_t>(file); }
uint64_t ReadUInt64(File::IFileAccess& file) { return ReadLE<uint64_t>(file); }

// ---------------------------------------------------------------------------

void SubFileRecord::Write(File::IFileAccess& file) const {
  // The length is stored in 16 bits, so a longer name would be cut in the length field and every
  // following record misread.
  if (fName.size() > 65535) throw Formatting::Exception("Archive subfile name too long");
  WriteUInt16(file, static_cast<uint16_t>(fName.size()));
  if (!fName.empty()) file.Write(fName.data(), fName.size());
  WriteUInt64(file, fOffset);
  WriteUInt64(file, fSize);
}

// Both checks subtract instead of adding, because a sum of stored 64-bit numbers could wrap and
// pass. The first one runs before the name is allocated: a name of 3 bytes needs 19 more bytes
// before limit, the name and two 8-byte numbers.
void SubFileRecord::Read(File::IFileAccess& file, uint64_t limit, uint64_t dataEnd) {
  const uint64_t length = ReadUInt16(file);
  const uint64_t here = file.GetPointer();
  if (here > limit || limit - here < length + 16) Damaged();
  fName.assign(length, '\0');
  if (length > 0) file.Read(fName.data(), length);
  fOffset = ReadUInt64(file);
  fSize = ReadUInt64(file);
  // With dataEnd 66, offset 60 and size 6 just fit, while size 7 is damage.
  if (fOffset > dataEnd || fSize > dataEnd - fOffset) Damaged();
}

void TableOfContents::Read(File::IFileAccess& file, uint64_t limit, uint64_t dataEnd) {
  const uint8_t format = ReadUInt8(file);
  // The format byte is checked before anything else, since the layout of what follows is known
  // only for format 0.
  if (format != 0) throw Formatting::Exception("This version of Varmolt is too old to read the archive file");
  const uint64_t count = ReadUInt32(file);
  const uint64_t here = file.GetPointer();
  // Bounds the count by the room left before allocating, so a damaged count cannot ask for a huge
  // vector: 40 bytes left allow at most 2 records of 18 bytes.
  if (here > limit || count > (limit - here) / kMinRecordSize) Damaged();
  fRecords.resize(count);
  for (SubFileRecord& record : fRecords) record.Read(file, limit, dataEnd);
}

void TableOfContents::Write(File::IFileAccess& file) const {
  WriteUInt8(file, 0);
  WriteUInt32(file, static_cast<uint32_t>(fRecords.size()));
  for (const SubFileRecord& record : fRecords) record.Write(file);
}

// ---------------------------------------------------------------------------

SubFileAppender::SubFileAppender(std::shared_ptr<File::IFileAccess> file, uint64_t start)
    : fFile(std::move(file)), fStart(start) {}

// Once the sub-file is closed, its bytes are followed by other data, and a late write or resize
// through the old window would damage that data. Every access of the window therefore starts here.
void SubFileAppender::CheckNotStale() const {
  if (fStale) throw Formatting::Exception("Stale archve subfile access");
}

UTF8String SubFileAppender::GetName() const {
  CheckNotStale();
  return fFile->GetName();
}

// The sub-file being written is the last thing in the file, so its end is the end of the file.
uint64_t SubFileAppender::GetSize() const {
  CheckNotStale();
  return fFile->GetSize() - fStart;
}

uint64_t SubFileAppender::GetPointer() const {
  CheckNotStale();
  return fFile->GetPointer() - fStart;
}

// Resizes the whole file, which is possible only while nothing follows this sub-file.
void SubFileAppender::SetSize(uint64_t size) {
  CheckNotStale();
  fFile->SetSize(fStart + size);
}

// Works out an absolute position, whatever the mode, so that one test can keep it from moving
// before the sub-file into the head or an earlier sub-file. With a start of 48, offset 1 from the
// start gives 49, and offset -1 from the start is refused.
void SubFileAppender::Seek(File::SeekMode mode, int64_t offset) {
  CheckNotStale();
  int64_t target;
  switch (mode) {
    case File::kFromStart: target = static_cast<int64_t>(fStart) + offset; break;
    case File::kFromEnd: target = static_cast<int64_t>(fFile->GetSize()) + offset; break;
    case File::kFromCurrent: target = static_cast<int64_t>(fFile->GetPointer()) + offset; break;
    default: throw Formatting::Exception("Invalid archive subfile seek");
  }
  if (target < static_cast<int64_t>(fStart)) throw Formatting::Exception("Invalid archive subfile seek");
  fFile->Seek(File::kFromStart, target);
}

void SubFileAppender::Read(void* buffer, uint64_t count) {
  CheckNotStale();
  fFile->Read(buffer, count);
}

void SubFileAppender::Write(const void* data, uint64_t count) {
  CheckNotStale();
  fFile->Write(data, count);
}

// ---------------------------------------------------------------------------

SubFileReader::SubFileReader(std::shared_ptr<File::IFileAccess> file, uint64_t offset, uint64_t size)
    : fFile(std::move(file)), fOffset(offset), fSize(size) {}

UTF8String SubFileReader::GetName() const { return fFile->GetName(); }

void SubFileReader::SetSize(uint64_t) { throw Formatting::Exception("Archive subfile is read only"); }

void SubFileReader::Write(const void*, uint64_t) { throw Formatting::Exception("Archive subfile is read only"); }

// Checks no range here; Read does. Unsigned arithmetic wraps, so a negative offset subtracts: size
// 12 and offset -1 from the end give 11. A position moved before the start becomes a huge number,
// which Read refuses.
void SubFileReader::Seek(File::SeekMode mode, int64_t offset) {
  switch (mode) {
    case File::kFromStart: fPosition = static_cast<uint64_t>(offset); break;
    case File::kFromEnd: fPosition = fSize + static_cast<uint64_t>(offset); break;
    case File::kFromCurrent: fPosition += static_cast<uint64_t>(offset); break;
    default: break;
  }
}

void SubFileReader::Read(void* buffer, uint64_t count) {
  if (count == 0) return;
  // The first test also keeps the subtraction in the second from wrapping. At position 11 of 12,
  // one byte may be read and two throw.
  if (fPosition >= fSize || count > fSize - fPosition) throw Formatting::Exception("Read past end of archive subfile");
  // Seeks before every read because other windows and the archive reader move the same file's
  // pointer. The window's own position advances only after the read succeeds.
  fFile->Seek(File::kFromStart, static_cast<int64_t>(fOffset + fPosition));
  fFile->Read(buffer, count);
  fPosition += count;
}

// ---------------------------------------------------------------------------

Writer::Writer(std::shared_ptr<File::IFileAccess> file, const unsigned char* kind) : fFile(std::move(file)) {
  // Drops any earlier content, since sub-file starts and sizes are taken from the file's size.
  fFile->SetSize(0);
  fFile->Seek(File::kFromStart, 0);
  fFile->Write(gArchiveFormatGUID, 16);
  fFile->Write(kind, 16);
  // Placeholder for the table offset, filled in by Finalize. The reader refuses 0 because it lies
  // inside the head.
  WriteUInt64(*fFile, 0);
  WriteUInt64(*fFile, 0);
}

std::shared_ptr<File::IFileAccess> Writer::BeginSubFile(const std::string& name) {
  // Names are checked before the open sub-file is closed, so a refused name leaves that sub-file
  // open and writable.
  if (name.empty()) throw Formatting::Exception("Cannot add unnamed subfile to archive");
  if (fNames.count(name)) throw Formatting::Exception("Cannot add duplicate subfile names to archive");
  // A sub-file still open ends here, with its real size.
  CloseCurrent();
  // The caller may have left the shared pointer anywhere in the previous sub-file, so the start
  // comes from the file's size.
  const uint64_t start = fFile->GetSize();
  fFile->Seek(File::kFromStart, static_cast<int64_t>(start));
  fTOC.fRecords.push_back(SubFileRecord{name, start, 0});
  fNames.insert(name);
  fCurrent = std::make_shared<SubFileAppender>(fFile, start);
  return fCurrent;
}

// Must run before a new record is added, because it completes the last record in the table. The
// size is measured from the file, not from the pointer. Without an open sub-file it does nothing.
void Writer::CloseCurrent() {
  if (!fCurrent) return;
  SubFileRecord& last = fTOC.fRecords.back();
  last.fSize = fFile->GetSize() - last.fOffset;
  fCurrent->MarkStale();
  fCurrent.reset();
}

// The window passed in is not looked at; whichever sub-file is open is closed.
void Writer::EndSubFile(const std::shared_ptr<File::IFileAccess>&) { CloseCurrent(); }

// Example with sub-files foo of 12 bytes and bar of 6: they start at 48 and 60, the table at 66
// takes 5 + 2 * 21 = 47 bytes, and the trailer at 113 ends the file at 129. The head is patched
// last, when the table and trailer are already written.
void Writer::Finalize() {
  CloseCurrent();
  const uint64_t tableOffset = fFile->GetSize();
  fFile->Seek(File::kFromStart, static_cast<int64_t>(tableOffset));
  fTOC.Write(*fFile);
  fFile->Write(gArchiveFormatGUID, 16);
  fFile->Seek(File::kFromStart, static_cast<int64_t>(kTableOffsetPosition));
  WriteUInt64(*fFile, tableOffset);
  fFile->Seek(File::kFromEnd, 0);
  fFinalized = true;
}

// ---------------------------------------------------------------------------

Reader::Reader(std::shared_ptr<File::IFileAccess> file, const unsigned char* kind) : fFile(std::move(file)) {
  const uint64_t size = fFile->GetSize();
  // Too short to hold both identifiers, so it is not taken for an archive of this kind. Up to the
  // kind comparison a mismatch just leaves the reader unreadable; after it, problems throw.
  if (size < 32) return;
  unsigned char id[16];
  fFile->Seek(File::kFromStart, 0);
  fFile->Read(id, 16);
  if (std::memcmp(id, gArchiveFormatGUID, 16) != 0) return;
  fFile->Read(id, 16);
  if (std::memcmp(id, kind, 16) != 0) return;
  // An archive of the kind that does not end with its trailer was cut short.
  if (size < kMinArchiveSize) throw Formatting::Exception(FileFailures::kEndsEarly);
  fFile->Seek(File::kFromStart, static_cast<int64_t>(size - kTrailerSize));
  fFile->Read(id, 16);
  if (std::memcmp(id, gArchiveFormatGUID, 16) != 0) throw Formatting::Exception(FileFailures::kEndsEarly);

  fFile->Seek(File::kFromStart, static_cast<int64_t>(kTableOffsetPosition));
  const uint64_t tableOffset = ReadUInt64(*fFile);
  (void)ReadUInt64(*fFile);  // reserved
  const uint64_t limit = size - kTrailerSize;
  // The minimum size checked above makes limit at least 53, so this subtraction cannot wrap.
  if (tableOffset < kHeadSize || tableOffset > limit - kTableHeadSize) Damaged();
  fFile->Seek(File::kFromStart, static_cast<int64_t>(tableOffset));
  auto toc = std::make_unique<TableOfContents>();
  // The table's own offset serves as the end of the data, so no sub-file may reach into the table.
  toc->Read(*fFile, limit, tableOffset);
  // Should a table hold the same name twice, the later record is the one found by name.
  for (unsigned i = 0; i < toc->fRecords.size(); ++i) fIndexByName[toc->fRecords[i].fName] = i;
  fTOC = std::move(toc);
}

const TableOfContents& Reader::TOC() const {
  if (!fTOC) throw Formatting::Exception("Archive file is not readable");
  return *fTOC;
}

const SubFileRecord& Reader::Record(unsigned index) const {
  const TableOfContents& toc = TOC();
  if (index >= toc.fRecords.size()) throw Formatting::Exception("Archive subfile not found");
  return toc.fRecords[index];
}

unsigned Reader::NumSubFiles() const { return static_cast<unsigned>(TOC().fRecords.size()); }

std::string Reader::SubFileName(unsigned index) const { return Record(index).fName; }

uint64_t Reader::SubFileSize(unsigned index) const { return Record(index).fSize; }

bool Reader::FindSubFile(const std::string& name, unsigned* index) const {
  // Called only for its exception, so that an unreadable archive is not reported as a missing
  // name. On a miss the caller's index is left unchanged.
  TOC();
  auto it = fIndexByName.find(name);
  if (it == fIndexByName.end()) return false;
  if (index) *index = it->second;
  return true;
}

// The window shares ownership of the file, so it stays usable after this reader is destroyed. Each
// call gives a new window at position 0.
std::shared_ptr<File::IFileAccess> Reader::AccessSubFile(unsigned index) const {
  const SubFileRecord& record = Record(index);
  return std::make_shared<SubFileReader>(fFile, record.fOffset, record.fSize);
}

std::shared_ptr<File::IFileAccess> Reader::AccessSubFile(const std::string& name) const {
  unsigned index = 0;
  if (!FindSubFile(name, &index)) throw Formatting::Exception("Archive subfile \"^1\" not found", UTF8String(name));
  return AccessSubFile(index);
}

}  // namespace ArchiveFile

// ---------------------------------------------------------------------------
// Self-test

namespace ArchiveFileTesting {

using FileTesting::ReadEquals;

void TestArchiveFile() {
  using namespace File;
  const unsigned char kind[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  // Differs from kind in the last byte only, so the reader must compare all 16.
  const unsigned char otherKind[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 15};
  const UTF8String path = Concat(GetSpecialFolder(kTemporaryFolder), "TestFileImpl.tmp");
  if (Exist(path)) Delete(path);
  TEST_EXPECT(!Exist(path));
  {
    auto file = Open(path, kCreateReadWrite);
    ArchiveFile::Writer writer(file, kind);
    auto sub = writer.BeginSubFile("foo");
    TEST_EXPECT(sub->GetSize() == 0 && sub->GetPointer() == 0);
    sub->Write("01234", 5);
    TEST_EXPECT(sub->GetSize() == 5 && sub->GetPointer() == 5);
    sub->Write("56789", 5);
    TEST_EXPECT(sub->GetSize() == 10 && sub->GetPointer() == 10);
    sub->Seek(kFromStart, 1);
    sub->Write("AB", 2);
    TEST_EXPECT(sub->GetSize() == 10 && sub->GetPointer() == 3);
    sub->Seek(kFromCurrent, 1);
    sub->Write("CD", 2);
    TEST_EXPECT(sub->GetSize() == 10 && sub->GetPointer() == 6);
    // The content is now 0AB3CD6789. Writing 4 bytes over the last one gives 0AB3CD678XYZW, and
    // the resize to 12 then drops the W.
    sub->Seek(kFromEnd, -1);
    sub->Write("XYZW", 4);
    TEST_EXPECT(sub->GetSize() == 13 && sub->GetPointer() == 13);
    sub->SetSize(12);
    TEST_EXPECT(sub->GetSize() == 12);
    sub->Seek(kFromStart, 0);
    TEST_EXPECT(ReadEquals(*sub, "0AB3CD678XYZ"));
    // Leaves the pointer at 0 on purpose of the check below: the recorded size must still be 12
    // and bar must start after foo.
    sub->Seek(kFromStart, 0);
    writer.EndSubFile(sub);
    auto bar = writer.BeginSubFile("bar");
    bar->Write("barbar", 6);
    writer.EndSubFile(bar);
    writer.Finalize();
  }
  {
    auto file = Open(path, kReadOnly);
    {
      ArchiveFile::Reader wrongKind(file, otherKind);
      TEST_EXPECT(!wrongKind.IsReadable());
    }
    ArchiveFile::Reader reader(file, kind);
    TEST_EXPECT(reader.IsReadable());
    TEST_EXPECT(reader.NumSubFiles() == 2);
    TEST_EXPECT(reader.SubFileName(0) == "foo");
    TEST_EXPECT(reader.SubFileName(1) == "bar");
    TEST_EXPECT(reader.SubFileSize(0) == 12);
    TEST_EXPECT(reader.SubFileSize(1) == 6);
    unsigned index = 99;
    TEST_EXPECT(reader.FindSubFile("foo", &index) && index == 0);
    TEST_EXPECT(reader.FindSubFile("bar", &index) && index == 1);
    TEST_EXPECT(!reader.FindSubFile("Bar", &index));
    TEST_EXPECT(reader.FindSubFile("foo", nullptr));
    TEST_EXPECT(!reader.FindSubFile("Foo", nullptr));

    auto foo = reader.AccessSubFile(0u);
    TEST_EXPECT(foo->GetSize() == 12 && foo->GetPointer() == 0);
    TEST_EXPECT(ReadEquals(*foo, "0AB3CD678XYZ"));
    TEST_EXPECT(foo->GetPointer() == 12);
    foo->Seek(kFromStart, 0);
    TEST_EXPECT(foo->GetPointer() == 0);
    TEST_EXPECT(ReadEquals(*foo, "0") && foo->GetPointer() == 1);
    foo->Seek(kFromCurrent, 1);
    TEST_EXPECT(foo->GetPointer() == 2);
    TEST_EXPECT(ReadEquals(*foo, "B") && foo->GetPointer() == 3);
    foo->Seek(kFromEnd, -1);
    TEST_EXPECT(ReadEquals(*foo, "Z"));
    // The read of Z ended at position 12, the size, so even one more byte must throw.
    char byte;
    TEST_EXPECT_EXCEPTION(foo->Read(&byte, 1));

    auto barFile = reader.AccessSubFile(std::string("bar"));
    TEST_EXPECT(barFile->GetSize() == 6);
    TEST_EXPECT(ReadEquals(*barFile, "barbar"));
    TEST_EXPECT_EXCEPTION(reader.AccessSubFile(std::string("FOO")));
  }
  Delete(path);
}

}  // namespace ArchiveFileTesting

static TestCollector::Registrar sRegTestArchiveFile("TestArchiveFile", &ArchiveFileTesting::TestArchiveFile);
