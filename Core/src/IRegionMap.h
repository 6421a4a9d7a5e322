#pragma once
// Region maps: which points of the sphere lie in a region. For now a map answers
// its inside test from the user path that bounds the region.
#include <memory>

#include "Coordinates.h"

class UserPath;

namespace IRegionMap {

class Map {
 public:
  virtual ~Map() = default;
  bool Inside(const Spherical& p) const { return InsideImpl(p); }

 protected:
  virtual bool InsideImpl(const Spherical& p) const = 0;
};

std::shared_ptr<Map> New(std::shared_ptr<const UserPath> path);

}  // namespace IRegionMap
