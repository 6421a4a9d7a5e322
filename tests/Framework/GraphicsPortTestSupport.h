#pragma once
// What graphics-port tests share: the assertion reports made meanwhile and the
// lines of a port's log.
#include <sstream>
#include <string>
#include <vector>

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
