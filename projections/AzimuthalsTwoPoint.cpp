// The two-point equidistant and two-point azimuthal projections of the azimuthal family,
// with the midpoint of two anchors that both derive their centre from.
#include "AzimuthalsTwoPoint.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "ProjectionOutlines.h"

using namespace azimuthals;

namespace {

// Anchors nearer than this to each other or to each other's antipode determine no map.
constexpr double kLeastSeparation = 1e-9;

double Clamped(double v) { return std::clamp(v, -1.0, 1.0); }

// Longitudes outside [-pi, pi] brought into [-pi, pi).
double ReducedLongitude(double lambda) {
  if (lambda >= -vrm::pi && lambda <= vrm::pi) return lambda;
  return lambda - vrm::twoPi * std::floor((lambda + vrm::pi) / vrm::twoPi);
}

// Anchors 1 and 2 in radians.
void ReadAnchors(const ProjectionParameterArray& parameters, Spherical& p1, Spherical& p2) {
  if (parameters.size() < 2) throw std::bad_cast();
  p1 = dynamic_cast<const SphericalPointParameterValue&>(*parameters[0]).Get().ToSpherical();
  p2 = dynamic_cast<const SphericalPointParameterValue&>(*parameters[1]).Get().ToSpherical();
}

// Whether the anchors determine a map: finite, and their distance (taken without the
// rounding of an arccosine) and the arccosine's both clear of 0 and pi.
bool Separated(const Spherical& p1, const Spherical& p2, double d) {
  if (!std::isfinite(p1.phi) || !std::isfinite(p1.lambda) || !std::isfinite(p2.phi) || !std::isfinite(p2.lambda))
    return false;
  const Vector3 u(p1), v(p2);
  const Vector3 n(u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x);
  const double separation = std::atan2(std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z), u.x * v.x + u.y * v.y + u.z * v.z);
  return separation >= kLeastSeparation && separation <= vrm::pi - kLeastSeparation && d > 0 && d < vrm::pi;
}

// The centre of a two-point map: the midpoint, turned so that north points up at it.
ProjectionCenter DerivedCentre(const ForwardTransformation& base, const Spherical& m) {
  return SeekProjectionCenter(ProjectionCenterSeeker(&base, Spherical(m.phi, m.lambda, 0)));
}

// The first anchor, unturned: the centre shown for anchors that determine no map.
ProjectionCenter FirstAnchor(const Spherical& p1) {
  return ProjectionCenter(vrm::Latitude(p1.phi), vrm::Longitude(p1.lambda), vrm::Radians(0));
}

// The midpoint m of the arc from p1 to p2 (its height left as it is), with sin and cos of
// its latitude, c = cos(d/2) and the direction beta of the arc at m, modulo pi; answers d.
double GreatCircleCenter(const Spherical& p1, const Spherical& p2, Spherical& m, double& sinPhiM, double& cosPhiM,
                         double& c, double& sinBeta, double& cosBeta) {
  double s1, c1, s2, c2, sinDelta, cosDelta;
  vrm::SinCos(p1.phi, &s1, &c1);
  vrm::SinCos(p2.phi, &s2, &c2);
  const double lambda1 = ReducedLongitude(p1.lambda);
  vrm::SinCos(p2.lambda - p1.lambda, &sinDelta, &cosDelta);
  // The azimuth at p1 towards p2.
  double sinAlpha, cosAlpha;
  vrm::SinCos(vrm::Atan2(sinDelta * c2, c1 * s2 - s1 * c2 * cosDelta), &sinAlpha, &cosAlpha);
  const double d = vrm::Acos(Clamped(s1 * s2 + c1 * c2 * cosDelta));
  double s;
  vrm::SinCos(d / 2, &s, &c);
  sinPhiM = Clamped(s1 * c + c1 * s * cosAlpha);
  cosPhiM = std::sqrt(1 - sinPhiM * sinPhiM);
  const double lambdaM = ReducedLongitude(lambda1 + vrm::Atan2(sinAlpha * s, c1 * c - s1 * s * cosAlpha));
  double sinDm, cosDm;
  vrm::SinCos(lambda1 - lambdaM, &sinDm, &cosDm);
  vrm::SinCos(vrm::Atan(-c1 * sinDm / (cosDm * sinPhiM * c1 - s1 * cosPhiM)), &sinBeta, &cosBeta);
  m.phi = vrm::Atan2(sinPhiM, cosPhiM);
  m.lambda = lambdaM;
  return d;
}

// The forward part of a projection; ProjectionFactoryError 5 for anchors that determine no map.
template <class Base>
Base AnchoredForward(const std::shared_ptr<const ProjectionParameterArray>& parameters) {
  if (!parameters) throw ProjectionFactoryError(ProjectionFactoryError::eParameterCount);
  Base base;
  if (!base.Initialize(*parameters)) throw ProjectionFactoryError(ProjectionFactoryError::eParameterValue);
  return base;
}

// The two anchors as the descriptors offer them.
std::shared_ptr<const ProjectionParameterArray> AnchorParameters(const SphericalDegrees& a1,
                                                                 const SphericalDegrees& a2) {
  auto parameters = std::make_shared<ProjectionParameterArray>();
  parameters->push_back(std::make_shared<SphericalPointParameterValue>(UTF8String("Anchor point 1"), a1), true, true);
  parameters->push_back(std::make_shared<SphericalPointParameterValue>(UTF8String("Anchor point 2"), a2), true, true);
  return parameters;
}

// The centre derived from the defaults, as the parametric centre derives it.
template <class Base>
ProjectionCenter DefaultCentre(const ProjectionParameterArray& parameters) {
  Base base;
  base.Initialize(parameters);
  return base.Centre();
}

}  // namespace

Spherical GreatCircleMidPoint(const ProjectionParameterArray& parameters) {
  Spherical p1, p2, m(vrm::Nan, vrm::Nan, 0);
  ReadAnchors(parameters, p1, p2);
  double sinPhiM, cosPhiM, c, sinBeta, cosBeta;
  GreatCircleCenter(p1, p2, m, sinPhiM, cosPhiM, c, sinBeta, cosBeta);
  return m;
}

// ===========================================================================
// Two-point equidistant

bool TwoPointEquidistantBase::Initialize(const ProjectionParameterArray& parameters) {
  Spherical p1, p2;
  ReadAnchors(parameters, p1, p2);
  vrm::SinCos(p1.phi, &fSinPhi1, &fCosPhi1);
  vrm::SinCos(p2.phi, &fSinPhi2, &fCosPhi2);
  vrm::SinCos(p2.lambda - p1.lambda, &fSinDelta, &fCosDelta);
  fCosD = Clamped(fSinPhi1 * fSinPhi2 + fCosPhi1 * fCosPhi2 * fCosDelta);
  fD = vrm::Acos(fCosD);
  fK = 1 / (2 * fD);
  fLambda1 = p1.lambda;
  fLambda2 = p2.lambda;
  fAnchor2X = fCosPhi2 * fCosDelta;
  fAnchor2Y = fCosPhi2 * fSinDelta;
  fNormal[0] = -fSinPhi1 * fAnchor2Y;
  fNormal[1] = fSinPhi1 * fAnchor2X - fCosPhi1 * fSinPhi2;
  fNormal[2] = fCosPhi1 * fAnchor2Y;
  if (!Separated(p1, p2, fD)) {
    fCentre = FirstAnchor(p1);
    return false;
  }
  fCentre = DerivedCentre(*this, GreatCircleMidPoint(parameters));
  return true;
}

// x = (z1^2 - z2^2) / 2d, y = sqrt(4 d^2 z2^2 - (d^2 - z1^2 + z2^2)^2) / 2d, on the side
// the triple product of anchor 1, anchor 2 and the point gives.
Vector2 TwoPointEquidistantBase::operator()(const SphericalCycle& p) const {
  // SinCos's and Acos's bits, inline.
  double sinPhi, cosPhi, sin1, cos1, sin2, cos2;
  vrm::SinCosPair(p.phi, p.lambda - fLambda1, &sinPhi, &cosPhi, &sin1, &cos1);
  vrm::SinCosInline(p.lambda - fLambda2, &sin2, &cos2);
  const double z1 = vrm::AcosInline(Clamped(fSinPhi1 * sinPhi + fCosPhi1 * cosPhi * cos1));
  const double z2 = vrm::AcosInline(Clamped(fSinPhi2 * sinPhi + fCosPhi2 * cosPhi * cos2));
  const double z1s = z1 * z1, z2s = z2 * z2, d2 = fD * fD;
  const double t = d2 - z1s + z2s;
  double E = 4 * d2 * z2s - t * t;
  if (E < 0) E = 0;
  const double S = fCosPhi1 * fCosPhi2 * sinPhi * fSinDelta - fCosPhi1 * fSinPhi2 * cosPhi * sin1 +
                   fSinPhi1 * fCosPhi2 * cosPhi * sin2;
  return Vector2((z1s - z2s) * fK, std::copysign(std::sqrt(E) * fK, S));
}

// z1 and z2 are the distances of (x, y) from (-d/2, 0) and (d/2, 0). With p the point's unit
// vector and a1, a2 the anchors', p sin^2 d = (c1 - c2 cos d) a1 + (c2 - c1 cos d) a2 + T (a1 x a2),
// ci = cos zi, where the triple product T = p . (a1 x a2) takes the sign of y and
// T^2 = 4 sin s sin(s - z1) sin(s - z2) sin(s - d), s = (z1 + z2 + d) / 2. The three differences
// come from the plane without cancelling: along the x axis they vanish. None near the outline.
SphericalCycle TwoPointEquidistantBase::Inverse(const Vector2& p) const {
  const double x = p.x, y = p.y, h = 0.5 * fD, y2 = y * y;
  const double u1 = x + h, u2 = x - h, a1 = std::fabs(u1), a2 = std::fabs(u2);
  const double z1 = std::sqrt(u1 * u1 + y2), z2 = std::sqrt(u2 * u2 + y2);
  // zi - |ui|, and (z2 - |u2|) - (z1 - |u1|) through z1 - z2 = 2 d x / (z1 + z2).
  const double w1 = z1 + a1, w2 = z2 + a2;
  const double r1 = w1 > 0 ? y2 / w1 : 0, r2 = w2 > 0 ? y2 / w2 : 0;
  const double sum = z1 + z2;
  const double r21 = w1 > 0 && w2 > 0 ? y2 * (2 * fD * x / sum + std::clamp(2 * x, -fD, fD)) / (w1 * w2) : r2 - r1;
  // 2 (s - d), 2 (s - z1), 2 (s - z2) and 2 s.
  const double ed = 2 * std::max(0.0, std::fabs(x) - h) + r1 + r2;
  const double e1 = 2 * std::clamp(h - x, 0.0, fD) + r21;
  const double e2 = 2 * std::clamp(x + h, 0.0, fD) - r21;
  const double s = 0.5 * (sum + fD);
  if (!(s <= vrm::pi + kUnitSlack) || !(e1 >= 0) || !(e2 >= 0)) return SphericalCycle();
  double sinS, cosS, sin1, cos1, sin2, cos2, sinD, cosD;
  vrm::SinCosPair(vrm::Radians(s), vrm::Radians(0.5 * e1), &sinS, &cosS, &sin1, &cos1);
  vrm::SinCosPair(vrm::Radians(0.5 * e2), vrm::Radians(0.5 * ed), &sin2, &cos2, &sinD, &cosD);
  // Near the outline the map folds: sin s, about the square of the distance from the far arc,
  // comes from z1 + z2 with their rounding, and the numerical inverse answers better.
  constexpr double kFold = 1e-5;
  if (!(sinS > kFold)) return SphericalCycle();
  const double c1 = cosS * cos1 + sinS * sin1, c2 = cosS * cos2 + sinS * sin2;
  const double t = std::copysign(2 * std::sqrt(sinS * sin1 * sin2 * sinD), y);
  const double alpha = c1 - c2 * fCosD, beta = c2 - c1 * fCosD;
  const double px = alpha * fCosPhi1 + beta * fAnchor2X + t * fNormal[0];
  const double py = beta * fAnchor2Y + t * fNormal[1];
  const double pz = alpha * fSinPhi1 + beta * fSinPhi2 + t * fNormal[2];
  const double horizontal = std::sqrt(px * px + py * py);
  if (!(horizontal > 0) && !(pz != 0)) return SphericalCycle();
  double lambda, phi;
  vrm::Atan2AndAtan(py, px, pz / horizontal, &lambda, &phi);
  lambda = ReducedLongitude(lambda + fLambda1);
  if (std::isnan(phi) || std::isnan(lambda)) return SphericalCycle();
  return SphericalCycle(phi, lambda, 0, 0);
}

ProjectionCenter TwoPointEquidistantCenter::operator()(const ProjectionParameterArray& parameters) const {
  TwoPointEquidistantBase base;
  base.Initialize(parameters);
  return base.Centre();
}

TwoPointEquidistant::TwoPointEquidistant(std::shared_ptr<const Datum> datum, const ProjectionCenter&,
                                         const ProjectionCenter& centerSetting,
                                         std::shared_ptr<const ProjectionParameterArray> parameters,
                                         ProjectionTraitsSet traits)
    : TwoPointEquidistantBase(AnchoredForward<TwoPointEquidistantBase>(parameters)),
      Projection(std::move(datum), Centre(), centerSetting, parameters, traits) {
  SetBoundariesImpl();
}

TwoPointEquidistant::TwoPointEquidistant(const TwoPointEquidistant& source)
    : TwoPointEquidistantBase(AnchoredForward<TwoPointEquidistantBase>(source.Const().parameters)), Projection(source) {
  SetBoundariesImpl();
}

// Where the distances to the anchors add up to 2 pi - d: the antipodes of the anchors' arc.
SphericalCycle TwoPointEquidistant::InverseStart(const Vector2& p) const { return Inverse(p); }

void TwoPointEquidistant::SetBoundariesImpl() {
  SetBounds(OutlinePath(
      {NewEllipse(Vector2(A(), 0), A(), B(), vrm::Radians(0), vrm::Radians(0), vrm::Radians(-vrm::twoPi))}));
}

TwoPointEquidistantDescriptor::TwoPointEquidistantDescriptor()
    : FamilyDescriptor("two-point equidistant", "two-point equidistant") {
  // The defaults pass through radians, as maps store them.
  const auto parameters =
      AnchorParameters(SphericalDegrees(SphericalDegrees(vrm::DMS(29, 0, 0), vrm::DMS(64, 30, 0)).ToSpherical()),
                       SphericalDegrees(SphericalDegrees(-vrm::DMS(39, 0, 0), vrm::DMS(158, 0, 0)).ToSpherical()));
  AddAspect<TwoPointEquidistant>(
      AspectsToFill(), Aspect::ProjectionAspects::Parametric, AspectDatum(DatumModels::Spherical), parameters,
      AltNames("two-point equidistant", "doubly equidistant"), AltNames("two-point equidistant", "doubly equidistant"),
      WholeGlobe(), DefaultCentre<TwoPointEquidistantBase>(*parameters),
      ProjectionTraitsSet(ProjectionTraits::IsEquidistant), IInterruption::NewNil(), kRelativeToCentre,
      vrm::Longitude(0), std::make_shared<TwoPointEquidistantCenter>());
}

// ===========================================================================
// Two-point azimuthal

bool TwoPointAzimuthalBase::Initialize(const ProjectionParameterArray& parameters) {
  Spherical p1, p2, m(vrm::Nan, vrm::Nan, 0);
  ReadAnchors(parameters, p1, p2);
  const double d = GreatCircleCenter(p1, p2, m, fSinPhiM, fCosPhiM, fC, fSinBeta, fCosBeta);
  fLambdaM = m.lambda;
  if (!Separated(p1, p2, d)) {
    fCentre = FirstAnchor(p1);
    return false;
  }
  fCentre = DerivedCentre(*this, m);
  return true;
}

Vector2 TwoPointAzimuthalBase::operator()(const SphericalCycle& p) const {
  double sinPhi, cosPhi, sinDl, cosDl;
  vrm::SinCosPair(vrm::Radians(p.phi), vrm::Radians(p.lambda - fLambdaM), &sinPhi, &cosPhi, &sinDl, &cosDl);
  const double g = fSinPhiM * sinPhi + fCosPhiM * cosPhi * cosDl;
  if (!(g > 0)) return NoPoint();
  const double inverse = 1 / g;
  const double xg = cosPhi * sinDl * inverse, yg = (fCosPhiM * sinPhi - fSinPhiM * cosPhi * cosDl) * inverse;
  return Vector2((xg * fSinBeta + yg * fCosBeta) * fC, yg * fSinBeta - xg * fCosBeta);
}

ProjectionCenter TwoPointAzimuthalCenter::operator()(const ProjectionParameterArray& parameters) const {
  TwoPointAzimuthalBase base;
  base.Initialize(parameters);
  return base.Centre();
}

TwoPointAzimuthal::TwoPointAzimuthal(std::shared_ptr<const Datum> datum, const ProjectionCenter&,
                                     const ProjectionCenter& centerSetting,
                                     std::shared_ptr<const ProjectionParameterArray> parameters,
                                     ProjectionTraitsSet traits)
    : TwoPointAzimuthalBase(AnchoredForward<TwoPointAzimuthalBase>(parameters)),
      Projection(std::move(datum), Centre(), centerSetting, parameters, traits) {
  Initialize();
}

TwoPointAzimuthal::TwoPointAzimuthal(const TwoPointAzimuthal& source)
    : TwoPointAzimuthalBase(AnchoredForward<TwoPointAzimuthalBase>(source.Const().parameters)), Projection(source) {
  Initialize();
}

void TwoPointAzimuthal::Initialize() {
  fGeodesics = NewGeodesicsFromOrigin(Spherical(Centre().Phi(), Centre().Lambda(), 0), Moduli(0, 1));
  SetBoundariesImpl();
}

bool TwoPointAzimuthal::InDomainImpl(const SphericalCycle& p) const {
  return InStandardGeographicRange(p) && fGeodesics->Distance(p) < vrm::piHalf;
}

// Back through the compression and the turn to the gnomonic coordinates about M, and from them
// the point M + xg east + yg north of the tangent plane.
SphericalCycle TwoPointAzimuthal::InverseStart(const Vector2& p) const {
  const double u = p.x / C();
  const double xg = u * SinBeta() - p.y * CosBeta(), yg = u * CosBeta() + p.y * SinBeta();
  const double wx = CosPhiM() - yg * SinPhiM(), wz = SinPhiM() + yg * CosPhiM();
  return SphericalCycle(vrm::Atan2(wz, std::hypot(wx, xg)), ReducedLongitude(LambdaM() + vrm::Atan2(xg, wx)), 0, 0);
}

// The hemisphere's images reach every distance, so the circle is as wide as the gnomonic's.
void TwoPointAzimuthal::SetBoundariesImpl() { SetBounds(CircleOutline(kUnboundedRadius, -vrm::twoPi)); }

TwoPointAzimuthalDescriptor::TwoPointAzimuthalDescriptor()
    : FamilyDescriptor("two-point azimuthal", "two-point azimuthal") {
  const auto parameters = AnchorParameters(SphericalDegrees(vrm::DMS(21, 30, 0), -vrm::DMS(158, 0, 0)),
                                           SphericalDegrees(vrm::DMS(39, 0, 0), -vrm::DMS(77, 0, 0)));
  const auto names = AltNames("two-point azimuthal", "doubly azimuthal", "orthodromic", "Close", "McCaw", "Immler");
  AddAspect<TwoPointAzimuthal>(
      AspectsToFill(), Aspect::ProjectionAspects::Parametric, AspectDatum(DatumModels::Spherical), parameters, names,
      names, Cap(60), DefaultCentre<TwoPointAzimuthalBase>(*parameters), ProjectionTraitsSet(), IInterruption::NewNil(),
      kRelativeToCentre, vrm::Longitude(0), std::make_shared<TwoPointAzimuthalCenter>());
}
