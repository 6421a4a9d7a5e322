// Rhumb lines: delta lambda = delta psi * tan(bearing) in the Mercator plane;
// lengths follow from the change of meridian arc, divided by cos(bearing).
#include "Rhumbs.h"

#include <algorithm>
#include <cmath>

#include "Transcendental.h"

namespace {

// Computes courses of constant bearing on the sphere and the ellipsoid. RhumbBase works with two
// functions of latitude: Psi, in which a course is a straight line against longitude, and Arc,
// which measures length along the meridian. The derived constructors call InitializeStart first,
// then SetTerminus or SetBearing to fill in the end, the bearing and the flags for parallels and
// meridians. The subclasses supply Psi, its inverse and the scale of the start parallel. Queries
// for another point or bearing alter a clone, so the rhumb itself stays unchanged.
constexpr int kMaxSteps = 100;
const Spherical kNanPoint;

inline double L(double x) { return vrm::Ln1PlusX1MinusX(x); }

}  // namespace

// ---------------------------------------------------------------- shared

void RhumbBase::InitializeStart(const Spherical& start) {
  fLambda1 = WrapLongitude(start.lambda);
  fPhi1 = start.phi;
  // Dispatches to the derived class, which works because this runs from the body of the derived
  // constructor. Whatever that class's Psi reads must be set before.
  fPsi1 = Psi(fPhi1);
  // On the sphere this equals exp(fPsi1); LatitudeGivenSpan multiplies it instead of adding to
  // psi.
  fTanHalf = vrm::Tan(vrm::piFourth + fPhi1 / 2);
  fArc1 = Arc(fPhi1);
}

double RhumbBase::SetTerminus(const Spherical& end) {
  double lambda2 = end.lambda;
  // Shifts the end by whole turns to within half a turn of the start, so the course takes the
  // short way round. From 3 to -3 the end becomes about 3.283, a step of 0.283 east. fLambda2 may
  // therefore lie outside the wrapped range, and must, since later code uses the difference.
  if (lambda2 >= fLambda1 + vrm::pi || lambda2 + vrm::pi - fLambda1 < 0)
    lambda2 -= vrm::twoPi * std::floor((lambda2 + vrm::pi - fLambda1) * vrm::rTwoPi);
  fPhi2 = end.phi;
  fPsi2 = Psi(fPhi2);
  // Psi is infinite at a pole, and between two poles the difference could be NaN, so the bearing
  // and its flags are set directly and the general formulas skipped.
  if (std::isinf(fPsi1) || std::isinf(fPsi2)) {
    // Only the meridian reaches a pole: the end's from a pole, the start's to one.
    if (std::isinf(fPsi1)) fLambda1 = WrapLongitude(end.lambda);
    fLambda2 = fLambda1;
    fBeta = fPhi2 >= fPhi1 ? 0.0 : vrm::pi;
    fTanBeta = fSinBeta = 0;
    fCosBeta = fPhi2 >= fPhi1 ? 1 : -1;
    fNorthSouth = true;
    fEastWest = false;
    return fPsi2;
  }
  fLambda2 = lambda2;
  const double dLambda = fLambda2 - fLambda1, dPsi = fPsi2 - fPsi1;
  fTanBeta = dLambda / dPsi;
  fBeta = vrm::Atan2(dLambda, dPsi);
  if (BearingFromSinCos()) {
    vrm::SinCos(fBeta, &fSinBeta, &fCosBeta);
  } else {
    // Dividing by the hypotenuse gives a cosine of exactly 0 on a parallel, which the cosine of a
    // rounded pi/2 need not be.
    const double h = std::sqrt(dLambda * dLambda + dPsi * dPsi);
    fCosBeta = dPsi / h;
    fSinBeta = dLambda / h;
  }
  fNorthSouth = fLambda2 == fLambda1 || WrapLongitude(fLambda2 + vrm::pi) == fLambda1;
  // Two equal points set both flags. Distance(t) tests fEastWest first and so returns 0 without
  // dividing by the cosine.
  fEastWest = fPsi2 == fPsi1;
  return fPsi2;
}

void RhumbBase::SetBearing(double bearing) {
  // From a pole every course runs down the start meridian.
  if (StartsAtPole()) bearing = fPhi1 > 0 ? vrm::pi : 0.0;
  fBeta = bearing;
  vrm::SinCos(fBeta, &fSinBeta, &fCosBeta);
  fTanBeta = fSinBeta / fCosBeta;
  // Compares the bearing itself, because the cosine of a rounded pi/2 need not be exactly 0.
  fEastWest = std::fabs(fBeta) == vrm::piHalf;
  fNorthSouth = (BearingFromSinCos() ? fTanBeta == 0 : fSinBeta == 0) || std::fabs(fBeta) == vrm::pi;
  // The sine of a rounded pi is a tiny nonzero number; clearing it and snapping the cosine to 1 or
  // -1 keeps the course on its meridian and its lengths free of that error.
  if (fNorthSouth) {
    fTanBeta = fSinBeta = 0;
    fCosBeta = fCosBeta < 0 ? -1 : 1;
  }
  // A line given by its bearing has no end, so a full turn of longitude stands in for one. The
  // flags and fTanBeta must be set by now, since the latitude there depends on them. A meridian
  // course never makes the turn, and fPhi2 and fPsi2 become NaN.
  fLambda2 = fLambda1 + vrm::twoPi;
  fPhi2 = LatitudeGivenLongitudinalSpan(vrm::twoPi);
  fPsi2 = Psi(fPhi2);
}

vrm::Latitude RhumbBase::LatitudeGivenLongitudinalSpan(vrm::Longitude span) const {
  // On a parallel the latitude holds for any span, so this comes before the NaN test.
  if (fEastWest) return fPhi1;
  if (fNorthSouth || std::isnan(span)) return vrm::Nan;
  return LatitudeGivenSpan(span);
}

vrm::Longitude RhumbBase::LongitudeGivenLatitude(vrm::Latitude phi) const {
  // A parallel has one latitude and all longitudes, so no single answer exists.
  if (fEastWest || std::isnan(phi) || std::fabs(phi) > vrm::piHalf) return vrm::Nan;
  // At a pole the course has wound infinitely often: the start meridian stands for it.
  if (fNorthSouth || std::fabs(phi) == vrm::piHalf) return fLambda1;
  // On the sphere, from the equator at bearing pi/4 to latitude pi/6, psi grows by about 0.549 and
  // the tangent is 1, so the longitude moves 0.549 east.
  return WrapLongitude(fLambda1 + (Psi(phi) - fPsi1) * fTanBeta);
}

Spherical RhumbBase::CoordinateAt(EllipsoidalUnits distance) const {
  const double d = distance;
  if (std::isnan(d)) return kNanPoint;
  if (fEastWest) {
    // A distance divided by the parallel's scale is a longitude step: on the sphere at latitude
    // pi/3 the scale is 0.5, so 0.1 becomes 0.2 radians. An infinite distance has no definite
    // longitude.
    const double step = std::isinf(d) ? vrm::Nan : d / ParallelScale();
    return Spherical(fPhi1, WrapLongitude(fLambda1 + (fSinBeta < 0 ? -step : step)), 0);
  }
  const double q = QuarterArc();
  const double arc = fArc1 + d * fCosBeta;
  if (std::isnan(arc)) return kNanPoint;
  double phi;
  // A course reaches the pole after a finite length and ends there; longer distances stay at the
  // pole and do not come down the other side.
  if (arc >= q) phi = vrm::piHalf;
  else if (arc <= -q) phi = -vrm::piHalf;
  else phi = ArcInverse(arc);
  return Spherical(phi, LongitudeGivenLatitude(phi), 0);
}

Spherical RhumbBase::CoordinateAt(UnitInterval t) const {
  const double lambda = WrapLongitude(fLambda1 + (fLambda2 - fLambda1) * t);
  if (fEastWest) return Spherical(fPhi1, lambda, 0);
  double phi;
  // Moving psi and longitude by the same fraction keeps the point on the course. With a pole at
  // either end psi is infinite and cannot be interpolated, so the meridian arc is divided instead.
  if (std::isinf(fPsi1) || std::isinf(fPsi2)) phi = ArcInverse(fArc1 + t * (Arc(fPhi2) - fArc1));
  else phi = LatitudeOfPsi(fPsi1 + t * (fPsi2 - fPsi1));
  return Spherical(phi, lambda, 0);
}

EllipsoidalUnits RhumbBase::Distance(vrm::Latitude reached) const {
  // On a parallel neither the arc nor the cosine changes from 0, and the quotient would tell
  // nothing about length.
  if (fEastWest) return EllipsoidalUnits(vrm::Nan);
  // The result is signed: a latitude that lies behind the start gives a negative distance.
  return EllipsoidalUnits((Arc(reached) - fArc1) / fCosBeta);
}

EllipsoidalUnits RhumbBase::Distance(vrm::Longitude span) const {
  // A meridian course covers no longitude, so a span cannot fix a length on it; a span of 0 is
  // refused on any course.
  if (span == 0 || fNorthSouth || std::isnan(span)) return EllipsoidalUnits(vrm::Nan);
  if (fEastWest) return EllipsoidalUnits(std::fabs(span) * ParallelScale());
  return EllipsoidalUnits((Arc(LatitudeGivenSpan(span)) - fArc1) / fCosBeta);
}

EllipsoidalUnits RhumbBase::Distance(UnitInterval t) const {
  // The absolute value makes a westward course as long as an eastward one.
  if (fEastWest) return EllipsoidalUnits(std::fabs(t * (fLambda2 - fLambda1)) * ParallelScale());
  return EllipsoidalUnits((Arc(fPhi1 + t * (fPhi2 - fPhi1)) - fArc1) / fCosBeta);
}

EllipsoidalUnits RhumbBase::Distance(const Spherical& point) const {
  // SetTerminus overwrites the end and the bearing, and from a pole even the start longitude, so
  // it must work on a copy.
  std::unique_ptr<RhumbBase> copy = Clone();
  copy->SetTerminus(point);
  return copy->Distance(UnitInterval(1.0));
}

vrm::Radians RhumbBase::Bearing(const Spherical& point) const {
  std::unique_ptr<RhumbBase> copy = Clone();
  copy->SetTerminus(point);
  return copy->Bearing();
}

void RhumbBase::DistanceAndBearing(const Spherical& point, EllipsoidalUnits& distance, vrm::Radians& bearing) const {
  std::unique_ptr<RhumbBase> copy = Clone();
  copy->SetTerminus(point);
  bearing = copy->Bearing();
  distance = copy->Distance(UnitInterval(1.0));
}

Spherical RhumbBase::CoordinateAt(EllipsoidalUnits distance, vrm::Radians bearing) const {
  std::unique_ptr<RhumbBase> copy = Clone();
  // SetBearing replaces the bearing when the start is a pole, so the one passed in has no effect
  // there.
  copy->SetBearing(bearing);
  return copy->CoordinateAt(distance);
}

// ---------------------------------------------------------------- sphere

SphericalRhumb::SphericalRhumb(const Spherical& start) { InitializeStart(start); }

SphericalRhumb::SphericalRhumb(const Spherical& start, const Spherical& end) {
  InitializeStart(start);
  SetTerminus(end);
}

SphericalRhumb::SphericalRhumb(const Spherical& start, vrm::Radians bearing) {
  InitializeStart(start);
  SetBearing(bearing);
}

// The inverse hyperbolic tangent of sin(phi). At pi/6 it is 0.5 ln(3), about 0.549; LatitudeOfPsi
// turns that into pi/2 - 2 atan(0.577) = pi/6.
double SphericalRhumb::Psi(double phi) const { return 0.5 * L(vrm::Sin(phi)); }

double SphericalRhumb::LatitudeOfPsi(double psi) const { return vrm::piHalf - 2 * vrm::Atan(vrm::Exp(-psi)); }

double SphericalRhumb::ParallelScale() const { return vrm::Cos(fPhi1); }

double SphericalRhumb::LatitudeGivenSpan(double span) const {
  // Closed form, as exp(psi) is tan(pi/4 + phi/2) on the sphere. From the equator at bearing pi/4
  // with a span of 0.549, the product is 1.732 and the latitude 2 pi/3 - pi/2 = pi/6.
  return 2 * vrm::Atan(vrm::Exp(span / fTanBeta) * fTanHalf) - vrm::piHalf;
}

// ---------------------------------------------------------------- ellipsoid

EllipsoidalRhumb::EllipsoidalRhumb(const Spherical& start, const Moduli& moduli) : fConformal(moduli) {
  Initialize(start, moduli);
}

EllipsoidalRhumb::EllipsoidalRhumb(const Spherical& start, const Spherical& end, const Moduli& moduli)
    : fConformal(moduli) {
  Initialize(start, moduli);
  SetTerminus(end);
}

EllipsoidalRhumb::EllipsoidalRhumb(const Spherical& start, vrm::Radians bearing, const Moduli& moduli)
    : fConformal(moduli) {
  Initialize(start, moduli);
  SetBearing(bearing);
}

void EllipsoidalRhumb::Initialize(const Spherical& start, const Moduli& moduli) {
  // The modulus, the helper objects and fSinPhi1 come before InitializeStart, whose call to Psi
  // reads fModuli; SetBearing later needs fSinPhi1 through LatitudeGivenSpan.
  fModuli = moduli;
  fConformal = ConformalLatitude(moduli);
  fRectifying = std::make_shared<const RectifyingLatitude>(moduli);
  fSinPhi1 = vrm::Sin(start.phi);
  InitializeStart(start);
}

double EllipsoidalRhumb::Psi(double phi) const {
  const double s = vrm::Sin(phi);
  // The second term corrects for the flattening. For k below 1 it stays finite at the poles, so
  // psi becomes infinite there through the first term alone.
  return 0.5 * (L(s) - fModuli.k * L(fModuli.k * s));
}

double EllipsoidalRhumb::LatitudeOfPsi(double psi) const {
  // The spherical inverse yields the conformal latitude, which fConformal turns back into the
  // geodetic one.
  return fConformal.From(2 * vrm::Atan(vrm::Exp(psi)) - vrm::piHalf);
}

double EllipsoidalRhumb::ParallelScale() const {
  const double ks = fModuli.k * fSinPhi1;
  // The radius of the parallel in semi-major axes. With k = 0.08 at latitude pi/3 it is 0.5 /
  // 0.9976, about 0.5012, against 0.5 on the sphere.
  return vrm::Cos(fPhi1) / std::sqrt(1 - ks * ks);
}

double EllipsoidalRhumb::LatitudeGivenSpan(double span) const {
  const double k = fModuli.k;
  // Gathers the part of the exponent that does not depend on the unknown latitude: the span and
  // the start's own flattening term.
  const double base = span / fTanBeta - 0.5 * k * L(k * fSinPhi1);
  double phi = fPhi1, change = vrm::Infinity;
  for (int step = 0; step < kMaxSteps; ++step) {
    // The flattening term needs the latitude being sought, so it is taken from the previous
    // estimate, beginning with the start latitude.
    const double next = 2 * vrm::Atan(fTanHalf * vrm::Exp(base + 0.5 * k * L(k * vrm::Sin(phi)))) - vrm::piHalf;
    const double c = std::fabs(phi - next);
    // Stops once the change no longer shrinks, which happens when rounding is reached, so no
    // tolerance is needed. The negated test also ends the loop at once on NaN.
    if (!(c < change)) return next;
    change = c;
    phi = next;
  }
  return vrm::Nan;
}

// ---------------------------------------------------------------- from an origin

SphericalRhumbsFromOrigin::SphericalRhumbsFromOrigin(const Spherical& origin)
    : fOrigin(origin), fRhumb(std::make_shared<SphericalRhumb>(origin)) {}

void SphericalRhumbsFromOrigin::DistanceAndBearing(const Spherical& point, EllipsoidalUnits& distance,
                                                   vrm::Radians& bearing) const {
  // The stored rhumb has neither end nor bearing; the call works on clones of it, so origins can
  // be queried repeatedly.
  fRhumb->DistanceAndBearing(point, distance, bearing);
}

Spherical SphericalRhumbsFromOrigin::CoordinateAt(EllipsoidalUnits distance, vrm::Radians bearing) const {
  return fRhumb->CoordinateAt(distance, bearing);
}

EllipsoidalUnits SphericalRhumbsFromOrigin::Distance(const Spherical& point) const { return fRhumb->Distance(point); }

vrm::Radians SphericalRhumbsFromOrigin::Bearing(const Spherical& point) const { return fRhumb->Bearing(point); }

EllipsoidalRhumbsFromOrigin::EllipsoidalRhumbsFromOrigin(const Spherical& origin, const Moduli& moduli)
    : fRhumb(std::make_shared<EllipsoidalRhumb>(origin, moduli)), fOrigin(origin), fModuli(moduli) {}

void EllipsoidalRhumbsFromOrigin::DistanceAndBearing(const Spherical& point, EllipsoidalUnits& distance,
                                                     vrm::Radians& bearing) const {
  fRhumb->DistanceAndBearing(point, distance, bearing);
}

Spherical EllipsoidalRhumbsFromOrigin::CoordinateAt(EllipsoidalUnits distance, vrm::Radians bearing) const {
  return fRhumb->CoordinateAt(distance, bearing);
}

EllipsoidalUnits EllipsoidalRhumbsFromOrigin::Distance(const Spherical& point) const {
  return fRhumb->Distance(point);
}

vrm::Radians EllipsoidalRhumbsFromOrigin::Bearing(const Spherical& point) const { return fRhumb->Bearing(point); }

// ---------------------------------------------------------------- factories

std::shared_ptr<IRhumb> NewRhumb(const Spherical& start, const Spherical& end, Moduli moduli) {
  // Just a k of exactly 0 takes the closed spherical forms; a tiny or NaN k goes to the ellipsoid.
  if (moduli.k == 0) return std::make_shared<SphericalRhumb>(start, end);
  return std::make_shared<EllipsoidalRhumb>(start, end, moduli);
}

std::shared_ptr<IRhumb> NewRhumb(const Spherical& start, vrm::Radians bearing, Moduli moduli) {
  if (moduli.k == 0) return std::make_shared<SphericalRhumb>(start, bearing);
  return std::make_shared<EllipsoidalRhumb>(start, bearing, moduli);
}

std::shared_ptr<IRhumbsFromOrigin> NewRhumbsFromOrigin(const Spherical& origin, Moduli moduli) {
  if (moduli.k == 0) return std::make_shared<SphericalRhumbsFromOrigin>(origin);
  return std::make_shared<EllipsoidalRhumbsFromOrigin>(origin, moduli);
}

Spherical RhumbCoordinateAt(const Spherical& start, EllipsoidalUnits distance, vrm::Radians bearing, Moduli moduli) {
  return NewRhumb(start, bearing, moduli)->CoordinateAt(distance);
}

vrm::Radians Bearing(const Spherical& from, const Spherical& to, Moduli moduli) {
  return NewRhumb(from, to, moduli)->Bearing();
}

EllipsoidalUnits RhumbDistance(const Spherical& from, const Spherical& to, Moduli moduli) {
  return NewRhumb(from, to, moduli)->Distance(UnitInterval(1.0));
}

void DistanceAndBearing(const Spherical& from, const Spherical& to, EllipsoidalUnits& distance, vrm::Radians& bearing,
                        Moduli moduli) {
  // One line serves both results, so the course is set up once.
  const std::shared_ptr<IRhumb> rhumb = NewRhumb(from, to, moduli);
  bearing = rhumb->Bearing();
  distance = rhumb->Distance(UnitInterval(1.0));
}
