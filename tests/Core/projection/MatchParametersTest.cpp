/*
 * Checks how MatchParameters merges a projection's default parameters with a current set. The
 * helpers build parameter values and arrays, and each test passes invariants, defaults and current
 * values, then looks at which object sits in each slot of the result. The result follows the
 * defaults in length, order and flags, while a slot takes the current object when it matches and
 * is allowed to carry over. Expectations compare shared pointers, so they establish which object
 * was taken, not merely that two values are equal.
 */
#include <gtest/gtest.h>

#include <memory>

#include "ProjectionFactory.h"
#include "ProjectionParameters.h"

namespace {

std::shared_ptr<EnumerationParameterValue> Choice(const char* title, std::initializer_list<const char*> names,
                                                  uint16_t pick) {
  auto value = std::make_shared<EnumerationParameterValue>(UTF8String(title));
  for (const char* name : names) *value += UTF8String(name);
  value->Pick(pick);
  return value;
}

std::shared_ptr<RealParameterValue> Real(const char* title, double v) {
  return std::make_shared<RealParameterValue>(UTF8String(title), v);
}

// Claims to be an enumeration without being one.
class PretendEnumeration : public RealParameterValue {
 public:
  using RealParameterValue::RealParameterValue;
  // Type and type name both claim an enumeration while the object remains a RealParameterValue, so
  // only its actual class reveals the mismatch.
  ProjectionParameterTypes GetType() const override { return ProjectionParameterTypes::Enumeration; }
  UTF8String GetTypeName() const override { return UTF8String("enumeration"); }
};

ProjectionParameterArray Array(std::initializer_list<ProjectionParameterValuePtr> values) {
  ProjectionParameterArray array;
  // Each entry starts visible and enabled; tests then clear single flags with Hide or Disable.
  for (const auto& v : values) array.push_back(v, true, true);
  return array;
}

TEST(MatchParameters, EmptyCurrentGivesTheDefaultsThemselves) {
  ProjectionParameterArray defaults = Array({Real("Scale", 1), Real("Height", 2)});
  // Each slot loses a different flag, so mixing up the two flags or the two slots would show.
  defaults.Hide(0);
  defaults.Disable(1);
  const ProjectionParameterArray matched = MatchParameters(ProjectionInvariants(defaults), defaults, {});
  ASSERT_EQ(matched.size(), 2u);
  EXPECT_EQ(matched[0], defaults[0]);
  EXPECT_EQ(matched[1], defaults[1]);
  EXPECT_FALSE(matched.Visible(0));
  EXPECT_TRUE(matched.Enabled(0));
  EXPECT_TRUE(matched.Visible(1));
  EXPECT_FALSE(matched.Enabled(1));
  // Without defaults the result is empty, even though two current values are offered.
  EXPECT_EQ(MatchParameters(ProjectionInvariants(), {}, defaults).size(), 0u);
}

TEST(MatchParameters, MatchesByTitleAndTypeNameNotPosition) {
  // Shares its title with the real Scale and comes first in the current array, so a match by title
  // alone would pick it.
  const auto wrongType = std::make_shared<BooleanParameterValue>(UTF8String("Scale"), true);
  const auto scale = Real("Scale", 5);
  const auto height = Real("Height", 7);
  ProjectionParameterArray defaults = Array({Real("Height", 2), Real("Scale", 1), Real("Width", 3)});
  // The current entries are all visible, so a hidden slot 1 in the result can only come from the
  // defaults.
  defaults.Hide(1);
  const ProjectionParameterArray current = Array({wrongType, scale, height});
  const ProjectionParameterArray matched = MatchParameters(ProjectionInvariants(defaults), defaults, current);
  ASSERT_EQ(matched.size(), 3u);
  EXPECT_EQ(matched[0], height);
  EXPECT_EQ(matched[1], scale);
  EXPECT_FALSE(matched.Visible(1)) << "the defaults' flags";
  EXPECT_EQ(matched[2], defaults[2]);
}

TEST(MatchParameters, EnumerationsNeedTheSameChoices) {
  const auto standard = Choice("Mode", {"a", "b", "c"}, 0);
  const ProjectionParameterArray defaults = Array({standard});
  const ProjectionInvariants free(defaults);
  const struct {
    const char* what;
    ProjectionParameterValuePtr current;
    bool carried;
  } rows[] = {
      {"same choices", Choice("Mode", {"a", "b", "c"}, 2), true},
      {"fewer choices", Choice("Mode", {"a", "b"}, 1), false},
      {"another name", Choice("Mode", {"a", "x", "c"}, 2), false},
      {"another title", Choice("Kind", {"a", "b", "c"}, 2), false},
      {"not an enumeration inside", std::make_shared<PretendEnumeration>(UTF8String("Mode"), 2.0), false},
  };
  for (const auto& row : rows) {
    const ProjectionParameterArray matched = MatchParameters(free, defaults, Array({row.current}));
    EXPECT_EQ(matched[0], row.carried ? row.current : ProjectionParameterValuePtr(standard)) << row.what;
  }
}

TEST(MatchParameters, StaticTextAndProhibitedParametersKeepTheDefault) {
  const auto text = std::make_shared<StaticTextParameterValue>(UTF8String("Note"), UTF8String("default"));
  const ProjectionParameterArray defaults = Array({text, Real("Scale", 1), Real("Height", 2)});
  const ProjectionParameterArray current =
      Array({std::make_shared<StaticTextParameterValue>(UTF8String("Note"), UTF8String("other")), Real("Scale", 5),
             Real("Height", 7)});
  // Only index 1 is prohibited: Scale stays 1 instead of 5, while Height goes from 2 to 7. The
  // text at index 0 keeps its default although its flag is false.
  const ProjectionInvariants invariants(false, false, false, defaults, {false, true, false});
  const ProjectionParameterArray matched = MatchParameters(invariants, defaults, current);
  EXPECT_EQ(matched[0], defaults[0]);
  EXPECT_EQ(matched[1], defaults[1]);
  EXPECT_EQ(matched[2], current[2]);
}

}  // namespace
