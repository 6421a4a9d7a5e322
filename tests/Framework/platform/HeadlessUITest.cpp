/*
 * Plays a user against the headless UI back end: tests queue answers through Platform, make the
 * calls application code would make on GetBackend(), then take the record of what was shown.
 * Queued answers are used up in order, and a panel or context menu that finds none left behaves as
 * cancelled. Progress windows are also checked through stderr, where their lines are printed. The
 * remaining tests cover which timers run under a modal window, pop-up selection and writes to a
 * released control.
 */
#include "HeadlessUI.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "UIBackend.h"
#include "HeadlessFixture.h"
#include "Platform.h"

using CoreUI::GetBackend;

namespace {

class Headless : public HeadlessUI {};

}  // namespace

TEST_F(Headless, ProgressPrintsWholePercentsOncePerTenth) {
  testing::internal::CaptureStderr();
  {
    // The inner scope matters: destroying the window ends the modal state, which is checked after
    // the block.
    auto window = GetBackend().OpenProgressWindow();
    EXPECT_TRUE(Platform::IsModalWindowUp());
    // 0.05 becomes a recorded step of 5 % but is not printed, as 0 % already stood for that tenth.
    // 0.421 is still 42 %, so it adds neither a step nor a line.
    for (double f : {0.004, 0.05, 0.42, 0.421, 1.0}) EXPECT_TRUE(window->Update("Exporting World", f));
  }
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(Platform::IsModalWindowUp());
  EXPECT_EQ(printed, "Exporting World: 0 %\nExporting World: 42 %\nExporting World: 100 %\n");
  const auto shown = Platform::TakeShownProgressWindows();
  ASSERT_EQ(shown.size(), 1u);
  std::vector<int> percents;
  for (const auto& step : shown[0].steps) percents.push_back(step.percent);
  EXPECT_EQ(percents, (std::vector<int>{0, 5, 42, 100}));
  EXPECT_FALSE(shown[0].cancelled);
}

TEST_F(Headless, ProgressLabelsUnknownFractionsAndCancel) {
  // The number is how many updates still succeed before Update starts returning false.
  Platform::QueueProgressCancel(2);
  testing::internal::CaptureStderr();
  {
    auto window = GetBackend().OpenProgressWindow();
    EXPECT_TRUE(window->Update("Reading", std::nan("")));
    EXPECT_TRUE(window->Update("Reading", 0.5));
    EXPECT_FALSE(window->Update("Writing", 0.5));  // Cancel from the third update on
    // A negative fraction is shown as 0 %, unlike NaN, which prints the bare label and is recorded
    // as -1. Updates after the cancel still print, and a changed label prints even at an unchanged
    // 50 %.
    EXPECT_FALSE(window->Update("Writing", -3));
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Reading\nReading: 50 %\nWriting: 50 %\nWriting: 0 %\n");
  const auto shown = Platform::TakeShownProgressWindows();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].steps.front().percent, -1);
  EXPECT_TRUE(shown[0].cancelled);
  auto next = GetBackend().OpenProgressWindow();  // the cancel was for one window
  EXPECT_TRUE(next->Update("Again", 0));
}

TEST_F(Headless, ProgressShowsTheRemainingTimeOnceKnown) {
  testing::internal::CaptureStderr();
  {
    auto window = GetBackend().OpenProgressWindow();
    EXPECT_TRUE(window->Update("Saving", 0.5));
    EXPECT_TRUE(window->Update("Saving", 0.5, "01:15"));  // a new estimate shows at once
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Saving: 50 %\nSaving: 50 % (01:15 left)\n");
  const auto shown = Platform::TakeShownProgressWindows();
  ASSERT_EQ(shown.size(), 1u);
  ASSERT_EQ(shown[0].steps.size(), 2u);
  EXPECT_EQ(shown[0].steps[1].remaining.Units(), "01:15");
}

TEST_F(Headless, OnlyModalTimersFireUnderModalWindows) {
  int plain = 0, modal = 0;
  // Both timers are due at once and fire a single time; only the second passes the flag that lets
  // it run under a modal window.
  const int a = CoreUI::AddTimer(0, false, [&] { ++plain; });
  const int b = CoreUI::AddTimer(0, false, [&] { ++modal; }, true);
  EXPECT_NE(a, 0);
  EXPECT_NE(b, 0);
  const bool was = Platform::SetModalWindowUp(true);
  EXPECT_FALSE(was);
  Platform::RunMainLoopFor(0.02);
  EXPECT_EQ(plain, 0);
  EXPECT_EQ(modal, 1);
  // SetModalWindowUp returns the previous state. The plain timer was held back, not dropped, so it
  // fires in the next run of the loop.
  EXPECT_TRUE(Platform::SetModalWindowUp(false));
  Platform::RunMainLoopFor(0.02);
  EXPECT_EQ(plain, 1);
  const int c = CoreUI::AddTimer(0, false, [&] { ++plain; });
  CoreUI::RemoveTimer(c);
  Platform::RunMainLoopFor(0.02);
  EXPECT_EQ(plain, 1);
}

TEST_F(Headless, SavePanelAnswersFromTheScriptElseCancels) {
  CoreUI::SavePanelRequest request;
  request.title = "Export";
  request.folder = "/tmp/maps";
  request.suggestedName = "World.tif";
  Platform::QueueSavePanelAnswer("/tmp/out/World.tif");
  // An empty answer stands for Cancel.
  Platform::QueueSavePanelAnswer("");
  UTF8String path = "unchanged";
  EXPECT_TRUE(GetBackend().RunSavePanel(request, path));
  EXPECT_EQ(path.Units(), "/tmp/out/World.tif");
  // The first run overwrote the path, so it is reset to show that a cancelled panel leaves it
  // alone.
  path = "unchanged";
  EXPECT_FALSE(GetBackend().RunSavePanel(request, path));
  EXPECT_FALSE(GetBackend().RunSavePanel(request, path));  // unscripted: nothing is written unasked
  EXPECT_EQ(path.Units(), "unchanged");
  const auto shown = Platform::TakeShownSavePanels();
  // Cancelled runs are recorded too, with an empty path.
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].request.suggestedName.Units(), "World.tif");
  EXPECT_EQ(shown[0].path.Units(), "/tmp/out/World.tif");
  EXPECT_TRUE(shown[2].path.empty());
}

TEST_F(Headless, OpenPanelsAndContextMenusAnswerFromTheScript) {
  CoreUI::OpenPanelRequest request;
  request.title = "Relink";
  Platform::QueueOpenPanelAnswer({"/tmp/a.shp", "/tmp/b.shp"});
  Platform::QueueOpenPanelAnswer({});
  std::vector<UTF8String> paths;
  EXPECT_TRUE(GetBackend().RunOpenPanel(request, paths));
  ASSERT_EQ(paths.size(), 1u);  // one file unless the panel takes several
  EXPECT_EQ(paths[0].Units(), "/tmp/a.shp");
  paths.clear();
  EXPECT_FALSE(GetBackend().RunOpenPanel(request, paths));
  EXPECT_FALSE(GetBackend().RunOpenPanel(request, paths));  // unscripted: Cancel
  EXPECT_TRUE(paths.empty());
  EXPECT_EQ(Platform::TakeShownOpenPanels().size(), 3u);

  void* menu = GetBackend().NewMenu("Recent");
  void* items[2] = {GetBackend().NewMenuItem("a.shp", false), GetBackend().NewMenuItem("b.shp", false)};
  GetBackend().SetMenuItemEnabled(items[1], false);
  for (void* item : items) {
    GetBackend().AppendMenuItem(menu, item);
    // The menu keeps the item after the caller releases it, so the pointers can still be compared
    // with what the menu returns below.
    GetBackend().Release(item);
  }
  // Answers are matched against item titles, and one that cannot be chosen is used up all the
  // same.
  for (const char* answer : {"a.shp", "b.shp", "c.shp"}) Platform::QueueContextMenuAnswer(answer);
  EXPECT_EQ(GetBackend().PopUpContextMenu(menu), items[0]);
  EXPECT_EQ(GetBackend().PopUpContextMenu(menu), nullptr);  // disabled
  EXPECT_EQ(GetBackend().PopUpContextMenu(menu), nullptr);  // no such item
  EXPECT_EQ(GetBackend().PopUpContextMenu(menu), nullptr);  // unscripted
  const auto shown = Platform::TakeShownContextMenus();
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0].title.Units(), "Recent");
  EXPECT_EQ(shown[0].items.size(), 2u);
  EXPECT_EQ(shown[0].chosen.Units(), "a.shp");
  EXPECT_TRUE(shown[1].chosen.empty());
  GetBackend().Release(menu);
}

TEST_F(Headless, PopUpsAndStaleHandles) {
  CoreUI::OwnedControl popUp(CoreUI::ControlKind::kPopUp);
  CoreUI::Backend& ui = GetBackend();
  EXPECT_EQ(ui.PopUpSelectedIndex(popUp), -1);
  EXPECT_EQ(ui.GetControlText(popUp).Units(), "");
  ui.PopUpAppend(popUp, "one");
  ui.PopUpAppend(popUp, "two");
  EXPECT_EQ(ui.PopUpSelectedIndex(popUp), 0);  // the first item arrives selected
  ui.PopUpSelect(popUp, 1);
  EXPECT_EQ(ui.GetControlText(popUp).Units(), "two");
  // Index 2 is one past the last item: it clears the selection instead of keeping "two".
  ui.PopUpSelect(popUp, 2);
  EXPECT_EQ(ui.PopUpSelectedIndex(popUp), -1);
  // Setting the text of a pop-up selects the item with that title.
  ui.SetControlText(popUp, "one");
  EXPECT_EQ(ui.PopUpSelectedIndex(popUp), 0);

  // Reading the count also resets it, so the check at the end sees only the report caused by the
  // stale handle.
  AssertionReports();
  void* gone = ui.NewControl(CoreUI::ControlKind::kTextField);
  ui.ReleaseControl(gone);
  ui.SetControlText(gone, "x");  // reported, not written
  EXPECT_EQ(AssertionReports(), 1u);
}
