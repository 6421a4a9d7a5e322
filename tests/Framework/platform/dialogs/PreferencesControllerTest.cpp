// The preferences window, answered from the script, over a fresh default store.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "PreferencesData.h"
#include "DocumentController.h"
#include "Framework/platform/ShownModelFixture.h"
#include "MyDocumentView.h"
#include "MyWindowController.h"
#include "NotificationManager.h"
#include "Preferences.h"
#include "RulerViews.h"
#include "ShownControls.h"
#include "VrmDocument.h"
#include "dialogs/PreferencesController.h"

namespace {

using Platform::DialogStep;

// Runs the preferences window on queued steps over an emptied store, then checks the messages
// shown, the values stored and the notifications sent. Run clears heard, plays the steps and fills
// window; Stored reads the values back from the default store. Each test starts from fresh
// preferences, but several runs within one test share the store unless it is refreshed between
// them, so their order matters.
const char kUndo[] = "Undo steps must be greater than or equal to 1.";
const char kTiles[] = "Tile cache size must be between 10 and 16384 megabytes.";

class PreferencesWindow : public HeadlessUI {
 protected:
  void SetUp() override {
    HeadlessUI::SetUp();
    FreshPreferences();
    // Each notification adds its name and a space to heard, so one string comparison checks which
    // were sent, in what order and how often.
    for (const char* name : {"redrawAllRulers", "screenResolutionChanged"})
      NotificationManager::Global().Register(name, this, [this, name] { heard += std::string(name) + " "; });
  }
  void TearDown() override {
    // The callbacks capture this, so they have to be gone before the fixture is.
    NotificationManager::Global().Unregister(this);
    FreshPreferences();
    HeadlessUI::TearDown();
  }
  static void FreshPreferences() {
    // The file is removed before the store is created again, so that nothing saved earlier can be
    // read back. A file that does not exist yet is no problem, as the result of unlink is ignored.
    unlink(Preferences::DefaultFilename().Units().c_str());
    Preferences::CreateDefault();
  }
  // Runs the window on the steps, then OK (and Cancel when OK was refused).
  std::vector<std::string> Run(const std::vector<DialogStep>& steps, bool stored) {
    // Cleared for each run, so heard holds only what the latest window sent.
    heard.clear();
    return RunScripted(steps, [] { return Platform::RunPreferences(); }, stored, window);
  }
  // Values missing from the store come back as defaults: undoSteps reads 20 while its key is
  // absent.
  static PreferencesData Stored() {
    PreferencesData data;
    data.Get();
    return data;
  }

  Platform::ShownWindow window;
  std::string heard;
};

TEST_F(PreferencesWindow, RefusesValuesOutOfRangeAndStoresNothing) {
  // The limits themselves are accepted: 1 undo step, 10 and 16384 megabytes. A resolution of 0.1
  // pixels per point is 0.1 * 72 / 25.4 = 0.28 pixels/mm, below the minimum, and is refused even
  // though the default resolution is the one chosen.
  const struct {
    const char* what;
    std::vector<DialogStep> steps;
    const char* message;  // null: accepted
  } cases[] = {
      {"no undo", {DialogStep::Type("undoSteps", "0")}, kUndo},
      {"one undo step", {DialogStep::Type("undoSteps", "1")}, nullptr},
      {"tile cache 9", {DialogStep::Type("tileCacheSize", "9")}, kTiles},
      {"tile cache 16385", {DialogStep::Type("tileCacheSize", "16385")}, kTiles},
      {"tile cache 10", {DialogStep::Type("tileCacheSize", "10")}, nullptr},
      {"tile cache 16384", {DialogStep::Type("tileCacheSize", "16384")}, nullptr},
      {"resolution 0.1 with the default chosen",
       {DialogStep::Choose("customResolutionUnitOfMeasure", "pixels/point"),
        DialogStep::Type("customResolution", "0.1"), DialogStep::Press("useDefaultResolution")},
       "Custom display resolution must be between 0.393701 pixels/mm and 47.2441 pixels/mm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // An accepted case writes its values, which would make the check for an absent key fail in a
    // later refused case.
    FreshPreferences();
    const auto messages = Run(c.steps, !c.message);
    if (c.message) {
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_EQ(messages[0], c.message);
      // The key is absent whichever field was refused, so one bad value keeps the others from
      // being stored as well.
      EXPECT_FALSE(Preferences::Default()->Has<unsigned int>("undoHistorySteps"));
    } else {
      EXPECT_TRUE(messages.empty());
      EXPECT_TRUE(Preferences::Default()->Has<double>("customResolution"));  // all ten written
    }
  }
}

TEST_F(PreferencesWindow, TheResolutionMessageNamesItsBoundsInTheStoredUnit) {
  // Set before the window opens: the message follows this stored unit and not the pixels/point
  // chosen in the window. 20 pixels per point is 20 * 72 = 1440 pixels/inch, above the limit of
  // 1200.
  VrmPrefs::SetDefaultUnitOfMeasure(VrmPrefs::kInches);
  const auto messages = Run({DialogStep::Choose("customResolutionUnitOfMeasure", "pixels/point"),
                             DialogStep::Type("customResolution", "20")},
                            false);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Custom display resolution must be between 10 pixels/inch and 1200 pixels/inch");
}

TEST_F(PreferencesWindow, CalibratesTheResolutionFromTheMeasuredBar) {
  // 300 device pixels measured as 100 mm: 1.058333 pixels per point, 3 pixels/mm.
  Run({DialogStep::Type("customResolutionBarLength", "100")}, true);
  EXPECT_EQ(Platform::ShownText(window.closing, "customResolution").Units(), "3");
  EXPECT_NEAR(Stored().customResolution, 300 / 283.46456692913387, 1e-12);
  EXPECT_EQ(heard, "screenResolutionChanged ");

  // An unusable length blanks the resolution field, yet OK still succeeds. The resolution
  // calibrated above stays stored, and as nothing changed, no notification is sent.
  for (const char* length : {"0", "-1", "x"}) {
    SCOPED_TRACE(length);
    Run({DialogStep::Type("customResolutionBarLength", length)}, true);
    EXPECT_EQ(Platform::ShownText(window.closing, "customResolution").Units(), "");
    EXPECT_NEAR(Stored().customResolution, 300 / 283.46456692913387, 1e-12);
    EXPECT_EQ(heard, "");
  }
  // A typed resolution shows the bar's length.
  Run({DialogStep::Type("customResolution", "6")}, true);
  // The calculation runs backwards here: 300 pixels at 6 pixels/mm make a bar of 50 mm.
  EXPECT_EQ(Platform::ShownText(window.closing, "customResolutionBarLength").Units(), "50");
}

TEST_F(PreferencesWindow, SendsOnlyTheNotificationsOfWhatChanged) {
  // The cases build on each other and must keep their order. The third switches to the default
  // resolution, so the fourth can change the custom value without a notification, and the fifth
  // announces the change on switching back.
  const struct {
    const char* what;
    std::vector<DialogStep> steps;
    const char* heard;
  } cases[] = {
      {"nothing", {}, ""},
      {"the unit", {DialogStep::Choose("unitOfMeasure", "inches")}, "redrawAllRulers "},
      {"to the default resolution", {DialogStep::Press("useDefaultResolution")}, "screenResolutionChanged "},
      {"the custom value while the default is used",
       {DialogStep::Press("useCustomResolution"), DialogStep::Choose("customResolutionBarLengthUnitOfMeasure", "points"),
        DialogStep::Type("customResolutionBarLength", "50"),
        DialogStep::Press("useDefaultResolution")},
       ""},
      {"back to the custom resolution", {DialogStep::Press("useCustomResolution")}, "screenResolutionChanged "},
      {"the save options", {DialogStep::Press("saveCompressedBest"), DialogStep::Press("ShowChangesLessOften")}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto messages = Run(c.steps, true);
    // The streamed messages[0] is evaluated only when the check fails, and then the list has an
    // element.
    EXPECT_TRUE(messages.empty()) << messages[0];
    EXPECT_EQ(heard, c.heard);
  }
  // The store now holds the sum of all cases: the inches of the second, the custom resolution of
  // the fifth and the save options of the last.
  const PreferencesData data = Stored();
  EXPECT_EQ(data.unitOfMeasure, unsigned(VrmPrefs::kInches));
  EXPECT_TRUE(data.useCustomResolution);
  EXPECT_FALSE(data.saveCompressedFast);
  EXPECT_FALSE(data.showDrawingFrequently);
}

TEST_F(PreferencesWindow, CancelStoresNothing) {
  // Queued directly because Run would press OK before its Cancel.
  Platform::QueueDialogSteps({DialogStep::Type("undoSteps", "7"), DialogStep::Choose("unitOfMeasure", "points"),
                              DialogStep::Press("saveDoNotEmbedImages"), DialogStep::Cancel()});
  EXPECT_FALSE(Platform::RunPreferences());
  EXPECT_FALSE(Preferences::Default()->IsDirty());
  EXPECT_FALSE(Preferences::Default()->Has<unsigned int>("undoHistorySteps"));
  EXPECT_EQ(Stored().undoSteps, 20u);
}

TEST_F(PreferencesWindow, TheCustomTemporaryFolderIsChosenAtOnce) {
  // Cancelled: the default folder comes back.
  Run({DialogStep::Press("useCustomTemp")}, true);
  EXPECT_FALSE(Stored().useCustomTempFolder);
  EXPECT_TRUE(Control(window.closing, "useDefaultTemp").state);
  EXPECT_FALSE(Control(window.closing, "customTempPath").enabled);
  const auto panels = Platform::TakeShownFolderPanels();
  ASSERT_EQ(panels.size(), 1u);
  EXPECT_EQ(panels[0].request.title.Units(), "Choose Temp Folder");

  // The panel opens as soon as the button is pressed, so its answer has to be waiting before the
  // run starts.
  Platform::QueueFolderPanelAnswer(UTF8String("/var/tmp"));
  Run({DialogStep::Press("useCustomTemp")}, true);
  EXPECT_TRUE(Stored().useCustomTempFolder);
  EXPECT_EQ(Stored().customTempFolderPath.Units(), "/var/tmp");
  EXPECT_TRUE(Control(window.closing, "enableOpenGLHardwareAcceleration").hidden);
}

// A ruler of the document window that keeps its tick ruler's scale.
class KeptRuler : public Platform::IRulerView {
 public:
  KeptRuler() : ruler(Rect2(0, 0, 100, 22)) {}
  void SetFrame(const Platform::ViewRect& frame) override { fFrame = frame; }
  void Draw(cairo_t*, const Platform::ViewRect&) override {}
  void SetCenteringBiasPixels(double) override {}
  void RemoveCenteringBias() override {}
  // Hands the scale on to a real tick ruler, with pixel 0 placed at originPoints. The two
  // arguments change places in the call.
  void SetScale(double unitsPerPixel, double originPoints) override {
    ruler.SetPixelPosition(0, originPoints, unitsPerPixel);
  }
  void SetTickPosition(double) override {}
  Platform::HRulerView ruler;
};

TEST_F(PreferencesWindow, AnOpenWindowsRulersTakeTheNewUnit) {
  WindowTestFixtures::ShownModel document(VrmDocumentUtils::MakeNewDocument(Vector2(500, 400)), UTF8String("Page"),
                                          Vector2(540, 720), Vector2(540, 720), Vector2(0, 0));
  // The document is declared first and so is destroyed after the controller that points to it.
  Platform::MyWindowController controller(&document, [](bool) { return std::make_shared<KeptRuler>(); });
  controller.WindowDidLoad(Vector2(415, 315));
  // A reference to the live ruler, so the check after the run sees its new state. The cast throws
  // if the controller holds another kind of ruler.
  const auto& ruler = dynamic_cast<KeptRuler&>(*controller.HRulerView()).ruler;
  EXPECT_FALSE(ruler.Scale().InInches());
  // Between the two checks only the preferences window runs, so the open window has to pick up the
  // new unit without being told by the test.
  Run({DialogStep::Choose("unitOfMeasure", "inches")}, true);
  EXPECT_TRUE(ruler.Scale().InInches());
}

}  // namespace
