#pragma once
// The persistable datum of maps and projections (one datum transform with its
// geodetic datum and ellipsoid), the built-in geodetic table and its lookups,
// and the matching of datums against the table.
#include <memory>
#include <utility>
#include <vector>

#include "Coordinates.h"
#include "Ellipsoid.h"
#include "IPersistable.h"

class Datum : public IPersistable {
 public:
  Datum();
  Datum(const Datum& other);
  explicit Datum(const Ellipsoid& ellipsoid);
  explicit Datum(const GeodeticDatum& datum);
  explicit Datum(const GeodeticTransform& transform);
  // A transform key "datum::transform", a geodetic datum name or an ellipsoid name.
  explicit Datum(const UTF8String& name);
  // A transform, datum or ellipsoid code.
  explicit Datum(unsigned code);
  explicit Datum(PersistIStream& in);
  ~Datum() override = default;

  static const char* ClassName() { return "Datum"; }
  ClassID GetClassID() const override;
  void PersistToImpl(PersistOStream& out) const override;

  virtual void Get(GeodeticTransform& transform) const;
  virtual const GeodeticTransform& Get() const;
  virtual DistanceUnits SemimajorAxis() const;
  virtual DistanceUnits SemiminorAxis() const;
  virtual Moduli Eccentricity() const;
  virtual double ESquared() const;
  virtual double Flattening() const;
  virtual bool IsSpherical() const;
  virtual bool IsEllipsoidal() const;
  virtual bool operator==(const Datum& other) const;
  virtual bool operator!=(const Datum& other) const;
  virtual Datum& operator=(const Datum& other);
  virtual Datum* Clone() const;
  virtual void Copy(const Datum& other);

 private:
  // Refuses, with "DatumError: Ellipsoid definition is bad", a stored shape that the
  // constructors would not make.
  static void CheckStoredEllipsoid(const Ellipsoid& ellipsoid);

  GeodeticTransform fTransform;
};

struct RPOC_Datum {
  static IPersistable* Factory(PersistIStream& in);
};

// "WGS 84": the identity transform over the WGS 84 ellipsoid.
Datum DefaultEllipsoidalDatum();
// "Sphere: GRS 1980 authalic".
Datum DefaultSphericalDatum();

// Entries of the built-in table by code; each look-up builds the table first.
const Ellipsoid& GetEllipsoid(unsigned code);
const GeodeticDatum& GetGeodeticDatum(unsigned code);
const GeodeticTransform& GetGeodeticTransform(unsigned code);

void GetAllEllipsoidNames(std::vector<UTF8String>& names);
void GetAllEllipsoidCodes(std::vector<UTF8String>& codes);
void GetAllDatumNames(std::vector<UTF8String>& names);
void GetAllDatumCodes(std::vector<UTF8String>& codes);
void GetAllTransformsOfDatum(const UTF8String& datumName, std::vector<UTF8String>& transformNames);
// Counts of the table's entries by name.
std::size_t StandardEllipsoidCount();
std::size_t StandardGeodeticDatumCount();
std::size_t StandardGeodeticTransformCount();

// Closeness at precision p: lengths, prime meridians (degrees), shifts,
// rotations (arc-seconds) and scale agree after multiplying by p and rounding.
bool CloseMatch(const Ellipsoid& e1, const Ellipsoid& e2, double p);
bool CloseMatch(const GeodeticDatum& d1, const GeodeticDatum& d2, double p);
bool CloseMatch(const GeodeticTransform& t1, const GeodeticTransform& t2, double p);

// Names of the table entries that match, or empty strings.
UTF8String FindEllipsoid(const Ellipsoid& ellipsoid);
UTF8String FindGeodeticDatum(const GeodeticDatum& datum);
std::pair<UTF8String, UTF8String> FindGeodeticTransform(const Datum& datum);

// Molodensky transformation of a point with its height from one datum to another.
Spherical ConvertDatum2(const Spherical& point, double height, const Datum& from, const Datum& to,
                        double& convertedHeight);
// The same with the shift differences taken target minus source.
Spherical ConvertDatum2Orig(const Spherical& point, double height, const Datum& from, const Datum& to,
                            double& convertedHeight);
