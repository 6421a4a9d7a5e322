// The two-point equidistant forward and inverse against PROJ's tpeqd on the same points. Hammer's two
// hemispheres, Littrow (forward and inverse), Craig and the two-point azimuthal, which PROJ
// lacks, run against PROJ's aeqd on their points, for information.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "AzimuthalsTwoPoint.h"
#include "ProjectionPasses.h"
#include "Retroazimuthals.h"

namespace {

constexpr size_t kCount = 1000000;

// The points are drawn on the first call and kept for the whole run, so the forward and inverse
// rows that name this function work on the same set. The other point functions here keep theirs
// the same way.
const std::vector<SphericalCycle>& WholeGlobe() {
  static const auto points = bench::UniformOnSphere(kCount);
  return points;
}

// The points a projection maps, among those of the given box (degrees).
std::vector<SphericalCycle> InDomainOf(const IProjection& p, double lo, double hi, double west, double east) {
  // The test runs the forward projection on each candidate, since InDomain alone is not enough: a
  // point it accepts is still dropped when either coordinate comes out infinite or NaN.
  return bench::Points(kCount, lo, hi, west, east, [&](const SphericalCycle& s) {
    const Vector2 v = p(s);
    return p.InDomain(s) && std::isfinite(v.x) && std::isfinite(v.y);
  });
}

const std::vector<SphericalCycle>& FrontHemisphere() {
  static const auto points = bench::Points(kCount, -89, 89, -90, 90);
  return points;
}
const std::vector<SphericalCycle>& BackHemisphere() {
  static const auto points = [] {
    // The far hemisphere is drawn as the unbroken interval 90 to 270 degrees, then longitudes past
    // 180 are brought back by a full turn: 200 becomes -160, while 120 stays.
    auto all = bench::Points(kCount, -89, 89, 90, 270);
    for (SphericalCycle& s : all)
      if (s.lambda > vrm::pi) s.lambda -= vrm::twoPi;
    return all;
  }();
  return points;
}
const std::vector<SphericalCycle>& LittrowPoints() {
  static const auto points = bench::Points(kCount, -60, 60, -89, 89);
  return points;
}
const std::vector<SphericalCycle>& CraigPoints() {
  // The temporary projection lives until the end of this full expression, which is long enough
  // because InDomainOf returns points and keeps no reference to it.
  static const auto points = InDomainOf(*bench::OnSphere<CraigDescriptor>(), -89, 89, -140, 140);
  return points;
}
const std::vector<SphericalCycle>& TwoPointAzimuthalPoints() {
  static const auto points = InDomainOf(*bench::OnSphere<TwoPointAzimuthalDescriptor>(), -89, 89, -180, 180);
  return points;
}

void Register() {
  using bench::OnSphere;
  using bench::RegisterPair;
  // PROJ gets its two control points in the string, and they have to agree with those of the
  // projection OnSphere makes, or the two sides would compute different maps. WholeGlobe is passed
  // uncalled, so registering draws no points.
  RegisterPair("TwoPointEquidistantForward", OnSphere<TwoPointEquidistantDescriptor>,
               "+proj=tpeqd +R=1 +lat_1=29 +lon_1=64.5 +lat_2=-39 +lon_2=158", WholeGlobe, PJ_FWD);
  RegisterPair("TwoPointEquidistantInverse", OnSphere<TwoPointEquidistantDescriptor>,
               "+proj=tpeqd +R=1 +lat_1=29 +lon_1=64.5 +lat_2=-39 +lon_2=158", WholeGlobe, PJ_INV);
  const std::string aeqd = "+proj=aeqd +R=1";
  RegisterPair("HammerFrontForward", OnSphere<HammerRetroazimuthalFrontDescriptor>, aeqd, FrontHemisphere, PJ_FWD);
  RegisterPair("HammerBackForward", OnSphere<HammerRetroazimuthalBackDescriptor>, aeqd, BackHemisphere, PJ_FWD);
  RegisterPair("LittrowForward", OnSphere<LittrowDescriptor>, aeqd, LittrowPoints, PJ_FWD);
  RegisterPair("LittrowInverse", OnSphere<LittrowDescriptor>, aeqd, LittrowPoints, PJ_INV);
  RegisterPair("CraigForward", OnSphere<CraigDescriptor>, aeqd, CraigPoints, PJ_FWD);
  RegisterPair("TwoPointAzimuthalForward", OnSphere<TwoPointAzimuthalDescriptor>, aeqd, TwoPointAzimuthalPoints,
               PJ_FWD);
}

// The initializer runs Register before main, in time for the benchmark runner; the comma operator
// only supplies a value to store.
const int kRegistered = (Register(), 0);

}  // namespace
