#pragma once
// The text of the exception an operation throws, or "(no exception)".
#include <exception>
#include <string>

template <class F>
std::string MessageOf(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no exception)";
}
