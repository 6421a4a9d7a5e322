/*
 * Compares the rhumb-line distance, bearing and end point with GeographicLib on random WGS84
 * pairs. Deviations are printed, not asserted: the first eight bad cases, then the worst values.
 */
#include <gtest/gtest.h>
#include <GeographicLib/Rhumb.hpp>
#include <cmath>
#include <random>
#include "Rhumbs.h"

namespace {
const double kA = 6378137, kF = 1 / 298.257223563;
Moduli Wgs84() { Moduli m(std::sqrt(kF * (2 - kF)), 1 - kF); m.Rectify(); return m; }
double Deg(double r) { return r * vrm::toDegrees; }
Spherical P(double lat, double lon) { return Spherical(lat * vrm::toRadians, lon * vrm::toRadians); }
}

TEST(RhumbExplore, Grid) {
  const GeographicLib::Rhumb ref(kA, kF);
  // The fixed seed repeats the same pairs on each run.
  std::mt19937 rng(1);
  std::uniform_real_distribution<double> u(0, 1);
  double worstD = 0, worstA = 0, worstP = 0; int bad = 0;
  for (int i = 0; i < 3000; ++i) {
    double la1 = u(rng) * 170 - 85, la2 = u(rng) * 170 - 85, lo2 = u(rng) * 360 - 180;
    // Near-equal latitudes are skipped, as the general rhumb formula tends to 0/0 there.
    if (std::fabs(la1 - la2) < 0.5) continue;
    double s12, a12;
    ref.Inverse(la1, 0, la2, lo2, s12, a12);
    EllipsoidalUnits d; vrm::Radians b;
    DistanceAndBearing(P(la1, 0), P(la2, lo2), d, b, Wgs84());
    // Distances are in units of the semi-major axis, so kA turns them into metres.
    double eD = std::fabs(d * kA - s12), eA = std::fabs(WrapLongitude(b - a12 * vrm::toRadians));
    double la3, lo3;
    ref.Direct(la1, 0, a12, s12, la3, lo3);
    Spherical p = RhumbCoordinateAt(P(la1, 0), EllipsoidalUnits(s12 / kA), a12 * vrm::toRadians, Wgs84());
    double eP = std::hypot(Deg(p.phi) - la3, WrapLongitudeDegrees(Deg(p.lambda) - lo3) * std::cos(la3 * vrm::toRadians)) * 111000;
    // Written as a negated conjunction so that a NaN error also counts as bad.
    if (!(eD < 1e-3 && eA < 1e-9 && eP < 1e-3)) { if (bad++ < 8) printf("%.10g %.10g %.10g: d %.6f vs %.6f b %.10f vs %.10f p %g\n", la1, la2, lo2, d * kA, s12, Deg(b), a12, eP); }
    worstD = std::max(worstD, eD); worstA = std::max(worstA, eA); worstP = std::max(worstP, eP);
  }
  printf("bad %d worstD %g worstA %g worstP %g\n", bad, worstD, worstA, worstP);
}
