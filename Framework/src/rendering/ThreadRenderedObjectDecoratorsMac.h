#pragma once
// The drawing of the rendering decorations: a grey outline of the item, the spinner at
// its corner and the remaining time beside it. Rectangles are the item's draw
// rectangle in view coordinates, rounded to whole pixels by the view.
#include "UIDrawing.h"
#include "ThreadRenderedObjectDecorators.h"

class ThreadRenderedObjectDecoratorsMac : public ThreadRenderedObjectDecorators {
 public:
  static constexpr unsigned kSpinnerFrames = 12;

  // Loads the twelve spinner images on first use in the process.
  explicit ThreadRenderedObjectDecoratorsMac(std::shared_ptr<IThreadRenderedObject> object);

  void DrawObjectOutline(const Rect2& rect);
  // Spinner image (frame mod 12) at the rectangle's origin, then the text beside it.
  void DrawSpinRectAndEstimationText(const Rect2& rect, unsigned frame);
  // Marks the spinner and text area (image width + 100 by image height) for redrawing.
  void InvalidateSpinRectAndEstimationText(CoreUI::IInvalidatableView* view, const Rect2& rect);

  // Entry i holds the image of n = 12 - i; empty where it could not be loaded.
  static std::shared_ptr<CoreUI::Bitmap> SpinImage(unsigned index);
  static Vector2 ImageSize();
};
