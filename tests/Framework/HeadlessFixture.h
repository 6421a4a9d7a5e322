#pragma once
// Tests of the toolkit over the headless backend start and end with a clean script,
// empty records, no posted messages and the default screen.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "HeadlessUI.h"
#include "PendingMessages.h"
#include "Platform.h"

class HeadlessUI : public ::testing::Test {
 protected:
  void SetUp() override {
    Platform::ResetHeadlessUI();
    TakePosted();
    TakeWarnings();
  }
  void TearDown() override {
    TakePosted();
    TakeWarnings();
    Platform::ResetHeadlessUI();
  }

 public:
  // Alerts shown since the last call, other than assertion reports.
  static std::vector<Platform::Alert> Alerts() {
    std::vector<Platform::Alert> out;
    for (auto& alert : Platform::TakeShownAlerts())
      if (alert.title.Units() != "Assertion") out.push_back(alert);
    return out;
  }

 protected:
  static std::size_t AssertionReports() {
    std::size_t n = 0;
    for (const auto& alert : Platform::TakeShownAlerts()) n += alert.title.Units() == "Assertion";
    return n;
  }
};
