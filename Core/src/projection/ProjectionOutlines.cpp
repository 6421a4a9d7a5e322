/*
 * Traces the edge of a map by running meridians and parallels through a projection's forward
 * transformation, and finds the spin that shows north upright at a centre. Each outline function
 * lists its arcs in drawing order, so that every arc starts where the last one ended on the plane,
 * and OutlinePath joins them into one path. SeekProjectionCenter estimates a spin from small steps
 * around the centre, refines it with Root over the seeker, and checks the answer by calling the
 * seeker again. Angles are in radians throughout.
 */
#include "ProjectionOutlines.h"

#include <cmath>

#include "BoundingPlaneCurves.h"
#include "IPlanePath.h"
#include "SphericalTransform.h"
#include "Transcendental.h"

namespace {

using BoundingPlaneCurves::NewMeridian;
using BoundingPlaneCurves::NewParallel;
// Longitudes pi and -pi name the same meridian, so the east edge stops just short of pi to stay
// distinct from the west edge.
constexpr double kNorth = vrm::piHalf, kSouth = -vrm::piHalf, kWest = -vrm::pi, kEast = vrm::pi - kOutlineEdge;
constexpr auto kEastward = BoundingPlaneCurves::East, kWestward = BoundingPlaneCurves::West;

}  // namespace

PlanePathListPtr OutlinePath(const std::vector<BoundingPlaneCurves::CurvePtr>& curves) {
  const std::shared_ptr<IPlanePath::IWritable> path = IPlanePath::NewWritable();
  for (const auto& c : curves) path->Add(c);
  path->EndPath();
  return IPlanePath::ConvertToReadable(std::make_shared<const std::vector<std::shared_ptr<IPlanePath::IWritable>>>(1, path));
}

PlanePathListPtr GetCylindricPath(const ForwardTransformation* f) {
  return OutlinePath({NewMeridian(f, kWest, kSouth, kNorth), NewParallel(f, kNorth, kWest, kEast, kEastward),
                  NewMeridian(f, kEast, kNorth, kSouth), NewParallel(f, kSouth, kEast, kWest, kWestward)});
}

// There are no arcs along the poles, so the two meridians join when each pole maps to a single
// point.
PlanePathListPtr GetPseudocylindricPath(const ForwardTransformation* f) {
  return OutlinePath({NewMeridian(f, kWest, kSouth, kNorth), NewMeridian(f, kEast, kNorth, kSouth)});
}

// The north pole is taken as a point, where the two meridians meet, and the south pole as an arc
// that closes the path.
PlanePathListPtr GetConicPath(const ForwardTransformation* f) {
  return OutlinePath({NewMeridian(f, kWest, kSouth, kNorth), NewMeridian(f, kEast, kNorth, kSouth),
                  NewParallel(f, kSouth, kEast, kWest, kWestward)});
}

PlanePathListPtr GetInvertedConicPath(const ForwardTransformation* f) {
  const double south = -90 * vrm::toRadians, north = 90 * vrm::toRadians, west = -180 * vrm::toRadians,
               east = 180 * vrm::toRadians;
  return OutlinePath({NewMeridian(f, west, south, north), NewParallel(f, north, west, east, kEastward),
                  NewMeridian(f, vrm::pi - kInvertedConicEdge, north, south)});
}

// One full turn along the south pole's parallel closes on itself without any meridian.
PlanePathListPtr GetAzimuthalPath(const ForwardTransformation* f) {
  return OutlinePath({NewParallel(f, kSouth, vrm::pi, -vrm::pi, kWestward)});
}

double ProjectionCenterSeeker::operator()(double spin) const {
  const ProjectionCenter upright(vrm::Latitude(fCenter.phi), vrm::Longitude(fCenter.lambda), vrm::Radians(0));
  const ProjectionCenter turned(vrm::Latitude(fCenter.phi), vrm::Longitude(fCenter.lambda), vrm::Radians(spin));
  const CoordinateRotation rotation(upright, turned);
  // The probe lies 1e-4 north of the centre. Within that distance of the north pole it would pass
  // latitude pi/2, so it is taken to the south instead.
  const bool south = fCenter.phi + 1e-4 > vrm::piHalf;
  const SphericalCycle probe(south ? fCenter.phi - 1e-4 : fCenter.phi + 1e-4, fCenter.lambda, 0, 0);
  Vector2 p = (*fBase)(rotation(probe));
  if (south) p.y = -p.y;
  // The +y axis has the angle pi/2, so an image straight above the origin gives a deviation of 0.
  return vrm::Atan2(p.y, p.x) - vrm::piHalf;
}

ProjectionCenter SeekProjectionCenter(const ProjectionCenterSeeker& seeker) {
  const Spherical c = seeker.Center();
  const ForwardTransformation& f = *seeker.Base();
  double north = std::min(c.phi + 1e-4, vrm::piHalf);
  // Near a pole both ends shift together, so the step stays 2e-4 long: at latitude pi/2 it runs
  // from pi/2 - 2e-4 to pi/2.
  double south = c.phi + 1e-4 > vrm::piHalf ? vrm::piHalf - 2e-4 : c.phi - 1e-4;
  if (south < -vrm::piHalf) {
    south = -vrm::piHalf;
    north = -vrm::piHalf + 2e-4;
  }
  const Vector2 southImage = f(SphericalCycle(south, c.lambda));
  const Vector2 meridian = f(SphericalCycle(north, c.lambda)) - southImage;
  const double a1 = std::atan2(meridian.y, meridian.x);
  const Vector2 westImage = f(SphericalCycle(Normalize(Spherical(c.phi, c.lambda - 1e-4)), 0));
  const Vector2 parallel = f(SphericalCycle(Normalize(Spherical(c.phi, c.lambda + 1e-4)), 0)) - westImage;
  const double a2 = std::atan2(parallel.y, parallel.x);
  // For an upright image a1 is pi/2 and a2 is 0, which gives g = 0.
  double g = (a1 - vrm::piHalf) - (a1 - a2 - vrm::piHalf);
  // Within a few turns: both angles come from atan2.
  while (g < -vrm::pi) g += vrm::twoPi;
  while (g >= vrm::pi) g -= vrm::twoPi;
  g = -g;
  double spin = Root(-vrm::pi, g, vrm::pi, 1e-7, seeker, vrm::Nan, vrm::Nan);
  // Root answers its best guess where there is no zero.
  if (!(std::fabs(seeker(spin)) <= 1e-6)) spin = vrm::Nan;
  // The seeker's spin is negated for the centre. A NaN passes through the negation and marks the
  // failure.
  return ProjectionCenter(vrm::Latitude(c.phi), vrm::Longitude(c.lambda), vrm::Radians(-spin));
}
