#include "CoreUIMenus.h"

#include <thread>

#include "HeadlessFixture.h"

using CoreUI::Menu;
using CoreUI::MenuItem;
using CoreUI::MenuItemState;

namespace {

class Menus : public HeadlessUI {
 protected:
  void SetUp() override {
    HeadlessUI::SetUp();
    fLive = Platform::LiveUIObjects();
  }
  void TearDown() override {
    EXPECT_EQ(Platform::LiveUIObjects(), fLive);  // every handle given back
    HeadlessUI::TearDown();
  }
  std::size_t fLive = 0;
};

MenuItemState StateOf(const std::shared_ptr<MenuItem>& item) {
  return Platform::MenuItemOf(item->GetPlatformItem()).state;
}

}  // namespace

TEST_F(Menus, NewMenuIsUntitledAndItemsLeadBackFromThePlatform) {
  Menu menu;
  EXPECT_EQ(Platform::MenuTitle(menu.GetPlatformMenu()).Units(), "UntitledMenu");
  EXPECT_FALSE(Platform::MenuAutoenablesItems(menu.GetPlatformMenu()));

  int tag = 0;
  auto data = std::make_shared<int>(7);
  auto a = menu.AddItem("Alpha", &tag, data);
  menu.AddSeparator();
  auto b = menu.AddItem("Beta", nullptr, nullptr);
  const auto items = Platform::MenuItems(menu.GetPlatformMenu());
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].title.Units(), "Alpha");
  EXPECT_TRUE(items[0].chooses);
  EXPECT_TRUE(items[1].separator);
  EXPECT_EQ(menu.NumberOfItems(), 2u);  // separators have no item
  EXPECT_EQ(a->GetTag(), &tag);
  EXPECT_EQ(a->GetUserData(), data);
  EXPECT_EQ(a->GetMenu(), &menu);
  EXPECT_EQ(MenuItem::FromPlatform(a->GetPlatformItem()), a);
  EXPECT_EQ(MenuItem::FromPlatform(nullptr), nullptr);

  // After Clear only the item someone still holds is found.
  void* aPlatform = a->GetPlatformItem();
  void* bPlatform = b->GetPlatformItem();
  b.reset();
  menu.Clear();
  EXPECT_TRUE(Platform::MenuItems(menu.GetPlatformMenu()).empty());
  EXPECT_EQ(menu.NumberOfItems(), 0u);
  EXPECT_EQ(MenuItem::FromPlatform(aPlatform), a);
  EXPECT_EQ(MenuItem::FromPlatform(bPlatform), nullptr);
  a.reset();
  EXPECT_EQ(MenuItem::FromPlatform(aPlatform), nullptr);
}

TEST_F(Menus, CheckStatesAndEnabling) {
  Menu menu;
  auto item = menu.AddItem("Item", nullptr, nullptr);
  const struct {
    int set;
    MenuItemState expected;
  } cases[] = {{2, MenuItemState::kOn}, {1, MenuItemState::kMixed}, {3, MenuItemState::kMixed},
               {-1, MenuItemState::kMixed}, {0, MenuItemState::kOff}, {3, MenuItemState::kOff}};
  for (const auto& c : cases) {
    item->SetCheck(static_cast<MenuItem::CheckState>(c.set));
    EXPECT_EQ(StateOf(item), c.expected) << c.set;
  }
  item->SetEnabled(false);
  EXPECT_FALSE(Platform::MenuItemOf(item->GetPlatformItem()).enabled);
  item->SetEnabled(true);
  EXPECT_TRUE(Platform::MenuItemOf(item->GetPlatformItem()).enabled);
  item->SetParentCheck(MenuItem::kOn);  // a top-level menu: nothing changes
  EXPECT_EQ(StateOf(item), MenuItemState::kOff);
}

TEST_F(Menus, SubmenusMarkTheirParentItem) {
  auto family = std::make_shared<Menu>();
  auto member = family->AddItem("Member", nullptr, nullptr);
  std::shared_ptr<MenuItem> familyItem;
  {
    Menu top;
    familyItem = top.AddSubMenu("Family", nullptr, family);
    EXPECT_EQ(Platform::MenuTitle(family->GetPlatformMenu()).Units(), "Family");
    EXPECT_EQ(family->GetParentItem(), familyItem.get());
    const auto info = Platform::MenuItemOf(familyItem->GetPlatformItem());
    EXPECT_FALSE(info.chooses);
    EXPECT_EQ(info.submenu, family->GetPlatformMenu());
    EXPECT_EQ(MenuItem::FromPlatform(familyItem->GetPlatformItem()), nullptr);  // only plain items are mapped
    EXPECT_EQ(MenuItem::FromPlatform(member->GetPlatformItem()), member);

    member->SetParentCheck(MenuItem::kOn);
    EXPECT_EQ(StateOf(familyItem), MenuItemState::kOn);
  }
  // The items outlive the top menu and the family item: nothing dangles.
  EXPECT_EQ(familyItem->GetMenu(), nullptr);
  familyItem->SetParentCheck(MenuItem::kOn);
  familyItem.reset();
  EXPECT_EQ(family->GetParentItem(), nullptr);
  member->SetParentCheck(MenuItem::kMixed);
  EXPECT_EQ(StateOf(member), MenuItemState::kOff);
}

TEST_F(Menus, WrappedPlatformMenusStayWithTheirOwner) {
  void* platformMenu = CoreUI::GetBackend().NewMenu("Scripts");
  {
    Menu wrapped(platformMenu, nullptr);
    wrapped.AddItem("Run", nullptr, nullptr);
    EXPECT_FALSE(Platform::MenuAutoenablesItems(platformMenu));
  }
  EXPECT_EQ(Platform::MenuTitle(platformMenu).Units(), "Scripts");  // still alive
  EXPECT_EQ(Platform::MenuItems(platformMenu).size(), 1u);
  CoreUI::GetBackend().Release(platformMenu);
}

TEST_F(Menus, OtherThreadsAreAnAssertion) {
  Menu menu;
  AssertionReports();
  std::thread([&] { menu.AddSeparator(); }).join();
  EXPECT_GE(AssertionReports(), 1u);
}
