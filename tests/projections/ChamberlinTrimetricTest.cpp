// The Chamberlin trimetric projection: its catalogue entry and parametric centre,
// PROJ's chamb up to placement, the triangle and the placement of the default
// anchors, the domain and the outline, the centre search, the circle
// intersections, anchors that give no map, and the spherical map on an ellipsoid.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <typeinfo>
#include <vector>

#include "ChamberlinTrimetric.h"
#include "ProjectionAnalyzer.h"
#include "ProjectionChecks.h"
#include "UserPathSpec.h"

using namespace projection_checks;

namespace {

constexpr double kDeg = vrm::toRadians;
constexpr double kPi = vrm::pi;
const Moduli kSphere(0, 1);

std::shared_ptr<const ProjectionParameterArray> Defaults() {
  return GetProjectionByName(UTF8String("Chamberlin trimetric"))->DefaultAspect()->GetDefaultParameters();
}

std::shared_ptr<ProjectionParameterArray> Anchors(double lat1, double lon1, double lat2, double lon2, double lat3,
                                                  double lon3) {
  auto parameters = std::make_shared<ProjectionParameterArray>();
  const double a[3][2] = {{lat1, lon1}, {lat2, lon2}, {lat3, lon3}};
  for (int i = 0; i < 3; ++i)
    parameters->push_back(std::make_shared<SphericalPointParameterValue>(UTF8String("Anchor point"),
                                                                         SphericalDegrees(a[i][0], a[i][1])),
                          true, true);
  return parameters;
}

std::shared_ptr<ChamberlinTrimetric> Make(std::shared_ptr<const ProjectionParameterArray> parameters,
                                          const std::shared_ptr<const Datum>& datum = Sphere()) {
  return std::make_shared<ChamberlinTrimetric>(datum, ProjectionCenter(), ProjectionCenter(), std::move(parameters),
                                               ProjectionTraitsSet::FromBits(0));
}

const ChamberlinTrimetric& Default() {
  static const std::shared_ptr<ChamberlinTrimetric> p = Make(Defaults());
  return *p;
}

// Points of a 10 degree grid (offset by a quarter degree) within the outline.
std::vector<Spherical> InsideGrid(const ChamberlinTrimetric& p, double margin) {
  std::vector<Spherical> points;
  for (double lat = -89.75; lat < 90; lat += 10)
    for (double lon = -179.75; lon < 180; lon += 10) {
      const Spherical s(lat * kDeg, lon * kDeg);
      if (Distance(p.Centre(), s, kSphere) <= p.OutlineRadius() - margin) points.push_back(s);
    }
  return points;
}

uint32_t ProjectionErrorCode(const std::function<void()>& f) {
  try {
    f();
  } catch (const ProjectionError& e) {
    EXPECT_STREQ(e.what(), "ProjectionError: Projection parameters are not compatible with each other.");
    return e.Code();
  }
  return 99;
}

// A forward transformation x = a lambda^2/2 + b lambda, y = sin phi, whose area scale is a lambda + b.
class Westward : public ForwardTransformation {
 public:
  Westward(double a, double b) : fA(a), fB(b) {}
  Vector2 operator()(const SphericalCycle& p) const override {
    return Vector2(fA * p.lambda * p.lambda / 2 + fB * p.lambda, std::sin(p.phi));
  }

 private:
  double fA, fB;
};

}  // namespace

TEST(ChamberlinTrimetricTest, Catalogue) {
  const ProjectionDescriptorPtr d = GetProjectionByName(UTF8String("Chamberlin trimetric"));
  const ProjectionFactoryPtr f =
      ExpectCatalogueEntry(*d, "Chamberlin trimetric", "Chamberlin trimetric", "", 0, 3);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(d->ProjectionClass()->Name(), UTF8String("Azimuthal"));
  EXPECT_EQ(f->GetAspect()->GetProjectionAspect(), Aspect::ProjectionAspects::Parametric);
  EXPECT_EQ(f->DefaultPolicy(), 1);
  const auto* boundary = dynamic_cast<const SmallCircleUserPathSpec*>(f->DefaultBoundary().get());
  ASSERT_NE(boundary, nullptr);
  EXPECT_EQ(boundary->Center(), SphericalDegrees(0, 0));
  EXPECT_EQ(double(boundary->Radius()), 90);
  const char* titles[] = {"Anchor point 1", "Anchor point 2", "Anchor point 3"};
  const SphericalDegrees anchors[] = {{24 + 25 / 60.0, -19.05}, {24 + 8.8 / 60.0, 59.05}, {-35, 20}};
  for (int i = 0; i < 3; ++i) {
    const auto& a = dynamic_cast<const SphericalPointParameterValue&>(*(*f->GetDefaultParameters())[i]);
    EXPECT_EQ(a.GetTitle(), UTF8String(titles[i]));
    EXPECT_NEAR(a.Get().latitude, anchors[i].latitude, 1e-13);
    EXPECT_NEAR(a.Get().longitude, anchors[i].longitude, 1e-13);
  }
  // The parametric centre and the default centre are the constructed C2 and spin.
  const auto p = Registered("Chamberlin trimetric");
  const ProjectionCenter& derived = As<ChamberlinTrimetric>(p).DerivedCentre();
  EXPECT_EQ(f->ParametricCenter(*f->GetDefaultParameters()), derived);
  EXPECT_EQ(f->DefaultCenter(), derived);
  EXPECT_EQ(p->GetAspectCenter(), derived);
  EXPECT_EQ(double(derived.Phi()), As<ChamberlinTrimetric>(p).Centre().phi);
  const auto copy = p->Clone();
  for (const Spherical& s : InsideGrid(Default(), 0)) EXPECT_EQ((*copy)(SphericalCycle(s)), (*p)(SphericalCycle(s)));
}

// PROJ places the triangle otherwise; the distances between images do not depend on that.
TEST(ChamberlinTrimetricTest, AgainstProj) {
  const ProjOperation proj(
      "+proj=chamb +lat_1=24.41666666666667 +lon_1=-19.05 +lat_2=24.14666666666667 +lon_2=59.05 +lat_3=-35 "
      "+lon_3=20 +R=1");
  ASSERT_TRUE(proj.Valid());
  const ChamberlinTrimetric& p = Default();
  const std::vector<Spherical> points = InsideGrid(p, 0);
  ASSERT_GT(points.size(), 300u);
  std::vector<Vector2> ours, theirs;
  for (const Spherical& s : points) {
    ours.push_back(p(SphericalCycle(s)));
    theirs.push_back(proj.Forward(s.phi, s.lambda));
  }
  double worst = 0;
  for (std::size_t i = 0; i < points.size(); ++i)
    for (std::size_t j = i + 1; j < points.size(); ++j)
      worst = std::fmax(worst, std::fabs((ours[i] - ours[j]).Length() - (theirs[i] - theirs[j]).Length()));
  EXPECT_LT(worst, 1e-9);
}

TEST(ChamberlinTrimetricTest, TriangleAndPlacement) {
  const ChamberlinTrimetric& p = Default();
  EXPECT_EQ(p.Vertex(0), Vector2(0, 0));
  EXPECT_NEAR(p.Vertex(1).x, 1.223420, 1e-6);
  EXPECT_EQ(p.Vertex(1).y, 0);
  EXPECT_NEAR(p.Vertex(2).x, 0.615635, 1e-6);
  EXPECT_NEAR(p.Vertex(2).y, -1.055113, 1e-6);
  // Each anchor on its vertex.
  for (int i = 0; i < 3; ++i) {
    const Vector2 image = p(SphericalCycle(p.Anchor(i))), vertex = p.Placed(p.Vertex(i));
    EXPECT_LT((image - vertex).Length(), 1e-12) << i;
  }
  // C2 at the origin, north of it along +y.
  const Vector2 centre = p(SphericalCycle(p.Centre()));
  EXPECT_NEAR(centre.x, 0, 1e-15);
  EXPECT_NEAR(centre.y, 0, 1e-15);
  const Vector2 north = p(SphericalCycle(p.Centre().phi + 1e-6, p.Centre().lambda));
  EXPECT_NEAR(north.x / north.y, 0, 1e-9);
  EXPECT_GT(north.y, 0);
  EXPECT_EQ(p.OutlineRadius(), 0.9 * (2 * kPi / 3));
  EXPECT_NEAR(p.OutlineRadius(), 108 * kDeg, 1e-15);
}

TEST(ChamberlinTrimetricTest, DomainAndOutline) {
  const ChamberlinTrimetric& p = Default();
  const double r = p.OutlineRadius();
  for (const double azimuth : {0.0, 1.0, 2.5, -2.0}) {
    const auto at = [&](double d) {
      return SphericalCycle(CoordinateAt(p.Centre(), EllipsoidalUnits(d), vrm::Radians(azimuth), kSphere), 0);
    };
    EXPECT_FALSE(NoPointAt(p(at(r + 1e-9 - 1e-12)))) << azimuth;
    EXPECT_TRUE(p.InDomain(at(r + 1e-9 - 1e-12))) << azimuth;
    EXPECT_TRUE(NoPointAt(p(at(r + 1e-8)))) << azimuth;
    EXPECT_FALSE(p.InDomain(at(r + 1e-8))) << azimuth;
  }
  EXPECT_TRUE(NoPointAt(p(SphericalCycle(vrm::Nan, 0))));
  // About the limit, in steps of rounding and wider, the test is the distance's own.
  const auto fromCentre = NewGeodesicsFromOrigin(p.Centre(), kSphere);
  int inside = 0, outside = 0;
  for (int a = 0; a < 360; ++a)
    for (const double step : {1e-16, 1e-12, 1e-10, 1e-9})
      for (int k = -4; k <= 4; ++k) {
        const Spherical s = CoordinateAt(p.Centre(), EllipsoidalUnits(r + 1e-9 + k * step), vrm::Radians(a * kDeg),
                                         kSphere);
        const bool expected = fromCentre->Distance(s) <= r + 1e-9;
        ASSERT_EQ(p.InDomain(SphericalCycle(s, 0)), expected) << a << " " << k << " " << step;
        ++(expected ? inside : outside);
      }
  EXPECT_GT(inside, 1000);
  EXPECT_GT(outside, 1000);
  // The outline: the circle of radius R, clockwise from north; it closes.
  const auto curves = OutlineCurves(p);
  ASSERT_EQ(curves.size(), 1u);
  const Vector2 top = curves[0]->F(UnitInterval(0)), quarter = curves[0]->F(UnitInterval(0.25));
  EXPECT_LT((top - p(SphericalCycle(CoordinateAt(p.Centre(), EllipsoidalUnits(r), vrm::Radians(0), kSphere)))).Length(),
            1e-15);
  EXPECT_GT(top.y, 0);
  EXPECT_GT(quarter.x, 0);
  EXPECT_EQ(ClosedOutlineCurves(p), 1u);
}

// The clone's outline traces the clone, not the projection it was copied from.
TEST(ChamberlinTrimetricTest, CloneOutlineOutlivesTheSource) {
  std::shared_ptr<IProjection> source = Make(Defaults());
  const std::shared_ptr<IProjection> clone = source->Clone();
  std::vector<Vector2> expected;
  for (int i = 0; i <= 8; ++i) expected.push_back(OutlineCurves(*source)[0]->F(UnitInterval(i / 8.0)));
  source.reset();
  const auto curves = OutlineCurves(*clone);
  ASSERT_EQ(curves.size(), 1u);
  for (int i = 0; i <= 8; ++i) EXPECT_EQ(curves[0]->F(UnitInterval(i / 8.0)), expected[i]) << i;
}

TEST(ChamberlinTrimetricTest, SeekStart) {
  // At or below 0.01 2^-8 the search does not start.
  const struct {
    double scale;
    bool moves;
  } rows[] = {{3.9e-5, false}, {1e-6, false}, {0, false}, {-3.9e-5, false}, {vrm::Nan, false}, {3.92e-5, true}};
  for (const auto& r : rows) {
    const Westward f(0, r.scale);
    const auto analyzer = NewProjectionAnalyzer(f, 0);
    Spherical p(0.2, 0.3);
    SeekStart(p, DistortionMap::Type::Areal, *analyzer);
    EXPECT_EQ(p != Spherical(0.2, 0.3), r.moves) << r.scale;
  }
  // A measure that falls westward without end: 101 moves of 0.01 along the equator.
  const Westward f(1, 10);
  const auto analyzer = NewProjectionAnalyzer(f, 0);
  Spherical p(0, 0.3);
  SeekStart(p, DistortionMap::Type::Areal, *analyzer);
  EXPECT_NEAR(p.phi, 0, 1e-12);
  EXPECT_NEAR(p.lambda, 0.3 - 1.01, 1e-12);
}

// The intersections of two circles: the axis-parallel cases, the general one, and no intersection.
TEST(ChamberlinTrimetricTest, SolveP3) {
  const struct {
    Vector2 p, q;
    double r1, r2;
    Vector2 first, second;
  } rows[] = {
      {{0, 0}, {2, 0}, std::sqrt(2.0), std::sqrt(2.0), {1, 1}, {1, -1}},
      {{0, 0}, {0, 2}, std::sqrt(2.0), std::sqrt(2.0), {1, 1}, {-1, 1}},
      {{0, 0}, {3, 4}, 3, 4, {3, 0}, {-0.84, 2.88}},
      // Apart: the tangent point in the axis-parallel cases.
      {{0, 0}, {5, 0}, 1, 1, {2.5, 0}, {2.5, 0}},
  };
  for (const auto& r : rows) {
    Vector2 first, second;
    SolveP3(r.p, r.q, r.r1, r.r2, first, second);
    EXPECT_LT((first - r.first).Length(), 1e-12) << r.q.x << " " << r.q.y;
    EXPECT_LT((second - r.second).Length(), 1e-12) << r.q.x << " " << r.q.y;
  }
  Vector2 first, second;
  SolveP3(Vector2(0, 0), Vector2(3, 4), 1, 1, first, second);
  EXPECT_TRUE(first.IsNan() && second.IsNan());
  SolveP3(Vector2(1, 2), Vector2(1, 2), 1, 1, first, second);
  EXPECT_TRUE(first.IsNan() && second.IsNan());
}

// Anchors about the pole: the centre is there, and north is found from a probe south of it.
TEST(ChamberlinTrimetricTest, CentreBesideThePole) {
  const auto p = Make(Anchors(30, 0, 30, 120, 30, -120));
  EXPECT_LT(vrm::piHalf - p->Centre().phi, 1e-4);
  // The probe south of the centre lies along -y, so the pole, due north, lies above it.
  const Vector2 pole = (*p)(SphericalCycle(vrm::piHalf, 0)),
                south = (*p)(SphericalCycle(p->Centre().phi - 1e-4, p->Centre().lambda));
  EXPECT_NEAR(south.x / south.y, 0, 1e-9);
  EXPECT_LT(south.y, 0);
  EXPECT_GT(pole.y, 0);
}

// Coincident anchors, and anchors whose centroid is undefined, give no map: construction fails.
TEST(ChamberlinTrimetricTest, AnchorsWithoutAMap) {
  for (const auto& parameters : {Anchors(10, 20, 10, 20, -30, 40), Anchors(10, 20, -30, 40, 10, 20),
                                 Anchors(0, 0, 0, 120, 0, -120), Anchors(vrm::Nan, 0, 10, 20, -30, 40)}) {
    EXPECT_EQ(ProjectionErrorCode([&] { Make(parameters); }), 2u);
    EXPECT_EQ(ProjectionErrorCode([&] { ChamberlinCenter()(*parameters); }), 2u);
  }
  auto wrong = Anchors(10, 20, 30, 40, -30, 40);
  (*wrong)[2] = std::make_shared<RealParameterValue>(UTF8String("Anchor point 3"), 1.0);
  EXPECT_THROW(Make(wrong), std::bad_cast);
  EXPECT_THROW(SphericalCentroid(*wrong), std::bad_cast);
  EXPECT_THROW(Make(std::make_shared<ProjectionParameterArray>()), std::bad_cast);
}

// The datum's eccentricity moves the centre through the distortion analyzer alone: the triangle
// and so the distances between images stay those of the sphere.
TEST(ChamberlinTrimetricTest, EllipsoidMovesOnlyTheCentre) {
  const auto wgs84 = std::make_shared<const Datum>(DefaultEllipsoidalDatum());
  const auto e = Make(Defaults(), wgs84);
  const ChamberlinTrimetric& s = Default();
  EXPECT_GT(Distance(e->Centre(), s.Centre(), kSphere), 1e-6);
  EXPECT_EQ(e->DerivedCentre(), ChamberlinCenter(wgs84->ESquared())(*Defaults()));
  EXPECT_EQ(e->ESquared(), wgs84->ESquared());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(e->Vertex(i), s.Vertex(i));
  const std::vector<Spherical> points = InsideGrid(s, 0.2);
  for (std::size_t i = 0; i + 1 < points.size(); i += 7) {
    const SphericalCycle a(points[i]), b(points[i + 1]);
    EXPECT_NEAR(((*e)(a) - (*e)(b)).Length(), (s(a) - s(b)).Length(), 1e-12);
  }
}

TEST(ChamberlinTrimetricTest, NumericalInverse) {
  const ChamberlinTrimetric& p = Default();
  for (const Spherical& s : InsideGrid(p, 0.05)) {
    if (std::fabs(s.phi) > 80 * kDeg) continue;
    const SphericalCycle back = p(p(SphericalCycle(s)));
    EXPECT_NEAR(back.phi, s.phi, 1e-9) << s.phi << " " << s.lambda;
    EXPECT_NEAR(std::remainder(back.lambda - s.lambda, 2 * kPi), 0, 1e-9) << s.phi << " " << s.lambda;
  }
}
