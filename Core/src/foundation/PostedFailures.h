#pragma once
// Failures that end where nobody can take them: posted to the pending errors, a
// cancellation dropped silently.
#include <exception>
#include <utility>

#include "ErrorMessages.h"
#include "FileFailures.h"
#include "ThreadStuff.h"

namespace ErrorMessages::Pending {

// A standard exception by its text, anything else as an unknown exception.
inline void PostFailure(const std::exception_ptr& failure) noexcept {
  try {
    std::rethrow_exception(failure);
  } catch (const cancel_exception&) {
  } catch (const std::exception& e) {
    PostException(e);
  } catch (...) {
    PostUnknownException();
  }
}

// An input file refused: the alert shows the failure's text, standard error the line
// that names the file. A cancellation is dropped.
inline void PostOpenFailure(const UTF8String& path, const std::exception_ptr& failure) noexcept {
  try {
    const std::string text = FileFailures::CauseOf(failure);
    if (text.empty()) return;  // a cancellation
    PostShownAs(UTF8String(text), UTF8String(FileFailures::CannotOpen(path.Units(), text)));
  } catch (...) {
  }
}

// Runs fn and posts what it throws; whether fn returned normally.
template <class Fn>
bool PostFailuresOf(Fn&& fn) noexcept {
  try {
    std::forward<Fn>(fn)();
    return true;
  } catch (...) {
    PostFailure(std::current_exception());
  }
  return false;
}

}  // namespace ErrorMessages::Pending
