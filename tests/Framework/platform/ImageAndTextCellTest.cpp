// The outline cell's geometry with and without an image, and the class icons drawn
// at build time.
#include <gtest/gtest.h>

#include <memory>

#include "ImageAndTextCell.h"
#include "Platform.h"
#include "dialogs/ProjectionsOutlineViewManager.h"

namespace {

using CoreUI::ControlFrame;
using Platform::ImageAndTextCell;
using Platform::NamedImage;

// EXPECT and not ASSERT, so one wrong coordinate still lets the other three be reported.
void ExpectFrame(const ControlFrame& f, double x, double y, double width, double height) {
  EXPECT_DOUBLE_EQ(f.x, x);
  EXPECT_DOUBLE_EQ(f.y, y);
  EXPECT_DOUBLE_EQ(f.width, width);
  EXPECT_DOUBLE_EQ(f.height, height);
}

std::shared_ptr<const NamedImage> Image(double width, double height) {
  auto image = std::make_shared<NamedImage>();
  image->name = "test.png";
  image->width = width;
  image->height = height;
  return image;
}

TEST(ImageAndTextCell, WithoutAnImageTheTextIsIndentedByTheGap) {
  ImageAndTextCell cell;
  cell.SetStringValue(UTF8String("Conic"));
  const ControlFrame frame{10, 20, 100, 16};
  // With no image the frame is zero throughout, not an empty rectangle at the cell's own origin.
  ExpectFrame(cell.ImageFrameForCellFrame(frame), 0, 0, 0, 0);
  // Only the left edge moves: x is 10 + 3 = 13 and the width 100 - 3 = 97, so the right edge stays
  // at 110.
  ExpectFrame(cell.EditFrame(frame), 13, 20, 97, 16);
  ExpectFrame(cell.SelectFrame(frame), 13, 20, 97, 16);
  const auto drawing = cell.DrawWithFrame(frame);
  EXPECT_FALSE(drawing.drewImage);
  ExpectFrame(drawing.text, 10, 20, 100, 16);  // drawn in the whole frame
  EXPECT_DOUBLE_EQ(cell.CellSize().width, Platform::FittedTextWidth(UTF8String("Conic")) + 3);
}

TEST(ImageAndTextCell, ImageGeometry) {
  ImageAndTextCell cell;
  cell.SetStringValue(UTF8String("Conic"));
  cell.SetImage(Image(12, 20));  // taller than the row: a negative offset, not scaled
  cell.SetDrawsBackground(true);
  const ControlFrame frame{10, 20, 100, 16};
  // The image is centred on the row after the gap of 3: (16 - 20) / 2 = -2, so y is 20 - 2 = 18
  // and it sticks out by 2 above and below.
  ExpectFrame(cell.ImageFrameForCellFrame(frame), 13, 18, 12, 20);
  ExpectFrame(cell.EditFrame(frame), 25, 20, 85, 16);
  const auto drawing = cell.DrawWithFrame(frame);
  ASSERT_TRUE(drawing.drewImage);
  ExpectFrame(drawing.image, 13, 18, 12, 20);
  ASSERT_TRUE(drawing.filledBackground);
  // The fill covers the gap and the image's width, 3 + 12 = 15, at the height of the row and not
  // of the taller image; the text begins where it ends.
  ExpectFrame(drawing.background, 10, 20, 15, 16);
  ExpectFrame(drawing.text, 25, 20, 85, 16);
  EXPECT_DOUBLE_EQ(cell.CellSize().width, Platform::FittedTextWidth(UTF8String("Conic")) + 15);
  // An odd difference rounds up: ceil(1.5) = 2.
  cell.SetImage(Image(12, 13));
  ExpectFrame(cell.ImageFrameForCellFrame(frame), 13, 22, 12, 13);
}

TEST(ImageAndTextCell, CopySharesTheImage) {
  auto original = std::make_unique<ImageAndTextCell>();
  original->SetImage(Image(16, 16));
  const ImageAndTextCell copy(*original);
  // The original goes first, so the image can live on only through the copy's own share of it.
  original.reset();
  ASSERT_TRUE(copy.Image());
  EXPECT_EQ(copy.Image()->width, 16);
}

TEST(ImageAndTextCell, ClassIconsAreDrawnAtBuildTime) {
  for (const char* name : Platform::ProjectionsOutlineViewManager::kClassIcons) {
    const auto icon = Platform::ImageNamed(UTF8String(name));
    // ASSERT, since the next lines read through the pointer.
    ASSERT_TRUE(icon) << name;
    EXPECT_EQ(icon->width, 16);
    EXPECT_EQ(icon->height, 16);
  }
  EXPECT_FALSE(Platform::ImageNamed(UTF8String("NoSuchTree.png")));
}

}  // namespace
