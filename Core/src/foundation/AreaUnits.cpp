// Areas with units.
#include "AreaUnits.h"

#include <bit>
#include <cstdint>

AreaUnits::AreaUnits() : fAgent(NewMeterAgent()), fValue(vrm::Nan) {}

AreaUnits::AreaUnits(DistanceUnitsAgentPtr agent, double value) : fAgent(std::move(agent)), fValue(value) {}

// The unit agent is left alone, unlike in copy construction, which takes over the other's agent
// along with its number.
AreaUnits& AreaUnits::operator=(const AreaUnits& other) {
  if (this != &other) fValue = Converted(other);
  return *this;
}

// The agent converts lengths, so the factor for one unit is squared: a length factor of 1000 turns
// an area of 2 into 2,000,000.
double AreaUnits::Canonize() const {
  const double s = fAgent->Canonize(1.0);
  return fValue * (s * s);
}

double AreaUnits::Converted(const AreaUnits& other) const {
  // Equal units return the number untouched, which avoids rounding from the two factors.
  if (*fAgent == *other.fAgent) return other.fValue;
  const double from = other.fAgent->Canonize(1.0);
  // The path runs through the canonical unit: with from = 1000 and to = 0.01, an area of 2 becomes
  // 2 * 1,000,000 * 0.0001 = 200.
  const double to = fAgent->Vulgarize(1.0);
  return other.fValue * (from * from) * (to * to);
}

AreaUnits AreaUnits::operator-() const {
  // Flipping the sign bit negates without arithmetic, so 0 becomes -0 and a NaN stays a NaN.
  return AreaUnits(fAgent, std::bit_cast<double>(std::bit_cast<uint64_t>(fValue) ^ 0x8000000000000000ULL));
}

DistanceUnits AreaUnits::operator/(const DistanceUnits& r) const {
  // This one-unit length serves only to convert r into this area's length unit.
  const DistanceUnits unit(fAgent, 1.0);
  return DistanceUnits(fAgent, fValue / unit.Converted(r));
}

bool AreaUnits::operator==(const AreaUnits& r) const {
  if (*fAgent == *r.fAgent) return fValue == r.fValue;
  // Conversion rounds, so areas in different units are compared with a tolerance, while equal
  // units compare exactly.
  return TolerantlyEqual(fValue, Converted(r));
}

AreaUnits operator*(const DistanceUnits& l, const DistanceUnits& r) {
  return AreaUnits(l.Agent(), static_cast<double>(l) * l.Converted(r));
}

AreaUnits SquareKilometers(double value) { return AreaUnits(NewKilometerAgent(), value); }
AreaUnits SquareMeters(double value) { return AreaUnits(NewMeterAgent(), value); }
AreaUnits SquareCentimeters(double value) { return AreaUnits(NewCentimeterAgent(), value); }
AreaUnits SquareMillimeters(double value) { return AreaUnits(NewMillimeterAgent(), value); }
AreaUnits SquareMiles(double value) { return AreaUnits(NewMileAgent(), value); }
AreaUnits SquareNauticalMiles(double value) { return AreaUnits(NewNauticalMileAgent(), value); }
AreaUnits SquareFeet(double value) { return AreaUnits(NewFootAgent(), value); }
AreaUnits SquareInches(double value) { return AreaUnits(NewInchAgent(), value); }
AreaUnits SquarePoints(double value) { return AreaUnits(NewPointAgent(), value); }
AreaUnits SquareLightyears(double value) { return AreaUnits(NewLightyearAgent(), value); }
