/*
 * Checks named conic projections by comparing them with outside numbers and with slower
 * calculations of the same thing. Test bodies usually build a projection through Make, which pairs
 * an aspect index with a datum, and pass parameters in degrees through Parallels or Limits. The
 * projection is then called in both directions: a SphericalCycle in radians gives a plane point,
 * and a Vector2 gives a location back. Expected values come from PROJ tables, closed formulas, a
 * sampled polygon, or step-by-step oracles whose order of operations matters because some
 * comparisons are exact to the bit. Outline checks read boundary curves by index, so curve order
 * is part of what is tested. Datums are shared constants, and each test makes its own projections.
 */
#include "Conics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "BoundingPlaneCurves.h"
#include "IPlanePath.h"
#include "NumericalMethods.h"
#include "ProjectionChecks.h"
#include "ProjectionManager.h"
#include "SameBits.h"
#include "Transcendental.h"

namespace {

// Make pairs this datum with aspect 0 and WGS 84 with any other index. Both are pointers to const,
// so the projections built in one test cannot change the datum used by the next.
const std::shared_ptr<const Datum> kSphere = std::make_shared<Datum>(DefaultSphericalDatum());
// WGS 84: e^2 = 0.0066943799901413165.
const std::shared_ptr<const Datum> kWGS84 = std::make_shared<Datum>(Ellipsoid(7030u));

// Radians in one degree. Tables and trace messages hold degrees while SphericalCycle takes
// radians, so table angles pass through this factor: 45 * kDeg is 0.785398.
constexpr double kDeg = 0.017453292519943295;

// Argument order is latitude of origin, then the two standard parallels, in degrees. They become
// parameters 0, 1 and 2, the indexes that the preset tests ask about. Opposite parallels such as
// 30 and -30 give a cylinder instead of a cone.
std::shared_ptr<ProjectionParameterArray> Parallels(double phi0, double phi1, double phi2) {
  return conics::ConicParameters(phi0, phi1, phi2);
}

// Aspect 0 is spherical, aspect 1 ellipsoidal.
std::shared_ptr<IProjection> Make(const char* name, uint64_t aspect,
                                  std::shared_ptr<const ProjectionParameterArray> parameters = nullptr) {
  // A null parameter array selects the defaults of the chosen aspect, and these can differ between
  // aspects. For the equidistant conic the reference tables match parallels 20 and 60 on the
  // sphere but 32.5 and 47.5 on the ellipsoid.
  return GetNamedProjectionPtr(UTF8String(name), aspect == 0 ? kSphere : kWGS84, aspect, std::move(parameters));
}

// Returns the curves of the single boundary path in their stored order, which callers rely on when
// they index them. The size check is an EXPECT because ASSERT macros return without a value and so
// cannot be used in a function that returns one.
std::vector<BoundingPlaneCurves::CurvePtr> OutlineCurves(const IProjection& p) {
  const PlanePathListPtr bounds = p.GetBounds();
  EXPECT_EQ(bounds->size(), 1u);
  std::vector<BoundingPlaneCurves::CurvePtr> curves;
  for (const auto& c : *bounds->front()) curves.push_back(c);
  return curves;
}

// 'N' when the outline ends in the North Pole as a point, 'S' for the South Pole, 'C' for both poles as arcs.
char OutlineKind(const IProjection& p) {
  const std::vector<BoundingPlaneCurves::CurvePtr> curves = OutlineCurves(p);
  // The letter C rests on the curve count alone, so it also fits a map closed by parallels short
  // of the poles.
  if (curves.size() == 4) return 'C';
  // No test expects this character, so an outline with an unforeseen number of curves fails the
  // caller's comparison instead of passing as a known shape.
  if (curves.size() != 3) return '?';
  // With three curves, the type of the second one decides. A meridian there means that two
  // meridians meet before a parallel closes the outline. The mirrored perspective conic also lists
  // its meridians first although its apex is the South Pole, so the letter does not fit it and its
  // test inspects the curves directly.
  return dynamic_cast<const BoundingPlaneCurves::Meridian*>(curves[1].get()) ? 'N' : 'S';
}

// One row of expected values: longitude and latitude in degrees, longitude first, then the plane
// point for a unit radius or unit semi-major axis.
struct Reference {
  double lon, lat, x, y;
};

// Forward against the reference, and the inverse back to the input.
void CheckReferences(const IProjection& p, const std::vector<Reference>& rows, double tolerance,
                     double inverseTolerance) {
  for (const Reference& r : rows) {
    SCOPED_TRACE(testing::Message() << r.lon << " " << r.lat);
    // The arguments swap places here: rows hold longitude first, SphericalCycle takes latitude
    // first.
    const Vector2 v = p(SphericalCycle(r.lat * kDeg, r.lon * kDeg));
    EXPECT_NEAR(v.x, r.x, tolerance);
    EXPECT_NEAR(v.y, r.y, tolerance);
    // The inverse is fed the table's plane point, not the image just computed. An error in the
    // forward direction therefore cannot be cancelled by a matching error in the inverse.
    const SphericalCycle back = p(Vector2(r.x, r.y));
    EXPECT_NEAR(back.phi, r.lat * kDeg, inverseTolerance);
    // At a pole every longitude names the same place, so only the latitude can be compared. The
    // perspective table's row for latitude 90 takes this path.
    if (std::fabs(r.lat) < 90) {
      EXPECT_NEAR(back.lambda, r.lon * kDeg, inverseTolerance);
    }
  }
}

using projection_checks::As;
using projection_checks::ExpectConformal;
using projection_checks::RoundTripGrid;

// A clone maps every point exactly as its source.
void ExpectCloneMapsAlike(const std::shared_ptr<IProjection>& p) {
  const auto clone = p->Clone();
  // Five latitudes by five longitudes, 25 points. They reach 80 degrees on either side, so a
  // projection with a limited domain is also compared where it has no image.
  for (double lat = -80; lat <= 80; lat += 40)
    for (double lon = -170; lon <= 170; lon += 85) {
      const SphericalCycle s(lat * kDeg, lon * kDeg);
      const Vector2 a = (*p)(s), b = (*clone)(s);
      // NaN never equals itself, so points without an image in both objects must be skipped before
      // the equality test. A point that is NaN in only one of them still reaches EXPECT_EQ and
      // fails.
      if (!(a.IsNan() && b.IsNan())) {
        EXPECT_EQ(a, b) << lat << " " << lon;
      }
    }
}

}  // namespace

// --- Family -----------------------------------------------------------------

TEST(ConicsTest, RegisteredNamesAndPresets) {
  // The Tissot conic is found by its monikers; its full name is none of them.
  EXPECT_EQ(GetProjectionByName(UTF8String("Tissot equal-area conic"))->FullName(), UTF8String("Tissot conic"));
  for (const char* name : {"Tissot equal-area conic", "bipolar oblique conic conformal", "Braun stereographic conic",
                           "Herschel conformal conic", "perspective conic", "Lambert equal-area conic",
                           "Lambert conformal conic", "equidistant conic", "Albers equal-area conic"}) {
    SCOPED_TRACE(name);
    const ProjectionDescriptorPtr d = GetProjectionByName(UTF8String(name));
    // A fatal check, because the lines after it dereference the descriptor.
    ASSERT_TRUE(d);
    EXPECT_EQ(d->GetVersion(), 768);
    EXPECT_EQ(d->ProjectionClass()->Name(), UTF8String("Conic"));
    EXPECT_EQ(d->FamilyName(), UTF8String());
  }
  // The two presets are children of a more general conic: equal-area of Albers, Herschel of
  // Lambert conformal. The tests of each preset further down show which parameters the child holds
  // fixed.
  EXPECT_EQ(GetProjectionByName(UTF8String("Lambert equal-area conic"))->ParentName(),
            UTF8String("Albers equal-area conic"));
  EXPECT_EQ(GetProjectionByName(UTF8String("Herschel conformal conic"))->ParentName(),
            UTF8String("Lambert conformal conic"));
}

TEST(ConicsTest, EllipsoidalDatumSelectsEllipsoidalAspect) {
  const auto aspects = GetProjectionByName(UTF8String("Albers equal-area conic"))->Aspects();
  // The count must be settled first, since the following lines fetch aspects 0 and 1 by index.
  ASSERT_EQ(aspects->Count(), 2u);
  EXPECT_TRUE(aspects->Nth(0)->GetAspect()->GetAspectDatum()->Models(*kSphere));
  EXPECT_FALSE(aspects->Nth(0)->GetAspect()->GetAspectDatum()->Models(*kWGS84));
  EXPECT_TRUE(aspects->Nth(1)->GetAspect()->GetAspectDatum()->Models(*kWGS84));
  // The cast serves as the check: Make must hand back the ellipsoidal class for index 1 and the
  // spherical class for index 0, otherwise later tests would read constants from the wrong type.
  EXPECT_NO_THROW(As<EllipsoidalAlbersEquatorial>(Make("Albers equal-area conic", 1)));
  EXPECT_NO_THROW(As<AlbersEquatorial>(Make("Albers equal-area conic", 0)));
}

// Covers the shapes a pair of parallels can give. On the sphere n is the mean of the two sines: 30
// and -30 give 0, a cylinder, while 45 and 90 give (0.7071 + 1) / 2 = 0.8536, a cone whose pole
// shrinks to a point. Parallels that avoid the poles leave both poles as arcs.
TEST(ConicsTest, StandardParallelCasesAndOutlines) {
  struct Case {
    double phi1, phi2;
    bool cone;
    char outline;
  } cases[] = {{30, -30, false, 'C'}, {0, 0, false, 'C'},    {45, 45, true, 'C'},
               {45, 90, true, 'N'},   {-90, -45, true, 'S'}, {20, 60, true, 'C'}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.phi1 << "/" << c.phi2);
    for (uint64_t aspect : {0u, 1u}) {
      const auto p = Make("Albers equal-area conic", aspect, Parallels(0, c.phi1, c.phi2));
      // The spherical and ellipsoidal classes are separate types, so the cast has to follow the
      // aspect index.
      const bool cone = aspect == 0 ? As<AlbersEquatorial>(p).IsCone() : As<EllipsoidalAlbersEquatorial>(p).IsCone();
      EXPECT_EQ(cone, c.cone);
      EXPECT_EQ(OutlineKind(*p), c.outline);
      const auto q = Make("equidistant conic", aspect, Parallels(0, c.phi1, c.phi2));
      EXPECT_EQ(aspect == 0 ? As<EquidistantConicEquatorial>(q).IsCone()
                            : As<EllipsoidalEquidistantConicEquatorial>(q).IsCone(),
                c.cone);
      EXPECT_EQ(OutlineKind(*q), c.outline);
    }
  }
}

TEST(ConicsTest, ClonesMapLikeTheirSources) {
  // One parameter set makes a cone and the other, 30 and -30, a cylinder, so cloning is exercised
  // for both sets of formulas, on both datums.
  for (const char* name : {"Albers equal-area conic", "equidistant conic"})
  for (uint64_t aspect : {0u, 1u})
    for (const auto& parameters : {Parallels(0, 29.5, 45.5), Parallels(20, 30, -30)}) {
      const auto p = Make(name, aspect, parameters);
      const auto clone = p->Clone();
      for (double lat = -80; lat <= 80; lat += 40)
        for (double lon = -170; lon <= 170; lon += 85) {
          const SphericalCycle s(lat * kDeg, lon * kDeg);
          // Exact equality, not closeness: a clone that recomputed a constant along another route
          // could differ in the last bit and would fail here.
          EXPECT_EQ((*p)(s), (*clone)(s));
          EXPECT_EQ((*p)(SphericalCycle(lat * kDeg, lon * kDeg, 0, 3)), (*p)(s));  // cycles do not matter
        }
    }
}

TEST(ConicsTest, LatitudeFilterRefusesBeyondThePole) {
  const auto parameters = Parallels(0, 29.5, 45.5);
  // Works on a clone of the parameter, so the array keeps its own value. The filter turns down 91
  // degrees but takes -90, which means that the pole itself is a legal latitude.
  auto value = std::dynamic_pointer_cast<LatitudeParameterValue>((*parameters)[1]->Clone());
  EXPECT_FALSE(value->Set(vrm::Degrees(91)));
  EXPECT_EQ(value->Get().Value(), 45);
  EXPECT_TRUE(value->Set(vrm::Degrees(-90)));
}

TEST(ConicsTest, DegenerateParametersRaiseErrors) {
  for (const char* name : {"Albers equal-area conic", "equidistant conic"})
  for (uint64_t aspect : {0u, 1u}) {
    // The failure line is reached only when Make returns normally. It records the failure without
    // throwing, so the handler below does not swallow it, and an exception of another type leaves
    // the test and fails it as well.
    try {
      Make(name, aspect, Parallels(NAN, 29.5, 45.5));
      ADD_FAILURE() << "no error for a NaN latitude";
    } catch (const ProjectionFactoryError& e) {
      EXPECT_EQ(e.Code(), ProjectionFactoryError::eParameterValue);
    }
  }
}

// --- Albers -----------------------------------------------------------------

TEST(ConicsTest, AlbersSphereConstants) {
  const auto p = Make("Albers equal-area conic", 0);
  const auto& a = As<AlbersEquatorial>(p);
  // For the default parallels 29.5 and 45.5, n = (0.492424 + 0.713250) / 2 = 0.602837. Then C =
  // cos^2(29.5) + 2 n sin(29.5) = 0.757519 + 0.593703 = 1.351222, and with the origin on the
  // equator Rho0 = sqrt(C) / n = 1.92825. The tolerance is a few units in the last place.
  EXPECT_NEAR(a.N(), 0.6028370046288244, 1e-15 * 0.61);
  EXPECT_NEAR(a.C(), 1.351221325417899, 1e-15 * 1.36);
  EXPECT_NEAR(a.Rho0(), 1.9282500093701398, 1e-15 * 1.93);
  EXPECT_EQ(OutlineKind(*p), 'C');
}

TEST(ConicsTest, AlbersEllipsoidConstants) {
  const auto p = Make("Albers equal-area conic", 1);
  const auto& a = As<EllipsoidalAlbersEquatorial>(p);
  // These expected values are given to seven decimals, which sets the tolerance; the tighter check
  // of the ellipsoidal class is the reference table.
  EXPECT_NEAR(a.N(), 0.6029028, 1e-7);
  EXPECT_NEAR(a.C(), 1.3491820, 1e-7);
  EXPECT_NEAR(a.Rho0(), 1.9265842, 1e-7);
  const auto tangent = Make("Albers equal-area conic", 1, Parallels(0, 45, 45));
  // With equal parallels the general ellipsoidal quotient for n would be 0 / 0, so the tangent
  // cone needs the sine directly. Exact equality shows that this value is used and not a limit
  // reached by rounding.
  EXPECT_EQ(As<EllipsoidalAlbersEquatorial>(tangent).N(), std::sin(45 * kDeg));
}

// The tables cover the default cone, a tangent cone with a shifted origin, a cone with negative n
// (parallels -90 and -45 give about -0.854), and the ellipsoid. The last allows the inverse 1e-9
// against 1e-11 for the forward.
TEST(ConicsTest, AlbersReferences) {
  // proj -f %.15f +proj=aea +R=1 +lat_1=29.5 +lat_2=45.5 +lat_0=0
  CheckReferences(*Make("Albers equal-area conic", 0),
                  {{10, 45, 0.123023257251639, 0.763310898887336},
                   {-30, 60, -0.285355726744399, 1.054434141573754},
                   {100, -20, 1.913213871017888, 0.836250618669566},
                   {170, 85, 0.627556325292267, 2.067172410240448},
                   {-120, -80, -2.518440555370434, 1.126471277765852}},
                  1e-12, 1e-12);
  // proj -f %.15f +proj=aea +R=1 +lat_1=45 +lat_2=45 +lat_0=10
  CheckReferences(*Make("Albers equal-area conic", 0, Parallels(10, 45, 45)),
                  {{10, 45, 0.123100371140219, 0.591540364188718},
                   {-170, -60, -2.017408276995039, 2.758478580555527},
                   {45, 0, 0.913222995500376, 0.112192845782145}},
                  1e-12, 1e-12);
  // proj -f %.15f +proj=aea +R=1 +lat_1=-90 +lat_2=-45 +lat_0=0
  CheckReferences(*Make("Albers equal-area conic", 0, Parallels(0, -90, -45)),
                  {{10, 45, 0.296845508274214, 0.447114278910715},
                   {-170, -60, -0.320533447665265, -1.990277323394913}},
                  1e-12, 1e-12);
  // proj -f %.15f +proj=aea +a=1 +es=0.0066943799901413165 +lat_1=29.5 +lat_2=45.5 +lat_0=0
  CheckReferences(*Make("Albers equal-area conic", 1),
                  {{10, 45, 0.123230254238972, 0.759813217219506},
                   {-30, 60, -0.285981140050759, 1.050955376661584},
                   {100, -20, 1.910665809593010, 0.836329898446035},
                   {170, 85, 0.628618784312465, 2.065870481422976},
                   {-120, -80, -2.515932148122094, 1.125985702142297}},
                  1e-11, 1e-9);
}

TEST(ConicsTest, AlbersRoundTrips) {
  // The three calls take different routes through the inverse: a cone with positive n, a cylinder,
  // and a cone with negative n, where the signs of both arctangent arguments must turn over.
  RoundTripGrid(*Make("Albers equal-area conic", 0), 1e-12);
  RoundTripGrid(*Make("Albers equal-area conic", 0, Parallels(20, 30, -30)), 1e-12);
  RoundTripGrid(*Make("Albers equal-area conic", 0, Parallels(0, -20, -60)), 1e-12);
}

TEST(ConicsTest, AlbersCylinder) {
  const auto p = Make("Albers equal-area conic", 0, Parallels(20, 30, -30));
  // On the cylinder N holds the scale along x, the cosine of the standard parallel, and not the
  // mean of the sines, which would be zero here.
  EXPECT_EQ(As<AlbersEquatorial>(p).N(), std::cos(30 * kDeg));
  // Traced: sin(45) / cos(30) - tan(20) = 0.8164966 - 0.3639702 = 0.4525264, which meets the
  // seven-decimal value within its tolerance.
  EXPECT_NEAR((*p)(SphericalCycle(45 * kDeg, 0)).y, 0.4525263, 1e-7);
  // On the equator: (lambda, sin phi - tan phi0), in both classes as e goes to 0.
  const auto equator = Make("Albers equal-area conic", 0, Parallels(20, 0, 0));
  // Both arguments are radians, latitude first. With the standard parallel on the equator the
  // scale is 1, so x is the longitude itself and y is 0.479426 - 0.363970 = 0.115455.
  const Vector2 v = (*equator)(SphericalCycle(0.5, 1.25));
  EXPECT_NEAR(v.x, 1.25, 1e-15);
  EXPECT_NEAR(v.y, std::sin(0.5) - std::tan(20 * kDeg), 1e-15);
  const auto ellipsoidal = Make("Albers equal-area conic", 1, Parallels(20, 0, 0));
  EXPECT_EQ(As<EllipsoidalAlbersEquatorial>(ellipsoidal).N(), 1);
  // The ellipsoid is only expected near the sphere's value. The gap is of the order of e^2, about
  // 0.0067, which is why this tolerance is so much wider than its neighbours.
  EXPECT_NEAR((*ellipsoidal)(SphericalCycle(0.5, 1.25)).y, v.y, 5e-3);
  RoundTripGrid(*ellipsoidal, 1e-9);
}

TEST(ConicsTest, AlbersKeepsArea) {
  // The area element |J| / cos phi is constant, by central differences.
  for (uint64_t aspect : {0u, 1u}) {
    const auto p = Make("Albers equal-area conic", aspect);
    // The step balances two errors: truncation of a central difference is of the order of h^2 =
    // 1e-10, and rounding of the order of 1e-16 / h = 1e-11. Both stay well under the 1e-7 allowed
    // below.
    const double h = 1e-5;
    // Builds the Jacobian from four neighbours, east, west, north and south, and divides the plane
    // area by the surface area. A result of 1 at unrelated points means that area is kept and that
    // the overall scale is right too.
    auto areaScale = [&](double phi, double lambda) {
      const Vector2 e = (*p)(SphericalCycle(phi, lambda + h)), w = (*p)(SphericalCycle(phi, lambda - h));
      const Vector2 n = (*p)(SphericalCycle(phi + h, lambda)), s = (*p)(SphericalCycle(phi - h, lambda));
      const double xl = (e.x - w.x) / (2 * h), yl = (e.y - w.y) / (2 * h);
      const double xp = (n.x - s.x) / (2 * h), yp = (n.y - s.y) / (2 * h);
      // With e^2 = 0 the ellipsoidal area element falls back to cos(phi), so one formula serves
      // both aspects.
      const double e2 = aspect == 0 ? 0 : kWGS84->ESquared();
      const double sp = std::sin(phi);
      // Authalic area element of the ellipsoid: (1 - e^2) cos phi / (1 - e^2 sin^2 phi)^2.
      return std::fabs(xl * yp - xp * yl) / ((1 - e2) * std::cos(phi) / ((1 - e2 * sp * sp) * (1 - e2 * sp * sp)));
    };
    // The sample stays away from the poles, where the divisor goes to zero, and from longitude
    // 180, where a step of h would leave the map.
    for (double lat : {-60.0, -10.0, 30.0, 70.0})
      for (double lon : {-150.0, 0.0, 40.0}) EXPECT_NEAR(areaScale(lat * kDeg, lon * kDeg), 1, 1e-7);
  }
}

TEST(ConicsTest, LambertEqualAreaPreset) {
  const auto descriptor = GetProjectionByName(UTF8String("Lambert equal-area conic"));
  const auto factory = descriptor->DefaultAspect();
  EXPECT_EQ(factory->GetTraits(), ProjectionTraitsSet(ProjectionTraits::IsAuthalic));
  // Only parameter 2, the second standard parallel, is held fixed by the preset. The latitude of
  // origin and the first parallel stay free, so the preset is still a family of cones.
  EXPECT_TRUE(factory->GetInvariants().ProhibitsParameter(2));
  EXPECT_FALSE(factory->GetInvariants().ProhibitsParameter(0));
  EXPECT_FALSE(factory->GetInvariants().ProhibitsParameter(1));
  // Goes through the preset's own factory, so that the traits and invariants checked above and the
  // projection checked below come from the same object.
  const auto p = factory->New(kSphere, conics::OriginCenter(), conics::OriginCenter(),
                                factory->GetDefaultParameters());
  const auto& a = As<AlbersEquatorial>(p);
  // With parallels 45 and 90, n = (0.707107 + 1) / 2 = 0.853553 and C = 0.5 + 2 n * 0.707107 =
  // 1.707107, which equals 2 n. The radius sqrt(C - 2 n sin(phi)) / n is therefore zero at the
  // North Pole, which makes the pole a point and the outline an N.
  EXPECT_NEAR(a.N(), 0.8535533905932737, 1e-16);
  EXPECT_NEAR(a.C(), 1.7071067811865475, 2e-16);
  EXPECT_NEAR(a.Rho0(), 0.8284271247461902, 2e-16);
  EXPECT_EQ(OutlineKind(*p), 'N');
  const Vector2 origin = (*p)(SphericalCycle(45 * kDeg, 0));
  EXPECT_NEAR(origin.x, 0, 1e-15);
  EXPECT_NEAR(origin.y, 0, 1e-15);
  // proj -f %.15f +proj=aea +R=1 +lat_1=45 +lat_2=90 +lat_0=45
  CheckReferences(*p,
                  {{10, 45, 0.122957435456714, 0.009175655366277},
                   {-30, 60, -0.242150432591133, 0.323169592596105},
                   {100, -20, 1.767464201026133, 0.684833622037253},
                   {170, 85, 0.054020261962251, 0.905875096270658}},
                  1e-12, 1e-12);
  // The pole should land on the apex, at height Rho0, whatever its longitude. The tolerance is
  // loose because a rounding residue near 1e-16 under the square root becomes about 1e-8 in the
  // radius.
  const Vector2 pole = (*p)(SphericalCycle(90 * kDeg, 2));
  EXPECT_NEAR(pole.x, 0, 1e-7);
  EXPECT_NEAR(pole.y, 0.828427124746190, 1e-7);
}

// The spherical Albers and its preset take their poles and the bounding meridians back. Next to
// a pole the parallels' radii change with the square of the distance, so rounding in the plane
// leaves a latitude error of its square root.
TEST(ConicsTest, AlbersInversesTakeThePolesAndTheSeamBack) {
  for (const char* name : {"Albers equal-area conic", "Lambert equal-area conic"}) {
    const auto p = Make(name, 0);
    projection_checks::ExpectSeamInverts(*p, name);
    // Only the latitude is compared after the round trip. For the preset the North Pole is a
    // single plane point, so the longitude that went in cannot be recovered there.
    for (double pole : {90.0, -90.0})
      for (double lambda : {-180.0, -30.0, 0.0, 120.0, 180.0}) {
        const Vector2 v = (*p)(SphericalCycle(pole * kDeg, lambda * kDeg));
        const SphericalCycle back = (*p)(v);
        EXPECT_NEAR(back.phi, pole * kDeg, 1e-7) << name << " at " << pole << ", " << lambda;
      }
  }
}

// The cone's forward and inverse, inline and with their arctangents paired, keep the bits of the
// former calls, kept here as the oracle: the forward on a half-degree grid and the edge rows, the
// inverse at those images, beyond the apex and at the edges of the plane.
TEST(ConicsTest, AlbersSphereKeepsItsBits) {
  // Edge values: both poles, zeros of either sign, numbers so small that their squares underflow,
  // parallels just short of the poles, and NaN. The longitudes below add 250 and -300, which lie
  // outside the usual range.
  std::vector<double> lats = {90, -90, 0, -0.0, 1e-300, -1e-300, 89.99999, -89.99999, NAN};
  std::vector<double> lons = {180, -180, 0, -0.0, 1e-300, -1e-300, 250, -300, NAN};
  // The half-degree grids add 360 latitudes and 720 longitudes to the nine edge values of each
  // list, so every set of parallels is compared at 369 * 729 = 269001 points.
  for (double v = -89.75; v < 90; v += 0.5) lats.push_back(v);
  for (double v = -179.75; v < 180; v += 0.5) lons.push_back(v);
  // The null entry stands for the default parameters. The others give a tangent cone, cones with
  // their apex at the South and at the North Pole, and one with negative n.
  for (const auto& parallels : {std::shared_ptr<ProjectionParameterArray>(), Parallels(10, 45, 45),
                                Parallels(0, -90, -45), Parallels(45, 45, 90), Parallels(-30, 20, -60)}) {
    const auto p = Make("Albers equal-area conic", 0, parallels);
    const auto& a = As<AlbersEquatorial>(p);
    // The oracle below divides by n and holds the cone's formulas only, so a cylinder must stop
    // the test here.
    ASSERT_TRUE(a.IsCone());
    // The reciprocal is stored and multiplied, since x * (1 / n) and x / n can round differently.
    // Any regrouping in the two oracles can change last bits and break the comparison.
    const double n = a.N(), nInv = 1 / a.N(), c = a.C(), rho0 = a.Rho0();
    const auto formerForward = [&](const SphericalCycle& g) {
      const double sinPhi = vrm::Sin(vrm::Radians(g.phi));
      return conics::ConePoint(n, rho0, conics::ApexSqrt(c - 2 * n * sinPhi) * nInv, g.lambda);
    };
    const auto formerInverse = [&](const Vector2& v) {
      // With negative n the cone points the other way, so both arguments change sign. Without this
      // the angle would be off by half a turn for southern cones.
      const double theta = n > 0 ? vrm::Atan2(v.x, rho0 - v.y) : vrm::Atan2(-v.x, v.y - rho0);
      const double dy = rho0 - v.y;
      const double r2 = n * n * (v.x * v.x + dy * dy);
      // Undoes the forward: r2 is n^2 rho^2, and since that equals C - 2 n sin(phi), the sine is
      // (C - r2) / (2 n). The helper around it receives that sine before the arcsine is taken.
      const double phi = vrm::Asin(InverseUnit((c - r2) * nInv * 0.5)), lambda = InverseLongitude(theta * nInv);
      // A point without a valid latitude or longitude gives NaN in both, never half an answer.
      return std::isnan(phi) || std::isnan(lambda) ? SphericalCycle(NAN, NAN) : SphericalCycle(phi, lambda);
    };
    // Hand-picked plane points: the apex and its nearest neighbours, where the angle is undefined
    // or changes at once, then points far off the map and non-finite coordinates. The forward
    // images are added to this list in the loop below.
    std::vector<Vector2> plane = {Vector2(0, rho0), Vector2(-0.0, rho0), Vector2(0, rho0 + 1e-300),
                                  Vector2(1e-300, rho0), Vector2(0, 10), Vector2(5, -5), Vector2(0, 0),
                                  Vector2(NAN, 0), Vector2(0, INFINITY), Vector2(-INFINITY, 1)};
    for (double lat : lats)
      for (double lon : lons) {
        const SphericalCycle g(lat * kDeg, lon * kDeg);
        const Vector2 now = (*p)(g), former = formerForward(g);
        // Compares bit patterns because == would fail on the NaN rows and would accept 0 for -0.
        // The assertion is fatal, so a change that shifts many results stops at the first one.
        ASSERT_TRUE(SameBits(now.x, former.x) && SameBits(now.y, former.y)) << lat << " " << lon;
        plane.push_back(now);
      }
    // Must run after the forward loop, which fills the list with the images. The inverse is thus
    // tested on exactly those values that the forward produces.
    for (const Vector2& v : plane) {
      const SphericalCycle now = (*p)(v), former = formerInverse(v);
      ASSERT_TRUE(SameBits(now.phi, former.phi) && SameBits(now.lambda, former.lambda)) << v.x << " " << v.y;
    }
  }
}

// --- Equidistant ------------------------------------------------------------

TEST(ConicsTest, EquidistantConstantsAndTraits) {
  const auto p = Make("equidistant conic", 0);
  // For parallels 20 and 60, n = (0.939693 - 0.5) / 0.698132 = 0.629813, the difference of the
  // cosines over the distance in radians. G = cos(20) / n + 0.349066 = 1.841084 is the radius at
  // the equator, and it equals Rho0 because the latitude of origin is 0.
  EXPECT_NEAR(As<EquidistantConicEquatorial>(p).N(), 0.6298132863519681, 1e-15);
  EXPECT_NEAR(As<EquidistantConicEquatorial>(p).G(), 1.8410836295550297, 2e-15);
  EXPECT_EQ(As<EquidistantConicEquatorial>(p).Rho0(), As<EquidistantConicEquatorial>(p).G());
  const auto mirrored = Make("equidistant conic", 0, Parallels(0, -20, -60));
  // Mirroring the parallels about the equator turns the sign of both n and G and leaves their size
  // alone.
  EXPECT_NEAR(As<EquidistantConicEquatorial>(mirrored).N(), -0.6298132863519681, 1e-15);
  EXPECT_NEAR(As<EquidistantConicEquatorial>(mirrored).G(), -1.8410836295550297, 2e-15);
  const auto e = Make("equidistant conic", 1);
  EXPECT_NEAR(As<EllipsoidalEquidistantConicEquatorial>(e).N(), 0.6409965, 1e-7);
  EXPECT_NEAR(As<EllipsoidalEquidistantConicEquatorial>(e).G(), 1.8810282, 1e-7);
  const auto apex = Make("equidistant conic", 0, Parallels(0, 30, 90));
  // With the second parallel at the pole its cosine is zero, and the radius has to vanish there,
  // so G is the distance from equator to pole, pi / 2.
  EXPECT_NEAR(As<EquidistantConicEquatorial>(apex).G(), kDeg * 90, 1e-15);
  EXPECT_EQ(OutlineKind(*apex), 'N');
  const auto aspects = GetProjectionByName(UTF8String("equidistant conic"))->Aspects();
  for (uint64_t i : {0u, 1u})
    EXPECT_EQ(aspects->Nth(i)->GetTraits(), ProjectionTraitsSet(ProjectionTraits::IsEquidistant));
  // HasInverse is false, and yet a plane point can still be turned back into a location, as the
  // next test does. The flag must not be read as a statement that the inverse call fails.
  EXPECT_FALSE(p->HasInverse());
}

// The southern rows mirror the northern ones: (10, -45) with parallels -20 and -60 has the x of
// (10, 45) with 20 and 60, and y with its sign turned. The ellipsoidal tables allow the inverse
// 1e-9, a hundred times the forward tolerance.
TEST(ConicsTest, EquidistantReferences) {
  // proj -f %.15f +proj=eqdc +R=1 +lat_1=20 +lat_2=60 +lat_0=0
  CheckReferences(*Make("equidistant conic", 0),
                  {{10, 45, 0.115810722714114, 0.791769720393055},
                   {-30, 60, -0.257080099363750, 1.089974497722341},
                   {100, -20, 1.951113350381673, 0.846140697269603},
                   {170, 85, 0.341805582821660, 1.946029514062006},
                   {-120, -80, -3.135324747042679, 1.034762024560675}},
                  1e-12, 1e-12);
  // proj -f %.15f +proj=eqdc +R=1 +lat_1=-20 +lat_2=-60 +lat_0=0
  CheckReferences(*Make("equidistant conic", 0, Parallels(0, -20, -60)),
                  {{10, -45, 0.115810722714114, -0.791769720393055}, {50, -10, 0.870538809236897, -0.419973700027922}},
                  1e-12, 1e-12);
  // proj -f %.15f +proj=eqdc +R=1 +lat_1=45 +lat_2=45 +lat_0=20
  CheckReferences(*Make("equidistant conic", 0, Parallels(20, 45, 45)),
                  {{10, 45, 0.123100371140219, 0.443938087589577},
                   {-30, 60, -0.267110072774975, 0.748151847658379},
                   {170, 85, 0.260875555241602, 1.588215211116363}},
                  1e-12, 1e-12);
  // proj -f %.15f +proj=eqdc +a=1 +es=0.0066943799901413165 +lat_1=32.5 +lat_2=47.5 +lat_0=0
  CheckReferences(*Make("equidistant conic", 1),
                  {{10, 45, 0.122745744469046, 0.788440727043721},
                   {-30, 60, -0.275925884417919, 1.090006179892964},
                   {100, -20, 2.004114687538213, 0.907867348051625},
                   {170, 85, 0.378675848246246, 2.011190635702360},
                   {-120, -80, -3.189138543506125, 1.140041317056004}},
                  1e-11, 1e-9);
  // proj -f %.15f +proj=eqdc +a=1 +es=0.0066943799901413165 +lat_1=30 +lat_2=90 +lat_0=10
  CheckReferences(*Make("equidistant conic", 1, Parallels(10, 30, 90)),
                  {{10, 45, 0.113190626433723, 0.616371981197550},
                   {-30, 60, -0.220342423319356, 0.918367639850830},
                   {100, -20, 1.899658843576709, 1.152622677748090}},
                  1e-11, 1e-9);
}

TEST(ConicsTest, EquidistantSpacingAndRoundTrips) {
  // A northern cone, a cylinder and a southern cone, each with an origin off the equator, so that
  // a lost origin shift would show in the heights.
  for (const auto& parameters : {Parallels(10, 20, 60), Parallels(10, 30, -30), Parallels(-5, -20, -60)}) {
    const auto p = Make("equidistant conic", 0, parameters);
    const double phi0 = 0.017453292519943295 * std::dynamic_pointer_cast<const LatitudeParameterValue>((*parameters)[0])->Get();
    // Along the central meridian the plane distance must equal the latitude difference in radians.
    // From 10 to 40 degrees, for example, y has to grow by 0.523599.
    for (double lat = -80; lat <= 80; lat += 20)
      EXPECT_NEAR((*p)(SphericalCycle(lat * kDeg, 0)).y - (*p)(SphericalCycle(phi0, 0)).y, lat * kDeg - phi0, 1e-14);
    EXPECT_NEAR((*p)(SphericalCycle(phi0, 0)).y, 0, 1e-15);
    RoundTripGrid(*p, 1e-12);
  }
  // The ellipsoid inverts through the meridian arc's inverse, to rounding.
  const auto ellipsoid = Make("equidistant conic", 1);
  RoundTripGrid(*ellipsoid, 1e-13);
  const auto cylinder = Make("equidistant conic", 1, Parallels(15, 30, -30));
  EXPECT_NEAR((*cylinder)(SphericalCycle(15 * kDeg, 0)).y, 0, 1e-15);
  RoundTripGrid(*cylinder, 1e-13);
  // Beyond the pole's image no latitude answers.
  const double g = As<EllipsoidalEquidistantConicEquatorial>(ellipsoid).G();
  // With the origin on the equator Rho0 equals G, so this point is 12 units from the apex. The
  // farthest image, the South Pole, is only about 1.88 + 1.57 = 3.45 away.
  EXPECT_TRUE((*ellipsoid)(Vector2(0, g - 12)).IsNan());
  // On this cylinder y is the arc length from 15 degrees north. The pole lies near 1.31, so 3.0 is
  // past every latitude.
  EXPECT_TRUE((*cylinder)(Vector2(0, 3.0)).IsNan());
}

// The ellipsoidal cone's forward takes the arc's sine and cosine in one pair with the cone's
// angle: the same bits as the arc from its own sine and cosine and the cone point's, on
// half-degree parallels, the edge rows, NaN, and cones of either sign and with an apex.
TEST(ConicsTest, EllipsoidalEquidistantForwardKeepsItsBits) {
  std::vector<double> lats = {90, -90, 0, -0.0, 1e-300, -1e-300, 89.99999, -89.99999, NAN};
  std::vector<double> lons = {180, -180, 0, -0.0, 1e-300, -1e-300, NAN};
  for (double v = -89.75; v < 90; v += 0.5) lats.push_back(v);
  for (double v = -179.75; v < 180; v += 0.5) lons.push_back(v);
  // Built once from the eccentricity alone. Its M gives the meridian arc for the oracle without
  // going through the projection under test.
  const RectifyingLatitude series(kWGS84->Eccentricity());
  for (const auto& parallels : {std::shared_ptr<ProjectionParameterArray>(), Parallels(10, 30, 90),
                                Parallels(-10, -20, -70)}) {
    const auto p = Make("equidistant conic", 1, parallels);
    const auto& cone = As<EllipsoidalEquidistantConicEquatorial>(p);
    ASSERT_TRUE(cone.IsCone());
    for (double lat : lats)
      for (double lon : lons) {
        const SphericalCycle g(lat * kDeg, lon * kDeg);
        const Vector2 now = (*p)(g);
        // The oracle's radius is G minus the meridian arc, passed to the same cone point helper
        // that the spherical Albers oracle uses. The comparison below is by bits, so zeros must
        // agree in sign and the NaN rows can be compared at all.
        const Vector2 former = conics::ConePoint(cone.N(), cone.Rho0(), cone.G() - series.M(g.phi), g.lambda);
        EXPECT_TRUE(SameBits(now.x, former.x) && SameBits(now.y, former.y)) << lat << " " << lon;
      }
  }
}

// Within 10° of the poles on WGS 84: the forward against PROJ, and round trips through the
// ellipsoidal Albers' own inverse and the numerical inverse of the equidistant conic.
TEST(ConicsTest, EllipsoidalInversesTowardThePoles) {
  using projection_checks::ExpectProjGrid;
  using projection_checks::ExpectRoundTripsTowardThePoles;
  // Reciprocal of the WGS 84 semi-major axis in metres. The PROJ strings below give results in
  // metres, while the projections here work on an ellipsoid whose semi-major axis is 1.
  const double a = 1 / 6378137.0;
  // Each row states the same projection twice, once as parameters for Make and once as a PROJ
  // string, with null standing for the defaults. Change both together, since nothing else ties
  // them to each other.
  const struct {
    const char* name;
    std::shared_ptr<ProjectionParameterArray> parallels;
    const char* proj;
  } rows[] = {
      {"Albers equal-area conic", nullptr, "+proj=aea +ellps=WGS84 +lat_1=29.5 +lat_2=45.5 +lat_0=0"},
      {"Albers equal-area conic", Parallels(-10, -20, -70), "+proj=aea +ellps=WGS84 +lat_1=-20 +lat_2=-70 +lat_0=-10"},
      {"Albers equal-area conic", Parallels(40, 45, 45), "+proj=aea +ellps=WGS84 +lat_1=45 +lat_2=45 +lat_0=40"},
      {"equidistant conic", nullptr, "+proj=eqdc +ellps=WGS84 +lat_1=32.5 +lat_2=47.5 +lat_0=0"},
  };
  for (const auto& r : rows) {
    const auto p = Make(r.name, 1, r.parallels);
    ExpectProjGrid(*p, r.proj, 1e-11, {89.75, 0.25, 180, 4}, a);
    ExpectRoundTripsTowardThePoles(*p, 1e-9, r.proj);
  }
  // The pole rows themselves, and points beyond the map's edge, which no latitude reaches.
  const auto albers = Make("Albers equal-area conic", 1);
  // In the default Albers cone the South Pole is an arc and not a point, so its longitude can be
  // recovered and is held to 1e-12. The latitude there gets only 1e-7, because the radius hardly
  // changes beside the pole.
  for (double lon : {-171.0, 0.0, 120.0}) {
    const SphericalCycle back = (*albers)(projection_checks::At(*albers, -90, lon));
    EXPECT_NEAR(back.phi, -conics::kHalfPi, 1e-7) << lon;
    EXPECT_NEAR(back.lambda, lon * kDeg, 1e-12) << lon;
  }
  // The two pole images on the central meridian give the height of the map. The points tried next
  // lie a millionth of that height past either end, which is enough that they must be refused
  // rather than taken for a rounded pole.
  const Vector2 pole = projection_checks::At(*albers, -90, 0), north = projection_checks::At(*albers, 90, 0);
  EXPECT_TRUE(projection_checks::NoLocationAt((*albers)(pole + (pole - north) * 1e-6)));
  EXPECT_TRUE(projection_checks::NoLocationAt((*albers)(north + (north - pole) * 1e-6)));
}

// --- Lambert conformal ------------------------------------------------------

namespace {
// Tells whether both Mercator projections can be found. A failed lookup arrives as an exception,
// so the answer is false as soon as either name is unknown; other exception types pass through.
bool MercatorRegistered() {
  try {
    GetProjectionByName(UTF8String("Mercator"));
    GetProjectionByName(UTF8String("ellipsoidal Mercator"));
    return true;
  } catch (const ProjectionManagerError&) {
    return false;
  }
}
}  // namespace

TEST(ConicsTest, LambertConstants) {
  const auto p = Make("Lambert conformal conic", 0);
  const auto& l = As<LambertBase>(p);
  // For parallels 30 and 60, n = ln(cos 30 / cos 60) / ln(tan 75 / tan 60) = 0.549306 / 0.767652 =
  // 0.715567, and F = cos(30) tan(60)^n / n = 1.793026. With the origin on the equator tan(45)^n
  // is 1, so Rho0 equals F.
  EXPECT_NEAR(l.N(), 0.715566847180628, 1e-15);
  EXPECT_NEAR(l.F(), 1.7930256259404227, 4.5e-16);
  EXPECT_NEAR(l.Rho0(), 1.7930256259404227, 4.5e-16);
  const auto ellipsoidal = Make("Lambert conformal conic", 1);
  const auto& e = As<LambertBase>(ellipsoidal);
  EXPECT_NEAR(e.N(), 0.7156711, 1e-7);
  EXPECT_NEAR(e.F(), 1.7900736, 1e-7);
  EXPECT_NEAR(e.Rho0(), 1.7900736, 1e-7);
  // Equal parallels turn the quotient of logarithms into 0 / 0, so a tangent cone must take the
  // sine of the parallel itself. The equality is exact for that reason.
  EXPECT_EQ(As<LambertBase>(Make("Lambert conformal conic", 0, Parallels(0, 45, 45))).N(), std::sin(45 * kDeg));
  const auto aspects = GetProjectionByName(UTF8String("Lambert conformal conic"))->Aspects();
  EXPECT_EQ(aspects->Nth(1)->GetMoniker(0), UTF8String("ellipsoidal Lambert conformal conic"));
  EXPECT_EQ(aspects->Nth(0)->GetTraits(),
            ProjectionTraitsSet(ProjectionTraits::HasInverse) | ProjectionTraits::IsConformal);
}

// In the mirrored table x at (10, -45) repeats the default cone's x at (10, 45). Its y, -0.634636,
// is the mirrored -0.846158 raised by 0.211523, the shift from moving the origin to latitude -10.
TEST(ConicsTest, LambertReferences) {
  // proj -f %.15f +proj=lcc +R=1 +lat_1=30 +lat_2=60 +lat_0=0
  CheckReferences(*Make("Lambert conformal conic", 0),
                  {{10, 45, 0.118872914904727, 0.846158345783765},
                   {-30, 60, -0.255717109671307, 1.142752019584040},
                   {100, -20, 2.195013476191419, 1.060998315626569},
                   {170, 85, 0.162392584287717, 1.893111444603405},
                   {-120, -60, -4.589050940074688, 1.461503826306472}},
                  1e-12, 1e-12);
  // proj -f %.15f +proj=lcc +R=1 +lat_1=-30 +lat_2=-60 +lat_0=-10
  CheckReferences(*Make("Lambert conformal conic", 0, Parallels(-10, -30, -60)),
                  {{10, -45, 0.118872914904727, -0.634635590479896}, {50, 10, 1.188501529738674, 0.067708753033529}},
                  1e-12, 1e-12);
  // proj -f %.15f +proj=lcc +R=1 +lat_1=45 +lat_2=45 +lat_0=20
  CheckReferences(*Make("Lambert conformal conic", 0, Parallels(20, 45, 45)),
                  {{10, 45, 0.123100371140219, 0.457118694623146}, {-50, 10, -0.953243787678018, 0.105951903941797}},
                  1e-12, 1e-12);
  // proj -f %.15f +proj=lcc +a=1 +es=0.0066943799901413165 +lat_1=30 +lat_2=60 +lat_0=0
  CheckReferences(*Make("Lambert conformal conic", 1),
                  {{10, 45, 0.119086699535135, 0.841643088303023},
                   {-30, 60, -0.256359723096854, 1.138270353219495},
                   {100, -20, 2.188024808572680, 1.060819364871792},
                   {170, 85, 0.162818361480580, 1.890491358777937},
                   {-120, -60, -4.563192412090631, 1.461421410454343}},
                  1e-11, 1e-11);
  // proj -f %.15f +proj=lcc +a=1 +es=0.0066943799901413165 +lat_1=-30 +lat_2=-60 +lat_0=-10
  CheckReferences(*Make("Lambert conformal conic", 1, Parallels(-10, -30, -60)),
                  {{10, -45, 0.119086699535135, -0.631753871968945}, {50, 10, 1.185729353092258, 0.064864892594643}},
                  1e-11, 1e-11);
}

TEST(ConicsTest, LambertRoundTripsAndOutsidePoints) {
  for (uint64_t aspect : {0u, 1u})
    for (const auto& parameters : {Parallels(0, 30, 60), Parallels(-10, -30, -60)}) {
      const auto p = Make("Lambert conformal conic", aspect, parameters);
      for (double lat = -80; lat <= 80; lat += 20)
        for (double lon = -175; lon <= 175; lon += 25) {
          const SphericalCycle back = (*p)((*p)(SphericalCycle(lat * kDeg, lon * kDeg)));
          // The ellipsoidal latitude is a root found to 1e-11.
          EXPECT_NEAR(back.phi, lat * kDeg, aspect == 0 ? 1e-12 : 1e-11);
          EXPECT_NEAR(back.lambda, lon * kDeg, 1e-12);
        }
      // These values lie just outside the sphere's ranges: 1.6 is past pi / 2 = 1.5708 and 3.2 is
      // past pi = 3.1416. Such input gives NaN and is not wrapped or clamped.
      EXPECT_TRUE(std::isnan((*p)(SphericalCycle(1.6, 0)).x));
      EXPECT_TRUE(std::isnan((*p)(SphericalCycle(0, 3.2)).y));
      EXPECT_TRUE(std::isnan((*p)(Vector2(NAN, 0)).lambda));
    }
}

// A conformal cone sends one pole to infinity, or both when n is 0, so the map is cut short there.
// The table shows the cut as n changes: 1e-5 at an infinite pole, 2.5e-6 at the apex pole for n =
// 0.1, and none from n = 0.2 on. A negative n swaps the two ends.
TEST(ConicsTest, LambertDrawableLatitudes) {
  struct Case {
    double n, lower, upper;
  } cases[] = {{0, -vrm::piHalf + 1e-5, vrm::piHalf - 1e-5},
               {0.1, -vrm::piHalf + 1e-5, vrm::piHalf - 2.5e-6},
               {0.2, -vrm::piHalf + 1e-5, vrm::piHalf},
               {0.7, -vrm::piHalf + 1e-5, vrm::piHalf},
               {-0.1, -vrm::piHalf + 2.5e-6, vrm::piHalf - 1e-5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    // The bounds are filled in by reference. Starting from NaN makes a bound that was never
    // written fail the checks below.
    vrm::Latitude lower = NAN, upper = NAN;
    const auto p = Make("Lambert conformal conic", 0);
    // The cone constant is passed separately, so the table can try values of n that do not belong
    // to the projection it is called with.
    ConformalBoundary(p.get(), c.n, lower, upper);
    // The tolerance is smaller than the spacing of doubles near pi / 2, about 2.2e-16, so this
    // amounts to an exact comparison.
    EXPECT_NEAR(lower, c.lower, 1e-17);
    EXPECT_NEAR(upper, c.upper, 1e-17);
  }
  const auto p = Make("Lambert conformal conic", 0, Parallels(-10, -30, -60));
  const auto& l = As<LambertBase>(p);
  // Negative n puts the apex at the South Pole, which is therefore drawn completely, while the
  // northern end is cut. The bound itself belongs to the domain, as the next lines show by
  // stepping 1e-9 past it.
  EXPECT_EQ(l.LowerLatitude(), -vrm::piHalf);
  EXPECT_EQ(l.UpperLatitude(), vrm::piHalf - 1e-5);
  EXPECT_TRUE(p->InDomain(SphericalCycle(l.UpperLatitude(), 0)));
  EXPECT_FALSE(p->InDomain(SphericalCycle(l.UpperLatitude() + 1e-9, 0)));
  const auto q = Make("Lambert conformal conic", 1);
  EXPECT_TRUE(q->InDomain(SphericalCycle(As<LambertBase>(q).LowerLatitude(), 0)));
  EXPECT_FALSE(q->InDomain(SphericalCycle(As<LambertBase>(q).LowerLatitude() - 1e-9, 0)));
}

// The former ellipsoidal Lambert inverse: the root of the isometric equation, found to 1e-11.
SphericalCycle FormerLambertInverse(const LambertBase& l, double e, const Vector2& p) {
  if (std::isnan(p.x) || std::isnan(p.y)) return SphericalCycle(NAN, NAN);
  const double n = l.N(), dy = l.Rho0() - p.y;
  const double theta = n > 0 ? vrm::Atan2(p.x, dy) : vrm::Atan2(-p.x, -dy);
  // The sign keeps r positive for either kind of cone, because F has the sign of n. A negative r
  // could not be raised to the fractional power 1 / n below.
  const double r = std::sqrt(p.x * p.x + dy * dy) * (n > 0 ? 1 : -1) * (1 / l.F());
  const double t = vrm::Power(r, 1 / n);
  // This is the exact latitude for a sphere with the same t. On the ellipsoid it lies close to the
  // answer and serves as the start of the root search.
  const double guess = conics::kHalfPi - 2 * vrm::Atan(t);
  const LambertPhiIter f(e, t);
  // The bracket runs to the pole on the apex side but stops at the drawable limit on the other
  // side, where the image goes to infinity. Which end is which depends on the sign of n.
  const double phi = n > 0 ? Root(l.LowerLatitude(), guess, conics::kHalfPi, 1e-11, f, NAN, NAN)
                           : Root(-conics::kHalfPi, guess, l.UpperLatitude(), 1e-11, f, NAN, NAN);
  // The search hands back a value even when the bracket held no root, so the residual decides.
  // Written as a negated comparison, the test also rejects a NaN residual.
  if (!(std::fabs(f(phi)) <= 1e-9)) return SphericalCycle(NAN, NAN);
  return SphericalCycle(phi, theta * (1 / n));
}

// The latitude of the image's isometric value t in long double.
long double LambertRoot(const LambertBase& l, long double e, const Vector2& p) {
  const double n = l.N(), dy = l.Rho0() - p.y;
  // t is kept in double, computed as in the oracle above. Only solving for the latitude is done in
  // long double, so the result measures the error of the solver and not that of t.
  const double t = vrm::Power(std::sqrt(p.x * p.x + dy * dy) * (n > 0 ? 1 : -1) * (1 / l.F()), 1 / n);
  long double phi = conics::kHalfPi - 2 * std::atan((long double)t);
  // Fixed-point iteration without a stopping test. The error shrinks by a factor of roughly e^2,
  // about 0.0067, in each round, so 60 rounds go far past the precision of the type.
  for (int i = 0; i < 60; ++i) {
    const long double es = e * std::sin(phi);
    phi = 1.5707963267948966192313216916397514L - 2 * std::atan(t * std::pow((1 - es) / (1 + es), e / 2));
  }
  return phi;
}

// The former ellipsoidal Albers inverse: q from the image, then Snyder's iteration from asin(q / 2).
SphericalCycle FormerAlbersInverse(const EllipsoidalAlbersEquatorial& a, double e, const Vector2& p, double* qOut) {
  const double fN = a.N(), fNInv = 1 / fN, fRho0 = a.Rho0(), fC = a.C();
  double q, lambda;
  if (a.IsCone()) {
    const double dy = fRho0 - p.y;
    lambda = (fN > 0 ? vrm::Atan2(p.x, dy) : vrm::Atan2(-p.x, -dy)) * fNInv;
    // Inverts rho = sqrt(C - n q) / n: squaring gives q = (C - n^2 rho^2) / n. On the cylinder y
    // is q / (2 n) less the origin offset, so the other branch only has to add the offset and
    // multiply.
    q = (fC - fN * fN * (p.x * p.x + dy * dy)) * fNInv;
  } else {
    lambda = p.x * fNInv;
    q = 2 * fN * (p.y + fRho0);
  }
  *qOut = q;
  // The value of q at the pole, the largest that any latitude reaches. It separates points on the
  // map from points beyond its edge.
  const double qp = a.calcq(vrm::Latitude(conics::kHalfPi));
  // An excess of 1e-12 relative is put down to rounding and handled as the pole on the next line.
  // Anything larger has no latitude. The negated form also catches a NaN q.
  if (!(std::fabs(q) <= qp * (1 + 1e-12)) || std::isnan(lambda)) return SphericalCycle(NAN, NAN);
  if (std::fabs(q) >= qp) return SphericalCycle(std::copysign(conics::kHalfPi, q), lambda);
  const double e2 = e * e, kp2 = 1 - e2;
  double phi = vrm::Asin(q / 2);
  for (int i = 0; i < 64; ++i) {
    double s, c;
    vrm::SinCos(vrm::Radians(phi), &s, &c);
    const double w = 1 - e2 * s * s;
    // A Newton step: the derivative of q by latitude is 2 (1 - e^2) cos(phi) / w^2, so the
    // remaining difference in q is divided by it.
    const double step = (q - a.calcq(vrm::Latitude(phi))) * w * w / (2 * kp2 * c);
    // The cosine in the divisor vanishes toward the poles, so the step can become infinite or NaN.
    // Stopping here keeps the last usable latitude.
    if (!std::isfinite(step)) break;
    // Near a pole a step can overshoot, and past it the cosine would turn negative and drive the
    // iteration the wrong way. Clamping keeps the latitude in range.
    phi = std::clamp(phi + step, -conics::kHalfPi, conics::kHalfPi);
    if (std::fabs(step) <= 1e-15) break;
  }
  return SphericalCycle(phi, lambda);
}

// The latitude of q in long double, by Newton's method.
long double AlbersRoot(long double e, double q) {
  long double phi = std::asin((long double)q / 2);
  for (int i = 0; i < 40; ++i) {
    const long double s = std::sin(phi), c = std::cos(phi), w = 1 - e * e * s * s;
    // The closed form of q, written out in long double rather than taken from calcq, so the
    // reference does not inherit double rounding. It divides by 2 e and therefore needs an
    // eccentricity above zero.
    const long double qf = (1 - e * e) * (s / w + std::log((1 + e * s) / (1 - e * s)) / (2 * e));
    if (!(c > 0)) break;
    phi += (q - qf) * w * w / (2 * (1 - e * e) * c);
  }
  return phi;
}

// Distance from the size of x to the next larger double: 2.2e-16 at 1, and the smallest subnormal
// number at 0. Because it collapses near zero, one comparison below puts a floor under its
// argument.
double Ulp(double x) { return std::nextafter(std::fabs(x), INFINITY) - std::fabs(x); }

// The conic inverses that start from the conformal or authalic series give the former iteration's
// latitude within 1 ulp, or lie no farther than it (plus 2 ulp) from the long-double root; longitudes
// (a bound that rounding passed taken as the bound) and the points off the map are unchanged.
// Half-degree parallels and the edge rows.
TEST(ConicsTest, SeriesInversesKeepTheFormerLatitudes) {
  std::vector<double> lats = {90, -90, 1e-300, -1e-300, 0, 89.99999, -89.99999};
  std::vector<double> lons = {180, -180, 1e-300, 0};
  for (double v = -89.75; v < 90; v += 0.5) lats.push_back(v);
  for (double v = -177.25; v < 180; v += 5) lons.push_back(v);
  // Kept in long double for the reference roots and narrowed to double wherever an oracle is
  // called, since the oracles must work with the precision of the code they stand for.
  const long double e = std::sqrt((long double)kWGS84->ESquared());
  // Northern and southern cones, and finally 20 and -20, which is a cylinder for both projections.
  // For that row the Lambert projection depends on a registered ellipsoidal Mercator.
  for (const auto& parallels : {Parallels(0, 30, 60), Parallels(-10, -30, -60), Parallels(0, 29.5, 45.5),
                                Parallels(0, -20, -60), Parallels(0, 20, -20)}) {
    const auto lambert = Make("Lambert conformal conic", 1, parallels);
    const auto albers = Make("Albers equal-area conic", 1, parallels);
    const auto& l = As<LambertBase>(lambert);
    const auto& a = As<EllipsoidalAlbersEquatorial>(albers);
    // A Lambert projection with n = 0 hands its work to a delegate and has no cone constants that
    // the oracle could use. Only the Albers half of the loop then runs.
    const bool lambertCone = !l.Delegate();
    for (double lat : lats)
      for (double lon : lons) {
        const SphericalCycle g(lat * kDeg, lon * kDeg);
        SCOPED_TRACE(testing::Message() << lat << " " << lon);
        if (lambertCone) {
          const Vector2 image = (*lambert)(g);
          // The oracle's result passes through WithinRange before the comparison, so that a value
          // which rounding carried just past a bound counts as the bound. Without it, points on
          // the outer meridians could differ in longitude for no real reason.
          const SphericalCycle now = (*lambert)(image), former = Projection::WithinRange(FormerLambertInverse(l, double(e), image));
          ASSERT_EQ(std::isnan(now.phi), std::isnan(former.phi));
          if (!std::isnan(now.phi)) {
            EXPECT_TRUE(now.lambda == former.lambda || (std::isnan(now.lambda) && std::isnan(former.lambda)));
            // The costly long-double root is computed only where the two results differ by more
            // than one unit in the last place of the latitude.
            if (std::fabs(now.phi - former.phi) > Ulp(former.phi)) {
              // Both subtract from pi/2 (the residual, the conformal latitude): near the equator
              // they round at that scale, not the latitude's.
              const long double root = LambertRoot(l, e, image);
              // The floor of 0.1 keeps the allowance at 2 * 1.4e-17 or more. At latitude zero a
              // unit in the last place is practically nothing, while the actual rounding comes
              // from a subtraction near pi / 2.
              EXPECT_LE(std::fabs(now.phi - root),
                        std::fabs(former.phi - root) + 2 * Ulp(std::max(std::fabs(former.phi), 0.1)));
            }
          }
        }
        const Vector2 image = (*albers)(g);
        double q;
        const SphericalCycle now = (*albers)(image), former = Projection::WithinRange(FormerAlbersInverse(a, double(e), image, &q));
        ASSERT_EQ(std::isnan(now.phi), std::isnan(former.phi));
        if (std::isnan(now.phi)) continue;
        EXPECT_TRUE(now.lambda == former.lambda || (std::isnan(now.lambda) && std::isnan(former.lambda)));
        if (std::fabs(now.phi - former.phi) > Ulp(former.phi)) {
          // Either iteration stops where q(phi) meets q within its rounding: near the poles that
          // leaves the latitude uncertain by the rounding of q times dphi/dq.
          const long double root = AlbersRoot(e, q);
          const double s = std::sin(former.phi), w = 1 - e * e * s * s;
          // Turns an error in q into an error in latitude. At 89.75 degrees the cosine is 0.004363
          // and the factor about 114, so two units in the last place of a q near 2 allow about
          // 5e-14 in latitude.
          const double dPhiDq = w * w / (2 * (1 - e * e) * std::cos(former.phi));
          EXPECT_LE(std::fabs(now.phi - root),
                    std::fabs(former.phi - root) + 2 * Ulp(former.phi) + 2 * Ulp(q) * dPhiDq);
        }
      }
  }
  // Far out, beyond the limits and not a number, both answer alike.
  for (const auto& parallels : {Parallels(0, 30, 60), Parallels(-10, -30, -60)}) {
    const auto lambert = Make("Lambert conformal conic", 1, parallels);
    const auto& l = As<LambertBase>(lambert);
    // These points are not images of any grid location: very distant ones on both sides, one that
    // overflows when squared, and one NaN. Both solvers must agree on whether a latitude exists at
    // all, and where one does, they need only agree to the oracle's root tolerance.
    for (const Vector2& v : {Vector2(0, -1e6), Vector2(0, 1e6), Vector2(3e5, 2), Vector2(NAN, 0), Vector2(0, 1e300)}) {
      const SphericalCycle now = (*lambert)(v), former = FormerLambertInverse(l, double(e), v);
      EXPECT_EQ(std::isnan(now.phi), std::isnan(former.phi)) << v.x << " " << v.y;
      if (!std::isnan(former.phi)) {
        EXPECT_NEAR(now.phi, former.phi, 1e-11) << v.x << " " << v.y;
      }
    }
  }
}

TEST(ConicsTest, LambertIsConformal) {
  // The sample pairs are latitude first, unlike the reference tables. They stay clear of the poles
  // on both datums.
  for (uint64_t aspect : {0u, 1u})
    ExpectConformal(*Make("Lambert conformal conic", aspect), aspect == 0 ? 0 : kWGS84->ESquared(),
                    {{-50, -120}, {-50, 0}, {-50, 60}, {10, -120}, {10, 0}, {10, 60},
                     {45, -120}, {45, 0}, {45, 60}, {75, -120}, {75, 0}, {75, 60}});
}

TEST(ConicsTest, LambertMercatorCase) {
  // The cylinder is delegated, so what is expected depends on the registry. Without a Mercator the
  // lookup error must reach the caller, and the rest of the test is skipped because there is
  // nothing to measure.
  if (!MercatorRegistered()) {
    // Without a Mercator the cylinder is not made at all.
    for (uint64_t aspect : {0u, 1u}) {
      try {
        Make("Lambert conformal conic", aspect, Parallels(0, 0, 0));
        ADD_FAILURE() << "made a Lambert cylinder without a Mercator";
      } catch (const ProjectionManagerError& e) {
        EXPECT_EQ(e.Code(), eNoProjectionByThatName);
      }
    }
    GTEST_SKIP() << "Mercator is not registered";
  }
  const auto p = Make("Lambert conformal conic", 0, Parallels(0, 0, 0));
  // For the delegated cylinder N is exactly 0 and F carries the scale, the cosine of the standard
  // parallel: 1 at the equator and 0.866025 for 30 and -30.
  EXPECT_EQ(As<LambertBase>(p).N(), 0);
  EXPECT_EQ(As<LambertBase>(p).F(), 1);
  const Vector2 v = (*p)(SphericalCycle(0, 0.75));
  EXPECT_NEAR(v.x, 0.75, 1e-15);
  EXPECT_NEAR(v.y, 0, 1e-15);
  const auto shifted = Make("Lambert conformal conic", 0, Parallels(20, 30, -30));
  EXPECT_NEAR(As<LambertBase>(shifted).F(), 0.8660254037844387, 1e-16);
  // The delegate's heights must still be shifted so that the latitude of origin, 20 degrees, lies
  // at y = 0.
  EXPECT_NEAR((*shifted)(SphericalCycle(20 * kDeg, 0.3)).y, 0, 1e-15);
  const auto clone = shifted->Clone();
  for (double lat = -60; lat <= 60; lat += 30)
    EXPECT_EQ((*clone)(SphericalCycle(lat * kDeg, 1)), (*shifted)(SphericalCycle(lat * kDeg, 1)));
  EXPECT_EQ(As<LambertBase>(Make("Lambert conformal conic", 1, Parallels(0, 0, 0))).N(), 0);
}

TEST(ConicsTest, HerschelPreset) {
  const auto factory = GetProjectionByName(UTF8String("Herschel conformal conic"))->DefaultAspect();
  EXPECT_EQ(factory->GetTraits(), ProjectionTraitsSet(ProjectionTraits::IsConformal));
  // Only the latitude of origin may be changed. Both standard parallels are fixed, because
  // together they determine n, which is what defines this preset.
  EXPECT_FALSE(factory->GetInvariants().ProhibitsParameter(0));
  EXPECT_TRUE(factory->GetInvariants().ProhibitsParameter(1));
  EXPECT_TRUE(factory->GetInvariants().ProhibitsParameter(2));
  const auto& parameters = *factory->GetDefaultParameters();
  // All three latitudes are asin(1 / 3) = 19.4712 degrees. With equal parallels n is the sine of
  // that angle, so the cone constant becomes 1 / 3.
  for (unsigned long i = 0; i < 3; ++i)
    EXPECT_NEAR(std::dynamic_pointer_cast<const LatitudeParameterValue>(parameters[i])->Get().Value(),
                19.47122063449069, 1e-13);
  const auto p = factory->New(kSphere, conics::OriginCenter(), conics::OriginCenter(), factory->GetDefaultParameters());
  EXPECT_NEAR(As<LambertBase>(p).N(), 1.0 / 3, 1e-15);
  const auto clone = p->Clone();
  EXPECT_EQ((*clone)(SphericalCycle(0.5, 1)), (*p)(SphericalCycle(0.5, 1)));
}

TEST(ConicsTest, LambertDegenerateParameters) {
  // A standard parallel at a pole makes no cone.
  for (uint64_t aspect : {0u, 1u}) {
    // The value 90 is a legal latitude, so it gets past parameter checking. The cosine there is 0
    // and its logarithm has no finite value, so construction must fail with incompatible
    // parameters and not with the factory's parameter error.
    try {
      Make("Lambert conformal conic", aspect, Parallels(0, 30, 90));
      ADD_FAILURE() << "made a Lambert conic with a parallel at the pole";
    } catch (const ProjectionError& e) {
      EXPECT_EQ(e.Code(), ProjectionError::eIncompatibleParameters);
    }
  }
}

// --- Tissot -----------------------------------------------------------------

namespace {
constexpr const char* kTissot = "Tissot equal-area conic";

// Builds the parameters for the Tissot conic, which takes two latitudinal limits instead of an
// origin and parallels. Both are in degrees, south first.
std::shared_ptr<ProjectionParameterArray> Limits(double south, double north) {
  return conics::LatitudeParameters({{"Southern latitudinal limit", south}, {"Northern latitudinal limit", north}});
}
}  // namespace

TEST(ConicsTest, TissotConstantsPointAndScale) {
  const auto p = Make(kTissot, 0);
  const auto& t = As<TissotConicEquatorial>(p);
  EXPECT_NEAR(t.N(), 0.6016988599606168, 1e-15);
  EXPECT_NEAR(t.C(), 1.1195824220744073, 2e-15);
  const Vector2 v = (*p)(SphericalCycle(45 * kDeg, 10 * kDeg));
  EXPECT_NEAR(v.x, 0.1227390, 1e-7);
  EXPECT_NEAR(v.y, -1.1644621, 1e-7);
  // The apex is the origin: the parallel scale is n rho / cos phi, the same at both limits.
  for (double limit : {vrm::DMS(24, 34, 0), vrm::DMS(49, 25, 0)}) {
    // The longitude is arbitrary: the apex is the plane's origin, so hypot gives the radius of the
    // parallel whatever the angle.
    const Vector2 e = (*p)(SphericalCycle(limit * kDeg, 0.4));
    EXPECT_NEAR(t.N() * std::hypot(e.x, e.y) / std::cos(limit * kDeg), 1.0119206, 1e-7);
  }
  EXPECT_EQ(GetProjectionByName(UTF8String(kTissot))->DefaultAspect()->GetTraits(),
            ProjectionTraitsSet(ProjectionTraits::IsAuthalic));
  EXPECT_EQ(OutlineKind(*p), 'C');
  EXPECT_EQ(OutlineKind(*Make(kTissot, 0, Limits(40, 90))), 'C');
  // One point lies past longitude 180 and the other has NaN as its third argument. Both must give
  // NaN in x and y rather than a point that looks valid.
  for (const SphericalCycle& outside : {SphericalCycle(0.5, 181 * kDeg), SphericalCycle(0.5, 0.1, NAN)}) {
    EXPECT_TRUE(std::isnan((*p)(outside).x));
    EXPECT_TRUE(std::isnan((*p)(outside).y));
  }
  // Southern limits: the cone about the South Pole, drawn from its apex turned by 180°.
  const Vector2 m = (*Make(kTissot, 0, Limits(-vrm::DMS(49, 25, 0), -vrm::DMS(24, 34, 0))))(
      SphericalCycle(-45 * kDeg, 10 * kDeg));
  // Mirroring (0.1227, -1.1645) about the equator turns y to +1.1645, and the half turn about the
  // apex then changes both signs. The result keeps the northern y and has x negated.
  EXPECT_NEAR(m.x, -0.1227390, 1e-7);
  EXPECT_NEAR(m.y, -1.1644621, 1e-7);
}

TEST(ConicsTest, TissotRefusesLimitsWithoutACone) {
  // Limits that balance about the equator, a pair of zeros included, leave no cone, so the error
  // concerns the combination. An infinite limit is a bad value in itself and is reported with the
  // factory's error type further down.
  for (const auto& limits : {Limits(-30, 30), Limits(-90, 90), Limits(0, 0)}) {
    try {
      Make(kTissot, 0, limits);
      ADD_FAILURE() << "made a Tissot conic with n = 0";
    } catch (const ProjectionError& e) {
      EXPECT_EQ(e.Code(), ProjectionError::eIncompatibleParameters);
    }
  }
  try {
    Make(kTissot, 0, Limits(20, INFINITY));
    ADD_FAILURE() << "no error for an infinite limit";
  } catch (const ProjectionFactoryError& e) {
    EXPECT_EQ(e.Code(), ProjectionFactoryError::eParameterValue);
  }
}

// --- Bipolar oblique --------------------------------------------------------

TEST(ConicsTest, BipolarConstantsAndCentre) {
  const auto p = Make("bipolar oblique conic conformal", 0);
  // A reference into the projection, valid only as long as p lives.
  const BipolarOblique::Constants& k = As<BipolarOblique>(p).GetConstants();
  const struct {
    double value, expected;
  } rows[] = {{k.lambdaB / kDeg, -19.99334892621397},
              {k.n, 0.630558448812747},
              {k.F0, 1.8337596639720486},
              {k.k0, 1.034621637147936},
              {k.F, 1.89724742567461},
              {k.alphaAB / kDeg, 46.78202899618372},
              {k.alphaBA / kDeg, 104.42834419231866},
              {k.T, 1.27246578267089},
              {k.rhoC, 1.207091215215687},
              {k.zC / kDeg, 52.03887600883551},
              {k.phi0 / kDeg, 17.27457108252915},
              {k.beta / kDeg, 45.81996652376447}};
  // The tolerance is absolute up to 1 and relative above it. An angle of 104.43 degrees may thus
  // be off by about 1e-10, whereas n = 0.63 must agree to 1e-12.
  for (const auto& r : rows) EXPECT_NEAR(r.value, r.expected, 1e-12 * std::max(1.0, std::fabs(r.expected)));
  const auto factory = GetProjectionByName(UTF8String("bipolar oblique conic conformal"))->DefaultAspect();
  EXPECT_EQ(factory->GetTraits(), ProjectionTraitsSet(ProjectionTraits::IsConformal));
  EXPECT_EQ(factory->GetAspect()->GetProjectionAspect(), Aspect::ProjectionAspects::Custom);
  EXPECT_EQ(factory->GetDefaultParameters()->size(), 0u);
  // The map's own centre, in degrees: its image must be the origin of the plane, which checks the
  // final rotation and shift together.
  const Vector2 c = (*p)(SphericalCycle(17.247477805555558 * kDeg, -73.03659280555556 * kDeg));
  EXPECT_NEAR(c.x, 0, 1e-7);
  EXPECT_NEAR(c.y, 0, 1e-7);
}

TEST(ConicsTest, BipolarReferences) {
  const auto p = Make("bipolar oblique conic conformal", 0);
  // Points on both cones: (0, -90) on cone B near the seam, (40, -100) on cone B, (-30, -60) on cone A.
  const std::vector<Reference> cones = {
      {-90, 0, -0.2990478, -0.2905940}, {-100, 40, -0.3507799, 0.4229441}, {-60, -30, 0.2392519, -0.7925153}};
  // proj -f %.12f +proj=bipc +R=1 +ns, grid points off the seam between the cones (near it PROJ's
  // correction differs), and (15° N, 155° W), where PROJ takes the other cone.
  const std::vector<Reference> proj = {
      {-85, -55, 0.033999725725, -1.275766884952},  {-35, -45, 0.553351953091, -1.070257815883},
      {-55, -25, 0.311567466893, -0.706069777293},  {-115, 5, -0.766820896035, -0.125107256636},
      {-35, 15, 0.643920054734, 0.001285387637},    {-145, 35, -0.938868093811, 0.683605118599},
      {-115, 45, -0.497785484948, 0.567915086935},  {-95, 55, -0.238266769114, 0.656442887210},
      {-135, 65, -0.454784147266, 0.955360847988},  {175, 65, -0.569588656595, 1.292068520354},
      {-55, 75, -0.006910566782, 1.024401041711},   {-105, 85, -0.170457210770, 1.162048910357},
      {-100, 40, -0.350779943300, 0.422944101000},  {-60, -30, 0.239251867100, -0.792515348500}};
  // Both lists are walked by pointer to avoid copying them. They share a 1e-7 tolerance, set by
  // the rows that are given to only seven decimals.
  for (const auto* rows : {&cones, &proj})
    for (const Reference& r : *rows) {
      SCOPED_TRACE(testing::Message() << r.lon << " " << r.lat);
      const Vector2 v = (*p)(SphericalCycle(r.lat * kDeg, r.lon * kDeg));
      EXPECT_NEAR(v.x, r.x, 1e-7);
      EXPECT_NEAR(v.y, r.y, 1e-7);
    }
  // Longitudes are wrapped before the formulas.
  const Vector2 wrapped = (*p)(SphericalCycle(0.3, -100 * kDeg + vrm::twoPi)), plain = (*p)(SphericalCycle(0.3, -100 * kDeg));
  // The wrapped point has longitude -100 + 360 = 260 degrees. A small tolerance is needed because
  // adding and removing a full turn in radians is not exact.
  EXPECT_NEAR(wrapped.x, plain.x, 1e-14);
  EXPECT_NEAR(wrapped.y, plain.y, 1e-14);
  ExpectConformal(*p, 0, {{-55, -85}, {-45, -35}, {-25, -55}, {5, -115}, {45, -115}, {65, -135}, {75, -55}});
  ExpectCloneMapsAlike(p);
}

namespace {

// An independent ring test: the ring's great circles sampled densely, longitudes
// unwrapped west of 0 (the ring spans 170° E westward to 15° W), and the parity of
// the crossings of a ray along the parallel. Nothing is said within 1e-5 of an edge.
struct ReferenceRing {
  // The ring as a closed polygon of 20000 points, ten great-circle segments of 2000 steps each.
  // Consecutive points must differ, because Inside divides by the squared length of every edge.
  std::vector<std::pair<double, double>> points;  // (unwrapped longitude, latitude)

  // Moves positive longitudes down by a full turn, so that 170 degrees east becomes -190. The ring
  // then runs from -190 to -15 without a jump at 180, and planar geometry can be used.
  static double Unwrap(double lambda) { return lambda > 0 ? lambda - vrm::twoPi : lambda; }

  ReferenceRing() {
    // Vertices as latitude and longitude in degrees, with the first repeated at the end so that
    // ten segments come from eleven rows.
    const double v[11][2] = {{60, -15}, {0, -30},  {-60, -20}, {-60, -90}, {-5, -105}, {15, -160},
                             {50, 170}, {89, 170}, {89, -90},  {89, -15},  {60, -15}};
    auto unit = [](double lat, double lon) {
      return Vector3(std::cos(lat * kDeg) * std::cos(lon * kDeg), std::cos(lat * kDeg) * std::sin(lon * kDeg),
                     std::sin(lat * kDeg));
    };
    for (int i = 0; i < 10; ++i) {
      const Vector3 a = unit(v[i][0], v[i][1]), b = unit(v[i + 1][0], v[i + 1][1]);
      const double omega = std::acos(a.x * b.x + a.y * b.y + a.z * b.z);
      const int steps = 2000;
      // The end point of a segment is left out, because the next segment starts with it. Including
      // it would create an edge of zero length.
      for (int j = 0; j < steps; ++j) {
        // Weights of spherical linear interpolation: at t = 0 they are 1 and 0, and in between
        // they keep the sum of the two vectors on the great circle.
        const double t = double(j) / steps, wa = std::sin((1 - t) * omega) / std::sin(omega),
                     wb = std::sin(t * omega) / std::sin(omega);
        const double x = wa * a.x + wb * b.x, y = wa * a.y + wb * b.y, z = wa * a.z + wb * b.z;
        points.emplace_back(Unwrap(std::atan2(y, x)), std::atan2(z, std::hypot(x, y)));
      }
    }
  }

  // 1 inside, 0 outside, -1 too near an edge to say.
  int Inside(double phi, double lambda) const {
    const double px = Unwrap(lambda);
    bool inside = false;
    for (size_t i = 0; i < points.size(); ++i) {
      const auto [ax, ay] = points[i];
      // The index wraps round, so the last point is joined to the first and the polygon is closed.
      const auto [bx, by] = points[(i + 1) % points.size()];
      const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
      // Finds the nearest point of the edge, clamped to its two ends. If that is closer than 1e-5,
      // the answer is withheld, because the straight sampled edge and the true arc might disagree
      // there.
      const double t = std::clamp(((px - ax) * dx + (phi - ay) * dy) / len2, 0.0, 1.0);
      if (std::hypot(px - ax - t * dx, phi - ay - t * dy) < 1e-5) return -1;
      // Counts an edge only when its ends lie on different sides of the parallel, with equality
      // assigned to one side. A vertex lying exactly on the parallel is then not counted twice,
      // and horizontal edges never reach the division by dy.
      if ((ay <= phi) != (by <= phi) && px < ax + (phi - ay) / dy * dx) inside = !inside;
    }
    return inside ? 1 : 0;
  }
};

}  // namespace

namespace {

// The bipolar forward as it was, with one sine and cosine call an angle.
Vector2 FormerBipolarForward(const BipolarOblique::Constants& k, const SphericalCycle& p) {
  constexpr double kPoleALongitude = 110 * kDeg, kPoleDistance = 104 * kDeg;
  // The longitude is wrapped before any difference is formed, because the choice between the cones
  // compares an azimuth and must not depend on extra turns.
  const double lambda = WrapLongitude(p.lambda);
  double sinPhi, cosPhi, sinDl, cosDl;
  vrm::SinCos(vrm::Radians(p.phi), &sinPhi, &cosPhi);
  vrm::SinCos(vrm::Radians(k.lambdaB - lambda), &sinDl, &cosDl);
  const double tanPhi = sinPhi / cosPhi;
  // Raises the tangent to the power n through a logarithm and an exponential. The oracle must keep
  // this form, since a direct power function may round differently.
  auto tanN = [&k](double z) { return vrm::Exp(k.n * vrm::Ln(vrm::Tan(vrm::Radians(z)))); };
  const double azB = vrm::Atan2(sinDl, k.cosPhiB * tanPhi - k.sinPhiB * cosDl);
  double xp, yp;
  // The azimuth seen from pole B chooses the cone. Beyond the direction of pole A, about 104.43
  // degrees, the point belongs to the cone around A, otherwise to the one around B.
  if (azB > k.alphaBA) {
    double sinA, cosA;
    vrm::SinCos(vrm::Radians(lambda + kPoleALongitude), &sinA, &cosA);
    const double zA = vrm::Acos(k.sinPhiA * sinPhi + k.cosPhiA * cosPhi * cosA);
    const double azA = vrm::Atan2(sinA, k.cosPhiA * tanPhi - k.sinPhiA * cosA);
    const double tz = tanN(zA / 2);
    double rho = k.F * tz;
    const double kk = vrm::Acos((tz + tanN((kPoleDistance - zA) / 2)) / k.T);
    const double t = k.n * (k.alphaAB - azA);
    // The radius is corrected only in the band near the join of the two cones, where the angle t
    // is smaller than kk. Cone B uses the same rule with t subtracted, because its angle runs the
    // other way.
    if (kk > std::fabs(t)) rho /= vrm::Cos(vrm::Radians(kk + t));
    double st, ct;
    vrm::SinCos(vrm::Radians(t), &st, &ct);
    xp = rho * st;
    yp = k.rhoC - rho * ct;
  } else {
    const double zB = vrm::Acos(sinPhi * k.sinPhiB + cosPhi * k.cosPhiB * cosDl);
    const double tz = tanN(zB / 2);
    double rho = k.F * tz;
    const double kk = vrm::Acos((tanN((kPoleDistance - zB) / 2) + tz) / k.T);
    const double t = k.n * (k.alphaBA - azB);
    if (kk > std::fabs(t)) rho /= vrm::Cos(vrm::Radians(kk - t));
    double st, ct;
    vrm::SinCos(vrm::Radians(t), &st, &ct);
    xp = rho * st;
    yp = rho * ct - k.rhoC;
  }
  // Turns the result by beta, about 45.82 degrees, and changes signs. The cones are computed along
  // the line joining the two poles, and this brings the map upright.
  return Vector2(-xp * k.cosBeta - yp * k.sinBeta, xp * k.sinBeta - yp * k.cosBeta);
}

}  // namespace

// The forward takes the latitude's and the longitude difference's sines and cosines in one pair,
// both poles' azimuths and distances side by side, the two tangents in one pass and the arc
// cosine inline: the former bits on a half-degree grid over both cones (and beyond the ring,
// where the tangent takes its series near pole A's antipode) and the edge rows.
TEST(ConicsTest, BipolarForwardKeepsItsBits) {
  const auto p = Make("bipolar oblique conic conformal", 0);
  const BipolarOblique::Constants& k = As<BipolarOblique>(p).GetConstants();
  std::vector<double> lats = {90, -90, 0, -0.0, 1e-300, -1e-300};
  // The list has no NaN, unlike the other bit tests, as the comparison below uses ==. The values
  // 250 and -300 exercise the wrapping.
  std::vector<double> lons = {180, -180, 0, -0.0, 1e-300, -1e-300, 250, -300};
  for (double v = -89.75; v < 90; v += 0.5) lats.push_back(v);
  for (double v = -179.75; v < 180; v += 0.5) lons.push_back(v);
  int mapped = 0;
  for (double lat : lats)
    for (double lon : lons) {
      const SphericalCycle g(lat * kDeg, lon * kDeg);
      const Vector2 now = (*p)(g);
      // Points without an image are passed over, so the oracle is asked only where the projection
      // answers. The count afterwards makes sure that a projection returning NaN everywhere could
      // not pass.
      if (now.IsNan()) continue;
      ++mapped;
      const Vector2 former = FormerBipolarForward(k, g);
      ASSERT_TRUE(now.x == former.x && now.y == former.y) << lat << " " << lon;
    }
  EXPECT_GT(mapped, 10000);
}

TEST(ConicsTest, BipolarDomain) {
  const auto p = Make("bipolar oblique conic conformal", 0);
  // Rows are latitude first. Longitude 300 is the same place as -60 and must be inside, which
  // shows that the domain test wraps its input; both poles are outside.
  const struct {
    double lat, lon;
    bool inside;
  } table[] = {{0, -60, true},   {45, -100, true}, {-30, -60, true}, {0, 300, true},   {0, 0, false},
               {0, 150, false},  {0, -150, false}, {-80, -60, false}, {90, 0, false},  {-90, 0, false}};
  for (const auto& c : table)
    EXPECT_EQ(p->InDomain(SphericalCycle(c.lat * kDeg, c.lon * kDeg)), c.inside) << c.lat << " " << c.lon;
  EXPECT_FALSE(p->InDomain(SphericalCycle(NAN, -60 * kDeg)));
  EXPECT_FALSE(p->InDomain(SphericalCycle(0, NAN)));

  // Along the parallels of the vertices and of each segment's extreme, where the
  // ring touches the parallel or passes through it at a vertex.
  const auto& ring = As<BipolarOblique>(p).Ring();
  ASSERT_EQ(ring.size(), 10u);
  std::vector<double> latitudes = {60 * kDeg, 0, -60 * kDeg, -5 * kDeg, 15 * kDeg, 50 * kDeg, 89 * kDeg};
  for (const conics::Info& r : ring) {
    // A great circle can bulge past the latitudes of its end points, so the extremes of each
    // segment are added. On those parallels a crossing count is most easily wrong by one.
    latitudes.push_back(r.northernmost);
    latitudes.push_back(r.southernmost);
  }
  const ReferenceRing reference;
  int checked = 0;
  for (double phi : latitudes)
    for (double lon = -180; lon < 180; lon += 0.5) {
      const int expected = reference.Inside(phi, lon * kDeg);
      // Points too close to an edge have no dependable answer and are left out. Of 27 parallels
      // with 720 longitudes, 19440 candidates, more than 10000 must remain.
      if (expected < 0) continue;
      ++checked;
      EXPECT_EQ(p->InDomain(SphericalCycle(phi, lon * kDeg)), expected == 1) << phi / kDeg << " " << lon;
    }
  EXPECT_GT(checked, 10000);
}

TEST(ConicsTest, BipolarRingAndOutline) {
  const auto p = Make("bipolar oblique conic conformal", 0);
  const auto& ring = As<BipolarOblique>(p).Ring();
  ASSERT_EQ(ring.size(), 10u);
  EXPECT_NEAR(ring.front().start.phi, 60 * kDeg, 1e-15);
  EXPECT_NEAR(ring.back().end.lambda, -15 * kDeg, 1e-15);
  // Each segment has to start where the one before it ends. A gap would let a crossing count miss
  // the ring and turn inside into outside along a whole parallel.
  for (size_t i = 0; i + 1 < ring.size(); ++i) {
    EXPECT_NEAR(ring[i].end.phi, ring[i + 1].start.phi, 1e-14);
    EXPECT_NEAR(ring[i].end.lambda, ring[i + 1].start.lambda, 1e-14);
  }
  const auto clone = p->Clone();
  const auto curves = OutlineCurves(*p), cloneCurves = OutlineCurves(*clone);
  ASSERT_EQ(curves.size(), 10u);
  ASSERT_EQ(cloneCurves.size(), 10u);
  for (size_t i = 0; i < curves.size(); ++i)
    for (double t : {0.0, 0.25, 0.5, 1.0}) EXPECT_EQ(curves[i]->F(UnitInterval(t)), cloneCurves[i]->F(UnitInterval(t)));
  // The outline runs through the images of the vertices.
  const Vector2 v = (*p)(SphericalCycle(-60 * kDeg, -20 * kDeg));
  // Curve 2 starts at the third vertex, latitude -60 and longitude -20, so outline curves and ring
  // segments share their order.
  EXPECT_NEAR(curves[2]->F(UnitInterval(0.0)).x, v.x, 1e-12);
  EXPECT_NEAR(curves[2]->F(UnitInterval(0.0)).y, v.y, 1e-12);
}

// --- Braun ------------------------------------------------------------------

TEST(ConicsTest, BraunPointsAndOutline) {
  const auto p = Make("Braun stereographic conic", 0);
  // The North Pole is the apex at the origin. The row (0, 180) lands on the x axis, a quarter turn
  // from the central meridian, so plane angles are half the longitude and the whole map fills the
  // half plane below the axis.
  const struct {
    double lat, lon, x, y, tolerance;
  } rows[] = {{30, 0, 0, -1.7320508075688772, 1e-15},  {90, 0, 0, 0, 1e-15},
              {-90, 0, 0, -3.4641016151377544, 1e-15}, {0, 180, 2.1961524, 0, 1e-7},
              {45, 10, 0.1261218, -1.4415791, 1e-7}};
  for (const auto& r : rows) {
    const Vector2 v = (*p)(SphericalCycle(r.lat * kDeg, r.lon * kDeg));
    EXPECT_NEAR(v.x, r.x, r.tolerance) << r.lat << " " << r.lon;
    EXPECT_NEAR(v.y, r.y, r.tolerance) << r.lat << " " << r.lon;
  }
  const auto factory = GetProjectionByName(UTF8String("Braun stereographic conic"))->DefaultAspect();
  EXPECT_EQ(factory->GetTraits(), ProjectionTraitsSet());
  EXPECT_EQ(factory->GetDefaultParameters()->size(), 0u);
  EXPECT_FALSE(p->HasInverse());
  EXPECT_EQ(OutlineKind(*p), 'N');
  EXPECT_TRUE(std::isnan((*p)(SphericalCycle(0.5, 181 * kDeg)).x));
  EXPECT_TRUE(std::isnan((*p)(SphericalCycle(0.5, 0, NAN)).y));
  // The numerical inverse serves.
  const SphericalCycle back = (*p)(Vector2(0.1261218, -1.4415791));
  // The plane point is given to seven decimals, so the recovered angles can be no better than
  // about that; the exact round trips are checked in the next test.
  EXPECT_NEAR(back.phi, 45 * kDeg, 1e-6);
  EXPECT_NEAR(back.lambda, 10 * kDeg, 1e-6);
  ExpectCloneMapsAlike(p);
  ExpectCloneMapsAlike(Make(kTissot, 0));
}

// The inverse starts from the cone's radius and angle: beside the pole on the western edge, where
// the numerical inverse alone stalls, and everywhere else, the round trip is exact.
TEST(ConicsTest, BraunInvertsOnTheEdgesAndAtThePoles) {
  const auto p = Make("Braun stereographic conic", 0);
  const struct {
    double lat, lon;
  } rows[] = {{89.999, -180}, {89.999, -177.5}, {89.999, -175}, {89.999, 179.999}, {90, 0},   {90, -180},
              {-90, -180},    {-90, 180},       {0, -180},      {0, 180},          {-89.999, -180}};
  // The round trip is judged as one angle, which suits these rows: at the poles and on the edge
  // meridians different longitudes can stand for the same place.
  for (const auto& r : rows) EXPECT_LE(projection_checks::RoundTripAngle(*p, r.lat, r.lon), 1e-12) << r.lat << " " << r.lon;
  double worst = 0;
  // The grid has 61 * 73 = 4453 points, edges and poles included. Only the largest error is
  // asserted, which keeps a failure to a single message.
  for (double lat = -90; lat <= 90; lat += 3)
    for (double lon = -180; lon <= 180; lon += 5) worst = std::max(worst, projection_checks::RoundTripAngle(*p, lat, lon));
  EXPECT_LE(worst, 1e-12);
  // Beyond the cone's sector nothing.
  EXPECT_TRUE(projection_checks::NoLocationAt((*p)(Vector2(0.5, 0.5))));
}

// --- Perspective ------------------------------------------------------------

TEST(ConicsTest, PerspectiveDefaults) {
  const auto p = Make("perspective conic", 0);
  const auto& c = As<PerspectiveConicEquatorial>(p);
  // For parallels 20 and 60 the mean latitude is 40 and half the difference 20. So N = sin(40) =
  // 0.642788, CotPhiC = cot(40) = 1.191754, CosDelta = cos(20) = 0.939693, and Rho0 = 0.939693 *
  // 1.191754 = 1.119882 with the origin at 40.
  EXPECT_NEAR(c.N(), 0.6427876096865393, 1e-16);
  EXPECT_NEAR(c.CotPhiC(), 1.19175359259421, 1e-14);
  EXPECT_NEAR(c.CosDelta(), 0.9396926207859084, 1e-16);
  EXPECT_NEAR(c.Rho0(), 1.119882056755875, 1e-15);
  // The formula has images down to 40 - 90 = -50 degrees, but the map is already cut at -40. For
  // parallels 50 and 70, tested below, images end at 60 - 90 = -30, and that becomes the limit.
  EXPECT_NEAR(c.LimitingLatitude(), -40 * kDeg, 1e-16);
  EXPECT_TRUE(p->HasInverse());
  const auto boundary = std::dynamic_pointer_cast<const SmallCircleUserPathSpec>(
      GetProjectionByName(UTF8String("perspective conic"))->DefaultAspect()->DefaultBoundary());
  ASSERT_TRUE(boundary);
  // A circle of radius 100 degrees about the North Pole is the parallel at latitude -10, so the
  // default boundary is narrower than the limiting latitude.
  EXPECT_EQ(boundary->Center(), SphericalDegrees(90, 0));
  EXPECT_EQ(boundary->Radius(), 100);
  // -45° has an image but is not in the domain; from -50° on nothing has one.
  EXPECT_FALSE((*p)(SphericalCycle(-45 * kDeg, 0.2)).IsNan());
  EXPECT_FALSE(p->InDomain(SphericalCycle(-45 * kDeg, 0.2)));
  // For a cone the limiting latitude itself is outside the domain, while the cylinder tested
  // further down includes its limits at 40 and -40.
  EXPECT_FALSE(p->InDomain(SphericalCycle(-40 * kDeg, 0.2)));
  EXPECT_TRUE(p->InDomain(SphericalCycle(-40 * kDeg + 1e-9, 0.2)));
  EXPECT_FALSE(p->InDomain(SphericalCycle(0, 3.2)));
  for (double lat : {-50.0, -60.0, -90.0}) EXPECT_TRUE((*p)(SphericalCycle(lat * kDeg, 0.2)).IsNan()) << lat;
  // The North Pole is the apex; the outer edge lies just inside the limit.
  EXPECT_EQ(OutlineKind(*p), 'N');
  const auto curves = OutlineCurves(*p);
  const auto* edge = dynamic_cast<const BoundingPlaneCurves::Parallel*>(curves[2].get());
  ASSERT_TRUE(edge);
  // Because the limit does not belong to the domain, the edge is drawn four granules inside it. A
  // curve placed exactly on -40 would consist of points that the projection refuses.
  EXPECT_EQ(edge->ParameterToPoint(UnitInterval(0.5)).phi, -40 * kDeg + 4 * vrm::granularity);
  ExpectCloneMapsAlike(p);
}

TEST(ConicsTest, PerspectiveReferences) {
  // proj -f %.15f +proj=pconic +R=1 +lat_0=40 +lat_1=20 +lat_2=60
  CheckReferences(*Make("perspective conic", 0),
                  {{10, 45, 0.116169619912770, 0.088735690305212},
                   {-30, 60, -0.256884772157505, 0.385661810372755},
                   {100, -20, 2.475246932489903, -0.072504119620032},
                   {170, 85, 0.170090079320086, 1.179359764782173},
                   {-120, -35, -4.510707569471225, 0.089651351177928},
                   {0, 90, 0, 1.119882056755875}},
                  1e-10, 1e-10);
  // proj -f %.15f +proj=pconic +R=1 +lat_0=-40 +lat_1=-20 +lat_2=-60
  CheckReferences(*Make("perspective conic", 0, Parallels(-40, -20, -60)),
                  {{10, -45, 0.116169619912770, -0.088735690305212},
                   {-60, 30, -2.307740458008233, 1.774365250518213},
                   {150, -80, 0.329309386345445, -1.156925607033233}},
                  1e-10, 1e-10);
  // proj -f %.15f +proj=pconic +R=1 +lat_0=10 +lat_1=50 +lat_2=70
  CheckReferences(*Make("perspective conic", 0, Parallels(10, 50, 70)),
                  {{10, 45, 0.125347338970458, 0.919260934156559}, {-100, -25, -11.804200223735288, 1.041453704522837}},
                  1e-10, 1e-10);
  // Round trips over the domain.
  for (const auto& parameters : {Parallels(40, 20, 60), Parallels(-40, -20, -60), Parallels(0, 30, -30)}) {
    const auto p = Make("perspective conic", 0, parameters);
    for (double lat = -85; lat <= 85; lat += 10)
      for (double lon = -175; lon <= 175; lon += 25) {
        const SphericalCycle s(lat * kDeg, lon * kDeg);
        // The grid is the same for all three parameter sets, although each covers other latitudes,
        // so points outside the domain are passed over.
        if (!p->InDomain(s)) continue;
        const SphericalCycle back = (*p)((*p)(s));
        EXPECT_NEAR(back.phi, s.phi, 1e-12) << lat << " " << lon;
        EXPECT_NEAR(back.lambda, s.lambda, 1e-12) << lat << " " << lon;
      }
  }
  // A NaN in either coordinate must spoil both results, so that a caller cannot pick up a
  // valid-looking latitude next to an invalid longitude.
  for (const Vector2& v : {Vector2(NAN, 0.5), Vector2(0.5, NAN)}) {
    const SphericalCycle back = (*Make("perspective conic", 0))(v);
    EXPECT_TRUE(std::isnan(back.phi) && std::isnan(back.lambda));
  }
}

TEST(ConicsTest, PerspectiveMirrorAndLimits) {
  const auto mirrored = Make("perspective conic", 0, Parallels(-40, -20, -60));
  const auto& m = As<PerspectiveConicEquatorial>(mirrored);
  EXPECT_LT(m.N(), 0);
  EXPECT_NEAR(m.Rho0(), -1.119882056755875, 1e-15);
  EXPECT_TRUE(mirrored->InDomain(SphericalCycle(40 * kDeg - 1e-9, 0)));
  EXPECT_FALSE(mirrored->InDomain(SphericalCycle(40 * kDeg, 0)));
  // The South Pole is the apex: both meridians end there, and the edge runs just below 40°.
  const auto curves = OutlineCurves(*mirrored);
  ASSERT_EQ(curves.size(), 3u);
  const auto* east = dynamic_cast<const BoundingPlaneCurves::Meridian*>(curves[0].get());
  const auto* west = dynamic_cast<const BoundingPlaneCurves::Meridian*>(curves[1].get());
  const auto* edge = dynamic_cast<const BoundingPlaneCurves::Parallel*>(curves[2].get());
  ASSERT_TRUE(east && west && edge);
  // The eastern meridian ends at the apex and the western one starts there, so the path runs
  // through the pole without a break. Swapping the direction of either curve would open the
  // outline.
  EXPECT_EQ(east->ParameterToPoint(UnitInterval(1.0)).phi, -vrm::piHalf);
  EXPECT_EQ(west->ParameterToPoint(UnitInterval(0.0)).phi, -vrm::piHalf);
  EXPECT_EQ(edge->ParameterToPoint(UnitInterval(0.5)).phi, 40 * kDeg - 4 * vrm::granularity);

  EXPECT_NEAR(As<PerspectiveConicEquatorial>(Make("perspective conic", 0, Parallels(40, 50, 70))).LimitingLatitude(),
              -30 * kDeg, 1e-15);
  const auto south = Make("perspective conic", 0, Parallels(-40, -50, -70));
  // The mirror of the narrower case: a mean latitude of -60 puts the limit at 90 - 60 = 30 degrees
  // north, and everything below it is mapped.
  EXPECT_TRUE(south->InDomain(SphericalCycle(30 * kDeg - 1e-9, 0)));
  EXPECT_FALSE(south->InDomain(SphericalCycle(30 * kDeg + 1e-9, 0)));
  ExpectCloneMapsAlike(south);
}

TEST(ConicsTest, PerspectiveCylinder) {
  const auto p = Make("perspective conic", 0, Parallels(20, 30, -30));
  const auto& c = As<PerspectiveConicEquatorial>(p);
  EXPECT_FALSE(c.IsCone());
  // With parallels 30 and -30 the x scale is cos(30) = 0.866025 and the y scale its square, 0.75.
  // At latitude 35 with the origin at 20, y = 0.75 * (0.700208 - 0.363970) = 0.252178.
  EXPECT_NEAR(c.XScale(), 0.8660254037844387, 1e-16);
  EXPECT_NEAR(c.YScale(), 0.75, 1e-15);
  const Vector2 v = (*p)(SphericalCycle(35 * kDeg, 1.5));
  EXPECT_NEAR(v.x, 0.8660254037844387 * 1.5, 1e-15);
  EXPECT_NEAR(v.y, 0.75 * (std::tan(35 * kDeg) - std::tan(20 * kDeg)), 1e-15);
  // The latitude of origin at y = 0; the poles have no image, so 40° on either side bounds the map.
  EXPECT_NEAR((*p)(SphericalCycle(20 * kDeg, 0.3)).y, 0, 1e-16);
  EXPECT_TRUE(p->InDomain(SphericalCycle(40 * kDeg, 0)));
  EXPECT_TRUE(p->InDomain(SphericalCycle(-40 * kDeg, 0)));
  EXPECT_FALSE(p->InDomain(SphericalCycle(40 * kDeg + 1e-9, 0)));
  EXPECT_FALSE(p->InDomain(SphericalCycle(-40 * kDeg - 1e-9, 0)));
  const auto curves = OutlineCurves(*p);
  ASSERT_EQ(curves.size(), 4u);
  // Curves 1 and 3 are the parallels and 0 and 2 the meridians. Unlike the cone's edge, these run
  // exactly on the limits, because here the limits belong to the domain.
  const auto* north = dynamic_cast<const BoundingPlaneCurves::Parallel*>(curves[1].get());
  const auto* southEdge = dynamic_cast<const BoundingPlaneCurves::Parallel*>(curves[3].get());
  ASSERT_TRUE(north && southEdge);
  EXPECT_EQ(north->ParameterToPoint(UnitInterval(0.5)).phi, 40 * kDeg);
  EXPECT_EQ(southEdge->ParameterToPoint(UnitInterval(0.5)).phi, -40 * kDeg);
  // The meridians must start and end at finite corners. If they were carried on to the poles, the
  // tangent would send them off the plane.
  for (const Vector2& corner : {curves[0]->F(UnitInterval(0.0)), curves[2]->F(UnitInterval(1.0))})
    EXPECT_TRUE(std::isfinite(corner.x) && std::isfinite(corner.y));
  EXPECT_TRUE(As<PerspectiveConicEquatorial>(Make("perspective conic", 0, Parallels(0, 0, 0))).XScale() == 1);
  ExpectCloneMapsAlike(p);
}
