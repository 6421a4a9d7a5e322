/*
 * Estimates the partial derivatives of a forward transformation from its images a small step
 * north, south, east and west of a point. Clones refer to the same transformation and carry the
 * same eSquared, which takes no part in the differences.
 */
#include "ProjectionAnalyzer.h"

namespace {

class DifferenceAnalyzer : public IProjectionAnalyzer {
 public:
  DifferenceAnalyzer(const ForwardTransformation& f, double eSquared) : fF(f), fESquared(eSquared) {}
  std::shared_ptr<IProjectionAnalyzer> Clone() const override {
    return std::make_shared<DifferenceAnalyzer>(fF, fESquared);
  }
  bool Partials(const SphericalCycle& p, double partials[4]) const override {
    // The differences span 2h = 2e-6: x = phi^2 at phi = 1 gives 4e-6 / 2e-6 = 2. partials is
    // written before the NaN test, so its values count only when true is returned.
    constexpr double h = 1e-6;
    const Vector2 n = fF(SphericalCycle(p.phi + h, p.lambda, p.height, p.cycle));
    const Vector2 s = fF(SphericalCycle(p.phi - h, p.lambda, p.height, p.cycle));
    const Vector2 e = fF(SphericalCycle(p.phi, p.lambda + h, p.height, p.cycle));
    const Vector2 w = fF(SphericalCycle(p.phi, p.lambda - h, p.height, p.cycle));
    partials[0] = (n.x - s.x) / (2 * h);
    partials[1] = (e.x - w.x) / (2 * h);
    partials[2] = (n.y - s.y) / (2 * h);
    partials[3] = (e.y - w.y) / (2 * h);
    return !(n.IsNan() || s.IsNan() || e.IsNan() || w.IsNan());
  }
  double ESquared() const override { return fESquared; }

 private:
  const ForwardTransformation& fF;
  double fESquared;
};

}  // namespace

std::shared_ptr<IProjectionAnalyzer> NewProjectionAnalyzer(const ForwardTransformation& f, double eSquared) {
  return std::make_shared<DifferenceAnalyzer>(f, eSquared);
}
