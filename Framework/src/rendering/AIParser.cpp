/*
 * Splits a file into whitespace-separated tokens and runs them as a small stack language: numbers
 * are pushed, and an operator pops its operands and calls the graphics port. Drawing happens while
 * the file is read, so an error can leave the port with part of the artwork. The bounds are
 * checked only after the last token.
 */
#include "AIParser.h"

#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "IGraphicsPort.h"
#include "SpecialSettings.h"

namespace {

bool IsSeparator(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool LinearPixels(double extent, uint32_t& pixels) {
  const double rounded = std::nearbyint(std::fabs(extent));
  // Checked before the cast, as converting a double outside the uint32_t range is undefined. An
  // extent of 0.5 rounds to 0 and is refused; 2.5 gives 2 pixels.
  if (!std::isfinite(rounded) || rounded < 1 || rounded > SpecialSettings::GetMapMaxLinearPixels()) return false;
  pixels = static_cast<uint32_t>(rounded);
  return true;
}

// Colours and widths the ports accept: a component in 0..1, a width of at least 0
// (NaN gives 0 either way).
float Unit(double v) { return static_cast<float>(v >= 0 ? std::min(v, 1.0) : 0.0); }
float Width(double v) { return static_cast<float>(v >= 0 ? v : 0.0); }

}  // namespace

bool ScanDouble(const char* text, double& value) {
  // A fixed C locale keeps "1.5" readable when the user's locale has a decimal comma. It is
  // created once and kept for the life of the process.
  static const locale_t sC = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  char* end = nullptr;
  const double v = strtod_l(text, &end, sC);
  // Only the start has to be a number: "12abc" gives 12. On failure value is left alone.
  if (end == text) return false;
  value = v;
  return true;
}

bool ArtworkPixelSize(const Rect2& bounds, uint32_t& width, uint32_t& height) {
  uint32_t w = 0, h = 0;
  if (!LinearPixels(bounds.x1 - bounds.x0, w) || !LinearPixels(bounds.y1 - bounds.y0, h)) return false;
  width = w;
  height = h;
  return true;
}

AIParser::AIParser(const UTFString<UTF8StringTraits>& path) {
  fFile = std::fopen(path.c_str(), "rb");
  if (!fFile) throw std::runtime_error("AIParser cannot open file");
}

AIParser::~AIParser() {
  if (fFile) std::fclose(fFile);
}

// A token that ends at the end of the file still returns true; the next call returns false. After
// true the token is never empty, which Parse needs for t[0].
bool AIParser::NextToken() {
  fToken.clear();
  int c;
  do {
    c = getc_unlocked(fFile);
    if (c == EOF) return false;
  } while (IsSeparator(c));
  do {
    if (fToken.size() < kMaxTokenBytes) fToken.push_back(static_cast<char>(c));
    c = getc_unlocked(fFile);
  } while (c != EOF && !IsSeparator(c));
  return true;
}

double AIParser::Pop() {
  if (fStack.empty()) throw std::runtime_error("AIParser stack underflow");
  const double v = fStack.back();
  fStack.pop_back();
  return v;
}

void AIParser::Parse(Rect2& bounds, const std::shared_ptr<IGraphicsPort>& port) {
  port->set_line_width(1);
  port->set_source_rgba(0, 0, 0, 1);
  bool found = false;
  while (NextToken()) {
    const std::string& t = fToken;
    const char first = t[0];
    if (first == '-' || first == '.' || (first >= '0' && first <= '9')) {
      double v = 0;
      // A lone "-" or "." lands here as well and is pushed as 0.
      if (!ScanDouble(t.c_str(), v)) v = 0;
      // Beyond a double's range no port can draw it: it is a point that cannot be placed.
      if (std::isinf(v)) v = std::numeric_limits<double>::quiet_NaN();
      fStack.push_back(v);
      if (fStack.size() > kMaxStack) fStack.pop_front();
    } else if (t == "m" || t == "l") {
      // Operands come off in reverse: "10 20 m" pops y = 20, then x = 10.
      const double y = Pop();
      const double x = Pop();
      if (t == "m")
        port->move_to(x, y);
      else
        port->line_to(x, y);
    } else if (t == "c") {
      // Declarators are evaluated left to right; as arguments of curve_to the pops would have no
      // fixed order.
      const double y3 = Pop(), x3 = Pop(), y2 = Pop(), x2 = Pop(), y1 = Pop(), x1 = Pop();
      port->curve_to(x1, y1, x2, y2, x3, y3);
    } else if (t == "S" || t == "s") {
      port->stroke();
    } else if (t == "w") {
      port->set_line_width(Width(Pop()));
    } else if (t == "K") {
      const double k = Pop(), y = Pop(), m = Pop(), c = Pop();
      // Black is added to each ink and the sum taken from 1: c = 0.2 with k = 0.3 gives red 0.5.
      // Sums above 1 are clamped to 0 by Unit.
      port->set_source_rgba(Unit(1 - (c + k)), Unit(1 - (m + k)), Unit(1 - (y + k)), 1);
    } else if (t == "%%TileBox:") {
      const double ury = Pop(), urx = Pop(), lly = Pop(), llx = Pop();
      // The four numbers stand before the comment in the file, so they are already on the stack. A
      // later box replaces this one.
      bounds = Rect2(llx, ury, urx, lly);
      found = true;
    }
  }
  if (!found) throw std::runtime_error("AIParser did not find bounding box just before %%TileBox:");
  uint32_t width, height;
  if (!ArtworkPixelSize(bounds, width, height)) throw std::runtime_error(kArtworkSizeError);
}
