#pragma once
// Elliptic integrals: Bulirsch's cel, el2 and el3, Legendre's integrals of the first,
// second and third kind, the integrals of a complex amplitude, their inverses and the
// inverse of Dixon's sm; the first-kind integral of one complement, its Landen steps taken once.
#include "Complex.h"
#include "Moduli.h"
#include "VrmBase.h"

// Bulirsch's general complete integral:
// int_0^{pi/2} (a cos^2 + b sin^2) / ((cos^2 + p sin^2) sqrt(cos^2 + kc^2 sin^2)).
double BulirschCElliptic(double kc, double p, double a, double b);
// int_0^{atan x} (a cos^2 + b sin^2) / sqrt(cos^2 + kc^2 sin^2).
double BulirschElliptic(double x, double kc, double a, double b);
// int_0^{atan x} 1 / ((cos^2 + p sin^2) sqrt(cos^2 + kc^2 sin^2)).
double BulirschThirdElliptic(double x, double kc, double p);

// F(phi, k), E(phi, k) and Pi(n; phi, k) = int_0^phi 1 / ((1 + n sin^2) sqrt(1 - k^2 sin^2)),
// phi in [-pi/2, pi/2].
double LegendreEllipticF(const Moduli& moduli, vrm::Radians phi);
double LegendreEllipticE(const Moduli& moduli, vrm::Radians phi);
double LegendreEllipticPi(const Moduli& moduli, double n, vrm::Radians phi);

// F (kind 1) or E (kind 2) of the complex amplitude with sine s and cosine c.
Complex ComplexElliptic(Complex s, Complex c, const Moduli& moduli, unsigned kind);
// The same with the amplitude moved into the half-plane Re(tan phi) >= 0.
Complex LegendreEllipticF(const Complex& s, const Complex& c, const Moduli& moduli);
Complex LegendreEllipticE(const Complex& s, const Complex& c, const Moduli& moduli);
// tan phi of the amplitude phi with F(phi, k) = f, or E(phi, k) = e.
Complex InverseLegendreF(const Complex& f, const Moduli& moduli);
Complex InverseLegendreE(const Complex& e, const Moduli& moduli);
// The inverse of Dixon's elliptic function sm, through F with the caller's modulus.
Complex InverseDixonEllipticSM(const Complex& z, const Moduli& moduli);

// Bulirsch's integral of the first kind, int_0^{atan x} 1 / sqrt(cos^2 + kc^2 sin^2), for one
// complement kc: BulirschElliptic(x, kc, 1, 1) in the same operations, with the Landen steps
// that depend on kc alone taken once. What is left for x is the one sequence the answer reads.
class FirstKindOfOneComplement {
 public:
  explicit FirstKindOfOneComplement(double kc = 0);
  double operator()(double x) const;
  // The integrals of two arguments, their steps side by side.
  void Two(double x0, double x1, double* f0, double* f1) const { Pair(*this, x0, *this, x1, f0, f1); }
  // The integral of x0 for c0's complement and of x1 for c1's, their steps side by side.
  static void Pair(const FirstKindOfOneComplement& c0, double x0, const FirstKindOfOneComplement& c1, double x1,
                   double* f0, double* f1);

 private:
  static constexpr int kMaxSteps = 16;
  double fKc;
  // The steps' e = m kc and their stand-ins for a vanishing y; 0 steps: BulirschElliptic itself.
  double fE[kMaxSteps], fVanishing[kMaxSteps];
  int fSteps = 0;
  double fA = 0, fM = 0;
};
