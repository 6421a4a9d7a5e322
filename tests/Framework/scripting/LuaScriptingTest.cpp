#include "LuaScripting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "AutoTest.h"
#include "ScratchFolderFixture.h"
#include "DocumentController.h"
#include "ModelFixtures.h"
#include "PendingMessages.h"
#include "Platform.h"
#include "ScopedEnv.h"
#include "ThreadRenderedObjectManager.h"
#include "VrmDocument.h"

namespace {

using Objects = DocumentController::Objects;
using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A 1275-point page and scripts run against it, the test thread serving the script's
// main-thread calls as the heartbeat would.
class Scripting : public ScratchFolderUI {
 protected:
  Scripting() : ScratchFolderUI("lua-scripting") {}
  void TearDown() override {
    LuaScripting::CancelScript();
    Serve();
    for (int i = 0; i < 1000 && ThreadRenderedObjectManager::Instance()->HasAnyRegisteredObjects(); ++i)
      Platform::RunMainLoopFor(0.01);
    ScratchFolderUI::TearDown();
  }

  std::string Write(const std::string& source, const std::string& name = "script.lua") {
    const std::string path = (fFolder / name).string();
    std::ofstream(path) << source;
    return path;
  }
  // Serves calls until the run has ended; afterCall(n) runs after the nth call.
  void Serve(const std::function<void(int)>& afterCall = nullptr) {
    const Clock::time_point start = Clock::now();
    int calls = 0;
    while (LuaScripting::IsScriptRunning() && MillisecondsSince(start) < 20000) {
      if (LuaScripting::MainThreadPeriodicDispatch()) {
        if (afterCall) afterCall(++calls);
      } else {
        sleep_milliseconds(1);
      }
    }
    EXPECT_FALSE(LuaScripting::IsScriptRunning());
    LuaScripting::WaitForScriptThread();
  }
  // Runs the script to its end; what it posted.
  std::vector<std::string> Run(const std::string& source, const std::function<void(int)>& afterCall = nullptr) {
    LuaScripting::RunScript(fModel, UTF8String(Write(source)));
    Serve(afterCall);
    return TakePosted();
  }
  Objects Add(std::initializer_list<Rect2> rects) { return AddTestItems(fModel, fGroup, rects); }
  static Rect2 RectOf(const std::shared_ptr<ModelObject>& o) { return QueryInterface<IVrmPageItem>(o)->GetDrawRect(); }
  // Waits until the script's context exists, so that a cancel reaches it.
  static void WaitForContext() {
    for (int i = 0; i < 2000 && !LuaScripting::gOnlyOneContextSupportedRightNow.load(); ++i) sleep_milliseconds(1);
  }

  std::shared_ptr<Model> fModel = VrmDocumentUtils::MakeNewDocument(Vector2(1275, 1275));
  std::shared_ptr<ModelObject> fGroup = VrmDocumentUtils::GetEnclosingGroupOf(fModel);
};

const char* const kLeaves = "The requested action would cause one or more objects to leave the document area.";

TEST_F(Scripting, TheDocumentAPI) {
  const Objects items = Add({Rect2(10, 20, 30, 40), Rect2(1262, 100, 1270, 200), Rect2(50, 60, 70, 80)});
  const struct {
    const char* source;
    std::vector<std::string> posted;  // "~text": a message holding text
  } cases[] = {
      {"local a, b = document.get(), document.get()\n"
       "local w, h = a:get_size()\n"
       "local w2, h2 = b:get_size()\n"
       "assert(w == 1275 and h == 1275 and w2 == 1275 and h2 == 1275)",
       {}},
      {"local items = document.get():get_page_items()\n"
       "assert(#items == 3)\n"
       "local x0, y0, x1, y1 = items[1]:get_draw_rect()\n"
       "assert(x0 == 10 and y0 == 20 and x1 == 30 and y1 == 40)\n"
       "assert(select(1, items[3]:get_draw_rect()) == 50)",
       {}},
      {"assert(#document.get():get_page_items(1, 'extra', {}) == 3)\n"
       "assert(select('#', document.get():get_size(7)) == 2)",
       {}},
      {"document.get():get_page_items()[2]:translate(10, 0)\nerror('went on')", {kLeaves}},
      {"document.get():set_size(1, 1)", {"~The document width or height does not meet the required minimum of "}},
      {"local item = document.get():get_page_items()[1]\ndocument.get().get_size(item)",
       {"~bad argument #1 to 'get_size' (vrm.document expected, got userdata)"}},
      {"document.get():get_page_items()[1]:translate('east', 0)", {"~(number expected, got string)"}},
      {"coroutine.wrap(function() document.get():get_size() end)()", {"~Unrecognized lua_State"}},
      {"assert(type(get_unique_projection_names()) == 'table')\n"
       "assert(document.get():is_drawing() == false)",
       {}},
  };
  for (const auto& k : cases) {
    const std::vector<std::string> posted = Run(k.source);
    ASSERT_EQ(posted.size(), k.posted.size()) << k.source << (posted.empty() ? "" : "\n" + posted[0]);
    for (std::size_t i = 0; i < posted.size(); ++i) {
      const std::string& want = k.posted[i];
      if (want[0] == '~') {
        EXPECT_NE(posted[i].find(want.substr(1)), std::string::npos) << k.source << "\n" << posted[i];
      } else {
        EXPECT_EQ(posted[i], want) << k.source;
      }
    }
    EXPECT_EQ(ChildrenOf(fGroup), items) << k.source;
    EXPECT_EQ(RectOf(items[1]), Rect2(1262, 100, 1270, 200)) << k.source;
    EXPECT_EQ(QueryInterface<IVrmDocument>(fModel->GetRootObject())->GetSize(), Vector2(1275, 1275));
  }
}

TEST_F(Scripting, TheProjectionNamesInCatalogueOrder) {
  std::vector<UTF8String> names;
  AutoTest::GetUniqueProjectionNames(names);
  ASSERT_GT(names.size(), 2u);
  const std::string n = std::to_string(names.size());
  EXPECT_EQ(Run("local names = get_unique_projection_names()\n"
                "assert(#names == " + n + ", #names)\n"
                "assert(names[1] == '" + names.front().Units() + "', names[1])\n"
                "assert(names[" + n + "] == '" + names.back().Units() + "', names[" + n + "])"),
            std::vector<std::string>());
}

TEST_F(Scripting, AnEmptyPageAndALabel) {
  EXPECT_EQ(Run("assert(#document.get():get_page_items() == 0)\ndocument.get():place_label('x')"),
            std::vector<std::string>());
  const Objects children = ChildrenOf(fGroup);
  ASSERT_EQ(children.size(), 1u);
  EXPECT_EQ(children[0]->GetClassID().Units(), "VectorTestItem");
  const Rect2 r = RectOf(children[0]);
  EXPECT_EQ(Vector2(r.x1 - r.x0, r.y1 - r.y0), Vector2(200, 20));
}

TEST_F(Scripting, AKeptValueOfADeletedItemFallsOut) {
  Add({Rect2(10, 20, 30, 40)});
  for (const char* use : {"item:get_draw_rect()", "item:translate(1, 1)"}) {
    const std::vector<std::string> posted =
        Run(std::string("local item = document.get():get_page_items()[1]\nsleep_milliseconds(50)\n") + use +
                "\nerror('went on')",
            [&](int call) {
              if (call != 1) return;
              std::vector<std::shared_ptr<ModelObject>> children = ChildrenOf(fGroup);
              if (children.empty()) return;
              ASSERT_TRUE(DocumentController(fModel).DoDelete(children));
              fModel->GetTransactionManager()->ClearUndoRedoHistory();
            });
    EXPECT_EQ(posted, std::vector<std::string>{"The operation was cancelled."}) << use;
    Add({Rect2(10, 20, 30, 40)});
  }
}

// A failing third call leaves the first two, one undo step each.
TEST_F(Scripting, EachCallIsOneUndoStep) {
  const auto manager = fModel->GetTransactionManager();
  const std::vector<std::string> posted =
      Run("local d = document.get()\nd:place_label('a')\nd:place_label('b')\nd:set_size(1, 1)\nd:place_label('c')");
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(ChildrenOf(fGroup).size(), 2u);
  manager->Undo();
  EXPECT_EQ(ChildrenOf(fGroup).size(), 1u);
  manager->Undo();
  EXPECT_TRUE(ChildrenOf(fGroup).empty());
  EXPECT_FALSE(manager->CanUndo());
}

TEST_F(Scripting, TheRunnerReportsFailures) {
  // Lua shortens long chunk names at the front.
  const std::string at = "script.lua:2: ";
  const struct {
    const char* source;
    std::vector<std::string> posted;  // "~text": a message ending in text
  } cases[] = {
      {"\nerror('x')", {"~" + at + "x"}},
      {"error('error_fallout', 0)", {}},
      {"error({})", {"Script error: table"}},
      {"error(nil)", {"Script error: nil"}},
      {"error(42, 0)", {"Script error: 42"}},
      {"document.get():place_label('a')\nlocal = 3", {"~" + at + "'<name>' expected near '='"}},
      {"leftover = 1", {}},
      {"assert(leftover == nil)", {}},
  };
  for (const auto& k : cases) {
    const std::vector<std::string> posted = Run(k.source);
    ASSERT_EQ(posted.size(), k.posted.size()) << k.source;
    for (std::size_t i = 0; i < posted.size(); ++i) {
      const std::string& want = k.posted[i];
      if (want[0] != '~') {
        EXPECT_EQ(posted[i], want);
      } else {
        EXPECT_EQ(posted[i].rfind("Script error: ", 0), 0u) << posted[i];
        EXPECT_TRUE(posted[i].size() >= want.size() - 1 &&
                    posted[i].compare(posted[i].size() - want.size() + 1, std::string::npos, want, 1) == 0)
            << posted[i];
      }
    }
    EXPECT_TRUE(ChildrenOf(fGroup).empty()) << k.source;  // a syntax error runs nothing
  }
  const std::string gone = (fFolder / "gone.lua").string();
  LuaScripting::RunScript(fModel, UTF8String(gone));
  Serve();
  const std::vector<std::string> posted = TakePosted();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].rfind("Script error: cannot open " + gone, 0), 0u) << posted[0];
}

TEST_F(Scripting, RunningFromTheStartAndCancelling) {
  LuaScripting::CancelScript();  // nothing runs: nothing happens
  EXPECT_FALSE(LuaScripting::IsScriptRunning());

  // Running from RunScript on: a second start at once neither waits nor runs.
  const std::string second = Write("document.get():place_label('second')", "second.lua");
  LuaScripting::RunScript(fModel, UTF8String(Write("sleep_milliseconds(300)\ndocument.get():place_label('a')")));
  EXPECT_TRUE(LuaScripting::IsScriptRunning());
  const Clock::time_point start = Clock::now();
  LuaScripting::RunScript(fModel, UTF8String(second));
  EXPECT_LT(MillisecondsSince(start), 100);
  Serve();
  EXPECT_EQ(ChildrenOf(fGroup).size(), 1u);

  const struct {
    const char* source;
    double withinMilliseconds;
  } cases[] = {{"sleep_milliseconds(10000)\ndocument.get():place_label('late')", 150},
               {"while true do end", 500},
               {"while true do pcall(function() while true do end end) end", 500},
               {"while true do xpcall(function() sleep_milliseconds(50) end, print) end", 500}};
  for (const auto& k : cases) {
    LuaScripting::RunScript(fModel, UTF8String(Write(k.source)));
    WaitForContext();
    sleep_milliseconds(20);
    const Clock::time_point cancelled = Clock::now();
    LuaScripting::CancelScript();
    while (LuaScripting::IsScriptRunning() && MillisecondsSince(cancelled) < 5000) sleep_milliseconds(1);
    EXPECT_LT(MillisecondsSince(cancelled), k.withinMilliseconds) << k.source;
    Serve();
    EXPECT_TRUE(TakePosted().empty()) << k.source;
  }
  EXPECT_EQ(ChildrenOf(fGroup).size(), 1u);
}

// The sleep of 250 ms: 100, 100 and 50, the flag checked after each of the first two.
TEST(ScriptSleep, StepsAndCancelChecks) {
  static std::vector<unsigned> slept;
  static std::atomic<bool> cancel{false};
  static std::size_t cancelAfter = 0;
  const struct {
    double ms;
    std::size_t cancelAfter;  // 0: never
    std::vector<unsigned> slept;
    bool finished;
  } cases[] = {{250, 0, {100, 100, 50}, true}, {250, 2, {100, 100}, false}, {250, 1, {100}, false},
               {100, 0, {100}, true},          {-5, 0, {0}, true},          {std::nan(""), 0, {0}, true},
               {0.9, 0, {0}, true}};
  for (const auto& k : cases) {
    slept.clear();
    cancel = false;
    cancelAfter = k.cancelAfter;
    const bool finished = LuaScripting::SleepWatchingCancel(k.ms, cancel, [](unsigned ms) {
      slept.push_back(ms);
      if (slept.size() == cancelAfter) cancel = true;
    });
    EXPECT_EQ(finished, k.finished) << k.ms;
    EXPECT_EQ(slept, k.slept) << k.ms;
  }
}

TEST_F(Scripting, AvailableScriptsFromBothFolders) {
  const std::filesystem::path local = fFolder / "share", user = fFolder / "data";
  std::filesystem::create_directories(local / "Orvelstrande");
  const ScopedEnv dirs("XDG_DATA_DIRS", local.c_str());
  const ScopedEnv home("XDG_DATA_HOME", user.c_str());
  std::vector<UTF8String> found{UTF8String("stale")};
  LuaScripting::GetAvailableScripts(found);
  EXPECT_TRUE(found.empty());
  const std::filesystem::path localScripts = local / "Orvelstrande/Scripts";
  const std::filesystem::path userScripts = user / "Orvelstrande/Scripts";
  for (const auto& file : {localScripts / "b.lua", localScripts / "B.lua", userScripts / "a.lua",
                           userScripts / "notes.txt", localScripts / "map.test.lua"})
    std::ofstream(file.string()) << "-- x";
  std::filesystem::create_directories(userScripts / "folder.lua");
  LuaScripting::GetAvailableScripts(found);
  std::vector<std::string> paths;
  for (const UTF8String& p : found) paths.push_back(p.Units());
  EXPECT_EQ(paths, (std::vector<std::string>{(user / "Orvelstrande/Scripts/a.lua").string(),
                                             (local / "Orvelstrande/Scripts/B.lua").string(),
                                             (local / "Orvelstrande/Scripts/b.lua").string(),
                                             (local / "Orvelstrande/Scripts/map.test.lua").string()}));
}

}  // namespace
