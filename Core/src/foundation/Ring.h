#pragma once
// An index that walks once around a circular range, starting anywhere.
#include <cstddef>
#include <exception>

class Ring {
 public:
  class Error : public std::exception {
   public:
    enum { kBadStart = 0, kDereferenceEnd = 1 };
    explicit Error(int code) : fCode(code) {}
    int Code() const { return fCode; }
    const char* what() const noexcept override;

   private:
    int fCode;
  };

  // The end position.
  Ring() = default;
  // Starts at `start`; raises Error 0 when start >= size.
  Ring(std::size_t start, std::size_t size);

  // Forward and backward by one, wrapping; the ring becomes end when it comes
  // back to its start. The prefix forms return the new index, the postfix
  // forms the old one.
  Ring operator++();
  Ring operator++(int);
  Ring operator--();
  Ring operator--(int);

  // Moves by n modulo the size; no end check.
  Ring& operator+=(std::size_t n);
  Ring& operator-=(std::size_t n);
  Ring operator+(std::size_t n) const { return Ring(*this) += n; }
  Ring operator-(std::size_t n) const { return Ring(*this) -= n; }

  bool operator==(const Ring& other) const;
  bool operator!=(const Ring& other) const { return !(*this == other); }

  // The current index; raises Error 1 at the end position.
  std::size_t operator*() const;

  bool IsEnd() const { return fCurrent == kEnd; }

 private:
  static constexpr std::size_t kEnd = ~std::size_t{0};
  void CheckNotEnd() const;
  void Forward();
  void Backward();

  std::size_t fStart = kEnd;
  std::size_t fSize = kEnd;
  std::size_t fCurrent = kEnd;
};
