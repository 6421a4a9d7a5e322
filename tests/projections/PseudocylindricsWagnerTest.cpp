// The Foucaut, Winkel and Wagner pseudocylindrics: values at the poles, equator and
// cycle shift, stored constants, the standard parallels and weights a document may
// carry, the Foucaut filter and its record, the other families' names, equal area,
// and PROJ's values.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "IPlanePath.h"
#include "MessageOf.h"
#include "PersistIOStream.h"
#include "ProjectionManager.h"
#include "ProjectionParameters.h"
#include "ProjectionChecks.h"
#include "PseudocylindricsWagner.h"

using namespace pseudocylindrics;
using namespace projection_checks;

namespace {

// Inputs are written in degrees and expected results in radians times the formula's factors,
// because the test sphere has radius 1. A projection with y = phi must therefore give 60 * kDeg,
// about 1.0472, at 60 degrees north.
constexpr double kDeg = vrm::toRadians;
constexpr double kPi = vrm::pi;

// The default parameters of a descriptor with parameter 0 replaced, bypassing its
// filter as a document's value does.
std::shared_ptr<ProjectionParameterArray> WithParallel(const IProjectionDescriptor& d, double degrees) {
  // The array is copied first, so replacing entry 0 changes this copy and not the one the default
  // aspect handed out. Any further parameters keep their default values.
  auto parameters = std::make_shared<ProjectionParameterArray>(*d.DefaultAspect()->GetDefaultParameters());
  (*parameters)[0] = std::make_shared<LatitudeParameterValue>(UTF8String("Standard parallel"), vrm::Degrees(degrees),
                                                              std::make_shared<StandardParallelFilter>());
  return parameters;
}
// The weight is stored as given even though a FoucautFilter is attached. Tests rely on this to get
// values such as 1.5 or NaN as far as the projection's constructor.
std::shared_ptr<ProjectionParameterArray> WithWeight(double w) {
  auto parameters = NoParameters();
  parameters->push_back(
      std::make_shared<RealParameterValue>(UTF8String("weight"), w, std::make_shared<FoucautFilter>()), true, true);
  return parameters;
}

// The ten projections with their defaults, in registration order.
std::vector<std::shared_ptr<IProjection>> AllTen() {
  // Callers report a failing entry as index + 11, so this order has to follow the registration
  // order. Moving an entry would make failure messages point at the wrong projection.
  return {OnSphere<FoucautEqualAreaDescriptor>(), OnSphere<FoucautStereographicDescriptor>(), OnSphere<WinkelIDescriptor>(),
          OnSphere<WinkelIIDescriptor>(),         OnSphere<WagnerVIDescriptor>(),             OnSphere<WagnerVDescriptor>(),
          OnSphere<WagnerIVDescriptor>(),         OnSphere<WagnerIIIDescriptor>(),            OnSphere<WagnerIIDescriptor>(),
          OnSphere<WagnerIDescriptor>()};
}

}  // namespace

// ---- Wagner ----

TEST(PseudocylindricsWagnerTest, WagnerValues) {
  // With a standard parallel of 0 the x factor of Wagner III is exactly 1, which leaves x = lambda
  // * cos(2/3 phi) and y = phi. The expected values can then be worked out by hand: latitude 60
  // gives cos 40 degrees and latitude -45 gives cos 30 degrees.
  const auto w1 = OnSphere<WagnerIDescriptor>(), w2 = OnSphere<WagnerIIDescriptor>(), w3 = OnSphere<WagnerIIIDescriptor>(),
             w3zero = OnSphere(WagnerIIIDescriptor(), WithParallel(WagnerIIIDescriptor(), 0)),
             w4 = OnSphere<WagnerIVDescriptor>(), w6 = OnSphere<WagnerVIDescriptor>();
  // These are the factors on the equator. In Wagner I, IV and VI the pole line is half as long as
  // the equator, which is where the / 2 and * 0.5 in the rows come from. For Wagner IV the
  // auxiliary angle at the pole is pi/3, and cos(pi/3) = 0.5.
  const double w1x = 0.8773826753016618, w4x = 0.8630959205683145;
  const struct {
    const char* name;
    std::shared_ptr<IProjection> p;
    double phi, lambda;  // degrees
    double x, y;
  } rows[] = {
      {"Wagner I north", w1, 90, 120, w1x * 120 * kDeg / 2, 1.3781894835573294},
      {"Wagner I south", w1, -90, -60, -w1x * 60 * kDeg / 2, -1.3781894835573294},
      {"Wagner III 0", w3zero, 60, 100, 100 * kDeg * std::cos(40 * kDeg), 60 * kDeg},
      {"Wagner III 0 south", w3zero, -45, -30, -30 * kDeg * std::cos(30 * kDeg), -45 * kDeg},
      {"Wagner IV north", w4, 90, 180, w4x * kPi * 0.5, 1.56548 * std::sin(kPi / 3)},
      {"Wagner IV south", w4, -90, 180, w4x * kPi * 0.5, -1.56548 * std::sin(kPi / 3)},
      {"Wagner IV equator", w4, 0, 180, w4x * kPi, 0},
      {"Wagner VI north", w6, 90, 150, 150 * kDeg / 2, kPi / 2},
      {"Wagner VI south", w6, -90, -180, -kPi / 2, -kPi / 2},
  };
  for (const auto& r : rows) {
    const Vector2 v = At(*r.p, r.phi, r.lambda);
    EXPECT_NEAR(v.x, r.x, 1e-14) << r.name;
    EXPECT_NEAR(v.y, r.y, 1e-14) << r.name;
  }
  // Wagner II's auxiliary angle at the poles, about 60 degrees.
  for (double phi : {90.0, -90.0}) {
    // Dividing y by its factor 1.38725 recovers the auxiliary angle. It is near pi/3 = 1.0471976
    // but not equal to it, because the formula's constants are rounded, hence the tolerance of
    // 5e-6. The x check then uses the recovered angle itself and can be held to 1e-15.
    const Vector2 v = At(*w2, phi, 180);
    EXPECT_NEAR(v.y / 1.38725, std::copysign(1.04719, phi), 5e-6) << phi;
    EXPECT_NEAR(v.x, 0.92483 * kPi * std::cos(v.y / 1.38725), 1e-15) << phi;
  }

  // Stored constants, bit for bit where they are literals.
  EXPECT_EQ(As<WagnerIEquatorial>(w1).XFactor(), 0.8773826753016618);
  // Changing the last digit must give a different double, so the equality above really pins the
  // literal and would notice if a digit were rounded away.
  EXPECT_NE(As<WagnerIEquatorial>(w1).XFactor(), 0.8773826753016617);
  const auto& iii = As<WagnerIIIEquatorial>(w3);
  // For the default parallel of 30 degrees the factor is cos(30) / cos(2/3 * 30) = 0.866025 /
  // 0.939693 = 0.92160, which makes the scale true along that parallel. A parallel of 0 gives cos
  // 0 / cos 0, so exactly 1 is expected for it below.
  EXPECT_NEAR(iii.XFactor(), std::cos(30 * kDeg) / std::cos(20 * kDeg), 1e-15);
  EXPECT_NEAR(iii.XFactor(), 0.92160, 1e-5);
  EXPECT_EQ(iii.Ratio(), 0.6666666666666666);
  EXPECT_EQ(As<WagnerIIIEquatorial>(w3zero).XFactor(), 1);
  const auto& iv = As<WagnerIVEquatorial>(w4);
  // K is 2 pi/3 + sin(2 pi/3) = 2.094395 + 0.866025, the value that makes the auxiliary angle pi/3
  // at the pole.
  EXPECT_EQ(iv.K(), 2.960420506177634);
  EXPECT_EQ(iv.XFactor(), 0.8630959205683145);
  EXPECT_EQ(iv.YFactor(), 1.56548);
  EXPECT_EQ(iv.Tolerance(), 1.0536712127723509e-08);
  EXPECT_EQ(As<WagnerVEquatorial>(OnSphere<WagnerVDescriptor>()).Tolerance(), 1.0536712127723509e-08);
}

TEST(PseudocylindricsWagnerTest, WagnerAuxiliaryAngle) {
  // WagnerTheta solves 2 theta + sin(2 theta) = right-hand side, where the second argument is the
  // right-hand side, here k * sin(phi), and the first is the latitude. At theta = pi/3 the
  // derivative 2 + 2 cos(2 theta) is 2 - 1 = 1, so the iteration does not divide by something near
  // zero there.
  const double k = 2.960420506177634;
  int steps = 0;
  EXPECT_EQ(WagnerTheta(0, 0, kTolerance, &steps), 0);
  EXPECT_EQ(steps, 2);
  // At the poles the root is pi/3, where f' is 1; no special case is needed.
  EXPECT_NEAR(WagnerTheta(vrm::piHalf, k, kTolerance), kPi / 3, 1e-15);
  EXPECT_NEAR(WagnerTheta(-vrm::piHalf, -k, kTolerance), -kPi / 3, 1e-15);
  // The counter is reset so that the next check holds whether the function sets the count or adds
  // to it.
  steps = 0;
  EXPECT_TRUE(std::isnan(WagnerTheta(vrm::Nan, vrm::Nan, kTolerance, &steps)));
  // One step shows that a NaN ends the iteration at once. A loop that waits for the change to fall
  // below the tolerance would never finish, since comparisons with NaN are false.
  EXPECT_EQ(steps, 1);
  // A NaN latitude gives NaN in every class of the group.
  const auto all = AllTen();
  for (std::size_t i = 0; i < all.size(); ++i) {
    // The point is built directly in radians instead of going through At. Only the latitude is
    // NaN, so y and x must both pick it up from there and not from the longitude.
    const Vector2 v = (*all[i])(SphericalCycle(vrm::Nan, 1.0));
    EXPECT_TRUE(std::isnan(v.x) && std::isnan(v.y)) << "registration " << i + 11;
  }
}

// ---- Winkel ----

TEST(PseudocylindricsWagnerTest, WinkelValues) {
  const auto w1 = OnSphere<WinkelIDescriptor>(), w2 = OnSphere<WinkelIIDescriptor>();
  // The descriptor is a temporary, so the whole chain down to the plain double stays in one
  // expression, and no reference into its parameters is kept after it is destroyed.
  const double defaultParallel =
      dynamic_cast<const LatitudeParameterValue&>(*(*WinkelIDescriptor().DefaultAspect()->GetDefaultParameters())[0])
          .Get()
          .Value();
  // The default parallel is arccos(2/pi): cos(50.4597762522 degrees) = 0.63662 = 2/pi.
  EXPECT_NEAR(defaultParallel, 50.4597762522, 1e-10);
  for (double c1 : {As<WinkelIEquatorial>(w1).CosParallel(), As<WinkelIIEquatorial>(w2).CosParallel()})
    EXPECT_NEAR(c1, 2 / kPi, 4e-16);
  // Both Winkel projections average two x values: x = lambda * (c1 + t) / 2, where t is 1 on the
  // equator and 0 at the poles. At longitude 180 the equator gives (1 + 2/pi) / 2 * pi = 2.570796
  // and the pole gives 1.
  const double c1 = 2 / kPi;
  const struct {
    const char* name;
    std::shared_ptr<IProjection> p;
    double phi, lambda;
    double x;
  } rows[] = {
      {"I north", w1, 90, 180, c1 / 2 * kPi},        {"I south", w1, -90, -90, -c1 / 2 * vrm::piHalf},
      {"I equator", w1, 0, 180, (1 + c1) / 2 * kPi}, {"II north", w2, 90, 180, c1 / 2 * kPi},
      {"II south", w2, -90, 45, c1 / 2 * kPi / 4},   {"II equator", w2, 0, -180, -(1 + c1) / 2 * kPi},
  };
  for (const auto& r : rows) {
    const Vector2 v = At(*r.p, r.phi, r.lambda);
    EXPECT_NEAR(v.x, r.x, 1e-15) << r.name;
    // Exact equality is intended: y is the latitude in radians with no factor applied, so even a
    // rounding error would mean the formula had changed.
    EXPECT_EQ(v.y, r.phi * kDeg) << r.name;
  }
  // The pole line of Winkel I has half-length 1.
  EXPECT_NEAR(At(*w1, 90, 180).x, 1, 1e-15);
  // Beyond the poles Winkel II's root term is held at 0.
  EXPECT_NEAR(At(*w2, 100, 180).x, c1 / 2 * kPi, 1e-15);

  // The standard-parallel filter.
  const StandardParallelFilter filter;
  // The limits are exclusive, so 90 and -90 are refused while 89.999 passes on either side.
  for (double ok : {89.999, -89.999, 0.0}) EXPECT_TRUE(filter.Verify(vrm::Degrees(ok))) << ok;
  for (double bad : {90.0, -90.0}) {
    // Starting from 0 proves that Verify writes the correction. The replacement is +45 for both
    // signs and does not mirror a southern parallel.
    vrm::Degrees corrected(0);
    EXPECT_FALSE(filter.Verify(vrm::Degrees(bad), &corrected)) << bad;
    EXPECT_EQ(corrected.Value(), 45) << bad;
  }
}

// A bad standard parallel makes creation fail with a ProjectionFactoryError, unlike a bad Foucaut
// weight, which is silently replaced by 0.5. Each descriptor with a standard parallel is put
// through the same list.
TEST(PseudocylindricsWagnerTest, StandardParallelsFromDocuments) {
  const std::shared_ptr<IProjectionDescriptor> descriptors[] = {std::make_shared<WinkelIDescriptor>(),
                                                                std::make_shared<WinkelIIDescriptor>(),
                                                                std::make_shared<WagnerIIIDescriptor>()};
  for (const auto& d : descriptors) {
    // Besides the two limits and a value beyond them, the list holds NaN and both infinities. NaN
    // needs its own case because a check written as "reject if beyond the limit" would let it
    // through.
    for (double bad : {90.0, -90.0, 135.0, vrm::Nan, HUGE_VAL, -HUGE_VAL})
      EXPECT_EQ(CodeOf<ProjectionFactoryError>([&] { OnSphere(*d, WithParallel(*d, bad)); }), 5)
          << d->FullName().c_str() << " " << bad;
    // Just inside the limit the cosine is about 1.7e-5, small but not zero, so the projection must
    // still be created and give finite coordinates.
    const auto p = OnSphere(*d, WithParallel(*d, 89.999));
    EXPECT_TRUE(std::isfinite(At(*p, 30, 100).x)) << d->FullName().c_str();
  }
  // A parameter of another type is a bad cast.
  auto real = NoParameters();
  // The title and the value 30 are both acceptable, so only the parameter's type can cause the
  // failure. The class is constructed directly to test its own cast and not the path through the
  // descriptor.
  real->push_back(std::make_shared<RealParameterValue>(UTF8String("Standard parallel"), 30.0), true, true);
  EXPECT_THROW(WagnerIIIEquatorial(Sphere(), OriginCentre(), OriginCentre(), real, ProjectionTraitsSet()),
               std::bad_cast);
}

// ---- Foucaut ----

TEST(PseudocylindricsWagnerTest, FoucautEqualArea) {
  const FoucautEqualAreaDescriptor d;
  // The weight blends two projections: y = w * phi + (1 - w) * sin(phi) and x = lambda * cos(phi)
  // / (w + (1 - w) * cos(phi)). Weight 1 must therefore reduce to the sinusoidal, and weight 0,
  // where the cosines cancel, to the cylindric equal-area.
  const auto sinusoidal = OnSphere<SinusoidalDescriptor>(), one = OnSphere(d, WithWeight(1)), zero = OnSphere(d, WithWeight(0)),
             half = OnSphere<FoucautEqualAreaDescriptor>();
  EXPECT_EQ(As<FoucautEqualAreaEquatorial>(half).Weight(), 0.5);
  for (double phi : {-90.0, -60.0, -10.0, 0.0, 35.0, 80.0, 90.0})
    for (double lambda : {-180.0, -45.0, 120.0, 180.0}) {
      const Vector2 s = At(*sinusoidal, phi, lambda), f = At(*one, phi, lambda), c = At(*zero, phi, lambda);
      EXPECT_NEAR(f.x, s.x, 1e-15) << phi << " " << lambda;
      // At weight 1 the sine term is multiplied by exactly 0, so y must match the sinusoidal to
      // the last bit, while x goes through a division and is allowed a rounding error.
      EXPECT_EQ(f.y, s.y) << phi << " " << lambda;
      // Weight 0 is the cylindric equal-area, the poles included.
      EXPECT_NEAR(c.x, lambda * kDeg, 1e-15) << phi << " " << lambda;
      EXPECT_NEAR(c.y, std::sin(phi * kDeg), 1e-15) << phi << " " << lambda;
    }
  // Weight 0 has pole lines; any other weight pointed poles.
  EXPECT_EQ(ClosedOutlineCurves(*zero), 4u);
  EXPECT_EQ(ClosedOutlineCurves(*one), 2u);
  EXPECT_EQ(ClosedOutlineCurves(*half), 2u);
  EXPECT_EQ(ClosedOutlineCurves(*OnSphere(d, WithWeight(1e-300))), 2u);

  // An out-of-range stored weight is used as 0.5; the parameters keep it.
  for (double bad : {1.5, -0.001, vrm::Nan}) {
    const auto parameters = WithWeight(bad);
    const auto p = OnSphere(d, parameters);
    EXPECT_EQ(As<FoucautEqualAreaEquatorial>(p).Weight(), 0.5) << bad;
    // The complement has to be taken after the replacement. Computed from the stored 1.5 it would
    // be -0.5, and the two parts would no longer add up to 1.
    EXPECT_EQ(As<FoucautEqualAreaEquatorial>(p).Complement(), 0.5) << bad;
    const double kept = dynamic_cast<const RealParameterValue&>(*(*parameters)[0]).Get();
    // NaN is not equal to itself, so the unchanged NaN needs the separate isnan test.
    EXPECT_TRUE(kept == bad || (std::isnan(bad) && std::isnan(kept))) << bad;
  }
  // Also under a filter that would let it through.
  auto plain = NoParameters();
  // This parameter is given no FoucautFilter, so the 0.5 must come from the projection's own range
  // check and not from the parameter.
  plain->push_back(std::make_shared<RealParameterValue>(UTF8String("weight"), -1.0), true, true);
  EXPECT_EQ(As<FoucautEqualAreaEquatorial>(OnSphere(d, plain)).Weight(), 0.5);
  // A value that is not a real is a bad cast.
  auto latitude = NoParameters();
  // The number 0.5 would be a valid weight, which leaves the latitude type as the only reason for
  // the exception.
  latitude->push_back(std::make_shared<LatitudeParameterValue>(UTF8String("weight"), vrm::Degrees(0.5)), true, true);
  EXPECT_THROW(FoucautEqualAreaEquatorial(Sphere(), OriginCentre(), OriginCentre(), latitude, ProjectionTraitsSet()),
               std::bad_cast);
}

TEST(PseudocylindricsWagnerTest, FoucautStereographic) {
  const auto p = OnSphere<FoucautStereographicDescriptor>();
  // The formulas are x = 2 / sqrt(pi) * lambda * cos(phi) * cos(phi/2)^2 and y = sqrt(pi) *
  // tan(phi/2). At the poles tan(45 degrees) = 1 gives y = sqrt(pi), and on the equator x is 2 /
  // sqrt(pi) = 1.128379 times the longitude.
  const double rootPi = 1.7724538509055159;
  for (double lambda : {-180.0, 0.0, 75.0}) {
    const Vector2 north = At(*p, 90, lambda), south = At(*p, -90, lambda), equator = At(*p, 0, lambda);
    EXPECT_NEAR(north.x, 0, 1e-16) << lambda;
    EXPECT_DOUBLE_EQ(north.y, rootPi) << lambda;
    EXPECT_DOUBLE_EQ(south.y, -rootPi) << lambda;
    EXPECT_DOUBLE_EQ(equator.x, 1.1283791670955126 * lambda * kDeg) << lambda;
    EXPECT_EQ(equator.y, 0) << lambda;
  }
  EXPECT_EQ(ClosedOutlineCurves(*p), 2u);
}

TEST(PseudocylindricsWagnerTest, CycleShift) {
  const auto all = AllTen();
  for (std::size_t i = 0; i < all.size(); ++i) {
    const IProjection& p = *all[i];
    // The formula continued (x is proportional to the longitude in all ten): cycle 1
    // at 90 degrees evaluates 90 - 360, cycle 2 evaluates 90 + 360.
    const Vector2 base = At(p, 40, 90);
    // Because x is proportional to the longitude, the expected x is the base value times lambda /
    // 90: -270 / 90 = -3 for cycle 1 and 450 / 90 = 5 for cycle 2. The y value depends on latitude
    // alone, so it must not change by even one bit.
    for (const auto& [cycle, lambda] : {std::pair{1, -270.0}, std::pair{2, 450.0}}) {
      const Vector2 shifted = At(p, 40, 90, cycle);
      EXPECT_NEAR(shifted.x, base.x * lambda / 90, 1e-13) << "registration " << i + 11 << " cycle " << cycle;
      EXPECT_EQ(shifted.y, base.y) << "registration " << i + 11 << " cycle " << cycle;
    }
    // 180 stays 180; 540 wraps to -180.
    EXPECT_EQ(At(p, 20, 180).x, -At(p, 20, 540).x) << "registration " << i + 11;
  }
}

TEST(PseudocylindricsWagnerTest, FoucautFilter) {
  const FoucautFilter filter;
  const struct {
    double value;
    bool ok;
    double corrected;
  } rows[] = {{0, true, 0}, {1, true, 1}, {0.25, true, 0.25}, {-0.001, false, 0.5}, {1.001, false, 0.5},
              {vrm::Nan, false, 0.5}, {HUGE_VAL, false, 0.5}};
  for (const auto& r : rows) {
    // The value -7 is neither an input nor a valid result, so finding it replaced shows that
    // Verify writes the output for accepted values too. For 0.25 it must copy 0.25 back.
    double out = -7;
    EXPECT_EQ(filter.Verify(r.value), r.ok) << r.value;
    EXPECT_EQ(filter.Verify(r.value, &out), r.ok) << r.value;
    EXPECT_EQ(out, r.corrected) << r.value;
  }
  EXPECT_TRUE(filter == FoucautFilter());
  // Equality depends on the kind of filter, so a FoucautFilter differs from a plain RealFilter but
  // equals another instance or its own clone.
  EXPECT_FALSE(filter == RealFilter());
  EXPECT_TRUE(filter != RealFilter());
  EXPECT_TRUE(*filter.Clone() == filter);
  EXPECT_EQ(filter.GetClassID(), ClassID("FoucautFilter"));

  // The parameter's title, byte for byte.
  const FoucautEqualAreaDescriptor d;
  const auto& weight = dynamic_cast<const RealParameterValue&>(*(*d.DefaultAspect()->GetDefaultParameters())[0]);
  // The non-ASCII characters are spelled as UTF-8 bytes, so the comparison does not depend on the
  // encoding in which this source is compiled.
  EXPECT_EQ(std::string(weight.GetTitle().c_str()),
            "Weight of sinusoidal 0.0 \xE2\x89\xA4 \xC3\x9F \xE2\x89\xA4 1.0");
  EXPECT_EQ(weight.Get(), 0.5);
  EXPECT_TRUE(*weight.GetFilter() == FoucautFilter());

  // A stored weight comes back with its filter, which still corrects a value out of range.
  PersistMemIOBuffer buffer;
  {
    // The stream lives in its own block so that it is closed before the buffer is read. One
    // complete parameter is written first, followed by two bare filter headers with unsupported
    // versions; the reads below must follow the same order.
    PersistMemOStream os(buffer);
    RealParameterValue(UTF8String("w"), 1.5, std::make_shared<FoucautFilter>()).PersistTo(os);
    os << ClassID("FoucautFilter") << PersistObjectVersion(0x3000001);
    os << ClassID("FoucautFilter") << PersistObjectVersion(0x2000000);
  }
  PersistMemIStream is(buffer);
  // InitializeFrom returns a raw pointer that the caller owns, so it goes straight into a
  // shared_ptr.
  std::shared_ptr<IPersistable> read(IPersistable::InitializeFrom(is));
  auto value = std::dynamic_pointer_cast<RealParameterValue>(read);
  ASSERT_TRUE(value);
  EXPECT_TRUE(dynamic_cast<const FoucautFilter*>(value->GetFilter().get()));
  // Reading does not correct the value: 1.5 comes back as written, and only the projection built
  // from it below uses 0.5.
  EXPECT_EQ(value->Get(), 1.5);
  auto parameters = NoParameters();
  parameters->push_back(value, true, true);
  EXPECT_EQ(As<FoucautEqualAreaEquatorial>(OnSphere(d, parameters)).Weight(), 0.5);
  // Each byte of the version number is one part of the text, so 0x3000001 reads as 3.0.0.1. The
  // second message can only appear if the first failed read has consumed its class ID and version,
  // leaving the stream at the next header.
  for (const char* version : {"3.0.0.1", "2.0.0.0"})
    EXPECT_EQ(MessageOf([&] { delete IPersistable::InitializeFrom(is); }),
              std::string("Found unexpected object version ") + version +
                  ".  You may need a newer version of Varmolt to read this data.");
}

// ---- names ----

TEST(PseudocylindricsWagnerTest, CatalogueEntries) {
  // The rows with 8 are the same four classes whose areas AuthalicClassesKeepArea checks. The last
  // column is 1 for the projections that take a weight or a standard parallel and 0 for the
  // others.
  const CatalogueRow rows[] = {
      {std::make_shared<FoucautEqualAreaDescriptor>(), "Foucaut equal-area", "equal-area", "Foucaut", 8, 1},
      {std::make_shared<FoucautStereographicDescriptor>(), "Foucaut stereographic", "stereographic", "Foucaut", 8, 0},
      {std::make_shared<WinkelIDescriptor>(), "Winkel I", "I", "Winkel", 0, 1},
      {std::make_shared<WinkelIIDescriptor>(), "Winkel II", "II", "Winkel", 0, 1},
      {std::make_shared<WagnerVIDescriptor>(), "Wagner VI", "VI", "Wagner", 0, 0},
      {std::make_shared<WagnerVDescriptor>(), "Wagner V", "V", "Wagner", 0, 0},
      {std::make_shared<WagnerIVDescriptor>(), "Wagner IV", "IV", "Wagner", 8, 0},
      {std::make_shared<WagnerIIIDescriptor>(), "Wagner III", "III", "Wagner", 0, 1},
      {std::make_shared<WagnerIIDescriptor>(), "Wagner II", "II", "Wagner", 0, 0},
      {std::make_shared<WagnerIDescriptor>(), "Wagner I", "I", "Wagner", 8, 0},
  };
  for (const auto& r : rows) {
    const IProjectionDescriptor& d = *r.d;
    const ProjectionFactoryPtr f = ExpectCatalogueEntry(r);
    // Without a factory the checks below would dereference null. The return leaves the whole test,
    // so later rows are not checked once one entry is missing.
    if (!f) return;
    EXPECT_TRUE(f->DefaultCenter() == OriginCentre()) << r.full;
    EXPECT_TRUE(f->DefaultInterruption()->equal(*IInterruption::NewNil())) << r.full;
    // A copy outlives its source and keeps its outline; the Wagner and Winkel outlines have pole lines.
    std::shared_ptr<IProjection> p = OnSphere(d);
    EXPECT_EQ(p->GetVersion(), 768) << r.full;
    const std::shared_ptr<IProjection> copy = p->Clone();
    // The expected point is computed before the original is released. Evaluating the copy after
    // the reset shows that it does not lean on anything the original owned.
    const Vector2 expected = (*p)(SphericalCycle(0.5, 1.0));
    p.reset();
    EXPECT_EQ((*copy)(SphericalCycle(0.5, 1.0)).x, expected.x) << r.full;
    // The first letter of the family separates Foucaut from Wagner and Winkel. The default Foucaut
    // weight is 0.5, so that projection has pointed poles here as well.
    EXPECT_EQ(ClosedOutlineCurves(*copy), r.family[0] == 'F' ? 2u : 4u) << r.full;
  }
}

TEST(PseudocylindricsWagnerTest, OtherFamiliesNames) {
  ProjectionRegistry registry(PseudocylindricMakers());
  // Each row gives the name looked up, the full name of the projection that must be found, and the
  // family and menu text under which the looked-up name is filed. An alias keeps its own family:
  // "Hufnagel VI" leads to Wagner IV but is filed under Hufnagel.
  const struct {
    const char* name;
    const char* full;
    const char* family;
    const char* menu;
  } rows[] = {
      {"Putni\xE1\xB9\x87\xC5\xA1 P2\xC2\xB4", "Wagner IV", "Putni\xE1\xB9\x87\xC5\xA1", "P2\xC2\xB4"},
      {"Hufnagel VI", "Wagner IV", "Hufnagel", "VI"},
      {"Kavrayskiy VI", "Wagner I", "Kavrayskiy", "VI"},
      {"stereographic equivalent", "Foucaut stereographic", "Foucaut", "stereographic equivalent"},
      {"Wagner IV", "Wagner IV", "Wagner", "IV"},
      {"Winkel II", "Winkel II", "Winkel", "II"},
      {"Foucaut equal-area", "Foucaut equal-area", "Foucaut", "equal-area"},
  };
  // ExpectFiledAs takes the menu text before the family, the reverse of the order in the struct.
  // Both are C strings, so the compiler would not notice a swap.
  for (const auto& r : rows) ExpectFiledAs(registry, r.name, r.full, r.menu, r.family);
}

// ---- equal area ----

TEST(PseudocylindricsWagnerTest, AuthalicClassesKeepArea) {
  const FoucautEqualAreaDescriptor foucaut;
  // The Foucaut weights 0, 0.5 and 1 cover both ends of the range and the blend between them,
  // since the area must be kept for every valid weight.
  const std::vector<std::pair<const char*, std::shared_ptr<IProjection>>> projections = {
      {"Foucaut 0", OnSphere(foucaut, WithWeight(0))},
      {"Foucaut 0.5", OnSphere(foucaut, WithWeight(0.5))},
      {"Foucaut 1", OnSphere(foucaut, WithWeight(1))},
      {"Foucaut stereographic", OnSphere<FoucautStereographicDescriptor>()},
      {"Wagner IV", OnSphere<WagnerIVDescriptor>()},
      {"Wagner I", OnSphere<WagnerIDescriptor>()}};
  for (const auto& [name, p] : projections) {
    EXPECT_TRUE(p->IsAuthalic()) << name;
    ExpectEqualArea(*p, name, {-75, -35, 5, 30, 62, 85}, {-150, -20, 100});
  }
}

// ---- references ----

namespace {

// PROJ at kProjInputs.
using Table = ProjTable;
// +proj=wag1
const Table kWag1 = {{-1.3938043714811164, -1.3695641644874259}, {-1.5193110970876378, -1.1161124635176103},
                     {-1.2601483131753812, -0.79526770176677408}, {-0.43878177437887089, -0.39575621918501075},
                     {0, 0},
                     {0.22708605029856713, 0.19866980649423824},  {0.76327207054502533, 0.77697373018106419},
                     {1.210616059812246, 0.86736915397835357},    {1.2013986904689022, 1.2511353949469843},
                     {1.3860610138617768, 1.3695641644874259},    {2.756378967109439, 0},
                     {0.37758397502981611, -1.3040901565713059}};
// +proj=wag2
const Table kWag2 = {{-1.5245104138637409, -1.4128072306705437}, {-1.7191154089732126, -1.083803804004746},
                     {-1.3775864076455664, -0.76051986394223681}, {-0.46655783441880028, -0.37604158829517209},
                     {0, 0},
                     {0.23988706756408362, 0.18854697131014073},  {0.83297800926678278, 0.74266943610906433},
                     {1.3329126325434817, 0.83126671129494834},   {1.3715167686603464, 1.2346705082704987},
                     {1.5160409115644979, 1.4128072306705437},    {2.9054391338194483, 0},
                     {0.42927257743419855, -1.3019462210131789}};
// +proj=wag3 +lat_ts=30
const Table kWag3 = {{-1.5909974384478571, -1.4835298641951802}, {-1.8482784864564223, -1.0471975511965976},
                     {-1.4289150555405936, -0.71558499331767511}, {-0.46954401061300682, -0.3490658503988659},
                     {0, 0},
                     {0.23964420145955115, 0.17453292519943295},  {0.86244708057936104, 0.69813170079773179},
                     {1.3930054467182815, 0.78539816339744828},   {1.4901603953385285, 1.2217304763960306},
                     {1.5821585637898137, 1.4835298641951802},    {2.895307450723493, 0},
                     {0.46526693888954551, -1.3089969389957472}};
// +proj=wag4
const Table kWag4 = {{-1.3816177818049866, -1.3470125582832233}, {-1.6033233816144719, -1.1030965724468971},
                     {-1.297187395991551, -0.79587769933225505},  {-0.43686182139031582, -0.40069071860690791},
                     {0, 0},
                     {0.22407346653686844, 0.20175227472951501},  {0.78428482608585526, 0.77808996816160669},
                     {1.2551177842266152, 0.86567069915459716},   {1.2557620862918897, 1.2313610513298827},
                     {1.3739421274616255, 1.3470125582832233},    {2.7114933508157222, 0},
                     {0.38881562255742219, -1.282361724579876}};
// +proj=wag6, whose x and y carry the factor 0.94745
const Table kWag6 = {{-1.7125068531587904, -1.4055703698317235}, {-2.025253060978097, -0.99216731988121643},
                     {-1.5194814335203084, -0.67798100191883126}, {-0.4868102504764617, -0.33072243996040551},
                     {0, 0},
                     {0.24689081758810441, 0.16536121998020276},  {0.91572897059253155, 0.66144487992081102},
                     {1.4905458940297531, 0.74412548991091243},   {1.6499909580402292, 1.1575285398614192},
                     {1.7029929261967969, 1.4055703698317235},    {2.9765019596436497, 0},
                     {0.51509754595829893, -1.2402091498515206}};
// +proj=wink1 +lat_ts=50.459776252189805
const Table kWink1 = {{-1.1369039205671021, -1.4835298641951802}, {-1.4878318028312072, -1.0471975511965976},
                      {-1.2141639091171379, -0.71558499331767511}, {-0.41267761950779569, -0.3490658503988659},
                      {0, 0},
                      {0.21224436675255931, 0.17453292519943295},  {0.7344332658043109, 0.69813170079773179},
                      {1.1726226302997731, 0.78539816339744828},   {1.1529329886193684, 1.2217304763960306},
                      {1.1305877876750627, 1.4835298641951802},    {2.5707963267948966, 0},
                      {0.35163800133790052, -1.3089969389957472}};
// +proj=fouc_s +n=0
const Table kFoucS0 = {{-3.1415926535897931, -0.99619469809174555}, {-2.6179938779914944, -0.8660254037844386},
                       {-1.7453292519943295, -0.65605902899050728}, {-0.52359877559829882, -0.34202014332566871},
                       {0, 0},
                       {0.26179938779914941, 0.17364817766693033},  {1.0471975511965976, 0.64278760968653925},
                       {1.7453292519943293, 0.70710678118654746},   {2.3561944901923448, 0.93969262078590832},
                       {3.1241393610698505, 0.99619469809174555},   {3.1415926535897931, 0},
                       {0.78539816339744828, -0.96592582628906831}};
// +proj=fouc_s +n=0.5
const Table kFoucS5 = {{-0.5037141052894365, -1.2398622811434628}, {-1.74532925199433, -0.95661147749051811},
                       {-1.5013501059884058, -0.68582201115409114}, {-0.50731945918617238, -0.3455429968622673},
                       {0, 0},
                       {0.25979550558201209, 0.17409055143318164},  {0.90847075572481628, 0.67045965524213558},
                       {1.445878093965081, 0.74625247229199787},    {1.2009744879711197, 1.0807115485909695},
                       {0.50091569359338417, 1.2398622811434628},   {3.1415926535897931, 0},
                       {0.32296302390189197, -1.1374613826424078}};
// +proj=fouc_s +n=1
const Table kFoucS1 = {{-0.2738078411342047, -1.4835298641951802}, {-1.3089969389957474, -1.0471975511965976},
                       {-1.3172167071231651, -0.71558499331767511}, {-0.49202190568225818, -0.3490658503988659},
                       {0, 0},
                       {0.25782206683845199, 0.17453292519943295},  {0.80219986494195505, 0.69813170079773179},
                       {1.234134149488435, 0.78539816339744828},    {0.80586597723873699, 1.2217304763960306},
                       {0.27228668646123694, 1.4835298641951802},   {3.1415926535897931, 0},
                       {0.20327600267580112, -1.3089969389957472}};
// +proj=fouc, whose x lacks the factor 2/sqrt(pi) and y has 2 in place of sqrt(pi)
const Table kFouc = {{-0.14883588344919452, -1.8326623480348467}, {-0.98174770424681068, -1.1547005383792515},
                     {-1.1556663876092554, -0.74776935896960939}, {-0.47718562985844815, -0.35265396141692995},
                     {0, 0},
                     {0.25586361857929563, 0.17497732705184801},  {0.70836030687576723, 0.72794046853240468},
                     {1.0533993877427998, 0.82842712474619007},   {0.54074418713760497, 1.4004150764194194},
                     {0.14800901743003234, 1.8326623480348467},   {3.1415926535897931, 0},
                     {0.12794385179030471, -1.5346539759579207}};

}  // namespace

TEST(PseudocylindricsWagnerTest, AgainstProj) {
  const FoucautEqualAreaDescriptor foucaut;
  const double rootPi = std::sqrt(kPi);
  ExpectProjTable(*OnSphere<WagnerIDescriptor>(), kWag1, 1e-10, "wag1");
  ExpectProjTable(*OnSphere<WagnerIIDescriptor>(), kWag2, 1e-10, "wag2");
  ExpectProjTable(*OnSphere<WagnerIIIDescriptor>(), kWag3, 1e-10, "wag3");
  // Wagner IV gets a wider tolerance because its stored factors differ slightly from PROJ's. At
  // (0, 180) x is 0.8630959 * pi = 2.7114958 here against 2.7114934 in the table, a gap of about
  // 2.4e-6.
  ExpectProjTable(*OnSphere<WagnerIVDescriptor>(), kWag4, 5e-6, "wag4");
  // The last two arguments scale the table's x and y before the comparison. Multiplying by 1 /
  // 0.94745 removes the factor that PROJ's wag6 applies.
  ExpectProjTable(*OnSphere<WagnerVIDescriptor>(), kWag6, 1e-10, "wag6", 1 / 0.94745, 1 / 0.94745);
  ExpectProjTable(*OnSphere<WinkelIDescriptor>(), kWink1, 1e-12, "wink1");
  ExpectProjTable(*OnSphere(foucaut, WithWeight(0)), kFoucS0, 1e-12, "fouc_s 0");
  ExpectProjTable(*OnSphere(foucaut, WithWeight(0.5)), kFoucS5, 1e-12, "fouc_s 0.5");
  ExpectProjTable(*OnSphere(foucaut, WithWeight(1)), kFoucS1, 1e-12, "fouc_s 1");
  // Here the table's x is multiplied by the missing 2 / sqrt(pi), and its y by sqrt(pi) / 2 to
  // replace the factor 2 with sqrt(pi).
  ExpectProjTable(*OnSphere<FoucautStereographicDescriptor>(), kFouc, 1e-12, "fouc", 2 / rootPi, rootPi / 2);
}

// Wagner V (right-hand side 3.00896 sin(0.8855 phi)) and Winkel II (y = phi) keep their own
// formulas, which PROJ's wag5 and wink2 do not share: the largest difference over the reference
// inputs is recorded, 0.2133 in x at (-85, -180) and 0.5708 in x at (0, 180), and the origin agrees.
TEST(PseudocylindricsWagnerTest, WagnerVAndWinkelIIDifferFromProj) {
  const struct {
    std::shared_ptr<IProjection> p;
    const char* definition;
    double largest;
  } rows[] = {{OnSphere<WagnerVDescriptor>(), "+proj=wag5 +R=1", 0.213254},
              {OnSphere<WinkelIIDescriptor>(), "+proj=wink2 +R=1", 0.570796}};
  for (const auto& r : rows) {
    const ProjOperation proj(r.definition);
    // An invalid operation ends the test here, before Forward is called on it.
    ASSERT_TRUE(proj.Valid());
    double largest = 0;
    for (const auto& input : kProjInputs) {
      // At takes degrees, while the PROJ operation is given radians, hence the conversion on one
      // side only.
      const Vector2 v = At(*r.p, input[0], input[1]), w = proj.Forward(input[0] * kDeg, input[1] * kDeg);
      largest = std::max({largest, std::fabs(v.x - w.x), std::fabs(v.y - w.y)});
    }
    // The check works in both directions: it fails if the difference grows and also if a change
    // brings the formula closer to PROJ's. For Winkel II at (0, 180) the values are 2.570796 here
    // and pi in PROJ, which gives 0.570796.
    EXPECT_NEAR(largest, r.largest, 1e-6) << r.definition;
    EXPECT_EQ(At(*r.p, 0, 0).x, 0) << r.definition;
  }
}

// The numerical inverse of the framework returns the forward points.
TEST(PseudocylindricsWagnerTest, NumericalInverse) {
  const auto all = AllTen();
  for (std::size_t i = 0; i < all.size(); ++i)
    for (double phi : {-70.0, -20.0, 0.0, 45.0})
      for (double lambda : {-160.0, 10.0, 120.0}) {
        const IProjection& p = *all[i];
        // The same call operator serves both directions: At projects the angles to a plane point,
        // and applying p to that point returns the angles. The inputs stay away from the poles,
        // where pointed outlines bring all longitudes together, and from 180 degrees, where the
        // longitude could come back with the other sign.
        const SphericalCycle s = p(At(p, phi, lambda));
        EXPECT_NEAR(s.phi, phi * kDeg, 1e-8) << "registration " << i + 11 << " at " << phi << " " << lambda;
        EXPECT_NEAR(s.lambda, lambda * kDeg, 1e-8) << "registration " << i + 11 << " at " << phi << " " << lambda;
      }
}
