#pragma once
// Reference ellipsoids, geodetic datums (an ellipsoid with a name, a prime
// meridian and a code) and datum transforms to WGS 84 (a geodetic datum with
// shifts, rotations and a scale). Lookups in the built-in table live in Datum.cpp.
#include <cstdint>
#include <exception>

#include "AreaUnits.h"
#include "DistanceUnits.h"
#include "IntRange.h"
#include "Moduli.h"
#include "UTFString.h"
#include "VrmBase.h"

class Datum;


// The EPSG code that means no code.
constexpr uint32_t kNoEPSGCode = 0xFFFFFFFFu;

class DatumError : public std::exception {
 public:
  enum : unsigned {
    eUninitialized = 0,
    eUnknownDatum = 1,
    eBadEllipsoid = 2,
    eUnknownTransformCode = 3,
    eUnknownEllipsoidCode = 4,
    eUnknownDatumCode = 5
  };
  explicit DatumError(unsigned kind) : fKind(kind) {}
  ~DatumError() override = default;
  const char* what() const noexcept override;
  unsigned Kind() const { return fKind; }

 private:
  unsigned fKind;
};

class Ellipsoid {
 public:
  Ellipsoid();
  Ellipsoid(const UTF8String& name, const DistanceUnits& a, const DistanceUnits& b, unsigned code);
  Ellipsoid(const UTF8String& name, const DistanceUnits& a, UnitInterval flattening, unsigned code);
  explicit Ellipsoid(const Datum& datum);
  // The built-in ellipsoid of that name or code; DatumError "Unknown datum" otherwise.
  explicit Ellipsoid(const UTF8String& name);
  explicit Ellipsoid(unsigned code);
  Ellipsoid(const Ellipsoid& other) = default;
  // Copies every field, the lengths with their own units.
  Ellipsoid& operator=(const Ellipsoid& other);

  void Initialize();

  const UTF8String& Name() const { return fName; }
  DistanceUnits SemimajorAxis() const;
  DistanceUnits SemiminorAxis() const;
  Moduli Eccentricity() const;
  double ESquared() const;
  double Flattening() const;
  unsigned EllipsoidEPSGCode() const;
  bool IsSpherical() const;
  bool IsEllipsoidal() const;
  bool IsInitialized() const { return fInitialized; }
  bool IsDefinedByFlattening() const { return fDefinedByFlattening; }
  DistanceUnits Scale(EllipsoidalUnits u) const;
  EllipsoidalUnits Scale(const DistanceUnits& d) const;

  bool operator==(const Ellipsoid& other) const;
  bool operator!=(const Ellipsoid& other) const { return !(*this == other); }

 private:
  friend class Datum;

 protected:
  void CheckInitialized() const;
  void CheckDatumInitialized() const { CheckInitialized(); }

 private:

  UTF8String fName;
  DistanceUnits fA;
  DistanceUnits fB;
  UnitInterval fF;
  Moduli fModuli;
  UnitInterval fE2;
  uint32_t fCode;
  bool fInitialized;
  bool fDefinedByFlattening;
};

Ellipsoid EllipsoidFromEccentricitySquared(const UTF8String& name, const DistanceUnits& a, UnitInterval e2,
                                           unsigned code);

class GeodeticDatum : public Ellipsoid {
 public:
  GeodeticDatum();
  explicit GeodeticDatum(const Ellipsoid& ellipsoid);
  GeodeticDatum(const UTF8String& datumName, const Ellipsoid& ellipsoid, vrm::Longitude primeMeridian,
                unsigned code);
  explicit GeodeticDatum(const Datum& datum);
  // The built-in datum of that name, else the built-in ellipsoid of that name as a datum.
  explicit GeodeticDatum(const UTF8String& name);
  explicit GeodeticDatum(unsigned code);

  const UTF8String& DatumName() const { return fDatumName; }
  vrm::Longitude PrimeMeridian() const { return fPrimeMeridian; }
  unsigned DatumEPSGCode() const;

  bool operator==(const GeodeticDatum& other) const;
  bool operator!=(const GeodeticDatum& other) const { return !(*this == other); }

 private:
  friend class Datum;
  UTF8String fDatumName;
  vrm::Longitude fPrimeMeridian;
  uint32_t fDatumCode;
};

class GeodeticTransform : public GeodeticDatum {
 public:
  GeodeticTransform();
  explicit GeodeticTransform(const Ellipsoid& ellipsoid);
  explicit GeodeticTransform(const GeodeticDatum& datum);
  GeodeticTransform(const UTF8String& transformName, const GeodeticDatum& datum, double dX, double dY, double dZ,
                    vrm::Radians rX, vrm::Radians rY, vrm::Radians rZ, double scale, unsigned code);
  explicit GeodeticTransform(const Datum& datum);
  // The built-in transform under "datum::transform"; with an empty transform
  // name also the identity transform on the built-in datum of that name.
  GeodeticTransform(const UTF8String& datumName, const UTF8String& transformName);
  explicit GeodeticTransform(unsigned code);

  const UTF8String& TransformName() const { return fTransformName; }
  double DX() const { return fDX; }
  double DY() const { return fDY; }
  double DZ() const { return fDZ; }
  vrm::Radians RX() const { return fRX; }
  vrm::Radians RY() const { return fRY; }
  vrm::Radians RZ() const { return fRZ; }
  double ScaleFactor() const { return fScale; }
  unsigned TransformEPSGCode() const { return fTransformCode; }

  bool operator==(const GeodeticTransform& other) const;
  bool operator!=(const GeodeticTransform& other) const { return !(*this == other); }

 private:
  friend class Datum;
  UTF8String fTransformName;
  double fDX, fDY, fDZ;
  vrm::Radians fRX, fRY, fRZ;
  double fScale;
  uint32_t fTransformCode;
};
