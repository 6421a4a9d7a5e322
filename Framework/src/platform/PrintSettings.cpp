/*
 * Converts paper sizes and scale percentages between text and numbers, and lets the user edit both
 * in a Page Setup dialog. The dialog's checks and the final reading go through the same two
 * parsers, so they accept the same text. The caller's settings change only after both values have
 * parsed.
 */
#include "PrintSettings.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "DynamicUI.h"
#include "Formatting.h"

namespace Platform {

PrintSettings::PrintSettings(double paperWidth, double paperHeight)
    : paperSize(paperWidth, paperHeight),
      imageableBounds{kDefaultMargin, kDefaultMargin, paperWidth - 2 * kDefaultMargin,
                      paperHeight - 2 * kDefaultMargin} {}

double PrintSettings::Factor() const {
  // The factor is the reciprocal of the scale: 0.5 gives 2. An unset, zero or negative scale gives
  // 1.
  const double scale = scalingFactor.value_or(0);
  return scale > 0 ? 1 / scale : 1;
}

std::optional<PrintSettings> PrintSettings::ForPaperName(const std::string& name) {
  if (name == "a4" || name == "A4") return PrintSettings();
  if (name == "letter" || name == "Letter") return PrintSettings(612, 792);
  std::string separator = "x";
  std::size_t at = name.find('x');
  if (at == std::string::npos) {
    // The multiplication sign takes two bytes in UTF-8, so the height is cut out by the
    // separator's length, not by a fixed 1.
    separator = "\xC3\x97";  // ×
    at = name.find(separator);
  }
  if (at == std::string::npos || at == 0) return std::nullopt;
  const std::string width = name.substr(0, at), height = name.substr(at + separator.size());
  char* end = nullptr;
  const double w = std::strtod(width.c_str(), &end);
  // Parsing must use up the whole text: 612pt stops at the p and is refused.
  if (*end != 0) return std::nullopt;
  const double h = std::strtod(height.c_str(), &end);
  // An empty height would parse as 0 with nothing left over, so it is tested by itself.
  if (height.empty() || *end != 0) return std::nullopt;
  // The margins must leave something to print on.
  if (!std::isfinite(w) || !std::isfinite(h) || w <= 2 * kDefaultMargin || h <= 2 * kDefaultMargin ||
      w > 14400 || h > 14400)
    return std::nullopt;
  return PrintSettings(w, h);
}

std::string PrintSettings::PaperName() const {
  const PrintSettings a4, letter(612, 792);
  if (paperSize == a4.paperSize) return "a4";
  if (paperSize == letter.paperSize) return "letter";
  // ForPaperName can read this form back, though %g keeps six significant digits: 1234.567 becomes
  // 1234.57.
  return Formatting::StringPrintf("%gx%g", paperSize.x, paperSize.y).Units();
}

std::optional<double> ParseScalePercent(const std::string& text) {
  char* end = nullptr;
  const double percent = std::strtod(text.c_str(), &end);
  // The finiteness test is needed because strtod also accepts inf and nan.
  if (text.empty() || *end != 0 || !std::isfinite(percent) || percent <= 0 || percent > 10000) return std::nullopt;
  return percent;
}

bool RunPageLayoutPanel(PrintSettings& settings) {
  auto dialog = std::make_shared<DynamicUI::Dialog>();
  dialog->SetTitle(UTF8String("Page Setup"));
  auto paper = std::make_shared<DynamicUI::TextControl>(true);
  paper->SetTitle(UTF8String("Paper Size"));
  paper->SetText(UTF8String(settings.PaperName()));
  // The controls hold their checks: these see them without owning them.
  paper->SetValidationFunction([control = paper.get()](UTF8String& message) {
    if (PrintSettings::ForPaperName(control->GetText().Units())) return true;
    message = UTF8String("The paper size must be a4, letter or a width and height in points (612x792).");
    return false;
  });
  auto scale = std::make_shared<DynamicUI::TextControl>(true);
  scale->SetTitle(UTF8String("Scale (%)"));
  const double scaling = settings.scalingFactor.value_or(0);
  // The setting is a fraction and the field a percentage: 0.5 shows as 50, and an unset scale as
  // 100.
  scale->SetText(Formatting::StringPrintf("%g", scaling > 0 ? scaling * 100 : 100));
  scale->SetValidationFunction([control = scale.get()](UTF8String& message) {
    if (ParseScalePercent(control->GetText().Units())) return true;
    message = UTF8String("The scale must be a percentage above 0 and at most 10000.");
    return false;
  });
  dialog->AddControl(paper);
  dialog->AddControl(scale);
  if (!DynamicUI::RunDialog(dialog)) return false;
  const std::optional<PrintSettings> sheet = PrintSettings::ForPaperName(paper->GetText().Units());
  const std::optional<double> percent = ParseScalePercent(scale->GetText().Units());
  if (!sheet || !percent) return false;
  // This replaces the whole of the settings, so the scale has to be stored after it or it would be
  // lost.
  settings = *sheet;
  settings.scalingFactor = *percent / 100;
  std::fprintf(stderr, "Page Setup: %s, %g %%\n", settings.PaperName().c_str(), *percent);
  return true;
}

}  // namespace Platform
