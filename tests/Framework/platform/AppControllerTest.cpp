/*
 * Exercises the application shell without a display: start-up limits and font configuration, then
 * the controller's menus, timers, error alerts and actions. The controller tests run on a headless
 * backend that records what would have been shown, such as splashes, alerts, credits pages and
 * opened items. A test triggers an action or lets the main loop run for a moment, then takes the
 * record and compares it. Since taking a record also empties it, the order of these calls matters.
 * Several tests redirect folders through environment variables, so that files land under the
 * test's own home folder.
 */
#include "AppController.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "AppStartup.h"
#include "UIBackend.h"
#include "ErrorMessages.h"
#include "File.h"
#include "FontHandling.h"
#include "FrameworkServices.h"
#include "FrameworkUtils.h"
#include "HeadlessFixture.h"
#include "Framework/NewMapFixtures.h"
#include "Platform.h"
#include "Preferences.h"
#include "ScopedEnv.h"
#include "SettingsFiles.h"
#include "SpecialFolders.h"
#include "Splash.h"

namespace {

using Platform::AppController;
using Platform::MenuItemInfo;

class AppShell : public HeadlessUI {
 protected:
  void SetUp() override {
    HeadlessUI::SetUp();
    // Taking the lists empties them, so nothing shown by an earlier test is counted in this one.
    Platform::TakeShownSplashes();
    Platform::TakeShownCredits();
  }
  void TearDown() override {
    // The alert handler and the modal flag are global to the process. A handler left behind could
    // also refer to local variables of a test that has ended.
    Platform::SetErrorAlert(nullptr);
    Platform::SetModalWindowUp(false);
    HeadlessUI::TearDown();
  }

  // The controller with the main nib loaded (the start-up stores are the tests').
  static std::unique_ptr<AppController> Launched() {
    // The controller on its own has no menus. Tests that look into Menus() need this one, while
    // those that only perform actions or fire timers construct AppController directly.
    auto controller = std::make_unique<AppController>();
    controller->AwakeFromNib(Platform::LoadMainMenuBar(), nullptr);
    return controller;
  }

  static std::vector<std::string> Titles(void* menu) {
    std::vector<std::string> titles;
    for (const MenuItemInfo& item : Platform::MenuItems(menu))
      if (!item.separator) titles.push_back(item.title.Units());
    return titles;
  }

  // The texts the error alerts showed, in order.
  static std::vector<std::string> AlertTexts() {
    std::vector<std::string> texts;
    // Alerts() hands over what was recorded since the last call, so two calls in a row do not
    // return the same texts.
    for (const Platform::Alert& alert : Alerts()) {
      EXPECT_EQ(alert.message.Units(), "Error");
      texts.push_back(alert.information.Units());
    }
    return texts;
  }
};

bool Contains(const std::vector<std::string>& list, const std::string& s) {
  for (const std::string& item : list)
    if (item == s) return true;
  return false;
}

class Spinner : public Platform::SpinTimerClient {
 public:
  explicit Spinner(std::function<void()> onFire = {}) : fOnFire(std::move(onFire)) {}
  void SpinTimerFire() override {
    // The tick is counted before the callback runs, so a client that unregisters itself in the
    // callback still has its fire recorded.
    ++fires;
    if (fOnFire) fOnFire();
  }
  int fires = 0;

 private:
  std::function<void()> fOnFire;
};

}  // namespace

TEST(AppStartup, OpenFileLimit) {
  // The soft limit is the hard limit capped at 10240: 4096 stays 4096, while 65536 and an
  // unlimited hard limit both give 10240.
  struct Case {
    rlim_t hard, soft;
  } cases[] = {{4096, 4096}, {10240, 10240}, {65536, 10240}, {RLIM_INFINITY, 10240}};
  for (const Case& c : cases) EXPECT_EQ(Platform::SoftOpenFileLimitFor(c.hard), c.soft) << c.hard;
}

TEST(AppStartup, FontConfigurationFindsHelvetica) {
  const std::string home = File::GetSpecialFolder(File::kHomeFolder).Units();
  const std::string cache = home + "/fontcache-test";
  ScopedEnv xdgCache("XDG_CACHE_HOME", cache.c_str());
  // The variable starts out unset, so the value found further down can only come from
  // WriteFontConfiguration.
  ScopedEnv fontconfig("FONTCONFIG_FILE", nullptr);
  const std::string path = Platform::WriteFontConfiguration();
  const std::string folder = cache + "/org.orvelstrande.Varmolt";
  EXPECT_EQ(path, folder + "/fonts.conf");
  ASSERT_NE(getenv("FONTCONFIG_FILE"), nullptr);
  EXPECT_EQ(std::string(getenv("FONTCONFIG_FILE")), path);
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  const char* realHome = getenv("HOME");
  // Nimbus Sans's OpenType and ".t1" files give way to its ".pfb", which a PDF embeds.
  const std::vector<std::string> rejected = Platform::FacesWithType1Twins(
      Platform::kType1Folder, {Platform::kURWOpenTypeFolder, Platform::kURWType1Folder});
  for (const char* face : {"/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf",
                           "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1"})
    EXPECT_NE(std::find(rejected.begin(), rejected.end(), face), rejected.end()) << face;
  // The expected globs are built from the same list, in the same order, because the rejected faces
  // depend on the fonts installed on the machine.
  std::string globs;
  for (const std::string& face : rejected) globs += "            <glob>" + face + "</glob>\n";
  // The whole file is compared, spaces included, so a change to the written configuration has to
  // be repeated here.
  EXPECT_EQ(text.str(), "<?xml version=\"1.0\"?>\n"
                        "<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                        "<fontconfig>\n"
                        "    <dir>/usr/share/fonts</dir>\n"
                        "    <dir>/usr/local/share/fonts</dir>\n"
                        "    <dir>" + std::string(realHome) + "/.local/share/fonts</dir>\n"
                        "    <cachedir>" + folder + "/fontconfig</cachedir>\n"
                        "    <selectfont>\n        <rejectfont>\n" + globs +
                        "        </rejectfont>\n    </selectfont>\n"
                        "    <include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n"
                        "</fontconfig>\n");
  EXPECT_TRUE(File::Exist(folder + "/fontconfig"));
  // fc-match is a separate process that inherits FONTCONFIG_FILE, so it shows how fontconfig
  // itself reads the written file, not just that the text is as expected.
  FILE* match = popen("fc-match -f '%{family[0]}|%{file}|%{fontformat}' Helvetica 2>/dev/null", "r");
  ASSERT_NE(match, nullptr);
  char line[512] = {0};
  const bool answered = std::fgets(line, sizeof line, match) != nullptr;
  pclose(match);
  ASSERT_TRUE(answered);
  EXPECT_EQ(std::string(line), "Nimbus Sans|/usr/share/fonts/X11/Type1/NimbusSans-Regular.pfb|Type 1");
}

// Where fonts.conf cannot be written (the cache folder under a regular file), the same
// configuration is read from memory: FONTCONFIG_FILE names no file that is missing,
// nothing is said, and Helvetica is still the ".pfb" that the twins give way to.
TEST(AppStartup, AFontConfigurationThatCannotBeWrittenIsReadFromMemory) {
  const std::string home = File::GetSpecialFolder(File::kHomeFolder).Units();
  // A path that leads through a regular file cannot be created whatever rights the user has, so
  // the failure is certain even when the tests run as root.
  std::ofstream(home + "/regular-file") << "x";
  ScopedEnv xdgCache("XDG_CACHE_HOME", (home + "/regular-file/cache").c_str());
  ScopedEnv fontconfig("FONTCONFIG_FILE", nullptr);
  testing::internal::CaptureStderr();
  EXPECT_EQ(Platform::WriteFontConfiguration(), "");
  EXPECT_EQ(getenv("FONTCONFIG_FILE"), nullptr);
  const Fonts::DrawnFace face = Fonts::FaceForPSName("Helvetica");
  Fonts::SetConfiguration("");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(face.fPath.Units(), "/usr/share/fonts/X11/Type1/NimbusSans-Regular.pfb");
}

TEST(AppStartup, Type1TwinsAreFoundByName) {
  const std::string home = File::GetSpecialFolder(File::kHomeFolder).Units();
  for (const char* folder : {"/twins/pfb", "/twins/otf", "/twins/t1"})
    std::filesystem::create_directories(home + folder);
  for (const char* file : {"/twins/pfb/A.pfb", "/twins/pfb/B.pfb", "/twins/pfb/notes.txt", "/twins/otf/A.otf",
                           "/twins/otf/C.otf", "/twins/t1/A.t1", "/twins/t1/B.t1", "/twins/t1/B.otf"})
    std::ofstream(home + file) << "x";
  // Twins are matched by the name without its extension against the .pfb files only. A.otf, A.t1,
  // B.otf and B.t1 have a partner, C.otf has none, and notes.txt does not count as one. The result
  // follows the order of the folders and is sorted by name within each.
  EXPECT_EQ(Platform::FacesWithType1Twins(home + "/twins/pfb", {home + "/twins/otf", home + "/twins/t1"}),
            (std::vector<std::string>{home + "/twins/otf/A.otf", home + "/twins/t1/A.t1", home + "/twins/t1/B.otf",
                                      home + "/twins/t1/B.t1"}));
  // Without a folder of .pfb files nothing has a twin, so no face is rejected.
  EXPECT_TRUE(Platform::FacesWithType1Twins(home + "/twins/none", {home + "/twins/otf"}).empty());
}

TEST_F(AppShell, SpecialSettingsShowTheHiddenMenus) {
  {
    // This controller is destroyed at the end of the block, before the settings change and a
    // second one loads the menus afresh.
    const auto controller = Launched();
    const auto bar = Titles(controller->Menus().bar);
    EXPECT_FALSE(Contains(bar, "Scripts"));
    EXPECT_FALSE(Contains(bar, "Test"));
    EXPECT_TRUE(Contains(bar, "Cylindric"));
    EXPECT_FALSE(Contains(Titles(controller->Menus().fileMenu), "Persist History..."));
  }
  SettingsFiles settings(
      "<specialsettings><menu show_persist_history='yes' show_script_menu='yes' show_test_menu='yes' "
      "/></specialsettings>",
      "");
  const auto controller = Launched();
  const auto bar = Titles(controller->Menus().bar);
  EXPECT_TRUE(Contains(bar, "Scripts"));
  EXPECT_TRUE(Contains(bar, "Test"));
  EXPECT_EQ(Titles(controller->Menus().fileMenu).back(), "Persist History...");
}

TEST_F(AppShell, SpinRegistry) {
  AppController controller;
  auto a = std::make_shared<Spinner>();
  auto c = std::make_shared<Spinner>();
  std::shared_ptr<Spinner> b;
  // The lambda captures the variable b, not a copy of the pointer. It can thus name the object
  // being created, and the Spinner does not own itself.
  b = std::make_shared<Spinner>([&] { controller.UnregisterForSpinTimer(b); });  // leaves during its tick
  EXPECT_FALSE(controller.SpinTimerRunning());
  controller.RegisterForSpinTimer(a);
  // Registering the same client twice counts once, so a single unregistration is enough to remove
  // it.
  controller.RegisterForSpinTimer(a);
  EXPECT_EQ(controller.SpinClients(), 1u);
  EXPECT_TRUE(controller.SpinTimerRunning());
  controller.RegisterForSpinTimer(b);
  controller.RegisterForSpinTimer(c);
  controller.SpinTimerFire();
  // b leaves in the middle of the round, yet c, registered after it, still gets its tick. A plain
  // loop over the live list could skip c or use an invalid iterator.
  EXPECT_EQ(a->fires + b->fires + c->fires, 3);
  EXPECT_EQ(controller.SpinClients(), 2u);
  controller.UnregisterForSpinTimer(b);  // not registered: nothing
  controller.UnregisterForSpinTimer(a);
  // The timer runs as long as one client is left, stops with the last one and starts again when a
  // client registers.
  EXPECT_TRUE(controller.SpinTimerRunning());
  controller.UnregisterForSpinTimer(c);
  EXPECT_FALSE(controller.SpinTimerRunning());
  controller.RegisterForSpinTimer(c);
  EXPECT_TRUE(controller.SpinTimerRunning());
  b.reset();
}

TEST_F(AppShell, HeartbeatStepThatThrowsSkipsTheRestOfItsTickOnly) {
  AppController controller;
  int first = 0, last = 0;
  controller.HeartbeatSteps() = {[&] { ++first; }, [] { throw std::runtime_error("step failed"); }, [&] { ++last; }};
  controller.HeartbeatTimerFire();
  controller.HeartbeatTimerFire();
  EXPECT_EQ(first, 2);
  // The steps run in order and the throwing one ends the tick, so the third step is not reached in
  // either tick. The first step ran both times, which shows that the failure does not stop the
  // heartbeat.
  EXPECT_EQ(last, 0);
  EXPECT_EQ(TakePosted(), (std::vector<std::string>{"step failed", "step failed"}));
  // Two of the counts came from the calls above, so a third one proves that the controller's own
  // timer also fires.
  Platform::RunMainLoopFor(AppController::kHeartbeatInterval * 3);  // the timer is the controller's
  EXPECT_GE(first, 3);
  // Those extra ticks posted the same message again, so the list is emptied before the test ends.
  TakePosted();
}

TEST_F(AppShell, ErrorPumpShowsEachTextOncePerDrainInPostOrder) {
  AppController controller;
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t)
    threads.emplace_back([] {
      for (int i = 0; i < 3; ++i) ErrorMessages::Pending::Post("A");
    });
  // Both threads have to finish before the main loop runs. Otherwise their six posts could be
  // spread over two drains, and A would be shown twice.
  for (auto& thread : threads) thread.join();
  Platform::RunMainLoopFor(0);
  EXPECT_EQ(AlertTexts(), (std::vector<std::string>{"A"}));

  for (const char* text : {"A", "B", "A"}) ErrorMessages::Pending::Post(text);
  Platform::RunMainLoopFor(0);
  // A was already shown in the previous drain and appears again, so repeated texts are dropped
  // within a drain but not remembered between drains.
  EXPECT_EQ(AlertTexts(), (std::vector<std::string>{"A", "B"}));

  Platform::SetModalWindowUp(true);
  ErrorMessages::Pending::Post("under a dialog");
  Platform::RunMainLoopFor(0.02);
  // An error posted under a modal window is held back, not lost. It appears once the window is
  // gone.
  EXPECT_TRUE(AlertTexts().empty());
  Platform::SetModalWindowUp(false);
  Platform::RunMainLoopFor(0.02);
  EXPECT_EQ(AlertTexts(), (std::vector<std::string>{"under a dialog"}));
}

TEST_F(AppShell, ErrorPumpNeverRunsInsideItselfAndSurvivesAThrowingAlert) {
  AppController controller;
  std::vector<std::string> shown;
  Platform::SetErrorAlert([&](const UTF8String& text) {
    shown.push_back(text.Units());
    if (text.Units() == "A") {
      // The post is made while A is still being shown. B has to wait until this alert returns, but
      // it is still shown in the same run of the main loop.
      ErrorMessages::Pending::Post("B");
      EXPECT_TRUE(Platform::IsDrainingPendingErrors());
      controller.ProcessPendingErrorMessagesTimerFire();  // nested: returns at once
      EXPECT_EQ(shown.size(), 1u);
    }
    if (text.Units() == "throws") throw std::runtime_error("alert failed");
  });
  ErrorMessages::Pending::Post("A");
  Platform::RunMainLoopFor(0);
  EXPECT_EQ(shown, (std::vector<std::string>{"A", "B"}));

  shown.clear();
  ErrorMessages::Pending::Post("throws");
  Platform::RunMainLoopFor(0);
  // The draining mark has to be cleared even when an alert throws. If it stayed set, later drains
  // would take themselves for nested calls and return at once, and "after" would never be shown.
  EXPECT_FALSE(Platform::IsDrainingPendingErrors());
  ErrorMessages::Pending::Post("after");
  Platform::RunMainLoopFor(0);
  EXPECT_EQ(shown, (std::vector<std::string>{"throws", "after"}));
}

TEST_F(AppShell, FallbacksWithoutADocumentWindow) {
  const auto controller = Launched();
  const Platform::MainMenuBar& menus = controller->Menus();
  CoreUI::Backend& ui = CoreUI::GetBackend();
  std::vector<void*> stateItems = menus.generalizeVectorsItems;
  stateItems.push_back(menus.tissotMenuItem);
  stateItems.insert(stateItems.end(), menus.qualityItems.begin(), menus.qualityItems.end());
  stateItems.insert(stateItems.end(), menus.interruptionsItems.begin(), menus.interruptionsItems.end());
  EXPECT_EQ(stateItems.size(), 4u + 1 + 3 + 11);
  // The items are switched on first, so finding them off later proves that opening the menus
  // cleared them.
  for (void* item : stateItems) ui.SetMenuItemState(item, CoreUI::MenuItemState::kOn);
  // Open every menu of the bar and their submenus, as a user browsing would.
  std::function<void(void*)> open = [&](void* menu) {
    // The update comes before the items are listed, since it may change what the menu holds. The
    // recursion then goes through submenus at any depth.
    controller->MenuNeedsUpdate(menu);
    for (const MenuItemInfo& info : Platform::MenuItems(menu))
      if (info.submenu) open(info.submenu);
  };
  open(menus.bar);
  for (void* item : stateItems) EXPECT_EQ(Platform::MenuItemOf(item).state, CoreUI::MenuItemState::kOff);
  std::size_t projectionItems = 0;
  std::function<void(void*)> check = [&](void* menu) {
    for (const MenuItemInfo& info : Platform::MenuItems(menu)) {
      if (info.separator) continue;
      EXPECT_EQ(info.state, CoreUI::MenuItemState::kOff) << info.title.Units();
      if (info.submenu) {
        check(info.submenu);  // a family: only its mark is cleared
        continue;
      }
      ++projectionItems;
      EXPECT_FALSE(info.enabled) << info.title.Units();
    }
  };
  for (void* item : menus.classMenuItems) check(Platform::MenuItemOf(item).submenu);
  // Without this bound the checks above would also pass if the projection menus were empty.
  EXPECT_GT(projectionItems, 200u);

  // The key document view answers first.
  std::vector<std::string> answered;
  controller->SetKeyDocumentResponder([&](const std::string& action) {
    answered.push_back(action);
    return true;
  });
  // The responder returns true, so the controller leaves the item to it. The mark set here has to
  // survive, whereas the same item was cleared earlier when nobody answered.
  ui.SetMenuItemState(menus.tissotMenuItem, CoreUI::MenuItemState::kOn);
  open(menus.bar);
  EXPECT_TRUE(Contains(answered, "updateTissotMenuItem:"));
  EXPECT_TRUE(Contains(answered, "updateProjectionMenus:"));
  EXPECT_EQ(Platform::MenuItemOf(menus.tissotMenuItem).state, CoreUI::MenuItemState::kOn);
}

TEST_F(AppShell, ResetItemsFollowTheStoredDefaults) {
  // With no default databases to begin with, there is nothing stored to reset, and the three reset
  // items start out disabled.
  ScopedEmptyDefaultDatabases noDatabases;
  AppController controller;
  for (const char* action : {"resetNewMapDatabases:", "resetNewMapGraticule:", "resetNewMapLineStyles:"})
    EXPECT_FALSE(controller.ValidateMenuItem(action)) << action;
  EXPECT_TRUE(controller.ValidateMenuItem("aboutVarmolt:"));
  // The answer is queued before the action, because the dialog runs inside PerformAction and takes
  // its steps from the queue. Accepting it stores a graticule default, which enables only the
  // graticule's reset item until that is performed.
  Platform::QueueDialogSteps({Platform::DialogStep::Okay()});
  EXPECT_TRUE(controller.PerformAction("newMapGraticule:"));
  EXPECT_TRUE(controller.ValidateMenuItem("resetNewMapGraticule:"));
  EXPECT_FALSE(controller.ValidateMenuItem("resetNewMapDatabases:"));
  EXPECT_TRUE(controller.PerformAction("resetNewMapGraticule:"));
  EXPECT_FALSE(controller.ValidateMenuItem("resetNewMapGraticule:"));
  Preferences::CreateDefault();
}

TEST_F(AppShell, SampleDocumentsOpensTheLocalFolderWhenTheUsersIsMissing) {
  AppController controller;
  testing::internal::CaptureStderr();
  EXPECT_TRUE(controller.PerformAction("sampleDocuments:"));
  // The user's folder is looked up before XDG_DATA_HOME is changed below, since the lookup depends
  // on that variable.
  const UTF8String user = File::GetSpecialFolder(File::kUserSampleDocumentsFolder);
  {
    // A data folder under a plain file: the user's folder can be neither found nor made.
    const std::string blocker = File::GetSpecialFolder(File::kHomeFolder).Units() + "/not-a-folder";
    std::ofstream(blocker) << "x";
    ScopedEnv data("XDG_DATA_HOME", (blocker + "/data").c_str());
    EXPECT_TRUE(controller.PerformAction("sampleDocuments:"));
    unlink(blocker.c_str());
  }
  testing::internal::GetCapturedStderr();
  const auto opened = Platform::TakeOpenedItems();
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0].kind, Platform::OpenedItem::kFile);
  EXPECT_EQ(opened[0].target.Units(), user.Units());
  EXPECT_EQ(opened[1].target.Units(), File::GetSpecialFolder(File::kSystemSampleDocumentsFolder).Units());
  // An unknown action is reported by false and opens nothing. Performing a known one returns true
  // even when, as above, it had to fall back to another folder.
  EXPECT_FALSE(controller.PerformAction("noSuchAction:"));
}

TEST_F(AppShell, SplashTickWaitsForModalWindowsThenStopsForGood) {
  // The argument asks for the start-up splash, so its timer runs from construction.
  AppController controller(true);
  EXPECT_TRUE(controller.SplashTimerRunning());
  Platform::SetModalWindowUp(true);
  // Fired by hand under a modal window, the tick shows nothing and keeps the timer going, so the
  // splash is only put off. Once the window is gone, a single tick shows it and ends the timer.
  controller.SplashTimerFire();
  EXPECT_TRUE(controller.SplashTimerRunning());
  EXPECT_TRUE(Platform::TakeShownSplashes().empty());
  Platform::SetModalWindowUp(false);
  testing::internal::CaptureStderr();
  Platform::RunMainLoopFor(0.05);
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(controller.SplashTimerRunning());
  const auto splashes = Platform::TakeShownSplashes();
  ASSERT_EQ(splashes.size(), 1u);
  EXPECT_TRUE(splashes[0].useTimeout);
  EXPECT_NE(printed.find("Varmolt Version "), std::string::npos);

  EXPECT_TRUE(controller.PerformAction("aboutVarmolt:"));
  const auto about = Platform::TakeShownSplashes();
  ASSERT_EQ(about.size(), 1u);
  // The start-up splash closes by itself after a while, but the same window opened from the menu
  // stays until the user closes it.
  EXPECT_FALSE(about[0].useTimeout);
  Alerts();
  TakePosted();
}

TEST(SplashTimeout, ClosesAtThe51stTickWhenItIsTheModalWindow) {
  Platform::SplashTimeout timeout;
  for (int tick = 1; tick <= 50; ++tick) EXPECT_FALSE(timeout.Tick(true)) << tick;
  // Fifty ticks have gone by, but the splash must not close while another window is modal. The
  // decision falls at the next tick on which the splash is modal itself.
  EXPECT_FALSE(timeout.Tick(false));  // another window is modal: wait
  EXPECT_TRUE(timeout.Tick(true));
}

TEST_F(AppShell, CreditsShowAResourceOrNothing) {
  AppController controller;
  testing::internal::CaptureStderr();
  // The action counts as handled although there is no page to show, and the check at the end makes
  // sure that no error was posted either.
  EXPECT_TRUE(controller.PerformAction("credits:"));  // no such resource yet
  EXPECT_TRUE(Platform::TakeShownCredits().empty());
  const UTF8String folder = Platform::ResourcesFolder();
  if (!File::Exist(folder)) File::CreateFolder(folder);
  const std::string page = File::Concat(folder, "Credits.html").Units();
  std::ofstream(page) << "<html></html>";
  EXPECT_TRUE(controller.PerformAction("credits:"));
  const std::string printed = testing::internal::GetCapturedStderr();
  // The page is removed again before the checks, so a failing one does not leave it behind for
  // other tests.
  unlink(page.c_str());
  const auto shown = Platform::TakeShownCredits();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].path.Units(), page);
  EXPECT_EQ(shown[0].title.Units(), "Credits");
  EXPECT_NE(printed.find("Credits: " + Platform::FileURL(UTF8String(page)) + "\n"), std::string::npos) << printed;
  EXPECT_TRUE(TakePosted().empty());
}

// The user's manual in the folder whose name has a space: its address is escaped.
TEST_F(AppShell, UsersManualPrintsAnEscapedAddress) {
  AppController controller;
  UTF8String path;
  ASSERT_TRUE(FrameworkUtils::GetUsersManualPath(path));
  UTF8String folder;
  ASSERT_TRUE(File::GetParentOf(path, folder));
  if (!File::Exist(folder)) File::CreateFolder(folder);
  std::ofstream(path.Units()) << "%PDF-1.4\n";
  testing::internal::CaptureStderr();
  EXPECT_TRUE(controller.PerformAction("usersManual:"));
  const std::string printed = testing::internal::GetCapturedStderr();
  unlink(path.Units().c_str());
  const std::string url = Platform::FileURL(path);
  // The space in the file name has to become %20, because a terminal would end a printed link at
  // the first blank.
  EXPECT_NE(url.find("Varmolt%20Manual.pdf"), std::string::npos) << url;
  EXPECT_EQ(url.find(' '), std::string::npos) << url;
  EXPECT_NE(printed.find("Open: " + url + "\n"), std::string::npos) << printed;
}

// Available Fonts writes its page to a temporary file, shows it and deletes it; the
// window keeps a copy in the cache folder, replaced by the next page of that title,
// and prints the copy's address.
TEST_F(AppShell, AvailableFontsLeavesACopyThatItsAddressNames) {
  // The folder name has spaces on purpose, so the printed address is only right if the folder part
  // is escaped as well as the title.
  const std::string cache = File::GetSpecialFolder(File::kHomeFolder).Units() + "/cache with space";
  ScopedEnv xdgCache("XDG_CACHE_HOME", cache.c_str());
  const std::string copy = Platform::ApplicationCacheFolder() + "/Available Fonts.html";
  // slot is a reference into the shared service table, so assigning to it redirects the whole
  // program. The old value is kept and put back at the end.
  auto& slot = FrameworkServices::Get().runCreditsDialogWithAbsolutePath;
  const auto saved = slot;
  slot = &Platform::RunCreditsDialogWithAbsolutePath;  // as the program installs it
  AppController controller;
  for (int call = 0; call < 2; ++call) {
    testing::internal::CaptureStderr();
    EXPECT_TRUE(controller.PerformAction("availableFonts:"));
    const std::string printed = testing::internal::GetCapturedStderr();
    const auto shown = Platform::TakeShownCredits();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title.Units(), "Available Fonts");
    EXPECT_FALSE(File::Exist(shown[0].path)) << shown[0].path.Units();  // the temporary page is gone
    // The whole output is compared, so the address of the copy has to be the only thing printed.
    EXPECT_EQ(printed, "Available Fonts: " + Platform::FileURL(UTF8String(copy)) + "\n");
    std::string page;
    File::ReadToString(UTF8String(copy), page);
    EXPECT_NE(page.find("<td>DejaVuSans</td>"), std::string::npos) << page.substr(0, 400);
    // After the first round the copy is spoiled, so the second one passes only if the page is
    // written anew instead of being kept because a file already exists.
    if (call == 0) File::WriteFromString(UTF8String(copy), "old");
  }
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(Platform::ApplicationCacheFolder()))
    files += entry.path().extension() == ".html";
  // Two calls leave one page, because the copy is named after its title and overwritten. A fresh
  // name for each call would fill the cache folder.
  EXPECT_EQ(files, 1u);
  EXPECT_TRUE(TakePosted().empty());
  slot = saved;
}
