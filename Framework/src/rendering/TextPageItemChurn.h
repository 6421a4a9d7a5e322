#pragma once
// The rendering edition of a text page item: one line of text measured once, recorded
// as a display list and rasterised into a small tiled image, all synchronously when
// the edition is activated. One pixel per point.
#include <cstdint>
#include <memory>

#include "Churn.h"
#include "Coordinates.h"
#include "GraphicsPortRules.h"
#include "UTFString.h"

class DisplayList;

// 1 mm and 2 mm in points: the margins around the ink.
inline constexpr double kTextMarginPoints = 72 / 25.4;
inline constexpr double kTextDoubleMarginPoints = 2 * 72 / 25.4;

// The largest font size, in points, that the measurer and the drawing are given.
inline constexpr double kMaxTextFontSize = GraphicsPortRules::kMaxFontSize;

// Stored as version 0x03000001 and the fields in order.
struct TextPageItemChurnDescriptor {
  // The box in the item's own coordinates, top-left corner first.
  Rect2 textRect;
  // The start of the baseline.
  Vector2 textOrigin;
  uint32_t pixelWidth = 0;
  uint32_t pixelHeight = 0;
  UTFString<UTF8StringTraits> text;
  // A PostScript name.
  UTFString<UTF8StringTraits> fontName;
  double fontSize = 0;
  // Extra advance per code point, in points; may be negative.
  double tracking = 0;

  void PersistTo(PersistOStream& os) const;
  // The unexpected-version error for another version; the stream's error for a pixel
  // size of 0 or above the special setting "map/max_linear_pixels", and for a font size
  // that is not finite or above kMaxTextFontSize. Nothing of the descriptor changes on
  // an error.
  void InitializeFrom(PersistIStream& is);
};

inline constexpr uint32_t kTextPageItemChurnDescriptorVersion = 0x03000001;

// The box of a text measured in a font: width and height in points and the descriptor
// (for page coordinates whose y grows upwards, or downwards when flipped). Throws the
// measurer's errors, and std::runtime_error when the font size is not finite or above
// kMaxTextFontSize, when the measured size is not finite, or when its image would be
// empty or larger than "map/max_linear_pixels".
struct TextPageItemGeometry {
  double width = 0;
  double height = 0;
  TextPageItemChurnDescriptor descriptor;
};
TextPageItemGeometry MeasureTextPageItem(const UTFString<UTF8StringTraits>& text,
                                         const UTFString<UTF8StringTraits>& fontName, double size, double tracking,
                                         bool flipped);

class TextPageItemChurn : public Churn {
 public:
  // Edition number one above previous (0 without one); the one layer "layer", no parts.
  TextPageItemChurn(const TextPageItemChurnDescriptor& descriptor, const std::shared_ptr<TextPageItemChurn>& previous);
  // The base block, version 0x03000000 and the descriptor.
  explicit TextPageItemChurn(PersistIStream& is);

  // Draws the layer unless it has an image already or the edition is cancelled or
  // errored. An edition without layers (from a damaged file) draws nothing.
  void ActivateEdition() override;
  void DeactivateEdition() override {}
  bool IsStillRendering() override { return false; }
  void CancelRendering() override {}
  void PersistTo(PersistOStream& os) const override;
  bool LayerImageIsCompletelyRendered(unsigned) const override { return true; }

  const TextPageItemChurnDescriptor& GetDescriptor() const { return fDescriptor; }

  // The drawing of a descriptor: the text in black, the box outline in dark green and
  // the baseline in red.
  static void RecordDisplayList(const TextPageItemChurnDescriptor& descriptor, const std::shared_ptr<DisplayList>& list);

 private:
  TextPageItemChurnDescriptor fDescriptor;
};
