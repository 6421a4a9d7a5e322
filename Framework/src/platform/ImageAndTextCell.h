#pragma once
// The data cell of the dialogs' outlines: a text cell that shows an optional small
// image left of its text, 3 points from the cell's left edge. The cell is geometry
// over the headless text metrics; images are named pictures with a size.
#include <memory>

#include "DialogFrame.h"
#include "UTFString.h"

namespace Platform {

// A picture of the program's resources by its file name.
struct NamedImage {
  UTF8String name;
  double width = 0, height = 0;
};
// The PNG of that name in the resource folder (share/Orvelstrande); null when it is
// missing or is no PNG.
std::shared_ptr<const NamedImage> ImageNamed(const UTF8String& name);

// What one drawing of the cell does: the background filled in the image's area (when
// the cell draws its background), the image at its own size, the text in what remains.
struct CellDrawing {
  bool filledBackground = false;
  CoreUI::ControlFrame background;
  bool drewImage = false;
  CoreUI::ControlFrame image;
  CoreUI::ControlFrame text;
};

class ImageAndTextCell {
 public:
  static constexpr double kGap = 3;

  // A copy shares the image.
  ImageAndTextCell() = default;
  ImageAndTextCell(const ImageAndTextCell&) = default;
  ImageAndTextCell& operator=(const ImageAndTextCell&) = default;

  void SetStringValue(const UTF8String& text) { fText = text; }
  const UTF8String& StringValue() const { return fText; }
  void SetImage(std::shared_ptr<const NamedImage> image) { fImage = std::move(image); }
  const std::shared_ptr<const NamedImage>& Image() const { return fImage; }
  void SetDrawsBackground(bool draws) { fDrawsBackground = draws; }

  // The image's place in a cell of that frame; the zero rectangle without an image.
  CoreUI::ControlFrame ImageFrameForCellFrame(const CoreUI::ControlFrame& cell) const;
  // Where the editor and the selection go: the cell less the image's area.
  CoreUI::ControlFrame EditFrame(const CoreUI::ControlFrame& cell) const { return TextArea(cell); }
  CoreUI::ControlFrame SelectFrame(const CoreUI::ControlFrame& cell) const { return TextArea(cell); }
  CellDrawing DrawWithFrame(const CoreUI::ControlFrame& cell) const;
  // The text's size with room for the image and the gap.
  CoreUI::ControlFrame CellSize() const;

 private:
  // 3 points plus the image's width.
  double ImageAreaWidth() const { return kGap + (fImage ? fImage->width : 0); }
  CoreUI::ControlFrame TextArea(const CoreUI::ControlFrame& cell) const;

  UTF8String fText;
  std::shared_ptr<const NamedImage> fImage;
  bool fDrawsBackground = false;
};

}  // namespace Platform
