/*
 * Checks screen geometry and text conversion against worked values. The geometry tests install a
 * list of visible screen rectangles, which the placement and conversion functions then read as
 * shared state, so the fixture resets it after each test. Window rectangles have their origin at
 * the bottom left with y running up, while the converted ones have y running down from the primary
 * screen's top. The text tests need no screens and build malformed UTF-8 from hexadecimal.
 */
#include "ScreenGeometry.h"

#include <gtest/gtest.h>

#include <string>

#include "HexBytes.h"
#include "Splash.h"

using Platform::ScreenRect;

namespace {

class ScreenGeometry : public ::testing::Test {
 protected:
  // The screen list outlives a test, and the splash check below relies on the default screen being
  // back in place.
  void TearDown() override { Platform::ResetScreens(); }
  static void OneScreen(const ScreenRect& visible) { Platform::SetScreens({visible}); }
};

void ExpectRect(const Rect2& r, double x0, double y0, double x1, double y1) {
  EXPECT_EQ(r.x0, x0);
  EXPECT_EQ(r.y0, y0);
  EXPECT_EQ(r.x1, x1);
  EXPECT_EQ(r.y1, y1);
}

// The bytes written in hexadecimal.
std::string B(const char* hex) {
  const std::vector<uint8_t> bytes = Hex(hex);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

TEST_F(ScreenGeometry, SplashAndTopLeftConversions) {
  const Platform::SplashOrigin origin = Platform::SplashWindowOrigin(640, 410);  // default 1920 x 1080 screen
  EXPECT_EQ(origin.x, 640);
  EXPECT_EQ(origin.y, 443);

  OneScreen({0, 0, 1440, 877});
  // The top edge is 877 - (200 + 600) = 77 and the bottom edge is 877 - 200 = 677.
  const Rect2 q = Platform::TopLeftBasedScreenRect2FromNSRect({100, 200, 800, 600});
  ExpectRect(q, 100, 77, 900, 677);
  EXPECT_EQ(Platform::NSRectFromTopLeftBasedScreenRect2(q), (ScreenRect{100, 200, 800, 600}));
  // Edges come out whole: 877 - 120.5 = 756.5 gives 757, and 856.5 gives 857.
  ExpectRect(Platform::TopLeftBasedScreenRect2FromNSRect({10.5, 20.5, 100, 100}), 11, 757, 111, 857);
  ExpectRect(Platform::TopLeftBasedScreenRect2FromNSRect({-2.5, 0, 0, 0}), -3, 877, -3, 877);  // halves away from 0
  EXPECT_EQ(Platform::GetMaximizedWindowRect(), (ScreenRect{0, 0, 1440, 877}));

  Platform::SetScreens({std::nullopt});  // no primary screen: the reference line is 0
  ExpectRect(Platform::TopLeftBasedScreenRect2FromNSRect({0, 10, 5, 5}), 0, -15, 5, -10);
  EXPECT_EQ(Platform::GetMaximizedWindowRect(), ScreenRect());
  Platform::SetScreens({});
  // With no screen the width counts as 0, so centring gives (0 - 640) / 2 = -320.
  EXPECT_EQ(Platform::SplashWindowOrigin(640, 410).x, -320);
  EXPECT_FALSE(Platform::IsWindowRectFullyVisible({0, 0, 1, 1}));
}

TEST_F(ScreenGeometry, BestFitAndVisibility) {
  Platform::SetScreens({ScreenRect{0, 0, 1440, 900}, ScreenRect{1440, 0, 1440, 900}});
  struct Case {
    ScreenRect in, out;
  } cases[] = {
      {{1300, 100, 400, 300}, {1440, 100, 400, 300}},  // more of it on the second screen
      {{1240, 100, 400, 300}, {1040, 100, 400, 300}},  // equal areas: the first screen
      {{100, 2000, 400, 300}, {100, 600, 400, 300}},   // above both: the nearer, moved down
      {{5000, -800, 100, 100}, {2780, 0, 100, 100}},   // off every screen: least negative metric
  };
  // The first window has 140 of its columns on the left screen and 260 on the right, so it moves
  // to x = 1440. The second has 200 on each and is pushed back to 1440 - 400 = 1040.
  for (const Case& c : cases) EXPECT_EQ(Platform::BestFitWindowRect(c.in), c.out) << c.in.x << "," << c.in.y;
  EXPECT_TRUE(Platform::IsWindowRectFullyVisible({1440, 0, 1440, 900}));
  EXPECT_FALSE(Platform::IsWindowRectFullyVisible({1300, 100, 400, 300}));  // split across the two

  OneScreen({0, 0, 1440, 877});
  // A window wider than the screen is cut to 1440 and starts at the screen's left edge, whichever
  // side it overhung; its height of 500 fits and stays.
  for (double x : {-100.0, 100.0})
    EXPECT_EQ(Platform::BestFitWindowRect({x, 0, 2000, 500}), (ScreenRect{0, 0, 1440, 500})) << x;
  // These lie 10 apart across and share 5 rows, so the metric is negative, not a product of the
  // two.
  EXPECT_EQ(Platform::CalculateFitMetric(Rect2(0, 0, 10, 10), Rect2(20, 0, 30, 5)), -10 - 5);
  Platform::SetScreens({});
  EXPECT_EQ(Platform::BestFitWindowRect({10, 10, 20, 20}), ScreenRect());
}

TEST(TextConversion, ValidateOneChar) {
  struct Case {
    std::string bytes;
    int length;
  } cases[] = {
      {"A", 1},
      {"", 0},
      {B("C3 A9"), 2},
      {B("E2 82 AC"), 3},
      {B("F0 9F 98 80"), 4},
      {B("C0 AF"), 0},        // overlong
      {B("C1 BF"), 0},        // overlong
      {B("80"), 0},              // stray continuation
      {B("E0 9F 80"), 0},  // overlong three-byte
      {B("E0 A0 80"), 3},
      {B("ED 9F BF"), 3},
      {B("ED A0 80"), 0},  // surrogate
      {B("EE 80 80"), 3},
      {B("F0 8F 80 80"), 0},
      {B("F3 BF BF BF"), 4},
      {B("F4 8F BF BF"), 4},
      {B("F4 90 80 80"), 0},  // above U+10FFFF
      {B("F5 80 80 80"), 0},
      {B("E2 82"), 0},              // truncated by the NUL
      {B("F0 9F 98"), 0},
      {B("C3 41"), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Platform::UTF8ValidateOneChar(c.bytes.c_str()), c.length) << c.bytes;
  EXPECT_EQ(Platform::UTF8ValidateOneChar(nullptr), 0);
}

TEST(TextConversion, MalformedBytesBecomeMarkers) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {B("43 61 66 E9"), "Caf<E9>"},
      {"x" + B("E2 82"), "x<E2><82>"},
      {"a" + B("80") + "b", "a<80>b"},
      {"Caf" + B("C3 A9"), "Caf" + B("C3 A9")},
      {B("E9 C3 A9"), "<E9>" + B("C3 A9")},
      {"", ""},
  };
  // A bad lead byte is marked alone and reading resumes at the next byte, so in E9 C3 A9 the valid
  // pair after E9 survives.
  for (const Case& c : cases) EXPECT_EQ(Platform::UTF8StringToNSString(UTF8String(c.in)).Units(), c.out) << c.out;
  // The explicit length keeps the NUL and the byte after it in the input; the result ends at the
  // NUL, with no marker for E9.
  EXPECT_EQ(Platform::UTF8StringToNSString(UTF8String(std::string("ok\0\xE9", 4))).Units(), "ok");
}
