// McBryde-Thomas, Urmayev, hyperelliptical and Hufnagel: reference values (PROJ,
// mpmath), inverses, failures, filters and their stored forms, presets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Hypergeometric.h"
#include "IPlanePath.h"
#include "MessageOf.h"
#include "ProjectionFactory.h"
#include "ProjectionManager.h"
#include "ProjectionParameters.h"
#include "MollweideOracle.h"
#include "ProjectionChecks.h"
#include "PseudocylindricsHufnagel.h"

using namespace pseudocylindrics;
using namespace projection_checks;

namespace {

const ProjectionCenter kCentre = OriginCentre();
const double kDeg = vrm::toRadians;
const char* const kIncompatible = "ProjectionError: Projection parameters are not compatible with each other.";

// The descriptor's default parameters with real entries replaced.
template <class D>
std::shared_ptr<ProjectionParameterArray> With(std::initializer_list<std::pair<unsigned long, double>> reals) {
  std::shared_ptr<ProjectionParameterArray> p = D().DefaultAspect()->GetDefaultParameters()->Clone();
  for (const auto& [index, value] : reals) {
    const auto old = std::dynamic_pointer_cast<const RealParameterValue>((*p)[index]);
    (*p)[index] = std::make_shared<RealParameterValue>(old->GetTitle(), value, old->GetFilter());
  }
  return p;
}

std::shared_ptr<ProjectionParameterArray> Hufnagel(double psiMax, double a, double b, double ratio) {
  std::shared_ptr<ProjectionParameterArray> p = With<HufnagelDescriptor>({{1, a}, {2, b}, {3, ratio}});
  (*p)[0] = std::make_shared<LatitudeParameterValue>((*p)[0]->GetTitle(), vrm::Degrees(psiMax));
  return p;
}

std::shared_ptr<ProjectionParameterArray> Hyper(double alpha, double gamma, double k, double h, bool noPoleLine) {
  std::shared_ptr<ProjectionParameterArray> p = With<HyperellipticalDescriptor>({{0, alpha}, {1, gamma}, {2, k}, {3, h}});
  (*p)[4] = std::make_shared<BooleanParameterValue>((*p)[4]->GetTitle(), noPoleLine);
  return p;
}

void ExpectRoundTrips(const IProjection& p, double maxLatitude, double tolerance, const std::string& what) {
  projection_checks::ExpectRoundTrips(p, maxLatitude, tolerance, what, {-179.5, -120.0, -45.0, 0.0, 10.0, 90.0, 179.5});
}

void ExpectEqualArea(const IProjection& p, const std::string& what, double tolerance = 1e-7) {
  projection_checks::ExpectEqualArea(p, what, {-75, -40, -10, 10, 35, 70}, {-150, -20, 60, 170}, tolerance);
}

struct ReferenceRow {
  double lambda, phi, x, y;  // degrees in, plane out
};

// echo "lon lat" | proj +proj=NAME +R=1 -f %.15f, for the points of kProjPoints.
const double kProjPoints[][2] = {{180, 0}, {90, 45}, {-120, -30}, {-10, 70}, {150, -85}, {5, 15}, {179, -60}, {-180, 89.5}};

}  // namespace

// ---- McBryde-Thomas ----

TEST(PseudocylindricsHufnagelTest, McBrydeThomasValuesAtThreePoints) {
  const struct {
    std::shared_ptr<IProjection> p;
    double xEquator, xPole, yPole, x45, y45;
  } rows[] = {
      {OnSphere<McBrydeThomasIDescriptor>(), 2.880642630, 0, 1.359297013, 1.2138922176, 0.8100654398},
      {OnSphere<McBrydeThomasIIDescriptor>(), 2.795766134, 0.699064578, 1.319291619, 1.2099050220, 0.8281801507},
      {OnSphere<McBrydeThomasFPSDescriptor>(), 2.879572122, 0.959857374, 1.439786061, 1.0566665123, 0.8489720840},
      {OnSphere<McBrydeThomasFPPDescriptor>(), 2.908549624, 0.969516541, 1.388730150, 1.1083422154, 0.8295374476},
      {OnSphere<McBrydeThomasFPQDescriptor>(), 2.944863427, 0.981621142, 1.325654296, 1.1755851802, 0.8066734702},
  };
  for (const auto& r : rows) {
    const Vector2 e = At(*r.p, 0, 180), pole = At(*r.p, 90, 180), m = At(*r.p, 45, 90);
    EXPECT_NEAR(e.x, r.xEquator, 1e-9) << r.xEquator;
    EXPECT_EQ(e.y, 0);
    EXPECT_NEAR(pole.x, r.xPole, 1e-9) << r.xEquator;
    EXPECT_NEAR(pole.y, r.yPole, 1e-9) << r.xEquator;
    EXPECT_NEAR(m.x, r.x45, 1e-9) << r.xEquator;
    EXPECT_NEAR(m.y, r.y45, 1e-9) << r.xEquator;
    // A cycle count evaluates the formula beyond the antimeridian (Lambda = -270 degrees).
    EXPECT_NEAR(At(*r.p, 45, 90, 1).x, -3 * m.x, 1e-12);
  }
}

TEST(PseudocylindricsHufnagelTest, McBrydeThomasAgainstProj) {
  const struct {
    const char* proj;
    std::shared_ptr<IProjection> p;
    double tolerance;  // mbt_fps: PROJ's y factor is 1.44492 against 1.444946
    double xy[8][2];
  } rows[] = {
      {"mbt_s", OnSphere<McBrydeThomasIDescriptor>(), 1e-9,
       {{2.880642630051312, 0}, {1.213892217573569, 0.810065439816241}, {-1.793457928694758, -0.557131125620171},
        {-0.087502051471895, 1.161519164611031}, {0.449595559663183, -1.317730436127287},
        {0.078734819336072, 0.283768118746253}, {1.989587950554240, -1.033296552812539},
        {-0.060766055522595, 1.355387620406382}}},
      {"mbt_fps", OnSphere<McBrydeThomasIIDescriptor>(), 3e-5,
       {{2.795766134282629, 0}, {1.209905022007507, 0.828165248651852}, {-1.759176577888221, -0.572113000784403},
        {-0.093809168125347, 1.171706177768384}, {0.721751941216529, -1.304036512069928},
        {0.076606436311671, 0.292137102657987}, {2.045309447932532, -1.049191244143635},
        {-0.701097150294892, 1.319097014331158}}},
      {"mbtfps", OnSphere<McBrydeThomasFPSDescriptor>(), 1e-9,
       {{2.879572122002874, 0}, {1.056666512282719, 0.848972083970968}, {-1.680571739548738, -0.569450810860854},
        {-0.072652954576913, 1.272755132322750}, {0.821330405343870, -1.427496171846722},
        {0.077423419746126, 0.285430253899097}, {1.616706943808847, -1.115103568365791},
        {-0.960118352503335, 1.439661452944971}}},
      {"mbtfpp", OnSphere<McBrydeThomasFPPDescriptor>(), 1e-9,
       {{2.908549623991217, 0}, {1.108342215371044, 0.829537447577330}, {-1.728581892530030, -0.560333486456359},
        {-0.077251292805665, 1.228753903186226}, {0.836011117294877, -1.376610487137516},
        {0.078569785018780, 0.282144534214458}, {1.724127387848761, -1.080949536522766},
        {-0.969861016207753, 1.388606788200827}}},
      {"mbtfpq", OnSphere<McBrydeThomasFPQDescriptor>(), 1e-9,
       {{2.944863427113630, 0}, {1.175585180242282, 0.806673470235168}, {-1.788158466579722, -0.549490449132585},
        {-0.084405192170318, 1.175794935824390}, {0.858937634006741, -1.313774220592672},
        {0.079984178323693, 0.278161778258453}, {1.877187746605359, -1.040533697914890},
        {-0.982131393344717, 1.325532465903304}}},
  };
  for (const auto& r : rows)
    for (int i = 0; i < 8; ++i) {
      const Vector2 v = At(*r.p, kProjPoints[i][1], kProjPoints[i][0]);
      EXPECT_NEAR(v.x, r.xy[i][0], r.tolerance) << r.proj << " " << i;
      EXPECT_NEAR(v.y, r.xy[i][1], r.tolerance) << r.proj << " " << i;
    }
}

// The flat-pole quartic's forward against its auxiliary equation solved in long double, at the
// poles and next to them, at tiny latitudes and across the grid, on both edges of the world; a
// NaN latitude gives no point.
TEST(PseudocylindricsHufnagelTest, McBrydeThomasFlatPoleQuarticMeetsItsEquation) {
  const auto p = OnSphere<McBrydeThomasFPQDescriptor>();
  const long double c = 1 + sqrtl(2.0L) / 2;
  std::vector<double> phis = {0.0, -0.0, 1e-300, 1e-12, 1e-6, vrm::piHalf, -vrm::piHalf,
                              std::nextafter(vrm::piHalf, 0.0), vrm::piHalf - 1e-9, -(vrm::piHalf - 1e-6)};
  for (double degrees = -89.5; degrees < 90; degrees += 1.5) phis.push_back(degrees * kDeg);
  for (const double phi : phis)
    for (const double lambda : {-vrm::pi, -2.0, 0.5, vrm::pi}) {
      const long double r = c * sinl(phi);
      long double theta = phi;
      for (int i = 0; i < 60; ++i) theta -= (sinl(theta) + sinl(theta / 2) - r) / (cosl(theta) + cosl(theta / 2) / 2);
      const long double x = 0.3124597141037825L * lambda * (1 + 2 * cosl(theta) / cosl(theta / 2));
      const long double y = 1.8747582846226951L * sinl(theta / 2);
      const Vector2 v = (*p)(SphericalCycle(phi, lambda));
      // Near the poles theta's rounding, some 1e-16 over f' = 0.35, reaches x thrice magnified.
      EXPECT_NEAR(v.x, double(x), 4e-15) << phi << " " << lambda;
      EXPECT_NEAR(v.y, double(y), 1e-15) << phi << " " << lambda;
    }
  const Vector2 none = (*p)(SphericalCycle(vrm::Nan, 0.5));
  EXPECT_TRUE(std::isnan(none.x) && std::isnan(none.y));
}

TEST(PseudocylindricsHufnagelTest, McBrydeThomasIIInverse) {
  const auto p = OnSphere<McBrydeThomasIIDescriptor>();
  const SphericalCycle back = (*p)(At(*p, 45, 90));
  EXPECT_NEAR(back.phi, 45 * kDeg, 1e-12);
  EXPECT_NEAR(back.lambda, 90 * kDeg, 1e-12);
  EXPECT_EQ(back.cycle, 0);
  EXPECT_EQ(back.height, 0);
  // Both edges of the world are in its own cycle: the east edge inverts too.
  for (double edge : {-180.0, 180.0}) {
    const SphericalCycle e = (*p)(At(*p, 0, edge));
    EXPECT_EQ(e.phi, 0) << edge;
    EXPECT_NEAR(e.lambda, edge * kDeg, 1e-15) << edge;
    EXPECT_EQ(e.cycle, 0);
  }
  const Vector2 east = At(*p, 30, 180);
  for (const Vector2& off : {Vector2(0, 1.45), Vector2(east.x * 1.01, east.y), Vector2(east.x * 2.5, east.y),
                             Vector2(vrm::Nan, 0), Vector2(0, vrm::Nan)})
    EXPECT_TRUE(NoLocationAt((*p)(off))) << off.x << " " << off.y;
  ExpectRoundTrips(*p, 88, 1e-10, "McBryde-Thomas II");
}

// ---- Urmayev ----

TEST(PseudocylindricsHufnagelTest, UrmayevStoresItsConstants) {
  const auto one = std::dynamic_pointer_cast<UrmayevIEquatorial>(OnSphere<UrmayevIDescriptor>());
  EXPECT_EQ(one->Beta(), 0.5);
  EXPECT_EQ(one->XFactor(), 0.8773826753016617);
  EXPECT_EQ(one->YFactor(), 2.2795070569547775);
  const auto two = std::dynamic_pointer_cast<UrmayevIIEquatorial>(OnSphere<UrmayevIIDescriptor>());
  EXPECT_EQ(two->Beta(), 0.8);
  EXPECT_EQ(two->XFactor(), 0.8773826753016617);
  EXPECT_EQ(two->ThirdOfAreaScale(), 0.13807118745769836);
  EXPECT_EQ(two->YFactor(), 1.424691910596736);
  // Out-of-range values take the filters' fallbacks; the array keeps its value.
  for (double bad : {1.5, -0.1, vrm::Nan}) {
    const auto params = With<UrmayevIIDescriptor>({{0, bad}, {1, bad}});
    const auto u1 = std::dynamic_pointer_cast<UrmayevIEquatorial>(OnSphere(UrmayevIDescriptor(), With<UrmayevIDescriptor>({{0, bad}})));
    const auto u2 = std::dynamic_pointer_cast<UrmayevIIEquatorial>(OnSphere(UrmayevIIDescriptor(), params));
    EXPECT_EQ(u1->Beta(), 0.5) << bad;
    EXPECT_EQ(u2->Beta(), 0.8) << bad;
    EXPECT_EQ(u2->ThirdOfAreaScale(), 0.41421356237309515 * 0.3333333333333333) << bad;
    const double kept = std::dynamic_pointer_cast<const RealParameterValue>((*params)[0])->Get();
    EXPECT_TRUE(kept == bad || (std::isnan(kept) && std::isnan(bad)));
  }
  const auto zero = std::dynamic_pointer_cast<UrmayevIEquatorial>(OnSphere(UrmayevIDescriptor(), With<UrmayevIDescriptor>({{0, 0}})));
  EXPECT_EQ(zero->Beta(), 0);
  EXPECT_EQ(zero->YFactor(), HUGE_VAL);
}

TEST(PseudocylindricsHufnagelTest, UrmayevForward) {
  const double c = UrmayevIEquatorial::kC;
  for (double beta : {0.0, 1.0})
    for (const auto& p : {OnSphere(UrmayevIDescriptor(), With<UrmayevIDescriptor>({{0, beta}})),
                          OnSphere(UrmayevIIDescriptor(), With<UrmayevIIDescriptor>({{0, beta}, {1, 0}}))})
      for (double phi : {-90.0, -33.0, 0.0, 47.0, 90.0}) {
        const double f = phi * kDeg, l = 100 * kDeg;
        const Vector2 v = At(*p, phi, 100);
        EXPECT_NEAR(v.x, beta == 1 ? c * l * std::cos(f) : c * l, 1e-15) << beta << " " << phi;
        EXPECT_NEAR(v.y, beta == 1 ? f / c : std::sin(f) / c, 1e-15) << beta << " " << phi;
      }
  // Urmayev II's pole with its defaults: psi = asin 0.8.
  const double psi = std::asin(0.8), q = (std::sqrt(2.0) - 1) / 3;
  EXPECT_NEAR(At(*OnSphere<UrmayevIIDescriptor>(), 90, 0).y, (1 + q * psi * psi) * psi / (0.8 * c), 1e-15);
  // Urmayev I against `proj +proj=urmfps +n=BETA +R=1 -f %.15f`.
  const struct {
    double beta;
    double xy[8][2];
  } rows[] = {
      {0.5,
       {{2.756378967109439, 0}, {1.289178215379170, 0.823738909096511}, {-1.779234972575210, -0.575986424749306},
        {-0.135177148078855, 1.114944892707808}, {1.991762006470192, -1.188542213192201},
        {0.075922256154022, 0.295819544742960}, {2.470763278324605, -1.020837109132126},
        {-2.387124504949123, 1.193496992241070}}},
      {0.8,
       {{2.756378967109439, 0}, {1.136484162562313, 0.856616265633745}, {-1.684175368101759, -0.586284721666432},
        {-0.100982016376598, 1.212011090135301}, {1.387463964079882, -1.313905741159691},
        {0.074906838294545, 0.297139448125245}, {1.976610622659684, -1.090448967944682},
        {-1.653939325774940, 1.321037667732790}}},
  };
  for (const auto& r : rows) {
    const auto p = OnSphere(UrmayevIDescriptor(), With<UrmayevIDescriptor>({{0, r.beta}}));
    for (int i = 0; i < 8; ++i) {
      const Vector2 v = At(*p, kProjPoints[i][1], kProjPoints[i][0]);
      EXPECT_NEAR(v.x, r.xy[i][0], 1e-10) << r.beta << " " << i;
      EXPECT_NEAR(v.y, r.xy[i][1], 1e-10) << r.beta << " " << i;
    }
  }
}

namespace {

// An Urmayev filter written under another version word.
template <class F>
class WrittenAs : public F {
 public:
  explicit WrittenAs(uint32_t version) : fVersion(version) {}
  void PersistToImpl(PersistOStream& os) const override { os << PersistObjectVersion(fVersion); }

 private:
  uint32_t fVersion;
};

PersistMemIOBuffer Stored(const IPersistable& object) {
  PersistMemIOBuffer buffer;
  PersistMemOStream os(buffer);
  object.PersistTo(os);
  return buffer;
}

std::unique_ptr<IPersistable> Read(const PersistMemIOBuffer& buffer) {
  PersistMemIStream is(buffer);
  std::unique_ptr<IPersistable> object(IPersistable::InitializeFrom(is));
  EXPECT_TRUE(is.AtEnd());
  return object;
}

// The value a stored parameter reads back with, and the parameter read.
template <class F>
std::pair<double, std::shared_ptr<RealParameterValue>> ReadBack(uint32_t version, double stored) {
  const RealParameterValue value(UTF8String("v"), stored, std::make_shared<WrittenAs<F>>(version));
  std::shared_ptr<RealParameterValue> back(dynamic_cast<RealParameterValue*>(Read(Stored(value)).release()));
  return {back->Get(), back};
}

}  // namespace

TEST(PseudocylindricsHufnagelTest, UrmayevFiltersConvertOldValuesOnce) {
  const double root2m1 = 0.41421356237309515;
  const struct {
    bool second;  // UrmayevIIFilter, else UrmayevIFilter
    uint32_t version;
    double stored, read;
  } rows[] = {
      {false, 0x3000000, 0.6, 0.8},  {false, 0x3000000, 1.2, 0.5},      {false, 0x3000000, 0, 1},
      {false, 0x3000001, 0.6, 0.6},  {true, 0x3000000, 0.6, 0.8},       {true, 0x3000000, 1.2, root2m1},
      {true, 0x3000001, 0.6, 0.6},   {false, 0x3000000, -1, 0},
  };
  for (const auto& r : rows) {
    const auto [read, back] = r.second ? ReadBack<UrmayevIIFilter>(r.version, r.stored)
                                       : ReadBack<UrmayevIFilter>(r.version, r.stored);
    EXPECT_NEAR(read, r.read, 1e-15) << r.second << " " << r.version << " " << r.stored;
    // Written again: the new version word and the converted value, read unchanged.
    PersistMemIOBuffer version;
    {
      PersistMemOStream os(version);
      os << ClassID(r.second ? "UrmayevIIFilter" : "UrmayevIFilter") << PersistObjectVersion(0x3000001);
    }
    EXPECT_EQ(Stored(*back->GetFilter()).fBuffer, version.fBuffer);
    const PersistMemIOBuffer again = Stored(*back);
    const std::unique_ptr<IPersistable> twice = Read(again);
    const auto* value = dynamic_cast<const RealParameterValue*>(twice.get());
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->Get(), read);
    const auto* filter = dynamic_cast<const RealFilter*>(value->GetFilter().get());
    ASSERT_NE(filter, nullptr);
    EXPECT_TRUE(r.second ? typeid(*filter) == typeid(UrmayevIIFilter) : typeid(*filter) == typeid(UrmayevIFilter));
  }
  // A clone converts nothing.
  const auto [read, back] = ReadBack<UrmayevIFilter>(0x3000000, 0.6);
  double v = 0.6;
  back->GetFilter()->Clone()->Update(v);
  EXPECT_EQ(v, 0.6);
  EXPECT_EQ(read, 0.8);
}

TEST(PseudocylindricsHufnagelTest, UrmayevFiltersRefuseUnknownVersions) {
  const struct {
    const char* id;
    uint32_t version;
    const char* found;  // the version text of the message, or null when accepted
  } rows[] = {
      {"UrmayevIFilter", 0x3000002, "3.0.0.2"},       {"UrmayevIIFilter", 0x3000002, "3.0.0.2"},
      {"UrmayevIFilter", 0x2000000, "2.0.0.0"},       {"UrmayevIIPoleFilter", 0x3000001, "3.0.0.1"},
      {"UrmayevIIPoleFilter", 0x2000000, "2.0.0.0"},  {"UrmayevIIPoleFilter", 0x3000000, nullptr},
      {"UrmayevIIFilter", 0x3000000, nullptr},
  };
  for (const auto& r : rows) {
    PersistMemIOBuffer buffer;
    {
      PersistMemOStream os(buffer);
      os << ClassID(r.id) << PersistObjectVersion(r.version);
    }
    PersistMemIStream is(buffer);
    const std::string expected = r.found ? std::string("Found unexpected object version ") + r.found +
                                               ".  You may need a newer version of Varmolt to read this data."
                                         : "(no exception)";
    EXPECT_EQ(MessageOf([&] { delete IPersistable::InitializeFrom(is); }), expected) << r.id << " " << r.version;
  }
}

TEST(PseudocylindricsHufnagelTest, UrmayevFilterVerdicts) {
  const struct {
    std::shared_ptr<RealFilter> filter;
    double fallback;
  } rows[] = {{std::make_shared<UrmayevIFilter>(), 0.5},
              {std::make_shared<UrmayevIIPoleFilter>(), 0.8},
              {std::make_shared<UrmayevIIFilter>(), 0.41421356237309515}};
  for (const auto& r : rows) {
    for (double ok : {0.0, 0.3, 1.0}) {
      double kept = -1;
      EXPECT_TRUE(r.filter->Verify(ok, &kept));
      EXPECT_EQ(kept, ok);
    }
    for (double bad : {-1e-300, 1.0000000000000002, vrm::Nan, HUGE_VAL}) {
      double kept = -1;
      EXPECT_FALSE(r.filter->Verify(bad, &kept)) << bad;
      EXPECT_EQ(kept, r.fallback);
    }
    EXPECT_TRUE(*r.filter == *r.filter->Clone());
    EXPECT_FALSE(*r.filter == RealFilter());
  }
  EXPECT_FALSE(UrmayevIFilter() == UrmayevIIFilter());
}

// ---- names ----

TEST(PseudocylindricsHufnagelTest, RegisteredNames) {
  ProjectionRegistry registry(PseudocylindricMakers());
  const struct {
    const char* name;
    const char* fullName;
    const char* menuName;
    const char* family;
  } rows[] = {
      {"III", "McBryde-Thomas flat-pole sinusoidal", "III", "McBryde-Thomas"},
      {"IV", "McBryde-Thomas flat-pole quartic", "IV", "McBryde-Thomas"},
      {"V", "McBryde-Thomas flat-pole parabolic", "V", "McBryde-Thomas"},
      {"McBryde-Thomas I", "McBryde-Thomas I", "I", "McBryde-Thomas"},
      {"McBryde-Thomas II", "McBryde-Thomas II", "II", "McBryde-Thomas"},
      {"\xD0\xA3\xD1\x80\xD0\xBC\xD0\xB0\xD0\xB5\xD0\xB2\xD0\xB0 I", "Urmayev I",
       "\xD0\xA3\xD1\x80\xD0\xBC\xD0\xB0\xD0\xB5\xD0\xB2\xD0\xB0 I", "Urmayev"},
      {"\xD0\xA3\xD1\x80\xD0\xBC\xD0\xB0\xD0\xB5\xD0\xB2\xD0\xB0 II", "Urmayev II",
       "\xD0\xA3\xD1\x80\xD0\xBC\xD0\xB0\xD0\xB5\xD0\xB2\xD0\xB0 II", "Urmayev"},
      {"hyperelliptical", "hyperelliptical", "hyperelliptical", ""},
      {"Hufnagel", "Hufnagel", "Hufnagel", "Hufnagel"},
      // A preset's menu name is its full name, not its descriptor's menu name ("II").
      {"Hufnagel II", "Hufnagel II", "Hufnagel II", "Hufnagel"},
      {"Hufnagel V", "Hufnagel V", "Hufnagel V", "Hufnagel"},
      {"Hufnagel XII", "Hufnagel XII", "Hufnagel XII", "Hufnagel"},
  };
  for (const auto& r : rows) ExpectFiledAs(registry, r.name, r.fullName, r.menuName, r.family);
  // Hufnagel V is the last registration of the family.
  std::vector<ProjectionDescriptorPtr> all;
  registry.GetAllProjectionDescriptors(all);
  EXPECT_EQ(all.back()->FullName(), UTF8String("Hufnagel V"));
}

TEST(PseudocylindricsHufnagelTest, DescriptorsTraitsAndOutlines) {
  const struct {
    std::shared_ptr<IProjectionDescriptor> d;
    unsigned traits;
    std::size_t parameters, curves;
    double areaTolerance = 1e-7;
  } rows[] = {
      {std::make_shared<McBrydeThomasIDescriptor>(), 8, 0, 2},
      // Its rounded constants give the area scale 3 Cx Cy C3 / C2 = 1 + 3.8e-7.
      {std::make_shared<McBrydeThomasIIDescriptor>(), 9, 0, 4, 4e-7},
      {std::make_shared<UrmayevIDescriptor>(), 8, 1, 4},
      {std::make_shared<UrmayevIIDescriptor>(), 0, 2, 4},
      {std::make_shared<McBrydeThomasFPSDescriptor>(), 8, 0, 4},
      {std::make_shared<McBrydeThomasFPPDescriptor>(), 8, 0, 4},
      {std::make_shared<McBrydeThomasFPQDescriptor>(), 8, 0, 4},
      {std::make_shared<HyperellipticalDescriptor>(), 9, 5, 4},
      {std::make_shared<HufnagelDescriptor>(), 9, 4, 4},
  };
  for (const auto& r : rows) {
    const ProjectionFactoryPtr f = r.d->DefaultAspect();
    const std::string name = r.d->FullName().c_str();
    EXPECT_EQ(r.d->GetVersion(), 768) << name;
    EXPECT_EQ(unsigned(f->GetTraits().Bits()), r.traits) << name;
    EXPECT_EQ(f->GetDefaultParameters()->size(), r.parameters) << name;
    for (unsigned short i = 0; i < r.parameters; ++i) {
      EXPECT_TRUE(f->GetDefaultParameters()->Visible(i));
      EXPECT_TRUE(f->GetDefaultParameters()->Enabled(i));
    }
    const auto p = OnSphere(*r.d);
    EXPECT_EQ(ClosedOutlineCurves(*p), r.curves) << name;
    EXPECT_EQ(p->GetVersion(), 768) << name;
    EXPECT_EQ(p->CycleCount(), 0) << name;
    // A copy re-initialises from the parameters and keeps working alone.
    std::shared_ptr<IProjection> copy = p->Clone();
    const Vector2 a = At(*p, 40, 100), b = At(*copy, 40, 100);
    EXPECT_EQ(a.x, b.x) << name;
    EXPECT_EQ(a.y, b.y) << name;
    if (p->IsAuthalic()) ExpectEqualArea(*p, name, r.areaTolerance);
  }
  // Titles, byte for byte.
  const auto title = [](const IProjectionDescriptor& d, unsigned long i) {
    return std::string(d.DefaultAspect()->GetDefaultParameters()->operator[](i)->GetTitle().c_str());
  };
  EXPECT_EQ(title(HufnagelDescriptor(), 0), "0\xC2\xB0 << \xCE\xA8[max] \xE2\x89\xA4 90\xC2\xB0");
  EXPECT_EQ(title(UrmayevIDescriptor(), 0), "Pole-line stretch 0.0 \xE2\x89\xA4 \xCE\xB2 \xE2\x89\xA4 1.0");
  EXPECT_EQ(title(UrmayevIIDescriptor(), 1), "Area scale 0.0 \xE2\x89\xA4 s \xE2\x89\xA4 1.0");
  EXPECT_EQ(title(HyperellipticalDescriptor(), 0), "\xF0\x9D\x9B\xBC");
  EXPECT_EQ(title(HyperellipticalDescriptor(), 4), "no pole line? (ignores \xF0\x9D\x9B\xBC, \xF0\x9D\x9B\xBE)");
}

// ---- hyperelliptical ----

// Reference values from tools/hyperelliptical_references.py (mpmath).
TEST(PseudocylindricsHufnagelTest, HyperellipticalDefaults) {
  const auto p = std::dynamic_pointer_cast<HyperellipticalEquatorial>(OnSphere<HyperellipticalDescriptor>());
    // mpmath's value, one unit in the last place below the 1.0000265852727577 quoted for it.
  EXPECT_EQ(p->TestValue(), 1.0000265852727575);
  // The bisection stops where the area is within 1e-11 of 1, and keeps the upper end.
  EXPECT_NEAR(p->PoleOrdinate(), 1.182582064748101, 5e-10);
  EXPECT_NEAR(At(*p, 0, 180).x, 2.726511091412482, 1e-13);
  const Vector2 pole = At(*p, 90, 180);
  EXPECT_NEAR(pole.y, 1.3626172798567309, 5e-10);
  EXPECT_NEAR(pole.x, 0.18318588215680512, 1e-7);
  const struct {
    double phi, lambda, x, y;
  } rows[] = {
      {45, 90, 1.1798136836463335, 0.8458342559592751},
      {-30, -120, -1.7268451107903189, -0.5843292732708282},
      {80, 170, 1.0500975602226825, 1.3033884546629435},
      {5, 10, 0.15138352368380137, 0.10044117165964159},
  };
  for (const auto& r : rows) {
    const Vector2 v = At(*p, r.phi, r.lambda);
    EXPECT_NEAR(v.x, r.x, 1e-11) << r.phi;
    EXPECT_NEAR(v.y, r.y, 1e-11) << r.phi;
  }
  // The area near the top, on both sides of the switch to the series.
  const struct {
    double Y, Z;
  } top[] = {{0.8966493460854654, 0.8397798325081611},
             {0.8966494895493723, 0.8397799412334713},
             {1.1831359992901185, 1.0000265852726076},
             {1.1831359997633728, 1.0000265852727253},
             {1.1831359999952675, 1.0000265852727572},
             {1.183136, 1.0000265852727575}};
  for (const auto& t : top) {
    double integral = 0, halfWidth = 0;
    EXPECT_NEAR(p->HyperYleft(t.Y, integral, halfWidth), t.Z, 1e-12) << t.Y;
  }
  // The equator and its inverse.
  EXPECT_NEAR(At(*p, 0, 100).x, 100 * kDeg * 0.86787543518635, 1e-15);
  const SphericalCycle e = (*p)(Vector2(2, 0));
  EXPECT_EQ(e.phi, 0);
  EXPECT_NEAR(e.lambda, 2 / 0.86787543518635, 1e-15);
  EXPECT_TRUE(NoLocationAt((*p)(Vector2(2.73, 0))));
  // Between the pole line and the top of the superellipse: no latitude, no point.
  EXPECT_TRUE(NoLocationAt((*p)(Vector2(0, (1.182582064748101 + 0.0003) / 0.86787543518635))));
  EXPECT_TRUE(NoLocationAt((*p)(Vector2(0, 1.2 / 0.86787543518635))));
}

TEST(PseudocylindricsHufnagelTest, HyperellipticalParameters) {
  const double h = 0.86787543518635, n = vrm::Nan, inf = HUGE_VAL;
  const struct {
    double alpha, gamma, k, stretch;
    bool noPoleLine, builds;
  } rows[] = {
      {0, 1, 2.5, h, false, false},          // A about 0.845
      {0, 1, 2, h, false, false},            // a half disc
      {0, 1.183136, 1, h, false, false},     // the triangle holds gamma/2
      {0, 1.183136, 0, h, false, false},     // A is NaN
      {0, inf, 2.5, h, false, false},
      {0, n, 2.5, h, false, false},
      {n, 1.183136, 2.5, h, false, false},
      {0, 1.183136, inf, h, false, false},
      {0, 1.183136, -2.5, h, false, false},
      {0, 1.183136, 2.5, 0, false, false},
      {0, 1.183136, 2.5, -1, false, false},
      {0, 1.183136, 2.5, n, false, false},
      {0, 1.183136, 0, h, true, false},
      {1, 1, 2.5, h, false, true},  // A = gamma
      {1, 0.999, 2.5, h, false, false},
      {0.5, 2, 1, h, false, true},  // A = 1 exactly
      {-3, 0.5, 2.5, h, true, true},  // alpha and gamma ignored
  };
  for (const auto& r : rows) {
    const auto make = [&] { OnSphere(HyperellipticalDescriptor(), Hyper(r.alpha, r.gamma, r.k, r.stretch, r.noPoleLine)); };
    EXPECT_EQ(MessageOf(make), r.builds ? "(no exception)" : kIncompatible)
        << r.alpha << " " << r.gamma << " " << r.k << " " << r.stretch << " " << r.noPoleLine;
  }
  EXPECT_EQ(CodeOf<ProjectionError>([&] { OnSphere(HyperellipticalDescriptor(), Hyper(0, 1, 2, h, false)); }), 2);
  // No pole line: gamma is 1/B(k) and the pole is pointed.
  const auto pointed = std::dynamic_pointer_cast<HyperellipticalEquatorial>(
      OnSphere(HyperellipticalDescriptor(), Hyper(0.4, 3, 2.5, h, true)));
  EXPECT_NEAR(pointed->Gamma(), 1.1831045468547527, 1e-15);
  EXPECT_EQ(pointed->Alpha(), 0);
  // The area enlarged by 1e-11 leaves the pole 1.6e-8 below gamma, on a line of half-length 0.003.
  EXPECT_NEAR(pointed->PoleOrdinate(), pointed->Gamma(), 2e-8);
  EXPECT_NEAR(At(*pointed, 90, 180).x, 0, 4e-3);
}

TEST(PseudocylindricsHufnagelTest, HyperellipticalRoundTrips) {
  const struct {
    double alpha, gamma, k, stretch;
    bool noPoleLine;
    double maxLatitude, tolerance;
  } rows[] = {
      {0, 1.183136, 2.5, 0.86787543518635, false, 89, 1e-9},
      {0, 2, 1, 0.8, false, 89, 1e-12},  // the triangle 2 - 2 sqrt(1 - S)
      {1, 1, 1, 1, false, 89, 1e-12},    // k = 1, alpha = 1: the rectangle, Y = S
      {0.3, 1.3, 3, 1.1, false, 89, 1e-9},
      {0, 1, 2.5, 1, true, 80, 1e-9},
      {0, 1.01, 60, 1, false, 89, 1e-8},  // near the top at high latitudes
  };
  for (const auto& r : rows) {
    const auto p = OnSphere(HyperellipticalDescriptor(), Hyper(r.alpha, r.gamma, r.k, r.stretch, r.noPoleLine));
    ExpectRoundTrips(*p, r.maxLatitude, r.tolerance, std::to_string(r.k) + " " + std::to_string(r.gamma));
    ExpectEqualArea(*p, std::to_string(r.k) + " " + std::to_string(r.gamma));
    // Whatever the start, the ordinate meets its area to rounding on a 0.5 degree grid.
    const auto& hyper = dynamic_cast<const HyperellipticalEquatorial&>(*p);
    for (double phi = 0.5; r.k != 1 && phi < r.maxLatitude; phi += 0.5) {
      const double S = std::sin(phi * kDeg), Y = At(*p, phi, 30).y * r.stretch;
      double integral = 0, halfWidth = 0;
      EXPECT_NEAR(hyper.HyperYleft(Y, integral, halfWidth), S, 1e-14) << r.k << " " << phi;
    }
    EXPECT_TRUE(NoPointAt(At(*p, 0, 181)));
    EXPECT_TRUE(NoPointAt(At(*p, 91, 0)));
  }
  // The triangle maps the equator and a pole by its closed form.
  const auto triangle = OnSphere(HyperellipticalDescriptor(), Hyper(0, 2, 1, 0.8, false));
  const Vector2 v = At(*triangle, 30, 90);
  const double Y = 2 - 2 * std::sqrt(0.5);
  EXPECT_NEAR(v.y, Y / 0.8, 1e-15);
  EXPECT_NEAR(v.x, (2 - Y) / 2 * vrm::piHalf * 0.8, 1e-15);
}

// ---- Hufnagel ----

TEST(PseudocylindricsHufnagelTest, HufnagelDefaults) {
  const auto p = std::dynamic_pointer_cast<HufnagelEquatorial>(OnSphere<HufnagelDescriptor>());
  EXPECT_NEAR(p->AreaScale(), 2, 1e-15);
  const Vector2 e = At(*p, 0, 180);
  EXPECT_NEAR(e.x, 2.746356191876157, 1e-14);
  EXPECT_EQ(e.y, 0);
  const Vector2 pole = At(*p, 90, 0);
  EXPECT_NEAR(pole.x, 0, 1e-15);
  EXPECT_NEAR(pole.y, 1.3731780959, 1e-10);
  EXPECT_NEAR(pole.y, p->AspectFactor(), 1e-15);
  EXPECT_NEAR(2 * pole.y / (2 * e.x), 0.5, 1e-15);
  // Outside the domain no point; the cycle count changes nothing.
  EXPECT_TRUE(NoPointAt(At(*p, 10, 4 / kDeg)));
  EXPECT_EQ(At(*p, 30, 100, 3).x, At(*p, 30, 100).x);
  // The inverse above the map, beyond its edge, and of NaN.
  for (const Vector2& off : {Vector2(0, 1.38), Vector2(2.75, 0), Vector2(vrm::Nan, 0)})
    EXPECT_TRUE(NoLocationAt((*p)(off))) << off.x << " " << off.y;
  ExpectRoundTrips(*p, 80, 1e-8, "Hufnagel");
}

// The inverse's parallel from the ordinate stops once quadratic convergence has reached the
// rounding: against the long-double root of q(psi) = sin psi sqrt(1 + A cos 2psi + B cos 4psi) = Y
// (the defaults A = 1/18, B = -1/18), from the equator to the pole, within 2 ulp of psi and what
// the double residual can tell apart (2 ulp of Y over q', large toward the pole's double root).
TEST(PseudocylindricsHufnagelTest, HufnagelParallelFromTheOrdinate) {
  const auto p = std::dynamic_pointer_cast<HufnagelEquatorial>(OnSphere<HufnagelDescriptor>());
  const auto q = [](long double psi) {
    const long double s = std::sin(psi);
    return s * std::sqrt(1 + (std::cos(2 * psi) - std::cos(4 * psi)) / 18);
  };
  const auto ulp = [](double x) { return std::nextafter(std::fabs(x), 2.0) - std::fabs(x); };
  const long double top = q(vrm::piHalf);
  for (int i = -400; i <= 400; ++i) {
    const double Y = double(top * i / 400), psi = p->PsiFromY(Y);
    long double lo = -vrm::piHalf, hi = vrm::piHalf;
    for (int k = 0; k < 80; ++k) ((q((lo + hi) / 2) < Y) ? lo : hi) = (lo + hi) / 2;
    const long double exact = (lo + hi) / 2;
    const long double slope = (q(exact + 1e-7L) - q(exact - 1e-7L)) / 2e-7L;
    const long double resolution = std::abs(i) == 400 ? 1e-7L : 2 * ulp(Y) / std::fabs(slope);
    // The bisection itself settles to some 1e-24.
    EXPECT_LE(std::fabs(psi - exact), 2 * ulp(double(exact)) + resolution + 1e-20L) << i << " " << psi;
  }
  EXPECT_EQ(p->PsiFromY(0), 0);
}

TEST(PseudocylindricsHufnagelTest, HufnagelLimits) {
  // A = B = 0 with psiMax 90 degrees is Mollweide.
  const auto mollweide = OnSphere(HufnagelDescriptor(), Hufnagel(90, 0, 0, 0.5));
  for (double phi : {-80.0, -60.0, -5.0, 0.0, 33.0, 75.0, 80.0})
    for (double lambda : {-180.0, -10.0, 140.0}) {
      const double theta = MollweideTheta(phi * kDeg, kTolerance);
      const Vector2 v = At(*mollweide, phi, lambda);
      EXPECT_NEAR(v.x, 2 * kSqrt2 / vrm::pi * lambda * kDeg * std::cos(theta), 1e-9) << phi << " " << lambda;
      EXPECT_NEAR(v.y, kSqrt2 * std::sin(theta), 1e-9) << phi << " " << lambda;
    }
  const Vector2 pole = At(*mollweide, 90, 140);
  EXPECT_NEAR(pole.x, 0, 1e-15);
  EXPECT_NEAR(pole.y, kSqrt2, 1e-15);
  // psiMax 0: the cylindric equal-area limit.
  const auto cylindric = OnSphere(HufnagelDescriptor(), Hufnagel(0, 0.05, -0.05, 0.5));
  const double r = std::sqrt(vrm::piHalf);
  for (double phi : {-90.0, -20.0, 0.0, 65.0}) {
    const Vector2 v = At(*cylindric, phi, 150);
    EXPECT_NEAR(v.x, 150 * kDeg / r, 1e-15);
    EXPECT_NEAR(v.y, r * std::sin(phi * kDeg), 1e-15);
  }
  EXPECT_TRUE(NoLocationAt((*cylindric)(Vector2(vrm::pi / r + 1e-9, 0))));
  EXPECT_TRUE(NoLocationAt((*cylindric)(Vector2(0, r + 1e-9))));
  ExpectRoundTrips(*cylindric, 80, 1e-12, "cylindric");
}

TEST(PseudocylindricsHufnagelTest, HufnagelRefusesFoldsAndNonNumbers) {
  const double n = vrm::Nan, inf = HUGE_VAL;
  const struct {
    double psiMax, a, b, ratio;
  } rows[] = {
      {90, 1, 0, 0.5},  {120, 0, 0, 0.5}, {n, 0, 0, 0.5},   {90, n, 0, 0.5},     {90, 0, n, 0.5},
      {90, 0, 0, n},    {90, inf, 0, 0.5}, {90, 0, 0, 0},    {90, 0, 0, -0.5},   {0, 0, 0, 0},
      {0, n, 0, 0.5},   {90, -3, 0, 0.5}, {90, 0, 0, inf},
  };
  for (const auto& r : rows)
    EXPECT_EQ(MessageOf([&] { OnSphere(HufnagelDescriptor(), Hufnagel(r.psiMax, r.a, r.b, r.ratio)); }), kIncompatible)
        << r.psiMax << " " << r.a << " " << r.b << " " << r.ratio;
}

TEST(PseudocylindricsHufnagelTest, HufnagelPresets) {
  ProjectionRegistry registry(PseudocylindricMakers());
  const struct {
    const char* name;
    double psiMax, a, b, ratio;
  } rows[] = {
      {"Hufnagel II", 90, 0.05555555555555555, -0.05555555555555555, 0.5},
      {"Hufnagel III", 90, 0.5, 0.05555555555555555, 0.5},
      {"Hufnagel IV", 90, 0.08333333333333333, -0.08333333333333333, 0.5},
      {"Hufnagel V", 60, -0.09523809523809523, 0.09523809523809523, 0.5},
      {"Hufnagel VII", 60, 0.08333333333333333, -0.08333333333333333, 0.5},
      {"Hufnagel IX", 45, 0.6666666666666666, 0.3333333333333333, 0.5},
      {"Hufnagel X", 30, -0.6666666666666666, 0.6666666666666666, 0.5},
      {"Hufnagel XI", 90, 0, -0.1111111111111111, 0.5},
      {"Hufnagel XII", 40, 0, -0.1111111111111111, 0.4098360655737705},
  };
  for (const auto& r : rows) {
    const ProjectionDescriptorPtr d = registry.GetProjectionByName(UTF8String(r.name));
    EXPECT_EQ(d->ParentName(), UTF8String("Hufnagel")) << r.name;
    EXPECT_EQ(d->FamilyName(), UTF8String("Hufnagel")) << r.name;
    EXPECT_EQ(d->GetVersion(), 768);
    const ProjectionFactoryPtr f = d->DefaultAspect();
    EXPECT_EQ(f->GetVersion(), 768);
    EXPECT_EQ(unsigned(f->GetTraits().Bits()), 8u) << r.name;
    EXPECT_EQ(f->GetMenuMoniker(0), UTF8String(r.name));
    const auto parameters = f->GetDefaultParameters();
    ASSERT_EQ(parameters->size(), 4u);
    EXPECT_EQ(std::dynamic_pointer_cast<const LatitudeParameterValue>((*parameters)[0])->Get().Value(), r.psiMax);
    const double values[] = {r.a, r.b, r.ratio};
    for (unsigned short i = 0; i < 4; ++i) {
      EXPECT_FALSE(parameters->Visible(i)) << r.name << " " << i;
      EXPECT_TRUE(parameters->Enabled(i)) << r.name << " " << i;
      if (i > 0) {
        EXPECT_EQ(std::dynamic_pointer_cast<const RealParameterValue>((*parameters)[i])->Get(), values[i - 1]);
      }
    }
    const auto p = f->New(Sphere(), kCentre, f->DefaultCenter(), parameters);
    EXPECT_FALSE(p->HasInverse());
    EXPECT_TRUE(p->IsAuthalic());
    const auto same = OnSphere(HufnagelDescriptor(), Hufnagel(r.psiMax, r.a, r.b, r.ratio));
    EXPECT_EQ(At(*p, 50, 70).y, At(*same, 50, 70).y) << r.name;
    ExpectRoundTrips(*same, 80, 1e-8, r.name);
    ExpectEqualArea(*same, r.name);
    // Only the central meridian may change.
    EXPECT_NO_THROW(f->New(Sphere(), kCentre, DegreesCentre(0, 30, 0), parameters));
    EXPECT_EQ(CodeOf<ProjectionFactoryError>([&] { f->New(Sphere(), kCentre, DegreesCentre(10, 0, 0), parameters); }), 7);
    EXPECT_EQ(CodeOf<ProjectionFactoryError>(
                  [&] { f->New(Sphere(), kCentre, f->DefaultCenter(), Hufnagel(r.psiMax, 0.1, r.b, r.ratio)); }),
              5);
  }
  // The base is left as it was.
  const ProjectionFactoryPtr base = registry.GetProjectionByName(UTF8String("Hufnagel"))->DefaultAspect();
  EXPECT_EQ(base->GetVersion(), 0);
  EXPECT_TRUE(base->GetDefaultParameters()->Visible(1));
}

// A pole line's ordinate, scaled there and back, may round a few units beyond the table's top:
// Hufnagel X's poles had no inverse on any meridian.
TEST(PseudocylindricsHufnagelTest, PoleLinesInvert) {
  const struct {
    double psiMax, a, b, ratio;
  } rows[] = {{30, -0.6666666666666666, 0.6666666666666666, 0.5}, {45, 0.6666666666666666, 0.3333333333333333, 0.5},
              {60, -0.09523809523809523, 0.09523809523809523, 0.5}, {90, 0.05555555555555555, -0.05555555555555555, 0.5}};
  for (const auto& r : rows) {
    const auto p = OnSphere(HufnagelDescriptor(), Hufnagel(r.psiMax, r.a, r.b, r.ratio));
    for (double sign : {-1.0, 1.0})
      for (double lon : {-180.0, -179.999, -35.0, 0.0, 0.001, 175.0, 180.0}) {
        const Vector2 v = At(*p, sign * 90, lon);
        const SphericalCycle back = (*p)(v);
        // (psiMax 60 degrees comes back 2.1e-8 short: the top is a double root of the latitude.)
        EXPECT_NEAR(back.phi, sign * vrm::piHalf, r.psiMax == 60 ? 3e-8 : 1e-12) << r.psiMax << " " << sign << " " << lon;
        EXPECT_TRUE(p->InRange(v)) << r.psiMax << " " << sign << " " << lon;
        // Beyond the rounding there is no place.
        EXPECT_TRUE(NoLocationAt((*p)(Vector2(v.x, v.y * (1 + 1e-12))))) << r.psiMax << " " << lon;
      }
  }
}

// ---- the iterated forwards against their former iterations ----

namespace {

// The half-degree grid and the edge rows.
std::vector<double> AngleRows() {
  std::vector<double> rows = {vrm::piHalf, -vrm::piHalf, 1e-300, -1e-300, 0.0, std::nextafter(vrm::piHalf, 0.0),
                              vrm::piHalf - 1e-3, 1e-8};
  for (double degrees = -90; degrees <= 90; degrees += 0.5) rows.push_back(degrees * kDeg);
  return rows;
}

// The root of f = target in long double by Newton's rule from start.
template <class F, class DF>
long double ExactRoot(F f, DF df, long double target, long double start) {
  long double t = start;
  for (int i = 0; i < 40; ++i) {
    const long double d = df(t);
    if (d == 0) break;
    t -= (f(t) - target) / d;
  }
  return t;
}

// Within 2 ulp of the exact value, or of what the former answer or the double residual allow.
void ExpectNoFartherThanFormer(double now, double former, long double exact, long double resolution,
                               const std::string& what) {
  EXPECT_LE(std::fabs(now - exact), std::max<long double>(std::fabs(former - exact), resolution) + 2 * UlpOf(exact))
      << what << " now " << now << " former " << former;
}

}  // namespace

// The rule's sines and cosines are turned by its small steps instead of evaluated again; the
// former rule evaluated them at every step and twice more for x and y.
TEST(PseudocylindricsHufnagelTest, McBrydeThomasIITurnedStepsKeepTheForward) {
  const double c1 = 0.45503, c2 = 1.36509, ic2 = 0.732552432440352, c3 = 1.41546, cx = 0.22248, cy = 1.444946;
  const NewtonStartTable start([&](double t) { return c1 * std::sin(ic2 * t) + std::sin(t); }, vrm::piHalf, 1);
  const auto p = OnSphere<McBrydeThomasIIDescriptor>();
  const auto f = [&](long double t) { return c1 * std::sin(ic2 * t) + std::sin(t); };
  const auto df = [&](long double t) { return c1 * ic2 * std::cos(ic2 * t) + std::cos(t); };
  for (double phi : AngleRows())
    for (double lambda : {vrm::pi, -vrm::pi}) {
      const std::string what = std::to_string(phi) + " " + std::to_string(lambda);
      const double r = c3 * vrm::Sin(phi);
      const double theta = NewtonRule(start(r), kTolerance, [&](double t) {
        double s, c, sp, cp;
        vrm::SinCos(t, &s, &c);
        vrm::SinCos(ic2 * t, &sp, &cp);
        return (c1 * sp + s - r) / (c1 * ic2 * cp + c);
      });
      double sp, cp;
      vrm::SinCos(ic2 * theta, &sp, &cp);
      const Vector2 former((cx * lambda) * (3 * vrm::Cos(theta) / cp + 1), cy * sp);
      const Vector2 now = (*p)(SphericalCycle(phi, lambda));
      const long double root = ExactRoot(f, df, r, theta);
      const auto x = [&](long double t) { return cx * lambda * (3 * std::cos(t) / std::cos(t / c2) + 1); };
      const auto y = [&](long double t) { return cy * std::sin(t / c2); };
      const long double step = 2 * UlpOf(r) / std::fabs(df(root));
      ExpectNoFartherThanFormer(now.x, former.x, x(root), std::fabs(x(root + step) - x(root)), what);
      ExpectNoFartherThanFormer(now.y, former.y, y(root), std::fabs(y(root + step) - y(root)), what);
    }
}

// The inverse takes the sine and cosine of theta/C2 from the ordinate itself: against the
// long-double closed form, no farther than the former evaluation, within 2 ulp and what rounding
// the sine of the latitude and the width's cosines can cost.
TEST(PseudocylindricsHufnagelTest, McBrydeThomasIIInverseAgainstLongDouble) {
  const double c1 = 0.45503, c2 = 1.36509, ic2 = 0.732552432440352, c3 = 1.41546, ic3 = 0.7064841111723398,
               cx = 0.22248, cy = 1.444946, e = 2.220446049250313e-16;
  const auto p = OnSphere<McBrydeThomasIIDescriptor>();
  for (double y : {0.0, 1e-300, 0.01, -0.4, 0.9, -1.2, 1.3, 1.3192})
    for (double x : {0.0, 0.3, -1.9, 2.7}) {
      const std::string what = std::to_string(x) + " " + std::to_string(y);
      const SphericalCycle g = (*p)(Vector2(x, y));
      const long double t = y / cy, theta = std::asin(t) * c2, cp = std::sqrt(1 - t * t);
      const long double width = 1 + 3 * std::cos(theta) / cp, lambda = x / (cx * width);
      if (std::fabs(lambda) > vrm::pi) continue;
      const long double v = (c1 * t + std::sin(theta)) / c3, phi = std::asin(v);
      const double formerTheta = vrm::Asin(y / cy) * c2;
      const double formerPhi = vrm::Asin((c1 * vrm::Sin(ic2 * formerTheta) + vrm::Sin(formerTheta)) * ic3);
      const double formerLambda = x / ((3 * vrm::Cos(formerTheta) / vrm::Cos(ic2 * formerTheta) + 1) * cx);
      ExpectNoFartherThanFormer(g.phi, formerPhi, phi, 4 * e / std::sqrt(1 - v * v), what);
      const long double widthError = 12 * e * (1 / cp + std::fabs(std::cos(theta)) / (cp * cp)) / std::fabs(width);
      ExpectNoFartherThanFormer(g.lambda, formerLambda, lambda, std::fabs(lambda) * widthError, what);
    }
}

// The inverse's arcsines on the arctangent kernel's lane and theta's sine and cosine inline: the
// former calls' bits for the latitude and the width on a dense row of ordinates (both sides of
// the arcsine's 0.7, the pole rows and the ends, 1-ulp shifts), longitudes inside the map.
TEST(PseudocylindricsHufnagelTest, McBrydeThomasIIInverseKeepsItsBits) {
  const double c1 = 0.45503, c2 = 1.36509, ic3 = 0.7064841111723398, cx = 0.22248, cy = 1.444946;
  const auto p = OnSphere<McBrydeThomasIIDescriptor>();
  const auto former = [&](double x, double y, double* phi, double* lambda) {
    const double t = y / cy, theta = vrm::Asin(t) * c2;
    double s, c;
    vrm::SinCos(theta, &s, &c);
    const double cp = std::sqrt((1 - t) * (1 + t)), v = (c1 * t + s) * ic3;
    *phi = vrm::Asin(std::clamp(v, -1.0, 1.0));
    *lambda = x / ((3 * c / cp + 1) * cx);
  };
  std::vector<double> ts = {0.0, -0.0, 1e-300, -1e-300, 1.0, -1.0, std::nextafter(1.0, 0.0), 0.7, -0.7};
  for (int i = -4000; i <= 4000; ++i) ts.push_back(i / 4000.0);
  for (double t = std::nextafter(0.7, 0.0), n = 0; n < 5; ++n, t = std::nextafter(t, 1.0)) ts.push_back(t);
  // The forward's pole row: the latitude's sine passes 1 by rounding.
  const double poleY = (*p)(SphericalCycle(vrm::piHalf, 0)).y;
  for (double y : {poleY, std::nextafter(poleY, 0.0), -poleY}) ts.push_back(y / cy);
  int mapped = 0;
  for (double t : ts)
    for (double x : {0.0, 0.4, -1.7, 1e-300}) {
      const double y = t * cy;
      const SphericalCycle now = (*p)(Vector2(x, y));
      if (NoLocationAt(now)) continue;
      double phi, lambda;
      former(x, y, &phi, &lambda);
      ++mapped;
      ASSERT_EQ(now.phi, phi) << x << " " << y;
      if (std::fabs(lambda) < 3) {
        ASSERT_EQ(now.lambda, lambda) << x << " " << y;
      }
    }
  EXPECT_GT(mapped, 25000);
}

namespace {

// The Hufnagel angle as it was found before the start tables: a quadratic through 101 samples
// equally spaced in psi, then Newton's rule until the residual is within 1e-9.
struct FormerHufnagel {
  double a, b, psiMax, k, scale;
  std::vector<double> phis, psis;

  struct H {
    double s2, c2, s4, c4, s6, c6;
    explicit H(double psi) {
      vrm::SinCos(2 * psi, &s2, &c2);
      s4 = 2 * s2 * c2;
      c4 = c2 * c2 - s2 * s2;
      s6 = s2 * (3 - 4 * s2 * s2);
      c6 = c2 * (4 * c2 * c2 - 3);
    }
  };
  double G(double psi, const H& h) const {
    return 2 * psi + (1 + a - b / 2) * h.s2 + ((a + b) / 2) * h.s4 + (b / 2) * h.s6;
  }
  double GPrime(const H& h) const { return 2 + 2 * (1 + a - b / 2) * h.c2 + 2 * (a + b) * h.c4 + 3 * b * h.c6; }

  FormerHufnagel(double psiMaxDegrees, double a_, double b_) : a(a_), b(b_), psiMax(psiMaxDegrees * kDeg) {
    k = std::sqrt((vrm::pi * 4) / G(psiMax, H(psiMax)));
    scale = k * 0.25 * k;
    for (int i = 0; i <= 100; ++i) {
      const double psi = (double(i) * 0.01) * psiMax;
      const double K = std::clamp(G(psi, H(psi)) * (((0.3183098861837907 * 0.25) * k) * k), -1.0, 1.0);
      phis.push_back(i == 0 ? 0 : i == 100 ? vrm::piHalf : double(vrm::Asin(K)));
      psis.push_back(psi);
    }
  }
  double Interpolate(double x) const {
    const std::size_t n = phis.size();
    const std::size_t above = std::size_t(std::upper_bound(phis.begin(), phis.end(), x) - phis.begin());
    const std::size_t lo = std::min(above - 1, n - 2);
    const std::size_t j = std::min(lo == 0 ? 0 : lo - 1, n - 3);
    const double x0 = phis[j], x1 = phis[j + 1], x2 = phis[j + 2];
    if (x0 == x1 || x1 == x2) return vrm::Nan;
    return psis[j] * ((x - x1) * (x - x2)) / ((x0 - x1) * (x0 - x2)) +
           psis[j + 1] * ((x - x0) * (x - x2)) / ((x1 - x0) * (x1 - x2)) +
           psis[j + 2] * ((x - x0) * (x - x1)) / ((x2 - x0) * (x2 - x1));
  }
  double Psi(double phi) const {
    const double a = std::fabs(phi), s = vrm::Sin(a);
    double psi = Interpolate(a);
    if (!std::isfinite(psi)) psi = psiMax * (a / vrm::piHalf);
    psi = std::clamp(psi, 0.0, psiMax);
    double last = HUGE_VAL;
    for (int i = 0; i < 25; ++i) {
      const H h(psi);
      const double f = G(psi, h) * scale - vrm::pi * s;
      if (std::fabs(f) <= 1e-9) break;
      double delta = f / (scale * GPrime(h));
      if (std::fabs(delta) < last) {
        psi -= delta;
        last = std::fabs(delta);
      } else {
        if (std::fabs(delta) < 1e-9) break;
        delta = (delta < 0 ? -1 : 1) * last / 2;
        psi -= delta;
        last /= 2;
      }
    }
    const double result = std::min(psiMax, psi);
    return std::signbit(phi) ? -result : result;
  }
};

}  // namespace

// Parameter sets of the family (II, III, V, IX, X, XII and a Mollweide-like one).
const struct {
  double psiMax, a, b, ratio;
} kHufnagelRows[] = {
    {90, 0.05555555555555555, -0.05555555555555555, 0.5},  // II, the defaults
    {90, 0.5, 0.05555555555555555, 0.5},                   // III
    {60, -0.09523809523809523, 0.09523809523809523, 0.5},  // V
    {45, 0.6666666666666666, 0.3333333333333333, 0.5},     // IX
    {30, -0.6666666666666666, 0.6666666666666666, 0.5},    // X
    {40, 0, -0.1111111111111111, 0.4098360655737705},      // XII
    {90, 0, 0, 0.5},                                       // Mollweide
};

// The forward's angle starts from a table and one Newton step; the former iteration stopped on
// its residual wherever its interpolated start put it. On the grid and the edge rows the answer,
// x and y lie no farther from the long-double root than the former ones, within 2 ulp.
TEST(PseudocylindricsHufnagelTest, HufnagelTabledStartKeepsTheForward) {
  for (const auto& r : kHufnagelRows) {
    const auto p = std::dynamic_pointer_cast<HufnagelEquatorial>(OnSphere(HufnagelDescriptor(), Hufnagel(r.psiMax, r.a, r.b, r.ratio)));
    const FormerHufnagel former(r.psiMax, r.a, r.b);
    const long double A = r.a, B = r.b, k = p->AreaScale(), m = p->AspectFactor(), scale = former.scale;
    const auto f = [&](long double t) {
      return scale * (2 * t + (1 + A - B / 2) * std::sin(2 * t) + (A + B) / 2 * std::sin(4 * t) + B / 2 * std::sin(6 * t));
    };
    const auto df = [&](long double t) {
      return scale * (2 + 2 * (1 + A - B / 2) * std::cos(2 * t) + 2 * (A + B) * std::cos(4 * t) + 3 * B * std::cos(6 * t));
    };
    const auto radius = [&](long double t) { return std::sqrt(1 + A * std::cos(2 * t) + B * std::cos(4 * t)); };
    for (double phi : AngleRows()) {
      const std::string what = std::to_string(r.psiMax) + " " + std::to_string(r.a) + " " + std::to_string(phi);
      const double target = vrm::pi * vrm::Sin(std::fabs(phi)), was = former.Psi(phi), now = p->PsiFromPhi(vrm::Latitude(phi));
      long double root = std::fabs(phi) == vrm::piHalf ? former.psiMax : ExactRoot(f, df, target, std::fabs(now));
      root = std::min<long double>(root, former.psiMax);
      if (std::signbit(phi)) root = -root;
      const long double step = std::fabs(phi) == vrm::piHalf ? 0 : 2 * UlpOf(target) / std::fabs(df(root));
      ExpectNoFartherThanFormer(now, was, root, step, what);
      for (double lambda : {vrm::pi, -vrm::pi}) {
        const auto x = [&](long double t) { return lambda * std::cos(t) * m * k * radius(t) / vrm::pi; };
        const auto y = [&](long double t) { return std::sin(t) * radius(t) * k / m; };
        double s, c;
        vrm::SinCos(was, &s, &c);
        const FormerHufnagel::H h(was);
        const double rw = std::sqrt(1 + r.a * h.c2 + r.b * h.c4), md = p->AspectFactor(), kd = p->AreaScale();
        const Vector2 v = (*p)(SphericalCycle(phi, lambda));
        const double formerX = lambda * (c * (((md * kd) * rw) * 0.3183098861837907)),
                     formerY = s * (rw * (kd * (1 / md)));
        ExpectNoFartherThanFormer(v.x, formerX, x(root), std::fabs(x(root + step) - x(root)), what + " x");
        ExpectNoFartherThanFormer(v.y, formerY, y(root), std::fabs(y(root + step) - y(root)), what + " y");
      }
    }
  }
}

namespace {

// The hyperelliptical area as it was computed through the general hypergeometric function.
struct FormerHyper {
  double alpha, gamma, k, inverseK, gammaToK, fullProfile;
  FormerHyper(const HyperellipticalEquatorial& p, double k_)
      : alpha(p.Alpha()), gamma(p.Gamma()), k(k_), inverseK(1 / k_), gammaToK(std::exp(k_ * std::log(p.Gamma()))) {
    fullProfile = std::sqrt(vrm::pi) * vrm::TwoToX(-2 / k) * std::tgamma(1 + inverseK) / std::tgamma(0.5 + inverseK);
  }
  double Z(double Y, double& integral, double& halfWidth) const {
    const double yk = Y == 0 ? 0 : std::exp(k * std::log(Y));
    const double z = yk / gammaToK, d = gamma - Y;
    halfWidth = 0;
    double u;
    if (d < 1e-4) {
      const double e = d * (1 / gamma);
      u = k * e - 0.5 * k * (k - 1) * e * e + k * (k - 1) * (k - 2) * e * e * e / 6;
    } else {
      u = 1 - z;
    }
    if (Y != gamma) halfWidth = std::exp(inverseK * std::log(gammaToK - yk));
    if (z < 0.5) {
      const Complex f = Hypergeometric2F1(1, (2 + k) * inverseK, (k + 1) * inverseK, Complex(z), Complex(u));
      integral = (gammaToK - yk) * halfWidth * Y * f.re / gammaToK;
    } else {
      const double a = 1 + inverseK;
      const Complex f = Hypergeometric2F1(a, 1 - inverseK, a + 1, Complex(u), Complex(1 - u));
      const double tail = u == 0 ? 0 : gamma * inverseK * std::exp(a * std::log(u)) / a * f.re;
      integral = gamma * (gamma * fullProfile - tail);
    }
    return alpha * Y - (alpha - 1) * (1 / gamma) * integral;
  }
  // The start as it was: the Hermite cubic between the nodes about S, found by one binary search.
  struct Node {
    double z, y, slope;
  };
  std::vector<Node> nodes;
  void BuildNodes(double top) {
    for (int i = 0; i <= 1024; ++i) {
      const double Y = top * i / 1024;
      double integral = 0, halfWidth = 0;
      const double z = Z(Y, integral, halfWidth), rise = alpha + (1 - alpha) * (1 / gamma) * halfWidth;
      // Where the area does not rise along the ordinate there is no table.
      if (!(z > (nodes.empty() ? -1.0 : nodes.back().z)) || !(rise > 0)) {
        nodes.clear();
        return;
      }
      nodes.push_back(Node{z, Y, 1 / rise});
    }
  }
  double Start(double S, double top) const {
    const double plain = std::min(0.999 * top, 0.9 * gamma * S);
    const std::vector<Node>& t = nodes;
    if (t.size() < 3 || !(S >= 0) || !(S < t[t.size() - 2].z)) return plain;
    const size_t i =
        std::upper_bound(t.begin(), t.end(), S, [](double s, const Node& n) { return s < n.z; }) - t.begin() - 1;
    const Node &a = t[i], &b = t[i + 1];
    const double h = b.z - a.z, u = (S - a.z) / h, u1 = 1 - u;
    const double y =
        u1 * u1 * (1 + 2 * u) * a.y + u * u * (3 - 2 * u) * b.y + h * u * u1 * (u1 * a.slope - u * b.slope);
    return std::isfinite(y) && y >= 0 ? std::min(y, top) : plain;
  }
};

}  // namespace

// The area's two series run on real numbers from coefficients computed once, and the start's node
// is found within a bucket of areas: the same sums as the general function gives, so the same
// areas on a dense grid of ordinates, the same starts and the same forward.
TEST(PseudocylindricsHufnagelTest, HyperellipticalRealSeriesKeepTheArea) {
  const struct {
    double alpha, gamma, k, stretch;
    bool noPoleLine;
  } rows[] = {
      {0, 1.183136, 2.5, 0.86787543518635, false}, {0.3, 1.3, 3, 1.1, false}, {0, 1, 2.5, 1, true},
      {0, 1.01, 60, 1, false}, {0.2, 3.2, 0.5, 1, false},
  };
  for (const auto& r : rows) {
    const auto p = OnSphere(HyperellipticalDescriptor(), Hyper(r.alpha, r.gamma, r.k, r.stretch, r.noPoleLine));
    const auto& hyper = dynamic_cast<const HyperellipticalEquatorial&>(*p);
    FormerHyper former(hyper, r.k);
    former.BuildNodes(hyper.PoleOrdinate());
    std::vector<double> ordinates = {0, 1e-300, hyper.Gamma(), std::nextafter(hyper.Gamma(), 0.0),
                                     hyper.Gamma() - 1e-4, hyper.Gamma() - 0.99e-4, hyper.PoleOrdinate()};
    for (int i = 1; i < 4000; ++i) ordinates.push_back(hyper.Gamma() * i / 4000);
    for (double Y : ordinates) {
      double integral = 0, halfWidth = 0, formerIntegral = 0, formerHalfWidth = 0;
      const double z = hyper.HyperYleft(Y, integral, halfWidth);
      EXPECT_EQ(z, former.Z(Y, formerIntegral, formerHalfWidth)) << r.k << " " << Y;
      EXPECT_EQ(integral, formerIntegral) << r.k << " " << Y;
      EXPECT_EQ(halfWidth, formerHalfWidth) << r.k << " " << Y;
    }
    // The forward's iteration as it was, on the grid and the edge rows.
    const double profile = (1 - hyper.Alpha()) * (1 / hyper.Gamma());
    for (double phi : AngleRows())
      for (double lambda : {vrm::pi, -vrm::pi}) {
        const double S = std::fabs(vrm::Sin(phi));
        double Y = former.Start(S, hyper.PoleOrdinate()), next = Y, halfWidth = 0;
        EXPECT_EQ(hyper.StartOrdinate(S), Y) << r.k << " " << phi;
        for (int i = 0; phi != 0 && i < 100; ++i) {
          double integral = 0;
          const double z = former.Z(Y, integral, halfWidth);
          double delta = (hyper.Gamma() * (hyper.Alpha() * Y - S) + (1 - hyper.Alpha()) * integral) /
                         (hyper.Alpha() * hyper.Gamma() + (1 - hyper.Alpha()) * halfWidth);
          if (std::isnan(delta)) {
            delta = 0;
            next = Y;
          } else {
            next = Y - delta;
            for (int j = 0; j < 100 && next > hyper.PoleOrdinate(); ++j) next = Y - (delta *= 0.5);
          }
          if (std::fabs(S - z) <= 1e-11 || std::fabs(delta) <= 1e-15) break;
          Y = next;
        }
        if (phi == 0) continue;  // the equator has its own closed form
        if (next != hyper.Gamma())
          halfWidth = std::exp(1 / r.k * std::log(former.gammaToK - std::exp(r.k * std::log(next))));
        const Vector2 v = (*p)(SphericalCycle(phi, lambda));
        EXPECT_EQ(v.x, (profile * halfWidth + hyper.Alpha()) * lambda * r.stretch) << r.k << " " << phi;
        EXPECT_EQ(v.y, (phi < 0 ? -next : next) * (1 / r.stretch)) << r.k << " " << phi;
      }
  }
}

// The start's node found from the bucket's first node by short steps: the binary search's node on
// each node's own area and its neighbours (where the steps stop) and on a dense grid of areas.
TEST(PseudocylindricsHufnagelTest, HyperellipticalStartFindsTheSearchedNode) {
  const struct {
    double alpha, gamma, k;
    bool noPoleLine;
  } rows[] = {{0, 1.183136, 2.5, false}, {0.3, 1.3, 3, false}, {0, 1.01, 60, false}, {0.2, 3.2, 0.5, false}};
  for (const auto& r : rows) {
    const auto p = OnSphere(HyperellipticalDescriptor(), Hyper(r.alpha, r.gamma, r.k, 1, r.noPoleLine));
    const auto& hyper = dynamic_cast<const HyperellipticalEquatorial&>(*p);
    FormerHyper former(hyper, r.k);
    former.BuildNodes(hyper.PoleOrdinate());
    ASSERT_FALSE(former.nodes.empty()) << r.k;
    std::vector<double> areas = {0, 1e-300, 1, std::nextafter(1.0, 0.0)};
    for (const auto& n : former.nodes)
      for (double S : {n.z, std::nextafter(n.z, 0.0), std::nextafter(n.z, 2.0)}) areas.push_back(S);
    for (int i = 1; i < 100000; ++i) areas.push_back(i / 100000.0);
    for (double S : areas)
      EXPECT_EQ(hyper.StartOrdinate(S), former.Start(S, hyper.PoleOrdinate())) << r.k << " " << S;
  }
}

// The inverse's start table for the presets with lower and higher harmonics and a flat top
// (psiMax below 90 degrees, where q' does not vanish): the answer is the long-double root
// within 2 ulp and what the double residual can tell apart.
TEST(PseudocylindricsHufnagelTest, HufnagelParallelFromTheOrdinateOfPresets) {
  const struct {
    double psiMax, a, b, ratio;
  } rows[] = {
      {90, 0.5, 0.05555555555555555, 0.5},                   // III
      {60, -0.09523809523809523, 0.09523809523809523, 0.5},  // V
      {45, 0.6666666666666666, 0.3333333333333333, 0.5},     // IX
      {30, -0.6666666666666666, 0.6666666666666666, 0.5},    // X
      {40, 0, -0.1111111111111111, 0.4098360655737705},      // XII
  };
  for (const auto& r : rows) {
    const auto p = std::dynamic_pointer_cast<HufnagelEquatorial>(
        OnSphere(HufnagelDescriptor(), Hufnagel(r.psiMax, r.a, r.b, r.ratio)));
    const long double A = r.a, B = r.b, top = r.psiMax * kDeg;
    const auto q = [&](long double psi) {
      return std::sin(psi) * std::sqrt(1 + A * std::cos(2 * psi) + B * std::cos(4 * psi));
    };
    for (int i = -200; i <= 200; ++i) {
      const double Y = double(q(top) * i / 200), psi = p->PsiFromY(Y);
      long double lo = -top, hi = top;
      for (int k = 0; k < 80; ++k) ((q((lo + hi) / 2) < Y) ? lo : hi) = (lo + hi) / 2;
      const long double exact = (lo + hi) / 2;
      const long double slope = (q(exact + 1e-7L) - q(exact - 1e-7L)) / 2e-7L;
      // At the top q' vanishes for III and IX: there the residual tells apart only the psi
      // whose q lies a few units of Y below the top's.
      long double resolution = 2 * UlpOf(Y) / std::fabs(slope);
      if (std::abs(i) == 200) {
        long double near = 0, far = 0.1L;
        for (int k = 0; k < 80; ++k) ((q(top) - q(top - (near + far) / 2) < 8 * UlpOf(Y)) ? near : far) = (near + far) / 2;
        resolution = far;
      }
      EXPECT_LE(std::fabs(psi - exact), 2 * UlpOf(exact) + resolution + 1e-20L) << r.psiMax << " " << i << " " << psi;
    }
  }
  // The cylindric limit has no tables and no angle.
  const auto cylindric =
      std::dynamic_pointer_cast<HufnagelEquatorial>(OnSphere(HufnagelDescriptor(), Hufnagel(0, 0.05, -0.05, 0.5)));
  EXPECT_EQ(cylindric->PsiFromY(0.5), 0);
  EXPECT_EQ(cylindric->PsiFromPhi(vrm::Latitude(0.5)), 0);
}

// The inverse's angle starts from the sine and cosine of the nearest tabled node, turned, where
// it evaluated them afresh: on the forward's images of the grid and the edge rows, latitude and
// longitude lie no farther from the long-double inverse than the former ones, within 2 ulp (or
// what the double residual tells apart).
TEST(PseudocylindricsHufnagelTest, HufnagelNodeTrigKeepsTheInverse) {
  for (const auto& r : kHufnagelRows) {
    const auto p = std::dynamic_pointer_cast<HufnagelEquatorial>(
        OnSphere(HufnagelDescriptor(), Hufnagel(r.psiMax, r.a, r.b, r.ratio)));
    const FormerHufnagel former(r.psiMax, r.a, r.b);
    const double A = r.a, B = r.b, top = former.psiMax, k = p->AreaScale(), m = p->AspectFactor();
    // The former inverse: its start table, evaluated trigonometry, Newton steps and formulas.
    const auto q = [&](double psi) {
      const FormerHufnagel::H h(psi);
      return vrm::Sin(psi) * std::sqrt(1 + A * h.c2 + B * h.c4);
    };
    const double hstep = 1e-4, qSlope = (q(top + hstep) - q(top - hstep)) / (2 * hstep);
    const double qBend = (2 * q(top) - q(top - hstep) - q(top + hstep)) / (2 * hstep * hstep);
    const NewtonStartTable start(q, top, qSlope > 1e-7 ? 1 : qBend > 1e-3 ? 2 : 3);
    const auto formerInverse = [&](const Vector2& v) {
      const double X = v.x * (1 / k) * (1 / m), Y = v.y * (1 / k) * m, a = std::fabs(Y);
      if (a > q(1.0 * top)) return NoLocation();
      if (Y == 0) return Location(0, InverseLongitude((X * vrm::pi) / (std::sqrt(1 + A + B) * 1)));
      double psi = start(a), s, c;
      vrm::SinCos(psi, &s, &c);
      double last = HUGE_VAL;
      for (int i = 0; psi < top && i < 25; ++i) {
        const double s2 = 2 * s * c, c2 = (c - s) * (c + s), s4 = 2 * s2 * c2, c4 = c2 * c2 - s2 * s2;
        const double sin2 = s * s, r2 = 1 + A * c2 + B * c4, f = sin2 * r2 - a * a;
        if (std::fabs(f) <= 2 * std::numeric_limits<double>::epsilon() * (a * a)) break;
        double delta = f / (r2 * s2 - sin2 * (2 * A * s2 + 4 * B * s4));
        if (psi - delta > top) delta = psi - top;
        if (!(std::fabs(delta) < last)) break;
        psi -= delta;
        if (std::fabs(delta) < 1e-8) {
          TurnSinCos(-delta, s, c);
        } else {
          vrm::SinCos(psi, &s, &c);
        }
        last = std::fabs(delta);
        if (last <= 1e-9 * psi) break;
      }
      if (Y < 0) psi = -psi, s = -s;
      const double s2 = 2 * s * c, c2 = (c - s) * (c + s), s4 = 2 * s2 * c2, c4 = c2 * c2 - s2 * s2,
                   s6 = s2 * (3 - 4 * s2 * s2);
      const double g = 2 * psi + (1 + A - B / 2) * s2 + ((A + B) / 2) * s4 + (B / 2) * s6;
      const double K = InverseUnit(g * (0.3183098861837907 * 0.25 * k * k));
      if (c == 0) return Location(vrm::Asin(K), 0);
      return Location(vrm::Asin(K), InverseLongitude((X * vrm::pi) / (std::sqrt(1 + A * c2 + B * c4) * c)));
    };
    const long double Al = A, Bl = B;
    const auto radius = [&](long double t) { return std::sqrt(1 + Al * std::cos(2 * t) + Bl * std::cos(4 * t)); };
    const auto ql = [&](long double t) { return std::sin(t) * radius(t); };
    const auto phiOf = [&](long double t) {
      const long double g = 2 * t + (1 + Al - Bl / 2) * std::sin(2 * t) + (Al + Bl) / 2 * std::sin(4 * t) +
                            Bl / 2 * std::sin(6 * t);
      return std::asin(std::clamp<long double>(g * k * k / (4 * (long double)vrm::pi), -1, 1));
    };
    for (double phi : AngleRows())
      for (double lambda : {vrm::pi, -vrm::pi, 1.0}) {
        const std::string what = std::to_string(r.psiMax) + " " + std::to_string(r.a) + " " + std::to_string(phi) +
                                 " " + std::to_string(lambda);
        const Vector2 v = (*p)(SphericalCycle(phi, lambda));
        const SphericalCycle now = (*p)(v), was = formerInverse(v);
        if (std::isnan(was.phi)) {
          // The former refused a pole line that rounded beyond the table's top (the pole and the
          // latitude just below it).
          if (vrm::piHalf - std::fabs(phi) < 1e-12) {
            EXPECT_NEAR(now.phi, phi, 1e-7) << what;
          } else {
            EXPECT_TRUE(std::isnan(now.phi)) << what;
          }
          continue;
        }
        const double X = v.x * (1 / k) * (1 / m), Y = v.y * (1 / k) * m, a = std::fabs(Y);
        long double lo = 0, hi = top;
        for (int i = 0; i < 90; ++i) ((ql((lo + hi) / 2) < a) ? lo : hi) = (lo + hi) / 2;
        const long double root = (lo + hi) / 2, sign = Y < 0 ? -1 : 1;
        const long double slope = (ql(root + 1e-7L) - ql(root - 1e-7L)) / 2e-7L;
        // At a top where q' vanishes the residual fixes the angle only to some 1e-8.
        const long double step = root > top - 1e-6 ? 1e-7L : 2 * UlpOf(a) / std::fabs(slope);
        const auto lambdaOf = [&](long double t) { return X * (long double)vrm::pi / (radius(t) * std::cos(t)); };
        ExpectNoFartherThanFormer(now.phi, was.phi, sign * phiOf(root),
                                  std::fabs(phiOf(root + step) - phiOf(root)), what + " phi");
        if (root < top - 1e-6)
          ExpectNoFartherThanFormer(now.lambda, was.lambda, lambdaOf(root),
                                    std::fabs(lambdaOf(root + step) - lambdaOf(root)), what + " lambda");
        else
          EXPECT_NEAR(now.lambda, was.lambda, 1e-6) << what;
      }
  }
}

// With psiMax 90 degrees G's linear term vanishes at the top, and for III, IV and XI its cubic
// term too: a residual of 1e-9 in G left psi 1.8e-3 off at 89.999 degrees, and the image came
// back 3.9e-6 rad away. Against the long-double root of G(psi) = G(90) sin phi (good to some
// 1e-11 there); the round trip within rounding, the bounding meridians inverting.
TEST(PseudocylindricsHufnagelTest, HufnagelFlatTopsBesideThePoles) {
  const struct {
    const char* name;
    double a, b;
  } rows[] = {{"II", 0.05555555555555555, -0.05555555555555555},
              {"III", 0.5, 0.05555555555555555},
              {"IV", 0.08333333333333333, -0.08333333333333333},
              {"XI", 0, -0.1111111111111111}};
  for (const auto& r : rows) {
    const auto p = std::dynamic_pointer_cast<HufnagelEquatorial>(OnSphere(HufnagelDescriptor(), Hufnagel(90, r.a, r.b, 0.5)));
    const long double A = r.a, B = r.b, top = std::acos(-1.0L) / 2;
    const auto G = [&](long double t) {
      return 2 * t + (1 + A - B / 2) * std::sin(2 * t) + (A + B) / 2 * std::sin(4 * t) + B / 2 * std::sin(6 * t);
    };
    for (double degrees : {-89.999, 80.001, 85.0, 89.9, 89.99, 89.999}) {
      const double phi = degrees * kDeg;
      const long double target = std::sin(std::fabs((long double)phi)) * G(top);
      long double lo = 0, hi = top;
      for (int i = 0; i < 100; ++i) ((G((lo + hi) / 2) < target) ? lo : hi) = (lo + hi) / 2;
      EXPECT_NEAR(p->PsiFromPhi(vrm::Latitude(phi)), std::copysign(double(lo), phi), 1e-10) << r.name << " " << degrees;
      for (double lambda : {-180.0, -179.999, 0.0, 100.0, 180.0}) {
        const Vector2 v = At(*p, degrees, lambda);
        const SphericalCycle back = (*p)(v);
        EXPECT_NEAR(back.phi, phi, 1e-11) << r.name << " " << degrees << " " << lambda;
        // The longitude as far as the parallel's length shows it: psi from y carries y's rounding.
        EXPECT_LE(std::fabs(back.lambda - lambda * kDeg) * std::cos(phi), 1e-11) << r.name << " " << degrees << " " << lambda;
        EXPECT_TRUE(p->InRange(v)) << r.name << " " << degrees << " " << lambda;
      }
    }
  }
}
