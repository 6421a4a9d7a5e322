/*
 * Checks that a builder turns a set of rectangles and a matrix into a DrawContext with matching
 * pixel-space values. The fixture replaces the global monitor scale with 2.0 and resets the
 * services after each test. Five() supplies the required parts, and tests either build from it
 * directly or add the visible rectangles, which are accepted only as a pair. The remaining tests
 * expect std::invalid_argument for an incomplete set and for a part given twice.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "DrawContext.h"
#include "FrameworkServices.h"

namespace {

// The small rectangles share no number, so a value that ends up in the wrong field shows in the
// comparison.
const Rect2 kDoc(0, 0, 600, 800), kView(10, 20, 610, 820), kNeedDoc(1, 2, 3, 4), kNeedView(5, 6, 7, 8),
    kVisDoc(9, 10, 11, 12), kVisView(13, 14, 15, 16);
const GraphicsMatrix kMatrix(1, 2, 3, 4, 5, 6);

class DrawContextTest : public ::testing::Test {
 protected:
  // The services object is shared by the whole process, so TearDown must undo this or the stub
  // would leak into later tests.
  void SetUp() override { FrameworkServices::Get().primaryMonitorDPIScaling = [] { return 2.0; }; }
  void TearDown() override { FrameworkServices::Reset(); }

  static DrawContextBuilder Five() {
    DrawContextBuilder b;
    b.WithDocumentSpace(kDoc)
        .WithViewSpace(kView)
        .WithViewRectNeedingDrawnDocumentSpace(kNeedDoc)
        .WithViewRectNeedingDrawnViewSpace(kNeedView)
        .WithDocumentToViewMatrix(kMatrix);
    return b;
  }
};

}  // namespace

// With the visible pair present the scale comes from the monitor. Pixel values are the view values
// times 2, and the matrix is scaled in all six elements, its translation (5, 6) becoming (10, 12).
TEST_F(DrawContextTest, SevenPartsTakeTheScreenScale) {
  const DrawContext c = Five().WithViewVisibleDocumentSpace(kVisDoc).WithViewVisibleViewSpace(kVisView).Build();
  EXPECT_TRUE(c.fHasVisible);
  EXPECT_EQ(2.0, c.fScale);
  EXPECT_EQ(Rect2(2, 4, 6, 8), c.ScaleRect(Rect2(1, 2, 3, 4)));
  EXPECT_EQ(Rect2(0, 0, 1200, 1600), c.fDocumentSpaceScaled);
  EXPECT_EQ(Rect2(10, 12, 14, 16), c.fViewRectNeedingDrawnPixels);
  EXPECT_EQ(kNeedDoc, c.fViewRectNeedingDrawnDocumentSpace);
  EXPECT_EQ(GraphicsMatrix(2, 4, 6, 8, 10, 12), c.fDocumentToPixelsMatrix);
  EXPECT_EQ(kMatrix, c.fDocumentToViewMatrix);
  EXPECT_EQ(kVisDoc, c.fViewVisibleDocumentSpace);
  EXPECT_EQ(Rect2(26, 28, 30, 32), c.fViewVisibleViewSpaceScaled);
}

// The stub still reports 2.0 here, so a scale of 1 shows that the monitor value is not applied
// without the visible pair. Pixel values then equal the unscaled ones.
TEST_F(DrawContextTest, FivePartsGiveScaleOneAndNoVisibleRectangles) {
  const DrawContext c = Five().Build();
  EXPECT_FALSE(c.fHasVisible);
  EXPECT_EQ(1.0, c.fScale);
  EXPECT_EQ(kDoc, c.fDocumentSpaceScaled);
  EXPECT_EQ(kNeedView, c.fViewRectNeedingDrawnPixels);
  EXPECT_EQ(kMatrix, c.fDocumentToPixelsMatrix);
  const Rect2 zero(0, 0, 0, 0);
  EXPECT_EQ(zero, c.fViewVisibleDocumentSpace);
  EXPECT_EQ(zero, c.fViewVisibleViewSpace);
  EXPECT_EQ(zero, c.fViewVisibleViewSpaceScaled);
}

TEST_F(DrawContextTest, IncompleteSetsAreRefused) {
  const std::string incomplete = "Not a complete DrawContext specification";
  // A Build that succeeds gives an empty string, which fails the comparison; an exception of
  // another type leaves the helper and fails the test.
  auto message = [](const DrawContextBuilder& b) {
    try {
      b.Build();
    } catch (const std::invalid_argument& e) {
      return std::string(e.what());
    }
    return std::string();
  };
  EXPECT_EQ(incomplete, message(Five().WithViewVisibleDocumentSpace(kVisDoc)));
  EXPECT_EQ(incomplete, message(Five().WithViewVisibleViewSpace(kVisView)));
  EXPECT_EQ(incomplete, message(DrawContextBuilder().WithDocumentSpace(kDoc)));
  // Four of the five required parts, with just the matrix left out.
  DrawContextBuilder noMatrix;
  noMatrix.WithDocumentSpace(kDoc).WithViewSpace(kView).WithViewRectNeedingDrawnDocumentSpace(kNeedDoc)
      .WithViewRectNeedingDrawnViewSpace(kNeedView);
  EXPECT_EQ(incomplete, message(noMatrix));
}

// The second call passes the same value as the first and is still refused, so the check is on
// being set, not on a change. Messages are compared exactly, including the f prefix that one of
// them carries.
TEST_F(DrawContextTest, EachPartIsSetOnce) {
  struct Case {
    void (*set)(DrawContextBuilder&);
    const char* message;
  };
  const Case cases[] = {
      {[](DrawContextBuilder& b) { b.WithDocumentSpace(kDoc); }, "Setting documentSpace twice in DrawContext"},
      {[](DrawContextBuilder& b) { b.WithViewSpace(kView); }, "Setting viewSpace twice in DrawContext"},
      {[](DrawContextBuilder& b) { b.WithViewRectNeedingDrawnDocumentSpace(kNeedDoc); },
       "Setting fViewRectNeedingDrawnDocumentSpace twice in DrawContext"},
      {[](DrawContextBuilder& b) { b.WithViewRectNeedingDrawnViewSpace(kNeedView); },
       "Setting viewRectNeedingDrawnViewSpace twice in DrawContext"},
      {[](DrawContextBuilder& b) { b.WithViewVisibleDocumentSpace(kVisDoc); },
       "Setting viewVisibleDocumentSpace twice in DrawContext"},
      {[](DrawContextBuilder& b) { b.WithViewVisibleViewSpace(kVisView); },
       "Setting viewVisibleViewSpace twice in DrawContext"},
      {[](DrawContextBuilder& b) { b.WithDocumentToViewMatrix(kMatrix); },
       "Setting documentToViewMatrix twice in DrawContext"},
  };
  for (const Case& c : cases) {
    DrawContextBuilder b;
    // Outside the try block, so an exception from the first call fails the test instead of passing
    // for the expected one.
    c.set(b);
    try {
      c.set(b);
      ADD_FAILURE() << c.message;
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(c.message, e.what());
    }
  }
}
