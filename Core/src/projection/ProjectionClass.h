#pragma once
// The centre of a projection's aspect (latitude, longitude and spin about the
// centre, in radians) with its persisted record, and the broad classes that
// registered projections belong to.
#include <cstdint>
#include <memory>
#include <utility>

#include "UTFString.h"
#include "VrmBase.h"

class PersistIStream;
class PersistOStream;

class ProjectionCenter {
 public:
  // All three values NaN.
  ProjectionCenter();
  // Stored as given; nothing is wrapped or checked.
  ProjectionCenter(vrm::Latitude phi, vrm::Longitude lambda, vrm::Radians spin);
  ProjectionCenter(vrm::DegreesLatitude phi, vrm::DegreesLongitude lambda, vrm::Degrees spin);
  // Reads the record that PersistTo writes; only version 3.0.0.1 is accepted.
  explicit ProjectionCenter(PersistIStream& is);
  ProjectionCenter(const ProjectionCenter&) = default;
  ProjectionCenter& operator=(const ProjectionCenter&) = default;
  virtual ~ProjectionCenter() = default;

  static const char* ClassName() { return "ProjectionCenter"; }
  // The class identifier, version 3.0.0.1, then phi, lambda and spin.
  void PersistTo(PersistOStream& os) const;

  // Exact: equal latitudes and spins, and equal longitudes or -pi against +pi.
  // A NaN value makes the centres unequal, so a default centre is unequal to itself.
  virtual bool operator==(const ProjectionCenter& other) const;
  virtual bool operator!=(const ProjectionCenter& other) const { return !operator==(other); }

  virtual void Set(vrm::Latitude phi, vrm::Longitude lambda, vrm::Radians spin);
  virtual void Set(vrm::DegreesLatitude phi, vrm::DegreesLongitude lambda, vrm::Degrees spin);
  virtual void SetCenter(vrm::Latitude phi, vrm::Longitude lambda);
  virtual void SetCenter(vrm::DegreesLatitude phi, vrm::DegreesLongitude lambda);
  virtual void SetSpin(vrm::Radians spin);
  virtual void SetSpin(vrm::Degrees spin);

  virtual std::pair<vrm::Latitude, vrm::Longitude> Center() const { return {fPhi, fLambda}; }
  virtual vrm::Latitude Phi() const { return fPhi; }
  virtual vrm::Longitude Lambda() const { return fLambda; }
  virtual vrm::Radians Spin() const { return fSpin; }

 private:
  double fPhi, fLambda, fSpin;
};

class IProjectionClass {
 public:
  virtual const UTF8String& Name() const = 0;
  virtual bool operator==(const IProjectionClass& other) const = 0;
  virtual ~IProjectionClass() = default;
};

// A class identified by its code; each of the six standard classes has its own.
class StandardClass : public IProjectionClass {
 public:
  enum Codes : uint32_t {
    kCylindric = 0,
    kPseudocylindric = 1,
    kConic = 2,
    kAzimuthal = 3,
    kLenticular = 4,
    kMiscellaneous = 5
  };
  bool operator==(const IProjectionClass& other) const override;
  uint32_t Code() const { return fCode; }

 protected:
  explicit StandardClass(uint32_t code) : fCode(code) {}

 private:
  uint32_t fCode;
};

#define VRM_STANDARD_PROJECTION_CLASS(Name_)            \
  class Name_ : public StandardClass {                  \
   public:                                              \
    Name_() : StandardClass(k##Name_) {}                \
    const UTF8String& Name() const override;            \
  };                                                    \
  std::shared_ptr<const IProjectionClass> New##Name_()

VRM_STANDARD_PROJECTION_CLASS(Cylindric);
VRM_STANDARD_PROJECTION_CLASS(Pseudocylindric);
VRM_STANDARD_PROJECTION_CLASS(Conic);
VRM_STANDARD_PROJECTION_CLASS(Azimuthal);
VRM_STANDARD_PROJECTION_CLASS(Lenticular);
VRM_STANDARD_PROJECTION_CLASS(Miscellaneous);

#undef VRM_STANDARD_PROJECTION_CLASS
