#pragma once
// The clip view of the document window's scroll view: along an axis on which the
// document is smaller than the visible area it keeps the document centred; along the
// others it lets the origin run from the ruler inset before the document's edge to its
// far edge. Bounds are in the document view's coordinates. Main thread only.
#include "CocoaViewBase.h"

namespace Platform {

// The origin that centres a document extent d in a clip extent e (e > d): half the
// difference, negated, rounded in single precision with halves away from zero.
double CenteredOrigin(double e, double d);
// The clip rectangle the proposed one is constrained to: clip of size clipSize over a
// document of documentSize with the ruler inset; the proposed far corner is kept.
ViewRect ConstrainBoundsRect(const ViewRect& proposed, const Vector2& clipSize, const Vector2& documentSize,
                             int inset);

class CenteringClipView : public HeadlessView {
 public:
  // The document view (not owned) may be null: it counts as 0 by 0.
  void SetDocumentView(HeadlessView* view) { fDocumentView = view; }
  HeadlessView* DocumentView() const { return fDocumentView; }
  void SetRulerInset(int inset) { fRulerInset = inset; }
  int RulerInset() const { return fRulerInset; }

  ViewRect ConstrainBoundsRect(const ViewRect& proposed) const;
  // Re-centres after a size change; scrolls only when the origin changes.
  void AdjustIfNecessary();
  // The frame changes, then the centring follows.
  void SetFrame(const ViewRect& frame) override;
  // The document view's frame changed.
  void ViewFrameChanged() { AdjustIfNecessary(); }
  // Moves the bounds origin there, through the constraint; the clip's bounds keep the
  // frame's size.
  void ScrollToPoint(const Vector2& origin);
  unsigned Scrolls() const { return fScrolls; }
  // The part of the document view the clip shows, in its coordinates.
  ViewRect DocumentVisibleRect() const;

 private:
  Vector2 DocumentSize() const;

  HeadlessView* fDocumentView = nullptr;
  int fRulerInset = 0;
  unsigned fScrolls = 0;
};

}  // namespace Platform
