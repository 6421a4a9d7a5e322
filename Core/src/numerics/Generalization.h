#pragma once
// Simplification of map lines for display: Douglas-Peucker and
// Visvalingam-Whyatt mark which points survive a tolerance.
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "Coordinates.h"

namespace Generalization {

// How vector line work is simplified; held in 32 bits, stored in 16.
enum Kinds : uint32_t { kNone = 0, kDouglasPeucker = 1, kVisvalingamWhyatt = 2 };

// The effective area of b between its neighbours a and c.
class AreaFunction {
 public:
  virtual ~AreaFunction() {}
  virtual double operator()(const Vector2& a, const Vector2& b, const Vector2& c) const = 0;
};

// The area of the triangle (a, b, c).
class SimpleArea : public AreaFunction {
 public:
  double operator()(const Vector2& a, const Vector2& b, const Vector2& c) const override;
};

// keep is resized to the point count; points within tolerance of their chords are not marked.
void DouglasPeucker(const std::vector<Vector2>& points, std::vector<bool>& keep, double tolerance);
// keep is resized to the point count (new entries true); points of least effective area go first.
void VisvalingamWhyatt(const std::vector<Vector2>& points, std::vector<bool>& keep, double tolerance);

// The vertices of a path, linked in order, with the vertex of least effective area always at hand.
class VManager {
 public:
  static const unsigned none = ~0u;

  VManager(const std::vector<Vector2>& points, const AreaFunction& area);
  void Unlink(unsigned index);
  bool Use(std::size_t index) const;
  // Unlinks vertices while the least effective area is below threshold.
  void Generalize(double threshold);

  bool Closed() const { return closed; }
  std::size_t ElementCount() const { return elements.size(); }

 private:
  typedef std::multimap<double, unsigned> AreaMap;
  struct ListElem {
    Vector2 point;
    AreaMap::iterator entry;
    unsigned prev, next;
  };

  void Enter(unsigned i);
  void Remove(unsigned i);

  bool closed;
  const AreaFunction& area;
  std::vector<ListElem> elements;
  AreaMap byArea;
};

}  // namespace Generalization
