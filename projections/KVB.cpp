// The KVB series: KVB1 to KVB4 blend registered projections, KVB5 to KVB7 and
// MollweideOrtho interrupt Mollweide. No descriptor of the series is registered.
#include "KVB.h"

#include <cmath>
#include <string>

#include "AspectList.h"
#include "BoundingPlaneCurves.h"
#include "GeographicRange.h"
#include "IPlanePath.h"
#include "Miscellaneous.h"
#include "ParametricCurve.h"
#include "PolyhedralConformals.h"
#include "ProjectionClass.h"
#include "ProjectionFactory.h"
#include "ProjectionManager.h"
#include "ProjectionOutlines.h"
#include "ProjectionParameters.h"
#include "Transcendental.h"
#include "UserPathSpec.h"

namespace {

constexpr const char* kParameterTitle = "Parametric p: 0 ≤ p ≤ 1";

// NaN in both coordinates stands for "no image", which KVB1Polar returns for latitudes it can't
// plot.
Vector2 NoPoint() { return Vector2(vrm::Nan, vrm::Nan); }

ProjectionCenter Centre(double phi, double lambda) {
  return ProjectionCenter(vrm::Latitude(phi), vrm::Longitude(lambda), vrm::Radians(0));
}

// Aspect 0 of a registered projection on the datum, with its default parameters.
std::shared_ptr<IProjection> Component(const char* name, const Projection& owner) {
  return GetNamedProjectionPtr(UTF8String(name), owner.Const().datum, 0, nullptr);
}

// Builds a fresh one-element array whose value carries the ParametricFilter. The descriptors use
// it for the default 0.5, and MollweideOrtho uses it to pin its component at 1.
std::shared_ptr<ProjectionParameterArray> ParametricParameters(double p) {
  auto parameters = std::make_shared<ProjectionParameterArray>();
  parameters->push_back(
      std::make_shared<RealParameterValue>(UTF8String(kParameterTitle), p, std::make_shared<ParametricFilter>()), true,
      true);
  return parameters;
}

// The full circle of radius s.x about the origin, clockwise from s.
PlanePathListPtr CircleOutline(const Vector2& s) {
  // The radius is taken from s.x alone, so s has to lie on the positive x axis. Callers get such a
  // point by projecting longitude pi/2 in a polar aspect.
  return polyconformals::ClosedPath({NewCircle(s, s.x, vrm::Radians(0), vrm::Radians(-2 * vrm::pi))});
}

typedef IInterruption::LobeList Lobes;

Lobes MakeLobes(std::initializer_list<std::pair<double, double>> lobes) {
  Lobes list;
  for (const auto& l : lobes) list.emplace_back(vrm::DegreesLongitude(l.first), vrm::DegreesLongitude(l.second));
  return list;
}

// Lobe spans in degrees of longitude, kept separately for the two hemispheres because their cuts
// fall at different meridians.
struct Layout {
  Lobes north, south;
  double centralLongitude;
};

const Layout& FirstLayout() {
  static const Layout layout{MakeLobes({{-180, -100}, {-40, 30}}),
                             MakeLobes({{-180, -160}, {-100, -60}, {-20, 20}, {80, 140}}), 0};
  return layout;
}

const Layout& SecondLayout() {
  static const Layout layout{MakeLobes({{-180, -140}, {-90, -10}, {60, 130}}),
                             MakeLobes({{-180, -110}, {-60, 20}, {90, 140}}), -160};
  return layout;
}

// cutDegrees is the latitude handed to the partial interruption: KVB5 and KVB6 pass (1 - p) * 90,
// while KVB7 passes 0.
std::shared_ptr<const IInterruption::Base> NewLobes(const Layout& layout, double cutDegrees) {
  return std::make_shared<const IInterruption::PartialEquatorial>(layout.north, layout.south, true,
                                                                 vrm::DegreesLongitude(layout.centralLongitude),
                                                                 vrm::DegreesLatitude(cutDegrees));
}

}  // namespace

namespace kvb {

// Reads p from the first parameter. A missing array, an empty one, a null entry or an entry of
// another type all end in the same eParameterCount exception, whereas a number the filter rejects
// is quietly replaced by 0.
double ReadP(const Projection& projection) {
  const ProjectionParameterArray* parameters = projection.Const().parameters.get();
  const auto* value = parameters && parameters->size() > 0 && (*parameters)[0]
                          ? dynamic_cast<const RealParameterValue*>((*parameters)[0].get())
                          : nullptr;
  if (!value) throw ProjectionFactoryError(ProjectionFactoryError::eParameterCount);
  const double p = value->Get();
  return ParametricFilter().Verify(p) ? p : 0;
}

// Blends radius and polar angle separately, so points swing round the origin instead of moving
// along a chord. With (2, 0), (0, 4) and w = 0.5 the radius is 3 and the angle pi/4, giving about
// (2.12, 2.12), where a plain average gives (1, 2). The angles are averaged without wrapping: both
// points must lie on the same side of the negative x axis, since 3.1 and -3.1 average to 0, the
// opposite direction.
Vector2 PolarBlend(const Vector2& p1, const Vector2& p2, double w) {
  const double r1 = std::sqrt(p1.x * p1.x + p1.y * p1.y), t1 = vrm::Atan2(p1.y, p1.x);
  const double r2 = std::sqrt(p2.x * p2.x + p2.y * p2.y), t2 = vrm::Atan2(p2.y, p2.x);
  const double r = (1 - w) * r1 + w * r2, t = (1 - w) * t1 + w * t2;
  return Vector2(r * vrm::Cos(t), r * vrm::Sin(t));
}

// One formula covers both cylindrics: a = 0.5, b = 1 is Mercator and a = 0.4, b = 1.25 is Miller.
// With a = 0.5 the tangent is unbounded at the poles, so callers near that end must also limit the
// latitude; with a below 0.5 the poles stay finite.
Vector2 MillerMercator(double a, double b, double phi, double lambda) {
  double x = lambda;
  // Brings the longitude into the range from -pi to pi, for example 1.5 pi becomes -0.5 pi. The
  // test above leaves exactly pi alone; this formula would turn it into -pi and throw the east
  // edge onto the west one.
  if (x < -vrm::pi || x > vrm::pi) x = lambda - 2 * vrm::pi * std::floor((lambda + vrm::pi) / (2 * vrm::pi));
  return Vector2(x, b * vrm::Ln(vrm::Tan(vrm::pi / 4 + a * phi)));
}

// The inverse Mercator of y = 0.75 pi, about 79.17 degrees. Cut there, a Mercator map 2 pi wide is
// 1.5 pi high, a 4 : 3 rectangle.
double MercatorLimitLatitude() { return 2 * (vrm::Atan(vrm::Exp(0.75 * vrm::pi)) - vrm::pi / 4); }

}  // namespace kvb

using kvb::ReadP;

// ---- KVB1 ----

void KVB1Polar::Initialize() {
  const double p = ReadP(*this);
  fOrthographicComponent = Component("orthographic", *this);
  fLambertComponent = Component("Lambert azimuthal equal-area", *this);
  fOrthographicWeight = 1 - p;
  fLambertWeight = p;
  // Comes last because the outline is computed through FImpl, which needs both components and both
  // weights.
  SetBoundariesImpl();
}

// A straight average of x and y: p = 0 gives the orthographic, p = 1 the Lambert. The negated
// comparison also turns a NaN latitude into NoPoint.
Vector2 KVB1Polar::FImpl(const SphericalCycle& p) const {
  // The orthographic component has no point on the equator either.
  if (!(p.phi > 0)) return NoPoint();
  const Vector2 o = (*fOrthographicComponent)(p), a = (*fLambertComponent)(p);
  return Vector2(fOrthographicWeight * o.x + fLambertWeight * a.x, fOrthographicWeight * o.y + fLambertWeight * a.y);
}

// The latitude is 1e-10 and not 0 because FImpl has no point on the equator, and a NaN radius
// would spoil the circle.
void KVB1Polar::SetBoundariesImpl() { SetBounds(CircleOutline(FImpl(SphericalCycle(1e-10, vrm::pi / 2, 0, 0)))); }

// ---- KVB2 ----

void KVB2Polar::Initialize() {
  fP = ReadP(*this);
  fLambertComponent = Component("Lambert azimuthal equal-area", *this);
  SetBoundariesImpl();
}

// The southern limit moves with p: the equator at p = 0, -45 degrees at p = 0.5, the south pole at
// p = 1. The limit itself is excluded.
bool KVB2Polar::InDomainImpl(const SphericalCycle& p) const {
  return InStandardGeographicRange(p) && p.phi > -(vrm::pi / 2) * fP;
}

Vector2 KVB2Polar::FImpl(const SphericalCycle& p) const { return (*fLambertComponent)(p); }

void KVB2Polar::SetBoundariesImpl() {
  // Projects the very latitude that InDomainImpl excludes. This works because FImpl passes the
  // point on without testing the domain.
  SetBounds(CircleOutline(FImpl(SphericalCycle(-(vrm::pi / 2) * fP, vrm::pi / 2, 0, 0))));
}

// ---- KVB3 and KVB4 ----

void KVBStaged::SetStage(double q, double m) {
  fQFraction = q;
  fQComplement = 1 - q;
  fEpsilon = 1e-9;
  fMillerA = 0.4 + 0.1 * m;
  fMillerB = 1.25 - 0.25 * m;
  fLatitudeLimit = vrm::pi / 2;
}

bool KVBStaged::InDomainImpl(const SphericalCycle& p) const {
  return InStandardGeographicRange(p) && std::fabs(p.phi) <= fLatitudeLimit;
}

PlanePathListPtr KVBStaged::RectangleOutline() const {
  using namespace BoundingPlaneCurves;
  // The side meridians stay 1e-9 inside ±pi, so that the west and east edges are distinct
  // longitudes and neither can wrap onto the other.
  const vrm::Longitude west(-vrm::pi + fEpsilon), east(vrm::pi - fEpsilon);
  const vrm::Latitude south(-fLatitudeLimit), north(fLatitudeLimit);
  // Each side starts where the one before ended: up the west, along the north, down the east, back
  // along the south. The curves are traced through this projection, so the components,
  // coefficients and latitude limit must be set first.
  return polyconformals::ClosedPath({NewMeridian(this, west, south, north), NewParallel(this, north, west, east, East),
                                     NewMeridian(this, east, north, south), NewParallel(this, south, east, west, West)});
}

void KVB3Equatorial::Initialize() {
  fP = ReadP(*this);
  fCentreRotation = std::make_shared<CoordinateRotation>(Centre(vrm::pi / 2, 0), Centre(0, 0));
  const double t = 3 * fP;
  // Splits p into three equal stages, with q running from 0 to 1 in each; p = 0.5 gives t = 1.5
  // and q = 0.5, halfway from polyconic to Miller. The comparisons of fP with 1/3 and 2/3
  // elsewhere in the class must pick the same stage as this line.
  const double q = t <= 1 ? t : t <= 2 ? t - 1 : t - 2;
  SetStage(q, q);
  // In the last stage the limit closes in from the pole to the Mercator limit as the coefficients
  // near Mercator's, whose poles are at infinity. At p = 5/6, q is 0.5 and the limit about 84.6
  // degrees.
  if (fP > 2.0 / 3) fLatitudeLimit = vrm::pi / 2 - (vrm::pi / 2 - kvb::MercatorLimitLatitude()) * q;
  fLambertComponent = Component("Lambert azimuthal equal-area", *this);
  fPolyconicComponent = Component("American polyconic", *this);
  fMillerComponent = Component("Miller cylindric", *this);
  SetBoundariesImpl();
}

// Neighbouring stages meet without a jump: weight 1 of one stage and weight 0 of the next give the
// same projection. The rotation is applied to the Lambert input alone, as that component is polar
// and the others take the point as it is.
Vector2 KVB3Equatorial::FImpl(const SphericalCycle& p) const {
  if (fP <= 1.0 / 3)
    return kvb::PolarBlend((*fLambertComponent)((*fCentreRotation)(p)), (*fPolyconicComponent)(p), fQFraction);
  if (fP <= 2.0 / 3) return kvb::PolarBlend((*fPolyconicComponent)(p), (*fMillerComponent)(p), fQFraction);
  return kvb::MillerMercator(fMillerA, fMillerB, p.phi, p.lambda);
}

void KVB3Equatorial::SetBoundariesImpl() {
  // At p = 0 the map is the pure Lambert, whose outline is the circle onto which the point
  // opposite the centre spreads. The component's south pole supplies its radius directly, without
  // the rotation.
  if (fP == 0)
    SetBounds(CircleOutline((*fLambertComponent)(SphericalCycle(-vrm::pi / 2, vrm::pi / 2, 0, 0))));
  else
    SetBounds(RectangleOutline());
}

void KVB4Equatorial::Initialize() {
  fP = ReadP(*this);
  const double t = 2 * fP;
  const double q = t <= 1 ? t : t - 1;
  // Passes 1 - q because this series runs the other way: p = 0 is Mercator, p = 0.5 Miller and p =
  // 1 Mollweide. At p = 0.25, q is 0.5, the coefficients are 0.45 and 1.125, and the limit is
  // about 84.6 degrees.
  SetStage(q, 1 - q);
  if (fP < 0.5) fLatitudeLimit = vrm::pi / 2 - (1 - q) * (vrm::pi / 2 - kvb::MercatorLimitLatitude());
  fMollweideComponent = Component("Mollweide", *this);
  fMillerComponent = Component("Miller cylindric", *this);
  SetBoundariesImpl();
}

Vector2 KVB4Equatorial::FImpl(const SphericalCycle& p) const {
  if (fP <= 0.5) return kvb::MillerMercator(fMillerA, fMillerB, p.phi, p.lambda);
  return kvb::PolarBlend((*fMillerComponent)(p), (*fMollweideComponent)(p), fQFraction);
}

void KVB4Equatorial::SetBoundariesImpl() { SetBounds(RectangleOutline()); }

// ---- KVB5 and KVB6 ----

KVBInterruptedMollweide::KVBInterruptedMollweide(bool secondLayout, std::shared_ptr<const Datum> datum,
                                                 const ProjectionCenter& aspectCenter,
                                                 const ProjectionCenter& centerSetting,
                                                 std::shared_ptr<const ProjectionParameterArray> parameters,
                                                 ProjectionTraitsSet traits)
    : Projection(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits),
      fSecondLayout(secondLayout) {
  Initialize();
}

KVBInterruptedMollweide::KVBInterruptedMollweide(const KVBInterruptedMollweide& source)
    : Projection(source), fSecondLayout(source.fSecondLayout) {
  // The copy builds its own components and interruption again; fSecondLayout must already be set,
  // since Initialize picks the lobes by it.
  Initialize();
}

void KVBInterruptedMollweide::Initialize() {
  const double p = ReadP(*this);
  // The cut latitude falls from 90 degrees at p = 0, through 45 at p = 0.5, to 0 at p = 1.
  fLobeInterruption = NewLobes(fSecondLayout ? SecondLayout() : FirstLayout(), (1 - p) * 90);
  const std::shared_ptr<FullProjection> f = NewFullProjection(Component("Mollweide", *this), Const().datum);
  // The interceptor is made from f and then installed in f as its forward computation, so it must
  // be obtained first. Only after f also has its bounds is it wrapped in the projection that FImpl
  // calls.
  fLobeInterceptor = fLobeInterruption->GetForwardInterceptor(*f);
  f->SetForwardComputation(fLobeInterceptor);
  f->SetBounds(fLobeInterruption->Boundary(*f));
  fFullProjection = NewFullProjection(f, Const().datum);
  SetBoundariesImpl();
}

Vector2 KVBInterruptedMollweide::FImpl(const SphericalCycle& p) const { return (*fFullProjection)(p); }

void KVBInterruptedMollweide::SetBoundariesImpl() { SetBounds(fLobeInterruption->Boundary(*fFullProjection)); }

// ---- MollweideOrtho ----

void MollweideOrtho::Initialize() {
  fP = ReadP(*this);
  // The component is fixed at p = 1, which puts its cut latitude at 0, whatever p this projection
  // has. This projection's own p is used as the blend weight alone.
  fInterruptedComponent = std::make_shared<KVB6Equatorial>(Const().datum, Const().aspectCenter, Const().centerSetting,
                                                           ParametricParameters(1.0), Const().traits);
  SetBoundariesImpl();
}

// Averages x and y linearly: p = 0 gives the interrupted Mollweide, p = 1 the pseudorthographic
// point.
Vector2 MollweideOrtho::FImpl(const SphericalCycle& p) const {
  const Vector2 o = PseudorthographicPoint(p.phi, p.lambda);
  const Vector2 m = (*fInterruptedComponent)(p);
  return Vector2((1 - fP) * m.x + fP * o.x, (1 - fP) * m.y + fP * o.y);
}

void MollweideOrtho::SetBoundariesImpl() { SetBounds(GetCylindricPath(this)); }

// ---- KVB7 ----

void KVB7Equatorial::Initialize() {
  fP = ReadP(*this);
  // The same layout and cut latitude as the KVB6 component inside the blend, which has (1 - 1) *
  // 90 = 0, so the lobes of both levels coincide.
  fLobeInterruption = NewLobes(SecondLayout(), 0);
  // Hands on this projection's own parameters, so the blend reads the same p.
  const auto blend = std::make_shared<MollweideOrtho>(Const().datum, Const().aspectCenter, Const().centerSetting,
                                                      Const().parameters, Const().traits);
  fInnerProjection = NewFullProjection(blend, Const().datum);
  fLobeInterceptor = fLobeInterruption->GetForwardInterceptor(*fInnerProjection);
  fOuterProjection = NewFullProjection(fInnerProjection, Const().datum);
  // Unlike in KVB5 and KVB6, the interceptor is installed in the outer wrapper and the inner
  // projection keeps its plain forward computation. The boundary is likewise taken from the inner
  // one.
  fOuterProjection->SetForwardComputation(fLobeInterceptor);
  SetBoundariesImpl();
}

Vector2 KVB7Equatorial::FImpl(const SphericalCycle& p) const { return (*fOuterProjection)(p); }

void KVB7Equatorial::SetBoundariesImpl() { SetBounds(fLobeInterruption->Boundary(*fInnerProjection)); }

// ---- Descriptors ----

template <class T, int N>
KVBDescriptor<T, N>::KVBDescriptor()
    : ProjectionDescriptor(768, Name(), Name(), UTF8String("KVB"), NewMiscellaneous(), std::make_shared<AspectList>()) {
  const std::string name = "KVB" + std::to_string(N);
  const auto kind = N <= 2 ? Aspect::ProjectionAspects::Polar : Aspect::ProjectionAspects::Equatorial;
  // KVB6 alone is declared equal-area; the other members get no traits.
  const ProjectionTraitsSet traits = N == 6 ? ProjectionTraitsSet(ProjectionTraits::IsAuthalic) : ProjectionTraitsSet();
  AddAspect<T>(AspectsToFill(), kind, AspectDatum(DatumModels::Spherical), ParametricParameters(0.5),
               AltNames(name.c_str()), AltNames(name.c_str()), std::make_shared<GlobalUserPathSpec>(), Centre(0, 0),
               traits, IInterruption::NewNil(), 0, vrm::Longitude(0), nullptr);
}

// The constructor template is defined in this source file, so each member of the series needs its
// instantiation here for other sources to link against it. A new member needs a line here as well
// as a maker below.
template class KVBDescriptor<KVB1Polar, 1>;
template class KVBDescriptor<KVB2Polar, 2>;
template class KVBDescriptor<KVB3Equatorial, 3>;
template class KVBDescriptor<KVB4Equatorial, 4>;
template class KVBDescriptor<KVB5Equatorial, 5>;
template class KVBDescriptor<KVB6Equatorial, 6>;
template class KVBDescriptor<KVB7Equatorial, 7>;

ProjectionDescriptorPtr GetKVB1() { return std::make_shared<KVB1Descriptor>(); }
ProjectionDescriptorPtr GetKVB2() { return std::make_shared<KVB2Descriptor>(); }
ProjectionDescriptorPtr GetKVB3() { return std::make_shared<KVB3Descriptor>(); }
ProjectionDescriptorPtr GetKVB4() { return std::make_shared<KVB4Descriptor>(); }
ProjectionDescriptorPtr GetKVB5() { return std::make_shared<KVB5Descriptor>(); }
ProjectionDescriptorPtr GetKVB6() { return std::make_shared<KVB6Descriptor>(); }
ProjectionDescriptorPtr GetKVB7() { return std::make_shared<KVB7Descriptor>(); }
