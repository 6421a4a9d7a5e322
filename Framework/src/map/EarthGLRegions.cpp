/*
 * Answers, point by point, whether a place on the sphere lies in a region, and turns a boundary
 * specification into the region object that answers for it. ConstructUserBoundaryRegion chooses
 * the region by the specification's dynamic type and by whether the policy is 0. Small circles
 * compare dot products of unit vectors built from a shared sine table, which is filled on first
 * use and must be filled before any lookup. The memo wraps another region and asks it once per
 * grid cell for points in range.
 */
#include "EarthGLRegions.h"

#include <algorithm>
#include <cmath>

#include "IRegionMap.h"
#include "SphericalTransform.h"
#include "Transcendental.h"
#include "UserPath.h"
#include "UserPathSpec.h"

namespace EarthGLCore {

// The map is built from fPath, not from the moved-from parameter; this relies on fPath being
// declared before fMap.
InUserPath::InUserPath(std::shared_ptr<const UserPath> path) : fPath(std::move(path)), fMap(IRegionMap::New(fPath)) {}

bool InUserPath::Contains(const Spherical& p) { return fMap->Inside(p); }

bool InSphericalTrapezoid::Contains(const Spherical& p) {
  const double south = std::min(fCorner1.phi, fCorner2.phi), north = std::max(fCorner1.phi, fCorner2.phi);
  if (!(p.phi >= south && p.phi <= north)) return false;  // NaN is outside
  const double w = fCorner1.lambda;
  double e = fCorner2.lambda;
  // A box across the 180° meridian is unrolled eastwards: west 170° and east -170° become 170° to
  // 190°, so a point at -175° is tested as 185° and is inside, while one at 0° becomes 360° and is
  // outside.
  if (e < w) e += vrm::twoPi;
  if (w == e) return true;
  double lambda = p.lambda;
  if (lambda < w) lambda += vrm::twoPi;
  return w <= lambda && lambda <= e;
}

double InSmallCircle::gSinLUT[InSmallCircle::kTableSize];
bool InSmallCircle::gSinLUTInitialized = false;

void InSmallCircle::EnsureFastSinCosInitialized() {
  if (gSinLUTInitialized) return;
  for (unsigned i = 0; i < kTableSize; ++i) gSinLUT[i] = vrm::Sin(vrm::Radians(i * vrm::twoPi / kTableSize));
  gSinLUTInitialized = true;
}

namespace {

constexpr long kMask = InSmallCircle::kTableSize - 1;

// The nearest table step of the angle; a value the table cannot index gives step 0.
long Step(double angle) {
  const double steps = angle / vrm::twoPi * InSmallCircle::kTableSize;
  return std::isfinite(steps) && std::fabs(steps) < 1e15 ? std::lround(steps) : 0;
}

// The mask wraps in both directions because the table size is a power of two: step -1024 reads
// entry 3072, the sine of 270°.
double Table(long k) { return InSmallCircle::gSinLUT[k & kMask]; }

}  // namespace

void InSmallCircle::FastSinCos(double angle, double& sine, double& cosine) {
  EnsureFastSinCosInitialized();
  const long k = Step(angle);
  sine = Table(k);
  cosine = Table(k + 1024);
}

Vector3 InSmallCircle::FastSphericalToCartesian(const Spherical& p) {
  EnsureFastSinCosInitialized();
  // Latitude is shifted by a quarter turn, so entry a is cos φ and entry a + 1024 is −sin φ; the
  // north pole gives a = 2048 and z = -1.
  const long a = Step(p.phi + vrm::piHalf), b = Step(p.lambda);
  return Vector3(Table(b + 1024) * Table(a), Table(b) * Table(a), Table(a + 1024));
}

InSmallCircle::InSmallCircle(const Spherical& centre, const Spherical& pointOnCircle)
    : fCentre(FastSphericalToCartesian(centre)), fThreshold(fCentre.Dot(FastSphericalToCartesian(pointOnCircle))) {}

InSmallCircle::InSmallCircle(const Spherical& centre, vrm::Degrees radius)
    : fCentre(FastSphericalToCartesian(centre)), fThreshold(vrm::Cos(vrm::Radians(radius))) {}

bool InSmallCircle::Contains(const Spherical& p) {
  // Step would turn a NaN angle into step 0 and judge it as a real place, so NaN is refused first.
  if (p.IsNan()) return false;
  // A larger dot product means a smaller angle to the centre; equality with the threshold counts
  // as outside.
  return FastSphericalToCartesian(p).Dot(fCentre) > fThreshold;
}

InMemoizedRegion::InMemoizedRegion(std::shared_ptr<IInRegion> inner)
    : fInner(std::move(inner)), fKnown(kWords, 0), fInside(kWords, 0) {}

bool InMemoizedRegion::Contains(const Spherical& p) {
  if (!(std::fabs(p.phi) <= vrm::piHalf && std::fabs(p.lambda) <= vrm::pi)) return fInner->Contains(p);
  // Within range the cell numbers are -512..512 and -1024..1024; the masks keep every
  // index inside the planes whatever they are.
  const long row = std::lround(p.phi / vrm::pi * 1024);
  const long column = std::lround(p.lambda / vrm::twoPi * 2048);
  // A row takes 32 words of 64 columns: row 1, column 65 is word 33, bit 1, and column -1 wraps to
  // bit 63 of its row's last word.
  const std::size_t word = static_cast<std::size_t>(((row * 32) & 32767) + ((column >> 6) & 31));
  const uint64_t bit = uint64_t(1) << (column & 63);
  // Two planes are needed to tell a cell not yet asked from one that answered false; the first
  // point asked in a cell decides for the whole cell.
  if (fKnown[word] & bit) return (fInside[word] & bit) != 0;
  const bool inside = fInner->Contains(p);
  if (inside) fInside[word] |= bit;
  fKnown[word] |= bit;
  return inside;
}

std::shared_ptr<IInRegion> ConstructUserBoundaryRegion(std::shared_ptr<const UserPathSpec> spec,
                                                       const SphericalTransform& transform, BoundaryPolicy policy) {
  if (!spec) return std::make_shared<InEverything>();
  if (dynamic_cast<const NullUserPathSpec*>(spec.get())) return std::make_shared<InNothing>();
  if (auto corners = dynamic_cast<const CornersUserPathSpec*>(spec.get())) {
    if (policy == 0)
      return std::make_shared<InSphericalTrapezoid>(
          Spherical(corners->North().Value() * vrm::toRadians, corners->West().Value() * vrm::toRadians, 0),
          Spherical(corners->South().Value() * vrm::toRadians, corners->East().Value() * vrm::toRadians, 0));
    return std::make_shared<InUserPath>(corners->GetUserPath(transform));
  }
  if (auto circle = dynamic_cast<const SmallCircleUserPathSpec*>(spec.get())) {
    const SphericalCycle centre(circle->Center().ToSpherical(), 0);
    if (policy == 0) return std::make_shared<InSmallCircle>(centre, circle->Radius());
    // Only the centre goes through the transform; the radius stays as specified.
    return std::make_shared<InSmallCircle>(transform(centre), circle->Radius());
  }
  if (auto xml = dynamic_cast<const XMLUserPathSpec*>(spec.get()))
    return std::make_shared<InUserPath>(policy == 0 ? xml->GetUserPath() : xml->GetUserPath(transform));
  return std::make_shared<InEverything>();
}

}  // namespace EarthGLCore
