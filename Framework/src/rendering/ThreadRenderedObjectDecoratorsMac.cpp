/*
 * Draws the outline, spinner frame and remaining-time text of an item, and invalidates the area
 * the last two take. The spinner bitmaps are shared between objects and loaded by the first
 * constructor, which also sets the image size that places the text and bounds that area. The text
 * is whatever the base class's UpdateProgressInfo last left.
 */
#include "ThreadRenderedObjectDecoratorsMac.h"

#include "VrmAssert.h"

namespace {

std::shared_ptr<CoreUI::Bitmap> gSpinImage[ThreadRenderedObjectDecoratorsMac::kSpinnerFrames];
Vector2 gImageSize(0, 0);
bool gInitialized = false;

}  // namespace

std::shared_ptr<CoreUI::Bitmap> ThreadRenderedObjectDecoratorsMac::SpinImage(unsigned index) {
  return index < kSpinnerFrames ? gSpinImage[index] : nullptr;
}
Vector2 ThreadRenderedObjectDecoratorsMac::ImageSize() { return gImageSize; }

namespace {
void LoadSpinImages() {
  if (gInitialized) return;
  // Frames are stored in reverse: SpinnerFrame(kSpinnerFrames) lands at index 0 and
  // SpinnerFrame(1) at the last index.
  for (unsigned n = ThreadRenderedObjectDecoratorsMac::kSpinnerFrames; n >= 1; --n) {
    const unsigned i = ThreadRenderedObjectDecoratorsMac::kSpinnerFrames - n;
    gSpinImage[i] = CoreUI::GetDrawingBackend().SpinnerFrame(n);
    VRM_ASSERT(gSpinImage[i]);
  }
  if (gSpinImage[0]) gImageSize = Vector2(gSpinImage[0]->Width(), gSpinImage[0]->Height());
  gInitialized = true;
}

}  // namespace

ThreadRenderedObjectDecoratorsMac::ThreadRenderedObjectDecoratorsMac(std::shared_ptr<IThreadRenderedObject> object)
    : ThreadRenderedObjectDecorators(std::move(object)) {
  LoadSpinImages();
}

void ThreadRenderedObjectDecoratorsMac::DrawObjectOutline(const Rect2& rect) {
  CoreUI::DrawingBackend& drawing = CoreUI::GetDrawingBackend();
  drawing.SaveGraphicsState();
  CoreUI::DrawColor grey;
  grey.r = grey.g = grey.b = 0.5;
  grey.a = 0.5;
  drawing.StrokeRect(rect, grey, false);
  drawing.RestoreGraphicsState();
}

void ThreadRenderedObjectDecoratorsMac::DrawSpinRectAndEstimationText(const Rect2& rect, unsigned frame) {
  CoreUI::DrawingBackend& drawing = CoreUI::GetDrawingBackend();
  // The modulo lets a caller pass an ever-growing counter; the bitmap keeps its own size, whatever
  // the extent of rect.
  if (const auto& image = gSpinImage[frame % kSpinnerFrames])
    drawing.DrawBitmap(*image, Rect2(rect.x0, rect.y0, rect.x0 + image->Width(), rect.y0 + image->Height()));
  if (!fText.empty()) drawing.DrawText(Vector2(rect.x0 + gImageSize.x + 4, rect.y0 + 4), fText);
}

void ThreadRenderedObjectDecoratorsMac::InvalidateSpinRectAndEstimationText(CoreUI::IInvalidatableView* view,
                                                                            const Rect2& rect) {
  if (!view) return;
  // Only the first corner of rect counts; the 100 extra units make room for the text, which starts
  // 4 units after the image.
  view->SetNeedsDisplayInRect(Rect2(rect.x0, rect.y0, rect.x0 + gImageSize.x + 100, rect.y0 + gImageSize.y));
}
