// The unbalance isocol: its window domain, the quartic reduced to the complex sine,
// the outline, copies, and the refused parameters.
#include <gtest/gtest.h>

#include <complex>
#include <memory>
#include <string>
#include <vector>

#include "ProjectionChecks.h"
#include "ProjectionFactory.h"
#include "UnbalanceIsocol.h"

using namespace projection_checks;

namespace {

ProjectionCenter GS50Centre() { return GetProjectionByName(UTF8String("GS50"))->DefaultAspect()->DefaultCenter(); }

// The number of values isn't checked here, so the refusal test can build a list that is too short.
std::shared_ptr<ProjectionParameterArray> Coefficients(std::vector<double> p) {
  auto parameters = std::make_shared<ProjectionParameterArray>();
  for (std::size_t i = 0; i < p.size(); ++i)
    parameters->push_back(std::make_shared<RealParameterValue>(UTF8String("p") + UTF8String(std::to_string(i).c_str()), p[i]),
                          true, true);
  return parameters;
}

std::shared_ptr<UnbalanceIsocol> Make(std::shared_ptr<const ProjectionParameterArray> parameters) {
  return std::make_shared<UnbalanceIsocol>(Sphere(), GS50Centre(), GS50Centre(), std::move(parameters),
                                           ProjectionTraitsSet());
}

// A constructor that succeeds is reported as a failure too. An exception of another type isn't
// caught here and fails the calling test.
void ExpectFactoryError(std::shared_ptr<const ProjectionParameterArray> parameters, uint32_t code,
                        const std::string& what) {
  try {
    Make(std::move(parameters));
    ADD_FAILURE() << what << ": made";
  } catch (const ProjectionFactoryError& e) {
    EXPECT_EQ(e.Code(), code) << what;
  }
}

}  // namespace

TEST(UnbalanceIsocolTest, WindowDomain) {
  const auto map = Make(Coefficients({1, 1, 0, 0, 0}));
  struct Row {
    double lat, lon;
    bool inside;
  };
  // The window crosses the 180 degree meridian, running east from 179 to -64, so 179.5 and -100
  // are both inside while 0 is not. Its edges at 179, -64 and latitude 76 belong to it, as the
  // rows just beyond them show.
  for (const Row& r : {Row{45, 179.5, true}, Row{45, -100, true}, Row{45, 0, false}, Row{10, -100, false},
                       Row{17, 179, true}, Row{76, -64, true}, Row{76.01, -100, false}, Row{45, -63.9, false},
                       Row{45, 178.9, false}})
    EXPECT_EQ(map->InDomain(SphericalCycle(r.lat * vrm::toRadians, r.lon * vrm::toRadians, 0, 0)), r.inside)
        << r.lat << " " << r.lon;
  // 0.8 and -1.7 radians are about 46 and -97 degrees, inside the window, so only the NaN can
  // refuse the point.
  EXPECT_FALSE(map->InDomain(SphericalCycle(0.8, -1.7, vrm::Nan, 0)));
}

// With p1 = 1 and the rest 0 the map is (10/3) sin(w), whatever p0.
TEST(UnbalanceIsocolTest, LinearTermIsTheComplexSine) {
  // p0 multiplies the sine before the polynomial and divides its result. With only the linear term
  // left it cancels, so each p0 must give the same image.
  for (double p0 : {1.0, 2.5, -0.7}) {
    const auto map = Make(Coefficients({p0, 1, 0, 0, 0}));
    for (auto [lat, lon] : {std::pair{45.0, -100.0}, std::pair{60.0, -150.0}, std::pair{30.0, -80.0},
                            std::pair{70.0, 179.5}}) {
      const Vector2 g = At(*map->GS50(), lat, lon), v = At(*map, lat, lon);
      // The factor 10/3 is the reciprocal of the 0.3 inside the sine, so the map has a scale near
      // 1 where the sine's argument is small.
      const std::complex<double> expected = std::sin(std::complex<double>(0.3 * (g.x + 0.3), 0.3 * g.y)) * (10.0 / 3);
      EXPECT_NEAR(v.x, expected.real(), 1e-14) << p0 << " " << lat << " " << lon;
      EXPECT_NEAR(v.y, expected.imag(), 1e-14) << p0 << " " << lat << " " << lon;
    }
  }
}

TEST(UnbalanceIsocolTest, QuarticAndOutline) {
  const auto map = Make(Coefficients({2, 1, 0.1, -0.02, 0.003}));
  const Vector2 g = At(*map->GS50(), 50, -110), v = At(*map, 50, -110);
  // Here p0 = 2 no longer cancels: after the division the square term is still multiplied by 2,
  // the cube by 4 and the fourth power by 8.
  const std::complex<double> z = std::sin(std::complex<double>(0.3 * (g.x + 0.3), 0.3 * g.y)) * (10.0 / 3) * 2.0;
  const std::complex<double> P = ((((0.003 * z - 0.02) * z + 0.1) * z + 1.0) * z) / 2.0;
  EXPECT_NEAR(v.x, P.real(), 1e-13);
  EXPECT_NEAR(v.y, P.imag(), 1e-13);
  EXPECT_EQ(ClosedOutlineCurves(*map), 4u);
}

TEST(UnbalanceIsocolTest, CopyOwnsItsGS50) {
  const auto map = Make(Coefficients({1, 1, 0.2, 0, 0}));
  const auto copy = map->Clone();
  // Comparing the pointers shows that the clone has a GS50 of its own, while the exact equality
  // below shows that it draws the same map.
  EXPECT_NE(As<UnbalanceIsocol>(copy).GS50(), map->GS50());
  const Vector2 a = At(*map, 40, -90), b = At(*copy, 40, -90);
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.y, b.y);
}

TEST(UnbalanceIsocolTest, RefusedParameters) {
  ExpectFactoryError(nullptr, ProjectionFactoryError::eParameterCount, "none");
  ExpectFactoryError(Coefficients({1, 1, 0, 0}), ProjectionFactoryError::eParameterCount, "four");
  // The count of five is right here, but the third entry is a latitude instead of a real number.
  // That is refused with the same code as a wrong count.
  auto latitudeThird = Coefficients({1, 1, 0, 0, 0});
  (*latitudeThird)[2] = std::make_shared<LatitudeParameterValue>(UTF8String("Latitude"), vrm::Degrees(0));
  ExpectFactoryError(latitudeThird, ProjectionFactoryError::eParameterCount, "latitude third");
  // The polynomial is divided by p0, so zero of either sign, NaN and infinity are refused at
  // construction, before a point is mapped.
  for (double p0 : {0.0, -0.0, vrm::Nan, HUGE_VAL})
    ExpectFactoryError(Coefficients({p0, 1, 0, 0, 0}), ProjectionFactoryError::eParameterValue, std::to_string(p0));
}
