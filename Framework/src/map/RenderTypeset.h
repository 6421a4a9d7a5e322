#pragma once
// The typeset labels of the computed layer: each record of a map's label databases
// drawn at its projected place, an anchor (a text or a city dot) centred on the point
// and the label around it by its keypad placement code, in the stylesheet's CMYK
// colour converted to RGB, letter-spaced by its tracking.
//
// The layer's points grow upwards and a measured y bearing is positive above the
// baseline, so the keypad's top row (7, 8, 9) lies a text height above the middle
// row and the bottom row (1, 2, 3) a text height below it.
#include "CairoGraphicsPort.h"
#include "Color.h"
#include "ColorSpace.h"
#include "IGraphicsPort.h"
#include "MapPageItemChurnDescriptor.h"
#include "MapPageItemRenderer.h"
#include "Typeset.h"

namespace Render {

// Draws the labels of every active label database of the map. Databases that cannot
// be found, recognised or opened are skipped, as are records that do not project;
// errors of the records (and cancellation) pass.
void TypesetDatabases(Warnings& warnings, MapPageItemChurnDescriptor::Class& descriptor, IGraphicsPort& port);

// Measures text in the stylesheet's face, size and tracking.
void TextMetrics(TextMeasurer& measurer, const Typeset::Stylesheet& stylesheet, const UTF8String& text,
                 TextMeasurer::Extents& extents);

// Draws one text: an anchor centred on point (anchorExtents its own extents), or a
// label placed about the anchor whose extents are given.
void Text(Warnings& warnings, IGraphicsPort& port, TextMeasurer& measurer, const Typeset::Stylesheet& stylesheet,
          Vector2 point, unsigned placement, bool isAnchor, const TextMeasurer::Extents& anchorExtents,
          const UTF8String& text, ColorCMYK& cmyk, ColorRGB& rgb, const IColorConverter& converter);

// Where a label of extents e goes about an anchor of extents a at point.
Vector2 LabelOrigin(Vector2 point, unsigned placement, const TextMeasurer::Extents& a,
                    const TextMeasurer::Extents& e);

// Stylesheet percentages to 16-bit components, truncated (100 gives 65535).
uint16_t PercentToComponent(double percent);

}  // namespace Render
