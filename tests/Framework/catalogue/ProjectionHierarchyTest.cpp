/*
 * Checks the tree that files projections under classes and families: its sort order, its contents,
 * the problems it reports while being built, and lookup and listing by full name. One test builds
 * the tree from the program's own registry with ConstructCurrent; the others fill a StubRegistry
 * and call Build, so that they can supply conflicting names and synonyms. Building does not stop
 * at a problem but raises an alert or an assertion report, so the tests read those beside the tree
 * itself.
 */
#include "ProjectionHierarchy.h"

#include <set>
#include <string>

#include "CatalogueFixtures.h"
#include "HeadlessFixture.h"

using namespace ProjectionHierarchy;

namespace {

class Catalogue : public HeadlessUI {
 protected:
  // The informative texts of the error alerts shown since the last call.
  static std::vector<std::string> Failures() {
    std::vector<std::string> out;
    for (const auto& alert : Alerts()) out.push_back(alert.information.Units());
    return out;
  }
};

// Keeps the order of the nodes, so comparing the result with a list checks sorting as well as
// content.
template <class T>
std::vector<std::string> LocalizedNames(const std::vector<std::shared_ptr<T>>& nodes) {
  std::vector<std::string> out;
  for (const auto& node : nodes) out.push_back(node->GetLocalizedName().Units());
  return out;
}

// UIOrder also takes strings, so its bare name could not be passed to is_sorted; this settles on
// the version for objects.
bool InOrder(const std::shared_ptr<Object>& a, const std::shared_ptr<Object>& b) { return Object::UIOrder(a, b); }

}  // namespace

TEST(CatalogueOrder, ComparesNumbersByValueAndLettersWithoutCase) {
  // kEqual means that neither name sorts before the other, not that the texts are the same.
  enum Relation { kBefore, kEqual };
  // Runs of Roman numerals count as numbers, and a smaller numeral before a larger one is
  // subtracted: "civil" is 100 - 1 + 5 - 1 + 50 = 153. In "Mid" the change of case splits the
  // letter M from the number "id", which is 499.
  const struct {
    const char *a, *b;
    Relation relation;
  } cases[] = {
      {"Eckert II", "Eckert IV", kBefore},
      {"Eckert IV", "Eckert V", kBefore},
      {"Eckert V", "Eckert VI", kBefore},
      {"Wagner 9", "Wagner 10", kBefore},
      {"Bonne", "bonne", kEqual},
      {"A", "A1", kBefore},
      {"3D", "A", kBefore},
      {"", "A", kBefore},
      {"", "", kEqual},
      {"Eckert IV", "Eckert 4", kEqual},
      {"Eckert 4", "Eckert 04", kEqual},
      {"Wagner IIII", "Wagner 4", kEqual},
      // Mixed case is no number: "Ii" is the letter I, then the number i.
      {"II", "Ii", kBefore},
      {"2", "Ii", kBefore},
      {"Ii", "I1", kEqual},
      // A byte of a non-ASCII character sorts before every ASCII one.
      {"\xC3\x89" "ckert", "Eckert", kBefore},
      {"\xD0\x91", "A", kBefore},
      {"MCMXCIV", "1994", kEqual},
      {"1993", "MCMXCIV", kBefore},
      {"mix", "1009", kEqual},
      {"civil", "153", kEqual},
      // A Roman run followed by a letter is a word.
      {"1000ercator", "Mercator", kBefore},
      {"1000ambert", "Lambert", kBefore},
      {"Mid", "M499", kEqual},
      {"Mid", "M500", kBefore},
      // Decimal runs wrap at 32 bits.
      {"x4294967296", "x0", kEqual},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(Object::UIOrder(c.a, c.b), c.relation == kBefore);
    // Holds for both relations: a name that sorts after the other, or equal to it, is not before
    // it.
    EXPECT_FALSE(Object::UIOrder(c.b, c.a));
  }
}

TEST_F(Catalogue, FilesTheWholeRegistryOnceUnderTheSixClassesInOrder) {
  const auto root = ConstructCurrent();
  // The registry's synonyms agree and no class holds two items of one name.
  EXPECT_EQ(Failures(), std::vector<std::string>());
  EXPECT_EQ(AssertionReports(), 0u);
  EXPECT_EQ(root->GetLocalizedName().Units(), "All projections");
  EXPECT_EQ(root->GetCanonicalName().Units(), "All Projections");
  EXPECT_EQ(LocalizedNames(root->fChildren),
            (std::vector<std::string>{"Cylindric", "Pseudocylindric", "Conic", "Azimuthal", "Lenticular",
                                      "Miscellaneous"}));

  std::vector<NamedProjectionPtr> all;
  GetAllNamedProjections(all);
  // The set catches what the count alone would miss: with three projections, filing one twice and
  // leaving one out still counts three, but the set holds only two.
  std::set<const NamedProjection*> filed;
  std::size_t count = 0;
  // Compares a projection's place in the tree with what its registry entry says; an empty family
  // means that it hangs directly under its class.
  auto file = [&](const std::shared_ptr<ProjectionHierarchy::Projection>& p, const std::shared_ptr<Class>& cls,
                  const UTF8String& family) {
    ++count;
    filed.insert(p->GetNamedProjection().get());
    EXPECT_EQ(p->GetNamedProjection()->family.Units(), family.Units());
    EXPECT_EQ(p->GetNamedProjection()->descriptor->ProjectionClass()->Name().Units(), cls->GetCanonicalName().Units());
    EXPECT_EQ(p->GetLocalizedName().Units(), p->GetNamedProjection()->menuName.Units());
  };
  for (const auto& cls : root->fChildren) {
    EXPECT_TRUE(std::is_sorted(cls->fChildren.begin(), cls->fChildren.end(), InOrder));
    for (const auto& child : cls->fChildren) {
      // A class holds families and single projections side by side, and the typed view that comes
      // back null tells which one a child is.
      if (auto family = child->Family()) {
        EXPECT_EQ(child->Projection(), nullptr);
        EXPECT_FALSE(family->fChildren.empty());
        EXPECT_TRUE(std::is_sorted(family->fChildren.begin(), family->fChildren.end(), InOrder));
        for (const auto& p : family->fChildren) file(p, cls, family->GetCanonicalName());
      } else {
        // An ASSERT, because the next line would dereference the null pointer.
        ASSERT_NE(child->Projection(), nullptr);
        file(child->Projection(), cls, UTF8String());
      }
    }
  }
  EXPECT_EQ(count, all.size());
  EXPECT_EQ(filed.size(), all.size());

  // Each call builds a tree of its own.
  const auto other = ConstructCurrent();
  Failures();
  AssertionReports();
  EXPECT_NE(other, root);
  EXPECT_NE(other->fChildren[0], root->fChildren[0]);
  const std::size_t before = other->fChildren[0]->fChildren.size();
  // Emptying a class in the first tree would show in the second if they shared nodes.
  root->fChildren[0]->fChildren.clear();
  EXPECT_EQ(other->fChildren[0]->fChildren.size(), before);

  // Typed views answer for their own type only.
  EXPECT_EQ(root->Object::Root(), root);
  EXPECT_EQ(root->Object::Class(), nullptr);
  // The Object:: is needed because within Class or Family that name means the type itself and
  // hides the inherited method.
  EXPECT_EQ(other->fChildren[0]->Object::Class(), other->fChildren[0]);
  EXPECT_EQ(other->fChildren[0]->Object::Family(), nullptr);
}

TEST(CatalogueTypedViews, NeedAnOwner) {
  // A local variable has no shared_ptr owning it, so a typed view has no pointer to share and
  // throws.
  Family unowned("F");
  EXPECT_THROW(unowned.Object::Family(), std::bad_weak_ptr);
  // Throws as well, rather than answering null for the wrong type, so an owner is needed even
  // where the answer would be no.
  EXPECT_THROW(unowned.Object::Root(), std::bad_weak_ptr);
}

TEST_F(Catalogue, ReportsInconsistentSynonymsAndStillBuilds) {
  StubRegistry registry;
  registry.Add(NewConic(), "Alpha").Add(NewConic(), "Beta").Add(NewConic(), "Gamma");
  // Lets a1 and a2 agree with each other, so that the only thing wrong with Alpha's list is the
  // missing Alpha.
  registry.Group({"a1", "a2"});
  registry.synonyms["Alpha"] = {"a1", "a2"};       // lacks its own name
  registry.synonyms["Beta"] = {"Beta", "Gamma"};  // Gamma's own list differs
  const auto root = registry.Build();
  // Beta names Gamma, but Gamma answers with itself alone. The mismatch is reported once, from
  // Beta's side.
  EXPECT_EQ(Failures(), (std::vector<std::string>{
                            "ProjectionSynonyms(\"Alpha\") didn't return argument.  Returned:\na1, a2",
                            "ProjectionSynonyms output differs between synonyms:\n"
                            "ProjectionSynonyms(\"Beta\") returns: Beta, Gamma\n"
                            "But ProjectionSynonyms(\"Gamma\") returns: Gamma"}));
  // Index 2 is the conic class in the fixed order of the six. The reports cost no projection its
  // place.
  EXPECT_EQ(LocalizedNames(root->fChildren[2]->fChildren), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
}

TEST_F(Catalogue, FilesFamiliesAndReportsDuplicatesAndStrangers) {
  StubRegistry registry;
  registry.Add(NewCylindric(), "Wagner 10", "", "Wagner X")
      .Add(NewCylindric(), "Eckert VI", "Eckert")
      .Add(NewCylindric(), "Eckert II", "Eckert")
      .Add(NewCylindric(), "Braun")
      .Add(std::make_shared<OtherClass>(), "Stranger")
      // A family named like a projection of its class: a new family, a duplicate name.
      .Add(NewCylindric(), "Braun 2", "Braun")
      .Add(NewCylindric(), "Wagner 9", "", "Wagner 9");
  const auto root = registry.Build();
  EXPECT_EQ(AssertionReports(), 3u);  // the stranger; the family's two names
  // Of the seven projections added, the stranger is left out and the two Eckerts share one family,
  // which leaves five children.
  const auto& cylindric = root->fChildren[0];
  // Families and projections sort together.
  EXPECT_EQ(LocalizedNames(cylindric->fChildren).size(), 5u);
  std::vector<std::string> names = LocalizedNames(cylindric->fChildren);
  // Both nodes named Braun stay in the list, though the map by name can hold only one. "Wagner X"
  // is the menu name of "Wagner 10" and sorts after "Wagner 9" because X reads as 10.
  EXPECT_TRUE(names == (std::vector<std::string>{"Braun", "Braun", "Eckert", "Wagner 9", "Wagner X"}));
  // The maps keep the earlier child.
  EXPECT_NE(cylindric->fByCanonicalName.at("Braun")->Projection(), nullptr);
  const auto eckert = cylindric->fByCanonicalName.at("Eckert")->Family();
  ASSERT_NE(eckert, nullptr);
  EXPECT_EQ(LocalizedNames(eckert->fChildren), (std::vector<std::string>{"Eckert II", "Eckert VI"}));

  std::shared_ptr<Class> cls;
  std::shared_ptr<Family> family;
  EXPECT_EQ(FindByFullName(root, "Eckert VI", &cls, &family), eckert->fChildren[1]);
  EXPECT_EQ(cls, cylindric);
  EXPECT_EQ(family, eckert);
  EXPECT_NE(FindByFullName(root, "Wagner 10", &cls, &family), nullptr);
  // A projection directly under its class sets the family to null, clearing the Eckert family left
  // by the lookup before.
  EXPECT_EQ(family, nullptr);
  // The stranger was registered but never filed, so it is not found. Callers that want only the
  // projection may pass null for both out-pointers.
  EXPECT_EQ(FindByFullName(root, "Stranger", nullptr, nullptr), nullptr);
}

TEST_F(Catalogue, ListsOneNamePerSynonymGroupAndFindsOnlyCatalogueNames) {
  StubRegistry registry;
  registry.Add(NewConic(), "Albers")
      .Add(NewConic(), "equal-area conic")
      .Add(NewConic(), "Bonne")
      .Add(NewAzimuthal(), "Zenithal")
      .Add(NewAzimuthal(), "Lonely");
  // The group's first synonym need not be a catalogue name.
  registry.Group({"Albers conic", "Albers", "equal-area conic"});
  registry.synonyms["Lonely"] = {};  // an empty list stands for the name itself
  const auto root = registry.Build();
  // Discards the alerts from building this registry; they are not what this test checks.
  Failures();

  // Returns the listing as plain strings; a null exclude list leaves nothing out.
  auto listed = [&](const std::vector<UTF8String>* exclude) {
    std::vector<UTF8String> out;
    GetOrderedUniqueFullNames(root, out, exclude);
    std::vector<std::string> names;
    for (const auto& n : out) names.push_back(n.Units());
    return names;
  };
  // Albers and equal-area conic are both filed, yet the group appears once, under its first
  // synonym.
  EXPECT_EQ(listed(nullptr), (std::vector<std::string>{"Albers conic", "Bonne", "Lonely", "Zenithal"}));
  const std::vector<UTF8String> oneOfGroup{"equal-area conic"}, unknown{"no such projection"};
  // Excluding any one member drops the whole group, even though the listing shows it under another
  // name.
  EXPECT_EQ(listed(&oneOfGroup), (std::vector<std::string>{"Bonne", "Lonely", "Zenithal"}));
  EXPECT_EQ(listed(&unknown), listed(nullptr));

  // A synonym that is not a catalogue name is not found and the out-pointers stay.
  auto cls = std::make_shared<Class>(NewLenticular());
  // Both pointers start out non-null so that a lookup that cleared them would be noticed. This
  // differs from a successful lookup, which does set the family to null when there is none.
  auto family = std::make_shared<Family>("kept");
  const auto keptClass = cls;
  const auto keptFamily = family;
  EXPECT_EQ(FindByFullName(root, "Albers conic", &cls, &family), nullptr);
  EXPECT_EQ(cls, keptClass);
  EXPECT_EQ(family, keptFamily);
}
