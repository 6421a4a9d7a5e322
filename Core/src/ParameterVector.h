#pragma once
// One sample of a plane curve: its parameter and its point.
#include "Coordinates.h"
#include "IntRange.h"

struct ParameterVector {
  UnitInterval t;
  Vector2 point;

  ParameterVector() : t(0.0), point() {}
  ParameterVector(UnitInterval it, const Vector2& ipoint) : t(it), point(ipoint) {}
  ParameterVector(UnitInterval it, double x, double y) : t(it), point(x, y) {}

  bool operator==(const ParameterVector& p) const { return double(t) == double(p.t) && point == p.point; }
  bool operator!=(const ParameterVector& p) const { return !(*this == p); }
};
