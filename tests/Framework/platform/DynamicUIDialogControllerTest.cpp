// The run-time dialog builder's layout, as the headless window records it: a dynamic
// view 460 x 200 points in a 500 x 280 window, labels 17 points high and 7 points a
// character (plus 4), text fields 22 high.
#include <gtest/gtest.h>

#include "DynamicUI.h"
#include "HeadlessFixture.h"

namespace {

using namespace DynamicUI;

class DynamicUILayout : public HeadlessUI {
 protected:
  static Platform::ShownWindow RunOnce(const std::shared_ptr<Dialog>& dialog) {
    Platform::QueueDialogSteps({Platform::DialogStep::Cancel()});
    EXPECT_FALSE(RunDialog(dialog));
    auto windows = Platform::TakeShownWindows();
    EXPECT_EQ(windows.size(), 1u);
    return windows.empty() ? Platform::ShownWindow() : windows[0];
  }
  static const Platform::ShownControl* Outlet(const Platform::ShownWindow& window, const char* outlet) {
    for (const auto& c : window.controls)
      if (c.outlet.Units() == outlet) return &c;
    return nullptr;
  }
  static std::shared_ptr<TextControl> Text(Dialog& dialog, const char* title, bool editable) {
    auto text = std::make_shared<TextControl>(editable);
    text->SetTitle(UTF8String(title));
    text->SetText(UTF8String("text"));
    dialog.AddControl(text);
    return text;
  }
};

TEST_F(DynamicUILayout, TheViewAndTheWindowFitTheRows) {
  const struct {
    const char* what;
    int editableRows;
    double viewHeight, windowHeight;
  } cases[] = {
      {"no controls", 0, 0, 80},
      {"two rows", 2, 60, 140},        // 2 x (22 + 8)
      {"overflow grows", 10, 300, 380},  // 10 rows need 300 of the 200
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto dialog = std::make_shared<Dialog>();
    dialog->SetTitle(UTF8String("Rows"));
    for (int i = 0; i < c.editableRows; ++i) Text(*dialog, ("Row " + std::to_string(i)).c_str(), true);
    const auto window = RunOnce(dialog);
    EXPECT_EQ(window.nibName.Units(), "DynamicUIDialog");
    EXPECT_EQ(window.title.Units(), "Rows");
    ASSERT_TRUE(Outlet(window, "dynamicView"));
    EXPECT_EQ(Outlet(window, "dynamicView")->frame.height, c.viewHeight);
    EXPECT_EQ(window.frame.height, c.windowHeight);
    if (c.editableRows > 0) {
      // The first row's field and label sit at the top of the shrunk or grown view.
      const auto* field = Outlet(window, "Row 0");
      ASSERT_TRUE(field);
      EXPECT_EQ(field->frame.x, 234);
      EXPECT_EQ(field->frame.width, 214);
      EXPECT_EQ(field->frame.y, c.viewHeight - 22);
    }
  }
}

TEST_F(DynamicUILayout, LabelsAndReadOnlyTexts) {
  auto dialog = std::make_shared<Dialog>();
  Text(*dialog, "Name", true);
  Text(*dialog, "Note", false);
  const auto window = RunOnce(dialog);
  // Labels end 4 points left of the split, 2 below their row's top.
  std::vector<Platform::ShownControl> labels;
  for (const auto& c : window.controls)
    if (c.kind == CoreUI::WindowControlKind::kStaticText && c.outlet.Units().empty()) labels.push_back(c);
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(labels[0].text.Units(), "Name:");
  EXPECT_EQ(labels[0].frame.x, 230 - 4 - (5 * 7 + 4));
  const double viewHeight = 22 + 8 + 17 + 8;
  EXPECT_EQ(Outlet(window, "dynamicView")->frame.height, viewHeight);
  EXPECT_EQ(labels[0].frame.y, viewHeight - 17 - 2);
  const auto* note = Outlet(window, "Note");
  ASSERT_TRUE(note);
  EXPECT_EQ(note->kind, CoreUI::WindowControlKind::kStaticText);
  EXPECT_EQ(note->frame.x, 0);
  EXPECT_EQ(note->frame.width, 430);
  EXPECT_EQ(note->frame.y, viewHeight - 30 - 17);
}

TEST_F(DynamicUILayout, TheTestDialogRunsWithOneControlOfEachKind) {
  TestDialog();  // unscripted: OK with the values as shown
  const auto dialogs = Platform::TakeShownDialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].title.Units(), "Test Dialog");
  ASSERT_EQ(dialogs[0].rows.size(), 4u);
  EXPECT_EQ(dialogs[0].rows[0].text.Units(), "Initial Contents");
  EXPECT_EQ(dialogs[0].rows[1].text.Units(), "choice 1 of 3");
  EXPECT_TRUE(dialogs[0].confirmed);
}

}  // namespace
