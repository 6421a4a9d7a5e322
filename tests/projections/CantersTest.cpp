// Canters EU: its catalogue entry, equal area for each order, the box and its
// outline, each order's centre and spin, the first order's pure scalings, and the
// numerical inverse.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Canters.h"
#include "ProjectionChecks.h"

using namespace projection_checks;

namespace {

constexpr double kDeg = vrm::toRadians;

std::shared_ptr<ProjectionParameterArray> WithOrder(uint16_t order) {
  auto parameters = CantersDescriptor().DefaultAspect()->GetDefaultParameters()->Clone();
  auto value = std::dynamic_pointer_cast<EnumerationParameterValue>((*parameters)[0]->Clone());
  value->Pick(order);
  (*parameters)[0] = value;
  return parameters;
}

std::shared_ptr<IProjection> Order(uint16_t order) { return OnSphere(CantersDescriptor(), WithOrder(order)); }

const struct {
  uint16_t order;
  const char* name;
  double latitude, spin;  // degrees
  uint64_t count;
} kOrders[] = {{CantersOblique::kFirst, "First order", 50, 30.48, 1},
               {CantersOblique::kSecond, "Second order", 49, 2.21, 2},
               {CantersOblique::kThird, "Third order", 49, -9.7, 3},
               {CantersOblique::kFifth, "Fifth order", 49, -9.09, 5}};

}  // namespace

TEST(CantersTest, Catalogue) {
  const ProjectionDescriptorPtr d = GetProjectionByName(UTF8String("Canters EU"));
  const ProjectionFactoryPtr f = ExpectCatalogueEntry(*d, "Canters EU", "Canters EU", "", 8, 1);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(d->ProjectionClass()->Name(), UTF8String("Azimuthal"));
  EXPECT_EQ(f->GetAspect()->GetProjectionAspect(), Aspect::ProjectionAspects::Custom);
  EXPECT_EQ(f->DefaultCenter(), ProjectionCenter(vrm::DegreesLatitude(49), vrm::DegreesLongitude(7), vrm::Degrees(0)));
  const auto& order = dynamic_cast<const EnumerationParameterValue&>(*(*f->GetDefaultParameters())[0]);
  EXPECT_EQ(order.GetTitle(), UTF8String("Polynomial order"));
  ASSERT_EQ(order.Count(), 4);
  for (const auto& o : kOrders) EXPECT_EQ(order.GetChoiceName(o.order), UTF8String(o.name));
  EXPECT_EQ(order.Get(), CantersOblique::kFifth);
  EXPECT_EQ(As<CantersOblique>(Registered("Canters EU")).CoefficientCount(), 5u);
}

TEST(CantersTest, Orders) {
  for (const auto& o : kOrders) {
    SCOPED_TRACE(o.name);
    const auto p = Order(o.order);
    const CantersOblique& c = As<CantersOblique>(p);
    EXPECT_EQ(c.CoefficientCount(), o.count);
    EXPECT_NEAR(c.Spin(), o.spin * kDeg, 1e-15);
    // The centre maps to the origin. The rotation's spin -s and the final turn by -s undo each
    // other there: north points along +y but for the skew of the shears.
    const Vector2 centre = At(*p, o.latitude, 7);
    EXPECT_NEAR(centre.x, 0, 1e-15);
    EXPECT_NEAR(centre.y, 0, 1e-15);
    const Vector2 north = At(*p, o.latitude + 1e-6, 7);
    EXPECT_NEAR(std::atan2(-north.x, north.y), 0, 2e-3);
  }
  // The first order's shears scale x' by k = a0/b0 and y' by 1/k: a direction at s from y' turns to
  // atan(k^2 tan s), and then back by s.
  const double k = 0.9991 / 1.0009, s = 30.48 * kDeg;
  const Vector2 north = At(*Order(CantersOblique::kFirst), 50 + 1e-6, 7);
  EXPECT_NEAR(std::atan2(-north.x, north.y), std::atan(k * k * std::tan(s)) - s, 1e-8);
  // An order beyond the table is the fifth.
  const auto beyond = Order(7);
  EXPECT_EQ(At(*beyond, 55, 10), At(*Order(CantersOblique::kFifth), 55, 10));
}

TEST(CantersTest, EqualArea) {
  for (const auto& o : kOrders) {
    SCOPED_TRACE(o.name);
    const auto p = Order(o.order);
    const auto analyzer = p->GetAnalyzer();
    for (double lat = 20.5; lat < 80; lat += 6.5)
      for (double lon = -39.5; lon < 90; lon += 10.5)
        EXPECT_NEAR(analyzer->Area(Spherical(lat * kDeg, lon * kDeg)), 1, 1e-9) << lat << " " << lon;
  }
}

// The first order is the oblique azimuthal step and two scalings: its principal scales at the
// centre are a0/b0 and b0/a0.
TEST(CantersTest, FirstOrderScales) {
  const auto p = Order(CantersOblique::kFirst);
  const Spherical centre(50 * kDeg, 7 * kDeg);
  double xp, xl, yp, yl;
  p->GetAnalyzer()->Partials(centre, xp, xl, yp, yl);
  const double c = std::cos(centre.phi);
  const double frobenius = xp * xp + yp * yp + (xl * xl + yl * yl) / (c * c), det = (xl * yp - xp * yl) / c;
  const double root = std::sqrt(frobenius * frobenius - 4 * det * det);
  const double larger = std::sqrt((frobenius + root) / 2), smaller = det / larger;
  // The differences at the centre, the rotated sphere's pole, keep eight to nine digits.
  EXPECT_NEAR(larger, 1.0009 / 0.9991, 5e-9);
  EXPECT_NEAR(smaller, 0.9991 / 1.0009, 5e-9);
}

TEST(CantersTest, BoxAndOutline) {
  const auto p = Registered("Canters EU");
  const struct {
    double lat, lon;
    bool inside;
  } rows[] = {{20, -40, true},      {80, -40, true},     {80, 90, true},      {20, 90, true},
              {50, 7, true},        {19.999, 7, false},  {80.001, 7, false},  {50, -40.001, false},
              {50, 90.001, false},  {-50, 7, false},     {50, 180, false},    {vrm::Nan, 7, false}};
  for (const auto& r : rows) {
    const Vector2 v = At(*p, r.lat, r.lon);
    EXPECT_EQ(!v.IsNan(), r.inside) << r.lat << " " << r.lon;
    EXPECT_EQ(NoPointAt(v), !r.inside) << r.lat << " " << r.lon;
    EXPECT_EQ(p->InDomain(SphericalCycle(r.lat * kDeg, r.lon * kDeg)), r.inside) << r.lat << " " << r.lon;
  }
  // The outline runs through the corners, anticlockwise from the south-west.
  const auto curves = OutlineCurves(*p);
  ASSERT_EQ(curves.size(), 4u);
  const double corners[4][2] = {{20, -40}, {80, -40}, {80, 90}, {20, 90}};
  for (int i = 0; i < 4; ++i) {
    const Vector2 corner = At(*p, corners[i][0], corners[i][1]);
    EXPECT_LT((curves[i]->F(UnitInterval(0)) - corner).Length(), 1e-12) << i;
    EXPECT_LT((curves[(i + 3) % 4]->F(UnitInterval(1)) - corner).Length(), 1e-12) << i;
  }
  EXPECT_EQ(ClosedOutlineCurves(*p), 4u);
}

// A stored parameter of another type leaves the spin undefined: no point is drawn.
TEST(CantersTest, ParameterOfAnotherType) {
  auto parameters = std::make_shared<ProjectionParameterArray>();
  parameters->push_back(std::make_shared<RealParameterValue>(UTF8String("Polynomial order"), 3.0), true, true);
  const auto p = std::make_shared<CantersOblique>(Sphere(), ProjectionCenter(), ProjectionCenter(), parameters,
                                                  ProjectionTraitsSet::FromBits(8));
  EXPECT_EQ(p->CoefficientCount(), 0u);
  EXPECT_TRUE(NoPointAt(At(*p, 49, 7)));
  EXPECT_TRUE(NoPointAt(At(*p, 60, 20)));
}

TEST(CantersTest, InverseAndClone) {
  for (const auto& o : kOrders) {
    SCOPED_TRACE(o.name);
    const auto p = Order(o.order);
    for (double lat = 22; lat <= 78; lat += 8)
      for (double lon = -38; lon <= 88; lon += 14) {
        const SphericalCycle back = (*p)(At(*p, lat, lon));
        EXPECT_NEAR(back.phi, lat * kDeg, 1e-9) << lat << " " << lon;
        EXPECT_NEAR(back.lambda, lon * kDeg, 1e-9) << lat << " " << lon;
      }
    const auto copy = p->Clone();
    EXPECT_EQ(As<CantersOblique>(copy).CoefficientCount(), o.count);
    EXPECT_EQ(At(*copy, 33, -21), At(*p, 33, -21));
    EXPECT_EQ(At(*copy, 71, 64), At(*p, 71, 64));
  }
}
