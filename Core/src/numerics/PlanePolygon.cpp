/*
 * Tests points against triangles and polygons, and implements the vertex-by-vertex polygon and the
 * grid walk. Triangles are decided by the signs of three edge functions, other outlines by
 * counting edge crossings. A PlanePolygon collects vertices until End records whether the outline
 * closes; IsPointInside and GetIterator depend on the flags set there.
 */
#include "PlanePolygon.h"

#include "VrmBase.h"

namespace {

// Which side of the directed edge v -> u the point lies on.
double EdgeFunction(const Vector2& u, const Vector2& v, const Vector2& p) {
  return (u.y - v.y) * (p.x - v.x) - (p.y - v.y) * (u.x - v.x);
}

bool InTriangle(const Vector2& a, const Vector2& b, const Vector2& c, const Vector2& p) {
  // The edges are taken in one consistent circuit, b to a to c to b, so an inside point gives
  // three values of one sign; zero means on an edge's line. For a = (0,0), b = (1,0), c = (0,1)
  // and p = (0.25,0.25) they are 0.25, 0.25 and 0.5.
  const double e1 = EdgeFunction(a, b, p), e2 = EdgeFunction(c, a, p), e3 = EdgeFunction(b, c, p);
  return (e1 >= 0 && e2 >= 0 && e3 >= 0) || (e1 <= 0 && e2 <= 0 && e3 <= 0);
}

// Half-open crossing rule: an edge counts when one end lies below p.y and the
// other at or above it, and toggles when it meets that line at or right of p.x.
bool Crossings(const Vector2* v, std::size_t n, const Vector2& p) {
  bool inside = false;
  // Starting j at the last vertex adds the closing edge. If the list already repeats its first
  // vertex, that edge has equal y at both ends and is skipped.
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const Vector2& cur = v[i];
    const Vector2& prev = v[j];
    if ((cur.y < p.y) == (prev.y < p.y)) continue;
    const Vector2 d = prev - cur;
    const double lhs = (p.y - cur.y) * d.x, rhs = (p.x - cur.x) * d.y;
    // Compares crossing positions without dividing by d.y, so the inequality flips when d.y is
    // negative. The skip above ensures that d.y is not zero.
    if (d.y >= 0 ? lhs >= rhs : lhs <= rhs) inside = !inside;
  }
  return inside;
}

}  // namespace

bool PointInTriangle(const std::array<Vector2, 3>& v, const Vector2& p) { return InTriangle(v[0], v[1], v[2], p); }

bool PointInPolygon(const std::vector<Vector2>& v, const Vector2& p) {
  if (v.size() == 4) return InTriangle(v[0], v[1], v[2], p);
  if (v.empty()) return false;
  return Crossings(v.data(), v.size(), p);
}

bool PointInPolygon(const std::array<Vector2, 4>& v, const Vector2& p) { return InTriangle(v[0], v[1], v[2], p); }

const char* IPlanePolygon::PlanePolygonError::what() const noexcept {
  switch (fCode) {
    case PathNotContiguous:
      return "PlanePolygonError: PathNotContiguous";
    case PathNeverFinished:
      return "PlanePolygonError: PathNeverFinished";
    default:
      return "PlanePolygonError: unknown error";
  }
}

PlanePolygon::PlanePolygon(unsigned count) : fVertices(std::make_shared<std::vector<Vector2>>()) {
  fVertices->reserve(count);
}

bool PlanePolygon::End() {
  fEnded = true;
  // The flag starts false, so IsPointInside answers false until End has run. An empty polygon
  // counts as closed.
  fClosed = fVertices->empty() || fVertices->back() == fVertices->front();
  return fClosed;
}

bool PlanePolygon::IsPointInside(Vector2 p) const {
  if (!fClosed || fVertices->size() < 2) return false;
  return Crossings(fVertices->data(), fVertices->size(), p);
}

std::shared_ptr<IPlanePolygonIterator> PlanePolygon::GetIterator() const {
  if (!fEnded) throw PlanePolygonError(PlanePolygonError::PathNeverFinished);
  // The iterator starts past the last vertex, so First must be called before Item.
  return std::make_shared<PlanePolygonIterator>(fVertices);
}

std::shared_ptr<IPlanePolygon> NewPlanePolygon(unsigned count) { return std::make_shared<PlanePolygon>(count); }

bool PolygonGridImpl::GetImpl(int& column, int& row, uint64_t& count, double& value) const {
  if (DoneImpl()) {
    // At the end of the walk only value is written; column, row and count keep what the caller
    // had.
    value = vrm::Nan;
    return false;
  }
  const Cell& c = fCells[fIndex];
  column = c.column;
  row = c.row;
  count = c.count;
  value = c.value;
  return true;
}

std::shared_ptr<PolygonGrid> NewPolygonGrid(const std::array<Vector2, 3>&) {
  return std::make_shared<PolygonGridImpl>();
}

std::shared_ptr<PolygonGrid> NewPolygonGrid(const std::array<Vector2, 4>&) {
  return std::make_shared<PolygonGridImpl>();
}
