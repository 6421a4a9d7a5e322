#pragma once
// Tracing one map's outline for a blend: the outline's sampled pieces joined into closed
// paths in device units, each point replaced by a spherical point just inside the map.
#include <memory>
#include <vector>

#include "BlendedProjection.h"
#include "GraticuleLayer.h"

namespace BlendedProjection {

class BoundaryInspector : public Render::BoundaryDrawerCallback {
 public:
  BoundaryInspector(SphericalPaths& out, const ScaledProjectionComponents& components)
      : fOut(&out), fComponents(&components) {}

  void operator()(std::shared_ptr<const IParametricCurve> curve, Render::CurvePieces pieces) override;
  // The collected pieces joined into closed paths; pieces that close no path are dropped.
  void JoinPaths();
  // Joins, then fills out with one spherical path per closed path; false when there is
  // none or some point has no spherical point inside the map.
  bool Process();

  typedef std::shared_ptr<std::vector<Vector2>> Polyline;
  const std::vector<Polyline>& Joined() const { return fJoined; }

 private:
  SphericalPaths* fOut;
  const ScaledProjectionComponents* fComponents;
  std::vector<std::shared_ptr<std::vector<Polyline>>> fGroups;
  std::vector<Polyline> fJoined;
};

}  // namespace BlendedProjection

namespace MapPageItemChurnDescriptor {
class Class;
}

namespace BlendedProjection {

// A developer's inspection of a map's boundary: the map's boundary and user-path curves
// are reported to an inspector that copies their points, and all of it is dropped.
void TestStuff(MapPageItemChurnDescriptor::Class& map);

}  // namespace BlendedProjection
