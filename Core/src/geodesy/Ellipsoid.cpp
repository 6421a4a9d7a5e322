// Ellipsoids, geodetic datums and datum transforms.
#include "Ellipsoid.h"

#include <cmath>

// The constructor accepts any unsigned, so a kind outside the enum ends in the default text. The
// results are string literals and stay valid after the exception object is gone.
const char* DatumError::what() const noexcept {
  switch (fKind) {
    case eUninitialized:
      return "DatumError: Uninitialized datum";
    case eUnknownDatum:
      return "DatumError: Unknown datum";
    case eBadEllipsoid:
      return "DatumError: Ellipsoid definition is bad";
    case eUnknownTransformCode:
      return "DatumError: Unknown EPSG transform code";
    case eUnknownEllipsoidCode:
      return "DatumError: Unknown EPSG ellipsoid code";
    case eUnknownDatumCode:
      return "DatumError: Unknown EPSG datum code";
    default:
      return "DatumError: unknown error";
  }
}

// ---- Ellipsoid

Ellipsoid::Ellipsoid()
    : fF(vrm::Nan),
      fModuli(0.0, 1.0),
      fE2(vrm::Nan),
      fCode(kNoEPSGCode),
      fInitialized(false),
      fDefinedByFlattening(false) {}

// Derives the shape from the two axes. With a = 10 and b = 8 in one unit, f = 1 - 0.8 = 0.2 and
// e^2 = 1 - 0.64 = 0.36, from which Initialize makes the moduli.
Ellipsoid::Ellipsoid(const UTF8String& name, const DistanceUnits& a, const DistanceUnits& b, unsigned code)
    : fName(name),
      fA(a),
      fB(b),
      fF(vrm::Nan),
      fModuli(0.0, 1.0),
      fE2(vrm::Nan),
      fCode(code),
      fInitialized(false),
      fDefinedByFlattening(false) {
  if (std::isnan(static_cast<double>(fA))) throw DatumError(DatumError::eBadEllipsoid);
  // The semiminor axis may equal the semimajor one but not exceed it, as a prolate shape would
  // make f and e^2 negative.
  if (fA < fB) throw DatumError(DatumError::eBadEllipsoid);
  // A sphere gets exact zeros instead of rounded quotients and keeps the moduli (0, 1) of the
  // initializer list.
  if (fA == fB) {
    fF = 0.0;
    fE2 = 0.0;
    Initialize();
    return;
  }
  fF = UnitInterval(1.0 - fB / fA);
  fE2 = UnitInterval(1.0 - (fB * fB) / (fA * fA));
  Initialize();
}

Ellipsoid::Ellipsoid(const UTF8String& name, const DistanceUnits& a, UnitInterval flattening, unsigned code)
    : fName(name),
      fA(a),
      fB(a * (1.0 - flattening)),
      fF(flattening),
      fModuli(0.0, 1.0),
      fE2(vrm::Nan),
      fCode(code),
      fInitialized(false),
      fDefinedByFlattening(true) {
  const double f = flattening;
  // For f = 0.2 this is 1.8 * 0.2 = 0.36. It equals 1 - (1 - f)^2 but avoids subtracting two
  // nearly equal numbers when f is small.
  fE2 = UnitInterval((2.0 - f) * f);
  Initialize();
}

// Written out by hand while the copy constructor is defaulted, so a new field must be added here
// too, or assignment would leave its old value in place.
Ellipsoid& Ellipsoid::operator=(const Ellipsoid& other) {
  if (this == &other) return *this;
  fName = other.fName;
  fA.Replace(other.fA);
  fB.Replace(other.fB);
  fF = other.fF;
  fModuli = other.fModuli;
  fE2 = other.fE2;
  fCode = other.fCode;
  fInitialized = other.fInitialized;
  fDefinedByFlattening = other.fDefinedByFlattening;
  return *this;
}

// Goes through the two-axis constructor: e2 = 0.36 gives b = 0.8 a, f and e^2 are then derived
// again from the axes, and the result does not count as defined by flattening.
Ellipsoid EllipsoidFromEccentricitySquared(const UTF8String& name, const DistanceUnits& a, UnitInterval e2,
                                           unsigned code) {
  return Ellipsoid(name, a, a * std::sqrt(1.0 - static_cast<double>(e2)), code);
}

// Last step of the constructors with axes or a flattening: it needs fA, fB, fF and fE2 in place
// and opens the guarded getters by setting fInitialized.
void Ellipsoid::Initialize() {
  if (fA == fB) {
    fInitialized = true;
    return;
  }
  // The second modulus is b/a. When the flattening was given, 1 - f yields it without the rounding
  // of a trip through the computed fB.
  Moduli m(std::sqrt(static_cast<double>(fE2)), fDefinedByFlattening ? 1.0 - static_cast<double>(fF) : fB / fA);
  m.Rectify();
  fModuli = m;
  fInitialized = true;
}

// Stops reads of a default-constructed ellipsoid, whose flattening and e^2 are NaN.
void Ellipsoid::CheckInitialized() const {
  if (!fInitialized) throw DatumError(DatumError::eUninitialized);
}

DistanceUnits Ellipsoid::SemimajorAxis() const {
  CheckInitialized();
  return fA;
}
DistanceUnits Ellipsoid::SemiminorAxis() const {
  CheckInitialized();
  return fB;
}
Moduli Ellipsoid::Eccentricity() const {
  CheckInitialized();
  return fModuli;
}
double Ellipsoid::ESquared() const {
  CheckInitialized();
  return fE2;
}
double Ellipsoid::Flattening() const {
  CheckInitialized();
  return fF;
}
unsigned Ellipsoid::EllipsoidEPSGCode() const {
  CheckInitialized();
  return fCode;
}
bool Ellipsoid::IsSpherical() const {
  CheckInitialized();
  return fA == fB;
}
bool Ellipsoid::IsEllipsoidal() const {
  CheckInitialized();
  return fA != fB;
}
// Ellipsoidal units count semimajor axes, so 0.5 becomes half of fA; the other overload divides by
// fA to go back.
DistanceUnits Ellipsoid::Scale(EllipsoidalUnits u) const {
  CheckInitialized();
  return fA * u.Value();
}
EllipsoidalUnits Ellipsoid::Scale(const DistanceUnits& d) const {
  CheckInitialized();
  return EllipsoidalUnits(d / fA);
}

// The semimajor axes must agree exactly, but one matching measure of shape is enough, because b,
// the moduli, e^2 and f are reached by different roundings depending on the constructor. Names and
// codes do not count, and an uninitialized ellipsoid equals nothing, not even itself.
bool Ellipsoid::operator==(const Ellipsoid& o) const {
  if (!fInitialized || !o.fInitialized) return false;
  if (fA != o.fA) return false;
  if (fB == o.fB) return true;
  if (fModuli.k == o.fModuli.k && fModuli.kp == o.fModuli.kp) return true;
  if (static_cast<double>(fE2) == static_cast<double>(o.fE2)) return true;
  return static_cast<double>(fF) == static_cast<double>(o.fF);
}

// ---- GeodeticDatum

GeodeticDatum::GeodeticDatum() : fPrimeMeridian(vrm::Nan), fDatumCode(kNoEPSGCode) {}

// An ellipsoid taken as a datum gets the zero meridian and neither a datum name nor a code.
GeodeticDatum::GeodeticDatum(const Ellipsoid& ellipsoid)
    : Ellipsoid(ellipsoid), fPrimeMeridian(0.0), fDatumCode(kNoEPSGCode) {}

GeodeticDatum::GeodeticDatum(const UTF8String& datumName, const Ellipsoid& ellipsoid, vrm::Longitude primeMeridian,
                             unsigned code)
    : Ellipsoid(ellipsoid), fDatumName(datumName), fPrimeMeridian(primeMeridian), fDatumCode(code) {}

unsigned GeodeticDatum::DatumEPSGCode() const {
  CheckDatumInitialized();
  return fDatumCode;
}

// Compares geometry only: two datums with different names or codes are equal when ellipsoid and
// prime meridian agree.
bool GeodeticDatum::operator==(const GeodeticDatum& o) const {
  return Ellipsoid::operator==(o) && static_cast<double>(fPrimeMeridian) == static_cast<double>(o.fPrimeMeridian);
}

// ---- GeodeticTransform

GeodeticTransform::GeodeticTransform()
    : fDX(0.0), fDY(0.0), fDZ(0.0), fRX(vrm::Nan), fRY(vrm::Nan), fRZ(vrm::Nan), fScale(1.0),
      fTransformCode(kNoEPSGCode) {}

GeodeticTransform::GeodeticTransform(const Ellipsoid& ellipsoid) : GeodeticTransform(GeodeticDatum(ellipsoid)) {}

// Zero shifts and rotations with scale 1 form the identity transform.
GeodeticTransform::GeodeticTransform(const GeodeticDatum& datum)
    : GeodeticDatum(datum), fDX(0.0), fDY(0.0), fDZ(0.0), fRX(0.0), fRY(0.0), fRZ(0.0), fScale(1.0),
      fTransformCode(kNoEPSGCode) {}

GeodeticTransform::GeodeticTransform(const UTF8String& transformName, const GeodeticDatum& datum, double dX,
                                     double dY, double dZ, vrm::Radians rX, vrm::Radians rY, vrm::Radians rZ,
                                     double scale, unsigned code)
    : GeodeticDatum(datum), fTransformName(transformName), fDX(dX), fDY(dY), fDZ(dZ), fRX(rX), fRY(rY), fRZ(rZ),
      fScale(scale), fTransformCode(code) {}

// An exact comparison that ignores name and code. The default constructor leaves the rotations
// NaN, so such a transform is unequal even to itself.
bool GeodeticTransform::operator==(const GeodeticTransform& o) const {
  return GeodeticDatum::operator==(o) && fDX == o.fDX && fDY == o.fDY && fDZ == o.fDZ &&
         static_cast<double>(fRX) == static_cast<double>(o.fRX) &&
         static_cast<double>(fRY) == static_cast<double>(o.fRY) &&
         static_cast<double>(fRZ) == static_cast<double>(o.fRZ) && fScale == o.fScale;
}
