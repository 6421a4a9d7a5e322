/*
 * Fills the rectangles and matrices that a page item's drawing reads, in points and in device
 * pixels. The builder collects the parts one at a time, and Build picks the constructor by whether
 * visible rectangles were given. The longer constructor delegates to the shorter one, then
 * switches to the screen's scale and recomputes what depends on it. A repeated or missing part
 * ends in std::invalid_argument, so a context from the builder is complete.
 */
#include "DrawContext.h"

#include <stdexcept>

#include "FrameworkServices.h"

namespace {

// Fills the visible rectangles when none were given. fHasVisible tells this apart from a visible
// area that really is empty.
const Rect2 kZeroRect(0, 0, 0, 0);

// The check comes before the assignment, so a refused second call leaves the first value in place.
// P is deduced because Part is private to the builder and can't be named here.
template <typename T, typename P>
void SetOnce(P& part, const T& value, const char* message) {
  if (part.fSet) throw std::invalid_argument(message);
  part.fValue = value;
  part.fSet = true;
}

}  // namespace

// The scaled members start as plain copies of the unscaled ones, which is right for a scale of 1,
// where a point is a pixel.
DrawContext::DrawContext(const Rect2& documentSpace, const Rect2& viewSpace,
                         const Rect2& viewRectNeedingDrawnDocumentSpace, const Rect2& viewRectNeedingDrawnViewSpace,
                         const GraphicsMatrix& documentToViewMatrix)
    : fHasVisible(false),
      fScale(1),
      fDocumentSpace(documentSpace),
      fViewSpace(viewSpace),
      fDocumentSpaceScaled(documentSpace),
      fViewRectNeedingDrawnDocumentSpace(viewRectNeedingDrawnDocumentSpace),
      fViewRectNeedingDrawnViewSpace(viewRectNeedingDrawnViewSpace),
      fViewRectNeedingDrawnPixels(viewRectNeedingDrawnViewSpace),
      fDocumentToViewMatrix(documentToViewMatrix),
      fDocumentToPixelsMatrix(documentToViewMatrix),
      fViewVisibleDocumentSpace(kZeroRect),
      fViewVisibleViewSpace(kZeroRect),
      fViewVisibleViewSpaceScaled(kZeroRect) {}

// A delegating constructor can't have member initialisers of its own, so the members that differ
// are assigned in the body.
DrawContext::DrawContext(const Rect2& documentSpace, const Rect2& viewSpace,
                         const Rect2& viewRectNeedingDrawnDocumentSpace, const Rect2& viewRectNeedingDrawnViewSpace,
                         const GraphicsMatrix& documentToViewMatrix, const Rect2& viewVisibleDocumentSpace,
                         const Rect2& viewVisibleViewSpace)
    : DrawContext(documentSpace, viewSpace, viewRectNeedingDrawnDocumentSpace, viewRectNeedingDrawnViewSpace,
                  documentToViewMatrix) {
  fHasVisible = true;
  // Must be set before the ScaleRect calls below, which read fScale. With the 1 left by the first
  // constructor they would return points instead of pixels.
  fScale = FrameworkServices::Get().primaryMonitorDPIScaling();
  fDocumentSpaceScaled = ScaleRect(documentSpace);
  fViewRectNeedingDrawnPixels = ScaleRect(viewRectNeedingDrawnViewSpace);
  // Uses the same factor as the scaled rectangles, so that mapped content and pixel rectangles
  // agree.
  fDocumentToPixelsMatrix = documentToViewMatrix * fScale;
  fViewVisibleDocumentSpace = viewVisibleDocumentSpace;
  fViewVisibleViewSpace = viewVisibleViewSpace;
  fViewVisibleViewSpaceScaled = ScaleRect(viewVisibleViewSpace);
}

// With a scale of 2, (10, 20, 110, 70) becomes (20, 40, 220, 140). Nothing is rounded, so a
// fractional scale can give edges between pixels.
Rect2 DrawContext::ScaleRect(const Rect2& r) const {
  return Rect2(r.x0 * fScale, r.y0 * fScale, r.x1 * fScale, r.y1 * fScale);
}

DrawContextBuilder& DrawContextBuilder::WithDocumentSpace(const Rect2& r) {
  SetOnce(fDocumentSpace, r, "Setting documentSpace twice in DrawContext");
  return *this;
}
DrawContextBuilder& DrawContextBuilder::WithViewSpace(const Rect2& r) {
  SetOnce(fViewSpace, r, "Setting viewSpace twice in DrawContext");
  return *this;
}
DrawContextBuilder& DrawContextBuilder::WithViewRectNeedingDrawnDocumentSpace(const Rect2& r) {
  SetOnce(fNeedingDrawnDocument, r, "Setting fViewRectNeedingDrawnDocumentSpace twice in DrawContext");
  return *this;
}
DrawContextBuilder& DrawContextBuilder::WithViewRectNeedingDrawnViewSpace(const Rect2& r) {
  SetOnce(fNeedingDrawnView, r, "Setting viewRectNeedingDrawnViewSpace twice in DrawContext");
  return *this;
}
DrawContextBuilder& DrawContextBuilder::WithViewVisibleDocumentSpace(const Rect2& r) {
  SetOnce(fVisibleDocument, r, "Setting viewVisibleDocumentSpace twice in DrawContext");
  return *this;
}
DrawContextBuilder& DrawContextBuilder::WithViewVisibleViewSpace(const Rect2& r) {
  SetOnce(fVisibleView, r, "Setting viewVisibleViewSpace twice in DrawContext");
  return *this;
}
DrawContextBuilder& DrawContextBuilder::WithDocumentToViewMatrix(const GraphicsMatrix& m) {
  SetOnce(fMatrix, m, "Setting documentToViewMatrix twice in DrawContext");
  return *this;
}

DrawContext DrawContextBuilder::Build() const {
  // The two visible rectangles go together: both or neither is accepted, one alone is refused. The
  // other five parts are required.
  if (!fDocumentSpace.fSet || !fViewSpace.fSet || !fNeedingDrawnDocument.fSet || !fNeedingDrawnView.fSet ||
      !fMatrix.fSet || fVisibleDocument.fSet != fVisibleView.fSet)
    throw std::invalid_argument("Not a complete DrawContext specification");
  if (fVisibleDocument.fSet)
    return DrawContext(fDocumentSpace.fValue, fViewSpace.fValue, fNeedingDrawnDocument.fValue,
                       fNeedingDrawnView.fValue, fMatrix.fValue, fVisibleDocument.fValue, fVisibleView.fValue);
  return DrawContext(fDocumentSpace.fValue, fViewSpace.fValue, fNeedingDrawnDocument.fValue, fNeedingDrawnView.fValue,
                     fMatrix.fValue);
}
