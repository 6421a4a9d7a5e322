// The perspectives of the azimuthal family (vertical, far-side, James, tilted)
// and the family's presets: their horizons, cuts and parameters, against PROJ's
// nsper and tpers and against ray constructions in space written here.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "Azimuthals.h"
#include "Ellipsoid.h"
#include "FullProjection.h"
#include "ProjectionChecks.h"
#include "ProjectionManager.h"
#include "ProjectionSetup.h"
#include "SameBits.h"
#include "TestStuff.h"

using namespace projection_checks;

namespace {

// Multiplying by this turns degrees into radians. The tests state latitudes, longitudes, azimuths
// and tilts in degrees, while spherical points and the space constructions below take radians, so
// a missing factor shows up as a wildly wrong angle and not as a compile error.
constexpr double kDeg = vrm::toRadians;

// The sphere of radius 6371 km.
const std::shared_ptr<const Datum> &Earth() {
  // Built once and shared by every caller. Its equal axes make it a sphere, and its radius ties
  // the tilted tests together: 6371 is also the divisor that turns kilometres into radii in the
  // tpers strings and the multiplier in the probe test, so the three must change together.
  static const auto datum =
      std::make_shared<const Datum>(Ellipsoid(UTF8String(), Meters(6371000), Meters(6371000), kNoEPSGCode));
  return datum;
}

// An empty list gives an empty array, not a null pointer; the tests use that to reach the classes'
// own fallback values.
std::shared_ptr<ProjectionParameterArray> Array(std::initializer_list<ProjectionParameterValuePtr> values) {
  auto parameters = std::make_shared<ProjectionParameterArray>();
  for (const auto &v : values) parameters->push_back(v, true, true);
  return parameters;
}
ProjectionParameterValuePtr Real(const char *title, double v) {
  return std::make_shared<RealParameterValue>(UTF8String(title), v);
}
// Differs from Real in the value's type alone. The same title can therefore carry either type,
// which is how the tests show that the title by itself does not select the far-side reading.
ProjectionParameterValuePtr Degrees(const char *title, double v) {
  return std::make_shared<DegreesParameterValue>(UTF8String(title), vrm::Degrees(v));
}

// A real parameter with exactly this title is read as a far-side distance v, giving B = -(1 + v)
// and P = -v. Under another title a real number is a height in kilometres.
constexpr const char *kFarside = "Distance from center in multiples of radius";

// A vertical perspective from b radii above the sphere of the datum.
std::shared_ptr<ProjectionParameterArray> HeightInRadii(double b, const Datum &datum = *Sphere()) {
  // The class divides the kilometres by the semimajor axis, so multiplying by the axis here makes
  // B come out as b whatever the datum's radius. On the unit sphere b = 2.35 is passed as 0.00235
  // km.
  return Array({Real("Distance from surface in kms", b * datum.SemimajorAxis().Canonize() / 1000)});
}
std::shared_ptr<ProjectionParameterArray> FarsideDistance(double v) { return Array({Real(kFarside, v)}); }
std::shared_ptr<const ProjectionParameterArray> Tilt(double azimuth, double kms, double tilt) {
  return TiltedPerspective::Parameters(azimuth, kms, tilt);
}

// The class itself, in the polar frame, on the unit sphere unless another datum
// is given.
template <class T>
std::shared_ptr<T> Polar(std::shared_ptr<const ProjectionParameterArray> parameters,
                         const std::shared_ptr<const Datum> &datum = Sphere()) {
  // The pole is passed for both centres and no factory is involved, so the tests see the
  // constructor's own checks and formulas without any rotation of the globe.
  const ProjectionCenter pole(vrm::DegreesLatitude(90), vrm::DegreesLongitude(0), vrm::Degrees(0));
  return std::make_shared<T>(datum, pole, pole, std::move(parameters), ProjectionTraitsSet());
}

// A map's projection choice at that centre, as the program sets it up.
std::shared_ptr<IFullProjection> Map(const char *name, std::shared_ptr<const ProjectionParameterArray> parameters,
                                     double lat0, double lon0, const std::shared_ptr<const Datum> &datum = Sphere()) {
  ProjectionComponents r;
  r.name = UTF8String(name);
  r.parameters = std::move(parameters);
  r.datum = datum;
  r.auxiliaryLatitude = AuxiliaryLatitudes::None;
  r.center = ProjectionCenter(vrm::DegreesLatitude(lat0), vrm::DegreesLongitude(lon0), vrm::Degrees(0));
  r.interruption = IInterruption::NewNil();
  // Setup runs after the name, parameters, datum and centre have been filled in, and the full
  // projection is read from the components only afterwards.
  r.Setup();
  return r.mapFullProjection;
}

// Returns 0 when nothing is thrown, so an expected 0 means the projection was made. Exceptions of
// other types pass through and fail the test, which is why a bad cast has to be checked with
// EXPECT_THROW instead.
uint32_t FactoryErrorOf(const std::function<void()> &make) {
  try {
    make();
  } catch (const ProjectionFactoryError &e) {
    return e.Code();
  }
  return 0;
}

// The registered name's factory making a projection at that centre with those
// parameters.
void MakeRegistered(const char *name, std::shared_ptr<const ProjectionParameterArray> parameters,
                    std::optional<ProjectionCenter> centre = std::nullopt,
                    const std::shared_ptr<const Datum> &datum = Sphere()) {
  const ProjectionFactoryPtr f = GetProjectionByName(UTF8String(name))->DefaultAspect();
  // Without a centre the factory's default is used, and null parameters likewise stand for the
  // factory's defaults. The same centre is handed over twice.
  const ProjectionCenter c = centre.value_or(f->DefaultCenter());
  f->New(datum, c, c, parameters ? parameters : f->GetDefaultParameters());
}


// The unit vector of a point of the polar frame, so that the vertical
// perspective's plane point is (x, y) of the ray's meeting with the plane z
// = 1.
struct V3 {
  double x, y, z;
};
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator*(double k, V3 a) { return {k * a.x, k * a.y, k * a.z}; }
double Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// The right-handed product, so crossing x with y gives z.
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// Takes radians. The pole is (0, 0, 1), longitude 0 on the equator is (0, -1, 0) and longitude 90°
// is (1, 0, 0), so the central meridian runs down the map from the pole and longitudes increase
// anticlockwise.
V3 OnSphere(double phi, double lambda) {
  return {std::cos(phi) * std::sin(lambda), -std::cos(phi) * std::cos(lambda), std::sin(phi)};
}

// The point of view (0, 0, P) looking through the sphere point onto the image
// plane through (0, 0, 1) that is turned by omega about the line across the
// azimuth gamma, the side towards the azimuth coming towards the point of view;
// the plane's axes are that line (x) and the turned azimuth (y).
Vector2 SeenInSpace(double P, double gamma, double omega, double phi, double lambda) {
  const V3 view{0, 0, P}, touch{0, 0, 1};
  const V3 across{std::cos(gamma), -std::sin(gamma), 0};
  // The azimuth's direction is tipped out of the horizontal by omega. It stays of unit length and
  // perpendicular to the line across, so the two dot products at the end are true plane
  // coordinates without further scaling.
  const V3 up = std::cos(omega) * V3{std::sin(gamma), std::cos(gamma), 0} + std::sin(omega) * V3{0, 0, 1};
  const V3 normal = Cross(across, up), ray = OnSphere(phi, lambda) - view;
  // The ray's parameter where it meets the plane. With gamma and omega zero the normal is (0, 0,
  // 1) and this is (1 - P) / (s.z - P): for P = 3 and an equator point t is 2/3, which puts the
  // point 2/3 from the centre. A ray parallel to the plane has no such value.
  const double t = Dot(touch - view, normal) / Dot(ray, normal);
  const V3 q = view + t * ray - touch;
  return Vector2(Dot(q, across), Dot(q, up));
}

// The tilted perspective's denominator at a plane point: D = h cos omega / (h -
// Y sin omega).
double DenominatorAt(const Vector2 &v, double h, double omega) {
  // Recovers the denominator from the finished map point. The untilted ordinate y0 equals Y times
  // D, so D = cos omega + y0 sin omega / h can be rewritten in Y alone. At Y = 0 it is cos omega,
  // about 0.643 for a tilt of 50°.
  return h * std::cos(omega) / (h - v.y * std::sin(omega));
}

// Whether the point lies inside the closed path through the points (even-odd
// rule).
bool Inside(const std::vector<Vector2> &polygon, const Vector2 &p) {
  bool in = false;
  // j trails i by one point and starts at the last, which closes the path. An empty polygon skips
  // the loop and gives false.
  for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    const Vector2 &a = polygon[i], &b = polygon[j];
    // The first test picks edges whose ends lie on different sides of the point's height. That
    // also keeps b.y - a.y from being zero in the division, and a vertex exactly at that height is
    // counted with one side only.
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}
// Samples each curve at i / steps and leaves out its end, which is the start of the next curve
// when the curves are joined in order. Inside depends on that order; a single traced curve lacks
// its last point.
std::vector<Vector2> Traced(const std::vector<IPlanePath::CurvePtr> &curves, int steps = 400) {
  std::vector<Vector2> points;
  for (const auto &c : curves)
    for (int i = 0; i < steps; ++i) points.push_back(c->F(UnitInterval(double(i) / steps)));
  return points;
}

}  // namespace

// ---- vertical, far-side and James perspectives ----

TEST(AzimuthalsPerspectiveTest, FarsideDefaultSeesBeyondTheHemisphere) {
  const auto p = Polar<FarsidePerspectivePolar>(FarsideDistance(1.4));
  // The distance 1.4 gives B = -(1 + 1.4) = -2.4 and P = B + 1 = -1.4. The horizon is at asin(1 /
  // P), about -45.58°, and its radius is the closed form B cos phi / (P - sin phi) taken there,
  // about 2.449.
  EXPECT_DOUBLE_EQ(p->B(), -2.4);
  EXPECT_DOUBLE_EQ(p->P(), -1.4);
  EXPECT_NEAR(p->HorizonLatitude() / kDeg, -45.584691, 1e-6);
  EXPECT_NEAR(p->HorizonRadius(), std::sqrt(1 - 1 / 1.96) * -2.4 / (-1.4 + 1 / 1.4), 1e-15);
  const Vector2 centre = At(*p, 90, 0);
  EXPECT_EQ(centre.x, 0);
  EXPECT_EQ(centre.y, 0);
  EXPECT_NEAR((*p)(Vector2(0, 0)).phi, vrm::piHalf, 1e-15);
}

// Covers views from above, whose horizon lies in the northern hemisphere, and far-side views with
// negative P, whose horizon lies south of the equator. The one formula asin(1 / P) has to serve
// both.
TEST(AzimuthalsPerspectiveTest, HorizonCircleAndDomain) {
  const struct {
    const char *what;
    std::shared_ptr<PerspectivePolar> p;
  } rows[] = {{"vertical 2.35", Polar<PerspectivePolar>(HeightInRadii(2.35))},
              {"vertical 0.1", Polar<PerspectivePolar>(HeightInRadii(0.1))},
              {"far side 1.4", Polar<FarsidePerspectivePolar>(FarsideDistance(1.4))},
              {"James", Polar<JamesPerspectivePolar>(nullptr)}};
  for (const auto &r : rows) {
    SCOPED_TRACE(r.what);
    const PerspectivePolar &p = *r.p;
    const double phiH = p.HorizonLatitude(), exact = std::asin(1 / p.P());
    // The stored latitude is kept just above the exact one, by less than 1e-14, so a point exactly
    // on the stored horizon still projects and still counts as inside the domain.
    EXPECT_GT(phiH, exact);
    EXPECT_LT(phiH - exact, 1e-14);
    for (double lambda : {-170.0, -60.0, 0.0, 45.0, 180.0}) {
      const Vector2 v = p(SphericalCycle(phiH, lambda * kDeg));
      EXPECT_NEAR(std::hypot(v.x, v.y), p.HorizonRadius(), 1e-12) << lambda;
      EXPECT_TRUE(p.InDomain(SphericalCycle(phiH, lambda * kDeg)));
      // Just beyond the horizon there is nothing.
      EXPECT_TRUE(NoPointAt(p(SphericalCycle(exact - 1e-9, lambda * kDeg))));
      EXPECT_FALSE(p.InDomain(SphericalCycle(exact - 1e-9, lambda * kDeg)));
      // Below the nudged horizon a point still projects but is not in the
      // domain.
      const double below = std::nextafter(phiH, -1.0);
      EXPECT_FALSE(NoPointAt(p(SphericalCycle(below, lambda * kDeg))));
      EXPECT_FALSE(p.InDomain(SphericalCycle(below, lambda * kDeg)));
    }
    // Outside the horizon circle the inverse finds nothing.
    EXPECT_TRUE(NoLocationAt(p(Vector2(0, -p.HorizonRadius() * (1 + 1e-9)))));
    // An uncut horizon is a closed circle made of three curves. The tilted perspective has the
    // same count when it keeps its whole horizon and two curves when it is cut.
    EXPECT_EQ(ClosedOutlineCurves(p), 3u);
    const auto curves = OutlineCurves(p);
    for (const Vector2 &v : Traced(curves, 16)) EXPECT_NEAR(std::hypot(v.x, v.y), p.HorizonRadius(), 1e-12);
  }
}

TEST(AzimuthalsPerspectiveTest, SeriesMeetsTheClosedFormAtItsSwitch) {
  for (double b : {2.35, 0.1, -2.4, -2.7519383938841089}) {
    // The same class serves both signs, since the parameter's title selects the reading. For b =
    // -2.4 the distance passed is -1 - b = 1.4, which the class turns back into B = -2.4.
    const auto p = b > 0 ? Polar<PerspectivePolar>(HeightInRadii(b)) : Polar<PerspectivePolar>(FarsideDistance(-1 - b));
    const double P = p->P(), bb = p->B();
    // Two colatitudes lie below 1e-4, one of them the nearest double under it, then comes 1e-4
    // itself and one lies above. Comparing all four with both formulas bounds any jump at the
    // switch to about 2e-15.
    for (double chi : {0.99e-4, std::nextafter(1e-4, 0.0), 1e-4, 1.01e-4}) {
      const double phi = vrm::piHalf - chi;
      const double closed = bb * std::cos(phi) / (P - std::sin(phi));
      const double c2 = chi * chi;
      // The expansion of B sin chi / (P - cos chi) through the fifth power of chi. The first term
      // left out is of the order of chi to the seventh, about 1e-28 at the switch, so it cannot
      // disturb the 1e-15 comparison.
      const double series = chi * (1 + c2 / bb * (c2 * ((3 + bb) / bb / 12 + bb / 120 + 1.0 / 24) - (bb / 6 + 0.5)));
      const double ours = p->Radius(chi, std::sin(phi), std::cos(phi));
      EXPECT_NEAR(ours, closed, 1e-15) << b << " " << chi;
      EXPECT_NEAR(ours, series, 1e-15) << b << " " << chi;
    }
  }
}

TEST(AzimuthalsPerspectiveTest, FirstParameterIsReadByTypeAndTitle) {
  const double a = Earth()->SemimajorAxis().Canonize();
  const struct {
    std::shared_ptr<ProjectionParameterArray> parameters;
    // The expected B. Kilometres are divided by the radius, so 3185.5 on 6371 gives 0.5. A value
    // that is not a real number, even under the far-side title, and an empty array both fall back
    // to the distance 1.4, hence -2.4.
    double b;
  } rows[] = {{FarsideDistance(1.7), -2.7},
              {Array({Real("Distance from surface in kms", 6371)}), 6371e3 / a},
              {Array({Real("any other title", 3185.5)}), 0.5},
              {Array({Degrees(kFarside, 1.7)}), -2.4},
              {Array({std::make_shared<WholeParameterValue>(UTF8String(kFarside), 3u)}), -2.4},
              {Array({}), -2.4}};
  for (const auto &r : rows) {
    // Both classes must read the parameters alike: the far-side class accepts a height, and the
    // vertical class takes the far-side default when nothing usable is given.
    for (const auto &p : {Polar<PerspectivePolar>(r.parameters, Earth()),
                          std::shared_ptr<PerspectivePolar>(Polar<FarsidePerspectivePolar>(r.parameters, Earth()))}) {
      EXPECT_DOUBLE_EQ(p->B(), r.b);
      EXPECT_DOUBLE_EQ(p->P(), r.b + 1);
    }
  }
}

TEST(AzimuthalsPerspectiveTest, JamesVariantsAreFarsideDistances) {
  auto variant = [](int pick) {
    // The choice is changed on a clone of the registered default, so the pick cannot leak into the
    // value the factory hands to others.
    auto v = std::dynamic_pointer_cast<EnumerationParameterValue>(
        (*GetProjectionByName(UTF8String("James far-side perspective"))->DefaultAspect()->GetDefaultParameters())[0]
            ->Clone());
    v->Pick(uint16_t(pick));
    return Array({v});
  };
  const struct {
    std::shared_ptr<ProjectionParameterArray> parameters;
    // Choice 0 stands for 1.5 and choice 1 for 1.368. Anything other than the enumeration falls
    // back to 1.368, so the last row's far-side distance of 1.5 is ignored.
    double distance;
  } rows[] = {{variant(0), 1.5}, {variant(1), 1.368}, {Array({}), 1.368}, {FarsideDistance(1.5), 1.368}};
  for (const auto &r : rows) {
    const auto james = Polar<JamesPerspectivePolar>(r.parameters);
    const auto farside = Polar<FarsidePerspectivePolar>(FarsideDistance(r.distance));
    EXPECT_DOUBLE_EQ(james->P(), -r.distance);
    const auto reported = james->GetParameters();
    // The class reports a plain far-side distance instead of the choice it was given, so the map
    // can be described without knowing the variants.
    ASSERT_EQ(reported->size(), 1u);
    EXPECT_EQ((*reported)[0]->GetTitle(), UTF8String(kFarside));
    EXPECT_EQ(dynamic_cast<const RealParameterValue &>(*(*reported)[0]).Get(), r.distance);
    for (double lat : {80.0, 0.0, -40.0}) {
      const Vector2 a = At(*james, lat, 33), b = At(*farside, lat, 33);
      // Bit equality, not closeness: the James view must run through the same arithmetic as a
      // far-side view at the same distance.
      EXPECT_TRUE(IdenticalBits(a.x, b.x) && IdenticalBits(a.y, b.y)) << lat;
    }
  }
  // The registered default is the Clarke revision.
  const auto registered = Registered("James far-side perspective");
  EXPECT_DOUBLE_EQ(As<PerspectivePolar>(registered).P(), -1.368);
}

TEST(AzimuthalsPerspectiveTest, RoundTripsAndClones) {
  // The conversions give the list one element type, the base pointer, so that all three classes go
  // through the same checks. Clones are held to identical bits, the inverse to tolerances.
  for (const auto &p : {Polar<PerspectivePolar>(HeightInRadii(2.35)), Polar<PerspectivePolar>(HeightInRadii(0.1)),
                        std::shared_ptr<PerspectivePolar>(Polar<FarsidePerspectivePolar>(FarsideDistance(1.4))),
                        std::shared_ptr<PerspectivePolar>(Polar<FarsidePerspectivePolar>(FarsideDistance(5))),
                        std::shared_ptr<PerspectivePolar>(Polar<JamesPerspectivePolar>(nullptr))}) {
    SCOPED_TRACE(p->P());
    const auto clone = p->Clone();
    EXPECT_NE(dynamic_cast<const PerspectivePolar *>(clone.get()), nullptr);
    const double from = p->HorizonLatitude() / kDeg;
    for (double lat = 90; lat >= from; lat -= (90 - from) / 13)
      for (double lon = -180; lon <= 180; lon += 30) {
        const Vector2 v = At(*p, lat, lon), w = At(*clone, lat, lon);
        EXPECT_TRUE(IdenticalBits(v.x, w.x) && IdenticalBits(v.y, w.y)) << lat << " " << lon;
        const SphericalCycle back = (*p)(v);
        // At the horizon the radius stops changing with latitude, so an error e in the radius
        // becomes roughly the square root of e in the latitude: rounding near 1e-16 grows to about
        // 1e-8. That explains the loose 2e-8 here and the tight 1e-12 further in.
        EXPECT_NEAR(back.phi, lat * kDeg, 2e-8) << lat << " " << lon;
        // Every longitude maps to the same point at the pole, so there is none to recover.
        // Elsewhere the remainder treats -180° and 180° as equal, since their difference is a full
        // turn.
        if (lat < 90) {
          EXPECT_NEAR(std::remainder(back.lambda - lon * kDeg, 2 * vrm::pi), 0, 1e-12) << lat << " " << lon;
        }
      }
    // Away from the horizon, where the latitude is well conditioned.
    const double inner = from + (90 - from) / 4;
    for (double lat = inner; lat < 90; lat += 7) EXPECT_NEAR((*p)(At(*p, lat, 10)).phi, lat * kDeg, 1e-12) << lat;
  }
}

TEST(AzimuthalsPerspectiveTest, DegenerateDistancesAreRefused) {
  const double nan = vrm::Nan, inf = vrm::Infinity;
  for (double kms : {0.0, -10.0, nan, inf, -inf})
    EXPECT_EQ(FactoryErrorOf(
                  [&] { MakeRegistered("vertical perspective", Array({Real("Distance from surface in kms", kms)})); }),
              5u)
        << kms;
  // A far-side distance has to be finite and greater than 1. At 1 the point of view lies on the
  // sphere, and at 0.5 it is inside, where 1 / P = -2 has no arcsine. A distance of -3 would give
  // P = 3, a view from above, and is refused too.
  for (double d : {1.0, 0.5, -3.0, nan, inf})
    EXPECT_EQ(FactoryErrorOf([&] { MakeRegistered("far-side perspective", FarsideDistance(d)); }), 5u) << d;
  for (double kms : {0.0, -1.0, nan, inf})
    EXPECT_EQ(FactoryErrorOf([&] { MakeRegistered("tilted perspective", Tilt(30, kms, 50)); }), 5u) << kms;
  // A document's parameters reach the class without the factory.
  EXPECT_EQ(FactoryErrorOf([] { Polar<PerspectivePolar>(HeightInRadii(0)); }), 5u);
  EXPECT_EQ(FactoryErrorOf([] { Polar<TiltedPerspective>(Tilt(30, -5, 50)); }), 5u);
  // Mistyped arrays are the factory's type error; the class's own cast still
  // guards.
  EXPECT_EQ(FactoryErrorOf([] {
              MakeRegistered("tilted perspective", Array({Real("Azimuth", 30), Real("Height above surface in kms", 500),
                                                          Degrees("Tilt", 9)}));
            }),
            4u);
  // Made directly, the class throws a bad cast, whereas the factory reports the same array as its
  // error 4.
  EXPECT_THROW(Polar<TiltedPerspective>(Array({Real("a", 30), Real("h", 500), Degrees("t", 9)})), std::bad_cast);
}

// ---- references for the vertical and far-side perspectives ----

TEST(AzimuthalsPerspectiveTest, VerticalAgainstProjNsper) {
  for (double b : {0.1, 2.35, 10.0}) {
    // PROJ works on a sphere of radius 1 here, so the height in radii is passed as it is.
    // std::to_string writes six decimals, enough for these three heights; one with more digits
    // would be rounded and the comparison at 1e-12 would fail.
    const std::string h = " +R=1 +h=" + std::to_string(b);
    const double maxDistance = std::acos(1 / (1 + b)) / kDeg;
    SCOPED_TRACE(b);
    ExpectProjGrid(*Polar<PerspectivePolar>(HeightInRadii(b)), "+proj=nsper +lat_0=90" + h, 1e-12, {90, 5, 180, 15});
    ExpectProjGrid(*Map("vertical perspective", HeightInRadii(b), 37, 20), "+proj=nsper +lat_0=37 +lon_0=20" + h, 1e-12,
                   {89, 4, 179, 11});
    ExpectProjGrid(*Map("vertical perspective", HeightInRadii(b), -61, -140), "+proj=nsper +lat_0=-61 +lon_0=-140" + h,
                   1e-12, {89, 4, 179, 11});
    EXPECT_GT(maxDistance, 0);
  }
}

TEST(AzimuthalsPerspectiveTest, FarsideAgainstItsRay) {
  for (double distance : {1.4, 1.7519383938841089, 3.0}) {
    const auto p = Polar<FarsidePerspectivePolar>(FarsideDistance(distance));
    // P is negative, so the point of view lies on the axis below the south pole and the rays pass
    // through the sphere towards the plane at the north pole. At distance 1.4 an equator point has
    // t = 2.4 / 1.4, which is also its radius on the map, about 1.714.
    const double P = -distance, phiH = p->HorizonLatitude();
    for (double phi = vrm::piHalf; phi >= phiH; phi -= (vrm::piHalf - phiH) / 17)
      for (double lon = -180; lon <= 180; lon += 20) {
        // The ray from (0, 0, P) through the sphere point meets the plane z = 1
        // at the map point.
        const V3 s = OnSphere(phi, lon * kDeg);
        const double t = (1 - P) / (s.z - P);
        const Vector2 v = (*p)(SphericalCycle(phi, lon * kDeg));
        EXPECT_NEAR(v.x, t * s.x, 1e-12) << distance << " " << phi << " " << lon;
        EXPECT_NEAR(v.y, t * s.y, 1e-12) << distance << " " << phi << " " << lon;
      }
  }
}

// ---- tilted perspective ----

TEST(AzimuthalsPerspectiveTest, UntiltedIsTheVerticalTurnedByTheAzimuth) {
  for (double azimuth : {0.0, 30.0, -125.0}) {
    const auto tilted = Polar<TiltedPerspective>(Tilt(azimuth, 15000, 0), Earth());
    const auto vertical = Polar<PerspectivePolar>(Array({Real("Distance from surface in kms", 15000)}), Earth());
    EXPECT_TRUE(tilted->WholeHorizon());
    EXPECT_EQ(ClosedOutlineCurves(*tilted), 3u);
    const double g = azimuth * kDeg;
    // At 15000 km P is about 3.354 and the horizon lies near 17.3° N, so latitudes down to 30° are
    // all visible and none of the comparisons meets a missing point.
    for (double lat = 90; lat > 20; lat -= 10)
      for (double lon = -180; lon < 180; lon += 45) {
        const Vector2 v = At(*vertical, lat, lon), t = At(*tilted, lat, lon);
        // With no tilt the plane is still turned so that its y axis points along the azimuth,
        // which rotates the vertical map anticlockwise by that angle.
        EXPECT_NEAR(t.x, v.x * std::cos(g) - v.y * std::sin(g), 1e-15);
        EXPECT_NEAR(t.y, v.x * std::sin(g) + v.y * std::cos(g), 1e-15);
      }
  }
}

TEST(AzimuthalsPerspectiveTest, DefaultsNeedNoCut) {
  const auto p = Registered("tilted perspective", Earth());
  const auto &tilted = As<TiltedPerspective>(p);
  EXPECT_TRUE(tilted.WholeHorizon());
  EXPECT_EQ(ClosedOutlineCurves(tilted), 3u);
  // The least denominator on the horizon: cos omega - rhoH sin omega / h.
  EXPECT_GT(std::cos(50 * kDeg) - tilted.HorizonRadius() * std::sin(50 * kDeg) / tilted.H(), 0.4);
}

// At 80° and 15000 km the denominator on the horizon would fall to 0.174 - 0.308 = -0.134, so part
// of the horizon cannot be shown. The outline is then the remaining arc, curve 0, closed by the
// cut, curve 1.
TEST(AzimuthalsPerspectiveTest, SteepTiltsAreCutWhereTheDenominatorIsSmall) {
  const struct {
    const char *what;
    double azimuth, kms, tilt;
  } rows[] = {
      {"80° at the default height", 30, 15000, 80}, {"negative tilt", -70, 1000, -60}, {"large tilt", 150, 300, 85}};
  for (const auto &r : rows) {
    SCOPED_TRACE(r.what);
    const auto p = Polar<TiltedPerspective>(Tilt(r.azimuth, r.kms, r.tilt), Earth());
    ASSERT_FALSE(p->WholeHorizon());
    ASSERT_EQ(ClosedOutlineCurves(*p), 2u);
    const auto curves = OutlineCurves(*p);
    const double h = p->H(), omega = r.tilt * kDeg;
    // The joins of horizon arc and cut.
    for (double t : {0.0, 1.0}) EXPECT_NEAR(DenominatorAt(curves[1]->F(UnitInterval(t)), h, omega), 0.05, 1e-9);
    for (const Vector2 &v : Traced({curves[0]}, 200)) EXPECT_GE(DenominatorAt(v, h, omega), 0.05 - 1e-9);
    // A constant denominator means a constant Y, so the cut is a line across the azimuth at Y = h
    // (1 - 20 cos omega) / sin omega, about -5.91 for the first row.
    for (const Vector2 &v : Traced({curves[1]}, 200)) EXPECT_NEAR(DenominatorAt(v, h, omega), 0.05, 1e-6);
  }
}

TEST(AzimuthalsPerspectiveTest, CutSideWithoutAProbe) {
  // Heights at which the horizon's least denominator, cos omega - |sin omega| /
  // sqrt(P^2 - 1), is 0.02: below the cut's 0.05 and above its probe's 0.005.
  for (double tilt : {-60.0, 60.0}) {
    SCOPED_TRACE(tilt);
    const double omega = tilt * kDeg;
    // The horizon radius over h equals 1 / sqrt(P² - 1), so asking for a least denominator of 0.02
    // gives this value for the root, and P follows from it. At 60° s is about 1.804 and P about
    // 2.063, a height near 6771 km.
    const double s = std::fabs(std::sin(omega)) / (std::cos(omega) - 0.02);
    const double P = std::sqrt(1 + s * s);
    const auto p = Polar<TiltedPerspective>(Tilt(40, (P - 1) * 6371, tilt), Earth());
    ASSERT_FALSE(p->WholeHorizon());
    ASSERT_EQ(ClosedOutlineCurves(*p), 2u);
    const auto curves = OutlineCurves(*p);
    for (const Vector2 &v : Traced({curves[0]}, 200)) EXPECT_GE(DenominatorAt(v, p->H(), omega), 0.05 - 1e-9);
    for (const Vector2 &v : Traced({curves[1]}, 200)) EXPECT_NEAR(DenominatorAt(v, p->H(), omega), 0.05, 1e-6);
  }
}

// The domain reaches further than the outline. Points project and belong to the domain down to a
// denominator of 0.01, but the outline already stops at 0.05, so the band between is projectable
// yet lies outside the drawn map.
TEST(AzimuthalsPerspectiveTest, TiltedDomainBelowTheCut) {
  const auto p = Polar<TiltedPerspective>(Tilt(30, 15000, 80), Earth());
  ASSERT_FALSE(p->WholeHorizon());
  const std::vector<Vector2> outline = Traced(OutlineCurves(*p));
  int low = 0, between = 0;
  for (double lat = p->HorizonLatitude() / kDeg + 0.01; lat < 90; lat += 0.5)
    for (double lon = -180; lon < 180; lon += 2) {
      const SphericalCycle s(lat * kDeg, lon * kDeg);
      double D, u, x0, y0;
      // Preset to NaN so that, if Parts returns without setting it, every comparison below is
      // false and the point is counted in neither band.
      D = vrm::Nan;
      const bool projects = p->Parts(s, D, u, x0, y0);
      if (D < 0.01) {
        ++low;
        EXPECT_FALSE(projects);
        EXPECT_FALSE(p->InDomain(s)) << lat << " " << lon;
        EXPECT_TRUE(NoPointAt((*p)(s)));
      } else if (D < 0.05) {
        ++between;
        EXPECT_TRUE(p->InDomain(s)) << lat << " " << lon;
        EXPECT_FALSE(Inside(outline, (*p)(s))) << lat << " " << lon;
      } else if (D > 0.06 && lat > p->HorizonLatitude() / kDeg + 1) {
        EXPECT_TRUE(Inside(outline, (*p)(s))) << lat << " " << lon;
      }
    }
  // Without these counts the test would pass even if the grid never reached the two bands it is
  // about.
  EXPECT_GT(low, 0);
  EXPECT_GT(between, 0);
  // The whole horizon's domain takes every point above the horizon.
  const auto flat = Polar<TiltedPerspective>(Tilt(30, 15000, 50), Earth());
  EXPECT_TRUE(flat->InDomain(SphericalCycle(flat->HorizonLatitude(), 1)));
}

// Compares the formulas with an independent ray and plane intersection, over both signs of tilt
// and up to 89°. The steep rows leave out points whose denominator is too small to project.
TEST(AzimuthalsPerspectiveTest, TiltedAgainstItsConstructionInSpace) {
  const struct {
    double azimuth, kms, tilt;
  } rows[] = {{30, 15000, 50}, {50, 500, 30}, {-140, 2000, -35}, {170, 40000, 75}, {0, 6371, 89}};
  for (const auto &r : rows) {
    SCOPED_TRACE(testing::Message() << r.azimuth << " " << r.kms << " " << r.tilt);
    const auto p = Polar<TiltedPerspective>(Tilt(r.azimuth, r.kms, r.tilt), Earth());
    const double P = 1 + p->H();
    for (double lat = 90; lat >= p->HorizonLatitude() / kDeg; lat -= 3)
      for (double lon = -180; lon <= 180; lon += 15) {
        const Vector2 v = At(*p, lat, lon);
        if (NoPointAt(v)) continue;
        const Vector2 w = SeenInSpace(P, r.azimuth * kDeg, r.tilt * kDeg, lat * kDeg, lon * kDeg);
        EXPECT_NEAR(v.x, w.x, 1e-12) << lat << " " << lon;
        EXPECT_NEAR(v.y, w.y, 1e-12) << lat << " " << lon;
        const SphericalCycle back = (*p)(v);
        // Looser than the forward check because the loop comes close to the horizon, where the
        // inverse latitude is badly conditioned.
        EXPECT_NEAR(back.phi, lat * kDeg, 1e-7) << lat << " " << lon;
      }
  }
}

// PROJ's tpers takes the azimuth and the tilt in our senses (its +azi=30
// +tilt=50 at the pole is ours with 30 and 50), its height in radii; beyond the
// horizon it still gives points, where ours gives none.
std::string Tpers(double lat0, double lon0, double kms, double azimuth, double tilt) {
  std::ostringstream s;
  // Seventeen significant digits let PROJ read back exactly the doubles used here. The division of
  // the height by 6371 matches a radius of 1 and holds only for maps made on the Earth datum
  // above.
  s.precision(17);
  s << "+proj=tpers +R=1 +lat_0=" << lat0 << " +lon_0=" << lon0 << " +h=" << kms / 6371 << " +azi=" << azimuth
    << " +tilt=" << tilt;
  return s.str();
}

void ExpectTpers(const IProjection &ours, const std::string &definition, const ProjGrid &grid) {
  SCOPED_TRACE(definition);
  const ProjOperation proj(definition);
  // A failed assertion leaves this helper only; the calling test goes on with its next map.
  ASSERT_TRUE(proj.Valid());
  int compared = 0;
  for (double lat = -grid.maxLatitude; lat <= grid.maxLatitude; lat += grid.latitudeStep)
    for (double lon = -grid.maxLongitude; lon <= grid.maxLongitude; lon += grid.longitudeStep) {
      const Vector2 v = At(ours, lat, lon);
      if (NoPointAt(v)) continue;
      const Vector2 r = proj.Forward(lat * kDeg, lon * kDeg);
      EXPECT_NEAR(v.x, r.x, 1e-9) << lat << " " << lon;
      EXPECT_NEAR(v.y, r.y, 1e-9) << lat << " " << lon;
      ++compared;
    }
  // Points we do not project are skipped, so a projection that gave none at all would otherwise
  // pass. The minimum keeps the comparison from being empty.
  EXPECT_GT(compared, 100);
}

TEST(AzimuthalsPerspectiveTest, TiltedAgainstProjTpers) {
  // The self-test's map and point.
  const auto map = Map("tilted perspective", Tilt(50, 500, 30), 39, -77, Earth());
  const std::string tiltTest = Tpers(39, -77, 500, 50, 30);
  const ProjOperation proj(tiltTest);
  ASSERT_TRUE(proj.Valid());
  const Vector2 r = proj.Forward(41 * kDeg, -74 * kDeg), v = At(*map, 41, -74);
  EXPECT_NEAR(v.x, r.x, 1e-9);
  EXPECT_NEAR(v.y, r.y, 1e-9);
  ExpectTpers(*map, tiltTest, {89, 1, 179, 2});
  ExpectTpers(*Polar<TiltedPerspective>(Tilt(30, 15000, 50), Earth()), Tpers(90, 0, 15000, 30, 50), {89, 3, 179, 5});
  ExpectTpers(*Map("tilted perspective", Tilt(-120, 3000, -70), -20, 140, Earth()), Tpers(-20, 140, 3000, -120, -70),
              {89, 1, 179, 2});
}

// ---- presets ----

TEST(AzimuthalsPerspectiveTest, PresetsAndTheirFixedValues) {
  const struct {
    const char *name;
    const char *parent;
    const char *menu;
    const char *family;
    double value;  // NaN: no parameter
    double centreLatitude;
  } rows[] = {
      {"Lorgna", "Lambert azimuthal equal-area", "Lorgna", "", vrm::Nan, 90},
      {"Berghaus star", "regular star", "Berghaus star", "", 5, 90},
      {"Clarke twilight", "far-side perspective", "Clarke twilight", "perspective", 1.4, 23.5},
      {"Gretschel", "far-side perspective", "Gretschel", "perspective", 1.618033988749895, 90},
      {"AMS lunar", "far-side perspective", "AMS lunar", "perspective", 1.53748, 0},
      {"Lowry", "far-side perspective", "Lowry", "perspective", 1.6858, 90},
      {"Fischer far-side perspective", "far-side perspective", "Fischer", "perspective", 1.7519383938841089, 90}};
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    const ProjectionDescriptorPtr d = GetProjectionByName(UTF8String(r.name));
    EXPECT_EQ(d->FullName(), UTF8String(r.name));
    EXPECT_EQ(d->ParentName(), UTF8String(r.parent));
    EXPECT_EQ(d->MenuName(), UTF8String(r.menu));
    EXPECT_EQ(d->FamilyName(), UTF8String(r.family));
    EXPECT_EQ(d->GetVersion(), 768);
    EXPECT_EQ(d->ProjectionClass()->Name(), UTF8String("Azimuthal"));
    const ProjectionFactoryPtr f = d->DefaultAspect();
    EXPECT_EQ(f->GetTraits().Bits(), 0);
    EXPECT_EQ(f->GetMonikerCount(), 1u);
    EXPECT_EQ(f->GetAspect()->GetProjectionAspect(), Aspect::ProjectionAspects::Polar);
    // Near 90° in radians neighbouring doubles are about 2.2e-16 apart, so this tolerance asks for
    // the very same number.
    EXPECT_NEAR(f->DefaultCenter().Phi(), r.centreLatitude * kDeg, 1e-16);
    EXPECT_EQ(f->DefaultCenter().Lambda(), 0);
    const auto parameters = f->GetDefaultParameters();
    // NaN marks a preset without a parameter. It has to be tested this way because NaN compares
    // unequal even to itself.
    if (std::isnan(r.value)) {
      EXPECT_EQ(parameters->size(), 0u);
      continue;
    }
    ASSERT_EQ(parameters->size(), 1u);
    // The preset's value is hidden from view yet enabled: it takes part in the projection without
    // being offered as something to set.
    EXPECT_FALSE(parameters->Visible(0));
    EXPECT_TRUE(parameters->Enabled(0));
    const ProjectionParameterValue &value = *(*parameters)[0];
    if (const auto *real = dynamic_cast<const RealParameterValue *>(&value)) {
      EXPECT_EQ(real->Get(), r.value);
      EXPECT_EQ(real->GetTitle(), UTF8String(kFarside));
      EXPECT_EQ(f->DefaultPolicy(), 1u);
      const auto p = Registered(r.name);
      // Compares the exact dynamic type, so a class derived from the far-side perspective would
      // not do.
      EXPECT_EQ(typeid(*p), typeid(FarsidePerspectivePolar));
      EXPECT_DOUBLE_EQ(As<PerspectivePolar>(p).P(), -r.value);
      EXPECT_FALSE(p->HasInverse());
    } else {
      EXPECT_EQ(dynamic_cast<const WholeParameterValue &>(value).Get(), uint32_t(r.value));
    }
  }
  // The boundaries of Clarke twilight and AMS lunar.
  const auto clarke = std::dynamic_pointer_cast<const SmallCircleUserPathSpec>(
      GetProjectionByName(UTF8String("Clarke twilight"))->DefaultAspect()->DefaultBoundary());
  ASSERT_NE(clarke, nullptr);
  EXPECT_EQ(clarke->Center(), SphericalDegrees(0, 0));
  // In degrees. A distance of 1.4 sees about 135.6° from the centre, so this boundary lies inside
  // the horizon.
  EXPECT_EQ(clarke->Radius(), 108);
  EXPECT_NE(std::dynamic_pointer_cast<const GlobalUserPathSpec>(
                GetProjectionByName(UTF8String("AMS lunar"))->DefaultAspect()->DefaultBoundary()),
            nullptr);
  const auto fischer = GetNamedProjection(UTF8String("Fischer far-side perspective"));
  ASSERT_NE(fischer, nullptr);
  EXPECT_EQ(fischer->menuName, UTF8String("Fischer"));
}

TEST(AzimuthalsPerspectiveTest, PresetsKeepTheirInvariants) {
  // Returns a preset's parameters with the first value replaced. Array and value are both cloned,
  // leaving the registered defaults alone. The argument's type picks the parameter class, so a
  // real value must be passed as a double and a whole one as unsigned, or the cast throws.
  auto changed = [](const char *name, auto value) {
    auto parameters = GetProjectionByName(UTF8String(name))->DefaultAspect()->GetDefaultParameters()->Clone();
    auto first = (*parameters)[0]->Clone();
    using V = std::conditional_t<std::is_same_v<decltype(value), double>, RealParameterValue, WholeParameterValue>;
    dynamic_cast<V &>(*first).Set(value);
    (*parameters)[0] = first;
    return parameters;
  };
  EXPECT_EQ(FactoryErrorOf([&] { MakeRegistered("Berghaus star", changed("Berghaus star", 6u)); }), 5u);
  // 1.4 is a perfectly good distance for the far-side perspective itself; it is refused here
  // because the preset is bound to its own 1.6858.
  EXPECT_EQ(FactoryErrorOf([&] { MakeRegistered("Lowry", changed("Lowry", 1.4)); }), 5u);
  EXPECT_EQ(FactoryErrorOf([&] { MakeRegistered("Lowry", nullptr); }), 0u);
  auto centre = [](double lat, double lon) {
    return ProjectionCenter(vrm::DegreesLatitude(lat), vrm::DegreesLongitude(lon), vrm::Degrees(0));
  };
  // Lorgna is tied to the pole but not to a longitude. Another latitude gives error 7 and an
  // ellipsoidal datum error 6, which keeps these apart from the value error 5.
  EXPECT_EQ(FactoryErrorOf([&] { MakeRegistered("Lorgna", nullptr, centre(90, 30)); }), 0u);
  EXPECT_EQ(FactoryErrorOf([&] { MakeRegistered("Lorgna", nullptr, centre(60, 0)); }), 7u);
  EXPECT_EQ(FactoryErrorOf([&] {
              MakeRegistered("Lorgna", nullptr, std::nullopt, std::make_shared<Datum>(DefaultEllipsoidalDatum()));
            }),
            6u);
  // The far-side presets leave the centre free.
  EXPECT_EQ(FactoryErrorOf([&] { MakeRegistered("Gretschel", nullptr, centre(10, 20)); }), 0u);
}

TEST(AzimuthalsPerspectiveTest, PresetsBeforeTheirBaseResolveOnALaterPass) {
  std::vector<uint32_t> outcomes;  // code 1 for a missing base, 100 for a success
  // Wraps a maker so that each attempt is recorded. The error is thrown on after recording, since
  // the registry has to see it to try that maker again. The wrapper refers to outcomes, which is
  // declared before the registry and so outlives it.
  auto counted = [&](ProjectionDescriptorMaker maker) -> ProjectionDescriptorMaker {
    return [&outcomes, maker] {
      try {
        ProjectionDescriptorPtr d = maker();
        outcomes.push_back(100);
        return d;
      } catch (const ProjectionManagerError &e) {
        outcomes.push_back(e.Code());
        throw;
      }
    };
  };
  ProjectionRegistry registry(ProjectionDescriptorMakers{
      counted(GetAMSLunar), counted(GetFischerPerspective), counted(GetLowry), counted(GetGretschel),
      counted(GetClarkeTwilight), [] { return std::make_shared<FarsideDescriptor>(); }});
  for (const char *name : {"AMS lunar", "Fischer far-side perspective", "Lowry", "Gretschel", "Clarke twilight"})
    EXPECT_EQ(registry.GetProjectionByName(UTF8String(name))->ParentName(), UTF8String("far-side perspective"));
  // The base comes last in the list, so the first pass fails five times with code 1 and the second
  // succeeds five times. The exact list also shows that the lookups before it made no descriptor
  // again.
  EXPECT_EQ(outcomes, (std::vector<uint32_t>{1, 1, 1, 1, 1, 100, 100, 100, 100, 100}));
}

// ---- the whole family ----

TEST(AzimuthalsPerspectiveTest, EveryMapOfTheFamilyIsMadeWithItsDefaults) {
  ProjectionRegistry registry(AzimuthalMakers());
  std::vector<ProjectionDescriptorPtr> descriptors;
  registry.GetAllProjectionDescriptors(descriptors);
  ASSERT_EQ(descriptors.size(), 27u);
  // Every map of the family can be made with its defaults.
  for (const auto &d : descriptors) {
    const ProjectionFactoryPtr f = d->DefaultAspect();
    // Factories whose aspect is spherical get the sphere and the others an ellipsoid, because a
    // spherical one such as Lorgna's refuses an ellipsoidal datum.
    const bool sphere = f->GetAspect()->GetAspectDatum()->Kind() == DatumModels::Spherical;
    EXPECT_NO_THROW(f->New(sphere ? Sphere() : std::make_shared<Datum>(DefaultEllipsoidalDatum()), f->DefaultCenter(),
                           f->DefaultCenter(), f->GetDefaultParameters()))
        << d->FullName().c_str();
  }
  const CatalogueRow rows[] = {
      {std::make_shared<PerspectiveDescriptor>(), "vertical perspective", "vertical perspective", "perspective", 1, 1},
      {std::make_shared<FarsideDescriptor>(), "far-side perspective", "far-side perspective", "perspective", 1, 1},
      {std::make_shared<JamesDescriptor>(), "James far-side perspective", "James", "perspective", 1, 1},
      {std::make_shared<TiltedPerspectiveDescriptor>(), "tilted perspective", "tilted perspective", "perspective", 1,
       3}};
  for (const CatalogueRow &r : rows) ExpectCatalogueEntry(r);
  const auto james = GetProjectionByName(UTF8String("James far-side perspective"))->DefaultAspect();
  EXPECT_NEAR(james->DefaultCenter().Phi(), 23.5 * kDeg, 1e-16);
  EXPECT_NEAR(james->DefaultCenter().Lambda(), 15 * kDeg, 1e-16);
  const auto cap = std::dynamic_pointer_cast<const SmallCircleUserPathSpec>(james->DefaultBoundary());
  ASSERT_NE(cap, nullptr);
  // At the default distance of 1.368 the view reaches about 137° from the centre, so this cap fits
  // inside the horizon.
  EXPECT_EQ(cap->Radius(), 113.5);
  EXPECT_EQ(GetProjectionByName(UTF8String("tilted perspective"))->DefaultAspect()->DefaultPolicy(), 0u);
  EXPECT_EQ(GetProjectionByName(UTF8String("vertical perspective"))->DefaultAspect()->DefaultPolicy(), 1u);
}

TEST(AzimuthalsPerspectiveTest, TiltSelfTestRunsAndPasses) {
  std::vector<std::string> failures;
  // The capture begins before the run and is ended right after it, so the text holds this run's
  // output alone and later output goes to the console again.
  testing::internal::CaptureStdout();
  EXPECT_EQ(TestCollector::RunTestsCounting(&failures, "TiltTest"), 0u);
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(failures.empty());
  // The point it prints is 41° N, 74° W in radians, at height 0.
  double phi = 0, lambda = 0, height = 1;
  ASSERT_EQ(std::sscanf(printed.c_str(), "(%lf, %lf, %lf)", &phi, &lambda, &height), 3) << printed;
  EXPECT_NEAR(phi, 41 * kDeg, 1e-5);
  EXPECT_NEAR(lambda, -74 * kDeg, 1e-5);
  EXPECT_EQ(height, 0);
}
