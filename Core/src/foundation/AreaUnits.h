/*
 * Pairs a number with a length-unit agent and reads the number as a count of squares of that unit.
 * Arithmetic and comparisons between two areas first pass the right operand through Converted, so
 * results stay in the left operand's unit. The agent is set at construction and no member replaces
 * it later, assignment included. The free functions build areas from plain numbers or from two
 * lengths.
 */
#pragma once
// An area over the square of a length unit.
#include "DistanceUnits.h"

class AreaUnits {
 public:
  AreaUnits();  // square metres, NaN
  AreaUnits(DistanceUnitsAgentPtr agent, double value);
  AreaUnits(const AreaUnits& other) = default;
  // Keeps this area's unit and stores the other area converted into it.
  AreaUnits& operator=(const AreaUnits& other);

  const DistanceUnitsAgentPtr& Agent() const { return fAgent; }
  double Canonize() const;
  // Gives the bare number in this area's own unit; the unit is lost, so convert first when mixing
  // units.
  operator double() const { return fValue; }
  double Converted(const AreaUnits& other) const;

  AreaUnits operator-() const;
  AreaUnits operator*(double f) const { return AreaUnits(fAgent, fValue * f); }
  AreaUnits operator/(double d) const { return AreaUnits(fAgent, fValue / d); }
  AreaUnits& operator*=(double f) {
    fValue *= f;
    return *this;
  }
  AreaUnits operator+(const AreaUnits& r) const { return AreaUnits(fAgent, fValue + Converted(r)); }
  AreaUnits operator-(const AreaUnits& r) const { return AreaUnits(fAgent, fValue - Converted(r)); }
  AreaUnits& operator+=(const AreaUnits& r) {
    fValue += Converted(r);
    return *this;
  }
  AreaUnits& operator-=(const AreaUnits& r) {
    fValue -= Converted(r);
    return *this;
  }
  // The units cancel out, leaving a plain ratio: 6 square metres over 2 square metres is 3.
  double operator/(const AreaUnits& r) const { return fValue / Converted(r); }
  // A length in this area's length unit.
  DistanceUnits operator/(const DistanceUnits& r) const;

  bool operator==(const AreaUnits& r) const;
  bool operator!=(const AreaUnits& r) const { return !(*this == r); }
  // The ordering operators convert the right side and compare without a tolerance; a NaN on either
  // side makes them false.
  bool operator<(const AreaUnits& r) const { return fValue < Converted(r); }
  bool operator<=(const AreaUnits& r) const { return fValue <= Converted(r); }
  bool operator>(const AreaUnits& r) const { return fValue > Converted(r); }
  bool operator>=(const AreaUnits& r) const { return fValue >= Converted(r); }

 private:
  // Must point to an agent, since conversions dereference it.
  DistanceUnitsAgentPtr fAgent;
  double fValue;
};

inline AreaUnits operator*(double f, const AreaUnits& a) { return a * f; }
// The product of two lengths, in the square of the left length's unit.
AreaUnits operator*(const DistanceUnits& l, const DistanceUnits& r);

AreaUnits SquareKilometers(double value);
AreaUnits SquareMeters(double value);
AreaUnits SquareCentimeters(double value);
AreaUnits SquareMillimeters(double value);
AreaUnits SquareMiles(double value);
AreaUnits SquareNauticalMiles(double value);
AreaUnits SquareFeet(double value);
AreaUnits SquareInches(double value);
AreaUnits SquarePoints(double value);
AreaUnits SquareLightyears(double value);
