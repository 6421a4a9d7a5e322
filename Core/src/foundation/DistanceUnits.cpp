// Lengths with units.
#include "DistanceUnits.h"

#include <bit>
#include <cmath>

#include "Formatting.h"
#include "PersistIOStream.h"

namespace {

// PersistTo writes this number after the class identifier, and the reading constructor tests it
// for equality, so another number, higher or lower, is not accepted.
const PersistObjectVersion kDistanceUnitsVersion(0x03000000);

// The agent is built on first call and shared, so a default length costs no allocation for its
// unit and may be created during static initialisation.
const DistanceUnitsAgentPtr& SharedMeterAgent() {
  static const DistanceUnitsAgentPtr sMeters = NewMeterAgent();
  return sMeters;
}

}  // namespace

bool TolerantlyEqual(double a, double b) {
  double m = std::fabs(a) > std::fabs(b) ? std::fabs(a) : std::fabs(b);
  // A NaN operand gives way to the magnitude of the other one, but the difference stays NaN and
  // the result is false. For 2000000 and 2000000.1 the bound is about 0.2, so they count as equal.
  if (std::isnan(a)) m = std::fabs(b);
  if (std::isnan(b)) m = std::fabs(a);
  const double difference = std::fabs(a - b);
  if (std::isnan(m) || m < 1.0) return difference < 1e-7;
  return difference < 1e-7 * m;
}

DistanceUnits::DistanceUnits() : fAgent(SharedMeterAgent()), fValue(vrm::Nan) {}

DistanceUnits::DistanceUnits(DistanceUnitsAgentPtr agent, double value) : fAgent(std::move(agent)), fValue(value) {}

// Reads in the order PersistTo writes: class identifier, version, agent, value.
DistanceUnits::DistanceUnits(PersistIStream& in) : fAgent(SharedMeterAgent()), fValue(vrm::Nan) {
  ReadAndVerifyClassID(ClassID(ClassName()), in);
  PersistObjectVersion version;
  in >> version;
  if (version != kDistanceUnitsVersion) version.ThrowUnexpected();
  std::unique_ptr<IPersistable> object(IPersistable::InitializeFrom(in));
  auto* agent = dynamic_cast<DistanceUnitsAgent*>(object.get());
  if (!agent)
    throw Formatting::Exception(
        UTF8String("Error reading object stream.  Found ClassID(^1) but expected ClassID(^2)."),
        UTF8String(object ? object->GetClassID().Units() : std::string()), UTF8String("DistanceUnitsAgent"));
  // The shared pointer becomes the sole owner here. Until this point the unique_ptr deletes the
  // object if the cast fails and the exception leaves.
  object.release();
  fAgent = DistanceUnitsAgentPtr(agent);
  in >> fValue;
}

void DistanceUnits::PersistTo(PersistOStream& out) const {
  out << ClassID(ClassName()) << kDistanceUnitsVersion << fAgent->GetClassID();
  fAgent->PersistToImpl(out);
  out << fValue;
}

// Assigning Kilometers(2) to a default length stores 2000, since the target stays in metres. Use
// Replace to change the unit too.
DistanceUnits& DistanceUnits::operator=(const DistanceUnits& other) {
  if (this != &other) fValue = Converted(other);
  return *this;
}

// Equal units skip the trip through metres, so the value comes back without rounding.
double DistanceUnits::Converted(const DistanceUnits& other) const {
  if (*fAgent == *other.fAgent) return other.fValue;
  return fAgent->Vulgarize(other.fAgent->Canonize(other.fValue));
}

// Flipping the sign bit also negates zero and NaN, and keeps the other bits.
DistanceUnits DistanceUnits::operator-() const {
  return DistanceUnits(fAgent, std::bit_cast<double>(std::bit_cast<uint64_t>(fValue) ^ 0x8000000000000000ULL));
}

// One unit compares exactly; mixed units need the tolerance because conversion rounds.
bool DistanceUnits::operator==(const DistanceUnits& r) const {
  if (*fAgent == *r.fAgent) return fValue == r.fValue;
  return TolerantlyEqual(fValue, Converted(r));
}

DistanceUnits Kilometers(double value) { return DistanceUnits(NewKilometerAgent(), value); }
DistanceUnits Meters(double value) { return DistanceUnits(NewMeterAgent(), value); }
DistanceUnits Centimeters(double value) { return DistanceUnits(NewCentimeterAgent(), value); }
DistanceUnits Millimeters(double value) { return DistanceUnits(NewMillimeterAgent(), value); }
DistanceUnits Miles(double value) { return DistanceUnits(NewMileAgent(), value); }
DistanceUnits NauticalMiles(double value) { return DistanceUnits(NewNauticalMileAgent(), value); }
DistanceUnits Feet(double value) { return DistanceUnits(NewFootAgent(), value); }
DistanceUnits Inches(double value) { return DistanceUnits(NewInchAgent(), value); }
DistanceUnits Points(double value) { return DistanceUnits(NewPointAgent(), value); }
DistanceUnits Lightyears(double value) { return DistanceUnits(NewLightyearAgent(), value); }
