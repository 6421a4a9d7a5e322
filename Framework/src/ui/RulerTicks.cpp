/*
 * Turns a document position and a points-per-pixel scale into the ticks and labels of a ruler.
 * SetPixelPosition comes first, since it builds both matrices that the conversions read; the bias
 * is added on the way to pixels and subtracted on the way back. LayOutRuler takes a major step
 * from ChooseRulerStep and walks whole steps over the pixel range, with RulerLabel writing the
 * text of each major tick.
 */
#include "RulerTicks.h"

#include <cmath>
#include <cstdio>

#include "Preferences.h"

namespace CoreUI {

namespace {

constexpr double kInchParts[16] = {1, .18, .25, .18, .3, .18, .25, .18, .35, .18, .25, .18, .3, .18, .25, .18};
constexpr double kTenParts[10] = {1, .2, .2, .2, .2, .4, .2, .2, .2, .2};
constexpr double kTwentyParts[20] = {1,  .18, .3, .18, .3, .18, .3, .18, .3, .18,
                                     .5, .18, .3, .18, .3, .18, .3, .18, .3, .18};

// 10^e exactly where it can be; negative powers by division, so 2.5 / 10^4 is the double nearest 0.00025.
double Scaled(double mantissa, int e) {
  double p = 1;
  for (int k = 0; k < std::abs(e); ++k) p *= 10;
  return e < 0 ? mantissa / p : mantissa * p;
}

}  // namespace

void RulerScale::SetPixelPosition(double pixel, double position, double perPixel, unsigned unit) {
  const double k = VrmPrefs::PointsPerUnitOfMeasure(unit);
  fInInches = unit == VrmPrefs::kInches;
  // Three point pairs fix the matrix: ruler value r lands on pixel and r + s on pixel + 1. With 72
  // points per unit, position 144 and perPixel 1, r is 2 and s is 1/72.
  const double r = position / k, s = perPixel / k;
  fRulerToPixel = GraphicsMatrix(Vector2(r, r), Vector2(r + s, r), Vector2(r, r + s), Vector2(pixel, pixel),
                                 Vector2(pixel + 1, pixel), Vector2(pixel, pixel + 1));
  fPixelToRuler = !fRulerToPixel;
}

double RulerScale::RulerToPixel(double value) const {
  return fRulerToPixel.a * (value + fBias) + fRulerToPixel.tx;
}

double RulerScale::PixelToRuler(double pixel) const {
  return fPixelToRuler.a * pixel + fPixelToRuler.tx - fBias;
}

// Reads the matrix without the old bias, so a second call replaces the zero point instead of
// adding to it.
void RulerScale::SetCenteringBiasPixels(double pixel) { fBias = fPixelToRuler.a * pixel + fPixelToRuler.tx; }

RulerStep ChooseRulerStep(const RulerScale& scale) {
  RulerStep out;
  const bool inches = scale.InInches();
  const double minPx = inches ? 85 : 60;
  const double span = scale.PixelToRuler(minPx) - scale.PixelToRuler(0);
  if (inches) {
    // Halves the denominator until 1/den covers the span: 0.3 gives den 2 and step 1/2. A span
    // above 1 brings den down to 1 and the doubling below takes over, so 3 gives step 4.
    double den = 65536;
    if (span > 1 / 65536.0)
      while (!(den <= 1 || 1 / den >= span)) den /= 2;
    double step = 1 / den;
    if (span > step)
      for (double m = 1; !(m >= 1048576 || step >= span);) {
        m *= 2;
        step = m / den;
      }
    out.step = step;
    out.denominator = den;
    out.parts.assign(std::begin(kInchParts), std::end(kInchParts));
    return out;
  }
  out.step = span;  // past every candidate (and for a span that is not a number)
  bool found = false;
  // Candidates rise from 0.0001 to 5e11 and the first to cover the span wins: 0.3 passes over 0.25
  // and takes 0.5, with one decimal.
  for (int e = -4; e <= 11 && !found; ++e)
    for (double m : {1.0, 2.0, 2.5, 5.0}) {
      const double candidate = Scaled(m, e);
      if (candidate >= span) {
        out.step = candidate;
        out.decimals = e < 0 ? -e : 0;
        found = true;
        break;
      }
    }
  const double stepPixels = scale.RulerToPixel(out.step) - scale.RulerToPixel(0);
  if (stepPixels <= 1.2 * minPx)
    out.parts.assign(std::begin(kTenParts), std::end(kTenParts));
  else
    out.parts.assign(std::begin(kTwentyParts), std::end(kTwentyParts));
  return out;
}

std::string RulerLabel(double v, const RulerStep& step, bool inInches) {
  char text[128];
  const double a = std::fabs(v);
  if (!inInches) {
    const double s = Scaled(v, step.decimals);
    // A step of 0.25 carries one decimal; at v = 0.25, s is 2.5, so a second one is shown. The
    // 0.01 ignores rounding noise just above a whole number.
    const int d = s > std::floor(s) + 0.01 ? step.decimals + 1 : step.decimals;
    std::snprintf(text, sizeof text, "%.*f", d, a);
    return text;
  }
  // Past 2^53 no fraction is left to show, and the whole part would not fit an integer.
  if (step.denominator == 1 || !(a < 9007199254740992.0)) {
    std::snprintf(text, sizeof text, "%.0f", std::round(a));
    return text;
  }
  long long den = (long long)step.denominator;
  // The small addend keeps a value a hair under a whole number from being truncated one too low.
  // For 1.375 with den 16, whole is 1 and num is 6, which the loop reduces to 3/8.
  const long long whole = (long long)(a + 0.00000001);
  long long num = (long long)((a - double(whole)) * double(den) + 0.00000001);
  while (num != 0 && num % 2 == 0 && den % 2 == 0) {
    num /= 2;
    den /= 2;
  }
  if (whole != 0 && num != 0)
    std::snprintf(text, sizeof text, "%lld+%lld/%lld", whole, num, den);
  else if (whole != 0)
    std::snprintf(text, sizeof text, "%lld", whole);
  else if (num != 0)
    std::snprintf(text, sizeof text, "%lld/%lld", num, den);
  else
    std::snprintf(text, sizeof text, "0");
  return text;
}

RulerLayout LayOutRuler(const RulerScale& scale, double from, double to) {
  RulerLayout out;
  out.baselineFrom = from;
  out.baselineTo = to;
  const RulerStep step = ChooseRulerStep(scale);
  const double h = kRulerThickness - 1;
  const double fromR = scale.PixelToRuler(from), toR = scale.PixelToRuler(to);
  // Without a usable scale (a zero or NaN per-pixel length) there is nothing but the baseline.
  if (!(step.step > 0) || !std::isfinite(step.step) || !std::isfinite(fromR) || !std::isfinite(toR)) return out;
  const size_t n = step.parts.size();
  // Past the largest inch step major ticks come closer than a pixel: lay out at most one a pixel.
  const double maxMajors = std::fabs(to - from) + 2;
  // Starts at the step multiple at or before the first pixel, so the minor ticks of a partly
  // visible step are laid out too.
  double v = std::floor(fromR / step.step) * step.step;
  for (double count = 0; v <= toR && count < maxMajors; ++count) {
    for (size_t i = 0; i < n; ++i) {
      const double x = scale.RulerToPixel(v + (double(i) / double(n)) * step.step);
      out.ticks.push_back({x, std::floor(h - step.parts[i] * h), h});
    }
    out.labels.push_back({scale.RulerToPixel(v), RulerLabel(v, step, scale.InInches())});
    const double next = v + step.step;
    if (next == v) break;  // the step is lost in the value's rounding
    v = next;
  }
  return out;
}

}  // namespace CoreUI
