// The cropping preview view over a fake preview: what it draws, where the mouse lands
// and how it polls.
#include "RangeStateView.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "HeadlessFixture.h"
#include "Framework/platform/PreviewFakes.h"
#include "UserPathSpec.h"

namespace {

using Platform::RangeStateView;

struct ModeCalls : Platform::RangeStateViewCallbacks {
  void CropModeChanged(int mode) override { modes.push_back(mode); }
  std::vector<int> modes;
};

class RangeStateViewTest : public HeadlessUI {
 protected:
  // Arms the view and waits for its first preview.
  void Ready(RangeStateView& view) {
    view.SetFactory(std::make_shared<PreviewFactory>(script), nullptr, &calls);
    view.UpdateWithPath(std::make_shared<GlobalUserPathSpec>(), 0);
    ASSERT_TRUE(view.ScriptedGesture("wait"));
    ASSERT_TRUE(view.Helper().HasPixels());
  }
  // The picture's pixel, as cairo keeps it.
  static uint32_t PictureAt(const RangeStateView& view, int x, int y) {
    cairo_surface_t* s = view.Picture();
    uint32_t pixel;
    std::memcpy(&pixel, cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s) + 4 * x, 4);
    return pixel;
  }
  // A palette entry (bytes R, G, B, A) as an opaque cairo pixel.
  static uint32_t Opaque(uint32_t entry) {
    unsigned char b[4];
    std::memcpy(b, &entry, 4);
    EXPECT_EQ(b[3], 255);
    return 0xFF000000u | uint32_t(b[0]) << 16 | uint32_t(b[1]) << 8 | b[2];
  }

  PreviewScript script;
  ModeCalls calls;
};

TEST_F(RangeStateViewTest, WorkingThenThePreviewFirstRowAtTheTop) {
  RangeStateView view(10, 8);  // the preview is 8 pixels, centred one column in
  EXPECT_EQ(view.PixelsWide(), 8u);
  script.code = [](unsigned, unsigned y) { return y == 0 ? 2 : 1; };
  script.hold = true;
  view.SetFactory(std::make_shared<PreviewFactory>(script), nullptr, &calls);
  view.UpdateWithPath(std::make_shared<GlobalUserPathSpec>(), 0);
  view.DrawRect();
  EXPECT_EQ(view.ShownText(), "Working...");
  script.hold = false;
  ASSERT_TRUE(view.ScriptedGesture("wait"));
  EXPECT_EQ(view.ShownText(), "");  // the poll redrew it
  // The helper's own rows, first row first: row r is drawn r rows from the top.
  std::vector<uint32_t> rows(64);
  view.Helper().GetPlatformPixels(rows.data(), 32);
  EXPECT_NE(rows[0], rows[7 * 8]);
  for (int r : {0, 7})
    for (int c : {0, 7}) EXPECT_EQ(PictureAt(view, 1 + c, r), Opaque(rows[8 * r + c])) << r << " " << c;
  EXPECT_EQ(PictureAt(view, 0, 0), 0u);  // outside the square: clear
  EXPECT_EQ(view.Describe().rfind("preview mode 0", 0), 0u);

  // Nothing can be previewed: "Out of bounds".
  view.UpdateWithPath(nullptr, 0);
  ASSERT_TRUE(view.ScriptedGesture("wait"));
  view.DrawRect();
  EXPECT_EQ(view.ShownText(), "Out of bounds");
}

TEST_F(RangeStateViewTest, TheMouseReachesTheHelperRowForRowAndStaysOnThePreview) {
  RangeStateView view(8, 8);
  Ready(view);
  // A press with no cropping starts an arbitrary rectangle and tells the owner once.
  view.MouseDown(3.7, 5.2);
  view.MouseDragged(6, 7);
  view.MouseUp();
  EXPECT_EQ(calls.modes, std::vector<int>{1});
  Rect2 r = view.Helper().GetCropRect();
  EXPECT_EQ(r.x0, 3);
  EXPECT_EQ(r.x1, 6);
  EXPECT_EQ(r.y0, 7);
  EXPECT_EQ(r.y1, 5);

  // Dragged off the view: held on the last column and row, not wrapped round.
  view.MouseDown(2, 2);
  view.MouseDragged(-40, 500);
  r = view.Helper().GetCropRect();
  EXPECT_EQ(r.x0, 0);
  EXPECT_EQ(r.x1, 2);
  EXPECT_EQ(r.y0, 7);
  EXPECT_EQ(r.y1, 2);
  EXPECT_EQ(calls.modes.size(), 1u);
}

TEST_F(RangeStateViewTest, OnePollTimerThatRunsUnderModalWindowsUntilGoodbye) {
  RangeStateView view(8, 8);
  Ready(view);
  view.SetFactory(std::make_shared<PreviewFactory>(script), nullptr, &calls);  // armed twice
  const bool was = Platform::SetModalWindowUp(true);
  const unsigned before = view.Polls();
  Platform::RunMainLoopFor(0.2);
  const unsigned polls = view.Polls() - before;
  EXPECT_GE(polls, 1u);
  EXPECT_LE(polls, 11u);  // 0.2 s at one poll each 0.02 s
  view.GoodbyeTimer();
  EXPECT_FALSE(view.TimerRunning());
  const unsigned stopped = view.Polls();
  Platform::RunMainLoopFor(0.1);
  EXPECT_EQ(view.Polls(), stopped);
  Platform::SetModalWindowUp(was);
}

}  // namespace
