#pragma once
// Region maps: which points of the sphere lie in a region bounded by a user path,
// answered in latitude and longitude from a classified raster.
#include <cstdint>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include "Coordinates.h"
#include "VrmBase.h"

class UserPath;
class SphericalTransform;
template <unsigned bits>
class PixelMap;

namespace IRegionMap {

// The class of a pixel or point; bit 1 is set for the classes that may show something.
enum class Terior : uint8_t { Unknown = 0, Exterior = 1, Interior = 2, Edge = 3 };

class Error : public std::exception {
 public:
  enum Code : uint32_t {
    IllegalPoint = 0,
    CantAllocate = 1,
    UnknownTerior = 2,
    CantFindInterior = 3,
    QueryOutOfBounds = 4,
  };
  explicit Error(uint32_t code) noexcept : fCode(code) {}
  const char* what() const noexcept override;
  uint32_t Code() const noexcept { return fCode; }

 private:
  uint32_t fCode;
};

class Map;

// Walks the interior pixels of a map in row order; dereferencing gives the pixel
// centre's spherical point.
class const_iterator {
 public:
  enum BeginEnd { Begin = 0, End = 1 };
  const_iterator(const Map* map, BeginEnd which);

  SphericalCycle operator*() const;
  // Error QueryOutOfBounds at the end.
  const_iterator& operator++() {
    increment();
    return *this;
  }
  const_iterator operator++(int) {
    const_iterator previous = *this;
    increment();
    return previous;
  }
  bool operator==(const const_iterator& o) const { return fMap == o.fMap && fX == o.fX && fY == o.fY; }
  bool operator!=(const const_iterator& o) const { return !(*this == o); }
  unsigned X() const { return fX; }
  unsigned Y() const { return fY; }

 private:
  void seek_good();
  void increment();

  const Map* fMap;
  unsigned fWidth, fHeight;
  unsigned fX, fY;
};

typedef std::vector<std::pair<vrm::Longitude, vrm::Longitude>> LongitudeIntervals;  // west, east
typedef std::vector<std::pair<vrm::Latitude, vrm::Latitude>> LatitudeIntervals;     // south, north

class Map {
 public:
  virtual ~Map();

  Terior PointTerior(const Spherical& s) const { return PointTeriorImpl(s); }
  bool Inside(const Spherical& s) const { return InsideImpl(s); }
  virtual const PixelMap<2>* GetQueryMap() const = 0;
  // The spherical point of a pixel centre; the failure value where there is none.
  virtual SphericalCycle Lookup(unsigned x, unsigned y) const = 0;
  // The query map's value; x below its width, y below its height.
  virtual Terior PointTerior(unsigned x, unsigned y) const = 0;
  const_iterator begin() const { return beginImpl(); }
  const_iterator end() const { return endImpl(); }
  // Longitude intervals along a parallel, and latitude intervals along a meridian (south to north).
  std::pair<vrm::Latitude, LongitudeIntervals> Ranges(vrm::Latitude phi) const { return RangesImpl(phi); }
  std::pair<vrm::Longitude, LatitudeIntervals> Ranges(vrm::Longitude lambda) const { return RangesImpl(lambda); }

 protected:
  Map();
  virtual Terior PointTeriorImpl(const Spherical& s) const = 0;
  virtual bool InsideImpl(const Spherical& s) const = 0;
  virtual const_iterator beginImpl() const;
  virtual const_iterator endImpl() const;
  virtual std::pair<vrm::Latitude, LongitudeIntervals> RangesImpl(vrm::Latitude phi) const;
  virtual std::pair<vrm::Longitude, LatitudeIntervals> RangesImpl(vrm::Longitude lambda) const;

  std::shared_ptr<const SphericalTransform> fForward, fInverse;

 private:
  // The first pixel in row order whose lookup is valid, and the steps of one row and one column.
  void Start(unsigned& left, unsigned& upper, double& pspan, double& lspan) const;
};

// The region map of a boundary; construction errors pass to the caller.
std::shared_ptr<const Map> New(std::shared_ptr<const UserPath> boundary);

}  // namespace IRegionMap
