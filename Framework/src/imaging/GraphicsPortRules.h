#pragma once
// What every port can draw, in one table: the optimizing port reports a call that
// breaks a rule, and a stored display list that breaks one is refused when it is read.
// A rule's report is the optimizing port's text (after the operation's name where it
// starts with "with" or "from"); held names the fault in a stored list.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "GraphicsMatrix.h"
#include "UTFString.h"

namespace GraphicsPortRules {

struct Rule {
  const char* report;
  const char* held;
};

inline constexpr Rule kColour{"set_source_rgba with values outside range of 0 to 1",
                              "a colour component outside the range 0 to 1"};
inline constexpr Rule kLineWidth{"set_line_width bad argument", "a bad line width"};
inline constexpr Rule kFontFace{"set_font_face without face name", "a font face without a name"};
inline constexpr Rule kFontSize{"set_font_size bad argument", "a font size that is not above 0 and at most 65535"};
inline constexpr Rule kTracking{"set_tracking bad argument", "a tracking that is not finite"};
inline constexpr Rule kDash{"set_dash bad argument",
                            "a dash with a negative, infinite or NaN length or offset, or of zero lengths only"};
inline constexpr Rule kGroupAlpha{"begin_transparency_group with alpha outside range of 0 to 1",
                                  "a transparency group alpha outside the range 0 to 1"};
inline constexpr Rule kMatrix{"transform with a matrix that is not finite or cannot be inverted",
                              "a transformation that is not finite or cannot be inverted"};
inline constexpr Rule kInfinitePoint{"with infinite argument", "an infinite coordinate"};
inline constexpr Rule kNoCurrentPoint{"from undefined initial point", "a segment without a current point"};
inline constexpr Rule kActivePath{"with an active path", "a call that may not come inside an open path"};
inline constexpr Rule kUndefinedColour{"with undefined color", "drawing before a colour is set"};
inline constexpr Rule kUndefinedLineWidth{"with undefined line width", "a stroke before a line width is set"};
inline constexpr Rule kUndefinedDash{"with undefined dash style", "a stroke before a dash is set"};
inline constexpr Rule kUndefinedFontFace{"with undefined font face", "text before a font face is set"};
inline constexpr Rule kUndefinedFontSize{"with undefined font size", "text before a font size is set"};
inline constexpr Rule kOpenGroup{"Destroying a graphics port with pending transparency groups",
                                 "a transparency group that is never ended"};

// Sizes FreeType renders at every resolution of an export.
inline constexpr double kMaxFontSize = 65535;

inline bool InUnitRange(float v) { return v >= 0 && v <= 1; }

inline const Rule* Colour(float red, float green, float blue, float alpha) {
  return InUnitRange(red) && InUnitRange(green) && InUnitRange(blue) && InUnitRange(alpha) ? nullptr : &kColour;
}
inline const Rule* LineWidth(float width) { return std::isfinite(width) && width >= 0 ? nullptr : &kLineWidth; }
inline const Rule* FontFace(const UTFString<UTF8StringTraits>& name) { return name.empty() ? &kFontFace : nullptr; }
inline const Rule* FontSize(float size) { return size > 0 && size <= kMaxFontSize ? nullptr : &kFontSize; }
inline const Rule* Tracking(float tracking) { return std::isfinite(tracking) ? nullptr : &kTracking; }
inline const Rule* GroupAlpha(float alpha) { return InUnitRange(alpha) ? nullptr : &kGroupAlpha; }

// Lengths finite and not negative, not all zero, and a finite offset: what cairo draws.
inline bool UsableDashLength(float length) { return std::isfinite(length) && length >= 0; }
inline const Rule* Dash(const std::vector<float>& dashes, float offset) {
  bool drawn = dashes.empty();
  for (float length : dashes) {
    if (!UsableDashLength(length)) return &kDash;
    drawn = drawn || length > 0;
  }
  return drawn && std::isfinite(offset) ? nullptr : &kDash;
}

// Whether cairo takes m as a transformation and inverts it to finite elements: it
// wants a finite determinant other than 0, and inverts a matrix without rotation or
// shear entry by entry (1/a, 1/d and the translation times those), any other by its
// adjoint times 1/det. So a diagonal of 3.59e-312 and 1e150 is refused although its
// determinant is fine: 1/3.59e-312 overflows.
inline bool Invertible(const GraphicsMatrix& m) {
  const double det = m.a * m.d - m.b * m.c;
  if (!std::isfinite(det) || det == 0) return false;
  const auto finite = [](std::initializer_list<double> values) {
    for (double v : values)
      if (!std::isfinite(v)) return false;
    return true;
  };
  if (m.b == 0 && m.c == 0) {
    const double a = m.a == 1 ? 1 : 1 / m.a, d = m.d == 1 ? 1 : 1 / m.d;
    return finite({a, d, -m.tx * a, -m.ty * d});
  }
  const double r = 1 / det;
  return finite({m.d * r, -m.b * r, -m.c * r, m.a * r, (m.c * m.ty - m.d * m.tx) * r, (m.b * m.tx - m.a * m.ty) * r});
}

// Finite elements that cairo can invert.
inline const Rule* Matrix(const GraphicsMatrix& m) {
  const bool finite = std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) &&
                      std::isfinite(m.tx) && std::isfinite(m.ty);
  return finite && Invertible(m) ? nullptr : &kMatrix;
}

// How far m's linear part stretches a unit vector at most and at least (its singular
// values): how far a glyph of a font of that matrix reaches in each direction.
inline void Stretches(const GraphicsMatrix& m, double& longest, double& shortest) {
  if ((m.b == 0 && m.c == 0) || (m.a == 0 && m.d == 0)) {
    const double u = std::fabs(m.a) + std::fabs(m.b), v = std::fabs(m.c) + std::fabs(m.d);
    longest = std::max(u, v);
    shortest = std::min(u, v);
    return;
  }
  const double q = std::hypot(m.a + m.d, m.b - m.c) / 2, r = std::hypot(m.a - m.d, m.b + m.c) / 2;
  longest = q + r;
  shortest = std::fabs(q - r);
}

// FreeType renders at most 65,535 pixels per em: the ports take the outlines of a font
// that reaches further so many times smaller that it does not, and scale them back up.
inline constexpr double kMaxPixelsPerEm = 65535;
inline double OutlineReduction(const GraphicsMatrix& font) {
  double longest = 0, shortest = 0;
  Stretches(font, longest, shortest);
  return longest > kMaxPixelsPerEm ? longest / kMaxPixelsPerEm : 1;
}

// A font of that matrix (its size times a transformation's linear part, as cairo makes
// it), taken as the ports take it, is one cairo inverts. A font of size 0 draws nothing
// and is no fault.
inline const Rule* Font(const GraphicsMatrix& font) {
  if (font.a == 0 && font.b == 0 && font.c == 0 && font.d == 0) return nullptr;
  if (!std::isfinite(font.a) || !std::isfinite(font.b) || !std::isfinite(font.c) || !std::isfinite(font.d))
    return &kMatrix;
  const double r = 1 / OutlineReduction(font);
  return Matrix(GraphicsMatrix(r * font.a, r * font.b, r * font.c, r * font.d, 0, 0));
}
inline const Rule* TextMatrix(float size, const GraphicsMatrix& m) {
  const double s = size;
  return Font(GraphicsMatrix(s * m.a, s * m.b, s * m.c, s * m.d, 0, 0));
}

// NaN marks a point the program could not place and is reported apart; only an
// infinite coordinate breaks this rule.
inline const Rule* Point(double x, double y) { return std::isinf(x) || std::isinf(y) ? &kInfinitePoint : nullptr; }

// Whether the back ends draw a point where it is: at any other (NaN, or infinite after
// a translation) they end the sub-path, and leave out a text there.
inline bool Placed(double x, double y) { return std::isfinite(x) && std::isfinite(y); }

// The reading error of a stored list that holds what held names ("a bad line width").
[[noreturn]] void ThrowHeld(const char* held);

}  // namespace GraphicsPortRules
