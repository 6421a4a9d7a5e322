// The equal-area Eisenlohr and its scale tables: isocols of the Eisenlohr scale traced
// from the equator to the central meridian, the scale that gives each isocol's plane
// image its spherical area, and the integration of the modified partials.
#include "EqualAreaEisenlohr.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "AspectList.h"
#include "BoundingPlaneCurves.h"
#include "EquatorialDescriptor.h"
#include "GeographicRange.h"
#include "Geodesics.h"
#include "ParametricCurve.h"
#include "PolyhedralConformals.h"
#include "ProjectionAnalyzer.h"
#include "ProjectionManager.h"
#include "Tissot.h"
#include "Transcendental.h"

namespace eaeisenlohr {

// TraceIsocol and FindPhiAtScale both read this one value. They must agree on it, because the test
// for being within a step of the pole assumes the point finder moves by the same distance.
const double stepResolution = vrm::piHalf / 101;

namespace {

constexpr double kPi = vrm::pi;
constexpr double kHalfPi = vrm::piHalf;

// The point at distance stepResolution in azimuth az from an isocol point; the pole
// when heading due north from within a step of it.
class FindPhiAtScale : public ScalarFunction {
 public:
  // The distance is the same for each azimuth the root finder tries, so its sine and cosine are
  // computed once here. The analyzer is held by reference and must outlive the finder.
  FindPhiAtScale(const IProjectionAnalyzer& analyzer, const Spherical& at, double sigma, bool nearPole)
      : fAnalyzer(analyzer), fDistance(at), fLambda(at.lambda), fSigma(sigma), fNearPole(nearPole) {
    vrm::SinCos(stepResolution, &fSinStep, &fCosStep);
  }

  Spherical At(double az) const {
    // Longitude 0 is returned with the pole so that TraceIsocol's loop, which runs while lambda is
    // positive, ends there.
    if (az == 0 && fNearPole) return Spherical(kHalfPi, 0, 0);
    double sinAz, cosAz, phi, dLambda;
    vrm::SinCos(az, &sinAz, &cosAz);
    fDistance.PointAt(fSinStep, fCosStep, sinAz, cosAz, &phi, &dLambda);
    return Spherical(phi, fLambda + dLambda, 0);
  }

  // Zero where the point one step away has the isocol's own scale, so a root in az is the
  // direction in which the isocol goes on.
  double operator()(double az) const override { return fAnalyzer.H(At(az)) - fSigma; }

 private:
  const IProjectionAnalyzer& fAnalyzer;
  SphericalDistance fDistance;
  double fLambda, fSigma, fSinStep = 0, fCosStep = 1;
  bool fNearPole;
};

// The plane area of the scaled isocol image minus the spherical area.
class PlanarFinder : public ScalarFunction {
 public:
  PlanarFinder(const ForwardTransformation& eisenlohr, std::vector<Spherical> points, double startScale, double area)
      : fEisenlohr(eisenlohr), fPoints(std::move(points)), fStartScale(startScale), fArea(area) {}

  // The spherical area is fixed and only the plane image varies. If the first point has y = 0, the
  // plane area grows with the square of scale / startScale, so doubling the ratio gives four times
  // the area.
  double operator()(double scale) const override {
    return CalculatePlanarAreaAndXWidth(fEisenlohr, fPoints, fStartScale, scale).first - fArea;
  }

 private:
  const ForwardTransformation& fEisenlohr;
  std::vector<Spherical> fPoints;
  double fStartScale, fArea;
};

// The work for one table entry. The projection is held by reference and must live until the task
// has run, while the analyzer is kept alive by the shared pointer. Each task writes only its own
// result, so the tasks need no lock among themselves.
class IsocolTask : public task_base {
 public:
  IsocolTask(const ForwardTransformation& eisenlohr, std::shared_ptr<const IProjectionAnalyzer> analyzer,
             double lambda, std::size_t maxSteps)
      : fEisenlohr(eisenlohr), fAnalyzer(std::move(analyzer)), fLambda(lambda), fMaxSteps(maxSteps) {}

  // Read this only after the job has ended; until run has stored its result, S is NaN.
  const Isocol& Result() const { return fResult; }

 protected:
  void run() override { fResult = MakeIsocol(fEisenlohr, *fAnalyzer, fLambda, fMaxSteps); }

 private:
  const ForwardTransformation& fEisenlohr;
  std::shared_ptr<const IProjectionAnalyzer> fAnalyzer;
  double fLambda;
  std::size_t fMaxSteps;
  Isocol fResult;
};

}  // namespace

// "Eisenlohr" must be registered before the first call, since the result of the lookup is
// dereferenced at once. Its first aspect is the one used.
std::shared_ptr<IProjection> GetEisenlohr() {
  const ProjectionFactoryPtr factory = GetNamedProjection(UTF8String("Eisenlohr"))->descriptor->Aspects()->Nth(0);
  return factory->New(std::make_shared<const Datum>(DefaultSphericalDatum()), factory->DefaultCenter(),
                      factory->DefaultCenter(), factory->GetDefaultParameters());
}

// The sign follows the direction: an edge with falling x above the axis counts as positive. From
// (1, 0) to (0, 2) the sum is 1 * 0.5 * 2 = 1.
double TrapezoidArea(const std::vector<Vector2>& points) {
  double area = 0;
  // Written as k + 1 < size because size() - 1 would wrap around for an empty vector.
  for (std::size_t k = 0; k + 1 < points.size(); ++k)
    area += (points[k].x - points[k + 1].x) * 0.5 * (points[k].y + points[k + 1].y);
  return area;
}

double SphericalArea(const std::vector<Spherical>& points) {
  std::vector<Vector2> cylindric;
  cylindric.reserve(points.size());
  // Longitude against the sine of latitude is an equal-area map of the unit sphere, so plane
  // trapezoids there measure spherical area.
  for (const Spherical& p : points) cylindric.emplace_back(p.lambda, vrm::Sin(p.phi));
  return TrapezoidArea(cylindric);
}

std::vector<Spherical> TraceIsocol(const IProjectionAnalyzer& analyzer, double lambda, double sigma,
                                   std::size_t maxSteps, bool& reached) {
  const double step = stepResolution;
  std::vector<Spherical> points;
  reached = true;
  // An exact comparison, which Build's last sample meets. This branch takes points straight up the
  // meridian and never consults the analyzer.
  if (lambda == kPi) {
    // The edge meridian.
    for (double phi = 0; phi < kHalfPi; phi += step) points.emplace_back(phi, kPi, 0);
    points.emplace_back(kHalfPi, kPi, 0);
    return points;
  }
  Spherical p(0, lambda, 0);
  points.push_back(p);
  // Lambda reaches 0 either by the clamp below or by the step onto the pole. A start at lambda 0
  // skips the loop and leaves a single point.
  for (std::size_t steps = 0; p.lambda > 0; ++steps) {
    // Tested before a step is made, so a trace that arrives on step maxSteps itself still counts
    // as reached. On failure the points found so far are returned.
    if (steps == maxSteps) {
      reached = false;
      break;
    }
    const double g = analyzer.ArealIsocolAzimuth(p);
    // An isocol has two opposite directions and the westward one, in [-pi, 0], is wanted. A
    // positive azimuth is therefore turned by pi: 2 becomes about -1.14. Below latitude 0.1 a
    // positive value starts the search from due north instead, as turning a tiny one would point
    // it south.
    const double guess = g <= 0 ? g : p.phi < 0.1 ? 0 : g - kPi;
    const bool nearPole = p.phi + step >= kHalfPi;
    const FindPhiAtScale find(analyzer, p, sigma, nearPole);
    const double az = Root(-kPi, guess, 0, 1e-12, find, vrm::Nan, vrm::Nan);
    Spherical next = find.At(az);
    // The last step may cross the central meridian. Its longitude is cut to 0 so that the area
    // ends there, and the loop ends with it.
    if (next.lambda < 0) next.lambda = 0;
    points.push_back(next);
    p = next;
  }
  return points;
}

std::pair<double, double> CalculatePlanarAreaAndXWidth(const ForwardTransformation& projection,
                                                       const std::vector<Spherical>& points, double startScale,
                                                       double scale) {
  if (points.empty()) return {0, 0};
  const double r = scale / startScale;
  auto image = [&](const Spherical& s) { return projection(SphericalCycle(s.phi, s.lambda, s.height, 0)); };
  std::vector<Vector2> plane;
  plane.reserve(points.size());
  Vector2 previous = image(points[0]);
  plane.push_back(previous);
  for (std::size_t k = 1; k < points.size(); ++k) {
    const Vector2 current = image(points[k]);
    // The scaled edges add up to first + r * (image k - first image), so the first point stays
    // fixed. With r = 2, image abscissas 3, 2.5, 2 become 3, 2, 1 and the width is 2.
    plane.push_back(plane.back() + (current - previous) * r);
    previous = current;
  }
  return {TrapezoidArea(plane), plane.front().x - plane.back().x};
}

Isocol MakeIsocol(const ForwardTransformation& eisenlohr, const IProjectionAnalyzer& analyzer, double lambda,
                  std::size_t maxSteps) {
  Isocol result;
  result.lambda = lambda;
  result.sigma = analyzer.H(Spherical(0, lambda, 0));
  bool reached = false;
  result.points = TraceIsocol(analyzer, lambda, result.sigma, maxSteps, reached);
  // On the edge meridian the longitude never changes, so the trapezoid sum would be 0. The region
  // is a quarter of the unit sphere, 4 pi / 4 = pi.
  result.area = lambda == kPi ? kPi : SphericalArea(result.points);
  // S keeps its NaN, which Build takes as the mark of a failed trace.
  if (!reached) return result;
  // The scale at the equator's end bounds the search for S from above and 1 bounds it from below;
  // the search starts midway.
  const double sigmaMax = analyzer.H(Spherical(0, kPi, 0));
  result.S = Root(1, (sigmaMax + 1) * 0.5, sigmaMax, 1e-6,
                  PlanarFinder(eisenlohr, result.points, result.sigma, result.area), vrm::Nan, vrm::Nan);
  return result;
}

// maxSteps matters only to the call that builds; once the tables are done, a later call's value
// has no effect.
void ScaleTables::Ensure(std::size_t maxSteps) {
  fSetup.execute([&] { Build(maxSteps); });
}

void ScaleTables::Build(std::size_t maxSteps) {
  // Kept until the job has ended: every task traces through it.
  const std::shared_ptr<IProjection> eisenlohr = GetEisenlohr();
  // Declared after the projection and so destroyed before it, also when an exception leaves this
  // function.
  parallel_job job(get_default_thread_pool());
  // Assigned afresh, so that a build after a failed one starts from clean tables.
  fLambdas.assign(kTableSize, 0);
  fScales.assign(kTableSize, 0);
  std::vector<std::shared_ptr<IsocolTask>> tasks;
  tasks.reserve(kTableSize);
  for (std::size_t i = 0; i < kTableSize; ++i) {
    // Each task gets its own clone, so no two threads work through the same analyzer.
    const std::shared_ptr<const IProjectionAnalyzer> analyzer = eisenlohr->GetAnalyzer()->Clone();
    // For i = 100 the product rounds back to exactly pi in double arithmetic, which the tests
    // lambda == kPi rely on. Regrouping the factors could break that.
    const double lambda = double(i) * kPi * 0.01;
    fLambdas[i] = lambda;
    fScales[i] = analyzer->H(Spherical(0, lambda, 0));
    tasks.push_back(std::make_shared<IsocolTask>(*eisenlohr, analyzer, lambda, maxSteps));
    job.add(tasks.back());
  }
  job.release();
  job.acquire();
  // Checked before any result is read, since an unfinished job may leave tasks that never ran.
  if (job.get_state() != thread_base::kFinished) throw cancel_exception();
  for (const auto& task : tasks)
    if (std::isnan(task->Result().S)) throw std::runtime_error("Isocol trace did not reach the central meridian");
  // Filled only once every S is known to be a number, so a failed trace never puts NaN into this
  // table.
  fEAScales.assign(kTableSize, 0);
  for (std::size_t i = 0; i < kTableSize; ++i) fEAScales[i] = tasks[i]->Result().S;
  fBuilds.fetch_add(1);
}

ScaleTables& Tables() {
  static ScaleTables tables;
  return tables;
}

// Ensure must have completed first: front() and back() need filled tables.
std::pair<double, double> ScaleInterpolator::Analogous(double sigma) const {
  const ScaleTables& tables = Tables();
  const std::vector<double>& xs = tables.Scales();
  const std::vector<double>& ys = tables.EAScales();
  // Beyond the ends only by numerical error at the centre and the edge meridians.
  const double s = std::clamp(sigma, xs.front(), xs.back());
  double S = vrm::Nan, dy = 0;
  PolynomialInterpolation(xs.data(), ys.data(), xs.size(), 3, s, &S, &dy, nullptr, nullptr);
  // The two scales multiply to 1, which is what preserves area: S = 1.25 goes with 0.8.
  return {S, 1 / S};
}

// The conformal Jacobian supplies only the scale and the meridian's direction. The new matrix is
// then built from S, 1/S and the isocol's azimuth, with the principal axes along and across the
// isocol.
Matrix22 Step::M(double phi) const {
  const Spherical p(phi, fLambda, 0);
  const double c = vrm::Cos(phi);
  double xphi, xlambda, yphi, ylambda;
  fAnalyzer.Partials(p, xphi, xlambda, yphi, ylambda);
  Matrix22 u, sigma, v;
  SingularValueDecompositionFromJacobian(Matrix22(xlambda, xphi, ylambda, yphi), c, u, sigma, v);
  const auto [S, R] = fAnalogy.Analogous(sigma.a);
  const double theta = fAnalyzer.ArealIsocolAzimuth(p);
  double d = vrm::Atan2(yphi, xphi) - theta;
  // Brings the angle into [-pi, pi): 4 becomes 4 - 2 pi, about -2.28.
  if (d < -kPi || d > kPi) d -= 2 * kPi * std::floor((d + kPi) / (2 * kPi));
  double sa, ca, sb, cb;
  vrm::SinCos(d, &sa, &ca);
  vrm::SinCos(theta - kHalfPi, &sb, &cb);
  // Rot(d) diag(S, R) Rot(theta - pi/2).
  const double n11 = ca * S * cb - sa * R * sb, n12 = -ca * S * sb - sa * R * cb;
  const double n21 = sa * S * cb + ca * R * sb, n22 = -sa * S * sb + ca * R * cb;
  return Matrix22(n11 / c, n12, n21 / c, n22);
}

double EqStep::operator()(double lambda) const {
  return fAnalogy.Analogous(fAnalyzer.TissotA(Spherical(0, lambda, 0))).second;
}

PlanePathListPtr FourPieceOutline(const ForwardTransformation& f, double e) {
  using namespace BoundingPlaneCurves;
  const double west = e - kPi, east = kPi - e, south = e - kHalfPi, north = kHalfPi - e;
  auto at = [&](double phi, double lambda) { return f(SphericalCycle(phi, lambda, 0, 0)); };
  // Each piece starts where the one before it ends, so the order and the directions must be kept
  // for the path to close.
  return polyconformals::ClosedPath(
      {NewMeridian(&f, vrm::Longitude(west), vrm::Latitude(south), vrm::Latitude(north)),
       NewLine(at(north, west), at(north, east)),
       NewMeridian(&f, vrm::Longitude(east), vrm::Latitude(north), vrm::Latitude(south)),
       NewLine(at(south, east), at(south, west))});
}

}  // namespace eaeisenlohr

using namespace eaeisenlohr;

EqualAreaEisenlohr::EqualAreaEisenlohr(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                                       const ProjectionCenter& centerSetting,
                                       std::shared_ptr<const ProjectionParameterArray> parameters,
                                       ProjectionTraitsSet traits)
    : Projection(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits) {
  Initialize();
}

// The order matters: the interpolator reads the tables, and the outline at the end projects
// points, which needs both the analyzer and the interpolator. The first construction in a process
// pays for the table build, and its exceptions pass through the constructor.
void EqualAreaEisenlohr::Initialize() {
  Tables().Ensure();
  fEisenlohr = GetEisenlohr();
  fAnalyzer = fEisenlohr->GetAnalyzer();
  fInterpolator = std::make_shared<ScaleInterpolator>();
  SetBoundariesImpl();
}

// Computed in the first quadrant and mirrored by the signs of the input. The path runs along the
// equator to |lambda|, giving E, then up that meridian, giving X and Y; at latitude 0 only E
// remains.
Vector2 EqualAreaEisenlohr::FImpl(const SphericalCycle& p) const {
  if (!InStandardGeographicRange(p)) return Vector2(vrm::Nan, vrm::Nan);
  // Stops just short of the pole, where cos phi vanishes and M would divide by it.
  const double phic = std::min(std::fabs(p.phi), vrm::piHalf - 1e-8);
  const double a = std::fabs(p.lambda);
  const double X = Integrate(0, phic, 1e-9, XStep(a, *fAnalyzer, *fInterpolator));
  const double Y = Integrate(0, phic, 1e-9, YStep(a, *fAnalyzer, *fInterpolator));
  const double E = Integrate(0, a, 1e-9, EqStep(*fAnalyzer, *fInterpolator));
  const double x = E + X;
  return Vector2(p.lambda < 0 ? -x : x, p.phi < 0 ? -Y : Y);
}

// The inset of 1e-7 is wider than the 1e-8 that FImpl cuts off at the pole, so the outline's
// latitudes are projected unchanged.
void EqualAreaEisenlohr::SetBoundariesImpl() { SetBounds(FourPieceOutline(*this, 1e-7)); }

namespace {

class EqualAreaEisenlohrDescriptor : public EquatorialDescriptor<EqualAreaEisenlohr> {
 public:
  EqualAreaEisenlohrDescriptor()
      : EquatorialDescriptor("equal-area Eisenlohr", "equal-area Eisenlohr", NewMiscellaneous(), ProjectionTraitsSet()) {}
};

}  // namespace

ProjectionDescriptorPtr GetEqualAreaEisenlohr() { return std::make_shared<EqualAreaEisenlohrDescriptor>(); }
