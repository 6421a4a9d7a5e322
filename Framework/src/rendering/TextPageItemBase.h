#pragma once
// What the text item and the vector test item share: an image item over a box from an
// origin, with one kind of edition, stored as version 0x03000000, the origin, width and
// height, a char that is 1 when an edition of that kind follows, and the edition.
#include <memory>
#include <stdexcept>

#include "ThreadRenderedImageItem.h"

// What undo and redo restore: the edition, the origin and the size.
template <class Edition>
class BoxedImageItemSnapshot : public IModelObjectContentSnapshot {
 public:
  // Never the same as another snapshot: restoring one is cheap.
  bool IsSameAs(const std::shared_ptr<IModelObjectContentSnapshot>&) const override { return false; }

  // Empty when the item had no edition of that kind.
  std::shared_ptr<Edition> fChurn;
  Vector2 fOrigin;
  double fWidth = 0;
  double fHeight = 0;
};

template <class Edition>
class BoxedImageItem : public ThreadRenderedImageItem {
 public:
  typedef BoxedImageItemSnapshot<Edition> Snapshot;

  // The current edition when it is of the item's kind.
  std::shared_ptr<Edition> Churn() const { return std::dynamic_pointer_cast<Edition>(GetCurrentChurn()); }

  void PersistTo(PersistOStream& os) const override {
    const std::shared_ptr<Edition> churn = Churn();
    os << PersistObjectVersion(kPersistVersion3) << fOrigin << fWidth << fHeight << char(churn ? 1 : 0);
    if (churn) churn->PersistTo(os);
  }
  // The unexpected-version error for another version; nothing changes on an error.
  // Any non-zero char means that an edition follows.
  void InitializeFrom(PersistIStream& is) override {
    ReadAndCheckVersion(is);
    Vector2 origin;
    double width = 0, height = 0;
    char hasEdition = 0;
    is >> origin >> width >> height >> hasEdition;
    std::shared_ptr<Edition> churn;
    if (hasEdition) churn = std::make_shared<Edition>(is);
    CheckStoredLayers(churn.get(), origin, width, height);
    fOrigin = origin;
    fWidth = width;
    fHeight = height;
    SetCurrentChurn(churn);
  }
  std::shared_ptr<IModelObjectContentSnapshot> GetContentSnapshot() const override {
    auto snapshot = std::make_shared<Snapshot>();
    snapshot->fChurn = Churn();
    snapshot->fOrigin = fOrigin;
    snapshot->fWidth = fWidth;
    snapshot->fHeight = fHeight;
    return snapshot;
  }
  // Makes the snapshot's edition current; nothing happens when it already is.
  void RestoreContentSnapshot(std::shared_ptr<IModelObjectContentSnapshot> snapshot) override {
    const auto s = std::dynamic_pointer_cast<Snapshot>(snapshot);
    if (!s) throw std::logic_error("BoxedImageItem: a snapshot of another kind of item");
    fOrigin = s->fOrigin;
    fWidth = s->fWidth;
    fHeight = s->fHeight;
    SetCurrentChurn(s->fChurn);
  }

  // From the origin to origin + (width, height).
  Rect2 GetDrawRect() const override { return Rect2(fOrigin, Vector2(fOrigin.x + fWidth, fOrigin.y + fHeight)); }
  Rect2 GetSelectionRect() const override { return GetDrawRect(); }
  // The edition stays: its image is in the item's own coordinates.
  void Translate(Vector2 delta) override {
    PreDirty();
    fOrigin = Vector2(fOrigin.x + delta.x, fOrigin.y + delta.y);
  }

 protected:
  BoxedImageItem(const Vector2& origin, double width, double height)
      : fOrigin(origin), fWidth(width), fHeight(height) {}

  Vector2 fOrigin;
  double fWidth;
  double fHeight;
};
