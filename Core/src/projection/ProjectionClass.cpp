// Projection centres and the standard projection classes.
#include "ProjectionClass.h"

#include <cmath>

#include "IPersistable.h"
#include "PersistIOStream.h"

namespace {
// Used for both writing and reading, so it has to change whenever the persisted fields or their
// order do.
constexpr uint32_t kProjectionCenterVersion = 0x03000001;
}  // namespace

// NaN marks a centre that has not been set. As NaN is unequal to itself, a default centre does not
// compare equal even to another default one.
ProjectionCenter::ProjectionCenter() : fPhi(vrm::Nan), fLambda(vrm::Nan), fSpin(vrm::Nan) {}

ProjectionCenter::ProjectionCenter(vrm::Latitude phi, vrm::Longitude lambda, vrm::Radians spin)
    : fPhi(phi), fLambda(lambda), fSpin(spin) {}

ProjectionCenter::ProjectionCenter(vrm::DegreesLatitude phi, vrm::DegreesLongitude lambda, vrm::Degrees spin)
    : fPhi(phi * vrm::toRadians), fLambda(lambda * vrm::toRadians), fSpin(spin * vrm::toRadians) {}

ProjectionCenter::ProjectionCenter(PersistIStream& is) {
  ReadAndVerifyClassID(ClassName(), is);
  ReadAndCheckVersion(is, kProjectionCenterVersion);
  // The read order must match PersistTo: class ID, version, phi, lambda, spin. The angles are in
  // radians, as the fields hold them.
  double phi, lambda, spin;
  is >> phi >> lambda >> spin;
  fPhi = phi;
  fLambda = lambda;
  fSpin = spin;
}

void ProjectionCenter::PersistTo(PersistOStream& os) const {
  os << ClassID(ClassName()) << PersistObjectVersion(kProjectionCenterVersion) << fPhi << fLambda << fSpin;
}

bool ProjectionCenter::operator==(const ProjectionCenter& other) const {
  if (!(fPhi == other.fPhi)) return false;
  if (!(fSpin == other.fSpin)) return false;
  // Longitudes pi and -pi are the same meridian, so that pair is equal too. With pi against -pi
  // the values are opposite and one is pi, giving true; with 1 against -1 neither is pi, giving
  // false.
  if (fLambda == other.fLambda) return true;
  if (fLambda != -other.fLambda) return false;
  return fLambda == vrm::pi || other.fLambda == vrm::pi;
}

void ProjectionCenter::Set(vrm::Latitude phi, vrm::Longitude lambda, vrm::Radians spin) {
  fPhi = phi;
  fLambda = lambda;
  fSpin = spin;
}

void ProjectionCenter::Set(vrm::DegreesLatitude phi, vrm::DegreesLongitude lambda, vrm::Degrees spin) {
  // Naming the radian types explicitly picks the other overload, which does the storing.
  Set(vrm::Latitude(phi * vrm::toRadians), vrm::Longitude(lambda * vrm::toRadians),
      vrm::Radians(spin * vrm::toRadians));
}

// The spin is left as it was, so on a default centre it remains NaN until it is set.
void ProjectionCenter::SetCenter(vrm::Latitude phi, vrm::Longitude lambda) {
  fPhi = phi;
  fLambda = lambda;
}

void ProjectionCenter::SetCenter(vrm::DegreesLatitude phi, vrm::DegreesLongitude lambda) {
  SetCenter(vrm::Latitude(phi * vrm::toRadians), vrm::Longitude(lambda * vrm::toRadians));
}

void ProjectionCenter::SetSpin(vrm::Radians spin) { fSpin = spin; }

void ProjectionCenter::SetSpin(vrm::Degrees spin) { fSpin = spin * vrm::toRadians; }

bool StandardClass::operator==(const IProjectionClass& other) const {
  // The pointer form of the cast yields null for a class of another kind, which then compares
  // unequal instead of throwing.
  const auto* standard = dynamic_cast<const StandardClass*>(&other);
  return standard && standard->fCode == fCode;
}

// Each name is made once, on first use, so no static initialiser can see it unmade.
#define VRM_STANDARD_PROJECTION_CLASS_NAME(Name_)                                          \
  const UTF8String& Name_::Name() const {                                                 \
    static const UTF8String name(#Name_);                                                 \
    return name;                                                                          \
  }                                                                                       \
  std::shared_ptr<const IProjectionClass> New##Name_() { return std::make_shared<Name_>(); }

// Each use defines Name and a factory, here NewCylindric. The name is the class identifier as
// text, so renaming the class changes it. Factories return a new object on every call, so compare
// classes with operator== and not by pointer.
VRM_STANDARD_PROJECTION_CLASS_NAME(Cylindric)
VRM_STANDARD_PROJECTION_CLASS_NAME(Pseudocylindric)
VRM_STANDARD_PROJECTION_CLASS_NAME(Conic)
VRM_STANDARD_PROJECTION_CLASS_NAME(Azimuthal)
VRM_STANDARD_PROJECTION_CLASS_NAME(Lenticular)
VRM_STANDARD_PROJECTION_CLASS_NAME(Miscellaneous)
