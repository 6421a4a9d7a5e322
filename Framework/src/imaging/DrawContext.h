#pragma once
// What a page item's Draw receives from a view: the document and view rectangles,
// what needs drawing and what is visible, in points and in device pixels.
#include "Coordinates.h"
#include "GraphicsMatrix.h"

class DrawContext {
 public:
  // Without visible rectangles: scale 1, visible rectangles all zero.
  DrawContext(const Rect2& documentSpace, const Rect2& viewSpace, const Rect2& viewRectNeedingDrawnDocumentSpace,
              const Rect2& viewRectNeedingDrawnViewSpace, const GraphicsMatrix& documentToViewMatrix);
  // With visible rectangles: the main screen's backing scale.
  DrawContext(const Rect2& documentSpace, const Rect2& viewSpace, const Rect2& viewRectNeedingDrawnDocumentSpace,
              const Rect2& viewRectNeedingDrawnViewSpace, const GraphicsMatrix& documentToViewMatrix,
              const Rect2& viewVisibleDocumentSpace, const Rect2& viewVisibleViewSpace);

  // All four coordinates times the scale.
  Rect2 ScaleRect(const Rect2& r) const;

  bool fHasVisible;
  double fScale;
  Rect2 fDocumentSpace;
  Rect2 fViewSpace;
  Rect2 fDocumentSpaceScaled;
  Rect2 fViewRectNeedingDrawnDocumentSpace;
  Rect2 fViewRectNeedingDrawnViewSpace;
  Rect2 fViewRectNeedingDrawnPixels;
  GraphicsMatrix fDocumentToViewMatrix;
  GraphicsMatrix fDocumentToPixelsMatrix;
  Rect2 fViewVisibleDocumentSpace;
  Rect2 fViewVisibleViewSpace;
  Rect2 fViewVisibleViewSpaceScaled;
};

// Sets each part once and checks that the set is complete.
class DrawContextBuilder {
 public:
  DrawContextBuilder() = default;

  DrawContextBuilder& WithDocumentSpace(const Rect2& r);
  DrawContextBuilder& WithViewSpace(const Rect2& r);
  DrawContextBuilder& WithViewRectNeedingDrawnDocumentSpace(const Rect2& r);
  DrawContextBuilder& WithViewRectNeedingDrawnViewSpace(const Rect2& r);
  DrawContextBuilder& WithViewVisibleDocumentSpace(const Rect2& r);
  DrawContextBuilder& WithViewVisibleViewSpace(const Rect2& r);
  DrawContextBuilder& WithDocumentToViewMatrix(const GraphicsMatrix& m);
  DrawContext Build() const;

 private:
  template <typename T>
  struct Part {
    T fValue;
    bool fSet = false;
  };
  Part<Rect2> fDocumentSpace, fViewSpace, fNeedingDrawnDocument, fNeedingDrawnView, fVisibleDocument, fVisibleView;
  Part<GraphicsMatrix> fMatrix;
};
