// The unit kinds of lengths, their identities and their registration.
#include "DistanceUnitsAgent.h"

#include <cstring>

#include "Hash.h"

namespace {

// Shared by the agents of this file: PersistToImpl writes it first and ReadAgentVersion checks it.
const PersistObjectVersion kAgentVersion(0x03000000);

// Hashes the identifier's characters without the terminator and with a fixed seed, so equal
// identifiers give equal values in separate agents.
uint32_t HashOfClassID(const char* id) { return Jenkins::hashlittle(id, std::strlen(id), 0); }

// Expects the stream just past the class identifier, which PersistToImpl leaves to its caller to
// write. The agents' reading constructors start here.
void ReadAgentVersion(PersistIStream& in) {
  PersistObjectVersion version;
  in >> version;
  if (version != kAgentVersion) version.ThrowUnexpected();
}

}  // namespace

// Generates the members of one fixed-factor unit. toMeters and fromMeters are expressions in x,
// the parameter of Canonize and Vulgarize, and must undo each other. The one id serves ClassName,
// GetClassID and the hash, which keeps the three in step. Calling Class() in a constructor
// resolves to the class's own version and computes its static hash early, so later comparisons
// just read it. The RPOC_ struct wraps the reading constructor in a plain function whose address
// can be registered.
#define VRM_DEFINE_UNIT_CLASS(Name, id, toMeters, fromMeters)                    \
  Name::Name() { Class(); }                                                     \
  Name::Name(PersistIStream& in) {                                              \
    Class();                                                                    \
    ReadAgentVersion(in);                                                       \
  }                                                                             \
  const char* Name::ClassName() { return id; }                                  \
  ClassID Name::GetClassID() const { return ClassID(id); }                      \
  void Name::PersistToImpl(PersistOStream& out) const { out << kAgentVersion; } \
  double Name::Canonize(double x) const { return toMeters; }                    \
  double Name::Vulgarize(double x) const { return fromMeters; }                 \
  uint32_t Name::Class() const {                                                \
    static const uint32_t sClass = HashOfClassID(id);                           \
    return sClass;                                                              \
  }                                                                             \
  struct RPOC_##Name {                                                          \
    static IPersistable* Factory(PersistIStream& in) { return new Name(in); }   \
  };

// The identifiers are written to streams, so changing one makes stored lengths of that unit
// unreadable under the new name. As an example of a factor pair, 72 Points give 72 * 2.54 / 7200 =
// 0.0254 metres, the same as one of the Inches row.
VRM_DEFINE_UNIT_CLASS(KilometerClass, "Kilometers", x * 1000.0, x * 0.001)
VRM_DEFINE_UNIT_CLASS(MeterClass, "Meters", x, x)
VRM_DEFINE_UNIT_CLASS(CentimeterClass, "Centimeters", x * 0.01, x * 100.0)
VRM_DEFINE_UNIT_CLASS(MillimeterClass, "Millimeters", x * 0.001, x * 1000.0)
VRM_DEFINE_UNIT_CLASS(MileClass, "Miles", x * 1609.344, x / 1609.344)
VRM_DEFINE_UNIT_CLASS(NauticalMileClass, "NauticalMiles", x * kMetersPerNauticalMile, x / kMetersPerNauticalMile)
VRM_DEFINE_UNIT_CLASS(FootClass, "Feet", x * 0.3048, x / 0.3048)
VRM_DEFINE_UNIT_CLASS(InchClass, "Inches", x * 0.0254, x / 0.0254)
VRM_DEFINE_UNIT_CLASS(PointClass, "Points", (x * 2.54) / 7200.0, (x * 7200.0) / 2.54)
VRM_DEFINE_UNIT_CLASS(LightyearClass, "Lightyears", x * 9460528436447504.0, x / 9460528436447504.0)
#undef VRM_DEFINE_UNIT_CLASS

EllipsoidalClass::EllipsoidalClass(double semimajorAxisMeters) : fAxis(semimajorAxisMeters) { Class(); }
// The axis follows the version, in the order PersistToImpl writes them, and stays NaN until it has
// been read.
EllipsoidalClass::EllipsoidalClass(PersistIStream& in) : fAxis(vrm::Nan) {
  Class();
  ReadAgentVersion(in);
  in >> fAxis;
}
const char* EllipsoidalClass::ClassName() { return "Ellipsoidal"; }
ClassID EllipsoidalClass::GetClassID() const { return ClassID("Ellipsoidal"); }
void EllipsoidalClass::PersistToImpl(PersistOStream& out) const { out << kAgentVersion << fAxis; }
// With an axis of 6378137 metres, 2 units are 12756274 metres, and Vulgarize divides that back to
// 2.
double EllipsoidalClass::Canonize(double x) const { return x * fAxis; }
double EllipsoidalClass::Vulgarize(double x) const { return x / fAxis; }
uint32_t EllipsoidalClass::Class() const {
  static const uint32_t sClass = HashOfClassID("Ellipsoidal");
  return sClass;
}
// Written by hand because the macro's classes hold no data, while this one carries an axis; the
// shape matches the generated factories for the registration below.
struct RPOC_EllipsoidalClass {
  static IPersistable* Factory(PersistIStream& in) { return new EllipsoidalClass(in); }
};

// These functions build a new agent per call. Two agents of one unit still compare equal, as
// equality goes by Class() and not by address.
DistanceUnitsAgentPtr NewKilometerAgent() { return std::make_shared<KilometerClass>(); }
DistanceUnitsAgentPtr NewMeterAgent() { return std::make_shared<MeterClass>(); }
DistanceUnitsAgentPtr NewCentimeterAgent() { return std::make_shared<CentimeterClass>(); }
DistanceUnitsAgentPtr NewMillimeterAgent() { return std::make_shared<MillimeterClass>(); }
DistanceUnitsAgentPtr NewMileAgent() { return std::make_shared<MileClass>(); }
DistanceUnitsAgentPtr NewNauticalMileAgent() { return std::make_shared<NauticalMileClass>(); }
DistanceUnitsAgentPtr NewFootAgent() { return std::make_shared<FootClass>(); }
DistanceUnitsAgentPtr NewInchAgent() { return std::make_shared<InchClass>(); }
DistanceUnitsAgentPtr NewPointAgent() { return std::make_shared<PointClass>(); }
DistanceUnitsAgentPtr NewLightyearAgent() { return std::make_shared<LightyearClass>(); }

namespace {

// The constructor of the static object below fills the registry during static initialisation, so
// that IPersistable::InitializeFrom can turn an identifier in a stream into an agent. The strings
// must match what GetClassID returns, since that is what DistanceUnits::PersistTo writes. A new
// unit needs a row here besides its declaration and definition; without it the unit can be written
// but has no factory for reading.
struct RegisterUnitClasses {
  RegisterUnitClasses() {
    IPersistable::RegisterPersistableObjectClass(ClassID("Kilometers"), &RPOC_KilometerClass::Factory);
    IPersistable::RegisterPersistableObjectClass(ClassID("Meters"), &RPOC_MeterClass::Factory);
    IPersistable::RegisterPersistableObjectClass(ClassID("Centimeters"), &RPOC_CentimeterClass::Factory);
    IPersistable::RegisterPersistableObjectClass(ClassID("Millimeters"), &RPOC_MillimeterClass::Factory);
    IPersistable::RegisterPersistableObjectClass(ClassID("Miles"), &RPOC_MileClass::Factory);
    IPersistable::RegisterPersistableObjectClass(ClassID("NauticalMiles"), &RPOC_NauticalMileClass::Factory);
    IPersistable::RegisterPersistableObjectClass(ClassID("Feet"), &RPOC_FootClass::Factory);
    IPersistable::RegisterPersistableObjectClass(ClassID("Inches"), &RPOC_InchClass::Factory);
    IPersistable::RegisterPersistableObjectClass(ClassID("Points"), &RPOC_PointClass::Factory);
    IPersistable::RegisterPersistableObjectClass(ClassID("Lightyears"), &RPOC_LightyearClass::Factory);
    IPersistable::RegisterPersistableObjectClass(ClassID("Ellipsoidal"), &RPOC_EllipsoidalClass::Factory);
  }
} sRegisterUnitClasses;

}  // namespace
