// The analyzer's scales and indicatrix against PROJ's proj_factors of the same maps.
#include <gtest/gtest.h>
#include <proj.h>

#include <GeographicLib/Ellipsoid.hpp>

#include <cmath>
#include <functional>

#include "ProjectionAnalyzer.h"

namespace {

class Formula : public ForwardTransformation {
 public:
  explicit Formula(std::function<Vector2(double, double)> f) : fF(std::move(f)) {}
  Vector2 operator()(const SphericalCycle& p) const override { return fF(p.phi, p.lambda); }

 private:
  std::function<Vector2(double, double)> fF;
};

constexpr double kWgs84E2 = 0.0066943799901413165;

// The isometric latitude of the ellipsoid of eccentricity squared e2.
double Isometric(double phi, double e2) {
  // With e2 = 0 the second term is 0 * atanh(0) = 0, which leaves asinh(tan phi), the Mercator
  // ordinate of the sphere, so one function serves both merc rows. The result grows without bound
  // towards the poles.
  const double e = std::sqrt(e2);
  return std::asinh(std::tan(phi)) - e * std::atanh(e * std::sin(phi));
}

}  // namespace

TEST(ProjectionAnalyzerProjTest, FactorsAgreeWithProj) {
  struct Case {
    const char* definition;
    double e2;
    std::function<Vector2(double, double)> forward;
  } cases[] = {
      {"+proj=sinu +R=1", 0, [](double phi, double lambda) { return Vector2(lambda * std::cos(phi), phi); }},
      {"+proj=eqc +R=1", 0, [](double phi, double lambda) { return Vector2(lambda, phi); }},
      // PROJ's plate carree is spherical only; its sinusoidal has the ellipsoidal form.
      {"+proj=sinu +ellps=WGS84", kWgs84E2,
       [](double phi, double lambda) {
         static const GeographicLib::Ellipsoid wgs84(1, 1 / 298.257223563);
         const double s = std::sin(phi);
         // x is the longitude times the radius of the parallel and y is the meridian arc, which
         // makes the ellipsoidal form equal-area. MeridianDistance takes degrees, hence the
         // conversion.
         return Vector2(lambda * std::cos(phi) / std::sqrt(1 - kWgs84E2 * s * s),
                        wgs84.MeridianDistance(phi * 180 / M_PI));
       }},
      {"+proj=merc +R=1", 0, [](double phi, double lambda) { return Vector2(lambda, Isometric(phi, 0)); }},
      {"+proj=merc +ellps=WGS84", kWgs84E2,
       [](double phi, double lambda) { return Vector2(lambda, Isometric(phi, kWgs84E2)); }},
  };
  // Both hemispheres and both signs of longitude, but no pole, where the parallel shrinks to a
  // point and k has no finite value for eqc and merc.
  const Spherical points[] = {{0.3, 0.4}, {-0.9, 1.7}, {1.2, -2.5}, {-0.05, -0.6}};
  PJ_CONTEXT* context = proj_context_create();
  for (const Case& c : cases) {
    PJ* pj = proj_create(context, c.definition);
    ASSERT_NE(pj, nullptr) << c.definition;
    const Formula f(c.forward);
    // The analyzer calls f itself later on, so f is declared first and outlives it.
    const ProjectionAnalyzer analyzer(f, c.e2);
    for (const Spherical& p : points) {
      // PROJ takes the longitude first, and in radians.
      const PJ_FACTORS r = proj_factors(pj, proj_coord(p.lambda, p.phi, 0, 0));
      const auto near = [](double ours, double theirs) {
        // Relative above 1, absolute below: a scale of 1 / cos 1.2 = 2.76 may differ by 2.8e-7,
        // one of 0.4 by 1e-7.
        return std::fabs(ours - theirs) <= 1e-7 * std::max(1.0, std::fabs(theirs));
      };
      double h, k, a, b;
      analyzer.HK(p, h, k);
      analyzer.TissotAB(p, a, b);
      EXPECT_PRED2(near, h, r.meridional_scale) << c.definition << " " << p.phi;
      EXPECT_PRED2(near, k, r.parallel_scale) << c.definition << " " << p.phi;
      EXPECT_PRED2(near, analyzer.Area(p), r.areal_scale) << c.definition << " " << p.phi;
      EXPECT_PRED2(near, a, r.tissot_semimajor) << c.definition << " " << p.phi;
      EXPECT_PRED2(near, b, r.tissot_semiminor) << c.definition << " " << p.phi;
      EXPECT_PRED2(near, double(analyzer.Omega(p)), r.angular_distortion) << c.definition << " " << p.phi;
    }
    proj_destroy(pj);
  }
  proj_context_destroy(context);
}
