#pragma once
// The control of a recorded dialog window by its outlet name.
#include <gtest/gtest.h>

#include <vector>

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
