#include "PrintSettings.h"

#include <cmath>
#include <cstdlib>

namespace Platform {

PrintSettings::PrintSettings(double paperWidth, double paperHeight)
    : paperSize(paperWidth, paperHeight),
      imageableBounds{kDefaultMargin, kDefaultMargin, paperWidth - 2 * kDefaultMargin,
                      paperHeight - 2 * kDefaultMargin} {}

double PrintSettings::Factor() const {
  const double scale = scalingFactor.value_or(0);
  return scale > 0 ? 1 / scale : 1;
}

std::optional<PrintSettings> PrintSettings::ForPaperName(const std::string& name) {
  if (name == "a4" || name == "A4") return PrintSettings();
  if (name == "letter" || name == "Letter") return PrintSettings(612, 792);
  std::string separator = "x";
  std::size_t at = name.find('x');
  if (at == std::string::npos) {
    separator = "\xC3\x97";  // ×
    at = name.find(separator);
  }
  if (at == std::string::npos || at == 0) return std::nullopt;
  const std::string width = name.substr(0, at), height = name.substr(at + separator.size());
  char* end = nullptr;
  const double w = std::strtod(width.c_str(), &end);
  if (*end != 0) return std::nullopt;
  const double h = std::strtod(height.c_str(), &end);
  if (height.empty() || *end != 0) return std::nullopt;
  // The margins must leave something to print on.
  if (!std::isfinite(w) || !std::isfinite(h) || w <= 2 * kDefaultMargin || h <= 2 * kDefaultMargin ||
      w > 14400 || h > 14400)
    return std::nullopt;
  return PrintSettings(w, h);
}

}  // namespace Platform
