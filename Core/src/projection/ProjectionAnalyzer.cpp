/*
 * Derives a projection's local distortion at a point, from scale factors and the Tissot ellipse to
 * isocol directions and their gradients, out of numerical partial derivatives of the forward
 * transformation. Public queries consult a cache holding one point; on a miss they call an Impl
 * method, which asks other public queries in turn, so intermediate values are shared. Partials
 * feed the scales and the area, these feed the ellipse, and second and third partials feed the
 * isocols. Gradients sample neighbouring points, which moves the cache off the original point.
 * Const queries write this cache, so the queries of one analyzer must not run concurrently.
 */
#include "ProjectionAnalyzer.h"

#include <cmath>
#include <functional>

#include "Derivatives.h"
#include "Geodesics.h"
#include "Moduli.h"
#include "ScalarDerivative.h"
#include "Transcendental.h"

using Cache = IProjectionAnalyzer::ProjectionCache;

// ---------------------------------------------------------------- cache

Cache::ProjectionCache() : point(vrm::Nan, vrm::Nan, 0) {
  // The cached point starts as NaN, which compares unequal to everything, so SamePoint fails and
  // the first query computes its value.
  for (double& v : value) v = vrm::Nan;
  for (double* a : {arealIsocol, angularIsocol})
    for (int i = 0; i < 3; ++i) a[i] = vrm::Nan;
}

namespace {

// Brings a longitude into the standard range for comparison: 3pi/2 gives floor((3pi/2 + pi) / 2pi)
// = 1 and becomes -pi/2. Both -pi and +pi come back unchanged, and a NaN stays NaN and so matches
// nothing.
double WrapForCache(double lambda) {
  if (lambda >= -vrm::pi && lambda <= vrm::pi) return lambda;
  return lambda - std::floor((lambda + vrm::pi) / vrm::twoPi) * vrm::twoPi;
}

// An angle of a line folded into [0, pi).
vrm::Radians FoldDirection(double a) {
  // One shift is enough for angles from atan2. The second test must follow the first, not be its
  // alternative: -1e-20 + pi rounds to pi, which then has to fold to 0.
  if (a < 0) a += vrm::pi;
  if (a >= vrm::pi) a -= vrm::pi;
  return a;
}

}  // namespace

// Decides whether cached values may be reused. Height and latitude are compared exactly, without
// tolerance, because the derivative steps ask for points very close to each other.
bool Cache::SamePoint(const Spherical& a, const Spherical& b) {
  if (a.height != b.height || a.phi != b.phi) return false;
  if (WrapForCache(a.lambda) == WrapForCache(b.lambda)) return true;
  // WrapForCache leaves -pi and +pi distinct although they are the same meridian, so they are
  // matched here.
  if (std::fabs(a.lambda) == vrm::pi && std::fabs(b.lambda) == vrm::pi) return true;
  // The latitudes are already known to be equal, so testing one of them is enough. At a pole any
  // two longitudes match unless one is NaN.
  return std::fabs(a.phi) == vrm::piHalf && !std::isnan(a.lambda) && !std::isnan(b.lambda);
}

bool Cache::Cached(const Spherical& p, unsigned item) const {
  return (valid >> item & 1) && SamePoint(p, point);
}

// Marks an item valid after its value has been stored. On a new point the mask is replaced rather
// than extended, which drops the items of the previous point; their numbers stay in memory but no
// longer count.
void Cache::Cache(const Spherical& p, unsigned item) {
  if (SamePoint(p, point)) {
    valid |= uint64_t(1) << item;
  } else {
    valid = uint64_t(1) << item;
    point = p;
  }
}

// The lookup behind the single-valued queries: computes on a miss, then stores and marks the item.
template <typename F>
double IProjectionAnalyzer::CachedValue(const Spherical& p, unsigned item, F compute) const {
  if (!fCache.Cached(p, item)) {
    // The computation comes before the store and the mark because it may run other cached queries,
    // even at other points. The mark then binds the cache to p again.
    const double v = compute();
    fCache.value[item] = v;
    fCache.Cache(p, item);
  }
  return fCache.value[item];
}

// ---------------------------------------------------------------- public queries

namespace {

// Two items computed together: the pair when neither is valid, else the missing one.
template <typename Pair, typename First, typename Second>
void PairRule(Cache& cache, const Spherical& p, unsigned first, unsigned second, Pair pair, First fillFirst,
              Second fillSecond) {
  // Both states are read before any filling, since the fill functions can themselves mark items as
  // they go through the public queries.
  const bool haveFirst = cache.Cached(p, first), haveSecond = cache.Cached(p, second);
  if (!haveFirst && !haveSecond)
    pair();
  else if (!haveSecond)
    fillSecond();
  else if (!haveFirst)
    fillFirst();
  // On a new point the first of these calls clears the old mask and the second adds its bit, so
  // both items end up valid together.
  cache.Cache(p, first);
  cache.Cache(p, second);
}

}  // namespace

// Ties a public query to its Impl method and its cache item by one shared name, so a new query
// needs an enumerator and an Impl method of the same name.
#define VRM_CACHED(Name) \
  double IProjectionAnalyzer::Name(const Spherical& p) const { \
    return CachedValue(p, ProjectionCache::Name, [&] { return double(Name##Impl(p)); }); \
  }
VRM_CACHED(CosinePhi)
VRM_CACHED(SecantPhi)
VRM_CACHED(Lphi)
VRM_CACHED(Llambda)
VRM_CACHED(LphiLlambda)
VRM_CACHED(LphiSquare)
VRM_CACHED(LlambdaSquare)
VRM_CACHED(HSquare)
VRM_CACHED(KSquare)
VRM_CACHED(H)
VRM_CACHED(K)
VRM_CACHED(SineHKAngle)
VRM_CACHED(TissotAPrime)
VRM_CACHED(TissotBPrime)
VRM_CACHED(TissotAGradient)
VRM_CACHED(TissotBGradient)
VRM_CACHED(Area)
VRM_CACHED(IsocolCurvature)
VRM_CACHED(DIsocolDPhi)
VRM_CACHED(DIsocolDLambda)
#undef VRM_CACHED

#define VRM_CACHED_ANGLE(Name) \
  vrm::Radians IProjectionAnalyzer::Name(const Spherical& p) const { \
    return CachedValue(p, ProjectionCache::Name, [&] { return double(Name##Impl(p)); }); \
  }
VRM_CACHED_ANGLE(HKAngle)
VRM_CACHED_ANGLE(TissotAzimuth)
VRM_CACHED_ANGLE(Omega)
VRM_CACHED_ANGLE(IsocolAzimuth)
#undef VRM_CACHED_ANGLE

void IProjectionAnalyzer::PhiPartials(const Spherical& p, double& xphi, double& yphi) const {
  // The Impl method writes straight into the cache's slots, and the mark follows at once, so no
  // query sees the new numbers under the old point.
  if (!fCache.Cached(p, ProjectionCache::PhiPartials)) {
    PhiPartialsImpl(p, fCache.phiPartials[0], fCache.phiPartials[1]);
    fCache.Cache(p, ProjectionCache::PhiPartials);
  }
  xphi = fCache.phiPartials[0];
  yphi = fCache.phiPartials[1];
}

void IProjectionAnalyzer::LambdaPartials(const Spherical& p, double& xlambda, double& ylambda) const {
  if (!fCache.Cached(p, ProjectionCache::LambdaPartials)) {
    LambdaPartialsImpl(p, fCache.lambdaPartials[0], fCache.lambdaPartials[1]);
    fCache.Cache(p, ProjectionCache::LambdaPartials);
  }
  xlambda = fCache.lambdaPartials[0];
  ylambda = fCache.lambdaPartials[1];
}

// The single partials read the pairs through the cache.
double IProjectionAnalyzer::XPartialPhi(const Spherical& p) const { return PhiPartial(p, 0); }
double IProjectionAnalyzer::YPartialPhi(const Spherical& p) const { return PhiPartial(p, 1); }
double IProjectionAnalyzer::XPartialLambda(const Spherical& p) const { return LambdaPartial(p, 0); }
double IProjectionAnalyzer::YPartialLambda(const Spherical& p) const { return LambdaPartial(p, 1); }

// Fetches the pair and returns one component: which is 0 for x and 1 for y. Asking for x and then
// y at one point therefore costs one evaluation.
double IProjectionAnalyzer::PhiPartial(const Spherical& p, int which) const {
  double v[2];
  PhiPartials(p, v[0], v[1]);
  return v[which];
}

double IProjectionAnalyzer::LambdaPartial(const Spherical& p, int which) const {
  double v[2];
  LambdaPartials(p, v[0], v[1]);
  return v[which];
}

void IProjectionAnalyzer::Partials(const Spherical& p, double& xphi, double& xlambda, double& yphi,
                                   double& ylambda) const {
  double* ph = fCache.phiPartials;
  double* la = fCache.lambdaPartials;
  // When neither pair is cached, one PartialsImpl call fills both; when one is, the other alone is
  // computed and the cached one stays as it is.
  PairRule(
      fCache, p, ProjectionCache::PhiPartials, ProjectionCache::LambdaPartials,
      [&] { PartialsImpl(p, ph[0], la[0], ph[1], la[1]); }, [&] { PhiPartialsImpl(p, ph[0], ph[1]); },
      [&] { LambdaPartialsImpl(p, la[0], la[1]); });
  xphi = ph[0];
  yphi = ph[1];
  xlambda = la[0];
  ylambda = la[1];
}

// Fills partials in the order x by phi, x by lambda, y by phi, y by lambda. A NaN among them gives
// false, with the array already written; an infinite partial still gives true.
bool IProjectionAnalyzer::Partials(const SphericalCycle& p, double partials[4]) const {
  Partials(static_cast<const Spherical&>(p), partials[0], partials[1], partials[2], partials[3]);
  for (int i = 0; i < 4; ++i)
    if (std::isnan(partials[i])) return false;
  return true;
}

void IProjectionAnalyzer::SecondPartials(const Spherical& p, double& xphi, double& xlambda, double& yphi,
                                         double& ylambda, double& xphilambda, double& yphilambda, double& xphiphi,
                                         double& yphiphi, double& xlambdalambda, double& ylambdalambda) const {
  double* s = fCache.secondPartials;
  if (!fCache.Cached(p, ProjectionCache::SecondPartials)) {
    // The first partials go into the slots that PhiPartials and LambdaPartials also use, but only
    // the SecondPartials item is marked. Those queries thus still compute their own values unless
    // they were already valid for this point.
    SecondPartialsImpl(p, fCache.phiPartials[0], fCache.lambdaPartials[0], fCache.phiPartials[1],
                       fCache.lambdaPartials[1], s[0], s[1], s[2], s[3], s[4], s[5]);
    fCache.Cache(p, ProjectionCache::SecondPartials);
  }
  xphi = fCache.phiPartials[0];
  yphi = fCache.phiPartials[1];
  xlambda = fCache.lambdaPartials[0];
  ylambda = fCache.lambdaPartials[1];
  xphilambda = s[0];
  yphilambda = s[1];
  xphiphi = s[2];
  yphiphi = s[3];
  xlambdalambda = s[4];
  ylambdalambda = s[5];
}

// Layout of out: 0 to 3 are x_phi, x_lambda, y_phi, y_lambda; from 4 on, x and y alternate, with
// the second partials (phi lambda, phi phi, lambda lambda) at 4 to 9 and the third (phi phi phi,
// phi phi lambda, phi lambda lambda, lambda lambda lambda) at 10 to 17.
void IProjectionAnalyzer::ThirdPartials(const Spherical& p, double out[18]) const {
  if (!fCache.Cached(p, ProjectionCache::ThirdPartials)) {
    double v[18];
    ThirdPartialsImpl(p, v);
    fCache.phiPartials[0] = v[0];
    fCache.lambdaPartials[0] = v[1];
    fCache.phiPartials[1] = v[2];
    fCache.lambdaPartials[1] = v[3];
    for (int i = 0; i < 6; ++i) fCache.secondPartials[i] = v[4 + i];
    for (int i = 0; i < 8; ++i) fCache.thirdPartials[i] = v[10 + i];
    fCache.Cache(p, ProjectionCache::ThirdPartials);
  }
  out[0] = fCache.phiPartials[0];
  out[1] = fCache.lambdaPartials[0];
  out[2] = fCache.phiPartials[1];
  out[3] = fCache.lambdaPartials[1];
  for (int i = 0; i < 6; ++i) out[4 + i] = fCache.secondPartials[i];
  for (int i = 0; i < 8; ++i) out[10 + i] = fCache.thirdPartials[i];
}

void IProjectionAnalyzer::HK(const Spherical& p, double& h, double& k) const {
  double* v = fCache.value;
  PairRule(
      fCache, p, ProjectionCache::H, ProjectionCache::K,
      [&] { HKImpl(p, v[ProjectionCache::H], v[ProjectionCache::K]); },
      [&] { v[ProjectionCache::H] = HImpl(p); }, [&] { v[ProjectionCache::K] = KImpl(p); });
  h = v[ProjectionCache::H];
  k = v[ProjectionCache::K];
}

void IProjectionAnalyzer::TissotABPrime(const Spherical& p, double& aPrime, double& bPrime) const {
  double* v = fCache.value;
  PairRule(
      fCache, p, ProjectionCache::TissotAPrime, ProjectionCache::TissotBPrime,
      [&] { TissotABPrimeImpl(p, v[ProjectionCache::TissotAPrime], v[ProjectionCache::TissotBPrime]); },
      [&] { v[ProjectionCache::TissotAPrime] = TissotAPrimeImpl(p); },
      [&] { v[ProjectionCache::TissotBPrime] = TissotBPrimeImpl(p); });
  aPrime = v[ProjectionCache::TissotAPrime];
  bPrime = v[ProjectionCache::TissotBPrime];
}

namespace {

// Looks up an isocol azimuth with its gradient: store holds the azimuth, the north component and
// the east component. Either output pointer may be null when the caller wants the azimuth alone.
vrm::Radians IsocolFromCache(Cache& cache, const Spherical& p, unsigned item, double* store, double* north,
                             double* east, const std::function<vrm::Radians(double&, double&)>& compute) {
  if (!cache.Cached(p, item)) {
    store[0] = compute(store[1], store[2]);
    cache.Cache(p, item);
  }
  if (north) *north = store[1];
  if (east) *east = store[2];
  return store[0];
}

}  // namespace

vrm::Radians IProjectionAnalyzer::AngularIsocolAzimuth(const Spherical& p, double* north, double* east) const {
  return IsocolFromCache(fCache, p, ProjectionCache::AngularIsocolAzimuth, fCache.angularIsocol, north, east,
                         [&](double& n, double& e) { return AngularIsocolAzimuthImpl(p, n, e); });
}

vrm::Radians IProjectionAnalyzer::ArealIsocolAzimuth(const Spherical& p, double* north, double* east) const {
  return IsocolFromCache(fCache, p, ProjectionCache::ArealIsocolAzimuth, fCache.arealIsocol, north, east,
                         [&](double& n, double& e) { return ArealIsocolAzimuthImpl(p, n, e); });
}

// ---------------------------------------------------------------- numerical analyzer

std::shared_ptr<IProjectionAnalyzer> ProjectionAnalyzer::Clone() const {
  return std::make_shared<ProjectionAnalyzer>(*this);
}

// The image is written even when the answer is false. Unlike the NaN test in Partials, this one
// also rejects infinite partials.
bool ClosedFormPartials::ImageAndPartials(const SphericalCycle& p, Vector2& image, double partials[4]) const {
  image = Transformation()(p);
  FirstPartials(p, partials);
  return std::isfinite(partials[0]) && std::isfinite(partials[1]) && std::isfinite(partials[2]) &&
         std::isfinite(partials[3]);
}

std::shared_ptr<IProjectionAnalyzer> NewProjectionAnalyzer(const ForwardTransformation& f, double eSquared) {
  return std::make_shared<ProjectionAnalyzer>(f, eSquared);
}

double ProjectionAnalyzer::CosinePhiImpl(const Spherical& p) const { return vrm::Cos(p.phi); }
double ProjectionAnalyzer::SecantPhiImpl(const Spherical& p) const { return 1.0 / CosinePhi(p); }

namespace {
// The term 1 - e^2 sin^2 phi, from which the ellipsoid's radii follow in units of its semi-major
// axis. It is 1 at the equator and 1 - e^2 at the poles.
double W(const Spherical& p, double e2) {
  const double s = vrm::Sin(p.phi);
  return 1.0 - e2 * s * s;
}
}  // namespace

// The meridian's radius of curvature, (1 - e^2) / W^(3/2): 1 - e^2 at the equator and 1 / sqrt(1 -
// e^2) at a pole.
double ProjectionAnalyzer::LphiImpl(const Spherical& p) const {
  if (Spherical_()) return 1.0;
  const double r = 1.0 / W(p, fESquared);
  return std::sqrt(r * r * r) * (1.0 - fESquared);
}
// The radius of the parallel, cos phi / sqrt(W), which is the length on the surface of one radian
// of longitude.
double ProjectionAnalyzer::LlambdaImpl(const Spherical& p) const {
  const double c = CosinePhi(p);
  return Spherical_() ? c : c / std::sqrt(W(p, fESquared));
}
double ProjectionAnalyzer::LphiLlambdaImpl(const Spherical& p) const {
  const double c = CosinePhi(p);
  if (Spherical_()) return c;
  const double w = W(p, fESquared);
  // The product of the two radii in one step: the powers 3/2 and 1/2 of W combine to W^2, so no
  // square root is needed.
  return c * (1.0 - fESquared) / (w * w);
}
double ProjectionAnalyzer::LphiSquareImpl(const Spherical& p) const {
  if (Spherical_()) return 1.0;
  const double r = 1.0 / W(p, fESquared);
  const double m = 1.0 - fESquared;
  return m * m * (r * r * r);
}
double ProjectionAnalyzer::LlambdaSquareImpl(const Spherical& p) const {
  const double c = CosinePhi(p);
  return Spherical_() ? c * c : c * c / W(p, fESquared);
}

// These four go to the public queries, which read the pairs through PhiPartials and
// LambdaPartials. The public queries must not be made to call these Impl methods, or the two would
// recurse without end.
double ProjectionAnalyzer::XPartialPhiImpl(const Spherical& p) const { return XPartialPhi(p); }
double ProjectionAnalyzer::XPartialLambdaImpl(const Spherical& p) const { return XPartialLambda(p); }
double ProjectionAnalyzer::YPartialPhiImpl(const Spherical& p) const { return YPartialPhi(p); }
double ProjectionAnalyzer::YPartialLambdaImpl(const Spherical& p) const { return YPartialLambda(p); }

namespace {

// Presents the forward as a function of (phi, lambda) to Derivatives, which leaves its results in
// the members da, db, dab and so on. It keeps a reference, so the transformation must outlive it.
class AllPartials : public DerivativesObject {
 public:
  AllPartials(const ForwardTransformation& f, double h, uint64_t which) : fF(f) {
    tolerance = 1e-14;
    step = h;
    flags = which;
  }
  Vector2 operator()(double phi, double lambda) const override {
    return fF(SphericalCycle(Rollaround(phi, lambda), 0));
  }

 private:
  const ForwardTransformation& fF;
};

// The flags choose the derivatives: bit 0 asks for da and bit 1 for db, 0x1F covers the first and
// second partials, and 0x1FF adds the third.
AllPartials RunPartials(const ForwardTransformation& f, const Spherical& p, double h, uint64_t flags) {
  AllPartials d(f, h, flags);
  Derivatives(d, Vector2(p.phi, p.lambda));
  return d;
}

}  // namespace

void ProjectionAnalyzer::PhiPartialsImpl(const Spherical& p, double& xphi, double& yphi) const {
  const AllPartials d = RunPartials(fF, p, 0.00025, 1);
  xphi = d.da.x;
  yphi = d.da.y;
}

void ProjectionAnalyzer::LambdaPartialsImpl(const Spherical& p, double& xlambda, double& ylambda) const {
  const AllPartials d = RunPartials(fF, p, 0.00025, 2);
  xlambda = d.db.x;
  ylambda = d.db.y;
}

void ProjectionAnalyzer::PartialsImpl(const Spherical& p, double& xphi, double& xlambda, double& yphi,
                                      double& ylambda) const {
  const AllPartials d = RunPartials(fF, p, 0.00025, 3);
  xphi = d.da.x;
  yphi = d.da.y;
  xlambda = d.db.x;
  ylambda = d.db.y;
}

void ProjectionAnalyzer::SecondPartialsImpl(const Spherical& p, double& xphi, double& xlambda, double& yphi,
                                            double& ylambda, double& xphilambda, double& yphilambda,
                                            double& xphiphi, double& yphiphi, double& xlambdalambda,
                                            double& ylambdalambda) const {
  // The step is much larger than for first partials because rounding in a second difference grows
  // as 1 / step^2: an error of 1e-16 becomes about 1.6e-9 at 0.00025 but 1.6e-12 at 1/128.
  const AllPartials d = RunPartials(fF, p, 1.0 / 128, 0x1F);
  xphi = d.da.x, yphi = d.da.y, xlambda = d.db.x, ylambda = d.db.y;
  xphilambda = d.dab.x, yphilambda = d.dab.y;
  xphiphi = d.daa.x, yphiphi = d.daa.y;
  xlambdalambda = d.dbb.x, ylambdalambda = d.dbb.y;
}

void ProjectionAnalyzer::ThirdPartialsImpl(const Spherical& p, double out[18]) const {
  const AllPartials d = RunPartials(fF, p, 1.0 / 256, 0x1FF);
  const Vector2 v[9] = {d.da, d.db, d.dab, d.daa, d.dbb, d.daaa, d.daab, d.dabb, d.dbbb};
  out[0] = v[0].x, out[1] = v[1].x, out[2] = v[0].y, out[3] = v[1].y;
  // Past the first partials, each derivative takes two neighbouring places: i = 5, the third
  // partial by phi, lands in out[10] and out[11]. DIsocol reads the array by these positions.
  for (int i = 2; i < 9; ++i) {
    out[2 * i] = v[i].x;
    out[2 * i + 1] = v[i].y;
  }
}

// The squared scale along the meridian: the squared length of the image of one radian of latitude,
// divided by the squared meridian radius.
double ProjectionAnalyzer::HSquareImpl(const Spherical& p) const {
  double x, y;
  PhiPartials(p, x, y);
  const double r = x * x + y * y;
  return Spherical_() ? r : r / LphiSquare(p);
}

double ProjectionAnalyzer::KSquareImpl(const Spherical& p) const {
  double x, y;
  LambdaPartials(p, x, y);
  const double sec = SecantPhi(p);
  // Dividing by the squared radius of the parallel is the same as multiplying by sec^2 phi and, on
  // the ellipsoid, by W.
  const double r = (x * x + y * y) * sec * sec;
  return Spherical_() ? r : r * W(p, fESquared);
}

double ProjectionAnalyzer::HImpl(const Spherical& p) const { return std::sqrt(HSquare(p)); }
double ProjectionAnalyzer::KImpl(const Spherical& p) const { return std::sqrt(KSquare(p)); }
void ProjectionAnalyzer::HKImpl(const Spherical& p, double& h, double& k) const {
  h = H(p);
  k = K(p);
}

// The cross product of the images of the meridian and the parallel, divided by their lengths. The
// radii cancel, so none appear. For x = lambda, y = phi it is +1; a mirrored image makes it
// negative.
double ProjectionAnalyzer::SineHKAngleImpl(const Spherical& p) const {
  double xp, xl, yp, yl;
  Partials(p, xp, xl, yp, yl);
  return (yp * xl - yl * xp) / std::sqrt((xp * xp + yp * yp) * (xl * xl + yl * yl));
}

// The arcsine lies within a quarter turn of zero, so grid lines crossing at 100 degrees give the
// same 80 degrees as lines crossing at 80.
vrm::Radians ProjectionAnalyzer::HKAngleImpl(const Spherical& p) const { return vrm::Asin(SineHKAngle(p)); }

// The signed area scale, negative for a mirrored image. For x = lambda, y = phi on the sphere at
// latitude 60 degrees it is 1 / 0.5 = 2.
double ProjectionAnalyzer::AreaImpl(const Spherical& p) const {
  double xp, xl, yp, yl;
  Partials(p, xp, xl, yp, yl);
  return (yp * xl - yl * xp) / LphiLlambda(p);
}

// The sum a + b of the ellipse's semi-axes, since a^2 + b^2 = h^2 + k^2 and a b is the area scale.
// With h = 1, k = 2 and area 2 it is sqrt(1 + 4 + 4) = 3.
double ProjectionAnalyzer::TissotAPrimeImpl(const Spherical& p) const {
  return std::sqrt(HSquare(p) + KSquare(p) + 2 * Area(p));
}

double ProjectionAnalyzer::TissotBPrimeImpl(const Spherical& p) const {
  const double r = HSquare(p) + KSquare(p) - 2 * Area(p);
  // The difference a - b; in the same example sqrt(5 - 4) = 1. Where the semi-axes agree, rounding
  // can push the radicand slightly below zero, and the test then gives 0 instead of NaN.
  return r >= 0 ? std::sqrt(r) : 0.0;
}

void ProjectionAnalyzer::TissotABPrimeImpl(const Spherical& p, double& aPrime, double& bPrime) const {
  aPrime = TissotAPrime(p);
  bPrime = TissotBPrime(p);
}

double ProjectionAnalyzer::TissotAImpl(const Spherical& p) const {
  double ap, bp;
  TissotABPrime(p, ap, bp);
  // Half the sum and half the difference of a + b and a - b restore the semi-axes: 3 and 1 give a
  // = 2 and b = 1. The absolute value keeps a the larger whatever sign the difference has.
  return (ap + std::fabs(bp)) / 2;
}

double ProjectionAnalyzer::TissotBImpl(const Spherical& p) const {
  double ap, bp;
  TissotABPrime(p, ap, bp);
  return (ap - std::fabs(bp)) / 2;
}

void ProjectionAnalyzer::TissotABImpl(const Spherical& p, double& a, double& b) const {
  a = TissotAImpl(p);
  b = TissotBImpl(p);
}

double ProjectionAnalyzer::SineOmegaHalfImpl(const Spherical& p) const {
  double ap, bp;
  TissotABPrime(p, ap, bp);
  // The sine of half the greatest angular deformation, (a - b) / (a + b). With a = 2 and b = 1 it
  // is 1/3, so Omega is about 38.9 degrees.
  return bp / ap;
}

vrm::Radians ProjectionAnalyzer::OmegaImpl(const Spherical& p) const {
  return 2 * vrm::Asin(SineOmegaHalfImpl(p));
}

// The azimuth on the surface of the direction of greatest scale, from tan^2 = (a^2 - h^2) / (h^2 -
// b^2).
vrm::Radians ProjectionAnalyzer::TissotAzimuthImpl(const Spherical& p) const {
  const double h2 = HSquare(p);
  double a, b;
  TissotABImpl(p, a, b);
  double xp, xl, yp, yl;
  Partials(p, xp, xl, yp, yl);
  // The meridian is then the direction of least scale, so the greatest lies along the parallel.
  // This also covers the circle a = b, where no direction is special.
  if (h2 == b * b) return vrm::piHalf;
  // The square root loses the side of the meridian on which the axis lies; the sign of the dot
  // product of the two image tangents restores it.
  const double sigma = xp * xl + yp * yl < 0 ? -1.0 : 1.0;
  double num = a * a - h2, den = h2 - b * b;
  // Since h lies between b and a, both differences are nonnegative apart from rounding, and a
  // slightly negative one would make the square root NaN.
  if (num < 0) num = 0;
  if (den < 0) den = 0;
  // a, b and h coincide to rounding: the axis is as undetermined as at h = b
  if (num == 0 && den == 0) return vrm::piHalf;
  return FoldDirection(sigma * vrm::Atan(std::sqrt(num / den)));
}

// ---------------------------------------------------------------- isocols

namespace {

// The isocol quantities of one point from its first and second partials.
struct IsocolTerms {
  double M, L;   // radii of the meridian and the parallel
  // Fphi and Flambda are half the partials of h^2 + k^2, Sphi and Slambda the partials of the area
  // scale; A2 and B2 are the squares of a + b and a - b.
  double Fphi, Flambda, Sphi, Slambda;
  double A2, B2;

  IsocolTerms(const IProjectionAnalyzer& an, const Spherical& p, double e2) {
    double xp, xl, yp, yl, xpl, ypl, xpp, ypp, xll, yll;
    an.SecondPartials(p, xp, xl, yp, yl, xpl, ypl, xpp, ypp, xll, yll);
    const double M2 = an.LphiSquare(p), L2 = an.LlambdaSquare(p), ML = an.LphiLlambda(p);
    M = std::sqrt(M2);
    L = std::sqrt(L2);
    double s, c;
    vrm::SinCos(p.phi, &s, &c);
    const double t = s / c;
    const double Pp = xp * xp + yp * yp, Pl = xl * xl + yl * yl;
    const double h2 = Pp / M2, k2 = Pl / L2;
    const double D = yp * xl - xp * yl;
    // Dp and Dl are the partials of the Jacobian D by phi and by lambda, from the product rule.
    const double Dp = ypp * xl + yp * xpl - xpp * yl - xp * ypl;
    const double Dl = ypl * xl + yp * xll - xpl * yl - xp * yll;
    const double area = D / ML;
    // The term with t comes from differentiating 1 / cos phi in the divisor. Slambda has none,
    // since the radii depend on latitude alone.
    Sphi = (Dp + D * t) / ML;
    Slambda = Dl / ML;
    Fphi = (xp * xpp + yp * ypp) / M2 + (xl * xpl + yl * ypl) / L2 + k2 * t;
    Flambda = (xp * xpl + yp * ypl) / M2 + (xl * xll + yl * yll) / L2;
    // Adds what the derivative of W contributes to the terms above, which hold the sphere's share.
    // On the sphere these corrections vanish.
    if (e2 != 0) {
      const double w = 1 - e2 * s * s;
      Sphi -= 4 * e2 * s * w * D / (1 - e2);
      Fphi -= 3 * e2 * s * c * h2 / w + e2 * t * Pl;
    }
    A2 = h2 + k2 + 2 * area;
    B2 = h2 + k2 - 2 * area;
  }
};

// The isocol runs at right angles to the gradient. A gradient due north gives atan2(1, 0) = pi/2,
// an east-west line; one due east gives atan2(0, -1) = pi, which folds to 0.
vrm::Radians IsocolOfGradient(double north, double east) { return FoldDirection(vrm::Atan2(north, -east)); }

// Absolute below 1 and relative above it. Negligible thus holds only for magnitudes under 1e-7,
// and is false for a NaN.
double Tolerance(double v) { return 1e-7 * std::max(1.0, std::fabs(v)); }
bool Negligible(double v) { return std::fabs(v) < Tolerance(v); }

}  // namespace

vrm::Radians ProjectionAnalyzer::ArealIsocolAzimuthImpl(const Spherical& p, double& north, double& east) const {
  const IsocolTerms t(*this, p, fESquared);
  north = t.Sphi / t.M;
  east = t.Slambda / t.L;
  return IsocolOfGradient(north, east);
}

vrm::Radians ProjectionAnalyzer::AngularIsocolAzimuthImpl(const Spherical& p, double& north, double& east) const {
  const IsocolTerms t(*this, p, fESquared);
  // north and east are half the gradient of Omega = 2 asin(sqrt(B2 / A2)), by the chain rule. The
  // factor is finite only where B2 > 0 and A2 > B2, that is, away from conformal points and from
  // zero area.
  const double R = 1.0 / (t.A2 * std::sqrt((t.A2 - t.B2) * t.B2));
  north = ((t.Fphi - t.Sphi) * t.A2 - (t.Fphi + t.Sphi) * t.B2) * R / t.M;
  east = ((t.Flambda - t.Slambda) * t.A2 - (t.Flambda + t.Slambda) * t.B2) * R / t.L;
  return IsocolOfGradient(north, east);
}

// Chooses which quantity's level line to follow: the angular deformation where the area scale is 1
// and stationary, the area scale where the angular deformation is zero and stationary, and h^2 +
// k^2 otherwise.
vrm::Radians ProjectionAnalyzer::IsocolAzimuthImpl(const Spherical& p) const {
  const double sineHalf = SineOmegaHalfImpl(p);
  const double s = Area(p);
  const bool conformal = std::fabs(sineHalf) < Tolerance(sineHalf);
  const bool equalArea = std::fabs(s - 1) < Tolerance(s);
  double n, e;
  if (equalArea && !conformal) {
    // An area scale of 1 at a single point is not enough: its gradient must vanish too, or the
    // general isocol below is used.
    ArealIsocolAzimuth(p, &n, &e);
    if (Negligible(n) && Negligible(e)) return AngularIsocolAzimuth(p);
  } else if (conformal && !equalArea) {
    AngularIsocolAzimuth(p, &n, &e);
    if (Negligible(n) && Negligible(e)) return ArealIsocolAzimuth(p);
  }
  const IsocolTerms t(*this, p, fESquared);
  return IsocolOfGradient(2 * t.Fphi / t.M, 2 * t.Flambda / t.L);
}

// The general isocol azimuth is atan2(G_N, -G_E) with G_N = E_phi / M, G_E = E_lambda / L
// and E = h^2 + k^2 = P_phi m + P_lambda l, m = 1/M^2 and l = 1/L^2 functions of phi alone.
double ProjectionAnalyzer::DIsocol(const Spherical& p, int which) const {
  double v[18];
  ThirdPartials(p, v);
  const double xp = v[0], xl = v[1], yp = v[2], yl = v[3];
  const double xpl = v[4], ypl = v[5], xpp = v[6], ypp = v[7], xll = v[8], yll = v[9];
  const double xppp = v[10], yppp = v[11], xppl = v[12], yppl = v[13], xpll = v[14], ypll = v[15];
  const double xlll = v[16], ylll = v[17];
  const double M2 = LphiSquare(p), L2 = LlambdaSquare(p);
  const double e2 = fESquared;
  double s, c;
  vrm::SinCos(p.phi, &s, &c);
  const double sec2 = 1 / (c * c), t = s / c;
  // w1 and w2 are the first and second derivatives of w by latitude; m1, m2, l1 and l2 are
  // likewise those of m = w^3 / q and l = w sec^2 phi.
  const double w = 1 - e2 * s * s, w1 = -2 * e2 * s * c, w2 = -2 * e2 * (c * c - s * s);
  const double q = (1 - e2) * (1 - e2);
  const double m = 1 / M2, m1 = 3 * w * w * w1 / q, m2 = (6 * w * w1 * w1 + 3 * w * w * w2) / q;
  const double l = 1 / L2, l1 = w1 * sec2 + 2 * w * sec2 * t,
               l2 = w2 * sec2 + 4 * w1 * sec2 * t + w * (4 * sec2 * t * t + 2 * sec2 * sec2);

  const double Pp = xp * xp + yp * yp, Pl = xl * xl + yl * yl;
  // The letters after an underscore name the variables of differentiation, so Pp_pl is the mixed
  // second derivative of Pp.
  const double Pp_p = 2 * (xp * xpp + yp * ypp), Pp_l = 2 * (xp * xpl + yp * ypl);
  const double Pl_p = 2 * (xl * xpl + yl * ypl), Pl_l = 2 * (xl * xll + yl * yll);
  const double Pp_pp = 2 * (xpp * xpp + xp * xppp + ypp * ypp + yp * yppp);
  const double Pp_pl = 2 * (xpl * xpp + xp * xppl + ypl * ypp + yp * yppl);
  const double Pp_ll = 2 * (xpl * xpl + xp * xpll + ypl * ypl + yp * ypll);
  const double Pl_pp = 2 * (xpl * xpl + xl * xppl + ypl * ypl + yl * yppl);
  const double Pl_pl = 2 * (xll * xpl + xl * xpll + yll * ypl + yl * ypll);
  const double Pl_ll = 2 * (xll * xll + xl * xlll + yll * yll + yl * ylll);

  const double Ep = Pp_p * m + Pp * m1 + Pl_p * l + Pl * l1;
  const double El = Pp_l * m + Pl_l * l;
  const double Epp = Pp_pp * m + 2 * Pp_p * m1 + Pp * m2 + Pl_pp * l + 2 * Pl_p * l1 + Pl * l2;
  const double Epl = Pp_pl * m + Pp_l * m1 + Pl_pl * l + Pl_l * l1;
  const double Ell = Pp_ll * m + Pl_ll * l;

  const double M = std::sqrt(M2), L = std::sqrt(L2);
  // d(1/M)/dphi = m'/(2 sqrt(m)), likewise for L
  const double invM1 = m1 / (2 * std::sqrt(m)), invL1 = l1 / (2 * std::sqrt(l));
  const double GN = Ep / M, GE = El / L;
  double dGN, dGE;
  if (which == 0) {
    dGN = Epp / M + Ep * invM1;
    dGE = Epl / L + El * invL1;
  } else {
    // The radii do not change with longitude, so the extra product-rule terms of the other branch
    // drop out here.
    dGN = Epl / M;
    dGE = Ell / L;
  }
  // The derivative of atan2(GN, -GE). Where the gradient is zero the isocol has no direction, and
  // this is 0 / 0, a NaN.
  return (-dGN * GE + GN * dGE) / (GN * GN + GE * GE);
}

double ProjectionAnalyzer::DIsocolDPhiImpl(const Spherical& p) const { return DIsocol(p, 0); }
double ProjectionAnalyzer::DIsocolDLambdaImpl(const Spherical& p) const { return DIsocol(p, 1); }

// The radius of curvature in space of the isocol: its unit tangent T = cos a u_N + sin a u_E
// turns along the arc with geodesic part (cos a a_phi / M + sin a (a_lambda - sin phi) / L)
// and normal part (cos^2 a / M + sin^2 a cos phi / L).
double ProjectionAnalyzer::IsocolCurvatureImpl(const Spherical& p) const {
  const double alpha = IsocolAzimuth(p);
  const double ap = DIsocolDPhi(p), al = DIsocolDLambda(p);
  const double M = Lphi(p), L = Llambda(p);
  double sa, ca, s, c;
  vrm::SinCos(alpha, &sa, &ca);
  vrm::SinCos(p.phi, &s, &c);
  // Example on the sphere: an isocol along the parallel has azimuth pi/2 with both derivatives 0,
  // so geodesic is -tan phi and normal is 1. The radius is then cos phi, that of the parallel
  // itself, 0.5 at latitude 60 degrees.
  const double geodesic = ca * ap / M + sa * (al - s) / L;
  const double normal = ca * ca / M + sa * sa * c / L;
  return 1 / std::sqrt(geodesic * geodesic + normal * normal);
}

// ---------------------------------------------------------------- gradients

namespace {

// Presents a quantity near a point as a function of one offset x: along the latitude when
// lambdaScale is 0, otherwise along the longitude with x multiplied by the scale.
template <typename Q>
class ComputePhiGradient : public ScalarDerivativeObject<double> {
 public:
  ComputePhiGradient(const Spherical& p, Q q, double lambdaScale = 0) : fP(p), fQ(q), fScale(lambdaScale) {
    accuracy = 1e-14;
    step = 1.0 / 128;
  }
  double operator()(double x) const override {
    return fScale == 0 ? fQ(Rollaround(fP.phi + x, fP.lambda)) : fQ(Rollaround(fP.phi, fP.lambda + x * fScale));
  }

 private:
  Spherical fP;
  Q fQ;
  double fScale;
};

}  // namespace

// The rate of change of q per unit length on the surface, in the direction a quarter turn
// clockwise from the isocol. The folded azimuth keeps this direction from having a northward
// component: for an isocol along a parallel it points south, which sets the sign of the result.
template <typename Q>
double ProjectionAnalyzer::GradientAcross(const Spherical& p, Q q) const {
  const double beta = double(IsocolAzimuth(p)) + vrm::piHalf;
  double sb, cb;
  vrm::SinCos(beta, &sb, &cb);
  const double dP = Derivative(ComputePhiGradient<Q>(p, q), 0.0);
  const double dL = Derivative(ComputePhiGradient<Q>(p, q, 1.0), 0.0);
  return dP * cb / Lphi(p) + dL * sb / Llambda(p);
}

double ProjectionAnalyzer::TissotAGradientImpl(const Spherical& p) const {
  // The absolute value removes the dependence on the side chosen in GradientAcross;
  // IsocolGradientImpl keeps the sign.
  return std::fabs(GradientAcross(p, [this](const Spherical& q) { return TissotAImpl(q); }));
}

double ProjectionAnalyzer::TissotBGradientImpl(const Spherical& p) const {
  return GradientAcross(p, [this](const Spherical& q) { return TissotBImpl(q); });
}

double ProjectionAnalyzer::IsocolGradientImpl(const Spherical& p) const {
  return GradientAcross(p, [this](const Spherical& q) { return TissotAImpl(q); });
}

double ProjectionAnalyzer::CurvatureGradientImpl(const Spherical& p) const {
  const double a0 = TissotAImpl(p);
  Moduli moduli(std::sqrt(fESquared));
  moduli.Rectify();
  const double beta = double(IsocolAzimuth(p)) + vrm::piHalf;
  // A short step across the isocol shows whether a grows that way. The gradient of the radius of
  // curvature is then reported in the direction of growing a, with its sign turned when a does not
  // grow.
  const Spherical p1 = CoordinateAt(p, EllipsoidalUnits(1e-5), beta, moduli);
  const double a1 = TissotAImpl(p1);
  const double g = GradientAcross(p, [this](const Spherical& q) { return IsocolCurvature(q); });
  return a0 < a1 ? g : -g;
}

// The rate of change across the isocol of a times the isocol's radius of curvature, divided by b.
// For the azimuthal equidistant projection on the sphere that product is the distance from the
// pole, pi/2 - phi, and b = 1, so southward the result is 1.
double ProjectionAnalyzer::ConeFactorImpl(const Spherical& p) const {
  const double b = TissotBImpl(p);
  const double beta = double(IsocolAzimuth(p)) + vrm::piHalf;
  double sb, cb;
  vrm::SinCos(beta, &sb, &cb);
  const auto measure = [this](const Spherical& q) { return TissotAImpl(q) * IsocolCurvature(q); };
  const double dP = Derivative(ComputePhiGradient<decltype(measure)>(p, measure), 0.0);
  // The scale 1 / cos phi makes x an arc along the parallel of the unit sphere: at 60 degrees, an
  // x of 1/128 moves the longitude by 1/64. The sum below therefore needs no division by the
  // radius of the parallel.
  const double dL = Derivative(ComputePhiGradient<decltype(measure)>(p, measure, 1 / vrm::Cos(p.phi)), 0.0);
  return (dL * sb + dP * cb) / b;
}
