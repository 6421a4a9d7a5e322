/*
 * Turns end points given as angles into a start and a signed span, then maps a unit parameter
 * linearly onto that span to get a point for the forward transformation to project. Parallels
 * settle their direction once, in the constructor, through UnwrapLongitude, so evaluation needs
 * only the sign of the span. Longitudes leave the unwrapped range through WrapLongitude before
 * they are projected. The factory functions hand the curves out as shared pointers to the common
 * curve interface.
 */
#include "BoundingPlaneCurves.h"

#include <cmath>

#include "Coordinates.h"

namespace BoundingPlaneCurves {

namespace {

// `to` moved up by whole turns until it exceeds `from`, in one step.
double Above(double from, double to) {
  if (!std::isfinite(from) || !std::isfinite(to)) return vrm::Nan;
  if (from >= to) {
    // Equal longitudes gain a whole turn, so a parallel from a meridian back to itself is a full
    // circle, not an empty arc. From 3 to -3 the quotient 6 / 2pi floors to 0, one turn is added
    // and the end becomes about 3.283.
    to += vrm::twoPi * (std::floor((from - to) / vrm::twoPi) + 1);
    // Rounding in the sum can still leave the end at or below the start.
    if (from >= to) to += vrm::twoPi;
  }
  return to;
}

}  // namespace

double UnwrapLongitude(double from, double to, Directions direction) {
  if (direction == East) return Above(from, to);
  // West is east mirrored: from 1 to 2 becomes -1 to -2, which is raised to about 4.283 and
  // negated, a span of about -5.283.
  return -Above(-from, -to);
}

Parallel::Parallel(const ForwardTransformation* f, double phi, double from, double to, Directions direction)
    : fF(f), fPhi(phi), fFrom(from) {
  const double end = UnwrapLongitude(from, to, direction);
  fSpan = end - from;
  fTo = WrapLongitude(end);
}

SphericalCycle Parallel::ParameterToPoint(UnitParameter t) const {
  // At 1 the stored end is returned, because start plus span may round to a neighbouring value.
  return SphericalCycle(fPhi, double(t) == 1 ? fTo : WrapLongitude(fFrom + double(t) * fSpan), 0, 0);
}

TransformedParallel::TransformedParallel(const ForwardTransformation* f, double phi, double from, double to,
                                         Directions direction, SphericalTransformPtr s)
    : fF(f), fPhi(phi), fFrom(from), fTransform(std::move(s)) {
  const double end = UnwrapLongitude(from, to, direction);
  fSpan = end - from;
  // No end is stored here, so the span itself is shifted by one floating-point step when start
  // plus span misses the end.
  if (from + fSpan > end)
    fSpan = vrm::Pred(fSpan);
  else if (from + fSpan < end)
    fSpan = vrm::Succ(fSpan);
}

SphericalCycle TransformedParallel::ParameterToPoint(UnitParameter t) const {
  return SphericalCycle(fPhi, WrapLongitude(fFrom + double(t) * fSpan), 0, 0);
}

Geodesic::Geodesic(const ForwardTransformation* f, const SphericalCycle& a, const SphericalCycle& b)
    : fF(f), fGeodesic(NewGeodesic(a, b, Moduli(0.0, 1.0))) {}

Vector2 Geodesic::FImpl(UnitParameter t) const {
  // The parameter becomes a distance along the geodesic first, which is what CoordinateAt is
  // given.
  const Spherical p = fGeodesic->CoordinateAt(fGeodesic->Distance(UnitInterval(double(t))));
  return (*fF)(SphericalCycle(p, 0));
}

CurvePtr NewMeridian(const ForwardTransformation* f, vrm::Longitude lambda, vrm::Latitude from, vrm::Latitude to) {
  return std::make_shared<Meridian>(f, double(lambda), double(from), double(to));
}

CurvePtr NewParallel(const ForwardTransformation* f, vrm::Latitude phi, vrm::Longitude from, vrm::Longitude to,
                     Directions direction) {
  return std::make_shared<Parallel>(f, double(phi), double(from), double(to), direction);
}

CurvePtr NewTransformedMeridian(const ForwardTransformation* f, vrm::Longitude lambda, vrm::Latitude from,
                                vrm::Latitude to, SphericalTransformPtr s) {
  return std::make_shared<TransformedMeridian>(f, double(lambda), double(from), double(to), std::move(s));
}

CurvePtr NewTransformedParallel(const ForwardTransformation* f, vrm::Latitude phi, vrm::Longitude from,
                                vrm::Longitude to, Directions direction, SphericalTransformPtr s) {
  return std::make_shared<TransformedParallel>(f, double(phi), double(from), double(to), direction, std::move(s));
}

CurvePtr NewGreatCirclePath(const ForwardTransformation* f, const SphericalCycle& a, const SphericalCycle& b) {
  return std::make_shared<Geodesic>(f, a, b);
}

CurvePtr NewSmallCirclePath(const ForwardTransformation* f, const SphericalCycle& start, const SphericalCycle& middle,
                            const SphericalCycle& end) {
  return std::make_shared<SmallCircleCurve>(f, start, middle, end);
}

Directions FindDirection(vrm::Longitude from, vrm::Longitude via, vrm::Longitude to) {
  const double f = double(from), upTo = Above(f, double(to)), upVia = Above(f, double(via));
  // Values equal to `from` stay where they are.
  const double t = double(to) >= f ? double(to) : upTo, v = double(via) >= f ? double(via) : upVia;
  // From 3 via -3 to -2.5, the unwrapped values are about 3.283 and 3.783, so the end lies beyond
  // the via point and the direction is east. A tie or a NaN fails the comparison and gives west.
  return t > v ? East : West;
}

}  // namespace BoundingPlaneCurves
