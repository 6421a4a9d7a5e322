// The lenticular family: generalized Wagner with Wagner VIII and VII, Winkel
// tripel, tri-optimal, Hammer with Eckert-Greifendorff, Briesemeister,
// Aitoff-Wagner and Aitoff, with the family's registration table.
#include "Lenticulars.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "IPlanePath.h"
#include "ParametricCurve.h"
#include "ProjectionManager.h"
#include "ProjectionOutlines.h"

using namespace lenticulars;
using pseudocylindrics::DegreesCentre;
using pseudocylindrics::Location;
using pseudocylindrics::Maker;
using pseudocylindrics::NoLocation;
using pseudocylindrics::NoParameters;
using pseudocylindrics::NoPoint;
using pseudocylindrics::OriginCentre;

namespace {

// +1 for a clear sign bit, -1 for a set one.
double SignOf(double v) { return std::signbit(v) ? -1.0 : 1.0; }

std::shared_ptr<RealParameterValue> Real(const char* title, double value,
                                         std::shared_ptr<RealFilter> filter = nullptr) {
  return std::make_shared<RealParameterValue>(UTF8String(title), value, std::move(filter));
}

// An enumeration of these choices with the first picked.
std::shared_ptr<EnumerationParameterValue> Choices(const char* title, std::initializer_list<const char*> names) {
  auto value = std::make_shared<EnumerationParameterValue>(UTF8String(title));
  for (const char* name : names) *value += UTF8String(name);
  value->Pick(0);
  return value;
}

// The real value of parameter i, when it is one.
const RealParameterValue* RealAt(const ProjectionParameterArray* parameters, uint64_t i) {
  if (!parameters || parameters->size() <= i || !(*parameters)[i]) return nullptr;
  if ((*parameters)[i]->GetType() != ProjectionParameterTypes::Real) return nullptr;
  return dynamic_cast<const RealParameterValue*>((*parameters)[i].get());
}

}  // namespace

// ---- shared helpers ----

Vector2 lenticulars::AitoffHalf(double phi, double a) {
  double sinPhi, cosPhi, sinA, cosA;
  vrm::SinCos(phi, &sinPhi, &cosPhi);
  vrm::SinCos(a, &sinA, &cosA);
  const double c = std::fmin(std::fmax(cosPhi * cosA, -1.0), 1.0);
  const double D = vrm::Acos(c);
  if (D == 0) return Vector2(0, 0);
  // sin D, with the digits that 1 - c^2 would cancel near the centre.
  const double inverseSinD = 1 / std::sqrt((1 - c) * (1 + c));
  return Vector2(D * std::fmin(std::fabs(cosPhi * sinA) * inverseSinD, 1.0), D * (sinPhi * inverseSinD));
}

Vector2 lenticulars::AitoffPoint(double phi, double lambda) {
  const Vector2 h = AitoffHalf(phi, lambda / 2);
  return Vector2(SignOf(lambda) * 2 * h.x, h.y);
}

FamilyDescriptor::FamilyDescriptor(const char* fullName, const char* menuName, const char* familyName,
                                   std::shared_ptr<const IProjectionClass> projectionClass)
    : ProjectionDescriptor(kVersion, UTF8String(fullName), UTF8String(menuName), UTF8String(familyName),
                           std::move(projectionClass), std::make_shared<AspectList>()) {}

std::shared_ptr<IProjectionFactory> lenticulars::PresetFactory(
    const IProjectionDescriptor& base, std::shared_ptr<const ProjectionParameterArray> parameters,
    ProjectionNameListPtr monikers, const std::optional<ProjectionInvariants>& invariants,
    const ProjectionCenter& centre, unsigned traits) {
  const std::shared_ptr<IProjectionFactory> factory = base.DefaultAspect()->Clone();
  const std::shared_ptr<const Aspect> aspect = factory->GetAspect();
  const Aspect::ProjectionAspects kind = aspect->GetProjectionAspect();
  const AspectDatum datum = *aspect->GetAspectDatum();
  const ProjectionTraitsSet bits = ProjectionTraitsSet::FromBits(static_cast<unsigned char>(traits));
  if (invariants)
    factory->Initialize(kVersion, kind, datum, std::move(parameters), monikers, monikers, *invariants,
                        factory->DefaultBoundary(), factory->DefaultPolicy(), centre, bits,
                        factory->DefaultInterruption(), factory->DefaultPrimeMeridian(), nullptr);
  else
    factory->Initialize(kVersion, kind, datum, std::move(parameters), monikers, monikers, factory->DefaultBoundary(),
                        factory->DefaultPolicy(), centre, bits, factory->DefaultInterruption(),
                        factory->DefaultPrimeMeridian(), nullptr);
  return factory;
}

// ---- generalized Wagner, Wagner VIII and Wagner VII ----

namespace {

constexpr double kWagnerA = 2.811481094659256, kWagnerB = 1.3081533333467745, kWagnerM = 0.9211662819778872,
                 kWagnerM2 = 0.8855017059025997, kWagnerN = 0.3333333333333333;

constexpr const char* kTitleA = "0 << a";
constexpr const char* kTitleB = "0 << b";
constexpr const char* kTitleM = "0 << m ≤ 1";
constexpr const char* kTitleM2 = "0 << m₂ ≤ 1";
constexpr const char* kTitleN = "0 << n ≤ 1";

// The note and the five numbers, each visible and enabled.
std::shared_ptr<ProjectionParameterArray> WagnerNumbers(const char* note, double a, double b, double m, double m2,
                                                        double n) {
  auto parameters = NoParameters();
  parameters->push_back(std::make_shared<StaticTextParameterValue>(UTF8String("Note"), UTF8String(note)), true, true);
  parameters->push_back(Real(kTitleA, a), true, true);
  parameters->push_back(Real(kTitleB, b), true, true);
  parameters->push_back(Real(kTitleM, m, std::make_shared<ParametricFilter>()), true, true);
  parameters->push_back(Real(kTitleM2, m2, std::make_shared<ParametricFilter>()), true, true);
  parameters->push_back(Real(kTitleN, n, std::make_shared<ParametricFilter>()), true, true);
  return parameters;
}

// A preset's seven entries: the numbers with an empty note, hidden, then the Variant.
std::shared_ptr<ProjectionParameterArray> WagnerPresetParameters(double a, double b, double m, double m2, double n,
                                                                 std::initializer_list<const char*> variants) {
  auto parameters = WagnerNumbers("", a, b, m, m2, n);
  parameters->push_back(Choices("Variant", variants), true, true);
  for (unsigned short i = 0; i < 6; ++i) parameters->Hide(i);
  return parameters;
}

// The picked variant of a stored preset array of the defaults' shape, or nothing.
std::optional<uint16_t> StoredVariant(const ProjectionParameterArray* stored,
                                      const ProjectionParameterArray& defaults) {
  if (!stored || stored->size() != defaults.size()) return std::nullopt;
  for (uint64_t i = 0; i < defaults.size(); ++i)
    if (!(*stored)[i] || (*stored)[i]->GetType() != defaults[i]->GetType()) return std::nullopt;
  return dynamic_cast<const EnumerationParameterValue&>(*(*stored)[6]).Get();
}

// The array a preset projection is made with: the stored note and Variant around the five numbers.
std::shared_ptr<const ProjectionParameterArray> InjectedWagner(const ProjectionParameterArray& stored, double a,
                                                               double b, double m, double m2, double n) {
  auto parameters = WagnerNumbers("", a, b, m, m2, n);
  (*parameters)[0] = stored[0];
  parameters->push_back(stored[6], true, true);
  return parameters;
}

// Wagner VIII variants: m2, n, k = sqrt(a/b), m. Row 0 serves choice 0 and any choice beyond 5.
constexpr struct {
  double m2, n, k, m;
} kWagnerVIIIVariants[6] = {
    {0.8855017059025997, 0.3333333333333333, 1.46601447243446, 0.9211662819778872},  // "Wagner"
    {0.885501705902598, 0.6603, 1.0304, 0.836999816040474},                          // "Canters"
    {0.855296875775174, 0.466666666666667, 1.26726608486597, 0.93023474633647},      // "meta-Canters"
    {1.0, 0.6, 1.22676037459211, 0.965925826289068},                                 // "meta-TsNIIGAiK"
    {0.8855017059025997, 0.5833333333333334, 1.09676383457021, 0.852420182115602},   // "batwing"
    {1.0, 0.7333333333333333, 1.04624866953609, 0.866025403784438},                  // "Eurasia map"
};

// Wagner VII variants: k, P = m m2 n, m and n, with m2 = 1. Row 0 serves every choice but 1.
constexpr struct {
  double k, P, m, n;
} kWagnerVIIVariants[2] = {
    {1.46601447243446, 0.302102595678883, 0.906307787036649, 0.3333333333333333},  // "Wagner"
    {1.0363, 0.5605320631498731, 0.803399832520959, 0.6977},                       // "Canters"
};

}  // namespace

void GeneralizedWagnerEquatorial::Initialize() {
  fA = kWagnerA;
  fB = kWagnerB;
  fM = kWagnerM;
  fM2 = kWagnerM2;
  fN = kWagnerN;
  const ProjectionParameterArray* parameters = Const().parameters.get();
  if (parameters && parameters->size() > 5) {
    double* fields[] = {&fA, &fB, &fM, &fM2, &fN};
    for (uint64_t i = 1; i <= 5; ++i)
      if (const RealParameterValue* value = RealAt(parameters, i)) *fields[i - 1] = value->Get();
  }
  // a and b carry no filter: a document may hold any number there.
  for (double stretch : {fA, fB})
    if (!(stretch > 0) || !std::isfinite(stretch))
      throw ProjectionFactoryError(ProjectionFactoryError::eParameterValue);
  SetBoundariesImpl();
}

Vector2 GeneralizedWagnerEquatorial::FImpl(const SphericalCycle& p) const {
  if (!pseudocylindrics::InDomain(p)) return NoPoint();
  if (p.phi == 0 && p.lambda == 0) return Vector2(0, 0);
  double sinGamma, cosGamma;
  vrm::SinCos(fN * std::fabs(p.lambda), &sinGamma, &cosGamma);
  const double s = fM * vrm::Sin(fM2 * std::fabs(p.phi));
  const double cosPsi = std::sqrt(1 - s * s);
  // 2 sin(alpha/2) / sin(alpha) as 1 / cos(alpha/2), which stays finite where alpha
  // rounds to 0 beside the centre.
  const double K = std::sqrt(2 / (1 + cosPsi * cosGamma));
  return Vector2(SignOf(p.lambda) * fA * K * sinGamma * cosPsi, SignOf(p.phi) * fB * K * s);
}

void GeneralizedWagnerEquatorial::SetBoundariesImpl() { SetBounds(GetCylindricPath(this)); }

std::shared_ptr<IProjection> GeneralizedWagnerEquatorial::CloneImpl() const {
  return std::make_shared<GeneralizedWagnerEquatorial>(*this);
}

GeneralizedWagnerDescriptor::GeneralizedWagnerDescriptor()
    : FamilyDescriptor("generalized Wagner", "generalized Wagner", "Wagner") {
  AddEquatorial<GeneralizedWagnerEquatorial>(
      AspectRecipe(AltNames("generalized Wagner"), AltNames("generalized Wagner"), 0)
          .Parameters(WagnerNumbers("For an equal-area projection, m₂ must be 1 and a∙b∙m∙n must equal 1.", kWagnerA,
                                    kWagnerB, kWagnerM, kWagnerM2, kWagnerN)));
}

std::shared_ptr<ProjectionParameterArray> DefaultWagnerVIIIParameters() {
  return WagnerPresetParameters(kWagnerA, kWagnerB, kWagnerM, kWagnerM2, kWagnerN,
                                {"Wagner", "Canters", "meta-Canters", "meta-TsNIIGAiK", "batwing", "Eurasia map"});
}

std::shared_ptr<ProjectionParameterArray> DefaultWagnerVIIParameters() {
  return WagnerPresetParameters(2.6672334514633254, 1.241036383624926, 0.906307787036649, 1, 0.3333333333333333,
                                {"Wagner", "Canters"});
}

std::shared_ptr<const ProjectionParameterArray> WagnerVIIIParameterInjections::operator()(
    std::shared_ptr<const ProjectionParameterArray> parameters) const {
  const auto defaults = DefaultWagnerVIIIParameters();
  const std::optional<uint16_t> v = StoredVariant(parameters.get(), *defaults);
  if (!v) return defaults;
  const auto& row = kWagnerVIIIVariants[*v >= 1 && *v <= 5 ? *v : 0];
  const double r = std::sqrt(row.m2 * row.m * row.n);
  return InjectedWagner(*parameters, row.k / r, 1 / (row.k * r), row.m, row.m2, row.n);
}

std::shared_ptr<const ProjectionParameterArray> WagnerVIIParameterInjections::operator()(
    std::shared_ptr<const ProjectionParameterArray> parameters) const {
  const auto defaults = DefaultWagnerVIIParameters();
  const std::optional<uint16_t> v = StoredVariant(parameters.get(), *defaults);
  if (!v) return defaults;
  const auto& row = kWagnerVIIVariants[*v == 1 ? 1 : 0];
  const double r = std::sqrt(row.P);
  return InjectedWagner(*parameters, row.k / r, 1 / (row.k * r), row.m, 1, row.n);
}

WagnerVIIIDescriptor::WagnerVIIIDescriptor(const ProjectionDescriptorPtr& parent, ProjectionFactoryPtr factory)
    : SpecializationDescriptor(kVersion, UTF8String("Wagner VIII"), UTF8String("Wagner VIII"), UTF8String("Wagner"),
                               parent, std::move(factory)) {}

WagnerVIIDescriptor::WagnerVIIDescriptor(const ProjectionDescriptorPtr& parent, ProjectionFactoryPtr factory)
    : SpecializationDescriptor(kVersion, UTF8String("Wagner VII"), UTF8String("Wagner VII"), UTF8String("Wagner"),
                               parent, std::move(factory)) {}

namespace {
template <class Preset, class Injections>
ProjectionDescriptorPtr WagnerPreset(std::shared_ptr<ProjectionParameterArray> defaults,
                                     ProjectionNameListPtr monikers) {
  const ProjectionDescriptorPtr base = GetProjectionByName(UTF8String("generalized Wagner"));
  const auto factory = PresetFactory(*base, std::move(defaults), std::move(monikers), std::nullopt, OriginCentre(), 0);
  factory->SetParameterInjections(std::make_shared<Injections>());
  return std::make_shared<Preset>(base, factory);
}
}  // namespace

ProjectionDescriptorPtr GetWagnerVIII() {
  return WagnerPreset<WagnerVIIIDescriptor, WagnerVIIIParameterInjections>(DefaultWagnerVIIIParameters(),
                                                                           AltNames("Wagner VIII"));
}

ProjectionDescriptorPtr GetWagnerVII() {
  return WagnerPreset<WagnerVIIDescriptor, WagnerVIIParameterInjections>(DefaultWagnerVIIParameters(),
                                                                         AltNames("Wagner VII", "Hammer-Wagner"));
}

// ---- Winkel tripel ----

void WinkelTripelEquatorial::Initialize() {
  fCosPhi1 = 2 / vrm::pi;
  const ProjectionParameterArray* parameters = Const().parameters.get();
  if (parameters && parameters->size() > 0 && (*parameters)[0] &&
      (*parameters)[0]->GetType() == ProjectionParameterTypes::Enumeration &&
      dynamic_cast<const EnumerationParameterValue&>(*(*parameters)[0]).Get() == 1)
    fCosPhi1 = vrm::Cos(40 * vrm::toRadians);
  SetBoundariesImpl();
}

Vector2 WinkelTripelEquatorial::FImpl(const SphericalCycle& p) const {
  const Vector2 a = AitoffPoint(p.phi, p.lambda);
  return Vector2((p.lambda * fCosPhi1 + a.x) / 2, (p.phi + a.y) / 2);
}

void WinkelTripelEquatorial::SetBoundariesImpl() { SetBounds(GetCylindricPath(this)); }

std::shared_ptr<IProjection> WinkelTripelEquatorial::CloneImpl() const {
  return std::make_shared<WinkelTripelEquatorial>(*this);
}

WinkelTripelDescriptor::WinkelTripelDescriptor() : FamilyDescriptor("Winkel tripel", "Winkel tripel") {
  auto parameters = NoParameters();
  parameters->push_back(Choices("Usage", {"Winkel", "Bartholomew"}), true, true);
  AddEquatorial<WinkelTripelEquatorial>(
      AspectRecipe(AltNames("Winkel tripel"), AltNames("Winkel tripel"), 0).Parameters(parameters));
}

// ---- tri-optimal ----

void TriOptimalEquatorial::Initialize() {
  constexpr double c[10] = {0.975534,  -0.119161, -0.0143059,  -0.0547009, 1.00384,
                            0.0802894, 0.0998909, 0.000199025, -0.02855,   -0.0491032};
  std::copy(std::begin(c), std::end(c), fC);
  SetBoundariesImpl();
}

Vector2 TriOptimalEquatorial::FImpl(const SphericalCycle& p) const {
  const double P = p.phi * p.phi, L = p.lambda * p.lambda;
  return Vector2(p.lambda * (fC[0] + P * (fC[1] + fC[2] * L + fC[3] * P)),
                 p.phi * (fC[4] + fC[5] * L + fC[6] * P + (fC[7] * L + fC[8] * P) * L + fC[9] * P * P));
}

void TriOptimalEquatorial::SetBoundariesImpl() { SetBounds(GetCylindricPath(this)); }

std::shared_ptr<IProjection> TriOptimalEquatorial::CloneImpl() const {
  return std::make_shared<TriOptimalEquatorial>(*this);
}

TriOptimalDescriptor::TriOptimalDescriptor() : FamilyDescriptor("tri-optimal", "tri-optimal", "", NewMiscellaneous()) {
  AddEquatorial<TriOptimalEquatorial>(AspectRecipe(AltNames("tri-optimal"), AltNames("tri-optimal"), 0));
}

// ---- Hammer, Eckert-Greifendorff and Briesemeister ----

void HammerEquatorial::Initialize() {
  const RealParameterValue* w = RealAt(Const().parameters.get(), 0);
  fW = w ? w->Get() : 0.5;
  if (!std::isfinite(fW)) throw ProjectionFactoryError(ProjectionFactoryError::eParameterValue);
  fInvW = 1 / fW;
  SetBoundariesImpl();
}

Vector2 HammerEquatorial::FImpl(const SphericalCycle& p) const {
  double sinPhi, cosPhi;
  vrm::SinCos(p.phi, &sinPhi, &cosPhi);
  if (fW == 0) {
    const double b = std::sqrt(2 / (1 + cosPhi));
    return Vector2(p.lambda * b * cosPhi, b * sinPhi);
  }
  double sinWL, cosWL;
  vrm::SinCos(fW * p.lambda, &sinWL, &cosWL);
  const double b = std::sqrt(2 / (1 + cosPhi * cosWL));
  return Vector2(fInvW * b * cosPhi * sinWL, b * sinPhi);
}

SphericalCycle HammerEquatorial::FImpl(const Vector2& p) const {
  if (std::isnan(p.x) || std::isnan(p.y)) return NoLocation();
  const double u = p.x * fW / 2, v = p.y / 2, q = u * u + v * v;
  if (q > 1) return NoLocation();
  const double z = std::sqrt(1 - q), t = p.y * z;
  if (std::fabs(t) > 1) return NoLocation();
  const double d = 2 * z * z - 1;
  if (fW == 0) return d > 0 ? Location(vrm::Asin(t), z * p.x / d) : NoLocation();
  return Location(vrm::Asin(t), fInvW * vrm::Atan2(fW * z * p.x, d));
}

void HammerEquatorial::SetBoundariesImpl() {
  if (fW > 0.999999) {
    const std::shared_ptr<IPlanePath::IWritable> path = IPlanePath::NewWritable();
    path->Add(NewCircle(Vector2(2, 0), 2, 0, -vrm::twoPi));
    path->EndPath();
    SetBounds(IPlanePath::ConvertToReadable(
        std::make_shared<const std::vector<std::shared_ptr<IPlanePath::IWritable>>>(1, path)));
  } else {
    SetBounds(GetPseudocylindricPath(this));
  }
}

std::shared_ptr<IProjection> HammerEquatorial::CloneImpl() const { return std::make_shared<HammerEquatorial>(*this); }

Vector2 BriesemeisterEquatorial::FImpl(const SphericalCycle& p) const {
  const Vector2 h = HammerEquatorial::FImpl(p);
  return Vector2(kXScale * h.x, kYScale * h.y);
}

SphericalCycle BriesemeisterEquatorial::FImpl(const Vector2& p) const {
  return HammerEquatorial::FImpl(Vector2(p.x * kYScale, p.y * kXScale));
}

std::shared_ptr<IProjection> BriesemeisterEquatorial::CloneImpl() const {
  return std::make_shared<BriesemeisterEquatorial>(*this);
}

namespace {
// Parameter 0 of the three: the curvature W.
std::shared_ptr<ProjectionParameterArray> Curvature(const char* title, double w, std::shared_ptr<RealFilter> filter) {
  auto parameters = NoParameters();
  parameters->push_back(Real(title, w, std::move(filter)), true, true);
  return parameters;
}
}  // namespace

HammerDescriptor::HammerDescriptor() : FamilyDescriptor("Hammer", "Hammer") {
  AddEquatorial<HammerEquatorial>(
      AspectRecipe(AltNames("Hammer", "Hammer-Aitoff"), AltNames("Hammer", "Hammer-Aitoff"), 9)
          .Parameters(Curvature("Parallel curvature 0 << W ≤ 1.0", 0.5, std::make_shared<HammerFittingFilter>())));
}

EckertGreifendorffDescriptor::EckertGreifendorffDescriptor(const ProjectionDescriptorPtr& parent,
                                                           ProjectionFactoryPtr factory)
    : SpecializationDescriptor(kVersion, UTF8String("Eckert-Greifendorff"), UTF8String("Eckert-Greifendorff"),
                               UTF8String(), parent, std::move(factory)) {}

ProjectionDescriptorPtr GetEckertGreifendorff() {
  const ProjectionDescriptorPtr base = GetProjectionByName(UTF8String("Hammer"));
  const auto parameters = Curvature("Parallel curvature W", 0.25, std::make_shared<EckertFittingFilter>());
  const ProjectionInvariants invariants(false, false, false, *parameters, {true});
  return std::make_shared<EckertGreifendorffDescriptor>(
      base, PresetFactory(*base, parameters, AltNames("Eckert-Greifendorff"), invariants, DegreesCentre(0, 0, 0), 8));
}

BriesemeisterDescriptor::BriesemeisterDescriptor() : FamilyDescriptor("Briesemeister", "Briesemeister") {
  const auto parameters = Curvature("Parallel curvature W", 0.5, std::make_shared<EckertFittingFilter>());
  AddEquatorial<BriesemeisterEquatorial>(AspectRecipe(AltNames("Briesemeister"), AltNames("Briesemeister"), 9)
                                             .Parameters(parameters)
                                             .Centre(DegreesCentre(45, 10, 0))
                                             .Invariants(ProjectionInvariants(false, true, true, *parameters, {true})));
}

// ---- Aitoff-Wagner ----

void AitoffWagnerEquatorial::Initialize() {
  fYScale = 1.28571;
  fXScale = 3.6;
  fLambdaFactor = 5.0 / 18;
  fPhiFactor = 7.0 / 9;
  SetBoundariesImpl();
}

Vector2 AitoffWagnerEquatorial::FImpl(const SphericalCycle& p) const {
  const Vector2 h = AitoffHalf(fPhiFactor * p.phi, fLambdaFactor * p.lambda);
  return Vector2(SignOf(p.lambda) * fXScale * h.x, fYScale * h.y);
}

void AitoffWagnerEquatorial::SetBoundariesImpl() { SetBounds(GetCylindricPath(this)); }

std::shared_ptr<IProjection> AitoffWagnerEquatorial::CloneImpl() const {
  return std::make_shared<AitoffWagnerEquatorial>(*this);
}

AitoffWagnerDescriptor::AitoffWagnerDescriptor() : FamilyDescriptor("Aitoff-Wagner", "Aitoff-Wagner", "Wagner") {
  AddEquatorial<AitoffWagnerEquatorial>(
      AspectRecipe(AltNames("Aitoff-Wagner", "Wagner IX"), AltNames("Aitoff-Wagner", "Wagner IX"), 0));
}

// ---- Aitoff ----

Vector2 AitoffEquatorial::FImpl(const SphericalCycle& p) const { return AitoffPoint(p.phi, p.lambda); }

void AitoffEquatorial::SetBoundariesImpl() { SetBounds(GetPseudocylindricPath(this)); }

std::shared_ptr<IProjection> AitoffEquatorial::CloneImpl() const { return std::make_shared<AitoffEquatorial>(*this); }

AitoffDescriptor::AitoffDescriptor() : FamilyDescriptor("Aitoff", "Aitoff") {
  AddEquatorial<AitoffEquatorial>(AspectRecipe(AltNames("Aitoff"), AltNames("Aitoff"), 0));
}

// ===========================================================================
// Registration: the family's one table, in registration order. Rows whose
// projections are not built yet are empty and left out.

const ProjectionDescriptorMakers& LenticularMakers() {
  static const ProjectionDescriptorMakers makers = [] {
    // clang-format off
    const ProjectionDescriptorMaker table[] = {
        nullptr,  // 1 "Dietrich-Hammer homotopy"
        nullptr,  // 2 "kiss"
        nullptr,  // 3 "hamusoidal"
        GetWagnerVIII,  // 4 "Wagner VIII", built on the registry's later pass
        Maker<GeneralizedWagnerDescriptor>(),  // 5 "generalized Wagner"
        nullptr,  // 6 "Ginzburg 1966"
        nullptr,  // 7 "Ginzburg V"
        nullptr,  // 8 "Ginzburg IV"
        nullptr,  // 9 "Ginzburg BSE"
        nullptr,  // 10 "Dravec asymmetric"
        nullptr,  // 11 "Gott-Mugnolo equal-area elliptical"
        nullptr,  // 12 "Gott equal-area elliptical"
        nullptr,  // 13 "Dravec-Snyder flat-pole"
        nullptr,  // 14 "Dravec-Snyder pointed-pole"
        nullptr,  // 15 "Dravec-sinusoidal"
        nullptr,  // 16 "Dravec-Kavrayskiy V"
        nullptr,  // 17 "Dravec-Hammer"
        nullptr,  // 18 "Dravec-Mollweide"
        Maker<WinkelTripelDescriptor>(),  // 19 "Winkel tripel"
        GetWagnerVII,  // 20 "Wagner VII"
        Maker<TriOptimalDescriptor>(),  // 21 "tri-optimal"
        nullptr,  // 22 "Dravec 1995"
        Maker<HammerDescriptor>(),  // 23 "Hammer"
        GetEckertGreifendorff,  // 24 "Eckert-Greifendorff"
        nullptr,  // 25 "Dietrich-Kitada"
        Maker<BriesemeisterDescriptor>(),  // 26 "Briesemeister"
        Maker<AitoffWagnerDescriptor>(),  // 27 "Aitoff-Wagner"
        Maker<AitoffDescriptor>(),  // 28 "Aitoff"
    };
    // clang-format on
    static_assert(std::size(table) == 28, "one row per registration");
    ProjectionDescriptorMakers list;
    for (const ProjectionDescriptorMaker& maker : table)
      if (maker) list.push_back(maker);
    return list;
  }();
  return makers;
}

namespace {

// The persistable filters, registered after the makers in this order; rows not
// built yet have no reader.
// clang-format off
const struct {
  const char* id;
  IPersistable::Factory reader;
} kFilters[] = {
    {"EckertFittingFilter", RPOC_EckertFittingFilter::Factory},
    {"HammerFittingFilter", RPOC_HammerFittingFilter::Factory},
    {"DravecFittingFilter", nullptr},
    {"DravecCurvatureFilter", nullptr},
};
// clang-format on

const bool kRegistered = [] {
  for (const ProjectionDescriptorMaker& maker : LenticularMakers()) ProjectionDescriptors::Register(maker);
  for (const auto& filter : kFilters)
    if (filter.reader) IPersistable::RegisterPersistableObjectClass(ClassID(filter.id), filter.reader);
  return true;
}();
}  // namespace
