// The sinusoidal-Mollweide joint by Newton iteration on the auxiliary angle.
#include "SinusoidalMollweide.h"

#include <cmath>

#include "VrmBase.h"

std::pair<double, double> SinusoidalMollweideJoint() {
  // Parallels have length cos(phi) (sinusoidal) and k cos(theta) (Mollweide), with
  // 2 theta + sin 2 theta = pi sin phi.
  const double k = 2 * std::sqrt(2.0) / vrm::pi;
  double theta = 0.5705354809;
  double lastStep = HUGE_VAL;
  for (int i = 0; i < 100; ++i) {
    const double sinPhi = (2 * theta + std::sin(2 * theta)) / vrm::pi;
    const double cosPhi = std::sqrt(1 - sinPhi * sinPhi);
    const double f = cosPhi - k * std::cos(theta);
    const double dPhi = 4 * std::cos(theta) * std::cos(theta) / (vrm::pi * cosPhi);
    const double df = -sinPhi * dPhi + k * std::sin(theta);
    const double step = f / df;
    if (!(std::fabs(step) < lastStep)) break;
    theta -= step;
    lastStep = std::fabs(step);
  }
  const double phi = std::asin((2 * theta + std::sin(2 * theta)) / vrm::pi);
  return {phi, std::sqrt(2.0) * std::sin(theta)};
}
