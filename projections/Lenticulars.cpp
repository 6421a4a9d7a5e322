// The lenticular family: generalized Wagner with Wagner VIII and VII, the
// Ginzburg projections, Dravec 1995 and Dravec asymmetric, the Gott ellipticals,
// the Dravec equal-areas, Winkel tripel, tri-optimal, Hammer with
// Eckert-Greifendorff, Briesemeister, Aitoff-Wagner and Aitoff, with the family's
// registration table (Dietrich-Kitada, its homotopy, hamusoidal and kiss are in
// LenticularHomotopies.cpp).
#include "Lenticulars.h"

#include "LenticularHomotopies.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

#include "GeographicRange.h"
#include "IPlanePath.h"
#include "NumericalMethods.h"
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

// ---- shared helpers ----

double lenticulars::SignOf(double v) { return std::signbit(v) ? -1.0 : 1.0; }

// The filter may be null, as it is for the a and b of generalized Wagner; a projection reading
// such a number must then check it by itself.
std::shared_ptr<RealParameterValue> lenticulars::Real(const char* title, double value,
                                                      std::shared_ptr<RealFilter> filter) {
  return std::make_shared<RealParameterValue>(UTF8String(title), value, std::move(filter));
}

// A name's index is its place in the list, and the Initialize methods compare with that index: 1
// is "Yes" for "Interrupt?" and "Bartholomew" for "Usage". Reordering a list would give stored
// choices another meaning.
std::shared_ptr<EnumerationParameterValue> lenticulars::Choices(const char* title,
                                                                std::initializer_list<const char*> names) {
  auto value = std::make_shared<EnumerationParameterValue>(UTF8String(title));
  for (const char* name : names) *value += UTF8String(name);
  // Picked after the names are in, so the first name is the default.
  value->Pick(0);
  return value;
}

// Null covers four cases alike: no array, an index past its end, an empty slot, and a slot that
// holds another type. Callers keep their default then instead of failing, so a shorter stored
// array still gives a projection.
const RealParameterValue* lenticulars::RealAt(const ProjectionParameterArray* parameters, uint64_t i) {
  if (!parameters || parameters->size() <= i || !(*parameters)[i]) return nullptr;
  if ((*parameters)[i]->GetType() != ProjectionParameterTypes::Real) return nullptr;
  return dynamic_cast<const RealParameterValue*>((*parameters)[i].get());
}

namespace {

// A longitude outside [-pi, pi] reduced by whole turns into [-pi, pi).
double ReducedLongitude(double lambda) {
  // Longitudes already in range keep their bits, pi included. For 3.5 pi the quotient is 4.5 pi /
  // 2 pi = 2.25, two turns come off and -0.5 pi is left. NaN fails both comparisons and comes back
  // unchanged.
  if (lambda < -vrm::pi || lambda > vrm::pi) lambda -= vrm::twoPi * std::floor((lambda + vrm::pi) / vrm::twoPi);
  return lambda;
}

// The cycle count of a longitude beyond [-pi, pi]: the whole part of |lambda|/pi,
// less 1 at an exact multiple at or below -pi; the lowest count for NaN.
int32_t WholeTurns(double lambda) {
  // q counts half turns: 3.5 pi gives 3, while -3 pi lands on a whole number and gives 2.
  const double q = std::fabs(lambda) / vrm::pi;
  // The bound is 2^31, the first value an int32_t can't hold. Converting such a double to int32_t
  // is undefined, so the test has to come before the cast; written negated, it catches NaN as
  // well.
  if (!(q < 2147483648.0)) return std::numeric_limits<int32_t>::min();
  int32_t whole = int32_t(std::floor(q));
  if (q == std::floor(q) && lambda <= -vrm::pi) --whole;
  return whole;
}

// The fitting factor gamma of parameter 0, `fallback` when it is no real;
// ProjectionFactoryError 5 for one that is zero or not a finite number.
double FittingFactor(const ProjectionParameterArray* parameters, double fallback) {
  // Zero is refused because the callers divide by gamma. A missing or non-real parameter isn't an
  // error and takes the fallback, which goes through the same test.
  const RealParameterValue* value = RealAt(parameters, 0);
  const double gamma = value ? value->Get() : fallback;
  if (!std::isfinite(gamma) || gamma == 0) throw ProjectionFactoryError(ProjectionFactoryError::eParameterValue);
  return gamma;
}

}  // namespace

namespace {

// AitoffHalf, and with kPartials its partials in d: d[0] = dx/dphi, d[1] = dx/da, d[2] = dy/dphi,
// d[3] = dy/da, taking x with the sign of a. The same operations for the point either way.
template <bool kPartials>
inline Vector2 AitoffHalfOf(double phi, double a, double* d) {
  double sinPhi, cosPhi, sinA, cosA;
  vrm::SinCosPair(vrm::Radians(phi), vrm::Radians(a), &sinPhi, &cosPhi, &sinA, &cosA);
  // c is the cosine of the angular distance D from the centre. The clamp keeps it in the
  // arccosine's domain.
  const double c = std::fmin(std::fmax(cosPhi * cosA, -1.0), 1.0);
  // The inline arccosine has Acos's bits.
  const double D = kPartials ? vrm::AcosInline(c) : double(vrm::Acos(c));
  // Within about 1e-8 radians of the centre c rounds to 1 and D to 0, and 1 / sin D below would
  // divide by zero. The limits are returned instead: the map is the identity there, so dx/da and
  // dy/dphi are 1 and the cross terms 0.
  if (D == 0) {
    if constexpr (kPartials) {
      d[0] = d[3] = 0;
      d[1] = d[2] = 1;
    }
    return Vector2(0, 0);
  }
  // sin D, with the digits that 1 - c^2 would cancel near the centre.
  const double sin2D = (1 - c) * (1 + c), inverseSinD = 1 / std::sqrt(sin2D);
  if constexpr (kPartials) {
    // x = r cos(phi) sin(a) and y = r sin(phi) with r = D / sin D, whose slope in c is
    // (c r - 1) / sin^2 D, -1/3 at the centre.
    const double r = D * inverseSinD, dr = sin2D < 1e-8 ? -1.0 / 3 : (c * r - 1) / sin2D;
    // The slopes of c in phi and in a; the four partials below combine them with dr by the chain
    // rule.
    const double cPhi = -sinPhi * cosA, cA = -cosPhi * sinA;
    d[0] = sinA * (dr * cPhi * cosPhi - r * sinPhi);
    d[1] = cosPhi * (dr * cA * sinA + r * cosA);
    d[2] = dr * cPhi * sinPhi + r * cosPhi;
    d[3] = dr * cA * sinPhi;
  }
  // The x returned is a magnitude and callers put the sign back with SignOf; y takes its sign from
  // sin(phi). The ratio under fmin is the sine of a bearing, which rounding could push just past
  // 1.
  return Vector2(D * std::fmin(std::fabs(cosPhi * sinA) * inverseSinD, 1.0), D * (sinPhi * inverseSinD));
}

}  // namespace

// The null is harmless because d is dereferenced only in the branches compiled for kPartials.
Vector2 lenticulars::AitoffHalf(double phi, double a) { return AitoffHalfOf<false>(phi, a, nullptr); }

PlanePathListPtr lenticulars::CircleOfRadiusTwo() {
  const std::shared_ptr<IPlanePath::IWritable> path = IPlanePath::NewWritable();
  path->Add(NewCircle(Vector2(2, 0), 2, 0, -vrm::twoPi));
  path->EndPath();
  return IPlanePath::ConvertToReadable(
      std::make_shared<const std::vector<std::shared_ptr<IPlanePath::IWritable>>>(1, path));
}

// The longitude is halved before the azimuthal step and x doubled after it. At phi = 0, lambda =
// pi, AitoffHalf(0, pi/2) gives x = pi/2, and the result is x = pi, so the equator is true to
// length.
Vector2 lenticulars::AitoffPoint(double phi, double lambda) {
  const Vector2 h = AitoffHalf(phi, lambda / 2);
  return Vector2(SignOf(lambda) * 2 * h.x, h.y);
}

// The aspect list starts empty; the derived constructors fill it in their bodies through
// AddEquatorial, and PresetFactory later needs the default aspect found there.
FamilyDescriptor::FamilyDescriptor(const char* fullName, const char* menuName, const char* familyName,
                                   std::shared_ptr<const IProjectionClass> projectionClass)
    : ProjectionDescriptor(kVersion, UTF8String(fullName), UTF8String(menuName), UTF8String(familyName),
                           std::move(projectionClass), std::make_shared<AspectList>()) {}

// Makes a factory for a named preset of an existing projection: the base's default factory is
// cloned and initialised again with the preset's parameters, names, centre and traits, while
// aspect, boundary, policy, interruption and prime meridian carry over from the base.
std::shared_ptr<IProjectionFactory> lenticulars::PresetFactory(
    const IProjectionDescriptor& base, std::shared_ptr<const ProjectionParameterArray> parameters,
    ProjectionNameListPtr monikers, const std::optional<ProjectionInvariants>& invariants,
    const ProjectionCenter& centre, unsigned traits) {
  // A clone, because Initialize below rewrites the factory and the base projection has to keep its
  // own names and parameters.
  const std::shared_ptr<IProjectionFactory> factory = base.DefaultAspect()->Clone();
  const std::shared_ptr<const Aspect> aspect = factory->GetAspect();
  const Aspect::ProjectionAspects kind = aspect->GetProjectionAspect();
  // Held by value, so that it doesn't hang on the aspect of the factory about to be initialised.
  const AspectDatum datum = *aspect->GetAspectDatum();
  const ProjectionTraitsSet bits = ProjectionTraitsSet::FromBits(static_cast<unsigned char>(traits));
  // The two calls differ only in the invariants: without any, the overload that takes none is
  // used. In both the monikers serve as the full and as the menu names.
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

// Builds a helper projection in its plainest form: first aspect, both centres at the origin,
// default parameters. A projection that uses "Hammer" this way gets the curvature 0.5, whatever
// its own parameters are.
std::shared_ptr<IProjection> lenticulars::GetThisProjection(const UTF8String& name,
                                                            std::shared_ptr<const Datum> datum) {
  const ProjectionDescriptorPtr descriptor = GetProjectionByName(name);
  // The family's maps depend on others by name; a name the registry doesn't know ends here in a
  // ProjectionError, not in a null pointer further on.
  if (!descriptor) throw ProjectionError(ProjectionError::eMissingDependentProjection);
  const ProjectionFactoryPtr factory = descriptor->Aspects()->Nth(0);
  return factory->New(std::move(datum), OriginCentre(), OriginCentre(), factory->GetDefaultParameters());
}

// Unlike GetThisProjection, this passes on the caller's centres and parameters, so the helper is
// set up like the projection that owns it.
std::shared_ptr<IProjection> lenticulars::GenericProjectionSetup(
    const UTF8String& name, std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
    const ProjectionCenter& centerSetting, std::shared_ptr<const ProjectionParameterArray> parameters,
    ProjectionTraitsSet) {
  const NamedProjectionPtr named = GetNamedProjection(name);
  // The name itself may stand for particular aspects, and then the first of them is used; a name
  // that lists none means aspect 0.
  const ProjectionFactoryPtr factory =
      named->descriptor->Aspects()->Nth(named->aspects.empty() ? 0 : named->aspects.front());
  return factory->New(std::move(datum), aspectCenter, centerSetting, std::move(parameters));
}

// ---- generalized Wagner, Wagner VIII and Wagner VII ----

namespace {

// a and b aren't independent of the rest: they are k / r and 1 / (k r) for row 0 of
// kWagnerVIIIVariants, with r = sqrt(m2 m n). A change to that row must be carried over here, or
// the default and the injected "Wagner" variant drift apart.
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
  // The slots are fixed: 0 the note, 1 to 5 the numbers a, b, m, m2, n.
  // GeneralizedWagnerEquatorial::Initialize, WagnerPresetParameters and InjectedWagner count on
  // these indices.
  auto parameters = NoParameters();
  parameters->push_back(std::make_shared<StaticTextParameterValue>(UTF8String("Note"), UTF8String(note)), true, true);
  // a and b take no filter, unlike the three numbers below, so Initialize tests them itself.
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
  // Slots 0 to 5 are hidden, which leaves the Variant in slot 6 as the one entry a user sees. The
  // numbers stay in the array because the projection reads them from there.
  for (unsigned short i = 0; i < 6; ++i) parameters->Hide(i);
  return parameters;
}

// The picked variant of a stored preset array of the defaults' shape, or nothing.
std::optional<uint16_t> StoredVariant(const ProjectionParameterArray* stored,
                                      const ProjectionParameterArray& defaults) {
  // An array of another length can't be a preset's, for instance the six entries of plain
  // generalized Wagner.
  if (!stored || stored->size() != defaults.size()) return std::nullopt;
  for (uint64_t i = 0; i < defaults.size(); ++i)
    if (!(*stored)[i] || (*stored)[i]->GetType() != defaults[i]->GetType()) return std::nullopt;
  // The loop has matched each slot's type with the defaults, whose slot 6 is the Variant, so the
  // cast to a reference can't throw.
  return dynamic_cast<const EnumerationParameterValue&>(*(*stored)[6]).Get();
}

// The array a preset projection is made with: the stored note and Variant around the five numbers.
std::shared_ptr<const ProjectionParameterArray> InjectedWagner(const ProjectionParameterArray& stored, double a,
                                                               double b, double m, double m2, double n) {
  // The stored numbers in slots 1 to 5 are dropped on purpose: the Variant decides, and a, b, m,
  // m2 and n are computed anew from its row.
  auto parameters = WagnerNumbers("", a, b, m, m2, n);
  (*parameters)[0] = stored[0];
  // The Variant goes in last to land in slot 6 again, so the result has the preset's shape and can
  // itself be read by StoredVariant.
  parameters->push_back(stored[6], true, true);
  return parameters;
}

// Wagner VIII variants: m2, n, k = sqrt(a/b), m. Row 0 serves choice 0 and any choice beyond 5.
constexpr struct {
  // The rows are filled by position, and this order differs from that of the Wagner VII table
  // below. a and b are left out because the injection derives them from k and the area condition.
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
  // P is tabulated, but it has to agree with m and n: in row 0, 0.906307787 x 1 / 3 = 0.302102596.
  // The area condition rests on P, the shape on m and n, so a changed row needs both.
  double k, P, m, n;
} kWagnerVIIVariants[2] = {
    {1.46601447243446, 0.302102595678883, 0.906307787036649, 0.3333333333333333},  // "Wagner"
    {1.0363, 0.5605320631498731, 0.803399832520959, 0.6977},                       // "Canters"
};

}  // namespace

void GeneralizedWagnerEquatorial::Initialize() {
  // The defaults go in first and are then replaced slot by slot, so one unreadable slot keeps its
  // default without touching the others.
  fA = kWagnerA;
  fB = kWagnerB;
  fM = kWagnerM;
  fM2 = kWagnerM2;
  fN = kWagnerN;
  const ProjectionParameterArray* parameters = Const().parameters.get();
  // Both the six entries of generalized Wagner and the seven of its presets pass; a shorter array
  // leaves the defaults as they are.
  if (parameters && parameters->size() > 5) {
    // The order must follow slots 1 to 5 as WagnerNumbers lays them out.
    double* fields[] = {&fA, &fB, &fM, &fM2, &fN};
    for (uint64_t i = 1; i <= 5; ++i)
      if (const RealParameterValue* value = RealAt(parameters, i)) *fields[i - 1] = value->Get();
  }
  // a and b carry no filter: a document may hold any number there.
  for (double stretch : {fA, fB})
    if (!(stretch > 0) || !std::isfinite(stretch))
      throw ProjectionFactoryError(ProjectionFactoryError::eParameterValue);
  // Last, because the outline is made from this object and needs the final numbers.
  SetBoundariesImpl();
}

// Works on the absolute angles and restores the signs at the end, which makes the map symmetric
// about both axes. Latitude and longitude are first compressed to psi, with sin psi = m sin(m2
// |phi|), and gamma = n |lambda|; that point then goes through the azimuthal equal-area
// projection, stretched by a and b.
Vector2 GeneralizedWagnerEquatorial::FImpl(const SphericalCycle& p) const {
  if (!pseudocylindrics::InDomain(p)) return NoPoint();
  if (p.phi == 0 && p.lambda == 0) return Vector2(0, 0);
  double sinGamma, cosGamma, sinPhi, cosPhi;
  vrm::SinCosPair(fN * std::fabs(p.lambda), fM2 * std::fabs(p.phi), &sinGamma, &cosGamma, &sinPhi, &cosPhi);
  const double s = fM * sinPhi;
  // Real as long as m is at most 1, since s is m times a sine.
  const double cosPsi = std::sqrt(1 - s * s);
  // 2 sin(alpha/2) / sin(alpha) as 1 / cos(alpha/2), which stays finite where alpha
  // rounds to 0 beside the centre.
  const double K = std::sqrt(2 / (1 + cosPsi * cosGamma));
  // At the end of the equator with n = 1/3, gamma = 60 degrees and cos psi = 1, so K = sqrt(2 /
  // 1.5) = 1.1547, K sin(gamma) = 1 and x is just a.
  return Vector2(SignOf(p.lambda) * fA * K * sinGamma * cosPsi, SignOf(p.phi) * fB * K * s);
}

// (x / a, y / b) is the azimuthal equal-area image of (psi, gamma): with rho its distance from the
// centre and c = 2 asin(rho / 2), sin c / rho = sqrt(1 - rho^2 / 4) and cos c = 1 - rho^2 / 2.
SphericalCycle GeneralizedWagnerEquatorial::InverseStart(const Vector2& p) const {
  const double X = p.x / fA, Y = p.y / fB, rho2 = X * X + Y * Y;
  // Points farther out than 2 lie beyond the azimuthal image of the whole sphere, and t below
  // would be the root of a negative number. Written negated so that NaN is turned away too. The
  // default SphericalCycle is what each failing branch here returns.
  if (!(rho2 <= 4)) return SphericalCycle();
  if (rho2 == 0) return SphericalCycle(0, 0, 0, 0);
  // t is cos(c/2), the reciprocal of the forward's K. Y t is therefore m sin(m2 phi), and dividing
  // by m leaves the sine of the compressed latitude.
  const double t = std::sqrt(1 - rho2 / 4), u = Y * t / fM;
  // Beyond 1 the point lies above or below the pole line, where the forward puts nothing.
  if (!(std::fabs(u) <= 1)) return SphericalCycle();
  // Within a few units of 1 the arcsine is the rounding's square root: the pole's row.
  const double psi = std::fabs(u) >= 1 - 4 * vrm::granularity ? std::copysign(vrm::piHalf, u) : double(vrm::Asin(u));
  // X t is cos psi sin gamma and 1 - rho^2 / 2 is cos psi cos gamma, so the arctangent gives gamma
  // in the right quadrant. For x = a, y = 0 it is atan2(0.866, 0.5) = pi/3, and dividing by n =
  // 1/3 gives pi.
  const SphericalCycle s(psi / fM2, vrm::Atan2(X * t, 1 - rho2 / 2) / fN, 0, 0);
  // Dividing by m2 and n can lead past the poles or the bounding meridian; such points count as
  // off the map.
  return InStandardGeographicRange(s) ? s : SphericalCycle();
}

void GeneralizedWagnerEquatorial::SetBoundariesImpl() { SetBounds(GetCylindricPath(this)); }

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
  // An array of another shape has no variant to keep, so the preset falls back to the full
  // defaults, choice 0.
  if (!v) return defaults;
  // The stored choice indexes a fixed table, so it is checked against the table's range first.
  const auto& row = kWagnerVIIIVariants[*v >= 1 && *v <= 5 ? *v : 0];
  // With a = k / r and b = 1 / (k r), a / b = k^2 and a b m m2 n = 1. For "Wagner", m2 m n =
  // 0.271898 and r = 0.521439, so a = 1.466014 / 0.521439 = 2.81148 and b = 1.30815.
  const double r = std::sqrt(row.m2 * row.m * row.n);
  return InjectedWagner(*parameters, row.k / r, 1 / (row.k * r), row.m, row.m2, row.n);
}

std::shared_ptr<const ProjectionParameterArray> WagnerVIIParameterInjections::operator()(
    std::shared_ptr<const ProjectionParameterArray> parameters) const {
  const auto defaults = DefaultWagnerVIIParameters();
  const std::optional<uint16_t> v = StoredVariant(parameters.get(), *defaults);
  if (!v) return defaults;
  // As in Wagner VIII, but with two rows and with the product already in the table; m2 is passed
  // as 1 because these variants don't compress the latitude.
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
  // The base must be in the registry by the time this runs, although its row in the family's table
  // comes after that of Wagner VIII.
  const ProjectionDescriptorPtr base = GetProjectionByName(UTF8String("generalized Wagner"));
  const auto factory = PresetFactory(*base, std::move(defaults), std::move(monikers), std::nullopt, OriginCentre(), 0);
  // Without the injections the factory would build each variant from the hidden numbers, and the
  // choice of Variant would change nothing.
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

// ---- Ginzburg 1966, V, IV and BSE ----

Vector2 GinzburgBaseEquatorial::FImpl(const SphericalCycle& p) const {
  const double* c = fC.c;
  // The polynomials are evaluated for |phi|, and the sign returns on the last line, so the
  // hemispheres mirror each other.
  const double t = std::fabs(p.phi), u = p.phi * p.phi;
  // (X, Y) is the end of the parallel at longitude 180 degrees and (0, M) its crossing of the
  // central meridian; the eight coefficients describe just these two curves. The parallel between
  // them is a circular arc.
  const double X = c[0] + u * (c[1] + u * (c[2] + u * c[3]));
  const double Y = t * (c[4] + u * (c[5] + u * c[6]));
  const double M = t * (1 + c[7] * u);
  // L runs from -1 to 1. A longitude beyond the world is brought back by whole turns, so the arc
  // isn't continued past its end.
  const double L = ReducedLongitude(p.lambda) / vrm::pi;
  const double delta = Y - M, delta2 = delta * delta;
  double x, y;
  // R has delta in its denominator, and on the equator delta is 0. The switch comes at |delta| of
  // about 0.00056, the fourth root of 1e-13, before the circle's radius grows so large that R -
  // rho co loses its digits.
  if (delta2 * delta2 < 1e-13) {
    // The nearly straight parallel: the arc's series in delta.
    const double L2 = L * L;
    // Both series meet the arc's ends: at L = 1 the corrections vanish and the point is (X, M +
    // delta) = (X, Y), at L = 0 it is (0, M).
    x = X * L + (2.0 / 3) * (delta2 / X) * (L - L2 * L) +
        (2.0 / 15) * (delta2 * delta2 / (X * X * X)) * (L2 * L2 * L - L);
    y = M + delta * L2 + (delta * delta2 / (3 * X * X)) * (L2 - L2 * L2);
  } else {
    // The circle through (0, M) and (X, Y) about (0, R).
    const double R = (X * X + Y * Y - M * M) / (2 * delta), rho = R - M;
    double s, co;
    // The angle at the parallel's end is shared out in proportion to L, so the meridians cut each
    // parallel at equal distances.
    vrm::SinCos(L * vrm::Atan2(X, R - Y), &s, &co);
    x = rho * s;
    y = R - rho * co;
  }
  return Vector2(x, p.phi < 0 ? -y : y);
}

void GinzburgBaseEquatorial::SetBoundariesImpl() { SetBounds(GetCylindricPath(this)); }

Ginzburg1966Descriptor::Ginzburg1966Descriptor() : FamilyDescriptor("Ginzburg 1966", "Ginzburg 1966", "Ginzburg") {
  AddEquatorial<Ginzburg1966Equatorial>(AspectRecipe(AltNames("Ginzburg 1966"), AltNames("Ginzburg 1966"), 0));
}

GinzburgVDescriptor::GinzburgVDescriptor() : FamilyDescriptor("Ginzburg V", "Ginzburg V", "Ginzburg") {
  AddEquatorial<GinzburgVEquatorial>(AspectRecipe(AltNames("Ginzburg V"), AltNames("Ginzburg V"), 0));
}

GinzburgIVDescriptor::GinzburgIVDescriptor() : FamilyDescriptor("Ginzburg IV", "Ginzburg IV", "Ginzburg") {
  AddEquatorial<GinzburgIVEquatorial>(AspectRecipe(AltNames("Ginzburg IV"), AltNames("Ginzburg IV"), 0));
}

GinzburgBSEDescriptor::GinzburgBSEDescriptor() : FamilyDescriptor("Ginzburg BSE", "Ginzburg BSE", "Ginzburg") {
  AddEquatorial<GinzburgBSEEquatorial>(
      AspectRecipe(AltNames("Ginzburg BSE", "Ginzburg VI"), AltNames("Ginzburg BSE", "Ginzburg VI"), 0));
}

// ---- Dravec 1995 and Dravec asymmetric ----

DravecFittingFilter::DravecFittingFilter(PersistIStream& is) : RangeFilter(0.963, 2.0, 1.35) {
  // Version 3 streams carry no limits, so the ones given to RangeFilter above stand; later
  // versions bring all three numbers, and earlier ones are refused.
  PersistObjectVersion version;
  is >> version;
  if (version.Value() < kPersistVersion3) version.ThrowUnexpected();
  // Minimum, default, maximum: the order PersistToImpl writes, not RangeFilter's argument order,
  // where the maximum comes second.
  if (version.Value() > kPersistVersion3) is >> fMinimum >> fDefault >> fMaximum;
}

void DravecFittingFilter::PersistToImpl(PersistOStream& os) const {
  // The version written has to lie above kPersistVersion3, or the constructor would leave these
  // three numbers unread in the stream.
  os << PersistObjectVersion(kWritten) << fMinimum << fDefault << fMaximum;
}

// A filter of another class is unequal even with the same limits, because the cast then gives
// null. The limits are compared exactly.
bool DravecFittingFilter::operator==(const RealFilter& other) const {
  const auto* o = dynamic_cast<const DravecFittingFilter*>(&other);
  return o && o->fMinimum == fMinimum && o->fMaximum == fMaximum && o->fDefault == fDefault;
}

// A new array on each call, so DravecDescriptor and DravecAsymmetric can both ask for one without
// sharing it.
std::shared_ptr<ProjectionParameterArray> DravecParams() {
  auto parameters = NoParameters();
  parameters->push_back(
      Real("Fitting factor 0.963 ≤ γ ≤ 2.0", 1.35, std::make_shared<DravecFittingFilter>(0.963, 1.35, 2.0)), true,
      true);
  return parameters;
}

void DravecEquatorial::Initialize() {
  const std::shared_ptr<const Datum>& datum = Const().datum;
  // The helpers sit at the origin with default parameters, since the forward feeds one's result to
  // the next as plain equatorial coordinates.
  fEckertIV = GetThisProjection(UTF8String("Eckert IV"), datum);
  fMollweide = GetThisProjection(UTF8String("Mollweide"), datum);
  fHammer = GetThisProjection(UTF8String("Hammer"), datum);
  fGamma = FittingFactor(Const().parameters.get(), 1.35);
  fInverseGamma = 1 / fGamma;
  SetBoundariesImpl();
}

Vector2 DravecEquatorial::FImpl(const SphericalCycle& p) const {
  if (!pseudocylindrics::InDomain(p)) return NoPoint();
  const Vector2 e = (*fEckertIV)(p);
  // The Eckert IV point is rescaled and read as a point of Mollweide. The scaling halves the area,
  // the doubled longitude below restores it, and the last stretch by 1/gamma and gamma leaves it
  // alone. As the three projections are equal-area, so is the chain, whatever gamma is.
  SphericalCycle m = (*fMollweide)(Vector2(e.x * fGamma / 2, e.y * fInverseGamma));
  m.lambda = 2 * m.lambda;
  const Vector2 h = (*fHammer)(m);
  return Vector2(h.x * fInverseGamma, h.y * fGamma);
}

SphericalCycle DravecEquatorial::FImpl(const Vector2& p) const {
  if (std::isnan(p.x) || std::isnan(p.y)) return NoLocation();
  // The forward's steps undone from the last to the first: unstretch, Hammer inverse, halve the
  // longitude, Mollweide forward, unscale, Eckert IV inverse.
  SphericalCycle h = (*fHammer)(Vector2(fGamma * p.x, p.y * fInverseGamma));
  h.lambda = 0.5 * h.lambda;
  if (!pseudocylindrics::InDomain(h)) return NoLocation();
  const Vector2 m = (*fMollweide)(h);
  // The forward multiplied x by gamma / 2 and y by 1 / gamma, hence the factors 2 / gamma and
  // gamma.
  const SphericalCycle e = (*fEckertIV)(Vector2(2 * m.x * fInverseGamma, fGamma * m.y));
  if (std::isnan(e.phi) || std::isnan(e.lambda)) return NoLocation();
  return SphericalCycle(e.phi, e.lambda, e.height, 0);
}

void DravecEquatorial::SetBoundariesImpl() { SetBounds(GetCylindricPath(this)); }

DravecAsymmetric::DravecAsymmetric(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                                   const ProjectionCenter& centerSetting,
                                   std::shared_ptr<const ProjectionParameterArray> parameters,
                                   ProjectionTraitsSet traits)
    : Projection(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits) {
  const ProjectionConst& c = Const();
  // The north gets the default factor 1.35 from DravecParams, not this projection's own; fGamma
  // shapes the southern part alone.
  fNorth = GenericProjectionSetup(UTF8String("Dravec 1995"), c.datum, c.aspectCenter, c.centerSetting, DravecParams(),
                                  c.traits);
  fMcBrydeThomas = GenericProjectionSetup(UTF8String("McBryde-Thomas II"), c.datum, c.aspectCenter, c.centerSetting,
                                          NoParameters(), c.traits);
  // Comes after both helpers are made, because Initialize measures McBryde-Thomas II through its
  // forward.
  Initialize();
}

void DravecAsymmetric::Initialize() {
  fGamma = FittingFactor(Const().parameters.get(), 1.62);
  // The western end of that projection's equator, a negative x. fS = pi / |x0| then stretches the
  // equator to a half-length of pi, that of a sinusoidal equator.
  const double x0 = (*fMcBrydeThomas)(SphericalCycle(0, -vrm::pi)).x;
  fS = -vrm::pi / x0;
  fInverseGamma = 1 / fGamma;
  fInverseS = 1 / fS;
  SetBoundariesImpl();
}

Vector2 DravecAsymmetric::FImpl(const SphericalCycle& p) const {
  if (!pseudocylindrics::InDomain(p)) return NoPoint();
  const Vector2 n = (*fNorth)(p);
  // The equator and a NaN both take this way out, so below here y is strictly negative.
  if (!(n.y < 0)) return n;
  // The sinusoidal inverse of (x, y / gamma), its longitude unreduced.
  const double phi = n.y * fInverseGamma;
  double lambda = n.x / vrm::Cos(phi);
  int32_t cycle = 0;
  // The sinusoidal longitude can exceed pi where the northern map is wider than a sinusoidal one.
  // The count must be taken from the unreduced value, so it comes before the reduction.
  if (!(std::fabs(lambda) <= vrm::pi)) {
    cycle = WholeTurns(lambda);
    lambda = ReducedLongitude(lambda);
  }
  const Vector2 m = (*fMcBrydeThomas)(SphericalCycle(phi, lambda, 0, cycle));
  // fS on x and 1 / fS on y cancel in area, and gamma makes up for the division of y by gamma
  // above, so the southern part keeps area like the northern one.
  return Vector2(m.x * fS, fGamma * fInverseS * m.y);
}

// McBryde-Thomas II's x is proportional to the longitude at a fixed latitude. The
// plane x goes back to that projection's scale before its inverse, and where the
// forward passed a longitude beyond its world, the longitude is the ratio of x to
// the x of its bounding meridian: every point of the southern map inverts.
SphericalCycle DravecAsymmetric::FImpl(const Vector2& p) const {
  if (std::isnan(p.x) || std::isnan(p.y)) return NoLocation();
  // The same split as in the forward: the equator belongs to the north.
  if (!(p.y < 0)) return (*fNorth)(p);
  // Undoes the last scaling of the forward: x was multiplied by fS, y by gamma / fS.
  const double x = p.x * fInverseS, y = p.y * fInverseGamma * fS;
  SphericalCycle m = (*fMcBrydeThomas)(Vector2(x, y));
  double lambda = m.lambda;
  if (std::isnan(m.phi)) {
    // On the central meridian the inverse depends on y alone, so this recovers the latitude of a
    // point whose x is too large. If it fails too, y itself is off the map.
    m = (*fMcBrydeThomas)(Vector2(0, y));
    if (std::isnan(m.phi)) return NoLocation();
    lambda = vrm::pi * (x / (*fMcBrydeThomas)(SphericalCycle(m.phi, vrm::pi)).x);
  }
  // The sinusoidal forward with the longitude unreduced, which gives the northern map's own plane
  // point with y stretched back by gamma; its inverse finishes the job.
  return (*fNorth)(Vector2(vrm::Cos(m.phi) * lambda, m.phi * fGamma));
}

void DravecAsymmetric::SetBoundariesImpl() { SetBounds(GetCylindricPath(this)); }

std::shared_ptr<IProjection> DravecAsymmetric::CloneImpl() const { return std::make_shared<DravecAsymmetric>(*this); }

DravecDescriptor::DravecDescriptor() : FamilyDescriptor("Dravec 1995", "Dravec 1995") {
  AddEquatorial<DravecEquatorial>(AspectRecipe(AltNames("Dravec 1995", "Dravec"), AltNames("Dravec 1995", "Dravec"), 9)
                                      .Parameters(DravecParams())
                                      .Centre(DegreesCentre(0, 11, 0)));
}

DravecAsymmetricDescriptor::DravecAsymmetricDescriptor() : FamilyDescriptor("Dravec asymmetric", "Dravec asymmetric") {
  auto parameters = NoParameters();
  parameters->push_back(
      Real("Fitting factor 1.1 ≤ γ ≤ 25.0", 1.62, std::make_shared<DravecFittingFilter>(1.1, 1.62, 25.0)), true,
      true);
  AddEquatorial<DravecAsymmetric>(AspectRecipe(AltNames("Dravec asymmetric"), AltNames("Dravec asymmetric"), 9)
                                      .Parameters(parameters)
                                      .Centre(DegreesCentre(0, 11, 0)));
}

// ---- Gott and Gott-Mugnolo equal-area ellipticals ----

double GottEllipticalEquatorial::Theta(double psi, double tolerance, int* steps) {
  // Solves 2 theta + sin(2 theta) = pi sin(psi), Mollweide's equation, by Newton's method. The
  // optional steps receives the number of iterations used.
  const double target = vrm::pi * vrm::SinInline(psi);
  // Starting a little short of psi matters at psi = pi/2, where the root is pi/2 itself and the
  // slope 2 + 2 cos(2 theta) vanishes. The infinite first step keeps the loop from stopping before
  // it has moved.
  double theta = 0.999 * psi, previous = HUGE_VAL;
  for (int i = 1; i <= kStepCap; ++i) {
    // Judged on the step before this one, so one more step is taken after the tolerance has been
    // met. For psi = 0 the first pass moves by 0, the second finds nothing more to do, and 0 is
    // returned after 2 steps.
    const bool more = std::fabs(previous) > tolerance * std::fabs(theta);
    double s, c;
    vrm::SinCosInline(2 * theta, &s, &c);
    previous = (2 * theta + s - target) / (2 + 2 * c);
    theta -= previous;
    if (!more) {
      if (steps) *steps = i;
      return theta;
    }
  }
  if (steps) *steps = kStepCap;
  // NaN tells the caller that the cap was reached without settling; beside pi/2 the steps shrink
  // by about a third each time instead of quadratically.
  return vrm::Nan;
}

void GottEllipticalEquatorial::Initialize() {
  fTolerance = pseudocylindrics::kTolerance;
  // The map is an ellipse with the half-axes 8/pi across and pi/2 upward, so its area is pi x 8/pi
  // x pi/2 = 4 pi, that of the unit sphere.
  fXScale = 8 / vrm::pi;
  SetBoundariesImpl();
}

Vector2 GottEllipticalEquatorial::FImpl(const SphericalCycle& p) const {
  // Both angles' sines and cosines from one pass; the cosine's magnitude is Cos's.
  const double half = p.lambda / 2;
  double sinPhi, cosPhi, sinHalf, cosHalf;
  vrm::SinCosPair(p.phi, half, &sinPhi, &cosPhi, &sinHalf, &cosHalf);
  // psi and mu are the latitude and longitude in a system turned so that its poles lie on the
  // equator at 180 degrees east and west, after the longitude has been halved.
  const double psi = vrm::Asin(cosPhi * sinHalf);
  // mu = asin(sin phi / cos psi), from its sine and cosine (cos phi |cos lambda/2| / cos psi):
  // the arcsine loses its digits beside the poles' ends and has no value at the equator's.
  const double mu = vrm::Atan2(sinPhi, cosPhi * std::fabs(cosHalf));
  double s, c;
  vrm::SinCosInline(Theta(psi, fTolerance), &s, &c);
  // theta sets the distance from the central meridian, and cos(theta) narrows the height there to
  // the ellipse's.
  return Vector2(fXScale * s, mu * c);
}

void GottEllipticalEquatorial::SetBoundariesImpl() { SetBounds(GetPseudocylindricPath(this)); }

void GottMugnoloEllipticalEquatorial::Initialize() {
  // The old base and scales are dropped first, so a failure while making the new base leaves no
  // mixture of old and new.
  fBase.reset();
  fSx = fSy = vrm::Nan;
  const ProjectionConst& c = Const();
  fBase = GenericProjectionSetup(UTF8String("Gott equal-area elliptical"), c.datum, c.aspectCenter, c.centerSetting,
                                 NoParameters(), c.traits);
  // The base ellipse has the axis ratio (8/pi) / (pi/2) = 16 / pi^2 = 1.6211. Stretching y by fSy
  // = 1.1721 and shrinking x by its reciprocal turns that into 1.18 and keeps the area.
  fSy = std::sqrt((16 / (vrm::pi * vrm::pi)) / 1.18);
  fSx = 1 / fSy;
  SetBoundariesImpl();
}

Vector2 GottMugnoloEllipticalEquatorial::FImpl(const SphericalCycle& p) const {
  const Vector2 v = (*fBase)(p);
  return Vector2(fSx * v.x, fSy * v.y);
}

void GottMugnoloEllipticalEquatorial::SetBoundariesImpl() { SetBounds(GetPseudocylindricPath(this)); }

GottMugnoloEllipticalDescriptor::GottMugnoloEllipticalDescriptor()
    : FamilyDescriptor("Gott-Mugnolo equal-area elliptical", "Gott-Mugnolo elliptical") {
  AddEquatorial<GottMugnoloEllipticalEquatorial>(
      AspectRecipe(AltNames("Gott-Mugnolo equal-area elliptical"), AltNames("Gott-Mugnolo elliptical"), 8));
}

GottEllipticalDescriptor::GottEllipticalDescriptor()
    : FamilyDescriptor("Gott equal-area elliptical", "Gott elliptical") {
  AddEquatorial<GottEllipticalEquatorial>(
      AspectRecipe(AltNames("Gott equal-area elliptical"), AltNames("Gott elliptical"), 8));
}

// ---- the Dravec equal-areas ----

DravecCurvatureFilter::DravecCurvatureFilter(PersistIStream& is) : RangeFilter(vrm::Nan, vrm::Nan, vrm::Nan) {
  PersistObjectVersion version;
  is >> version;
  // Just this one version is accepted, so a change of layout needs a new version number and a
  // branch here.
  if (version.Value() != kPersistVersion3) version.ThrowUnexpected();
  is >> fMinimum >> fMaximum >> fDefault;
}

void DravecCurvatureFilter::PersistToImpl(PersistOStream& os) const {
  // Minimum, maximum, default, the order the constructor reads; DravecFittingFilter stores the
  // default in the middle.
  os << PersistObjectVersion(kPersistVersion3) << fMinimum << fMaximum << fDefault;
}

// The derived members differ in the base projection, the shape of the pole and the stretch t, and
// hand these over here.
DravecBase::DravecBase(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                       const ProjectionCenter& centerSetting,
                       std::shared_ptr<const ProjectionParameterArray> parameters, ProjectionTraitsSet traits,
                       const UTF8String& baseName, bool flatPole, double t)
    : Projection(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits) {
  const ProjectionConst& c = Const();
  // Only "Dravec-Hammer" has three parameters: its first is the base's.
  auto baseParameters = NoParameters();
  // The slot goes to the base with its visibility and enabling. A member with two parameters
  // leaves the array empty, and the base takes its defaults.
  if (c.parameters && c.parameters->size() == 3)
    baseParameters->push_back((*c.parameters)[0], c.parameters->Visible(0), c.parameters->Enabled(0));
  fBase = GenericProjectionSetup(baseName, c.datum, c.aspectCenter, c.centerSetting, baseParameters, c.traits);
  fT = t;
  // x is multiplied by t and y by 1 / t in FImpl, so the stretch changes the proportions and not
  // the area.
  fInverseT = 1 / t;
  fFlatPole = flatPole;
  Initialize();
}

void DravecBase::Initialize() {
  fInterrupted = false;
  const ProjectionParameterArray* parameters = Const().parameters.get();
  const uint64_t n = parameters ? parameters->size() : 0;
  // Counted from the end, because "Dravec-Hammer" has one more parameter in front: the
  // interruption is the last but one and the curvature the last. A missing or unexpected entry
  // here means no interruption.
  if (n >= 2 && (*parameters)[n - 2] && (*parameters)[n - 2]->GetType() == ProjectionParameterTypes::Enumeration)
    fInterrupted = dynamic_cast<const EnumerationParameterValue&>(*(*parameters)[n - 2]).Get() == 1;
  // The curvature, unlike the interruption, has no default: without a latitude in the last slot
  // the projection isn't made.
  const auto* curvature = n > 0 ? dynamic_cast<const LatitudeParameterValue*>((*parameters)[n - 1].get()) : nullptr;
  if (!curvature) throw ProjectionFactoryError(ProjectionFactoryError::eParameterType);
  vrm::Degrees mu = curvature->Get();
  // Verify also receives the address of mu, so what follows works with the value it leaves there.
  curvature->GetFilter()->Verify(mu, &mu);
  if (!std::isfinite(mu.Value())) throw ProjectionFactoryError(ProjectionFactoryError::eParameterValue);
  // As mu goes to 0 the cotangent grows without bound; FImpl then skips the bending, and the
  // values computed below aren't used.
  fUnbent = std::fabs(mu.Value()) < kUnbent;
  fMu = mu.Value() * vrm::toRadians;
  fCotMu = 1 / vrm::Tan(fMu);
  // The parallels become circles about (0, d), and the one at height mu has the radius cot(mu), as
  // on a cone touching there. For mu = 20 degrees, d = 0.3491 + 2.7475 = 3.0966. A negative mu
  // makes d negative and the parallels bend the other way.
  fD = fMu + fCotMu;
  fInverseD = 1 / fD;
  SetBoundariesImpl();
}

Vector2 DravecBase::FImpl(const SphericalCycle& p) const {
  const double lambda = ReducedLongitude(p.lambda);
  // The base is asked for the north-eastern quarter alone; the other three are mirrored on the
  // last line, so the bending formulas deal with one sign of x and y.
  const Vector2 b = (*fBase)(SphericalCycle(std::fabs(p.phi), std::fabs(lambda), 0, 0));
  double X = b.x, Y = b.y;
  if (!fUnbent) {
    // The parallel y_b on the circle of radius rho about (0, d), the point x_b along it
    // at the angle theta. Y = l d - rho cos theta, written as y_b + rho (1 - cos theta)
    // - d (1 - l), which keeps its digits when d is large.
    const double rho = fD - b.y, theta = b.x / rho;
    double s, c;
    vrm::SinCos(theta, &s, &c);
    X = rho * s;
    // 1 - cos(theta) would cancel for small angles, so it is written as sin^2 / (1 + cos) while
    // the cosine is positive; past a right angle the plain difference is accurate.
    Y = b.y + rho * (c > 0 ? s * s / (1 + c) : 1 - c);
    if (!fInterrupted) {
      // The bent equator is an arc of radius d, with the height d - sqrt(d^2 - X^2) at X. Taking
      // that height off each column straightens the equator and joins the hemispheres. It is a
      // shear along y, so the area stays; the form with q keeps its digits when d is large.
      const double q = X * fInverseD;
      Y -= X * q / (1 + std::sqrt(1 - q * q));
    }
  }
  X *= fT;
  Y *= fInverseT;
  // The sign bit counts, not the comparison with zero: with the interruption the equator has two
  // images, and -0.0 picks the southern one.
  return Vector2(std::signbit(lambda) ? -X : X, std::signbit(p.phi) ? -Y : Y);
}

void DravecBase::SetBoundariesImpl() {
  if (!fInterrupted) {
    // A flat pole is a line and needs the outline that runs along it; a pointed pole closes the
    // two bounding meridians in one point.
    SetBounds(fFlatPole ? GetCylindricPath(this) : GetPseudocylindricPath(this));
    return;
  }
  using namespace BoundingPlaneCurves;
  // The edges stay e away from the equator, where the interrupted map has two images, and e short
  // of pi in the east.
  constexpr double e = kOutlineEdge, west = -vrm::pi, east = vrm::pi - kOutlineEdge, pole = vrm::piHalf;
  const auto F = [this](double phi, double lambda) { return FImpl(SphericalCycle(phi, lambda)); };
  // The pieces run in one direction, each starting where the last one ended: up the south-western
  // meridian, in along the southern edge of the equator, across the short gap at the centre, out
  // along the northern edge and up to the north pole. The second half returns through the east in
  // the same way.
  std::vector<CurvePtr> curves = {NewMeridian(this, west, -pole, -e), NewParallel(this, -e, west, -e, East),
                                  NewLine(F(-e, -e), F(e, -e)), NewParallel(this, e, -e, west, West),
                                  NewMeridian(this, west, e, pole)};
  // A pole line has to go in exactly here, between the two meridians it connects; a pointed pole
  // needs no piece.
  if (fFlatPole) curves.push_back(NewParallel(this, pole, west, east, East));
  for (const CurvePtr& c : {NewMeridian(this, east, pole, e), NewParallel(this, e, east, e, West),
                            CurvePtr(NewLine(F(e, e), F(-e, e))), NewParallel(this, -e, e, east, East),
                            NewMeridian(this, east, -e, -pole)})
    curves.push_back(c);
  if (fFlatPole) curves.push_back(NewParallel(this, -pole, east, west, West));
  SetBounds(OutlinePath(curves));
}

template <class T>
DravecBaseDescriptor<T>::DravecBaseDescriptor(const char* fullName, const char* menuName, const char* curvatureTitle,
                                              ProjectionNameListPtr monikers, ProjectionNameListPtr menuMonikers,
                                              vrm::Degrees minimum, vrm::Degrees maximum, vrm::Degrees fallback,
                                              std::shared_ptr<ProjectionParameterArray> parameters)
    : FamilyDescriptor(fullName, menuName, "Dravec equal-areas") {
  // An array passed in is extended in place, so it should belong to this descriptor alone.
  if (!parameters) parameters = NoParameters();
  // "Interrupt?" and the curvature are appended behind whatever the member brought along, in this
  // order, which is how DravecBase::Initialize finds them from the end.
  parameters->push_back(Choices("Interrupt?", {"No", "Yes"}), true, true);
  parameters->push_back(std::make_shared<LatitudeParameterValue>(
                            UTF8String(curvatureTitle), fallback,
                            std::make_shared<DravecCurvatureFilter>(minimum.Value(), maximum.Value(), fallback.Value())),
                        true, true);
  AddEquatorial<T>(AspectRecipe(std::move(monikers), std::move(menuMonikers), 8)
                       .Parameters(parameters)
                       .Centre(DegreesCentre(0, 11, 0)));
}

// The constructor's body is in this source file, so each member must be instantiated here; a new
// member without such a line would fail to link elsewhere.
template class DravecBaseDescriptor<DravecSnyderFlat>;
template class DravecBaseDescriptor<DravecSnyderPointed>;
template class DravecBaseDescriptor<DravecSinusoidal>;
template class DravecBaseDescriptor<DravecKavrayskiy>;
template class DravecBaseDescriptor<DravecHammer>;
template class DravecBaseDescriptor<DravecMollweide>;

namespace {
// A member named `full` and `menu` only, with its curvature's title and bounds.
template <class T>
ProjectionDescriptorPtr DravecMemberDescriptor(const char* full, const char* menu, const char* title, double minimum,
                                               double maximum, double fallback,
                                               std::shared_ptr<ProjectionParameterArray> parameters = nullptr) {
  return std::make_shared<DravecBaseDescriptor<T>>(full, menu, title, AltNames(full), AltNames(menu), minimum,
                                                   maximum, fallback, std::move(parameters));
}
}  // namespace

ProjectionDescriptorPtr GetDravecSnyderFlat() {
  return DravecMemberDescriptor<DravecSnyderFlat>("Dravec-Snyder flat-pole", "Snyder flat-pole",
                                                  "Curvature, 33°S <= µ <= 39°N", -33, 39, 20);
}

ProjectionDescriptorPtr GetDravecSnyderPointed() {
  return DravecMemberDescriptor<DravecSnyderPointed>("Dravec-Snyder pointed-pole", "Snyder pointed-pole",
                                                     "Curvature, 35°S <= µ <= 90°N", -35, 90, 22);
}

ProjectionDescriptorPtr GetDravecSinusoidal() {
  // Spelled out because this member has a second name, "cartouche", which DravecMemberDescriptor
  // has no room for.
  return std::make_shared<DravecBaseDescriptor<DravecSinusoidal>>(
      "Dravec-sinusoidal", "sinusoidal", "Curvature, 26°S <= µ <= 36°N", AltNames("Dravec-sinusoidal", "cartouche"),
      AltNames("sinusoidal", "cartouche"), -26, 36, 25.73775, nullptr);
}

ProjectionDescriptorPtr GetDravecKavrayskiy() {
  return DravecMemberDescriptor<DravecKavrayskiy>("Dravec-Kavrayskiy V", "Kavrayskiy V",
                                                  "Curvature, 29°S <= µ <= 44°N", -29, 44, 16.45);
}

ProjectionDescriptorPtr GetDravecHammer() {
  auto parameters = NoParameters();
  // Comes first, which makes three parameters in all; from that number DravecBase knows that slot
  // 0 is meant for its base.
  parameters->push_back(Real("Parallel curvature 0 << W ≤ 0.5", 0.5, std::make_shared<EckertFittingFilter>()), true,
                        true);
  return DravecMemberDescriptor<DravecHammer>("Dravec-Hammer", "Hammer", "Curvature, 29°S <= µ <= 42°N", -29, 42, 15,
                                              parameters);
}

ProjectionDescriptorPtr GetDravecMollweide() {
  return DravecMemberDescriptor<DravecMollweide>("Dravec-Mollweide", "Mollweide", "Curvature, 29°S <= µ <= 43°N", -29,
                                                 43, 16);
}

// Takes an equal-area base, fP2, and reshapes it along x by a polynomial so that its equator is
// divided like that of fP1; y is then corrected by the polynomial's slope.
void SmoothDravecSnyder::Initialize(const std::shared_ptr<const Datum>& datum) {
  fN = kDegree;
  const ProjectionFactoryPtr pointed = GetProjectionByName(UTF8String("Dravec-Snyder pointed-pole"))->Aspects()->Nth(0);
  auto parameters = NoParameters();
  // Slot 0 is the "Interrupt?" entry at its default, "No"; the curvature has to follow it, as
  // DravecBase expects.
  parameters->push_back((*pointed->GetDefaultParameters())[0], true, true);
  parameters->push_back(std::make_shared<LatitudeParameterValue>(UTF8String(), vrm::Degrees(22),
                                                                 std::make_shared<DravecCurvatureFilter>(-90, 90, 22)),
                        true, true);
  fP1 = pointed->New(datum, OriginCentre(), OriginCentre(), parameters);
  fP2 = GetThisProjection(UTF8String("McBryde-Thomas flat-pole sinusoidal"), datum);
  // The scale of fP2's equator, in plane units per radian of longitude.
  fK = -(*fP2)(SphericalCycle(0, -vrm::pi)).x / vrm::pi;
  fSamples.clear();
  std::vector<double> values;
  for (int i = 0; i <= fN; ++i) {
    // Equally spaced longitudes from 0 to pi, both ends included: fN + 1 samples for a polynomial
    // of degree fN. The western side is projected and its sign turned, so pi is taken as -pi.
    const double lambda = i * vrm::pi / fN;
    fSamples.push_back(fK * lambda);
    values.push_back(-(*fP1)(SphericalCycle(0, -lambda)).x);
  }
  PolynomialCoefficients(fSamples, values, fB);
  // The derivative of fB, highest power first, with a zero in front to give it the same length.
  // For fN = 2, fB = (b0, b1, b2) leads to fC = (0, 2 b0, b1).
  fC.assign(1, 0.0);
  for (int i = 0; i < fN; ++i) fC.push_back((fN - i) * fB[i]);
  SetBoundariesImpl();
}

Vector2 SmoothDravecSnyder::FImpl(const SphericalCycle& p) const {
  if (!pseudocylindrics::InDomain(p)) return NoPoint();
  const Vector2 v = (*fP2)(p);
  // The polynomial was fitted for x from 0 upward; the west is served by symmetry, with the sign
  // put back below.
  const double X = std::fabs(v.x);
  const auto horner = [X](const std::vector<double>& c) {
    double sum = 0;
    for (double a : c) sum = sum * X + a;
    return sum;
  };
  const double x = horner(fB);
  // x becomes B(x) and y becomes y / B'(x), a map whose Jacobian determinant is 1, so the area of
  // fP2 is kept.
  return Vector2(std::signbit(v.x) ? -x : x, v.y / horner(fC));
}

void SmoothDravecSnyder::SetBoundariesImpl() { SetBounds(GetCylindricPath(this)); }

std::shared_ptr<IProjection> SmoothDravecSnyder::CloneImpl() const {
  return std::make_shared<SmoothDravecSnyder>(*this);
}

// ---- Winkel tripel ----

void WinkelTripelEquatorial::Initialize() {
  // The "Winkel" usage. InverseStart recognises it by exact equality with 2 / pi, so the two
  // expressions must stay the same.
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
  // The mean of the equirectangular projection with standard parallel phi1 and the Aitoff
  // projection. At phi = 0, lambda = pi, the first gives 2 and the second pi, so the equator ends
  // at (2 + pi) / 2 = 2.5708.
  return Vector2((p.lambda * fCosPhi1 + a.x) / 2, (p.phi + a.y) / 2);
}

namespace {

// A least-squares fit of the "Winkel" inverse over the map, mostly within 0.001 radians and
// everywhere within 0.03: phi = y P(X, Y) and lambda = x R(X, Y) with X = (2x / (2 + pi))^2 and
// Y = (2y / pi)^2, the coefficient of X^i Y^j in row i, column j.
constexpr double kWinkelPhiFit[6][6] = {
    {0.9972239969355581, 0.06690698977921283, -0.43569464560134175, 1.1270826324466505, -1.24786355599305,
     0.4936254358513084},
    {-0.19792587954976962, -0.2530738499615056, 1.0616663710599865, -2.2147926658007275, 1.6074144765048906, 0},
    {-0.011577307023479023, -0.09787891533453741, 0.24080881598994777, -0.40884949845386653, 0, 0},
    {-0.007029589275228374, 0.06736724269225738, -0.11149791917838119, 0, 0, 0},
    {0.0030017397475717274, -0.024083402724183876, 0, 0, 0, 0},
    {0.0002535893129667538, 0, 0, 0, 0, 0}};
constexpr double kWinkelLambdaFit[6][6] = {
    {1.2207395044109095, 0.720278928869908, -0.8022834734630117, 4.890505947040583, -6.846373257268895,
     3.98081948509004},
    {-0.002125488999459313, -0.09522569809934553, 0.49570744171774245, -1.8856602073102744, 1.144086598284772, 0},
    {0.015025777981733062, -0.09972807602395187, 0.179001335992435, -0.08580123636944882, 0, 0},
    {-0.02834255220935617, 0.1019054930305885, -0.07383097563240092, 0, 0, 0},
    {0.023834250711753574, -0.0425680919012767, 0, 0, 0, 0},
    {-0.007308144738489604, 0, 0, 0, 0, 0}};

// Horner's scheme in Y inside one in X. Terms with i + j above 5 aren't read, so the zeros in the
// tables only fill the rows.
double WinkelFit(const double (&c)[6][6], double X, double Y) {
  double sum = 0;
  for (int i = 5; i >= 0; --i) {
    double row = 0;
    for (int j = 5 - i; j >= 0; --j) row = row * Y + c[i][j];
    sum = sum * X + row;
  }
  return sum;
}

}  // namespace

// Newton's steps with the forward's own partials, from the fit ("Winkel") or from the latitude y
// and the longitude that the parallel of that latitude would give x, until a step falls below
// 1e-8 radians (the next one would be at rounding) and once more; the point where they lead,
// kept within a rounding of the standard geographic range.
SphericalCycle WinkelTripelEquatorial::InverseStart(const Vector2& p) const {
  // A box with some room around the map, which for "Winkel" reaches 2.5708 and pi/2. NaN fails it
  // as well.
  if (!(std::fabs(p.x) <= 4 && std::fabs(p.y) <= 2)) return SphericalCycle();
  double phi, lambda;
  if (fCosPhi1 == 2 / vrm::pi) {
    // Scaled so that X is 1 at the end of the equator and Y is 1 at the poles, the range the
    // coefficients were fitted on.
    const double u = p.x * (2 / (2 + vrm::pi)), v = p.y * (2 / vrm::pi), X = u * u, Y = v * v;
    phi = std::fmin(std::fmax(p.y * WinkelFit(kWinkelPhiFit, X, Y), -vrm::piHalf), vrm::piHalf);
    lambda = std::fmin(std::fmax(p.x * WinkelFit(kWinkelLambdaFit, X, Y), -vrm::pi), vrm::pi);
  } else {
    phi = std::fmin(std::fmax(p.y, -vrm::piHalf), vrm::piHalf);
    // Solves x = (lambda cos(phi1) + lambda cos(phi)) / 2, which puts lambda cos(phi) in the place
    // of the Aitoff x.
    lambda = 2 * p.x / (fCosPhi1 + vrm::Cos(phi));
  }
  for (int i = 0; i < 12; ++i) {
    double d[4];
    const Vector2 h = AitoffHalfOf<true>(phi, lambda / 2, d);
    // AitoffHalfOf returns |x|, but its partials already follow the sign of a, so the sign is
    // applied to the point and not to d.
    const double s = SignOf(lambda);
    // The point and its Jacobian, each twice the forward's.
    const double rx = lambda * fCosPhi1 + s * 2 * h.x - 2 * p.x, ry = phi + h.y - 2 * p.y;
    // The derivative in lambda carries a factor 1/2 from a = lambda / 2. It cancels the 2 of the
    // Aitoff x, leaving d[1], and halves d[3].
    const double j00 = 2 * d[0], j01 = fCosPhi1 + d[1], j10 = 1 + d[2], j11 = d[3] / 2;
    const double det = j00 * j11 - j01 * j10;
    // Without a slope there is no step to take. A NaN determinant gets past this test and is
    // stopped by the one on the step sizes.
    if (!(det != 0)) return SphericalCycle();
    // Cramer's rule for the two linear equations.
    const double dPhi = (j11 * rx - j01 * ry) / det, dLambda = (j00 * ry - j10 * rx) / det;
    phi -= dPhi;
    lambda -= dLambda;
    // A step of a radian or more means the search has left the neighbourhood of a solution; the
    // negated form ends it on NaN as well.
    if (!(std::fabs(dPhi) < 1 && std::fabs(dLambda) < 2)) return SphericalCycle();
    if (std::fabs(dPhi) < 1e-8 && std::fabs(dLambda) < 1e-8) break;
  }
  return SphericalCycle(SnappedWithin(phi, vrm::piHalf, kLongitudeSlack),
                        SnappedWithin(lambda, vrm::pi, kLongitudeSlack), 0, 0);
}

void WinkelTripelEquatorial::SetBoundariesImpl() { SetBounds(GetCylindricPath(this)); }

WinkelTripelDescriptor::WinkelTripelDescriptor() : FamilyDescriptor("Winkel tripel", "Winkel tripel") {
  auto parameters = NoParameters();
  parameters->push_back(Choices("Usage", {"Winkel", "Bartholomew"}), true, true);
  AddEquatorial<WinkelTripelEquatorial>(
      AspectRecipe(AltNames("Winkel tripel"), AltNames("Winkel tripel"), 0).Parameters(parameters));
}

// ---- tri-optimal ----

void TriOptimalEquatorial::Initialize() {
  // The first four belong to x, the other six to y.
  constexpr double c[10] = {0.975534,  -0.119161, -0.0143059,  -0.0547009, 1.00384,
                            0.0802894, 0.0998909, 0.000199025, -0.02855,   -0.0491032};
  std::copy(std::begin(c), std::end(c), fC);
  SetBoundariesImpl();
}

Vector2 TriOptimalEquatorial::FImpl(const SphericalCycle& p) const {
  const double P = p.phi * p.phi, L = p.lambda * p.lambda;
  // x is odd in lambda and even in phi, y the reverse, so the map is symmetric about both axes.
  // Written out, y / phi = c4 + c5 L + c6 P + c7 L^2 + c8 P L + c9 P^2; on the equator x is simply
  // 0.975534 lambda.
  return Vector2(p.lambda * (fC[0] + P * (fC[1] + fC[2] * L + fC[3] * P)),
                 p.phi * (fC[4] + fC[5] * L + fC[6] * P + (fC[7] * L + fC[8] * P) * L + fC[9] * P * P));
}

void TriOptimalEquatorial::SetBoundariesImpl() { SetBounds(GetCylindricPath(this)); }

TriOptimalDescriptor::TriOptimalDescriptor() : FamilyDescriptor("tri-optimal", "tri-optimal", "", NewMiscellaneous()) {
  AddEquatorial<TriOptimalEquatorial>(AspectRecipe(AltNames("tri-optimal"), AltNames("tri-optimal"), 0));
}

// ---- Hammer, Eckert-Greifendorff and Briesemeister ----

void HammerEquatorial::Initialize() {
  const RealParameterValue* w = RealAt(Const().parameters.get(), 0);
  // W multiplies the longitude before the azimuthal step, and 1 / W stretches x after it.
  fW = w ? w->Get() : 0.5;
  // Zero is let through: both FImpl methods have a branch for it that doesn't use fInvW, which is
  // infinite then.
  if (!std::isfinite(fW)) throw ProjectionFactoryError(ProjectionFactoryError::eParameterValue);
  fInvW = 1 / fW;
  SetBoundariesImpl();
}

Vector2 HammerEquatorial::FImpl(const SphericalCycle& p) const {
  double sinPhi, cosPhi, sinWL, cosWL;
  vrm::SinCosPair(vrm::Radians(p.phi), vrm::Radians(fW * p.lambda), &sinPhi, &cosPhi, &sinWL, &cosWL);
  if (fW == 0) {
    // The limit for W going to 0: sin(W lambda) / W becomes lambda and cos(W lambda) becomes 1.
    const double b = std::sqrt(2 / (1 + cosPhi));
    return Vector2(p.lambda * b * cosPhi, b * sinPhi);
  }
  // b is 1 / cos(c/2), with c the angular distance from the centre. For W = 0.5 at the end of the
  // equator, cos(W lambda) = 0 and b = sqrt(2), so x = 2 sqrt(2) = 2.828.
  const double b = std::sqrt(2 / (1 + cosPhi * cosWL));
  return Vector2(fInvW * b * cosPhi * sinWL, b * sinPhi);
}

SphericalCycle HammerEquatorial::FImpl(const Vector2& p) const {
  if (std::isnan(p.x) || std::isnan(p.y)) return NoLocation();
  // Undoing the stretch of x gives the azimuthal image; q is the square of half the distance from
  // its centre, and a value above 1 lies outside the image of the sphere.
  const double u = p.x * fW / 2, v = p.y / 2, q = u * u + v * v;
  if (q > 1) return NoLocation();
  // z is cos(c/2), the reciprocal of the forward's b, so y z is sin(phi).
  const double z = std::sqrt(1 - q), t = InverseUnit(p.y * z);
  if (std::isnan(t)) return NoLocation();
  // A pole is one point, the end of the central meridian (the limit W = 0 has none there).
  if (std::fabs(t) == 1 && fW != 0) return Location(std::copysign(vrm::piHalf, t), 0);
  // 2 z^2 - 1 = cos(c) = cos(phi) cos(W lambda). W z x is cos(phi) sin(W lambda), and the
  // arctangent of the two gives W lambda with its quadrant.
  const double d = 2 * z * z - 1;
  // With W = 0, d is cos(phi) itself and z x is lambda cos(phi), so their quotient is the
  // longitude; at d = 0, the pole, there is none.
  if (fW == 0) return d > 0 ? Location(vrm::Asin(t), z * p.x / d) : NoLocation();
  return Location(vrm::Asin(t), fInvW * vrm::Atan2(fW * z * p.x, d));
}

void HammerEquatorial::SetBoundariesImpl() {
  // With W = 1 the whole sphere fills the circle of radius 2, and the bounding meridian shrinks to
  // one point of it, so tracing the meridians gives no outline.
  SetBounds(fW > 0.999999 ? CircleOfRadiusTwo() : GetPseudocylindricPath(this));
}

Vector2 BriesemeisterEquatorial::FImpl(const SphericalCycle& p) const {
  const Vector2 h = HammerEquatorial::FImpl(p);
  return Vector2(kXScale * h.x, kYScale * h.y);
}

SphericalCycle BriesemeisterEquatorial::FImpl(const Vector2& p) const {
  // Multiplying x by the y scale undoes the x scale because the two are each other's reciprocals;
  // changing one without the other would break the inverse and the area.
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
  // "Hammer" has to be registered already; its row in the family's table comes just before this
  // one.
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
  // The scales undo the compression of the angles: 3.6 x 5/18 = 1 and 1.28571 x 7/9 = 0.999997. On
  // the equator x therefore equals lambda, and on the central meridian y is phi to about five
  // digits.
  fYScale = 1.28571;
  fXScale = 3.6;
  fLambdaFactor = 5.0 / 18;
  fPhiFactor = 7.0 / 9;
  SetBoundariesImpl();
}

Vector2 AitoffWagnerEquatorial::FImpl(const SphericalCycle& p) const {
  // The factor is applied to the full longitude, with no halving as in AitoffPoint; at lambda = pi
  // the azimuthal step sees 50 degrees.
  const Vector2 h = AitoffHalf(fPhiFactor * p.phi, fLambdaFactor * p.lambda);
  return Vector2(SignOf(p.lambda) * fXScale * h.x, fYScale * h.y);
}

void AitoffWagnerEquatorial::SetBoundariesImpl() { SetBounds(GetCylindricPath(this)); }

AitoffWagnerDescriptor::AitoffWagnerDescriptor() : FamilyDescriptor("Aitoff-Wagner", "Aitoff-Wagner", "Wagner") {
  AddEquatorial<AitoffWagnerEquatorial>(
      AspectRecipe(AltNames("Aitoff-Wagner", "Wagner IX"), AltNames("Aitoff-Wagner", "Wagner IX"), 0));
}

// ---- Aitoff ----

Vector2 AitoffEquatorial::FImpl(const SphericalCycle& p) const { return AitoffPoint(p.phi, p.lambda); }

// (x/2, y) is the azimuthal equidistant image of (phi, lambda/2): the point at the distance
// rho = |(x/2, y)| from the centre in its direction. Beyond the outline (rho > pi/2) it gives
// longitudes beyond +-pi.
SphericalCycle AitoffEquatorial::InverseStart(const Vector2& p) const {
  const double X = p.x / 2, rho = std::hypot(X, p.y);
  // No point of the sphere is farther than pi from the centre; the negated test refuses NaN too.
  if (!(rho <= vrm::pi)) return SphericalCycle();
  // Avoids 0 / 0 in k.
  if (rho == 0) return SphericalCycle(0, 0, 0, 0);
  double sinRho, cosRho;
  vrm::SinCos(rho, &sinRho, &cosRho);
  // The point as a unit vector: X k is cos(phi) sin(lambda/2), y k is sin(phi) and cos(rho) is
  // cos(phi) cos(lambda/2). For x = pi, y = 0, rho = pi/2, so east = 1 and cos(rho) = 0, and the
  // longitude is 2 x pi/2 = pi.
  const double k = sinRho / rho, east = X * k;
  // The latitude comes from an arctangent of sine and cosine because an arcsine would lose digits
  // beside the poles.
  return SphericalCycle(vrm::Atan2(p.y * k, std::hypot(east, cosRho)), 2 * vrm::Atan2(east, cosRho), 0, 0);
}

void AitoffEquatorial::SetBoundariesImpl() { SetBounds(GetPseudocylindricPath(this)); }

AitoffDescriptor::AitoffDescriptor() : FamilyDescriptor("Aitoff", "Aitoff") {
  AddEquatorial<AitoffEquatorial>(AspectRecipe(AltNames("Aitoff"), AltNames("Aitoff"), 0));
}

// ===========================================================================
// Registration: the family's one table, in registration order.

const ProjectionDescriptorMakers& LenticularMakers() {
  // A static inside the function is built on the first call, so the table is ready when
  // kRegistered below asks for it during static initialisation, and later callers get the same
  // one.
  static const ProjectionDescriptorMakers makers = [] {
    // clang-format off
    const ProjectionDescriptorMaker table[] = {
        Maker<DietrichHammerDescriptor>(),  // 1 "Dietrich-Hammer homotopy"
        Maker<KissDescriptor>(),  // 2 "kiss"
        Maker<HamusoidalDescriptor>(),  // 3 "hamusoidal"
        GetWagnerVIII,  // 4 "Wagner VIII", built on the registry's later pass
        Maker<GeneralizedWagnerDescriptor>(),  // 5 "generalized Wagner"
        Maker<Ginzburg1966Descriptor>(),  // 6 "Ginzburg 1966"
        Maker<GinzburgVDescriptor>(),  // 7 "Ginzburg V"
        Maker<GinzburgIVDescriptor>(),  // 8 "Ginzburg IV"
        Maker<GinzburgBSEDescriptor>(),  // 9 "Ginzburg BSE"
        Maker<DravecAsymmetricDescriptor>(),  // 10 "Dravec asymmetric"
        Maker<GottMugnoloEllipticalDescriptor>(),  // 11 "Gott-Mugnolo equal-area elliptical"
        Maker<GottEllipticalDescriptor>(),  // 12 "Gott equal-area elliptical"
        GetDravecSnyderFlat,  // 13 "Dravec-Snyder flat-pole"
        GetDravecSnyderPointed,  // 14 "Dravec-Snyder pointed-pole"
        GetDravecSinusoidal,  // 15 "Dravec-sinusoidal"
        GetDravecKavrayskiy,  // 16 "Dravec-Kavrayskiy V"
        GetDravecHammer,  // 17 "Dravec-Hammer"
        GetDravecMollweide,  // 18 "Dravec-Mollweide"
        Maker<WinkelTripelDescriptor>(),  // 19 "Winkel tripel"
        GetWagnerVII,  // 20 "Wagner VII"
        Maker<TriOptimalDescriptor>(),  // 21 "tri-optimal"
        Maker<DravecDescriptor>(),  // 22 "Dravec 1995"
        Maker<HammerDescriptor>(),  // 23 "Hammer"
        GetEckertGreifendorff,  // 24 "Eckert-Greifendorff"
        Maker<DietrichKitadaDescriptor>(),  // 25 "Dietrich-Kitada"
        Maker<BriesemeisterDescriptor>(),  // 26 "Briesemeister"
        Maker<AitoffWagnerDescriptor>(),  // 27 "Aitoff-Wagner"
        Maker<AitoffDescriptor>(),  // 28 "Aitoff"
    };
    // clang-format on
    static_assert(std::size(table) == 28, "one row per registration");
    return ProjectionDescriptorMakers(std::begin(table), std::end(table));
  }();
  return makers;
}

namespace {

// The persistable filters, registered after the makers in this order.
// clang-format off
const ProjectionDescriptors::PersistableClass kFilters[] = {
    {"EckertFittingFilter", RPOC_EckertFittingFilter::Factory},
    {"HammerFittingFilter", RPOC_HammerFittingFilter::Factory},
    {"DravecFittingFilter", RPOC_DravecFittingFilter::Factory},
    {"DravecCurvatureFilter", RPOC_DravecCurvatureFilter::Factory},
};
// clang-format on

const bool kRegistered = ProjectionDescriptors::RegisterFamily(LenticularMakers(), kFilters);
}  // namespace
