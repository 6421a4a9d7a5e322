// Projection and clean-up of vector database polylines.
#include "VectorLines.h"

#include <sparsehash/sparse_hash_map>

#include <cmath>
#include <limits>
#include <tuple>

#include "FullProjection.h"
#include "Geodesics.h"
#include "IRangeMap.h"
#include "ThreadStuff.h"

namespace Render {

namespace {

// Squared step at which consecutive points are joined without refinement.
constexpr double kStep = 1.01;
// Arcs are not divided below this parameter interval.
constexpr double kSmallestInterval = 1e-7;
constexpr unsigned kPointsPerPoll = 4096;

// Infinities are refused as well as NaN, because a distance to either would steer the subdivision
// wrongly.
bool Defined(const Vector2& p) { return std::isfinite(p.x) && std::isfinite(p.y); }
double Distance2(const Vector2& a, const Vector2& b) {
  const double dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy;
}

// A point on the arc in three forms: its parameter on the whole arc, its place on the sphere and
// its projection, which may be undefined.
struct Midpoint {
  double t;
  Spherical s;
  Vector2 p;
};

Midpoint Middle(const IProjectionBase& projection, const IGeodesic& arc, double t0, double t1) {
  Midpoint m;
  m.t = (t0 + t1) * 0.5;
  m.s = arc.CoordinateAt(UnitInterval(m.t));
  m.p = projection(SphericalCycle(m.s, 0));
  return m;
}

// Needs at least one line in the list; ChoppyPointList starts one before anything else.
std::vector<Vector2>& Current(WorkingLines& lines) { return *lines.back(); }
void StartLine(WorkingLines& lines) { lines.push_back(std::make_shared<std::vector<Vector2>>()); }

}  // namespace

// The matrix is held by address and must outlive the clipper, while its inverse is worked out once
// here.
Clipper::Clipper(const IFullProjection& projection, const IRangeMap::Class& rangeMap, const GraphicsMatrix& matrix)
    : fProjection(projection), fRangeMap(rangeMap), fMatrix(&matrix), fInverse(!matrix) {}

// Points off the map come back as NaN, the same as points that do not project. The subdivision
// below relies on this to find the map's edge like any other gap.
Vector2 Clipper::operator()(const SphericalCycle& s) const {
  const Vector2 p = fMatrix->Apply(fProjection(s));
  if (!p.IsNan() && fRangeMap.InsideMaybe(p)) return p;
  return Vector2(vrm::Nan, vrm::Nan);
}

// No range test in this direction; the page point is simply taken back through the inverse matrix.
SphericalCycle Clipper::operator()(const Vector2& p) const { return fProjection(fInverse.Apply(p)); }

// Expects both ends defined and p0 already the last point of the current line. Adds the points
// between and finishes with p1 as the last point, which is what the next call needs. If the
// projected arc is straight and 4 pixels long, the first midpoint is 2 from each end, squared 4,
// so both halves divide again; their midpoints are 1 away and are simply added, giving 0, 1, 2, 3,
// 4.
void TooFar(const IProjectionBase& projection, const IGeodesic& arc, const Spherical& s0, const Spherical& s1,
            const Vector2& p0, const Vector2& p1, double t0, double t1, WorkingLines& lines) {
  // The interval is halved from 1, so this is reached after 24 divisions, at about 6e-8, which
  // also bounds the recursion.
  if (t1 - t0 <= kSmallestInterval) {
    // A real jump: an interruption or the map's edge.
    StartLine(lines);
    Current(lines).push_back(p1);
    return;
  }
  const Midpoint m = Middle(projection, arc, t0, t1);
  // The arc crosses a gap: one half is followed from p0 to where it vanishes, the other from where
  // it returns to p1.
  if (!Defined(m.p)) {
    BadFront(projection, arc, s0, m.s, p0, m.p, t0, m.t, lines);
    BadBack(projection, arc, m.s, s1, m.p, p1, m.t, t1, lines);
    return;
  }
  if (Distance2(m.p, p0) > kStep)
    TooFar(projection, arc, s0, m.s, p0, m.p, t0, m.t, lines);
  else
    Current(lines).push_back(m.p);
  if (Distance2(p1, m.p) > kStep)
    TooFar(projection, arc, m.s, s1, m.p, p1, m.t, t1, lines);
  else
    Current(lines).push_back(p1);
}

// For an arc that starts defined and ends undefined, with p0 already in the current line.
// Bisection closes in on the last visible point, adding the defined midpoints on the way. Each
// call ends by starting an empty line, ready for whatever becomes visible next.
void BadFront(const IProjectionBase& projection, const IGeodesic& arc, const Spherical& s0, const Spherical& s1,
              const Vector2& p0, const Vector2& p1, double t0, double t1, WorkingLines& lines) {
  if (t1 - t0 <= kSmallestInterval) {
    StartLine(lines);
    return;
  }
  const Midpoint m = Middle(projection, arc, t0, t1);
  // With the midpoint undefined the edge is sought in the front half, and the back half adds
  // nothing.
  if (!Defined(m.p)) {
    BadFront(projection, arc, s0, m.s, p0, m.p, t0, m.t, lines);
    return;
  }
  if (Distance2(m.p, p0) > kStep)
    TooFar(projection, arc, s0, m.s, p0, m.p, t0, m.t, lines);
  else
    Current(lines).push_back(m.p);
  // The midpoint is now the last point of the line, and the edge lies beyond it.
  BadFront(projection, arc, m.s, s1, m.p, p1, m.t, t1, lines);
}

// The mirror of BadFront: p0 is undefined and p1 defined. It finds where the arc becomes visible,
// starts a line there and finishes with p1 as the last point.
void BadBack(const IProjectionBase& projection, const IGeodesic& arc, const Spherical& s0, const Spherical& s1,
             const Vector2& p0, const Vector2& p1, double t0, double t1, WorkingLines& lines) {
  if (t1 - t0 <= kSmallestInterval) {
    // BadFront may just have left an empty line, which is used rather than followed by another.
    if (!Current(lines).empty()) StartLine(lines);
    Current(lines).push_back(p1);
    return;
  }
  const Midpoint m = Middle(projection, arc, t0, t1);
  if (!Defined(m.p)) {
    BadBack(projection, arc, m.s, s1, m.p, p1, m.t, t1, lines);
    return;
  }
  // The front half has to go first. It starts the line and leaves the midpoint as its last point,
  // on which the step to p1 builds.
  BadBack(projection, arc, s0, m.s, p0, m.p, t0, m.t, lines);
  if (Distance2(p1, m.p) > kStep)
    TooFar(projection, arc, m.s, s1, m.p, p1, m.t, t1, lines);
  else
    Current(lines).push_back(p1);
}

std::shared_ptr<PlaneLines> ChoppyPointList(const std::vector<DBSegment>& segment, const IProjectionBase& projection,
                                            Generalization::Kinds kind, double tolerance) {
  auto result = std::make_shared<PlaneLines>();
  // No vertices give no lines, not one empty line.
  if (segment.empty()) return result;
  check_current_thread_cancel_flag();
  WorkingLines lines;
  StartLine(lines);
  Spherical sPrev = segment[0].point;
  Vector2 pPrev = projection(SphericalCycle(sPrev, 0));
  bool definedPrev = Defined(pPrev);
  if (definedPrev) Current(lines).push_back(pPrev);
  for (std::size_t i = 1; i < segment.size(); ++i) {
    if (i % kPointsPerPoll == 0) check_current_thread_cancel_flag();
    const Spherical s = segment[i].point;
    const Vector2 p = projection(SphericalCycle(s, 0));
    const bool defined = Defined(p);
    // A close defined pair is joined directly, without building an arc. When both vertices are
    // undefined nothing at all is added, even if the arc between them is long.
    if (definedPrev && defined && Distance2(p, pPrev) <= kStep) {
      Current(lines).push_back(p);
    } else if (definedPrev || defined) {
      if (sPrev.IsNan() || s.IsNan()) {
        // No arc to a vertex that is no point: cut at the vertex itself.
        if (defined) {
          if (!Current(lines).empty()) StartLine(lines);
          Current(lines).push_back(p);
        } else {
          StartLine(lines);
        }
      } else {
        // Distant vertices are joined along the geodesic, so the line bends with the projection
        // instead of cutting straight across the page.
        const auto arc = NewGeodesic(sPrev, s, Moduli(0, 1));
        if (!definedPrev)
          BadBack(projection, *arc, sPrev, s, pPrev, p, 0, 1, lines);
        else if (defined)
          TooFar(projection, *arc, sPrev, s, pPrev, p, 0, 1, lines);
        else
          BadFront(projection, *arc, sPrev, s, pPrev, p, 0, 1, lines);
      }
    }
    // Updated for undefined vertices too: the next arc has to start at this vertex, not at the
    // last visible one.
    sPrev = s;
    pPrev = p;
    definedPrev = defined;
  }
  // Empty lines can be among the results, for instance after a line that leaves the map at its
  // end, so callers must allow for them.
  result->reserve(lines.size());
  for (auto& line : lines) result->push_back(Generalize(line, kind, tolerance));
  return result;
}

// The points passed in are thinned in place, so the caller's vector changes. With no
// generalization the same vector is returned, otherwise a new one.
std::shared_ptr<std::vector<Vector2>> Generalize(std::shared_ptr<std::vector<Vector2>> points,
                                                 Generalization::Kinds kind, double tolerance) {
  auto& v = *points;
  const std::size_t n = v.size();
  if (n >= 3) {
    // Index of the last point kept. It stays behind the reading index, so the compaction never
    // overwrites a point still to be read.
    std::size_t kept = 0;
    for (std::size_t i = 1; i + 1 < n; ++i) {
      const Vector2 &a = v[kept], &c = v[i], &b = v[i + 1];
      // Twice the signed area of the triangle a, c, b. For (0, 0), (1, 0), (2, 0) it is 0 and the
      // middle point goes; with (1, 0.1) in the middle it is -0.2 and the point stays.
      const double cross = (b.y - c.y) * (c.x - a.x) - (c.y - a.y) * (b.x - c.x);
      if (std::fabs(cross) >= 0.001) v[++kept] = c;
    }
    // The last point is kept whatever its angle, as the first one is.
    v[++kept] = v[n - 1];
    v.resize(kept + 1);
  }
  if (kind == Generalization::kNone) return points;
  std::vector<bool> keep;
  if (kind == Generalization::kVisvalingamWhyatt)
    Generalization::VisvalingamWhyatt(v, keep, tolerance);
  else
    Generalization::DouglasPeucker(v, keep, tolerance);
  auto out = std::make_shared<std::vector<Vector2>>();
  for (std::size_t i = 0; i < v.size() && i < keep.size(); ++i)
    if (keep[i]) out->push_back(v[i]);
  // A closed ring may lose one of its coinciding ends to the generalization; repeating the first
  // kept point closes it again.
  if (!out->empty() && keep.size() == v.size() && !(keep.front() && keep.back()) && v.front().x == v.back().x &&
      v.front().y == v.back().y)
    out->push_back(out->front());
  return out;
}

// Mixes all bits of the 64-bit word so that neighbouring points spread over the table. The
// arithmetic is unsigned and meant to wrap. Equal points have equal words and so equal hashes.
std::size_t CSHashObj::operator()(const CompactSphere& c) const {
  uint64_t key = c.Word();
  key = (~key) + (key << 21);
  key = key ^ (key >> 24);
  key = (key + (key << 3)) + (key << 8);
  key = key ^ (key >> 14);
  key = (key + (key << 2)) + (key << 4);
  key = key ^ (key >> 28);
  key = key + (key << 31);
  return static_cast<std::size_t>(key);
}

namespace {

typedef PolylineMap::iterator Polyline;

// The longitude difference brought into [-pi, pi).
double WrapDelta(double d) {
  // A value already between -pi and pi, both included, is returned unchanged. Otherwise whole
  // turns are taken off: 6.1 gives floor(1.47) = 1 turn and becomes about -0.183. NaN enters the
  // branch too and stays NaN.
  if (!(d >= -vrm::pi && d <= vrm::pi)) d -= std::floor((d + vrm::pi) / (2 * vrm::pi)) * (2 * vrm::pi);
  return d;
}

double WrapLambda(double lambda) { return WrapDelta(lambda); }

// Measured in plain latitude and longitude, without shrinking longitude towards the poles, to
// match the tolerance and the cells, which use the same coordinates.
double SphereDistance2(const Spherical& a, const Spherical& b) {
  const double dphi = a.phi - b.phi, dlambda = WrapDelta(a.lambda - b.lambda);
  return dphi * dphi + dlambda * dlambda;
}

// The snapping tolerance of a group in radians: NaN without a sample.
double EstimateSlop(const std::vector<Polyline>& group) {
  // Each polyline of three or more points gives one sample, the step that starts a third of the
  // way along, away from the ends that are to be snapped.
  std::size_t m = 0;
  double sum = 0, smallest = std::numeric_limits<double>::infinity();
  for (const auto& polyline : group) {
    const auto& v = *polyline->second;
    if (v.size() < 3) continue;
    const Spherical a = v[v.size() / 3].point, b = v[v.size() / 3 + 1].point;
    const double dphi = std::fabs(a.phi - b.phi), dlambda = std::fabs(WrapDelta(b.lambda - a.lambda));
    if (std::isnan(dphi) || std::isnan(dlambda)) continue;
    ++m;
    sum += dphi + dlambda;
    smallest = std::min(smallest, dphi * dphi + dlambda * dlambda);
  }
  // Snap turns the NaN away, so a group without samples is left unsnapped.
  if (m == 0) return vrm::Nan;
  // The average step per coordinate, and the shortest sampled step. With an average of 0.001 and a
  // shortest of 0.00005 the result is 0.0001; with a shortest of 0.0004 it is the geometric mean,
  // about 0.00063.
  const double u = 0.5 * sum / double(m), dmin = std::sqrt(smallest);
  if (u < 3e-4) return u;
  if (u > 10 * dmin) return 0.1 * u;
  return std::sqrt(dmin * u);
}

// One end of one polyline. It stays alive until it has been paired and takes part in no second
// pair.
struct SlopEntry {
  Polyline polyline;
  bool atStart;
  bool alive;
};

// Gives a reference into the polyline itself, so assigning to it moves the real end.
DBSegment& End(const SlopEntry& e) {
  auto& v = *e.polyline->second;
  return e.atStart ? v.front() : v.back();
}
const DBSegment& OppositeEnd(const SlopEntry& e) {
  auto& v = *e.polyline->second;
  return e.atStart ? v.back() : v.front();
}

typedef google::sparse_hash_map<CompactSphere, std::vector<std::size_t>, CSHashObj> SlopBuckets;

void Snap(const std::vector<Polyline>& group, double slop) {
  // Written this way round so that NaN is refused along with zero.
  if (!(slop > 0)) return;
  // Cells are 16 tolerances wide, so an end needs a neighbouring cell only when it lies within a
  // tolerance of the border.
  const vrm::Radians cell(16 * slop);
  std::vector<SlopEntry> entries;
  entries.reserve(2 * group.size());
  SlopBuckets buckets;
  buckets.set_deleted_key(CompactSphere());
  for (const auto& polyline : group) {
    for (const bool atStart : {true, false}) {
      entries.push_back(SlopEntry{polyline, atStart, true});
      buckets[End(entries.back()).point.Trunc(cell)].push_back(entries.size() - 1);
    }
  }
  const double slop2 = slop * slop;
  // Ends in group order, so that the result does not depend on the table's order;
  // equally near partners are told apart by their order.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    check_current_thread_cancel_flag();
    if (!entries[i].alive || entries[i].polyline->second->empty()) continue;
    const Spherical e = End(entries[i]).point;
    if (e.IsNan()) continue;
    const CompactSphere own = End(entries[i]).point.Trunc(cell);
    auto cellOf = [&](double dphi, double dlambda) {
      return CompactSphere(Spherical(e.phi + dphi, WrapLambda(e.lambda + dlambda), 0)).Trunc(cell);
    };
    const CompactSphere north = cellOf(slop, 0), east = cellOf(0, slop), south = cellOf(-slop, 0),
                        west = cellOf(0, -slop);
    // The end's own cell must stay first: the search below treats index 0 differently.
    std::vector<CompactSphere> cells{own};
    for (const auto& c : {north, east, south, west})
      if (c != own) cells.push_back(c);
    // A diagonal cell matters only near a corner, where both adjoining sides are crossed.
    if (north != own && east != own) cells.push_back(cellOf(slop, slop));
    if (south != own && east != own) cells.push_back(cellOf(-slop, slop));
    if (south != own && west != own) cells.push_back(cellOf(-slop, -slop));
    if (north != own && west != own) cells.push_back(cellOf(slop, -slop));
    double best = std::numeric_limits<double>::infinity(), previous = best;
    std::size_t bestIndex = 0, improvements = 0;
    for (std::size_t k = 0; k < cells.size(); ++k) {
      if (cells[k].IsSignal()) continue;
      const auto bucket = buckets.find(cells[k]);
      if (bucket == buckets.end()) continue;
      for (const std::size_t j : bucket->second) {
        // Pairs within one cell were already judged when the earlier end had its turn; this also
        // keeps an end from meeting itself.
        if (k == 0 && j <= i) continue;
        if (!entries[j].alive) continue;
        const double d = SphereDistance2(e, End(entries[j]).point);
        // The negated test drops NaN distances. At equal distance the lower index wins.
        if (!(d <= slop2) || std::tie(d, j) >= std::tie(best, bestIndex)) continue;
        // The partner's other end must be farther away than this one. For the two ends of one
        // polyline that other end is the point itself, at distance 0, so a short line never
        // collapses onto itself.
        if (!(SphereDistance2(e, OppositeEnd(entries[j]).point) > d)) continue;
        previous = best;
        best = d;
        bestIndex = j;
        ++improvements;
      }
    }
    if (improvements == 0) continue;
    // Snaps only when the choice is clear: no rival was displaced, the match is exact, or the
    // squared distance is under a tenth of the previous best, less than about a third of its
    // distance. Squared distances of 1 and 4 are too close to decide, and both ends stay put.
    if (improvements == 1 || best == 0 || best < 0.1 * previous) {
      // The partner moves onto this end. Its bucket still reflects the old place, which does no
      // harm as it is marked dead at once.
      End(entries[bestIndex]) = End(entries[i]);
      entries[bestIndex].alive = false;
      entries[i].alive = false;
    }
  }
}

// Maps each loose end to its polyline. An open polyline in the table is entered under both its
// ends and a point holds one polyline, so a third line arriving where two have joined starts a new
// entry.
typedef google::sparse_hash_map<CompactSphere, Polyline, CSHashObj> EndTable;

// Erases the entry of point when it belongs to polyline.
void EraseEnd(EndTable& table, const CompactSphere& point, Polyline polyline) {
  // The check on the owner keeps another polyline's entry at the same point from being removed.
  const auto found = table.find(point);
  if (found != table.end() && found->second == polyline) table.erase(found);
}

// Merges each polyline into one already in the table that shares an end exactly. The grown
// polyline leaves the table and is tried again as the current one, because its new end may meet
// yet another. The source is emptied, not erased, so the iterators stay valid.
void Join(const std::vector<Polyline>& group) {
  EndTable table;
  // The hash map requires a reserved key before anything may be erased.
  table.set_deleted_key(CompactSphere());
  for (const auto& first : group) {
    check_current_thread_cancel_flag();
    Polyline current = first;
    for (;;) {
      auto& p = *current->second;
      // A ring has no loose ends, and an empty polyline has no ends to look up.
      if (p.empty() || p.front().point == p.back().point) break;
      const CompactSphere f = p.front().point, l = p.back().point;
      const auto fi = table.find(f);
      const auto li = table.find(l);
      if (fi != table.end()) {
        const Polyline w = fi->second;
        auto& wv = *w->second;
        const bool wStartsAtF = wv.front().point == f;
        const CompactSphere other = wStartsAtF ? wv.back().point : wv.front().point;
        // The shared point must appear once. With p = f, x, l and w = f, g the reversed p goes in
        // front without f, giving l, x, f, g; when w ends at f, p is appended without its first
        // point.
        if (wStartsAtF)
          wv.insert(wv.begin(), p.rbegin(), p.rend() - 1);
        else
          wv.insert(wv.end(), p.begin() + 1, p.end());
        p.clear();
        // The same polyline waits at both ends, so the merge has closed a ring; both entries go
        // and nothing is left to match.
        const bool ring = li != table.end() && li->second == w;
        table.erase(fi);
        if (ring) {
          EraseEnd(table, l, w);
          break;
        }
        EraseEnd(table, other, w);
        current = w;
      } else if (li != table.end()) {
        const Polyline w = li->second;
        auto& wv = *w->second;
        const bool wEndsAtL = wv.back().point == l;
        const CompactSphere other = wEndsAtL ? wv.front().point : wv.back().point;
        // With w = g, l and p = f, x, l the reversed p follows without l, giving g, l, x, f. No
        // ring can arise here, since f was not in the table.
        if (wEndsAtL)
          wv.insert(wv.end(), p.rbegin() + 1, p.rend());
        else
          wv.insert(wv.begin(), p.begin(), p.end() - 1);
        p.clear();
        table.erase(li);
        EraseEnd(table, other, w);
        current = w;
      } else {
        // Neither end has a partner yet; the polyline waits here for later ones of the group.
        table[f] = current;
        table[l] = current;
        break;
      }
    }
  }
}

}  // namespace

// Works on one style path at a time, so lines of different styles are never snapped or joined.
// Snapping has to come first, because joining accepts only identical points.
void CleanupVectors(PolylineMap& polylines) {
  for (auto it = polylines.begin(); it != polylines.end();) {
    const auto end = polylines.upper_bound(it->first);
    std::vector<Polyline> group;
    for (; it != end; ++it) group.push_back(it);
    Snap(group, EstimateSlop(group));
    Join(group);
  }
  // Emptied polylines are erased only after every group is done, when no stored iterator is in use
  // any more.
  for (auto it = polylines.begin(); it != polylines.end();) {
    if (it->second->empty())
      it = polylines.erase(it);
    else
      ++it;
  }
}

}  // namespace Render
