#pragma once
// A container of named sub-files, each written and read through the ordinary
// random-access file interface; the table of contents sits at the end.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "File.h"

namespace ArchiveFile {

extern const unsigned char gArchiveFormatGUID[16];

void WriteUInt8(File::IFileAccess& file, uint8_t value);
void WriteUInt16(File::IFileAccess& file, uint16_t value);
void WriteUInt32(File::IFileAccess& file, uint32_t value);
void WriteUInt64(File::IFileAccess& file, uint64_t value);
uint8_t ReadUInt8(File::IFileAccess& file);
uint16_t ReadUInt16(File::IFileAccess& file);
uint32_t ReadUInt32(File::IFileAccess& file);
uint64_t ReadUInt64(File::IFileAccess& file);

struct SubFileRecord {
  std::string fName;
  uint64_t fOffset = 0;
  uint64_t fSize = 0;

  void Write(File::IFileAccess& file) const;
  // Reads one record that must end by limit and lie before dataEnd.
  void Read(File::IFileAccess& file, uint64_t limit, uint64_t dataEnd);
};

class TableOfContents {
 public:
  // Reads the table at the file's position; it and its records must end by
  // limit, and every sub-file must lie before dataEnd (the table's offset).
  void Read(File::IFileAccess& file, uint64_t limit, uint64_t dataEnd);
  void Write(File::IFileAccess& file) const;

  std::vector<SubFileRecord> fRecords;
};

// The writable window onto the sub-file being written.
class SubFileAppender : public File::IFileAccess {
 public:
  SubFileAppender(std::shared_ptr<File::IFileAccess> file, uint64_t start);

  UTF8String GetName() const override;
  uint64_t GetSize() const override;
  uint64_t GetPointer() const override;
  void SetSize(uint64_t size) override;
  void Seek(File::SeekMode mode, int64_t offset) override;
  void Read(void* buffer, uint64_t count) override;
  void Write(const void* data, uint64_t count) override;

  void MarkStale() { fStale = true; }

 private:
  void CheckNotStale() const;

  std::shared_ptr<File::IFileAccess> fFile;
  uint64_t fStart;
  bool fStale = false;
};

// The read-only window onto one stored sub-file.
class SubFileReader : public File::IFileAccess {
 public:
  SubFileReader(std::shared_ptr<File::IFileAccess> file, uint64_t offset, uint64_t size);

  UTF8String GetName() const override;
  uint64_t GetSize() const override { return fSize; }
  uint64_t GetPointer() const override { return fPosition; }
  void SetSize(uint64_t size) override;
  void Seek(File::SeekMode mode, int64_t offset) override;
  void Read(void* buffer, uint64_t count) override;
  void Write(const void* data, uint64_t count) override;

 private:
  std::shared_ptr<File::IFileAccess> fFile;
  uint64_t fOffset;
  uint64_t fSize;
  uint64_t fPosition = 0;
};

class Writer {
 public:
  // Empties the file and writes the head; kind points at 16 bytes.
  Writer(std::shared_ptr<File::IFileAccess> file, const unsigned char* kind);
  // Does not finalise: an archive without Finalize has no trailer.
  ~Writer() = default;

  std::shared_ptr<File::IFileAccess> BeginSubFile(const std::string& name);
  void EndSubFile(const std::shared_ptr<File::IFileAccess>& window);
  void Finalize();
  bool IsFinalized() const { return fFinalized; }

 private:
  void CloseCurrent();

  std::shared_ptr<File::IFileAccess> fFile;
  TableOfContents fTOC;
  std::set<std::string> fNames;
  std::shared_ptr<SubFileAppender> fCurrent;
  bool fFinalized = false;
};

class Reader {
 public:
  // A file that is not an archive of that kind gives a reader that is not
  // readable; errors of the file, a damaged table, and an archive of the kind without
  // its trailer (FileFailures::kEndsEarly), are thrown.
  Reader(std::shared_ptr<File::IFileAccess> file, const unsigned char* kind);

  bool IsReadable() const { return fTOC != nullptr; }
  // These throw on a reader that is not readable.
  unsigned NumSubFiles() const;
  std::string SubFileName(unsigned index) const;
  uint64_t SubFileSize(unsigned index) const;
  bool FindSubFile(const std::string& name, unsigned* index) const;
  std::shared_ptr<File::IFileAccess> AccessSubFile(unsigned index) const;
  std::shared_ptr<File::IFileAccess> AccessSubFile(const std::string& name) const;

 private:
  const TableOfContents& TOC() const;
  const SubFileRecord& Record(unsigned index) const;

  std::shared_ptr<File::IFileAccess> fFile;
  std::unique_ptr<TableOfContents> fTOC;
  std::map<std::string, unsigned> fIndexByName;
};

}  // namespace ArchiveFile
