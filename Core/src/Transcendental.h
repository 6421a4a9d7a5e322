#pragma once
// The system's own elementary functions, polynomial and trigonometric equation
// solvers, and the gamma family. Trigonometric functions use their own kernels;
// only exp, log and tgamma come from the C library.
#include <emmintrin.h>

#include <cstdint>

#include "VrmBase.h"

namespace vrm {

// arctan(k/10) for k = 0..10
extern const double atanTab[11];

double Exp(double x);
double Ln(double x);
double Exp2(double x);
double Log10(double x);
double Log2(double x);
double Ln1PlusX(double x);          // ln(1 + x)
double Ln1PlusX1MinusX(double x);   // ln((1 + x)/(1 - x))
double ExpXMinus1(double x);        // e^x - 1

// The sine and cosine polynomials of the kernels (|t| <= pi/4), clamped to [-1, 1].
double SineCalc(double t);
double CosineCalc(double t);

double Sin(Radians a);
double Cos(Radians a);
double Tan(Radians a);
void SinCos(Radians a, double* sine, double* cosine);
// SinCos of two angles, their steps interleaved: each pair has SinCos's bits.
void SinCosPair(Radians a0, Radians a1, double* sine0, double* cosine0, double* sine1, double* cosine1);
double FastCos(Degrees d);  // table interpolation in whole degrees

Radians Atan(double x);
// Atan of two arguments, lane by lane in the same operations: each answer has Atan's bits.
void AtanPair(double x0, double x1, double* atan0, double* atan1);
// The same on the two lanes of an SSE2 register; a NaN lane gives a NaN.
__m128d AtanLanes(__m128d x);
Radians Asin(double x);
Radians Acos(double x);
Radians Atan2(double y, double x);  // in (-pi, pi]

double Sinh(double x);
double Cosh(double x);
double Tanh(double x);
void SinhCosh(double x, double* sinh, double* cosh);
double Asinh(double x);
double Acosh(double x);
double Atanh(double x);

double Power(double a, double b);
double TenToX(double x);  // exact for integral x
double TwoToX(double x);  // exact for integral x
double Binomial(double x, double p);  // (1 + x)^p - 1
double RecipOneMinus(double x);       // 1/(1 - x) - 1
uint64_t Factorial(unsigned n);       // throws std::overflow_error for n > 20

// Real roots; r1 is the root of smaller magnitude. NaN where there is none.
void Quadratic(double a, double b, double c, double* r1, double* r2);
// Real roots; with only one, r2 and r3 are NaN.
void Cubic(double a, double b, double c, double d, double* r1, double* r2, double* r3);
// The two t with a cos t + b sin t + c = 0, each as its cosine and sine.
void TrigQuadratic(double a, double b, double c, double* cos1, double* sin1, double* cos2, double* sin2);

// Gamma family
double LogGamma(double x);
double FFactorial(double x);  // Gamma(x + 1); throws std::overflow_error for negative integers
double Pochhammer(unsigned n, double x);
double GammaRatio(double a, double b);  // Gamma(a)/Gamma(b)
double Beta(double a, double b);

}  // namespace vrm
