#pragma once
// A length that carries its unit. Arithmetic and comparisons convert the right
// operand into the left operand's unit, so results keep the left unit.
#include "DistanceUnitsAgent.h"

class Datum;
class PersistIStream;
class PersistOStream;

// A distance counted in semi-major axes of the ellipsoid in use.
class EllipsoidalUnits {
 public:
  constexpr EllipsoidalUnits() : fValue(0.0) {}
  constexpr explicit EllipsoidalUnits(double value) : fValue(value) {}
  constexpr operator double() const { return fValue; }
  constexpr double Value() const { return fValue; }

 private:
  double fValue;
};

class DistanceUnits {
 public:
  DistanceUnits();  // metres, NaN
  DistanceUnits(DistanceUnitsAgentPtr agent, double value);
  explicit DistanceUnits(PersistIStream& in);
  DistanceUnits(const DistanceUnits& other) = default;
  // Keeps this length's unit and stores the other length converted into it.
  DistanceUnits& operator=(const DistanceUnits& other);
  // Takes the other length's unit and value.
  void Replace(const DistanceUnits& other) {
    fAgent = other.fAgent;
    fValue = other.fValue;
  }

  static const char* ClassName() { return "DistanceUnits"; }
  void PersistTo(PersistOStream& out) const;

  const DistanceUnitsAgentPtr& Agent() const { return fAgent; }
  double Canonize() const { return fAgent->Canonize(fValue); }
  operator double() const { return fValue; }
  // The other length's value in this length's unit.
  double Converted(const DistanceUnits& other) const;

  DistanceUnits operator-() const;
  DistanceUnits operator*(double f) const { return DistanceUnits(fAgent, fValue * f); }
  DistanceUnits operator/(double d) const { return DistanceUnits(fAgent, fValue / d); }
  DistanceUnits& operator*=(double f) {
    fValue *= f;
    return *this;
  }
  DistanceUnits& operator/=(double d) {
    fValue /= d;
    return *this;
  }
  DistanceUnits operator+(const DistanceUnits& r) const { return DistanceUnits(fAgent, fValue + Converted(r)); }
  DistanceUnits operator-(const DistanceUnits& r) const { return DistanceUnits(fAgent, fValue - Converted(r)); }
  DistanceUnits& operator+=(const DistanceUnits& r) {
    fValue += Converted(r);
    return *this;
  }
  DistanceUnits& operator-=(const DistanceUnits& r) {
    fValue -= Converted(r);
    return *this;
  }
  double operator/(const DistanceUnits& r) const { return fValue / Converted(r); }

  bool operator==(const DistanceUnits& r) const;
  bool operator!=(const DistanceUnits& r) const { return !(*this == r); }
  bool operator<(const DistanceUnits& r) const { return fValue < Converted(r); }
  bool operator<=(const DistanceUnits& r) const { return fValue <= Converted(r); }
  bool operator>(const DistanceUnits& r) const { return fValue > Converted(r); }
  bool operator>=(const DistanceUnits& r) const { return fValue >= Converted(r); }

 private:
  DistanceUnitsAgentPtr fAgent;
  double fValue;
};

inline DistanceUnits operator*(double f, const DistanceUnits& d) { return d * f; }

// Equality of two values of one unit after conversion: |a - b| below 1e-7, or
// below 1e-7 times the larger magnitude when that is 1 or more.
bool TolerantlyEqual(double a, double b);

DistanceUnits Kilometers(double value);
DistanceUnits Meters(double value);
DistanceUnits Centimeters(double value);
DistanceUnits Millimeters(double value);
DistanceUnits Miles(double value);
DistanceUnits NauticalMiles(double value);
DistanceUnits Feet(double value);
DistanceUnits Inches(double value);
DistanceUnits Points(double value);
DistanceUnits Lightyears(double value);

// A length in multiples of the datum's semi-major axis.
DistanceUnits NaturalDistanceUnits(const Datum& datum, EllipsoidalUnits units);
// The same on the built-in sphere "Sphere: GRS 1980 volumetric".
DistanceUnits NaturalDistanceUnits(EllipsoidalUnits units);
