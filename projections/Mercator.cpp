// The Mercator family: Gauss-Schreiber, the ellipsoidal transverse Mercator.
#include "Mercator.h"

#include <cmath>

#include "AspectList.h"
#include "IPlanePath.h"
#include "Interruption.h"
#include "ParametricCurve.h"
#include "ProjectionClass.h"
#include "ProjectionFactory.h"
#include "UserPathSpec.h"

namespace {

constexpr double kPi = M_PI;

ProjectionNameListPtr Names(const char* name) {
  return std::make_shared<const ProjectionNameList>(ProjectionNameList{UTF8String(name)});
}

ProjectionCenter CentreDegrees(double phi, double lambda, double spin) {
  return ProjectionCenter(vrm::DegreesLatitude(phi), vrm::DegreesLongitude(lambda), vrm::Degrees(spin));
}

// A closed rectangle |x| <= xLimit, |y| <= yLimit as a one-path outline.
PlanePathListPtr RectangleOutline(double xLimit, double yLimit) {
  auto path = IPlanePath::NewWritable();
  path->Add(NewLine(Vector2(-xLimit, -yLimit), Vector2(-xLimit, yLimit)));
  path->Add(NewLine(Vector2(-xLimit, yLimit), Vector2(xLimit, yLimit)));
  path->Add(NewLine(Vector2(xLimit, yLimit), Vector2(xLimit, -yLimit)));
  path->Add(NewLine(Vector2(xLimit, -yLimit), Vector2(-xLimit, -yLimit)));
  path->EndPath();
  auto paths = std::make_shared<std::vector<std::shared_ptr<IPlanePath::IWritable>>>();
  paths->push_back(path);
  return IPlanePath::ConvertToReadable(paths);
}

}  // namespace

// ---------------------------------------------------------------- Gauss-Schreiber

std::pair<double, double> GaussSchreiberGuts(const SphericalCycle& p, const Moduli& moduli) {
  if (p.phi == kPi / 2) return {kPi / 2, 0};
  const double tau = std::tan(p.phi);
  const double root = std::sqrt(1 + tau * tau);
  const double sigma = std::sinh(moduli.k * std::atanh(moduli.k * tau / root));
  const double taup = tau * std::sqrt(1 + sigma * sigma) - sigma * root;
  double c = std::cos(p.lambda);
  if (std::isnan(c) || c < 0) c = 0;
  return {std::atan2(taup, c), std::asinh(std::sin(p.lambda) / std::sqrt(taup * taup + c * c))};
}

GaussSchreiber::GaussSchreiber(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                               const ProjectionCenter& centerSetting,
                               std::shared_ptr<const ProjectionParameterArray> parameters, ProjectionTraitsSet traits)
    : Projection(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits) {
  Initialize();
}

GaussSchreiber::GaussSchreiber(const GaussSchreiber& source) : Projection(source) { Initialize(); }

void GaussSchreiber::Initialize() {
  fModuli = Const().datum->Eccentricity();
  fInverseConformal = std::make_shared<InverseConformalLatitudeTransform>(fModuli);
  fTolerance = 1e-13;
  fXLimit = kPi;
  fYLimit = std::log(std::tan(42.5 * kPi / 180 + kPi / 4));
  SetBoundariesImpl();
}

Vector2 GaussSchreiber::FImpl(const SphericalCycle& p) const {
  double lambda = p.lambda;
  if (lambda < -kPi || lambda > kPi) lambda -= 2 * kPi * std::floor((lambda + kPi) / (2 * kPi));
  const bool back = std::fabs(lambda) > kPi / 2;
  const double Lambda = back ? kPi - std::fabs(lambda) : std::fabs(lambda);
  auto [xi, eta] = GaussSchreiberGuts(SphericalCycle(std::fabs(p.phi), Lambda), fModuli);
  if (back) xi = xi >= 0 ? kPi - xi : -kPi - xi;
  if (lambda < 0) eta = -eta;
  return p.phi >= 0 ? Vector2(-xi, eta) : Vector2(xi, eta);
}

SphericalCycle GaussSchreiber::FImpl(const Vector2& p) const {
  SphericalCycle r(vrm::Nan, vrm::Nan, 0, 0);
  if (std::isnan(p.x) || std::isnan(p.y) || std::fabs(p.x) > fXLimit + fTolerance ||
      std::fabs(p.y) > fYLimit + fTolerance)
    return r;
  const double phic = std::asin(std::sin(-p.x) / std::cosh(p.y));
  const double lambda = std::atan2(std::sinh(p.y), std::cos(p.x));
  return (*fInverseConformal)(SphericalCycle(phic, lambda, 0, 0));
}

void GaussSchreiber::SetBoundariesImpl() { SetBounds(RectangleOutline(fXLimit, fYLimit)); }

std::shared_ptr<IProjection> GaussSchreiber::CloneImpl() const { return std::make_shared<GaussSchreiber>(*this); }

GaussSchreiberDescriptor::GaussSchreiberDescriptor()
    : ProjectionDescriptor(768, UTF8String("Gauss-Schreiber"), UTF8String("Gauss-Schreiber"), UTF8String("Mercator"),
                           NewCylindric(), std::make_shared<AspectList>()) {
  const auto names = Names("Gauss-Schreiber");
  AddAspect<GaussSchreiber>(AspectsToFill(), Aspect::ProjectionAspects::Transverse,
                            AspectDatum(DatumModels::Ellipsoidal), std::make_shared<ProjectionParameterArray>(), names,
                            names, std::make_shared<GlobalUserPathSpec>(), CentreDegrees(0, 0, 90),
                            ProjectionTraitsSet(ProjectionTraits::HasInverse) | ProjectionTraits::IsConformal,
                            IInterruption::NewNil(), 0, vrm::Longitude(0), nullptr);
}
