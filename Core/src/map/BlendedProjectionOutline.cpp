/*
 * Builds the composite projection for two maps with different projections and works out its
 * outline. Each map's boundary is drawn into an inspector, which joins the pieces into closed
 * paths and unprojects them to the sphere. Both spherical outlines are then projected through the
 * blend and merged into one, which becomes the blend's bounds. The order matters: drawing must
 * precede Process, and the blend must exist before its bounds can be computed. Failure to trace an
 * outline is reported as false or null, while incompatible maps throw.
 */
#include "BlendedProjectionOutline.h"

#include <cmath>
#include <limits>

#include "CurveSampling.h"
#include "FullProjection.h"
#include "IPlanePath.h"
#include "IRangeMap.h"
#include "MapPageItemChurnDescriptor.h"
#include "ProjectionAnalyzer.h"

namespace BlendedProjection {

namespace {

// Squared distance, which spares a root. The thresholds it is compared with are therefore squares
// too.
double Squared(const Vector2& a, const Vector2& b) {
  const double dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy;
}

// A NaN latitude or longitude fails the comparisons by itself; the height has no range and needs
// its own NaN test.
bool Valid(const SphericalCycle& p) {
  return p.phi >= -vrm::pi / 2 && p.phi <= vrm::pi / 2 && p.lambda >= -vrm::pi && p.lambda <= vrm::pi &&
         !std::isnan(p.height);
}

// Squared distance under which two segment ends count as the same point, about 1.22 units.
constexpr double kJoin = 1.5;
// Radians kept clear of the poles and the antimeridian when a probe is moved.
constexpr double kBoundMargin = 1e-8;
// Rounds of the pull-back toward the outline, each halving the step.
constexpr int kPullBackRounds = 64;

}  // namespace

// Receives the pieces of one drawn curve and keeps only their points, as one group per call. Empty
// pieces are dropped here because JoinPaths reads the front and back of each segment without
// checking.
void BoundaryInspector::operator()(std::shared_ptr<const IParametricCurve>, Render::CurvePieces pieces) {
  if (!pieces || pieces->empty()) return;
  auto group = std::make_shared<std::vector<Polyline>>();
  for (const auto& piece : *pieces) {
    if (!piece || piece->empty()) continue;
    auto line = std::make_shared<std::vector<Vector2>>();
    line->reserve(piece->size());
    for (const ParameterVector& v : *piece) line->push_back(v.point);
    group->push_back(line);
  }
  fGroups.push_back(group);
}

// Chains consecutive segments, in drawing order, into closed paths. Only closed paths reach
// fJoined: a run still open when the next segment starts elsewhere is discarded.
void BoundaryInspector::JoinPaths() {
  fJoined.clear();
  std::vector<const std::vector<Vector2>*> segments;
  for (const auto& group : fGroups)
    for (const Polyline& line : *group) segments.push_back(line.get());
  Polyline current;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const std::vector<Vector2>& segment = *segments[i];
    if (current && !current->empty() && Squared(segment.front(), current->back()) < kJoin) {
      // The new segment begins at this same point, so one of the two copies is removed.
      current->pop_back();
    } else {
      current = std::make_shared<std::vector<Vector2>>();
    }
    current->insert(current->end(), segment.begin(), segment.end());
    const Vector2& start = current->front();
    const double closing = Squared(start, segment.back());
    // Being near the start is not enough to close the path. If the next segment begins as near to
    // the start or nearer, the run stays open so that this segment can join it.
    if (closing < kJoin && (i + 1 == segments.size() || Squared(segments[i + 1]->front(), start) > closing)) {
      fJoined.push_back(current);
      current.reset();
    }
  }
}

// Unprojects every joined path into fOut, replacing its contents. Returns false if there is
// nothing to trace, if any point fails, or if something throws. Failed points are still stored, so
// each output path keeps the length of its source.
bool BoundaryInspector::Process() {
  try {
    JoinPaths();
    if (fJoined.empty() || !fComponents->mapFullProjection) return false;
    const IFullProjection& projection = *fComponents->mapFullProjection;
    // M leads from the projection's plane to the drawing, and Minv back again. Both must come from
    // the same source, the range map if there is one and the page matrix otherwise.
    const GraphicsMatrix M = fComponents->rangeMap
                                 ? fComponents->rangeMap->GetMatrix(IRangeMap::MatrixKind::User, false)
                                 : fComponents->pageMatrix;
    const GraphicsMatrix Minv = fComponents->rangeMap
                                    ? fComponents->rangeMap->GetMatrix(IRangeMap::MatrixKind::User, true)
                                    : !fComponents->pageMatrix;
    const std::shared_ptr<const IProjectionAnalyzer> analyzer = projection.GetAnalyzer();
    fOut->assign(fJoined.size(), std::vector<SphericalCycle>());
    bool ok = true;
    for (std::size_t j = 0; j < fJoined.size(); ++j) {
      const std::vector<Vector2>& path = *fJoined[j];
      std::vector<SphericalCycle>& out = (*fOut)[j];
      out.reserve(path.size());
      const std::size_t n = path.size();
      for (std::size_t i = 0; i < n; ++i) {
        const Vector2& K = path[i];
        const Vector2& Pr = path[(i + n - 1) % n];
        const Vector2& Nx = path[(i + 1) % n];
        // The tangent is taken from the neighbours on either side, with indexes wrapping because
        // the path is closed. If the neighbours coincide, the normal is zero and every probe lands
        // on K itself.
        const double len = std::hypot(Nx.x - Pr.x, Nx.y - Pr.y);
        const Vector2 u(len > 0 ? (Nx.x - Pr.x) / len : 0, len > 0 ? (Nx.y - Pr.y) / len : 0);
        const Vector2 nrm(u.y, -u.x);
        auto probe = [&](double offset) {
          return projection(Minv.Apply(Vector2(K.x + offset * nrm.x, K.y + offset * nrm.y)));
        };
        // Points exactly on the outline may not unproject, so the probe starts slightly to one
        // side of it.
        SphericalCycle s = probe(0.024);
        if (!Valid(s)) {
          double offset = 0;
          // Each try is five times farther out than the one before, and the first valid one is
          // kept.
          for (const double o : {0.12, 0.6, 3.0}) {
            s = probe(o);
            offset = o;
            if (Valid(s)) break;
          }
          if (!Valid(s)) {
            ok = false;
            out.push_back(s);
            continue;
          }
          // Pull the probe back toward the outline along the map's Jacobian.
          double partials[4];
          if (!analyzer || !analyzer->Partials(s, partials)) {
            ok = false;
            out.push_back(s);
            continue;
          }
          // Rows are x and y, columns latitude and longitude. The inverse of this matrix turns a
          // plane displacement into an angular one.
          const double a = partials[0], b = partials[1], c = partials[2], d = partials[3];
          const double det = a * d - b * c;
          double I = offset;
          auto step = [&](double dphi[2]) {
            // Only the distance beyond the first probe offset is to be undone. The linear part of
            // Minv is enough because this is a displacement and not a position.
            const Vector2 D = Minv.ApplyLinear(Vector2((I - 0.024) * nrm.x, (I - 0.024) * nrm.y));
            dphi[0] = (d * D.x - b * D.y) / det;
            dphi[1] = (-c * D.x + a * D.y) / det;
          };
          double delta[2];
          step(delta);
          // A singular Jacobian has det = 0 and shows up here as an infinite or NaN step.
          bool failed = !(std::isfinite(delta[0]) && std::isfinite(delta[1]));
          // Each limit shrinks the offset until the step stays inside; a probe within the
          // margin of a bound cannot, and fails after the rounds run out.
          struct Limit {
            // Index 0 is latitude and 1 is longitude, matching delta.
            int index;
            double bound;
            bool below;
          } limits[] = {{1, -vrm::pi + kBoundMargin, true},
                        {1, vrm::pi - kBoundMargin, false},
                        {0, -vrm::pi / 2 + kBoundMargin, true},
                        {0, vrm::pi / 2 - kBoundMargin, false}};
          for (const Limit& limit : limits) {
            const double base = limit.index == 0 ? s.phi : s.lambda;
            for (int round = 0; !failed; ++round) {
              const double moved = base - delta[limit.index];
              if (limit.below ? !(moved < limit.bound) : !(moved > limit.bound)) break;
              if (round == kPullBackRounds) {
                failed = true;
                break;
              }
              // A longitude moved to -3.3 against a bound near -3.1416 scales the offset by 0.952.
              // The step is then recomputed, which changes both of its components.
              I *= limit.bound / moved;
              step(delta);
              failed = !(std::isfinite(delta[0]) && std::isfinite(delta[1]));
            }
          }
          for (int round = 0; !failed; ++round) {
            const SphericalCycle candidate(s.phi - delta[0], s.lambda - delta[1], 0, 0);
            // The linear step may overshoot on a curved map, so the candidate is projected again
            // and must land within about 0.7 units of the outline point. Otherwise the step is
            // halved.
            if (Squared(M.Apply(projection(candidate)), K) <= 0.5) {
              s = SphericalCycle(candidate.phi, candidate.lambda, s.height, s.cycle);
              break;
            }
            delta[0] /= 2;
            delta[1] /= 2;
            // A step this small can no longer make a difference. The last position is kept, but
            // the point counts as failed.
            if (delta[0] * delta[0] + delta[1] * delta[1] < 1e-9 || round == kPullBackRounds) {
              s = SphericalCycle(s.phi - delta[0], s.lambda - delta[1], s.height, s.cycle);
              failed = true;
            }
          }
          if (failed) ok = false;
        }
        out.push_back(s);
      }
    }
    return ok;
  } catch (...) {
    return false;
  }
}

// Follows each path of A and fills its gaps with points of B. S converts plane distances to
// pixels, so gaps are judged at the scale of the blended map. The result has one path for each
// non-empty path of A.
PlanePaths MergeOutlines(const PlanePaths& A, const PlanePaths& B, double S) {
  const double S2 = S * S;
  // The limits are squares: close means within 1.1 pixels and near within about 1.56.
  auto close = [&](const Vector2& p, const Vector2& q) { return S2 * Squared(p, q) <= 1.21; };
  auto near = [&](const Vector2& p, const Vector2& q) { return S2 * Squared(p, q) <= 2.42; };
  // Each point of B can be used once across all paths, which stops two gaps from being filled with
  // the same stretch.
  std::vector<std::vector<bool>> used(B.size());
  for (std::size_t k = 0; k < B.size(); ++k) used[k].assign(B[k] ? B[k]->size() : 0, false);

  PlanePaths C;
  for (const auto& pathPtr : A) {
    if (!pathPtr || pathPtr->empty()) continue;
    const std::vector<Vector2>& P = *pathPtr;
    const std::size_t n = P.size();
    auto O = std::make_shared<std::vector<Vector2>>();
    std::size_t r = 0;
    O->push_back(P[r++]);
    while (r < n) {
      const Vector2 L = O->back();
      if (close(P[r], L)) {
        O->push_back(P[r++]);
      } else if (near(P[(r + 1) % n], L)) {
        // P[r] is a stray point, since the one after it lies near the end of the output, so it is
        // skipped.
        ++r;
        if (r < n) O->push_back(P[r++]);
      } else {
        // A gap: fill it from the nearest unused point of the second outline.
        double best = std::numeric_limits<double>::infinity();
        std::size_t bk = 0, bi = 0;
        bool found = false;
        for (std::size_t k = 0; k < B.size(); ++k)
          for (std::size_t i = 0; i < used[k].size(); ++i)
            if (!used[k][i]) {
              // S is left out because scaling does not change which point is nearest.
              const double d = Squared((*B[k])[i], L);
              if (d < best) {
                best = d;
                bk = k;
                bi = i;
                found = true;
              }
            }
        if (!found) {
          // With B used up, the remainder of A is taken over as it stands, gaps included.
          O->insert(O->end(), P.begin() + static_cast<std::ptrdiff_t>(r), P.end());
          r = n;
          break;
        }
        const std::vector<Vector2>& Q = *B[bk];
        const std::size_t m = Q.size();
        std::size_t q = bi;
        // Walks B forward from the nearest point until A comes close again, B runs into used
        // points, or A is at least as near as B. Each full pass marks one point as used, so the
        // loop must end.
        while (true) {
          if (used[bk][q]) break;
          const Vector2 last = O->back();
          if (close(P[r], last)) break;
          if (!close(Q[q], last)) {
            if (near(P[(r + 1) % n], last)) {
              ++r;
              break;
            }
            if (!used[bk][(q + 1) % m] && near(Q[(q + 1) % m], last)) {
              // Skips a single stray point of B when its successor is near.
              q = (q + 1) % m;
            } else if (!(Squared(P[r], last) > Squared(Q[q], last))) {
              break;
            }
          }
          if (used[bk][q]) break;
          O->push_back(Q[q]);
          used[bk][q] = true;
          q = (q + 1) % m;
        }
        // However the fill ended, the next point of A is taken, so the outer loop advances. The
        // test is needed because the fill may have skipped A's last point.
        if (r < n) O->push_back(P[r++]);
      }
    }
    C.push_back(O);
  }
  return C;
}

// Returns null if either outline cannot be traced, and throws if a map has no full projection or
// the outline counts differ.
std::shared_ptr<IProjection> Make(const ScaledProjectionComponents& a, const ScaledProjectionComponents& b,
                                  const ProjectionCenter& center, UnitInterval t) {
  auto complete = [](const ScaledProjectionComponents& c) -> std::shared_ptr<IFullProjection> {
    if (!c.mapFullProjection) throw Error(Error::eIncompatibleProjections);
    // The blend is given clones, so it does not share the maps' own projection objects.
    return NewFullProjection(c.mapFullProjection->Clone(), c.mapFullProjection->GetDatum());
  };
  const std::shared_ptr<Class> blend = NewBlend(t, 1.0, false, center, a, b, complete(a), complete(b));

  SphericalPaths sa, sb;
  for (auto [components, out] : {std::pair{&a, &sa}, std::pair{&b, &sb}}) {
    // Each map is traced with its own components, so its outline is sampled at its own scale and
    // layout before the two meet on the sphere.
    BoundaryInspector inspector(*out, *components);
    Render::BoundaryDrawer(*components, inspector);
    Render::UserPathDrawer(*components, inspector);
    if (!inspector.Process()) return nullptr;
  }
  if (sa.size() != sb.size()) throw Error(Error::eIncompatibleProjections);

  PlanePaths A, B;
  PopulateVector(sa, A, *blend);
  PopulateVector(sb, B, *blend);
  // The mixed scale in pixels per radian: 10 pixels per degree gives about 573.
  const double S = ((1 - t.Value()) * a.pixelsPerDegree + t.Value() * b.pixelsPerDegree) * 180 / vrm::pi;
  const PlanePaths C = MergeOutlines(A, B, S);

  // One readable path per closed outline.
  auto paths = std::make_shared<std::vector<std::shared_ptr<IPlanePath::IWritable>>>();
  for (const auto& path : C) {
    // A single point cannot form a curve.
    if (path->size() < 2) continue;
    // The outline is closed: its curve ends where it starts.
    auto closed = std::make_shared<std::vector<Vector2>>(*path);
    if (Squared(closed->front(), closed->back()) != 0) closed->push_back(closed->front());
    auto writable = IPlanePath::NewWritable();
    writable->Add(std::make_shared<BlendedCurve>(closed));
    writable->EndPath();
    paths->push_back(writable);
  }
  const std::shared_ptr<IPlanePath::ReadableList> readable = IPlanePath::ConvertToReadable(paths);
  // Bounds come last because the outlines had to be projected through this same blend first.
  blend->SetBounds(std::make_shared<const PlanePathList>(readable->begin(), readable->end()));
  return blend;
}

// Runs both drawers into an inspector but does not call Process, so paths stays empty and the
// collected pieces are dropped on return.
void TestStuff(MapPageItemChurnDescriptor::Class& map) {
  SphericalPaths paths;
  BoundaryInspector inspector(paths, map);
  Render::BoundaryDrawer(map, inspector);
  Render::UserPathDrawer(map, inspector);
}

}  // namespace BlendedProjection
