/*
 * Marks the points of a line that survive simplification, by two methods. Douglas-Peucker splits
 * index ranges at their farthest point, with a stack of ranges in place of recursion.
 * Visvalingam-Whyatt links the vertices by index and keeps their areas in an ordered map; the
 * least is unlinked and its neighbours are measured again until the threshold is reached, and the
 * vertices still linked are the ones kept.
 */
#include "Generalization.h"

#include <cmath>
#include <utility>

namespace Generalization {

double SimpleArea::operator()(const Vector2& a, const Vector2& b, const Vector2& c) const {
  return std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2;
}

void DouglasPeucker(const std::vector<Vector2>& p, std::vector<bool>& keep, double tolerance) {
  const std::size_t n = p.size();
  keep.resize(n, false);
  if (n == 0) return;
  const double tolerance2 = tolerance * tolerance;
  std::vector<std::pair<std::size_t, std::size_t>> stack;
  stack.push_back(std::make_pair(std::size_t(0), n - 1));
  while (!stack.empty()) {
    const std::size_t a = stack.back().first, b = stack.back().second;
    stack.pop_back();
    const Vector2 A = p[a], B = p[b];
    const double d = (B - A).Length();
    // A chord of zero length, as in a closed line, gets a zero direction; both projections below
    // are then 0 and the distance is the one to the end point.
    const Vector2 u = d == 0 ? Vector2(0, 0) : (B - A) / d;
    double largest = 0;
    // A split needs an inner index even if no distance exceeds 0, as with a NaN tolerance; a + 1
    // makes both halves shorter, so the loop ends.
    std::size_t m = a + 1;
    for (std::size_t i = a + 1; i < b; ++i) {
      const Vector2 P = p[i];
      double dist;
      if (u.Dot(P - A) < 0) {
        dist = (P - A).LengthSquared();
      } else {
        const double v = u.Dot(B - P);
        // Pythagoras gives the squared distance to the chord: for A = (0,0), B = (10,0), P =
        // (4,3), v = 6 and 45 - 36 = 9. Beyond either end the distance to that end counts.
        dist = v >= 0 ? std::fabs((P - B).LengthSquared() - v * v) : (P - B).LengthSquared();
      }
      if (dist > largest) {
        largest = dist;
        m = i;
      }
    }
    // A range without inner points is settled whatever the tolerance (a NaN one included).
    if (tolerance2 >= largest || b - a < 2) {
      keep[a] = true;
      keep[b] = true;
    } else {
      stack.push_back(std::make_pair(a, m));
      stack.push_back(std::make_pair(m, b));
    }
  }
}

void VisvalingamWhyatt(const std::vector<Vector2>& points, std::vector<bool>& keep, double tolerance) {
  const std::size_t n = points.size();
  keep.resize(n, true);
  if (n < 3) return;
  const SimpleArea area;
  VManager manager(points, area);
  manager.Generalize(tolerance * tolerance);
  for (std::size_t i = 0; i < n; ++i) {
    // A closed line's last point repeats the first and has no element of its own, so it shares
    // element 0's result.
    const std::size_t element = manager.Closed() && i == n - 1 ? 0 : i;
    keep[i] = manager.Use(element);
  }
}

// The area function is held by reference and must outlive the manager. With two or fewer distinct
// elements nothing is linked, so Use reports false for them.
VManager::VManager(const std::vector<Vector2>& points, const AreaFunction& areaFunction)
    : closed(false), area(areaFunction) {
  const std::size_t n = points.size();
  closed = n > 0 && points.front().x == points.back().x && points.front().y == points.back().y;
  const std::size_t m = n - (closed ? 1 : 0);
  elements.resize(m);
  for (std::size_t i = 0; i < m; ++i) {
    elements[i].point = points[i];
    elements[i].entry = byArea.end();
    elements[i].prev = elements[i].next = none;
  }
  if (m <= 2) return;
  for (std::size_t i = 1; i + 1 < m; ++i) {
    elements[i].prev = unsigned(i - 1);
    elements[i].next = unsigned(i + 1);
  }
  elements[0].next = 1;
  elements[m - 1].prev = unsigned(m - 2);
  if (closed) {
    elements[0].prev = unsigned(m - 1);
    elements[m - 1].next = 0;
    Enter(0);
    Enter(unsigned(m - 1));
  }
  for (std::size_t i = 1; i + 1 < m; ++i) Enter(unsigned(i));
}

// Needs both neighbours linked and no current entry for i: a second insert would overwrite the
// stored iterator and leave a stale key in the map.
void VManager::Enter(unsigned i) {
  ListElem& e = elements[i];
  double a = area(elements[e.prev].point, e.point, elements[e.next].point);
  // A NaN key would break the ordering of the map: such a vertex is never removed.
  if (std::isnan(a)) a = vrm::Infinity;
  e.entry = byArea.insert(std::make_pair(a, i));
}

void VManager::Remove(unsigned i) {
  ListElem& e = elements[i];
  if (e.entry != byArea.end()) {
    byArea.erase(e.entry);
    e.entry = byArea.end();
  }
}

void VManager::Unlink(unsigned i) {
  const unsigned P = elements[i].prev, N = elements[i].next;
  if (P != none) elements[P].next = N;
  if (N != none) elements[N].prev = P;
  Remove(i);
  elements[i].prev = elements[i].next = none;
  if (P != none) Remove(P);
  if (N != none) Remove(N);
  if (P != none && elements[P].prev != none && elements[P].next != none) Enter(P);
  // In a ring down to its last two vertices N and P are the same element, which must be entered
  // once only.
  if (N != none && N != P && elements[N].next != none && elements[N].prev != none) Enter(N);
  if (P != none && N != none && elements[P].prev == none && elements[N].next == none && elements[P].next == N) {
    // An open line reduced to its two end points: both go.
    elements[P].next = none;
    elements[N].prev = none;
  }
}

bool VManager::Use(std::size_t index) const {
  return !(elements[index].prev == none && elements[index].next == none);
}

// The least entry is looked up afresh after each removal, because Unlink changes the neighbours'
// areas. An area equal to the threshold stays.
void VManager::Generalize(double threshold) {
  while (!byArea.empty() && threshold > byArea.begin()->first) Unlink(byArea.begin()->second);
}

}  // namespace Generalization
