#pragma once
// The abstract forward iterator: First, then Next until IsDone.
#include <cstdint>

class IteratorBase {
 public:
  virtual void First() = 0;
  virtual void Next() = 0;
  virtual bool IsDone() const = 0;
  virtual uint64_t Count() const = 0;
  virtual ~IteratorBase() = default;
};
