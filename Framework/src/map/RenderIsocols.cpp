// Isocols: lines of equal distortion traced through the map's range-map pixels from a
// coarse mesh of Tissot semi-axes, seeded at the mesh's local minima of the error and
// followed a pixel at a time in both directions.
#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "FullProjection.h"
#include "Geodesics.h"
#include "GraticuleLayer.h"
#include "IRangeMap.h"
#include "NumericalMethods.h"
#include "ProjectionAnalyzer.h"
#include "RenderMetricLines.h"
#include "ThreadStuff.h"
#include "VectorLayer.h"

namespace {

// Samples sit at pixels 5, 15, 25 and so on, so Isocol can look up a sample's neighbours by adding
// or subtracting exactly this spacing.
constexpr int kMeshSpacing = 10;
// Steps and distances along a trace are taken on this sphere whatever the map's datum; the
// distortion values come from the projection's analyzer.
const Moduli kSphere(0, 1);

// Gives the measure from the semi-axes already stored in the mesh, so choosing seeds needs no
// analyzer calls. With a = 2 and b = 0.5 the areal value is 1 and the angular one 2 asin(0.6),
// about 1.287 radians.
double SeedMeasure(DistortionMap::Type type, double a, double b) {
  switch (type) {
    case DistortionMap::Type::Areal: return a * b;
    case DistortionMap::Type::Angular: return 2 * std::asin((a - b) / (a + b));
    case DistortionMap::Type::Scalar: return DistortionMap::ComputeScaleAverage(a, b);
  }
  return vrm::Nan;
}

// Must agree with SeedMeasure in meaning and units, because the same target is compared with both.
double TraceMeasure(DistortionMap::Type type, const IProjectionAnalyzer& analyzer, const Spherical& p) {
  switch (type) {
    case DistortionMap::Type::Areal: return analyzer.Area(p);
    case DistortionMap::Type::Angular: return analyzer.Omega(p);
    case DistortionMap::Type::Scalar: {
      double a = vrm::Nan, b = vrm::Nan;
      analyzer.TissotAB(p, a, b);
      return DistortionMap::ComputeScaleAverage(a, b);
    }
  }
  return vrm::Nan;
}

double Square(double x) { return x * x; }

bool IsNan(const Vector2& p) { return std::isnan(p.x) || std::isnan(p.y); }

// The result is in range-map pixels and may be NaN where the projection has no image, so callers
// test it with IsNan before using it.
Vector2 ToPixels(const ForwardTransformation& projection, const GraphicsMatrix& m, const Spherical& s) {
  return m.Apply(projection(SphericalCycle(s, 0)));
}

// The step is an arc length on the unit sphere, which makes it an angle in radians.
Spherical Step(const Spherical& from, double step, double azimuth) {
  return CoordinateAt(from, EllipsoidalUnits(step), azimuth, kSphere);
}

}  // namespace

namespace Render {

// Packs the two 32-bit coordinates into 64 bits without loss, then mixes them so that the
// neighbouring pixels of a trace spread over the table. The unsigned arithmetic wraps on overflow.
std::size_t PixelHashObj::operator()(const PixelCell& c) const {
  uint64_t h = (uint64_t(c.first) << 32) | c.second;
  h = (~h) + (h << 21);
  h ^= h >> 24;
  h = h + (h << 3) + (h << 8);
  h ^= h >> 14;
  h = h + (h << 2) + (h << 4);
  h ^= h >> 28;
  h += h << 31;
  return std::size_t(h);
}

// Accepts cells up to one pixel outside the raster, so that has() can still find a stored
// neighbour just inside the edge. The negated test also rejects NaN, and it comes before the casts
// because converting an out-of-range double to an integer is undefined.
bool PointCollectorImpl::Cell(const Vector2& pixel, int64_t& x, int64_t& y) const {
  const double rx = std::nearbyint(pixel.x), ry = std::nearbyint(pixel.y);
  if (!(rx >= -1 && rx <= double(fWidth) && ry >= -1 && ry <= double(fHeight))) return false;
  x = int64_t(rx);
  y = int64_t(ry);
  return true;
}

// Points outside the raster are dropped silently, and a second point in the same cell replaces the
// first. The unrounded position is kept because has() compares exact distances.
void PointCollectorImpl::set(const SphericalCycle&, const Vector2& pixel) {
  int64_t x = 0, y = 0;
  if (!Cell(pixel, x, y) || x < 0 || y < 0 || x >= int64_t(fWidth) || y >= int64_t(fHeight)) return;
  fCells[PixelCell(uint32_t(x), uint32_t(y))] = pixel;
}

// Two positions match when both coordinates differ by less than 0.51, so they can round to
// adjacent cells and the 3 by 3 block has to be searched: 10.4 and 10.9 lie in cells 10 and 11 yet
// match. A trace advances about one pixel at a time, so it does not match its own previous point.
bool PointCollectorImpl::has(const Vector2& pixel) const {
  int64_t cx = 0, cy = 0;
  if (!Cell(pixel, cx, cy)) return false;
  for (int64_t y = cy - 1; y <= cy + 1; ++y)
    for (int64_t x = cx - 1; x <= cx + 1; ++x) {
      if (x < 0 || y < 0 || x >= int64_t(fWidth) || y >= int64_t(fHeight)) continue;
      const auto it = fCells.find(PixelCell(uint32_t(x), uint32_t(y)));
      if (it != fCells.end() && std::fabs(it->second.x - pixel.x) < 0.51 && std::fabs(it->second.y - pixel.y) < 0.51)
        return true;
    }
  return false;
}

// The squared miss of the target after one fixed step, as a function of the azimuth alone; it is
// zero where the step lands on the isocol. The analyzer is held by reference and has to outlive
// the object.
class MinDistFunc : public ScalarFunction {
 public:
  MinDistFunc(const Spherical& center, DistortionMap::Type type, double step, double target,
              const IProjectionAnalyzer& analyzer)
      : fCenter(center, 0), fType(type), fStep(step), fTarget(target), fAnalyzer(analyzer) {}
  double operator()(double azimuth) const override {
    return Square(TraceMeasure(fType, fAnalyzer, Step(fCenter, fStep, azimuth)) - fTarget);
  }

 private:
  SphericalCycle fCenter;
  DistortionMap::Type fType;
  double fStep, fTarget;
  const IProjectionAnalyzer& fAnalyzer;
};

}  // namespace Render

// Finds the azimuth in which one step ends closest to the target and reports the squared miss
// through error. A guess is first walked downhill in 30 degree moves; without a guess, or after
// eight passes without a bracket, six directions around the circle are sampled instead. The result
// can be NaN, which callers treat as the end of the trace.
vrm::Radians MetricLinePathDrawerImpl::FindDirection(const Spherical& center, vrm::Radians guess, double target,
                                                     double step, DistortionMap::Type type,
                                                     const IProjectionAnalyzer& analyzer, double* error) {
  const Render::MinDistFunc f(center, type, step, target, analyzer);
  double best = vrm::Nan, fb = vrm::Nan, fl = vrm::Nan, fr = vrm::Nan, delta = vrm::Nan;
  bool bracketed = false;
  if (!std::isnan(guess)) {
    double g = guess;
    delta = vrm::pi / 6;
    for (int pass = 0; pass < 8; ++pass) {
      // Comparisons with NaN are false, so an undefined value at g also ends the walk here.
      const double fm = f(g - delta), f0 = f(g), fp = f(g + delta);
      const bool left = f0 > fm, right = !left && f0 > fp;
      if (!left && !right) {
        best = g, fb = f0, fl = fm, fr = fp;
        bracketed = true;
        break;
      }
      g += left ? -delta : delta;
    }
  }
  if (!bracketed) {
    double values[6];
    int k = 0;
    for (int i = 0; i < 6; ++i) {
      values[i] = f(i * vrm::pi / 3);
      // The second condition lets the first defined sample replace an undefined one; if all six
      // are NaN, k stays 0.
      if (values[i] < values[k] || (std::isnan(values[k]) && !std::isnan(values[i]))) k = i;
    }
    delta = vrm::pi / 3;
    // The neighbours wrap around the circle: for k = 0 the left one is values[5], at 300 degrees.
    best = k * delta, fb = values[k], fl = values[(k + 5) % 6], fr = values[(k + 1) % 6];
  }
  double theta = vrm::Nan, e = vrm::Nan;
  // Far from the target a single parabola through the three samples is enough. With fl = 5, fb = 2
  // and fr = 3 the curvature is 4, u is 0.25 and the estimated error 1.875. Three equal samples
  // give 0/0, hence NaN.
  if (fb > 1) {
    const double curvature = fl - 2 * fb + fr;
    const double u = -(fr - fl) / (2 * curvature);
    theta = best + u * delta;
    e = fb + u * (fr - fl) / 2 + u * u * curvature / 2;
  } else {
    // One percent of the current error, held between 1e-14 and 1e-7: an error of 1e-8 gives 1e-10.
    const double tolerance = std::isnan(fb) ? 1e-7 : std::max(std::min(0.01 * fb, 1e-7), 1e-14);
    std::tie(theta, e) = Minimum(best - delta, best, best + delta, tolerance, f);
  }
  if (error) *error = e;
  return theta;
}

// Traces one half of an isocol from start, about a pixel per step, and appends pixel positions to
// polyline. After the first good step, step holds the calibrated length and azimuth the opposite
// direction, so that a second call with the same variables traces the other half. The result is
// false when the trace has no segment or both begins and ends on points already collected.
bool MetricLinePathDrawerImpl::Isogram(Spherical start, double& step, vrm::Radians& azimuth, double target,
                                       DistortionMap::Type type, const ForwardTransformation& P,
                                       const IProjectionAnalyzer& analyzer, Render::PointCollector& collector,
                                       std::vector<Vector2>& polyline, const GraphicsMatrix& M,
                                       std::size_t maxSteps) {
  if (!IRangeMap::ValidPoint(start)) return false;
  Vector2 p = ToPixels(P, M, start);
  if (IsNan(p)) return false;
  double theta = azimuth, s = step;
  // Stays NaN unless a first step succeeds, which is how Isocol learns that there is nothing to
  // continue.
  step = vrm::Nan;
  // The error is squared while this bound is proportional to the target: a target of 1 accepts a
  // miss of up to 0.01. The fixed 1e-14 in misses keeps a target of zero reachable.
  const double tolerance = 1e-4 * target;
  bool first = true, startCollected = false;
  std::size_t count = 0;
  Spherical cur = start;
  const auto misses = [tolerance](double e) { return e > 1e-14 && e > tolerance; };
  for (std::size_t n = 0; n < maxSteps; ++n) {
    check_current_thread_cancel_flag();
    double e = std::numeric_limits<double>::infinity();
    // The last direction serves as the guess; without it the search could settle on the equally
    // good way back.
    theta = FindDirection(cur, theta, target, s, type, analyzer, &e);
    if (std::isnan(theta) || misses(e)) break;
    Spherical next = Step(cur, s, theta);
    if (!IRangeMap::ValidPoint(next)) break;
    Vector2 q = ToPixels(P, M, next);
    if (IsNan(q)) break;
    // Rescales the step so that the larger pixel coordinate changes by about one. A step of 0.02
    // that moves 4 pixels becomes 0.005 with a ratio of 4, and the direction is then searched
    // again for the shorter step.
    const double m = std::max(std::fabs(q.x - p.x), std::fabs(q.y - p.y));
    const double s1 = s / m, ratio = s / s1;
    // The first step length is only an estimate and may be far off; later a tenfold change means
    // the projection jumps, and the trace ends.
    if (!first && (ratio > 10 || ratio < 0.1)) break;
    if (ratio > 1.005 || ratio < 0.995) {
      theta = FindDirection(cur, theta, target, s1, type, analyzer, &e);
      if (std::isnan(theta) || misses(e)) break;
    }
    if (first) {
      azimuth = theta + vrm::pi;
      step = s1;
    }
    next = Step(cur, s1, theta);
    if (!IRangeMap::ValidPoint(next)) break;
    q = ToPixels(P, M, next);
    // A diagonal step of one pixel each way has a squared length of 2, so 3 leaves some slack but
    // stops at a gap.
    if (IsNan(q) || Square(q.x - p.x) + Square(q.y - p.y) > 3) break;
    if (first) {
      // Has to be asked before the start is stored, or it would be found every time.
      startCollected = collector.has(p);
      if (!startCollected) collector.set(SphericalCycle(cur, 0), p);
      polyline.push_back(p);
      ++count;
    }
    const bool hit = collector.has(q);
    if (!hit) collector.set(SphericalCycle(next, 0), q);
    // Added even on a hit, so that the polyline reaches the line it meets or closes its own loop.
    polyline.push_back(q);
    ++count;
    cur = next;
    p = q;
    s = s1;
    first = false;
    // For a closed isocol the first half comes round to its own start and is kept; the second half
    // starts on a collected point, runs into collected points and is rejected.
    if (hit) return !startCollected;
  }
  return count >= 2;
}

// Stores semi-axes instead of a finished measure, so one mesh serves all three isocol types. Any
// early return leaves the mesh empty, and Isocol then draws nothing.
void MetricLinePathDrawerImpl::SetupMesh() {
  fRangeMap = fDescriptor.rangeMap;
  fMesh.clear();
  fMeshCells = 0;
  if (!fRangeMap || !fDescriptor.mapFullProjection) return;
  const auto context = fRangeMap->NewContext();
  const unsigned W = fRangeMap->Width(), H = fRangeMap->Height();
  const auto analyzer = fDescriptor.mapFullProjection->GetAnalyzer();
  if (W <= 5 || H <= 5 || !analyzer) return;
  // An upper bound on the number of samples, used to limit trace lengths: a raster of 95 by 42
  // pixels gives 10 * 5 = 50, so traces stop after 200 steps.
  fMeshCells = std::size_t((W + kMeshSpacing - 1) / kMeshSpacing) * ((H + kMeshSpacing - 1) / kMeshSpacing);
  for (unsigned y = 5; y < H; y += kMeshSpacing) {
    check_current_thread_cancel_flag();
    for (unsigned x = 5; x < W; x += kMeshSpacing) {
      SphericalCycle point;
      if (!fRangeMap->Inside(*context, x, y, &point, false) || !IRangeMap::ValidPoint(point)) continue;
      MeshSample sample;
      sample.point = point;
      analyzer->TissotAB(point, sample.a, sample.b);
      fMesh[Render::PixelCell(x, y)] = sample;
    }
  }
}

// Traces every polyline of one isocol in range-map pixels and puts the path on the port. The
// caller strokes it when the result is true.
bool MetricLinePathDrawerImpl::Isocol(DistortionMap::Type type, double target) {
  // Checked again under the lock because another thread may have built the mesh meanwhile. The
  // flag is set only after SetupMesh returns, so a build that throws is repeated by the next call.
  if (!fMeshReady.load()) {
    std::lock_guard<std::mutex> lock(fMeshMutex);
    if (!fMeshReady.load()) {
      SetupMesh();
      fMeshReady.store(1);
    }
  }
  const std::shared_ptr<IFullProjection> projection = fDescriptor.mapFullProjection;
  if (!fRangeMap || !projection || fMesh.empty()) return false;
  const IFullProjection& P = *projection;
  const auto shared = P.GetAnalyzer();
  if (!shared) return false;
  const std::shared_ptr<const IProjectionAnalyzer> analyzer = shared->Clone();
  const GraphicsMatrix M = fRangeMap->GetMatrix(IRangeMap::MatrixKind::PlaneToDevice, false);
  const unsigned W = fRangeMap->Width(), H = fRangeMap->Height();
  const std::size_t maxSteps = 4 * fMeshCells;
  std::vector<std::shared_ptr<std::vector<Vector2>>> polylines;
  Render::PointCollectorImpl collector(W, H);
  const ScopedDomainRestriction restricted(*projection, true);

  // Row by row, so that traces start in the same places on every run.
  std::vector<Render::PixelCell> cells;
  cells.reserve(fMesh.size());
  for (const auto& entry : fMesh) cells.push_back(entry.first);
  std::sort(cells.begin(), cells.end(), [](const Render::PixelCell& a, const Render::PixelCell& b) {
    return a.second != b.second ? a.second < b.second : a.first < b.first;
  });

  // Both halves begin at the same point, so it is left out of the inserted one: {R, a, b} put
  // before {R, c} gives {b, a, R, c}.
  auto prependReversed = [](std::vector<Vector2>& to, const std::vector<Vector2>& from) {
    if (from.size() < 2) return;
    to.insert(to.begin(), from.rbegin(), std::prev(from.rend()));
  };

  for (const Render::PixelCell& cell : cells) {
    check_current_thread_cancel_flag();
    const MeshSample& S = fMesh.find(cell)->second;
    const double eS = Square(SeedMeasure(type, S.a, S.b) - target);
    if (std::isnan(eS)) continue;
    bool seed = true;
    // A seed is at least as close to the target as each of its sampled neighbours. Ties leave
    // several seeds; the collector later sorts out traces of the same line.
    for (int dy = -kMeshSpacing; dy <= kMeshSpacing && seed; dy += kMeshSpacing)
      for (int dx = -kMeshSpacing; dx <= kMeshSpacing && seed; dx += kMeshSpacing) {
        if (!dx && !dy) continue;
        const int64_t nx = int64_t(cell.first) + dx, ny = int64_t(cell.second) + dy;
        if (nx < 0 || ny < 0 || nx >= int64_t(W) || ny >= int64_t(H)) continue;
        const auto it = fMesh.find(Render::PixelCell(uint32_t(nx), uint32_t(ny)));
        if (it == fMesh.end()) continue;
        if (eS > Square(SeedMeasure(type, it->second.a, it->second.b) - target)) seed = false;
      }
    if (!seed || !IRangeMap::ValidPoint(S.point)) continue;

    // About one degree's worth of plane near the seed, on the sphere.
    double s0 = vrm::Nan;
    if (!std::isnan(target)) {
      const Vector2 xy = P(SphericalCycle(Normalize(S.point), 0));
      static const int kOffsets[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
      // Near the map's edge some offsets have no inverse, so the first valid one decides the
      // starting step.
      for (const auto& o : kOffsets) {
        const SphericalCycle inverse = P(Vector2(xy.x + o[0] * vrm::pi / 180, xy.y + o[1] * vrm::pi / 180));
        if (IRangeMap::ValidPoint(inverse)) {
          s0 = Distance(S.point, inverse, kSphere);
          break;
        }
      }
    }

    // Walk from the seed onto the isocol.
    Spherical Q = S.point, Qp(vrm::Nan, vrm::Nan), R(vrm::Nan, vrm::Nan);
    // State of the previous round. The NaNs make every comparison with it fail in the first round.
    double s = s0, thetaP = vrm::Nan, eP = vrm::Nan, sP = 0;
    const Vector2 p0 = ToPixels(P, M, Q);
    if (IsNan(p0)) continue;
    Vector2 pP = p0;
    for (std::size_t n = 0; n < maxSteps; ++n) {
      check_current_thread_cancel_flag();
      double e = std::numeric_limits<double>::infinity();
      double theta = FindDirection(Q, thetaP, target, s, type, *analyzer, &e);
      if (std::isnan(theta)) break;
      if (e < 1e-14) {
        R = Step(Q, s, theta);
        break;
      }
      if (e < 1e-11 && e > eP) {
        R = Step(Qp, sP, theta);
        break;
      }
      double s1 = s;
      // Both cases halve the step. A turn of more than 90 degrees means the last move went too
      // far. An azimuth mirroring the last one, such as 0.5 followed by -0.45, counts only when
      // twice the step exceeds the distance to the pole.
      if (!std::isnan(thetaP) && std::cos(theta - thetaP) < 0)
        s1 = s / 2;
      else if (std::signbit(theta) != std::signbit(thetaP) && std::fabs(thetaP + theta) < 0.1 &&
               2 * s > std::fabs(std::fabs(Q.phi) - vrm::piHalf))
        s1 = s / 2;
      const Spherical Q1 = Step(Q, s1, theta);
      const Vector2 p1 = ToPixels(P, M, Q1);
      if (IsNan(p1)) break;
      const double dx = p1.x - pP.x, dy = p1.y - pP.y;
      double nextStep = s1;
      // After a move of more than about 1.4 pixels the next step is shortened to about one pixel;
      // the move itself stands.
      if (dx * dx + dy * dy > 2) {
        const double m = std::max(std::fabs(dx), std::fabs(dy));
        const double s2 = s1 / m, ratio = s1 / s2;
        if (ratio > 10 || ratio < 0.1) break;
        if (ratio > 1.05 || ratio < 0.95) theta = FindDirection(Q, theta, target, s2, type, *analyzer, &e);
        nextStep = s2;
      } else if (!std::isnan(eP) && 0.99 * eP < e && e < 1.01 * eP) {
        break;  // stalled
      }
      // Slightly more than the mesh spacing: beyond it the walk has reached the ground of a
      // neighbouring sample.
      if (std::fabs(p1.x - p0.x) > 10.5 || std::fabs(p1.y - p0.y) > 10.5) break;
      Qp = Q;
      sP = s;
      Q = Q1;
      eP = e;
      pP = p1;
      thetaP = theta;
      s = nextStep;
    }
    // R is still NaN when the walk ended without reaching the isocol.
    if (!IRangeMap::ValidPoint(R)) continue;

    // Both halves through R, then any other branch a quarter turn away.
    double step = s0;
    vrm::Radians azimuth = vrm::Nan;
    auto A = std::make_shared<std::vector<Vector2>>();
    if (Isogram(R, step, azimuth, target, type, P, *analyzer, collector, *A, M, maxSteps)) polylines.push_back(A);
    if (std::isnan(azimuth) || std::isnan(step)) continue;
    // Saved now because the next trace overwrites both variables. At a saddle of the measure two
    // branches cross, and the quarter turn looks for the second; on an ordinary line the search
    // tends to swing back onto collected points, and the trace is rejected.
    double step2 = step;
    vrm::Radians azimuth2 = azimuth - vrm::piHalf;
    std::vector<Vector2> half;
    // The list shares ownership of A, so prepending here also extends the polyline already in it.
    if (Isogram(R, step, azimuth, target, type, P, *analyzer, collector, half, M, maxSteps))
      prependReversed(*A, half);
    auto B = std::make_shared<std::vector<Vector2>>();
    if (Isogram(R, step2, azimuth2, target, type, P, *analyzer, collector, *B, M, maxSteps)) polylines.push_back(B);
    if (std::isnan(azimuth2) || std::isnan(step2)) continue;
    half.clear();
    if (Isogram(R, step2, azimuth2, target, type, P, *analyzer, collector, half, M, maxSteps))
      prependReversed(*B, half);
  }

  // Range-map pixels back to the map's pixels, then to the layer's points.
  const GraphicsMatrix D =
      fRangeMap->GetMatrix(IRangeMap::MatrixKind::UserToDevice, true) * Render::PointMatrix(fDescriptor);
  Render::PlaneLines lines(polylines.begin(), polylines.end());
  fLastIsocols = lines;
  Render::ImagePointArrayVectorBezier(*fPort, lines, D, 0.25, false);
  return !lines.empty();
}
