#pragma once
// Boundary specifications: the few settings (in degrees) that say which part
// of the sphere a map shows, stored and compared as values; the region itself
// is built from them on demand.
#include <memory>

#include "Coordinates.h"
#include "IPersistable.h"
#include "UTFString.h"
#include "UserPath.h"
#include "VrmBase.h"

class SphericalTransform;
class CoordinateRotation;

class UserPathSpec : public IPersistable {
 public:
  virtual std::shared_ptr<UserPathSpec> Clone() const = 0;
  virtual std::shared_ptr<UserPath> GetUserPath() const = 0;
  // The region carried through the transform.
  virtual std::shared_ptr<UserPath> GetUserPath(const SphericalTransform& transform) const;
  // False for specifications of different classes.
  virtual bool operator==(const UserPathSpec& o) const = 0;
  bool operator!=(const UserPathSpec& o) const { return !(*this == o); }
  // The concrete class's name; empty for a class other than the five.
  UTF8String ClassName() const;
  ClassID GetClassID() const override { return ClassID(ClassName().Units()); }
};

class GlobalUserPathSpec : public UserPathSpec {
 public:
  GlobalUserPathSpec() = default;
  explicit GlobalUserPathSpec(PersistIStream& is);
  static const char* ClassName() { return "GlobalUserPathSpec"; }
  void PersistToImpl(PersistOStream& os) const override;
  std::shared_ptr<UserPathSpec> Clone() const override;
  std::shared_ptr<UserPath> GetUserPath() const override;
  std::shared_ptr<UserPath> GetUserPath(const SphericalTransform&) const override { return GetUserPath(); }
  bool operator==(const UserPathSpec& o) const override;
};

class NullUserPathSpec : public UserPathSpec {
 public:
  NullUserPathSpec() = default;
  explicit NullUserPathSpec(PersistIStream& is);
  static const char* ClassName() { return "NullUserPathSpec"; }
  void PersistToImpl(PersistOStream& os) const override;
  std::shared_ptr<UserPathSpec> Clone() const override;
  std::shared_ptr<UserPath> GetUserPath() const override;
  std::shared_ptr<UserPath> GetUserPath(const SphericalTransform&) const override { return GetUserPath(); }
  bool operator==(const UserPathSpec& o) const override;
};

// The box from south to north, running east from west; west equal to east
// means all longitudes.
class CornersUserPathSpec : public UserPathSpec {
 public:
  CornersUserPathSpec(vrm::DegreesLatitude north, vrm::DegreesLatitude south, vrm::DegreesLongitude west,
                      vrm::DegreesLongitude east)
      : fSouth(south), fWest(west), fNorth(north), fEast(east) {}
  explicit CornersUserPathSpec(PersistIStream& is);
  static const char* ClassName() { return "CornersUserPathSpec"; }
  void PersistToImpl(PersistOStream& os) const override;
  std::shared_ptr<UserPathSpec> Clone() const override;
  std::shared_ptr<UserPath> GetUserPath() const override;
  using UserPathSpec::GetUserPath;
  bool operator==(const UserPathSpec& o) const override;

  vrm::DegreesLatitude North() const { return fNorth; }
  vrm::DegreesLatitude South() const { return fSouth; }
  vrm::DegreesLongitude West() const { return fWest; }
  vrm::DegreesLongitude East() const { return fEast; }

 private:
  vrm::DegreesLatitude fSouth;
  vrm::DegreesLongitude fWest;
  vrm::DegreesLatitude fNorth;
  vrm::DegreesLongitude fEast;
};

// The cap of an angular radius about a centre.
class SmallCircleUserPathSpec : public UserPathSpec {
 public:
  SmallCircleUserPathSpec(const SphericalDegrees& center, vrm::Degrees radius) : fCenter(center), fRadius(radius) {}
  explicit SmallCircleUserPathSpec(PersistIStream& is);
  static const char* ClassName() { return "SmallCircleUserPathSpec"; }
  void PersistToImpl(PersistOStream& os) const override;
  std::shared_ptr<UserPathSpec> Clone() const override;
  std::shared_ptr<UserPath> GetUserPath() const override;
  using UserPathSpec::GetUserPath;
  bool operator==(const UserPathSpec& o) const override;

  const SphericalDegrees& Center() const { return fCenter; }
  vrm::Degrees Radius() const { return fRadius; }

 private:
  SphericalDegrees fCenter;
  vrm::Degrees fRadius;
};

// A free boundary as boundary XML; any text is accepted until its region is asked for.
class XMLUserPathSpec : public UserPathSpec {
 public:
  explicit XMLUserPathSpec(const UTF8String& xml) : fXML(xml) {}
  explicit XMLUserPathSpec(PersistIStream& is);
  static const char* ClassName() { return "XMLUserPathSpec"; }
  void PersistToImpl(PersistOStream& os) const override;
  std::shared_ptr<UserPathSpec> Clone() const override;
  std::shared_ptr<UserPath> GetUserPath() const override;
  using UserPathSpec::GetUserPath;
  bool operator==(const UserPathSpec& o) const override;

  const UTF8String& XML() const { return fXML; }

 private:
  UTF8String fXML;
};

// The middle of the box edge that runs east from west to east; NaN for a NaN end.
vrm::DegreesLongitude LongitudeAverage(vrm::DegreesLongitude west, vrm::DegreesLongitude east);

// A box given in the rotated frame, as a specification in geographic
// coordinates; with outside, everything but the box.
std::shared_ptr<UserPathSpec> RotatedCornersSpec(vrm::DegreesLatitude north, vrm::DegreesLatitude south,
                                                 vrm::DegreesLongitude west, vrm::DegreesLongitude east,
                                                 const CoordinateRotation& rotation, bool outside);
