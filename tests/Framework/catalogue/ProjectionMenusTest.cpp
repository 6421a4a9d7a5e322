/*
 * Fills platform menus from a small catalogue and checks their items, marks and enabled states as
 * rendered strings. SetUp makes the catalogue and the menus, each test puts a ProjectionMenus over
 * them, and Render reads the platform side, so the checks see what a user would see. The
 * ProjectionMenus is local to the test and is gone before TearDown, which releases the menus and
 * checks that no handle is left over.
 */
#include "ProjectionMenus.h"

#include <string>

#include "CatalogueFixtures.h"
#include "HeadlessFixture.h"
#include "UIBackend.h"

namespace {

// Six class menus over a small catalogue: a family, synonyms, a name the registry
// does not know.
class ProjectionMenusTest : public HeadlessUI {
 protected:
  void SetUp() override {
    HeadlessUI::SetUp();
    // Counted after the base class is set up and before the first menu exists, so TearDown must
    // compare before the base class is torn down.
    fLive = Platform::LiveUIObjects();
    StubRegistry registry;
    registry.Add(NewCylindric(), "Mercator", "Mercator")
        .Add(NewCylindric(), "Gauss-Kr\xC3\xBCger", "Mercator")
        .Add(NewCylindric(), "Braun")
        .Add(NewPseudocylindric(), "Sinusoidal")
        .Add(NewPseudocylindric(), "Sanson")
        .Add(NewConic(), "Albers");
    // Makes the two names synonyms: selecting Sinusoidal marks Sanson as well.
    registry.Group({"Sinusoidal", "Sanson"});
    registry.synonyms["Albers"] = {};  // as for a name the registry does not know
    fCatalogue = registry.Build();
    for (const char* title : {"Cyl", "Pseudo", "Con", "Azi", "Len", "Misc"})
      fPlatformMenus.push_back(CoreUI::GetBackend().NewMenu(title));
  }
  void TearDown() override {
    // The catalogue and the menus have to go before the count is compared.
    fCatalogue.reset();
    for (void* menu : fPlatformMenus) CoreUI::GetBackend().Release(menu);
    EXPECT_EQ(Platform::LiveUIObjects(), fLive);  // every handle given back
    HeadlessUI::TearDown();
  }

  // Each item as title, mark (x on, - mixed, blank off) and "!" when disabled.
  static std::string Render(void* menu) {
    std::string out;
    for (const auto& item : Platform::MenuItems(menu)) {
      if (!out.empty()) out += " ";
      out += item.title.Units();
      out += item.state == CoreUI::MenuItemState::kOn ? "[x]" : item.state == CoreUI::MenuItemState::kMixed ? "[-]" : "[ ]";
      if (!item.enabled) out += "!";
      // A family shows its own mark first and then its items in braces, as in "Mercator[-]{...}".
      if (item.submenu) out += "{" + Render(item.submenu) + "}";
    }
    return out;
  }
  std::string RenderAll() const {
    std::string out;
    // Only the first three menus get projections from this catalogue.
    for (std::size_t i = 0; i < 3; ++i) out += (i ? " | " : "") + Render(fPlatformMenus[i]);
    return out;
  }

  std::size_t fLive = 0;
  std::shared_ptr<ProjectionHierarchy::Root> fCatalogue;
  std::vector<void*> fPlatformMenus;
};

}  // namespace

TEST_F(ProjectionMenusTest, FillsTheClassMenusInCatalogueOrder) {
  // Braun comes before Mercator although Mercator was added first, so the order is not that of the
  // registry calls.
  ProjectionMenus menus(fPlatformMenus, fCatalogue);
  EXPECT_EQ(RenderAll(),
            "Braun[ ] Mercator[ ]{Gauss-Kr\xC3\xBCger[ ] Mercator[ ]} | Sanson[ ] Sinusoidal[ ] | Albers[ ]");
  EXPECT_EQ(Platform::MenuTitle(Platform::MenuItems(fPlatformMenus[0])[1].submenu).Units(), "Mercator");
  // With automatic enabling, a platform menu would decide the enabled states itself and overrule
  // those set by Update.
  EXPECT_FALSE(Platform::MenuAutoenablesItems(fPlatformMenus[0]));
  EXPECT_TRUE(Platform::MenuItems(fPlatformMenus[3]).empty());
}

TEST_F(ProjectionMenusTest, UpdateChecksTheSelectedProjectionsAndEnablesTheItems) {
  ProjectionMenus menus(fPlatformMenus, fCatalogue);
  enum Call { kUpdate, kDisableAll };
  const struct {
    const char* what;
    Call call;
    // A set, so two maps that both show Braun count as one projection and get the full mark. Braun
    // with Mercator gives two names and mixed marks. An unknown name counts too, which is why
    // Gauss-Krüger is only mixed beside "Nowhere".
    std::set<UTF8String> selected;
    // With the option key held, no item is marked and all are enabled, even when nothing is
    // selected.
    bool modifier;
    // A family item has no "!" even when all the items inside it are disabled.
    const char* expected;
  } steps[] = {
      {"one map: its synonyms too", kUpdate, {"Sinusoidal"}, false,
       "Braun[ ] Mercator[ ]{Gauss-Kr\xC3\xBCger[ ] Mercator[ ]} | Sanson[x] Sinusoidal[x] | Albers[ ]"},
      {"one map in a family: the family is marked", kUpdate, {"Mercator"}, false,
       "Braun[ ] Mercator[-]{Gauss-Kr\xC3\xBCger[ ] Mercator[x]} | Sanson[ ] Sinusoidal[ ] | Albers[ ]"},
      {"two maps, two projections", kUpdate, {"Braun", "Mercator"}, false,
       "Braun[-] Mercator[-]{Gauss-Kr\xC3\xBCger[ ] Mercator[-]} | Sanson[ ] Sinusoidal[ ] | Albers[ ]"},
      {"modifier held", kUpdate, {"Braun"}, true,
       "Braun[ ] Mercator[ ]{Gauss-Kr\xC3\xBCger[ ] Mercator[ ]} | Sanson[ ] Sinusoidal[ ] | Albers[ ]"},
      {"two maps, one projection", kUpdate, {"Braun", "Braun"}, false,
       "Braun[x] Mercator[ ]{Gauss-Kr\xC3\xBCger[ ] Mercator[ ]} | Sanson[ ] Sinusoidal[ ] | Albers[ ]"},
      {"nothing selected", kUpdate, {}, false,
       "Braun[ ]! Mercator[ ]{Gauss-Kr\xC3\xBCger[ ]! Mercator[ ]!} | Sanson[ ]! Sinusoidal[ ]! | Albers[ ]!"},
      {"a name without synonyms: only its own item", kUpdate, {"Albers"}, false,
       "Braun[ ] Mercator[ ]{Gauss-Kr\xC3\xBCger[ ] Mercator[ ]} | Sanson[ ] Sinusoidal[ ] | Albers[x]"},
      {"modifier held, nothing selected", kUpdate, {}, true,
       "Braun[ ] Mercator[ ]{Gauss-Kr\xC3\xBCger[ ] Mercator[ ]} | Sanson[ ] Sinusoidal[ ] | Albers[ ]"},
      {"an unknown name", kUpdate, {"Nowhere", "Gauss-Kr\xC3\xBCger"}, false,
       "Braun[ ] Mercator[-]{Gauss-Kr\xC3\xBCger[-] Mercator[ ]} | Sanson[ ] Sinusoidal[ ] | Albers[ ]"},
      {"no document window", kDisableAll, {}, false,
       "Braun[ ]! Mercator[ ]{Gauss-Kr\xC3\xBCger[ ]! Mercator[ ]!} | Sanson[ ]! Sinusoidal[ ]! | Albers[ ]!"},
  };
  // Each step starts from the marks the step before left.
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    CoreUI::ModifierKeys keys;
    keys.option = step.modifier;
    // Has to be set before the call, as Update reads the keys at that moment.
    Platform::SetModifierKeys(keys);
    if (step.call == kUpdate)
      menus.Update(step.selected);
    else
      menus.UpdateDisableAll();
    EXPECT_EQ(RenderAll(), step.expected);
    if (step.call == kUpdate) {
      EXPECT_EQ(menus.fModifierKeysDown, step.modifier);
    }
  }
}

TEST_F(ProjectionMenusTest, KnowsItsOwnItems) {
  ProjectionMenus menus(fPlatformMenus, fCatalogue);
  CoreUI::Menu scripts;
  int scriptsTag = 0;
  // Has the title of a catalogue item but sits in a foreign menu, so a lookup by title would
  // wrongly claim it.
  const auto script = scripts.AddItem("Mercator", &scriptsTag, std::make_shared<int>(1));

  const auto& cylMenu = menus.GetClassMenus()[0];
  void* braun = cylMenu->GetItem(0)->GetPlatformItem();
  void* family = cylMenu->GetItem(1)->GetPlatformItem();
  // Item 1 is the Mercator family, and Gauss-Krüger comes first in its submenu.
  void* gauss = cylMenu->GetItem(1)->GetSubMenu()->GetItem(0)->GetPlatformItem();
  EXPECT_TRUE(menus.OwnsItem(braun));
  EXPECT_TRUE(menus.OwnsItem(family));
  EXPECT_TRUE(menus.OwnsItem(gauss));
  EXPECT_FALSE(menus.OwnsItem(script->GetPlatformItem()));
  EXPECT_EQ(menus.FullProjectionNameOfItem(braun).Units(), "Braun");
  EXPECT_EQ(menus.FullProjectionNameOfItem(gauss).Units(), "Gauss-Kr\xC3\xBCger");
  // The family is an owned item but not a projection, so owning an item does not mean that it has
  // a name.
  EXPECT_TRUE(menus.FullProjectionNameOfItem(family).empty());
  EXPECT_TRUE(menus.FullProjectionNameOfItem(script->GetPlatformItem()).empty());
  EXPECT_TRUE(menus.FullProjectionNameOfItem(nullptr).empty());
}

TEST_F(ProjectionMenusTest, FillsWhatPairsUpWhenTheMenuCountDiffers) {
  // TearDown still releases all six menus, because the fixture's own list is not changed.
  const std::vector<void*> five(fPlatformMenus.begin(), fPlatformMenus.begin() + 5);
  ProjectionMenus menus(five, fCatalogue);
  EXPECT_EQ(AssertionReports(), 1u);
  EXPECT_EQ(menus.GetClassMenus().size(), 5u);
  // Menus and classes are paired by position, so the third menu is filled as usual despite the
  // reported mismatch.
  EXPECT_EQ(Render(fPlatformMenus[2]), "Albers[ ]");
}
