#pragma once
// Region maps: which points of the sphere lie in a region. For now a map answers
// its inside test from the user path that bounds the region.
#include <cstdint>
#include <memory>

#include "Coordinates.h"

class UserPath;

namespace IRegionMap {

// The class of a pixel or point; bit 1 is set for the classes that may show something.
enum class Terior : uint8_t { Unknown = 0, Exterior = 1, Interior = 2, Edge = 3 };

class Map {
 public:
  virtual ~Map() = default;
  bool Inside(const Spherical& p) const { return InsideImpl(p); }

 protected:
  virtual bool InsideImpl(const Spherical& p) const = 0;
};

std::shared_ptr<Map> New(std::shared_ptr<const UserPath> path);

}  // namespace IRegionMap
