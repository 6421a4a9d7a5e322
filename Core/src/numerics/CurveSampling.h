#pragma once
// Sampling of parametric curves into runs of samples about one device unit apart,
// cut where the curve is undefined, and reduced to the crossings of the unit grid.
#include <iosfwd>
#include <memory>
#include <vector>

#include "ParameterVector.h"
#include "ParametricCurve.h"

// Samples the curve over [0, 1] into runs appended to `runs` (callers pass an empty
// list), then reduces every run to its end points and its grid-line crossings.
void PopulateParameterVectorList(ParameterVectorListArray& runs, const IParametricCurve& curve);

// Makes sure the run's stretch from t0 to t1 begins with samples at t0, t0 + h and
// t0 + 2h (h the smaller of (t1 - t0)/3 and 0.01) and ends with one at t1.
void InitializePoints(ParameterVectorList& run, const IParametricCurve& curve, UnitParameter t0, UnitParameter t1);

// Moves `split` and every sample after it into a new run behind `position`; when the
// split sample is undefined, the old run is refined up to where the curve ends.
// On return position, first and last refer to the new run.
void SplitPointList(ParameterVectorListArray& runs, ParameterVectorListArray::iterator& position,
                    ParameterVectorList& run, const IParametricCurve& curve, ParameterVectorList::iterator& first,
                    ParameterVectorList::iterator& last, ParameterVectorList::iterator current,
                    ParameterVectorList::iterator split);

typedef std::vector<Vector2> PointArray;
typedef std::shared_ptr<const PointArray> PointArrayPtr;
typedef std::vector<ParameterVector> ParameterVectorArray;

// One cleaned point array per run that keeps any point.
std::shared_ptr<std::vector<PointArrayPtr>> PointArrayifyParameterVectorListArray(const ParameterVectorListArray& runs);
// One cleaned sample vector per run that keeps any sample.
std::shared_ptr<std::vector<std::shared_ptr<const ParameterVectorArray>>> ArrayifyParameterVectorListArray(
    const ParameterVectorListArray& runs);
// The samples' points, undefined ones included.
std::shared_ptr<PointArray> ParameterVectorArrayToPointArray(const ParameterVectorArray& samples);

std::ostream& operator<<(std::ostream& os, const ParameterVector& v);
std::ostream& operator<<(std::ostream& os, const ParameterVectorList& run);
std::ostream& operator<<(std::ostream& os, const ParameterVectorListArray& runs);
std::ostream& operator<<(std::ostream& os, const std::vector<PointArrayPtr>& arrays);
