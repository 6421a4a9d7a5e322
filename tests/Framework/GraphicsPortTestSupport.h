#pragma once
// What graphics-port tests share: the assertion reports made meanwhile, the lines of a
// port's log and a path in two parts.
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "IGraphicsPort.h"
#include "Platform.h"
#include "UTFString.h"

// The texts of the assertion reports since the last call, without "Assert: ".
inline std::vector<std::string> TakeReports() {
  std::vector<std::string> texts;
  for (const auto& alert : Platform::TakeShownAlerts()) {
    const std::string& m = alert.message.Units();
    if (alert.title.Units() == "Assertion") texts.push_back(m.rfind("Assert: ", 0) == 0 ? m.substr(8) : m);
  }
  return texts;
}

inline std::vector<std::string> Lines(const UTF8String& log) {
  std::vector<std::string> lines;
  std::istringstream in(log.Units());
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A stroked path of two parts, from (20, 20) to (80, 20) and from between's end through
// (180, 20) to (180, 180), under a placed item's transformation onto 100 x 100 pixels.
inline void PathInTwoParts(IGraphicsPort& p, const std::function<void()>& between) {
  p.setup_default_gstate();
  p.transform(GraphicsMatrix(0.5, 0, 0, -0.5, 0, 100));
  p.set_line_width(8);
  p.move_to(20, 20);
  p.line_to(80, 20);
  between();
  p.line_to(180, 20);
  p.line_to(180, 180);
  p.stroke();
}
