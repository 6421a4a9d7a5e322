/*
 * Gives a length its unit as an object: a number goes into metres through Canonize and out of them
 * through Vulgarize, so two units convert by way of metres without knowing each other. The
 * fixed-factor units come from one macro and hold no data, while the ellipsoidal unit carries its
 * axis length. Agents are handed out as shared pointers to const and are told apart by the hash
 * that Class() returns. They are persistable, so a stored length can bring its unit back.
 */
#pragma once
// Unit kinds of lengths: each agent converts numbers of its unit to and from metres.
#include <cstdint>
#include <memory>

#include "IPersistable.h"
#include "VrmBase.h"

class Datum;

class DistanceUnitsAgent : public IPersistable {
 public:
  ~DistanceUnitsAgent() override = default;
  // The number x of this unit in metres, and a number of metres in this unit.
  virtual double Canonize(double x) const = 0;
  virtual double Vulgarize(double x) const = 0;
  // Identity of the unit class: the hash of its class identifier.
  virtual uint32_t Class() const = 0;

  // Compares class hashes, not addresses, so the agents from two NewMeterAgent() calls are equal.
  bool operator==(const DistanceUnitsAgent& other) const { return Class() == other.Class(); }
  bool operator!=(const DistanceUnitsAgent& other) const { return !(*this == other); }
};

// Many lengths may hold one agent, hence the const: changing an agent would change the meaning of
// the others' values.
typedef std::shared_ptr<const DistanceUnitsAgent> DistanceUnitsAgentPtr;

// The declarations must stay in step with the members that VRM_DEFINE_UNIT_CLASS defines in the
// source file.
#define VRM_DECLARE_UNIT_CLASS(Name)                                \
  class Name : public DistanceUnitsAgent {                          \
   public:                                                          \
    Name();                                                         \
    explicit Name(PersistIStream& in);                              \
    static const char* ClassName();                                 \
    ClassID GetClassID() const override;                            \
    void PersistToImpl(PersistOStream& out) const override;         \
    double Canonize(double x) const override;                       \
    double Vulgarize(double x) const override;                      \
    uint32_t Class() const override;                                \
  };

VRM_DECLARE_UNIT_CLASS(KilometerClass)
VRM_DECLARE_UNIT_CLASS(MeterClass)
VRM_DECLARE_UNIT_CLASS(CentimeterClass)
VRM_DECLARE_UNIT_CLASS(MillimeterClass)
VRM_DECLARE_UNIT_CLASS(MileClass)
VRM_DECLARE_UNIT_CLASS(NauticalMileClass)
VRM_DECLARE_UNIT_CLASS(FootClass)
VRM_DECLARE_UNIT_CLASS(InchClass)
VRM_DECLARE_UNIT_CLASS(PointClass)
VRM_DECLARE_UNIT_CLASS(LightyearClass)
#undef VRM_DECLARE_UNIT_CLASS

// Multiples of a datum's semi-major axis.
class EllipsoidalClass : public DistanceUnitsAgent {
 public:
  explicit EllipsoidalClass(const Datum& datum);
  explicit EllipsoidalClass(double semimajorAxisMeters);
  // Expects the class identifier to be consumed already, then reads the version and the axis.
  explicit EllipsoidalClass(PersistIStream& in);
  static const char* ClassName();
  ClassID GetClassID() const override;
  void PersistToImpl(PersistOStream& out) const override;
  double Canonize(double x) const override;
  double Vulgarize(double x) const override;
  uint32_t Class() const override;
  double AxisMeters() const { return fAxis; }

 private:
  // Metres per unit: the factor in Canonize and the divisor in Vulgarize.
  double fAxis;
};

DistanceUnitsAgentPtr NewKilometerAgent();
DistanceUnitsAgentPtr NewMeterAgent();
DistanceUnitsAgentPtr NewCentimeterAgent();
DistanceUnitsAgentPtr NewMillimeterAgent();
DistanceUnitsAgentPtr NewMileAgent();
DistanceUnitsAgentPtr NewNauticalMileAgent();
DistanceUnitsAgentPtr NewFootAgent();
DistanceUnitsAgentPtr NewInchAgent();
DistanceUnitsAgentPtr NewPointAgent();
DistanceUnitsAgentPtr NewLightyearAgent();
// Defined with the datum.
DistanceUnitsAgentPtr NewEllipsoidalAgent(const Datum& datum);

// Metres per nautical mile.
constexpr double kMetersPerNauticalMile = 1852.0;
