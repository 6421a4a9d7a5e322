/*
 * Exercises a projection registry by giving it small makers, functions that return one descriptor,
 * and checking which names it finds, with which aspects, and which error it raises. Plain makes a
 * descriptor that needs nothing else, and Preset one that first looks up its parent; both can
 * count their runs, which shows how often the set-up called them. EnsureSetup, a look-up or a
 * listing starts the set-up, whose outcome, good or bad, then serves the later calls on that
 * registry.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Datum.h"
#include "FactoryFixtures.h"
#include "MessageOf.h"
#include "ProjectionManager.h"
#include "ThreadStuff.h"

namespace {

using Names = std::vector<ProjectionNameListPtr>;

// The closure copies the pointers, not what they point to: the text of fullName and the counter
// must outlive the registry that runs the maker.
ProjectionDescriptorMaker Plain(const char* fullName, Names names, std::atomic<int>* runs = nullptr) {
  return [=] {
    if (runs) ++*runs;
    return std::make_shared<FixtureDescriptor>(fullName, names);
  };
}

class FixturePreset : public SpecializationDescriptor {
 public:
  FixturePreset(const char* fullName, const ProjectionDescriptorPtr& parent, ProjectionFactoryPtr factory)
      : SpecializationDescriptor(768, UTF8String(fullName), UTF8String(fullName), UTF8String("presets"), parent,
                                 std::move(factory)) {}
};

// A preset of the parent, looked up through the free functions as family files do.
ProjectionDescriptorMaker Preset(const char* fullName, const char* parentName, std::atomic<int>* runs = nullptr) {
  return [=]() -> ProjectionDescriptorPtr {
    if (runs) ++*runs;
    // An unknown name raises here, before parent is used. Parents such as "fixture parent" exist
    // only in the test's own registry, so during a set-up this free function has to search the
    // registry being set up.
    const ProjectionDescriptorPtr parent = GetProjectionByName(UTF8String(parentName));
    const auto factory = parent->DefaultAspect()->Clone();
    const auto defaults = factory->GetDefaultParameters();
    // The arguments are evaluated before Initialize runs, so the boundary, policy, centre and the
    // rest are read while the clone still holds the parent's settings. Working on a clone leaves
    // the parent's own default aspect as it was.
    factory->Initialize(768, Aspect::ProjectionAspects::Equatorial, AspectDatum(DatumModels::Spherical), defaults,
                        AltNames(fullName), AltNames(fullName), ProjectionInvariants(false, *defaults),
                        factory->DefaultBoundary(), factory->DefaultPolicy(), factory->DefaultCenter(),
                        factory->GetTraits(), factory->DefaultInterruption(), factory->DefaultPrimeMeridian(), nullptr);
    return std::make_shared<FixturePreset>(fullName, parent, factory);
  };
}

std::vector<std::string> FullNames(ProjectionRegistry& registry) {
  std::vector<ProjectionDescriptorPtr> list;
  registry.GetAllProjectionDescriptors(list);
  std::vector<std::string> names;
  for (const auto& d : list) names.push_back(d->FullName().Units());
  return names;
}

// Unlike FullNames, this does not start the set-up: before any look-up the list simply stays
// empty.
std::vector<std::string> Synonyms(ProjectionRegistry& registry, const char* name) {
  std::vector<UTF8String> list;
  registry.ProjectionSynonyms(UTF8String(name), list);
  std::vector<std::string> names;
  for (const auto& n : list) names.push_back(n.Units());
  return names;
}


TEST(ProjectionRegistry, PresetBeforeItsParentRegistersOnTheNextPass) {
  std::atomic<int> presetRuns{0}, parentRuns{0};
  ProjectionRegistry registry({Preset("fixture preset", "fixture parent", &presetRuns),
                               Plain("fixture parent", {AltNames("fixture parent")}, &parentRuns)});
  EXPECT_EQ(FullNames(registry), (std::vector<std::string>{"fixture parent", "fixture preset"}));
  // Pass one runs both makers: the preset finds no parent and is put off, the parent registers.
  // Pass two runs only the preset, which now succeeds. That makes 2 runs and 1.
  EXPECT_EQ(presetRuns, 2);
  EXPECT_EQ(parentRuns, 1);
  EXPECT_EQ(registry.GetProjectionByName(UTF8String("fixture preset"))->ParentName(), UTF8String("fixture parent"));
}

// A parent that does not exist looks at first like one that is not registered yet. Only a pass
// that registers nothing new tells them apart, and the look-up's own error then becomes the
// outcome.
TEST(ProjectionRegistry, MissingParentStopsTheSetUpAndIsRaisedAgain) {
  std::atomic<int> orphanRuns{0};
  ProjectionRegistry registry(
      {Preset("fixture orphan", "fixture missing", &orphanRuns), Plain("fixture kept", {AltNames("fixture kept")})});
  const std::string expected = "ProjectionManagerError: No projection by that name (fixture missing).";
  EXPECT_EQ(MessageOf([&] { registry.EnsureSetup(); }), expected);
  // One pass that registered "fixture kept", one that made no progress.
  EXPECT_EQ(orphanRuns, 2);
  // The first error hides nothing: every later look-up raises it, none runs the set-up again.
  EXPECT_EQ(MessageOf([&] { registry.GetProjectionByName(UTF8String("fixture kept")); }), expected);
  EXPECT_EQ(MessageOf([&] { FullNames(registry); }), expected);
  EXPECT_EQ(orphanRuns, 2);
}

TEST(ProjectionRegistry, OtherMakerErrorsEndTheSetUp) {
  std::atomic<int> runs{0};
  // The return type is spelled out because a lambda that only throws is deduced to return void and
  // could not serve as a maker.
  ProjectionRegistry registry({[]() -> ProjectionDescriptorPtr { throw std::runtime_error("fixture broke"); },
                               Plain("fixture after", {AltNames("fixture after")}, &runs)});
  EXPECT_EQ(MessageOf([&] { registry.EnsureSetup(); }), "fixture broke");
  EXPECT_EQ(MessageOf([&] { registry.GetNamedProjection(UTF8String("fixture after")); }), "fixture broke");
  EXPECT_EQ(runs, 0);
}

// The outcome of the set-up is shared by later callers, so one caller's cancel must not become
// part of it. The set-up has to hide the calling thread's flag from the makers and put it back
// afterwards.
TEST(ProjectionRegistry, ACancelledCallerDoesNotEndTheSetUp) {
  std::atomic<int> runs{0};
  ProjectionRegistry registry({[]() -> ProjectionDescriptorPtr {
                                 check_current_thread_cancel_flag();
                                 return nullptr;
                               },
                               Plain("fixture after", {AltNames("fixture after")}, &runs)});
  // The first maker polls cancellation and then fails on its own: that failure is what the
  // set-up reports, not the caller's cancel.
  volatile bool cancelled = true;
  set_current_thread_cancel_flag_address(&cancelled);
  EXPECT_EQ(MessageOf([&] { registry.EnsureSetup(); }), "a projection maker made no descriptor");
  EXPECT_TRUE(read_cancel_flag(get_current_thread_cancel_flag_address()));  // still the caller's
  // The thread holds the address of a local variable, so it has to be cleared before cancelled
  // goes out of scope.
  set_current_thread_cancel_flag_address(nullptr);

  ProjectionRegistry working({[] {
    check_current_thread_cancel_flag();
    return Plain("fixture polls", {AltNames("fixture polls")})();
  }});
  set_current_thread_cancel_flag_address(&cancelled);
  EXPECT_NO_THROW(working.EnsureSetup());
  set_current_thread_cancel_flag_address(nullptr);
  EXPECT_NO_THROW(working.GetNamedProjection(UTF8String("fixture polls")));
}

// Full names and monikers share one space of names, so a clash within either kind or across the
// two ends the set-up. A descriptor may repeat its own full name as a moniker; only a name claimed
// by two descriptors counts.
TEST(ProjectionRegistry, DuplicateNames) {
  const struct {
    const char* what;
    ProjectionDescriptorMakers makers;
    const char* clash;
  } rows[] = {
      {"full names",
       {Plain("fixture twin", {AltNames("fixture twin", "fixture a")}),
        Plain("fixture twin", {AltNames("fixture twin", "fixture b")})},
       "fixture twin"},
      {"a moniker of one, the full name of the other",
       {Plain("fixture first", {AltNames("fixture first")}), Plain("fixture second", {AltNames("fixture first")})},
       "fixture first"},
      {"monikers of two",
       {Plain("fixture one", {AltNames("fixture same")}), Plain("fixture two", {AltNames("fixture same")})},
       "fixture same"},
  };
  for (const auto& row : rows) {
    ProjectionRegistry registry(row.makers);
    const std::string expected =
        "ProjectionManagerError: Two projections claim the same name (" + std::string(row.clash) + ").";
    EXPECT_EQ(MessageOf([&] { registry.EnsureSetup(); }), expected) << row.what;
    EXPECT_EQ(CodeOf<ProjectionManagerError>([&] { registry.EnsureSetup(); }), 0) << row.what;
  }
}

TEST(ProjectionRegistry, NamesAndTheirAspects) {
  auto versioned = [] {
    auto d = std::make_shared<FixtureDescriptor>(
        "fixture main", Names{AltNames("fixture main", "fixture shared", "fixture family/fixture leaf"),
                              AltNames("fixture shared"), AltNames("fixture other")});
    auto older = std::make_shared<AspectList>();
    // This older form of aspect 0 also carries "fixture other", the name of the current aspect 2.
    // The look-up below gives {2}, so a current name wins over an older one.
    AddFixtureAspect(older, AltNames("fixture main", "fixture old name", "fixture other"),
                     AltNames("Main", "Old", "Other"));
    d->AspectsToFill()->AddVersioned(0, 700, older->Nth(0));
    return d;
  };
  ProjectionRegistry registry({versioned});
  EXPECT_TRUE(Synonyms(registry, "fixture main").empty()) << "before any look-up";

  const auto main = registry.GetNamedProjection(UTF8String("fixture main"));
  // Aspect 1 has only the name "fixture shared", which aspect 0 already gives as a synonym of
  // "fixture main". It therefore joins the entry of "fixture main", {0, 1}, while the synonym's
  // own entry keeps just {0}.
  EXPECT_EQ(main->aspects, (std::vector<uint64_t>{0, 1}));
  EXPECT_EQ(main->family, UTF8String("fixtures"));
  const auto shared = registry.GetNamedProjection(UTF8String("fixture shared"));
  EXPECT_EQ(shared->aspects, std::vector<uint64_t>{0});
  EXPECT_EQ(shared->descriptor, main->descriptor);
  EXPECT_EQ(registry.GetNamedProjection(UTF8String("fixture other"))->aspects, std::vector<uint64_t>{2});

  // The moniker "fixture family/fixture leaf" is split at the slash: the first part replaces the
  // family "fixtures" for this entry, and the second is the name to look up. The unsplit text is
  // not a name and raises code 1.
  const auto leaf = registry.GetNamedProjection(UTF8String("fixture leaf"));
  EXPECT_EQ(leaf->family, UTF8String("fixture family"));
  EXPECT_EQ(leaf->name, UTF8String("fixture leaf"));
  EXPECT_EQ(CodeOf<ProjectionManagerError>(
                [&] { registry.GetNamedProjection(UTF8String("fixture family/fixture leaf")); }),
            1);

  // A name only an older version carries is found, not listed.
  const auto old = registry.GetNamedProjection(UTF8String("fixture old name"));
  EXPECT_EQ(old->menuName, UTF8String("Old"));
  EXPECT_EQ(registry.GetProjectionByName(UTF8String("fixture old name")), main->descriptor);
  std::vector<NamedProjectionPtr> all;
  registry.GetAllNamedProjections(all);
  std::vector<std::string> listed;
  for (const auto& entry : all) listed.push_back(entry->name.Units());
  EXPECT_EQ(listed, (std::vector<std::string>{"fixture leaf", "fixture main", "fixture other", "fixture shared"}));

  // Synonyms come in the order of aspect 0's monikers, the looked-up name included and the family
  // cut off; "fixture other" belongs to aspect 2 and is left out.
  EXPECT_EQ(Synonyms(registry, "fixture main"),
            (std::vector<std::string>{"fixture main", "fixture shared", "fixture leaf"}));
  EXPECT_TRUE(Synonyms(registry, "fixture old name").empty());
  EXPECT_EQ(MessageOf([&] { registry.GetProjectionByName(UTF8String("fixture none")); }),
            "ProjectionManagerError: No projection by that name (fixture none).");
}

// A full name that no moniker repeats gets an entry of its own, and this points to aspect 0, whose
// first moniker is a different name.
TEST(ProjectionRegistry, FullNameThatNoMonikerRepeatsFindsTheDefaultAspect) {
  ProjectionRegistry registry(
      {Plain("fixture conic", {AltNames("fixture equal-area conic", "fixture optimized"), AltNames("fixture polar")})});
  const auto named = registry.GetNamedProjection(UTF8String("fixture conic"));
  EXPECT_EQ(named->descriptor, registry.GetProjectionByName(UTF8String("fixture equal-area conic")));
  EXPECT_EQ(named->aspects, std::vector<uint64_t>{0});
  EXPECT_EQ(named->name, UTF8String("fixture conic"));
  // It clashes like any other full name.
  ProjectionRegistry clash({Plain("fixture a", {AltNames("fixture b")}), Plain("fixture b", {AltNames("fixture c")})});
  EXPECT_EQ(MessageOf([&] { clash.EnsureSetup(); }),
            "ProjectionManagerError: Two projections claim the same name (fixture b).");
}

TEST(ProjectionRegistry, EveryRegisteredDescriptorIsFoundByItsFullName) {
  std::vector<ProjectionDescriptorPtr> list;
  GetAllProjectionDescriptors(list);
  ASSERT_FALSE(list.empty());
  for (const ProjectionDescriptorPtr& d : list)
    EXPECT_EQ(GetProjectionByName(d->FullName()), d) << d->FullName().Units();
  EXPECT_EQ(GetProjectionByName(UTF8String("Tissot conic"))->FullName(), UTF8String("Tissot conic"));
}

// Both arguments are read and written. Only the first slash splits, so "a/b/c" gives "a" and
// "b/c"; without a slash neither changes, so the caller has to set a default family beforehand.
TEST(ProjectionRegistry, ExtractFamilyAndName) {
  UTF8String name("a/b/c"), family("kept");
  ExtractFamilyAndName(name, family);
  EXPECT_EQ(family, UTF8String("a"));
  EXPECT_EQ(name, UTF8String("b/c"));
  UTF8String plain("plain"), unchanged("kept");
  ExtractFamilyAndName(plain, unchanged);
  EXPECT_EQ(plain, UTF8String("plain"));
  EXPECT_EQ(unchanged, UTF8String("kept"));
}

// A null parameter list means the factory's defaults, whose centre is 30, 20;
// FixtureParameters(40) moves only the first number, to 40, 20. Index 1 is one past the only
// aspect and gets the aspect list's own error.
TEST(ProjectionRegistry, NamedProjectionPtrUsesDefaultsAndTheParametricCentre) {
  ProjectionRegistry registry({[] {
    auto aspects = std::make_shared<AspectList>();
    AddParametricAspect(aspects, AltNames("fixture parametric"));
    return std::make_shared<ProjectionDescriptor>(768, UTF8String("fixture parametric"), UTF8String("p"),
                                                  UTF8String(), NewMiscellaneous(), aspects);
  }});
  const auto datum = std::make_shared<Datum>(DefaultSphericalDatum());
  const auto made = registry.GetNamedProjectionPtr(UTF8String("fixture parametric"), datum, 0, nullptr);
  const auto factory = registry.GetProjectionByName(UTF8String("fixture parametric"))->DefaultAspect();
  EXPECT_EQ(made->GetParameters(), factory->GetDefaultParameters());
  EXPECT_EQ(made->GetAspectCenter(), CentreDeg(30, 20, 0));
  EXPECT_EQ(made->GetCenterSetting(), CentreDeg(30, 20, 0));

  const auto given = registry.GetNamedProjectionPtr(UTF8String("fixture parametric"), datum, 0, FixtureParameters(40));
  EXPECT_EQ(given->GetAspectCenter(), CentreDeg(40, 20, 0));
  EXPECT_EQ(MessageOf([&] { registry.GetNamedProjectionPtr(UTF8String("fixture parametric"), datum, 1, nullptr); }),
            "cannot retrieve beyond last element of aspect list");
}

TEST(ProjectionRegistry, EightThreadsShareOneSetUp) {
  constexpr int kPlain = 40;
  // Sized up front because atomics cannot be copied or moved, so the vector could not grow. The
  // extra element counts the preset's runs.
  std::vector<std::atomic<int>> runs(kPlain + 1);
  std::vector<std::string> names;
  // The names have to be complete before a maker is built: the makers keep c_str() pointers, which
  // a later push_back could leave dangling when the vector moves its strings.
  for (int i = 0; i < kPlain; ++i) names.push_back("fixture " + std::to_string(i));
  ProjectionDescriptorMakers makers;
  for (int i = 0; i < kPlain; ++i) makers.push_back(Plain(names[i].c_str(), {AltNames(names[i].c_str())}, &runs[i]));
  // A look-up made by a maker on the set-up thread answers at once.
  makers.push_back(Preset("fixture late preset", "fixture 0", &runs[kPlain]));
  ProjectionRegistry registry(makers);

  constexpr int kThreads = 8;
  std::latch start(kThreads);
  std::vector<std::size_t> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      std::vector<ProjectionDescriptorPtr> list;
      registry.GetAllProjectionDescriptors(list);
      seen[t] = list.size();
    });
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(seen[t], std::size_t(kPlain + 1)) << t;
  // The preset, too, ran once: its parent "fixture 0" comes earlier in the list and is registered
  // by then, so no second pass is needed.
  for (int i = 0; i <= kPlain; ++i) EXPECT_EQ(runs[i], 1) << i;
}

}  // namespace
