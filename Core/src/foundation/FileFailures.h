#pragma once
// The one line a failed write or a refused input file prints on standard error, the
// same for every writer and reader:
//   Cannot write "e.tif": Permission denied (13)
//   Cannot open "in.vrm3": Error while decompressing stream - file may have been damaged
#include <cstdio>
#include <string>

namespace FileFailures {

inline std::string CannotWrite(const std::string& path, const std::string& cause) {
  return "Cannot write \"" + path + "\": " + cause;
}

inline std::string CannotOpen(const std::string& path, const std::string& cause) {
  return "Cannot open \"" + path + "\": " + cause;
}

// The line, on standard error.
inline void Print(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

}  // namespace FileFailures
