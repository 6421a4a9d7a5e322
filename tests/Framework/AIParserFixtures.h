/*
 * Makes a uniquely named folder on construction, writes files into it on request and deletes it
 * with its contents on destruction.
 */
#pragma once
// Artwork files in a scratch folder that goes with the fixture.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

class ArtworkFolder {
 public:
  ArtworkFolder() {
    std::string base = std::filesystem::temp_directory_path().string() + "/artwork.XXXXXX";
    // mkdtemp replaces the six X's in place, so it needs the string's own writable buffer.
    fPath = mkdtemp(base.data());
  }
  ~ArtworkFolder() { std::filesystem::remove_all(fPath); }
  ArtworkFolder(const ArtworkFolder&) = delete;
  ArtworkFolder& operator=(const ArtworkFolder&) = delete;

  std::string Write(const std::string& name, const std::string& bytes) const {
    const std::string full = fPath + "/" + name;
    std::ofstream(full, std::ios::binary) << bytes;
    return full;
  }
  const std::string& Path() const { return fPath; }

 private:
  std::string fPath;
};
