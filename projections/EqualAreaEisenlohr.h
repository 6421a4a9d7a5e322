#pragma once
// The equal-area Eisenlohr: the conformal Eisenlohr's layout with its scale sigma replaced,
// point by point, by the principal scales S(sigma) and 1/S(sigma), integrated along the
// equator and then up the meridian. S comes from tables built once per process from 101
// isocols traced on the default thread pool. No descriptor registers it; only
// GetEqualAreaEisenlohr makes its descriptor.
#include <atomic>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "GraphicsMatrix.h"
#include "NumericalMethods.h"
#include "Projection.h"
#include "ProjectionDescriptor.h"
#include "ThreadStuff.h"

class IProjectionAnalyzer;

namespace eaeisenlohr {

constexpr std::size_t kTableSize = 101;
// The longest isocol takes about 202 steps.
constexpr std::size_t kMaxTraceSteps = 2000;
// The step along a traced isocol, (pi/2)/101.
extern const double stepResolution;

// A conformal scale sigma to the principal scales (S, 1/S) of the equal-area map.
class Analogy {
 public:
  virtual ~Analogy() = default;
  virtual std::pair<double, double> Analogous(double scale) const = 0;
};

// Cubic interpolation of S in the process-wide tables; scales beyond the table's ends
// take the end values.
class ScaleInterpolator : public Analogy {
 public:
  std::pair<double, double> Analogous(double sigma) const override;
};

// The modified Jacobian along the meridian of one longitude: rows x and y, columns
// longitude and latitude.
class Step : public ScalarFunction {
 public:
  Step(double lambda, const IProjectionAnalyzer& analyzer, const Analogy& analogy)
      : fLambda(lambda), fAnalyzer(analyzer), fAnalogy(analogy) {}
  Matrix22 M(double phi) const;

 private:
  double fLambda;
  const IProjectionAnalyzer& fAnalyzer;
  const Analogy& fAnalogy;
};

// dx/dphi.
class XStep : public Step {
 public:
  using Step::Step;
  double operator()(double phi) const override { return M(phi).b; }
};

// dy/dphi.
class YStep : public Step {
 public:
  using Step::Step;
  double operator()(double phi) const override { return M(phi).d; }
};

// dx/dlambda along the equator: 1/S of the conformal scale there.
class EqStep : public ScalarFunction {
 public:
  EqStep(const IProjectionAnalyzer& analyzer, const Analogy& analogy) : fAnalyzer(analyzer), fAnalogy(analogy) {}
  double operator()(double lambda) const override;

 private:
  const IProjectionAnalyzer& fAnalyzer;
  const Analogy& fAnalogy;
};

// The outline e inside the edges of the globe: the meridian of longitude e - pi northward, a
// line along the north, the meridian of pi - e southward and a line back along the south.
PlanePathListPtr FourPieceOutline(const ForwardTransformation& f, double e);

// A new instance of the registered "Eisenlohr" on the default sphere at its default centre.
std::shared_ptr<IProjection> GetEisenlohr();

// The area under a line of points in the plane: the sum over its edges of
// (x_k - x_k+1) (y_k + y_k+1) / 2; 0 for fewer than two points.
double TrapezoidArea(const std::vector<Vector2>& points);
// The same area in (longitude, sine of latitude): the area on the unit sphere between the
// line, the equator and the meridian of its last point.
double SphericalArea(const std::vector<Spherical>& points);

// The isocol of the scale sigma traced from (0, lambda) westward to the central meridian
// in steps of stepResolution; reached is false when maxSteps steps did not get there.
std::vector<Spherical> TraceIsocol(const IProjectionAnalyzer& analyzer, double lambda, double sigma,
                                   std::size_t maxSteps, bool& reached);

// The plane image of the points scaled by scale / startScale about the first one: its
// trapezoid area and the x extent from the first point to the last.
std::pair<double, double> CalculatePlanarAreaAndXWidth(const ForwardTransformation& projection,
                                                       const std::vector<Spherical>& points, double startScale,
                                                       double scale);

// One equator sample: its isocol, the isocol's spherical area and the scale S that makes
// the plane image of the isocol cut off the same area. S is NaN when the trace failed.
struct Isocol {
  double lambda = 0, sigma = 0;
  std::vector<Spherical> points;
  double area = 0;
  double S = vrm::Nan;
};
Isocol MakeIsocol(const ForwardTransformation& eisenlohr, const IProjectionAnalyzer& analyzer, double lambda,
                  std::size_t maxSteps = kMaxTraceSteps);

// Tables of the Eisenlohr scale along the equator and the matching equal-area scale,
// built at most once (a failed or cancelled build leaves them unmarked).
class ScaleTables {
 public:
  // Builds the tables unless done. Throws cancel_exception when the wait is cancelled or a
  // task did not finish, and runtime_error when an isocol did not reach the central meridian.
  void Ensure(std::size_t maxSteps = kMaxTraceSteps);
  bool Ready() const { return fSetup.done(); }
  // Completed builds.
  unsigned Builds() const { return fBuilds.load(); }
  const std::vector<double>& Lambdas() const { return fLambdas; }
  const std::vector<double>& Scales() const { return fScales; }
  const std::vector<double>& EAScales() const { return fEAScales; }

 private:
  void Build(std::size_t maxSteps);

  execute_once fSetup;
  std::atomic<unsigned> fBuilds{0};
  std::vector<double> fLambdas, fScales, fEAScales;
};

// The process-wide tables the projection reads.
ScaleTables& Tables();

}  // namespace eaeisenlohr

class EqualAreaEisenlohr : public Projection {
 public:
  EqualAreaEisenlohr(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                     const ProjectionCenter& centerSetting, std::shared_ptr<const ProjectionParameterArray> parameters,
                     ProjectionTraitsSet traits);
  // Shares the Eisenlohr instance, its analyzer and the interpolator.
  EqualAreaEisenlohr(const EqualAreaEisenlohr& source) = default;

  const std::shared_ptr<IProjection>& Eisenlohr() const { return fEisenlohr; }

 protected:
  using Projection::FImpl;
  Vector2 FImpl(const SphericalCycle& p) const override;
  void SetBoundariesImpl() override;
  std::shared_ptr<IProjection> CloneImpl() const override { return std::make_shared<EqualAreaEisenlohr>(*this); }

 private:
  void Initialize();

  std::shared_ptr<IProjection> fEisenlohr;
  std::shared_ptr<const IProjectionAnalyzer> fAnalyzer;
  std::shared_ptr<const eaeisenlohr::Analogy> fInterpolator;
};

// A new descriptor of "equal-area Eisenlohr", owned by the caller.
ProjectionDescriptorPtr GetEqualAreaEisenlohr();
