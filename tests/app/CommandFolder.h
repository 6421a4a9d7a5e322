#pragma once
// A scratch folder for tests that run the program as the user runs it, and what they
// read of the PNG files it writes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "ShellCommand.h"

class CommandFolder : public ::testing::Test {
 protected:
  explicit CommandFolder(const char* name) : fName(name) {}
  void SetUp() override {
    fFolder = std::filesystem::temp_directory_path() / (fName + "-" + std::to_string(getpid()));
    std::filesystem::create_directories(fFolder);
  }
  void TearDown() override { std::filesystem::remove_all(fFolder); }

  std::string Path(const std::string& name) const { return (fFolder / name).string(); }
  // varmolt with the arguments, without a person at it; standard error joins the output.
  // env: variable assignments ("NAME='value' ") put before the program.
  int Varmolt(const std::string& arguments, std::string& output, const std::string& env = "") const {
    const std::string program =
        (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "varmolt").string();
    return RunCommand("CI=1 " + env + "'" + program + "' " + arguments + " 2>&1", &output);
  }
  // Width and height from a PNG's header; 0, 0 when it is none.
  static std::pair<unsigned, unsigned> PNGSize(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.size() < 24 || b.compare(1, 3, "PNG") != 0) return {0, 0};
    auto word = [&](size_t at) {
      return unsigned((unsigned char)b[at]) << 24 | unsigned((unsigned char)b[at + 1]) << 16 |
             unsigned((unsigned char)b[at + 2]) << 8 | unsigned((unsigned char)b[at + 3]);
    };
    return {word(16), word(20)};
  }

  std::string fName;
  std::filesystem::path fFolder;
};
