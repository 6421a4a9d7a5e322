// The unbalance isocol on GS50, its window domain and its four-curve outline.
#include "UnbalanceIsocol.h"

#include <cmath>

#include "BoundingPlaneCurves.h"
#include "Complex.h"
#include "GeographicRange.h"
#include "PolyhedralConformals.h"
#include "ProjectionDescriptor.h"
#include "ProjectionFactory.h"
#include "ProjectionManager.h"
#include "ProjectionParameters.h"

namespace {

constexpr double kDegree = vrm::pi / 180;

// A null array, a short one, a null entry and an entry of another type all end in the same count
// error, since dynamic_cast of a null pointer gives null as well.
double RealParameter(const ProjectionParameterArray* parameters, std::size_t i) {
  const auto* value = parameters && parameters->size() > i && (*parameters)[i]
                          ? dynamic_cast<const RealParameterValue*>((*parameters)[i].get())
                          : nullptr;
  if (!value) throw ProjectionFactoryError(ProjectionFactoryError::eParameterCount);
  return value->Get();
}

}  // namespace

void UnbalanceIsocol::Initialize() {
  const ProjectionParameterArray* parameters = Const().parameters.get();
  fP0 = RealParameter(parameters, 0);
  fP1 = RealParameter(parameters, 1);
  fP2 = RealParameter(parameters, 2);
  fP3 = RealParameter(parameters, 3);
  fP4 = RealParameter(parameters, 4);
  // The result is divided by p0.
  if (fP0 == 0 || !std::isfinite(fP0)) throw ProjectionFactoryError(ProjectionFactoryError::eParameterValue);
  fInverseP0 = 1 / fP0;
  const ProjectionFactoryPtr factory = GetProjectionByName(UTF8String("GS50"))->DefaultAspect()->Clone();
  // GS50 takes over this projection's datum and centre and gets an empty parameter array, so p0 to
  // p4 act in FImpl alone.
  fGS50 = factory->New(Const().datum, Const().aspectCenter, Const().centerSetting,
                       std::make_shared<ProjectionParameterArray>());
  SetBoundariesImpl();
}

bool UnbalanceIsocol::InDomainImpl(const SphericalCycle& p) const {
  // The window crosses the 180 degree meridian, so its two longitude tests are joined by "or":
  // 179.5 passes the first, -100 the second, and 0 fails both.
  return InStandardGeographicRange(p) && p.phi >= 17 * kDegree && p.phi <= 76 * kDegree &&
         (p.lambda >= 179 * kDegree || p.lambda <= -64 * kDegree);
}

Vector2 UnbalanceIsocol::FImpl(const SphericalCycle& p) const {
  const Vector2 g = (*fGS50)(p);
  const Complex w(0.3 * (g.x + 0.3), 0.3 * g.y);
  // The 10/3 undoes the 0.3 inside the sine, so near w = 0 z is about p0 (g + 0.3).
  const Complex z = Sin(w) * 3.3333333333333335 * fP0;
  // Horner's form with no constant term. With p1 = 1 and p2 to p4 zero, P is z and the division
  // below cancels p0.
  const Complex P = (((fP4 * z + fP3) * z + fP2) * z + fP1) * z;
  return Vector2(P.re / fP0, P.im / fP0);
}

void UnbalanceIsocol::SetBoundariesImpl() {
  using namespace BoundingPlaneCurves;
  const vrm::Longitude west(179 * kDegree), east(-64 * kDegree);
  const vrm::Latitude south(17 * kDegree), north(76 * kDegree);
  // Each side starts where the one before it ends: up the west, east along the north, down the
  // east, west along the south.
  SetBounds(polyconformals::ClosedPath({NewMeridian(this, west, south, north), NewParallel(this, north, west, east, East),
                                        NewMeridian(this, east, north, south), NewParallel(this, south, east, west, West)}));
}
