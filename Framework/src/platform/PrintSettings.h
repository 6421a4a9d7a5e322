#pragma once
// A document's print settings as the platform keeps them: the sheet, the part of it a
// printer can mark, the scaling, the margins and the pagination. Sizes are in points;
// the imageable bounds have their origin at the sheet's bottom-left corner.
#include <optional>
#include <string>

#include "Coordinates.h"

namespace Platform {

struct PrintRect {
  double x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PrintRect& o) const {
    return x == o.x && y == o.y && width == o.width && height == o.height;
  }
};

struct PrintSettings {
  static constexpr double kDefaultMargin = 18;
  // 210 x 297 mm.
  static constexpr double kA4Width = 210 / 25.4 * 72, kA4Height = 297 / 25.4 * 72;

  // A4 with 18-point margins all round, no scaling factor stored.
  PrintSettings() : PrintSettings(kA4Width, kA4Height) {}
  // A sheet of that size with 18-point margins all round.
  PrintSettings(double paperWidth, double paperHeight);

  Vector2 paperSize;
  PrintRect imageableBounds;
  // The dictionary's scaling factor (1 prints at 100 %); absent counts as 0.
  std::optional<double> scalingFactor;
  double leftMargin = kDefaultMargin, rightMargin = kDefaultMargin;
  double topMargin = kDefaultMargin, bottomMargin = kDefaultMargin;
  int horizontalPagination = 0, verticalPagination = 0;  // 0 automatic

  // Document points a sheet point holds: 1 / scaling when that is positive, else 1.
  double Factor() const;

  // "a4", "letter" or "WxH" (points, also with "×"); nullopt for anything else.
  static std::optional<PrintSettings> ForPaperName(const std::string& name);
  // The sheet's name as ForPaperName reads it: "a4", "letter", else "WxH".
  std::string PaperName() const;
};

// A scale in percent: a number above 0 and at most 10000; nullopt for anything else.
std::optional<double> ParseScalePercent(const std::string& text);

// The page-layout panel: the sheet (a name ForPaperName reads) and the scale in percent
// (above 0, at most 10000). At OK the settings become that sheet and scale, and the
// panel prints them on standard error ("Page Setup: letter, 50 %"); false at Cancel,
// the settings untouched.
bool RunPageLayoutPanel(PrintSettings& settings);

}  // namespace Platform
