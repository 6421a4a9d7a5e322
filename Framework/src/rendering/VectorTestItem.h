#pragma once
// A test page item that shows vector artwork rasterised on a renderer thread: the paths
// of a small Illustrator subset, or any display list. Class "VectorTestItem".
#include <memory>

#include "GraphicsMatrix.h"
#include "TextPageItemBase.h"
#include "VectorTestItemChurn.h"

typedef BoxedImageItemSnapshot<VectorTestItemChurn> VectorTestItemSnapshot;

// Stored as version 0x03000000, the origin, width and height, a char that is 1 when an
// edition follows, and the edition.
class VectorTestItem : public BoxedImageItem<VectorTestItemChurn> {
 public:
  // 60 x 60 points at (10, 10), no edition.
  VectorTestItem();

  // Reads an Illustrator file into a new display list, asks for a resolution in the
  // dialog "Rasterization Options" (the text of "Resolution (DPI)" is read whichever
  // button closes it; 300 when it is no number) and calls SetData. Inside an open
  // transaction; the parser's errors leave the item unchanged.
  void SetAIFile(const UTFString<UTF8StringTraits>& path);
  // Shows list, whose artwork occupies bounds, one pixel per unit of the bounds: the
  // item's size becomes the bounds' absolute width and height, and a new edition
  // (number 0) becomes current. The resolution is not used. Inside an open transaction;
  // bounds that give no usable image (ArtworkPixelSize) throw kArtworkSizeError and a
  // missing list std::invalid_argument, before anything changes.
  void SetData(std::shared_ptr<DisplayList> list, Rect2 bounds, double resolution);
  // No text.
  UTF8String GetInfoPanelContentFor(const Vector2& point, const GraphicsMatrix& documentToView) const override;

  // Maps the origin; the size stays.
  void Transform(const GraphicsMatrix& m);
};

// The resolution the rasterisation dialog asks for.
double AskRasterizationResolution();
