#pragma once
// Scratch files, streams over them and whole-image reads for the raster format tests.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "File.h"
#include "VrmRasterFormat.h"

inline std::string RasterScratchPath(const std::string& name) {
  const char* dir = getenv("TMPDIR");
  std::string folder = dir && *dir ? dir : "/tmp";
  if (folder.back() != '/') folder += '/';
  return folder + name;
}

// A file and the raster stream over it.
struct FileStream {
  FileStream(const std::string& path, File::OpenMode mode)
      : file(File::Open(UTF8String(path.c_str()), mode)), io(file) {}
  std::shared_ptr<File::IFileAccess> file;
  VrmRasterFormatIOAdapter io;
};

using Rows = std::vector<std::vector<uint8_t>>;

// Every row from the reader's current one to the last; stops at the first failure.
inline Rows ReadRows(VrmRasterFormat::IImageReader& reader, unsigned count) {
  Rows rows;
  for (unsigned i = 0; i < count; ++i) {
    std::vector<uint8_t> row(reader.GetScanLineBytes());
    if (!reader.GetNextScanLine(row.data())) break;
    rows.push_back(row);
  }
  return rows;
}

// Deterministic bytes for pixel data.
inline std::vector<uint8_t> PatternBytes(std::size_t n, uint32_t seed) {
  std::vector<uint8_t> bytes(n);
  uint32_t state = seed * 2654435761u + 1;
  for (auto& b : bytes) {
    state = state * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(state >> 24);
  }
  return bytes;
}

// A growable stream over memory; writes beyond the end extend it with zeros. Writes
// fail once writeLimit bytes would be exceeded.
class VectorStream : public VrmRasterFormat::IVirtualIO {
 public:
  VectorStream() = default;
  explicit VectorStream(std::vector<uint8_t> data) : bytes(std::move(data)) {}

  uint64_t GetSize() override { return bytes.size(); }
  int64_t Seek(int64_t offset, int whence) override {
    const int64_t base = whence == 1 ? position : whence == 2 ? static_cast<int64_t>(bytes.size()) : 0;
    if (base + offset >= 0) position = base + offset;
    return position;
  }
  uint64_t Read(void* buffer, uint64_t count) override {
    ++reads;
    if (static_cast<uint64_t>(position) >= bytes.size()) return 0;
    const uint64_t n = std::min<uint64_t>(count, bytes.size() - position);
    std::memcpy(buffer, bytes.data() + position, n);
    position += static_cast<int64_t>(n);
    return n;
  }
  uint64_t Write(const void* buffer, uint64_t count) override {
    if (position + count > writeLimit) return 0;
    if (position + count > bytes.size()) bytes.resize(position + count);
    std::memcpy(bytes.data() + position, buffer, count);
    position += static_cast<int64_t>(count);
    return count;
  }

  std::vector<uint8_t> bytes;
  int64_t position = 0;
  uint64_t writeLimit = UINT64_MAX;
  unsigned reads = 0;
};
