#pragma once
// The Gauss hypergeometric function 2F1(a, b; c; z) for real parameters and a
// complex argument anywhere in the plane.
#include "Complex.h"

// The gamma-function constants of one parameter triple, and the coefficients
// of the expansion near e^(+-i pi/3).
struct HyperConstants {
  static constexpr int kTerms = 200;  // enough for |z/(z - 2)| up to 0.8
  HyperConstants(double a, double b, double c);

  double recipGammaA, recipGammaB, gammaC, recipGammaC, gammaBMinusA, gammaAMinusB, recipGammaCMinusA,
      recipGammaCMinusB, gammaAPlusBMinusC, gammaCMinusAMinusB;
  Complex d[kTerms];

  Complex SeriesPlus(double a, double b, double c, const Complex& z) const;
  Complex SeriesMinus(double a, double b, double c, const Complex& z) const;
};

// oneMinusZ is 1 - z, as accurately as the caller can give it. Where the
// representation for the region of z would lose digits to cancellation, the
// others that converge there are tried; NaN where none keeps 1e-10.
Complex Hypergeometric2F1(double a, double b, double c, const Complex& z, const Complex& oneMinusZ);
// The defining series.
Complex Hypergeometric2F1Base(double a, double b, double c, const Complex& z);
// Built on the first request in this thread, then kept for the thread's life.
const HyperConstants& GetHypergeometricConstants(double a, double b, double c);
// The expansion in z/(z - 2) that serves near e^(+-i pi/3).
Complex HypergeometricSeries(const Complex* coefficients, double a, double b, double c, const Complex& oneMinusZ,
                             const Complex& z);
// The 1/z, 1 - 1/z and 1 - z transformations.
Complex LargeHypergeometric2F1(double a, double b, double c, const Complex& z);
Complex Near1Hypergeometric2F1(double a, double b, double c, const Complex& z);
Complex OneMinusZHypergeometric2F1(double a, double b, double c, const Complex& oneMinusZ);
