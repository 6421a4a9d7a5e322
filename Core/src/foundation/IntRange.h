/*
 * Wraps a number so that construction from a value and assignment both go through one bounds test,
 * which throws a RangeError whose code tells which end was passed. The bounds are int template
 * arguments converted to T for comparing. The accepted value reads back through an implicit
 * conversion, so a range can stand where a plain T is expected.
 */
#pragma once
// A value checked on construction to lie within fixed integral bounds, each bound
// either included (Clusive) or excluded (Exclusive).
#include <exception>

enum IntRangeBound { Clusive, Exclusive };

class RangeError : public std::exception {
 public:
  enum Code { rangeUnderflow = 0, rangeOverflow = 1, rangeMismatch = 2 };
  explicit RangeError(int code) noexcept : fCode(code) {}
  ~RangeError() override = default;
  int GetCode() const noexcept { return fCode; }
  const char* what() const noexcept override {
    switch (fCode) {
      case rangeUnderflow:
        return "RangeError: rangeUnderflow";
      case rangeOverflow:
        return "RangeError: rangeOverflow";
      case rangeMismatch:
        return "RangeError: rangeMismatch";
      default:
        return "RangeError: unknown error";
    }
  }

 private:
  int fCode;
};

template <typename T, int Lo, IntRangeBound LoBound, int Hi, IntRangeBound HiBound>
class IntRange {
 public:
  typedef T value_type;
  typedef ::RangeError RangeError;

  // The default value is the lower bound, so a range that excludes that bound has no default and
  // throws.
  IntRange() : fValue(T(Lo)) {
    if (LoBound == Exclusive) throw RangeError(RangeError::rangeUnderflow);
  }
  IntRange(T value) : fValue(value) { Check(value); }

  // Carries the value without the check.
  static IntRange Unchecked(T value) {
    // The tag constructor skips the throw of the default one, so this also works when the lower
    // bound is excluded.
    IntRange r(UncheckedTag{});
    r.fValue = value;
    return r;
  }

  // Negates the same comparisons that Check makes, so the two agree even on a NaN, which compares
  // false and passes both.
  static bool InRange(T value) {
    return !(LoBound == Clusive ? value < T(Lo) : value <= T(Lo)) &&
           !(HiBound == Clusive ? value > T(Hi) : value >= T(Hi));
  }

  operator T() const { return fValue; }
  T Value() const { return fValue; }

  IntRange& operator=(T value) {
    // Checking before storing leaves the old value in place when this throws.
    Check(value);
    fValue = value;
    return *this;
  }

 private:
  struct UncheckedTag {};
  explicit IntRange(UncheckedTag) : fValue(T(Lo)) {}

  static void Check(T value) {
    // For UnitInterval, 1.0 passes, -0.1 is an underflow and 1.5 an overflow.
    if (LoBound == Clusive ? value < T(Lo) : value <= T(Lo)) throw RangeError(RangeError::rangeUnderflow);
    if (HiBound == Clusive ? value > T(Hi) : value >= T(Hi)) throw RangeError(RangeError::rangeOverflow);
  }

  T fValue;
};

// The unit interval [0, 1]: curve parameters, eccentricities and other fractions.
typedef IntRange<double, 0, Clusive, 1, Clusive> UnitInterval;
