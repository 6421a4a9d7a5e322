#pragma once
// A page item that shows one line of text in a font, size and tracking. Its edition
// draws synchronously when activated, so the item never waits for the render gate and
// is never registered with the rendering-object manager. Class "TextPageItem".
#include <memory>

#include "TextPageItemChurn.h"
#include "ThreadRenderedImageItem.h"

// What undo and redo restore: the edition, the origin and the size.
class TextPageItemSnapshot : public IModelObjectContentSnapshot {
 public:
  // False for every other snapshot.
  bool IsSameAs(const std::shared_ptr<IModelObjectContentSnapshot>& other) const override;

  // Empty when the item had no text edition.
  std::shared_ptr<TextPageItemChurn> fChurn;
  Vector2 fOrigin;
  double fWidth = 0;
  double fHeight = 0;
};

// Stored as version 0x03000000, the origin, width and height, a char that is 1 when an
// edition follows, and the edition.
class TextPageItem : public ThreadRenderedImageItem {
 public:
  // 100 x 7 points at (0, 0), no edition.
  TextPageItem();

  // Measures the text, resizes the box around it (the origin stays) and makes a new
  // edition current (number 0), drawn at once when the item is in a document. Inside
  // an open transaction; measuring errors and unusable sizes (see MeasureTextPageItem)
  // leave the item untouched.
  void SetText(const UTFString<UTF8StringTraits>& text, const UTFString<UTF8StringTraits>& fontName, double size,
               double tracking);
  // The same for page coordinates that grow downwards.
  void SetTextFlippedCoordinateSystem(const UTFString<UTF8StringTraits>& text,
                                      const UTFString<UTF8StringTraits>& fontName, double size, double tracking);
  // The current edition when it is a text edition.
  std::shared_ptr<TextPageItemChurn> Churn() const;

  void PersistTo(PersistOStream& os) const override;
  // The unexpected-version error for another version; nothing changes on an error.
  void InitializeFrom(PersistIStream& is) override;
  std::shared_ptr<IModelObjectContentSnapshot> GetContentSnapshot() const override;
  void RestoreContentSnapshot(std::shared_ptr<IModelObjectContentSnapshot> snapshot) override;

  // From the origin to origin + (width, height).
  Rect2 GetDrawRect() const override;
  Rect2 GetSelectionRect() const override;
  // The edition stays: its image is in the item's own coordinates.
  void Translate(Vector2 delta) override;

 private:
  void Set(const UTFString<UTF8StringTraits>& text, const UTFString<UTF8StringTraits>& fontName, double size,
           double tracking, bool flipped);

  Vector2 fOrigin = Vector2(0, 0);
  double fWidth = 100;
  double fHeight = 7;
};
