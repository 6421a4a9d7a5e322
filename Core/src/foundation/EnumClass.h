#pragma once
// A small value wrapper around an enumeration, defaulting to a fixed value.

template <typename E, E Default>
class EnumClass {
 public:
  typedef E value_type;

  EnumClass() : fValue(Default) {}
  EnumClass(E value) : fValue(value) {}

  operator E() const { return fValue; }
  E Value() const { return fValue; }

 private:
  E fValue;
};
