#include "SmallCirclesPath.h"

#include <array>
#include <cmath>

#include "PersistIOStream.h"
#include "SphericalTransform.h"

namespace {

const Moduli kSphere(0, 1);
constexpr uint32_t kPathVersion = 0x3000000;
// The least stream bytes of one arc record (untyped stream).
constexpr uint64_t kMinArcRecordBytes = 4 + 6 * 24 + 4 * 8 + 1;

double Wrapped(double x) { return WrapLongitude(x); }

struct ArcScratch {
  int count = 0;
  bool hitStart = false, hitEnd = false, vertexConfirmed = false;
};

// Rings up to this many arcs are counted without allocating.
constexpr std::size_t kFixedScratch = 100;

Spherical Rotated(const CoordinateRotation& r, const Spherical& s) { return r(SphericalCycle(s)); }

// The direction back along the arc into its end (incoming) or on along the arc
// from its start (outgoing), seen from the point `at` of the rotated sphere.
double Direction(const Spherical& at, const Spherical& rotatedCenter, bool increasing, bool incoming) {
  const double quarter = (increasing == incoming) ? vrm::piHalf : -vrm::piHalf;
  return Wrapped(::Azimuth(at, rotatedCenter, kSphere) + quarter);
}

// Whether a direction lies in the angle [J, K] at a vertex.
bool InSector(double a, double J, double K) {
  a = Wrapped(a);
  while (a < J) a += vrm::twoPi;
  return (J <= a && a <= K + 1e-7) || std::fabs(a - vrm::twoPi - J) <= 1e-7;
}

// Whether the segment passes through the ring at the vertex between the
// incoming and the outgoing arc rather than only touching it there.
bool VertexCrossed(const SmallCircle& in, const SmallCircle& out, const Spherical& q) {
  const Spherical& V = in.End();
  const CoordinateRotation rotation(-V.lambda, -V.phi, 0);
  const Spherical origin(0, 0, 0);
  const Spherical inCenter = Rotated(rotation, in.Center()), outCenter = Rotated(rotation, out.Center());
  const double tIn = Direction(origin, inCenter, in.Increasing(), true);
  const double tOut = Direction(origin, outCenter, out.Increasing(), false);
  const double a = ::Azimuth(origin, Rotated(rotation, q), kSphere);
  if (std::fabs(std::fabs(Wrapped(tIn - tOut)) - vrm::pi) < 1e-7 &&
      (std::fabs(Wrapped(a - tIn)) < 1e-7 || std::fabs(Wrapped(a - tOut)) < 1e-7)) {
    // Along the tangent of a smooth vertex: the ring crosses the segment's line
    // when it bends one way before the vertex and the other way after it.
    const double uIn = Direction(Rotated(rotation, in.PointOnPath(0.95)), inCenter, in.Increasing(), true);
    const double uOut = Direction(Rotated(rotation, out.PointOnPath(0.05)), outCenter, out.Increasing(), false);
    const double L = Wrapped(uIn - tIn), K = Wrapped(uOut - tOut);
    return std::copysign(1.0, L) == std::copysign(1.0, K);
  }
  double J = Wrapped(tIn), K = tOut;
  while (K < J) K += vrm::twoPi;
  if (K - J > vrm::pi) {
    J = Wrapped(tOut);
    K = tIn;
    while (K < J) K += vrm::twoPi;
  }
  return InSector(a, J, K) || InSector(a + vrm::pi, J, K);
}

}  // namespace

const char* SmallCirclesPath::Error::what() const noexcept {
  switch (fCode) {
    case eChangeDirection: return "SmallCirclePath::Error: segments change direction";
    case eNotContiguous: return "SmallCirclePath::Error: segments are not contiguous";
    case eIncomplete: return "SmallCirclePath::Error: cannot close because the path is incomplete";
    case eAppendToClosed: return "SmallCirclePath::Error: trying to append to a closed path";
    default: return "SmallCirclePath::Error: unknown error";
  }
}

SmallCirclesPath::SmallCirclesPath(PersistIStream& is) {
  ReadAndCheckVersion(is, kPathVersion);
  bool closed;
  unsigned int count;
  is >> closed >> count;
  fArcs.reserve(is.CheckStoredCount(count, kMinArcRecordBytes, sizeof(SmallCircle)));
  for (unsigned int i = 0; i < count; ++i) push_back(ReadSmallCircle(is));
  if (closed != fClosed) throw Error(Error::eIncomplete);
}

void SmallCirclesPath::PersistToImpl(PersistOStream& os) const {
  os << PersistObjectVersion(kPathVersion) << fClosed << static_cast<unsigned int>(fArcs.size());
  for (const SmallCircle& arc : fArcs) WriteSmallCircle(os, arc);
}

std::shared_ptr<SmallCirclesPath> SmallCirclesPath::Clone() const { return std::make_shared<SmallCirclesPath>(*this); }

bool SmallCirclesPath::operator==(const SmallCirclesPath& o) const {
  return fClosed == o.fClosed && fArcs == o.fArcs;
}

void SmallCirclesPath::push_back(const SmallCircle& arc) {
  if (fArcs.empty()) {
    fClosed = false;
  } else {
    if (fClosed) throw Error(Error::eAppendToClosed);
    if (!(arc.Start() == fArcs.back().End())) throw Error(Error::eNotContiguous);
    fClosed = arc.End() == fArcs.front().Start();
  }
  fArcs.push_back(arc);
}

int SmallCirclesPath::Crossings(const Spherical& p, const Spherical& q) const {
  if (!fClosed) throw Error(Error::eIncomplete);
  EllipsoidalUnits d;
  vrm::Radians theta;
  ::DistanceAndAzimuth(p, q, d, theta, kSphere);
  if ((d - vrm::pi) * (d - vrm::pi) < 1e-24) theta = 0;
  const std::size_t n = fArcs.size();
  if (n == 0) return 0;

  std::array<ArcScratch, kFixedScratch> fixed;
  std::vector<ArcScratch> grown;
  ArcScratch* s = fixed.data();
  if (n > kFixedScratch) {
    grown.resize(n);
    s = grown.data();
  }
  auto next = [n](std::size_t i) { return i + 1 == n ? 0 : i + 1; };
  auto prev = [n](std::size_t i) { return i == 0 ? n - 1 : i - 1; };

  long total = 0;
  for (std::size_t i = 0; i < n; ++i) {
    bool hs, he;
    s[i].count = fArcs[i].Crossings(p, q, d, theta, hs, he);
    if (s[i].count == 0) continue;
    if (!hs && !he) {
      total += s[i].count;
      continue;
    }
    s[i].hitStart = hs;
    s[i].hitEnd = he;
    const SmallCircle& in = he ? fArcs[i] : fArcs[prev(i)];
    const SmallCircle& out = he ? fArcs[next(i)] : fArcs[i];
    if (VertexCrossed(in, out, q)) {
      s[i].vertexConfirmed = true;
      total += s[i].count;
    }
  }
  // Both arcs at a vertex find a crossing through it; it counts once.
  for (std::size_t k = 0; k < n; ++k) {
    if (!s[k].vertexConfirmed) continue;
    ArcScratch& b = s[prev(k)];
    ArcScratch& f = s[next(k)];
    if (s[k].hitStart && (b.count != 0 || b.hitEnd)) {
      --total;
      b.hitEnd = false;
      --b.count;
    } else if (s[k].hitEnd && (f.count != 0 || f.hitStart)) {
      --total;
      f.hitStart = false;
      --f.count;
    }
  }
  return static_cast<int>(total);
}

namespace {

// Whether the arc lies on the circle of that centre and radius (negative: the same
// circle), to 1 % of the circle's smaller radius; the arc keeps the centre nearer its
// points, the antipode for a radius beyond a quarter circle.
bool OnCircle(const SmallCircle& arc, const Spherical& center, double radius) {
  radius = std::fabs(radius);
  const Vector3 c(center), a(arc.Center());
  const bool antipode = c.Dot(a) < 0;
  const double tolerance = 0.01 * std::fmin(radius, vrm::pi - radius);
  return ((antipode ? c + a : c - a).Length() <= tolerance) &&
         std::fabs(arc.Radius() - (antipode ? vrm::pi - radius : radius)) <= tolerance;
}

}  // namespace

std::shared_ptr<SmallCirclesPath> FullCircle(const Spherical& center, vrm::Radians radius) {
  auto path = std::make_shared<SmallCirclesPath>();
  const auto geodesics = NewGeodesicsFromOrigin(center, kSphere);
  const EllipsoidalUnits r(radius);
  const Spherical north = geodesics->CoordinateAt(r, 0), east = geodesics->CoordinateAt(r, vrm::piHalf),
                  south = geodesics->CoordinateAt(r, vrm::pi), west = geodesics->CoordinateAt(r, 3 * vrm::piHalf);
  const SmallCircle first(north, east, south), second(south, west, north);
  // Points too close together fix no circle: what their arcs trace is another one.
  for (const SmallCircle* arc : {&first, &second})
    if (!OnCircle(*arc, center, radius)) throw SmallCircle::Error(SmallCircle::Error::eCoincidentPoints);
  path->push_back(first);
  path->push_back(second);
  return path;
}

VRM_REGISTER_PERSISTABLE_CLASS(SmallCirclesPath, "SmallCirclesPath");
