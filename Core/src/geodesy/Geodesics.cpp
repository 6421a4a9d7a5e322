// Great circles, spherical distances and the factories that choose the sphere
// or the ellipsoid.
#include "Geodesics.h"

#include <algorithm>
#include <cmath>

#include "Geodesic.h"
#include "Transcendental.h"

namespace {

// Solves positions, distances and azimuths on a unit sphere, and hands over to the ellipsoidal
// Geodesic when k is not 0. SphericalDistance holds the formulas for one origin; GreatCircle
// stores the same sines and cosines and wraps them in a temporary SphericalDistance when it needs
// a formula. Its constructors must run Initialize before SetAzimuth, which reads fCosPhi0. What a
// constructor does not know stays NaN and flows into the results. The queries are const, so a
// shared circle keeps its state.
constexpr double kSeriesLimit = 0x1p-17;        // below: the small-distance series
// Below 2^-26 the square of the distance is under 2^-52, about the rounding of a double, so the
// first-order terms are enough.
constexpr double kSecondOrderLimit = 0x1p-26;   // above: with its second-order terms

inline double Wrap(double lambda) { return WrapLongitude(lambda); }

}  // namespace

// ---------------------------------------------------------------- SphericalDistance

SphericalDistance::SphericalDistance(const Spherical& origin) : fPhi(origin.phi), fLambda(origin.lambda) {
  vrm::SinCos(fPhi, &fSinPhi, &fCosPhi);
}

// The law of cosines. Near 1 the cosine hardly changes with the distance, so Distance takes the
// haversine instead.
double SphericalDistance::CosC(double sinPhi, double cosPhi, double lambda) const {
  return cosPhi * fCosPhi * vrm::Cos(lambda - fLambda) + sinPhi * fSinPhi;
}

double SphericalDistance::SquareSinCHalf(const Spherical& point, double cosPhi) const {
  // NaN is the signal that the caller has no cosine at hand, as in Distance.
  if (std::isnan(cosPhi)) cosPhi = vrm::CosInline(point.phi);
  // Both sines from one pass: Sin's bits.
  double sl, cl, sp, cp;
  vrm::SinCosPair((point.lambda - fLambda) * 0.5, (point.phi - fPhi) * 0.5, &sl, &cl, &sp, &cp);
  // On one meridian with latitudes pi/2 apart, sl is 0 and sp * sp is 0.5; Distance then gives 2
  // asin(sqrt(0.5)) = pi/2.
  return sl * sl * cosPhi * fCosPhi + sp * sp;
}

vrm::Radians SphericalDistance::Azimuth(const Spherical& point) const {
  double sinDl, cosDl, sinPhi, cosPhi;
  vrm::SinCosPair(point.lambda - fLambda, point.phi, &sinDl, &cosDl, &sinPhi, &cosPhi);
  // The arguments are the east and north components, both scaled by the sine of the distance,
  // which cancels in the quotient. From (0, 0) to latitude 0, longitude pi/2 they are 1 and 0, so
  // the azimuth is pi/2.
  return vrm::Atan2(sinDl * cosPhi, fCosPhi * sinPhi - fSinPhi * cosPhi * cosDl);
}

double SphericalDistance::Distance(const Spherical& point) const {
  // Near the antipode rounding can lift the root just above 1, where the arcsine has no value; the
  // minimum holds it at 1.
  return 2 * vrm::Asin(std::min(1.0, std::sqrt(SquareSinCHalf(point, vrm::Nan))));
}

// Nothing is divided by the cosine of the latitude, so a start at a pole needs no special case.
// From the equator with D and alpha both pi/2, phi is asin(0) = 0 and the offset is atan2(1, 0) =
// pi/2.
void SphericalDistance::PointAt(double sinD, double cosD, double sinAlpha, double cosAlpha, double* phi,
                                double* dLambda) const {
  *phi = vrm::Asin(fSinPhi * cosD + fCosPhi * sinD * cosAlpha);
  *dLambda = vrm::Atan2(sinAlpha * sinD, cosD * fCosPhi - sinD * fSinPhi * cosAlpha);
}

// ---------------------------------------------------------------- GreatCircle

void GreatCircle::Initialize(const Spherical& start) {
  fPhi0 = start.phi;
  fLambda0 = Wrap(start.lambda);
  fAtPole = std::fabs(fPhi0) == vrm::piHalf;
  vrm::SinCos(fPhi0, &fSinPhi0, &fCosPhi0);
  fRCosPhi0 = 1 / fCosPhi0;
}

void GreatCircle::SetAzimuth(double alpha) {
  fAlpha = Wrap(alpha);
  vrm::SinCos(fAlpha, &fSinAlpha, &fCosAlpha);
  // The product sin(azimuth) * cos(latitude) is constant along a great circle and equals the
  // cosine of the vertex latitude. From the equator at azimuth pi/6 it is 0.5, so the vertex lies
  // at pi/3.
  fVertexLatitude = vrm::Acos(std::fabs(fSinAlpha * fCosPhi0));
  // The sign picks the vertex ahead: a course that sets out southward meets the southern one
  // first. Node strips the sign again.
  if (fCosAlpha < 0) fVertexLatitude = -fVertexLatitude;
}

// Without an azimuth, just the calls that are given a point or an azimuth have meaningful results.
GreatCircle::GreatCircle(const Spherical& start, double cyclesPerParameter) {
  Initialize(start);
  fCyclesPerParameter = cyclesPerParameter;
}

// There is no end, so fPhi1, fD and fArc stay NaN: the queries by t have no segment to work on,
// and the extreme latitudes fall back to the start latitude.
GreatCircle::GreatCircle(const Spherical& start, vrm::Radians azimuth, double cyclesPerParameter) {
  Initialize(start);
  fCyclesPerParameter = cyclesPerParameter;
  SetAzimuth(azimuth);
}

GreatCircle::GreatCircle(const Spherical& start, const Spherical& end) {
  Initialize(start);
  fPhi1 = end.phi;
  fLambda1 = Wrap(end.lambda);
  const SphericalDistance origin(fPhi0, fSinPhi0, fCosPhi0, fLambda0);
  SetAzimuth(origin.Azimuth(end));
  fD = fArc = origin.Distance(end);
  double sinPhi1, cosPhi1;
  vrm::SinCos(fPhi1, &sinPhi1, &cosPhi1);
  // Both sides are cosines of distances from the start, to the vertex on the left and to the end
  // on the right. The larger cosine is the shorter way, so true means the vertex comes before the
  // end. Along the equator the left side is 0 / 0, and NaN compares false. fVertexLatitude must
  // already be set by SetAzimuth.
  fVertexBetween = fSinPhi0 / vrm::Sin(fVertexLatitude) >
                   cosPhi1 * fCosPhi0 * vrm::Cos(fLambda1 - fLambda0) + sinPhi1 * fSinPhi0;
  fCyclesPerParameter = fD * vrm::rTwoPi;
}

Spherical GreatCircle::PointAt(double d, double sinAlpha, double cosAlpha) const {
  // Returns the stored start exactly, even when the azimuth is NaN.
  if (d == 0) return Spherical(fPhi0, fLambda0, 0);
  // Flipping the sine alone turns azimuth alpha into -alpha, a reflection in the start meridian
  // and not a step backwards: d = -0.1 at azimuth 0 still goes north.
  if (d < 0) {
    d = -d;
    sinAlpha = -sinAlpha;
  }
  // For tiny steps the change in sin(phi) would drown in rounding before the arcsine could recover
  // it, so the offsets are added to the coordinates directly.
  if (d < kSeriesLimit) {
    double phi = fPhi0 + d * cosAlpha;
    double lambda = fLambda0 + d * sinAlpha * fRCosPhi0;
    if (d > kSecondOrderLimit) {
      const double tanPhi0 = fSinPhi0 * fRCosPhi0;
      const double d2 = d * d;
      // Going due east the circle bends towards the equator: from latitude pi/4 with d = 2^-20,
      // phi drops by 2^-41 and the second-order term of lambda is 0.
      phi -= 0.5 * d2 * sinAlpha * sinAlpha * tanPhi0;
      lambda += d2 * sinAlpha * cosAlpha * tanPhi0 * fRCosPhi0;
    }
    // Plain addition can carry phi past a pole, which Wrap, taking just a longitude, could not
    // handle.
    return Rollaround(phi, lambda);
  }
  double sinD, cosD, phi, dLambda;
  vrm::SinCosInline(d, &sinD, &cosD);
  SphericalDistance(fPhi0, fSinPhi0, fCosPhi0, fLambda0).PointAt(sinD, cosD, sinAlpha, cosAlpha, &phi, &dLambda);
  return Spherical(phi, Wrap(fLambda0 + dLambda), 0);
}

Spherical GreatCircle::CoordinateAt(EllipsoidalUnits distance) const {
  return PointAt(distance, fSinAlpha, fCosAlpha);
}

Spherical GreatCircle::CoordinateAt(double cycles) const {
  // Truncation drops whole circuits and keeps the sign: 2.25 cycles become pi/2, and -1.25 become
  // -pi/2, which PointAt mirrors. A whole number of cycles gives 0 and so the exact start.
  return CoordinateAt(EllipsoidalUnits((cycles - std::trunc(cycles)) * vrm::twoPi));
}

Spherical GreatCircle::CoordinateAt(UnitInterval t) const {
  double sinD, cosD, phi, dLambda;
  vrm::SinCos(t * fArc, &sinD, &cosD);
  SphericalDistance(fPhi0, fSinPhi0, fCosPhi0, fLambda0).PointAt(sinD, cosD, fSinAlpha, fCosAlpha, &phi, &dLambda);
  return Spherical(phi, Wrap(fLambda0 + dLambda), 0);
}

EllipsoidalUnits GreatCircle::Distance(UnitInterval t) const {
  if (t == 0) return EllipsoidalUnits(0);
  // Returns the stored length itself, so the end is not subject to the rounding of the sine,
  // cosine and arctangent below.
  if (t == 1) return EllipsoidalUnits(fD);
  const double a = t * fArc;
  return EllipsoidalUnits(vrm::Atan2(vrm::Sin(a), vrm::Cos(a)));
}

vrm::Latitude GreatCircle::LatitudeGivenLongitude(vrm::Longitude lambda, int n) const {
  // A course along a meridian, with a sine of exactly 0, has no single latitude at a longitude. A
  // NaN sine gets past this test and makes the result NaN.
  if (n != 0 || !(fSinAlpha != 0)) return vrm::Nan;
  double sinDl, cosDl;
  vrm::SinCosInline(lambda - fLambda0, &sinDl, &cosDl);
  // From (0, 0) at azimuth pi/4, a longitude offset of pi/2 gives (0 + 1) / 1 = 1, so the latitude
  // is pi/4, that of the vertex.
  return vrm::Atan((cosDl * fSinPhi0 + fCosAlpha * sinDl / fSinAlpha) / fCosPhi0);
}

vrm::Longitude GreatCircle::LongitudeGivenLatitude(vrm::Latitude phi, int n) const {
  double sinPhi, cosPhi;
  vrm::SinCosInline(phi, &sinPhi, &cosPhi);
  // The offset dl solves A sin(dl) + C cos(dl) = B. Replacing the sine gives a quadratic in u =
  // cos(dl); its two roots are the two crossings, and (B - C u) / A restores the sine and with it
  // the side.
  const double A = fCosAlpha * cosPhi;
  const double B = fCosPhi0 * fSinAlpha * sinPhi;
  const double C = fSinPhi0 * fSinAlpha * cosPhi;
  const double A2 = A * A;
  double radicand = A2 * A2 + (C * C * A2 - B * B * A2);
  // At the vertex latitude the roots coincide and rounding can push the radicand below 0; NaN is
  // kept so that it reaches the result.
  if (!(radicand > 0)) radicand = std::isnan(radicand) ? radicand : 0;
  const double R = std::sqrt(radicand);
  const double uMinus = (C * B - R) / (A2 + C * C);
  const double uPlus = (C * B + R) / (A2 + C * C);
  const double first = vrm::Atan2((B - C * uMinus) / A, uMinus);
  const double second = vrm::Atan2((B - C * uPlus) / A, uPlus);
  const bool east = fSinAlpha >= 0;
  auto onSide = [east](double dl) { return east ? dl >= 0 : dl < 0; };
  double chosen, other;
  // The first crossing is the one on the side the course sets out to. When both or neither lie
  // there, the nearer one wins. From (0, 0) at azimuth pi/4 to latitude 0 the offsets are pi and
  // 0, so 0 is chosen and pi is the other.
  if (onSide(first) != onSide(second)) {
    chosen = onSide(first) ? first : second;
  } else {
    chosen = std::fabs(first) <= std::fabs(second) ? first : second;
  }
  other = chosen == first ? second : first;
  // Just the parity of n counts: 0 and 2 give the same crossing.
  return Wrap(fLambda0 + ((n & 1) ? other : chosen));
}

vrm::Latitude GreatCircle::NorthernmostLatitude() const {
  return SegmentExtremeLatitude(fPhi0, fPhi1, fVertexBetween, fVertexLatitude, true);
}

vrm::Latitude GreatCircle::SouthernmostLatitude() const {
  return SegmentExtremeLatitude(fPhi0, fPhi1, fVertexBetween, fVertexLatitude, false);
}

double SegmentExtremeLatitude(double phi0, double phi1, bool passesVertex, double vertex, bool north) {
  const auto pick = [north](double a, double b) { return north ? std::max(a, b) : std::min(a, b); };
  double extreme = std::isnan(phi1) ? phi0 : pick(phi0, phi1);
  // One signed vertex serves both extremes. From 0.5 to 0.4 over a vertex at 0.7, the highest
  // latitude is 0.7 and the lowest stays 0.4.
  if (passesVertex) extreme = pick(extreme, vertex);
  return extreme;
}

void GreatCircle::DistanceAndAzimuth(const Spherical& point, EllipsoidalUnits& distance,
                                     vrm::Radians& azimuth) const {
  const SphericalDistance origin(fPhi0, fSinPhi0, fCosPhi0, fLambda0);
  distance = EllipsoidalUnits(origin.Distance(point));
  azimuth = origin.Azimuth(point);
}

vrm::Radians GreatCircle::Azimuth(const Spherical& point) const {
  return SphericalDistance(fPhi0, fSinPhi0, fCosPhi0, fLambda0).Azimuth(point);
}

EllipsoidalUnits GreatCircle::Distance(const Spherical& point) const {
  return EllipsoidalUnits(SphericalDistance(fPhi0, fSinPhi0, fCosPhi0, fLambda0).Distance(point));
}

Spherical GreatCircle::CoordinateAt(EllipsoidalUnits distance, vrm::Radians azimuth) const {
  double sinAlpha, cosAlpha;
  // The azimuth is used for this call alone and fAlpha is left as it is, so a circle built without
  // an azimuth can answer.
  vrm::SinCosInline(Wrap(azimuth), &sinAlpha, &cosAlpha);
  return PointAt(distance, sinAlpha, cosAlpha);
}

// ---------------------------------------------------------------- GreatCirclesFromOrigin

GreatCirclesFromOrigin::GreatCirclesFromOrigin(const Spherical& origin)
    : fOrigin(origin), fCircle(std::make_unique<GreatCircle>(origin, 1.0)) {}

void GreatCirclesFromOrigin::DistanceAndAzimuth(const Spherical& point, EllipsoidalUnits& distance,
                                                vrm::Radians& azimuth) const {
  fCircle->DistanceAndAzimuth(point, distance, azimuth);
}

Spherical GreatCirclesFromOrigin::CoordinateAt(EllipsoidalUnits distance, vrm::Radians azimuth) const {
  // One circle, built with no azimuth, serves repeated calls, and the trigonometry of the origin
  // is computed once.
  return fCircle->CoordinateAt(distance, azimuth);
}

EllipsoidalUnits GreatCirclesFromOrigin::Distance(const Spherical& point) const {
  return fCircle->Distance(point);
}

vrm::Radians GreatCirclesFromOrigin::Azimuth(const Spherical& point) const { return fCircle->Azimuth(point); }

// ---------------------------------------------------------------- factories

namespace {
inline bool IsSphere(const Moduli& moduli) { return moduli.k == 0; }
}  // namespace

std::shared_ptr<IGeodesic> NewGeodesic(const Spherical& start, const Spherical& end, Moduli moduli) {
  if (IsSphere(moduli)) return std::make_shared<GreatCircle>(start, end);
  return std::make_shared<Geodesic>(start, end, moduli);
}

std::shared_ptr<IGeodesic> NewGeodesic(const Spherical& start, vrm::Radians azimuth, double cyclesPerParameter,
                                       Moduli moduli) {
  if (IsSphere(moduli)) return std::make_shared<GreatCircle>(start, azimuth, cyclesPerParameter);
  return std::make_shared<Geodesic>(start, azimuth, cyclesPerParameter, moduli);
}

std::shared_ptr<IGeodesicsFromOrigin> NewGeodesicsFromOrigin(const Spherical& origin, Moduli moduli) {
  if (IsSphere(moduli)) return std::make_shared<GreatCirclesFromOrigin>(origin);
  return std::make_shared<GeodesicsFromOrigin>(origin, moduli);
}

Spherical CoordinateAt(const Spherical& start, EllipsoidalUnits distance, vrm::Radians azimuth, Moduli moduli) {
  if (!IsSphere(moduli)) return Geodesic(start, azimuth, 1.0, moduli).CoordinateAt(distance);
  // The start comes back as given, its longitude not wrapped, unlike the results below.
  if (distance == 0) return start;
  double d = distance, alpha = azimuth;
  // Mirrors a negative distance as GreatCircle::PointAt does. There is no small-distance series on
  // this path, so the last digits of tiny steps can differ from those of a GreatCircle.
  if (d < 0) {
    d = -d;
    alpha = -alpha;
  }
  double sinD, cosD, sinAlpha, cosAlpha, phi, dLambda;
  vrm::SinCos(d, &sinD, &cosD);
  vrm::SinCos(alpha, &sinAlpha, &cosAlpha);
  SphericalDistance(start).PointAt(sinD, cosD, sinAlpha, cosAlpha, &phi, &dLambda);
  return Spherical(phi, Wrap(start.lambda + dLambda), 0);
}

vrm::Radians Azimuth(const Spherical& from, const Spherical& to, Moduli moduli) {
  if (IsSphere(moduli)) return SphericalDistance(from).Azimuth(to);
  return Geodesic(from, to, moduli).Azimuth();
}

EllipsoidalUnits Distance(const Spherical& from, const Spherical& to, Moduli moduli) {
  if (IsSphere(moduli)) return EllipsoidalUnits(SphericalDistance(from).Distance(to));
  return Geodesic(from, to, moduli).Distance(UnitInterval(1.0));
}

void DistanceAndAzimuth(const Spherical& from, const Spherical& to, EllipsoidalUnits& distance,
                        vrm::Radians& azimuth, Moduli moduli) {
  if (IsSphere(moduli)) {
    const SphericalDistance origin(from);
    distance = EllipsoidalUnits(origin.Distance(to));
    azimuth = origin.Azimuth(to);
    return;
  }
  // One geodesic answers both questions, where separate calls to Distance and Azimuth would
  // construct it twice.
  const Geodesic geodesic(from, to, moduli);
  distance = geodesic.Distance(UnitInterval(1.0));
  azimuth = geodesic.Azimuth();
}
