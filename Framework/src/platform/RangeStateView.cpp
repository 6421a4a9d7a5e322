/*
 * Shows a cropping preview that the helper computes on its own thread, without being called back
 * by it. A repeating timer compares the helper's state number with the last one seen and redraws
 * the kept picture when it differs. Mouse events go to the helper as preview pixels and are
 * followed by the same comparison, which only marks the view; the drawing waits for the next poll.
 * SetFactory comes before UpdateWithPath, which hands the stored factory on, and failures in most
 * entry points are posted instead of thrown.
 */
#include "RangeStateView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "UIBackend.h"
#include "Platform.h"
#include "PostedFailures.h"

namespace Platform {

namespace {

constexpr double kPollSeconds = 0.02;

}  // namespace

// Clamped at 0 before the cast, as a negative double has no unsigned value. A 300.7 x 200 view
// gets a preview of 200 pixels a side.
RangeStateView::RangeStateView(double width, double height)
    : fWidth(width),
      fHeight(height),
      fPixelsWide(static_cast<unsigned>(std::max(0.0, std::min(width, height)))),
      fHelper(std::make_unique<PostProjectionCroppingHelper>()) {}

RangeStateView::~RangeStateView() {
  // The timer goes first: its callback captures this view and uses the helper destroyed next.
  GoodbyeTimer();
  fHelper.reset();  // cancels and joins the preview thread
}

void RangeStateView::SetFactory(std::shared_ptr<IRangeStateFactory> factory,
                                std::shared_ptr<const PostProjectionCropping> cropping,
                                RangeStateViewCallbacks* callbacks) {
  ErrorMessages::Pending::PostFailuresOf([&] {
    // A plain pointer, not owned: it must stay valid for as long as presses can reach this view.
    fCallbacks = callbacks;
    fFactory = std::move(factory);
    fHelper->SetInitialCropping(std::move(cropping));
    // A second call replaces the factory, cropping and callbacks but keeps the running timer, so
    // polls do not double.
    if (fTimer == 0) fTimer = CoreUI::AddTimer(kPollSeconds, true, [this] { Poll(); }, true);
  });
}

void RangeStateView::UpdateWithPath(std::shared_ptr<const UserPathSpec> spec, BoundaryPolicy policy) {
  ErrorMessages::Pending::PostFailuresOf([&] { fHelper->Update(fFactory, fPixelsWide, std::move(spec), policy); });
}

void RangeStateView::GoodbyeTimer() {
  if (fTimer == 0) return;
  CoreUI::RemoveTimer(fTimer);
  fTimer = 0;
}

void RangeStateView::Poll() {
  ++fPolls;
  RedrawOnNewState();
  // The flag starts out true, so the first poll draws even if the state number has not moved yet.
  if (fNeedsDisplay) DrawRect();  // the display cycle that follows the poll
}

void RangeStateView::RedrawOnNewState() {
  ErrorMessages::Pending::PostFailuresOf([&] {
    const uint64_t state = fHelper->GetStateNumber();
    // Several changes between two polls show as one different number and cost one redraw.
    if (state == fStateNumber) return;
    fStateNumber = state;
    fNeedsDisplay = true;
  });
}

void RangeStateView::DrawRect() {
  fNeedsDisplay = false;
  const int width = std::max(1, static_cast<int>(fWidth)), height = std::max(1, static_cast<int>(fHeight));
  // Replaces and frees the previous surface, so a pointer taken from Picture() does not outlive
  // the next drawing.
  fPicture.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
  cairo_t* cr = cairo_create(fPicture.get());
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(cr, 0, 0, 0, 0);  // the clear colour
  cairo_paint(cr);
  ErrorMessages::Pending::PostFailuresOf([&] {
    const unsigned n = fPixelsWide;
    if (n > 0 && fHelper->HasPixels()) {
      fShownText.clear();
      // The bitmap gets the helper's first row last (a negative stride from its last
      // row); drawn unflipped into the flipped view, that row shows at the top.
      const long bytesPerRow = 4 * long(n);
      std::vector<unsigned char> bitmap(std::size_t(bytesPerRow) * n);
      // With n = 200 a row is 800 bytes, so the helper's first row goes to offset 159200 and the
      // second to 158400. The loop below reads row n - 1 - y, which brings the first row back to
      // the top.
      fHelper->GetPlatformPixels(bitmap.data() + std::size_t(bytesPerRow) * (n - 1), -bytesPerRow);
      cairo_surface_flush(fPicture.get());
      unsigned char* data = cairo_image_surface_get_data(fPicture.get());
      const int stride = cairo_image_surface_get_stride(fPicture.get());
      // Centres the square: 200 pixels in a 300-point width start at column 50.
      const int left = static_cast<int>((fWidth - n) / 2), top = static_cast<int>((fHeight - n) / 2);
      for (unsigned y = 0; y < n; ++y) {
        const int py = top + static_cast<int>(y);
        if (py < 0 || py >= height) continue;
        const unsigned char* source = bitmap.data() + std::size_t(bytesPerRow) * (n - 1 - y);
        for (unsigned x = 0; x < n; ++x) {
          const int px = left + static_cast<int>(x);
          if (px < 0 || px >= width) continue;
          const unsigned char* s = source + 4 * std::size_t(x);
          const unsigned a = s[3];
          // Cairo's ARGB32 is a native-endian word with colour premultiplied by alpha, hence the
          // multiplication and the copy as one 32-bit value. Adding 127 rounds to nearest: colour
          // 200 at alpha 128 gives 25727 / 255 = 100.
          const uint32_t pixel = (uint32_t(a) << 24) | (uint32_t((s[0] * a + 127) / 255) << 16) |
                                 (uint32_t((s[1] * a + 127) / 255) << 8) | uint32_t((s[2] * a + 127) / 255);
          std::memcpy(data + std::size_t(py) * stride + 4 * std::size_t(px), &pixel, 4);
        }
      }
      cairo_surface_mark_dirty(fPicture.get());
      // Leaves only the lambda; the context is still destroyed below.
      return;
    }
    // The text is recorded, not rendered: the picture stays clear.
    fShownText = fHelper->Busy() ? "Working..." : "Out of bounds";
  });
  cairo_destroy(cr);
}

void RangeStateView::PixelOf(double x, double y, unsigned& column, unsigned& row) const {
  // Truncated toward zero, then held on the preview: a drag that leaves the view must
  // not wrap round to huge unsigned pixels.
  const double last = fPixelsWide > 0 ? fPixelsWide - 1.0 : 0.0;
  // NaN is handled first because it has no unsigned value to cast to. On a 200-pixel preview, -3.2
  // becomes 0 and 250.9 becomes 199.
  const auto onPreview = [last](double v) { return std::isnan(v) ? 0.0 : std::clamp(std::trunc(v), 0.0, last); };
  column = static_cast<unsigned>(onPreview(x));
  row = static_cast<unsigned>(onPreview(y));
}

void RangeStateView::MouseDown(double x, double y) {
  ErrorMessages::Pending::PostFailuresOf([&] {
    unsigned column, row;
    PixelOf(x, y, column, row);
    const int before = fHelper->GetCroppingMode();
    fHelper->MouseDown(column, row);
    const int after = fHelper->GetCroppingMode();
    // Reported only when this press changed the mode, and inside the guard, so a failure in the
    // callback is posted as well.
    if (after != before && fCallbacks) fCallbacks->CropModeChanged(after);
  });
  RedrawOnNewState();
}

void RangeStateView::MouseDragged(double x, double y) {
  ErrorMessages::Pending::PostFailuresOf([&] {
    unsigned column, row;
    PixelOf(x, y, column, row);
    fHelper->MouseMove(column, row);
  });
  RedrawOnNewState();
}

void RangeStateView::MouseUp() {
  fHelper->MouseUpOrCancelTracking();
  RedrawOnNewState();
}

std::string RangeStateView::Describe() const {
  const Rect2& crop = fHelper->GetCropRect();
  char text[256];
  // Before the first drawing there is neither text nor picture, and the description starts with an
  // empty text. The 17 digits let the crop's doubles be read back exactly.
  std::snprintf(text, sizeof text, "%s mode %d width %g height %g zoom %d crop %.17g %.17g %.17g %.17g",
                fShownText.empty() && fPicture ? "preview" : fShownText.c_str(), fHelper->GetCroppingMode(),
                fHelper->GetConstrainedWidth(), fHelper->GetConstrainedHeight(), fHelper->GetZoomToCropRect() ? 1 : 0,
                crop.x0, crop.y0, crop.x1, crop.y1);
  return text;
}

bool RangeStateView::ScriptedGesture(const std::string& gesture) {
  char verb[16] = {0};
  double x = 0, y = 0;
  // The count of converted fields tells whether the arguments fit the verb: "press 10" gives 2 and
  // "release 5" gives 2, and both are refused. The width 15 leaves room for the terminator.
  const int n = std::sscanf(gesture.c_str(), "%15s %lf %lf", verb, &x, &y);
  const std::string v(verb);
  if (v == "press" && n == 3) {
    MouseDown(x, y);
  } else if (v == "drag" && n == 3) {
    MouseDragged(x, y);
  } else if (v == "release" && n == 1) {
    MouseUp();
  } else if (v == "wait" && n == 1) {
    // At most 500 rounds of 0.02 s, about 10 seconds, so a preview that never finishes cannot hang
    // the script.
    for (int i = 0; i < 500 && fHelper->Busy(); ++i) RunMainLoopFor(kPollSeconds);
    RedrawOnNewState();
    // Drawn here so that the picture is current even when no poll timer runs.
    if (fNeedsDisplay) DrawRect();
  } else {
    return false;
  }
  return true;
}

}  // namespace Platform
