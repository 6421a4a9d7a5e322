#pragma once
// The elliptic modulus pair of an ellipsoid: the modulus k (its first eccentricity)
// and the complement k' = sqrt(1 - k^2) (its b/a). k = 0 is the sphere.

struct Moduli {
  double k = 0;
  double kp = 1;

  Moduli() = default;
  Moduli(double modulus, double complement) : k(modulus), kp(complement) {}
};
