/*
 * Turns a line of text into a measured box and a new edition that draws it. Both public setters go
 * through Set and differ only in the flipped flag.
 */
#include "TextPageItem.h"

VRM_REGISTER_MODEL_OBJECT_CLASS(TextPageItem, "TextPageItem");

TextPageItem::TextPageItem() : BoxedImageItem(Vector2(0, 0), 100, 7) {}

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
  // Measuring comes first because it can throw, and nothing of the item has changed yet.
  const TextPageItemGeometry g = MeasureTextPageItem(text, fontName, size, tracking, flipped);
  PreDirty();
  fWidth = g.width;
  fHeight = g.height;
  // The descriptor comes from the same measurement as the box, so the two agree; no previous
  // edition is passed on.
  SetCurrentChurn(std::make_shared<TextPageItemChurn>(g.descriptor, nullptr));
}

