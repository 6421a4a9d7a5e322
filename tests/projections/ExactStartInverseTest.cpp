// The inverses that start from a closed form, a series or Newton's steps (and Robinson's table
// inverse) against the numerical inverse without that start, over a grid with the poles and the
// +-180 degree meridians; the starts' images, which the inverse takes at once; and the outlines of
// outer meridians, beyond which a map's inverse refuses at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Azimuthals.h"
#include "AzimuthalsTwoPoint.h"
#include "Conics.h"
#include "Cylindrics.h"
#include "Lenticulars.h"
#include "Mercator.h"
#include "Miscellaneous.h"
#include "ProjectionChecks.h"
#include "Pseudocylindrics.h"
#include "PseudocylindricsEckert.h"
#include "PseudocylindricsHufnagel.h"
#include "PseudocylindricsPutnins.h"
#include "PseudocylindricsWagner.h"

using namespace projection_checks;

namespace {

constexpr double kDeg = vrm::toRadians;

// A homotopy at its defaults with the initial projection `pick` and the weight w.
template <uint16_t pick, int percent>
std::shared_ptr<IProjection> Homotopy(const char* name) {
  auto parameters = GetProjectionByName(UTF8String(name))->DefaultAspect()->GetDefaultParameters()->Clone();
  auto choice = std::make_shared<EnumerationParameterValue>(dynamic_cast<const EnumerationParameterValue&>(*(*parameters)[0]));
  choice->Pick(pick);
  (*parameters)[0] = choice;
  (*parameters)[1] = std::make_shared<RealParameterValue>(UTF8String("Weight"), percent / 100.0);
  return Registered(name, Sphere(), 0, parameters);
}
template <uint16_t pick, int percent>
std::shared_ptr<IProjection> AlbersLambertAt() {
  return Homotopy<pick, percent>("Albers-Lambert homotopy");
}
template <uint16_t pick, int percent>
std::shared_ptr<IProjection> AlbersBonneAt() {
  return Homotopy<pick, percent>("Albers-Bonne homotopy");
}

const std::shared_ptr<const Datum>& Wgs84() {
  static const auto datum = std::make_shared<const Datum>(DefaultEllipsoidalDatum());
  return datum;
}
std::shared_ptr<IProjection> WinkelTripelBartholomew() {
  auto parameters = WinkelTripelDescriptor().DefaultAspect()->GetDefaultParameters()->Clone();
  auto usage =
      std::make_shared<EnumerationParameterValue>(dynamic_cast<const EnumerationParameterValue&>(*(*parameters)[0]));
  usage->Pick(1);
  (*parameters)[0] = usage;
  return OnSphere(WinkelTripelDescriptor(), parameters);
}
// The bench's oblique Mercator: the central line at azimuth 30 degrees through 45N 10E, k0 0.9996.
std::shared_ptr<IProjection> HotineAt45N10E() {
  const auto f = GetProjectionByName(UTF8String("Mercator"))->Aspects()->Nth(2);
  auto parameters = f->GetDefaultParameters()->Clone();
  (*parameters)[0] = std::make_shared<RealParameterValue>(UTF8String("Scale factor along central meridian"), 0.9996);
  const ProjectionCenter centre(vrm::DegreesLatitude(45), vrm::DegreesLongitude(10), vrm::Degrees(-60));
  return f->New(Wgs84(), centre, centre, parameters);
}
// Descriptor D's projection on the sphere with parameter i replaced.
template <class D>
std::shared_ptr<IProjection> WithParameter(unsigned long i, ProjectionParameterValuePtr value) {
  auto parameters = D().DefaultAspect()->GetDefaultParameters()->Clone();
  (*parameters)[i] = std::move(value);
  return OnSphere(D(), parameters);
}
std::shared_ptr<IProjection> SouthernTissot() {
  const auto limits =
      conics::LatitudeParameters({{"Southern latitudinal limit", -60}, {"Northern latitudinal limit", -15}});
  return Registered("Tissot conic", Sphere(), 0, limits);
}
std::shared_ptr<IProjection> FoucautAtOneTwentieth() {
  return WithParameter<FoucautEqualAreaDescriptor>(
      0, std::make_shared<RealParameterValue>(UTF8String("w"), 0.05, std::make_shared<FoucautFilter>()));
}
std::shared_ptr<IProjection> SevenPeaks() {
  return WithParameter<HEALPixDescriptor>(
      0, std::make_shared<WholeParameterValue>(UTF8String("h"), 7u, std::make_shared<HEALPixFilter>()));
}
std::shared_ptr<IProjection> NaturalEarthSpline() {
  auto style = std::make_shared<EnumerationParameterValue>(UTF8String("Computational style"));
  *style += UTF8String("Spline");
  *style += UTF8String("Polynomial");
  style->Pick(NaturalEarth::kSpline);
  return WithParameter<NaturalEarthDescriptor>(0, style);
}

std::shared_ptr<IProjection> WagnerVII() { return Registered("Wagner VII"); }
std::shared_ptr<IProjection> WagnerVIII() { return Registered("Wagner VIII"); }
std::shared_ptr<IProjection> GeneralizedWagner() { return Registered("generalized Wagner"); }

struct Row {
  const char* name;
  std::shared_ptr<IProjection> (*make)();
  double maxLatitude;  // degrees
  double minLatitude = vrm::Nan;  // degrees; NaN for -maxLatitude
  bool peakedPoles = false;  // a pole is a peak's tip, whatever the longitude within the peak
  bool checked = false;      // the start is taken after one forward check, where its image meets the target

  double Lowest() const { return std::isnan(minLatitude) ? -maxLatitude : minLatitude; }
};

const Row kRows[] = {
    {"McBryde-Thomas flat-pole quartic", OnSphere<McBrydeThomasFPQDescriptor>, 90},
    {"McBryde-Thomas flat-pole parabolic", OnSphere<McBrydeThomasFPPDescriptor>, 90},
    {"McBryde-Thomas flat-pole sinusoidal", OnSphere<McBrydeThomasFPSDescriptor>, 90},
    {"Putnins P1", OnSphere<PutninsP1Descriptor>, 90},
    {"Putnins P1'", OnSphere<PutninsP1PDescriptor>, 90},
    {"Putnins P2", OnSphere<PutninsP2Descriptor>, 90},
    {"Putnins P3", OnSphere<PutninsP3Descriptor>, 90},
    {"Putnins P3'", OnSphere<PutninsP3PDescriptor>, 90},
    {"Putnins P4'", OnSphere<PutninsP4PDescriptor>, 90},
    {"Putnins P5", OnSphere<PutninsP5Descriptor>, 90},
    {"Putnins P5'", OnSphere<PutninsP5PDescriptor>, 90},
    {"Putnins P6", OnSphere<PutninsP6Descriptor>, 90},
    {"Putnins P6'", OnSphere<PutninsP6PDescriptor>, 90},
    {"Wagner I", OnSphere<WagnerIDescriptor>, 90},
    {"Wagner II", OnSphere<WagnerIIDescriptor>, 90},
    {"Wagner III", OnSphere<WagnerIIIDescriptor>, 90},
    {"Wagner IV", OnSphere<WagnerIVDescriptor>, 90},
    {"Wagner V", OnSphere<WagnerVDescriptor>, 90},
    {"Wagner VI", OnSphere<WagnerVIDescriptor>, 90},
    {"Winkel I", OnSphere<WinkelIDescriptor>, 90},
    {"Eckert I", OnSphere<EckertIDescriptor>, 90},
    {"Eckert II", OnSphere<EckertIIDescriptor>, 90},
    {"Eckert III", OnSphere<EckertIIIDescriptor>, 90},
    {"Eckert V", OnSphere<EckertVDescriptor>, 90},
    {"Eckert VI", OnSphere<EckertVIDescriptor>, 90},
    {"Kavrayskiy V", OnSphere<KavrayskiyVDescriptor>, 90},
    {"Kavrayskiy VII", OnSphere<KavrayskiyVIIDescriptor>, 90},
    {"Nell", OnSphere<NellDescriptor>, 90},
    {"Hatano", OnSphere<HatanoDescriptor>, 90},
    {"The Times", OnSphere<TheTimesDescriptor>, 90},
    {"Fournier II", OnSphere<FournierIIDescriptor>, 90},
    {"Collignon", OnSphere<CollignonDescriptor>, 90},
    {"Apian II", OnSphere<ApianusIIDescriptor>, 90},
    {"trapezoidal", OnSphere<TrapezoidalDescriptor>, 90},
    {"loximuthal", OnSphere<LoximuthalDescriptor>, 90},
    {"quartic authalic", OnSphere<QuarticAuthalicDescriptor>, 90},
    {"central cylindric", OnSphere<CentralCylindricDescriptor>, 80},
    {"Robinson", OnSphere<RobinsonDescriptor>, 90},
    {"equal-area pseudoconic", [] { return Registered("equal-area pseudoconic"); }, 90},
    {"gnomonic", OnSphere<GnomonicDescriptor>, 90, 0},
    // Toward their poles the homotopies' inverses are the numerical inverse from the start, as before.
    {"Albers-Lambert homotopy from Albers", AlbersLambertAt<0, 50>, 87},
    {"Albers-Lambert homotopy, round trip", AlbersLambertAt<2, 30>, 87},
    {"Albers-Bonne homotopy from Bonne", AlbersBonneAt<1, 50>, 87},
    {"Albers-Bonne homotopy from Bonne at 0.2", AlbersBonneAt<1, 20>, 87},
    // Starts by Newton's steps, series and the rectified skew plane, taken where their images
    // meet the target; on WGS 84 the ellipsoidal aspects.
    {"Winkel tripel", OnSphere<WinkelTripelDescriptor>, 90, vrm::Nan, false, true},
    {"Winkel tripel, Bartholomew", WinkelTripelBartholomew, 90, vrm::Nan, false, true},
    {"Aitoff", OnSphere<AitoffDescriptor>, 90, vrm::Nan, false, true},
    {"Hotine oblique Mercator", [] { return Registered("Mercator", Wgs84(), 2); }, 90, vrm::Nan, false, true},
    {"Hotine oblique Mercator at 45N 10E, azimuth 30", HotineAt45N10E, 90, vrm::Nan, false, true},
    {"cylindric equal-area, ellipsoidal", [] { return Registered("cylindric equal-area", Wgs84(), 1); }, 90, vrm::Nan,
     false, true},
    {"Patterson", OnSphere<PattersonDescriptor>, 90, vrm::Nan, false, true},
    {"equidistant cylindric, ellipsoidal", [] { return Registered("equidistant cylindric", Wgs84(), 1); }, 90, vrm::Nan,
     false, true},
    // Closed forms and Newton's steps on the forwards' own terms, each taken after a check.
    {"Tissot conic", [] { return Registered("Tissot conic"); }, 90, -90, false, true},
    {"Tissot conic, southern cone", SouthernTissot, 90, -90, false, true},
    {"Craster parabolic", OnSphere<CrasterParabolicDescriptor>, 90, -90, false, true},
    {"Foucaut stereographic", OnSphere<FoucautStereographicDescriptor>, 90, -90, false, true},
    {"Foucaut equal-area", OnSphere<FoucautEqualAreaDescriptor>, 90, -90, false, true},
    {"Foucaut equal-area at weight 0.05", FoucautAtOneTwentieth, 90, -90, false, true},
    {"McBryde-Thomas I", OnSphere<McBrydeThomasIDescriptor>, 90, -90, false, true},
    {"Natural Earth", OnSphere<NaturalEarthDescriptor>, 90, -90, false, true},
    {"van der Grinten I", OnSphere<VanDerGrintenIDescriptor>, 90, -90, false, true},
    {"Wagner VII", WagnerVII, 90, -90, false, true},
    {"Wagner VIII", WagnerVIII, 90, -90, false, true},
    {"generalized Wagner", GeneralizedWagner, 90, -90, false, true},
    {"two-point equidistant", OnSphere<TwoPointEquidistantDescriptor>, 90, -90, false, true},
    {"HEALPix", OnSphere<HEALPixDescriptor>, 90, -90, true, true},
    {"HEALPix with 7 peaks", SevenPeaks, 90, -90, true, true},
    {"Nell-Hammer", OnSphere<NellHammerDescriptor>, 90, -90, false, true},
};

// Every 3 degrees of latitude (the poles, or the band's edges, included) at every 5 degrees
// of longitude from -180 to 180: the inverse of each image against a numerical inverse without
// the class's start, 1e-12 in latitude and in longitude (modulo 2 pi, and only where the pole
// is a line) unless ours is the nearer to the point the image came from; the inverse is the
// start wherever the start gives a location (a checked start, where its image meets the target).
TEST(ExactStartInverse, AgreesWithTheNumericalInverseWithoutItsStart) {
  double largest = 0, poleRows = 0;
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    const std::shared_ptr<IProjection> p = row.make();
    const auto* projection = dynamic_cast<const Projection*>(p.get());
    ASSERT_TRUE(projection);
    auto tree = std::make_shared<SharedDensityTree>();
    tree->p = std::dynamic_pointer_cast<const Projection>(p);
    const TransformationInverter previous(*p, tree, ClosedFormPartialsOf(p->GetAnalyzer()));
    const std::shared_ptr<const InverseTransformation> start = projection->NewInverseStart();
    int answered = 0;
    for (double lat = row.Lowest(); lat <= row.maxLatitude; lat += row.maxLatitude / 30)
      for (double lon = -180; lon <= 180; lon += 5) {
        SCOPED_TRACE(testing::Message() << lat << " " << lon);
        const Vector2 target = (*p)(SphericalCycle(lat * kDeg, lon * kDeg));
        if (target.IsNan()) continue;
        const SphericalCycle ours = (*p)(target), theirs = Projection::WithinRange(previous(target));
        // A pole's point that the inverter cannot reach from neighbouring latitudes is the class's own.
        if (theirs.IsNan() && !ours.IsNan()) {
          EXPECT_EQ(std::fabs(ours.phi), vrm::piHalf);
          continue;
        }
        ASSERT_EQ(ours.IsNan(), theirs.IsNan());
        if (ours.IsNan()) continue;
        ++answered;
        const double dPhi = std::fabs(ours.phi - theirs.phi);
        if (std::fabs(lat) == 90 && dPhi > 1e-12) {
          // Where the parallels crowd at the pole both images meet the target and ours is the pole.
          EXPECT_EQ(std::fabs(ours.phi), vrm::piHalf) << theirs.phi;
          EXPECT_TRUE(ExactImage((*p)(theirs), target));
          poleRows = std::max(poleRows, dPhi);
        } else if (std::fabs(ours.phi - lat * kDeg) > std::fabs(theirs.phi - lat * kDeg)) {
          EXPECT_LE(dPhi, 1e-12) << ours.phi << " against " << theirs.phi;
          largest = std::max(largest, dPhi);
        }
        // A pole is a line where its images at 0 and 180 degrees differ (a pointed pole's point
        // may lie off the y axis, as the two-point equidistant's does).
        const bool poleLine =
            std::fabs(lat) < 90 ||
            (!row.peakedPoles &&
             ((*p)(SphericalCycle(lat * kDeg, vrm::pi)) - (*p)(SphericalCycle(lat * kDeg, 0))).Length() > 1e-9);
        if (poleLine) {
          const auto off = [](double a, double b) { return std::fabs(std::remainder(a - b, 2 * vrm::pi)); };
          const double dLambda = off(ours.lambda, theirs.lambda);
          if (off(ours.lambda, lon * kDeg) > off(theirs.lambda, lon * kDeg)) {
            EXPECT_LE(dLambda, 1e-12) << ours.lambda << " against " << theirs.lambda;
            largest = std::max(largest, dLambda);
          }
        }
        if (start) {
          const SphericalCycle s = (*start)(target);
          if (InStandardGeographicRange(s) && (!row.checked || ExactImage((*p)(s), target))) {
            if (std::fabs(ours.phi) != vrm::piHalf) {
              EXPECT_EQ(ours.phi, s.phi);
            }
            EXPECT_EQ(ours.lambda, s.lambda);
          } else {
            EXPECT_EQ(ours.cycle, theirs.cycle);
          }
        }
        EXPECT_TRUE(WithinInverseBound((*p)(ours), target));
      }
    EXPECT_GT(answered, 300);
  }
  testing::Test::RecordProperty("largest_difference", testing::PrintToString(largest));
  testing::Test::RecordProperty("largest_pole_difference", testing::PrintToString(poleRows));
}

// Each start is exact (its image meets the target to rounding) on most of the grid, so that the
// inverse takes it in one evaluation; where a forward's own iteration stops short of rounding
// (Putnins P2 and P6 toward their poles) the inverter finishes from it. Robinson has no start.
TEST(ExactStartInverse, StartsAreExactAlmostEverywhere) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    const std::shared_ptr<IProjection> p = row.make();
    const std::shared_ptr<const InverseTransformation> start = dynamic_cast<const Projection&>(*p).NewInverseStart();
    if (std::string(row.name) == "Robinson") {
      EXPECT_FALSE(start);
      continue;
    }
    ASSERT_TRUE(start);
    int exact = 0, all = 0;
    for (double lat = row.Lowest() + 0.5; lat < row.maxLatitude; lat += 1.7)
      for (double lon = -179.5; lon < 180; lon += 3.1) {
        const Vector2 target = (*p)(SphericalCycle(lat * kDeg, lon * kDeg));
        const SphericalCycle s = (*start)(target);
        ++all;
        if (InStandardGeographicRange(s) && ExactImage((*p)(s), target)) ++exact;
      }
    EXPECT_GE(exact, all * 4 / 5) << exact << " of " << all;
  }
}

// Plane points over each map's box and a quarter beyond it: the inverse refuses exactly those
// the numerical inverse without the start refuses, answers the others in the same cycle and as
// closely, and where the start gives no location the inverter that holds it runs as the one
// without it, to the bit and evaluation for evaluation. Natural Earth's spline has a start that
// never gives one.
TEST(ExactStartInverse, RefusesWhatTheNumericalInverseRefuses) {
  struct Case {
    const char* name;
    std::shared_ptr<IProjection> (*make)();
  };
  std::vector<Case> cases;
  for (const Row& row : kRows)
    if (row.checked) cases.push_back({row.name, row.make});
  cases.push_back({"Natural Earth spline", NaturalEarthSpline});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::shared_ptr<IProjection> p = c.make();
    const auto* projection = dynamic_cast<const Projection*>(p.get());
    ASSERT_TRUE(projection);
    auto tree = std::make_shared<SharedDensityTree>();
    tree->p = std::dynamic_pointer_cast<const Projection>(p);
    const auto partials = ClosedFormPartialsOf(p->GetAnalyzer());
    const TransformationInverter previous(*p, tree, partials);
    const std::shared_ptr<const InverseTransformation> start = projection->NewInverseStart();
    ASSERT_TRUE(start);
    double xMax = 0, yMax = 0;
    for (double lat = -90; lat <= 90; lat += 5)
      for (double lon = -180; lon <= 180; lon += 5) {
        const Vector2 v = (*p)(SphericalCycle(lat * kDeg, lon * kDeg));
        if (v.IsNan()) continue;
        xMax = std::max(xMax, std::fabs(v.x));
        yMax = std::max(yMax, std::fabs(v.y));
      }
    int refused = 0, answered = 0, startless = 0;
    for (int i = -30; i <= 30; ++i)
      for (int j = -30; j <= 30; ++j) {
        const Vector2 target(1.25 * xMax * i / 30, 1.25 * yMax * j / 30);
        SCOPED_TRACE(testing::Message() << target.x << " " << target.y);
        const SphericalCycle ours = (*p)(target), theirs = Projection::WithinRange(previous(target));
        if (theirs.IsNan() && !ours.IsNan()) {
          EXPECT_EQ(std::fabs(ours.phi), vrm::piHalf);
        } else {
          ASSERT_EQ(ours.IsNan(), theirs.IsNan());
          if (ours.IsNan()) {
            ++refused;
          } else {
            ++answered;
            EXPECT_EQ(ours.cycle, theirs.cycle);
            EXPECT_TRUE(WithinInverseBound((*p)(ours), target));
            // Where the map crowds two answers meet the target as well; ours meets it no worse,
            // to the forward's rounding (the two-point equidistant's images along its axis).
            if (GreatCircleAngle(ours, theirs) > 1e-12) {
              const double rounding = 64 * std::numeric_limits<double>::epsilon() * (1 + target.Length());
              EXPECT_LE(((*p)(ours) - target).Length(), std::max(((*p)(theirs) - target).Length(), rounding));
            }
          }
        }
        if (InStandardGeographicRange((*start)(target))) continue;
        ++startless;
        const TransformationInverter with(*p, tree, partials, start), without(*p, tree, partials);
        const SphericalCycle a = with(target), b = without(target);
        EXPECT_EQ(a.IsNan(), b.IsNan());
        if (!a.IsNan()) {
          EXPECT_EQ(a.phi, b.phi);
          EXPECT_EQ(a.lambda, b.lambda);
          EXPECT_EQ(a.cycle, b.cycle);
        }
        EXPECT_EQ(with.Evaluations(), without.Evaluations());
      }
    EXPECT_GT(refused, 100);
    EXPECT_GT(answered, 1000);
    EXPECT_GT(startless, 10);
  }
}

// Robinson's inverse in the forward's own cubics: the image meets the target to rounding
// across each 5-degree band and its nodes, the pole line and the +-180 degree meridians.
TEST(ExactStartInverse, RobinsonImagesMeetTheirTargets) {
  const std::shared_ptr<IProjection> p = OnSphere<RobinsonDescriptor>();
  for (double lat = -90; lat <= 90; lat += 0.625)
    for (double lon : {-180.0, -97.3, 0.0, 41.0, 180.0}) {
      SCOPED_TRACE(testing::Message() << lat << " " << lon);
      const Vector2 target = (*p)(SphericalCycle(lat * kDeg, lon * kDeg));
      const SphericalCycle back = (*p)(target);
      ASSERT_FALSE(back.IsNan());
      EXPECT_TRUE(ExactImage((*p)(back), target)) << (*p)(back).x - target.x << " " << (*p)(back).y - target.y;
      EXPECT_NEAR(back.phi, lat * kDeg, 1e-12);
    }
}

}  // namespace

// The projections bounded by their outer meridians, with a start or without: the samples bear
// their outline out, no image of the sphere, the poles and the outer meridians included, is ever
// told to lie beyond it; a point beyond it by more than the reach always is, and one within the
// reach never.
TEST(ExactStartInverse, OuterMeridiansBoundTheImage) {
  std::vector<std::pair<std::string, std::shared_ptr<IProjection>>> maps = {
      {"Winkel tripel (Bartholomew)", WinkelTripelBartholomew()}};
  for (const char* name :
       {"Winkel tripel", "Aitoff", "van der Grinten I", "Wagner VII", "Wagner VIII", "generalized Wagner",
        "Aitoff-Wagner", "Ortelius oval", "van der Grinten II", "Eckert III+IV", "Cabot", "Gott equal-area elliptical",
        "Boggs eumorphic", "Ginzburg IV", "Ginzburg V", "Ginzburg 1966", "Ginzburg BSE", "Hölzel", "Hufnagel",
        "Hufnagel II", "Hufnagel III", "Hufnagel IV", "Hufnagel V", "Hufnagel VII", "Hufnagel IX", "Hufnagel X",
        "Hufnagel XI", "Hufnagel XII", "equal-area polynomial", "sinucyli", "Snyder minimum-error flat-pole",
        "Snyder minimum-error pointed-pole", "Urmayev I", "Urmayev II", "Winkel II",
        "McBryde-Thomas flat-pole parabolic", "Putniṇš P2", "Wagner I", "Putniṇš P6", "Putniṇš P6´", "Fournier II"})
    maps.emplace_back(name, Registered(name));
  constexpr double kReach = 1e-8;
  for (const auto& [name, projection] : maps) {
    SCOPED_TRACE(name);
    const auto& p = dynamic_cast<const Projection&>(*projection);
    const auto outline = OuterMeridians::Of(p);
    if (!outline) {
      ADD_FAILURE() << "no outline";
      continue;
    }
    const auto beyond = [&](const Vector2& v) {
      const bool told = outline->Beyond(v, kReach);
      EXPECT_EQ(told, BeyondTheWidestRow(v, kReach, outline->WidestWithin(v.y, kReach))) << v.x << " " << v.y;
      return told;
    };
    for (double phi = -90; phi <= 90; phi += 0.5)
      for (double lambda = -180; lambda <= 180; lambda += 1) {
        const Vector2 v = p(SphericalCycle(phi * kDeg, lambda * kDeg));
        EXPECT_FALSE(beyond(v)) << phi << " " << lambda;
      }
    for (double phi = -89.9; phi < 89.95; phi += 0.1) {
      const Vector2 edge = p(SphericalCycle(phi * kDeg, vrm::pi));
      const double up = std::copysign(1e-6, edge.y);
      EXPECT_TRUE(beyond(Vector2(edge.x + 1e-6, edge.y + up))) << phi;
      EXPECT_TRUE(beyond(Vector2(-edge.x - 1e-6, edge.y + up))) << phi;
      EXPECT_FALSE(beyond(Vector2(edge.x + kReach / 2, edge.y))) << phi;
      EXPECT_FALSE(beyond(Vector2(-edge.x - kReach / 2, edge.y - up / 200))) << phi;
    }
    // Above the poles' images (a pole line may sag between the outer meridians' ends).
    for (const double sign : {1.0, -1.0}) {
      const double pole = p(SphericalCycle(sign * vrm::piHalf, 0)).y, end = p(SphericalCycle(sign * vrm::piHalf, vrm::pi)).y;
      EXPECT_TRUE(beyond(Vector2(0, sign * (std::max(sign * pole, sign * end) + 1e-6))));
      EXPECT_FALSE(beyond(Vector2(0, pole + sign * kReach / 2)));
    }
    EXPECT_FALSE(beyond(Vector2(0, vrm::Nan)));
  }
  // A projection that does not say so has none.
  EXPECT_FALSE(OuterMeridians::Of(dynamic_cast<const Projection&>(*OnSphere<EckertVIDescriptor>())));
}
