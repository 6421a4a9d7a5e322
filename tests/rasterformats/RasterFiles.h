#pragma once
// Scratch files, streams over them and whole-image reads for the raster format tests.
#include <cstdint>
#include <cstdlib>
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
