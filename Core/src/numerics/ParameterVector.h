#pragma once
// One sample of a plane curve: its parameter and its point.
#include <list>
#include <memory>
#include <vector>

#include "Coordinates.h"
#include "IntRange.h"

struct ParameterVector {
  UnitInterval t;
  Vector2 point;

  ParameterVector() : t(0.0), point() {}
  ParameterVector(UnitInterval it, const Vector2& ipoint) : t(it), point(ipoint) {}
  ParameterVector(UnitInterval it, double x, double y) : t(it), point(x, y) {}

  bool IsNan() const { return point.IsNan(); }
  bool operator==(const ParameterVector& p) const { return double(t) == double(p.t) && point == p.point; }
  bool operator!=(const ParameterVector& p) const { return !(*this == p); }
};

// A run of samples in increasing t, and the runs of one curve in curve order.
typedef std::list<ParameterVector> ParameterVectorList;
typedef std::shared_ptr<ParameterVectorList> ParameterVectorListPtr;
typedef std::list<ParameterVectorListPtr> ParameterVectorListArray;
