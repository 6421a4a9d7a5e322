#pragma once
// The Mollweide auxiliary angle as the forwards computed it before their steps were turned:
// Newton's rule on fresh sin 2 theta and cos 2 theta, the oracle of the faster forms.

#include <cmath>

#include "Pseudocylindrics.h"

namespace pseudocylindrics {

// 2 theta + sin 2 theta = pi sin phi, with f' = 4 cos^2 theta; the poles are theta = phi.
inline double MollweideTheta(double phi, double tolerance) {
  if (std::fabs(phi) == vrm::piHalf) return phi;
  const double target = vrm::pi * vrm::Sin(phi);
  return NewtonRule(MollweideStart(phi, target), tolerance, [target](double theta) {
    double s2, c2;
    vrm::SinCos(2 * theta, &s2, &c2);
    // 4 cos^2 theta = 2 + 2 cos 2 theta, which cancels only toward the poles.
    double slope;
    if (c2 > -0.5) {
      slope = 2 + 2 * c2;
    } else {
      const double c = vrm::Cos(theta);
      slope = 4 * c * c;
    }
    return (2 * theta + s2 - target) / slope;
  });
}

}  // namespace pseudocylindrics
