// The pseudoconic family: the Albers-Lambert and Albers-Bonne homotopies, the
// equal-area pseudoconic, Bonne and its preset "Werner", Bottomley, shield, amulet,
// the rectangular and American polyconics, globe gores and heart.
#include "Pseudoconics.h"

#include <algorithm>
#include <functional>

#include "BoundingPlaneCurves.h"
#include "IPlanePath.h"
#include "NumericalInverse.h"
#include "ParametricCurve.h"
#include "ProjectionManager.h"

using namespace conics;
using namespace pseudoconics;

// The chains' hot paths take the elementary functions' inline kernels whole.
#define VRM_FLAT [[gnu::flatten]]

namespace {

// The shape the family's descriptors share: version 768, full and menu name the
// registered name, no family name, the class "Conic".
class PseudoconicDescriptor : public ProjectionDescriptor {
 protected:
  explicit PseudoconicDescriptor(const char* name)
      : ProjectionDescriptor(kVersion, UTF8String(name), UTF8String(name), UTF8String(), NewConic(),
                             std::make_shared<AspectList>()) {}

  // An equatorial aspect over the whole globe, its monikers also its menu monikers.
  template <class T>
  void Add(DatumModels model, std::shared_ptr<const ProjectionParameterArray> parameters,
           ProjectionNameListPtr monikers, ProjectionTraitsSet traits,
           IProjectionFactory::InterruptionPtr interruption = IInterruption::NewNil()) {
    AddConicAspect<T>(AspectsToFill(), model, std::move(parameters), monikers, monikers, traits,
                      std::move(interruption));
  }
};

std::shared_ptr<ProjectionParameterArray> Latitudes(std::initializer_list<std::pair<const char*, double>> entries,
                                                    bool withPoles) {
  auto parameters = std::make_shared<ProjectionParameterArray>();
  for (const auto& [title, degrees] : entries)
    PushLatitude(*parameters, title, degrees,
                 withPoles ? std::shared_ptr<DegreesFilter>(std::make_shared<StandardParallelWithPolesFilter>())
                           : std::make_shared<StandardParallelFilter>());
  return parameters;
}

constexpr ProjectionTraitsSet kAuthalic = ProjectionTraitsSet(ProjectionTraits::IsAuthalic);
constexpr ProjectionTraitsSet kInvertibleAuthalic =
    ProjectionTraitsSet(ProjectionTraits::HasInverse) | ProjectionTraits::IsAuthalic;

// A real parameter from a stored document may lie outside its filter's range.
double FilteredReal(const ProjectionParameterArray& parameters, unsigned long index, const RealFilter& filter) {
  const double value = ParameterReal(parameters, index);
  if (!filter.Verify(value)) throw ProjectionFactoryError(ProjectionFactoryError::eParameterValue);
  return value;
}

}  // namespace

// ===========================================================================
// Building blocks of the blends, looked up by name when a blend is made

namespace {

constexpr double kToDegrees = 57.29577951308232;

ProjectionCenter PolarCenter() { return ProjectionCenter(vrm::Latitude(kHalfPi), vrm::Longitude(0), vrm::Radians(0)); }
ProjectionCenter MeridianCenter(double phi) {
  return ProjectionCenter(vrm::Latitude(phi), vrm::Longitude(0), vrm::Radians(0));
}

// The first aspect of a registered projection, centred on `centre`.
std::shared_ptr<IProjection> FirstAspect(const char* name, std::shared_ptr<const Datum> datum,
                                         const ProjectionCenter& centre,
                                         std::shared_ptr<const ProjectionParameterArray> parameters) {
  const ProjectionFactoryPtr factory = GetProjectionByName(UTF8String(name))->Aspects()->Nth(0);
  if (!factory) throw ProjectionError(ProjectionError::eMissingDependentProjection);
  return factory->New(std::move(datum), centre, centre, std::move(parameters));
}

// The spherical Albers conic; angles in radians.
std::shared_ptr<IProjection> NewAlbers(std::shared_ptr<const Datum> datum, double phi0, double phi1, double phi2) {
  return FirstAspect("Albers equal-area conic", std::move(datum), OriginCenter(),
                     ConicParameters(phi0 * kToDegrees, phi1 * kToDegrees, phi2 * kToDegrees));
}

// The polar Lambert azimuthal equal-area map.
std::shared_ptr<IProjection> NewPolarLambert(std::shared_ptr<const Datum> datum) {
  return FirstAspect("Lambert azimuthal equal-area", std::move(datum), PolarCenter(),
                     std::make_shared<ProjectionParameterArray>());
}

std::shared_ptr<LatitudeParameterValue> NewParallel(const char* title, double radians) {
  return std::make_shared<LatitudeParameterValue>(UTF8String(title), vrm::Degrees(radians * kToDegrees),
                                                  std::make_shared<StandardParallelWithPolesFilter>());
}

// The Bonne of that latitude of origin and standard parallel (value objects, maybe one and the same).
std::shared_ptr<IProjection> NewBonne(std::shared_ptr<const Datum> datum, const ProjectionParameterValuePtr& origin,
                                      const ProjectionParameterValuePtr& parallel) {
  auto parameters = std::make_shared<ProjectionParameterArray>();
  parameters->push_back(origin, true, true);
  parameters->push_back(parallel, true, true);
  return FirstAspect("Bonne", std::move(datum), OriginCenter(), parameters);
}

uint16_t Choice(const ProjectionParameterArray& parameters, unsigned long index) {
  return dynamic_cast<const EnumerationParameterValue&>(*parameters[index]).Get();
}

// A weight from a stored document may be anything; only [0, 1] blends.
double Weight(const ProjectionParameterArray& parameters, unsigned long index) {
  return FilteredReal(parameters, index, ParametricFilter());
}

std::shared_ptr<EnumerationParameterValue> NewChoices(const char* title, std::initializer_list<const char*> names,
                                                      uint16_t pick) {
  auto choices = std::make_shared<EnumerationParameterValue>(UTF8String(title));
  for (const char* name : names) *choices += UTF8String(name);
  choices->Pick(pick);
  return choices;
}

void PushWeight(ProjectionParameterArray& parameters, const char* title, double w) {
  parameters.push_back(std::make_shared<RealParameterValue>(UTF8String(title), w, std::make_shared<ParametricFilter>()),
                       true, true);
}

// The mean-sine latitude of the defaults 29.5 and 45.5 degrees, in degrees.
double DefaultMeanSineLatitude() {
  return double(vrm::Asin((vrm::Sin(vrm::Radians(29.5 * vrm::toRadians)) +
                           vrm::Sin(vrm::Radians(45.5 * vrm::toRadians))) /
                          2)) *
         vrm::toDegrees;
}

Vector2 Scaled(const Vector2& v, double s) { return Vector2(v.x * s, v.y * s); }

// The circle of radius 2 about the origin: the whole sphere in the Lambert azimuthal map.
PlanePathListPtr LambertCircle() {
  return OutlinePath({NewCircle(Vector2(2, 0), 2, vrm::Radians(0), vrm::Radians(-2 * vrm::pi))});
}

// One half of the rim of the cap O^-1(disk of radius 2t) in A'', scaled by 1/t: the
// western half from just west of the bottom to just west of the top, the eastern
// half from just east of the top to just east of the bottom.
class LambertAlbersBounds : public IParametricCurve {
 public:
  LambertAlbersBounds(std::shared_ptr<IProjection> albers, std::shared_ptr<const LambertAlbers::ObliqueLambert> oblique,
                      double t, double tInv, bool west)
      : fAlbers(std::move(albers)), fOblique(std::move(oblique)), fT(t), fTInv(tInv), fWest(west) {}

 protected:
  Vector2 FImpl(UnitParameter s) const override {
    const UnitInterval u(0.4999999995 * double(s) + 1e-10 + (fWest ? 0 : 0.5));
    double alpha = -vrm::twoPi * double(u);
    if (alpha < -vrm::pi || alpha > vrm::pi) alpha -= vrm::twoPi * std::floor((alpha + vrm::pi) / vrm::twoPi);
    double sa, ca;
    vrm::SinCos(vrm::Radians(alpha), &sa, &ca);
    return Scaled((*fAlbers)((*fOblique)(Vector2(2 * fT * sa, -2 * fT * ca))), fTInv);
  }

 private:
  std::shared_ptr<IProjection> fAlbers;
  std::shared_ptr<const LambertAlbers::ObliqueLambert> fOblique;
  double fT, fTInv;
  bool fWest;
};

// A pole of A'' traced along its longitudes, scaled: the north from -pi to pi, the south back.
class AlbersPole : public IParametricCurve {
 public:
  AlbersPole(std::shared_ptr<IProjection> albers, double scale, bool north)
      : fAlbers(std::move(albers)), fScale(scale), fNorth(north) {}

 protected:
  Vector2 FImpl(UnitParameter s) const override {
    const double lambda = fNorth ? vrm::twoPi * double(s) - vrm::pi : vrm::pi - vrm::twoPi * double(s);
    return Scaled((*fAlbers)(SphericalCycle(fNorth ? kHalfPi : -kHalfPi, lambda, 0, 0)), fScale);
  }

 private:
  std::shared_ptr<IProjection> fAlbers;
  double fScale;
  bool fNorth;
};

// Joins `from` to `to` at the cut: through the pole arc when they lie apart, else by a line.
void AddJunction(IPlanePath::IWritable& path, const Vector2& from, const Vector2& to,
                 const std::shared_ptr<IProjection>& albers, double scale, bool north) {
  auto line = [&path](const Vector2& a, const Vector2& b) {
    if (!(a == b)) path.Add(NewLine(a, b));
  };
  if (std::fabs(from.x - to.x) > 1e-5) {
    const auto pole = std::make_shared<AlbersPole>(albers, scale, north);
    line(from, pole->F(UnitParameter(0)));
    path.Add(pole);
    line(pole->F(UnitParameter(1)), to);
  } else {
    line(from, to);
  }
}

// What both blends read: the sines of the standard parallels, their mean-sine latitude and t.
struct BlendInputs {
  double s1, s2, phi0, t;
};

BlendInputs ReadBlend(const Projection& p) {
  const ProjectionParameterArray& parameters = Parameters(p, 3);
  const double s1 = vrm::Sin(vrm::Radians(FiniteDegrees(parameters, 0) * kDegree));
  const double s2 = vrm::Sin(vrm::Radians(FiniteDegrees(parameters, 1) * kDegree));
  return {s1, s2, vrm::Asin((s1 + s2) * 0.5), BlendScale(Weight(parameters, 2))};
}

}  // namespace

double pseudoconics::FindSinPhi4::operator()(double x) const {
  const double c2 = 1 - x * x;
  return x - 2 * fF * std::sqrt(c2) + (2 * std::sqrt(fA * c2 + 4) - fA * x) / (fA + 4);
}

// ===========================================================================
// Albers-Lambert blends

void AlbersLambert::Initialize(const std::shared_ptr<const Datum>& datum) {
  const auto [s1, s2, phi0, t] = ReadBlend(*this);
  fPhi0 = phi0;
  const double n = vrm::Sin(vrm::Radians(fPhi0));
  fT = t;
  fTInv = 1 / fT;
  const double s1p = s1 + fT * (n - s1), s2p = s2 + fT * (n - s2), c1p = std::sqrt(1 - s1p * s1p);
  if (std::fabs(s1p + s2p) < 1e-6) {
    fBeta1 = vrm::Atan(fT * s1p / c1p);
    fBeta2 = -fBeta1;
  } else if (fT == 0) {
    // The limit of small weights: B's parallels, and its origin, go to the pole on the cone's side.
    fBeta1 = fBeta2 = std::copysign(kHalfPi, s1p + s2p);
  } else {
    const double np = (s1p + s2p) * 0.5, cp = 1 + s1p * s2p;
    const double w1 = fT * std::sqrt(cp - 2 * np * s1p) / np, w2 = fT * std::sqrt(cp - 2 * np * s2p) / np;
    const double sigma = w1 + w2 < 0 ? -1 : 1;
    const FindSinPhi4 f(sigma / w1, w2 * w2);
    const double x = Root(0, 0.5, 1, 1e-9, f, NAN, NAN);
    // Root falls back to the least |f| when it brackets no sign change: that is no root. Near
    // x = 1 (small weights) f is too steep for a small residual, so a sign change within 1e-9
    // of x also counts.
    const double fx = f(x);
    const auto changes = [&](double y) { return f(y) * fx <= 0; };
    const bool root =
        std::isfinite(fx) && (std::fabs(fx) <= 1e-9 || changes(std::max(0.0, x - 1e-9)) || changes(std::min(1.0, x + 1e-9)));
    if (!root) throw ProjectionError(ProjectionError::eCalculationFailed);
    fBeta1 = vrm::Asin(sigma * x);
    fBeta2 = (s2p < 0 ? -1 : 1) *
             double(vrm::Acos(std::min(1.0, std::sqrt(1 - s2p * s2p) * vrm::Cos(vrm::Radians(fBeta1)) / c1p)));
  }
  fPhiC = vrm::Asin((vrm::Sin(vrm::Radians(fBeta1)) + vrm::Sin(vrm::Radians(fBeta2))) * 0.5);
  fB = NewAlbers(datum, fPhiC, fBeta1, fBeta2);
  fA = NewAlbers(datum, fPhiC, vrm::Asin(s1p), vrm::Asin(s2p));
  fRotation = std::make_shared<CoordinateRotation>(PolarCenter(), MeridianCenter(fPhiC));
  fL = NewFullProjection(NewPolarLambert(datum), Const().datum);
  fL->SetForwardFrontTransform(fRotation);
  vrm::SinCos(vrm::Radians(fPhiC), &fSinC, &fCosC);
  const auto* coneA = dynamic_cast<const AlbersEquatorial*>(fA.get());
  const auto* coneB = dynamic_cast<const AlbersEquatorial*>(fB.get());
  fCones = coneA && coneB && coneA->IsCone() && coneB->IsCone();
  if (fCones) fConeA = coneA->Cone(), fConeB = coneB->Cone();
  SetBoundariesImpl();
}

VRM_FLAT Vector2 AlbersLambert::FImpl(const SphericalCycle& p) const {
  if (!InStandardGeographicRange(p)) return Vector2(NAN, NAN);
  if (fT == 0) return (*fA)(p);
  if (fT == 1) return (*fL)(p);
  SphericalCycle q;
  if (fCones) {
    // A, then B's inverse, as the cones give them.
    double sinPhi;
    const Vector2 a = fConeA.Forward(p.phi, p.lambda, sinPhi);
    q = fConeB.Inverse(Vector2(fT * a.x, fT * a.y));
    if (std::isnan(q.phi) || std::isnan(q.lambda)) return Vector2(NAN, NAN);
  } else {
    const Vector2 a = (*fA)(p);
    q = (*fB)(Vector2(fT * a.x, fT * a.y));
  }
  // L in closed form: the Lambert azimuthal map centred on (phiC, 0), scaled by 1/t.
  double s, c, sl, cl;
  vrm::SinCosPair(vrm::Radians(q.phi), vrm::Radians(q.lambda), &s, &c, &sl, &cl);
  const double k = std::sqrt(2 / (1 + fSinC * s + fCosC * c * cl)) * fTInv;
  return Vector2(k * c * sl, k * (fCosC * s - fSinC * c * cl));
}

VRM_FLAT SphericalCycle AlbersLambert::InverseStart(const Vector2& v) const {
  if (fT == 0) return (*fA)(v);
  if (fT == 1) return (*fL)(v);
  // L's inverse of t v about (phiC, 0), then B and A's inverse.
  const double X = fT * v.x, Y = fT * v.y, rho = std::sqrt(X * X + Y * Y);
  if (!(rho <= 2)) return SphericalCycle();
  double phi = fPhiC, lambda = 0;
  if (rho != 0) {
    // The sine and cosine of c = 2 asin(rho / 2).
    const double h = 0.5 * rho, sc = 2 * h * std::sqrt(1 - h * h), cc = 1 - 2 * h * h;
    vrm::Atan2AndAsin(X * sc, rho * fCosC * cc - Y * fSinC * sc, cc * fSinC + sc * Y * fCosC / rho, &lambda, &phi);
  }
  if (fCones) {
    double sinPhi;
    return fConeA.Inverse(Scaled(fConeB.Forward(phi, lambda, sinPhi), fTInv));
  }
  return (*fA)(Scaled((*fB)(SphericalCycle(phi, lambda, 0, 0)), fTInv));
}

void AlbersLambert::SetBoundariesImpl() { SetBounds(fT == 1 ? LambertCircle() : GetCylindricPath(this)); }

void LambertAlbers::Initialize(const std::shared_ptr<const Datum>& datum) {
  const auto [s1, s2, phi0, t] = ReadBlend(*this);
  fPhi0 = phi0;
  vrm::SinCos(vrm::Radians(fPhi0), &fSin0, &fCos0);
  fT = t;
  fTInv = 1 / fT;
  const double u = 1 - fT;
  fS1 = s1 + u * (fSin0 - s1);
  fC1Squared = 1 - fS1 * fS1;
  const double s2pp = s2 + u * (fSin0 - s2);
  fRotation = std::make_shared<CoordinateRotation>(PolarCenter(), MeridianCenter(fPhi0));
  fInverseRotation = std::make_shared<InverseCoordinateRotation>(PolarCenter(), MeridianCenter(fPhi0));
  fZ = NewPolarLambert(datum);
  fOblique = std::make_shared<ObliqueLambert>(fInverseRotation, fZ);
  fA = NewAlbers(datum, fPhi0, vrm::Asin(fS1), vrm::Asin(s2pp));
  fN = (s2pp + fS1) * 0.5;
  fNInv = 1 / fN;
  fRho0 = std::sqrt(2 * fN * (fS1 - fSin0) + fC1Squared) * fNInv;
  SetBoundariesImpl();
}

VRM_FLAT Vector2 LambertAlbers::FImpl(const SphericalCycle& p) const {
  if (!InStandardGeographicRange(p)) return Vector2(NAN, NAN);
  if (fT == 0) return (*fZ)((*fRotation)(p));
  if (fT == 1) return (*fA)(p);
  double s, c, sl, cl;
  vrm::SinCosPair(vrm::Radians(p.phi), vrm::Radians(p.lambda), &s, &c, &sl, &cl);
  // t O(P), then back through O.
  const double k = fT * std::sqrt(2 / (1 + fSin0 * s + fCos0 * c * cl));
  const double X = k * c * sl, Y = k * (fCos0 * s - fSin0 * c * cl);
  const double rho = std::sqrt(X * X + Y * Y);
  double phi = fPhi0, lambda = 0;
  if (rho != 0) {
    double sc, cc;
    vrm::SinCosInline(vrm::Radians(2 * vrm::Asin(0.5 * rho)), &sc, &cc);
    vrm::Atan2AndAsin(X * sc, rho * fCos0 * cc - Y * fSin0 * sc, cc * fSin0 + sc * Y * fCos0 / rho, &lambda, &phi);
  }
  // The end conic; a cylinder has no apex to measure from.
  if (fN == 0) return Scaled((*fA)(SphericalCycle(phi, lambda)), fTInv);
  const double r = std::sqrt(2 * fN * (fS1 - vrm::SinInline(phi)) + fC1Squared) * fNInv;
  double st, ct;
  vrm::SinCosInline(vrm::Radians(lambda * fN), &st, &ct);
  return Vector2(r * st * fTInv, (fRho0 - r * ct) * fTInv);
}

SphericalCycle LambertAlbers::InverseStart(const Vector2& v) const {
  if (fT == 0) return (*fOblique)(v);
  if (fT == 1) return (*fA)(v);
  // A's inverse of t v, then O scaled by 1/t and O's inverse.
  const SphericalCycle q = (*fA)(Scaled(v, fT));
  if (!InStandardGeographicRange(q)) return SphericalCycle();
  double s, c, sl, cl;
  vrm::SinCosPair(vrm::Radians(q.phi), vrm::Radians(q.lambda), &s, &c, &sl, &cl);
  const double k = std::sqrt(2 / (1 + fSin0 * s + fCos0 * c * cl)) * fTInv;
  return (*fOblique)(Vector2(k * c * sl, k * (fCos0 * s - fSin0 * c * cl)));
}

void LambertAlbers::SetBoundariesImpl() {
  if (fT == 1) return SetBounds(GetCylindricPath(this));
  if (fT == 0) return SetBounds(LambertCircle());
  const auto west = std::make_shared<LambertAlbersBounds>(fA, fOblique, fT, fTInv, true);
  const auto east = std::make_shared<LambertAlbersBounds>(fA, fOblique, fT, fTInv, false);
  const Vector2 p0 = west->F(UnitParameter(1)), p1 = east->F(UnitParameter(0));
  const Vector2 p2 = west->F(UnitParameter(0)), p3 = east->F(UnitParameter(1));
  const std::shared_ptr<IPlanePath::IWritable> path = IPlanePath::NewWritable();
  path->Add(west);
  AddJunction(*path, p0, p1, fA, fTInv, true);
  path->Add(east);
  AddJunction(*path, p3, p2, fA, fTInv, false);
  path->EndPath();
  SetBounds(IPlanePath::ConvertToReadable(
      std::make_shared<const std::vector<std::shared_ptr<IPlanePath::IWritable>>>(1, path)));
}

// ===========================================================================
// Albers-Lambert homotopy

void AlbersLambertHomotopy::Initialize() {
  const ProjectionParameterArray& parameters = Parameters(*this, 4);
  const uint16_t k = Choice(parameters, 0);
  // An unknown choice of a stored document makes no blend.
  if (k > 2) throw ProjectionFactoryError(ProjectionFactoryError::eParameterValue);
  const double w = ParameterReal(parameters, 1);
  fOmega = w;
  fAlbersStart = k == 0;
  fLambertStart = k == 1;
  if (k == 2) {
    fAlbersStart = w <= 0.5;
    fLambertStart = !fAlbersStart;
    fOmega = fAlbersStart ? 2 * w : 2 * (w - 0.5);
  }
  if (std::isnan(fOmega)) throw RangeError(RangeError::rangeUnderflow);
  const UnitInterval omega(fOmega);
  auto blend = std::make_shared<ProjectionParameterArray>();
  blend->push_back(parameters[2], true, true);
  blend->push_back(parameters[3], true, true);
  PushWeight(*blend, "Weight of Lambert", omega);
  const ProjectionConst& c = Const();
  if (fAlbersStart)
    fAlbersLambert = std::make_shared<AlbersLambert>(c.datum, c.aspectCenter, c.centerSetting, blend, c.traits);
  else
    fLambertAlbers = std::make_shared<LambertAlbers>(c.datum, c.aspectCenter, c.centerSetting, blend, c.traits);
  fDirectAlbersLambert = dynamic_cast<const AlbersLambert*>(fAlbersLambert.get());
  fDirectLambertAlbers = dynamic_cast<const LambertAlbers*>(fLambertAlbers.get());
  SetBoundariesImpl();
}

std::shared_ptr<const InverseTransformation> AlbersLambertHomotopy::NewInverseStart() const {
  if (fAlbersStart) return dynamic_cast<const AlbersLambert&>(*fAlbersLambert).NewInverseStart();
  return dynamic_cast<const LambertAlbers&>(*fLambertAlbers).NewInverseStart();
}

class AlbersLambertHomotopyDescriptor : public PseudoconicDescriptor {
 public:
  AlbersLambertHomotopyDescriptor() : PseudoconicDescriptor("Albers-Lambert homotopy") {
    auto parameters = std::make_shared<ProjectionParameterArray>();
    parameters->push_back(NewChoices("Initial projection", {"Albers", "Lambert azimuthal", "Round-trip"}, 0), true,
                          true);
    PushWeight(*parameters, "Weight of terminal projection", 0.5);
    PushLatitude(*parameters, "Standard parallel 1", 29.5, std::make_shared<StandardParallelWithPolesFilter>());
    PushLatitude(*parameters, "Standard parallel 2", 45.5, std::make_shared<StandardParallelWithPolesFilter>());
    Add<AlbersLambertHomotopy>(DatumModels::Spherical, parameters, AltNames("Albers-Lambert homotopy"), kAuthalic);
  }
};

// ===========================================================================
// Albers-Bonne homotopy

void AlbersBonne::Initialize(const std::shared_ptr<const Datum>& datum) {
  const ProjectionParameterArray& parameters = Parameters(*this, 5);
  fAlbersStart = Choice(parameters, 0) == 0;
  const double w = Weight(parameters, 1);
  const double phi1 = FiniteDegrees(parameters, 2) * kDegree, phi2 = FiniteDegrees(parameters, 3) * kDegree;
  const double phiB = FiniteDegrees(parameters, 4) * kDegree;
  const double s1 = vrm::Sin(vrm::Radians(phi1)), s2 = vrm::Sin(vrm::Radians(phi2));
  double sB, cB;
  vrm::SinCos(vrm::Radians(phiB), &sB, &cB);
  fT = BlendScale(w);
  fTInv = 1 / fT;
  const double v = fAlbersStart ? fT : 1 - fT;
  const double s1pp = s1 + v * (sB - s1), s2pp = s2 + v * (sB - s2);
  fIntermediate.reset();
  fBeta = fBetaOrigin = NAN;
  if (!fAlbersStart) {
    // atan(tan phiB / t), also where t or phiB is 0.
    fBeta = vrm::Atan2(sB, cB * fT);
    fBetaOrigin = phiB + fT * (fBeta - phiB);
    fIntermediate = NewBonne(datum, NewParallel("Standard parallel", fBetaOrigin), NewParallel("Standard parallel", fBeta));
  }
  const double n = (s2pp + s1pp) * 0.5;
  fPhi0 = vrm::Asin(n);
  double s0, c0;
  vrm::SinCos(vrm::Radians(fPhi0), &s0, &c0);
  fQ = fAlbersStart ? c0 / std::sqrt(2 * n * s1pp + (1 - s1pp * s1pp) - 2 * n * s0) : 1;
  fQInv = 1 / fQ;
  const ProjectionParameterValuePtr bonne = NewParallel("Standard parallel", phiB);
  fBonne = NewBonne(datum, bonne, bonne);
  fAlbers = NewAlbers(datum, fPhi0, vrm::Asin(s1pp), vrm::Asin(s2pp));
  fYB0 = fAlbersStart ? (*fBonne)(SphericalCycle(fPhi0, 0, 0, 0)).y : NAN;
  fIntermediateBonne = dynamic_cast<const BonneEquatorial*>(fIntermediate.get());
  const auto* cone = dynamic_cast<const AlbersEquatorial*>(fAlbers.get());
  if (!fIntermediateBonne || !fIntermediateBonne->IsConic() || !cone || !cone->IsCone()) fIntermediateBonne = nullptr;
  fBonneLink = fIntermediateBonne ? dynamic_cast<const BonneEquatorial*>(fBonne.get()) : nullptr;
  if (!fBonneLink) fIntermediateBonne = nullptr;
  if (fIntermediateBonne) fAlbersInline = cone->Cone();
  fStartCosine = fIntermediateBonne && fBonneLink->IsConic() && !fBonneLink->UsesSeries();
  SetBoundariesImpl();
}

namespace {

// A conic Bonne's inverse of a point that is not NaN, as the class takes it: off the map, within
// 1e-9 of a pole (only the latitude set), or inside with the latitude, its sine and cosine and
// the longitude.
enum class BonnePoint { Off, Pole, Inside };
struct BonneInverse {
  double phi, sinPhi, cosPhi, lambda;
};
inline BonnePoint ConicBonneInverse(const BonneEquatorial& b, const Vector2& p, BonneInverse& r) {
  const double e = b.Rho0() - (p.y + b.Y0());
  const double rho = (b.Sin1() < 0 ? -1 : 1) * std::sqrt(p.x * p.x + e * e);
  r.phi = b.K() - rho;
  if (std::fabs(r.phi) > kHalfPi + 1e-9) return BonnePoint::Off;
  if (std::fabs(std::fabs(r.phi) - kHalfPi) <= 1e-9) return BonnePoint::Pole;
  vrm::SinCosLatitude(vrm::Radians(r.phi), &r.sinPhi, &r.cosPhi);
  const double t = b.Phi1() < 0 ? -1 : 1;
  r.lambda = InverseLongitude(rho * vrm::Atan2Inline(t * p.x, t * e) / r.cosPhi);
  return std::isnan(r.lambda) ? BonnePoint::Off : BonnePoint::Inside;
}

// The latitude of the last Albers-Bonne start found on this thread, and its cosine as the Bonne
// link's inverse found it: the inverter's first forward is at that latitude. The cosine is the
// latitude's alone, so a stale entry is still right.
struct StartCosine {
  double phi = NAN, cosPhi = NAN;
};
thread_local StartCosine tStartCosine;

}  // namespace

VRM_FLAT Vector2 AlbersBonne::BonneChain(const Vector2& scaled) const {
  if (std::isnan(scaled.x) || std::isnan(scaled.y)) return Vector2(NAN, NAN);
  BonneInverse q;
  switch (ConicBonneInverse(*fIntermediateBonne, scaled, q)) {
    case BonnePoint::Off:
      return Vector2(NAN, NAN);
    case BonnePoint::Pole:
      // The poles, and the cosine's exact zero there, as the links take them.
      return Scaled((*fAlbers)((*fIntermediate)(scaled)), fTInv);
    case BonnePoint::Inside:
      break;
  }
  const Vector2 v = fAlbersInline.FromSine(q.sinPhi, q.lambda);
  return Vector2(v.x * fTInv, v.y * fTInv);
}

VRM_FLAT Vector2 AlbersBonne::FImpl(const SphericalCycle& p) const {
  if (!InStandardGeographicRange(p)) return Vector2(NAN, NAN);
  const std::shared_ptr<IProjection>& first = fAlbersStart ? fAlbers : fBonne;
  const std::shared_ptr<IProjection>& last = fAlbersStart ? fBonne : fAlbers;
  if (fT == 0) return (*first)(p);
  if (fT == 1) return (*last)(p);
  Vector2 a;
  if (fStartCosine) {
    double s, c = tStartCosine.cosPhi;
    if (!(p.phi == tStartCosine.phi)) vrm::SinCosLatitude(vrm::Radians(p.phi), &s, &c);
    a = fBonneLink->ConicFromCosine(p.phi, p.lambda, c);
  } else {
    a = fIntermediateBonne ? fBonneLink->BonneEquatorial::FImpl(p) : (*first)(p);
  }
  const Vector2 scaled(fT * a.x, fT * a.y);
  if (!fAlbersStart) return fIntermediateBonne ? BonneChain(scaled) : Scaled((*fAlbers)((*fIntermediate)(scaled)), fTInv);
  // B's image of A'''s origin moves to the origin before the scaling back, so the
  // chain leaves A'' as t goes to 0 for any parameters.
  const Vector2 b = (*fBonne)((*fAlbers)(scaled));
  return Vector2(b.x * fTInv * fQInv, (b.y - fYB0) * fTInv * fQ);
}

VRM_FLAT SphericalCycle AlbersBonne::InverseStart(const Vector2& v) const {
  const std::shared_ptr<IProjection>& first = fAlbersStart ? fAlbers : fBonne;
  const std::shared_ptr<IProjection>& last = fAlbersStart ? fBonne : fAlbers;
  if (fT == 0) return (*first)(v);
  if (fT == 1) return (*last)(v);
  if (fIntermediateBonne) {
    // A'''s inverse as the cone gives it, then B' and B's inverse.
    const SphericalCycle q = fAlbersInline.Inverse(Vector2(v.x * fT, v.y * fT));
    if (std::isnan(q.phi) || std::isnan(q.lambda) || !InStandardGeographicRange(q)) return SphericalCycle();
    const Vector2 w = Scaled(fIntermediateBonne->BonneEquatorial::FImpl(q), fTInv);
    if (!fStartCosine) return fBonneLink->BonneEquatorial::FImpl(w);
    // B's inverse as the link takes it, its latitude's cosine kept for the forward.
    if (std::isnan(w.x) || std::isnan(w.y)) return SphericalCycle(NAN, NAN);
    BonneInverse r;
    switch (ConicBonneInverse(*fBonneLink, w, r)) {
      case BonnePoint::Off:
        return SphericalCycle(NAN, NAN);
      case BonnePoint::Pole:
        return SphericalCycle(std::clamp(r.phi, -kHalfPi, kHalfPi), 0);
      case BonnePoint::Inside:
        break;
    }
    tStartCosine = {r.phi, r.cosPhi};
    return SphericalCycle(r.phi, r.lambda);
  }
  const SphericalCycle q = fAlbersStart ? (*fBonne)(Vector2(v.x * fT * fQ, v.y * fT * fQInv + fYB0))
                                        : (*fAlbers)(Scaled(v, fT));
  if (!InStandardGeographicRange(q)) return SphericalCycle();
  const Vector2 scaled = fAlbersStart ? (*fAlbers)(q) : (*fIntermediate)(q);
  return (*first)(Scaled(scaled, fTInv));
}

class AlbersBonneDescriptor : public PseudoconicDescriptor {
 public:
  AlbersBonneDescriptor() : PseudoconicDescriptor("Albers-Bonne homotopy") {
    auto parameters = std::make_shared<ProjectionParameterArray>();
    parameters->push_back(NewChoices("Initial projection", {"Albers", "Bonne"}, 1), true, true);
    PushWeight(*parameters, "Weight of terminal projection", 0.5);
    const auto filter = [] { return std::make_shared<StandardParallelWithPolesFilter>(); };
    PushLatitude(*parameters, "Albers standard parallel 1", 29.5, filter());
    PushLatitude(*parameters, "Albers standard parallel 2", 45.5, filter());
    PushLatitude(*parameters, "Bonne standard parallel", DefaultMeanSineLatitude(), filter());
    Add<AlbersBonne>(DatumModels::Spherical, parameters, AltNames("Albers-Bonne homotopy"), kAuthalic);
  }
};

// ===========================================================================
// Equal-area pseudoconic

void PseudoconicEAEquatorial::Initialize() {
  const ProjectionParameterArray& parameters = Parameters(*this, 5);
  const double phi0 = FiniteDegrees(parameters, 0) * kDegree;
  const double phi1 = FiniteDegrees(parameters, 1) * kDegree, phi2 = FiniteDegrees(parameters, 2) * kDegree;
  fPhi3 = FiniteDegrees(parameters, 3) * kDegree;
  fW = Weight(parameters, 4);
  if (fW < 1e-8) fW = 0;
  fWInv = 1 / fW;
  fS1 = vrm::Sin(vrm::Radians(phi1));
  fC1 = vrm::Cos(vrm::Radians(phi1));
  fC1Inv = 1 / fC1;
  fS2 = vrm::Sin(vrm::Radians(phi2));
  fTan3 = vrm::Tan(vrm::Radians(fPhi3));
  fK = 1 / fTan3 + fPhi3;
  fDelegated = fW == 1 || fW == 0;
  fDelegate.reset();
  const auto sphere = std::make_shared<const Datum>(DefaultSphericalDatum());
  if (fW == 1) {
    fDelegate = NewBonne(sphere, parameters[0], NewParallel("Standard parallel", fPhi3));
  } else if (fW == 0) {
    auto albers = std::make_shared<ProjectionParameterArray>();
    albers->push_back(parameters[0], true, true);
    albers->push_back(NewParallel("Standard parallel 1", phi1), true, true);
    albers->push_back(NewParallel("Standard parallel 2", phi2), true, true);
    fDelegate = FirstAspect("Albers equal-area conic", sphere, OriginCenter(), albers);
  }
  // Each branch leaves out terms of its own that do not depend on the point: each has its own
  // offset, so y stays continuous where points take different branches.
  const double r = fS1 + fS2, e = fPhi3 / fW, phi3Fourth = fPhi3 * fPhi3 * fPhi3 * fPhi3;
  fClosedOnly = r != 0 && !(std::fabs(r * r * r) < 4e-21) && !(phi3Fourth <= 4e-21 && e * e * e * e < 4e-21);
  fR = r;
  fT = 1 - fW;
  fS1S2Plus1 = fS1 * fS2 + 1;
  fEAScale = 2 * fT / r;
  fWK = fW * fK;
  for (Branch b : {Branch::Cylinder, Branch::NearCylinder, Branch::NearZeroPhi3, Branch::Closed}) {
    fYOff[int(b)] = 0;
    fYOff[int(b)] = -Raw(b, phi0, 0, false).y;
  }
  fRadii.clear();
  fSlopeInverses.clear();
  if (fClosedOnly && !fDelegated) {
    double slope;
    bool finite = true;
    for (int i = 0; i <= 720; ++i) {
      fRadii.push_back(Radius((i - 360) * 0.25 * kDegree, slope));
      fSlopeInverses.push_back(1 / slope);
      finite = finite && std::isfinite(fSlopeInverses.back());
    }
    if (!finite) fSlopeInverses.clear();
  }
  fRadiusBuckets.clear();
  const bool falls = fRadii.size() == 721 && fRadii[0] > fRadii[720] &&
                     std::is_sorted(fRadii.begin(), fRadii.end(), std::greater<double>()) &&
                     std::isfinite(fRadii[0] - fRadii[720]);
  if (falls) {
    fRadiusBucketScale = kRadiusBuckets / (fRadii[0] - fRadii[720]);
    for (int b = 0; b < kRadiusBuckets; ++b) {
      const double top = fRadii[0] - b / fRadiusBucketScale;
      fRadiusBuckets.push_back(
          int(std::upper_bound(fRadii.begin(), fRadii.end(), top, std::greater<double>()) - fRadii.begin()));
    }
  }
  SetBoundariesImpl();
}

PseudoconicEAEquatorial::Branch PseudoconicEAEquatorial::BranchAt(double phi, double lambda) const {
  const double r = fS1 + fS2, phi3Fourth = fPhi3 * fPhi3 * fPhi3 * fPhi3;
  if (r == 0) return Branch::Cylinder;
  if (std::fabs(r * r * r) < 4e-21 && phi3Fourth > 4e-21 && !std::isnan(Raw(Branch::NearCylinder, phi, lambda).x))
    return Branch::NearCylinder;
  const double e = fPhi3 / fW;
  if (phi3Fourth <= 4e-21 && e * e * e * e < 4e-21) return Branch::NearZeroPhi3;
  return Branch::Closed;
}

Vector2 PseudoconicEAEquatorial::In(Branch branch, double phi, double lambda) const {
  const Vector2 v = Raw(branch, phi, lambda);
  return Vector2(v.x, v.y + fYOff[int(branch)]);
}

Vector2 PseudoconicEAEquatorial::FImpl(const SphericalCycle& p) const {
  if (!InStandardGeographicRange(p)) return Vector2(NAN, NAN);
  if (fDelegated) return (*fDelegate)(p);
  if (fClosedOnly) {
    const Vector2 v = ClosedForm(p.phi, p.lambda);
    return Vector2(v.x, v.y + fYOff[int(Branch::Closed)]);
  }
  return In(BranchAt(p.phi, p.lambda), p.phi, p.lambda);
}

VRM_FLAT Vector2 PseudoconicEAEquatorial::ClosedForm(double phi, double lambda) const {
  double s, c, st, ct;
  vrm::SinCosInline(vrm::Radians(phi), &s, &c);
  const double d = std::sqrt(fS1S2Plus1 - s * fR);
  const double rho = fEAScale * d + fWK - fW * phi;
  vrm::SinCosInline(vrm::Radians(lambda * c * d / ((fT * c + fW * d) * rho)), &st, &ct);
  return Vector2(rho * st, -rho * ct);
}

double PseudoconicEAEquatorial::Radius(double phi, double& slope) const {
  double s, c;
  return Radius(phi, slope, s, c);
}

double PseudoconicEAEquatorial::Radius(double phi, double& slope, double& s, double& c) const {
  vrm::SinCosInline(vrm::Radians(phi), &s, &c);
  const double d = std::sqrt(fS1S2Plus1 - s * fR);
  slope = -fEAScale * fR * c / (2 * d) - fW;
  return fEAScale * d + fWK - fW * phi;
}

VRM_FLAT SphericalCycle PseudoconicEAEquatorial::InverseStart(const Vector2& v) const {
  if (fRadii.size() != 721) return SphericalCycle();
  double slope;
  const double y = v.y - fYOff[int(Branch::Closed)], sign = fRadii[360] < 0 ? -1 : 1;
  const double r = sign * std::sqrt(v.x * v.x + y * y);
  if (std::isnan(r)) return SphericalCycle();
  const double angle = vrm::Atan2Inline(sign * v.x, -sign * y);
  // The radius falls with the latitude: the quarter degree that holds r, and in it the cubic
  // through its ends with the radius's slopes there (else the line between its ends).
  const long i = std::clamp<long>(RadiusIndex(r), 1, 720);
  const double r0 = fRadii[i - 1], r1 = fRadii[i], u = std::clamp((r0 - r) / (r0 - r1), 0.0, 1.0);
  constexpr double kStep = 0.25 * kDegree;
  double phi = ((i - 361) + u) * kStep;
  // Near the poles, where the radius's rounding moves the latitude most, the line as before.
  if (!fSlopeInverses.empty() && u > 0 && u < 1 && i > 40 && i < 680) {
    // d phi / d u at the ends.
    const double m0 = (r1 - r0) * fSlopeInverses[i - 1], m1 = (r1 - r0) * fSlopeInverses[i];
    const double u2 = u * u, u3 = u2 * u;
    phi = (i - 361) * kStep + kStep * (3 * u2 - 2 * u3) + m0 * (u3 - 2 * u2 + u) + m1 * (u3 - u2);
  }
  // Newton's steps converge quadratically: the one after a step of 1e-8 leaves only rounding.
  double s = NAN, c = NAN, moved = NAN, delta = 0;
  for (int step = 0; step < 50; ++step) {
    const double miss = Radius(phi, slope, s, c) - r;
    const double next = std::clamp(phi - miss / slope, -kHalfPi, kHalfPi);
    if (!std::isfinite(next)) return SphericalCycle();
    delta = next - phi;
    moved = std::fabs(delta);
    phi = next;
    if (moved <= 1e-8) break;
  }
  if (moved <= 1e-8 && std::fabs(phi) < kHalfPi) {
    // The last step's sine and cosine turned by its move, whose square's half is below rounding
    // beside 1 and whose cube is far below it.
    const double half = 0.5 * delta * delta, s0 = s;
    s = s0 - s0 * half + c * delta;
    c = c - c * half - s0 * delta;
  } else {
    vrm::SinCosLatitude(vrm::Radians(phi), &s, &c);
  }
  const double d = std::sqrt(fS1S2Plus1 - s * fR);
  const double lambda = angle * (fT * c + fW * d) * r / (c * d);
  // The bounding meridians come back within rounding of +-pi, which grows near the poles as the
  // latitude's rounding moves the longitude; c = 0 leaves lambda infinite or NaN.
  if (!(std::fabs(lambda) <= vrm::pi) && (c == 0 || !(std::fabs(lambda) <= vrm::pi * (1 + MeridianSlack(s / c)))))
    return SphericalCycle();
  return SphericalCycle(phi, std::clamp(lambda, -vrm::pi, vrm::pi), 0, 0);
}

long PseudoconicEAEquatorial::RadiusIndex(double r) const {
  if (fRadiusBuckets.empty())
    return std::upper_bound(fRadii.begin(), fRadii.end(), r, std::greater<double>()) - fRadii.begin();
  const double b = (fRadii[0] - r) * fRadiusBucketScale;
  long i = fRadiusBuckets[b > 0 ? std::min<long>(long(b), kRadiusBuckets - 1) : 0];
  // The bucket's index is near, most often one short: a step without a branch, then the radii's
  // order settles it.
  i += long(i < 721) & long(!(fRadii[std::min<long>(i, 720)] < r));
  while (i > 0 && fRadii[i - 1] < r) --i;
  while (i < 721 && !(fRadii[i] < r)) ++i;
  return i;
}

Vector2 PseudoconicEAEquatorial::Raw(Branch branch, double phi, double lambda, bool check) const {
  if (branch == Branch::Closed) return ClosedForm(phi, lambda);
  double s, c;
  vrm::SinCos(vrm::Radians(phi), &s, &c);
  const double w = fW, r = fS1 + fS2, t = 1 - w, h = w > 0 ? w * (fK - phi) : 0, v = w * fC1 + t * c;
  if (branch == Branch::Cylinder) return Vector2(lambda * fC1 * c / v, (w * phi * fC1 + t * s) * fC1Inv);
  const double d = std::sqrt(fS1 * fS2 + 1 - s * r), ea = (2 * t / r) * d, T = t * c + w * d;
  const double b = lambda * c * d / T;
  switch (branch) {
    case Branch::NearCylinder: {
      const double c1 = fC1, delta = fS1 - s, b0 = lambda * c * c1 / v;
      const double c12 = c1 * c1, c13 = c12 * c1, c14 = c12 * c12, c15 = c14 * c1;
      const double b1 = b0 * delta * (1 / c1 - w / v) / (2 * c1);
      const double x2 = b0 * delta * delta * (w * w / (4 * c12 * v * v) - w / (8 * c13 * v) - 1 / (8 * c14)) -
                        b0 * b0 * b0 / (24 * t * t * c12);
      const double y1 = t * (s * s - 2 * fS1 * s) / (4 * c13) + b0 * b0 / (4 * t * c1);
      const double y2 = t * (3 * fS1 * fS1 * s - 3 * fS1 * s * s + s * s * s) / (8 * c15) +
                        (b0 * b0 / (4 * t * c1)) * (delta / (2 * c12) - w * delta / (c1 * v) - h / (2 * t * c1));
      const double r2 = r * r;
      if (check && (!(std::fabs(x2 * r2) < 1e-8) || !(std::fabs(y2 * r2) < 1e-8))) return Vector2(NAN, NAN);
      return Vector2(b0 + b1 * r + x2 * r2, w * phi + t * s / c1 + y1 * r + y2 * r2);
    }
    case Branch::NearZeroPhi3: {
      const double P = ea - w * phi, e = fPhi3 / w, e2 = e * e, e3 = e2 * e, b2 = b * b, b3 = b2 * b;
      const double p3 = fPhi3, p33 = p3 * p3 * p3;
      return Vector2(b - b3 * e2 / 6 + b3 * e3 * P / 3,
                     -P - w * (2 * p3 / 3 - p33 / 45) + b2 * p3 / (2 * w) - b2 * p33 / (3 * w) - e2 * b2 * P / 2 +
                         e3 * b2 * P * P / 2 - e3 * b2 * b2 / 24);
    }
    default:
      return ClosedForm(phi, lambda);
  }
}

class PseudoconicEADescriptor : public PseudoconicDescriptor {
 public:
  PseudoconicEADescriptor() : PseudoconicDescriptor("equal-area pseudoconic") {
    auto parameters = Latitudes({{"Latitude of origin", 0},
                                 {"\u03c6\u2081", 29.5},
                                 {"\u03c6\u2082", 45.5},
                                 {"\u03c6\u2083", DefaultMeanSineLatitude()}},
                                true);
    PushWeight(*parameters, "Weight of Bonne", 0.5);
    Add<PseudoconicEAEquatorial>(DatumModels::Spherical, parameters, AltNames("equal-area pseudoconic"), kAuthalic);
  }
};

// ===========================================================================
// Bottomley

void BottomleyEquatorial::Initialize() {
  fS = vrm::Sin(vrm::Radians(FiniteDegrees(Parameters(*this, 1), 0) * kDegree));
  SetBoundariesImpl();
}

Vector2 BottomleyEquatorial::FImpl(const SphericalCycle& p) const {
  if (!InStandardGeographicRange(p)) return Vector2(NAN, NAN);
  const double sigma = fS < 0 ? -1 : 1;
  const double rho = kHalfPi - sigma * p.phi;
  const double e = SinAXoverX(1, rho);
  const double g = fS * p.lambda * e;
  const double y = kHalfPi - rho * vrm::Cos(vrm::Radians(g));
  return Vector2(rho * SinAXoverX(p.lambda * e, fS), fS < 0 ? -y : y);
}

SphericalCycle BottomleyEquatorial::FImpl(const Vector2& p) const {
  const SphericalCycle none(NAN, NAN);
  if (std::isnan(p.x) || std::isnan(p.y)) return none;
  const double sigma = fS < 0 ? -1 : 1;
  const double b = kHalfPi - sigma * p.y;
  const double xs = p.x * fS;
  const double rho = std::sqrt(xs * xs + b * b);
  const double e = rho < 0.001 ? 1 - rho * rho / 6 + rho * rho * rho * rho / 120 : vrm::Sin(vrm::Radians(rho)) / rho;
  double lambda;
  if (std::fabs(fS) < 0.001) {
    if (b == 0) {
      lambda = 0;
    } else {
      const double t = p.x / b, q = (t * fS) * (t * fS);
      lambda = (t / e) * (1 - q / 3 + q * q / 5);
      // The series may round a little past the bounding meridians; farther out lies off the map.
      if (std::fabs(lambda) > vrm::pi && std::fabs(lambda) <= vrm::pi + 1e-12) lambda = std::copysign(vrm::pi, lambda);
    }
  } else {
    lambda = vrm::Atan2(xs, b) / (e * fS);
  }
  // Rounding takes the far pole just beyond its latitude; it is one point, at longitude 0.
  const double phi = SnappedWithin(sigma * (kHalfPi - rho), kHalfPi, kLongitudeSlack);
  if (std::fabs(phi) == kHalfPi) lambda = 0;
  // Points off the map come out beyond a pole or the bounding meridians.
  const SphericalCycle result(phi, SnappedWithin(lambda, vrm::pi, kLongitudeSlack));
  return InStandardGeographicRange(result) ? result : none;
}

class BottomleyDescriptor : public PseudoconicDescriptor {
 public:
  BottomleyDescriptor() : PseudoconicDescriptor("Bottomley") {
    Add<BottomleyEquatorial>(DatumModels::Spherical, Latitudes({{"Standard parallel", 30}}, true),
                             AltNames("Bottomley"), kInvertibleAuthalic);
  }
};

// ===========================================================================
// Werner

class WernerDescriptor : public SpecializationDescriptor {
 public:
  WernerDescriptor(const ProjectionDescriptorPtr& parent, ProjectionFactoryPtr factory)
      : SpecializationDescriptor(kVersion, UTF8String("Werner"), UTF8String("Werner"), UTF8String(), parent,
                                 std::move(factory)) {}
};

ProjectionDescriptorPtr GetWerner() {
  const ProjectionDescriptorPtr bonne = GetProjectionByName(UTF8String("Bonne"));
  const std::shared_ptr<IProjectionFactory> factory = bonne->DefaultAspect()->Clone();
  const std::shared_ptr<ProjectionParameterArray> parameters = factory->GetDefaultParameters()->Clone();
  // One value, the latitude of origin at the pole, serves as both parameters.
  auto pole = std::dynamic_pointer_cast<LatitudeParameterValue>((*parameters)[0]->Clone());
  pole->Set(vrm::Degrees(90));
  (*parameters)[0] = pole;
  (*parameters)[1] = pole;
  InitializePreset(*factory, parameters, ProjectionInvariants(false, *parameters), AltNames("Werner", "Stab-Werner"),
                   AltNames("Werner", "Stab-Werner"), kAuthalic, factory->DefaultBoundary());
  return std::make_shared<WernerDescriptor>(bonne, factory);
}

// ===========================================================================
// Shield

double pseudoconics::ShieldBonneParallel(double phi1, double nInv) {
  constexpr double tolerance = 1.0536712127723509e-08;
  double c = phi1 / 2, d = INFINITY;
  for (int step = 0; step < 100; ++step) {
    // One more step after the first small one; a NaN step ends at once.
    const bool more = std::fabs(d) > tolerance * std::fabs(c);
    const double t = vrm::Tan(vrm::Radians(c));
    d = (1 / t + c - nInv) * t * t;
    c += d;
    if (!more) return c;
  }
  return NAN;
}

void ShieldEquatorial::Initialize() {
  const double phi1 = FiniteDegrees(Parameters(*this, 1), 0) * kDegree;
  fConic = phi1 != 0;
  fN = 0;
  if (fConic) {
    fN = vrm::Sin(vrm::Radians(phi1)) * 0.5;
    fNInv = 1 / fN;
    fC = ShieldBonneParallel(phi1, fNInv);
    fK = 1 / vrm::Tan(vrm::Radians(fC)) + fC;
    RequireFinite({fN, fNInv, fC, fK});
  }
  SetBoundariesImpl();
}

Vector2 ShieldEquatorial::BonneHalf(double phi, double lambda) const {
  const double rho = fK - phi;
  return ConePoint(1, fK, rho, lambda * vrm::Cos(vrm::Radians(phi)) / rho);
}

Vector2 ShieldEquatorial::AlbersHalf(double phi, double lambda) const {
  return ConePoint(fN, fNInv, ApexSqrt(1 - 2 * fN * vrm::SinInline(phi)) * fNInv, lambda);
}

Vector2 ShieldEquatorial::FImpl(const SphericalCycle& p) const {
  if (!fConic) {
    if (p.phi < 0) return Vector2(p.lambda * vrm::Cos(vrm::Radians(p.phi)), p.phi);
    return Vector2(p.lambda, vrm::SinInline(p.phi));
  }
  // -0 lies in the south.
  const bool bonne = std::copysign(1.0, p.phi) != (fN < 0 ? -1.0 : 1.0);
  return bonne ? BonneHalf(p.phi, p.lambda) : AlbersHalf(p.phi, p.lambda);
}

// Each meridian split at the equator, where the formula changes; the pole of the Bonne half is a point.
void ShieldEquatorial::SetBoundariesImpl() {
  using BoundingPlaneCurves::NewMeridian;
  using BoundingPlaneCurves::NewParallel;
  const double west = -vrm::pi, east = vrm::pi - kInvertedConicEdge;
  if (fN >= 0)
    SetBounds(OutlinePath({NewMeridian(this, west, -kHalfPi, 0), NewMeridian(this, west, 0, kHalfPi),
                           NewParallel(this, kHalfPi, west, vrm::pi, BoundingPlaneCurves::East),
                           NewMeridian(this, east, kHalfPi, 0), NewMeridian(this, east, 0, -kHalfPi)}));
  else
    SetBounds(OutlinePath({NewMeridian(this, east, kHalfPi, 0), NewMeridian(this, east, 0, -kHalfPi),
                           NewParallel(this, -kHalfPi, vrm::pi, west, BoundingPlaneCurves::West),
                           NewMeridian(this, west, -kHalfPi, 0), NewMeridian(this, west, 0, kHalfPi)}));
}

class ShieldDescriptor : public PseudoconicDescriptor {
 public:
  ShieldDescriptor() : PseudoconicDescriptor("shield") {
    Add<ShieldEquatorial>(DatumModels::Spherical, Latitudes({{"Standard parallel", 70}}, false), AltNames("shield"),
                          kAuthalic);
  }
};

// ===========================================================================
// Rectangular polyconic

// The latitude of origin keeps its sign; the standard parallel's has no effect.
void RectangularPolyconicEquatorial::Initialize() {
  const ProjectionParameterArray& parameters = Parameters(*this, 2);
  fPhi0 = FiniteDegrees(parameters, 0) * kDegree;
  fS1 = vrm::Sin(vrm::Radians(std::fabs(FiniteDegrees(parameters, 1)) * kDegree));
  fS1Inv = 1 / fS1;
  SetBoundariesImpl();
}

VRM_FLAT Vector2 RectangularPolyconicEquatorial::FImpl(const SphericalCycle& p) const {
  const double a = fS1 == 0 ? p.lambda / 2 : vrm::Tan(vrm::Radians(fS1 * p.lambda / 2)) * fS1Inv;
  if (p.phi == 0) return Vector2(2 * a, -fPhi0);
  // The latitude's sine and the arctangent from the inline kernels.
  double s, c;
  vrm::SinCosInline(vrm::Radians(p.phi), &s, &c);
  const double e = 2 * _mm_cvtsd_f64(vrm::AtanLanesInline(_mm_set_sd(a * s)));
  return ArcPoint(PolyconicCot(p.phi), e, p.phi - fPhi0);
}

class RectangularPolyconicDescriptor : public PseudoconicDescriptor {
 public:
  RectangularPolyconicDescriptor() : PseudoconicDescriptor("rectangular polyconic") {
    Add<RectangularPolyconicEquatorial>(
        DatumModels::Spherical, Latitudes({{"Latitude of origin", 0}, {"Standard parallel", 45}}, false),
        AltNames("rectangular polyconic", "War Office"), ProjectionTraitsSet());
  }
};

// ===========================================================================
// American polyconic

// The latitude of origin keeps its sign, as in the other conics.
void PolyconicEquatorial::Initialize() {
  fPhi0 = FiniteDegrees(Parameters(*this, 1), 0) * kDegree;
  SetBoundariesImpl();
}

PolyconicStarts::PolyconicStarts(const std::function<double(double, double)>& root) {
  fNodes.resize(kNodesX * kNodesA);
  for (int i = 0; i < kNodesX; ++i)
    for (int j = 0; j < kNodesA; ++j) fNodes[i * kNodesA + j] = root(i / kScale, j / kScale);
}

namespace {

constexpr int kPolyconicSteps = 40;

// The parallel through a plane point (x, A - M0) of a polyconic is the root of
// g(phi) = C (x^2 + (A - M)^2) - 2 (A - M), where M is the meridian arc and C = tan phi / N the
// parallel's curvature; g' = C' (x^2 + (A - M)^2) + 2 M' (1 - C (A - M)). `arc` gives M, M', C
// and C' of a latitude. Newton's method from `start`; NaN when it does not settle.
template <class Arc>
double PolyconicLatitude(double x, double A, double start, const Arc& arc) {
  // A step that would leave the globe goes halfway to the pole instead.
  constexpr double kInside = vrm::piHalf - 1e-9;
  double phi = std::clamp(start, -kInside, kInside), m, mPrime, c, cPrime;
  for (int step = 0;; ++step) {
    if (step == kPolyconicSteps) return NAN;
    arc(phi, m, mPrime, c, cPrime);
    const double d = A - m, q = x * x + d * d;
    const double delta = (c * q - 2 * d) / (cPrime * q + 2 * mPrime * (1 - c * d));
    if (!std::isfinite(delta)) return NAN;
    const double next = phi - delta;
    phi = std::fabs(next) < vrm::piHalf ? next : (phi + std::copysign(vrm::piHalf, next)) / 2;
    if (std::fabs(delta) <= 1e-14 * std::max(1.0, std::fabs(phi))) return phi;
  }
}

// The grid's nodes as Newton's method settles them from A.
template <class Arc>
PolyconicStarts MakeStarts(const Arc& arc) {
  return PolyconicStarts([&](double x, double A) { return A == 0 ? 0 : PolyconicLatitude(x, A, A, arc); });
}

// The longitude follows from sin E = x C, cos E = 1 - C (A - M) with E = lambda sin phi. Newton's
// steps start from `starts` where it has a latitude, else from A. NaN when they leave the globe
// or do not settle, or the longitude lies beyond the map.
template <class Arc>
SphericalCycle PolyconicInverse(double x, double A, const PolyconicStarts& starts, const Arc& arc) {
  if (std::isnan(x) || std::isnan(A)) return SphericalCycle();
  if (A == 0) return std::fabs(x) <= vrm::pi ? SphericalCycle(0, x) : SphericalCycle();
  const double start = starts(x, A);
  const double phi = PolyconicLatitude(x, A, std::isnan(start) ? A : start, arc);
  if (!(std::fabs(phi) < vrm::piHalf)) return SphericalCycle();
  double m, mPrime, c, cPrime;
  arc(phi, m, mPrime, c, cPrime);
  const double s = vrm::SinInline(phi);
  const double lambda = s == 0 ? x : vrm::Atan2(x * c, 1 - c * (A - m)) / s;
  // The outer meridians come back within rounding of +-pi.
  if (!(std::fabs(lambda) <= vrm::pi * (1 + 8 * vrm::granularity))) return SphericalCycle();
  return SphericalCycle(phi, std::clamp(lambda, -vrm::pi, vrm::pi));
}

void SphereArc(double phi, double& m, double& mPrime, double& c, double& cPrime) {
  m = phi;
  mPrime = 1;
  c = vrm::Tan(phi);
  cPrime = 1 + c * c;
}

}  // namespace

SphericalCycle PolyconicEquatorial::NewtonInverse(const Vector2& p) const {
  static const PolyconicStarts starts = MakeStarts(SphereArc);
  return PolyconicInverse(p.x, p.y + fPhi0, starts, SphereArc);
}

SphericalCycle PolyconicEquatorial::FImpl(const Vector2& p) const {
  const SphericalCycle s = NewtonInverse(p);
  return s.IsNan() ? Projection::FImpl(p) : s;
}

SphericalCycle EllipsoidalPolyconicEquatorial::FImpl(const Vector2& p) const {
  const SphericalCycle s = NewtonInverse(p);
  return s.IsNan() ? Projection::FImpl(p) : s;
}

SphericalCycle EllipsoidalPolyconicEquatorial::NewtonInverse(const Vector2& p) const {
  const double e2 = fModuli.k * fModuli.k, kp2 = fModuli.kp * fModuli.kp;
  const auto arc = [&](double phi, double& m, double& mPrime, double& c, double& cPrime) {
    double sn, cs;
    vrm::SinCosInline(vrm::Radians(phi), &sn, &cs);
    const double w2 = kp2 + e2 * cs * cs, w = std::sqrt(w2), t = sn / cs;
    m = fRectifying.M(vrm::Radians(phi), sn, cs);
    mPrime = kp2 / (w2 * w);
    c = t * w;
    // d/dphi (tan phi sqrt(1 - e^2 sin^2 phi)) = w / cos^2 phi - e^2 sin^2 phi / w
    cPrime = w / (cs * cs) - e2 * sn * sn / w;
  };
  LazyStarts& lazy = *fStarts;
  std::call_once(lazy.once, [&] { lazy.starts = std::make_unique<const PolyconicStarts>(MakeStarts(arc)); });
  return PolyconicInverse(p.x, p.y + fM0, *lazy.starts, arc);
}

VRM_FLAT Vector2 EllipsoidalPolyconicEquatorial::FImpl(const SphericalCycle& p) const {
  if (p.phi == 0) return Vector2(p.lambda, -fM0);
  if (!(std::fabs(p.phi) <= kHalfPi)) {
    const double n = calcn(vrm::Latitude(p.phi)) * PolyconicCot(p.phi);
    return ArcPoint(n, p.lambda * vrm::SinInline(p.phi), fRectifying.M(vrm::Radians(p.phi)) - fM0);
  }
  double s, c;
  vrm::SinCosLatitude(vrm::Radians(p.phi), &s, &c);
  const double m = fRectifying.M(vrm::Radians(p.phi), s, c);
  // cos phi is 0 at the poles, and the tangent its own series within 0.05 of them.
  const double e = vrm::piHalf - std::fabs(p.phi);
  double cot = 0, cn = 0;
  if (e != 0) {
    cot = e < 0.05 ? 1 / vrm::Tan(vrm::Radians(p.phi)) : 1 / (s / c);
    cn = c;
  }
  const double n = 1 / std::sqrt(fKp2 + fK2 * cn * cn) * cot;
  // ArcPoint's operations, on that trig.
  double se, ce;
  vrm::SinCosInline(vrm::Radians(p.lambda * s), &se, &ce);
  const double f = vrm::trigkernel::Choose(vrm::trigkernel::IsLess(0.0, ce), se * se / (1 + ce), 1 - ce);
  return Vector2(n * se, (m - fM0) + n * f);
}

void EllipsoidalPolyconicEquatorial::Initialize(const Moduli& moduli) {
  fModuli = moduli;
  fK2 = moduli.k * moduli.k;
  fKp2 = moduli.kp * moduli.kp;
  fRectifying = RectifyingLatitude(moduli);
  fM0 = fRectifying.M(vrm::Radians(FiniteDegrees(Parameters(*this, 1), 0) * kDegree));
  fStarts = std::make_shared<LazyStarts>();
  SetBoundariesImpl();
}

class PolyconicDescriptor : public PseudoconicDescriptor {
 public:
  PolyconicDescriptor() : PseudoconicDescriptor("American polyconic") {
    const auto names = AltNames("American polyconic", "polyconic", "ordinary polyconic");
    Add<PolyconicEquatorial>(DatumModels::Spherical, Latitudes({{"Latitude of origin", 0}}, false), names,
                             ProjectionTraitsSet());
    Add<EllipsoidalPolyconicEquatorial>(DatumModels::Ellipsoidal, Latitudes({{"Latitude of origin", 0}}, false),
                                        names, ProjectionTraitsSet());
  }
};

// ===========================================================================
// Globe gores

bool GoresKFilter::operator==(const RealFilter& other) const {
  return dynamic_cast<const GoresKFilter*>(&other) != nullptr;
}
bool GoresKFilter::Verify(const double& value) const { return value >= 1 && value <= 3; }
bool GoresKFilter::Verify(const double& value, double* corrected) const {
  const bool ok = Verify(value);
  *corrected = ok ? value : 2.0;
  return ok;
}

struct RPOC_GoresKFilter {
  static IPersistable* Factory(PersistIStream& is) { return new GoresKFilter(is); }
};

void GlobeGoresEquatorial::Initialize(const Moduli& moduli) {
  fModuli = moduli;
  fRectifying = RectifyingLatitude(moduli);
  fK = FilteredReal(Parameters(*this, 1), 0, GoresKFilter());
  fKInv = 1 / fK;
  SetBoundariesImpl();
}

Vector2 GlobeGoresEquatorial::FImpl(const SphericalCycle& p) const {
  const double phi = p.phi, lambda = p.lambda, k = fK;
  const double m = fRectifying.M(vrm::Radians(phi));
  double s, c;
  vrm::SinCos(vrm::Radians(lambda / k), &s, &c);
  if (std::fabs(phi) < 1e-4) {
    // Through the third order in phi, in y as in x.
    const double l2 = lambda * lambda, phi2 = phi * phi;
    return Vector2(lambda - phi2 * (lambda / 3 + lambda * (1 + (lambda / k) * (lambda / k)) / 6),
                   m + l2 * phi / (2 * k) - phi2 * phi * (l2 / (3 * k) + l2 * l2 / (24 * k * k * k)));
  }
  if (kHalfPi - phi < 1e-4) {
    const double d = phi - kHalfPi, d3 = d * d * d;
    return Vector2(d3 * (lambda * c / 2 - k * s / 3) - k * s * d,
                   m - d * k * (1 - c) + d3 * (lambda * s / 2 - k * (1 - c) / 3));
  }
  if (phi + kHalfPi < 1e-4) {
    const double d = phi + kHalfPi, d3 = d * d * d;
    return Vector2(k * s * d + d3 * (k * s / 3 - lambda * c / 2),
                   m - d * k * (1 - c) + d3 * (lambda * s / 2 - k * (1 - c) / 3));
  }
  return ArcPoint(k / vrm::Tan(vrm::Radians(phi)), lambda * vrm::SinInline(phi) * fKInv, m);
}

class GlobeGoresDescriptor : public PseudoconicDescriptor {
 public:
  GlobeGoresDescriptor() : PseudoconicDescriptor("globe gores") {
    auto parameters = std::make_shared<ProjectionParameterArray>();
    parameters->push_back(std::make_shared<RealParameterValue>(UTF8String("Warpage 1.0 \u2264 k \u2264 3.0"), 2.0,
                                                               std::make_shared<GoresKFilter>()),
                          true, true);
    Add<GlobeGoresEquatorial>(DatumModels::Spherical, parameters, AltNames("globe gores"), ProjectionTraitsSet(),
                              IInterruption::NewGore(12));
  }
};

// ===========================================================================
// Heart

bool HeartFittingFilter::operator==(const RealFilter& other) const {
  return dynamic_cast<const HeartFittingFilter*>(&other) != nullptr;
}
bool HeartFittingFilter::Verify(const double& value) const {
  return value > vrm::granularity && value < 1 / vrm::granularity;
}
bool HeartFittingFilter::Verify(const double& value, double* corrected) const {
  const bool ok = Verify(value);
  *corrected = ok ? value : 1.2;
  return ok;
}

struct RPOC_HeartFittingFilter {
  static IPersistable* Factory(PersistIStream& is) { return new HeartFittingFilter(is); }
};

void HeartEquatorial::Initialize() {
  const ProjectionParameterArray& parameters = Parameters(*this, 2);
  const double phi1 = FiniteDegrees(parameters, 0) * kDegree;
  fF = FilteredReal(parameters, 1, HeartFittingFilter());
  fConic = phi1 != 0;
  if (fConic) fRho0 = 1 / vrm::Tan(vrm::Radians(phi1)) + phi1;
  fFInv = 1 / fF;
  SetBoundariesImpl();
}

class HeartDescriptor : public PseudoconicDescriptor {
 public:
  HeartDescriptor() : PseudoconicDescriptor("heart") {
    auto parameters = Latitudes({{"Standard parallel", 85}}, false);
    parameters->push_back(std::make_shared<RealParameterValue>(UTF8String("Meridian duplication factor x >> 0"), 1.2,
                                                               std::make_shared<HeartFittingFilter>()),
                          true, true);
    Add<HeartEquatorial>(DatumModels::Spherical, parameters, AltNames("heart"), kAuthalic);
  }
};

// ===========================================================================
// Bonne

// Two entries are the latitude of origin and the standard parallel (version 769);
// one, of older maps, the standard parallel with the origin on the equator.
void BonneEquatorial::Initialize() {
  if (!Const().parameters) throw ProjectionFactoryError(ProjectionFactoryError::eParameterCount);
  const ProjectionParameterArray& parameters = *Const().parameters;
  double phi0 = 0, phi1 = NAN;
  if (parameters.size() == 2) {
    phi0 = FiniteDegrees(parameters, 0);
    phi1 = FiniteDegrees(parameters, 1);
    fVersion = Version(kBaseVersion) + 1;
  } else if (parameters.size() == 1) {
    phi1 = FiniteDegrees(parameters, 0);
    fVersion = Version(kBaseVersion);
  } else {
    throw ProjectionFactoryError(ProjectionFactoryError::eParameterCount);
  }
  fConic = phi1 != 0;
  if (fConic) {
    const bool pole = std::fabs(phi1) == 90;
    fPhi1 = phi1 * kDegree;
    vrm::SinCos(vrm::Radians(fPhi1), &fSin1, &fCos1);
    fPhi1Squared = fPhi1 * fPhi1;
    fPhi1Cubed = fPhi1Squared * fPhi1;
    fPhi1Fourth = fPhi1Squared * fPhi1Squared;
    fRho0 = pole ? 0 : fCos1 / fSin1;
    fK = fPhi1 + fRho0;
  }
  fY0 = 0;
  fY0 = FImpl(SphericalCycle(phi0 * kDegree, 0)).y;
  SetBoundariesImpl();
}

VRM_FLAT Vector2 BonneEquatorial::FImpl(const SphericalCycle& p) const {
  if (!InStandardGeographicRange(p)) return Vector2(NAN, NAN);
  const double phi = p.phi, lambda = p.lambda;
  if (!fConic) return Vector2(lambda * vrm::Cos(vrm::Radians(phi)), phi - fY0);
  if (std::fabs(fPhi1) < kBonneSeriesLimit) {
    // The closed form expanded in the standard parallel through its fourth power.
    const double u = lambda * vrm::Cos(vrm::Radians(phi)), u2 = u * u, u3 = u2 * u, u4 = u2 * u2, u5 = u4 * u;
    const double phi2 = phi * phi, phi3 = phi2 * phi;
    const double x = u - fPhi1Squared * u3 / 6 - fPhi1Cubed * phi * u3 / 3 +
                     fPhi1Fourth * (2 * u3 / 9 - phi2 * u3 / 2 + u5 / 120);
    const double y = phi - fPhi1 + fPhi1 * u2 / 2 + fPhi1Squared * phi * u2 / 2 +
                     fPhi1Cubed * (phi2 * u2 / 2 - u2 / 3 - u4 / 24) +
                     fPhi1Fourth * (phi3 * u2 / 2 - 2 * phi * u2 / 3 - phi * u4 / 8);
    return Vector2(x, y - fY0);
  }
  double s, c;
  vrm::SinCosLatitude(vrm::Radians(phi), &s, &c);
  return ConicFromCosine(phi, lambda, c);
}

Vector2 BonneEquatorial::ConicFromCosine(double phi, double lambda, double cosPhi) const {
  const double delta = phi - fPhi1, delta2 = delta * delta, rho = fK - phi;
  // Near the standard parallel, and at the Werner pole where rho and cos phi both vanish.
  double g = (1 - delta2 / 2) * fSin1;
  // vrm::Cos gives the poles a zero of the latitude's sign.
  if (!(delta2 < 5e-11)) g = (std::fabs(phi) == kHalfPi ? std::copysign(0.0, phi) : cosPhi) / rho;
  double s, c;
  // |lambda g| <= pi: g = cos phi / rho is at most 1.
  vrm::SinCosInline(vrm::Radians(lambda * g), &s, &c);
  return Vector2(rho * s, fRho0 - rho * c - fY0);
}

VRM_FLAT SphericalCycle BonneEquatorial::FImpl(const Vector2& p) const {
  const SphericalCycle none(NAN, NAN);
  if (std::isnan(p.x) || std::isnan(p.y)) return none;
  if (!fConic) {
    const double phi = p.y + fY0;
    if (std::fabs(phi) >= kHalfPi) return none;
    const double lambda = InverseLongitude(p.x / vrm::Cos(vrm::Radians(phi)));
    return std::isnan(lambda) ? none : SphericalCycle(phi, lambda);
  }
  const double e = fRho0 - (p.y + fY0);
  const double rho = (fSin1 < 0 ? -1 : 1) * std::sqrt(p.x * p.x + e * e);
  const double phi = fK - rho;
  if (std::fabs(phi) > kHalfPi + 1e-9) return none;
  if (std::fabs(std::fabs(phi) - kHalfPi) <= 1e-9) return SphericalCycle(std::clamp(phi, -kHalfPi, kHalfPi), 0);
  const double t = fPhi1 < 0 ? -1 : 1;
  double s, c;
  vrm::SinCosLatitude(vrm::Radians(phi), &s, &c);
  const double lambda = InverseLongitude(rho * vrm::Atan2Inline(t * p.x, t * e) / c);
  return std::isnan(lambda) ? none : SphericalCycle(phi, lambda);
}

class BonneDescriptor : public PseudoconicDescriptor {
 public:
  BonneDescriptor() : PseudoconicDescriptor("Bonne") {
    Add<BonneEquatorial>(DatumModels::Spherical,
                         Latitudes({{"Latitude of origin", 45}, {"Standard parallel", 45}}, true),
                         AltNames("Bonne", "d\u00e9p\u00f4t de la guerre", "modified Flamsteed"),
                         kInvertibleAuthalic);
  }
};

// ===========================================================================
// Amulet

void AmuletEquatorial::Initialize() {
  fPhi1 = FiniteDegrees(Parameters(*this, 1), 0) * kDegree;
  fConic = fPhi1 != 0;
  if (fConic) {
    fN = vrm::Sin(vrm::Radians(fPhi1));
    const double c = vrm::Cos(vrm::Radians(fPhi1));
    fC = c * c + 2 * fN * fN;
    fNInv = 1 / fN;
    fRho0 = 1 / vrm::Tan(vrm::Radians(fPhi1));
    fK = fRho0 + fPhi1;
  }
  SetBoundariesImpl();
}

// Poleward of the standard parallel an Albers cone, equatorward a Bonne; both radii are cot phi1 there.
Vector2 AmuletEquatorial::FImpl(const SphericalCycle& p) const {
  if (!fConic) {
    if (p.phi < 0) return Vector2(p.lambda * vrm::Cos(vrm::Radians(p.phi)), p.phi);
    return Vector2(p.lambda, vrm::SinInline(p.phi));
  }
  if (p.phi < fPhi1) {
    const double rho = fK - p.phi;
    return ConePoint(1, fRho0, rho, p.lambda * vrm::Cos(vrm::Radians(p.phi)) / rho);
  }
  return ConePoint(fN, fRho0, ApexSqrt(fC - 2 * fN * vrm::SinInline(p.phi)) * fNInv, p.lambda);
}

class AmuletDescriptor : public PseudoconicDescriptor {
 public:
  AmuletDescriptor() : PseudoconicDescriptor("amulet") {
    Add<AmuletEquatorial>(DatumModels::Spherical, Latitudes({{"Standard parallel", 45}}, false), AltNames("amulet"),
                          kAuthalic);
  }
};

// ===========================================================================
// Registration, in one table

namespace {
template <class D>
ProjectionDescriptorPtr Make() {
  return std::make_shared<D>();
}
}  // namespace

const ProjectionDescriptorMakers& PseudoconicMakers() {
  static const ProjectionDescriptorMakers makers = {
      Make<AlbersLambertHomotopyDescriptor>,
      Make<AlbersBonneDescriptor>,
      Make<PseudoconicEADescriptor>,
      Make<BottomleyDescriptor>,
      GetWerner,
      Make<ShieldDescriptor>,
      Make<RectangularPolyconicDescriptor>,
      Make<PolyconicDescriptor>,
      Make<GlobeGoresDescriptor>,
      Make<HeartDescriptor>,
      Make<BonneDescriptor>,
      Make<AmuletDescriptor>,
  };
  return makers;
}

namespace {
const ProjectionDescriptors::PersistableClass kFilters[] = {
    {"HeartFittingFilter", RPOC_HeartFittingFilter::Factory},
    {"GoresKFilter", RPOC_GoresKFilter::Factory},
};

const bool kRegistered = ProjectionDescriptors::RegisterFamily(PseudoconicMakers(), kFilters);
}  // namespace
