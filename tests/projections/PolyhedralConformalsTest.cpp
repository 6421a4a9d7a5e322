// The polyhedral conformal family: its registration table, the polyhedron
// conformal face with its filter, conformality of the five face maps, Adams world
// in a hexagon and Cox world in a triangle, and their numerical inverses.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "IPersistable.h"
#include "MessageOf.h"
#include "PersistIOStream.h"
#include "PolyhedralConformals.h"
#include "Polyhedra.h"
#include "ProjectionAnalyzer.h"
#include "ProjectionChecks.h"
#include "UserPathSpec.h"

using namespace projection_checks;
using namespace schwarz;

namespace {

// Checks map projections in three ways: against pinned coordinates, against seams and symmetries,
// and by mapping points forward and back. Most tests fetch a descriptor by name from one shared
// registry, instantiate it through OnSphere and sample it in degrees with At, or in radians with a
// SphericalCycle. The face projection also takes a solid and a face number, which FaceParameters
// sets in clones so that the shared defaults stay as they are. Outlines are compared by the start
// of each curve, so the order and direction of the corners count as well as their places.
constexpr double kDeg = M_PI / 180;

// Built on first use and then shared by the tests. It is separate from the process-wide registry,
// which RegistrationTableRows queries through the free GetProjectionByName.
ProjectionRegistry& Family() {
  static ProjectionRegistry registry(PolyhedralConformalMakers());
  return registry;
}

// The name has to be one that the family's registry holds, because the lookup's result is
// dereferenced at once.
const IProjectionDescriptor& Named(const char* name) { return *Family().GetProjectionByName(UTF8String(name)); }

// The polyhedron conformal face's defaults with the solid and face given.
std::shared_ptr<ProjectionParameterArray> FaceParameters(uint16_t solid, uint32_t face) {
  // The array is cloned, and so is each entry before it changes. Writing to an entry that still
  // belonged to the descriptor would alter the defaults for later tests; Defaults, for one,
  // expects the dodecahedron and face 0.
  auto parameters = Named("polyhedron conformal face").DefaultAspect()->GetDefaultParameters()->Clone();
  auto choice = std::dynamic_pointer_cast<EnumerationParameterValue>((*parameters)[0]->Clone());
  // Entry 0 is the solid and entry 1 the face. Pick takes the index in the choice list, from 0 for
  // the tetrahedron to 4 for the icosahedron.
  choice->Pick(solid);
  (*parameters)[0] = choice;
  auto number = std::dynamic_pointer_cast<WholeParameterValue>((*parameters)[1]->Clone());
  number->Set(face);
  (*parameters)[1] = number;
  return parameters;
}

// Throws ProjectionError for a number from 0 to 19 that the solid has no face for, such as 6 on
// the cube. The number 20 does not get that far, as the parameter's filter replaces it with 0.
std::shared_ptr<IProjection> FaceOf(uint16_t solid, uint32_t face) {
  return OnSphere(Named("polyhedron conformal face"), FaceParameters(solid, face));
}

// Indexed by solid, in the order of the enumeration's choices. The valid face numbers of solid s
// run from 0 to kFaceCounts[s] - 1.
const unsigned kFaceCounts[kSolids] = {4, 6, 8, 12, 20};

// The tolerance applies to each coordinate separately. A NaN coordinate fails, so a point that is
// off the map cannot pass by accident, and a tolerance of 0 demands equal values.
void ExpectPoint(const Vector2& v, const Vector2& expected, double tolerance, const std::string& what) {
  EXPECT_NEAR(v.x, expected.x, tolerance) << what;
  EXPECT_NEAR(v.y, expected.y, tolerance) << what;
}

// The start of each curve of the outline.
std::vector<Vector2> OutlineCorners(const IProjection& p) {
  std::vector<Vector2> corners;
  for (const auto& c : OutlineCurves(p)) corners.push_back(c->F(UnitInterval(0)));
  return corners;
}

// The same corners listed from another starting corner, or anticlockwise, fail. The size assertion
// guards the indexing below; when it fails it leaves only this helper, and the calling test goes
// on.
void ExpectCorners(const IProjection& p, const std::vector<Vector2>& expected, double tolerance) {
  const std::vector<Vector2> corners = OutlineCorners(p);
  ASSERT_EQ(corners.size(), expected.size());
  EXPECT_EQ(ClosedOutlineCurves(p), expected.size());
  for (std::size_t i = 0; i < corners.size(); ++i)
    ExpectPoint(corners[i], expected[i], tolerance, "corner " + std::to_string(i));
}

// Angles run anticlockwise from the x axis, so a clockwise outline has falling angles: 18, -54,
// -126, then -198, which is written as 162.
Vector2 Polar(double radius, double degrees) {
  return Vector2(radius * std::cos(degrees * kDeg), radius * std::sin(degrees * kDeg));
}

// The face frame's point (latitude, longitude) back in geographic coordinates.
Spherical FromFaceFrame(const Matrix33& m, double phi, double lambda) {
  // t is the transpose of m, which for a rotation is its inverse. With the vector on the left, the
  // frame's pole (0, 0, 1) becomes (m[2], m[5], m[8]), the third column of m, which is the face
  // centre.
  const Matrix33 t(m[0], m[3], m[6], m[1], m[4], m[7], m[2], m[5], m[8]);
  return Spherical(Vector3(Spherical(phi, lambda)) * t);
}

// A result of 99 means that f returned without throwing. Exceptions of other types are not caught
// here, so they fail the test instead of being taken for a code.
uint32_t ErrorCode(const std::function<void()>& f) {
  try {
    f();
  } catch (const ProjectionError& e) {
    return e.Code();
  }
  return 99;
}

}  // namespace

// ---- the family file ----

TEST(PolyhedralConformalsTest, RegistrationTableRows) {
  std::vector<ProjectionDescriptorPtr> made;
  Family().GetAllProjectionDescriptors(made);
  // Rows are matched to descriptors by position, so they must stand in the order in which the
  // registry lists them. Angles are in degrees.
  const struct {
    CatalogueRow row;
    Aspect::ProjectionAspects kind;
    double latitude, longitude, spin;
    const char* moniker;
    const char* menuMoniker;
  } rows[] = {
      {{nullptr, "Adams world in a hexagon", "world in a hexagon", "Adams", 4, 0},
       Aspect::ProjectionAspects::Equatorial, 0, 0, 0, "Adams world in a hexagon", "conformal hexagon"},
      {{nullptr, "Cox world in a triangle", "Cox world in a triangle", "", 4, 0},
       Aspect::ProjectionAspects::Equatorial, 0, 0, 0, "Cox world in a triangle", "conformal triangle"},
      {{nullptr, "Cahill conformal butterfly", "Cahill conformal butterfly", "", 4, 0},
       Aspect::ProjectionAspects::Equatorial, 0, 157.5, 0, "Cahill conformal butterfly", "Cahill conformal butterfly"},
      {{nullptr, "polyhedron conformal face", "polyhedron conformal face", "", 4, 2},
       Aspect::ProjectionAspects::Polar, 90, 0, 0, "polyhedron conformal face", "polyhedron conformal face"},
      {{nullptr, "chaise lounge conformal", "chaise lounge conformal", "", 4, 0},
       Aspect::ProjectionAspects::Polar, 56, -100, 90, "chaise lounge conformal", "chaise lounge conformal"},
      {{nullptr, "dymaxion-like conformal", "dymaxion-like conformal", "", 4, 0},
       Aspect::ProjectionAspects::Polar, 60.5, -76, 166, "dymaxion-like conformal", "dymaxion-like conformal"},
      {{nullptr, "Cahill-Concialdi bat", "Cahill-Concialdi", "", 4, 0},
       Aspect::ProjectionAspects::Polar, 90, 0, 0, "Cahill-Concialdi bat", "Cahill-Concialdi"},
  };
  // Must stop the test on a mismatch, since the loop uses the same index for both lists.
  ASSERT_EQ(made.size(), std::size(rows));
  for (std::size_t i = 0; i < made.size(); ++i) {
    const auto& r = rows[i];
    SCOPED_TRACE(r.row.full);
    const ProjectionFactoryPtr f = ExpectCatalogueEntry(*made[i], r.row.full, r.row.menu, r.row.family, r.row.traits,
                                                        r.row.parameters);
    ASSERT_TRUE(f);
    EXPECT_EQ(made[i]->ProjectionClass()->Name(), NewMiscellaneous()->Name());
    EXPECT_EQ(f->GetAspect()->GetProjectionAspect(), r.kind);
    EXPECT_EQ(f->GetAspect()->GetAspectDatum()->Kind(), DatumModels::Spherical);
    EXPECT_EQ(f->DefaultPolicy(), 0u);
    EXPECT_TRUE(dynamic_cast<const GlobalUserPathSpec*>(f->DefaultBoundary().get()));
    // The comparison is exact, so 90 degrees is checked against the constant piHalf and not
    // against a product that could round differently.
    EXPECT_EQ(f->DefaultCenter().Phi(), r.latitude == 90 ? vrm::piHalf : r.latitude * vrm::toRadians);
    EXPECT_EQ(f->DefaultCenter().Lambda(), r.longitude * vrm::toRadians);
    EXPECT_EQ(f->DefaultCenter().Spin(), r.spin * vrm::toRadians);
    EXPECT_EQ(f->GetMoniker(0), UTF8String(r.moniker));
    EXPECT_EQ(f->GetMenuMoniker(0), UTF8String(r.menuMoniker));
    // Conformal only: no analytic inverse, and a clone draws the same outline.
    const auto p = OnSphere(*made[i]);
    EXPECT_TRUE(p->IsConformal());
    EXPECT_FALSE(p->IsAuthalic());
    const auto copy = p->Clone();
    EXPECT_EQ(OutlineCorners(*copy).size(), OutlineCorners(*p).size());
    const auto a = OutlineCorners(*p), b = OutlineCorners(*copy);
    // The size check above does not end the test, so the loop stops at the shorter list to stay
    // within both.
    for (std::size_t k = 0; k < a.size() && k < b.size(); ++k) {
      EXPECT_EQ(a[k].x, b[k].x);
      EXPECT_EQ(a[k].y, b[k].y);
    }
    // The process-wide registry has them too.
    EXPECT_TRUE(GetProjectionByName(UTF8String(r.row.full)));
  }
  ExpectFiledAs(Family(), "Adams world in a hexagon", "Adams world in a hexagon", "world in a hexagon", "Adams");
  EXPECT_TRUE(IPersistable::IsClassRegistered(ClassID("PolyhedronFaceFilter")));
}

// ---- the polyhedron conformal face ----

TEST(PolyhedronConformalFaceTest, Defaults) {
  const auto p = OnSphere(Named("polyhedron conformal face"));
  const auto& face = As<PolyhedronConformalFace>(p);
  EXPECT_EQ(face.GetSolid(), kDodeca);
  EXPECT_EQ(face.GetFace(), 0u);
  const auto parameters = Named("polyhedron conformal face").DefaultAspect()->GetDefaultParameters();
  const auto& solid = dynamic_cast<const EnumerationParameterValue&>(*(*parameters)[0]);
  EXPECT_EQ(solid.GetTitle(), UTF8String("Platonic solid"));
  // The loop below asks for choices 0 to 4, so a shorter list has to end the test here.
  ASSERT_EQ(solid.Count(), 5);
  const char* names[] = {"tetrahedron", "cube", "octahedron", "dodecahedron", "icosahedron"};
  for (uint16_t i = 0; i < 5; ++i) EXPECT_EQ(solid.GetChoiceName(i), UTF8String(names[i]));
  EXPECT_EQ((*parameters)[1]->GetTitle(), UTF8String("Face"));
  EXPECT_TRUE(parameters->Visible(0) && parameters->Visible(1));

  // The pentagon, clockwise from 18 degrees.
  const double r = 0.6978592476936053;
  // The radius is the one that EverySolidAndFace expects for the dodecahedron, and neighbouring
  // corners are 72 degrees apart.
  ExpectCorners(*p, {Polar(r, 18), Polar(r, -54), Polar(r, -126), Polar(r, 162), Polar(r, 90)}, 1e-14);
  // The face centre is the pole; 5 degrees from it the scale is about 1.0006.
  ExpectPoint(At(*p, 90, 0), Vector2(0, 0), 1e-13, "centre");
  // An arc of 5 degrees is 0.08727 radians, and the slight growth in scale brings it to about
  // 0.0873. Only the distance is compared, so the direction of the meridian is left open here.
  const Vector2 v = At(*p, 85, 40);
  EXPECT_NEAR(std::hypot(v.x, v.y), 0.0873, 5e-5);
}

// Goes through all 4 + 6 + 8 + 12 + 20 = 50 faces. The normaliser and the corner radius depend on
// the solid alone, so every face of a solid is held to the same two values.
TEST(PolyhedronConformalFaceTest, EverySolidAndFace) {
  const double normalisers[kSolids] = {1.4142135623730954, 1.0356103925319087, 1.033081936899769, 0.6766423458093208,
                                       0.6750291298623599};
  const double radii[kSolids] = {1.982984950268118, 1.1502739358898764, 1.2492022402337701, 0.6978592476936053,
                                 0.7334312533307906};
  for (uint16_t s = 0; s < kSolids; ++s) {
    SCOPED_TRACE(s);
    for (uint32_t n = 0; n < kFaceCounts[s]; ++n) {
      const auto p = FaceOf(s, n);
      const auto& face = As<PolyhedronConformalFace>(p);
      EXPECT_NEAR(face.Normaliser(), normalisers[s], 1e-15);
      // The product is the distance from the face centre to a corner on the map, which is why the
      // same radii serve for the outlines checked after the loop.
      EXPECT_NEAR(face.Z1() * face.Normaliser(), radii[s], 1e-15);
      // The face centre: the third column of the face matrix.
      const Matrix33& m = face.FaceMatrix();
      const Vector3 centre(m[2], m[5], m[8]);
      const SphericalCycle c{Spherical(centre)};
      EXPECT_TRUE(p->InDomain(c)) << n;
      ExpectPoint((*p)(c), Vector2(0, 0), 1e-12, "centre of face " + std::to_string(n));
      // Its antipode is off the map.
      const SphericalCycle a{Spherical(-centre)};
      // InDomain and the forward map have to agree about points off the face: the one says no and
      // the other returns no point.
      EXPECT_FALSE(p->InDomain(a)) << n;
      EXPECT_TRUE(NoPointAt((*p)(a))) << n;
    }
    // One past the last face: the filter lets it through below 20, the projection refuses it.
    if (s != kIcosa) {
      // The icosahedron is left out because its count, 20, is the number that the filter replaces.
      // FaceOf would then succeed and ErrorCode would return 99.
      EXPECT_EQ(ErrorCode([&] { FaceOf(s, kFaceCounts[s]); }), ProjectionError::eIncompatibleParameters);
    }
  }
  // The filter turns 20 into face 0.
  EXPECT_EQ(As<PolyhedronConformalFace>(FaceOf(kIcosa, 20)).GetFace(), 0u);
  // The outlines of the triangles and the square.
  ExpectCorners(*FaceOf(kTetra, 0), {Polar(radii[0], -30), Polar(radii[0], -150), Polar(radii[0], 90)}, 1e-14);
  ExpectCorners(*FaceOf(kCube, 0),
                {Polar(radii[1], 45), Polar(radii[1], -45), Polar(radii[1], -135), Polar(radii[1], 135)}, 1e-14);
  // Bad input stays off the map.
  const auto p = FaceOf(kTetra, 0);
  // The values are radians: latitude 2 is past the pole at 1.5708, and longitude 4 is past 3.1416.
  // The last case has a valid latitude and longitude, so the NaN in its third component must be
  // enough to reject it.
  for (const SphericalCycle& bad : {SphericalCycle(vrm::Nan, 0), SphericalCycle(2, 0), SphericalCycle(1.5, 4),
                                    SphericalCycle(1.5, 0, vrm::Nan, 0)})
    EXPECT_TRUE(NoPointAt((*p)(bad)));
}

TEST(PolyhedronConformalFaceTest, FilterAndClone) {
  const PolyhedronFaceFilter filter;
  // Starts at a value that neither call should leave behind, which shows that Verify writes the
  // number on success too: 19 is passed on unchanged, while the refused 20 becomes 0.
  uint32_t corrected = 7;
  EXPECT_TRUE(filter.Verify(19u, &corrected));
  EXPECT_EQ(corrected, 19u);
  EXPECT_FALSE(filter.Verify(20u, &corrected));
  EXPECT_EQ(corrected, 0u);
  EXPECT_TRUE(filter == PolyhedronFaceFilter());
  EXPECT_FALSE(filter == WholeFilter());
  EXPECT_TRUE(filter != WholeFilter());
  EXPECT_TRUE(std::dynamic_pointer_cast<PolyhedronFaceFilter>(filter.Clone()));

  // Persisted as its class and the version word alone; another version is refused.
  const std::unique_ptr<IPersistable> back = ReadBack([&](PersistOStream& os) { filter.PersistTo(os); });
  EXPECT_TRUE(dynamic_cast<PolyhedronFaceFilter*>(back.get()));
  // Writes the stream by hand, with nothing after the version word. If the reader came to expect
  // further data, this case would show it even when PersistTo had been changed to match.
  const std::unique_ptr<IPersistable> bare = ReadBack([](PersistOStream& out) {
    out << ClassID("PolyhedronFaceFilter") << PersistObjectVersion(0x3000000);
  });
  EXPECT_TRUE(dynamic_cast<PolyhedronFaceFilter*>(bare.get()));
  // The message spells out the version word byte by byte, so 0x3000001 reads 3.0.0.1. It differs
  // from the accepted word only in the last byte.
  EXPECT_EQ(MessageOf([] {
              ReadBack([](PersistOStream& out) {
                out << ClassID("PolyhedronFaceFilter") << PersistObjectVersion(0x3000001);
              });
            }),
            "Found unexpected object version 3.0.0.1.  You may need a newer version of Varmolt to read this data.");

  // A clone keeps solid, face and outline.
  const auto p = FaceOf(kIcosa, 13);
  const auto copy = p->Clone();
  const auto& a = As<PolyhedronConformalFace>(p);
  const auto& b = As<PolyhedronConformalFace>(copy);
  EXPECT_EQ(b.GetSolid(), kIcosa);
  EXPECT_EQ(b.GetFace(), 13u);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(a.FaceMatrix()[i], b.FaceMatrix()[i]);
  const auto ca = OutlineCorners(*p), cb = OutlineCorners(*copy);
  ASSERT_EQ(ca.size(), cb.size());
  // With a tolerance of 0, the clone's corners must be the same numbers and not merely close ones.
  for (std::size_t i = 0; i < ca.size(); ++i) ExpectPoint(cb[i], ca[i], 0, "corner");
}

// h = k and no angular distortion over each solid's face 0, at least 1 degree from the
// vertices; the scale at the centre is 1.
TEST(PolyhedronConformalFaceTest, Conformal) {
  for (uint16_t s = 0; s < kSolids; ++s) {
    SCOPED_TRACE(s);
    const auto p = FaceOf(s, 0);
    const auto& face = As<PolyhedronConformalFace>(p);
    const auto analyzer = p->GetAnalyzer();
    const double cornerLatitudes[kSolids] = {poly::TetraCornerLatitude(), poly::CubeCornerLatitude(),
                                             poly::OctaCornerLatitude(), poly::DodecaCornerLatitude(),
                                             poly::IcosaCornerLatitude()};
    // The angle from the face centre to a vertex. It bounds the sampling, so the samples cover the
    // cap around the whole face, and those beyond an edge are dropped by the domain test.
    const double cornerColatitude = M_PI / 2 - cornerLatitudes[s];
    const int sides = s == kCube ? 4 : s == kDodeca ? 5 : 3;
    // The longitude of one vertex in the face frame; the others follow in steps of 360 / sides.
    // Map angles are 90 degrees less, so the pentagon's vertex at 108 is its outline corner at 18,
    // and a triangle's vertex at 180 is its apex at 90.
    const double firstVertex = s == kCube ? 135 : s == kDodeca ? 108 : 180;
    int checked = 0;
    for (double colatitude = 0.5; colatitude * kDeg < cornerColatitude; colatitude += 2.5)
      for (double lambda = -177; lambda < 180; lambda += 9) {
        // At least 1 degree from every vertex, and well inside the face.
        bool near = false;
        for (int i = 0; i < sides; ++i) {
          // Wraps the difference into -180 to 180 degrees. For a triangle, lambda = -177 against
          // the vertex at 180 gives -357, which becomes 3.
          const double gap = std::remainder(lambda - firstVertex - i * 360.0 / sides, 360.0) * kDeg;
          // The spherical law of cosines for the angle between sample and vertex. Rounding can
          // lift the result just above 1 when the two nearly coincide, and acos would then give
          // NaN, hence the fmin below.
          const double c = std::cos(colatitude * kDeg) * std::cos(cornerColatitude) +
                           std::sin(colatitude * kDeg) * std::sin(cornerColatitude) * std::cos(gap);
          near = near || std::acos(std::fmin(1, c)) < 1 * kDeg;
        }
        const Spherical g = FromFaceFrame(face.FaceMatrix(), M_PI / 2 - colatitude * kDeg, lambda * kDeg);
        bool inside = !near;
        // The sample and its eight neighbours 0.05 degrees away must all be in the domain, which
        // keeps samples off the edges, where the map ends.
        for (double d : {-0.05, 0.0, 0.05})
          for (double e : {-0.05, 0.0, 0.05})
            inside = inside && p->InDomain(SphericalCycle(g.phi + d * kDeg, g.lambda + e * kDeg));
        if (!inside) continue;
        ++checked;
        double h, k;
        analyzer->HK(g, h, k);
        // Equal scales along the meridian and the parallel are not enough by themselves, as the
        // two directions could still meet at a skewed angle on the map. Omega, the angular
        // distortion, rules that out.
        EXPECT_NEAR(h / k, 1, 1e-7) << colatitude << " " << lambda;
        EXPECT_LT(std::fabs(double(analyzer->Omega(g))), 1e-7) << colatitude << " " << lambda;
      }
    // Without this the test could pass with hardly any samples, if the domain test turned them
    // away.
    EXPECT_GT(checked, 30);
    // Taken 0.001 radians from the centre, because where a face is centred on the pole, the
    // directions of meridian and parallel are not defined at the centre itself.
    const Spherical centre = FromFaceFrame(face.FaceMatrix(), M_PI / 2 - 1e-3, 0);
    double h, k;
    analyzer->HK(centre, h, k);
    EXPECT_NEAR(h, 1, 1e-6);
    // The linear scale at the centre itself, by a small arc.
    const double arc = 1e-5;
    // The mapped distance over the arc gives the scale without the analyzer, as a second and
    // independent check.
    const Vector2 v = (*p)(SphericalCycle(FromFaceFrame(face.FaceMatrix(), M_PI / 2 - arc, 0.7), 0));
    EXPECT_NEAR(std::hypot(v.x, v.y) / arc, 1, 1e-9);
  }
}

// ---- Adams world in a hexagon ----

TEST(AdamsHexagonTest, Points) {
  const auto p = OnSphere(Named("Adams world in a hexagon"));
  const struct {
    double lat, lon, x, y, tolerance;
  } rows[] = {
      {90, 0, 0, 0, 1e-12},
      {-90, 0, -3.5332775005708994, 0, 1e-12},
      {0, -90, -1.76663875028545, 0, 1e-12},
      {0, 0, 0.26709784051973706, -1.8857297059522196, 1e-12},
      {0, 30, 0.8833193751427264, -1.5299540370571922, 1e-12},
      {0, 150, 0.8833193751427264, 1.5299540370571922, 1e-12},
      {-45, -90, -2.7143447088065864, 0, 1e-12},
      // A corner is a branch point.
      {0, 90, 3.5332775005708994, 0, 1e-5},
  };
  for (const auto& r : rows)
    ExpectPoint(At(*p, r.lat, r.lon), Vector2(r.x, r.y), r.tolerance,
                std::to_string(r.lat) + " " + std::to_string(r.lon));
  for (const auto& bad : {At(*p, 95, 0), At(*p, 0, 181), At(*p, vrm::Nan, 0)}) EXPECT_TRUE(NoPointAt(bad));

  // The sectors meet at 30, 150 and -90 degrees.
  for (double lon : {30.0, 150.0, -90.0})
    for (double lat : {-70.0, -30.0, 0.0, 20.0, 60.0}) {
      // A step of 1e-9 degrees is under 2e-11 radians, far less than the tolerance of 1e-9, so
      // what fails here is a jump between the formulas of two neighbouring sectors.
      const Vector2 on = At(*p, lat, lon), below = At(*p, lat, lon - 1e-9), above = At(*p, lat, lon + 1e-9);
      const std::string what = std::to_string(lat) + " " + std::to_string(lon);
      ExpectPoint(below, on, 1e-9, what + " below");
      ExpectPoint(above, on, 1e-9, what + " above");
    }

  // The clockwise hexagon of radius -2 sW3.
  const double r = -2 * CC().sW3.re;
  // The same length appears in the points above: the south pole lies at x = -r and the equator at
  // 90 degrees at x = r, both of them corners of the hexagon.
  EXPECT_NEAR(r, 3.5332775005708994, 1e-15);
  ExpectCorners(*p, {Polar(r, 0), Polar(r, -60), Polar(r, -120), Polar(r, -180), Polar(r, -240), Polar(r, -300)},
                1e-14);
}

// The northern triangle's corners, branch points of the map, go back to their points, and so do
// points beside them.
TEST(AdamsHexagonTest, CornersInvert) {
  const auto p = OnSphere(Named("Adams world in a hexagon"));
  for (double lon : {90.0, -30.0, -150.0}) {
    EXPECT_LE(RoundTripAngle(*p, 0, lon), 1e-12) << lon;
    // In degrees, stepping across the equator and along it, so that points on either side of the
    // corner are tried in both directions.
    for (double d : {-0.001, 0.001}) {
      EXPECT_LE(RoundTripAngle(*p, d, lon), 1e-9) << d << " " << lon;
      EXPECT_LE(RoundTripAngle(*p, 0, lon + d), 1e-9) << d << " " << lon;
    }
  }
}

// The polar cap, from hypergeometric arguments near e^(i pi/3).
TEST(AdamsHexagonTest, PolarCap) {
  const auto p = OnSphere(Named("Adams world in a hexagon"));
  // The scale is 1 at the pole and grows slowly: 1 degree is 0.0174533 radians and maps to
  // 0.0174537, and 5 degrees is 0.0872665 and maps to 0.0873219. Longitude 0 points down the map.
  ExpectPoint(At(*p, 89, 0), Vector2(0.0000000019333488, -0.017453735581520798), 1e-12, "89");
  ExpectPoint(At(*p, 85, 0), Vector2(0.0000012112985305, -0.08732188576900497), 1e-12, "85");
}

// ---- Cox world in a triangle ----

TEST(CoxTriangleTest, Points) {
  const auto p = OnSphere(Named("Cox world in a triangle"));
  const auto& cox = As<CoxTriangle>(p);
  EXPECT_NEAR(cox.W0(), 1.3447477628438143, 1e-14);
  EXPECT_NEAR(cox.W1(), 4.438116127136162, 3e-14);
  // Ties W0 and W1 together through a closed form: their sum must equal the gamma expression,
  // about 5.78286, whatever way each was computed.
  EXPECT_NEAR(cox.W1(), std::pow(2.0, -1.0 / 3) * std::sqrt(M_PI) * std::tgamma(1.0 / 6) / std::tgamma(2.0 / 3) -
                            cox.W0(),
              3e-14);
  EXPECT_NEAR(cox.Scale(), 1.83297284933147, 1e-14);

  const struct {
    double lat, lon, x, y, tolerance;
  } rows[] = {
      {0, 90, 1.6561915767076851, 1.0879869072280202, 1e-12},
      {0, -90, -1.6561915767076851, 1.0879869072280202, 1e-12},
      {45, 0, 0, 1.9372539460700036, 1e-12},
      {-45, 0, 0, 0.20247694761989093, 1e-12},
      {0, 180, 3.7714594119044396, 1.6025870431184268, 1e-12},
      {0, 0, 0, 1.0683913620789527, 1e-12},
      // Beside the seam on the left, 1e-7 degrees away; the south pole is a branch point.
      {0, -179.9999999, -3.7714594119044396, 1.6025870431184268, 1e-8},
      {-90, 0, 0, -2.4648861384919454, 1e-7},
  };
  for (const auto& r : rows)
    ExpectPoint(At(*p, r.lat, r.lon), Vector2(r.x, r.y), r.tolerance,
                std::to_string(r.lat) + " " + std::to_string(r.lon));
  // The north pole is a branch point: near the top corner.
  ExpectPoint(At(*p, 90, 0), Vector2(0, 8.134946363220756), 0.02, "north pole");

  const Vector2 T(0, 8.134946363220756), R(6.1198161482287725, -2.4648861384919454),
      L(-6.1198161482287725, -2.4648861384919454);
  // Clockwise from the top, where the north pole lies; the south pole is the middle of the base.
  // The triangle is equilateral and its centroid, at y = (8.1349 - 2 * 2.4649) / 3 = 1.0684, is
  // the image of latitude 0, longitude 0.
  ExpectCorners(*p, {T, R, L}, 1e-13);

  // The 180 degree meridians run on the outline: down a side to -53.1301 degrees, then along the bottom.
  const double cut = M_PI / 2 - 2 * std::atan(3.0);
  // The arctangent of 3 is 71.5651 degrees, so cut is 90 - 143.1301. At this latitude the seam
  // turns the corner from a slanting side to the base.
  EXPECT_NEAR(cut / kDeg, -53.1301, 1e-4);
  // Signed distance of v from the line through T and the given corner, by the cross product over
  // the side's length. The line runs on past the corner, so a zero alone does not place v on the
  // side.
  auto across = [&](const Vector2& v, const Vector2& corner) {
    return ((corner.x - T.x) * (v.y - T.y) - (corner.y - T.y) * (v.x - T.x)) / std::hypot(corner.x - T.x, corner.y - T.y);
  };
  for (double sign : {1.0, -1.0})
    for (double lat = 85; lat >= -89; lat -= 2) {
      const Vector2 v = At(*p, lat, 180 * sign);
      const std::string what = std::to_string(lat) + " " + std::to_string(sign);
      // On the seam itself either slanting side is accepted, for both signs of the longitude.
      // Which half a point belongs to is tested just inside the seam, below.
      if (lat * kDeg > cut)
        EXPECT_NEAR(std::fmin(std::fabs(across(v, R)), std::fabs(across(v, L))), 0, 1e-9) << what;
      else
        EXPECT_NEAR(v.y, R.y, 1e-7) << what;
      // Keeps the point between the lower corners, which the distance from an endless line does
      // not do.
      EXPECT_LE(std::fabs(v.x), R.x + 1e-9) << what;
      // Just inside the seam, each side has its own half.
      const Vector2 in = At(*p, lat, 179.9999 * sign);
      EXPECT_GT(in.x * sign, 0) << what;
      if (lat * kDeg > cut) {
        EXPECT_NEAR(across(in, sign > 0 ? R : L), 0, 1e-3) << what;
      }
    }
  EXPECT_NEAR(At(*p, -60, 180).y, R.y, 1e-7);
  EXPECT_NEAR(At(*p, -60, 179.9999).y, R.y, 1e-5);
  // Symmetric under lambda -> -lambda.
  for (double lat = -80; lat <= 80; lat += 20)
    for (double lon = 10; lon < 180; lon += 35) {
      const Vector2 a = At(*p, lat, lon), b = At(*p, lat, -lon);
      EXPECT_NEAR(a.x, -b.x, 1e-12) << lat << " " << lon;
      EXPECT_NEAR(a.y, b.y, 1e-12) << lat << " " << lon;
    }
}

// ---- numerical inverses ----

TEST(PolyhedralConformalsTest, NumericalInverses) {
  // The outside points lie well beyond the outlines, whose corners are at most about 8.13 from the
  // origin, and about 0.70 for the face. The inverse must report no location there, and for NaN,
  // instead of returning some nearby point.
  const struct {
    const char* name;
    Vector2 outside;
  } rows[] = {{"Adams world in a hexagon", Vector2(50, 50)},
              {"Cox world in a triangle", Vector2(50, 50)},
              {"polyhedron conformal face", Vector2(3, 3)}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const auto p = OnSphere(Named(r.name));
    EXPECT_TRUE(NoLocationAt((*p)(r.outside)));
    EXPECT_TRUE(NoLocationAt((*p)(Vector2(vrm::Nan, 0))));
  }
  const auto hexagon = OnSphere(Named("Adams world in a hexagon"));
  // The longitudes reach all three sectors, which meet at 30, 150 and -90 degrees, and the
  // latitudes reach both hemispheres. Seams and corners are avoided, so one tolerance of 1e-8
  // radians fits all the points.
  for (double lat : {-60.0, -20.0, 10.0, 50.0})
    for (double lon : {-160.0, -100.0, -20.0, 45.0, 120.0}) {
      const SphericalCycle back = (*hexagon)(At(*hexagon, lat, lon));
      EXPECT_NEAR(back.phi, lat * kDeg, 1e-8) << lat << " " << lon;
      EXPECT_NEAR(back.lambda, lon * kDeg, 1e-8) << lat << " " << lon;
    }
  const auto face = OnSphere(Named("polyhedron conformal face"));
  // The default face is centred on the pole, so a point 10 degrees away lies well inside the
  // pentagon.
  const SphericalCycle back = (*face)(At(*face, 80, 30));
  EXPECT_NEAR(back.phi, 80 * kDeg, 1e-8);
  EXPECT_NEAR(back.lambda, 30 * kDeg, 1e-8);
}
