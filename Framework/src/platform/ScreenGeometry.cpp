/*
 * Keeps the list of screens, computes window rectangles from it, and turns UTF-8 bytes into text
 * that can be shown. The list sits behind one mutex: Screens hands out a copy, and the geometry
 * works on that copy without holding the lock. BestFitWindowRect scores the screens with
 * CalculateFitMetric, then moves the window into the winner with BestFitOfRectWithinFrame. The
 * cascade counter is separate state outside the lock.
 */
#include "ScreenGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>

namespace Platform {

namespace {

std::vector<std::optional<ScreenRect>> DefaultScreens() { return {kHeadlessMainScreen}; }

std::mutex& ScreensLock() {
  static std::mutex m;
  return m;
}

// Hold ScreensLock while using the reference. The vector is allocated once and not deleted, so it
// outlives static destruction at exit.
std::vector<std::optional<ScreenRect>>& ScreenList() {
  static auto* screens = new std::vector<std::optional<ScreenRect>>(DefaultScreens());
  return *screens;
}

ScreenRect VisibleFrame(const std::optional<ScreenRect>& screen) { return screen ? *screen : ScreenRect(); }

// The top of the primary screen's visible frame; 0 without a primary screen.
double TopReference(const std::vector<std::optional<ScreenRect>>& screens) {
  if (screens.empty() || !screens[0]) return 0;
  return screens[0]->y + screens[0]->height;
}

// Halves away from zero.
double Round(double v) { return std::round(v); }

Rect2 ToRect2(const ScreenRect& r) { return Rect2(r.x, r.y, r.x + r.width, r.y + r.height); }

void FitAxis(double rLo, double rHi, double fLo, double fHi, double& lo, double& hi) {
  lo = rLo;
  hi = rHi;
  if (fLo > rLo) {
    const double d = fLo - rLo;
    lo = rLo + d;
    hi = std::min(fHi, rHi + d);
  } else if (rHi > fHi) {
    const double d = rHi - fHi;
    hi = rHi - d;
    lo = std::max(fLo, rLo - d);
  }
}

}  // namespace

std::vector<std::optional<ScreenRect>> Screens() {
  std::lock_guard<std::mutex> guard(ScreensLock());
  return ScreenList();
}

void SetScreens(const std::vector<std::optional<ScreenRect>>& screens) {
  std::lock_guard<std::mutex> guard(ScreensLock());
  ScreenList() = screens;
}

// SetScreens takes the lock itself; the mutex is not recursive, so it must not be held here.
void ResetScreens() { SetScreens(DefaultScreens()); }

ScreenRect MainScreenFrame() {
  const auto screens = Screens();
  return screens.empty() ? ScreenRect() : VisibleFrame(screens[0]);
}

ScreenRect IntersectionRect(const ScreenRect& a, const ScreenRect& b) {
  const double x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const double x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
  // Rectangles that only touch have no overlap: 0..100 and 100..200 give x0 = x1 = 100.
  if (!(x1 > x0) || !(y1 > y0)) return ScreenRect();
  return ScreenRect{x0, y0, x1 - x0, y1 - y0};
}

// Flipping y swaps the edges: the upper edge, y + height, becomes y0. With the top at 1080, origin
// (100, 200) and size 300 x 400 give (100, 480, 400, 880).
Rect2 TopLeftBasedScreenRect2FromNSRect(const ScreenRect& r) {
  const double t = TopReference(Screens());
  return Rect2(Round(r.x), Round(t - (r.y + r.height)), Round(r.x + r.width), Round(t - r.y));
}

ScreenRect NSRectFromTopLeftBasedScreenRect2(const Rect2& q) {
  const double t = TopReference(Screens());
  const double x = Round(q.x0), y = Round(t - q.y1);
  // The size is the difference of rounded edges, so the far edges land on whole numbers too.
  return ScreenRect{x, y, Round(q.x1) - x, Round(t - q.y0) - y};
}

ScreenRect GetMaximizedWindowRect() { return MainScreenFrame(); }

// One screen must hold the whole rectangle; a window straddling two screens fails on both.
bool IsWindowRectFullyVisible(const ScreenRect& r) {
  for (const auto& screen : Screens())
    if (IntersectionRect(r, VisibleFrame(screen)) == r) return true;
  return false;
}

double CalculateFitMetric(const Rect2& a, const Rect2& b) {
  const ScreenRect overlap = IntersectionRect(ScreenRect{a.x0, a.y0, a.x1 - a.x0, a.y1 - a.y0},
                                              ScreenRect{b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0});
  const double area = overlap.width * overlap.height;
  if (area > 0) return area;
  double xs[4] = {a.x0, a.x1, b.x0, b.x1}, ys[4] = {a.y0, a.y1, b.y0, b.y1};
  // Sorting brings the two inner edges to the middle, so each term below is zero or negative:
  // 0..100 and 150..300 give 100 - 150 = -50.
  std::sort(xs, xs + 4);
  std::sort(ys, ys + 4);
  return (xs[1] - xs[2]) + (ys[1] - ys[2]);
}

Rect2 BestFitOfRectWithinFrame(const Rect2& r, const Rect2& f) {
  Rect2 out = r;
  FitAxis(r.x0, r.x1, f.x0, f.x1, out.x0, out.x1);
  FitAxis(r.y0, r.y1, f.y0, f.y1, out.y0, out.y1);
  return out;
}

ScreenRect BestFitWindowRect(const ScreenRect& r) {
  const auto screens = Screens();
  const Rect2 window = ToRect2(r);
  Rect2 frame(0, 0, 0, 0);
  double best = 0;
  for (std::size_t i = 0; i < screens.size(); ++i) {
    const Rect2 candidate = ToRect2(VisibleFrame(screens[i]));
    const double metric = CalculateFitMetric(window, candidate);
    // The first screen is taken whatever its score, since scores may be negative; on a tie the
    // earlier screen stays. With no screens the frame remains zero and the window shrinks to the
    // zero rectangle.
    if (i == 0 || metric > best) {
      best = metric;
      frame = candidate;
    }
  }
  const Rect2 fitted = BestFitOfRectWithinFrame(window, frame);
  return ScreenRect{fitted.x0, fitted.y0, fitted.x1 - fitted.x0, fitted.y1 - fitted.y0};
}

namespace {
unsigned gCascadePlace = 0;
}  // namespace

unsigned NextWindowCascadePlace() {
  const unsigned k = gCascadePlace;
  gCascadePlace = (gCascadePlace + 1) % 5;
  return k;
}

void ResetWindowCascade() { gCascadePlace = 0; }

Rect2 CascadedWindowRect2(const ScreenRect& maximized, const Vector2& pageSize, unsigned k) {
  const double mw = maximized.width, mh = maximized.height;
  double a = pageSize.x / pageSize.y;
  // A page of zero height or a negative ratio falls back to the maximised shape; if that is
  // unusable too, the size stays 0 x 0.
  if (!std::isfinite(a) || !(a > 0)) a = mw / mh;
  double w = 0, h = 0;
  if (std::isfinite(a) && a > 0) {
    // A 612 x 792 page on 1920 x 1080 is limited by height: h = 810, w = 626.
    if (mw / mh >= a) {
      h = Round(0.75 * mh);
      w = Round(a * h);
    } else {
      w = Round(0.75 * mw);
      h = Round(w / a);
    }
  }
  const auto screens = Screens();
  const double left = screens.empty() || !screens[0] ? 0 : screens[0]->x;
  // Only x needs the screen's offset, because y is already measured from the visible top.
  const double x = left + 38 + 24.0 * k, y = 4 + 24.0 * k;
  return Rect2(x, y, x + w, y + h);
}

int UTF8ValidateOneChar(const char* p) {
  if (!p) return 0;
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  const auto in = [](unsigned char v, unsigned lo, unsigned hi) { return v >= lo && v <= hi; };
  const unsigned char c = b[0];
  if (c == 0) return 0;
  if (c <= 0x7F) return 1;
  // C0 and C1 could only begin overlong forms, so two-byte sequences start at C2.
  if (in(c, 0xC2, 0xDF)) return in(b[1], 0x80, 0xBF) ? 2 : 0;
  // Second-byte range of the three- and four-byte forms (overlongs, surrogates and
  // code points above U+10FFFF excluded).
  unsigned lo = 0x80, hi = 0xBF;
  int length = 0;
  if (c == 0xE0) {
    lo = 0xA0, length = 3;
  } else if (in(c, 0xE1, 0xEC) || in(c, 0xEE, 0xEF)) {
    length = 3;
  } else if (c == 0xED) {
    hi = 0x9F, length = 3;
  } else if (c == 0xF0) {
    lo = 0x90, length = 4;
  } else if (in(c, 0xF1, 0xF3)) {
    length = 4;
  } else if (c == 0xF4) {
    hi = 0x8F, length = 4;
  } else {
    return 0;
  }
  // Bytes are checked in order and the first misfit ends the reading, so a sequence cut short by
  // the NUL is not read past it.
  if (!in(b[1], lo, hi)) return 0;
  for (int i = 2; i < length; ++i)
    if (!in(b[i], 0x80, 0xBF)) return 0;
  return length;
}

UTF8String UTF8StringToNSString(const UTF8String& s) {
  const char* p = s.c_str();
  std::string out;
  bool wellFormed = true;
  for (const char* q = p; *q;) {
    const int n = UTF8ValidateOneChar(q);
    if (n == 0) {
      wellFormed = false;
      break;
    }
    q += n;
  }
  if (wellFormed) return UTF8String(std::string(p));
  // Starts again from the beginning. A bad byte advances by one only, so E2 82 41 becomes
  // "<E2><82>A".
  while (*p) {
    const int n = UTF8ValidateOneChar(p);
    if (n > 0) {
      out.append(p, n);
      p += n;
    } else {
      char marker[8];
      // Without the cast to unsigned char, a negative char would print as eight hexadecimal
      // digits.
      std::snprintf(marker, sizeof marker, "<%02X>", static_cast<unsigned>(static_cast<unsigned char>(*p)));
      out += marker;
      ++p;
    }
  }
  return UTF8String(out);
}

}  // namespace Platform
