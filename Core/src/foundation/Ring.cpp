// The ring index.
#include "Ring.h"

const char* Ring::Error::what() const noexcept {
  switch (fCode) {
    case kBadStart:
      return "Ring: Start value supplied to constructor is out of bounds";
    case kDereferenceEnd:
      return "Ring: Dereference of end() iterator";
    default:
      return "Ring: unknown error";
  }
}

// A size of 0 is refused for every start, so the modulo in the moves below never divides by zero
// for a ring made here.
Ring::Ring(std::size_t start, std::size_t size) : fStart(start), fSize(size), fCurrent(start) {
  if (start >= size) throw Error(Error::kBadStart);
}

void Ring::CheckNotEnd() const {
  if (fCurrent == kEnd) throw Error(Error::kDereferenceEnd);
}

void Ring::Forward() { fCurrent = fCurrent + 1 == fSize ? 0 : fCurrent + 1; }

void Ring::Backward() { fCurrent = fCurrent == 0 ? fSize - 1 : fCurrent - 1; }

Ring Ring::operator++() {
  CheckNotEnd();
  Forward();
  // Copied before the end check, so the last step still returns a readable index: Ring(1, 3) gives
  // 2, 0, 1 and is then at end.
  Ring copy(*this);
  if (fCurrent == fStart) fCurrent = kEnd;
  return copy;
}

Ring Ring::operator++(int) {
  CheckNotEnd();
  // Ring(1, 3) gives 1, 2, 0 here, each index once, beginning with the start.
  Ring copy(*this);
  Forward();
  if (fCurrent == fStart) fCurrent = kEnd;
  return copy;
}

Ring Ring::operator--() {
  CheckNotEnd();
  Backward();
  Ring copy(*this);
  if (fCurrent == fStart) fCurrent = kEnd;
  return copy;
}

Ring Ring::operator--(int) {
  CheckNotEnd();
  Ring copy(*this);
  Backward();
  if (fCurrent == fStart) fCurrent = kEnd;
  return copy;
}

Ring& Ring::operator+=(std::size_t n) {
  // Landing on the start does not make the ring end, unlike a single step.
  fCurrent = (fCurrent + n) % fSize;
  return *this;
}

Ring& Ring::operator-=(std::size_t n) {
  const std::size_t k = n % fSize;
  const bool wrap = fCurrent < k;
  // May wrap below zero; adding the size undoes it. At index 1 of 3, n = 5 gives k = 2 and index
  // 2.
  fCurrent -= k;
  if (wrap) fCurrent += fSize;
  return *this;
}

bool Ring::operator==(const Ring& other) const {
  // End positions are equal whatever their ranges, so a default Ring serves as the end of any
  // walk.
  if (fCurrent == kEnd && other.fCurrent == kEnd) return true;
  return fCurrent == other.fCurrent && fStart == other.fStart && fSize == other.fSize;
}

std::size_t Ring::operator*() const {
  if (fCurrent == kEnd || fCurrent == fSize) throw Error(Error::kDereferenceEnd);
  return fCurrent;
}
