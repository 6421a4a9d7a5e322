#pragma once
// A file's bytes, and a text's lines, for tests that read what a command wrote.
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace file_text {

inline std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace file_text
