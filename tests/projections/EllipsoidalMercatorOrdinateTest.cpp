#include "EllipsoidalMercatorOrdinate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "Datum.h"
#include "Mercator.h"
#include "SameBits.h"

namespace {

constexpr double kHalfPi = 1.5707963267948966;

// {phi, psi(phi)} for the eccentricities below, from tools/mercator-ordinate-reference.py.
struct ReferenceRow {
  double phi;
  long double psi[4];
};
const ReferenceRow kReference[] = {
#include "EllipsoidalMercatorOrdinateReference.inc"
};
// WGS 84, Clarke 1866, Maupertuis 1738 (1/191) and 0.105, as the script prints them.
constexpr double kEccentricities[4] = {0x1.4f21a3cdaaf9ap-4, 0x1.50fc4ab44e288p-4, 0x1.a297181c9aac2p-4,
                                       0x1.ae147ae147ae1p-4};

Moduli ModuliOfEccentricity(double e) { return Moduli(e, std::sqrt(1 - e * e)); }

// |x - truth| in units of the last place of the double nearest the truth.
double UlpError(double x, long double truth) {
  if (x == truth) return 0;
  const double near = std::fabs(double(truth));
  const double ulp = near == 0 ? std::numeric_limits<double>::denorm_min() : std::nextafter(near, INFINITY) - near;
  return double(std::fabs(x - truth) / ulp);
}

// The rows' answer against the 40-digit values and against the closed form they replace
// (IsometricLatitude's, kept as it was): at every latitude no farther from the true value
// than the former answer plus 1 ulp, and no larger greatest error.
TEST(EllipsoidalMercatorOrdinateTest, NoFartherFromTheTrueValueThanBefore) {
  for (int k = 0; k < 4; ++k) {
    const Moduli moduli = ModuliOfEccentricity(kEccentricities[k]);
    const EllipsoidalMercatorOrdinate ordinate(moduli);
    const IsometricLatitude former(moduli);
    ASSERT_TRUE(ordinate.Rowed());
    double worstNow = 0, worstBefore = 0, worstInRows = 0;
    for (const ReferenceRow& r : kReference) {
      const double now = ordinate.Psi(r.phi), before = former.Psi(r.phi);
      const double errorNow = UlpError(now, r.psi[k]), errorBefore = UlpError(before, r.psi[k]);
      EXPECT_LE(errorNow, errorBefore + 1) << k << " " << std::hexfloat << r.phi;
      EXPECT_EQ(std::signbit(now), std::signbit(before)) << k << " " << std::hexfloat << r.phi;
      worstNow = std::max(worstNow, errorNow);
      worstBefore = std::max(worstBefore, errorBefore);
      if (std::fabs(r.phi) <= EllipsoidalMercatorOrdinate::kRowLimit) worstInRows = std::max(worstInRows, errorNow);
    }
    EXPECT_LE(worstNow, worstBefore) << k;
    EXPECT_LT(worstInRows, 0.6) << k;
    EXPECT_GT(worstBefore, 1.5) << k;  // the closed form's rounding, the reason for the rows
  }
}

// The same rule on a dense grid of the rows' span, against the closed form in long double
// (within about 2^-11 ulp of the true value there), shifted by an ulp either way.
TEST(EllipsoidalMercatorOrdinateTest, DenseGridNoFartherThanBefore) {
  for (double e : {kEccentricities[0], kEccentricities[2], 0.0}) {
    const Moduli moduli = ModuliOfEccentricity(e);
    const EllipsoidalMercatorOrdinate ordinate(moduli);
    const IsometricLatitude former(moduli);
    double worstNow = 0, worstBefore = 0;
    for (double x = 0; x <= EllipsoidalMercatorOrdinate::kRowLimit; x += 1.7e-5 * (1 + x)) {
      for (double phi : {std::nextafter(x, -1.0), x, std::nextafter(x, 2.0)}) {
        const long double p = phi, s = std::sin(p), truth = std::atanh(s) - e * std::atanh((long double)e * s);
        const double errorNow = UlpError(ordinate.Psi(phi), truth), errorBefore = UlpError(former.Psi(phi), truth);
        ASSERT_LE(errorNow, errorBefore + 1) << e << " " << std::hexfloat << phi;
        worstNow = std::max(worstNow, errorNow);
        worstBefore = std::max(worstBefore, errorBefore);
      }
    }
    EXPECT_LE(worstNow, worstBefore) << e;
    EXPECT_LT(worstNow, 0.6) << e;
  }
}

// Beyond the rows, at the poles, beyond the quarter meridian, for NaN and where the ellipsoid
// is too flat for the rows: the former answers, bit for bit. Zeros keep the former signs.
TEST(EllipsoidalMercatorOrdinateTest, FormerAnswersOutsideTheRows) {
  const double beyond = std::nextafter(EllipsoidalMercatorOrdinate::kRowLimit, 2.0);
  for (double e : {kEccentricities[0], kEccentricities[3], std::sqrt(0.19), 0.0}) {
    const Moduli moduli = ModuliOfEccentricity(e);
    const EllipsoidalMercatorOrdinate ordinate(moduli);
    const IsometricLatitude former(moduli);
    EXPECT_EQ(ordinate.Rowed(), former.Tabled()) << e;
    for (double phi : {beyond, 1.5, kHalfPi - 1e-6, std::nextafter(kHalfPi, 0.0), kHalfPi, 1.6, 1e3, vrm::Infinity,
                       vrm::Nan, 0.0, -0.0, 1e-300, -1e-300}) {
      for (double x : {phi, -phi}) EXPECT_TRUE(SameBits(ordinate.Psi(x), former.Psi(x))) << e << " " << x;
    }
    if (!ordinate.Rowed()) {
      for (double phi : {0.3, -1.2, 1e-9}) EXPECT_TRUE(SameBits(ordinate.Psi(phi), former.Psi(phi))) << e;
    }
  }
  const EllipsoidalMercatorOrdinate wgs84(ModuliOfEccentricity(kEccentricities[0]));
  EXPECT_EQ(wgs84.Psi(kHalfPi), vrm::Infinity);
  EXPECT_EQ(wgs84.Psi(-kHalfPi), -vrm::Infinity);
}

// Rows are kept for a few eccentricities and shared: built from several threads at once, and
// for more ellipsoids than are kept, each ordinate answers for its own ellipsoid.
TEST(EllipsoidalMercatorOrdinateTest, EachEllipsoidKeepsItsOwnRows) {
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int k = 0; k < 4; ++k) {
    threads.emplace_back([k, &wrong] {
      for (int round = 0; round < 2; ++round) {
        for (int j = 0; j < 12; ++j) {
          const double e = 0.01 * ((j + k) % 12);
          const EllipsoidalMercatorOrdinate ordinate(ModuliOfEccentricity(e));
          const long double s = std::sin((long double)0.7), truth = std::atanh(s) - e * std::atanh((long double)e * s);
          if (UlpError(ordinate.Psi(0.7), truth) > 0.6) ++wrong;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, 0);
}

// The ellipsoidal Mercator's ordinate is the rows' answer, in its clones too; the abscissa
// and the inverse are as before.
TEST(EllipsoidalMercatorOrdinateTest, MercatorTakesItsOrdinateFromTheRows) {
  const auto datum = std::make_shared<Datum>(DefaultEllipsoidalDatum());
  const ProjectionCenter centre(vrm::Latitude(0), vrm::Longitude(0), vrm::Radians(0));
  const auto mercator = std::make_shared<MercatorEllipsoidal>(datum, centre, centre,
                                                              std::make_shared<ProjectionParameterArray>(),
                                                              ProjectionTraitsSet());
  const auto clone = mercator->Clone();
  const EllipsoidalMercatorOrdinate ordinate(datum->Eccentricity());
  ASSERT_TRUE(ordinate.Rowed());
  for (double phi : {-1.4, -0.477, 0.0, 1e-300, 0.3, 0.9, 1.454}) {
    for (const auto& p : {std::shared_ptr<IProjection>(mercator), clone}) {
      const Vector2 v = (*p)(SphericalCycle(phi, 0.25));
      EXPECT_TRUE(SameBits(v.y, ordinate.Psi(phi))) << phi;
      EXPECT_EQ(v.x, 0.25);
      EXPECT_NEAR((*p)(v).phi, phi, 1e-15) << phi;
    }
  }
}

}  // namespace
