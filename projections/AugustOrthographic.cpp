// The August orthographic and its outline: the two boundary meridians of the
// August map carried through the same shrink and orthographic view.
#include "AugustOrthographic.h"

#include <cmath>

#include "AspectList.h"
#include "GeographicRange.h"
#include "ParametricCurve.h"
#include "PolyhedralConformals.h"
#include "ProjectionDescriptor.h"
#include "ProjectionFactory.h"
#include "ProjectionManager.h"
#include "ProjectionParameters.h"
#include "Transcendental.h"

namespace {

constexpr double kDegree = vrm::pi / 180;

ProjectionCenter Centre(double phi, double lambda, double spin) {
  return ProjectionCenter(vrm::Latitude(phi), vrm::Longitude(lambda), vrm::Radians(spin));
}

// The orthographic view of August's inverse of k times the August point.
struct Shrunk {
  Vector2 v;
  double c;  // > 0 on the visible hemisphere
};

Shrunk ShrinkToOrthographic(const IProjection& august, const SphericalCycle& s, double k) {
  const Vector2 P = august(s);
  const SphericalCycle q = august(Vector2(k * P.x, k * P.y));
  double sinPhi, cosPhi;
  vrm::SinCos(q.phi, &sinPhi, &cosPhi);
  return {Vector2(cosPhi * vrm::Sin(q.lambda), sinPhi), cosPhi * vrm::Cos(q.lambda)};
}

// One boundary meridian of the August map (western side -1 from the south pole to
// the north, eastern +1 back), shrunk and scaled; points behind the horizon go
// radially onto it.
class AugustHalf : public IParametricCurve {
 public:
  AugustHalf(std::shared_ptr<const IProjection> august, double side, double k, double kInverse, double scale)
      : fAugust(std::move(august)), fSide(side), fK(k), fKInverse(kInverse), fScale(scale) {}

 protected:
  Vector2 FImpl(UnitParameter t) const override {
    const double L = fK == 1 ? vrm::pi / 2 : vrm::pi;
    const SphericalCycle s(-fSide * (double(t) * vrm::pi - vrm::pi / 2), fSide * L, 0, 0);
    if (fK == 0) return (*fAugust)(s) * fScale;
    const Shrunk r = ShrinkToOrthographic(*fAugust, s, fK);
    const double f = fScale * fKInverse;
    if (r.c >= 0) return r.v * f;
    return r.v * (f / std::sqrt(r.v.x * r.v.x + r.v.y * r.v.y));
  }

 private:
  // Shared, so that a curve never outlives the component it traces.
  std::shared_ptr<const IProjection> fAugust;
  double fSide, fK, fKInverse, fScale;
};

}  // namespace

void AugustOrthographic::Initialize(const std::shared_ptr<const Datum>& datum) {
  double v = 0.5;
  const ProjectionParameterArray* parameters = Const().parameters.get();
  if (parameters && parameters->size() > 0 && (*parameters)[0])
    if (const auto* real = dynamic_cast<const RealParameterValue*>((*parameters)[0].get())) v = real->Get();
  if (!(v >= 0 && v <= 1)) throw ProjectionFactoryError(ProjectionFactoryError::eParameterValue);
  const double a = 1 - v;
  const double k = vrm::Tan(2 * a - 1) / (vrm::Tan(1) - vrm::Tan(-1)) + 0.5;
  fKShrink = k;
  fKInverse = 1 / k;
  const ProjectionCenter origin = Centre(0, 0, 0);
  fAugustComponent = GetNamedProjection(UTF8String("August"))
                         ->descriptor->Aspects()
                         ->Nth(0)
                         ->New(datum, origin, origin, std::make_shared<ProjectionParameterArray>());
  fBaseLatitude = -67 * kDegree;
  fBaseLongitude = 16 * kDegree;
  fBaseSpin = 90 * kDegree;
  const double k2 = k * k;
  const ProjectionCenter A = Centre((-67 - 2 * k2) * kDegree, (16 - 29 * k2) * kDegree, (90 + 90 * k2) * kDegree);
  // The highest point of the northern half of the western outline.
  const AugustHalf west(fAugustComponent, -1, k, 1 / k, 1);
  double m = 0;
  for (int i = 0; i <= 512; ++i) {
    const double y = west(UnitParameter(0.5 + i / 1024.0)).y;
    if (y > m) m = y;
  }
  const double d = 35.0 / 9 - 3.776;
  fMapScale = (3.776 + d * k) / m;
  fAugustRotation = std::make_shared<CoordinateRotation>(origin, A);
  SetBoundariesImpl();
}

bool AugustOrthographic::InDomainImpl(const SphericalCycle& p) const {
  if (!InStandardGeographicRange(p)) return false;
  if (fKShrink == 0) return true;
  const SphericalCycle r = (*fAugustRotation)(p);
  return ShrinkToOrthographic(*fAugustComponent, SphericalCycle(r.phi, r.lambda, r.height, 0), fKShrink).c > 0;
}

Vector2 AugustOrthographic::FImpl(const SphericalCycle& p) const {
  const SphericalCycle r = (*fAugustRotation)(p);
  if (fKShrink == 0) return (*fAugustComponent)(r) * fMapScale;
  if (!(ShrinkToOrthographic(*fAugustComponent, SphericalCycle(r.phi, r.lambda, r.height, 0), fKShrink).c > 0))
    return Vector2(vrm::Nan, vrm::Nan);
  if (fKShrink == 1) return Vector2(vrm::Cos(r.phi) * vrm::Sin(r.lambda), vrm::Sin(r.phi)) * fMapScale;
  return ShrinkToOrthographic(*fAugustComponent, r, fKShrink).v * (fMapScale * fKInverse);
}

// In the August component's own frame: the rotation does not change it.
void AugustOrthographic::SetBoundariesImpl() {
  SetBounds(polyconformals::ClosedPath(
      {std::make_shared<AugustHalf>(fAugustComponent, -1, fKShrink, 1 / fKShrink, fMapScale),
       std::make_shared<AugustHalf>(fAugustComponent, 1, fKShrink, 1 / fKShrink, fMapScale)}));
}
