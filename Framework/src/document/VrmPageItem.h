#pragma once
// Page items: everything placed on a document's page, in page coordinates (points).
// The page-item interface, the base class with its defaults, and the group, whose
// children are page items (child 0 the front-most) and which caches the union of
// their rectangles.
#include <functional>
#include <memory>

#include "Coordinates.h"
#include "GraphicsMatrix.h"
#include "Model.h"
#include "UTFString.h"

class DrawContext;
namespace DocumentOutput {
class IReceiver;
}

class IVrmPageItem {
 public:
  virtual ~IVrmPageItem() = default;
  // The area the item draws into.
  virtual Rect2 GetDrawRect() const = 0;
  // The area its selection frame shows.
  virtual Rect2 GetSelectionRect() const = 0;
  virtual bool HitTest(Vector2 point) const = 0;
  // Moves the item by a page vector; the item calls PreDirty before it changes.
  virtual void Translate(Vector2 delta) = 0;
  // Draws into a view, which keeps the item's cache object for it.
  virtual void Draw(const DrawContext& context, std::shared_ptr<void>& drawCache) const = 0;
  virtual void DrawExtrasWhenSelected(const DrawContext& context) const = 0;
  // Hands the item's rendered parts to an output receiver.
  virtual void Output(DocumentOutput::IReceiver* receiver) const = 0;
  // The info panel's text at a page point, given the document-to-view matrix.
  virtual UTF8String GetInfoPanelContentFor(const Vector2& point, const GraphicsMatrix& documentToView) const = 0;
  // The item's native resolution, when it has one.
  virtual bool GetActualPixelsZoomResolution(double& resolution) const = 0;
  // Starts the item's rendering again.
  virtual void Redraw() = 0;
};

// The base of page items: no info panel text, nothing to redraw, no extras.
class VrmPageItem : public ModelObject, public IVrmPageItem {
 public:
  UTF8String GetInfoPanelContentFor(const Vector2& point, const GraphicsMatrix& documentToView) const override;
  void Redraw() override;
  void DrawExtrasWhenSelected(const DrawContext& context) const override;
};

// Class "Group". Stored as version 0x03000000, the valid flag and, when it is set, the
// selection and the draw rectangle; the children are stored by the object tree.
class VrmPageItemGroup : public VrmPageItem {
 public:
  VrmPageItemGroup();

  void PersistTo(PersistOStream& os) const override;
  // The unexpected-version error for a version other than 0x03000000.
  void InitializeFrom(PersistIStream& is) override;

  // The union of the children's rectangles, grown from child 0's (whose orientation it
  // keeps); (0, 0, 0, 0) without children.
  Rect2 GetDrawRect() const override;
  Rect2 GetSelectionRect() const override;
  // Child 0 first: the first child whose draw rectangle holds the point decides.
  bool HitTest(Vector2 point) const override;
  void Translate(Vector2 delta) override;
  // The children are drawn and output one by one, not through their group.
  void Draw(const DrawContext& context, std::shared_ptr<void>& drawCache) const override;
  void Output(DocumentOutput::IReceiver* receiver) const override;
  // True when some children have a resolution and all of them have the same.
  bool GetActualPixelsZoomResolution(double& resolution) const override;

  // Fills the cache when it is not valid; not recorded in any transaction.
  void ValidateRects() const;
  // For whoever changed the set of children: announces the group and drops its cache.
  void NotifyChildSetChange();
  void MarkRectsInvalid();
  // Each child in order, seen as a page item (empty for a child that is none).
  void ForEachChildPageItem(const std::function<void(std::shared_ptr<IVrmPageItem>&)>& fn) const;

 private:
  mutable bool fRectsValid = false;
  mutable Rect2 fSelectionRect;
  mutable Rect2 fDrawRect;
};
