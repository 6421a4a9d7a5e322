#pragma once
// Tests of menu commands on files: the headless user interface, an empty scratch
// folder of their own and no pending messages before or after.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "HeadlessFixture.h"
#include "PendingMessages.h"

class ScratchFolderUI : public HeadlessUI {
 protected:
  explicit ScratchFolderUI(const char* name) : fName(name) {}
  void SetUp() override {
    HeadlessUI::SetUp();
    fFolder = std::filesystem::temp_directory_path() / (fName + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(fFolder);
    TakePosted();
  }
  void TearDown() override {
    std::filesystem::remove_all(fFolder);
    TakePosted();
    HeadlessUI::TearDown();
  }
  std::string fName;
  std::filesystem::path fFolder;
};
