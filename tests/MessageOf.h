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

// The code of the E an operation throws, or -1 when it throws none.
template <class E, class F>
int CodeOf(F&& f) {
  try {
    f();
  } catch (const E& e) {
    return static_cast<int>(e.Code());
  }
  return -1;
}
