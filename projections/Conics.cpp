// The conic family: the Tissot, bipolar oblique, Braun stereographic and
// perspective conics (on the sphere), the Albers equal-area, equidistant and
// Lambert conformal conics (each on the sphere and the ellipsoid), and the
// presets "Herschel conformal conic" and "Lambert equal-area conic".
#include "Conics.h"

#include <algorithm>

#include "BoundingPlaneCurves.h"
#include "IPlanePath.h"
#include "ProjectionManager.h"
#include "ThreadStuff.h"

using namespace conics;
using BoundingPlaneCurves::NewMeridian;
using BoundingPlaneCurves::NewParallel;

namespace {

// 2^-51: how far the eastern edge of an outline stays inside the antimeridian.
constexpr double kEdge = 4 * vrm::granularity;

// A preset: a clone of the base's default factory with some parameters set and fixed.
struct PresetSetting {
  // Position in the base's parameter array; degrees holds the value in degrees and is converted to
  // an angle when it is applied.
  unsigned long index;
  double degrees;
};

// Builds a preset by copying the base's default factory and its parameter array, replacing the
// listed latitudes and then prohibiting changes to the indexes in fixed. Because only clones are
// written, the base projection keeps its own defaults.
std::shared_ptr<IProjectionFactory> PresetFactory(const ProjectionDescriptorPtr& base,
                                                  std::initializer_list<PresetSetting> settings,
                                                  std::initializer_list<unsigned long> fixed, const char* name,
                                                  const char* menuName, ProjectionTraitsSet traits,
                                                  std::shared_ptr<const UserPathSpec> boundary) {
  std::shared_ptr<IProjectionFactory> factory = base->DefaultAspect()->Clone();
  std::shared_ptr<ProjectionParameterArray> parameters = factory->GetDefaultParameters()->Clone();
  ProjectionInvariants invariants(*parameters);
  for (const PresetSetting& s : settings) {
    // Each index in settings must name a latitude parameter, as the result of the cast is used
    // without a test. The value is cloned, set and put back in its slot, so the write lands on a
    // fresh object.
    auto value = std::dynamic_pointer_cast<LatitudeParameterValue>((*parameters)[s.index]->Clone());
    value->Set(vrm::Degrees(s.degrees));
    (*parameters)[s.index] = value;
  }
  // A parameter may be set without being fixed: an index that appears only in settings gets a new
  // default that can still be changed.
  for (unsigned long index : fixed) invariants.ProhibitParameter(true, index);
  InitializePreset(*factory, parameters, invariants, AltNames(name), AltNames(menuName), traits, std::move(boundary));
  return factory;
}

}  // namespace

void conics::InitializePreset(IProjectionFactory& factory, std::shared_ptr<ProjectionParameterArray> parameters,
                              const ProjectionInvariants& invariants, ProjectionNameListPtr monikers,
                              ProjectionNameListPtr menuMonikers, ProjectionTraitsSet traits,
                              std::shared_ptr<const UserPathSpec> boundary) {
  // Holding the aspect here keeps it alive while Initialize, which may replace the factory's own,
  // reads the datum through it. Parameters, invariants, names, traits and boundary are new;
  // everything else is handed back from the factory's current state.
  const std::shared_ptr<const Aspect> aspect = factory.GetAspect();
  factory.Initialize(kVersion, aspect->GetProjectionAspect(), *aspect->GetAspectDatum(), std::move(parameters),
                     std::move(monikers), std::move(menuMonikers), invariants, std::move(boundary),
                     factory.DefaultPolicy(), factory.DefaultCenter(), traits, factory.DefaultInterruption(),
                     factory.DefaultPrimeMeridian(), nullptr);
}

// ===========================================================================
// Tissot conic

class TissotConicDescriptor : public ProjectionDescriptor {
 public:
  TissotConicDescriptor()
      : ProjectionDescriptor(kVersion, UTF8String("Tissot conic"), UTF8String("Tissot"), UTF8String(), NewConic(),
                             std::make_shared<AspectList>()) {
    // The two limits are given in degrees and minutes: 24°34' is about 24.57° and 49°25' about
    // 49.42°.
    AddConicAspect<TissotConicEquatorial>(
        AspectsToFill(), DatumModels::Spherical,
        LatitudeParameters({{"Southern latitudinal limit", vrm::DMS(24, 34, 0)},
                            {"Northern latitudinal limit", vrm::DMS(49, 25, 0)}}),
        // The full name leads its synonyms, each with a menu name of its own.
        AltNames("Tissot conic", "Tissot equal-area conic", "périgonale equal-area conic", "optimized Albers"),
        AltNames("Tissot", "Tissot equal-area", "périgonale equal-area", "optimized Albers"),
        ProjectionTraitsSet(ProjectionTraits::IsAuthalic));
  }
};

// ===========================================================================
// Bipolar oblique conic conformal

void conics::SetInfo(std::vector<Info>& ring, vrm::Degrees lat, vrm::Degrees lon, bool& started,
                     vrm::Degrees& firstLat, vrm::Degrees& firstLon, vrm::Degrees& prevLat, vrm::Degrees& prevLon) {
  // The first vertex is only remembered. Each later call adds the segment from the previous vertex
  // to this one, so a closed list of 11 vertices gives 10 segments, in order.
  if (!started) {
    firstLat = lat;
    firstLon = lon;
    started = true;
  } else {
    const Spherical p(prevLat * kDegree, prevLon * kDegree), q(lat * kDegree, lon * kDegree);
    Info info;
    // A modulus of 0 with complement 1 means no eccentricity, so the geodesic is a great circle of
    // the sphere.
    info.geodesic = NewGeodesic(p, q, Moduli(0.0, 1.0));
    info.northernmost = info.geodesic->NorthernmostLatitude();
    info.southernmost = info.geodesic->SouthernmostLatitude();
    info.start = info.geodesic->CoordinateAt(UnitInterval(0.0));
    info.end = info.geodesic->CoordinateAt(UnitInterval(1.0));
    ring.push_back(std::move(info));
    // Returning to the first vertex closes the ring, and the next call starts another. The
    // comparison is exact, so the closing vertex must repeat the first one's numbers.
    if (lat == firstLat && lon == firstLon) started = false;
  }
  prevLat = lat;
  prevLon = lon;
}

namespace {
constexpr double kPoleALongitude = 110 * kDegree;  // added to a longitude: pole A is at 110° W
// Angular distance between the two cone poles. The parallels used below lie 31° and 73° from a
// pole; they add up to 104°, so a point on the line between the poles at 31° from one is at 73°
// from the other.
constexpr double kPoleDistance = 104 * kDegree;
}  // namespace

// Derives the constants of both cones, then the ring, then the pieces that InDomainImpl tests, and
// last the outline. The order matters: later constants use earlier ones, the pieces point into the
// ring, and the outline is drawn through FImpl's constants.
void BipolarOblique::Initialize() {
  Constants& k = fK;
  vrm::SinCos(vrm::Radians(-20 * kDegree), &k.sinPhiA, &k.cosPhiA);
  vrm::SinCos(vrm::Radians(45 * kDegree), &k.sinPhiB, &k.cosPhiB);
  const double cosD = vrm::Cos(vrm::Radians(kPoleDistance)), sinD = vrm::Sin(vrm::Radians(kPoleDistance));
  auto sinDeg = [](double degrees) { return vrm::Sin(vrm::Radians(degrees * kDegree)); };
  auto tanDeg = [](double degrees) { return vrm::Tan(vrm::Radians(degrees * kDegree)); };
  // Pole B lies at 45° N, and its longitude follows from the law of cosines. The cosine of the
  // longitude difference comes to about -0.000116, an angle of about 90.007°, and taking off 110°
  // leaves about 19.993° W.
  k.lambdaB = vrm::Acos((cosD - k.sinPhiA * k.sinPhiB) / (k.cosPhiA * k.cosPhiB)) - kPoleALongitude;
  // Cone constant that gives the circles at 31° and 73° from the pole the same scale; the tangents
  // take half those distances. Here ln(0.5386) / ln(0.3748) is about 0.6306.
  k.n = (vrm::Ln(sinDeg(31)) - vrm::Ln(sinDeg(73))) / (vrm::Ln(tanDeg(15.5)) - vrm::Ln(tanDeg(36.5)));
  auto tanN = [&k, &tanDeg](double degrees) { return vrm::Exp(k.n * vrm::Ln(tanDeg(degrees))); };
  // F0 alone would make the scale exactly 1 at 31° and, by the choice of n, at 73°.
  k.F0 = sinDeg(31) / (k.n * tanN(15.5));
  // Spreads the scale error evenly. With F0 the scale at 52°, midway between the two circles, is
  // about 0.933, so k0 = 2 / 1.933 = 1.0346: the scale becomes 1.0346 on the circles and 0.9654
  // midway, equally far from 1.
  k.k0 = 2 / (1 + k.n * k.F0 * tanN(26) / sinDeg(52));
  k.F = k.k0 * k.F0;
  const double cosLB = vrm::Cos(vrm::Radians(k.lambdaB + kPoleALongitude));
  // Azimuth at each pole of the great circle to the other, about 46.78° at A and 104.43° at B.
  // FImpl measures its cone angles from this line.
  k.alphaAB = vrm::Acos((k.cosPhiA * k.sinPhiB - k.sinPhiA * k.cosPhiB * cosLB) / sinD);
  k.alphaBA = vrm::Acos((k.cosPhiB * k.sinPhiA - k.sinPhiB * k.cosPhiA * cosLB) / sinD);
  k.T = tanN(15.5) + tanN(36.5);
  k.rhoC = 0.5 * k.F * k.T;
  // Distance from A at which the uncorrected radius F * tan^n(z / 2) equals rhoC, about 52.04°.
  // phi0 is then the latitude of the point that far from A on the line to B.
  k.zC = 2 * vrm::Atan(vrm::Exp(vrm::Ln(k.T / 2) / k.n));
  k.phi0 = vrm::Asin(k.sinPhiA * vrm::Cos(vrm::Radians(k.zC)) +
                     k.cosPhiA * vrm::Sin(vrm::Radians(k.zC)) * vrm::Cos(vrm::Radians(k.alphaAB)));
  // Clairaut's relation along the line from A to B: cos(phi) * sin(azimuth) stays constant, so
  // beta is the azimuth of that line at phi0. FImpl turns the plane axes by it.
  k.beta = vrm::Asin(k.cosPhiA * vrm::Sin(vrm::Radians(k.alphaAB)) / vrm::Cos(vrm::Radians(k.phi0)));
  vrm::SinCos(vrm::Radians(k.beta), &k.sinBeta, &k.cosBeta);

  // The ring around the Americas; the last vertex closes it.
  static constexpr double kVertices[11][2] = {{60, -15}, {0, -30},   {-60, -20}, {-60, -90}, {-5, -105}, {15, -160},
                                              {50, 170}, {89, 170},  {89, -90},  {89, -15},  {60, -15}};
  // Clearing the ring and the flag lets a repeated Initialize start from nothing instead of
  // appending to the former ring.
  fRing.clear();
  fStarted = false;
  for (const auto& v : kVertices) SetInfo(fRing, v[0], v[1], fStarted, fFirstLat, fFirstLon, fPrevLat, fPrevLon);
  // Each segment between its exact vertices (neighbours share them), split at a
  // latitude extreme between its ends.
  fPieces.clear();
  // Segment i runs from vertex i to vertex i + 1, which holds because SetInfo adds one segment for
  // each vertex after the first. Pieces keep plain pointers to geodesics held by fRing, so the
  // ring must not be rebuilt without rebuilding the pieces.
  for (size_t i = 0; i < fRing.size(); ++i) {
    const conics::Info& r = fRing[i];
    const IGeodesic* g = r.geodesic.get();
    const Spherical from(kVertices[i][0] * kDegree, kVertices[i][1] * kDegree),
        to(kVertices[i + 1][0] * kDegree, kVertices[i + 1][1] * kDegree);
    constexpr double kTolerance = 1e-12;
    double extreme = NAN;
    // The tolerance keeps rounding in the computed extremes from splitting a segment that merely
    // ends at its highest or lowest point. A real case is 89° N from 170° E to 90° W, where the
    // great circle climbs nearer the pole than either end. After the split, latitude runs one way
    // along each piece, so a parallel meets it at most once.
    if (r.northernmost > std::max(from.phi, to.phi) + kTolerance) extreme = r.northernmost;
    if (r.southernmost < std::min(from.phi, to.phi) - kTolerance) extreme = r.southernmost;
    if (std::isnan(extreme)) {
      fPieces.push_back(Piece{g, from, to});
    } else {
      // At the extreme the great circle only touches the parallel, its two crossings fall
      // together, and solution 0 is enough.
      const Spherical vertex(extreme, g->LongitudeGivenLatitude(vrm::Latitude(extreme), 0));
      fPieces.push_back(Piece{g, from, vertex});
      fPieces.push_back(Piece{g, vertex, to});
    }
  }
  SetBoundariesImpl();
}

namespace {

// Tan of two angles in [-pi/2, pi/2] side by side: one sine-cosine pair and one division, with
// Tan's bits (below pi/2 SinCos neither reduces nor folds, and Tan is its quotient). Within 0.05
// of pi/2, where Tan takes its series, the calls.
inline void TanPair(double a, double b, double* tanA, double* tanB) {
  // Written as a negated test so that a NaN angle also takes the separate calls.
  if (!(vrm::piHalf - std::fabs(a) >= 0.05 && vrm::piHalf - std::fabs(b) >= 0.05)) {
    *tanA = vrm::Tan(vrm::Radians(a));
    *tanB = vrm::Tan(vrm::Radians(b));
    return;
  }
  double sa, ca, sb, cb, q[2];
  vrm::SinCosPair(vrm::Radians(a), vrm::Radians(b), &sa, &ca, &sb, &cb);
  // _mm_set_pd takes the high lane first, so a's quotient lands in q[0] and b's in q[1].
  _mm_storeu_pd(q, _mm_div_pd(_mm_set_pd(sb, sa), _mm_set_pd(cb, ca)));
  *tanA = q[0];
  *tanB = q[1];
}

}  // namespace

// Both cones' radii need tan^n of half the distance z from their pole and of half its
// complement to the poles' distance: the two tangents come in one pass. Both poles' azimuths
// and distances are taken side by side and the cone picked after, without a branch; the cone
// about pole B is the one about A with t and the ordinate negated, which is exact.
[[gnu::flatten]] Vector2 BipolarOblique::FImpl(const SphericalCycle& p) const {
  const Constants& k = fK;
  // WrapLongitude keeps a longitude within [-pi, pi] as it is: the call only beyond.
  const double lambda = p.lambda < -vrm::pi || p.lambda > vrm::pi ? WrapLongitude(p.lambda) : p.lambda;
  double sinPhi, cosPhi, sinDl, cosDl, sinA, cosA;
  // The longitude difference is taken westward from B's meridian and, on the next line, eastward
  // from A's. The azimuths azB and azA are therefore counted in opposite senses from north.
  vrm::SinCosPair(vrm::Radians(p.phi), vrm::Radians(k.lambdaB - lambda), &sinPhi, &cosPhi, &sinDl, &cosDl);
  vrm::SinCosInline<true>(vrm::Radians(lambda + kPoleALongitude), &sinA, &cosA);
  // Both arguments of each arctangent below are divided by cosPhi, which is not negative for a
  // latitude, so the quadrant of the azimuth is unchanged.
  const double tanPhi = sinPhi / cosPhi;
  double azB, zB, azA, zA;
  vrm::Atan2AndAcos(sinDl, k.cosPhiB * tanPhi - k.sinPhiB * cosDl, sinPhi * k.sinPhiB + cosPhi * k.cosPhiB * cosDl, &azB,
                    &zB);
  vrm::Atan2AndAcos(sinA, k.cosPhiA * tanPhi - k.sinPhiA * cosA, k.sinPhiA * sinPhi + k.cosPhiA * cosPhi * cosA, &azA,
                    &zA);
  // Pole B's azimuth picks the cone.
  const bool aboutA = azB > k.alphaBA;
  const double z = aboutA ? zA : zB;
  // Cone angle measured from the line joining the poles, zero on that line. The minus sign for B
  // lets the radius correction below use kk + t for both cones; the sign is taken back before st
  // and ct are formed.
  const double t = aboutA ? k.n * (k.alphaAB - azA) : -(k.n * (k.alphaBA - azB));
  double t0, t1;
  // On the line between the poles, z and 104° - z are the distances to the two of them.
  TanPair(z / 2, (kPoleDistance - z) / 2, &t0, &t1);
  const double tz = vrm::Exp(k.n * vrm::Ln(t0)), tFar = vrm::Exp(k.n * vrm::Ln(t1));
  double rho = k.F * tz;
  // The sum of the two powers equals T at z = 31° and at z = 73° and is smaller elsewhere, so kk
  // is zero at those distances. At z = 52° both powers are about 0.6359, the ratio is 0.99946 and
  // kk is about 1.9°.
  const double kk = vrm::AcosInline((tz + tFar) / k.T);
  // Only a narrow band along the line between the poles, where |t| is below kk, has its radius
  // enlarged. This is the strip where the two cones have to be fitted to each other; outside it
  // the plain conic radius stands.
  if (kk > std::fabs(t)) rho /= vrm::Cos(vrm::Radians(kk + t));
  double st, ct;
  vrm::SinCosInline(vrm::Radians(aboutA ? t : -t), &st, &ct);
  // rhoC is taken off the radius so that both cones share one origin between the poles, with B's
  // ordinate mirrored. The last line then rotates the common axes by beta.
  const double xp = rho * st, ypA = k.rhoC - rho * ct, yp = aboutA ? ypA : -ypA;
  return Vector2(-xp * k.cosBeta - yp * k.sinBeta, xp * k.sinBeta - yp * k.cosBeta);
}

// Longitude at which a piece meets the parallel phi, which must lie within the piece's latitudes.
// The ends are answered from the stored vertices, so two neighbouring pieces give the identical
// longitude at a shared vertex.
double BipolarOblique::Crossing(const Piece& piece, double phi) {
  if (phi == piece.from.phi) return piece.from.lambda;
  if (phi == piece.to.phi) return piece.to.lambda;
  // Of the great circle's two crossings, the one on the piece (or the nearer).
  auto offPiece = [&piece](double lambda) {
    if (IsBetweenLongitude(piece.from.lambda, lambda, piece.to.lambda)) return 0.0;
    return std::min(std::fabs(WrapLongitude(lambda - piece.from.lambda)),
                    std::fabs(WrapLongitude(lambda - piece.to.lambda)));
  };
  const double first = piece.geodesic->LongitudeGivenLatitude(vrm::Latitude(phi), 0);
  const double second = piece.geodesic->LongitudeGivenLatitude(vrm::Latitude(phi), 1);
  // A crossing on the piece scores 0. If rounding puts both slightly off it, the smaller distance
  // to an end decides, and a tie goes to the first.
  return offPiece(first) <= offPiece(second) ? first : second;
}

// A ray along the parallel, east from the point to a meridian that the ring never
// reaches, crosses the ring an odd number of times from inside. Each piece counts
// for the latitudes in [lower end, upper end): a ring vertex on the parallel counts
// once where the ring passes through it and twice or not at all where it turns back.
bool BipolarOblique::InDomainImpl(const SphericalCycle& p) const {
  // Worked case: from 20° N, 90° W the ray to 80° E spans 170°. It meets the ring's eastern side
  // near 27° W, 63° away, while the western side is nearly 290° away going east and is not
  // counted. One crossing is odd, so the point is inside.
  constexpr double kOutside = 80 * kDegree;
  const double phi = p.phi, lambda = WrapLongitude(p.lambda);
  auto eastOf = [lambda](double x) {
    // fmod keeps the sign of its first argument, so a negative remainder gets a full turn added
    // and the result is an eastward distance from 0 up to 360°.
    const double d = std::fmod(x - lambda, vrm::twoPi);
    return d < 0 ? d + vrm::twoPi : d;
  };
  const double reach = eastOf(kOutside);
  int count = 0;
  for (const Piece& piece : fPieces) {
    const double lower = std::min(piece.from.phi, piece.to.phi), upper = std::max(piece.from.phi, piece.to.phi);
    // A NaN latitude fails this test for each piece, which leaves the count at zero and the answer
    // false.
    if (!(lower <= phi && phi < upper)) continue;
    const double x = Crossing(piece, phi);
    // A point exactly on a crossing counts as inside, whatever the parity.
    if (x == lambda) return true;
    if (eastOf(x) < reach) ++count;
  }
  return count % 2 == 1;
}

// The outline follows the ring's whole segments, not the split pieces, since a great circle can be
// drawn through its extreme without a break.
void BipolarOblique::SetBoundariesImpl() {
  std::vector<BoundingPlaneCurves::CurvePtr> curves;
  for (const conics::Info& r : fRing)
    curves.push_back(BoundingPlaneCurves::NewGreatCirclePath(this, SphericalCycle(r.start, 0), SphericalCycle(r.end, 0)));
  SetBounds(OutlinePath(curves));
}

class BipolarObliqueDescriptor : public ProjectionDescriptor {
 public:
  BipolarObliqueDescriptor()
      : ProjectionDescriptor(kVersion, UTF8String("bipolar oblique conic conformal"),
                             UTF8String("bipolar oblique conformal"), UTF8String(), NewConic(),
                             std::make_shared<AspectList>()) {
    // Poles, cone constants and ring are all built into the class, so the aspect is a custom one
    // with an empty parameter array.
    AddAspect<BipolarOblique>(AspectsToFill(), Aspect::ProjectionAspects::Custom, AspectDatum(DatumModels::Spherical),
                              std::make_shared<ProjectionParameterArray>(), AltNames("bipolar oblique conic conformal"),
                              AltNames("bipolar oblique conformal"), std::make_shared<GlobalUserPathSpec>(),
                              ProjectionCenter(vrm::DegreesLatitude(vrm::DMS(17, 14, 50.9201)),
                                               vrm::DegreesLongitude(vrm::DMS(-73, 2, 11.7341)), vrm::Degrees(0)),
                              ProjectionTraitsSet(ProjectionTraits::IsConformal), IInterruption::NewNil(), 0,
                              vrm::Longitude(0), nullptr);
  }
};

// ===========================================================================
// Braun stereographic conic

SphericalCycle BraunConicEquatorial::InverseStart(const Vector2& p) const {
  // Inverts the cone in closed form, with the apex at the plane's origin and the central meridian
  // running down from it. The angle at the apex is half the longitude: (1, -1) lies 45° round,
  // hence at 90° E. A point above the apex gives a longitude beyond ±180°, which is returned
  // unwrapped.
  const double rho = std::hypot(p.x, p.y);
  if (!std::isfinite(rho)) return SphericalCycle();
  // The apex is the pole, at every longitude: the central meridian's.
  const double lambda = rho == 0 ? 0 : 2 * std::atan2(p.x, -p.y);
  // The tolerance passed to the clamp is 8 * 2^-53 = 2^-50 radians. A NaN from it is treated like
  // a radius that is not finite: a default cycle is returned.
  const double phi =
      ClampedWithin(2 * std::atan(fTanApex - rho / 1.5) - fTangentLatitude, kHalfPi, 8 * vrm::granularity);
  if (std::isnan(phi)) return SphericalCycle();
  return SphericalCycle(phi, lambda, 0, 0);
}

void BraunConicEquatorial::SetBoundariesImpl() {
  // The north pole is the apex, a single point, so the two meridians meet there and only the south
  // pole needs a parallel to close the outline.
  const double east = vrm::pi - kEdge;
  SetBounds(OutlinePath({NewMeridian(this, -vrm::pi, -kHalfPi, kHalfPi), NewMeridian(this, east, kHalfPi, -kHalfPi),
                        NewParallel(this, -kHalfPi, east, -vrm::pi, BoundingPlaneCurves::West)}));
}

class BraunConicDescriptor : public ProjectionDescriptor {
 public:
  BraunConicDescriptor()
      : ProjectionDescriptor(kVersion, UTF8String("Braun stereographic conic"), UTF8String("Braun"), UTF8String(),
                             NewConic(), std::make_shared<AspectList>()) {
    AddConicAspect<BraunConicEquatorial>(AspectsToFill(), DatumModels::Spherical,
                                         std::make_shared<ProjectionParameterArray>(),
                                         AltNames("Braun stereographic conic"), AltNames("Braun"),
                                         ProjectionTraitsSet());
  }
};

// ===========================================================================
// Perspective conic

void PerspectiveConicEquatorial::Initialize() {
  // Chooses between a cone about the mean of the two parallels and, when they are opposite and the
  // mean is 0, a cylinder. For origin 40° and parallels 20° and 60°, phiC is 40°, fN is 0.6428,
  // fCot is 1.1918, fCosDelta is cos 20° = 0.9397 and fRho0 is 1.1199.
  const ConicParallels p = ReadParallels(*this);
  fPhiC = (p.phi1 + p.phi2) / 2;
  fCone = fPhiC != 0;
  if (fCone) {
    fN = vrm::Sin(vrm::Radians(fPhiC));
    fCot = 1 / vrm::Tan(vrm::Radians(fPhiC));
    fCosDelta = vrm::Cos(vrm::Radians((p.phi2 - p.phi1) / 2));
    fRho0 = (fCot - vrm::Tan(vrm::Radians(p.phi0 - fPhiC))) * fCosDelta;
    // Reciprocals are checked along with the values because FImpl divides by them: a constant can
    // be finite and still too small to divide by.
    RequireFinite({fN, 1 / fN, fCot, fCosDelta, fRho0});
  } else {
    fN = 0;
    // At phi1 the scale must be true both ways. x is scaled by cos(phi1) and y by cos²(phi1),
    // written as 1 / (1 + tan²): for 30° these are 0.866 and 0.75.
    fXScale = vrm::Cos(vrm::Radians(p.phi1));
    const double t = vrm::Tan(vrm::Radians(p.phi1));
    fYScale = 1 / (t * t + 1);
    // The latitude of origin lies at y = 0, as in the cone.
    fRho0 = fYScale * vrm::Tan(vrm::Radians(p.phi0));
    RequireFinite({fXScale, 1 / fXScale, fYScale, 1 / fYScale, fRho0});
  }
  // Beyond 90° from the central latitude nothing has an image.
  const double limit = std::fabs(fPhiC) - kHalfPi;
  // fL is stated for a northern cone and mirrored for a southern one. A central latitude of 60°
  // gives -30°; one of 40° would give -50° and is held at -40°, as is the cylinder.
  fL = std::isnan(limit) ? -40 * kDegree : std::max(limit, -40 * kDegree);
  SetBoundariesImpl();
}

// Inverse mapping: undoes rho = (cot(phiC) - tan(phi - phiC)) * cosDelta, or the cylinder's two
// scales. The origin of the plane gives back the latitude of origin; with the 40° example rho /
// cosDelta equals fCot, the offset is 0 and phi is 40°.
SphericalCycle PerspectiveConicEquatorial::FImpl(const Vector2& p) const {
  double phi, lambda;
  if (fCone) {
    const double dy = fRho0 - p.y;
    // A southern cone has negative fN and negative radii. Giving rho that sign, and flipping both
    // arctangent arguments to match, lets one formula serve both hemispheres.
    const double rho = std::copysign(std::sqrt(p.x * p.x + dy * dy), fN);
    // Both arctangents in one pass.
    double theta, offset;
    vrm::Atan2AndAtan(fN > 0 ? p.x : -p.x, fN > 0 ? dy : -dy, fCot - rho / fCosDelta, &theta, &offset);
    lambda = theta / fN;
    phi = offset + fPhiC;
  } else {
    lambda = p.x / fXScale;
    phi = vrm::Atan((p.y + fRho0) / fYScale);
  }
  // The negated range test also catches a NaN latitude. A rejected point comes back as NaN in both
  // coordinates.
  if (!(phi >= -kHalfPi && phi <= kHalfPi) || std::isnan(lambda)) return SphericalCycle(NAN, NAN);
  return SphericalCycle(phi, lambda);
}

// The cone reaches its apex pole as a point and stops just inside the limiting
// latitude; the cylinder runs between the limit and its mirror.
void PerspectiveConicEquatorial::SetBoundariesImpl() {
  // The three outlines run the same way round, clockwise with north up. Reordering the curves or
  // swapping their ends must keep that sense and leave each curve starting where the previous one
  // ends.
  const double east = vrm::pi - kEdge;
  if (!fCone) {
    const double north = -fL, south = fL, edge = vrm::pi - kOutlineEdge;
    SetBounds(OutlinePath({NewMeridian(this, -vrm::pi, south, north),
                          NewParallel(this, north, -vrm::pi, edge, BoundingPlaneCurves::East),
                          NewMeridian(this, edge, north, south),
                          NewParallel(this, south, edge, -vrm::pi, BoundingPlaneCurves::West)}));
  } else if (fN > 0) {
    const double limit = fL + kEdge;
    SetBounds(OutlinePath({NewMeridian(this, -vrm::pi, limit, kHalfPi), NewMeridian(this, east, kHalfPi, limit),
                          NewParallel(this, limit, east, -vrm::pi, BoundingPlaneCurves::West)}));
  } else {
    const double limit = -fL - kEdge;
    SetBounds(OutlinePath({NewMeridian(this, east, limit, -kHalfPi), NewMeridian(this, -vrm::pi, -kHalfPi, limit),
                          NewParallel(this, limit, -vrm::pi, east, BoundingPlaneCurves::East)}));
  }
}

class PerspectiveConicDescriptor : public ProjectionDescriptor {
 public:
  PerspectiveConicDescriptor()
      : ProjectionDescriptor(kVersion, UTF8String("perspective conic"), UTF8String("perspective"), UTF8String(),
                             NewConic(), std::make_shared<AspectList>()) {
    // The default boundary is a cap of 100° about the north pole, reaching 10° S.
    AddConicAspect<PerspectiveConicEquatorial>(
        AspectsToFill(), DatumModels::Spherical, ConicParameters(40, 20, 60), AltNames("perspective conic"),
        AltNames("perspective"), ProjectionTraitsSet(ProjectionTraits::HasInverse), IInterruption::NewNil(),
        std::make_shared<SmallCircleUserPathSpec>(SphericalDegrees(90, 0), vrm::Degrees(100)));
  }
};

// ===========================================================================
// Lambert conformal conic

PlanePathListPtr ConformalBoundary(const ForwardTransformation* f, double n, vrm::Latitude& lower,
                                   vrm::Latitude& upper) {
  // Builds the outline and hands the latitude limits back through lower and upper. The eps of
  // 2^-48 moves only the drawn curves; the returned limits do not include it.
  constexpr double eps = 3.552713678800501e-15;
  const double east = vrm::pi - eps;
  if (n < 0) {
    // On a conformal cone the pole opposite the apex goes to infinity, so the map stops 1e-5
    // radians short of it.
    upper = kHalfPi - 1e-5;
    // As n nears 0 the cone approaches a cylinder and the apex pole recedes to infinity too, so
    // its margin grows smoothly: nothing at n = -0.2, 2.5e-6 at n = -0.1 and the full 1e-5 toward
    // n = 0.
    lower = n > -0.2 ? -kHalfPi + 1e-5 * (1 + 5 * n) * (1 + 5 * n) : -kHalfPi;
    return OutlinePath({NewMeridian(f, -vrm::pi, lower + eps, upper),
                        NewParallel(f, upper, -vrm::pi, east, BoundingPlaneCurves::East),
                        NewMeridian(f, east, upper, lower + eps),
                        NewParallel(f, lower + eps, east, -vrm::pi, BoundingPlaneCurves::West)});
  }
  lower = -kHalfPi + 1e-5;
  // Mirror of the case above for a northern apex; n = 0 also comes here and gets the full margin
  // at both poles.
  upper = n < 0.2 ? kHalfPi - 1e-5 * (1 - 5 * n) * (1 - 5 * n) : kHalfPi;
  return OutlinePath({NewMeridian(f, -vrm::pi, lower, upper - eps),
                      NewParallel(f, upper - eps, -vrm::pi, east, BoundingPlaneCurves::East),
                      NewMeridian(f, east, upper - eps, lower),
                      NewParallel(f, lower, east, -vrm::pi, BoundingPlaneCurves::West)});
}

namespace {
// Its own defaults, centred on (0, 0).
std::shared_ptr<IProjection> NewDelegate(const ProjectionFactoryPtr& factory, std::shared_ptr<const Datum> datum) {
  const std::shared_ptr<IProjectionFactory> copy = factory->Clone();
  return copy->New(std::move(datum), OriginCenter(), OriginCenter(), copy->GetDefaultParameters()->Clone());
}
}  // namespace

// Sets up either a scaled Mercator delegate or a cone, and the boundaries last because they depend
// on which it was and on n.
void LambertEquatorial::Initialize() {
  const ConicParallels p = ReadParallels(*this);
  // Parallels at 30° and -30° would give n = 0, and f contains 1 / n. The cylindric case therefore
  // goes to Mercator, scaled by cos(phi1) so that the scale is true at phi1.
  if (p.Cylindric()) {
    const ProjectionDescriptorPtr mercator = GetProjectionByName(UTF8String("Mercator"));
    SetMercator(NewDelegate(mercator->DefaultAspect(), Const().datum), vrm::Cos(vrm::Radians(p.phi1)), p.phi0);
  } else {
    auto tanHalf = [](double phi) { return vrm::Tan(vrm::Radians(vrm::pi / 4 + phi / 2)); };
    // With one parallel the quotient of logarithms would be 0 / 0, and its limit sin(phi1) is
    // used. For 30° and 60° it is 0.5493 / 0.7677, about 0.7156.
    const double n = p.Tangent() ? vrm::Sin(vrm::Radians(p.phi1))
                                 : vrm::Ln(vrm::Cos(vrm::Radians(p.phi1)) / vrm::Cos(vrm::Radians(p.phi2))) /
                                       vrm::Ln(tanHalf(p.phi2) / tanHalf(p.phi1));
    // f makes the scale true at phi1, and the third argument of SetCone is the radius at the
    // latitude of origin. With 30° and 60° f is about 1.793; an origin at the equator has tanHalf
    // = 1 and so the same radius.
    const double f = vrm::Cos(vrm::Radians(p.phi1)) * vrm::Power(tanHalf(p.phi1), n) * (1 / n);
    SetCone(n, f, f / vrm::Power(tanHalf(p.phi0), n));
  }
  SetBoundariesImpl();
}

// The moduli and the conformal latitude are stored first, ready for the constants below and for
// FImpl. The steps then follow the sphere's, with m in place of the cosine and LnT in place of the
// logarithm of the half-angle tangent.
void LambertEllipsoidalEquatorial::Initialize(const Moduli& moduli) {
  fModuli = moduli;
  fConformal = ConformalLatitude(moduli);
  const ConicParallels p = ReadParallels(*this);
  const double e = fModuli.k;
  // Radius of the parallel at phi in units of the equatorial radius; with e = 0 it is the plain
  // cosine.
  auto m = [e](double phi) {
    const double es = e * vrm::Sin(vrm::Radians(phi));
    return vrm::Cos(vrm::Radians(phi)) / std::sqrt(1 - es * es);
  };
  if (p.Cylindric()) {
    const ProjectionDescriptorPtr mercator = GetProjectionByName(UTF8String("ellipsoidal Mercator"));
    // The delegate has to match this projection's datum, so the aspect is looked up, not taken as
    // the default. Finding none is an error, not a reason to fall back on the sphere.
    const ProjectionFactoryPtr factory = mercator->Aspects()->MatchAspect(
        OriginCenter(), *Const().datum, AuxiliaryLatitudes::None, IProjection::Version(IProjection::kBaseVersion));
    if (!factory) throw ProjectionError(ProjectionError::eMissingDependentProjection);
    const double s1 = vrm::Sin(vrm::Radians(p.phi1));
    SetMercator(NewDelegate(factory, Const().datum),
                vrm::Cos(vrm::Radians(p.phi1)) / std::sqrt(1 - Const().datum->ESquared() * s1 * s1), p.phi0);
  } else {
    const double n = p.Tangent() ? vrm::Sin(vrm::Radians(p.phi1))
                                 : (vrm::Ln(m(p.phi1)) - vrm::Ln(m(p.phi2))) / (LnT(p.phi1) - LnT(p.phi2));
    const double f = m(p.phi1) / (n * vrm::Exp(n * LnT(p.phi1)));
    SetCone(n, f, f * vrm::Exp(n * LnT(p.phi0)));
  }
  SetBoundariesImpl();
}

// Inverse mapping: the plane point becomes an angle and a radius about the apex, the radius
// becomes t, and t becomes a latitude by series or by root finding. The longitude is theta / n in
// either case.
SphericalCycle LambertEllipsoidalEquatorial::FImpl(const Vector2& p) const {
  if (std::isnan(p.x) || std::isnan(p.y)) return SphericalCycle(NAN, NAN);
  if (fDelegate) return MercatorInverse(p);
  double theta, r;
  ConePolar(p, &theta, &r);
  const double t = vrm::Power(r, fNInv);
  // This is the conformal latitude, which on a sphere would be the answer; for a slightly
  // flattened ellipsoid it is a close first guess. A radius giving t = 1 yields 0, the equator.
  const double guess = kHalfPi - 2 * vrm::Atan(t);
  // The conformal latitude is pi/2 - 2 atan t = 2 atan((1 - t) / (1 + t)), so written without
  // rounding at the scale of pi/2: where its series serves and the answer lies on the map, the
  // series is the root. Off the map the root finder's bracket and residual decide.
  if (fConformal.UsesSeries()) {
    const double phi = fConformal.From(2 * vrm::Atan((1 - t) / (1 + t)));
    if (fN > 0 ? phi >= fLower && phi <= kHalfPi : phi >= -kHalfPi && phi <= fUpper)
      return SphericalCycle(phi, theta * fNInv);
  }
  // The bracket runs from the map's limit near the far pole to the apex pole, so the search never
  // enters the strip next to the pole at infinity.
  const LambertPhiIter f(fModuli.k, t);
  const double phi = fN > 0 ? Root(fLower, guess, kHalfPi, 1e-11, f, NAN, NAN)
                            : Root(-kHalfPi, guess, fUpper, 1e-11, f, NAN, NAN);
  // Off the map Root answers its best guess: it counts only with a small residual.
  if (!(std::fabs(f(phi)) <= 1e-9)) return SphericalCycle(NAN, NAN);
  return SphericalCycle(phi, theta * fNInv);
}

class LambertDescriptor : public ProjectionDescriptor {
 public:
  LambertDescriptor()
      : ProjectionDescriptor(kVersion, UTF8String("Lambert conformal conic"), UTF8String("Lambert conformal"),
                             UTF8String(), NewConic(), std::make_shared<AspectList>()) {
    const ProjectionTraitsSet traits = ProjectionTraitsSet(ProjectionTraits::HasInverse) | ProjectionTraits::IsConformal;
    // Caps 120° about the north pole, down to 30° S. Each call makes a new object, so the two
    // aspects do not share one.
    auto cap = [] { return std::make_shared<SmallCircleUserPathSpec>(SphericalDegrees(90, 0), vrm::Degrees(120)); };
    AddConicAspect<LambertEquatorial>(AspectsToFill(), DatumModels::Spherical, ConicParameters(0, 30, 60),
                                      AltNames("Lambert conformal conic", "Harding", "conical orthomorphic"),
                                      AltNames("Lambert conformal", "Harding", "conical orthomorphic"), traits, IInterruption::NewNil(), cap());
    AddConicAspect<LambertEllipsoidalEquatorial>(
        AspectsToFill(), DatumModels::Ellipsoidal, ConicParameters(0, 30, 60),
        AltNames("ellipsoidal Lambert conformal conic", "Gauss conformal conic", "Boole"),
        AltNames("ellipsoidal Lambert conformal", "Gauss", "Boole"), traits, IInterruption::NewNil(), cap());
  }
};

class HerschelDescriptor : public SpecializationDescriptor {
 public:
  HerschelDescriptor(const ProjectionDescriptorPtr& parent, ProjectionFactoryPtr factory)
      : SpecializationDescriptor(kVersion, UTF8String("Herschel conformal conic"), UTF8String("Herschel"), UTF8String(),
                                 parent, std::move(factory)) {}
};

// Lambert conformal with both parallels at asin(1/3), about 19.47°. Equal parallels make n the
// sine of that latitude, 1/3, so the full circle of longitudes fans out over 120°.
ProjectionDescriptorPtr GetHerschelConic() {
  const ProjectionDescriptorPtr base = GetProjectionByName(UTF8String("Lambert conformal conic"));
  // The factor is 180 / pi: PresetFactory expects degrees, while the arcsine is in radians.
  const double v = vrm::Asin(1.0 / 3) * 57.29577951308232;
  // Only the two parallels, indexes 1 and 2, are fixed; the latitude of origin starts at the same
  // value but stays adjustable.
  auto factory = PresetFactory(base, {{0, v}, {1, v}, {2, v}}, {1, 2}, "Herschel conformal conic", "Herschel",
                               ProjectionTraitsSet(ProjectionTraits::IsConformal),
                               std::make_shared<SmallCircleUserPathSpec>(SphericalDegrees(90, 0), vrm::Degrees(165)));
  return std::make_shared<HerschelDescriptor>(base, std::move(factory));
}

class EquidistantConicDescriptor : public ProjectionDescriptor {
 public:
  EquidistantConicDescriptor()
      : ProjectionDescriptor(kVersion, UTF8String("equidistant conic"), UTF8String("equidistant"), UTF8String(),
                             NewConic(), std::make_shared<AspectList>()) {
    // The sphere and the ellipsoid have different default parallels: 20° and 60° here, 32.5° and
    // 47.5° below.
    AddConicAspect<EquidistantConicEquatorial>(AspectsToFill(), DatumModels::Spherical, ConicParameters(0, 20, 60),
                                               AltNames("equidistant conic", "simple conic"),
                                               AltNames("equidistant", "simple conic"),
                                               ProjectionTraitsSet(ProjectionTraits::IsEquidistant));
    AddConicAspect<EllipsoidalEquidistantConicEquatorial>(
        AspectsToFill(), DatumModels::Ellipsoidal, ConicParameters(0, 32.5, 47.5), AltNames("equidistant conic"),
        AltNames("equidistant"), ProjectionTraitsSet(ProjectionTraits::IsEquidistant));
  }
};

// The latitude whose authalic function is q, Newton's iteration on q(phi) (Snyder's) from
// asin(q / 2), which lies below the root, so that the steps never overshoot; beyond the poles'
// q nothing.
namespace {
// In radians, about 85.9°: nearer the poles than that, the iteration starts from asin(q / 2).
constexpr double kAuthalicSeriesStartBound = 1.5;
}  // namespace

// Inverse mapping: recovers the longitude and q from the plane, then solves q for the latitude.
// The tests run from cheap to costly, and points beyond a pole or at one are settled before the
// iteration, whose divisor contains the cosine of the latitude.
SphericalCycle EllipsoidalAlbersEquatorial::FImpl(const Vector2& p) const {
  double q, lambda;
  if (fCone) {
    const double dy = fRho0 - p.y;
    lambda = (fN > 0 ? vrm::Atan2(p.x, dy) : vrm::Atan2(-p.x, -dy)) * fNInv;
    q = (fC - fN * fN * (p.x * p.x + dy * dy)) * fNInv;
  } else {
    lambda = p.x * fNInv;
    // On the cylinder fN is the x scale and 1 / fN the y scale, which is what keeps areas true.
    q = 2 * fN * (p.y + fRho0);
  }
  const double qp = fQp;
  // A relative excess of up to 1e-12 over the poles' q is taken as rounding and becomes the pole
  // itself on the next line; anything larger, or a NaN, has no latitude.
  if (!(std::fabs(q) <= qp * (1 + 1e-12)) || std::isnan(lambda)) return SphericalCycle(NAN, NAN);
  if (std::fabs(q) >= qp) return SphericalCycle(std::copysign(kHalfPi, q), lambda);
  const double e2 = fModuli.k * fModuli.k, kp2 = fModuli.kp * fModuli.kp;
  // On the sphere q is 2 sin(phi), so no iteration is needed: q = 1 gives 30°.
  if (e2 == 0) return SphericalCycle(vrm::Asin(q / 2), lambda);
  // From the authalic latitude's series where it serves, the iteration ends in a step. Near the
  // poles the ratio's arcsine is ill-conditioned: the former start serves there.
  const double beta = fAuthalic.UsesSeries() ? double(vrm::Asin(q / qp)) : vrm::Nan;
  // When the series is not in use beta is NaN, the comparison is false and the arcsine start is
  // taken. Its argument stays in range because the poles' q never exceeds 2.
  double phi = std::fabs(beta) <= kAuthalicSeriesStartBound ? double(fAuthalic.From(beta)) : double(vrm::Asin(q / 2));
  // The cap of 64 steps ensures an end even if rounding keeps the step from falling below 1e-15.
  for (int i = 0; i < 64; ++i) {
    double s, c;
    vrm::SinCosLatitude(vrm::Radians(phi), &s, &c);
    // The derivative of q is 2 * kp2 * c / w², so the step below is the remaining difference in q
    // divided by that slope.
    const double w = 1 - e2 * s * s;
    // calcq's q, from this sine.
    const double step = (q - QOfSine(s)) * w * w / (2 * kp2 * c);
    // A zero cosine at a pole makes the step infinite or NaN; leaving here keeps the last usable
    // latitude.
    if (!std::isfinite(step)) break;
    phi = std::clamp(phi + step, -kHalfPi, kHalfPi);
    if (std::fabs(step) <= 1e-15) break;
  }
  return SphericalCycle(phi, lambda);
}

class AlbersDescriptor : public ProjectionDescriptor {
 public:
  AlbersDescriptor()
      : ProjectionDescriptor(kVersion, UTF8String("Albers equal-area conic"), UTF8String("Albers"), UTF8String(),
                             NewConic(), std::make_shared<AspectList>()) {
    AddConicAspect<AlbersEquatorial>(AspectsToFill(), DatumModels::Spherical, ConicParameters(0, 29.5, 45.5),
                                     AltNames("Albers equal-area conic"), AltNames("Albers"),
                                     ProjectionTraitsSet(ProjectionTraits::HasInverse) | ProjectionTraits::IsAuthalic);
    AddConicAspect<EllipsoidalAlbersEquatorial>(AspectsToFill(), DatumModels::Ellipsoidal,
                                                ConicParameters(0, 29.5, 45.5), AltNames("Albers equal-area conic"),
                                                AltNames("Albers"), ProjectionTraitsSet(ProjectionTraits::IsAuthalic));
  }
};

class LambertEAConicDescriptor : public SpecializationDescriptor {
 public:
  LambertEAConicDescriptor(const ProjectionDescriptorPtr& parent, ProjectionFactoryPtr factory)
      : SpecializationDescriptor(kVersion, UTF8String("Lambert equal-area conic"), UTF8String("Lambert equal-area"),
                                 UTF8String(), parent, std::move(factory)) {}
};

ProjectionDescriptorPtr GetLambertEAConic() {
  const ProjectionDescriptorPtr base = GetProjectionByName(UTF8String("Albers equal-area conic"));
  // A second parallel at 90° turns the pole from an arc into a point, the cone's apex. Only that
  // one is fixed, so the origin and the other parallel, both 45° at first, can still be changed.
  auto factory = PresetFactory(base, {{0, 45}, {1, 45}, {2, 90}}, {2}, "Lambert equal-area conic",
                               "Lambert equal-area", ProjectionTraitsSet(ProjectionTraits::IsAuthalic),
                               std::make_shared<GlobalUserPathSpec>());
  return std::make_shared<LambertEAConicDescriptor>(base, std::move(factory));
}

// ===========================================================================
// Registration, in one table

namespace {
// Registration runs while the program's static objects are initialised. The two presets are passed
// as functions that look up their base by name, and their bases stand later in this list, so those
// functions must not be run before the whole list is registered.
const bool kRegistered = [] {
  ProjectionDescriptors::Register([] { return std::make_shared<TissotConicDescriptor>(); });
  ProjectionDescriptors::Register([] { return std::make_shared<BipolarObliqueDescriptor>(); });
  ProjectionDescriptors::Register([] { return std::make_shared<BraunConicDescriptor>(); });
  ProjectionDescriptors::Register(GetHerschelConic);
  ProjectionDescriptors::Register([] { return std::make_shared<PerspectiveConicDescriptor>(); });
  ProjectionDescriptors::Register(GetLambertEAConic);
  ProjectionDescriptors::Register([] { return std::make_shared<LambertDescriptor>(); });
  ProjectionDescriptors::Register([] { return std::make_shared<EquidistantConicDescriptor>(); });
  ProjectionDescriptors::Register([] { return std::make_shared<AlbersDescriptor>(); });
  return true;
}();
}  // namespace
