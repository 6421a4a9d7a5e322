#include "ScriptMenu.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "CoreUIMenus.h"
#include "ScratchFolderFixture.h"
#include "UIBackend.h"
#include "LuaScripting.h"
#include "ModelFixtures.h"
#include "ScopedEnv.h"
#include "VrmDocument.h"

namespace {

// The menu over scratch scripts folders: the installation's (under XDG_DATA_DIRS) and
// the user's (under XDG_DATA_HOME).
class ScriptMenuTest : public ScratchFolderUI {
 protected:
  ScriptMenuTest() : ScratchFolderUI("script-menu") {}
  void SetUp() override {
    ScratchFolderUI::SetUp();
    std::filesystem::create_directories(fFolder / "share/Orvelstrande/Scripts");
    std::filesystem::create_directories(fFolder / "data/Orvelstrande/Scripts");
    fDirs = std::make_unique<ScopedEnv>("XDG_DATA_DIRS", (fFolder / "share").c_str());
    fHome = std::make_unique<ScopedEnv>("XDG_DATA_HOME", (fFolder / "data").c_str());
    fPlatformMenu = CoreUI::GetBackend().NewMenu("Scripts");
  }
  void TearDown() override {
    LuaScripting::CancelScript();
    Serve();
    fMenu.reset();
    CoreUI::GetBackend().Release(fPlatformMenu);
    fDirs.reset();
    fHome.reset();
    ScratchFolderUI::TearDown();
  }
  std::string Script(const char* where, const char* name, const char* source = "") {
    const std::string path = (fFolder / where / "Orvelstrande/Scripts" / name).string();
    std::ofstream(path) << source;
    return path;
  }
  // The menu's items: 0 "Cancel script", then the scripts (the separator is no item).
  // Each item as title, "!" when disabled; "-" for a separator.
  std::string Render() const {
    std::string out;
    for (const auto& item : Platform::MenuItems(fPlatformMenu)) {
      if (!out.empty()) out += " | ";
      out += item.separator ? std::string("-") : item.title.Units() + (item.enabled ? "" : "!");
    }
    return out;
  }
  void* Item(std::size_t index) const { return fMenu->GetMenu()->GetItem(index)->GetPlatformItem(); }
  static void Serve() {
    for (int i = 0; i < 20000 && LuaScripting::IsScriptRunning(); ++i)
      if (!LuaScripting::MainThreadPeriodicDispatch()) sleep_milliseconds(1);
    LuaScripting::WaitForScriptThread();
  }
  static void WaitForContext() {
    for (int i = 0; i < 2000 && !LuaScripting::gOnlyOneContextSupportedRightNow.load(); ++i) sleep_milliseconds(1);
  }

  std::unique_ptr<ScopedEnv> fDirs, fHome;
  void* fPlatformMenu = nullptr;
  std::unique_ptr<ScriptMenu> fMenu;
  std::shared_ptr<Model> fModel = VrmDocumentUtils::MakeNewDocument(Vector2(1275, 1275));
};

TEST_F(ScriptMenuTest, ListsTheScriptsAndRunsOne) {
  fMenu = std::make_unique<ScriptMenu>(fPlatformMenu);
  fMenu->Update();
  EXPECT_EQ(Render(), "Cancel script! | -");
  const std::string label = Script("data", "label.lua", "document.get():place_label('x')");
  Script("share", "map.test.lua", "sleep_milliseconds(10000)");
  std::filesystem::create_directories(fFolder / "share/Orvelstrande/Scripts/folder.lua");
  fMenu->Update();
  EXPECT_EQ(Render(), "Cancel script! | - | label | map.test");  // .../data/... sorts before .../share/...

  fMenu->SelectItem(Item(1), fModel);
  EXPECT_TRUE(LuaScripting::IsScriptRunning());
  Serve();
  EXPECT_EQ(ChildrenOf(VrmDocumentUtils::GetEnclosingGroupOf(fModel)).size(), 1u);
  EXPECT_TRUE(TakePosted().empty());

  // While a script runs only "Cancel script" is enabled; with a modifier key the items
  // open the files for editing.
  fMenu->SelectItem(Item(2), fModel);
  WaitForContext();
  fMenu->Update();
  EXPECT_EQ(Render(), "Cancel script | - | label! | map.test!");
  fMenu->SelectItem(Item(1), fModel);  // disabled: nothing starts
  Platform::SetModifierKeys({true, false, false, false});
  fMenu->Update();
  EXPECT_EQ(Render(), "Cancel script | - | Edit label | Edit map.test");
  fMenu->SelectItem(Item(1), fModel);
  const auto opened = Platform::TakeOpenedItems();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].kind, Platform::OpenedItem::kTextFile);
  EXPECT_EQ(opened[0].target.Units(), label);
  fMenu->SelectItem(Item(0), fModel);  // Cancel script
  Serve();
  EXPECT_FALSE(LuaScripting::IsScriptRunning());
  EXPECT_EQ(ChildrenOf(VrmDocumentUtils::GetEnclosingGroupOf(fModel)).size(), 1u);
  fMenu->SelectItem(Item(0), fModel);  // after the end: nothing
  EXPECT_FALSE(LuaScripting::IsScriptRunning());
  EXPECT_TRUE(TakePosted().empty());
}

TEST_F(ScriptMenuTest, OwnsOnlyItsOwnItems) {
  void* kept = CoreUI::GetBackend().NewMenu("Scripts");  // the singleton keeps it to the end
  ScriptMenu::CreateFrom(kept);
  ScriptMenu* menu = ScriptMenu::Instance();
  ASSERT_TRUE(menu);
  menu->Update();
  CoreUI::Menu other;
  int tag = 0;
  const auto stranger = other.AddItem(UTF8String("Other"), &tag, nullptr);
  EXPECT_TRUE(menu->OwnsItem(menu->GetMenu()->GetItem(0)->GetPlatformItem()));
  EXPECT_FALSE(menu->OwnsItem(stranger->GetPlatformItem()));
  EXPECT_FALSE(menu->OwnsItem(nullptr));
  menu->SelectItem(stranger->GetPlatformItem(), fModel);
  EXPECT_FALSE(LuaScripting::IsScriptRunning());
  ScriptMenu::CreateFrom(kept);  // replaces the singleton
  ScriptMenu::Instance()->Update();
  EXPECT_EQ(Platform::MenuItems(kept).size(), 2u);
}

}  // namespace
