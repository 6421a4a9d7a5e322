#pragma once
// The five standard outlines of projections in their normal position, traced
// through the projection's own forward transformation, and the centre seeker.
#include <vector>

#include "BoundingPlaneCurves.h"
#include "IProjection.h"
#include "NumericalMethods.h"

// Edge offsets of the eastern meridian: pi - 2^-50, and pi - 2^-51 for the inverted conic.
constexpr double kOutlineEdge = 8 * vrm::granularity;
constexpr double kInvertedConicEdge = 4 * vrm::granularity;

// One path of the curves, in order, as an outline; IPlanePath::Error when two do not join.
PlanePathListPtr OutlinePath(const std::vector<BoundingPlaneCurves::CurvePtr>& curves);

// Each answers one closed path; the transformation must outlive it.
PlanePathListPtr GetCylindricPath(const ForwardTransformation* f);
PlanePathListPtr GetPseudocylindricPath(const ForwardTransformation* f);
PlanePathListPtr GetConicPath(const ForwardTransformation* f);
PlanePathListPtr GetInvertedConicPath(const ForwardTransformation* f);
PlanePathListPtr GetAzimuthalPath(const ForwardTransformation* f);

// The deviation of north from the plane's +y axis at a centre, as a function of the spin.
class ProjectionCenterSeeker : public ScalarFunction {
 public:
  // The base must outlive the seeker.
  ProjectionCenterSeeker(const ForwardTransformation* base, const Spherical& center) : fBase(base), fCenter(center) {}
  double operator()(double spin) const override;
  const Spherical& Center() const { return fCenter; }
  const ForwardTransformation* Base() const { return fBase; }

 private:
  const ForwardTransformation* fBase;
  Spherical fCenter;
};

// The seeker's centre with the spin that shows north up; the spin is NaN when no
// spin brings the deviation within 1e-6.
ProjectionCenter SeekProjectionCenter(const ProjectionCenterSeeker& seeker);
