/*
 * Builds, stores, compares and queries regions of the sphere. The builders turn angles in radians,
 * vertices or an existing region into rings plus one reference point. Inside then counts ring
 * crossings between that point and the query, so the reference point decides which side of the
 * rings belongs to the region. Copies share their rings through pointers to const objects, and
 * equality compares those pointers, not the arcs.
 */
#include "UserPath.h"

#include <cmath>

#include "PersistIOStream.h"
#include "SphericalTransform.h"

namespace {

// The least stream bytes of one stored ring: its class identifier and an empty record.
constexpr uint64_t kMinRingRecordBytes = 8;

// NaN fails each range comparison, so the NaN angles of NullBoundary are rejected here and Inside
// answers false for it, although its ring list is as empty as that of GlobalBoundary.
bool ValidInsidePoint(const Spherical& s) {
  return s.phi >= -vrm::piHalf && s.phi <= vrm::piHalf && s.lambda >= -vrm::pi && s.lambda <= vrm::pi &&
         !std::isnan(s.height);
}

}  // namespace

UserPath::UserPath(PersistIStream& is) {
  ReadAndCheckVersion(is, kPersistVersion3);
  unsigned int count;
  is >> fInsidePoint >> count;
  // The count comes from the stream, so it passes through CheckStoredCount before it sizes an
  // allocation.
  fRings.reserve(is.CheckStoredCount(count, kMinRingRecordBytes, sizeof(SmallCirclesPath) + 2 * sizeof(void*)));
  for (unsigned int i = 0; i < count; ++i) {
    ReadAndVerifyClassID(ClassID(SmallCirclesPath::ClassName()), is);
    fRings.push_back(std::make_shared<const SmallCirclesPath>(is));
  }
}

void UserPath::PersistToImpl(PersistOStream& os) const {
  os << PersistObjectVersion(kPersistVersion3) << fInsidePoint << static_cast<unsigned int>(fRings.size());
  for (const auto& ring : fRings) ring->PersistTo(os);
}

std::shared_ptr<UserPath> UserPath::Clone() const { return std::make_shared<UserPath>(*this); }

bool UserPath::operator==(const UserPath& o) const {
  const Spherical &a = fInsidePoint, &b = o.fInsidePoint;
  if (!(a.height == b.height && a.phi == b.phi)) return false;
  const double la = WrapLongitude(a.lambda), lb = WrapLongitude(b.lambda);
  // Longitudes -pi and pi name one meridian, and at a pole the longitude does not matter unless it
  // is NaN.
  const bool sameLongitude = la == lb || (std::fabs(la) == vrm::pi && std::fabs(lb) == vrm::pi) ||
                             (std::fabs(a.phi) == vrm::piHalf && !std::isnan(la) && !std::isnan(lb));
  return sameLongitude && fRings == o.fRings;
}

bool UserPath::Inside(const Spherical& q) const {
  if (!ValidInsidePoint(fInsidePoint)) return false;
  if (fRings.empty()) return true;
  long sum = 0;
  for (const auto& ring : fRings) sum += ring->Crossings(fInsidePoint, q);
  // Each crossing switches sides: one crossing means outside, two mean out and back in.
  return sum % 2 == 0;
}

std::shared_ptr<UserPath> NullBoundary() {
  return std::make_shared<UserPath>(Spherical(vrm::Nan, vrm::Nan, 0), UserPath::Rings());
}

std::shared_ptr<UserPath> GlobalBoundary() { return std::make_shared<UserPath>(Spherical(0, 0, 0), UserPath::Rings()); }

std::shared_ptr<UserPath> TrapezoidalBoundary(vrm::Latitude southAngle, vrm::Longitude westAngle,
                                              vrm::Latitude northAngle, vrm::Longitude eastAngle) {
  const double south = southAngle, north = northAngle, west = westAngle;
  // The loops bring east into (west, west + 2 pi]: 170 to -170 degrees becomes 170 to 190, and
  // equal meridians become a full turn.
  double east = eastAngle;
  while (west >= east) east += vrm::twoPi;
  while (east - vrm::twoPi > west) east -= vrm::twoPi;
  const double southGap = std::fabs(south + vrm::piHalf), northGap = std::fabs(north - vrm::piHalf);
  const bool allLongitudes = std::fabs(east - west) < 1e-9 || std::fabs(east - vrm::twoPi - west) < 1e-9;
  UserPath::Rings rings;
  if (allLongitudes) {
    if (southGap < 1e-9 && northGap < 1e-9) return GlobalBoundary();
    for (double parallel : {south, north}) {
      // A parallel at its pole would be a circle of radius zero, so it adds no ring.
      if (std::fabs(parallel - std::copysign(vrm::piHalf, parallel)) < 1e-9) continue;
      const double pole = std::copysign(vrm::piHalf, parallel);
      rings.push_back(FullCircle(Spherical(pole, 0, 0), pole - parallel));
    }
    return std::make_shared<UserPath>(Spherical(0.5 * south + 0.5 * north, 0, 0), std::move(rings));
  }
  double m = (west + east) / 2;
  // The middle must return to [-pi, pi], or ValidInsidePoint would reject it: 170 to 210 degrees
  // has its middle at 190, which becomes -170.
  if (m < -vrm::pi || m > vrm::pi) m -= vrm::twoPi * std::floor((m + vrm::pi) / vrm::twoPi);
  auto ring = std::make_shared<SmallCirclesPath>();
  const Spherical sw(south, west, 0), nw(north, west, 0), ne(north, east, 0), se(south, east, 0);
  ring->push_back(SmallCircle::GreatCircle(sw, nw));
  // At a pole both corners are the same point, so the edge along the parallel is left out.
  if (northGap >= 1e-9) ring->push_back(SmallCircle::EastwardPath(nw, ne));
  ring->push_back(SmallCircle::GreatCircle(ne, se));
  if (southGap >= 1e-9) ring->push_back(SmallCircle::WestwardPath(se, sw));
  rings.push_back(ring);
  return std::make_shared<UserPath>(Spherical(0.5 * south + 0.5 * north, m, 0), std::move(rings));
}

std::shared_ptr<UserPath> SimpleBoundary(const std::vector<Spherical>& vertices, const Spherical& insidePoint) {
  auto ring = std::make_shared<SmallCirclesPath>();
  // Each arc joins a vertex to the one before it, so n vertices give n - 1 arcs.
  for (std::size_t i = 1; i < vertices.size(); ++i) ring->push_back(SmallCircle::SimplePath(vertices[i - 1], vertices[i]));
  return std::make_shared<UserPath>(insidePoint, UserPath::Rings{ring});
}

std::shared_ptr<UserPath> TransformBoundary(const UserPath& path, const SphericalTransform& transform) {
  auto apply = [&transform](const Spherical& s) -> Spherical { return transform(SphericalCycle(s, 0)); };
  UserPath::Rings rings;
  for (const auto& old : path.GetRings()) {
    auto ring = std::make_shared<SmallCirclesPath>();
    const auto& arcs = old->Arcs();
    Spherical first, previous;
    for (std::size_t i = 0; i < arcs.size(); ++i) {
      // Each arc is refitted through its transformed start, middle and end. Its start reuses the
      // previous arc's end, and the last arc ends at the first one's start, so rounding cannot
      // open a gap.
      const Spherical a = i == 0 ? apply(arcs[i].PointOnPath(0)) : previous;
      const Spherical b = apply(arcs[i].PointOnPath(0.5));
      // In a ring of one arc, first is not yet set, so i > 0 makes that arc compute its own end.
      const Spherical c = i > 0 && i + 1 == arcs.size() ? first : apply(arcs[i].PointOnPath(1));
      const SmallCircle arc(a, b, c);
      if (i == 0) first = arc.Start();
      previous = arc.End();
      ring->push_back(arc);
    }
    rings.push_back(ring);
  }
  return std::make_shared<UserPath>(apply(path.InsidePoint()), std::move(rings));
}

VRM_REGISTER_PERSISTABLE_CLASS(UserPath, "UserPath");
