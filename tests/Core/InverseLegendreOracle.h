#pragma once
// The inverses of the complex elliptic integrals as they stood before the check of their answer
// changed: the oracle of the faster form.

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "EllipticIntegrals.h"

// The former Newton's steps of the inverses, from the start at the target and before the steps'
// last residual stood in for the check: their answer, and whether the check integrating it again
// passed.
namespace former {

inline void HalfPlane(Complex& s, const Complex& c) {
  if (s.re * c.re + s.im * c.im < 0) {
    const Complex t = s / c;
    s = Complex(0, t.im) * c;
  }
}

inline Complex Folded(Complex s, const Complex& c, const Moduli& moduli, unsigned kind) {
  HalfPlane(s, c);
  const Complex value = ComplexElliptic(s, c, moduli, kind);
  return Complex(value.re, std::fabs(value.im));
}

inline bool CloseTo(const Complex& value, const Complex& target, double relative) {
  return AbsSq(value - target) <= relative * relative * std::max(1.0, AbsSq(target));
}

inline bool Solves(const Complex& t, const Complex& target, const Moduli& moduli, unsigned kind) {
  if (IsNan(t)) return false;
  const Complex c = Complex(1, 0) / Sqrt(Complex(1, 0) + t * t);
  return CloseTo(Folded(t * c, c, moduli, kind), target, 1e-10);
}

inline std::pair<Complex, bool> Newton(const Complex& target, const Moduli& moduli, unsigned kind) {
  const double k2 = moduli.k * moduli.k, kp2 = moduli.kp * moduli.kp;
  auto residual = [&](const Complex& s, const Complex& c) { return Folded(s, c, moduli, kind) - target; };
  auto deltaOfCos = [&](const Complex& c) { return Sqrt(c * c * k2 + Complex(kp2, 0)); };
  auto deltaOfSin = [&](const Complex& s) { return Sqrt(Complex(1, 0) - s * s * k2); };
  auto dPhi = [&](const Complex& r, const Complex& root) { return kind == 2 ? r / root : r * root; };
  Complex phi, s, c;
  int steps = 2;
  if (kind == 2) {
    phi = target;
    steps = 1;
  } else {
    phi = target * (1 / std::sqrt(AbsSq(target)));
  }
  SinCos(phi, &s, &c);
  for (int i = 0; i < steps; ++i) {
    phi -= dPhi(residual(s, c), deltaOfCos(c));
    SinCos(phi, &s, &c);
  }
  double previous = std::numeric_limits<double>::infinity();
  for (int count = 2; count < 100; ++count) {
    const Complex r = residual(s, c);
    const bool refineSine = AbsSq(s * s - Complex(1, 0)) < 0.25;
    const Complex correction = refineSine ? dPhi(r, deltaOfSin(s)) * c : dPhi(r, deltaOfCos(c)) * s * -1;
    const double N = AbsSq(correction);
    if (N == 0 || std::isnan(N)) break;
    if (!(N < previous) && (previous < 1e-18 || count > 6)) break;
    previous = N;
    if (refineSine) {
      s -= correction;
      c = Sqrt(Complex(1, 0) - s * s);
    } else {
      c -= correction;
      s = Sqrt(Complex(1, 0) - c * c);
    }
  }
  const Complex newton = s / c;
  return {newton, Solves(newton, target, moduli, kind)};
}

}  // namespace former
