/*
 * Builds arcs of circles on the unit sphere, samples them, counts where a geodesic crosses them,
 * and evaluates circles about a centre on a sphere or an ellipsoid. The arc constructor finds the
 * plane through three points, takes the nearer pole of that plane as centre and keeps the end
 * azimuths seen from it; sampling and crossing tests work from those azimuths and a direction
 * flag. The path makers differ in the middle point they hand to that constructor. Derive must run
 * once the stored fields are set, on construction and on reading alike. The NewSmallCircle
 * functions choose the spherical or ellipsoidal class by the modulus.
 */
#include "SmallCircle.h"

#include <algorithm>
#include <cmath>

#include "PersistIOStream.h"
#include "Transcendental.h"

namespace {

const Moduli kSphere(0, 1);
constexpr uint32_t kArcVersion = 0x3000000;

double Wrapped(double x) { return WrapLongitude(x); }

// The sum of the terms, smallest magnitudes first, pair by pair.
double StableSum(double t[6]) {
  // Each round adds the two smallest terms into t[1] and shifts the array down over t[0]. The sort
  // is repeated because the partial sum may no longer be among the smallest. The caller's array is
  // overwritten.
  int n = 6;
  while (n > 1) {
    std::sort(t, t + n, [](double a, double b) { return std::fabs(a) < std::fabs(b); });
    t[1] = t[0] + t[1];
    std::move(t + 1, t + n, t);
    --n;
  }
  return t[0];
}

// Component i of A×B + B×C + C×A, which equals (B−A)×(C−A), the normal of the plane through the
// three points. The six products are summed by magnitude because they nearly cancel when the
// points are close together.
double Component(const Vector3& A, const Vector3& B, const Vector3& C, int i) {
  auto get = [](const Vector3& v, int k) { return k == 0 ? v.x : (k == 1 ? v.y : v.z); };
  const int j = (i + 1) % 3, k = (i + 2) % 3;
  double t[6] = {get(A, j) * get(B, k),  -get(A, k) * get(B, j), get(B, j) * get(C, k),
                 -get(B, k) * get(C, j), get(C, j) * get(A, k),  -get(C, k) * get(A, j)};
  return StableSum(t);
}

double Axis(const Vector3& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }
void SetAxis(Vector3& v, int i, double value) { (i == 0 ? v.x : (i == 1 ? v.y : v.z)) = value; }

}  // namespace

const char* SmallCircle::Error::what() const noexcept {
  switch (fCode) {
    case eCoincidentPoints: return "SmallCircle::Error: coincident points";
    case eUnorderedPoints: return "SmallCircle::Error: unordered points";
    case ePointNotOnSphere: return "SmallCircle::Error: point not on sphere";
    default: return "SmallCircle::Error: unknown error";
  }
}

SmallCircle::SmallCircle(const Spherical& start, const Spherical& middle, const Spherical& end) {
  if (start == middle || start == end || middle == end) throw Error(Error::eCoincidentPoints);
  const Vector3 A(start), B(middle), C(end);
  fStart = start;
  fEnd = end;
  fStartVector = A;
  fEndVector = C;
  Vector3 n(Component(A, B, C, 0), Component(A, B, C, 1), Component(A, B, C, 2));
  const double length = n.Length();
  // Below this length rounding dominates the direction of the normal, so points sharing a parallel
  // or a meridian get an exact axis instead.
  if (length < 1e-11) {
    const double lm = middle.lambda, ls = start.lambda;
    if (start.phi == middle.phi && middle.phi == end.phi) {
      n = Vector3(0, 0, std::signbit(start.phi) ? -1 : 1);
    } else if ((lm == ls || lm == Wrapped(ls + vrm::pi)) && (end.lambda == lm || end.lambda == Wrapped(lm + vrm::pi))) {
      // The axis of a meridian plane lies on the equator 90° from it: for longitude 0 it is (0, 1,
      // 0). Points on the opposite meridian belong to the same plane.
      n = Vector3(std::cos(ls + vrm::piHalf), std::sin(ls + vrm::piHalf), 0);
    } else if (length == 0) {
      // Distinct points too close to fix a plane.
      throw Error(Error::eCoincidentPoints);
    } else {
      n /= length;
    }
  } else {
    n /= length;
  }
  // For unit vectors these are 2 − 2n·A and 2 + 2n·A, so the smaller one picks the pole nearer the
  // arc, and the offset becomes −|n·A|. On the parallel at 60° the smaller is 0.268 and the offset
  // −0.866; a great circle has offset 0. Crossings relies on this sign in c.X = −h.
  const double plus = (n - A).LengthSquared(), minus = (-n - A).LengthSquared();
  fCenterVector = plus < minus ? n : -n;
  fPlaneOffset = 0.5 * std::min(plus, minus) - 1;
  fCenter = Spherical(fCenterVector);
  fCenterGeodesics = NewGeodesicsFromOrigin(fCenter, kSphere);
  double as = fCenterGeodesics->Azimuth(start);
  double ae = fCenterGeodesics->Azimuth(end);
  double am = fCenterGeodesics->Azimuth(middle);
  while (as > am) am += vrm::twoPi;
  while (as > ae) ae += vrm::twoPi;
  // Both later azimuths have been lifted to at least the start. Azimuths 350°, 10°, 30° become
  // 350°, 370°, 390°, and the arc is increasing because the end comes after the middle. For 30°,
  // 10°, 350° the middle becomes 370°, past the end, so the arc runs the other way. The end
  // azimuth is stored lifted in both cases.
  fStartAzimuth = as;
  fEndAzimuth = ae;
  fIncreasing = ae > am;
  fRadius = fCenterGeodesics->Distance(start);
  Derive();
}

// Rebuilds what the record does not hold: the geodesics from the centre, and the chords from the
// centre to both ends with their reciprocal lengths. The end and centre vectors must be set first.
void SmallCircle::Derive() {
  if (!fCenterGeodesics) fCenterGeodesics = NewGeodesicsFromOrigin(fCenter, kSphere);
  fStartChord = fStartVector - fCenterVector;
  fEndChord = fEndVector - fCenterVector;
  fRStartChord = 1 / fStartChord.Length();
  fREndChord = 1 / fEndChord.Length();
}

Spherical SmallCircle::PointOnPath(UnitInterval t) const {
  double alpha;
  if (fIncreasing) {
    alpha = fStartAzimuth + (fEndAzimuth - fStartAzimuth) * t;
  } else {
    // A decreasing arc needs its end below its start. With start 30° and end 350°, beta becomes
    // −10°, and t = 0.5 gives 10°.
    double beta = fEndAzimuth;
    while (beta > fStartAzimuth) beta -= vrm::twoPi;
    alpha = fStartAzimuth - (fStartAzimuth - beta) * t;
  }
  return ::CoordinateAt(fCenter, EllipsoidalUnits(fRadius), Wrapped(alpha), kSphere);
}

// Tests the span that increases from start to end, after shifting alpha into the turn that begins
// at the start. A decreasing arc covers the rest of the circle, so callers compare the answer with
// fIncreasing instead of using it directly.
bool SmallCircle::WithinSpan(double alpha) const {
  while (fStartAzimuth > alpha) alpha += vrm::twoPi;
  while (alpha - vrm::twoPi >= fStartAzimuth) alpha -= vrm::twoPi;
  return fStartAzimuth <= alpha && alpha <= fEndAzimuth;
}

// The cosines compare the chord to the tested point with the chords to the two ends. Within 1e-12
// of 1, an angle of about 1.4e-6 radians, the point counts as that end and is accepted whatever
// its azimuth says. The flags are set here but not cleared, so the caller initialises them.
bool SmallCircle::Between(vrm::Radians alpha, double cosStart, double cosEnd, bool& hitStart, bool& hitEnd) const {
  bool result = WithinSpan(alpha) == fIncreasing;
  if (std::fabs(cosStart - 1) < 1e-12) {
    hitStart = true;
    result = true;
  }
  if (std::fabs(cosEnd - 1) < 1e-12) {
    hitEnd = true;
    return true;
  }
  return result;
}

// Counts the arc's intersections with the path that leaves p at azimuth theta and runs for
// distance d to q. The planes of the two circles meet in a line; its points on the unit sphere are
// the candidates that CrossingsGuts checks against both arc and path.
int SmallCircle::Crossings(const Spherical& p, const Spherical& q, double d, vrm::Radians theta, bool& hitStart,
                           bool& hitEnd) const {
  hitStart = hitEnd = false;
  const Vector3 P(p);
  Vector3 Q(q);
  if ((P - Q).LengthSquared() < 1e-10) return 0;
  Vector3 cross = P.Cross(Q);
  double c2 = cross.LengthSquared();
  // A cross product shorter than 1e-7 means that p and q are almost antipodal, since close points
  // have already returned. Their plane is then taken from the path's midpoint, which depends on
  // theta. Q serves just to fix the plane, so the full d still bounds the path.
  if (c2 * c2 < 1e-28) {
    Q = Vector3(::CoordinateAt(p, EllipsoidalUnits(d / 2), theta, kSphere));
    cross = P.Cross(Q);
    c2 = cross.LengthSquared();
    if ((P - Q).LengthSquared() < 1e-10 || c2 * c2 < 1e-28) return 0;
  }
  const Vector3 m = cross / std::sqrt(c2);
  const Vector3& c = fCenterVector;
  const double h = fPlaneOffset;
  // The direction of the line shared by both planes. Its largest component becomes the divisor D,
  // so the other two coordinates are expressed through the best conditioned one.
  const Vector3 w = m.Cross(c);
  int i = 0;
  if (std::fabs(w.y) > std::fabs(Axis(w, i))) i = 1;
  if (std::fabs(w.z) > std::fabs(Axis(w, i))) i = 2;
  const int j = (i + 1) % 3, k = (i + 2) % 3;
  const double D = Axis(w, i);
  // x_j = a1 x_i + b1, x_k = a2 x_i + b2 from m.X = 0 and c.X = -h.
  const double a1 = Axis(w, j) / D, b1 = Axis(m, k) * h / D;
  const double a2 = Axis(w, k) / D, b2 = -Axis(m, j) * h / D;
  double r1, r2;
  // Putting both expressions into x_i² + x_j² + x_k² = 1 gives this quadratic in x_i.
  vrm::Quadratic(a1 * a1 + a2 * a2 + 1, 2 * (a1 * b1 + a2 * b2), b1 * b1 + b2 * b2 - 1, &r1, &r2);
  int count = 0;
  for (double r : {r1, r2}) {
    Vector3 x;
    SetAxis(x, i, r);
    SetAxis(x, j, a1 * r + b1);
    SetAxis(x, k, a2 * r + b2);
    count += CrossingsGuts(x, p, d, theta, hitStart, hitEnd);
  }
  return count;
}

// Returns 1 if the candidate lies on both the arc and the path, otherwise 0. The end flags are set
// after both tests pass, so an arc end that the path does not reach leaves them unchanged.
int SmallCircle::CrossingsGuts(const Vector3& x, const Spherical& p, double d, vrm::Radians theta, bool& hitStart,
                               bool& hitEnd) const {
  // NaN coordinates mean there is no definite intersection, as when parallel planes make D zero.
  if (x.IsNan()) return 0;
  const Spherical X(x);
  const double alpha = fCenterGeodesics->Azimuth(X);
  const Vector3 fromCenter = x - fCenterVector;
  const double rLength = 1 / fromCenter.Length();
  const double cosEnd = fEndChord.Dot(fromCenter) * fREndChord * rLength;
  const double cosStart = fStartChord.Dot(fromCenter) * fRStartChord * rLength;
  const bool within = WithinSpan(alpha);
  const bool atStart = std::fabs(cosStart - 1) < 1e-12;
  const bool atEnd = std::fabs(cosEnd - 1) < 1e-12;
  if (!atStart && !atEnd && within != fIncreasing) return 0;
  EllipsoidalUnits u;
  vrm::Radians beta;
  ::DistanceAndAzimuth(p, X, u, beta, kSphere);
  // The candidate is on the path's great circle, so its azimuth from p either agrees with theta or
  // is opposite to it. A point 1 radian behind p is reached by going round, after 2π − 1 ≈ 5.28.
  // The negated comparison below also rejects a NaN distance.
  const double delta = Wrapped(theta - beta);
  const double along = std::fabs(delta) > 0.1 ? vrm::twoPi - u : double(u);
  if (!(d >= along)) return 0;
  if (atStart) hitStart = true;
  if (atEnd) hitEnd = true;
  return 1;
}

// The centre and the start together fix the radius, so that is not compared. The middle point is
// not kept: arcs built through different middles can be equal. The comparison is exact.
bool SmallCircle::operator==(const SmallCircle& o) const {
  return fCenter == o.fCenter && fStart == o.fStart && fEnd == o.fEnd && fIncreasing == o.fIncreasing;
}

// Antipodal ends lie on infinitely many great circles, so the one along their meridians is chosen.
// At the poles the longitudes need not be opposite.
SmallCircle SmallCircle::GreatCircle(const Spherical& a, const Spherical& b) {
  const bool antipodal =
      std::fabs(a.phi + b.phi) < 1e-11 &&
      (std::fabs(std::fabs(Wrapped(a.lambda - b.lambda)) - vrm::pi) < 1e-11 ||
       (std::fabs(std::fabs(a.phi) - vrm::piHalf) < 1e-11 && std::fabs(std::fabs(b.phi) - vrm::piHalf) < 1e-11));
  Spherical middle;
  if (antipodal) {
    // Going 90° north from the more southern end: for latitudes 30° at longitude 0 and −30° at
    // 180°, the middle is 60° at 180°.
    middle = Spherical(std::min(a.phi, b.phi) + vrm::piHalf, b.phi < a.phi ? b.lambda : a.lambda, 0);
  } else {
    EllipsoidalUnits d;
    vrm::Radians theta;
    ::DistanceAndAzimuth(a, b, d, theta, kSphere);
    middle = ::CoordinateAt(a, EllipsoidalUnits(d / 2), theta, kSphere);
    middle.height = 0;
  }
  return SmallCircle(a, middle, b);
}

// Goes the shorter way in longitude through the mean latitude, so ends on one parallel give an arc
// of that parallel, not a great circle. From 10° to 350° the start is lifted to 370° and the
// middle falls at 0°. A difference of exactly 180° goes east.
SmallCircle SmallCircle::SimplePath(const Spherical& a, const Spherical& b) {
  double lb = b.lambda;
  while (a.lambda > lb) lb += vrm::twoPi;
  const double la = lb - a.lambda > vrm::pi ? a.lambda + vrm::twoPi : a.lambda;
  return SmallCircle(a, Spherical(0.5 * b.phi + 0.5 * a.phi, Wrapped((lb + la) / 2), 0), b);
}

// The end is lifted strictly above the start, so 170° to −170° uses 190° and passes 180°. Equal
// longitudes go a full turn, with the middle on the opposite meridian.
SmallCircle SmallCircle::EastwardPath(const Spherical& a, const Spherical& b) {
  double lb = b.lambda;
  while (a.lambda >= lb) lb += vrm::twoPi;
  return SmallCircle(a, Spherical(0.5 * b.phi + 0.5 * a.phi, Wrapped((a.lambda + lb) / 2), 0), b);
}

// The mirror of EastwardPath: 170° to −170° passes 0°, and equal longitudes again make a full
// turn.
SmallCircle SmallCircle::WestwardPath(const Spherical& a, const Spherical& b) {
  double lb = b.lambda;
  while (a.lambda <= lb) lb -= vrm::twoPi;
  return SmallCircle(a, Spherical(0.5 * b.phi + 0.5 * a.phi, Wrapped((a.lambda + lb) / 2), 0), b);
}

// Reads the fields in the order WriteSmallCircle writes them and accepts that one version alone.
// Derive must follow, as the chords and geodesics are not stored.
SmallCircle ReadSmallCircle(PersistIStream& is) {
  PersistObjectVersion version;
  is >> version;
  if (version != PersistObjectVersion(kArcVersion)) version.ThrowUnexpected();
  SmallCircle arc;
  is >> arc.fStart >> arc.fEnd >> arc.fCenter >> arc.fStartVector >> arc.fEndVector >> arc.fCenterVector;
  is >> arc.fStartAzimuth >> arc.fEndAzimuth >> arc.fPlaneOffset >> arc.fRadius >> arc.fIncreasing;
  arc.Derive();
  return arc;
}

void WriteSmallCircle(PersistOStream& os, const SmallCircle& arc) {
  os << PersistObjectVersion(kArcVersion) << arc.fStart << arc.fEnd << arc.fCenter << arc.fStartVector
     << arc.fEndVector << arc.fCenterVector << arc.fStartAzimuth << arc.fEndAzimuth << arc.fPlaneOffset
     << arc.fRadius << arc.fIncreasing;
}

// ---- Whole and partial small circles about a centre

SphericalSmallCircle::SphericalSmallCircle(const Spherical& center, EllipsoidalUnits radius,
                                           vrm::Radians startAzimuth, vrm::Radians span)
    : fCenter(center),
      fRadius(radius),
      fStartAzimuth(startAzimuth),
      fSpan(span),
      fCenterGeodesics(NewGeodesicsFromOrigin(center, kSphere)) {
  SetTrigonometry();
}

// The radius and the start azimuth both come from the given point, so t = 0 returns to it.
// SetTrigonometry has to wait until the radius is known.
SphericalSmallCircle::SphericalSmallCircle(const Spherical& center, const Spherical& point, vrm::Radians span)
    : fCenter(center), fStartAzimuth(vrm::Nan), fSpan(span), fCenterGeodesics(NewGeodesicsFromOrigin(center, kSphere)) {
  vrm::Radians azimuth;
  fCenterGeodesics->DistanceAndAzimuth(point, fRadius, azimuth);
  fStartAzimuth = azimuth;
  SetTrigonometry();
}

void SphericalSmallCircle::SetTrigonometry() {
  fSinRadius = std::sin(double(fRadius));
  fCosRadius = std::cos(double(fRadius));
  fSinPhi0 = std::sin(fCenter.phi);
  fCosPhi0 = std::cos(fCenter.phi);
}

Spherical SphericalSmallCircle::CoordinateAt(UnitInterval t) const {
  return fCenterGeodesics->CoordinateAt(fRadius, fStartAzimuth + t * fSpan);
}

Spherical SphericalSmallCircle::CoordinateAt(vrm::Radians azimuth) const {
  return fCenterGeodesics->CoordinateAt(fRadius, azimuth);
}

// With alpha the azimuth from the centre, the meridian condition is a − b·cos(alpha) =
// sin(radius)·sin(alpha). Squaring it gives a quadratic in cos(alpha), whose plus root an even
// selector takes and whose minus root an odd one takes. For a centre on the equator and its own
// meridian, the roots 1 and −1 give latitudes +radius and −radius.
vrm::Latitude SphericalSmallCircle::LatitudeGivenLongitude(vrm::Longitude lambda, int selector) const {
  const double T = std::tan(lambda - fCenter.lambda);
  const double a = T * fCosPhi0 * fCosRadius, b = T * fSinPhi0 * fSinRadius;
  const double e = b * b + fSinRadius * fSinRadius;
  const double r = fSinRadius * std::sqrt(e - a * a);
  const double cosAzimuth = (selector % 2 == 0 ? a * b + r : a * b - r) / e;
  // The root is NaN when the meridian misses the circle: a 30° circle centred on the equator has
  // no point 45° of longitude away.
  if (std::isnan(cosAzimuth)) return vrm::Nan;
  // Of the two azimuths with this cosine, the one whose point lies at the longitude.
  const double alpha = std::acos(std::clamp(cosAzimuth, -1.0, 1.0));
  const Spherical east = fCenterGeodesics->CoordinateAt(fRadius, alpha);
  const Spherical west = fCenterGeodesics->CoordinateAt(fRadius, -alpha);
  const double de = std::fabs(Wrapped(east.lambda - lambda)), dw = std::fabs(Wrapped(west.lambda - lambda));
  return de <= dw ? east.phi : west.phi;
}

vrm::Longitude SphericalSmallCircle::LongitudeGivenLatitude(vrm::Latitude phi, int selector) const {
  // The cosine of the azimuth at which the circle reaches this latitude. A latitude beyond the
  // northern extreme gives more than 1 and is treated as that extreme; an undefined quotient is
  // handled likewise.
  double h = (std::sin(phi) - fSinPhi0 * fCosRadius) / (fCosPhi0 * fSinRadius);
  if (std::isnan(h) || h > 1) h = 1;
  double dLambda = std::atan2(std::sqrt(1 - h * h) * fSinRadius, fCosPhi0 * fCosRadius - fSinPhi0 * fSinRadius * h);
  // The two solutions are symmetric about the centre's meridian; an odd selector takes the western
  // one.
  if (selector % 2 != 0) dLambda = -dLambda;
  return fCenter.lambda + dLambda;
}

EllipsoidalSmallCircle::EllipsoidalSmallCircle(const Spherical& center, EllipsoidalUnits radius,
                                               vrm::Radians startAzimuth, vrm::Radians span, Moduli moduli)
    : fCenter(center),
      fRadius(radius),
      fK(moduli.k),
      fKp(moduli.kp),
      fStartAzimuth(startAzimuth),
      fSpan(span),
      fCenterGeodesics(NewGeodesicsFromOrigin(center, moduli)) {}

// The same construction as on the sphere, but distance and azimuth are measured with the given
// moduli. The start azimuth is NaN until the point supplies it.
EllipsoidalSmallCircle::EllipsoidalSmallCircle(const Spherical& center, const Spherical& point, vrm::Radians span,
                                               Moduli moduli)
    : fCenter(center),
      fK(moduli.k),
      fKp(moduli.kp),
      fStartAzimuth(vrm::Nan),
      fSpan(span),
      fCenterGeodesics(NewGeodesicsFromOrigin(center, moduli)) {
  vrm::Radians azimuth;
  fCenterGeodesics->DistanceAndAzimuth(point, fRadius, azimuth);
  fStartAzimuth = azimuth;
}

Spherical EllipsoidalSmallCircle::CoordinateAt(UnitInterval t) const {
  return fCenterGeodesics->CoordinateAt(fRadius, fStartAzimuth + t * fSpan);
}

Spherical EllipsoidalSmallCircle::CoordinateAt(vrm::Radians azimuth) const {
  return fCenterGeodesics->CoordinateAt(fRadius, azimuth);
}

// A zero modulus k means a sphere, which gets the class with precomputed sines and cosines.
std::shared_ptr<ISmallCircle> NewSmallCircle(const Spherical& center, const Spherical& point, vrm::Radians span,
                                             Moduli moduli) {
  if (moduli.k > 0) return std::make_shared<EllipsoidalSmallCircle>(center, point, span, moduli);
  return std::make_shared<SphericalSmallCircle>(center, point, span);
}

// With span 0, sampling by fraction stays at the given point, while sampling by azimuth still
// reaches the whole circle.
std::shared_ptr<ISmallCircle> NewSmallCircle(const Spherical& center, const Spherical& point, Moduli moduli) {
  return NewSmallCircle(center, point, vrm::Radians(0), moduli);
}

std::shared_ptr<ISmallCircle> NewSmallCircle(const Spherical& center, EllipsoidalUnits radius,
                                             vrm::Radians startAzimuth, vrm::Radians span, Moduli moduli) {
  if (moduli.k > 0) return std::make_shared<EllipsoidalSmallCircle>(center, radius, startAzimuth, span, moduli);
  return std::make_shared<SphericalSmallCircle>(center, radius, startAzimuth, span);
}

std::shared_ptr<ISmallCircle> NewSmallCircle(const Spherical& center, EllipsoidalUnits radius,
                                             vrm::Radians startAzimuth, Moduli moduli) {
  return NewSmallCircle(center, radius, startAzimuth, vrm::Radians(vrm::twoPi), moduli);
}

std::shared_ptr<ISmallCircle> NewSmallCircle(const Spherical& center, EllipsoidalUnits radius, Moduli moduli) {
  return NewSmallCircle(center, radius, vrm::Radians(0), vrm::Radians(vrm::twoPi), moduli);
}
