#include "AuxiliaryLatitude.h"

#include <GeographicLib/Ellipsoid.hpp>
#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kWGS84InverseFlattening = 298.257223563;

Moduli ModuliOfFlattening(double f) { return Moduli(std::sqrt((2.0 - f) * f), 1.0 - f); }

const Moduli kWGS84 = ModuliOfFlattening(1.0 / kWGS84InverseFlattening);
constexpr double kDeg = vrm::pi / 180.0;

TEST(AuxiliaryLatitudeTest, AgreesWithGeographicLib) {
  const GeographicLib::Ellipsoid reference(6378137.0, 1.0 / kWGS84InverseFlattening);
  const ConformalLatitude conformal(kWGS84);
  const RectifyingLatitude rectifying(kWGS84);
  const GeocentricLatitude geocentric(kWGS84);
  const ParametricLatitude parametric(kWGS84);
  const AuthalicLatitude authalic(kWGS84);
  for (double degrees = -89.9; degrees <= 89.9; degrees += 2.3) {
    const double phi = degrees * kDeg;
    SCOPED_TRACE(degrees);
    EXPECT_NEAR(conformal.To(phi), reference.ConformalLatitude(degrees) * kDeg, 1e-12);
    EXPECT_NEAR(ToConformalLatitude(phi, kWGS84), reference.ConformalLatitude(degrees) * kDeg, 1e-12);
    EXPECT_NEAR(rectifying.To(phi), reference.RectifyingLatitude(degrees) * kDeg, 1e-12);
    EXPECT_NEAR(ToRectifyingLatitude(phi, kWGS84), reference.RectifyingLatitude(degrees) * kDeg, 1e-12);
    EXPECT_NEAR(geocentric.To(phi), reference.GeocentricLatitude(degrees) * kDeg, 1e-12);
    EXPECT_NEAR(parametric.To(phi), reference.ParametricLatitude(degrees) * kDeg, 1e-12);
    EXPECT_NEAR(authalic.To(phi), reference.AuthalicLatitude(degrees) * kDeg, 1e-12);

    const double chi = reference.ConformalLatitude(degrees) * kDeg;
    EXPECT_NEAR(conformal.From(chi), phi, 1e-12);
    EXPECT_NEAR(FromConformalLatitude(chi, kWGS84), phi, 1e-12);
    const double mu = reference.RectifyingLatitude(degrees) * kDeg;
    EXPECT_NEAR(rectifying.From(mu), phi, 1e-12);
    EXPECT_NEAR(FromRectifyingLatitude(mu, kWGS84), phi, 1e-12);
    const double psi = reference.GeocentricLatitude(degrees) * kDeg;
    EXPECT_NEAR(geocentric.From(psi), phi, 1e-12);
    EXPECT_NEAR(FromGeocentricLatitude(psi, kWGS84), phi, 1e-12);
    EXPECT_NEAR(FromParametricLatitude(reference.ParametricLatitude(degrees) * kDeg, kWGS84), phi, 1e-12);
  }
  // Meridian arcs in units of a, and the quarter meridian.
  EXPECT_NEAR(rectifying.Mp(), reference.QuarterMeridian() / 6378137.0, 1e-15);
  EXPECT_NEAR(rectifying.M(0.7), reference.MeridianDistance(0.7 / kDeg) / 6378137.0, 1e-14);
  EXPECT_NEAR(rectifying.MInv(rectifying.Mp()), vrm::piHalf, 1e-12);
  EXPECT_NEAR(authalic.Rq(), std::sqrt(reference.Area() / (4 * vrm::pi)) / 6378137.0, 1e-15);
}

TEST(AuxiliaryLatitudeTest, AuthalicRoundTripNearThePoles) {
  const AuthalicLatitude authalic(kWGS84);
  const double offsets[] = {1e-2, 1e-4, 1e-6, 1e-8};
  for (double sign : {1.0, -1.0}) {
    for (double offset : offsets) {
      const double phi = sign * (vrm::piHalf - offset);
      EXPECT_NEAR(authalic.From(authalic.To(phi)), phi, 1e-9) << phi;
      EXPECT_NEAR(FromAuthalicLatitude(ToAuthalicLatitude(phi, kWGS84), kWGS84), phi, 1e-9) << phi;
    }
  }
  for (double phi = -1.5; phi <= 1.5; phi += 0.1) EXPECT_NEAR(authalic.From(authalic.To(phi)), phi, 1e-14) << phi;
  EXPECT_EQ(authalic.From(0.0), 0.0);
}

// At the poles rounding can put q/qp one unit above 1; the ratio is clamped.
TEST(AuxiliaryLatitudeTest, AuthalicPoleIsNeverNaN) {
  bool ratioAboveOne = false;
  for (double inverse = 150.0; inverse <= 350.0; inverse += 0.37) {
    const Moduli m = ModuliOfFlattening(1.0 / inverse);
    const AuthalicLatitude authalic(m);
    ratioAboveOne = ratioAboveOne || authalic.Q(vrm::piHalf) * (1.0 / authalic.Qp()) > 1.0;
    // asin of a ratio a few units below 1 lies some 1e-8 below the pole
    EXPECT_NEAR(authalic.To(vrm::piHalf), vrm::piHalf, 1e-7) << inverse;
    EXPECT_NEAR(authalic.To(-vrm::piHalf), -vrm::piHalf, 1e-7) << inverse;
    EXPECT_NEAR(ToAuthalicLatitude(vrm::piHalf, m), vrm::piHalf, 1e-7) << inverse;
  }
  EXPECT_TRUE(ratioAboveOne);  // the fixture reaches the rounding case
}

TEST(AuxiliaryLatitudeTest, PolesSphereAndNaN) {
  const ConformalLatitude conformal(kWGS84);
  EXPECT_EQ(conformal.To(vrm::piHalf), vrm::piHalf);
  EXPECT_EQ(conformal.To(-vrm::piHalf), -vrm::piHalf);
  EXPECT_NEAR(conformal.To(std::nextafter(vrm::piHalf, 0.0)), vrm::piHalf, 1e-15);
  EXPECT_EQ(conformal.From(vrm::piHalf), vrm::piHalf);
  EXPECT_EQ(FromConformalLatitude(-vrm::piHalf, kWGS84), -vrm::piHalf);
  EXPECT_EQ(GeocentricLatitude(kWGS84).To(vrm::piHalf), vrm::piHalf);

  const Moduli sphere(0.0, 1.0);
  for (double phi : {-1.2, -0.3, 0.0, 0.4, 1.5}) {
    EXPECT_NEAR(ConformalLatitude(sphere).To(phi), phi, 1e-15);
    EXPECT_NEAR(ConformalLatitude(sphere).From(phi), phi, 1e-15);
    EXPECT_NEAR(RectifyingLatitude(sphere).To(phi), phi, 1e-15);
    EXPECT_NEAR(RectifyingLatitude(sphere).From(phi), phi, 1e-13);
    EXPECT_NEAR(ParametricLatitude(sphere).To(phi), phi, 1e-15);
    EXPECT_NEAR(GeocentricLatitude(sphere).From(phi), phi, 1e-15);
    EXPECT_TRUE(std::isnan(AuthalicLatitude(sphere).To(phi)));  // for ellipsoids only
  }

  EXPECT_TRUE(std::isnan(conformal.From(vrm::Nan)));
  EXPECT_TRUE(std::isnan(AuthalicLatitude(kWGS84).From(vrm::Nan)));
  EXPECT_TRUE(std::isnan(RectifyingLatitude(kWGS84).From(vrm::Nan)));
  EXPECT_TRUE(std::isnan(conformal.From(5000.0)));  // Tan gives NaN: the iteration ends
  // A rectifying latitude whose series guess passes the pole starts from the bound.
  EXPECT_NEAR(RectifyingLatitude(ModuliOfFlattening(1.0 / 3.0)).From(vrm::piHalf), vrm::piHalf, 1e-12);
}

}  // namespace
