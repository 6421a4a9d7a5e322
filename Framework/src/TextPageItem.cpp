/*
 * Keeps the box of a text item in step with its edition: the setters measure the text, then
 * replace the width, the height and the current edition together. Saving, loading and snapshots
 * carry the same origin, size and edition, and each of them allows for an item without an edition.
 */
#include "TextPageItem.h"

#include <stdexcept>

VRM_REGISTER_MODEL_OBJECT_CLASS(TextPageItem, "TextPageItem");

bool TextPageItemSnapshot::IsSameAs(const std::shared_ptr<IModelObjectContentSnapshot>&) const { return false; }

TextPageItem::TextPageItem() = default;

void TextPageItem::SetText(const UTFString<UTF8StringTraits>& text, const UTFString<UTF8StringTraits>& fontName,
                           double size, double tracking) {
  Set(text, fontName, size, tracking, false);
}

void TextPageItem::SetTextFlippedCoordinateSystem(const UTFString<UTF8StringTraits>& text,
                                                  const UTFString<UTF8StringTraits>& fontName, double size,
                                                  double tracking) {
  Set(text, fontName, size, tracking, true);
}

void TextPageItem::Set(const UTFString<UTF8StringTraits>& text, const UTFString<UTF8StringTraits>& fontName,
                       double size, double tracking, bool flipped) {
  // Measured before PreDirty and the assignments, because an error thrown here must leave the item
  // as it was.
  const TextPageItemGeometry g = MeasureTextPageItem(text, fontName, size, tracking, flipped);
  PreDirty();
  fWidth = g.width;
  fHeight = g.height;
  SetCurrentChurn(std::make_shared<TextPageItemChurn>(g.descriptor, nullptr));
}

std::shared_ptr<TextPageItemChurn> TextPageItem::Churn() const {
  return std::dynamic_pointer_cast<TextPageItemChurn>(GetCurrentChurn());
}

void TextPageItem::PersistTo(PersistOStream& os) const {
  const std::shared_ptr<TextPageItemChurn> churn = Churn();
  // InitializeFrom reads these in the same order; the char tells it whether an edition follows.
  os << PersistObjectVersion(kPersistVersion3) << fOrigin << fWidth << fHeight << char(churn ? 1 : 0);
  if (churn) churn->PersistTo(os);
}

void TextPageItem::InitializeFrom(PersistIStream& is) {
  ReadAndCheckVersion(is);
  // Everything is read into locals first, so that a read that throws part-way changes no member.
  Vector2 origin;
  double width = 0, height = 0;
  char hasEdition = 0;
  is >> origin >> width >> height >> hasEdition;
  std::shared_ptr<TextPageItemChurn> churn;
  if (hasEdition) churn = std::make_shared<TextPageItemChurn>(is);
  fOrigin = origin;
  fWidth = width;
  fHeight = height;
  SetCurrentChurn(churn);
}

std::shared_ptr<IModelObjectContentSnapshot> TextPageItem::GetContentSnapshot() const {
  auto snapshot = std::make_shared<TextPageItemSnapshot>();
  // The snapshot shares the edition by pointer instead of copying it.
  snapshot->fChurn = Churn();
  snapshot->fOrigin = fOrigin;
  snapshot->fWidth = fWidth;
  snapshot->fHeight = fHeight;
  return snapshot;
}

void TextPageItem::RestoreContentSnapshot(std::shared_ptr<IModelObjectContentSnapshot> snapshot) {
  const auto s = std::dynamic_pointer_cast<TextPageItemSnapshot>(snapshot);
  // Checked before the assignments, so a null or foreign snapshot leaves the item alone.
  if (!s) throw std::logic_error("TextPageItem: not a snapshot of a text item");
  fOrigin = s->fOrigin;
  fWidth = s->fWidth;
  fHeight = s->fHeight;
  SetCurrentChurn(s->fChurn);
}

Rect2 TextPageItem::GetDrawRect() const {
  // A new item moved by (10, 5) spans (10, 5) to (110, 12).
  return Rect2(fOrigin, Vector2(fOrigin.x + fWidth, fOrigin.y + fHeight));
}

Rect2 TextPageItem::GetSelectionRect() const { return GetDrawRect(); }

void TextPageItem::Translate(Vector2 delta) {
  PreDirty();
  fOrigin = Vector2(fOrigin.x + delta.x, fOrigin.y + delta.y);
}
