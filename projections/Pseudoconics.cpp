// The pseudoconic family: Bonne and its preset "Werner", Bottomley, shield, amulet,
// the rectangular and American polyconics, globe gores and heart.
#include "Pseudoconics.h"

#include <algorithm>

#include "BoundingPlaneCurves.h"
#include "ProjectionManager.h"

using namespace conics;
using namespace pseudoconics;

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
  return ConePoint(fN, fNInv, ApexSqrt(1 - 2 * fN * vrm::Sin(vrm::Radians(phi))) * fNInv, lambda);
}

Vector2 ShieldEquatorial::FImpl(const SphericalCycle& p) const {
  if (!fConic) {
    if (p.phi < 0) return Vector2(p.lambda * vrm::Cos(vrm::Radians(p.phi)), p.phi);
    return Vector2(p.lambda, vrm::Sin(vrm::Radians(p.phi)));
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

Vector2 RectangularPolyconicEquatorial::FImpl(const SphericalCycle& p) const {
  const double a = fS1 == 0 ? p.lambda / 2 : vrm::Tan(vrm::Radians(fS1 * p.lambda / 2)) * fS1Inv;
  if (p.phi == 0) return Vector2(2 * a, -fPhi0);
  return ArcPoint(PolyconicCot(p.phi), 2 * vrm::Atan(a * vrm::Sin(vrm::Radians(p.phi))), p.phi - fPhi0);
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

void EllipsoidalPolyconicEquatorial::Initialize(const Moduli& moduli) {
  fModuli = moduli;
  fRectifying = RectifyingLatitude(moduli);
  fM0 = fRectifying.M(vrm::Radians(FiniteDegrees(Parameters(*this, 1), 0) * kDegree));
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
  return ArcPoint(k / vrm::Tan(vrm::Radians(phi)), lambda * vrm::Sin(vrm::Radians(phi)) * fKInv, m);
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

Vector2 BonneEquatorial::FImpl(const SphericalCycle& p) const {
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
  const double delta = phi - fPhi1, delta2 = delta * delta, rho = fK - phi;
  // Near the standard parallel, and at the Werner pole where rho and cos phi both vanish.
  const double g = delta2 < 5e-11 ? (1 - delta2 / 2) * fSin1 : vrm::Cos(vrm::Radians(phi)) / rho;
  const Vector2 v = ConePoint(1, fRho0, rho, lambda * g);
  return Vector2(v.x, v.y - fY0);
}

SphericalCycle BonneEquatorial::FImpl(const Vector2& p) const {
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
  const double lambda = InverseLongitude(rho * vrm::Atan2(t * p.x, t * e) / vrm::Cos(vrm::Radians(phi)));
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
    return Vector2(p.lambda, vrm::Sin(vrm::Radians(p.phi)));
  }
  if (p.phi < fPhi1) {
    const double rho = fK - p.phi;
    return ConePoint(1, fRho0, rho, p.lambda * vrm::Cos(vrm::Radians(p.phi)) / rho);
  }
  return ConePoint(fN, fRho0, ApexSqrt(fC - 2 * fN * vrm::Sin(vrm::Radians(p.phi))) * fNInv, p.lambda);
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

const bool kRegistered = [] {
  // Row 1: "Albers-Lambert homotopy" (to come).
  // Row 2: "Albers-Bonne homotopy" (to come).
  // Row 3: "equal-area pseudoconic" (to come).
  ProjectionDescriptors::Register(Make<BottomleyDescriptor>);
  ProjectionDescriptors::Register(GetWerner);
  ProjectionDescriptors::Register(Make<ShieldDescriptor>);
  ProjectionDescriptors::Register(Make<RectangularPolyconicDescriptor>);
  ProjectionDescriptors::Register(Make<PolyconicDescriptor>);
  ProjectionDescriptors::Register(Make<GlobeGoresDescriptor>);
  ProjectionDescriptors::Register(Make<HeartDescriptor>);
  ProjectionDescriptors::Register(Make<BonneDescriptor>);
  ProjectionDescriptors::Register(Make<AmuletDescriptor>);
  IPersistable::RegisterPersistableObjectClass(ClassID("HeartFittingFilter"), &RPOC_HeartFittingFilter::Factory);
  IPersistable::RegisterPersistableObjectClass(ClassID("GoresKFilter"), &RPOC_GoresKFilter::Factory);
  return true;
}();
}  // namespace
