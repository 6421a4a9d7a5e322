#pragma once
// Failures that end where nobody can take them: posted to the pending errors, a
// cancellation dropped silently.
#include <exception>
#include <utility>

#include "ErrorMessages.h"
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
