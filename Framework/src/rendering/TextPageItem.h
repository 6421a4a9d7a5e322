#pragma once
// A page item that shows one line of text in a font, size and tracking. Its edition
// draws synchronously when activated, so the item never waits for the render gate and
// is never registered with the rendering-object manager. Class "TextPageItem".
#include <memory>

#include "TextPageItemChurn.h"
#include "TextPageItemBase.h"

typedef BoxedImageItemSnapshot<TextPageItemChurn> TextPageItemSnapshot;

// Stored as version 0x03000000, the origin, width and height, a char that is 1 when an
// edition follows, and the edition.
class TextPageItem : public BoxedImageItem<TextPageItemChurn> {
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

 private:
  void Set(const UTFString<UTF8StringTraits>& text, const UTFString<UTF8StringTraits>& fontName, double size,
           double tracking, bool flipped);
};
