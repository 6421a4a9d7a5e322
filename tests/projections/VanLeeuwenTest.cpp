// The van Leeuwen equal-area tetrahedron: its catalogue entries and registration
// order, the sample images, the net's corners and face centres, equal area, the
// cut meridians, the presets' refusals and the numerical inverse.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "PolyhedronChecks.h"
#include "ProjectionChecks.h"
#include "SnyderPolyhedra.h"
#include "VanLeeuwen.h"

using namespace projection_checks;
using namespace polyhedron_checks;

namespace {

constexpr double kDeg = M_PI / 180;
const double kRPrime = std::sqrt(M_PI / (3 * std::sqrt(3.0)));
const double kR3 = std::sqrt(3.0);
// The latitude of the central face's vertices.
const double kVertexLatitude = std::asin(1.0 / 3);

ProjectionRegistry& Family() {
  static ProjectionRegistry registry(VanLeeuwenMakers());
  return registry;
}

const IProjectionDescriptor& Named(const char* name) { return *Family().GetProjectionByName(UTF8String(name)); }

// The base's defaults with Variant picking `choice`.
std::shared_ptr<ProjectionParameterArray> WithVariant(uint16_t choice) {
  auto parameters = Named("van Leeuwen").DefaultAspect()->GetDefaultParameters()->Clone();
  auto value = std::dynamic_pointer_cast<EnumerationParameterValue>((*parameters)[0]->Clone());
  value->Pick(choice);
  (*parameters)[0] = value;
  return parameters;
}

std::shared_ptr<IProjection> Variant(uint16_t choice) { return OnSphere(Named("van Leeuwen"), WithVariant(choice)); }

const char* const kVariants[] = {"small circle", "great circle", "Snyder"};

uint32_t FactoryCode(const std::function<void()>& f) {
  try {
    f();
  } catch (const ProjectionFactoryError& e) {
    return e.Code();
  }
  return 99;
}

// The tetrahedron in the input frame: the central face around the north pole, the
// fourth vertex at the south pole. Its edges hold the cut meridians.
FaceList Tetrahedron() {
  auto at = [](double phi, double lambda) { return Vector3(Spherical(phi, lambda)); };
  const Vector3 a = at(kVertexLatitude, -60 * kDeg), b = at(kVertexLatitude, 60 * kDeg), c = at(kVertexLatitude, M_PI),
                s = at(-M_PI / 2, 0);
  return {{a, b, c}, {a, b, s}, {b, c, s}, {c, a, s}};
}

}  // namespace

// ---- catalogue ----

TEST(VanLeeuwenTest, Catalogue) {
  std::vector<ProjectionDescriptorPtr> all;
  Family().GetAllProjectionDescriptors(all);
  std::vector<std::string> order;
  for (const auto& d : all) order.push_back(d->FullName().c_str());
  EXPECT_EQ(order,
            (std::vector<std::string>{"van Leeuwen", "Snyder equal-area tetrahedron",
                                      "small circle equal-area tetrahedron", "great circle equal-area tetrahedron"}));

  const IProjectionDescriptor& base = Named("van Leeuwen");
  const ProjectionFactoryPtr f = ExpectCatalogueEntry(base, "van Leeuwen", "van Leeuwen", "", 8, 1);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(base.ProjectionClass()->Name(), UTF8String("Miscellaneous"));
  EXPECT_EQ(f->GetAspect()->GetProjectionAspect(), Aspect::ProjectionAspects::Polar);
  EXPECT_EQ(f->DefaultCenter(), ProjectionCenter(vrm::DegreesLatitude(90), vrm::DegreesLongitude(0), vrm::Degrees(0)));
  EXPECT_EQ(f->GetMoniker(0), UTF8String("van Leeuwen"));
  const auto& variant = dynamic_cast<const EnumerationParameterValue&>(*(*f->GetDefaultParameters())[0]);
  EXPECT_EQ(variant.GetTitle(), UTF8String("Variant"));
  ASSERT_EQ(variant.Count(), 3);
  for (uint16_t i = 0; i < 3; ++i) EXPECT_EQ(variant.GetChoiceName(i), UTF8String(kVariants[i]));
  EXPECT_EQ(variant.Get(), 1);
  EXPECT_TRUE(f->GetDefaultParameters()->Visible(0));
  EXPECT_EQ(As<VanLeeuwenPolar>(OnSphere(base)).GetVariant(), VanLeeuwenPolar::kGreatCircle);

  const struct {
    const char* full;
    const char* menu;
    uint16_t variant;
  } presets[] = {{"Snyder equal-area tetrahedron", "Snyder tetrahedron", 2},
                 {"small circle equal-area tetrahedron", "small circle equal-area tetrahedron", 0},
                 {"great circle equal-area tetrahedron", "great circle equal-area tetrahedron", 1}};
  for (const auto& p : presets) {
    SCOPED_TRACE(p.full);
    const IProjectionDescriptor& d = Named(p.full);
    const ProjectionFactoryPtr pf = ExpectCatalogueEntry(d, p.full, p.menu, "", 8, 1);
    ASSERT_NE(pf, nullptr);
    EXPECT_EQ(d.ParentName(), UTF8String("van Leeuwen"));
    EXPECT_EQ(pf->GetMoniker(0), UTF8String(p.full));
    EXPECT_EQ(pf->GetMenuMoniker(0), UTF8String(p.menu));
    EXPECT_EQ(pf->GetAspect()->GetProjectionAspect(), Aspect::ProjectionAspects::Polar);
    // Every parameter is fixed, so the stored defaults hide the Variant.
    EXPECT_FALSE(pf->GetDefaultParameters()->Visible(0));
    EXPECT_EQ(dynamic_cast<const EnumerationParameterValue&>(*(*pf->GetDefaultParameters())[0]).Get(), p.variant);
    EXPECT_EQ(As<VanLeeuwenPolar>(OnSphere(d)).GetVariant(), p.variant);
    // The presets share the base's default aspect no more: the base keeps its Variant.
    EXPECT_EQ(dynamic_cast<const EnumerationParameterValue&>(*(*f->GetDefaultParameters())[0]).Get(), 1);
  }
}

TEST(VanLeeuwenTest, PresetsRefuseOtherSettings) {
  for (const char* name : {"Snyder equal-area tetrahedron", "small circle equal-area tetrahedron",
                           "great circle equal-area tetrahedron"}) {
    SCOPED_TRACE(name);
    const ProjectionFactoryPtr f = Named(name).DefaultAspect();
    const ProjectionCenter pole = f->DefaultCenter();
    const auto mine = f->GetDefaultParameters();
    const uint16_t picked = dynamic_cast<const EnumerationParameterValue&>(*(*mine)[0]).Get();
    const auto other = WithVariant((picked + 1) % 3);
    EXPECT_EQ(FactoryCode([&] { f->New(Sphere(), pole, pole, other); }), 5u);
    EXPECT_EQ(FactoryCode([&] { f->New(std::make_shared<const Datum>(DefaultEllipsoidalDatum()), pole, pole, mine); }),
              6u);
    const ProjectionCenter oblique(vrm::DegreesLatitude(45), vrm::DegreesLongitude(0), vrm::Degrees(0));
    EXPECT_EQ(FactoryCode([&] { f->New(Sphere(), oblique, oblique, mine); }), 7u);
    // Only the central meridian may move.
    const ProjectionCenter moved(vrm::DegreesLatitude(90), vrm::DegreesLongitude(30), vrm::Degrees(0));
    EXPECT_EQ(FactoryCode([&] { f->New(Sphere(), moved, moved, mine); }), 99u);
  }
}

// A stored choice beyond the three cannot be drawn.
TEST(VanLeeuwenTest, UnknownStoredVariant) {
  auto value = std::make_shared<EnumerationParameterValue>(UTF8String("Variant"));
  for (const char* name : {"small circle", "great circle", "Snyder", "other"}) *value += UTF8String(name);
  value->Pick(3);
  auto parameters = std::make_shared<ProjectionParameterArray>();
  parameters->push_back(value, true, true);
  EXPECT_EQ(FactoryCode([&] { OnSphere(Named("van Leeuwen"), parameters); }), 5u);
}

// ---- the map ----

TEST(VanLeeuwenTest, SampleImages) {
  const struct {
    uint16_t variant;
    double y45, y0;
  } rows[] = {{0, -0.653966, -1.252361}, {1, -0.646712, -1.261870}, {2, -0.647289, -1.269093}};
  for (const auto& r : rows) {
    SCOPED_TRACE(kVariants[r.variant]);
    const auto p = Variant(r.variant);
    const Vector2 a = At(*p, 45, 0), b = At(*p, 0, 0);
    EXPECT_NEAR(a.x, 0, 1e-6);
    EXPECT_NEAR(a.y, r.y45, 1e-6);
    EXPECT_NEAR(b.x, 0, 1e-6);
    EXPECT_NEAR(b.y, r.y0, 1e-6);
  }
}

TEST(VanLeeuwenTest, CornersAndCentres) {
  for (uint16_t variant = 0; variant < 3; ++variant) {
    SCOPED_TRACE(kVariants[variant]);
    const auto p = Variant(variant);
    EXPECT_NEAR(As<VanLeeuwenPolar>(p).Scale(), kRPrime, 1e-15);
    const struct {
      double phi, lambda;
      Vector2 image;
      double tolerance;
    } rows[] = {
        // The central face's vertices; the top one is the pole of the face frame, where
        // the rotation's arcsine keeps half the digits.
        {kVertexLatitude, M_PI, {0, 2 * kRPrime}, 5e-8},
        {kVertexLatitude, 60 * kDeg, {kR3 * kRPrime, -kRPrime}, 1e-9},
        {kVertexLatitude, -60 * kDeg, {-kR3 * kRPrime, -kRPrime}, 1e-9},
        // The face centres; the small circle construction meets 0/0 exactly there.
        {M_PI / 2, 0, {0, 0}, 1e-12},
        {M_PI / 2, 1.3, {0, 0}, 1e-12},
        {-kVertexLatitude, 0, {0, -2 * kRPrime}, 1e-12},
        {-kVertexLatitude, 120 * kDeg, {kR3 * kRPrime, kRPrime}, 1e-12},
        {-kVertexLatitude, -120 * kDeg, {-kR3 * kRPrime, kRPrime}, 1e-12},
        // The south pole, approached at three longitudes, on the net's three corners.
        {-89.9999 * kDeg, 0, {0, -4 * kRPrime}, 1e-5},
        {-89.9999 * kDeg, -120 * kDeg, {-2 * kR3 * kRPrime, 2 * kRPrime}, 1e-5},
        {-89.9999 * kDeg, 120 * kDeg, {2 * kR3 * kRPrime, 2 * kRPrime}, 1e-5},
    };
    for (const auto& r : rows) {
      const Vector2 v = (*p)(SphericalCycle(r.phi, r.lambda));
      EXPECT_NEAR(v.x, r.image.x, r.tolerance) << r.phi << " " << r.lambda;
      EXPECT_NEAR(v.y, r.image.y, r.tolerance) << r.phi << " " << r.lambda;
    }
  }
}

TEST(VanLeeuwenTest, CutMeridians) {
  for (uint16_t variant = 0; variant < 3; ++variant) {
    SCOPED_TRACE(kVariants[variant]);
    const auto p = Variant(variant);
    for (double lat : {-80.0, -55.0, -30.0, 0.0, 15.0}) {
      // 180 degrees on the right half of the top edge, -180 on the left half.
      const Vector2 east = At(*p, lat, 180), west = At(*p, lat, -180);
      EXPECT_NEAR(east.y, 2 * kRPrime, 1e-9) << lat;
      EXPECT_NEAR(west.y, 2 * kRPrime, 1e-9) << lat;
      EXPECT_GT(east.x, 0) << lat;
      EXPECT_LT(west.x, 0) << lat;
      EXPECT_NEAR(east.x, -west.x, 1e-9) << lat;
      // The cuts at +-60 degrees divide likewise; just beside them the map is continuous.
      const Vector2 cut = At(*p, lat, 60), beside = (*p)(SphericalCycle(lat * kDeg, 60 * kDeg + 1e-12));
      EXPECT_LT((cut - beside).Length(), 1e-9) << lat;
    }
    // The cut itself is continuous with the meridians beside it and x grows with latitude along it
    // (the great circle's ratio is 0/0 where one of its circles meets the cut, at (-69, -180)).
    double before = -vrm::Infinity;
    for (double lat = -72; lat <= -66; lat += 0.25) {
      const Vector2 west = At(*p, lat, -180), beside = At(*p, lat, -179.9999999);
      EXPECT_LT((west - beside).Length(), 1e-8) << lat;
      EXPECT_LT(before, west.x) << lat;
      before = west.x;
      const SphericalCycle back = (*p)(west);
      EXPECT_NEAR(back.phi, lat * kDeg, 1e-9) << lat;
    }
    // A longitude outside [-180, 180] is wrapped.
    const Vector2 wrapped = At(*p, 20, 370), plain = At(*p, 20, 10);
    EXPECT_NEAR(wrapped.x, plain.x, 1e-12);
    EXPECT_NEAR(wrapped.y, plain.y, 1e-12);
    EXPECT_TRUE(NoPointAt(At(*p, 90.0001, 0)));
    EXPECT_TRUE(NoPointAt(At(*p, vrm::Nan, 0)));
  }
}

TEST(VanLeeuwenTest, EqualArea) {
  for (uint16_t variant = 0; variant < 3; ++variant) {
    SCOPED_TRACE(kVariants[variant]);
    const auto p = Variant(variant);
    const auto analyzer = p->GetAnalyzer();
    int tested = 0;
    for (double lat = -86.3; lat < 87; lat += 6.1)
      for (double lon = -178.7; lon < 180; lon += 8.9) {
        const Spherical s(lat * kDeg, lon * kDeg);
        if (DistanceToFolds(Tetrahedron(), Vector3(s)) < 0.5 * kDeg) continue;
        ++tested;
        EXPECT_NEAR(analyzer->Area(s), 1, 1e-9) << lat << " " << lon;
      }
    EXPECT_GT(tested, 400);
    // The net: (0, -4 R'), (-2 sqrt 3 R', 2 R'), (2 sqrt 3 R', 2 R'), clockwise, of area 4 pi.
    const std::vector<Vector2> corners = OutlinePoints(p->GetBounds());
    ASSERT_EQ(corners.size(), 3u);
    EXPECT_NEAR(corners[0].y, -3.110240603112428, 1e-15);
    EXPECT_NEAR(corners[1].x, -2.6935473741771965, 1e-15);
    EXPECT_NEAR(corners[2].y, 1.555120301556214, 1e-15);
    EXPECT_NEAR(-ShoelaceArea(corners), 4 * M_PI, 1e-12);
    EXPECT_EQ(ClosedOutlineCurves(*p), 3u);
  }
}

TEST(VanLeeuwenTest, NumericalInverse) {
  for (uint16_t variant = 0; variant < 3; ++variant) {
    SCOPED_TRACE(kVariants[variant]);
    const auto p = Variant(variant);
    RoundTripGrid(*p, 1e-9);
    const auto copy = p->Clone();
    EXPECT_EQ(At(*copy, 33, -71), At(*p, 33, -71));
  }
}

// The Snyder construction and the library's Snyder tetrahedron are two ways to
// one map: the same net, the same equal-area face formula.
TEST(VanLeeuwenTest, SnyderVariantIsSnyderTetrahedron) {
  const auto p = Variant(VanLeeuwenPolar::kSnyder);
  const SnyderTetrahedron snyder(Sphere(), ProjectionCenter(), ProjectionCenter(),
                                 std::make_shared<ProjectionParameterArray>(), ProjectionTraitsSet::FromBits(8));
  for (double lat = -85.1; lat < 90; lat += 7.3)
    for (double lon = -177.3; lon < 180; lon += 11.9) {
      const Vector2 a = At(*p, lat, lon), b = At(snyder, lat, lon);
      EXPECT_LT((a - b).Length(), 1e-9) << lat << " " << lon;
    }
}
