/*
 * Checks how descriptors hand out names, aspects and default factories. A plain descriptor keeps
 * one aspect list and returns it on every call, while a specialisation wraps a single given
 * factory in a new list each time and takes its projection class from the parent.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "FactoryFixtures.h"
#include "MessageOf.h"
#include "ProjectionDescriptor.h"

namespace {

TEST(ProjectionDescriptor, AltNamesStopAtTheFirstNull) {
  EXPECT_EQ(*AltNames("a", "b"), (ProjectionNameList{UTF8String("a"), UTF8String("b")}));
  // The null ends the list, so "c" is dropped even though it is a valid name.
  EXPECT_EQ(*AltNames("a", nullptr, "c"), ProjectionNameList{UTF8String("a")});
  const auto twelve = AltNames("1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12");
  ASSERT_EQ(twelve->size(), 12u);
  EXPECT_EQ(twelve->back(), UTF8String("12"));
  EXPECT_EQ(twelve->back().Tag(), 0u);
}

TEST(ProjectionDescriptor, PlainDescriptor) {
  const auto plain = std::make_shared<FixtureDescriptor>("fixture plain", std::vector{AltNames("a"), AltNames("b")});
  EXPECT_EQ(plain->ParentName(), UTF8String());
  EXPECT_EQ(plain->FullName(), UTF8String("fixture plain"));
  EXPECT_EQ(plain->FamilyName(), UTF8String("fixtures"));
  EXPECT_EQ(plain->GetVersion(), 768);
  EXPECT_EQ(plain->ProjectionClass()->Name(), UTF8String("Miscellaneous"));
  ASSERT_EQ(plain->Aspects()->Count(), 2u);
  EXPECT_EQ(plain->DefaultAspect(), plain->Aspects()->Nth(0));
  // Compared as pointers: the second call must not build the aspects again.
  EXPECT_EQ(plain->Aspects(), plain->Aspects());

  // Descriptors are shared: asking for the default aspect moves no cursor of the list.
  const FixtureDescriptor single("fixture single", {AltNames("s")});
  ASSERT_TRUE(single.AspectsToFill()->HasNext());
  single.DefaultAspect();
  EXPECT_TRUE(single.AspectsToFill()->HasNext());

  // Building a descriptor without aspects is allowed; the exception comes only when the first one
  // is asked for.
  const FixtureDescriptor empty("fixture empty", {});
  EXPECT_EQ(MessageOf([&] { empty.DefaultAspect(); }), "aspect list is empty; cannot retrieve first element");
}

class FixturePreset : public SpecializationDescriptor {
 public:
  FixturePreset(const ProjectionDescriptorPtr& parent, ProjectionFactoryPtr factory)
      : SpecializationDescriptor(769, UTF8String("fixture preset"), UTF8String("preset"), UTF8String("presets"),
                                 parent, std::move(factory)) {}
};

TEST(ProjectionDescriptor, SpecialisationWrapsOneFactory) {
  const auto parent = std::make_shared<FixtureDescriptor>("fixture parent", std::vector{AltNames("p")});
  // A clone is a different object from the parent's own default, so the pointer checks below can
  // tell the wrapped factory from the parent's.
  const auto factory = parent->DefaultAspect()->Clone();
  const FixturePreset preset(parent, factory);
  EXPECT_EQ(preset.ParentName(), UTF8String("fixture parent"));
  EXPECT_EQ(preset.ProjectionClass(), parent->ProjectionClass());
  EXPECT_EQ(preset.GetVersion(), 769);
  EXPECT_EQ(preset.MenuName(), UTF8String("preset"));

  const auto first = preset.Aspects(), second = preset.Aspects();
  // Each caller gets a list of its own with its own cursor, but the factory inside is the same
  // object.
  EXPECT_NE(first, second);
  ASSERT_EQ(first->Count(), 1u);
  ASSERT_EQ(second->Count(), 1u);
  EXPECT_EQ(first->Nth(0), factory);
  EXPECT_EQ(preset.DefaultAspect(), factory);
}

}  // namespace
