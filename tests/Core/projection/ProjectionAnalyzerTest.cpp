/*
 * Checks the analyzer's scales, indicatrix, isocols and gradients against closed forms worked out
 * for simple maps on the sphere and the ellipsoid. The tests wrap a formula in a transformation
 * that counts its evaluations and build an analyzer on it with a squared eccentricity. The
 * analyzer and its clones call that same transformation, so it must outlive them, and its counter
 * shows whether a result came from the cache. One test replaces computed values through a subclass
 * to reach a rounding case.
 */
#include "ProjectionAnalyzer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

#include "Moduli.h"
#include "Transcendental.h"

namespace {

// A forward transformation of its own formula; counts its evaluations.
class Forward : public ForwardTransformation {
 public:
  explicit Forward(std::function<Vector2(double, double)> f) : fF(std::move(f)) {}
  Vector2 operator()(const SphericalCycle& p) const override {
    ++calls;
    return fF(p.phi, p.lambda);
  }
  // Mutable because the call operator is const, and atomic because clones on two threads evaluate
  // the same object.
  mutable std::atomic<long> calls{0};

 private:
  std::function<Vector2(double, double)> fF;
};

Forward Sinusoidal() {
  // The atomic member makes Forward neither copyable nor movable. It is returned as an unnamed
  // temporary, which C++17 builds directly in the caller's variable; a named local would not
  // compile.
  return Forward([](double phi, double lambda) { return Vector2(lambda * std::cos(phi), phi); });
}
Forward PlateCarree() {
  return Forward([](double phi, double lambda) { return Vector2(lambda, phi); });
}
// Neither conformal nor equal-area, and not symmetric in any simple way.
Forward Generic() {
  return Forward([](double phi, double lambda) {
    return Vector2(lambda * std::cos(0.8 * phi) + 0.1 * phi * phi, std::sin(phi) * (1.2 + 0.05 * lambda * lambda));
  });
}

constexpr double kWgs84E2 = 0.0066943799901413165;

}  // namespace

TEST(ProjectionAnalyzerTest, SinusoidalOnTheSphere) {
  const Forward f = Sinusoidal();
  const ProjectionAnalyzer a(f, 0);
  const Spherical p(vrm::pi / 4, 1);
  double aa, bb;
  a.TissotAB(p, aa, bb);
  // Here h^2 = 1 + (lambda sin phi)^2 = 1.5, k = 1 and the area is 1. So a + b = sqrt(2.5 + 2) =
  // 2.1213 and a - b = sqrt(2.5 - 2) = 0.7071, which gives a = 1.4142, b = 0.7071 and sin(omega /
  // 2) = 0.7071 / 2.1213 = 1/3.
  EXPECT_NEAR(a.H(p), std::sqrt(1.5), 1e-9);
  EXPECT_NEAR(a.K(p), 1, 1e-9);
  EXPECT_NEAR(a.Area(p), 1, 1e-9);
  EXPECT_NEAR(a.SineHKAngle(p), std::sqrt(2.0 / 3), 1e-9);
  EXPECT_NEAR(aa, std::sqrt(2.0), 1e-9);
  EXPECT_NEAR(bb, std::sqrt(0.5), 1e-9);
  EXPECT_NEAR(a.SineOmegaHalf(p), 1.0 / 3, 1e-9);
  EXPECT_NEAR(a.Omega(p) * vrm::toDegrees, 38.9424, 1e-4);
  EXPECT_NEAR(a.TissotAzimuth(p), 2.526113, 1e-6);
  double n, e;
  // The area is the same everywhere, so both slopes vanish and the returned azimuth means nothing.
  a.ArealIsocolAzimuth(p, &n, &e);
  EXPECT_LT(std::fabs(n), 1e-7);
  EXPECT_LT(std::fabs(e), 1e-7);
  // Distortion depends on u = lambda sin phi alone. Where u stays constant, a step of 1 north goes
  // with 0.7071 west, so the azimuth is pi - atan(0.7071) = 2.526113.
  EXPECT_NEAR(a.IsocolAzimuth(p), 2.526113, 1e-6);
  EXPECT_NEAR(a.AngularIsocolAzimuth(p, &n, &e), 2.526113, 1e-6);
  // These are slopes of omega / 2, whose tangent is u / 2. Its derivative by u is 0.5 / 1.125 =
  // 0.4444, taken times lambda cos phi = 0.7071 to the north and tan phi = 1 to the east.
  EXPECT_NEAR(n, 0.314270, 1e-6);
  EXPECT_NEAR(e, 0.444444, 1e-6);
}

TEST(ProjectionAnalyzerTest, PlateCarreeOnTheSphere) {
  const Forward f = PlateCarree();
  const ProjectionAnalyzer a(f, 0);
  for (double phi : {-1.2, -0.3, 0.4, 1.0}) {
    const Spherical p(phi, 0.7);
    const double sec = 1 / std::cos(phi);
    double h, k;
    a.HK(p, h, k);
    EXPECT_NEAR(h, 1, 1e-9);
    EXPECT_NEAR(k, sec, 1e-9);
    EXPECT_NEAR(a.Area(p), sec, 1e-9);
    EXPECT_NEAR(a.HKAngle(p), vrm::piHalf, 1e-6);  // asin near 1 loses half the digits
    EXPECT_NEAR(a.TissotA(p), sec, 1e-9);
    EXPECT_NEAR(a.TissotB(p), 1, 1e-9);
    EXPECT_NEAR(a.SineOmegaHalf(p), (sec - 1) / (sec + 1), 1e-9);
    // h = b: the azimuth goes through the root of h^2 - b^2, rounding noise included
    EXPECT_NEAR(a.TissotAzimuth(p), vrm::piHalf, 1e-6);
  }
}

TEST(ProjectionAnalyzerTest, CacheReusesValuesForTheSamePlace) {
  const Forward f = Sinusoidal();
  const ProjectionAnalyzer a(f, 0);
  // Longitudes a full turn apart are the same place, and at a pole the longitude does not matter
  // unless it is NaN. The third coordinate counts too: 0 and 100 are different places.
  struct Case {
    Spherical first, second;
    bool reused;
  } cases[] = {
      {{0.3, vrm::pi}, {0.3, -vrm::pi}, true},
      {{vrm::piHalf, 0.2}, {vrm::piHalf, -2.0}, true},
      {{-vrm::piHalf, 0.2}, {-vrm::piHalf, 1.0}, true},
      {{0.3, -vrm::piHalf}, {0.3, 3 * vrm::pi / 2}, true},
      {{0.3, 0.2, 0}, {0.3, 0.2, 100}, false},
      {{0.3, 0.2}, {0.3000001, 0.2}, false},
      {{vrm::piHalf, 0.2}, {vrm::piHalf, vrm::Nan}, false},
  };
  for (const Case& c : cases) {
    const double k1 = a.KSquare(c.first);
    // Read after the first call, so that only evaluations made for the second place show up.
    const long calls = f.calls;
    const double k2 = a.KSquare(c.second);
    EXPECT_EQ(f.calls == calls, c.reused) << c.second.phi << " " << c.second.lambda;
    if (c.reused) {
      EXPECT_EQ(k1, k2);
    }
    a.KSquare(Spherical(-0.9, 0.1));  // move the cache away
  }
  // A clone starts empty.
  a.H(Spherical(0.2, 0.1));
  const auto clone = a.Clone();
  // a already holds this place, so new evaluations prove that the clone did not take over its
  // cache.
  const long calls = f.calls;
  clone->H(Spherical(0.2, 0.1));
  EXPECT_GT(f.calls, calls);
}

TEST(ProjectionAnalyzerTest, ZeroEccentricityIsTheSphereAnyOtherTheEllipsoid) {
  const Forward f = PlateCarree();
  const Spherical p(0.6, 0.1);
  const ProjectionAnalyzer sphere(f, 0), tiny(f, 1e-300), nan(f, vrm::Nan), wgs(f, kWgs84E2);
  EXPECT_EQ(sphere.Lphi(p), 1.0);
  EXPECT_EQ(sphere.Llambda(p), vrm::Cos(0.6));
  // 1e-300 vanishes when subtracted from 1, so the ellipsoidal form gives the sphere's value here.
  // NaN tells the forms apart, because it spreads into the ellipsoidal result.
  EXPECT_DOUBLE_EQ(tiny.Lphi(p), 1.0);
  EXPECT_TRUE(std::isnan(nan.Lphi(p)));  // the ellipsoidal form
  const double s = std::sin(0.6), w = 1 - kWgs84E2 * s * s;
  EXPECT_NEAR(wgs.Lphi(p), (1 - kWgs84E2) / std::pow(w, 1.5), 1e-15);
  EXPECT_NEAR(wgs.Llambda(p), std::cos(0.6) / std::sqrt(w), 1e-15);
  EXPECT_NEAR(wgs.LphiLlambda(p), wgs.Lphi(p) * wgs.Llambda(p), 1e-15);
  EXPECT_NEAR(wgs.LphiSquare(p), wgs.Lphi(p) * wgs.Lphi(p), 1e-15);
  EXPECT_NEAR(wgs.LlambdaSquare(p), wgs.Llambda(p) * wgs.Llambda(p), 1e-15);
  EXPECT_NEAR(wgs.H(p), 1 / wgs.Lphi(p), 1e-9);
  EXPECT_NEAR(wgs.K(p), 1 / wgs.Llambda(p), 1e-9);
}

TEST(ProjectionAnalyzerTest, IsocolDerivativesAgreeWithCentralDifferences) {
  const Forward f = Generic();
  for (double e2 : {0.0, kWgs84E2}) {
    const ProjectionAnalyzer a(f, e2);
    for (const Spherical& p : {Spherical(0.4, 0.3), Spherical(-0.7, 1.1), Spherical(1.0, -0.5)}) {
      const auto alpha = [&](double dphi, double dlambda) {
        return double(a.IsocolAzimuth(Spherical(p.phi + dphi, p.lambda + dlambda)));
      };
      // The truncation error is of the order of 1e-10, but an error of 1e-12 in one azimuth enters
      // the quotient as 1e-12 / 2e-5 = 5e-8. A much smaller step would lift that above the
      // tolerance of 1e-6.
      constexpr double d = 1e-5;
      const double dphi = (alpha(d, 0) - alpha(-d, 0)) / (2 * d);
      const double dlambda = (alpha(0, d) - alpha(0, -d)) / (2 * d);
      EXPECT_NEAR(a.DIsocolDPhi(p), dphi, 1e-6 * std::max(1.0, std::fabs(dphi))) << e2 << " " << p.phi;
      EXPECT_NEAR(a.DIsocolDLambda(p), dlambda, 1e-6 * std::max(1.0, std::fabs(dlambda))) << e2 << " " << p.phi;
    }
  }
}

TEST(ProjectionAnalyzerTest, PlateCarreeIsocolsAreParallels) {
  const Forward f = PlateCarree();
  for (double e2 : {0.0, kWgs84E2}) {
    const ProjectionAnalyzer a(f, e2);
    for (double phi : {-1.1, 0.3, 0.9}) {
      const Spherical p(phi, 0.4);
      const double s = std::sin(phi);
      EXPECT_NEAR(a.IsocolAzimuth(p), vrm::piHalf, 1e-9);
      EXPECT_NEAR(a.IsocolCurvature(p), std::cos(phi) / std::sqrt(1 - e2 * s * s), 1e-8) << e2 << " " << phi;
    }
  }
}

TEST(ProjectionAnalyzerTest, CurvatureGradientNeedsAnEllipsoid) {
  const Forward f = PlateCarree();
  // The complement 1 - e2 is 0 for the first value and -0.5 for the second.
  for (double e2 : {1.0, 1.5}) {
    const ProjectionAnalyzer a(f, e2);
    try {
      a.CurvatureGradient(Spherical(0.3, 0.2));
      ADD_FAILURE() << e2;
    } catch (const Moduli::Error& e) {
      EXPECT_STREQ(e.what(), "Moduli: The modulus or its complement is not between 0 and 1");
    }
    // The scales still work after the exception. The check excludes only NaN, since at e2 = 1 the
    // meridian length (1 - e2) / w^1.5 is 0 and h cannot be finite.
    EXPECT_FALSE(std::isnan(a.H(Spherical(0.3, 0.2))));
  }
  const ProjectionAnalyzer a(f, kWgs84E2);
  EXPECT_TRUE(std::isfinite(a.CurvatureGradient(Spherical(0.3, 0.2))));
  EXPECT_TRUE(std::isfinite(a.ConeFactor(Spherical(0.3, 0.2))));
  EXPECT_TRUE(std::isfinite(a.TissotAGradient(Spherical(0.3, 0.2))));
}

TEST(ProjectionAnalyzerTest, GradientsOfThePlateCarree) {
  // a = sec phi grows northward in the north; the isocol runs east, across it is north.
  const Forward f = PlateCarree();
  const ProjectionAnalyzer a(f, 0);
  const double phi = 0.5;
  const Spherical p(phi, 0.2);
  const double dA = std::tan(phi) / std::cos(phi);  // d(sec phi)/dphi
  // tan 0.5 / cos 0.5 = 0.5463 / 0.8776 = 0.6225. The sign of IsocolGradient is left open, while
  // TissotAGradient has to be positive where a grows.
  EXPECT_NEAR(std::fabs(a.IsocolGradient(p)), dA, 1e-7);
  EXPECT_NEAR(a.TissotAGradient(p), dA, 1e-7);
  EXPECT_NEAR(a.TissotBGradient(p), 0, 1e-7);
}

TEST(ProjectionAnalyzerTest, MirroredMapHasNoAngularDistortion) {
  const Forward f([](double phi, double lambda) { return Vector2(-lambda * std::cos(phi), phi); });
  const ProjectionAnalyzer a(f, 0);
  const Spherical p(vrm::pi / 4, 1);
  // Mirroring turns the area to -1 while h^2 + k^2 stays 2.5, so a + b = sqrt(0.5) = 0.7071 and a
  // - b = sqrt(4.5) = 2.1213. Hence b is negative, sin(omega / 2) is 3 and its arcsine is NaN.
  EXPECT_NEAR(a.Area(p), -1, 1e-9);
  EXPECT_GT(a.TissotAPrime(p), 0);
  EXPECT_LT(a.TissotAPrime(p), a.TissotBPrime(p));
  EXPECT_NEAR(a.TissotA(p), std::sqrt(2.0), 1e-9);
  EXPECT_NEAR(a.TissotB(p), -std::sqrt(0.5), 1e-9);
  EXPECT_GT(a.SineOmegaHalf(p), 1);
  EXPECT_TRUE(std::isnan(a.Omega(p)));
}

TEST(ProjectionAnalyzerTest, ClonesServeThreadsInParallel) {
  const Forward f = Generic();
  const ProjectionAnalyzer a(f, kWgs84E2);
  std::vector<double> expected;
  for (int i = 0; i < 200; ++i) expected.push_back(a.TissotA(Spherical(-1 + 0.01 * i, 0.3)));
  std::vector<double> got[2];
  std::thread threads[2];
  for (int t = 0; t < 2; ++t) {
    // t is captured by value because the loop changes it while the thread runs. Each thread has
    // its own clone, hence its own cache, and appends to its own vector.
    threads[t] = std::thread([&, t] {
      const auto mine = a.Clone();
      for (int i = 0; i < 200; ++i) got[t].push_back(mine->TissotA(Spherical(-1 + 0.01 * i, 0.3)));
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(got[0], expected);
  EXPECT_EQ(got[1], expected);
}

namespace {

// A family analyzer with closed forms where a, b and h coincide but for rounding.
class RoundedAxes : public ProjectionAnalyzer {
 public:
  using ProjectionAnalyzer::ProjectionAnalyzer;

 protected:
  // b^2 rounds to 1 + 2^-51, so h^2 - b^2 is -2^-52, and a plain square root of that would be NaN.
  double HSquareImpl(const Spherical&) const override { return 1 + 0x1p-52; }
  void TissotABImpl(const Spherical&, double& a, double& b) const override {
    a = 1;
    b = 1 + 0x1p-52;
  }
};

}  // namespace

TEST(ProjectionAnalyzerTest, TissotAzimuthWhereTheAxesCoincideButForRounding) {
  const Forward f = PlateCarree();
  const RoundedAxes a(f, 0);
  EXPECT_EQ(double(a.TissotAzimuth(Spherical(0.2, 0.1))), vrm::piHalf);
}

TEST(ProjectionAnalyzerTest, ConeFactorOfAConformalConicIsItsConeConstant) {
  for (double n : {0.3, 0.75}) {
    const Forward f([n](double phi, double lambda) {
      const double rho = 1.5 / std::pow(std::tan(vrm::pi / 4 + phi / 2), n);
      return Vector2(rho * std::sin(n * lambda), -rho * std::cos(n * lambda));
    });
    const ProjectionAnalyzer a(f, 0);
    // The scale of such a cone is stationary where sin phi = n, at latitudes 0.305 and 0.848, and
    // has no isocol direction there. These latitudes keep away from both.
    for (double phi : {0.2, 0.7}) {
      const Spherical p(phi, 0.3);
      EXPECT_NEAR(a.IsocolAzimuth(p), vrm::piHalf, 1e-7);
      EXPECT_NEAR(a.IsocolCurvature(p), std::cos(phi), 1e-7);
      // a derivative of third-order differences: a few digits fewer
      EXPECT_NEAR(a.ConeFactor(p), n, 1e-5) << n << " " << phi;
    }
  }
}
