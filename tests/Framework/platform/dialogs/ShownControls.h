#pragma once
// The control of a recorded dialog window by its outlet name, and a scripted run of a
// dialog window.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "HeadlessFixture.h"
#include "HeadlessUI.h"

// A failure, and an empty record, when the window has no such control.
inline const Platform::ShownControl& Control(const std::vector<Platform::ShownControl>& controls,
                                             const char* outlet) {
  for (const auto& c : controls)
    if (c.outlet.Units() == outlet) return c;
  static const Platform::ShownControl none{};
  ADD_FAILURE() << "no control " << outlet;
  return none;
}

// Runs the dialog on the steps, then OK and Cancel, expecting its answer; its one
// recorded window goes to window. Answers the refusals shown.
inline std::vector<std::string> RunScripted(std::vector<Platform::DialogStep> steps, const std::function<bool()>& run,
                                            bool expected, Platform::ShownWindow& window) {
  steps.push_back(Platform::DialogStep::Okay());
  steps.push_back(Platform::DialogStep::Cancel());
  Platform::QueueDialogSteps(steps);
  EXPECT_EQ(run(), expected);
  Platform::ClearScript();  // the Cancel after an accepted OK
  auto windows = Platform::TakeShownWindows();
  EXPECT_EQ(windows.size(), 1u);
  if (!windows.empty()) window = windows[0];
  std::vector<std::string> messages;
  for (const auto& alert : HeadlessUI::Alerts()) messages.push_back(alert.information.Units());
  return messages;
}
