#pragma once
// One-dimensional reconstruction kernels for resampling. Distances are in sample
// spacings; every kernel is even. The base class is the box of half-width 0.5.
#include <vector>

class SignalFilter {
 public:
  SignalFilter() : fSupport(0.5) {}
  virtual ~SignalFilter() = default;
  virtual double F(double x) const;
  virtual double Support() const { return fSupport; }

 protected:
  explicit SignalFilter(double support) : fSupport(support) {}
  double fSupport;
};

// 1 at exactly 0, else 0.
class Tevarin : public SignalFilter {
 public:
  Tevarin() : SignalFilter(1) {}
  double F(double x) const override;
};

// Sinc windowed by the Kaiser-Bessel window of shape beta.
class Kaiser : public SignalFilter {
 public:
  Kaiser(double support, double beta);
  double F(double x) const override;
  // The modified Bessel function I0 (Abramowitz and Stegun 9.8.1 and 9.8.2).
  static double Bessel(double x);

 private:
  double fInverseSupport;
  double fBeta;
  double fInverseI0Beta;
};

class Lanczos : public SignalFilter {
 public:
  explicit Lanczos(double support) : SignalFilter(support), fInverseSupport(1 / support) {}
  double F(double x) const override;

 private:
  double fInverseSupport;
};

// exp(-ln 2 alpha x^2) less its value at the support, so that it ends at 0.
class Gaussian : public SignalFilter {
 public:
  Gaussian(double support, double alpha);
  double F(double x) const override;

 private:
  double fAlpha;
  double fLn2;
  double fOffset = 0;
};

// The Gaussian cut at the half-diagonal support * sqrt(2).
class SquareGaussian : public SignalFilter {
 public:
  SquareGaussian(double support, double alpha);
  double F(double x) const override;

 private:
  double fExtent;
  double fAlpha;
  double fLn2;
  double fOffset = 0;
};

// The tent.
class Bartlett : public SignalFilter {
 public:
  explicit Bartlett(double support) : SignalFilter(support), fInverseSupport(1 / support) {}
  double F(double x) const override;

 private:
  double fInverseSupport;
};

// The tent cut at the half-diagonal support * sqrt(2).
class Pyramid : public SignalFilter {
 public:
  explicit Pyramid(double support);
  double F(double x) const override;

 private:
  double fExtent;
  double fInverseExtent;
};

// Six times the Mitchell-Netravali cubic (no division by 6).
class MitchellNetravali : public SignalFilter {
 public:
  MitchellNetravali(double b, double c) : SignalFilter(2), fB(b), fC(c) {}
  double F(double x) const override;

 private:
  double fB;
  double fC;
};

// Keys' cubic convolution (a = -0.5) stretched by the support; it reaches to twice it.
class Bicubic : public SignalFilter {
 public:
  explicit Bicubic(double support) : SignalFilter(support), fInverseSupport(1 / support) {}
  double F(double x) const override;

 private:
  double fInverseSupport;
};

// A tabulated profile on [0, 1).
class OptimalEnergy : public SignalFilter {
 public:
  OptimalEnergy() : SignalFilter(1) {}
  double F(double x) const override;
};

// The sum of v, adding the two smallest magnitudes first; v is consumed.
double StableSum(std::vector<double>& v);
