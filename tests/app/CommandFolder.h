#pragma once
// A scratch folder for tests that run the program as the user runs it, and what they
// read of the PNG and TIFF files it writes.
#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "ShellCommand.h"

// 8-bit RGBImage pixels, rows top first.
struct RGBImage {
  unsigned width = 0, height = 0;
  std::vector<unsigned char> pixels;
  const unsigned char* At(unsigned x, unsigned y) const { return &pixels[(std::size_t(y) * width + x) * 3]; }
  // Every sample of the 3 x 3 neighbourhood within 2 of the centre's.
  bool Flat(unsigned x, unsigned y) const {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        for (int k = 0; k < 3; ++k)
          if (std::abs(At(x + dx, y + dy)[k] - At(x, y)[k]) > 2) return false;
    return true;
  }
};

// A PNG as 8-bit RGBImage, read with libpng; empty when it cannot be read.
inline RGBImage ReadPng(const std::string& path) {
  RGBImage image;
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return image;
  png.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(png));
  if (png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) {
    image.width = png.width, image.height = png.height;
    image.pixels = std::move(pixels);
  }
  png_image_free(&png);
  return image;
}

// An 8-bit RGBA TIFF with associated alpha, over white.
inline RGBImage ReadTiffOverWhite(const std::string& path) {
  RGBImage image;
  TIFF* tiff = TIFFOpen(path.c_str(), "r");
  if (!tiff) return image;
  uint32_t w = 0, h = 0;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &h);
  std::vector<unsigned char> row(TIFFScanlineSize(tiff));
  image.width = w, image.height = h;
  for (uint32_t y = 0; y < h; ++y) {
    if (TIFFReadScanline(tiff, row.data(), y) < 0) break;
    for (uint32_t x = 0; x < w; ++x)
      for (int k = 0; k < 3; ++k) image.pixels.push_back(row[4 * x + k] + 255 - row[4 * x + 3]);
  }
  TIFFClose(tiff);
  return image;
}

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
    return RunCommand("CI=1 " + env + "'" + Program() + "' " + arguments + " 2>&1", &output);
  }
  // The program beside the tests.
  static std::string Program() {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "varmolt").string();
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
