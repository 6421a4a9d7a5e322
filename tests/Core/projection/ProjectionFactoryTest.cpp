/*
 * Checks how a projection factory is registered, how it accepts or refuses a request, and what its
 * clone shares. Factories are made by adding a fixture aspect to an AspectList and taking it back
 * with Nth. A request first passes the parameter injections and then the checks of count, type,
 * value, datum and centre, and the first that fails decides the error code. The invariants given
 * at registration say what may differ from the defaults. CodeOf turns the outcome into a number,
 * which is -1 for an accepted request.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "AspectList.h"
#include "Datum.h"
#include "FactoryFixtures.h"
#include "MessageOf.h"
#include "ProjectionFactory.h"
#include "ProjectionManager.h"

namespace {

const std::shared_ptr<const Datum> kSphere = std::make_shared<Datum>(DefaultSphericalDatum());
// The fixture aspects are registered for the spherical model, and the factories with fixed
// invariants refuse this datum with code 6.
const std::shared_ptr<const Datum> kWgs84 = std::make_shared<Datum>(DefaultEllipsoidalDatum());


// A fixture factory with the given invariants, centred at (0, 10, 0).
std::shared_ptr<const IProjectionFactory> Factory(const ProjectionInvariants& invariants,
                                                  std::shared_ptr<const ProjectionParameterArray> parameters) {
  auto aspects = std::make_shared<AspectList>();
  AddAspect<FixtureProjection>(aspects, Aspect::ProjectionAspects::Equatorial, AspectDatum(DatumModels::Spherical),
                               parameters, AltNames("fixture"), AltNames("fixture"), invariants,
                               std::make_shared<GlobalUserPathSpec>(), CentreDeg(0, 10, 0), ProjectionTraitsSet(),
                               IInterruption::NewNil(), 0, vrm::Longitude(0), nullptr);
  // The list serves only to build the factory, which is shared and so outlives it.
  return aspects->Nth(0);
}

// Two entries, as many as the fixture parameters have, so the count check passes and the type
// check is the one to fail.
std::shared_ptr<ProjectionParameterArray> WrongTypes() {
  auto parameters = std::make_shared<ProjectionParameterArray>();
  parameters->push_back(std::make_shared<BooleanParameterValue>(UTF8String("Scale"), true), true, true);
  parameters->push_back(std::make_shared<BooleanParameterValue>(UTF8String("Flag"), true), true, true);
  return parameters;
}

TEST(ProjectionFactory, ErrorTexts) {
  using PME = ProjectionManagerError;
  // The caret shows that the name enters the message as it stands.
  const UTF8String name("fixture ^2 name");
  const struct {
    // A copy, because what() belongs to a temporary exception that is gone once the table is
    // built.
    std::string text;
    const char* expected;
  } rows[] = {
      {ProjectionFactoryError(0).what(), "ProjectionFactoryError: Unable to find base projection."},
      {ProjectionFactoryError(1).what(),
       "ProjectionFactoryError: A projection aspect declared a different number of menu names than full names."},
      {ProjectionFactoryError(2).what(),
       "ProjectionFactoryError: The parameter count and ProjectInvariant count do not match."},
      {ProjectionFactoryError(3).what(), "ProjectionFactoryError: Wrong number of parameters supplied."},
      {ProjectionFactoryError(4).what(), "ProjectionFactoryError: Incorrect parameter type supplied."},
      {ProjectionFactoryError(5).what(),
       "ProjectionFactoryError: Parameter value is outside of legal range for projection."},
      {ProjectionFactoryError(6).what(), "ProjectionFactoryError: This datum isn't allowed for projection."},
      {ProjectionFactoryError(7).what(),
       "ProjectionFactoryError: This projection center is not allowed for this projection."},
      {ProjectionFactoryError(8).what(), "ProjectionFactoryError: unknown error"},
      {PME(eDuplicateProjectionName, name).what(),
       "ProjectionManagerError: Two projections claim the same name (fixture ^2 name)."},
      {PME(eNoProjectionByThatName, name).what(),
       "ProjectionManagerError: No projection by that name (fixture ^2 name)."},
      {PME(eProjectionSetupReentrance, name).what(), "ProjectionManagerError: Somehow we've got reentrance."},
      {PME(ProjectionManagerErrors(3), name).what(), "ProjectionManagerError: unknown error"},
  };
  for (const auto& row : rows) EXPECT_EQ(row.text, row.expected);
}

TEST(ProjectionFactory, InvariantBits) {
  const auto parameters = FixtureParameters();
  const ProjectionInvariants free(*parameters);
  EXPECT_EQ(free.ParameterCount(), 2u);
  EXPECT_FALSE(free.ProhibitsSomeParameter() || free.ProhibitsAspectChange() || free.ProhibitsDatumChange());

  // A leading false fixes the parameters, the aspect and the datum but leaves the central meridian
  // free. With true the meridian is fixed as well.
  const ProjectionInvariants fixed(false, *parameters);
  EXPECT_TRUE(fixed.ProhibitsParameter(0) && fixed.ProhibitsParameter(1));
  EXPECT_TRUE(fixed.ProhibitsAspectChange() && fixed.ProhibitsDatumChange());
  EXPECT_FALSE(fixed.ProhibitsCentralMeridianChange());
  // An index past the last parameter counts as not prohibited and raises no error.
  EXPECT_FALSE(fixed.ProhibitsParameter(2));

  // Datum, aspect, central meridian: each flag lands on its own bit.
  const ProjectionInvariants datumOnly(true, false, false, *parameters, {false, true, false});
  EXPECT_TRUE(datumOnly.ProhibitsDatumChange());
  EXPECT_FALSE(datumOnly.ProhibitsAspectChange() || datumOnly.ProhibitsCentralMeridianChange());
  // The count follows the list of flags, three here, and not the two parameters passed along. A
  // mismatch is accepted at this point and refused only at registration, with code 2.
  EXPECT_EQ(datumOnly.ParameterCount(), 3u);
  EXPECT_TRUE(datumOnly.ProhibitsParameter(1));
  const ProjectionInvariants aspectOnly(false, true, false, *parameters, {});
  EXPECT_TRUE(aspectOnly.ProhibitsAspectChange());
  EXPECT_FALSE(aspectOnly.ProhibitsDatumChange() || aspectOnly.ProhibitsCentralMeridianChange());
  EXPECT_FALSE(aspectOnly.ProhibitsSomeParameter());

  ProjectionInvariants changed = free;
  changed.ProhibitParameter(true, 1);
  EXPECT_TRUE(changed.ProhibitsSomeParameter() && changed.ProhibitsParameter(1) && !changed.ProhibitsParameter(0));
}

TEST(ProjectionFactory, CheckConfigurationRunsInOrder) {
  const auto defaults = FixtureParameters(1, true);
  const auto fixed = Factory(ProjectionInvariants(false, *defaults), defaults);
  const auto fixedMeridian = Factory(ProjectionInvariants(true, *defaults), defaults);
  // Count and types match the defaults, so the value check is the first to object.
  const auto otherValue = FixtureParameters(2, true);
  const auto oneParameter = std::make_shared<ProjectionParameterArray>();
  oneParameter->push_back((*defaults)[0], true, true);

  // Rows carry several errors at once, so the code tells which check runs first. The first row has
  // one parameter, the wrong datum and a foreign centre, and reports 3 for the count. With the
  // count right, the type gives 4, then the value 5, the datum 6 and the centre 7, so reordering
  // the checks changes these codes. Null parameters are reported as a wrong count, a null datum as
  // one not allowed.
  const struct {
    const char* what;
    std::shared_ptr<const IProjectionFactory> factory;
    std::shared_ptr<const Datum> datum;
    ProjectionCenter centre;
    std::shared_ptr<const ProjectionParameterArray> parameters;
    int code;
  } rows[] = {
      {"count before anything", fixed, kWgs84, CentreDeg(5, 0, 1), oneParameter, 3},
      {"no parameters", fixed, kSphere, CentreDeg(0, 10, 0), nullptr, 3},
      {"type before value, datum, centre", fixed, kWgs84, CentreDeg(5, 0, 1), WrongTypes(), 4},
      {"value before datum and centre", fixed, kWgs84, CentreDeg(5, 0, 1), otherValue, 5},
      {"datum before centre", fixed, kWgs84, CentreDeg(5, 0, 1), defaults, 6},
      {"no datum", fixed, nullptr, CentreDeg(0, 10, 0), defaults, 6},
      {"latitude", fixed, kSphere, CentreDeg(5, 10, 0), defaults, 7},
      {"spin", fixed, kSphere, CentreDeg(0, 10, 1), defaults, 7},
      {"longitude only", fixed, kSphere, CentreDeg(0, -70, 0), defaults, -1},
      {"the default", fixed, kSphere, CentreDeg(0, 10, 0), defaults, -1},
      {"equal parameters, other objects", fixed, kSphere, CentreDeg(0, 10, 0), FixtureParameters(1, true), -1},
      {"meridian fixed: longitude", fixedMeridian, kSphere, CentreDeg(0, -70, 0), defaults, 7},
      {"meridian fixed: the default", fixedMeridian, kSphere, CentreDeg(0, 10, 0), defaults, -1},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(CodeOf<ProjectionFactoryError>([&] {
                // Both centre arguments are the same, so the outcome does not depend on which of
                // them is checked.
                row.factory->New(row.datum, row.centre, row.centre, row.parameters);
              }),
              row.code)
        << row.what;
  }
}

TEST(ProjectionFactory, CheckConfigurationTakesMinusPiForPi) {
  const auto defaults = FixtureParameters();
  auto aspects = std::make_shared<AspectList>();
  AddAspect<FixtureProjection>(aspects, Aspect::ProjectionAspects::Equatorial, AspectDatum(DatumModels::Spherical),
                               defaults, AltNames("fixture"), AltNames("fixture"),
                               ProjectionInvariants(true, *defaults), std::make_shared<GlobalUserPathSpec>(),
                               ProjectionCenter(vrm::Latitude(0), vrm::Longitude(vrm::pi), vrm::Radians(0)),
                               ProjectionTraitsSet(), IInterruption::NewNil(), 0, vrm::Longitude(0), nullptr);
  const auto factory = aspects->Nth(0);
  // The centre is fixed at longitude pi, and -pi is the same meridian. Comparing the bare numbers
  // would refuse it with code 7.
  const ProjectionCenter minusPi(vrm::Latitude(0), vrm::Longitude(-vrm::pi), vrm::Radians(0));
  EXPECT_EQ(CodeOf<ProjectionFactoryError>([&] { factory->CheckConfiguration(kSphere, minusPi, *defaults); }), -1);
}

// Turns every request into the factory's defaults.
class ToDefaults : public ParameterInjections {
 public:
  explicit ToDefaults(std::shared_ptr<const ProjectionParameterArray> defaults) : fDefaults(std::move(defaults)) {}
  std::shared_ptr<const ProjectionParameterArray> operator()(
      std::shared_ptr<const ProjectionParameterArray>) const override {
    return fDefaults;
  }

 private:
  std::shared_ptr<const ProjectionParameterArray> fDefaults;
};

TEST(ProjectionFactory, InjectionsComeBeforeTheCheck) {
  const auto defaults = FixtureParameters(1, true);
  const auto fixed = Factory(ProjectionInvariants(false, *defaults), defaults);
  const auto request = FixtureParameters(2, true);
  const auto centre = CentreDeg(0, 10, 0);
  // Shows that the request is refused without injections; otherwise the success below would prove
  // nothing.
  ASSERT_EQ(CodeOf<ProjectionFactoryError>([&] { fixed->New(kSphere, centre, centre, request); }), 5);

  const auto injected = fixed->Clone();
  // Set on a clone, which leaves the fixed factory as it was. The refused value is then replaced
  // by the defaults before the check sees it.
  injected->SetParameterInjections(std::make_shared<ToDefaults>(fixed->GetDefaultParameters()));
  const auto projection = injected->New(kSphere, centre, centre, request);
  ASSERT_TRUE(projection);
  // The same pointer, not merely equal content: the array returned by the injections is the one
  // the projection gets.
  EXPECT_EQ(projection->GetParameters(), fixed->GetDefaultParameters());
  EXPECT_EQ(*projection->GetDatum(), *kSphere);
}

TEST(ProjectionFactory, InitializeFailures) {
  auto aspects = std::make_shared<AspectList>();
  EXPECT_EQ(CodeOf<ProjectionFactoryError>([&] { AddFixtureAspect(aspects, AltNames("a", "b"), AltNames("a")); }), 1);
  const auto parameters = FixtureParameters();
  // One flag for two parameters; building the invariants succeeds and the error comes from
  // registering the aspect.
  const ProjectionInvariants oneOfTwo(false, false, false, *parameters, {true});
  EXPECT_EQ(CodeOf<ProjectionFactoryError>([&] {
              AddAspect<FixtureProjection>(aspects, Aspect::ProjectionAspects::Equatorial,
                                           AspectDatum(DatumModels::Spherical), parameters, AltNames("a"),
                                           AltNames("a"), oneOfTwo, nullptr, CentreDeg(0, 0, 0),
                                           ProjectionTraitsSet(), nullptr, 0, vrm::Longitude(0), nullptr);
            }),
            2);
  // Both attempts failed before the aspect entered the list, so a failed registration leaves no
  // half-made factory behind.
  EXPECT_EQ(aspects->Count(), 0u);
}

TEST(ProjectionFactory, InitializeHidesProhibitedParametersInACopy) {
  const auto parameters = FixtureParameters();
  const auto free = Factory(ProjectionInvariants(*parameters), parameters);
  // With nothing prohibited there is nothing to hide, and the factory keeps the caller's array
  // itself.
  EXPECT_EQ(free->GetDefaultParameters(), parameters);

  const auto hidden = Factory(ProjectionInvariants(false, false, false, *parameters, {false, true}), parameters);
  ASSERT_NE(hidden->GetDefaultParameters(), parameters);
  EXPECT_TRUE(hidden->GetDefaultParameters()->Visible(0));
  EXPECT_FALSE(hidden->GetDefaultParameters()->Visible(1));
  // The hiding is done in the factory's copy. The caller's array can be shared with other aspects,
  // where a change in place would hide the parameter too.
  EXPECT_TRUE(parameters->Visible(1));
}

TEST(ProjectionFactory, NamesBeyondTheLastAreEmpty) {
  auto aspects = std::make_shared<AspectList>();
  AddFixtureAspect(aspects, AltNames("fixture", "other"), AltNames("Fixture", "Other"));
  const auto factory = aspects->Nth(0);
  ASSERT_EQ(factory->GetMonikerCount(), 2u);
  EXPECT_EQ(factory->GetMoniker(1), UTF8String("other"));
  EXPECT_EQ(factory->GetMenuMoniker(1), UTF8String("Other"));
  // Valid indices are 0 and 1; an index equal to the count gives an empty name, not an exception.
  EXPECT_EQ(factory->GetMoniker(2), UTF8String());
  EXPECT_EQ(factory->GetMenuMoniker(2), UTF8String());
}

TEST(ProjectionFactory, CloneOwnsItsListsAndSharesItsParameters) {
  auto aspects = std::make_shared<AspectList>();
  AddParametricAspect(aspects, AltNames("fixture"));
  // Nth hands out a pointer to const, while setting injections needs a mutable factory. The
  // injections are set before Clone, so that the clone has them to share.
  auto source = std::const_pointer_cast<IProjectionFactory>(aspects->Nth(0));
  // Makes sure there is a parametric centre; otherwise the pointer comparison below would also
  // hold for null on both sides.
  ASSERT_TRUE(source->GetParametricCenter());
  source->SetParameterInjections(std::make_shared<ToDefaults>(source->GetDefaultParameters()));
  const auto clone = source->Clone();

  // A clone needs its own aspect, interruption, boundary and name lists, so that changing one
  // factory does not reach the other. Where an equality check follows, the content still has to
  // match.
  EXPECT_NE(clone->GetAspect(), source->GetAspect());
  EXPECT_EQ(*clone->GetAspect(), *source->GetAspect());
  EXPECT_NE(clone->DefaultInterruption(), source->DefaultInterruption());
  EXPECT_TRUE(clone->DefaultInterruption()->equal(*source->DefaultInterruption()));
  EXPECT_NE(clone->DefaultBoundary(), source->DefaultBoundary());
  EXPECT_NE(clone->GetMonikerList(), source->GetMonikerList());
  EXPECT_EQ(*clone->GetMonikerList(), *source->GetMonikerList());
  EXPECT_NE(clone->GetMenuMonikerList(), source->GetMenuMonikerList());

  // Parameters, injections and the parametric centre are compared as pointers: the clone refers to
  // the same objects, so a change made inside one of them would show in both factories.
  EXPECT_EQ(clone->GetDefaultParameters(), source->GetDefaultParameters());
  EXPECT_EQ(clone->GetParameterInjections(), source->GetParameterInjections());
  EXPECT_EQ(clone->GetParametricCenter(), source->GetParametricCenter());
  EXPECT_EQ(clone->DefaultCenter(), source->DefaultCenter());
  // The shared parametric centre works out a centre from the parameters it is given, and has to do
  // so through the clone as well.
  EXPECT_EQ(clone->ParametricCenter(*clone->GetDefaultParameters()), CentreDeg(30, 20, 0));
}

}  // namespace
