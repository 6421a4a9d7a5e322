#pragma once
// The text of the exception an operation throws, or "(nothing thrown)".
#include <exception>
#include <functional>
#include <string>

inline std::string ThrownText(const std::function<void()>& op) {
  try {
    op();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(nothing thrown)";
}
