#pragma once
// Research code for equal-area maps made from conformal ones: a sample-by-sample integrator,
// a table read back by cubic interpolation, a grid of target partials adjusted toward
// integrability, the equatorial test projection on the Eisenlohr, and the equal-area map
// made from the August epicycloidal with S = sqrt(sigma). Nothing registers them.
#include <cstdint>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include "EqualAreaEisenlohr.h"
#include "NumericalMethods.h"
#include "Projection.h"

class IProjectionAnalyzer;

namespace eaexperiments {

// The running integral of a function sampled at equal steps h: closed Newton-Cotes rules for
// up to eight samples, Gregory's rule with end corrections beyond.
class Integrator {
 public:
  enum Errors { kInterpolation = 1 };

  // F0 is the first sample already multiplied by h.
  Integrator(double x0, double F0, double I0, double h);

  // The integral to the next abscissa if the next sample were f.
  double Integrate(double f) const;
  void push_back(double f);
  // The running integral at x, interpolated; throws Errors kInterpolation when that fails.
  double operator()(double x) const;

  double Step() const { return fH; }
  const std::vector<double>& Abscissae() const { return fX; }
  const std::vector<double>& Integrals() const { return fI; }

 private:
  double fH, fInverseH;
  std::vector<double> fX, fF, fI;
};

// (x, y) pairs, x ascending, read back by cubic interpolation in the four entries around x.
class ContinuousMap {
 public:
  class Error : public std::exception {
   public:
    enum : int { kIncoherentTable = 0 };
    explicit Error(int code) : fCode(code) {}
    int Code() const { return fCode; }
    const char* what() const noexcept override;

   private:
    int fCode;
  };

  void push_back(double x, double y) {
    fX.push_back(x);
    fY.push_back(y);
  }
  // Throws Error kIncoherentTable for an empty table or equal abscissae in the window.
  double operator()(double x) const;
  std::size_t size() const { return fX.size(); }

 private:
  std::vector<double> fX, fY;
};

// 1, cos phi, 1, 1/cos phi of one grid row.
struct Radii {
  double r[4];
};

struct FieldElem {
  double xphi, yphi, xlambda, ylambda;
  const Radii* radii;
  // The length of the latitude vector.
  double u;
};

// The target partials at p: the source's principal scales replaced by S = map(sigma) and 1/S,
// the axes set by the source's isocols.
void Orientation(const IProjectionAnalyzer& analyzer, const Spherical& p, double& xphi, double& xlambda,
                 double& yphi, double& ylambda, const ContinuousMap& map);

// The target partials on (2^a + 1) rows of latitude 0 to pi/2 by (2^(a+1) + 1) columns of
// longitude 0 to pi, and sweeps that turn each node toward equal mixed second derivatives.
class PartialsField {
 public:
  class Error : public std::exception {
   public:
    enum : int { kRowIndex = 0, kColumnIndex = 1, kGridTooSmall = 2 };
    explicit Error(int code) : fCode(code) {}
    int Code() const { return fCode; }
    const char* what() const noexcept override;

   private:
    int fCode;
  };

  // Error kGridTooSmall for a < 3, whose grid has no six-point windows.
  PartialsField(unsigned long a, const ForwardTransformation& source, const IProjectionAnalyzer& analyzer,
                const ContinuousMap& map);
  PartialsField(const PartialsField&) = delete;
  PartialsField& operator=(const PartialsField&) = delete;

  // The first of the six rows or columns that differentiate at index among count.
  static unsigned long Window(unsigned long index, unsigned long count);

  void SecondPartials(unsigned long i, unsigned long j, double& dxphi_dlambda, double& dxlambda_dphi,
                      double& dyphi_dlambda, double& dylambda_dphi) const;
  // Prints the nodes whose mixed derivatives disagree by more than 1e-6.
  void CheckPartials() const;
  // One sweep; prints the 19 error buckets and answers the mean and standard deviation of
  // the reciprocal areal scale.
  std::pair<double, double> AdjustPartials(const ContinuousMap& map);

  unsigned long N() const { return fN; }
  double GridStep() const { return fStep; }
  const FieldElem& At(unsigned long i, unsigned long j) const { return fGrid[i * (2 * fN + 1) + j]; }
  FieldElem& At(unsigned long i, unsigned long j) { return fGrid[i * (2 * fN + 1) + j]; }

 private:
  unsigned long fN;
  double fStep;
  const IProjectionAnalyzer& fAnalyzer;
  const ForwardTransformation& fSource;
  std::vector<Radii> fRadii;
  std::vector<FieldElem> fGrid;
};

// The squared integrability residual of one node turned to the angle alpha.
class Orienter : public ScalarFunction {
 public:
  Orienter(const PartialsField& field, uint32_t i, uint32_t j, FieldElem& element);
  double operator()(double alpha) const override;
  double Theta0() const { return fTheta0; }

 private:
  const PartialsField& fField;
  uint32_t fI, fJ;
  FieldElem& fElement;
  double fTheta0, fXphi, fYphi, fXlambda, fYlambda;
};

// Closed forms of the Eisenlohr scale along its central meridian and its equator.
class Conifer : public ScalarFunction {
 public:
  virtual double APM(double phi) const = 0;
  virtual double g(double phi) const = 0;
  virtual double m(double phi) const = 0;
  virtual double n(double lambda) const = 0;
};

class EisenlohrConifer : public Conifer {
 public:
  EisenlohrConifer(const Integrator& integrator, const IProjectionAnalyzer& analyzer, bool meridian,
                   double k = 1.4142135623730951, double K = 5.82842712474619)
      : fIntegrator(integrator), fAnalyzer(analyzer), fK(k), fKScale(K), fMeridian(meridian) {}

  double operator()(double x) const override;
  // The scale on the central meridian: 1 at the equator, K at the pole.
  double APM(double phi) const override;
  // d ln APM / d phi; +infinity at the pole.
  double m(double phi) const override;
  // m cos phi - sin phi.
  double g(double phi) const override;
  // d ln(scale) / d lambda along the equator.
  double n(double lambda) const override;

 private:
  const Integrator& fIntegrator;
  const IProjectionAnalyzer& fAnalyzer;
  double fK, fKScale;
  bool fMeridian;
};

// The source, the rule sigma -> (S, 1/S), the domain and the outline of a
// ConformalEAEquatorial.
class EAProvider : public eaeisenlohr::Analogy {
 public:
  virtual bool InDomain(const SphericalCycle& p) const = 0;
  virtual std::shared_ptr<IProjection> GetSource() const = 0;
  virtual PlanePathListPtr GetBoundaries() const = 0;
};

// The August epicycloidal with S = sqrt(sigma).
class AugustProvider : public EAProvider {
 public:
  AugustProvider(const Projection& target, double p0, double p1, double p2);

  std::pair<double, double> Analogous(double sigma) const override;
  bool InDomain(const SphericalCycle& p) const override;
  std::shared_ptr<IProjection> GetSource() const override { return fSource; }
  // The outline kept by ComputeBoundaries.
  PlanePathListPtr GetBoundaries() const override { return fBoundaries; }
  // Traces the target's outline once, while the target is being set up.
  void ComputeBoundaries();

 private:
  std::shared_ptr<IProjection> fSource;
  const Projection& fTarget;
  std::shared_ptr<const IProjectionAnalyzer> fAnalyzer;
  double fP0, fP1, fP2;
  PlanePathListPtr fBoundaries;
};

}  // namespace eaexperiments

// The Eisenlohr made equal-area through Orientation with S = sqrt(sigma). Its set-up builds a
// partials field of 2^gridExponent rows and adjusts it until the mean no longer falls, at
// most 32 sweeps.
class TestProjectionEquatorial : public Projection {
 public:
  TestProjectionEquatorial(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                           const ProjectionCenter& centerSetting,
                           std::shared_ptr<const ProjectionParameterArray> parameters, ProjectionTraitsSet traits,
                           unsigned gridExponent = 10);
  TestProjectionEquatorial(const TestProjectionEquatorial& source);

  static constexpr int kMaxSweeps = 32;
  double Margin() const { return fMargin; }
  const eaexperiments::PartialsField& Field() const { return *fField; }
  const eaexperiments::ContinuousMap& ScaleMap() const { return fMap; }

 protected:
  using Projection::FImpl;
  bool InDomainImpl(const SphericalCycle& p) const override;
  Vector2 FImpl(const SphericalCycle& p) const override;
  void SetBoundariesImpl() override;
  std::shared_ptr<IProjection> CloneImpl() const override {
    return std::make_shared<TestProjectionEquatorial>(*this);
  }

 private:
  void Initialize();

  unsigned fGridExponent;
  std::shared_ptr<IProjection> fEisenlohr;
  std::shared_ptr<const IProjectionAnalyzer> fAnalyzer;
  eaexperiments::ContinuousMap fMap;
  double fMargin = 0;
  std::shared_ptr<eaexperiments::PartialsField> fField;
};

// The August epicycloidal made equal-area by integrating its partials with S = sqrt(sigma).
// The parameters p0, p1, p2 (0.85, 0.2, -0.05 when they cannot be read) are kept.
class ConformalEAEquatorial : public Projection {
 public:
  ConformalEAEquatorial(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                        const ProjectionCenter& centerSetting,
                        std::shared_ptr<const ProjectionParameterArray> parameters, ProjectionTraitsSet traits);
  // Shares the source, its analyzer and the provider.
  ConformalEAEquatorial(const ConformalEAEquatorial& source) = default;

  double P0() const { return fP0; }
  double P1() const { return fP1; }
  double P2() const { return fP2; }
  const std::shared_ptr<eaexperiments::EAProvider>& Provider() const { return fProvider; }

 protected:
  using Projection::FImpl;
  bool InDomainImpl(const SphericalCycle& p) const override;
  Vector2 FImpl(const SphericalCycle& p) const override;
  void SetBoundariesImpl() override;
  std::shared_ptr<IProjection> CloneImpl() const override { return std::make_shared<ConformalEAEquatorial>(*this); }

 private:
  void Initialize();

  std::shared_ptr<IProjection> fSource;
  std::shared_ptr<const IProjectionAnalyzer> fAnalyzer;
  std::shared_ptr<eaexperiments::EAProvider> fProvider;
  double fP0 = 0.85, fP1 = 0.2, fP2 = -0.05;
};
