#include "NumericalInverse.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "FullProjection.h"

namespace {


bool FinitePoint(const Vector2& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

constexpr double kRunaway = 64;                    // squared local radius of a run-away iterate
constexpr double kImprovement = -512 * vrm::granularity;  // -2^-44
constexpr double kConverged = 1e-7;

SphericalCycle Normalized(const SphericalCycle& p) {
  SphericalCycle r = p;
  r.Normalize();
  return r;
}

}  // namespace

Vector2 Stereographic::operator()(const SphericalCycle& p) const {
  const double t = std::cos(p.phi), s = fSign * std::sin(p.phi);
  double rho;
  if (std::fabs(t) < 0.001) {
    const double t2 = t * t, c = t * (0.5 + t2 * (0.125 + t2 * (0.0625 + 0.0390625 * t2)));
    rho = s >= 0 ? c : 2 / t - c;
  } else {
    rho = (1 - s) / t;
  }
  return Vector2(rho * std::sin(p.lambda), rho * std::cos(p.lambda));
}

SphericalCycle Stereographic::operator()(const Vector2& p) const {
  return SphericalCycle(fSign * (vrm::piHalf - 2 * std::atan(std::sqrt(p.x * p.x + p.y * p.y))), std::atan2(p.x, p.y),
                        0, 0);
}

double InverseError(const Vector2& a, const Vector2& v, double floor) {
  if (a.x == v.x && a.y == v.y) return 0;
  const double dx = a.x - v.x, dy = a.y - v.y, sx = a.x + v.x, sy = a.y + v.y;
  return (dx * dx + dy * dy) / std::max({sx * sx + sy * sy, floor, kErrorFloor});
}

namespace {
constinit thread_local KeptInversion gKeptInversion;
}  // namespace

KeptInversion& ThisThreadsKeptInversion() { return gKeptInversion; }

bool WithinInverseBound(const Vector2& image, const Vector2& target) {
  const double bound = kInverseBound * std::max(1.0, target.Length());
  return (image - target).LengthSquared() <= bound * bound;
}

namespace {

// ---- closing on the sphere

constexpr int kClosingSteps = 64;
// Steps that finish an answer already within the bound.
constexpr int kFinishSteps = 3;
// Answers this near a pole (radians) are also sought on the pole's row.
constexpr double kPoleReach = 1e-3;
constexpr double kClosingDifference = 1e-7;

// Squared distance of an image from the target; no image is infinitely far.
double Miss(const Vector2& image, const Vector2& v) {
  const double m = (image - v).LengthSquared();
  return std::isnan(m) ? vrm::Infinity : m;
}

// The unit in the last place of x, at least the least normal number.
double Ulp(double x) {
  const double a = std::fabs(x);
  return std::max(std::nextafter(a, vrm::Infinity) - a, std::numeric_limits<double>::min());
}

// The latitude clamped to the poles, the longitude wrapped across the cut (`wrap`) or clamped to
// it: a step may pass it where the map is continuous there (an azimuthal's is); where it is not,
// the far edge's image turns the step back, and it may stay on the near edge instead.
SphericalCycle OnGlobe(double phi, double lambda, bool wrap = true) {
  if (lambda < -vrm::pi || lambda > vrm::pi)
    lambda = wrap ? lambda - vrm::twoPi * std::floor((lambda + vrm::pi) / vrm::twoPi)
                  : std::clamp(lambda, -vrm::pi, vrm::pi);
  return SphericalCycle(std::clamp(phi, -vrm::piHalf, vrm::piHalf), lambda, 0, 0);
}

// The image of p moved by h (sign as given, turned where the move would leave the globe or
// find no image) along latitude (axis 0) or longitude (axis 1); h is set to the move made.
Vector2 SphereDifference(const ForwardTransformation& F, const SphericalCycle& p, int axis, double& h) {
  const double at = axis == 0 ? p.phi : p.lambda, limit = axis == 0 ? vrm::piHalf : vrm::pi;
  if (std::fabs(at + h) > limit) h = -h;
  for (int side = 0;; ++side) {
    const Vector2 f = F(axis == 0 ? SphericalCycle(p.phi + h, p.lambda) : SphericalCycle(p.phi, p.lambda + h));
    if (!f.IsNan() || side == 1 || std::fabs(at - h) > limit) return f;
    h = -h;
  }
}

// The Newton step in latitude and longitude (dp, dl) that meets r with the image's change jl per
// unit of longitude and jp per unit of latitude; along the one direction that moves the image where
// the two are nearly parallel. False where neither moves it.
bool SphereNewtonStep(const Vector2& jl, const Vector2& jp, const Vector2& r, double& dl, double& dp) {
  const double det = jl.x * jp.y - jp.x * jl.y;
  dl = dp = 0;
  if (det != 0 && std::isfinite(det) && std::fabs(det) > 1e-12 * std::max(jl.LengthSquared(), jp.LengthSquared())) {
    dl = (jp.y * r.x - jp.x * r.y) / det;
    dp = (jl.x * r.y - jl.y * r.x) / det;
  } else if (jl.LengthSquared() >= jp.LengthSquared() && jl.LengthSquared() > 0) {
    dl = (jl.x * r.x + jl.y * r.y) / jl.LengthSquared();
  } else if (jp.LengthSquared() > 0) {
    dp = (jp.x * r.x + jp.y * r.y) / jp.LengthSquared();
  } else {
    return false;
  }
  return true;
}

// Newton steps in latitude and longitude from S (image a, NaN when not yet evaluated), with
// one-sided differences taken first toward the sides the signs give, at most `steps` of them and
// none once the squared miss is `enough` or less; with `poleRow` the latitude stays at S's and
// only the longitude moves. A step is halved until the Newton step of its point, by the same
// differences, is shorter than its own (the natural test: near a pole the image's two coordinates
// differ in scale by orders, and a step that brings the point nearer can move its image farther).
// True, with S and a at the point of the nearest image found, when that lies within the bound.
bool CloseFrom(const ForwardTransformation& F, const Vector2& v, double phiSign, double lambdaSign, bool poleRow,
               SphericalCycle& S, Vector2& a, int steps = kClosingSteps, double enough = 0) {
  SphericalCycle p = OnGlobe(S.phi, S.lambda);
  Vector2 image = a.IsNan() || p.phi != S.phi || p.lambda != S.lambda ? F(p) : a;
  SphericalCycle best = p;
  Vector2 bestImage = image;
  double bestMiss = Miss(image, v);
  // The differences shrink with the steps, so that a point where the map is not smooth (a vertex
  // of a polyhedral net, where the image moves as a power of the distance) is met as well.
  double difference = kClosingDifference;
  for (int step = 0; step < steps && bestMiss > enough && !image.IsNan(); ++step) {
    // Neither is below a few units of rounding of its coordinate.
    double hPhi = phiSign * std::max(difference, 8 * Ulp(p.phi)),
           hLambda = lambdaSign * std::max(difference, 8 * Ulp(p.lambda));
    const Vector2 fl = SphereDifference(F, p, 1, hLambda);
    const Vector2 fp = poleRow ? image : SphereDifference(F, p, 0, hPhi);
    if (fl.IsNan() || fp.IsNan()) break;
    // Columns: the image's change per unit of longitude and of latitude.
    const Vector2 jl = (fl - image) / hLambda, jp = poleRow ? Vector2(0, 0) : (fp - image) / hPhi;
    double dl, dp;
    if (!SphereNewtonStep(jl, jp, v - image, dl, dp)) break;
    const double length = std::hypot(dl, dp);
    bool moved = false;
    for (int halving = 0; halving < 12 && !moved; ++halving, dl /= 2, dp /= 2) {
      double el, ep;
      const auto shorter = [&](const Vector2& b) {
        return !b.IsNan() && SphereNewtonStep(jl, jp, v - b, el, ep) && std::hypot(el, ep) < length;
      };
      SphericalCycle q = OnGlobe(p.phi + dp, p.lambda + dl);
      Vector2 b = F(q);
      if (!shorter(b)) {
        // A step across the cut that the far edge turns back, on the near edge.
        if (std::fabs(p.lambda + dl) <= vrm::pi) continue;
        q = OnGlobe(p.phi + dp, p.lambda + dl, false);
        b = F(q);
        // Only where the map is cut there: where it is continuous, the halved steps cross.
        if (!shorter(b) || (F(SphericalCycle(q.phi, -q.lambda)) - b).Length() <= 1e-9 * (1 + b.Length())) continue;
      }
      difference = std::min(std::hypot(q.phi - p.phi, q.lambda - p.lambda) / 16, kClosingDifference);
      p = q;
      image = b;
      moved = true;
      const double m = Miss(b, v);
      if (m < bestMiss) {
        best = q;
        bestImage = b;
        bestMiss = m;
      }
    }
    if (!moved) break;
  }
  if (!WithinInverseBound(bestImage, v)) return false;
  S = best;
  a = bestImage;
  return true;
}

// The pole of S's hemisphere, at the longitude along its row whose image comes nearest the target:
// it replaces S (image a, `closed` when S is an answer) where its image meets the target to rounding
// or comes as near as a's; near a flat pole the images of a neighbourhood of the pole lie within
// the bound of the pole's image, so the pole must not win on the bound alone. True when S is then
// an answer.
bool PreferPole(const ForwardTransformation& F, const Vector2& v, double exactSquared, bool closed, SphericalCycle& S,
                Vector2& a) {
  const double inward = std::signbit(S.phi) ? 1 : -1, row = std::signbit(S.phi) ? -vrm::piHalf : vrm::piHalf;
  // At S's longitude, or where the map has no point there (a hemisphere's), at the central meridian.
  const double lambda = F(SphericalCycle(row, S.lambda)).IsNan() ? 0 : S.lambda;
  for (const double lambdaSign : {1.0, -1.0}) {
    SphericalCycle pole(row, lambda);
    Vector2 poleImage;
    if (!CloseFrom(F, v, inward, lambdaSign, true, pole, poleImage)) continue;
    if (!closed || Miss(poleImage, v) <= std::max(exactSquared, Miss(a, v))) {
      S = pole;
      a = poleImage;
      return true;
    }
    break;
  }
  return closed;
}

// A result whose image misses the target, from an iteration that stalled where the local plane
// is singular (a pole line of the map, where the derivative along the meridian vanishes) or where
// the map has a kink: steps on the sphere with the differences on each side in turn, and the pole
// row of S's hemisphere. S and its image a are set to the answer.
bool CloseOnSphere(const ForwardTransformation& F, const Vector2& v, double exactSquared, SphericalCycle& S,
                   Vector2& a) {
  if (!InStandardGeographicRange(S)) return false;
  SphericalCycle near = S;
  Vector2 nearImage;
  bool closed = false;
  for (const auto& [phiSign, lambdaSign] : {std::pair(1.0, 1.0), {-1.0, 1.0}, {1.0, -1.0}, {-1.0, -1.0}}) {
    near = S;
    nearImage = Vector2();
    if ((closed = CloseFrom(F, v, phiSign, lambdaSign, false, near, nearImage))) break;
  }
  if (!closed) near = S;
  if (!PreferPole(F, v, exactSquared, closed, near, nearImage)) return false;
  S = near;
  a = nearImage;
  return true;
}

// One side difference of Newton2D along `axis` (0 for x, 1 for y): from the full step, which
// shrinks while the image jumps; a step shrunk below the floor is rounding, not a difference.
Vector2 Difference(const Vector2& f0, const Vector2& c, int axis, const ForwardTransformation& F,
                   const SphericalToPlanar& P, double& h) {
  constexpr double kFullStep = 1e-5, kSmallestStep = 1e-10;
  h = kFullStep;
  for (;;) {
    const Vector2 q = axis == 0 ? Vector2(c.x + h, c.y) : Vector2(c.x, c.y + h);
    const Vector2 f = F(P(q));
    const double ci = axis == 0 ? c.x : c.y;
    if ((f - f0).LengthSquared() > 1e-6) {
      if (std::fabs(h) > 1e-16 && ci + 0.01 * h != ci) {
        h *= 0.1;
        continue;
      }
    } else if (!f.IsNan() && std::fabs(h) >= kSmallestStep) {
      return f;
    }
    // The other side from the full step: on a cut of this side (the image jumps across it) h
    // shrinks until the step crosses no more, but it is then rounding.
    if (h > 0) {
      h = -kFullStep;
      continue;
    }
    return f;
  }
}

}  // namespace

namespace {

// Below this distance from the plane's pole the chain rule loses the longitude.
constexpr double kPartialsPoleDistance = 1e-3;

// The Jacobian of F(P(c)) in the plane c of the stereographic P from F's first partials d
// (x_phi, x_lambda, y_phi, y_lambda) at P(c); false near the plane's pole.
bool ChainedJacobian(const Vector2& c, const Stereographic& P, const double d[4], double j[4]) {
  const double r2 = c.LengthSquared(), r = std::sqrt(r2);
  if (!(r >= kPartialsPoleDistance) || !std::isfinite(r2)) return false;
  // phi = sign (pi/2 - 2 atan r), lambda = atan2(x, y)
  const double g = -2 * P.Sign() / (r * (1 + r2));
  const double phiX = g * c.x, phiY = g * c.y, lambdaX = c.y / r2, lambdaY = -c.x / r2;
  j[0] = d[0] * phiX + d[1] * lambdaX;
  j[1] = d[0] * phiY + d[1] * lambdaY;
  j[2] = d[2] * phiX + d[3] * lambdaX;
  j[3] = d[2] * phiY + d[3] * lambdaY;
  return true;
}

bool ChainedJacobian(const Vector2& c, const SphericalToPlanar& P, const IProjectionAnalyzer& partials,
                     double j[4]) {
  const auto* stereographic = dynamic_cast<const Stereographic*>(&P);
  double d[4];
  if (!stereographic || !(c.LengthSquared() >= kPartialsPoleDistance * kPartialsPoleDistance)) return false;
  const auto* closed = dynamic_cast<const ClosedFormPartials*>(&partials);
  if (!(closed ? closed->UncachedPartials(P(c), d) : partials.Partials(P(c), d))) return false;
  for (double v : d)
    if (!std::isfinite(v)) return false;
  return ChainedJacobian(c, *stereographic, d, j);
}

// The Newton step of the plane from the Jacobian j; NaN where it is singular.
Vector2 JacobianStep(const Vector2& f0, const Vector2& t, const Vector2& c, const double j[4]) {
  const double det = j[0] * j[3] - j[2] * j[1];
  const Vector2 r = f0 - t;
  if (det == 0 || !std::isfinite(det)) return Vector2();
  return Vector2(c.x - (j[3] * r.x - j[1] * r.y) / det, c.y - (j[0] * r.y - j[2] * r.x) / det);
}

// The Newton step on the sphere from p (image f0, partials d) toward t, its longitude wrapped;
// NaN where the partials are singular or the step leaves the latitudes.
// A longitude wrapped into [-pi, pi].
double Wrapped(double lambda) {
  if (lambda < -vrm::pi || lambda > vrm::pi) lambda -= vrm::twoPi * std::floor((lambda + vrm::pi) / vrm::twoPi);
  return lambda;
}

SphericalCycle SphereStep(const SphericalCycle& p, const Vector2& f0, const Vector2& t, const double d[4]) {
  const double det = d[0] * d[3] - d[1] * d[2];
  if (det == 0 || !std::isfinite(det)) return SphericalCycle();
  const Vector2 r = t - f0;
  const double phi = p.phi + (d[3] * r.x - d[1] * r.y) / det;
  double lambda = p.lambda + (d[0] * r.y - d[2] * r.x) / det;
  if (!(std::fabs(phi) <= vrm::piHalf) || !std::isfinite(lambda)) return SphericalCycle();
  return SphericalCycle(phi, Wrapped(lambda), 0, 0);
}

// Sphere steps that may each evaluate: from a start near the answer they meet the target to
// rounding in two or three evaluations, where the local plane's steps cost its trigonometry too.
constexpr int kSphereSteps = 3;
// The largest miss of a prediction (radians) that corrects the next one.
constexpr double kKeptMiss = 1e-3;

// Counts the forward evaluations of an inversion.
class CountingTransformation : public ForwardTransformation {
 public:
  CountingTransformation(const ForwardTransformation& f, uint64_t& count) : fF(f), fCount(count) {}
  Vector2 operator()(const SphericalCycle& p) const override {
    ++fCount;
    return fF(p);
  }

 private:
  const ForwardTransformation& fF;
  uint64_t& fCount;
};

}  // namespace

std::shared_ptr<const IProjectionAnalyzer> ClosedFormPartialsOf(std::shared_ptr<const IProjectionAnalyzer> analyzer) {
  return dynamic_cast<const ClosedFormPartials*>(analyzer.get()) ? analyzer : nullptr;
}

Vector2 Newton2D(const Vector2& f0, const Vector2& t, const Vector2& c, const ForwardTransformation& F,
                 const SphericalToPlanar& P, const IProjectionAnalyzer* partials) {
  double jacobian[4];
  if (partials && ChainedJacobian(c, P, *partials, jacobian)) {
    const Vector2 m = JacobianStep(f0, t, c, jacobian);
    if (!m.IsNan()) return m;
  }
  double h, k;
  const Vector2 f1 = Difference(f0, c, 0, F, P, h);
  const Vector2 f2 = Difference(f0, c, 1, F, P, k);
  if (f1.IsNan() || f2.IsNan()) return Vector2();
  const double j00 = (f1.x - f0.x) / h, j01 = (f2.x - f0.x) / k, j10 = (f1.y - f0.y) / h, j11 = (f2.y - f0.y) / k;
  const double det = j00 * j11 - j10 * j01;
  const Vector2 r = f0 - t;
  if (det == 0) return r.x == 0 && r.y == 0 ? c : Vector2();
  return Vector2(c.x - (j11 * r.x - j01 * r.y) / det, c.y - (j00 * r.y - j10 * r.x) / det);
}

uint64_t NewInstanceId() {
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

namespace {

// What an inverter keeps between the inversions of one thread.
struct InverterHistory {
  uint64_t owner = 0;  // the inverter's id; 0 for none
  uint64_t used = 0;   // when the thread last took it
  bool taken = false;  // by an inversion running on the thread
  uint64_t evaluations = 0;
  SphericalCycle lastResult, previousResult;
  Vector2 lastTarget, previousTarget;
  // The last result's image and partials as evaluated; the image is NaN when they were not kept.
  Vector2 lastImage;
  double lastPartials[4] = {0, 0, 0, 0};
  // How far the last two results lay from the sphere steps that predicted them (latitude,
  // longitude), the later first; a scan line's misses change slowly and correct the next prediction.
  double misses[2][2] = {{0, 0}, {0, 0}};
  int keptMisses = 0;
  DensityTreeContext context;
  // The tree of a factory that keeps it while the inverter lives; null until it is built.
  const DensityTree* tree = nullptr;

  // A new inverter's history, for `id`; the context keeps its storage.
  void Start(uint64_t id) {
    DensityTreeContext kept = std::move(context);
    kept.banned.clear();
    kept.hasLast = false;
    *this = InverterHistory();
    context = std::move(kept);
    owner = id;
  }
};

// The histories of the inverters a thread calls, the least recently used given way to a new one.
constexpr int kThreadHistories = 8;
struct ThreadHistories {
  InverterHistory slots[kThreadHistories];
  uint64_t clock = 0;
};
thread_local ThreadHistories tHistories;

// This thread's history of an inverter for one call; an inverter called again inside its own
// inversion, or beyond the slots that running inversions take, gets a fresh one of its own.
class HistoryLease {
 public:
  explicit HistoryLease(uint64_t id) {
    ThreadHistories& t = tHistories;
    InverterHistory* oldest = nullptr;
    for (InverterHistory& h : t.slots) {
      if (h.owner == id) {
        fHistory = h.taken ? nullptr : &h;
        oldest = nullptr;
        break;
      }
      if (!h.taken && (!oldest || h.used < oldest->used)) oldest = &h;
    }
    if (!fHistory) {
      fHistory = oldest ? oldest : &fOwn.emplace();
      fHistory->Start(id);
    }
    fHistory->used = ++t.clock;
    fHistory->taken = true;
  }
  ~HistoryLease() { fHistory->taken = false; }
  HistoryLease(const HistoryLease&) = delete;
  HistoryLease& operator=(const HistoryLease&) = delete;
  InverterHistory& operator*() const { return *fHistory; }

 private:
  InverterHistory* fHistory = nullptr;
  std::optional<InverterHistory> fOwn;
};

}  // namespace

TransformationInverter::TransformationInverter(const ForwardTransformation& f,
                                               std::shared_ptr<const DensityTreeFactory> factory,
                                               std::shared_ptr<const IProjectionAnalyzer> partials,
                                               std::shared_ptr<const InverseTransformation> start)
    : fFactory(std::move(factory)), fPartials(std::move(partials)), fStart(std::move(start)) {
  if (const auto* full = dynamic_cast<const IFullProjection*>(&f))
    fProxy = std::make_shared<FullProxy>(*full);
  else
    fProxy = std::make_shared<BaseProxy>(f);
  const auto* closed = dynamic_cast<const ClosedFormPartials*>(fPartials.get());
  if (closed && &closed->Transformation() == &f) fClosed = closed;
}

uint64_t TransformationInverter::Evaluations() const {
  for (const InverterHistory& h : tHistories.slots)
    if (h.owner == fId.value) return h.evaluations;
  return 0;
}

SphericalCycle TransformationInverter::operator()(const Vector2& v) const {
  if (!FinitePoint(v)) return SphericalCycle();
  const HistoryLease lease(fId.value);
  InverterHistory& h = *lease;
  const CountingTransformation F(*fProxy, h.evaluations);
  const IProjectionAnalyzer* partials = fPartials.get();
  // ExactImage with the target's bound computed once.
  const double exactBound = kExactImageBound * std::max(1.0, v.Length()), exactBoundSquared = exactBound * exactBound;
  const auto exact = [&](const Vector2& image) { return (image - v).LengthSquared() <= exactBoundSquared; };
  SphericalCycle result;
  Vector2 answerImage;  // the result's image, where it is known
  // The class's start first, built in place: loads of a copy of it would wait on its stores.
  const SphericalCycle classStart = fStart ? (*fStart)(v) : SphericalCycle();
  // The image of a point, with the partials there when the analyzer gives them (`kept`).
  const auto evaluate = [&](const SphericalCycle& p, double d[4], bool& kept) {
    kept = false;
    if (!fClosed) return F(p);
    ++h.evaluations;
    Vector2 image;
    kept = fClosed->ImageAndPartials(p, image, d);
    return image;
  };
  // The Newton step of the plane from c = P(p), with the kept partials when there are some.
  const auto newton = [&](const Vector2& a, const Vector2& c, const Stereographic& P, const double d[4],
                          bool kept) {
    double j[4];
    if (kept && ChainedJacobian(c, P, d, j)) {
      const Vector2 m = JacobianStep(a, v, c, j);
      if (!m.IsNan()) return m;
    }
    return Newton2D(a, v, c, F, P, fClosed ? nullptr : partials);
  };
  Vector2 resultImage;  // with resultPartials, what the history keeps of the result
  double resultPartials[4] = {0, 0, 0, 0};
  const auto keep = [&](const Vector2& image, const double d[4], bool kept) {
    answerImage = image;
    resultImage = kept ? image : Vector2();
    if (kept) std::copy(d, d + 4, resultPartials);
  };

  SphericalCycle predicted;  // the sphere step's prediction, before its correction
  // Steps on the sphere from p (image a, partials d) near the answer; the result only when they
  // meet the target to rounding.
  const auto polish = [&](const SphericalCycle& start, const Vector2& image, const double partialsThere[4]) {
    SphericalCycle p = start;
    Vector2 a = image;
    double d[4];
    std::copy(partialsThere, partialsThere + 4, d);
    double miss = (a - v).LengthSquared();
    for (int step = 0; step < kSphereSteps; ++step) {
      const SphericalCycle q = SphereStep(p, a, v, d);
      if (q.IsNan()) return false;
      bool kept;
      const Vector2 b = evaluate(q, d, kept);
      const double m = (b - v).LengthSquared();
      if (!(m < miss)) return false;
      if (exact(b)) {
        result = q;
        keep(b, d, kept);
        return true;
      }
      if (!kept) return false;
      p = q;
      a = b;
      miss = m;
    }
    return false;
  };

  // The damped Newton iteration from S, and with `withTree` from the density tree's nearest
  // samples in turn, 12 starts in all; closings and the best fallback serve these searches only.
  const auto search = [&](SphericalCycle S, bool withTree) {
    // A start whose image meets the target to rounding needs no steps; its image seeds the first pass.
    Vector2 startImage;
    double startPartials[4];
    bool startKept = false;
    if (InStandardGeographicRange(S)) {
      startImage = evaluate(S, startPartials, startKept);
      if (exact(startImage)) {
        result = S;
        keep(startImage, startPartials, startKept);
        return;
      }
      if (startKept && polish(S, startImage, startPartials)) return;
    }
    // A tree that its factory keeps alive is kept in the history: a copy of its pointer per search
    // would write a count every thread shares.
    std::shared_ptr<const DensityTree> held;
    const DensityTree* tree = withTree ? h.tree : nullptr;
    if (withTree && !tree && fFactory) {
      held = (*fFactory)();
      tree = held.get();
      if (fFactory->KeepsTree()) h.tree = tree;
    }
    if (!tree && !InStandardGeographicRange(S)) return;
    // Only a start the tree gave is banned when it fails.
    bool sampled = false;
    const auto ban = [&] {
      if (sampled) h.context.BanLast();
    };
    if (!InStandardGeographicRange(S)) {
      S = SphericalCycle(tree->ClosestPoint(h.context, v), 0);
      sampled = true;
    }
    SphericalCycle fallback;
    double fallbackError = vrm::Infinity;
    bool converged = false;
    // Closings cost many evaluations; a target they cannot reach (beyond the outline) gets a few.
    int closings = tree ? 2 : 0;
    const auto accepts = [&](const Vector2& image, SphericalCycle& candidate, Vector2& candidateImage) {
      candidateImage = image;
      if (WithinInverseBound(image, v)) return true;
      return closings-- > 0 && CloseOnSphere(F, v, exactBoundSquared, candidate, candidateImage);
    };
    for (int start = 0; start <= (tree ? 11 : 0) && !converged; ++start) {
      if (start > 0) {
        S = SphericalCycle(tree->ClosestPoint(h.context, v), 0);
        sampled = true;
      }
      if (!InStandardGeographicRange(S)) {
        ban();
        continue;
      }
      const Stereographic P = Stereographic::Of(S);
      int j = 0, k = 0;
      double ePrev = vrm::Infinity;
      Vector2 b, M, baseImage;
      double floor = 0;
      double d[4];
      bool kept = false;
      const auto keepFallback = [&] {
        if (ePrev < 1e-5 && ePrev < fallbackError) {
          fallback = S;
          fallbackError = ePrev;
        }
      };
      for (;;) {
        const Vector2 c = P(S);
        Vector2 a;
        if (start == 0 && j == 0 && !startImage.IsNan()) {
          a = startImage;
          kept = startKept;
          std::copy(startPartials, startPartials + 4, d);
        } else {
          a = evaluate(S, d, kept);
        }
        if (j == 0 && a.IsNan()) {
          ban();
          break;
        }
        if (j == 0) floor = a.LengthSquared();
        double e = InverseError(a, v, floor);
        bool stop = false;
        if (!std::isnan(e) && e - ePrev <= kImprovement && c.LengthSquared() <= kRunaway) {
          if (k > 0 && e > 0.9999 * ePrev && e > 1e-6) {
            keepFallback();
            ban();
            break;
          }
          M = newton(a, c, P, d, kept);
          b = c;
          baseImage = a;
          k = 0;
        } else {
          bool damp;
          if (ePrev >= 0.5)
            damp = false;
          else if (std::isnan(e))
            damp = k <= 12;
          else
            damp = !(e < ePrev || k >= 13);
          if (damp && (c.LengthSquared() >= kRunaway || (c - b).LengthSquared() <= 1e-20)) damp = false;
          if (damp) {
            M = (b * 15 + M) / 16;
            ++k;
            e = ePrev;
          } else {
            stop = true;
          }
        }
        if (!stop && M.IsNan()) {
          ban();
          break;
        }
        if (!stop && j >= 201 && e > kConverged) {
          keepFallback();
          ban();
          break;
        }
        if (stop || j >= kInverterStepCap) {
          // A last step off the map (beyond a hemisphere's edge) leaves its base as the candidate.
          if (a.IsNan() && !baseImage.IsNan()) {
            S = P(b);
            a = baseImage;
            kept = false;
          }
          // The relative error only picks the candidates; the image must meet the bound.
          const bool direct = WithinInverseBound(a, v);
          Vector2 image;
          if (ePrev < kConverged && accepts(a, S, image)) {
            result = S;
            converged = true;
            answerImage = image;
            // Closed-form steps finish what the relative error left short of rounding.
            if (direct && (exact(a) || !kept || !polish(S, a, d))) keep(a, d, kept);
          } else if (ePrev < kConverged && !baseImage.IsNan() && WithinInverseBound(baseImage, v)) {
            // The last step crossed a cut (its image jumped to the far edge): its base is the answer.
            result = P(b);
            converged = true;
            keep(baseImage, d, false);
          } else {
            ban();
          }
          break;
        }
        S = P(M);
        ++j;
        ePrev = e;
      }
    }
    Vector2 image;
    if (!converged && !fallback.IsNan() && accepts(F(fallback), fallback, image)) {
      result = fallback;
      answerImage = image;
    }
  };

  // The scan line's prediction only where the class's start gives no answer; it is one start,
  // tried alone: where it fails, the search runs as a new inverter's would, so that the history
  // never decides whether a target inverts.
  if (!InStandardGeographicRange(classStart) && InStandardGeographicRange(h.lastResult) &&
      InStandardGeographicRange(h.previousResult) && !h.lastTarget.IsNan() && !h.previousTarget.IsNan() &&
      (v - (h.lastTarget * 2 - h.previousTarget)).LengthSquared() <
          0.1 * (h.previousTarget - h.lastTarget).LengthSquared()) {
    SphericalCycle S;
    // A remembered answer has no image kept: one evaluation gives it with its partials.
    if (h.lastImage.IsNan() && fClosed) {
      bool kept;
      const Vector2 image = evaluate(h.lastResult, h.lastPartials, kept);
      if (kept) h.lastImage = image;
    }
    if (!h.lastImage.IsNan()) predicted = SphereStep(h.lastResult, h.lastImage, v, h.lastPartials);
    if (!predicted.IsNan()) {
      S = predicted;
      if (h.keptMisses > 0) {
        const int n = h.keptMisses;
        // The misses extrapolated: constant from one, linear from two.
        S.phi += n == 1 ? h.misses[0][0] : 2 * h.misses[0][0] - h.misses[1][0];
        S.lambda += n == 1 ? h.misses[0][1] : 2 * h.misses[0][1] - h.misses[1][1];
        S.lambda = Wrapped(S.lambda);
        if (!(std::fabs(S.phi) <= vrm::piHalf)) S = predicted;
      }
    }
    if (!InStandardGeographicRange(S)) {
      const Stereographic P = Stereographic::Of(h.lastResult);
      const Vector2 M = Newton2D(h.lastTarget, v, P(h.lastResult), F, P, partials);
      if (!M.IsNan()) S = P(M);
    }
    if (InStandardGeographicRange(S)) search(S, false);
  }
  if (result.IsNan()) {
    h.context.banned.clear();
    h.context.hasLast = false;
    search(classStart, true);
    // A pole's image where the map is not smooth (the vertex of a net, a square's corner) stalls
    // every start short of it: the poles' rows.
    for (const double row : {vrm::piHalf, -vrm::piHalf}) {
      if (!result.IsNan() || !fFactory) break;
      SphericalCycle pole(row, 0);
      Vector2 image;
      if (PreferPole(F, v, exactBoundSquared, false, pole, image)) {
        result = pole;
        answerImage = image;
      }
    }
  }
  // Steps on the sphere from the answer until its image meets the target to rounding, so that
  // answers found from different starts agree to rounding; a pole, found on its row, stays.
  if (!result.IsNan() && std::fabs(result.phi) != vrm::piHalf && InStandardGeographicRange(result) &&
      (answerImage.IsNan() || !exact(answerImage))) {
    SphericalCycle p = result;
    Vector2 image = answerImage;
    if (CloseFrom(F, v, std::signbit(result.phi) ? 1 : -1, std::signbit(result.lambda) ? 1 : -1, false, p, image,
                  kFinishSteps, exactBoundSquared) &&
        vrm::piHalf - std::fabs(p.phi) < kPoleReach && !exact(image))
      PreferPole(F, v, exactBoundSquared, true, p, image);
    if (p.phi != result.phi || p.lambda != result.lambda) {
      result = p;
      resultImage = Vector2();
    }
  }
  const double missPhi = result.phi - predicted.phi, missLambda = Wrapped(result.lambda - predicted.lambda);
  // Only the small misses of a smooth line are kept: a result found elsewhere starts anew.
  if (!resultImage.IsNan() && std::fabs(missPhi) < kKeptMiss && std::fabs(missLambda) < kKeptMiss) {
    h.misses[1][0] = h.misses[0][0];
    h.misses[1][1] = h.misses[0][1];
    h.misses[0][0] = missPhi;
    h.misses[0][1] = missLambda;
    h.keptMisses = std::min(h.keptMisses + 1, 2);
  } else {
    h.keptMisses = 0;
  }
  // The sphere steps leave their answers in range; only the others are normalized.
  KeptInversion& kept = gKeptInversion;
  kept.partials = fClosed && !resultImage.IsNan() ? fClosed : nullptr;
  if (result.IsNan()) {
    resultImage = Vector2();
    kept.partials = nullptr;
  } else if (!(std::fabs(result.phi) <= vrm::piHalf && std::fabs(result.lambda) <= vrm::pi)) {
    result = Normalized(result);
    kept.partials = nullptr;
  }
  kept.phi = result.phi, kept.lambda = result.lambda, kept.height = result.height, kept.cycle = result.cycle;
  kept.image[0] = resultImage.x, kept.image[1] = resultImage.y;
  std::copy(resultPartials, resultPartials + 4, kept.d);

  h.previousResult = h.lastResult;
  h.previousTarget = h.lastTarget;
  h.lastResult = result;
  h.lastTarget = v;
  h.lastImage = resultImage;
  std::copy(resultPartials, resultPartials + 4, h.lastPartials);
  return result;
}

void TransformationInverter::Remember(const Vector2& target, const SphericalCycle& result) const {
  const HistoryLease lease(fId.value);
  InverterHistory& h = *lease;
  h.previousResult = h.lastResult;
  h.previousTarget = h.lastTarget;
  h.lastResult = result;
  h.lastTarget = target;
  h.lastImage = Vector2();
  h.keptMisses = 0;
}

SimpleTransformationInverter::SimpleTransformationInverter(const ForwardTransformation& f,
                                                           const SphericalCycle& start)
    : fProxy(std::make_shared<BaseProxy>(f)), fStart(start) {}

SphericalCycle SimpleTransformationInverter::operator()(const Vector2& v) const {
  if (!FinitePoint(v) || !InStandardGeographicRange(fStart)) return SphericalCycle();
  const BaseProxy& F = *fProxy;
  const Stereographic P = Stereographic::Of(fStart);
  SphericalCycle S = fStart;
  double ePrev = vrm::Infinity, floor = 0;
  Vector2 a;
  for (int pass = 0;; ++pass) {
    const Vector2 c = P(S);
    a = F(S);
    if (pass == 0 && a.IsNan()) return SphericalCycle();
    if (pass == 0) floor = a.LengthSquared();
    const double e = InverseError(a, v, floor);
    if (pass < kInverterStepCap && !std::isnan(e) && e - ePrev <= kImprovement && c.LengthSquared() <= kRunaway) {
      S = P(Newton2D(a, v, c, F, P));
      ePrev = e;
      continue;
    }
    break;
  }
  if (!(ePrev < kConverged) || !(WithinInverseBound(a, v) || CloseOnSphere(F, v, 0, S, a))) return SphericalCycle();
  return Normalized(S);
}

std::shared_ptr<InverseTransformation> NewNumericalInverse(const ForwardTransformation& f,
                                                           std::shared_ptr<const DensityTreeFactory> factory,
                                                           std::shared_ptr<const IProjectionAnalyzer> partials,
                                                           std::shared_ptr<const InverseTransformation> start) {
  return std::make_shared<TransformationInverter>(f, std::move(factory), std::move(partials), std::move(start));
}

std::shared_ptr<InverseTransformation> NewNumericalInverse(const ForwardTransformation& f,
                                                           const SphericalCycle& start) {
  return std::make_shared<SimpleTransformationInverter>(f, start);
}

std::shared_ptr<ForwardInterceptor> NewNullForwardInterceptor() { return std::make_shared<NullForwardInterceptor>(); }
std::shared_ptr<InverseInterceptor> NewNullInverseInterceptor() { return std::make_shared<NullInverseInterceptor>(); }
