#pragma once
// One sample of a plane curve: its parameter and its point.
#include <list>
#include <memory>
#include <vector>

#include "Coordinates.h"
#include "IntRange.h"

struct ParameterVector {
  IntRange<double, 0, Clusive, 1, Clusive> t;
  Vector2 point;

  ParameterVector() : t(0.0) {}
  ParameterVector(IntRange<double, 0, Clusive, 1, Clusive> ti, Vector2 p) : t(ti), point(p) {}
  bool IsNan() const { return point.IsNan(); }
  bool operator==(const ParameterVector& o) const { return t.Value() == o.t.Value() && point == o.point; }
  bool operator!=(const ParameterVector& o) const { return !(*this == o); }
};

// A run of samples in increasing t, and the runs of one curve in curve order.
typedef std::list<ParameterVector> ParameterVectorList;
typedef std::shared_ptr<ParameterVectorList> ParameterVectorListPtr;
typedef std::list<ParameterVectorListPtr> ParameterVectorListArray;
