#pragma once
// The standard geographic-range test of projection domains and inverse results.
#include <cmath>

#include "Coordinates.h"

// Latitude in [-pi/2, pi/2], longitude in [-pi, pi], bounds included, a height that is a number.
inline bool InStandardGeographicRange(const Spherical& p) {
  return p.phi >= -vrm::piHalf && p.phi <= vrm::piHalf && p.lambda >= -vrm::pi && p.lambda <= vrm::pi &&
         !std::isnan(p.height);
}

// Rounding can leave an inverse's value just beyond its bound: the image of the +-180 degree
// meridian a longitude just beyond +-pi, a pole's image the sine of a latitude just beyond
// +-1. Within `slack` beyond the bound such a value is the bound.
inline double SnappedWithin(double v, double bound, double slack) {
  const double a = std::fabs(v);
  return a > bound && a <= bound + slack ? std::copysign(bound, v) : v;
}

// The same, and farther out, or NaN, the value lies off the map: NaN.
inline double ClampedWithin(double v, double bound, double slack) {
  v = SnappedWithin(v, bound, slack);
  return std::fabs(v) <= bound ? v : vrm::Nan;
}

// Towards the poles an inverse divides by a vanishing parallel length, which magnifies its
// rounding: a hundredth of a degree from a Mollweide pole the bounding meridian comes back
// 3e-11 beyond pi. Both slacks lie far below any distance a map shows.
inline constexpr double kLongitudeSlack = 1e-10;
inline constexpr double kUnitSlack = 1e-12;

// An inverse's longitude.
inline double InverseLongitude(double lambda) { return ClampedWithin(lambda, vrm::pi, kLongitudeSlack); }

// An inverse's latitude.
inline double InverseLatitude(double phi) { return ClampedWithin(phi, vrm::piHalf, kLongitudeSlack); }

// The sine or cosine an inverse takes the arcsine or arccosine of.
inline double InverseUnit(double s) { return ClampedWithin(s, 1, kUnitSlack); }
