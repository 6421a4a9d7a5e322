// The built-in geodetic table, the persistable datum and datum matching.
#include "Datum.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "EllipticIntegrals.h"
#include "Formatting.h"
#include "GeodeticTable.h"
#include "PersistIOStream.h"
#include "PersistTypeID.h"
#include "TestStuff.h"
#include "ThreadStuff.h"
#include "Transcendental.h"

namespace {

typedef std::shared_ptr<const Ellipsoid> EllipsoidPtr;
typedef std::shared_ptr<const GeodeticDatum> GeodeticDatumPtr;
typedef std::shared_ptr<const GeodeticTransform> GeodeticTransformPtr;

template <class T>
struct Indexed {
  std::shared_ptr<const T> entry;
  unsigned index;
};

// Iterating an unordered_map gives no dependable order, so the entries are kept a second time in
// ordered. The name lists and the shape searches walk that vector, which makes their results
// repeatable.
template <class T>
struct NameMap : std::unordered_map<UTF8String, Indexed<T>, UTF8StringHash> {
  // The base class depends on T, so its members are found only through this->.
  NameMap() { this->max_load_factor(1.0f); }
  // The entries in insertion order.
  std::vector<std::shared_ptr<const T>> ordered;
};

template <class T>
struct CodeMap : std::unordered_map<uint32_t, std::shared_ptr<const T>> {
  CodeMap() { this->max_load_factor(1.0f); }
};

// A name map and the matching code map share one object per entry through shared_ptr. Codes reach
// fewer entries than names do: an entry without a code, or one kept out by its row's flag, is
// found by name alone.
struct Table {
  NameMap<Ellipsoid> ellipsoids;
  CodeMap<Ellipsoid> ellipsoidCodes;
  NameMap<GeodeticDatum> datums;
  CodeMap<GeodeticDatum> datumCodes;
  NameMap<GeodeticTransform> transforms;
  CodeMap<GeodeticTransform> transformCodes;
};

// A local static is constructed on the first call, so static initialisers elsewhere can reach the
// table whatever order they run in. This returns the table without filling it; readers go through
// EnsureTable.
Table& TheTable() {
  static Table sTable;
  return sTable;
}

execute_once& DatumOnce() {
  static execute_once sOnce;
  return sOnce;
}

constexpr char kSeparator[] = "::";  // constant-initialised: datums may be made by static initialisers

// Transforms are keyed by both names, because different datums may use the same transform name.
// "Kalianpur 1975" and "Molodensky" give "Kalianpur 1975::Molodensky", the form that Datum(name)
// also accepts.
UTF8String TransformKey(const UTF8String& datumName, const UTF8String& transformName) {
  return datumName + UTF8String(kSeparator) + transformName;
}

// A later entry replaces an earlier one of the same name and moves to the end of the order.
template <class T>
void AddByName(NameMap<T>& map, const UTF8String& name, const std::shared_ptr<const T>& entry) {
  const unsigned index = static_cast<unsigned>(map.size());
  auto it = map.find(name);
  // The map holds one entry per name, so the replaced one must leave ordered too, or the lists
  // would show the name twice. It is found by pointer, not by value.
  if (it != map.end()) {
    auto pos = std::find(map.ordered.begin(), map.ordered.end(), it->second.entry);
    if (pos != map.ordered.end()) map.ordered.erase(pos);
  }
  map[name] = Indexed<T>{entry, index};
  map.ordered.push_back(entry);
}

// Copies e once and shares that copy between both maps. With enterCode false the ellipsoid still
// carries its code, but a look-up by that code won't find it here. A repeated code goes to the
// last ellipsoid entered with it.
void AddToEllipsoids(const Ellipsoid& e, bool enterCode) {
  Table& t = TheTable();
  auto shared = std::make_shared<const Ellipsoid>(e);
  AddByName(t.ellipsoids, e.Name(), shared);
  if (e.EllipsoidEPSGCode() != kNoEPSGCode && enterCode) t.ellipsoidCodes[e.EllipsoidEPSGCode()] = shared;
}

void AddToDatums(const GeodeticTransform& transform) {
  Table& t = TheTable();
  // The first transform of a datum name also defines the datum. Later transforms of that name add
  // only themselves, so their ellipsoid and datum code do not change the stored datum.
  if (t.datums.find(transform.DatumName()) == t.datums.end()) {
    // The cast copies just the GeodeticDatum part, leaving the shifts behind.
    auto datum = std::make_shared<const GeodeticDatum>(static_cast<const GeodeticDatum&>(transform));
    AddByName(t.datums, transform.DatumName(), datum);
    if (transform.DatumEPSGCode() != kNoEPSGCode) t.datumCodes[transform.DatumEPSGCode()] = datum;
  }
  auto shared = std::make_shared<const GeodeticTransform>(transform);
  AddByName(t.transforms, TransformKey(transform.DatumName(), transform.TransformName()), shared);
  if (transform.TransformEPSGCode() != kNoEPSGCode) t.transformCodes[transform.TransformEPSGCode()] = shared;
}

// Fills the table in dependency order: WGS 84 is built first because sphere radii come from it,
// and ellipsoids are entered before the transforms that name them. It runs inside the once-guard,
// so it must use TheTable and constructors given explicit values; a look-up constructor would
// enter EnsureTable again.
void InitializeDatums() {
  using namespace GeodeticTable;
  Table& t = TheTable();
  // A build that failed part-way starts again from empty maps.
  t = Table();

  const Ellipsoid wgs84(UTF8String("WGS 84"), Meters(6378137.0), UnitInterval(1.0 / 298.257223563), 7030);
  if (!wgs84.IsInitialized()) throw DatumError(DatumError::eUninitialized);
  const double a = wgs84.SemimajorAxis().Canonize();
  const double b = wgs84.SemiminorAxis().Canonize();

  // Half the distance between the foci. It divides in the next formula, so the ellipsoid here must
  // be flattened: a > b.
  const double c = std::sqrt(a * a - b * b);
  // Radius of the sphere with the ellipsoid's surface area, about 6371007.2 m. The logarithm uses
  // b * b = (a - c)(a + c), which turns half of ln((a + c) / (a - c)) into ln((a + c) / b).
  const double authalic = std::sqrt((a * a + a * b * b * vrm::Ln((a + c) / b) / c) / 2.0);
  // Root of the mean square with a counted three times and b once, about 6372797.6 m.
  const double average = std::sqrt(3.0 * a * a + b * b) / 2.0;
  // Radius of the circle as long as a full meridian: the quarter meridian is a E(e), and a quarter
  // circle is r pi / 2. About 6367449.1 m.
  const double rectifying = 2.0 * a * LegendreEllipticE(wgs84.Eccentricity(), vrm::piHalf) / vrm::pi;
  // Cube root of a * a * b, which gives the sphere of equal volume, about 6371000.8 m.
  const double volumetric = vrm::Exp(vrm::Ln(a * a * b) / 3.0);
  struct SphereRow {
    const char* name;
    uint32_t code;
    double radius;
    bool byCode;
  } const spheres[] = {
      {"Sphere: GRS 1980 authalic", 7048, authalic, true},
      {"Sphere: GRS 1980 average", kNoCode, average, false},
      {"Sphere: Clarke 1866 authalic", 7052, 6370997.0, true},
      {"Sphere: International 1924 authalic", 7057, 6371228.0, true},
      {"Sphere: GRS 1980 rectifying", kNoCode, rectifying, false},
      {"Sphere: GRS 1980 equatorial", kNoCode, a, false},
      {"Sphere: GRS 1980 volumetric", kNoCode, volumetric, false},
  };
  for (const SphereRow& s : spheres)
    AddToEllipsoids(Ellipsoid(UTF8String(s.name), Meters(s.radius), Meters(s.radius), s.code), s.byCode);

  // Entered after the spheres, so a search by shape meets the spheres first, then WGS 84, then the
  // table rows.
  AddToEllipsoids(wgs84, true);

  for (std::size_t i = 0; i < kEllipsoidRowCount; ++i) {
    const EllipsoidRow& r = kEllipsoidRows[i];
    // The shape column has two meanings, chosen by kind: an inverse flattening such as
    // 298.257223563, which is inverted here, or else the semiminor axis in metres.
    if (r.kind == kInverseFlattening)
      AddToEllipsoids(Ellipsoid(UTF8String(r.name), Meters(r.a), UnitInterval(1.0 / r.shape), r.code), r.byCode);
    else
      AddToEllipsoids(Ellipsoid(UTF8String(r.name), Meters(r.a), Meters(r.shape), r.code), r.byCode);
  }

  for (std::size_t i = 0; i < kTransformRowCount; ++i) {
    const TransformRow& r = kTransformRows[i];
    auto e = t.ellipsoids.find(UTF8String(r.ellipsoid));
    // A transform row naming an ellipsoid that was not entered stops the whole build, so the
    // look-up that started it throws.
    if (e == t.ellipsoids.end()) throw DatumError(DatumError::eUnknownDatum);
    const GeodeticDatum datum(UTF8String(r.datum), *e->second.entry, vrm::Longitude(0.0), r.datumCode);
    // Rows supply just the three shifts; the rotations are zero and the scale is 1 throughout the
    // built-in table.
    AddToDatums(GeodeticTransform(UTF8String(r.transform), datum, r.dX, r.dY, r.dZ, 0.0, 0.0, 0.0, 1.0,
                                  r.transformCode));
  }
}

// Readers get the table through here, so the first look-up pays for the build, and an exception
// from the build reaches that caller.
const Table& EnsureTable() {
  DatumOnce().execute(&InitializeDatums);
  return TheTable();
}

// A missing name gives a null pointer rather than an exception, so callers can try another map or
// choose their own error.
template <class T>
std::shared_ptr<const T> FindByName(const NameMap<T>& map, const UTF8String& name) {
  auto it = map.find(name);
  return it == map.end() ? std::shared_ptr<const T>() : it->second.entry;
}

template <class T>
std::shared_ptr<const T> FindByCode(const CodeMap<T>& map, unsigned code) {
  auto it = map.find(code);
  return it == map.end() ? std::shared_ptr<const T>() : it->second;
}

// The accessor is passed as a member pointer, so one function serves several entry types. Previous
// contents of out are dropped.
template <class T>
void Names(const NameMap<T>& map, std::vector<UTF8String>& out, const UTF8String& (T::*name)() const) {
  out.clear();
  for (const auto& entry : map.ordered) out.push_back(((*entry).*name)());
}

template <class T>
void Codes(const CodeMap<T>& map, std::vector<UTF8String>& out) {
  std::vector<uint32_t> codes;
  for (const auto& entry : map)
    if (entry.first != kNoEPSGCode) codes.push_back(entry.first);
  // Sorted as numbers before being turned into text: 7030 comes before 10000, while as strings
  // "10000" would come first.
  std::sort(codes.begin(), codes.end());
  out.clear();
  for (uint32_t code : codes) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%u", code);
    out.push_back(UTF8String(buffer));
  }
}

}  // namespace

// ---- lookup constructors

Ellipsoid::Ellipsoid(const UTF8String& name) : Ellipsoid() {
  auto e = FindByName(EnsureTable().ellipsoids, name);
  if (!e) throw DatumError(DatumError::eUnknownDatum);
  *this = *e;
}

Ellipsoid::Ellipsoid(unsigned code) : Ellipsoid() {
  auto e = FindByCode(EnsureTable().ellipsoidCodes, code);
  if (!e) throw DatumError(DatumError::eUnknownDatum);
  *this = *e;
}

// Looks among the datums, then among the ellipsoids, so a name found in both gives the datum. An
// ellipsoid's name yields a datum built from that ellipsoid alone.
GeodeticDatum::GeodeticDatum(const UTF8String& name) : GeodeticDatum() {
  const Table& t = EnsureTable();
  if (auto d = FindByName(t.datums, name)) {
    *this = *d;
  } else if (auto e = FindByName(t.ellipsoids, name)) {
    *this = GeodeticDatum(*e);
  } else {
    throw DatumError(DatumError::eUnknownDatum);
  }
}

GeodeticDatum::GeodeticDatum(unsigned code) : GeodeticDatum() {
  const Table& t = EnsureTable();
  if (auto d = FindByCode(t.datumCodes, code)) {
    *this = *d;
  } else if (auto e = FindByCode(t.ellipsoidCodes, code)) {
    *this = GeodeticDatum(*e);
  } else {
    throw DatumError(DatumError::eUnknownDatum);
  }
}

// With an empty transform name, a datum's or ellipsoid's name is enough and gives a transform made
// from the datum alone. A transform name that is given but not found throws instead of falling
// back.
GeodeticTransform::GeodeticTransform(const UTF8String& datumName, const UTF8String& transformName)
    : GeodeticTransform() {
  const Table& t = EnsureTable();
  if (auto tr = FindByName(t.transforms, TransformKey(datumName, transformName))) {
    *this = *tr;
  } else if (transformName.empty()) {
    *this = GeodeticTransform(GeodeticDatum(datumName));
  } else {
    throw DatumError(DatumError::eUnknownDatum);
  }
}

// Tries transform, datum and ellipsoid codes in that order. A number present in more than one list
// means the transform first, then the datum.
GeodeticTransform::GeodeticTransform(unsigned code) : GeodeticTransform() {
  const Table& t = EnsureTable();
  if (auto tr = FindByCode(t.transformCodes, code)) {
    *this = *tr;
  } else if (auto d = FindByCode(t.datumCodes, code)) {
    *this = GeodeticTransform(*d);
  } else if (auto e = FindByCode(t.ellipsoidCodes, code)) {
    *this = GeodeticTransform(GeodeticDatum(*e));
  } else {
    throw DatumError(DatumError::eUnknownDatum);
  }
}

// Get() returns the full transform; assigning it to a base type keeps just that type's part.
Ellipsoid::Ellipsoid(const Datum& datum) : Ellipsoid() { *this = datum.Get(); }
GeodeticDatum::GeodeticDatum(const Datum& datum) : GeodeticDatum() { *this = datum.Get(); }
GeodeticTransform::GeodeticTransform(const Datum& datum) : GeodeticTransform() { *this = datum.Get(); }

// ---- code look-ups and lists

const Ellipsoid& GetEllipsoid(unsigned code) {
  // The returned reference outlives the local pointer because the table keeps its own share, and a
  // finished table is not changed. Unlike the constructors, these look-ups search a single code
  // list and throw an error specific to it.
  auto e = FindByCode(EnsureTable().ellipsoidCodes, code);
  if (!e) throw DatumError(DatumError::eUnknownEllipsoidCode);
  return *e;
}

const GeodeticDatum& GetGeodeticDatum(unsigned code) {
  auto d = FindByCode(EnsureTable().datumCodes, code);
  if (!d) throw DatumError(DatumError::eUnknownDatumCode);
  return *d;
}

const GeodeticTransform& GetGeodeticTransform(unsigned code) {
  auto t = FindByCode(EnsureTable().transformCodes, code);
  if (!t) throw DatumError(DatumError::eUnknownTransformCode);
  return *t;
}

void GetAllEllipsoidNames(std::vector<UTF8String>& names) { Names(EnsureTable().ellipsoids, names, &Ellipsoid::Name); }
void GetAllEllipsoidCodes(std::vector<UTF8String>& codes) { Codes(EnsureTable().ellipsoidCodes, codes); }
void GetAllDatumNames(std::vector<UTF8String>& names) {
  Names(EnsureTable().datums, names, &GeodeticDatum::DatumName);
}
void GetAllDatumCodes(std::vector<UTF8String>& codes) { Codes(EnsureTable().datumCodes, codes); }

// Gives the bare transform names of one datum, sorted because the map's order is arbitrary. An
// unknown datum gives an empty list, not an exception.
void GetAllTransformsOfDatum(const UTF8String& datumName, std::vector<UTF8String>& transformNames) {
  const Table& t = EnsureTable();
  // The separator is part of the prefix, so one datum name that begins another does not collect
  // the other's transforms: "A::" does not match "AB::x".
  const std::string prefix = (datumName + UTF8String(kSeparator)).Units();
  transformNames.clear();
  for (const auto& entry : t.transforms) {
    const std::string& key = entry.first.Units();
    if (key.compare(0, prefix.size(), prefix) == 0) transformNames.push_back(UTF8String(key.substr(prefix.size())));
  }
  std::sort(transformNames.begin(), transformNames.end());
}

// These count distinct names, so rows that repeat a name count once.
std::size_t StandardEllipsoidCount() { return EnsureTable().ellipsoids.size(); }
std::size_t StandardGeodeticDatumCount() { return EnsureTable().datums.size(); }
std::size_t StandardGeodeticTransformCount() { return EnsureTable().transforms.size(); }

// ---- Datum

namespace {

// Written at the head of each record and required to be equal on reading. A change to the order or
// number of stored fields needs a new value here.
const PersistObjectVersion kDatumVersion(0x03000003);

}  // namespace

Datum::Datum() {}
Datum::Datum(const Datum& other) : IPersistable() { Copy(other); }
Datum::Datum(const Ellipsoid& ellipsoid) : fTransform(GeodeticDatum(ellipsoid)) {}
Datum::Datum(const GeodeticDatum& datum) : fTransform(datum) {}
Datum::Datum(const GeodeticTransform& transform) : fTransform(transform) {}

// Accepts a full "datum::transform" key, a datum name or an ellipsoid name, tried in that order.
Datum::Datum(const UTF8String& name) {
  const Table& t = EnsureTable();
  if (auto tr = FindByName(t.transforms, name)) {
    fTransform = *tr;
  } else if (auto d = FindByName(t.datums, name)) {
    fTransform = GeodeticTransform(*d);
  } else if (auto e = FindByName(t.ellipsoids, name)) {
    fTransform = GeodeticTransform(GeodeticDatum(*e));
  } else {
    throw DatumError(DatumError::eUnknownDatum);
  }
}

Datum::Datum(unsigned code) : fTransform(code) {}

// Reads the fields in exactly the order PersistToImpl writes them. Values that are derived again
// are still read, to keep the stream in step.
Datum::Datum(PersistIStream& in) {
  GeodeticTransform& t = fTransform;
  PersistObjectVersion version;
  in >> version;
  if (version != kDatumVersion) version.ThrowUnexpected();
  in >> t.fName;
  t.fA.Replace(DistanceUnits(in));
  t.fB.Replace(DistanceUnits(in));
  double value;
  in >> value;
  t.fF = UnitInterval(value);
  in >> value;  // first eccentricity, derived again below
  in >> value;
  t.fE2 = UnitInterval(value);
  in >> t.fCode;
  bool initialized;
  in >> initialized;  // recomputed below
  in >> t.fDefinedByFlattening;
  in >> t.fDatumName;
  in >> t.fPrimeMeridian;
  in >> t.fDatumCode;
  in >> t.fTransformName;
  double rotation;
  in >> t.fDX >> t.fDY >> t.fDZ;
  in >> rotation;
  t.fRX = rotation;
  in >> rotation;
  t.fRY = rotation;
  in >> rotation;
  t.fRZ = rotation;
  in >> t.fScale >> t.fTransformCode;
  // Must come before Initialize, which would otherwise derive moduli from unchecked values.
  CheckStoredEllipsoid(t);
  // Callers see a bad shape as DatumError whichever step detects it.
  try {
    t.Initialize();
  } catch (const Moduli::Error&) {
    throw DatumError(DatumError::eBadEllipsoid);
  }
}

// A damaged record must not bring in what the constructors refuse: impossible axes,
// or shapes whose representations disagree (Initialize would derive moduli from them).
void Datum::CheckStoredEllipsoid(const Ellipsoid& e) {
  // Far looser than any rounding of the stored values, far tighter than a real mismatch.
  constexpr double kTolerance = 1e-9;
  const double a = e.fA, b = e.fB;  // each in its own unit
  const double f = e.fF, e2 = e.fE2;
  // Equal axes pass, since a sphere is valid. The axes are compared as distances, not as a and b,
  // which may be in different units.
  const bool axesUsable = std::isfinite(a) && a > 0 && std::isfinite(b) && b > 0 && !(e.fA < e.fB);
  // Comparisons with NaN are false, so a NaN flattening or e2 is refused here as well.
  const bool shapeUsable = f >= 0 && f < 1 && e2 >= 0 && e2 < 1;
  if (!axesUsable || !shapeUsable) throw DatumError(DatumError::eBadEllipsoid);
  const double ratio = e.fB / e.fA;
  // For WGS 84, f = 0.00335281 must equal 1 - b / a, and e2 must equal (2 - f) f = 0.00669438.
  // Writing !(x <= tolerance) rather than x > tolerance also refuses NaN.
  if (!(std::fabs(f - (1 - ratio)) <= kTolerance) || !(std::fabs(e2 - (2 - f) * f) <= kTolerance))
    throw DatumError(DatumError::eBadEllipsoid);
}

ClassID Datum::GetClassID() const { return ClassID(ClassName()); }

// The order here is the record format. The eccentricity and the initialized flag are written
// although the reader recomputes them, so dropping either would shift what follows.
void Datum::PersistToImpl(PersistOStream& out) const {
  const GeodeticTransform& t = fTransform;
  out << kDatumVersion << t.fName;
  t.fA.PersistTo(out);
  t.fB.PersistTo(out);
  out << static_cast<double>(t.fF) << t.fModuli.k << static_cast<double>(t.fE2) << t.fCode << t.fInitialized
      << t.fDefinedByFlattening << t.fDatumName << t.fPrimeMeridian << t.fDatumCode << t.fTransformName << t.fDX
      << t.fDY << t.fDZ << static_cast<double>(t.fRX) << static_cast<double>(t.fRY) << static_cast<double>(t.fRZ)
      << t.fScale << t.fTransformCode;
}

void Datum::Get(GeodeticTransform& transform) const { transform = fTransform; }
// The reference points into this Datum and is valid only while it lives.
const GeodeticTransform& Datum::Get() const { return fTransform; }
DistanceUnits Datum::SemimajorAxis() const { return fTransform.SemimajorAxis(); }
DistanceUnits Datum::SemiminorAxis() const { return fTransform.SemiminorAxis(); }
Moduli Datum::Eccentricity() const { return fTransform.Eccentricity(); }
double Datum::ESquared() const { return fTransform.ESquared(); }
double Datum::Flattening() const { return fTransform.Flattening(); }
bool Datum::IsSpherical() const { return fTransform.IsSpherical(); }
bool Datum::IsEllipsoidal() const { return fTransform.IsEllipsoidal(); }
bool Datum::operator==(const Datum& other) const { return fTransform == other.fTransform; }
bool Datum::operator!=(const Datum& other) const { return !(*this == other); }
Datum& Datum::operator=(const Datum& other) {
  if (this != &other) Copy(other);
  return *this;
}
// The caller owns the new object.
Datum* Datum::Clone() const { return new Datum(*this); }
void Datum::Copy(const Datum& other) { fTransform = other.fTransform; }

IPersistable* RPOC_Datum::Factory(PersistIStream& in) { return new Datum(in); }

EllipsoidalClass::EllipsoidalClass(const Datum& datum) : fAxis(datum.SemimajorAxis().Canonize()) { Class(); }

DistanceUnitsAgentPtr NewEllipsoidalAgent(const Datum& datum) { return std::make_shared<EllipsoidalClass>(datum); }

DistanceUnits NaturalDistanceUnits(const Datum& datum, EllipsoidalUnits units) {
  return DistanceUnits(NewEllipsoidalAgent(datum), units.Value());
}

// With no datum given, the unit is based on the equal-volume sphere. The text must match the name
// entered by InitializeDatums, or this throws.
DistanceUnits NaturalDistanceUnits(EllipsoidalUnits units) {
  return NaturalDistanceUnits(Datum(GeodeticDatum(UTF8String("Sphere: GRS 1980 volumetric"))), units);
}

Datum DefaultEllipsoidalDatum() { return Datum(UTF8String("WGS 84")); }
Datum DefaultSphericalDatum() { return Datum(UTF8String("Sphere: GRS 1980 authalic")); }

// ---- matching

namespace {

// Nearest integer, ties to even.
double R(double x) { return std::nearbyint(x); }
// Rounds to a grid instead of testing a distance. With p = 10000, 0.99996 and 1.00004 both round
// to 10000 and match, while 1.00004 and 1.00006 round to 10000 and 10001 and do not.
bool Same(double x, double y, double p) { return R(p * x) == R(p * y); }

constexpr double kDegreesPerRadian = 57.29577951308232;

}  // namespace

// Compares the two axes only; names and codes play no part. An uninitialized ellipsoid throws
// rather than counting as a mismatch.
bool CloseMatch(const Ellipsoid& e1, const Ellipsoid& e2, double p) {
  if (!e1.IsInitialized() || !e2.IsInitialized()) throw DatumError(DatumError::eUninitialized);
  if (R(static_cast<double>(e1.SemimajorAxis() * p)) != R(static_cast<double>(e2.SemimajorAxis() * p))) return false;
  return R(static_cast<double>(e1.SemiminorAxis() * p)) == R(static_cast<double>(e2.SemiminorAxis() * p));
}

bool CloseMatch(const GeodeticDatum& d1, const GeodeticDatum& d2, double p) {
  // The casts select the ellipsoid overload; without them this function would call itself. The
  // prime meridians are compared in degrees times p.
  return CloseMatch(static_cast<const Ellipsoid&>(d1), static_cast<const Ellipsoid&>(d2), p) &&
         R(p * kDegreesPerRadian * d1.PrimeMeridian()) == R(p * kDegreesPerRadian * d2.PrimeMeridian());
}

bool CloseMatch(const GeodeticTransform& t1, const GeodeticTransform& t2, double p) {
  // Rotations are tiny in radians, so they are compared in arc seconds: at p = 10000 the grid is
  // 0.0001 of a second.
  const double toSeconds = p * kDegreesPerRadian * 3600.0;
  return CloseMatch(static_cast<const GeodeticDatum&>(t1), static_cast<const GeodeticDatum&>(t2), p) &&
         Same(t1.DX(), t2.DX(), p) && Same(t1.DY(), t2.DY(), p) && Same(t1.DZ(), t2.DZ(), p) &&
         R(toSeconds * t1.RX()) == R(toSeconds * t2.RX()) && R(toSeconds * t1.RY()) == R(toSeconds * t2.RY()) &&
         R(toSeconds * t1.RZ()) == R(toSeconds * t2.RZ()) && Same(t1.ScaleFactor(), t2.ScaleFactor(), p);
}

namespace {
constexpr double kPrecision = 10000.0;
}

// Tries the entry of the same name first, so that among entries of equal shape the caller's own
// name is preferred. Otherwise the first match in table order is returned, or an empty string if
// none fits.
UTF8String FindEllipsoid(const Ellipsoid& ellipsoid) {
  const Table& t = EnsureTable();
  if (auto e = FindByName(t.ellipsoids, ellipsoid.Name()))
    if (CloseMatch(*e, ellipsoid, kPrecision)) return e->Name();
  for (const auto& e : t.ellipsoids.ordered)
    if (CloseMatch(*e, ellipsoid, kPrecision)) return e->Name();
  return UTF8String();
}

UTF8String FindGeodeticDatum(const GeodeticDatum& datum) {
  const Table& t = EnsureTable();
  if (auto d = FindByName(t.datums, datum.DatumName()))
    if (CloseMatch(*d, datum, kPrecision)) return d->DatumName();
  for (const auto& d : t.datums.ordered)
    if (CloseMatch(*d, datum, kPrecision)) return d->DatumName();
  return UTF8String();
}

// Returns datum and transform names, from the most specific match to the least; both are empty
// when nothing fits.
std::pair<UTF8String, UTF8String> FindGeodeticTransform(const Datum& datum) {
  const Table& table = EnsureTable();
  const GeodeticTransform& t = datum.Get();
  if (auto tr = FindByName(table.transforms, TransformKey(t.DatumName(), t.TransformName())))
    if (CloseMatch(*tr, t, kPrecision)) return {tr->DatumName(), tr->TransformName()};
  UTF8String name = FindGeodeticDatum(t);
  // The datum is recognised under its own name but its transform is not, so the transform name is
  // left empty. This comes before the scan, which could otherwise report a different datum with
  // the same numbers.
  if (name == t.DatumName()) return {name, UTF8String()};
  for (const auto& tr : table.transforms.ordered)
    if (CloseMatch(*tr, t, kPrecision)) return {tr->DatumName(), tr->TransformName()};
  return {UTF8String(), UTF8String()};
}

// ---- Molodensky conversion

namespace {

// Moves a point between datums by the standard Molodensky formulas, without going through
// Cartesian coordinates. Angles are radians, and h is added to radii in metres, so it must be in
// metres too. Only the three shifts and the changes in axis and flattening enter; rotations and
// scale do not.
Spherical Molodensky(const Spherical& point, double h, const Datum& from, const Datum& to, double& outHeight,
                     bool sourceMinusTarget) {
  const double phi = point.phi, lambda = point.lambda;
  const double sinPhi = vrm::Sin(phi), cosPhi = vrm::Cos(phi);
  const double sinLambda = vrm::Sin(lambda), cosLambda = vrm::Cos(lambda);
  const double a = from.SemimajorAxis().Canonize();
  const double f = from.Flattening();
  const double e2 = from.ESquared();
  const double da = to.SemimajorAxis().Canonize() - a;
  const double df = to.Flattening() - f;
  const GeodeticTransform& s = from.Get();
  const GeodeticTransform& t = to.Get();
  // Each datum's shifts lead to a common reference, so going there from the source and back to the
  // target gives source minus target. Shifts of -8 and 0 give -8, or 8 when the flag is false. da
  // and df stay target minus source in both cases.
  double dX = s.DX() - t.DX(), dY = s.DY() - t.DY(), dZ = s.DZ() - t.DZ();
  if (!sourceMinusTarget) {
    dX = -dX;
    dY = -dY;
    dZ = -dZ;
  }
  const double w = 1.0 - e2 * sinPhi * sinPhi;
  // n is the radius of curvature across the meridian and m the one along it. At the equator w = 1,
  // so n = a and m = a (1 - e2); at a pole both equal a / sqrt(1 - e2).
  const double n = a / std::sqrt(w);
  const double m = a * (1.0 - e2) / (w * std::sqrt(w));
  // The bracket is a northward length; dividing by the meridian radius at height h turns it into
  // an angle.
  const double dPhi = (-dX * sinPhi * cosLambda - dY * sinPhi * sinLambda + dZ * cosPhi +
                       da * e2 * n * sinPhi * cosPhi / a + df * (m / (1.0 - f) + n * (1.0 - f)) * sinPhi * cosPhi) /
                      (m + h);
  // An eastward length divided by the radius of the parallel, which shrinks with cosPhi, so the
  // same shift gives a larger angle nearer the poles.
  const double dLambda = (-dX * sinLambda + dY * cosLambda) / ((n + h) * cosPhi);
  const double dH = dX * cosPhi * cosLambda + dY * cosPhi * sinLambda + dZ * sinPhi - da * std::sqrt(w) +
                    df * (1.0 - f) * n * sinPhi * sinPhi;
  outHeight = h + dH;
  // The longitude is not brought back into a fixed range after the shift. The height is returned
  // through outHeight, not in the third coordinate.
  return Spherical(phi + dPhi, lambda + dLambda, 0.0);
}

}  // namespace

Spherical ConvertDatum2(const Spherical& point, double height, const Datum& from, const Datum& to,
                        double& convertedHeight) {
  return Molodensky(point, height, from, to, convertedHeight, true);
}

// Differs from ConvertDatum2 only in the sign of the three shifts.
Spherical ConvertDatum2Orig(const Spherical& point, double height, const Datum& from, const Datum& to,
                            double& convertedHeight) {
  return Molodensky(point, height, from, to, convertedHeight, false);
}

// ---- self-tests

namespace DatumTesting {

// Prints the table for reading and checks nothing; it fails only if a call throws.
void LoadedDatumsTest() {
  const Table& t = EnsureTable();
  for (const auto& e : t.ellipsoids.ordered) std::printf("Ellipsoid: %s\n", e->Name().c_str());
  for (const auto& d : t.datums.ordered) {
    std::printf("Datum: %s\n", d->DatumName().c_str());
    std::vector<UTF8String> transforms;
    GetAllTransformsOfDatum(d->DatumName(), transforms);
    for (const UTF8String& name : transforms) std::printf("   Transform: %s\n", name.c_str());
  }
}

void TestFindMatchingDatum() {
  const Datum kalianpur{GeodeticDatum(UTF8String("Kalianpur 1975"))};
  TEST_EXPECT(FindGeodeticDatum(kalianpur.Get()).Units() == "Kalianpur 1975");
  TEST_EXPECT(FindEllipsoid(kalianpur.Get()).Units() == "Everest 1830 (1975 Definition)");
  const std::pair<UTF8String, UTF8String> names = FindGeodeticTransform(Datum(UTF8String("Kalianpur 1975::Molodensky")));
  TEST_EXPECT(names.first == UTF8String("Kalianpur 1975"));
  TEST_EXPECT(names.second == UTF8String("Molodensky"));
}

void TestConvertDatum() {
  // Runs the same point through both sign conventions, ConvertDatum2Orig first, and prints degrees
  // and height for comparison.
  for (int pass = 0; pass < 2; ++pass) {
    const Datum from{GeodeticTransform(UTF8String("North American Datum 1927"), UTF8String("USA Mean Molodensky"))};
    const Datum to{GeodeticDatum(UTF8String("WGS 84"))};
    const Spherical point(30.0 * vrm::pi / 180.0, -100.0 * vrm::pi / 180.0, 0.0);
    double height = 0.0;
    const Spherical result = pass == 0 ? ConvertDatum2Orig(point, 232.0, from, to, height)
                                       : ConvertDatum2(point, 232.0, from, to, height);
    std::printf("%.13f %.13f %.13f\n", result.phi * 180.0 / vrm::pi, result.lambda * 180.0 / vrm::pi, height);
  }
}

}  // namespace DatumTesting

namespace {

// The constructor of the static object below does the registration before main uses it, linking
// "Datum" to its stream factory and adding the self-tests. It makes no look-up, so it does not
// trigger the table build.
struct RegisterDatum {
  RegisterDatum() {
    IPersistable::RegisterPersistableObjectClass(ClassID("Datum"), &RPOC_Datum::Factory);
    TestCollector::RegisterTestFunction("LoadedDatumsTest", &DatumTesting::LoadedDatumsTest);
    TestCollector::RegisterTestFunction("TestFindMatchingDatum", &DatumTesting::TestFindMatchingDatum);
    TestCollector::RegisterTestFunction("TestConvertDatum", &DatumTesting::TestConvertDatum);
  }
} sRegisterDatum;

}  // namespace
