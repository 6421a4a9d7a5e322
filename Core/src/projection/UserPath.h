#pragma once
// Regions on the sphere: a reference point known to lie inside and closed
// rings of small-circle arcs; a point is inside when the segment from the
// reference point to it crosses the rings an even number of times.
#include <memory>
#include <vector>

#include "IPersistable.h"
#include "SmallCirclesPath.h"
#include "VrmBase.h"

class SphericalTransform;

class UserPath : public IPersistable {
 public:
  typedef std::vector<std::shared_ptr<const SmallCirclesPath>> Rings;

  UserPath(const Spherical& insidePoint, Rings rings) : fRings(std::move(rings)), fInsidePoint(insidePoint) {}
  UserPath(const UserPath&) = default;
  UserPath& operator=(const UserPath&) = default;
  explicit UserPath(PersistIStream& is);

  static const char* ClassName() { return "UserPath"; }
  ClassID GetClassID() const override { return ClassID(ClassName()); }
  void PersistToImpl(PersistOStream& os) const override;
  // Shares the rings.
  virtual std::shared_ptr<UserPath> Clone() const;
  // Same inside point and the very same ring objects.
  virtual bool operator==(const UserPath& o) const;
  bool operator!=(const UserPath& o) const { return !(*this == o); }

  bool Inside(const Spherical& q) const;

  const Spherical& InsidePoint() const { return fInsidePoint; }
  const Rings& GetRings() const { return fRings; }

 private:
  Rings fRings;
  Spherical fInsidePoint;
};

std::shared_ptr<UserPath> NullBoundary();
std::shared_ptr<UserPath> GlobalBoundary();
// The box between two parallels and two meridians, running east from west.
std::shared_ptr<UserPath> TrapezoidalBoundary(vrm::Latitude south, vrm::Longitude west, vrm::Latitude north,
                                              vrm::Longitude east);
// One ring of simple paths through the vertices; the caller repeats the first at the end.
std::shared_ptr<UserPath> SimpleBoundary(const std::vector<Spherical>& vertices, const Spherical& insidePoint);
// The region carried through the transform; every ring stays exactly closed.
std::shared_ptr<UserPath> TransformBoundary(const UserPath& path, const SphericalTransform& transform);
