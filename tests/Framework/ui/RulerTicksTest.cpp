/*
 * Checks how a ruler scale converts between pixels and ruler units, and how a stretch of ruler is
 * laid out as labels, ticks and a baseline. The tests build a scale from unit, points per pixel
 * and scroll position, let the code choose the step between majors, and compare the result with
 * tables of expected values. Further cases cover the centring offset, the label wording and scales
 * that give no usable number.
 */
#include "RulerTicks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Preferences.h"

namespace {

using CoreUI::LayOutRuler;
using CoreUI::RulerLayout;
using CoreUI::RulerScale;
using CoreUI::RulerStep;

// perPixel is in points and position is the scroll in pixels: ruler zero lands at pixel -position.
RulerScale Scale(unsigned unit, double perPixel, double position = 0) {
  RulerScale s;
  s.SetPixelPosition(0, position, perPixel, unit);
  return s;
}

std::vector<std::string> Texts(const RulerLayout& layout) {
  std::vector<std::string> texts;
  for (const auto& label : layout.labels) texts.push_back(label.text);
  return texts;
}

TEST(RulerTicks, StepsSubdivisionsAndLabels) {
  const struct {
    const char* name;
    unsigned unit;
    double perPixel, from, to;
    // The step is in ruler units: 0.25 in at 1/8 point a pixel is 18 points or 144 pixels, the
    // same spacing as 2 in at one point a pixel.
    double step, denominator;
    int decimals;
    size_t parts;
    size_t gradedPart;  // the longest tick between majors
    double gradedLength;
    std::vector<std::string> labels;
  } rows[] = {
      {"mm at zoom 1", VrmPrefs::kMillimeters, 1, 0, 150, 25, 1, 0, 10, 5, 9, {"0", "25", "50"}},
      {"cm at zoom 1", VrmPrefs::kCentimeters, 1, 0, 290, 2.5, 1, 0, 10, 5, 9, {"0", "2.5", "5", "7.5", "10"}},
      {"points at zoom 1", VrmPrefs::kPoints, 1, 0, 250, 100, 1, 0, 20, 10, 11, {"0", "100", "200"}},
      {"inches at zoom 1", VrmPrefs::kInches, 1, 0, 300, 2, 1, 0, 16, 8, 8, {"0", "2", "4"}},
      {"inches at zoom 8", VrmPrefs::kInches, 1.0 / 8, 0, 725, 0.25, 4, 0, 16, 8, 8,
       {"0", "1/4", "1/2", "3/4", "1", "1+1/4"}},
      {"cm at zoom 10", VrmPrefs::kCentimeters, 0.1, 0, 290, 0.25, 1, 1, 10, 5, 9,
       {"0.0", "0.25", "0.5", "0.75", "1.0"}},
      {"mm left of zero", VrmPrefs::kMillimeters, 1, -80, 0, 25, 1, 0, 10, 5, 9, {"50", "25", "0"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const RulerScale scale = Scale(row.unit, row.perPixel);
    const RulerStep step = CoreUI::ChooseRulerStep(scale);
    EXPECT_DOUBLE_EQ(step.step, row.step);
    EXPECT_EQ(step.denominator, row.denominator);
    // Inch labels are fractions taken from the denominator, so decimals are compared for the other
    // units alone.
    if (row.unit != VrmPrefs::kInches) {
      EXPECT_EQ(step.decimals, row.decimals);
    }
    ASSERT_EQ(step.parts.size(), row.parts);

    // The layout starts at the major at or before the range: from pixel -80 the first is -50 mm,
    // at pixel -141.7. Labels drop the sign.
    const RulerLayout layout = LayOutRuler(scale, row.from, row.to);
    EXPECT_EQ(Texts(layout), row.labels);
    // The last label's group of ticks is complete even where it passes the end: mm at zoom 1 gives
    // 3 x 10 ticks, though the range stops at pixel 150 and 50 mm already lies at 141.7.
    ASSERT_EQ(layout.ticks.size(), row.labels.size() * row.parts);
    // Each major starts a full-height tick under its label; the graded tick lies mid-step.
    const RulerLayout::Tick& major = layout.ticks[row.parts];
    EXPECT_EQ(major.from, 0);
    EXPECT_EQ(major.to, 21);
    EXPECT_NEAR(major.along, layout.labels[1].along, 1e-9);
    const RulerLayout::Tick& graded = layout.ticks[row.gradedPart];
    EXPECT_EQ(graded.to - graded.from, row.gradedLength);
    EXPECT_NEAR(graded.along - layout.ticks[0].along, (major.along - layout.ticks[0].along) / 2, 1e-9);
    EXPECT_EQ(layout.baselineFrom, row.from);
    EXPECT_EQ(layout.baselineTo, row.to);
  }
}

TEST(RulerTicks, MappingOfTheFirstCase) {
  // One point a pixel in millimetres: 25 mm lie 70.87 pixels on, at most 72, so ten parts.
  const RulerScale scale = Scale(VrmPrefs::kMillimeters, 1, 10);
  // 2.8346 is 72 / 25.4, the points in a millimetre; the scroll of 10 pixels is then taken off.
  EXPECT_NEAR(scale.RulerToPixel(25), 25 * 2.834645669291339 - 10, 1e-9);
  EXPECT_NEAR(scale.PixelToRuler(scale.RulerToPixel(7.5)), 7.5, 1e-12);
  EXPECT_FALSE(scale.InInches());
  EXPECT_TRUE(Scale(VrmPrefs::kInches, 1).InInches());
  // Before any scale: one ruler unit a pixel.
  EXPECT_EQ(RulerScale().RulerToPixel(12), 12);
}

TEST(RulerTicks, CenteringBiasFollowsTheDocument) {
  RulerScale scale = Scale(VrmPrefs::kMillimeters, 1);
  scale.SetCenteringBiasPixels(100);
  EXPECT_NEAR(scale.RulerToPixel(0), 100, 1e-9);
  EXPECT_NEAR(scale.PixelToRuler(100), 0, 1e-9);
  // With zero at pixel 100, pixel 0 is -35.3 mm, so labels start at -50. They end at 25, which
  // lies at pixel 170.9, as 50 would lie at 241.7.
  const RulerLayout layout = LayOutRuler(scale, 0, 200);
  ASSERT_EQ(Texts(layout), (std::vector<std::string>{"50", "25", "0", "25"}));
  EXPECT_NEAR(layout.labels[2].along, 100, 1e-9);

  // A new position keeps the bias: 100 - 50 gives 50 here, and 100 + 50 gives 150 below.
  scale.SetPixelPosition(0, 50, 1, VrmPrefs::kMillimeters);  // scrolled right by 50 pixels
  EXPECT_NEAR(scale.RulerToPixel(0), 50, 1e-9);
  scale.SetPixelPosition(0, -50, 1, VrmPrefs::kMillimeters);  // and back past the start
  EXPECT_NEAR(scale.RulerToPixel(0), 150, 1e-9);
  scale.RemoveCenteringBias();
  EXPECT_NEAR(scale.RulerToPixel(0), 50, 1e-9);
  EXPECT_EQ(scale.CenteringBias(), 0);
}

TEST(RulerTicks, LabelTexts) {
  RulerStep decimal, eighths, whole;
  // decimals is a minimum: 0 becomes 0.0, while 0.25 keeps both of its digits.
  decimal.decimals = 1;
  // Fractions are reduced and whole parts split off: 1.375 is 11/8, written 1+3/8, and 0.5 is 4/8,
  // written 1/2. With the default denominator, inches round to whole numbers, halves away from
  // zero.
  eighths.denominator = 8;
  const struct {
    double v;
    const RulerStep& step;
    bool inches;
    const char* text;
  } rows[] = {
      {0, decimal, false, "0.0"},     {0.25, decimal, false, "0.25"}, {-0.25, decimal, false, "0.25"},
      {-25, whole, false, "25"},      {2.5, whole, false, "2.5"},     {1.375, eighths, true, "1+3/8"},
      {0.5, eighths, true, "1/2"},    {-0.75, eighths, true, "3/4"},  {3, eighths, true, "3"},
      {0, eighths, true, "0"},        {2.5, whole, true, "3"},        {-2.5, whole, true, "3"},
  };
  for (const auto& row : rows)
    EXPECT_EQ(CoreUI::RulerLabel(row.v, row.step, row.inches), row.text) << row.v << (row.inches ? " in" : "");
}

// Scales that give no number, majors closer than a pixel, or a position so far out that
// the matrices lose the per-pixel length: each lays out in bounded time, and without a
// number nothing but the baseline.
TEST(RulerTicks, ScalesWithoutANumberOrTooFine) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* name;
    unsigned unit;
    double perPixel, position;
    int ticks;  // 0 none, 1 some, -1 either
  } rows[] = {
      {"zero per pixel", VrmPrefs::kMillimeters, 0, 0, 0},
      {"zero per pixel, inches", VrmPrefs::kInches, 0, 0, 0},
      {"NaN per pixel", VrmPrefs::kPoints, nan, 0, 0},
      {"NaN position, inches", VrmPrefs::kInches, 1, nan, 0},
      {"infinite per pixel", VrmPrefs::kMillimeters, inf, 0, 0},
      {"past the largest inch step", VrmPrefs::kInches, 1e30, 0, 1},
      {"per pixel lost in the position", VrmPrefs::kMillimeters, 1, 1e22, -1},
      {"per pixel lost in the position, inches", VrmPrefs::kInches, 1, -1e22, -1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const RulerLayout layout = LayOutRuler(Scale(row.unit, row.perPixel, row.position), 0, 1000);
    EXPECT_EQ(layout.baselineFrom, 0);
    EXPECT_EQ(layout.baselineTo, 1000);
    // Rows with -1 may draw ticks or not; they are held to the baseline and the label limit.
    if (row.ticks >= 0) {
      EXPECT_EQ(!layout.ticks.empty(), row.ticks == 1);
    }
    // Majors at least a pixel apart put at most 1001 labels on pixels 0 to 1000, and one more may
    // lie before the start.
    EXPECT_LE(layout.labels.size(), 1002u);
    if (row.ticks == 0) {
      EXPECT_TRUE(layout.labels.empty());
    }
  }
}

}  // namespace
